// TABSQuery: the dataset that runs SQL text. Opening it runs every statement of SQL and
// shows the last one's result cursor as rows (that cursor belongs to the statement
// processor, which the query keeps while it is prepared); ExecSQL runs statements that
// return no rows. Parameters are found in the text (":name") and their values are handed to
// the engine before each run. A result is editable only when RequestLive was set, the
// statement allows it and the database is not read-only.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/abs_data_set.h"
#include "platform/classes/string_list.h"
#include "platform/data/data_link.h"
#include "platform/data/params.h"

class TABSQuery;
class TABSQueryStatements;
class TFiler;

// The link from a query to its master data source: the master's current record fills the
// query's unbound parameters, so the query runs again whenever the master opens or moves.
class TABSQueryDataLink : public TDetailDataLink {
 public:
  explicit TABSQueryDataLink(TABSQuery* query) : query_(query) {}
  TDataSet* GetDetailDataSet() const override;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void RecordChanged(TField* field) override;

 private:
  TABSQuery* query_;  // the detail; not owned
};

class TABSQuery : public TABSDataSet {
 public:
  explicit TABSQuery(TComponent* owner);
  ~TABSQuery() override;

  // --- properties ---
  // The statement text; changing it disconnects the query and (with ParamCheck) parses
  // the parameters again, keeping the values of those of the same name.
  TStringList* GetSQL() const { return sql_.get(); }
  void SetSQL(TStrings* value);
  TParams* GetParams() const { return params_.get(); }
  // The values of the given parameters are copied into Params by name.
  void SetParams(TParams* value);
  bool GetRequestLive() const { return requestLive_; }
  void SetRequestLive(bool value);
  bool GetParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool value) { paramCheck_ = value; }
  bool GetPrepared() const { return prepared_; }
  // 30141 while a cursor is open; 30142 for a text shorter than 2 characters. A failed
  // prepare leaves the query unprepared.
  void SetPrepared(bool value);
  // The SQL text with each parameter reference replaced as the parameter parser does.
  AnsiString GetText() const { return text_; }
  // The master source whose current record gives unbound parameters their values (by
  // field name). "Circular datalinks are not allowed" for a source that leads back here.
  TDataSource* GetDataSource() const override;
  void SetDataSource(TDataSource* value);
  // The bytes of the layout's "Data" block (empty when the layout had none); a change of
  // the SQL text drops them.
  const std::vector<Byte>& DataBlock() const { return dataBlock_; }

  // --- operations ---
  void Prepare() { SetPrepared(true); }
  void UnPrepare();
  // Runs the statements without a result (refused on an open query).
  void ExecSQL();
  // While prepared the processor's count of the last run; afterwards the kept count of the
  // last run that produced no cursor; -1 when unknown.
  Int64 RowsAffected() const;

  // Every unbound parameter takes the value and type of the master's field of its name
  // (the field-not-found error for a missing one) and stays unbound; a null value types it
  // ftInteger. Nothing without a master dataset.
  void SetParamsFromMaster();
  // Runs the query again for the master's current record (when the master is open and not
  // editing a key), with controls disabled meanwhile.
  void RefreshParams();
  // Pairs of master fields named like a parameter and this query's fields of that name.
  void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) override;

  void Disconnect() override;
  bool IsQuery() const override { return true; }
  // Only for a live result of a SELECT without TOP or LIMIT on a table of this process
  // alone: its text outside the ORDER BY, the parameters, the filter and the table's change
  // counter, so that a reopen that only orders the rows otherwise can be told apart.
  AnsiString RecordSetKey() override;
  AnsiString ClosedRecordSetKey() const override { return closedKey_; }
  AnsiString MessageTableName() const override { return "query"; }

  // --- provider support ---
  // Runs sql with params on this query's database: with resultSet, a new open query (the
  // caller owns it) and 0; otherwise the rows affected.
  Integer PSExecuteStatement(const AnsiString& sql, TParams* params, TDataSet** resultSet = nullptr) override;
  void PSSetParams(TParams* params) override;
  void PSSetCommandText(const AnsiString& text) override;
  TParams* PSGetParams() { return params_.get(); }
  void PSExecute() { ExecSQL(); }
  // The order the ORDER BY of the text gives (the caller owns it), or nullptr.
  TIndexDef* PSGetDefaultOrder() override;
  // The one table the text reads or changes; empty when it names several or none.
  AnsiString PSGetTableName() override;

 protected:
  TABSCursor* CreateHandle() override;
  void InternalRefresh() override;
  void CloseCursor() override;
  void SetDBFlag(Integer flag, bool value) override;
  void DefineProperties(TFiler& filer) override;

 private:
  void QueryChanged();
  TABSCursor* ExecQuery(bool openCursor);
  TABSCursor* Execute(bool openCursor);
  // The engine's parameter list refilled from Params.
  void CopyParams();

  std::unique_ptr<TABSQueryStatements> processor_;  // while prepared
  std::unique_ptr<TStringList> sql_;
  bool prepared_ = false;
  std::unique_ptr<TParams> params_;
  AnsiString text_;                 // the parsed text
  Int64 rowsAffected_ = -1;         // kept when unprepared; -1 unknown
  bool requestLive_ = false;
  bool paramCheck_ = true;
  bool keepRowsAffected_ = true;    // the last run produced no cursor
  TABSQueryDataLink dataLink_{this};  // to the master source
  std::vector<Byte> dataBlock_;     // the layout's "Data" block, kept as read
  AnsiString closedKey_;            // RecordSetKey when the cursor last closed
};

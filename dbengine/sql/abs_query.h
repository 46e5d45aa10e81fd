// TABSQuery: the dataset that runs SQL text. Opening it runs every statement of SQL and
// shows the last one's result cursor as rows (that cursor belongs to the statement
// processor, which the query keeps while it is prepared); ExecSQL runs statements that
// return no rows. Parameters are found in the text (":name") and their values are handed to
// the engine before each run. A result is editable only when RequestLive was set, the
// statement allows it and the database is not read-only.
#pragma once

#include <memory>

#include "dbengine/sql/abs_data_set.h"
#include "platform/classes/string_list.h"
#include "platform/data/params.h"

class TABSQueryStatements;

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

  // --- operations ---
  void Prepare() { SetPrepared(true); }
  void UnPrepare();
  // Runs the statements without a result (refused on an open query).
  void ExecSQL();
  // While prepared the processor's count of the last run; afterwards the kept count of the
  // last run that produced no cursor; -1 when unknown.
  Int64 RowsAffected() const;

  void Disconnect() override;
  bool IsQuery() const override { return true; }
  AnsiString MessageTableName() const override { return "query"; }

  // --- provider support ---
  // Runs sql with params on this query's database: with resultSet, a new open query (the
  // caller owns it) and 0; otherwise the rows affected.
  Integer PSExecuteStatement(const AnsiString& sql, TParams* params, TDataSet** resultSet = nullptr) override;
  void PSSetParams(TParams* params) override;
  void PSSetCommandText(const AnsiString& text) override;
  TParams* PSGetParams() { return params_.get(); }
  void PSExecute() { ExecSQL(); }

 protected:
  TABSCursor* CreateHandle() override;
  void InternalRefresh() override;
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
};

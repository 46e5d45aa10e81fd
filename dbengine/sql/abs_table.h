// TABSTable: the dataset over one stored table. Besides browsing and editing it picks the
// current index by name or by fields, restricts rows to key ranges (also as the detail of a
// master data source), and manages the table: create, delete, empty, rename, rename a
// field, add and delete indexes, import from another dataset, copy into another table or
// file, and restructure. Operations on a closed table work through a cursor made for the
// occasion.
#pragma once

#include <memory>

#include "dbengine/sql/abs_data_set.h"
#include "platform/classes/persistent.h"
#include "platform/data/data_link.h"

class TABSLastAutoincSource;
class TABSLocalCursor;
class TABSWaitWindow;

class TABSExportToSqlOptions : public TPersistent {
 public:
  void Assign(TPersistent* source) override;
  bool Structure = true;
  bool AddDropTable = true;
  bool BlobSettings = false;
  bool Data = false;
  bool FieldNamesInInserts = false;
};

class TABSTable : public TABSDataSet {
 public:
  explicit TABSTable(TComponent* owner);
  ~TABSTable() override;

  // --- properties ---
  AnsiString GetTableName() const { return tableName_; }
  void SetTableName(const AnsiString& value);
  bool GetExclusive() const { return exclusive_; }
  void SetExclusive(bool value);
  // The table of the temporary database ("TEMP").
  void SetTemporary(bool value);
  bool GetTemporary() const { return temporary_; }
  AnsiString GetIndexName() const { return fieldsIndex_ ? AnsiString() : indexText_; }
  void SetIndexName(const AnsiString& value) { SetIndex(value, false); }
  AnsiString GetIndexFieldNames() const { return fieldsIndex_ ? indexText_ : AnsiString(); }
  void SetIndexFieldNames(const AnsiString& value) { SetIndex(value, !value.empty()); }
  // False, without raising, when the table or its database cannot be reached.
  bool GetExists();
  TDataSource* GetMasterSource() const { return masterLink_.GetDataSource(); }
  // "Circular datalinks are not allowed" for a source that leads back here.
  void SetMasterSource(TDataSource* value);
  AnsiString GetMasterFields() const { return masterLink_.GetFieldNames(); }
  void SetMasterFields(const AnsiString& value) { masterLink_.SetFieldNames(value); }
  bool GetStoreDefs() const { return storeDefs_; }
  void SetStoreDefs(bool value) { storeDefs_ = value; }
  TABSExportToSqlOptions& ExportToSqlOptions() { return exportOptions_; }
  bool DisableTempFiles = false;  // for tables of temporary databases and the engine's work tables

  TABSDataSetNotifyEvent BeforeCopy, AfterCopy, BeforeImport, AfterImport, BeforeExport, AfterExport;
  TABSDataSetNotifyEvent BeforeRestructure, AfterRestructure, BeforeBatchMove, AfterBatchMove;
  TABSProgressEvent OnCopyProgress, OnImportProgress, OnExportProgress, OnRestructureProgress, OnBatchMoveProgress;

  // --- table operations (codes in a transaction: see each) ---
  void CreateTable();   // 20182
  void DeleteTable();   // 20183; closes an open table first
  void EmptyTable();
  void RenameTable(const AnsiString& newName);  // 20181
  void RenameField(const AnsiString& oldName, const AnsiString& newName);  // 20179
  void AddIndex(const AnsiString& name, const AnsiString& fields, TIndexOptions options,
                const AnsiString& descFields = AnsiString(), const AnsiString& caseInsFields = AnsiString());  // 20175
  void DeleteIndex(const AnsiString& name);  // 20177
  // Replaces the structure by source's and copies its records; false with the reasons in
  // log when anything failed.
  bool ImportTable(TDataSet* source, AnsiString& log, TIndexDefs* sourceIndexDefs = nullptr);
  // Copies this table into newName of the same database, of "MEMORY", or of the file
  // targetFile; false (with the reasons in log) when the copy failed or was cancelled.
  bool CopyTable(const AnsiString& newName, AnsiString& log, Integer progressMax, Integer progressMin,
                 bool copyIndexes, bool overwrite, bool ignoreErrors, const AnsiString& targetPassword,
                 const AnsiString& targetFile, bool& cont);
  // Rebuilds the table with RestructureFieldDefs and RestructureIndexDefs, keeping its
  // records (fields matched by identity). A failure leaves the old table as it was.
  bool RestructureTable(AnsiString& log);  // 20180
  void RepairTable();
  void UpdateIndexDefs();
  Int64 GetLastAutoincValue(const AnsiString& fieldName);

  // --- for the SQL engine (each needs an open table: "Nil pointer occured" otherwise) ---
  // One row per distinct key of the fields, in their order; IndexName follows the cursor.
  void SetDistinctFields(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags);
  void CopyDistinctFrom(TABSTable& other);
  void CreateIndexForFields(const TStrings& fieldNames, const TStrings& directions, AnsiString& indexName,
                            bool& created, const TStrings& caseFlags);
  bool FindIndexForFields(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags);

  // --- keys and ranges ---
  // Key editing on the search key (SetKey clears it first); Post ends it.
  void SetKey();
  void EditKey();
  // Moves to the first record whose key equals the search key (GotoKey) or, for
  // GotoNearest, is at least the search key; false (and no move) when there is none. The
  // current index must be set (20258 otherwise).
  bool GotoKey();
  void GotoNearest();
  // SetKey, the values into the leading key fields, then GotoKey / GotoNearest.
  bool FindKey(const std::vector<Variant>& keyValues);
  void FindNearest(const std::vector<Variant>& keyValues);
  void SetRangeStart();
  void SetRangeEnd();
  void ApplyRange();
  void CancelRange();
  // SetRangeStart, the values into the key fields, SetRangeEnd, the values, ApplyRange.
  void SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues);
  // The i-th key field of the current index ("Field index out of range").
  TField* IndexField(Integer i);
  void SetIndexField(Integer i, const Variant& value);
  Integer IndexFieldCount() const { return keyFieldCount_; }

  void Post() override;
  void Cancel() override;
  TDataSource* GetDataSource() const override { return GetMasterSource(); }
  AnsiString MessageTableName() const override { return tableName_; }
  AnsiString PSGetTableName() override { return tableName_; }
  // The fields of the first unique (or primary) index whose fields all have field objects, else every
  // field object's name.
  AnsiString PSGetKeyFields() override;
  void PSSetCommandText(const AnsiString& text) override;
  // Parameters restrict the table to the rows whose key equals their values (each to the
  // field of its name, an unnamed one to the key field at its position); none lifts the
  // range.
  void PSSetParams(TParams* params) override;
  // A copy (the caller owns it, in no collection) of the current index's definition when
  // all its fields exist, else of the first primary index whose fields all exist, else of
  // the first unique index; nullptr when there is none.
  TIndexDef* PSGetDefaultOrder() override;
  // A new list (the caller owns it) of copies of the index definitions having any of the
  // options in types (all of them for no types); nullptr when none qualifies.
  TIndexDefs* PSGetIndexDefs(Byte types) override;
  void DataEvent(TDataEvent event, std::intptr_t info) override;
  void DefChanged(TObject*) override { storeDefs_ = true; }

 protected:
  TABSCursor* CreateHandle() override;
  void CursorOpened() override { CheckMasterRange(); }
  void InitFieldDefs() override;
  void DoOnNewRecord() override;

 private:
  // A local cursor open on the table (the caller owns it).
  std::unique_ptr<TABSLocalCursor> CreateCursor(bool forWriting);
  void CheckTableName() const;
  void AddPersistentFieldDefs();
  void PrepareDefinitionsForCreate();
  AnsiString ResolveIndexName();
  void SetIndex(const AnsiString& text, bool fieldList);
  void SetKeyBuffer(TKeyIndex which, bool clear);
  void FillKey(const std::vector<Variant>& values);
  bool SearchKey(Byte kind);
  void PostKeyBuffer(bool commit);
  bool SetCursorRange();
  void SetLinkRange(const std::vector<TField*>& masterFields);
  void CheckMasterRange();
  void MasterChanged();
  void MasterDisabled();
  void SetBlobDefaults();
  void RefuseInTransaction(Integer code, const char* operation);
  // The wait window of copy, import and restructure when no event is set.
  void BeginProgress(const TABSDataSetNotifyEvent& before, const char* text);
  void StepProgress(const TABSProgressEvent& handler, Integer percent, bool& cont);
  void EndProgress(const TABSDataSetNotifyEvent& after);

  AnsiString tableName_;
  bool exclusive_ = false;
  bool temporary_ = false;
  AnsiString indexText_;     // an index name, or a field list when fieldsIndex_
  bool fieldsIndex_ = false;
  TMasterDataLink masterLink_;
  bool repair_ = false;      // handed to the cursor
  std::unique_ptr<TABSWaitWindow> waitWindow_;  // of a running copy, import or restructure
  TABSExportToSqlOptions exportOptions_;
};

// LASTAUTOINC's source: a read-only table component of the query's database and session,
// opened once and kept open while the expression lives; 30337 "Field '%s' not found" for
// a missing field.
std::unique_ptr<TABSLastAutoincSource> OpenTableLastAutoinc(const AnsiString& database, const AnsiString& session,
                                                            const AnsiString& table, bool inMemory,
                                                            const AnsiString& field);

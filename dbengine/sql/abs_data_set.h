// TABSDataSet: the engine's dataset. It opens a cursor through the database component its
// DatabaseName names (in the session SessionName names), keeps the dataset layer's record
// buffers in the cursor's record layout, and maps navigation, bookmarks, field values,
// BLOBs, filters and searches onto cursor operations. Tables derive from it and make the
// cursor.
//
// Record buffer layout (D = the cursor's record data size):
//   0      the cursor's record: null bitmap, then each field at its offset (D bytes)
//   D      bookmark: the record id, 6 bytes (page int32, slot uint16)
//   D + 6  bookmark flag: 0 current, 1 before first, 2 after last, 3 inserted
//   D + 7  calculated fields, CalcFieldsSize bytes: per field a has-value byte, then the
//          value in the field's native layout
// Key buffers (ranges) hold key values in the record layout, then at D a "modified" byte, at
// D + 1 an "exclusive" byte and at D + 2 an int32 count of key fields given (0: all).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/adv_field_defs.h"
#include "dbengine/sql/adv_index_defs.h"
#include "dbengine/storage/meta_object_defs.h"
#include "platform/data/data_set.h"
#include "platform/data/index_defs.h"

class TABSCursor;
class TABSExpression;
class TStrings;
class TABSStream;

// Database-use flags: the database is held while any is set.
inline constexpr Integer dbfOpened = 0;
inline constexpr Integer dbfPrepared = 1;
inline constexpr Integer dbfExecuting = 2;
inline constexpr Integer dbfTable = 3;
inline constexpr Integer dbfFieldList = 4;
inline constexpr Integer dbfIndexList = 5;
inline constexpr Integer dbfProvider = 10;
inline constexpr Integer dbfRepair = 11;

using TABSDataSetNotifyEvent = std::function<void(TObject* dataSet)>;
using TUpdateRecordEvent = std::function<void(TDataSet* dataSet, TUpdateKind kind, TUpdateAction& action)>;

class TABSDataSet : public TDataSet {
 public:
  explicit TABSDataSet(TComponent* owner);
  ~TABSDataSet() override;

  // --- properties ---
  AnsiString GetDatabaseName() const { return databaseName_; }
  // "Cannot perform this operation on an open database" while a database is held; "MEMORY"
  // (case ignored) sets InMemory.
  void SetDatabaseName(const AnsiString& value);
  AnsiString GetSessionName() const { return sessionName_; }
  void SetSessionName(const AnsiString& value);
  void SetSessionNameDirect(const AnsiString& value) { sessionName_ = value; }
  bool GetInMemory() const { return inMemory_; }
  void SetInMemory(bool value);
  bool GetReadOnly() const { return readOnly_; }
  // A read-only dataset (also every one over a database opened read-only) says so in the
  // words its post and delete refuse with.
  AnsiString ReadOnlyText() const override;
  void SetReadOnly(bool value);
  AnsiString GetCurrentVersion() const { return EngineVersionText(); }
  void SetCurrentVersion(const AnsiString&) {}
  TUpdateRecordEvent OnUpdateRecord;

  TABSCursor* Cursor() const { return cursor_; }
  // Whether the rows shown are one per value of the leading key fields (false while closed).
  bool IsDistinct() const;
  TABSDatabase* Database() const { return database_; }
  // Closes the dataset (a query also unprepares).
  virtual void Disconnect() { Close(); }
  virtual bool IsQuery() const { return false; }
  // The name record-copy messages give the dataset.
  virtual AnsiString MessageTableName() const { return "unknown"; }

  // --- definitions ---
  TIndexDefs* IndexDefs() const { return indexDefs_.get(); }
  TABSFieldDefs& EngineFieldDefs() { return engineFieldDefs_; }
  TABSIndexDefs& EngineIndexDefs() { return engineIndexDefs_; }
  TABSConstraintDefs& ConstraintDefs() { return constraintDefs_; }
  TABSAdvFieldDefs& AdvFieldDefs() { return advFieldDefs_; }
  TABSAdvIndexDefs& AdvIndexDefs() { return advIndexDefs_; }
  // The structure wanted by a restructure.
  TABSAdvFieldDefs& RestructureFieldDefs() { return restructureFieldDefs_; }
  TABSAdvIndexDefs& RestructureIndexDefs() { return restructureIndexDefs_; }

  // A BLOB stream that wrote marks the record modified; its failures while closing go to
  // the program's handler.
  void SetModifiedFromBlob() { SetModified(true); }
  void HandleBlobException() { InternalHandleException(); }

  // --- values for the SQL engine (field numbers from 0) ---
  void GetFieldValue(TABSVariant& value, Integer fieldNo, bool visible);
  void SetFieldValue(TABSVariant& value, Integer fieldNo, bool visible);
  void CopyFieldValue(Integer fieldNo, bool visible, TABSDataSet* dest, Integer destFieldNo);
  // An extra condition the cursor applies besides the filters (not owned).
  void SetCursorCondition(TABSExpression* expression, bool option1, bool option2);
  // Shows only the named fields, under the alias names, and reopens on the same cursor.
  void SetProjection(const TStrings& fieldNames, const TStrings& aliasNames);

  // --- dataset contract ---
  bool GetFieldData(TField* field, void* buffer) override;
  using TDataSet::GetFieldData;
  void SetFieldData(TField* field, const void* buffer) override;
  using TDataSet::SetFieldData;
  // A wide string longer than the field's Size keeps Size - 1 characters (the last one
  // gives way to the terminator); everything else converts as the dataset layer does.
  void DataConvert(TField* field, const void* source, void* dest, bool toNative) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // Browsing, the cursor reads the value straight into the result where it can.
  AnsiString ReadBlobBytes(TField* field) override;
  void AppendBlobBytes(TField* field, AnsiString& out) override;
  void CloseBlob(TField* field) override;
  // The cursor's stream for field in the current record (10108 without a cursor, 10111
  // for writing outside edit or insert).
  TABSStream* OpenBlobStream(TField* field, TBlobStreamMode mode);
  bool GetCurrentRecord(TRecordBuffer buffer) override;
  Integer GetRecordCount() const override;
  Integer GetRecNo() const override;
  void SetRecNo(Integer value) override;
  bool BookmarkValid(TBookmark bookmark) override;
  Integer CompareBookmarks(TBookmark b1, TBookmark b2) override;
  bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) override;
  Variant Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) override;
  void SetFiltered(bool value) override;
  void SetFilterOptions(TFilterOptions value) override;
  void SetOnFilterRecord(const TFilterRecordEvent& value) override;
  void SetActive(bool value) override;

  // --- provider support ---
  void PSStartTransaction() override;
  void PSEndTransaction(bool commit) override;
  bool PSInTransaction() override;
  // Runs the statement through a query of its own on this dataset's database; the rows it
  // changed. The result-set argument is not used.
  Integer PSExecuteStatement(const AnsiString& sql, TParams* params, TDataSet** resultSet = nullptr) override;
  bool PSIsSQLBased() override { return true; }
  bool PSIsSQLSupported() override { return true; }
  AnsiString PSGetQuoteChar() override { return "`"; }
  void PSReset() override;
  bool PSUpdateRecord(TUpdateKind kind, TDataSet* delta) override;

 protected:
  // --- cursor life ---
  virtual void SetDBFlag(Integer flag, bool value);
  bool HasDBFlags() const { return dbFlags_ != 0; }
  bool HasOnlyDBFlag(Integer flag) const { return dbFlags_ == (1u << flag); }
  virtual TABSCursor* CreateHandle() { return nullptr; }
  virtual void DestroyHandle();
  virtual void CursorOpened() {}
  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return cursor_ != nullptr; }
  void InternalInitFieldDefs() override;
  // Builds every definition list from a cursor whose structure is loaded.
  void LoadDefinitionsFrom(TABSCursor& cursor);
  void GetIndexInfo();
  void SwitchToIndex(const AnsiString& indexName);
  bool ResetCursorRange();
  void ClearKeyBuffer(Byte* buffer);

  // --- record buffers ---
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  Integer GetRecordSize() const override;
  void InitRecord(TRecordBuffer buffer) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) const override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalFirst() override;
  void InternalLast() override;

  // --- editing ---
  void InternalInsert() override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalPost() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void InternalRefresh() override;
  bool GetCanModify() const override;
  bool GetIsIndexField(TField* field) const override;

  // --- filters and searching ---
  void SetFilterText(const AnsiString& value) override;
  bool FindRecord(bool restart, bool goForward) override;
  void ActivateFilters();
  void DeactivateFilters();
  bool LocateRecord(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options);

  // The buffer fields read and write in the current state; nullptr when none.
  Byte* StateBuffer() const;
  // GetFieldData of a data field past its plain case (out of line, so that the plain case
  // stays short): null-ness only, or the value through the engine's layout.
  [[gnu::noinline]] bool ReadFieldConverted(TField* field, Integer fieldNo, const Byte* record, void* buffer);
  Integer DataSize() const;  // D

  // --- key buffers (ranges) ---
  enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave, kiCount };
  Byte* KeyBuffer(TKeyIndex index) const { return keyBuffers_[index]; }
  Byte* currentKeyBuffer_ = nullptr;       // the key buffer edited in dsSetKey
  Integer keyFieldCount_ = 0;              // fields of the current index
  std::vector<Integer> keyFieldNumbers_;   // their field numbers, from 1
  TABSCursor* externalCursor_ = nullptr;   // somebody else's cursor this dataset uses
  bool storeDefs_ = false;                 // the definitions go into the layout (tables)

 private:
  void FilterData(const AnsiString& text, TFilterOptions options);
  bool RecordFilter(const Byte* record);
  void AllocKeyBuffers();
  void FreeKeyBuffers();
  // Engine date and time layouts <-> the dataset layer's native ones.
  static void EngineToNative(TFieldType type, const Byte* engine, void* native);
  static void NativeToEngine(TFieldType type, const void* native, Byte* engine);

  // Where a data field's value lies in the record buffer when its bytes there are the
  // value's own, found at the field's first read under the cursor: neither the field's
  // definition nor the cursor's layout changes while the cursor is open.
  struct TPlainField {
    const TField* Field = nullptr;  // the field the entry was found for; nullptr: none yet
    bool Plain = false;             // read straight: its null bit, then Size bytes at Offset
    Integer Offset = 0;
    Integer Size = 0;
    Integer NullBit = 0;
    Byte Text = 0;  // 1: a narrow text, 2: a wide one (an empty text is written as null)
  };
  // The entry of field, a data field of number fieldNo (from 0), found now (the entry there
  // was for no field or another one).
  [[gnu::noinline]] const TPlainField& PlainField(TField* field, Integer fieldNo);

  TABSCursor* cursor_ = nullptr;        // nullptr while closed
  std::vector<TPlainField> plainFields_;  // by field number from 0, for cursor_
  Byte* cursorRecord_ = nullptr;        // the cursor's own current record buffer
  AnsiString sessionName_;
  const Byte* filterBuffer_ = nullptr;  // the record OnFilterRecord judges
  Word dbFlags_ = 0;                    // database-use flags
  TABSDatabase* database_ = nullptr;    // held while any flag is set
  AnsiString databaseName_;
  bool inMemory_ = false;
  bool readOnly_ = false;
  Byte* oldValues_ = nullptr;           // the record as it was before Edit
  std::unique_ptr<TIndexDefs> indexDefs_;
  TABSFieldDefs engineFieldDefs_;
  TABSIndexDefs engineIndexDefs_;
  TABSConstraintDefs constraintDefs_;
  TABSAdvIndexDefs advIndexDefs_;
  TABSAdvFieldDefs advFieldDefs_;
  TABSAdvIndexDefs restructureIndexDefs_;
  TABSAdvFieldDefs restructureFieldDefs_;
  std::array<Byte*, kiCount> keyBuffers_{};  // raw cursor buffers
  bool refreshingForBlob_ = false;           // CreateBlobStream refreshes once
  friend class TABSBLOBStream;
};

// Copies every record of source into dest (appending), field by field: by position when the
// source has a field object per definition, else by name; with matchByDefinition between
// two tables, through the restructure definitions' field identities. Record and field
// failures go to log (and are passed on unless ignoreErrors); progress goes from
// progressMin to progressMax. False when anything failed or the user cancelled ("Terminated
// by User."). The source ends on the record it stood on.
bool CopyDataSetRecords(TDataSet* namingTable, TDataSet* source, TDataSet* dest, Integer progressMax,
                        Integer progressMin, const TABSProgressEvent& progress, bool matchByDefinition,
                        bool ignoreErrors, bool& cont, AnsiString& log);

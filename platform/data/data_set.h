// TDataSet: a cursor over records with a window of record buffers, the state machine of
// browsing and editing, bookmarks, filters, searching, calculated and lookup fields, and
// the notifications that keep data sources and their links (grids, editors, navigators)
// in step. Descendants supply the records by overriding the protected virtuals (GetRecord,
// GetFieldData, InternalPost, ...); the base keeps the buffers and the rules.
//
// The record-buffer ring: BufferCount buffers hold the rows the largest data link shows,
// plus one spare (TempBuffer) used for reading ahead. RecordCount (the buffered count, not
// the dataset's) of them are valid; ActiveRecord is the current row's index among them.
// Moving past either end of the window reads one record into the spare and rotates it in,
// and the links hear deDataSetScroll with how far the window moved.
//
// States: Open goes dsInactive -> (dsOpening) -> dsBrowse; Edit, Insert and Append go to
// dsEdit or dsInsert, Post and Cancel back to dsBrowse; Close goes to dsInactive from any
// state, dropping an edit (a descendant whose store holds edits open cancels them in its
// SetActive). dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
// dsInternalCalc and dsBlockRead are temporary states entered by SetTempState and left by
// RestoreState while fields are read from another buffer.
//
// Failures raise EDatabaseError with the dataset's name before the standard text
// ("DS: Cannot perform this operation on a closed dataset") and leave the dataset as it
// was: a failed Post stays in dsEdit/dsInsert with the values kept; a failed Open leaves it
// closed with no default fields behind.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/component.h"
#include "platform/data/db_types.h"
#include "platform/data/field_defs.h"
#include "platform/data/fields.h"
#include "platform/rtl/variant.h"

class TDataLink;
class TDataSource;
class TField;
class TFiler;
class TParams;
class TStream;
class TStrings;
class TIndexDef;
class TIndexDefs;

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner);
  // Closes the dataset and frees the default fields; data sources lose it.
  ~TDataSet() override;

  // --- opening and closing ---
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool GetActive() const { return state_ != dsInactive && state_ != dsOpening; }
  virtual void SetActive(bool value);
  TDataSetState State() const { return state_; }
  // Raise "Cannot perform this operation on a closed dataset" / "... on an open dataset".
  void CheckActive() const;
  void CheckInactive() const;

  // --- navigation ---
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to distance records (negative: back); returns how far it moved.
  Integer MoveBy(Integer distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return activeRecord_ >= recordCount_; }
  // The current record's number (1-based), -1 when unknown; setting moves there.
  virtual Integer GetRecNo() const { return -1; }
  virtual void SetRecNo(Integer) {}
  // Records in the dataset (after filtering); -1 when unknown.
  virtual Integer GetRecordCount() const { return -1; }
  // Whether record numbers are exact positions (RecNo can be set).
  virtual bool IsSequenced() const { return true; }
  virtual bool IsUniDirectional() const { return false; }
  // A text naming the records the open data set holds with their values, whatever their
  // order, and the same text as it stood at its last close: when the two are equal and not
  // empty, the data set was opened again on the very records it closed on (only their order
  // may differ). Empty when the data set cannot tell; the default.
  virtual AnsiString RecordSetKey() { return AnsiString(); }
  virtual AnsiString ClosedRecordSetKey() const { return AnsiString(); }

  // --- bookmarks ---
  // A bookmark of the current record (nullptr when there is none); free it with
  // FreeBookmark.
  TBookmark GetBookmark() const;
  void GotoBookmark(TBookmark bookmark);
  void FreeBookmark(TBookmark bookmark) const;
  virtual bool BookmarkValid(TBookmark bookmark);
  // < 0, 0, > 0 as b1 comes before, at or after b2; nullptr sorts after any bookmark.
  virtual Integer CompareBookmarks(TBookmark b1, TBookmark b2);
  // The current record's bookmark as text; "" when none. Setting goes there.
  TBookmarkStr GetBookmarkStr() const;
  void SetBookmarkStr(const TBookmarkStr& value);
  // Whether the current record has a bookmark (browsing or editing a stored record).
  bool BookmarkAvailable() const;
  Integer GetBookmarkSize() const { return bookmarkSize_; }

  // --- editing ---
  void Insert();
  void Append();
  void Edit();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  // Posts a modified edit, cancels an unmodified one; raises when closed.
  void CheckBrowseMode();
  bool GetModified() const { return modified_; }
  // Adds a record with these values (a value per field in order; Null clears, Empty skips)
  // through InternalAddRecord, and makes it current. BeforeInsert and the scroll events
  // fire; OnNewRecord and the post events do not.
  void AppendRecord(const std::vector<Variant>& values) { AddRecord(values, true); }
  void InsertRecord(const std::vector<Variant>& values) { AddRecord(values, false); }
  // Assigns the values to the fields in order (the dataset must be editing).
  void SetFields(const std::vector<Variant>& values);
  // Tells the links to write their pending edits into the fields (deUpdateRecord).
  // Raises "Dataset not in edit or insert mode" unless editing.
  void UpdateRecord();
  // Rereads the records around the current one from the store.
  void Refresh();
  bool CanModify() const { return GetCanModify(); }
  // Why the dataset refuses changes while CanModify() is false, in its own words, for a
  // control to tell the user.
  virtual AnsiString ReadOnlyText() const;

  // --- controls ---
  // Nestable; while disabled, links hear nothing but deDisabledStateChange (info 0 when
  // disabling, 1 when enabling again); enabling tells them once what changed.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ != 0; }

  // --- filters and searching ---
  AnsiString GetFilter() const { return filterText_; }
  void SetFilter(const AnsiString& value) { SetFilterText(value); }
  bool GetFiltered() const { return filtered_; }
  virtual void SetFiltered(bool value);
  TFilterOptions GetFilterOptions() const { return filterOptions_; }
  virtual void SetFilterOptions(TFilterOptions value);
  const TFilterRecordEvent& GetOnFilterRecord() const { return onFilterRecord_; }
  virtual void SetOnFilterRecord(const TFilterRecordEvent& value);
  // Search by the filter without Filtered set; each returns and records (Found) success.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return found_; }
  // Moves to the first record whose keyFields (";"-separated) equal keyValues (one value,
  // or an array for several fields); false (and no move) when none does.
  virtual bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options);
  // The resultFields' value(s) of the first record matching the keys, Null when none; the
  // current record does not change.
  virtual Variant Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields);

  // --- fields ---
  TFields* Fields() const { return fields_.get(); }
  Integer FieldCount() const { return fields_->Count(); }
  TField* FindField(const AnsiString& name) const { return fields_->FindField(name); }
  TField* FieldByName(const AnsiString& name) const { return fields_->FieldByName(name); }
  // The field with that record position (FieldNo); nullptr when none.
  TField* FieldByNumber(Integer fieldNo) const { return fields_->FieldByNumber(fieldNo); }
  void GetFieldNames(TStrings* list) const { fields_->GetFieldNames(list); }
  // The fields named in a ";"-separated list (FieldByName's error for a missing one).
  std::vector<TField*> GetFieldList(const AnsiString& fieldNames) const;
  // Values of the named fields: a value for one name, else an array.
  Variant GetFieldValues(const AnsiString& fieldNames) const;
  void SetFieldValues(const AnsiString& fieldNames, const Variant& values);
  TFieldDefs* FieldDefs() const { return fieldDefs_.get(); }
  // Field objects created from FieldDefs at Open because none were defined.
  bool DefaultFields() const { return defaultFields_; }
  Integer CalcFieldsSize() const { return calcFieldsSize_; }
  bool AutoCalcFields = true;

  // The value of field in the record for the current state, in the native layout
  // (nativeFormat) or the C++ form; false when it is null.
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  // Every field read and write passes here: the native form goes straight to the dataset's
  // own override, only the C++ form takes the conversion.
  bool GetFieldData(TField* field, void* buffer, bool nativeFormat) {
    return nativeFormat ? GetFieldData(field, buffer) : GetFieldDataConverted(field, buffer);
  }
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  void SetFieldData(TField* field, const void* buffer, bool nativeFormat) {
    if (nativeFormat || !buffer) return SetFieldData(field, buffer);
    SetFieldDataConverted(field, buffer);
  }
  // Converts a value between the C++ form and the native layout.
  virtual void DataConvert(TField* field, const void* source, void* dest, bool toNative);
  // A stream over a BLOB field's value in the current record; the caller owns it.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
  // A BLOB field's whole value in the current record: read through CreateBlobStream here;
  // a dataset that can hand the bytes over without a stream object does so.
  virtual AnsiString ReadBlobBytes(TField* field);
  // The same bytes appended to out, which a reader of many values reuses.
  virtual void AppendBlobBytes(TField* field, AnsiString& out) { out += ReadBlobBytes(field); }
  virtual void CloseBlob(TField*) {}
  // Reads the current record into buffer; false when there is none.
  virtual bool GetCurrentRecord(TRecordBuffer) { return false; }

  // --- data sources and details ---
  // The master data source (details only); nullptr here.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // Whether dataSource leads back to this dataset through masters.
  bool IsLinkedTo(TDataSource* dataSource) const;
  // The master's and this dataset's linked fields, in pairs.
  virtual void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields);
  // Tells the data sources (and through them the links) about event; info is a field for
  // field events and a scroll distance for deDataSetScroll.
  virtual void DataEvent(TDataEvent event, std::intptr_t info);
  // A definition list changed (FieldDefs, IndexDefs).
  virtual void DefChanged(TObject*) {}

  // --- block reads ---
  Integer GetBlockReadSize() const { return blockReadSize_; }
  // A positive size enters dsBlockRead: links are not told while the records are walked.
  void SetBlockReadSize(Integer value);

  // --- the window of buffers (for data links and descendants) ---
  Integer BufferCount() const { return bufferCount_; }
  Integer BufferedRecordCount() const { return recordCount_; }
  Integer ActiveRecord() const { return activeRecord_; }
  TRecordBuffer ActiveBuffer() const { return buffers_.empty() ? nullptr : buffers_[activeRecord_]; }
  TRecordBuffer CalcBuffer() const { return calcBuffer_; }
  TRecordBuffer TempBuffer() const { return buffers_.empty() ? nullptr : buffers_[recordCount_]; }
  // Refetches the window around the current record: rmExact raises "Record not found"
  // when the current record is gone; rmCenter puts it in the middle.
  virtual void Resync(TResyncMode mode);
  // Puts the cursor on the active record / forgets where the cursor is.
  void UpdateCursorPos();
  void CursorPosChanged() { currentRecord_ = -1; }
  // Enters a temporary state (reading old values, calculating...); returns the state to
  // give RestoreState.
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);

  // --- events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

  // --- provider support: no-ops here ---
  virtual void PSEndTransaction(bool) {}
  virtual Integer PSExecuteStatement(const AnsiString&, TParams*, TDataSet** = nullptr) { return 0; }
  virtual void PSGetAttributes(std::vector<std::pair<AnsiString, Variant>>&) {}
  virtual TIndexDef* PSGetDefaultOrder() { return nullptr; }
  virtual TIndexDefs* PSGetIndexDefs(Byte) { return nullptr; }
  // The exception to report for a failed update: the one given here.
  virtual Exception* PSGetUpdateException(Exception* e, Exception*) { return e; }
  virtual AnsiString PSGetQuoteChar() { return "\""; }
  virtual AnsiString PSGetTableName() { return AnsiString(); }
  virtual AnsiString PSGetKeyFields() { return AnsiString(); }
  virtual bool PSInTransaction() { return false; }
  virtual bool PSIsSQLBased() { return false; }
  virtual bool PSIsSQLSupported() { return false; }
  virtual void PSReset() {}
  virtual void PSStartTransaction() {}
  virtual void PSSetCommandText(const AnsiString&) {}
  virtual void PSSetParams(TParams*) {}
  virtual bool PSUpdateRecord(TUpdateKind, TDataSet*) { return false; }

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Layouts hold the persistent fields (owned by root) under their dataset.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

 protected:
  friend class TField;
  friend class TFieldDefs;
  friend class TDataSource;
  friend class TDataLink;

  // --- record buffers ---
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  // Reads the current, next or prior record into buffer (calculating its fields); with
  // doCheck a failure raises.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) = 0;
  virtual Integer GetRecordSize() const { return 0; }
  // Empties a buffer for a new record (InternalInitRecord, calculated fields cleared,
  // flag bfInserted).
  virtual void InitRecord(TRecordBuffer buffer);
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void ClearCalcFields(TRecordBuffer) {}
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) const = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) = 0;
  virtual void InternalGotoBookmark(const void* bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;

  // --- opening ---
  // Opens the cursor: InternalInitFieldDefs only (infoQuery) or InternalOpen.
  virtual void OpenCursor(bool infoQuery);
  virtual void CloseCursor();
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  // Rebuilds FieldDefs (through InternalInitFieldDefs, opening nothing).
  virtual void InitFieldDefs();

  // --- editing ---
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  virtual void InternalCancel() {}
  // Checks required fields; descendants store the record after calling it.
  virtual void InternalPost();
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalRefresh() {}
  // Hands the exception being handled to the program's handler (SetDataExceptionHandler);
  // call it inside a catch block, for failures that must not pass on.
  virtual void InternalHandleException();
  virtual bool GetCanModify() const { return true; }
  virtual void DoOnNewRecord();
  virtual bool GetIsIndexField(TField*) const { return false; }

  // --- filters and searching ---
  virtual void SetFilterText(const AnsiString& value);
  virtual bool FindRecord(bool restart, bool goForward);
  void SetFound(bool value) { found_ = value; }

  // Stored data beyond the published properties ("Data", "ParamData"): none here.
  void DefineProperties(TFiler& filer) override;

  // --- fields ---
  void CreateFields();
  void DestroyFields();
  virtual void BindFields(bool binding);
  // Runs the lookups and OnCalcFields for buffer (in dsCalcFields).
  void GetCalcFields(TRecordBuffer buffer);
  virtual void CalculateFields(TRecordBuffer buffer);
  void CheckRequiredFields();
  // For SetFieldData: raises "Dataset not in edit or insert mode" outside the writing
  // states and "Field '%s' cannot be modified" for a read-only field, then runs the
  // field's OnValidate on the value.
  void CheckFieldWrite(TField* field, const void* buffer);
  // For SetFieldData after storing: tells the links (deFieldChange) unless the write was
  // a calculation or a filter's.
  void FieldWritten(TField* field);
  bool InternalCalcFields() const { return internalCalcFields_; }
  void SetModified(bool value) { modified_ = value; }
  void SetBookmarkSize(Integer value) { bookmarkSize_ = value; }
  void CheckBiDirectional() const;
  void CheckCanModify() const;

  // --- the ring ---
  TRecordBuffer Buffers(Integer index) const { return buffers_[index]; }
  void SetBufferCount(Integer value);
  void UpdateBufferCount();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  bool GetNextRecord();
  bool GetPriorRecord();
  void ClearBuffers();
  void ActivateBuffers();
  void SetCurrentRecord(Integer index);
  void SetState(TDataSetState value);

  // --- event helpers ---
  void DoBeforeScroll() { Fire(BeforeScroll); }
  void DoAfterScroll() { Fire(AfterScroll); }

  // Runs operation, offering an EDatabaseError to errorEvent: daFail raises it, daAbort
  // raises EAbort, daRetry runs the operation again. A member of this dataset: every post
  // passes here, so no callable object is built for it.
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent);

 private:
  // The C++ form through a native buffer, each way.
  bool GetFieldDataConverted(TField* field, void* buffer);
  void SetFieldDataConverted(TField* field, const void* buffer);
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(this);
  }
  void SetBufListSize(Integer value);
  void MoveBuffer(Integer curIndex, Integer newIndex);
  void BeginInsertAppend();
  void EndInsertAppend();
  void AddRecord(const std::vector<Variant>& values, bool append);
  void DoInternalOpen();
  void FailedOpen();
  void UpdateCalcFields();
  void CalcLookupValue(TField* field);
  void NotifySources(TDataEvent event, std::intptr_t info);
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  std::unique_ptr<TFields> fields_;        // the field objects in column order
  std::unique_ptr<TFieldDefs> fieldDefs_;  // the physical fields' descriptions
  std::vector<TDataSource*> dataSources_;  // sources on this dataset; not owned
  std::vector<TRecordBuffer> buffers_;     // BufferCount + 1 buffers (last: the spare)
  Integer bufferCount_ = 0;                // rows the window holds
  Integer recordCount_ = 0;                // valid buffers, 0..bufferCount_
  Integer activeRecord_ = 0;               // the current row's buffer index
  Integer currentRecord_ = -1;             // buffer the cursor is on; -1 unknown
  TRecordBuffer calcBuffer_ = nullptr;     // the record whose fields are being calculated
  TDataSetState state_ = dsInactive;
  TDataSetState disableState_ = dsInactive;  // state when controls were disabled
  TDataEvent enableEvent_ = deDataSetChange; // what enabling controls reports
  Integer disableCount_ = 0;               // DisableControls nesting
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;                  // a field changed since Edit/Insert
  bool found_ = false;                     // the last Find* succeeded
  bool defaultFields_ = false;             // fields_ were created from FieldDefs at Open
  bool internalCalcFields_ = false;        // some field is fkInternalCalc
  bool streamedActive_ = false;            // Active read from a layout, applied in Loaded
  Integer bookmarkSize_ = 0;               // bytes of a bookmark
  Integer calcFieldsSize_ = 0;             // bytes of the calculated fields' slots
  Integer blockReadSize_ = 0;
  AnsiString filterText_;
  bool filtered_ = false;
  TFilterOptions filterOptions_ = 0;
  TFilterRecordEvent onFilterRecord_;
};

// The states in which fields accept values (asked at every field write).
inline bool IsEditState(TDataSetState state) {
  switch (state) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue:
    case dsInternalCalc:
      return true;
    default:
      return false;
  }
}

// Reports the exception being handled (called inside a catch block) the way the program
// reports failures; the window layer installs the application's handler. Without one the
// exception is dropped. InternalHandleException goes through it.
using TDataExceptionHandler = std::function<void(TObject* sender)>;
void SetDataExceptionHandler(TDataExceptionHandler handler);

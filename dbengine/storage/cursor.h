// TABSCursor: one session's view of one open table: a current record, a current index, an
// optional key range, filters, a distinct setting and a projection (the visible fields).
// The access layer's local cursor implements the abstract operations; the table back end
// reads and writes the public fields below while it navigates, counts and searches, so they
// are part of the contract.
//
// Record buffer layout (every buffer a cursor hands out), D = RecordDataSize:
//   0      the null bitmap, ceil(field count / 8) bytes; bit i of byte i / 8 set = field i null
//   ...    each field's bytes at its MemoryOffset
//   D      the record id, 6 bytes (page int32, slot uint16)
//   D + 6  the bookmark flag (3 marks a record just inserted)
//   D + 7  the calculated area the dataset may add
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_stream.h"
#include "dbengine/storage/meta_object_defs.h"
#include "dbengine/storage/record_bitmap.h"
#include "dbengine/storage/record_id.h"
#include "dbengine/storage/session.h"
#include "platform/classes/list.h"
#include "platform/rtl/variant.h"

class TABSExpression;
class TABSCursor;

// Binds an expression to a cursor (the access layer installs it with its expressions);
// SetFilterExpression calls it when installed.
using TABSExpressionBinder = void (*)(TABSExpression* expression, TABSCursor* cursor, bool option1, bool option2);
extern TABSExpressionBinder ExpressionBinder;

// Results of GetRecord (grError, 3, is the dataset interface's).
inline constexpr Byte grOk = 0;
inline constexpr Byte grBof = 1;
inline constexpr Byte grEof = 2;
// Modes of GetRecord: the dataset interface's gmCurrent, gmNext and gmPrior (0, 1, 2).

// A saved position: 8 bytes.
#pragma pack(push, 1)
struct TABSCursorPosition {
  Byte Bof;
  Byte Eof;
  TABSRecordID RecordId;
};
#pragma pack(pop)
static_assert(sizeof(TABSCursorPosition) == 8);

// Records of a restricted cursor read ahead of its current one, in the order of its record
// bitmap (physical numbering), so that stepping forwards fetches each record page once
// rather than once per record. They stand for what stepping would read only while the
// table's records, the bitmap and the cursor's place are as they were when read.
struct TABSRecordsAhead {
  std::vector<Byte> Records;      // Count records of RecordSize bytes, from the record manager
  std::vector<TABSRecordID> Ids;  // their ids
  Integer Count = 0;              // records held
  Integer Next = 0;               // the one the next step takes; the one before is the cursor's
  Integer Stamp = 0;              // the record manager's change counter when they were read
  Int64 BitmapVersion = -1;       // the bitmap's Version when they were read; -1 none held
  bool FromStart = false;         // the first is the bitmap's first record
};

class TABSCursor : public TObject {
 public:
  TABSCursor();
  ~TABSCursor() override;
  TABSCursor(const TABSCursor&) = delete;
  TABSCursor& operator=(const TABSCursor&) = delete;

  // ---- operations of the implementation ----
  // Unless stated otherwise they work on the table TableName of Session's database under
  // the database back end's lock; record-changing operations report through LastResult.

  // Deletes an existing table of the name first; "Pointer is nil" (20151) without a back end.
  virtual void CreateTable(TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs, TABSConstraintDefs& constraintDefs) = 0;
  // 20132 "Table '%s' not found"; drops the session's sequence values of the table's fields.
  virtual void DeleteTable() = 0;
  // 20133 when missing; removes every record.
  virtual void EmptyTable() = 0;
  // 20134 when missing, 30451 when the new name is taken, 30452 for the same name.
  virtual void RenameTable(const AnsiString& newName) = 0;
  // Copies the table's definitions and computes the record sizes (see SetRecordSizes).
  virtual void LoadStructure() = 0;
  // Attaches to the table (creating a missing one of a non-disk database when AutoCreate).
  virtual void Open(TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs, TABSConstraintDefs& constraintDefs) = 0;
  virtual void Close() = 0;
  // Enter and leave the table back end's lock; 10260 / 10261 when not attached.
  virtual void LockTableData() = 0;
  virtual void UnlockTableData() = 0;
  // The session's table lock (lock kinds 1 read, 3 write in a transaction, 4 write, 6
  // exclusive); always granted for tables not on disk.
  virtual bool LockTable(Integer lockType, Integer attempts, Integer delayMs, bool flag) = 0;
  virtual bool UnlockTable(Integer lockType, bool flag) = 0;
  // Renames the field in TableFieldDefs: 30345 "Field '%s' not found", 30346 "Cannot rename
  // field '%s'. Field '%s' already exists".
  virtual void RenameField(const AnsiString& oldName, const AnsiString& newName);
  // IndexDefs.
  virtual TABSIndexDefs* GetIndexDefs() { return &IndexDefs; }
  // 20022 when the name exists; 20021 when it does not.
  virtual void AddIndex(TABSIndexDef& indexDef) = 0;
  virtual void DeleteIndex(const AnsiString& indexName) = 0;
  virtual void DeleteAllIndexes() = 0;
  // An index that serves the fields, made temporary for the session when none exists.
  virtual void CreateIndexForFields(const TStrings& fieldNames, const TStrings& directions, AnsiString& indexName,
                                    bool& created, const TStrings& caseFlags) = 0;
  virtual bool FindIndexForFields(const TStrings& fieldNames, const TStrings& directions,
                                  const TStrings& caseFlags) = 0;
  // Copies one field of the current record into dest's current record (10501 / 10502).
  virtual void CopyField(Integer fieldNo, bool physical, TABSCursor* dest, Integer destFieldNo) = 0;
  // Every field null, the rest of the record data zero; defaults when asked and not Temporary.
  virtual void InitRecordBuffer(Byte* buffer, bool applyDefaults) = 0;
  // Releases a buffer of AllocRecordBuffer and sets buffer to nullptr.
  virtual void FreeRecordBuffer(Byte*& buffer);
  virtual Int64 GetRecordCount() = 0;
  // Reads into CurrentRecord: gr* result.
  virtual Byte GetRecord(Byte mode) = 0;
  virtual void SetRecNo(Int64 recNo) = 0;
  virtual Int64 GetRecNo() = 0;
  // -1, 0 or 1 by the current index's key, then page number and slot.
  virtual Integer CompareBookmarks(const TABSRecordID& a, const TABSRecordID& b) = 0;
  // Bof := 1, Eof := 0 (Last: the other way round).
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void PrepareInsert() = 0;
  virtual void EditRecord() = 0;
  virtual void CancelRecord(bool inserting) = 0;
  virtual void PostRecord(bool inserting) = 0;
  virtual void DeleteRecord() = 0;
  virtual void SetDistinctOrder(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags) = 0;
  virtual void SetFilter(const AnsiString& text, bool caseInsensitive, bool partialCompare) = 0;
  virtual void ClearFilter() = 0;
  virtual bool Locate(const TStrings& fieldNames, const std::vector<Variant>& values, bool caseInsensitive,
                      bool partialKey) = 0;
  // Searches with KeyBuffer and KeyFieldCount on the current index.
  virtual bool FindKey(Byte searchKind) = 0;
  // Positions on the first record whose field compares with value by the comparison
  // operator code (1 "=", 2 "<>", 3 ">", 4 "<", 5 ">=", 6 "<=").
  virtual bool LocateByField(const AnsiString& fieldName, Byte opCode, const TABSVariant& value) = 0;
  // The engine BLOB stream of a visible field (10110, 10115), or nullptr.
  virtual TABSStream* OpenBlob(bool inserting, bool editing, bool browsing, Byte mode, Integer fieldNo) = 0;
  virtual void CloseBlob(Integer fieldNo) = 0;
  // The value of visible BLOB field fieldNo in CurrentRecord as a browsing reader gets it
  // from OpenBlob, read whole and appended to value without a stream where that is safe:
  // true when it was read; false, with nothing appended, where OpenBlob must be used.
  virtual bool ReadBlobValue(Integer /*fieldNo*/, AnsiString& /*value*/) { return false; }
  virtual void FreeBlobs(bool selective) = 0;
  virtual Int64 GetLastAutoincValue(Integer fieldNo) = 0;
  virtual void BeginBatch() = 0;
  virtual void CommitBatch() = 0;
  virtual void RollbackBatch() = 0;
  virtual bool CheckConstraints(bool inserting) = 0;

  // ---- shared operations ----

  // IndexName := name; IndexID := the object id of that index in IndexDefs, or -1.
  void SetIndexName(const AnsiString& name);
  // The record sizes from TableFieldDefs (LoadStructure calls it): FirstFieldOffset,
  // RecordDataSize = end of the last field, RecordIdOffset = RawRecordSize - 6 = D,
  // RecordBufferSize = CompareSize = BookmarkSize = D + 7.
  void SetRecordSizes();
  // Field i of the visible fields, read from or written to record through the table field it
  // shows; 10005 / 10006 "Invalid field number - FieldNo = %d, FieldCount = %d".
  bool ReadFieldByNumber(Integer fieldNo, const Byte* record, void* dest) const;
  void WriteFieldByNumber(Integer fieldNo, const void* source, Byte* record) const;
  // False when the field is null; true with nothing copied for a nil destination or a BLOB
  // field. SHORTINT widens to int16, CARDINAL to int64, SINGLE and EXTENDED to double.
  // 10000 for a bad number, 10003 "Nil pointer occured" for a nil record.
  bool ReadRecordField(Integer fieldNo, const TABSFieldDefs& defs, void* dest, const Byte* record) const;
  // Whether ReadRecordField gives a field of this advanced type as its MemorySize bytes of
  // the record, unwidened.
  static bool ReadsRecordBytes(Byte advancedType);
  // Sets the null bit for a nil source or empty text, else clears it and stores the value
  // (narrowed as ReadRecordField widens). 10004 for a bad number.
  void WriteRecordField(Integer fieldNo, const TABSFieldDefs& defs, const void* source, Byte* record) const;
  // The first length bytes equal; 10122 / 10123 "Nil pointer occured" for a nil buffer.
  static bool SameBufferBytes(const void* a, const void* b, Integer length);
  // Zeroes the bytes of string fields past their text (all of a null one), so that equal
  // records are equal byte by byte.
  void ClearSpareFieldBytes(Byte* record) const;
  // A field of CurrentRecord as a typed value (null when its bit is set); 20191 (physical)
  // or 10317 (visible) for a bad number.
  void GetFieldValue(TABSVariant& value, Integer fieldNo, bool physical) const;
  // Writes value, converted in place to the field's type, into record (CurrentRecord when
  // nullptr); a null value sets the null bit. 20192 (physical) or 20193 for a bad number.
  void SetFieldValue(TABSVariant& value, Integer fieldNo, Byte* record, bool physical);
  // A zero-filled buffer of RecordBufferSize bytes; an unfilled one of RawRecordSize.
  Byte* AllocRecordBuffer() const;
  Byte* AllocRawRecordBuffer() const;
  // Zeroes RawRecordSize bytes, then InitRecordBuffer without defaults.
  void ClearRecordBuffer(Byte* buffer);
  // Bof, Eof and RecordId in a new block; back; the block released.
  TABSCursorPosition* SavePosition() const;
  void RestorePosition(const TABSCursorPosition* position);
  static void FreePosition(TABSCursorPosition*& position);
  // Marks the record bitmap out of date (nothing without one).
  void InvalidateRecordBitmap();
  // The visible fields become copies of the named table fields, in order, each numbered by
  // its table field and named by its display name made unique with "_1", "_2"...: 10321 for
  // lists of different lengths, 10322 for empty lists, 10323 "Cannot find field %s".
  void SetProjection(const TStrings& fieldNames, const TStrings& displayNames);
  void SetProjection(const std::vector<AnsiString>& fieldNames, const std::vector<AnsiString>& displayNames);
  // The same with the table fields given by number. REQUIRES each number is a table field's.
  void SetProjection(const std::vector<Integer>& tableFields, const std::vector<AnsiString>& displayNames);
  // RecordBitmap as a pointer: nullptr while there is none.
  TABSRecordBitmap* Bitmap() { return RecordBitmap ? &*RecordBitmap : nullptr; }
  const TABSRecordBitmap* Bitmap() const { return RecordBitmap ? &*RecordBitmap : nullptr; }
  bool HasIndex() const { return IndexID != -1; }
  bool IsDistinct() const { return DistinctFieldCount > 0; }
  bool IsFiltered() const { return Filter || FilterCallback || ExtraFilter; }
  bool HasRange() const { return RangeStartKey || RangeEndKey; }
  bool IsRestricted() const { return IsFiltered() || HasRange() || IsDistinct(); }
  void ClearRange();
  // The key buffers stay the caller's.
  void SetRange(Byte* startKey, Byte* endKey, bool startExclusive, bool endExclusive, Integer startFieldCount,
                Integer endFieldCount);
  // ExtraFilter := expression (not owned), bound to this cursor when not nil.
  void SetFilterExpression(TABSExpression* expression, bool option1, bool option2);

  // ---- fields ----
  bool KeepVisibleFields = false;  // reloading the structure keeps the projection
  AnsiString TableName;
  AnsiString IndexName;  // empty when no index is current
  Integer IndexID = -1;  // object id of the current index
  bool ReadOnly = false;
  bool Exclusive = false;
  bool InMemory = false;               // the table lives in the in-memory database
  bool Temporary = false;              // an internal table: no defaults, no index constraints
  TABSBaseSession* Session = nullptr;  // the owning session
  bool IsOpen = false;
  Byte* CurrentRecord = nullptr;                          // the current record buffer
  Byte* DistinctScratchRecord = nullptr;                  // used while stepping over equal distinct keys
  Byte* OldRecord = nullptr;                              // the record as read when editing began
  TABSConstraintDefs ConstraintDefs;                      // copy of the table's constraints
  TABSFieldDefs TableFieldDefs;                           // copy of the table's fields (physical numbering)
  TABSFieldDefs FieldDefs;                                // the visible fields; FieldNo = the table field shown
  TABSIndexDefs IndexDefs;                                // copy of the table's indexes
  TList BlobStreams;                                      // BLOB streams opened through this cursor (implementation's)
  // The records a restricted cursor sees; made at each open in place (no allocation of its
  // own), gone while closed.
  std::optional<TABSRecordBitmap> RecordBitmap;
  Int64 RestrictedRun = 0;  // steps of a restricted walk in a row without a valid bitmap
  // The last key path of the current index, made at the first navigation that keeps one
  // (most cursors of short statements never navigate by an index).
  TABSIndexPositionCache& PositionCache();
  TABSRecordsAhead RecordsAhead;                          // a restricted cursor's next records
  bool BatchPending = false;                              // BeginBatch outside a transaction
  Byte PageOption = 0;                                    // copied into the table's option byte at creation
  Byte OpenOption = 0;                                    // copied into the table's open-option byte at open
  Integer LastResult = 0;                                 // outcome of the last record change (0, -1 .. -13)
  AnsiString LastErrorText;                               // the exception text when LastResult is -8
  bool AutoCreate = false;                                // create a missing non-disk table; delete it at close
  Integer RecordBufferSize = 0;                           // D + 7
  Integer CompareSize = 0;                                // bytes compared before a delete
  Integer RawRecordSize = 0;                              // D + 6
  Integer RecordDataSize = 0;                             // D
  Integer KeyFieldCount = 0;                              // leading index fields FindKey compares
  Integer FirstFieldOffset = 0;                           // after the null bitmap
  Integer BookmarkSize = 0;                               // D + 7
  Integer RecordIdOffset = 0;                             // D
  TABSExpression* Filter = nullptr;                       // set by SetFilter (the implementation frees it)
  TABSExpression* ExtraFilter = nullptr;                  // set by SetFilterExpression; not owned
  Byte* KeyBuffer = nullptr;                              // key record of FindKey
  Byte* RangeStartKey = nullptr;                          // range bounds; nullptr = open
  Byte* RangeEndKey = nullptr;
  bool RangeStartExclusive = false;
  bool RangeEndExclusive = false;
  Integer RangeStartFieldCount = 0;
  Integer RangeEndFieldCount = 0;
  Integer DistinctFieldCount = 0;  // > 0: rows differ in the first N index fields
  TABSRecordID RecordId;           // the current record
  bool Bof = false;
  bool Eof = false;
  // A pass of the record bitmap by one index range keeps the records in the order found
  // (TABSRecordBitmap::ScanOrder), for a reader that wants them in that index's order.
  bool KeepScanOrder = false;
  // Optional record filter: (ignored, candidate record buffer, owner) -> accepted.
  std::function<bool(TObject*, const Byte*, TObject*)> FilterCallback;
  TObject* FilterCallbackOwner = nullptr;  // passed to the filter routine

 private:
  std::unique_ptr<TABSIndexPositionCache> positionCache_;  // see PositionCache; nullptr until then
};

// Operation results (LastResult).
inline constexpr Integer lrOk = 0;
inline constexpr Integer lrInsertFailed = -1;
inline constexpr Integer lrUpdateFailed = -2;
inline constexpr Integer lrDeleteFailed = -3;
inline constexpr Integer lrUpdateChanged = -4;
inline constexpr Integer lrDeleteChanged = -5;
inline constexpr Integer lrUpdateDeleted = -6;
inline constexpr Integer lrDeleteDeleted = -7;
inline constexpr Integer lrException = -8;
inline constexpr Integer lrEditTemporary = -9;
inline constexpr Integer lrDeleteTemporary = -10;
inline constexpr Integer lrRecordLocked = -12;
inline constexpr Integer lrTableLocked = -13;

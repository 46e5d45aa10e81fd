// TABSBaseFieldManager: a table's field definitions and the values a new record gets without
// the user giving them: defaults and autoincrement numbers. It also stores typed values in
// record buffers, never past a field's bytes.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/storage/meta_object_defs.h"
#include "dbengine/storage/session.h"
#include "platform/rtl/small_copy.h"

class TABSTableData;

// Evaluates a field's computed default (DefaultExpression) into value; the SQL layer installs
// it. Without an evaluator a computed default falls back to the declared value.
using TABSDefaultEvaluator = void (*)(TObject* expression, TABSVariant& value);
extern TABSDefaultEvaluator DefaultEvaluator;

// Writes value (converted in place to the field's base type) into the field's bytes of
// record and clears the null bit; a null value sets it. Text longer than the field is cut to
// whole GBK characters (UTF-16 units for wide text), keeping the terminator inside the field.
void StoreFieldValue(const TABSFieldDef& field, Integer bit, TABSVariant& value, Byte* record);

// Copies of a table's field definitions as its cursors use them, laid out and numbered
// (FieldNo is the position): one list for the table's fields, one for the visible ones.
// Cursors opening the table share their items while they still match the definitions,
// instead of copying every definition at every open.
struct TABSCursorFieldCopies {
  TABSFieldDefs Table;
  TABSFieldDefs Visible;
};

class TABSBaseFieldManager : public TObject {
 public:
  explicit TABSBaseFieldManager(TABSTableData* table) : Table(table) {}

  // The definitions from / to a table's metadata stream; loading lays them out and resets the
  // counters.
  void LoadFieldDefs(TStream& stream);
  void SaveFieldDefs(TStream& stream) const { FieldDefs.SaveToStream(stream); }
  // The counters in a metadata buffer of size bytes at position (which moves past them):
  //   int32 n, then n int64 values, little-endian, in field order
  // Loading refuses a count that the buffer cannot hold (10362 with the checked-read text).
  void LoadAutoincValues(const Byte* buffer, Integer size, Integer& position);
  void SaveAutoincValues(std::vector<Byte>& buffer) const;
  // The same bytes at at, which holds AutoincValuesSize() of them.
  Integer AutoincValuesSize() const { return 4 + static_cast<Integer>(AutoincValues.size()) * 8; }
  void SaveAutoincValues(Byte* at) const;
  // Lays the definitions out (TABSFieldDefs::CalculateLayout) and plans the copies between
  // the two layouts. REQUIRES: called after every change to FieldDefs.
  void RecalculateLayout();
  // Between the memory layout of record buffers and the stored layout (same null bitmap,
  // each field's stored bytes at its other offset); the target is zero-filled first.
  void CopyStoredToMemory(const Byte* stored, Byte* memory) const {
    // Every record read or written passes here: a record of plain fields is one copy.
    if (onePiece_ && plannedFields_ == FieldDefs.Count()) return SmallCopy(memory, stored, static_cast<std::size_t>(memorySize_));
    CopyInPieces(stored, memory, false);
  }
  void CopyMemoryToStored(const Byte* memory, Byte* stored) const {
    if (onePiece_ && plannedFields_ == FieldDefs.Count()) return SmallCopy(stored, memory, static_cast<std::size_t>(storedSize_));
    CopyInPieces(memory, stored, true);
  }
  // One counter per field: AutoincInitialValue for autoincrement fields, 0 for others.
  void ResetAutoincCounters();
  // Whether any field is a BLOB; 10421 "BLOB block size should be > 0 for field %s" when the
  // first BLOB field has block size 0.
  bool HasBlobFields() const;
  // Whether any field is a BLOB / an autoincrement field (every insert asks: answered from the
  // plan of RecalculateLayout, as a field's type changes its layout).
  bool AnyBlobField() const;
  bool AnyAutoincField() const;
  // Null bitmaps and every field's stored bytes equal.
  bool RecordsEqual(const Byte* a, const Byte* b) const;
  // A value above the field's counter becomes the counter, and the session's last value.
  void AdjustAutoincValue(TABSBaseSession* session, Integer fieldNo, Int64 value);

  // 30402 / 30403 "Field #%d not found"; 20160 "Autoinc max value exceeded for field '%s'".
  virtual Int64 GetNextAutoincValue(Integer fieldNo);
  // Every non-BLOB field with a non-null default gets it (computed when it has an expression).
  virtual void SetDefaultValues(TABSBaseSession* session, Byte* record);
  // Null autoincrement fields get the next number; given ones raise the counter (signed
  // types read sign-extended).
  virtual void SetAutoincValues(TABSBaseSession* session, Byte* record);
  virtual Int64 GetNextAutoincValueForSession(TABSBaseSession* session, Integer fieldNo);
  // The session's last number of the field; 30012 in a multi-user session without one; else
  // the counter (0 for other fields).
  virtual Int64 GetLastAutoincValue(TABSBaseSession* session, Integer fieldNo);

  TABSFieldDefs FieldDefs;
  std::shared_ptr<TABSCursorFieldCopies> CursorCopies;  // made by the first cursor to open
  TABSTableData* Table;              // the owner
  std::vector<Int64> AutoincValues;  // last number per field

 private:
  // Bytes that lie at the same distance from each other in both layouts: the null bitmap and
  // the fields after it are copied in as few pieces as the layouts allow (a record of plain
  // fields is one piece). Every record read from or written to a table passes here.
  struct TCopyRun {
    Integer Memory;  // offset in the memory layout
    Integer Stored;  // offset in the stored layout
    Integer Size;    // bytes
  };
  void CopyByFields(const Byte* from, Byte* to, bool toStored) const;
  void CopyInPieces(const Byte* from, Byte* to, bool toStored) const;  // by the plan, else by fields

  enum : Byte { kBlob = 1, kAutoinc = 2 };
  Byte FieldKinds() const;  // the kinds above that some field has

  std::vector<TCopyRun> copyRuns_;  // planned by RecalculateLayout
  Integer plannedFields_ = -1;      // the field count of the plan; -1 none
  Byte plannedKinds_ = 0;           // FieldKinds() when planned
  Integer memorySize_ = 0;          // bytes of the memory layout
  Integer storedSize_ = 0;          // bytes of the stored layout
  bool onePiece_ = false;           // copyRuns_ is one run over both layouts whole
};

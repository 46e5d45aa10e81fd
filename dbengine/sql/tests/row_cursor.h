// A cursor over one in-memory record buffer: field definitions and a current record that
// tests and benchmarks fill, so expressions can be bound and evaluated without a table.
#pragma once

#include <cstring>
#include <initializer_list>

#include "dbengine/storage/cursor.h"

class TRowCursor : public TABSCursor {
 public:
  struct Field {
    const char* Name;
    TABSAdvancedDataType Type;
    Integer Size;
  };
  explicit TRowCursor(std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
      TABSFieldDef* def = TableFieldDefs.AddFieldDef();
      def->Name = f.Name;
      def->SetDataType(f.Type, f.Size);
    }
    LoadStructure();
    CurrentRecord = AllocRecordBuffer();
    InitRecordBuffer(CurrentRecord, false);
  }
  ~TRowCursor() override { FreeRecordBuffer(CurrentRecord); }

  // Field i of the current record (physical number): a value, or null.
  void Set(Integer i, TABSVariant& v) { SetFieldValue(v, i, CurrentRecord, true); }
  void SetInt(Integer i, Int64 n) {
    TABSVariant v(btLargeInt);
    v.SetAsLargeInt(n);
    Set(i, v);
  }
  void SetDouble(Integer i, Double d) {
    TABSVariant v(btFloat);
    v.SetAsDouble(d);
    Set(i, v);
  }
  void SetText(Integer i, const AnsiString& s) {
    TABSVariant v(btString);
    v.SetAsString(s);
    Set(i, v);
  }
  void SetWide(Integer i, const WideString& s) {
    TABSVariant v(btWideString);
    v.SetAsWideString(s);
    Set(i, v);
  }
  void SetNull(Integer i) { SetBufferBit(true, i, CurrentRecord); }

  void CreateTable(TABSFieldDefs&, TABSIndexDefs&, TABSConstraintDefs&) override {}
  void DeleteTable() override {}
  void EmptyTable() override {}
  void RenameTable(const AnsiString& newName) override { TableName = newName; }
  void LoadStructure() override {
    TableFieldDefs.CalculateLayout();
    for (Integer i = 0; i < TableFieldDefs.Count(); ++i) TableFieldDefs.GetFieldDef(i)->FieldNo = i;
    SetRecordSizes();
    FieldDefs.AssignDefs(TableFieldDefs);
    for (Integer i = 0; i < FieldDefs.Count(); ++i) FieldDefs.GetFieldDef(i)->FieldNo = i;
  }
  void Open(TABSFieldDefs&, TABSIndexDefs&, TABSConstraintDefs&) override { IsOpen = true; }
  void Close() override { IsOpen = false; }
  void LockTableData() override {}
  void UnlockTableData() override {}
  bool LockTable(Integer, Integer, Integer, bool) override { return true; }
  bool UnlockTable(Integer, bool) override { return true; }
  void AddIndex(TABSIndexDef&) override {}
  void DeleteIndex(const AnsiString&) override {}
  void DeleteAllIndexes() override {}
  void CreateIndexForFields(const TStrings&, const TStrings&, AnsiString&, bool& created, const TStrings&) override {
    created = false;
  }
  bool FindIndexForFields(const TStrings&, const TStrings&, const TStrings&) override { return false; }
  void CopyField(Integer, bool, TABSCursor*, Integer) override {}
  void InitRecordBuffer(Byte* buffer, bool) override {
    const Integer bitmap = (TableFieldDefs.Count() + 7) / 8;
    std::memset(buffer, 0xFF, static_cast<std::size_t>(bitmap));
    std::memset(buffer + bitmap, 0, static_cast<std::size_t>(RecordDataSize - bitmap));
  }
  Int64 GetRecordCount() override { return 1; }
  Byte GetRecord(Byte) override { return grOk; }
  void SetRecNo(Int64) override {}
  Int64 GetRecNo() override { return 1; }
  Integer CompareBookmarks(const TABSRecordID& a, const TABSRecordID& b) override { return CompareRecordIDs(a, b); }
  void First() override {}
  void Last() override {}
  void PrepareInsert() override {}
  void EditRecord() override {}
  void CancelRecord(bool) override {}
  void PostRecord(bool) override {}
  void DeleteRecord() override {}
  void SetDistinctOrder(const TStrings&, const TStrings&, const TStrings&) override {}
  void SetFilter(const AnsiString&, bool, bool) override {}
  void ClearFilter() override {}
  bool Locate(const TStrings&, const std::vector<Variant>&, bool, bool) override { return false; }
  bool FindKey(Byte) override { return false; }
  bool LocateByField(const AnsiString&, bool, const TABSVariant&) override { return false; }
  TABSStream* OpenBlob(bool, bool, bool, Byte, Integer) override { return nullptr; }
  void CloseBlob(Integer) override {}
  void FreeBlobs(bool) override {}
  Int64 GetLastAutoincValue(Integer) override { return 0; }
  void BeginBatch() override {}
  void CommitBatch() override {}
  void RollbackBatch() override {}
  bool CheckConstraints(bool) override { return true; }
};


// A cursor that holds a table only in TableFieldDefs and a record only in CurrentRecord:
// every table operation does nothing, so tests can exercise the abstract cursor's shared
// operations (and expressions bound to it) without a table behind it.
#pragma once

#include <cstring>

#include "dbengine/storage/cursor.h"

class TStubCursor : public TABSCursor {
 public:
  void CreateTable(TABSFieldDefs&, TABSIndexDefs&, TABSConstraintDefs&) override {}
  void DeleteTable() override {}
  void EmptyTable() override {}
  void RenameTable(const AnsiString& newName) override { TableName = newName; }
  void LoadStructure() override {
    TableFieldDefs.CalculateLayout();
    SetRecordSizes();
    if (!KeepVisibleFields) {
      FieldDefs.AssignDefs(TableFieldDefs);
      for (Integer i = 0; i < FieldDefs.Count(); ++i) FieldDefs.GetFieldDef(i)->FieldNo = i;
    }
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
  Int64 GetRecordCount() override { return 0; }
  Byte GetRecord(Byte) override { return grEof; }
  void SetRecNo(Int64) override {}
  Int64 GetRecNo() override { return -1; }
  Integer CompareBookmarks(const TABSRecordID& a, const TABSRecordID& b) override { return CompareRecordIDs(a, b); }
  void First() override { Bof = true, Eof = false; }
  void Last() override { Bof = false, Eof = true; }
  void PrepareInsert() override {}
  void EditRecord() override { LastResult = lrOk; }
  void CancelRecord(bool) override { LastResult = lrOk; }
  void PostRecord(bool) override { LastResult = lrOk; }
  void DeleteRecord() override { LastResult = lrDeleteTemporary; }
  void SetDistinctOrder(const TStrings&, const TStrings&, const TStrings&) override {}
  void SetFilter(const AnsiString&, bool, bool) override {}
  void ClearFilter() override {}
  bool Locate(const TStrings&, const std::vector<Variant>&, bool, bool) override { return false; }
  bool FindKey(Byte) override { return false; }
  bool LocateByField(const AnsiString&, Byte, const TABSVariant&) override { return false; }
  TABSStream* OpenBlob(bool, bool, bool, Byte, Integer) override { return nullptr; }
  void CloseBlob(Integer) override {}
  void FreeBlobs(bool) override {}
  Int64 GetLastAutoincValue(Integer) override { return 0; }
  void BeginBatch() override {}
  void CommitBatch() override {}
  void RollbackBatch() override {}
  bool CheckConstraints(bool) override { return true; }
};

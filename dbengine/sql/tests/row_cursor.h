// A cursor over one in-memory record buffer: field definitions and a current record that
// tests and benchmarks fill, so expressions can be bound and evaluated without a table.
#pragma once

#include <cstring>
#include <initializer_list>

#include "dbengine/storage/tests/stub_cursor.h"

class TRowCursor : public TStubCursor {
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
  // Always on its one record.
  void LoadStructure() override {
    TableFieldDefs.CalculateLayout();
    for (Integer i = 0; i < TableFieldDefs.Count(); ++i) TableFieldDefs.GetFieldDef(i)->FieldNo = i;
    SetRecordSizes();
    FieldDefs.AssignDefs(TableFieldDefs);
    for (Integer i = 0; i < FieldDefs.Count(); ++i) FieldDefs.GetFieldDef(i)->FieldNo = i;
  }
  Int64 GetRecordCount() override { return 1; }
  Byte GetRecord(Byte) override { return grOk; }
  Int64 GetRecNo() override { return 1; }
  void First() override {}
  void Last() override {}
  void EditRecord() override {}
  void CancelRecord(bool) override {}
  void PostRecord(bool) override {}
  void DeleteRecord() override {}
};


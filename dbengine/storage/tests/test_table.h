// A table for index tests and benchmarks: its field definitions, its records kept by record
// id in memory (read back for prefix-key ties), and a record buffer builder.
#pragma once

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/storage/btree_record_index.h"
#include "dbengine/storage/tests/test_page_manager.h"

inline bool operator<(const TABSRecordID& a, const TABSRecordID& b) { return CompareRecordIDs(a, b) < 0; }
inline bool operator==(const TABSRecordID& a, const TABSRecordID& b) { return CompareRecordIDs(a, b) == 0; }

class TTestTable {
 public:
  // Fields as (name, advanced type, size).
  struct Field {
    const char* Name;
    TABSAdvancedDataType Type;
    Integer Size;
  };
  explicit TTestTable(std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
      TABSFieldDef* def = FieldDefs.AddFieldDef();
      def->Name = f.Name;
      def->SetDataType(f.Type, f.Size);
    }
    FieldDefs.CalculateLayout();
  }

  // A zero-filled record with every field null.
  std::vector<Byte> NewRecord() const {
    std::vector<Byte> r(static_cast<std::size_t>(FieldDefs.GetRecordSize()), 0);
    for (Integer i = 0; i < FieldDefs.Count(); ++i) SetBufferBit(true, i, r.data());
    return r;
  }
  // Field i of a record: an integer value, a text (GBK bytes), or null.
  void SetInt(std::vector<Byte>& r, Integer i, Int64 v) const {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    SetBufferBit(false, i, r.data());
    std::memcpy(r.data() + f->MemoryOffset, &v, static_cast<std::size_t>(f->MemorySize));  // little-endian narrowing
  }
  void SetText(std::vector<Byte>& r, Integer i, const std::string& s) const {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    SetBufferBit(false, i, r.data());
    std::memset(r.data() + f->MemoryOffset, 0, static_cast<std::size_t>(f->MemorySize));
    std::memcpy(r.data() + f->MemoryOffset, s.data(), std::min<std::size_t>(s.size(), f->MemorySize - 1));
  }
  void SetNull(std::vector<Byte>& r, Integer i) const { SetBufferBit(true, i, r.data()); }

  // The reader an index uses to fetch records.
  TABSRecordReader Reader() {
    return [this](Integer, const TABSRecordID& id, Byte* record) {
      auto it = Records.find(id);
      if (it == Records.end()) return false;
      std::memcpy(record, it->second.data(), it->second.size());
      return true;
    };
  }

  TABSFieldDefs FieldDefs;
  std::map<TABSRecordID, std::vector<Byte>> Records;
};

// An index definition over columns (field name, descending, case-insensitive, length).
inline std::unique_ptr<TABSIndexDef> MakeIndexDef(std::initializer_list<TABSIndexColumn> columns,
                                                 bool unique = false) {
  auto def = std::make_unique<TABSIndexDef>();
  def->Name = "IX";
  def->ObjectId = 1;
  def->Unique = unique;
  def->Columns = columns;
  return def;
}

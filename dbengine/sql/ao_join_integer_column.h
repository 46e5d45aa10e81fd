// TIntegerColumn: a join's integer column read in place from the record its table cursor
// holds.
#pragma once

#include <cstdint>
#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/sql/ao_union.h"
#include "dbengine/sql/relational_operator.h"

// An integer column read in place from the record its table cursor holds, without going
// through the general value type: a join reads one key of every row of both inputs.
class TIntegerColumn {
 public:
  // False when the column is not a stored integer field of a table cursor.
  bool Bind(TABSAO& op, Integer column) {
    // Down the column's links to its table cursor. A union in the way takes its rows from
    // either side in turn: its columns have no one place.
    TABSAO* at = &op;
    Integer index = column;
    TABSCursor* cursor = nullptr;
    for (;;) {
      if (dynamic_cast<TABSAOUnion*>(at) != nullptr) return false;
      const TABSFieldLink& c = at->Column(index);
      if (c.Computed) return false;
      if (c.SourceOperator != nullptr) {
        at = c.SourceOperator;
        index = c.SourceIndex;
        continue;
      }
      cursor = c.SourceDataSet;
      break;
    }
    const Integer field = index;
    if (cursor == nullptr || field < 0 || field >= cursor->TableFieldDefs.Count()) return false;
    const TABSFieldDef* def = cursor->TableFieldDefs.GetFieldDef(field);
    switch (def->BaseType) {
      case btShortInt: case btSmallInt: case btInteger: case btLargeInt: case btByte: case btWord: case btCardinal:
        break;
      default:
        return false;
    }
    cursor_ = cursor;
    field_ = field;
    offset_ = def->MemoryOffset;
    type_ = def->BaseType;
    return true;
  }
  // The number of the current row; false for NULL.
  bool Read(Int64& n) const {
    const Byte* record = cursor_->CurrentRecord;
    if (GetBufferBit(field_, record)) return false;
    const Byte* data = record + offset_;
    switch (type_) {
      case btShortInt: { std::int8_t v; std::memcpy(&v, data, sizeof v); n = v; break; }
      case btSmallInt: { std::int16_t v; std::memcpy(&v, data, sizeof v); n = v; break; }
      case btInteger: { std::int32_t v; std::memcpy(&v, data, sizeof v); n = v; break; }
      case btLargeInt: { std::int64_t v; std::memcpy(&v, data, sizeof v); n = v; break; }
      case btByte: { std::uint8_t v; std::memcpy(&v, data, sizeof v); n = v; break; }
      case btWord: { std::uint16_t v; std::memcpy(&v, data, sizeof v); n = v; break; }
      default: { std::uint32_t v; std::memcpy(&v, data, sizeof v); n = v; break; }
    }
    return true;
  }

 private:
  const TABSCursor* cursor_ = nullptr;
  Integer field_ = 0;
  Integer offset_ = 0;
  TABSBaseDataType type_ = 0;
};

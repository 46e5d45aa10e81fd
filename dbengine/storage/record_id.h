// TABSRecordID: where a record lives: its page number and its slot on that page (6 bytes,
// int32 then uint16, little-endian, also the value of a record index's leaf entries).
// Temporary tables keep a 48-bit record number in the same 6 bytes.
#pragma once

#include <cstring>

#include "platform/rtl/types.h"

#pragma pack(push, 1)
struct TABSRecordID {
  Integer PageNo = -1;
  Word RecordNo = 0;
};
#pragma pack(pop)
static_assert(sizeof(TABSRecordID) == 6);

// By page number (signed), then slot (unsigned): -1, 0 or 1.
inline Integer CompareRecordIDs(const TABSRecordID& a, const TABSRecordID& b) {
  if (a.PageNo != b.PageNo) return a.PageNo < b.PageNo ? -1 : 1;
  if (a.RecordNo != b.RecordNo) return a.RecordNo < b.RecordNo ? -1 : 1;
  return 0;
}

// Leaf values of size bytes: record ids (6) as above, others byte by byte unsigned.
inline Integer CompareEntryValues(const void* a, const void* b, Integer size) {
  if (size == static_cast<Integer>(sizeof(TABSRecordID))) {
    TABSRecordID x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return CompareRecordIDs(x, y);
  }
  const int r = std::memcmp(a, b, static_cast<std::size_t>(size));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// TABSRowSorter: the records of a result table gathered in memory and handed back in the
// order a temporary index over the sort columns reads them in, so that a result written in
// that order needs no index: by the columns' values (nulls first, each column ascending or
// descending), equal keys in the order the records were added (an index breaks ties by
// record id, which is the insertion order in a result table).
//
// Only integer columns are sorted here (their order is that of their numbers, whatever the
// collation); other sort columns are left to the index.
//
// Sort key of a record: per column a marker byte (0 null, 1 a value) and the value in w
// bytes (w the column type's width), most significant first, the sign bit flipped for
// signed types, a null's bytes zero; a descending column has all its bytes inverted.
// Comparing two keys as bytes compares the records as the index does.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dbengine/storage/meta_object_defs.h"

// The memory a result's rows may be sorted in (records and keys); a larger result is sorted by
// an index. Tests lower it.
extern std::size_t MostSortedBytes;

class TABSRowSorter {
 public:
  // Whether the columns named (fields of fields) can be sorted here: each is found and has
  // an integer type.
  static bool CanSort(const TABSFieldDefs& fields, const std::vector<AnsiString>& names);

  // REQUIRES CanSort(fields, names); descending has one flag per name. recordSize bytes of
  // each record are kept; maxBytes bounds what the records and keys may take.
  TABSRowSorter(const TABSFieldDefs& fields, const std::vector<AnsiString>& names, const std::vector<bool>& descending,
                Integer recordSize, std::size_t maxBytes);

  // Keeps a copy of the record; false (nothing kept) when that would pass the bound.
  bool Add(const Byte* record);
  std::size_t Count() const { return rows_; }
  // Calls write with each record kept, in the order added.
  void WriteInOrderAdded(const std::function<void(const Byte*)>& write) const;
  // Calls write with each record kept, sorted (the sort is kept: a second call is cheap).
  void WriteSorted(const std::function<void(const Byte*)>& write);

 private:
  struct Column {
    Integer FieldNo;   // null bit number
    Integer Offset;    // data offset in the record
    Integer Width;     // value bytes: 1, 2, 4 or 8
    bool Signed;
    bool Descending;
  };
  // One sort entry: the key's first 16 bytes as two numbers (their byte order is the key's),
  // and the row.
  struct Entry {
    std::uint64_t High, Low;
    std::uint32_t Row;
  };

  std::vector<Column> columns_;
  std::size_t keySize_ = 0;       // bytes of a key
  std::size_t recordSize_;        // bytes kept of a record
  std::size_t maxBytes_;          // bound on records_ + keys_ + entries
  std::size_t rows_ = 0;
  std::vector<Byte> records_;     // the records, in the order added
  std::vector<Byte> keys_;        // their keys, when longer than 16 bytes
  std::vector<Entry> entries_;    // one per record; sorted by WriteSorted
  std::vector<Byte> scratch_;     // the key being built, zero past its end
};

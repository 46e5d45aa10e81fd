#include "dbengine/sql/row_sorter.h"

#include <algorithm>
#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/storage/field_def.h"

std::size_t MostSortedBytes = std::size_t{256} << 20;

namespace {

// The value width and signedness of an integer column; false for other types. The types and
// widths are those the index compares as integers.
bool SortKeyLayout(TABSBaseDataType type, Integer& width, bool& isSigned) {
  switch (type) {
    case btShortInt: width = 1; isSigned = true; return true;
    case btSmallInt: width = 2; isSigned = true; return true;
    case btInteger: case btDate: case btTime: width = 4; isSigned = true; return true;
    case btLargeInt: width = 8; isSigned = true; return true;
    case btByte: width = 1; isSigned = false; return true;
    case btWord: width = 2; isSigned = false; return true;
    case btCardinal: width = 4; isSigned = false; return true;
    default: return false;
  }
}

std::uint64_t BigEndian(const Byte* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

bool TABSRowSorter::CanSort(const TABSFieldDefs& fields, const std::vector<AnsiString>& names) {
  if (names.empty()) return false;
  for (const AnsiString& name : names) {
    const Integer at = fields.IndexOfName(name);
    Integer width;
    bool isSigned;
    if (at < 0 || !SortKeyLayout(fields.GetFieldDef(at)->BaseType, width, isSigned)) return false;
  }
  return true;
}

TABSRowSorter::TABSRowSorter(const TABSFieldDefs& fields, const std::vector<AnsiString>& names,
                             const std::vector<bool>& descending, Integer recordSize, std::size_t maxBytes)
    : recordSize_(static_cast<std::size_t>(recordSize)), maxBytes_(maxBytes) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Integer at = fields.IndexOfName(names[i]);
    const TABSFieldDef* f = fields.GetFieldDef(at);
    Column c{at, f->MemoryOffset, 0, false, descending[i]};
    SortKeyLayout(f->BaseType, c.Width, c.Signed);
    columns_.push_back(c);
    keySize_ += 1 + static_cast<std::size_t>(c.Width);
  }
}

bool TABSRowSorter::Add(const Byte* record) {
  const std::size_t tail = keySize_ > 16 ? keySize_ : 0;
  if ((rows_ + 1) * (recordSize_ + tail + sizeof(Entry)) > maxBytes_ || rows_ >= UINT32_MAX) return false;
  // The bytes past the key stay zero: a short key is padded to 16 bytes.
  if (scratch_.empty()) scratch_.assign(keySize_ + 16, 0);
  Byte* k = scratch_.data();
  std::size_t at = 0;
  for (const Column& c : columns_) {
    const std::size_t start = at;
    if (GetBufferBit(c.FieldNo, record)) {
      k[at++] = 0;
      for (Integer i = 0; i < c.Width; ++i) k[at++] = 0;
    } else {
      k[at++] = 1;
      std::uint64_t v = 0;
      std::memcpy(&v, record + c.Offset, static_cast<std::size_t>(c.Width));  // little-endian
      if (c.Signed) v ^= std::uint64_t{1} << (8 * c.Width - 1);
      for (Integer i = c.Width - 1; i >= 0; --i) k[at++] = static_cast<Byte>(v >> (8 * i));
    }
    if (c.Descending)
      for (std::size_t i = start; i < at; ++i) k[i] = static_cast<Byte>(~k[i]);
  }
  entries_.push_back({BigEndian(k), BigEndian(k + 8), static_cast<std::uint32_t>(rows_)});
  if (tail != 0) keys_.insert(keys_.end(), k, k + keySize_);
  records_.insert(records_.end(), record, record + recordSize_);
  ++rows_;
  return true;
}

void TABSRowSorter::WriteInOrderAdded(const std::function<void(const Byte*)>& write) const {
  for (std::size_t r = 0; r < rows_; ++r) write(records_.data() + r * recordSize_);
}

void TABSRowSorter::WriteSorted(const std::function<void(const Byte*)>& write) {
  std::vector<Entry>& order = entries_;
  const bool tail = keySize_ > 16;
  // A strict total order (the row breaks ties), so equal keys keep the order they were added.
  std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
    if (a.High != b.High) return a.High < b.High;
    if (a.Low != b.Low) return a.Low < b.Low;
    if (tail) {
      const int r = std::memcmp(keys_.data() + a.Row * keySize_ + 16, keys_.data() + b.Row * keySize_ + 16,
                                keySize_ - 16);
      if (r != 0) return r < 0;
    }
    return a.Row < b.Row;
  });
  for (const Entry& e : order) write(records_.data() + e.Row * recordSize_);
}

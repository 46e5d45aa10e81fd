#include "dbengine/sql/ao_join_key_table.h"

#include <algorithm>
#include <functional>
#include <numeric>

std::uint64_t TABSJoinKeyTable::Hash(std::string_view key) {
  // The library hash spreads the bytes; the multiply spreads them into the high bits the
  // slots are taken from.
  return static_cast<std::uint64_t>(std::hash<std::string_view>{}(key)) * 0x9E3779B97F4A7C15ull;
}

void TABSJoinKeyTable::Add(std::string_view key, std::size_t row) {
  hashes_.push_back(Hash(key));
  rows_.push_back(row);
}

void TABSJoinKeyTable::Build() {
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return hashes_[a] < hashes_[b]; });
  std::vector<std::uint64_t> hashes(order.size());
  std::vector<std::size_t> rows(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    hashes[i] = hashes_[order[i]];
    rows[i] = rows_[order[i]];
  }
  hashes_.swap(hashes);
  rows_.swap(rows);
  // At most half the slots are taken, so that probes stay short.
  std::size_t count = 1;
  unsigned bits = 0;
  while (count < 2 * hashes_.size()) {
    count *= 2;
    ++bits;
  }
  shift_ = 64 - bits;
  slots_.assign(count, 0);
  for (std::size_t i = 0; i < hashes_.size(); ++i) {
    if (i > 0 && hashes_[i] == hashes_[i - 1]) continue;
    std::size_t s = Slot(hashes_[i]);
    while (slots_[s] != 0) s = (s + 1) & (count - 1);
    slots_[s] = static_cast<std::uint32_t>(i + 1);
  }
}

std::span<const std::size_t> TABSJoinKeyTable::Rows(std::string_view key) const {
  if (hashes_.empty() || slots_.empty()) return {};
  const std::uint64_t hash = Hash(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = Slot(hash); slots_[s] != 0; s = (s + 1) & mask) {
    const std::size_t first = slots_[s] - 1;
    if (hashes_[first] != hash) continue;
    std::size_t last = first + 1;
    while (last < hashes_.size() && hashes_[last] == hash) ++last;
    return {rows_.data() + first, last - first};
  }
  return {};
}

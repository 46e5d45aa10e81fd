// TABSJoinKeyTable: the inner rows of a keyed join grouped by the hash of their key bytes, for
// the outer rows to look their candidates up. Rows are added once, then Build groups them;
// a lookup yields the rows whose key hashes alike, in the order they were added, so callers
// still compare the keys themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TABSJoinKeyTable {
 public:
  // REQUIRES Build has not run yet; rows are added in ascending order.
  void Add(std::string_view key, std::size_t row);
  // Groups the added rows; no Add after it. Rows before Build finds nothing.
  void Build();
  // The rows whose key hashes as key does, ascending; empty when there are none.
  std::span<const std::size_t> Rows(std::string_view key) const;

 private:
  static std::uint64_t Hash(std::string_view key);
  std::size_t Slot(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }

  std::vector<std::uint64_t> hashes_;  // per added row, its key's hash; after Build, ascending
  std::vector<std::size_t> rows_;      // the added rows, after Build in (hash, row) order
  std::vector<std::uint32_t> slots_;   // open addressing by hash: 1 + the first index of its group, or 0
  unsigned shift_ = 64;                // 64 - log2 of the slot count
};

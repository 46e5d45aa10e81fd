// The duplicate cache: the addresses that the exports of a run have accepted, compared
// without regard to case by the locale comparison (AnsiSameText), each held once. The main
// window keeps one for all its exports; the filters keep their history in another.
//
// A sorted string list would do the same, but grows by a binary search and an insertion per
// address, which is quadratic over a million addresses; the cache is a hash set of keys
// that are equal exactly when AnsiSameText says so:
//   'a' + the text with A-Z folded to a-z   for a text of ASCII bytes only
//   'k' + AnsiSortKey(text, true)           for any other text
// The two kinds never meet: no GBK character folds to an ASCII one, so an ASCII text is
// never AnsiSameText to a text with other bytes (a test walks the whole code page).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"

// Texts appended one after another into blocks that never move, each found again by the
// reference Add returned. Holds many short texts with little overhead per text.
//
// Block layout: per text a 4-byte little-endian length, then the text's bytes.
// Reference: block number << 32 | offset of the length in the block.
class TTextArena {
 public:
  using Ref = UInt64;

  // Stores text (of fewer than 4 GiB bytes) and returns its reference.
  Ref Add(std::string_view text);
  // The text of ref. REQUIRES: ref came from Add since the last Clear.
  std::string_view Get(Ref ref) const;
  // Frees every block.
  void Clear();
  // A reference in 44 bits (block << 20 | offset): blocks of texts up to the block size
  // hold offsets below 2^20, and a larger text has a block of its own at offset 0.
  static UInt64 Pack(Ref ref) { return ((ref >> 32) << 20) | (ref & 0xFFFFF); }
  static Ref Unpack(UInt64 packed) { return ((packed >> 20) << 32) | (packed & 0xFFFFF); }
  // Bytes held by the blocks.
  size_t Allocated() const { return allocated_; }

 private:
  static constexpr size_t kBlockSize = size_t{1} << 20;  // Pack relies on it

  std::vector<std::unique_ptr<char[]>> blocks_;  // the texts
  size_t used_ = 0;                              // bytes taken in the last block
  size_t capacity_ = 0;                          // size of the last block
  size_t allocated_ = 0;                         // total bytes of all blocks
};

class TDupCache {
 public:
  TDupCache() = default;
  TDupCache(const TDupCache&) = delete;
  TDupCache& operator=(const TDupCache&) = delete;

  // Adds address unless an equal one (AnsiSameText) is held; true when it was added.
  bool Add(std::string_view address);
  // Whether an address equal to address (AnsiSameText) is held.
  bool Contains(std::string_view address) const;
  // The number of addresses held.
  Integer Count() const;
  // Empties the cache.
  void Clear();

  // Every call may come from any thread; each is atomic.

 private:
  // Writes the key of text into key.
  static void MakeKey(std::string_view text, std::string& key);
  // The slot of key in slots_: the one that holds it, or the empty one where it belongs.
  size_t FindSlot(std::string_view key, Cardinal hash) const;
  // Doubles slots_ and places every entry again.
  void Grow();

  mutable std::mutex mutex_;     // guards everything below
  TTextArena keys_;              // the keys of the entries
  Integer count_ = 0;            // entries held
  // Open addressing, size a power of 2; 0 marks a free slot. A slot holds the top 20 bits of
  // its key's hash above 44 bits of the key's place in keys_ (block << 20 | offset, plus 1).
  // The hash bits settle most probes without touching the key.
  std::vector<UInt64> slots_;
};

// The hash of a key (also used by the export's own tables).
Cardinal HashKey(std::string_view key);

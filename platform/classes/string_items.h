// StringItems: the storage of TStringList, a sequence of (text, object, sort key) items
// addressed by index.
//
// Why chunks: a sorted list that grows by millions of insertions (the duplicate caches of
// the export) inserts in the middle every time. In one flat array each insertion would
// move half the list, which is quadratic overall. Here the items live in chunks of at
// most kMaxChunk; an insertion or deletion moves the items of one chunk and adjusts the
// chunks' start indexes (one small integer array). Access by index finds the chunk by
// binary search over those starts, with a shortcut for walks in order. Binary search by
// sort key looks at the chunks' last keys, then inside one chunk.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/object.h"

struct StringItem {
  AnsiString Text;
  TObject* Object = nullptr;  // not owned
  std::string Key;            // the locale sort key of Text while the list is sorted, else empty
};

class StringItems {
 public:
  static constexpr std::size_t kMaxChunk = 256;

  Integer size() const { return count_; }
  // REQUIRES 0 <= index < size().
  StringItem& at(Integer index);
  const StringItem& at(Integer index) const;

  // REQUIRES 0 <= index <= size().
  void insert(Integer index, StringItem item);
  // REQUIRES 0 <= index < size().
  void erase(Integer index);
  // Moves the item at from so that it ends at index to; the items between shift by one.
  void move(Integer from, Integer to);
  void clear();

  // The first index whose key is not less than key; size() when none. REQUIRES the keys in
  // ascending order.
  Integer lowerBound(const std::string& key) const;

  // Moves every item out, in order, leaving the storage empty; and refills it.
  std::vector<StringItem> takeAll();
  void assign(std::vector<StringItem> items);

  // Calls f(item) for each item in order.
  template <class F>
  void forEach(F f) {
    for (auto& chunk : chunks_)
      for (auto& item : chunk) f(item);
  }
  template <class F>
  void forEach(F f) const {
    for (const auto& chunk : chunks_)
      for (const auto& item : chunk) f(item);
  }

 private:
  // The chunk holding index (for index == size(): the last chunk).
  std::size_t chunkOf(Integer index) const;
  void shiftStarts(std::size_t fromChunk, Integer delta);

  std::vector<std::vector<StringItem>> chunks_;  // none empty; in order
  std::vector<Integer> starts_;                  // starts_[c]: index of chunks_[c].front()
  Integer count_ = 0;                            // items in all chunks
  mutable std::size_t hint_ = 0;                 // chunk of the last lookup
};

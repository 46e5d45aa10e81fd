#include "platform/classes/string_items.h"

#include <algorithm>
#include <iterator>

std::size_t StringItems::chunkOf(Integer index) const {
  const std::size_t n = chunks_.size();
  // In-order walks stay in the hinted chunk or step to the next one.
  for (std::size_t c = hint_; c < n && c <= hint_ + 1; ++c) {
    if (index >= starts_[c] && index < starts_[c] + static_cast<Integer>(chunks_[c].size())) {
      hint_ = c;
      return c;
    }
  }
  auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
  std::size_t c = static_cast<std::size_t>(it - starts_.begin());
  c = c == 0 ? 0 : c - 1;
  hint_ = c;
  return c;
}

StringItem& StringItems::at(Integer index) {
  const std::size_t c = chunkOf(index);
  return chunks_[c][static_cast<std::size_t>(index - starts_[c])];
}

const StringItem& StringItems::at(Integer index) const {
  const std::size_t c = chunkOf(index);
  return chunks_[c][static_cast<std::size_t>(index - starts_[c])];
}

void StringItems::shiftStarts(std::size_t fromChunk, Integer delta) {
  for (std::size_t c = fromChunk; c < starts_.size(); ++c) starts_[c] += delta;
}

void StringItems::insert(Integer index, StringItem item) {
  if (chunks_.empty() || (index == count_ && chunks_.back().size() >= kMaxChunk)) {
    // Appending to a full last chunk opens a new one, so lists built in order stay full.
    chunks_.emplace_back();
    starts_.push_back(count_);
  }
  std::size_t c = chunkOf(index);
  auto& chunk = chunks_[c];
  chunk.insert(chunk.begin() + (index - starts_[c]), std::move(item));
  ++count_;
  shiftStarts(c + 1, 1);
  if (chunk.size() > kMaxChunk) {
    const std::size_t half = chunk.size() / 2;
    std::vector<StringItem> tail;
    tail.assign(std::make_move_iterator(chunk.begin() + static_cast<std::ptrdiff_t>(half)),
                std::make_move_iterator(chunk.end()));
    chunk.resize(half);
    const Integer tailStart = starts_[c] + static_cast<Integer>(half);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(tail));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1), tailStart);
  }
}

void StringItems::erase(Integer index) {
  std::size_t c = chunkOf(index);
  auto& chunk = chunks_[c];
  chunk.erase(chunk.begin() + (index - starts_[c]));
  --count_;
  shiftStarts(c + 1, -1);
  if (chunk.empty()) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c));
    hint_ = 0;
  } else if (c + 1 < chunks_.size() && chunk.size() + chunks_[c + 1].size() <= kMaxChunk / 2) {
    // Neighbours that deletions have thinned out merge, so the chunk count follows the
    // item count down.
    auto& next = chunks_[c + 1];
    chunk.insert(chunk.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1));
    hint_ = 0;
  }
}

void StringItems::move(Integer from, Integer to) {
  if (from == to) return;
  StringItem item = std::move(at(from));
  erase(from);
  insert(to, std::move(item));
}

void StringItems::clear() {
  chunks_.clear();
  starts_.clear();
  count_ = 0;
  hint_ = 0;
}

Integer StringItems::lowerBound(const std::string& key) const {
  // The first chunk whose last key is not less than key holds the answer, if any does.
  auto chunk = std::partition_point(chunks_.begin(), chunks_.end(),
                                    [&](const std::vector<StringItem>& ch) { return ch.back().Key < key; });
  if (chunk == chunks_.end()) return count_;
  auto item = std::partition_point(chunk->begin(), chunk->end(), [&](const StringItem& it) { return it.Key < key; });
  const auto c = static_cast<std::size_t>(chunk - chunks_.begin());
  return starts_[c] + static_cast<Integer>(item - chunk->begin());
}

std::vector<StringItem> StringItems::takeAll() {
  std::vector<StringItem> all;
  all.reserve(static_cast<std::size_t>(count_));
  for (auto& chunk : chunks_) std::move(chunk.begin(), chunk.end(), std::back_inserter(all));
  clear();
  return all;
}

void StringItems::assign(std::vector<StringItem> items) {
  clear();
  const std::size_t n = items.size();
  for (std::size_t from = 0; from < n; from += kMaxChunk) {
    const std::size_t to = std::min(n, from + kMaxChunk);
    auto& chunk = chunks_.emplace_back();
    chunk.assign(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(from)),
                 std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(to)));
    starts_.push_back(static_cast<Integer>(from));
  }
  count_ = static_cast<Integer>(n);
}

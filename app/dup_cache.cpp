#include "app/dup_cache.h"

#include <cstring>

#include "platform/rtl/collation.h"
#include "platform/rtl/exceptions.h"

// ---- TTextArena ----------------------------------------------------------------------------

TTextArena::Ref TTextArena::Add(std::string_view text) {
  if (text.size() > 0xFFFFFFFFu - 4) throw EOutOfMemory("Text too long");
  const size_t need = text.size() + 4;
  if (blocks_.empty() || capacity_ - used_ < need) {
    const size_t size = need > kBlockSize ? need : kBlockSize;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    capacity_ = size;
    used_ = 0;
    allocated_ += size;
  }
  char* p = blocks_.back().get() + used_;
  const Cardinal length = static_cast<Cardinal>(text.size());
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  if (!text.empty()) std::memcpy(p + 4, text.data(), text.size());
  const Ref ref = (static_cast<UInt64>(blocks_.size() - 1) << 32) | used_;
  used_ += need;
  return ref;
}

std::string_view TTextArena::Get(Ref ref) const {
  const char* p = blocks_[ref >> 32].get() + (ref & 0xFFFFFFFFu);
  Cardinal length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<Cardinal>(static_cast<unsigned char>(p[i])) << (8 * i);
  return std::string_view(p + 4, length);
}

void TTextArena::Clear() {
  blocks_.clear();
  used_ = capacity_ = allocated_ = 0;
}

// ---- TDupCache -----------------------------------------------------------------------------

Cardinal HashKey(std::string_view key) {
  // 64-bit multiply-and-fold over 8 bytes at a time; the top half of the mix is the hash.
  UInt64 h = 0x9E3779B97F4A7C15ull ^ key.size();
  const char* p = key.data();
  size_t n = key.size();
  while (n >= 8) {
    UInt64 w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  UInt64 w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  h *= 0xFF51AFD7ED558CCDull;
  return static_cast<Cardinal>(h >> 32);
}

void TDupCache::MakeKey(std::string_view text, std::string& key) {
  key.clear();
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii) {
    key.push_back('k');
    AppendAnsiSortKey(text, true, key);
    return;
  }
  key.resize(text.size() + 1);
  key[0] = 'a';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    key[i + 1] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
}

namespace {

constexpr UInt64 kPlaceMask = (UInt64{1} << 44) - 1;  // the key's place in a slot

UInt64 SlotTag(Cardinal hash) { return static_cast<UInt64>(hash >> 12) << 44; }

}  // namespace

size_t TDupCache::FindSlot(std::string_view key, Cardinal hash) const {
  const size_t mask = slots_.size() - 1;
  const UInt64 tag = SlotTag(hash);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const UInt64 slot = slots_[i];
    if (slot == 0) return i;
    if ((slot & ~kPlaceMask) == tag && keys_.Get(TTextArena::Unpack((slot & kPlaceMask) - 1)) == key) return i;
  }
}

void TDupCache::Grow() {
  const size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  std::vector<UInt64> slots(size, 0);
  const size_t mask = size - 1;
  for (UInt64 slot : slots_) {
    if (slot == 0) continue;
    size_t i = HashKey(keys_.Get(TTextArena::Unpack((slot & kPlaceMask) - 1))) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
  slots_.swap(slots);
}

bool TDupCache::Add(std::string_view address) {
  thread_local std::string key;
  MakeKey(address, key);
  const Cardinal hash = HashKey(key);
  std::lock_guard<std::mutex> lock(mutex_);
  // Kept at most half full, so probes stay short.
  if ((static_cast<size_t>(count_) + 1) * 2 > slots_.size()) Grow();
  const size_t i = FindSlot(key, hash);
  if (slots_[i] != 0) return false;
  if (count_ == 0x7FFFFFFF) throw EOutOfMemory("Too many addresses");
  slots_[i] = SlotTag(hash) | (TTextArena::Pack(keys_.Add(key)) + 1);
  ++count_;
  return true;
}

bool TDupCache::Contains(std::string_view address) const {
  thread_local std::string key;
  MakeKey(address, key);
  const Cardinal hash = HashKey(key);
  std::lock_guard<std::mutex> lock(mutex_);
  if (slots_.empty()) return false;
  return slots_[FindSlot(key, hash)] != 0;
}

Integer TDupCache::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void TDupCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  keys_.Clear();
  count_ = 0;
  slots_ = {};
}

#include "app/dup_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "app/short_copy.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/exceptions.h"

// ---- TTextArena ----------------------------------------------------------------------------

TTextArena::Ref TTextArena::Add(std::string_view text) {
  Ref ref;
  char* p = Allocate(text.size(), ref);
  CopyShort(p, text.data(), text.size());
  return ref;
}

char* TTextArena::Allocate(size_t size, Ref& ref) {
  if (size > 0xFFFFFFFFu) throw EOutOfMemory("Text too long");
  char length[5];
  size_t lengthSize = 0;
  for (size_t rest = size;; rest >>= 7) {
    length[lengthSize++] = static_cast<char>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0));
    if (rest <= 0x7F) break;
  }
  const size_t need = lengthSize + size;
  if (blocks_.empty() || capacity_ - blocks_.back().Used < need) {
    const size_t size = need > kBlockSize ? need : kBlockSize;
    blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(size), size});
    capacity_ = size;
    allocated_ += size;
    ready_ = 0;
  }
  Block& block = blocks_.back();
  if (block.Used + need > ready_) Prepare(block.Used + need);
  char* p = block.Data.get() + block.Used;
  for (size_t i = 0; i < lengthSize; ++i) p[i] = length[i];
  ref = (static_cast<UInt64>(blocks_.size() - 1) << 32) | block.Used;
  block.Used += need;
  ++block.Count;
  ++count_;
  return p + lengthSize;
}

void TTextArena::Clear() {
  blocks_.clear();
  capacity_ = allocated_ = count_ = ready_ = 0;
}

void TTextArena::Truncate(size_t count) {
  if (count >= count_) return;
  while (!blocks_.empty() && count_ - blocks_.back().Count >= count) {
    count_ -= blocks_.back().Count;
    allocated_ -= blocks_.back().Size;
    blocks_.pop_back();
  }
  if (blocks_.empty()) {
    Clear();
    return;
  }
  Block& last = blocks_.back();
  size_t keep = count - (count_ - last.Count);  // texts kept in the last block
  size_t used = 0;
  for (size_t i = 0; i < keep; ++i) {
    const std::string_view text = Read(last.Data.get() + used);
    used = static_cast<size_t>(text.data() + text.size() - last.Data.get());
  }
  last.Used = used;
  last.Count = keep;
  count_ = count;
  capacity_ = last.Size;
  ready_ = used;
}

void TTextArena::Prepare(size_t end) {
  // A little ahead: one call for many pages, yet few pages held before the texts need them.
  constexpr size_t kAhead = 32 * 1024;
  constexpr std::uintptr_t kPage = 4096;
  const Block& block = blocks_.back();
  const size_t to = std::min(block.Size, std::max(end, ready_) + kAhead);
  // Whole pages only: the page the block ends in may be shared with other memory, and is
  // left to its first write.
  const auto from = reinterpret_cast<std::uintptr_t>(block.Data.get() + ready_) & ~(kPage - 1);
  const auto stop = reinterpret_cast<std::uintptr_t>(block.Data.get() + to) & ~(kPage - 1);
  // A hint: where the system cannot, the pages come at their first writes as before.
  if (stop > from) madvise(reinterpret_cast<void*>(from), stop - from, MADV_POPULATE_WRITE);
  ready_ = to;
}

// ---- TDupCache -----------------------------------------------------------------------------

namespace {

constexpr UInt64 kEveryByte = 0x0101010101010101ull;

// The eight ASCII bytes of w with A-Z folded to a-z: a byte's top bit is set where it
// is at least 'A' and at most 'Z', and moved down to the case bit 0x20.
UInt64 FoldAsciiWord(UInt64 w) {
  const UInt64 atLeastA = w + kEveryByte * (0x80 - 'A');
  const UInt64 aboveZ = w + kEveryByte * (0x7F - 'Z');
  return w | (((atLeastA & ~aboveZ) & (kEveryByte * 0x80)) >> 2);
}

// 64-bit multiply-and-fold over 8 bytes of text at a time, each word folded first when
// Fold; the top half of the mix is the hash. any gathers the bits of every byte.
template <bool Fold>
Cardinal MixWords(std::string_view text, UInt64& any) {
  UInt64 h = 0x9E3779B97F4A7C15ull ^ text.size();
  const char* p = text.data();
  size_t n = text.size();
  while (n >= 8) {
    UInt64 w;
    std::memcpy(&w, p, 8);
    any |= w;
    if constexpr (Fold) w = FoldAsciiWord(w);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  UInt64 w = 0;
  if (n > 0 && text.size() >= 8) {
    // The last n bytes: the text's last eight (a copy of one size, without a library
    // call), shifted to drop the bytes before them.
    std::memcpy(&w, text.data() + text.size() - 8, 8);
    w >>= 8 * (8 - n);
  } else {
    std::memcpy(&w, p, n);
  }
  any |= w;
  if constexpr (Fold) w = FoldAsciiWord(w);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  h *= 0xFF51AFD7ED558CCDull;
  return static_cast<Cardinal>(h >> 32);
}

}  // namespace

Cardinal HashKey(std::string_view key) {
  UInt64 any = 0;
  return MixWords<false>(key, any);
}

Cardinal TDupCache::Hash(std::string_view address, std::string& keys) {
  // An ASCII address is hashed as its folded bytes are read, without a key made; the
  // folded words of any other text are of no use, and its key is made.
  UInt64 any = 0;
  const Cardinal folded = MixWords<true>(address, any);
  if ((any & (kEveryByte * 0x80)) == 0) return folded;
  const size_t start = keys.size();
  AppendKey(address, keys);
  return HashKey(std::string_view(keys).substr(start));
}

void TDupCache::MakeKey(std::string_view text, std::string& key) {
  key.clear();
  AppendKey(text, key);
}

namespace {

// Whether no byte of text is 0x80 or above; eight bytes at a time.
bool IsAsciiText(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  UInt64 any = 0;
  for (; n >= 8; p += 8, n -= 8) {
    UInt64 w;
    std::memcpy(&w, p, 8);
    any |= w;
  }
  for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
  return (any & (kEveryByte * 0x80)) == 0;
}

}  // namespace

void TDupCache::AppendKey(std::string_view text, std::string& out) {
  if (!IsAsciiText(text)) {
    out.push_back('k');
    AppendAnsiSortKey(text, true, out);
    return;
  }
  out.push_back('a');
  const size_t at = out.size();
  out.append(text);
  char* p = out.data() + at;
  size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    UInt64 w;
    std::memcpy(&w, p, 8);
    w = FoldAsciiWord(w);
    std::memcpy(p, &w, 8);
  }
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned>(*p - 'A') < 26u) *p = static_cast<char>(*p + ('a' - 'A'));
  }
}

namespace {

// A slot: the top kTagBits bits of the key's hash above the address's place (plus 1).
constexpr int kTagBits = 28;
constexpr int kPlaceBits = 64 - kTagBits;
constexpr UInt64 kPlaceMask = (UInt64{1} << kPlaceBits) - 1;

UInt64 SlotTag(Cardinal hash) { return static_cast<UInt64>(hash >> (32 - kTagBits)) << kPlaceBits; }

// Whether text and address, of the same size, are the same ASCII text folded.
bool SameFolded(const char* p, const char* q, size_t n) {
  for (; n >= 8; p += 8, q += 8, n -= 8) {
    UInt64 w, v;
    std::memcpy(&w, p, 8);
    std::memcpy(&v, q, 8);
    // The address's bytes are ASCII: a word with another byte differs from its word.
    if (w != v && ((w & (kEveryByte * 0x80)) != 0 || FoldAsciiWord(w) != FoldAsciiWord(v))) return false;
  }
  for (; n > 0; ++p, ++q, --n) {
    if (*p == *q) continue;
    const auto fold = [](char c) { return static_cast<unsigned>(c - 'A') < 26u ? static_cast<char>(c + ('a' - 'A')) : c; };
    if (fold(*p) != fold(*q)) return false;
  }
  return true;
}

}  // namespace

bool TDupCache::Matches(const TCachedAddress& held, std::string_view address, std::string_view key) const {
  if (key.empty()) {
    return held.Size() == address.size() && SameFolded(held.Head.data(), address.data(), held.Head.size()) &&
           SameFolded(held.Tail.data(), address.data() + held.Head.size(), held.Tail.size());
  }
  thread_local std::string text, own;
  text.assign(held.Head);
  text.append(held.Tail);
  if (IsAsciiText(text)) return false;
  own.clear();
  AppendAnsiSortKey(text, true, own);
  return key.substr(1) == own;
}

int TDupCache::DomainOf(std::string_view tail) {
  if (tail.size() > 0xFF) return -1;
  const Cardinal hash = HashKey(tail);
  if (domainSlots_.empty()) {
    domainSlots_.assign(256, 0);
    domains_ = std::make_unique<const char*[]>(kMaxDomains);
  }
  size_t mask = domainSlots_.size() - 1;
  size_t i = hash & mask;
  for (; domainSlots_[i] != 0; i = (i + 1) & mask) {
    const Cardinal d = domainSlots_[i] - 1;
    if (TTextArena::TextAt(domains_[d]) == tail) return static_cast<int>(d);
  }
  if (domainCount_ == kMaxDomains) return -1;
  const int d = domainCount_++;
  domains_[d] = domainTexts_.Place(domainTexts_.Add(tail));
  domainSlots_[i] = static_cast<Cardinal>(d + 1);
  if (static_cast<size_t>(domainCount_) * 2 > domainSlots_.size()) {
    std::vector<Cardinal> larger(domainSlots_.size() * 2, 0);
    mask = larger.size() - 1;
    for (int k = 0; k < domainCount_; ++k) {
      size_t j = HashKey(TTextArena::TextAt(domains_[k])) & mask;
      while (larger[j] != 0) j = (j + 1) & mask;
      larger[j] = static_cast<Cardinal>(k + 1);
    }
    domainSlots_.swap(larger);
  }
  return d;
}

size_t TDupCache::FindSlot(std::string_view address, std::string_view key, Cardinal hash) const {
  const size_t mask = slots_.size() - 1;
  const UInt64 tag = SlotTag(hash);
  for (size_t i = hash >> shift_;; i = (i + 1) & mask) {
    const UInt64 slot = slots_[i];
    if (slot == 0) return i;
    if ((slot & ~kPlaceMask) == tag &&
        Matches(Address(texts_.Place(TTextArena::Unpack((slot & kPlaceMask) - 1))), address, key)) {
      return i;
    }
  }
}

void TDupCache::PlaceAll() {
  // The addresses are read one after another, in the order they were added: they cost no
  // cache misses, as reading them in the old table's order did.
  const size_t mask = slots_.size() - 1;
  std::string key, text;
  texts_.ForEach([&](TTextArena::Ref ref, std::string_view) {
    const TCachedAddress held = Address(texts_.Place(ref));
    text.assign(held.Head);
    text.append(held.Tail);
    key.clear();
    const Cardinal hash = Hash(text, key);
    size_t i = hash >> shift_;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = SlotTag(hash) | (TTextArena::Pack(ref) + 1);
  });
}

void TDupCache::Grow() { MoveTo(TZeroedArray<UInt64>(slots_.empty() ? 1024 : slots_.size() * 2)); }

void TDupCache::MoveTo(TZeroedArray<UInt64> larger) {
  const size_t size = larger.size();
  const int bits = std::countr_zero(size);
  shift_ = 32 - bits;
  if (bits > kTagBits) {
    // The tags no longer tell the slots of the larger table: the keys are made again.
    slots_ = std::move(larger);
    PlaceAll();
    return;
  }
  // A slot's place in the table is the top bits of its hash, which its tag holds: the
  // entries move over without their keys being made again, nor their addresses read.
  TZeroedArray<UInt64> old = std::move(slots_);
  slots_ = std::move(larger);
  const size_t mask = size - 1;
  for (const UInt64 slot : old) {
    if (slot == 0) continue;
    size_t i = static_cast<size_t>(slot >> kPlaceBits) >> (kTagBits - bits);
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void TDupCache::Reserve(size_t count) {
  const auto wanted = [this, count] {
    const size_t entries = static_cast<size_t>(count_) + count;
    return entries <= 1024 ? size_t{1024} : std::bit_ceil(entries);
  };
  size_t size;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    size = wanted();
    if (size <= slots_.size()) return;
  }
  TZeroedArray<UInt64> larger(size);
  PopulateZeroedPages(larger.begin(), size * sizeof(UInt64));
  std::lock_guard<std::mutex> lock(mutex_);
  // Meanwhile the table may have grown as large; an emptied cache takes the table all the same.
  if (size > slots_.size()) MoveTo(std::move(larger));
}

const char* TDupCache::AddKey(std::string_view address, std::string_view key, Cardinal hash) {
  // Kept at most 4/5 full: probes stay short (the hash bits in the slots settle nearly
  // all of them without reading an address) while the table takes 10 to 20 bytes an entry.
  if ((static_cast<size_t>(count_) + 1) * 5 > slots_.size() * 4) Grow();
  const size_t i = FindSlot(address, key, hash);
  if (slots_[i] != 0) return nullptr;
  if (count_ == 0x7FFFFFFF) throw EOutOfMemory("Too many addresses");
  // The address's domain is kept once for all the addresses that end in it.
  const void* last = address.empty() ? nullptr : memrchr(address.data(), '@', address.size());
  const size_t at = last == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(last) - address.data());
  const int domain = at == std::string_view::npos ? -1 : DomainOf(address.substr(at));
  const std::string_view head = domain < 0 ? address : address.substr(0, at);
  const size_t prefix = domain < 0 || domain >= 0x80 ? (domain < 0 ? 1 : 2) : 1;
  const TTextArena::Ref ref = texts_.AddFilled(prefix + head.size(), [&](char* p) {
    if (domain < 0) {
      *p = static_cast<char>(0xFF);
    } else if (domain < 0x80) {
      *p = static_cast<char>(domain);
    } else {
      p[0] = static_cast<char>(0x80 | (domain >> 8));
      p[1] = static_cast<char>(domain & 0xFF);
    }
    CopyShort(p + prefix, head.data(), head.size());
  });
  if (TTextArena::Pack(ref) + 1 > kPlaceMask) {
    texts_.Truncate(static_cast<size_t>(count_));
    throw EOutOfMemory("Too many addresses");
  }
  slots_[i] = SlotTag(hash) | (TTextArena::Pack(ref) + 1);
  ++count_;
  return texts_.Place(ref);
}

bool TDupCache::Add(std::string_view address) {
  thread_local std::string key;
  key.clear();
  const Cardinal hash = Hash(address, key);
  std::lock_guard<std::mutex> lock(mutex_);
  return AddKey(address, key, hash) != nullptr;
}

void TDupCache::AddKeys(std::span<const std::string_view> addresses, std::span<const std::string_view> keys,
                        std::span<const Cardinal> hashes, std::vector<const char*>& places) {
  const size_t n = keys.size();
  places.assign(n, nullptr);
  // The slot a key's probe starts at is a cache miss in a large table: asking for the one a
  // few keys ahead lets those misses overlap. So is the held address a probe compares, which
  // is asked for once its slot has come, fewer keys ahead: nearly every key whose hash bits
  // match a slot's is a duplicate.
  constexpr size_t kAhead = 8, kHeldAhead = 4;
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < n; ++i) {
    if (!slots_.empty()) {
      if (i + kAhead < n) __builtin_prefetch(&slots_[hashes[i + kAhead] >> shift_]);
      if (i + kHeldAhead < n) PrefetchHeld(hashes[i + kHeldAhead]);
    }
    places[i] = AddKey(addresses[i], keys[i], hashes[i]);
  }
}

void TDupCache::PrefetchHeld(Cardinal hash) const {
  // The first few slots of the probe only: a longer one is rare at the table's fill.
  constexpr int kProbes = 4;
  const size_t mask = slots_.size() - 1;
  const UInt64 tag = SlotTag(hash);
  size_t i = hash >> shift_;
  for (int probe = 0; probe < kProbes; ++probe, i = (i + 1) & mask) {
    const UInt64 slot = slots_[i];
    if (slot == 0) return;
    if ((slot & ~kPlaceMask) == tag) {
      __builtin_prefetch(texts_.Place(TTextArena::Unpack((slot & kPlaceMask) - 1)));
      return;
    }
  }
}

bool TDupCache::Contains(std::string_view address) const {
  thread_local std::string key;
  key.clear();
  const Cardinal hash = Hash(address, key);
  std::lock_guard<std::mutex> lock(mutex_);
  if (slots_.empty()) return false;
  return slots_[FindSlot(address, key, hash)] != 0;
}

Integer TDupCache::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void TDupCache::RollBack(Integer count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count < 0 || count >= count_) return;
  texts_.Truncate(static_cast<size_t>(count));
  count_ = count;
  std::fill(slots_.begin(), slots_.end(), UInt64{0});
  PlaceAll();
}

void TDupCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.Clear();
  count_ = 0;
  domainTexts_.Clear();
  domains_.reset();
  domainCount_ = 0;
  domainSlots_ = {};
  slots_ = {};
}

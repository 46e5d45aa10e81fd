// The duplicate cache: the addresses that the exports of a run have accepted, compared
// without regard to case by the locale comparison (AnsiSameText), each held once. The main
// window keeps one for all its exports; the filters keep their history in another.
//
// A sorted string list would do the same, but grows by a binary search and an insertion per
// address, which is quadratic over a million addresses; the cache is a hash set of the
// addresses as they first came, hashed by keys that are equal exactly when AnsiSameText
// says so:
//   'a' + the text with A-Z folded to a-z   for a text of ASCII bytes only
//   'k' + AnsiSortKey(text, true)           for any other text
// The two kinds never meet: no GBK character folds to an ASCII one, so an ASCII text is
// never AnsiSameText to a text with other bytes (a test walks the whole code page).
//
// The addresses are held rather than their keys: an export writes the address it accepted,
// and refers to the cache's copy instead of keeping one of its own (a key of a Chinese text
// would also be twice its size). A held address is compared with a key only when their
// hashes agree, which is nearly always a duplicate. The part of an address from its last
// "@" on, its domain, is shared by every address that ends in it: a list's addresses come
// from a few domains, which would otherwise take half of the memory the cache takes.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/zeroed_pages.h"
#include "platform/rtl/types.h"

// Texts appended one after another into blocks that never move, each found again by the
// reference Add returned, or visited in the order they were added. Holds many short texts
// with little overhead per text (one byte for a text of fewer than 128 bytes).
//
// Block layout: per text its length in 7-bit groups, lowest first, the top bit of each byte
// set when another group follows (1 to 5 bytes), then the text's bytes.
// Reference: block number << 32 | offset of the length in the block. References grow in
// the order of Add, and so do their packed forms.
class TTextArena {
 public:
  using Ref = UInt64;

  // Stores text (of fewer than 4 GiB bytes) and returns its reference.
  Ref Add(std::string_view text);
  // Stores a text of size bytes (fewer than 4 GiB) that fill(char* at) writes in place, and
  // returns its reference; saves building it elsewhere first.
  template <typename Fill>
  Ref AddFilled(size_t size, Fill&& fill) {
    Ref ref;
    // A short text that fits the last block, the common case, is placed here.
    if (size < 0x80 && !blocks_.empty() && capacity_ - blocks_.back().Used > size) {
      Block& block = blocks_.back();
      if (block.Used + size + 1 > ready_) Prepare(block.Used + size + 1);
      char* p = block.Data.get() + block.Used;
      *p = static_cast<char>(size);
      ref = (static_cast<UInt64>(blocks_.size() - 1) << 32) | block.Used;
      block.Used += size + 1;
      ++block.Count;
      ++count_;
      fill(p + 1);
      return ref;
    }
    fill(Allocate(size, ref));
    return ref;
  }
  // The text of ref. REQUIRES: ref came from Add since the last Clear.
  std::string_view Get(Ref ref) const { return Read(blocks_[ref >> 32].Data.get() + (ref & 0xFFFFFFFFu)); }
  // Asks the processor to fetch the start of ref's text, which a loop will read soon.
  void Prefetch(Ref ref) const { __builtin_prefetch(blocks_[ref >> 32].Data.get() + (ref & 0xFFFFFFFFu)); }
  // Frees every block.
  void Clear();
  // Keeps the first count texts and drops the ones added after them (and the blocks they
  // alone took). Nothing happens when count is not below Count().
  void Truncate(size_t count);
  // A reference in 44 bits (block << 20 | offset): blocks of texts up to the block size
  // hold offsets below 2^20, and a larger text has a block of its own at offset 0.
  static UInt64 Pack(Ref ref) { return ((ref >> 32) << 20) | (ref & 0xFFFFF); }
  static Ref Unpack(UInt64 packed) { return ((packed >> 20) << 32) | (packed & 0xFFFFF); }
  // Bytes held by the blocks.
  size_t Allocated() const { return allocated_; }
  // Texts held.
  size_t Count() const { return count_; }

  // The blocks, numbered from 0 in the order they were filled, and the texts in each.
  size_t BlockCount() const { return blocks_.size(); }
  size_t CountInBlock(size_t block) const { return blocks_[block].Count; }
  // Calls fn(ref, text) for every text of block, in the order they were added.
  template <typename Fn>
  void ForEachInBlock(size_t block, Fn&& fn) const {
    const char* data = blocks_[block].Data.get();
    for (size_t at = 0; at < blocks_[block].Used;) {
      const std::string_view text = Read(data + at);
      fn((static_cast<Ref>(block) << 32) | at, text);
      at = static_cast<size_t>(text.data() + text.size() - data);
    }
  }
  // Calls fn(ref, text) for the texts of block whose number in it (from 0) pick accepts, in
  // the order they were added; passes over the others at little more than a look at their
  // lengths.
  template <typename Pick, typename Fn>
  void ForEachPickedInBlock(size_t block, Pick&& pick, Fn&& fn) const {
    const char* const data = blocks_[block].Data.get();
    const size_t count = blocks_[block].Count;
    const char* p = data;
    for (size_t i = 0; i < count; ++i) {
      size_t length = static_cast<unsigned char>(*p);
      const char* text = p + 1;
      if (length >= 0x80) {
        const std::string_view whole = Read(p);
        length = whole.size();
        text = whole.data();
      }
      if (pick(i)) fn((static_cast<Ref>(block) << 32) | static_cast<size_t>(p - data), std::string_view(text, length));
      p = text + length;
    }
  }
  // Calls fn(ref, text) for every text, in the order they were added.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    for (size_t b = 0; b < blocks_.size(); ++b) ForEachInBlock(b, fn);
  }
  // Where ref's text is kept, for TextAt: the place does not change while the text is held,
  // whatever is added after it.
  const char* Place(Ref ref) const { return blocks_[ref >> 32].Data.get() + (ref & 0xFFFFFFFFu); }
  // The text kept at place.
  static std::string_view TextAt(const char* place) { return Read(place); }

 private:
  static constexpr size_t kBlockSize = size_t{1} << 20;  // Pack relies on it

  struct Block {
    std::unique_ptr<char[]> Data;  // the texts
    size_t Size = 0;               // bytes allocated
    size_t Used = 0;               // bytes taken
    size_t Count = 0;              // texts held
  };

  // Room for a text of size bytes after its length, which is written; the text's
  // reference goes to ref.
  char* Allocate(size_t size, Ref& ref);
  // Has the system put in place the pages of the last block up to a little beyond its first
  // end bytes, all in one call: the texts fill a block page after page, and a first write to
  // each page would otherwise cost a fault of its own, dear on a virtual machine.
  void Prepare(size_t end);

  // The text whose length starts at p.
  static std::string_view Read(const char* p) {
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
      const auto b = static_cast<unsigned char>(*p++);
      length |= static_cast<size_t>(b & 0x7F) << shift;
      if (b < 0x80) break;
    }
    return std::string_view(p, length);
  }

  std::vector<Block> blocks_;  // the blocks in order; only the last one takes more texts
  size_t capacity_ = 0;        // size of the last block
  size_t allocated_ = 0;       // total bytes of all blocks
  size_t count_ = 0;           // texts held
  size_t ready_ = 0;           // bytes of the last block whose pages are in place
};

// An address as the cache keeps it: its text is Head followed by Tail.
struct TCachedAddress {
  std::string_view Head, Tail;
  size_t Size() const { return Head.size() + Tail.size(); }
  std::string Text() const { return std::string(Head) + std::string(Tail); }
};

class TDupCache {
 public:
  TDupCache() = default;
  TDupCache(const TDupCache&) = delete;
  TDupCache& operator=(const TDupCache&) = delete;

  // Adds address unless an equal one (AnsiSameText) is held; true when it was added.
  bool Add(std::string_view address);
  // The hash under which address is held. For an address that is not all ASCII, also
  // appends its key (MakeKey) to keys; an ASCII address is hashed and compared folded as it
  // stands, and needs none.
  static Cardinal Hash(std::string_view address, std::string& keys);
  // Add of many addresses at once, by their hashes and keys made beforehand (Hash): in turn,
  // addresses[i] of key keys[i] (empty for an ASCII address) and hash hashes[i] is added
  // unless held; places[i] (resized to match) is then where the cache keeps it (Address),
  // else null. Faster than one Add a time: the table's slots are fetched ahead of their turn.
  void AddKeys(std::span<const std::string_view> addresses, std::span<const std::string_view> keys,
               std::span<const Cardinal> hashes, std::vector<const char*>& places);
  // The address kept at place, a place AddKeys gave. It stays there, and may be read from
  // any thread, until the cache is cleared or rolled back past it.
  [[gnu::always_inline]] TCachedAddress Address(const char* place) const {
    const std::string_view text = TTextArena::TextAt(place);
    const auto b = static_cast<unsigned char>(text[0]);
    if (b < 0x80) return {text.substr(1), TTextArena::TextAt(domains_[b])};
    if (b == 0xFF) return {text.substr(1), {}};
    const size_t domain = (static_cast<size_t>(b & 0x7F) << 8) | static_cast<unsigned char>(text[1]);
    return {text.substr(2), TTextArena::TextAt(domains_[domain])};
  }
  // Writes into key the key under which text is held: texts are equal (AnsiSameText)
  // exactly when their keys are.
  static void MakeKey(std::string_view text, std::string& key);
  // The same key appended to out.
  static void AppendKey(std::string_view text, std::string& out);
  // Whether an address equal to address (AnsiSameText) is held.
  bool Contains(std::string_view address) const;
  // The number of addresses held.
  Integer Count() const;
  // Makes room for count more addresses in one step, a table sized for them at its fullest
  // (a list of no duplicates outgrows it near its end, once, as it would have anyway): the
  // table then neither grows nor moves its entries again and again while they are added.
  // The new table's pages are put in place before the cache's lock is taken, so that a
  // thread of its own may call this while another adds addresses. Nothing happens when the
  // table is already as large.
  void Reserve(size_t count);
  // Empties the cache.
  void Clear();
  // Forgets the addresses added after the first count (a count that Count() gave earlier),
  // so that a failed operation leaves the cache as it found it. Nothing happens when count
  // is not below Count().
  void RollBack(Integer count);

  // Every call may come from any thread; each is atomic.

 private:
  // The slot of address (of key and hash, as Hash made them) in slots_: the one that holds
  // it, or the empty one where it belongs.
  size_t FindSlot(std::string_view address, std::string_view key, Cardinal hash) const;
  // Asks the processor for the held address that a probe for hash would compare first.
  // REQUIRES: mutex_ held, slots_ not empty.
  void PrefetchHeld(Cardinal hash) const;
  // Doubles slots_ and places every entry again.
  void Grow();
  // Places every entry of slots_ in larger, a table of size (a power of 2) larger than
  // slots_, and makes it slots_.
  void MoveTo(TZeroedArray<UInt64> larger);
  // Fills slots_ (all free) with every held address.
  void PlaceAll();
  // Adds address (of key and hash) unless held; where it is kept when added, else null.
  // REQUIRES: mutex_ held.
  const char* AddKey(std::string_view address, std::string_view key, Cardinal hash);
  // The number of tail, a domain ("@" and what follows), taken into the domains when new;
  // -1 when the domains are full. REQUIRES: mutex_ held.
  int DomainOf(std::string_view tail);
  // Whether the held address is AnsiSameText to address, of key (empty for an ASCII one).
  bool Matches(const TCachedAddress& held, std::string_view address, std::string_view key) const;

  // A held address's text: its domain's number in 1 byte (below 0x80) or 2 (0x80 | the high
  // bits, then the low byte), and the address up to the domain; or 0xFF and the whole address.
  static constexpr int kMaxDomains = 0x4000;
  mutable std::mutex mutex_;     // guards everything below
  TTextArena texts_;             // the addresses held, as they were added
  Integer count_ = 0;            // entries held
  // Open addressing, size a power of 2, at most 4/5 full; 0 marks a free slot. A key's
  // probe starts at the top bits of its hash (hash >> shift_). A slot holds the top 28 bits
  // of its key's hash above 36 bits of the address's place in texts_ (block << 20 | offset,
  // plus 1). The hash bits settle most probes without touching the address, and place the
  // entries of a larger table without their keys. The table's pages are its own: a larger
  // one comes zeroed, on huge pages once it is large.
  TZeroedArray<UInt64> slots_;
  int shift_ = 32;
  // The domains: their texts, where each is kept (by number; made at the first, never
  // moved, so that Address may read it without the mutex), and a table of their numbers + 1
  // by hash (open addressing, at most half full).
  TTextArena domainTexts_;
  std::unique_ptr<const char*[]> domains_;
  int domainCount_ = 0;
  std::vector<Cardinal> domainSlots_;
};

// The hash of a key (MakeKey), also of the domains the cache shares.
Cardinal HashKey(std::string_view key);

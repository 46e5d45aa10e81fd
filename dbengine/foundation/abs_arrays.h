// Small containers and routines the whole engine shares: the growable integer array and
// its growth policy, the bit array with a count of its set bits and a stored form, the
// buffer bit routines of record null bitmaps, the pointer list of metadata collections and
// sessions, the index position cache and unique names for temporary objects.
#pragma once

#include <algorithm>
#include <vector>

#include "dbengine/foundation/key_path.h"
#include "platform/classes/list.h"
#include "platform/classes/stream.h"

// The growth policy of the engine's arrays. Growing past the capacity first doubles the
// grow step (at most maxDelta), then takes capacity + step, or the requested count when
// that is larger. Shrinking reallocates only when the capacity exceeds the requested count
// by more than the shrink step, which then doubles (at most maxDelta). Count 0 releases the
// storage. Slots that become part of the count are zero.
template <class T>
class TABSGrowableArray {
 public:
  TABSGrowableArray(Integer delta, Integer maxDelta) : growDelta_(delta), shrinkDelta_(delta), maxDelta_(maxDelta) {}

  // REQUIRES newCount >= 0 (a negative count is taken as 0).
  void SetCount(Integer newCount) {
    if (newCount <= 0) {
      std::vector<T>().swap(items_);
      count_ = 0;
      return;
    }
    const Integer capacity = GetCapacity();
    if (newCount > capacity) {
      growDelta_ = Step(growDelta_);
      Resize(std::max<Int64>(Int64{capacity} + growDelta_, newCount));
    } else if (newCount < count_ && capacity - newCount > shrinkDelta_) {
      shrinkDelta_ = Step(shrinkDelta_);
      Resize(newCount);
    }
    // Slots between the old count and the capacity may hold what an earlier, longer count
    // left there; a slot entering the count starts from zero all the same.
    for (Integer i = count_; i < newCount; ++i) items_[static_cast<std::size_t>(i)] = T{};
    count_ = newCount;
  }

  Integer GetCount() const { return count_; }
  Integer GetCapacity() const { return static_cast<Integer>(items_.size()); }
  // REQUIRES 0 <= index < GetCount().
  T& operator[](Integer index) { return items_[static_cast<std::size_t>(index)]; }
  const T& operator[](Integer index) const { return items_[static_cast<std::size_t>(index)]; }
  T* data() { return items_.data(); }

 private:
  Integer Step(Integer delta) const { return static_cast<Integer>(std::min<Int64>(Int64{delta} * 2, maxDelta_)); }
  void Resize(Int64 capacity) {
    items_.resize(static_cast<std::size_t>(capacity));
    items_.shrink_to_fit();
  }

  std::vector<T> items_;  // the storage; its size is the capacity
  Integer count_ = 0;     // items in use
  Integer growDelta_;     // grow step, doubled before each growth
  Integer shrinkDelta_;   // shrink step, doubled after each reallocating shrink
  Integer maxDelta_;      // cap of both steps
};

class TABSIntegerArray : public TObject {
 public:
  // Steps start at delta; then SetSize(size). Callers pass (0, 10, 100).
  TABSIntegerArray(Integer size, Integer delta, Integer maxDelta);

  // Applies the growth policy; Count becomes newSize.
  void SetSize(Integer newSize) { items_.SetCount(newSize); }
  void Append(Integer value);
  // Moves the items after index down by one. REQUIRES 0 <= index < Count.
  void Delete(Integer index);
  // Linear search from the first item.
  bool Contains(Integer value) const;

  Integer GetCount() const { return items_.GetCount(); }
  Integer GetCapacity() const { return items_.GetCapacity(); }
  // REQUIRES 0 <= index < Count.
  Integer& operator[](Integer index) { return items_[index]; }
  Integer operator[](Integer index) const { return items_[index]; }

 private:
  TABSGrowableArray<Integer> items_;  // the items and the growth policy
};

// A bit array with a running count of its 1 bits. Bit i is bit (i mod 8) of byte (i div 8),
// least significant first; the buffer is a block of MemoryManager of ceil(BitCount / 8)
// bytes (none while BitCount is 0). Bits of the last byte at or beyond BitCount are always 0.
//
// Stored form, at the stream's position, little-endian:
//   int32  BitCount
//   int32  SetBitCount
//   ceil(BitCount / 8) bytes of bits, only when BitCount > 0
class TABSBitsArray : public TObject {
 public:
  TABSBitsArray() = default;
  ~TABSBitsArray() override;
  TABSBitsArray(const TABSBitsArray&) = delete;
  TABSBitsArray& operator=(const TABSBitsArray&) = delete;

  // 0 releases the buffer. New bits are 0; shrinking recounts the remaining bits.
  // REQUIRES bitCount >= 0 (a negative count is taken as 0).
  void SetSize(Integer bitCount);
  Integer GetBitCount() const { return bitCount_; }
  Integer GetSetBitCount() const { return setBitCount_; }

  // A bit number outside 0..BitCount - 1 raises 10394 (GetBit) or 10395 (SetBit)
  // "Invalid bit no = %d, number of bits = %d".
  bool GetBit(Integer bitNo) const;
  void SetBit(Integer bitNo, bool value);
  // SetBit(bitNos[i] - offset, true) for each of count bit numbers, in one pass.
  void SetBits(const Integer* bitNos, std::size_t count, Integer offset);
  // Every bit below BitCount becomes 1.
  void SetAllBits();
  // The lowest bit number whose bit equals value; false when there is none.
  bool FindFirstBit(bool value, Integer& bitNo) const;
  // The next 1 bit upwards (forward) or downwards: with first from bit 0 or BitCount - 1,
  // otherwise from current + 1 or current - 1. False when the scan leaves the array.
  bool FindSetBit(bool first, bool forward, Integer current, Integer& bitNo) const;
  // The bit number of the n-th 1 bit, from 0; n outside 0..SetBitCount - 1 raises 10428.
  Integer FindNthSetBit(Integer n) const;
  // The number of 1 bits at 0..bitNo, minus 1; bitNo outside 0..BitCount - 1 raises 10429.
  Integer GetSetBitOrdinal(Integer bitNo) const;

  // Short writes raise 10398 (BitCount), 10427 (SetBitCount), 10400 (the bits).
  void SaveToStream(TStream& stream) const;
  // Short reads raise 10401, 10426, 10402; a negative BitCount, or more bits than the
  // stream still holds, raises 10402 before anything is allocated. SetBitCount is recounted
  // from the bits, so a damaged count cannot mislead the searches.
  void LoadFromStream(TStream& stream);

  // The buffer, or nullptr while BitCount is 0.
  const Byte* GetBuffer() const { return static_cast<const Byte*>(buffer_); }

 private:
  Integer ByteCount() const { return static_cast<Integer>((Int64{bitCount_} + 7) / 8); }
  // Clears the bits of the last byte at or beyond BitCount.
  void ClearTail();
  Integer CountBits(Integer bytes) const;

  void* buffer_ = nullptr;  // block of MemoryManager, ceil(bitCount_ / 8) bytes
  Integer bitCount_ = 0;    // bits in the array
  Integer setBitCount_ = 0; // bits that are 1
};

// Bit (bitNo mod 8) of byte (bitNo div 8), least significant first. REQUIRES bitNo >= 0
// and the buffer to hold that byte.
// (Inline: every field of every record read or written asks for its null bit.)
inline bool GetBufferBit(Integer bitNo, const void* buffer) {
  return (static_cast<const Byte*>(buffer)[bitNo / 8] >> (bitNo % 8)) & 1;
}
inline void SetBufferBit(bool value, Integer bitNo, void* buffer) {
  Byte& b = static_cast<Byte*>(buffer)[bitNo / 8];
  const auto bit = static_cast<Byte>(1u << (bitNo % 8));
  b = value ? static_cast<Byte>(b | bit) : static_cast<Byte>(b & ~bit);
}

// The pointer list of the metadata collections and the sessions: the platform list's
// operations and nothing more.
class TABSSortedStringPtrArray : public TList {};

// The record id that a cached key path leads to.
struct TABSCachedRecordID {
  Integer PageNo = -1;
  Integer RecordNo = -1;
};

// Where the last positioning of a B-tree index ended. The index takes KeyPath instead of
// searching when IndexID, RecordID and ChangeCounter all match its request.
class TABSIndexPositionCache : public TObject {
 public:
  TABSIndexPositionCache() = default;

  TABSKeyPath KeyPath;
  Integer IndexID = -1;        // object id of the index the path belongs to; -1 = empty
  TABSCachedRecordID RecordID;  // the record the path leads to
  Integer ChangeCounter = -1;  // change counter of the request that stored the path; -1 = empty
};

// prefix followed by a new GUID in its registry text form (38 characters with braces).
AnsiString GetUniqueName(const AnsiString& prefix);

#include "dbengine/foundation/abs_arrays.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/abs_stream.h"
#include "dbengine/foundation/memory_manager.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/guid.h"

namespace {
constexpr const char* kInvalidBitNo = "Invalid bit no = %d, number of bits = %d";

Integer PopCount(Byte b) { return std::popcount(static_cast<unsigned>(b)); }
}  // namespace

// ---- TABSIntegerArray

TABSIntegerArray::TABSIntegerArray(Integer size, Integer delta, Integer maxDelta) : items_(delta, maxDelta) {
  SetSize(size);
}

void TABSIntegerArray::Append(Integer value) {
  SetSize(GetCount() + 1);
  items_[GetCount() - 1] = value;
}

void TABSIntegerArray::Delete(Integer index) {
  const Integer count = GetCount();
  // An index outside the items would move memory past the array's ends.
  if (index < 0 || index >= count) throw EListError(rtlmsg::SListIndexError, {index});
  std::memmove(items_.data() + index, items_.data() + index + 1,
               static_cast<std::size_t>(count - index - 1) * sizeof(Integer));
  SetSize(count - 1);
}

bool TABSIntegerArray::Contains(Integer value) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (items_[i] == value) return true;
  return false;
}

// ---- TABSBitsArray

TABSBitsArray::~TABSBitsArray() {
  if (buffer_) MemoryManager.FreeAndNillMem(buffer_);
}

Integer TABSBitsArray::CountBits(Integer bytes) const {
  const auto* p = static_cast<const Byte*>(buffer_);
  Integer n = 0;
  Integer i = 0;
  for (; i + 8 <= bytes; i += 8) {
    UInt64 word;
    std::memcpy(&word, p + i, 8);
    n += std::popcount(word);
  }
  for (; i < bytes; ++i) n += PopCount(p[i]);
  return n;
}

void TABSBitsArray::ClearTail() {
  if (bitCount_ % 8 != 0)
    static_cast<Byte*>(buffer_)[bitCount_ / 8] &= static_cast<Byte>((1u << (bitCount_ % 8)) - 1);
}

void TABSBitsArray::SetSize(Integer bitCount) {
  if (bitCount <= 0) {
    if (buffer_) MemoryManager.FreeAndNillMem(buffer_);
    bitCount_ = setBitCount_ = 0;
    return;
  }
  const Int64 bytes = (Int64{bitCount} + 7) / 8;
  if (!buffer_) buffer_ = MemoryManager.AllocMem(bytes);
  else if (MemoryManager.GetMemSize(buffer_) != bytes) MemoryManager.ReallocMemZeroed(buffer_, bytes);
  const bool shrinks = bitCount < bitCount_;
  bitCount_ = bitCount;
  // Clearing the bits that fall outside keeps the last byte clean, so growing again starts
  // from zero bits and whole-byte counts stay exact.
  ClearTail();
  if (shrinks) setBitCount_ = CountBits(ByteCount());
}

bool TABSBitsArray::GetBit(Integer bitNo) const {
  if (bitNo < 0 || bitNo >= bitCount_) throw EABSException(10394, kInvalidBitNo, {bitNo, bitCount_});
  return GetBufferBit(bitNo, buffer_);
}

void TABSBitsArray::SetBit(Integer bitNo, bool value) {
  if (bitNo < 0 || bitNo >= bitCount_) throw EABSException(10395, kInvalidBitNo, {bitNo, bitCount_});
  if (GetBufferBit(bitNo, buffer_) == value) return;
  SetBufferBit(value, bitNo, buffer_);
  setBitCount_ += value ? 1 : -1;
}

void TABSBitsArray::SetBits(const Integer* bitNos, std::size_t count, Integer offset) {
  auto* p = static_cast<Byte*>(buffer_);
  for (std::size_t i = 0; i < count; ++i) {
    const Integer bitNo = bitNos[i] - offset;
    if (bitNo < 0 || bitNo >= bitCount_) throw EABSException(10395, kInvalidBitNo, {bitNo, bitCount_});
    const auto mask = static_cast<Byte>(1u << (bitNo % 8));
    Byte& byte = p[bitNo / 8];
    setBitCount_ += (byte & mask) == 0;
    byte = static_cast<Byte>(byte | mask);
  }
}

void TABSBitsArray::SetAllBits() {
  if (bitCount_ == 0) return;
  std::memset(buffer_, 0xFF, static_cast<std::size_t>(ByteCount()));
  // Only the array's own bits become 1: ones left beyond BitCount in the last byte would
  // come back as set bits that SetBitCount does not count once the array grows again.
  ClearTail();
  setBitCount_ = bitCount_;
}

bool TABSBitsArray::FindFirstBit(bool value, Integer& bitNo) const {
  const auto* p = static_cast<const Byte*>(buffer_);
  const Byte skip = value ? 0x00 : 0xFF;  // a byte with nothing to find
  for (Integer i = 0, bytes = ByteCount(); i < bytes; ++i) {
    if (p[i] == skip) continue;
    for (Integer bit = i * 8; bit < (i + 1) * 8 && bit < bitCount_; ++bit)
      if (GetBufferBit(bit, p) == value) {
        bitNo = bit;
        return true;
      }
  }
  return false;
}

bool TABSBitsArray::FindSetBit(bool first, bool forward, Integer current, Integer& bitNo) const {
  const auto* p = static_cast<const Byte*>(buffer_);
  Integer bit = first ? (forward ? 0 : bitCount_ - 1) : (forward ? current + 1 : current - 1);
  // The bits of a record position map lie at a table's page numbers, far from 0 in a large
  // file: the empty stretches are passed a 64-bit word at a time.
  const Integer bytes = ByteCount();
  auto word = [&](Integer at) {  // the bytes at..at + 7 (those inside the buffer), bit 0 lowest
    std::uint64_t w = 0;
    // (a whole word, the common case, is one load; only the buffer's last bytes are fewer)
    if (at + 8 <= bytes) std::memcpy(&w, p + at, 8);
    else std::memcpy(&w, p + at, static_cast<std::size_t>(bytes - at));
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
  };
  // A start outside the array (a cursor's record lying before or beyond the bitmap's
  // range) scans from the nearest end instead of reporting no bit: the bits inside are
  // still the ones before or after that record.
  if (forward) {
    if (bit < 0) bit = 0;
    while (bit < bitCount_) {
      const Integer at = bit / 8;
      const std::uint64_t w = word(at) >> (bit % 8);
      if (w != 0) {
        bit += std::countr_zero(w);
        if (bit < bitCount_) return bitNo = bit, true;
        return false;
      }
      bit = (at + 8) * 8;
    }
  } else {
    if (bit >= bitCount_) bit = bitCount_ - 1;
    while (bit >= 0) {
      const Integer at = std::max<Integer>(0, bit / 8 - 7);
      const Integer shift = 63 - (bit - at * 8);  // drops the bits above bit
      const std::uint64_t w = word(at) << shift;
      if (w != 0) return bitNo = bit - std::countl_zero(w), true;
      bit = at * 8 - 1;
    }
  }
  return false;
}

Integer TABSBitsArray::FindNthSetBit(Integer n) const {
  if (n < 0 || n >= setBitCount_) throw EABSException(10428, kInvalidBitNo, {n, setBitCount_});
  if (setBitCount_ == bitCount_) return n;
  const auto* p = static_cast<const Byte*>(buffer_);
  Integer seen = 0;
  for (Integer i = 0, bytes = ByteCount(); i < bytes; ++i) {
    const Integer inByte = PopCount(p[i]);
    if (seen + inByte <= n) {
      seen += inByte;
      continue;
    }
    for (Integer bit = i * 8; bit < bitCount_; ++bit)
      if (GetBufferBit(bit, p) && seen++ == n) return bit;
  }
  // Only a count that disagrees with the bits gets here.
  throw EABSException(10428, kInvalidBitNo, {n, setBitCount_});
}

Integer TABSBitsArray::GetSetBitOrdinal(Integer bitNo) const {
  if (bitNo < 0 || bitNo >= bitCount_) throw EABSException(10429, kInvalidBitNo, {bitNo, bitCount_});
  if (setBitCount_ == bitCount_) return bitNo;
  const auto* p = static_cast<const Byte*>(buffer_);
  const auto mask = static_cast<Byte>((2u << (bitNo % 8)) - 1);  // bits 0..bitNo mod 8
  return CountBits(bitNo / 8) + PopCount(static_cast<Byte>(p[bitNo / 8] & mask)) - 1;
}

void TABSBitsArray::SaveToStream(TStream& stream) const {
  WriteBufferChecked(&bitCount_, 4, stream, 10398);
  WriteBufferChecked(&setBitCount_, 4, stream, 10427);
  if (bitCount_ <= 0) return;
  if (!buffer_) throw EABSException(10399, "Nil pointer occured");
  WriteBufferChecked(buffer_, ByteCount(), stream, 10400);
}

void TABSBitsArray::LoadFromStream(TStream& stream) {
  Integer bitCount, setBitCount;
  ReadBufferChecked(&bitCount, 4, stream, 10401);
  ReadBufferChecked(&setBitCount, 4, stream, 10426);
  const Int64 bytes = (Int64{bitCount} + 7) / 8;
  const Int64 position = stream.GetPosition();
  const Int64 size = stream.GetSize();
  if (bitCount < 0 || bytes > size - position)
    throw EABSException(10402, "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                        {position, size, bytes, 0});
  SetSize(0);
  if (bitCount == 0) return;
  SetSize(bitCount);
  try {
    ReadBufferChecked(buffer_, static_cast<Integer>(bytes), stream, 10402);
  } catch (...) {
    SetSize(0);  // never leave bits whose count is unknown
    throw;
  }
  // The stored count is not trusted: one that disagrees with the stored bits would send
  // FindNthSetBit past the end and make record numbers of restricted cursors wrong, so the
  // count is taken from the bits themselves.
  ClearTail();
  setBitCount_ = CountBits(ByteCount());
}

// ---- Free routines

AnsiString GetUniqueName(const AnsiString& prefix) { return prefix + GUIDToString(NewGUID()); }

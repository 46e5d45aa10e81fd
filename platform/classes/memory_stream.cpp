#include "platform/classes/memory_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/classes/file_stream.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

// --- TCustomMemoryStream ---

Integer TCustomMemoryStream::Read(void* buffer, Integer count) {
  if (position_ < 0 || count <= 0 || position_ >= size_) return 0;
  const Int64 n = std::min<Int64>(size_ - position_, count);
  std::memcpy(buffer, static_cast<const char*>(memory_) + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<Integer>(n);
}

Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    case soEnd: position_ = size_ + offset; break;
  }
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  Int64 done = 0;
  // WriteBuffer takes 32-bit counts; a block past 2 GB goes in slices.
  while (done < size_) {
    const auto n = static_cast<Integer>(std::min<Int64>(size_ - done, std::numeric_limits<Integer>::max()));
    stream.WriteBuffer(static_cast<const char*>(memory_) + done, n);
    done += n;
  }
}

void TCustomMemoryStream::SaveToFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

void TCustomMemoryStream::SetPointer(void* ptr, Int64 size) {
  memory_ = ptr;
  size_ = size;
}

// --- TMemoryStream ---

TMemoryStream::~TMemoryStream() { std::free(Memory()); }

Integer TMemoryStream::Write(const void* buffer, Integer count) {
  if (position_ < 0 || count < 0) return 0;
  const Int64 end = position_ + count;
  const Int64 oldSize = GetSize();
  if (end > oldSize) {
    if (end > capacity_) SetCapacity(end);
    // A write past the end leaves a gap; it reads as zeros rather than old heap bytes.
    if (position_ > oldSize)
      std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<std::size_t>(position_ - oldSize));
    SetPointer(Memory(), end);
  }
  if (count > 0) std::memcpy(static_cast<char*>(Memory()) + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

void TMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) throw EStreamError(rtlmsg::SMemoryStreamError);
  const Int64 oldSize = GetSize();
  SetCapacity(newSize);
  if (newSize > oldSize)
    std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<std::size_t>(newSize - oldSize));
  SetPointer(Memory(), newSize);
  if (position_ > newSize) position_ = newSize;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  SetPointer(nullptr, 0);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const Int64 count = stream.GetSize();
  SetSize(count);
  Int64 done = 0;
  while (done < count) {
    const auto n = static_cast<Integer>(std::min<Int64>(count - done, std::numeric_limits<Integer>::max()));
    stream.ReadBuffer(static_cast<char*>(Memory()) + done, n);
    done += n;
  }
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void* TMemoryStream::Realloc(Int64& newCapacity) {
  if (newCapacity > 0 && newCapacity != GetSize()) {
    if (newCapacity > std::numeric_limits<Int64>::max() - (MemoryDelta - 1))
      throw EStreamError(rtlmsg::SMemoryStreamError);
    newCapacity = (newCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
  }
  void* block = Memory();
  if (newCapacity == capacity_) return block;
  if (newCapacity == 0) {
    std::free(block);
    return nullptr;
  }
  if (static_cast<UInt64>(newCapacity) > std::numeric_limits<std::size_t>::max())
    throw EStreamError(rtlmsg::SMemoryStreamError);
  void* grown = std::realloc(block, static_cast<std::size_t>(newCapacity));
  if (grown == nullptr) throw EStreamError(rtlmsg::SMemoryStreamError);
  return grown;
}

void TMemoryStream::SetCapacity(Int64 newCapacity) {
  void* block = Realloc(newCapacity);
  // A shrink below the size cuts the content with the block.
  SetPointer(block, std::min(GetSize(), newCapacity));
  capacity_ = newCapacity;
}

// TCustomMemoryStream: a stream over one block of memory. TMemoryStream owns and grows
// its block; classes with their own growth policy override Realloc.
#pragma once

#include "platform/classes/stream.h"

class TCustomMemoryStream : public TStream {
 public:
  // Reads from the position up to the size; 0 at or past the end or before the start.
  Integer Read(void* buffer, Integer count) override;
  // Positions are not clamped: past the end reads nothing (a memory stream's writes
  // extend it), before the start reads and writes nothing.
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  using TStream::Seek;
  Int64 GetSize() override { return size_; }

  // Writes the whole content to stream / to a new file (EFCreateError when it cannot be
  // created).
  void SaveToStream(TStream& stream);
  void SaveToFile(const AnsiString& fileName);

  // The block; nullptr while empty. Valid until the next change of size.
  void* Memory() const { return memory_; }

 protected:
  // Makes the stream read the size bytes at ptr (not owned here).
  void SetPointer(void* ptr, Int64 size);

  Int64 position_ = 0;  // may lie outside 0..size_

 private:
  void* memory_ = nullptr;  // the block; owned by TMemoryStream
  Int64 size_ = 0;          // bytes of content
};

class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  // Frees the block with std::free (a derived Realloc's blocks must come from std::malloc
  // or std::realloc: the destructor cannot reach the override).
  ~TMemoryStream() override;

  // Writes at the position, growing the block as needed; bytes between the old end and a
  // position past it read as zero. Returns count (0 for a position before the start).
  Integer Write(const void* buffer, Integer count) override;
  // Grows (new bytes zero) or cuts the content; a position past the new end moves there.
  // Raises EStreamError "Out of memory while expanding memory stream" and keeps the old
  // content when memory runs out.
  void SetSize(Int64 newSize) override;

  // Empties the stream and frees its block.
  void Clear();
  // Replaces the content with the whole of stream (from its start) / of the file.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const AnsiString& fileName);

  Int64 Capacity() const { return capacity_; }

 protected:
  // Resizes the block for newCapacity and returns it (nullptr for 0). The base rounds a
  // request that differs from the size up to a multiple of 8192 and stores the rounded
  // value back into newCapacity. Raises EStreamError on failure, leaving the block as it
  // was. Overrides allocate with std::malloc/std::realloc and free with std::free.
  virtual void* Realloc(Int64& newCapacity);
  void SetCapacity(Int64 newCapacity);

 private:
  Int64 capacity_ = 0;  // bytes allocated for the block
};

// The growth step of TMemoryStream's block.
inline constexpr Int64 MemoryDelta = 0x2000;

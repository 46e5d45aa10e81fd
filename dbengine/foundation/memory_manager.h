// TABSMemoryManager: the engine's one allocator. Every block is framed by a header and a
// trailer with fixed signatures, so a pointer that did not come from here is refused and a
// write past the end of a block is caught when the block is released. The manager keeps no
// per-block bookkeeping and no lock; the general heap and the page pool it draws on are
// thread-safe.
//
// The data pointer handed out lies 9 bytes after the start of the heap allocation and is not
// aligned further: read and write multi-byte values in engine buffers with memcpy.
#pragma once

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TABSMemoryManager : public TObject {
 public:
  constexpr TABSMemoryManager() = default;

  // A new block of size data bytes, contents undefined.
  // REQUIRES: 1 <= size <= 2^31 - 1. Size 0 (or below) raises 30286; a size above the int32
  // range, or a heap that refuses the request, raises 30015 "GetMem error: ...".
  void* GetMem(Int64 size);
  // As GetMem, with the data bytes set to zero.
  void* AllocMem(Int64 size);
  // As AllocMem (zero-filled), for page images: the block comes from the page pool
  // (page_pool.h), whose slabs are faulted in as huge pages and reused, so a transaction that
  // adds many pages does not fault in fresh memory page by page; the general heap when the
  // pool cannot serve. Such a block is released, resized and measured like any other.
  // REQUIRES: as GetMem.
  void* GetPageMem(Int64 size);
  // Checks and releases a block, then sets p to nullptr.
  // REQUIRES: p is a live block of this manager (nullptr is not accepted).
  // A pointer without the header signature raises 30001 and leaves p untouched; a damaged
  // trailer raises 30137 after the block is released and p cleared.
  void FreeAndNillMem(void*& p);
  // Resizes the block to newSize bytes holding the old contents (in place or moved: use p
  // afterwards). With clearNew, bytes beyond the old size are zero. Any failure raises 30014
  // "ReallocMem error: ..." wrapping the inner message; p is then either the untouched old
  // block (the failure came before it was released) or nullptr (the old block was released
  // because its trailer was damaged); no block is leaked.
  void ReallocMem(void*& p, Int64 newSize, bool clearNew = false);
  void ReallocMemZeroed(void*& p, Int64 newSize) { ReallocMem(p, newSize, true); }
  // The data size recorded in the block's header; 0 for nullptr; 30005 for a foreign pointer.
  Int64 GetMemSize(const void* p) const;
  // The physical memory currently available to the process, in bytes (page caches size
  // themselves from it). Asked of the system at most once every 100 ms; calls in between
  // give the last figure.
  Int64 GetAvailableMemory() const;
};

// The engine's single instance; constant-initialised, so usable from any static initialiser.
extern constinit TABSMemoryManager MemoryManager;

// A block of MemoryManager owned by a scope: released on every way out of it.
class TABSMemoryBuffer {
 public:
  explicit TABSMemoryBuffer(Int64 size, bool zeroed = false)
      : p_(zeroed ? MemoryManager.AllocMem(size) : MemoryManager.GetMem(size)) {}
  ~TABSMemoryBuffer() {
    if (p_) MemoryManager.FreeAndNillMem(p_);
  }
  TABSMemoryBuffer(const TABSMemoryBuffer&) = delete;
  TABSMemoryBuffer& operator=(const TABSMemoryBuffer&) = delete;

  Byte* get() const { return static_cast<Byte*>(p_); }

 private:
  void* p_;  // the block
};

// Copies count bytes from source to dest, correct when the two ranges overlap. count <= 0
// copies nothing.
void SafeMove(const void* source, void* dest, Integer count);

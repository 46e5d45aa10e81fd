// The PPM model's memory: one zero-filled heap handed out in 12-byte units, addressed by
// 32-bit offsets from the heap's start so that the records keep their 12-byte layout on
// every platform. Offset 0 is the null reference.
//
// Heap layout (bytes, low to high):
//   [0, 12)                      never handed out (offset 0 means "none")
//   [12, +16384 units)           the reserve, untouched until the low and high marks meet
//   [loUnit ... hiUnit)          free space: blocks taken from loUnit upwards, contexts
//                                from hiUnit downwards
// The units area (reserve included) is the whole model memory rounded down to whole units;
// the leading null unit comes on top of it.
//
// Blocks come in 38 size classes of 1, 2, 3, 4, 6, 8, 10, 12, 15, 18, 21, 24, 28, 32 ... 128
// units, each class with a free list. The first time the marks meet, the reserve is cut into
// 128 blocks of 128 units for the largest class, and the request that met the marks, like
// every later one that finds its own class empty, splits a block of the next larger
// non-empty class (a request for the largest class itself then finds none, although the
// cut just filled its class: so variant G does, and the vector reserve_cut_128.bin restarts
// there).
// When no block can be found the allocation fails (0) and the model starts again from scratch.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ppm {

inline constexpr std::uint32_t kUnitSize = 12;
inline constexpr unsigned kNumIndexes = 38;
inline constexpr std::uint32_t kReserveUnits = 16384;

class SubAllocator {
 public:
  SubAllocator();
  SubAllocator(const SubAllocator&) = delete;
  SubAllocator& operator=(const SubAllocator&) = delete;

  // Obtains memoryMB × 2^20 bytes in whole units, and the null unit, zero-filled, and
  // empties the heap; false when the memory cannot be obtained. REQUIRES: 1 <= memoryMB <= 256.
  bool Start(unsigned memoryMB);
  // Forgets every block: the free lists, the marks and the reserve start afresh.
  void Restart();

  std::uint8_t* Base() const { return base_.get(); }
  template <class T>
  T* Ptr(std::uint32_t offset) const {
    return reinterpret_cast<T*>(base_.get() + offset);
  }
  std::uint32_t Offset(const void* p) const {
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - base_.get());
  }

  // The number of units of class i, and the smallest class holding nu units (1..128).
  static constexpr unsigned I2U(unsigned i) { return kIndx2Units[i]; }
  static unsigned U2I(unsigned nu) { return units2Indx_[nu - 1]; }

  // One unit for a context, preferably from the high mark; 0 when none can be found.
  std::uint32_t AllocContext() {
    if (hiUnit_ != loUnit_) return hiUnit_ -= kUnitSize;
    if (freeList_[0]) return RemoveNode(0);
    return AllocUnitsRare(0);
  }
  // A block of class indx; 0 when none can be found.
  std::uint32_t AllocUnits(unsigned indx) {
    if (freeList_[indx]) return RemoveNode(indx);
    const std::uint32_t bytes = I2U(indx) * kUnitSize;
    if (hiUnit_ - loUnit_ >= bytes) {
      const std::uint32_t r = loUnit_;
      loUnit_ += bytes;
      return r;
    }
    return AllocUnitsRare(indx);
  }
  // Moves a block of oldNU units to the class of oldNU + 1 units when that is another
  // class; returns the (possibly unchanged) block, or 0 when no block can be found.
  std::uint32_t ExpandUnits(std::uint32_t block, unsigned oldNU);
  // Gives back the tail of a block of oldNU units so that it holds newNU units; returns the
  // block's (possibly new) offset. Never fails.
  std::uint32_t ShrinkUnits(std::uint32_t block, unsigned oldNU, unsigned newNU);
  void FreeUnits(std::uint32_t block, unsigned nu) { InsertNode(block, U2I(nu)); }
  void InsertNode(std::uint32_t block, unsigned indx) {
    // Byte copies: the unit held records of other types before, and may again.
    std::memcpy(base_.get() + block, &freeList_[indx], sizeof(std::uint32_t));
    freeList_[indx] = block;
  }

  // The first byte of the units area, and the end of the heap.
  std::uint32_t UnitsStart() const { return kUnitSize; }
  std::uint32_t UnitsEnd() const { return unitsEnd_; }

 private:
  static constexpr unsigned char kIndx2Units[kNumIndexes] = {1,  2,  3,  4,  6,  8,  10, 12, 15, 18,
                                                             21, 24, 28, 32, 36, 40, 44, 48, 52, 56,
                                                             60, 64, 68, 72, 76, 80, 84, 88, 92, 96,
                                                             100, 104, 108, 112, 116, 120, 124, 128};
  static const unsigned char* const units2Indx_;

  std::uint32_t RemoveNode(unsigned indx) {
    const std::uint32_t r = freeList_[indx];
    std::memcpy(&freeList_[indx], base_.get() + r, sizeof(std::uint32_t));
    return r;
  }
  std::uint32_t AllocUnitsRare(unsigned indx);
  void SplitBlock(std::uint32_t block, unsigned oldIndx, unsigned newIndx);

  struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t[], FreeDeleter> base_;  // the heap, calloc'd
  std::uint32_t unitsEnd_ = 0;             // end of the units area: heap bytes
  std::uint32_t loUnit_ = 0;               // low mark: next block handed out upwards
  std::uint32_t hiUnit_ = 0;               // high mark: end of the free space
  bool reserveCut_ = false;                // the reserve went to the largest class
  std::uint32_t freeList_[kNumIndexes]{};  // first free block of each class, 0 = empty
};

}  // namespace ppm

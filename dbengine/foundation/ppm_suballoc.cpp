#include "dbengine/foundation/ppm_suballoc.h"

#include <array>
#include <cstring>

namespace ppm {
namespace {

constexpr std::array<unsigned char, 128> MakeUnits2Indx() {
  std::array<unsigned char, 128> t{};
  unsigned i = 0;
  for (unsigned nu = 1; nu <= 128; ++nu) {
    if (SubAllocator::I2U(i) < nu) ++i;
    t[nu - 1] = static_cast<unsigned char>(i);
  }
  return t;
}

constexpr std::array<unsigned char, 128> kUnits2Indx = MakeUnits2Indx();

}  // namespace

const unsigned char* const SubAllocator::units2Indx_ = kUnits2Indx.data();

SubAllocator::SubAllocator() = default;

bool SubAllocator::Start(unsigned memoryMB) {
  unitsEnd_ = kUnitSize + (memoryMB << 20) / kUnitSize * kUnitSize;
  // calloc: the heap is zero-filled when obtained, and large zeroed blocks cost nothing
  // until touched.
  base_.reset(static_cast<std::uint8_t*>(std::calloc(unitsEnd_, 1)));
  if (!base_) return false;
  Restart();
  return true;
}

void SubAllocator::Restart() {
  std::memset(freeList_, 0, sizeof(freeList_));
  hiUnit_ = unitsEnd_;
  loUnit_ = kUnitSize + kReserveUnits * kUnitSize;
  reserveCut_ = false;
}

std::uint32_t SubAllocator::AllocUnitsRare(unsigned indx) {
  if (!reserveCut_) {
    reserveCut_ = true;
    const std::uint32_t block = I2U(kNumIndexes - 1) * kUnitSize;
    for (std::uint32_t at = kUnitSize + kReserveUnits * kUnitSize; at != kUnitSize;) InsertNode(at -= block, kNumIndexes - 1);
  }
  for (unsigned i = indx + 1; i < kNumIndexes; ++i)
    if (freeList_[i]) {
      const std::uint32_t r = RemoveNode(i);
      SplitBlock(r, i, indx);
      return r;
    }
  return 0;
}

void SubAllocator::SplitBlock(std::uint32_t block, unsigned oldIndx, unsigned newIndx) {
  unsigned nu = I2U(oldIndx) - I2U(newIndx);
  std::uint32_t rest = block + I2U(newIndx) * kUnitSize;
  unsigned i = U2I(nu);
  if (I2U(i) != nu) {
    // No class of exactly nu units: the next smaller class, and the few units left over
    // (at most 3, the classes being at most 4 apart) in the class of their own size.
    const unsigned k = I2U(--i);
    InsertNode(rest + k * kUnitSize, nu - k - 1);
  }
  InsertNode(rest, i);
}

std::uint32_t SubAllocator::ExpandUnits(std::uint32_t block, unsigned oldNU) {
  const unsigned i0 = U2I(oldNU), i1 = U2I(oldNU + 1);
  if (i0 == i1) return block;
  const std::uint32_t r = AllocUnits(i1);
  if (r) {
    std::memcpy(Base() + r, Base() + block, oldNU * kUnitSize);
    InsertNode(block, i0);
  }
  return r;
}

std::uint32_t SubAllocator::ShrinkUnits(std::uint32_t block, unsigned oldNU, unsigned newNU) {
  const unsigned i0 = U2I(oldNU), i1 = U2I(newNU);
  if (i0 == i1) return block;
  if (freeList_[i1]) {
    const std::uint32_t r = RemoveNode(i1);
    std::memcpy(Base() + r, Base() + block, newNU * kUnitSize);
    InsertNode(block, i0);
    return r;
  }
  SplitBlock(block, i0, i1);
  return block;
}

}  // namespace ppm

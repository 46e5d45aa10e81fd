#include "platform/classes/bits.h"

#include <bit>

#include "platform/rtl/consts.h"

void TBits::SetSize(Integer value) {
  if (value < 0) throw EBitsError(rtlmsg::SBitsIndexError);
  words_.resize((static_cast<std::size_t>(value) + 63) / 64, 0);
  // Bits dropped by a shrink must read false if the array grows again.
  if (value % 64 != 0) words_.back() &= (std::uint64_t{1} << (value % 64)) - 1;
  size_ = value;
}

bool TBits::Bits(Integer index) const {
  if (index < 0 || index >= size_) throw EBitsError(rtlmsg::SBitsIndexError);
  return (words_[static_cast<std::size_t>(index) / 64] >> (index % 64)) & 1;
}

void TBits::SetBits(Integer index, bool value) {
  if (index < 0 || index == INT32_MAX) throw EBitsError(rtlmsg::SBitsIndexError);
  if (index >= size_) SetSize(index + 1);
  std::uint64_t& word = words_[static_cast<std::size_t>(index) / 64];
  const std::uint64_t mask = std::uint64_t{1} << (index % 64);
  word = value ? (word | mask) : (word & ~mask);
}

Integer TBits::OpenBit() const {
  for (std::size_t w = 0; w < words_.size(); ++w) {
    if (words_[w] != ~std::uint64_t{0}) {
      const Integer bit = static_cast<Integer>(w * 64) + std::countr_one(words_[w]);
      return bit < size_ ? bit : size_;
    }
  }
  return size_;
}

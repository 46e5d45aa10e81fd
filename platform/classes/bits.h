// TBits: a growable array of bits, all false when created or grown.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/exceptions.h"

class EBitsError : public Exception {
 public:
  using Exception::Exception;
};

class TBits : public TObject {
 public:
  Integer Size() const { return size_; }
  // Grows with false bits or drops the bits past value. REQUIRES value >= 0, else
  // EBitsError "Bits index out of range".
  void SetSize(Integer value);
  // REQUIRES 0 <= index < Size(), else EBitsError.
  bool Bits(Integer index) const;
  // Sets one bit, growing Size() to index + 1 when needed. REQUIRES index >= 0.
  void SetBits(Integer index, bool value);
  // The index of the first false bit; Size() when every bit is set.
  Integer OpenBit() const;

 private:
  std::vector<std::uint64_t> words_;  // bit i is bit (i % 64) of word i / 64; bits past size_ are 0
  Integer size_ = 0;                  // number of bits
};

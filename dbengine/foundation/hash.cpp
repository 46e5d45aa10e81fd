#include "dbengine/foundation/hash.h"

#include <algorithm>
#include <cstring>

void THash::BeginProcess(TPAction action) {
  if (HasAction(action)) {
    if (action == paCalc) Start();
    if (action == paEncode || action == paDecode)
      chainDigest_.assign(GetDigest(), GetDigest() + GetDigestSize());
  }
  TProtection::BeginProcess(action);
}

void THash::EndProcess(TPAction action) {
  TProtection::EndProcess(action);
  if (HasAction(action) && action == paCalc) Finish();
}

void THash::ProcessBlock(void* data, Integer size, TPAction action) {
  if (action != paDecode) TProtection::ProcessBlock(data, size, action);
  if (HasAction(action) && size > 0) {
    auto* p = static_cast<Byte*>(data);
    const Integer step = GetDigestSize();
    if (action == paCalc) {
      Update(p, size);
    } else if (step > 0) {
      for (Integer at = 0; at < size; at += step) {
        const Integer n = std::min(step, size - at);
        Start();
        if (action == paScramble || action == paWipe) {
          Update(p + at, n);
          Finish();
          std::memcpy(p + at, GetDigest(), size_t(n));
        } else {
          Update(chainDigest_.data(), step);
          Finish();
          chainDigest_.assign(GetDigest(), GetDigest() + step);
          for (Integer k = 0; k < n; ++k) p[at + k] ^= chainDigest_[size_t(k)];
        }
      }
    }
  }
  if (action == paDecode) TProtection::ProcessBlock(data, size, action);
}

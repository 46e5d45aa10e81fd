// Copies and scans of a few dozen bytes without a call into the C library: field values,
// record slots and cell texts are that short, and a grid or an export moves millions of
// them one after another, where the library's vector routines cost more to enter and
// leave than the copy itself (on some machines several times more).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies n bytes from src to dst (which do not overlap).
inline void SmallCopy(void* dst, const void* src, std::size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  if (n > 256) {
    std::memcpy(d, s, n);
    return;
  }
  // Whole 8-byte words, then the last 8 bytes again (overlapping) or the last few bytes.
  if (n >= 8) {
    std::uint64_t word;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::memcpy(&word, s + i, 8);
      std::memcpy(d + i, &word, 8);
    }
    if (i < n) {
      std::memcpy(&word, s + n - 8, 8);
      std::memcpy(d + n - 8, &word, 8);
    }
    return;
  }
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
    return;
  }
  if (n >= 2) {
    std::uint16_t a, b;
    std::memcpy(&a, s, 2);
    std::memcpy(&b, s + n - 2, 2);
    std::memcpy(d, &a, 2);
    std::memcpy(d + n - 2, &b, 2);
  } else if (n == 1) {
    d[0] = s[0];
  }
}

// Sets n bytes at dst to zero.
inline void SmallZero(void* dst, std::size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  if (n > 128) {
    std::memset(d, 0, n);
    return;
  }
  const std::uint64_t zero = 0;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) std::memcpy(d + i, &zero, 8);
    std::memcpy(d + n - 8, &zero, 8);  // the last few bytes, overlapping
  } else if (n >= 4) {
    std::memcpy(d, &zero, 4);
    std::memcpy(d + n - 4, &zero, 4);
  } else if (n >= 2) {
    std::memcpy(d, &zero, 2);
    std::memcpy(d + n - 2, &zero, 2);
  } else if (n == 1) {
    d[0] = 0;
  }
}

// The length of the zero-terminated text in the first n bytes of s (n when there is no zero).
inline std::size_t SmallTextLength(const char* s, std::size_t n) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: the lowest byte flagged by the zero-byte test is the first
    // zero (flags above a zero may be false, never below one).
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s + i, 8);
      const std::uint64_t zeros = (w - ones) & ~w & highs;
      if (zeros != 0) return i + static_cast<std::size_t>(std::countr_zero(zeros) / 8);
    }
  }
  while (i < n && s[i] != '\0') ++i;
  return i;
}

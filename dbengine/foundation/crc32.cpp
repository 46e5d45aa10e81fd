#include "dbengine/foundation/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
// Slicing-by-8: Table[k][b] is the CRC of byte b followed by k zero bytes, so eight input
// bytes fold into the register with eight independent lookups.
using CrcTables = std::array<std::array<Cardinal, 256>, 8>;

constexpr CrcTables MakeTables() {
  CrcTables t{};
  for (Cardinal b = 0; b < 256; ++b) {
    Cardinal c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][b] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (Cardinal b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}

constexpr CrcTables kCrcTables = MakeTables();
// The word loads below put the first input byte in the low byte of the register.
static_assert(std::endian::native == std::endian::little);

Cardinal SliceBy8(Cardinal crc, const Byte* p, std::size_t n) {
  const auto& t = kCrcTables;
  while (n >= 8) {
    Cardinal lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= crc;
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
  return crc;
}

#if defined(__x86_64__)
// Folding with carry-less multiplication (the method of "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ"): four 128-bit lanes absorb 64 bytes per step, are folded
// into one, and the remaining 128 bits are reduced to the 32-bit register with a Barrett
// reduction. The constants are x^k mod P for the fold distances, bit-reflected, and the
// Barrett pair (P' and mu) of the CRC-32 polynomial.
// REQUIRES n >= 64 and n a multiple of 16.
#define VORLIX_CLMUL __attribute__((target("pclmul,sse4.1")))

VORLIX_CLMUL inline __m128i Load(const Byte* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// a * (low or high half of k), folded onto b.
VORLIX_CLMUL inline __m128i FoldOnto(__m128i a, __m128i k, __m128i b) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

VORLIX_CLMUL Cardinal Fold(Cardinal crc, const Byte* p, std::size_t n) {
  alignas(16) static constexpr UInt64 k1k2[2] = {0x0154442bd4, 0x01c6e41596};  // 512-bit fold
  alignas(16) static constexpr UInt64 k3k4[2] = {0x01751997d0, 0x00ccaa009e};  // 128-bit fold
  alignas(16) static constexpr UInt64 k5k0[2] = {0x0163cd6124, 0};             // 64-bit fold
  alignas(16) static constexpr UInt64 poly[2] = {0x01db710641, 0x01f7011641};  // P', mu
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  n -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  for (; n >= 64; p += 64, n -= 64) {
    x1 = FoldOnto(x1, k, Load(p));
    x2 = FoldOnto(x2, k, Load(p + 16));
    x3 = FoldOnto(x3, k, Load(p + 32));
    x4 = FoldOnto(x4, k, Load(p + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = FoldOnto(x1, k, x2);
  x1 = FoldOnto(x1, k, x3);
  x1 = FoldOnto(x1, k, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = FoldOnto(x1, k, Load(p));

  // 128 -> 64 bits.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), _mm_srli_si128(x1, 4));
  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
  return static_cast<Cardinal>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

#undef VORLIX_CLMUL

const bool kHasCarrylessMultiply = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif
}  // namespace

Cardinal ComputeCRC32(Cardinal crc, const void* buffer, Integer size) {
  if (!buffer || size <= 0) return crc;
  const auto* p = static_cast<const Byte*>(buffer);
  auto n = static_cast<std::size_t>(size);
#if defined(__x86_64__)
  // Below 64 bytes the folding's setup costs more than the table.
  if (n >= 64 && kHasCarrylessMultiply) {
    const std::size_t folded = n & ~std::size_t{15};
    crc = Fold(crc, p, folded);
    p += folded;
    n -= folded;
  }
#endif
  return SliceBy8(crc, p, n);
}

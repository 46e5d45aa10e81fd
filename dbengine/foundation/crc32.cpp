#include "dbengine/foundation/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace {
// Slicing-by-8: Table[k][b] is the CRC of byte b followed by k zero bytes, so eight input
// bytes fold into the register with eight independent lookups.
using Tables = std::array<std::array<Cardinal, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (Cardinal b = 0; b < 256; ++b) {
    Cardinal c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][b] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (Cardinal b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();
// The word loads below put the first input byte in the low byte of the register.
static_assert(std::endian::native == std::endian::little);
}  // namespace

Cardinal ComputeCRC32(Cardinal crc, const void* buffer, Integer size) {
  if (!buffer || size <= 0) return crc;
  const auto* p = static_cast<const Byte*>(buffer);
  auto n = static_cast<std::size_t>(size);
  const auto& t = kTables;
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

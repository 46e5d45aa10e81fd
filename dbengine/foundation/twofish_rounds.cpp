#include "dbengine/foundation/twofish_rounds.h"

#include <cstring>

#include <crypto++/twofish.h>

namespace {
namespace twofish {

// The published library keys the schedule; its tables are read out through a derived class
// (they are protected members of its schedule) and the library's copy is wiped with it.
struct Schedule : CryptoPP::Twofish::Encryption {
  void CopyTo(Cardinal* k, Cardinal* s) const {
    std::memcpy(k, m_k.begin(), 40 * sizeof(Cardinal));
    std::memcpy(s, m_s.begin(), 4 * 256 * sizeof(Cardinal));
  }
};

inline Cardinal Load(const Byte* p) {
  Cardinal w;
  std::memcpy(&w, p, 4);
  return w;
}

inline void Store(Byte* p, Cardinal w) { std::memcpy(p, &w, 4); }

inline Cardinal Rotl(Cardinal x, int n) { return (x << n) | (x >> (32 - n)); }
inline Cardinal Rotr(Cardinal x, int n) { return (x >> n) | (x << (32 - n)); }

// g(x) and g(x rotated left by 8), read straight from the bytes of x (of a 64-bit copy,
// which the compiler indexes with as it stands).
inline Cardinal G0(const Cardinal* s, Cardinal x) {
  const Cardinal(*t)[256] = reinterpret_cast<const Cardinal(*)[256]>(s);
  const size_t b = x;
  return (t[0][b & 0xFF] ^ t[3][b >> 24]) ^ (t[1][(b >> 8) & 0xFF] ^ t[2][(b >> 16) & 0xFF]);
}
inline Cardinal G1(const Cardinal* s, Cardinal x) {
  const Cardinal(*t)[256] = reinterpret_cast<const Cardinal(*)[256]>(s);
  const size_t b = x;
  return (t[0][b >> 24] ^ t[1][b & 0xFF]) ^ (t[2][(b >> 8) & 0xFF] ^ t[3][(b >> 16) & 0xFF]);
}

// t1 + k0 and 2 t1 + k1, kept whole: the compiler would otherwise reassociate the sums and
// add the subkey after the later of the two halves of the round function.
inline void Keyed(Cardinal t1, const Cardinal* k, Cardinal& u, Cardinal& v) {
  u = t1 + k[0];
  v = 2 * t1 + k[1];
  asm("" : "+r"(u), "+r"(v));
}

// One encryption round on words a, b (read) and c, d (written) with subkeys k[0], k[1]. The
// word b was written a step before a in the round before, so its half of the function gets
// the subkeys while a's lookups are in flight.
inline void Round(const Cardinal* s, const Cardinal* k, Cardinal a, Cardinal b, Cardinal& c, Cardinal& d) {
  Cardinal u, v;
  Keyed(G1(s, b), k, u, v);
  const Cardinal t0 = G0(s, a);
  c = Rotr(c ^ (t0 + u), 1);
  d = Rotl(d, 1) ^ (t0 + v);
}

// The inverse of Round.
inline void Unround(const Cardinal* s, const Cardinal* k, Cardinal a, Cardinal b, Cardinal& c, Cardinal& d) {
  Cardinal u, v;
  Keyed(G1(s, b), k, u, v);
  const Cardinal t0 = G0(s, a);
  c = Rotl(c, 1) ^ (t0 + u);
  d = Rotr(d ^ (t0 + v), 1);
}

// Decodes W blocks side by side.
template <int W>
inline void DecodeBlocks(const Cardinal* s, const Cardinal* k, Byte* data, Cardinal* f) {
  Cardinal x[W][4];
#pragma GCC unroll 4
  for (int j = 0; j < W; ++j)
#pragma GCC unroll 4
    for (int w = 0; w < 4; ++w) x[j][(w + 2) % 4] = Load(data + 16 * j + 4 * w) ^ k[4 + w];
#pragma GCC unroll 8
  for (int r = 14; r >= 0; r -= 2) {
#pragma GCC unroll 4
    for (int j = 0; j < W; ++j) Unround(s, k + 10 + 2 * r, x[j][2], x[j][3], x[j][0], x[j][1]);
#pragma GCC unroll 4
    for (int j = 0; j < W; ++j) Unround(s, k + 8 + 2 * r, x[j][0], x[j][1], x[j][2], x[j][3]);
  }
#pragma GCC unroll 4
  for (int j = 0; j < W; ++j) {
    Byte* b = data + 16 * j;
#pragma GCC unroll 4
    for (int w = 0; w < 4; ++w) {
      const Cardinal c = Load(b + 4 * w);
      Store(b + 4 * w, x[j][w] ^ k[w] ^ f[w]);
      f[w] ^= c;
    }
  }
}

}  // namespace twofish
}  // namespace

TTwofishRounds::~TTwofishRounds() { Wipe(); }

bool TTwofishRounds::SetKey(const Byte* key, size_t length) {
  Wipe();
  if (length != 16 && length != 24 && length != 32) return false;
  twofish::Schedule schedule;
  schedule.SetKey(key, length);
  schedule.CopyTo(k_, s_);
  keyed_ = true;
  return true;
}

void TTwofishRounds::EncodeChain(Byte* data, size_t blocks, Byte* feedback) const {
  if (blocks == 0) return;
  const Cardinal* s = s_;
  const Cardinal* k = k_;
  Cardinal f[4], x[4];
  for (int w = 0; w < 4; ++w) {
    f[w] = twofish::Load(feedback + 4 * w);
    x[w] = twofish::Load(data + 4 * w) ^ f[w] ^ k[w];
  }
  for (size_t i = 0; i < blocks; ++i, data += 16) {
#pragma GCC unroll 8
    for (int r = 0; r < 14; r += 2) {
      twofish::Round(s, k + 8 + 2 * r, x[0], x[1], x[2], x[3]);
      twofish::Round(s, k + 10 + 2 * r, x[2], x[3], x[0], x[1]);
    }
    twofish::Round(s, k + 36, x[0], x[1], x[2], x[3]);
    // The last round reads words 2 and 3, which become the first half of C, and writes
    // words 0 and 1, the second half (each with its output whitening). The next block
    // enters as its P xor F xor C with the input whitening: its first half, which its first
    // round reads, is known before this block's last round ends, and all of its second
    // half but the last round's function goes in before that function's value arrives
    // (through the rotation for word 2).
    Cardinal u, v;
    twofish::Keyed(twofish::G1(s, x[3]), k + 38, u, v);
    const Cardinal t0 = twofish::G0(s, x[2]);
    const Cardinal r1 = twofish::Rotl(x[1], 1);
    Cardinal c[4];
    c[0] = x[2] ^ k[4];
    c[1] = x[3] ^ k[5];
    c[2] = twofish::Rotr(x[0] ^ (t0 + u), 1) ^ k[6];
    c[3] = (r1 ^ k[7]) ^ (t0 + v);
    if (i + 1 < blocks) {
      Cardinal rest[4];
      for (int w = 0; w < 4; ++w) rest[w] = twofish::Load(data + 16 + 4 * w) ^ f[w] ^ k[w];
      x[2] = twofish::Rotr((x[0] ^ twofish::Rotl(rest[2] ^ k[6], 1)) ^ (t0 + u), 1);
      x[3] = (r1 ^ rest[3] ^ k[7]) ^ (t0 + v);
      x[0] = c[0] ^ rest[0];
      x[1] = c[1] ^ rest[1];
    }
    for (int w = 0; w < 4; ++w) {
      twofish::Store(data + 4 * w, c[w]);
      f[w] ^= c[w];
    }
  }
  for (int w = 0; w < 4; ++w) twofish::Store(feedback + 4 * w, f[w]);
}

void TTwofishRounds::DecodeChain(Byte* data, size_t blocks, Byte* feedback) const {
  Cardinal f[4];
  for (int w = 0; w < 4; ++w) f[w] = twofish::Load(feedback + 4 * w);
  size_t i = 0;
  for (; i + 4 <= blocks; i += 4) twofish::DecodeBlocks<4>(s_, k_, data + 16 * i, f);
  for (; i < blocks; ++i) twofish::DecodeBlocks<1>(s_, k_, data + 16 * i, f);
  for (int w = 0; w < 4; ++w) twofish::Store(feedback + 4 * w, f[w]);
}

void TTwofishRounds::Wipe() {
  volatile Cardinal* s = s_;
  for (size_t i = 0; i < 4 * 256; ++i) s[i] = 0;
  volatile Cardinal* k = k_;
  for (size_t i = 0; i < 40; ++i) k[i] = 0;
  keyed_ = false;
}

#include "dbengine/foundation/blowfish_rounds.h"

#include <atomic>
#include <cstring>

namespace {
namespace blowfish {

// The P-array and S-boxes before keying: the binary fraction of pi (generated at build time).
const Cardinal kPi[18 + 4 * 256] = {
#include "blowfish_pi_words.inc"
};

inline Cardinal LoadBig(const Byte* p) {
  Cardinal w;
  std::memcpy(&w, p, 4);
  return __builtin_bswap32(w);
}

inline void StoreBig(Byte* p, Cardinal w) {
  w = __builtin_bswap32(w);
  std::memcpy(p, &w, 4);
}

// Bits 16 to 23 of b, the second S-box's index. The first two S-boxes' values are added
// first in the round function, so this index is on the path a chain of blocks waits on: with
// the processor's bit-field extract (BMI1) it takes one step where a shift and a byte move
// take two, a tenth of a round. Written as an instruction, so the compiler needs no target
// option; Extract is chosen by the processor at run time.
template <bool Extract>
inline size_t SecondIndex(size_t b) {
#if defined(__x86_64__)
  if constexpr (Extract) {
    size_t index;
    asm("bextr %2, %1, %0" : "=r"(index) : "r"(b), "r"(size_t{8 << 8 | 16}));
    return index;
  }
#endif
  return (b >> 16) & 0xFF;
}

std::atomic<bool> useBitFieldExtract{true};

bool HasBitFieldExtract() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("bmi");
  return has && useBitFieldExtract.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

// The round function. The S-boxes are one table, so one base register serves all four and
// each index is a byte of x taken by a shift or a byte move; the bytes are taken from a
// 64-bit copy, which the compiler then indexes with as it stands (from 32-bit bytes it
// would widen each index again, one more step on the chain).
template <bool Extract = false>
inline Cardinal F(const Cardinal* s, Cardinal x) {
  const Cardinal(*t)[256] = reinterpret_cast<const Cardinal(*)[256]>(s);
  const size_t b = x;
  return ((t[0][b >> 24] + t[1][SecondIndex<Extract>(b)]) ^ t[2][(b >> 8) & 0xFF]) + t[3][b & 0xFF];
}

// Rounds 1 to 15 of a block whose halves enter as l = L xor p[0] and r = R xor p[1]; leaves
// l after round 14 and r after round 15. Each subkey is xored into a half before the round
// function's result arrives, off the path the block waits on.
template <bool Extract = false>
inline void Rounds15(const Cardinal* s, const Cardinal* p, Cardinal& l, Cardinal& r) {
  r ^= F<Extract>(s, l);
#pragma GCC unroll 8
  for (int j = 2; j < 16; j += 2) {
    l = (l ^ p[j]) ^ F<Extract>(s, r);
    r = (r ^ p[j + 1]) ^ F<Extract>(s, l);
  }
}

// One block coded with the P-array order p (p_ encrypts, q_ decrypts).
inline void Block(const Cardinal* s, const Cardinal* p, Cardinal& left, Cardinal& right) {
  Cardinal l = left ^ p[0], r = right ^ p[1];
  Rounds15(s, p, l, r);
  left = r ^ p[17];
  right = (l ^ p[16]) ^ F(s, r);
}

template <bool Extract>
void Encode(const Cardinal* s, const Cardinal* p, Byte* data, size_t blocks, Byte* feedback) {
  Cardinal fl = LoadBig(feedback), fr = LoadBig(feedback + 4);
  Cardinal l = LoadBig(data) ^ fl ^ p[0];
  Cardinal r = LoadBig(data + 4) ^ fr ^ p[1];
  for (size_t i = 0; i < blocks; ++i, data += 8) {
    Rounds15<Extract>(s, p, l, r);
    const Cardinal last = F<Extract>(s, r);
    const Cardinal cl = r ^ p[17];
    const Cardinal cr = (l ^ p[16]) ^ last;
    if (i + 1 < blocks) {
      // The next block enters as its P xor F xor C with the first subkeys: all of it but
      // the last round's output is known already, so it waits one xor on that output.
      const Cardinal nextL = LoadBig(data + 8) ^ fl ^ p[17] ^ p[0];
      const Cardinal nextR = LoadBig(data + 12) ^ fr ^ p[16] ^ p[1];
      const Cardinal l14 = l;
      l = r ^ nextL;
      r = (l14 ^ nextR) ^ last;
    }
    StoreBig(data, cl);
    StoreBig(data + 4, cr);
    fl ^= cl;
    fr ^= cr;
  }
  StoreBig(feedback, fl);
  StoreBig(feedback + 4, fr);
}

// Decodes W blocks side by side: their round functions are independent, so the processor
// overlaps their loads.
template <int W>
inline void DecodeBlocks(const Cardinal* s, const Cardinal* q, Byte* data, Cardinal& fl, Cardinal& fr) {
  Cardinal l[W], r[W];
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) {
    l[j] = LoadBig(data + 8 * j) ^ q[0];
    r[j] = LoadBig(data + 8 * j + 4) ^ q[1];
  }
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) r[j] ^= F(s, l[j]);
#pragma GCC unroll 8
  for (int k = 2; k < 16; k += 2) {
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) l[j] = (l[j] ^ q[k]) ^ F(s, r[j]);
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) r[j] = (r[j] ^ q[k + 1]) ^ F(s, l[j]);
  }
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) {
    Byte* b = data + 8 * j;
    const Cardinal cl = LoadBig(b), cr = LoadBig(b + 4);
    StoreBig(b, r[j] ^ q[17] ^ fl);
    StoreBig(b + 4, (l[j] ^ q[16] ^ fr) ^ F(s, r[j]));
    fl ^= cl;
    fr ^= cr;
  }
}

}  // namespace blowfish
}  // namespace

TBlowfishRounds::~TBlowfishRounds() { Wipe(); }

void TBlowfishRounds::SetKey(const Byte* key, size_t length) {
  std::memcpy(p_, blowfish::kPi, sizeof p_);
  std::memcpy(s_, blowfish::kPi + 18, sizeof s_);
  for (size_t i = 0, at = 0; i < 18; ++i) {
    Cardinal w = 0;
    for (int k = 0; k < 4; ++k, at = (at + 1) % length) w = (w << 8) | key[at];
    p_[i] ^= w;
  }
  // The tables are replaced, in order, by the chain of encryptions of a zero block, each
  // under the tables as they stand.
  Cardinal l = 0, r = 0;
  for (size_t i = 0; i < 18; i += 2) {
    blowfish::Block(s_, p_, l, r);
    p_[i] = l;
    p_[i + 1] = r;
  }
  for (size_t i = 0; i < 4 * 256; i += 2) {
    blowfish::Block(s_, p_, l, r);
    s_[i] = l;
    s_[i + 1] = r;
  }
  for (size_t i = 0; i < 18; ++i) q_[i] = p_[17 - i];
}

void TBlowfishRounds::EncodeChain(Byte* data, size_t blocks, Byte* feedback) const {
  if (blocks == 0) return;
  if (blowfish::HasBitFieldExtract())
    blowfish::Encode<true>(s_, p_, data, blocks, feedback);
  else
    blowfish::Encode<false>(s_, p_, data, blocks, feedback);
}

void TBlowfishRounds::DecodeChain(Byte* data, size_t blocks, Byte* feedback) const {
  Cardinal fl = blowfish::LoadBig(feedback), fr = blowfish::LoadBig(feedback + 4);
  size_t i = 0;
  for (; i + 8 <= blocks; i += 8) blowfish::DecodeBlocks<8>(s_, q_, data + 8 * i, fl, fr);
  for (; i < blocks; ++i) blowfish::DecodeBlocks<1>(s_, q_, data + 8 * i, fl, fr);
  blowfish::StoreBig(feedback, fl);
  blowfish::StoreBig(feedback + 4, fr);
}

void TBlowfishRounds::SetUseBitFieldExtract(bool value) { blowfish::useBitFieldExtract = value; }

void TBlowfishRounds::Wipe() {
  volatile Cardinal* s = s_;
  for (size_t i = 0; i < 4 * 256; ++i) s[i] = 0;
  volatile Cardinal* p = p_;
  volatile Cardinal* q = q_;
  for (size_t i = 0; i < 18; ++i) {
    p[i] = 0;
    q[i] = 0;
  }
}

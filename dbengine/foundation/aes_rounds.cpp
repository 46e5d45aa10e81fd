#include "dbengine/foundation/aes_rounds.h"

#include <immintrin.h>

#include <cstring>

#define VORLIX_AES [[gnu::target("aes,sse4.1")]]

namespace {

// ---- Key expansion (FIPS 197, section 5.2) ----------------------------------------------

// The next four words of the schedule from the four before: each word is the one before it
// xored with the word four back, the first of them also with the transformed word that
// assist gives (spread to all four lanes by the shuffle).
VORLIX_AES inline __m128i NextWords(__m128i words, __m128i assist) {
  words = _mm_xor_si128(words, _mm_slli_si128(words, 4));
  words = _mm_xor_si128(words, _mm_slli_si128(words, 4));
  words = _mm_xor_si128(words, _mm_slli_si128(words, 4));
  return _mm_xor_si128(words, assist);
}

// The round constant must be an immediate, hence one instance per round.
template <int Rcon>
VORLIX_AES inline __m128i Assist(__m128i from) {
  return _mm_shuffle_epi32(_mm_aeskeygenassist_si128(from, Rcon), 0xFF);
}

// The rotated and substituted last word, without a round constant: the middle step of a
// 256-bit key's schedule.
VORLIX_AES inline __m128i SubOnly(__m128i from) { return _mm_shuffle_epi32(_mm_aeskeygenassist_si128(from, 0), 0xAA); }

VORLIX_AES void Expand128(const Byte* key, __m128i* k) {
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  k[1] = NextWords(k[0], Assist<0x01>(k[0]));
  k[2] = NextWords(k[1], Assist<0x02>(k[1]));
  k[3] = NextWords(k[2], Assist<0x04>(k[2]));
  k[4] = NextWords(k[3], Assist<0x08>(k[3]));
  k[5] = NextWords(k[4], Assist<0x10>(k[4]));
  k[6] = NextWords(k[5], Assist<0x20>(k[5]));
  k[7] = NextWords(k[6], Assist<0x40>(k[6]));
  k[8] = NextWords(k[7], Assist<0x80>(k[7]));
  k[9] = NextWords(k[8], Assist<0x1B>(k[8]));
  k[10] = NextWords(k[9], Assist<0x36>(k[9]));
}

VORLIX_AES void Expand256(const Byte* key, __m128i* k) {
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  k[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
  k[2] = NextWords(k[0], Assist<0x01>(k[1]));
  k[3] = NextWords(k[1], SubOnly(k[2]));
  k[4] = NextWords(k[2], Assist<0x02>(k[3]));
  k[5] = NextWords(k[3], SubOnly(k[4]));
  k[6] = NextWords(k[4], Assist<0x04>(k[5]));
  k[7] = NextWords(k[5], SubOnly(k[6]));
  k[8] = NextWords(k[6], Assist<0x08>(k[7]));
  k[9] = NextWords(k[7], SubOnly(k[8]));
  k[10] = NextWords(k[8], Assist<0x10>(k[9]));
  k[11] = NextWords(k[9], SubOnly(k[10]));
  k[12] = NextWords(k[10], Assist<0x20>(k[11]));
  k[13] = NextWords(k[11], SubOnly(k[12]));
  k[14] = NextWords(k[12], Assist<0x40>(k[13]));
}

// ---- Mode 0 ------------------------------------------------------------------------------

template <int Rounds>
VORLIX_AES void Encode(const Byte* schedule, Byte* data, size_t blocks, Byte* feedback) {
  if (blocks == 0) return;
  __m128i k[Rounds + 1];
#pragma GCC unroll 16
  for (int r = 0; r <= Rounds; ++r) k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(schedule) + r);
  auto* p = reinterpret_cast<__m128i*>(data);
  __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(feedback));
  // x is the state entering the rounds: P xor F xor the first round key.
  __m128i x = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(p), f), k[0]);
  for (size_t i = 0; i < blocks; ++i) {
    __m128i s = x;
  #pragma GCC unroll 16
    for (int r = 1; r < Rounds; ++r) s = _mm_aesenc_si128(s, k[r]);
    __m128i c;
    if (i + 1 < blocks) {
      // The next block's state is its P xor (F xor C) xor k0. All of it but C is known
      // before this block ends, and the last round ends by xoring its key: with the rest
      // folded into that key, the last round yields the next state, and C follows from it.
      const __m128i rest = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(p + i + 1), f), k[0]);
      x = _mm_aesenclast_si128(s, _mm_xor_si128(k[Rounds], rest));
      c = _mm_xor_si128(x, rest);
    } else {
      c = _mm_aesenclast_si128(s, k[Rounds]);
    }
    _mm_storeu_si128(p + i, c);
    f = _mm_xor_si128(f, c);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(feedback), f);
}

template <int Rounds>
VORLIX_AES void Decode(const Byte* schedule, Byte* data, size_t blocks, Byte* feedback) {
  __m128i k[Rounds + 1];
#pragma GCC unroll 16
  for (int r = 0; r <= Rounds; ++r) k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(schedule) + r);
  auto* p = reinterpret_cast<__m128i*>(data);
  __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(feedback));
  // The feedbacks depend only on the cipher blocks, so eight blocks run side by side; each
  // one's feedback is folded into its last round key.
  constexpr size_t kWide = 8;
  size_t i = 0;
  for (; i + kWide <= blocks; i += kWide) {
    __m128i c[kWide], s[kWide], last[kWide];
  #pragma GCC unroll 16
    for (size_t j = 0; j < kWide; ++j) {
      c[j] = _mm_loadu_si128(p + i + j);
      last[j] = _mm_xor_si128(k[Rounds], f);
      f = _mm_xor_si128(f, c[j]);
      s[j] = _mm_xor_si128(c[j], k[0]);
    }
#pragma GCC unroll 16
    for (int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 16
      for (size_t j = 0; j < kWide; ++j) s[j] = _mm_aesdec_si128(s[j], k[r]);
    }
  #pragma GCC unroll 16
    for (size_t j = 0; j < kWide; ++j) _mm_storeu_si128(p + i + j, _mm_aesdeclast_si128(s[j], last[j]));
  }
  for (; i < blocks; ++i) {
    const __m128i c = _mm_loadu_si128(p + i);
    __m128i s = _mm_xor_si128(c, k[0]);
  #pragma GCC unroll 16
    for (int r = 1; r < Rounds; ++r) s = _mm_aesdec_si128(s, k[r]);
    _mm_storeu_si128(p + i, _mm_aesdeclast_si128(s, _mm_xor_si128(k[Rounds], f)));
    f = _mm_xor_si128(f, c);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(feedback), f);
}

VORLIX_AES bool BuildSchedules(const Byte* key, size_t length, Byte* encrypt, Byte* decrypt, int& rounds) {
  __m128i k[15];
  if (length == 16) {
    Expand128(key, k);
    rounds = 10;
  } else {
    Expand256(key, k);
    rounds = 14;
  }
  // The equivalent inverse cipher: the round keys backwards, the inner ones through
  // InvMixColumns.
  auto* e = reinterpret_cast<__m128i*>(encrypt);
  auto* d = reinterpret_cast<__m128i*>(decrypt);
  for (int r = 0; r <= rounds; ++r) _mm_store_si128(e + r, k[r]);
  _mm_store_si128(d, k[rounds]);
  for (int r = 1; r < rounds; ++r) _mm_store_si128(d + r, _mm_aesimc_si128(k[rounds - r]));
  _mm_store_si128(d + rounds, k[0]);
  // The stack copy of the schedule goes with the frame; clear it like the object's.
  volatile Byte* scratch = reinterpret_cast<volatile Byte*>(k);
  for (size_t i = 0; i < sizeof k; ++i) scratch[i] = 0;
  return true;
}

}  // namespace

TAesRounds::~TAesRounds() { Wipe(); }

bool TAesRounds::Available() {
  static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
  return available;
}

bool TAesRounds::SetKey(const Byte* key, size_t length) {
  Wipe();
  if ((length != 16 && length != 32) || !Available()) return false;
  return BuildSchedules(key, length, encrypt_, decrypt_, rounds_);
}

void TAesRounds::EncodeChain(Byte* data, size_t blocks, Byte* feedback) const {
  if (rounds_ == 10)
    Encode<10>(encrypt_, data, blocks, feedback);
  else
    Encode<14>(encrypt_, data, blocks, feedback);
}

void TAesRounds::DecodeChain(Byte* data, size_t blocks, Byte* feedback) const {
  if (rounds_ == 10)
    Decode<10>(decrypt_, data, blocks, feedback);
  else
    Decode<14>(decrypt_, data, blocks, feedback);
}

void TAesRounds::Wipe() {
  volatile Byte* e = encrypt_;
  volatile Byte* d = decrypt_;
  for (size_t i = 0; i < sizeof encrypt_; ++i) {
    e[i] = 0;
    d[i] = 0;
  }
  rounds_ = 0;
}

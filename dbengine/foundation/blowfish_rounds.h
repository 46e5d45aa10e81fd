// Blowfish (16 rounds, 8-byte blocks of two big-endian 32-bit halves) for the chaining mode
// that codes stored pages (mode 0 of TCipher):
//   encoding: C = E(P xor F), then F = F xor C
//   decoding: P = D(C) xor F, then F = F xor C
// Encoding is a chain, one block waiting for the one before: each round's subkey and the
// feedback's xors are applied to the half that is not being waited for, so a block costs
// sixteen round functions and one xor. Decoding runs eight blocks side by side.
#pragma once

#include <cstddef>

#include "platform/rtl/types.h"

class TBlowfishRounds {
 public:
  TBlowfishRounds() = default;
  TBlowfishRounds(const TBlowfishRounds&) = delete;
  TBlowfishRounds& operator=(const TBlowfishRounds&) = delete;
  ~TBlowfishRounds();

  // Keys the schedule from length key bytes, used cyclically as the algorithm defines.
  // REQUIRES: length >= 1.
  void SetKey(const Byte* key, size_t length);

  // Codes blocks 8-byte blocks of data in place, continuing from the 8-byte feedback,
  // which is left at the value after them. REQUIRES: SetKey was called.
  void EncodeChain(Byte* data, size_t blocks, Byte* feedback) const;
  void DecodeChain(Byte* data, size_t blocks, Byte* feedback) const;

  // Overwrites the schedule.
  void Wipe();

  // Whether encoding takes the processor's bit-field extract where it has one (the default).
  // Off, every processor takes the path of those without it, so that path can be checked
  // on any machine.
  static void SetUseBitFieldExtract(bool value);

 private:
  alignas(64) Cardinal s_[4 * 256];  // the four keyed S-boxes, one after the other
  Cardinal p_[18];                   // the keyed P-array, first to last
  Cardinal q_[18];                   // the P-array last to first: the decryption's order
};

// AES-128 and AES-256 on the processor's AES instructions, for the chaining mode that codes
// stored pages (mode 0 of TCipher):
//   encoding: C = E(P xor F), then F = F xor C
//   decoding: P = D(C) xor F, then F = F xor C
// Both run whole blocks with every round key in registers. The feedback's xor is folded
// into the first and last round keys, so an encoded block waits for nothing but the rounds
// of the one before it, and decoding runs eight blocks side by side.
#pragma once

#include <cstddef>

#include "platform/rtl/types.h"

class TAesRounds {
 public:
  TAesRounds() = default;
  TAesRounds(const TAesRounds&) = delete;
  TAesRounds& operator=(const TAesRounds&) = delete;
  ~TAesRounds();

  // Whether this processor has the AES instructions.
  static bool Available();

  // Keys the schedules from a 16- or 32-byte key. Returns false (and keeps no key) for any
  // other length or without the instructions.
  bool SetKey(const Byte* key, size_t length);
  bool Keyed() const { return rounds_ != 0; }

  // Codes blocks 16-byte blocks of data in place, continuing from the 16-byte feedback,
  // which is left at the value after them. REQUIRES: Keyed().
  void EncodeChain(Byte* data, size_t blocks, Byte* feedback) const;
  void DecodeChain(Byte* data, size_t blocks, Byte* feedback) const;

  // Overwrites the schedules; keeps no key.
  void Wipe();

 private:
  alignas(16) Byte encrypt_[15 * 16];  // the round keys, first to last
  alignas(16) Byte decrypt_[15 * 16];  // the equivalent inverse cipher's round keys
  int rounds_ = 0;                     // 10 or 14; 0 without a key
};

// Twofish (16 rounds, 16-byte blocks of four little-endian 32-bit words) for the chaining
// mode that codes stored pages (mode 0 of TCipher):
//   encoding: C = E(P xor F), then F = F xor C
//   decoding: P = D(C) xor F, then F = F xor C
// The schedule is the 40 subkeys and the four key-dependent S-boxes with the MDS matrix
// folded in (one table lookup per byte of the function g). Encoding is a chain: the rounds
// run without the swap of halves, the subkeys are added to the half of the round function
// that is ready first, and the feedback's xors are folded into the last round, so a block
// waits on nothing but its rounds. Decoding runs four blocks side by side.
#pragma once

#include <cstddef>

#include "platform/rtl/types.h"

class TTwofishRounds {
 public:
  TTwofishRounds() = default;
  TTwofishRounds(const TTwofishRounds&) = delete;
  TTwofishRounds& operator=(const TTwofishRounds&) = delete;
  ~TTwofishRounds();

  // Keys the schedule from a 16-, 24- or 32-byte key. Returns false (and keeps no key) for
  // any other length.
  bool SetKey(const Byte* key, size_t length);
  bool Keyed() const { return keyed_; }

  // Codes blocks 16-byte blocks of data in place, continuing from the 16-byte feedback,
  // which is left at the value after them. REQUIRES: Keyed().
  void EncodeChain(Byte* data, size_t blocks, Byte* feedback) const;
  void DecodeChain(Byte* data, size_t blocks, Byte* feedback) const;

  // Overwrites the schedule; keeps no key.
  void Wipe();

 private:
  alignas(64) Cardinal s_[4 * 256];  // g's table of each byte of its input, low byte first
  Cardinal k_[40];                   // input whitening, output whitening, two per round
  bool keyed_ = false;               // whether s_ and k_ hold a schedule
};

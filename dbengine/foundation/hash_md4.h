// MD4 (RFC 1320) and the two RIPEMD digests that share its framing: 64-byte blocks of
// little-endian words, padded with 0x80, zeros and the bit length as a little-endian 64-bit
// number at byte 56 of the last block. The byte count is 32 bits, so messages are at most
// 4 GB - 1. The RIPEMD classes replace only the compression of a block (and RIPEMD-256 its
// start values and digest size).
#pragma once

#include <array>

#include "dbengine/foundation/hash.h"

class THash_MD4 : public THash {
 public:
  THash_MD4();
  ~THash_MD4() override;

  void Start() override;
  void Update(const void* data, Integer size) override;
  void Finish() override;
  const Byte* GetDigest() const override { return reinterpret_cast<const Byte*>(digest_.data()); }
  Integer GetDigestSize() const override { return 16; }
  const THashClass& GetClass() const override;
  static const THashClass& Class();

 protected:
  // Folds one 64-byte block (sixteen little-endian words) into the digest words.
  virtual void CompressBlock(const Cardinal* block);
  std::array<Cardinal, 10>& DigestWords() { return digest_; }

 private:
  Cardinal count_ = 0;                 // bytes added since Start
  std::array<Byte, 64> buffer_{};      // the partial block
  std::array<Cardinal, 10> digest_{};  // digest words; MD4 and RIPEMD-128 use 4, RIPEMD-256 8
};

class THash_RipeMD128 : public THash_MD4 {
 public:
  const THashClass& GetClass() const override;
  static const THashClass& Class();

 protected:
  void CompressBlock(const Cardinal* block) override;
};

class THash_RipeMD256 : public THash_MD4 {
 public:
  void Start() override;
  Integer GetDigestSize() const override { return 32; }
  const THashClass& GetClass() const override;
  static const THashClass& Class();

 protected:
  void CompressBlock(const Cardinal* block) override;
};

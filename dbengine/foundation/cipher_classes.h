// The seven cipher classes. Each keys from 0..KeySize key bytes, zero-filling a short key to
// the nearest length its algorithm defines:
//   TCipher_Rijndael  AES; 16-byte block; key zero-filled to 16, 24 or 32 bytes (10, 12 or
//                     14 rounds)
//   TCipher_Blowfish  Blowfish, 16 rounds; 8-byte block, big-endian halves; the key bytes
//                     used cyclically (no key at all counts as zero bytes)
//   TCipher_1DES      DES; the key zero-filled to 8 bytes, its parity bits ignored
//   TCipher_3DES      triple DES, E(K1) D(K2) E(K3) on 8-byte blocks; the key zero-filled to
//                     24 bytes, so a 16-byte key has an all-zero K3
//   TCipher_3TDES     the same three keys on 24-byte blocks, see below
//   TCipher_Twofish   Twofish; 16-byte block; key zero-filled to 16, 24 or 32 bytes
//   TCipher_Square    Square, 8 rounds; 16-byte block; key zero-filled to 16 bytes
//
// Left out, as nothing reads them: the classes' known-answer test data (GetTestData). The
// key schedules live in the published algorithm's objects rather than in a user area of
// UserSize bytes; Wipe drops them (their memory is cleared as it is released) in place of
// overwriting that area with fill bytes.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/foundation/cipher.h"

// The block cipher engine behind a class, with its key schedules.
struct TBlockEngine;

// A cipher whose blocks a single published algorithm codes.
class TEngineCipher : public TCipher {
 public:
  ~TEngineCipher() override;
  void EncryptBlock(void* block) override;
  void DecryptBlock(void* block) override;
  void Wipe() override;

 protected:
  TEngineCipher(const TCipherSizes& sizes, std::shared_ptr<TProtection> chain,
                std::unique_ptr<TBlockEngine> (*make)());
  void BuildKeySchedule(const Byte* key, Integer length) override;
  void EncryptBlocks(const Byte* in, Byte* out, size_t count) override;
  void DecryptBlocks(const Byte* in, const Byte* with, Byte* out, size_t count) override;
  void EncryptBlockXorInput(const Byte* in, const Byte* with, Byte* out) override;
  void EncodeMode0(Byte* data, size_t blocks) override;
  void DecodeMode0(Byte* data, size_t blocks) override;

 private:
  std::unique_ptr<TBlockEngine> engine_;  // the key schedules; none until a key is set up
  std::unique_ptr<TBlockEngine> (*make_)();  // makes a keyless engine of the class
};

class TCipher_Rijndael : public TEngineCipher {
 public:
  explicit TCipher_Rijndael(std::shared_ptr<TProtection> chain = nullptr);
  const char* ClassName() const override { return "TCipher_Rijndael"; }
  static constexpr TCipherSizes Sizes{16, 32, 480};
};

class TCipher_Blowfish : public TEngineCipher {
 public:
  explicit TCipher_Blowfish(std::shared_ptr<TProtection> chain = nullptr);
  const char* ClassName() const override { return "TCipher_Blowfish"; }
  static constexpr TCipherSizes Sizes{8, 56, 4168};
};

class TCipher_1DES : public TEngineCipher {
 public:
  explicit TCipher_1DES(std::shared_ptr<TProtection> chain = nullptr);
  const char* ClassName() const override { return "TCipher_1DES"; }
  static constexpr TCipherSizes Sizes{8, 8, 256};

 protected:
  TCipher_1DES(const TCipherSizes& sizes, std::shared_ptr<TProtection> chain);
};

class TCipher_Twofish : public TEngineCipher {
 public:
  explicit TCipher_Twofish(std::shared_ptr<TProtection> chain = nullptr);
  const char* ClassName() const override { return "TCipher_Twofish"; }
  static constexpr TCipherSizes Sizes{16, 32, 4256};
};

class TCipher_Square : public TEngineCipher {
 public:
  explicit TCipher_Square(std::shared_ptr<TProtection> chain = nullptr);
  const char* ClassName() const override { return "TCipher_Square"; }
  static constexpr TCipherSizes Sizes{16, 16, 288};
};

// Six DES schedules: K1 encrypting, K2 decrypting, K3 encrypting (the encryption path),
// K3 decrypting, K2 encrypting, K1 decrypting (the decryption path).
struct TDesSchedules;

// Triple DES descends from single DES but keys and codes with its own six schedules, so it
// takes the plain block loops of TCipher back in place of the single-DES engine's.
class TCipher_3DES : public TCipher_1DES {
 public:
  explicit TCipher_3DES(std::shared_ptr<TProtection> chain = nullptr);
  ~TCipher_3DES() override;
  void EncryptBlock(void* block) override;
  void DecryptBlock(void* block) override;
  void Wipe() override;
  const char* ClassName() const override { return "TCipher_3DES"; }
  static constexpr TCipherSizes Sizes{8, 24, 768};

 protected:
  TCipher_3DES(const TCipherSizes& sizes, std::shared_ptr<TProtection> chain);
  void BuildKeySchedule(const Byte* key, Integer length) override;
  void EncryptBlocks(const Byte* in, Byte* out, size_t count) override { TCipher::EncryptBlocks(in, out, count); }
  void DecryptBlocks(const Byte* in, const Byte* with, Byte* out, size_t count) override {
    TCipher::DecryptBlocks(in, with, out, count);
  }
  void EncryptBlockXorInput(const Byte* in, const Byte* with, Byte* out) override {
    TCipher::EncryptBlockXorInput(in, with, out);
  }
  void EncodeMode0(Byte* data, size_t blocks) override { TCipher::EncodeMode0(data, blocks); }
  void DecodeMode0(Byte* data, size_t blocks) override { TCipher::DecodeMode0(data, blocks); }
  // Codes each 8-byte block of n with schedule s (0..5).
  void Des(Byte* data, size_t n, int s);

 private:
  std::unique_ptr<TDesSchedules> des_;  // none until a key is set up
};

// Triple DES of the library's own on 24-byte blocks, read as six 32-bit words w0..w5 (three
// DES blocks): encrypt each DES block with K1, exchange w1 and w2, decrypt each with K2,
// exchange w1 and w2 again, encrypt each with K3. Decryption runs the steps backwards.
class TCipher_3TDES : public TCipher_3DES {
 public:
  explicit TCipher_3TDES(std::shared_ptr<TProtection> chain = nullptr);
  void EncryptBlock(void* block) override;
  void DecryptBlock(void* block) override;
  const char* ClassName() const override { return "TCipher_3TDES"; }
  static constexpr TCipherSizes Sizes{24, 24, 768};
};

// The cipher registry: texts "name=description", each with its class. Filled once at start
// with the one entry for TCipher_Rijndael and not changed afterwards.
struct TCipherRegistration {
  AnsiString Text;                       // "name=description"
  std::shared_ptr<TCipher> (*Create)();  // a new keyless cipher of the class
};
const std::vector<TCipherRegistration>& CipherRegistry();

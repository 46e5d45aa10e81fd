#include "dbengine/foundation/cipher_classes.h"

#include <array>
#include <cstring>
#include <optional>

#include <crypto++/blowfish.h>
#include <crypto++/des.h>
#include <crypto++/rijndael.h>
#include <crypto++/secblock.h>
#include <crypto++/square.h>
#include <crypto++/twofish.h>

#include "dbengine/foundation/aes_rounds.h"
#include "dbengine/foundation/blowfish_rounds.h"
#include "dbengine/foundation/twofish_rounds.h"

struct TBlockEngine {
  virtual ~TBlockEngine() = default;
  virtual void SetKey(const Byte* key, Integer length) = 0;
  virtual CryptoPP::BlockTransformation& Encryption() = 0;
  virtual CryptoPP::BlockTransformation& Decryption() = 0;
  // Mode 0 over whole blocks of data in place, from and to feedback (see TCipher).
  virtual void EncodeChain(Byte* data, size_t blocks, Byte* feedback) = 0;
  virtual void DecodeChain(Byte* data, size_t blocks, Byte* feedback) = 0;
};

namespace {

// The key length an algorithm is keyed with, and the key bytes zero-filled to it.
using KeyLength = size_t (*)(size_t given);

size_t Aes(size_t n) { return n <= 16 ? 16 : n <= 24 ? 24 : 32; }
size_t Eight(size_t) { return 8; }
size_t Sixteen(size_t) { return 16; }
// Blowfish runs through the key bytes cyclically, so whole repeats of a key shorter than
// its algorithm's minimum key the same; no key at all xors nothing, as zero bytes do.
size_t Blowfish(size_t n) { return n == 0 ? 4 : n < 4 ? (4 + n - 1) / n * n : n; }

template <class Algorithm, KeyLength length>
struct Engine : TBlockEngine {
  void SetKey(const Byte* key, Integer given) override {
    const size_t n = size_t(given);
    key_.CleanNew(length(n));
    for (size_t i = 0; n > 0 && i < key_.size(); ++i) key_[i] = i < n ? key[i] : key[i % n];
    if (n < key_.size() && length != &Blowfish) std::memset(key_.data() + n, 0, key_.size() - n);
    encryption_.SetKey(key_.data(), key_.size());
    decryption_.reset();
  }
  CryptoPP::BlockTransformation& Encryption() override { return encryption_; }
  // The decryption schedule is built on first use: an engine that only encrypts, as the
  // key set-up does, never pays for it.
  CryptoPP::BlockTransformation& Decryption() override {
    if (!decryption_) decryption_.emplace().SetKey(key_.data(), key_.size());
    return *decryption_;
  }

  // The chaining runs here, around calls of the algorithm's own block function made on the
  // schedules' concrete types (direct calls, no virtual dispatch), with the feedback kept
  // in words rather than gathered into a buffer first. The words are 32 bits, as the block
  // functions read and write them: a wider load of a block just written in 32-bit stores
  // would wait for the stores to reach the cache on every block.
  static constexpr size_t kBlock = Algorithm::BLOCKSIZE;
  static constexpr size_t kWords = kBlock / 4;

  void EncodeChain(Byte* data, size_t blocks, Byte* feedback) override {
    Cardinal f[kWords], x[kWords];
    std::memcpy(f, feedback, kBlock);
    for (size_t i = 0; i < blocks; ++i, data += kBlock) {
      std::memcpy(x, data, kBlock);
      for (size_t w = 0; w < kWords; ++w) x[w] ^= f[w];
      encryption_.ProcessAndXorBlock(reinterpret_cast<const Byte*>(x), nullptr, data);
      std::memcpy(x, data, kBlock);
      for (size_t w = 0; w < kWords; ++w) f[w] ^= x[w];
    }
    std::memcpy(feedback, f, kBlock);
  }

  void DecodeChain(Byte* data, size_t blocks, Byte* feedback) override {
    Decryption();
    const typename Algorithm::Decryption& d = *decryption_;
    Cardinal f[kWords], c[kWords];
    std::memcpy(f, feedback, kBlock);
    for (size_t i = 0; i < blocks; ++i, data += kBlock) {
      std::memcpy(c, data, kBlock);
      d.ProcessAndXorBlock(data, reinterpret_cast<const Byte*>(f), data);
      for (size_t w = 0; w < kWords; ++w) f[w] ^= c[w];
    }
    std::memcpy(feedback, f, kBlock);
  }

  CryptoPP::SecByteBlock key_;                                   // the key as keyed
  typename Algorithm::Encryption encryption_;                    // encryption schedule
  std::optional<typename Algorithm::Decryption> decryption_;     // decryption schedule, on demand
};

template <class Algorithm, KeyLength length>
std::unique_ptr<TBlockEngine> Make() {
  return std::make_unique<Engine<Algorithm, length>>();
}

// AES codes mode 0 on the processor's AES instructions where it has them (16- and 32-byte
// keys); the library's schedules still code single blocks and the other modes.
struct AesEngine : Engine<CryptoPP::Rijndael, Aes> {
  void SetKey(const Byte* key, Integer given) override {
    Engine::SetKey(key, given);
    rounds_.SetKey(key_.data(), key_.size());
  }
  void EncodeChain(Byte* data, size_t blocks, Byte* feedback) override {
    if (rounds_.Keyed())
      rounds_.EncodeChain(data, blocks, feedback);
    else
      Engine::EncodeChain(data, blocks, feedback);
  }
  void DecodeChain(Byte* data, size_t blocks, Byte* feedback) override {
    if (rounds_.Keyed())
      rounds_.DecodeChain(data, blocks, feedback);
    else
      Engine::DecodeChain(data, blocks, feedback);
  }

  TAesRounds rounds_;  // the schedules on the AES instructions; unkeyed without them
};

std::unique_ptr<TBlockEngine> MakeAes() { return std::make_unique<AesEngine>(); }

// Blowfish and Twofish code mode 0 with rounds of our own, on schedules built from the same
// key bytes; the library's schedules still code single blocks and the other modes.
template <class Algorithm, KeyLength length, class Rounds>
struct OwnRoundsEngine : Engine<Algorithm, length> {
  using Base = Engine<Algorithm, length>;
  void SetKey(const Byte* key, Integer given) override {
    Base::SetKey(key, given);
    rounds_.SetKey(this->key_.data(), this->key_.size());
  }
  void EncodeChain(Byte* data, size_t blocks, Byte* feedback) override { rounds_.EncodeChain(data, blocks, feedback); }
  void DecodeChain(Byte* data, size_t blocks, Byte* feedback) override { rounds_.DecodeChain(data, blocks, feedback); }

  Rounds rounds_;  // the schedule of the chained rounds
};

std::unique_ptr<TBlockEngine> MakeBlowfish() {
  return std::make_unique<OwnRoundsEngine<CryptoPP::Blowfish, Blowfish, TBlowfishRounds>>();
}

std::unique_ptr<TBlockEngine> MakeTwofish() {
  return std::make_unique<OwnRoundsEngine<CryptoPP::Twofish, Aes, TTwofishRounds>>();
}

constexpr auto kParallel = CryptoPP::BlockTransformation::BT_AllowParallel;

}  // namespace

TEngineCipher::TEngineCipher(const TCipherSizes& sizes, std::shared_ptr<TProtection> chain,
                             std::unique_ptr<TBlockEngine> (*make)())
    : TCipher(sizes, std::move(chain)), make_(make) {}

TEngineCipher::~TEngineCipher() = default;

void TEngineCipher::Wipe() {
  TCipher::Wipe();
  engine_.reset();  // the schedules clear their memory as they go
}

void TEngineCipher::BuildKeySchedule(const Byte* key, Integer length) {
  engine_ = make_();
  engine_->SetKey(key, length);
}

void TEngineCipher::EncryptBlock(void* block) {
  if (engine_) engine_->Encryption().ProcessBlock(static_cast<Byte*>(block));
}

void TEngineCipher::DecryptBlock(void* block) {
  if (engine_) engine_->Decryption().ProcessBlock(static_cast<Byte*>(block));
}

void TEngineCipher::EncryptBlocks(const Byte* in, Byte* out, size_t count) {
  if (engine_ && count > 0) engine_->Encryption().AdvancedProcessBlocks(in, nullptr, out, count * GetBlockSize(), kParallel);
}

void TEngineCipher::DecryptBlocks(const Byte* in, const Byte* with, Byte* out, size_t count) {
  if (engine_ && count > 0) engine_->Decryption().AdvancedProcessBlocks(in, with, out, count * GetBlockSize(), kParallel);
}

void TEngineCipher::EncryptBlockXorInput(const Byte* in, const Byte* with, Byte* out) {
  if (engine_)
    engine_->Encryption().AdvancedProcessBlocks(in, with, out, size_t(GetBlockSize()),
                                                CryptoPP::BlockTransformation::BT_XorInput);
}

void TEngineCipher::EncodeMode0(Byte* data, size_t blocks) {
  if (engine_)
    engine_->EncodeChain(data, blocks, Feedback());
  else
    TCipher::EncodeMode0(data, blocks);
}

void TEngineCipher::DecodeMode0(Byte* data, size_t blocks) {
  if (engine_)
    engine_->DecodeChain(data, blocks, Feedback());
  else
    TCipher::DecodeMode0(data, blocks);
}

TCipher_Rijndael::TCipher_Rijndael(std::shared_ptr<TProtection> chain)
    : TEngineCipher(Sizes, std::move(chain), &MakeAes) {}

TCipher_Blowfish::TCipher_Blowfish(std::shared_ptr<TProtection> chain)
    : TEngineCipher(Sizes, std::move(chain), &MakeBlowfish) {}

TCipher_1DES::TCipher_1DES(std::shared_ptr<TProtection> chain) : TCipher_1DES(Sizes, std::move(chain)) {}

TCipher_1DES::TCipher_1DES(const TCipherSizes& sizes, std::shared_ptr<TProtection> chain)
    : TEngineCipher(sizes, std::move(chain), &Make<CryptoPP::DES, Eight>) {}

TCipher_Twofish::TCipher_Twofish(std::shared_ptr<TProtection> chain)
    : TEngineCipher(Sizes, std::move(chain), &MakeTwofish) {}

TCipher_Square::TCipher_Square(std::shared_ptr<TProtection> chain)
    : TEngineCipher(Sizes, std::move(chain), &Make<CryptoPP::Square, Sixteen>) {}

struct TDesSchedules {
  CryptoPP::DES::Encryption k1e, k3e, k2e;
  CryptoPP::DES::Decryption k2d, k3d, k1d;
  std::array<CryptoPP::BlockTransformation*, 6> order{&k1e, &k2d, &k3e, &k3d, &k2e, &k1d};
};

TCipher_3DES::TCipher_3DES(std::shared_ptr<TProtection> chain) : TCipher_3DES(Sizes, std::move(chain)) {}

TCipher_3DES::TCipher_3DES(const TCipherSizes& sizes, std::shared_ptr<TProtection> chain)
    : TCipher_1DES(sizes, std::move(chain)) {}

TCipher_3DES::~TCipher_3DES() = default;

void TCipher_3DES::Wipe() {
  TCipher_1DES::Wipe();
  des_.reset();
}

void TCipher_3DES::BuildKeySchedule(const Byte* key, Integer length) {
  CryptoPP::SecByteBlock k(24);
  std::memset(k.data(), 0, k.size());
  if (length > 0) std::memcpy(k.data(), key, size_t(length));
  des_ = std::make_unique<TDesSchedules>();
  des_->k1e.SetKey(k.data(), 8);
  des_->k2d.SetKey(k.data() + 8, 8);
  des_->k3e.SetKey(k.data() + 16, 8);
  des_->k3d.SetKey(k.data() + 16, 8);
  des_->k2e.SetKey(k.data() + 8, 8);
  des_->k1d.SetKey(k.data(), 8);
}

void TCipher_3DES::Des(Byte* data, size_t n, int s) {
  if (!des_) return;
  for (size_t i = 0; i < n; i += 8) des_->order[size_t(s)]->ProcessBlock(data + i);
}

void TCipher_3DES::EncryptBlock(void* block) {
  for (int s : {0, 1, 2}) Des(static_cast<Byte*>(block), 8, s);
}

void TCipher_3DES::DecryptBlock(void* block) {
  for (int s : {3, 4, 5}) Des(static_cast<Byte*>(block), 8, s);
}

TCipher_3TDES::TCipher_3TDES(std::shared_ptr<TProtection> chain) : TCipher_3DES(Sizes, std::move(chain)) {}

namespace {

// Exchanges the second and third 32-bit words of a 24-byte block.
void SwapWords12(Byte* block) {
  std::array<Byte, 4> w1;
  std::memcpy(w1.data(), block + 4, 4);
  std::memcpy(block + 4, block + 8, 4);
  std::memcpy(block + 8, w1.data(), 4);
}

}  // namespace

void TCipher_3TDES::EncryptBlock(void* block) {
  auto* p = static_cast<Byte*>(block);
  Des(p, 24, 0);
  SwapWords12(p);
  Des(p, 24, 1);
  SwapWords12(p);
  Des(p, 24, 2);
}

void TCipher_3TDES::DecryptBlock(void* block) {
  auto* p = static_cast<Byte*>(block);
  Des(p, 24, 3);
  SwapWords12(p);
  Des(p, 24, 4);
  SwapWords12(p);
  Des(p, 24, 5);
}

const std::vector<TCipherRegistration>& CipherRegistry() {
  static const std::vector<TCipherRegistration> registry = {
      {"Rijndael=Rijndael (AES), 128-bit block, 128-, 192- or 256-bit key",
       []() -> std::shared_ptr<TCipher> { return std::make_shared<TCipher_Rijndael>(); }},
  };
  return registry;
}

namespace {
// Fill the registry at start rather than on first use.
[[maybe_unused]] const bool registryFilled = !CipherRegistry().empty();
}  // namespace

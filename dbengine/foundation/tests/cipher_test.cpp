#include "dbengine/foundation/cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <crypto++/blowfish.h>
#include <crypto++/des.h>
#include <crypto++/modes.h>
#include <crypto++/rijndael.h>
#include <crypto++/ripemd.h>
#include <crypto++/square.h>
#include <crypto++/twofish.h>

#include "dbengine/foundation/blowfish_rounds.h"
#include "dbengine/foundation/cipher_algorithms.h"
#include "dbengine/foundation/cipher_classes.h"
#include "dbengine/foundation/hash_md4.h"

namespace {

using Bytes = std::vector<Byte>;

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(Byte(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const Byte* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s;
}

Bytes Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (Byte& x : b) x = Byte(rng());
  return b;
}

// ---- Digests ---------------------------------------------------------------------------

std::string Digest(THash& h, const std::string& text) {
  h.Start();
  h.Update(text.data(), Integer(text.size()));
  h.Finish();
  return ToHex(h.GetDigest(), size_t(h.GetDigestSize()));
}

TEST(Hash, PublishedVectors) {
  const std::string az = "abcdefghijklmnopqrstuvwxyz";
  const std::string alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string digits8;
  for (int i = 0; i < 8; ++i) digits8 += "1234567890";
  const std::string chain = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string million(1000000, 'a');
  struct Case {
    const THashClass& cls;
    std::string text;
    const char* digest;
  } cases[] = {
      // RFC 1320
      {THash_MD4::Class(), "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {THash_MD4::Class(), "a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {THash_MD4::Class(), "abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {THash_MD4::Class(), "message digest", "d9130a8164549fe818874806e1c7014b"},
      {THash_MD4::Class(), az, "d79e1c308aa5bbcdeea8ed63df412da9"},
      {THash_MD4::Class(), alnum, "043f8582f241db351ce627e153e7f0e4"},
      {THash_MD4::Class(), digits8, "e33b4ddc9c38f2199c3e7b164fcc0536"},
      // The RIPEMD authors' vectors
      {THash_RipeMD128::Class(), "", "cdf26213a150dc3ecb610f18f6b38b46"},
      {THash_RipeMD128::Class(), "a", "86be7afa339d0fc7cfc785e72f578d33"},
      {THash_RipeMD128::Class(), "abc", "c14a12199c66e4ba84636b0f69144c77"},
      {THash_RipeMD128::Class(), "message digest", "9e327b3d6e523062afc1132d7df9d1b8"},
      {THash_RipeMD128::Class(), az, "fd2aa607f71dc8f510714922b371834e"},
      {THash_RipeMD128::Class(), chain, "a1aa0689d0fafa2ddc22e88b49133a06"},
      {THash_RipeMD128::Class(), alnum, "d1e959eb179c911faea4624c60c5c702"},
      {THash_RipeMD128::Class(), digits8, "3f45ef194732c2dbb2c4a2c769795fa3"},
      {THash_RipeMD128::Class(), million, "4a7f5723f954eba1216c9d8f6320431f"},
      {THash_RipeMD256::Class(), "", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
      {THash_RipeMD256::Class(), "a", "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
      {THash_RipeMD256::Class(), "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
      {THash_RipeMD256::Class(), "message digest", "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
      {THash_RipeMD256::Class(), az, "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
      {THash_RipeMD256::Class(), chain, "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
      {THash_RipeMD256::Class(), alnum, "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
      {THash_RipeMD256::Class(), digits8, "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
      {THash_RipeMD256::Class(), million, "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
  };
  for (const Case& c : cases) {
    auto h = c.cls.Create();
    EXPECT_EQ(Digest(*h, c.text), c.digest) << c.cls.Name << " of " << c.text.substr(0, 20);
    EXPECT_EQ(h->GetDigestSize(), c.cls.DigestSize);
  }
}

TEST(Hash, PiecewiseUpdatesGiveTheWholeDigest) {
  // Pieces that straddle block boundaries in every way, against one Update of the whole.
  const Bytes data = Random(1000, 7);
  for (const THashClass* cls : {&THash_MD4::Class(), &THash_RipeMD128::Class(), &THash_RipeMD256::Class()}) {
    auto whole = cls->Create();
    whole->Start();
    whole->Update(data.data(), Integer(data.size()));
    whole->Finish();
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
      auto h = cls->Create();
      h->Start();
      for (size_t at = 0; at < data.size(); at += piece)
        h->Update(data.data() + at, Integer(std::min(piece, data.size() - at)));
      h->Finish();
      EXPECT_EQ(ToHex(h->GetDigest(), 32), ToHex(whole->GetDigest(), 32)) << cls->Name << " pieces of " << piece;
    }
  }
}

// ---- Block ciphers ---------------------------------------------------------------------

struct BlockVector {
  std::shared_ptr<TCipher> (*make)();
  const char* key;
  const char* plain;
  const char* cipher;
};

template <class C>
std::shared_ptr<TCipher> New() {
  return std::make_shared<C>();
}

TEST(Cipher, PublishedBlockVectors) {
  const BlockVector cases[] = {
      // FIPS 197, appendix C
      {New<TCipher_Rijndael>, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {New<TCipher_Rijndael>, "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {New<TCipher_Rijndael>, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
      // DES (FIPS 46-3 worked example); parity bits do not matter
      {New<TCipher_1DES>, "133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {New<TCipher_1DES>, "123456789abcdef0", "0123456789abcdef", "85e813540f0ab405"},
      // Triple DES, SP 800-67 example, three 8-byte blocks coded one by one
      {New<TCipher_3DES>, "0123456789abcdef23456789abcdef01456789abcdef0123", "5468652071756663",
       "a826fd8ce53b855f"},
      // Blowfish, the author's vectors
      {New<TCipher_Blowfish>, "0000000000000000", "0000000000000000", "4ef997456198dd78"},
      {New<TCipher_Blowfish>, "ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
      {New<TCipher_Blowfish>, "3000000000000000", "1000000000000001", "7d856f9a613063f2"},
      {New<TCipher_Blowfish>, "f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677", "fedcba9876543210",
       "05044b62fa52d080"},
      // Twofish, the authors' zero-key vectors
      {New<TCipher_Twofish>, "00000000000000000000000000000000", "00000000000000000000000000000000",
       "9f589f5cf6122c32b6bfec2f2ae8c35a"},
      {New<TCipher_Twofish>, "000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
       "efa71f788965bd4453f860178fc19101"},
      {New<TCipher_Twofish>, "0000000000000000000000000000000000000000000000000000000000000000",
       "00000000000000000000000000000000", "57ff739d4dc92c1bd7fc01700cc8216f"},
      // Square, the authors' vector
      {New<TCipher_Square>, "000102030405060708090a0b0c0d0e0f", "000102030405060708090a0b0c0d0e0f",
       "7c3491d94994e70f0ec2e7a5ccb5a14f"},
  };
  for (const BlockVector& c : cases) {
    auto cipher = c.make();
    const Bytes key = FromHex(c.key);
    cipher->SetupKey(key.data(), Integer(key.size()), nullptr);
    Bytes block = FromHex(c.plain);
    cipher->EncryptBlock(block.data());
    EXPECT_EQ(ToHex(block.data(), block.size()), c.cipher) << cipher->ClassName() << " key " << c.key;
    cipher->DecryptBlock(block.data());
    EXPECT_EQ(ToHex(block.data(), block.size()), c.plain) << cipher->ClassName() << " key " << c.key;
  }
}

TEST(Cipher, ShortAndEmptyRawKeysAreFilledAsTheirAlgorithmsDefine) {
  const Bytes key = FromHex("0123456789");
  auto encrypted = [](TCipher& c, const Byte* k, Integer n) {
    c.SetupKey(k, n, nullptr);
    Bytes block(size_t(c.GetBlockSize()), 0x5A);
    c.EncryptBlock(block.data());
    return block;
  };
  // Zero fill: a 5-byte key codes as the same key followed by zeros.
  const Bytes padded = [&] {
    Bytes p = key;
    p.resize(16, 0);
    return p;
  }();
  for (auto make : {New<TCipher_Rijndael>, New<TCipher_Twofish>, New<TCipher_Square>}) {
    auto a = make(), b = make();
    EXPECT_EQ(encrypted(*a, key.data(), 5), encrypted(*b, padded.data(), 16)) << a->ClassName();
    EXPECT_EQ(encrypted(*a, key.data(), -3), encrypted(*b, padded.data(), 0)) << "a negative length is 0";
  }
  // Blowfish runs through its key cyclically, so "ab" keys as "abab" does.
  TCipher_Blowfish bf1, bf2;
  const Bytes ab = {'a', 'b', 'a', 'b'};
  EXPECT_EQ(encrypted(bf1, ab.data(), 2), encrypted(bf2, ab.data(), 4));
  const Bytes zeros(4, 0);
  EXPECT_EQ(encrypted(bf1, nullptr, 0), encrypted(bf2, zeros.data(), 4));
  // A key longer than the key size is cut to it.
  const Bytes longKey = Random(40, 8);
  TCipher_Square sq1, sq2;
  EXPECT_EQ(encrypted(sq1, longKey.data(), 40), encrypted(sq2, longKey.data(), 16));
}

TEST(Cipher, TripleDesOfThreeBlocksAndAZeroThirdKey) {
  // SP 800-67's three-block example.
  TCipher_3DES des;
  const Bytes key = FromHex("0123456789abcdef23456789abcdef01456789abcdef0123");
  des.SetupKey(key.data(), 24, nullptr);
  Bytes text = FromHex("54686520717566636b2062726f776e20666f78206a756d70");
  for (size_t i = 0; i < 24; i += 8) des.EncryptBlock(text.data() + i);
  EXPECT_EQ(ToHex(text.data(), 24), "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
  // A 16-byte key leaves K3 all zero: not the two-key variant that reuses K1.
  TCipher_3DES two;
  two.SetupKey(key.data(), 16, nullptr);
  CryptoPP::DES_EDE3::Encryption ede3;
  Bytes k3 = key;
  std::fill(k3.begin() + 16, k3.end(), 0);
  ede3.SetKey(k3.data(), 24);
  Bytes a = FromHex("0011223344556677"), b = a;
  two.EncryptBlock(a.data());
  ede3.ProcessBlock(b.data());
  EXPECT_EQ(a, b);
}

// The 24-byte block of the library's own triple DES, built from single DES in the test.
void ThreeTdesEncrypt(const Bytes& key24, Byte* block) {
  CryptoPP::DES::Encryption k1, k3;
  CryptoPP::DES::Decryption k2;
  k1.SetKey(key24.data(), 8);
  k2.SetKey(key24.data() + 8, 8);
  k3.SetKey(key24.data() + 16, 8);
  auto each = [&](CryptoPP::BlockTransformation& t) {
    for (int i = 0; i < 3; ++i) t.ProcessBlock(block + 8 * i);
  };
  auto swap12 = [&] { std::swap_ranges(block + 4, block + 8, block + 8); };
  each(k1);
  swap12();
  each(k2);
  swap12();
  each(k3);
}

TEST(Cipher, ThreeTdesBlockIsTheLibrarysOwnConstruction) {
  const Bytes key = Random(24, 11);
  TCipher_3TDES tdes;
  tdes.SetupKey(key.data(), 24, nullptr);
  Bytes ours = Random(24, 12), theirs = ours;
  const Bytes plain = ours;
  tdes.EncryptBlock(ours.data());
  ThreeTdesEncrypt(key, theirs.data());
  EXPECT_EQ(ours, theirs);
  tdes.DecryptBlock(ours.data());
  EXPECT_EQ(ours, plain);
}

// ---- Whole pages by algorithm id, against a second computation -------------------------

// The published block cipher of an id, keyed in the test.
struct Reference {
  size_t block;
  std::function<void(Byte*)> encrypt;
};

Reference ReferenceFor(Byte id, const Bytes& key) {
  auto keyed = [&key](auto cipher, size_t keyLength) {
    auto c = std::make_shared<decltype(cipher)>();
    Bytes k = key;
    k.resize(keyLength, 0);
    c->SetKey(k.data(), k.size());
    return Reference{c->BlockSize(), [c](Byte* b) { c->ProcessBlock(b); }};
  };
  switch (id) {
    case 0:
    case 1: return keyed(CryptoPP::Rijndael::Encryption(), key.size());
    case 2: return keyed(CryptoPP::DES::Encryption(), 8);
    case 3: {
      Bytes k = key;
      k.resize(24, 0);
      return Reference{24, [k](Byte* b) { ThreeTdesEncrypt(k, b); }};
    }
    case 4: return keyed(CryptoPP::Blowfish::Encryption(), key.size());
    case 5:
    case 6: return keyed(CryptoPP::Twofish::Encryption(), key.size());
    default: return keyed(CryptoPP::Square::Encryption(), 16);
  }
}

// Mode 0 encryption written out from its definition.
Bytes ReferencePage(Byte id, const std::string& password, Bytes data) {
  const bool wide = id == 1 || id == 4 || id == 6;
  Bytes digest;
  if (wide) {
    CryptoPP::RIPEMD256 h;
    digest.resize(32);
    h.CalculateDigest(digest.data(), reinterpret_cast<const Byte*>(password.data()), password.size());
  } else {
    CryptoPP::RIPEMD128 h;
    digest.resize(16);
    h.CalculateDigest(digest.data(), reinterpret_cast<const Byte*>(password.data()), password.size());
  }
  if (id == 2) digest.resize(8);
  const Reference ref = ReferenceFor(id, digest);
  const size_t b = ref.block;
  Bytes f(b, 0xFF);
  size_t at = 0;
  for (; at + b <= data.size(); at += b) {
    for (size_t i = 0; i < b; ++i) data[at + i] ^= f[i];
    ref.encrypt(data.data() + at);
    for (size_t i = 0; i < b; ++i) f[i] ^= data[at + i];
  }
  if (at < data.size()) {
    Bytes k = f;
    ref.encrypt(k.data());
    for (size_t i = 0; at + i < data.size(); ++i) data[at + i] ^= k[i];
  }
  return data;
}

TEST(CipherAlgorithms, EveryIdCodesAPageAsTheDefinitionSays) {
  const Bytes page = Random(4096 + 7, 3);  // 4103: a tail for every block size
  const std::string passwords[] = {"secret", "", "密码"};
  for (Byte id = 0; id < 8; ++id) {
    for (const std::string& password : passwords) {
      const Bytes expected = ReferencePage(id, password, page);
      Bytes coded = page;
      EncryptWithAlgorithm(id, password, coded.data(), Integer(coded.size()));
      EXPECT_EQ(coded, expected) << "id " << int(id) << " password '" << password << "'";
      // A fresh object, as the engine makes one per buffer, gives the same bytes.
      Bytes fresh = page;
      CreateAlgorithmCipher(id, password)->EncryptBuffer(fresh.data(), fresh.data(), Integer(fresh.size()));
      EXPECT_EQ(fresh, expected) << "id " << int(id);
      DecryptWithAlgorithm(id, password, coded.data(), Integer(coded.size()));
      EXPECT_EQ(coded, page) << "id " << int(id);
    }
  }
}

TEST(CipherAlgorithms, KeyLengthsAndTableEntries) {
  struct Case {
    Byte id;
    const char* name;
    Integer block;
    const char* hash;
  } cases[] = {
      {0, "Rijndael_128", 16, "THash_RipeMD128"}, {1, "Rijndael_256", 16, "THash_RipeMD256"},
      {2, "DES_Single", 8, "THash_RipeMD128"},    {3, "DES_Triple", 24, "THash_RipeMD128"},
      {4, "Blowfish", 8, "THash_RipeMD256"},      {5, "Twofish_128", 16, "THash_RipeMD128"},
      {6, "Twofish_256", 16, "THash_RipeMD256"},  {7, "Square", 16, "THash_RipeMD128"},
  };
  for (const Case& c : cases) {
    const TCipherAlgorithm* a = FindCipherAlgorithm(c.id);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Name, c.name);
    auto cipher = CreateAlgorithmCipher(c.id, "pw");
    EXPECT_EQ(cipher->GetBlockSize(), c.block);
    EXPECT_STREQ(cipher->GetHashClass().Name, c.hash);
    EXPECT_TRUE(cipher->GetStateFlag(0) && cipher->GetStateFlag(1));
  }
  EXPECT_EQ(FindCipherAlgorithm(8), nullptr);
  Bytes untouched = Random(100, 5), copy = untouched;
  EncryptWithAlgorithm(8, "pw", copy.data(), Integer(copy.size()));
  EXPECT_EQ(copy, untouched);
}

TEST(CipherAlgorithms, WrongPasswordDecodesToOtherBytesWithoutError) {
  for (Byte id = 0; id < 8; ++id) {
    Bytes data = Random(4096, 9);
    const Bytes plain = data;
    EncryptWithAlgorithm(id, "right", data.data(), 4096);
    DecryptWithAlgorithm(id, "wrong", data.data(), 4096);
    EXPECT_NE(data, plain) << int(id);
  }
}

// ---- Chaining modes and buffers --------------------------------------------------------

TEST(Cipher, RoundTripsInEveryModeAndSize) {
  for (Byte id = 0; id < 8; ++id) {
    for (Byte mode = 0; mode <= 4; ++mode) {
      auto cipher = CreateAlgorithmCipher(id, "modes");
      cipher->SetMode(mode);
      const size_t b = size_t(cipher->GetBlockSize());
      const bool byteModes = mode == 2 || mode == 3;
      for (size_t n : {size_t{0}, size_t{1}, b - 1, b, b + 1, size_t{4096}, size_t{1} << 20}) {
        if (byteModes && n > 4096) continue;  // a block encryption per byte: kept small
        const Bytes plain = Random(n, unsigned(n + id));
        Bytes coded = plain;
        cipher->ResetChaining();
        cipher->EncryptBuffer(coded.data(), coded.data(), Integer(n));
        if (n >= 1) {
          EXPECT_NE(coded, plain) << int(id) << " mode " << int(mode) << " size " << n;
        }
        cipher->ResetChaining();
        Bytes back(n);
        cipher->DecryptBuffer(coded.data(), back.data(), Integer(n));
        EXPECT_EQ(back, plain) << int(id) << " mode " << int(mode) << " size " << n;
      }
    }
  }
}

TEST(Cipher, ChainingContinuesAcrossCallsUntilReset) {
  auto cipher = CreateAlgorithmCipher(0, "chain");
  const Bytes data = Random(64, 4);
  Bytes whole = data;
  cipher->EncryptBuffer(whole.data(), whole.data(), 64);
  cipher->ResetChaining();
  Bytes halves = data;
  cipher->EncryptBuffer(halves.data(), halves.data(), 32);
  cipher->EncryptBuffer(halves.data() + 32, halves.data() + 32, 32);
  EXPECT_EQ(halves, whole);
  Bytes again = data;
  cipher->EncryptBuffer(again.data(), again.data(), 64);
  EXPECT_NE(again, whole);  // the feedback went on
  cipher->ResetChaining();
  cipher->EncryptBuffer(again.data(), again.data(), 0);
  again = data;
  cipher->EncryptBuffer(again.data(), again.data(), 64);
  EXPECT_EQ(again, whole);
}

// Mode 0 over runs of whole blocks goes through each class's chained path (for AES, eight
// blocks decoded side by side): every count of blocks around those runs, with and without a
// tail, split into two calls at another block, gives the bytes of the definition computed
// with single blocks, and decodes back.
TEST(Cipher, ChainedModeZeroMatchesSingleBlocksForEveryRunLength) {
  struct Case {
    std::shared_ptr<TCipher> cipher;
    size_t keyLength;
  } cases[] = {
      {std::make_shared<TCipher_Rijndael>(), 16}, {std::make_shared<TCipher_Rijndael>(), 24},
      {std::make_shared<TCipher_Rijndael>(), 32}, {std::make_shared<TCipher_Blowfish>(), 32},
      {std::make_shared<TCipher_Twofish>(), 16},  {std::make_shared<TCipher_Twofish>(), 32},
  };
  for (const Case& c : cases) {
    TCipher& cipher = *c.cipher;
    const Bytes key = Random(c.keyLength, unsigned(c.keyLength));
    cipher.SetupKey(key.data(), Integer(key.size()), nullptr);
    const size_t b = size_t(cipher.GetBlockSize());
    for (size_t blocks = 0; blocks <= 19; ++blocks) {
      for (size_t tail : {size_t{0}, b / 2 + 1}) {
        const size_t n = blocks * b + tail;
        const Bytes plain = Random(n, unsigned(n));
        // The definition, block by block.
        Bytes expected = plain;
        Bytes f(cipher.GetVector(), cipher.GetVector() + b);
        size_t at = 0;
        for (; at + b <= n; at += b) {
          for (size_t i = 0; i < b; ++i) expected[at + i] ^= f[i];
          cipher.EncryptBlock(expected.data() + at);
          for (size_t i = 0; i < b; ++i) f[i] ^= expected[at + i];
        }
        if (at < n) {
          cipher.EncryptBlock(f.data());
          for (size_t i = 0; at + i < n; ++i) expected[at + i] ^= f[i];
        }
        const size_t split = (blocks / 3) * b;
        Bytes coded = plain;
        cipher.ResetChaining();
        cipher.EncryptBuffer(coded.data(), coded.data(), Integer(split));
        cipher.EncryptBuffer(coded.data() + split, coded.data() + split, Integer(n - split));
        ASSERT_EQ(coded, expected) << cipher.ClassName() << " key " << c.keyLength << " size " << n;
        const size_t back = (blocks - blocks / 3) * b;
        cipher.ResetChaining();
        cipher.DecryptBuffer(coded.data(), coded.data(), Integer(back));
        cipher.DecryptBuffer(coded.data() + back, coded.data() + back, Integer(n - back));
        ASSERT_EQ(coded, plain) << cipher.ClassName() << " key " << c.keyLength << " size " << n;
      }
    }
  }
}

// Blowfish and Twofish code mode 0 with schedules and rounds of their own: over random keys
// of every length the key set-up takes (Blowfish's short keys repeated, Twofish's
// zero-filled) and random pages of several block counts, both directions give the bytes of
// the published library's block functions keyed directly.
TEST(Cipher, OwnBlowfishAndTwofishRoundsMatchTheLibraryOverRandomKeysAndPages) {
  struct Case {
    std::shared_ptr<TCipher> (*make)();
    size_t maxKey;
  } cases[] = {{New<TCipher_Blowfish>, 56}, {New<TCipher_Twofish>, 32}};
  std::mt19937 rng(48);
  for (const Case& c : cases) {
    for (size_t keyLength = 0; keyLength <= c.maxKey; ++keyLength) {
      auto cipher = c.make();
      const Bytes key = Random(keyLength, rng());
      cipher->SetupKey(key.data(), Integer(keyLength), nullptr);
      const bool blowfish = c.maxKey == 56;
      // The key as the library is keyed with it.
      Bytes full = key;
      if (blowfish) {
        const size_t n = keyLength == 0 ? 4 : keyLength < 4 ? (4 + keyLength - 1) / keyLength * keyLength : keyLength;
        full.resize(n, 0);
        for (size_t i = keyLength; keyLength > 0 && i < n; ++i) full[i] = key[i % keyLength];
      } else {
        full.resize(keyLength <= 16 ? 16 : keyLength <= 24 ? 24 : 32, 0);
      }
      std::unique_ptr<CryptoPP::BlockTransformation> e, d;
      if (blowfish) {
        e = std::make_unique<CryptoPP::Blowfish::Encryption>(full.data(), full.size());
        d = std::make_unique<CryptoPP::Blowfish::Decryption>(full.data(), full.size());
      } else {
        e = std::make_unique<CryptoPP::Twofish::Encryption>(full.data(), full.size());
        d = std::make_unique<CryptoPP::Twofish::Decryption>(full.data(), full.size());
      }
      const size_t b = e->BlockSize();
      const Bytes vector(cipher->GetVector(), cipher->GetVector() + b);
      for (size_t blocks : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{8}, size_t{4096} / b}) {
        const size_t n = blocks * b;
        const Bytes page = Random(n, rng());
        // Blowfish's encoding has a second path, for processors without a bit-field extract.
        TBlowfishRounds::SetUseBitFieldExtract(!blowfish || keyLength % 2 == 0);
        Bytes encoded = page, decoded = page;
        Bytes fe = vector, fd = vector;
        for (size_t at = 0; at < n; at += b) {
          for (size_t i = 0; i < b; ++i) encoded[at + i] ^= fe[i];
          e->ProcessBlock(encoded.data() + at);
          for (size_t i = 0; i < b; ++i) fe[i] ^= encoded[at + i];
          d->ProcessAndXorBlock(page.data() + at, fd.data(), decoded.data() + at);
          for (size_t i = 0; i < b; ++i) fd[i] ^= page[at + i];
        }
        const std::string where = std::string(cipher->ClassName()) + " key " + std::to_string(keyLength) + " blocks " +
                                  std::to_string(blocks);
        Bytes ours = page;
        cipher->ResetChaining();
        cipher->EncryptBuffer(ours.data(), ours.data(), Integer(n));
        ASSERT_EQ(ours, encoded) << where;
        ASSERT_EQ(Bytes(cipher->GetFeedback(), cipher->GetFeedback() + b), fe) << where;
        ours = page;
        cipher->ResetChaining();
        cipher->DecryptBuffer(ours.data(), ours.data(), Integer(n));
        ASSERT_EQ(ours, decoded) << where;
        ASSERT_EQ(Bytes(cipher->GetFeedback(), cipher->GetFeedback() + b), fd) << where;
      }
    }
  }
  TBlowfishRounds::SetUseBitFieldExtract(true);
}

TEST(Cipher, ModeOneIsCipherBlockChainingAndModeFourCodesBlocksAlone) {
  const Bytes key = Random(16, 21);
  TCipher_Rijndael ours;
  ours.SetupKey(key.data(), 16, nullptr);
  const Bytes iv(ours.GetVector(), ours.GetVector() + 16);
  const Bytes plain = Random(160, 22);

  ours.SetMode(1);
  Bytes cbc = plain;
  ours.EncryptBuffer(cbc.data(), cbc.data(), 160);
  CryptoPP::CBC_Mode<CryptoPP::Rijndael>::Encryption peer(key.data(), 16, iv.data());
  Bytes expected(160);
  peer.ProcessData(expected.data(), plain.data(), 160);
  EXPECT_EQ(cbc, expected);

  ours.SetMode(4);
  Bytes ecb = plain;
  ours.EncryptBuffer(ecb.data(), ecb.data(), 160);
  CryptoPP::ECB_Mode<CryptoPP::Rijndael>::Encryption ecbPeer(key.data(), 16);
  ecbPeer.ProcessData(expected.data(), plain.data(), 160);
  EXPECT_EQ(ecb, expected);

  // 8-bit cipher feedback is the published CFB with a one-byte feedback size.
  ours.SetMode(2);
  ours.ResetChaining();
  Bytes cfb = plain;
  ours.EncryptBuffer(cfb.data(), cfb.data(), 37);
  CryptoPP::CFB_Mode<CryptoPP::Rijndael>::Encryption cfbPeer(key.data(), 16, iv.data(), 1);
  cfbPeer.ProcessData(expected.data(), plain.data(), 37);
  EXPECT_TRUE(std::equal(cfb.begin(), cfb.begin() + 37, expected.begin()));
}

TEST(Cipher, ChecksumModesWriteNothingAndFollowTheData) {
  for (Byte mode = 5; mode <= 7; ++mode) {
    auto cipher = CreateAlgorithmCipher(5, "sum");
    cipher->SetMode(mode);
    const Bytes data = Random(100, 31);
    Bytes out(100, 0);
    cipher->EncryptBuffer(data.data(), out.data(), 100);
    EXPECT_EQ(out, Bytes(100, 0)) << int(mode);
    const Bytes sum(cipher->GetFeedback(), cipher->GetFeedback() + 16);
    EXPECT_NE(sum, Bytes(16, 0xFF));
    Bytes changed = data;
    changed[99] ^= 1;
    cipher->ResetChaining();
    cipher->EncryptBuffer(changed.data(), out.data(), 100);
    EXPECT_NE(Bytes(cipher->GetFeedback(), cipher->GetFeedback() + 16), sum) << int(mode);
  }
}

TEST(Cipher, ShortBuffersUseTheTailRuleOnly) {
  // Shorter than a block: the bytes are xored with E(vector), so flipping one input bit
  // flips exactly that output bit.
  auto cipher = CreateAlgorithmCipher(3, "tail");
  Bytes a(23, 0), b(23, 0);
  b[5] = 0x10;
  cipher->EncryptBuffer(a.data(), a.data(), 23);
  cipher->ResetChaining();
  cipher->EncryptBuffer(b.data(), b.data(), 23);
  for (size_t i = 0; i < 23; ++i) EXPECT_EQ(a[i] ^ b[i], i == 5 ? 0x10 : 0) << i;
}

TEST(Cipher, RefusesToCodeWithoutAKey) {
  TCipher_Rijndael cipher;
  Byte data[16] = {};
  try {
    cipher.EncryptBuffer(data, data, 16);
    FAIL();
  } catch (const ECipherException& e) {
    EXPECT_EQ(e.ErrorCode, 3);
    EXPECT_EQ(e.Message, "TCipher_Rijndael is not initialized call Init() or InitKey() before.");
  }
  EXPECT_THROW(cipher.DecryptBuffer(data, data, 16), ECipherException);
  EXPECT_THROW(cipher.BeginProcess(paEncode), ECipherException);
  // An empty password keys nothing at creation; keying from it later works.
  auto empty = CreateCipher<TCipher_Blowfish>("");
  EXPECT_FALSE(empty->GetStateFlag(1));
  empty->InitKeyFromPassword("", nullptr);
  EXPECT_NO_THROW(empty->EncryptBuffer(data, data, 16));
}

// BeginProcess of a cipher without a key raises ECipherException 3, whichever
// the action and whether or not the action is in the cipher's set; a keyed cipher starts
// every run, passing an action outside its set through.
TEST(Cipher, BeginProcessRefusesWithoutAKeyForEveryActionAndSet) {
  struct Case {
    TPAction action;
    TPActions set;
    bool keyed;
    bool raises;
  } cases[] = {
      {paEncode, paAll, false, true},          {paDecode, paAll, false, true},
      {paScramble, paAll, false, true},        {paCalc, paAll, false, true},
      {paWipe, paAll, false, true},            {paEncode, TPActions(1 << paDecode), false, true},
      {paDecode, TPActions(1 << paEncode), false, true}, {paCalc, 0, false, true},
      {paEncode, TPActions(1 << paDecode), true, false}, {paCalc, paAll, true, false},
  };
  for (const Case& c : cases) {
    TCipher_1DES cipher;
    if (c.keyed) cipher.InitKeyFromPassword("pw", nullptr);
    cipher.SetActions(c.set);
    Byte data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const auto run = [&] { cipher.ProcessBuffer(data, 12, c.action); };
    const std::string what = "action " + std::to_string(c.action) + " set " + std::to_string(c.set);
    if (!c.raises) {
      EXPECT_NO_THROW(run()) << what;
      continue;
    }
    try {
      run();
      ADD_FAILURE() << what;
    } catch (const ECipherException& e) {
      EXPECT_EQ(e.ErrorCode, 3) << what;
      EXPECT_EQ(e.Message, "TCipher_1DES is not initialized call Init() or InitKey() before.") << what;
    }
    EXPECT_EQ(data[0], 1) << what;  // nothing was coded
  }
}

TEST(Cipher, KeySetUpWipesAndTheVectorIsFixed) {
  const Bytes ff16(16, 0xFF);
  auto a = CreateAlgorithmCipher(6, "one");
  auto b = CreateCipher<TCipher_Twofish>("two");  // keyed once with the default hash first
  b->InitKeyFromPassword("one", b->GetVector());
  EXPECT_EQ(Bytes(a->GetVector(), a->GetVector() + 16), ff16);
  EXPECT_EQ(Bytes(b->GetVector(), b->GetVector() + 16), ff16);
  Bytes x = Random(50, 1), y = x;
  a->EncryptBuffer(x.data(), x.data(), 50);
  b->EncryptBuffer(y.data(), y.data(), 50);
  EXPECT_EQ(x, y);
  // The digest in the hash object does not stay readable after the key set-up.
  THash_RipeMD256 h;
  const std::string plainDigest = Digest(h, "one");
  EXPECT_NE(ToHex(a->GetHashObject().GetDigest(), 32), plainDigest);
  // Without an initial vector the vector is the wiped block encrypted once.
  TCipher_Rijndael raw;
  const Bytes key(16, 1);
  raw.SetupKey(key.data(), 16, nullptr);
  CryptoPP::Rijndael::Encryption aes(key.data(), 16);
  Bytes e = ff16;
  aes.ProcessBlock(e.data());
  EXPECT_EQ(Bytes(raw.GetVector(), raw.GetVector() + 16), e);
  raw.Wipe();
  EXPECT_FALSE(raw.GetStateFlag(1));
}

TEST(Cipher, HashClassSelection) {
  TCipher_Square cipher;
  EXPECT_STREQ(cipher.GetHashClass().Name, "THash_RipeMD256");
  THash* first = &cipher.GetHashObject();
  cipher.SelectHashClass(&THash_RipeMD256::Class());
  EXPECT_EQ(&cipher.GetHashObject(), first);
  cipher.SelectHashClass(&THash_MD4::Class());
  EXPECT_STREQ(cipher.GetHashObject().GetClass().Name, "THash_MD4");
  cipher.SelectHashClass(nullptr);
  EXPECT_STREQ(cipher.GetHashClass().Name, "THash_RipeMD256");
}

TEST(Cipher, TripleDesClassesDescendFromSingleDes) {
  // Code that holds any DES cipher as a TCipher_1DES reaches the triple ones too.
  std::vector<std::shared_ptr<TCipher>> ciphers = {std::make_shared<TCipher_3DES>(), std::make_shared<TCipher_3TDES>()};
  for (const auto& cipher : ciphers) {
    SCOPED_TRACE(cipher->ClassName());
    EXPECT_NE(dynamic_cast<TCipher_1DES*>(cipher.get()), nullptr);
    // Still the triple construction in every mode: a round trip and not the single cipher.
    const Bytes key = Random(24, 3), plain = Random(61, 4);
    for (Byte mode = 0; mode <= 4; ++mode) {
      cipher->SetupKey(key.data(), 24, nullptr);
      cipher->SetMode(mode);
      Bytes coded = plain;
      cipher->EncryptBuffer(coded.data(), coded.data(), Integer(coded.size()));
      EXPECT_NE(coded, plain) << int(mode);
      cipher->ResetChaining();
      cipher->DecryptBuffer(coded.data(), coded.data(), Integer(coded.size()));
      EXPECT_EQ(coded, plain) << int(mode);
    }
  }
}

// Records which of the library's overridable operations a key set-up and a coding run reach.
class RecordingRijndael : public TCipher_Rijndael {
 public:
  std::string calls;
  void SetStateFlag(Integer index, bool value) override {
    calls += "flag" + std::to_string(index) + (value ? "+ " : "- ");
    TCipher_Rijndael::SetStateFlag(index, value);
  }
  void FinishKeySetup(const void* iv) override {
    calls += "finish ";
    TCipher_Rijndael::FinishKeySetup(iv);
  }
  void SetupKey(const void* key, Integer length, const void* iv) override {
    calls += "setup ";
    TCipher_Rijndael::SetupKey(key, length, iv);
  }
  void ResetChaining() override {
    calls += "reset ";
    TCipher_Rijndael::ResetChaining();
  }
  Integer ProcessBuffer(void* buffer, Integer size, TPAction action) override {
    calls += "buffer ";
    return TCipher_Rijndael::ProcessBuffer(buffer, size, action);
  }
};

TEST(Cipher, KeySetUpAndCodingGoThroughTheOverridableOperations) {
  RecordingRijndael cipher;
  cipher.InitKeyFromPassword("pw", cipher.GetVector());
  EXPECT_EQ(cipher.calls, "setup flag1- finish flag1+ reset flag0+ ");
  cipher.calls.clear();
  TProtection& protection = cipher;
  Bytes text = Random(20, 5);
  protection.ProcessString(AnsiString(text.begin(), text.end()), paEncode, 16);
  EXPECT_EQ(cipher.calls, "buffer reset reset ");
}

TEST(Cipher, RegistryHoldsRijndaelFromStart) {
  const auto& registry = CipherRegistry();
  ASSERT_EQ(registry.size(), 1u);
  const AnsiString& text = registry[0].Text;
  const size_t equals = text.find('=');
  ASSERT_NE(equals, AnsiString::npos);
  EXPECT_EQ(text.substr(0, equals), "Rijndael");
  EXPECT_FALSE(text.substr(equals + 1).empty());
  EXPECT_STREQ(registry[0].Create()->ClassName(), "TCipher_Rijndael");
}

}  // namespace

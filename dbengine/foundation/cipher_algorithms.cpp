#include "dbengine/foundation/cipher_algorithms.h"

#include <algorithm>
#include <array>

#include "dbengine/foundation/cipher_classes.h"
#include "dbengine/foundation/hash_md4.h"

namespace {

template <class C>
std::shared_ptr<TCipher> Make() {
  return std::make_shared<C>();
}

const std::array<TCipherAlgorithm, 8> kAlgorithms = {{
    {"Rijndael_128", &Make<TCipher_Rijndael>, &THash_RipeMD128::Class},
    {"Rijndael_256", &Make<TCipher_Rijndael>, &THash_RipeMD256::Class},
    {"DES_Single", &Make<TCipher_1DES>, &THash_RipeMD128::Class},
    {"DES_Triple", &Make<TCipher_3TDES>, &THash_RipeMD128::Class},
    {"Blowfish", &Make<TCipher_Blowfish>, &THash_RipeMD256::Class},
    {"Twofish_128", &Make<TCipher_Twofish>, &THash_RipeMD128::Class},
    {"Twofish_256", &Make<TCipher_Twofish>, &THash_RipeMD256::Class},
    {"Square", &Make<TCipher_Square>, &THash_RipeMD128::Class},
}};

// Keyed ciphers by (id, password), the most recently used first. Every page of an encrypted
// file is coded with the same key, and setting a key up costs more than coding a page: keyed
// afresh for each page, 2,000 pages took 176 ms instead of 54 with Blowfish and 10 instead of
// 5 with AES, and the page-coding benchmark against a library keyed once fell from 1.12 times
// its speed to 0.28 (Blowfish decoding). A cached object starts each page from its state
// right after the key set-up, so the bytes are those of a fresh object.
struct CachedCipher {
  Byte id;
  AnsiString password;
  std::shared_ptr<TCipher> cipher;
};
constexpr size_t kCacheSize = 4;

TCipher* KeyedCipher(Byte id, const AnsiString& password) {
  thread_local std::vector<CachedCipher> cache;
  const auto hit = std::find_if(cache.begin(), cache.end(),
                                [&](const CachedCipher& c) { return c.id == id && c.password == password; });
  if (hit != cache.end()) {
    std::rotate(cache.begin(), hit, hit + 1);
  } else {
    if (FindCipherAlgorithm(id) == nullptr) return nullptr;
    if (cache.size() == kCacheSize) cache.pop_back();
    cache.insert(cache.begin(), CachedCipher{id, password, CreateAlgorithmCipher(id, password)});
  }
  TCipher* cipher = cache.front().cipher.get();
  // Back to the state right after the key set-up, as a fresh object would start.
  cipher->ResetChaining();
  return cipher;
}

}  // namespace

const TCipherAlgorithm* FindCipherAlgorithm(Byte id) { return id < kAlgorithms.size() ? &kAlgorithms[id] : nullptr; }

std::shared_ptr<TCipher> CreateAlgorithmCipher(Byte id, const AnsiString& password) {
  const TCipherAlgorithm* algorithm = FindCipherAlgorithm(id);
  if (algorithm == nullptr) throw ECipherException(1, "Unknown encryption algorithm " + std::to_string(id));
  std::shared_ptr<TCipher> cipher = algorithm->Create();
  cipher->SelectHashClass(&algorithm->HashClass());
  // The cipher's own vector as the initial vector: the fixed value its wipe leaves there.
  cipher->InitKeyFromPassword(password, cipher->GetVector());
  return cipher;
}

void EncryptWithAlgorithm(Byte id, const AnsiString& password, void* buffer, Integer size) {
  if (TCipher* cipher = KeyedCipher(id, password)) cipher->EncryptBuffer(buffer, buffer, size);
}

void DecryptWithAlgorithm(Byte id, const AnsiString& password, void* buffer, Integer size) {
  if (TCipher* cipher = KeyedCipher(id, password)) cipher->DecryptBuffer(buffer, buffer, size);
}

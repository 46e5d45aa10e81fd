#include "dbengine/foundation/hash_md4.h"

#include <bit>
#include <cstring>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md4.h>
#include <crypto++/ripemd.h>

static_assert(std::endian::native == std::endian::little, "digest words are read as little-endian bytes");

namespace {

template <class H>
const THashClass& ClassOf(const char* name, Integer digestSize) {
  static const THashClass c{name, digestSize, []() -> std::shared_ptr<THash> { return std::make_shared<H>(); }};
  return c;
}

}  // namespace

THash_MD4::THash_MD4() { Start(); }

THash_MD4::~THash_MD4() {
  // The digest may be key material: clear it where the compiler cannot drop the stores.
  volatile Cardinal* p = digest_.data();
  for (size_t i = 0; i < digest_.size(); ++i) p[i] = 0;
}

void THash_MD4::Start() {
  count_ = 0;
  buffer_.fill(0);
  digest_.fill(0);
  CryptoPP::Weak1::MD4::InitState(digest_.data());
}

void THash_MD4::Update(const void* data, Integer size) {
  if (size <= 0) return;
  const auto* p = static_cast<const Byte*>(data);
  size_t used = count_ % 64;
  count_ += static_cast<Cardinal>(size);
  size_t left = size_t(size);
  Cardinal words[16];
  if (used > 0) {
    const size_t n = std::min(left, 64 - used);
    std::memcpy(buffer_.data() + used, p, n);
    p += n;
    left -= n;
    used += n;
    if (used < 64) return;
    std::memcpy(words, buffer_.data(), 64);
    CompressBlock(words);
  }
  for (; left >= 64; p += 64, left -= 64) {
    std::memcpy(words, p, 64);
    CompressBlock(words);
  }
  std::memcpy(buffer_.data(), p, left);
}

void THash_MD4::Finish() {
  const size_t used = count_ % 64;
  buffer_[used] = 0x80;
  std::memset(buffer_.data() + used + 1, 0, 63 - used);
  Cardinal words[16];
  if (used >= 56) {
    std::memcpy(words, buffer_.data(), 64);
    CompressBlock(words);
    buffer_.fill(0);
  }
  const UInt64 bits = UInt64{count_} * 8;
  std::memcpy(buffer_.data() + 56, &bits, 8);
  std::memcpy(words, buffer_.data(), 64);
  CompressBlock(words);
  buffer_.fill(0);
}

void THash_MD4::CompressBlock(const Cardinal* block) { CryptoPP::Weak1::MD4::Transform(digest_.data(), block); }

const THashClass& THash_MD4::Class() { return ClassOf<THash_MD4>("THash_MD4", 16); }
const THashClass& THash_MD4::GetClass() const { return Class(); }

void THash_RipeMD128::CompressBlock(const Cardinal* block) {
  CryptoPP::RIPEMD128::Transform(DigestWords().data(), block);
}

const THashClass& THash_RipeMD128::Class() { return ClassOf<THash_RipeMD128>("THash_RipeMD128", 16); }
const THashClass& THash_RipeMD128::GetClass() const { return Class(); }

void THash_RipeMD256::Start() {
  THash_MD4::Start();
  CryptoPP::RIPEMD256::InitState(DigestWords().data());
}

void THash_RipeMD256::CompressBlock(const Cardinal* block) {
  CryptoPP::RIPEMD256::Transform(DigestWords().data(), block);
}

const THashClass& THash_RipeMD256::Class() { return ClassOf<THash_RipeMD256>("THash_RipeMD256", 32); }
const THashClass& THash_RipeMD256::GetClass() const { return Class(); }

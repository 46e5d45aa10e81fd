// Damaged stored data must never crash, hang, over-read or over-allocate: thousands of
// random and bit-flipped inputs (fixed seeds, so failures repeat) for the decompression
// dispatch and the BLOB chain reader. Run under AddressSanitizer in CI.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/blob_stream.h"
#include "dbengine/foundation/compression.h"

namespace {

using Bytes = std::vector<Byte>;

Bytes Text(std::size_t n, std::mt19937& rng) {
  static const char* words[] = {"mail ", "x@y.cn ", "name,", "|", "\r\n", "zzzzzzzz", "0123456789"};
  Bytes v;
  while (v.size() < n) {
    const char* w = words[rng() % 7];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  v.resize(n);
  return v;
}

// One of several kinds of damage, chosen by the generator.
void Damage(Bytes& v, std::mt19937& rng) {
  if (v.empty()) return;
  switch (rng() % 5) {
    case 0:  // a single bit
      v[rng() % v.size()] ^= static_cast<Byte>(1u << (rng() % 8));
      break;
    case 1:  // a few random bytes
      for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) v[rng() % v.size()] = static_cast<Byte>(rng());
      break;
    case 2:  // truncated
      v.resize(rng() % v.size());
      break;
    case 3:  // a run overwritten with one value
    {
      const std::size_t at = rng() % v.size();
      const std::size_t n = std::min<std::size_t>(v.size() - at, 1 + rng() % 16);
      std::memset(v.data() + at, static_cast<int>(rng() % 256), n);
      break;
    }
    default:  // entirely random
      for (auto& b : v) b = static_cast<Byte>(rng());
  }
}

TEST(Robustness, DecompressionOfDamagedInputFailsCleanly) {
  std::mt19937 rng(20261212);
  Integer failures = 0;
  for (int round = 0; round < 3000; ++round) {
    const Byte alg = round % 2 ? caZLIB : caBZIP;
    const Bytes original = Text(1 + rng() % 3000, rng);
    void* packed = nullptr;
    Integer packedSize = 0;
    ASSERT_TRUE(ABSCompressBuffer(alg, alg == caBZIP ? 1 : 6, original.data(), static_cast<Integer>(original.size()),
                                  packed, packedSize));
    Bytes input(static_cast<Byte*>(packed), static_cast<Byte*>(packed) + packedSize);
    FreeCodecBuffer(packed);
    Damage(input, rng);
    const Integer expectations[] = {static_cast<Integer>(original.size()), 0, static_cast<Integer>(rng() % 100 + 1)};
    const Integer expected = expectations[rng() % 3];
    void* out = nullptr;
    Integer outSize = expected;
    const bool ok = ABSDecompressBuffer(alg, input.data(), static_cast<Integer>(input.size()), out, outSize);
    if (ok) {
      ASSERT_NE(out, nullptr);
      ASSERT_GT(outSize, 0);
      if (expected > 0) {
        ASSERT_LE(outSize, expected) << round;
      }
    } else {
      ASSERT_EQ(out, nullptr);
      ASSERT_EQ(outSize, 0);
      ++failures;
    }
    FreeCodecBuffer(out);
  }
  EXPECT_GT(failures, 1000);  // the damage really reached the decoders
}

// A chain of a few blocks, damaged anywhere (headers, data, descriptor), then opened, read
// whole and appended to: only the engine's own exceptions may come out.
TEST(Robustness, DamagedBLOBChainsRaiseOnlyEngineErrors) {
  std::mt19937 rng(7);
  Integer opened = 0, raised = 0;
  for (int round = 0; round < 3000; ++round) {
    const Byte alg = round % 3 == 0 ? caBZIP : caZLIB;
    const Integer blockSize = 50 + static_cast<Integer>(rng() % 200);
    const Bytes value = Text(rng() % 1200, rng);
    Bytes stored;
    TABSBLOBDescriptor d;
    {
      TABSMemoryStream base;
      TABSBLOBDescriptor fresh;
      fresh.Algorithm = alg;
      fresh.Mode = 1;
      fresh.BlockSize = blockSize;
      TABSCompressedBLOBStream s(base, fresh, true);
      if (!value.empty()) s.WriteBuffer(value.data(), static_cast<Integer>(value.size()));
      d = s.GetDescriptor();
      stored.resize(static_cast<std::size_t>(base.GetSize()));
      base.SetPosition(0);
      if (!stored.empty()) base.ReadBuffer(stored.data(), static_cast<Integer>(stored.size()));
    }
    switch (rng() % 4) {
      case 0:
      case 1:
        Damage(stored, rng);
        break;
      case 2: {  // the descriptor instead
        Bytes raw(sizeof d);
        std::memcpy(raw.data(), &d, sizeof d);
        raw[rng() % 28] ^= static_cast<Byte>(1u << (rng() % 8));
        std::memcpy(&d, raw.data(), sizeof d);
        break;
      }
      default:  // a header field set to an extreme value
        if (stored.size() >= 20) {
          const Integer extremes[] = {0, -1, 1, 0x7FFFFFFF, static_cast<Integer>(0x80000000u), blockSize + 1};
          const Integer v = extremes[rng() % 6];
          std::memcpy(stored.data() + (rng() % 3) * 4, &v, 4);
        }
    }
    TABSMemoryStream base;
    if (!stored.empty()) base.WriteBuffer(stored.data(), static_cast<Integer>(stored.size()));
    try {
      TABSCompressedBLOBStream s(base, d, false);
      ++opened;
      ASSERT_LE(s.GetSize(), Int64{1} << 32);
      Bytes back(static_cast<std::size_t>(std::min<Int64>(s.GetSize(), 1 << 20)));
      if (!back.empty()) {
        ASSERT_EQ(s.Read(back.data(), static_cast<Integer>(back.size())), static_cast<Integer>(back.size()));
      }
      s.Seek(0, soEnd);
      s.Write("tail", 4);
      s.SetSize(s.GetSize() / 2);
    } catch (const EABSException&) {
      ++raised;
    }
  }
  EXPECT_GT(opened, 100);
  EXPECT_GT(raised, 1000);
}

}  // namespace

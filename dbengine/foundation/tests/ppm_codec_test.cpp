#include "dbengine/foundation/ppm_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbengine/foundation/compression.h"
#include "dbengine/foundation/ppm_model.h"

namespace {

using Bytes = std::vector<Byte>;

constexpr Integer kOrder[] = {2, 3, 4, 5, 7, 8, 10, 13, 16};
constexpr Integer kMemory[] = {2, 3, 7, 16, 22, 25, 40, 100, 100};

// English-like text: words of skewed frequency in sentences with punctuation and line
// breaks, so that longer contexts pay off as they do on real text.
Bytes EnglishText(std::size_t n, unsigned seed = 1) {
  static const char* words[] = {"the",     "of",      "and",     "to",       "a",       "in",     "that",   "is",
                                "was",     "he",      "for",     "it",       "with",    "as",     "his",    "on",
                                "be",      "at",      "by",      "had",      "address", "list",   "message", "sender",
                                "receive", "mailbox", "domain",  "customer", "server",  "letter", "reply",  "company",
                                "office",  "account", "question", "morning", "evening", "number", "report", "public"};
  constexpr std::size_t kWords = sizeof(words) / sizeof(words[0]);
  std::mt19937 rng(seed);
  std::string s;
  bool capital = true;
  while (s.size() < n) {
    // Squaring a uniform draw favours the first words, as common words dominate text.
    const double u = static_cast<double>(rng()) / 4294967296.0;
    std::string w = words[static_cast<std::size_t>(u * u * kWords)];
    if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    s += w;
    capital = false;
    const unsigned r = rng() % 20;
    if (r == 0) {
      s += ".\n";
      capital = true;
    } else if (r < 3) {
      s += ". ";
      capital = true;
    } else if (r == 3) {
      s += ", ";
    } else {
      s += ' ';
    }
  }
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

Bytes Random(std::size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<Byte>(rng());
  return v;
}

// PPMCompress into a buffer of the size the dispatch allocates.
Bytes Pack(const Bytes& in, Integer memory, Integer order) {
  Bytes out(in.size() + in.size() / 20 + 50);
  const Integer n = PPMCompress(in.data(), static_cast<Integer>(in.size()), out.data(), static_cast<Integer>(out.size()),
                                memory, order);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// PPMDecompress with an expected size; the result holds the bytes produced (empty on 0).
Bytes Unpack(const Bytes& packed, std::size_t expected) {
  Bytes out(expected);
  const Integer n = PPMDecompress(packed.data(), static_cast<Integer>(packed.size()), out.data(),
                                  static_cast<Integer>(expected));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::uint32_t Header(const Bytes& packed) {
  return packed[0] | (packed[1] << 8) | (packed[2] << 16) | (std::uint32_t{packed[3]} << 24);
}

TEST(PPMCompress, OneByteWithModeOneHasItsHeaderAndRoundTrips) {
  const Bytes in = {'x'};
  const Bytes packed = Pack(in, 2, 2);
  ASSERT_GT(packed.size(), 4u);
  EXPECT_EQ(Header(packed), 0x6011u);
  EXPECT_EQ(Unpack(packed, 1), in);
}

// Every mode's header, and a text round trip through each mode's order and memory.
TEST(PPMCompress, TextRoundTripsInEveryMode) {
  const Bytes in = EnglishText(150000, 7);
  for (int mode = 1; mode <= 9; ++mode) {
    const Bytes packed = Pack(in, kMemory[mode - 1], kOrder[mode - 1]);
    ASSERT_GT(packed.size(), 4u) << mode;
    const std::uint32_t expected = static_cast<std::uint32_t>(kOrder[mode - 1] - 1) |
                                   (static_cast<std::uint32_t>(kMemory[mode - 1] - 1) << 4) | 0x6000u;
    EXPECT_EQ(Header(packed), expected) << mode;
    EXPECT_LT(packed.size(), in.size() / 3) << mode;
    EXPECT_EQ(Unpack(packed, in.size()), in) << mode;
  }
  EXPECT_EQ(Header(Pack(in, 22, 7)), 0x6156u);
}

// A megabyte of random bytes; a quarter of it under the sanitizers, which slow the model
// down tenfold (the small model restarts after some 70 KB, so restarts are still covered).
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kRandomSize = 262144;
#else
constexpr std::size_t kRandomSize = 1048576;
#endif

TEST(PPMCompress, RandomMegabyteRoundTripsWithTheLargestModel) {
  const Bytes in = Random(kRandomSize, 5);
  const Bytes packed = Pack(in, 100, 16);
  ASSERT_GT(packed.size(), 0u);
  EXPECT_EQ(Unpack(packed, in.size()), in);
}

// 2 MB of model memory (mode 1) do not hold an order-2 model of random bytes: the model
// restarts on the way, on both sides alike.
TEST(PPMModel, SmallMemoryRestartsTheModelOnRandomData) {
  const Bytes in = Random(kRandomSize, 5);
  ppm::SubAllocator heap;
  ASSERT_TRUE(heap.Start(2));
  ppm::Model model(heap, 2);
  Bytes out(in.size() + in.size() / 20 + 50);
  ppm::RangeEncoder rc(out.data(), out.size());
  for (Byte b : in) model.EncodeSymbol(rc, b);
  model.EncodeSymbol(rc, -1);
  rc.Flush();
  ASSERT_FALSE(rc.Failed());
  EXPECT_GT(model.Restarts(), 0);

  ppm::SubAllocator heap2;
  ASSERT_TRUE(heap2.Start(2));
  ppm::Model decoder(heap2, 2);
  ppm::RangeDecoder rd(out.data(), rc.Size());
  Bytes back;
  for (int c; (c = decoder.DecodeSymbol(rd)) >= 0;) back.push_back(static_cast<Byte>(c));
  EXPECT_EQ(back, in);
  EXPECT_EQ(decoder.Restarts(), model.Restarts());
  EXPECT_FALSE(rd.Overrun());
}

// Long runs and a single repeated byte drive the binary contexts and the frequency
// rescaling; a text with all byte values mixes the high-bit flag in.
TEST(PPMCompress, SkewedInputsRoundTrip) {
  Bytes runs;
  std::mt19937 rng(3);
  while (runs.size() < 200000) runs.insert(runs.end(), 1 + rng() % 3000, static_cast<Byte>(rng() % 4));
  Bytes mixed = EnglishText(100000, 9);
  for (std::size_t i = 0; i < mixed.size(); i += 7) mixed[i] = static_cast<Byte>(0x80 + i % 128);
  const Bytes cases[] = {Bytes(300000, 'a'), runs, mixed, Bytes(256 * 64, 0)};
  for (const Bytes& in : cases)
    for (int mode : {1, 5, 9}) {
      const Bytes packed = Pack(in, kMemory[mode - 1], kOrder[mode - 1]);
      ASSERT_GT(packed.size(), 0u) << mode;
      EXPECT_EQ(Unpack(packed, in.size()), in) << mode;
    }
}

TEST(PPMCompress, EmptyInputIsOnlyTheHeaderAndTheEndMarker) {
  Bytes out(64);
  const Integer n = PPMCompress(nullptr, 0, out.data(), 64, 2, 2);
  ASSERT_GT(n, 4);
  out.resize(static_cast<std::size_t>(n));
  Byte sink = 0;
  EXPECT_EQ(PPMDecompress(out.data(), n, &sink, 1), 0);
}

TEST(PPMCompress, RefusesParametersOutsideItsRange) {
  const Bytes in = EnglishText(100);
  Bytes out(200);
  struct Case {
    Integer memory, order, capacity;
  } cases[] = {{0, 5, 200}, {257, 5, 200}, {2, 1, 200}, {2, 17, 200}, {2, 5, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(PPMCompress(in.data(), 100, out.data(), c.capacity, c.memory, c.order), 0)
        << c.memory << " " << c.order << " " << c.capacity;
}

// Output that would not fit fails the call, and nothing is written beyond the capacity.
TEST(PPMCompress, NeverWritesPastItsCapacity) {
  const Bytes in = Random(10000, 2);
  Bytes out(in.size() * 2, 0xEE);
  const Integer capacity = 5000;
  EXPECT_EQ(PPMCompress(in.data(), 10000, out.data(), capacity, 2, 2), 0);
  for (std::size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
}

TEST(PPMDecompress, RefusesHeadersOfAnotherVariant) {
  const Bytes in = EnglishText(1000);
  const Bytes packed = Pack(in, 2, 2);
  for (std::uint32_t variant : {0u, 5u, 7u, 15u}) {
    Bytes other = packed;
    other[1] = static_cast<Byte>((other[1] & 0x0F) | (variant << 4));
    EXPECT_TRUE(Unpack(other, in.size()).empty()) << variant;
  }
  Bytes highBits = packed;
  highBits[2] = 1;
  EXPECT_TRUE(Unpack(highBits, in.size()).empty());
  Bytes orderOne = packed;
  orderOne[0] &= 0xF0;  // order 1: below the model's minimum
  EXPECT_TRUE(Unpack(orderOne, in.size()).empty());
}

// The expected size bounds the output: more decoded bytes fail the call; fewer are
// reported as they are.
TEST(PPMDecompress, ExpectedSizeBoundsTheOutput) {
  const Bytes in = EnglishText(5000);
  const Bytes packed = Pack(in, 7, 4);
  Bytes guarded(in.size() + 16, 0xEE);
  EXPECT_EQ(PPMDecompress(packed.data(), static_cast<Integer>(packed.size()), guarded.data(), 4999), 0);
  for (std::size_t i = 4999; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 0xEE) << i;
  EXPECT_EQ(Unpack(packed, 6000), in);
}

// Damaged streams give failure or wrong bytes, never a crash, a hang or a write past the
// output (the sanitizer run checks the memory side). A truncated stream always fails: the
// decoder would need bytes beyond its end.
TEST(PPMDecompress, DamagedStreamsEndSafely) {
  const Bytes in = EnglishText(4000, 11);
  const Bytes packed = Pack(in, 3, 3);
  ASSERT_GT(packed.size(), 16u);
  struct Case {
    Bytes data;
    bool truncated;
  };
  std::vector<Case> cases;
  for (std::size_t n = 4; n < packed.size(); n += 1 + packed.size() / 60)
    cases.push_back({Bytes(packed.begin(), packed.begin() + n), true});
  cases.push_back({Bytes(packed.begin(), packed.end() - 1), true});
  std::mt19937 rng(1234);
  for (int i = 0; i < 200; ++i) {
    Bytes d = packed;
    for (unsigned flips = 1 + rng() % 3; flips; --flips) {
      const std::size_t at = 4 + rng() % (d.size() - 4);
      d[at] = static_cast<Byte>(d[at] ^ (1u << (rng() % 8)));
    }
    cases.push_back({std::move(d), false});
  }
  for (int i = 0; i < 50; ++i) {
    Bytes d = Random(4 + rng() % 200, 100 + i);
    std::memcpy(d.data(), packed.data(), 4);
    cases.push_back({std::move(d), false});
  }
  int wrong = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Bytes& d = cases[k].data;
    Bytes out(in.size() + 8, 0xEE);
    const Integer n = PPMDecompress(d.data(), static_cast<Integer>(d.size()), out.data(), static_cast<Integer>(in.size()));
    ASSERT_GE(n, 0) << k;
    ASSERT_LE(n, static_cast<Integer>(in.size())) << k;
    for (std::size_t i = in.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << k;
    if (cases[k].truncated) {
      EXPECT_EQ(n, 0) << k;
    }
    wrong += n == 0 || Bytes(out.begin(), out.begin() + n) != in;
  }
  // A flip may, rarely, leave the coded value within its final interval; nearly all show.
  EXPECT_GE(wrong, static_cast<int>(cases.size()) - 5);
}

// Blocks of mixed classes taken until the heap is used up never overlap, stay inside the
// units area and use the reserve; freed blocks come back for smaller requests.
TEST(PPMSubAllocator, BlocksNeverOverlapAndTheReserveIsUsed) {
  ppm::SubAllocator heap;
  ASSERT_TRUE(heap.Start(1));
  const std::uint32_t unitsStart = heap.UnitsStart(), unitsEnd = heap.UnitsEnd();
  std::mt19937 rng(8);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;  // offset, bytes
  auto take = [&](bool context, unsigned indx) {
    const std::uint32_t at = context ? heap.AllocContext() : heap.AllocUnits(indx);
    if (at) blocks.emplace_back(at, (context ? 1 : ppm::SubAllocator::I2U(indx)) * ppm::kUnitSize);
    return at != 0;
  };
  std::uint64_t taken = 0;
  for (int i = 0; take(rng() % 4 == 0, rng() % ppm::kNumIndexes); ++i)
    if (i % 5 == 0) {  // give one back now and then, as the model does
      const auto [at, bytes] = blocks[rng() % blocks.size()];
      blocks.erase(std::find(blocks.begin(), blocks.end(), std::make_pair(at, bytes)));
      heap.FreeUnits(at, bytes / ppm::kUnitSize);
    }
  for (const auto& b : blocks) taken += b.second;
  std::sort(blocks.begin(), blocks.end());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_GE(blocks[i].first, unitsStart);
    ASSERT_LE(blocks[i].first + blocks[i].second, unitsEnd);
    if (i > 0) {
      ASSERT_LE(blocks[i - 1].first + blocks[i - 1].second, blocks[i].first);
    }
  }
  EXPECT_LT(blocks.front().first, unitsStart + ppm::kReserveUnits * ppm::kUnitSize);
  // Splitting wastes little: most of the units area is in use when the heap gives up.
  EXPECT_GT(taken, unitsEnd - unitsStart - 64 * 1024) << taken;
}

TEST(ABSCompressBuffer, PPMRoundTripsThroughTheDispatch) {
  const Bytes in = EnglishText(120000, 4);
  for (Byte mode : {1, 5, 9}) {
    void* packed = nullptr;
    Integer packedSize = 0;
    ASSERT_TRUE(ABSCompressBuffer(caPPM, mode, in.data(), static_cast<Integer>(in.size()), packed, packedSize)) << +mode;
    void* out = nullptr;
    Integer outSize = static_cast<Integer>(in.size());
    EXPECT_TRUE(ABSDecompressBuffer(caPPM, packed, packedSize, out, outSize)) << +mode;
    EXPECT_EQ(Bytes(static_cast<Byte*>(out), static_cast<Byte*>(out) + outSize), in) << +mode;
    FreeCodecBuffer(packed);
    FreeCodecBuffer(out);
  }
  void* packed = nullptr;
  Integer packedSize = 0;
  EXPECT_FALSE(ABSCompressBuffer(caPPM, 10, in.data(), 100, packed, packedSize));
  EXPECT_EQ(packed, nullptr);
}

// On text the context model beats deflate at its best level clearly.
TEST(PPMCompress, CompressesTextClearlyBetterThanZlib) {
  const Bytes in = EnglishText(500000, 6);
  const Bytes packed = Pack(in, 22, 7);
  Bytes z(compressBound(static_cast<uLong>(in.size())));
  uLongf zSize = static_cast<uLongf>(z.size());
  ASSERT_EQ(compress2(z.data(), &zSize, in.data(), static_cast<uLong>(in.size()), 9), Z_OK);
  EXPECT_LT(static_cast<double>(packed.size()), 0.8 * static_cast<double>(zSize))
      << "ppm " << packed.size() << " zlib " << zSize;
}

}  // namespace

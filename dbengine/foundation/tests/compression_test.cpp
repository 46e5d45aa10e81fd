#include "dbengine/foundation/compression.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "dbengine/foundation/crc32.h"

namespace {

using Bytes = std::vector<Byte>;

// Text-like data: compressible, but not trivially.
Bytes Text(std::size_t n, unsigned seed = 1) {
  static const char* words[] = {"alpha ", "beta@example.com ", "gamma, ", "delta|", "epsilon;\r\n", "zeta "};
  std::mt19937 rng(seed);
  Bytes v;
  while (v.size() < n) {
    const char* w = words[rng() % 6];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  v.resize(n);
  return v;
}

Bytes Random(std::size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<Byte>(rng());
  return v;
}

struct Output {
  void* buf = nullptr;
  Integer size = 0;
  ~Output() { FreeCodecBuffer(buf); }
  Bytes bytes() const { return Bytes(static_cast<Byte*>(buf), static_cast<Byte*>(buf) + size); }
};

bool Compress(Byte alg, Byte mode, const Bytes& in, Output& out) {
  return ABSCompressBuffer(alg, mode, in.data(), static_cast<Integer>(in.size()), out.buf, out.size);
}

bool Decompress(Byte alg, const Bytes& in, Integer expected, Output& out) {
  out.size = expected;
  return ABSDecompressBuffer(alg, in.data(), static_cast<Integer>(in.size()), out.buf, out.size);
}

TEST(CompressionAlgorithmFromName, MatchesTheFourNamesWithoutRegardToCase) {
  struct Case {
    const char* name;
    Byte id;
  } cases[] = {{"NONE", 0}, {"zlib", 1}, {"Bzip", 2}, {"pPm", 3}, {"", 0}, {"ZLIB ", 0}, {"LZMA", 0}, {"ppmd", 0}};
  for (const auto& c : cases) EXPECT_EQ(CompressionAlgorithmFromName(c.name), c.id) << c.name;
}

TEST(ComputeCRC32, IsTheRawRegisterStartedFromZero) {
  EXPECT_EQ(ComputeCRC32(0, "abc", 3), 0xCA6598D0u);
  EXPECT_EQ(ComputeCRC32(0x1234, nullptr, 10), 0x1234u);
  EXPECT_EQ(ComputeCRC32(0x1234, "abc", 0), 0x1234u);
  EXPECT_EQ(ComputeCRC32(0x1234, "abc", -1), 0x1234u);
}

// zlib's crc32 complements the register on the way in and out, so started from all ones
// and complemented it yields the raw register started from zero. Every size up to 300 and
// odd offsets cover the folding of 64- and 16-byte blocks, the table loop and their tails.
TEST(ComputeCRC32, AgreesWithZlibAtEverySizeAndAlignmentAndInPieces) {
  const Bytes data = Random(5000, 7);
  std::vector<std::size_t> sizes;
  for (std::size_t n = 1; n <= 300; ++n) sizes.push_back(n);  // every tail of both loops
  for (std::size_t n : {1000u, 4096u, 4993u}) sizes.push_back(n);
  for (std::size_t offset : {0u, 1u, 3u, 7u})
    for (std::size_t size : sizes) {
      const Byte* p = data.data() + offset;
      const auto zlib = ~static_cast<Cardinal>(crc32(0xFFFFFFFFu, p, static_cast<uInt>(size)));
      EXPECT_EQ(ComputeCRC32(0, p, static_cast<Integer>(size)), zlib) << offset << "+" << size;
    }
  const Cardinal whole = ComputeCRC32(0, data.data(), 5000);
  const Cardinal first = ComputeCRC32(0, data.data(), 1234);
  EXPECT_EQ(ComputeCRC32(first, data.data() + 1234, 5000 - 1234), whole);
}

TEST(ABSCompressBuffer, RefusesNothingToDoAndModesTheCodecRefuses) {
  const Bytes in = Text(100);
  struct Case {
    const char* name;
    Byte alg, mode;
    Integer size;
  } cases[] = {
      {"algorithm NONE", caNone, 5, 100}, {"empty input", caZLIB, 5, 0},   {"negative size", caZLIB, 5, -1},
      {"BZIP mode 0", caBZIP, 0, 100},    {"BZIP mode 10", caBZIP, 10, 100}, {"ZLIB mode 10", caZLIB, 10, 100},
      {"unknown id", 4, 5, 100},          {"PPM mode 0", caPPM, 0, 100},
  };
  for (const auto& c : cases) {
    Output out;
    out.size = 77;
    EXPECT_FALSE(ABSCompressBuffer(c.alg, c.mode, in.data(), c.size, out.buf, out.size)) << c.name;
    EXPECT_EQ(out.buf, nullptr) << c.name;
    EXPECT_EQ(out.size, 0) << c.name;
  }
}

// Every mode of both library codecs, over sizes on both sides of the 10000-byte initial
// estimate of inflate and the 256-byte growth steps, with compressible and random data
// (whose output outgrows the first estimate), decompressed with the exact expected size and
// with 0 (unknown).
TEST(ABSCompressBuffer, RoundTripsEveryAlgorithmModeAndSize) {
  for (Byte alg : {caZLIB, caBZIP})
    for (Byte mode = alg == caBZIP ? 1 : 0; mode <= 9; ++mode)
      for (std::size_t size : {1u, 255u, 256u, 9999u, 10001u, 70000u})
        for (bool random : {false, true}) {
          SCOPED_TRACE(testing::Message() << int(alg) << "/" << int(mode) << "/" << size << (random ? " random" : ""));
          const Bytes in = random ? Random(size, mode) : Text(size, mode);
          Output packed;
          ASSERT_TRUE(Compress(alg, mode, in, packed));
          ASSERT_GT(packed.size, 0);
          for (Integer expected : {static_cast<Integer>(size), 0}) {
            Output unpacked;
            ASSERT_TRUE(Decompress(alg, packed.bytes(), expected, unpacked));
            EXPECT_EQ(unpacked.bytes(), in);
          }
        }
}

TEST(ABSCompressBuffer, ZlibModeZeroStoresAValidStream) {
  const Bytes in = Random(3000);
  Output packed;
  ASSERT_TRUE(Compress(caZLIB, 0, in, packed));
  EXPECT_GT(packed.size, 3000);  // stored blocks: the data plus framing
  uLongf n = 3000;
  Bytes raw(3000);
  ASSERT_EQ(uncompress(raw.data(), &n, static_cast<Byte*>(packed.buf), static_cast<uLong>(packed.size)), Z_OK);
  EXPECT_EQ(raw, in);
}

TEST(ABSCompressBuffer, LargestBLOBBlockRoundTrips) {
  const Bytes in = Text(1572864, 3);
  for (Byte alg : {caZLIB, caBZIP}) {
    Output packed, unpacked;
    ASSERT_TRUE(Compress(alg, 9, in, packed));
    ASSERT_TRUE(Decompress(alg, packed.bytes(), 1572864, unpacked));
    EXPECT_EQ(unpacked.bytes(), in);
  }
}

TEST(ABSCompressBuffer, PPMRoundTripsEveryMode) {
  for (Byte mode = 1; mode <= 9; ++mode)
    for (std::size_t size : {1u, 9999u})
      for (bool random : {false, true}) {
        SCOPED_TRACE(testing::Message() << int(mode) << "/" << size << (random ? " random" : ""));
        const Bytes in = random ? Random(size, mode) : Text(size, mode);
        Output packed;
        ASSERT_TRUE(Compress(caPPM, mode, in, packed));
        Output unpacked;
        ASSERT_TRUE(Decompress(caPPM, packed.bytes(), static_cast<Integer>(size), unpacked));
        EXPECT_EQ(unpacked.bytes(), in);
      }
}

// Damaged input of every kind ends in a false result, no output and no endless loop.
TEST(ABSDecompressBuffer, FailsOnDamagedTruncatedOrDictionaryBoundInput) {
  const Bytes in = Text(20000);
  Output z, bz;
  ASSERT_TRUE(Compress(caZLIB, 6, in, z));
  ASSERT_TRUE(Compress(caBZIP, 9, in, bz));
  const Bytes zb = z.bytes(), bzb = bz.bytes();

  Bytes zFlipped = zb;
  zFlipped[zb.size() / 2] ^= 0x10;
  Bytes bzFlipped = bzb;
  bzFlipped[bzb.size() / 2] ^= 0x10;
  Bytes zBadTrailer = zb;
  zBadTrailer.back() ^= 1;  // Adler-32 mismatch

  // A raw zlib stream that names a preset dictionary: inflate answers Z_NEED_DICT.
  Bytes needDict(200);
  {
    z_stream s{};
    ASSERT_EQ(deflateInit(&s, 6), Z_OK);
    const char dict[] = "example.com";
    deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dict), sizeof dict - 1);
    const char text[] = "someone@example.com";
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
    s.avail_in = sizeof text - 1;
    s.next_out = needDict.data();
    s.avail_out = static_cast<uInt>(needDict.size());
    ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    needDict.resize(s.total_out);
    deflateEnd(&s);
  }

  struct Case {
    const char* name;
    Byte alg;
    Bytes data;
    Integer expected;
  } cases[] = {
      {"zlib bit flip", caZLIB, zFlipped, 20000},
      {"zlib bad trailer", caZLIB, zBadTrailer, 20000},
      {"zlib truncated", caZLIB, Bytes(zb.begin(), zb.begin() + zb.size() / 2), 20000},
      {"zlib truncated, size unknown", caZLIB, Bytes(zb.begin(), zb.end() - 1), 0},
      {"zlib needs a dictionary", caZLIB, needDict, 0},
      {"zlib longer than expected", caZLIB, zb, 19999},
      {"zlib longer than a small expected size", caZLIB, zb, 100},
      {"bzip2 bit flip", caBZIP, bzFlipped, 20000},
      {"bzip2 truncated", caBZIP, Bytes(bzb.begin(), bzb.begin() + bzb.size() / 2), 20000},
      {"bzip2 truncated, size unknown", caBZIP, Bytes(bzb.begin(), bzb.end() - 1), 0},
      {"bzip2 longer than expected", caBZIP, bzb, 19999},
      {"garbage as zlib", caZLIB, Bytes(64, 0xAB), 0},
      {"garbage as bzip2", caBZIP, Bytes(64, 0xAB), 0},
      {"algorithm NONE", caNone, zb, 20000},
      {"PPM", caPPM, zb, 20000},
  };
  for (const auto& c : cases) {
    Output out;
    EXPECT_FALSE(Decompress(c.alg, c.data, c.expected, out)) << c.name;
    EXPECT_EQ(out.buf, nullptr) << c.name;
    EXPECT_EQ(out.size, 0) << c.name;
  }
}

// The routine reports what it produced; comparing with the expected size is the caller's.
TEST(ABSDecompressBuffer, ReportsTheProducedSizeWhenLessThanExpected) {
  const Bytes in = Text(500);
  Output packed, out;
  ASSERT_TRUE(Compress(caZLIB, 6, in, packed));
  ASSERT_TRUE(Decompress(caZLIB, packed.bytes(), 800, out));
  EXPECT_EQ(out.size, 500);
}

}  // namespace

// A failed internal check of bzip2 (modelled by a decompressor whose state is out of range,
// which the library answers with its internal error 4001) raises EBZip2Error out of the
// library call instead of ending the process, and leaves the stream fit to be ended.
TEST(EBZip2Error, TheLibrarysInternalErrorIsRaisedNotFatal) {
  bz_stream bz{};
  ASSERT_EQ(BZ2_bzDecompressInit(&bz, 0, 0), BZ_OK);
  // The decompressor's state record starts with its stream pointer and its state number.
  struct StateHead {
    bz_stream* strm;
    int state;
  };
  static_cast<StateHead*>(bz.state)->state = 99;
  char out[16];
  bz.next_out = out;
  bz.avail_out = sizeof out;
  try {
    BZ2_bzDecompress(&bz);
    ADD_FAILURE() << "no error raised";
  } catch (const EBZip2Error& e) {
    EXPECT_EQ(e.Message, "Compression Error 4001");
  }
  EXPECT_EQ(BZ2_bzDecompressEnd(&bz), BZ_OK);
}

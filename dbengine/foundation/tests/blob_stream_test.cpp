#include "dbengine/foundation/blob_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/tests/foundation_test_support.h"
#include "dbengine/foundation/compression.h"
#include "dbengine/foundation/crc32.h"

namespace {

using Bytes = std::vector<Byte>;

Bytes Pattern(std::size_t n, unsigned seed = 1) {
  Bytes v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<Byte>((i * 7 + seed * 13 + i / 9) & 0xFF);
  return v;
}

TABSBLOBDescriptor Descriptor(Byte algorithm, Byte mode, Integer blockSize, Int64 start = 0) {
  TABSBLOBDescriptor d;
  d.Algorithm = algorithm;
  d.Mode = mode;
  d.BlockSize = blockSize;
  d.StartPosition = start;
  return d;
}

Bytes ReadAll(TStream& s, Int64 from, Integer count) {
  Bytes v(static_cast<std::size_t>(std::max(count, 0)));
  s.SetPosition(from);
  v.resize(static_cast<std::size_t>(s.Read(v.data(), count)));
  return v;
}

struct StoredBlock {
  Int64 position;
  TABSCompressedStreamBlockHeader header;
};

// Walks the chain in the base stream as a reader of the stored format would.
std::vector<StoredBlock> Chain(TStream& base, Int64 start, Int64 count) {
  std::vector<StoredBlock> blocks;
  Int64 at = start;
  for (Int64 i = 0; i < count; ++i) {
    Byte raw[20];
    base.SetPosition(at);
    base.ReadBuffer(raw, 20);
    StoredBlock b{at, {}};
    std::memcpy(&b.header.CompressedSize, raw, 4);
    std::memcpy(&b.header.UncompressedSize, raw + 4, 4);
    std::memcpy(&b.header.Crc32, raw + 8, 4);
    std::memcpy(&b.header.NextOffset, raw + 12, 8);
    blocks.push_back(b);
    at += b.header.NextOffset;
  }
  return blocks;
}

// The value 0..249 written to a new ZLIB stream with 100-byte blocks.
struct Fixture {
  TABSMemoryStream base;
  Bytes value = Pattern(250);
  TABSBLOBDescriptor descriptor;

  explicit Fixture(Int64 start = 0, Byte algorithm = caZLIB, Byte mode = 6) {
    if (start > 0) {
      const Bytes lead(static_cast<std::size_t>(start), 0xEE);
      base.WriteBuffer(lead.data(), static_cast<Integer>(start));
    }
    TABSCompressedBLOBStream s(base, Descriptor(algorithm, mode, 100, start), true);
    s.WriteBuffer(value.data(), 250);
    descriptor = s.GetDescriptor();
  }
};

TEST(CompressedBLOBStream, StoresBlocksBackToBackWithTheirHeaders) {
  for (Int64 start : {Int64{0}, Int64{33}}) {
    SCOPED_TRACE(start);
    Fixture f(start);
    EXPECT_EQ(Int64{f.descriptor.BlockCount}, 3);
    EXPECT_EQ(Int64{f.descriptor.UncompressedSize}, 250);
    const auto chain = Chain(f.base, start, 3);
    const Integer sizes[] = {100, 100, 50};
    Int64 at = start;
    for (int i = 0; i < 3; ++i) {
      const auto& h = chain[i].header;
      EXPECT_EQ(chain[i].position, at);
      EXPECT_EQ(h.UncompressedSize, sizes[i]);
      EXPECT_EQ(h.NextOffset, 20 + h.CompressedSize);
      EXPECT_EQ(h.Crc32, ComputeCRC32(0, f.value.data() + i * 100, sizes[i]));
      // The compressed bytes are the dispatch's output for the block.
      Bytes packed(static_cast<std::size_t>(h.CompressedSize));
      f.base.SetPosition(at + 20);
      f.base.ReadBuffer(packed.data(), h.CompressedSize);
      void* out = nullptr;
      Integer outSize = sizes[i];
      ASSERT_TRUE(ABSDecompressBuffer(caZLIB, packed.data(), h.CompressedSize, out, outSize));
      EXPECT_EQ(Bytes(static_cast<Byte*>(out), static_cast<Byte*>(out) + outSize),
                Bytes(f.value.begin() + i * 100, f.value.begin() + i * 100 + sizes[i]));
      FreeCodecBuffer(out);
      at += h.NextOffset;
    }
    EXPECT_EQ(f.base.GetSize(), at);
  }
}

TEST(CompressedBLOBStream, ReopensWithTheReturnedDescriptor) {
  Fixture f;
  TABSCompressedBLOBStream s(f.base, f.descriptor, false);
  EXPECT_EQ(s.GetSize(), 250);
  EXPECT_EQ(s.GetCompressedSize(), f.base.GetSize());
  EXPECT_EQ(ReadAll(s, 0, 1000), f.value);
  EXPECT_EQ(ReadAll(s, 95, 10), Bytes(f.value.begin() + 95, f.value.begin() + 105));
  EXPECT_EQ(ReadAll(s, 249, 10), Bytes(1, f.value[249]));
  struct Case {
    Int64 position;
    Integer count;
  } empty[] = {{250, 1}, {400, 5}, {0, 0}, {10, -1}};
  for (const auto& c : empty) EXPECT_EQ(ReadAll(s, c.position, c.count).size(), 0u) << c.position;
}

TEST(CompressedBLOBStream, ADamagedBlockFailsOnlyTheReadsThatTouchIt) {
  Fixture f;
  const auto chain = Chain(f.base, 0, 3);
  const Int64 inBlock1 = chain[1].position + 20 + chain[1].header.CompressedSize / 2;
  f.base.SetPosition(inBlock1);
  Byte b;
  f.base.ReadBuffer(&b, 1);
  b ^= 0x40;
  f.base.SetPosition(inBlock1);
  f.base.WriteBuffer(&b, 1);

  TABSCompressedBLOBStream s(f.base, f.descriptor, false);
  EXPECT_EQ(ReadAll(s, 0, 100), Bytes(f.value.begin(), f.value.begin() + 100));
  EXPECT_EQ(ReadAll(s, 200, 50), Bytes(f.value.begin() + 200, f.value.end()));
  const Integer code = CodeOf([&] { ReadAll(s, 100, 100); });
  EXPECT_TRUE(code == 10087 || code == 10088 || code == 10089) << code;
}

// The last block (50 bytes by its header) replaced by the compressed bytes of another
// length, its header kept. Fewer bytes than the header says raise 10088 with both sizes. More
// bytes: ZLIB measures the block up to twice the block size (10088), beyond that 10087; the
// PPM codec fails on more than the expected size, so PPM raises 10087 with the produced
// size 0.
TEST(CompressedBLOBStream, ABlockThatDecodesToAnotherSizeThanItsHeaderSays) {
  struct Case {
    Byte algorithm;
    Byte mode;
    Integer real;
    Integer code;
    const char* text;  // %c: the compressed size
  } cases[] = {
      {caZLIB, 6, 80, 10088, "Decompress buffer failed. UncompSize = 80, Header.UncompSize = 50"},
      {caZLIB, 6, 30, 10088, "Decompress buffer failed. UncompSize = 30, Header.UncompSize = 50"},
      {caZLIB, 6, 250, 10087, "Decompress buffer failed. CompAlg = 1, InSize = %c, OutSize = 0"},
      {caPPM, 1, 80, 10087, "Decompress buffer failed. CompAlg = 3, InSize = %c, OutSize = 0"},
      {caPPM, 1, 30, 10088, "Decompress buffer failed. UncompSize = 30, Header.UncompSize = 50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.algorithm) + " " + std::to_string(c.real));
    Fixture f(0, c.algorithm, c.mode);
    const auto chain = Chain(f.base, 0, 3);
    const Bytes other = Pattern(static_cast<std::size_t>(c.real), 3);
    void* packed = nullptr;
    Integer packedSize = 0;
    ASSERT_TRUE(ABSCompressBuffer(c.algorithm, c.mode, other.data(), c.real, packed, packedSize));
    const Int64 at = chain[2].position;
    const Int64 next = 20 + packedSize;
    f.base.SetPosition(at);
    f.base.WriteBuffer(&packedSize, 4);
    f.base.SetPosition(at + 12);
    f.base.WriteBuffer(&next, 8);
    f.base.WriteBuffer(packed, packedSize);
    f.base.SetSize(at + next);
    FreeCodecBuffer(packed);

    TABSCompressedBLOBStream s(f.base, f.descriptor, false);
    EXPECT_EQ(ReadAll(s, 0, 200), Bytes(f.value.begin(), f.value.begin() + 200));
    std::string text = c.text;
    if (const auto p = text.find("%c"); p != std::string::npos) text.replace(p, 2, std::to_string(packedSize));
    try {
      ReadAll(s, 200, 50);
      ADD_FAILURE();
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, c.code);
      EXPECT_EQ(e.TextWithoutCode(), text);
    }
  }
}

TEST(CompressedBLOBStream, AppendingRewritesThePartialLastBlock) {
  Fixture f;
  TABSCompressedBLOBStream s(f.base, f.descriptor, false);
  const Bytes more = Pattern(30, 5);
  s.Seek(0, soEnd);
  EXPECT_EQ(s.Write(more.data(), 30), 30);
  EXPECT_EQ(Int64{s.GetDescriptor().BlockCount}, 3);
  EXPECT_EQ(s.GetSize(), 280);
  const auto chain = Chain(f.base, 0, 3);
  EXPECT_EQ(chain[2].header.UncompressedSize, 80);
  EXPECT_EQ(f.base.GetSize(), chain[2].position + chain[2].header.NextOffset);

  Bytes expected = f.value;
  expected.insert(expected.end(), more.begin(), more.end());
  TABSCompressedBLOBStream again(f.base, s.GetDescriptor(), false);
  EXPECT_EQ(ReadAll(again, 0, 1000), expected);

  // Filling the last block and going on adds whole blocks behind it.
  const Bytes lots = Pattern(150, 9);
  again.Seek(0, soEnd);
  EXPECT_EQ(again.Write(lots.data(), 150), 150);
  EXPECT_EQ(Int64{again.GetDescriptor().BlockCount}, 5);
  expected.insert(expected.end(), lots.begin(), lots.end());
  TABSCompressedBLOBStream third(f.base, again.GetDescriptor(), false);
  EXPECT_EQ(ReadAll(third, 0, 1000), expected);
}

TEST(CompressedBLOBStream, WritesOnlyAtTheEndAndFillsGapsWithZeros) {
  Fixture f;
  TABSCompressedBLOBStream s(f.base, f.descriptor, false);
  s.SetPosition(10);
  EXPECT_EQ(s.Write("x", 1), 0);
  EXPECT_EQ(s.GetSize(), 250);
  EXPECT_EQ(s.Seek(-5, soBeginning), 0);
  EXPECT_EQ(s.Seek(300, soBeginning), 300);
  EXPECT_EQ(s.Write("x", 1), 1);
  EXPECT_EQ(s.GetSize(), 301);
  EXPECT_EQ(s.GetPosition(), 301);
  Bytes expected = f.value;
  expected.resize(300, 0);
  expected.push_back('x');
  EXPECT_EQ(ReadAll(s, 0, 1000), expected);
  EXPECT_EQ(Int64{s.GetDescriptor().BlockCount}, 4);
}

TEST(CompressedBLOBStream, TruncationKeepsWholeBlocksAndRecompressesAPartialOne) {
  struct Case {
    Int64 newSize;
    Int64 blocks;
    Integer lastSize;
  } cases[] = {{150, 2, 50}, {200, 2, 100}, {1, 1, 1}, {0, 0, 0}, {250, 3, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newSize);
    Fixture f;
    TABSCompressedBLOBStream s(f.base, f.descriptor, false);
    s.SetPosition(240);
    s.SetSize(c.newSize);
    EXPECT_EQ(s.GetSize(), c.newSize);
    EXPECT_EQ(s.GetPosition(), std::min<Int64>(240, c.newSize));
    EXPECT_EQ(Int64{s.GetDescriptor().BlockCount}, c.blocks);
    EXPECT_EQ(Int64{s.GetDescriptor().UncompressedSize}, c.newSize);
    if (c.blocks > 0) {
      const auto chain = Chain(f.base, 0, c.blocks);
      const auto& last = chain.back().header;
      EXPECT_EQ(last.UncompressedSize, c.lastSize);
      EXPECT_EQ(last.NextOffset, 20 + last.CompressedSize);
      EXPECT_EQ(last.Crc32, ComputeCRC32(0, f.value.data() + (c.blocks - 1) * 100, c.lastSize));
    }
    TABSCompressedBLOBStream again(f.base, s.GetDescriptor(), false);
    EXPECT_EQ(ReadAll(again, 0, 1000), Bytes(f.value.begin(), f.value.begin() + c.newSize));
    // And the value grows again from there.
    again.Seek(0, soEnd);
    EXPECT_EQ(again.Write("yz", 2), 2);
    TABSCompressedBLOBStream third(f.base, again.GetDescriptor(), false);
    Bytes expected(f.value.begin(), f.value.begin() + c.newSize);
    expected.push_back('y');
    expected.push_back('z');
    EXPECT_EQ(ReadAll(third, 0, 1000), expected);
  }
}

TEST(CompressedBLOBStream, NewValuesChooseTheBlockSizeByMode) {
  struct Case {
    Byte algorithm, mode;
    Integer given, chosen;
  } cases[] = {{caPPM, 5, 0, 1048576}, {caPPM, 0, 0, 102400}, {caZLIB, 1, 0, 524288}, {caZLIB, 3, 0, 524288},
               {caZLIB, 4, 0, 1048576}, {caBZIP, 7, 0, 1572864}, {caBZIP, 9, 0, 1572864}, {caZLIB, 9, 4096, 4096}};
  for (const auto& c : cases) {
    TABSMemoryStream base;
    TABSBLOBDescriptor d = Descriptor(c.algorithm, c.mode, c.given);
    d.BlockCount = 17;  // ignored for a new value
    TABSCompressedBLOBStream s(base, d, true);
    EXPECT_EQ(Int64{s.GetDescriptor().BlockSize}, c.chosen) << int(c.mode);
    EXPECT_EQ(Int64{s.GetDescriptor().BlockCount}, 0);
    EXPECT_EQ(s.BlockSize, c.chosen);
  }
}

TEST(CompressedBLOBStream, APPMValueReadsBackAfterReopening) {
  TABSMemoryStream base;
  const Bytes value = Pattern(250);
  TABSBLOBDescriptor d = Descriptor(caPPM, 5, 100, 0);
  {
    TABSCompressedBLOBStream s(base, d, true);
    s.WriteBuffer(value.data(), 250);
    d = s.GetDescriptor();
  }
  EXPECT_EQ(Int64{d.BlockCount}, 3);
  TABSCompressedBLOBStream s(base, d, false);
  EXPECT_EQ(ReadAll(s, 0, 250), value);
}

TEST(CompressedBLOBStream, APlainValueLiesInTheBaseStreamFromItsStart) {
  TABSMemoryStream base;
  const Bytes lead(40, 0xEE);
  base.WriteBuffer(lead.data(), 40);
  const Bytes value = Pattern(60);
  TABSBLOBDescriptor d = Descriptor(caNone, 0, 0, 40);
  {
    TABSCompressedBLOBStream s(base, d, true);
    EXPECT_EQ(s.Write(value.data(), 60), 60);
    EXPECT_EQ(s.GetSize(), 60);
    d = s.GetDescriptor();
  }
  EXPECT_EQ(Int64{d.UncompressedSize}, 60);
  EXPECT_EQ(base.GetSize(), 100);
  EXPECT_EQ(ReadAll(base, 40, 60), value);
  TABSCompressedBLOBStream s(base, d, false);
  EXPECT_EQ(ReadAll(s, 10, 5), Bytes(value.begin() + 10, value.begin() + 15));
  s.SetPosition(58);
  EXPECT_EQ(s.Write("abcd", 4), 4);  // plain values may be written anywhere
  EXPECT_EQ(s.GetSize(), 62);
  s.SetSize(20);
  EXPECT_EQ(base.GetSize(), 60);
  EXPECT_EQ(s.GetPosition(), 20);

  d.UncompressedSize = 61;  // longer than the base stream now holds
  EXPECT_EQ(CodeOf([&] { TABSCompressedBLOBStream t(base, d, false); }), 10081);
}

// The bytes before a plain value's start belong to someone else: a position before the
// value reads and writes nothing there.
TEST(CompressedBLOBStream, APlainValueNeverReachesBeforeItsStart) {
  struct Case {
    Int64 offset;
    TSeekOrigin origin;
  } cases[] = {{-5, soBeginning}, {-65, soEnd}, {-1, soCurrent}};
  const Bytes lead(40, 0xEE);
  const Bytes value = Pattern(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from origin " + std::to_string(int{c.origin}));
    TABSMemoryStream base;
    base.WriteBuffer(lead.data(), 40);
    TABSCompressedBLOBStream s(base, Descriptor(caNone, 0, 0, 40), true);
    s.WriteBuffer(value.data(), 60);
    s.SetPosition(0);
    s.Seek(c.offset, c.origin);
    EXPECT_EQ(s.Write("x", 1), 0);
    Byte b = 0;
    EXPECT_EQ(s.Read(&b, 1), 0);
    EXPECT_EQ(ReadAll(base, 0, 40), lead);
    EXPECT_EQ(ReadAll(base, 40, 60), value);
    EXPECT_EQ(s.GetSize(), 60);
  }
}

// A new value may start past the end of its base stream: the start is reached, and the
// first write fills the gap.
TEST(CompressedBLOBStream, ANewValueStartsBeyondAnEmptyBase) {
  const Bytes value = Pattern(60);
  for (const Byte algorithm : {Byte{caNone}, Byte{caZLIB}}) {
    TABSMemoryStream base;
    TABSBLOBDescriptor d = Descriptor(algorithm, 1, 100, 40);
    {
      TABSCompressedBLOBStream s(base, d, true);
      EXPECT_EQ(s.Write(value.data(), 60), 60) << int{algorithm};
      d = s.GetDescriptor();
    }
    EXPECT_EQ(Int64{d.UncompressedSize}, 60) << int{algorithm};
    TABSCompressedBLOBStream s(base, d, false);
    EXPECT_EQ(ReadAll(s, 0, 60), value) << int{algorithm};
    // An empty value stored there opens as well, although the base ends before its start.
    TABSMemoryStream empty;
    TABSBLOBDescriptor e = Descriptor(algorithm, 1, 100, 40);
    TABSCompressedBLOBStream t(empty, e, false);
    EXPECT_EQ(t.GetSize(), 0) << int{algorithm};
  }
}

// Every stored value that a damaged chain could carry is checked when it is opened.
TEST(CompressedBLOBStream, OpeningADamagedChainRaisesInsteadOfTrustingIt) {
  Fixture f;
  const auto chain = Chain(f.base, 0, 3);
  using Patch = std::function<void(TABSMemoryStream&, TABSBLOBDescriptor&)>;
  const auto put = [](TABSMemoryStream& s, Int64 at, auto value) {
    s.SetPosition(at);
    s.WriteBuffer(&value, sizeof value);
  };
  const Int64 h1 = chain[1].position;
  struct Case {
    const char* name;
    Patch patch;
    Integer code;
  } cases[] = {
      // A count larger than the chain: 10082 at the first missing header.
      {"one block too many: the short block is no longer last", [](auto&, auto& d) { d.BlockCount = 4; }, 10082},
      {"one block too many after whole blocks", [&](auto& s, auto& d) { put(s, chain[2].position + 4, Integer{100}); d.BlockCount = 4; }, 10082},
      {"a huge block count", [](auto&, auto& d) { d.BlockCount = Int64{1} << 40; }, 10082},
      {"a negative block count", [](auto&, auto& d) { d.BlockCount = -1; }, 10082},
      {"cut inside the last header", [&](auto& s, auto&) { s.SetSize(chain[2].position + 10); }, 10082},
      {"cut inside the last block", [&](auto& s, auto&) { s.SetSize(f.base.GetSize() - 1); }, 10082},
      {"compressed size past the end", [&](auto& s, auto&) { put(s, h1, Integer{1 << 30}); }, 10083},
      {"compressed size 0", [&](auto& s, auto&) { put(s, h1, Integer{0}); }, 10083},
      {"compressed size negative", [&](auto& s, auto&) { put(s, h1, Integer{-20}); }, 10083},
      {"uncompressed size 0", [&](auto& s, auto&) { put(s, h1 + 4, Integer{0}); }, 10083},
      {"uncompressed size above the block size", [&](auto& s, auto&) { put(s, h1 + 4, Integer{0x7FFFFFFF}); }, 10083},
      {"a short middle block", [&](auto& s, auto&) { put(s, h1 + 4, Integer{50}); }, 10083},
      {"next offset off by one", [&](auto& s, auto&) { put(s, h1 + 12, chain[1].header.NextOffset + 1); }, 10083},
      {"next offset backwards", [&](auto& s, auto&) { put(s, h1 + 12, Int64{-20}); }, 10083},
      {"block size 0", [](auto&, auto& d) { d.BlockSize = 0; }, 10083},
      {"block size negative", [](auto&, auto& d) { d.BlockSize = -100; }, 10083},
      {"block size smaller than stored blocks", [](auto&, auto& d) { d.BlockSize = 60; }, 10083},
      {"block size larger than stored blocks", [](auto&, auto& d) { d.BlockSize = 200; }, 10083},
      {"start beyond the stream", [&](auto&, auto& d) { d.StartPosition = f.base.GetSize() + 1; }, 10082},
      {"start negative", [](auto&, auto& d) { d.StartPosition = -1; }, 10103},
  };
  for (const auto& c : cases) {
    TABSMemoryStream base;
    base.LoadFromStream(f.base);
    TABSBLOBDescriptor d = f.descriptor;
    c.patch(base, d);
    EXPECT_EQ(CodeOf([&] { TABSCompressedBLOBStream s(base, d, false); }), c.code) << c.name;
  }
}

// The opening checks with their texts and values: a header that is not there
// (10082: the base size, P + 20), a start the base stream cannot take (10103: StartPosition,
// the base position, the base size) and a plain value longer than its base (10081: the base
// size, StartPosition + size).
TEST(CompressedBLOBStream, OpeningChecksNameTheirValues) {
  Fixture f;
  const Int64 end = f.base.GetSize();
  const std::string tooSmall = "Stream size = " + std::to_string(end) + " too small. Should be at least = ";
  struct Case {
    const char* name;
    std::function<void(TABSBLOBDescriptor&)> patch;
    Integer code;
    std::string text;
  } cases[] = {
      {"one block too many", [](auto& d) { d.BlockCount = 4; }, 10082, tooSmall + std::to_string(end + 20)},
      {"a huge block count", [](auto& d) { d.BlockCount = Int64{1} << 40; }, 10082, tooSmall + std::to_string(end + 20)},
      {"start at the end", [&](auto& d) { d.StartPosition = end; }, 10082, tooSmall + std::to_string(end + 20)},
      {"start past the end", [&](auto& d) { d.StartPosition = end + 7; }, 10082, tooSmall + std::to_string(end + 27)},
      {"plain, longer than its base", [&](auto& d) { d.Algorithm = caNone; d.StartPosition = 10; d.UncompressedSize = end; },
       10081, tooSmall + std::to_string(end + 10)},
      // A memory stream takes the position -1; a negative start is refused all the same.
      {"start negative", [](auto& d) { d.StartPosition = -1; }, 10103,
       "Cannot set stream position to -1. Position = -1, Size = " + std::to_string(end)},
  };
  for (const auto& c : cases) {
    TABSBLOBDescriptor d = f.descriptor;
    c.patch(d);
    f.base.SetPosition(0);
    try {
      TABSCompressedBLOBStream s(f.base, d, false);
      ADD_FAILURE() << c.name;
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, c.code) << c.name;
      EXPECT_EQ(e.TextWithoutCode(), c.text) << c.name;
    }
  }
}

}  // namespace

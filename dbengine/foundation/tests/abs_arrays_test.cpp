#include "dbengine/foundation/abs_arrays.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/tests/foundation_test_support.h"
#include "dbengine/foundation/abs_stream.h"

namespace {

TEST(TABSIntegerArray, GrowsByADoublingStepCappedAtMaxDelta) {
  TABSIntegerArray a(0, 10, 100);
  EXPECT_EQ(a.GetCapacity(), 0);
  struct Step {
    Integer count, capacity;
  } steps[] = {{1, 20}, {20, 20}, {21, 60}, {61, 140}, {141, 240}, {241, 340}};
  for (const auto& s : steps) {
    while (a.GetCount() < s.count) a.Append(a.GetCount());
    EXPECT_EQ(a.GetCapacity(), s.capacity) << s.count;
  }
  for (Integer i = 0; i < a.GetCount(); ++i) ASSERT_EQ(a[i], i);
}

TEST(TABSIntegerArray, ShrinksOnlyPastTheShrinkStepAndReleasesAtZero) {
  TABSIntegerArray a(100, 10, 100);
  EXPECT_EQ(a.GetCapacity(), 100);  // 0 + 20 < 100: the request wins
  a.SetSize(95);                     // 5 spare <= step 10: kept
  EXPECT_EQ(a.GetCapacity(), 100);
  a.SetSize(80);  // 20 spare > 10: reallocated, step doubles to 20
  EXPECT_EQ(a.GetCapacity(), 80);
  a.SetSize(65);  // 15 spare <= 20: kept
  EXPECT_EQ(a.GetCapacity(), 80);
  a[64] = 9;
  a.SetSize(70);  // slots entering the count start from zero
  EXPECT_EQ(a[64], 9);
  EXPECT_EQ(a[65], 0);
  EXPECT_EQ(a[69], 0);
  a.SetSize(0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetCount(), 0);
}

TEST(TABSIntegerArray, DeleteAndContains) {
  TABSIntegerArray a(0, 10, 100);
  EXPECT_FALSE(a.Contains(0));
  for (Integer v : {5, 6, 7}) a.Append(v);
  a.Delete(0);
  ASSERT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a[0], 6);
  EXPECT_EQ(a[1], 7);
  EXPECT_TRUE(a.Contains(7));
  EXPECT_FALSE(a.Contains(5));
  a.Delete(1);
  EXPECT_EQ(a.GetCount(), 1);
  // An index outside the items is refused and changes nothing.
  for (Integer index : {-1, 1, 5}) EXPECT_THROW(a.Delete(index), EListError) << index;
  ASSERT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a[0], 6);
}

TEST(TABSBitsArray, CountsSetBitsAndRanksThem) {
  TABSBitsArray b;
  b.SetSize(10);
  EXPECT_EQ(b.GetBuffer() != nullptr, true);
  b.SetBit(3, true);
  b.SetBit(3, true);
  EXPECT_EQ(b.GetSetBitCount(), 1);
  EXPECT_EQ(b.GetSetBitOrdinal(3), 0);
  EXPECT_EQ(b.FindNthSetBit(0), 3);
  b.SetBit(9, true);
  b.SetBit(8, true);
  EXPECT_EQ(b.GetSetBitOrdinal(9), 2);
  EXPECT_EQ(b.FindNthSetBit(2), 9);
  b.SetBit(3, false);
  EXPECT_EQ(b.GetSetBitCount(), 2);
  EXPECT_EQ(b.GetSetBitOrdinal(7), -1);
  Integer bit = -1;
  EXPECT_TRUE(b.FindFirstBit(true, bit));
  EXPECT_EQ(bit, 8);
  EXPECT_TRUE(b.FindFirstBit(false, bit));
  EXPECT_EQ(bit, 0);
}

// Many bits set in one pass count as the same bits set one by one: each once, whether set
// before or named twice, moved down by the offset.
TEST(TABSBitsArray, SetBitsCountsEachBitOnce) {
  TABSBitsArray one, many;
  one.SetSize(200);
  many.SetSize(200);
  one.SetBit(7, true);
  many.SetBit(7, true);
  const Integer bits[] = {100, 101, 107, 164, 164, 299, 108};
  many.SetBits(bits, std::size(bits), 100);
  for (Integer bit : bits) one.SetBit(bit - 100, true);
  EXPECT_EQ(many.GetSetBitCount(), 6);
  EXPECT_EQ(many.GetSetBitCount(), one.GetSetBitCount());
  for (Integer bit = 0; bit < 200; ++bit) EXPECT_EQ(many.GetBit(bit), one.GetBit(bit)) << bit;
}

TEST(TABSBitsArray, FindSetBitScansBothWays) {
  TABSBitsArray b;
  b.SetSize(40);
  for (Integer i : {2, 17, 33}) b.SetBit(i, true);
  struct Case {
    bool first, forward;
    Integer current;
    bool found;
    Integer bit;
  } cases[] = {
      {true, true, 0, true, 2},     {false, true, 2, true, 17},   {false, true, 17, true, 33},
      {false, true, 33, false, 0},  {true, false, 0, true, 33},   {false, false, 33, true, 17},
      {false, false, 17, true, 2},  {false, false, 2, false, 0},  {false, true, -5, true, 2},
  };
  for (const auto& c : cases) {
    Integer bit = -1;
    EXPECT_EQ(b.FindSetBit(c.first, c.forward, c.current, bit), c.found) << c.current;
    if (c.found) {
      EXPECT_EQ(bit, c.bit) << c.current;
    }
  }
}

// Sparse bits across word boundaries and a count that ends inside a word: every start in
// both directions finds what a bit-by-bit walk finds.
TEST(TABSBitsArray, FindSetBitMatchesABitByBitWalkOverWideGaps) {
  for (Integer size : {1, 63, 64, 65, 200, 1000}) {
    TABSBitsArray b;
    b.SetSize(size);
    for (Integer i : {0, 7, 8, 63, 64, 71, 127, 128, 500, 998, 999})
      if (i < size) b.SetBit(i, true);
    for (Integer current = -2; current <= size + 1; ++current)
      for (bool forward : {true, false}) {
        Integer expected = -1;
        // A start outside the array is taken as its nearest end.
        const Integer start = forward ? std::max(current + 1, 0) : std::min(current - 1, size - 1);
        for (Integer i = start; i >= 0 && i < size; i += forward ? 1 : -1)
          if (b.GetBit(i)) {
            expected = i;
            break;
          }
        Integer bit = -1;
        EXPECT_EQ(b.FindSetBit(false, forward, current, bit), expected >= 0) << size << " " << current;
        if (expected >= 0) {
          EXPECT_EQ(bit, expected) << size << " " << current << " " << forward;
        }
      }
  }
}

// SetAllBits touches only the bits below the count; growing later finds zero bits there.
TEST(TABSBitsArray, SetAllBitsLeavesTheTailOfTheLastByteClear) {
  TABSBitsArray b;
  b.SetSize(10);
  b.SetAllBits();
  EXPECT_EQ(b.GetSetBitCount(), 10);
  EXPECT_EQ(b.GetBuffer()[1], 0x03);
  Integer bit = -1;
  EXPECT_TRUE(b.FindSetBit(true, false, 0, bit));
  EXPECT_EQ(bit, 9);
  b.SetSize(16);
  EXPECT_EQ(b.GetSetBitCount(), 10);
  EXPECT_FALSE(b.GetBit(10));
  EXPECT_EQ(b.FindNthSetBit(9), 9);
  EXPECT_TRUE(b.FindFirstBit(false, bit));
  EXPECT_EQ(bit, 10);
  b.SetSize(5);  // shrinking recounts and clears what falls outside
  EXPECT_EQ(b.GetSetBitCount(), 5);
  EXPECT_EQ(b.GetBuffer()[0], 0x1F);
  b.SetSize(9);
  EXPECT_EQ(b.GetSetBitCount(), 5);
  EXPECT_EQ(b.GetSetBitOrdinal(8), 4);
}

TEST(TABSBitsArray, BitNumbersOutsideTheArrayRaiseTheirCodes) {
  TABSBitsArray b;
  b.SetSize(10);
  b.SetBit(1, true);
  struct Case {
    const char* name;
    std::function<void()> run;
    Integer code;
  } cases[] = {
      {"GetBit(10)", [&] { b.GetBit(10); }, 10394},
      {"GetBit(-1)", [&] { b.GetBit(-1); }, 10394},
      {"SetBit(10)", [&] { b.SetBit(10, true); }, 10395},
      {"SetBits over 9 from 0", [&] { const Integer n[] = {9}; b.SetBits(n, 1, -1); }, 10395},
      {"FindNthSetBit(1)", [&] { b.FindNthSetBit(1); }, 10428},
      {"GetSetBitOrdinal(10)", [&] { b.GetSetBitOrdinal(10); }, 10429},
  };
  for (auto& c : cases) EXPECT_EQ(CodeOf(c.run), c.code) << c.name;
  try {
    b.GetBit(10);
  } catch (const EABSException& e) {
    EXPECT_EQ(e.Message, "Invalid bit no = 10, number of bits = 10 - Native error: 10394");
  }
}

TEST(TABSBitsArray, StoredFormRoundTrips) {
  struct Case {
    Integer bits;
    std::vector<Integer> set;
    Int64 storedSize;
  } cases[] = {{0, {}, 8}, {1, {0}, 9}, {10, {0, 9}, 10}, {64, {5, 63}, 16}, {1000, {1, 500, 999}, 133}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    TABSBitsArray a;
    a.SetSize(c.bits);
    for (Integer i : c.set) a.SetBit(i, true);
    TABSMemoryStream s;
    a.SaveToStream(s);
    EXPECT_EQ(s.GetSize(), c.storedSize);
    s.SetPosition(0);
    TABSBitsArray b;
    b.SetSize(3);
    b.LoadFromStream(s);
    EXPECT_EQ(b.GetBitCount(), c.bits);
    EXPECT_EQ(b.GetSetBitCount(), static_cast<Integer>(c.set.size()));
    for (Integer i = 0; i < c.bits; ++i) ASSERT_EQ(b.GetBit(i), std::count(c.set.begin(), c.set.end(), i) == 1) << i;
  }
}

// Damaged stored forms: counts that would over-allocate or over-read are refused, short
// streams raise the read codes, and a lying SetBitCount is corrected from the bits.
TEST(TABSBitsArray, LoadingDamagedFormsFailsCleanly) {
  auto stream = [](Integer bits, Integer set, std::vector<Byte> bytes) {
    auto s = std::make_unique<TABSMemoryStream>();
    s->WriteBuffer(&bits, 4);
    s->WriteBuffer(&set, 4);
    if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    s->SetPosition(0);
    return s;
  };
  struct Case {
    const char* name;
    std::unique_ptr<TABSMemoryStream> s;
    Integer code;
  } cases[] = {
      {"negative bit count", stream(-8, 0, {}), 10402},
      {"bits beyond the stream", stream(0x7FFFFFFF, 0, {1, 2}), 10402},
      {"one byte short", stream(17, 1, {1, 0}), 10402},
  };
  for (auto& c : cases) {
    TABSBitsArray b;
    EXPECT_EQ(CodeOf([&] { b.LoadFromStream(*c.s); }), c.code) << c.name;
    EXPECT_EQ(b.GetBitCount(), 0) << c.name;
  }
  TABSMemoryStream shortCount;
  shortCount.WriteBuffer("\x01\x00", 2);
  shortCount.SetPosition(0);
  TABSBitsArray b;
  EXPECT_EQ(CodeOf([&] { b.LoadFromStream(shortCount); }), 10401);

  auto lying = stream(10, 10, {0x05, 0xFC});  // bits 0 and 2 below 10; the tail of byte 1 set
  b.LoadFromStream(*lying);
  EXPECT_EQ(b.GetSetBitCount(), 2);
  EXPECT_EQ(b.FindNthSetBit(1), 2);
  EXPECT_EQ(CodeOf([&] { b.FindNthSetBit(2); }), 10428);
}

TEST(BufferBits, LeastSignificantBitFirst) {
  Byte buf[2] = {0, 2};
  EXPECT_TRUE(GetBufferBit(9, buf));
  EXPECT_FALSE(GetBufferBit(8, buf));
  SetBufferBit(true, 15, buf);
  EXPECT_EQ(buf[1], 0x82);
  SetBufferBit(false, 9, buf);
  EXPECT_EQ(buf[1], 0x80);
  SetBufferBit(true, 0, buf);
  EXPECT_EQ(buf[0], 0x01);
}

TEST(GetUniqueName, PrefixAndARegistryFormGUID) {
  std::set<AnsiString> names;
  for (int i = 0; i < 100; ++i) {
    const AnsiString n = GetUniqueName("TEMPORARY_TABLE_");
    ASSERT_EQ(n.size(), 16u + 38u);
    EXPECT_EQ(n.substr(0, 16), "TEMPORARY_TABLE_");
    EXPECT_EQ(n[16], '{');
    EXPECT_EQ(n.back(), '}');
    for (char c : n.substr(17, 36)) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << n;
    names.insert(n);
  }
  EXPECT_EQ(names.size(), 100u);
}

TEST(TABSIndexPositionCache, StartsEmpty) {
  TABSIndexPositionCache c;
  EXPECT_EQ(c.IndexID, -1);
  EXPECT_EQ(c.ChangeCounter, -1);
  EXPECT_EQ(c.KeyPath.Count, 0);
}

}  // namespace

#include "app/dup_cache.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <set>
#include <thread>

#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/random.h"

namespace {

TEST(DupCache, HoldsEachAddressOnceWithoutRegardToCase) {
  TDupCache cache;
  struct Step {
    const char* address;
    bool added;
  } steps[] = {
      {"Name@Example.com", true},  {"name@example.COM", false}, {"name@example.co", true},
      {"张三@例子.cn", true},      {"张三@例子.CN", false},     {"ＡＢＣ@x", true},  // full-width letters
      {"ａｂｃ@X", false},         {"", true},                  {"", false},
      {"a\x01z", true},            {"az", true},  // a control character is not ignored
  };
  for (const Step& s : steps) EXPECT_EQ(cache.Add(s.address), s.added) << s.address;
  EXPECT_EQ(cache.Count(), 7);
  EXPECT_TRUE(cache.Contains("NAME@EXAMPLE.COM"));
  EXPECT_TRUE(cache.Contains("张三@例子.cn"));
  EXPECT_FALSE(cache.Contains("张四@例子.cn"));
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_FALSE(cache.Contains("name@example.com"));
  EXPECT_TRUE(cache.Add("name@example.com"));
}

TEST(DupCache, AgreesWithTheLocaleComparisonOnManyAddresses) {
  // Grows through many table sizes; every answer is checked against a set of sort keys.
  TDupCache cache;
  std::set<std::string> keys;
  const char* parts[] = {"a", "B", "c", "张", "ａ", "Ａ", ".", "@"};
  RandSeed = 3;
  for (int i = 0; i < 60000; ++i) {
    std::string s;
    for (int k = 1 + Random(5); k > 0; --k) s += parts[Random(8)];
    const bool fresh = keys.insert(AnsiSortKey(s, true)).second;
    ASSERT_EQ(cache.Add(s), fresh) << s;
  }
  EXPECT_EQ(cache.Count(), static_cast<Integer>(keys.size()));
}

// Keys given many at a time are taken exactly as one Add a time takes their addresses, also
// when a batch repeats an address of its own (in other letter case) or of an earlier batch;
// the places given back keep the addresses as they came, while the cache grows.
TEST(DupCache, AddKeysAgreesWithAdd) {
  TDupCache one, many;
  const char* parts[] = {"a", "B", "c", "张", "ａ", "Ａ", ".", "@"};
  RandSeed = 5;
  for (int batch = 0; batch < 300; ++batch) {
    std::vector<std::string> addresses;
    for (int i = Random(200); i > 0; --i) {
      std::string s;
      for (int k = 1 + Random(4); k > 0; --k) s += parts[Random(8)];
      addresses.push_back(s);
    }
    std::string text;
    std::vector<size_t> ends;
    std::vector<Cardinal> hashes;
    for (const std::string& a : addresses) {
      hashes.push_back(TDupCache::Hash(a, text));
      ends.push_back(text.size());
    }
    std::vector<std::string_view> keys;
    for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) keys.emplace_back(text.data() + start, ends[i] - start);
    std::vector<std::string_view> views(addresses.begin(), addresses.end());
    std::vector<const char*> places;
    many.AddKeys(views, keys, hashes, places);
    ASSERT_EQ(places.size(), addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
      ASSERT_EQ(places[i] != nullptr, one.Add(addresses[i])) << addresses[i];
      // An added address is kept as it came, not folded.
      if (places[i] != nullptr) {
        ASSERT_EQ(many.Address(places[i]).Text(), addresses[i]);
      }
    }
  }
  EXPECT_EQ(many.Count(), one.Count());
}

// ASCII texts are folded eight bytes at a time and the rest one by one: keys, and the
// cache's answers, are equal exactly when the texts are AnsiSameText, for every two ASCII
// bytes in either part.
TEST(DupCache, AsciiKeysAgreeWithTheLocaleComparison) {
  std::string ka, kb;
  for (const size_t at : {size_t{3}, size_t{9}}) {
    for (int a = 1; a < 0x80; ++a) {
      for (int b = a; b < 0x80; ++b) {
        std::string x(11, 'q'), y(11, 'q');
        x[at] = static_cast<char>(a);
        y[at] = static_cast<char>(b);
        TDupCache::MakeKey(x, ka);
        TDupCache::MakeKey(y, kb);
        ASSERT_EQ(ka == kb, AnsiSameText(x, y)) << a << " " << b << " at " << at;
        // The cache itself hashes and compares ASCII addresses folded in place, keyless.
        TDupCache cache;
        cache.Add(x);
        ASSERT_EQ(cache.Contains(y), AnsiSameText(x, y)) << a << " " << b << " at " << at;
      }
    }
  }
}

TEST(DupCache, NoCharacterOfTheCodePageFoldsToAscii) {
  // The cache keys ASCII texts by their folded bytes alone; that is exact only while no
  // other character folds into ASCII.
  std::vector<std::string> chars;
  for (int b = 0x80; b <= 0xFF; ++b) chars.push_back(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail != 0x7F) chars.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  for (const std::string& c : chars) {
    const WideString w = AnsiToWide(c);
    for (char16_t u : w) ASSERT_GE(u_foldCase(u, U_FOLD_CASE_DEFAULT), 0x80) << std::hex << int(u);
  }
}

TEST(DupCache, ThreadsMayAddAtTheSameTime) {
  TDupCache cache;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 5000; ++i) cache.Add((t % 2 ? "U" : "u") + std::to_string(i));
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(cache.Count(), 5000);
}

// A table made larger ahead of the addresses, also by another thread while addresses are
// being added (the entries then move into it), and asked for again when already as large:
// every address is held once and found, whatever the case it is asked in.
TEST(DupCache, ReservingKeepsEveryAddressFound) {
  for (const bool meanwhile : {false, true}) {
    TDupCache cache;
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(cache.Add("held" + std::to_string(i) + "@x.com"));
    std::thread reserving;
    const auto reserve = [&cache] {
      for (const size_t count : {size_t{50000}, size_t{200000}, size_t{10}, size_t{200000}}) cache.Reserve(count);
    };
    if (meanwhile) {
      reserving = std::thread(reserve);
    } else {
      reserve();
    }
    for (int i = 0; i < 40000; ++i) {
      ASSERT_TRUE(cache.Add("new" + std::to_string(i) + (i % 2 ? "@x.com" : "")));
      ASSERT_FALSE(cache.Add("HELD" + std::to_string(i % 3000) + "@X.COM"));
    }
    if (reserving.joinable()) reserving.join();
    EXPECT_EQ(cache.Count(), 43000);
    for (int i = 0; i < 40000; i += 13) EXPECT_TRUE(cache.Contains("NEW" + std::to_string(i) + (i % 2 ? "@X.com" : "")));
    EXPECT_FALSE(cache.Contains("new40000"));
    cache.Clear();
    cache.Reserve(5000);
    EXPECT_TRUE(cache.Add("a@b"));
    EXPECT_FALSE(cache.Contains("b@a"));
  }
}

// Addresses share their domains up to the cache's limit and are held whole beyond it; held
// either way, they are found without regard to case in the local part or the domain, kept
// as they came, and rolled back and found again as before.
TEST(DupCache, SharedDomainsChangeNothingHeld) {
  TDupCache cache;
  std::set<std::string> keys;
  std::vector<std::string> added;
  const auto add = [&](const std::string& a) {
    const bool fresh = keys.insert(AnsiSortKey(a, true)).second;
    ASSERT_EQ(cache.Add(a), fresh) << a;
    if (fresh) added.push_back(a);
  };
  const std::string huge = std::string(300, 'h') + ".com";
  for (const std::string& a : std::vector<std::string>{"a@x.com", "b@X.COM", "A@x.Com", "x@", "X@", "@y", "@Y", "p@q@r", "P@Q@R", "noat",
                              "张@例子.cn", "张@例子.CN", "k@" + huge, "K@" + huge}) {
    add(a);
  }
  for (int i = 0; i < 20000; ++i) add("u" + std::to_string(i % 3) + "@D" + std::to_string(i) + ".org");
  for (int i = 0; i < 20000; i += 97) {
    EXPECT_TRUE(cache.Contains("U" + std::to_string(i % 3) + "@d" + std::to_string(i) + ".ORG")) << i;
    EXPECT_FALSE(cache.Contains("u" + std::to_string(i % 3 + 1) + "@d" + std::to_string(i) + ".org")) << i;
  }
  EXPECT_EQ(cache.Count(), static_cast<Integer>(added.size()));
  // The places given for a batch hold the addresses as they came, shared domain or not.
  std::string text;
  std::vector<Cardinal> hashes;
  std::vector<size_t> ends;
  const std::vector<std::string> batch = {"new@x.com", "New@D5.org", "late@D19999.org", "zz@" + huge, "zz@" + huge};
  for (const std::string& a : batch) {
    hashes.push_back(TDupCache::Hash(a, text));
    ends.push_back(text.size());
  }
  std::vector<std::string_view> views(batch.begin(), batch.end()), batchKeys;
  for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) batchKeys.emplace_back(text.data() + start, ends[i] - start);
  std::vector<const char*> places;
  cache.AddKeys(views, batchKeys, hashes, places);
  ASSERT_EQ(places.size(), batch.size());
  for (size_t i = 0; i + 1 < batch.size(); ++i) {
    ASSERT_NE(places[i], nullptr) << batch[i];
    EXPECT_EQ(cache.Address(places[i]).Text(), batch[i]);
  }
  EXPECT_EQ(places.back(), nullptr);  // the batch's own duplicate
  const Integer before = static_cast<Integer>(added.size());
  cache.RollBack(before / 2);
  EXPECT_EQ(cache.Count(), before / 2);
  for (Integer i = 0; i < before; i += 61) {
    EXPECT_EQ(cache.Contains(added[static_cast<size_t>(i)]), i < before / 2) << added[static_cast<size_t>(i)];
  }
  EXPECT_TRUE(cache.Contains("B@x.com"));
}

TEST(DupCache, KeysLargerThanABlock) {
  TDupCache cache;
  const std::string big(3u << 20, 'q');
  EXPECT_TRUE(cache.Add("small"));
  EXPECT_TRUE(cache.Add(big + "A"));
  EXPECT_TRUE(cache.Add("after"));
  EXPECT_FALSE(cache.Add(big + "a"));
  for (int i = 0; i < 3000; ++i) cache.Add("grow" + std::to_string(i));  // moves every slot
  EXPECT_TRUE(cache.Contains(big + "a"));
  EXPECT_TRUE(cache.Contains("AFTER"));
  EXPECT_FALSE(cache.Contains(big));
}

TEST(TextArena, KeepsTextsOfAnySize) {
  // Sizes around the steps of the length's encoding and the block size: (1 << 20) - 3 with
  // its 3-byte length fills a block exactly.
  TTextArena arena;
  std::vector<std::pair<TTextArena::Ref, std::string>> kept;
  const size_t sizes[] = {0, 1, 127, 128, 16383, 16384, 100, (1u << 20) - 3, (1u << 20) + 10, 7, 3u << 20, 5};
  for (size_t size : sizes) {
    std::string s(size, static_cast<char>('a' + kept.size()));
    kept.emplace_back(arena.Add(s), s);
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    const auto& [ref, text] = kept[i];
    EXPECT_EQ(arena.Get(ref), text);
    EXPECT_EQ(TTextArena::Unpack(TTextArena::Pack(ref)), ref);
    if (i > 0) {
      EXPECT_LT(TTextArena::Pack(kept[i - 1].first), TTextArena::Pack(ref));  // the order of Add
    }
  }
  // A visit sees every text in the order of Add, block by block.
  size_t seen = 0;
  size_t inBlocks = 0;
  for (size_t b = 0; b < arena.BlockCount(); ++b) {
    inBlocks += arena.CountInBlock(b);
    arena.ForEachInBlock(b, [&](TTextArena::Ref ref, std::string_view text) {
      ASSERT_LT(seen, kept.size());
      EXPECT_EQ(ref, kept[seen].first);
      EXPECT_EQ(text, kept[seen].second);
      EXPECT_EQ(ref >> 32, b);
      ++seen;
    });
  }
  EXPECT_EQ(seen, kept.size());
  EXPECT_EQ(inBlocks, kept.size());
  EXPECT_EQ(arena.Count(), kept.size());
  arena.Clear();
  EXPECT_EQ(arena.Count(), 0u);
  EXPECT_EQ(arena.BlockCount(), 0u);
}

TEST(DupCache, RollingBackForgetsExactlyTheLaterAddresses) {
  // Across several blocks of keys (long addresses fill the 1 MB blocks quickly), back to a
  // count inside a block, inside the first block, and to nothing.
  TDupCache cache;
  std::vector<std::string> added;
  for (int i = 0; i < 3000; ++i) {
    added.push_back("addr" + std::to_string(i) + std::string(900, 'x') + "@x.com");
    ASSERT_TRUE(cache.Add(added.back()));
  }
  for (const Integer back : {2500, 1200, 3, 0}) {
    cache.RollBack(back);
    EXPECT_EQ(cache.Count(), back);
    for (Integer i = 0; i < 3000; i += 7) EXPECT_EQ(cache.Contains(added[static_cast<size_t>(i)]), i < back) << i;
    EXPECT_EQ(cache.Contains("ADDR0" + added[0].substr(5)), back > 0) << "found without regard to case";
  }
  EXPECT_TRUE(cache.Add(added[5]));
  cache.RollBack(10);  // not below the count: nothing happens
  EXPECT_EQ(cache.Count(), 1);
}

// Arrays below and above the huge-page size (and one not a whole number of pages), their
// pages put in place at once: zeroed to the last element, writable throughout, and handed over whole by a move.
TEST(ZeroedArray, ComesZeroedAndMovesWhole) {
  for (const size_t count : {size_t{1}, size_t{1000}, size_t{1} << 18, (size_t{3} << 18) + 5}) {
    TZeroedArray<UInt64> a(count);
    ASSERT_EQ(a.size(), count);
    PopulateZeroedPages(a.begin(), count * sizeof(UInt64));
    size_t nonzero = 0;
    for (const UInt64 v : a) nonzero += v != 0;
    EXPECT_EQ(nonzero, 0u) << count;
    a[0] = 1;
    a[count - 1] = 2;
    TZeroedArray<UInt64> b(std::move(a));
    EXPECT_TRUE(a.empty());
    ASSERT_EQ(b.size(), count);
    EXPECT_EQ(b[0], count == 1 ? 2u : 1u);
    TZeroedArray<UInt64> c(4);
    c = std::move(b);
    EXPECT_EQ(c.size(), count);
    EXPECT_EQ(c[count - 1], 2u);
  }
}

}  // namespace

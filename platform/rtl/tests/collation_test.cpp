#include "platform/rtl/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/codepage.h"

namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

struct OrderCase {
  const char* a;   // GBK at run time
  const char* b;
  int sensitive;   // expected sign of AnsiCompareStr
  int insensitive; // expected sign of AnsiCompareText
};

// Literals are GBK at run time; the pairs pin pinyin order, case handling and the tie-break.
const OrderCase kOrderCases[] = {
    {"李四", "张三", -1, -1},          // li before zhang
    {"张三", "李四", 1, 1},
    {"阿", "爸", -1, -1},              // a before ba
    {"ABC", "abc", 1, 0},              // tertiary: lower case first; ignoring case: equal
    {"abc", "ABD", -1, -1},            // letters decide before case
    {"a", "b", -1, -1},
    {"", "", 0, 0},
    {"", "a", -1, -1},
    {"abc", "abc", 0, 0},
    {"a-b", "ab", -1, -1},             // the hyphen is a symbol before the letters, never ignored
    {"éclair", "eclair", -1, -1},      // tones count even when case does not (toned first)
    {"Ａ", "A", 1, 1},                 // full width differs from ASCII even ignoring case
    {"ａｂ", "ＡＢ", -1, 0},           // full-width letters fold like ASCII ones
    {"1", "a", -1, -1},                // digits before letters
    {"a@", "张@", -1, -1},             // Latin before Chinese (root script order)
    {"1@", "张@", -1, -1},             // digits before Chinese
    {"Z", "阿", -1, -1},
};

TEST(CollationTest, PairsCompareInPinyinOrderWithAndWithoutCase) {
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(AnsiToUtf8(c.a) + " vs " + AnsiToUtf8(c.b));
    EXPECT_EQ(Sign(AnsiCompareStr(c.a, c.b)), c.sensitive);
    EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.insensitive);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.insensitive == 0);
    EXPECT_EQ(AnsiSameStr(c.a, c.b), c.sensitive == 0);
    const WideString wa = AnsiToWide(c.a), wb = AnsiToWide(c.b);
    EXPECT_EQ(Sign(WideCompareStr(wa, wb)), c.sensitive);
    EXPECT_EQ(Sign(WideCompareText(wa, wb)), c.insensitive);
    // Keys order exactly as the comparison does.
    EXPECT_EQ(Sign(AnsiSortKey(c.a, false).compare(AnsiSortKey(c.b, false))), c.sensitive);
    EXPECT_EQ(Sign(AnsiSortKey(c.a, true).compare(AnsiSortKey(c.b, true))), c.insensitive);
    EXPECT_EQ(WideSortKey(wa, true), AnsiSortKey(c.a, true));
  }
}

TEST(CollationTest, CompareStringAnswersAndLengths) {
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, SORT_STRINGSORT, "张三", -1, "李四", -1), CSTR_GREATER_THAN);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, "ABC", -1, "abc", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, SORT_STRINGSORT, "ABC", -1, "abc", -1), CSTR_GREATER_THAN);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abX", 2, "abY", 2), CSTR_EQUAL);  // only 2 bytes
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "ab", 2, "abc", 3), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, 0, "", -1), CSTR_EQUAL);
  // Bad arguments give the failure answer 0 rather than a crash.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, 3, "a", 1), 0);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "a", -2, "a", 1), 0);

  const char16_t zhang[] = u"张三", li[] = u"李四";
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, zhang, -1, li, -1), CSTR_GREATER_THAN);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"Abc", 3, u"aBC", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, 1, li, -1), 0);
}

TEST(CollationTest, EmbeddedZerosAndIgnorableCharactersStillDistinguishTexts) {
  // The collator ignores control characters and NUL; texts that differ by them must not be
  // taken for duplicates (a unique key would otherwise refuse a different value).
  const char a[] = {'a', '\0', 'b'};
  EXPECT_NE(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, 3, "ab", 2), CSTR_EQUAL);
  EXPECT_NE(AnsiCompareText("a\x01" "b", "ab"), 0);
  EXPECT_NE(AnsiSortKey(std::string_view(a, 3), true), AnsiSortKey("ab", true));
}

TEST(CollationTest, SortingByKeysMatchesSortingByComparison) {
  std::vector<AnsiString> texts = {"王五", "abc", "ABC", "Abc", "李四", "张三", "a-b", "ab", "",
                                   "赵六", "éa", "ea", "Ea", "1", "钱七", "ＡＢＣ", "a\x01" "b", "\x81"};
  for (bool ignoreCase : {false, true}) {
    std::vector<AnsiString> byCompare = texts, byKey = texts;
    std::stable_sort(byCompare.begin(), byCompare.end(), [&](const AnsiString& x, const AnsiString& y) {
      return (ignoreCase ? AnsiCompareText(x, y) : AnsiCompareStr(x, y)) < 0;
    });
    std::stable_sort(byKey.begin(), byKey.end(), [&](const AnsiString& x, const AnsiString& y) {
      return AnsiSortKey(x, ignoreCase) < AnsiSortKey(y, ignoreCase);
    });
    EXPECT_EQ(byCompare, byKey) << "ignoreCase=" << ignoreCase;
  }
}

TEST(CollationTest, SupplementaryCharactersFoldAndTieBreakConsistently) {
  // Deseret capital and small long I (U+10400 / U+10428) differ only in case.
  const WideString upper = u"\U00010400x", lower = u"\U00010428x";
  EXPECT_EQ(WideCompareText(upper, lower), 0);
  EXPECT_NE(WideCompareStr(upper, lower), 0);
  EXPECT_EQ(WideSortKey(upper, true), WideSortKey(lower, true));
  EXPECT_EQ(Sign(WideCompareStr(upper, lower)), Sign(WideSortKey(upper, false).compare(WideSortKey(lower, false))));
}

TEST(CollationTest, EachThreadUsesItsOwnCollator) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        if (AnsiCompareText("张三", "李四") <= 0) ++failures[t];
        if (!AnsiSameText("ABC", "abc")) ++failures[t];
        if (AnsiSortKey("abc", true) != AnsiSortKey("ABC", true)) ++failures[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace

namespace {

TEST(CollationTest, BulkSortOrderMatchesComparisonAndDropsDuplicates) {
  // A few hundred texts with repeats that differ only by case, Chinese names, and texts the
  // collator alone would not tell apart.
  const char* parts[] = {"张", "李", "王", "abc", "ABC", "Abc", "a\x01", "ａ", "-", "赵", "é", "e", ""};
  std::vector<AnsiString> texts;
  for (const char* x : parts)
    for (const char* y : parts)
      for (const char* z : {"1", "", "张"}) texts.push_back(AnsiString(x) + y + z);
  const std::vector<std::string_view> views(texts.begin(), texts.end());

  for (bool ignoreCase : {false, true}) {
    SCOPED_TRACE(ignoreCase ? "ignoring case" : "case-sensitive");
    std::vector<size_t> expected(texts.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    auto cmp = [&](size_t a, size_t b) {
      return (ignoreCase ? AnsiCompareText(texts[a], texts[b]) : AnsiCompareStr(texts[a], texts[b])) < 0;
    };
    std::stable_sort(expected.begin(), expected.end(), cmp);
    std::vector<size_t> expectedUnique;
    for (size_t i : expected)
      if (expectedUnique.empty() || cmp(expectedUnique.back(), i)) expectedUnique.push_back(i);
    EXPECT_LT(expectedUnique.size(), expected.size());

    for (unsigned threads : {1u, 3u, 8u}) {
      EXPECT_EQ(AnsiSortOrder(views, ignoreCase, false, threads), expected) << threads << " threads";
      EXPECT_EQ(AnsiSortOrder(views, ignoreCase, true, threads), expectedUnique) << threads << " threads";
    }
  }
  EXPECT_TRUE(AnsiSortOrder({}, true, true).empty());
  EXPECT_EQ(AnsiSortOrder({"b", "a"}, false, false, 5), (std::vector<size_t>{1, 0}));
}

// A caller waiting for a bulk sort gets turns on its own thread, within the making of the
// keys too; the turns change nothing of the result, and a turn that raises (the user gave the
// sort up) ends the sort with that failure, on one thread or several, whichever turn it is.
TEST(CollationTest, BulkSortGivesTheCallerTurnsThatMayGiveItUp) {
  std::vector<AnsiString> texts;
  std::mt19937 random(7);
  const char* names[] = {"张", "李", "王", "赵", "abc", "ABC"};
  for (int i = 0; i < 20000; ++i) texts.push_back(AnsiString(names[random() % 6]) + std::to_string(random() % 5000));
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  const std::thread::id caller = std::this_thread::get_id();
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    int turns = 0;
    bool elsewhere = false;
    const std::vector<size_t> order = AnsiSortOrder(views, false, false, threads, [&] {
      ++turns;
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    EXPECT_EQ(order, AnsiSortOrder(views, false, false, threads));
    EXPECT_FALSE(elsewhere);
    // Turns within the keys of the calling thread's share (every 4096 texts) and after each
    // stage: five at least either way (how many buckets the calling thread sorts, each
    // followed by a turn, varies from run to run).
    ASSERT_GE(turns, 5);
    for (int giveUpAt = 1; giveUpAt <= 5; ++giveUpAt) {
      int turn = 0;
      EXPECT_THROW(AnsiSortOrder(views, false, false, threads,
                                 [&] {
                                   if (++turn == giveUpAt) throw std::runtime_error("given up");
                                 }),
                   std::runtime_error)
          << "at turn " << giveUpAt;
    }
  }
}

}  // namespace

namespace {

// Order prefixes never contradict the orders: over every GBK character alone, texts of
// random characters (ASCII, any double-byte codes, mapped or not, the characters of the
// collator's GBK contractions, stray bytes) and texts whose contraction falls on the end of
// the prefix, the prefixes are non-decreasing along the texts sorted by their sort keys, in
// the ...Text and the ...Str order.
TEST(CollationTest, OrderPrefixesKeepTheOrderOfTheTexts) {
  std::vector<std::string> texts;
  for (int b = 0; b < 0x80; ++b) texts.emplace_back(1, static_cast<char>(b));
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) texts.push_back({static_cast<char>(lead), static_cast<char>(trail)});
  }
  const std::vector<std::string> pool = {"a", "A", "l", "L", "z", "0", "9", ".", "_", "@", ",", "-", " ", "~",
                                         "沈", "阳", "重", "庆", "藏", "文", "·", "张", "伟", "Ａ", "ā", "①",
                                         "\x80", "\xFF", "\x81", std::string(1, '\0'), "\x01"};
  unsigned seed = 12345;
  const auto next = [&seed](unsigned bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (unsigned n = 1 + next(16); n > 0; --n) {
      if (next(3) == 0) {
        t += texts[next(static_cast<unsigned>(texts.size()))];
      } else {
        t += pool[next(static_cast<unsigned>(pool.size()))];
      }
    }
    texts.push_back(t);
  }
  // A contraction on either side of the prefix's end.
  for (size_t n = 6; n <= 12; ++n) {
    for (const char* tail : {"沈阳", "重庆x", "l·", "L·a", "沈x"}) texts.push_back(std::string(n, 'k') + tail);
  }
  std::vector<TOrderPrefix> prefixes(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(AnsiOrderPrefix(texts[i], prefixes[i])) << i << " " << [&] { std::string h; for (unsigned char c : texts[i]) { char x[4]; snprintf(x, 4, "%02X ", c); h += x; } return h; }();
  for (const bool ignoreCase : {true, false}) {
    SCOPED_TRACE(ignoreCase ? "Text order" : "Str order");
    std::vector<std::pair<std::string, size_t>> keyed;
    for (size_t i = 0; i < texts.size(); ++i) keyed.emplace_back(AnsiSortKey(texts[i], ignoreCase), i);
    std::sort(keyed.begin(), keyed.end());
    for (size_t k = 1; k < keyed.size(); ++k) {
      const TOrderPrefix& a = prefixes[keyed[k - 1].second];
      const TOrderPrefix& b = prefixes[keyed[k].second];
      ASSERT_TRUE(a.High < b.High || (a.High == b.High && a.Low <= b.Low))
          << "\"" << AnsiToUtf8(texts[keyed[k - 1].second]) << "\" before \"" << AnsiToUtf8(texts[keyed[k].second])
          << "\"";
    }
  }
  // Texts that differ early get different prefixes: the prefix does its work.
  TOrderPrefix a, b;
  ASSERT_TRUE(AnsiOrderPrefix("abcdefghij@x.cn", a));
  ASSERT_TRUE(AnsiOrderPrefix("abcdefghik@x.cn", b));
  EXPECT_TRUE(a.High < b.High || (a.High == b.High && a.Low < b.Low)) << "the tenth character decides";
}

// Texts of ASCII characters alone are compared by a table of the collator's weights (once
// a thread has compared enough texts to make it pay); the answer must be the collator's (and
// its tie-break's) exactly, which the UTF-16 functions still ask for: over random texts of all 128 code points, pairs that differ in one place
// only (case, punctuation, digits, a control character the collator ignores, a prefix),
// and texts mixing GBK characters with ASCII ones.
TEST(CollationTest, AsciiTextsCompareAsTheCollatorDoes) {
  std::mt19937 random(20261214);
  using namespace std::string_literals;  // the controls below include a zero byte
  const std::string pool[] = {
      "aAbBzZ09 -_.,;:!?'\"()[]{}@#$%^&*+=<>/\\|`~"s,  // letters of both cases, digits, punctuation
      "\x00\x01\x07\x09\x0A\x0D\x1B\x1F\x7F a-A"s,   // controls beside ordinary characters
      "\xD5\xC5\xC0\xEE\xB0\xA2"s,                     // 张 李 阿 (GBK pairs)
  };
  auto anyAscii = [&] { return static_cast<char>(random() % 128); };
  auto fromPool = [&](const std::string& p) { return p[random() % p.size()]; };
  auto text = [&](bool gbk) {
    std::string t;
    const size_t n = random() % 10;
    for (size_t i = 0; i < n; ++i) {
      const unsigned kind = random() % (gbk ? 4 : 3);
      if (kind == 0) t += anyAscii();
      if (kind == 1) t += fromPool(pool[0]);
      if (kind == 2) t += fromPool(pool[1]);
      if (kind == 3) {
        const size_t k = 2 * (random() % (pool[2].size() / 2));
        t += pool[2].substr(k, 2);
      }
    }
    return t;
  };
  // A text that differs from t in one place.
  auto near = [&](std::string t) {
    const size_t at = t.empty() ? 0 : random() % t.size();
    switch (random() % 6) {
      case 0:  // case
        if (!t.empty() && std::isalpha(static_cast<unsigned char>(t[at]))) t[at] ^= 0x20;
        break;
      case 1:  // one character more
        t.insert(at, 1, random() % 2 ? anyAscii() : fromPool(pool[1]));
        break;
      case 2:  // one character less
        if (!t.empty()) t.erase(at, 1);
        break;
      case 3:  // another character in its place
        if (!t.empty()) t[at] = fromPool(pool[0]);
        break;
      case 4:  // a prefix
        t.resize(at);
        break;
      default:  // the same text
        break;
    }
    return t;
  };
  size_t decidedByTieBreak = 0;
  for (int round = 0; round < 200000; ++round) {
    const bool gbk = round % 10 == 9;
    const std::string a = text(gbk), b = round % 2 ? near(a) : text(gbk);
    const WideString wa = AnsiToWide(a), wb = AnsiToWide(b);
    const int sensitive = Sign(WideCompareStr(wa, wb)), insensitive = Sign(WideCompareText(wa, wb));
    ASSERT_EQ(Sign(AnsiCompareStr(a, b)), sensitive) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
    ASSERT_EQ(Sign(AnsiCompareText(a, b)), insensitive) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
    const Integer la = static_cast<Integer>(a.size()), lb = static_cast<Integer>(b.size());
    ASSERT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, a.data(), la, b.data(), lb),
              CompareStringW(LOCALE_USER_DEFAULT, 0, wa.data(), static_cast<Integer>(wa.size()), wb.data(),
                             static_cast<Integer>(wb.size())));
    ASSERT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), la, b.data(), lb),
              CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(), static_cast<Integer>(wa.size()),
                             wb.data(), static_cast<Integer>(wb.size())));
    // The collator's part of a key ends at its first zero byte.
    const std::string ka = WideSortKey(wa, true), kb = WideSortKey(wb, true);
    decidedByTieBreak += a != b && ka.substr(0, ka.find('\0')) == kb.substr(0, kb.find('\0'));
  }
  // The pairs reached the places where the collator finds texts equal.
  EXPECT_GT(decidedByTieBreak, 1000u);
}

}  // namespace

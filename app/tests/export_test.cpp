#include "app/export_task.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/app_settings.h"
#include "app/filters.h"
#include "app/output_set.h"
#include "app/tests/task_fixture.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/random.h"

namespace {

using task_fixture::NumberedLines;
using namespace std::string_literals;

class ExportTest : public task_fixture::TaskTest {
 protected:
  ExportTest() {
    options_.Format = "邮址,名称";
    options_.ValueSort = false;
    filters_.SetHistoryEnabled(false);
  }

  // Runs one export of the input files (names in the directory) into output.
  void Export(const std::vector<std::string>& inputs, const std::string& output) {
    std::vector<AnsiString> files;
    for (const std::string& name : inputs) files.push_back(Path(name));
    saveAnswers_.push_back(output.empty() ? "" : Path(output));
    ExportEmails(options_, files, &cache_, &filters_, "邮址");
  }

  // Exports "in.txt", whose lines are input, sorted both ways by address alone, against the
  // oracle: whole sort keys, equal ones in input order (reversed when descending).
  void ExpectSortedBothWays(const std::vector<std::string>& input) {
    std::vector<std::pair<std::string, size_t>> keyed;
    for (size_t i = 0; i < input.size(); ++i) keyed.emplace_back(AnsiSortKey(input[i], true), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string ascending;
    for (const auto& k : keyed) ascending += input[k.second] + "\r\n";
    std::string descending;
    for (size_t k = keyed.size(); k-- > 0;) descending += input[keyed[k].second] + "\r\n";

    options_.Format = "邮址";
    options_.DelDouble = false;
    options_.ValueSort = true;
    options_.ValueSortKind = eoAscending;
    Export({"in.txt"}, "out.txt");
    EXPECT_TRUE(Get("out.txt") == ascending);
    options_.ValueSortKind = eoDescending;
    Export({"in.txt"}, "out.txt");
    EXPECT_TRUE(Get("out.txt") == descending);
  }

  TExportOptions options_;
  TDupCache cache_;
  TFilters filters_;
};

// ---- The road of one export ----------------------------------------------------------------

TEST_F(ExportTest, OneExportFromDialogToCompletionBox) {
  Put("a.txt", "x1@a.com,甲\r\nx2@a.com,乙\r\n");
  options_.Format = "名称<邮址>";
  Export({"a.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "甲<x1@a.com>\r\n乙<x2@a.com>\r\n");
  ASSERT_EQ(saveRequests_.size(), 1u);
  EXPECT_EQ(saveRequests_[0].Title, "选择导出文件");
  EXPECT_EQ(saveRequests_[0].Filter, "文本文件(*.txt)|*.txt");
  EXPECT_EQ(saveRequests_[0].FileName.rfind("Zentrel过滤", 0), 0u);
  EXPECT_TRUE(saveRequests_[0].OverwritePrompt);
  EXPECT_EQ(saveRequests_[0].InitialDir, filters_.GetHistoryPath());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 保存...完成!"});
  const std::vector<std::string>& calls = window_.Calls;
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], "Start 导出邮址...");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Caption 正在读取文件(1/1)<a.txt>"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Step 0 读取邮址2/2---0/1"), calls.end());
  EXPECT_EQ(calls[calls.size() - 3], "Caption 保存...");
  EXPECT_EQ(calls[calls.size() - 2], "StopTimer");
  EXPECT_EQ(calls.back(), "Close");
  // No temporary file is left beside the output.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "out.txt"}));
}

TEST_F(ExportTest, CancelledSaveDialogOrNoInputDropsTheExport) {
  Put("a.txt", "x1@a.com\r\n");
  Export({"a.txt"}, "");
  Export({}, "out.txt");
  EXPECT_FALSE(Exists("out.txt"));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(window_.Windows, 0);
  EXPECT_EQ(cache_.Count(), 0);
}

// ---- Lines and templates -------------------------------------------------------------------

TEST_F(ExportTest, LinesBecomeEntriesByTheTemplate) {
  struct Case {
    const char* name;
    const char* format;
    std::string input;
    std::string output;
  } cases[] = {
      {"name and address", "名称<邮址>", "x1,y1\r\n", "y1<x1>\r\n"},
      {"only an address", "邮址,名称,联系人", "x2\r\n", "x2,,\r\n"},
      {"three fields, quoted, blanks", "联系人|名称|邮址", " 'a,b@c' ; \"名\" | 人 ,more\r\n", "人|名|a,b@c\r\n"},
      {"empty lines and empty first fields skipped", "邮址", "\r\n,y\r\n  ,y\r\nz@z\r\n", "z@z\r\n"},
      {"placeholder words inside values stay", "邮址,名称,联系人", "a@b,联系人,名称\r\n", "a@b,联系人,名称\r\n"},
      {"template without placeholders", "固定", "a@b\r\nc@d\r\n", "固定\r\n固定\r\n"},
      {"blanks inside quotes are trimmed too", "[邮址][名称][联系人]", "\" sp@x.com \",' 名 ',\"\t人 \"\r\n",
       "[sp@x.com][名][人]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("in.txt", c.input);
    options_.Format = c.format;
    options_.DelDouble = false;
    Export({"in.txt"}, "out.txt");
    EXPECT_EQ(Get("out.txt"), c.output);
  }
}

TEST(LineTemplate, AgreesWithReplaceAllTextForOrdinaryValues) {
  const char* templates[] = {"邮址", "邮址,名称", "邮址,名称,联系人", "名称<邮址>", "[邮址][邮址]名称名称联系人x",
                             "ab邮址", ""};
  for (const char* t : templates) {
    TLineTemplate compiled(t, "邮址");
    std::string out;
    compiled.Apply("u@v.com", "张三", "李四", out);
    const AnsiString expected =
        ReplaceAllText(ReplaceAllText(ReplaceAllText(t, "邮址", "u@v.com"), "名称", "张三"), "联系人", "李四");
    EXPECT_EQ(out, expected) << t;
  }
}

TEST_F(ExportTest, DifficultInputIsReadWithoutHarmAndLeftUnchanged) {
  std::string big(1 << 20, 'q');
  const std::string input = "\x01\x02\xff\xfe,junk\n"s +               // binary junk, LF only
                            "nul@x\0tail,n\r"s +                        // NUL ends the text; CR only
                            big + "@big,n\r\n" +                        // a 1 MB line
                            "\x81,lone lead\r\n" +                      // a lead byte alone
                            "last@x,n";                                 // no final line break
  Put("in.txt", input);
  options_.Format = "邮址";
  options_.DelDouble = false;
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "\xff\xfe\r\nnul@x\r\n" + big + "@big\r\n\x81\r\nlast@x\r\n");
  EXPECT_EQ(Get("in.txt"), input);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 保存...完成!"});
}

// ---- Orders --------------------------------------------------------------------------------

TEST_F(ExportTest, Orders) {
  // Locale order without regard to case: "a" before "B" (byte order would put "B" first),
  // names in pinyin order (李 li, 王 wang, 张 zhang).
  Put("in.txt", "B@x,张\r\na@x,王\r\nc@x,李\r\n");
  struct Case {
    bool sort;
    Integer kind;
    const char* format;
    std::string output;
  } cases[] = {
      {false, eoAscending, "邮址,名称", "B@x,张\r\na@x,王\r\nc@x,李\r\n"},
      {true, eoAscending, "邮址,名称", "a@x,王\r\nB@x,张\r\nc@x,李\r\n"},
      {true, eoDescending, "邮址,名称", "c@x,李\r\nB@x,张\r\na@x,王\r\n"},
      {true, 7, "邮址,名称", "c@x,李\r\nB@x,张\r\na@x,王\r\n"},
      {true, eoAscending, "名称,邮址", "李,c@x\r\n王,a@x\r\n张,B@x\r\n"},
  };
  for (const Case& c : cases) {
    options_.ValueSort = c.sort;
    options_.ValueSortKind = c.kind;
    options_.Format = c.format;
    options_.DelDouble = false;
    Export({"in.txt"}, "out.txt");
    EXPECT_EQ(Get("out.txt"), c.output) << c.kind;
  }
}

TEST_F(ExportTest, DigitsAndLatinLettersComeBeforeChineseWhichFollowsPinyin) {
  Put("in.txt", "张@x\r\nb@x\r\n李@x\r\n1@x\r\nA@x\r\n啊@x\r\n9@x\r\nZ@x\r\n");
  options_.Format = "邮址";
  options_.ValueSort = true;
  options_.ValueSortKind = eoAscending;
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "1@x\r\n9@x\r\nA@x\r\nb@x\r\nZ@x\r\n啊@x\r\n李@x\r\n张@x\r\n");
}

TEST_F(ExportTest, EntriesThatCompareEqualKeepInputOrderAscendingAndReverseItDescending) {
  Put("in.txt", "B@x\r\nb@x\r\na@x\r\nb@X\r\n");
  options_.Format = "邮址";
  options_.DelDouble = false;
  options_.ValueSort = true;
  options_.ValueSortKind = eoAscending;
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "a@x\r\nB@x\r\nb@x\r\nb@X\r\n");
  options_.ValueSortKind = eoDescending;
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "b@X\r\nb@x\r\nB@x\r\na@x\r\n");
}

TEST_F(ExportTest, LargeSortsKeepTheLocaleOrderAcrossBlocksAndThreads) {
  // Over 2 MB of lines (several blocks of the line store, keys made on several threads),
  // with long shared beginnings and case variants that compare equal and must keep their
  // input order (reversed when descending).
  RandSeed = 11;
  std::vector<std::string> input;
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    std::string address = "averyverylongcommonbeginning" + std::to_string(Random(9000)) + std::string(24, 'x');
    if (Random(2)) address[0] = 'A';
    if (Random(3) == 0) address[10] = 'L';
    input.push_back(address);
    text += address + "\r\n";
  }
  Put("in.txt", text);
  ExpectSortedBothWays(input);
}

TEST_F(ExportTest, SortsOfManyGroupsKeepTheLocaleOrderBothWays) {
  // Lines sorted in several groups by the first byte of the lines' order (the group sizes
  // made small here), each group sorted in buckets on several threads: beginnings of many
  // kinds, Chinese ones too, and case variants that compare equal and keep their input order.
  RandSeed = 12;
  const char* const starts[] = {"a", "B", "c", "Z", "0", "9", ".", "_", "张", "李", "王", "赵", "ａ", "沈阳"};
  std::vector<std::string> input;
  std::string text;
  for (int i = 0; i < 600000; ++i) {
    std::string address = starts[Random(14)];
    for (int k = Random(6); k > 0; --k) address += static_cast<char>(Random(2) ? 'a' + Random(26) : 'A' + Random(26));
    input.push_back(address);
    text += address + "\r\n";
  }
  Put("in.txt", text);
  // Groups of about 150,000 lines at most, cut smaller by the memory their entries take
  // (to no fewer than 32,768), each sorted in buckets.
  const size_t oneGroup = ExportOneGroupLines, group = ExportGroupLines;
  ExportOneGroupLines = 100000;
  ExportGroupLines = 150000;
  ExpectSortedBothWays(input);
  ExportOneGroupLines = oneGroup;
  ExportGroupLines = group;
}

TEST_F(ExportTest, RandomOrderWritesEveryEntryOnce) {
  Put("in.txt", NumberedLines(0, 300));
  options_.ValueSort = true;
  options_.ValueSortKind = eoRandom;
  options_.Format = "邮址";
  Export({"in.txt"}, "out.txt");
  std::string out = Get("out.txt");
  std::vector<std::string> lines;
  for (size_t at = 0, next; (next = out.find("\r\n", at)) != std::string::npos; at = next + 2) {
    lines.push_back(out.substr(at, next - at));
  }
  ASSERT_EQ(lines.size(), 300u);
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) expected.push_back("u" + std::to_string(i) + "@x.com");
  EXPECT_NE(lines, expected);  // 1 in 300! to be in order by chance
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

TEST(ShuffleOrder, EveryPermutationIsEquallyLikely) {
  RandSeed = 12345;
  std::map<std::vector<Cardinal>, int> seen;
  constexpr int kRuns = 24000;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<Cardinal> order{0, 1, 2, 3};
    ShuffleOrder(order);
    ++seen[order];
  }
  ASSERT_EQ(seen.size(), 24u);
  for (const auto& [order, count] : seen) {
    EXPECT_GT(count, 850);  // 1000 expected; about 5 standard deviations either side
    EXPECT_LT(count, 1150);
  }
}

TEST(SortOrderText, MatchesTheLocaleComparison) {
  // Long shared beginnings (beyond the keys' first 16 bytes), case variants, Chinese, and
  // equal texts, which keep their input order.
  std::vector<std::string> texts;
  // Texts longer than the part of a text its first key bytes are taken from, differing
  // only beyond it, or in letter case only.
  std::string chinese;
  for (int i = 0; i < 60; ++i) chinese += "张";
  const std::string stems[] = {"averyveryverylongcommonbeginning", "AVeryVeryVeryLongCommonBeginning", "张三", "zhang",
                               "李四", "", "a", "A", "b", std::string(150, 'q'), std::string(150, 'Q'), chinese,
                               chinese + "李"};
  RandSeed = 7;
  // Enough texts for the sort to deal them into buckets sorted side by side.
  for (int i = 0; i < 70000; ++i) {
    std::string s = stems[Random(13)];
    for (int k = Random(4); k > 0; --k) s += static_cast<char>('a' + Random(3));
    // and short texts of many beginnings, which fill many small buckets
    if (i % 2 == 1) s = std::string(1, static_cast<char>('a' + Random(26))) + static_cast<char>('0' + Random(10)) + s;
    if (Random(2)) s += Random(2) ? "X" : "x";
    texts.push_back(s);
  }
  std::vector<std::string_view> views(texts.begin(), texts.end());
  for (unsigned threads : {1u, 4u}) {
    const std::vector<Cardinal> order = SortOrderText(views, threads);
    ASSERT_EQ(order.size(), texts.size());
    for (size_t i = 1; i < order.size(); ++i) {
      const Integer c = AnsiCompareText(texts[order[i - 1]], texts[order[i]]);
      ASSERT_LE(c, 0) << texts[order[i - 1]] << " / " << texts[order[i]];
      if (c == 0) {
        ASSERT_LT(order[i - 1], order[i]);
      }
    }
  }
}

// ---- Splitting and test addresses ----------------------------------------------------------

TEST_F(ExportTest, SplitsIntoNumberedFiles) {
  Put("in.txt", NumberedLines(1, 2500));
  options_.Divide = true;
  options_.DivideValue = 1000;
  Export({"in.txt"}, "list.txt");
  EXPECT_FALSE(Exists("list.txt"));
  EXPECT_EQ(Get("list_0.TXT"), NumberedLines(1, 1000));
  EXPECT_EQ(Get("list_1.TXT"), NumberedLines(1001, 1000));
  EXPECT_EQ(Get("list_2.TXT"), NumberedLines(2001, 500));
  EXPECT_FALSE(Exists("list_3.TXT"));
}

TEST_F(ExportTest, SplitFilesStayInTheOutputDirectoryWhateverItsName) {
  Put("in.txt", NumberedLines(1, 3));
  Put("dir.v1/keep", "");
  options_.Divide = true;
  options_.DivideValue = 2;
  Export({"in.txt"}, "dir.v1/list.v2.txt");
  EXPECT_EQ(Get("dir.v1/list_0.TXT"), NumberedLines(1, 2));
  EXPECT_EQ(Get("dir.v1/list_1.TXT"), NumberedLines(3, 1));
  EXPECT_FALSE(Exists("dir_0.TXT"));
}

TEST_F(ExportTest, TestAddressesStandBeforeEveryMthEntry) {
  Put("in.txt", NumberedLines(1, 120));
  options_.InsertEmail = true;
  options_.TestMum = 50;
  options_.TestEmail = "probe@t.com";
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"),
            NumberedLines(1, 50) + "probe@t.com\r\n" + NumberedLines(51, 50) + "probe@t.com\r\n" + NumberedLines(101, 20));

  // With splitting the test address opens the new file; an interval of 0 inserts none.
  options_.DelDouble = false;
  options_.Divide = true;
  options_.DivideValue = 50;
  Export({"in.txt"}, "s.txt");
  EXPECT_EQ(Get("s_0.TXT"), NumberedLines(1, 50));
  EXPECT_EQ(Get("s_1.TXT"), "probe@t.com\r\n" + NumberedLines(51, 50));
  EXPECT_EQ(Get("s_2.TXT"), "probe@t.com\r\n" + NumberedLines(101, 20));
  options_.Divide = false;
  options_.TestMum = 0;
  Export({"in.txt"}, "zero.txt");
  EXPECT_EQ(Get("zero.txt"), NumberedLines(1, 120));
}

// A lines-per-file value or a test interval below zero (the edit takes a sign, the settings
// file any number) counts by its size; the split files carry the signed quotient.
TEST_F(ExportTest, NegativeSplitAndIntervalValuesCountByTheirSize) {
  Put("in.txt", NumberedLines(1, 7));
  options_.DelDouble = false;
  options_.Divide = true;
  options_.DivideValue = -3;
  Export({"in.txt"}, "neg.txt");
  EXPECT_TRUE(boxes_.size() == 1 && boxes_[0].Caption == "提示") << (boxes_.empty() ? "" : BoxTexts()[0]);
  EXPECT_EQ(Get("neg_0.TXT"), NumberedLines(1, 3));
  EXPECT_EQ(Get("neg_-1.TXT"), NumberedLines(4, 3));
  EXPECT_EQ(Get("neg_-2.TXT"), NumberedLines(7, 1));
  options_.Divide = false;
  options_.InsertEmail = true;
  options_.TestMum = -3;
  options_.TestEmail = "probe@t.com";
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"),
            NumberedLines(1, 3) + "probe@t.com\r\n" + NumberedLines(4, 3) + "probe@t.com\r\n" + NumberedLines(7, 1));
}

// ---- Duplicates and filters ----------------------------------------------------------------

TEST_F(ExportTest, DuplicateCacheSpansExportsUntilCleared) {
  Put("a.txt", "Dup@X.com,1\r\nother@x.com,2\r\ndup@x.COM,3\r\n");
  Export({"a.txt", "a.txt"}, "one.txt");  // the same file checked twice
  EXPECT_EQ(Get("one.txt"), "Dup@X.com,1\r\nother@x.com,2\r\n");
  Export({"a.txt"}, "two.txt");
  EXPECT_FALSE(Exists("two.txt"));  // nothing left to write: no file
  EXPECT_EQ(cache_.Count(), 2);
  cache_.Clear();
  Export({"a.txt"}, "three.txt");
  EXPECT_EQ(Get("three.txt"), "Dup@X.com,1\r\nother@x.com,2\r\n");
  options_.DelDouble = false;
  Export({"a.txt"}, "four.txt");
  EXPECT_EQ(Get("four.txt"), "Dup@X.com,1\r\nother@x.com,2\r\ndup@x.COM,3\r\n");
}

// The accepted entries keep an address the duplicate cache took only as the cache holds it
// (its domain shared with the other addresses ending in it) and are formatted as they are
// ordered and written: over addresses of every shape, more domains than the cache shares
// (the rest held whole), case variants of earlier ones in the local part or the domain, a
// template that writes the address twice and the contact, and sorts in several groups, the
// output is the oracle's: first comers as they came, ordered by their lines' sort keys.
TEST_F(ExportTest, EntriesHeldByTheCacheAreWrittenAsTheyCameInOrder) {
  RandSeed = 21;
  const std::string longDomain = "@" + std::string(300, 'd') + ".com";
  const std::vector<std::string> shapes = {
      "u@X.com", "U@x.COM", "no-at-sign", "two@at@Signs.cn", "TWO@AT@signs.CN", "empty@", "EMPTY@", "@only.domain",
      "张三@例子.cn", "张三@例子.CN", "ａｂ@全角.com", "ＡＢ@全角.COM", "x" + longDomain, "X" + longDomain,
      "mixed张@Example.Com", "MIXED张@example.com"};
  std::vector<std::string> addresses = shapes;
  for (int i = 0; i < 17000; ++i) {  // beyond the domains the cache shares
    std::string a = "a" + std::to_string(Random(500)) + "@d" + std::to_string(i) + ".com";
    if (Random(4) == 0) a = "A" + a.substr(1);
    addresses.push_back(a);
  }
  for (int i = 0; i < 3000; ++i) {  // later case variants of earlier addresses
    std::string a = addresses[static_cast<size_t>(Random(static_cast<Integer>(addresses.size())))];
    for (char& c : a) {
      if (c >= 'a' && c <= 'z' && Random(2)) c = static_cast<char>(c - 'a' + 'A');
    }
    addresses.push_back(a);
  }
  std::string text;
  std::vector<std::string> lines;  // the oracle's: first comers, formatted
  std::set<std::string> seen;
  for (size_t i = 0; i < addresses.size(); ++i) {
    const std::string name = "n" + std::to_string(i % 7), contact = "c" + std::to_string(i % 5);
    text += addresses[i] + "," + name + "," + contact + "\r\n";
    if (seen.insert(AnsiSortKey(addresses[i], true)).second) {
      lines.push_back(contact + "|" + addresses[i] + "|" + name + "|" + addresses[i]);
    }
  }
  Put("in.txt", text);
  std::vector<std::pair<std::string, size_t>> keyed;
  for (size_t i = 0; i < lines.size(); ++i) keyed.emplace_back(AnsiSortKey(lines[i], true), i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string expected;
  for (const auto& k : keyed) expected += lines[k.second] + "\r\n";

  const size_t oneGroup = ExportOneGroupLines, group = ExportGroupLines;
  ExportOneGroupLines = 1000;
  ExportGroupLines = 4000;
  options_.Format = "联系人|邮址|名称|邮址";
  options_.ValueSort = true;
  options_.ValueSortKind = eoAscending;
  Export({"in.txt"}, "out.txt");
  ExportOneGroupLines = oneGroup;
  ExportGroupLines = group;
  EXPECT_TRUE(Get("out.txt") == expected);
  EXPECT_EQ(cache_.Count(), static_cast<Integer>(lines.size()));
  // Without duplicate removal the same lines are written whole, each kept by the export.
  options_.DelDouble = false;
  options_.ValueSort = false;
  Export({"in.txt"}, "all.txt");
  const std::string all = Get("all.txt");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), static_cast<std::ptrdiff_t>(addresses.size()));
  EXPECT_EQ(all.substr(0, all.find('\n') + 1), "c0|u@X.com|n0|u@X.com\r\n");
}

TEST_F(ExportTest, FiltersRejectByNameAndAddress) {
  Put("in.txt", "a@good.com,张经理\r\nb@bad.com,李经理\r\nc@good.com,王工\r\nd@good.com\r\nspam@good.com,赵经理\r\n");
  struct Case {
    const char* name;
    Byte filter;
    TFilterRules rules;
    std::string output;
  } cases[] = {
      {"name white list", 0, {{"经理", rkEndsWith}}, "a@good.com,张经理\r\nb@bad.com,李经理\r\nspam@good.com,赵经理\r\n"},
      {"name black list", 1, {{"李", rkBeginsWith}}, "a@good.com,张经理\r\nc@good.com,王工\r\nd@good.com,\r\nspam@good.com,赵经理\r\n"},
      {"address white list", 2, {{"GOOD.com", rkEndsWith}},
       "a@good.com,张经理\r\nc@good.com,王工\r\nd@good.com,\r\nspam@good.com,赵经理\r\n"},
      {"address black list", 3, {{"spam", rkContains}, {"bad", rkContains}},
       "a@good.com,张经理\r\nc@good.com,王工\r\nd@good.com,\r\n"},
      {"white list without rules", 0, {}, ""},
  };
  options_.Filter = true;
  options_.DelDouble = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Byte i = 0; i < 8; ++i) filters_.SetEnabled(i, false);
    filters_.Rules(c.filter) = c.rules;
    // The settings loaded before the export switch the filter on.
    AppSettings().WriteBool("邮址", FilterNames[c.filter], true);
    AppSettings().WriteBool("邮址", "EnableHistory", false);
    std::filesystem::remove(Path("out.txt"));
    Export({"in.txt"}, "out.txt");
    EXPECT_EQ(Exists("out.txt") ? Get("out.txt") : "", c.output);
    AppSettings().WriteBool("邮址", FilterNames[c.filter], false);
  }
}

TEST_F(ExportTest, AQuotedPaddedAddressIsTheSameEntryAsItsPlainTwin) {
  Put("in.txt", "\" sp@x.com \",a\r\nsp@x.com,b\r\n");
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "sp@x.com,a\r\n");
  EXPECT_TRUE(cache_.Contains("sp@x.com"));
}

TEST_F(ExportTest, RejectedEntriesDoNotEnterTheDuplicateCache) {
  Put("in.txt", "old@x.com\r\nnew@x.com\r\n");
  filters_.History().Add("OLD@x.com");
  AppSettings().WriteBool("邮址", "EnableHistory", true);
  options_.Filter = true;
  options_.Format = "邮址";
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "new@x.com\r\n");
  EXPECT_FALSE(cache_.Contains("old@x.com"));
  EXPECT_TRUE(cache_.Contains("new@x.com"));
}

// ---- Cancel and failures -------------------------------------------------------------------

TEST_F(ExportTest, CancelWritesWhatWasAcceptedWithoutCompletionBox) {
  Put("in.txt", NumberedLines(1, 100));  // under 200 blocks: every line steps
  window_.CancelWhen = [](const std::string& status) { return status.rfind("读取邮址10/10", 0) == 0; };
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), NumberedLines(1, 10));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(window_.Calls.back(), "Close");
}

// A long list, read ahead in many runs: every step of the reading comes at the first line
// after which it is due, and a cancel at one writes exactly the lines read up to it.
TEST_F(ExportTest, ReadingStepsFallOnTheLinesAfterWhichTheyAreDue) {
  const std::string text = NumberedLines(1, 20000);
  Put("in.txt", text);
  // The bytes consumed by the first k lines: up to each line's CR, as the LF after it is
  // taken with the next line.
  std::vector<Int64> ends{0};
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) ends.push_back(static_cast<Int64>(at));
  const Int64 total = (static_cast<Int64>(text.size()) + 127) / 128;
  const auto blocksOf = [&](size_t lines) { return std::min<Int64>((ends[lines] + 127) / 128, total); };
  const std::string reading = "读取邮址";
  // The lines read, from a reading step's status "读取邮址accepted/lines---...".
  const auto linesOf = [&](const std::string& status) {
    return std::stoul(status.substr(status.find('/', reading.size()) + 1));
  };
  window_.CancelWhen = [&](const std::string& status) {
    return status.rfind(reading, 0) == 0 && linesOf(status) >= 12345;
  };
  Export({"in.txt"}, "out.txt");
  Int64 before = 0;
  size_t lines = 0;
  int steps = 0;
  for (const std::string& call : window_.Calls) {
    const size_t at = call.find(' ', 5);
    if (call.rfind("Step ", 0) != 0 || call.compare(at + 1, reading.size(), reading) != 0) continue;
    SCOPED_TRACE(call);
    const Int64 position = std::stoll(call.substr(5, at - 5));
    lines = linesOf(call.substr(at + 1));
    ++steps;
    EXPECT_EQ(position, blocksOf(lines));
    EXPECT_GE(position - before, total / 200);
    EXPECT_LT(blocksOf(lines - 1) - before, total / 200);
    before = position;
  }
  EXPECT_GT(steps, 100);
  EXPECT_GE(lines, 12345u);
  EXPECT_LT(lines, 20000u);
  EXPECT_TRUE(Get("out.txt") == NumberedLines(1, static_cast<int>(lines)));
}

TEST_F(ExportTest, FailuresReportTitleAndMessageAndWriteNothing) {
  Put("in.txt", NumberedLines(1, 5));
  Put("other.txt", NumberedLines(6, 5));
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    std::string output;
    bool divideByZero;
    std::string box;
  } cases[] = {
      {"missing input", {"in.txt", "gone.txt"}, "out.txt", false, "错误: 正在读取文件(2/2)<gone.txt>失败\r\nFile not found"},
      {"unwritable output", {"in.txt"}, "nodir/out.txt", false, "错误: 保存...失败\r\n"},
      {"split of 0", {"in.txt"}, "out.txt", true, "错误: 保存...失败\r\nDivision by zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    cache_.Clear();
    options_.Divide = c.divideByZero;
    options_.DivideValue = 0;
    Export(c.inputs, c.output);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(BoxTexts()[0].substr(0, c.box.size()), c.box);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.txt", "other.txt"}));
    EXPECT_EQ(Get("in.txt"), NumberedLines(1, 5));
    if (c.divideByZero) {
      EXPECT_EQ(cache_.Count(), 0);
    }
  }
}

TEST_F(ExportTest, ASplitExportReplacesAllItsFilesOrNone) {
  Put("in.txt", NumberedLines(1, 7));
  options_.Divide = true;
  options_.DivideValue = 3;
  const std::vector<std::string> former = {"in.txt", "list_0.TXT", "list_1.TXT", "list_2.TXT"};
  const auto putFormer = [this] {
    Put("list_0.TXT", "former 0\r\n");
    Put("list_1.TXT", "former 1\r\n");
  };
  const auto expectFormer = [this](const std::vector<std::string>& entries) {
    EXPECT_EQ(Get("list_0.TXT"), "former 0\r\n");
    EXPECT_EQ(Get("list_1.TXT"), "former 1\r\n");
    EXPECT_EQ(Entries(), entries) << "no temporary or set-aside file is left";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Caption, "错误");
    boxes_.clear();
  };
  // A directory where the last file goes: refused before anything is replaced.
  putFormer();
  std::filesystem::create_directory(Path("list_2.TXT"));
  Export({"in.txt"}, "list.txt");
  expectFormer(former);
  std::filesystem::remove(Path("list_2.TXT"));
  // The second rename fails: the first file gets its former content back.
  int renames = 0;
  OutputRenameSeam = [&renames](const std::string& from, const std::string& to) {
    if (from.find(".tmp") != std::string::npos && ++renames == 2) {
      errno = EIO;
      return -1;
    }
    return std::rename(from.c_str(), to.c_str());
  };
  Export({"in.txt"}, "list.txt");
  OutputRenameSeam = nullptr;
  expectFormer({"in.txt", "list_0.TXT", "list_1.TXT"});
  // A retry writes every file: the failed runs left the duplicate cache as they found it.
  EXPECT_EQ(cache_.Count(), 0);
  Export({"in.txt"}, "list.txt");
  EXPECT_EQ(cache_.Count(), 7);
  EXPECT_EQ(Get("list_0.TXT"), NumberedLines(1, 3));
  EXPECT_EQ(Get("list_1.TXT"), NumberedLines(4, 3));
  EXPECT_EQ(Get("list_2.TXT"), NumberedLines(7, 1));
  EXPECT_EQ(Entries(), former);
}

TEST_F(ExportTest, AnExportMayReplaceOneOfItsOwnInputs) {
  Put("in.txt", "b@x.com\r\na@x.com\r\n");
  options_.Format = "邮址";
  options_.ValueSort = true;
  options_.ValueSortKind = eoAscending;
  Export({"in.txt"}, "in.txt");
  EXPECT_EQ(Get("in.txt"), "a@x.com\r\nb@x.com\r\n");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 保存...完成!"});
}

// ---- Options -------------------------------------------------------------------------------

TEST_F(ExportTest, OptionsRoundTripThroughTheSettings) {
  TExportOptions loaded;
  loaded.Load(AppSettings(), "邮址");
  EXPECT_EQ(loaded.Format, "邮址,名称");  // an empty template selects the second one
  EXPECT_FALSE(loaded.Divide);
  EXPECT_EQ(loaded.DivideValue, 10000);
  EXPECT_EQ(loaded.TestMum, 500);
  EXPECT_TRUE(loaded.DelDouble);
  EXPECT_TRUE(loaded.ValueSort);
  EXPECT_EQ(loaded.ValueSortKind, 0);

  TExportOptions saved;
  saved.Format = "名称<邮址>";
  saved.Divide = true;
  saved.DivideValue = 1234;
  saved.InsertEmail = true;
  saved.TestMum = 77;
  saved.TestEmail = "t@t";
  saved.Filter = true;
  saved.DelDouble = false;
  saved.ValueSort = false;
  saved.ValueSortKind = 2;
  saved.Save(AppSettings(), "邮址");
  EXPECT_EQ(AppSettings().ReadString("Export", "邮址Format", ""), "名称<邮址>");
  EXPECT_EQ(AppSettings().ReadString("Export", "TestMum", ""), "77");
  EXPECT_EQ(AppSettings().ReadString("Export", "DelDouble", ""), "0");
  TExportOptions again;
  again.Load(AppSettings(), "邮址");
  EXPECT_EQ(again.Format, saved.Format);
  EXPECT_EQ(again.DivideValue, 1234);
  EXPECT_EQ(again.TestEmail, "t@t");
  EXPECT_TRUE(again.Divide && again.InsertEmail && again.Filter);
  EXPECT_FALSE(again.DelDouble || again.ValueSort);
  EXPECT_EQ(again.ValueSortKind, 2);
  EXPECT_EQ(ExportTemplates("邮址"), (std::vector<AnsiString>{"邮址", "邮址,名称", "邮址,名称,联系人"}));
}

}  // namespace

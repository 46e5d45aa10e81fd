#include "platform/classes/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/classes/string_stream.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/random.h"

namespace {

std::vector<AnsiString> Items(const TStrings& list) {
  std::vector<AnsiString> out;
  for (Integer i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

// A deterministic stream of ASCII addresses with random letter case and many repeats.
class Addresses {
 public:
  explicit Addresses(unsigned seed) : state_(seed) {}
  AnsiString Next() {
    AnsiString s = "user" + std::to_string(Rand() % 50000) + "@Mail.Example.com";
    for (char& c : s)
      if (Rand() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  }

 private:
  unsigned Rand() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }
  unsigned state_;
};

AnsiString Lower(AnsiString s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

TEST(StringList, SortedGbkIsInPinyinOrderIgnoringCase) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"张三", "中国", "北京", "李四", "阿里", "Bob", "alice", "ALICE", "bob"}) list.Add(s);
  // dupIgnore (the default) drops the case variants of an item already present.
  const auto items = Items(list);
  ASSERT_EQ(items.size(), 7u);
  for (std::size_t i = 1; i < items.size(); ++i) EXPECT_LT(AnsiCompareText(items[i - 1], items[i]), 0) << i;
  auto pos = [&](const char* s) { return std::find(items.begin(), items.end(), s) - items.begin(); };
  EXPECT_LT(pos("阿里"), pos("北京"));
  EXPECT_LT(pos("北京"), pos("李四"));
  EXPECT_LT(pos("李四"), pos("张三"));
  EXPECT_LT(pos("张三"), pos("中国"));
  EXPECT_EQ(list.IndexOf("ALICE"), pos("alice"));
  EXPECT_EQ(list.IndexOf("张三"), pos("张三"));
  EXPECT_EQ(list.IndexOf("王五"), -1);
}

TEST(StringList, CaseSensitiveKeepsCaseVariantsAndResortsWhenSwitched) {
  TStringList list;
  list.SetSorted(true);
  list.SetCaseSensitive(true);
  for (const char* s : {"b", "B", "a", "A"}) list.Add(s);
  EXPECT_EQ(list.Count(), 4);
  const auto cased = Items(list);
  EXPECT_EQ(list.IndexOf("B"), std::find(cased.begin(), cased.end(), "B") - cased.begin());
  list.SetDuplicates(dupAccept);
  list.SetCaseSensitive(false);
  // Now a and A are equal: the list must be ordered again for the new comparison.
  const auto items = Items(list);
  for (std::size_t i = 1; i < items.size(); ++i) EXPECT_LE(AnsiCompareText(items[i - 1], items[i]), 0);
  Integer index = -1;
  EXPECT_TRUE(list.Find("a", index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(index, 2);
}

TEST(StringList, DuplicatesPolicyOfASortedList) {
  TStringList list;
  list.SetSorted(true);
  list.Add("x");
  EXPECT_EQ(list.Add("X"), 0);  // dupIgnore: the present item's index
  EXPECT_EQ(list.Count(), 1);
  list.SetDuplicates(dupError);
  try {
    list.Add("x");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "String list does not allow duplicates");
  }
  list.SetDuplicates(dupAccept);
  list.Add("x");
  EXPECT_EQ(list.Count(), 2);
}

TEST(StringList, ManySortedInsertionsWithDupIgnoreMatchPairwiseComparison) {
  TStringList list;
  list.SetSorted(true);
  // The oracle orders by the pairwise locale comparison; the list searches by sort keys.
  auto less = [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; };
  std::set<AnsiString, decltype(less)> distinct(less);
  Addresses gen(7);
  for (int i = 0; i < 100000; ++i) {
    const AnsiString s = gen.Next();
    const Integer before = list.Count();
    const Integer index = list.Add(s);
    const bool isNew = distinct.insert(s).second;
    ASSERT_EQ(list.Count(), before + (isNew ? 1 : 0));
    ASSERT_EQ(Lower(list.Strings(index)), Lower(s));
  }
  ASSERT_EQ(list.Count(), static_cast<Integer>(distinct.size()));
  Integer i = 0;
  for (const AnsiString& s : distinct) ASSERT_EQ(Lower(list.Strings(i++)), Lower(s));
  // Deletions keep indexing and searching right.
  for (Integer k = list.Count() - 1; k >= 0; k -= 3) list.Delete(k);
  for (Integer k = 0; k < list.Count(); k += 97) ASSERT_EQ(list.IndexOf(list.Strings(k)), k);
}

TEST(StringList, UnsortedListEditing) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd");
  EXPECT_EQ(Items(list), (std::vector<AnsiString>{"a", "b", "c", "d"}));
  list.Insert(0, "z");
  list.Move(0, 4);
  list.Exchange(0, 1);
  EXPECT_EQ(Items(list), (std::vector<AnsiString>{"b", "a", "c", "d", "z"}));
  list.Delete(2);
  EXPECT_EQ(list.GetText(), "b\r\na\r\nd\r\nz\r\n");
  EXPECT_THROW(list.Delete(4), EStringListError);
  EXPECT_THROW(list.Insert(5, "q"), EStringListError);
  try {
    list.Strings(-1);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (-1)");
  }
}

TEST(StringList, UnsortedIndexOfFollowsCaseSensitivity) {
  TStringList list;
  list.SetCommaText("张三,Mail,mail");
  EXPECT_EQ(list.IndexOf("MAIL"), 1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("mail"), 2);
  EXPECT_EQ(list.IndexOf("MAIL"), -1);
  EXPECT_EQ(list.IndexOf("张三"), 0);
}

TEST(StringList, SortedListRefusesPositionalEditsWithoutLosingItems) {
  TStringList list;
  list.SetSorted(true);
  list.Add("a");
  list.Add("b");
  EXPECT_THROW(list.Insert(0, "c"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, "c"), EStringListError);
  try {
    list.Move(0, 1);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "Operation not allowed on sorted string list");
  }
  EXPECT_EQ(Items(list), (std::vector<AnsiString>{"a", "b"}));
}

TEST(StringList, SortIsTheClassicQuickSortAndCustomSortUsesTheCallback) {
  TStringList list;
  list.SetCommaText("d,B,a,c,b");
  list.Sort();
  // B and b compare equal; the classic quick sort leaves them in this order.
  EXPECT_EQ(list.GetCommaText(), "a,b,B,c,d");
  list.CustomSort([](TStringList* l, Integer a, Integer b) { return AnsiCompareStr(l->Strings(b), l->Strings(a)); });
  EXPECT_EQ(list.GetCommaText(), "d,c,B,b,a");
}

TEST(StringList, ObjectsTravelWithTheirItems) {
  TStringList list;
  TObject one, two;
  list.AddObject("2", &two);
  list.AddObject("1", &one);
  list.Sort();
  EXPECT_EQ(list.Objects(0), &one);
  EXPECT_EQ(list.IndexOfObject(&two), 1);
  list.SetObjects(1, nullptr);
  EXPECT_EQ(list.IndexOfObject(&two), -1);
}

struct CommaCase {
  std::vector<AnsiString> items;
  AnsiString text;
};

TEST(StringList, CommaTextQuotesWhatNeedsIt) {
  const CommaCase cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"x,y"}, "\"x,y\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"", "a"}, ",a"},
      {{"张三", "李 四"}, "张三,\"李 四\""},
      {{"tab\there"}, "\"tab\there\""},
  };
  for (const auto& c : cases) {
    TStringList list;
    for (const auto& s : c.items) list.Add(s);
    EXPECT_EQ(list.GetCommaText(), c.text);
    TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.items) << c.text;
  }
}

TEST(StringList, CommaTextReadingSplitsOnBlanksAndKeepsFinalEmptyItem) {
  const CommaCase cases[] = {
      {{"a", "b", "c"}, "a b,c"},
      {{"a", "b"}, "  a ,  b  "},
      {{"a", "", "b"}, "a,,b"},
      {{"a", ""}, "a,"},
      {{"a b", "c"}, "\"a b\" c"},
      {{"ab", "cd"}, "\"ab\"cd"},
      {{"open end"}, "\"open end"},
      {{"q\"q"}, "\"q\"\"q\""},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Items(list), c.items) << c.text;
  }
}

TEST(StringList, DelimitedTextUsesItsOwnCharacters) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  list.SetDelimitedText("a;'b;c';'it''s'");
  EXPECT_EQ(Items(list), (std::vector<AnsiString>{"a", "b;c", "it's"}));
  EXPECT_EQ(list.GetDelimitedText(), "a;'b;c';'it''s'");
  EXPECT_EQ(list.GetCommaText(), "a,b;c,it's");
  EXPECT_EQ(list.GetDelimiter(), ';');
}

TEST(StringList, NamesAndValues) {
  TStringList list;
  list.SetText("Path=/tmp\nempty=\nnovalue\nKey=a=b\n");
  EXPECT_EQ(list.Names(0), "Path");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.Values("path"), "/tmp");  // names ignore case as the list does
  EXPECT_EQ(list.Values("Key"), "a=b");
  EXPECT_EQ(list.ValueFromIndex(2), "");    // no separator: no value, no text lost
  EXPECT_EQ(list.IndexOfName("EMPTY"), 1);
  list.SetValues("Path", "/var");
  list.SetValues("New", "1");
  list.SetValues("Key", "");
  EXPECT_EQ(list.GetText(), "Path=/var\r\nempty=\r\nnovalue\r\nNew=1\r\n");
  list.SetValueFromIndex(1, "x");
  EXPECT_EQ(list.Strings(1), "empty=x");
}

TEST(StringList, ChangeEventsFireAroundChangesAndOnceAroundAnUpdate) {
  TStringList list;
  std::vector<AnsiString> log;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    log.push_back("changing");
  };
  list.OnChange = [&](TObject*) { log.push_back("change"); };
  list.Add("a");
  EXPECT_EQ(log, (std::vector<AnsiString>{"changing", "change"}));
  log.clear();
  list.BeginUpdate();
  list.Add("b");
  list.BeginUpdate();
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(log, (std::vector<AnsiString>{"changing"}));
  list.EndUpdate();
  EXPECT_EQ(log, (std::vector<AnsiString>{"changing", "change"}));
  log.clear();
  list.SetText("x\ny");
  EXPECT_EQ(log, (std::vector<AnsiString>{"changing", "change"}));
}

TEST(StringList, AssignAddStringsAndEquals) {
  TStringList a, b;
  TObject marker;
  a.AddObject("one", &marker);
  a.Add("two");
  a.SetDelimiter('|');
  b.Add("old");
  b.Assign(&a);
  EXPECT_TRUE(b.Equals(&a));
  EXPECT_EQ(b.Objects(0), &marker);
  EXPECT_EQ(b.GetDelimiter(), '|');
  b.AddStrings(&a);
  EXPECT_EQ(b.Count(), 4);
  EXPECT_FALSE(b.Equals(&a));
  EXPECT_THROW(b.Assign(nullptr), EConvertError);
}

TEST(StringList, StreamsKeepLinesAndNulBytes) {
  TStringList list;
  static const char kIn[] = "first\r\nse\0cond\n\nlast";
  static const char kOut[] = "first\r\nse\0cond\r\n\r\nlast\r\n";
  TStringStream in(AnsiString(kIn, sizeof kIn - 1));
  list.LoadFromStream(in);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(1), AnsiString("se\0cond", 7));
  EXPECT_EQ(list.Strings(2), "");
  TStringStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.DataString(), AnsiString(kOut, sizeof kOut - 1));
}

TEST(StringList, CapacityIsAtLeastTheCount) {
  TStringList list;
  list.SetCapacity(10);
  EXPECT_EQ(list.Capacity(), 10);
  list.Add("a");
  list.Add("b");
  EXPECT_THROW(list.SetCapacity(1), EStringListError);
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(StringList, RandomEditsMatchAPlainVector) {
  // Enough items for many chunks, so that splits and merges happen everywhere.
  TStringList list;
  std::vector<AnsiString> model;
  unsigned state = 99;
  auto rand = [&](unsigned n) {
    state = state * 1103515245u + 12345u;
    return static_cast<Integer>((state >> 8) % n);
  };
  for (int step = 0; step < 30000; ++step) {
    const Integer count = static_cast<Integer>(model.size());
    const int op = rand(10);
    if (op < 5 || count < 2) {
      const Integer at = rand(static_cast<unsigned>(count) + 1);
      const AnsiString s = std::to_string(step);
      list.Insert(at, s);
      model.insert(model.begin() + at, s);
    } else if (op < 8) {
      const Integer at = rand(static_cast<unsigned>(count));
      list.Delete(at);
      model.erase(model.begin() + at);
    } else if (op < 9) {
      const Integer from = rand(static_cast<unsigned>(count)), to = rand(static_cast<unsigned>(count));
      list.Move(from, to);
      const AnsiString s = model[static_cast<std::size_t>(from)];
      model.erase(model.begin() + from);
      model.insert(model.begin() + to, s);
    } else {
      const Integer a = rand(static_cast<unsigned>(count)), b = rand(static_cast<unsigned>(count));
      list.Exchange(a, b);
      std::swap(model[static_cast<std::size_t>(a)], model[static_cast<std::size_t>(b)]);
    }
    if (step % 1000 == 0) {
      ASSERT_EQ(Items(list), model) << step;
    }
  }
  ASSERT_EQ(Items(list), model);
  // Walking backwards and jumping about read the same items.
  for (Integer i = list.Count() - 1; i >= 0; i -= 7) ASSERT_EQ(list.Strings(i), model[static_cast<std::size_t>(i)]);
}

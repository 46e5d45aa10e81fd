#include "app/filters.h"

#include "app/app_settings.h"
#include "app/tests/task_fixture.h"
#include "platform/rtl/random.h"

namespace {

using namespace std::string_literals;

// ---- The line splitter ---------------------------------------------------------------------

TEST(SplitLineFields, AgreesWithSplitFields) {
  // Table of the cases that matter, then random lines over the bytes that steer the scan.
  std::vector<std::string> lines = {
      "",
      "a",
      "a,b|c;d,e",
      " a , b ,c ",
      "'a,b';\"c|d\"",
      "'unclosed,a",
      "a\\,b,c",
      "\\",
      "张三,李四",
      "\x81,x",
      "\xd5\x5c,x",  // a double-byte character whose second byte is a backslash
      "\xd5\x2c,x",  // a lead byte before a separator
      "'\xd5\x27",   // a quote-like trail byte at the end
      "\r\n a,\r\nb",
      "nul\0,x"s,
      "\0a,b"s,       // a NUL first: no field at all
      "a,\\\0,b"s,  // an escaped NUL still ends the line
      ",,",
      "'x'",
      "'",
  };
  const char alphabet[] = {',', '|', ';', '\'', '"', '\\', ' ', '\r', '\n', '\0', 'a', 'b', '\x81', '\xd5',
                           '\x5c', '\x27', '\x40', '\x7f', '\xfe', '\x01'};
  RandSeed = 99;
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    for (int k = Random(12); k > 0; --k) s += alphabet[Random(sizeof alphabet)];
    lines.push_back(s);
  }
  // Long runs of plain bytes, which the splitter passes over a word at a time, with the
  // bytes that steer it anywhere in or after them.
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    for (int k = Random(48); k > 0; --k) s += Random(6) == 0 ? alphabet[Random(sizeof alphabet)] : 'a' + Random(26);
    lines.push_back(s);
  }
  // Every line whole, and only its first one or two fields.
  for (const std::string& line : lines) {
    const std::unique_ptr<TStringList> expected = SplitFields(line, ",|;");
    for (const Integer wanted : {3, 2, 1}) {
      const TLineFields got = wanted == 3 ? SplitLineFields(line) : SplitLineFields(line, wanted);
      ASSERT_EQ(got.Count, std::min(expected->Count(), wanted)) << line << " wanted " << wanted;
      for (int f = 0; f < got.Count; ++f) ASSERT_EQ(std::string(got.Field[f]), expected->Strings(f)) << line;
      for (int f = got.Count; f < 3; ++f) ASSERT_TRUE(got.Field[f].empty());
    }
  }
}

// ---- Rules ---------------------------------------------------------------------------------

TEST(RulesMatch, FirstMatchingRuleOfAnyKind) {
  struct Case {
    TFilterRules rules;
    const char* text;
    bool match;
  } cases[] = {
      {{}, "abc", false},
      {{{"", 0}}, "abc", false},                      // an empty rule matches nothing
      {{{"B", 0}}, "abc", true},                      // letter case ignored
      {{{"ab", 1}}, "abc", true},
      {{{"bc", 1}}, "abc", false},
      {{{"bc", 2}}, "abc", true},
      {{{"ab", 2}}, "abc", false},
      {{{"b", 3}}, "abc", true},                      // "匹配" is a contains test
      {{{"b", 9}}, "abc", true},                      // unknown kinds contain too
      {{{"x", 0}, {"c", 2}}, "abc", true},
      {{{"经理", 2}}, "张经理", true},
      {{{"a", 0}}, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RulesMatch(c.rules, c.text), c.match) << c.text;
}

class FiltersTest : public task_fixture::TaskTest {
 protected:
  TFilters filters_;
};

TEST_F(FiltersTest, IsRejectedTestsHistoryThenNamesThenAddresses) {
  filters_.SetHistoryEnabled(false);
  EXPECT_FALSE(filters_.IsRejected("a@b.com", ""));

  struct Case {
    const char* name;
    Byte filter;
    TFilterRules rules;
    const char* address;
    const char* entryName;
    bool rejected;
  } cases[] = {
      {"name white list, no rules: everything out", 0, {}, "a@b.com", "", true},
      {"name white list, match", 0, {{"张", 1}}, "a@b.com", "张三", false},
      {"name white list, no match", 0, {{"张", 1}}, "a@b.com", "李四", true},
      {"name white list, no name", 0, {{"张", 1}}, "a@b.com", "", true},
      {"name black list, match", 1, {{"三", 2}}, "a@b.com", "张三", true},
      {"name black list, no match", 1, {{"三", 2}}, "a@b.com", "李四", false},
      {"address white list", 2, {{".cn", 2}}, "a@b.com", "", true},
      {"address white list, match", 2, {{".CN", 2}}, "a@b.cn", "", false},
      {"address black list", 3, {{"spam", 0}}, "spam@b.com", "", true},
      {"address black list, no match", 3, {{"spam", 0}}, "ham@b.com", "", false},
      {"switched-off filter with rules", 8, {}, "a@b.com", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Byte i = 0; i < 8; ++i) {
      filters_.SetEnabled(i, i == c.filter);
      filters_.Rules(i) = i == c.filter ? c.rules : TFilterRules{{"a", 0}};
    }
    EXPECT_EQ(filters_.IsRejected(c.address, c.entryName), c.rejected);
  }

  for (Byte i = 0; i < 8; ++i) filters_.SetEnabled(i, false);
  filters_.History().Add("Old@B.com");
  EXPECT_FALSE(filters_.IsRejected("old@b.com", ""));  // history switched off
  filters_.SetHistoryEnabled(true);
  EXPECT_TRUE(filters_.IsRejected("OLD@b.COM", ""));
  EXPECT_FALSE(filters_.IsRejected("new@b.com", ""));
}

TEST_F(FiltersTest, SettingsLoadAndSave) {
  filters_.LoadSettings();
  for (Byte i = 0; i < 8; ++i) EXPECT_FALSE(filters_.GetEnabled(i));
  EXPECT_TRUE(filters_.GetHistoryEnabled());
  EXPECT_TRUE(filters_.GetHistorySubPath());
  EXPECT_EQ(filters_.GetHistoryPath(), AppDirectory() + "History/");

  TAppSettings& ini = AppSettings();
  ini.WriteBool("邮址", "名称黑名单", true);
  ini.WriteBool("邮址", "邮址白名单", true);
  ini.WriteString("邮址", "HistoryPath", "/h/");
  ini.WriteBool("邮址", "EnableHistory", false);
  ini.WriteBool("邮址", "EnableSubPath", false);
  std::vector<Byte> loaded;
  LoadRulesHook = [&loaded](TFilterRules& list, Byte kind, bool loadOnly) {
    EXPECT_TRUE(loadOnly);
    loaded.push_back(kind);
    list = {{"r" + std::to_string(kind), 0}};
  };
  filters_.SetKind(0);
  LoadRulesHook = nullptr;
  EXPECT_EQ(loaded, (std::vector<Byte>{0, 1, 2, 3}));
  EXPECT_EQ(filters_.Rules(3)[0].Text, "r3");
  EXPECT_FALSE(filters_.GetEnabled(0));
  EXPECT_TRUE(filters_.GetEnabled(1));
  EXPECT_TRUE(filters_.GetEnabled(2));
  EXPECT_FALSE(filters_.GetEnabled(3));
  EXPECT_EQ(filters_.GetHistoryPath(), "/h/");
  EXPECT_FALSE(filters_.GetHistoryEnabled());
  EXPECT_FALSE(filters_.GetHistorySubPath());

  // Without a rule store the lists stay as they are.
  filters_.LoadSettings();
  EXPECT_EQ(filters_.Rules(3)[0].Text, "r3");

  filters_.SetEnabled(3, true);
  filters_.SetHistoryPath("/other/");
  filters_.SetHistoryEnabled(true);
  filters_.SaveSettings();
  EXPECT_EQ(ini.ReadString("邮址", "邮址黑名单", ""), "1");
  EXPECT_EQ(ini.ReadString("邮址", "HistoryPath", ""), "/other/");
  EXPECT_EQ(ini.ReadString("邮址", "EnableHistory", ""), "1");
  EXPECT_EQ(ini.ReadString("邮址", "EnableSubPath", ""), "0");
}

TEST_F(FiltersTest, KindsChooseTheirValueFiltersAndWord) {
  const struct {
    Byte kind;
    Byte ok, no;
    const char* word;
  } cases[] = {{0, 2, 3, "邮址"}, {1, 4, 5, "传真"}, {2, 6, 7, "手机"}};
  for (const auto& c : cases) {
    filters_.SetKind(c.kind);
    EXPECT_EQ(filters_.GetValueOKIndex(), c.ok);
    EXPECT_EQ(filters_.GetValueNoIndex(), c.no);
    EXPECT_EQ(filters_.GetKindWord(), c.word);
  }
}

}  // namespace

#include "app/app_utils.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/dialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/app_settings.h"
#include "app/version_section.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/settings.h"
#include "platform/ui/window/dialog_service.h"

// This test program carries a record too, so that a running program can read its own.
VORLIX_VERSION_RECORD(3, 2, 1, 0);

namespace {

using Fields = std::vector<AnsiString>;

Fields ToVector(const TStringList& list) {
  Fields out;
  for (Integer i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

// A directory of its own under the temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/apputil-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// ---- SplitFields, ExtractFields, TrimUnquote --------------------------------------------------

struct SplitCase {
  const char* name;
  std::string line;
  const char* separators;
  Fields fields;
};

TEST(SplitFields, CasesOfListLines) {
  const SplitCase cases[] = {
      {"quoted comma stays, blanks trimmed", "x1, 张三 ;'x,y'", ",;", {"x1", "张三", "x,y"}},
      {"two separators enclose an empty field", "a,,b", ",", {"a", "", "b"}},
      {"empty line gives no field", "", ",", {}},
      {"line of blanks gives one empty field", "   ", ",", {""}},
      {"separator at the end gives an empty last field", "a,", ",", {"a", ""}},
      {"backslash keeps the separator and itself", "a\\,b,c", ",", {"a\\,b", "c"}},
      {"backslash at the very end", "ab\\", ",", {"ab\\"}},
      {"a lone tab trims to empty", "\t,b", ",", {"", "b"}},
      {"quoted field followed by blanks", "'ab'  ,c", ",", {"ab", "c"}},
      {"unterminated quote runs to the end", "'abc,d", ",", {"'abc,d"}},
      {"other quote inside a quoted run", "\"it's\",x", ",", {"it's", "x"}},
      {"lone quote gives empty", "a,'", ",", {"a", ""}},
      {"mismatched outer quotes stay", "'ab\"", ",", {"'ab\""}},
      {"every separator of the set", "a|b;c,d", ",|;", {"a", "b", "c", "d"}},
      {"line break before a field is skipped", "a,\r\n b", ",", {"a", "b"}},
      {"trailing line break is trimmed", "a\r\n", ",", {"a"}},
      {"trail byte equal to a separator", "\x81|x|y", "|", {"\x81|x", "y"}},
      {"trail byte equal to the backslash", "\x81\\,b", ",", {"\x81\\", "b"}},
      {"trail byte equal to a separator inside quotes", "'\x81|',z", ",|", {"\x81|", "z"}},
      {"stray lead byte before a separator", "a\x81,b", ",", {"a\x81", "b"}},
      {"lead byte at the end", "ab\x81", ",", {"ab\x81"}},
      {"NUL ends the text", std::string("a,b\0c,d", 7), ",", {"a", "b"}},
      {"NUL first gives no field", std::string("\0a,b", 4), ",", {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToVector(*SplitFields(c.line, c.separators)), c.fields);
  }
}

TEST(SplitFields, MegabyteLineSplitsEveryField) {
  std::string line;
  for (int i = 0; i < 1024; ++i) line += std::string(1023, 'a' + i % 26) + (i % 2 ? "|" : ";");
  ASSERT_EQ(line.size(), 1024u * 1024u);
  const auto fields = SplitFields(line, ",|;");
  ASSERT_EQ(fields->Count(), 1025);  // the last separator is followed by an empty field
  EXPECT_EQ(fields->Strings(0), std::string(1023, 'a'));
  EXPECT_EQ(fields->Strings(1024), "");
  // A quote at the start swallows every separator of the line.
  EXPECT_EQ(SplitFields("'" + line, ",|;")->Count(), 1);
}

TEST(ExtractFields, AppendsRawFieldsAndCountsThem) {
  TStringList list;
  list.Add("kept");
  const Integer n = ExtractFields(TCharSet(","), TCharSet(" "), "  'a b' , c,", &list);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ToVector(list), (Fields{"kept", "'a b' ", "c", ""}));
  EXPECT_EQ(ExtractFields(TCharSet(","), TCharSet(" "), "", &list), 0);
}

TEST(TrimUnquote, OnePairOfEqualQuotes) {
  EXPECT_EQ(TrimUnquote("  'x'  ", "'\""), "x");
  EXPECT_EQ(TrimUnquote("''x''", "'"), "'x'");
  EXPECT_EQ(TrimUnquote("\"", "\""), "");
  EXPECT_EQ(TrimUnquote("\t\r\n", "'"), "");
  EXPECT_EQ(TrimUnquote("|x|", "'"), "|x|");
  // The last byte looks like the quote but is the second byte of a character.
  EXPECT_EQ(TrimUnquote("|x\x81|", "|"), "|x\x81|");
}

// ---- Rule matching and text helpers -----------------------------------------------------------

struct MatchCase {
  const char* name;
  std::string rule;
  std::string text;
  Byte kind;
  bool emptyRuleResult;
  bool caseSensitive;
  bool expected;
  Integer position;  // -1: not written
};

TEST(MatchText, Cases) {
  const MatchCase cases[] = {
      {"ends with, case ignored", "ab", "xAB", rkEndsWith, false, false, true, 2},
      {"ends with although it also occurs earlier", "ab", "abab", rkEndsWith, false, false, true, 1},
      {"ends with: not at the end", "ab", "abx", rkEndsWith, false, false, false, 1},
      {"begins with", "ab", "abab", rkBeginsWith, false, false, true, 1},
      {"begins with: later only", "ab", "xab", rkBeginsWith, false, false, false, 2},
      {"contains", "b", "abcb", rkContains, false, false, true, 2},
      {"contains: absent", "q", "abc", rkContains, false, false, false, 0},
      {"other kinds contain", "y", "xyz", 7, false, false, true, 2},
      {"empty rule gives the given result", "", "abc", rkContains, true, false, true, -1},
      {"empty rule, false result", "", "abc", rkEndsWith, false, false, false, -1},
      {"empty text is false", "a", "", rkContains, true, false, false, -1},
      {"case-sensitive", "AB", "xab", rkContains, false, true, false, 0},
      {"rule longer than text", "abcd", "abc", rkContains, false, false, false, 0},
      {"no match on a second byte", "A", "\x81" "A", rkContains, false, true, false, 0},
      {"folding leaves second bytes alone", "\x81" "a", "\x81" "A", rkContains, false, false, false, 0},
      {"double-byte rule", "三", "张三", rkEndsWith, false, false, true, 3},
      {"end on a second byte is no end", "A", "x\x81" "A", rkEndsWith, false, true, false, 0},
      {"NUL ends the text", "cd", std::string("ab\0cd", 5), rkContains, false, false, false, 0},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Integer position = -1;
    EXPECT_EQ(MatchTextAt(c.rule, c.text, c.kind, c.emptyRuleResult, c.caseSensitive, position), c.expected);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(MatchText(c.rule, c.text, c.kind, c.emptyRuleResult, c.caseSensitive), c.expected);
  }
}

TEST(TextHelpers, TextBeforeCopyLeftReplaceAllText) {
  EXPECT_EQ(TextBefore("C:\\out.dir\\list.txt", "."), "C:\\out");
  EXPECT_EQ(TextBefore("abcXYZ", "xy"), "abc");
  EXPECT_EQ(TextBefore("abc", "q"), "abc");
  EXPECT_EQ(TextBefore("abc", ""), "abc");
  EXPECT_EQ(TextBefore("\x81" "AzAq", "a"), "\x81" "Az");  // the first "A" is a second byte

  EXPECT_EQ(CopyLeft("abc", 2), "ab");
  EXPECT_EQ(CopyLeft("abc", 9), "abc");
  EXPECT_EQ(CopyLeft("abc", 0), "");
  // Counted in characters: a double-byte character is one.
  EXPECT_EQ(CopyLeft("张三x", 2), "张三");
  EXPECT_EQ(CopyLeft("张三x", 1), "张");
  EXPECT_EQ(CopyLeft("张三", 3), "张三");
  EXPECT_EQ(TextBefore("张三.txt", "."), "张三");
  EXPECT_EQ(TextBefore("甲乙丙,x", ","), "甲乙丙");

  EXPECT_EQ(ReplaceAllText("aXbxc", "x", "--"), "a--b--c");
  EXPECT_EQ(ReplaceAllText("aaa", "a", "aA"), "aAaAaA");  // replaced text is not scanned again
  EXPECT_EQ(ReplaceAllText("abc", "", "z"), "abc");
}

// ---- Files -------------------------------------------------------------------------------------

TEST(QueryFileSize, SizesAndFailures) {
  TempDir dir;
  WriteFile(dir / "list.txt", "12345");
  EXPECT_EQ(QueryFileSize(dir / "list.txt"), 5);
  EXPECT_EQ(GetListFileSize(dir / "list.txt"), 5);
  EXPECT_EQ(QueryFileSize(dir / "missing.txt"), -1);
  EXPECT_EQ(GetListFileSize(dir / "missing.txt"), -1);
  EXPECT_EQ(QueryFileSize(dir.Path()), -1);
  EXPECT_EQ(QueryFileSize(""), -1);
  EXPECT_EQ(QueryFileSize("C:"), -1);
  EXPECT_EQ(QueryFileSize("c:\\"), -1);
  // A mask is not a name: it must not report some file that happens to match.
  EXPECT_EQ(QueryFileSize(dir / "*.txt"), -1);
  // An entry that is no directory has a size, even when it is no regular file.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(QueryFileSize(dir / "pipe"), 0);

  // Sizes beyond 32 bits (a sparse file takes no room).
  const std::string big = dir / "big.dat";
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, Int64{5} << 30), 0);
  close(fd);
  EXPECT_EQ(QueryFileSize(big), Int64{5} << 30);
}

class EnumerateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "sub/deeper");
    for (const char* name : {"a.txt", "b.TXT", "c.dat", ".hidden.txt", "sub/d.txt", "sub/deeper/e.txt"})
      WriteFile(dir_ / name, "x");
    // A link back to the top: following it would never end.
    std::filesystem::create_directory_symlink(dir_.Path(), dir_ / "sub/loop");
  }

  // The names found, relative to the top, sorted.
  Fields Run(bool recurse, const TEnumFileCallback& extra = nullptr, bool pump = false) {
    Fields found;
    bool abort = false;
    EnumerateFiles(abort, dir_.Path(), "*.txt",
                   [&](const AnsiString& fileName, const TSearchRec& rec, bool& abortFlag, bool& recurseFlag) {
                     EXPECT_EQ(fileName.substr(fileName.size() - rec.Name.size()), rec.Name);
                     found.push_back(fileName.substr(dir_.Path().size() + 1));
                     if (extra) extra(fileName, rec, abortFlag, recurseFlag);
                   },
                   recurse, pump);
    std::sort(found.begin(), found.end());
    return found;
  }

  TempDir dir_;
};

TEST_F(EnumerateFilesTest, FilesOfTheMaskWithAndWithoutRecursion) {
  EXPECT_EQ(Run(false), (Fields{".hidden.txt", "a.txt", "b.TXT"}));
  EXPECT_EQ(Run(true), (Fields{".hidden.txt", "a.txt", "b.TXT", "sub/d.txt", "sub/deeper/e.txt"}));
}

TEST_F(EnumerateFilesTest, CallbackMayTurnRecursionOff) {
  const auto stop = [](const AnsiString&, const TSearchRec&, bool&, bool& recurse) { recurse = false; };
  EXPECT_EQ(Run(true, stop), (Fields{".hidden.txt", "a.txt", "b.TXT"}));
}

TEST_F(EnumerateFilesTest, AbortEndsTheWholeEnumeration) {
  int calls = 0;
  const auto abortAtSecond = [&](const AnsiString&, const TSearchRec&, bool& abort, bool&) {
    if (++calls == 2) abort = true;
  };
  EXPECT_EQ(Run(true, abortAtSecond).size(), 2u);

  // An abort in a sub-directory ends its parent's search too.
  const auto abortInSub = [](const AnsiString& name, const TSearchRec&, bool& abort, bool&) {
    if (name.find("/sub/") != AnsiString::npos) abort = true;
  };
  const Fields found = Run(true, abortInSub);
  EXPECT_EQ(std::count(found.begin(), found.end(), "sub/d.txt"), 1);
  EXPECT_EQ(std::count(found.begin(), found.end(), "sub/deeper/e.txt"), 0);
}

TEST_F(EnumerateFilesTest, MessagesArePumpedAfterEachFileButTheFirst) {
  int pumps = 0;
  ProcessMessagesHook = [&] { ++pumps; };
  Run(false, nullptr, true);
  EXPECT_EQ(pumps, 2);  // three files in the top directory
  pumps = 0;
  Run(false, nullptr, false);
  EXPECT_EQ(pumps, 0);
  ProcessMessagesHook = nullptr;
}

// The callback gets the entry's search record as the platform's file search makes it.
TEST_F(EnumerateFilesTest, TheCallbackGetsTheEntrysSearchRecord) {
  std::map<std::string, TSearchRec> records;
  Run(false, [&](const AnsiString& fileName, const TSearchRec& rec, bool&, bool&) { records[rec.Name] = rec; });
  for (const char* name : {"a.txt", ".hidden.txt"}) {
    SCOPED_TRACE(name);
    TSearchRec expected;
    ASSERT_EQ(FindFirst(dir_ / name, faAnyFile, expected), 0);
    FindClose(expected);
    const TSearchRec& got = records[name];
    EXPECT_EQ(got.Size, expected.Size);
    EXPECT_EQ(got.Attr, expected.Attr);
    EXPECT_NE(got.Time, 0);
    EXPECT_EQ(got.Time, expected.Time);
    EXPECT_EQ(got.TimeStamp, expected.TimeStamp);
  }
}

TEST(EnumerateFiles, MissingDirectoryFindsNothing) {
  bool abort = false;
  int calls = 0;
  EnumerateFiles(abort, "/nonexistent-apputil-dir", "*", [&](auto&&...) { ++calls; }, true, true);
  EXPECT_EQ(calls, 0);
}

// ---- Version number ----------------------------------------------------------------------------

// A minimal ELF file: header, section-name table, optional version record, section headers.
struct ElfShape {
  bool is64 = true;
  bool bigEndian = false;
  bool withVersion = true;
  Word parts[4] = {2, 1, 3, 4};
  bool extendedCounts = false;  // the section count and name index kept in section 0
};

std::string BuildElf(const ElfShape& shape) {
  std::string out;
  auto put = [&](size_t at, UInt64 v, int bytes) {
    if (out.size() < at + bytes) out.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i)
      out[at + i] = static_cast<char>(v >> (8 * (shape.bigEndian ? bytes - 1 - i : i)));
  };
  const size_t headerSize = shape.is64 ? 64 : 52;
  const size_t entry = shape.is64 ? 64 : 40;
  out.assign(headerSize, '\0');
  out.replace(0, 4, "\x7F" "ELF");
  out[4] = shape.is64 ? 2 : 1;
  out[5] = shape.bigEndian ? 2 : 1;
  out[6] = 1;

  const std::string names = std::string("\0.shstrtab\0.vxversion\0", 23);
  const size_t namesAt = out.size();
  out += names;
  const size_t versionAt = out.size();
  if (shape.withVersion) {
    out += "VXVR";
    for (int i = 0; i < 4; ++i) put(out.size(), shape.parts[i], 2);
  }
  const size_t shoff = (out.size() + 7) & ~size_t{7};
  const int count = shape.withVersion ? 3 : 2;
  out.resize(shoff + count * entry, '\0');

  auto section = [&](int index, UInt64 name, UInt64 type, UInt64 offset, UInt64 size, UInt64 link) {
    const size_t at = shoff + index * entry;
    put(at, name, 4);
    put(at + 4, type, 4);
    put(at + (shape.is64 ? 24 : 16), offset, shape.is64 ? 8 : 4);
    put(at + (shape.is64 ? 32 : 20), size, shape.is64 ? 8 : 4);
    put(at + (shape.is64 ? 40 : 24), link, 4);
  };
  section(0, 0, 0, 0, shape.extendedCounts ? count : 0, shape.extendedCounts ? 1 : 0);
  section(1, 1, 3, namesAt, names.size(), 0);
  if (shape.withVersion) section(2, 11, 1, versionAt, 12, 0);

  put(shape.is64 ? 0x28 : 0x20, shoff, shape.is64 ? 8 : 4);
  put(shape.is64 ? 0x3A : 0x2E, entry, 2);
  put(shape.is64 ? 0x3C : 0x30, shape.extendedCounts ? 0 : count, 2);
  put(shape.is64 ? 0x3E : 0x32, shape.extendedCounts ? 0xFFFF : 1, 2);
  return out;
}

TEST(GetVersionParts, ReadsTheRecordOfEveryElfKind) {
  TempDir dir;
  for (bool is64 : {true, false}) {
    for (bool bigEndian : {false, true}) {
      for (bool extended : {false, true}) {
        SCOPED_TRACE(testing::Message() << "64-bit " << is64 << " big-endian " << bigEndian << " extended " << extended);
        ElfShape shape;
        shape.is64 = is64;
        shape.bigEndian = bigEndian;
        shape.extendedCounts = extended;
        WriteFile(dir / "prog", BuildElf(shape));
        Word v[4] = {0, 0, 0, 0};
        ASSERT_TRUE(GetVersionParts(dir / "prog", v[0], v[1], v[2], v[3]));
        EXPECT_EQ(std::vector<Word>(v, v + 4), (std::vector<Word>{2, 1, 3, 4}));
        EXPECT_DOUBLE_EQ(GetFileVersionNumber(dir / "prog"), 2.134);
      }
    }
  }
}

TEST(GetVersionParts, FilesWithoutARecordGiveFalseAndZero) {
  TempDir dir;
  Word a = 9, b = 9, c = 9, d = 9;
  ElfShape shape;
  shape.withVersion = false;
  WriteFile(dir / "plain", BuildElf(shape));
  EXPECT_FALSE(GetVersionParts(dir / "plain", a, b, c, d));
  EXPECT_EQ(GetFileVersionNumber(dir / "plain"), 0);
  EXPECT_FALSE(GetVersionParts(dir / "missing", a, b, c, d));
  EXPECT_FALSE(GetVersionParts(dir.Path(), a, b, c, d));
  WriteFile(dir / "empty", "");
  EXPECT_FALSE(GetVersionParts(dir / "empty", a, b, c, d));
  EXPECT_EQ(a, 9);
}

TEST(GetVersionParts, TheRunningProgramReadsItsOwnRecord) {
  Word v[4] = {0, 0, 0, 0};
  ASSERT_TRUE(GetVersionParts(ProgramPath(), v[0], v[1], v[2], v[3]));
  EXPECT_EQ(std::vector<Word>(v, v + 4), (std::vector<Word>{3, 2, 1, 0}));
  EXPECT_DOUBLE_EQ(GetFileVersionNumber(ProgramPath()), 3.21);
}

TEST(GetVersionParts, TruncatedAndDamagedFilesNeverCrash) {
  TempDir dir;
  const std::string good = BuildElf(ElfShape{});
  Word a, b, c, d;
  for (size_t n = 0; n < good.size(); ++n) {
    WriteFile(dir / "cut", good.substr(0, n));
    EXPECT_FALSE(GetVersionParts(dir / "cut", a, b, c, d)) << "cut at " << n;
  }
  // Every byte of the headers and tables set to values that point anywhere.
  unsigned seed = 12345;
  for (size_t at = 0; at < good.size(); ++at) {
    for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::string bad = good;
      bad[at] = static_cast<char>(value);
      WriteFile(dir / "bad", bad);
      GetVersionParts(dir / "bad", a, b, c, d);  // any answer, but no crash and no hang
    }
  }
  std::string noise(4096, '\0');
  for (char& ch : noise) {
    seed = seed * 1103515245 + 12345;
    ch = static_cast<char>(seed >> 16);
  }
  noise.replace(0, 6, "\x7F" "ELF\x02\x01");
  WriteFile(dir / "noise", noise);
  EXPECT_FALSE(GetVersionParts(dir / "noise", a, b, c, d));
}

#ifdef VORLIX_PROGRAM_FILE
TEST(GetVersionParts, TheProgramCarriesItsBuildVersion) {
  Word v[4];
  ASSERT_TRUE(GetVersionParts(VORLIX_PROGRAM_FILE, v[0], v[1], v[2], v[3]));
  const AnsiString text = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
                          std::to_string(v[3]);
  EXPECT_EQ(text, VORLIX_VERSION_TEXT);
}
#endif

// ---- Program directory, settings and start-up --------------------------------------------------

TEST(AppSettings, StartupOpensTheProgramsIniFile) {
  EXPECT_EQ(AppDirectory(), ProgramDirectory());
  TempDir dir;
  SetAppProgramPath(dir / "vorlix.bin");
  EXPECT_EQ(AppDirectory(), dir.Path() + "/");
  DateSeparator = '.';
  TimeSeparator = '.';
  AppUtilsStartup();
  EXPECT_EQ(DateSeparator, '-');
  EXPECT_EQ(TimeSeparator, ':');

  AppSettings().WriteBool("Export", "Split", true);
  AppSettings().WriteString("邮址", "HistoryPath", "历史");
  EXPECT_TRUE(AppSettings().ReadBool("Export", "Split", false));
  EXPECT_EQ(AppSettings().ReadInteger("Export", "Missing", 42), 42);
  std::ifstream ini(dir / "vorlix.INI", std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("Split=1"), std::string::npos);
  EXPECT_NE(content.find("HistoryPath=历史"), std::string::npos);

  AppUtilsShutdown();
  EXPECT_THROW(AppSettings(), EInvalidOperation);
  SetAppProgramPath("");
  ResetFormatSettings();
}

// ---- Message boxes -----------------------------------------------------------------------------

TEST(MessageBoxes, GoThroughTheDialogService) {
  EXPECT_THROW(ShowInfoBox("x", "y"), EDialogUnavailable);
  EXPECT_THROW(AskYesNo("x", "y"), EDialogUnavailable);

  auto owned = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService& dialogs = *owned;
  InstallDialogService(std::move(owned));
  dialogs.AnswerMessage(IDOK);
  dialogs.AnswerMessage(IDOK);
  dialogs.AnswerMessage(IDYES);
  dialogs.AnswerMessage(IDNO);
  dialogs.AnswerFolder("/chosen");
  ShowInfoBox("完成", "提示");
  ShowErrorBox("失败", "错误");
  EXPECT_TRUE(AskYesNo("确实要取消吗?", "确认"));
  EXPECT_FALSE(AskYesNo("again", "确认"));
  EXPECT_EQ(BrowseForFolder("请选择路径：", "/start"), "/chosen");

  const auto& asked = dialogs.Requests();
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0].Type, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(asked[0].Caption, "提示");
  EXPECT_EQ(asked[1].Type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(asked[2].Type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(asked[4].What, ScriptedDialogService::Request::kBrowseForFolder);
  EXPECT_EQ(asked[4].Caption, "/start");
  InstallDialogService(nullptr);
}

// The libraries' message dialogs inside the program are its own boxes: the grid's notice
// after a cancelled paste captioned "提示" with "确定" (not "Information" with "OK"), its
// questions "确认" with the buttons they ask by; a set of buttons the boxes lack, and the
// engine's dialogs, stay standard. A failure nobody caught is told under "错误".
TEST(MessageBoxes, TheLibrariesDialogsAreTheProgramsBoxes) {
  auto owned = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService& dialogs = *owned;
  InstallDialogService(std::move(owned));
  InstallProgramBoxes();
  struct Case {
    const char* what;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    int answer;
    bool standard;  // inside StandardBoxes
    ScriptedDialogService::Request::Kind shown;
    const char* caption;
    UINT mb;
  } cases[] = {
      {"a cancelled paste", mtInformation, MsgDlgButton(mbOK), IDOK, false, ScriptedDialogService::Request::kMessageBox,
       "提示", MB_OK | MB_ICONINFORMATION},
      {"a question", mtConfirmation, mbOKCancel, IDCANCEL, false, ScriptedDialogService::Request::kMessageBox, "确认",
       MB_OKCANCEL | MB_ICONQUESTION},
      {"an error", mtError, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), IDNO, false,
       ScriptedDialogService::Request::kMessageBox, "错误", MB_YESNO | MB_ICONERROR},
      {"buttons the boxes lack", mtWarning, mbAbortRetryIgnore, IDABORT, false,
       ScriptedDialogService::Request::kMessageDialog, "Warning", 0},
      {"the engine's", mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), IDYES, true,
       ScriptedDialogService::Request::kMessageDialog, "Confirm", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = dialogs.Requests().size();
    dialogs.AnswerMessage(c.answer);
    Integer result = 0;
    if (c.standard) {
      const StandardBoxes standard;
      result = MessageDlg("已取消粘贴", c.type, c.buttons, 0);
    } else {
      result = MessageDlg("已取消粘贴", c.type, c.buttons, 0);
    }
    EXPECT_EQ(result, c.answer);
    ASSERT_EQ(dialogs.Requests().size(), before + 1);
    const auto& asked = dialogs.Requests().back();
    EXPECT_EQ(asked.What, c.shown);
    EXPECT_EQ(asked.Text, "已取消粘贴");
    if (c.shown == ScriptedDialogService::Request::kMessageBox) {
      EXPECT_EQ(asked.Caption, c.caption);
      EXPECT_EQ(asked.Type, c.mb);
    }
  }
  dialogs.AnswerMessage(IDOK);
  try {
    throw Exception("Table is locked");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  EXPECT_EQ(dialogs.Requests().back().Caption, "错误");
  EXPECT_EQ(dialogs.Requests().back().Type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(dialogs.Requests().back().Text, "Table is locked.");
  RemoveProgramBoxes();
  InstallDialogService(nullptr);
}

}  // namespace

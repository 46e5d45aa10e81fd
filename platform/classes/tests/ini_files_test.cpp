#include "platform/classes/ini_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <thread>
#include <vector>

#include "platform/classes/file_stream.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorlix-ini-XXXXXX";
    dir_ = mkdtemp(pattern);
    dir_ += "/";
    name_ = dir_ + "设置.INI";
  }
  void TearDown() override {
    for (const AnsiString& f : Files()) {
      ::chmod(AnsiToUtf8(dir_ + f).c_str(), 0644);
      DeleteFile(dir_ + f);
    }
    RemoveDir(dir_);
  }

  void Put(const AnsiString& text) {
    TFileStream f(name_, fmCreate);
    f.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  }
  AnsiString Get() {
    TFileStream f(name_, fmOpenRead | fmShareDenyNone);
    AnsiString text(static_cast<std::size_t>(f.GetSize()), '\0');
    f.ReadBuffer(text.data(), static_cast<Integer>(text.size()));
    return text;
  }
  std::vector<AnsiString> Files() {
    std::vector<AnsiString> names;
    TSearchRec rec;
    if (FindFirst(dir_ + "*", faAnyFile, rec) == 0) {
      do {
        if (rec.Name != "." && rec.Name != "..") names.push_back(rec.Name);
      } while (FindNext(rec) == 0);
      FindClose(rec);
    }
    return names;
  }
  static std::vector<AnsiString> Items(const TStrings& list) {
    std::vector<AnsiString> out;
    for (Integer i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
  }

  AnsiString dir_;
  AnsiString name_;
};

}  // namespace

TEST_F(IniFileTest, WritesCreateSectionsAndKeysWithCrLf) {
  TIniFile ini(name_);
  ini.WriteString("Export", "Path", "/home/用户/导出");
  ini.WriteBool("邮址", "名称白名单", true);
  ini.WriteInteger("Export", "Count", -5);
  ini.WriteBool("邮址", "名称白名单", false);
  EXPECT_EQ(Get(), "[Export]\r\nPath=/home/用户/导出\r\nCount=-5\r\n\r\n[邮址]\r\n名称白名单=0\r\n");
  EXPECT_EQ(ini.ReadString("EXPORT", "path", ""), "/home/用户/导出");
  EXPECT_FALSE(ini.ReadBool("邮址", "名称白名单", true));
  EXPECT_EQ(ini.ReadInteger("export", "COUNT", 0), -5);
  EXPECT_EQ(Files(), (std::vector<AnsiString>{"设置.INI"}));  // no temporary file left behind
}

TEST_F(IniFileTest, ReadsAnyLineEndsTrimsAndUnquotes) {
  Put("; comment\n[A]\r  key1 =  spaced value  \r\nquoted=\" kept \"\nsingle='x'\n[B]\nkey1=b\n");
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("A", "key1", "?"), "spaced value");
  EXPECT_EQ(ini.ReadString("A", "quoted", "?"), " kept ");
  EXPECT_EQ(ini.ReadString("A", "single", "?"), "x");
  EXPECT_EQ(ini.ReadString("B", "key1", "?"), "b");
  EXPECT_EQ(ini.ReadString("C", "key1", "?"), "?");
  EXPECT_EQ(ini.ReadString("A", "missing", "?"), "?");
  EXPECT_EQ(TIniFile(dir_ + "none.ini").ReadString("A", "key1", "def"), "def");
}

TEST_F(IniFileTest, NumbersAndBooleans) {
  Put("[N]\ndec=42\nhex=$1F\nchex=0x1F\nbad=12abc\nneg=-1\ntwo=2\nzero=0\nf=2.5\n");
  TIniFile ini(name_);
  struct Case {
    const char* key;
    Integer integer;
    bool boolean;
  };
  const Case cases[] = {{"dec", 42, true},  {"hex", 31, true}, {"chex", 31, true}, {"bad", 7, true},
                        {"neg", -1, true},  {"two", 2, true},  {"zero", 0, false}, {"none", 7, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(ini.ReadInteger("N", c.key, 7), c.integer) << c.key;
    EXPECT_EQ(ini.ReadBool("N", c.key, true), c.boolean) << c.key;
  }
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "f", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "bad", 1.5), 1.5);
}

TEST_F(IniFileTest, GbkNamesFoldOnlyAsciiLetters) {
  // Two double-byte characters whose trail bytes are "a" and "A": different names.
  const AnsiString lower = "\xB0\x61", upper = "\xB0\x41";
  TIniFile ini(name_);
  ini.WriteString(lower, "Key", "1");
  ini.WriteString(upper, "key", "2");
  EXPECT_EQ(ini.ReadString(lower, "KEY", ""), "1");
  EXPECT_EQ(ini.ReadString(upper, "KEY", ""), "2");
  TStringList sections;
  ini.ReadSections(&sections);
  EXPECT_EQ(Items(sections), (std::vector<AnsiString>{lower, upper}));
}

TEST_F(IniFileTest, SectionQueriesAndRemovals) {
  Put("top=ignored\n[One]\na=1\n; note\nb=2\n\n[Two]\nc=3\n[Empty]\n[one]\nz=9\n");
  TIniFile ini(name_);
  TStringList list;
  list.Add("stale");
  ini.ReadSection("ONE", &list);
  EXPECT_EQ(Items(list), (std::vector<AnsiString>{"a", "b"}));
  ini.ReadSectionValues("One", &list);
  EXPECT_EQ(Items(list), (std::vector<AnsiString>{"a=1", "b=2"}));
  ini.ReadSections(&list);
  EXPECT_EQ(Items(list), (std::vector<AnsiString>{"One", "Two", "Empty"}));
  EXPECT_TRUE(ini.SectionExists("two"));
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_TRUE(ini.ValueExists("One", "B"));
  EXPECT_FALSE(ini.ValueExists("One", "note"));
  ini.DeleteKey("One", "a");
  ini.EraseSection("Two");
  ini.WriteString("One", "new", "x");
  EXPECT_EQ(Get(), "top=ignored\r\n[One]\r\n; note\r\nb=2\r\nnew=x\r\n\r\n[Empty]\r\n[one]\r\nz=9\r\n");
}

TEST_F(IniFileTest, UnwritableFileRaisesAndStaysAsItWas) {
  Put("[S]\nk=v\n");
  ASSERT_EQ(::chmod(AnsiToUtf8(name_).c_str(), 0444), 0);
  TIniFile ini(name_);
  try {
    ini.WriteString("S", "k", "new");
    FAIL();
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message.rfind("Unable to write to " + name_ + ". ", 0), 0u) << e.Message;
    EXPECT_GT(e.Message.size(), name_.size() + 22);  // the system's reason follows
  }
  EXPECT_EQ(Get(), "[S]\nk=v\n");

  TIniFile nowhere(dir_ + "missing/dir/x.ini");
  EXPECT_THROW(nowhere.WriteString("S", "k", "v"), EIniFileException);
}

// A settings file reached through a link, with a second name, of another owner, or in a
// folder the user may not write keeps all that through a write.
TEST_F(IniFileTest, WritesKeepLinksOwnersAndPlace) {
  const std::string file = AnsiToUtf8(name_), dir = AnsiToUtf8(dir_);
  Put("[S]\r\nk=old\r\n");
  ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(file.c_str(), (dir + "link.ini").c_str()), 0);
  ASSERT_EQ(::link(file.c_str(), (dir + "other.ini").c_str()), 0);
  TIniFile(dir_ + "link.ini").WriteString("S", "k", "new");
  EXPECT_EQ(Get(), "[S]\r\nk=new\r\n");
  EXPECT_EQ(TIniFile(dir_ + "other.ini").ReadString("S", "k", ""), "new");
  struct stat st {};
  ASSERT_EQ(::lstat((dir + "link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The unprivileged user's settings in root's folder.
  ::unlink((dir + "other.ini").c_str());
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    try {
      TIniFile(name_).WriteString("S", "k", "theirs");
    } catch (const Exception&) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Get(), "[S]\r\nk=theirs\r\n");
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  std::vector<AnsiString> files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<AnsiString>{"link.ini", "设置.INI"}));
}

TEST_F(IniFileTest, TextsThatWouldChangeTheStructureAreRefused) {
  Put("[S]\nk=v\n");
  TIniFile ini(name_);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"S", "k", "v\r\n[Other]"}, {"S", "a=b", "v"}, {"S", "[x", "v"}, {"S", ";x", "v"}, {"S]x", "k", "v"},
      {"S\n", "k", "v"},
  };
  for (const auto& c : cases) EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.key;
  EXPECT_EQ(Get(), "[S]\nk=v\n");
}

TEST_F(IniFileTest, ConcurrentWritersLoseNoKey) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      TIniFile ini(name_);  // one object per thread, as separate parts of the program do
      for (int k = 0; k < 25; ++k) ini.WriteInteger("T" + std::to_string(t), "K" + std::to_string(k), k);
    });
  for (auto& t : threads) t.join();
  TIniFile ini(name_);
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 25; ++k) ASSERT_EQ(ini.ReadInteger("T" + std::to_string(t), "K" + std::to_string(k), -1), k);
}

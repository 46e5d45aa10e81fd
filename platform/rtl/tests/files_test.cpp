#include "platform/rtl/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/oserror.h"
#include "platform/rtl/tests/scratch_dir.h"

namespace {

void Touch(const AnsiString& name, const std::string& content = "") {
  std::ofstream(AnsiToUtf8(name), std::ios::binary) << content;
}

std::set<AnsiString> Find(const AnsiString& pattern, Integer attr) {
  std::set<AnsiString> names;
  TSearchRec rec;
  if (FindFirst(pattern, attr, rec) == 0) {
    do names.insert(rec.Name);
    while (FindNext(rec) == 0);
    FindClose(rec);
  }
  return names;
}

}  // namespace

TEST(Paths, SplitAndJoin) {
  struct Case {
    const char* name;
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
  };
  const Case cases[] = {
      {"/a/b/list.txt", "/a/b/", "/a/b", "list.txt", ".txt"},
      {"list.txt", "", "", "list.txt", ".txt"},
      {"/list", "/", "/", "list", ""},
      {"/a.dir/list", "/a.dir/", "/a.dir", "list", ""},
      {"/a/archive.tar.gz", "/a/", "/a", "archive.tar.gz", ".gz"},
      {"/a/.profile", "/a/", "/a", ".profile", ".profile"},
      {"/a/b/", "/a/b/", "/a/b", "", ""},
      {"/邮址/名单.txt", "/邮址/", "/邮址", "名单.txt", ".txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
  }
  EXPECT_EQ(ChangeFileExt("/opt/vorlix/vorlix", ".INI"), "/opt/vorlix/vorlix.INI");
  EXPECT_EQ(ChangeFileExt("/a.b/list.txt", ".csv"), "/a.b/list.csv");
  EXPECT_EQ(ChangeFileExt("/a.b/list.txt", ""), "/a.b/list");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(Paths, ExpandFileNameResolvesDotsTextually) {
  EXPECT_EQ(ExpandFileName("/a/./b/../c//d"), "/a/c/d");
  EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("/../.."), "/");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(ExpandFileName("x/../y.txt"), IncludeTrailingPathDelimiter(Utf8ToAnsi(cwd)) + "y.txt");
}

TEST(Paths, ProgramDirectoryHoldsTheRunningProgram) {
  const AnsiString dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(FileExists(ProgramPath()));
  EXPECT_EQ(ExtractFilePath(ProgramPath()), dir);
}

TEST(FileMask, WildcardsCaseAndExtensions) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"list.txt", "*.txt", true},
      {"LIST.TXT", "*.txt", true},
      {"list.txt.bak", "*.txt", false},
      {"a.b.txt", "*.txt", true},
      {"list.txtx", "*.txt", false},
      {"README", "*.*", true},
      {"a.b", "*.*", true},
      {".profile", "*", true},
      {"README", "*.", true},
      {"read.me", "*.", false},
      {"a.txt", "?.txt", true},
      {"ab.txt", "?.txt", false},
      {"a.txt", "a?.txt", true},  // "?" before "." may match nothing
      {"ab", "ab?", true},        // and so may "?" at the end
      {"abc", "a?", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"data", "data.*", true},  // ".*" at the end also matches no extension
      {"data.db", "data.*", true},
      {"名单.txt", "??.txt", true},  // a double-byte character is one character
      {"名单.txt", "名*", true},
      {"名单.txt", "单*", false},
      {"x名单", "*单", true},
      {"abc", "ABC", true},
      {"abc", "abd", false},
      {"", "*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.match);
  }
}

TEST(Find, ReportsFilesWithSizeAndAttributesAndHonoursTheFilter) {
  ScratchDir dir;
  Touch(dir / "a.txt", "12345");
  Touch(dir / "B.TXT");
  Touch(dir / "c.csv");
  Touch(dir / ".hidden.txt");
  ASSERT_TRUE(CreateDir(dir / "sub.txt"));

  EXPECT_EQ(Find(dir / "*.txt", faAnyFile & ~faDirectory & ~faHidden), (std::set<AnsiString>{"a.txt", "B.TXT"}));
  EXPECT_EQ(Find(dir / "*.txt", faAnyFile & ~faDirectory),
            (std::set<AnsiString>{"a.txt", "B.TXT", ".hidden.txt"}));
  EXPECT_EQ(Find(dir / "*.txt", faAnyFile), (std::set<AnsiString>{"a.txt", "B.TXT", ".hidden.txt", "sub.txt"}));
  EXPECT_EQ(Find(dir / "*", faDirectory), (std::set<AnsiString>{".", "..", "a.txt", "B.TXT", "c.csv", "sub.txt"}));

  TSearchRec rec;
  ASSERT_EQ(FindFirst(dir / "a.txt", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "a.txt");
  EXPECT_EQ(rec.Size, 5);
  EXPECT_EQ(rec.Attr, faArchive);
  EXPECT_NE(rec.Time, -1);
  EXPECT_EQ(FindNext(rec), static_cast<Integer>(ERROR_NO_MORE_FILES));
  FindClose(rec);

  ASSERT_EQ(FindFirst(dir / "sub.txt", faDirectory, rec), 0);
  EXPECT_EQ(rec.Attr, faDirectory);
  EXPECT_EQ(rec.Size, 0);
  FindClose(rec);
}

TEST(Find, LargeSizesAreSixtyFourBit) {
  ScratchDir dir;
  const AnsiString name = dir / "big";
  Touch(name);
  ASSERT_EQ(truncate(AnsiToUtf8(name).c_str(), 5'000'000'000LL), 0);
  TSearchRec rec;
  ASSERT_EQ(FindFirst(name, faAnyFile, rec), 0);
  EXPECT_EQ(rec.Size, 5'000'000'000LL);
}

TEST(Find, FailuresTellNothingMatchedFromAMissingDirectory) {
  ScratchDir dir;
  TSearchRec rec;
  EXPECT_EQ(FindFirst(dir / "*.none", faAnyFile, rec), static_cast<Integer>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(rec.FindHandle);
  EXPECT_EQ(FindFirst(dir / "missing/*", faAnyFile, rec), static_cast<Integer>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindNext(rec), static_cast<Integer>(ERROR_INVALID_HANDLE));
  // A bare directory name with a trailing delimiter has an empty mask: nothing.
  EXPECT_NE(FindFirst(dir.Path(), faAnyFile, rec), 0);
}

TEST(Find, GbkNamesRoundTripThroughTheFileSystem) {
  ScratchDir dir;
  Touch(dir / "邮址名单.txt", "x");
  EXPECT_TRUE(FileExists(dir / "邮址名单.txt"));
  EXPECT_EQ(Find(dir / "*.txt", faAnyFile), std::set<AnsiString>{"邮址名单.txt"});
}

TEST(Directories, CreateForceRemove) {
  ScratchDir dir;
  EXPECT_TRUE(CreateDir(dir / "one"));
  EXPECT_FALSE(CreateDir(dir / "one"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDir(dir / "x/y"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  EXPECT_TRUE(ForceDirectories(dir / "x/y/z/"));
  EXPECT_TRUE(DirectoryExists(dir / "x/y/z"));
  EXPECT_TRUE(ForceDirectories(dir / "x/y/z"));
  EXPECT_THROW(ForceDirectories(""), EInOutError);
  Touch(dir / "file");
  EXPECT_FALSE(ForceDirectories(dir / "file/sub"));

  EXPECT_FALSE(RemoveDir(dir / "x"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(RemoveDir(dir / "x/y/z"));
  EXPECT_FALSE(DirectoryExists(dir / "x/y/z"));
  EXPECT_FALSE(FileExists(dir / "x/y"));
}

TEST(Files, DeleteRenameAndAttributes) {
  ScratchDir dir;
  Touch(dir / "a", "1");
  Touch(dir / "b", "2");
  EXPECT_FALSE(RenameFile(dir / "a", dir / "b"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(RenameFile(dir / "a", dir / "c"));
  EXPECT_FALSE(FileExists(dir / "a"));
  EXPECT_TRUE(FileExists(dir / "c"));
  EXPECT_TRUE(SyncDirectory(dir / ""));
  EXPECT_FALSE(SyncDirectory(dir / "nodir"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_FALSE(DeleteFile(dir / "a"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFile(dir / "nodir/a"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(CreateDir(dir / "d"));
  EXPECT_FALSE(DeleteFile(dir / "d"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FileExists(dir / "d"));
  EXPECT_TRUE(DirectoryExists(dir / "d"));

  EXPECT_EQ(FileGetAttr(dir / "c"), faArchive);
  EXPECT_EQ(FileSetAttr(dir / "c", faReadOnly), 0);
  EXPECT_EQ(FileGetAttr(dir / "c"), faArchive | faReadOnly);
  EXPECT_EQ(FileSetAttr(dir / "c", 0), 0);
  EXPECT_EQ(FileGetAttr(dir / "c"), faArchive);
  EXPECT_EQ(FileGetAttr(dir / ".x"), -1);
  EXPECT_TRUE(DeleteFile(dir / "c"));
}

TEST(Files, FileDatesPackAndUnpack) {
  const TDateTime when = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 31, 0);
  const Integer packed = DateTimeToFileDate(when);
  // Two-second resolution: 31 s is stored as 30 s.
  EXPECT_DOUBLE_EQ(FileDateToDateTime(packed), EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0));
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);

  ScratchDir dir;
  Touch(dir / "f");
  EXPECT_NE(FileAge(dir / "f"), -1);
  EXPECT_EQ(FileAge(dir / "missing"), -1);
  TDateTime age = 0;
  ASSERT_TRUE(FileAge(dir / "f", age));
  EXPECT_NEAR(age, Now(), 1.0 / 24);
}

TEST(TempFiles, NamesAreCreatedUniqueAndCarryThePrefix) {
  ScratchDir dir;
  std::set<AnsiString> names;
  for (int i = 0; i < 50; ++i) {
    const AnsiString name = GetTempFileName(dir.Path(), "ABSX");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(ExtractFilePath(name), dir.Path());
    EXPECT_EQ(ExtractFileName(name).substr(0, 3), "ABS");
    EXPECT_EQ(ExtractFileExt(name), ".tmp");
    EXPECT_TRUE(FileExists(name));
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 50u);
  EXPECT_EQ(GetTempFileName(dir.Path(), "AB", 0x1F), dir / "AB1F.tmp");
  EXPECT_FALSE(FileExists(dir / "AB1F.tmp"));
  EXPECT_EQ(GetTempFileName(dir / "missing", "ABS"), "");
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetTempPath().back(), '/');
  EXPECT_TRUE(DirectoryExists(GetTempPath()));
}

// Replacing a file's content as a user expects: links followed, the real file keeping its
// owner, group, permission bits, other names and kind; renamed over whole where that is
// safe, else overwritten in place; nothing left behind either way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/tests/scratch_dir.h"

namespace {

constexpr uid_t kNobody = 65534;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Names in folder other than "." and "..".
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  TSearchRec rec;
  if (FindFirst(Utf8ToAnsi(folder) + "/*", faAnyFile, rec) == 0) {
    do
      if (rec.Name != "." && rec.Name != "..") names.push_back(AnsiToUtf8(rec.Name));
    while (FindNext(rec) == 0);
    FindClose(rec);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs f in a child process as the unprivileged user, who may not write dir's folders of
// root; true when f returned true there.
bool AsNobody(const std::function<bool()>& f) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(f() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become user " << kNobody;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = AnsiToUtf8(scratch_.Path());
    dir_.pop_back();
    // Other users reach into it; the system's temporary files go to a folder of its own,
    // so that what is left there shows.
    chmod(dir_.c_str(), 0755);
    temp_ = dir_ + "/tmp";
    mkdir(temp_.c_str(), 01777);
    chmod(temp_.c_str(), 01777);
    const char* old = std::getenv("TMPDIR");
    oldTemp_ = old != nullptr ? old : "";
    hadTemp_ = old != nullptr;
    setenv("TMPDIR", temp_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTemp_) {
      setenv("TMPDIR", oldTemp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  bool Replace(const std::string& path, const std::string& content) {
    return ReplaceFileContent(Utf8ToAnsi(path), content);
  }

  ScratchDir scratch_;
  std::string dir_;       // the scratch folder (UTF-8, no trailing "/")
  std::string temp_;      // the system's temporary folder during the test
  std::string oldTemp_;   // TMPDIR before
  bool hadTemp_ = false;  // TMPDIR was set
};

TEST_F(FileReplacementTest, EachKindOfFileKeepsWhatItIs) {
  const struct {
    const char* name;
    std::function<std::string(const std::string& dir)> make;  // makes the files; the name saved to
    bool inPlace;
    std::function<void(const std::string& dir)> check;
  } cases[] = {
      {"a file of another owner and group",
       [](const std::string& d) {
         Write(d + "/f", "old");
         EXPECT_EQ(chown((d + "/f").c_str(), 1234, 5678), 0);
         chmod((d + "/f").c_str(), 0640);
         return d + "/f";
       },
       false,
       [](const std::string& d) {
         const struct stat st = Lstat(d + "/f");
         EXPECT_EQ(st.st_uid, 1234u);
         EXPECT_EQ(st.st_gid, 5678u);
         EXPECT_EQ(st.st_mode & 07777, 0640u);
         EXPECT_EQ(Read(d + "/f"), "new");
       }},
      {"a symbolic link",
       [](const std::string& d) {
         Write(d + "/real", "old");
         EXPECT_EQ(symlink("real", (d + "/link").c_str()), 0);
         return d + "/link";
       },
       false,
       [](const std::string& d) {
         EXPECT_TRUE(S_ISLNK(Lstat(d + "/link").st_mode));
         EXPECT_EQ(Read(d + "/real"), "new");
       }},
      {"a link to a file not made yet",
       [](const std::string& d) {
         EXPECT_EQ(symlink("made", (d + "/link").c_str()), 0);
         return d + "/link";
       },
       false,
       [](const std::string& d) {
         EXPECT_TRUE(S_ISLNK(Lstat(d + "/link").st_mode));
         EXPECT_EQ(Read(d + "/made"), "new");
       }},
      {"a file with a second name",
       [](const std::string& d) {
         Write(d + "/a", "old");
         EXPECT_EQ(link((d + "/a").c_str(), (d + "/b").c_str()), 0);
         return d + "/a";
       },
       true,
       [](const std::string& d) {
         EXPECT_EQ(Read(d + "/a"), "new");
         EXPECT_EQ(Read(d + "/b"), "new");
         EXPECT_EQ(Lstat(d + "/a").st_ino, Lstat(d + "/b").st_ino);
       }},
      {"a longer file overwritten in place is cut to the new length",
       [](const std::string& d) {
         Write(d + "/a", "old and long");
         EXPECT_EQ(link((d + "/a").c_str(), (d + "/b").c_str()), 0);
         return d + "/b";
       },
       true, [](const std::string& d) { EXPECT_EQ(Read(d + "/a"), "new"); }},
  };
  for (const auto& c : cases) {
    const std::string folder = dir_ + "/case";
    mkdir(folder.c_str(), 0755);
    const std::string name = c.make(folder);
    EXPECT_EQ(TFileReplacement(name).InPlace(), c.inPlace) << c.name;
    const std::vector<std::string> before = Entries(folder);
    EXPECT_TRUE(Replace(name, "new")) << c.name;
    c.check(folder);
    std::vector<std::string> after = Entries(folder);
    std::erase(after, "made");
    EXPECT_EQ(after, before) << c.name;
    EXPECT_TRUE(Entries(temp_).empty()) << c.name;
    std::filesystem::remove_all(folder);
  }
}

// A pipe is written to, not replaced; one that nobody reads refuses at once.
TEST_F(FileReplacementTest, PipesAndDevicesAreWrittenTo) {
  const std::string pipe = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_FALSE(Replace(pipe, "nobody reads"));
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(TFileReplacement(pipe).InPlace());
  EXPECT_TRUE(Replace(pipe, "through the pipe"));
  char buffer[64] = {};
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 16);
  EXPECT_EQ(std::string(buffer), "through the pipe");
  close(reader);
  EXPECT_TRUE(S_ISFIFO(Lstat(pipe).st_mode));

  const std::string device = dir_ + "/null";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
  EXPECT_TRUE(Replace(device, "into nothing"));
  EXPECT_TRUE(S_ISCHR(Lstat(device).st_mode));
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"null", "pipe", "tmp"}));
  EXPECT_TRUE(Entries(temp_).empty());
}

TEST_F(FileReplacementTest, DirectoriesAndLinkLoopsAreRefused) {
  mkdir((dir_ + "/sub").c_str(), 0755);
  EXPECT_FALSE(Replace(dir_ + "/sub", "x"));
  EXPECT_EQ(symlink("loop", (dir_ + "/loop").c_str()), 0);
  EXPECT_FALSE(Replace(dir_ + "/loop", "x"));
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"loop", "sub", "tmp"}));
}

// A file overwritten in place on a disk too full for its new content keeps its old content
// whole: the space is asked for before the first byte is written.
TEST_F(FileReplacementTest, AFullDiskLeavesAnOverwrittenFileAsItWas) {
  const std::string disk = dir_ + "/disk";
  mkdir(disk.c_str(), 0755);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small disk here";
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{disk};
  const std::string old(4096, 'o');
  Write(disk + "/a", old);
  ASSERT_EQ(link((disk + "/a").c_str(), (disk + "/b").c_str()), 0);
  Write(disk + "/filler", std::string(56 * 1024, 'f'));
  ASSERT_TRUE(TFileReplacement(disk + "/a").InPlace());
  EXPECT_FALSE(Replace(disk + "/a", std::string(32 * 1024, 'n')));
  EXPECT_EQ(Read(disk + "/a"), old);
  EXPECT_TRUE(Replace(disk + "/a", "short"));
  EXPECT_EQ(Read(disk + "/b"), "short");
  EXPECT_TRUE(Entries(temp_).empty());
}

// As another user than the file's or the folder's: a folder the user may not write, a file
// of root's that the user may write, and one the user may not write.
TEST_F(FileReplacementTest, UsersWithoutRightsToTheFolderOrTheFile) {
  const std::string locked = dir_ + "/locked", open = dir_ + "/open";
  mkdir(locked.c_str(), 0755);
  mkdir(open.c_str(), 0777);
  chmod(open.c_str(), 0777);
  Write(locked + "/mine", "old");
  ASSERT_EQ(chown((locked + "/mine").c_str(), kNobody, kNobody), 0);
  Write(open + "/shared", "old");
  chmod((open + "/shared").c_str(), 0666);
  Write(open + "/protected", "old");
  chmod((open + "/protected").c_str(), 0644);

  EXPECT_TRUE(AsNobody([&] { return Replace(locked + "/mine", "new") && TFileReplacement(locked + "/mine").InPlace(); }));
  EXPECT_EQ(Read(locked + "/mine"), "new");
  EXPECT_EQ(Lstat(locked + "/mine").st_uid, kNobody);

  EXPECT_TRUE(AsNobody([&] { return Replace(open + "/shared", "new"); }));
  EXPECT_EQ(Read(open + "/shared"), "new");
  EXPECT_EQ(Lstat(open + "/shared").st_uid, 0u);
  EXPECT_EQ(Lstat(open + "/shared").st_mode & 07777, 0666u);

  EXPECT_FALSE(AsNobody([&] { return Replace(open + "/protected", "new"); }));
  EXPECT_EQ(Read(open + "/protected"), "old");

  EXPECT_FALSE(AsNobody([&] { return Replace(locked + "/new", "new"); }));
  EXPECT_EQ(Entries(locked), std::vector<std::string>{"mine"});
  EXPECT_EQ(Entries(open), (std::vector<std::string>{"protected", "shared"}));
  EXPECT_TRUE(Entries(temp_).empty());
}

// Names as long as the file system allows, new or replaced: the new content's own name
// beside them must fit the folder's limit too.
TEST_F(FileReplacementTest, NamesOfEveryLegalLengthAreReplaced) {
  std::string chinese;
  for (int i = 0; i < 80; ++i) chinese += "\xE5\x90\x8D";  // 80 characters of 3 bytes in UTF-8
  const std::string names[] = {std::string(250, 'a'), std::string(255, 'b'), chinese + ".gif", "short"};
  for (const std::string& name : names) {
    const std::string path = dir_ + "/" + name;
    for (const char* content : {"new", "newer"}) {
      EXPECT_TRUE(Replace(path, content)) << name.size() << " bytes";
      EXPECT_EQ(Read(path), content) << name.size() << " bytes";
    }
  }
  std::vector<std::string> expected(std::begin(names), std::end(names));
  expected.push_back("tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(dir_), expected);
  EXPECT_TRUE(Entries(temp_).empty());
}

}  // namespace

// The export and the history load against the file system's odd corners: pipes, devices,
// link loops, names in GBK bytes, protected and linked outputs, leftovers of killed exports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include "app/export_task.h"
#include "app/filters.h"
#include "app/output_set.h"
#include "app/text_file.h"
#include "platform/rtl/codepage.h"
#include "app/tests/task_fixture.h"
#include "platform/rtl/random.h"

namespace {

using task_fixture::NumberedLines;

class ExportFilesTest : public task_fixture::TaskTest {
 protected:
  ExportFilesTest() {
    options_.Format = "邮址";
    options_.ValueSort = false;
    options_.DelDouble = false;
    filters_.SetHistoryEnabled(false);
    // A file that blocked the export would end the test program instead of hanging it.
    alarm(60);
  }
  ~ExportFilesTest() override { alarm(0); }

  void Export(const std::vector<std::string>& inputs, const std::string& output) {
    std::vector<AnsiString> files;
    for (const std::string& name : inputs) files.push_back(name.front() == '/' ? name : Path(name));
    saveAnswers_.push_back(Path(output));
    ExportEmails(options_, files, &cache_, &filters_, "邮址");
  }
  // The names in the directory that are leftovers of an export.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const std::string& name : Entries()) {
      if (name.find(".~vx") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  TExportOptions options_;
  TDupCache cache_;
  TFilters filters_;
};

TEST_F(ExportFilesTest, InputsThatAreNoRegularFilesFailWithAMessageThatNamesThem) {
  ASSERT_EQ(mkfifo(Path("pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop.txt", Path("loop.txt").c_str()), 0);
  struct Case {
    std::string input;
    std::string box;
  } cases[] = {
      {"pipe.txt", "错误: 正在读取文件(1/1)<pipe.txt>失败\r\n<" + Path("pipe.txt") + ">不是普通文件"},
      {"/dev/zero", "错误: 正在读取文件(1/1)<zero>失败\r\n</dev/zero>不是普通文件"},
      {"loop.txt", "错误: 正在读取文件(1/1)<loop.txt>失败\r\nToo many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    Export({c.input}, "out.txt");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_FALSE(Exists("out.txt"));
  }
}

TEST_F(ExportFilesTest, TheHistoryWalkSkipsWhatIsNoRegularFileAndReadsGbkNames) {
  Put("History/a.txt", "first@x.com\r\n");
  Put("History/历史.txt", "gbk@x.com\r\n");  // the name's bytes on disk are GBK
  ASSERT_EQ(mkfifo(Path("History/pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", Path("History/zero.txt").c_str()), 0);
  ASSERT_EQ(symlink("loop.txt", Path("History/loop.txt").c_str()), 0);
  filters_.SetHistoryPath(Path("History"));
  filters_.LoadHistory(true);
  EXPECT_EQ(filters_.HistoryFiles().Count(), 2);
  EXPECT_TRUE(filters_.History().Contains("first@x.com"));
  EXPECT_TRUE(filters_.History().Contains("gbk@x.com"));
  EXPECT_NE(std::find(window_.Calls.begin(), window_.Calls.end(), "Caption 读取历史邮址(2/2),正在读取文件<历史.txt>"),
            window_.Calls.end());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 读取历史邮址完成!"});
  // The listed name opens for an export too.
  Export({"History/历史.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "gbk@x.com\r\n");
}

TEST_F(ExportFilesTest, AReplacedOutputKeepsItsModeAndALinkedOutputItsLink) {
  Put("in.txt", NumberedLines(1, 3));
  Put("private.txt", "old\r\n");
  ASSERT_EQ(chmod(Path("private.txt").c_str(), 0600), 0);
  Export({"in.txt"}, "private.txt");
  EXPECT_EQ(Get("private.txt"), "u1@x.com\r\nu2@x.com\r\nu3@x.com\r\n");
  struct stat st;
  ASSERT_EQ(stat(Path("private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Put("lists/real.txt", "old\r\n");
  ASSERT_EQ(symlink("lists/real.txt", Path("link.txt").c_str()), 0);
  Export({"in.txt"}, "link.txt");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.txt")));
  EXPECT_EQ(Get("lists/real.txt"), "u1@x.com\r\nu2@x.com\r\nu3@x.com\r\n");
  EXPECT_TRUE(Leftovers().empty());
}

// An output with a second name, or of another owner and group, keeps them; so does an
// output file in a folder the user may not write, which is overwritten in place.
TEST_F(ExportFilesTest, AnOutputKeepsItsOtherNamesAndItsOwner) {
  const std::string lines = "u1@x.com\r\nu2@x.com\r\nu3@x.com\r\n";
  Put("in.txt", NumberedLines(1, 3));
  Put("list.txt", "old\r\n");
  ASSERT_EQ(link(Path("list.txt").c_str(), Path("other-name.txt").c_str()), 0);
  Export({"in.txt"}, "list.txt");
  EXPECT_EQ(Get("list.txt"), lines);
  EXPECT_EQ(Get("other-name.txt"), lines);

  Put("owned.txt", "old\r\n");
  ASSERT_EQ(chown(Path("owned.txt").c_str(), 1234, 5678), 0);
  ASSERT_EQ(chmod(Path("owned.txt").c_str(), 0640), 0);
  Export({"in.txt"}, "owned.txt");
  EXPECT_EQ(Get("owned.txt"), lines);
  struct stat st;
  ASSERT_EQ(stat(Path("owned.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(Leftovers().empty());

  // The unprivileged user's file in root's folder, written by that user.
  Put("locked/theirs.txt", "old\r\n");
  ASSERT_EQ(chmod(Path("").c_str(), 0755), 0);
  ASSERT_EQ(chmod(Path("locked").c_str(), 0755), 0);
  ASSERT_EQ(chown(Path("locked/theirs.txt").c_str(), 65534, 65534), 0);
  const std::string target = Path("locked/theirs.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    try {
      TOutputSet set;
      set.Begin(Utf8ToAnsi(target)).Write("new\r\n");
      set.Commit();
    } catch (const Exception&) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Get("locked/theirs.txt"), "new\r\n");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(Entries("locked"), std::vector<std::string>{"theirs.txt"});
}

// A pid that no longer runs: a child that has ended and been reaped.
pid_t DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(ExportFilesTest, LeftoversOfAProcessThatNoLongerRunsAreRemovedOrPutBack) {
  const std::string dead = std::to_string(DeadPid());
  const std::string alive = std::to_string(getppid());
  Put("in.txt", NumberedLines(1, 2));
  Put("out.txt.~vx" + dead + "-0.tmp", "half written");
  Put("gone.txt.~vx" + dead + "-1.old", "the only copy");   // its target is missing: put back
  Put("kept.txt", "new\r\n");
  Put("kept.txt.~vx" + dead + "-2.old", "stale copy");      // its target is in place: removed
  Put("other.txt.~vx" + alive + "-3.tmp", "a running export's");
  // Beside names too long to carry them, leftovers do not name their target.
  Put(".~vx" + dead + "-4.tmp", "half written");
  Put(".~vx" + dead + "-5.old", "maybe the only copy");  // kept
  ASSERT_EQ(link(Path("kept.txt").c_str(), Path(".~vx" + dead + "-6.old").c_str()), 0);  // a second link: removed
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Get("out.txt"), "u1@x.com\r\nu2@x.com\r\n");
  EXPECT_EQ(Get("gone.txt"), "the only copy");
  EXPECT_EQ(Get("kept.txt"), "new\r\n");
  EXPECT_EQ(Leftovers(), (std::vector<std::string>{".~vx" + dead + "-5.old", "other.txt.~vx" + alive + "-3.tmp"}));
}

// Output names as long as the file system takes (255 bytes on disk), new and replaced,
// also split into numbered files.
TEST_F(ExportFilesTest, OutputNamesOfEveryLegalLengthAreWritten) {
  Put("in.txt", NumberedLines(1, 3));
  std::string chinese;
  for (int i = 0; i < 80; ++i) chinese += "名";  // 240 bytes on disk
  const std::string names[] = {std::string(246, 'a') + ".txt", chinese + ".txt", std::string(251, 'c') + ".txt"};
  for (const std::string& name : names) {
    for (int round = 0; round < 2; ++round) {
      Export({"in.txt"}, name);
      EXPECT_EQ(Get(AnsiToUtf8(name)), "u1@x.com\r\nu2@x.com\r\nu3@x.com\r\n") << name.size() << " bytes, round " << round;
    }
  }
  options_.Divide = true;
  options_.DivideValue = 2;
  const std::string split(248, 'd');  // "<248 d>_0.TXT" is 254 bytes
  Export({"in.txt"}, split + ".txt");
  EXPECT_EQ(Get(split + "_0.TXT"), "u1@x.com\r\nu2@x.com\r\n");
  EXPECT_EQ(Get(split + "_1.TXT"), "u3@x.com\r\n");
  EXPECT_TRUE(Leftovers().empty());
}

// Process ids come round again: a leftover named after a running process (this one, or
// another) that began after the leftover was last written is a dead export's and goes; one
// written while its process ran stays.
TEST_F(ExportFilesTest, LeftoversOfAnIdNowHeldByALaterProcessAreRemoved) {
  const std::string self = std::to_string(getpid());
  const std::string parent = std::to_string(getppid());
  Put("in.txt", NumberedLines(1, 2));
  Put("out_0.TXT.~vx" + self + "-5.tmp", "an earlier process's");
  Put("out_1.TXT.~vx" + parent + "-6.tmp", "an earlier process's");
  Put("out_2.TXT.~vx" + parent + "-7.tmp", "its running export's");
  const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001, before any process here
  for (const char* name : {"out_0.TXT.~vx", "out_1.TXT.~vx"}) {
    const std::string pid = name[4] == '0' ? self : parent;
    const std::string suffix = name[4] == '0' ? "-5.tmp" : "-6.tmp";
    ASSERT_EQ(utimensat(AT_FDCWD, Path(name + pid + suffix).c_str(), longAgo, 0), 0);
  }
  Export({"in.txt"}, "out.txt");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"out_2.TXT.~vx" + parent + "-7.tmp"});
}

// Exports killed at random moments (fixed seeds): every output name holds its old content
// or its complete new content, and the next export leaves no leftover.
TEST_F(ExportFilesTest, AKilledExportLeavesEveryOutputOldOrCompletelyNew) {
  constexpr int kLines = 20000;
  constexpr int kPerFile = 5000;
  Put("in.txt", NumberedLines(0, kLines));
  options_.Divide = true;
  options_.DivideValue = kPerFile;
  // (<chrono> cannot be compiled with the GBK execution character set.)
  const auto micros = [] {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Int64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  };
  const Int64 start = micros();
  Export({"in.txt"}, "out.txt");
  const Int64 took = micros() - start;
  std::vector<std::string> fresh, old;
  for (int k = 0; k < kLines / kPerFile; ++k) {
    const std::string name = "out_" + std::to_string(k) + ".TXT";
    fresh.push_back(Get(name));
    ASSERT_EQ(fresh.back().rfind("u" + std::to_string(k * kPerFile) + "@x.com\r\n", 0), 0u) << k;
    old.push_back("old " + std::to_string(k) + "\r\n");
    Put(name, old.back());
  }
  RandSeed = 29;
  for (int run = 0; run < 12; ++run) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Export({"in.txt"}, "out.txt");
      _exit(0);
    }
    usleep(static_cast<useconds_t>(Random(static_cast<Integer>(took * 3 / 2 + 1))));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (size_t k = 0; k < fresh.size(); ++k) {
      const std::string got = Get("out_" + std::to_string(k) + ".TXT");
      EXPECT_TRUE(got == old[k] || got == fresh[k]) << "run " << run << " file " << k << ": " << got.size() << " bytes";
    }
  }
  Export({"in.txt"}, "out.txt");
  for (size_t k = 0; k < fresh.size(); ++k) EXPECT_TRUE(Get("out_" + std::to_string(k) + ".TXT") == fresh[k]) << k;
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace

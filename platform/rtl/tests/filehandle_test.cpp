#include "platform/rtl/filehandle.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/oserror.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/rtl/tests/instant_clock.h"
#include "platform/rtl/tests/scratch_dir.h"

namespace {

void Touch(const AnsiString& name, const std::string& content = "") {
  std::ofstream(AnsiToUtf8(name), std::ios::binary) << content;
}

// Closes a handle at the end of a scope.
class Handle {
 public:
  explicit Handle(THandle h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) FileClose(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator THandle() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  THandle h_;
};

const char* kChildEnv = "VORLIX_FILEHANDLE_CHILD";

// Runs an action in another process (this program again, running only the ChildProcess
// test) and returns its exit status: 0 when the action succeeded, else the error code
// modulo 256.
int InChild(const std::string& action) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv(kChildEnv, action.c_str(), 1);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, 1);
    execl("/proc/self/exe", "child", "--gtest_filter=ChildProcess.Act", static_cast<char*>(nullptr));
    _exit(250);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}

}  // namespace

// The other process's side: "open <mode> <name>" or "lock <offset> <count> <name>".
TEST(ChildProcess, Act) {
  const char* action = std::getenv(kChildEnv);
  if (action == nullptr) GTEST_SKIP() << "runs only as the child of another test";
  long long a = 0, b = 0;
  int used = 0;
  int result = 249;
  if (std::sscanf(action, "open %lld %n", &a, &used) == 1) {
    const THandle h = FileOpen(action + used, static_cast<Cardinal>(a));
    result = h == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError() & 0xFF) : 0;
  } else if (std::sscanf(action, "lock %lld %lld %n", &a, &b, &used) == 2) {
    const THandle h = FileOpen(action + used, fmOpenRead | fmShareDenyNone);
    result = h == INVALID_HANDLE_VALUE ? 248 : LockFile(h, a, b) ? 0 : static_cast<int>(GetLastError() & 0xFF);
  }
  std::fflush(nullptr);
  _exit(result);
}

TEST(FileHandle, ReadWriteSeekTruncate) {
  ScratchDir dir;
  Handle h(FileCreate(dir / "f"));
  ASSERT_TRUE(h.Valid());
  EXPECT_EQ(FileWrite(h, "hello world", 11), 11);
  EXPECT_EQ(FileGetSize(h), 11);
  EXPECT_EQ(FileSeek(h, 6, 0), 6);
  char buf[32] = {};
  EXPECT_EQ(FileRead(h, buf, 32), 5);  // stops at the end
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(FileRead(h, buf, 32), 0);
  EXPECT_EQ(FileSeek(h, -5, 2), 6);
  EXPECT_EQ(FileSeek(h, -1, 1), 5);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(FileGetSize(h), 5);
  // 64-bit positions: a write beyond 4 GiB leaves a sparse file of that size.
  EXPECT_EQ(FileSeek(h, 5'000'000'000LL, 0), 5'000'000'000LL);
  EXPECT_EQ(FileWrite(h, "x", 1), 1);
  EXPECT_EQ(FileGetSize(h), 5'000'000'001LL);
  EXPECT_TRUE(FileTruncate(h, 3));
  EXPECT_EQ(FileGetSize(h), 3);
  EXPECT_TRUE(FileFlush(h));
  EXPECT_NE(FileGetDate(h), -1);

  EXPECT_EQ(FileSeek(h, -1, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(FileSeek(h, 0, 7), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileHandle, ReadsAndWritesAtAPositionLeaveTheFilePosition) {
  ScratchDir dir;
  Handle h(FileCreate(dir / "f"));
  ASSERT_TRUE(h.Valid());
  EXPECT_EQ(FileWrite(h, "hello world", 11), 11);
  EXPECT_EQ(FileSeek(h, 2, 0), 2);
  char buf[32] = {};
  EXPECT_EQ(FileReadAt(h, buf, 32, 6), 5);  // stops at the end
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(FileReadAt(h, buf, 4, 11), 0);
  EXPECT_EQ(FileWriteAt(h, "W", 1, 6), 1);
  EXPECT_EQ(FileWriteAt(h, "!", 1, 13), 1);  // past the end: the gap reads as zeros
  EXPECT_EQ(FileGetSize(h), 14);
  EXPECT_EQ(FileSeek(h, 0, 1), 2);
  EXPECT_EQ(FileRead(h, buf, 32), 12);
  EXPECT_EQ(std::string(buf, 12), std::string("llo World\0\0!", 12));
  EXPECT_EQ(FileReadAt(h, buf, 1, -1), -1);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(FileWriteAt(h, "x", 1, -1), -1);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
}

TEST(FileHandle, AccessModesAreEnforced) {
  ScratchDir dir;
  Touch(dir / "f", "data");
  char buf[8];
  {
    Handle r(FileOpen(dir / "f", fmOpenRead | fmShareDenyNone));
    ASSERT_TRUE(r.Valid());
    EXPECT_EQ(FileWrite(r, "x", 1), -1);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(r));
    EXPECT_EQ(FileRead(r, buf, 4), 4);
  }
  {
    Handle w(FileOpen(dir / "f", fmOpenWrite | fmShareDenyNone));
    ASSERT_TRUE(w.Valid());
    EXPECT_EQ(FileRead(w, buf, 4), -1);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(FileWrite(w, "D", 1), 1);
  }
  std::ifstream in(AnsiToUtf8(dir / "f"));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "Data");
}

TEST(FileHandle, OpenFailuresCarryErrorCodes) {
  ScratchDir dir;
  EXPECT_EQ(FileOpen(dir / "missing", fmOpenRead), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FileOpen(dir / "nodir/missing", fmOpenRead), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FileCreate(dir / "nodir/new"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FileOpen(dir.Path(), fmOpenRead), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FileClose(12345));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(FileRead(0, nullptr, 0), -1);  // not a handle of ours
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  if (geteuid() != 0) {
    Touch(dir / "ro", "x");
    ASSERT_EQ(FileSetAttr(dir / "ro", faReadOnly), 0);
    EXPECT_EQ(FileOpen(dir / "ro", fmOpenReadWrite), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    Handle r(FileOpen(dir / "ro", fmOpenRead));
    EXPECT_TRUE(r.Valid());
  }
}

// Whether a second open succeeds while a first handle is open, by the two modes.
struct ShareCase {
  Cardinal first;
  Cardinal second;
  bool allowed;
};

const ShareCase kShareCases[] = {
    {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyNone, true},
    {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
    {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
    {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, false},
    {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
    {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
    {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},  // denies what the first has
    {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
    {fmOpenRead | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
    {fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyRead, true},
    {fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
    {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
};

TEST(FileHandle, ShareModesWithinOneProcess) {
  ScratchDir dir;
  Touch(dir / "f", "data");
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    Handle first(FileOpen(dir / "f", c.first));
    ASSERT_TRUE(first.Valid());
    Handle second(FileOpen(dir / "f", c.second));
    EXPECT_EQ(second.Valid(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
  // Once the first handle is closed, the file opens exclusively again.
  Handle again(FileOpen(dir / "f", fmOpenRead | fmShareExclusive));
  EXPECT_TRUE(again.Valid());
}

TEST(FileHandle, ShareModesAcrossProcesses) {
  ScratchDir dir;
  const AnsiString name = dir / "f";
  Touch(name, "data");
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    Handle first(FileOpen(name, c.first));
    ASSERT_TRUE(first.Valid());
    const int status = InChild("open " + std::to_string(c.second) + " " + AnsiToUtf8(name));
    EXPECT_EQ(status, c.allowed ? 0 : static_cast<int>(ERROR_SHARING_VIOLATION));
  }
}

TEST(FileHandle, CreateDoesNotEmptyAFileHeldAgainstWriting) {
  ScratchDir dir;
  Touch(dir / "f", "precious");
  Handle holder(FileOpen(dir / "f", fmOpenRead | fmShareDenyWrite));
  ASSERT_TRUE(holder.Valid());
  EXPECT_EQ(FileCreate(dir / "f"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(FileGetSize(holder), 8);
}

TEST(FileHandle, CreateNewMakesOnlyFilesThatAreNotThere) {
  ScratchDir dir;
  Touch(dir / "kept", "precious");
  EXPECT_EQ(FileCreateNew(dir / "kept"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  Handle kept(FileOpen(dir / "kept", fmOpenRead | fmShareDenyNone));
  EXPECT_EQ(FileGetSize(kept), 8);  // untouched
  Handle made(FileCreateNew(dir / "new"));
  ASSERT_TRUE(made.Valid());
  EXPECT_EQ(FileWrite(made, "abc", 3), 3);
  // The new file is held exclusively, as FileCreate holds it.
  EXPECT_EQ(FileOpen(dir / "new", fmOpenRead | fmShareDenyNone), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

TEST(FileHandle, TemporaryFilesVanishWhenClosed) {
  ScratchDir dir;
  const AnsiString name = dir / "ABS1.tmp";
  Touch(name, "old content");
  const THandle h = FileCreateTemporary(name);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileGetSize(h), 0);  // replaced
  EXPECT_EQ(FileWrite(h, "abc", 3), 3);
  EXPECT_EQ(FileSeek(h, 0, 0), 0);
  char buf[4] = {};
  EXPECT_EQ(FileRead(h, buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(FileClose(h));
  EXPECT_FALSE(FileExists(name));
  TSearchRec rec;
  EXPECT_NE(FindFirst(dir / "*", faAnyFile & ~faDirectory, rec), 0);
}

TEST(FileLocks, ConflictsBetweenHandlesOfOneProcess) {
  ScratchDir dir;
  Touch(dir / "f", "data");
  Handle a(FileOpen(dir / "f", fmOpenRead | fmShareDenyNone));
  Handle b(FileOpen(dir / "f", fmOpenReadWrite | fmShareDenyNone));
  ASSERT_TRUE(a.Valid() && b.Valid());

  EXPECT_TRUE(LockFile(a, 100, 10));
  struct Case {
    Int64 offset, count;
    bool free;
  };
  const Case cases[] = {{90, 10, true}, {90, 11, false}, {109, 1, false}, {110, 5, true}, {0, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.count);
    EXPECT_EQ(LockFile(b, c.offset, c.count), c.free);
    if (c.free)
      EXPECT_TRUE(UnlockFile(b, c.offset, c.count));
    else
      EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  }
  // The same handle cannot lock an overlapping range twice either.
  EXPECT_FALSE(LockFile(a, 105, 1));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  // Unlocking needs exactly the locked range, through the handle that holds it.
  EXPECT_FALSE(UnlockFile(a, 100, 5));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_FALSE(UnlockFile(b, 100, 10));
  EXPECT_TRUE(UnlockFile(a, 100, 10));
  EXPECT_FALSE(UnlockFile(a, 100, 10));
  EXPECT_TRUE(LockFile(b, 100, 10));
  EXPECT_FALSE(LockFile(a, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileLocks, ClosingAHandleReleasesItsLocks) {
  ScratchDir dir;
  Touch(dir / "f");
  Handle b(FileOpen(dir / "f", fmOpenRead | fmShareDenyNone));
  {
    Handle a(FileOpen(dir / "f", fmOpenRead | fmShareDenyNone));
    ASSERT_TRUE(LockFile(a, 0, 1));
    EXPECT_FALSE(LockFile(b, 0, 1));
  }
  EXPECT_TRUE(LockFile(b, 0, 1));
}

TEST(FileLocks, ConflictsAcrossProcesses) {
  ScratchDir dir;
  const AnsiString name = dir / "f";
  Touch(name, "data");
  Handle a(FileOpen(name, fmOpenRead | fmShareDenyNone));
  ASSERT_TRUE(a.Valid());
  // Locks reach far past the end of the file, as the storage engine's lock bytes do.
  ASSERT_TRUE(LockFile(a, 0x7FFFFFF0, 16));
  const std::string file = " " + AnsiToUtf8(name);
  EXPECT_EQ(InChild("lock 2147483632 1" + file), static_cast<int>(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(InChild("lock 2147483631 1" + file), 0);
  EXPECT_TRUE(UnlockFile(a, 0x7FFFFFF0, 16));
  EXPECT_EQ(InChild("lock 2147483632 1" + file), 0);
  // A lock that reaches the end of the positions does not touch the share claims.
  EXPECT_TRUE(LockFile(a, 0, INT64_MAX));
  EXPECT_EQ(InChild("open " + std::to_string(fmOpenRead | fmShareDenyNone) + file), 0);
}

// A process stopped in the middle of an open (a debugger, a terminal's Ctrl+Z) holds up the
// opens of the file in other processes only as long as any lock of the file may: they give
// up with ERROR_LOCK_VIOLATION after a bounded wait (they waited for as long as it stayed
// stopped), and open again once it goes on.
TEST(FileHandle, AnOpenGivesUpWhileAnotherProcessIsStoppedInTheMiddleOfOne) {
  ScratchDir dir;
  const AnsiString name = dir / "f";
  Touch(name, "data");
  const pid_t opener = fork();
  if (opener == 0) {
    for (;;) FileClose(FileOpen(name, fmOpenReadWrite | fmShareDenyNone));
  }
  // The other process is stopped at moments of its opens until an open here meets it in
  // the middle of one; each open here runs in a process of its own, which an open that
  // never returns would hold up: it is ended after a few seconds.
  TChildEnd end{opener};
  std::unique_ptr<Clock> real = InstallClock(std::make_unique<TInstantClock>());
  bool met = false, hung = false, failed = false;
  int tries = 0;
  for (; tries < 20000 && !met && !hung && !failed; ++tries) {
    usleep(50 + (tries * 37) % 400);
    const pid_t prober = ForkWhileStopped(opener);
    if (prober == 0) {
      alarm(5);
      const THandle h = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
      const Cardinal error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
      _exit(h != INVALID_HANDLE_VALUE ? 0 : error == ERROR_LOCK_VIOLATION ? 1 : 2);
    }
    int status = 0;
    waitpid(prober, &status, 0);
    kill(opener, SIGCONT);
    hung = !WIFEXITED(status);
    failed = !hung && WEXITSTATUS(status) == 2;
    met = !hung && WEXITSTATUS(status) == 1;
  }
  InstallClock(std::move(real));
  ASSERT_FALSE(hung) << "an open waited for a stopped process without end";
  ASSERT_FALSE(failed) << "an open failed otherwise";
  {
    // Going on, the other process lets the file be opened again (waiting, with pauses that
    // take their time, for its opens to let go of the gate).
    Handle again(FileOpen(name, fmOpenReadWrite | fmShareDenyNone));
    EXPECT_TRUE(again.Valid());
  }
  EXPECT_TRUE(met) << "no open met the other process in the middle of one in " << tries << " tries";
}

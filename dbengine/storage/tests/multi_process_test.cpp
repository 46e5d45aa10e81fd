// Database files shared by processes: writers in two processes allocating and committing
// pages of one file, and a writer killed at random moments, after which the file opens
// holding every commit it reported and none half-written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"
#include "platform/rtl/files.h"

namespace {

constexpr Integer kDataPages = 8;

Int64 Microseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Int64{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

Integer GetValue(const TABSPage* page, Integer at) {
  Integer v;
  std::memcpy(&v, page->GetData() + at, 4);
  return v;
}
void SetValue(TABSPage* page, Integer at, Integer v) { std::memcpy(page->GetData() + at, &v, 4); }

class MultiProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-multi-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
  }
  void TearDown() override {
    DeleteFile(name_);
    DeleteFile(TABSRollbackJournal::JournalName(name_));
    RemoveDir(dir_);
  }
  void Open(TABSDiskPageManager& pm, const TABSPassword& password) {
    bool multiUser = true, repair = false, readOnly = false;
    pm.OpenDatabaseFile(name_, password, multiUser, false, repair, readOnly);
  }
  // Runs body in a child process that reports numbers through a pipe; returns its pid.
  template <class Body>
  pid_t Spawn(int& readEnd, Body body) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int code = 0;
      try {
        body(fds[1]);
      } catch (const std::exception& e) {
        fprintf(stderr, "child: %s\n", e.what());
        code = 1;
      }
      _exit(code);
    }
    close(fds[1]);
    readEnd = fds[0];
    return pid;
  }
  static void Report(int fd, Integer v) {
    if (write(fd, &v, sizeof v) != sizeof v) _exit(2);
  }
  static std::vector<Integer> Drain(int fd) {
    std::vector<Integer> values;
    Integer v;
    while (read(fd, &v, sizeof v) == sizeof v) values.push_back(v);
    close(fd);
    return values;
  }
  std::string dir_, name_;
};

TEST_F(MultiProcess, TwoWritersShareTheAllocationOfOneFile) {
  {
    TABSDiskPageManager pm;
    pm.CreateDatabaseFile(name_, {}, 8, 1024);
  }
  int fds[2];
  pid_t pids[2];
  for (Integer w = 0; w < 2; ++w)
    pids[w] = Spawn(fds[w], [&](int out) {
      TABSDiskPageManager pm;
      Open(pm, {});
      for (Integer i = 0; i < 60; ++i) {
        TABSPage* p = pm.AddNewPage(0, ptTableRecord);
        SetValue(p, 0, w);
        SetValue(p, 4, i);
        const Integer no = p->PageNo;
        pm.ReleasePage(p);
        pm.CommitSessionPages(0);
        Report(out, no);
      }
    });
  std::vector<Integer> pages[2];
  for (Integer w = 0; w < 2; ++w) {
    pages[w] = Drain(fds[w]);
    int status = 0;
    waitpid(pids[w], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << w;
    ASSERT_EQ(pages[w].size(), 60u);
  }
  std::set<Integer> distinct(pages[0].begin(), pages[0].end());
  distinct.insert(pages[1].begin(), pages[1].end());
  EXPECT_EQ(distinct.size(), 120u);
  TABSDiskPageManager pm;
  Open(pm, {});
  for (Integer w = 0; w < 2; ++w)
    for (Integer i = 0; i < 60; ++i) {
      TABSPage* p = pm.GetPage(0, pages[w][static_cast<std::size_t>(i)], false, ptTableRecord);
      EXPECT_EQ(GetValue(p, 0), w);
      EXPECT_EQ(GetValue(p, 4), i);
      pm.ReleasePage(p);
    }
}

struct KillCase {
  Word pageSize;
  TABSPassword password;
  int kills;
};

TEST_F(MultiProcess, AKilledWriterLeavesEveryReportedCommitAndNoPartOfAnother) {
  const KillCase cases[] = {{512, {}, 80}, {4096, {}, 60}, {1024, {"kill", 5}, 60}};
  std::mt19937 rng(2026);
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.pageSize);
    // Page 2 holds the transaction number and the number of the page it last added; pages
    // 3.. hold the transaction number too.
    {
      TABSDiskPageManager pm;
      pm.CreateDatabaseFile(name_, c.password, 8, c.pageSize);
      for (Integer i = 0; i <= kDataPages; ++i) {
        TABSPage* p = pm.AddNewPage(0, ptTableRecord);
        SetValue(p, 4, -1);
        pm.ReleasePage(p);
      }
      pm.CommitSessionPages(0);
    }
    Integer committed = 0;
    for (int round = 0; round < c.kills; ++round) {
      int fd = -1;
      const pid_t pid = Spawn(fd, [&](int out) {
        TABSDiskPageManager pm;
        Open(pm, c.password);
        Report(out, -1);  // open: the kill may come from here on
        for (Integer k = committed + 1;; ++k) {
          TABSPage* root = pm.GetPage(0, 2, false, ptTableRecord);
          const Integer previous = GetValue(root, 4);
          TABSPage* added = pm.AddNewPage(0, ptTableRecord);
          SetValue(added, 0, k);
          SetValue(root, 0, k);
          SetValue(root, 4, added->PageNo);
          root->Dirty = true;
          pm.ReleasePage(added);
          pm.ReleasePage(root);
          for (Integer no = 3; no < 3 + kDataPages; ++no) {
            TABSPage* p = pm.GetPage(0, no, false, ptTableRecord);
            SetValue(p, 0, k);
            p->Dirty = true;
            pm.ReleasePage(p);
          }
          if (previous >= 0) pm.FreePageOnCommit(0, previous);
          pm.CommitSessionPages(0);
          Report(out, k);
        }
      });
      // The kill falls at a random moment of the next few commits, scaled by how long the
      // first one took, so that slow builds are cut inside commits as often as fast ones.
      Integer ready = 0, first = 0;
      ASSERT_EQ(read(fd, &ready, sizeof ready), static_cast<ssize_t>(sizeof ready));
      const Int64 start = Microseconds();
      ASSERT_EQ(read(fd, &first, sizeof first), static_cast<ssize_t>(sizeof first));
      const auto took = static_cast<Cardinal>(Microseconds() - start);
      usleep(static_cast<useconds_t>(rng() % (3 * took + 1)));
      ::kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed in round " << round;
      const std::vector<Integer> reported = Drain(fd);
      const Integer last = reported.empty() ? first : reported.back();
      TABSDiskPageManager pm;
      Open(pm, c.password);
      TABSPage* root = pm.GetPage(0, 2, false, ptTableRecord);
      const Integer k = GetValue(root, 0), addedNo = GetValue(root, 4);
      pm.ReleasePage(root);
      // The commit after the last report may have finished before the kill.
      ASSERT_TRUE(k == last || k == last + 1) << "kill " << round << ": " << k << " after " << last;
      for (Integer no = 3; no < 3 + kDataPages; ++no) {
        TABSPage* p = pm.GetPage(0, no, false, ptTableRecord);
        ASSERT_EQ(GetValue(p, 0), k) << "kill " << round << " page " << no;
        pm.ReleasePage(p);
      }
      if (addedNo >= 0) {
        SCOPED_TRACE(testing::Message() << "added page " << addedNo << " in round " << round << ", k " << k);
        TABSPage* p = pm.GetPage(0, addedNo, false, ptTableRecord);
        ASSERT_EQ(GetValue(p, 0), k);
        pm.ReleasePage(p);
      }
      EXPECT_FALSE(FileExists(TABSRollbackJournal::JournalName(name_)));
      committed = k;
    }
    EXPECT_GT(committed, 0);
  }
}

}  // namespace

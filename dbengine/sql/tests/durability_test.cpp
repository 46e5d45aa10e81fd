// Database files outlive the processes and the disks that fail them: a creation or a commit
// cut off at any file call by a kill, or by a disk that fills up, leaves a file that opens
// with its last committed state, readers included, and the connection that saw its commit
// fail goes on with that state. Kills and full disks are hooks of the engine's file calls,
// so every run meets the same points.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/storage/rollback_journal.h"
#include "dbengine/storage/tests/file_fault_support.h"
#include "platform/rtl/files.h"

namespace {

std::vector<char> Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void Spill(const std::string& name, const std::vector<char>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A connection to the test's database file.
struct TConnection : TSQLFileConnection {
  explicit TConnection(const std::string& path, bool readOnly = false)
      : TSQLFileConnection(path, "DURABLE", readOnly) {}
};

// What the table holds, in one line that every changed row changes.
constexpr const char* kSummary = "SELECT COUNT(*), SUM(ID), MIN(S), MAX(S) FROM T";
constexpr const char* kRows = "SELECT ID, S FROM T WHERE ID > 95 AND ID < 105";

class TDurability : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-durable-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    path_ = dir_ + "/Param.Dat";
  }
  void TearDown() override {
    InstallFileFaults(nullptr);
    for (const std::string& name : Entries()) DeleteFile(dir_ + "/" + name);
    RemoveDir(dir_);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    TSearchRec rec;
    if (FindFirst(dir_ + "/*", 0, rec) == 0) {
      do names.push_back(rec.Name);
      while (FindNext(rec) == 0);
      FindClose(rec);
    }
    return names;
  }
  // "ok" when a new connection opens the file without a repair question, else what failed.
  std::string Opens(bool readOnly = false) {
    try {
      TConnection c(path_, readOnly);
      if (c.session.NeedsRepair) return "needs repair";
      TStringList names;
      c.session.GetTableNames(names);
      return "ok";
    } catch (const EABSException& e) {
      return "error " + std::to_string(e.NativeError) + " " + e.Message;
    }
  }
  // A file with table T of rows 1..n, each with a long text.
  void CreateFilled(Integer n) {
    TABSLocalSession creator;
    creator.DatabaseName = "DURABLE";
    creator.DatabaseFileName = path_;
    creator.CreateDatabase();
    TConnection c(path_);
    ASSERT_EQ(c.Run("CREATE TABLE T (ID INTEGER, S VARCHAR(200)); CREATE INDEX IX_T ON T (ID)"), "-");
    c.session.StartTransaction();
    for (Integer i = 1; i <= n; ++i)
      ASSERT_EQ(c.Run("INSERT INTO T VALUES (" + std::to_string(i) + ", '" + std::to_string(i) + std::string(150, 'x') +
                      "')"),
                "-");
    c.session.Commit(true);
  }
  void KilledCommitsAreUndoneForReaders();
  // Runs work in a child process whose file calls kill counts from where work installs it,
  // killing the child at call at (first tearing the write met there when tear); work's
  // answer, 1 for an exception, or kKilledStatus when the kill came is the child's exit
  // code, returned here (-1 when it ended otherwise).
  static int InChild(Integer at, bool tear, const std::function<int(TKillAtCall&)>& work) {
    const pid_t child = fork();
    if (child == 0) {
      TKillAtCall kill(at, tear);
      int code = 0;
      try {
        code = work(kill);
      } catch (...) {
        code = 1;
      }
      kill.Finish();
      _exit(code);
    }
    EXPECT_GE(child, 0);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  std::string dir_, path_;
};

// Of the creations killed at each file call in turn (plain kills, then kills that tear the
// write they meet), each leaves no file or a file that opens; the temporaries they leave
// are gone once a creation of the same name has finished.
TEST_F(TDurability, ACreationKilledAtAnyCallLeavesNoFileOrAFileThatOpens) {
  for (const bool tear : {false, true}) {
    Integer left = 0;
    for (Integer at = 1;; ++at) {
      SCOPED_TRACE((tear ? "torn at call " : "killed at call ") + std::to_string(at));
      const int code = InChild(at, tear, [&](TKillAtCall& kill) {
        InstallFileFaults(&kill);
        TABSLocalSession creator;
        creator.DatabaseName = "CREATED";
        creator.DatabaseFileName = path_;
        creator.CreateDatabase();
        return 0;
      });
      ASSERT_NE(code, -1);
      const bool finished = code != kKilledStatus;
      if (FileExists(path_)) {
        ++left;
        EXPECT_EQ(Opens(), "ok");
      } else {
        EXPECT_FALSE(finished) << "a creation that finished left no file";
      }
      if (finished) {
        EXPECT_EQ(code, 0);
        break;
      }
      DeleteFile(path_);
      ASSERT_LT(at, 1000);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"Param.Dat"}) << "temporaries left";
    EXPECT_GE(left, 1);
    DeleteFile(path_);
  }
}

// A transaction that deletes most rows (freeing pages at the end of the file), changes and
// adds some, committed with ever more room on the disk: where the commit fails, the same
// connection reads the last committed rows and keeps working, and the file opens, with the
// disk still full, holding them; where it succeeds, the new rows are everywhere.
TEST_F(TDurability, ACommitOnAFullDiskLeavesTheCommittedStateEverywhere) {
  CreateFilled(600);
  {
    // A table at the end of the file whose rows the transaction deletes: the commit frees
    // the file's last pages.
    TConnection c(path_);
    ASSERT_EQ(c.Run("CREATE TABLE B (ID INTEGER, S VARCHAR(250))"), "-");
    c.session.StartTransaction();
    for (Integer i = 1; i <= 400; ++i)
      ASSERT_EQ(c.Run("INSERT INTO B VALUES (" + std::to_string(i) + ", '" + std::string(200, 'b') + "')"), "-");
    c.session.Commit(true);
  }
  const std::vector<char> baseline = Slurp(path_);
  std::string before, beforeRows, after, afterRows;
  {
    TConnection c(path_);
    before = c.Run(kSummary);
    beforeRows = c.Run(kRows);
  }
  const std::string change =
      "DELETE FROM B; DELETE FROM T WHERE ID > 100; UPDATE T SET S = 'changed' WHERE ID < 40; "
      "INSERT INTO T VALUES (1000, 'new'); INSERT INTO T VALUES (99, 'again')";
  Integer failed = 0;
  for (Int64 room = 0;; room += TFullDisk::kBlock) {
    SCOPED_TRACE("room " + std::to_string(room));
    DeleteFile(TABSRollbackJournal::JournalName(path_));
    Spill(path_, baseline);
    TFullDisk disk(room);
    bool committed = false;
    {
      TConnection c(path_);
      c.session.StartTransaction();
      ASSERT_EQ(c.Run(change), "-");
      InstallFileFaults(&disk);
      try {
        c.session.Commit(true);
        committed = true;
      } catch (const EABSException& e) {
        ++failed;
        EXPECT_NE(std::string(e.Message).find("ErrorCode:112"), std::string::npos) << e.Message;
      }
      if (committed && after.empty()) {
        InstallFileFaults(nullptr);
        after = c.Run(kSummary);
        afterRows = c.Run(kRows);
        InstallFileFaults(&disk);
      }
      // The connection goes on, the disk still full.
      EXPECT_EQ(c.Run(kSummary), committed ? after : before);
      EXPECT_EQ(c.Run(kRows), committed ? afterRows : beforeRows);
    }
    EXPECT_EQ(Opens(), "ok");
    {
      TConnection c(path_);
      EXPECT_EQ(c.Run(kSummary), committed ? after : before);
      EXPECT_EQ(c.Run(kRows), committed ? afterRows : beforeRows);
    }
    InstallFileFaults(nullptr);
    {
      // With room again the file takes a commit.
      TConnection c(path_);
      EXPECT_EQ(c.Run("INSERT INTO T VALUES (5000, 'later')"), "-");
      EXPECT_EQ(c.Run("SELECT COUNT(*) FROM T WHERE ID = 5000"), "1");
    }
    if (committed) {
      EXPECT_LT(Slurp(path_).size(), baseline.size()) << "the commit cut no free tail";
      break;
    }
    ASSERT_LT(room, 4 << 20);
  }
  EXPECT_GE(failed, 3);
}

// Statements outside a transaction commit one by one: on a disk that fills up, the rows of
// every statement that succeeded stay, the one that failed leaves nothing, and the
// connection and the file go on with exactly those rows.
TEST_F(TDurability, WritesOutsideATransactionOnAFullDiskKeepWhatSucceeded) {
  CreateFilled(50);
  const std::vector<char> baseline = Slurp(path_);
  for (const Int64 room : {Int64{0}, Int64{16} << 10, Int64{64} << 10, Int64{160} << 10}) {
    SCOPED_TRACE("room " + std::to_string(room));
    Spill(path_, baseline);
    TFullDisk disk(room);
    std::string rows;
    {
      TConnection c(path_);
      InstallFileFaults(&disk);
      Integer added = 0;
      std::string result;
      while ((result = c.Run("INSERT INTO T VALUES (" + std::to_string(1000 + added) + ", '" +
                             std::string(190, 'n') + "')")) == "-")
        ++added;
      EXPECT_NE(c.message.find("ErrorCode:112"), std::string::npos) << result << " " << c.message;
      const std::string update = c.Run("UPDATE T SET S = 'changed' WHERE ID <= 50");
      rows = c.Run("SELECT COUNT(*), SUM(ID) FROM T WHERE ID >= 1000");
      EXPECT_EQ(rows, added == 0 ? "0|null" : std::to_string(added) + "|" +
                                                  std::to_string(added * 1000 + added * (added - 1) / 2));
      EXPECT_EQ(c.Run("SELECT COUNT(*) FROM T WHERE S = 'changed'"), update == "-" ? "50" : "0") << update;
      EXPECT_EQ(c.Run("SELECT COUNT(*) FROM T WHERE ID <= 50"), "50");
    }
    EXPECT_EQ(Opens(), "ok");
    {
      TConnection c(path_);
      EXPECT_EQ(c.Run("SELECT COUNT(*), SUM(ID) FROM T WHERE ID >= 1000"), rows);
    }
    InstallFileFaults(nullptr);
  }
}

// Refuses every flush from the given one on, as a disk that stops answering would.
class TFailingFlushes final : public TABSFileFaults {
 public:
  explicit TFailingFlushes(Integer from) : from_(from) {}
  bool Allow(TABSFileCall& call) override {
    return call.Operation != TABSFileOperation::Flush || ++flushes < from_;
  }
  Integer flushes = 0;

 private:
  Integer from_;
};

// A commit whose flushes start failing at any of them is undone at once: the connection
// and the file hold the last committed rows.
TEST_F(TDurability, ACommitWhoseFlushesFailIsUndoneAtOnce) {
  CreateFilled(100);
  const std::vector<char> baseline = Slurp(path_);
  std::string before;
  {
    TConnection c(path_);
    before = c.Run(kSummary);
  }
  const std::string change = "DELETE FROM T WHERE ID > 80; UPDATE T SET S = 'changed' WHERE ID < 20; "
                             "INSERT INTO T VALUES (1000, 'new')";
  constexpr const char* kOld = "SELECT COUNT(*), SUM(ID), MIN(S), MAX(S) FROM T WHERE ID < 1000";
  std::string oldRows;
  {
    TConnection c(path_);
    oldRows = c.Run(kOld);
  }
  for (Integer from = 1;; ++from) {
    SCOPED_TRACE("flushes fail from flush " + std::to_string(from));
    Spill(path_, baseline);
    TFailingFlushes faults(from);
    bool committed = false;
    {
      TConnection c(path_);
      c.session.StartTransaction();
      ASSERT_EQ(c.Run(change), "-");
      InstallFileFaults(&faults);
      try {
        c.session.Commit(true);
        committed = true;
      } catch (const EABSException&) {
      }
      InstallFileFaults(nullptr);
      if (committed) break;
      EXPECT_FALSE(c.session.InTransaction) << "the failed commit ended the transaction";
      EXPECT_EQ(c.Run(kSummary), before);
      // Pages the failed commit had freed are in use again: new rows must not take them.
      for (Integer i = 0; i < 40; ++i)
        ASSERT_EQ(c.Run("INSERT INTO T VALUES (" + std::to_string(2000 + i) + ", '" + std::string(180, 'w') + "')"),
                  "-");
      EXPECT_EQ(c.Run(kOld), oldRows);
    }
    EXPECT_EQ(Opens(), "ok");
    TConnection c(path_);
    EXPECT_EQ(c.Run(kOld), oldRows);
    EXPECT_EQ(c.Run("SELECT COUNT(*) FROM T WHERE ID >= 2000"), "40");
    ASSERT_LT(from, 100);
  }
}

// The first CREATE TABLE of a new file on a disk with ever more room: where it fails, it
// reports the full disk, the file opens and a CREATE TABLE with room succeeds.
TEST_F(TDurability, AFullDiskDuringTheFirstCreateTableReportsTheFullDisk) {
  {
    TABSLocalSession creator;
    creator.DatabaseName = "DURABLE";
    creator.DatabaseFileName = path_;
    creator.CreateDatabase();
  }
  const std::vector<char> empty = Slurp(path_);
  const std::string create =
      "CREATE TABLE FilterRule (ID AUTOINC, FilterKind INTEGER, Rule VARCHAR(250), Memo BLOB); "
      "CREATE INDEX IX_Kind ON FilterRule (FilterKind)";
  Integer failed = 0;
  for (Int64 room = 0;; room += TFullDisk::kBlock) {
    SCOPED_TRACE("room " + std::to_string(room));
    DeleteFile(TABSRollbackJournal::JournalName(path_));
    Spill(path_, empty);
    TFullDisk disk(room);
    std::string result;
    {
      TConnection c(path_);
      InstallFileFaults(&disk);
      result = c.Run(create);
      if (result != "-") {
        ++failed;
        EXPECT_NE(c.message.find("ErrorCode:112"), std::string::npos) << result << " " << c.message;
        // The same connection knows of no half-made table.
        TStringList names;
        c.session.GetTableNames(names);
        const bool listed = names.IndexOf("FilterRule") >= 0;
        const std::string read = c.Run("SELECT COUNT(*) FROM FilterRule");
        EXPECT_TRUE(listed ? read == "0" : read.rfind("error", 0) == 0) << read << " " << c.message;
        EXPECT_EQ(c.message.find("Invalid Page"), std::string::npos) << c.message;
        EXPECT_EQ(c.message.find("corrupt"), std::string::npos) << c.message;
      }
    }
    EXPECT_EQ(Opens(), "ok");
    InstallFileFaults(nullptr);
    {
      TConnection c(path_);
      if (result != "-") {
        // The table may be whole with its index missing (the second statement failed).
        TStringList names;
        c.session.GetTableNames(names);
        if (names.IndexOf("FilterRule") >= 0) {
          EXPECT_EQ(c.Run("DROP TABLE FilterRule"), "-");
        }
        EXPECT_EQ(c.Run(create), "-");
      }
      EXPECT_EQ(c.Run("INSERT INTO FilterRule (FilterKind, Rule) VALUES (1, 'a@b')"), "-");
      EXPECT_EQ(c.Run("SELECT FilterKind, Rule FROM FilterRule"), "1|a@b");
    }
    if (result == "-") break;
    ASSERT_LT(room, 4 << 20);
  }
  EXPECT_GE(failed, 2);
}

// A writer killed at each call of its commit in turn: a reader that opens the file next,
// read-only, is never asked to repair it and reads the rows of before or after the commit
// (after, once the commit finished); the cut commit is undone on the way.
void TDurability::KilledCommitsAreUndoneForReaders() {
  CreateFilled(100);
  const std::vector<char> baseline = Slurp(path_);
  std::string before;
  {
    TConnection c(path_);
    before = c.Run(kSummary);
  }
  const std::string change = "DELETE FROM T WHERE ID > 80; UPDATE T SET S = 'changed' WHERE ID < 20; "
                             "INSERT INTO T VALUES (1000, 'new')";
  std::string after;
  {
    TConnection c(path_);
    c.session.StartTransaction();
    ASSERT_EQ(c.Run(change), "-");
    after = c.Run(kSummary);
    c.session.Rollback();
  }
  // Plain kills, then kills that tear the write they meet.
  for (const bool tear : {false, true}) {
    for (Integer at = 1;; ++at) {
      SCOPED_TRACE((tear ? "torn at call " : "killed at call ") + std::to_string(at));
      DeleteFile(TABSRollbackJournal::JournalName(path_));
      Spill(path_, baseline);
      const int code = InChild(at, tear, [&](TKillAtCall& kill) {
        TConnection c(path_);
        c.session.StartTransaction();
        if (c.Run(change) != "-") return 2;
        InstallFileFaults(&kill);
        c.session.Commit(true);
        return 0;
      });
      ASSERT_NE(code, -1);
      const bool finished = code != kKilledStatus;
      std::string seen;
      {
        TConnection reader(path_, true);
        EXPECT_FALSE(reader.session.NeedsRepair);
        seen = reader.Run(kSummary);
      }
      // Undone: no journal with entries is left (a reader leaves an empty one alone).
      EXPECT_TRUE(Slurp(TABSRollbackJournal::JournalName(path_)).empty());
      if (finished) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(seen, after);
        break;
      }
      EXPECT_TRUE(seen == before || seen == after) << seen;
      ASSERT_LT(at, 1000);
    }
  }
}

TEST_F(TDurability, AReadOnlyOpenAfterAKilledWriterSeesTheLastCommit) { KilledCommitsAreUndoneForReaders(); }

// One transaction that stores thousands of rows (as a long paste does: row after row, then
// one commit), killed at calls spread over its row writes (where pages leave the cache for
// the file before the commit) and at every call of its commit: the file opens, needing no
// repair, with the rows of before or, once the commit has finished, all the new ones.
TEST_F(TDurability, AManyRowTransactionKilledAtAnyCallLeavesTheRowsOfBeforeOrAfter) {
  CreateFilled(100);
  const std::vector<char> baseline = Slurp(path_);
  const Integer rows = 6000;
  const auto store = [&](TConnection& c) {
    c.session.StartTransaction();
    for (Integer i = 1; i <= rows; ++i)
      if (c.Run("INSERT INTO T VALUES (" + std::to_string(1000 + i) + ", '" + std::to_string(i) +
                std::string(180, 'p') + "')") != "-")
        return false;
    return true;
  };
  std::string before, after;
  Integer rowCalls = 0, allCalls = 0;
  {
    // Counting run: the calls of the row writes, then of the whole transaction.
    TKillAtCall count(1 << 30);
    TConnection c(path_);
    before = c.Run(kSummary);
    InstallFileFaults(&count);
    ASSERT_TRUE(store(c));
    rowCalls = count.Calls();
    c.session.Commit(true);
    allCalls = count.Calls();
    InstallFileFaults(nullptr);
    after = c.Run(kSummary);
  }
  ASSERT_NE(before, after);
  ASSERT_GT(allCalls, rowCalls);
  std::printf("file calls: %d while storing the rows, %d in the commit\n", rowCalls, allCalls - rowCalls);
  std::vector<Integer> points;
  for (Integer k = 1; k <= 40; ++k) points.push_back(std::max<Integer>(1, rowCalls * k / 41));
  for (Integer at = rowCalls + 1; at <= allCalls + 1; ++at) points.push_back(at);
  Integer undoneInCommit = 0;
  for (const Integer at : points) {
    SCOPED_TRACE("killed at call " + std::to_string(at) + " of " + std::to_string(allCalls));
    DeleteFile(TABSRollbackJournal::JournalName(path_));
    Spill(path_, baseline);
    const int code = InChild(at, false, [&](TKillAtCall& kill) {
      TConnection c(path_);
      InstallFileFaults(&kill);
      if (!store(c)) return 2;
      c.session.Commit(true);
      return 0;
    });
    ASSERT_NE(code, -1);
    const bool finished = code != kKilledStatus;
    EXPECT_EQ(Opens(), "ok");
    std::string seen;
    {
      TConnection reader(path_);
      seen = reader.Run(kSummary);
    }
    if (finished) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(seen, after);
    } else if (at <= rowCalls) {
      EXPECT_EQ(seen, before) << "a transaction killed before its commit left rows";
    } else {
      // Past the commit's last flush the rows are there even though the process died.
      EXPECT_TRUE(seen == before || seen == after) << seen.substr(0, 40);
      if (seen == before) ++undoneInCommit;
    }
  }
  EXPECT_GE(undoneInCommit, 3);
}

// A unique index refused over rows that repeat its key, and one made over rows that do not,
// each killed at every file call of its statement in turn: the file opens without repair,
// with its rows as before, the refused index absent and the other absent or, once its
// commit is on the disk, there; and the file takes the index afterwards.
TEST_F(TDurability, AUniqueIndexKilledAtAnyCallLeavesTheFileWithOrWithoutIt) {
  CreateFilled(300);
  {
    TConnection c(path_);
    ASSERT_EQ(c.Run("INSERT INTO T VALUES (7, 'again')"), "-");  // ID 7 twice; every S once
  }
  const std::vector<char> baseline = Slurp(path_);
  std::string before;
  {
    TConnection c(path_);
    before = c.Run(kSummary);
  }
  const struct {
    const char* sql;
    bool refused;
  } cases[] = {{"CREATE UNIQUE INDEX UX ON T (ID)", true}, {"CREATE UNIQUE INDEX UX ON T (S)", false}};
  for (const auto& each : cases) {
    bool madeBeforeTheEnd = false;
    for (Integer at = 1;; ++at) {
      SCOPED_TRACE(std::string(each.sql) + " killed at call " + std::to_string(at));
      DeleteFile(TABSRollbackJournal::JournalName(path_));
      Spill(path_, baseline);
      const int code = InChild(at, false, [&](TKillAtCall& kill) {
        TConnection c(path_);
        InstallFileFaults(&kill);
        const std::string answer = c.Run(each.sql);
        return answer == (each.refused ? "error 30320" : "-") ? 0 : 3;
      });
      ASSERT_NE(code, -1);
      const bool finished = code != kKilledStatus;
      ASSERT_EQ(Opens(), "ok");
      TConnection c(path_);
      EXPECT_EQ(c.Run(kSummary), before);
      // A refused index is never there; one that was not refused is there once its creation
      // has finished, and after a kill past its commit's last flush.
      const std::string dropped = c.Run("DROP INDEX T.UX");
      if (each.refused || finished) {
        EXPECT_EQ(dropped, each.refused ? "error 20021" : "-") << c.message;
      } else if (dropped == "-") {
        madeBeforeTheEnd = true;
      } else {
        EXPECT_EQ(dropped, "error 20021") << c.message;
        EXPECT_FALSE(madeBeforeTheEnd) << "a later kill took back an index an earlier one left";
      }
      EXPECT_EQ(c.Run("CREATE UNIQUE INDEX UX ON T (S)"), "-") << c.message;
      EXPECT_EQ(c.Run("INSERT INTO T VALUES (8, 'again')"), "error 30320");
      if (finished) {
        EXPECT_EQ(code, 0);
        break;
      }
      ASSERT_LT(at, 2000);
    }
  }
}

// The same with a file whose name fills the folder's limit on names: its journal takes a
// shorter name of its own, which the reader finds too.
TEST_F(TDurability, AFileWithTheLongestNameTakesCommitsAndUndoesKilledOnes) {
  path_ = dir_ + "/" + std::string(251, 'n') + ".Dat";
  const std::string journal = TABSRollbackJournal::JournalName(path_);
  EXPECT_EQ(journal.substr(0, dir_.size() + 1), dir_ + "/");
  EXPECT_LE(journal.size() - dir_.size() - 1, 255u);
  EXPECT_EQ(journal.substr(journal.size() - 5), ".undo");
  EXPECT_NE(TABSRollbackJournal::JournalName(dir_ + "/" + std::string(251, 'n') + ".Dau"), journal);
  KilledCommitsAreUndoneForReaders();
  TConnection c(path_);
  ASSERT_EQ(c.Run("CREATE TABLE U (ID INTEGER, M MEMO); INSERT INTO U VALUES (1, 'one')"), "-") << c.message;
  EXPECT_EQ(c.Run("SELECT ID, M FROM U"), "1|one");
}

// Makes a file immutable (not even root may write it) for its lifetime; Set is false where
// the file system has no such flag.
class TImmutable {
 public:
  explicit TImmutable(const std::string& path) : path_(path) { Set = Change(true); }
  ~TImmutable() {
    if (Set) Change(false);
  }
  TImmutable(const TImmutable&) = delete;
  TImmutable& operator=(const TImmutable&) = delete;
  bool Set = false;

 private:
  bool Change(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  std::string path_;
};

// A reader that cannot undo a cut commit, because the file cannot be written at all, is
// refused with a clear error instead of being asked to repair it; once the file can be
// written, a read-only open undoes the commit and reads the last committed rows.
TEST_F(TDurability, AReaderThatCannotUndoACutCommitIsRefusedClearly) {
  CreateFilled(100);
  std::string before;
  {
    TConnection c(path_);
    before = c.Run(kSummary);
  }
  // A writer killed at the first call that leaves the header marked as committing.
  const std::vector<char> baseline = Slurp(path_);
  bool cut = false;
  for (Integer at = 1; at < 200 && !cut; ++at) {
    DeleteFile(TABSRollbackJournal::JournalName(path_));
    Spill(path_, baseline);
    InChild(at, false, [&](TKillAtCall& kill) {
      TConnection c(path_);
      c.session.StartTransaction();
      if (c.Run("DELETE FROM T WHERE ID > 50; INSERT INTO T VALUES (1000, 'new')") != "-") return 2;
      InstallFileFaults(&kill);
      c.session.Commit(true);
      return 0;
    });
    cut = FileExists(TABSRollbackJournal::JournalName(path_)) && Slurp(path_)[42] == 1;
  }
  ASSERT_TRUE(cut);
  {
    TImmutable immutable(path_);
    if (!immutable.Set) GTEST_SKIP() << "the file system cannot make a file unwritable for root";
    try {
      TConnection reader(path_, true);
      ADD_FAILURE() << "a cut commit was read (needs repair: " << reader.session.NeedsRepair << ")";
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, 20298);
      EXPECT_NE(std::string(e.Message).find("cut short"), std::string::npos) << e.Message;
    }
  }
  TConnection reader(path_, true);
  EXPECT_FALSE(reader.session.NeedsRepair);
  EXPECT_EQ(reader.Run(kSummary), before);
  EXPECT_FALSE(FileExists(TABSRollbackJournal::JournalName(path_)));
}

// The journal's folder is synced after the journal is made, before the first byte of the
// database is overwritten, and after it is removed; a creation syncs it after the rename.
TEST_F(TDurability, TheFolderIsSyncedAfterTheJournalComesAndGoesAndAfterACreation) {
  const std::string folder = dir_.substr(dir_.rfind('/') + 1);
  TFileCallLog log;
  {
    TInstalledFaults installed(&log);
    TABSLocalSession creator;
    creator.DatabaseName = "DURABLE";
    creator.DatabaseFileName = path_;
    creator.CreateDatabase();
  }
  auto position = [&](const std::string& call, std::size_t from = 0) { return log.Find(call, from); };
  std::size_t rename = log.calls.size();
  for (std::size_t i = 0; i < log.calls.size(); ++i)
    if (log.calls[i].rfind("rename ", 0) == 0) rename = i;
  ASSERT_LT(rename, log.calls.size());
  EXPECT_EQ(position("sync " + folder, rename), rename + 1);

  auto c = std::make_unique<TConnection>(path_);
  // The connection's first commit makes the journal: its folder entry is on the disk before
  // the database is written.
  log.calls.clear();
  {
    TInstalledFaults installed(&log);
    ASSERT_EQ(c->Run("CREATE TABLE T (ID INTEGER)"), "-");
  }
  const std::size_t created = position("create Param.Dat.undo");
  const std::size_t firstWrite = position("write Param.Dat", created);
  ASSERT_LT(created, firstWrite);
  EXPECT_LT(position("sync " + folder, created), firstWrite);
  // The next commits use it again, emptied (and flushed) at their end: no folder to sync.
  log.calls.clear();
  {
    TInstalledFaults installed(&log);
    ASSERT_EQ(c->Run("INSERT INTO T VALUES (1)"), "-");
  }
  const std::size_t emptied = position("resize Param.Dat.undo");
  ASSERT_LT(emptied, log.calls.size());
  EXPECT_EQ(position("flush Param.Dat.undo", emptied), emptied + 1);
  EXPECT_EQ(position("sync " + folder), log.calls.size());
  // Closing the file removes the journal, and the removal reaches the disk.
  log.calls.clear();
  {
    TInstalledFaults installed(&log);
    c.reset();
  }
  const std::size_t removed = position("remove Param.Dat.undo");
  ASSERT_LT(removed, log.calls.size());
  EXPECT_EQ(position("sync " + folder, removed), removed + 1);
  EXPECT_FALSE(FileExists(TABSRollbackJournal::JournalName(path_)));
}

// A single-row commit waits for the disk three times: for the journal, the database and
// the emptied journal, also when it frees pages. One that changes the file's size waits
// once more: growing, before the header that counts the new pages is written, so that no
// header ever counts pages the file may not hold after a power loss; shrinking, before the
// pages are cut. Statements that commit a batch (UPDATE, DELETE) do the same.
TEST_F(TDurability, ASingleRowCommitFlushesThreeTimesAndOnceMoreWhenTheFileChangesSize) {
  CreateFilled(60);
  TConnection c(path_);
  ASSERT_EQ(c.Run("INSERT INTO T VALUES (0, 'the journal is made')"), "-");
  // Inserts enough rows to grow the file, updates and deletes rows, and at last deletes the
  // rows left one by one, so that pages become empty and are freed.
  std::vector<std::string> statements;
  for (Integer i = 1; i <= 200; ++i) {
    statements.push_back("INSERT INTO T VALUES (" + std::to_string(1000 + i) + ", '" + std::string(190, 'y') + "')");
    if (i > 30) continue;
    statements.push_back("UPDATE T SET S = 'u' WHERE ID = " + std::to_string(2 * i - 1));
    statements.push_back("DELETE FROM T WHERE ID = " + std::to_string(2 * i));
  }
  for (Integer i = 1; i <= 30; ++i) statements.push_back("DELETE FROM T WHERE ID = " + std::to_string(2 * i - 1));
  for (Integer i = 1; i <= 200; ++i) statements.push_back("DELETE FROM T WHERE ID = " + std::to_string(1000 + i));
  Integer sizeChanges = 0;
  for (const std::string& sql : statements) {
    SCOPED_TRACE(sql.substr(0, 40));
    TFileCallLog log;
    {
      TInstalledFaults installed(&log);
      ASSERT_EQ(c.Run(sql), "-");
    }
    Integer flushes = 0, resized = 0;
    for (const std::string& call : log.calls) {
      flushes += call.rfind("flush ", 0) == 0 || call.rfind("sync ", 0) == 0;
      resized += call == "resize Param.Dat";
    }
    sizeChanges += resized;
    EXPECT_EQ(flushes, resized ? 4 : 3);
  }
  EXPECT_GE(sizeChanges, 2);
}

// Refuses the creation of every file but the database (its journal), as a folder that
// takes no new name would.
class TNoNewFiles final : public TABSFileFaults {
 public:
  explicit TNoNewFiles(const std::string& database) : database_(database) {}
  bool Allow(TABSFileCall& call) override {
    if (call.Operation == TABSFileOperation::Create && *call.FileName != database_) {
      ++Refused;
      return false;
    }
    return true;
  }
  Integer Refused = 0;

 private:
  std::string database_;
};

// A statement whose commit cannot make its journal fails and leaves every byte of the file
// as it was: the first table of a new file, a row, and a transaction of many rows that the
// page cache cannot hold. The same connection goes on once the journal can be made.
TEST_F(TDurability, ACommitThatCannotMakeItsJournalLeavesTheFileAsItWas) {
  CreateFilled(20);
  struct TCase {
    const char* name;
    std::vector<std::string> statements;
    bool transaction;
  };
  std::vector<std::string> many;
  for (Integer i = 0; i < 3000; ++i)
    many.push_back("INSERT INTO T VALUES (" + std::to_string(5000 + i) + ", '" + std::string(190, 'm') + "')");
  const std::vector<TCase> cases = {
      {"first table", {"CREATE TABLE N (ID AUTOINC, S VARCHAR(250), M MEMO); CREATE INDEX IX_N ON N (S)"}, false},
      {"one row", {"INSERT INTO T VALUES (100, 'one more')"}, false},
      {"many rows", many, true},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<char> before = Slurp(path_);
    TConnection c(path_);
    const std::string summary = c.Run(kSummary);
    TNoNewFiles refuse(path_);
    {
      TInstalledFaults installed(&refuse);
      if (test.transaction) c.session.StartTransaction();
      std::string result = "-";
      for (const std::string& statement : test.statements)
        if ((result = c.Run(statement)) != "-") break;
      if (test.transaction && result == "-") {
        try {
          c.session.Commit(true);
        } catch (const EABSException& e) {
          result = "error " + std::to_string(e.NativeError);
        }
      }
      EXPECT_NE(result, "-");
      EXPECT_GE(refuse.Refused, 1);
      EXPECT_TRUE(Slurp(path_) == before) << "the file changed";
    }
    if (c.session.InTransaction) c.session.Rollback();
    EXPECT_EQ(c.Run(kSummary), summary);
    EXPECT_EQ(Opens(), "ok");
    for (const std::string& statement : test.statements) ASSERT_EQ(c.Run(statement), "-") << c.message;
  }
}

}  // namespace

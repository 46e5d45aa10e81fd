// Durability by hand, with real kills and a real full disk (durability_show.sh runs it):
//
//   durability_driver kill-create DIR ROUNDS
//     ROUNDS times: a child creates DIR/Param.Dat and is killed (SIGKILL) at a random moment
//     of the creation; then the file, when there is one, must open. Prints the counts.
//   durability_driver full-commit DIR ROUNDS
//     DIR is on a small file system (a 2 MB tmpfs). ROUNDS times: a file with 100 rows, the
//     rest of the disk filled but for a varying slack, and a transaction that adds far more
//     than fits: the commit fails; the same connection must read the committed rows, and
//     the file must open with them while the disk stays full. Prints one line per round.
//
//   durability_driver first-table DIR ROUNDS
//     DIR as above. ROUNDS times: a new file on the full disk and its first CREATE TABLE: it
//     succeeds or reports the full disk, and the file opens.
//
//   durability_driver kill-prepare|kill-run|kill-steps FILE SCENARIO [STATEMENTS]
//   durability_driver kill-state FILE
//     The parts sync_kills.sh puts together to kill a statement at each of its syncs: the
//     file a scenario starts from, its statements (the first STATEMENTS of them), how many
//     it has, and what a new open of the file shows.
//
// Exit status 0 when every check held.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/storage/rollback_journal.h"
#include "platform/data/data_work.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"

namespace {

double NowMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// A connection whose failed statements show the engine's message too.
struct TConnection : TSQLFileConnection {
  explicit TConnection(const std::string& path) : TSQLFileConnection(path, "SHOW") {}
  std::string Run(const std::string& sql) {
    const std::string result = TSQLFileConnection::Run(sql);
    return result.starts_with("error ") ? result + " " + message : result;
  }
};

void Create(const std::string& path) {
  TABSLocalSession creator;
  creator.DatabaseName = "SHOW";
  creator.DatabaseFileName = path;
  creator.CreateDatabase();
}

// "ok", or why the file does not open cleanly.
std::string Opens(const std::string& path) {
  try {
    TConnection c(path);
    if (c.session.NeedsRepair) return "needs repair";
    TStringList names;
    c.session.GetTableNames(names);
    return "ok";
  } catch (const EABSException& e) {
    return "error " + std::to_string(e.NativeError) + " " + std::string(e.Message);
  }
}

Integer Temporaries(const std::string& dir) {
  Integer n = 0;
  TSearchRec rec;
  if (FindFirst(dir + "/*.creating", 0, rec) == 0) {
    do ++n;
    while (FindNext(rec) == 0);
    FindClose(rec);
  }
  return n;
}

int KillCreate(const std::string& dir, int rounds) {
  const std::string path = dir + "/Param.Dat";
  // How long a creation takes here: the kills fall anywhere in it (and a little past it).
  double total = 0;
  for (int i = 0; i < 5; ++i) {
    DeleteFile(path);
    const double start = NowMicroseconds();
    Create(path);
    total += NowMicroseconds() - start;
  }
  const double span = total / 5 * 1.2;
  std::mt19937 rng(std::random_device{}());
  std::uniform_real_distribution<double> when(0, span);
  int none = 0, opens = 0, broken = 0, finished = 0, temporaries = 0;
  for (int round = 0; round < rounds; ++round) {
    DeleteFile(path);
    const pid_t child = fork();
    if (child == 0) {
      try {
        Create(path);
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    usleep(static_cast<useconds_t>(when(rng)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) ++finished;
    temporaries += static_cast<int>(Temporaries(dir));
    if (!FileExists(path)) {
      ++none;
      continue;
    }
    const std::string result = Opens(path);
    if (result == "ok") {
      ++opens;
    } else {
      ++broken;
      std::printf("round %d: %s\n", round, result.c_str());
    }
  }
  DeleteFile(path);
  const Integer leftBefore = Temporaries(dir);
  Create(path);  // removes what killed creators left
  std::printf("kill-create: %d rounds (creation %.0f us, kills within %.0f us): %d left no file, %d left a file "
              "that opens (%d of them finished before the kill), %d left a file that does not open; "
              "temporaries seen after the kills %d (each removed by the next creation), at the end %d, "
              "after the next creation %d\n",
              rounds, total / 5, span, none, opens, finished, broken, temporaries, static_cast<int>(leftBefore),
              static_cast<int>(Temporaries(dir)));
  DeleteFile(path);
  return broken == 0 && Temporaries(dir) == 0 ? 0 : 1;
}

constexpr const char* kSummary = "SELECT COUNT(*), SUM(ID), MAX(S) FROM T";

// Fills the disk of dir but for slack bytes; returns the filler's name.
std::string FillDisk(const std::string& dir, long slack) {
  const std::string filler = dir + "/filler";
  std::ofstream out(filler, std::ios::binary);
  const std::string block(4096, 'f');
  while (out.write(block.data(), block.size())) out.flush();
  out.close();
  // Give slack back.
  std::ifstream in(filler, std::ios::binary | std::ios::ate);
  const long size = static_cast<long>(in.tellg());
  in.close();
  if (truncate(filler.c_str(), std::max(0L, size - slack)) != 0) std::perror("truncate");
  return filler;
}

int FullCommit(const std::string& dir, int rounds) {
  const std::string path = dir + "/Param.Dat";
  int bad = 0;
  std::mt19937 rng(std::random_device{}());
  for (int round = 0; round < rounds; ++round) {
    DeleteFile(path);
    DeleteFile(TABSRollbackJournal::JournalName(path));
    Create(path);
    std::string before;
    {
      TConnection c(path);
      c.Run("CREATE TABLE T (ID INTEGER, S VARCHAR(200)); CREATE INDEX IX_T ON T (ID)");
      c.session.StartTransaction();
      for (int i = 1; i <= 100; ++i)
        c.Run("INSERT INTO T VALUES (" + std::to_string(i) + ", '" + std::to_string(i) + std::string(150, 'x') + "')");
      c.session.Commit(true);
      before = c.Run(kSummary);
    }
    const long slack = static_cast<long>(rng() % 64) * 4096;
    const int rows = 100 + static_cast<int>(rng() % 3900);
    const std::string filler = FillDisk(dir, slack);
    std::string commit = "committed", same, reopened, opens;
    {
      TConnection c(path);
      c.session.StartTransaction();
      // More than the disk can take (up to 4,000 rows of 200 bytes) and changes of old rows.
      for (int i = 1; i <= rows; ++i) {
        const std::string r = c.Run("INSERT INTO T VALUES (" + std::to_string(1000 + i) + ", '" +
                                    std::string(190, static_cast<char>('a' + i % 26)) + "')");
        if (r != "-") {
          commit = "statement failed: " + r;
          break;
        }
      }
      c.Run("UPDATE T SET S = 'changed' WHERE ID < 50");
      try {
        c.session.Commit(true);
      } catch (const EABSException& e) {
        commit = "commit failed: " + std::string(e.Message);
      }
      same = c.Run(kSummary);
    }
    opens = Opens(path);
    {
      TConnection c(path);
      reopened = c.Run(kSummary);
    }
    const bool journalLeft = FileExists(TABSRollbackJournal::JournalName(path));
    DeleteFile(filler);
    const bool committed = commit == "committed";
    // A commit that fitted shows its rows everywhere.
    const bool good = (committed ? same != before && reopened == same : same == before && reopened == before) &&
                      opens == "ok" && !journalLeft;
    if (!good) ++bad;
    std::printf("round %d, slack %ld KB, %s: %s; same connection %s; opens with the disk full: %s, %s; journal %s\n",
                round, slack / 1024, (std::to_string(rows) + " rows").c_str(), commit.substr(0, 100).c_str(),
                same == before ? "reads the committed rows" : ("reads " + same.substr(0, 40)).c_str(),
                opens.c_str(), reopened == before ? "the committed rows" : ("reads " + reopened.substr(0, 60)).c_str(),
                journalLeft ? "left" : "gone");
    std::fflush(stdout);
  }
  DeleteFile(path);
  std::printf("full-commit: %d rounds, %d with a fault\n", rounds, bad);
  return bad == 0 ? 0 : 1;
}

// The first CREATE TABLE of a new file on a disk filled but for a varying slack.
int FirstTable(const std::string& dir, int rounds) {
  const std::string path = dir + "/Param.Dat";
  int bad = 0;
  for (int round = 0; round < rounds; ++round) {
    DeleteFile(path);
    DeleteFile(TABSRollbackJournal::JournalName(path));
    Create(path);
    const long slack = static_cast<long>(round % 16) * 4096;
    const std::string filler = FillDisk(dir, slack);
    std::string result, opens, later;
    {
      TConnection c(path);
      result = c.Run("CREATE TABLE FilterRule (ID AUTOINC, FilterKind INTEGER, Rule VARCHAR(250), Memo BLOB)");
      if (result == "-") result = c.Run("CREATE INDEX IX_Kind ON FilterRule (FilterKind)");
      later = c.Run("SELECT COUNT(*) FROM FilterRule");
    }
    opens = Opens(path);
    DeleteFile(filler);
    const bool fullDisk = result == "-" || result.find("ErrorCode:112") != std::string::npos;
    if (!fullDisk || opens != "ok") ++bad;
    std::printf("round %d, slack %ld KB: %s; then reads: %s; opens with the disk full: %s\n", round, slack / 1024,
                result.substr(0, 150).c_str(), later.substr(0, 80).c_str(), opens.substr(0, 120).c_str());
    std::fflush(stdout);
  }
  DeleteFile(path);
  std::printf("first-table: %d rounds, %d with a fault\n", rounds, bad);
  return bad == 0 ? 0 : 1;
}


// Statements killed at each of their syncs (sync_kills.sh runs "kill-run" under strace, which
// kills it at the Nth fdatasync or fsync); a new open must then show the state after one of the
// statements that committed, nothing between. The scenarios:
//   create  CREATE TABLE with named and bounded constraints, its index and first rows
//   fill    INSERT ... SELECT of 20,000 rows in one statement
//   alter   ALTER TABLE adding a column and an index over 20,000 rows (the table stored again)
//   order   an ORDER BY over 20,000 rows given up from its progress watch as it builds its index
//   change  an UPDATE of 20,000 rows (a key and an indexed unique column) and a DELETE of half
constexpr const char* kTable =
    "CREATE TABLE T (ID INTEGER NOT NULL, K INTEGER MINVALUE 0 MAXVALUE 1000000, S VARCHAR(60) NOT NULL, "
    "PRIMARY KEY PK_T (ID), UNIQUE INDEX UQ_K (K))";

void RunOrThrow(TConnection& c, const std::string& sql) {
  const std::string result = c.Run(sql);
  if (result.starts_with("error ")) throw std::runtime_error(sql.substr(0, 60) + ": " + result);
}

void FillSource(TConnection& c, int rows) {
  RunOrThrow(c, "CREATE TABLE SRC (ID INTEGER, S VARCHAR(60))");
  c.session.StartTransaction();
  for (int i = 1; i <= rows; ++i)
    RunOrThrow(c, "INSERT INTO SRC VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i * 7919 % rows) +
                      std::string(30, static_cast<char>('a' + i % 26)) + "')");
  c.session.Commit(true);
}

int KillPrepare(const std::string& path, const std::string& scenario) {
  DeleteFile(path);
  DeleteFile(TABSRollbackJournal::JournalName(path));
  Create(path);
  TConnection c(path);
  FillSource(c, 20000);
  if (scenario != "create") {
    RunOrThrow(c, kTable);
    if (scenario != "fill") RunOrThrow(c, "INSERT INTO T SELECT ID, ID * 3, S FROM SRC");
  }
  return 0;
}

// Each statement of a scenario commits on its own: a kill may leave the state after any of them.
std::vector<std::string> KillStatements(const std::string& scenario) {
  if (scenario == "create")
    return {kTable, "CREATE INDEX IX_S ON T (S)", "INSERT INTO T SELECT ID, ID * 3, S FROM SRC WHERE ID <= 100"};
  if (scenario == "fill") return {"INSERT INTO T SELECT ID, ID * 3, S FROM SRC"};
  if (scenario == "alter") return {"ALTER TABLE T ADD (Z INTEGER)", "CREATE INDEX IX_Z ON T (S, ID)"};
  if (scenario == "order") return {"SELECT ID, S FROM T ORDER BY S DESC, ID"};
  if (scenario == "change") return {"UPDATE T SET K = K + 1, S = 'x' || S", "DELETE FROM T WHERE ID > 10000"};
  return {};
}

// Runs the first `count` statements of the scenario (all when negative).
int KillRun(const std::string& path, const std::string& scenario, int count) {
  const std::vector<std::string> statements = KillStatements(scenario);
  if (statements.empty()) {
    std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  TConnection c(path);
  if (scenario == "order") {
    // Given up from its progress watch while it builds its index.
    int steps = 0;
    TDataWorkWatch watch([&steps](double) {
      if (++steps == 2) Abort();
    });
    std::string result = "finished";
    try {
      c.Run(statements[0]);
    } catch (const EAbort&) {
      result = "given up";
    }
    std::printf("order: %d turns, %s\n", steps, result.c_str());
    return 0;
  }
  for (std::size_t i = 0; i < statements.size() && (count < 0 || static_cast<int>(i) < count); ++i)
    RunOrThrow(c, statements[i]);
  return 0;
}

// What a new open shows: whether it opens, the tables, T's rows by a scan and by its key, and
// the names its constraints report when broken.
int KillState(const std::string& path) {
  const std::string opens = Opens(path);
  std::printf("opens: %s\n", opens.c_str());
  if (opens != "ok") return 1;
  TConnection c(path);
  TStringList names;
  c.session.GetTableNames(names);
  std::string tables;
  for (Integer i = 0; i < names.Count(); ++i) tables += (i ? "," : "") + std::string(names.Strings(i));
  std::printf("tables: %s\n", tables.c_str());
  std::printf("source: %s\n", c.Run("SELECT COUNT(*), SUM(ID), MIN(S), MAX(S) FROM SRC").c_str());
  if (c.Run("SELECT COUNT(*) FROM T").starts_with("error ")) return 0;
  std::printf("first row: %s\n", c.Run("SELECT * FROM T WHERE ID = 1").c_str());
  std::printf("rows: %s\n", c.Run("SELECT COUNT(*), SUM(ID), SUM(K), MIN(S), MAX(S) FROM T").c_str());
  std::printf("by key: %s\n", c.Run("SELECT COUNT(*) FROM T WHERE ID BETWEEN 1 AND 20000").c_str());
  std::printf("ordered: %s\n", c.Run("SELECT ID FROM T ORDER BY S DESC, ID").substr(0, 60).c_str());
  c.session.StartTransaction();
  for (const char* broken : {"INSERT INTO T (ID, K, S) VALUES (1, 999999, 'x')", "INSERT INTO T (ID, K, S) VALUES (-1, 3, 'x')",
                             "INSERT INTO T (ID, K, S) VALUES (-2, 999998, NULL)",
                             "INSERT INTO T (ID, K, S) VALUES (-3, 1000001, 'x')"}) {
    const std::string result = c.Run(broken);
    std::printf("broken: %s\n", result == "-" ? "accepted" : result.c_str());
  }
  c.session.Rollback();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "kill-state") return KillState(argv[2]);
  if (argc == 5 && std::string(argv[1]) == "kill-run") return KillRun(argv[2], argv[3], std::atoi(argv[4]));
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s kill-create|full-commit|first-table DIR ROUNDS\n"
                 "       %s kill-prepare|kill-run|kill-steps FILE create|fill|alter|order|change [statements]\n"
                 "       %s kill-state FILE\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  if (mode == "kill-prepare") return KillPrepare(dir, argv[3]);
  if (mode == "kill-run") return KillRun(dir, argv[3], -1);
  if (mode == "kill-steps") {
    std::printf("%zu\n", KillStatements(argv[3]).size());
    return 0;
  }
  const int rounds = std::atoi(argv[3]);
  if (mode == "kill-create") return KillCreate(dir, rounds);
  if (mode == "full-commit") return FullCommit(dir, rounds);
  if (mode == "first-table") return FirstTable(dir, rounds);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}

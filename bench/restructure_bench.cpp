// A restructure of a table on a database file against SQLite on a file in the same run, both
// durable (SQLite with journal_mode=DELETE and synchronous=FULL): a table of `rows` rows with
// a memo and an index on its name is changed by ALTER TABLE Big MODIFY (Name VARCHAR(60),
// Num VARCHAR(20)); SQLite makes the same change as it must, in one transaction: CREATE the
// new table, INSERT ... SELECT the rows, DROP the old one, RENAME the new one and CREATE its
// index again. Each side's best of `runs` turns on a table filled afresh; both check the
// rows and the new column's type afterwards. Prints the times, "ratio alter_modify: R"
// (SQLite's time / Vorlix's; above 1 means Vorlix is faster) and "ratio: R".
//
//   restructure_bench [rows] [runs] [directory]   (defaults: 20000, 3, $TMPDIR or /tmp)
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"
#include "platform/rtl/files.h"

namespace {

constexpr const char* kCreate = "CREATE TABLE Big (ID INTEGER, Name VARCHAR(30), Num INTEGER, Note MEMO)";
constexpr const char* kIndex = "CREATE INDEX IX_Name ON Big (Name)";

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "failed: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

std::string Note(std::size_t i) { return std::string(100 + i * 37 % 400, static_cast<char>('a' + i % 26)); }

// Runs a statement of ours; a failure ends the run.
TABSCursor* Run(TABSSQLProcessor& processor, const std::string& sql) {
  try {
    processor.SetSQLText(sql.c_str());
    return processor.Execute();
  } catch (const EABSException& e) {
    std::fprintf(stderr, "failed: %s: %s\n", sql.c_str(), e.Message.c_str());
    std::exit(1);
  }
}

double OurTurn(const std::string& file, std::size_t rows) {
  DeleteFile(file);
  {
    TABSLocalSession creator;
    creator.DatabaseName = "BENCH";
    creator.DatabaseFileName = file;
    creator.CreateDatabase();
  }
  TABSLocalSession session;
  session.DatabaseName = "BENCH";
  session.DatabaseFileName = file;
  session.SetConnected(true);
  double seconds = 0;
  {
    TABSSQLProcessor processor(session);
    Run(processor, kCreate);
    Run(processor, kIndex);
    session.StartTransaction();
    for (std::size_t i = 0; i < rows; ++i)
      Run(processor, "INSERT INTO Big VALUES (" + std::to_string(i) + ", 'name " + std::to_string(i) + "', " +
                         std::to_string(i * 7) + ", '" + Note(i) + "')");
    session.Commit(true);
    seconds = bench::Seconds([&] { Run(processor, "ALTER TABLE Big MODIFY (Name VARCHAR(60), Num VARCHAR(20))"); });
    TABSCursor* count = Run(processor, "SELECT COUNT(*), SUM(LENGTH(Note)) FROM Big WHERE Num >= '0'");
    TABSVariant v;
    count->First();
    count->GetRecord(gmNext);
    count->GetFieldValue(v, 0, true);
    if (v.GetAsLargeInt() != static_cast<Int64>(rows)) {
      std::fprintf(stderr, "failed: %lld rows after the change\n", static_cast<long long>(v.GetAsLargeInt()));
      std::exit(1);
    }
  }
  session.SetConnected(false);
  DeleteFile(file);
  return seconds;
}

double PeerTurn(const std::string& file, std::size_t rows) {
  std::remove(file.c_str());
  sqlite3* db = nullptr;
  Check(sqlite3_open(file.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db,
        "pragma");
  Check(sqlite3_exec(db, "CREATE TABLE Big (ID INTEGER, Name VARCHAR(30), Num INTEGER, Note TEXT)", nullptr, nullptr,
                     nullptr),
        db, "create");
  Check(sqlite3_exec(db, kIndex, nullptr, nullptr, nullptr), db, "index");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO Big VALUES (?, ?, ?, ?)", -1, &insert, nullptr), db, "prepare");
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string name = "name " + std::to_string(i), note = Note(i);
    sqlite3_bind_int(insert, 1, static_cast<int>(i));
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 3, static_cast<int>(i * 7));
    sqlite3_bind_text(insert, 4, note.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  const double seconds = bench::Seconds([&] {
    Check(sqlite3_exec(db,
                       "BEGIN;"
                       "CREATE TABLE Big_new (ID INTEGER, Name VARCHAR(60), Num VARCHAR(20), Note TEXT);"
                       "INSERT INTO Big_new SELECT ID, Name, CAST(Num AS TEXT), Note FROM Big;"
                       "DROP TABLE Big;"
                       "ALTER TABLE Big_new RENAME TO Big;"
                       "CREATE INDEX IX_Name ON Big (Name);"
                       "COMMIT",
                       nullptr, nullptr, nullptr),
          db, "restructure");
  });
  sqlite3_stmt* count = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Big WHERE typeof(Num) = 'text'", -1, &count, nullptr), db,
        "count");
  Check(sqlite3_step(count), db, "count");
  if (sqlite3_column_int64(count, 0) != static_cast<sqlite3_int64>(rows)) {
    std::fprintf(stderr, "failed: peer holds %lld rows\n", static_cast<long long>(sqlite3_column_int64(count, 0)));
    std::exit(1);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  std::remove(file.c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : bench::Sized<std::size_t>(20000, 500);
  const int runs = argc > 2 ? std::max(std::atoi(argv[2]), 1) : bench::Sized(3, 1);
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = argc > 3 ? argv[3] : (tmp && *tmp ? tmp : "/tmp");
  const std::string base = dir + "/vorlix-restructure-bench-" + std::to_string(getpid());
  double ours = 1e30, peer = 1e30;
  // Turns alternate, so that both sides meet the same load of the machine.
  for (int run = 0; run < runs; ++run) {
    ours = std::min(ours, OurTurn(base + ".abs", rows));
    peer = std::min(peer, PeerTurn(base + ".sqlite", rows));
  }
  std::printf("alter_modify of %zu rows (memo, index, database file): vorlix %.3f s, sqlite %.3f s\n", rows, ours,
              peer);
  const double ratio = peer / ours;
  std::printf("ratio alter_modify: %.2f\n", ratio);
  std::printf("ratio: %.2f\n", ratio);
  return 0;
}

// SQL queries on a database file against SQLite on a file holding the same rows, in the same
// run: a table of 1,000,000 rows (ID indexed, K with 1,000 values, V, NAME) and one of
// 10,000 rows (ID indexed, W): a filtered count, a range by index, GROUP BY with 1,000
// groups, ORDER BY of the whole table, an equi-join on the indexed key, DISTINCT, and
// INSERT ... SELECT of 100,000 rows. Vorlix runs each text through its statement processor
// on a session of its file and reads the whole result; SQLite steps a prepared statement to
// the end. Both must give the same row counts. Each workload runs `runs` times, the two
// alternating, and the best time of each counts (the machine is shared). Prints the times,
// "ratio WORKLOAD: R" for each (SQLite's time / Vorlix's; above 1 means Vorlix is faster)
// and last "ratio: R" for the worst.
//
//   queries_bench [rows] [runs] [workload]      (default: 1000000 3, every workload)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/table_cursor.h"

namespace {

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "failed: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

struct Workload {
  const char* name;
  const char* sql;
  const char* before;  // run untimed before each timed run by both, or nullptr
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string only = argc > 3 ? argv[3] : "";
  const int small = 10000;
  bench::Xorshift random;

  char dirTemplate[] = "/tmp/vorlix_queries_XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string ourFile = std::string(dir) + "/bench.abs", peerFile = std::string(dir) + "/bench.sqlite";

  TABSLocalSession session;
  session.DatabaseName = "QUERIES";
  session.DatabaseFileName = ourFile.c_str();
  session.CreateDatabase();
  session.SetConnected(true);
  TABSSQLProcessor processor(session);
  auto run = [&](const std::string& sql) -> long long {
    processor.SetSQLText(sql.c_str());
    TABSCursor* cursor = processor.Execute();
    long long rows = 0;
    if (cursor != nullptr) {
      TABSVariant v;
      for (cursor->First(); cursor->GetRecord(gmNext) == grOk; ++rows) cursor->GetFieldValue(v, 0, false);
    }
    return rows;
  };
  sqlite3* db = nullptr;
  Check(sqlite3_open(peerFile.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db,
        "pragmas");
  const char* schema =
      "CREATE TABLE BIG (ID INTEGER, K INTEGER, V INTEGER, NAME VARCHAR(10)); CREATE INDEX IX_ID ON BIG (ID); "
      "CREATE TABLE SMALL (ID INTEGER, W INTEGER); CREATE INDEX IX_SID ON SMALL (ID); "
      "CREATE TABLE COPY (ID INTEGER, K INTEGER, V INTEGER, NAME VARCHAR(10))";
  run(schema);
  Check(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), db, "create");

  // The same rows in both, each in one transaction (the loading is not measured).
  const double loadStart = bench::Now();
  session.StartTransaction();
  auto big = OpenTableCursor(session, "BIG", false);
  auto smallTable = OpenTableCursor(session, "SMALL", false);
  sqlite3_stmt* insertBig = nullptr;
  sqlite3_stmt* insertSmall = nullptr;
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  Check(sqlite3_prepare_v2(db, "INSERT INTO BIG VALUES (?, ?, ?, ?)", -1, &insertBig, nullptr), db, "prepare");
  Check(sqlite3_prepare_v2(db, "INSERT INTO SMALL VALUES (?, ?)", -1, &insertSmall, nullptr), db, "prepare");
  TABSVariant v;
  for (int i = 0; i < count; ++i) {
    const int id = static_cast<int>((static_cast<unsigned>(i) * 2654435761u) % static_cast<unsigned>(count));
    const int k = static_cast<int>(random.Next(1000)), value = static_cast<int>(random.Next(100));
    std::string name;
    for (int c = 0; c < 8; ++c) name += static_cast<char>('a' + random.Next(26));
    big->InitRecordBuffer(big->CurrentRecord, false);
    for (auto [field, n] : {std::pair{0, id}, {1, k}, {2, value}}) {
      v.Clear(btInteger);
      v.SetAsInteger(n);
      big->SetFieldValue(v, field, nullptr, true);
    }
    v.Clear(btString);
    v.SetAsString(name.c_str());
    big->SetFieldValue(v, 3, nullptr, true);
    PostCursorRecord(*big, true);
    sqlite3_bind_int(insertBig, 1, id);
    sqlite3_bind_int(insertBig, 2, k);
    sqlite3_bind_int(insertBig, 3, value);
    sqlite3_bind_text(insertBig, 4, name.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(insertBig), db, "insert");
    sqlite3_reset(insertBig);
  }
  for (int i = 0; i < small; ++i) {
    const int id = static_cast<int>(random.Next(static_cast<unsigned>(count))), w = static_cast<int>(random.Next(50));
    smallTable->InitRecordBuffer(smallTable->CurrentRecord, false);
    v.Clear(btInteger);
    v.SetAsInteger(id);
    smallTable->SetFieldValue(v, 0, nullptr, true);
    v.SetAsInteger(w);
    smallTable->SetFieldValue(v, 1, nullptr, true);
    PostCursorRecord(*smallTable, true);
    sqlite3_bind_int(insertSmall, 1, id);
    sqlite3_bind_int(insertSmall, 2, w);
    Check(sqlite3_step(insertSmall), db, "insert");
    sqlite3_reset(insertSmall);
  }
  sqlite3_finalize(insertBig);
  sqlite3_finalize(insertSmall);
  big.reset();
  smallTable.reset();
  session.Commit(true);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");

  const Workload workloads[] = {
      {"count", "SELECT COUNT(*) FROM BIG WHERE V > 50 AND K < 900", nullptr},
      {"range", "SELECT ID, V FROM BIG WHERE ID >= 1000 AND ID < 3000", nullptr},
      {"group", "SELECT K, COUNT(*), SUM(V) FROM BIG GROUP BY K", nullptr},
      {"order", "SELECT ID, V FROM BIG ORDER BY V, ID", nullptr},
      {"join", "SELECT BIG.ID, SMALL.W FROM BIG, SMALL WHERE BIG.ID = SMALL.ID", nullptr},
      {"distinct", "SELECT DISTINCT K FROM BIG", nullptr},
      {"insert", "INSERT INTO COPY SELECT * FROM BIG WHERE ID < 100000", "DELETE FROM COPY"},
  };
  std::printf("%d rows and %d rows on a database file, best of %d runs (loaded in %.1f s); Vorlix: the statement "
              "processor on its file; SQLite: a file (journal_mode=DELETE, synchronous=FULL)\n",
              count, small, runs, bench::Now() - loadStart);
  double worst = 1e300;
  for (const Workload& w : workloads) {
    if (!only.empty() && only != w.name) continue;
    long long ours = 0, peer = 0;
    double oursTime = 1e300, peerTime = 1e300;
    for (int r = 0; r < runs; ++r) {
      if (w.before != nullptr) run(w.before);
      oursTime = std::min(oursTime, bench::Seconds([&] { ours = run(w.sql); }));
      if (w.before != nullptr) Check(sqlite3_exec(db, w.before, nullptr, nullptr, nullptr), db, w.before);
      peerTime = std::min(peerTime, bench::Seconds([&] {
                            sqlite3_stmt* s = nullptr;
                            Check(sqlite3_prepare_v2(db, w.sql, -1, &s, nullptr), db, w.name);
                            peer = 0;
                            while (sqlite3_step(s) == SQLITE_ROW) {
                              (void)sqlite3_column_int(s, 0);
                              ++peer;
                            }
                            sqlite3_finalize(s);
                          }));
      if (w.before != nullptr) {
        ours = processor.RowsAffected;
        peer = sqlite3_changes(db);
      }
      if (ours != peer) {
        std::fprintf(stderr, "%s: Vorlix %lld rows, SQLite %lld\n", w.name, ours, peer);
        return 1;
      }
    }
    const double ratio = peerTime / oursTime;
    std::printf("%-9s vorlix %8.3f s   sqlite %8.3f s   (%lld rows)\n", w.name, oursTime, peerTime, ours);
    std::printf("ratio %s: %.2f\n", w.name, ratio);
    std::fflush(stdout);
    worst = std::min(worst, ratio);
  }
  std::printf("ratio: %.2f\n", worst);
  sqlite3_close(db);
  session.SetConnected(false);
  std::remove(ourFile.c_str());
  std::remove(peerFile.c_str());
  rmdir(dir);
  return 0;
}

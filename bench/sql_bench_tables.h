// The tables the two SQL query benchmarks share with SQLite: BIG (ID indexed, K with 1,000
// values, V, NAME; `count` rows), SMALL (ID indexed, W; `small` rows) and an empty COPY, the
// same rows in both, written through the engine's table cursors and SQLite's prepared
// inserts (the loading is not measured); running a statement on either side to its last
// row; and timing a workload on both sides.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/table_cursor.h"

namespace bench {

inline void CheckSqlite(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "failed: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// Runs the statements and reads every row of the result (its first field); the row count.
inline long long RunOurs(TABSSQLProcessor& processor, const std::string& sql) {
  processor.SetSQLText(sql);
  TABSCursor* cursor = processor.Execute();
  long long rows = 0;
  if (cursor != nullptr) {
    TABSVariant v;
    for (cursor->First(); cursor->GetRecord(gmNext) == grOk; ++rows) cursor->GetFieldValue(v, 0, false);
  }
  return rows;
}

// Steps the statement to its end, reading the first column of each row; the row count.
inline long long RunPeer(sqlite3* db, const char* sql, const char* what) {
  sqlite3_stmt* s = nullptr;
  CheckSqlite(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, what);
  long long rows = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    (void)sqlite3_column_int(s, 0);
    ++rows;
  }
  sqlite3_finalize(s);
  return rows;
}

// Creates and fills the tables on both sides, each side in one transaction. inSession: the
// engine's rows go through a transaction of the session (a database file), else straight
// into the tables (the in-memory database).
inline void LoadQueryTables(TABSLocalSession& session, TABSSQLProcessor& processor, sqlite3* db, int count, int small,
                            bool inSession) {
  const char* schema =
      "CREATE TABLE BIG (ID INTEGER, K INTEGER, V INTEGER, NAME VARCHAR(10)); CREATE INDEX IX_ID ON BIG (ID); "
      "CREATE TABLE SMALL (ID INTEGER, W INTEGER); CREATE INDEX IX_SID ON SMALL (ID); "
      "CREATE TABLE COPY (ID INTEGER, K INTEGER, V INTEGER, NAME VARCHAR(10))";
  RunOurs(processor, schema);
  CheckSqlite(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), db, "create");

  Xorshift random;
  if (inSession) session.StartTransaction();
  auto big = OpenTableCursor(session, "BIG", !inSession);
  auto smallTable = OpenTableCursor(session, "SMALL", !inSession);
  sqlite3_stmt* insertBig = nullptr;
  sqlite3_stmt* insertSmall = nullptr;
  CheckSqlite(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  CheckSqlite(sqlite3_prepare_v2(db, "INSERT INTO BIG VALUES (?, ?, ?, ?)", -1, &insertBig, nullptr), db, "prepare");
  CheckSqlite(sqlite3_prepare_v2(db, "INSERT INTO SMALL VALUES (?, ?)", -1, &insertSmall, nullptr), db, "prepare");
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
    v.SetAsString(name);
    big->SetFieldValue(v, 3, nullptr, true);
    PostCursorRecord(*big, true);
    sqlite3_bind_int(insertBig, 1, id);
    sqlite3_bind_int(insertBig, 2, k);
    sqlite3_bind_int(insertBig, 3, value);
    sqlite3_bind_text(insertBig, 4, name.c_str(), -1, SQLITE_TRANSIENT);
    CheckSqlite(sqlite3_step(insertBig), db, "insert");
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
    CheckSqlite(sqlite3_step(insertSmall), db, "insert");
    sqlite3_reset(insertSmall);
  }
  sqlite3_finalize(insertBig);
  sqlite3_finalize(insertSmall);
  big.reset();
  smallTable.reset();
  if (inSession) session.Commit(true);
  CheckSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

// A statement both sides run; `before` (or nullptr) runs untimed on each before every run,
// and a workload with one counts the rows its statement changed (an INSERT ... SELECT into
// the table `before` emptied) instead of the rows it gave. `peerSql` is SQLite's spelling of
// the statement where the dialects differ (nullptr: `sql` itself). With compareRows, the
// rows themselves (every column, in any order) must be the same on both sides, not only
// their number (checked once, untimed).
struct QueryWorkload {
  const char* name;
  const char* sql;
  const char* before;
  const char* peerSql = nullptr;
  bool compareRows = false;
};

// Every row of a result as text ("null" for NULL, whole numbers by value), sorted.
inline std::vector<std::string> SortedRowsOurs(TABSSQLProcessor& processor, const std::string& sql) {
  processor.SetSQLText(sql);
  TABSCursor* cursor = processor.Execute();
  std::vector<std::string> rows;
  if (cursor == nullptr) return rows;
  TABSVariant v;
  for (cursor->First(); cursor->GetRecord(gmNext) == grOk;) {
    std::string row;
    for (Integer i = 0; i < cursor->FieldDefs.Count(); ++i) {
      cursor->GetFieldValue(v, i, false);
      row += (i ? "|" : "") + (v.IsNull() ? std::string("null") : std::string(v.GetAsString()));
    }
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}
inline std::vector<std::string> SortedRowsPeer(sqlite3* db, const char* sql, const char* what) {
  sqlite3_stmt* s = nullptr;
  CheckSqlite(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, what);
  std::vector<std::string> rows;
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      const unsigned char* text = sqlite3_column_text(s, i);
      row += (i ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : std::string("null"));
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Runs the workload `runs` times, the two sides alternating (the machine is shared), prints
// the best time of each and "ratio NAME: R" (SQLite's time / Vorlix's), and answers R. Ends
// the program when the two sides give different row counts.
inline double CompareBestOfRuns(TABSSQLProcessor& processor, sqlite3* db, const QueryWorkload& w, int runs) {
  long long ours = 0, peer = 0;
  double oursTime = 1e300, peerTime = 1e300;
  for (int r = 0; r < runs; ++r) {
    if (w.before != nullptr) RunOurs(processor, w.before);
    oursTime = std::min(oursTime, Seconds([&] { ours = RunOurs(processor, w.sql); }));
    if (w.before != nullptr) CheckSqlite(sqlite3_exec(db, w.before, nullptr, nullptr, nullptr), db, w.before);
    peerTime = std::min(peerTime, Seconds([&] { peer = RunPeer(db, w.peerSql != nullptr ? w.peerSql : w.sql, w.name); }));
    if (w.before != nullptr) {
      ours = processor.RowsAffected;
      peer = sqlite3_changes(db);
    }
    if (ours != peer) {
      std::fprintf(stderr, "%s: Vorlix %lld rows, SQLite %lld\n", w.name, ours, peer);
      std::exit(1);
    }
  }
  if (w.compareRows && SortedRowsOurs(processor, w.sql) !=
                           SortedRowsPeer(db, w.peerSql != nullptr ? w.peerSql : w.sql, w.name)) {
    std::fprintf(stderr, "%s: Vorlix and SQLite give different rows\n", w.name);
    std::exit(1);
  }
  const double ratio = peerTime / oursTime;
  std::printf("%-9s vorlix %9.4f s   sqlite %9.4f s   (%lld rows)\n", w.name, oursTime, peerTime, ours);
  std::printf("ratio %s: %.2f\n", w.name, ratio);
  std::fflush(stdout);
  return ratio;
}

}  // namespace bench

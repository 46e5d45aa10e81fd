// SQL queries against SQLite in the same run, both in memory: a table of 200,000 rows (ID
// indexed, K with 1,000 values, V, NAME) and one of 10,000 rows: a filtered count, a range by
// index, GROUP BY with 1,000 groups, ORDER BY of the whole table, an equi-join, DISTINCT, a
// COUNT of the distinct NAMEs (about 200,000 in one group), and INSERT ... SELECT of 100,000
// rows; then four small tables joined by commas (4 x 30 x 30 x 25 = 90,000 rows), the first
// with a MEMO column (half of it null): the join's COUNT(*) and COALESCE over the memo in
// every row; COUNT(*) grouped by one table's key over four tables of 40 rows joined by commas
// (2,560,000 rows); four tables of 36 rows joined by commas (1,679,616 combinations) filtered
// by an IN subquery and a comparison of three of them with a correlated COUNT(*) subquery
// (116,640 rows, `join_subqueries`); and DISTINCT COUNT(*) over three of the 40-row tables
// with a condition on one and a HAVING (`distinct_count_having`). Vorlix runs each text
// through its statement processor on the "MEMORY" database and reads the whole result;
// SQLite steps a prepared statement to the end. Both must give the same row counts, and for
// the last two the same rows. Each workload runs `runs` times, the two alternating, and the
// best time of each counts: a single run of a few milliseconds says more about whose rows the
// loading left in the cache (SQLite's, loaded last) than about either engine. Prints the
// times, "ratio WORKLOAD: R" for each (SQLite's time / Vorlix's; above 1 means Vorlix is
// faster) and last "ratio: R" for the worst.
//
//   sql_queries_bench [rows] [runs] [workloads]   (default: 200000 3, every workload;
//                                                  workloads: names, ','-separated)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/sql_bench_tables.h"

namespace {

constexpr auto Check = bench::CheckSqlite;

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
  const int small = 10000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  // A third argument names the workloads to run, ','-separated (all when absent).
  const std::string onlyList = argc > 3 ? "," + std::string(argv[3]) + "," : std::string();
  const char* only = argc > 3 ? onlyList.c_str() : nullptr;

  TABSLocalSession session;
  session.DatabaseName = "MEMORY";
  session.SetConnected(true);
  TABSSQLProcessor processor(session);
  auto run = [&](const std::string& sql) { return bench::RunOurs(processor, sql); };
  sqlite3* db = nullptr;
  Check(sqlite3_open(":memory:", &db), db, "open");
  bench::LoadQueryTables(session, processor, db, count, small, false);
  // The four joined tables (smaller in a smoke run of a smaller table).
  const bool full = count >= 200000;
  const int joined[4] = {4, full ? 30 : 5, full ? 30 : 5, full ? 25 : 5};
  std::string fill = "CREATE TABLE J1 (ID INTEGER, M MEMO); CREATE TABLE J2 (ID INTEGER); CREATE TABLE J3 (ID INTEGER); "
                     "CREATE TABLE J4 (ID INTEGER);";
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < joined[t]; ++i)
      fill += "INSERT INTO J" + std::to_string(t + 1) + " VALUES (" + std::to_string(i) +
              (t > 0 ? "" : i % 2 ? ", NULL" : ", 'memo text " + std::to_string(i) + "'") + ");";
  run(fill);
  Check(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), db, "joined tables");
  // Four tables of 40 rows (5 in a smoke run) for COUNT(*) grouped over their join.
  const int grouped = full ? 40 : 5;
  fill = "CREATE TABLE G1 (ID INTEGER); CREATE TABLE G2 (ID INTEGER); CREATE TABLE G3 (ID INTEGER); "
         "CREATE TABLE G4 (ID INTEGER);";
  for (int t = 1; t <= 4; ++t)
    for (int i = 0; i < grouped; ++i) fill += "INSERT INTO G" + std::to_string(t) + " VALUES (" + std::to_string(i) + ");";
  run(fill);
  Check(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), db, "grouped tables");
  // Four tables of 36 rows (12 in a smoke run) whose K repeats every 12 rows, for a comma join
  // filtered by an IN subquery and a correlated scalar subquery.
  const int filtered = full ? 36 : 12;
  fill = "CREATE TABLE Q1 (ID INTEGER, K INTEGER); CREATE TABLE Q2 (ID INTEGER, K INTEGER); "
         "CREATE TABLE Q3 (ID INTEGER, K INTEGER); CREATE TABLE Q4 (ID INTEGER, K INTEGER);";
  for (int t = 1; t <= 4; ++t)
    for (int i = 0; i < filtered; ++i)
      fill += "INSERT INTO Q" + std::to_string(t) + " VALUES (" + std::to_string(i) + ", " +
              std::to_string((i * 7 + t) % 12) + ");";
  run(fill);
  Check(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), db, "filtered tables");

  // (The margin shrinks with the tables, so that a smoke run has rows too.)
  const std::string joinSubqueries =
      "SELECT a.ID, b.ID, c.ID, d.ID FROM Q1 a, Q2 b, Q3 c, Q4 d WHERE a.K IN (SELECT K FROM Q2 WHERE ID < 10) "
      "AND b.K - d.ID + " + std::to_string(filtered - 6) + " < (SELECT COUNT(*) FROM Q3 t WHERE t.K = c.K)";
  const bench::QueryWorkload workloads[] = {
      {"count", "SELECT COUNT(*) FROM BIG WHERE V > 50 AND K < 900", nullptr},
      {"range", "SELECT ID, V FROM BIG WHERE ID >= 1000 AND ID < 3000", nullptr},
      {"group", "SELECT K, COUNT(*), SUM(V) FROM BIG GROUP BY K", nullptr},
      {"order", "SELECT ID, V FROM BIG ORDER BY V, ID", nullptr},
      {"join", "SELECT BIG.ID, SMALL.W FROM BIG, SMALL WHERE BIG.ID = SMALL.ID", nullptr},
      {"distinct", "SELECT DISTINCT K FROM BIG", nullptr},
      {"count_distinct", "SELECT COUNT DISTINCT (NAME) FROM BIG", nullptr, "SELECT COUNT(DISTINCT NAME) FROM BIG"},
      {"insert", "INSERT INTO COPY SELECT * FROM BIG WHERE ID < 100000", "DELETE FROM COPY"},
      {"join_count", "SELECT COUNT(*) FROM J1 a, J2 b, J3 c, J4 d", nullptr},
      {"memo_join", "SELECT COALESCE(a.M, 'none'), b.ID, c.ID, d.ID FROM J1 a, J2 b, J3 c, J4 d", nullptr},
      {"join_group", "SELECT b.ID, COUNT(*) FROM G1 a, G2 b, G3 c, G4 d GROUP BY b.ID", nullptr},
      {"join_subqueries", joinSubqueries.c_str(), nullptr, nullptr, true},
      {"distinct_count_having", "SELECT DISTINCT COUNT(*) FROM G1 x, G2 y, G3 z WHERE x.ID > 1 HAVING COUNT(*) > 2",
       nullptr, nullptr, true},
  };
  std::printf("%d rows and %d rows in memory, best of %d runs; Vorlix: the statement processor on MEMORY; SQLite: "
              ":memory:\n",
              count, small, runs);
  double worst = 1e300;
  for (const bench::QueryWorkload& w : workloads) {
    if (only != nullptr && std::string(only).find(std::string(",") + w.name + ",") == std::string::npos) continue;
    const double ratio = bench::CompareBestOfRuns(processor, db, w, runs);
    worst = std::min(worst, ratio);
  }
  std::printf("ratio: %.2f\n", worst);
  run("DROP TABLE BIG; DROP TABLE SMALL; DROP TABLE COPY; DROP TABLE J1; DROP TABLE J2; DROP TABLE J3; DROP TABLE J4; "
      "DROP TABLE G1; DROP TABLE G2; DROP TABLE G3; DROP TABLE G4; DROP TABLE Q1; DROP TABLE Q2; "
      "DROP TABLE Q3; DROP TABLE Q4");
  sqlite3_close(db);
  return 0;
}

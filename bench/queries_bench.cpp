// SQL queries on a database file against SQLite on a file holding the same rows, in the same
// run: a table of 1,000,000 rows (ID indexed, K with 1,000 values, V, NAME) and one of
// 10,000 rows (ID indexed, W): a filtered count, a range by index, GROUP BY with 1,000
// groups, ORDER BY of the whole table, an equi-join on the indexed key (in both FROM orders,
// and as a LEFT JOIN from the small table), DISTINCT, and
// INSERT ... SELECT of 100,000 rows; and two joins of many tables linked by equalities in
// WHERE, their tables listed in FROM so that no table links to the one before it: a chain of
// 20 tables of 10 rows (10 rows out) and one of 7 tables of 1,000 rows (64,000 rows out).
// Vorlix runs each text through its statement processor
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
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "bench/sql_bench_tables.h"

namespace {

constexpr auto Check = bench::CheckSqlite;

// Tables NAME1..NAMEcount of `rows` rows (ID, A, B, X) on both sides: A takes each of
// rows / fan values fan times, B is random below rows / fan, so that B = A of the next
// table finds fan rows.
void LoadChainTables(bench::Xorshift& random, TABSLocalSession& session, TABSSQLProcessor& processor, sqlite3* db,
                     const char* name, int count, int rows, int fan) {
  for (int t = 1; t <= count; ++t) {
    const std::string create =
        std::string("CREATE TABLE ") + name + std::to_string(t) + " (ID INTEGER, A INTEGER, B INTEGER, X VARCHAR(20))";
    bench::RunOurs(processor, create);
    Check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db, "create");
  }
  // The rows go in one transaction on each side.
  session.StartTransaction();
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (int t = 1; t <= count; ++t) {
    const std::string table = name + std::to_string(t);
    std::vector<int> a(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) a[static_cast<std::size_t>(i)] = i % (rows / fan);
    for (int i = rows - 1; i > 0; --i)
      std::swap(a[static_cast<std::size_t>(i)], a[random.Next(static_cast<unsigned>(i + 1))]);
    std::string insert = "INSERT INTO " + table + " VALUES ";
    for (int i = 0; i < rows; ++i)
      insert += (i ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(a[static_cast<std::size_t>(i)]) + ", " +
                std::to_string(random.Next(static_cast<unsigned>(rows / fan))) + ", '" + table + "-row-" +
                std::to_string(i) + "')";
    bench::RunOurs(processor, insert);
    Check(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), db, "insert");
  }
  session.Commit(true);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

// SELECT of some columns of NAME1..NAMEcount, listed odd tables first, then even ones, with
// B = A of the next table in WHERE, the conditions in the same order as the tables.
std::string ChainQuery(const char* name, int count) {
  std::vector<int> order;
  for (int t = 1; t <= count; t += 2) order.push_back(t);
  for (int t = 2; t <= count; t += 2) order.push_back(t);
  auto table = [name](int t) { return name + std::to_string(t); };
  std::string sql = "SELECT " + table(1) + ".ID, " + table(count) + ".X, " + table(count / 2) + ".A FROM ";
  for (std::size_t i = 0; i < order.size(); ++i) sql += (i ? ", " : "") + table(order[i]);
  sql += " WHERE ";
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] < count) sql += (i ? " AND " : "") + table(order[i]) + ".B = " + table(order[i] + 1) + ".A";
  return sql;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string only = argc > 3 ? argv[3] : "";
  const int small = 10000;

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
  sqlite3* db = nullptr;
  Check(sqlite3_open(peerFile.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db,
        "pragmas");
  const double loadStart = bench::Now();
  bench::LoadQueryTables(session, processor, db, count, small, true);
  bench::Xorshift chainRandom(39);
  LoadChainTables(chainRandom, session, processor, db, "J", 20, 10, 1);
  LoadChainTables(chainRandom, session, processor, db, "K", 7, 1000, 2);
  const std::string chain20 = ChainQuery("J", 20), chain7 = ChainQuery("K", 7);

  const bench::QueryWorkload workloads[] = {
      {"count", "SELECT COUNT(*) FROM BIG WHERE V > 50 AND K < 900", nullptr},
      {"range", "SELECT ID, V FROM BIG WHERE ID >= 1000 AND ID < 3000", nullptr},
      {"group", "SELECT K, COUNT(*), SUM(V) FROM BIG GROUP BY K", nullptr},
      {"order", "SELECT ID, V FROM BIG ORDER BY V, ID", nullptr},
      {"join", "SELECT BIG.ID, SMALL.W FROM BIG, SMALL WHERE BIG.ID = SMALL.ID", nullptr},
      {"joinswap", "SELECT BIG.ID, SMALL.W FROM SMALL, BIG WHERE SMALL.ID = BIG.ID", nullptr},
      {"leftjoin", "SELECT SMALL.ID, BIG.V FROM SMALL LEFT JOIN BIG ON SMALL.ID = BIG.ID", nullptr},
      {"distinct", "SELECT DISTINCT K FROM BIG", nullptr},
      {"insert", "INSERT INTO COPY SELECT * FROM BIG WHERE ID < 100000", "DELETE FROM COPY"},
      {"chain20", chain20.c_str(), nullptr},
      {"chain7", chain7.c_str(), nullptr},
  };
  std::printf("%d rows and %d rows on a database file, best of %d runs (loaded in %.1f s); Vorlix: the statement "
              "processor on its file; SQLite: a file (journal_mode=DELETE, synchronous=FULL)\n",
              count, small, runs, bench::Now() - loadStart);
  double worst = 1e300;
  for (const bench::QueryWorkload& w : workloads) {
    if (!only.empty() && only != w.name) continue;
    const double ratio = bench::CompareBestOfRuns(processor, db, w, runs);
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

// Many statements of the shapes that broad SQL material is made of, each prepared and run
// once, against SQLite's C API in the same run, on the "MEMORY" database (SQLite: :memory:)
// and on a database file (SQLite: a file). The workloads:
//   between_index     BETWEEN ranges on the two indexed columns of a table of `rows` rows
//   in_list_index     IN lists of constants on the same indexed columns
//   orderby_index     ranges on an indexed column ordered by that column, up and down
//   small_statements  10,000 distinct short SELECTs (filters, aggregates, ORDER BY, DISTINCT,
//                     GROUP BY) over ten tables of 10 rows
//   join_small        joins of 3 to 8 of 64 tables of 10 rows, linked by equalities in WHERE
//                     (some written as JOIN ... ON), one statement each
//   correlated_in     one statement: a cross join of 2,000 x 1,000 rows filtered by three
//                     nested correlated IN / NOT IN subqueries over indexed tables
// Vorlix runs each text through its statement processor and reads the whole result; SQLite
// prepares, steps to the end and finalizes. Both must give the same total row count. Each
// workload runs `runs` times, the two sides alternating, and the best time of each counts
// (the machine is shared). Prints the times, "ratio WORKLOAD: R" for each (SQLite's time /
// Vorlix's; above 1 means Vorlix is faster; the name ends in _memory or _file) and last
// "ratio: R" for the worst.
//
//   statement_mix_bench [rows] [runs] [workload]      (default: 10000 3, every workload; a
//                                                     workload name runs it on both back
//                                                     ends, with _memory or _file on one)
#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "bench/sql_bench_tables.h"

namespace {

constexpr auto Check = bench::CheckSqlite;

std::string Str(long long n) { return std::to_string(n); }

// Runs a statement text on both sides (DDL and loading; not timed).
void RunBoth(TABSSQLProcessor& processor, sqlite3* db, const std::string& sql) {
  bench::RunOurs(processor, sql);
  Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str());
}

// Table R (ID unique and indexed, K indexed with rows / 10 values, V, NAME) of `rows` rows,
// inserted in the order of a hash of ID so that neither index follows the stored order;
// ten tables S0..S9 of 10 rows (A indexed, B, C); 64 tables T1..T64 of 10 rows (An indexed
// with 1..10, Bn random in 1..10, Xn).
void LoadTables(bench::Xorshift& random, TABSLocalSession& session, TABSSQLProcessor& processor, sqlite3* db, int rows,
                bool inSession) {
  RunBoth(processor, db,
          "CREATE TABLE R (ID INTEGER, K INTEGER, V INTEGER, NAME VARCHAR(20)); CREATE INDEX R_ID ON R (ID); "
          "CREATE INDEX R_K ON R (K)");
  for (int t = 0; t < 10; ++t)
    RunBoth(processor, db,
            "CREATE TABLE S" + Str(t) + " (A INTEGER, B INTEGER, C VARCHAR(10)); CREATE INDEX S" + Str(t) + "_A ON S" +
                Str(t) + " (A)");
  for (int t = 1; t <= 64; ++t) {
    const std::string n = Str(t);
    RunBoth(processor, db,
            "CREATE TABLE T" + n + " (A" + n + " INTEGER, B" + n + " INTEGER, X" + n + " VARCHAR(40)); CREATE INDEX T" +
                n + "_A ON T" + n + " (A" + n + ")");
  }
  RunBoth(processor, db,
          "CREATE TABLE OA (ID INTEGER, G INTEGER, V INTEGER); CREATE TABLE OB (ID INTEGER, W INTEGER); "
          "CREATE TABLE IC (G INTEGER, V INTEGER, K INTEGER); CREATE INDEX IC_G ON IC (G); "
          "CREATE TABLE ND (K INTEGER, M INTEGER); CREATE INDEX ND_M ON ND (M); "
          "CREATE TABLE NE (M INTEGER, K INTEGER); CREATE INDEX NE_M ON NE (M)");
  if (inSession) session.StartTransaction();
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  // The correlated workload's tables: OA x OB is the cross join (2,000 x 1,000 rows; a
  // tenth of that in a smoke run); IC, ND and NE are read by the nested subqueries.
  const int scale = bench::Sized(1, 10);
  auto fill = [&](const std::string& table, int count, std::initializer_list<unsigned> ranges) {
    for (int from = 0; from < count; from += 500) {
      std::string insert = "INSERT INTO " + table + " VALUES ";
      for (int i = from; i < std::min(count, from + 500); ++i) {
        insert += i > from ? ", (" : "(";
        bool first = true;
        for (unsigned range : ranges) {
          insert += (first ? "" : ", ") + Str(range == 0 ? i : random.Next(range));
          first = false;
        }
        insert += ")";
      }
      RunBoth(processor, db, insert);
    }
  };
  fill("OA", 2000 / scale, {0, 200, 50});
  fill("OB", 1000 / scale, {0, 1000});
  fill("IC", 2000, {200, 50, 20});
  fill("ND", 200, {20, 50});
  fill("NE", 100, {50, 20});
  const int keys = std::max(1, rows / 10);
  for (int from = 0; from < rows; from += 500) {
    std::string insert = "INSERT INTO R VALUES ";
    for (int i = from; i < std::min(rows, from + 500); ++i) {
      const long long id = (static_cast<unsigned long long>(i) * 2654435761u) % static_cast<unsigned>(rows);
      insert += (i > from ? ", (" : "(") + Str(id) + ", " + Str(random.Next(static_cast<unsigned>(keys))) + ", " +
                Str(random.Next(1000)) + ", 'name-" + Str(random.Next(100000)) + "')";
    }
    RunBoth(processor, db, insert);
  }
  for (int t = 0; t < 10; ++t) {
    std::string insert = "INSERT INTO S" + Str(t) + " VALUES ";
    for (int i = 0; i < 10; ++i)
      insert += (i ? ", (" : "(") + Str(random.Next(20)) + ", " + Str(random.Next(100)) + ", 'c" + Str(random.Next(8)) +
                "')";
    RunBoth(processor, db, insert);
  }
  for (int t = 1; t <= 64; ++t) {
    std::string insert = "INSERT INTO T" + Str(t) + " VALUES ";
    for (int i = 1; i <= 10; ++i)
      insert += (i > 1 ? ", (" : "(") + Str(i) + ", " + Str(1 + random.Next(10)) + ", 'table " + Str(t) + " row " +
                Str(i) + "')";
    RunBoth(processor, db, insert);
  }
  if (inSession) session.Commit(true);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

std::vector<std::string> BetweenStatements(bench::Xorshift& random, int rows, int count) {
  std::vector<std::string> out;
  const int keys = std::max(1, rows / 10);
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      const unsigned low = random.Next(static_cast<unsigned>(rows));
      out.push_back("SELECT ID, V FROM R WHERE ID BETWEEN " + Str(low) + " AND " + Str(low + random.Next(40)));
    } else {
      const unsigned low = random.Next(static_cast<unsigned>(keys));
      out.push_back("SELECT ID FROM R WHERE K BETWEEN " + Str(low) + " AND " + Str(low + random.Next(4)) +
                    " AND V < " + Str(random.Next(1000)));
    }
  }
  return out;
}

std::vector<std::string> InListStatements(bench::Xorshift& random, int rows, int count) {
  std::vector<std::string> out;
  const int keys = std::max(1, rows / 10);
  for (int i = 0; i < count; ++i) {
    const bool onId = i % 2 == 0;
    std::string sql = onId ? "SELECT ID, V FROM R WHERE ID IN (" : "SELECT ID, NAME FROM R WHERE K IN (";
    const unsigned n = 2 + random.Next(8);
    for (unsigned j = 0; j < n; ++j)
      sql += (j ? ", " : "") + Str(random.Next(static_cast<unsigned>(onId ? rows : keys)));
    out.push_back(sql + ")");
  }
  return out;
}

std::vector<std::string> OrderByStatements(bench::Xorshift& random, int rows, int count) {
  std::vector<std::string> out;
  const int keys = std::max(1, rows / 10);
  for (int i = 0; i < count; ++i) {
    const unsigned width = 1 + random.Next(200);
    switch (i % 4) {
      case 0:
        out.push_back("SELECT ID, V FROM R WHERE ID > " + Str(rows - static_cast<int>(width)) + " ORDER BY ID");
        break;
      case 1:
        out.push_back("SELECT ID, V FROM R WHERE ID < " + Str(width) + " ORDER BY ID DESC");
        break;
      case 2: {
        const unsigned low = random.Next(static_cast<unsigned>(keys));
        out.push_back("SELECT K, ID FROM R WHERE K >= " + Str(low) + " AND K < " + Str(low + width / 10 + 1) +
                      " ORDER BY K");
        break;
      }
      default:
        out.push_back("SELECT NAME FROM R WHERE K <= " + Str(width / 10) + " ORDER BY K DESC");
        break;
    }
  }
  return out;
}

// Distinct short SELECTs over S0..S9: the shape, the table and the constants vary.
std::vector<std::string> SmallStatements(bench::Xorshift& random, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const std::string s = "S" + Str(random.Next(10)), c1 = Str(random.Next(100)), c2 = Str(random.Next(20));
    switch (i % 10) {
      case 0: out.push_back("SELECT A, B FROM " + s + " WHERE B > " + c1); break;
      case 1: out.push_back("SELECT COUNT(*) FROM " + s + " WHERE A = " + c2); break;
      case 2: out.push_back("SELECT B, C FROM " + s + " WHERE A + B < " + c1 + " ORDER BY B"); break;
      case 3: out.push_back("SELECT MAX(B), MIN(A) FROM " + s + " WHERE B <> " + c1); break;
      case 4: out.push_back("SELECT DISTINCT C FROM " + s + " WHERE A < " + c2); break;
      case 5: out.push_back("SELECT C, COUNT(*) FROM " + s + " WHERE B >= " + c1 + " GROUP BY C"); break;
      case 6: out.push_back("SELECT A * 2 + " + c2 + ", C FROM " + s + " WHERE B BETWEEN " + c2 + " AND " + c1); break;
      case 7: out.push_back("SELECT * FROM " + s + " WHERE A IN (" + c2 + ", " + Str(random.Next(20)) + ")"); break;
      case 8: out.push_back("SELECT B FROM " + s + " WHERE C = 'c" + Str(random.Next(8)) + "' OR A > " + c2); break;
      default: out.push_back("SELECT SUM(B) FROM " + s + " WHERE A >= " + c2 + " AND B <= " + c1); break;
    }
  }
  return out;
}

// Joins of 3 to 8 tables of T1..T64 in a random FROM order, each table after the first
// linked to an earlier one by An = Bm or Bn = Am, with an occasional constant condition;
// every third statement writes its links as INNER JOIN ... ON in the order it lists.
std::vector<std::string> JoinStatements(bench::Xorshift& random, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const unsigned n = 3 + random.Next(6);
    std::vector<int> tables;
    while (tables.size() < n) {
      const int t = 1 + static_cast<int>(random.Next(64));
      if (std::find(tables.begin(), tables.end(), t) == tables.end()) tables.push_back(t);
    }
    std::vector<std::string> links;
    for (std::size_t j = 1; j < tables.size(); ++j) {
      const std::string a = Str(tables[j]), b = Str(tables[random.Next(static_cast<unsigned>(j))]);
      links.push_back(random.Next(2) ? "A" + a + " = B" + b : "B" + a + " = A" + b);
    }
    std::string select = "SELECT X" + Str(tables[random.Next(n)]) + ", A" + Str(tables[random.Next(n)]) + " FROM ";
    std::string where;
    if (random.Next(2)) where = "B" + Str(tables[random.Next(n)]) + " = " + Str(1 + random.Next(10));
    if (i % 3 == 2) {
      std::string from = "T" + Str(tables[0]);
      for (std::size_t j = 1; j < tables.size(); ++j) from += " INNER JOIN T" + Str(tables[j]) + " ON " + links[j - 1];
      out.push_back(select + from + (where.empty() ? "" : " WHERE " + where));
    } else {
      std::vector<int> order = tables;
      for (std::size_t j = order.size() - 1; j > 0; --j)
        std::swap(order[j], order[random.Next(static_cast<unsigned>(j + 1))]);
      std::string from;
      for (std::size_t j = 0; j < order.size(); ++j) from += (j ? ", T" : "T") + Str(order[j]);
      for (const std::string& link : links) where += (where.empty() ? "" : " AND ") + link;
      out.push_back(select + from + " WHERE " + where);
    }
  }
  return out;
}

// The cross join of OA and OB where an OA row's V is among the V of the IC rows of its group
// whose K is not among the K of the ND rows linked to that IC row that have a partner in NE.
std::vector<std::string> CorrelatedStatements() {
  return {"SELECT OA.ID, OB.ID FROM OA, OB WHERE OA.V IN (SELECT IC.V FROM IC WHERE IC.G = OA.G AND IC.K NOT IN "
          "(SELECT ND.K FROM ND WHERE ND.M = IC.V AND ND.K IN (SELECT NE.K FROM NE WHERE NE.M = ND.M + 1))) "
          "AND OB.W < 107"};
}

// Runs every statement of the workload on both sides `runs` times, alternating, prints the
// best time of each and "ratio NAME: R", and answers R. Ends the program when the two sides
// give different row counts.
double CompareStatements(TABSSQLProcessor& processor, sqlite3* db, const std::string& name,
                         const std::vector<std::string>& statements, int runs) {
  long long ours = 0, peer = 0;
  double oursTime = 1e300, peerTime = 1e300;
  for (int r = 0; r < runs; ++r) {
    oursTime = std::min(oursTime, bench::Seconds([&] {
                          ours = 0;
                          for (const std::string& sql : statements) ours += bench::RunOurs(processor, sql);
                        }));
    peerTime = std::min(peerTime, bench::Seconds([&] {
                          peer = 0;
                          for (const std::string& sql : statements) peer += bench::RunPeer(db, sql.c_str(), sql.c_str());
                        }));
    if (ours != peer) {
      std::fprintf(stderr, "%s: Vorlix %lld rows, SQLite %lld\n", name.c_str(), ours, peer);
      for (const std::string& sql : statements) {
        const long long a = bench::RunOurs(processor, sql), b = bench::RunPeer(db, sql.c_str(), sql.c_str());
        if (a != b) std::fprintf(stderr, "  %s: Vorlix %lld rows, SQLite %lld\n", sql.c_str(), a, b);
      }
      std::exit(1);
    }
  }
  const double ratio = peerTime / oursTime;
  std::printf("%-24s vorlix %8.4f s   sqlite %8.4f s   (%zu statements, %lld rows)\n", name.c_str(), oursTime,
              peerTime, statements.size(), ours);
  std::printf("ratio %s: %.2f\n", name.c_str(), ratio);
  std::fflush(stdout);
  return ratio;
}

// Loads the tables on one back end and runs the chosen workloads; the worst ratio.
double RunBackEnd(TABSLocalSession& session, sqlite3* db, bool onFile, int rows, int runs, const std::string& only) {
  TABSSQLProcessor processor(session);
  bench::Xorshift random(46);
  LoadTables(random, session, processor, db, rows, onFile);
  const int scale = bench::Sized(1, 20);
  struct Workload {
    const char* name;
    std::vector<std::string> statements;
  };
  const Workload workloads[] = {
      {"between_index", BetweenStatements(random, rows, 2000 / scale)},
      {"in_list_index", InListStatements(random, rows, 2000 / scale)},
      {"orderby_index", OrderByStatements(random, rows, 1000 / scale)},
      {"small_statements", SmallStatements(random, 10000 / scale)},
      {"join_small", JoinStatements(random, 1000 / scale)},
      {"correlated_in", CorrelatedStatements()},
  };
  double worst = 1e300;
  for (const Workload& w : workloads) {
    const std::string name = std::string(w.name) + (onFile ? "_file" : "_memory");
    if (!only.empty() && only != w.name && only != name) continue;
    worst = std::min(worst, CompareStatements(processor, db, name, w.statements, runs));
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = std::max(100, argc > 1 ? std::atoi(argv[1]) : 10000);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string only = argc > 3 ? argv[3] : "";
  std::printf("statements over a table of %d rows and tables of 10 rows, best of %d runs; Vorlix: the statement "
              "processor on MEMORY and on a file; SQLite: :memory: and a file (journal_mode=DELETE, "
              "synchronous=FULL)\n",
              rows, runs);
  double worst = 1e300;
  {
    TABSLocalSession session;
    session.DatabaseName = "MEMORY";
    session.SetConnected(true);
    sqlite3* db = nullptr;
    Check(sqlite3_open(":memory:", &db), db, "open");
    worst = std::min(worst, RunBackEnd(session, db, false, rows, runs, only));
    TABSSQLProcessor processor(session);
    std::string drop = "DROP TABLE R";
    for (int t = 0; t < 10; ++t) drop += "; DROP TABLE S" + Str(t);
    for (int t = 1; t <= 64; ++t) drop += "; DROP TABLE T" + Str(t);
    for (const char* t : {"OA", "OB", "IC", "ND", "NE"}) drop += std::string("; DROP TABLE ") + t;
    bench::RunOurs(processor, drop);
    sqlite3_close(db);
  }
  char dirTemplate[] = "/tmp/vorlix_statement_mix_XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string ourFile = std::string(dir) + "/bench.abs", peerFile = std::string(dir) + "/bench.sqlite";
  {
    TABSLocalSession session;
    session.DatabaseName = "STATEMENTS";
    session.DatabaseFileName = ourFile.c_str();
    session.CreateDatabase();
    session.SetConnected(true);
    sqlite3* db = nullptr;
    Check(sqlite3_open(peerFile.c_str(), &db), db, "open");
    Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db,
          "pragmas");
    worst = std::min(worst, RunBackEnd(session, db, true, rows, runs, only));
    sqlite3_close(db);
    session.SetConnected(false);
  }
  std::remove(ourFile.c_str());
  std::remove(peerFile.c_str());
  rmdir(dir);
  std::printf("ratio: %.2f\n", worst);
  return 0;
}

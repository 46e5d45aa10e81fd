// SQL expression evaluation against SQLite in the same run: a filter of five terms
// (comparisons, arithmetic, LIKE) over 1,000,000 in-memory rows. Vorlix reads each row into
// a cursor's record buffer and evaluates the parsed filter on it, as a table scan does;
// SQLite counts the rows of an in-memory table that pass the same WHERE. Both count the same
// rows. Prints the times, "ratio filter: R" (SQLite's time / Vorlix's; above 1 means Vorlix
// is faster) and last "ratio: R" for the worst workload.
//
//   expressions_bench [count]      (default: 1000000)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/tests/row_cursor.h"

namespace {

struct Workload {
  const char* name;
  const char* where;
};

const Workload kWorkloads[] = {
    {"filter", "A > 1000 AND B < 990000 AND A + B * 2 > 5000 AND D * 1.5 < 1400.0 AND NAME LIKE '%ab%'"},
};

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "failed: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  bench::Xorshift random;
  struct Row {
    int a, b;
    double d;
    std::string name;
  };
  std::vector<Row> rows(count);
  for (Row& r : rows) {
    r.a = static_cast<int>(random.Next(1000000));
    r.b = static_cast<int>(random.Next(1000000));
    r.d = random.Next(100000) / 100.0;
    for (int i = 0; i < 8; ++i) r.name += static_cast<char>('a' + random.Next(6));
  }

  // Vorlix: the rows as record buffers of the cursor's layout.
  TRowCursor cursor({{"A", atInteger, 0}, {"B", atInteger, 0}, {"D", atFloat, 0}, {"NAME", atString, 20}});
  const std::size_t size = static_cast<std::size_t>(cursor.RecordBufferSize);
  std::vector<Byte> records(count * size);
  for (std::size_t i = 0; i < count; ++i) {
    cursor.SetInt(0, rows[i].a);
    cursor.SetInt(1, rows[i].b);
    cursor.SetDouble(2, rows[i].d);
    cursor.SetText(3, rows[i].name);
    std::memcpy(&records[i * size], cursor.CurrentRecord, size);
  }

  // SQLite: the same rows in an in-memory table.
  sqlite3* db = nullptr;
  Check(sqlite3_open(":memory:", &db), db, "open");
  Check(sqlite3_exec(db, "CREATE TABLE t (A INTEGER, B INTEGER, D REAL, NAME TEXT); BEGIN", nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr), db, "prepare");
  for (const Row& r : rows) {
    sqlite3_bind_int(insert, 1, r.a);
    sqlite3_bind_int(insert, 2, r.b);
    sqlite3_bind_double(insert, 3, r.d);
    sqlite3_bind_text(insert, 4, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_STATIC);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");

  std::printf("%zu rows; Vorlix: the parsed filter evaluated on each row read into a cursor buffer; "
              "SQLite: SELECT count(*) over an in-memory table\n",
              count);
  double worst = 1e300;
  for (const Workload& w : kWorkloads) {
    TABSExpression filter;
    filter.ParseFilter(&cursor, w.where, false, false);
    long long ours = 0, theirs = 0;
    const double oursTime = bench::Seconds([&] {
      for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(cursor.CurrentRecord, &records[i * size], size);
        if (filter.EvaluateBoolean()) ++ours;
      }
    });
    const std::string sql = std::string("SELECT count(*) FROM t WHERE ") + w.where;
    sqlite3_stmt* query = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr), db, "prepare query");
    const double peerTime = bench::Seconds([&] {
      Check(sqlite3_step(query), db, "query");
      theirs = sqlite3_column_int64(query, 0);
    });
    sqlite3_finalize(query);
    if (ours != theirs) {
      std::fprintf(stderr, "%s: Vorlix counted %lld rows, SQLite %lld\n", w.name, ours, theirs);
      return 1;
    }
    const double ratio = peerTime / oursTime;
    std::printf("%-7s vorlix %8.3f s   sqlite %8.3f s   (%lld rows pass)\n", w.name, oursTime, peerTime, ours);
    std::printf("ratio %s: %.2f\n", w.name, ratio);
    worst = std::min(worst, ratio);
  }
  std::printf("ratio: %.2f\n", worst);
  sqlite3_close(db);
  return 0;
}

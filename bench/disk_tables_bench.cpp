// Tables in database files against SQLite on a file in the same run, both durable (every
// commit flushed: SQLite with journal_mode=DELETE and synchronous=FULL): 100,000 inserts in
// one transaction into a table with one index, 10,000 single-row transactions, 100,000 point
// lookups by the index, a filtered scan reading every passing row, a full scan reading every
// row, and closing and reopening the file to count its rows. Vorlix works through
// the local session and cursor on a new database file; SQLite through prepared statements.
// Both see the same rows and check the same counts. Prints the times, "ratio WORKLOAD: R"
// for each (SQLite's time / Vorlix's; above 1 means Vorlix is faster) and last "ratio: R"
// for the worst.
//
//   disk_tables_bench [count] [directory]   (defaults: 100000, $TMPDIR or /tmp)
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"

namespace {

constexpr const char* kFilter = "K < 500000000 AND V > 50";

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "failed: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

struct Row {
  int k, v;
  std::string name;
};

void SetInt(TABSCursor& cursor, Integer field, Integer value) {
  TABSVariant v;
  v.SetAsInteger(value);
  cursor.SetFieldValue(v, field, nullptr, true);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp");
  const std::string ourFile = dir + "/vorlix-disk-bench-" + std::to_string(getpid()) + ".abs";
  const std::string peerFile = dir + "/vorlix-disk-bench-" + std::to_string(getpid()) + ".sqlite";
  const std::size_t kSingleRows = bench::Sized<std::size_t>(10000, 20);  // each flushed to disk
  bench::Xorshift random;
  std::vector<Row> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Distinct keys in random order.
    rows[i].k = static_cast<int>((i * 2654435761u) % 1000000007u);
    rows[i].v = static_cast<int>(random.Next(100));
    for (int c = 0; c < 10; ++c) rows[i].name += static_cast<char>('a' + random.Next(26));
  }
  std::vector<int> probes(count);
  for (int& p : probes) p = rows[random.Next(static_cast<unsigned>(count))].k;

  // Vorlix.
  TABSLocalSession session;
  session.DatabaseName = "BENCH";
  session.DatabaseFileName = ourFile;
  session.CreateDatabase();
  session.SetConnected(true);
  TABSLocalCursor cursor;
  cursor.Session = &session;
  cursor.TableName = "BENCH";
  TABSFieldDefs fields;
  for (auto [name, type, size] : {std::tuple{"K", atInteger, 0}, {"V", atInteger, 0}, {"NAME", atString, 20}}) {
    TABSFieldDef* f = fields.AddFieldDef();
    f->Name = name;
    f->SetDataType(type, size);
  }
  TABSIndexDefs indexes;
  TABSIndexDef* index = indexes.AddIndexDef();
  index->Name = "IX_K";
  index->Columns = {{"K", false, false, 20}};
  TABSConstraintDefs constraints;
  cursor.CreateTable(fields, indexes, constraints);
  cursor.Open(fields, indexes, constraints);
  cursor.LoadStructure();
  cursor.CurrentRecord = cursor.AllocRecordBuffer();

  // SQLite.
  sqlite3* db = nullptr;
  Check(sqlite3_open(peerFile.c_str(), &db), db, "open");
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
                     "CREATE TABLE t (K INTEGER, V INTEGER, NAME TEXT); CREATE INDEX ix_k ON t(K)",
                     nullptr, nullptr, nullptr),
        db, "create");

  std::printf("%zu rows, one index on K, files in %s; Vorlix: the local cursor on a database file; SQLite: "
              "prepared statements, journal_mode=DELETE, synchronous=FULL\n",
              count, dir.c_str());
  double worst = 1e300;
  auto report = [&](const char* name, double ours, double peer) {
    const double ratio = peer / ours;
    std::printf("%-7s vorlix %8.3f s   sqlite %8.3f s\n", name, ours, peer);
    std::printf("ratio %s: %.2f\n", name, ratio);
    worst = std::min(worst, ratio);
  };

  // Inserts in one transaction.
  const double insertOurs = bench::Seconds([&] {
    session.StartTransaction();
    TABSVariant text;
    for (const Row& r : rows) {
      cursor.InitRecordBuffer(cursor.CurrentRecord, true);
      SetInt(cursor, 0, r.k);
      SetInt(cursor, 1, r.v);
      text.SetAsString(r.name);
      cursor.SetFieldValue(text, 2, nullptr, true);
      cursor.PostRecord(true);
      if (cursor.LastResult != 0) std::exit(1);
    }
    session.Commit(true);
  });
  const double insertPeer = bench::Seconds([&] {
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr), db, "prepare");
    for (const Row& r : rows) {
      sqlite3_bind_int(insert, 1, r.k);
      sqlite3_bind_int(insert, 2, r.v);
      sqlite3_bind_text(insert, 3, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_STATIC);
      Check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  });
  report("insert", insertOurs, insertPeer);

  // Single-row transactions, each flushed.
  std::vector<Row> extra(kSingleRows);
  for (std::size_t i = 0; i < kSingleRows; ++i) extra[i] = {static_cast<int>(1000000007 + i), 1000, "single"};
  const double singleOurs = bench::Seconds([&] {
    TABSVariant text;
    for (const Row& r : extra) {
      session.StartTransaction();
      cursor.InitRecordBuffer(cursor.CurrentRecord, true);
      SetInt(cursor, 0, r.k);
      SetInt(cursor, 1, r.v);
      text.SetAsString(r.name);
      cursor.SetFieldValue(text, 2, nullptr, true);
      cursor.PostRecord(true);
      if (cursor.LastResult != 0) std::exit(1);
      session.Commit(true);
    }
  });
  const double singlePeer = bench::Seconds([&] {
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr), db, "prepare");
    for (const Row& r : extra) {
      Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
      sqlite3_bind_int(insert, 1, r.k);
      sqlite3_bind_int(insert, 2, r.v);
      sqlite3_bind_text(insert, 3, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_STATIC);
      Check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
      Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    }
    sqlite3_finalize(insert);
  });
  report("single", singleOurs, singlePeer);

  // Point lookups by the index, reading the row.
  long long oursFound = 0, peerFound = 0, oursSum = 0, peerSum = 0;
  cursor.SetIndexName("IX_K");
  Byte* key = cursor.AllocRecordBuffer();
  cursor.KeyBuffer = key;
  cursor.KeyFieldCount = 1;
  const double lookupOurs = bench::Seconds([&] {
    for (int p : probes) {
      cursor.InitRecordBuffer(key, false);
      TABSVariant v;
      v.SetAsInteger(p);
      cursor.SetFieldValue(v, 0, key, true);
      if (!cursor.FindKey(1) || cursor.GetRecord(0) != 0) continue;
      ++oursFound;
      cursor.GetFieldValue(v, 1, true);
      oursSum += v.GetAsInteger();
    }
  });
  const double lookupPeer = bench::Seconds([&] {
    sqlite3_stmt* query = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT V FROM t WHERE K = ?", -1, &query, nullptr), db, "prepare lookup");
    for (int p : probes) {
      sqlite3_bind_int(query, 1, p);
      if (sqlite3_step(query) == SQLITE_ROW) {
        ++peerFound;
        peerSum += sqlite3_column_int(query, 0);
      }
      sqlite3_reset(query);
    }
    sqlite3_finalize(query);
  });
  if (oursFound != peerFound || oursSum != peerSum) {
    std::fprintf(stderr, "lookup: Vorlix found %lld (sum %lld), SQLite %lld (sum %lld)\n", oursFound, oursSum,
                 peerFound, peerSum);
    return 1;
  }
  report("lookup", lookupOurs, lookupPeer);
  cursor.KeyBuffer = nullptr;
  cursor.FreeRecordBuffer(key);
  cursor.SetIndexName("");

  // A filtered scan in physical order, reading one field of every passing row.
  long long oursRows = 0, peerRows = 0;
  const double scanOurs = bench::Seconds([&] {
    cursor.SetFilter(kFilter, false, false);
    TABSVariant v;
    for (cursor.First(); cursor.GetRecord(1) == 0; ++oursRows) cursor.GetFieldValue(v, 1, true);
    cursor.ClearFilter();
  });
  const double scanPeer = bench::Seconds([&] {
    sqlite3_stmt* query = nullptr;
    const std::string sql = std::string("SELECT V FROM t WHERE ") + kFilter;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr), db, "prepare scan");
    while (sqlite3_step(query) == SQLITE_ROW) {
      (void)sqlite3_column_int(query, 0);
      ++peerRows;
    }
    sqlite3_finalize(query);
  });
  if (oursRows != peerRows) {
    std::fprintf(stderr, "scan: Vorlix read %lld rows, SQLite %lld\n", oursRows, peerRows);
    return 1;
  }
  report("scan", scanOurs, scanPeer);

  // A full scan in physical order, reading two fields of every row.
  long long oursTotal = 0, peerTotal = 0;
  const double fullOurs = bench::Seconds([&] {
    TABSVariant k, v;
    for (cursor.First(); cursor.GetRecord(1) == 0;) {
      cursor.GetFieldValue(k, 0, true);
      cursor.GetFieldValue(v, 1, true);
      oursTotal += k.GetAsInteger() + v.GetAsInteger();
    }
  });
  const double fullPeer = bench::Seconds([&] {
    sqlite3_stmt* query = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT K, V FROM t", -1, &query, nullptr), db, "prepare full scan");
    while (sqlite3_step(query) == SQLITE_ROW) peerTotal += sqlite3_column_int(query, 0) + sqlite3_column_int(query, 1);
    sqlite3_finalize(query);
  });
  if (oursTotal != peerTotal) {
    std::fprintf(stderr, "full scan: Vorlix summed %lld, SQLite %lld\n", oursTotal, peerTotal);
    return 1;
  }
  report("full", fullOurs, fullPeer);

  // Closing and reopening the file, then counting its rows.
  cursor.FreeRecordBuffer(cursor.CurrentRecord);
  cursor.Close();
  session.SetConnected(false);
  sqlite3_close(db);
  Int64 oursCount = 0;
  long long peerCount = 0;
  const double reopenOurs = bench::Seconds([&] {
    session.SetConnected(true);
    cursor.Open(fields, indexes, constraints);
    oursCount = cursor.GetRecordCount();
  });
  const double reopenPeer = bench::Seconds([&] {
    Check(sqlite3_open(peerFile.c_str(), &db), db, "reopen");
    sqlite3_stmt* query = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &query, nullptr), db, "prepare count");
    Check(sqlite3_step(query), db, "count");
    peerCount = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
  });
  if (oursCount != peerCount) {
    std::fprintf(stderr, "reopen: Vorlix counts %lld rows, SQLite %lld\n", static_cast<long long>(oursCount),
                 peerCount);
    return 1;
  }
  report("reopen", reopenOurs, reopenPeer);

  std::printf("ratio: %.2f\n", worst);
  cursor.Close();
  session.SetConnected(false);
  sqlite3_close(db);
  std::remove(ourFile.c_str());
  std::remove(peerFile.c_str());
  return 0;
}

// In-memory tables against SQLite's in-memory database in the same run: 200,000 inserts in
// one transaction into a table with one index, 200,000 point lookups by that index, and a
// filtered scan reading every passing row, then 1,000 positionings by record number in
// physical order after every seventh row was deleted. Vorlix works through the local cursor
// on the "MEMORY" database; SQLite through prepared statements on ":memory:". Both see the same
// rows and check the same counts. Prints the times, "ratio WORKLOAD: R" for each (SQLite's
// time / Vorlix's; above 1 means Vorlix is faster) and last "ratio: R" for the worst.
//
//   memory_tables_bench [count]      (default: 200000)
#include <sqlite3.h>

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
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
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
  session.DatabaseName = "MEMORY";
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
  Check(sqlite3_open(":memory:", &db), db, "open");
  Check(sqlite3_exec(db, "CREATE TABLE t (K INTEGER, V INTEGER, NAME TEXT); CREATE INDEX ix_k ON t(K)", nullptr,
                     nullptr, nullptr),
        db, "create");

  std::printf("%zu rows, one index on K; Vorlix: the local cursor on MEMORY; SQLite: prepared statements on "
              ":memory:\n",
              count);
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
    session.Commit(false);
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

  // Positioning by record number in physical order after deletions: every seventh row goes
  // (untimed), then the cursor is put on spread-out record numbers and reads the row there,
  // and reports its record number back; SQLite steps over OFFSET rows in rowid order, the
  // one way it has to the n-th row once rowids have gaps.
  {
    std::vector<TABSRecordID> doomed;
    cursor.First();
    for (long long n = 1; cursor.GetRecord(1) == 0; ++n)
      if (n % 7 == 0) doomed.push_back(cursor.RecordId);
    for (const TABSRecordID& id : doomed) {
      cursor.RecordId = id;
      cursor.Bof = cursor.Eof = false;
      if (cursor.GetRecord(0) != 0) std::exit(1);
      cursor.DeleteRecord();
      if (cursor.LastResult != 0) std::exit(1);
    }
    Check(sqlite3_exec(db, "DELETE FROM t WHERE rowid % 7 = 0", nullptr, nullptr, nullptr), db, "delete");
  }
  const long long remaining = static_cast<long long>(count - count / 7);
  const std::size_t positionings = std::min<std::size_t>(count, 1000);
  std::vector<long long> targets(positionings);
  for (std::size_t j = 0; j < positionings; ++j)
    targets[j] = 1 + static_cast<long long>((j * 7919u + j * j) % static_cast<std::size_t>(remaining));
  long long oursRecNoSum = 0, peerRecNoSum = 0;
  bool recNosBack = true;
  const double recNoOurs = bench::Seconds([&] {
    TABSVariant v;
    for (long long r : targets) {
      cursor.SetRecNo(r);
      if (cursor.GetRecord(0) != 0) continue;
      cursor.GetFieldValue(v, 1, true);
      oursRecNoSum += v.GetAsInteger();
      recNosBack = recNosBack && cursor.GetRecNo() == r;
    }
  });
  const double recNoPeer = bench::Seconds([&] {
    sqlite3_stmt* query = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT V FROM t LIMIT 1 OFFSET ?", -1, &query, nullptr), db, "prepare recno");
    for (long long r : targets) {
      sqlite3_bind_int64(query, 1, r - 1);
      if (sqlite3_step(query) == SQLITE_ROW) peerRecNoSum += sqlite3_column_int(query, 0);
      sqlite3_reset(query);
    }
    sqlite3_finalize(query);
  });
  if (oursRecNoSum != peerRecNoSum || !recNosBack) {
    std::fprintf(stderr, "recno: Vorlix sum %lld%s, SQLite sum %lld\n", oursRecNoSum,
                 recNosBack ? "" : " (record numbers read back differ)", peerRecNoSum);
    return 1;
  }
  report("recno", recNoOurs, recNoPeer);

  std::printf("ratio: %.2f\n", worst);
  cursor.FreeRecordBuffer(cursor.CurrentRecord);
  cursor.Close();
  cursor.DeleteTable();
  sqlite3_close(db);
  return 0;
}

// Walks 1,000,000 records with Next, reading two fields as text, through the in-memory
// dataset, against the same walk over the same rows with SQLite's C API (sqlite3_step and
// sqlite3_column_text on an in-memory database) in the same run. Two workloads: two text
// columns, and a number read as text with a text column. Each side's best of three walks
// is printed, then "ratio WORKLOAD: R" per workload and "ratio: R" for the worst (SQLite's
// time / ours; above 1 means ours is faster).
//
//   dataset_walk_bench [records]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/bench_support.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"

namespace {

double BestOfThree(const std::function<size_t()>& walk, size_t& checksum) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    best = std::min(best, 1000 * bench::Seconds([&] { checksum = walk(); }));
  }
  return best;
}

std::string NameOf(int i) { return "客户" + std::to_string(i * 7919 % 1000003); }
std::string AddressOf(int i) { return "user" + std::to_string(i) + "@example" + std::to_string(i % 97) + ".com"; }

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;

  TMemoryDataSet data(nullptr);
  data.FieldDefs()->Add("ID", ftInteger);
  data.FieldDefs()->Add("Name", ftString, 30);
  data.FieldDefs()->Add("Address", ftString, 40);
  data.Open();
  data.DisableControls();
  for (int i = 0; i < records; ++i)
    data.AppendRecord({Variant(i), Variant(NameOf(i)), Variant(AddressOf(i))});
  data.EnableControls();

  sqlite3* db = nullptr;
  Check(sqlite3_open(":memory:", &db), db);
  Check(sqlite3_exec(db, "create table t(id integer, name text, address text)", nullptr, nullptr, nullptr), db);
  Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "insert into t values(?, ?, ?)", -1, &insert, nullptr), db);
  for (int i = 0; i < records; ++i) {
    std::string name = NameOf(i), address = AddressOf(i);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, address.c_str(), static_cast<int>(address.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
  std::printf("records: %d\n", records);

  struct Workload {
    const char* name;
    const char* first;   // field / column read as text
    const char* second;
  };
  double worst = 1e30;
  for (const Workload& w : {Workload{"text", "Name", "Address"}, Workload{"number+text", "ID", "Address"}}) {
    TField* a = data.FieldByName(w.first);
    TField* b = data.FieldByName(w.second);
    size_t ours = 0, peer = 0;
    double oursMs = BestOfThree(
        [&] {
          size_t bytes = 0;
          for (data.First(); !data.Eof(); data.Next()) bytes += a->GetAsString().size() + b->GetAsString().size();
          return bytes;
        },
        ours);
    std::string sql = std::string("select ") + w.first + ", " + w.second + " from t";
    double peerMs = BestOfThree(
        [&] {
          sqlite3_stmt* select = nullptr;
          Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr), db);
          size_t bytes = 0;
          while (sqlite3_step(select) == SQLITE_ROW) {
            sqlite3_column_text(select, 0);
            sqlite3_column_text(select, 1);
            bytes += static_cast<size_t>(sqlite3_column_bytes(select, 0) + sqlite3_column_bytes(select, 1));
          }
          sqlite3_finalize(select);
          return bytes;
        },
        peer);
    if (ours != peer) {
      std::fprintf(stderr, "%s: the walks read different text (%zu bytes against %zu)\n", w.name, ours, peer);
      return 1;
    }
    const double ratio = peerMs / oursMs;
    worst = std::min(worst, ratio);
    std::printf("%-12s vorlix %8.1f ms   sqlite %8.1f ms   (%zu bytes read)\n", w.name, oursMs, peerMs, ours);
    std::printf("ratio %s: %.2f\n", w.name, ratio);
  }
  sqlite3_close(db);
  std::printf("ratio: %.2f\n", worst);
  return 0;
}

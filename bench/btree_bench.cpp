// The B-tree record index against SQLite in the same run: 1,000,000 random inserts, then
// 1,000,000 point lookups of inserted keys, then one full scan in key order. Vorlix keeps an
// index on an integer column through the page manager and its cache, on 4 KB pages held in
// memory; SQLite keeps an in-memory table with an index on the same column. Prints each
// workload's times, "ratio WORKLOAD: R" (SQLite's time / Vorlix's; above 1 means Vorlix
// is faster) and last "ratio: R" for the worst workload.
//
//   btree_bench [count]      (default: 1000000)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/btree_record_index.h"

namespace {

// Pages kept as blocks in memory and lent to the page objects, as the in-memory database
// keeps its pages: a read copies nothing; a write copies only an image the page enlarged.
class TLendingPageManager : public TABSPageManager {
 public:
  TLendingPageManager() {
    PageSize = 4096;
    PageHeaderSize = 40;
    PageDataSize = PageSize - PageHeaderSize;
  }
  ~TLendingPageManager() override { CheckNoSessionPages(); }
  void AllocatePage(TABSPage* page) override {
    Integer no;
    if (!free_.empty()) {
      no = free_.back();
      free_.pop_back();
    } else {
      no = static_cast<Integer>(blocks_.size());
      blocks_.emplace_back(new Byte[PageSize]());
    }
    page->PageNo = no;
    page->BorrowBuffer(blocks_[static_cast<std::size_t>(no)].get());
    page->InitHeader();
    PageCount = static_cast<Integer>(blocks_.size());
  }
  void FreePage(Integer pageNo) override { free_.push_back(pageNo); }
  bool ReadPage(TABSPage* page) override {
    if (page->PageNo < 0 || page->PageNo >= static_cast<Integer>(blocks_.size())) return false;
    page->BorrowBuffer(blocks_[static_cast<std::size_t>(page->PageNo)].get());
    return true;
  }
  void WritePage(TABSPage* page) override {
    Byte* block = blocks_[static_cast<std::size_t>(page->PageNo)].get();
    if (page->OwnsBuffer) std::memcpy(block, page->GetBuffer(), PageSize);
  }

 private:
  std::vector<std::unique_ptr<Byte[]>> blocks_;  // the pages, by number
  std::vector<Integer> free_;                    // numbers given back
};

struct Times {
  double insert = 0, lookup = 0, scan = 0;
};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

Times RunVorlix(const std::vector<Integer>& keys, const std::vector<Integer>& probes) {
  TABSFieldDefs fields;
  TABSFieldDef* k = fields.AddFieldDef();
  k->Name = "K";
  k->SetDataType(atInteger, 0);
  fields.CalculateLayout();
  TLendingPageManager pm;
  TABSBTreeRecordIndex index(&pm, fields, nullptr);
  TABSIndexDef def;
  def.Name = "IX";
  def.Columns = {{"K", false, false, 20}};
  index.CreateIndex(0, def);
  Byte record[5] = {0};
  auto setKey = [&](Integer v) { std::memcpy(record + 1, &v, 4); };
  Times t;
  t.insert = bench::Seconds([&] {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      setKey(keys[i]);
      index.InsertKey(0, record, TABSRecordID{static_cast<Integer>(i + 1), 0});
    }
    pm.CommitSessionPages(0);
  });
  std::size_t found = 0;
  TABSKeyPath path;
  TABSRecordID id;
  t.lookup = bench::Seconds([&] {
    for (Integer probe : probes) {
      setKey(probe);
      if (index.Search(0, TABSIndexKeyCondition{record, 1, scEqual, false}, true, path)) {
        index.GetValueAtPath(0, path, id);
        ++found;
      }
    }
  });
  Check(found == probes.size(), "every probe found");
  std::size_t scanned = 0;
  Int64 sum = 0;
  t.scan = bench::Seconds([&] {
    for (bool more = index.FirstEntry(0, path); more; more = index.NextEntry(0, path)) {
      index.GetValueAtPath(0, path, id);
      sum += id.PageNo;
      ++scanned;
    }
  });
  Check(scanned == keys.size(), "the scan sees every entry");
  return t;
}

Times RunSQLite(const std::vector<Integer>& keys, const std::vector<Integer>& probes) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(":memory:", &db) == SQLITE_OK, "open");
  Check(sqlite3_exec(db, "CREATE TABLE t(k INTEGER); CREATE INDEX ix ON t(k);", nullptr, nullptr, nullptr) == SQLITE_OK,
        "create");
  Times t;
  sqlite3_stmt* stmt = nullptr;
  t.insert = bench::Seconds([&] {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO t(k) VALUES(?)", -1, &stmt, nullptr);
    for (Integer key : keys) {
      sqlite3_bind_int(stmt, 1, key);
      Check(sqlite3_step(stmt) == SQLITE_DONE, "insert");
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  std::size_t found = 0;
  t.lookup = bench::Seconds([&] {
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE k = ?", -1, &stmt, nullptr);
    for (Integer probe : probes) {
      sqlite3_bind_int(stmt, 1, probe);
      if (sqlite3_step(stmt) == SQLITE_ROW) ++found;
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
  });
  Check(found == probes.size(), "every probe found");
  std::size_t scanned = 0;
  t.scan = bench::Seconds([&] {
    sqlite3_prepare_v2(db, "SELECT rowid FROM t ORDER BY k", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      sqlite3_column_int64(stmt, 0);
      ++scanned;
    }
    sqlite3_finalize(stmt);
  });
  Check(scanned == keys.size(), "the scan sees every row");
  sqlite3_close(db);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  bench::Xorshift rng;
  std::vector<Integer> keys(count), probes(count);
  for (Integer& k : keys) k = static_cast<Integer>(rng.Next(2000000000u));
  for (Integer& p : probes) p = keys[rng.Next(static_cast<unsigned>(count))];

  const Times ours = RunVorlix(keys, probes);
  const Times peer = RunSQLite(keys, probes);
  const struct {
    const char* name;
    double ours, peer;
  } rows[] = {
      {"insert", ours.insert, peer.insert}, {"lookup", ours.lookup, peer.lookup}, {"scan", ours.scan, peer.scan}};
  std::printf(
      "%zu keys; Vorlix: B-tree index through the page manager (4 KB pages in memory); "
      "SQLite: in-memory table with an index\n",
      count);
  double worst = 1e300;
  for (const auto& r : rows) {
    const double ratio = r.peer / r.ours;
    std::printf("%-7s vorlix %8.3f s   sqlite %8.3f s\n", r.name, r.ours, r.peer);
    std::printf("ratio %s: %.2f\n", r.name, ratio);
    worst = std::min(worst, ratio);
  }
  std::printf("ratio: %.2f\n", worst);
  return 0;
}

// The engine's components against SQLite's C API in the same run, both on a database file
// in a fresh temporary directory and both flushing at commit: browsing a table with Next
// while reading three fields through TABSTable, and appending rows through Append/Post in one
// transaction, each the best of three rounds. Prints the times, "ratio WORKLOAD: R" for each (SQLite's time / Vorlix's;
// above 1 means Vorlix is faster) and last "ratio: R" for the worst.
//
//   components_bench [browse rows] [insert rows]      (default: 1000000 100000)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_table.h"
#include "platform/data/field.h"

namespace {

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "failed: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

std::string Name(std::size_t i) { return "name" + std::to_string(i % 9973); }

// Appends rows numbered from 0 through the component in one transaction.
void AppendRows(TABSTable& table, TABSDatabase& database, std::size_t count) {
  database.StartTransaction();
  TField* k = table.FieldByName("K");
  TField* v = table.FieldByName("V");
  TField* name = table.FieldByName("NAME");
  for (std::size_t i = 0; i < count; ++i) {
    table.Append();
    k->SetAsInteger(static_cast<Integer>(i));
    v->SetAsInteger(static_cast<Integer>(i % 1000));
    name->SetAsString(Name(i));
    table.Post();
  }
  database.Commit(true);
}

void CreateTable(const char* name) {
  TABSTable table(nullptr);
  table.SetDatabaseName("BENCH");
  table.SetTableName(name);
  table.FieldDefs()->Add("K", ftInteger);
  table.FieldDefs()->Add("V", ftInteger);
  table.FieldDefs()->Add("NAME", ftString, 20);
  table.CreateTable();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t browseRows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const std::size_t insertRows = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
  char dirTemplate[] = "/tmp/vorlix_components_XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string ourFile = std::string(dir) + "/bench.abs", peerFile = std::string(dir) + "/bench.sqlite";
  TABSDatabase database(nullptr);
  database.SetDatabaseName("BENCH");
  database.SetDatabaseFileName(ourFile.c_str());
  database.CreateDatabase();
  database.Open();
  CreateTable("BROWSE");
  {
    TABSTable fill(nullptr);
    fill.SetDatabaseName("BENCH");
    fill.SetTableName("BROWSE");
    fill.Open();
    AppendRows(fill, database, browseRows);
  }

  sqlite3* db = nullptr;
  Check(sqlite3_open(peerFile.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db,
        "pragmas");
  Check(sqlite3_exec(db, "CREATE TABLE browse (K INTEGER, V INTEGER, NAME TEXT)", nullptr, nullptr, nullptr), db,
        "create");
  {
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO browse VALUES (?, ?, ?)", -1, &insert, nullptr), db, "prepare");
    for (std::size_t i = 0; i < browseRows; ++i) {
      const std::string name = Name(i);
      sqlite3_bind_int(insert, 1, static_cast<int>(i));
      sqlite3_bind_int(insert, 2, static_cast<int>(i % 1000));
      sqlite3_bind_text(insert, 3, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      Check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  }

  std::printf("browse %zu rows reading three fields, append %zu rows in one transaction; Vorlix: TABSTable on "
              "a database file; SQLite: prepared statements on a file (journal_mode=DELETE, synchronous=FULL)\n",
              browseRows, insertRows);
  double worst = 1e300;
  auto report = [&](const char* name, double ours, double peer) {
    const double ratio = peer / ours;
    std::printf("%-7s vorlix %8.3f s   sqlite %8.3f s\n", name, ours, peer);
    std::printf("ratio %s: %.2f\n", name, ratio);
    worst = std::min(worst, ratio);
  };

  // Each workload runs kRounds times, ours and the peer's in turn (the first to go alternating),
  // and the best time of each side counts: a neighbour's burst of work or a slow flush then
  // lands on one round instead of deciding the ratio.
  const int rounds = std::getenv("VORLIX_BENCH_SMOKE") != nullptr ? 1 : 3;
  auto best = [&](int round, double& ours, double& peer, auto&& runOurs, auto&& runPeer) {
    double a, b;
    if (round % 2 == 0) {
      a = bench::Seconds(runOurs);
      b = bench::Seconds(runPeer);
    } else {
      b = bench::Seconds(runPeer);
      a = bench::Seconds(runOurs);
    }
    ours = round == 0 ? a : std::min(ours, a);
    peer = round == 0 ? b : std::min(peer, b);
  };

  // Browse.
  TABSTable browse(nullptr);
  browse.SetDatabaseName("BENCH");
  browse.SetTableName("BROWSE");
  browse.Open();
  TField* k = browse.FieldByName("K");
  TField* v = browse.FieldByName("V");
  TField* name = browse.FieldByName("NAME");
  double browseOurs = 0, browsePeer = 0;
  for (int round = 0; round < rounds; ++round) {
    long long oursSum = 0, peerSum = 0;
    std::size_t oursRows = 0, peerRows = 0;
    best(
        round, browseOurs, browsePeer,
        [&] {
          for (browse.First(); !browse.Eof(); browse.Next()) {
            oursSum += k->GetAsInteger() + v->GetAsInteger() + static_cast<long long>(name->GetAsString().size());
            ++oursRows;
          }
        },
        [&] {
          sqlite3_stmt* query = nullptr;
          Check(sqlite3_prepare_v2(db, "SELECT K, V, NAME FROM browse", -1, &query, nullptr), db, "prepare browse");
          while (sqlite3_step(query) == SQLITE_ROW) {
            peerSum += sqlite3_column_int(query, 0) + sqlite3_column_int(query, 1) +
                       static_cast<long long>(
                           std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 2))).size());
            ++peerRows;
          }
          sqlite3_finalize(query);
        });
    if (oursRows != peerRows || oursSum != peerSum) {
      std::fprintf(stderr, "browse: Vorlix %zu rows (sum %lld), SQLite %zu rows (sum %lld)\n", oursRows, oursSum,
                   peerRows, peerSum);
      return 1;
    }
  }
  report("browse", browseOurs, browsePeer);
  browse.Close();

  // Append in one transaction, each round into a fresh table.
  double insertOurs = 0, insertPeer = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string table = "APPENDED" + std::to_string(round);
    CreateTable(table.c_str());
    Check(sqlite3_exec(db, ("CREATE TABLE " + table + " (K INTEGER, V INTEGER, NAME TEXT)").c_str(), nullptr,
                       nullptr, nullptr),
          db, "create");
    TABSTable appended(nullptr);
    appended.SetDatabaseName("BENCH");
    appended.SetTableName(table.c_str());
    appended.Open();
    best(
        round, insertOurs, insertPeer, [&] { AppendRows(appended, database, insertRows); },
        [&] {
          Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
          sqlite3_stmt* insert = nullptr;
          Check(sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES (?, ?, ?)").c_str(), -1, &insert, nullptr),
                db, "prepare");
          for (std::size_t i = 0; i < insertRows; ++i) {
            const std::string text = Name(i);
            sqlite3_bind_int(insert, 1, static_cast<int>(i));
            sqlite3_bind_int(insert, 2, static_cast<int>(i % 1000));
            sqlite3_bind_text(insert, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            Check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
          }
          sqlite3_finalize(insert);
          Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        });
    if (static_cast<std::size_t>(appended.GetRecordCount()) != insertRows) {
      std::fprintf(stderr, "append: Vorlix holds %d rows, expected %zu\n", appended.GetRecordCount(), insertRows);
      return 1;
    }
    appended.Close();
  }
  report("append", insertOurs, insertPeer);

  std::printf("ratio: %.2f\n", worst);
  sqlite3_close(db);
  database.Close();
  std::remove(ourFile.c_str());
  std::remove(peerFile.c_str());
  rmdir(dir);
  return 0;
}

// The engine's components against SQLite's C API in the same run: browsing a table with
// Next while reading three fields through TABSTable, and appending rows through Append/Post
// in one transaction. Until database files open through the local session, both sides work
// in memory (Vorlix on "MEMORY", SQLite on ":memory:"). Prints the times, "ratio WORKLOAD: R"
// for each (SQLite's time / Vorlix's; above 1 means Vorlix is faster) and last "ratio: R"
// for the worst.
//
//   components_bench [browse rows] [insert rows]      (default: 1000000 100000)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "platform/data/field.h"

namespace {

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "failed: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

std::string Name(std::size_t i) { return "name" + std::to_string(i % 9973); }

// The browse table filled through the cursor (the fill is not measured).
void FillThroughCursor(const char* table, std::size_t count) {
  TABSLocalSession session;
  session.DatabaseName = "MEMORY";
  session.SetConnected(true);
  TABSLocalCursor cursor;
  cursor.Session = &session;
  cursor.TableName = table;
  cursor.InMemory = true;
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  cursor.Open(fields, indexes, constraints);
  cursor.LoadStructure();
  cursor.CurrentRecord = cursor.AllocRecordBuffer();
  session.StartTransaction();
  for (std::size_t i = 0; i < count; ++i) {
    cursor.InitRecordBuffer(cursor.CurrentRecord, true);
    TABSVariant k, v, text;
    k.SetAsInteger(static_cast<Integer>(i));
    cursor.SetFieldValue(k, 0, nullptr, true);
    v.SetAsInteger(static_cast<Integer>(i % 1000));
    cursor.SetFieldValue(v, 1, nullptr, true);
    text.SetAsString(Name(i));
    cursor.SetFieldValue(text, 2, nullptr, true);
    cursor.PostRecord(true);
  }
  session.Commit(false);
  cursor.FreeRecordBuffer(cursor.CurrentRecord);
  cursor.Close();
}

void CreateTable(const char* name) {
  TABSTable table(nullptr);
  table.SetDatabaseName("MEMORY");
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
  CreateTable("BROWSE");
  CreateTable("APPENDED");
  FillThroughCursor("BROWSE", browseRows);

  sqlite3* db = nullptr;
  Check(sqlite3_open(":memory:", &db), db, "open");
  Check(sqlite3_exec(db, "CREATE TABLE browse (K INTEGER, V INTEGER, NAME TEXT);"
                         "CREATE TABLE appended (K INTEGER, V INTEGER, NAME TEXT)",
                     nullptr, nullptr, nullptr),
        db, "create");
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
              "MEMORY; SQLite: prepared statements on :memory:\n",
              browseRows, insertRows);
  double worst = 1e300;
  auto report = [&](const char* name, double ours, double peer) {
    const double ratio = peer / ours;
    std::printf("%-7s vorlix %8.3f s   sqlite %8.3f s\n", name, ours, peer);
    std::printf("ratio %s: %.2f\n", name, ratio);
    worst = std::min(worst, ratio);
  };

  // Browse.
  TABSTable browse(nullptr);
  browse.SetDatabaseName("MEMORY");
  browse.SetTableName("BROWSE");
  browse.Open();
  long long oursSum = 0, peerSum = 0;
  std::size_t oursRows = 0, peerRows = 0;
  TField* k = browse.FieldByName("K");
  TField* v = browse.FieldByName("V");
  TField* name = browse.FieldByName("NAME");
  const double browseOurs = bench::Seconds([&] {
    for (browse.First(); !browse.Eof(); browse.Next()) {
      oursSum += k->GetAsInteger() + v->GetAsInteger() + static_cast<long long>(name->GetAsString().size());
      ++oursRows;
    }
  });
  const double browsePeer = bench::Seconds([&] {
    sqlite3_stmt* query = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT K, V, NAME FROM browse", -1, &query, nullptr), db, "prepare browse");
    while (sqlite3_step(query) == SQLITE_ROW) {
      peerSum += sqlite3_column_int(query, 0) + sqlite3_column_int(query, 1) +
                 static_cast<long long>(std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 2))).size());
      ++peerRows;
    }
    sqlite3_finalize(query);
  });
  if (oursRows != peerRows || oursSum != peerSum) {
    std::fprintf(stderr, "browse: Vorlix %zu rows (sum %lld), SQLite %zu rows (sum %lld)\n", oursRows, oursSum,
                 peerRows, peerSum);
    return 1;
  }
  report("browse", browseOurs, browsePeer);
  browse.Close();

  // Append in one transaction.
  TABSTable appended(nullptr);
  appended.SetDatabaseName("MEMORY");
  appended.SetTableName("APPENDED");
  appended.Open();
  TABSDatabase* database = appended.Database();
  const double insertOurs = bench::Seconds([&] {
    database->StartTransaction();
    TField* ak = appended.FieldByName("K");
    TField* av = appended.FieldByName("V");
    TField* an = appended.FieldByName("NAME");
    for (std::size_t i = 0; i < insertRows; ++i) {
      appended.Append();
      ak->SetAsInteger(static_cast<Integer>(i));
      av->SetAsInteger(static_cast<Integer>(i % 1000));
      an->SetAsString(Name(i));
      appended.Post();
    }
    database->Commit(true);
  });
  const double insertPeer = bench::Seconds([&] {
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO appended VALUES (?, ?, ?)", -1, &insert, nullptr), db, "prepare");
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
  report("append", insertOurs, insertPeer);
  appended.Close();

  std::printf("ratio: %.2f\n", worst);
  sqlite3_close(db);
  return 0;
}

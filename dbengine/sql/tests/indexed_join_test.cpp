// An inner join one of whose tables is many times larger than the other input's rows finds
// that table's rows through an index of it, from the index's keys alone when the query
// reads no other field of the table. Whatever road it takes, the join gives the rows, their
// order and their types that reading the whole table gives: on the in-memory database, on a
// database file inside a transaction that changed the indexed keys, and on a file shared by
// several sessions, one of which changes it between the joins of another.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "platform/rtl/files.h"

namespace {

using Query = std::function<TABSCursor*(const std::string&)>;

// The result's column types, then its rows.
std::string Typed(TABSCursor* cursor) {
  if (cursor == nullptr) return "-";
  std::string types;
  for (Integer i = 0; i < cursor->FieldDefs.Count(); ++i) {
    const TABSFieldDef* f = cursor->FieldDefs.GetFieldDef(i);
    types += std::to_string(f->AdvancedType) + "/" + std::to_string(f->Size) + " ";
  }
  return types + ": " + TSQLDatabase::Rows(*cursor);
}

// Outer tables of 1,500 rows keyed by integers of several widths, with repeated, negative
// and NULL keys, under an ascending, a descending, a two-column and a text index; inner
// tables of a few rows with keys found many times, once, never, NULL and past the width of
// the outer key, and one of a fifth as many rows as the outer table.
std::string Fill(const std::function<std::string(const std::string&)>& run) {
  std::string out = run(
      "CREATE TABLE T (ID INTEGER, K INTEGER, S VARCHAR(10), N LARGEINT, B SMALLINT);"
      "CREATE TABLE TD (ID INTEGER, K INTEGER); CREATE TABLE TM (ID INTEGER, K INTEGER);"
      "CREATE TABLE U (ID INTEGER, W INTEGER); CREATE TABLE UB (ID INTEGER, W INTEGER);"
      "CREATE TABLE UL (N LARGEINT, W INTEGER);"
      "CREATE TABLE UT (S VARCHAR(10), W INTEGER)");
  const char* texts[] = {"'a'", "'A'", "'b'", "NULL", "'B'", "'ab'", "'c'"};
  std::string t = "INSERT INTO T VALUES ", td = "INSERT INTO TD VALUES ", tm = "INSERT INTO TM VALUES ";
  for (int i = 0; i < 1500; ++i) {
    const std::string id = i % 97 == 5 ? "NULL" : std::to_string((i * 37) % 700 - 100);
    const std::string k = std::to_string(i % 7);
    const std::string sep = i ? ", (" : "(";
    const std::string n = i % 89 == 3 ? "NULL" : std::to_string((i % 600) * 7919LL - 300);
    t += sep + id + ", " + k + ", " + texts[i % 7] + ", " + n + ", " + std::to_string(i % 400 - 50) + ")";
    td += sep + id + ", " + k + ")";
    tm += sep + id + ", " + k + ")";
  }
  std::string ub = "INSERT INTO UB VALUES ";
  for (int i = 0; i < 300; ++i)
    ub += (i ? ", (" : "(") + (i % 41 == 7 ? std::string("NULL") : std::to_string((i * 7) % 900 - 150)) + ", " +
          std::to_string(i) + ")";
  out += run(t) + run(td) + run(tm) + run(ub);
  out += run(
      "INSERT INTO U VALUES (5, 1), (-100, 2), (599, 3), (NULL, 4), (5, 5), (600, 6), (-101, 7), (0, 8), (77, 9),"
      "(123, 10), (77, 11), (346, 12), (2147483647, 13);"
      "INSERT INTO UL VALUES (4294967301, 1), (5, 2), (-300, 3), (NULL, 4), (7619, 5), (-2147483748, 6), (7619, 7),"
      "(4744081, 8);"
      "INSERT INTO UT VALUES ('a', 1), ('B', 2), (NULL, 3), ('ab', 4), ('zz', 5);"
      "CREATE INDEX IX_T_ID ON T (ID); CREATE INDEX IX_T_N ON T (N); CREATE INDEX IX_T_B ON T (B);"
      "CREATE INDEX IX_T_S ON T (S); CREATE INDEX IX_TD ON TD (ID DESC); CREATE INDEX IX_TM ON TM (ID, K)");
  return out;
}

// Every join twice, through the index and through the whole table: the same text.
void ExpectSameBothWays(const Query& run, const std::string& where) {
  const char* queries[] = {
      "SELECT T.ID, U.W FROM T, U WHERE T.ID = U.ID",
      "SELECT U.W, T.ID, U.ID FROM T, U WHERE U.ID = T.ID",
      "SELECT T.ID, T.S, T.N, U.W FROM T, U WHERE T.ID = U.ID",
      "SELECT U.W FROM T, U WHERE T.ID = U.ID",
      "SELECT * FROM T, U WHERE T.ID = U.ID",
      "SELECT T.ID + 1, U.W FROM T, U WHERE T.ID = U.ID",
      "SELECT T.ID, U.W FROM T, U WHERE T.ID = U.ID ORDER BY T.K, U.W",
      "SELECT DISTINCT T.ID FROM T, U WHERE T.ID = U.ID",
      "SELECT T.ID, U.W FROM T, U WHERE T.ID = U.ID AND T.K < U.W",
      "SELECT TOP 5 T.ID, U.W FROM T, U WHERE T.ID = U.ID",
      "SELECT T.K, COUNT(*), SUM(U.W) FROM T, U WHERE T.ID = U.ID GROUP BY T.K",
      "SELECT T.ID, U.W FROM T JOIN U ON T.ID = U.ID",
      "SELECT TD.ID, U.W FROM TD, U WHERE TD.ID = U.ID",
      "SELECT TM.ID, TM.K, U.W FROM TM, U WHERE TM.ID = U.ID",
      "SELECT TM.ID, U.W FROM TM, U WHERE TM.ID = U.ID",
      "SELECT T.N, UL.W FROM T, UL WHERE T.N = UL.N",
      "SELECT T.ID, UL.N, UL.W FROM T, UL WHERE T.ID = UL.N",
      "SELECT T.B, U.ID, U.W FROM T, U WHERE T.B = U.ID",
      "SELECT T.S, UT.W FROM T, UT WHERE T.S = UT.S",
      // Many inner rows: rows from the index's keys still, records read no longer.
      "SELECT T.ID, UB.W FROM T, UB WHERE T.ID = UB.ID",
      "SELECT T.ID, T.K, UB.W FROM T, UB WHERE T.ID = UB.ID",
      // The large table second: its records of each key of the first, in its order.
      "SELECT T.ID, U.W FROM U, T WHERE U.ID = T.ID",
      "SELECT U.W, T.ID, T.S, T.N FROM U, T WHERE T.ID = U.ID",
      "SELECT * FROM U, T WHERE U.ID = T.ID",
      "SELECT U.W, T.ID FROM U, T WHERE U.ID = T.ID AND U.W > 3",
      "SELECT U.W, T.ID FROM U, T WHERE U.ID = T.ID AND T.K < U.W",
      "SELECT T.ID * 2, U.W FROM U, T WHERE U.ID = T.ID ORDER BY U.W DESC",
      "SELECT DISTINCT T.ID FROM U, T WHERE U.ID = T.ID",
      "SELECT TOP 4 U.W, T.ID FROM U JOIN T ON U.ID = T.ID",
      "SELECT Q.W, T.ID FROM (SELECT ID, W FROM U WHERE W > 2) Q, T WHERE Q.ID = T.ID",
      "SELECT UL.W, T.ID FROM UL, T WHERE UL.N = T.ID",
      "SELECT UL.W, T.N FROM UL, T WHERE UL.N = T.N",
      "SELECT U.W, T.B FROM U, T WHERE U.ID = T.B",
      "SELECT U.W, TD.ID FROM U, TD WHERE U.ID = TD.ID",
      "SELECT U.W, TM.ID, TM.K FROM U, TM WHERE U.ID = TM.ID",
      "SELECT UB.W, T.ID FROM UB, T WHERE UB.ID = T.ID",
      "SELECT UB.W, T.ID, T.K FROM UB, T WHERE UB.ID = T.ID",
      "SELECT U.W, T.ID FROM U LEFT JOIN T ON U.ID = T.ID",
      "SELECT U.W, T.ID, T.S FROM U LEFT JOIN T ON T.ID = U.ID",
      "SELECT U.W, T.ID FROM U LEFT JOIN T ON U.ID = T.ID WHERE T.ID IS NULL OR T.K > 2",
      "SELECT UL.N, T.ID, T.B FROM UL LEFT JOIN T ON UL.N = T.ID",
  };
  for (const char* sql : queries) {
    IndexedJoins = true;
    const std::string indexed = Typed(run(sql));
    IndexedJoins = false;
    const std::string scanned = Typed(run(sql));
    IndexedJoins = true;
    EXPECT_NE(scanned.find(':'), scanned.size() - 2) << where << ": " << sql << " finds no rows";
    EXPECT_EQ(indexed, scanned) << where << ": " << sql;
  }
}

// Keys moved, records deleted and new ones written into the room they left.
constexpr const char* kChanges =
    "UPDATE T SET ID = ID + 1 WHERE K = 3; DELETE FROM T WHERE K = 5; DELETE FROM TD WHERE K = 2;"
    "INSERT INTO T VALUES (5, 9, 'n', 7619, 5), (77, 9, 'm', NULL, 77);"
    "INSERT INTO TD VALUES (599, 9), (-100, 9)";

class TIndexedJoins : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-indexedjoin-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    DeleteFile(dir_ + "/j.abs");
    RemoveDir(dir_);
  }
  // A session of the file (created by the first).
  std::unique_ptr<TABSLocalSession> Connect(bool multiUser, bool create) {
    auto session = std::make_unique<TABSLocalSession>();
    session->DatabaseName = "JOINS";
    session->DatabaseFileName = dir_ + "/j.abs";
    session->PageSize = 1024;  // small pages: trees of many leaves and levels
    session->MultiUser = multiUser;
    session->SessionName = create ? "FIRST" : "SECOND";
    if (create) session->CreateDatabase();
    session->SetConnected(true);
    return session;
  }
  static Query RunOn(TABSSQLProcessor& processor) {
    return [&processor](const std::string& sql) {
      processor.SetSQLText(sql.c_str());
      return processor.Execute();
    };
  }
  static std::function<std::string(const std::string&)> Exec(TABSSQLProcessor& processor) {
    return [&processor](const std::string& sql) {
      processor.SetSQLText(sql.c_str());
      processor.Execute();
      return std::string();
    };
  }

  std::string dir_;
};

TEST_F(TIndexedJoins, GiveTheRowsOfAWholeTableReadInMemory) {
  TSQLDatabase memory;
  ASSERT_EQ(Fill([&](const std::string& sql) { return memory.Run(sql) == "-" ? "" : memory.lastMessage; }), "");
  ExpectSameBothWays(RunOn(*memory.processor), "memory");
  ASSERT_EQ(memory.Run(kChanges), "-") << memory.lastMessage;
  ExpectSameBothWays(RunOn(*memory.processor), "memory, changed");
}

TEST_F(TIndexedJoins, GiveTheRowsOfAWholeTableReadOnAFileInATransaction) {
  auto session = Connect(false, true);
  TABSSQLProcessor processor(*session);
  Fill(Exec(processor));
  ExpectSameBothWays(RunOn(processor), "file");
  session->StartTransaction();
  Exec(processor)(kChanges);
  ExpectSameBothWays(RunOn(processor), "file, changed in a transaction");
  session->Rollback();
  ExpectSameBothWays(RunOn(processor), "file, rolled back");
}

TEST_F(TIndexedJoins, GiveTheRowsOfAWholeTableReadOnAFileOfSeveralSessions) {
  auto second = Connect(true, true);
  TABSSQLProcessor writer(*second);
  Fill(Exec(writer));
  auto first = Connect(true, false);
  TABSSQLProcessor reader(*first);
  ExpectSameBothWays(RunOn(reader), "multi-user file");
  Exec(writer)(kChanges);
  ExpectSameBothWays(RunOn(reader), "multi-user file, changed by another session");
}

}  // namespace

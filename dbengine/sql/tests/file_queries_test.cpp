// Queries over tables of a database file give the rows, in the order, that the same queries
// give over the same tables in memory: the operators take other roads for tables of a file
// (grouping from a sorted copy, probing an index for a join), and those roads must not show.
// Rows of equal keys are made to matter: FLOAT sums whose value depends on the order they
// are added in, and texts that differ only in letter case.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "dbengine/sql/tests/sql_test_database.h"
#include "platform/rtl/files.h"

namespace {

class TFileQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-filequeries-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    file_.DatabaseName = "FILEQ";
    file_.DatabaseFileName = dir_ + "/q.abs";
    file_.PageSize = 1024;
    file_.CreateDatabase();
    file_.SetConnected(true);
    onFile_ = std::make_unique<TABSSQLProcessor>(file_);
    // Both databases get the same rows in the same order.
    std::string fill =
        "CREATE TABLE T (ID INTEGER, K INTEGER, F FLOAT, S VARCHAR(10), N LARGEINT); CREATE INDEX IX_T_ID ON T (ID); "
        "CREATE TABLE U (ID INTEGER, W INTEGER); CREATE INDEX IX_U_ID ON U (ID); "
        "CREATE TABLE V (ID INTEGER, W INTEGER); CREATE TABLE X (ID FLOAT, W INTEGER);"
        "INSERT INTO X VALUES (2.0, 1); INSERT INTO X VALUES (2.5, 2); INSERT INTO X VALUES (7, 3);"
        "INSERT INTO X VALUES (NULL, 4); INSERT INTO X VALUES (99, 5);"
        // Keys next to each other up to the last of T's index and past it, one repeated.
        "CREATE TABLE Y (ID INTEGER, W INTEGER); INSERT INTO Y VALUES (39, 1); INSERT INTO Y VALUES (3, 2);"
        "INSERT INTO Y VALUES (36, 3); INSERT INTO Y VALUES (40, 4); INSERT INTO Y VALUES (38, 5);"
        "INSERT INTO Y VALUES (37, 6); INSERT INTO Y VALUES (39, 7);";
    const char* floats[] = {"1e16", "1", "-1e16", "1", "2.5", "-2.5", "1e-3", "3"};
    const char* texts[] = {"'a'", "'A'", "'b'", "NULL", "'B'", "'a'", "'c'"};
    for (int i = 0; i < 60; ++i) {
      const int id = (i * 37) % 61 % 40;  // some twice
      const std::string k = i % 11 == 0 ? "NULL" : std::to_string(i % 5);
      // Negative numbers and numbers past 32 bits among the keys.
      const std::string n = i % 13 == 5 ? "NULL" : std::to_string((i % 7 - 3) * 3000000000LL);
      fill += "INSERT INTO T VALUES (" + std::to_string(id) + ", " + k + ", " + floats[i % 8] + ", " + texts[i % 7] +
              ", " + n + ");";
    }
    for (int i = 0; i < 25; ++i) {
      const std::string id = i % 9 == 4 ? "NULL" : std::to_string((i * 13) % 70);
      fill += "INSERT INTO U VALUES (" + id + ", " + std::to_string(i) + ");";
      fill += "INSERT INTO V VALUES (" + std::to_string(i % 3) + ", " + std::to_string(i) + ");";
    }
    EXPECT_EQ(memory_.Run(fill.c_str()), "-");
    EXPECT_EQ(OnFile(fill), "-");
  }
  void TearDown() override {
    onFile_.reset();
    file_.SetConnected(false);
    DeleteFile(dir_ + "/q.abs");
    RemoveDir(dir_);
  }
  std::string OnFile(const std::string& sql) {
    try {
      onFile_->SetSQLText(sql.c_str());
      TABSCursor* cursor = onFile_->Execute();
      return cursor == nullptr ? "-" : TSQLDatabase::Rows(*cursor);
    } catch (const EABSException& e) {
      return "error " + std::to_string(e.NativeError);
    }
  }

  TSQLDatabase memory_;
  TABSLocalSession file_;
  std::unique_ptr<TABSSQLProcessor> onFile_;
  std::string dir_;
};

TEST_F(TFileQueries, GiveTheRowsOfTheSameQueriesInMemory) {
  const char* queries[] = {
      "SELECT K, COUNT(*), SUM(F), MIN(S), MAX(ID) FROM T GROUP BY K",
      "SELECT S, COUNT(*), SUM(F) FROM T GROUP BY S",
      "SELECT K, S, SUM(F) FROM T GROUP BY K, S",
      "SELECT K, SUM(F) FROM T WHERE ID < 30 GROUP BY K",
      "SELECT K, SUM(F) FROM T WHERE ID >= 10 AND ID < 40 AND F > 0 GROUP BY K HAVING COUNT(*) > 1",
      "SELECT K + 1 AS X, COUNT(*) FROM T GROUP BY X",
      "SELECT N, COUNT(*), SUM(F), MAX(S) FROM T GROUP BY N",
      "SELECT N, K, SUM(F) FROM T GROUP BY N, K",
      "SELECT K, N, SUM(F) FROM T WHERE ID > 5 GROUP BY K, N HAVING SUM(F) > 0",
      "SELECT TOP 2 N, SUM(F) FROM T GROUP BY N",
      "SELECT T.ID, T.S, Y.W FROM T, Y WHERE T.ID = Y.ID",
      "SELECT T.ID, Y.W FROM T, Y WHERE T.ID = Y.ID AND Y.W <> 6",
      "SELECT T.ID, T.F, V.W FROM T, V WHERE T.ID = V.ID AND V.W < 7",
      "SELECT K, SUM(F) FROM T GROUP BY K ORDER BY 2, K",
      "SELECT S, ID FROM T ORDER BY S, ID",
      "SELECT DISTINCT K FROM T",
      "SELECT T.ID, T.K, U.W FROM T, U WHERE T.ID = U.ID",
      "SELECT T.ID, U.W FROM U, T WHERE U.ID = T.ID",
      "SELECT T.ID, U.W FROM T, U WHERE T.ID = U.ID AND U.W > 5 AND T.K < 3",
      "SELECT T.ID, V.W FROM T, V WHERE T.ID = V.ID",
      "SELECT T.ID, U.W FROM T JOIN U ON T.ID = U.ID",
      "SELECT T.ID, U.W FROM T LEFT JOIN U ON T.ID = U.ID",
      "SELECT T.ID, U.W FROM T, U WHERE T.K = U.ID",
      // Few inner rows: the table's matching rows are found through its index.
      "SELECT T.ID, T.F, U.W FROM T, U WHERE T.ID = U.ID AND U.W < 5",
      "SELECT T.ID, T.S, V.W FROM T, V WHERE T.ID = V.ID AND V.W < 6",
      "SELECT T.ID, X.ID, X.W FROM T, X WHERE T.ID = X.ID",
      "SELECT TOP 3 T.ID, V.W FROM T, V WHERE T.ID = V.ID AND V.W < 6",
      "SELECT T.K, COUNT(*) FROM T, V WHERE T.ID = V.ID AND V.W < 6 GROUP BY T.K",
  };
  for (const char* sql : queries) {
    const std::string expected = memory_.Run(sql);
    EXPECT_EQ(expected.rfind("error", 0), std::string::npos) << sql << ": " << expected;
    EXPECT_EQ(OnFile(sql), expected) << sql;
  }
}

}  // namespace

// Result tables take each row's columns as the rows give them: numbers of every fixed-size
// type with nulls, a missing side of an outer join, and a column whose inputs differ in type
// (INTEGER rows under a union's LARGEINT column). Texts, wide texts and BLOBs taken from a
// table's record as they stand, in memory and in a database file, and results of many rows.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

struct ResultCase {
  const char* Query;
  const char* Rows;
};

TEST(ResultColumns, RowsCarryTheirValues) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE A (ID INTEGER, S SMALLINT, L LARGEINT, F FLOAT, W WORD); "
                   "CREATE TABLE B (ID INTEGER, V INTEGER); "
                   "INSERT INTO A VALUES (1, -32768, 9000000000000000000, 2.5, 65535); "
                   "INSERT INTO A VALUES (2, NULL, NULL, NULL, NULL); "
                   "INSERT INTO A VALUES (3, 7, -3000000000, -0.25, 0); "
                   "INSERT INTO B VALUES (1, 10); INSERT INTO B VALUES (3, NULL)"),
            "-");
  const ResultCase cases[] = {
      {"SELECT ID, S, L, F, W FROM A ORDER BY ID",
       "1|-32768|9000000000000000000|2.5|65535;2|null|null|null|null;3|7|-3000000000|-0.25|0"},
      {"SELECT A.ID, B.V, A.S FROM A LEFT OUTER JOIN B ON A.ID = B.ID ORDER BY A.ID", "1|10|-32768;2|null|null;3|null|7"},
      {"SELECT B.V, A.L FROM B RIGHT OUTER JOIN A ON A.ID = B.ID ORDER BY A.L",
       "null|null;null|-3000000000;10|9000000000000000000"},
      {"SELECT L FROM A UNION ALL SELECT ID FROM B ORDER BY 1", "null;-3000000000;1;3;9000000000000000000"},
      {"SELECT DISTINCT S FROM A ORDER BY S", "null;-32768;7"},
  };
  for (const ResultCase& c : cases) EXPECT_EQ(db.Run(c.Query), c.Rows) << c.Query;
}

// Runs the same statements on the in-memory database and on a database file.
class ResultTexts : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) return;
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-resulttexts-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    TABSLocalSession creator;
    creator.DatabaseName = "RESULTTEXTS";
    creator.DatabaseFileName = dir_ + "/r.abs";
    creator.CreateDatabase();
    file_ = std::make_unique<TSQLFileConnection>(dir_ + "/r.abs", "RESULTTEXTS");
  }
  void TearDown() override {
    if (!GetParam()) return;
    file_.reset();
    std::remove((dir_ + "/r.abs").c_str());
    rmdir(dir_.c_str());
  }
  std::string Run(const std::string& sql) { return file_ ? file_->Run(sql) : memory_.Run(sql.c_str()); }

  TSQLDatabase memory_;
  std::string dir_;
  std::unique_ptr<TSQLFileConnection> file_;
};

TEST_P(ResultTexts, TextsAndBlobsKeepTheirValues) {
  // A text that fills its field, an empty one and a null one; GBK text; a wide text that
  // fills its field; BLOBs; a key repeated (its rows keep the order they were written in).
  ASSERT_EQ(Run("CREATE TABLE T (ID INTEGER, K INTEGER, V VARCHAR(4), W WIDESTRING(3), B MEMO, F FLOAT); "
                "CREATE INDEX T_ID ON T (ID); CREATE INDEX T_K ON T (K); "
                "INSERT INTO T VALUES (1, 7, 'abcd', 'xyz', 'blob one', 1.5); "
                "INSERT INTO T VALUES (2, 5, NULL, NULL, NULL, NULL); "
                "INSERT INTO T VALUES (3, 7, '', 'q', 'b', -2); "
                "INSERT INTO T VALUES (4, 5, 'a\x81\x61', '', NULL, 0.25); "
                "INSERT INTO T VALUES (5, 7, 'ab', 'uv', 'tail', 3)"),
            "-");
  ASSERT_EQ(Run("UPDATE T SET V = 'z' WHERE ID = 1"), "-");  // a shorter text over a longer one
  struct Case {
    const char* Query;
    const char* Rows;
  };
  const Case cases[] = {
      {"SELECT V, W, CASE WHEN B IS NULL THEN 0 ELSE 1 END, F, ID FROM T WHERE ID BETWEEN 1 AND 5",
       "z|xyz|1|1.5|1;null|null|0|null|2;|q|1|-2|3;a\x81\x61||0|0.25|4;ab|uv|1|3|5"},
      {"SELECT ID, V, W FROM T WHERE K IN (7, 5) ORDER BY K", "2|null|null;4|a\x81\x61|;1|z|xyz;3||q;5|ab|uv"},
      {"SELECT V, ID FROM T WHERE K >= 5 ORDER BY K DESC", "z|1;|3;ab|5;null|2;a\x81\x61|4"},
      // (Ranges whose rows are tested as they are found, read in the index's order.)
      {"SELECT ID, V FROM T WHERE K <= 7 ORDER BY K DESC", "1|z;3|;5|ab;2|null;4|a\x81\x61"},
      {"SELECT W, V FROM T WHERE ID < 4 ORDER BY ID", "xyz|z;null|null;q|"},
      {"SELECT DISTINCT W FROM T WHERE ID > 0 ORDER BY W", "null;;q;uv;xyz"},
      {"SELECT COUNT(*) FROM T WHERE V = 'z' AND W = 'xyz'", "1"},
      // (A result with a BLOB column takes its rows one by one.)
      {"SELECT V, W, CASE WHEN B IS NULL THEN 0 ELSE 1 END FROM (SELECT B, V, W FROM T WHERE ID BETWEEN 3 AND 5) D",
       "|q|1;a\x81\x61||0;ab|uv|1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.Query), c.Rows) << c.Query;
}

TEST_P(ResultTexts, ManyRowsKeepTheirOrder) {
  std::string fill = "CREATE TABLE M (ID INTEGER, S VARCHAR(8)); CREATE INDEX M_ID ON M (ID);";
  std::string expected;
  for (int i = 0; i < 700; ++i) {
    fill += "INSERT INTO M VALUES (" + std::to_string(i % 350) + ", 's" + std::to_string(i) + "');";
  }
  ASSERT_EQ(Run(fill), "-");
  // Rows of equal keys in the order they were written: i and i + 350 share a key.
  for (int id = 0; id < 350; ++id)
    expected += (id ? ";" : "") + std::to_string(id) + "|s" + std::to_string(id) + ";" + std::to_string(id) + "|s" +
                std::to_string(id + 350);
  EXPECT_EQ(Run("SELECT ID, S FROM M WHERE ID >= 0 ORDER BY ID"), expected);
  EXPECT_EQ(Run("SELECT COUNT(*) FROM (SELECT S FROM M WHERE ID < 300) D"), "600");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, ResultTexts, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "File" : "Memory"; });

}  // namespace

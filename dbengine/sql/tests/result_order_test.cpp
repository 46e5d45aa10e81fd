// ORDER BY over integer columns sorts a result's rows in memory; past a memory bound (or
// with no memory for it at all) an index over the result table sorts them. Every road must
// give the same rows in the same order: nulls first, negative numbers and the extremes of
// every integer width, descending columns, keys longer than the first comparison step, and
// equal keys in the order the rows were produced (the ID column shows which row is which).
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/row_sorter.h"
#include "dbengine/sql/tests/sql_test_database.h"

namespace {

// Each query runs with its '#' read first as the subject and then as the reference, which
// must run without error and give the same result.
template <std::size_t N>
void ExpectAsTheReference(TSQLDatabase& db, const char* const (&queries)[N], const char* subject,
                          const char* reference) {
  for (const char* query : queries) {
    std::string sql = query;
    const std::size_t at = sql.find('#');
    std::string expectedSql = sql;
    sql.replace(at, 1, subject);
    expectedSql.replace(at, 1, reference);
    const std::string expected = db.Run(expectedSql.c_str());
    EXPECT_EQ(expected.rfind("error", 0), std::string::npos) << expectedSql << ": " << expected;
    EXPECT_EQ(db.Run(sql.c_str()), expected) << sql;
  }
}

class TResultOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string fill =
        "CREATE TABLE R (ID INTEGER, A SHORTINT, B SMALLINT, C INTEGER, D LARGEINT, E BYTE, F WORD, G CARDINAL, "
        "S VARCHAR(10)); CREATE TABLE Q (ID INTEGER, W INTEGER);";
    const char* a[] = {"-128", "127", "0", "NULL", "-1", "1", "0"};
    const char* b[] = {"-32768", "32767", "5", "-5", "NULL", "5"};
    const char* c[] = {"-2147483648", "2147483647", "NULL", "-7", "7", "0", "7", "-7"};
    const char* d[] = {"-9000000000000000000", "9000000000000000000", "3000000000", "-3000000000", "NULL"};
    const char* e[] = {"0", "255", "NULL", "128", "127"};
    const char* f[] = {"65535", "0", "32768", "NULL", "32767", "1", "0"};
    const char* g[] = {"4294967295", "0", "2147483648", "2147483647", "NULL", "1"};
    const char* s[] = {"'b'", "'A'", "NULL", "'a'", "'B'"};
    for (int i = 0; i < 45; ++i)
      fill += "INSERT INTO R VALUES (" + std::to_string(i) + ", " + a[i % 7] + ", " + b[i % 6] + ", " + c[i % 8] +
              ", " + d[i % 5] + ", " + e[i % 5] + ", " + f[i % 7] + ", " + g[i % 6] + ", " + s[i % 5] + ");";
    for (int i = 0; i < 12; ++i)
      fill += "INSERT INTO Q VALUES (" + std::to_string(i % 4) + ", " + std::to_string(i % 3) + ");";
    EXPECT_EQ(db_.Run(fill.c_str()), "-");
  }
  void TearDown() override { MostSortedBytes = saved_; }

  TSQLDatabase db_;
  std::size_t saved_ = MostSortedBytes;
};

TEST_F(TResultOrder, InMemoryAndByIndexAgreeRowForRow) {
  const char* queries[] = {
      "SELECT ID, A FROM R ORDER BY A",
      "SELECT ID, A FROM R ORDER BY A DESC",
      "SELECT ID, B, A FROM R ORDER BY B, A DESC",
      "SELECT ID, C FROM R ORDER BY C DESC",
      "SELECT ID, D FROM R ORDER BY D",
      "SELECT ID, E, F FROM R ORDER BY E DESC, F",
      "SELECT ID, G FROM R ORDER BY G",
      "SELECT ID, G, D FROM R ORDER BY G DESC, D DESC",
      // A key of more than 16 bytes.
      "SELECT ID, A, B, C, D, E, F, G FROM R ORDER BY C, D, A, G DESC, B",
      "SELECT ID, D, C FROM R ORDER BY D DESC, C, B DESC, A",
      // Sort columns the projection hides; a number; computed columns.
      "SELECT ID FROM R ORDER BY C, E",
      "SELECT ID, C FROM R ORDER BY 2 DESC",
      "SELECT ID, C / 2 + 1 AS X FROM R ORDER BY X",  // C + 1 has no value for the largest C
      // Other operators under the order.
      "SELECT DISTINCT A, B FROM R ORDER BY B DESC, A",
      "SELECT C, COUNT(*) FROM R GROUP BY C ORDER BY 2, C DESC",
      "SELECT TOP 7 ID, F FROM R ORDER BY F",
      "SELECT R.ID, Q.W FROM R, Q WHERE R.ID = Q.ID ORDER BY Q.W, R.ID DESC",
      "SELECT ID, A FROM R WHERE C > 0 ORDER BY A",
      // A text column among the keys: the index sorts on every road.
      "SELECT ID, S, A FROM R ORDER BY A, S",
  };
  for (const char* sql : queries) {
    MostSortedBytes = saved_;
    const std::string inMemory = db_.Run(sql);
    EXPECT_EQ(inMemory.rfind("error", 0), std::string::npos) << sql << ": " << inMemory;
    MostSortedBytes = 0;
    EXPECT_EQ(db_.Run(sql), inMemory) << sql << " (by index)";
    MostSortedBytes = 400;  // a few rows, then the index
    EXPECT_EQ(db_.Run(sql), inMemory) << sql << " (past the bound)";
  }
}

TEST_F(TResultOrder, NullsComeFirstAndEqualKeysKeepTheirOrder) {
  EXPECT_EQ(db_.Run("SELECT ID, A FROM R WHERE ID < 10 ORDER BY A"),
            "3|null;0|-128;7|-128;4|-1;2|0;6|0;9|0;5|1;1|127;8|127");
  EXPECT_EQ(db_.Run("SELECT ID, A FROM R WHERE ID < 10 ORDER BY A DESC"),
            "1|127;8|127;5|1;2|0;6|0;9|0;4|-1;0|-128;7|-128;3|null");
}

// MIN and MAX of whole numbers of every width, over negative numbers, nulls and the extremes:
// the first and the last value the sort gives.
TEST_F(TResultOrder, MinAndMaxAreTheEndsOfTheOrder) {
  for (const char* column : {"A", "B", "C", "D", "E", "F", "G"})
    for (const char* where : {"", " AND ID > 17", " AND ID BETWEEN 5 AND 30"}) {
      const std::string x = column, filter = std::string("WHERE ") + x + " IS NOT NULL" + where;
      const std::string both = db_.Run("SELECT MIN(" + x + "), MAX(" + x + ") FROM R " + filter);
      const std::string first = db_.Run("SELECT TOP 1 " + x + " FROM R " + filter + " ORDER BY " + x);
      const std::string last = db_.Run("SELECT TOP 1 " + x + " FROM R " + filter + " ORDER BY " + x + " DESC");
      EXPECT_EQ(both, first + "|" + last) << x << where;
    }
  EXPECT_EQ(db_.Run("SELECT MIN(C), MAX(C), MIN(D), MAX(D) FROM R"),
            "-2147483648|2147483647|-9000000000000000000|9000000000000000000");
  EXPECT_EQ(db_.Run("SELECT S, MIN(C), MAX(B) FROM R WHERE ID < 10 GROUP BY S"),
            "null|-7|32767;a|-2147483648|5;A|7|32767;b|-2147483648|5;B|7|-5");
}

// A range on an indexed column read in the index's order, forwards or backwards, gives the
// rows the sort gives, equal keys in the order the rows were produced: the same rows in a
// table without indexes are the reference.
TEST(TIndexOrder, IndexedRangesComeAsSorted) {
  TSQLDatabase db;
  std::string fill =
      "CREATE TABLE I (ID INTEGER, K INTEGER, V INTEGER, F FLOAT); CREATE INDEX I_K ON I (K); "
      "CREATE INDEX I_KV ON I (V, K DESC); CREATE INDEX I_F ON I (F);"
      "CREATE TABLE P (ID INTEGER, K INTEGER, V INTEGER, F FLOAT);";
  const char* floats[] = {"0.0", "-0.0", "1.5", "-2.5", "NULL"};
  for (int i = 0; i < 120; ++i) {
    const std::string k = i % 11 == 0 ? "NULL" : std::to_string((i * 7) % 23 - 5);
    const std::string row = std::to_string(i) + ", " + k + ", " + std::to_string(i % 4) + ", " + floats[i % 5];
    fill += "INSERT INTO I VALUES (" + row + "); INSERT INTO P VALUES (" + row + ");";
  }
  fill += "DELETE FROM I WHERE ID = 40; DELETE FROM P WHERE ID = 40;";
  ASSERT_EQ(db.Run(fill.c_str()), "-");
  const char* queries[] = {
      "SELECT ID, K FROM # WHERE K > 3 ORDER BY K",
      "SELECT ID, K FROM # WHERE K > 3 ORDER BY K DESC",
      "SELECT ID, K, V FROM # WHERE K >= -2 AND K < 9 AND V <> 1 ORDER BY K DESC",
      "SELECT ID FROM # WHERE K BETWEEN 0 AND 4 ORDER BY K",
      "SELECT DISTINCT K FROM # WHERE K < 0 ORDER BY K DESC",
      "SELECT ID, V, K FROM # WHERE V >= 1 AND V <= 2 ORDER BY V, K DESC",
      "SELECT ID, V, K FROM # WHERE V > 1 ORDER BY V DESC, K",
      "SELECT ID, F FROM # WHERE F <= 0 ORDER BY F DESC",
      "SELECT ID, F FROM # WHERE F > -3 ORDER BY F",
      "SELECT TOP 5 ID, K FROM # WHERE K > 0 ORDER BY K DESC",
      "SELECT ID, K FROM # WHERE K > 100 ORDER BY K DESC",
  };
  ExpectAsTheReference(db, queries, "I", "P");
}

// GROUP BY over text keys of a table in memory: the groups, their order (nulls first, then
// the collation's order, lower case before upper case, Chinese by pinyin) and their rows must
// be those of grouping rows that come sorted by an index, as the rows of a union do.
TEST(TGroupOrder, TextKeysGroupAsTheIndexOrdersThem) {
  TSQLDatabase db;
  // GBK: \xC0\xEE li, \xCD\xF5 wang, \xD5\xC5 zhang.
  const char* texts[] = {"'b'", "'A'", "NULL", "'a'", "'B'", "''", "'a '", "'ab'", "'\xD5\xC5'",
                         "'\xC0\xEE'", "'\xCD\xF5'", "'Ab'", "'aB'", "'\xD5\xC5\xC0\xEE'"};
  std::string fill = "CREATE TABLE T (ID INTEGER, S VARCHAR(10), K INTEGER, U VARCHAR(6), W CHAR(4));";
  for (int i = 0; i < 90; ++i)
    fill += "INSERT INTO T VALUES (" + std::to_string(i) + ", " + texts[(i * 5) % 14] + ", " +
            (i % 9 == 4 ? std::string("NULL") : std::to_string(i % 4 - 1)) + ", 'g" + std::to_string(i % 37) +
            "', " + texts[(i * 3) % 14] + ");";
  ASSERT_EQ(db.Run(fill.c_str()), "-");
  const char* queries[] = {
      "SELECT S, COUNT(*), MIN(ID), MAX(ID), SUM(K) FROM # GROUP BY S",
      "SELECT S, K, COUNT(*), MAX(ID) FROM # GROUP BY S, K",
      "SELECT K, S, MIN(ID) FROM # GROUP BY K, S",
      "SELECT S, U, COUNT(*) FROM # GROUP BY S, U",
      "SELECT U, COUNT(*) FROM # WHERE K >= 0 GROUP BY U",
      "SELECT S, COUNT(*) FROM # WHERE ID > 20 GROUP BY S HAVING COUNT(*) > 4",
      "SELECT S, MAX(ID) FROM # GROUP BY S ORDER BY S DESC",
      "SELECT TOP 3 S, MIN(ID) FROM # GROUP BY S",
      "SELECT S, COUNT(*) FROM # WHERE ID < 0 GROUP BY S",
      "SELECT W, COUNT(*), MIN(ID) FROM # GROUP BY W",
      "SELECT W, S, MAX(ID) FROM # GROUP BY W, S",
  };
  ExpectAsTheReference(db, queries, "T",
                       "(SELECT ID, S, K, U, W FROM T UNION ALL SELECT ID, S, K, U, W FROM T WHERE ID < 0) D");
  // The empty text is a group of its own, after the nulls.
  EXPECT_EQ(db.Run("SELECT S, COUNT(*) FROM T WHERE ID < 14 GROUP BY S"),
            "null|1;|1;a|1;A|1;a |1;ab|1;aB|1;Ab|1;b|1;B|1;\xC0\xEE|1;\xCD\xF5|1;\xD5\xC5|1;\xD5\xC5\xC0\xEE|1");
}

}  // namespace

// Counts and integer sums past their result type's range, and aggregates grouped over joins
// of tables, in memory and on a database file. COUNT keeps its INTEGER result: a count past
// it (a product of table counts is one at once) raises 30135 instead of wrapping into a
// plausible or negative number, and so does a LARGEINT sum past its range. Grouping over a
// join accumulates the join's rows as they come; its groups must be SQLite's.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/tests/expr_test_support.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"

namespace {

// The in-memory database, or a new database file.
class TBackEnd {
 public:
  explicit TBackEnd(bool onFile) {
    if (onFile) file_ = std::make_unique<TSQLScratchFile>("AGGCOUNT");
  }
  std::string Run(const std::string& sql) {
    const std::string result = file_ ? file_->connection->Run(sql) : memory_.Run(sql.c_str());
    message = file_ ? file_->connection->message : memory_.lastMessage;
    return result;
  }
  const char* Name() const { return file_ ? "file" : "memory"; }

  std::string message;  // of the last error

 private:
  TSQLDatabase memory_;
  std::unique_ptr<TSQLScratchFile> file_;
};

// Fills T (A INTEGER) with the numbers 0 .. rows - 1 by doubling, a statement a power of two.
std::string FillNumbers(int rows) {
  std::string sql = "CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (0);";
  int have = 1;
  for (; have * 2 <= rows; have *= 2) sql += "INSERT INTO T SELECT A + " + std::to_string(have) + " FROM T;";
  if (have < rows)
    sql += "INSERT INTO T SELECT A + " + std::to_string(have) + " FROM T WHERE A < " + std::to_string(rows - have) + ";";
  return sql;
}

TEST(AggregateCount, ProductOfCountsPastIntegerRaisesInsteadOfWrapping) {
  // 1,290 cubed is the last cube INTEGER holds (2,146,689,000); 1,291 cubed wraps to a
  // negative number in 32 bits, 1,300 cubed too, and 2,048 to the fourth wraps to 0.
  for (const bool onFile : {false, true}) {
    TBackEnd db(onFile);
    ASSERT_EQ(db.Run(FillNumbers(1290)), "-") << db.Name();
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM T"), "1290") << db.Name();
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM T x, T y, T z"), "2146689000") << db.Name();
    EXPECT_EQ(db.Run("SELECT COUNT(*), COUNT(*) FROM T x, T y, T z"), "2146689000|2146689000") << db.Name();
    ASSERT_EQ(db.Run("INSERT INTO T VALUES (1290)"), "-") << db.Name();
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM T x, T y, T z"), "error 30135") << db.Name();
    EXPECT_NE(db.message.find("2151685171"), std::string::npos) << db.message;
    // Without the cross join's count: the count of one table times nothing, then a
    // product past 64 bits (1,291 to the seventh is above 9.2e18).
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM T x, T y"), "1666681") << db.Name();
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM T a, T b, T c, T d, T e, T f, T g"), "error 30135") << db.Name();
  }
}

TEST(AggregateCount, IntegerSumsPastLargeIntRaise) {
  const std::string big = std::to_string(std::numeric_limits<Int64>::max() - 5);
  const struct {
    const char* Rows;  // the values of N
    const char* Sum;
  } cases[] = {
      {"9000000000000000000, 200000000000000000", "9200000000000000000"},
      {"9000000000000000000, 9000000000000000000", "error 30135"},
      {"-9000000000000000000, -9000000000000000000", "error 30135"},
      // The sum is judged by its end: back within the range after passing its edge is no
      // fault (rows read in another order would not pass it), in either direction.
      {"9000000000000000000, 9000000000000000000, -9000000000000000000", "9000000000000000000"},
      {"-9000000000000000000, -9000000000000000000, 9000000000000000000", "-9000000000000000000"},
      {"9000000000000000000, 9000000000000000000, -9000000000000000000, 9000000000000000000", "error 30135"},
      {"9000000000000000000, -9000000000000000000, 5", "5"},
  };
  for (const bool onFile : {false, true}) {
    TBackEnd db(onFile);
    ASSERT_EQ(db.Run("CREATE TABLE S (N LARGEINT, I INTEGER, B BYTE)"), "-");
    for (const auto& c : cases) {
      std::string fill = "DELETE FROM S;";
      std::string rows = c.Rows;
      for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t comma = rows.find(',', at);
        fill += "INSERT INTO S VALUES (" + rows.substr(at, comma == std::string::npos ? comma : comma - at) + ", 1, 1);";
        at = comma == std::string::npos ? comma : comma + 1;
      }
      ASSERT_EQ(db.Run(fill), "-") << c.Rows;
      EXPECT_EQ(db.Run("SELECT SUM(N) FROM S"), c.Sum) << db.Name() << ": " << c.Rows;
      const std::string grouped = db.Run("SELECT I, SUM(N) FROM S GROUP BY I");
      EXPECT_EQ(grouped, grouped.rfind("error", 0) == 0 ? std::string(c.Sum) : "1|" + std::string(c.Sum))
          << db.Name() << ": " << c.Rows;
    }
    // Up to the last value LARGEINT holds; the unsigned BYTE values summed in 64 bits too.
    ASSERT_EQ(db.Run("DELETE FROM S; INSERT INTO S VALUES (" + big + ", 1, 100); INSERT INTO S VALUES (5, 1, 200)"), "-");
    EXPECT_EQ(db.Run("SELECT SUM(N), SUM(B) FROM S"), std::to_string(std::numeric_limits<Int64>::max()) + "|300")
        << db.Name();
  }
}

// Counts that the rows reach one by one: COUNT(x), COUNT DISTINCT (x) and COUNT(*) past
// INTEGER's last value raise, as the product's does; at it they give it.
TEST(AggregateCount, CountsAccumulatedPastIntegerRaise) {
  const Integer most = std::numeric_limits<Integer>::max();
  for (const char* text : {"COUNT(*)", "COUNT(I)", "COUNT DISTINCT (I)"}) {
    TRowCursor cursor({{"I", atInteger, 0}});
    TABSLexer lexer(text, false, nullptr);
    lexer.NextCommand();
    TABSExpression e;
    e.Cursor = &cursor;
    e.ParseValue(nullptr, &lexer);
    e.ResetAggregates();
    e.SetAggregateCount(most - 1);
    cursor.SetInt(0, 7);
    e.Accumulate();
    EXPECT_EQ(Describe(e.Evaluate(true)), "i:" + std::to_string(most)) << text;
    cursor.SetInt(0, 8);
    e.Accumulate();
    try {
      e.Evaluate(true);
      ADD_FAILURE() << text << ": no error past " << most;
    } catch (const EABSException& x) {
      EXPECT_EQ(x.NativeError, 30135) << text;
    }
  }
}

// Aggregates grouped over joins of tables: grouped as SQLite groups, in the order of the
// groups' keys (nulls first), for keys of every width and sign, nulls, keys from several
// tables, conditions and key equalities of the join, items computed from the keys, HAVING,
// and subqueries beside the aggregates and inside them.
TEST(AggregateCount, GroupsOverJoinsAreSQLitesGroups) {
  std::string fill =
      "CREATE TABLE A (ID INTEGER, K SMALLINT, N LARGEINT); CREATE TABLE B (ID INTEGER, K INTEGER);"
      "CREATE TABLE C (ID INTEGER); CREATE TABLE D (ID INTEGER, S VARCHAR(5));";
  for (int i = 0; i < 12; ++i) {
    const std::string k = i % 5 == 3 ? "NULL" : std::to_string(i % 4 - 2);
    fill += "INSERT INTO A VALUES (" + std::to_string(i) + ", " + k + ", " +
            std::to_string((i % 3 - 1) * 5000000000LL) + ");";
    fill += "INSERT INTO B VALUES (" + std::to_string(i % 7) + ", " + (i % 6 == 1 ? "NULL" : std::to_string(i % 3)) +
            ");";
    if (i < 9) fill += "INSERT INTO C VALUES (" + std::to_string(i % 4) + ");";
    if (i < 5) fill += "INSERT INTO D VALUES (" + std::to_string(i) + ", 'd" + std::to_string(i % 2) + "');";
  }
  const struct {
    const char* Query;  // ours, without ORDER BY
    const char* Order;  // SQLite's ORDER BY: the grouping keys (none where the query orders)
  } cases[] = {
      {"SELECT a.K, COUNT(*) FROM A a, B b, C c, D d GROUP BY a.K", "1"},
      {"SELECT a.N, COUNT(*) FROM A a, B b, C c GROUP BY a.N", "1"},
      {"SELECT b.K, c.ID, COUNT(*) FROM A a, B b, C c, D d GROUP BY b.K, c.ID", "1, 2"},
      {"SELECT c.ID, a.K, COUNT(*) FROM A a, B b, C c GROUP BY c.ID, a.K", "1, 2"},
      {"SELECT a.K, COUNT(*) FROM A a, B b GROUP BY a.K", "1"},
      {"SELECT a.K, COUNT(*) FROM A a, B b, C c WHERE a.ID = b.ID AND b.K = c.ID GROUP BY a.K", "1"},
      {"SELECT a.K, COUNT(*) FROM A a, B b, C c WHERE a.ID > b.ID + c.ID GROUP BY a.K", "1"},
      {"SELECT a.K, COUNT(*) FROM A a, B b, C c, D d WHERE d.S = 'd1' AND a.ID = d.ID GROUP BY a.K", "1"},
      {"SELECT a.K, COUNT(*) FROM A a JOIN B b ON a.ID = b.ID JOIN C c ON c.ID = b.K GROUP BY a.K", "1"},
      {"SELECT a.K + 1, COUNT(*), COUNT(*) FROM A a, B b, C c GROUP BY a.K", "a.K"},
      {"SELECT COUNT(*), b.K FROM A a, B b, C c GROUP BY b.K", "2"},
      {"SELECT b.ID, COUNT(*) FROM A a, B b, C c, D d WHERE a.ID = 100 GROUP BY b.ID", "1"},
      {"SELECT a.K, COUNT(*), d.ID FROM A a, B b, C c, D d GROUP BY a.K, d.ID", "1, 3"},
      // The other aggregates, and HAVING, accumulate by group as the rows come too.
      {"SELECT a.K, SUM(b.ID), MIN(c.ID), MAX(b.K), COUNT(b.K) FROM A a, B b, C c GROUP BY a.K", "1"},
      {"SELECT b.K, SUM(a.N), MIN(a.N), COUNT(*) + SUM(c.ID) FROM A a, B b, C c, D d GROUP BY b.K", "1"},
      {"SELECT d.ID, AVG(d.ID), AVG(a.ID) * 0 FROM A a, D d GROUP BY d.ID", "1"},
      {"SELECT a.K, COUNT(*) FROM A a, B b, C c GROUP BY a.K HAVING SUM(b.ID) > 180 AND MIN(c.ID) = 0", "1"},
      {"SELECT a.K, COUNT(*) FROM A a, B b, C c GROUP BY a.K HAVING a.K > -2", "1"},
      {"SELECT a.K, SUM(b.ID) FROM A a, B b GROUP BY a.K ORDER BY 2, 1", ""},
      {"SELECT a.K, COUNT(*), (SELECT COUNT(*) FROM D) FROM A a, B b GROUP BY a.K", "1"},
      {"SELECT a.K, SUM((SELECT COUNT(*) FROM D WHERE D.ID = b.ID)) FROM A a, B b GROUP BY a.K", "1"},
  };
  TSQLite peer;
  peer.Exec(fill);
  for (const bool onFile : {false, true}) {
    TBackEnd db(onFile);
    ASSERT_EQ(db.Run(fill), "-") << db.Name();
    for (const auto& c : cases) {
      const std::string ours = db.Run(c.Query);
      std::string expected;
      for (const std::string& row : peer.Query(c.Query + std::string(*c.Order ? " ORDER BY " : "") + c.Order))
        expected += (expected.empty() ? "" : ";") + row;
      EXPECT_EQ(ours, expected) << db.Name() << ": " << c.Query;
    }
    // COUNT, SUM and AVG DISTINCT, as written here and in SQLite.
    std::string expected;
    for (const std::string& row :
         peer.Query("SELECT b.K, COUNT(DISTINCT c.ID), COUNT(*), SUM(DISTINCT c.ID), AVG(DISTINCT a.K), SUM(a.K) "
                    "FROM A a, B b, C c GROUP BY b.K ORDER BY 1"))
      expected += (expected.empty() ? "" : ";") + row;
    EXPECT_EQ(db.Run("SELECT b.K, COUNT DISTINCT (c.ID), COUNT(*), SUM DISTINCT (c.ID), AVG DISTINCT (a.K), "
                     "SUM(a.K) FROM A a, B b, C c GROUP BY b.K"),
              expected)
        << db.Name();
    // A column beside an aggregate that the group does not hold equal reads the group's last
    // row, as when the join's rows are sorted and read in order (a subquery inside an
    // aggregate takes that way).
    for (const char* tail : {" FROM A a, B b, C c GROUP BY a.K", " FROM A a, B b, C c GROUP BY a.K HAVING c.ID > 1",
                             " FROM A a, B b, C c, D d WHERE a.ID = b.ID GROUP BY a.K"}) {
      const std::string sorted =
          db.Run(std::string("SELECT a.K, COUNT(*) + b.ID * 1000 + c.ID, SUM((SELECT 0 FROM D WHERE D.ID = 0))") + tail);
      EXPECT_EQ(db.Run(std::string("SELECT a.K, COUNT(*) + b.ID * 1000 + c.ID, SUM(0)") + tail), sorted)
          << db.Name() << ": " << tail;
    }
  }
}

}  // namespace

namespace {

// The rows SQLite gives, as TSQLDatabase shows rows.
std::string PeerRows(TSQLite& peer, const std::string& sql) {
  std::string out;
  for (const std::string& row : peer.Query(sql)) out += (out.empty() ? "" : ";") + row;
  return out;
}

}  // namespace

// COUNT, SUM and AVG DISTINCT take each distinct value once: whole numbers of every width
// (a value and the same value of another type are one), texts told apart by letter case and
// by their Chinese characters, nulls left out, a group of no values; over a table (grouped
// and not) and grouped over a join, whose groups keep their values apart.
TEST(AggregateCount, DistinctValuesAreSQLitesDistinctValues) {
  std::string fill =
      "CREATE TABLE V (ID INTEGER, G INTEGER, S SMALLINT, L LARGEINT, T VARCHAR(8), W WIDESTRING(8), F FLOAT);"
      "CREATE TABLE E (ID INTEGER, T VARCHAR(8)); CREATE TABLE P (ID INTEGER);";
  const char* const texts[] = {"a", "A", "b", "NULL", "\xD6\xD0", "\xD6\xD0\xCE\xC4", "a ", "\xCE\xC4"};
  for (int i = 0; i < 40; ++i) {
    const std::string text = texts[i % 8];
    const std::string quoted = text == "NULL" ? text : "'" + text + "'";
    fill += "INSERT INTO V VALUES (" + std::to_string(i) + ", " + std::to_string(i % 3) + ", " +
            (i % 7 == 0 ? "NULL" : std::to_string(i % 5 - 2)) + ", " + std::to_string((i % 4) * 3000000000LL) + ", " +
            quoted + ", " + (i % 3 == 0 ? "NULL" : "'w" + std::to_string(i % 4) + "'") + ", " +
            std::to_string(i % 6) + ".5);";
  }
  for (int i = 0; i < 3; ++i) fill += "INSERT INTO P VALUES (" + std::to_string(i) + ");";
  const char* const cases[] = {
      "SELECT COUNT(DISTINCT S), SUM(DISTINCT S), AVG(DISTINCT S), COUNT(S) FROM V",
      "SELECT COUNT(DISTINCT L), SUM(DISTINCT L), COUNT(DISTINCT T), COUNT(DISTINCT W), COUNT(DISTINCT F) FROM V",
      // Whole numbers and their equal floats in one argument.
      "SELECT COUNT(DISTINCT CASE WHEN ID < 20 THEN S ELSE S * 1.0 END), COUNT(DISTINCT CASE WHEN ID < 20 THEN S * 1.0 "
      "ELSE S END) FROM V",
      "SELECT COUNT(DISTINCT CASE WHEN ID < 20 THEN S ELSE ID END), SUM(DISTINCT CASE WHEN ID < 20 THEN L ELSE S END) "
      "FROM V",
      "SELECT COUNT(DISTINCT T), COUNT(DISTINCT S) FROM V WHERE ID > 100",
      "SELECT COUNT(DISTINCT T) FROM E",
      "SELECT G, COUNT(DISTINCT T), COUNT(DISTINCT S), SUM(DISTINCT L) FROM V GROUP BY G ORDER BY G",
      "SELECT p.ID, COUNT(DISTINCT v.T), COUNT(DISTINCT v.S + p.ID), SUM(DISTINCT v.S) FROM V v, P p "
      "WHERE v.ID < 30 + p.ID GROUP BY p.ID ORDER BY p.ID",
  };
  TSQLite peer;
  peer.Exec(fill);
  for (const bool onFile : {false, true}) {
    TBackEnd db(onFile);
    ASSERT_EQ(db.Run(fill), "-") << db.Name();
    for (const char* sql : cases) {
      // Written the engine's way: COUNT DISTINCT (x).
      std::string ours = sql;
      for (const char* name : {"COUNT", "SUM", "AVG"})
        for (std::size_t at; (at = ours.find(std::string(name) + "(DISTINCT ")) != std::string::npos;) {
          std::size_t close = at, depth = 0;
          for (; close < ours.size(); ++close)
            if (ours[close] == '(') ++depth;
            else if (ours[close] == ')' && --depth == 0) break;
          ours.replace(close, 1, ")");
          ours.replace(at, std::string(name).size() + 10, std::string(name) + " DISTINCT (");
        }
      std::string expected = PeerRows(peer, sql);
      EXPECT_EQ(db.Run(ours), expected) << db.Name() << ": " << ours;
    }
  }
}

// COUNT(*) over a cross join of tables with conditions on single tables, under DISTINCT and
// a HAVING that reads COUNT(*) alone, is the product of the tables' counts: with NULLs in the
// conditions, an empty table, a HAVING that holds or not, and conditions that read the row of
// a query around (a table's condition tested on each of its rows as they are counted).
TEST(AggregateCount, CountsOfCrossJoinsWithConditionsAreSQLites) {
  std::string fill =
      "CREATE TABLE X (ID INTEGER, K INTEGER); CREATE TABLE Y (ID INTEGER); CREATE TABLE Z (ID INTEGER);"
      "CREATE TABLE N (ID INTEGER); CREATE TABLE O (ID INTEGER);";
  for (int i = 0; i < 12; ++i) {
    fill += "INSERT INTO X VALUES (" + std::to_string(i) + ", " + (i % 4 == 0 ? "NULL" : std::to_string(i % 3)) + ");";
    if (i < 9) fill += "INSERT INTO Y VALUES (" + std::to_string(i) + ");";
    if (i < 7) fill += "INSERT INTO Z VALUES (" + (i == 3 ? std::string("NULL") : std::to_string(i)) + ");";
    if (i < 5) fill += "INSERT INTO O VALUES (" + std::to_string(i * 3) + ");";
  }
  const char* const cases[] = {
      "SELECT DISTINCT COUNT(*) FROM X x, Y y, Z z WHERE x.ID > 1 HAVING COUNT(*) > 2",
      "SELECT DISTINCT COUNT(*) FROM X x, Y y, Z z WHERE x.ID > 1 HAVING COUNT(*) > 1000",
      "SELECT COUNT(*), COUNT(*) * 2 FROM X x, Y y, Z z WHERE x.K = 1 AND z.ID IS NOT NULL AND y.ID < 4",
      "SELECT COUNT(*) FROM X x, Y y WHERE x.K IS NULL HAVING COUNT(*) + 1 > 10",
      "SELECT COUNT(*) FROM X x, Y y, Z z WHERE z.ID > 100",
      "SELECT COUNT(*) FROM X x, N n, Z z HAVING COUNT(*) = 0",
      "SELECT COUNT(*) FROM X x, Y y WHERE x.K IN (SELECT ID FROM O) AND y.ID NOT IN (SELECT ID FROM O)",
      // Not the count alone: the rows are read.
      "SELECT COUNT(*) FROM X x, Y y WHERE x.ID > 3 HAVING MAX(y.ID) > 7",
      "SELECT COUNT(*) FROM X x, Y y WHERE x.ID > y.ID",
      // Counted once per row of the query around, with that row's values.
      "SELECT O.ID, (SELECT COUNT(*) FROM X x, Y y WHERE x.ID > O.ID AND y.ID < O.ID) FROM O ORDER BY O.ID",
      "SELECT O.ID FROM O WHERE (SELECT COUNT(*) FROM X x, Z z WHERE x.K = O.ID) > 7 ORDER BY O.ID",
      "SELECT O.ID FROM O WHERE EXISTS (SELECT COUNT(*) FROM X x, Y y WHERE x.ID > O.ID HAVING COUNT(*) > 50) "
      "ORDER BY O.ID",
  };
  TSQLite peer;
  peer.Exec(fill);
  for (const bool onFile : {false, true}) {
    TBackEnd db(onFile);
    ASSERT_EQ(db.Run(fill), "-") << db.Name();
    for (const char* sql : cases) EXPECT_EQ(db.Run(sql), PeerRows(peer, sql)) << db.Name() << ": " << sql;
  }
}

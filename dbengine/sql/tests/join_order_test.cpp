// A keyed join gives its rows in the order of its keys, as a merge of its inputs read in key
// order would: nulls first, the rows of one key outer row by outer row, rows without partner
// at their key's place; inner and full joins take the input with fewer rows as the outer
// one (the columns keep the statement's order), a right join the right input. Shown on the
// in-memory database and on a database file, with SQLite giving the same rows in some order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/tests/tables_everywhere.h"

namespace {

// L has 6 rows, R 7; their stored orders are not their key orders, keys repeat on both
// sides, and both have null keys (K, and the second key column K2).
const char* const kTables[] = {
    "CREATE TABLE L (N VARCHAR(4), K INTEGER, K2 INTEGER, V INTEGER, S VARCHAR(4))",
    "CREATE TABLE R (N VARCHAR(4), K INTEGER, K2 INTEGER, V INTEGER, S VARCHAR(4))",
    "CREATE TABLE E (N VARCHAR(4), K INTEGER, K2 INTEGER, V INTEGER, S VARCHAR(4))",
    "CREATE TABLE T (N VARCHAR(4), K INTEGER)",
    "INSERT INTO T VALUES ('t2', 2), ('t0', 1), ('t1', 2)",
    // S is stored in key order, U but for a null key among the others.
    "CREATE TABLE S (N VARCHAR(4), K INTEGER)",
    "INSERT INTO S VALUES ('s0', NULL), ('s1', 1), ('s2', 2), ('s3', 2)",
    "CREATE TABLE U (N VARCHAR(4), K INTEGER)",
    "INSERT INTO U VALUES ('u1', 1), ('u0', NULL), ('u2', 2)",
    "INSERT INTO L VALUES ('c', 5, 1, 1, 'e'), ('b2', 2, 1, 2, 'b'), ('a', 1, 1, 1, 'a'), ('n', NULL, 1, 1, NULL), "
    "('b1', 2, NULL, 1, 'b'), ('e', 7, 1, 1, 'f')",
    "INSERT INTO R VALUES ('z', 6, 1, 1, 'g'), ('x1', 2, 1, 1, 'b'), ('m', NULL, 1, 1, NULL), ('y', 1, 2, 1, 'a'), "
    "('x2', 2, 1, 2, 'b'), ('m2', NULL, NULL, 1, 'B'), ('x3', 2, NULL, 3, 'b')",
};

struct Case {
  const char* sql;
  const char* rows;
};

const Case kCases[] = {
    // One key column.
    {"SELECT L.N, R.N FROM L JOIN R ON L.K = R.K", "a|y;b2|x1;b2|x2;b2|x3;b1|x1;b1|x2;b1|x3"},
    // R has more rows: L, the smaller, is the outer input on either side of the statement.
    {"SELECT R.N, L.N FROM R JOIN L ON R.K = L.K", "y|a;x1|b2;x2|b2;x3|b2;x1|b1;x2|b1;x3|b1"},
    {"SELECT L.N, R.N FROM L, R WHERE L.K = R.K", "a|y;b2|x1;b2|x2;b2|x3;b1|x1;b1|x2;b1|x3"},
    {"SELECT R.N, L.N FROM R, L WHERE L.K = R.K", "y|a;x1|b2;x2|b2;x3|b2;x1|b1;x2|b1;x3|b1"},
    {"SELECT L.N, R.N FROM L LEFT JOIN R ON L.K = R.K",
     "n|null;a|y;b2|x1;b2|x2;b2|x3;b1|x1;b1|x2;b1|x3;c|null;e|null"},
    {"SELECT R.N, L.N FROM R LEFT JOIN L ON R.K = L.K",
     "m|null;m2|null;y|a;x1|b2;x1|b1;x2|b2;x2|b1;x3|b2;x3|b1;z|null"},
    {"SELECT L.N, R.N FROM L RIGHT JOIN R ON L.K = R.K",
     "null|m;null|m2;a|y;b2|x1;b1|x1;b2|x2;b1|x2;b2|x3;b1|x3;null|z"},
    {"SELECT L.N, R.N FROM L FULL JOIN R ON L.K = R.K",
     "n|null;null|m;null|m2;a|y;b2|x1;b2|x2;b2|x3;b1|x1;b1|x2;b1|x3;c|null;null|z;e|null"},
    {"SELECT R.N, L.N FROM R FULL JOIN L ON R.K = L.K",
     "null|n;m|null;m2|null;y|a;x1|b2;x2|b2;x3|b2;x1|b1;x2|b1;x3|b1;null|c;z|null;null|e"},
    // Two key columns: a null in the second decides as one in the first would.
    {"SELECT L.N, R.N FROM L FULL JOIN R ON L.K = R.K AND L.K2 = R.K2",
     "n|null;null|m2;null|m;a|null;null|y;b1|null;null|x3;b2|x1;b2|x2;c|null;null|z;e|null"},
    {"SELECT L.N, R.N FROM L LEFT JOIN R ON L.K2 = R.K2 AND L.K = R.K",
     "b1|null;n|null;a|null;b2|x1;b2|x2;c|null;e|null"},
    {"SELECT L.N, R.N FROM L JOIN R ON L.K = R.K AND L.K2 = R.K2", "b2|x1;b2|x2"},
    // A text key, compared with regard to case.
    {"SELECT L.N, R.N FROM L FULL JOIN R ON L.S = R.S",
     "n|null;null|m;a|y;b2|x1;b2|x2;b2|x3;b1|x1;b1|x2;b1|x3;null|m2;c|null;e|null;null|z"},
    // A remaining ON condition that fails inside a key group: every pair that meets it, the
    // rows that meet none alone at their key's place.
    {"SELECT L.N, R.N FROM L LEFT JOIN R ON L.K = R.K AND L.V <= R.V",
     "n|null;a|y;b2|x2;b2|x3;b1|x1;b1|x2;b1|x3;c|null;e|null"},
    {"SELECT L.N, R.N FROM L RIGHT JOIN R ON L.K = R.K AND L.V < R.V",
     "null|m;null|m2;null|y;null|x1;b1|x2;b2|x3;b1|x3;null|z"},
    {"SELECT L.N, R.N FROM L FULL JOIN R ON L.K = R.K AND L.V < R.V",
     "n|null;null|m;null|m2;null|y;a|null;null|x1;b2|x3;b1|x2;b1|x3;c|null;null|z;e|null"},
    // A left input read in key order, and one that is not.
    {"SELECT S.N, R.N FROM S LEFT JOIN R ON S.K = R.K", "s0|null;s1|y;s2|x1;s2|x2;s2|x3;s3|x1;s3|x2;s3|x3"},
    {"SELECT S.N, R.N FROM S JOIN R ON S.K = R.K", "s1|y;s2|x1;s2|x2;s2|x3;s3|x1;s3|x2;s3|x3"},
    {"SELECT U.N, R.N FROM U LEFT JOIN R ON U.K = R.K", "u0|null;u1|y;u2|x1;u2|x2;u2|x3"},
    // An empty input.
    {"SELECT L.N, E.N FROM L JOIN E ON L.K = E.K", ""},
    {"SELECT L.N, E.N FROM L LEFT JOIN E ON L.K = E.K", "n|null;a|null;b2|null;b1|null;c|null;e|null"},
    {"SELECT E.N, L.N FROM E RIGHT JOIN L ON E.K = L.K", "null|n;null|a;null|b2;null|b1;null|c;null|e"},
    {"SELECT L.N, E.N FROM L FULL JOIN E ON L.K = E.K", "n|null;a|null;b2|null;b1|null;c|null;e|null"},
    {"SELECT E.N, L.N FROM E FULL JOIN L ON E.K = L.K", "null|n;null|a;null|b2;null|b1;null|c;null|e"},
    // Without keys a right join is a loop over the right input in its own order.
    {"SELECT L.N, R.N FROM L RIGHT JOIN R ON L.V > R.V", "b2|z;b2|x1;b2|m;b2|y;null|x2;b2|m2;null|x3"},
    // Three tables: L and R give 7 rows, more than T's 3, so T drives the second join.
    {"SELECT L.N, R.N, T.N FROM L, R, T WHERE L.K = R.K AND T.K = R.K",
     "a|y|t0;b2|x1|t2;b2|x2|t2;b2|x3|t2;b1|x1|t2;b1|x2|t2;b1|x3|t2;b2|x1|t1;b2|x2|t1;b2|x3|t1;b1|x1|t1;b1|x2|t1;"
     "b1|x3|t1"},
    // T and L are crossed (18 rows, T's row by row), then R's 7 rows drive, on two keys.
    {"SELECT T.N, L.N, R.N FROM T, L, R WHERE L.K = R.K AND T.K = R.K",
     "t0|a|y;t2|b2|x1;t2|b1|x1;t1|b2|x1;t1|b1|x1;t2|b2|x2;t2|b1|x2;t1|b2|x2;t1|b1|x2;t2|b2|x3;t2|b1|x3;t1|b2|x3;"
     "t1|b1|x3"},
    // ORDER BY still decides.
    {"SELECT L.N, R.N FROM L JOIN R ON L.K = R.K ORDER BY R.N DESC, L.N",
     "a|y;b1|x3;b2|x3;b1|x2;b2|x2;b1|x1;b2|x1"},
};

std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(JoinOrderTest, KeyedJoinsGiveTheirRowsInKeyOrderOnBothBackEnds) {
  TSQLDatabase memory;
  TSQLScratchFile file("JOINORDER");
  TSQLite peer;
  MakeTablesEverywhere(kTables, memory, *file.connection, peer);
  // The joins of a FROM list run as one search, or one by one.
  for (const bool chained : {true, false}) {
    ChainedJoins = chained;
    for (const Case& c : kCases) {
      EXPECT_EQ(memory.Run(c.sql), c.rows) << "MEMORY: " << c.sql << (chained ? "" : " (one by one)");
      EXPECT_EQ(file.connection->Run(c.sql), c.rows) << "file: " << c.sql << (chained ? "" : " (one by one)");
    }
  }
  ChainedJoins = true;
  for (const Case& c : kCases)
    EXPECT_EQ(Sorted(memory.RunRows(c.sql)), Sorted(peer.Query(c.sql))) << "SQLite: " << c.sql;
}

// Many rows: a chain of joins whose rows the search finds in another order than the joins
// one by one, and a join that finds a large table's rows through its index. The order is
// that of the joins one by one, and of an ORDER BY of the keys and the rows' IDs (the IDs
// ascend in the tables' own order).
TEST(JoinOrderTest, ManyRowsComeInTheOrderOfTheJoinsOneByOne) {
  TSQLDatabase memory;
  TSQLScratchFile file("JOINORDERMANY");
  TSQLite peer;
  std::vector<std::string> tables = {"CREATE TABLE P (ID INTEGER, K INTEGER)", "CREATE TABLE Q (ID INTEGER, K INTEGER)",
                                     "CREATE TABLE W (ID INTEGER, K INTEGER)", "CREATE TABLE G (ID INTEGER, K INTEGER)",
                                     "CREATE INDEX GK ON G (K)"};
  std::string p = "INSERT INTO P VALUES ", q = "INSERT INTO Q VALUES ", g = "INSERT INTO G VALUES ";
  for (int i = 0; i < 90; ++i) {
    const std::string sep = i ? ", (" : "(";
    p += sep + std::to_string(i) + ", " + (i % 17 == 4 ? std::string("NULL") : std::to_string((i * 7) % 4)) + ")";
    q += sep + std::to_string(i) + ", " + (i % 13 == 6 ? std::string("NULL") : std::to_string((i * 5 + 1) % 4)) + ")";
  }
  for (int i = 0; i < 400; ++i)
    g += (i ? ", (" : "(") + std::to_string(i) + ", " + std::to_string((i * 37) % 150) + ")";
  tables.push_back(p);
  tables.push_back(q);
  tables.push_back("INSERT INTO W VALUES (0, 2), (1, 1), (2, NULL), (3, 3), (4, 1), (5, 0)");
  tables.push_back(g);
  for (const std::string& sql : tables) {
    ASSERT_EQ(memory.Run(sql.c_str()), "-") << sql << ": " << memory.lastMessage;
    ASSERT_EQ(file.connection->Run(sql), "-") << sql << ": " << file.connection->message;
    peer.Exec(sql);
  }
  const char* chains[] = {
      "SELECT P.ID, Q.ID, W.ID FROM P, Q, W WHERE P.K = Q.K AND W.K = Q.K",
      "SELECT P.ID, W.ID, Q.ID FROM P, W, Q WHERE P.K = Q.K AND W.K = Q.K",
      "SELECT W.ID, P.ID, Q.ID FROM W, P, Q WHERE W.K = P.K AND P.K = Q.K",
  };
  for (const char* sql : chains) {
    ChainedJoins = false;
    const std::vector<std::string> oneByOne = memory.RunRows(sql);
    ChainedJoins = true;
    EXPECT_GT(oneByOne.size(), 1024u) << sql;
    EXPECT_EQ(memory.RunRows(sql), oneByOne) << "MEMORY: " << sql;
    EXPECT_EQ(file.connection->RunRows(sql), oneByOne) << "file: " << sql;
    EXPECT_EQ(Sorted(oneByOne), Sorted(peer.Query(sql))) << "SQLite: " << sql;
  }
  // G is many times larger than W: its rows are found through its index.
  const std::pair<const char*, const char*> indexed[] = {
      {"SELECT G.ID, W.ID FROM G, W WHERE G.K = W.K", " ORDER BY W.K, W.ID, G.ID"},
      {"SELECT G.ID, W.ID FROM W, G WHERE G.K = W.K", " ORDER BY W.K, W.ID, G.ID"},
      {"SELECT W.ID, G.ID FROM W LEFT JOIN G ON W.K = G.K", " ORDER BY W.K, W.ID, G.ID"},
      {"SELECT W.ID, G.ID FROM G RIGHT JOIN W ON W.K = G.K", " ORDER BY W.K, W.ID, G.ID"},
  };
  for (const auto& [sql, order] : indexed) {
    const std::string ordered = std::string(sql) + order;
    const std::vector<std::string> expected = peer.Query(ordered);
    EXPECT_EQ(memory.RunRows(sql), expected) << "MEMORY: " << sql;
    EXPECT_EQ(file.connection->RunRows(sql), expected) << "file: " << sql;
  }
}

// Past the memory a join may keep its rows in, they go through a temporary table in the
// same order: the cases above, and joins of many rows on number and text keys, every row
// of which would not fit.
TEST(JoinOrderTest, RowsPastTheMemoryBoundComeInTheSameOrder) {
  TSQLDatabase memory;
  TSQLScratchFile file("JOINORDERBOUND");
  TSQLite peer;
  MakeTablesEverywhere(kTables, memory, *file.connection, peer);
  // G is many times larger than W and has an index on its key: its rows are found there.
  std::vector<std::string> tables = {"CREATE TABLE X (ID INTEGER, K INTEGER, T VARCHAR(8))",
                                     "CREATE TABLE Y (ID INTEGER, K INTEGER, T VARCHAR(8))",
                                     "CREATE TABLE G (ID INTEGER, K INTEGER)", "CREATE INDEX GK ON G (K)",
                                     "CREATE TABLE W (ID INTEGER, K INTEGER)",
                                     "INSERT INTO W VALUES (0, 2), (1, 1), (2, NULL), (3, 3), (4, 1), (5, 0)"};
  std::string x = "INSERT INTO X VALUES ", y = "INSERT INTO Y VALUES ", g = "INSERT INTO G VALUES ";
  for (int i = 0; i < 400; ++i) g += (i ? ", (" : "(") + std::to_string(i) + ", " + std::to_string((i * 37) % 150) + ")";
  tables.push_back(g);
  const char* texts[] = {"'a'", "'B'", "'b'", "NULL", "'c'", "'A'"};
  for (int i = 0; i < 120; ++i) {
    const std::string sep = i ? ", (" : "(";
    x += sep + std::to_string(i) + ", " + (i % 11 == 3 ? std::string("NULL") : std::to_string((i * 7) % 9)) + ", " +
         texts[(i * 5) % 6] + ")";
    if (i < 100)
      y += sep + std::to_string(i) + ", " + (i % 13 == 6 ? std::string("NULL") : std::to_string((i * 5 + 1) % 11)) +
           ", " + texts[(i * 7 + 2) % 6] + ")";
  }
  tables.push_back(x);
  tables.push_back(y);
  for (const std::string& sql : tables) {
    ASSERT_EQ(memory.Run(sql.c_str()), "-") << sql << ": " << memory.lastMessage;
    ASSERT_EQ(file.connection->Run(sql), "-") << sql << ": " << file.connection->message;
  }
  std::vector<std::string> many;
  for (const char* kind : {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"})
    for (const char* on : {"X.K = Y.K", "X.T = Y.T", "X.K = Y.K AND X.T = Y.T", "X.T = Y.T AND X.ID < Y.ID"}) {
      many.push_back(std::string("SELECT X.ID, Y.ID FROM X ") + kind + " Y ON " + on);
      many.push_back(std::string("SELECT X.ID, Y.ID FROM Y ") + kind + " X ON " + on);
    }
  for (const char* sql : {"SELECT G.ID, W.ID FROM G, W WHERE G.K = W.K", "SELECT G.ID, W.ID FROM W, G WHERE G.K = W.K",
                          "SELECT W.ID, G.ID FROM W LEFT JOIN G ON W.K = G.K",
                          "SELECT W.ID, G.ID FROM G RIGHT JOIN W ON W.K = G.K"})
    many.push_back(sql);
  std::vector<std::vector<std::string>> kept;
  for (const std::string& sql : many) kept.push_back(memory.RunRows(sql.c_str()));
  const std::size_t savedBound = MostJoinOrderBytes;
  ChainedJoins = false;
  for (const std::size_t bound : {std::size_t{0}, std::size_t{4096}}) {
    MostJoinOrderBytes = bound;
    for (const Case& c : kCases) {
      EXPECT_EQ(memory.Run(c.sql), c.rows) << "MEMORY: " << c.sql << " within " << bound;
      EXPECT_EQ(file.connection->Run(c.sql), c.rows) << "file: " << c.sql << " within " << bound;
    }
    for (std::size_t i = 0; i < many.size(); ++i) {
      const std::size_t spills = JoinOrderSpills;
      EXPECT_EQ(memory.RunRows(many[i].c_str()), kept[i]) << "MEMORY: " << many[i] << " within " << bound;
      EXPECT_GT(JoinOrderSpills, spills) << many[i] << " within " << bound;
      EXPECT_EQ(file.connection->RunRows(many[i]), kept[i]) << "file: " << many[i] << " within " << bound;
    }
  }
  MostJoinOrderBytes = savedBound;
  ChainedJoins = true;
}

}  // namespace

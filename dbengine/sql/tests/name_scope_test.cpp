// Names across the scopes of a statement, against SQLite on the in-memory database and on a
// database file: a derived table shows only the columns of its select list, under its
// alias, while its own query keeps reading its tables by their names; a subquery's select
// list reads the row around it.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/tests/tables_everywhere.h"

namespace {

const char* const kTables[] = {
    "CREATE TABLE T0 (K INTEGER, I2 INTEGER, S1 VARCHAR(10))",
    "INSERT INTO T0 VALUES (1, 3, 'abc'), (2, 5, 'bb')",
    "CREATE TABLE R (A INTEGER, E INTEGER, C INTEGER)",
    "INSERT INTO R VALUES (1, 5, 10), (3, 0, 20)",
    "CREATE TABLE Q (A INTEGER, B INTEGER)",
    "INSERT INTO Q VALUES (1, 7), (2, 8)",
    "CREATE TABLE P (A INTEGER, C INTEGER)",
    "INSERT INTO P VALUES (1, 10), (2, 20), (3, 30)",
};

class NameScope : public ::testing::Test {
 protected:
  void SetUp() override { MakeTablesEverywhere(kTables, memory, *file.connection, peer); }
  // The statement gives SQLite's rows (as multisets) on both back ends.
  void ExpectAsSQLite(const std::string& sql) {
    const TSQLite::Rows want = TSQLite::Sorted(peer.Query(sql));
    EXPECT_EQ(TSQLite::SortedByValue(memory.RunRows(sql)), want) << "MEMORY: " << sql << " " << memory.lastMessage;
    EXPECT_EQ(TSQLite::SortedByValue(file.connection->RunRows(sql)), want) << "file: " << sql << " " << file.connection->message;
  }
  TSQLDatabase memory;
  TSQLScratchFile file{"NAMESCOPE"};
  TSQLite peer;
};

// A derived table whose own WHERE reads its table under the table's alias, through a
// subquery: the derived table's alias does not replace the one its own query wrote.
TEST_F(NameScope, DerivedTableKeepsTheNamesOfItsOwnQuery) {
  for (const char* sql : {
           "SELECT COUNT(*) FROM (SELECT a.K AS K FROM T0 a WHERE EXISTS (SELECT * FROM T0 b WHERE a.S1 = 'zz')) d",
           "SELECT COUNT(*) FROM (SELECT a.K AS K FROM T0 a WHERE a.K IN (SELECT b.K FROM T0 b WHERE a.I2 = 4)) d",
           "SELECT COUNT(*) FROM (SELECT a.K AS K FROM T0 a WHERE 0 < (SELECT COUNT(*) FROM T0 b WHERE a.I2 = 4)) d",
           "SELECT d.K FROM (SELECT a.A AS K FROM R a WHERE EXISTS (SELECT 1 FROM P b WHERE b.A = a.A + 1)) d",
           "SELECT d.K, Q.B FROM (SELECT a.A AS K FROM R a WHERE EXISTS (SELECT 1 FROM P b WHERE b.A = a.A + 1)) d, Q "
           "WHERE Q.A = d.K",
           "SELECT (SELECT COUNT(*) FROM (SELECT A FROM R WHERE R.C > Q.A * 10) x) FROM Q",
       })
    ExpectAsSQLite(sql);
}

// Outside, only the derived table's columns are seen: a name its source has but its select
// list does not show means a column further out, or none.
TEST_F(NameScope, DerivedTableShowsOnlyItsSelectList) {
  for (const char* sql : {
           "SELECT D FROM (SELECT R.A AS E, R.C AS D FROM R) x WHERE E < 2",
           "SELECT D FROM (SELECT R.A AS E, R.C AS D FROM R) x WHERE x.E < 2",
           "SELECT B FROM Q WHERE (SELECT COUNT(*) FROM (SELECT R.E AS E FROM R) P WHERE A = 1) > 0",
           "SELECT d.A FROM (SELECT Q.A AS A, A AS C FROM P AS Q) AS d",
           "SELECT d.C, d.A FROM (SELECT Q.A AS A, A AS C FROM P AS Q) AS d",
       })
    ExpectAsSQLite(sql);
  for (const char* sql : {"SELECT * FROM (SELECT A FROM R) x WHERE x.E = 0", "SELECT * FROM (SELECT A FROM R) x WHERE E = 0"}) {
    EXPECT_TRUE(peer.Refuses(sql)) << sql;
    EXPECT_EQ(memory.Run(sql).rfind("error ", 0), 0u) << sql;
    EXPECT_EQ(file.connection->Run(sql).rfind("error ", 0), 0u) << sql;
  }
}

// A name of a subquery's select list that its own FROM lacks is the row around it, beside
// an aggregate too.
TEST_F(NameScope, SelectListOfASubqueryReadsTheRowAround) {
  for (const char* sql : {
           "SELECT R.A, (SELECT COUNT(*) + R.E FROM P) FROM R",
           "SELECT R.A, (SELECT MAX(P.A) + E FROM P) FROM R",
           "SELECT R.A, (SELECT P.A + R.E FROM P WHERE P.A = 1) FROM R",
           "SELECT R.A FROM R WHERE R.A > (SELECT COUNT(*) + E FROM P)",
           "SELECT R.A FROM R WHERE R.A < (SELECT COUNT(*) + E FROM P)",
           "SELECT Q.A, (SELECT (SELECT COUNT(*) + Q.B FROM R) FROM P WHERE P.A = Q.A) FROM Q",
       })
    ExpectAsSQLite(sql);
}

// WHERE may name a select-list alias, but a qualified name of a column of the FROM list
// means that column, also where an alias of another column has its name.
TEST_F(NameScope, QualifiedColumnIsNotTakenByAnAlias) {
  for (const char* sql : {
           "SELECT Z.A AS C FROM R Z WHERE Z.C > 15",
           "SELECT D.A, D.C FROM (SELECT Z.E AS A, Z.A AS C FROM R Z WHERE Z.A >= Z.C) D",
           "SELECT X.A FROM R X JOIN P Y ON X.C = Y.C WHERE X.E < 9",
       })
    ExpectAsSQLite(sql);
}

}  // namespace

// A USING name is looked up on each side of its join alone: beside a derived table (whose
// columns have no table's name), a derived table named like a table, and after a join made
// on the same name, where it means that join's key (the right side's where only the right
// side's rows are kept).
TEST_F(NameScope, UsingReadsEachSideOfItsJoin) {
  for (const char* sql : {
           "SELECT Q.B, d.C FROM Q JOIN (SELECT P.A AS A, P.C AS C FROM P) d USING (A)",
           "SELECT d.C, Q.B FROM (SELECT A, C FROM P) d LEFT JOIN Q USING (A)",
           "SELECT d.C, e.B FROM (SELECT A, C FROM P) d FULL JOIN (SELECT A, B FROM Q) e USING (A)",
           "SELECT P.C, Q.B FROM Q RIGHT JOIN (SELECT R.A AS A, R.C AS C FROM R) P USING (A)",
           "SELECT Q.B, P.C, R.E FROM Q JOIN P USING (A) JOIN R USING (A)",
           "SELECT Q.B, P.C, R.E FROM Q RIGHT JOIN P USING (A) JOIN R USING (A)",
           "SELECT Q.B, P.C, R.E FROM Q LEFT JOIN P USING (A) LEFT JOIN R USING (A)",
           "SELECT x.B, R.E FROM (SELECT Q.A AS A, Q.B AS B FROM Q JOIN P USING (A)) x JOIN R USING (A)",
       })
    ExpectAsSQLite(sql);
}

// A name two queries in, of a table whose alias is named like a table the outermost query
// has twice under aliases: it means the table of the query between, also when that query
// joins two tables and the condition is first tried against the other one.
TEST_F(NameScope, NameOfAQueryBetweenIsNotTakenFurtherOut) {
  for (const char* sql : {
           "SELECT a.A FROM P a, P b WHERE a.A IN (SELECT x.A FROM Q x JOIN R P ON P.A = x.A WHERE NOT EXISTS "
           "(SELECT * FROM Q y WHERE y.B < (SELECT COUNT(*) FROM R s WHERE s.C > P.C)))",
           "SELECT a.A FROM P a, P b WHERE a.A IN (SELECT x.A FROM Q x, R P WHERE P.A = x.A AND EXISTS "
           "(SELECT * FROM (SELECT B FROM Q) y WHERE y.B > (SELECT COUNT(*) FROM R s WHERE s.C >= P.C)))",
       })
    ExpectAsSQLite(sql);
}

// Qualifiers across the scopes of a statement: a name that a scope exposes (an alias, or the
// name of a table without one) is looked for from the innermost scope outward before any
// table answers to its own name beside its alias. Every statement runs on the in-memory
// database and on a database file, and where SQLite takes it, against SQLite.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"
#include "platform/rtl/files.h"

namespace {

using Rows = std::vector<std::string>;

// A new database file in a directory of its own, connected with a statement processor.
class TScratchFile {
 public:
  TScratchFile() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorlix-scopes-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    {
      TABSLocalSession maker;
      maker.DatabaseName = "SCOPES";
      maker.DatabaseFileName = dir_ + "/s.abs";
      maker.CreateDatabase();
    }
    connection = std::make_unique<TSQLFileConnection>(dir_ + "/s.abs", "SCOPES");
  }
  ~TScratchFile() {
    connection.reset();
    DeleteFile(dir_ + "/s.abs");
    RemoveDir(dir_);
  }
  std::unique_ptr<TSQLFileConnection> connection;

 private:
  std::string dir_;
};

// Rows as "a|b" texts, sorted (the cases compare multisets), or "error NNNNN".
Rows Sorted(const std::string& rows) {
  Rows out;
  if (rows.rfind("error ", 0) == 0 || rows == "-") return {rows};
  std::size_t start = 0;
  while (start < rows.size()) {
    std::size_t end = rows.find(';', start);
    if (end == std::string::npos) end = rows.size();
    out.push_back(TSQLite::Normal(rows.substr(start, end - start)));
    start = end + 1;
  }
  // A row of several columns: each number by value.
  for (std::string& row : out) {
    std::string normal;
    std::size_t s = 0;
    while (true) {
      std::size_t e = row.find('|', s);
      normal += TSQLite::Normal(row.substr(s, e == std::string::npos ? std::string::npos : e - s));
      if (e == std::string::npos) break;
      normal += '|';
      s = e + 1;
    }
    row = normal;
  }
  std::sort(out.begin(), out.end());
  return out;
}

// T1 (A, B) with B = 10, 20, 30 and a row without B; T2 (A, C) with an A T1 lacks.
const char* const kTables[] = {
    "CREATE TABLE T1 (A INTEGER, B INTEGER)",
    "INSERT INTO T1 VALUES (1, 10), (2, 20), (3, 30), (4, NULL)",
    "CREATE TABLE T2 (A INTEGER, C INTEGER)",
    "INSERT INTO T2 VALUES (1, 100), (2, 200), (2, 201), (5, 500)",
    "CREATE TABLE T3 (D INTEGER, E INTEGER)",
    "INSERT INTO T3 VALUES (1, 100), (2, 201), (2, 20), (5, NULL)",
};

// Runs every statement on both back ends.
struct TBackEnds {
  TBackEnds() {
    for (const char* sql : kTables) {
      EXPECT_EQ(memory.Run(sql), "-") << sql;
      EXPECT_EQ(file.connection->Run(sql), "-") << sql;
      peer.Exec(sql);
    }
  }
  TSQLDatabase memory;
  TScratchFile file;
  TSQLite peer;
};

// Statements both dialects take and mean alike.
const char* const kAgreed[] = {
    // A table under an alias inside, the same table by its name outside.
    "SELECT A, (SELECT COUNT(*) FROM T1 AS X WHERE X.B < T1.B) FROM T1",
    "SELECT A, (SELECT MIN(X.B) FROM T1 X WHERE X.B > T1.B) FROM T1",
    "SELECT A FROM T1 WHERE EXISTS (SELECT 1 FROM T1 X WHERE X.B > T1.B)",
    "SELECT A FROM T1 WHERE NOT EXISTS (SELECT 1 FROM T1 X WHERE X.B > T1.B)",
    "SELECT A FROM T1 WHERE B + 10 IN (SELECT X.B FROM T1 X WHERE X.A > T1.A)",
    "SELECT A FROM T1 WHERE (SELECT COUNT(*) FROM T1 X WHERE X.B < T1.B) = 1",
    "SELECT A FROM T1 WHERE B > (SELECT MIN(X.B) FROM T1 X WHERE X.A <> T1.A)",
    // The outer table under an alias, the inner one by its name, and both under aliases.
    "SELECT O.A, (SELECT COUNT(*) FROM T1 WHERE T1.B < O.B) FROM T1 O",
    "SELECT O.A FROM T1 O WHERE EXISTS (SELECT 1 FROM T1 X WHERE X.B > O.B)",
    // An inner alias that is the outer table's name: the inner scope has it.
    "SELECT A, (SELECT COUNT(*) FROM T2 AS T1 WHERE T1.A < 3) FROM T1",
    "SELECT A FROM T1 WHERE EXISTS (SELECT 1 FROM T2 T1 WHERE T1.C = 500)",
    // Two levels deep, each query correlated with the one around it.
    "SELECT A, (SELECT COUNT(*) FROM T2 WHERE T2.A = T1.A AND EXISTS (SELECT 1 FROM T2 X WHERE X.A = T2.A AND "
    "X.C > T2.C)) FROM T1",
    "SELECT A FROM T1 WHERE EXISTS (SELECT 1 FROM T2 Y WHERE Y.A = T1.A AND EXISTS "
    "(SELECT 1 FROM T1 X WHERE X.A = Y.A - 1 AND X.B < Y.C))",
    "SELECT A FROM T1 WHERE A IN (SELECT T2.A FROM T2 WHERE T2.C > 10 * (SELECT MIN(X.B) FROM T1 X WHERE X.A = T2.A))",
    "SELECT T2.A, (SELECT COUNT(*) FROM T1 WHERE T1.A <= T2.A AND T1.B IS NOT NULL AND T1.B IN "
    "(SELECT X.B FROM T1 X WHERE X.A < T1.A + 2)) "
    "FROM T2",
    // Joins inside and outside.
    "SELECT T1.A, T2.C FROM T1, T2 WHERE T1.A = T2.A AND EXISTS (SELECT 1 FROM T1 X WHERE X.B > T1.B)",
    "SELECT T1.A, (SELECT COUNT(*) FROM T1 X JOIN T2 Y ON X.A = Y.A WHERE X.B < T1.B) FROM T1",
    "SELECT T1.A, (SELECT COUNT(*) FROM T1 X, T2 Y WHERE X.A = Y.A AND Y.C > T1.B * 10) FROM T1",
    "SELECT X.A, T1.A FROM T1 X JOIN T1 ON X.A = T1.A + 1",
    "SELECT X.A, T1.A FROM T1 X LEFT JOIN T1 ON T1.A = X.A + 1",
    // Grouping, HAVING and order around a correlated subquery.
    "SELECT B, COUNT(*) FROM T1 GROUP BY B HAVING (SELECT COUNT(*) FROM T1 X WHERE X.B < T1.B) > 0",
    "SELECT T1.A, (SELECT COUNT(*) FROM T1 X WHERE X.B < T1.B) AS N FROM T1 ORDER BY N DESC, T1.A",
    "SELECT T2.A, COUNT(*) FROM T2 WHERE EXISTS (SELECT 1 FROM T2 X WHERE X.A = T2.A AND X.C <> T2.C) GROUP BY T2.A",
};

// A query that reads a row two or three scopes out, past queries that have tables of their
// own with fields of the same names: the qualifier, not the field name, says whose row.
const char* const kFarOut[] = {
    // Select list.
    "SELECT A, (SELECT COUNT(*) FROM T2 WHERE EXISTS (SELECT 1 FROM T3 WHERE T3.D = T1.A)) FROM T1",
    "SELECT A, (SELECT COUNT(*) FROM T2 WHERE EXISTS (SELECT 1 FROM T3 WHERE D = B / 10)) FROM T1",
    "SELECT A, (SELECT COUNT(*) FROM T1 X WHERE X.B > (SELECT MIN(Y.B) FROM T1 Y WHERE Y.B > T1.B)) FROM T1",
    "SELECT A, (SELECT COUNT(*) FROM T2 WHERE T2.C > (SELECT MAX(T3.E) FROM T3 WHERE T3.D < "
    "(SELECT COUNT(*) FROM T1 X WHERE X.A <= T1.A))) FROM T1",
    "SELECT O.A, (SELECT MAX(M.B) FROM T1 M WHERE M.A < O.A AND EXISTS (SELECT 1 FROM T2 WHERE T2.A = O.A - 1)) "
    "FROM T1 O",
    // WHERE, EXISTS and IN.
    "SELECT A FROM T1 WHERE EXISTS (SELECT 1 FROM T2 WHERE EXISTS (SELECT 1 FROM T3 WHERE T3.D = T1.A AND "
    "T3.E = T2.C))",
    "SELECT A FROM T1 WHERE EXISTS (SELECT 1 FROM T2 WHERE T2.C > 100 AND EXISTS (SELECT 1 FROM T3 WHERE "
    "T3.D = T1.A))",
    "SELECT A FROM T1 WHERE NOT EXISTS (SELECT 1 FROM T2 WHERE T2.A = 2 AND EXISTS (SELECT 1 FROM T3 WHERE "
    "T3.D = T1.A))",
    "SELECT A FROM T1 WHERE A IN (SELECT T2.A FROM T2 WHERE T2.C IN (SELECT T3.E FROM T3 WHERE T3.D = T1.A))",
    "SELECT A FROM T1 WHERE A NOT IN (SELECT T2.A FROM T2 WHERE T2.C IN (SELECT T3.E FROM T3 WHERE T3.D = T1.A))",
    "SELECT A FROM T1 WHERE A IN (SELECT T2.A FROM T2 WHERE T2.C > 10 * (SELECT MIN(X.B) FROM T1 X WHERE "
    "X.B >= T1.B))",
    "SELECT A FROM T1 WHERE B < (SELECT MAX(T2.C) FROM T2 WHERE T2.A <> (SELECT MIN(T3.D) FROM T3 WHERE "
    "T3.D >= T1.A))",
    // The same table in every scope, under its name and under aliases.
    "SELECT O.A FROM T1 O WHERE EXISTS (SELECT 1 FROM T1 M WHERE M.A > O.A AND EXISTS (SELECT 1 FROM T1 I "
    "WHERE I.B = O.B + 10 AND I.A <> M.A))",
    "SELECT A FROM T1 WHERE EXISTS (SELECT 1 FROM T1 M WHERE M.A < T1.A AND EXISTS (SELECT 1 FROM T1 I "
    "WHERE I.B = T1.B - 10 AND I.A = M.A))",
    // An inner alias that is the outermost table's name: the nearest scope has it.
    "SELECT T1.A FROM T1 WHERE EXISTS (SELECT 1 FROM T2 T1 WHERE T1.C > 150 AND EXISTS (SELECT 1 FROM T3 "
    "WHERE T3.D = T1.A))",
    // Three scopes out.
    "SELECT A FROM T1 WHERE EXISTS (SELECT 1 FROM T2 WHERE T2.A = T1.A AND EXISTS (SELECT 1 FROM T3 WHERE "
    "T3.D = T2.A AND EXISTS (SELECT 1 FROM T1 X WHERE X.A = T1.A AND X.B * 10 = T3.E)))",
    "SELECT A, (SELECT COUNT(*) FROM T2 WHERE EXISTS (SELECT 1 FROM T3 WHERE T3.D = T2.A AND EXISTS "
    "(SELECT 1 FROM T1 X WHERE X.A = T1.A AND X.B * 10 <= T3.E))) FROM T1",
    // HAVING.
    "SELECT B, COUNT(*) FROM T1 GROUP BY B HAVING EXISTS (SELECT 1 FROM T2 WHERE EXISTS (SELECT 1 FROM T3 "
    "WHERE T3.D = T2.A AND T3.D * 10 = T1.B))",
    "SELECT T2.A, COUNT(*) FROM T2 GROUP BY T2.A HAVING (SELECT COUNT(*) FROM T3 WHERE T3.D = T2.A AND "
    "EXISTS (SELECT 1 FROM T1 WHERE T1.A = T2.A)) > 0",
};

// A subquery whose FROM list has a table of the same name as one outside, after another
// table: a condition that reads that table alone is its own, also where the condition is
// tried on the other table of the list, and also for a query one level further in.
const char* const kOwnFromList[] = {
    "SELECT A, (SELECT COUNT(*) FROM T2, T1 WHERE T1.B > 15) FROM T1",
    "SELECT A FROM T1 WHERE NOT EXISTS (SELECT 1 FROM T3, T1 WHERE T3.D = T1.A AND T1.B > 15)",
    "SELECT A FROM T1 WHERE B > (SELECT MIN(T1.B) FROM T3, T1 WHERE T1.B > 15)",
    // The query inside reads the list's table, which the scope outside has as well.
    "SELECT A, (SELECT COUNT(*) FROM T3, T2 WHERE EXISTS (SELECT 1 FROM T1 X WHERE X.A = T2.A AND X.B > 15)) "
    "FROM T2",
};

// Statements SQLite refuses (a table under an alias answers to its own name here only, ALL
// is this dialect's) or that this engine refuses as ambiguous, each with this engine's answer.
struct TOwn {
  const char* Sql;
  const char* Rows;  // sorted, or "error NNNNN"
};
const TOwn kOwnNames[] = {
    // No scope exposes T1: the aliased table answers to its own name.
    {"SELECT T1.A FROM T1 X WHERE T1.B > 15", "2;3"},
    {"SELECT T1.* FROM T1 X WHERE X.A = 2", "2|20"},
    {"SELECT T1.A, COUNT(*) FROM T1 X GROUP BY T1.A HAVING T1.A < 3 ORDER BY T1.A", "1|1;2|1"},
    {"SELECT X.A FROM T1 X JOIN T2 Y ON T1.A = T2.A", "1;2;2"},
    // Inside a subquery whose scopes expose no T1, the innermost aliased T1 answers.
    {"SELECT O.A, (SELECT COUNT(*) FROM T1 X WHERE T1.B < 25) FROM T1 O", "1|2;2|2;3|2;4|2"},
    {"SELECT A FROM T2 WHERE EXISTS (SELECT 1 FROM T1 X WHERE T1.A = T2.A)", "1;2;2"},
    // An outer scope that exposes T1 is preferred to an inner table's own name.
    {"SELECT T1.A FROM T1 WHERE EXISTS (SELECT 1 FROM T1 X WHERE T1.B = X.B + 10)", "2;3"},
    {"SELECT A FROM T1 WHERE B < ALL (SELECT X.B FROM T1 X WHERE X.A > T1.A AND X.B IS NOT NULL)", "1;2;3;4"},
    {"SELECT A FROM T1 WHERE B >= ALL (SELECT X.B FROM T1 X WHERE X.A < T1.A)", "1;2;3"},
    // The same table twice under two aliases, and no scope exposing its name.
    {"SELECT T1.A FROM T1 X, T1 Y", "error 10327"},
    {"SELECT T1.* FROM T1 X, T1 Y", "error 10327"},
    {"SELECT X.A FROM T1 X, T1 Y WHERE T1.A = 1", "error 10327"},
    {"SELECT X.A FROM T1 X JOIN T1 Y ON T1.A = Y.A", "error 10327"},
    {"SELECT X.A FROM T1 X, T1 Y ORDER BY T1.A", "error 10327"},
    {"SELECT A FROM T2 WHERE EXISTS (SELECT 1 FROM T1 X, T1 Y WHERE T1.A = T2.A)", "error 10327"},
    // One of them without an alias exposes the name: no ambiguity.
    {"SELECT T1.A FROM T1 X, T1 WHERE X.A = 1", "1;2;3;4"},
};

TEST(QualifierScopes, AgreeWithSQLiteInMemoryAndOnAFile) {
  TBackEnds db;
  for (const char* sql : kAgreed) {
    Rows theirs = db.peer.Query(sql);
    for (std::string& row : theirs) row = Sorted(row).front();
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(Sorted(db.memory.Run(sql)), theirs) << "memory: " << sql << "\n" << db.memory.lastMessage;
    EXPECT_EQ(Sorted(db.file.connection->Run(sql)), theirs) << "file: " << sql << "\n" << db.file.connection->message;
  }
}

TEST(QualifierScopes, ReadARowScopesFurtherOutAsSQLiteDoes) {
  TBackEnds db;
  for (const char* sql : kFarOut) {
    Rows theirs = db.peer.Query(sql);
    for (std::string& row : theirs) row = Sorted(row).front();
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(Sorted(db.memory.Run(sql)), theirs) << "memory: " << sql << "\n" << db.memory.lastMessage;
    EXPECT_EQ(Sorted(db.file.connection->Run(sql)), theirs) << "file: " << sql << "\n" << db.file.connection->message;
  }
}

TEST(QualifierScopes, ATableOfTheSubquerysOwnListIsNeverTheOneOutside) {
  TBackEnds db;
  for (const char* sql : kOwnFromList) {
    Rows theirs = db.peer.Query(sql);
    for (std::string& row : theirs) row = Sorted(row).front();
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(Sorted(db.memory.Run(sql)), theirs) << "memory: " << sql << "\n" << db.memory.lastMessage;
    EXPECT_EQ(Sorted(db.file.connection->Run(sql)), theirs) << "file: " << sql << "\n" << db.file.connection->message;
  }
}

TEST(QualifierScopes, OwnNamesOnlyWhereNoScopeExposesTheName) {
  TBackEnds db;
  for (const TOwn& c : kOwnNames) {
    const Rows expected = Sorted(c.Rows);
    EXPECT_EQ(Sorted(db.memory.Run(c.Sql)), expected) << "memory: " << c.Sql << "\n" << db.memory.lastMessage;
    EXPECT_EQ(Sorted(db.file.connection->Run(c.Sql)), expected) << "file: " << c.Sql << "\n" << db.file.connection->message;
  }
}

// Statements that change a table read by their own subquery, under an alias there.
TEST(QualifierScopes, UpdatesAndDeletesReadTheRowTheyChange) {
  const char* const changes[] = {
      "UPDATE T1 SET A = (SELECT COUNT(*) FROM T1 X WHERE X.B < T1.B)",
      "UPDATE T1 SET A = 9 WHERE EXISTS (SELECT 1 FROM T1 X WHERE X.B > T1.B)",
      "UPDATE T2 SET C = (SELECT MAX(X.B) FROM T1 X WHERE X.A = T2.A) WHERE EXISTS "
      "(SELECT 1 FROM T2 Z WHERE Z.A = T2.A AND Z.C <> T2.C)",
      "DELETE FROM T1 WHERE EXISTS (SELECT 1 FROM T1 X WHERE X.B > T1.B)",
      "DELETE FROM T1 WHERE B < (SELECT MAX(X.B) FROM T1 X WHERE X.A <> T1.A)",
      "DELETE FROM T2 WHERE NOT EXISTS (SELECT 1 FROM T2 X WHERE X.A = T2.A AND X.C <> T2.C)",
      // The changed row read two queries further in.
      "UPDATE T1 SET B = (SELECT COUNT(*) FROM T2 WHERE EXISTS (SELECT 1 FROM T3 WHERE T3.D = T1.A AND "
      "T3.E = T2.C))",
      "UPDATE T2 SET C = 7 WHERE EXISTS (SELECT 1 FROM T1 WHERE T1.A < T2.A AND EXISTS (SELECT 1 FROM T3 WHERE "
      "T3.D = T2.A AND T3.E = T2.C))",
      "DELETE FROM T1 WHERE EXISTS (SELECT 1 FROM T2 WHERE T2.C > 150 AND EXISTS (SELECT 1 FROM T3 WHERE "
      "T3.D = T1.A))",
  };
  for (const char* change : changes) {
    TBackEnds db;
    db.peer.Exec(change);
    EXPECT_EQ(db.memory.Run(change), "-") << change << "\n" << db.memory.lastMessage;
    EXPECT_EQ(db.file.connection->Run(change), "-") << change << "\n" << db.file.connection->message;
    for (const char* table : {"T1", "T2", "T3"}) {
      const std::string all = std::string("SELECT * FROM ") + table;
      Rows theirs = db.peer.Query(all);
      for (std::string& row : theirs) row = Sorted(row).front();
      std::sort(theirs.begin(), theirs.end());
      EXPECT_EQ(Sorted(db.memory.Run(all)), theirs) << "memory, after " << change;
      EXPECT_EQ(Sorted(db.file.connection->Run(all)), theirs) << "file, after " << change;
    }
  }
}

}  // namespace

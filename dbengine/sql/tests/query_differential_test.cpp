// Random queries and data changes from a small grammar, run by Vorlix and by SQLite over the
// same generated tables (with NULLs and duplicates); results compared as multisets, or in
// order where ORDER BY names every output column. The generator only builds what both
// dialects mean alike; the deliberate differences it steers around:
//  1. A comparison with a NULL operand is false here and NULL in SQLite; NOT over it differs,
//     so conditions are never negated (WHERE drops the row either way).
//  2. The engine keeps no empty text (it reads as NULL): texts are never empty.
//  3. Texts compare by the pinned Chinese collation here: texts are lower-case letters only.
//  4. SUM and arithmetic may come back as a double here: numbers are compared by value.
//  5. EXCEPT ALL and INTERSECT ALL keep every matching left row here (SQLite has neither):
//     only the distinct forms are generated.
//  6. Unqualified names found in both inputs of a join are not generated (SQLite refuses
//     them as ambiguous, this engine takes the first).
//  7. A text field compared with a text constant takes NULL as a value here (NULL < 'b' is
//     true, NULL <> 'x' too); such comparisons are guarded by IS NOT NULL.
//  8. X IN (SELECT ...) with a NULL X is true here when the subquery yields a NULL, and a NULL
//     in the subquery never makes NOT IN unknown: IN probes and their subquery columns are
//     guarded by IS NOT NULL.
//  9. TOP has no SQLite form but LIMIT / OFFSET; it is generated over an ORDER BY of a
//     unique key, so that both take the same rows.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"
#include "platform/rtl/files.h"

namespace {

using Rows = std::vector<std::string>;

Rows OurRows(TABSSQLProcessor& processor, const std::string& sql, std::string& error) {
  Rows rows;
  try {
    processor.SetSQLText(sql);
    TABSCursor* cursor = processor.Execute();
    if (cursor == nullptr) return rows;
    TABSVariant v;
    cursor->First();
    while (cursor->GetRecord(gmNext) == grOk) {
      std::string row;
      for (Integer i = 0; i < cursor->FieldDefs.Count(); ++i) {
        cursor->GetFieldValue(v, i, false);
        if (i) row += "|";
        row += v.IsNull() ? std::string("null") : TSQLite::Normal(v.GetAsString());
      }
      rows.push_back(row);
    }
  } catch (const EABSException& e) {
    error = e.Message;
  }
  return rows;
}

Rows OurRows(TSQLDatabase& db, const std::string& sql, std::string& error) {
  return OurRows(*db.processor, sql, error);
}

class TGrammar {
 public:
  explicit TGrammar(unsigned seed) : rng_(seed) {}
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <class T>
  const T& One(const std::vector<T>& v) { return v[static_cast<std::size_t>(Pick(static_cast<int>(v.size())))]; }

  std::string Value() { return Pick(6) == 0 ? "NULL" : std::to_string(Pick(5)); }
  std::string Text() { return Pick(6) == 0 ? "NULL" : "'" + std::string(1, static_cast<char>('a' + Pick(3))) + "'"; }

  // A condition over the columns of q (a table or alias with A, B, S).
  std::string Condition(const std::string& q, int depth = 2) {
    if (depth > 0 && Pick(3) == 0)
      return "(" + Condition(q, depth - 1) + (Pick(2) ? " AND " : " OR ") + Condition(q, depth - 1) + ")";
    switch (Pick(6)) {
      case 0: return q + "A " + One<std::string>({"=", "<>", "<", ">", "<=", ">="}) + " " + std::to_string(Pick(5));
      case 1: return q + "B " + One<std::string>({"=", "<", ">="}) + " " + std::to_string(Pick(5));
      case 2:
        return "(" + q + "S IS NOT NULL AND " + q + "S " + One<std::string>({"=", "<", ">", "<>"}) + " '" +
               std::string(1, static_cast<char>('a' + Pick(3))) + "')";
      case 3: return q + One<std::string>({"A", "B", "S"}) + One<std::string>({" IS NULL", " IS NOT NULL"});
      case 4: return q + "A BETWEEN " + std::to_string(Pick(3)) + " AND " + std::to_string(2 + Pick(3));
      default: return q + "B IN (" + std::to_string(Pick(5)) + ", " + std::to_string(Pick(5)) + ")";
    }
  }

  // One query: its text and whether its order is total.
  std::string Query(bool& ordered) {
    ordered = false;
    switch (Pick(9)) {
      case 0: {  // one table
        const std::string table = One<std::string>({"T1", "T2"});
        std::string sql = std::string("SELECT ") + (Pick(3) == 0 ? "DISTINCT " : "") + "A, B, S FROM " + table;
        if (Pick(4)) sql += " WHERE " + Condition("");
        if (Pick(2)) {
          sql += " ORDER BY " + One<std::string>({"A, B, S", "S DESC, A, B", "B DESC, S, A DESC", "3, 1, 2"});
          ordered = true;
        }
        return sql;
      }
      case 1: {  // computed columns
        return "SELECT A + B AS X, A * 2, S FROM T1" + (Pick(2) ? " WHERE " + Condition("") : std::string());
      }
      case 2: {  // joins
        const std::string kind = One<std::string>({"INNER JOIN", "JOIN", "LEFT JOIN", "LEFT OUTER JOIN", "RIGHT JOIN",
                                                   "FULL JOIN", "FULL OUTER JOIN", "CROSS JOIN"});
        std::string sql = "SELECT x.A, x.S, y.B, y.S FROM T1 x " + kind + " T2 y";
        if (kind != "CROSS JOIN") {
          sql += " ON x.A = y.A";
          if (Pick(3) == 0) sql += " AND x.B = y.B";
        }
        if (Pick(3) == 0 && kind.find("LEFT") == std::string::npos && kind.find("RIGHT") == std::string::npos &&
            kind.find("FULL") == std::string::npos)
          sql += " WHERE " + Condition("x.");
        return sql;
      }
      case 3: {  // comma joins
        return "SELECT T1.A, T1.S, T2.B FROM T1, T2 WHERE T1.A = T2.A" +
               (Pick(2) ? " AND " + Condition("T2.") : std::string());
      }
      case 4: {  // grouping
        const std::string key = One<std::string>({"A", "S", "B"});
        std::string sql = "SELECT " + key + ", COUNT(*), COUNT(B), SUM(B), MIN(S), MAX(A) FROM " +
                          One<std::string>({"T1", "T2"});
        if (Pick(2)) sql += " WHERE " + Condition("");
        sql += " GROUP BY " + key;
        if (Pick(2)) sql += " HAVING COUNT(*) > " + std::to_string(Pick(3));
        return sql;
      }
      case 5: {  // aggregates without grouping
        return "SELECT COUNT(*), SUM(A), MIN(B), MAX(S) FROM T2" + (Pick(2) ? " WHERE " + Condition("") : std::string());
      }
      case 6: {  // set operations
        auto side = [&] {
          return "SELECT A, S FROM " + One<std::string>({"T1", "T2"}) + (Pick(2) ? " WHERE " + Condition("") : "");
        };
        return side() + " " + One<std::string>({"UNION", "UNION ALL", "EXCEPT", "INTERSECT"}) + " " + side();
      }
      case 7: {  // TOP over a unique order
        const int count = 1 + Pick(6), start = 1 + Pick(4);
        ordered = true;
        return "SELECT TOP " + std::to_string(count) + ", " + std::to_string(start) + " ID, A, S FROM T1 ORDER BY ID" +
               (Pick(2) ? " DESC" : "");
      }
      default: {  // subqueries
        switch (Pick(3)) {
          case 0:
            return "SELECT ID FROM T1 WHERE A IS NOT NULL AND A " + One<std::string>({"IN", "NOT IN"}) +
                   " (SELECT A FROM T2 WHERE A IS NOT NULL AND " + Condition("") + ")";
          case 1: return "SELECT ID FROM T1 WHERE EXISTS (SELECT * FROM T2 WHERE T2.A = T1.A AND T2.B > " +
                         std::to_string(Pick(4)) + ")";
          default: return "SELECT ID, (SELECT MAX(B) FROM T2 WHERE T2.A = T1.A) FROM T1";
        }
      }
    }
  }

  // A data change applied to both (T1 only; its ID stays unique).
  std::string Change(int& nextId) {
    switch (Pick(3)) {
      case 0: return "INSERT INTO T1 (ID, A, B, S) VALUES (" + std::to_string(nextId++) + ", " + Value() + ", " +
                     Value() + ", " + Text() + ")";
      case 1: return "UPDATE T1 SET B = " + Value() + ", S = " + Text() + " WHERE " + Condition("");
      default: return "DELETE FROM T1 WHERE " + Condition("");
    }
  }

 private:
  std::mt19937 rng_;
};

// Both engines hold T1 (ID, A, B, S) and T2 (ID, A, B, S) of the same generated rows.
void MakeTables(TGrammar& g, TSQLDatabase& ours, TSQLite& peer) {
  for (const char* table : {"T1", "T2"}) {
    const std::string create = std::string("CREATE TABLE ") + table + " (ID INTEGER, A INTEGER, B INTEGER, S VARCHAR(5))";
    ASSERT_EQ(ours.Run(create), "-") << ours.lastMessage;
    peer.Exec(create);
    for (int id = 1; id <= 12; ++id) {
      const std::string insert = std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(id) + ", " +
                                 g.Value() + ", " + g.Value() + ", " + g.Text() + ")";
      ASSERT_EQ(ours.Run(insert), "-") << ours.lastMessage;
      peer.Exec(insert);
    }
  }
}

TEST(QueryDifferential, AgreesWithSQLite) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    TSQLDatabase ours;
    TSQLite peer;
    TGrammar g(seed);
    MakeTables(g, ours, peer);
    int nextId = 100;
    for (int n = 0; n < 500; ++n) {
      if (g.Pick(8) == 0) {
        const std::string change = g.Change(nextId);
        std::string error;
        OurRows(ours, change, error);
        ASSERT_EQ(error, "") << change;
        peer.Exec(change);
        const std::string all = "SELECT ID, A, B, S FROM T1 ORDER BY ID";
        ASSERT_EQ(OurRows(ours, all, error), peer.Query(all)) << "seed " << seed << ": " << change;
        continue;
      }
      bool ordered = false;
      std::string sql = g.Query(ordered);
      std::string peerSql = sql;
      // TOP count, start is LIMIT count OFFSET start - 1.
      if (sql.rfind("SELECT TOP ", 0) == 0) {
        const std::size_t comma = sql.find(','), space = sql.find(' ', comma + 2);
        const std::string count = sql.substr(11, comma - 11), start = sql.substr(comma + 2, space - comma - 2);
        peerSql = "SELECT" + sql.substr(space) + " LIMIT " + count + " OFFSET " + std::to_string(std::stoi(start) - 1);
      }
      std::string error;
      Rows mine = OurRows(ours, sql, error);
      Rows theirs = peer.Query(peerSql);
      ASSERT_EQ(error, "") << sql;
      if (!ordered) {
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
      }
      ASSERT_EQ(mine, theirs) << "seed " << seed << ": " << sql;
    }
  }
}

}  // namespace

// Select-list aliases that share a name with a column of the table, in grouped and plain
// queries: a name means the table's column first and an alias only when no column has it
// (in the select list, in GROUP BY and in aggregates), and an alias of a computed column
// that GROUP BY names is computed before grouping. Results compared with SQLite as
// multisets, or in order under ORDER BY.
TEST(QueryDifferential, AliasesNamedLikeColumns) {
  TSQLDatabase ours;
  TSQLite peer;
  for (const char* sql : {"CREATE TABLE T (A INTEGER, B INTEGER)",
                          "INSERT INTO T (A, B) VALUES (1, 2), (1, 3), (2, 2), (-1, 5), (NULL, 2), (3, NULL)"}) {
    ASSERT_EQ(ours.Run(sql), "-") << ours.lastMessage;
    peer.Exec(sql);
  }
  struct Query {
    const char* Sql;
    bool Ordered;
  };
  for (const Query& q : std::initializer_list<Query>{
           {"SELECT A AS B, B FROM T", false},
           {"SELECT A AS B, B * 10 FROM T", false},
           {"SELECT A AS B, B, B + A FROM T", false},
           {"SELECT B AS A, A AS B FROM T", false},
           {"SELECT -A AS A FROM T", false},
           {"SELECT -A AS A, A FROM T", false},
           {"SELECT -A AS A FROM T GROUP BY A", false},
           {"SELECT 62 AS A FROM T GROUP BY B, A", false},
           {"SELECT 62 AS A, B FROM T GROUP BY B, A", false},
           {"SELECT -A AS A, COUNT(*) FROM T GROUP BY A", false},
           {"SELECT -A AS A, SUM(A), COUNT(B) FROM T GROUP BY A", false},
           {"SELECT -A AS A FROM T GROUP BY A ORDER BY A", true},
           {"SELECT -A AS A FROM T ORDER BY A", true},
           {"SELECT -A AS A, A FROM T ORDER BY A DESC", true},
           {"SELECT A AS B, B FROM T ORDER BY B, 2", true},
           {"SELECT A AS X, B FROM T ORDER BY X DESC, B", true},
           {"SELECT -A AS A, COUNT(*) FROM T WHERE B > 2 GROUP BY A", false},
           {"SELECT -B AS B, MAX(A) FROM T GROUP BY B HAVING MAX(A) > 0", false},
           {"SELECT A + 1 AS X, COUNT(*) FROM T GROUP BY X", false},
           {"SELECT A AS K, SUM(B) FROM T GROUP BY K", false},
           {"SELECT B AS A, A FROM T GROUP BY A, B", false},
           {"SELECT A AS X, -B AS B FROM T GROUP BY A, B", false},
           {"SELECT A, SUM(B) AS B FROM T GROUP BY A", false},
           {"SELECT A, COUNT(*) AS A FROM T GROUP BY A", false},
           // A derived table shows its columns under its aliases only.
           {"SELECT B FROM (SELECT A AS B, B AS C FROM T) Q", false},
           {"SELECT Q.B, Q.C FROM (SELECT A AS B, B AS C FROM T) Q WHERE Q.B > 0", false},
           {"SELECT B, COUNT(*) FROM (SELECT A AS B, B AS C FROM T) Q GROUP BY B", false},
           {"SELECT A FROM (SELECT -A AS A FROM T) Q", false},
           {"SELECT Q.A, Q.B FROM (SELECT -A AS A, A AS B FROM T) Q WHERE Q.A < 0", false},
           {"SELECT C, COUNT(*) FROM (SELECT B AS C, A AS B FROM T) Q GROUP BY C", false},
           {"SELECT X.A AS B, Y.B FROM T X, T Y WHERE X.A = Y.A", false},
           {"SELECT A AS B FROM T UNION SELECT B FROM T", false},
       }) {
    std::string error;
    Rows mine = OurRows(ours, q.Sql, error);
    Rows theirs = peer.Query(q.Sql);
    EXPECT_EQ(error, "") << q.Sql;
    if (!q.Ordered) {
      std::sort(mine.begin(), mine.end());
      std::sort(theirs.begin(), theirs.end());
    }
    EXPECT_EQ(mine, theirs) << q.Sql;
  }
}

namespace {

// Tables C1..Cn of ten rows each (ID 1..10 in the order written), the same in both engines:
// A an integer key that is mostly unique in its table (values 0..9 shuffled, one of them
// repeated and one NULL at times), B an integer of `values` values, F a float (whole numbers
// meet integers, halves never do), S a text (letters, or digits that integers may meet);
// NULLs and repeats in each.
void MakeChainTables(std::mt19937& rng, int tables, int values, bool digits, TSQLDatabase& ours, TSQLite* peer) {
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int t = 1; t <= tables; ++t) {
    const std::string name = "C" + std::to_string(t);
    const std::string create = "CREATE TABLE " + name + " (ID INTEGER, A INTEGER, B INTEGER, F FLOAT, S VARCHAR(5))";
    ASSERT_EQ(ours.Run(create), "-") << ours.lastMessage;
    if (peer) peer->Exec(create);
    std::vector<int> a(10), f(10), s(10);
    std::iota(a.begin(), a.end(), 0);
    f = s = a;
    for (auto* column : {&a, &f, &s}) std::shuffle(column->begin(), column->end(), rng);
    if (pick(2)) a[static_cast<std::size_t>(pick(10))] = a[static_cast<std::size_t>(pick(10))];
    const int nullA = pick(2) ? pick(10) : -1;
    std::string insert = "INSERT INTO " + name + " VALUES ";
    for (int id = 1; id <= 10; ++id) {
      const std::size_t i = static_cast<std::size_t>(id - 1);
      const std::string av = static_cast<int>(i) == nullA ? "NULL" : std::to_string(a[i]);
      const std::string bv = pick(8) == 0 ? "NULL" : std::to_string(pick(values));
      const std::string fv = pick(8) == 0 ? "NULL" : std::to_string(f[i]) + (pick(10) == 0 ? ".5" : ".0");
      const std::string sv = pick(8) == 0 ? "NULL"
                             : digits && pick(3) == 0 ? "'" + std::to_string(s[i]) + "'"
                                            : "'" + std::string(1, static_cast<char>('a' + s[i])) + "'";
      insert += (id > 1 ? ", (" : "(") + std::to_string(id) + ", " + av + ", " + bv + ", " + fv + ", " + sv + ")";
    }
    ASSERT_EQ(ours.Run(insert), "-") << ours.lastMessage;
    if (peer) peer->Exec(insert);
  }
}

// A join of k tables chosen from C1..Cn, listed in FROM in a random order, linked by a random
// tree of equalities written in WHERE in a random order (either way round), sometimes with
// a condition on one table, an OR over two tables or a second equality between two linked
// tables. ids: the tables' ID columns in FROM order.
std::string ChainQuery(std::mt19937& rng, int tables, int k, bool mixedTypes, std::string& ids) {
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<int> all(static_cast<std::size_t>(tables));
  std::iota(all.begin(), all.end(), 1);
  std::shuffle(all.begin(), all.end(), rng);
  std::vector<int> from(all.begin(), all.begin() + k);
  auto c = [](int t) { return "C" + std::to_string(t); };
  std::vector<std::string> conditions;
  // Pairs of columns both engines compare alike; mixedTypes adds integer against text.
  std::vector<std::pair<std::string, std::string>> pairs = {{"A", "B"}, {"B", "A"}, {"A", "A"}, {"B", "B"},
                                                            {"A", "F"}, {"F", "A"}, {"S", "S"}, {"F", "F"}};
  if (mixedTypes) pairs.push_back({"A", "S"});
  for (int i = 1; i < k; ++i) {
    const int x = from[static_cast<std::size_t>(i)], y = from[static_cast<std::size_t>(pick(i))];
    const auto& p = pairs[static_cast<std::size_t>(pick(static_cast<int>(pairs.size())))];
    std::string eq = pick(2) ? c(x) + "." + p.first + " = " + c(y) + "." + p.second
                             : c(y) + "." + p.second + " = " + c(x) + "." + p.first;
    conditions.push_back(eq);
    if (k <= 8 && pick(6) == 0) conditions.push_back(c(x) + ".B = " + c(y) + ".B");
  }
  if (pick(3) == 0) {
    const int t = from[static_cast<std::size_t>(pick(k))];
    conditions.push_back(pick(2) ? c(t) + ".A > " + std::to_string(pick(4)) : c(t) + ".B IS NOT NULL");
  }
  if (pick(3) == 0) {
    const int x = from[static_cast<std::size_t>(pick(k))], y = from[static_cast<std::size_t>(pick(k))];
    conditions.push_back("(" + c(x) + ".A = " + c(y) + ".B OR " + c(x) + ".B < " + c(y) + ".A)");
  }
  std::shuffle(conditions.begin(), conditions.end(), rng);
  std::string sql = "SELECT ", list;
  ids.clear();
  for (std::size_t i = 0; i < from.size(); ++i) {
    ids += (i ? ", " : "") + c(from[i]) + ".ID";
    list += (i ? ", " : "") + c(from[i]);
  }
  sql += ids + ", " + c(from[0]) + ".S FROM " + list + " WHERE ";
  for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i ? " AND " : "") + conditions[i];
  return sql;
}

}  // namespace

// Joins of 3 to 20 tables linked by equalities in WHERE, in any order of FROM: the rows are
// SQLite's (in the order of their keys, which JoinChainsMatchJoinsOneByOne and the join order
// tests show). Integer, float and text keys, NULLs and repeated keys.
TEST(QueryDifferential, JoinChainsInFromOrderAgreeWithSQLite) {
  std::mt19937 rng(39);
  TSQLDatabase ours;
  TSQLite peer;
  MakeChainTables(rng, 20, 5, false, ours, &peer);
  for (int n = 0; n < 120; ++n) {
    const int k = 3 + static_cast<int>(rng() % 18);
    std::string ids, sql;
    Rows theirs;
    // Mostly joins that find rows: a few tries for one.
    for (int tries = 0; tries < 8 && theirs.empty(); ++tries) {
      sql = ChainQuery(rng, 20, k, false, ids);
      theirs = peer.Query(sql + " ORDER BY " + ids);
    }
    std::string error;
    Rows mine = OurRows(ours, sql, error);
    ASSERT_EQ(error, "") << sql;
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    ASSERT_EQ(mine, theirs) << sql;
  }
  // Outer joins and explicit inner joins as items of the list.
  for (const char* sql : {
           "SELECT C1.ID, C2.ID, C3.ID, C4.ID FROM C1, C2 LEFT JOIN C3 ON C2.A = C3.B, C4 WHERE C1.B = C2.B AND "
           "C4.A = C1.A ORDER BY C1.ID, C2.ID, C3.ID, C4.ID",
           "SELECT C5.ID, C6.ID, C7.ID, C8.ID FROM C5 LEFT JOIN C6 ON C5.A = C6.A, C7 JOIN C8 ON C7.B = C8.B "
           "WHERE C6.B = C7.A ORDER BY C5.ID, C6.ID, C7.ID, C8.ID",
           "SELECT C9.ID, C10.ID, C11.ID FROM C9, C10, C11 WHERE (C9.A = C10.B OR C9.B = C10.A) AND C11.F = C10.A "
           "ORDER BY C9.ID, C10.ID, C11.ID",
       }) {
    std::string error;
    const Rows mine = OurRows(ours, sql, error);
    ASSERT_EQ(error, "") << sql;
    const Rows theirs = peer.Query(sql);
    EXPECT_FALSE(theirs.empty()) << sql;
    EXPECT_EQ(mine, theirs) << sql;
  }
}

// The joins of a FROM list run as one search or one by one give the same rows in the same
// order: with keys of mixed types (integers against texts too), repeated and NULL keys,
// explicit JOIN ... ON and outer joins as items of the list, a derived table, DISTINCT,
// TOP, ORDER BY and a subquery reading two of the tables.
TEST(QueryDifferential, JoinChainsMatchJoinsOneByOne) {
  std::mt19937 rng(139);
  TSQLDatabase ours;
  MakeChainTables(rng, 6, 4, true, ours, nullptr);
  ASSERT_EQ(ours.Run("CREATE INDEX IX_C2 ON C2 (A)"), "-") << ours.lastMessage;
  auto both = [&](const std::string& sql) {
    std::string chainError, pairError;
    ChainedJoins = true;
    const Rows chained = OurRows(ours, sql, chainError);
    ChainedJoins = false;
    const Rows oneByOne = OurRows(ours, sql, pairError);
    ChainedJoins = true;
    EXPECT_EQ(chainError, pairError) << sql;
    EXPECT_EQ(chained, oneByOne) << sql;
  };
  for (int n = 0; n < 150; ++n) {
    std::string ids, sql;
    for (int tries = 0; tries < 4; ++tries) {
      sql = ChainQuery(rng, 6, 3 + static_cast<int>(rng() % 3), true, ids);
      std::string error;
      if (!OurRows(ours, sql, error).empty()) break;
    }
    switch (rng() % 5) {
      case 0: sql.replace(0, 6, "SELECT DISTINCT "); break;
      case 1: sql.replace(0, 6, "SELECT TOP 7, 3 "); break;
      case 2: sql += " ORDER BY " + ids.substr(0, ids.find(',')) + " DESC"; break;
      default: break;
    }
    both(sql);
  }
  for (const char* sql : {
           "SELECT C1.ID, C2.ID, C3.ID, C4.ID FROM C1 JOIN C2 ON C1.A = C2.B JOIN C3 ON C3.A = C2.A, C4 "
           "WHERE C4.B = C1.B",
           "SELECT C1.ID, C2.ID, C3.ID FROM C3, C1 LEFT JOIN C2 ON C1.A = C2.A, C4 WHERE C3.B = C4.A AND C1.B = C4.B",
           "SELECT C1.ID, Q.ID, C3.ID FROM C1, (SELECT ID, A FROM C2 WHERE B > 0) Q, C3 WHERE Q.A = C3.A AND "
           "C1.S = C3.S",
           "SELECT C1.ID, C2.ID, C3.ID FROM C1, C2, C3 WHERE C1.A = C3.B AND C2.B = C3.A AND "
           "C2.ID IN (SELECT C5.ID FROM C5 WHERE C5.A = C1.B OR C5.B = C3.A)",
           "SELECT C1.ID, C2.ID, C3.ID FROM C1, C2, C3 WHERE C1.A + C2.B = C3.A",
           "SELECT C1.ID, C2.ID, C3.ID FROM C1, C2, C3",
           "SELECT COUNT(*), MAX(C3.ID) FROM C1, C2, C3, C4 WHERE C1.A = C4.F AND C2.S = C3.S AND C3.B = C4.A",
           "SELECT C1.ID, C2.ID, C3.ID FROM C1, C2, C3 WHERE C1.A = C2.S AND C3.S = C2.A AND C3.F = C1.F",
           // Many rows per key, the later tables of FROM reached first.
           "SELECT C1.ID, C3.ID, C2.ID FROM C1, C3, C2 WHERE C1.B = C2.B AND C2.B = C3.B",
           "SELECT C4.ID, C1.ID, C3.ID, C2.ID FROM C4, C1, C3, C2 WHERE C4.B = C2.B AND C2.B = C1.B AND C1.B = C3.B",
           "SELECT C1.ID, C2.ID, C3.ID, C4.ID FROM C1, C2, C3, C4 WHERE C4.B = C1.B AND C3.B = C4.B AND C2.B = C3.B "
           "AND C1.ID < 4",
       })
    both(sql);
}

// Computed columns over a chain of joined tables, each reading one, two or three of the
// tables (the first, the last, both ends), over the chain's rows in every order the search
// may take: cross joins (in FROM order) and joins linked by equalities. A value is worked out
// once for the rows of the tables it reads and kept while they stay, so a value kept past a
// change of any table it reads would show here. NULLs on every side.
TEST(QueryDifferential, ComputedColumnsOfJoinChainsAgreeWithSQLite) {
  std::mt19937 rng(77);
  TSQLDatabase ours;
  TSQLite peer;
  MakeChainTables(rng, 6, 4, false, ours, &peer);
  // (x, y, z: the first, a middle and the last table of FROM.)
  const char* items[] = {
      "x.A + 1", "COALESCE(x.S, 'none')", "x.A * 10 + y.B", "COALESCE(z.S, y.S, x.S)", "z.F + x.A",
      "CASE WHEN y.B > 1 THEN x.A ELSE z.A END", "x.S || z.S", "COALESCE(x.A, y.A, z.A, -1) * 2",
  };
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int n = 0; n < 80; ++n) {
    const int k = 3 + pick(3);
    std::vector<int> from(6);
    std::iota(from.begin(), from.end(), 1);
    std::shuffle(from.begin(), from.end(), rng);
    from.resize(static_cast<std::size_t>(k));
    std::string list, ids;
    for (int i = 0; i < k; ++i) {
      const std::string c = "C" + std::to_string(from[static_cast<std::size_t>(i)]);
      const std::string alias = i == 0 ? "x" : i == k - 1 ? "z" : i == 1 ? "y" : "t" + std::to_string(i);
      list += (i ? ", " : "") + c + " " + alias;
      ids += (i ? ", " : "") + alias + ".ID";
    }
    std::string select = ids;
    for (int i = 0, count = 1 + pick(3); i < count; ++i) {
      const std::string item = items[pick(static_cast<int>(std::size(items)))];
      // x || z is NULL in SQLite when either is, the other text here: both sides non-null.
      select += ", " + (item == "x.S || z.S" ? std::string("CASE WHEN x.S IS NULL OR z.S IS NULL THEN NULL ELSE "
                                                           "x.S || z.S END")
                                             : item);
    }
    std::string where;
    switch (k == 3 ? pick(3) : 1 + pick(2)) {
      case 0: break;  // a cross join (of three tables: a thousand rows): FROM order
      case 1: where = " WHERE x.A = z.B"; break;
      default: where = " WHERE y.A = z.A AND x.B = y.B"; break;
    }
    const std::string sql = "SELECT " + select + " FROM " + list + where;
    std::string error;
    Rows mine = OurRows(ours, sql, error);
    ASSERT_EQ(error, "") << sql;
    Rows theirs = peer.Query(sql + " ORDER BY " + ids);
    // (Joined on keys, the rows come in the order of the keys.)
    if (!where.empty()) {
      std::sort(mine.begin(), mine.end());
      std::sort(theirs.begin(), theirs.end());
    }
    EXPECT_EQ(mine, theirs) << sql;
  }
}

// Joins on integer keys of every width, signed and unsigned, with their extreme values,
// negatives and NULLs: a value meets only the same number in another type (4294967295 never
// meets -1, 255 never meets -1 nor 65535), also in a chain of three tables, and compares by
// its value. Inner, LEFT and RIGHT joins of two tables in the order of their keys (the tables
// are as large: the left one drives an inner join), then of the driving table's rows and of
// the other's; the chain and FULL joins as multisets.
TEST(QueryDifferential, IntegerKeysOfEveryWidthJoinAsSQLite) {
  TSQLDatabase ours;
  TSQLite peer;
  struct Column {
    const char* Type;
    std::vector<const char*> Values;
  };
  const std::vector<Column> columns = {
      {"SHORTINT", {"-128", "127", "-1", "0", "5", "NULL", "100", "5"}},
      {"SMALLINT", {"-32768", "32767", "-1", "255", "5", "NULL", "-128", "100"}},
      {"INTEGER", {"-2147483648", "2147483647", "-1", "65535", "5", "NULL", "127", "0"}},
      {"LARGEINT", {"-9000000000000000000", "4294967295", "-1", "2147483647", "5", "NULL", "255", "5"}},
      {"BYTE", {"0", "255", "127", "5", "NULL", "100", "5", "1"}},
      {"WORD", {"0", "65535", "32767", "255", "NULL", "5", "100", "128"}},
      {"CARDINAL", {"0", "4294967295", "2147483647", "65535", "NULL", "5", "127", "255"}},
  };
  for (std::size_t t = 0; t < columns.size(); ++t) {
    const std::string name = "N" + std::to_string(t);
    const std::string create = "CREATE TABLE " + name + " (ID INTEGER, K " + columns[t].Type + ")";
    ASSERT_EQ(ours.Run(create), "-") << ours.lastMessage;
    peer.Exec(create);
    for (std::size_t i = 0; i < columns[t].Values.size(); ++i) {
      const std::string insert =
          "INSERT INTO " + name + " VALUES (" + std::to_string(i + 1) + ", " + columns[t].Values[i] + ")";
      ASSERT_EQ(ours.Run(insert), "-") << ours.lastMessage;
      peer.Exec(insert);
    }
  }
  for (std::size_t x = 0; x < columns.size(); ++x)
    for (std::size_t y = 0; y < columns.size(); ++y) {
      const std::string a = "N" + std::to_string(x), b = "N" + std::to_string(y);
      const std::string select = "SELECT A.ID, A.K, B.ID, B.K FROM " + a + " A ";
      // (N0 C makes a chain of three tables, which keys its rows on its own road; "<" is a
      // comparison of the two values.)
      for (const std::string& join : {std::string(", ") + b + " B WHERE A.K = B.K", " JOIN " + b + " B ON A.K = B.K",
                                      std::string(", ") + b + " B, N0 C WHERE A.K = B.K AND C.ID = A.ID",
                                      std::string(", ") + b + " B WHERE A.K < B.K",
                                      " LEFT JOIN " + b + " B ON B.K = A.K", " RIGHT JOIN " + b + " B ON A.K = B.K",
                                      " FULL JOIN " + b + " B ON A.K = B.K"}) {
        const bool right = join.find("RIGHT") != std::string::npos;
        const bool ordered = join.find("FULL") == std::string::npos && join.find("N0 C") == std::string::npos;
        const char* order = join.find('<') != std::string::npos ? " ORDER BY A.ID, B.ID"
                            : right                             ? " ORDER BY B.K, B.ID, A.ID"
                                                                : " ORDER BY A.K, A.ID, B.ID";
        std::string error;
        Rows mine = OurRows(ours, select + join, error);
        ASSERT_EQ(error, "") << select + join;
        Rows theirs = peer.Query(select + join + (ordered ? order : ""));
        if (!ordered) {
          std::sort(mine.begin(), mine.end());
          std::sort(theirs.begin(), theirs.end());
        }
        EXPECT_EQ(mine, theirs) << select + join;
      }
    }
}

namespace {

// A new database file in a directory of its own, connected with a statement processor;
// both go when it does.
class TScratchDatabaseFile {
 public:
  TScratchDatabaseFile() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorlix-differential-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    session.DatabaseName = "DIFFERENTIAL";
    session.DatabaseFileName = dir_ + "/d.abs";
    session.PageSize = 1024;
    session.CreateDatabase();
    session.SetConnected(true);
    processor = std::make_unique<TABSSQLProcessor>(session);
  }
  ~TScratchDatabaseFile() {
    processor.reset();
    session.SetConnected(false);
    DeleteFile(dir_ + "/d.abs");
    RemoveDir(dir_);
  }
  TABSLocalSession session;
  std::unique_ptr<TABSSQLProcessor> processor;

 private:
  std::string dir_;
};

}  // namespace

// Statements over small tables, each run on the in-memory database and on a database file
// and compared with SQLite as multisets: grouping over a derived table, WHERE equalities
// under an outer join that pads their columns with NULLs, aliases that are the names of
// grouped columns, derived tables in the members of set operations, and -0.0 meeting 0.0.
namespace {

// SQLite's form of a statement: each TOP n of a parenthesised SELECT becomes LIMIT n at the
// end of its parentheses.
std::string WithLimits(std::string sql) {
  for (std::size_t at; (at = sql.find("SELECT TOP ")) != std::string::npos;) {
    const std::size_t digits = at + 11, space = sql.find(' ', digits);
    const std::string count = sql.substr(digits, space - digits);
    sql.erase(at + 7, space - at - 6);
    std::size_t end = at;
    for (int depth = 0; end < sql.size(); ++end) {
      if (sql[end] == '(') ++depth;
      if (sql[end] == ')' && depth-- == 0) break;
    }
    sql.insert(end, " LIMIT " + count);
  }
  return sql;
}

// Runs each statement on the memory database, the database file and the peer; each of ours
// must succeed.
void RunEverywhere(TSQLDatabase& memory, TScratchDatabaseFile& file, TSQLite& peer,
                   std::initializer_list<const char*> statements) {
  for (const char* sql : statements) {
    std::string error;
    OurRows(*memory.processor, sql, error);
    ASSERT_EQ(error, "") << sql;
    OurRows(*file.processor, sql, error);
    ASSERT_EQ(error, "") << "file: " << sql;
    peer.Exec(sql);
  }
}

}  // namespace

TEST(QueryDifferential, StatementsOnMemoryAndFileAgreeWithSQLite) {
  TSQLDatabase memory;
  TScratchDatabaseFile file;
  TSQLite peer;
  ASSERT_NO_FATAL_FAILURE(RunEverywhere(memory, file, peer, {
           "CREATE TABLE T (S VARCHAR(10), K INTEGER)",
           "INSERT INTO T VALUES ('a', 1), ('a', 2), ('b', 3)",
           "CREATE TABLE W (ID INTEGER, S VARCHAR(10), K INTEGER, F FLOAT)",
           "INSERT INTO W VALUES (1, 'a', 1, 0.5), (2, 'b', 2, 1.5), (3, 'a', 3, NULL), (4, NULL, 4, 2.5), (5, 'b', 5, 1.0)",
           "CREATE TABLE E (K INTEGER, F INTEGER)",
           "CREATE TABLE P (K INTEGER, F INTEGER)",
           "INSERT INTO P VALUES (5, 1), (5, 2), (6, 3), (NULL, 4)",
           "CREATE TABLE B (K INTEGER)",
           "INSERT INTO B VALUES (5), (7)",
           "CREATE TABLE G (A INTEGER, B INTEGER)",
           "INSERT INTO G VALUES (1, 2), (1, 3), (2, 2), (-1, 5), (NULL, 2), (3, NULL), (-3, 1)",
           "CREATE TABLE Z (F FLOAT, K INTEGER)",
           "INSERT INTO Z VALUES (0.0, 1), (2.5, 2), (NULL, 3)",
           "CREATE TABLE N (F FLOAT, K INTEGER)",
           "INSERT INTO N SELECT -f, k + 10 FROM z",
           "CREATE TABLE U (A INTEGER, C INTEGER, S VARCHAR(10))",
           "INSERT INTO U VALUES (NULL, 1, NULL), (1, 1, 'a'), (2, 1, 'b'), (NULL, 2, 'c'), (3, 2, NULL), (-1, 1, 'd')",
           "CREATE TABLE V (A INTEGER, C INTEGER, S VARCHAR(10))",
           "INSERT INTO V SELECT a, c, s FROM u",
           "CREATE INDEX IX_VA ON V (A)",
           "CREATE INDEX IX_VC ON V (C)",
       }));
  for (const char* sql : {
           // Grouping over a derived table.
           "SELECT d.s AS r0, COUNT(*) AS r1 FROM (SELECT s, k FROM t) d GROUP BY d.s",
           "SELECT d.k, MAX(d.s) FROM (SELECT s, k FROM t) d GROUP BY d.k",
           "SELECT s, SUM(k) FROM (SELECT s, k FROM t WHERE k > 1) d GROUP BY s",
           "SELECT d.s, COUNT(*) FROM (SELECT s, k FROM t) d GROUP BY d.s HAVING COUNT(*) > 1",
           "SELECT d.x, COUNT(*) FROM (SELECT k + 1 AS x, s FROM t) d GROUP BY d.x",
           // ... whose list leaves columns of its table out, or takes them in another order.
           "SELECT d.s AS r0, COUNT(*) AS r1 FROM (SELECT k, s FROM t) d GROUP BY d.s",
           "SELECT d.s, COUNT(*) FROM (SELECT s FROM w) d GROUP BY d.s",
           "SELECT d.s, SUM(d.k), MAX(d.f) FROM (SELECT f, k, s FROM w) d GROUP BY d.s",
           "SELECT d.x, SUM(d.k) FROM (SELECT k, s AS x FROM w WHERE id > 1) d GROUP BY d.x",
           "SELECT d.f, COUNT(*) FROM (SELECT f FROM w) d GROUP BY d.f",
           // WHERE equalities between the inner tables of an outer join.
           "SELECT b.k FROM e a1 INNER JOIN e a2 ON a1.k = a2.k FULL JOIN b ON a2.k = b.k WHERE a1.f = a2.f",
           "SELECT b.k FROM e a1 INNER JOIN e a2 ON a1.k = a2.k RIGHT JOIN b ON a2.k = b.k WHERE a1.f = a2.f",
           "SELECT b.k, a1.f, a2.f FROM p a1 INNER JOIN p a2 ON a1.k = a2.k FULL JOIN b ON a2.k = b.k "
           "WHERE a1.f = a2.f",
           "SELECT b.k, a1.f, a2.f FROM p a1 INNER JOIN p a2 ON a1.k = a2.k RIGHT JOIN b ON a2.k = b.k "
           "WHERE a1.f = a2.f",
           "SELECT b.k, a1.f FROM p a1 INNER JOIN p a2 ON a1.k = a2.k LEFT JOIN b ON a2.k = b.k WHERE a1.f = a2.f",
           "SELECT b.k, a1.f FROM b LEFT JOIN p a1 ON a1.k = b.k INNER JOIN p a2 ON a1.k = a2.k WHERE a1.f = a2.f",
           // Aliases that are names of the grouped columns.
           "SELECT -a AS a, -a AS c FROM g GROUP BY a",
           "SELECT -a, -a AS a FROM g GROUP BY a",
           "SELECT 13 AS a FROM g GROUP BY g.a",
           "SELECT -a AS a FROM g GROUP BY g.a",
           "SELECT -a AS a FROM g GROUP BY a HAVING a > -2",
           "SELECT -a AS a, COUNT(*) FROM g GROUP BY a HAVING a > -2",
           "SELECT -b AS b, MAX(a) FROM g GROUP BY b HAVING b < 3",
           "SELECT -a AS a, -a AS c, COUNT(*) FROM g GROUP BY g.a",
           // A derived table as the only FROM item of a member of a set operation.
           "SELECT d.k FROM (SELECT k FROM p) d UNION SELECT k FROM p",
           "SELECT k FROM p UNION SELECT d.k FROM (SELECT k FROM b) d",
           "SELECT d.k FROM (SELECT k FROM p) d EXCEPT SELECT k FROM b",
           "SELECT d.k FROM (SELECT k FROM p) d INTERSECT SELECT e.k FROM (SELECT k FROM b) e",
           "SELECT d.k, d.f FROM (SELECT k, f FROM p WHERE f > 1) d UNION ALL SELECT k, f FROM p",
           "SELECT k FROM b WHERE k IN (SELECT d.k FROM (SELECT k FROM p) d)",
           // A derived table that removes duplicates, groups, is a set operation or limits its
           // rows keeps doing so under this statement's columns and conditions.
           "SELECT k FROM (SELECT k FROM p UNION SELECT k FROM p) q",
           "SELECT k * 2 FROM (SELECT k FROM p UNION SELECT k FROM b) q",
           "SELECT q.k, q.x FROM (SELECT k, f AS x FROM p EXCEPT SELECT k, f FROM p WHERE f = 1) q",
           "SELECT k FROM (SELECT k FROM p WHERE f > 2 UNION ALL SELECT k FROM b) q WHERE k < 7",
           "SELECT k FROM (SELECT k FROM p INTERSECT SELECT k FROM b) q WHERE k > 0",
           "SELECT k + 1 FROM (SELECT DISTINCT k FROM p) q",
           "SELECT COUNT(*) FROM (SELECT DISTINCT k FROM p) q",
           "SELECT c + 1, k FROM (SELECT k, COUNT(*) AS c FROM p GROUP BY k) q",
           "SELECT q.k, q.c FROM (SELECT k, COUNT(*) AS c FROM p GROUP BY k) q WHERE q.c > 1",
           // -0.0 and 0.0 are one value.
           "SELECT f FROM z UNION SELECT -f FROM z",
           "SELECT f FROM z INTERSECT SELECT -f FROM z",
           "SELECT f FROM z EXCEPT SELECT -f FROM z",
           "SELECT -f FROM z EXCEPT SELECT f FROM z",
           "SELECT DISTINCT x FROM (SELECT f AS x FROM z UNION ALL SELECT -f FROM z) q",
           "SELECT f, COUNT(*) FROM (SELECT f FROM z UNION ALL SELECT -f FROM z) q GROUP BY f",
           "SELECT z.k FROM z, z y WHERE z.f = -y.f",
           "SELECT f FROM n UNION SELECT f FROM z",
           "SELECT f FROM n INTERSECT SELECT f FROM z",
           "SELECT f FROM n EXCEPT SELECT f FROM z",
           "SELECT DISTINCT f FROM (SELECT f FROM n UNION ALL SELECT f FROM z) q",
           "SELECT z.k, n.k FROM z, n WHERE z.f = n.f",
           "SELECT z.k FROM z WHERE z.f IS NOT NULL AND z.f IN (SELECT f FROM n WHERE f IS NOT NULL)",
           "SELECT f, COUNT(*) FROM (SELECT f FROM n UNION ALL SELECT f FROM z) q GROUP BY f",
           // A derived table with TOP and ORDER BY takes its rows in that order, before the
           // statement around it judges, orders or limits them.
           "SELECT * FROM (SELECT TOP 2 k FROM z ORDER BY k DESC) q WHERE k < 3",
           "SELECT * FROM (SELECT TOP 2 k FROM z ORDER BY k DESC) q",
           "SELECT k FROM (SELECT TOP 2 k FROM z ORDER BY k) q WHERE k > 1",
           "SELECT * FROM (SELECT TOP 2 a, c FROM v ORDER BY a DESC) q WHERE c = 1",
           "SELECT * FROM (SELECT TOP 3 a, c FROM u ORDER BY c DESC, a) q WHERE a IS NOT NULL",
           "SELECT q.k, z.f FROM (SELECT TOP 1 k FROM z ORDER BY k DESC) q, z WHERE q.k = z.k",
           "SELECT COUNT(*), MAX(k) FROM (SELECT TOP 2 k FROM z ORDER BY k DESC) q",
           "SELECT k FROM (SELECT TOP 2 k FROM z ORDER BY k DESC) q UNION SELECT k FROM b",
           "SELECT k FROM b WHERE k IN (SELECT k + 4 FROM (SELECT TOP 1 k FROM z ORDER BY k DESC) q)",
       }) {
    Rows theirs = peer.Query(WithLimits(sql));
    std::sort(theirs.begin(), theirs.end());
    for (TABSSQLProcessor* processor : {memory.processor.get(), file.processor.get()}) {
      const char* where = processor == memory.processor.get() ? "memory: " : "file: ";
      std::string error;
      Rows mine = OurRows(*processor, sql, error);
      EXPECT_EQ(error, "") << where << sql;
      std::sort(mine.begin(), mine.end());
      EXPECT_EQ(mine, theirs) << where << sql;
    }
  }
}

// DISTINCT over grouped rows, on the in-memory database and on a database file, against
// SQLite: items that several groups give one value (constant only through the data, an
// expression of several grouping fields, an aggregate, a grouping field beside another),
// with HAVING, ORDER BY (compared in order) and TOP, over integer, text and computed keys.
TEST(QueryDifferential, DistinctOverGroupsAgreesWithSQLite) {
  TSQLDatabase memory;
  TScratchDatabaseFile file;
  TSQLite peer;
  ASSERT_NO_FATAL_FAILURE(RunEverywhere(memory, file, peer, {
           "CREATE TABLE G (A INTEGER, B INTEGER, S VARCHAR(10))",
           "INSERT INTO G VALUES (1, 2, 'a'), (1, 3, 'b'), (2, 2, 'a'), (-1, 5, 'c'), (NULL, 2, 'b'), (3, NULL, 'a'), "
           "(-3, 1, NULL), (2, 0, 'c'), (0, 2, 'b')",
       }));
  struct Case {
    const char* Sql;
    bool Ordered;  // compared row by row; else as multisets
  };
  for (const Case& c : {
           Case{"SELECT DISTINCT a - a FROM g GROUP BY a", false},
           {"SELECT DISTINCT b * 0 + 7 FROM g GROUP BY b", false},
           {"SELECT DISTINCT a * a FROM g GROUP BY a", false},
           {"SELECT DISTINCT a * a AS x FROM g GROUP BY a", false},
           {"SELECT DISTINCT a + b FROM g GROUP BY a, b", false},
           {"SELECT DISTINCT a + b, a - a FROM g GROUP BY b, a", false},
           {"SELECT DISTINCT a FROM g GROUP BY a, b", false},
           {"SELECT DISTINCT s FROM g GROUP BY s, a", false},
           {"SELECT DISTINCT s, b - b FROM g GROUP BY b, s", false},
           {"SELECT DISTINCT COUNT(*) FROM g GROUP BY a", false},
           {"SELECT DISTINCT COUNT(*), MAX(b) - MAX(b) FROM g GROUP BY s", false},
           {"SELECT DISTINCT SUM(b) FROM g GROUP BY a", false},
           {"SELECT DISTINCT a - a FROM g GROUP BY a HAVING COUNT(*) > 1", false},
           {"SELECT DISTINCT a + b FROM g GROUP BY a, b HAVING a > 0", false},
           {"SELECT DISTINCT COUNT(*) FROM g GROUP BY s HAVING MIN(a) >= 0", false},
           {"SELECT DISTINCT a - a FROM g WHERE b > 1 GROUP BY a", false},
           {"SELECT DISTINCT a * a AS x FROM g GROUP BY a ORDER BY x", true},
           {"SELECT DISTINCT a + b AS x FROM g GROUP BY a, b ORDER BY x DESC", true},
           {"SELECT DISTINCT COUNT(*) AS n FROM g GROUP BY b ORDER BY n", true},
           {"SELECT DISTINCT s, COUNT(*) AS n FROM g GROUP BY s, b ORDER BY s, n", true},
           {"SELECT DISTINCT TOP 2 a * a AS x FROM g WHERE a IS NOT NULL GROUP BY a ORDER BY x", true},
           {"SELECT DISTINCT TOP 3 a + b AS x FROM g WHERE a IS NOT NULL AND b IS NOT NULL GROUP BY a, b "
            "HAVING a + b > 1 ORDER BY x DESC",
            true},
           {"SELECT DISTINCT d.a - d.a FROM (SELECT a, b FROM g) d GROUP BY d.a", false},
           {"SELECT COUNT(*) FROM (SELECT DISTINCT a - a AS z FROM g GROUP BY a) q", false},
           // Without DISTINCT every group keeps its row.
           {"SELECT a - a FROM g GROUP BY a", false},
       }) {
    std::string theirsSql = c.Sql;
    if (const std::size_t at = theirsSql.find("DISTINCT TOP "); at != std::string::npos) {
      theirsSql.replace(at, 9, "");
      theirsSql = WithLimits(theirsSql);
      theirsSql.insert(at, "DISTINCT ");
    }
    Rows theirs = peer.Query(theirsSql);
    if (!c.Ordered) std::sort(theirs.begin(), theirs.end());
    for (TABSSQLProcessor* processor : {memory.processor.get(), file.processor.get()}) {
      const char* where = processor == memory.processor.get() ? "memory: " : "file: ";
      std::string error;
      Rows mine = OurRows(*processor, c.Sql, error);
      EXPECT_EQ(error, "") << where << c.Sql;
      if (!c.Ordered) std::sort(mine.begin(), mine.end());
      EXPECT_EQ(mine, theirs) << where << c.Sql;
    }
  }
}

namespace {

// A statement processor on a new database file, removed at the end.
struct TFileDatabase {
  TFileDatabase() {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-indexed-XXXXXX";
    dir = mkdtemp(tmpl.data());
    session.DatabaseName = "INDEXED";
    session.DatabaseFileName = (dir + "/indexed.abs").c_str();
    session.CreateDatabase();
    session.SetConnected(true);
    processor = std::make_unique<TABSSQLProcessor>(session);
  }
  ~TFileDatabase() {
    processor.reset();
    session.SetConnected(false);
    std::remove((dir + "/indexed.abs").c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
  TABSLocalSession session;
  std::unique_ptr<TABSSQLProcessor> processor;
};

// BETWEEN, IN lists and ranges on indexed columns (ascending, descending, float, a key of two
// columns), alone and beside other conditions on the same column, with NULLs, repeated
// keys, bounds between whole numbers, beyond the column's range and reversed; and ORDER BY
// of indexed columns over such ranges (in order, so ties are broken by ID).
void CheckIndexedQueries(TABSSQLProcessor& processor, TSQLite& peer) {
  std::mt19937 rng(46);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (const char* sql :
       {"CREATE TABLE X (ID INTEGER, A INTEGER, B INTEGER, F FLOAT, C INTEGER, S VARCHAR(8))",
        "CREATE INDEX XA ON X (A)", "CREATE INDEX XB ON X (B DESC)", "CREATE INDEX XF ON X (F)",
        "CREATE INDEX XCA ON X (C, A)", "CREATE INDEX XID ON X (ID)"}) {
    std::string error;
    OurRows(processor, sql, error);
    ASSERT_EQ(error, "") << sql;
    peer.Exec(sql);
  }
  std::string insert = "INSERT INTO X VALUES ";
  for (int id = 1; id <= 400; ++id) {
    auto value = [&](int n, int low) { return pick(10) == 0 ? std::string("NULL") : std::to_string(low + pick(n)); };
    const std::string f = pick(10) == 0 ? "NULL" : std::to_string(pick(40) - 20) + (pick(2) ? ".5" : ".0");
    insert += (id > 1 ? ", (" : "(") + std::to_string(id) + ", " + value(50, 0) + ", " + value(41, -20) + ", " + f +
              ", " + value(4, 0) + ", 's" + std::to_string(pick(9)) + "')";
  }
  std::string error;
  OurRows(processor, insert, error);
  ASSERT_EQ(error, "");
  peer.Exec(insert);

  auto number = [&](const char* column) {
    switch (pick(8)) {
      case 0: return std::string("NULL");
      case 1: return std::to_string(pick(50)) + ".5";
      case 2: return std::string(pick(2) ? "-" : "") + "3000000000";
      default: return std::string(column) == "B" ? std::to_string(pick(41) - 20) : std::to_string(pick(50));
    }
  };
  auto one = [&](const std::vector<std::string>& items) { return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))]; };
  auto condition = [&]() -> std::string {
    const char* column = pick(4) == 0 ? "F" : pick(2) ? "A" : "B";
    switch (pick(5)) {
      case 0: case 1: {
        const std::string low = number(column);
        const std::string high = pick(4) == 0 ? number(column)
                                 : low == "NULL" || low.find('.') != std::string::npos || low.size() > 6
                                     ? number(column)
                                     : std::to_string(std::stoi(low) + pick(12));
        return std::string(column) + " BETWEEN " + low + " AND " + high;
      }
      case 2: case 3: {
        std::string list;
        for (int n = 1 + pick(6); n > 0; --n) list += (list.empty() ? "" : ", ") + number(column);
        return std::string(column) + " IN (" + list + ")";
      }
      default: {  // (a comparison with NULL differs: deliberate difference 1)
        std::string bound = number(column);
        if (bound == "NULL") bound = "7";
        return std::string(column) + one({" > ", " <= ", " = "}) + bound;
      }
    }
  };
  for (int n = 0; n < 300; ++n) {
    std::string where = condition();
    switch (pick(5)) {
      case 0: where += " AND " + condition(); break;
      case 1: where = "(" + where + " OR " + condition() + ")"; break;
      case 2: where += " AND S <> 's" + std::to_string(pick(9)) + "'"; break;
      case 3: where = "C = " + std::to_string(pick(4)) + " AND " + where; break;
      default: break;
    }
    std::string sql = "SELECT ID, A, B, F FROM X WHERE " + where;
    const bool ordered = pick(2) == 0;
    if (ordered) sql += one({" ORDER BY A, ID", " ORDER BY B DESC, ID", " ORDER BY F, ID DESC", " ORDER BY ID DESC",
                             " ORDER BY C, A, ID"});
    std::string error;
    Rows mine = OurRows(processor, sql, error);
    Rows theirs = peer.Query(sql);
    ASSERT_EQ(error, "") << sql;
    if (!ordered) {
      std::sort(mine.begin(), mine.end());
      std::sort(theirs.begin(), theirs.end());
    }
    ASSERT_EQ(mine, theirs) << sql;
  }
}

}  // namespace

TEST(QueryDifferential, IndexedRangesListsAndOrdersAgreeWithSQLiteInMemory) {
  TSQLDatabase ours;
  TSQLite peer;
  CheckIndexedQueries(*ours.processor, peer);
}

TEST(QueryDifferential, IndexedRangesListsAndOrdersAgreeWithSQLiteOnAFile) {
  TFileDatabase ours;
  TSQLite peer;
  CheckIndexedQueries(*ours.processor, peer);
}

namespace {

// G (A INTEGER, B INTEGER, S VARCHAR(5)) and H of the same columns, made from a fixed seed
// with NULLs and repeated values, on the in-memory database, a database file and SQLite.
void MakeGroupingTables(TSQLDatabase& memory, TScratchDatabaseFile& file, TSQLite& peer) {
  std::mt19937 rng(64);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (const char* table : {"G", "H"}) {
    const std::string create = std::string("CREATE TABLE ") + table + " (A INTEGER, B INTEGER, S VARCHAR(5))";
    std::string insert = std::string("INSERT INTO ") + table + " VALUES ";
    for (int i = 0; i < 14; ++i) {
      const std::string a = pick(6) == 0 ? "NULL" : std::to_string(pick(4) - 1);
      const std::string b = pick(6) == 0 ? "NULL" : std::to_string(pick(5));
      const std::string s = pick(6) == 0 ? "NULL" : "'" + std::string(1, static_cast<char>('a' + pick(3))) + "'";
      insert += (i ? ", (" : "(") + a + ", " + b + ", " + s + ")";
    }
    ASSERT_NO_FATAL_FAILURE(RunEverywhere(memory, file, peer, {create.c_str(), insert.c_str()}));
  }
}

// Runs sql on both of ours: each must give the rows SQLite gives for peerSql (as multisets),
// or, where `refusal` names codes, refuse the statement with one of them; SQLite must then refuse
// it too, or, for a deliberate difference (`why` says which), answer it.
struct TCase {
  std::string Sql, PeerSql, Refusal, Why;
  bool Deliberate = false;
};
void Compare(TSQLDatabase& memory, TScratchDatabaseFile& file, TSQLite& peer, const TCase& c) {
  const std::string& peerSql = c.PeerSql.empty() ? c.Sql : c.PeerSql;
  Rows theirs;
  if (c.Refusal.empty()) {
    theirs = peer.Query(peerSql);
    std::sort(theirs.begin(), theirs.end());
  } else {
    EXPECT_EQ(peer.Refuses(peerSql), !c.Deliberate) << "SQLite: " << peerSql << " (" << c.Why << ")";
  }
  for (TABSSQLProcessor* processor : {memory.processor.get(), file.processor.get()}) {
    const char* where = processor == memory.processor.get() ? "memory: " : "file: ";
    std::string error;
    Rows mine = OurRows(*processor, c.Sql, error);
    if (!c.Refusal.empty()) {
      // Refusal lists the codes that may refuse it, '|'-separated.
      bool refused = false;
      for (std::size_t at = 0; at <= c.Refusal.size();) {
        std::size_t end = c.Refusal.find('|', at);
        if (end == std::string::npos) end = c.Refusal.size();
        refused = refused || error.find("Native error: " + c.Refusal.substr(at, end - at)) != std::string::npos;
        at = end + 1;
      }
      EXPECT_TRUE(refused) << where << c.Sql << " (" << c.Why << ")\n" << error;
      continue;
    }
    EXPECT_EQ(error, "") << where << c.Sql;
    std::sort(mine.begin(), mine.end());
    EXPECT_EQ(mine, theirs) << where << c.Sql;
  }
}

}  // namespace

// GROUP BY over every way of naming the grouped value (a column, an alias of the column, an
// alias of an expression, the expression itself, a position), crossed with the ways the
// select list shows it and with the other items beside it (aggregates, expressions over the
// grouped column, a column that is not grouped), with and without HAVING and WHERE; and HAVING
// without GROUP BY. On MEMORY and a database file, against SQLite. The dialect differs from
// SQLite on purpose where the table of differences below says so; there this engine's
// refusal is checked instead.
TEST(QueryDifferential, GroupingByAliasesExpressionsAndPositionsAgreesWithSQLite) {
  TSQLDatabase memory;
  TScratchDatabaseFile file;
  TSQLite peer;
  ASSERT_NO_FATAL_FAILURE(MakeGroupingTables(memory, file, peer));
  // How the select list shows the grouped value c, and the name GROUP BY may use for it.
  struct Key {
    const char* Item;   // "" when the list does not show it; %c stands for the column
    const char* Alias;  // the alias GROUP BY can name, or ""
    bool OfColumn;      // the alias names the column itself (not an expression of it)
  };
  const Key keys[] = {{"%c", "", false},       {"%c AS K", "K", true},       {"f(%c) AS X", "X", false},
                      {"", "", false},         {"%c AS K, f(%c) AS X", "K", true}};
  // How GROUP BY names the grouped value.
  enum Naming { ByColumn, ByAlias, ByExpression, ByPosition };
  // The items beside the key.
  struct Other {
    const char* Item;
    bool ReadsColumn;  // reads the grouped column outside an aggregate
    bool Ungrouped;    // a column that is not grouped, outside an aggregate
  };
  const Other others[] = {{"COUNT(*)", false, false},   {"SUM(B), MIN(S)", false, false}, {"f(%c)", true, false},
                          {"%c AS R", true, false},     {"B", false, true},                {"7", false, false}};
  // Deliberate differences from SQLite, each with the code this engine refuses with:
  //  - GROUP BY lists column names and select-list aliases only (10409): an expression or a
  //    position there is not accepted (SQLite takes both).
  //  - A column that is not grouped cannot be shown outside an aggregate (10342 for a plain
  //    column, 20269 for an expression over one; SQLite shows the value of one of the group's
  //    rows). Grouping by an alias of an expression groups that expression, not its column.
  struct Column {
    const char* Name;
    const char* Function;  // f(c): an expression of the column of the same type
  };
  for (const Column& column : {Column{"A", "(%c + 1)"}, Column{"S", "UPPER(%c)"}}) {
    auto fill = [&](std::string text) {
      for (std::size_t at; (at = text.find("f(%c)")) != std::string::npos;) text.replace(at, 5, column.Function);
      for (std::size_t at; (at = text.find("%c")) != std::string::npos;) text.replace(at, 2, column.Name);
      return text;
    };
    for (const Key& key : keys)
      for (Naming naming : {ByColumn, ByAlias, ByExpression, ByPosition})
        for (const Other& other : others)
          for (int tail = 0; tail < 3; ++tail) {
            if (naming == ByAlias && key.Alias[0] == '\0') continue;            // no alias to name
            if (naming == ByPosition && key.Item[0] == '\0') continue;          // no item at position 1
            const bool groupsExpression = naming == ByExpression || (naming == ByAlias && !key.OfColumn);
            std::string list = key.Item[0] ? std::string(key.Item) + ", " + other.Item : other.Item;
            std::string sql = "SELECT " + fill(list) + " FROM G";
            if (tail == 1) sql += fill(" WHERE %c IS NOT NULL");
            sql += " GROUP BY ";
            sql += naming == ByColumn ? std::string(column.Name)
                   : naming == ByAlias ? std::string(key.Alias)
                   : naming == ByExpression ? fill("f(%c)")
                                            : std::string("1");
            if (tail == 2) sql += " HAVING COUNT(*) > 1";
            // The first item the engine refuses, in the order it judges them.
            std::string refusal, why;
            if (naming == ByExpression || naming == ByPosition) {
              refusal = "10409", why = "GROUP BY names columns and aliases only";
            } else {
              // Items in list order: the key's items, then the other's.
              struct Judged {
                bool Plain, Reads, Ungrouped;
              };
              std::vector<Judged> items;
              if (key.Item == std::string("%c")) items.push_back({true, true, false});
              if (key.Item == std::string("%c AS K")) items.push_back({true, true, false});
              if (key.Item == std::string("f(%c) AS X")) items.push_back({false, true, false});
              if (key.Item == std::string("%c AS K, f(%c) AS X")) {
                items.push_back({true, true, false});
                items.push_back({false, true, false});
              }
              const bool plainOther = other.Item == std::string("%c AS R") || other.Ungrouped;
              items.push_back({plainOther, other.ReadsColumn, other.Ungrouped});
              // A column's own expression X is what is grouped: X itself may be shown.
              for (std::size_t i = 0; i < items.size() && refusal.empty(); ++i) {
                const Judged& item = items[i];
                const bool isGroupedX = groupsExpression && !item.Plain && item.Reads && key.Item[0] == 'f' && i == 0;
                if (item.Ungrouped || (groupsExpression && item.Reads && !isGroupedX)) {
                  // (An expression computed before grouping is refused as a column.)
                  refusal = item.Plain ? "10342" : "10342|20269";
                  why = "a column that is not grouped is shown outside an aggregate";
                }
              }
            }
            Compare(memory, file, peer, {sql, "", refusal, why, !refusal.empty()});
          }
  }
  // HAVING without GROUP BY: the whole table is one group. SQLite takes it when the select
  // list has an aggregate, and refuses a list without one, which is one group here too.
  for (const char* sql : {"SELECT COUNT(*) FROM G HAVING COUNT(*) > 3", "SELECT COUNT(*) FROM G HAVING COUNT(*) > 30",
                          "SELECT SUM(A), MAX(S) FROM G WHERE B > 1 HAVING MIN(B) >= 2",
                          "SELECT COUNT(*), 5 FROM G HAVING SUM(B) IS NOT NULL",
                          "SELECT COUNT(*) FROM G WHERE A IS NOT NULL HAVING A IS NOT NULL",
                          "SELECT COUNT(*), MAX(S) FROM G WHERE A < -5 HAVING A IS NULL",
                          "SELECT COUNT(*) FROM G WHERE A < -5 HAVING B > 0"})
    Compare(memory, file, peer, {sql, "", "", ""});
  for (const char* sql : {"SELECT A FROM G HAVING A > 1", "SELECT * FROM G HAVING COUNT(*) > 1"})
    Compare(memory, file, peer, {sql, "", "10342", "a column of the table is no value of the one group"});
  Compare(memory, file, peer,
          {"SELECT A, COUNT(*) FROM G HAVING COUNT(*) > 1", "", "10342",
           "a column that is not grouped is shown outside an aggregate", true});
  EXPECT_TRUE(peer.Refuses("SELECT 7 FROM G HAVING COUNT(*) > 1"));
  std::string error;
  EXPECT_EQ(OurRows(*memory.processor, "SELECT 7 FROM G HAVING COUNT(*) > 1", error), Rows{"7"}) << error;
}

// A join grouped by a qualified column (a name the join shows under another, unique name:
// both tables have A) beside an alias of an expression, which is computed before the grouping.
TEST(QueryDifferential, GroupingAJoinByAQualifiedColumnAndAnExpressionAlias) {
  TSQLDatabase memory;
  TScratchDatabaseFile file;
  TSQLite peer;
  ASSERT_NO_FATAL_FAILURE(MakeGroupingTables(memory, file, peer));
  for (const char* sql : {
           "SELECT y.A AS K, UPPER(x.S) AS X, COUNT(*) FROM G x, H y WHERE x.B = y.B GROUP BY y.A, X",
           "SELECT y.A AS K, UPPER(x.S) AS X, COUNT(*) FROM G x, H y WHERE x.B = y.B GROUP BY K, X",
           "SELECT y.A AS K, (x.B + 1) AS X, MIN(y.S) FROM G x JOIN H y ON x.A = y.A GROUP BY y.A, X "
           "HAVING COUNT(*) > 1",
           "SELECT H.S AS K, (G.A + 1) AS X, SUM(H.B) FROM G LEFT JOIN H ON H.A = G.A GROUP BY H.S, X",
           "SELECT x.B AS K, UPPER(y.S) AS X, COUNT(*) FROM G x, G y WHERE x.A = y.A GROUP BY x.B, X",
       })
    Compare(memory, file, peer, {sql, "", "", ""});
}

// ORDER BY that names one column twice (under two positions or its name) in two directions:
// the first decides, the second finds no tie left to break. In order, on MEMORY
// and a database file, against SQLite (both put NULLs first ascending).
TEST(QueryDifferential, AColumnOrderedTwiceKeepsItsFirstDirection) {
  TSQLDatabase memory;
  TScratchDatabaseFile file;
  TSQLite peer;
  ASSERT_NO_FATAL_FAILURE(MakeGroupingTables(memory, file, peer));
  for (const char* sql : {
           "SELECT G.B AS C1, B AS C2, COUNT(G.A) AS C3 FROM G GROUP BY G.B, B ORDER BY 3, 1, 2 DESC",
           "SELECT A FROM G ORDER BY A, A DESC",
       }) {
    const Rows theirs = peer.Query(sql);
    for (TABSSQLProcessor* processor : {memory.processor.get(), file.processor.get()}) {
      std::string error;
      EXPECT_EQ(OurRows(*processor, sql, error), theirs)
          << (processor == memory.processor.get() ? "memory: " : "file: ") << sql << "\n" << error;
    }
  }
}

// Set operations over select lists of every shape (columns, their aliases, expressions,
// aggregates, constants, one to three columns), with conditions on either side, chained
// and parenthesised: UNION, UNION ALL, EXCEPT and INTERSECT, on MEMORY and a database file,
// against SQLite. Lists of different lengths are refused by both (10338 here). Where the
// dialects differ on purpose, SQLite runs its form of the same statement.
TEST(QueryDifferential, SetOperationsOfEveryWidthAgreeWithSQLite) {
  TSQLDatabase memory;
  TScratchDatabaseFile file;
  TSQLite peer;
  ASSERT_NO_FATAL_FAILURE(MakeGroupingTables(memory, file, peer));
  // Each list with its column types ('i' integer, 's' text): only lists of one shape pair.
  struct List {
    const char* Items;
    const char* Shape;
  };
  const List lists[] = {
      {"A", "i"},          {"B AS Y", "i"},       {"A + B", "i"},        {"COUNT(*)", "i"},     {"S", "s"},
      {"UPPER(S)", "s"},   {"A, S", "is"},        {"B, S", "is"},        {"A * 2 AS X, S", "is"}, {"A, B", "ii"},
      {"B, A", "ii"},      {"7, A", "ii"},        {"A, B, S", "iis"},    {"B, A, S", "iis"},
  };
  std::mt19937 rng(65);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto side = [&](const List& list) {
    std::string sql = std::string("SELECT ") + list.Items + " FROM " + (pick(2) ? "G" : "H");
    const bool aggregate = std::string(list.Items).find("COUNT") != std::string::npos;
    switch (pick(4)) {
      case 0: sql += " WHERE A > " + std::to_string(pick(3) - 1); break;
      case 1: sql += aggregate ? " WHERE B IS NOT NULL" : " WHERE S IS NOT NULL AND S <> 'b'"; break;
      default: break;
    }
    return sql;
  };
  const char* operations[] = {"UNION", "UNION ALL", "EXCEPT", "INTERSECT"};
  for (const List& left : lists)
    for (const List& right : lists) {
      const std::string a(left.Shape), b(right.Shape);
      const bool sameWidth = a.size() == b.size();
      if (sameWidth && a != b) continue;  // integers against texts compare otherwise in SQLite
      for (const char* operation : operations) {
        const std::string sql = side(left) + " " + operation + " " + side(right);
        Compare(memory, file, peer, {sql, "", sameWidth ? "" : "10338", "select lists of different lengths"});
      }
    }
  // Chains and parentheses. INTERSECT binds tighter here, where SQLite takes the operators
  // of a compound from left to right and has no parenthesised members: its form of each
  // statement groups with a derived table.
  for (int n = 0; n < 60; ++n) {
    const List& first = lists[static_cast<std::size_t>(pick(14))];
    std::vector<const List*> same;
    for (const List& l : lists)
      if (std::string(l.Shape) == first.Shape) same.push_back(&l);
    auto member = [&] { return side(*same[static_cast<std::size_t>(pick(static_cast<int>(same.size())))]); };
    const std::string x = side(first), y = member(), z = member();
    const std::string op1 = operations[pick(4)], op2 = operations[pick(4)];
    const std::string leftFirst = "SELECT * FROM (" + x + " " + op1 + " " + y + ") " + op2 + " " + z;
    const std::string rightFirst = x + " " + op1 + " SELECT * FROM (" + y + " " + op2 + " " + z + ")";
    switch (pick(3)) {
      case 0:
        Compare(memory, file, peer,
                {x + " " + op1 + " " + y + " " + op2 + " " + z,
                 op2 == "INTERSECT" && op1 != "INTERSECT" ? rightFirst : leftFirst, "", ""});
        break;
      case 1: Compare(memory, file, peer, {"(" + x + " " + op1 + " " + y + ") " + op2 + " " + z, leftFirst, "", ""}); break;
      default:
        Compare(memory, file, peer, {x + " " + op1 + " (" + y + " " + op2 + " " + z + ")", rightFirst, "", ""});
        break;
    }
  }
  // Deliberate difference: WHERE reads a select-list alias of a plain field before a column
  // of the same name (SQLite reads the column); SQLite's form names the aliased field.
  for (const char* operation : operations) {
    const std::string tail = std::string(" ") + operation + " SELECT A FROM G WHERE S IS NOT NULL AND S <> 'c'";
    Compare(memory, file, peer,
            {"SELECT B AS A FROM H WHERE A > 1" + tail, "SELECT B AS A FROM H WHERE B > 1" + tail, "",
             "WHERE reads the alias"});
  }
  for (const char* sql : {"SELECT A, B FROM G UNION SELECT A FROM H UNION SELECT B FROM G",
                          "SELECT A FROM G UNION SELECT A FROM H INTERSECT SELECT A, B FROM G",
                          "SELECT A, S FROM G EXCEPT SELECT A, S FROM H UNION ALL SELECT S FROM G"})
    Compare(memory, file, peer, {sql, "", "10338", "select lists of different lengths"});
}

namespace {

// Our rows, or "integer overflow" when the statement raised the platform's integer overflow.
Rows OurRowsOrOverflow(TABSSQLProcessor& processor, const std::string& sql, std::string& error) {
  // The integer overflow is the engine's error 30125.
  Rows rows = OurRows(processor, sql, error);
  if (error.find("Native error: 30125") != std::string::npos) {
    error.clear();
    return {"integer overflow"};
  }
  return rows;
}

}  // namespace

// Products and squares of INTEGER and LARGEINT columns, selected and tested in WHERE, on the
// in-memory database and on a database file: where the column's type holds the product it
// is SQLite's; where it does not, ours is refused, never wrapped into a plausible number
// (SQLite computes INTEGER columns in 64 bits, and turns a LARGEINT product past 64 bits into
// a float).
TEST(QueryDifferential, ProductsPastTheColumnTypeAreRefused) {
  TSQLDatabase memory;
  TScratchDatabaseFile file;
  TSQLite peer;
  ASSERT_NO_FATAL_FAILURE(RunEverywhere(memory, file, peer, {
           "CREATE TABLE X (ID INTEGER, A INTEGER, B INTEGER)",
           "INSERT INTO X VALUES (1, 46340, 46340), (2, 46341, 46341), (3, -46341, 46341), (4, 100000, 100000), "
           "(5, -65536, 32768), (6, 65536, 32768), (7, 2147483647, -1), (8, -2147483647, 1), "
           "(9, 0, 2147483647), (10, NULL, 5), (11, 3, 7)",
           "CREATE TABLE Y (ID INTEGER, A LARGEINT, B LARGEINT)",
           "INSERT INTO Y VALUES (1, 3037000499, 3037000499), (2, 3037000500, 3037000500), "
           "(3, 9223372036854775807, -1), (4, 4294967296, 2147483648), (5, -4294967296, 2147483648), "
           "(6, 100000, 100000), (7, NULL, 2), (8, 9223372036854775807, 2)",
       }));
  struct Table {
    const char* name;
    __int128 min, max;
    std::vector<std::pair<__int128, __int128>> rows;  // (A, B) of ID 1.., 0 for NULL
  };
  const Table tables[] = {
      {"X",
       INT32_MIN,
       INT32_MAX,
       {{46340, 46340}, {46341, 46341}, {-46341, 46341}, {100000, 100000}, {-65536, 32768}, {65536, 32768},
        {2147483647, -1}, {-2147483647, 1}, {0, 2147483647}, {0, 5}, {3, 7}}},
      {"Y",
       INT64_MIN,
       INT64_MAX,
       {{3037000499, 3037000499}, {3037000500, 3037000500}, {INT64_MAX, -1}, {4294967296, 2147483648},
        {-4294967296, 2147483648}, {100000, 100000}, {0, 2}, {INT64_MAX, 2}}},
  };
  const Rows overflow{"integer overflow"};
  for (const Table& t : tables) {
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
      const auto [a, b] = t.rows[i];
      const std::string id = std::to_string(i + 1);
      const bool productFits = a * b >= t.min && a * b <= t.max;
      const bool squareFits = a * a <= t.max;
      const struct {
        std::string sql;
        bool fits;
      } queries[] = {
          {std::string("SELECT A * B FROM ") + t.name + " WHERE ID = " + id, productFits},
          {std::string("SELECT SQR(A) FROM ") + t.name + " WHERE ID = " + id, squareFits},
          {std::string("SELECT ID FROM ") + t.name + " WHERE ID = " + id + " AND A * B <> 1", productFits},
          {std::string("SELECT ID FROM (SELECT ID, A, B FROM ") + t.name + " WHERE ID = " + id +
               ") d WHERE A * B < 0",
           productFits},
      };
      for (const auto& q : queries) {
        // SQLite has no SQR: A * A stands for it there.
        std::string peerSql = q.sql;
        if (const std::size_t at = peerSql.find("SQR(A)"); at != std::string::npos) peerSql.replace(at, 6, "A * A");
        for (TABSSQLProcessor* processor : {memory.processor.get(), file.processor.get()}) {
          const char* where = processor == memory.processor.get() ? "memory: " : "file: ";
          std::string error;
          const Rows mine = OurRowsOrOverflow(*processor, q.sql, error);
          EXPECT_EQ(error, "") << where << q.sql;
          if (q.fits) {
            EXPECT_EQ(mine, peer.Query(peerSql)) << where << q.sql;
          } else {
            EXPECT_EQ(mine, overflow) << where << q.sql;
          }
        }
      }
    }
  }
}

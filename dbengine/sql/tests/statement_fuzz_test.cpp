// Statements generated from the grammar, then mutated token by token with fixed seeds: every
// failure must be an engine error with its code (or the parameter list's index error), never
// a crash, a hang or a foreign exception.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

const char* const kStatements[] = {
    "SELECT * FROM T",
    "SELECT DISTINCT A, B FROM T WHERE A > 1 ORDER BY B DESC",
    "SELECT TOP 2, 1 A FROM T ORDER BY A",
    "SELECT A, COUNT(*), SUM(C) FROM T GROUP BY A HAVING COUNT(*) > 1 ORDER BY 2",
    "SELECT T.A, U.D FROM T LEFT OUTER JOIN U ON T.A = U.A AND U.D = 'one'",
    "SELECT x.A FROM T x FULL JOIN U y USING (A) ORDER BY 1",
    "SELECT A FROM T UNION ALL SELECT A FROM U EXCEPT SELECT A FROM T INTERSECT SELECT A FROM U ORDER BY 1",
    "SELECT A FROM T UNION CORRESPONDING BY (A) SELECT A, D FROM U",
    "SELECT q.A FROM (SELECT A, B AS Z FROM T WHERE C IS NOT NULL) q NATURAL JOIN U",
    "SELECT A FROM T WHERE A IN (SELECT A FROM U) AND EXISTS (SELECT * FROM U WHERE U.A = T.A)",
    "SELECT A, (SELECT MAX(D) FROM U WHERE U.A = T.A) FROM T",
    "SELECT * INTO MEMORY W FROM T WHERE A = 1",
    "INSERT INTO T (A, B, C) VALUES (1, 'a', 2), (3, NULL, 4)",
    "INSERT INTO T SELECT * FROM T WHERE A < 3",
    "UPDATE T SET C = C + 1, B = 'q' WHERE A = 2",
    "UPDATE T SET (B, C) = (SELECT D, A FROM U WHERE U.A = T.A)",
    "DELETE FROM T WHERE B = 'x'",
    "CREATE TABLE V (id AUTOINC(LARGEINT, INCREMENT 2) PRIMARY KEY, n VARCHAR(5) NOT NULL DEFAULT 'z', INDEX (n DESC))",
    "ALTER TABLE U ADD (E INTEGER, UNIQUE INDEX ue (E))",
    "ALTER TABLE U RENAME D TO F",
    "CREATE UNIQUE INDEX ix ON T (A DESC NOCASE, B)",
    "DROP INDEX T.ix",
    "START TRANSACTION; DELETE FROM U; ROLLBACK",
    "COMMIT WORK FLUSH",
};

const char* const kPieces[] = {"SELECT", "FROM", "WHERE", "(", ")", ",", ".", "*", "=", "JOIN", "ON", "USING",
                               "UNION", "ALL", "GROUP", "BY", "ORDER", "HAVING", "TOP", "1", "'x'", "NULL", "T",
                               "U", "A", "B", "INTO", "VALUES", "SET", "AS", "LEFT", "DISTINCT", ";", "?", ":p",
                               "MEMORY", "IN", "EXISTS", "TABLE", "INDEX", "COUNT(*)", "-1", "2147483648"};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Mutate(std::mt19937& rng, const std::string& text) {
  std::vector<std::string> w = Words(text);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int edits = 1 + static_cast<int>(pick(3)); edits > 0 && !w.empty(); --edits) {
    const std::size_t at = pick(w.size());
    switch (pick(4)) {
      case 0: w.erase(w.begin() + static_cast<std::ptrdiff_t>(at)); break;
      case 1: w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), kPieces[pick(std::size(kPieces))]); break;
      case 2: w[at] = kPieces[pick(std::size(kPieces))]; break;
      default: std::swap(w[at], w[pick(w.size())]); break;
    }
  }
  std::string out;
  for (const std::string& s : w) out += s + " ";
  return out;
}

void Refill(TSQLDatabase& db) {
  // Tables are dropped outside transactions only.
  if (db.session.InTransaction) db.session.Rollback();
  db.Run("DROP TABLE T; DROP TABLE U; DROP TABLE V; DROP TABLE W");
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER, B VARCHAR(10), C INTEGER); "
                   "INSERT INTO T VALUES (1, 'x', 10), (2, 'y', 20), (3, 'x', null), (4, null, 40); "
                   "CREATE TABLE U (A INTEGER, D VARCHAR(10)); INSERT INTO U VALUES (1, 'one'), (2, 'two')"),
            "-")
      << db.lastMessage;
}

TEST(StatementFuzz, MutatedStatements) {
  TSQLDatabase db;
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 600; ++i) {
      if (i % 4 == 0) Refill(db);
      const std::string base = kStatements[rng() % std::size(kStatements)];
      const std::string text = rng() % 5 == 0 ? base : Mutate(rng, base);
      try {
        db.processor->Params().Clear();
        db.processor->SetSQLText(text);
        db.processor->Execute();
      } catch (const EABSException&) {
      } catch (const EConvertError&) {
      } catch (const EListError&) {
        // A "?" beyond the parameter list is the list's own index error.
      } catch (const std::exception& e) {
        FAIL() << "seed " << seed << ": " << text << ": " << e.what();
      }
    }
  }
}

}  // namespace

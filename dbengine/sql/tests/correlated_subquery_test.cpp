// Correlated subqueries (IN, NOT IN, EXISTS, scalar, quantified, nested) on the in-memory
// database and on a database file, against SQLite over the same tables with NULLs and
// repeated correlation values; and how often such a subquery's query runs.
//
// Where the dialects differ, SQLite is given this engine's meaning: X IN (SELECT Y ...) is
// true exactly when a row has Y equal to X or both are NULL (never unknown), and NOT IN is
// its negation, which SQLite writes as [NOT] EXISTS (... AND Y IS X).
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "platform/rtl/files.h"

namespace {

using Rows = std::vector<std::string>;

std::string Normal(const std::string& text) {
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || d != static_cast<double>(static_cast<long long>(d))) return text;
  return std::to_string(static_cast<long long>(d));
}

Rows SQLiteRows(sqlite3* db, const std::string& sql) {
  Rows rows;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "SQLite: " << sql << ": " << sqlite3_errmsg(db);
    return rows;
  }
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      const unsigned char* text = sqlite3_column_text(s, i);
      row += (i ? "|" : "") + (text ? Normal(reinterpret_cast<const char*>(text)) : std::string("null"));
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  std::sort(rows.begin(), rows.end());
  return rows;
}

Rows OurRows(TABSSQLProcessor& processor, const std::string& sql) {
  Rows rows;
  try {
    processor.SetSQLText(sql);
    TABSCursor* cursor = processor.Execute();
    TABSVariant v;
    for (cursor->First(); cursor->GetRecord(gmNext) == grOk;) {
      std::string row;
      for (Integer i = 0; i < cursor->FieldDefs.Count(); ++i) {
        cursor->GetFieldValue(v, i, false);
        row += (i ? "|" : "") + (v.IsNull() ? std::string("null") : Normal(v.GetAsString()));
      }
      rows.push_back(row);
    }
  } catch (const EABSException& e) {
    ADD_FAILURE() << sql << ": " << e.Message;
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void Exec(TABSSQLProcessor& processor, const std::string& sql) {
  try {
    processor.SetSQLText(sql);
    processor.Execute();
  } catch (const EABSException& e) {
    ADD_FAILURE() << sql << ": " << e.Message;
  }
}

// A new database file in a directory of its own, connected with a statement processor.
class TScratchFile {
 public:
  TScratchFile() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorlix-correlated-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    session.DatabaseName = "CORRELATED";
    session.DatabaseFileName = dir_ + "/c.abs";
    session.CreateDatabase();
    session.SetConnected(true);
    processor = std::make_unique<TABSSQLProcessor>(session);
  }
  ~TScratchFile() {
    processor.reset();
    session.SetConnected(false);
    DeleteFile(dir_ + "/c.abs");
    RemoveDir(dir_);
  }
  TABSLocalSession session;
  std::unique_ptr<TABSSQLProcessor> processor;

 private:
  std::string dir_;
};

// O (outer rows), I and J (read by subqueries): small value ranges, so that correlation
// values repeat, and a NULL now and then in every column.
std::vector<std::string> Tables(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto value = [&](int n) { return pick(7) == 0 ? std::string("NULL") : std::to_string(pick(n)); };
  auto text = [&] { return pick(7) == 0 ? std::string("NULL") : "'" + std::string(1, static_cast<char>('a' + pick(3))) + "'"; };
  std::vector<std::string> out = {
      "CREATE TABLE O (ID INTEGER, K INTEGER, A INTEGER, S VARCHAR(5))",
      "CREATE TABLE I (K INTEGER, B INTEGER, S VARCHAR(5))",
      "CREATE INDEX I_K ON I (K)",
      "CREATE TABLE J (B INTEGER, C INTEGER)",
  };
  std::string o = "INSERT INTO O VALUES ", i = "INSERT INTO I VALUES ", j = "INSERT INTO J VALUES ";
  for (int n = 0; n < 60; ++n)
    o += (n ? ", (" : "(") + std::to_string(n) + ", " + value(4) + ", " + value(6) + ", " + text() + ")";
  for (int n = 0; n < 40; ++n) i += (n ? ", (" : "(") + value(4) + ", " + value(6) + ", " + text() + ")";
  for (int n = 0; n < 25; ++n) j += (n ? ", (" : "(") + value(6) + ", " + value(4) + ")";
  out.insert(out.end(), {o, i, j});
  return out;
}

struct Case {
  const char* Ours;
  const char* Theirs;  // nullptr: the same text
};

const Case kCases[] = {
    {"SELECT ID FROM O WHERE A IN (SELECT I.B FROM I WHERE I.K = O.K)",
     "SELECT ID FROM O WHERE EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.B IS O.A)"},
    {"SELECT ID FROM O WHERE A NOT IN (SELECT I.B FROM I WHERE I.K = O.K)",
     "SELECT ID FROM O WHERE NOT EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.B IS O.A)"},
    // Two outer fields, one of them a text: rows that share only one share no answer.
    {"SELECT ID FROM O WHERE A IN (SELECT I.B FROM I WHERE I.K = O.K AND I.S = O.S)",
     "SELECT ID FROM O WHERE EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.S = O.S AND I.B IS O.A)"},
    {"SELECT ID FROM O WHERE EXISTS (SELECT * FROM I WHERE I.K = O.K AND I.B > O.A)", nullptr},
    {"SELECT ID FROM O WHERE NOT EXISTS (SELECT * FROM I WHERE I.K = O.K AND I.S = O.S)", nullptr},
    {"SELECT ID FROM O WHERE A < (SELECT MAX(I.B) FROM I WHERE I.K = O.K)", nullptr},
    {"SELECT ID FROM O WHERE A IS NOT NULL AND A > ALL (SELECT I.B FROM I WHERE I.K = O.K AND I.B IS NOT NULL)",
     "SELECT ID FROM O WHERE A IS NOT NULL AND NOT EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.B IS NOT NULL "
     "AND NOT (O.A > I.B))"},
    // The same subquery twice, once as IN and once as NOT IN.
    {"SELECT ID FROM O WHERE A IN (SELECT I.B FROM I WHERE I.K = O.K) OR ID NOT IN (SELECT I.B FROM I WHERE I.K = O.K)",
     "SELECT ID FROM O WHERE EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.B IS O.A) OR "
     "NOT EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.B IS O.ID)"},
    // A table correlated with itself under another name.
    {"SELECT X.ID FROM O X WHERE X.A IN (SELECT Y.K FROM O Y WHERE Y.S = X.S AND Y.ID <> X.ID)",
     "SELECT X.ID FROM O X WHERE EXISTS (SELECT 1 FROM O Y WHERE Y.S = X.S AND Y.ID <> X.ID AND Y.K IS X.A)"},
    // Three levels, each correlated with the one around it, under a cross join.
    {"SELECT O.ID, J.C FROM O, J WHERE O.A IN (SELECT I.B FROM I WHERE I.K = O.K AND I.K NOT IN "
     "(SELECT J.C FROM J WHERE J.B = I.B AND J.C IN (SELECT I.K FROM I WHERE I.B = J.B))) AND J.C = 1",
     "SELECT O.ID, J.C FROM O, J WHERE EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.B IS O.A AND NOT EXISTS "
     "(SELECT 1 FROM J J2 WHERE J2.B = I.B AND J2.C IS I.K AND EXISTS (SELECT 1 FROM I I2 WHERE I2.B = J2.B "
     "AND I2.K IS J2.C))) AND J.C = 1"},
    // Correlated with both sides of a join.
    {"SELECT O.ID, J.C FROM O, J WHERE O.A IN (SELECT I.B FROM I WHERE I.K = J.C AND I.S = O.S)",
     "SELECT O.ID, J.C FROM O, J WHERE EXISTS (SELECT 1 FROM I WHERE I.K = J.C AND I.S = O.S AND I.B IS O.A)"},
    // Judged on the rows of a join (the answers are kept by the outer values they read):
    // scalar, IN and EXISTS reading one side or both, a join of three inputs, a subquery inside
    // that reads the join's row two queries out, a column the join computes, the select list.
    {"SELECT O.ID, J.C FROM O, J WHERE O.A + J.C > (SELECT COUNT(*) FROM I WHERE I.K = O.K)", nullptr},
    {"SELECT O.ID, J.B FROM O, J WHERE J.B - O.A < (SELECT MIN(I.B) FROM I WHERE I.K = J.C AND I.S = O.S)", nullptr},
    {"SELECT O.ID, J.C FROM O, J WHERE J.B IN (SELECT I.B FROM I WHERE I.K = O.K) AND J.C <> O.A",
     "SELECT O.ID, J.C FROM O, J WHERE EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.B IS J.B) AND J.C <> O.A"},
    {"SELECT O.ID, J.C FROM O, J WHERE NOT EXISTS (SELECT * FROM I WHERE I.K = O.K AND I.B > J.B)", nullptr},
    {"SELECT O.ID, J.B, I.B FROM O, J, I WHERE J.C + I.B > (SELECT COUNT(*) FROM I X WHERE X.K = O.K) AND O.ID < 20",
     nullptr},
    {"SELECT O.ID, J.C FROM O, J WHERE O.A = (SELECT MAX(I.B) FROM I WHERE I.K = J.C AND EXISTS "
     "(SELECT * FROM J X WHERE X.B = O.K))",
     nullptr},
    {"SELECT q.ID, J.C FROM (SELECT ID, K + 1 AS K1 FROM O) q, J WHERE J.C < (SELECT COUNT(*) FROM I WHERE I.K = q.K1)",
     nullptr},
    {"SELECT O.ID, J.B, (SELECT COUNT(*) FROM I WHERE I.K = O.K AND I.B = J.B) FROM O, J WHERE J.C = 1", nullptr},
    {"SELECT O.K, COUNT(*) FROM O GROUP BY O.K HAVING COUNT(*) > (SELECT COUNT(*) FROM I WHERE I.K = O.K)", nullptr},
};

TEST(CorrelatedSubqueries, AgreeWithSQLiteInMemoryAndOnAFile) {
  for (unsigned seed : {1u, 2u, 3u}) {
    TSQLDatabase memory;
    TScratchFile file;
    sqlite3* peer = nullptr;
    sqlite3_open(":memory:", &peer);
    for (const std::string& sql : Tables(seed)) {
      Exec(*memory.processor, sql);
      Exec(*file.processor, sql);
      sqlite3_exec(peer, sql.c_str(), nullptr, nullptr, nullptr);
    }
    for (const Case& c : kCases) {
      const Rows theirs = SQLiteRows(peer, c.Theirs ? c.Theirs : c.Ours);
      EXPECT_EQ(OurRows(*memory.processor, c.Ours), theirs) << "memory, seed " << seed << ": " << c.Ours;
      EXPECT_EQ(OurRows(*file.processor, c.Ours), theirs) << "file, seed " << seed << ": " << c.Ours;
    }
    // Statements that change the tables read: each sees the data as the last one left it.
    const Case changes[] = {
        {"DELETE FROM O WHERE A IN (SELECT I.B FROM I WHERE I.K = O.K)",
         "DELETE FROM O WHERE EXISTS (SELECT 1 FROM I WHERE I.K = O.K AND I.B IS O.A)"},
        {"UPDATE I SET B = B + 1 WHERE K = 1", nullptr},
        {"UPDATE O SET A = 9 WHERE NOT EXISTS (SELECT * FROM I WHERE I.K = O.K AND I.B < O.A)", nullptr},
    };
    for (const Case& change : changes) {
      const char* sql = change.Ours;
      Exec(*memory.processor, sql);
      Exec(*file.processor, sql);
      sqlite3_exec(peer, change.Theirs ? change.Theirs : sql, nullptr, nullptr, nullptr);
      const Case& c = kCases[1];
      const Rows theirs = SQLiteRows(peer, c.Theirs);
      EXPECT_EQ(OurRows(*memory.processor, c.Ours), theirs) << "memory, seed " << seed << ", after " << sql;
      EXPECT_EQ(OurRows(*file.processor, c.Ours), theirs) << "file, seed " << seed << ", after " << sql;
      EXPECT_EQ(OurRows(*memory.processor, "SELECT * FROM O"), SQLiteRows(peer, "SELECT * FROM O")) << sql;
    }
    sqlite3_close(peer);
  }
}

// A subquery in WHERE that reads a memo of the row the outer table's scan is judging: that
// row's text, not the one of the record the outer cursor last stood on.
TEST(CorrelatedSubqueries, ReadTheMemoOfTheRowTheOuterScanJudges) {
  // The first row passes, the second does not, and the last must not read the first's memo.
  const char* const tables[] = {
      "CREATE TABLE N (ID INTEGER, W WIDESTRING(8), M MEMO)",
      "INSERT INTO N VALUES (1, 'cab', 'cca'), (2, 'cca', 'cab'), (3, 'zzz', 'abc')",
  };
  const char* const cases[] = {
      "SELECT ID FROM N WHERE EXISTS (SELECT * FROM N X WHERE X.W < N.M)",
      "SELECT ID FROM N WHERE (SELECT COUNT(*) FROM N X WHERE X.W < N.M) = 1",
  };
  TSQLDatabase memory;
  TScratchFile file;
  sqlite3* peer = nullptr;
  sqlite3_open(":memory:", &peer);
  for (const char* sql : tables) {
    Exec(*memory.processor, sql);
    Exec(*file.processor, sql);
    sqlite3_exec(peer, sql, nullptr, nullptr, nullptr);
  }
  for (const char* sql : cases) {
    const Rows theirs = SQLiteRows(peer, sql);
    EXPECT_EQ(OurRows(*memory.processor, sql), theirs) << "memory: " << sql;
    EXPECT_EQ(OurRows(*file.processor, sql), theirs) << "file: " << sql;
  }
  sqlite3_close(peer);
}

// Counts the runs of every subquery's query, passing everything else on.
class TCountingStatement : public TABSSubqueryStatement {
 public:
  explicit TCountingStatement(std::unique_ptr<TABSSubqueryStatement> inner) : inner_(std::move(inner)) {}
  void Execute(TABSCursor* outerCursor, TABSAO* enclosing) override {
    ++Runs;
    inner_->Execute(outerCursor, enclosing);
  }
  Integer GetFieldCount() override { return inner_->GetFieldCount(); }
  Int64 GetRecordCount() override { return inner_->GetRecordCount(); }
  void GetFirstRowValue(Integer field, TABSVariant& value) override { inner_->GetFirstRowValue(field, value); }
  bool LocateFirstColumn(const TABSVariant& probe) override { return inner_->LocateFirstColumn(probe); }
  bool FindFirstColumn(Byte opCode, const TABSVariant& probe) override {
    return inner_->FindFirstColumn(opCode, probe);
  }
  bool ConditionsTakenOver(TABSAO* outer) override { return inner_->ConditionsTakenOver(outer); }
  TABSAdvancedDataType GetFirstColumnType() override { return inner_->GetFirstColumnType(); }
  Integer GetFirstColumnSize() override { return inner_->GetFirstColumnSize(); }
  bool ReadFirstColumn(std::size_t limit, std::deque<TABSVariant>& values) override {
    return inner_->ReadFirstColumn(limit, values);
  }

  static inline int Runs = 0;
  static inline TABSSubqueryStatementFactory Real = nullptr;

 private:
  std::unique_ptr<TABSSubqueryStatement> inner_;
};

TEST(CorrelatedSubqueries, RunOncePerOuterValueWhileAQueryIsMade) {
  TSQLDatabase db;
  TCountingStatement::Real = SubqueryStatementFactory;
  SubqueryStatementFactory = [](TABSLexer& lexer, TObject* query) -> std::unique_ptr<TABSSubqueryStatement> {
    return std::make_unique<TCountingStatement>(TCountingStatement::Real(lexer, query));
  };
  ASSERT_EQ(db.Run("CREATE TABLE O (ID INTEGER, K INTEGER, A INTEGER)"), "-");
  ASSERT_EQ(db.Run("CREATE TABLE I (K INTEGER, B INTEGER)"), "-");
  std::string rows;
  for (int n = 0; n < 30; ++n) rows += (n ? ", (" : "(") + std::to_string(n) + ", " + std::to_string(n % 3) + ", 1)";
  db.Run("INSERT INTO O VALUES " + rows);
  db.Run("INSERT INTO I VALUES (0, 1), (1, 2), (2, 1)");
  const struct {
    const char* Sql;
    const char* Rows;
    int Runs;
  } cases[] = {
      // Three outer values: three runs, not one per row (a join makes the rows).
      {"SELECT COUNT(*) FROM O, I WHERE O.A IN (SELECT I.B FROM I WHERE I.K = O.K) AND I.K = 0", "20", 3},
      {"SELECT COUNT(*) FROM O, I WHERE NOT EXISTS (SELECT * FROM I WHERE I.K = O.K AND I.B = O.A) AND I.K = 0",
       "10", 3},
      // Judged on the rows of a join, and of a join of three tables: once per outer value too.
      {"SELECT COUNT(*) FROM O, I WHERE O.ID + I.B - 20 > (SELECT COUNT(*) FROM I X WHERE X.K = O.K)", "28", 3},
      {"SELECT COUNT(*) FROM O, I, I Y WHERE O.ID + I.B + Y.B - 30 > (SELECT COUNT(*) FROM I X WHERE X.K = O.K)",
       "6", 3},
      // Random numbers are drawn anew for every row.
      {"SELECT COUNT(*) FROM O, I WHERE O.A IN (SELECT I.B FROM I WHERE I.K = O.K AND RAND(1) = 0) AND I.K = 0",
       "20", 30},
  };
  for (const auto& c : cases) {
    TCountingStatement::Runs = 0;
    EXPECT_EQ(db.Run(c.Sql), c.Rows) << c.Sql;
    EXPECT_EQ(TCountingStatement::Runs, c.Runs) << c.Sql;
  }
  // Answers last for one statement: the next one reads the tables as they are then.
  db.Run("UPDATE I SET B = 1 WHERE K = 1");
  EXPECT_EQ(db.Run(cases[0].Sql), "30");
  SubqueryStatementFactory = TCountingStatement::Real;
}

}  // namespace

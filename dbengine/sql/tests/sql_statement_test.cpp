// Statements end to end over the in-memory database: each case a text and its rows or error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <regex>
#include <stdexcept>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/expr_function_nodes.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/storage/index_manager.h"
#include "platform/classes/string_list.h"
#include "platform/data/db_error.h"

namespace {

struct Case {
  const char* Sql;
  const char* Result;
};

// T (A INTEGER, B VARCHAR(10), C INTEGER) with five rows, U (A INTEGER, D VARCHAR(10)).
void Fill(TSQLDatabase& db) {
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER, B VARCHAR(10), C INTEGER); "
                   "INSERT INTO T VALUES (1, 'x', 10), (2, 'y', 20), (3, 'x', null), (4, null, 40), (2, 'z', 20); "
                   "CREATE TABLE U (A INTEGER, D VARCHAR(10)); "
                   "INSERT INTO U (A, D) VALUES (1, 'one'), (2, 'two'), (5, 'five')"),
            "-");
}

void RunCases(TSQLDatabase& db, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(db.Run(c.Sql), c.Result) << c.Sql << "\n" << db.lastMessage;
}

// Statements that must fail, each with the message the engine prints for it.
struct FailCase {
  const char* Sql;
  const char* Message;
};
void FailCases(TSQLDatabase& db, std::initializer_list<FailCase> cases) {
  for (const FailCase& c : cases) {
    EXPECT_EQ(db.Run(c.Sql).substr(0, 5), "error") << c.Sql;
    EXPECT_EQ(db.lastMessage, c.Message) << c.Sql;
  }
}

TEST(SQLStatements, Select) {
  TSQLDatabase db;
  Fill(db);
  RunCases(db, {
                   {"SELECT * FROM T", "1|x|10;2|y|20;3|x|null;4|null|40;2|z|20"},
                   {"SELECT A FROM T WHERE C > 15", "2;4;2"},
                   {"SELECT A, B FROM T WHERE B = 'x' ORDER BY A DESC", "3|x;1|x"},
                   {"SELECT DISTINCT A FROM T ORDER BY A", "1;2;3;4"},
                   {"SELECT A + 1 AS X FROM T ORDER BY X", "2;3;3;4;5"},
                   {"SELECT TOP 2 A FROM T ORDER BY A", "1;2"},
                   {"SELECT COUNT(*) FROM T", "5"},
                   {"SELECT A, COUNT(*) FROM T GROUP BY A", "1|1;2|2;3|1;4|1"},
                   {"SELECT B, SUM(C) FROM T GROUP BY B HAVING SUM(C) > 15", "null|40;y|20;z|20"},
                   {"SELECT T.A, D FROM T, U WHERE T.A = U.A ORDER BY T.A", "1|one;2|two;2|two"},
                   {"SELECT T.A, D FROM T LEFT JOIN U ON T.A = U.A ORDER BY T.A, T.B", "1|one;2|two;2|two;3|null;4|null"},
                   {"SELECT A FROM T UNION SELECT A FROM U", "1;2;3;4;5"},
                   {"SELECT A FROM T EXCEPT SELECT A FROM U", "3;4"},
                   {"SELECT A FROM T INTERSECT SELECT A FROM U", "1;2"},
                   {"SELECT A FROM T WHERE A IN (SELECT A FROM U)", "1;2;2"},
               });
}

// The rule store's statements, exactly as the application writes them, with a live result.
// FROM lists of three and more tables with their links in WHERE: each equality joins where
// both its tables are in, the others stay conditions, and a name that two tables of the join
// share is ambiguous.
TEST(SQLStatements, ManyTablesLinkedInWhere) {
  TSQLDatabase db;
  Fill(db);
  RunCases(db, {
                   {"SELECT T.A, U.D, V.B FROM T, U, T V WHERE T.A = U.A AND U.A = V.A AND T.C > 15 AND V.B = 'y'",
                    "2|two|y;2|two|y"},
                   {"SELECT COUNT(*) FROM T, U, T V, U W WHERE W.A = V.A AND T.A = U.A AND V.C = T.C", "5"},
                   {"SELECT COUNT(*) FROM T, U, T V WHERE T.C = T.A", "0"},
                   {"SELECT COUNT(*) FROM T, U, T V WHERE V.A = T.C AND U.A = T.A", "0"},
                   {"SELECT COUNT(*) FROM T, U, T WHERE T.C = T.A", "error 10404"},
                   {"SELECT COUNT(*) FROM T, U, T V WHERE V.A = A", "error 10405"},
                   {"SELECT COUNT(*) FROM T CROSS JOIN T, U, U V WHERE T.A = T.C", "error 10404"},
               });
}

TEST(SQLStatements, RuleStore) {
  TSQLDatabase db;
  db.processor->RequestLive = true;
  EXPECT_EQ(db.Run("CREATE TABLE FilterRule (\r\nFilterKind integer Default 0,RuleKind integer Default 0,\r\n"
                   "Text VARCHAR(20)\r\n);"),
            "-");
  EXPECT_EQ(db.Run("START TRANSACTION"), "-");
  EXPECT_EQ(db.Run("INSERT INTO FilterRule (FilterKind, RuleKind, Text) VALUES (1, 0, 'spam'), (1, 2, 'ads'), "
                   "(3, 1, 'x@y')"),
            "-");
  EXPECT_EQ(db.Affected(), 3);
  EXPECT_EQ(db.Run("INSERT INTO FilterRule (Text) VALUES ('defaults')"), "-");
  EXPECT_EQ(db.Run("select * from FilterRule where FilterKind=1"), "1|0|spam;1|2|ads");
  EXPECT_EQ(db.Columns(), "FilterKind|RuleKind|Text");
  EXPECT_FALSE(db.processor->ReadOnlyResult);
  EXPECT_EQ(db.Run("select * from FilterRule where FilterKind=0"), "0|0|defaults");
  // Parameters by name and by position.
  TABSSQLParam* kind = db.processor->Params().AddParam();
  kind->Name = "k";
  kind->SetAsInteger(3);
  EXPECT_EQ(db.Run("select Text from FilterRule where FilterKind=:k or FilterKind=?"), "x@y");
  db.processor->Params().Clear();
  EXPECT_EQ(db.Run("COMMIT"), "-");
  EXPECT_EQ(db.Run("START TRANSACTION; UPDATE FilterRule SET Text = 'ham' WHERE Text = 'spam'; "
                   "DELETE FROM FilterRule WHERE FilterKind = 3"),
            "-");
  EXPECT_EQ(db.Affected(), 2);
  EXPECT_EQ(db.Run("select Text from FilterRule order by Text"), "ads;defaults;ham");
  EXPECT_EQ(db.Run("ROLLBACK WORK"), "-");
  EXPECT_EQ(db.Run("select Text from FilterRule order by Text"), "ads;defaults;spam;x@y");
  EXPECT_EQ(db.Run("COMMIT"), "error 20229");
  db.Run("START TRANSACTION");
  EXPECT_THROW(db.Run("START TRANSACTION"), EDatabaseError);
  EXPECT_EQ(db.Run("ROLLBACK"), "-");
  // Live only for one bare table: a join, grouping or TOP makes the result read-only.
  for (auto [sql, readOnly] : {std::pair{"SELECT * FROM FilterRule WHERE RuleKind > 0 ORDER BY Text", false},
                               {"SELECT Text FROM FilterRule", false},
                               {"SELECT TOP 1 * FROM FilterRule", true},
                               {"SELECT RuleKind, COUNT(*) FROM FilterRule GROUP BY RuleKind", true},
                               {"SELECT a.Text FROM FilterRule a, FilterRule b WHERE a.Text = b.Text", true}}) {
    EXPECT_NE(db.Run(sql).substr(0, 5), "error") << sql;
    EXPECT_EQ(db.processor->ReadOnlyResult, readOnly) << sql;
  }
  EXPECT_EQ(db.Run("SELECT * FROM FilterRule WHERE RuleKind > 0 ORDER BY Text"), "1|2|ads;3|1|x@y");
  // Edits through the live result reach the table.
  TABSCursor& live = *db.processor->GetResultCursor();
  live.First();
  ASSERT_EQ(live.GetRecord(gmNext), grOk);
  TABSVariant text;
  text.SetAsString("adverts");
  live.SetFieldValue(text, 2, nullptr, true);
  live.PostRecord(false);
  EXPECT_EQ(live.LastResult, 0);
  db.processor->RequestLive = false;
  EXPECT_EQ(db.Run("SELECT Text FROM FilterRule WHERE FilterKind = 1 ORDER BY Text"), "adverts;spam");
  EXPECT_TRUE(db.processor->ReadOnlyResult);
}

// Statements run one after the other: a table made by one is filled by the next, the rows of
// all are summed and the last one's cursor is the result, at its first row.
TEST(SQLStatements, SeveralStatements) {
  TSQLDatabase db;
  EXPECT_EQ(db.Run("CREATE TABLE S (N INTEGER); INSERT INTO S VALUES (1), (2); INSERT INTO S VALUES (3); "
                   "SELECT N FROM S ORDER BY N DESC"),
            "3;2;1");
  EXPECT_EQ(db.Affected(), 3);
  db.processor->SetSQLText("INSERT INTO S VALUES (0); SELECT N FROM S ORDER BY N DESC");
  TABSCursor& result = *db.processor->Execute();
  ASSERT_EQ(result.GetRecord(gmNext), grOk);
  TABSVariant v;
  result.GetFieldValue(v, 0, false);
  EXPECT_EQ(v.GetAsInteger(), 3);
  // A failing statement ends the run; those before it keep their effects.
  EXPECT_EQ(db.Run("INSERT INTO S VALUES (4); INSERT INTO S VALUES ('x'); INSERT INTO S VALUES (5)"), "error 30051");
  EXPECT_EQ(db.Affected(), 1);
  EXPECT_EQ(db.Run("SELECT COUNT(*) FROM S"), "5");
}

TEST(SQLStatements, DataChanges) {
  TSQLDatabase db;
  Fill(db);
  const Int64 slept = db.clock->now;
  RunCases(db, {
                   {"UPDATE T SET C = C + 1 WHERE A = 2", "-"},
                   {"SELECT A, C FROM T WHERE A = 2", "2|21;2|21"},
                   {"UPDATE T SET T.B = 'q' WHERE A = 4", "-"},
                   {"SELECT B FROM T WHERE A = 4", "q"},
                   {"UPDATE T x SET x.B = 'q'", "error 30221"},
                   {"UPDATE T SET (B, C) = (SELECT D, A FROM U WHERE U.A = 5) WHERE A = 1", "-"},
                   {"SELECT B, C FROM T WHERE A = 1", "five|5"},
                   {"INSERT INTO T SELECT * FROM T", "-"},
                   {"SELECT COUNT(*) FROM T", "10"},
                   {"UPDATE T SET A = 1 / 0 WHERE A = 1", "error 30128"},
                   {"SELECT COUNT(*) FROM T WHERE A = 1", "2"},
                   {"DELETE FROM T WHERE A > 2", "-"},
                   {"SELECT COUNT(*) FROM T", "6"},
                   {"INSERT INTO T (A, B) VALUES (7, NULL)", "-"},
                   {"SELECT A, B, C FROM T WHERE A = 7", "7|null|null"},
                   {"INSERT INTO T (A) (SELECT A FROM U WHERE A = 5)", "-"},
                   {"SELECT COUNT(*) FROM T WHERE A = 5", "1"},
                   {"DELETE T", "error 30184"},
                   {"INSERT INTO T", "error 30209"},
                   {"INSERT INTO T (A, B) VALUES (1)", "error 20259"},
                   {"INSERT INTO T (A B) VALUES (1)", "error 30212"},
                   {"INSERT INTO T (A (SELECT A FROM U", "error 30059"},
               });
  // The failing UPDATE was tried 15 times, 100 ms apart.
  EXPECT_EQ(db.clock->now - slept, 1400);
}

// Faults mended: every VALUES row is checked, leftovers are refused, an update never sees its
// own changes.
TEST(SQLStatements, Mends) {
  TSQLDatabase db;
  Fill(db);
  RunCases(db, {
                   {"INSERT INTO T (A, B) VALUES (8, 'a'), (9)", "error 20259"},
                   {"SELECT COUNT(*) FROM T WHERE A >= 8", "0"},
                   {"DELETE FROM T WHER A = 1", "error 30218"},
                   {"DELETE FROM T, U WHERE T.A = U.A", "error 30224"},
                   {"SELECT COUNT(*) FROM T", "5"},
                   {"INSERT INTO T (A) VALUES (8) garbage", "error 30215"},
                   {"ALTER TABLE T DROP COLUMN C garbage", "error 30500"},
                   {"CREATE INDEX IX_A ON T (A)", "-"},
                   {"UPDATE T SET A = A + 10 WHERE A > 0", "-"},
                   {"SELECT A FROM T ORDER BY A", "11;12;12;13;14"},
               });
  EXPECT_EQ(db.Affected(), 0);
  db.Run("UPDATE T SET A = A + 10 WHERE A > 0");
  EXPECT_EQ(db.Affected(), 5);
  // The rows of a bare live table go to the database named after INTO, not to the query's.
  db.processor->RequestLive = true;
  EXPECT_EQ(db.Run("SELECT * INTO Other.T9 FROM T"), "error 30364");  // no such database file
  EXPECT_EQ(db.Run("SELECT * FROM T9"), "error 10303");
}

// Rows that do not fit the target, from VALUES or from a SELECT, with a column list or
// without: the statement fails before it inserts anything, in a transaction too. Fewer
// values than the table has fields, without a list, fill the first fields.
TEST(SQLStatements, InsertedRowsThatDoNotFitChangeNothing) {
  TSQLDatabase db;
  Fill(db);
  auto count = [](const char* counts) {
    return "Number of field names does not equal the number of field values: " + std::string(counts) +
           " - Native error: 20251";
  };
  auto fields = [](const char* table, const char* counts) {
    return "Table '" + std::string(table) + "' has " + counts + " values were given - Native error: 20252";
  };
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
    if (inTransaction) db.session.StartTransaction();
    const std::string cases[][2] = {
        {"INSERT INTO T (A) SELECT A, D FROM U", count("1 <> 2")},
        {"INSERT INTO T (A, B, C) SELECT A, D FROM U", count("3 <> 2")},
        {"INSERT INTO T (A, B) (SELECT A FROM U)", count("2 <> 1")},
        {"INSERT INTO U SELECT * FROM T", fields("U", "2 fields, but 3")},
        {"INSERT INTO U SELECT A, B, C, A FROM T WHERE A > 100", fields("U", "2 fields, but 4")},
        {"INSERT INTO U VALUES (1, 'a', 2)", fields("U", "2 fields, but 3")},
        {"INSERT INTO U VALUES (1, 'a'), (2, 'b', 3)", fields("U", "2 fields, but 3")},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(db.Run(c[0].c_str()).substr(0, 5), "error") << c[0];
      EXPECT_EQ(db.lastMessage, c[1]) << c[0];
    }
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM T"), "5");
    EXPECT_EQ(db.Run("SELECT * FROM U"), "1|one;2|two;5|five");
    if (inTransaction) db.session.Rollback();
  }
  RunCases(db, {
                   {"INSERT INTO U SELECT C FROM T WHERE A = 1", "-"},
                   {"INSERT INTO U VALUES (11)", "-"},
                   {"INSERT INTO U (D, A) SELECT B, A + 20 FROM T WHERE A = 2", "-"},
                   {"SELECT * FROM U WHERE A > 5 ORDER BY A", "10|null;11|null;22|y;22|z"},
               });
}

// The rows of one VALUES list go in together or not at all, in memory and in a file: a row
// that breaks a constraint takes the rows before it back out.
TEST(SQLStatements, RowsOfOneValuesListGoInTogetherOrNotAtAll) {
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  dir += "/vorlix-values-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  {
    TABSLocalSession maker;
    maker.DatabaseName = "VALUESMAKER";
    maker.DatabaseFileName = dir + "/v.abs";
    maker.CreateDatabase();
  }
  TSQLDatabase memory;
  TSQLFileConnection file(dir + "/v.abs", "VALUESFILE");
  const std::function<std::string(const char*)> runs[] = {[&](const char* sql) { return memory.Run(sql); },
                                                          [&](const char* sql) { return file.Run(sql); }};
  for (const auto& run : runs) {
    EXPECT_EQ(run("CREATE TABLE N (A INTEGER NOT NULL, B VARCHAR(5), PRIMARY KEY (A))"), "-");
    EXPECT_EQ(run("INSERT INTO N VALUES (1, 'a'), (2, 'b'), (NULL, 'c')"), "error 30026");
    EXPECT_EQ(run("INSERT INTO N VALUES (1, 'a'), (2, 'b'), (1, 'c')"), "error 30319");
    EXPECT_EQ(run("SELECT COUNT(*) FROM N"), "0");
    EXPECT_EQ(run("INSERT INTO N VALUES (1, 'a'), (2, 'b')"), "-");
    EXPECT_EQ(run("INSERT INTO N VALUES (3, 'c'), (4, 'd'), (2, 'x')"), "error 30319");
    EXPECT_EQ(run("INSERT INTO N VALUES (3, 'c'), (4, 'd')"), "-");
    EXPECT_EQ(run("SELECT * FROM N ORDER BY A"), "1|a;2|b;3|c;4|d");
  }
  std::filesystem::remove_all(dir);
}

// A failure to open a table names the table and quotes the open's own failure whole, its
// code included (which check refused the table); the message ends in its own code.
TEST(SQLStatements, ATableThatCannotBeOpenedQuotesTheInnerFailureWithItsCode) {
  TSQLDatabase db;
  EXPECT_EQ(db.Run("SELECT * FROM nosuch"), "error 10303");
  EXPECT_EQ(db.lastMessage,
            "Error on opening table \"nosuch\" (InMemory = 0) in SQL query: Table not found, table name = nosuch - "
            "Native error: 10028 - Native error: 10303");
}

// GROUP BY an alias groups by the column it names, so other items may read that column;
// HAVING without GROUP BY judges the whole table as one group (a column of the table in the
// select list is then refused as under any grouping); set operations refuse select lists of
// different lengths instead of dropping the columns without a partner.
TEST(SQLStatements, GroupingByAliasesHavingAloneAndSetOperationWidths) {
  TSQLDatabase db;
  Fill(db);
  RunCases(db, {
                   {"SELECT A AS K, A + 1 AS Y FROM T GROUP BY K", "1|2;2|3;3|4;4|5"},
                   {"SELECT A * 10 AS Y, COUNT(*), A AS K FROM T GROUP BY K", "10|1|1;20|2|2;30|1|3;40|1|4"},
                   {"SELECT B AS K, UPPER(B), COUNT(*) FROM T WHERE B IS NOT NULL GROUP BY K", "x|X|2;y|Y|1;z|Z|1"},
                   {"SELECT A AS K, C + 1 FROM T GROUP BY K", "error 20269"},
                   {"SELECT COUNT(*) FROM T HAVING COUNT(*) > 4", "5"},
                   {"SELECT COUNT(*) FROM T HAVING COUNT(*) > 5", ""},
                   {"SELECT 7 FROM T HAVING MIN(A) = 1", "7"},
                   {"SELECT 7 FROM T WHERE A > 1 HAVING MIN(A) = 1", ""},
                   {"SELECT COUNT(*) FROM T HAVING A IS NOT NULL", "5"},
                   {"SELECT COUNT(*), MAX(C) FROM T WHERE A < 0 HAVING A IS NULL", "0|null"},
                   {"SELECT COUNT(*) FROM T WHERE A < 0 HAVING A > 0", ""},
                   {"SELECT A FROM T HAVING A > 1", "error 10342"},
                   {"SELECT * FROM T HAVING A > 1", "error 10342"},
                   {"SELECT T.* FROM T HAVING COUNT(*) > 1", "error 10342"},
                   {"SELECT A, B FROM T UNION ALL SELECT A FROM U", "error 10338"},
                   {"SELECT A FROM T UNION SELECT A, D FROM U", "error 10338"},
                   {"SELECT A, B FROM T EXCEPT SELECT A FROM U", "error 10338"},
                   {"SELECT A, B FROM T INTERSECT SELECT A FROM U", "error 10338"},
                   {"SELECT A FROM U UNION SELECT A FROM T INTERSECT SELECT A, B FROM T", "error 10338"},
                   {"SELECT A, C FROM T UNION CORRESPONDING SELECT A FROM U ORDER BY 1", "1;2;3;4;5"},
               });
}

// "*" beside GROUP BY shows every column it names: all of them must be grouped, as a named
// field must be; but not where nothing of the row is shown.
TEST(SQLStatements, AllFieldsBesideGroupByMustAllBeGrouped) {
  TSQLDatabase db;
  Fill(db);
  const char* refused = "Field is not included in GROUP BY list. Table name = '%s', Field name = '*', FieldNo = 1, "
                        "Found field name = 'B' - Native error: 10342";
  struct Case {
    const char* sql;
    const char* result;
    const char* table;  // of the refusal, when refused
  } cases[] = {
      {"SELECT * FROM T GROUP BY A", "error 10342", ""},
      {"SELECT T.* FROM T GROUP BY A", "error 10342", "T"},
      {"SELECT * FROM T WHERE A < 3 GROUP BY A, B, C ORDER BY A, B", "1|x|10;2|y|20;2|z|20", nullptr},
      {"SELECT U.*, COUNT(*) FROM U GROUP BY A, D ORDER BY A", "1|one|1;2|two|1;5|five|1", nullptr},
      // EXISTS asks only whether there is a group: its "*" shows nothing.
      {"SELECT A FROM U WHERE EXISTS (SELECT * FROM T WHERE T.A = U.A GROUP BY T.A HAVING COUNT(*) > 1)", "2",
       nullptr},
      {"SELECT A FROM U WHERE NOT EXISTS (SELECT T.* FROM T WHERE T.A = U.A GROUP BY A) ORDER BY A", "5", nullptr},
      // A derived table's columns are read, and a set operation compares its members' rows.
      {"SELECT * FROM (SELECT * FROM T GROUP BY A) X", "error 10342", ""},
      {"SELECT A FROM U WHERE EXISTS (SELECT * FROM T GROUP BY A EXCEPT SELECT * FROM T)", "error 10342", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.Run(c.sql), c.result) << c.sql;
    if (c.table != nullptr) {
      EXPECT_EQ(db.lastMessage, Format(refused, {AnsiString(c.table)})) << c.sql;
    }
  }
}

// An expression over a column outside the groups is refused under the name of the column it
// would make: its alias, or without one the "Expr" name the projection would give it.
TEST(SQLStatements, AnExpressionOutsideTheGroupsIsNamedAsItsColumn) {
  TSQLDatabase db;
  Fill(db);
  const std::string tail =
      " cannot be used with GROUP BY. Possibly expression is not aggregate, but it uses fields not included into "
      "group fields - Native error: 20269";
  EXPECT_EQ(db.Run("SELECT A AS K, C + 1 AS Z FROM T GROUP BY K"), "error 20269");
  EXPECT_EQ(db.lastMessage, "Expression (Name=\"Z\", DisplayName=\"Z\")" + tail);
  // The computed columns are judged before the select list's fields, wherever they stand.
  EXPECT_EQ(db.Run("SELECT B, C + 1 AS Z FROM T GROUP BY A"), "error 20269");
  EXPECT_EQ(db.lastMessage, "Expression (Name=\"Z\", DisplayName=\"Z\")" + tail);
  EXPECT_EQ(db.Run("SELECT A AS K, C + 1 FROM T GROUP BY K"), "error 20269");
  const std::string message = db.lastMessage;
  ASSERT_TRUE(message.ends_with(tail)) << message;
  const std::string guid = "\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}";
  EXPECT_TRUE(std::regex_match(message.substr(0, message.size() - tail.size()),
                               std::regex("Expression \\(Name=\"(Expr" + guid + ")\", DisplayName=\"\\1\"\\)")))
      << message;
}

TEST(SQLStatements, Definitions) {
  TSQLDatabase db;
  RunCases(db, {
                   {"CREATE TABLE P (id AUTOINC(LARGEINT, INCREMENT 2, STARTVALUE 10) PRIMARY KEY, "
                    "name VARCHAR(30) NOT NULL, INDEX (name DESC))",
                    "-"},
                   {"INSERT INTO P (name) VALUES ('a'), ('b')", "-"},
                   {"SELECT id, name FROM P ORDER BY id", "12|a;14|b"},
                   {"INSERT INTO P (name) VALUES (NULL)", "error 30026"},
                   {"CREATE TABLE P (a INTEGER)", "error 30247"},
                   {"CREATE TABLE IF NOT EXISTS P (a INTEGER)", "-"},
                   {"CREATE TABLE Q (s VARCHAR)", "error 30233"},
                   {"CREATE TABLE Q (x FOO)", "error 30232"},
                   {"CREATE TABLE Q (a INTEGER) x", "error 30246"},
                   {"CREATE TABLE Q (a INTEGER DEFAULT 1 DEFAULT 2)", "error 30299"},
                   {"CREATE TABLE Q (a INTEGER DEFAULT 'x' DEFAULT 2)", "error 30299"},
                   // A word or a quoted text after a default replaces it.
                   {"CREATE TABLE Q (k INTEGER, a VARCHAR(5) DEFAULT 1 DEFAULT NOW DEFAULT 'x')", "-"},
                   {"INSERT INTO Q (k) VALUES (1)", "-"},
                   {"SELECT a FROM Q", "x"},
                   {"DROP TABLE Q", "-"},
                   {"DROP TABLE nosuch", "-"},
                   {"ALTER TABLE P ADD (c INTEGER)", "-"},
                   {"ALTER TABLE P ADD (IF NOT EXISTS c INTEGER)", "-"},
                   {"ALTER TABLE P ADD (c INTEGER)", "error 30265"},
                   {"ALTER TABLE P RENAME c TO d", "-"},
                   {"UPDATE P SET d = 5", "-"},
                   {"ALTER TABLE P DROP d", "error 10408"},
                   {"ALTER TABLE P DROP COLUMN d", "-"},
                   {"ALTER TABLE P MODIFY (name VARCHAR(40))", "-"},
                   {"UPDATE P SET name = 'a much longer name than thirty chars' WHERE id = 12", "-"},
                   {"SELECT name FROM P WHERE id = 12", "a much longer name than thirty chars"},
                   {"UPDATE P SET name = 'a' WHERE id = 12", "-"},
                   {"ALTER TABLE P MODIFY (nosuch INTEGER)", "error 30265"},
                   {"SELECT * FROM P ORDER BY id", "12|a;14|b"},
                   {"RENAME TABLE P TO R", "-"},
                   {"SELECT name FROM R ORDER BY 1 DESC", "b;a"},
                   {"CREATE UNIQUE INDEX ix ON R (name DESC NOCASE)", "-"},
                   {"INSERT INTO R (name) VALUES ('A')", "error 30320"},
                   {"DROP INDEX R.ix", "-"},
                   {"DROP INDEX ix", "error 30498"},
                   {"TRUNCATE TABLE R", "-"},
                   {"SELECT COUNT(*) FROM R", "0"},
                   {"DROP TABLE R", "-"},
                   {"SELECT * FROM R", "error 10303"},
               });
}

// A rename whose new name is missing fails at the statement's end instead of giving the
// table or column the empty name; the names before stay as they were. A rename of no table
// is a blank command.
TEST(SQLStatements, RenamesNeedTheirNewName) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE P (a INTEGER); INSERT INTO P VALUES (7)"), "-");
  FailCases(db, {
      {"ALTER TABLE P RENAME TO", "Unexpected end of SQL command found at line 1, column 22 - Native error: 30161"},
      {"RENAME TABLE P TO", "Unexpected end of SQL command found at line 1, column 16 - Native error: 30161"},
      {"RENAME P\n TO", "Unexpected end of SQL command found at line 2, column 2 - Native error: 30161"},
      {"ALTER TABLE P RENAME a TO", "Unexpected end of SQL command found at line 1, column 24 - Native error: 30161"},
      {"ALTER TABLE P RENAME COLUMN a TO", "Unexpected end of SQL command found at line 1, column 31 - Native error: 30161"},
      // A rename naming nothing at all is a blank command; RENAME alone ends too early.
      {"RENAME TABLE", "Blank SQL command - Native error: 30354"},
      {"RENAME", "Unexpected end of SQL command found at line 1, column 1 - Native error: 30353"},
  });
  RunCases(db, {
                   {"SELECT a FROM P", "7"},
                   {"SELECT * FROM []", "error 10303"},
                   {"ALTER TABLE P RENAME a TO b", "-"},
                   {"RENAME TABLE P TO Q", "-"},
                   {"SELECT b FROM Q", "7"},
               });
}

// A table or index statement that ends where its grammar still needs a word (after IF, NOT,
// EXISTS, UNIQUE, INDEX, ON, ADD, MODIFY, DROP, RENAME, PASSWORD, an index's name or a
// column's old name) fails as a statement that ended too early, at its last token, on either
// database.
TEST(SQLStatements, DefinitionsEndingEarlyAreUnexpectedEnds) {
  TSQLDatabase memory;
  TSQLScratchFile file("ENDS");
  const char* const prepare = "CREATE TABLE P (a INTEGER); CREATE INDEX ix ON P (a)";
  ASSERT_EQ(memory.Run(prepare), "-");
  ASSERT_EQ(file.connection->Run(prepare), "-");
  const struct {
    const char* Sql;
    int Column;  // of the statement's last token
  } cases[] = {
      {"CREATE TABLE IF", 14},     {"CREATE TABLE IF NOT", 17},    {"CREATE TABLE IF NOT EXISTS", 21},
      {"DROP TABLE IF", 12},       {"DROP TABLE IF EXISTS", 15},   {"TRUNCATE TABLE", 10},
      {"CREATE UNIQUE", 8},        {"CREATE UNIQUE INDEX", 15},    {"CREATE INDEX", 8},
      {"CREATE INDEX iy", 14},     {"CREATE INDEX iy ON", 17},     {"ALTER TABLE P ADD", 15},
      {"ALTER TABLE P MODIFY", 15}, {"ALTER TABLE P DROP", 15},
      {"ALTER TABLE P RENAME", 15}, {"ALTER TABLE P RENAME COLUMN", 22}, {"ALTER TABLE P RENAME a", 22},
      {"DROP INDEX ENDS.P.ix PASSWORD", 22},
  };
  for (const auto& c : cases) {
    const std::string expected =
        "Unexpected end of SQL command found at line 1, column " + std::to_string(c.Column) + " - Native error: 30161";
    EXPECT_EQ(memory.Run(c.Sql), "error 30161") << c.Sql << ": " << memory.lastMessage;
    EXPECT_EQ(memory.lastMessage, expected) << c.Sql;
    EXPECT_EQ(file.connection->Run(c.Sql), "error 30161") << c.Sql << ": " << file.connection->message;
    EXPECT_EQ(file.connection->message, expected) << c.Sql;
  }
  // Nothing was changed on the way.
  EXPECT_EQ(memory.Run("DROP INDEX P.ix"), "-");
  EXPECT_EQ(file.connection->Run("DROP INDEX P.ix"), "-");
}

// CREATE TABLE and DROP TABLE in a database the statement names but that cannot be opened
// (no such file, a wrong password) fail as errors creating or dropping the table, with the
// reason inside, from either database; the file is left as it was.
TEST(SQLStatements, TablesOfADatabaseThatCannotOpenAreNeitherCreatedNorDropped) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vorlix-ddl-open-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string locked = (dir / "locked.abs").string();
  {
    TABSLocalSession creator;
    creator.DatabaseName = "LOCKED";
    creator.DatabaseFileName = locked;
    creator.Password.Password = "secret";
    creator.Password.CipherId = 3;
    creator.CreateDatabase();
  }
  const std::string missing = (dir / "missing.abs").string();
  const struct {
    std::string Sql;
    const char* Inner;  // the reason's code, inside the message
  } cases[] = {
      {"CREATE TABLE \"" + missing + "\".T (a INTEGER)", "Native error: 30364'"},
      {"CREATE TABLE IF NOT EXISTS \"" + missing + "\".T (a INTEGER)", "Native error: 30364'"},
      {"CREATE TABLE \"" + locked + "\".T PASSWORD 'wrong' (a INTEGER)", "Native error: 30445'"},
      {"CREATE TABLE \"" + locked + "\".T (a INTEGER)", "Native error: 30445'"},
  };
  TSQLDatabase memory;
  TSQLScratchFile file("OPENFAIL");
  for (const auto& c : cases) {
    EXPECT_EQ(memory.Run(c.Sql.c_str()), "error 30248") << c.Sql << ": " << memory.lastMessage;
    EXPECT_EQ(memory.lastMessage.rfind("Error creating table: '", 0), 0u) << memory.lastMessage;
    EXPECT_NE(memory.lastMessage.find(c.Inner), AnsiString::npos) << memory.lastMessage;
    EXPECT_EQ(file.connection->Run(c.Sql), "error 30248") << c.Sql << ": " << file.connection->message;
    EXPECT_NE(file.connection->message.find(c.Inner), std::string::npos) << file.connection->message;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(memory.Run(("CREATE TABLE \"" + locked + "\".T PASSWORD 'secret' (a INTEGER)").c_str()), "-");
  EXPECT_EQ(memory.Run(("CREATE TABLE \"" + locked + "\".T PASSWORD 'secret' (a INTEGER)").c_str()), "error 30247");
  // A drop there fails too, as a drop, and the table stays: it does not pass for a table
  // that is not there.
  const struct {
    std::string Sql;
    const char* Inner;
  } drops[] = {
      {"DROP TABLE \"" + locked + "\".T PASSWORD 'wrong'", "Native error: 30445'"},
      {"DROP TABLE IF EXISTS \"" + locked + "\".T", "Native error: 30445'"},
      {"DROP TABLE \"" + missing + "\".T", "Native error: 30364'"},
  };
  for (const auto& c : drops) {
    EXPECT_EQ(memory.Run(c.Sql.c_str()), "error 30250") << c.Sql << ": " << memory.lastMessage;
    EXPECT_EQ(memory.lastMessage.rfind("Error dropping table: '", 0), 0u) << memory.lastMessage;
    EXPECT_NE(memory.lastMessage.find(c.Inner), AnsiString::npos) << memory.lastMessage;
    EXPECT_EQ(file.connection->Run(c.Sql), "error 30250") << c.Sql << ": " << file.connection->message;
    EXPECT_NE(file.connection->message.find(c.Inner), std::string::npos) << file.connection->message;
  }
  EXPECT_EQ(memory.Run(("SELECT COUNT(*) FROM \"" + locked + "\".T PASSWORD 'secret'").c_str()), "0");
  memory.processor.reset();
  std::filesystem::remove_all(dir);
}

// A compression mode is one byte: a number past it is refused as written, where it was cut to
// its low byte (257 became the valid mode 1, 256 the mode 0), on either database.
TEST(SQLStatements, CompressionModesPastAByteAreRefused) {
  TSQLDatabase memory;
  TSQLScratchFile file("MODES");
  const struct {
    const char* Sql;
    const char* Result;
    const char* Message;
  } cases[] = {
      {"CREATE TABLE Q (S BLOB BLOBCOMPRESSIONMODE 257 BLOBCOMPRESSIONALGORITHM ZLIB)", "error 30291",
       "Integer expected, but '257' found at line 1, column 44 - Native error: 30291"},
      {"CREATE TABLE Q (S BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 9)", "-", ""},
      {"ALTER TABLE Q MODIFY (S BLOB BLOBCOMPRESSIONMODE 256)", "error 30291",
       "Integer expected, but '256' found at line 1, column 50 - Native error: 30291"},
      {"ALTER TABLE Q ADD (T MEMO BLOBCOMPRESSIONMODE 4294967295 BLOBCOMPRESSIONALGORITHM BZIP)", "error 30291",
       "Integer expected, but '4294967295' found at line 1, column 47 - Native error: 30291"},
      {"ALTER TABLE Q MODIFY (S BLOB BLOBCOMPRESSIONMODE 255)", "error 30265", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(memory.Run(c.Sql), c.Result) << c.Sql;
    EXPECT_EQ(file.connection->Run(c.Sql), c.Result) << c.Sql;
    if (c.Message != nullptr && *c.Message) {
      EXPECT_EQ(memory.lastMessage, c.Message) << c.Sql;
      EXPECT_EQ(file.connection->message, c.Message) << c.Sql;
    }
  }
  // 255 is a byte but no mode: the table refuses it as any mode outside 1..9.
  EXPECT_NE(memory.lastMessage.find("20257"), AnsiString::npos) << memory.lastMessage;
}

// A SET item without its value is refused when the statement is read, also when no row
// would be changed.
TEST(SQLStatements, SetItemsNeedTheirValue) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE P (a INTEGER, b INTEGER); INSERT INTO P VALUES (1, 2)"), "-");
  FailCases(db, {
      {"UPDATE P SET a = WHERE a = 99", "Expression expected, but 'WHERE' found at line 1, column 18 - Native error: 30160"},
      {"UPDATE P SET a = , b = 1", "Expression expected, but ',' found at line 1, column 18 - Native error: 30160"},
      {"UPDATE P SET b = 3, a = WHERE b = 2", "Expression expected, but 'WHERE' found at line 1, column 25 - Native error: 30160"},
  });
  RunCases(db, {{"SELECT * FROM P", "1|2"}});
}

// SET (columns) = takes a parenthesised subquery and nothing but WHERE after it: a row form
// without its subquery, or with a word after it, is refused before any row changes (a
// misspelt WHERE would otherwise change every row).
TEST(SQLStatements, SetRowsNeedTheirSubqueryAndNothingMore) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE P (a INTEGER, b INTEGER); CREATE TABLE E (x INTEGER); CREATE TABLE U (x INTEGER); "
                   "INSERT INTO P VALUES (1, 2), (3, 4); INSERT INTO U VALUES (9)"),
            "-");
  FailCases(db, {
      {"UPDATE E SET (x) = 5", "Expression expected, but '5' found at line 1, column 20 - Native error: 30160"},
      {"UPDATE P SET (a) = (SELECT x FROM U) WERE b = 2",
       "Unexpected token 'WERE' found at line 1, column 38 - Native error: 30219"},
      {"UPDATE P SET (a, b) = (SELECT x, x FROM U) ,", "Unexpected token ',' found at line 1, column 44 - Native error: 30219"},
  });
  RunCases(db, {
                   {"SELECT * FROM P", "1|2;3|4"},
                   {"UPDATE P SET (a) = (SELECT x FROM U) WHERE b = 2", "-"},
                   {"SELECT * FROM P", "9|2;3|4"},
               });
}

// DROP INDEX names its table through the table-name clause: MEMORY reaches the in-memory
// database from a database file, and a table name that is no name is refused as one.
TEST(SQLStatements, DropIndexReadsItsTableAsOtherStatementsDo) {
  TSQLScratchFile file("DROPIX");
  TSQLFileConnection& db = *file.connection;
  ASSERT_EQ(db.Run("CREATE TABLE MEMORY M (a INTEGER); CREATE INDEX ix ON MEMORY M (a); "
                   "CREATE TABLE F (a INTEGER); CREATE INDEX fx ON F (a)"),
            "-");
  const struct {
    const char* Sql;
    const char* Result;
  } cases[] = {
      {"DROP INDEX MEMORY M.ix", "-"},
      {"DROP INDEX MEMORY M.ix", "Cannot delete index 'ix'. Index not found - Native error: 20021"},
      {"DROP INDEX 5 .fx", "Table name expected, but '5' found at line 1, column 12 - Native error: 30230"},
      {"DROP INDEX MEMORY", "Table name expected, but '' found at line 1, column 12 - Native error: 30231"},
      {"DROP INDEX F.fx PASSWORD 5",
       "Quoted password expected (for PASSWORD \"passwordData\"), but '5' found at line 1, column 26 - Native error: 30238"},
      {"DROP INDEX fx", "Table name expected, but 'fx' found at line 1, column 12 - Native error: 30498"},
      {"DROP INDEX F.fx", "-"},
  };
  for (const auto& c : cases) {
    const std::string got = db.Run(c.Sql);
    EXPECT_EQ(got == "-" ? got : db.message, c.Result) << c.Sql;
  }
  EXPECT_EQ(db.Run("DROP TABLE MEMORY M"), "-");
}

// CREATE INDEX without its "(" names the word after the table where the columns should
// begin, not the end of the statement beyond it, also when that word could be an alias.
TEST(SQLStatements, CreateIndexNamesTheWordWhereItsColumnsShouldBegin) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE P (a INTEGER, b INTEGER)"), "-");
  FailCases(db, {
      {"CREATE INDEX ix ON P a", "'(' symbol expected, but 'a' found at line 1, column 22 - Native error: 30273"},
      {"CREATE INDEX ix ON P a b", "'(' symbol expected, but 'a' found at line 1, column 22 - Native error: 30273"},
      {"CREATE INDEX ix ON P", "'(' symbol expected, but '' found at line 1, column 20 - Native error: 30273"},
      {"CREATE INDEX ix ON P AS x b", "'(' symbol expected, but 'b' found at line 1, column 27 - Native error: 30273"},
  });
  RunCases(db, {{"CREATE INDEX ix ON P x (a)", "-"}, {"DROP INDEX P.ix", "-"}});
}

// The columns of an index element are separated by whatever token ends a column's options
// and end at ")": a missing column after a separator is a missing index column.
TEST(SQLStatements, IndexElementColumnsRunToTheirParenthesis) {
  TSQLDatabase db;
  FailCases(db, {
      {"CREATE TABLE P (a INTEGER, b INTEGER, INDEX (a DESC b))",
       "Field name expected, but ')' found at line 1, column 54 - Native error: 30274"},
      {"CREATE TABLE P (a INTEGER, PRIMARY KEY (a x), b INTEGER)",
       "Field name expected, but ')' found at line 1, column 44 - Native error: 30274"},
  });
  RunCases(db, {
                   {"CREATE TABLE P (a INTEGER, b INTEGER, INDEX (a DESC x b NOCASE))", "-"},
                   {"DROP INDEX P.i$a$b", "-"},
                   {"CREATE TABLE Q (a INTEGER, b INTEGER, UNIQUE INDEX u (a AND b), c INTEGER)", "-"},
                   {"INSERT INTO Q VALUES (1, 1, 1), (1, 2, 2)", "-"},
                   {"INSERT INTO Q VALUES (1, 2, 3)", "error 30320"},
               });
}

// A column keeps its values through ALTER TABLE ... MODIFY into any type they convert to,
// memos read by their text (not by the reference their record holds); a value that cannot
// convert refuses the change and leaves the table as it was.
TEST(SQLStatements, ModifiedColumnsKeepTheirValues) {
  TSQLDatabase db;
  RunCases(db, {
                   {"CREATE TABLE A (k INTEGER, m MEMO, w WIDEMEMO, v VARCHAR(20), b BLOB)", "-"},
                   {"INSERT INTO A VALUES (1, 'hello', 'wide', 'text', 'bytes'), (2, NULL, NULL, NULL, NULL)", "-"},
                   {"ALTER TABLE A MODIFY (m VARCHAR(20), w WIDESTRING(10), v MEMO, b MEMO)", "-"},
                   {"SELECT k, m, w, v, b FROM A ORDER BY k", "1|hello|wide|text|bytes;2|null|null|null|null"},
                   {"ALTER TABLE A MODIFY (m WIDEMEMO, w MEMO, v WIDEMEMO, b BLOB)", "-"},
                   {"SELECT k, m, w, v, b FROM A ORDER BY k", "1|hello|wide|text|bytes;2|null|null|null|null"},
                   {"SELECT LENGTH(m), LENGTH(v) FROM A WHERE k = 1", "5|4"},
                   {"ALTER TABLE A MODIFY (m INTEGER)", "error 30265"},
                   {"ALTER TABLE A MODIFY (b VARCHAR(3))", "-"},
                   {"SELECT k, m, b FROM A ORDER BY k", "1|hello|byt;2|null|null"},
               });
}

// NOT NULL and NULL in MODIFY add and drop the column's constraint; NOT NULL over a column
// that holds a NULL is refused and changes nothing.
TEST(SQLStatements, ModifySetsAndDropsNotNull) {
  TSQLDatabase db;
  RunCases(db, {
                   {"CREATE TABLE M (c INTEGER, d INTEGER); INSERT INTO M VALUES (1, 1)", "-"},
                   {"ALTER TABLE M MODIFY (c INTEGER NOT NULL)", "-"},
                   {"INSERT INTO M (c, d) VALUES (NULL, 2)", "error 30026"},
               });
  // The constraint is named for the table, as CREATE TABLE names it.
  EXPECT_NE(db.lastMessage.find("'$C_NotNull$M$c'"), AnsiString::npos) << db.lastMessage;
  RunCases(db, {
                   {"ALTER TABLE M MODIFY (c INTEGER NULL)", "-"},
                   {"INSERT INTO M (c, d) VALUES (NULL, 2)", "-"},
                   {"ALTER TABLE M MODIFY (c INTEGER NOT NULL)", "error 30265"},
               });
  // The refusal says why: the NULL the copied row holds.
  EXPECT_NE(db.lastMessage.find("30026"), AnsiString::npos) << db.lastMessage;
  RunCases(db, {
                   {"SELECT c, d FROM M ORDER BY d", "1|1;null|2"},
                   {"INSERT INTO M (c, d) VALUES (NULL, 3)", "-"},
               });
}

// A memo goes into a text column by its text, through INSERT ... SELECT and through the
// subqueries of UPDATE.
TEST(SQLStatements, MemosGoIntoTextColumnsByTheirText) {
  TSQLDatabase db;
  RunCases(db, {
                   {"CREATE TABLE A (k INTEGER, m MEMO, w WIDEMEMO); INSERT INTO A VALUES (1, 'hello', 'wide')", "-"},
                   {"CREATE TABLE B (s VARCHAR(20), ws WIDESTRING(20))", "-"},
                   {"INSERT INTO B SELECT m, w FROM A", "-"},
                   {"INSERT INTO B SELECT w, m FROM A", "-"},
                   {"SELECT s, ws FROM B ORDER BY s", "hello|wide;wide|hello"},
                   {"UPDATE B SET s = (SELECT m FROM A), ws = (SELECT w FROM A)", "-"},
                   {"SELECT s, ws FROM B", "hello|wide;hello|wide"},
                   {"UPDATE B SET (s, ws) = (SELECT w, m FROM A)", "-"},
                   {"SELECT s, ws FROM B", "wide|hello;wide|hello"},
                   // A memo of a subquery is searched by its text, not the reference its row holds.
                   {"SELECT k FROM A WHERE 'hello' IN (SELECT m FROM A)", "1"},
                   {"SELECT k FROM A WHERE 'bye' NOT IN (SELECT m FROM A)", "1"},
                   {"SELECT k FROM A WHERE 'hello' = ANY (SELECT m FROM A)", "1"},
                   {"SELECT k FROM A WHERE 'zzz' > ALL (SELECT m FROM A)", "1"},
                   {"SELECT s FROM B WHERE s IN (SELECT w FROM A)", "wide;wide"},
               });
}

// CAST to a memo type gives the whole text of any value, narrow or wide, which a memo
// column then keeps and a concatenation reads whole.
TEST(SQLStatements, CastToAMemoGivesTheWholeText) {
  TSQLDatabase db;
  const std::string longText(5000, 'q');
  RunCases(db, {
                   {"CREATE TABLE C (k INTEGER, s VARCHAR(20), m MEMO, w WIDEMEMO); "
                    "INSERT INTO C VALUES (12, 'abc', 'memo', 'wide'), (NULL, NULL, NULL, NULL)",
                    "-"},
                   {"SELECT CAST(k AS MEMO), CAST(s AS MEMO), CAST(w AS MEMO), CAST(s AS WIDEMEMO), "
                    "CAST(m AS FORMATTEDMEMO) FROM C",
                    "12|abc|wide|abc|memo;null|null|null|null|null"},
                   {"SELECT CAST(s AS MEMO) || 'x', 'y' + CAST(m AS WIDEMEMO) FROM C", "abcx|ymemo;x|y"},
                   {"SELECT COALESCE(CAST(s AS MEMO), 'none') FROM C", "abc;none"},
                   {"INSERT INTO C (k, m) SELECT 13, CAST(k AS MEMO) FROM C WHERE k = 12", "-"},
                   {"UPDATE C SET m = CAST(s AS MEMO) || 'z' WHERE k = 12", "-"},
                   {"SELECT k, m FROM C WHERE k > 0 ORDER BY k", "12|abcz;13|12"},
                   {("UPDATE C SET m = '" + longText + "' WHERE k = 13").c_str(), "-"},
                   {"SELECT LENGTH(CAST(m AS MEMO) || '.') FROM C WHERE k = 13", "5001"},
               });
}

// A text that an expression makes of a memo has no length before it is read: its result
// column is a memo (a wide memo for wide text) and keeps the whole value, where a text column
// of a default width cut it at 4,096 bytes. A length given to SUBSTRING is the column's width.
TEST(SQLStatements, TextsMadeOfMemosKeepTheWholeValue) {
  TSQLDatabase db;
  const std::string big = std::string(70000, 'm') + "by", upper = std::string(70000, 'M') + "BY";
  ASSERT_EQ(db.Run(("CREATE TABLE M (k INTEGER, m MEMO, w WIDEMEMO, f FORMATTEDMEMO, s VARCHAR(10)); "
                    "INSERT INTO M VALUES (1, '" + big + "', '" + big + "', '" + big + "', 'abc')")
                       .c_str()),
            "-");
  struct MemoCase {
    const char* Expression;
    std::string Value;
    TABSAdvancedDataType Type;
  };
  const MemoCase cases[] = {
      {"SUBSTRING(m FROM 2)", big.substr(1), atMemo},
      {"SUBSTRING(f FROM 2)", big.substr(1), atMemo},
      {"SUBSTRING(w FROM 2)", big.substr(1), atWideMemo},
      {"SUBSTRING(m FROM 2 FOR 5000)", big.substr(1, 5000), atString},
      {"SUBSTRING(m FROM 2 FOR 20000000)", big.substr(1), atMemo},
      {"SUBSTRING(w FROM 2 FOR 5000000000)", big.substr(1), atWideMemo},
      {"COALESCE(m, 'none')", big, atMemo},
      {"COALESCE(f, 'none')", big, atMemo},
      {"COALESCE(w, 'none')", big, atWideMemo},
      {"COALESCE(s, m)", "abc", atMemo},
      {"COALESCE(m, w)", big, atWideMemo},
      {"COALESCE(MAX(m), 'none')", big, atMemo},
      {"m || 'x'", big + "x", atMemo},
      {"'x' || m", "x" + big, atMemo},
      {"m + 'x'", big + "x", atMemo},
      {"s || f", "abc" + big, atMemo},
      {"w || 'x'", big + "x", atWideMemo},
      {"m || w", big + big, atWideMemo},
      {"UPPER(m) || 'x'", upper + "x", atMemo},
      {"COALESCE(UPPER(m), 'none')", upper, atMemo},
      {"TRIM(' ' || m)", big, atMemo},
      {"CAST(m AS MEMO) || 'x'", big + "x", atMemo},
      {"CASE WHEN k = 1 THEN m ELSE 'none' END", big, atMemo},
      {"CASE WHEN k <> 1 THEN 'none' ELSE m END", big, atMemo},
      {"CASE k WHEN 1 THEN w ELSE m END", big, atWideMemo},
      {"CASE WHEN m = 12 THEN 'none' ELSE m END", big, atMemo},
      {"COALESCE(CASE WHEN k = 1 THEN UPPER(m) END, 'none')", upper, atMemo},
  };
  for (const MemoCase& c : cases) {
    const std::string got = db.Run(("SELECT " + std::string(c.Expression) + " FROM M").c_str());
    EXPECT_EQ(got.size(), c.Value.size()) << c.Expression << " " << db.lastMessage;
    EXPECT_TRUE(got == c.Value) << c.Expression;
    TABSCursor* cursor = db.processor->GetResultCursor();
    if (cursor == nullptr) {
      ADD_FAILURE() << c.Expression << " has no result";
      continue;
    }
    EXPECT_EQ(cursor->FieldDefs.GetFieldDef(0)->AdvancedType, c.Type) << c.Expression;
  }
  // A memo and a number have no common type: still refused, not cut to a text of some width.
  EXPECT_EQ(db.Run("SELECT COALESCE(m, 12) FROM M"), "error 30052");
  // Each operand is asked its size once, whatever the depth: asked again through the casts
  // and the memo tests, 40 levels took 2^40 steps.
  std::string deep = "s", deepValue = "abc";
  for (int i = 0; i < 40; ++i) {
    deep = i % 2 ? "COALESCE(" + deep + ", 'q')" : "(" + deep + " || 'x')";
    if (i % 2 == 0) deepValue += "x";
  }
  EXPECT_EQ(db.Run(("SELECT " + deep + " FROM M").c_str()), deepValue);
}

// A column definition is refused as the table component refuses it (a text column of size 0
// kept no text), and MINVALUE/MAXVALUE bound the column's values, also after ALTER TABLE.
TEST(SQLStatements, ColumnDefinitionsAreCheckedAndBounded) {
  TSQLDatabase db;
  FailCases(db, {
                    {"CREATE TABLE Q (S VARCHAR(0))",
                     "Error creating table: 'Cannot create table 'Q' with field: S STRING(0) - Native error: 30453' "
                     "- Native error: 30248"},
                    {"CREATE TABLE Q (S BYTES(0))",
                     "Error creating table: 'Cannot create table 'Q' with field: S BYTES(0) - Native error: 30453' "
                     "- Native error: 30248"},
                    {"CREATE TABLE Q (S BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 10)",
                     "Error creating table: 'Invalid BlobCompressionMode (must be in 1..9 range) for blob field 'S'. "
                     "Cannot create table 'Q' - Native error: 20257' - Native error: 30248"},
                });
  RunCases(db, {
                   {"CREATE TABLE Q (S BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 9, N INTEGER MINVALUE 1 "
                    "MAXVALUE 5, M INTEGER)",
                    "-"},
                   {"INSERT INTO Q (N) VALUES (1), (5), (NULL)", "-"},
                   {"INSERT INTO Q (N) VALUES (6)", "error 30030"},
                   {"INSERT INTO Q (N) VALUES (0)", "error 30029"},
                   {"ALTER TABLE Q MODIFY (N INTEGER NOMAXVALUE)", "-"},
                   {"INSERT INTO Q (N) VALUES (60)", "-"},
                   {"INSERT INTO Q (N) VALUES (0)", "error 30029"},
                   {"ALTER TABLE Q MODIFY (N INTEGER NOMINVALUE)", "-"},
                   {"INSERT INTO Q (N) VALUES (0)", "-"},
                   {"ALTER TABLE Q ADD (E INTEGER MAXVALUE 2)", "-"},
                   {"INSERT INTO Q (E) VALUES (3)", "error 30030"},
                   {"ALTER TABLE Q MODIFY (M INTEGER MINVALUE 10)", "-"},
                   {"UPDATE Q SET M = 9", "error 30029"},
                   {"ALTER TABLE Q ADD (T VARCHAR(0))", "error 30265"},
                   {"ALTER TABLE Q MODIFY (M VARBYTES(0))", "error 30265"},
                   {"SELECT N FROM Q ORDER BY N", "null;0;1;5;60"},
                   // A GUID column is written without a length and holds its whole text form.
                   {"CREATE TABLE G (K GUID, N INTEGER)", "-"},
                   {"INSERT INTO G VALUES ('{12345678-9ABC-DEF0-1234-56789ABCDEF0}', 1)", "-"},
                   {"ALTER TABLE G ADD (H GUID)", "-"},
                   {"ALTER TABLE G MODIFY (N GUID)", "-"},
                   {"UPDATE G SET H = K", "-"},
                   {"SELECT H FROM G WHERE K = '{12345678-9ABC-DEF0-1234-56789ABCDEF0}'",
                    "{12345678-9ABC-DEF0-1234-56789ABCDEF0}"},
               });
}

// A transaction's rollback could not undo a change of structure (and would take back the
// rows a restructure copies), so every definition but TRUNCATE is refused inside one, before
// it changes anything; the operation refused shows in the message.
TEST(SQLStatements, DefinitionsAreRefusedInsideATransaction) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE P (A INTEGER, B VARCHAR(10)); CREATE INDEX IX_PA ON P (A); "
                   "INSERT INTO P VALUES (1, 'x'), (2, 'y')"),
            "-");
  struct Case {
    const char* sql;
    const char* result;
    const char* operation;
  };
  for (const Case& c : {Case{"CREATE TABLE Q (A INTEGER)", "error 30248", "CreateTable"},
                        Case{"DROP TABLE P", "error 30250", "DeleteTable"},
                        Case{"ALTER TABLE P ADD (C INTEGER)", "error 30265", "RestructureTable"},
                        Case{"ALTER TABLE P MODIFY (B VARCHAR(20))", "error 30265", "RestructureTable"},
                        Case{"ALTER TABLE P DROP COLUMN B", "error 30265", "RestructureTable"},
                        Case{"ALTER TABLE P RENAME B TO C", "error 30265", "RenameField"},
                        Case{"RENAME TABLE P TO R", "error 30265", "RenameTable"},
                        Case{"CREATE INDEX IX_PB ON P (B)", "error 20175", "AddIndex"},
                        Case{"DROP INDEX P.IX_PA", "error 20177", "DeleteIndex"}}) {
    db.session.StartTransaction();
    EXPECT_EQ(db.Run(c.sql), c.result) << c.sql;
    EXPECT_NE(db.lastMessage.find(std::string("'") + c.operation + "'"), std::string::npos) << db.lastMessage;
    db.session.Rollback();
    EXPECT_EQ(db.Run("SELECT * FROM P ORDER BY A"), "1|x;2|y") << c.sql;
    EXPECT_EQ(db.Run("SELECT A FROM P WHERE A = 2"), "2") << c.sql;
    EXPECT_EQ(db.Run("SELECT * FROM Q"), "error 10303") << c.sql;
  }
  db.session.StartTransaction();
  EXPECT_EQ(db.Run("TRUNCATE TABLE P"), "-");
  db.session.Rollback();
}

// The parser's errors carry their codes; none crashes.
TEST(SQLStatements, Errors) {
  TSQLDatabase db;
  Fill(db);
  RunCases(db, {
                   {";", "error 30145"},
                   {"/* nothing */", "error 30145"},
                   {"SELECT 1 FROM T x y", "error 20260"},
                   {"DROP VIEW v", "error 30149"},
                   {"CREATE", "error 30148"},
                   {"FOO", "error 30154"},
                   {"WHERE", "error 30153"},
                   {"SELECT TOP x A FROM T", "error 30158"},
                   {"SELECT A FROM T ORDER BY zz", "error 30195"},
                   {"SELECT A FROM T GROUP A", "error 30185"},
                   {"SELECT A, COUNT(*) FROM T", "error 10342"},
                   {"SELECT A INTO T2 FROM T UNION SELECT A FROM U", "error 20272"},
                   {"SELECT A FROM", "error 30180"},
                   {"SELECT A T", "error 30184"},
                   {"SELECT A FROM T LEFT U", "error 30171"},
                   {"SELECT A FROM T LEFT OUTER U", "error 30174"},
                   {"SELECT A FROM T LEFT OUTER WHERE A = 1", "error 30175"},
                   {"SELECT T.A FROM T JOIN U ON T.A = W.A", "error 20270"},
                   {"SELECT A FROM T WHERE Z = 1", "error 30144"},
                   {"SELECT A FROM nosuch", "error 10303"},
                   // An aggregate of an aggregate is refused, not read as NULL.
                   {"SELECT A, SUM(SUM(C)) FROM T GROUP BY A", "error 30511"},
                   {"SELECT MAX(COUNT(*) + 1) FROM T", "error 30511"},
                   {"SELECT SUM(A) FROM T HAVING AVG(MIN(C)) > 1", "error 30511"},
                   {"SELECT SUM((SELECT MAX(A) FROM U)) FROM T", "25"},
               });
  EXPECT_EQ(db.lastMessage,
            "Aggregate function 'AVG' cannot take an aggregate argument at line 1, column 33 - Native error: 30511");
}

TEST(SQLStatements, QueryShapes) {
  TSQLDatabase db;
  Fill(db);
  RunCases(db, {
                   {"SELECT A, A FROM T WHERE A = 1", "1|1"},
                   {"SELECT A AS K, B FROM T WHERE K > 3", "4|null"},
                   {"SELECT TOP 2, 2 A FROM T ORDER BY A", "2;2"},
                   {"SELECT COUNT(*), COUNT(*) FROM T WHERE A > 100", "0|0"},
                   {"SELECT COUNT(*) FROM T WHERE B = 'x'", "2"},
                   {"SELECT B, COUNT(*) AS N FROM T GROUP BY B HAVING N > 1", "x|2"},
                   {"SELECT B, COUNT(*) FROM T GROUP BY B ORDER BY 2 DESC, B", "x|2;null|1;y|1;z|1"},
                   {"SELECT A AS K, SUM(C) FROM T GROUP BY K ORDER BY K DESC", "4|40;3|null;2|40;1|10"},
                   {"SELECT A FROM T WHERE (SELECT COUNT(*) FROM U WHERE U.A = T.A) > 0 ORDER BY A", "1;2;2"},
                   {"SELECT A, (SELECT COUNT(*) FROM U WHERE U.A <= T.A) FROM T ORDER BY A", "1|1;2|2;2|2;3|2;4|2"},
                   {"SELECT A FROM T WHERE A > 100 GROUP BY A", ""},
                   {"SELECT A + 1 AS X, COUNT(*) FROM T GROUP BY X", "2|1;3|2;4|1;5|1"},
                   {"SELECT A + 1 AS X, SUM(C), MAX(B) FROM T GROUP BY X", "2|10|x;3|40|z;4|null|x;5|40|null"},
                   {"SELECT A + 1 AS X, COUNT(*) FROM T WHERE C > 10 GROUP BY X HAVING SUM(C) > 30", "3|2;5|1"},
                   {"SELECT q.A FROM (SELECT A FROM T WHERE C = 20) q ORDER BY q.A", "2;2"},
                   {"SELECT T.A, U.D FROM T RIGHT JOIN U ON T.A = U.A ORDER BY U.D", "null|five;1|one;2|two;2|two"},
                   {"SELECT T.A, U.A FROM T FULL JOIN U ON T.A = U.A ORDER BY 1, 2", "null|5;1|1;2|2;2|2;3|null;4|null"},
                   {"SELECT T.A, D FROM T JOIN U USING (A) ORDER BY 1", "1|one;2|two;2|two"},
                   {"SELECT T.A, D FROM T NATURAL JOIN U ORDER BY 1", "1|one;2|two;2|two"},
                   {"SELECT COUNT(*) FROM T CROSS JOIN U", "15"},
                   {"SELECT A FROM T UNION ALL SELECT A FROM U ORDER BY 1", "1;1;2;2;2;3;4;5"},
                   {"SELECT A FROM T MINUS SELECT A FROM U", "3;4"},
                   {"SELECT A FROM T UNION SELECT A FROM U INTERSECT SELECT A FROM T", "1;2;3;4"},
                   {"SELECT A FROM T WHERE EXISTS (SELECT * FROM U WHERE U.A = T.A) ORDER BY A", "1;2;2"},
                   {"SELECT A, (SELECT D FROM U WHERE U.A = T.A) FROM T ORDER BY A", "1|one;2|two;2|two;3|null;4|null"},
                   {"SELECT A FROM T WHERE C > ALL (SELECT A FROM U) ORDER BY A", "1;2;2;4"},
                   {"SELECT * INTO T2 FROM T WHERE A = 1; SELECT * FROM T2", "1|x|10"},
                   {"SELECT A, B FROM T UNION CORRESPONDING SELECT D, A FROM U ORDER BY 1", "1;2;3;4;5"},
                   {"SELECT A FROM T UNION CORRESPONDING BY (A) SELECT A, D FROM U ORDER BY A", "1;2;3;4;5"},
                   {"SELECT X.* FROM T", "error 30327"},
                   {"SELECT T.*, D FROM T, U WHERE T.A = U.A AND U.A = 1", "1|x|10|one"},
                   {"SELECT DISTINCT B FROM T WHERE B IS NOT NULL ORDER BY B DESC", "z;y;x"},
                   {"SELECT A, COUNT(*) INTO MEMORY T3 FROM T GROUP BY A; SELECT * FROM T3", "1|1;2|2;3|1;4|1"},
               });
}

// COUNT(*) of tables joined by commas, in memory and in a file: the product of the tables'
// counts where nothing filters the pairs (deleted rows and an empty table included), and
// the pairs counted where a condition, HAVING, another column or a derived table is there.
TEST(SQLStatements, CountsOfCrossJoinsInMemoryAndInAFile) {
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  dir += "/vorlix-counts-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  {
    TABSLocalSession maker;
    maker.DatabaseName = "COUNTSMAKER";
    maker.DatabaseFileName = dir + "/c.abs";
    maker.CreateDatabase();
  }
  TSQLDatabase memory;
  auto file = std::make_unique<TSQLFileConnection>(dir + "/c.abs", "COUNTSFILE");
  const std::function<std::string(const char*)> runs[] = {[&](const char* sql) { return memory.Run(sql); },
                                                          [&](const char* sql) { return file->Run(sql); }};
  for (const auto& run : runs) {
    ASSERT_EQ(run("CREATE TABLE C1 (X INTEGER, M MEMO); INSERT INTO C1 VALUES (1, 'a'), (2, NULL), (3, 'c'), (4, 'd'); "
                  "DELETE FROM C1 WHERE X = 4; CREATE TABLE C2 (Y INTEGER); INSERT INTO C2 VALUES (1), (2), (3), (4); "
                  "CREATE TABLE C3 (Z INTEGER); INSERT INTO C3 VALUES (5), (6); CREATE TABLE C0 (W INTEGER)"),
              "-");
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT COUNT(*) FROM C1, C2, C3", "24"},
        {"SELECT COUNT(*), COUNT(*) FROM C1 a, C2 b, C1 c", "36|36"},
        {"SELECT COUNT(*) FROM C1, C2, C0", "0"},
        {"SELECT COUNT(*) FROM C1, C2 WHERE X = Y", "3"},
        {"SELECT COUNT(*) FROM C1, C2 HAVING COUNT(*) > 100", ""},
        {"SELECT COUNT(M) FROM C1, C3", "4"},
        {"SELECT COUNT(*) FROM C1, (SELECT Y FROM C2 WHERE Y > 2) q", "6"},
        {"SELECT COUNT(*) FROM C1 LEFT JOIN C0 ON X = W, C3", "6"},
        {"SELECT X, COALESCE(M, 'none') FROM C1, C3 WHERE Z = 5 ORDER BY X", "1|a;2|none;3|c"},
    };
    for (const auto& [sql, rows] : cases) EXPECT_EQ(run(sql), rows) << sql;
  }
  file.reset();
  std::filesystem::remove_all(dir);
}

// A qualifier in the select list of one table names the table or its alias; any other is
// refused with the same error whether the result is live or a copy (a copy said "Cannot
// find field").
TEST(SQLStatements, QualifiersNameTheTableOrItsAlias) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER, B VARCHAR(10)); INSERT INTO T VALUES (1, 'x')"), "-");
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "copy");
    db.processor->RequestLive = live;
    EXPECT_EQ(db.Run("SELECT Q.A FROM T"), "error 30327");
    EXPECT_EQ(db.Run("SELECT Q.* FROM T"), "error 30327");
    EXPECT_EQ(db.Run("SELECT Q.A, T.B FROM T"), "error 30327");
    EXPECT_EQ(db.Run("SELECT Q.A, Q.B FROM T Q"), "1|x");
    EXPECT_EQ(db.Run("SELECT T.B, A FROM T"), "x|1");
  }
}

// A table with an alias answers to its own name too, in every place a qualifier goes: the
// select list, "*", WHERE, ORDER BY, GROUP BY and join conditions, alone and in joins (the
// joins of more tables look names up through an index of their own). The alias of a derived
// table stands alone.
TEST(SQLStatements, AnAliasedTableAnswersToItsOwnNameToo) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE TA (X INTEGER, Y VARCHAR(10)); INSERT INTO TA VALUES (1, 'a'), (2, 'b'), (3, 'c'); "
                   "CREATE TABLE TB (X INTEGER, Z INTEGER); INSERT INTO TB VALUES (2, 20), (3, 30), (4, 40); "
                   "CREATE TABLE TC (Z INTEGER, W VARCHAR(10)); INSERT INTO TC VALUES (20, 'w20'), (30, 'w30')"),
            "-");
  RunCases(db, {
                   {"SELECT TA.X FROM TA A ORDER BY 1", "1;2;3"},
                   {"SELECT TA.* FROM TA A WHERE A.X = 1", "1|a"},
                   {"SELECT A.Y FROM TA A WHERE TA.X = 2", "b"},
                   {"SELECT TA.Y, A.X FROM TA A ORDER BY TA.X DESC", "c|3;b|2;a|1"},
                   {"SELECT TA.Y, COUNT(*) FROM TA A GROUP BY TA.Y HAVING TA.Y > 'a'", "b|1;c|1"},
                   {"SELECT TA.Y, TB.Z FROM TA A, TB B WHERE TA.X = TB.X ORDER BY 1", "b|20;c|30"},
                   {"SELECT TA.Y, B.Z FROM TA A JOIN TB B ON TA.X = B.X WHERE TB.Z > 20", "c|30"},
                   {"SELECT TB.* FROM TA A, TB B WHERE A.X = B.X AND TA.X = 3", "3|30"},
                   {"SELECT TA.Y, TC.W FROM TA A, TB B, TC C WHERE TA.X = TB.X AND TB.Z = TC.Z ORDER BY 1",
                    "b|w20;c|w30"},
                   {"SELECT TA.Y, C.W FROM TA A, TB B, TC C WHERE C.Z = B.Z AND TB.X = TA.X AND TC.W = 'w30'", "c|w30"},
                   {"SELECT Q.X FROM (SELECT X FROM TA) Q WHERE Q.X = 1", "1"},
                   {"SELECT TA.X FROM (SELECT X FROM TA) Q", "error 10305"},
                   {"SELECT TB.X FROM TA A", "error 30327"},
                   // The name of the copy without an alias means that copy.
                   {"SELECT TA.X, A.X FROM TA, TA A WHERE TA.X = A.X + 1 ORDER BY 1", "2|1;3|2"},
                   {"SELECT TA.X FROM TA A, TA WHERE TA.X = 3 AND A.X = 1", "3"},
               });
}

// IN lists of numbers scanned on indexed INTEGER and LARGEINT columns: values of either
// width, negative ones, the ends of a column's range, a value the column cannot hold (no
// scan: the list is tested on every row), NULL among them, a key repeated.
TEST(SQLStatements, InListsOnIndexedIntegers) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE N (I INTEGER, L LARGEINT); CREATE INDEX N_I ON N (I); CREATE INDEX N_L ON N (L); "
                   "INSERT INTO N VALUES (-5, -5), (0, 3000000000), (7, 7), (2147483647, -3000000000), "
                   "(-2147483648, 9223372036854775807), (7, NULL), (NULL, 0)"),
            "-");
  RunCases(db, {
                   {"SELECT I, L FROM N WHERE I IN (7, -5, 100) ORDER BY I, L", "-5|-5;7|null;7|7"},
                   {"SELECT L FROM N WHERE I IN (2147483647, -2147483648) ORDER BY L",
                    "-3000000000;9223372036854775807"},
                   {"SELECT L FROM N WHERE I IN (3000000000, 0)", "3000000000"},
                   {"SELECT I FROM N WHERE I IN (NULL, 0)", "0"},
                   {"SELECT I FROM N WHERE L IN (3000000000, -5, 0) ORDER BY I", "null;-5;0"},
                   {"SELECT I FROM N WHERE L IN (-3000000000, 9223372036854775807) ORDER BY I",
                    "-2147483648;2147483647"},
                   {"SELECT COUNT(*) FROM N WHERE L IN (7, 7, 8)", "1"},
               });
}

// LASTAUTOINC reads through the installed reader with the query's database and session names.
TEST(SQLStatements, LastAutoincNames) {
  TSQLDatabase db;
  Fill(db);
  static std::string seen;
  struct TFortyTwo : TABSLastAutoincSource {
    TFortyTwo() { FieldType = atAutoIncInteger; }
    Int64 Read() override { return 42; }
  };
  const TABSLastAutoincOpener saved = LastAutoincOpener;
  LastAutoincOpener = [](const AnsiString& database, const AnsiString& session, const AnsiString& table, bool inMemory,
                         const AnsiString& field) -> std::unique_ptr<TABSLastAutoincSource> {
    seen = database + "/" + session + "/" + table + "/" + field + "/" + (inMemory ? "mem" : "file");
    return std::make_unique<TFortyTwo>();
  };
  db.processor->DatabaseName = "Rules";
  db.processor->SessionName = "S1";
  EXPECT_EQ(db.Run("SELECT A FROM T WHERE C < LASTAUTOINC(T MEMORY, A)"), "1;2;4;2");
  EXPECT_EQ(seen, "Rules/S1/T/A/mem");
  LastAutoincOpener = saved;
}

// A failure of the C++ library inside a statement, while it is parsed or while it runs,
// leaves as the engine's error with the library's text, never as a foreign exception. Two
// that did: the wide SUBSTRING past the end reads as empty text, and a TOP count beyond
// the 32-bit range is refused as the grammar refuses any other token there.
TEST(SQLStatements, LibraryFailuresLeaveAsEngineErrors) {
  TSQLDatabase db;
  Fill(db);
  EXPECT_EQ(db.Run("SELECT A FROM T WHERE SUBSTRING(CAST(B AS WIDESTRING) FROM 10) IS NULL"), "4");
  EXPECT_EQ(db.Run("SELECT A, LENGTH(SUBSTRING(CAST(B AS WIDESTRING) FROM 2 FOR -1)) FROM T WHERE A = 1"), "1|0");
  EXPECT_EQ(db.Run("SELECT TOP 99999999999 A FROM T"), "error 30158");
  EXPECT_EQ(db.Run("SELECT TOP 2, 99999999999 A FROM T"), "error 30159");
  EXPECT_EQ(db.Run("SELECT TOP 0002 A FROM T ORDER BY A"), "1;2");
  // A column too long for any record is refused, where its byte size overflowed.
  EXPECT_EQ(db.Run("SELECT CAST(B AS WIDESTRING(2147483647)) FROM T"), "error 10189");
  EXPECT_EQ(db.Run("SELECT CAST(B AS VARCHAR(2147483647)) FROM T"), "error 10189");
  EXPECT_EQ(db.Run("CREATE TABLE Q (S VARCHAR(2147483647))"), "error 30248");
  EXPECT_EQ(db.Run("SELECT CAST(B AS WIDESTRING(20)) FROM T WHERE A = 1"), "x");
  // A size or a BLOB setting past 32 bits is refused whole, where it was cut to 32 bits
  // (VARCHAR(4294967297) made a column of one character).
  FailCases(db, {
                    {"CREATE TABLE Q (S VARCHAR(4294967297))", "Invalid field size 4294967297 - Native error: 10189"},
                    {"CREATE TABLE Q (S VARCHAR(99999999999))", "Invalid field size 99999999999 - Native error: 10189"},
                    {"ALTER TABLE U ADD (X VARCHAR(4294967297))", "Invalid field size 4294967297 - Native error: 10189"},
                    {"SELECT CAST(B AS VARCHAR(4294967297)) FROM T",
                     "Invalid field size 4294967297 - Native error: 10189"},
                    {"CREATE TABLE Q (S BLOB BLOBBLOCKSIZE 4294967297)",
                     "Integer expected, but '4294967297' found at line 1, column 38 - Native error: 30291"},
                    {"CREATE TABLE Q (S BLOB BLOBCOMPRESSIONMODE 99999999999)",
                     "Integer expected, but '99999999999' found at line 1, column 44 - Native error: 30291"},
                });
  EXPECT_EQ(db.Run("CREATE TABLE Q (S VARCHAR(5))"), "-");
  const TABSLastAutoincOpener saved = LastAutoincOpener;
  struct Case {
    std::function<void()> Raise;
    const char* Text;
  };
  const Case cases[] = {
      {[] { throw std::out_of_range("position past the end"); }, "position past the end"},
      {[] { throw std::length_error("too long"); }, "too long"},
      {[] { throw std::bad_alloc(); }, "std::bad_alloc"},
  };
  for (const Case& c : cases) {
    LastAutoincOpener = [&c](const AnsiString&, const AnsiString&, const AnsiString&, bool,
                             const AnsiString&) -> std::unique_ptr<TABSLastAutoincSource> {
      c.Raise();
      return nullptr;
    };
    for (const char* sql : {"SELECT A FROM T WHERE C < LASTAUTOINC(T, A)", "UPDATE T SET A = LASTAUTOINC(T, A)"}) {
      EXPECT_EQ(db.Run(sql), "error 20253") << sql;
      EXPECT_EQ(db.lastMessage, std::string("Error executing SQL command: ") + c.Text + " - Native error: 20253")
          << sql;
    }
  }
  LastAutoincOpener = saved;
  EXPECT_EQ(db.Run("SELECT A FROM T ORDER BY A"), "1;2;2;3;4");
}

// Result column names: duplicates of a column are numbered, aliases show, joins keep both.
TEST(SQLStatements, ColumnNames) {
  TSQLDatabase db;
  Fill(db);
  for (auto [sql, columns] : {std::pair{"SELECT A, A, A FROM T", "A|A_1|A_2"},
                              {"SELECT [A], T.B, A FROM T", "A|B|A_1"},
                              {"SELECT A AS K, B + 'z' AS BZ, C FROM T", "K|BZ|C"},
                              {"SELECT T.A, U.A FROM T, U WHERE T.A = U.A", "A|A_1"},
                              {"SELECT COUNT(*) AS N, B FROM T GROUP BY B", "N|B"},
                              {"SELECT A FROM T UNION SELECT A FROM U", "A"},
                              // A column "*" shows keeps its name where an item names it again.
                              {"SELECT T.*, A AS W FROM T", "A|B|C|W"},
                              {"SELECT A AS W, T.* FROM T", "W|A|B|C"}}) {
    EXPECT_NE(db.Run(sql).substr(0, 5), "error") << sql << ": " << db.lastMessage;
    EXPECT_EQ(db.Columns(), columns) << sql;
  }
}

}  // namespace

namespace {

// An alias named like a column of the table, where this engine's answer is its own: GROUP BY
// takes every column of the name (the table's and the computed one), a select-list field
// must be grouped, and a live result shows the table's fields under their aliases.
TEST(SQLStatements, AliasesNamedLikeColumns) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE V (A INTEGER, B INTEGER); "
                   "INSERT INTO V (A, B) VALUES (1, 2), (1, 3), (2, 2), (-1, 5)"),
            "-");
  RunCases(db, {
                   // Grouped by B and by A * 2: four groups, the rows of B = 2 in two.
                   {"SELECT A * 2 AS B, COUNT(*) FROM V GROUP BY B ORDER BY 1", "-2|1;2|1;2|1;4|1"},
                   // GROUP BY B names the table's B, so the field A is not grouped.
                   {"SELECT A AS B, COUNT(*) FROM V GROUP BY B", "error 10342"},
                   {"SELECT A AS B, B FROM V WHERE A = 2", "2|2"},
                   {"SELECT -A AS A, A FROM V WHERE B = 5", "1|-1"},
               });
  db.processor->RequestLive = true;
  EXPECT_EQ(db.Run("SELECT A AS B, B FROM V"), "1|2;1|3;2|2;-1|5");
}


// A derived table over a join shows only the columns of its select list: a name that both
// tables of that join have is one column of it, in an ON or WHERE of the statement around
// it (it was taken as ambiguous, 10405, or left unapplied, 30144).
TEST(SQLStatements, DerivedTablesOverJoinsShowOnlyTheirSelectList) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE A (K INTEGER, S VARCHAR(5)); CREATE TABLE B (K INTEGER, J INTEGER, S VARCHAR(5)); "
                   "CREATE TABLE C (K INTEGER, T VARCHAR(5)); "
                   "INSERT INTO A VALUES (1, 'a'), (2, 'b'), (3, 'c'); "
                   "INSERT INTO B VALUES (1, 2, 'x'), (2, 1, 'y'), (4, 1, 'z'); "
                   "INSERT INTO C VALUES (1, 'c1'), (2, 'c2'), (2, 'c3')"),
            "-");
  RunCases(db, {
                   {"SELECT A.S, Q.T FROM A JOIN (SELECT B.K, C.T FROM B JOIN C ON B.K = C.K) Q ON A.K = Q.K "
                    "ORDER BY 1, 2",
                    "a|c1;b|c2;b|c3"},
                   {"SELECT A.S, Q.T FROM A LEFT JOIN (SELECT B.K, C.T FROM B JOIN C ON B.K = C.K) Q ON A.K = Q.K "
                    "ORDER BY 1, 2",
                    "a|c1;b|c2;b|c3;c|null"},
                   {"SELECT A.S, Q.S FROM A, (SELECT B.K, B.S FROM B JOIN C ON B.J = C.K) Q WHERE A.K = Q.K "
                    "ORDER BY 1, 2",
                    "a|x;a|x;b|y"},
                   {"SELECT Q.K, Q.T FROM (SELECT B.K, C.T FROM B JOIN C ON B.K = C.K) Q WHERE Q.K = 2 ORDER BY 2",
                    "2|c2;2|c3"},
                   {"SELECT COUNT(*) FROM (SELECT A.K FROM A JOIN B ON A.K = B.K) Q WHERE K > 1", "1"},
               });
}
}  // namespace

namespace {

// The tables of the temporary database that holds the results.
Integer ResultTableCount() {
  TABSLocalSession results;
  results.DatabaseName = ResultDatabaseName;
  results.SetConnected(true);
  TStringList names;
  results.GetTableNames(names);
  return names.Count();
}

}  // namespace

// A result table no longer needed is emptied and made the next result of the same columns:
// each result holds its own rows only, a table changed after it was made (an index) is not
// made again, and the tables kept go with the processor.
TEST(SQLStatements, ResultTablesOfOneShapeServeTheNextResults) {
  // Held open so that the temporary database outlives the processor's session.
  TABSLocalSession held;
  held.DatabaseName = ResultDatabaseName;
  held.SetConnected(true);
  const Integer before = ResultTableCount();
  {
    TSQLDatabase db;
    Fill(db);
    RunCases(db, {
                     {"SELECT A, B FROM T WHERE A > 1", "2|y;3|x;4|null;2|z"},
                     {"SELECT A, B FROM T WHERE A > 3", "4|null"},
                     {"SELECT A, B FROM T WHERE A > 9", ""},
                     {"SELECT A, B FROM T WHERE C = 10", "1|x"},
                     {"SELECT COUNT(*) FROM T WHERE A = 2", "2"},
                     {"SELECT COUNT(*) FROM T WHERE A = 9", "0"},
                     {"SELECT A, B FROM T WHERE A < 3", "1|x;2|y;2|z"},
                     // Same types under other names, and columns named anew for each result.
                     {"SELECT C, A FROM T WHERE A = 4", "40|4"},
                     {"SELECT A, C FROM T WHERE A = 1", "1|10"},
                     {"SELECT A + 1, C FROM T WHERE A = 1", "2|10"},
                     {"SELECT A + 2, C FROM T WHERE A = 1", "3|10"},
                     {"SELECT C AS X, A AS Y FROM T WHERE C = 20", "20|2;20|2"},
                 });
    // A kept table serves results of its types under their own names, the table's and the
    // names a later result reads in it.
    for (auto [sql, columns] : {std::pair{"SELECT A AS P, C AS Q FROM T WHERE A = 1", "P|Q"},
                                {"SELECT A AS R, C FROM T WHERE A = 1", "R|C"},
                                {"SELECT A AS P, C AS Q FROM T WHERE A = 1", "P|Q"},
                                {"SELECT Q FROM (SELECT A AS P, C AS Q FROM T WHERE A = 1) D", "Q"}}) {
      EXPECT_NE(db.Run(sql).substr(0, 5), "error") << sql << ": " << db.lastMessage;
      EXPECT_EQ(db.Columns(), columns) << sql;
    }
    EXPECT_EQ(db.Run("SELECT Q FROM (SELECT A AS P, C AS Q FROM T WHERE A = 4) D"), "40");
    // The result's own cursor sorts it through an index on its table: that table is dropped.
    db.processor->SetSQLText("SELECT A, B FROM T WHERE A > 1");
    auto* result = dynamic_cast<TABSLocalCursor*>(db.processor->Execute());
    ASSERT_NE(result, nullptr);
    TStringList names, directions, cases;
    names.Add("A");
    directions.Add("DESC");
    cases.Add("CASE");
    AnsiString indexName;
    bool created = false;
    result->CreateIndexForFields(names, directions, indexName, created, cases);
    result->SetIndexName(indexName);
    EXPECT_EQ(TSQLDatabase::Rows(*result), "4|null;3|x;2|y;2|z");
    RunCases(db, {{"SELECT A, B FROM T WHERE B = 'x'", "1|x;3|x"}, {"SELECT A, B FROM T WHERE A = 4", "4|null"}});
    EXPECT_GT(ResultTableCount(), before);
  }
  EXPECT_EQ(ResultTableCount(), before);
}

namespace {

// The names and memory offsets of a cursor's table fields, as "A@1 B@9".
std::string Layout(const TABSFieldDefs& defs) {
  std::string out;
  for (Integer i = 0; i < defs.Count(); ++i)
    out += (i ? " " : "") + defs.GetFieldDef(i)->Name + "@" + std::to_string(defs.GetFieldDef(i)->MemoryOffset);
  return out;
}

// Every member of every index definition a cursor copies.
std::string IndexList(const TABSIndexDefs& defs) {
  std::string out;
  for (Integer i = 0; i < defs.Count(); ++i) {
    const TABSIndexDef& d = *defs.GetIndexDef(i);
    out += (i ? " " : "") + d.Name + "#" + std::to_string(d.ObjectId) + " k" + std::to_string(d.Kind) +
           (d.Unique ? " u" : "") + (d.Primary ? " p" : "") + " r" + std::to_string(d.RootPage) +
           (d.Temporary ? " t" + std::to_string(d.SessionId) : "") + " s" + std::to_string(d.ChangeStamp) + " (";
    for (const TABSIndexColumn& c : d.Columns)
      out += c.FieldName + (c.Descending ? " desc" : "") + (c.CaseInsensitive ? " nocase" : "") + ":" +
             std::to_string(c.Length) + ",";
    out += ")";
  }
  return out + " /" + std::to_string(defs.LoadedCount);
}

// Where a statement breaks off after a name, a literal or an aggregate, which the parser
// reads without its operator rules, it fails as those rules do: the same error naming the
// same token and place.
TEST(SQLStatements, StatementsBrokenOffAfterShortItems) {
  TSQLDatabase db;
  Fill(db);
  FailCases(db, {
      {"SELECT A,", "Unexpected end of SQL command found at line 1, column 9 - Native error: 30136"},
      {"SELECT A FROM", "Table name expected, but '' found at line 1, column 10 - Native error: 30180"},
      {"SELECT A FROM T WHERE", "Unexpected end of SQL command found at line 1, column 17 - Native error: 30118"},
      {"SELECT A FROM T\n  WHERE", "Unexpected end of SQL command found at line 2, column 3 - Native error: 30118"},
      {"UPDATE T SET A =", "Unexpected end of SQL command found at line 1, column 16 - Native error: 30136"},
      {"UPDATE T SET (A, B) =", "Unexpected end of SQL command found at line 1, column 21 - Native error: 30497"},
      {"DELETE FROM T WHERE", "Unexpected end of SQL command found at line 1, column 15 - Native error: 30118"},
      {"SELECT A FROM T WHERE A > 1 1", "End of SQL command expected, but '1' found at line 1, column 29 - Native error: 20260"},
      {"SELECT A FROM T WHERE A = 1 AND", "Boolean expression expected, but '' found at line 1, column 29 - Native error: 30069"},
      {"SELECT A FROM T WHERE B = 'x' 'y'", "End of SQL command expected, but 'y' found at line 1, column 31 - Native error: 20260"},
      {"SELECT T. FROM T", "Token 'FROM' expected, but '' found at line 1, column 16 - Native error: 30184"},
      {"SELECT A AS FROM T", "Field pseudonym expected, but 'FROM' found at line 1, column 13 - Native error: 30162"},
      {"SELECT A B C FROM T", "Token 'FROM' expected, but 'C' found at line 1, column 12 - Native error: 30184"},
      {"SELECT MAX(A) MIN(A) FROM T", "Token 'FROM' expected, but 'MIN' found at line 1, column 15 - Native error: 30184"},
  });
}

// An operator or a list comma with nothing after it that completes it: the statement fails
// where the broken part begins instead of running with the part before it.
TEST(SQLStatements, StatementsBrokenOffAfterAnOperator) {
  TSQLDatabase db;
  Fill(db);
  FailCases(db, {
      {"SELECT A FROM T WHERE A >", "End of SQL command expected, but '>' found at line 1, column 25 - Native error: 20260"},
      {"SELECT A FROM T WHERE A > 1 OR A <",
       "End of SQL command expected, but '<' found at line 1, column 34 - Native error: 20260"},
      {"SELECT A FROM T WHERE A BETWEEN 1",
       "End of SQL command expected, but 'BETWEEN' found at line 1, column 25 - Native error: 20260"},
      {"SELECT A FROM T WHERE A NOT BETWEEN 1 AND ORDER BY A",
       "End of SQL command expected, but 'NOT' found at line 1, column 25 - Native error: 20260"},
      {"SELECT A FROM T WHERE A IN (1, 2,)",
       "End of SQL command expected, but 'IN' found at line 1, column 25 - Native error: 20260"},
      {"SELECT A FROM T WHERE A IN (1,, 2)",
       "End of SQL command expected, but 'IN' found at line 1, column 25 - Native error: 20260"},
      {"SELECT A FROM T WHERE B LIKE", "End of SQL command expected, but 'LIKE' found at line 1, column 25 - Native error: 20260"},
      {"SELECT A FROM T WHERE A IS", "Token 'TRUE, FALSE or UNKNOWN' expected, but '' found at line 1, column 25 - Native error: 30067"},
      {"SELECT COUNT(*) + FROM T", "Token 'FROM' expected, but '+' found at line 1, column 17 - Native error: 30184"},
      {"SELECT B || FROM T", "Token 'FROM' expected, but '||' found at line 1, column 10 - Native error: 30184"},
      {"SELECT A FROM T WHERE B || = 'x'", "End of SQL command expected, but '||' found at line 1, column 25 - Native error: 20260"},
      {"SELECT A FROM T WHERE 'x' - = 'x'", "End of SQL command expected, but '-' found at line 1, column 27 - Native error: 20260"},
      {"SELECT COALESCE(C, A,) FROM T",
       "COALESCE argument expected, but ')' found at line 1, column 22 - Native error: 30508"},
      {"SELECT T.A FROM T JOIN U ON T.A = WHERE T.A > 1",
       "End of SQL command expected, but '=' found at line 1, column 33 - Native error: 20260"},
      {"SELECT CASE WHEN A > THEN 1 END FROM T", "Token 'THEN' expected, but '>' found at line 1, column 20 - Native error: 30475"},
      {"DELETE FROM U WHERE A >", "Unexpected token '>' found at line 1, column 23 - Native error: 30218"},
      {"UPDATE U SET D = 'z' WHERE A BETWEEN 1", "Unexpected token 'BETWEEN' found at line 1, column 30 - Native error: 30219"},
      // A missing operand between two operators.
      {"SELECT 'a' || || 'b'",
       "Token 'FROM' expected, but '||' found at line 1, column 12 - Native error: 30184"},
      {"SELECT B || || 'b' FROM T",
       "Token 'FROM' expected, but '||' found at line 1, column 10 - Native error: 30184"},
      {"SELECT 'a' + + 'b' FROM T",
       "Token 'FROM' expected, but '+' found at line 1, column 12 - Native error: 30184"},
      {"SELECT A FROM T WHERE B || || 'a' = 'xa'",
       "End of SQL command expected, but '||' found at line 1, column 25 - Native error: 20260"},
      {"SELECT A FROM T WHERE B = 'x' || || 'a'",
       "End of SQL command expected, but '||' found at line 1, column 31 - Native error: 20260"},
      {"UPDATE U SET D = D || || 1",
       "Token ',' expected, but '||' found at line 1, column 20 - Native error: 30222"},
      {"UPDATE U SET D = D || || 1 WHERE A = 1",
       "Token ',' expected, but '||' found at line 1, column 20 - Native error: 30222"},
      {"INSERT INTO U VALUES (9, 'a' || || 'b')",
       "')' or ',' symbol expected, but '||' found at line 1, column 30 - Native error: 30212"},
      {"DELETE FROM U WHERE D || || 'x' = 'onex'",
       "Unexpected token '||' found at line 1, column 23 - Native error: 30218"},
  });
  // Their complete neighbours run as before, and the broken changes changed nothing.
  RunCases(db, {
                   {"SELECT * FROM U", "1|one;2|two;5|five"},
                   {"SELECT A FROM T WHERE A > -1", "1;2;3;4;2"},
                   {"SELECT A FROM T WHERE A BETWEEN 1 AND 2", "1;2;2"},
                   {"SELECT A FROM T WHERE A NOT BETWEEN 2 AND 3 ORDER BY A", "1;4"},
                   {"SELECT COUNT(*) + 1 FROM T", "6"},
                   {"SELECT A FROM T WHERE A IN (1, 2)", "1;2;2"},
                   {"SELECT A FROM T WHERE ((A IN ((1), (2 + 1))) AND (NOT (B = 'y')))", "1;3"},
                   {"SELECT A FROM T WHERE B LIKE 'x%' AND C IS NULL", "3"},
                   {"SELECT B || '!' FROM T WHERE A = 1", "x!"},
                   {"SELECT A FROM T WHERE B || 'a' = 'xa' ORDER BY A", "1;3"},
                   {"SELECT COALESCE(C, A) FROM T", "10;20;3;40;20"},
                   {"SELECT B || 'a' || 'b' FROM T WHERE A = 1", "xab"},
                   {"SELECT A FROM T WHERE A IN (1 2)", "1;2;2"},
                   {"SELECT A FROM T WHERE A IN ()", ""},
                   {"SELECT COALESCE(C A) FROM T WHERE A = 3", "3"},
               });
}

}  // namespace

// Kept result tables: a shape asked for takes the table of that shape kept last, and past
// the most kept the one kept longest ago is dropped, whatever order the others were taken in.
TEST(SQLStatements, KeptResultTablesGoOldestFirstAndServeTheNewest) {
  TSQLDatabase db;
  auto shape = [](Integer columns) {
    auto fields = std::make_unique<TABSFieldDefs>();
    for (Integer i = 0; i < columns; ++i) {
      TABSFieldDef* f = fields->AddFieldDef();
      f->Name = "F" + std::to_string(i);
      f->SetDataType(atInteger, 0);
    }
    return fields;
  };
  TABSResultTableSpares spares(db.session);
  auto give = [&](const AnsiString& name, Integer columns) {
    auto fields = shape(columns);
    TABSIndexDefs indexes;
    TABSConstraintDefs constraints;
    auto cursor = CreateTableCursor(db.session, name, true, *fields, indexes, constraints);
    const std::string key = TABSResultTableSpares::Key(cursor->TableData->FieldManager->FieldDefs);
    EXPECT_TRUE(spares.Give(*cursor, key, key)) << name;
  };
  auto take = [&](Integer columns) -> std::string {
    std::string asked, made;
    auto cursor = spares.Take(*shape(columns), asked, made);
    EXPECT_EQ(asked, TABSResultTableSpares::Key(*shape(columns)));
    if (!cursor) return "none";
    EXPECT_EQ(made, asked);
    const std::string name = cursor->TableName;
    DropTableQuietly(*cursor);
    return name;
  };
  give("K1A", 1);
  give("K1B", 1);
  for (Integer n = 2; n <= 7; ++n) give("K" + std::to_string(n), n);
  EXPECT_EQ(take(1), "K1B");  // the newer of the two
  give("K1C", 1);
  give("K8", 8);  // one too many: K1A, kept first, goes
  EXPECT_FALSE(TableExists(db.session, "K1A"));
  EXPECT_TRUE(TableExists(db.session, "K2"));
  EXPECT_EQ(take(1), "K1C");
  EXPECT_EQ(take(1), "none");
  give("K9", 9);
  give("K10", 10);  // now K2 is the oldest
  EXPECT_FALSE(TableExists(db.session, "K2"));
  for (Integer n = 3; n <= 10; ++n) EXPECT_EQ(take(n), "K" + std::to_string(n));
  EXPECT_EQ(take(2), "none");
}

// A cursor opens with the index definitions of its table as they are at that moment, shared
// with the cursors opened before while nothing changed: every change of an index (made,
// dropped, remade on other columns, a temporary one of a session) shows in the next open,
// and none in a cursor already open.
TEST(SQLStatements, CursorsOpenWithTheIndexesAsTheyAreNow) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER, B VARCHAR(10)); CREATE INDEX TX ON T (A)"), "-");
  auto tableIndexes = [&db] {
    auto cursor = OpenTableCursor(db.session, "T", true);
    return IndexList(cursor->TableData->IndexManager->IndexDefs);
  };
  auto opened = [&db] { return IndexList(OpenTableCursor(db.session, "T", true)->IndexDefs); };
  auto first = OpenTableCursor(db.session, "T", true);
  const std::string atFirst = IndexList(first->IndexDefs);
  EXPECT_NE(atFirst.find("TX#"), std::string::npos);
  EXPECT_EQ(opened(), atFirst);
  const std::vector<std::string> changes = {
      "INSERT INTO T VALUES (1, 'a'), (2, 'b'), (3, 'c')", "DROP INDEX T.TX", "CREATE INDEX TX ON T (B)",
      "CREATE UNIQUE INDEX TU ON T (A DESC)", "DROP INDEX T.TX", "CREATE INDEX TX ON T (B, A)"};
  for (const std::string& change : changes) {
    SCOPED_TRACE(change);
    ASSERT_EQ(db.Run(change), "-");
    EXPECT_EQ(opened(), tableIndexes());
  }
  EXPECT_EQ(IndexList(first->IndexDefs), atFirst);
  TStringList names, directions, cases;
  names.Add("B");
  directions.Add("DESC");
  cases.Add("");
  AnsiString made;
  bool created = false;
  OpenTableCursor(db.session, "T", true)->CreateIndexForFields(names, directions, made, created, cases);
  EXPECT_TRUE(created);
  EXPECT_EQ(opened(), tableIndexes());
  EXPECT_NE(opened().find(" t"), std::string::npos);
  EXPECT_EQ(IndexList(first->IndexDefs), atFirst);
}

// Cursors of one table share its laid-out field definitions: a rename in one cursor's view
// reaches no other, a cursor open across an index change or a change of the table's
// structure keeps what it opened with, and statements after the change see the new table.
TEST(SQLStatements, CursorsKeepTheirOwnDefinitionsAcrossChanges) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER, B VARCHAR(10)); INSERT INTO T VALUES (1, 'x'), (2, 'y')"), "-");
  auto first = OpenTableCursor(db.session, "T", true);
  {
    auto second = OpenTableCursor(db.session, "T", true);
    second->TABSCursor::RenameField("A", "Q");  // the cursor's view, not the table
    EXPECT_EQ(Layout(second->TableFieldDefs), "Q@1 B@5");
  }
  EXPECT_EQ(Layout(first->TableFieldDefs), "A@1 B@5");
  EXPECT_EQ(Layout(OpenTableCursor(db.session, "T", true)->TableFieldDefs), "A@1 B@5");

  RunCases(db, {{"CREATE INDEX TA ON T (A)", "-"},
                {"SELECT B FROM T WHERE A = 2", "y"},
                {"DROP INDEX T.TA", "-"},
                {"SELECT B FROM T WHERE A = 1", "x"}});
  EXPECT_EQ(TSQLDatabase::Rows(*first), "1|x;2|y");
  first.reset();

  RunCases(db, {{"ALTER TABLE T ADD (C INTEGER)", "-"},
                {"UPDATE T SET C = A * 10", "-"},
                {"SELECT * FROM T", "1|x|10;2|y|20"},
                {"ALTER TABLE T RENAME A TO D", "-"},
                {"SELECT D, C FROM T WHERE D = 2", "2|20"},
                {"SELECT A FROM T", "error 10305"},
                {"ALTER TABLE T MODIFY (B VARCHAR(30))", "-"},
                {"SELECT B || D FROM T", "x1;y2"}});
  EXPECT_EQ(Layout(OpenTableCursor(db.session, "T", true)->TableFieldDefs), "D@1 B@5 C@36");
}

namespace {

// SELECT ... INTO with ORDER BY answers its rows in that order and stores them so, whatever
// shape the plan takes, in the in-memory database and in a database file alike.
template <class Db>
void IntoKeepsTheOrder(Db& db, std::string& message) {
  ASSERT_EQ(db.Run("CREATE TABLE S (A INTEGER, B VARCHAR(10)); INSERT INTO S VALUES (3, 'x'), (1, 'y'), (2, 'x'), (1, 'y')"),
            "-");
  const struct {
    const char* Sql;
    const char* Into;
    const char* Rows;
  } cases[] = {
      {"SELECT A AS X, B INTO S1 FROM S ORDER BY A", "S1", "1|y;1|y;2|x;3|x"},
      {"SELECT B INTO S2 FROM S ORDER BY A DESC", "S2", "x;x;y;y"},
      {"SELECT DISTINCT B INTO S3 FROM S ORDER BY B DESC", "S3", "y;x"},
      {"SELECT B, COUNT(*) AS N INTO S4 FROM S GROUP BY B ORDER BY N DESC, B DESC", "S4", "y|2;x|2"},
      {"SELECT * INTO S5 FROM S ORDER BY B, A DESC", "S5", "3|x;2|x;1|y;1|y"},
      {"SELECT TOP 2 * INTO S6 FROM S ORDER BY A DESC", "S6", "3|x;2|x"},
      {"SELECT A, B INTO MEMORY S7 FROM S ORDER BY B DESC, A", "MEMORY S7", "1|y;1|y;2|x;3|x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db.Run(c.Sql), c.Rows) << c.Sql << "\n" << message;
    EXPECT_EQ(db.Run(std::string("SELECT * FROM ") + c.Into), c.Rows) << c.Into;
  }
  EXPECT_EQ(db.Run("SELECT * FROM S1 WHERE X = 2"), "2|x");
  EXPECT_EQ(db.Run("DROP TABLE MEMORY S7"), "-");
}

}  // namespace

TEST(SQLStatements, IntoTablesKeepTheOrderByOrder) {
  {
    TSQLDatabase db;
    std::string message;
    IntoKeepsTheOrder(db, message);
  }
  TSQLScratchFile file("INTOORDER");
  IntoKeepsTheOrder(*file.connection, file.connection->message);
}

namespace {

// A memo or BLOB column that INSERT gives no value takes its DEFAULT, as the other columns
// do: by its value (DEFAULT 'abc' gives abc), from VALUES and from a SELECT alike, and so do
// the rows already there when ALTER TABLE adds such a column.
template <class Db>
void BlobDefaultsFillNewRows(Db& db, std::string& message) {
  ASSERT_EQ(db.Run("CREATE TABLE MD (ID INTEGER, M MEMO DEFAULT 'abc', B BLOB DEFAULT 'xyz', N MEMO)"), "-");
  const Case cases[] = {
      {"INSERT INTO MD (ID) VALUES (1)", "-"},
      {"INSERT INTO MD (ID, M) VALUES (2, 'given')", "-"},
      {"INSERT INTO MD (ID, M, B) VALUES (3, NULL, 'b')", "-"},
      {"INSERT INTO MD (ID) SELECT ID + 3 FROM MD WHERE ID = 1", "-"},
      {"INSERT INTO MD VALUES (5, 'all', 'given', 'n')", "-"},
      {"SELECT ID, M, B, N FROM MD ORDER BY ID", "1|abc|xyz|null;2|given|xyz|null;3|null|b|null;4|abc|xyz|null;5|all|given|n"},
      // A column added with such a default gives it to the rows already there.
      {"DELETE FROM MD WHERE ID > 2", "-"},
      {"ALTER TABLE MD ADD (L MEMO DEFAULT 'later')", "-"},
      {"SELECT ID, M, L FROM MD ORDER BY ID", "1|abc|later;2|given|later"},
  };
  for (const Case& c : cases) EXPECT_EQ(db.Run(c.Sql), c.Result) << c.Sql << "\n" << message;
}

}  // namespace

TEST(SQLStatements, InsertedRowsTakeTheDefaultsOfTheirMemosAndBlobs) {
  {
    TSQLDatabase db;
    std::string message;
    BlobDefaultsFillNewRows(db, message);
  }
  TSQLScratchFile file("BLOBDEFAULTS");
  BlobDefaultsFillNewRows(*file.connection, file.connection->message);
}

// The rows of a plain one-table SELECT go into an INTO table through a table import: a table
// that cannot be made (here another dataset holds the old one open) fails as an import,
// quoting the inner failure, on both back ends.
TEST(SQLStatements, AnIntoTableThatCannotBeMadeFailsAsAnImport) {
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  dir += "/vorlix-into-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  {
    TABSLocalSession maker;
    maker.DatabaseName = "INTOMAKER";
    maker.DatabaseFileName = dir + "/i.abs";
    maker.CreateDatabase();
  }
  {
    TSQLDatabase memory;
    TSQLFileConnection file(dir + "/i.abs", "INTOFILE");
    struct Side {
      TABSLocalSession& Session;
      TABSSQLProcessor& Processor;
      std::function<std::string(const char*)> Run;
      std::function<std::string()> Message;
    };
    Side sides[] = {
        {memory.session, *memory.processor, [&](const char* sql) { return memory.Run(sql); },
         [&] { return std::string(memory.lastMessage); }},
        {file.session, *file.processor, [&](const char* sql) { return file.Run(sql); }, [&] { return file.message; }},
    };
    for (Side& side : sides) {
      side.Processor.RequestLive = true;
      ASSERT_EQ(side.Run("CREATE TABLE S (A INTEGER); INSERT INTO S VALUES (1), (2)"), "-");
      ASSERT_EQ(side.Run("SELECT * INTO S2 FROM S"), "1;2");
      TABSSQLProcessor holder(side.Session);
      holder.RequestLive = true;
      holder.SetSQLText("SELECT * FROM S2");
      holder.Execute();
      EXPECT_EQ(side.Run("SELECT * INTO S2 FROM S"), "error 10403");
      EXPECT_EQ(side.Message(),
                "Error importing table. Cannot copy data due to error: Error importing table. Cannot create table due "
                "to error: Cannot delete table 'S2'. Table is open by another dataset - Native error: 20017\r\n\r\n"
                " - Native error: 10403");
      side.Processor.RequestLive = false;
    }
  }
  std::filesystem::remove_all(dir);
}

namespace {

// A database named in the statement that cannot be opened fails the truncation as every other
// failure of emptying the table does: wrapped in the truncate error, with the cause inside.
TEST(SQLStatements, ATruncateWhoseDatabaseCannotBeOpenedIsATruncateFailure) {
  const char* sql = "TRUNCATE TABLE \"/nonexistent-vorlix-dir/d.abs\".q";
  // The system's own words for the missing file follow "Error code:"; the wrapping is what counts.
  const std::regex message(
      "Error truncating table: 'Cannot open file:'/nonexistent-vorlix-dir/d\\.abs' Error code: .* - Native error: "
      "30364' - Native error: 30491");
  TSQLDatabase memory;
  EXPECT_EQ(memory.Run(sql), "error 30491");
  EXPECT_TRUE(std::regex_match(std::string(memory.lastMessage), message)) << memory.lastMessage;
  TSQLScratchFile file("TRUNCATEFAIL");
  EXPECT_EQ(file.connection->Run(sql), "error 30491");
  EXPECT_TRUE(std::regex_match(file.connection->message, message)) << file.connection->message;
  // A table that exists is still emptied, in memory and in a file.
  for (auto run : {std::function<std::string(const char*)>([&](const char* s) { return memory.Run(s); }),
                   std::function<std::string(const char*)>([&](const char* s) { return file.connection->Run(s); })}) {
    EXPECT_EQ(run("CREATE TABLE q (a INTEGER); INSERT INTO q VALUES (1), (2); TRUNCATE q"), "-");
    EXPECT_EQ(run("SELECT COUNT(*) FROM q"), "0");
  }
}

}  // namespace

// A backquoted name is a name whatever its first character: it may stand as a column alias
// and in a USING list, as it does as a column. The symbols of expressions are no names: after
// a column they are a mistyped condition, never an alias.
TEST(SQLStatements, BackquotedNamesServeAsAliasesAndJoinColumns) {
  TSQLDatabase memory;
  TSQLScratchFile file("BQNAMES");
  const std::function<std::string(const std::string&)> runners[] = {
      [&](const std::string& sql) { return memory.Run(sql.c_str()); },
      [&](const std::string& sql) { return file.connection->Run(sql); }};
  for (const auto& run : runners) {
    ASSERT_EQ(run("CREATE TABLE BQ ([2nd] INTEGER, [x y] INTEGER); INSERT INTO BQ VALUES (1, 2)"), "-");
    for (const Case& c : std::initializer_list<Case>{
             {"SELECT Q.[2x] FROM (SELECT [2nd] AS `2x` FROM BQ) Q", "1"},
             {"SELECT Q.[$x] FROM (SELECT [2nd] `$x` FROM BQ) Q", "1"},
             {"SELECT X.[x y] FROM BQ X JOIN BQ Y USING (`2nd`)", "2"},
             {"SELECT X.[x y] FROM BQ X JOIN BQ Y USING ([x y], `2nd`)", "2"},
             {"SELECT [2nd] AS = FROM BQ", "error 30162"},
             {"SELECT [2nd] = FROM BQ", "error 30184"},
             {"SELECT * FROM BQ X JOIN BQ Y USING (=)", "error 10408"},
         })
      EXPECT_EQ(run(c.Sql), c.Result) << c.Sql;
  }
}

// A statement that names an encrypted database file opens it with the password it gives,
// from a query of the in-memory database as from one of another file.
TEST(SQLStatements, ANamedDatabaseOpensWithTheStatementsPassword) {
  TSQLScratchFile other("PLAIN");
  const std::string path = other.Path() + ".enc";
  {
    TABSLocalSession creator;
    creator.DatabaseName = "ENCRYPTED";
    creator.DatabaseFileName = path;
    creator.Password = {"secret", 3};
    creator.CreateDatabase();
  }
  const std::string t = "\"" + path + "\".ET";
  struct Case {
    std::string Sql, Result;
  };
  const std::vector<Case> cases = {
      {"CREATE TABLE " + t + " PASSWORD 'secret' (A INTEGER)", "-"},
      {"INSERT INTO " + t + " PASSWORD 'secret' VALUES (11)", "-"},
      {"SELECT A FROM " + t + " PASSWORD 'secret'", "11"},
      {"UPDATE " + t + " PASSWORD 'secret' SET A = A + 1", "-"},
      {"CREATE INDEX IA ON " + t + " PASSWORD 'secret' (A)", "-"},
      {"SELECT A FROM " + t + " PASSWORD 'secret'", "12"},
      {"DELETE FROM " + t + " PASSWORD 'secret' WHERE A = 12", "-"},
      {"SELECT A FROM " + t + " PASSWORD 'wrong'", "error 10303"},
      {"SELECT A FROM " + t, "error 10303"},
      {"DROP TABLE " + t + " PASSWORD 'secret'", "-"},
  };
  for (int backEnd = 0; backEnd < 2; ++backEnd) {
    for (const Case& c : cases) {
      // Each statement from a fresh query: none may lean on a database an earlier one opened.
      TSQLDatabase memory;
      const std::string got = backEnd == 0 ? memory.Run(c.Sql.c_str()) : other.connection->Run(c.Sql);
      EXPECT_EQ(got, c.Result) << (backEnd == 0 ? "memory: " : "file: ") << c.Sql;
      other.connection->processor = std::make_unique<TABSSQLProcessor>(other.connection->session);
    }
  }
  DeleteFile(path);
}

// How many descriptors of this process have path open.
static int OpenDescriptorsOf(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path) ++count;
  }
  return count;
}

// A database file that a statement names is let go when the statement is done with it: at
// its end, or once its result is gone; a failed statement leaves it closed too.
TEST(SQLStatements, ANamedDatabaseFileIsClosedWhenItsStatementEnds) {
  TSQLScratchFile other("NAMED");
  other.connection.reset();
  const std::string t = "\"" + other.Path() + "\".Z";
  struct Case {
    std::string Sql, Result;
    bool OpenAfter;
  };
  const std::vector<Case> cases = {
      {"CREATE TABLE " + t + " (A INTEGER)", "-", false},
      {"INSERT INTO " + t + " VALUES (1)", "-", false},
      {"INSERT INTO " + t + " VALUES ('x', 'y')", "error 20252", false},
      {"SELECT A FROM " + t, "1", true},  // its result may still read the file
      {"SELECT 1 FROM " + t + " WHERE A = 1; CREATE TABLE MEMORY NAMEDM (A INTEGER)", "-", false},
      {"UPDATE " + t + " SET A = 2; DELETE FROM " + t, "-", false},
      {"DROP TABLE MEMORY NAMEDM; DROP TABLE " + t, "-", false},
  };
  for (int backEnd = 0; backEnd < 2; ++backEnd) {
    TSQLDatabase memory;
    TSQLScratchFile file("QUERYDB");
    for (const Case& c : cases) {
      const std::string got = backEnd == 0 ? memory.Run(c.Sql.c_str()) : file.connection->Run(c.Sql);
      const char* where = backEnd == 0 ? "memory: " : "file: ";
      EXPECT_EQ(got.substr(0, c.Result.size()), c.Result) << where << c.Sql;
      EXPECT_EQ(OpenDescriptorsOf(other.Path()) > 0, c.OpenAfter) << where << c.Sql;
    }
  }
}

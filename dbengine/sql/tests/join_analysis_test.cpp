#include <gtest/gtest.h>

#include <functional>

#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/tests/expr_test_support.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sql_test_support.h"
#include "platform/rtl/strings.h"

namespace {

// An operator with integer columns of one row, its inputs, and the conditions pushed to it.
class TTestAO : public TABSAO {
 public:
  TTestAO(std::vector<TABSAOColumn> columns, std::vector<Integer> row, TTestAO* left = nullptr,
          TTestAO* right = nullptr)
      : columns_(std::move(columns)), row_(std::move(row)), left_(left), right_(right) {}

  Integer FindColumns(const AnsiString& field, const AnsiString& table, bool, TABSColumnList* indices, bool,
                      bool) override {
    Integer found = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (SameText(columns_[i].FieldName, field) && (table.empty() || SameText(columns_[i].TableName, table))) {
        if (indices != nullptr) indices->push_back(static_cast<Integer>(i));
        ++found;
      }
    return found;
  }
  using TABSAO::FindColumns;
  const TABSAOColumn& GetColumn(Integer i) override { return columns_[static_cast<std::size_t>(i)]; }
  void GetColumnValue(Integer i, TABSVariant& value) override {
    value.Clear(btInteger);
    value.SetAsInteger(row_[static_cast<std::size_t>(i)]);
  }
  TABSAO* GetLeft() override { return left_; }
  TABSAO* GetRight() override { return right_; }
  bool IsOuterJoin() const override { return OuterJoin; }
  void AddCondition(std::unique_ptr<TABSExpression> condition) override {
    if (!Condition) Condition = std::move(condition);
    else Condition->AndMerge(*condition);
  }

  bool OuterJoin = false;
  std::unique_ptr<TABSExpression> Condition;  // what was pushed here

 private:
  std::vector<TABSAOColumn> columns_;
  std::vector<Integer> row_;
  TTestAO* left_;
  TTestAO* right_;
};

TABSAOColumn Column(const char* table, const char* field) {
  TABSAOColumn c;
  c.TableName = table;
  c.FieldName = field;
  c.Name = field;
  c.DataType = atInteger;
  c.BaseType = btInteger;
  return c;
}

// T1 (A, C) = (1, 7) and T2 (B, A) = (1, 3) under a join of both.
struct Join {
  TTestAO t1{{Column("T1", "A"), Column("T1", "C")}, {1, 7}};
  TTestAO t2{{Column("T2", "B"), Column("T2", "A")}, {1, 3}};
  TTestAO join{{Column("T1", "A"), Column("T1", "C"), Column("T2", "B"), Column("T2", "A")}, {1, 7, 1, 3}, &t1, &t2};

  std::unique_ptr<TABSExpression> Where(const char* text) {
    TABSLexer lexer(text, false, nullptr);
    lexer.NextCommand();
    auto e = std::make_unique<TABSExpression>();
    e->ParseCondition(nullptr, &lexer);
    return e;
  }
};

TEST(JoinAnalysis, EquiJoinColumns) {
  Join j;
  auto on = j.Where("T2.B = T1.A AND T1.C > 5");
  std::vector<std::pair<AnsiString, AnsiString>> firstColumns, secondColumns;
  EXPECT_EQ(on->ExtractEquiJoinColumns(&j.t1, &j.t2, secondColumns, firstColumns), 1);
  ASSERT_EQ(firstColumns.size(), 1u);
  // Each equality gives its first operand to the first list, as written: the join pairs the
  // columns by the input they come from.
  EXPECT_EQ(firstColumns[0].first + "." + firstColumns[0].second, "T2.B");
  EXPECT_EQ(secondColumns[0].first + "." + secondColumns[0].second, "T1.A");
  EXPECT_EQ(on->Root->OperandCount(), 1);
  auto single = j.Where("T1.A = T2.B");
  EXPECT_EQ(single->ExtractEquiJoinColumns(&j.t1, &j.t2, secondColumns, firstColumns), 1);
  EXPECT_TRUE(single->IsEmpty());
  auto ambiguous = j.Where("A = T2.B");
  EXPECT_EQ(MessageOf([&] { ambiguous->ExtractEquiJoinColumns(&j.t1, &j.t2, secondColumns, firstColumns); }),
            "Ambiguous field reference to 'A' - Native error: 10404");
  auto same = j.Where("T1.A = T1.C");
  EXPECT_EQ(same->ExtractEquiJoinColumns(&j.t1, &j.t2, secondColumns, firstColumns), 0);
}

// Equalities written either way round join the same rows, in memory and on a file.
TEST(JoinAnalysis, KeyEqualitiesWrittenEitherWayJoinAlike) {
  const char* fill =
      "CREATE TABLE L (K INTEGER, V INTEGER); CREATE TABLE R (K INTEGER, W INTEGER); CREATE TABLE S (K INTEGER); "
      "INSERT INTO L VALUES (1, 10), (2, 20), (2, 21), (NULL, 0); INSERT INTO R VALUES (2, 5), (3, 6), (NULL, 7); "
      "INSERT INTO S VALUES (2), (3)";
  const struct {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"SELECT V, W FROM L JOIN R ON R.K = L.K ORDER BY V", "20|5;21|5"},
      {"SELECT V, W FROM L LEFT JOIN R ON R.K = L.K ORDER BY V", "0|null;10|null;20|5;21|5"},
      {"SELECT V, W FROM L, R WHERE R.K = L.K ORDER BY V", "20|5;21|5"},
      {"SELECT V, W, S.K FROM L, R, S WHERE S.K = R.K AND R.K = L.K ORDER BY V", "20|5|2;21|5|2"},
  };
  TSQLDatabase memory;
  TSQLScratchFile file("EITHERWAY");
  ASSERT_EQ(memory.Run(fill), "-");
  ASSERT_EQ(file.connection->Run(fill), "-");
  ASSERT_EQ(memory.Run("CREATE INDEX RK ON R (K)"), "-");
  const bool chained = ChainedJoins, indexed = IndexedJoins;
  for (const bool chain : {true, false})
    for (const bool index : {true, false}) {
      ChainedJoins = chain;
      IndexedJoins = index;
      for (const auto& c : cases) {
        EXPECT_EQ(memory.Run(c.sql), c.rows) << c.sql << " memory chain " << chain << " index " << index;
        EXPECT_EQ(file.connection->Run(c.sql), c.rows) << c.sql << " file chain " << chain << " index " << index;
      }
    }
  ChainedJoins = chained;
  IndexedJoins = indexed;
}

TEST(JoinAnalysis, PushDown) {
  Join j;
  auto where = j.Where("T1.C > 5 AND T2.B = 1 AND T1.A < T2.A AND COUNT(*) > 1");
  where->PushDownConditions(&j.join, nullptr, false, true, nullptr);
  ASSERT_TRUE(j.t1.Condition);
  ASSERT_TRUE(j.t2.Condition);
  ASSERT_TRUE(j.join.Condition);
  // The pushed conditions bind to their operator's row and evaluate there.
  j.t1.Condition->BindOperators(&j.t1, nullptr, nullptr);
  EXPECT_TRUE(j.t1.Condition->EvaluateBoolean());
  j.join.Condition->BindOperators(&j.join, nullptr, nullptr);
  EXPECT_TRUE(j.join.Condition->EvaluateBoolean());
  // The aggregate stays: only a grouping operator evaluates it.
  ASSERT_NE(where->Root, nullptr);
  EXPECT_TRUE(where->HasAggregate());

  Join outer;
  outer.join.OuterJoin = true;
  auto w = outer.Where("T1.C > 5 AND T2.B = 1");
  w->PushDownConditions(&outer.join, nullptr, false, true, nullptr);
  EXPECT_FALSE(outer.t1.Condition);
  EXPECT_TRUE(outer.join.Condition);
  EXPECT_TRUE(w->IsEmpty());
}

TEST(JoinAnalysis, BindingToOperators) {
  Join j;
  auto e = j.Where("T2.A + C = 10");
  e->BindOperators(&j.t1, &j.t2, nullptr);
  EXPECT_TRUE(e->EvaluateBoolean());
  auto missing = j.Where("T3.X = 1");
  EXPECT_EQ(MessageOf([&] { missing->BindOperators(&j.t1, &j.t2, nullptr); }),
            "Field 'T3.X' not found - Native error: 30197");
}

// Columns of like names, as a join of tables with the same columns makes them: the later of
// two names that differ only in letter case gets the first free suffix, and the trail byte of
// a double-byte character is no letter to fold.
TEST(JoinAnalysis, ColumnNamesMadeUnique) {
  struct TNamed : TABSAO {
    explicit TNamed(const std::vector<const char*>& names) {
      for (const char* name : names) {
        TABSFieldLink c;
        c.Name = name;
        Columns.push_back(c);
      }
      MakeUniqueColumnNames();
    }
  };
  TNamed named({"ID", "id", "Id_1", "ID", "X", "\x81\x61", "\x81\x41", "a\x81\x61", "A\x81\x61", "ID"});
  const std::vector<AnsiString> expected = {"ID", "id_1", "Id_1_1", "ID_12", "X", "\x81\x61", "\x81\x41",
                                            "a\x81\x61", "A\x81\x61_1", "ID_123"};
  ASSERT_EQ(named.ColumnCount(), static_cast<Integer>(expected.size()));
  for (Integer i = 0; i < named.ColumnCount(); ++i)
    EXPECT_EQ(named.Column(i).Name, expected[static_cast<std::size_t>(i)]) << i;
  // The same names among many columns (a few columns and many are told apart differently).
  TNamed wide({"ID", "id", "Id_1", "ID", "X", "\x81\x61", "\x81\x41", "a\x81\x61", "A\x81\x61", "ID", "C1", "C2",
               "C3", "C4", "C5", "C6", "C7", "C8", "C9", "x", "C1"});
  ASSERT_EQ(wide.ColumnCount(), 21);
  for (Integer i = 0; i < 10; ++i)
    EXPECT_EQ(wide.Column(i).Name, expected[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(wide.Column(19).Name, "x_1");
  EXPECT_EQ(wide.Column(20).Name, "C1_1");
}

// Joins one on the other, as a FROM list builds them, name their columns as making the names
// of all the columns unique at once would, and find columns as every operator does: with
// and without the index a join makes after some look-ups.
TEST(JoinAnalysis, ChainedJoinsNameAndFindColumnsAsOneList) {
  struct TColumns : TABSAO {
    TColumns(const char* table, const std::vector<const char*>& names) {
      for (const char* name : names) {
        TABSFieldLink c;
        c.TableName = table;
        c.FieldName = c.Name = name;
        c.BaseType = btInteger;
        Columns.push_back(c);
      }
    }
    // The same columns, found and named by the operator's own rules.
    explicit TColumns(TABSAO& op) {
      for (Integer i = 0; i < op.ColumnCount(); ++i) Columns.push_back(op.Column(i));
    }
    void Append(const TABSFieldLink& c) { Columns.push_back(c); }
    void Unique() { MakeUniqueColumnNames(); }
  };
  const std::vector<std::pair<const char*, std::vector<const char*>>> inputs = {
      {"T1", {"ID", "A", "\x81\x61"}},
      {"t2", {"id", "Id_1", "A"}},
      {"T3", {"ID", "A", "a\x81\x61", "X"}},
      {"T4", {"ID_1", "ID", "\x81\x41", "A_1"}},
      {"T5", {"ID", "A", "ID_12"}},
      {"T6", {"ID", "\x81\x61", "A"}},
      {"\x81\x62", {"ID", "A"}},
  };
  const std::vector<std::pair<const char*, const char*>> lookups = {
      {"", "ID"},   {"", "id_1"},        {"T3", "ID"},   {"T2", "a"},  {"", "ID_12"},  {"t4", "\x81\x41"},
      {"", "\x81\x61"}, {"T6", "\x81\x61"}, {"", "Nope"}, {"T9", "ID"}, {"", "A_1_1"}, {"t5", "id_12"},
      {"\x81\x62", "id"}, {"Q", "A"},
  };
  for (const int lookupsPerJoin : {0, 1, 8}) {
    std::unique_ptr<TABSAO> tree = std::make_unique<TColumns>(inputs[0].first, inputs[0].second);
    TColumns all(inputs[0].first, inputs[0].second);
    for (std::size_t t = 1; t < inputs.size(); ++t) {
      auto right = std::make_unique<TColumns>(inputs[t].first, inputs[t].second);
      for (Integer i = 0; i < right->ColumnCount(); ++i) all.Append(right->Column(i));
      TABSFields none;
      tree = std::make_unique<TABSAOJoin>(std::move(tree), std::move(right), jkCross, false, none, none, nullptr);
      all.Unique();
      ASSERT_EQ(tree->ColumnCount(), all.ColumnCount());
      for (Integer i = 0; i < all.ColumnCount(); ++i)
        EXPECT_EQ(tree->Column(i).Name, all.Column(i).Name) << lookupsPerJoin << " " << t << " " << i;
      TColumns same(*tree);
      for (int n = 0; n < lookupsPerJoin; ++n)
        for (const auto& [table, field] : lookups)
          EXPECT_EQ(tree->FindColumns(table, field, true), same.FindColumns(table, field, true))
              << lookupsPerJoin << " " << t << " " << table << "." << field;
    }
    // A new qualifier for every column (a derived table's alias).
    tree->SetQualifier("Q");
    TColumns same(*tree);
    for (const auto& [table, field] : lookups)
      EXPECT_EQ(tree->FindColumns(table, field, true), same.FindColumns(table, field, true))
          << lookupsPerJoin << " Q " << table << "." << field;
  }
}

// A column number outside an operator's columns is refused by each way of reading a column,
// with the number and the count.
TEST(JoinAnalysis, ColumnNumbersOutsideTheColumnsAreRefused) {
  struct TTwo : TABSAO {
    TTwo() { Columns.resize(2); }
  } op;
  struct TCase {
    std::function<void()> read;
    const char* message;
  };
  const std::vector<TCase> cases = {
      {[&] { op.Column(2); }, "Invalid field number - FieldNo = 2, FieldCount = 2 - Native error: 10306"},
      {[&] { op.GetColumn(-1); }, "Invalid field number - FieldNo = -1, FieldCount = 2 - Native error: 10306"},
      {[&] { op.ColumnDataType(2); }, "Invalid field number - FieldNo = 2, FieldCount = 2 - Native error: 10376"},
      {[&] { op.ColumnSize(-1); }, "Invalid field number - FieldNo = -1, FieldCount = 2 - Native error: 10377"},
  };
  for (const TCase& c : cases) EXPECT_EQ(MessageOf(c.read), c.message);
  EXPECT_NO_THROW(op.Column(1));
}

// Key columns of a join (equalities of ON, or of WHERE over a FROM list) whose values cannot
// be compared (a truth value and a date; a text that is no number against a number) raise
// the join's own error, naming both columns, on every way a join finds its partners: alone
// or in a chain of joins, with or without an index of the table, in memory and on a file.
TEST(JoinAnalysis, KeysThatCannotBeComparedRaiseTheJoinsError) {
  // A holds enough rows for B's few to be looked up in its index on N.
  std::string fill =
      "CREATE TABLE A (K INTEGER, B LOGICAL, N INTEGER); CREATE TABLE B (K INTEGER, D DATE, S VARCHAR(5)); "
      "CREATE TABLE C (K INTEGER); CREATE INDEX AK ON A (N); "
      "INSERT INTO A VALUES (1, TRUE, 1), (2, FALSE, 2)";
  for (int k = 3; k <= 40; ++k) fill += ", (" + std::to_string(k) + ", NULL, " + std::to_string(k) + ")";
  fill +=
      "; INSERT INTO B VALUES (1, DATE '2005-01-01', 'abc'), (2, NULL, '1'), (3, NULL, '10'), (4, NULL, '02'); "
      "INSERT INTO C VALUES (1), (2), (3)";
  const std::string logicalAndDate =
      "error 10328 Cannot compare values for fields: B, D. Error: Cannot compare Incompatible DataTypes: 'LOGICAL' "
      "and 'DATE' - Native error: 30044 - Native error: 10328";
  // A number meets a text key as the comparison of the two does, as texts: 1 meets '1', but
  // not '02', and 'abc', no number, meets none.
  const struct {
    const char* sql;
    std::string result;
  } cases[] = {
      {"SELECT A.K FROM A JOIN B ON A.B = B.D", logicalAndDate},
      {"SELECT A.K FROM A LEFT JOIN B ON A.B = B.D", logicalAndDate},
      {"SELECT A.K FROM A JOIN B ON A.K = B.K AND A.B = B.D", logicalAndDate},
      {"SELECT A.K FROM A JOIN B ON A.B = B.D JOIN C ON C.K = A.K", logicalAndDate},
      {"SELECT A.K FROM A, B WHERE A.B = B.D", logicalAndDate},
      {"SELECT A.K FROM A, B, C WHERE A.B = B.D AND C.K = A.K", logicalAndDate},
      {"SELECT A.K, B.K FROM A CROSS JOIN B WHERE A.N = B.S OR A.K < 0", "1|2;10|3"},
      {"SELECT A.K, B.K FROM A JOIN B ON A.N = B.S", "1|2;10|3"},
      {"SELECT A.K, B.K FROM A, B WHERE A.N = B.S", "1|2;10|3"},
      {"SELECT A.K, B.K FROM B JOIN A ON B.S = A.N", "1|2;10|3"},
      {"SELECT A.K, B.K FROM A JOIN B ON A.N = B.S AND A.K = B.S", "1|2;10|3"},
      {"SELECT A.K, B.K FROM A RIGHT JOIN B ON A.N = B.S", "null|4;1|2;10|3;null|1"},
      {"SELECT A.K, B.K FROM B LEFT JOIN A ON B.S = A.N", "null|4;1|2;10|3;null|1"},
      {"SELECT A.K, B.K FROM A LEFT JOIN B ON A.N = B.S WHERE A.K IN (1, 2, 10)", "1|2;2|null;10|3"},
      {"SELECT A.K, B.K, C.K FROM A JOIN B ON A.N = B.S JOIN C ON C.K = B.K", "1|2|2;10|3|3"},
      {"SELECT A.K, B.K, C.K FROM A, B, C WHERE A.N = B.S AND C.K = B.K", "1|2|2;10|3|3"},
  };
  const bool chained = ChainedJoins, indexed = IndexedJoins;
  for (const bool onFile : {false, true}) {
    TSQLDatabase memory;
    TSQLScratchFile file("JOINKEYS");
    auto run = [&](const std::string& sql) {
      std::string out = onFile ? file.connection->Run(sql) : memory.Run(sql.c_str());
      if (out.rfind("error", 0) == 0) out += " " + (onFile ? file.connection->message : memory.lastMessage);
      return out;
    };
    ASSERT_EQ(run(fill), "-");
    for (const bool chain : {true, false})
      for (const bool index : {true, false}) {
        ChainedJoins = chain;
        IndexedJoins = index;
        for (const auto& c : cases)
          EXPECT_EQ(run(c.sql), c.result) << c.sql << (onFile ? " file" : " memory") << " chain " << chain
                                          << " index " << index;
      }
    // A condition that is no key equality raises the comparison's own error.
    EXPECT_EQ(run("SELECT A.K FROM A, B WHERE A.B > B.D").substr(0, 11), "error 30044");
  }
  ChainedJoins = chained;
  IndexedJoins = indexed;
}

// Before it is opened, a cross join knows how many rows it will give from its inputs' counts;
// a product past the counts' own range is an arithmetic overflow, not a count.
TEST(JoinAnalysis, AnUnopenedCrossJoinCountsTheProductOfItsInputs) {
  struct TCounted : TABSAO {
    explicit TCounted(Int64 count) : count_(count) {
      TABSFieldLink c;
      c.FieldName = c.Name = "N";
      c.BaseType = btInteger;
      Columns.push_back(c);
    }
    Int64 DoRecordCount() override { return count_; }
    Int64 count_;
  };
  const auto join = [](Byte kind, Int64 left, Int64 right) {
    TABSFields none;
    return std::make_unique<TABSAOJoin>(std::make_unique<TCounted>(left), std::make_unique<TCounted>(right), kind,
                                        false, none, none, nullptr);
  };
  EXPECT_EQ(join(jkCross, 3, 5)->RecordCount(), 15);
  EXPECT_EQ(join(jkCross, 0, 5)->RecordCount(), 0);
  EXPECT_EQ(join(jkCross, 70000, 70000)->RecordCount(), 4900000000LL);
  EXPECT_THROW(join(jkCross, Int64(1) << 40, Int64(1) << 40)->RecordCount(), EIntOverflow);
  // An INNER join without keys or condition is a cross join.
  EXPECT_EQ(join(jkInner, 3, 5)->RecordCount(), 15);
}

}  // namespace

namespace {

// A text key meets a date key as the two values compare (the text read as a date), whichever
// side of the equality it is written on and whichever road the join takes; a text that is no
// date cannot be compared with one and fails the join, naming both columns.
TEST(JoinAnalysis, KeysOfTwoTypesPairAsTheirValuesCompare) {
  TSQLDatabase memory;
  TSQLScratchFile file("MIXEDKEYS");
  const bool chained = ChainedJoins;
  for (int onFile = 0; onFile < 2; ++onFile) {
    SCOPED_TRACE(onFile ? "file" : "memory");
    auto run = [&](const std::string& sql) { return onFile ? file.connection->Run(sql) : memory.Run(sql.c_str()); };
    for (const char* sql : {"CREATE TABLE A (S VARCHAR(12))", "CREATE TABLE B (D DATE)", "CREATE TABLE C (N INTEGER)",
                            "INSERT INTO A VALUES ('2020-01-01'), ('2020-01-02')", "INSERT INTO B VALUES ('2020-01-01')",
                            "INSERT INTO C VALUES (1)"})
      ASSERT_EQ(run(sql), "-") << sql;
    for (const char* kind : {"INNER", "LEFT", "RIGHT", "FULL"})
      for (const char* on : {"A.S = B.D", "B.D = A.S"}) {
        SCOPED_TRACE(std::string(kind) + " " + on);
        const std::string pairs =
            run(std::string("SELECT A.S FROM A ") + kind + " JOIN B ON " + on + " WHERE B.D IS NOT NULL");
        EXPECT_EQ(pairs, "2020-01-01");
      }
    for (const bool chain : {false, true}) {
      ChainedJoins = chain;
      EXPECT_EQ(run("SELECT A.S FROM A, B, C WHERE A.S = B.D AND C.N = 1"), "2020-01-01") << chain;
    }
    ChainedJoins = chained;
    ASSERT_EQ(run("INSERT INTO A VALUES ('x')"), "-");
    // Against no date at all, nothing is compared.
    ASSERT_EQ(run("CREATE TABLE NONE (D DATE)"), "-");
    ASSERT_EQ(run("INSERT INTO NONE VALUES (null)"), "-");
    EXPECT_EQ(run("SELECT A.S FROM A LEFT JOIN NONE ON A.S = NONE.D"), "2020-01-01;2020-01-02;x");
    EXPECT_EQ(run("SELECT A.S FROM A LEFT JOIN (SELECT D FROM NONE WHERE D IS NOT NULL) N ON A.S = N.D"),
              "2020-01-01;2020-01-02;x");
    for (const bool chain : {false, true}) {
      ChainedJoins = chain;
      EXPECT_EQ(run("SELECT A.S FROM A, NONE, C WHERE A.S = NONE.D AND C.N = 1"), "") << chain;
    }
    ChainedJoins = chained;
    for (const char* kind : {"INNER", "LEFT", "RIGHT", "FULL"})
      for (const char* on : {"A.S = B.D", "B.D = A.S"})
        EXPECT_EQ(run(std::string("SELECT A.S FROM A ") + kind + " JOIN B ON " + on), "error 10328") << kind << " " << on;
    for (const bool chain : {false, true}) {
      ChainedJoins = chain;
      EXPECT_EQ(run("SELECT A.S FROM A, B, C WHERE A.S = B.D AND C.N = 1"), "error 10328") << chain;
    }
    ChainedJoins = chained;
  }
}

}  // namespace

namespace {

// A full join merges its two inputs by their keys: a number met by a text key is merged as
// its text, both inputs in one order (2 after 10 and before '25').
TEST(JoinAnalysis, AFullJoinOfANumberAndATextKeyMergesThemAsTexts) {
  const char* fill =
      "CREATE TABLE A (K INTEGER, N INTEGER); CREATE TABLE B (K INTEGER, S VARCHAR(5)); "
      "INSERT INTO A VALUES (1, 1), (2, 2), (3, 10), (4, NULL), (5, 3), (6, 20); "
      "INSERT INTO B VALUES (1, 'abc'), (2, '1'), (3, '10'), (4, '02'), (5, NULL), (6, '3 '), (7, '25')";
  const std::string merged = "4|null;null|5;null|4;1|2;3|3;2|null;6|null;null|7;5|null;null|6;null|1";
  const bool chained = ChainedJoins, indexed = IndexedJoins;
  for (const bool onFile : {false, true}) {
    TSQLDatabase memory;
    TSQLScratchFile file("FULLKEYS");
    auto run = [&](const char* sql) { return onFile ? file.connection->Run(sql) : memory.Run(sql); };
    ASSERT_EQ(run(fill), "-");
    for (const bool index : {false, true}) {
      if (index) {
        ASSERT_EQ(run("CREATE INDEX AN ON A (N); CREATE INDEX BS ON B (S)"), "-");
      }
      for (const bool chain : {true, false}) {
        ChainedJoins = chain;
        IndexedJoins = index;
        for (const char* sql : {"SELECT A.K, B.K FROM A FULL JOIN B ON A.N = B.S",
                                "SELECT A.K, B.K FROM B FULL JOIN A ON B.S = A.N"})
          EXPECT_EQ(run(sql), merged) << sql << (onFile ? " file" : " memory") << " chain " << chain << " index "
                                      << index;
      }
    }
  }
  ChainedJoins = chained;
  IndexedJoins = indexed;
}

}  // namespace

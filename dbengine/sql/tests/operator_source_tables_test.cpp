// The steps an operator tree takes around the tables it reads: one try at the read locks of
// all its tables (each table operand remembering whether it holds its lock), giving them
// back, and the copy of a column of the current row into the row its result table is given.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/sql/tests/row_columns.h"
#include "dbengine/sql/tests/row_cursor.h"
#include "dbengine/sql/tests/sql_test_database.h"

namespace {

// A cross join of the tables T and U as the reader's session opens them.
std::unique_ptr<TABSAO> JoinOfTU(TABSBaseSession& reader, bool inMemory) {
  TABSFields none;
  return std::make_unique<TABSAOJoin>(
      std::make_unique<TABSAOTable>("T", "", OpenTableCursor(reader, "T", inMemory)),
      std::make_unique<TABSAOTable>("U", "", OpenTableCursor(reader, "U", inMemory)), jkCross, false, none, none,
      nullptr);
}

// "TU": which of the two operands hold their read lock.
std::string Held(TABSAO& join) {
  std::string held;
  if (static_cast<TABSAOTable*>(join.GetLeft())->SourceLocked) held += "T";
  if (static_cast<TABSAOTable*>(join.GetRight())->SourceLocked) held += "U";
  return held.empty() ? "-" : held;
}

// Whether the other session could have the table to itself (its write lock) now; given back
// at once.
bool Writable(TABSTableCursor& table) {
  if (!table.LockTable(4, 1, 0, false)) return false;
  EXPECT_TRUE(table.UnlockTable(4, false));
  return true;
}

// Two connections of one database file, each statement processor its own session: the
// reader's locks keep the writer out and a writer's lock the reader.
TEST(OperatorSourceTables, ReadLocksAreTakenAtOnceAndGivenBack) {
  TSQLScratchFile file("SRCLOCKS");
  ASSERT_EQ(file.connection->Run("CREATE TABLE T (A INTEGER); CREATE TABLE U (B INTEGER); "
                                 "INSERT INTO T VALUES (1); INSERT INTO U VALUES (2)"),
            "-");
  file.connection.reset();
  TSQLFileConnection reader(file.Path(), "SRCLOCKS_R", false, true), writer(file.Path(), "SRCLOCKS_W", false, true);
  auto t = OpenTableCursor(writer.session, "T", false), u = OpenTableCursor(writer.session, "U", false);
  std::unique_ptr<TABSAO> join = JoinOfTU(reader.session, false);
  EXPECT_EQ(Held(*join), "-");

  EXPECT_TRUE(join->LockSourceTables());
  EXPECT_EQ(Held(*join), "TU");
  EXPECT_FALSE(Writable(*t));
  EXPECT_FALSE(Writable(*u));
  EXPECT_TRUE(join->UnlockSourceTables());
  EXPECT_EQ(Held(*join), "-");
  EXPECT_TRUE(Writable(*t));
  EXPECT_TRUE(Writable(*u));

  // U is the writer's: the attempt stops there, holding T until it is given back.
  ASSERT_TRUE(u->LockTable(4, 1, 0, false));
  EXPECT_FALSE(join->LockSourceTables());
  EXPECT_EQ(Held(*join), "T");
  EXPECT_FALSE(Writable(*t));
  EXPECT_TRUE(join->UnlockSourceTables());
  EXPECT_EQ(Held(*join), "-");
  EXPECT_TRUE(Writable(*t));
  ASSERT_TRUE(u->UnlockTable(4, false));
  EXPECT_TRUE(join->LockSourceTables());
  EXPECT_EQ(Held(*join), "TU");
  // Nothing held is given back twice: the operands have forgotten their locks.
  EXPECT_TRUE(join->UnlockSourceTables());
  EXPECT_TRUE(join->UnlockSourceTables());
  EXPECT_EQ(Held(*join), "-");
}

// Each operand whose table is open tries its lock, whatever the others got: a refusal of the
// first leaves the second trying, and an operand whose table is closed takes no part.
TEST(OperatorSourceTables, EveryOpenOperandTriesItsLock) {
  TSQLScratchFile file("SRCTRIES");
  ASSERT_EQ(file.connection->Run("CREATE TABLE T (A INTEGER); CREATE TABLE U (B INTEGER)"), "-");
  file.connection.reset();
  TSQLFileConnection reader(file.Path(), "SRCTRIES_R", false, true), writer(file.Path(), "SRCTRIES_W", false, true);
  auto t = OpenTableCursor(writer.session, "T", false);
  std::unique_ptr<TABSAO> join = JoinOfTU(reader.session, false);
  ASSERT_TRUE(t->LockTable(4, 1, 0, false));
  EXPECT_FALSE(join->LockSourceTables());
  EXPECT_EQ(Held(*join), "U");
  EXPECT_TRUE(join->UnlockSourceTables());
  ASSERT_TRUE(t->UnlockTable(4, false));

  join->GetRight()->RowCursor()->Close();
  EXPECT_TRUE(join->LockSourceTables());
  EXPECT_EQ(Held(*join), "T");
  EXPECT_TRUE(join->UnlockSourceTables());
  EXPECT_EQ(Held(*join), "-");
}

// The in-memory database: the operands hold their locks between the two steps; inside a
// transaction a statement takes none.
TEST(OperatorSourceTables, InMemoryAndInsideATransaction) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER); CREATE TABLE U (B INTEGER)"), "-");
  std::unique_ptr<TABSAO> join = JoinOfTU(db.session, true);
  EXPECT_TRUE(join->LockSourceTables());
  EXPECT_EQ(Held(*join), "TU");
  EXPECT_TRUE(join->UnlockSourceTables());
  EXPECT_EQ(Held(*join), "-");
  db.session.InTransaction = true;
  EXPECT_TRUE(join->LockSourceTables());
  EXPECT_EQ(Held(*join), "-");
  db.session.InTransaction = false;
}

// Columns of a one-row cursor (qualified T), or every column of an input; before its row is
// written, each column of the input's current row is copied into the row its result table is
// given and read back from there.
class TCopyingAO : public TABSAO {
 public:
  explicit TCopyingAO(TRowCursor& row) {
    AddRowColumns(Columns, row);
  }
  explicit TCopyingAO(std::unique_ptr<TABSAO> input) : TABSAO(std::move(input), nullptr) {
    for (Integer i = 0; i < LeftInput->ColumnCount(); ++i) AddInputColumn(i, false);
  }
  void SetLeftRowNull(bool missing) { LeftRowNull = missing; }
  std::vector<std::string> copied;  // per column, as read back from the result's row

 protected:
  void ProduceRows(const TABSRowEmitter& emit) override {
    ResultTable->InitRecordBuffer(ResultTable->CurrentRecord, false);
    for (Integer i = 0; i < ColumnCount(); ++i) {
      CopyColumnToResult(i, i);
      TABSVariant v;
      ResultTable->GetFieldValue(v, i, true);
      copied.push_back(v.IsNull() ? "null" : std::string(v.GetAsString()));
    }
    emit();
  }
};

TEST(OperatorSourceTables, AColumnIsCopiedIntoTheResultsRow) {
  TRowCursor row({{"I", atInteger, 0}, {"S", atString, 20}, {"F", atFloat, 0}});
  row.SetInt(0, 5);
  row.SetText(1, "abc");
  row.SetNull(2);
  TTempResults results;
  TABSAOContext& context = results.context;
  for (bool missing : {false, true}) {
    TCopyingAO op(std::make_unique<TCopyingAO>(row));
    op.SetLeftRowNull(missing);
    op.Open(context, nullptr, nullptr);
    const std::vector<std::string> expected =
        missing ? std::vector<std::string>{"null", "null", "null"} : std::vector<std::string>{"5", "abc", "null"};
    EXPECT_EQ(op.copied, expected) << missing;
  }
}

}  // namespace

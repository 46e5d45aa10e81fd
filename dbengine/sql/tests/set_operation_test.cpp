// UNION, INTERSECT and EXCEPT over columns of every type: which pairs of columns are kept and
// how their values compare, the order of the rows, and the empty CORRESPONDING BY list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"
#include "platform/data/field.h"

namespace {

// The bytes of a BYTES value without the zeros that fill it, of a VARBYTES value after its
// length.
std::string Shown(const TABSVariant& v) {
  std::string bytes(static_cast<const char*>(v.GetDataBuffer()), static_cast<std::size_t>(v.GetDataSize()));
  if (v.GetDataType() == btVarBytes) return bytes.substr(2, static_cast<Byte>(bytes[0]) | static_cast<Byte>(bytes[1]) << 8);
  return bytes.substr(0, bytes.find_last_not_of('\0') + 1);
}

// As TSQLDatabase::Run, with BYTES and VARBYTES values shown as their bytes.
std::string RunShowingBytes(TSQLDatabase& db, const std::string& sql) {
  try {
    db.processor->SetSQLText(sql.c_str());
    TABSCursor* cursor = db.processor->Execute();
    std::string out;
    TABSVariant v;
    cursor->First();
    while (cursor->GetRecord(gmNext) == grOk) {
      if (!out.empty()) out += ";";
      for (Integer i = 0; i < cursor->FieldDefs.Count(); ++i) {
        ReadFieldValue(*cursor, cursor->FieldDefs.GetFieldDef(i)->FieldNo, v);
        if (i) out += "|";
        if (v.IsNull()) out += "null";
        else if (v.GetDataType() == btBytes || v.GetDataType() == btVarBytes)
          out += Shown(v);
        else out += v.GetAsString();
      }
    }
    return out;
  } catch (const EABSException& e) {
    db.lastMessage = e.Message;
    return "error " + std::to_string(e.NativeError);
  }
}

// Y1 (1, null), (2, 'zz') and Y2 (1, null), (2, 'yy') with M a BLOB: the BLOB column stays in
// every operation and takes part in the comparison by its content.
TEST(SetOperations, ABlobPairStaysAndComparesByItsContent) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE Y1 (A INTEGER, M BLOB); CREATE TABLE Y2 (A INTEGER, M BLOB); "
                   "INSERT INTO Y1 VALUES (1, null), (2, 'zz'); INSERT INTO Y2 VALUES (1, null), (2, 'yy')"),
            "-");
  const struct {
    const char* operation;
    const char* rows;
  } cases[] = {
      {"INTERSECT", "1|null"},
      {"EXCEPT", "2|zz"},
      {"UNION ALL", "1|null;2|zz;1|null;2|yy"},
      {"UNION", "1|null;2|zz;2|yy"},  // ordered by A; the BLOB has no order of its own
      {"INTERSECT ALL", "1|null"},
      {"EXCEPT ALL", "2|zz"},
  };
  for (const auto& c : cases) {
    const std::string sql = std::string("SELECT A, M FROM Y1 ") + c.operation + " SELECT A, M FROM Y2";
    EXPECT_EQ(db.Run(sql), c.rows) << sql << "\n" << db.lastMessage;
    EXPECT_EQ(db.Columns(), "A|M") << sql;
  }
  // A pair whose sides cannot be brought to the column's type fails as that cast does.
  EXPECT_EQ(db.Run("SELECT A FROM Y1 UNION SELECT M FROM Y2"), "error 30052");
  EXPECT_EQ(db.Run("SELECT A FROM Y1 INTERSECT SELECT M FROM Y2"), "error 30052");
}

// P (1, high), (2, null), (3, low) and Q (1, high), (2, null) for V of each type: INTERSECT,
// EXCEPT and UNION give their rows ordered by the column, nulls first; UNION ALL left rows
// first, then right rows, each in their order. Columns that cannot be cast (BYTES, VARBYTES,
// BLOB, GRAPHIC, GUID) and memo columns have no order: their rows come as read.
TEST(SetOperations, RowsComeOrderedByTheColumnsOfEveryTypeNullsFirst) {
  TSQLDatabase db;
  struct Case {
    const char* type;
    const char *high, *low;  // literals, or nullptr: written through the table component
    const char *intersect, *except, *unionDistinct, *unionAll;
  };
  const Case cases[] = {
      {"CHAR(5)", "'b'", "'a'", "null;b", "a", "null;a;b", "b;null;a;b;null"},
      {"VARCHAR(5)", "'b'", "'a'", "null;b", "a", "null;a;b", "b;null;a;b;null"},
      {"WIDECHAR(5)", "'b'", "'a'", "null;b", "a", "null;a;b", "b;null;a;b;null"},
      {"WIDESTRING(5)", "'b'", "'a'", "null;b", "a", "null;a;b", "b;null;a;b;null"},
      {"SHORTINT", "3", "-1", "null;3", "-1", "null;-1;3", "3;null;-1;3;null"},
      {"SMALLINT", "3", "-1", "null;3", "-1", "null;-1;3", "3;null;-1;3;null"},
      {"INTEGER", "3", "-1", "null;3", "-1", "null;-1;3", "3;null;-1;3;null"},
      {"LARGEINT", "3", "-1", "null;3", "-1", "null;-1;3", "3;null;-1;3;null"},
      {"BYTE", "3", "1", "null;3", "1", "null;1;3", "3;null;1;3;null"},
      {"WORD", "3", "1", "null;3", "1", "null;1;3", "3;null;1;3;null"},
      {"CARDINAL", "3", "1", "null;3", "1", "null;1;3", "3;null;1;3;null"},
      {"SINGLE", "3", "-1.5", "null;3", "-1.5", "null;-1.5;3", "3;null;-1.5;3;null"},
      {"FLOAT", "3", "-1.5", "null;3", "-1.5", "null;-1.5;3", "3;null;-1.5;3;null"},
      {"EXTENDED", "3", "-1.5", "null;3", "-1.5", "null;-1.5;3", "3;null;-1.5;3;null"},
      {"CURRENCY", "3", "-1.5", "null;3", "-1.5", "null;-1.5;3", "3;null;-1.5;3;null"},
      {"LOGICAL", "true", "false", "null;True", "False", "null;False;True", "True;null;False;True;null"},
      {"DATE", "'2020-01-02'", "'2020-01-01'", "null;2020-1-2", "2020-1-1", "null;2020-1-1;2020-1-2",
       "2020-1-2;null;2020-1-1;2020-1-2;null"},
      {"TIME", "'10:00:00'", "'09:00:00'", "null;10:00:00", "9:00:00", "null;9:00:00;10:00:00",
       "10:00:00;null;9:00:00;10:00:00;null"},
      {"DATETIME", "'2020-01-02 10:00:00'", "'2020-01-01 10:00:00'", "null;2020-1-2 10:00:00", "2020-1-1 10:00:00",
       "null;2020-1-1 10:00:00;2020-1-2 10:00:00",
       "2020-1-2 10:00:00;null;2020-1-1 10:00:00;2020-1-2 10:00:00;null"},
      {"TIMESTAMP", "'2020-01-02 10:00:00'", "'2020-01-01 10:00:00'", "null;2020-1-2 10:00:00",
       "2020-1-1 10:00:00", "null;2020-1-1 10:00:00;2020-1-2 10:00:00",
       "2020-1-2 10:00:00;null;2020-1-1 10:00:00;2020-1-2 10:00:00;null"},
      {"GUID", "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'", "'{0F9619FF-8B86-D011-B42D-00C04FC964FF}'",
       "{6F9619FF-8B86-D011-B42D-00C04FC964FF};null", "{0F9619FF-8B86-D011-B42D-00C04FC964FF}",
       "{6F9619FF-8B86-D011-B42D-00C04FC964FF};null;{0F9619FF-8B86-D011-B42D-00C04FC964FF}",
       "{6F9619FF-8B86-D011-B42D-00C04FC964FF};null;{0F9619FF-8B86-D011-B42D-00C04FC964FF};"
       "{6F9619FF-8B86-D011-B42D-00C04FC964FF};null"},
      {"BYTES(2)", nullptr, nullptr, "bb;null", "aa", "bb;null;aa", "bb;null;aa;bb;null"},
      {"VARBYTES(4)", nullptr, nullptr, "bb;null", "aa", "bb;null;aa", "bb;null;aa;bb;null"},
      {"BLOB", "'bb'", "'aa'", "bb;null", "aa", "bb;null;aa", "bb;null;aa;bb;null"},
      {"GRAPHIC", "'bb'", "'aa'", "bb;null", "aa", "bb;null;aa", "bb;null;aa;bb;null"},
      {"MEMO", "'bb'", "'aa'", "bb;null", "aa", "bb;null;aa", "bb;null;aa;bb;null"},
      {"FORMATTEDMEMO", "'bb'", "'aa'", "bb;null", "aa", "bb;null;aa", "bb;null;aa;bb;null"},
      {"WIDEMEMO", "'bb'", "'aa'", "bb;null", "aa", "bb;null;aa", "bb;null;aa;bb;null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(db.Run(std::string("CREATE TABLE P (K INTEGER, V ") + c.type + "); CREATE TABLE Q (K INTEGER, V " +
                     c.type + ")"),
              "-");
    if (c.high != nullptr) {
      ASSERT_EQ(db.Run(std::string("INSERT INTO P VALUES (1, ") + c.high + "), (2, null), (3, " + c.low +
                       "); INSERT INTO Q VALUES (1, " + c.high + "), (2, null)"),
                "-")
          << db.lastMessage;
    } else {
      // Bytes have no literal: the table component writes them.
      for (const char* name : {"P", "Q"}) {
        TABSTable table(nullptr);
        table.SetDatabaseName("MEMORY");
        table.SetTableName(name);
        table.Open();
        for (Integer k = 1; k <= (name[0] == 'P' ? 3 : 2); ++k) {
          table.Append();
          table.FieldByName("K")->SetAsInteger(k);
          if (k != 2) table.FieldByName("V")->SetAsString(k == 1 ? "bb" : "aa");
          table.Post();
        }
      }
    }
    const std::pair<const char*, const char*> operations[] = {
        {"INTERSECT", c.intersect}, {"EXCEPT", c.except}, {"UNION", c.unionDistinct}, {"UNION ALL", c.unionAll}};
    for (const auto& [operation, rows] : operations) {
      const std::string sql = std::string("SELECT V FROM P ") + operation + " SELECT V FROM Q";
      EXPECT_EQ(RunShowingBytes(db, sql), rows) << sql << "\n" << db.lastMessage;
    }
    ASSERT_EQ(db.Run("DROP TABLE P; DROP TABLE Q"), "-");
  }
}

// The order is by every paired column in turn, case-sensitive; an ORDER BY of the statement
// replaces it.
TEST(SetOperations, TheOrderTakesEveryColumnAndGivesWayToOrderBy) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE P (A INTEGER, S VARCHAR(5)); CREATE TABLE Q (A INTEGER, S VARCHAR(5)); "
                   "INSERT INTO P VALUES (2, 'b'), (1, 'B'), (2, 'a'), (1, null), (null, 'c'); "
                   "INSERT INTO Q VALUES (2, 'a'), (1, 'b'), (null, 'c')"),
            "-");
  const struct {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"SELECT A, S FROM P UNION SELECT A, S FROM Q", "null|c;1|null;1|b;1|B;2|a;2|b"},
      {"SELECT A, S FROM P INTERSECT SELECT A, S FROM Q", "null|c;2|a"},
      {"SELECT A, S FROM P EXCEPT SELECT A, S FROM Q", "1|null;1|B;2|b"},
      {"SELECT S, A FROM P EXCEPT SELECT S, A FROM Q", "null|1;b|2;B|1"},
      {"SELECT A + 1 FROM P UNION SELECT A FROM Q", "null;1;2;3"},
      {"SELECT COUNT(*) FROM P UNION SELECT A FROM Q", "null;1;2;5"},
      {"SELECT UPPER(S) FROM P INTERSECT SELECT UPPER(S) FROM Q", "A;B;C"},
      {"SELECT A, S FROM P UNION SELECT A, S FROM Q ORDER BY S DESC, A", "null|c;1|B;1|b;2|b;2|a;1|null"},
      {"SELECT A, S FROM P INTERSECT SELECT A, S FROM Q ORDER BY 1 DESC", "2|a;null|c"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.Run(c.sql), c.rows) << c.sql << "\n" << db.lastMessage;
}

// The first member of a set operation fixes each column's type: a value of another type from
// a later member is converted into it. A memo (a column or an expression of one) goes into a
// text column as its text, a BLOB as its bytes, a memo of digits into a number as its
// number; on both back ends, compared with SQLite where the text column is wide enough.
TEST(SetOperations, AValueOfAnotherTypeGoesIntoTheFirstMembersColumnByItsContent) {
  TSQLDatabase memory;
  TSQLScratchFile file("SETOPS");
  TSQLite peer;
  const char* ours =
      "CREATE TABLE V (K INTEGER, S VARCHAR(20), WS WIDESTRING(20), I INTEGER, M MEMO, FM FORMATTEDMEMO, "
      "W WIDEMEMO, B BLOB, N MEMO); "
      "INSERT INTO V VALUES (1, 'abc', 'wabc', 7, 'hello world', 'fm text', 'wide text', 'blobby', '12'), "
      "(2, null, null, null, null, null, null, null, null), (3, 'cab', 'cab', -1, 'cab', 'cab', 'cab', 'cab', '-3')";
  std::string theirs = ours;
  for (const char* type : {"VARCHAR(20)", "WIDESTRING(20)", "FORMATTEDMEMO", "WIDEMEMO", "MEMO"})
    for (std::size_t at; (at = theirs.find(type)) != std::string::npos;) theirs.replace(at, std::strlen(type), "TEXT");
  ASSERT_EQ(memory.Run(ours), "-") << memory.lastMessage;
  ASSERT_EQ(file.connection->Run(ours), "-") << file.connection->message;
  peer.Exec(theirs);
  const struct {
    const char *ours, *theirs;  // theirs nullptr: the same text
  } compared[] = {
      {"SELECT S FROM V UNION ALL SELECT M FROM V", nullptr},
      {"SELECT S FROM V UNION ALL SELECT COALESCE(M, 'none') FROM V", nullptr},
      {"SELECT S FROM V UNION ALL SELECT SUBSTRING(M FROM 2) FROM V", "SELECT S FROM V UNION ALL SELECT substr(M, 2) FROM V"},
      {"SELECT S FROM V UNION ALL SELECT CASE WHEN K = 1 THEN M ELSE 'other' END FROM V", nullptr},
      {"SELECT S FROM V UNION ALL SELECT FM FROM V", nullptr},
      {"SELECT S FROM V UNION ALL SELECT W FROM V", nullptr},
      {"SELECT S FROM V UNION ALL SELECT COALESCE(W, 'none') FROM V", nullptr},
      {"SELECT WS FROM V UNION ALL SELECT M FROM V", nullptr},
      {"SELECT WS FROM V UNION ALL SELECT W FROM V", nullptr},
      {"SELECT S FROM V UNION ALL SELECT B FROM V", nullptr},
      {"SELECT I FROM V UNION ALL SELECT N FROM V", nullptr},
      {"SELECT I FROM V UNION ALL SELECT COALESCE(N, '5') FROM V", nullptr},
      {"SELECT K, S FROM V UNION ALL SELECT K, M FROM V WHERE K > 1", nullptr},
      {"SELECT S FROM V UNION SELECT COALESCE(M, 'none') FROM V", nullptr},
      {"SELECT S FROM V INTERSECT SELECT M FROM V", nullptr},
      {"SELECT S FROM V EXCEPT SELECT COALESCE(M, 'none') FROM V", nullptr},
      {"SELECT S FROM V UNION ALL SELECT M FROM V UNION ALL SELECT W FROM V", nullptr},
  };
  for (const auto& c : compared) {
    SCOPED_TRACE(c.ours);
    const auto expected = TSQLite::Sorted(peer.Query(c.theirs ? c.theirs : c.ours));
    EXPECT_EQ(TSQLite::Sorted(memory.Run(c.ours)), expected) << "memory " << memory.lastMessage;
    EXPECT_EQ(TSQLite::Sorted(file.connection->Run(c.ours)), expected) << "file " << file.connection->message;
  }
  // Where the column is narrower than the value, the text is cut to the column's size
  // (SQLite's columns have none); a BLOB into a number fails as its cast does.
  const struct {
    const char *sql, *rows;
  } own[] = {
      {"SELECT 'cab' FROM V UNION ALL SELECT COALESCE(M, 'none') FROM V", "cab;cab;cab;hel;non;cab"},
      {"SELECT 'cabs' FROM V WHERE K = 1 UNION ALL SELECT SUBSTRING(W FROM 2) FROM V", "cabs;ide ;null;ab"},
      {"SELECT 'ca' FROM V WHERE K = 1 UNION SELECT B FROM V", "null;bl;ca"},
      {"SELECT I FROM V UNION ALL SELECT B FROM V", "error 30052"},
  };
  for (const auto& c : own) {
    EXPECT_EQ(memory.Run(c.sql), c.rows) << c.sql << "\n" << memory.lastMessage;
    EXPECT_EQ(file.connection->Run(c.sql), c.rows) << c.sql << "\n" << file.connection->message;
  }
}

// Columns paired across the members whose types have nothing to compare in (a truth value and
// a date): INTERSECT, EXCEPT and UNION refuse to compare their values rather than take the
// date for TRUE; where no two present values meet (an empty member, nulls) or nothing is
// compared (UNION ALL) the rows come as they are.
TEST(SetOperations, ValuesOfTypesWithoutAComparisonAreNotCompared) {
  TSQLDatabase memory;
  TSQLScratchFile file("SETOPS");
  const char* fill =
      "CREATE TABLE L (K INTEGER, B LOGICAL); CREATE TABLE R (K INTEGER, D DATE); "
      "INSERT INTO L VALUES (1, TRUE), (2, NULL); INSERT INTO R VALUES (1, DATE '2005-01-01'), (2, NULL)";
  ASSERT_EQ(memory.Run(fill), "-") << memory.lastMessage;
  ASSERT_EQ(file.connection->Run(fill), "-") << file.connection->message;
  const std::string refused =
      "error 10335 Cannot compare values for fields: B, D. Error: Cannot compare Incompatible DataTypes: 'LOGICAL' "
      "and 'DATE' - Native error: 30044 - Native error: 10335";
  const struct {
    const char* sql;
    std::string result;
  } cases[] = {
      {"SELECT B FROM L INTERSECT SELECT D FROM R", refused},
      {"SELECT B FROM L EXCEPT SELECT D FROM R", refused},
      {"SELECT B FROM L UNION SELECT D FROM R", refused},
      {"SELECT K, B FROM L INTERSECT SELECT K, D FROM R", refused},
      {"SELECT B FROM L UNION ALL SELECT D FROM R WHERE K = 2", "True;null;null"},
      {"SELECT B FROM L INTERSECT SELECT D FROM R WHERE K = 2", "null"},
      {"SELECT B FROM L EXCEPT SELECT D FROM R WHERE K = 2", "True"},
      {"SELECT B FROM L WHERE K = 2 UNION SELECT D FROM R", "null;True"},
      {"SELECT B FROM L EXCEPT SELECT D FROM R WHERE K = 3", "null;True"},
      {"SELECT B FROM L INTERSECT SELECT D FROM R WHERE K = 3", ""},
  };
  for (const auto& c : cases) {
    std::string ours = memory.Run(c.sql);
    if (ours.rfind("error", 0) == 0) ours += " " + memory.lastMessage;
    EXPECT_EQ(ours, c.result) << "memory " << c.sql;
    ours = file.connection->Run(c.sql);
    if (ours.rfind("error", 0) == 0) ours += " " + file.connection->message;
    EXPECT_EQ(ours, c.result) << "file " << c.sql;
  }
}

// A later member's text that has no form in the first member's number column ('a' against
// an INTEGER) equals none of its values: INTERSECT and EXCEPT compare past it, while a UNION,
// which would store it in that column, refuses it as its cast does; on both back ends.
TEST(SetOperations, AValueWithoutTheFirstMembersTypeMatchesNothing) {
  const char* fill =
      "CREATE TABLE L (A INTEGER); CREATE TABLE R (B VARCHAR(5)); "
      "INSERT INTO L VALUES (1), (2); INSERT INTO R VALUES ('a'), ('2'), (NULL)";
  const struct {
    const char* sql;
    const char* result;
  } cases[] = {
      {"SELECT A FROM L INTERSECT SELECT B FROM R", "2"},
      {"SELECT A FROM L EXCEPT SELECT B FROM R", "1"},
      {"SELECT A FROM L INTERSECT ALL SELECT B FROM R", "2"},
      {"SELECT A FROM L EXCEPT ALL SELECT B FROM R", "1"},
      {"SELECT A FROM L UNION SELECT B FROM R", "error 30051"},
  };
  TSQLDatabase memory;
  TSQLScratchFile file("NOFORM");
  ASSERT_EQ(memory.Run(fill), "-") << memory.lastMessage;
  ASSERT_EQ(file.connection->Run(fill), "-") << file.connection->message;
  for (const auto& c : cases) {
    EXPECT_EQ(memory.Run(c.sql), c.result) << c.sql << "\n" << memory.lastMessage;
    EXPECT_EQ(file.connection->Run(c.sql), c.result) << "file " << c.sql << "\n" << file.connection->message;
  }
}

// The list is a field-name list like any other: it needs a name before its ")".
TEST(SetOperations, AnEmptyCorrespondingByListIsRefusedWhereItIsRead) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE P (A INTEGER); CREATE TABLE Q (A INTEGER)"), "-");
  for (const char* operation : {"UNION", "INTERSECT", "EXCEPT"}) {
    const std::string sql = std::string("SELECT A FROM P ") + operation + " CORRESPONDING BY () SELECT A FROM Q";
    EXPECT_EQ(db.Run(sql), "error 10408") << sql;
    EXPECT_EQ(db.lastMessage.substr(0, 40), "Field name expected, but expression ')..") << sql;
  }
}

// Paired columns of two number types: INTERSECT and EXCEPT compare the values as they are
// (the first member's 1 is not the later one's 1.4, and a 70000 the SMALLINT column cannot
// hold equals nothing in it), and a UNION refuses a value the first member's column cannot
// hold rather than keep it wrapped.
TEST(SetOperations, PairedNumbersOfTwoTypesCompareByTheirValues) {
  const char* fill =
      "CREATE TABLE A (N INTEGER, S SMALLINT); CREATE TABLE B (F FLOAT, N INTEGER); "
      "INSERT INTO A VALUES (1, 1), (2, 2), (3, NULL), (NULL, 3); "
      "INSERT INTO B VALUES (1.4, 70000), (2.0, 2), (3.0, 4464), (NULL, NULL)";
  const struct {
    const char* sql;
    const char* result;
  } cases[] = {
      {"SELECT N FROM A INTERSECT SELECT F FROM B", "null;2;3"},
      {"SELECT N FROM A EXCEPT SELECT F FROM B", "1"},
      {"SELECT N FROM A INTERSECT ALL SELECT F FROM B", "null;2;3"},
      {"SELECT S FROM A INTERSECT SELECT N FROM B", "null;2"},
      {"SELECT S FROM A EXCEPT SELECT N FROM B", "1;3"},
      {"SELECT N, S FROM A INTERSECT SELECT F, N FROM B", "2|2"},
      {"SELECT S FROM A UNION SELECT N FROM B", "error 30051 Cannot cast from 'INTEGER' to 'SMALLINT' - Native error: 30051"},
      {"SELECT S FROM A UNION ALL SELECT N FROM B", "error 30051 Cannot cast from 'INTEGER' to 'SMALLINT' - Native error: 30051"},
      {"SELECT N FROM A UNION SELECT N FROM B", "null;1;2;3;4464;70000"},
  };
  TSQLDatabase db;
  ASSERT_EQ(db.Run(fill), "-");
  TSQLScratchFile file("PAIRTYPES");
  ASSERT_EQ(file.connection->Run(fill), "-");
  for (const auto& c : cases) {
    std::string ours = db.Run(c.sql);
    if (ours.rfind("error", 0) == 0) ours += " " + db.lastMessage;
    EXPECT_EQ(ours, c.result) << c.sql;
    ours = file.connection->Run(c.sql);
    if (ours.rfind("error", 0) == 0) ours += " " + file.connection->message;
    EXPECT_EQ(ours, c.result) << "file " << c.sql;
  }
}

}  // namespace

// Days added to and taken from date, time and timestamp values: literals count days as
// SYSDATE and TODATE do, and after "-" only the first term is subtracted, on MEMORY and on a
// database file, with SQLite's date() as the oracle.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"

namespace {

struct DateCase {
  const char* Ours;    // a date value
  const char* SQLite;  // the same date in SQLite
};

TEST(DateLiteralArithmetic, DaysCountFromTheLiteralAndOnlyTheFirstTermAfterMinusIsSubtracted) {
  const DateCase cases[] = {
      {"DATE '2005-01-10' + 1", "date('2005-01-10', '+1 days')"},
      {"DATE '2005-01-10' - 1", "date('2005-01-10', '-1 days')"},
      {"DATE '2005-01-10' - 1 - 2", "date('2005-01-10', '-3 days')"},
      {"DATE '2005-01-10' - 1 + 2", "date('2005-01-10', '+1 days')"},
      {"DATE '2005-01-10' - (1 + 2)", "date('2005-01-10', '-3 days')"},
      {"DATE '2005-01-10' - (1) + 2", "date('2005-01-10', '+1 days')"},
      {"DATE '2005-01-10' - -1 + 2", "date('2005-01-10', '+3 days')"},
      {"DATE '2005-01-10' + 2 * 3", "date('2005-01-10', '+6 days')"},
      {"DATE '2005-01-10' - 2 * 3 + 1", "date('2005-01-10', '-5 days')"},
      {"TODATE('2005-01-10', 'YYYY-MM-DD') - 1 + 2", "date('2005-01-10', '+1 days')"},
      {"TODATE('2005-01-10', 'YYYY-MM-DD') - (1 + 2)", "date('2005-01-10', '-3 days')"},
      {"TIMESTAMP '2005-01-10 10:00:00' - 1 + 2", "date('2005-01-10', '+1 days')"},
      {"D + 1", "date(D, '+1 days')"},
  };
  TSQLDatabase memory;
  TSQLScratchFile file("DATEARITH");
  TSQLite lite;
  const char* setup = "CREATE TABLE T (D DATE); INSERT INTO T VALUES (DATE '2005-01-10')";
  ASSERT_EQ(memory.Run(setup), "-") << memory.lastMessage;
  ASSERT_EQ(file.connection->Run(setup), "-") << file.connection->message;
  lite.Exec("CREATE TABLE T (D TEXT); INSERT INTO T VALUES ('2005-01-10')");
  for (const DateCase& c : cases) {
    const std::string ours = std::string("SELECT TOSTRING(") + c.Ours + ", 'YYYY-MM-DD') FROM T";
    const TSQLite::Rows expected = lite.Query(std::string("SELECT ") + c.SQLite + " FROM T");
    ASSERT_EQ(expected.size(), 1u) << c.SQLite;
    EXPECT_EQ(memory.Run(ours.c_str()), expected[0]) << ours << "\n" << memory.lastMessage;
    EXPECT_EQ(file.connection->Run(ours), expected[0]) << ours << "\n" << file.connection->message;
  }
  // A literal not followed by "+" or "-" is what it was: a value, a comparison operand, a text
  // to join.
  const struct {
    const char* Sql;
    const char* Rows;
  } kept[] = {
      {"SELECT TOSTRING(DATE '2005-01-10', 'YYYY-MM-DD') FROM T", "2005-01-10"},
      {"SELECT COUNT(*) FROM T WHERE D = DATE '2005-01-10'", "1"},
      {"SELECT COUNT(*) FROM T WHERE D + 1 = DATE '2005-01-10' + 1", "1"},
      {"SELECT COUNT(*) FROM T WHERE DATE '2005-01-09' < D", "1"},
      {"SELECT 'on ' || DATE '2005-01-10' || '.' FROM T", "on 2005-1-10."},
  };
  for (const auto& c : kept) {
    EXPECT_EQ(memory.Run(c.Sql), c.Rows) << c.Sql << "\n" << memory.lastMessage;
    EXPECT_EQ(file.connection->Run(c.Sql), c.Rows) << c.Sql << "\n" << file.connection->message;
  }
}

}  // namespace

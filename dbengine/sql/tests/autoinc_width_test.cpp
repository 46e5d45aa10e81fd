// Autoincrement numbers stop at the end of their field's width instead of wrapping round to
// numbers already given, in memory and in a database file alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

using TRun = std::function<std::string(const std::string&)>;

void CheckWidthEnd(const TRun& run) {
  ASSERT_EQ(run("CREATE TABLE W (ID AUTOINC(SMALLINT), N INTEGER)"), "-");
  ASSERT_EQ(run("INSERT INTO W (ID, N) VALUES (32766, 1)"), "-");
  EXPECT_EQ(run("INSERT INTO W (N) VALUES (2)"), "-");
  EXPECT_EQ(run("INSERT INTO W (N) VALUES (3)"), "error 20160");
  EXPECT_EQ(run("INSERT INTO W (N) VALUES (4)"), "error 20160");
  ASSERT_EQ(run("CREATE TABLE C (ID AUTOINC(BYTE, MINVALUE 1, CYCLED), N INTEGER)"), "-");
  ASSERT_EQ(run("INSERT INTO C (ID, N) VALUES (254, 1)"), "-");
  EXPECT_EQ(run("INSERT INTO C (N) VALUES (2)"), "-");
  EXPECT_EQ(run("INSERT INTO C (N) VALUES (3)"), "-");
  EXPECT_EQ(run("SELECT ID, N FROM W"), "32766|1;32767|2");
  EXPECT_EQ(run("SELECT ID, N FROM C"), "254|1;255|2;1|3");
}

TEST(AutoincWidth, NumbersStopAtTheEndOfTheFieldsWidthInMemory) {
  TSQLDatabase db;
  CheckWidthEnd([&](const std::string& sql) { return db.Run(sql.c_str()); });
}

TEST(AutoincWidth, NumbersStopAtTheEndOfTheFieldsWidthInAFile) {
  TSQLScratchFile file("autoinc_width");
  CheckWidthEnd([&](const std::string& sql) { return file.connection->Run(sql); });
}

}  // namespace

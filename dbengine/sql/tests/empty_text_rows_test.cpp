// Results whose rows are one empty text, against SQLite on the in-memory database and on a
// database file: such a row is still a row, alone, beside NULL rows, under DISTINCT and
// ORDER BY, and read through a derived table. The engine holds no empty text as a value and
// keeps no empty BLOB, so an empty cell and NULL are one answer here, as in the random
// query generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/sql/tests/tables_everywhere.h"

namespace {

const char* const kTables[] = {
    "CREATE TABLE T (K INTEGER, S VARCHAR(8), W WIDESTRING(8), M MEMO, WM WIDEMEMO, X BLOB)",
    "INSERT INTO T VALUES (1, 'cab', 'cab', 'cab', 'cab', 'cab'), (2, 'abd', 'abd', 'abd', 'abd', 'abd'), "
    "(3, NULL, NULL, NULL, NULL, NULL)",
};

class EmptyTextRows : public ::testing::Test {
 protected:
  void SetUp() override { MakeTablesEverywhere(kTables, memory, *file.connection, peer); }
  // An empty cell reads as NULL on every side.
  static TSQLite::Rows EmptyAsNull(TSQLite::Rows rows) {
    for (std::string& row : rows) {
      std::string out;
      for (std::size_t at = 0;;) {
        const std::size_t bar = row.find('|', at);
        const std::string cell = row.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        out += (at ? "|" : "") + (cell.empty() ? std::string("null") : cell);
        if (bar == std::string::npos) break;
        at = bar + 1;
      }
      row = out;
    }
    return TSQLite::SortedByValue(rows);
  }
  void ExpectAsSQLite(const std::string& sql) {
    const TSQLite::Rows want = EmptyAsNull(peer.Query(sql));
    EXPECT_EQ(EmptyAsNull(memory.RunRows(sql)), want) << "MEMORY: " << sql << " " << memory.lastMessage;
    EXPECT_EQ(EmptyAsNull(file.connection->RunRows(sql)), want) << "file: " << sql << " " << file.connection->message;
  }
  TSQLDatabase memory;
  TSQLScratchFile file{"EMPTYTEXT"};
  TSQLite peer;
};

// Each text type past its end, and a BLOB's (which is never ordered here).
TEST_F(EmptyTextRows, ARowOfOneEmptyTextIsARow) {
  const struct {
    const char* column;
    bool ordered;
  } kColumns[] = {{"M", true}, {"WM", true}, {"S", true}, {"W", true}, {"X", false}};
  for (const auto& column : kColumns) {
    const std::string c = column.column;
    const std::string past = "SUBSTRING(" + c + ", 5, 1)";
    std::vector<std::string> statements = {
        "SELECT " + past + " FROM T WHERE K = 1",
        "SELECT " + past + " FROM T",
        "SELECT " + past + " FROM T WHERE K < 3",
        "SELECT DISTINCT " + past + " FROM T WHERE K < 3",
        "SELECT " + c + " FROM T WHERE K = 3",
        "SELECT d.C FROM (SELECT " + past + " AS C FROM T) d",
    };
    if (column.ordered)
      for (const std::string& sql : {
               "SELECT " + past + " AS C FROM T ORDER BY 1",
               "SELECT " + past + " AS C FROM T WHERE K = 2 ORDER BY 1",
               "SELECT DISTINCT " + past + " AS C FROM T ORDER BY 1",
               "SELECT SUBSTRING(SUBSTRING(a." + c + ", 2), 3, 1) AS C FROM T a, T b WHERE a.K = b.K ORDER BY 1",
           })
        statements.push_back(sql);
    for (const std::string& sql : statements) ExpectAsSQLite(sql);
  }
}

}  // namespace

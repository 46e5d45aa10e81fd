// Column names and aliases with capitals outside Latin (the GBK Greek letters here) name the
// same column in a query as in the statements that write the table: in the select list, in
// WHERE, GROUP BY (an alias too) and ORDER BY, as a qualifier, as a join's key (USING,
// NATURAL) and through a union and a derived table, on the in-memory database, a database
// file and that file opened again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

// GBK small and capital alpha and beta.
const std::string kAlpha = "\xA6\xC1", kCapitalAlpha = "\xA6\xA1";
const std::string kBeta = "\xA6\xC2", kCapitalBeta = "\xA6\xA2";

void CheckQueries(const std::function<std::string(const std::string&)>& run) {
  const std::string a = "[" + kCapitalAlpha + "]", b = "[" + kCapitalBeta + "]";
  struct TCase {
    std::string sql, rows;
  };
  const TCase cases[] = {
      {"SELECT " + a + " FROM GR", "4;7"},
      {"SELECT " + a + " FROM GR WHERE " + a + " > 5", "7"},
      {"SELECT V FROM GR ORDER BY " + a + " DESC", "y;x"},
      {"SELECT " + b + "." + a + " FROM GR [" + kBeta + "] ORDER BY " + b + "." + a, "4;7"},
      {"SELECT V, " + a + " AS [" + kBeta + "] FROM GR ORDER BY " + b, "x|4;y|7"},
      {"SELECT V, MAX(" + a + ") FROM GR GROUP BY V ORDER BY V", "x|4;y|7"},
      {"SELECT " + a + " AS [" + kBeta + "], COUNT(*) FROM GR GROUP BY " + b + " ORDER BY 1", "4|1;7|1"},
      {"SELECT X.V FROM GR X JOIN GR Y USING (" + a + ") ORDER BY 1", "x;y"},
      {"SELECT " + a + " FROM GR UNION SELECT " + a + " FROM GR ORDER BY " + a, "4;7"},
      {"SELECT [" + kAlpha + "] FROM GR UNION SELECT " + a + " FROM GR ORDER BY " + a, "4;7"},
      {"SELECT Q." + a + " FROM (SELECT [" + kAlpha + "] FROM GR) Q ORDER BY 1", "4;7"},
      {"SELECT V FROM GR NATURAL JOIN (SELECT " + a + " FROM GR) Q ORDER BY 1", "x;y"},
      {"SELECT V FROM GR GROUP BY V HAVING MAX(" + a + ") > 5", "y"},
      {"SELECT " + a + ", COUNT(*) FROM GR GROUP BY [" + kAlpha + "] ORDER BY " + a, "4|1;7|1"},
  };
  for (const TCase& c : cases) EXPECT_EQ(run(c.sql), c.rows) << c.sql;
}

std::string MakeTable(const std::function<std::string(const std::string&)>& run) {
  return run("CREATE TABLE GR ([" + kAlpha + "] INTEGER, V VARCHAR(5)); INSERT INTO GR ([" + kCapitalAlpha +
             "], V) VALUES (4, 'x'), (7, 'y')");
}

TEST(ColumnNameCapitals, InMemory) {
  TSQLDatabase db;
  auto run = [&](const std::string& sql) { return db.Run(sql.c_str()); };
  ASSERT_EQ(MakeTable(run), "-");
  CheckQueries(run);
}

TEST(ColumnNameCapitals, OnADatabaseFileAndReopened) {
  TSQLScratchFile file("CAPITALNAMES");
  auto run = [&](const std::string& sql) { return file.connection->Run(sql); };
  ASSERT_EQ(MakeTable(run), "-");
  CheckQueries(run);
  file.connection.reset();
  file.connection = std::make_unique<TSQLFileConnection>(file.Path(), "CAPITALNAMES");
  CheckQueries(run);
}

}  // namespace

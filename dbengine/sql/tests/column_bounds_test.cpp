// MINVALUE and MAXVALUE of a column bound it as values of the column's own type, on the
// in-memory database and on a database file alike, and accept and refuse what SQLite's
// CHECK over the same bounds accepts and refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"

namespace {

struct TBoundCase {
  const char* type;        // the engine's column type
  const char* peerType;    // SQLite's
  const char* low;         // as written after MINVALUE
  const char* high;        // as written after MAXVALUE
  const char* peerLow;     // the same bounds for SQLite's CHECK
  const char* peerHigh;
  const char* lowShown;    // the bounds as the violation messages show them
  const char* highShown;
  std::vector<const char*> values;  // at the low bound, at the high one, below, above
};

const TBoundCase kCases[] = {
    {"VARCHAR(10)", "TEXT", "'b'", "'m'", "'b'", "'m'", "b", "m", {"'b'", "'m'", "'a'", "'n'"}},
    {"WIDESTRING(10)", "TEXT", "'b'", "'m'", "'b'", "'m'", "b", "m", {"'b'", "'m'", "'ab'", "'mb'"}},
    {"VARCHAR(10)", "TEXT", "3", "5", "'3'", "'5'", "3", "5", {"'3'", "'5'", "'25'", "'6'"}},
    {"FLOAT", "REAL", "1.5", "2.5", "1.5", "2.5", "1.5", "2.5", {"1.5", "2.5", "1.25", "2.75"}},
    {"CURRENCY", "REAL", "0.5", "9.75", "0.5", "9.75", "0.5", "9.75", {"0.5", "9.75", "0.25", "10"}},
    {"INTEGER", "INTEGER", "-5", "5", "-5", "5", "-5", "5", {"-5", "5", "-6", "6"}},
    {"LARGEINT", "INTEGER", "5000000000", "6000000000", "5000000000", "6000000000", "5000000000", "6000000000",
     {"5000000000", "6000000000", "4999999999", "6000000001"}},
    {"DATE", "TEXT", "'2020-01-01'", "'2020-12-31'", "'2020-01-01'", "'2020-12-31'", nullptr, nullptr,
     {"'2020-01-01'", "'2020-12-31'", "'2019-12-31'", "'2021-01-01'"}},
    {"TIME", "TEXT", "'08:00:00'", "'17:30:00'", "'08:00:00'", "'17:30:00'", nullptr, nullptr,
     {"'08:00:00'", "'17:30:00'", "'07:59:59'", "'17:30:01'"}},
    {"TIMESTAMP", "TEXT", "'2020-01-01 12:00:00'", "'2020-01-02 12:00:00'", "'2020-01-01 12:00:00'",
     "'2020-01-02 12:00:00'", nullptr, nullptr,
     {"'2020-01-01 12:00:00'", "'2020-01-02 12:00:00'", "'2020-01-01 11:59:59'", "'2020-01-02 12:00:01'"}},
};

// Runs a statement on one back end: "-" or "error NNNNN", with the error's message.
struct TBackEnd {
  const char* name;
  std::function<std::string(const std::string&)> run;
  std::function<std::string()> message;
};

TEST(ColumnBounds, BoundsTakeTheColumnsTypeOnBothBackEnds) {
  TSQLDatabase memory;
  TSQLScratchFile file("BOUNDSDB");
  TSQLFileConnection& onFile = *file.connection;
  const TBackEnd backEnds[] = {
      {"memory", [&](const std::string& sql) { return memory.Run(sql.c_str()); },
       [&] { return std::string(memory.lastMessage); }},
      {"file", [&](const std::string& sql) { return onFile.Run(sql); }, [&] { return onFile.message; }},
  };
  // Made with the table, or added to it afterwards: the bounds are read alike.
  for (bool added : {false, true})
    for (const TBoundCase& c : kCases) {
      const std::string column = std::string(c.type) + " MINVALUE " + c.low + " MAXVALUE " + c.high;
      TSQLite peer;
      peer.Exec(std::string("CREATE TABLE B (V ") + c.peerType + " CHECK (V >= " + c.peerLow + " AND V <= " +
                c.peerHigh + "))");
      for (const TBackEnd& b : backEnds) {
        SCOPED_TRACE(std::string(b.name) + ": " + column + (added ? " added" : ""));
        ASSERT_EQ(b.run(added ? "CREATE TABLE B (K INTEGER)" : "CREATE TABLE B (V " + column + ")"), "-")
            << b.message();
        if (added) {
          ASSERT_EQ(b.run("ALTER TABLE B ADD (V " + column + ")"), "-") << b.message();
        }
        const std::string into = added ? "INSERT INTO B (V) VALUES (" : "INSERT INTO B VALUES (";
        for (std::size_t i = 0; i < c.values.size(); ++i) {
          const std::string insert = into + c.values[i] + ")";
          const std::string expected = i < 2 ? "-" : i == 2 ? "error 30029" : "error 30030";
          EXPECT_EQ(b.run(insert), expected) << insert << ": " << b.message();
          std::string peerError;
          std::vector<std::string> rows;
          EXPECT_EQ(peer.TryQuery("INSERT INTO B VALUES (" + std::string(c.values[i]) + ")", rows, peerError), i < 2)
              << "SQLite on " << c.values[i];
          const char* shown = i == 2 ? c.lowShown : i == 3 ? c.highShown : nullptr;
          if (shown != nullptr) {
            EXPECT_NE(b.message().find(std::string(i == 2 ? "lower than '" : "greater than '") + shown + "'"),
                      std::string::npos)
                << b.message();
          }
        }
        EXPECT_EQ(b.run("SELECT COUNT(*) FROM B WHERE V IS NOT NULL"), "2");
        ASSERT_EQ(b.run("DROP TABLE B"), "-");
      }
    }
}

// A bound the column's type cannot hold is refused with the conversion's error, and no
// table is made.
TEST(ColumnBounds, ABoundTheTypeCannotHoldIsRefused) {
  TSQLDatabase memory;
  TSQLScratchFile file("BOUNDSDB");
  struct TRefused {
    const char* column;
    const char* cast;
  };
  const TRefused refused[] = {
      {"INTEGER MINVALUE 'abc'", "Cannot cast from 'STRING' to 'INTEGER'"},
      {"FLOAT MAXVALUE 'x'", "Cannot cast from 'STRING' to 'FLOAT'"},
      {"DATE MAXVALUE 'soon'", "Cannot cast from 'STRING' to 'DATE'"},
      {"BYTE MAXVALUE 300", "Cannot cast from 'STRING' to 'BYTE'"},
      {"INTEGER MAXVALUE 1.5", "Cannot cast from 'STRING' to 'INTEGER'"},
  };
  for (const TRefused& r : refused) {
    SCOPED_TRACE(r.column);
    const std::string create = std::string("CREATE TABLE B (V ") + r.column + ")";
    EXPECT_EQ(memory.Run(create.c_str()), "error 30248");
    EXPECT_NE(std::string(memory.lastMessage).find(r.cast), std::string::npos) << memory.lastMessage;
    EXPECT_EQ(file.connection->Run(create), "error 30248");
    EXPECT_NE(file.connection->message.find(r.cast), std::string::npos) << file.connection->message;
    EXPECT_EQ(memory.Run("SELECT * FROM B").substr(0, 5), "error");
    EXPECT_EQ(file.connection->Run("SELECT * FROM B").substr(0, 5), "error");
  }
}

}  // namespace

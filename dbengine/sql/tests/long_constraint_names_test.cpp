// Constraint names made from long table and column names keep to what a database file
// stores of a name (255 bytes): the in-memory database, a database file and that file
// opened again report the same names (but for the random number a taken name gets), and two
// made names that would be one once cut stay two.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

// The constraint named by a violation message ("... 'NAME' violated ...").
std::string NamedConstraint(const std::string& message) {
  const std::size_t from = message.find('\'') + 1;
  return message.substr(from, message.find('\'', from) - from);
}

const std::string kTable(128, 't');
const std::string kLong(200, 'f');  // two columns share it and differ only after it

const char* const kViolations[] = {
    "INSERT INTO %T (%A, %B, K) VALUES (NULL, 1, 1)",  // NOT NULL of the first column
    "INSERT INTO %T (%A, %B, K) VALUES (1, NULL, 1)",  // NOT NULL of the second
    "INSERT INTO %T (%A, %B, K) VALUES (1, 1, 7)",     // the primary key
};

std::string Fill(std::string sql) {
  for (const auto& [mark, name] : {std::pair<std::string, std::string>{"%T", kTable}, {"%A", kLong + "_first"},
                                   {"%B", kLong + "_second"}})
    for (std::size_t at; (at = sql.find(mark)) != std::string::npos;) sql.replace(at, mark.size(), name);
  return sql;
}

template <class TDatabase, class TMessage>
std::vector<std::string> Names(TDatabase& db, TMessage message) {
  std::vector<std::string> names;
  for (const char* violation : kViolations) {
    EXPECT_NE(db.Run(Fill(violation)), "-") << violation;
    names.push_back(NamedConstraint(message(db)));
  }
  return names;
}

TEST(LongConstraintNames, OneNameOnEveryBackEndAndNoneTwice) {
  const std::string make = Fill(
      "CREATE TABLE %T (%A INTEGER NOT NULL, %B INTEGER NOT NULL, K INTEGER, PRIMARY KEY (K, %A)); "
      "INSERT INTO %T (%A, %B, K) VALUES (1, 1, 7)");
  TSQLDatabase memory;
  ASSERT_EQ(memory.Run(make.c_str()), "-");
  const std::vector<std::string> inMemory =
      Names(memory, [](TSQLDatabase& db) { return std::string(db.lastMessage); });
  for (const std::string& name : inMemory) EXPECT_LE(name.size(), 255u) << name;
  EXPECT_EQ(inMemory[0].substr(0, 11 + kTable.size()), "$C_NotNull$" + kTable);
  EXPECT_NE(inMemory[0], inMemory[1]);
  EXPECT_EQ(inMemory[2].substr(0, 7), "C_PK$K$");

  TSQLScratchFile file("LONGCONSTRAINTS");
  ASSERT_EQ(file.connection->Run(make), "-");
  auto fileMessage = [](TSQLFileConnection& db) { return db.message; };
  const std::vector<std::string> onFile = Names(*file.connection, fileMessage);
  // The second NOT NULL name takes a random number: it is the one name that may differ.
  EXPECT_EQ(onFile[0], inMemory[0]);
  EXPECT_EQ(onFile[2], inMemory[2]);
  EXPECT_LE(onFile[1].size(), 255u);
  EXPECT_NE(onFile[1], onFile[0]);
  file.connection.reset();
  file.connection = std::make_unique<TSQLFileConnection>(file.Path(), "LONGCONSTRAINTS");
  EXPECT_EQ(Names(*file.connection, fileMessage), onFile);
}

}  // namespace

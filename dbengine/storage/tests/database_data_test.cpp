// Whether a database has a table: the answer follows the database's list of table names,
// whichever kind of database lists them.
#include <gtest/gtest.h>

#include <memory>

#include "dbengine/storage/database_data.h"
#include "dbengine/storage/memory_table_data.h"
#include "dbengine/storage/tests/stub_cursor.h"
#include "platform/classes/string_list.h"

namespace {

// Lists tables it keeps elsewhere (as a database file does) rather than its open back ends.
class TListedDatabase : public TABSDatabaseData {
 public:
  void GetTableNames(TStrings& list) override {
    list.Add("Customers");
    list.Add("\xa3\xe1pfel");  // a full-width letter, GBK
  }
  TABSTableData* CreateTableData(TABSCursor* cursor) override {
    auto table = std::make_unique<TABSMemoryTableData>(this, 1000);
    table->TableName = cursor->TableName;
    Tables.push_back(std::move(table));
    return Tables.back().get();
  }
  Integer GetNextObjectID() override { return ++lastId_; }

 private:
  Integer lastId_ = 0;
};

TEST(DatabaseTableExists, FollowsTheListOfTableNamesWithoutRegardToCase) {
  TListedDatabase database;
  TStubCursor open;
  open.TableName = "OnlyOpen";
  database.GetTableData(&open);
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"Customers", true},
      {"CUSTOMERS", true},
      {"\xa3\xc1PFEL", true},
      {"OnlyOpen", false},  // an open back end the list does not name
      {"Orders", false},
  };
  for (const auto& c : cases) EXPECT_EQ(database.TableExists(c.name), c.exists) << c.name;
}

}  // namespace

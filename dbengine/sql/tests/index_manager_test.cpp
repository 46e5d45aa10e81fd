// The index manager of a table: temporary indexes that fall behind the table are rebuilt,
// and the caller learns whether any was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/storage/index_manager.h"
#include "dbengine/storage/record_manager.h"
#include "dbengine/storage/table_data.h"

namespace {

std::unique_ptr<TStringList> List(const char* item) {
  auto list = std::make_unique<TStringList>();
  list->Add(item);
  return list;
}

// Table T (A, B) with three rows, opened by a cursor of the session.
struct TOpenTable {
  TOpenTable(TABSLocalSession& session, bool inMemory, const std::function<std::string(const char*)>& run) {
    run("CREATE TABLE T (A integer, B varchar(10))");
    for (const char* row : {"(2, 'b')", "(3, 'a')", "(1, 'c')"}) run((std::string("INSERT INTO T (A, B) VALUES ") + row).c_str());
    cursor.Session = &session;
    cursor.TableName = "T";
    cursor.InMemory = inMemory;
    cursor.Open(fields, indexes, constraints);
  }
  ~TOpenTable() { cursor.Close(); }
  TABSBaseIndexManager& Manager() { return *cursor.TableData->IndexManager; }

  TABSLocalCursor cursor;
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
};

void RefreshTellsWhetherATemporaryIndexWasRebuilt(TABSLocalSession& session, bool inMemory,
                                                  const std::function<std::string(const char*)>& run) {
  TOpenTable table(session, inMemory, run);
  TABSBaseIndexManager& manager = table.Manager();
  bool created = false;
  const Integer id = manager.FindOrCreateIndexForFields(session.SessionID, *List("B"), *List("ASC"), *List("CASE"), created);
  ASSERT_TRUE(created);
  const auto& def = *static_cast<const TABSIndexDef*>(manager.IndexDefs.FindByObjectId(id));
  Integer& counter = manager.Table->RecordManager->ChangeCounter;

  EXPECT_FALSE(manager.RefreshTemporaryIndexes(session.SessionID)) << "nothing changed";
  EXPECT_EQ(run("INSERT INTO T (A, B) VALUES (4, 'd')"), "-");
  EXPECT_FALSE(manager.RefreshTemporaryIndexes(session.SessionID)) << "kept in step by the insert";
  counter += 3;  // the records changed where this table's indexes did not follow (another process)
  EXPECT_TRUE(manager.RefreshTemporaryIndexes(session.SessionID));
  EXPECT_EQ(def.ChangeStamp, counter);
  EXPECT_FALSE(manager.RefreshTemporaryIndexes(session.SessionID)) << "already current";
}

TEST(TABSBaseIndexManager, RefreshTellsWhetherATemporaryIndexWasRebuiltInMemory) {
  TSQLDatabase db;
  RefreshTellsWhetherATemporaryIndexWasRebuilt(db.session, true, [&](const char* sql) { return db.Run(sql); });
  db.Run("DROP TABLE T");
}

TEST(TABSBaseIndexManager, RefreshTellsWhetherATemporaryIndexWasRebuiltInAFile) {
  TSQLScratchFile file("INDEXMANAGER");
  RefreshTellsWhetherATemporaryIndexWasRebuilt(file.connection->session, false,
                                               [&](const char* sql) { return file.connection->Run(sql); });
}

}  // namespace

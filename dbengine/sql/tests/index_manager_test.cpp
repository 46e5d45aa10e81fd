// The index manager of a table: temporary indexes that fall behind the table are rebuilt,
// and the caller learns whether any was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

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

// Deleting the keys of a record that is gone already changes no index: the keys its old
// values make are no longer there, or belong to other records.
void KeysOfAMissingRecordAreLeftAlone(TABSLocalSession& session, bool inMemory,
                                      const std::function<std::string(const char*)>& run) {
  TOpenTable table(session, inMemory, run);
  TABSBaseIndexManager& manager = table.Manager();
  bool created = false;
  const Integer id = manager.FindOrCreateIndexForFields(session.SessionID, *List("B"), *List("ASC"), *List("CASE"), created);
  const auto& def = *static_cast<const TABSIndexDef*>(manager.IndexDefs.FindByObjectId(id));
  std::vector<Byte> record(static_cast<std::size_t>(manager.Table->RecordManager->RecordSize) + 64);
  TABSNavigationRequest first;
  first.Bof = true;
  first.Mode = nmNext;
  first.IndexID = id;
  first.RecordBuffer = record.data();
  manager.ReadByIndex(session.SessionID, first, manager.Table->RecordManager->ChangeCounter, nullptr);
  ASSERT_EQ(first.Result, nrRead);
  const TABSRecordID missing = first.RecordID;
  ASSERT_EQ(run("DELETE FROM T WHERE B = 'a'"), "-");
  const Integer stamp = def.ChangeStamp;

  EXPECT_NO_THROW(manager.DeleteKeys(session.SessionID, record.data(), missing));
  EXPECT_EQ(def.ChangeStamp, stamp);
  EXPECT_EQ(run("SELECT A FROM T ORDER BY B"), "2;1");
  TABSNavigationRequest walk = first;
  walk.Bof = true;
  Integer keys = 0;
  for (;;) {
    manager.ReadByIndex(session.SessionID, walk, manager.Table->RecordManager->ChangeCounter, nullptr);
    if (walk.Result != nrRead) break;
    walk.Bof = false;
    ++keys;
  }
  EXPECT_EQ(keys, 2);
}

TEST(TABSBaseIndexManager, KeysOfAMissingRecordAreLeftAloneInMemory) {
  TSQLDatabase db;
  KeysOfAMissingRecordAreLeftAlone(db.session, true, [&](const char* sql) { return db.Run(sql); });
  db.Run("DROP TABLE T");
}

TEST(TABSBaseIndexManager, KeysOfAMissingRecordAreLeftAloneInAFile) {
  TSQLScratchFile file("INDEXMANAGER");
  KeysOfAMissingRecordAreLeftAlone(file.connection->session, false,
                                   [&](const char* sql) { return file.connection->Run(sql); });
}

}  // namespace

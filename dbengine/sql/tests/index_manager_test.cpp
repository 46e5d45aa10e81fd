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

// The manager's finer operations: an index object is found among the open ones or opened
// anew, one index can be emptied on its own, and a temporary index can be asked for even
// where another index serves the fields.
void SingleIndexOperations(TABSLocalSession& session, bool inMemory, const std::function<std::string(const char*)>& run) {
  TOpenTable table(session, inMemory, run);
  TABSBaseIndexManager& manager = table.Manager();
  const Integer me = session.SessionID;
  const TABSFieldDefs& fields = manager.Table->FieldManager->FieldDefs;
  bool created = false;
  const Integer byB = manager.FindOrCreateIndexForFields(me, *List("B"), *List("ASC"), *List("CASE"), created);
  const Integer byA = manager.FindOrCreateIndexForFields(me, *List("A"), *List("ASC"), *List("CASE"), created);

  EXPECT_TRUE(manager.IndexExistsForFields(*List("B"), *List("ASC"), fields, me, *List("CASE")));
  EXPECT_FALSE(manager.IndexExistsForFields(*List("B"), *List("ASC"), fields, me + 1, *List("CASE")))
      << "a temporary index serves its own session only";

  manager.CloseIndex(byB);
  EXPECT_EQ(manager.FindOpenIndex(byB), nullptr);
  TABSIndex* opened = manager.OpenIndex(byB);
  EXPECT_EQ(manager.FindOpenIndex(byB), opened);
  EXPECT_EQ(manager.GetIndex(byB), opened);
  try {
    manager.OpenIndex(-12345);
    ADD_FAILURE() << "opened an index without a definition";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 20018);
  }

  manager.EmptyIndex(me, byB);
  EXPECT_EQ(manager.FindOpenIndex(byB), nullptr) << "an emptied index is closed";
  auto keys = [&](Integer id) {
    std::vector<Byte> record(static_cast<std::size_t>(manager.Table->RecordManager->RecordSize));
    TABSNavigationRequest walk;
    walk.Bof = true;
    walk.Mode = nmNext;
    walk.IndexID = id;
    walk.RecordBuffer = record.data();
    Integer n = 0;
    for (;; ++n) {
      manager.ReadByIndex(me, walk, manager.Table->RecordManager->ChangeCounter, nullptr);
      if (walk.Result != nrRead) return n;
      walk.Bof = false;
    }
  };
  EXPECT_EQ(keys(byB), 0);
  EXPECT_EQ(keys(byA), 3) << "the other index keeps its keys";

  const Integer second = manager.CreateTemporaryIndex(me, *List("A"), *List("ASC"), *List("CASE"));
  EXPECT_NE(second, byA);
  const auto& def = *static_cast<const TABSIndexDef*>(manager.IndexDefs.FindByObjectId(second));
  EXPECT_TRUE(def.Temporary);
  EXPECT_EQ(def.SessionId, me);
  EXPECT_EQ(keys(second), 3);
}

TEST(TABSBaseIndexManager, SingleIndexOperationsInMemory) {
  TSQLDatabase db;
  SingleIndexOperations(db.session, true, [&](const char* sql) { return db.Run(sql); });
  db.Run("DROP TABLE T");
}

TEST(TABSBaseIndexManager, SingleIndexOperationsInAFile) {
  TSQLScratchFile file("INDEXMANAGER");
  SingleIndexOperations(file.connection->session, false, [&](const char* sql) { return file.connection->Run(sql); });
}

}  // namespace

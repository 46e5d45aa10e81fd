// A cursor whose row another dataset of the same connection deleted, on a file held alone,
// on a shared file and in memory: the step from the gone row answers as for a row whose
// page was given up (current: not found; next: past the end; prior: the table's last row),
// never with the deleted row and never with an error about the page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "platform/data/field.h"
#include "platform/rtl/files.h"

namespace {

enum class TStore { Alone, Shared, Memory };
const char* NameOf(TStore s) { return s == TStore::Alone ? "alone" : s == TStore::Shared ? "shared" : "memory"; }

class DeletedRowCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = dir + "/vorlix-deleted-row-" + std::to_string(::getpid()) + ".abs";
    Remove();
  }
  void TearDown() override { Remove(); }
  void Remove() {
    DeleteFile(path_);
    DeleteFile(path_ + "-journal");
  }
  std::string path_;
};

// Rows a = 1..5 of about 1,000 bytes: four to a 4096-byte page, so that row 5 is alone on
// the table's second page and deleting it gives the page up.
void Fill(const std::function<std::string(const std::string&)>& run) {
  ASSERT_EQ(run("CREATE TABLE big (a INTEGER, pad VARCHAR(1000))"), "-");
  for (int a = 1; a <= 5; ++a)
    ASSERT_EQ(run("INSERT INTO big VALUES (" + std::to_string(a) + ", '" + std::string(990, 'x') + "')"), "-");
}

// The cursor steps: current, next and prior from row 5 after its deletion, with and without a
// transaction around the deletion, on each store.
TEST_F(DeletedRowCursor, AStepFromARowDeletedElsewhereAnswersAsForAPageGivenUp) {
  struct TCase {
    TStore store;
    bool inTransaction;
    Byte mode;
  };
  for (TStore store : {TStore::Alone, TStore::Shared, TStore::Memory})
    for (bool inTransaction : {false, true})
      for (Byte mode : {gmCurrent, gmNext, gmPrior}) {
        const TCase c{store, inTransaction, mode};
        SCOPED_TRACE(std::string(NameOf(c.store)) + (c.inTransaction ? ", in a transaction" : "") + ", mode " +
                     std::to_string(c.mode));
        Remove();
        std::unique_ptr<TSQLDatabase> memory;
        std::unique_ptr<TSQLFileConnection> file;
        TABSLocalSession* session = nullptr;
        std::function<std::string(const std::string&)> run;
        if (c.store == TStore::Memory) {
          memory = std::make_unique<TSQLDatabase>();
          session = &memory->session;
          run = [&](const std::string& sql) { return memory->Run(sql.c_str()); };
        } else {
          {
            TABSLocalSession creator;
            creator.DatabaseName = "DELETEDROW";
            creator.DatabaseFileName = path_;
            creator.PageSize = 4096;
            creator.CreateDatabase();
          }
          file = std::make_unique<TSQLFileConnection>(path_, "DELETEDROW", false, c.store == TStore::Shared);
          session = &file->session;
          run = [&](const std::string& sql) { return file->Run(sql); };
        }
        Fill(run);
        {
          TABSLocalCursor cursor;
          cursor.Session = session;
          cursor.TableName = "big";
          cursor.InMemory = c.store == TStore::Memory;
          TABSFieldDefs fields;
          TABSIndexDefs indexes;
          TABSConstraintDefs constraints;
          cursor.Open(fields, indexes, constraints);
          cursor.LoadStructure();
          cursor.CurrentRecord = cursor.AllocRecordBuffer();
          auto a = [&] {
            TABSVariant v;
            cursor.GetFieldValue(v, 0, true);
            return v.GetAsInteger();
          };
          cursor.Last();
          ASSERT_EQ(cursor.GetRecord(gmPrior), grOk);
          ASSERT_EQ(a(), 5);
          if (c.inTransaction) session->StartTransaction();
          EXPECT_EQ(run("DELETE FROM big WHERE a = 5"), "-");
          Byte result = 255;
          try {
            result = cursor.GetRecord(c.mode);
          } catch (const EABSException& e) {
            ADD_FAILURE() << "raised " << e.NativeError << " " << e.Message;
          }
          if (c.mode == gmCurrent) {
            EXPECT_NE(result, grOk);
          } else if (c.mode == gmNext) {
            EXPECT_EQ(result, grEof);
          } else {
            EXPECT_EQ(result, grOk);
            if (result == grOk) {
              EXPECT_EQ(a(), 4);
            }
          }
          if (c.inTransaction) session->Rollback();
          cursor.FreeRecordBuffer(cursor.CurrentRecord);
          cursor.CurrentRecord = nullptr;
          cursor.Close();
        }
        run("DROP TABLE big");
      }
}

// The same through the components an application uses: a table dataset on row 5 and a
// query of the same database component deleting it.
TEST_F(DeletedRowCursor, ATableDatasetStepsOffARowAQueryDeleted) {
  for (TStore store : {TStore::Alone, TStore::Shared, TStore::Memory})
    for (const char* step : {"next", "prior", "refresh"}) {
      SCOPED_TRACE(std::string(NameOf(store)) + ", " + step);
      Remove();
      TABSDatabase database(nullptr);
      const char* name = store == TStore::Memory ? "MEMORY" : "DELETEDROWDB";
      if (store != TStore::Memory) {
        database.SetDatabaseName(name);
        database.SetDatabaseFileName(path_);
        database.MultiUser = store == TStore::Shared;
        database.CreateDatabase();
        database.Open();
      }
      auto exec = [&](const std::string& sql) {
        TABSQuery query(nullptr);
        query.SetDatabaseName(name);
        query.GetSQL()->SetText(sql.c_str());
        query.ExecSQL();
      };
      exec("CREATE TABLE big (a INTEGER, pad VARCHAR(1000))");
      for (int a = 1; a <= 5; ++a)
        exec("INSERT INTO big VALUES (" + std::to_string(a) + ", '" + std::string(990, 'x') + "')");
      {
        TABSTable table(nullptr);
        table.SetDatabaseName(name);
        table.SetTableName("big");
        table.Open();
        table.Last();
        ASSERT_EQ(table.FieldByName("a")->GetAsInteger(), 5);
        exec("DELETE FROM big WHERE a = 5");
        try {
          if (std::string(step) == "next") {
            table.Next();
            EXPECT_TRUE(table.Eof());
          } else if (std::string(step) == "prior") {
            table.Prior();
            EXPECT_EQ(table.FieldByName("a")->GetAsInteger(), 4);
          } else {
            table.Refresh();
            EXPECT_NE(table.FieldByName("a")->GetAsInteger(), 5);
            EXPECT_EQ(table.GetRecordCount(), 4);
          }
        } catch (const Exception& e) {
          ADD_FAILURE() << "raised " << e.Message;
        }
        table.Close();
      }
      exec("DROP TABLE big");
      if (store != TStore::Memory) database.Close();
    }
}

}  // namespace

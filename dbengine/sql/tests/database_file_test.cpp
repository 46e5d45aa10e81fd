// Database files through the components: create, fill, reopen, password roads and copies.
// The local session opens files only once the disk back end is wired into it; until then
// every case here is skipped when creating a file answers "Not implemented yet" (30058).
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/engine_windows.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_table.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/files.h"

namespace {

constexpr Integer kNotImplemented = 30058;

class DatabaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = GetTempPath() + "vorlix_sqlcomp_" + std::to_string(::getpid()) + ".dat";
    DeleteFile(path);
  }
  void TearDown() override {
    DeleteFile(path);
    DeleteFile(path + ".tmp");
  }
  // A database component on the file; false (the case is skipped) when files cannot be
  // created yet.
  bool Create(TABSDatabase& database, const char* name, const AnsiString& password = AnsiString()) {
    database.SetDatabaseName(name);
    database.SetDatabaseFileName(path);
    database.Password = password;
    try {
      database.CreateDatabase();
    } catch (const EABSException& e) {
      if (e.NativeError == kNotImplemented) return false;
      throw;
    }
    return true;
  }
  void Fill(const char* databaseName) {
    TABSTable table(nullptr);
    table.SetDatabaseName(databaseName);
    table.SetTableName("ROWS");
    table.FieldDefs()->Add("ID", ftAutoInc);
    table.FieldDefs()->Add("NAME", ftString, 10);
    table.CreateTable();
    table.Open();
    for (const char* name : {"one", "two", "three"}) table.AppendRecord({Variant(), Variant(name)});
    table.Close();
  }
  Integer Count(const char* databaseName) {
    TABSTable table(nullptr);
    table.SetDatabaseName(databaseName);
    table.SetTableName("ROWS");
    table.Open();
    return table.GetRecordCount();
  }

  AnsiString path;
};

TEST_F(DatabaseFileTest, ATableSurvivesClosingAndReopeningTheFile) {
  {
    TABSDatabase database(nullptr);
    if (!Create(database, "FILEDB")) GTEST_SKIP() << "database files do not open yet";
    EXPECT_THROW(database.CreateDatabase(), EDatabaseError);  // never over an existing file
    database.Open();
    Fill("FILEDB");
    database.Close();
  }
  TABSDatabase again(nullptr);
  again.SetDatabaseName("FILEDB2");
  again.SetDatabaseFileName(path);
  again.Open();
  EXPECT_TRUE(again.TableExists("rows"));
  EXPECT_EQ(Count("FILEDB2"), 3);
}

TEST_F(DatabaseFileTest, APasswordIsAskedThroughTheEventUntilTheHandlerGivesUp) {
  {
    TABSDatabase database(nullptr);
    if (!Create(database, "LOCKED", "secret")) GTEST_SKIP() << "database files do not open yet";
  }
  TABSDatabase database(nullptr);
  database.SetDatabaseName("LOCKED");
  database.SetDatabaseFileName(path);
  database.SilentMode = true;
  try {
    database.Open();
    ADD_FAILURE() << "opened without the password";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30445);
  }
  Integer asked = 0;
  database.OnPassword = [&](TObject*, bool& cont) {
    ++asked;
    database.Password = asked < 3 ? "wrong" : "secret";
    cont = true;
  };
  database.Open();
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(database.GetConnected());
}

TEST_F(DatabaseFileTest, ThePasswordWindowAnswersWhenNoHandlerIsSet) {
  {
    TABSDatabase database(nullptr);
    if (!Create(database, "WINDOWED", "secret")) GTEST_SKIP() << "database files do not open yet";
  }
  class Windows : public TABSEngineWindows {
   public:
    std::unique_ptr<TABSWaitWindow> CreateWaitWindow() override { return nullptr; }
    bool ShowPassDialog(const AnsiString&, AnsiString& password) override {
      ++asked;
      password = "secret";
      return true;
    }
    Integer asked = 0;
  };
  auto windows = std::make_unique<Windows>();
  Windows* scripted = windows.get();
  InstallEngineWindows(std::move(windows));
  TABSDatabase database(nullptr);
  database.SetDatabaseName("WINDOWED");
  database.SetDatabaseFileName(path);
  database.Open();
  EXPECT_EQ(scripted->asked, 1);  // read before the windows go
  database.Close();
  std::unique_ptr<TABSEngineWindows> installed = InstallEngineWindows(nullptr);
}

TEST_F(DatabaseFileTest, RepairCopiesEveryTableAndReplacesTheFile) {
  {
    TABSDatabase database(nullptr);
    if (!Create(database, "REPAIRED")) GTEST_SKIP() << "database files do not open yet";
    database.Open();
    Fill("REPAIRED");
    database.Close();
  }
  TABSDatabase database(nullptr);
  database.SetDatabaseName("REPAIRED");
  database.SetDatabaseFileName(path);
  database.SilentMode = true;
  AnsiString log;
  EXPECT_TRUE(database.RepairDatabase(log)) << log;
  EXPECT_FALSE(FileExists(path + ".tmp"));
  database.Open();
  EXPECT_EQ(Count("REPAIRED"), 3);
}

}  // namespace

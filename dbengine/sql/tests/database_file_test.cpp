// Database files through the components: create, fill, reopen, password roads and copies.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/engine_windows.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/local_session.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace {

// The page count and last used page of a database file's main header (bytes 30 and 34).
struct THeaderPages {
  Integer count = 0;
  Integer lastUsed = 0;
};
THeaderPages ReadHeaderPages(const AnsiString& path) {
  std::ifstream in(path, std::ios::binary);
  char bytes[38] = {};
  in.read(bytes, sizeof bytes);
  THeaderPages pages;
  std::memcpy(&pages.count, bytes + 30, 4);
  std::memcpy(&pages.lastUsed, bytes + 34, 4);
  return pages;
}
Int64 FileSize(const AnsiString& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<Int64>(in.tellg());
}
// Header, crypto block, lock block and object-id area come before page 0.
constexpr Int64 kPageArea = 380;

class DatabaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = GetTempPath() + "vorlix_database_file_" + std::to_string(::getpid()) + ".dat";
    DeleteFile(path);
  }
  void TearDown() override {
    DeleteFile(path);
    DeleteFile(path + ".tmp");
  }
  // A database component on a new file.
  void Create(TABSDatabase& database, const char* name, const AnsiString& password = AnsiString()) {
    database.SetDatabaseName(name);
    database.SetDatabaseFileName(path);
    database.Password = password;
    database.CreateDatabase();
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
    Create(database, "FILEDB");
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

TEST_F(DatabaseFileTest, NamesReachingOneFileShareItAndNamesDifferingInCaseDoNot) {
  TABSDatabase lower(nullptr);
  Create(lower, "LOWER");
  lower.Open();
  Fill("LOWER");
  const AnsiString dir = ExtractFilePath(path), name = ExtractFileName(path);
  const AnsiString upperPath = dir + AnsiUpperCase(name);
  DeleteFile(upperPath);
  TABSDatabase upper(nullptr);
  upper.SetDatabaseName("UPPER");
  upper.SetDatabaseFileName(upperPath);
  upper.CreateDatabase();
  upper.Open();
  EXPECT_FALSE(upper.TableExists("rows"));  // another file, not the open one under another case

  const AnsiString linkPath = path + ".link";
  DeleteFile(linkPath);
  ASSERT_EQ(::symlink(path.c_str(), linkPath.c_str()), 0);
  TABSDatabase linked(nullptr);
  linked.SetDatabaseName("LINKED");
  linked.SetDatabaseFileName(linkPath);
  linked.Open();
  EXPECT_EQ(Count("LINKED"), 3);  // the rows the open database wrote, through the shared back end
  linked.Close();
  upper.Close();
  DeleteFile(upperPath);
  DeleteFile(linkPath);
}

TEST_F(DatabaseFileTest, APasswordIsAskedThroughTheEventUntilTheHandlerGivesUp) {
  {
    TABSDatabase database(nullptr);
    Create(database, "LOCKED", "secret");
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
    Create(database, "WINDOWED", "secret");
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
    Create(database, "REPAIRED");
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

Integer CountOf(const char* databaseName, const char* name) {
  TABSTable table(nullptr);
  table.SetDatabaseName(databaseName);
  table.SetTableName(name);
  table.Open();
  return table.GetRecordCount();
}

// Fills table name with n rows whose text is long enough to take many pages.
void FillWide(TABSDatabase& database, const char* name, Integer n) {
  TABSTable table(nullptr);
  table.SetDatabaseName(database.GetDatabaseName());
  table.SetTableName(name);
  table.FieldDefs()->Add("ID", ftInteger);
  table.FieldDefs()->Add("TEXT", ftString, 200);
  table.CreateTable();
  table.Open();
  database.StartTransaction();
  for (Integer i = 0; i < n; ++i) table.AppendRecord({Variant(i), Variant(AnsiString(150, 'a' + i % 26))});
  database.Commit();
  table.Close();
}

TEST_F(DatabaseFileTest, TruncatingCutsOnlyTheFreePagesAtTheEndOfTheFile) {
  TABSDatabase database(nullptr);
  Create(database, "TRUNCATED");
  database.Open();
  FillWide(database, "FIRST", 2000);
  FillWide(database, "LAST", 20);  // its pages come after FIRST's
  {
    TABSTable first(nullptr);
    first.SetDatabaseName("TRUNCATED");
    first.SetTableName("FIRST");
    first.DeleteTable();  // frees pages before LAST's
  }
  database.Close();
  const Int64 before = FileSize(path);
  database.TruncateDatabaseFile();
  THeaderPages pages = ReadHeaderPages(path);
  EXPECT_EQ(pages.count, pages.lastUsed + 1);
  EXPECT_EQ(FileSize(path), kPageArea + Int64{pages.count} * database.PageSize);
  EXPECT_LE(FileSize(path), before);
  database.Open();
  EXPECT_EQ(CountOf("TRUNCATED", "LAST"), 20);  // the used pages behind the hole stayed

  {
    TABSTable last(nullptr);
    last.SetDatabaseName("TRUNCATED");
    last.SetTableName("LAST");
    last.DeleteTable();
  }
  database.Close();
  const Int64 withFreeTail = FileSize(path);
  database.TruncateDatabaseFile();
  pages = ReadHeaderPages(path);
  EXPECT_LT(FileSize(path), withFreeTail);
  EXPECT_EQ(FileSize(path), kPageArea + Int64{pages.count} * database.PageSize);
  // The file still works: tables are made and filled on it.
  database.Open();
  FillWide(database, "AGAIN", 50);
  EXPECT_EQ(CountOf("TRUNCATED", "AGAIN"), 50);
}

// A writer that dies between writing the smaller page count and cutting the file leaves a
// file longer than its header says: it must open and grow from the header's count.
TEST_F(DatabaseFileTest, AFileLongerThanItsHeaderSaysOpensAndGrows) {
  TABSDatabase database(nullptr);
  Create(database, "LONGER");
  database.Open();
  FillWide(database, "ROWS", 30);
  database.Close();
  database.TruncateDatabaseFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const std::string junk(3 * static_cast<std::size_t>(database.PageSize), '\x5A');
    out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  database.Open();
  EXPECT_EQ(CountOf("LONGER", "ROWS"), 30);
  FillWide(database, "MORE", 200);
  database.Close();
  database.Open();
  EXPECT_EQ(CountOf("LONGER", "ROWS"), 30);
  EXPECT_EQ(CountOf("LONGER", "MORE"), 200);
}

// Below the component's early check, the file layer itself refuses an existing file: a file
// made by someone else between the check and the create survives.
TEST_F(DatabaseFileTest, TheSessionCreatesADatabaseFileOnlyWhereNoFileIs) {
  {
    std::ofstream out(path);
    out << "precious";
  }
  TABSLocalSession session;
  session.DatabaseName = "RACED";
  session.DatabaseFileName = path;
  try {
    session.CreateDatabase();
    ADD_FAILURE() << "an existing file was replaced";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30361);
  }
  std::ifstream in(path);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "precious");
}

// Two processes creating one new database at the same moment: one wins, the other is
// refused, and the winner's file is whole.
TEST_F(DatabaseFileTest, OfTwoProcessesCreatingOneFileExactlyOneSucceeds) {
  for (Integer round = 0; round < 10; ++round) {
    DeleteFile(path);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(gate[1]);
        char go;
        (void)!read(gate[0], &go, 1);  // both start when the gate closes
        int code = 1;
        try {
          TABSDatabase database(nullptr);
          database.SetDatabaseName("RACE");
          database.SetDatabaseFileName(path);
          database.CreateDatabase();
          code = 0;
        } catch (...) {
        }
        _exit(code);
      }
    }
    close(gate[0]);
    close(gate[1]);
    Integer succeeded = 0;
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == 0) ++succeeded;
    }
    EXPECT_EQ(succeeded, 1) << "round " << round;
    TABSDatabase database(nullptr);
    database.SetDatabaseName("RACE");
    database.SetDatabaseFileName(path);
    database.Open();
    EXPECT_TRUE(database.GetConnected());
  }
}

}  // namespace

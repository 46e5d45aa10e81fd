// Database files through the components: create, fill, reopen, password roads and copies.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <thread>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/engine_windows.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/engine_dialogs.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/tests/child_process.h"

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
    bool ShowPassDialog(const AnsiString& name, AnsiString& password) override {
      ++asked;
      shownName = name;
      password = "secret";
      return true;
    }
    Integer asked = 0;
    AnsiString shownName = "none";
  };
  auto windows = std::make_unique<Windows>();
  Windows* scripted = windows.get();
  InstallEngineWindows(std::move(windows));
  TABSDatabase database(nullptr);
  database.SetDatabaseName("WINDOWED");
  database.SetDatabaseFileName(path);
  database.Open();
  EXPECT_EQ(scripted->asked, 1);  // read before the windows go
  EXPECT_EQ(scripted->shownName, "") << "the prompt names no database";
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

// A file whose name comes near or up to the folder's limit on names is made under a name of
// its own until it is whole, and so is a repaired copy of it; its journal takes a shorter
// name where "<name>.undo" does not fit.
TEST_F(DatabaseFileTest, FilesWithNamesNearTheFoldersLimitAreCreatedAndRepaired) {
  const AnsiString dir = GetTempPath() + "vorlix_long_names_" + std::to_string(::getpid());
  ASSERT_TRUE(CreateDir(dir));
  struct TRemove {
    ~TRemove() { std::filesystem::remove_all(AnsiToUtf8(dir)); }
    const AnsiString& dir;
  } remove{dir};
  for (const std::size_t length : {std::size_t{236}, std::size_t{246}, std::size_t{250}, std::size_t{251}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const AnsiString name = dir + "/" + AnsiString(length - 4, 'n') + ".dat";
    {
      TABSDatabase database(nullptr);
      database.SetDatabaseName("LONG_NAME");
      database.SetDatabaseFileName(name);
      ASSERT_NO_THROW(database.CreateDatabase());
      database.Open();
      Fill("LONG_NAME");
      database.Close();
    }
    TABSDatabase database(nullptr);
    database.SetDatabaseName("LONG_NAME");
    database.SetDatabaseFileName(name);
    database.SilentMode = true;
    AnsiString log;
    bool repaired = false;
    EXPECT_NO_THROW(repaired = database.RepairDatabase(log));
    EXPECT_TRUE(repaired) << log;
    database.Open();
    EXPECT_EQ(Count("LONG_NAME"), 3);
    database.Close();
    DeleteFile(name);
    TSearchRec rec;
    EXPECT_NE(FindFirst(dir + "/*", faHidden | faSysFile, rec), 0) << "left behind: " << rec.Name;
    FindClose(rec);
  }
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

// Writes bytes into a closed database file at offset.
void Patch(const AnsiString& path, std::streamoff offset, const void* bytes, std::size_t count) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

ino_t InodeOf(const AnsiString& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

double HeaderVersion(const AnsiString& path) {
  std::ifstream in(path, std::ios::binary);
  char bytes[26] = {};
  in.read(bytes, sizeof bytes);
  double version = 0;
  std::memcpy(&version, bytes + 18, 8);
  return version;
}

// A file that needs attention at open: an old format version announces a conversion, an
// interrupted commit (state byte 1) asks whether to repair. A yes rewrites the file.
TEST_F(DatabaseFileTest, OpeningAFileThatNeedsAttentionAsksOrAnnouncesAndRepairs) {
  constexpr const char* kConvert =
      "Database file you are opening is of old format. It will be converted to the current Vudozuza Database "
      "format now. It is recommended to make a backup of the database before continuing.";
  constexpr const char* kRepair = "Database file was not correctly closed last time. Do you want to repair it?";
  struct Case {
    double version;            // written into the header
    Byte state;                // written into the header's state byte
    bool silent;               // SilentMode
    bool handlerAnswer;        // OnNeedRepair's answer, when set
    bool useHandler;
    TABSDialogKind kind;       // the dialog expected, when dialogs > 0
    const char* text;
    Integer dialogs;           // dialogs shown
    Integer events;            // OnNeedRepair calls
    bool repaired;
  } cases[] = {
      {2.5, 2, false, false, false, TABSDialogKind::Information, kConvert, 1, 0, true},
      {2.5, 2, false, false, true, TABSDialogKind::Information, kConvert, 1, 0, true},  // the event is for repairs
      {6.07, 1, false, false, false, TABSDialogKind::Confirmation, kRepair, 1, 0, true},
      {6.07, 1, false, true, true, TABSDialogKind::Confirmation, kRepair, 0, 1, true},
      {6.07, 1, false, false, true, TABSDialogKind::Confirmation, kRepair, 0, 1, false},
      {2.5, 1, true, true, true, TABSDialogKind::Information, kConvert, 0, 0, false},  // silent: nobody asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " state " + std::to_string(c.state));
    DeleteFile(path);
    {
      TABSDatabase database(nullptr);
      Create(database, "ATTENDED");
      database.Open();
      Fill("ATTENDED");
    }
    Patch(path, 18, &c.version, sizeof c.version);
    Patch(path, 42, &c.state, 1);
    const ino_t before = InodeOf(path);
    Integer dialogs = 0, events = 0;
    std::vector<std::pair<TABSDialogKind, AnsiString>> shown;
    TABSDialogHandler previous = SetEngineDialogHandler([&](TABSDialogKind kind, const AnsiString& text) {
      ++dialogs;
      shown.emplace_back(kind, text);
      return true;  // "Yes" / "OK"
    });
    {
      TABSDatabase database(nullptr);
      database.SetDatabaseName("ATTENDED");
      database.SetDatabaseFileName(path);
      database.SilentMode = c.silent;
      if (c.useHandler)
        database.OnNeedRepair = [&](TObject*, bool& doRepair) {
          ++events;
          doRepair = c.handlerAnswer;
        };
      database.Open();
      EXPECT_TRUE(database.GetConnected());
      EXPECT_EQ(Count("ATTENDED"), 3);  // the rows survive either way
    }
    SetEngineDialogHandler(previous);
    EXPECT_EQ(dialogs, c.dialogs);
    if (c.dialogs > 0 && !shown.empty()) {
      EXPECT_EQ(shown[0].first, c.kind);
      EXPECT_EQ(shown[0].second, c.text);
    }
    EXPECT_EQ(events, c.events);
    // A repaired file is a new file (the finished copy renamed over the original) of the
    // current format.
    EXPECT_EQ(InodeOf(path) != before, c.repaired);
    EXPECT_EQ(HeaderVersion(path) > 6.0, c.repaired || c.version > 6.0);
    EXPECT_FALSE(FileExists(path + ".tmp"));
  }
}

// A repair the user cancels reports failure and leaves the original file as it was.
TEST_F(DatabaseFileTest, ACancelledRepairFailsAndKeepsTheOriginal) {
  {
    TABSDatabase database(nullptr);
    Create(database, "CANCELLED");
    database.Open();
    Fill("CANCELLED");
  }
  const ino_t before = InodeOf(path);
  TABSDatabase database(nullptr);
  database.SetDatabaseName("CANCELLED");
  database.SetDatabaseFileName(path);
  database.SilentMode = true;
  database.OnRepairProgress = [](TObject*, Integer, bool& cont) { cont = false; };
  AnsiString log;
  EXPECT_FALSE(database.RepairDatabase(log));
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(InodeOf(path), before);
  EXPECT_FALSE(FileExists(path + ".tmp"));
  database.Open();
  EXPECT_EQ(Count("CANCELLED"), 3);
  database.Close();
  EXPECT_TRUE(database.DeleteDatabase());
  EXPECT_FALSE(database.DeleteDatabase());  // nothing left to delete
}

// Opening the file while another process is stopped in the middle of its own open (a
// debugger, a terminal's Ctrl+Z) gives up after the engine's bounded wait with 20230
// "Database is locked", as a header lock nobody gives back does; it waited without end.
TEST_F(DatabaseFileTest, AnOpenGivesUpWithTheLockErrorWhileAnotherProcessIsStoppedInItsOpen) {
  {
    TABSDatabase database(nullptr);
    Create(database, "STOPPED");
  }
  const pid_t opener = fork();
  ASSERT_GE(opener, 0);
  if (opener == 0) {
    for (;;) {
      try {
        TABSDatabase database(nullptr);
        database.SetDatabaseName("OTHER");
        database.SetDatabaseFileName(path);
        database.MultiUser = true;
        database.SilentMode = true;
        database.Open();
      } catch (...) {
        // Refused while a probe below held the file: the next round tries again.
      }
    }
  }
  // The other process is stopped at moments of its opens, and an open here meets it each
  // time; each open here runs in a process of its own with pauses that take no time, ended
  // after a few seconds when it waits without end. Whatever the stopped process holds (the
  // file's open gate, the header, the sessions file), an open here ends with an engine
  // error, ten times with the lock error. A loaded machine stops the other process mostly
  // where it holds nothing, so the rounds run until the ten are met, not for a fixed number.
  TChildEnd end{opener};
  int locked = 0, round = 0;
  for (; round < 5000 && locked < 10; ++round) {
    usleep(50 + (round * 37) % 400);
    const pid_t prober = ForkWhileStopped(opener);
    if (prober == 0) {
      alarm(5);
      InstallClock(std::make_unique<TInstantClock>());
      int code = 0;
      try {
        TABSDatabase database(nullptr);
        database.SetDatabaseName("PROBE");
        database.SetDatabaseFileName(path);
        database.MultiUser = true;
        database.SilentMode = true;
        database.Open();
      } catch (const EABSException& e) {
        code = e.NativeError == 20230 ? 1 : 2;
      } catch (...) {
        code = 3;
      }
      _exit(code);
    }
    int status = 0;
    waitpid(prober, &status, 0);
    kill(opener, SIGCONT);
    ASSERT_TRUE(WIFEXITED(status)) << "an open waited for a stopped process without end (round " << round << ")";
    ASSERT_NE(WEXITSTATUS(status), 3);
    locked += WEXITSTATUS(status) == 1;
  }
  EXPECT_EQ(locked, 10) << "in " << round << " rounds";
}

}  // namespace

// An exclusive open keeps others out of the file, but the database stays in the mode its
// first session asked for: later sessions of this process join in that mode (and the other
// mode is refused), and changes commit as usual.
TEST_F(DatabaseFileTest, AnExclusiveOpenKeepsTheDatabasesMultiUserMode) {
  {
    TABSLocalSession creator;
    creator.DatabaseName = "EXCL";
    creator.DatabaseFileName = path;
    creator.CreateDatabase();
  }
  TABSLocalSession first;
  first.DatabaseName = "EXCL";
  first.DatabaseFileName = path;
  first.MultiUser = true;
  first.Exclusive = true;
  first.SetConnected(true);
  EXPECT_TRUE(first.MultiUser);
  EXPECT_TRUE(first.LocalDatabaseData()->MultiUser);

  TABSLocalSession second;
  second.DatabaseName = "EXCL";
  second.DatabaseFileName = path;
  second.MultiUser = true;
  EXPECT_EQ(CodeOf([&] { second.SetConnected(true); }), 0);
  EXPECT_TRUE(second.IsConnected());
  EXPECT_NE(second.SessionID, first.SessionID);

  TABSLocalSession single;
  single.DatabaseName = "EXCL";
  single.DatabaseFileName = path;
  EXPECT_EQ(CodeOf([&] { single.SetConnected(true); }), 20235);
  EXPECT_FALSE(single.IsConnected());

  {
    TABSSQLProcessor sql(first);
    sql.SetSQLText("CREATE TABLE T (A INTEGER)");
    sql.Execute();
    first.StartTransaction();
    sql.SetSQLText("INSERT INTO T VALUES (1)");
    sql.Execute();
    first.Commit(true);
  }
  if (second.IsConnected()) second.SetConnected(false);
  first.SetConnected(false);
  TSQLFileConnection again(path, "EXCL");
  EXPECT_EQ(again.Run("SELECT A FROM T"), "1");
}

// A connection that ends inside its transaction while others stay on the file takes its
// changes with it: the connection that attaches next gets its session id, and must not commit
// them as its own.
TEST_F(DatabaseFileTest, AConnectionEndingInsideItsTransactionLeavesNothingBehind) {
  for (bool multiUser : {false, true}) {
    SCOPED_TRACE(multiUser ? "multi-user" : "single-user");
    DeleteFile(path);
    {
      TABSLocalSession creator;
      creator.DatabaseName = "LEAVING";
      creator.DatabaseFileName = path;
      creator.CreateDatabase();
    }
    {
      TSQLFileConnection staying(path, "LEAVING", false, multiUser);
      ASSERT_EQ(staying.Run("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1)"), "-");
      TSQLFileConnection leaving(path, "LEAVING", false, multiUser);
      ASSERT_EQ(leaving.Run("START TRANSACTION; INSERT INTO T VALUES (9)"), "-");
      leaving.processor.reset();
      leaving.session.SetConnected(false);  // no ROLLBACK first
      EXPECT_FALSE(leaving.session.InTransaction);
      TSQLFileConnection next(path, "LEAVING", false, multiUser);
      ASSERT_EQ(next.Run("START TRANSACTION; INSERT INTO T VALUES (10)"), "-");
      ASSERT_EQ(next.Run("COMMIT"), "-");
      EXPECT_EQ(staying.Run("SELECT A FROM T ORDER BY A"), "1;10");
    }
    TSQLFileConnection reopened(path, "LEAVING");
    EXPECT_EQ(reopened.Run("SELECT A FROM T ORDER BY A"), "1;10");
  }
}

// While one thread waits for the table-directory lock that another holder of the file has,
// the other threads of the process go on using the database.
TEST_F(DatabaseFileTest, WaitingForTheTablesLockLetsOtherThreadsUseTheDatabase) {
  {
    TABSLocalSession creator;
    creator.DatabaseName = "WAIT";
    creator.DatabaseFileName = path;
    creator.CreateDatabase();
  }
  TSQLFileConnection connection(path, "WAIT", false, true);
  ASSERT_EQ(connection.Run("CREATE TABLE T (A INTEGER)"), "-");
  auto* database = dynamic_cast<TABSDiskDatabaseData*>(connection.session.LocalDatabaseData());
  ASSERT_NE(database, nullptr);
  // Another opener of the file (its own file description) holds the lock.
  TABSDiskPageManager other;
  bool multiUser = true, needsRepair = false, readOnly = false;
  other.OpenDatabaseFile(path, {}, multiUser, false, needsRepair, readOnly);
  ASSERT_TRUE(other.LockTablesByte());

  // The first pause of the waiting thread: another thread reads the table list; the holder
  // lets go once that has finished or after two seconds.
  class TWaitClock final : public Clock {
   public:
    explicit TWaitClock(TABSDiskDatabaseData* database, TABSDiskPageManager* holder)
        : database_(database), holder_(holder) {}
    ~TWaitClock() override {
      if (reader_.joinable()) reader_.join();
    }
    Cardinal TickCount() override { return 0; }
    Int64 PerformanceCounter() override { return 0; }
    Int64 PerformanceFrequency() override { return 1000; }
    SystemTime LocalTime() override { return {}; }
    void Sleep(Cardinal) override {
      if (reader_.joinable()) return;
      reader_ = std::thread([this] {
        TStringList names;
        database_->GetTableNames(names);
        readDuringWait = names.Count() == 1;
      });
      for (int i = 0; i < 2000 && !readDuringWait; ++i) usleep(1000);
      readBeforeRelease = readDuringWait;
      holder_->UnlockTablesByte();
    }
    std::atomic<bool> readDuringWait{false};
    bool readBeforeRelease = false;  // the other thread finished while the lock was still held

   private:
    TABSDiskDatabaseData* database_;
    TABSDiskPageManager* holder_;
    std::thread reader_;
  };
  auto clock = std::make_unique<TWaitClock>(database, &other);
  TWaitClock* waitClock = clock.get();
  InstallClock(std::move(clock));
  EXPECT_TRUE(database->LockTables());
  EXPECT_TRUE(database->UnlockTables());
  const bool read = waitClock->readBeforeRelease;
  InstallClock(nullptr);
  EXPECT_TRUE(read);
  other.CloseDatabaseFile();
}

// The table-directory lock nests within the process; giving it back once more than it was
// taken is an error, not a silent success, and leaves the lock as it was.
TEST_F(DatabaseFileTest, GivingBackATablesLockNotHeldIsAnError) {
  {
    TABSLocalSession creator;
    creator.DatabaseName = "DIRLOCK";
    creator.DatabaseFileName = path;
    creator.CreateDatabase();
  }
  TSQLFileConnection connection(path, "DIRLOCK", false, true);
  auto* database = dynamic_cast<TABSDiskDatabaseData*>(connection.session.LocalDatabaseData());
  ASSERT_NE(database, nullptr);
  TABSDiskPageManager other;
  bool multiUser = true, needsRepair = false, readOnly = false;
  other.OpenDatabaseFile(path, {}, multiUser, false, needsRepair, readOnly);
  EXPECT_EQ(CodeOf([&] { database->UnlockTables(); }), 20211);
  ASSERT_TRUE(database->LockTables());
  ASSERT_TRUE(database->LockTables());
  EXPECT_TRUE(database->UnlockTables());
  EXPECT_FALSE(other.LockTablesByte());  // still held once
  EXPECT_TRUE(database->UnlockTables());
  EXPECT_EQ(CodeOf([&] { database->UnlockTables(); }), 20211);
  EXPECT_TRUE(other.LockTablesByte());
  EXPECT_TRUE(other.UnlockTablesByte());
  other.CloseDatabaseFile();
}

// A database whose file is closed has no table-directory lock to take or give back: both
// refuse with their errors at once.
TEST(DiskDatabaseClosed, TablesLockIsRefusedWhileTheFileIsClosed) {
  TABSDiskDatabaseData database;
  EXPECT_EQ(CodeOf([&] { database.LockTables(); }), 20210);
  EXPECT_EQ(CodeOf([&] { database.UnlockTables(); }), 20211);
}

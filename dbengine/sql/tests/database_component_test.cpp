// Sessions and database components: names, shared connections, transactions, file checks,
// and the engine's components in a window layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/sql/engine_registration.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/session_list.h"
#include "dbengine/storage/database_data.h"
#include "platform/classes/filer.h"
#include "platform/classes/string_list.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/files.h"

namespace {

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::string();
}

TEST(SessionTest, SessionsAreFoundByNameWithoutRegardToCase) {
  EXPECT_EQ(Sessions().FindSession(""), &GetDefaultSession());
  EXPECT_EQ(Sessions().FindSession("dEFAULT"), &GetDefaultSession());
  EXPECT_EQ(Sessions().FindSession("nobody"), nullptr);
  EXPECT_NE(MessageOf([] { Sessions().GetSession("nobody"); }).find("Invalid session name 'nobody'"),
            std::string::npos);
  TABSSession second(nullptr);
  second.SetSessionName("Second");
  TABSSession third(nullptr);
  EXPECT_EQ(MessageOf([&] { third.SetSessionName("SECOND"); }), "Duplicate session name 'SECOND'");
  EXPECT_EQ(Sessions().FindSession("second"), &second);
}

TEST(SessionTest, AutomaticNamesTakeTheLowestFreeNumber) {
  TComponent form(nullptr);
  auto* a = new TABSSession(&form);
  a->SetName("Sess");
  a->SetAutoSessionName(true);
  EXPECT_EQ(a->GetSessionName(), "Sess_1");
  EXPECT_EQ(MessageOf([&] { new TABSSession(&form); }),
            "Cannot add a session to the form or data-module while session 'Sess' has AutoSessionName enabled");
  a->SetAutoSessionName(false);
  TComponent other(nullptr);
  auto* b = new TABSSession(&other);
  b->SetName("Other");
  b->SetAutoSessionName(true);
  EXPECT_EQ(b->GetSessionName(), "Other_1");
  auto* c = new TABSSession(&form);
  EXPECT_EQ(MessageOf([&] { c->SetAutoSessionName(true); }),
            "Cannot enable AutoSessionName property with more than one session on a form or data-module");
}

// The number of an automatic session name ("Name_n").
int AutoNumberOf(const AnsiString& sessionName) {
  return std::atoi(sessionName.substr(sessionName.rfind('_') + 1).c_str());
}

// A session freed with its automatic name keeps its number taken: a form made again gets a
// later number, not the freed one.
TEST(SessionTest, AFreedSessionKeepsItsAutomaticNumberTaken) {
  AnsiString first;
  {
    TComponent form(nullptr);
    auto* session = new TABSSession(&form);
    session->SetName("Again");
    session->SetAutoSessionName(true);
    first = session->GetSessionName();
  }
  ASSERT_EQ(first.rfind("Again_", 0), 0u);
  TComponent form(nullptr);
  auto* session = new TABSSession(&form);
  session->SetName("Again");
  session->SetAutoSessionName(true);
  EXPECT_NE(session->GetSessionName(), first);
  EXPECT_GT(AutoNumberOf(session->GetSessionName()), AutoNumberOf(first)) << "the freed number was given back";
  // A number given back by turning the name off is not given back again when the session goes.
  const AnsiString second = session->GetSessionName();
  session->SetAutoSessionName(false);
  TComponent other(nullptr);
  auto* holder = new TABSSession(&other);
  holder->SetName("Holder");
  holder->SetAutoSessionName(true);
  EXPECT_EQ(holder->GetSessionName(), "Holder" + second.substr(5));
  delete session;
  TComponent third(nullptr);
  auto* next = new TABSSession(&third);
  next->SetName("Next");
  next->SetAutoSessionName(true);
  EXPECT_NE(next->GetSessionName(), "Next" + second.substr(5));
}

// An automatic name that another session already has is refused: the session keeps its
// name and the property stays off, but the number it took stays taken.
TEST(SessionTest, ARefusedAutomaticNameKeepsItsNumberTaken) {
  TComponent form(nullptr);
  auto* session = new TABSSession(&form);
  session->SetName("Taken");
  session->SetSessionName("Mine");
  TComponent elsewhere(nullptr);
  auto* probe = new TABSSession(&elsewhere);
  probe->SetName("Probe");
  probe->SetAutoSessionName(true);
  const AnsiString number = probe->GetSessionName().substr(5);  // "_n", the lowest free number
  probe->SetAutoSessionName(false);
  TABSSession holder(nullptr);
  holder.SetSessionName("Taken" + number);
  EXPECT_EQ(MessageOf([&] { session->SetAutoSessionName(true); }),
            "Taken: Duplicate session name 'Taken" + number + "'");
  EXPECT_FALSE(session->GetAutoSessionName());
  EXPECT_EQ(session->GetSessionName(), "Mine");
  EXPECT_NO_THROW(session->SetSessionName("Mine again"));
  probe->SetAutoSessionName(true);
  EXPECT_NE(probe->GetSessionName(), "Probe" + number) << "the refused number was given back";
  EXPECT_GT(AutoNumberOf(probe->GetSessionName()), AutoNumberOf("Probe" + number));
}

// Datasets and databases made beside a session with an automatic name, after it took the
// name, use that session; those of another owner keep their own.
TEST(SessionTest, ComponentsMadeBesideAnAutoNamedSessionTakeItsName) {
  TComponent form(nullptr);
  auto* session = new TABSSession(&form);
  session->SetName("Work");
  session->SetAutoSessionName(true);
  auto* table = new TABSTable(&form);
  auto* database = new TABSDatabase(&form);
  ASSERT_EQ(session->GetSessionName().rfind("Work_", 0), 0u);
  EXPECT_EQ(table->GetSessionName(), session->GetSessionName());
  EXPECT_EQ(database->GetSessionName(), session->GetSessionName());
  TComponent elsewhere(nullptr);
  auto* otherTable = new TABSTable(&elsewhere);
  auto* otherDatabase = new TABSDatabase(&elsewhere);
  EXPECT_EQ(otherTable->GetSessionName(), "");
  EXPECT_EQ(otherDatabase->GetSessionName(), "Default");
}

// A database of another owner that joined a session is closed when the session goes and
// moves to the default session while the session still exists: the session hears it leave
// before it is gone from the list of sessions, and no freed list of the session is touched.
TEST(SessionTest, AFreedSessionLetsTheDatabasesOfOtherOwnersGoFirst) {
  for (const bool onFile : {false, true}) {
    SCOPED_TRACE(onFile ? "database file" : "in-memory database");
    const AnsiString path = GetTempPath() + "vorlix_sqlcomp_leaving.dat";
    DeleteFile(path);
    TABSDatabase database(nullptr);
    std::vector<std::string> heard;
    {
      TABSSession session(nullptr);
      session.SetSessionName("Leaving");
      session.OnDatabaseNotify = [&heard](Integer kind, TABSDatabase*) {
        heard.push_back(std::to_string(kind) + (Sessions().FindSession("Leaving") ? " listed" : " gone"));
      };
      database.SetSessionName("Leaving");
      if (onFile) {
        database.SetDatabaseName("LEAVINGDB");
        database.SetDatabaseFileName(path);
        database.CreateDatabase();
      } else {
        database.SetDatabaseName("MEMORY");
      }
      database.Open();
      ASSERT_EQ(database.Session(), &session);
      heard.clear();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"1 listed", "3 listed"}));
    EXPECT_FALSE(database.GetConnected());
    EXPECT_EQ(database.Session(), &GetDefaultSession());
    EXPECT_EQ(std::count(GetDefaultSession().Databases().begin(), GetDefaultSession().Databases().end(), &database), 1);
    database.SetDatabaseFileName("");
    DeleteFile(path);
  }
}

TEST(SessionTest, DeactivatingASessionFreesItsTemporaryDatabasesAndClosesTheOthers) {
  TABSSession session(nullptr);
  session.SetSessionName("Work");
  TABSDatabase* named = new TABSDatabase(&session);
  named->SetDatabaseName("MEMORY");
  named->Open();
  TABSTable table(nullptr);
  table.SetSessionName("Work");
  table.SetDatabaseName("MEMORY");
  EXPECT_FALSE(table.GetExists());  // opens through the named database
  session.SetActive(false);
  EXPECT_FALSE(named->GetConnected());
  EXPECT_EQ(session.Databases().size(), 1u);
}

TEST(DatabaseTest, NamesAreUniqueUnlessBothShareTheirConnection) {
  TABSDatabase first(nullptr);
  first.SetDatabaseName("SHARED");
  TABSDatabase second(nullptr);
  EXPECT_EQ(MessageOf([&] { second.SetDatabaseName("shared"); }), "Duplicate database name 'shared'");
  first.HandleShared = true;
  second.HandleShared = true;
  second.SetDatabaseName("SHARED");
  first.SetDatabaseFileName("");
  // Both name the in-memory database through their own name.
  first.SetDatabaseName("MEMORY");
  second.SetDatabaseName("MEMORY");
  first.Open();
  second.Open();
  EXPECT_EQ(first.LocalSession(), second.LocalSession());
  // Closing the first leaves the second's connection working.
  first.Close();
  EXPECT_TRUE(second.GetConnected());
  EXPECT_TRUE(second.LocalSession()->IsConnected());
  TStringList names;
  second.GetTableNames(names);
  second.Close();
}

// A session hands out the connection of its first open, shared database of a name, and
// nothing for a name whose databases do not share theirs.
TEST(SessionTest, SharedConnectionsAreFoundByDatabaseName) {
  TABSSession session(nullptr);
  session.SetSessionName("Sharing");
  auto* kept = new TABSDatabase(&session);
  kept->SetDatabaseName("MEMORY");
  kept->Open();
  EXPECT_EQ(session.FindSharedLocalSession("memory"), nullptr);
  kept->Close();
  kept->HandleShared = true;
  EXPECT_EQ(session.FindSharedLocalSession("memory"), nullptr);  // not open
  kept->Open();
  EXPECT_EQ(session.FindSharedLocalSession("memory"), kept->SharedLocalSession());
  EXPECT_NE(session.FindSharedLocalSession("memory"), nullptr);
  EXPECT_EQ(session.FindSharedLocalSession("OTHER"), nullptr);
  kept->Close();
}

TEST(DatabaseTest, ConnectionChecksUseTheComponentTexts) {
  TABSDatabase database(nullptr);
  EXPECT_EQ(MessageOf([&] { database.Open(); }), "Database name missing");
  database.SetDatabaseName("FILES");
  database.SetDatabaseFileName("/nonexistent/dir/none.dat");
  EXPECT_EQ(MessageOf([&] { database.Open(); }), "Database file '/nonexistent/dir/none.dat' does not exist");
  EXPECT_EQ(MessageOf([&] { database.StartTransaction(); }), "Cannot perform this operation on a closed database");
  database.SetDatabaseFileName("");
  database.SetDatabaseName("MEMORY");
  EXPECT_FALSE(database.TableExists("NO_TABLE"));
  EXPECT_TRUE(database.GetConnected());
  database.StartTransaction();
  EXPECT_EQ(MessageOf([&] { database.StartTransaction(); }), "Database is already within a transaction");
  database.Rollback();
  EXPECT_EQ(database.GetCurrentVersion(), "6.07 ");
}

TEST(DatabaseTest, ATableOfAMissingFileDoesNotExistAndSaysSoWithoutRaising) {
  TABSDatabase database(nullptr);
  database.SetDatabaseName("NOFILE");
  database.SetDatabaseFileName("/nonexistent/none.dat");
  TABSTable table(nullptr);
  table.SetDatabaseName("NOFILE");
  table.SetTableName("ANY");
  EXPECT_FALSE(table.GetExists());
  EXPECT_FALSE(database.GetConnected());
}

TEST(DatabaseTest, CreatingADatabaseNeverOverwritesAFile) {
  const AnsiString path = GetTempPath() + "vorlix_sqlcomp_existing.dat";
  {
    std::ofstream out(path);
    out << "precious";
  }
  TABSDatabase database(nullptr);
  database.SetDatabaseName("NEWDB");
  database.SetDatabaseFileName(path);
  EXPECT_THROW(database.CreateDatabase(), EDatabaseError);
  std::ifstream in(path);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "precious");
  EXPECT_TRUE(database.DeleteDatabase());
  EXPECT_FALSE(FileExists(path));
}

TEST(LayoutTest, EngineComponentsAreReadFromALayout) {
  RegisterEngineComponents();
  const char* text =
      "object Editor: TComponent\n"
      "  object DB: TABSDatabase\n"
      "    DatabaseName = 'LAYOUTDB'\n"
      "    SilentMode = True\n"
      "  end\n"
      "  object Rules: TABSTable\n"
      "    DatabaseName = 'MEMORY'\n"
      "    TableName = 'RULES'\n"
      "  end\n"
      "end\n";
  RegisterClass<TComponent>("TComponent");
  TReader reader(text, "editor");
  std::unique_ptr<TComponent> root = reader.ReadRootComponent();
  auto* database = dynamic_cast<TABSDatabase*>(root->FindComponent("DB"));
  auto* table = dynamic_cast<TABSTable*>(root->FindComponent("Rules"));
  ASSERT_NE(database, nullptr);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(database->GetDatabaseName(), "LAYOUTDB");
  EXPECT_TRUE(database->SilentMode);
  EXPECT_EQ(table->GetTableName(), "RULES");
  EXPECT_TRUE(table->GetInMemory());
}

}  // namespace

namespace {

// Closing a database closes every dataset on it, also the one listed after a query: left
// open, that dataset would keep a cursor on the connection just ended.
TEST(DatabaseTest, ClosingADatabaseClosesTheDatasetListedAfterAQuery) {
  for (const bool onFile : {false, true}) {
    SCOPED_TRACE(onFile ? "database file" : "in-memory database");
    const AnsiString path = GetTempPath() + "vorlix_sqlcomp_close_sets.dat";
    DeleteFile(path);
    TABSDatabase database(nullptr);
    if (onFile) {
      database.SetDatabaseName("CLOSESETS");
      database.SetDatabaseFileName(path);
      database.CreateDatabase();
    } else {
      database.SetDatabaseName("MEMORY");
    }
    database.Open();
    {
      TABSQuery create(nullptr);
      create.SetDatabaseName(database.GetDatabaseName());
      create.GetSQL()->SetText("create table CLOSESETS_T (a integer)");
      create.ExecSQL();
    }
    TABSQuery query(nullptr);
    query.SetDatabaseName(database.GetDatabaseName());
    query.GetSQL()->SetText("select * from CLOSESETS_T");
    query.Open();
    TABSTable table(nullptr);
    table.SetDatabaseName(database.GetDatabaseName());
    table.SetTableName("CLOSESETS_T");
    table.Open();
    ASSERT_EQ(database.DataSetCount(), 2);
    database.Close();
    EXPECT_FALSE(query.GetActive());
    EXPECT_FALSE(query.GetPrepared());
    EXPECT_FALSE(table.GetActive());
    EXPECT_EQ(database.DataSetCount(), 0);
    // The table reopens on a new connection and the table can go.
    table.Open();
    table.Close();
    database.Open();
    TABSQuery drop(nullptr);
    drop.SetDatabaseName(database.GetDatabaseName());
    drop.GetSQL()->SetText("drop table CLOSESETS_T");
    EXPECT_NO_THROW(drop.ExecSQL());
    drop.UnPrepare();
    database.Close();
    DeleteFile(path);
  }
}

std::vector<AnsiString> ListedDatabases() {
  std::vector<AnsiString> names;
  TCriticalSectionGuard guard(OpenDatabases().Lock);
  for (TABSDatabaseData* data : OpenDatabases().Items) names.push_back(data->DatabaseFileName);
  return names;
}

// The engine starts with "MEMORY" and then "TEMP" listed, and its end frees them with every
// other back end.
TEST(SessionTest, TheEnginesEndFreesEveryDatabaseBackEnd) {
  {
    TABSDatabase memory(nullptr);
    memory.SetDatabaseName("MEMORY");
    TABSQuery query(nullptr);
    query.SetDatabaseName("MEMORY");
    query.GetSQL()->SetText("create table ENGINE_END (a integer)");
    query.ExecSQL();
  }
  EngineShutdown();
  EXPECT_TRUE(ListedDatabases().empty());
  Sessions();  // the engine starts again, with an empty in-memory database
  EXPECT_EQ(ListedDatabases(), (std::vector<AnsiString>{"MEMORY", "TEMP"}));
  TABSDatabase memory(nullptr);
  memory.SetDatabaseName("MEMORY");
  EXPECT_FALSE(memory.TableExists("ENGINE_END"));
}

// Wide-string blocks given to the engine live until its end, which frees them; the next
// start begins with none.
TEST(SessionTest, WideStringBlocksLastUntilTheEnginesEnd) {
  TList& blocks = CalcWideStrings();
  const Integer before = blocks.Count();
  blocks.Add(new WideString(u"kept"));
  Sessions();
  EXPECT_EQ(CalcWideStrings().Count(), before + 1);
  EXPECT_EQ(*static_cast<WideString*>(CalcWideStrings().Last()), u"kept");
  EngineShutdown();
  EXPECT_EQ(CalcWideStrings().Count(), 0);
}

}  // namespace

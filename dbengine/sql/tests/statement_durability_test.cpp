// Every change made outside a transaction is in the file when the statement or the dataset
// operation returns: a new connection runs one change through a query or a table component
// and then either closes or dies at once (no destructor runs, as a kill); a later
// connection reads the change, in single-user and in multi-user files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "platform/data/field.h"

namespace {

constexpr const char* kCreateRules = "CREATE TABLE FilterRule (FilterKind integer, RuleKind integer, Text VARCHAR(20))";

class TStatementDurability : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    tmpl += "/vorlix-statement-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    fileName_ = dir_ + "/Param.Dat";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<TABSDatabase> Connect(bool multiUser) {
    auto db = std::make_unique<TABSDatabase>(nullptr);
    db->SetDatabaseFileName(fileName_);
    db->SetDatabaseName("RULES");
    db->MultiUser = multiUser;
    if (!std::filesystem::exists(fileName_)) db->CreateDatabase();
    db->Open();
    return db;
  }
  static std::unique_ptr<TABSQuery> Query(const AnsiString& sql, bool live = false) {
    auto query = std::make_unique<TABSQuery>(nullptr);
    query->SetDatabaseName("RULES");
    query->SetRequestLive(live);
    query->GetSQL()->SetText(sql);
    return query;
  }
  static void Exec(const AnsiString& sql) { Query(sql)->ExecSQL(); }
  static std::unique_ptr<TABSTable> Table(const AnsiString& name) {
    auto table = std::make_unique<TABSTable>(nullptr);
    table->SetDatabaseName("RULES");
    table->SetTableName(name);
    return table;
  }
  // Rows as "a|b|c;…", or "error N".
  static std::string Select(const AnsiString& sql) {
    try {
      auto query = Query(sql);
      query->Open();
      std::string out;
      for (query->First(); !query->Eof(); query->Next()) {
        if (!out.empty()) out += ";";
        for (Integer i = 0; i < query->FieldCount(); ++i) {
          TField* field = query->Fields()->Fields(i);
          out += (i ? "|" : "") + (field->IsNull() ? std::string("null") : field->GetAsString());
        }
      }
      return out;
    } catch (const EABSException& e) {
      return "error " + std::to_string(e.NativeError);
    }
  }

  std::string dir_;
  AnsiString fileName_;
};

// One change outside a transaction and the query whose answer shows it.
struct TChange {
  const char* name;
  std::function<void()> run;
  const char* check;
  const char* expected;
};

TEST_F(TStatementDurability, AChangeOutsideATransactionOutlivesItsConnection) {
  using T = TStatementDurability;
  constexpr const char* kAll = "select FilterKind, RuleKind, Text from FilterRule order by FilterKind";
  const std::vector<TChange> changes = {
      // Statements through a query.
      {"insert", [] { T::Exec("insert into FilterRule (FilterKind, RuleKind, Text) values (3, 30, 'three')"); }, kAll,
       "1|10|old;2|20|two;3|30|three"},
      {"update", [] { T::Exec("update FilterRule set Text = 'new' where RuleKind = 10"); }, kAll,
       "1|10|new;2|20|two"},
      {"delete", [] { T::Exec("delete from FilterRule where RuleKind = 10"); }, kAll, "2|20|two"},
      {"delete all", [] { T::Exec("delete from FilterRule"); }, kAll, ""},
      {"insert select",
       [] { T::Exec("insert into FilterRule select FilterKind + 10, RuleKind, Text from FilterRule"); }, kAll,
       "1|10|old;2|20|two;11|10|old;12|20|two"},
      {"select into", [] { T::Exec("select * into Copied from FilterRule where RuleKind = 20"); },
       "select * from Copied", "2|20|two"},
      {"select into, live",
       [] { T::Query("select * into Copied from FilterRule where RuleKind = 20", true)->ExecSQL(); },
       "select * from Copied", "2|20|two"},
      {"create table", [] { T::Exec("create table Added (A integer)"); }, "select count(*) from Added", "0"},
      {"create index", [] { T::Exec("create index ByKind on FilterRule (RuleKind)"); },
       "select Text from FilterRule where RuleKind = 20", "two"},
      {"drop table", [] { T::Exec("drop table FilterRule"); }, "select * from FilterRule", "error 10303"},
      {"two statements", [] { T::Exec("update FilterRule set RuleKind = 11 where RuleKind = 10; delete from FilterRule where RuleKind = 20"); },
       kAll, "1|11|old"},
      {"live query edit",
       [] {
         auto q = T::Query("select * from FilterRule where RuleKind = 10", true);
         q->Open();
         q->Edit();
         q->FieldByName("Text")->SetAsString("edited");
         q->Post();
       },
       kAll, "1|10|edited;2|20|two"},
      // Operations of a table component.
      {"table append",
       [] {
         auto t = T::Table("FilterRule");
         t->Open();
         t->Append();
         t->FieldByName("FilterKind")->SetAsInteger(4);
         t->FieldByName("Text")->SetAsString("four");
         t->Post();
       },
       kAll, "1|10|old;2|20|two;4|null|four"},
      {"table edit",
       [] {
         auto t = T::Table("FilterRule");
         t->Open();
         t->Edit();
         t->FieldByName("Text")->SetAsString("edited");
         t->Post();
       },
       kAll, "1|10|edited;2|20|two"},
      {"table delete",
       [] {
         auto t = T::Table("FilterRule");
         t->Open();
         t->Delete();
       },
       kAll, "2|20|two"},
      {"table empty", [] { T::Table("FilterRule")->EmptyTable(); }, kAll, ""},
      {"table create",
       [] {
         auto t = T::Table("Made");
         t->FieldDefs()->Add("A", ftInteger);
         t->CreateTable();
       },
       "select count(*) from Made", "0"},
      {"table add index", [] { T::Table("FilterRule")->AddIndex("ByText", "Text", 0); },
       "select FilterKind from FilterRule where Text = 'two'", "2"},
      {"table delete table", [] { T::Table("FilterRule")->DeleteTable(); }, "select * from FilterRule", "error 10303"},
  };
  // The rules file every change starts from, made once.
  const std::string base = dir_ + "/Base.Dat";
  {
    auto db = Connect(false);
    Exec(kCreateRules);
    Exec("insert into FilterRule (FilterKind, RuleKind, Text) values (1, 10, 'old')");
    Exec("insert into FilterRule (FilterKind, RuleKind, Text) values (2, 20, 'two')");
  }
  std::filesystem::rename(fileName_, base);
  for (const bool multiUser : {false, true})
    for (const bool kill : {false, true})
      for (const TChange& change : changes) {
        SCOPED_TRACE(std::string(change.name) + (multiUser ? ", multi-user" : ", single-user") +
                     (kill ? ", killed after it" : ", closed after it"));
        std::filesystem::copy_file(base, fileName_, std::filesystem::copy_options::overwrite_existing);
        const pid_t child = kill ? fork() : 0;
        ASSERT_GE(child, 0);
        if (child == 0) {
          try {
            auto db = Connect(multiUser);
            change.run();
            if (kill) _exit(0);  // nothing of the connection is closed
          } catch (...) {
            if (kill) _exit(1);
            ADD_FAILURE() << "the change failed";
          }
        } else {
          int status = 0;
          waitpid(child, &status, 0);
          ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change failed";
        }
        auto db = Connect(multiUser);
        EXPECT_EQ(Select(change.check), change.expected);
      }
}

// A statement that fails half way leaves nothing of itself behind: the rows it wrote before
// the failure never reach the file, not even with the next change's commit.
TEST_F(TStatementDurability, AFailedStatementLeavesNothingForTheNextCommit) {
  for (const bool multiUser : {false, true}) {
    SCOPED_TRACE(multiUser ? "multi-user" : "single-user");
    std::filesystem::remove(fileName_);
    {
      auto db = Connect(multiUser);
      Exec(kCreateRules);
      Exec("create unique index ByText on FilterRule (Text)");
      Exec("insert into FilterRule (FilterKind, RuleKind, Text) values (1, 10, 'old')");
      Exec("insert into FilterRule (FilterKind, RuleKind, Text) values (2, 20, 'two')");
    }
    {
      auto db = Connect(multiUser);
      // The second copied row repeats the first one's text.
      EXPECT_THROW(Exec("insert into FilterRule select FilterKind + 10, RuleKind, 'dup' from FilterRule"),
                   EABSException);
      Exec("insert into FilterRule (FilterKind, RuleKind, Text) values (5, 50, 'five')");
    }
    auto db = Connect(multiUser);
    EXPECT_EQ(Select("select FilterKind, Text from FilterRule order by FilterKind"), "1|old;2|two;5|five");
  }
}

}  // namespace

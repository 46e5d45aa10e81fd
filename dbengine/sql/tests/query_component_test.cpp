// The query component as the rule store uses it: a database file made and opened through
// TABSDatabase, its table created, filled, queried and edited through TABSQuery inside
// transactions, and what another process sees of it afterwards; plus the query's own
// contract (preparing, parameters, rows affected, read-only results, layouts).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/engine_registration.h"
#include "platform/classes/filer.h"
#include "platform/data/field.h"

namespace {

constexpr const char* kCreateRules =
    "CREATE TABLE FilterRule (\r\nFilterKind integer Default 0,RuleKind integer Default 0,\r\nText VARCHAR(20)\r\n);";

Integer CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EABSException& e) {
    return e.NativeError;
  }
  return 0;
}

// Rows of an open query as "kind|rule|text;…" in the order the engine returns them.
std::string Rows(TABSQuery& query) {
  std::string out;
  query.First();
  while (!query.Eof()) {
    if (!out.empty()) out += ";";
    for (Integer i = 0; i < query.FieldCount(); ++i) {
      if (i) out += "|";
      TField* field = query.Fields()->Fields(i);
      out += field->IsNull() ? std::string("null") : field->GetAsString();
    }
    query.Next();
  }
  return out;
}

// A rule database file in a fresh directory, connected as the rule store connects.
class TRuleStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-query-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    fileName_ = dir_ + "/Param.Dat";
    db_ = Connect("DBQuery");
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A database component named name on the file, created when missing, connected.
  std::unique_ptr<TABSDatabase> Connect(const AnsiString& name) {
    auto db = std::make_unique<TABSDatabase>(nullptr);
    db->SetDatabaseFileName(fileName_);
    db->SetDatabaseName(name);
    if (!std::filesystem::exists(fileName_)) db->CreateDatabase();
    db->Open();
    return db;
  }
  std::unique_ptr<TABSQuery> Query(const AnsiString& sql, bool live = false) {
    auto query = std::make_unique<TABSQuery>(nullptr);
    query->SetDatabaseName(db_->GetDatabaseName());
    query->SetRequestLive(live);
    query->GetSQL()->SetText(sql);
    return query;
  }
  void Exec(const AnsiString& sql) { Query(sql)->ExecSQL(); }
  std::string Select(const AnsiString& sql) {
    auto query = Query(sql);
    query->Open();
    return Rows(*query);
  }

  std::string dir_;
  AnsiString fileName_;
  std::unique_ptr<TABSDatabase> db_;
};

TEST_F(TRuleStore, RulesCommittedThroughQueriesReachAnotherProcessAndRolledBackOnesDoNot) {
  ASSERT_FALSE(db_->TableExists("filterrule"));
  Query(kCreateRules, true)->ExecSQL();
  ASSERT_TRUE(db_->TableExists("FILTERRULE"));

  // One rule of every kind in every filter, in one committed transaction.
  db_->StartTransaction();
  auto insert = Query("insert into FilterRule (FilterKind, RuleKind, Text) values (:f, :r, :t)");
  for (Integer filter = 0; filter < 8; ++filter)
    for (Integer kind = 0; kind < 4; ++kind) {
      insert->GetParams()->ParamByName("f")->SetAsInteger(filter);
      insert->GetParams()->ParamByName("r")->SetAsInteger(kind);
      insert->GetParams()->ParamByName("t")->SetAsString("r" + std::to_string(filter) + std::to_string(kind));
      insert->ExecSQL();
      EXPECT_EQ(insert->RowsAffected(), 1);
    }
  db_->Commit(true);

  // The editor's road: a live query of one filter, a new row takes the filter's kind.
  db_->StartTransaction();
  auto rules = Query("select * from FilterRule where FilterKind=2", true);
  rules->OnNewRecord = [](TDataSet* d) { d->FieldByName("FilterKind")->SetAsInteger(2); };
  rules->Open();
  EXPECT_FALSE(rules->GetReadOnly());
  EXPECT_EQ(Rows(*rules), "2|0|r20;2|1|r21;2|2|r22;2|3|r23");
  rules->Append();
  rules->FieldByName("RuleKind")->SetAsInteger(1);
  rules->FieldByName("Text")->SetAsString("kept");
  rules->Post();
  rules->First();
  rules->Edit();
  rules->FieldByName("Text")->SetAsString("r20-edited");
  rules->Post();
  rules->Close();
  db_->Commit(true);

  // Changes that are rolled back: by statements and through the live query.
  Exec("START TRANSACTION");
  Exec("delete from FilterRule where FilterKind=3");
  Exec("insert into FilterRule (FilterKind, RuleKind, Text) values (2, 0, 'dropped')");
  rules->Open();
  rules->Append();
  rules->FieldByName("Text")->SetAsString("dropped too");
  rules->Post();
  rules->Close();
  Exec("ROLLBACK");
  EXPECT_EQ(Select("select count(*) from FilterRule where FilterKind=3"), "4");
  Exec("START TRANSACTION; update FilterRule set RuleKind=3 where Text='kept'; COMMIT");
  rules.reset();
  insert.reset();
  db_.reset();

  const std::string expected = "2|0|r20-edited;2|1|r21;2|2|r22;2|3|r23;2|3|kept";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    std::string seen;
    try {
      db_ = Connect("DBChild");
      seen = Select("select * from FilterRule where FilterKind=2") + "#" +
             Select("select count(*) from FilterRule");
      db_.reset();
    } catch (const std::exception& e) {
      seen = std::string("failed: ") + e.what();
    }
    _exit(write(pipeFds[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string seen;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(seen, expected + "#33");
}

TEST_F(TRuleStore, ParametersComeFromTheTextAndKeepTheirValuesAcrossChanges) {
  TABSQuery query(nullptr);
  query.GetSQL()->SetText("select * from t where a = :a and b = \":\" and c = :c");
  ASSERT_EQ(query.GetParams()->Count(), 2);
  EXPECT_EQ(query.GetParams()->Items(0)->Name, "a");
  EXPECT_EQ(query.GetParams()->Items(1)->Name, "c");
  query.GetParams()->ParamByName("c")->SetAsInteger(7);
  query.GetSQL()->SetText("select :c, :d");
  ASSERT_EQ(query.GetParams()->Count(), 2);
  EXPECT_EQ(query.GetParams()->ParamByName("c")->GetAsInteger(), 7);
  EXPECT_TRUE(query.GetParams()->ParamByName("d")->IsNull());
  query.SetParamCheck(false);
  query.GetSQL()->SetText("select :x");
  EXPECT_EQ(query.GetParams()->Count(), 2);
  EXPECT_EQ(query.GetText(), query.GetSQL()->GetText());
}

TEST_F(TRuleStore, PreparingOpeningAndRowsAffectedFollowTheQueryState) {
  Exec(kCreateRules);
  Exec("insert into FilterRule (FilterKind, Text) values (1, 'a'), (1, 'b'), (2, 'c')");

  auto query = Query("x");
  EXPECT_EQ(CodeOf([&] { query->Prepare(); }), 30142);
  EXPECT_FALSE(query->GetPrepared());
  query->GetSQL()->Clear();
  EXPECT_EQ(CodeOf([&] { query->ExecSQL(); }), 20034);

  query->GetSQL()->SetText("update FilterRule set RuleKind = 2 where FilterKind = 1");
  EXPECT_EQ(query->RowsAffected(), -1);
  query->ExecSQL();
  EXPECT_TRUE(query->GetPrepared());
  EXPECT_EQ(query->RowsAffected(), 2);
  query->UnPrepare();
  EXPECT_EQ(query->RowsAffected(), 2);

  // A result without RequestLive is read-only; changing the text closes the query.
  query->GetSQL()->SetText("select Text from FilterRule order by Text");
  query->Open();
  EXPECT_TRUE(query->GetReadOnly());
  EXPECT_FALSE(query->CanModify());
  EXPECT_EQ(Rows(*query), "a;b;c");
  EXPECT_THROW(query->ExecSQL(), std::exception);
  EXPECT_EQ(CodeOf([&] { query->Prepare(); }), 30141);
  Exec("insert into FilterRule (Text) values ('d')");
  query->Refresh();  // a read-only result runs again
  EXPECT_EQ(Rows(*query), "a;b;c;d");
  query->GetSQL()->SetText("select count(*) from FilterRule");
  EXPECT_FALSE(query->GetActive());
  EXPECT_FALSE(query->GetPrepared());
  query->Open();
  EXPECT_EQ(Rows(*query), "4");

  // A failing statement leaves the query closed, and the database usable.
  query->Close();
  query->GetSQL()->SetText("select * from Missing");
  EXPECT_NE(CodeOf([&] { query->Open(); }), 0);
  EXPECT_FALSE(query->GetActive());
  EXPECT_EQ(Select("select count(*) from FilterRule"), "4");
}

TEST_F(TRuleStore, AQueryOnAReadOnlyDatabaseIsReadOnlyEvenWhenLive) {
  Exec(kCreateRules);
  db_->Close();
  db_->ReadOnly = true;
  db_->Open();
  auto query = Query("select * from FilterRule", true);
  query->Open();
  EXPECT_TRUE(query->GetReadOnly());
}

// A provider runs statements on the query's database: rows affected, or an open result.
TEST_F(TRuleStore, ProviderStatementsRunOnTheQuerysDatabase) {
  Exec(kCreateRules);
  auto query = Query("select * from FilterRule");
  TParams params;
  params.CreateParam(ftString, "t", ptInput)->SetAsString("p");
  EXPECT_EQ(query->PSExecuteStatement("insert into FilterRule (Text) values (:t), ('q')", &params), 2);
  TDataSet* result = nullptr;
  EXPECT_EQ(query->PSExecuteStatement("select Text from FilterRule where Text = :t", &params, &result), 0);
  ASSERT_NE(result, nullptr);
  std::unique_ptr<TDataSet> owned(result);
  EXPECT_EQ(result->FieldByName("Text")->GetAsString(), "p");
}

// LASTAUTOINC reads the value this connection last gave, through the query's database.
TEST_F(TRuleStore, LastAutoincReadsTheTableOfTheQuerysDatabase) {
  Exec("CREATE TABLE Ids (ID AUTOINC(INTEGER, INCREMENT 5, STARTVALUE 10), Name VARCHAR(10))");
  Exec("insert into Ids (Name) values ('a'), ('b')");
  EXPECT_EQ(Select("select ID from Ids where ID = LASTAUTOINC(Ids, ID)"), "20");
  auto query = Query("select LASTAUTOINC(Ids, Missing)");
  EXPECT_EQ(CodeOf([&] { query->Open(); }), 30337);
}

// Results that need a table of their own are made in the temporary database and go with
// the query's statements.
TEST_F(TRuleStore, ResultTablesLiveInTheTemporaryDatabase) {
  Exec(kCreateRules);
  Exec("insert into FilterRule (FilterKind, Text) values (1, 'b'), (1, 'a')");
  auto tableCount = [](const AnsiString& database) {
    TABSDatabase session(nullptr);
    session.SetDatabaseName(database);
    TStringList names;
    session.GetTableNames(names);
    return names.Count();
  };
  const Integer before = tableCount("TEMP");
  auto query = Query("select Text from FilterRule order by Text");
  query->Open();
  EXPECT_EQ(Rows(*query), "a;b");
  EXPECT_GT(tableCount("TEMP"), before);
  EXPECT_EQ(tableCount("MEMORY"), 0);
  query->UnPrepare();
  EXPECT_EQ(tableCount("TEMP"), before);
}

TEST(QueryLayoutTest, SQLAndParametersSurviveAWriteAndARead) {
  RegisterEngineComponents();
  TABSQuery original(nullptr);
  original.SetName("Rules");
  original.SetDatabaseName("DB1");
  original.SetRequestLive(true);
  original.GetSQL()->SetText("select * from FilterRule\nwhere FilterKind = :kind");
  original.GetParams()->ParamByName("kind")->SetDataType(ftInteger);
  TWriter writer;
  const AnsiString text = writer.WriteRootComponent(&original);
  TReader reader(text, "query");
  std::unique_ptr<TComponent> read = reader.ReadRootComponent();
  auto* copy = dynamic_cast<TABSQuery*>(read.get());
  ASSERT_NE(copy, nullptr) << text;
  EXPECT_EQ(copy->GetSQL()->GetText(), original.GetSQL()->GetText());
  EXPECT_TRUE(copy->GetRequestLive());
  EXPECT_EQ(copy->GetDatabaseName(), "DB1");
  ASSERT_EQ(copy->GetParams()->Count(), 1);
  EXPECT_EQ(copy->GetParams()->Items(0)->GetDataType(), ftInteger);
}

}  // namespace

namespace {

// A query whose definitions cannot be read once its statements have run.
class TDefinitionsFailQuery : public TABSQuery {
 public:
  using TABSQuery::TABSQuery;

 protected:
  void InternalInitFieldDefs() override {
    TABSQuery::InternalInitFieldDefs();
    throw EABSException(20001, "Error creating table handle");
  }
};

TEST_F(TRuleStore, AFailureAfterTheResultCursorWasMadeLeavesNothingAttached) {
  Exec(kCreateRules);
  TDefinitionsFailQuery query(nullptr);
  query.SetDatabaseName(db_->GetDatabaseName());
  query.GetSQL()->SetText("select Text from FilterRule");
  for (const std::function<void()>& fail : std::vector<std::function<void()>>{
           [&] { query.FieldDefs()->Update(); },  // the definitions looked at while closed
           [&] { query.Open(); }}) {
    EXPECT_THROW(fail(), EABSException);
    EXPECT_FALSE(query.GetActive());
    EXPECT_EQ(query.Cursor(), nullptr);
    EXPECT_TRUE(query.GetPrepared());  // only the statements still hold the database
  }
  query.UnPrepare();
  EXPECT_EQ(query.Database(), nullptr);
}

}  // namespace

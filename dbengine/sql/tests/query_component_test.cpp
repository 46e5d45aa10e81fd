// The query component as the rule store uses it: a database file made and opened through
// TABSDatabase, its table created, filled, queried and edited through TABSQuery inside
// transactions, and what another process sees of it afterwards; plus the query's own
// contract (preparing, parameters, rows affected, read-only results, layouts).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/engine_registration.h"
#include "platform/classes/filer.h"
#include "platform/data/data_source.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/data/index_defs.h"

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
  EXPECT_EQ(query->ReadOnlyText(), "Dataset is in read only mode") << "the words a control tells the user";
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

// Reading a closed query's definitions runs it; that result must not stand in for the
// rows of a later Open.
TEST_F(TRuleStore, DefinitionsReadWhileClosedDoNotKeepAStaleResult) {
  Exec(kCreateRules);
  Exec("insert into FilterRule (FilterKind, Text) values (1, 'a')");
  auto query = Query("select Text from FilterRule");
  query->FieldDefs()->Update();
  EXPECT_EQ(query->FieldDefs()->Count(), 1);
  EXPECT_EQ(query->Cursor(), nullptr);
  Exec("insert into FilterRule (FilterKind, Text) values (2, 'b')");
  query->Open();
  EXPECT_EQ(query->GetRecordCount(), 2);
}

// A detail query takes its parameters from its master's current record and runs again
// whenever the master opens or moves; a parameter given a value of its own keeps it.
TEST_F(TRuleStore, ADetailQueryFollowsItsMastersRecord) {
  Exec(kCreateRules);
  Exec("insert into FilterRule (FilterKind, Text) values (1, 'a'), (1, 'b'), (2, 'c'), (3, 'd')");
  Exec("CREATE TABLE Kinds (FilterKind integer, Name VARCHAR(10))");
  Exec("insert into Kinds values (1, 'one'), (2, 'two'), (3, 'three'), (NULL, 'none')");
  TABSTable kinds(nullptr);
  kinds.SetDatabaseName(db_->GetDatabaseName());
  kinds.SetTableName("Kinds");
  TDataSource source(nullptr);
  source.SetDataSet(&kinds);
  auto detail = Query("select Text from FilterRule where FilterKind = :FilterKind order by Text");
  detail->SetDataSource(&source);
  kinds.Open();
  detail->Open();
  Integer opens = 0;
  detail->AfterOpen = [&](TDataSet*) { ++opens; };
  const std::pair<const char*, const char*> expected[] = {{"one", "a;b"}, {"two", "c"}, {"three", "d"}, {"none", ""}};
  for (const auto& [kind, rows] : expected) {
    EXPECT_EQ(kinds.FieldByName("Name")->GetAsString(), kind);
    EXPECT_EQ(Rows(*detail), rows) << kind;
    if (std::string(kind) != "none") kinds.Next();
  }
  EXPECT_EQ(opens, 3);  // once per move
  EXPECT_EQ(detail->GetParams()->ParamByName("FilterKind")->GetDataType(), ftInteger);  // a null master value
  EXPECT_FALSE(detail->GetParams()->ParamByName("FilterKind")->GetBound());

  // The master's fields and the query's fields named like a parameter pair up.
  std::vector<TField*> masterFields, detailFields;
  detail->GetDetailLinkFields(masterFields, detailFields);
  ASSERT_EQ(masterFields.size(), 1u);
  EXPECT_EQ(masterFields[0], kinds.FieldByName("FilterKind"));
  EXPECT_TRUE(detailFields.empty());  // the query shows no field of that name

  // Closing and reopening the master runs the query for its first record again.
  kinds.Close();
  kinds.Open();
  EXPECT_EQ(Rows(*detail), "a;b");
  // A value given by the application is bound and wins over the master's.
  detail->Close();
  detail->GetParams()->ParamByName("FilterKind")->SetAsInteger(2);
  detail->Open();
  EXPECT_EQ(Rows(*detail), "c");
  detail->SetDataSource(nullptr);
  kinds.Next();
  EXPECT_EQ(Rows(*detail), "c");
}

TEST_F(TRuleStore, ACircularMasterChainIsRefused) {
  Exec(kCreateRules);
  auto first = Query("select * from FilterRule where FilterKind = :FilterKind");
  auto second = Query("select * from FilterRule where FilterKind = :FilterKind");
  TDataSource ofFirst(nullptr), ofSecond(nullptr);
  ofFirst.SetDataSet(first.get());
  ofSecond.SetDataSet(second.get());
  first->SetDataSource(&ofSecond);
  EXPECT_THROW(second->SetDataSource(&ofFirst), EDatabaseError);  // second -> first -> second
  EXPECT_EQ(second->GetDataSource(), nullptr);
  EXPECT_THROW(first->SetDataSource(&ofFirst), EDatabaseError);  // onto itself
  EXPECT_EQ(first->GetDataSource(), &ofSecond);
  try {
    second->SetDataSource(&ofFirst);
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Circular datalinks are not allowed"), std::string::npos);
  }
}

// What a provider learns from the text: the one table it works on, and the ORDER BY.
TEST_F(TRuleStore, TheTextGivesTheProviderItsTableAndItsOrder) {
  const std::pair<const char*, const char*> tables[] = {
      {"select * from FilterRule where FilterKind = 1", "FilterRule"},
      {"SELECT Text FROM \"Filter Rule\" r ORDER BY Text", "Filter Rule"},
      {"select * from db.FilterRule as r", "db.FilterRule"},
      {"select (select count(*) from B) from A", "A"},
      {"select * from A, B", ""},
      {"select * from A join B on A.x = B.x", ""},
      {"select * from A a left outer join B b on a.x = b.x", ""},
      {"select * from (select * from A) s", ""},
      {"insert into Target values (1)", "Target"},
      {"update Rules set Text = 'from X'", "Rules"},
      {"delete from Rules where 1 = 0", "Rules"},
      {"create table T (a integer)", ""},
  };
  for (const auto& [sql, table] : tables) EXPECT_EQ(Query(sql)->PSGetTableName(), table) << sql;

  Exec(kCreateRules);
  struct OrderCase {
    const char* sql;
    const char* fields;  // nullptr: no order
    const char* desc;
  } orders[] = {
      {"select * from FilterRule", nullptr, ""},
      {"select * from FilterRule order by Text", "Text", ""},
      {"select * from FilterRule r order by r.FilterKind desc, Text asc", "FilterKind;Text", "FilterKind"},
      {"select Text, RuleKind from FilterRule order by 2 DESC, 1", "RuleKind;Text", "RuleKind"},
      {"select Text from FilterRule where Text in (select Text from FilterRule order by Text) order by 1", "Text", ""},
      {"select Text from FilterRule order by 5", nullptr, ""},  // (unopened) no fifth field
  };
  for (const OrderCase& c : orders) {
    auto query = Query(c.sql);
    if (c.fields != nullptr) query->Open();
    std::unique_ptr<TIndexDef> order(query->PSGetDefaultOrder());
    if (c.fields == nullptr) {
      EXPECT_EQ(order, nullptr) << c.sql;
      continue;
    }
    ASSERT_NE(order, nullptr) << c.sql;
    EXPECT_EQ(order->Fields, c.fields) << c.sql;
    EXPECT_EQ(order->DescFields, c.desc) << c.sql;
  }
}

TEST(QueryLayoutTest, TheDataBlockIsKeptAsReadUntilTheTextChanges) {
  RegisterEngineComponents();
  const AnsiString layout =
      "object Rules: TABSQuery\n"
      "  DatabaseName = 'DB1'\n"
      "  SQL.Strings = (\n"
      "    'select * from FilterRule')\n"
      "  Data = {0102ABFF00}\n"
      "end\n";
  TReader reader(layout, "query");
  std::unique_ptr<TComponent> read = reader.ReadRootComponent();
  auto* query = dynamic_cast<TABSQuery*>(read.get());
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->DataBlock(), (std::vector<Byte>{0x01, 0x02, 0xAB, 0xFF, 0x00}));
  TWriter writer;
  const AnsiString written = writer.WriteRootComponent(query);
  EXPECT_NE(written.find("Data = {"), AnsiString::npos) << written;
  EXPECT_NE(written.find("0102ABFF00}"), AnsiString::npos) << written;
  query->GetSQL()->SetText("select Text from FilterRule");
  EXPECT_TRUE(query->DataBlock().empty());
  TWriter again;
  EXPECT_EQ(again.WriteRootComponent(query).find("Data ="), AnsiString::npos);
}

// LASTAUTOINC opens its table once, when the statement is parsed, and keeps it open while
// the result lives: one more dataset on the database, not one per row read.
TEST_F(TRuleStore, LastAutoincKeepsItsTableOpenWhileTheResultLives) {
  Exec("CREATE TABLE Ids (ID AUTOINC(INTEGER, INCREMENT 5, STARTVALUE 10), Name VARCHAR(10))");
  Exec("insert into Ids (Name) values ('a'), ('b'), ('c')");
  const Integer before = db_->DataSetCount();
  auto query = Query("select Name, LASTAUTOINC(Ids, ID) as Latest from Ids");
  query->Open();
  EXPECT_EQ(Rows(*query), "a|25;b|25;c|25");
  EXPECT_EQ(db_->DataSetCount(), before + 2);  // the query and the table its node holds open
  query->UnPrepare();
  EXPECT_EQ(db_->DataSetCount(), before);
  // Values given later in the connection are read through the table held open.
  Exec("insert into Ids (Name) values ('d')");
  query->Open();
  EXPECT_EQ(Rows(*query), "a|30;b|30;c|30;d|30");
  // Closing the database closes the held table with the query; opening again works.
  db_->Close();
  db_->Open();
  EXPECT_EQ(Select("select ID from Ids where ID = LASTAUTOINC(Ids, ID)"), "30");
}

// A live query of one filter walked row by row (without a count first) agrees, row for row,
// with a walk of the whole table that skips the other filters' rows, while rows ahead of it
// are deleted, changed into and out of the filter, changed in place and added by statements,
// and rows are edited and deleted through it; a row appended through it is then walked in
// its place. The walk goes far enough for rows to be read many at a time.
TEST_F(TRuleStore, ALiveFilteredWalkSeesEveryChangeAheadOfIt) {
  Exec("CREATE TABLE T (ID integer, K integer, S VARCHAR(20))");
  db_->StartTransaction();
  auto insert = Query("insert into T (ID, K, S) values (:i, :k, :s)");
  for (Integer i = 0; i < 2000; ++i) {
    insert->GetParams()->ParamByName("i")->SetAsInteger(i);
    insert->GetParams()->ParamByName("k")->SetAsInteger(i % 4 == 2 ? 0 : 1);
    insert->GetParams()->ParamByName("s")->SetAsString("s" + std::to_string(i));
    insert->ExecSQL();
  }
  db_->Commit(true);
  auto live = Query("select * from T where K=1", true);
  live->Open();
  TABSTable whole(nullptr);
  whole.SetDatabaseName(db_->GetDatabaseName());
  whole.SetTableName("T");
  whole.Open();
  auto rowOf = [](TDataSet& d) { return d.FieldByName("ID")->GetAsString() + "|" + d.FieldByName("S")->GetAsString(); };
  auto skipOthers = [&] {
    while (!whole.Eof() && whole.FieldByName("K")->GetAsInteger() != 1) whole.Next();
  };
  // Some changes are followed by a count, as a grid showing the query would make, which
  // rebuilds what the query knows of its rows.
  auto exec = [&](const char* sql, bool counted = false) {
    Exec(sql);
    if (counted) live->GetRecordCount();
    return false;
  };
  // By position in the walk; true when the change moved the live query itself.
  const std::map<int, std::function<bool()>> changes = {
      {5, [&] { return exec("delete from T where ID in (7, 8, 60, 61)", true); }},  // just ahead, past a batch
      {10, [&] { return exec("update T set K=0 where ID=12 or ID=300"); }},   // out of the filter
      {11, [&] { return exec("update T set K=1 where ID=14 or ID=302"); }},   // into it
      {20,
       [&] {
         live->Edit();
         live->FieldByName("S")->SetAsString("edited");
         live->Post();
         return false;
       }},
      {30,
       [&] {
         live->Delete();
         return true;
       }},
      {40, [&] { return exec("insert into T (ID, K, S) values (5000, 1, 'added')", true); }},
      {42,
       [&] {
         live->Edit();  // out of the filter through the query itself, which leaves the row
         live->FieldByName("K")->SetAsInteger(0);
         live->Post();
         return true;
       }},
      {45, [&] { return exec("update T set S='changed' where ID=47 or ID=1500", true); }},  // in place
      {700, [&] { return exec("delete from T where ID >= 950 and ID < 960"); }},
  };
  std::vector<std::string> walked, expected;
  live->First();
  whole.First();
  skipOthers();
  for (int at = 0; !live->Eof() || !whole.Eof(); ++at) {
    ASSERT_EQ(live->Eof(), whole.Eof()) << "at row " << at;
    walked.push_back(rowOf(*live));
    expected.push_back(rowOf(whole));
    const auto change = changes.find(at);
    if (change == changes.end() || !change->second()) live->Next();
    whole.Next();
    skipOthers();
  }
  EXPECT_EQ(walked, expected);
  EXPECT_GT(walked.size(), 1400u);
  EXPECT_NE(std::find(walked.begin(), walked.end(), "1500|changed"), walked.end());

  live->Append();
  live->FieldByName("ID")->SetAsInteger(6000);
  live->FieldByName("K")->SetAsInteger(1);
  live->FieldByName("S")->SetAsString("appended");
  live->Post();
  expected.clear();
  for (whole.First(), skipOthers(); !whole.Eof(); whole.Next(), skipOthers()) expected.push_back(rowOf(whole));
  walked.clear();
  for (live->First(); !live->Eof(); live->Next()) walked.push_back(rowOf(*live));
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), "6000|appended"), 1);

  // Every row edited through the query on the way (in a transaction, as the rule editor
  // edits): each is met once, in its place.
  std::vector<std::string> met;
  db_->StartTransaction();
  for (live->First(); !live->Eof(); live->Next()) {
    met.push_back(rowOf(*live));
    live->Edit();
    live->FieldByName("S")->SetAsString("e" + live->FieldByName("ID")->GetAsString());
    live->Post();
  }
  db_->Commit(true);
  EXPECT_EQ(met, walked);
  std::vector<std::string> edited;
  for (whole.First(), skipOthers(); !whole.Eof(); whole.Next(), skipOthers()) {
    const std::string id = whole.FieldByName("ID")->GetAsString();
    edited.push_back(whole.FieldByName("S")->GetAsString() == "e" + id ? "edited" : id);
  }
  EXPECT_EQ(edited, std::vector<std::string>(walked.size(), "edited"));

  // A row edited out of the filter through the query is gone from its next walk.
  live->First();
  const std::string left = rowOf(*live);
  live->Edit();
  live->FieldByName("K")->SetAsInteger(0);
  live->Post();
  expected.clear();
  for (whole.First(), skipOthers(); !whole.Eof(); whole.Next(), skipOthers()) expected.push_back(rowOf(whole));
  walked.clear();
  for (live->First(); !live->Eof(); live->Next()) walked.push_back(rowOf(*live));
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(walked.size(), met.size() - 1);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), left), 0);
}

// BLOB and graphic parameters carry bytes, zero bytes included: inserted and selected back
// whole, on both back ends.
class TBlobParams : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-blobparam-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    db_ = std::make_unique<TABSDatabase>(nullptr);
    if (GetParam()) {
      db_->SetDatabaseFileName(dir_ + "/b.dat");
      db_->SetDatabaseName("DBBlobParams");
      db_->CreateDatabase();
    } else {
      db_->SetDatabaseName("MEMORY");
    }
    db_->Open();
  }
  void TearDown() override {
    try {
      Query("drop table BP")->ExecSQL();
    } catch (...) {
      // Not made when the test failed early.
    }
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::unique_ptr<TABSQuery> Query(const AnsiString& sql) {
    auto query = std::make_unique<TABSQuery>(nullptr);
    query->SetDatabaseName(db_->GetDatabaseName());
    query->GetSQL()->SetText(sql);
    return query;
  }
  std::string dir_;
  std::unique_ptr<TABSDatabase> db_;
};

TEST_P(TBlobParams, BytesWithZerosRoundTripWhole) {
  Query("create table BP (a integer, b blob)")->ExecSQL();
  const AnsiString bytes("ab\0c\0\xff", 6);
  const AnsiString other("ab", 2);  // what a cut at the first zero byte would leave
  for (const TFieldType type : {ftBlob, ftGraphic}) {
    SCOPED_TRACE(type == ftBlob ? "ftBlob" : "ftGraphic");
    Query("delete from BP")->ExecSQL();
    auto insert = Query("insert into BP (a, b) values (:a, :b)");
    for (const auto& [a, value] : {std::pair{1, bytes}, std::pair{2, other}}) {
      insert->GetParams()->ParamByName("a")->SetAsInteger(a);
      insert->GetParams()->ParamByName("b")->SetAsBlob(value);
      insert->GetParams()->ParamByName("b")->SetDataType(type);
      insert->ExecSQL();
    }
    auto select = Query("select b from BP where a = 1");
    select->Open();
    EXPECT_EQ(select->Fields()->Fields(0)->GetAsString(), bytes);
    select->Close();

    // A BLOB parameter selected as a value beside a parameterised condition keeps its bytes.
    auto where = Query("select a, :b from BP where a = :a");
    where->GetParams()->ParamByName("b")->SetAsBlob(bytes);
    where->GetParams()->ParamByName("b")->SetDataType(type);
    where->GetParams()->ParamByName("a")->SetAsInteger(1);
    where->Open();
    std::vector<std::pair<Integer, AnsiString>> rows;
    for (where->First(); !where->Eof(); where->Next())
      rows.push_back({where->Fields()->Fields(0)->GetAsInteger(), where->Fields()->Fields(1)->GetAsString()});
    EXPECT_EQ(rows, (std::vector<std::pair<Integer, AnsiString>>{{1, bytes}}));
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, TBlobParams, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

}  // namespace

// A restructure of a table on a database file (ALTER TABLE ... ADD, MODIFY, DROP, and the
// table component's RestructureTable) is one change of the file: a power loss or a kill at
// any of its file calls leaves the table as it was or as it became, with every row, memo,
// BLOB and index, and no other table. The file calls of the restructure alone are recorded;
// for every cut point the crash images (crash_images.h: what was flushed and none, all, the
// last, or a random subset of the later calls) must open to one of the two states.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/storage/tests/crash_images.h"
#include "dbengine/storage/tests/file_fault_support.h"

namespace {

constexpr Integer kRows = 200;

// A connection to the file at path; a failed statement answers with its message too.
struct TConnection : TSQLFileConnection {
  explicit TConnection(const std::string& path, bool multiUser = false)
      : TSQLFileConnection(path, "RESTRUCTURE", false, multiUser) {}
  std::string Run(const std::string& sql) {
    const std::string result = TSQLFileConnection::Run(sql);
    return result.rfind("error ", 0) == 0 ? result + " " + message : result;
  }
  // The tables, then Big's fields with their types and sizes and its indexes.
  std::string Structure() {
    TStringList names;
    session.GetTableNames(names);
    std::string out = "tables:";
    for (Integer i = 0; i < names.Count(); ++i) out += " " + std::string(names.Strings(i));
    if (!session.TableExists("Big")) return out;
    TABSLocalCursor cursor;
    cursor.Session = &session;
    cursor.TableName = "Big";
    TABSFieldDefs fields;
    TABSIndexDefs indexes;
    TABSConstraintDefs constraints;
    cursor.Open(fields, indexes, constraints);
    cursor.LoadStructure();
    out += "; fields:";
    for (Integer i = 0; i < cursor.FieldDefs.Count(); ++i) {
      const TABSFieldDef* f = cursor.FieldDefs.GetFieldDef(i);
      out += " " + std::string(f->Name) + ":" + std::to_string(f->AdvancedType) + "/" + std::to_string(f->Size);
    }
    out += "; indexes:";
    for (Integer i = 0; i < cursor.IndexDefs.Count(); ++i) out += " " + std::string(cursor.IndexDefs.GetIndexDef(i)->Name);
    cursor.Close();
    return out;
  }
};

// What a new connection finds in the file at path: the tables and Big's structure, every
// row (memo and BLOB lengths and sums of their bytes stand for their contents), a lookup
// through the index on Name and whether the file takes a new row.
std::string StateOf(const std::string& path) {
  if (!std::filesystem::exists(path)) return "no file";
  try {
    TConnection c(path);
    if (c.session.NeedsRepair) return "needs repair";
    std::string state = c.Structure();
    state += "\nrows: " + c.Run("SELECT * FROM Big ORDER BY ID");
    state += "\nby index: " + c.Run("SELECT ID FROM Big WHERE Name = 'name 57'");
    state += "\ncount: " + c.Run("SELECT COUNT(*) FROM Big WHERE Name >= 'name 1'");
    if (c.session.TableExists("BigCopy"))
      state += "\ncopy: " + c.Run("SELECT COUNT(*), SUM(ID), SUM(LENGTH(Note)), SUM(LENGTH(Pic)) FROM BigCopy");
    return state;
  } catch (const EABSException& e) {
    return "error " + std::to_string(e.NativeError) + " " + std::string(e.Message);
  }
}

std::string Row(Integer id) {
  const std::string memo(static_cast<std::size_t>(300 + id * 13 % 900), static_cast<char>('a' + id % 26));
  std::string blob;
  for (Integer k = 0; k < 40 + id % 70; ++k) blob += static_cast<char>('A' + (id + k) % 26);
  return "(" + std::to_string(id) + ", 'name " + std::to_string(id) + "', " + std::to_string(id * 7) + ", '" + memo +
         "', '" + blob + "')";
}

struct TCase {
  const char* name;
  const char* statement;
  bool multiUser = false;
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class TRestructureDurability : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-restructure-XXXXXX";
    root_ = mkdtemp(tmpl.data());
    std::filesystem::create_directory(root_ + "/writer");
    std::filesystem::create_directory(root_ + "/image");
    TABSLocalSession creator;
    creator.DatabaseName = "RESTRUCTURE";
    creator.DatabaseFileName = Writer();
    creator.CreateDatabase();
    TConnection c(Writer());
    ASSERT_EQ(c.Run("CREATE TABLE Big (ID INTEGER, Name VARCHAR(30), Num INTEGER, Note MEMO, Pic BLOB)"), "-");
    ASSERT_EQ(c.Run("CREATE INDEX IX_Name ON Big (Name)"), "-");
    for (Integer id = 1; id <= kRows; ++id) ASSERT_EQ(c.Run("INSERT INTO Big VALUES " + Row(id)), "-");
    // A second table the restructure must leave alone.
    ASSERT_EQ(c.Run("CREATE TABLE Other (K INTEGER); INSERT INTO Other VALUES (5)"), "-");
  }
  void TearDown() override {
    InstallFileFaults(nullptr);
    std::filesystem::remove_all(root_);
  }
  std::string Writer() const { return root_ + "/writer/Param.Dat"; }

  // Records the file calls of change (run on a fresh connection) and opens the crash image
  // of every cut point; each must hold the state before the change or after it.
  void EveryCutLeavesOneOfTheTwoStates(const std::function<void(TConnection&)>& change, bool multiUser = false) {
    const std::string before = StateOf(Writer());
    ASSERT_NE(before.find("rows: 1|name 1|7|"), std::string::npos) << before;
    TCrashRecorder recorder(root_ + "/writer");
    {
      TConnection c(Writer(), multiUser);
      InstallFileFaults(&recorder);
      change(c);
      InstallFileFaults(nullptr);
    }
    ASSERT_FALSE(HasFatalFailure());
    const std::string after = StateOf(Writer());
    ASSERT_NE(after, before);
    ASSERT_EQ(after.find("TmpTableForAlter"), std::string::npos) << after;
    ASSERT_EQ(after.find("OLD_"), std::string::npos) << after;
    ASSERT_EQ(after.find("error"), std::string::npos) << after;
    std::mt19937 random(20261214);
    std::map<std::size_t, std::string> seen;  // image hash -> its state
    Integer failed = 0, opened = 0;
    const std::string image = root_ + "/image";
#if defined(__SANITIZE_ADDRESS__)
    // Each open takes many times longer under the sanitizers: every sixth cut point is enough
    // for what they look for.
    constexpr std::size_t kCutStep = 6;
#else
    constexpr std::size_t kCutStep = 1;
#endif
    for (std::size_t cut = 0; cut <= recorder.Count(); cut += kCutStep) {
      for (const TCrashRecorder::TKeep keep : {TCrashRecorder::TKeep::Durable, TCrashRecorder::TKeep::All,
                                               TCrashRecorder::TKeep::Last, TCrashRecorder::TKeep::Random}) {
        const TCrashRecorder::TImage files = recorder.Image(cut, keep, random);
        const std::size_t hash = TCrashRecorder::Hash(files);
        auto it = seen.find(hash);
        if (it == seen.end()) {
          for (const auto& entry : std::filesystem::directory_iterator(image)) std::filesystem::remove(entry);
          TCrashRecorder::Write(files, image);
          it = seen.emplace(hash, StateOf(image + "/Param.Dat")).first;
          ++opened;
        }
        if (it->second != before && it->second != after && ++failed <= 3)
          ADD_FAILURE() << "cut " << cut << " of " << recorder.Count() << ", keep " << static_cast<int>(keep) << ":\n"
                        << it->second.substr(0, 600) << "\nbefore:\n"
                        << before.substr(0, 600) << "\nafter:\n"
                        << after.substr(0, 600);
      }
    }
    std::printf("%zu file calls, %d distinct images opened, %d failed\n", recorder.Count(), opened, failed);
    EXPECT_EQ(failed, 0);
  }

  std::string root_;
};

TEST_P(TRestructureDurability, AnAlterCutAtAnyFileCallLeavesTheOldTableOrTheNewOne) {
  EveryCutLeavesOneOfTheTwoStates([](TConnection& c) { ASSERT_EQ(c.Run(GetParam().statement), "-"); },
                                  GetParam().multiUser);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, TRestructureDurability,
    ::testing::Values(TCase{"modify", "ALTER TABLE Big MODIFY (Name VARCHAR(60), Num VARCHAR(20))"},
                      TCase{"add", "ALTER TABLE Big ADD (Extra INTEGER, Remark VARCHAR(12))"},
                      TCase{"drop", "ALTER TABLE Big DROP COLUMN Num"},
                      TCase{"rename_column", "ALTER TABLE Big RENAME Num TO Amount"},
                      TCase{"modify_multiuser", "ALTER TABLE Big MODIFY (Name VARCHAR(60), Num VARCHAR(20))", true}),
    [](const auto& info) { return std::string(info.param.name); });

class TComponentRestructureDurability : public TRestructureDurability {};

// The table component's own restructure: a field dropped, one renamed, one added.
TEST_P(TComponentRestructureDurability, RestructureTableCutAtAnyFileCallLeavesTheOldTableOrTheNewOne) {
  EveryCutLeavesOneOfTheTwoStates([this](TConnection&) {
    TABSDatabase db(nullptr);
    db.SetDatabaseName("RESTRUCTURE_COMPONENT");
    db.SetDatabaseFileName(Writer());
    db.Open();
    TABSTable t(nullptr);
    t.SetDatabaseName("RESTRUCTURE_COMPONENT");
    t.SetTableName("Big");
    t.Open();
    t.Close();
    TABSAdvFieldDefs& wanted = t.RestructureFieldDefs();
    wanted.DeleteByName("Num");
    wanted.FindByName("Note")->Name = "Remark";
    TABSAdvFieldDef* city = wanted.AddFieldDef();
    city->Name = "City";
    city->DataType = atString;
    city->Size = 20;
    AnsiString log;
    EXPECT_TRUE(t.RestructureTable(log)) << log;
    db.Close();
  });
}

INSTANTIATE_TEST_SUITE_P(Component, TComponentRestructureDurability,
                         ::testing::Values(TCase{"RestructureTable", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

class TCopyDurability : public TRestructureDurability {};

// A copy of the table into a new one of the same file, errors not ignored: one commit, so a
// cut leaves the whole copy or none.
TEST_P(TCopyDurability, CopyTableCutAtAnyFileCallLeavesTheWholeCopyOrNone) {
  EveryCutLeavesOneOfTheTwoStates([this](TConnection&) {
    TABSDatabase db(nullptr);
    db.SetDatabaseName("COPY_COMPONENT");
    db.SetDatabaseFileName(Writer());
    db.Open();
    TABSTable t(nullptr);
    t.SetDatabaseName("COPY_COMPONENT");
    t.SetTableName("Big");
    AnsiString log;
    bool cont = true;
    EXPECT_TRUE(t.CopyTable("BigCopy", log, 100, 0, true, false, false, "", "", cont)) << log;
    db.Close();
  });
}

INSTANTIATE_TEST_SUITE_P(Component, TCopyDurability, ::testing::Values(TCase{"CopyTable", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Values that change type, in memory and in a database file, checked against the engine's own
// reference roads:
//  - ALTER TABLE ... ADD, DROP and MODIFY over tables holding data give the rows that CREATE
//    TABLE of the new shape and INSERT ... SELECT CAST(...) of the old rows give; where one
//    value cannot convert, both refuse and the altered table keeps its rows. NOT NULL, NULL
//    and DEFAULT are written or left out, and a row inserted afterwards must meet the same
//    constraint and default in both tables.
//  - INSERT ... SELECT and UPDATE ... = (SELECT ...) store what SELECT CAST(...) shows, for
//    every pair of types, texts past 255 bytes among the values.
// CAST makes no BLOB or memo: a value goes into one of those as its text, so the reference
// casts to a text long enough for every value (wide text for a wide memo).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbengine/sql/tests/sql_test_database.h"
#include "platform/rtl/files.h"

namespace {

struct TType {
  const char* Name;
  const char* CastTo;  // the CAST target of the reference road
  std::vector<const char*> Values;
  const char* Default;
};

const std::string kLong(300, 'q');           // past 255 bytes
const std::string kLongLiteral = "'" + kLong + "'";
const std::string kLongDigits = "'" + std::string(260, '7') + "'";

const std::vector<const char*> kTexts = {"'12'",       "'-2.5'", "'True'",        "'2024-01-02'", "'abc'",
                                         "'10:30:15'", "'0'",    kLongLiteral.c_str(), kLongDigits.c_str()};

const std::vector<TType>& Types() {
  static const std::vector<TType> types = {
      {"INTEGER", "INTEGER", {"0", "-7", "2147483647", "1"}, "5"},
      {"LARGEINT", "LARGEINT", {"3000000000", "-5", "1"}, "6"},
      {"FLOAT", "FLOAT", {"2.75", "-0.5", "1e20", "0"}, "2.5"},
      {"CURRENCY", "CURRENCY", {"12.5", "-3.25", "1"}, "7"},
      {"DATE", "DATE", {"DATE '2024-01-02'", "DATE '1900-03-01'"}, "'2020-05-06'"},
      {"TIME", "TIME", {"TIME '10:30:15'", "TIME '00:00:01'"}, "'11:12:13'"},
      {"TIMESTAMP", "TIMESTAMP", {"TIMESTAMP '2024-01-02 10:30:15'"}, "'2020-05-06 07:08:09'"},
      {"BOOLEAN", "BOOLEAN", {"TRUE", "FALSE"}, "TRUE"},
      {"VARCHAR(400)", "VARCHAR(400)", kTexts, "'dflt'"},
      {"VARCHAR(8)", "VARCHAR(8)", kTexts, "'short'"},
      {"WIDESTRING(400)", "WIDESTRING(400)", kTexts, "'wdflt'"},
      {"MEMO", "VARCHAR(1000)", kTexts, "'mdflt'"},
      {"WIDEMEMO", "WIDESTRING(1000)", kTexts, "'wmdflt'"},
      {"BLOB", "VARCHAR(1000)", kTexts, "'bdflt'"},
  };
  return types;
}

bool Failed(const std::string& result) { return result.rfind("error", 0) == 0; }

// The engine in memory or on a database file, one processor over it.
class TTypeChanges : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) {
      memory_ = std::make_unique<TSQLDatabase>();
      return;
    }
    // A refused UPDATE is tried again after pauses that take no time here.
    InstallClock(std::make_unique<TInstantClock>());
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-typechanges-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    file_.DatabaseName = "TYPES";
    file_.DatabaseFileName = dir_ + "/t.abs";
    file_.CreateDatabase();
    file_.SetConnected(true);
    onFile_ = std::make_unique<TABSSQLProcessor>(file_);
  }
  void TearDown() override {
    if (!GetParam()) return;
    onFile_.reset();
    file_.SetConnected(false);
    DeleteFile(dir_ + "/t.abs");
    RemoveDir(dir_);
    InstallClock(nullptr);
  }
  // Rows as TSQLDatabase shows them, "-" without a result, or "error N".
  std::string Run(const std::string& sql) {
    if (memory_) {
      const std::string result = memory_->Run(sql.c_str());
      message_ = memory_->lastMessage;
      return result;
    }
    try {
      onFile_->SetSQLText(sql.c_str());
      TABSCursor* cursor = onFile_->Execute();
      return cursor == nullptr ? "-" : TSQLDatabase::Rows(*cursor);
    } catch (const EABSException& e) {
      message_ = e.Message;
      return "error " + std::to_string(e.NativeError);
    }
  }
  void Exec(const std::string& sql) { ASSERT_EQ(Run(sql), "-") << sql; }

  // Fills D (k INTEGER, c source) with values, then changes c to target with the attributes
  // extra, and checks the change against R (k INTEGER, c target extra) filled by INSERT ...
  // SELECT CAST.
  void CheckModify(const TType& source, const std::vector<std::string>& values, const TType& target,
                   const std::string& extra) {
    const std::string what = std::string(source.Name) + " -> " + target.Name + extra;
    Exec(std::string("CREATE TABLE D (k INTEGER, c ") + source.Name + ")");
    for (std::size_t i = 0; i < values.size(); ++i)
      Exec("INSERT INTO D VALUES (" + std::to_string(i + 1) + ", " + values[i] + ")");
    const std::string before = Run("SELECT k, c FROM D ORDER BY k");
    Exec(std::string("CREATE TABLE R (k INTEGER, c ") + target.Name + extra + ")");
    const std::string reference = Run(std::string("INSERT INTO R SELECT k, CAST(c AS ") + target.CastTo + ") FROM D");
    const std::string altered = Run(std::string("ALTER TABLE D MODIFY (c ") + target.Name + extra + ")");
    if (Failed(reference)) {
      EXPECT_TRUE(Failed(altered)) << what << " over " << before;
      EXPECT_EQ(Run("SELECT k, c FROM D ORDER BY k"), before) << what;
    } else {
      EXPECT_EQ(altered, "-") << what << " over " << before << ": " << message_;
      CompareTables(what);
    }
    Exec("DROP TABLE D");
    Exec("DROP TABLE R");
  }

  // D and R hold the same rows, and take (or refuse) a row without c alike.
  void CompareTables(const std::string& what) {
    const std::string rows = Run("SELECT * FROM R ORDER BY k");
    EXPECT_EQ(Run("SELECT * FROM D ORDER BY k"), rows) << what;
    const std::string inserted = Run("INSERT INTO R (k) VALUES (1000)");
    EXPECT_EQ(Run("INSERT INTO D (k) VALUES (1000)"), inserted) << what << " inserting a row without c";
    EXPECT_EQ(Run("SELECT * FROM D ORDER BY k"), Run("SELECT * FROM R ORDER BY k")) << what;
  }

  std::unique_ptr<TSQLDatabase> memory_;
  std::string message_;  // of the last failure
  std::string dir_;
  TABSLocalSession file_;
  std::unique_ptr<TABSSQLProcessor> onFile_;
};

// The column attributes a change writes: none, NOT NULL, NULL, a DEFAULT, or both.
std::string Attributes(const TType& type, unsigned choice) {
  switch (choice % 5) {
    case 1: return " NOT NULL";
    case 2: return " NULL";
    case 3: return std::string(" DEFAULT ") + type.Default;
    case 4: return std::string(" DEFAULT ") + type.Default + " NOT NULL";
    default: return "";
  }
}

// MODIFY over every pair of types: each value of the source alone, all of them with a NULL
// row, the attributes taken in turn. The file, slower to write, takes the first two values
// alone.
TEST_P(TTypeChanges, ModifyCarriesValuesAsCastDoes) {
  unsigned turn = 0;
  const std::size_t alone = GetParam() ? 2 : 100;
  for (const TType& source : Types())
    for (const TType& target : Types()) {
      for (std::size_t i = 0; i < source.Values.size() && i < alone; ++i)
        CheckModify(source, {source.Values[i]}, target, Attributes(target, turn++));
      std::vector<std::string> all(source.Values.begin(), source.Values.end());
      all.push_back("NULL");
      CheckModify(source, all, target, Attributes(target, turn++));
    }
}

// ADD of every type to a table holding rows of every type, with one choice of attributes a
// pair, taken in turn (so each added type meets every choice), and DROP of the column again.
TEST_P(TTypeChanges, AddAndDropOverRowsMatchANewTable) {
  unsigned turn = 0;
  for (const TType& held : Types()) {
    Exec(std::string("CREATE TABLE D (k INTEGER, c ") + held.Name + ")");
    for (std::size_t i = 0; i < held.Values.size(); ++i)
      Exec("INSERT INTO D VALUES (" + std::to_string(i + 1) + ", " + held.Values[i] + ")");
    for (const TType& added : Types()) {
      const std::string column = std::string("e ") + added.Name + Attributes(added, turn++);
      const std::string what = std::string("ADD ") + column + " to " + held.Name;
      Exec(std::string("CREATE TABLE R (k INTEGER, c ") + held.Name + ", " + column + ")");
      const std::string before = Run("SELECT * FROM D ORDER BY k");
      const std::string reference = Run("INSERT INTO R (k, c) SELECT k, c FROM D");
      const std::string altered = Run("ALTER TABLE D ADD (" + column + ")");
      if (Failed(reference)) {
        EXPECT_TRUE(Failed(altered)) << what;
        EXPECT_EQ(Run("SELECT * FROM D ORDER BY k"), before) << what;
      } else {
        EXPECT_EQ(altered, "-") << what;
        CompareTables(what);
        Exec("DELETE FROM D WHERE k = 1000");
        EXPECT_EQ(Run("ALTER TABLE D DROP COLUMN e"), "-") << what;
        EXPECT_EQ(Run("SELECT * FROM D ORDER BY k"), before) << what << " dropped again";
      }
      Exec("DROP TABLE R");
    }
    Exec("ALTER TABLE D DROP (c)");
    EXPECT_EQ(Run("SELECT * FROM D ORDER BY k"), Run("SELECT k FROM D ORDER BY k")) << "DROP " << held.Name;
    Exec("DROP TABLE D");
  }
}

// A column of a table of rows goes through random changes of type and attributes, fixed
// seed, each checked against a new table filled through CAST from the rows before it. What
// a change does not write it keeps (its NOT NULL, its default), so the new table is made
// with the attributes the column has after the change.
TEST_P(TTypeChanges, RandomSequencesOfChanges) {
  std::mt19937 random(20261214);
  const std::vector<TType>& types = Types();
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int sequence = 0; sequence < 25; ++sequence) {
    const TType* current = &types[pick(types.size())];
    bool notNull = false;
    std::string defaultValue;
    std::vector<std::string> values;
    for (std::size_t i = 0, n = 1 + pick(3); i < n; ++i)
      values.push_back(pick(4) == 0 ? "NULL" : current->Values[pick(current->Values.size())]);
    Exec(std::string("CREATE TABLE S (k INTEGER, c ") + current->Name + ")");
    for (std::size_t i = 0; i < values.size(); ++i)
      Exec("INSERT INTO S VALUES (" + std::to_string(i + 1) + ", " + values[i] + ")");
    for (int step = 0; step < 8; ++step) {
      const TType& next = types[pick(types.size())];
      const unsigned choice = static_cast<unsigned>(pick(5));
      const std::string extra = Attributes(next, choice);
      const bool nextNotNull = choice == 1 || choice == 4 || (notNull && choice != 2);
      const std::string nextDefault = choice >= 3 ? std::string(next.Default) : defaultValue;
      const std::string kept =
          (nextDefault.empty() ? "" : " DEFAULT " + nextDefault) + (nextNotNull ? " NOT NULL" : "");
      const std::string what = std::string("sequence ") + std::to_string(sequence) + " step " + std::to_string(step) +
                               ": " + current->Name + " -> " + next.Name + extra;
      const std::string before = Run("SELECT k, c FROM S ORDER BY k");
      Exec(std::string("CREATE TABLE R (k INTEGER, c ") + next.Name + kept + ")");
      const std::string reference = Run(std::string("INSERT INTO R SELECT k, CAST(c AS ") + next.CastTo + ") FROM S");
      const std::string altered = Run(std::string("ALTER TABLE S MODIFY (c ") + next.Name + extra + ")");
      if (Failed(reference)) {
        EXPECT_TRUE(Failed(altered)) << what << " over " << before;
        EXPECT_EQ(Run("SELECT k, c FROM S ORDER BY k"), before) << what;
      } else {
        EXPECT_EQ(altered, "-") << what << " over " << before << ": " << message_;
        EXPECT_EQ(Run("SELECT k, c FROM S ORDER BY k"), Run("SELECT k, c FROM R ORDER BY k")) << what;
        current = &next;
        notNull = nextNotNull;
        defaultValue = nextDefault;
      }
      Exec("DROP TABLE R");
    }
    Exec("DROP TABLE S");
  }
}

// INSERT ... SELECT and UPDATE ... = (SELECT ...) store each value of every type into a
// column of every type as SELECT CAST shows it, or refuse it where CAST refuses it.
TEST_P(TTypeChanges, InsertAndUpdateConvertAsCastDoes) {
  for (const TType& source : Types()) {
    Exec(std::string("CREATE TABLE V (k INTEGER, c ") + source.Name + ")");
    for (std::size_t i = 0; i < source.Values.size(); ++i)
      Exec("INSERT INTO V VALUES (" + std::to_string(i + 1) + ", " + source.Values[i] + ")");
    for (const TType& target : Types()) {
      Exec(std::string("CREATE TABLE X (k INTEGER, c ") + target.Name + ")");
      Exec(std::string("CREATE TABLE Y (k INTEGER, c ") + target.Name + ")");
      for (std::size_t i = 1; i <= source.Values.size(); ++i) {
        const std::string k = std::to_string(i);
        const std::string what = std::string(source.Name) + " " + source.Values[i - 1] + " -> " + target.Name;
        const std::string cast =
            Run(std::string("SELECT k, CAST(c AS ") + target.CastTo + ") FROM V WHERE k = " + k);
        const std::string inserted = Run("INSERT INTO X SELECT k, c FROM V WHERE k = " + k);
        Exec("INSERT INTO Y (k) VALUES (" + k + ")");
        const std::string updated = Run("UPDATE Y SET c = (SELECT c FROM V WHERE k = " + k + ") WHERE k = " + k);
        // A value CAST makes may still fail to show (a day number past any calendar): the
        // rows stored are shown through the same road, so they must fail alike.
        if (Failed(inserted)) {
          EXPECT_TRUE(Failed(cast)) << what << ": " << inserted;
          EXPECT_EQ(Run("SELECT c FROM X WHERE k = " + k), "") << what;
        } else {
          EXPECT_EQ(Run("SELECT k, c FROM X WHERE k = " + k), cast) << what;
        }
        if (Failed(updated)) {
          EXPECT_TRUE(Failed(cast)) << what << ": " << updated;
          EXPECT_EQ(Run("SELECT c FROM Y WHERE k = " + k), "null") << what;
        } else {
          EXPECT_EQ(Run("SELECT k, c FROM Y WHERE k = " + k), cast) << what;
        }
      }
      Exec("DROP TABLE X");
      Exec("DROP TABLE Y");
    }
    Exec("DROP TABLE V");
  }
}

// A change whose conversion makes a value no reader can take (a day number past year 9999,
// a TIMESTAMP with a time and no day) is refused around the conversion's error, as the
// CAST in a SELECT refuses it, and the table stays as it was: readable, also after the
// file is opened again.
TEST_P(TTypeChanges, AChangeToAnUnreadableDateIsRefusedAndTheTableKept) {
  struct TCase {
    const char* from;
    const char* value;
    const char* to;
  };
  for (const TCase& c : {TCase{"INTEGER", "2147483647", "DATE"}, TCase{"FLOAT", "1e10", "TIMESTAMP"},
                         TCase{"TIME", "TIME '00:00:01'", "TIMESTAMP"}, TCase{"INTEGER", "0", "TIMESTAMP"}}) {
    const std::string what = std::string(c.from) + " " + c.value + " -> " + c.to;
    Exec(std::string("CREATE TABLE X (k INTEGER, c ") + c.from + ")");
    Exec("CREATE INDEX IX_K ON X (k)");
    Exec(std::string("INSERT INTO X VALUES (0, ") + c.value + "), (1, NULL)");
    const std::string before = Run("SELECT * FROM X");
    ASSERT_FALSE(Failed(before)) << what << ": " << message_;
    EXPECT_EQ(Run(std::string("SELECT CAST(c AS ") + c.to + ") FROM X"), "error 30051") << what;
    EXPECT_EQ(Run(std::string("ALTER TABLE X MODIFY (c ") + c.to + ")"), "error 30265") << what;
    EXPECT_NE(message_.find("Cannot cast from"), std::string::npos) << what << ": " << message_;
    EXPECT_EQ(Run("SELECT * FROM X"), before) << what;
    EXPECT_EQ(Run("SELECT k FROM X WHERE k = 1"), "1") << what;
    if (GetParam()) {
      onFile_.reset();
      file_.SetConnected(false);
      file_.SetConnected(true);
      onFile_ = std::make_unique<TABSSQLProcessor>(file_);
      TStringList names;
      file_.GetTableNames(names);
      EXPECT_EQ(names.Count(), 1) << what;
      EXPECT_EQ(Run("SELECT * FROM X"), before) << what << " after reopening";
    }
    Exec("DROP TABLE X");
  }
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, TTypeChanges, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "File" : "Memory"; });

}  // namespace

// Browsing a table through the dataset interface while rows are deleted, inserted and
// edited, on both table back ends (a table of the in-memory database and one of a database
// file) and against SQLite. SQLite has no cursor: the expected position is modelled on the
// ordered rows it gives, ORDER BY NAME for a table browsed by its NAME index and ORDER BY
// rowid for the in-memory table in physical order. The model's conventions:
//  - First and Last show the first and the last row with Bof, respectively Eof, set; an
//    empty table shows no row with both set.
//  - Next on the last row sets Eof and stays there; Prior on the first sets Bof likewise.
//  - Delete lands on the row that followed the deleted one in the browsing order, else on
//    the one before it; a table left empty shows no row (Bof and Eof set). Bof and Eof are
//    clear after a delete that leaves rows.
//  - A posted insert or edit shows the row written, Bof and Eof clear; an edited row moves
//    to its new place in the index order.
//  - Physical order of a database file: a new record takes free room in the table's record
//    pages, so after deletes it can stand before older rows. That order is read from the
//    table itself (its rows checked against SQLite's) rather than modelled.
#include <sqlite3.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "platform/classes/string_list.h"
#include "platform/data/field.h"

namespace {

// A table T (ID integer, NAME varchar(8), an index on NAME; or ID a key and a memo NOTE) of the in-memory database or of
// a database file in a fresh directory, browsed by a dataset; a second dataset reads the
// whole table in the same order.
class TBackEnd {
 public:
  TBackEnd(bool onFile, const char* tableName, bool indexed, bool keyed = false) : onFile_(onFile) {
    if (onFile) {
      // Memory-backed when the machine has it: every posted row is flushed to the file.
      std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
      tmpl += "/vorlix-navigation-XXXXXX";
      dir_ = mkdtemp(tmpl.data());
      database_ = std::make_unique<TABSDatabase>(nullptr);
      database_->SetDatabaseFileName(dir_ + "/nav.abs");
      database_->SetDatabaseName("NAVFILE");
      database_->CreateDatabase();
      database_->Open();
    }
    table = MakeTable(tableName);
    TFieldDefs& defs = *table->FieldDefs();
    defs.Add("ID", ftInteger);
    defs.Add("NAME", ftString, 8);
    if (keyed) {
      defs.Add("NOTE", ftMemo);
      table->IndexDefs()->Add("PK", "ID", ixPrimary);
    } else {
      table->IndexDefs()->Add("BY_NAME", "NAME", 0);
    }
    table->CreateTable();
    table->SetIndexName(indexed ? "BY_NAME" : "");
    table->Open();
    reader_ = MakeTable(tableName);
    reader_->SetIndexName(indexed ? "BY_NAME" : "");
    reader_->Open();
  }
  ~TBackEnd() {
    try {
      reader_->Close();
      table->Close();
      table->DeleteTable();
    } catch (...) {
    }
    reader_.reset();
    table.reset();
    database_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool OnFile() const { return onFile_; }
  // Runs a statement on the table's database: "ok" or the error's text.
  std::string Run(const std::string& sql) const {
    TABSQuery query(nullptr);
    query.SetDatabaseName(onFile_ ? "NAVFILE" : "MEMORY");
    query.GetSQL()->SetText(sql);
    try {
      query.ExecSQL();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "ok";
  }

  // The current row's ID, -1 when the dataset shows none.
  int Current() const { return table->IsEmpty() ? -1 : table->FieldByName("ID")->GetAsInteger(); }
  std::string CurrentName() const { return table->IsEmpty() ? "" : table->FieldByName("NAME")->GetAsString(); }
  // The IDs in browsing order.
  std::vector<int> Order() {
    std::vector<int> ids;
    for (reader_->First(); !reader_->Eof(); reader_->Next()) ids.push_back(reader_->FieldByName("ID")->GetAsInteger());
    return ids;
  }
  void Write(bool inserting, int id, const std::string& name) {
    if (inserting) {
      table->Insert();
      table->FieldByName("ID")->SetAsInteger(id);
    } else {
      table->Edit();
    }
    table->FieldByName("NAME")->SetAsString(name);
    if (TField* note = table->FindField("NOTE")) note->SetAsString("the note of " + name);
    table->Post();
  }

  std::unique_ptr<TABSTable> table;

 private:
  std::unique_ptr<TABSTable> MakeTable(const char* name) const {
    auto t = std::make_unique<TABSTable>(nullptr);
    t->SetDatabaseName(onFile_ ? "NAVFILE" : "MEMORY");
    t->SetTableName(name);
    return t;
  }
  bool onFile_;
  std::string dir_;
  std::unique_ptr<TABSDatabase> database_;
  std::unique_ptr<TABSTable> reader_;
};

// Deletes in the middle, at either end and of the last row, browsed by the index and in
// physical order: the rows go in as C, A, E, B, D, so the two orders differ.
struct TDeleteCase {
  bool indexed;
  const char* steps;     // F first, L last, N next, P prior, D delete
  const char* expected;  // the row shown after each step ('-' none), a delete's row before it
};

const TDeleteCase kDeleteCases[] = {
    {true, "LD", "EED"},
    {true, "FNNDFDN", "ABCCDAABD"},
    {true, "FDDDDD", "AABBCCDDEE-"},
    {true, "LDDNP", "EEDDCCB"},
    {false, "LD", "DDB"},
    {false, "FNDFD", "CAAECCE"},
    {false, "FNNNNDDD", "CAEBDDBBEEA"},
};

class DeleteLanding : public ::testing::TestWithParam<bool> {};

TEST_P(DeleteLanding, ADeleteLandsOnTheNextRowElseThePriorOne) {
  for (const TDeleteCase& c : kDeleteCases) {
    TBackEnd side(GetParam(), "NAV_DELETE", c.indexed);
    int id = 0;
    for (const char* name : {"C", "A", "E", "B", "D"}) side.Write(true, ++id, name);
    std::string shown;
    for (const char* s = c.steps; *s; ++s) {
      switch (*s) {
        case 'F': side.table->First(); break;
        case 'L': side.table->Last(); break;
        case 'N': side.table->Next(); break;
        case 'P': side.table->Prior(); break;
        case 'D':
          // The deleted row is shown first, then where the delete lands.
          shown += side.CurrentName();
          side.table->Delete();
          break;
      }
      shown += side.table->IsEmpty() ? std::string("-") : side.CurrentName();
    }
    EXPECT_EQ(shown, c.expected) << (GetParam() ? "file" : "memory") << (c.indexed ? ", by NAME: " : ", physical: ")
                                 << c.steps;
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, DeleteLanding, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

// SQLite's copy of the rows, giving their orders.
class TSQLiteRows {
 public:
  TSQLiteRows() {
    sqlite3_open(":memory:", &db_);
    Exec("CREATE TABLE T (ID INTEGER, NAME TEXT)");
  }
  ~TSQLiteRows() { sqlite3_close(db_); }
  void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  std::vector<int> Ids(const char* orderBy) {
    std::vector<int> ids;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, (std::string("SELECT ID FROM T ORDER BY ") + orderBy).c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) ids.push_back(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    return ids;
  }
  std::string Name(int id) {
    std::string name;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT NAME FROM T WHERE ID = ?", -1, &s, nullptr);
    sqlite3_bind_int(s, 1, id);
    if (sqlite3_step(s) == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return name;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Where the model's cursor stands: the row's ID (-1 none) and the two flags.
struct TPosition {
  int id = -1;
  bool bof = true, eof = true;
  bool operator==(const TPosition&) const = default;
};

std::string Show(const TPosition& p) {
  return std::to_string(p.id) + (p.bof ? " bof" : "") + (p.eof ? " eof" : "");
}
void PrintTo(const TPosition& p, std::ostream* os) { *os << Show(p); }

TPosition PositionOf(const TBackEnd& side) {
  return {side.Current(), side.table->Bof(), side.table->Eof()};
}

std::ptrdiff_t IndexOf(const std::vector<int>& order, int id) {
  return std::find(order.begin(), order.end(), id) - order.begin();
}

TEST(NavigationDifferential, RandomEditsAndMovesAgreeOnBothBackEndsAndWithSQLite) {
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "browsed by the NAME index" : "browsed in physical order");
    TBackEnd memory(false, "NAV_RANDOM", indexed);
    TBackEnd file(true, "NAV_RANDOM", indexed);
    TBackEnd* sides[] = {&memory, &file};
    // Each side has its copy in SQLite: in physical order the two sides may stand on
    // different rows and so delete or edit different ones.
    TSQLiteRows sqlite[2];
    std::mt19937 random(indexed ? 20261214u : 20261215u);
    std::set<std::string> names;
    auto freshName = [&] {
      std::string name;
      do {
        name.clear();
        for (int i = 0; i < 6; ++i) name += static_cast<char>('a' + random() % 26);
      } while (!names.insert(name).second);
      return name;
    };
    // The model's order: SQLite's for the index and for memory's physical order; a file's
    // physical order is its own (see above), checked to hold SQLite's rows.
    auto expectedOrder = [&](int s) {
      if (indexed) return sqlite[s].Ids("NAME");
      if (!sides[s]->OnFile()) return sqlite[s].Ids("rowid");
      std::vector<int> own = sides[s]->Order(), sorted = own, rows = sqlite[s].Ids("ID");
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, rows) << "the file's rows";
      return own;
    };
    TPosition model[2];
    int nextId = 0;
    auto insert = [&] {
      const int id = ++nextId;
      const std::string name = freshName();
      for (int s = 0; s < 2; ++s) {
        sqlite[s].Exec("INSERT INTO T VALUES (" + std::to_string(id) + ", '" + name + "')");
        sides[s]->Write(true, id, name);
        model[s] = {id, false, false};
      }
    };
    for (int i = 0; i < 12; ++i) insert();
    for (int step = 0; step < 400; ++step) {
      const int dice = static_cast<int>(random() % 100);
      std::string op;
      if (dice < 8) {
        op = "First";
        for (int s = 0; s < 2; ++s) {
          sides[s]->table->First();
          const std::vector<int> order = expectedOrder(s);
          model[s] = {order.empty() ? -1 : order.front(), true, order.empty()};
        }
      } else if (dice < 16) {
        op = "Last";
        for (int s = 0; s < 2; ++s) {
          sides[s]->table->Last();
          const std::vector<int> order = expectedOrder(s);
          model[s] = {order.empty() ? -1 : order.back(), order.empty(), true};
        }
      } else if (dice < 40) {
        op = "Next";
        for (int s = 0; s < 2; ++s) {
          sides[s]->table->Next();
          const std::vector<int> order = expectedOrder(s);
          if (model[s].id < 0 || model[s].eof) continue;
          const std::ptrdiff_t at = IndexOf(order, model[s].id);
          if (at + 1 < static_cast<std::ptrdiff_t>(order.size()))
            model[s] = {order[at + 1], false, false};
          else
            model[s].eof = true;
        }
      } else if (dice < 62) {
        op = "Prior";
        for (int s = 0; s < 2; ++s) {
          sides[s]->table->Prior();
          const std::vector<int> order = expectedOrder(s);
          if (model[s].id < 0 || model[s].bof) continue;
          const std::ptrdiff_t at = IndexOf(order, model[s].id);
          if (at > 0)
            model[s] = {order[at - 1], false, false};
          else
            model[s].bof = true;
        }
      } else if (dice < 76) {
        op = "Delete";
        for (int s = 0; s < 2; ++s) {
          if (model[s].id < 0) continue;
          std::vector<int> order = expectedOrder(s);
          const std::ptrdiff_t at = IndexOf(order, model[s].id);
          sides[s]->table->Delete();
          sqlite[s].Exec("DELETE FROM T WHERE ID = " + std::to_string(model[s].id));
          order.erase(order.begin() + at);
          if (order.empty())
            model[s] = {};
          else
            model[s] = {order[static_cast<std::size_t>(std::min<std::ptrdiff_t>(at, std::ssize(order) - 1))], false,
                        false};
        }
      } else if (dice < 90) {
        op = "Insert";
        insert();
      } else {
        op = "Edit";
        const std::string name = freshName();
        for (int s = 0; s < 2; ++s) {
          if (model[s].id < 0) continue;
          sqlite[s].Exec("UPDATE T SET NAME = '" + name + "' WHERE ID = " + std::to_string(model[s].id));
          sides[s]->Write(false, 0, name);
          model[s] = {model[s].id, false, false};
        }
      }
      for (int s = 0; s < 2; ++s) {
        const TPosition shown = PositionOf(*sides[s]);
        ASSERT_EQ(shown, model[s]) << (s ? "file" : "memory") << ", step " << step << " " << op;
        if (shown.id >= 0) {
          ASSERT_EQ(sides[s]->CurrentName(), sqlite[s].Name(shown.id)) << "step " << step;
        }
        if (indexed || !sides[s]->OnFile()) {
          ASSERT_EQ(sides[s]->Order(), expectedOrder(s)) << (s ? "file" : "memory") << ", step " << step;
        }
      }
      // Browsed by the index, the two back ends go through the same rows in the same order.
      if (indexed) {
        ASSERT_EQ(model[0], model[1]) << "step " << step;
      }
    }
  }
}

// A statement that fails part way (outside a transaction) leaves the table as it was, on
// both back ends, and a dataset browsing it in an order of its own (a temporary index)
// shows the rows as they are: the index loses the keys of the rows the statement had
// written, and takes new ones afterwards. (A failed UPDATE is tried again: one that left
// its first rows written would write them twice.)
TEST(NavigationAfterAFailedStatement, AnOrderOfTheDatasetsOwnShowsTheRowsAsTheyAre) {
  const char* kStatements[] = {
      "INSERT INTO NAV_FAILED (ID, NAME) SELECT ID, NAME FROM NAV_SOURCE",
      "UPDATE NAV_FAILED SET NAME = 'y' || NAME, NOTE = 'a note on ' || NAME, "
      "ID = CASE WHEN ID = 3 THEN 10 ELSE ID + 10 END",
  };
  // The UPDATE's pauses between its attempts take no time.
  InstallClock(std::make_unique<TInstantClock>());
  struct TRealClock {
    ~TRealClock() { InstallClock(nullptr); }
  } restore;
  for (const bool onFile : {false, true}) {
    for (const char* statement : kStatements) {
      // ID is a key: the statements fail on a duplicate after many rows.
      TBackEnd side(onFile, "NAV_FAILED", false, true);
      for (int id = 0; id < 5; ++id) side.Write(true, id, std::string(1, static_cast<char>('e' - id)));
      std::string values;
      for (int i = 0; i < 300; ++i) values += "(" + std::to_string(100 + i) + ", 'c" + std::to_string(i) + "'), ";
      ASSERT_EQ(side.Run("CREATE TABLE NAV_SOURCE (ID INTEGER, NAME VARCHAR(8))"), "ok");
      ASSERT_EQ(side.Run("INSERT INTO NAV_SOURCE (ID, NAME) VALUES " + values + "(3, 'zz')"), "ok");
      TStringList fields, directions, cases;
      fields.Add("NAME");
      directions.Add("ASC");
      cases.Add("");
      side.table->SetDistinctFields(fields, directions, cases);
      auto names = [&] {
        std::string shown;
        for (side.table->First(); !side.table->Eof(); side.table->Next())
          shown += side.table->FieldByName("NAME")->GetAsString() + " ";
        return shown;
      };
      ASSERT_EQ(names(), "a b c d e ");
      EXPECT_NE(side.Run(statement), "ok") << statement;
      side.table->Refresh();
      EXPECT_EQ(names(), "a b c d e ") << (onFile ? "file: " : "memory: ") << statement;
      side.Write(true, 50, "bb");
      EXPECT_EQ(names(), "a b bb c d e ") << (onFile ? "file: " : "memory: ") << statement;
      side.Run("DROP TABLE NAV_SOURCE");
    }
  }
}

}  // namespace

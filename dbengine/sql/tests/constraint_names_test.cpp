// The names constraints get, whichever road made the table (SQL DDL or the table
// component, in memory or on a file), as the violation messages show them; and tables a
// file holds from builds that named them otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/internal_transacted_file.h"
#include "dbengine/storage/page.h"
#include "platform/data/field.h"
#include "platform/rtl/files.h"

namespace {

class ConstraintNames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = dir + "/vorlix-constraint-names-" + std::to_string(::getpid()) + ".abs";
    Remove();
  }
  void TearDown() override { Remove(); }
  void Remove() {
    DeleteFile(path_);
    DeleteFile(path_ + "-journal");
  }
  // Runs a statement through a query component of the database; the error's message, or "".
  static std::string Exec(const char* database, const std::string& sql) {
    try {
      TABSQuery query(nullptr);
      query.SetDatabaseName(database);
      query.GetSQL()->SetText(sql.c_str());
      query.ExecSQL();
      return "";
    } catch (const Exception& e) {
      return e.Message;
    }
  }
  std::string path_;
};

// Table u: k the primary key (index pk_u), a under the unique index ua made with the table,
// b under the unique index ub added afterwards, c NOT NULL, n bounded 0 to 100.
void MakeBySql(const char* database) {
  for (const char* sql : {"CREATE TABLE u (k INTEGER, a INTEGER, b INTEGER, c VARCHAR(10) NOT NULL, "
                          "n INTEGER MINVALUE 0 MAXVALUE 100, PRIMARY KEY pk_u (k), UNIQUE INDEX ua (a))",
                          "CREATE UNIQUE INDEX ub ON u (b)"}) {
    TABSQuery query(nullptr);
    query.SetDatabaseName(database);
    query.GetSQL()->SetText(sql);
    query.ExecSQL();
  }
}

void MakeByComponent(const char* database) {
  TABSTable table(nullptr);
  table.SetDatabaseName(database);
  table.SetTableName("u");
  auto add = [&](const char* name, TABSAdvancedDataType type, Integer size = 0) {
    TABSAdvFieldDef* f = table.AdvFieldDefs().AddFieldDef();
    f->Name = name;
    f->DataType = type;
    f->Size = size;
    return f;
  };
  add("k", atInteger);
  add("a", atInteger);
  add("b", atInteger);
  add("c", atString, 10)->Required = true;
  TABSAdvFieldDef* n = add("n", atInteger);
  n->MinValue.SetAsInteger(0);
  n->MaxValue.SetAsInteger(100);
  table.IndexDefs()->Add("pk_u", "k", ixPrimary);
  table.IndexDefs()->Add("ua", "a", ixUnique);
  table.CreateTable();
  table.AddIndex("ub", "b", ixUnique, "", "");
}

// Each violation's message, with the constraint named as the rules name it: index
// constraints after their columns, not-null and check constraints after table and field.
TEST_F(ConstraintNames, BothRoadsNameConstraintsAlikeInEveryMessage) {
  struct TViolation {
    const char* values;
    const char* message;
  };
  const TViolation violations[] = {
      {"1, 2, 2, 'x', 5", "Primary Key constraint 'C_PK$k' violated. Duplicate found."},
      {"2, 1, 2, 'x', 5", "Constraint unique 'C_Unique$a' violated. Duplicate found."},
      {"2, 2, 1, 'x', 5", "Constraint unique 'C_Unique$b' violated. Duplicate found."},
      {"2, 2, 2, NULL, 5", "Constraint '$C_NotNull$u$c' violated. Value in field 'c' cannot be null"},
      {"2, 2, 2, 'x', 101", "Constraint '$C_Check$u$n' violated. Value in field 'n' cannot be greater than '100'"},
      {"2, 2, 2, 'x', -1", "Constraint '$C_Check$u$n' violated. Value in field 'n' cannot be lower than '0'"},
  };
  struct TRoad {
    const char* name;
    std::function<void(const char*)> make;
  };
  const TRoad roads[] = {{"SQL", MakeBySql}, {"component", MakeByComponent}};
  for (bool onFile : {false, true})
    for (const TRoad& road : roads) {
      SCOPED_TRACE(std::string(road.name) + (onFile ? " on a file" : " in memory"));
      Remove();
      TABSDatabase database(nullptr);
      const char* name = onFile ? "NAMESDB" : "MEMORY";
      if (onFile) {
        database.SetDatabaseName(name);
        database.SetDatabaseFileName(path_);
        database.CreateDatabase();
        database.Open();
      }
      ASSERT_NO_THROW(road.make(name));
      ASSERT_EQ(Exec(name, "INSERT INTO u VALUES (1, 1, 1, 'x', 5)"), "");
      for (const TViolation& v : violations) {
        SCOPED_TRACE(v.values);
        const std::string message = Exec(name, std::string("INSERT INTO u VALUES (") + v.values + ")");
        EXPECT_NE(message.find(v.message), std::string::npos) << message;
      }
      // A row posted through the table component is refused with the same name.
      {
        TABSTable table(nullptr);
        table.SetDatabaseName(name);
        table.SetTableName("u");
        table.Open();
        table.Append();
        table.FieldByName("k")->SetAsInteger(3);
        table.FieldByName("a")->SetAsInteger(1);
        table.FieldByName("b")->SetAsInteger(3);
        table.FieldByName("c")->SetAsString("y");
        std::string message;
        try {
          table.Post();
        } catch (const Exception& e) {
          message = e.Message;
        }
        EXPECT_NE(message.find("Constraint unique 'C_Unique$a' violated"), std::string::npos) << message;
        table.Cancel();
        table.Close();
      }
      EXPECT_EQ(Exec(name, "DROP TABLE u"), "");
      if (onFile) database.Close();
    }
}

// Fields renamed through the table component stay under their constraints: the table can
// still be restructured (which makes it again from its constraints, naming their fields),
// and every constraint still holds, reporting the field by its new name.
TEST_F(ConstraintNames, RenamedFieldsKeepTheirConstraintsThroughARestructure) {
  for (bool onFile : {false, true}) {
    SCOPED_TRACE(onFile ? "on a file" : "in memory");
    Remove();
    TABSDatabase database(nullptr);
    const char* name = onFile ? "RENAMEDB" : "MEMORY";
    if (onFile) {
      database.SetDatabaseName(name);
      database.SetDatabaseFileName(path_);
      database.CreateDatabase();
      database.Open();
    }
    ASSERT_NO_THROW(MakeBySql(name));
    ASSERT_EQ(Exec(name, "INSERT INTO u VALUES (1, 1, 1, 'x', 5)"), "");
    {
      TABSTable table(nullptr);
      table.SetDatabaseName(name);
      table.SetTableName("u");
      for (auto [from, to] : {std::pair{"k", "kk"}, {"A", "aa"}, {"c", "cc"}, {"n", "nn"}})
        ASSERT_NO_THROW(table.RenameField(from, to)) << from;
    }
    EXPECT_EQ(Exec(name, "ALTER TABLE u ADD (m INTEGER)"), "");
    struct TViolation {
      const char* values;
      const char* message;
    };
    const TViolation violations[] = {
        {"1, 2, 2, 'x', 5, 0", "Primary Key constraint 'C_PK$k' violated. Duplicate found."},
        {"2, 1, 2, 'x', 5, 0", "Constraint unique 'C_Unique$a' violated. Duplicate found."},
        {"2, 2, 2, NULL, 5, 0", "Constraint '$C_NotNull$u$c' violated. Value in field 'cc' cannot be null"},
        {"2, 2, 2, 'x', 101, 0", "Constraint '$C_Check$u$n' violated. Value in field 'nn' cannot be greater than '100'"},
    };
    for (const TViolation& v : violations) {
      SCOPED_TRACE(v.values);
      const std::string message = Exec(name, std::string("INSERT INTO u VALUES (") + v.values + ")");
      EXPECT_NE(message.find(v.message), std::string::npos) << message;
    }
    EXPECT_EQ(Exec(name, "INSERT INTO u VALUES (2, 2, 2, 'y', 6, 0)"), "");
    EXPECT_EQ(Exec(name, "DROP TABLE u"), "");
    if (onFile) database.Close();
  }
}

// Rewrites the table's metadata as builds before the metadata's revision wrote it: the same
// bytes without the revision that ends them.
void StoreMetadataAsEarlierBuilds(TABSLocalSession& session, const char* table) {
  auto* disk = static_cast<TABSDiskDatabaseData*>(session.LocalDatabaseData());
  TABSInternalDBTransactedAccessFile metadata(disk->DiskPageManager(), ptTableMetaData);
  metadata.Open(disk->GetTableEntry(table).MetadataPage);
  const Integer system = -2;  // the session that writes metadata
  const Integer size = metadata.GetUncompressedSize(system);
  std::vector<Byte> bytes(static_cast<std::size_t>(size));
  metadata.ReadFile(system, bytes.data(), true, size);
  Integer revision = 0;
  std::memcpy(&revision, bytes.data() + size - 4, 4);
  ASSERT_EQ(revision, 1);
  metadata.WriteFile(system, bytes.data(), 1, 1, size - 4);
  disk->Commit(system, true);
}

// A table that an earlier build stored with its unique and primary key constraints named
// after their indexes and its not-null and check constraints named "C_NotNull$F" and
// "C_Check$F" opens, and reports them under today's names; names of their own stay.
TEST_F(ConstraintNames, ATableStoredWithEarlierNamesReportsTodaysNames) {
  {
    TABSLocalSession creator;
    creator.DatabaseName = "LEGACYNAMES";
    creator.DatabaseFileName = path_;
    creator.CreateDatabase();
    creator.SetConnected(true);
    TABSFieldDefs fields;
    for (const char* field : {"k", "a", "b", "c", "n"}) {
      TABSFieldDef* f = fields.AddFieldDef();
      f->Name = field;
      f->SetDataType(std::string(field) == "c" ? atString : atInteger, std::string(field) == "c" ? 10 : 0);
    }
    TABSIndexDefs indexes;
    auto index = [&](const char* name, const char* column, bool primary) {
      TABSIndexDef* i = indexes.AddIndexDef();
      i->Name = name;
      i->Primary = primary;
      i->Unique = !primary;
      i->Columns = {{column, false, false, 20}};
    };
    index("pk_u", "k", true);
    index("ua", "a", false);
    index("ub", "b", false);
    TABSConstraintDefs constraints;
    auto key = [&](TABSConstraintDefUnique* c, const char* name, const char* target, const char* column) {
      c->Name = name;
      c->Target.TargetName = target;
      c->Columns = {{column, 0}};
    };
    key(constraints.AddPrimary(), "pk_u", "pk_u", "k");
    key(constraints.AddUnique(), "ua", "ua", "a");
    key(constraints.AddUnique(), "Mine", "ub", "b");  // a name of its own
    TABSConstraintDefNotNull* notNull = constraints.AddNotNull();
    notNull->Name = "C_NotNull$c";
    notNull->Target.TargetName = "c";
    TABSConstraintDefCheck* check = constraints.AddCheck();
    check->Name = "C_Check$n";
    check->Target.TargetName = "n";
    check->MaxValue.SetAsInteger(100);
    TABSLocalCursor cursor;
    cursor.Session = &creator;
    cursor.TableName = "u";
    cursor.CreateTable(fields, indexes, constraints);
    StoreMetadataAsEarlierBuilds(creator, "u");
    creator.SetConnected(false);
  }
  TABSDatabase database(nullptr);
  database.SetDatabaseName("LEGACYDB");
  database.SetDatabaseFileName(path_);
  database.Open();
  ASSERT_EQ(Exec("LEGACYDB", "INSERT INTO u VALUES (1, 1, 1, 'x', 5)"), "");
  const std::pair<const char*, const char*> violations[] = {
      {"1, 2, 2, 'x', 5", "Primary Key constraint 'C_PK$k' violated."},
      {"2, 1, 2, 'x', 5", "Constraint unique 'C_Unique$a' violated."},
      {"2, 2, 1, 'x', 5", "Constraint unique 'Mine' violated."},
      {"2, 2, 2, NULL, 5", "Constraint '$C_NotNull$u$c' violated."},
      {"2, 2, 2, 'x', 101", "Constraint '$C_Check$u$n' violated."},
  };
  for (const auto& [values, expected] : violations) {
    SCOPED_TRACE(values);
    const std::string message = Exec("LEGACYDB", std::string("INSERT INTO u VALUES (") + values + ")");
    EXPECT_NE(message.find(expected), std::string::npos) << message;
  }
  // The table keeps working: its indexes and constraints follow a change of structure.
  EXPECT_EQ(Exec("LEGACYDB", "ALTER TABLE u ADD (m INTEGER)"), "");
  const std::string message = Exec("LEGACYDB", "INSERT INTO u VALUES (2, 1, 2, 'x', 5, 0)");
  EXPECT_NE(message.find("Constraint unique 'C_Unique$a' violated."), std::string::npos) << message;
  database.Close();
}

// Names a caller gave the constraints of a table it made with its definitions stay on a
// file, after the table is read again, as they stay in memory: also names shaped like those
// earlier builds gave (a key named as its index, "C_NotNull$F", "C_Check$F").
TEST_F(ConstraintNames, NamesTheCallerGaveStayOnAFileAsInMemory) {
  const std::pair<const char*, const char*> violations[] = {
      {"1, 2, 2, 5", "Primary Key constraint 'PKX' violated."},
      {"2, 1, 2, 5", "Constraint unique 'UX' violated."},
      {"2, 2, NULL, 5", "Constraint 'C_NotNull$N' violated."},
      {"2, 2, 2, 11", "Constraint 'C_Check$M' violated."},
  };
  for (bool onFile : {false, true}) {
    SCOPED_TRACE(onFile ? "on a file" : "in memory");
    Remove();
    const char* name = onFile ? "CALLERDB" : "MEMORY";
    {
      TABSLocalSession creator;
      creator.DatabaseName = name;
      if (onFile) {
        creator.DatabaseFileName = path_;
        creator.CreateDatabase();
      }
      creator.SetConnected(true);
      TABSFieldDefs fields;
      for (const char* field : {"ID", "U", "N", "M"}) {
        TABSFieldDef* f = fields.AddFieldDef();
        f->Name = field;
        f->SetDataType(atInteger, 0);
      }
      TABSIndexDefs indexes;
      for (auto [index, column, primary] : {std::tuple{"PKX", "ID", true}, {"UX", "U", false}}) {
        TABSIndexDef* i = indexes.AddIndexDef();
        i->Name = index;
        i->Primary = primary;
        i->Unique = !primary;
        i->Columns = {{column, false, false, 20}};
      }
      TABSConstraintDefs constraints;
      for (auto [key, primary] : {std::pair{"PKX", true}, {"UX", false}}) {
        TABSConstraintDefUnique* c = primary ? constraints.AddPrimary() : constraints.AddUnique();
        c->Name = key;
        c->Target.TargetName = key;
        c->Columns = {{primary ? "ID" : "U", 0}};
      }
      TABSConstraintDefNotNull* notNull = constraints.AddNotNull();
      notNull->Name = "C_NotNull$N";
      notNull->Target.TargetName = "N";
      TABSConstraintDefCheck* check = constraints.AddCheck();
      check->Name = "C_Check$M";
      check->Target.TargetName = "M";
      check->MaxValue.SetAsInteger(10);
      ASSERT_NO_THROW(CreateTableCursor(creator, "TX", !onFile, fields, indexes, constraints));
      if (onFile) creator.SetConnected(false);
    }
    TABSDatabase database(nullptr);
    if (onFile) {
      database.SetDatabaseName(name);
      database.SetDatabaseFileName(path_);
      database.Open();
    }
    ASSERT_EQ(Exec(name, "INSERT INTO TX VALUES (1, 1, 1, 5)"), "");
    for (const auto& [values, expected] : violations) {
      SCOPED_TRACE(values);
      const std::string message = Exec(name, std::string("INSERT INTO TX VALUES (") + values + ")");
      EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    // A change of structure stores the table again, names and all.
    EXPECT_EQ(Exec(name, "ALTER TABLE TX ADD (Z INTEGER)"), "");
    for (const auto& [values, expected] : violations) {
      SCOPED_TRACE(std::string(values) + " after ALTER TABLE");
      const std::string message = Exec(name, std::string("INSERT INTO TX VALUES (") + values + ", 0)");
      EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    EXPECT_EQ(Exec(name, "DROP TABLE TX"), "");
    if (onFile) database.Close();
  }
}

}  // namespace

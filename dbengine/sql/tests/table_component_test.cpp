// A table of the in-memory database used as an application uses it: through the dataset
// interface of TABSTable (create, fill, browse both ways, edit, post, cancel, delete,
// filters, searches, ranges, master-detail, BLOBs, structure operations) and through data
// sources and field links.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/engine_windows.h"
#include "dbengine/storage/disk_record_manager.h"
#include "dbengine/storage/disk_table_data.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/data_set_internals.h"
#include "dbengine/sql/engine_error.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/sql/engine_registration.h"
#include "dbengine/sql/local_cursor.h"
#include "platform/classes/filer.h"
#include "platform/classes/string_list.h"
#include "platform/data/data_source.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/data/field_data_link.h"
#include "platform/data/params.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"

namespace {

// A people table: ID autoincrement (primary), NAME varchar(20), AGE integer, SCORE float,
// BORN date, SEEN datetime, OK boolean, NOTE memo, with an index on NAME.
std::unique_ptr<TABSTable> MakePeople(const char* name = "PEOPLE", bool withRows = true) {
  auto table = std::make_unique<TABSTable>(nullptr);
  table->SetDatabaseName("MEMORY");
  table->SetTableName(name);
  TFieldDefs& defs = *table->FieldDefs();
  defs.Add("ID", ftAutoInc);
  defs.Add("NAME", ftString, 20);
  defs.Add("AGE", ftInteger);
  defs.Add("SCORE", ftFloat);
  defs.Add("BORN", ftDate);
  defs.Add("SEEN", ftDateTime);
  defs.Add("OK", ftBoolean);
  defs.Add("NOTE", ftMemo);
  table->IndexDefs()->Add("PK", "ID", ixPrimary);
  table->IndexDefs()->Add("BY_NAME", "NAME", 0);
  table->CreateTable();
  table->Open();
  if (withRows) {
    const char* names[] = {"Ann", "bob", "Carl", "Dora", "Eve"};
    for (Integer i = 0; i < 5; ++i) {
      table->Append();
      table->FieldByName("NAME")->SetAsString(names[i]);
      table->FieldByName("AGE")->SetAsInteger(20 + i * 10);
      table->FieldByName("SCORE")->SetAsFloat(1.5 * i);
      table->FieldByName("BORN")->SetAsDateTime(EncodeDate(1990 + static_cast<Word>(i), 1, 2));
      table->FieldByName("SEEN")->SetAsDateTime(EncodeDateTime(2020, 5, 6, 7, 8, 9, 0) + i);
      table->FieldByName("OK")->SetAsBoolean(i % 2 == 0);
      table->Post();
    }
  }
  return table;
}

struct TDropTable {
  explicit TDropTable(TABSTable* t) : table(t) {}
  ~TDropTable() {
    try {
      table->Close();
      table->DeleteTable();
    } catch (...) {
    }
  }
  TABSTable* table;
};

std::vector<std::string> Names(TABSTable& t, bool backwards = false) {
  std::vector<std::string> names;
  if (backwards) {
    for (t.Last(); !t.Bof(); t.Prior()) names.push_back(t.FieldByName("NAME")->GetAsString());
  } else {
    for (t.First(); !t.Eof(); t.Next()) names.push_back(t.FieldByName("NAME")->GetAsString());
  }
  return names;
}

using Strings = std::vector<std::string>;

TEST(TableComponentTest, BrowsesBothWaysWithEveryFieldTypeRoundTripping) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  EXPECT_EQ(t->GetRecordCount(), 5);
  EXPECT_EQ(Names(*t), (Strings{"Ann", "bob", "Carl", "Dora", "Eve"}));
  EXPECT_EQ(Names(*t, true), (Strings{"Eve", "Dora", "Carl", "bob", "Ann"}));
  t->First();
  t->Next();
  EXPECT_EQ(t->FieldByName("ID")->GetAsInteger(), 2);
  EXPECT_EQ(t->FieldByName("AGE")->GetAsInteger(), 30);
  EXPECT_DOUBLE_EQ(t->FieldByName("SCORE")->GetAsFloat(), 1.5);
  EXPECT_EQ(t->FieldByName("BORN")->GetAsDateTime(), EncodeDate(1991, 1, 2));
  EXPECT_EQ(t->FieldByName("SEEN")->GetAsDateTime(), EncodeDateTime(2020, 5, 7, 7, 8, 9, 0));
  EXPECT_FALSE(t->FieldByName("OK")->GetAsBoolean());
  EXPECT_TRUE(t->FieldByName("NOTE")->IsNull());
  EXPECT_EQ(t->GetRecNo(), 2);
}

TEST(TableComponentTest, EveryFieldTypeKeepsItsValue) {
  struct Case {
    const char* name;
    TFieldType type;
    Integer size;
    const char* text;  // written and read back as text
  };
  const Case cases[] = {
      {"S", ftString, 12, "some text"},     {"FC", ftFixedChar, 4, "abcd"},
      {"SI", ftSmallint, 0, "-1234"},       {"I", ftInteger, 0, "123456789"},
      {"W", ftWord, 0, "65000"},            {"B", ftBoolean, 0, "True"},
      {"F", ftFloat, 0, "2.5"},             {"C", ftCurrency, 0, "12.75"},
      {"D", ftDate, 0, "2021-3-4"},         {"T", ftTime, 0, "5:06:07"},
      {"DT", ftDateTime, 0, "2021-3-4 5:06:07"},
      {"LI", ftLargeint, 0, "-9000000000"}, {"M", ftMemo, 0, "a memo"},
      {"BL", ftBlob, 0, "blob bytes"},      {"TS", ftTimeStamp, 0, "2022-12-31 23:59:58"},
      {"G", ftGuid, 0, "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
  };
  TABSTable t(nullptr);
  t.SetDatabaseName("MEMORY");
  t.SetTableName("ALLTYPES");
  for (const Case& c : cases) t.FieldDefs()->Add(c.name, c.type, c.size);
  t.FieldDefs()->Add("WS", ftWideString, 5);
  t.CreateTable();
  TDropTable drop(&t);
  t.Open();
  t.Append();
  for (const Case& c : cases) t.FieldByName(c.name)->SetAsString(c.text);
  t.FieldByName("WS")->SetAsWideString(u"0123456789");
  t.Post();
  t.Close();
  t.Open();
  for (const Case& c : cases) EXPECT_EQ(t.FieldByName(c.name)->GetAsString(), c.text) << c.name;
  // A wide string longer than the field keeps Size - 1 characters.
  EXPECT_EQ(t.FieldByName("WS")->GetAsWideString(), u"0123");
}

TEST(TableComponentTest, FieldValuesAndNullsReadBackWhileInsertingAndAfterPosting) {
  // Rows: every field given; every field cleared; texts given empty (which store null).
  struct Case {
    const char* name;
    TFieldType type;
    Integer size;
    const char* text;
  };
  const Case cases[] = {
      {"S", ftString, 12, "some text"}, {"FC", ftFixedChar, 4, "abcd"}, {"SI", ftSmallint, 0, "-1234"},
      {"I", ftInteger, 0, "-123456789"}, {"W", ftWord, 0, "65000"},     {"B", ftBoolean, 0, "True"},
      {"F", ftFloat, 0, "-2.5"},         {"C", ftCurrency, 0, "12.75"}, {"LI", ftLargeint, 0, "-9000000000"},
      {"D", ftDate, 0, "2021-3-4"},      {"DT", ftDateTime, 0, "2021-3-4 5:06:07"},
      {"G", ftGuid, 0, "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
  };
  enum Row { kGiven, kCleared, kEmptyTexts };
  auto isText = [](const Case& c) { return c.type == ftString || c.type == ftFixedChar; };
  auto expectRow = [&](TABSTable& t, Row row, const char* when) {
    for (const Case& c : cases) {
      TField* f = t.FieldByName(c.name);
      const bool null = row == kCleared || (row == kEmptyTexts && isText(c));
      EXPECT_EQ(f->IsNull(), null) << c.name << " row " << row << " " << when;
      EXPECT_EQ(f->GetAsString(), null ? "" : c.text) << c.name << " row " << row << " " << when;
    }
    TField* wide = t.FieldByName("WS");
    EXPECT_EQ(wide->IsNull(), row != kGiven) << "WS row " << row << " " << when;
    EXPECT_EQ(wide->GetAsWideString(), row == kGiven ? u"0123" : u"") << "WS row " << row << " " << when;
  };
  const AnsiString path = GetTempPath() + "vorlix_plain_fields.dat";
  std::remove(path.c_str());
  TABSDatabase file(nullptr);
  file.SetDatabaseName("PLAIN");
  file.SetDatabaseFileName(path);
  file.CreateDatabase();
  file.Open();
  for (const char* database : {"MEMORY", "PLAIN"}) {
    SCOPED_TRACE(database);
    TABSTable t(nullptr);
    t.SetDatabaseName(database);
    t.SetTableName("PLAIN");
    for (const Case& c : cases) t.FieldDefs()->Add(c.name, c.type, c.size);
    t.FieldDefs()->Add("WS", ftWideString, 5);
    t.CreateTable();
    TDropTable drop(&t);
    t.Open();
    for (Row row : {kGiven, kCleared, kEmptyTexts}) {
      t.Append();
      for (const Case& c : cases) {
        TField* f = t.FieldByName(c.name);
        f->SetAsString(c.text);  // a cleared field held a value before
        if (row == kCleared) f->Clear();
        if (row == kEmptyTexts && isText(c)) f->SetAsString("");
      }
      t.FieldByName("WS")->SetAsWideString(u"0123456789");
      if (row == kCleared) t.FieldByName("WS")->Clear();
      if (row == kEmptyTexts) t.FieldByName("WS")->SetAsWideString(u"");
      expectRow(t, row, "inserting");
      t.Post();
      expectRow(t, row, "posted");
    }
    t.Close();
    t.Open();
    for (Row row : {kGiven, kCleared, kEmptyTexts}) {
      expectRow(t, row, "read");
      t.Next();
    }
  }
  file.Close();
  EXPECT_TRUE(file.DeleteDatabase());
}

TEST(TableComponentTest, FieldsReadInPlaceAreThoseTheCursorCopiesAsTheyStand) {
  for (int type = 0; type < 256; ++type)
    EXPECT_EQ(absdataset::ReadsOwnBytes(static_cast<TABSAdvancedDataType>(type)),
              TABSCursor::ReadsRecordBytes(static_cast<TABSAdvancedDataType>(type)))
        << type;
}

TEST(TableComponentTest, CalculatedAndLookupFieldsLiveBesideTheRecord) {
  auto people = MakePeople("LOOKED_UP");
  TDropTable dropPeople(people.get());
  TABSTable orders(nullptr);
  orders.SetDatabaseName("MEMORY");
  orders.SetTableName("ORDERS2");
  orders.FieldDefs()->Add("PERSON", ftInteger);
  orders.FieldDefs()->Add("QTY", ftInteger);
  orders.CreateTable();
  TDropTable dropOrders(&orders);
  for (const char* name : {"PERSON", "QTY"}) {
    TField* field = new TIntegerField(&orders);
    field->SetFieldName(name);
    field->SetDataSet(&orders);
  }
  auto* doubled = new TIntegerField(&orders);
  doubled->SetFieldName("DOUBLED");
  doubled->SetFieldKind(fkCalculated);
  doubled->SetDataSet(&orders);
  auto* who = new TStringField(&orders);
  who->SetFieldName("WHO");
  who->SetSize(20);
  who->SetFieldKind(fkLookup);
  who->SetLookupDataSet(people.get());
  who->KeyFields = "PERSON";
  who->LookupKeyFields = "ID";
  who->LookupResultField = "NAME";
  who->SetDataSet(&orders);
  orders.OnCalcFields = [](TDataSet* d) {
    d->FieldByName("DOUBLED")->SetAsInteger(d->FieldByName("QTY")->GetAsInteger() * 2);
  };
  orders.Open();
  orders.AppendRecord({Variant(3), Variant(21)});
  orders.AppendRecord({Variant(5), Variant(4)});
  orders.First();
  EXPECT_EQ(orders.FieldByName("DOUBLED")->GetAsInteger(), 42);
  EXPECT_EQ(orders.FieldByName("WHO")->GetAsString(), "Carl");
  orders.Next();
  EXPECT_EQ(orders.FieldByName("DOUBLED")->GetAsInteger(), 8);
  EXPECT_EQ(orders.FieldByName("WHO")->GetAsString(), "Eve");
  orders.Close();
}

// Adds a field of the type (and size) to the definitions the table is created from.
TABSAdvFieldDef* AddField(TABSTable& t, const char* name, TABSAdvancedDataType type, Integer size = 0) {
  TABSAdvFieldDef* f = t.AdvFieldDefs().AddFieldDef();
  f->Name = name;
  f->DataType = type;
  f->Size = size;
  return f;
}

// A calculated field may show the record's number: it is the number of the record being
// calculated, the first one included (read while the dataset still counts no records).
TEST(TableComponentTest, RecordNumbersReadWhileCalculatingAreThoseOfTheRecord) {
  const AnsiString path = GetTempPath() + "vorlix_calc_rec_no.dat";
  std::remove(path.c_str());
  TABSDatabase file(nullptr);
  file.SetDatabaseName("CALCRECNO");
  file.SetDatabaseFileName(path);
  file.CreateDatabase();
  file.Open();
  for (const char* database : {"MEMORY", "CALCRECNO"}) {
    SCOPED_TRACE(database);
    TABSTable t(nullptr);
    t.SetDatabaseName(database);
    t.SetTableName("CALCRECNO");
    t.FieldDefs()->Add("NAME", ftString, 10);
    t.CreateTable();
    TDropTable drop(&t);
    t.Open();
    for (const char* name : {"a", "b", "c"}) t.AppendRecord({Variant(AnsiString(name))});
    t.Close();
    auto* name = new TStringField(&t);
    name->SetFieldName("NAME");
    name->SetSize(10);
    name->SetDataSet(&t);
    auto* number = new TIntegerField(&t);
    number->SetFieldName("NUMBER");
    number->SetFieldKind(fkCalculated);
    number->SetDataSet(&t);
    t.OnCalcFields = [&](TObject*) { number->SetAsInteger(t.GetRecNo()); };
    t.Open();
    Strings shown;
    for (t.First(); !t.Eof(); t.Next()) shown.push_back(name->GetAsString() + "=" + number->GetAsString());
    EXPECT_EQ(shown, (Strings{"a=1", "b=2", "c=3"}));
    t.Close();
    t.OnCalcFields = nullptr;
    delete number;
    delete name;
  }
  file.Close();
  EXPECT_TRUE(file.DeleteDatabase());
}

TEST(TableComponentTest, AdvancedDefinitionsCarryDefaultsAndBoundsIntoTheTable) {
  TABSTable t(nullptr);
  t.SetDatabaseName("MEMORY");
  t.SetTableName("ADVANCED");
  AddField(t, "ID", atAutoIncInteger);
  TABSAdvFieldDef* qty = AddField(t, "QTY", atInteger);
  qty->DefaultValue.SetAsString("7");
  qty->MinValue.SetAsInteger(1);
  qty->MaxValue.SetAsString("");
  TABSAdvFieldDef* label = AddField(t, "LABEL", atString, 8);
  label->Required = true;
  t.CreateTable();
  TDropTable drop(&t);
  t.Open();
  EXPECT_TRUE(t.FieldDefs()->Find("LABEL")->GetRequired());
  t.Append();
  EXPECT_EQ(t.FieldByName("QTY")->GetAsInteger(), 7);
  t.FieldByName("LABEL")->SetAsString("x");
  t.FieldByName("QTY")->SetAsInteger(0);
  EXPECT_THROW(t.Post(), EABSEngineError);  // below the minimum
  t.FieldByName("QTY")->SetAsInteger(100000);
  t.Post();
  EXPECT_EQ(t.GetRecordCount(), 1);
  // The table's own definitions come back with the bounds.
  EXPECT_EQ(t.AdvFieldDefs().FindByName("QTY")->MinValue.GetAsInteger(), 1);
  EXPECT_TRUE(t.AdvFieldDefs().FindByName("QTY")->MaxValue.IsNull());
}

// Every field of the current record as text ("null" for an empty one).
Strings Shown(TABSTable& t) {
  Strings values;
  for (Integer i = 0; i < t.Fields()->Count(); ++i) {
    TField* f = t.Fields()->Fields(i);
    values.push_back(f->IsNull() ? std::string("null") : f->GetAsString());
  }
  return values;
}

// After Post the appended record shows what the table stores (the numbers handed out, the
// defaults, a text cut to its size, a memo) exactly as a fresh read of it does, on the
// in-memory database and on a database file; a record its filter hides is not shown.
// A memo's or BLOB's default is kept as the text a new record takes (a value has no memo
// form to be converted to), and a new record takes its value: DEFAULT 'abc' as the SQL
// definition declares it ("abc" in double quotation marks) gives abc.
TEST(TableComponentTest, NewRecordsTakeTheDefaultsOfTheirMemosAndBlobs) {
  TABSTable t(nullptr);
  t.SetDatabaseName("MEMORY");
  t.SetTableName("BLOBDEFAULTS");
  AddField(t, "ID", atInteger);
  AddField(t, "PLAIN", atMemo)->DefaultValue.SetAsString("dflt");
  AddField(t, "DECLARED", atMemo)->DefaultValue.SetAsWideString(u"\"abc\"");
  AddField(t, "BYTES", atBlob)->DefaultValue.SetAsString("xyz");
  AddField(t, "NONE", atMemo);
  t.CreateTable();
  TDropTable drop(&t);
  t.Open();
  t.Append();
  EXPECT_EQ(t.FieldByName("PLAIN")->GetAsString(), "dflt");
  EXPECT_EQ(t.FieldByName("DECLARED")->GetAsString(), "abc");
  EXPECT_EQ(t.FieldByName("BYTES")->GetAsString(), "xyz");
  EXPECT_TRUE(t.FieldByName("NONE")->IsNull());
  t.FieldByName("ID")->SetAsInteger(1);
  t.Post();
  t.First();
  EXPECT_EQ(t.FieldByName("DECLARED")->GetAsString(), "abc");
  EXPECT_EQ(t.FieldByName("PLAIN")->GetAsString(), "dflt");
}

TEST(TableComponentTest, APostedAppendShowsTheRecordAsTheTableStoresIt) {
  const AnsiString path = GetTempPath() + "vorlix_posted_append.dat";
  std::remove(path.c_str());
  TABSDatabase file(nullptr);
  file.SetDatabaseName("POSTED");
  file.SetDatabaseFileName(path);
  file.CreateDatabase();
  file.Open();
  for (const char* database : {"MEMORY", "POSTED"}) {
    SCOPED_TRACE(database);
    TABSTable t(nullptr);
    t.SetDatabaseName(database);
    t.SetTableName("POSTED");
    AddField(t, "ID", atAutoIncInteger);
    TABSAdvFieldDef* qty = AddField(t, "QTY", atInteger);
    qty->DefaultValue.SetAsString("7");
    TABSAdvFieldDef* label = AddField(t, "LABEL", atString, 8);
    label->DefaultValue.SetAsString("none");
    AddField(t, "PRICE", atFloat);
    AddField(t, "NOTE", atMemo);
    t.CreateTable();
    TDropTable drop(&t);
    t.Open();
    const struct {
      const char* label;  // nullptr: the default
      double price;       // 0: left empty
      const char* note;   // nullptr: left empty
    } rows[] = {{"abcdefghijkl", 2.5, "a memo"}, {nullptr, 0, nullptr}, {"", -1.25, ""}};
    std::vector<Strings> posted;
    for (const auto& row : rows) {
      t.Append();
      if (row.label) t.FieldByName("LABEL")->SetAsString(row.label);
      if (row.price != 0) t.FieldByName("PRICE")->SetAsFloat(row.price);
      if (row.note) t.FieldByName("NOTE")->SetAsString(row.note);
      t.Post();
      posted.push_back(Shown(t));
    }
    EXPECT_EQ(posted[0][0], "1");
    EXPECT_EQ(posted[2][0], "3");
    EXPECT_EQ(posted[0][2], "abcdefgh");
    EXPECT_EQ(posted[1][1], "7");
    EXPECT_EQ(posted[1][2], "none");
    TABSTable fresh(nullptr);
    fresh.SetDatabaseName(database);
    fresh.SetTableName("POSTED");
    fresh.Open();
    std::vector<Strings> read;
    for (fresh.First(); !fresh.Eof(); fresh.Next()) read.push_back(Shown(fresh));
    fresh.Close();
    EXPECT_EQ(posted, read);
    t.SetFilter("QTY > 7");
    t.SetFiltered(true);
    t.Append();
    t.FieldByName("QTY")->SetAsInteger(1);
    t.Post();
    EXPECT_NE(t.FieldByName("QTY")->GetAsInteger(), 1);
  }
  file.Close();
  EXPECT_TRUE(file.DeleteDatabase());
}

TEST(TableComponentTest, EditPostCancelAndDeleteReachTheTable) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->First();
  t->Edit();
  t->FieldByName("NAME")->SetAsString("Anna");
  t->Post();
  t->Next();
  t->Edit();
  t->FieldByName("NAME")->SetAsString("dropped");
  t->Cancel();
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "bob");
  t->Insert();
  EXPECT_EQ(t->GetRecNo(), -1);
  t->FieldByName("NAME")->SetAsString("never");
  t->Cancel();
  t->Delete();  // bob
  t->Close();
  t->Open();
  EXPECT_EQ(Names(*t), (Strings{"Anna", "Carl", "Dora", "Eve"}));
}

TEST(TableComponentTest, AViolatedKeyRaisesTheEngineErrorAndKeepsTheInsert) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->Append();
  t->FieldByName("ID")->SetAsInteger(1);
  t->FieldByName("NAME")->SetAsString("twin");
  try {
    t->Post();
    ADD_FAILURE() << "a second ID 1 was posted";
  } catch (const EABSEngineError& e) {
    EXPECT_EQ(e.ErrorCode, -8);
    EXPECT_EQ(e.Message.rfind("Vudozuza Engine Error # -8 ", 0), 0u) << e.Message;
  }
  EXPECT_EQ(t->State(), dsInsert);
  t->FieldByName("ID")->SetAsInteger(77);
  t->Post();
  EXPECT_EQ(t->GetRecordCount(), 6);
}

TEST(TableComponentTest, ClosingWhileEditingCancelsTheEdit) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->First();
  t->Edit();
  t->FieldByName("NAME")->SetAsString("changed");
  t->Close();
  t->Open();
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Ann");
}

TEST(TableComponentTest, ReadOnlyTablesRefuseChanges) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->Close();
  t->SetReadOnly(true);
  t->Open();
  EXPECT_FALSE(t->CanModify());
  EXPECT_THROW(t->Edit(), EDatabaseError);
  t->Close();
  t->SetReadOnly(false);
}

// ReadOnly may be turned on while the table is open: the edit under way can then no longer
// be posted (10032) and stays open to be cancelled, on either back end.
TEST(TableComponentTest, ReadOnlySetWhileEditingRefusesThePostAndKeepsTheRecord) {
  const AnsiString path = GetTempPath() + "vorlix_read_only_post.dat";
  std::remove(path.c_str());
  TABSDatabase file(nullptr);
  file.SetDatabaseName("ROPOST");
  file.SetDatabaseFileName(path);
  file.CreateDatabase();
  file.Open();
  for (const char* database : {"MEMORY", "ROPOST"}) {
    SCOPED_TRACE(database);
    TABSTable t(nullptr);
    t.SetDatabaseName(database);
    t.SetTableName("ROPOST");
    t.FieldDefs()->Add("NAME", ftString, 10);
    t.CreateTable();
    TDropTable drop(&t);
    t.Open();
    t.AppendRecord({Variant(AnsiString("kept"))});
    t.First();
    t.Edit();
    t.FieldByName("NAME")->SetAsString("changed");
    t.SetReadOnly(true);
    EXPECT_FALSE(t.CanModify());
    try {
      t.Post();
      ADD_FAILURE() << "a read-only dataset posted";
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, 10032);
      EXPECT_EQ(e.Message.rfind("Dataset is in read only mode", 0), 0u) << e.Message;
    }
    EXPECT_EQ(t.State(), dsEdit);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("NAME")->GetAsString(), "kept");
    EXPECT_THROW(t.Edit(), EDatabaseError);
    t.SetReadOnly(false);
    t.Edit();
    t.FieldByName("NAME")->SetAsString("again");
    t.Post();
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldByName("NAME")->GetAsString(), "again");
  }
  file.Close();
  EXPECT_TRUE(file.DeleteDatabase());
}

TEST(TableComponentTest, FiltersByTextAndHandlerAndKeepTheLastGoodFilter) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->SetFilter("AGE > 30");
  t->SetFiltered(true);
  EXPECT_EQ(Names(*t), (Strings{"Carl", "Dora", "Eve"}));
  EXPECT_THROW(t->SetFilter("AGE >>> ("), std::exception);
  EXPECT_TRUE(t->GetFiltered());
  EXPECT_EQ(t->GetFilter(), "AGE > 30");
  EXPECT_EQ(Names(*t), (Strings{"Carl", "Dora", "Eve"}));
  t->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName("OK")->GetAsBoolean(); });
  EXPECT_EQ(Names(*t), (Strings{"Carl", "Eve"}));
  t->SetFiltered(false);
  EXPECT_EQ(Names(*t).size(), 5u);
  // Find* search by the filter without Filtered.
  t->SetOnFilterRecord(nullptr);
  t->SetFilter("NAME = 'Dora'");
  EXPECT_TRUE(t->FindFirst());
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Dora");
  EXPECT_FALSE(t->GetFiltered());
}

// The cursor remembers what the handler answered; a handler replaced by another one while
// filtered must be asked afresh, not answered from the old one's results.
TEST(TableComponentTest, AReplacedFilterHandlerJudgesTheRecordsAnew) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->SetFiltered(true);
  t->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName("NAME")->GetAsString() == "Carl"; });
  EXPECT_EQ(Names(*t), (Strings{"Carl"}));
  t->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName("NAME")->GetAsString() != "Carl"; });
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Ann");
  EXPECT_EQ(Names(*t), (Strings{"Ann", "bob", "Dora", "Eve"}));
}

TEST(TableComponentTest, FilterHandlerFailuresAreReportedAndTheRecordKept) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  Integer reported = 0;
  SetDataExceptionHandler([&](TObject*) { ++reported; });
  t->SetOnFilterRecord([](TDataSet* d, bool&) {
    if (d->FieldByName("NAME")->GetAsString() == "Carl") throw Exception("boom");
  });
  t->SetFiltered(true);
  EXPECT_EQ(Names(*t).size(), 5u);
  EXPECT_GE(reported, 1);
  SetDataExceptionHandler(nullptr);
}

TEST(TableComponentTest, LocateAndLookupFindRecords) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  EXPECT_TRUE(t->Locate("NAME", Variant("BOB"), loCaseInsensitive));
  EXPECT_EQ(t->FieldByName("ID")->GetAsInteger(), 2);
  EXPECT_TRUE(t->Locate("NAME", Variant("Do"), loPartialKey));
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Dora");
  EXPECT_FALSE(t->Locate("NAME", Variant("Zed"), 0));
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Dora");
  EXPECT_TRUE(t->Locate("NAME;AGE", VarArrayOf({Variant("Eve"), Variant(60)}), 0));
  t->First();
  EXPECT_EQ(t->Lookup("NAME", Variant("Carl"), "AGE"), Variant(40));
  EXPECT_TRUE(VarIsNull(t->Lookup("NAME", Variant("nobody"), "AGE")));
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Ann");
}

TEST(TableComponentTest, IndexesOrderAndRangesRestrict) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->SetIndexName("BY_NAME");
  t->First();
  t->Edit();
  t->FieldByName("NAME")->SetAsString("Zoe");
  t->Post();
  EXPECT_EQ(Names(*t), (Strings{"bob", "Carl", "Dora", "Eve", "Zoe"}));
  t->SetIndexFieldNames("ID");
  EXPECT_EQ(t->GetIndexName(), "");
  t->SetRange({Variant(2)}, {Variant(4)});
  EXPECT_EQ(Names(*t), (Strings{"bob", "Carl", "Dora"}));
  EXPECT_EQ(Names(*t, true), (Strings{"Dora", "Carl", "bob"}));
  EXPECT_EQ(t->GetRecordCount(), 3);
  t->CancelRange();
  EXPECT_EQ(Names(*t).size(), 5u);
}

TEST(TableComponentTest, DetailTableFollowsItsMaster) {
  auto master = MakePeople("MASTER");
  TDropTable dropMaster(master.get());
  auto detail = std::make_unique<TABSTable>(nullptr);
  detail->SetDatabaseName("MEMORY");
  detail->SetTableName("ORDERS");
  detail->FieldDefs()->Add("OID", ftAutoInc);
  detail->FieldDefs()->Add("PERSON", ftInteger);
  detail->FieldDefs()->Add("ITEM", ftString, 10);
  detail->IndexDefs()->Add("BY_PERSON", "PERSON", 0);
  detail->CreateTable();
  TDropTable dropDetail(detail.get());
  detail->Open();
  for (auto [person, item] : std::vector<std::pair<Integer, const char*>>{{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}}) {
    detail->Append();
    detail->FieldByName("PERSON")->SetAsInteger(person);
    detail->FieldByName("ITEM")->SetAsString(item);
    detail->Post();
  }
  detail->Close();
  TDataSource source(nullptr);
  source.SetDataSet(master.get());
  detail->SetIndexName("BY_PERSON");
  detail->SetMasterSource(&source);
  detail->SetMasterFields("ID");
  detail->Open();
  auto items = [&] {
    std::string s;
    for (detail->First(); !detail->Eof(); detail->Next()) s += detail->FieldByName("ITEM")->GetAsString();
    return s;
  };
  master->First();
  EXPECT_EQ(items(), "ac");
  master->Next();
  EXPECT_EQ(items(), "b");
  detail->Append();
  EXPECT_EQ(detail->FieldByName("PERSON")->GetAsInteger(), 2);
  detail->FieldByName("ITEM")->SetAsString("e");
  detail->Post();
  EXPECT_EQ(items(), "be");
  master->Next();
  EXPECT_EQ(items(), "d");
  detail->Close();
}

TEST(TableComponentTest, BlobsAreWrittenAndReadThroughStreams) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->First();
  t->Edit();
  t->FieldByName("NOTE")->SetAsString(std::string(5000, 'x') + "end");
  t->Post();
  t->Next();
  t->First();
  EXPECT_EQ(t->FieldByName("NOTE")->GetAsString().size(), 5003u);
  t->Edit();
  {
    std::unique_ptr<TStream> stream = t->CreateBlobStream(t->FieldByName("NOTE"), bmWrite);
  }
  EXPECT_TRUE(t->GetModified());
  t->Post();
  EXPECT_TRUE(t->FieldByName("NOTE")->IsNull());
}

// Two components on one table, in memory and in a database file: the first still shows a
// record whose BLOB the second replaced, or the record the second deleted. What it reads is
// the value as stored now (nothing for a deleted record, never the value that took the
// freed place), and cancelling an edit or closing frees nothing that it does not own.
TEST(TableComponentTest, ABufferReadBeforeAnotherComponentChangedItsBlobReadsTheStoredValue) {
  char tmpl[] = "/tmp/vorlix-stale-blob-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  struct TRemove {
    ~TRemove() { std::filesystem::remove_all(dir); }
    const std::string& dir;
  } remove{dir};
  for (const bool inFile : {false, true}) {
    SCOPED_TRACE(inFile ? "file" : "memory");
    std::unique_ptr<TABSDatabase> db;
    if (inFile) {
      db = std::make_unique<TABSDatabase>(nullptr);
      db->SetDatabaseFileName(dir + "/stale.abs");
      db->SetDatabaseName("STALE_BLOBS");
      db->CreateDatabase();
      db->Open();
    }
    const char* database = inFile ? "STALE_BLOBS" : "MEMORY";
    auto open = [&](TABSTable& t) {
      t.SetDatabaseName(database);
      t.SetTableName("STALE");
    };
    TABSTable a(nullptr), b(nullptr);
    open(a);
    a.FieldDefs()->Add("ID", ftAutoInc);
    a.FieldDefs()->Add("NOTE", ftMemo);
    a.CreateTable();
    a.Open();
    for (const char c : {'x', 'w', 'v'}) {
      a.Append();
      a.FieldByName("NOTE")->SetAsString(std::string(5000, c));
      a.Post();
    }
    a.First();
    ASSERT_EQ(a.FieldByName("NOTE")->GetAsString(), std::string(5000, 'x'));
    open(b);
    b.Open();
    b.First();
    b.Edit();
    b.FieldByName("NOTE")->SetAsString(std::string(5000, 'y'));
    b.Post();
    b.Next();
    b.Edit();
    b.FieldByName("NOTE")->SetAsString(std::string(5000, 'z'));  // may take the freed place
    b.Post();
    a.Edit();
    a.Cancel();
    EXPECT_EQ(a.FieldByName("NOTE")->GetAsString(), std::string(5000, 'y'));
    b.First();
    b.Delete();
    b.Edit();
    b.FieldByName("NOTE")->SetAsString(std::string(5000, 'q'));
    b.Post();
    const std::string left = a.FieldByName("NOTE")->GetAsString();
    EXPECT_TRUE(left.empty() || left == std::string(5000, 'z')) << left.substr(0, 10);
    EXPECT_NO_THROW(a.Close());
    b.Close();
    TABSTable check(nullptr);
    open(check);
    check.Open();
    EXPECT_EQ(check.FieldByName("NOTE")->GetAsString(), std::string(5000, 'q'));
    check.Next();
    EXPECT_EQ(check.FieldByName("NOTE")->GetAsString(), std::string(5000, 'v'));
    check.Close();
    check.DeleteTable();
  }
}

TEST(TableComponentTest, DataSourcesAndFieldLinksWorkOnTheTable) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  TDataSource source(nullptr);
  source.SetDataSet(t.get());
  TFieldDataLink link;
  link.SetDataSource(&source);
  link.SetFieldName("NAME");
  Integer changes = 0;
  link.OnDataChange = [&](TFieldDataLink*) { ++changes; };
  t->First();
  ASSERT_NE(link.Field(), nullptr);
  EXPECT_EQ(link.Field()->GetAsString(), "Ann");
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(t->State(), dsEdit);
  link.Field()->SetAsString("Annie");
  t->Post();
  t->Next();
  EXPECT_GT(changes, 0);
  t->First();
  EXPECT_EQ(link.Field()->GetAsString(), "Annie");
}

TEST(TableComponentTest, StructureOperationsInATransactionAreRefusedWithTheirCodes) {
  auto t = MakePeople("TX", false);
  TDropTable drop(t.get());
  t->Close();
  TABSDatabase* database = GetDefaultSession().FindDatabase("MEMORY");
  ASSERT_NE(database, nullptr);
  database->StartTransaction();
  EXPECT_THROW(database->StartTransaction(), EDatabaseError);
  auto code = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EABSException& e) {
      return e.NativeError;
    }
    return 0;
  };
  EXPECT_EQ(code([&] { t->CreateTable(); }), 20182);
  EXPECT_EQ(code([&] { t->DeleteTable(); }), 20183);
  EXPECT_EQ(code([&] { t->RenameTable("TX2"); }), 20181);
  EXPECT_EQ(code([&] { t->AddIndex("I", "AGE", 0); }), 20175);
  EXPECT_EQ(code([&] { t->DeleteIndex("BY_NAME"); }), 20177);
  AnsiString log;
  EXPECT_EQ(code([&] { t->RestructureTable(log); }), 20180);
  EXPECT_EQ(code([&] { t->EmptyTable(); }), 0);
  database->Rollback();
}

TEST(TableComponentTest, TransactionsCommitAndRollBack) {
  auto t = MakePeople("TXROWS", false);
  TDropTable drop(t.get());
  TABSDatabase* database = t->Database();
  database->StartTransaction();
  t->AppendRecord({Variant(), Variant("kept")});
  database->Commit();
  database->StartTransaction();
  t->AppendRecord({Variant(), Variant("undone")});
  database->Rollback();
  t->Refresh();
  EXPECT_EQ(Names(*t), (Strings{"kept"}));
}

// Emptying a table inside a transaction belongs to it: a rollback brings the rows back (also
// read through an index), a commit keeps the table empty.
TEST(TableComponentTest, EmptyingInATransactionIsRolledBackOrCommitted) {
  auto t = MakePeople("TXEMPTY");
  TDropTable drop(t.get());
  TABSDatabase* database = t->Database();
  t->Close();
  database->StartTransaction();
  t->EmptyTable();
  database->Rollback();
  t->SetIndexName("BY_NAME");
  t->Open();
  EXPECT_EQ(Names(*t), (Strings{"Ann", "bob", "Carl", "Dora", "Eve"}));
  EXPECT_TRUE(t->FindKey({Variant("Dora")}));
  EXPECT_EQ(t->FieldByName("AGE")->GetAsInteger(), 50);
  t->Close();
  database->StartTransaction();
  t->EmptyTable();
  database->Commit();
  t->Open();
  EXPECT_TRUE(t->IsEmpty());
}

TEST(TableComponentTest, TablesAreRenamedEmptiedIndexedAndDeleted) {
  auto t = MakePeople("OPS");
  t->Close();
  t->RenameTable("OPS2");
  EXPECT_EQ(t->GetTableName(), "OPS2");
  EXPECT_TRUE(t->GetExists());
  t->AddIndex("BY_AGE", "AGE", ixDescending);
  t->UpdateIndexDefs();
  EXPECT_GE(t->IndexDefs()->IndexOf("BY_AGE"), 0);
  t->SetIndexName("BY_AGE");
  t->Open();
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Eve");
  t->Close();
  t->SetIndexName("");
  t->EmptyTable();
  t->Open();
  EXPECT_TRUE(t->IsEmpty());
  t->Close();
  t->DeleteTable();
  EXPECT_FALSE(t->GetExists());
}

// A temporary table is made by the component that opens it and goes with the last one that
// closes it: opened again, it starts empty, and nothing of it stays in the temporary database.
// A file whose table header lost count of the records is put right by repairing the table:
// the repair opens it with its page index checked and rebuilt.
TEST(TableComponentTest, RepairingATableRebuildsItsLostRecordCount) {
  const AnsiString path = GetTempPath() + "vorlix_repair_table.dat";
  std::remove(path.c_str());
  TABSDatabase file(nullptr);
  file.SetDatabaseName("REPAIRED");
  file.SetDatabaseFileName(path);
  file.CreateDatabase();
  file.Open();
  {
    TABSTable t(nullptr);
    t.SetDatabaseName("REPAIRED");
    t.SetTableName("COUNTED");
    t.FieldDefs()->Add("N", ftInteger);
    t.CreateTable();
    t.Open();
    for (Integer i = 0; i < 200; ++i) t.AppendRecord({Variant(i)});
    auto* cursor = dynamic_cast<TABSLocalCursor*>(t.Cursor());
    ASSERT_NE(cursor, nullptr);
    static_cast<TABSDiskTableData*>(cursor->TableData)->Records().RecordCount = 7;
    t.AppendRecord({Variant(200)});
  }
  file.Close();
  file.Open();
  TABSTable t(nullptr);
  t.SetDatabaseName("REPAIRED");
  t.SetTableName("COUNTED");
  t.RepairTable();
  t.Open();
  EXPECT_EQ(t.GetRecordCount(), 201);
  t.Close();
  file.Close();
  EXPECT_TRUE(file.DeleteDatabase());
}

// A GUID column holds 38 characters whatever size its definition was given, and the table's
// field definitions say so once it is created, whether they or the advanced ones made it.
TEST(TableComponentTest, CreatedGuidFieldsAreDefinedWithTheirTextSize) {
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced ? "advanced" : "field definitions");
    TABSTable t(nullptr);
    t.SetDatabaseName("MEMORY");
    t.SetTableName("GUIDS");
    if (advanced) {
      TABSAdvFieldDef* def = t.AdvFieldDefs().AddFieldDef();
      def->Name = "G";
      def->DataType = atGuid;
      def->Size = 5;
    } else {
      t.FieldDefs()->Add("G", ftGuid, 10);
    }
    t.CreateTable();
    TDropTable drop(&t);
    ASSERT_EQ(t.FieldDefs()->Count(), 1);
    EXPECT_EQ(t.FieldDefs()->Items(0)->GetSize(), 38);
  }
}

TEST(TableComponentTest, ATemporaryTableGoesWithItsLastClose) {
  auto make = [] {
    auto t = std::make_unique<TABSTable>(nullptr);
    t->SetTemporary(true);
    t->SetTableName("SCRATCH");
    t->FieldDefs()->Add("N", ftInteger);
    return t;
  };
  auto t = make();
  EXPECT_EQ(t->GetDatabaseName(), "TEMP");
  EXPECT_FALSE(t->GetExists());
  for (int round = 0; round < 2; ++round) {
    t->Open();
    EXPECT_EQ(t->GetRecordCount(), 0) << round;
    for (Integer i = 1; i <= 3; ++i) {
      t->Append();
      t->FieldByName("N")->SetAsInteger(i);
      t->Post();
    }
    // A second component on the table keeps it while the first one closes.
    auto other = make();
    other->Open();
    t->Close();
    EXPECT_TRUE(other->GetExists()) << round;
    EXPECT_EQ(other->GetRecordCount(), 3) << round;
    other->Close();
    EXPECT_FALSE(t->GetExists()) << round;
  }
}

TEST(TableComponentTest, CopyAndRestructureKeepTheRecords) {
  auto t = MakePeople("SRC");
  TDropTable drop(t.get());
  AnsiString log;
  bool cont = true;
  std::vector<Integer> progress;
  t->OnCopyProgress = [&](TObject*, Integer percent, bool&) { progress.push_back(percent); };
  EXPECT_TRUE(t->CopyTable("DST", log, 100, 0, true, false, false, "", "", cont)) << log;
  EXPECT_FALSE(progress.empty());
  TABSTable copy(nullptr);
  copy.SetDatabaseName("MEMORY");
  copy.SetTableName("DST");
  TDropTable dropCopy(&copy);
  copy.Open();
  EXPECT_EQ(Names(copy), (Strings{"Ann", "bob", "Carl", "Dora", "Eve"}));
  copy.Close();
  // A second copy onto the existing table is refused and reports failure.
  log.clear();
  EXPECT_FALSE(t->CopyTable("DST", log, 100, 0, true, false, true, "", "", cont));
  EXPECT_NE(log.find("already exists"), std::string::npos);
  // Restructure: drop SCORE, rename AGE to YEARS, add CITY.
  t->Close();
  TABSAdvFieldDefs& wanted = t->RestructureFieldDefs();
  wanted.DeleteByName("SCORE");
  wanted.FindByName("AGE")->Name = "YEARS";
  TABSAdvFieldDef* city = wanted.AddFieldDef();
  city->Name = "CITY";
  city->DataType = atString;
  city->Size = 12;
  log.clear();
  EXPECT_TRUE(t->RestructureTable(log)) << log;
  t->Open();
  EXPECT_EQ(t->FindField("SCORE"), nullptr);
  ASSERT_NE(t->FindField("YEARS"), nullptr);
  t->Last();
  EXPECT_EQ(t->FieldByName("YEARS")->GetAsInteger(), 60);
  EXPECT_TRUE(t->FieldByName("CITY")->IsNull());
  EXPECT_EQ(t->GetRecordCount(), 5);
}

// A value the new structure cannot hold stops the restructure with the copy's error; the
// table keeps its name, its structure and its rows, and no work table is left behind.
TEST(TableComponentTest, ARestructureWhoseCopyFailsRaisesAndKeepsTheTable) {
  auto t = MakePeople("REFIT");
  TDropTable drop(t.get());
  t->Close();
  t->RestructureFieldDefs().FindByName("NAME")->DataType = atInteger;
  t->RestructureFieldDefs().FindByName("NAME")->Size = 0;
  AnsiString log;
  EXPECT_ANY_THROW(t->RestructureTable(log));
  EXPECT_NE(log.find("Record #1, field 'NAME' was copied with Null value"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error restructuring table"), std::string::npos) << log;
  EXPECT_EQ(t->GetTableName(), "REFIT");
  EXPECT_FALSE(t->GetActive());
  t->Open();
  EXPECT_EQ(t->FieldByName("NAME")->GetDataType(), ftString);
  EXPECT_EQ(Names(*t), (Strings{"Ann", "bob", "Carl", "Dora", "Eve"}));
  t->Close();
  TABSDatabase* database = GetDefaultSession().FindDatabase("MEMORY");
  ASSERT_NE(database, nullptr);
  TStringList tables;
  database->GetTableNames(tables);
  for (Integer i = 0; i < tables.Count(); ++i) EXPECT_EQ(tables.Strings(i).find("OLD_"), std::string::npos);
}

TEST(TableComponentTest, FindKeySearchesTheCurrentIndex) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  t->SetIndexName("BY_NAME");
  EXPECT_TRUE(t->FindKey({Variant("Dora")}));
  EXPECT_EQ(t->FieldByName("AGE")->GetAsInteger(), 50);
  EXPECT_FALSE(t->FindKey({Variant("Dx")}));
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Dora");
  t->FindNearest({Variant("Db")});
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Dora");
}

TEST(TableComponentTest, CopyReportsProgressInStepsAndACancelAsFailure) {
  auto t = MakePeople("MANY", false);
  TDropTable drop(t.get());
  for (Integer i = 0; i < 1000; ++i) t->AppendRecord({Variant(), Variant("n"), Variant(i)});
  t->First();
  t->MoveBy(7);
  const Integer standing = t->FieldByName("ID")->GetAsInteger();
  std::vector<Integer> reports;
  t->OnCopyProgress = [&](TObject*, Integer percent, bool& cont) {
    reports.push_back(percent);
    if (reports.size() == 3) cont = false;
  };
  AnsiString log;
  bool cont = true;
  EXPECT_FALSE(t->CopyTable("MANY2", log, 100, 0, false, false, false, "", "", cont));
  EXPECT_FALSE(cont);
  EXPECT_NE(log.find("Terminated by User."), std::string::npos);
  // Reports follow records 1, 12 and 23 (a step of 1000 div 100 + 1).
  EXPECT_EQ(reports, (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(t->FieldByName("ID")->GetAsInteger(), standing);
  TABSTable copy(nullptr);
  copy.SetDatabaseName("MEMORY");
  copy.SetTableName("MANY2");
  TDropTable dropCopy(&copy);
  copy.Open();
  EXPECT_EQ(copy.GetRecordCount(), 23);
}

// A progress range given from its top down makes a step of 0 for as many records as the
// range spans (up to twice as many): the copy still runs and reports every record.
TEST(TableComponentTest, ACopyWhoseProgressRunsDownwardsReportsEveryRecord) {
  TMemoryDataSet source(nullptr);
  source.FieldDefs()->Add("N", ftInteger);
  source.Open();
  for (Integer i = 0; i < 150; ++i) source.AppendRecord({Variant(i)});
  TABSTable t(nullptr);
  t.SetDatabaseName("MEMORY");
  t.SetTableName("COPIED_DOWN");
  t.FieldDefs()->Add("N", ftInteger);
  t.CreateTable();
  TDropTable drop(&t);
  t.Open();
  std::vector<Integer> reports;
  AnsiString log;
  bool cont = true;
  EXPECT_TRUE(CopyDataSetRecords(&t, &source, &t, 0, 100, [&](TObject*, Integer percent, bool&) {
    reports.push_back(percent);
  }, false, false, cont, log)) << log;
  EXPECT_EQ(t.GetRecordCount(), 150);
  ASSERT_EQ(reports.size(), 150u);
  EXPECT_EQ(reports.front(), 99);
  EXPECT_EQ(reports.back(), 0);
}

TEST(TableComponentTest, ImportsAnEngineTableWithItsStructure) {
  auto people = MakePeople("IMPORT_SRC");
  TDropTable dropPeople(people.get());
  people->Close();
  TABSTable t(nullptr);
  t.SetDatabaseName("MEMORY");
  t.SetTableName("IMPORT_DST");
  TDropTable drop(&t);
  AnsiString log;
  EXPECT_TRUE(t.ImportTable(people.get(), log)) << log;
  t.UpdateIndexDefs();
  EXPECT_GE(t.IndexDefs()->IndexOf("BY_NAME"), 0);
  t.Open();
  EXPECT_EQ(Names(t), (Strings{"Ann", "bob", "Carl", "Dora", "Eve"}));
  t.Last();
  EXPECT_EQ(t.FieldByName("BORN")->GetAsDateTime(), EncodeDate(1994, 1, 2));
}

// Wait windows that log what they are told and abort after a number of steps.
class TLoggedWindows : public TABSEngineWindows {
 public:
  struct TWait : TABSWaitWindow {
    explicit TWait(TLoggedWindows* o) : owner(o) {}
    void StartWaiting(const AnsiString& message) override { owner->log.push_back("start " + message); }
    void SetProgress(Integer position) override {
      if (position > 0) ++owner->steps;
    }
    bool GetAborted() const override { return owner->steps >= owner->abortAfter; }
    void StopWaiting() override { owner->log.push_back("stop"); }
    TLoggedWindows* owner;
  };
  std::unique_ptr<TABSWaitWindow> CreateWaitWindow() override { return std::make_unique<TWait>(this); }
  bool ShowPassDialog(const AnsiString&, AnsiString&) override { return false; }
  std::vector<std::string> log;
  Integer steps = 0;
  Integer abortAfter = 1000000;
};

TEST(TableComponentTest, WithoutProgressEventsACopyShowsTheWaitWindowAndItsAbortCancels) {
  // A database component of its own, not silent, so the wait window appears.
  TABSDatabase database(nullptr);
  database.SetDatabaseName("MEMORY");
  database.Open();
  auto t = MakePeople("WAITED");
  TDropTable drop(t.get());
  auto windows = std::make_unique<TLoggedWindows>();
  TLoggedWindows* logged = windows.get();
  logged->abortAfter = 2;
  InstallEngineWindows(std::move(windows));
  AnsiString log;
  bool cont = true;
  const bool copied = t->CopyTable("WAITED2", log, 100, 0, false, false, false, "", "", cont);
  std::unique_ptr<TABSEngineWindows> installed = InstallEngineWindows(nullptr);
  EXPECT_FALSE(copied);
  EXPECT_NE(log.find("Terminated by User."), std::string::npos);
  EXPECT_EQ(logged->log, (std::vector<std::string>{"start Copy Table...", "stop"}));
  TABSTable copy(nullptr);
  copy.SetDatabaseName("MEMORY");
  copy.SetTableName("WAITED2");
  TDropTable dropCopy(&copy);
}

TEST(TableComponentTest, ImportsAnotherDatasetWithItsIndexes) {
  TMemoryDataSet source(nullptr);
  source.FieldDefs()->Add("CODE", ftInteger);
  source.FieldDefs()->Add("LABEL", ftString, 15);
  source.Open();
  source.AppendRecord({Variant(7), Variant("seven")});
  source.AppendRecord({Variant(3), Variant("three")});
  TIndexDefs indexes(nullptr, nullptr);
  indexes.Add("", "CODE", ixPrimary);
  indexes.Add("NOFIELDS", "", 0);
  TABSTable t(nullptr);
  t.SetDatabaseName("MEMORY");
  t.SetTableName("IMPORTED");
  TDropTable drop(&t);
  AnsiString log;
  EXPECT_FALSE(t.ImportTable(&source, log, &indexes));
  EXPECT_EQ(log, "Cannot import index 'NOFIELDS'. Index type is not supported, index skipped");
  t.UpdateIndexDefs();
  EXPECT_GE(t.IndexDefs()->IndexOf("idxPrimaryKey"), 0);
  t.SetIndexName("idxPrimaryKey");
  t.Open();
  EXPECT_EQ(t.FieldByName("LABEL")->GetAsString(), "three");
  EXPECT_EQ(t.GetRecordCount(), 2);
}

// A value that a field cannot take is logged once, as the field copied with a null value:
// passed on, it is not logged again as a record that was not imported; ignored, the record
// goes in with the field null.
TEST(TableComponentTest, ACopiedFieldThatFailsIsLoggedOnce) {
  TMemoryDataSet source(nullptr);
  source.FieldDefs()->Add("ID", ftInteger);
  source.FieldDefs()->Add("N", ftString, 10);
  source.Open();
  source.AppendRecord({Variant(1), Variant("not a number")});
  TABSTable t(nullptr);
  t.SetDatabaseName("MEMORY");
  t.SetTableName("COPIED_ONCE");
  t.FieldDefs()->Add("ID", ftInteger);
  t.FieldDefs()->Add("N", ftInteger);
  t.CreateTable();
  TDropTable drop(&t);
  t.Open();
  auto count = [](const AnsiString& log, const char* text) {
    Integer n = 0;
    for (std::size_t at = log.find(text); at != AnsiString::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  for (const bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "ignored" : "passed on");
    AnsiString log;
    bool cont = true;
    if (ignore) {
      EXPECT_FALSE(CopyDataSetRecords(&t, &source, &t, 100, 0, {}, false, true, cont, log));
    } else {
      EXPECT_ANY_THROW(CopyDataSetRecords(&t, &source, &t, 100, 0, {}, false, false, cont, log));
    }
    EXPECT_EQ(count(log, "Record #1, field 'N' was copied with Null value due to error"), 1) << log;
    EXPECT_EQ(count(log, "was not imported"), 0) << log;
    EXPECT_EQ(t.State(), dsBrowse);
  }
  EXPECT_EQ(t.GetRecordCount(), 1);
  t.First();
  EXPECT_TRUE(t.FieldByName("N")->IsNull());
  EXPECT_EQ(t.FieldByName("ID")->GetAsInteger(), 1);
}

TEST(TableComponentTest, ImportDropsTheLengthHeaderOfABinaryValue) {
  // {uint16 1, uint16 256, int32 n} ahead of n bytes is a length header, not data.
  const AnsiString headed = AnsiString("\x01\x00\x00\x01\x04\x00\x00\x00", 8) + "abcd";
  const AnsiString otherLength = AnsiString("\x01\x00\x00\x01\x09\x00\x00\x00", 8) + "abcd";
  TMemoryDataSet source(nullptr);
  source.FieldDefs()->Add("ID", ftInteger);
  source.FieldDefs()->Add("DATA", ftBlob);
  source.Open();
  source.AppendRecord({Variant(1), Variant(headed)});
  source.AppendRecord({Variant(2), Variant(otherLength)});
  TABSTable t(nullptr);
  t.SetDatabaseName("MEMORY");
  t.SetTableName("HEADED");
  TDropTable drop(&t);
  AnsiString log;
  EXPECT_TRUE(t.ImportTable(&source, log)) << log;
  t.Open();
  t.First();
  EXPECT_EQ(t.FieldByName("DATA")->GetAsString(), "abcd");
  t.Next();
  EXPECT_EQ(t.FieldByName("DATA")->GetAsString(), otherLength);
}

TEST(TableComponentTest, ProjectionShowsTheChosenFieldsUnderTheirAliases) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  TStringList fields, aliases;
  fields.Add("AGE");
  fields.Add("NAME");
  aliases.Add("YEARS");
  aliases.Add("WHO");
  t->SetProjection(fields, aliases);
  ASSERT_EQ(t->FieldCount(), 2);
  EXPECT_EQ(t->Fields()->Fields(0)->GetFieldName(), "YEARS");
  t->Last();
  EXPECT_EQ(t->FieldByName("WHO")->GetAsString(), "Eve");
  EXPECT_EQ(t->FieldByName("YEARS")->GetAsInteger(), 60);
  TABSVariant value;
  t->GetFieldValue(value, 1, true);
  EXPECT_EQ(value.GetAsString(), "Eve");
}

// The table opens again on its first record, wherever it stood, on either kind of database.
TEST(TableComponentTest, AProjectedTableStandsOnItsFirstRecord) {
  const AnsiString path = GetTempPath() + "vorlix_projection_first.dat";
  std::remove(path.c_str());
  TABSDatabase file(nullptr);
  file.SetDatabaseName("PROJECTED");
  file.SetDatabaseFileName(path);
  file.CreateDatabase();
  file.Open();
  for (const char* database : {"MEMORY", "PROJECTED"})
    for (Integer stood : {0, 2, 4}) {
      SCOPED_TRACE(std::string(database) + " from record " + std::to_string(stood));
      auto t = std::make_unique<TABSTable>(nullptr);
      t->SetDatabaseName(database);
      t->SetTableName("PROJECTED_ROWS");
      t->FieldDefs()->Add("N", ftInteger);
      t->CreateTable();
      TDropTable drop(t.get());
      t->Open();
      for (Integer i = 1; i <= 5; ++i) t->AppendRecord({Variant(i)});
      t->First();
      t->MoveBy(stood);
      TStringList fields, aliases;
      fields.Add("N");
      aliases.Add("M");
      t->SetProjection(fields, aliases);
      EXPECT_TRUE(t->Bof());
      EXPECT_EQ(t->FieldByName("M")->GetAsInteger(), 1);
      t->Next();
      EXPECT_EQ(t->FieldByName("M")->GetAsInteger(), 2);
    }
  file.Close();
  std::remove(path.c_str());
}

TEST(TableComponentTest, DistinctFieldsShowOneRowPerKey) {
  auto t = MakePeople();
  TDropTable drop(t.get());
  TStringList fields, directions, cases;
  fields.Add("OK");
  directions.Add("ASC");
  cases.Add("");
  EXPECT_FALSE(t->IsDistinct());
  t->SetDistinctFields(fields, directions, cases);
  EXPECT_TRUE(t->IsDistinct());
  EXPECT_EQ(Names(*t).size(), 2u);
  EXPECT_EQ(t->PSGetKeyFields(), "ID");
}

// Bookmarks taken while open and compared after the close: nothing left to compare them with.
TEST(TableComponentTest, ComparingBookmarksOfAClosedTableRaisesInsteadOfCrashing) {
  auto t = MakePeople("CLOSED_MARKS");
  TDropTable drop(t.get());
  t->First();
  TBookmark first = t->GetBookmark();
  t->Last();
  TBookmark last = t->GetBookmark();
  EXPECT_LT(t->CompareBookmarks(first, last), 0);
  t->Close();
  try {
    t->CompareBookmarks(first, last);
    ADD_FAILURE() << "no exception";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 10044);
    EXPECT_NE(std::string(e.what()).find("Nil pointer occured"), std::string::npos);
  }
  EXPECT_EQ(t->CompareBookmarks(nullptr, last), 1);  // a nil one needs no cursor
  t->FreeBookmark(first);
  t->FreeBookmark(last);
}

TEST(TableComponentTest, AnOpenThatFailsAfterTheCursorWasMadeLeavesNothingAttached) {
  auto people = MakePeople("HALF_OPENED", false);
  TDropTable drop(people.get());
  people->Close();
  TABSTable table(nullptr);
  table.SetDatabaseName("MEMORY");
  table.SetTableName("HALF_OPENED");
  // A persistent field the table lacks: binding the fields fails after the cursor exists.
  auto* missing = new TIntegerField(&table);
  missing->SetFieldName("NO_SUCH_FIELD");
  missing->SetDataSet(&table);
  EXPECT_THROW(table.Open(), std::exception);
  EXPECT_FALSE(table.GetActive());
  EXPECT_EQ(table.Cursor(), nullptr);
  EXPECT_EQ(table.Database(), nullptr);  // the database is let go
  // Without the bad field the same component opens normally.
  delete missing;
  table.Open();
  EXPECT_NE(table.Cursor(), nullptr);
  table.Close();
  EXPECT_EQ(table.Cursor(), nullptr);
}

TEST(TableComponentTest, BadUseRaisesTheComponentTexts) {
  TABSTable t(nullptr);
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message([&] { t.Open(); }), "DatabaseName property is blank");
  t.SetDatabaseName("memory");
  EXPECT_TRUE(t.GetInMemory());
  EXPECT_EQ(message([&] { t.Open(); }), "Missing TableName property");
  t.SetTableName("NO_SUCH_TABLE");
  EXPECT_NE(message([&] { t.Open(); }).find("Table not found"), std::string::npos);
  EXPECT_FALSE(t.GetActive());
  EXPECT_EQ(t.GetCurrentVersion(), "6.07 ");
}

// The order a provider is told: the current index, else the primary one, else the first
// unique one; and the indexes of the kinds asked for.
// A provider's statement runs on the table's database and reports the rows it changed.
TEST(TableComponentTest, AProviderStatementRunsOnTheTablesDatabase) {
  auto t = MakePeople("PROVIDED");
  TDropTable drop(t.get());
  TParams params(nullptr);
  params.CreateParam(ftInteger, "least", ptInput)->SetAsInteger(30);
  EXPECT_EQ(t->PSExecuteStatement("update PROVIDED set AGE = 1 where AGE > :least", &params), 3);
  t->Refresh();
  Integer ones = 0;
  for (t->First(); !t->Eof(); t->Next()) ones += t->FieldByName("AGE")->GetAsInteger() == 1;
  EXPECT_EQ(ones, 3);
}

TEST(TableComponentTest, AProviderLearnsTheDefaultOrderAndTheIndexesOfAKind) {
  auto people = MakePeople("ORDERED");
  TDropTable drop(people.get());
  auto order = [&]() -> std::string {
    std::unique_ptr<TIndexDef> def(people->PSGetDefaultOrder());
    return def ? def->Name + ":" + def->Fields : std::string("none");
  };
  EXPECT_EQ(order(), "PK:ID");
  people->SetIndexName("BY_NAME");
  EXPECT_EQ(order(), "BY_NAME:NAME");
  people->SetIndexFieldNames("NAME");
  EXPECT_EQ(order(), "BY_NAME:NAME");
  people->SetIndexName("");
  EXPECT_EQ(order(), "PK:ID");

  TABSTable plain(nullptr);
  plain.SetDatabaseName("MEMORY");
  plain.SetTableName("UNORDERED");
  plain.FieldDefs()->Add("A", ftInteger);
  plain.FieldDefs()->Add("B", ftInteger);
  plain.IndexDefs()->Add("BY_A", "A", 0);
  plain.CreateTable();
  TDropTable dropPlain(&plain);
  plain.Open();
  std::unique_ptr<TIndexDef> none(plain.PSGetDefaultOrder());
  EXPECT_EQ(none, nullptr);  // neither current, primary nor unique
  plain.Close();
  plain.AddIndex("UQ_B", "B", ixUnique);
  plain.Open();
  std::unique_ptr<TIndexDef> unique(plain.PSGetDefaultOrder());
  ASSERT_NE(unique, nullptr);
  EXPECT_EQ(unique->Fields, "B");
  EXPECT_EQ(unique->GetCollection(), nullptr);  // a copy of its own

  struct KindCase {
    Byte types;
    std::vector<std::string> names;  // empty: no list at all
  } kinds[] = {{0, {"PK", "BY_NAME"}}, {ixPrimary, {"PK"}}, {ixExpression, {}}};
  for (const KindCase& c : kinds) {
    std::unique_ptr<TIndexDefs> defs(people->PSGetIndexDefs(c.types));
    std::vector<std::string> names;
    for (Integer i = 0; defs && i < defs->Count(); ++i) names.push_back(defs->Items(i)->Name);
    EXPECT_EQ(names, c.names) << int(c.types);
    EXPECT_EQ(defs == nullptr, c.names.empty());
  }
}

// With StoreDefs a layout keeps the table's definitions, and a table read from it can
// create the same table; without, none are written.
TEST(TableComponentTest, DefinitionsAreStoredInALayoutOnlyWhenAsked) {
  RegisterEngineComponents();
  TABSTable original(nullptr);
  original.SetName("Rules");
  original.SetDatabaseName("MEMORY");
  original.SetTableName("STORED_DEFS");
  original.FieldDefs()->Add("ID", ftAutoInc);
  original.FieldDefs()->Add("TEXT", ftString, 30, true);
  original.FieldDefs()->Add("AMOUNT", ftFloat);
  TIndexDef* pk = original.IndexDefs()->Add("PK", "ID", ixPrimary);
  TIndexDef* byText = original.IndexDefs()->Add("BY_TEXT", "TEXT", ixCaseInsensitive);
  byText->DescFields = "TEXT";
  EXPECT_TRUE(original.GetStoreDefs());  // changing the definitions asks for them
  TWriter writer;
  const AnsiString text = writer.WriteRootComponent(&original);
  TReader reader(text, "table");
  std::unique_ptr<TComponent> read = reader.ReadRootComponent();
  auto* copy = dynamic_cast<TABSTable*>(read.get());
  ASSERT_NE(copy, nullptr) << text;
  ASSERT_EQ(copy->FieldDefs()->Count(), 3) << text;
  EXPECT_EQ(copy->FieldDefs()->Items(0)->GetDataType(), ftAutoInc);
  EXPECT_EQ(copy->FieldDefs()->Items(1)->GetName(), "TEXT");
  EXPECT_EQ(copy->FieldDefs()->Items(1)->GetSize(), 30);
  EXPECT_TRUE(copy->FieldDefs()->Items(1)->GetRequired());
  EXPECT_EQ(copy->FieldDefs()->Items(2)->GetDataType(), ftFloat);
  ASSERT_EQ(copy->IndexDefs()->Count(), 2) << text;
  EXPECT_EQ(copy->IndexDefs()->Items(0)->Options, pk->Options);
  EXPECT_EQ(copy->IndexDefs()->Items(1)->Fields, "TEXT");
  EXPECT_EQ(copy->IndexDefs()->Items(1)->DescFields, "TEXT");
  EXPECT_EQ(copy->IndexDefs()->Items(1)->Options, ixCaseInsensitive);
  EXPECT_TRUE(copy->GetStoreDefs());

  copy->CreateTable();
  TDropTable drop(copy);
  copy->Open();
  copy->AppendRecord({Variant(), Variant("x"), Variant(1.5)});
  EXPECT_EQ(copy->FieldByName("TEXT")->GetAsString(), "x");
  EXPECT_EQ(copy->IndexDefs()->Count(), 2);
  copy->Close();

  original.SetStoreDefs(false);
  TWriter without;
  const AnsiString plain = without.WriteRootComponent(&original);
  EXPECT_EQ(plain.find("FieldDefs"), AnsiString::npos) << plain;
  EXPECT_EQ(plain.find("IndexDefs"), AnsiString::npos) << plain;
}

}  // namespace

// A provider's parameters restrict the table to the rows of their key values: by the name of
// a field or, unnamed, by the key field at their position; no parameters lift the range.
TEST(TableComponentTest, ProviderParametersRestrictTheRowsToTheirKey) {
  auto t = MakePeople("PARAMS");
  TDropTable drop(t.get());
  t->Close();
  t->SetIndexName("BY_NAME");
  TParams named;
  named.CreateParam(ftString, "NAME", ptInput)->SetValue(Variant("Carl"));
  t->PSSetParams(&named);
  ASSERT_TRUE(t->GetActive());
  EXPECT_EQ(Names(*t), (Strings{"Carl"}));
  TParams unnamed;
  unnamed.CreateParam(ftString, "", ptInput)->SetValue(Variant("Eve"));
  t->PSSetParams(&unnamed);
  EXPECT_EQ(Names(*t), (Strings{"Eve"}));
  TParams none;
  t->PSSetParams(&none);
  EXPECT_EQ(Names(*t), (Strings{"Ann", "bob", "Carl", "Dora", "Eve"}));
}

// Changing the index definitions asks for the definitions to be stored, as changing the field
// definitions does; reading them from the table when it opens does not.
TEST(TableComponentTest, ChangedIndexDefinitionsAskToBeStored) {
  auto made = MakePeople("STORE_IDX", false);
  TDropTable drop(made.get());
  made->Close();
  TABSTable reader(nullptr);
  reader.SetDatabaseName("MEMORY");
  reader.SetTableName("STORE_IDX");
  reader.Open();
  reader.UpdateIndexDefs();
  EXPECT_EQ(reader.IndexDefs()->Count(), 2);
  EXPECT_FALSE(reader.GetStoreDefs());
  reader.Close();
  TABSTable changed(nullptr);
  changed.IndexDefs()->Add("BY_ANY", "ANY", 0);
  EXPECT_TRUE(changed.GetStoreDefs());
}

// A key value can be given through the key field's position as well as through the field.
TEST(TableComponentTest, KeyValuesAreSetByTheKeyFieldsPosition) {
  auto t = MakePeople("BY_POSITION");
  TDropTable drop(t.get());
  t->SetIndexName("BY_NAME");
  t->SetKey();
  t->SetIndexField(0, Variant("Dora"));
  t->Post();
  EXPECT_TRUE(t->GotoKey());
  EXPECT_EQ(t->FieldByName("AGE")->GetAsInteger(), 50);
  EXPECT_THROW(t->SetIndexField(1, Variant("x")), EDatabaseError);
}

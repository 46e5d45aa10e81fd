// BLOB values on the roads between SQL and the table component, in a database file and in
// memory: a text an INSERT gives a BLOB field becomes the field's bytes; a BLOB the table
// component wrote reads back through a SELECT, in a live result and in a copied one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/ao_join.h"
#include "platform/classes/string_list.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"

namespace {

// A database file in a fresh directory, or the in-memory database.
class TBlobValues : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (OnFile()) {
      std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-blobs-XXXXXX").string();
      dir_ = mkdtemp(tmpl.data());
      db_ = std::make_unique<TABSDatabase>(nullptr);
      db_->SetDatabaseFileName(dir_ + "/blobs.abs");
      db_->SetDatabaseName("BLOBS");
      db_->CreateDatabase();
      db_->Open();
    }
    Exec("CREATE TABLE L (Id INTEGER, Body BLOB, Note MEMO)");
  }
  void TearDown() override {
    try {
      Exec("DROP TABLE L");
    } catch (const EABSException&) {
    }
    db_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool OnFile() const { return GetParam(); }
  const char* DatabaseName() const { return OnFile() ? "BLOBS" : "MEMORY"; }
  std::unique_ptr<TABSQuery> Query(const AnsiString& sql, bool live) {
    auto query = std::make_unique<TABSQuery>(nullptr);
    query->SetDatabaseName(DatabaseName());
    query->SetRequestLive(live);
    query->GetSQL()->SetText(sql);
    return query;
  }
  void Exec(const AnsiString& sql) { Query(sql, false)->ExecSQL(); }
  // The rows "id|body|note;…" of a SELECT, or "error N".
  std::string Select(const AnsiString& sql, bool live) {
    try {
      auto query = Query(sql, live);
      query->Open();
      std::string out;
      for (query->First(); !query->Eof(); query->Next()) {
        if (!out.empty()) out += ";";
        for (Integer i = 0; i < query->FieldCount(); ++i) {
          TField* f = query->Fields()->Fields(i);
          out += (i ? "|" : "") + (f->IsNull() ? std::string("null") : f->GetAsString());
        }
      }
      return out;
    } catch (const EABSException& e) {
      return "error " + std::to_string(e.NativeError);
    }
  }
  // The same rows read by scanning the table component.
  std::string Scan() {
    TABSTable table(nullptr);
    table.SetDatabaseName(DatabaseName());
    table.SetTableName("L");
    table.Open();
    std::string out;
    for (table.First(); !table.Eof(); table.Next()) {
      if (!out.empty()) out += ";";
      for (const char* name : {"Id", "Body", "Note"}) {
        TField* f = table.FieldByName(name);
        out += (out.empty() || out.back() == ';' ? "" : "|") + (f->IsNull() ? std::string("null") : f->GetAsString());
      }
    }
    return out;
  }

  std::string dir_;
  std::unique_ptr<TABSDatabase> db_;
};

TEST_P(TBlobValues, TextsInsertedIntoBlobFieldsAreTheirBytes) {
  Exec("insert into L (Id, Body) values (1,'qqqqqqqq')");
  Exec("insert into L (Id, Body, Note) values (2, 'ab', 'memo text')");
  Exec("insert into L (Id) values (3)");
  Exec("update L set Body = 'changed' where Id = 2");
  Exec("update L set Note = Body, Body = Body where Id = 1");
  const std::string rows = "1|qqqqqqqq|qqqqqqqq;2|changed|memo text;3|null|null";
  EXPECT_EQ(Scan(), rows);
  EXPECT_EQ(Select("SELECT Id, Body, Note FROM L ORDER BY Id", false), rows);
  // A condition reads BLOB and memo values without changing them.
  for (bool live : {false, true}) {
    EXPECT_EQ(Select("SELECT Id FROM L WHERE Note = 'memo text'", live), "2") << "live " << live;
    EXPECT_EQ(Select("SELECT Id FROM L WHERE Body = 'changed'", live), "2") << "live " << live;
  }
  EXPECT_EQ(Scan(), rows);
}

TEST_P(TBlobValues, BlobsWrittenByTheTableComponentReadThroughSelect) {
  {
    TABSTable table(nullptr);
    table.SetDatabaseName(DatabaseName());
    table.SetTableName("L");
    table.Open();
    const std::string big(70000, 'z');
    for (Integer id = 1; id <= 3; ++id) {
      table.Append();
      table.FieldByName("Id")->SetAsInteger(id);
      if (id != 2) table.FieldByName("Body")->SetAsString(id == 1 ? std::string("short") : big);
      table.FieldByName("Note")->SetAsString("note " + std::to_string(id));
      table.Post();
    }
  }
  const std::string rows = "1|short|note 1;2|null|note 2;3|" + std::string(70000, 'z') + "|note 3";
  EXPECT_EQ(Scan(), rows);
  for (bool live : {false, true}) {
    EXPECT_EQ(Select("SELECT Id, Body, Note FROM L", live), rows) << "live " << live;
    EXPECT_EQ(Select("SELECT * FROM L WHERE Id > 0 ORDER BY Id", live), rows) << "live " << live;
    EXPECT_EQ(Select("SELECT Id, Body, Note FROM L WHERE Id = 1", live), "1|short|note 1") << "live " << live;
  }
  EXPECT_EQ(Select("SELECT Id + 0 AS I, Body, Note FROM L ORDER BY Id DESC", false).substr(0, 14), "3|" + std::string(12, 'z'));
}

// Under a projection the table's field numbers are not the visible ones: a BLOB read or
// written by its table number goes through the field that shows it, as other values do.
TEST_P(TBlobValues, BlobValuesByTableNumberFollowAProjection) {
  Exec("insert into L (Id, Body, Note) values (1, 'body one', 'note one')");
  TABSTable table(nullptr);
  table.SetDatabaseName(DatabaseName());
  table.SetTableName("L");
  table.Open();
  TStringList fields, aliases;
  fields.Add("Note");
  fields.Add("Id");
  aliases.Add("N");
  aliases.Add("I");
  table.SetProjection(fields, aliases);
  table.First();
  struct Case {
    Integer fieldNo;
    bool visible;
    const char* text;
  };
  for (const Case& c : {Case{0, true, "note one"}, Case{2, false, "note one"}, Case{0, false, "1"}}) {
    SCOPED_TRACE(std::to_string(c.fieldNo) + (c.visible ? " visible" : " table"));
    TABSVariant value;
    table.GetFieldValue(value, c.fieldNo, c.visible);
    ASSERT_FALSE(value.IsNull());
    EXPECT_EQ(value.GetAsString(), c.text);
  }
  table.Edit();
  TABSVariant written;
  written.SetData("note two", 8, btMemo);
  table.SetFieldValue(written, 2, false);
  table.Post();
  EXPECT_EQ(table.FieldByName("N")->GetAsString(), "note two");
}

// Statements that copy rows into another table copy the BLOB values, not their references.
TEST_P(TBlobValues, StatementsThatCopyRowsCopyBlobValues) {
  Exec("insert into L (Id, Body, Note) values (1, 'first', 'n1')");
  Exec("insert into L (Id, Note) values (2, 'n2')");
  Exec("CREATE TABLE L2 (Id INTEGER, Body BLOB, Note MEMO)");
  Exec("INSERT INTO L2 SELECT Id, Body, Note FROM L");
  Exec("INSERT INTO L2 (Id, Body, Note) SELECT Id + 10, Body, Note FROM L WHERE Id = 1");
  Exec("SELECT * INTO L3 FROM L");
  Exec("SELECT Id, Body INTO L4 FROM L WHERE Id = 1 ORDER BY Id");
  Exec("ALTER TABLE L ADD (X INTEGER)");
  EXPECT_EQ(Select("SELECT Id, Body, Note FROM L2 ORDER BY Id", false), "1|first|n1;2|null|n2;11|first|n1");
  EXPECT_EQ(Select("SELECT Id, Body, Note FROM L3 ORDER BY Id", false), "1|first|n1;2|null|n2");
  EXPECT_EQ(Select("SELECT Id, Body FROM L4", false), "1|first");
  EXPECT_EQ(Select("SELECT Id, Body, Note, X FROM L ORDER BY Id", false), "1|first|n1|null;2|null|n2|null");
  EXPECT_EQ(Select("SELECT Id, Body FROM L UNION ALL SELECT Id, Body FROM L2 ORDER BY 1", false),
            "1|first;1|first;2|null;2|null;11|first");
  EXPECT_EQ(Select("SELECT L.Id, L2.Body FROM L LEFT JOIN L2 ON L.Id = L2.Id - 10 ORDER BY 1", false),
            "1|first;2|null");
  for (const char* table : {"L2", "L3", "L4"}) Exec(AnsiString("DROP TABLE ") + table);
}

// A record refused at posting takes the BLOB value written for it along: the table keeps
// nothing of it, and the next record is stored whole.
TEST_P(TBlobValues, ARefusedInsertLeavesNoBlobBehind) {
  Exec("CREATE TABLE R (Id INTEGER NOT NULL, Body BLOB)");
  EXPECT_THROW(Exec("insert into R (Body) values ('refused')"), EABSException);
  Exec("insert into R (Id, Body) values (1, 'kept')");
  EXPECT_EQ(Select("SELECT Id, Body FROM R", false), "1|kept");
  Exec("DROP TABLE R");
}

// An expression in a select list over a BLOB or memo column reads the column's content,
// as a condition does, not the reference the record holds (LENGTH(Note) was 10).
TEST_P(TBlobValues, SelectListExpressionsReadBlobContents) {
  Exec("insert into L (Id, Body, Note) values (1, 'abcdef', 'ghijkl'), (2, 'xy', null)");
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT Id, UPPER(Note), LENGTH(Note), SUBSTRING(Note, 2, 3), Note || '!' FROM L ORDER BY Id",
       "1|GHIJKL|6|hij|ghijkl!;2|null|0|null|!"},
      {"SELECT Id, CAST(Note AS VARCHAR(10)), LENGTH(Body), UPPER(Body) FROM L ORDER BY Id",
       "1|ghijkl|6|ABCDEF;2|null|2|XY"},
      {"SELECT Id, POSITION('j' IN Note) FROM L WHERE Id = 1", "1|4"},
      {"SELECT SUBSTRING(Note, 2, 4294967297), SUBSTRING(Note, 2, 3000000000) FROM L WHERE Id = 1", "hijkl|hijkl"},
      {"SELECT A.Id, UPPER(B.Note) FROM L A, L B WHERE A.Id = B.Id AND A.Id = 1", "1|GHIJKL"},
      {"SELECT MAX(LENGTH(Body)), COUNT(*) FROM L", "6|2"},
  };
  for (bool live : {false, true})
    for (const auto& [sql, rows] : cases) EXPECT_EQ(Select(sql, live), rows) << sql << " live " << live;
}

// Text made from a memo longer than a text column's default width keeps its whole value
// in a result column (UPPER of 400 bytes was cut to 255 while LENGTH said 400), of a memo
// and of a wide memo; equal values so made are one value to DISTINCT and to set operations.
TEST_P(TBlobValues, TextFunctionsOfALongMemoKeepTheWholeValue) {
  const std::string body(398, 'm');
  Exec(("insert into L (Id, Note) values (1, ' " + body + "M '), (2, ' " + body + "M ')").c_str());
  Exec("CREATE TABLE W (Id INTEGER, Text WIDEMEMO)");
  Exec(("INSERT INTO W (Id, Text) VALUES (2, ' " + body + "M ')").c_str());
  const std::string upper(398, 'M'), spaced = " " + body + "M ";
  const std::pair<std::string, std::string> cases[] = {
      {"SELECT UPPER(Note) FROM L WHERE Id = 1", " " + upper + "M "},
      {"SELECT LOWER(Note) FROM L WHERE Id = 1", " " + body + "m "},
      {"SELECT TRIM(Note) FROM L WHERE Id = 1", body + "M"},
      {"SELECT LTRIM(Note) FROM L WHERE Id = 1", body + "M "},
      {"SELECT RTRIM(Note) FROM L WHERE Id = 1", " " + body + "M"},
      {"SELECT Id, UPPER(Note) FROM L ORDER BY Id", "1| " + upper + "M ;2| " + upper + "M "},
      {"SELECT MAX(TRIM(Note)) FROM L", body + "M"},
      {"SELECT CAST(UPPER(Note) AS VARCHAR(500)) AS U, Id FROM L ORDER BY U, Id DESC",
       " " + upper + "M |2; " + upper + "M |1"},
      // (The wide memo's values are compared in the engine.)
      {"SELECT LENGTH(X) FROM (SELECT UPPER(Text) AS X FROM W) Q WHERE X = ' " + upper + "M '", "401"},
      {"SELECT LENGTH(X) FROM (SELECT TRIM(Text) AS X FROM W) Q WHERE X = '" + body + "M'", "399"},
      {"SELECT DISTINCT TRIM(Note) FROM L", body + "M"},
      {"SELECT TRIM(Note) FROM L UNION SELECT TRIM(Note) FROM L", body + "M"},
      {"SELECT TRIM(Note) FROM L INTERSECT SELECT TRIM(Note) FROM L WHERE Id = 2", body + "M"},
      {"SELECT TRIM(Note) FROM L EXCEPT SELECT TRIM(Note) FROM L WHERE Id = 2", ""},
      {"SELECT DISTINCT Note FROM L", spaced},
      {"SELECT Note FROM L WHERE Id = 1 UNION SELECT Note FROM L", spaced},
      {"SELECT LENGTH(X) FROM (SELECT UPPER(Note) AS X FROM L WHERE Id = 1) Q", "401"},
  };
  for (const auto& [sql, rows] : cases) EXPECT_EQ(Select(sql.c_str(), false), rows) << sql;
  Exec("DROP TABLE W");
}

// A join on BLOB or memo columns pairs rows whose values are equal, as a condition compares
// them (it paired none: the references the records hold were taken for the values), also
// against a text column on either side, in outer joins and in a chain of joined tables.
TEST_P(TBlobValues, JoinsOnBlobAndMemoColumnsPairEqualValues) {
  Exec("insert into L (Id, Body, Note) values (1, 'b1', 'm1'), (2, 'b2', 'm2'), (3, null, null), (5, 'b1', 'm1')");
  Exec("CREATE TABLE R (Id INTEGER, Body BLOB, Note MEMO, Text VARCHAR(10), Wide WIDEMEMO)");
  Exec("insert into R (Id, Body, Note, Text, Wide) values (2, 'b1', 'm1', 'm1', 'm1'), (6, 'b2', 'm2', 'm2', 'm2'), "
       "(4, 'b1', 'm1', 'm1', 'm1'), (7, null, null, null, null)");
  const char* pairs = "1|2;1|4;2|6;5|2;5|4";
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT L.Id, R.Id FROM L JOIN R ON L.Note = R.Note ORDER BY 1, 2", pairs},
      {"SELECT L.Id, R.Id FROM L, R WHERE L.Note = R.Note ORDER BY 1, 2", pairs},
      {"SELECT L.Id, R.Id FROM L JOIN R ON L.Body = R.Body ORDER BY 1, 2", pairs},
      {"SELECT L.Id, R.Id FROM L JOIN R ON L.Note = R.Text ORDER BY 1, 2", pairs},
      {"SELECT L.Id, R.Id FROM L JOIN R ON R.Text = L.Note ORDER BY 1, 2", pairs},
      {"SELECT L.Id, R.Id FROM R JOIN L ON R.Text = L.Note ORDER BY 1, 2", pairs},
      {"SELECT A.Id, B.Id FROM R A JOIN R B ON A.Wide = B.Wide WHERE A.Id < B.Id", "2|4"},
      {"SELECT L.Id, R.Id FROM L LEFT JOIN R ON L.Note = R.Note ORDER BY 1, 2", "1|2;1|4;2|6;3|null;5|2;5|4"},
      {"SELECT L.Id, R.Id FROM L FULL JOIN R ON L.Note = R.Note ORDER BY 1, 2", "null|7;1|2;1|4;2|6;3|null;5|2;5|4"},
      {"SELECT COUNT(*) FROM L, R, L L2 WHERE L.Note = R.Note AND R.Note = L2.Note", "9"},
  };
  for (bool live : {false, true})
    for (const auto& [sql, rows] : cases) EXPECT_EQ(Select(sql, live), rows) << sql << " live " << live;
  Exec("DROP TABLE R");
}

// A wide memo field speaks text: what a program writes into it as text (ANSI, Chinese,
// longer than a short string) reads back as that text through the field and through SQL,
// which converts it into a memo; what SQL writes into it reads back through the field. The
// stored bytes stay UTF-16, which SQL reads. A NULL and an empty text stay what they are,
// as in a memo written alongside (it showed "h\0e\0l\0l\0o\0" and stored ANSI bytes).
TEST_P(TBlobValues, WideMemoFieldsReadAndWriteText) {
  Exec("CREATE TABLE W (Id INTEGER, Text WIDEMEMO, Note MEMO, Back WIDEMEMO, Copy MEMO)");
  const WideString chinese = u"\u4E2D\u6587\u6D4B\u8BD5";  // four Chinese characters
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "line " + std::to_string(i) + WideToAnsi(chinese) + "\r\n";
  struct Case {
    bool null;
    std::string text;  // the program's (GBK) text
  };
  const Case cases[] = {{false, "hello"}, {false, WideToAnsi(chinese)}, {false, longText}, {false, ""}, {true, ""}};
  ASSERT_GT(longText.size(), 255u);
  {
    TABSTable table(nullptr);
    table.SetDatabaseName(DatabaseName());
    table.SetTableName("W");
    table.Open();
    EXPECT_EQ(table.FieldByName("Text")->GetDataType(), ftWideMemo);
    for (Integer id = 0; id < static_cast<Integer>(std::size(cases)); ++id) {
      table.Append();
      table.FieldByName("Id")->SetAsInteger(id);
      if (!cases[id].null) {
        table.FieldByName("Text")->SetAsString(cases[id].text);
        table.FieldByName("Note")->SetAsString(cases[id].text);
      }
      table.Post();
    }
  }
  // SQL reads the stored text, and writes text of its own into the wide memo.
  Exec("UPDATE W SET Copy = Text, Back = Note");
  EXPECT_EQ(Select("SELECT Id FROM W WHERE Text = 'hello'", false), "0");
  for (bool live : {false, true}) {
    auto query = Query("SELECT * FROM W ORDER BY Id", live);
    query->Open();
    for (const Case& c : cases) {
      SCOPED_TRACE("live " + std::to_string(live) + " id " + query->FieldByName("Id")->GetAsString());
      TField* text = query->FieldByName("Text");
      TField* note = query->FieldByName("Note");
      TField* back = query->FieldByName("Back");
      EXPECT_EQ(text->GetAsString(), c.text);
      EXPECT_EQ(text->GetAsWideString(), AnsiToWide(c.text));
      EXPECT_EQ(VarIsNull(text->GetAsVariant()) ? std::string() : text->GetAsVariant().AsString(), c.text);
      EXPECT_EQ(back->GetAsString(), c.text);
      EXPECT_EQ(query->FieldByName("Copy")->GetAsString(), c.text);
      EXPECT_EQ(text->IsNull(), note->IsNull());
      EXPECT_EQ(back->IsNull(), note->IsNull());
      EXPECT_EQ(text->IsNull(), c.null || c.text.empty());  // the engine keeps no empty BLOB
      EXPECT_EQ(text->GetDisplayText(), note->IsNull() ? "(WideMemo)" : "(WIDEMEMO)");
      // The stored bytes are the text's UTF-16 code units.
      const WideString wide = AnsiToWide(c.text);
      EXPECT_EQ(query->CreateBlobStream(text, bmRead)->GetSize(), static_cast<Int64>(wide.size() * 2));
      query->Next();
    }
    EXPECT_TRUE(query->Eof());
  }
  Exec("DROP TABLE W");
}

// A dataset without rows has no current record: its BLOB and memo fields read as null and
// empty, as its other fields do, also once rows were read and a filter then leaves none.
TEST_P(TBlobValues, AResultWithoutRowsReadsItsBlobsAsNullAndEmpty) {
  auto blobs = [](TABSQuery& query) {
    std::string out;
    for (const char* name : {"Id", "Body", "Note"}) {
      TField* f = query.FieldByName(name);
      out += std::string(f->IsNull() ? "null" : "set") + "/" + f->GetAsString() + " ";
      if (f->IsBlob()) out += std::to_string(query.CreateBlobStream(f, bmRead)->GetSize()) + " ";
    }
    return out;
  };
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "copied");
    auto query = Query("SELECT * FROM L", live);
    ASSERT_NO_THROW(query->Open());
    ASSERT_TRUE(query->IsEmpty());
    EXPECT_EQ(blobs(*query), "null/ null/ 0 null/ 0 ");
  }
  Exec("insert into L (Id, Body, Note) values (1, 'body', 'note')");
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "copied");
    auto query = Query("SELECT * FROM L", live);
    query->Open();
    EXPECT_EQ(blobs(*query), "set/1 set/body 4 set/note 4 ");
    query->SetFilter("Id = 2");
    query->SetFiltered(true);
    ASSERT_TRUE(query->IsEmpty());
    EXPECT_EQ(blobs(*query), "null/ null/ 0 null/ 0 ");
    query->SetFiltered(false);
    EXPECT_EQ(blobs(*query), "set/1 set/body 4 set/note 4 ");
  }
}

// A condition over a memo, wide memo or BLOB column tests every row by its own value, the
// rows a scan reads in a batch and the last row of the table among them (the last row was
// tested against the first row's value: a scan's copy of a record was taken for the
// cursor's own record buffer, whose record id it does not carry).
TEST_P(TBlobValues, ConditionsTestEveryRowByItsOwnValue) {
  Exec("CREATE TABLE M (K INTEGER, W MEMO, V WIDEMEMO, B BLOB)");
  Exec("insert into M (K, W, V, B) values (0, 'xxY', 'xxY', null), (1, 'abcY', 'abcY', 'x'), (2, 'qq', 'qq', 'y'), "
       "(3, 'rr', 'rr', null)");
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT K FROM M WHERE W = 'xxY'", "0"},
      {"SELECT COUNT(*) FROM M WHERE W = 'xxY'", "1"},
      {"SELECT K FROM M WHERE W LIKE 'xx%'", "0"},
      {"SELECT K FROM M WHERE LENGTH(W) = 3", "0"},
      {"SELECT K FROM M WHERE W = 'rr'", "3"},
      {"SELECT K FROM M WHERE V = 'xxY'", "0"},
      {"SELECT K FROM M WHERE UPPER(V) = 'RR'", "3"},
      {"SELECT K FROM M WHERE B = 'x'", "1"},
      {"SELECT K FROM M WHERE B IS NULL", "0;3"},
      {"SELECT K FROM M WHERE B IS NOT NULL", "1;2"},
      {"SELECT K FROM M WHERE K > 0 AND B IS NULL", "3"},
      {"SELECT K FROM M WHERE W <> 'qq' AND W <> 'abcY'", "0;3"},
  };
  for (bool live : {false, true})
    for (const auto& [sql, rows] : cases) EXPECT_EQ(Select(sql, live), rows) << sql << " live " << live;
  Exec("DROP TABLE M");
}

// A computed column of a join chain is worked out once for the rows of the inputs it reads
// and kept for the rows that share them (a memo's value then stored once for them all). The
// values still belong to their own rows where the expression reads two inputs or the last
// one, for NULL memos, and for memos far longer than the part of the result's store kept in
// memory (the result's values then go on in a file and read back whole); a function without
// a fixed value (RAND) is still worked out for every row. The rows are those of the joins
// run one by one, which keep nothing.
TEST_P(TBlobValues, ComputedColumnsOfJoinChainsBelongToTheirRows) {
  const std::string longNote(400000, 'n');
  Exec(("insert into L (Id, Body, Note) values (1, 'b1', 'm1'), (2, null, null), (3, 'b3', '" + longNote +
        "x'), (4, 'b4', 'm4')")
           .c_str());
  const std::string notes[] = {"", "m1", "", longNote + "x", "m4"};  // by Id; "" for NULL
  auto rows = [&](auto&& row) {
    std::string out;
    for (int a = 1; a <= 4; ++a)
      for (int b = 1; b <= 4; ++b)
        for (int c = 1; c <= 4; ++c) out += (out.empty() ? "" : ";") + row(a, b, c);
    return out;
  };
  auto text = [](const std::string& v) { return v.empty() ? std::string("null") : v; };
  auto ids = [](int a, int b, int c) { return std::to_string(a) + "|" + std::to_string(b) + "|" + std::to_string(c); };
  const std::pair<std::string, std::string> cases[] = {
      {"SELECT a.Id, b.Id, c.Id, COALESCE(a.Note, 'none') FROM L a, L b, L c",
       rows([&](int a, int b, int c) { return ids(a, b, c) + "|" + (a == 2 ? "none" : notes[a]); })},
      {"SELECT a.Id, b.Id, c.Id, a.Note || b.Note, LENGTH(a.Note || b.Note) FROM L a, L b, L c",
       rows([&](int a, int b, int c) {
         const std::string v = notes[a] + notes[b];
         return ids(a, b, c) + "|" + text(v) + "|" + std::to_string(v.size());
       })},
      {"SELECT a.Id, b.Id, c.Id, UPPER(c.Note), CAST(a.Id * 10 + c.Id AS VARCHAR(5)) FROM L a, L b, L c",
       rows([&](int a, int b, int c) {
         std::string upper = notes[c];
         for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return ids(a, b, c) + "|" + text(upper) + "|" + std::to_string(a * 10 + c);
       })},
      {"SELECT a.Id, b.Id, c.Id, CASE WHEN b.Note IS NULL THEN a.Note ELSE c.Note END FROM L a, L b, L c",
       rows([&](int a, int b, int c) { return ids(a, b, c) + "|" + text(b == 2 ? notes[a] : notes[c]); })},
      {"SELECT a.Id, b.Id, c.Id, 'no' || 'te' FROM L a, L b, L c",
       rows([&](int a, int b, int c) { return ids(a, b, c) + "|note"; })},
  };
  for (const auto& [sql, expected] : cases) {
    ChainedJoins = true;
    const std::string chained = Select(sql.c_str(), false);
    ChainedJoins = false;
    const std::string oneByOne = Select(sql.c_str(), false);
    ChainedJoins = true;
    EXPECT_TRUE(chained == expected) << sql << "\n" << chained.substr(0, 300);
    EXPECT_TRUE(oneByOne == expected) << sql << "\n" << oneByOne.substr(0, 300);
  }
  // Keys and conditions between the inputs: the rows come in another order of search.
  const char* searched[] = {
      "SELECT a.Id, b.Id, c.Id, COALESCE(a.Note, b.Note, 'none') FROM L a, L b, L c WHERE a.Id = c.Id AND "
      "b.Id <> a.Id",
      "SELECT DISTINCT COALESCE(a.Note, 'none'), b.Id FROM L a, L b, L c WHERE a.Id <> 3 AND c.Id > 2",
      "SELECT a.Id, b.Id, c.Id, UPPER(a.Note || c.Note) FROM L c, L b, L a WHERE a.Id + 1 = c.Id",
  };
  for (const char* sql : searched) {
    ChainedJoins = true;
    const std::string chained = Select(sql, false);
    ChainedJoins = false;
    const std::string oneByOne = Select(sql, false);
    ChainedJoins = true;
    EXPECT_FALSE(chained.empty()) << sql;
    EXPECT_TRUE(chained == oneByOne) << sql << "\n" << chained.substr(0, 300) << "\n" << oneByOne.substr(0, 300);
  }
  // RAND is drawn for every row: 64 rows of draws from a billion take many values.
  const std::string drawn = Select("SELECT RAND(1000000000) + a.Id FROM L a, L b, L c", false);
  std::set<std::string> values;
  for (std::size_t at = 0; at <= drawn.size();) {
    const std::size_t end = std::min(drawn.find(';', at), drawn.size());
    values.insert(drawn.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_GT(values.size(), 32u) << drawn;
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, TBlobValues, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "File" : "Memory"; });

}  // namespace

// A value read whole while browsing is the value its stream reads: null, empty, small, one
// larger than a page, in a plain and a compressed field.
TEST_P(TBlobValues, WholeValuesAreWhatTheirStreamsRead) {
  Exec("CREATE TABLE Z (Id INTEGER, Plain BLOB, Packed BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 5)");
  const std::string large(300000, 'x');
  TABSTable table(nullptr);
  table.SetDatabaseName(DatabaseName());
  table.SetTableName("Z");
  table.Open();
  const std::string values[] = {"", "a", "small value", large + "end"};
  for (int i = 0; i <= 4; ++i) {
    table.Append();
    table.FieldByName("Id")->SetAsInteger(i);
    if (i < 4) {  // the last row's fields stay null
      table.FieldByName("Plain")->SetAsString(values[i]);
      table.FieldByName("Packed")->SetAsString(values[i]);
    }
    table.Post();
  }
  auto streamed = [&](TField* f) {
    std::unique_ptr<TStream> stream = table.CreateBlobStream(f, bmRead);
    std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    return bytes;
  };
  for (table.First(); !table.Eof(); table.Next()) {
    const Integer id = table.FieldByName("Id")->GetAsInteger();
    for (const char* name : {"Plain", "Packed"}) {
      SCOPED_TRACE(std::string(name) + " of row " + std::to_string(id));
      TField* f = table.FieldByName(name);
      const std::string whole = f->GetAsString();
      EXPECT_EQ(whole, id < 4 ? values[id] : "");
      EXPECT_EQ(whole, streamed(f));
    }
  }
  table.Close();
  Exec("DROP TABLE Z");
}

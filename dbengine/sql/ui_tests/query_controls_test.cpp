// The data grid and a data-aware edit over a live query of a database file, on the fake
// backend: a result without rows, and a file that another program holds.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "grid/editors/db_edit.h"
#include "grid/editors/editors_registration.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/classes/memory_stream.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/dialog_service.h"

namespace {

class QueryControlsTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridEditorsClasses();
    RegisterGridClasses();
    auto dialogs = std::make_unique<ScriptedDialogService>();
    this->dialogs = dialogs.get();
    InstallDialogService(std::move(dialogs));
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-controls-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    database = std::make_unique<TABSDatabase>(nullptr);
    database->SetDatabaseFileName(File());
    database->SetDatabaseName("SALES");
    database->CreateDatabase();
    database->Open();
    Exec("CREATE TABLE Sales2 (ID integer, Qty integer, Price float, Day date, Name varchar(24), Flag boolean, "
         "Note memo, Pic graphic)");
    query = std::make_unique<TABSQuery>(nullptr);
    query->SetDatabaseName("SALES");
    query->SetRequestLive(true);
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(query.get());
  }
  void TearDown() override {
    form.reset();
    source.reset();
    query.reset();
    database.reset();
    InstallDialogService(nullptr);
    std::filesystem::remove_all(dir_);
    StdControlTest::TearDown();
  }
  AnsiString File() const { return dir_ + "/sales.abs"; }
  void Exec(const AnsiString& sql) {
    TABSQuery q(nullptr);
    q.SetDatabaseName("SALES");
    q.GetSQL()->SetText(sql);
    q.ExecSQL();
  }
  void Requery(const AnsiString& sql) {
    query->Close();
    query->SetFiltered(false);
    query->GetSQL()->SetText(sql);
    query->Open();
    Application->ProcessMessages();
  }
  // A grid with a count footer under ID and a sum footer under Qty, and an edit of Note.
  void BuildForm() {
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 380, 200);
    for (const char* name : {"ID", "Qty", "Note"}) grid->GetColumns()->Add()->SetFieldName(name);
    grid->SetFooterRowCount(1);
    grid->GetSumList()->ChangeActive(true);
    grid->GetColumns()->Items(0)->GetFooter()->SetValueType(fvtCount);
    grid->GetColumns()->Items(1)->GetFooter()->SetValueType(fvtSum);
    grid->SetDataSource(source.get());
    note = new TDBEditEh(form.get());
    note->SetParent(form.get());
    note->SetBounds(10, 210, 200, 21);
    note->SetDataSource(source.get());
    note->SetDataField("Note");
    ShowForm();
  }
  AnsiString FooterText(Integer column) {
    struct Probe : TDBGridEh {
      using TDBGridEh::GetFooterText;
    };
    AnsiString text;
    static_cast<Probe*>(static_cast<TDBGridEh*>(grid))->GetFooterText(0, grid->GetColumns()->Items(column), text);
    return text;
  }
  // "count|sum|note text" as the user sees them.
  std::string Shown() {
    Application->ProcessMessages();
    return FooterText(0) + "|" + FooterText(1) + "|" + note->GetText();
  }

  std::string dir_;
  std::unique_ptr<TABSDatabase> database;
  std::unique_ptr<TABSQuery> query;
  std::unique_ptr<TDataSource> source;
  TDBGridEh* grid = nullptr;   // owned by the form
  TDBEditEh* note = nullptr;   // owned by the form
  ScriptedDialogService* dialogs = nullptr;
};

// Without rows there is no record: the memo and graphic fields read as null like the others,
// the controls show nothing and the footers count nothing, whether the query found nothing
// or a filter left nothing.
TEST_F(QueryControlsTest, AResultWithoutRowsShowsEmptyBlobsAndFooters) {
  query->GetSQL()->SetText("select * from Sales2");
  ASSERT_NO_THROW(query->Open());
  ASSERT_NO_THROW(BuildForm());
  EXPECT_EQ(Shown(), "0|0|");
  for (const char* name : {"Note", "Pic"}) {
    EXPECT_TRUE(query->FieldByName(name)->IsNull()) << name;
    EXPECT_EQ(query->FieldByName(name)->GetAsString(), "") << name;
  }
  Exec("insert into Sales2 (ID, Qty, Note) values (1, 5, 'first'), (2, 7, 'second')");
  Requery("select * from Sales2");
  EXPECT_EQ(Shown(), "2|12|first");
  query->SetFilter("Qty > 100");
  ASSERT_NO_THROW(query->SetFiltered(true));
  EXPECT_EQ(Shown(), "0|0|");
  ASSERT_NO_THROW(Requery("select * from Sales2 where Qty > 100"));
  EXPECT_EQ(Shown(), "0|0|");
  ASSERT_NO_THROW(Requery("select * from Sales2 where Qty > 6"));
  EXPECT_EQ(Shown(), "1|7|second");
  EXPECT_TRUE(dialogs->Requests().empty());
}

// Footers follow the rows the grid shows: a filter set and taken away again, by its text or
// by turning it off, brings the totals of every row back.
TEST_F(QueryControlsTest, FootersCountTheRowsAgainWhenAFilterGoes) {
  Exec("insert into Sales2 (ID, Qty, Note) values (1, 5, 'first'), (2, 7, 'second'), (3, 11, 'third')");
  query->GetSQL()->SetText("select * from Sales2");
  ASSERT_NO_THROW(query->Open());
  ASSERT_NO_THROW(BuildForm());
  EXPECT_EQ(Shown(), "3|23|first");
  query->SetFilter("Qty > 100");
  ASSERT_NO_THROW(query->SetFiltered(true));
  EXPECT_EQ(Shown(), "0|0|");
  ASSERT_NO_THROW(query->SetFiltered(false));
  EXPECT_EQ(Shown(), "3|23|first");
  query->SetFilter("Qty > 6");
  ASSERT_NO_THROW(query->SetFiltered(true));
  EXPECT_EQ(Shown(), "2|18|second");
  ASSERT_NO_THROW(query->SetFiltered(false));
  EXPECT_EQ(Shown(), "3|23|second");
  EXPECT_TRUE(dialogs->Requests().empty());
}

// A wide memo column of the grid shows its text (with the memo texts on), and so does a
// data-aware edit bound to it; text typed into the edit is stored as text that SQL finds.
// The grid showed the field's UTF-16 bytes and the edit stored ANSI bytes.
TEST_F(QueryControlsTest, AWideMemoColumnShowsAndTakesItsText) {
  const AnsiString chinese = WideToAnsi(u"\u4E2D\u6587");
  Exec("CREATE TABLE W (ID integer, Text widememo)");
  Exec("insert into W (ID, Text) values (1, '" + chinese + "')");
  query->GetSQL()->SetText("select * from W");
  ASSERT_NO_THROW(query->Open());
  grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, 380, 200);
  grid->SetDrawMemoText(true);
  grid->GetColumns()->Add()->SetFieldName("Text");
  grid->SetDataSource(source.get());
  note = new TDBEditEh(form.get());
  note->SetParent(form.get());
  note->SetBounds(10, 210, 200, 21);
  note->SetDataSource(source.get());
  note->SetDataField("Text");
  ShowForm();
  EXPECT_EQ(grid->GetColumns()->Items(0)->GetDisplayText(), chinese);
  EXPECT_EQ(note->GetText(), chinese);
  note->SetFocus();
  Application->ProcessMessages();
  Key(VK_END);
  InputText(u"\u6587!");
  Application->ProcessMessages();
  grid->SetFocus();
  Application->ProcessMessages();
  ASSERT_NO_THROW(query->Post());
  const AnsiString typed = chinese + WideToAnsi(u"\u6587!");
  EXPECT_EQ(grid->GetColumns()->Items(0)->GetDisplayText(), typed);
  TABSQuery found(nullptr);
  found.SetDatabaseName("SALES");
  found.GetSQL()->SetText("select ID from W where Text = '" + typed + "'");
  found.Open();
  EXPECT_EQ(found.GetRecordCount(), 1);
  EXPECT_TRUE(dialogs->Requests().empty());
}

// The grid's own copy format holds a memo's and a graphic's bytes as stored, each behind
// its length: text with a tab, bytes with zeros, a value larger than a page, and nulls.
TEST_F(QueryControlsTest, TheGridsCopyFormatHoldsBlobBytesAsStored) {
  const std::string notes[] = {"a\tb", "", std::string(6000, 'n') + "end"};
  const std::string pics[] = {std::string("\0\x01\0", 3), "", std::string(5000, '\0') + "p"};
  {
    TABSTable table(nullptr);
    table.SetDatabaseName("SALES");
    table.SetTableName("Sales2");
    table.Open();
    for (int i = 0; i < 3; ++i) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(i + 1);
      if (!notes[i].empty()) table.FieldByName("Note")->SetAsString(notes[i]);
      if (!pics[i].empty()) table.FieldByName("Pic")->SetAsString(pics[i]);
      table.Post();
    }
  }
  query->GetSQL()->SetText("select * from Sales2 order by ID");
  query->Open();
  grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, 380, 200);
  for (const char* name : {"Note", "Pic"}) grid->GetColumns()->Add()->SetFieldName(name);
  grid->SetDataSource(source.get());
  ShowForm();
  auto counted = [](char tag, const std::string& bytes) {
    std::string out(1, tag);
    for (int i = 0; i < 4; ++i) out += static_cast<char>(bytes.size() >> (8 * i));
    return out + bytes;
  };
  std::string expected("VCLDBIF\x01\x02\0\0\0\x01\0\x01\0", 16);
  for (int i = 0; i < 3; ++i) {
    expected += notes[i].empty() ? std::string(1, '\x02') : counted('\x05', notes[i]);
    expected += pics[i].empty() ? std::string(1, '\x02') : counted('\x06', pics[i]);
  }
  expected += '\0';
  TMemoryStream stream;
  ExportGridToStream(MakeExporter<TDBGridEhExportAsVCLDBIF>, grid, &stream, true);
  EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize())), expected);
}

}  // namespace

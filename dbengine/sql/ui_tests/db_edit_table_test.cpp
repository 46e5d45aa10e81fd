// The data-aware edit bound to a field of a table of the in-memory database, typed into on
// the fake backend: what is typed reaches the table when the edit is left and the record
// is posted.
#include "dbengine/sql/abs_table.h"
#include "grid/editors/db_edit.h"
#include "grid/editors/editors_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/testing/std_control_test.h"

namespace {

class DBEditTableTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridEditorsClasses();
    table = std::make_unique<TABSTable>(nullptr);
    table->SetDatabaseName("MEMORY");
    table->SetTableName("EDITED");
    table->FieldDefs()->Add("NAME", ftString, 12);
    table->CreateTable();
    table->Open();
    table->AppendRecord({Variant("abc")});
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(table.get());
    edit = new TDBEditEh(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 120, 21);
    edit->SetDataSource(source.get());
    edit->SetDataField("NAME");
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 40, 120, 21);
    ShowForm();
  }
  void TearDown() override {
    form.reset();
    source.reset();
    table->Close();
    table->DeleteTable();
    table.reset();
    StdControlTest::TearDown();
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    Application->ProcessMessages();
  }

  std::unique_ptr<TABSTable> table;
  std::unique_ptr<TDataSource> source;
  TDBEditEh* edit = nullptr;  // owned by the form
  TEdit* other = nullptr;
};

TEST_F(DBEditTableTest, TypedTextReachesTheTable) {
  EXPECT_EQ(edit->GetText(), "abc");
  EXPECT_EQ(edit->GetMaxLength(), 12);
  Focus(edit);
  Key(VK_END);
  InputText(u"de");
  Application->ProcessMessages();
  EXPECT_EQ(table->State(), dsEdit);
  Focus(other);
  table->Post();
  table->Close();
  table->Open();
  EXPECT_EQ(table->FieldByName("NAME")->GetAsString(), "abcde");
  EXPECT_EQ(edit->GetText(), "abcde");
}

}  // namespace

// The navigator on a table of the in-memory database, clicked through the fake backend:
// moving, inserting, editing, posting, cancelling and deleting reach the table.
#include "dbengine/sql/abs_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/navigator/db_navigator.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/dialog_service.h"

namespace {

class NavigatorTableTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterDataControls();
    table = std::make_unique<TABSTable>(nullptr);
    table->SetDatabaseName("MEMORY");
    table->SetTableName("NAVIGATED");
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 10);
    table->CreateTable();
    table->Open();
    for (Integer i = 1; i <= 3; ++i) table->AppendRecord({Variant(i), Variant("row")});
    table->First();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(table.get());
    nav = new TDBNavigator(form.get());
    nav->SetParent(form.get());
    nav->SetBounds(10, 10, 240, 25);
    nav->SetDataSource(source.get());
    auto dialogs = std::make_unique<ScriptedDialogService>();
    this->dialogs = dialogs.get();
    InstallDialogService(std::move(dialogs));
    ShowForm();
  }
  void TearDown() override {
    InstallDialogService(nullptr);
    form.reset();
    source.reset();
    table->Close();
    table->DeleteTable();
    table.reset();
    StdControlTest::TearDown();
  }
  void Click(TNavigateBtn button) {
    TNavButton* b = nav->Buttons(button);
    ClickAt(b, b->GetWidth() / 2, b->GetHeight() / 2);
  }
  Integer Id() { return table->FieldByName("ID")->GetAsInteger(); }

  std::unique_ptr<TABSTable> table;
  std::unique_ptr<TDataSource> source;
  TDBNavigator* nav = nullptr;  // owned by the form
  ScriptedDialogService* dialogs = nullptr;
};

TEST_F(NavigatorTableTest, ClicksBrowseAndEditTheTable) {
  Click(nbLast);
  EXPECT_EQ(Id(), 3);
  Click(nbPrior);
  EXPECT_EQ(Id(), 2);
  Click(nbEdit);
  EXPECT_EQ(table->State(), dsEdit);
  table->FieldByName("NAME")->SetAsString("edited");
  Click(nbPost);
  EXPECT_EQ(table->State(), dsBrowse);
  Click(nbInsert);
  EXPECT_EQ(table->State(), dsInsert);
  table->FieldByName("ID")->SetAsInteger(9);
  Click(nbCancel);
  EXPECT_EQ(table->GetRecordCount(), 3);
  Click(nbFirst);
  EXPECT_EQ(Id(), 1);
  dialogs->AnswerMessage(mrYes);
  Click(nbDelete);
  EXPECT_EQ(table->GetRecordCount(), 2);
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(table->FieldByName("NAME")->GetAsString(), "edited");
}

}  // namespace

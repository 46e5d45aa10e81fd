// The navigator driven through mouse input on the fake backend: which buttons are enabled
// in each state, what each click does, the delete question, hints and layout.
#include "platform/classes/filer.h"
#include "platform/data/data_source.h"
#include "platform/data/navigator/db_navigator.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/dialog_service.h"

namespace {

class NavigatorTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterDataControls();
    data = std::make_unique<TMemoryDataSet>(nullptr);
    data->FieldDefs()->Add("ID", ftInteger);
    data->Open();
    for (Integer i = 1; i <= 3; ++i) data->AppendRecord({Variant(i)});
    data->First();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(data.get());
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
    data.reset();
    StdControlTest::TearDown();
  }
  // "1" per enabled button, in button order: "0011111001".
  std::string Enabled() {
    std::string bits;
    for (Integer i = nbFirst; i <= nbRefresh; ++i) bits += nav->Buttons(static_cast<TNavigateBtn>(i))->GetEnabled() ? '1' : '0';
    return bits;
  }
  void Click(TNavigateBtn button) {
    TNavButton* b = nav->Buttons(button);
    ClickAt(b, b->GetWidth() / 2, b->GetHeight() / 2);
  }
  Integer Id() { return data->FieldByName("ID")->GetAsInteger(); }

  std::unique_ptr<TMemoryDataSet> data;
  std::unique_ptr<TDataSource> source;
  TDBNavigator* nav = nullptr;  // owned by the form
  ScriptedDialogService* dialogs = nullptr;
};

TEST_F(NavigatorTest, ButtonsFollowThePositionAndTheState) {
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* enabled;  // First Prior Next Last Insert Delete Edit Post Cancel Refresh
  };
  // Posting, cancelling and refreshing refetch the window: the dataset no longer knows it
  // stands at an end, so moving that way stays enabled until tried.
  std::vector<Step> steps = {
      {"at the first record", [] {}, "0011111001"},
      {"clicked Next", [&] { Click(nbNext); }, "1111111001"},
      {"clicked Last", [&] { Click(nbLast); }, "1100111001"},
      {"clicked Edit", [&] { Click(nbEdit); }, "1100110111"},
      {"clicked Cancel", [&] { Click(nbCancel); }, "1111111001"},
      {"clicked Insert", [&] { Click(nbInsert); }, "1111110111"},
      {"clicked Post", [&] { Click(nbPost); }, "1111111001"},
      {"clicked First", [&] { Click(nbFirst); }, "0011111001"},
      {"read-only", [&] { data->ReadOnly = true; source->SetEnabled(false); source->SetEnabled(true); },
       "0011000000"},
      {"emptied", [&] { data->ReadOnly = false; source->SetEnabled(false); source->SetEnabled(true); data->EmptyDataSet(); },
       "0000101001"},
      {"navigator disabled", [&] { nav->SetEnabled(false); }, "0000000000"},
      {"navigator enabled", [&] { nav->SetEnabled(true); }, "0000101001"},
      {"dataset closed", [&] { data->Close(); }, "0000000000"},
      {"no data source", [&] { data->Open(); nav->SetDataSource(nullptr); }, "0000000000"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(Enabled(), step.enabled) << step.what;
  }
}

TEST_F(NavigatorTest, ClicksRunTheirActionBetweenBeforeActionAndOnClick) {
  std::vector<std::string> log;
  nav->BeforeAction = [&](TObject*, TNavigateBtn b) { log.push_back("before " + std::to_string(b) + " at " + std::to_string(Id())); };
  nav->OnClick = [&](TObject*, TNavigateBtn b) { log.push_back("click " + std::to_string(b) + " at " + std::to_string(Id())); };
  Click(nbNext);
  Click(nbNext);
  Click(nbPrior);
  EXPECT_EQ(log, (std::vector<std::string>{"before 2 at 1", "click 2 at 2", "before 2 at 2", "click 2 at 3",
                                           "before 1 at 3", "click 1 at 2"}));
  // A disabled button does nothing.
  Click(nbLast);
  log.clear();
  Click(nbNext);
  EXPECT_TRUE(log.empty());
}

TEST_F(NavigatorTest, NextRepeatsWhileHeldAndStopsAtTheEnd) {
  for (Integer i = 4; i <= 10; ++i) data->AppendRecord({Variant(i)});
  data->First();
  TNavButton* next = nav->Buttons(nbNext);
  auto advance = [&](Cardinal ms) {
    clock->now += ms;
    Application->ProcessMessages();
  };
  Press(next, 5, 5);
  EXPECT_EQ(Id(), 1);
  advance(kNavRepeatDelay - 1);
  EXPECT_EQ(Id(), 1) << "no repeat before the first delay";
  advance(1);
  EXPECT_EQ(Id(), 2);
  advance(kNavRepeatPause);
  EXPECT_EQ(Id(), 3);
  Release(next, 5, 5);  // the release is a click of its own
  EXPECT_EQ(Id(), 4);
  advance(kNavRepeatPause * 3);
  EXPECT_EQ(Id(), 4);
  // Held to the end, the button disables itself and the repeat ends.
  Press(next, 5, 5);
  advance(kNavRepeatDelay);
  for (int i = 0; i < 20; ++i) advance(kNavRepeatPause);
  EXPECT_EQ(Id(), 10);
  EXPECT_TRUE(data->Eof());
  EXPECT_FALSE(next->GetEnabled());
  Release(next, 5, 5);
  EXPECT_EQ(Id(), 10);
}

TEST_F(NavigatorTest, DeleteAsksAndHonoursTheAnswer) {
  dialogs->AnswerMessage(mrCancel);
  Click(nbDelete);
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_EQ(dialogs->Requests()[0].Dialog.Text, "Delete record?");
  EXPECT_EQ(dialogs->Requests()[0].Dialog.Buttons, mbOKCancel);
  EXPECT_EQ(data->GetRecordCount(), 3);
  dialogs->AnswerMessage(mrOk);
  Click(nbDelete);
  EXPECT_EQ(data->GetRecordCount(), 2);
  EXPECT_EQ(Id(), 2);
  nav->ConfirmDelete = false;
  Click(nbDelete);
  EXPECT_EQ(data->GetRecordCount(), 1);
  EXPECT_EQ(dialogs->Requests().size(), 2u);
}

TEST_F(NavigatorTest, VisibleButtonsShareTheWidthAndKeepTheirHints) {
  EXPECT_EQ(nav->GetHint(nbFirst), "First record");
  EXPECT_EQ(nav->GetHint(nbRefresh), "Refresh data");
  nav->SetHints({"", "上一条"});
  EXPECT_EQ(nav->GetHint(nbPrior), "上一条");
  EXPECT_EQ(nav->GetHint(nbFirst), "First record");
  nav->SetVisibleButtons((1 << nbPrior) | (1 << nbNext) | (1 << nbDelete));
  nav->SetBounds(10, 10, 100, 25);
  EXPECT_FALSE(nav->Buttons(nbFirst)->GetVisible());
  EXPECT_EQ(nav->Buttons(nbPrior)->GetLeft(), 0);
  EXPECT_EQ(nav->Buttons(nbPrior)->GetWidth(), 34);
  EXPECT_EQ(nav->Buttons(nbNext)->GetLeft(), 34);
  EXPECT_EQ(nav->Buttons(nbNext)->GetWidth(), 33);
  EXPECT_EQ(nav->Buttons(nbDelete)->GetLeft(), 67);
  EXPECT_EQ(nav->Buttons(nbDelete)->GetHeight(), 25);
  Click(nbNext);
  EXPECT_EQ(Id(), 2);
}

TEST_F(NavigatorTest, ALayoutChoosesTheButtonsAndDropsTheQuestion) {
  const char* layout =
      "object frmRules: TForm\n"
      "  object dsRules: TDataSource\n"
      "  end\n"
      "  object dbnvgr1: TDBNavigator\n"
      "    Left = 8\n"
      "    Top = 5\n"
      "    Width = 100\n"
      "    Height = 25\n"
      "    DataSource = dsRules\n"
      "    VisibleButtons = [nbInsert, nbDelete, nbEdit, nbPost]\n"
      "    ConfirmDelete = False\n"
      "  end\n"
      "end\n";
  TReader reader(layout, "rules");
  std::unique_ptr<TComponent> root = reader.ReadRootComponent();
  auto* rules = dynamic_cast<TDBNavigator*>(root->FindComponent("dbnvgr1"));
  auto* source = dynamic_cast<TDataSource*>(root->FindComponent("dsRules"));
  ASSERT_NE(rules, nullptr);
  ASSERT_EQ(rules->GetDataSource(), source);
  EXPECT_EQ(rules->GetVisibleButtons(), (1 << nbInsert) | (1 << nbDelete) | (1 << nbEdit) | (1 << nbPost));
  EXPECT_FALSE(rules->ConfirmDelete);
  EXPECT_EQ(rules->Buttons(nbInsert)->GetBoundsRect(), Rect(0, 0, 25, 25));
  EXPECT_EQ(rules->Buttons(nbPost)->GetBoundsRect(), Rect(75, 0, 100, 25));
  source->SetDataSet(data.get());
  rules->BtnClick(nbDelete);  // no question: an unexpected one fails the scripted service
  EXPECT_EQ(data->GetRecordCount(), 2);
  TWriter writer;
  const AnsiString written = writer.WriteRootComponent(root.get());
  EXPECT_NE(written.find("VisibleButtons = [nbInsert, nbDelete, nbEdit, nbPost]"), AnsiString::npos) << written;
  EXPECT_EQ(written.find("TNavButton"), AnsiString::npos) << written;
}

TEST_F(NavigatorTest, FieldsShowTheirEditMaskOnceTheWindowLayerIsRegistered) {
  TMemoryDataSet phones(nullptr);
  phones.FieldDefs()->Add("Phone", ftString, 11);
  phones.Open();
  phones.AppendRecord({Variant("01012345678")});
  TField* phone = phones.FieldByName("Phone");
  phone->SetEditMask("000-0000-0000;0;_");
  EXPECT_EQ(phone->GetDisplayText(), "010-1234-5678");
  EXPECT_EQ(phone->GetText(), "01012345678");
}

TEST_F(NavigatorTest, ButtonGlyphsDrawBlackWhenEnabledAndGreyWhenDisabled) {
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    nav->Invalidate();
    UpdateWindow(form->GetHandle());
    // The Next triangle's middle: black on the enabled button, grey on the disabled Prior.
    TNavButton* next = nav->Buttons(nbNext);
    TNavButton* prior = nav->Buttons(nbPrior);
    const int cx = next->GetWidth() / 2 - 6 + 5, cy = next->GetHeight() / 2 - 6 + 5;
    EXPECT_EQ(PixelOf(next, cx, cy), RGB(0, 0, 0)) << themed;
    EXPECT_EQ(PixelOf(prior, cx + 1, cy), GetSysColor(COLOR_BTNSHADOW)) << themed;
  }
}

}  // namespace

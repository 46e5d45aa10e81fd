// A descendant of the data-aware edit that replaces its steps: the parts it makes while it
// is built, the data link's notifications, the buttons' events, the recent texts' matching,
// the focus, value, size and hint steps. Each replacement must run where the edit takes
// that step.
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "grid/editors/db_edit.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/tests/editor_form_test.h"

namespace {

class ProbeLink : public TFieldDataLinkEh {};
class ProbeImage : public TEditImageEh {
 public:
  using TEditImageEh::TEditImageEh;
};
class ProbeButtonControl : public TEditButtonControlEh {
 public:
  using TEditButtonControlEh::TEditButtonControlEh;
};

// Its own kinds: a link and a picture of its own, a main button shown by default and
// further buttons hidden by default.
class ProbeCreation : public TCustomDBEditEh::TCreationEh {
 public:
  std::unique_ptr<TFieldDataLinkEh> CreateFieldDataLink(TCustomDBEditEh*) const override {
    return std::make_unique<ProbeLink>();
  }
  std::unique_ptr<TEditButtonEh> CreateMainEditButton(TCustomDBEditEh* edit) const override {
    return std::make_unique<TVisibleEditButtonEh>(*edit);
  }
  std::unique_ptr<TEditButtonsEh> CreateEditButtonsCollection(TCustomDBEditEh* edit) const override {
    return std::make_unique<TEditButtonsEh>(edit, ItemClassOf<TEditButtonEh>());
  }
  std::unique_ptr<TEditImageEh> CreateEditImage(TCustomDBEditEh* edit) const override {
    return std::make_unique<ProbeImage>(edit);
  }
};

const ProbeCreation& TheProbeCreation() {
  static const ProbeCreation creation;
  return creation;
}

// Notes each step it replaces in log, then takes the edit's own step (unless told not to).
class ProbeEdit : public TDBEditEh {
 public:
  explicit ProbeEdit(TComponent* owner) : TDBEditEh(owner, TheProbeCreation()) {}

  std::vector<std::string> log;
  bool forceIndependent = false;
  bool buttonsEnabled = true;
  bool matchAnywhere = false;
  TEditMask fieldMask;

  void SetDataSource(TDataSource* value) override {
    log.push_back("SetDataSource");
    TDBEditEh::SetDataSource(value);
  }
  void SetDataField(const AnsiString& value) override {
    log.push_back("SetDataField " + value);
    TDBEditEh::SetDataField(value);
  }

 protected:
  TEditButtonControlEh* CreateButtonControl() override {
    auto* control = new ProbeButtonControl(this);
    control->SetParent(this);
    return control;
  }
  bool IsDataIndependent() const override { return forceIndependent || TDBEditEh::IsDataIndependent(); }
  TEditMask EditMaskByField() const override { return fieldMask; }
  void LinkActiveChanged() override {
    log.push_back(std::string("LinkActiveChanged ") + (DataLink()->GetActive() ? "on" : "off"));
    TDBEditEh::LinkActiveChanged();
  }
  void LinkEditingChanged() override {
    log.push_back(std::string("LinkEditingChanged ") + (DataLink()->GetEditing() ? "on" : "off"));
    TDBEditEh::LinkEditingChanged();
  }
  bool AreButtonsEnabled() const override { return buttonsEnabled && TDBEditEh::AreButtonsEnabled(); }
  void ButtonPressedDown(TObject* sender, bool top, bool& autoRepeat, bool& handled) override {
    log.push_back("down " + std::to_string(static_cast<TControl*>(sender)->Tag));
    TDBEditEh::ButtonPressedDown(sender, top, autoRepeat, handled);
  }
  void ButtonClicked(TObject* sender) override {
    log.push_back("clicked " + std::to_string(static_cast<TControl*>(sender)->Tag));
    TDBEditEh::ButtonClicked(sender);
  }
  void ButtonMouseReleased(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y) override {
    const bool inside = PtInRect(static_cast<TControl*>(sender)->GetClientRect(), TPoint{x, y});
    log.push_back(std::string("released ") + (inside ? "inside" : "outside"));
    TDBEditEh::ButtonMouseReleased(sender, button, shift, x, y);
  }
  void MatchMRUItem(const AnsiString& item, bool& accept) override {
    if (matchAnywhere) accept = item.find(GetText()) != AnsiString::npos;
    else TDBEditEh::MatchMRUItem(item, accept);
  }
  void TextChangedByUser() override {
    log.push_back("TextChangedByUser " + GetText());
    TDBEditEh::TextChangedByUser();
  }
  void SetFocusedState(bool value) override {
    log.push_back(std::string("SetFocusedState ") + (value ? "on" : "off"));
    TDBEditEh::SetFocusedState(value);
  }
  void AssignValue(const Variant& value) override {
    log.push_back("AssignValue " + std::string(VarToStr(value)));
    TDBEditEh::AssignValue(value);
  }
  void ApplyAutoSize() override {
    log.push_back("ApplyAutoSize");
    TDBEditEh::ApplyAutoSize();
  }
  void ApplyHintState() override {
    log.push_back("ApplyHintState");
    TDBEditEh::ApplyHintState();
  }
};

class DBEditStepsTest : public EditorFormTest<ProbeEdit> {
 protected:
  void SetUp() override {
    MakeForm([](TMemoryDataSet& d) { d.FieldDefs()->Add("S", ftString, 20); },
             [](TMemoryDataSet& d) { d.AppendRecord({Variant("abc")}); });
  }
  void Bind() {
    edit->SetDataSource(source.get());
    edit->SetDataField("S");
  }
  // The entries of the log since the last call that begin with one of kinds.
  std::vector<std::string> Seen(std::initializer_list<const char*> kinds) {
    std::vector<std::string> seen;
    for (const std::string& entry : std::exchange(edit->log, {}))
      for (const char* kind : kinds)
        if (entry.rfind(kind, 0) == 0) {
          seen.push_back(entry);
          break;
        }
    return seen;
  }

  ProbeEdit*& edit = editor;
};

TEST_F(DBEditStepsTest, TheEditIsBuiltFromTheDescendantsCreationOperations) {
  EXPECT_NE(dynamic_cast<ProbeLink*>(edit->DataLink()), nullptr);
  EXPECT_NE(dynamic_cast<ProbeImage*>(edit->EditImage()), nullptr);
  EXPECT_NE(dynamic_cast<TVisibleEditButtonEh*>(edit->EditButton()), nullptr);
  TEditButtonEh* side = edit->EditButtons()->Add();
  EXPECT_EQ(typeid(*side), typeid(TEditButtonEh));
  side->SetVisible(true);
  for (Integer i : {0, 1}) {
    SCOPED_TRACE(i);
    EXPECT_NE(dynamic_cast<ProbeButtonControl*>(edit->ButtonControl(i)), nullptr);
    EXPECT_TRUE(edit->ButtonControl(i)->GetVisible());
  }
  // What they made is wired to the edit: the link loads the field, the buttons lay out.
  Bind();
  EXPECT_EQ(edit->GetText(), "abc");
  EXPECT_GT(edit->ButtonWidth(), 0);
  side->SetVisible(false);
  EXPECT_FALSE(edit->ButtonControl(1)->GetVisible());
}

// The plain edit's button controls can be painted into a copy (a grid's cell).
TEST_F(DBEditStepsTest, APlainEditsButtonControlsAreReplicatable) {
  auto* plain = new TDBEditEh(form.get());
  plain->SetParent(form.get());
  plain->EditButtons()->Add()->SetVisible(true);
  plain->HandleNeeded();
  for (Integer i : {0, 1}) {
    SCOPED_TRACE(i);
    ASSERT_NE(plain->ButtonControl(i), nullptr);
    EXPECT_TRUE(plain->ButtonControl(i)->GetControlStyle() & csReplicatable);
  }
}

TEST_F(DBEditStepsTest, BindingAndTheLinksNotificationsGoThroughTheDescendant) {
  TCustomDBEditEh* base = edit;
  edit->fieldMask = ">aaa;0;_";
  edit->log.clear();
  base->SetDataSource(source.get());
  base->SetDataField("S");
  EXPECT_EQ(Seen({"SetData"}), (std::vector<std::string>{"SetDataSource", "SetDataField S"}));
  EXPECT_EQ(edit->GetEditMask(), ">aaa;0;_");
  data->Edit();
  data->Cancel();
  data->Close();
  data->Open();
  EXPECT_EQ(Seen({"Link"}), (std::vector<std::string>{"LinkEditingChanged on", "LinkEditingChanged off",
                                              "LinkActiveChanged off", "LinkActiveChanged on"}));
  // Taken for data-independent, the bound edit shows the link's own value.
  edit->DataLink()->OwnValue = Variant("own");
  edit->forceIndependent = true;
  data->Refresh();
  EXPECT_EQ(edit->GetText(), "own");
  EXPECT_EQ(edit->GetEditMask(), "");
}

TEST_F(DBEditStepsTest, ButtonEventsGoThroughTheDescendant) {
  TEditButtonEh* side = edit->EditButtons()->Add();
  side->SetVisible(true);
  TControl* sideButton = edit->ButtonControl(1);
  const auto kinds = {"down", "released", "clicked"};
  edit->log.clear();
  ClickAt(sideButton, 3, 3);
  EXPECT_EQ(Seen(kinds), (std::vector<std::string>{"down 1", "released inside", "clicked 1"}));
  Press(sideButton, 3, 3);
  Release(sideButton, -20, 3);
  EXPECT_EQ(Seen(kinds), (std::vector<std::string>{"down 1", "released outside"}));
  // The main button's shortcut works only while the descendant enables the buttons.
  Bind();
  edit->EditButton()->SetShortCut(ShortCut('R', ssCtrl));
  Focus(edit);
  edit->log.clear();
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    edit->buttonsEnabled = enabled;
    Key('R', MOD_CONTROL_KEY);
    EXPECT_EQ(Seen(kinds), enabled ? (std::vector<std::string>{"down 0", "clicked 0"}) : std::vector<std::string>{});
  }
}

TEST_F(DBEditStepsTest, TheDescendantDecidesWhichRecentTextsMatch) {
  edit->MRUList()->SetActive(true);
  for (const char* s : {"apple", "banana"}) edit->MRUList()->AddOrPromote(s);
  Focus(edit);
  edit->log.clear();
  Type(u"n");
  EXPECT_EQ(Seen({"TextChanged"}), (std::vector<std::string>{"TextChangedByUser n"}));
  EXPECT_FALSE(edit->MRUList()->DroppedDown);  // no text begins with "n"
  edit->matchAnywhere = true;
  Type(u"a");
  EXPECT_EQ(Seen({"TextChanged"}), (std::vector<std::string>{"TextChangedByUser na"}));
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  TStrings* shown = edit->MRUListBox()->GetItems();
  ASSERT_EQ(shown->Count(), 1);
  EXPECT_EQ(shown->Strings(0), "banana");
}

TEST_F(DBEditStepsTest, FocusValueSizeAndHintStepsGoThroughTheDescendant) {
  Bind();
  Focus(other);
  edit->log.clear();
  Focus(edit);
  Focus(other);
  EXPECT_EQ(Seen({"SetFocusedState"}), (std::vector<std::string>{"SetFocusedState on", "SetFocusedState off"}));
  edit->SetValue(Variant("xyz"));
  EXPECT_EQ(Seen({"AssignValue"}), (std::vector<std::string>{"AssignValue xyz"}));
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "xyz");
  edit->SetAutoSize(false);
  edit->SetAutoSize(true);
  EXPECT_EQ(Seen({"ApplyAutoSize"}), (std::vector<std::string>{"ApplyAutoSize", "ApplyAutoSize"}));
  edit->SetTooltips(true);
  EXPECT_EQ(Seen({"ApplyHintState"}), (std::vector<std::string>{"ApplyHintState"}));
}

// Switching AutoSize back on gives the height the edit had from its own rule (a flat edit
// is two border heights thinner than the platform edit), not the platform edit's.
TEST_F(DBEditStepsTest, SwitchingAutoSizeOnKeepsAFlatEditsHeight) {
  auto* flat = new TDBEditEh(form.get());
  flat->SetParent(form.get());
  flat->SetFlat(true);
  flat->HandleNeeded();
  const Integer fitted = flat->GetHeight();
  flat->SetAutoSize(false);
  flat->SetHeight(fitted + 30);
  flat->SetAutoSize(true);
  EXPECT_EQ(flat->GetHeight(), fitted);
}

}  // namespace

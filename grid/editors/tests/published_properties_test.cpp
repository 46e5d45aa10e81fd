// The published properties of the data-aware edit, combo box and check box, their edit
// buttons, MRU list and drop-down box, and the calculator, each carried by a layout: left
// out at its default, written once set, and read back into a fresh control unchanged.
#include "platform/classes/testing/published_properties.h"

#include <gtest/gtest.h>

#include "grid/editors/calculator.h"
#include "grid/editors/db_edit.h"
#include "grid/editors/editors_registration.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/testing/ui_test.h"

namespace {

class EditorsPublishedTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterGridEditorsClasses();
  }
};

#define BUTTON "EditButtons = <item %s end>"

// What the edit and the combo box publish alike.
const TPublishedCase kEdits[] = {
    {"Alignment", "taRightJustify"},
    {"Alignment", "taLeftJustify", kStoredWhenAssigned},
    {"AlwaysShowBorder", "True"},
    {"AutoSelect", "False"},
    {"AutoSize", "False"},
    {"DataField", "'Name'"},
    {"EditMask", "'999'"},
    {"Flat", "True"},
    {"HighlightRequired", "True"},
    {"MaxLength", "10"},
    {"ReadOnly", "True"},
    {"ShowHint", "True"},
    {"Text", "'abc'"},
    {"Tooltips", "True"},
    {"Visible", "True", kAlwaysStored},
    {"Visible", "False", kAlwaysStored},
    {"WordWrap", "True"},
    {"ImeMode", "imClose"},
    {"ImeName", "'pinyin'"},
    {"Anchors", "[akLeft, akBottom]"},
    {"BiDiMode", "bdRightToLeft"},
    {"BorderStyle", "bsNone"},
    {"CharCase", "ecUpperCase"},
    {"Color", "clRed"},
    {"Constraints.MinWidth", "40"},
    {"Ctl3D", "False"},
    {"DragCursor", "crNo"},
    {"DragKind", "dkDock"},
    {"DragMode", "dmAutomatic"},
    {"Enabled", "False"},
    {"ParentFont", "False"},
    {"ParentBiDiMode", "False"},
    {"ParentShowHint", "False"},
    {"TabStop", "False"},
    {"EditButtons", "<item Style = ebsEllipsisEh end item Style = ebsPlusEh Width = 20 end>"},
    {"EditButtons[0].Enabled", "False", kStored, BUTTON},
    {"EditButtons[0].Hint", "'more'", kStored, BUTTON},
    {"EditButtons[0].NumGlyphs", "2", kStored, BUTTON},
    {"EditButtons[0].ShortCut", "16397", kStored, BUTTON},
    {"EditButtons[0].Style", "ebsUpDownEh", kStored, BUTTON},
    {"EditButtons[0].Visible", "False", kStored, BUTTON},
    {"EditButtons[0].Width", "20", kStored, BUTTON},
    {"MRUList.AutoAdd", "False"},
    {"MRUList.Active", "True"},
    {"MRUList.CaseSensitive", "True"},
    {"MRUList.Items.Strings", "('one' 'two')"},
    {"MRUList.Limit", "5"},
    {"MRUList.Rows", "4"},
};

TEST_F(EditorsPublishedTest, EditAndComboBoxPropertiesRoundTrip) {
  for (const char* host : {"TDBEditEh", "TDBComboBoxEh"})
    for (const TPublishedCase& row : kEdits) ExpectPublished(host, row);
}

TEST_F(EditorsPublishedTest, EditPropertiesRoundTrip) {
  const TPublishedCase rows[] = {
      {"PasswordChar", "'*'"},
      {"WantReturns", "True"},
      {"WantTabs", "True"},
  };
  for (const TPublishedCase& row : rows) ExpectPublished("TDBEditEh", row);
}

// A form whose layout binds the edit's own events to its methods.
class TfrmEditEvents : public TForm {
 public:
  using TForm::TForm;
  void edtUpdateData(TObject*, bool& handled) { handled = true; }
  void edtCheckRequired(TObject*, bool& draw) { draw = true; }
  void edtGetImageIndex(TObject*, Integer& index) { index = 2; }
};

const char8_t kEditEventsLayout[] = u8R"(object frmEditEvents: TfrmEditEvents
  ClientHeight = 60
  ClientWidth = 200
  object edt: TDBEditEh
    OnCheckDrawRequiredState = edtCheckRequired
    OnGetImageIndex = edtGetImageIndex
    OnUpdateData = edtUpdateData
  end
end
)";

// The edit's own events are read from a layout, bound to the form's methods, and written
// back by name.
TEST_F(EditorsPublishedTest, EditEventsAreBoundByTheLayoutAndWrittenBack) {
  RegisterClass<TfrmEditEvents>("TfrmEditEvents")
      .Method("edtUpdateData", &TfrmEditEvents::edtUpdateData)
      .Method("edtCheckRequired", &TfrmEditEvents::edtCheckRequired)
      .Method("edtGetImageIndex", &TfrmEditEvents::edtGetImageIndex);
  RegisterLayoutResource("TFRMEDITEVENTS", reinterpret_cast<const unsigned char*>(kEditEventsLayout),
                         sizeof(kEditEventsLayout) - 1);
  std::unique_ptr<TfrmEditEvents> form;
  ASSERT_NO_THROW(form = NewForm<TfrmEditEvents>());
  auto* edit = dynamic_cast<TDBEditEh*>(form->FindComponent("edt"));
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->OnUpdateData && edit->OnCheckDrawRequiredState && edit->GetOnGetImageIndex());
  bool handled = false, draw = false;
  Integer index = 0;
  edit->OnUpdateData(edit, handled);
  edit->OnCheckDrawRequiredState(edit, draw);
  edit->GetOnGetImageIndex()(edit, index);
  EXPECT_TRUE(handled && draw);
  EXPECT_EQ(index, 2);
  const AnsiString written = ComponentToLayout(form.get());
  for (const char* line : {"OnCheckDrawRequiredState = edtCheckRequired", "OnGetImageIndex = edtGetImageIndex",
                           "OnUpdateData = edtUpdateData"})
    EXPECT_NE(written.find(line), AnsiString::npos) << line << "\n" << written;
}

TEST_F(EditorsPublishedTest, ComboBoxPropertiesRoundTrip) {
  const TPublishedCase rows[] = {
      {"DropDownBox.Align", "daRight"},
      {"DropDownBox.AutoDrop", "True"},
      {"DropDownBox.Rows", "10"},
      {"DropDownBox.Sizable", "True"},
      {"DropDownBox.Width", "-1"},
      {"EditButton.Style", "ebsEllipsisEh"},
      {"EditButton.Visible", "False"},  // the main button is shown by default
      {"EditButton.ShortCut", "16397"},
      {"Items.Strings", "('white' 'black')"},
      {"KeyItems.Strings", "('0' '1')"},
  };
  for (const TPublishedCase& row : rows) ExpectPublished("TDBComboBoxEh", row);
  // The edit's own text options are not the combo box's: a layout naming them is refused.
  for (const char* name : {"PasswordChar", "WantReturns", "WantTabs"}) {
    EXPECT_EQ(FindClass("TDBComboBoxEh")->FindProperty(name), nullptr) << name;
    for (const TPropInfo* p : FindClass("TDBComboBoxEh")->AllProperties()) EXPECT_FALSE(SameText(p->Name, name)) << name;
  }
  EXPECT_NE(FindClass("TDBEditEh")->FindProperty("PasswordChar"), nullptr);
}

TEST_F(EditorsPublishedTest, CheckBoxPropertiesRoundTrip) {
  const TPublishedCase rows[] = {
      {"Alignment", "taLeftJustify"},
      {"AllowGrayed", "True"},
      {"AlwaysShowBorder", "True"},
      {"Caption", "'Active'"},
      {"Checked", "True"},
      {"DataField", "'Flag'"},
      {"Flat", "True"},
      {"ReadOnly", "True"},
      {"State", "cbChecked"},
      {"State", "cbGrayed", kStored, "AllowGrayed = True"},
      {"ValueChecked", "'Yes'"},
      {"ValueChecked", "'True'", kNotStored},
      {"ValueUnchecked", "'No'"},
      {"ValueUnchecked", "'False'", kNotStored},
      {"Color", "clRed"},
      {"Enabled", "False"},
      {"ShowHint", "True"},
      {"Visible", "False"},
  };
  for (const TPublishedCase& row : rows) ExpectPublished("TDBCheckBoxEh", row);
}

// The calculator is read from its own layout resource: its size and resolution are read,
// never written.
TEST_F(EditorsPublishedTest, CalculatorReadsButNeverWritesItsSize) {
  ExpectRegistered("TCalculatorEh",
                   {"BorderStyle", "ClientHeight", "ClientWidth", "Color", "Font", "OldCreateOrder", "PixelsPerInch"});
  std::unique_ptr<TComponent> calc(FindClass("TCalculatorEh")->Create(nullptr));
  const TLayoutObject written = ParseLayout(ComponentToLayout(calc.get()), "calculator");
  for (const char* name : {"ClientHeight", "ClientWidth", "PixelsPerInch"})
    EXPECT_EQ(published_detail::FindWritten(written.Properties, name), nullptr) << name;
}

// The calculator's own properties are written in its order, after the custom control's,
// the colour and font it publishes among them.
TEST_F(EditorsPublishedTest, CalculatorWritesItsOwnPropertiesInItsOrder) {
  std::unique_ptr<TComponent> made(FindClass("TCalculatorEh")->Create(nullptr));
  auto* calc = dynamic_cast<TCalculatorEh*>(made.get());
  ASSERT_NE(calc, nullptr);
  calc->SetBorderStyle(bsSingle);
  calc->OldCreateOrder = true;
  const AnsiString text = ComponentToLayout(calc);
  std::string order;
  for (const TLayoutProperty& p : ParseLayout(text, "calculator").Properties) {
    const std::string name = p.Name.c_str();
    const std::string head = name.substr(0, name.find('.'));
    for (const char* wanted : {"Left", "Height", "BorderStyle", "Color", "Font", "OldCreateOrder", "TextHeight"})
      if (head == wanted && order.find(head) == std::string::npos) order += head + " ";
  }
  EXPECT_EQ(order, "Left Height BorderStyle Color Font OldCreateOrder TextHeight ") << text;
}

// Properties that name another component of the form: registered as references.
TEST_F(EditorsPublishedTest, ReferencesAreRegistered) {
  ExpectReferences("TDBEditEh", {"DataSource", "Images", "PopupMenu"});
  ExpectReferences("TDBComboBoxEh", {"DataSource", "Images", "PopupMenu"});
  ExpectReferences("TDBCheckBoxEh", {"DataSource", "PopupMenu", "Action"});
  ExpectReferences("TEditButtonEh", {"Action", "DropdownMenu"});
}

}  // namespace

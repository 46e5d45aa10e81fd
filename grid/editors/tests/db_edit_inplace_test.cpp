// The data-aware edit hosted in place: the holder places, shows and hides it, sees its
// keys and messages first, decides whether it may modify, and lends its last press for
// double clicks.
#include <gtest/gtest.h>

#include "grid/editors/db_combo_box.h"
#include "grid/editors/db_edit.h"
#include "grid/editors/editors_registration.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

namespace {

class Holder : public TCustomControl, public IInplaceEditHolderEh {
 public:
  using TCustomControl::TCustomControl;
  bool EditorMayModify(TWinControl*) override { return mayModify; }
  void GetLastMouseDown(TPoint& pos, LONG& time) override {
    pos = lastDown;
    time = lastTime;
  }
  void FilterEditorMessage(TWinControl*, TMessage& m) override {
    if (m.Msg == filtered) m.Result = 1;
  }
  void EditorKeyDown(TWinControl*, Word& key, TShiftState) override {
    keysDown += static_cast<char>(key);
    if (key == swallowed) key = 0;  // the holder moves to the next row itself
  }
  void EditorKeyPress(TWinControl*, char& key) override {
    if (key == 'x') key = 0;
  }
  void EditorKeyUp(TWinControl*, Word& key, TShiftState) override { keysUp += static_cast<char>(key); }
  void WMGetDlgCode(TMessage& m) override { m.Result = wantTab ? DLGC_WANTTAB : 0; }

  Word swallowed = VK_DOWN;
  bool mayModify = true;
  bool wantTab = false;
  UINT filtered = 0;
  TPoint lastDown{-100, -100};
  LONG lastTime = 0;
  std::string keysDown, keysUp;
};

class DBEditInplaceTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridEditorsClasses();
    holder = new Holder(form.get());
    holder->SetParent(form.get());
    holder->SetBounds(10, 10, 300, 200);
    holder->SetTabStop(true);
    edit = new TDBEditEh(form.get());
    edit->SetParent(holder);
    edit->SetInplaceEditHolder(holder);
    ShowForm();
    holder->SetFocus();
    Application->ProcessMessages();
  }
  void Type(const std::u16string& text) {
    InputText(text);
    Application->ProcessMessages();
  }

  Holder* holder = nullptr;  // owned by the form
  TDBEditEh* edit = nullptr;
};

TEST_F(DBEditInplaceTest, AHolderWithoutTheInterfaceIsRefused) {
  auto* plain = new TEdit(form.get());
  edit->SetInplaceEditHolder(nullptr);
  try {
    edit->SetInplaceEditHolder(plain);
    FAIL() << "accepted a holder without the interface";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "InplaceEditHolder have to support IInplaceEditHolderEh interface");
  }
  EXPECT_FALSE(edit->InplaceMode());
  EXPECT_EQ(edit->GetInplaceEditHolder(), nullptr);
}

TEST_F(DBEditInplaceTest, PlacingShowsAndFocusesTheEditAndHidingGivesTheFocusBack) {
  edit->PlaceAt(TRect{0, 0, 0, 0});
  EXPECT_FALSE(edit->GetVisible());
  edit->PlaceAt(TRect{20, 30, 120, 50});
  Application->ProcessMessages();
  EXPECT_TRUE(edit->GetVisible());
  EXPECT_EQ(edit->GetBoundsRect(), (TRect{20, 30, 120, 50}));
  EXPECT_EQ(GetFocus(), edit->GetHandle());
  // The form keeps the holder as its focused control.
  EXPECT_EQ(form->GetActiveControl(), holder);
  edit->Hide();
  EXPECT_FALSE(edit->GetVisible());
  EXPECT_EQ(GetFocus(), holder->GetHandle());
  // An empty rectangle hides a shown edit as well.
  edit->PlaceAt(TRect{20, 30, 120, 50});
  edit->PlaceAt(TRect{});
  EXPECT_FALSE(edit->GetVisible());
  EXPECT_EQ(GetFocus(), holder->GetHandle());
}

TEST_F(DBEditInplaceTest, TheHolderSeesKeysFirstAndMayConsumeThem) {
  edit->PlaceAt(TRect{20, 30, 120, 50});
  Application->ProcessMessages();
  Type(u"axb");
  EXPECT_EQ(edit->GetText(), "ab");
  InputKey(VK_END, true);
  InputKey(VK_END, false);
  InputKey(VK_DOWN, true);
  Application->ProcessMessages();
  EXPECT_NE(holder->keysDown.find(static_cast<char>(VK_DOWN)), std::string::npos);
  EXPECT_NE(holder->keysUp.find(static_cast<char>(VK_END)), std::string::npos);
  // A filtered message never reaches the edit.
  holder->filtered = WM_CHAR;
  Type(u"c");
  EXPECT_EQ(edit->GetText(), "ab");
}

TEST_F(DBEditInplaceTest, TheHolderSeesAComboBoxsKeysBeforeItsList) {
  auto* combo = new TDBComboBoxEh(form.get());
  combo->SetParent(holder);
  combo->GetItems()->Add("a");
  combo->GetItems()->Add("b");
  combo->SetInplaceEditHolder(holder);
  combo->PlaceAt(TRect{20, 60, 120, 80});
  Application->ProcessMessages();
  ASSERT_EQ(GetFocus(), combo->GetHandle());
  InputKey(VK_DOWN, true, MOD_ALT_KEY);
  InputKey(VK_DOWN, false, MOD_ALT_KEY);
  Application->ProcessMessages();
  EXPECT_FALSE(combo->ListVisible());
  holder->swallowed = 0;
  InputKey(VK_DOWN, true, MOD_ALT_KEY);
  InputKey(VK_DOWN, false, MOD_ALT_KEY);
  Application->ProcessMessages();
  EXPECT_TRUE(combo->ListVisible());
}

TEST_F(DBEditInplaceTest, TheHolderDecidesWhetherTheEditMayModify) {
  holder->mayModify = false;
  edit->SetInplaceEditHolder(nullptr);
  edit->SetInplaceEditHolder(holder);
  edit->PlaceAt(TRect{20, 30, 120, 50});
  Application->ProcessMessages();
  Type(u"q");
  EXPECT_TRUE(edit->TCustomEdit::GetReadOnly());
  EXPECT_EQ(edit->GetText(), "");
}

TEST_F(DBEditInplaceTest, DialogKeysFollowTheHolder) {
  edit->PlaceAt(TRect{20, 30, 120, 50});
  EXPECT_EQ(edit->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 1);
  EXPECT_EQ(edit->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
  holder->wantTab = true;
  EXPECT_NE(edit->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
}

TEST_F(DBEditInplaceTest, APressOnTheHolderAndOneOnTheEditMakeADoubleClick) {
  edit->PlaceAt(TRect{20, 30, 120, 50});
  Application->ProcessMessages();
  Integer doubles = 0;
  edit->OnDblClick = [&](TObject*) { ++doubles; };
  const POINT at = At(edit, 5, 5);
  holder->lastDown = at;
  holder->lastTime = GetMessageTime();
  edit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Point(5, 5)));
  edit->Perform(WM_LBUTTONUP, 0, PointToLParam(Point(5, 5)));
  EXPECT_EQ(doubles, 1);
  // Far from the holder's press it stays a single press.
  holder->lastDown = TPoint{at.x + 40, at.y};
  edit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Point(5, 5)));
  edit->Perform(WM_LBUTTONUP, 0, PointToLParam(Point(5, 5)));
  EXPECT_EQ(doubles, 1);
}

TEST_F(DBEditInplaceTest, AFreedHolderEndsInplaceMode) {
  auto* other = new Holder(form.get());
  edit->SetInplaceEditHolder(other);
  delete other;
  EXPECT_FALSE(edit->InplaceMode());
  EXPECT_EQ(edit->GetInplaceEditHolder(), nullptr);
}

TEST_F(DBEditInplaceTest, TypingStartsAMaskedEditAndLeavingItMovesTheCaretTwoPlacesBack) {
  auto* masked = new TDBEditEh(form.get());
  masked->SetParent(form.get());
  masked->SetBounds(10, 215, 120, 21);
  auto* other = new TEdit(form.get());
  other->SetParent(form.get());
  other->SetBounds(10, 240, 50, 21);
  masked->SetEditMask("9999;1;_");
  masked->SetFocus();
  Application->ProcessMessages();
  Type(u"123");
  EXPECT_EQ(masked->GetEditText(), "123_");
  EXPECT_EQ(masked->GetSelStart(), 3);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(masked->GetSelStart(), 1);
  EXPECT_EQ(masked->DataLink()->OwnValue.AsString(), "123_");
}

}  // namespace

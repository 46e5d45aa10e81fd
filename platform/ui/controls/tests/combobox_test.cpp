// Combo box: dropping the list and picking by keyboard and by mouse, a click outside that
// closes the list and goes nowhere else, Escape, incremental search by typed prefix with
// its 1500 ms reset, completion in the edit, owner-drawn items, the edit child and the
// button's side in a right-to-left layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/list_controls.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/native/combobox.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/themes.h"

using namespace uitest;

namespace {

class ComboBoxTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    combo = new TComboBox(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 150, 22);
    for (const char* s : {"apple", "blue", "banana", "cherry"}) combo->GetItems()->Add(s);
    combo->OnDropDown = [this](TObject*) { events.push_back("dropdown"); };
    combo->OnCloseUp = [this](TObject*) { events.push_back("closeup"); };
    combo->OnSelect = [this](TObject*) { events.push_back("select " + std::to_string(combo->GetItemIndex())); };
    combo->OnChange = [this](TObject*) { events.push_back("change"); };
  }
  HWND List() { return combo->GetListHandle(); }
  // The screen point of the middle of item i of the dropped list.
  POINT ListItemPoint(int i) {
    RECT r{};
    SendMessage(List(), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(List(), &p);
    return p;
  }
  void ClickScreen(POINT p) {
    InputMouseMove(p);
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
    Application->ProcessMessages();
    clock->now += 1000;
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) {
      InputText(std::u16string(1, static_cast<char16_t>(*p)));
      Application->ProcessMessages();
    }
  }

  TComboBox* combo = nullptr;  // owned by the form
  std::vector<std::string> events;
};

TEST_F(ComboBoxTest, DropDownAndPickByKeyboardKeepsTheFocus) {
  combo->SetStyle(csDropDownList);
  ShowForm();
  combo->SetFocus();
  HWND focus = GetFocus();
  ASSERT_EQ(focus, combo->GetHandle());
  Key(VK_F4);
  EXPECT_TRUE(combo->GetDroppedDown());
  EXPECT_TRUE(IsWindowVisible(List()));
  EXPECT_EQ(GetParent(List()) == nullptr || !(GetWindowLongPtr(List(), GWL_STYLE) & WS_CHILD), true);
  EXPECT_EQ(GetFocus(), focus);  // the list never takes the focus
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_FALSE(IsWindowVisible(List()));
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(combo->GetText(), "blue");
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "select 0", "select 1", "closeup"}));
  // Alt+Down opens it too; Escape closes it without a change.
  events.clear();
  AltKey(VK_DOWN);
  EXPECT_TRUE(combo->GetDroppedDown());
  Key(VK_ESCAPE);
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "closeup"}));
}

TEST_F(ComboBoxTest, PickByMouse) {
  combo->SetStyle(csDropDownList);
  ShowForm();
  ClickAt(combo, 140, 10);  // the button
  ASSERT_TRUE(combo->GetDroppedDown());
  RECT dropped{};
  SendMessage(combo->GetHandle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  RECT comboRect{};
  GetWindowRect(combo->GetHandle(), &comboRect);
  EXPECT_EQ(dropped.top, comboRect.bottom);  // right below the combo box
  EXPECT_EQ(dropped.left, comboRect.left);
  ClickScreen(ListItemPoint(2));
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_EQ(combo->GetItemIndex(), 2);
  EXPECT_EQ(combo->GetText(), "banana");
  EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "closeup", "select 2"}));
}

// A control that takes the mouse on every press (as the framed controls of the component
// set do) still drops its list with a click, on the button or on a drop list's text; a
// press held and released over an item picks it.
TEST_F(ComboBoxTest, AClickDropsTheListOfAControlThatTakesTheMouse) {
  combo->SetControlStyle(combo->GetControlStyle() | csCaptureMouse);
  combo->SetStyle(csDropDownList);
  ShowForm();
  for (int x : {140, 30}) {
    SCOPED_TRACE(x);
    clock->now += 1000;
    ClickAt(combo, x, 10);
    ASSERT_TRUE(combo->GetDroppedDown());
    EXPECT_TRUE(IsWindowVisible(List()));
    EXPECT_EQ(GetCapture(), List());
    ClickScreen(ListItemPoint(x == 140 ? 2 : 3));
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), x == 140 ? 2 : 3);
  }
  // Pressed on the button, dragged onto an item and released there.
  clock->now += 1000;
  POINT button{140, 10};
  ClientToScreen(combo->GetHandle(), &button);
  InputMouseMove(button);
  InputMouseButton(MouseButton::Left, true, button);
  Application->ProcessMessages();
  ASSERT_TRUE(combo->GetDroppedDown());
  InputMouseMove(ListItemPoint(1));
  InputMouseButton(MouseButton::Left, false, ListItemPoint(1));
  Application->ProcessMessages();
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

// A right-to-left layout (WS_EX_LEFTSCROLLBAR, set also on a window that exists) puts the
// button at the left: it is drawn, reported and clicked there, and the field with its edit
// moves to the right of it.
TEST_F(ComboBoxTest, TheButtonGoesLeftInARightToLeftLayout) {
  SetThemesEnabled(false);
  ShowForm();
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    bool left;
    RECT button;
    int editLeft, editRight;
  } cases[] = {{false, {150 - 2 - w, 2, 148, 20}, 3, 148 - w}, {true, {2, 2, 2 + w, 20}, 2 + w + 1, 148}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
      combo->SetStyle(style);
      combo->SetItemIndex(-1);
      HWND h = combo->GetHandle();
      const LONG_PTR ex = GetWindowLongPtr(h, GWL_EXSTYLE);
      SetWindowLongPtr(h, GWL_EXSTYLE,
                       c.left ? ex | WS_EX_LEFTSCROLLBAR : ex & ~static_cast<LONG_PTR>(WS_EX_LEFTSCROLLBAR));
      Application->ProcessMessages();
      COMBOBOXINFO info{};
      SendMessage(h, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
      EXPECT_EQ(info.rcButton.left, c.button.left);
      EXPECT_EQ(info.rcButton.right, c.button.right);
      // The button's face where it is, the field's colour at the other end.
      combo->Repaint();
      EXPECT_EQ(PixelOf(h, c.button.left + 2, c.button.top + 2), GetSysColor(COLOR_BTNFACE));
      EXPECT_NE(PixelOf(h, 150 - 1 - (c.button.left + 2), c.button.top + 2), GetSysColor(COLOR_BTNFACE));
      if (style == csDropDown) {
        RECT e;
        GetWindowRect(combo->GetEditHandle(), &e);
        MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&e), 2);
        EXPECT_EQ(e.left, c.editLeft);
        EXPECT_EQ(e.right, c.editRight);
        // A click in the field is the edit's; one on the button drops the list.
        ClickAt(combo, 150 - 1 - (c.button.left + 3), 10);
        EXPECT_FALSE(combo->GetDroppedDown());
        EXPECT_EQ(GetFocus(), combo->GetEditHandle());
      }
      clock->now += 1000;
      ClickAt(combo, (c.button.left + c.button.right) / 2, 10);
      EXPECT_TRUE(combo->GetDroppedDown()) << style;
      Key(VK_ESCAPE);
      clock->now += 1000;
    }
  }
  SetThemesEnabled(true);
}

TEST_F(ComboBoxTest, ClickOutsideClosesWithoutPassingTheClick) {
  combo->SetStyle(csDropDownList);
  combo->SetItemIndex(0);
  ShowForm();
  HWND other = Child("other", form->GetHandle(), 10, 150, 100, 50);
  ClickAt(combo, 140, 10);
  ASSERT_TRUE(combo->GetDroppedDown());
  // The mouse moves over an item (highlighting it) and then presses outside.
  InputMouseMove(ListItemPoint(3));
  Application->ProcessMessages();
  log.Clear();
  POINT outside{40, 40};
  ClientToScreen(other, &outside);
  ClickScreen(outside);
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_EQ(combo->GetItemIndex(), 0);  // the highlighted item was not taken
  EXPECT_TRUE(log.Filtered({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}).empty());
  // A click on the button while dropped closes it and does not drop it again.
  ClickAt(combo, 140, 10);
  ASSERT_TRUE(combo->GetDroppedDown());
  clock->now += 1000;
  ClickAt(combo, 140, 10);
  EXPECT_FALSE(combo->GetDroppedDown());
}

TEST_F(ComboBoxTest, IncrementalSearchResetsAfterThePause) {
  combo->SetStyle(csDropDownList);
  ShowForm();
  combo->SetFocus();
  struct Step {
    Cardinal pauseMs;
    const char* typed;
    int want;
  };
  const Step steps[] = {
      {0, "b", 1},      // the first item starting with b
      {100, "a", 2},    // "ba" within the delay
      {1500, "c", 3},   // after the pause a new search
      {1499, "x", 3},   // no item starts with "cx": the selection stays
      {2000, "A", 0},   // case does not matter
  };
  for (const Step& s : steps) {
    clock->now += s.pauseMs;
    Type(s.typed);
    EXPECT_EQ(combo->GetItemIndex(), s.want) << s.typed;
  }
}

TEST_F(ComboBoxTest, EditCompletesTheTypedPrefix) {
  ShowForm();
  combo->SetFocus();
  ASSERT_NE(combo->GetEditHandle(), nullptr);
  EXPECT_EQ(GetFocus(), combo->GetEditHandle());
  Type("ch");
  EXPECT_EQ(combo->GetText(), "cherry");
  EXPECT_EQ(combo->GetItemIndex(), 3);
  EXPECT_EQ(combo->GetSelStart(), 2);
  EXPECT_EQ(combo->GetSelLength(), 4);
  // Without auto-complete the text is what was typed.
  combo->SetText("");
  combo->SetAutoComplete(false);
  Type("ap");
  EXPECT_EQ(combo->GetText(), "ap");
}

TEST_F(ComboBoxTest, EditChildCanBeSubclassedAndKeysReachIt) {
  ShowForm();
  HWND edit = combo->GetEditHandle();
  char cls[16] = {};
  GetClassName(edit, cls, sizeof cls);
  EXPECT_STREQ(cls, "EDIT");
  int seen = 0;
  const WNDPROC previous = static_cast<WNDPROC>(GetWindowLongPtr(edit, GWLP_WNDPROC));
  const WNDPROC hook = MakeWindowProc([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CHAR) ++seen;
    return CallWindowProc(previous, h, m, w, l);
  });
  SetWindowLongPtr(edit, GWLP_WNDPROC, static_cast<LONG_PTR>(hook));
  combo->SetAutoComplete(false);
  combo->SetFocus();
  Type("xy");
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(combo->GetText(), "xy");
  SetWindowLongPtr(edit, GWLP_WNDPROC, static_cast<LONG_PTR>(previous));
  FreeWindowProc(hook);
  // Down in the closed edit combo moves the selection and fills the edit.
  combo->SetFocus();
  Key(VK_DOWN);
  EXPECT_EQ(combo->GetItemIndex(), 0);
  EXPECT_EQ(combo->GetText(), "apple");
}

TEST_F(ComboBoxTest, OwnerDrawnItemsAreMeasuredAndDrawn) {
  combo->SetStyle(csOwnerDrawFixed);
  combo->SetItemHeight(18);
  std::vector<int> drawn;
  combo->OnDrawItem = [&](TWinControl*, Integer index, TRect rect, TOwnerDrawState state) {
    drawn.push_back((state & odComboBoxEdit) ? -100 - index : index);
    combo->GetCanvas()->GetBrush()->SetColor(clBlue);
    combo->GetCanvas()->FillRect(rect);
  };
  combo->SetItemIndex(1);
  ShowForm();
  UpdateWindow(combo->GetHandle());
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), -101);  // the selection field shows item 1
  EXPECT_EQ(SendMessage(List(), LB_GETITEMHEIGHT, 0, 0), 18);
  drawn.clear();
  combo->SetDroppedDown(true);
  UpdateWindow(List());
  EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3}));
  combo->SetDroppedDown(false);
}

TEST_F(ComboBoxTest, MessagesOfTheList) {
  ShowForm();
  HWND h = combo->GetHandle();
  EXPECT_EQ(SendMessage(h, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("B")), 1);
  EXPECT_EQ(SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BANANA")), 2);
  EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessage(h, CB_SETDROPPEDWIDTH, 300, 0), 300);
  EXPECT_EQ(SendMessage(h, CB_SETDROPPEDWIDTH, 20, 0), 150);  // never narrower than the combo box
  EXPECT_EQ(SendMessage(h, CB_SETTOPINDEX, 2, 0), LB_OKAY);
  EXPECT_EQ(SendMessage(h, CB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessage(h, CB_SETTOPINDEX, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(u"选择")), 1);
  char16_t cue[8] = {};
  SendMessage(h, CB_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 8);
  EXPECT_EQ(std::u16string(cue), u"选择");
  EXPECT_EQ(combo->GetDropDownCount(), 8);
  EXPECT_EQ(SendMessage(h, CB_GETMINVISIBLE, 0, 0), 8);
  combo->GetItems()->Clear();
  EXPECT_EQ(combo->GetText(), "");
  combo->SetDroppedDown(true);  // an empty list still drops and closes
  combo->SetDroppedDown(false);
  EXPECT_FALSE(combo->GetDroppedDown());
}

TEST_F(ComboBoxTest, DestroyingWhileDroppedReleasesTheMouse) {
  ShowForm();
  combo->SetDroppedDown(true);
  HWND list = List();
  ASSERT_EQ(GetCapture(), list);
  delete combo;
  combo = nullptr;
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(IsWindow(list));
}

TEST_F(ComboBoxTest, SimpleStyleShowsItsListAndReportsTyping) {
  combo->SetStyle(csSimple);
  combo->SetBounds(10, 10, 150, 120);
  ShowForm();
  HWND list = List();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(GetWindowLongPtr(list, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT r{};
  SendMessage(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  ClickScreen(p);
  EXPECT_EQ(combo->GetItemIndex(), 3);
  EXPECT_EQ(combo->GetText(), "cherry");
  EXPECT_EQ(events, (std::vector<std::string>{"select 3"}));
  events.clear();
  combo->SetAutoComplete(false);
  combo->SetFocus();
  SendMessage(combo->GetEditHandle(), EM_SETSEL, 0, -1);
  Type("z");
  EXPECT_EQ(combo->GetText(), "z");
  EXPECT_EQ(events, (std::vector<std::string>{"change"}));
  EXPECT_FALSE(combo->GetDroppedDown());
  Key(VK_F4);  // nothing to drop
  EXPECT_FALSE(combo->GetDroppedDown());
}

// The list stays inside the work area (the screen less a desktop's panels), not the screen:
// with too little room below it above a dock, it opens above the box; with too little on
// both sides, on the roomier side cut to it.
TEST_F(ComboBoxTest, TheDroppedListStaysInsideTheWorkArea) {
  combo->SetStyle(csDropDownList);
  ShowForm();
  RECT box{};
  GetWindowRect(combo->GetHandle(), &box);
  ClickAt(combo, 140, 10);
  ASSERT_TRUE(combo->GetDroppedDown());
  RECT whole{};  // the list with room enough
  SendMessage(combo->GetHandle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&whole));
  const LONG height = whole.bottom - whole.top;
  ClickAt(combo, 140, 10);
  ASSERT_FALSE(combo->GetDroppedDown());
  struct Case {
    LONG roomAbove, roomBelow;  // between the box and the work area's edges
    bool above;
    LONG shown;  // the list's height
  };
  for (const Case c : {Case{300, height + 10, false, height}, Case{300, height - 10, true, height},
                       Case{height - 20, height - 10, false, height - 10}, Case{height - 10, height - 20, true, height - 10}}) {
    SCOPED_TRACE(testing::Message() << c.roomAbove << " above, " << c.roomBelow << " below");
    SetWorkArea(RECT{0, box.top - c.roomAbove, 1024, box.bottom + c.roomBelow});
    clock->now += 1000;
    ClickAt(combo, 140, 10);
    ASSERT_TRUE(combo->GetDroppedDown());
    RECT dropped{};
    SendMessage(combo->GetHandle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, c.shown);
    if (c.above) {
      EXPECT_EQ(dropped.bottom, box.top);
    } else {
      EXPECT_EQ(dropped.top, box.bottom);
    }
    clock->now += 1000;
    ClickAt(combo, 140, 10);
    ASSERT_FALSE(combo->GetDroppedDown());
  }
  SetWorkArea(RECT{});
}

}  // namespace

// Text given before the combo box has a window is the text its window shows (a drop-down
// list takes only an item's text, so it keeps none).
TEST_F(ComboBoxTest, TextGivenBeforeTheWindowIsKept) {
  for (TComboBoxStyle style : {csDropDown, csSimple, csDropDownList}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* early = new TComboBox(form.get());
    early->SetStyle(style);
    early->SetText("Abc");
    EXPECT_FALSE(early->HandleAllocated());
    early->SetParent(form.get());
    early->SetBounds(10, 40, 150, 22);
    ShowForm();
    ASSERT_TRUE(early->HandleAllocated());
    EXPECT_EQ(early->GetText(), style == csDropDownList ? "" : "Abc");
  }
}

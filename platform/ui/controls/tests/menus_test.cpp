// Menus: shortcut texts, item trees, radio groups, actions, and popup menus run by keyboard
// and mouse in their own loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

TEST(ShortCutTest, TextRoundTrips) {
  struct Case {
    TShortCut sc;
    const char* text;
  } cases[] = {
      {ShortCut('A', ssCtrl), "Ctrl+A"},
      {ShortCut(VK_DELETE, ssShift), "Shift+Del"},
      {ShortCut(VK_F5, 0), "F5"},
      {ShortCut(VK_RETURN, ssShift | ssCtrl), "Shift+Ctrl+Enter"},
      {32808, "Alt+Down"},
      {32814, "Alt+Del"},
      {115, "F4"},
      {ShortCut(VK_OEM_7, ssCtrl), "Ctrl+'"},
      {ShortCut(VK_PRIOR, ssAlt), "Alt+PgUp"},
      {ShortCut('7', 0), "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToText(c.sc), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.sc) << c.text;
  }
  EXPECT_EQ(TextToShortCut("ctrl+shift+a"), ShortCut('A', ssCtrl | ssShift)) << "any case, any order";
  EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(TextToShortCut("Ctrl+Foo"), 0);
  EXPECT_EQ(TextToShortCut(""), 0);
  EXPECT_EQ(ShortCutToText(0), "");
  Word key = 0;
  TShiftState shift = 0;
  ShortCutToKey(ShortCut('F', ssCtrl | ssAlt), key, shift);
  EXPECT_EQ(key, 'F');
  EXPECT_EQ(shift, ssCtrl | ssAlt);
}

class MenusTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    menu = new TPopupMenu(form.get());  // owned by the form
  }
  TMenuItem* Add(TMenuItem* parent, const char* caption) {
    auto* item = new TMenuItem(form.get());  // owned by the form
    item->SetCaption(caption);
    item->OnClick = [this, caption](TObject*) { clicked.push_back(caption); };
    item->OnMeasureItem = [](TObject*, TCanvas*, Integer&, Integer& h) { h = kItemHeight; };
    parent->Add(item);
    return item;
  }
  // Runs the keys one per wait of the menu loop.
  void ScriptKeys(std::initializer_list<UINT> keys) {
    for (UINT vk : keys)
      backend->script.push_back([vk] {
        InputKey(vk, true);
        InputKey(vk, false);
      });
  }
  // The screen centre of item i of a menu shown at (x, y) with fixed item heights.
  static POINT ItemAt(int x, int y, int i) { return POINT{x + 20, y + menu_metrics::kBorder + kItemHeight * i + kItemHeight / 2}; }

  static constexpr int kItemHeight = 20;
  TPopupMenu* menu = nullptr;
  Strings clicked;
};

TEST_F(MenusTest, KeyboardMovesOverSeparatorsAndEnterChoosesAfterTheMenuCloses) {
  TMenuItem* root = menu->GetItems();
  Add(root, "&Add");
  Add(root, "-");
  Add(root, "&Delete");
  bool shownDuringClick = true;
  root->Items(2)->OnClick = [&](TObject*) {
    clicked.push_back("Delete");
    shownDuringClick = menu->IsShown();
  };
  ShowForm();
  ScriptKeys({VK_DOWN, VK_DOWN, VK_RETURN});
  menu->Popup(200, 150);
  EXPECT_EQ(clicked, (Strings{"Delete"}));
  EXPECT_FALSE(shownDuringClick) << "the item runs after the menu has closed";
  EXPECT_EQ(menu->GetMenuWindow(), nullptr);
}

TEST_F(MenusTest, EscapeAndDisabledItemsChooseNothing) {
  TMenuItem* root = menu->GetItems();
  Add(root, "&Add")->SetEnabled(false);
  Add(root, "&Clear");
  ShowForm();
  ScriptKeys({VK_DOWN, VK_RETURN, VK_ESCAPE});
  menu->Popup(200, 150);
  EXPECT_TRUE(clicked.empty());
}

TEST_F(MenusTest, AcceleratorLettersChooseAndSubmenusOpenWithRight) {
  TMenuItem* root = menu->GetItems();
  Add(root, "&Add");
  TMenuItem* more = Add(root, "&More");
  more->OnClick = nullptr;
  Add(more, "&First");
  Add(more, "&Second");
  Add(root, "Hidden")->SetVisible(false);
  ShowForm();
  ScriptKeys({'A'});
  menu->Popup(200, 150);
  EXPECT_EQ(clicked, (Strings{"&Add"}));
  clicked.clear();
  ScriptKeys({'M', VK_DOWN, VK_RETURN});
  menu->Popup(200, 150);
  EXPECT_EQ(clicked, (Strings{"&Second"})) << "M opens the sub-menu on its first item";
  clicked.clear();
  ScriptKeys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN});
  menu->Popup(200, 150);
  EXPECT_EQ(clicked, (Strings{"&Add"})) << "Left closes the sub-menu again";
}

TEST_F(MenusTest, MouseChoosesAnItemAndAClickOutsideClosesWithoutReachingTheWindow) {
  TMenuItem* root = menu->GetItems();
  Add(root, "One");
  Add(root, "Two");
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 10, 75, 25);
  int buttonClicks = 0;
  button->OnClick = [&](TObject*) { ++buttonClicks; };
  ShowForm();
  const POINT two = ItemAt(300, 150, 1);
  backend->script.push_back([two] { InputMouseMove(two); });
  backend->script.push_back([two] {
    InputMouseButton(MouseButton::Left, true, two);
    InputMouseButton(MouseButton::Left, false, two);
  });
  menu->Popup(300, 150);
  EXPECT_EQ(clicked, (Strings{"Two"}));
  clicked.clear();
  const POINT onButton = At(button, 10, 10);
  backend->script.push_back([onButton] {
    InputMouseButton(MouseButton::Left, true, onButton);
    InputMouseButton(MouseButton::Left, false, onButton);
  });
  menu->Popup(300, 150);
  Application->ProcessMessages();
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(buttonClicks, 0) << "the click that closed the menu is not passed on";
}

TEST_F(MenusTest, TheFocusStaysWhereItWasWhileTheMenuIsShown) {
  Add(menu->GetItems(), "One");
  auto* box = new TCheckBox(form.get());
  box->SetParent(form.get());
  ShowForm();
  box->SetFocus();
  HWND focusDuring = nullptr;
  HWND activeDuring = nullptr;
  backend->script.push_back([&] {
    focusDuring = GetFocus();
    activeDuring = GetActiveWindow();
    InputKey(VK_ESCAPE, true);
  });
  menu->Popup(200, 150);
  EXPECT_EQ(focusDuring, box->GetHandle());
  EXPECT_EQ(activeDuring, form->GetHandle());
}

TEST_F(MenusTest, AlignmentPlacesTheMenuAndTheScreenEdgeKeepsItVisible) {
  Add(menu->GetItems(), "One");
  ShowForm();
  RECT r{};
  auto grab = [&] {
    backend->script.push_back([&] {
      GetWindowRect(menu->GetMenuWindow(), &r);
      InputKey(VK_ESCAPE, true);
    });
  };
  grab();
  menu->SetAlignment(paRight);
  menu->Popup(300, 100);
  EXPECT_EQ(r.right, 300);
  grab();
  menu->SetAlignment(paLeft);
  menu->Popup(1020, 760);
  EXPECT_LE(r.right, 1024);
  EXPECT_EQ(r.bottom, 760) << "near the bottom it opens upwards";
}

// A menu stays inside the work area: clicked above a dock at the bottom it opens upwards,
// and clicked on the dock's strip it comes up out of it.
TEST_F(MenusTest, AMenuOpensInsideTheWorkAreaClearOfADock) {
  Add(menu->GetItems(), "One");
  Add(menu->GetItems(), "Two");
  ShowForm();
  SetWorkArea(RECT{0, 0, 1024, 700});
  RECT r{};
  auto grab = [&] {
    backend->script.push_back([&] {
      GetWindowRect(menu->GetMenuWindow(), &r);
      InputKey(VK_ESCAPE, true);
    });
  };
  grab();
  menu->Popup(500, 680);
  EXPECT_EQ(r.bottom, 680) << "upwards from the point above the dock";
  grab();
  menu->Popup(500, 740);
  EXPECT_LE(r.bottom, 700) << "out of the dock's strip";
  SetWorkArea(RECT{});
}

TEST_F(MenusTest, RadioItemsOfAGroupAreExclusiveAndActionsDriveItems) {
  TMenuItem* root = menu->GetItems();
  TMenuItem* a = Add(root, "A");
  TMenuItem* b = Add(root, "B");
  TMenuItem* c = Add(root, "C");
  for (TMenuItem* i : {a, b, c}) i->SetRadioItem(true);
  c->SetGroupIndex(1);
  a->SetChecked(true);
  c->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->GetChecked());
  EXPECT_TRUE(b->GetChecked());
  EXPECT_TRUE(c->GetChecked()) << "another group index is another group";

  auto* action = new TAction(form.get());
  action->SetCaption("增加");
  int runs = 0;
  bool enable = false;
  action->OnExecute = [&](TObject*) { ++runs; };
  action->OnUpdate = [&](TObject*) { action->SetEnabled(enable); };
  auto* item = new TMenuItem(form.get());
  item->SetAction(action);
  menu->GetItems()->Insert(0, item);
  EXPECT_EQ(item->GetCaption(), "增加");
  ShowForm();
  ScriptKeys({VK_DOWN, VK_RETURN, VK_ESCAPE});
  menu->Popup(200, 150);
  EXPECT_EQ(runs, 0) << "OnUpdate disabled it before the menu showed";
  enable = true;
  ScriptKeys({VK_DOWN, VK_RETURN});
  menu->Popup(200, 150);
  EXPECT_EQ(runs, 1);
  delete action;
  EXPECT_EQ(item->GetAction(), nullptr);
}

TEST_F(MenusTest, TreeOperationsAndShortCuts) {
  TMenuItem* root = menu->GetItems();
  TMenuItem* a = Add(root, "&Alpha");
  TMenuItem* b = Add(root, "Beta");
  TMenuItem* sub = Add(b, "Sub");
  sub->SetShortCut(ShortCut('S', ssCtrl));
  EXPECT_EQ(root->Find("alpha"), a);
  EXPECT_EQ(sub->GetParentMenu(), menu);
  EXPECT_THROW(root->Add(a), EMenuError);
  b->SetMenuIndex(0);
  EXPECT_EQ(root->Items(0), b);
  EXPECT_TRUE(menu->IsShortCut('S', ssCtrl));
  EXPECT_EQ(clicked, (Strings{"Sub"}));
  b->SetEnabled(false);
  EXPECT_FALSE(menu->IsShortCut('S', ssCtrl)) << "an item under a disabled parent is out of reach";
  delete b;
  EXPECT_EQ(root->Count(), 1);
  EXPECT_EQ(menu->FindItemByShortCut(ShortCut('S', ssCtrl)), nullptr);
}

TEST_F(MenusTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheirEvents) {
  TMenuItem* root = menu->GetItems();
  TMenuItem* a = Add(root, "A");
  TMenuItem* b = Add(root, "B");
  std::vector<std::pair<std::string, TOwnerDrawState>> drawn;
  for (TMenuItem* i : {a, b}) {
    i->OnAdvancedDrawItem = [&drawn, i](TObject*, TCanvas* canvas, TRect r, TOwnerDrawState state) {
      drawn.emplace_back(i->GetCaption(), state);
      canvas->FillRect(r);
    };
  }
  b->SetEnabled(false);
  ShowForm();
  RECT wr{};
  backend->script.push_back([&] {
    InputKey(VK_DOWN, true);
    GetWindowRect(menu->GetMenuWindow(), &wr);
  });
  backend->script.push_back([&] {
    drawn.clear();
    UpdateWindow(menu->GetMenuWindow());
    InvalidateRect(menu->GetMenuWindow(), nullptr, FALSE);
    UpdateWindow(menu->GetMenuWindow());
    InputKey(VK_ESCAPE, true);
  });
  menu->Popup(200, 150);
  EXPECT_EQ(wr.bottom - wr.top, 2 * menu_metrics::kBorder + 2 * kItemHeight);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_TRUE(drawn[0].second & odSelected);
  EXPECT_TRUE(drawn[1].second & odDisabled);
}

TEST_F(MenusTest, RightClickShowsTheControlsMenuOrItsParentsAndKeysOpenItToo) {
  Add(menu->GetItems(), "&Add");
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 10, 75, 25);
  auto* label = new TLabel(form.get());
  label->SetParent(form.get());
  label->SetBounds(10, 60, 60, 17);
  label->SetCaption("label");
  auto* plain = new TButton(form.get());
  plain->SetParent(form.get());
  plain->SetBounds(100, 10, 75, 25);
  button->SetPopupMenu(menu);
  form->SetPopupMenu(menu);
  ShowForm();
  auto rightClick = [&](TControl* c) {
    InputMouseMove(At(c, 5, 5));
    InputMouseButton(MouseButton::Right, true, At(c, 5, 5));
    InputMouseButton(MouseButton::Right, false, At(c, 5, 5));
    ScriptKeys({VK_DOWN, VK_RETURN});
    Application->ProcessMessages();
  };
  rightClick(button);
  EXPECT_EQ(clicked, (Strings{"&Add"}));
  EXPECT_EQ(menu->GetPopupComponent(), button);
  // A graphic control without a menu: its window's (the form's) menu.
  rightClick(label);
  EXPECT_EQ(menu->GetPopupComponent(), form.get());
  // A windowed control without a menu passes the request to its parent.
  rightClick(plain);
  EXPECT_EQ(menu->GetPopupComponent(), form.get());
  EXPECT_EQ(clicked.size(), 3u);
  // The menu key shows it at the focused control's corner.
  button->SetFocus();
  RECT r{};
  backend->script.push_back([&] {
    GetWindowRect(menu->GetMenuWindow(), &r);
    InputKey(VK_ESCAPE, true);
  });
  Key(VK_APPS);
  EXPECT_EQ(r.left, At(button, 0, 0).x);
  EXPECT_EQ(r.top, At(button, 0, 0).y);
  // Without AutoPopup nothing shows.
  menu->SetAutoPopup(false);
  InputMouseButton(MouseButton::Right, true, At(button, 5, 5));
  InputMouseButton(MouseButton::Right, false, At(button, 5, 5));
  Application->ProcessMessages();
  EXPECT_EQ(clicked.size(), 3u);
}

TEST_F(MenusTest, ShortCutsOfTheFocusedControlsMenusWorkWithoutShowingThem) {
  Add(menu->GetItems(), "Own")->SetShortCut(ShortCut('A', ssCtrl));
  auto* parentMenu = new TPopupMenu(form.get());
  Add(parentMenu->GetItems(), "Parent's")->SetShortCut(ShortCut('B', ssCtrl));
  auto* edit = new TButton(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 75, 25);
  edit->SetPopupMenu(menu);
  form->SetPopupMenu(parentMenu);
  ShowForm();
  edit->SetFocus();
  Key('A', MOD_CONTROL_KEY);
  Key('B', MOD_CONTROL_KEY);
  EXPECT_EQ(clicked, (Strings{"Own", "Parent's"}));
  EXPECT_EQ(menu->GetMenuWindow(), nullptr) << "no menu was shown";
}

TEST_F(MenusTest, AMenuFreedWhileShownEndsItsLoopSafely) {
  Add(menu->GetItems(), "One");
  ShowForm();
  TPopupMenu* doomed = menu;
  backend->script.push_back([&] {
    InputKey(VK_DOWN, true);
  });
  backend->script.push_back([&] {
    delete doomed;  // as a handler of another window might
    menu = nullptr;
    InputKey(VK_RETURN, true);
  });
  doomed->Popup(200, 150);
  EXPECT_TRUE(clicked.empty());
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(MenusTest, ItemBitmapsDrawInTheCheckColumn) {
  TMenuItem* item = Add(menu->GetItems(), "Pic");
  TBitmap bmp;
  bmp.SetSize(8, 8);
  bmp.GetCanvas()->GetBrush()->SetColor(clRed);
  bmp.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
  bmp.GetCanvas()->GetBrush()->SetColor(clLime);
  bmp.GetCanvas()->FillRect(Rect(2, 2, 6, 6));
  item->SetBitmap(&bmp);
  ShowForm();
  COLORREF centre = 0;
  COLORREF corner = 0;
  backend->script.push_back([&] {
    HWND w = menu->GetMenuWindow();
    UpdateWindow(w);
    // Centred in the check column of the first item: (3 + (18 - 8) / 2, 3 + (20 - 8) / 2).
    centre = PixelOf(w, 8 + 3, 9 + 3);
    corner = PixelOf(w, 8, 9);
    InputKey(VK_ESCAPE, true);
  });
  menu->Popup(200, 150);
  EXPECT_EQ(centre, RGB(0, 255, 0));
  EXPECT_NE(corner, RGB(255, 0, 0)) << "the bottom-left colour is transparent";
}

}  // namespace

namespace {

class SystemMenuTest : public MenusTest {
 protected:
  // Presses the system menu's icon at the caption's left; the keys run in the menu's loop.
  void ChooseFromSystemMenu(std::initializer_list<UINT> keys) {
    RECT r;
    GetWindowRect(form->GetHandle(), &r);
    const POINT icon{r.left + GetSystemMetrics(SM_CXFRAME) + 4, r.top + GetSystemMetrics(SM_CYFRAME) + 8};
    ASSERT_EQ(SendMessage(form->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(icon.x, icon.y)), HTSYSMENU);
    ScriptKeys(keys);
    clock->now += 1000;  // no double click with the press before
    InputMouseButton(MouseButton::Left, true, icon);
    InputMouseButton(MouseButton::Left, false, icon);
    Application->ProcessMessages();
  }
};

TEST_F(SystemMenuTest, ItsItemsMaximiseRestoreAndMinimiseAsTheStateAllows) {
  ShowForm();
  std::vector<WPARAM> commands;
  form->WindowProc = [this, &commands, inner = form->WindowProc](TMessage& m) {
    if (m.Msg == WM_SYSCOMMAND) commands.push_back(m.WParam & 0xFFF0);
    inner(m);
  };
  const HWND h = form->GetHandle();
  ChooseFromSystemMenu({'X'});
  EXPECT_TRUE(IsZoomed(h));
  ChooseFromSystemMenu({'X', VK_ESCAPE});  // Maximize is greyed on a maximised window
  EXPECT_TRUE(IsZoomed(h));
  ChooseFromSystemMenu({'R'});
  EXPECT_FALSE(IsZoomed(h));
  ChooseFromSystemMenu({'R', VK_ESCAPE});  // and Restore on a restored one
  ChooseFromSystemMenu({'N'});
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MOUSEMENU, SC_MAXIMIZE, SC_MOUSEMENU, SC_MOUSEMENU, SC_RESTORE, SC_MOUSEMENU,
                                           SC_MOUSEMENU, SC_MINIMIZE}));
}

TEST_F(SystemMenuTest, CloseClosesTheForm) {
  ShowForm();
  ChooseFromSystemMenu({'C'});
  EXPECT_FALSE(form->GetVisible());
}

}  // namespace

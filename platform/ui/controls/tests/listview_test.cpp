// List view in report style: check boxes and their veto, selection and focus notifications
// by mouse and keyboard, hit testing and item rectangles, column clicks and sorting, info
// tips, context clicks, colours, and items that outlive the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/testing/solid_bitmap.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/themes.h"

using namespace uitest;

namespace {

class ListViewTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    view = new TListView(form.get());
    view->SetParent(form.get());
    view->SetBounds(10, 10, 300, 200);
    view->SetViewStyle(vsReport);
    TListColumn* name = view->GetColumns()->Add();
    name->SetCaption("Name");
    name->SetWidth(120);
    TListColumn* size = view->GetColumns()->Add();
    size->SetCaption("Size");
    size->SetWidth(80);
    size->SetAlignment(taRightJustify);
    for (const char* s : {"delta", "alpha", "charlie", "bravo"}) {
      TListItem* it = view->GetItems()->Add();
      it->SetCaption(s);
      it->GetSubItems()->Add(std::to_string(std::string(s).size()));
    }
    view->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
      events.push_back((selected ? "+" : "-") + item->GetCaption());
    };
  }
  // The client point in the middle of row i's label.
  TPoint RowPoint(int i, int x = 60) {
    const TRect r = view->GetItems()->Item(i)->DisplayRect(drBounds);
    return Point(x, (r.top + r.bottom) / 2);
  }
  void ClickRow(int i, int x = 60) {
    const TPoint p = RowPoint(i, x);
    ClickAt(view, p.x, p.y);
    clock->now += 1000;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (int i = 0; i < view->GetItems()->Count(); ++i) out.push_back(view->GetItems()->Item(i)->GetCaption());
    return out;
  }

  TListView* view = nullptr;  // owned by the form
  std::vector<std::string> events;
};

TEST_F(ListViewTest, CheckBoxesToggleByClickAndSpaceAndCanBeVetoed) {
  view->SetCheckboxes(true);
  ShowForm();
  TListItem* first = view->GetItems()->Item(0);
  EXPECT_FALSE(first->GetChecked());
  ClickRow(0, 8);  // on the box
  EXPECT_TRUE(first->GetChecked());
  EXPECT_FALSE(first->GetSelected());  // the box does not select
  // A handler refuses every change of a check box (state image bits).
  int asked = 0;
  view->OnChanging = [&](TObject*, TListItem* item, TItemChange change, bool& allow) {
    EXPECT_EQ(change, ctState);
    EXPECT_EQ(item, first);
    ++asked;
    allow = false;
  };
  ClickRow(0, 8);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(first->GetChecked());
  first->SetChecked(false);  // by program too
  EXPECT_TRUE(first->GetChecked());
  view->OnChanging = nullptr;
  // Space toggles the focused item.
  ClickRow(1);
  view->SetFocus();
  Key(VK_SPACE);
  EXPECT_TRUE(view->GetItems()->Item(1)->GetChecked());
  Key(VK_SPACE);
  EXPECT_FALSE(view->GetItems()->Item(1)->GetChecked());
}

TEST_F(ListViewTest, SelectionAndFocusNotifications) {
  ShowForm();
  std::vector<std::string> changes;
  view->OnChange = [&](TObject*, TListItem* item, TItemChange change) {
    if (change == ctState) changes.push_back(item->GetCaption());
  };
  ClickRow(1);
  EXPECT_EQ(events, (std::vector<std::string>{"+alpha"}));
  EXPECT_EQ(view->GetSelected(), view->GetItems()->Item(1));
  EXPECT_EQ(view->GetItemFocused(), view->GetItems()->Item(1));
  ClickRow(3);
  EXPECT_EQ(events, (std::vector<std::string>{"+alpha", "-alpha", "+bravo"}));
  EXPECT_EQ(view->GetSelCount(), 1);
  // The keyboard moves the focus and the selection together.
  events.clear();
  Key(VK_UP);
  EXPECT_EQ(events, (std::vector<std::string>{"-bravo", "+charlie"}));
  EXPECT_TRUE(view->GetItems()->Item(2)->GetFocused());
  EXPECT_FALSE(view->GetItems()->Item(3)->GetFocused());
  // A refused change leaves everything as it was.
  events.clear();
  view->OnChanging = [](TObject*, TListItem*, TItemChange, bool& allow) { allow = false; };
  ClickRow(0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(view->GetSelected(), view->GetItems()->Item(2));
  EXPECT_FALSE(changes.empty());
  // A click below the rows clears the selection.
  view->OnChanging = nullptr;
  ClickAt(view, 60, 190);
  EXPECT_EQ(view->GetSelected(), nullptr);
}

// A list holding the focus always shows it: with no item focused (nothing chosen yet) the
// focus rectangle sits on the first row, where Down starts; it moves to the row the user
// then picks and goes with the focus.
TEST_F(ListViewTest, TheFocusMarkShowsWithNoItemFocused) {
  auto* before = new TEdit(form.get());
  before->SetParent(form.get());
  before->SetBounds(10, 220, 100, 20);
  before->SetTabOrder(0);
  view->SetTabOrder(1);
  ShowForm();
  // Pixels of the top line of row i's selection bounds that are not the list's colour.
  auto marked = [&](int i) {
    RedrawWindow(view->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TRect r = view->GetItems()->Item(i)->DisplayRect(drSelectBounds);
    int n = 0;
    for (int x = r.left; x < r.right; ++x) n += PixelOf(view, x, r.top) != ColorToRGB(clWindow);
    return n;
  };
  before->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(view->GetItemFocused(), nullptr);
  EXPECT_EQ(marked(0), 0);
  Key(VK_TAB);
  ASSERT_TRUE(view->Focused());
  ASSERT_EQ(view->GetItemFocused(), nullptr);
  EXPECT_GT(marked(0), 10) << "no focus mark on the first row";
  EXPECT_EQ(marked(1), 0);
  // Repainted only where items change: the mark leaves the first row for the one clicked.
  ClickRow(2);
  UpdateWindow(view->GetHandle());
  const TRect first = view->GetItems()->Item(0)->DisplayRect(drSelectBounds);
  int left = 0;
  for (int x = first.left; x < first.right; ++x) left += PixelOf(view, x, first.top) != ColorToRGB(clWindow);
  EXPECT_EQ(left, 0) << "the first row kept the mark";
  Key(VK_DOWN);
  EXPECT_EQ(view->GetItemFocused(), view->GetItems()->Item(3));
  // Without the focus, no mark.
  ClickAt(view, 60, 190);  // below the rows: nothing selected
  before->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(marked(0), 0);
  EXPECT_EQ(marked(1), 0);
}

TEST_F(ListViewTest, HitTestAndRectangles) {
  ShowForm();
  HWND h = view->GetHandle();
  const TRect bounds = view->GetItems()->Item(2)->DisplayRect(drBounds);
  const TRect label = view->GetItems()->Item(2)->DisplayRect(drLabel);
  const TRect r0 = view->GetItems()->Item(0)->DisplayRect(drBounds);
  EXPECT_EQ(bounds.right - bounds.left, 200);  // the columns' widths
  EXPECT_EQ(label.right, 120);
  EXPECT_EQ(bounds.top - r0.top, 2 * (r0.bottom - r0.top));
  HWND header = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
  RECT hr{};
  GetWindowRect(header, &hr);
  EXPECT_EQ(r0.top, hr.bottom - hr.top);  // rows start below the header
  EXPECT_EQ(GetDlgCtrlID(header), 0);
  EXPECT_EQ(view->GetItemAt(30, (bounds.top + bounds.bottom) / 2), view->GetItems()->Item(2));
  EXPECT_EQ(view->GetItemAt(150, (bounds.top + bounds.bottom) / 2), nullptr);  // a sub-item without row select
  view->SetRowSelect(true);
  EXPECT_EQ(view->GetItemAt(150, (bounds.top + bounds.bottom) / 2), view->GetItems()->Item(2));
  EXPECT_EQ(view->GetItemAt(30, 190), nullptr);
  LVHITTESTINFO info;
  info.pt = POINT{30, 2};
  EXPECT_EQ(SendMessage(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), -1);
  EXPECT_EQ(info.flags, LVHT_ABOVE);
  // LVM_GETNEXTITEM walks by state.
  view->GetItems()->Item(3)->SetSelected(true);
  EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 3);
  EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, 3, LVNI_SELECTED), -1);
  EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, 1, LVNI_ALL), 2);
}

TEST_F(ListViewTest, ColumnClickAndSorting) {
  ShowForm();
  TListColumn* clicked = nullptr;
  view->OnColumnClick = [&](TObject*, TListColumn* c) { clicked = c; };
  HWND header = view->GetHeaderHandle();
  RECT r{};
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(header, &p);
  InputMouseMove(p);
  InputMouseButton(MouseButton::Left, true, p);
  InputMouseButton(MouseButton::Left, false, p);
  Application->ProcessMessages();
  EXPECT_EQ(clicked, view->Column(1));

  view->GetItems()->Item(2)->SetSelected(true);  // charlie
  view->AlphaSort();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
  EXPECT_TRUE(view->GetItems()->Item(2)->GetSelected());  // the state moved with its item
  char text[32] = {};
  LVITEMA it;
  it.iSubItem = 0;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  SendMessage(view->GetHandle(), LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_STREQ(text, "alpha");
  // A custom order: by the sub-item (text length), longest first.
  view->CustomSort([](TListItem* a, TListItem* b, LPARAM) -> Integer {
    return static_cast<Integer>(b->GetCaption().size()) - static_cast<Integer>(a->GetCaption().size());
  }, 0);
  EXPECT_EQ(Captions().front(), "charlie");
  EXPECT_EQ(view->GetItems()->Item(0)->GetIndex(), 0);
}

TEST_F(ListViewTest, InfoTipAndContextClick) {
  std::vector<std::string> tips;
  view->OnInfoTip = [&](TObject*, TListItem* item, AnsiString& tip) {
    tips.push_back(tip);
    tip = "about " + item->GetCaption();
  };
  bool popup = false;
  view->OnContextPopup = [&](TObject*, TPoint, bool& handled) {
    popup = true;
    handled = true;
  };
  ShowForm();
  const TPoint p = RowPoint(1);
  InputMouseMove(At(view, p.x, p.y));
  Application->ProcessMessages();
  EXPECT_EQ(tips, (std::vector<std::string>{"alpha"}));  // once per item entered
  InputMouseMove(At(view, p.x + 3, p.y));
  Application->ProcessMessages();
  EXPECT_EQ(tips.size(), 1u);
  ClickAt(view, p.x, p.y, MouseButton::Right);
  EXPECT_TRUE(popup);
  EXPECT_TRUE(view->GetItems()->Item(1)->GetSelected());  // the right click selected it
}

TEST_F(ListViewTest, LabelEditsBySlowSecondClickOrF2) {
  std::vector<std::string> log;
  view->OnEditing = [&](TObject*, TListItem* item, bool& allow) {
    log.push_back("editing " + item->GetCaption());
    allow = item->GetCaption() != "bravo";
  };
  view->OnEdited = [&](TObject*, TListItem* item, AnsiString& s) {
    log.push_back("edited " + item->GetCaption() + " " + s);
    s += "!";
  };
  ShowForm();
  auto edit = [&] { return reinterpret_cast<HWND>(SendMessage(view->GetHandle(), LVM_GETEDITCONTROL, 0, 0)); };
  auto waitDoubleClick = [&] {
    clock->now += GetDoubleClickTime() + 1;
    Application->ProcessMessages();
  };
  ClickRow(1);
  waitDoubleClick();
  EXPECT_FALSE(view->IsEditing()) << "the click that selects does not edit";
  ClickRow(1);
  waitDoubleClick();
  ASSERT_TRUE(view->IsEditing());
  EXPECT_EQ(GetWindowTextString(edit()), "alpha");
  EXPECT_EQ(GetFocus(), edit());
  Key('Z');  // replaces the selected label
  Key(VK_RETURN);
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(Captions()[1], "z!");
  EXPECT_EQ(GetFocus(), view->GetHandle());
  Key(VK_F2);
  ASSERT_TRUE(view->IsEditing());
  Key('Q');
  Key(VK_ESCAPE);  // cancels: no OnEdited, the caption stays
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(Captions()[1], "z!");
  // A double click does not edit.
  const TPoint p = RowPoint(1);
  ClickAt(view, p.x, p.y);
  ClickAt(view, p.x, p.y);
  waitDoubleClick();
  EXPECT_FALSE(view->IsEditing());
  ClickRow(3);  // OnEditing refuses bravo
  Key(VK_F2);
  EXPECT_FALSE(view->IsEditing());
  view->SetReadOnly(true);
  ClickRow(1);
  Key(VK_F2);
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(log, (std::vector<std::string>{"editing alpha", "edited alpha z", "editing z!", "editing bravo"}));
}

TEST_F(ListViewTest, LabelEditEndsWhenTheItemGoesOrTheFocusLeaves) {
  auto* other = new TEdit(form.get());
  other->SetParent(form.get());
  other->SetBounds(10, 220, 100, 21);
  ShowForm();
  ClickRow(2);
  Key(VK_F2);
  ASSERT_TRUE(view->IsEditing());
  Key('Y');
  other->SetFocus();  // leaving the edit keeps the new text
  Application->ProcessMessages();
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(Captions()[2], "y");
  view->SetFocus();
  Key(VK_F2);
  ASSERT_TRUE(view->IsEditing());
  view->GetItems()->Delete(2);
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(Captions().size(), 3u);
}

TEST_F(ListViewTest, BackgroundColourFollowsColor) {
  view->SetColor(clYellow);
  ShowForm();
  UpdateWindow(view->GetHandle());
  EXPECT_EQ(SendMessage(view->GetHandle(), LVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(RGB(255, 255, 0)));
  EXPECT_EQ(PixelOf(view, 250, 150), RGB(255, 255, 0));
  SendMessage(view->GetHandle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(0, 0, 255)));
  UpdateWindow(view->GetHandle());
  EXPECT_EQ(PixelOf(view, 250, 150), RGB(0, 0, 255));
}

TEST_F(ListViewTest, ItemsAndStatesOutliveTheWindow) {
  view->SetCheckboxes(true);
  view->GetItems()->Item(1)->SetChecked(true);  // no window yet
  view->GetItems()->Item(2)->SetSelected(true);
  ShowForm();
  EXPECT_TRUE(view->GetItems()->Item(1)->GetChecked());
  EXPECT_EQ(view->GetSelected(), view->GetItems()->Item(2));
  view->Column(0)->SetWidth(150);
  view->SetMultiSelect(true);  // recreates the window
  EXPECT_EQ(view->GetItems()->Count(), 4);
  EXPECT_TRUE(view->GetItems()->Item(1)->GetChecked());
  EXPECT_EQ(view->GetSelected(), view->GetItems()->Item(2));
  EXPECT_EQ(view->Column(0)->GetWidth(), 150);
  EXPECT_EQ(view->GetItems()->Item(3)->GetSubItems()->Strings(0), "5");
  view->GetItems()->Delete(0);
  EXPECT_EQ(SendMessage(view->GetHandle(), LVM_GETITEMCOUNT, 0, 0), 3);
  view->GetItems()->Clear();
  EXPECT_EQ(view->GetSelected(), nullptr);
  EXPECT_THROW(view->GetItems()->Item(0), EListError);
}

TEST_F(ListViewTest, KeyboardScrollsAndEnsureVisible) {
  view->GetItems()->BeginUpdate();
  for (int i = 0; i < 500; ++i) view->GetItems()->Add()->SetCaption("row " + std::to_string(i));
  view->GetItems()->EndUpdate();
  ShowForm();
  view->SetFocus();
  const int rows = view->GetVisibleRowCount();
  ASSERT_GT(rows, 2);
  Key(VK_END);
  EXPECT_EQ(view->GetItemFocused(), view->GetItems()->Item(503));
  EXPECT_EQ(view->GetTopItem(), view->GetItems()->Item(504 - rows));
  Key(VK_HOME);
  EXPECT_EQ(view->GetTopItem(), view->GetItems()->Item(0));
  view->GetItems()->Item(300)->MakeVisible(false);
  const int top = view->GetTopItem()->GetIndex();
  EXPECT_LE(top, 300);
  EXPECT_GT(top + rows, 300);
  Key(VK_NEXT);  // a page down from the first item
  EXPECT_EQ(view->GetItemFocused()->GetIndex(), rows - 1);
}

class TfrmLists : public TForm {
 public:
  using TForm::TForm;
};

const char8_t kListsLayout[] = u8R"(object frmLists: TfrmLists
  Left = 50
  Top = 50
  ClientHeight = 300
  ClientWidth = 400
  object lvFile: TListView
    Left = 8
    Top = 8
    Width = 300
    Height = 150
    Checkboxes = True
    Columns = <
      item
        Caption = '文件'
        Width = 205
      end
      item
        Alignment = taRightJustify
        Caption = 'Size'
      end>
    RowSelect = True
    ViewStyle = vsReport
  end
  object lbOrder: TListBox
    Left = 8
    Top = 170
    Width = 120
    Height = 80
    ItemIndex = 1
    Items.Strings = (
      'b'
      'a'
      'c')
    Sorted = True
  end
  object cbFormat: TComboBox
    Left = 150
    Top = 170
    Width = 120
    Style = csDropDownList
    DropDownCount = 4
    ItemIndex = 2
    Items.Strings = (
      'TXT'
      'CSV'
      'XLS')
  end
end
)";

TEST_F(StdControlTest, ListControlsLoadFromALayout) {
  RegisterListControlClasses();
  RegisterListViewClasses();
  RegisterClass<TfrmLists>("TfrmLists");
  RegisterLayoutResource("TFRMLISTS", reinterpret_cast<const unsigned char*>(kListsLayout), sizeof(kListsLayout) - 1);
  auto lists = NewForm<TfrmLists>();
  auto* lv = dynamic_cast<TListView*>(lists->FindComponent("lvFile"));
  auto* lb = dynamic_cast<TListBox*>(lists->FindComponent("lbOrder"));
  auto* cb = dynamic_cast<TComboBox*>(lists->FindComponent("cbFormat"));
  ASSERT_NE(lv, nullptr);
  ASSERT_NE(lb, nullptr);
  ASSERT_NE(cb, nullptr);
  lists->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(lv->GetCheckboxes());
  EXPECT_TRUE(lv->GetRowSelect());
  EXPECT_EQ(lv->GetViewStyle(), vsReport);
  ASSERT_EQ(lv->GetColumns()->Count(), 2);
  EXPECT_EQ(lv->Column(0)->GetCaption(), "文件");
  EXPECT_EQ(lv->Column(0)->GetWidth(), 205);
  EXPECT_EQ(lv->Column(1)->GetAlignment(), taRightJustify);
  EXPECT_EQ(SendMessage(lv->GetHeaderHandle(), HDM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(lv->GetExtendedStyle() & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT),
            LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  EXPECT_EQ(lb->GetItems()->GetCommaText(), "a,b,c");
  EXPECT_EQ(lb->GetItemIndex(), 1);  // set before the items in the layout
  EXPECT_EQ(cb->GetItemIndex(), 2);
  EXPECT_EQ(cb->GetText(), "XLS");
  EXPECT_EQ(cb->GetDropDownCount(), 4);
  // Written back, the layout keeps what it said.
  const AnsiString text = ComponentToLayout(lists.get());
  EXPECT_NE(text.find("Checkboxes = True"), AnsiString::npos) << text;
  EXPECT_NE(text.find("Style = csDropDownList"), AnsiString::npos) << text;
  EXPECT_NE(text.find("'CSV'"), AnsiString::npos) << text;
  EXPECT_EQ(text.find("ItemHeight"), AnsiString::npos) << text;  // only owner-drawn lists keep it
}

TEST_F(ListViewTest, CustomDrawItemSetsRowColoursOrDrawsTheRow) {
  view->OnCustomDrawItem = [this](TCustomListView* sender, TListItem* item, TCustomDrawState, bool& defaultDraw) {
    if (item->GetIndex() == 1) {
      sender->GetCanvas()->GetBrush()->SetColor(clAqua);
    } else if (item->GetIndex() == 2) {
      // The program draws this row itself.
      sender->GetCanvas()->GetBrush()->SetColor(clFuchsia);
      sender->GetCanvas()->FillRect(item->DisplayRect(drBounds));
      defaultDraw = false;
    }
  };
  ShowForm();
  UpdateWindow(view->GetHandle());
  const TPoint p1 = RowPoint(1, 230);  // beyond the columns: only the row's background
  const TPoint p2 = RowPoint(2, 150);
  const TPoint p0 = RowPoint(0, 230);
  EXPECT_EQ(PixelOf(view, p1.x, p1.y), RGB(0, 255, 255));
  EXPECT_EQ(PixelOf(view, p2.x, p2.y), RGB(255, 0, 255));
  EXPECT_EQ(PixelOf(view, p0.x, p0.y), GetSysColor(COLOR_WINDOW));
  // The whole control: a handler that draws everything leaves no rows.
  view->OnCustomDraw = [](TCustomListView* sender, const TRect& r, bool& defaultDraw) {
    sender->GetCanvas()->GetBrush()->SetColor(clLime);
    sender->GetCanvas()->FillRect(r);
    defaultDraw = false;
  };
  view->Invalidate();
  UpdateWindow(view->GetHandle());
  EXPECT_EQ(PixelOf(view, p2.x, p2.y), RGB(0, 255, 0));
}

// Hot tracking: the item the mouse rests on for the hover time is selected and focused;
// moving on restarts the wait, leaving the window cancels it, and without HotTrack resting
// selects nothing.
TEST_F(ListViewTest, HotTrackSelectsTheItemTheMouseRestsOn) {
  view->SetHoverTime(300);
  ShowForm();
  EXPECT_EQ(view->GetHoverTime(), 300) << "kept for the window made later";
  const auto restOn = [&](int row, int ms) {
    const TPoint p = RowPoint(row);
    InputMouseMove(At(view, p.x, p.y));
    Application->ProcessMessages();
    clock->now += ms;
    Application->ProcessMessages();
  };
  restOn(1, 1000);
  EXPECT_EQ(view->GetSelected(), nullptr) << "no hot tracking";
  view->SetHotTrack(true);
  restOn(2, 299);
  EXPECT_EQ(view->GetSelected(), nullptr) << "not yet";
  restOn(3, 200);
  EXPECT_EQ(view->GetSelected(), nullptr) << "moving on starts the wait again";
  clock->now += 100;
  Application->ProcessMessages();
  EXPECT_EQ(view->GetSelected(), view->GetItems()->Item(3));
  EXPECT_EQ(view->GetItemFocused(), view->GetItems()->Item(3));
  EXPECT_EQ(events, (std::vector<std::string>{"+bravo"}));
  restOn(1, 100);
  InputMouseMove(At(form.get(), 5, 5));  // out of the list before the time is up
  clock->now += 1000;
  Application->ProcessMessages();
  EXPECT_EQ(view->GetSelected(), view->GetItems()->Item(3));
}

// The extended styles the settings give the window.
TEST_F(ListViewTest, SettingsGiveTheWindowItsExtendedStyles) {
  ShowForm();
  const struct {
    const char* what;
    std::function<void()> set;
    DWORD style;
  } cases[] = {
      {"flat scroll bars", [&] { view->SetFlatScrollBars(true); }, LVS_EX_FLATSB},
      {"hot track", [&] { view->SetHotTrack(true); }, LVS_EX_TRACKSELECT},
      {"hand point", [&] { view->SetHotTrackStyles(1 << htHandPoint); }, LVS_EX_ONECLICKACTIVATE},
      {"underline cold", [&] { view->SetHotTrackStyles(1 << htUnderlineCold); }, LVS_EX_UNDERLINECOLD},
      {"underline hot", [&] { view->SetHotTrackStyles(1 << htUnderlineHot); }, LVS_EX_UNDERLINEHOT},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(view->GetExtendedStyle() & c.style) << c.what;
    c.set();
    EXPECT_TRUE(view->GetExtendedStyle() & c.style) << c.what;
    view->RecreateWnd();
    view->HandleNeeded();
    EXPECT_TRUE(view->GetExtendedStyle() & c.style) << c.what << " survives a new window";
    view->SetFlatScrollBars(false);
    view->SetHotTrack(false);
    view->SetHotTrackStyles(0);
  }
}

// Hot-track styles: the hand over an item (one-click activation), the hot label underlined,
// or the others'.
TEST_F(ListViewTest, HotTrackStylesShowTheHandAndUnderlineLabels) {
  ShowForm();
  const auto moveTo = [&](int row) {
    const TPoint p = row >= 0 ? RowPoint(row) : Point(60, 190);
    InputMouseMove(At(view, p.x, p.y));
    Application->ProcessMessages();
    UpdateWindow(view->GetHandle());
  };
  // Pixels of row 1's label that are not the background.
  const auto ink = [&] {
    const TRect r = view->GetItems()->Item(1)->DisplayRect(drLabel);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += PixelOf(view, x, y) != GetSysColor(COLOR_WINDOW);
    return n;
  };
  const int plain = ink();
  ASSERT_GT(plain, 0);

  view->SetHotTrackStyles(1 << htHandPoint);
  moveTo(1);
  EXPECT_EQ(backend->cursor, IDC_HAND);
  moveTo(-1);  // below the items
  EXPECT_EQ(backend->cursor, IDC_ARROW);

  view->SetHotTrackStyles(1 << htUnderlineHot);
  moveTo(1);
  EXPECT_GT(ink(), plain) << "hot: underlined";
  moveTo(3);
  EXPECT_EQ(ink(), plain) << "no longer hot";
  view->SetHotTrackStyles(1 << htUnderlineCold);
  UpdateWindow(view->GetHandle());
  EXPECT_GT(ink(), plain) << "cold: underlined";
  moveTo(1);
  EXPECT_EQ(ink(), plain) << "hot: plain";
}

// Owner-drawn report rows come to OnDrawItem with their state; without a handler the row is
// filled in its colours.
TEST_F(ListViewTest, OwnerDrawRowsGoToOnDrawItem) {
  view->SetOwnerDraw(true);
  std::vector<std::string> drawn;
  view->OnDrawItem = [&](TCustomListView* sender, TListItem* item, TRect rect, TOwnerDrawState state) {
    drawn.push_back(item->GetCaption() + ((state & odSelected) ? " selected" : ""));
    if (item->GetIndex() == 2) {
      sender->GetCanvas()->GetBrush()->SetColor(clFuchsia);
      sender->GetCanvas()->FillRect(rect);
    }
  };
  view->GetItems()->Item(1)->SetSelected(true);
  ShowForm();
  UpdateWindow(view->GetHandle());
  EXPECT_EQ(drawn, (std::vector<std::string>{"delta", "alpha selected", "charlie", "bravo"}));
  const TPoint p2 = RowPoint(2, 150);
  EXPECT_EQ(PixelOf(view, p2.x, p2.y), RGB(255, 0, 255));
  view->OnDrawItem = nullptr;
  view->SetFocus();
  view->Invalidate();
  UpdateWindow(view->GetHandle());
  const TPoint p1 = RowPoint(1, 250);
  EXPECT_EQ(PixelOf(view, p1.x, p1.y), GetSysColor(COLOR_HIGHLIGHT)) << "the selected row in the highlight";
}

// Records the theme elements drawn, so a test sees which path painted.
class RecordingRenderer : public ThemeRenderer {
 public:
  explicit RecordingRenderer(std::vector<std::string>* log) : log_(log) {}
  void DrawBackground(Surface&, TThemedElement cls, int part, int state, const RECT&, const Region&) override {
    log_->push_back(std::string(ThemeClassName(cls)) + " " + std::to_string(part) + " " + std::to_string(state));
  }
  bool GetColor(TThemedElement, int, int, int, COLORREF*) override { return false; }

 private:
  std::vector<std::string>* log_;
};

TEST_F(ListViewTest, ThemedAndClassicPaths) {
  std::vector<std::string> drawn;
  InstallThemeRenderer(std::make_unique<RecordingRenderer>(&drawn));
  view->SetCheckboxes(true);
  view->GetItems()->Item(0)->SetChecked(true);
  auto* combo = new TComboBox(form.get());
  combo->SetParent(form.get());
  combo->SetBounds(10, 220, 120, 22);
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    drawn.clear();
    ShowForm();
    RedrawWindow(form->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    auto has = [&](const std::string& what) { return std::find(drawn.begin(), drawn.end(), what) != drawn.end(); };
    EXPECT_EQ(has("BUTTON " + std::to_string(BP_CHECKBOX) + " " + std::to_string(CBS_CHECKEDNORMAL)), themed);
    EXPECT_EQ(has("BUTTON " + std::to_string(BP_CHECKBOX) + " " + std::to_string(CBS_UNCHECKEDNORMAL)), themed);
    EXPECT_EQ(has("HEADER " + std::to_string(HP_HEADERITEM) + " " + std::to_string(HIS_NORMAL)), themed);
    EXPECT_EQ(has("COMBOBOX " + std::to_string(CP_DROPDOWNBUTTON) + " " + std::to_string(CBXS_NORMAL)), themed);
  }
  // Classic: the check box of the checked row is drawn by the frame-control path (its
  // mark is dark), the unchecked one stays light.
  const TRect box0 = view->GetItems()->Item(0)->DisplayRect(drBounds);
  bool dark = false;
  for (int y = box0.top; y < box0.bottom; ++y) {
    for (int x = box0.left + 4; x < box0.left + 12; ++x) {
      const COLORREF c = PixelOf(view, x, y);
      if (GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64) dark = true;
    }
  }
  EXPECT_TRUE(dark);
  SetThemesEnabled(true);
  InstallThemeRenderer(nullptr);
}

}  // namespace

namespace {

// A right click asks OnContextPopup once, at the click, and the view's menu shows only for a
// request the handler leaves unanswered; the menu key asks at (-1, -1).
TEST_F(ListViewTest, ContextPopupOnceAndAnsweredKeepsTheMenuAway) {
  auto* menu = new TPopupMenu(form.get());
  std::vector<std::string> log;
  menu->OnPopup = [&](TObject*) { log.push_back("menu"); };
  view->SetPopupMenu(menu);
  bool take = false;
  view->OnContextPopup = [&](TObject*, TPoint pos, bool& handled) {
    log.push_back("ask " + std::to_string(pos.x) + "," + std::to_string(pos.y));
    handled = take;
  };
  ShowForm();
  const TPoint p = RowPoint(2);
  const std::string at = "ask " + std::to_string(p.x) + "," + std::to_string(p.y);
  using Log = std::vector<std::string>;
  for (bool answer : {false, true}) {
    take = answer;
    log.clear();
    ClickAt(view, p.x, p.y, MouseButton::Right);
    clock->now += 1000;
    EXPECT_EQ(log, (answer ? Log{at} : Log{at, "menu"}));
    log.clear();
    view->SetFocus();
    Key(VK_APPS);
    EXPECT_EQ(log, (answer ? Log{"ask -1,-1"} : Log{"ask -1,-1", "menu"}));
  }
}

}  // namespace

namespace {

// An owner-data list: the program keeps a thousand rows; the view holds their count.
class OwnerDataTest : public ListViewTest {
 protected:
  void SetUp() override {
    ListViewTest::SetUp();
    view->SetMultiSelect(true);
    view->SetOwnerData(true);
    view->OnData = [this](TObject*, TListItem* item) {
      const std::string n = std::to_string(item->GetIndex());
      log.push_back("data " + n);
      item->SetCaption("row" + n);
      item->GetSubItems()->Add("size" + n);
    };
    view->OnDataHint = [this](TObject*, Integer from, Integer to) {
      log.push_back("hint " + std::to_string(from) + "-" + std::to_string(to));
    };
    view->GetItems()->SetCount(1000);
  }
  std::vector<std::string> log;
};

TEST_F(OwnerDataTest, HoldsACountAndAsksForTheRowsItDraws) {
  EXPECT_EQ(view->GetItems()->Count(), 1000);
  ShowForm();
  log.clear();
  view->Invalidate();
  UpdateWindow(view->GetHandle());
  // The range first, then each row shown, its caption and its second column.
  const int last = view->GetVisibleRowCount();
  std::vector<std::string> want{"hint 0-" + std::to_string(last)};
  for (int i = 0; i <= last; ++i) want.insert(want.end(), 2, "data " + std::to_string(i));
  EXPECT_EQ(log, want);
  // What OnData gave is what the window shows: text in the row's label and second column.
  auto inked = [&](int row, int left, int right) {
    const TRect r = view->GetItems()->Item(row)->DisplayRect(drBounds);
    int n = 0;
    for (int x = left; x < right; ++x)
      for (int y = r.top; y < r.bottom; ++y) n += PixelOf(view, x, y) == GetSysColor(COLOR_WINDOWTEXT) ? 1 : 0;
    return n;
  };
  EXPECT_GT(inked(3, 0, 120), 0);
  EXPECT_GT(inked(3, 120, 200), 0);
  // Items hands out the program's item for an index; the count is the program's to change.
  log.clear();
  TListItem* item = view->GetItems()->Item(42);
  EXPECT_EQ(item->GetCaption(), "row42");
  EXPECT_EQ(item->GetSubItems()->Strings(0), "size42");
  EXPECT_EQ(log, (std::vector<std::string>{"data 42"}));
  EXPECT_THROW(view->GetItems()->Item(1000), EListError);
  view->GetItems()->SetCount(2);
  EXPECT_EQ(SendMessage(view->GetHandle(), LVM_GETITEMCOUNT, 0, 0), 2);
  log.clear();
  view->Invalidate();
  UpdateWindow(view->GetHandle());
  EXPECT_EQ(log, (std::vector<std::string>{"hint 0-1", "data 0", "data 0", "data 1", "data 1"}));
  EXPECT_GT(inked(1, 0, 120), 0);
}

// In the icon style too, a list of a million asks only for the cells it shows, and a wheel
// step further down for the next ones.
TEST_F(OwnerDataTest, IconStyleAsksOnlyForTheCellsShown) {
  view->SetViewStyle(vsIcon);
  view->GetItems()->SetCount(1000000);
  ShowForm();
  log.clear();
  view->Invalidate();
  UpdateWindow(view->GetHandle());
  ASSERT_FALSE(log.empty());
  const std::string hint = log.front();
  const int last = std::stoi(hint.substr(hint.find('-') + 1));
  EXPECT_EQ(hint, "hint 0-" + std::to_string(last));
  EXPECT_LT(last, 40);
  std::vector<std::string> want{hint};
  for (int i = 0; i <= last; ++i) want.push_back("data " + std::to_string(i));
  EXPECT_EQ(log, want);
  // One row further down the first row is out of sight.
  const TRect cell = view->GetItems()->Item(0)->DisplayRect(drBounds);
  int perRow = 1;
  while (view->GetItems()->Item(perRow)->DisplayRect(drBounds).top == cell.top) ++perRow;
  log.clear();
  const int rowHeight = view->GetItems()->Item(perRow)->DisplayRect(drBounds).top - cell.top;
  log.clear();
  SendMessage(view->GetHandle(), LVM_SCROLL, 0, rowHeight);
  UpdateWindow(view->GetHandle());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().rfind("hint " + std::to_string(perRow) + "-", 0), 0u) << log.front();
}

TEST_F(OwnerDataTest, SelectionIsKeptByIndexAndRangesAreToldAtOnce) {
  std::vector<std::string> changes;
  view->OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
    changes.push_back((selected ? "+" : "-") + item->GetCaption());
  };
  view->OnDataStateChange = [&](TObject*, Integer from, Integer to, TItemStates oldState, TItemStates newState) {
    changes.push_back("range " + std::to_string(from) + "-" + std::to_string(to) + " " + std::to_string(oldState) +
                      ">" + std::to_string(newState));
  };
  ShowForm();
  ClickRow(2);
  EXPECT_EQ(changes, (std::vector<std::string>{"+row2"}));
  EXPECT_EQ(view->GetSelected()->GetIndex(), 2);
  EXPECT_EQ(view->GetItemFocused()->GetCaption(), "row2");
  // Shift with a click selects from the focused row at once, told as one range.
  changes.clear();
  const TPoint p = RowPoint(5);
  InputMouseButton(MouseButton::Left, true, At(view, p.x, p.y), MOD_SHIFT_KEY);
  InputMouseButton(MouseButton::Left, false, At(view, p.x, p.y), MOD_SHIFT_KEY);
  Application->ProcessMessages();
  clock->now += 1000;
  EXPECT_EQ(changes, (std::vector<std::string>{"range 2-5 0>" + std::to_string(1 << isSelected)}));
  EXPECT_EQ(view->GetSelCount(), 4);
  EXPECT_TRUE(view->GetItems()->Item(4)->GetSelected());
  EXPECT_FALSE(view->GetItems()->Item(6)->GetSelected());
  EXPECT_TRUE(view->GetItems()->Item(5)->GetFocused());
  // A new window (another style) keeps them, without telling them as changes.
  changes.clear();
  view->SetViewStyle(vsList);
  EXPECT_EQ(view->GetSelCount(), 4);
  EXPECT_TRUE(view->GetItems()->Item(5)->GetFocused());
  EXPECT_EQ(changes, std::vector<std::string>{});
  // States stay with their indexes; the items beyond a smaller count are gone.
  view->GetItems()->SetCount(4);
  EXPECT_EQ(view->GetSelCount(), 2);
  view->ClearSelection();
  EXPECT_EQ(view->GetSelCount(), 0);
  view->SelectAll();
  EXPECT_EQ(view->GetSelCount(), 4);
  // The program orders its own data.
  EXPECT_FALSE(view->AlphaSort());
}

TEST_F(OwnerDataTest, SearchesAskTheProgram) {
  std::vector<std::string> asked;
  view->OnDataFind = [&](TObject*, TItemFind find, const AnsiString& text, const TPoint&, void* data, Integer start,
                         TSearchDirection, bool wrap, Integer& index) {
    asked.push_back(std::to_string(find) + " '" + text + "' " + std::to_string(start) + (wrap ? " wrap" : ""));
    if (find == ifData) index = static_cast<Integer>(reinterpret_cast<intptr_t>(data));
    if (find != ifData && text.size() > 3) index = std::stoi(text.substr(3));
  };
  ShowForm();
  TListItem* found = view->FindCaption(0, "row7", false, true, true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetIndex(), 7);
  EXPECT_EQ(found->GetCaption(), "row7");
  EXPECT_EQ(view->FindData(3, reinterpret_cast<void*>(intptr_t{9}), false, false)->GetIndex(), 9);
  EXPECT_EQ(view->FindCaption(0, "row", true, false, false), nullptr);
  // Typing an item's first letters searches from the focused item.
  ClickRow(1);
  view->SetFocus();
  asked.clear();
  for (const char* c : {"r", "o", "w", "1", "2"}) SendMessage(view->GetHandle(), WM_CHAR, static_cast<WPARAM>(*c), 0);
  EXPECT_EQ(asked.front(), std::to_string(ifPartialString) + " 'r' 1 wrap");
  EXPECT_EQ(asked.back(), std::to_string(ifPartialString) + " 'row12' 0 wrap");
  EXPECT_EQ(view->GetItemFocused()->GetIndex(), 12);
  EXPECT_TRUE(view->GetItems()->Item(12)->GetSelected());
}

}  // namespace

namespace {

// Images of one colour each, size x size.
TImageList* SolidImages(TComponent* owner, int size, std::initializer_list<TColor> colors) {
  auto* images = new TImageList(owner);
  images->SetSize(size, size);
  for (TColor c : colors) images->Add(Solid(size, size, c).get(), nullptr);
  return images;
}

TPoint Centre(const TRect& r) { return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// State images sit in a cell before the small image of report (and list) rows; each part
// answers its own hit test, and a click on the state image selects the item.
TEST_F(ListViewTest, StateImagesShowBesideTheSmallImageAndHitTestApart) {
  view->SetSmallImages(SolidImages(form.get(), 16, {clRed}));
  view->SetStateImages(SolidImages(form.get(), 16, {clBlue, clLime}));
  for (int i = 0; i < 3; ++i) view->GetItems()->Item(i)->SetImageIndex(0);
  view->GetItems()->Item(0)->SetStateIndex(0);
  view->GetItems()->Item(1)->SetStateIndex(1);
  ShowForm();
  UpdateWindow(view->GetHandle());
  struct Case {
    int item;
    COLORREF state;
  } cases[] = {{0, RGB(0, 0, 255)}, {1, RGB(0, 255, 0)}, {2, GetSysColor(COLOR_WINDOW)}};
  for (const Case& c : cases) {
    TListItem* item = view->GetItems()->Item(c.item);
    const TRect icon = item->DisplayRect(drIcon);
    EXPECT_EQ(icon.right - icon.left, 16);
    const TPoint ic = Centre(icon);
    const TPoint st = Point(icon.left - 8, ic.y);
    EXPECT_EQ(PixelOf(view, ic.x, ic.y), RGB(255, 0, 0)) << c.item;
    EXPECT_EQ(PixelOf(view, st.x, st.y), c.state) << c.item;
    EXPECT_EQ(view->GetHitTestInfoAt(st.x, st.y), (1 << htOnStateIcon) | (1 << htOnItem)) << c.item;
    EXPECT_EQ(view->GetHitTestInfoAt(ic.x, ic.y), (1 << htOnIcon) | (1 << htOnItem)) << c.item;
    EXPECT_EQ(view->GetHitTestInfoAt(icon.right + 20, ic.y), (1 << htOnLabel) | (1 << htOnItem)) << c.item;
  }
  EXPECT_EQ(view->GetItems()->Item(1)->GetStateIndex(), 1);
  EXPECT_EQ(view->GetItems()->Item(2)->GetStateIndex(), -1);
  EXPECT_EQ(view->GetHitTestInfoAt(100, 190), 1 << htNowhere);
  const TRect icon = view->GetItems()->Item(1)->DisplayRect(drIcon);
  ClickAt(view, icon.left - 8, Centre(icon).y);
  EXPECT_EQ(events, (std::vector<std::string>{"+alpha"}));
  // Rows follow a new size of the images.
  view->GetSmallImages()->SetSize(16, 40);
  const TRect row = view->GetItems()->Item(0)->DisplayRect(drBounds);
  EXPECT_GT(row.bottom - row.top, 40);
}

// The icon style: the large image over a caption, cells filled in rows from the top or in
// columns from the left, clicked by their images.
TEST_F(ListViewTest, IconStyleDrawsLargeImagesInRowsOrColumns) {
  view->SetLargeImages(SolidImages(form.get(), 32, {clLime, clFuchsia}));
  for (int i = 0; i < 4; ++i) view->GetItems()->Item(i)->SetImageIndex(i % 2);
  view->SetViewStyle(vsIcon);
  ShowForm();
  UpdateWindow(view->GetHandle());
  auto rect = [&](int i, TDisplayCode code) { return view->GetItems()->Item(i)->DisplayRect(code); };
  EXPECT_EQ(rect(0, drIcon).right - rect(0, drIcon).left, 32);
  EXPECT_EQ(PixelOf(view, Centre(rect(0, drIcon)).x, Centre(rect(0, drIcon)).y), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(view, Centre(rect(1, drIcon)).x, Centre(rect(1, drIcon)).y), RGB(255, 0, 255));
  EXPECT_GE(rect(0, drLabel).top, rect(0, drIcon).bottom);
  // Rows from the top: the second item beside the first.
  EXPECT_EQ(rect(1, drIcon).top, rect(0, drIcon).top);
  EXPECT_GT(rect(1, drIcon).left, rect(0, drIcon).right);
  const TPoint second = Centre(rect(1, drIcon));
  EXPECT_EQ(view->GetHitTestInfoAt(second.x, second.y), (1 << htOnIcon) | (1 << htOnItem));
  EXPECT_EQ(view->GetItemAt(second.x, second.y), view->GetItems()->Item(1));
  ClickAt(view, second.x, second.y);
  EXPECT_EQ(events, (std::vector<std::string>{"+alpha"}));
  // The selected caption is drawn on the highlight.
  const TRect label = rect(1, drLabel);
  bool highlighted = false;
  for (int x = label.left; x < label.right; ++x)
    highlighted |= PixelOf(view, x, label.top + 1) == GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_TRUE(highlighted);
  // An arrow moves to the neighbour in its direction.
  Key(VK_RIGHT);
  EXPECT_EQ(view->GetItemFocused(), view->GetItems()->Item(2));
  // Columns from the left: the second item under the first.
  view->GetIconOptions()->SetArrangement(iaLeft);
  EXPECT_EQ(rect(1, drIcon).left, rect(0, drIcon).left);
  EXPECT_GT(rect(1, drIcon).top, rect(0, drIcon).bottom);

}

// Captions wrap onto a second line unless WrapText is off, which cuts them to one.
TEST_F(ListViewTest, IconCaptionsWrapOntoASecondLine) {
  view->SetViewStyle(vsIcon);
  view->GetItems()->Item(0)->SetCaption("a caption far too long for one line");
  ShowForm();
  const TRect wrapped = view->GetItems()->Item(0)->DisplayRect(drLabel);
  const int line = (wrapped.bottom - wrapped.top) / 2;
  ASSERT_GT(line, 5);
  for (bool wrap : {true, false}) {
    view->GetIconOptions()->SetWrapText(wrap);
    UpdateWindow(view->GetHandle());
    const TRect label = view->GetItems()->Item(0)->DisplayRect(drLabel);
    EXPECT_EQ(label.bottom - label.top, wrap ? 2 * line : line) << wrap;
    // Ink under the first line: the second one.
    int ink = 0;
    for (int x = label.left; x < label.right; ++x)
      for (int y = label.top + line + 1; y < label.top + 2 * line; ++y)
        ink += PixelOf(view, x, y) == GetSysColor(COLOR_WINDOWTEXT) ? 1 : 0;
    if (wrap) {
      EXPECT_GT(ink, 0);
    } else {
      EXPECT_EQ(ink, 0);
    }
  }
}

// Items keep the places they were given until the view arranges them; AutoArrange does so
// after every change.
TEST_F(ListViewTest, AutoArrangePlacesItemsAgainAfterChanges) {
  view->SetViewStyle(vsIcon);
  ShowForm();
  auto at = [&](int i) { return view->GetItems()->Item(i)->GetPosition(); };
  const TPoint first = at(0);
  const TPoint second = at(1);
  EXPECT_GT(second.x, first.x);
  view->GetItems()->Item(3)->SetPosition(Point(150, 100));
  EXPECT_EQ(at(3).x, 150);
  EXPECT_EQ(at(3).y, 100);
  view->GetItems()->Delete(0);  // "delta" leaves a gap
  EXPECT_EQ(at(0).x, second.x);
  EXPECT_EQ(at(2).x, 150);
  view->GetIconOptions()->SetAutoArrange(true);
  EXPECT_EQ(at(0).x, first.x);  // closed up at once
  EXPECT_EQ(at(1).x, second.x);
  view->GetItems()->Item(0)->SetPosition(Point(150, 100));
  EXPECT_EQ(at(0).x, first.x);
  view->GetItems()->Delete(0);
  EXPECT_EQ(at(0).x, first.x);
  // A narrower view wraps the rows at once.
  view->SetWidth(second.x + 10);
  Application->ProcessMessages();
  EXPECT_EQ(at(1).x, first.x);
  EXPECT_GT(at(1).y, at(0).y);
}

// The list style flows items down a column, then into the next one to the right; the
// small-icon style fills rows.
TEST_F(ListViewTest, ListStyleFillsColumnsTopToBottom) {
  for (int i = 0; i < 30; ++i) view->GetItems()->Add()->SetCaption("more" + std::to_string(i));
  view->SetViewStyle(vsList);
  ShowForm();
  const TRect a = view->GetItems()->Item(0)->DisplayRect(drBounds);
  const TRect b = view->GetItems()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(b.left, a.left);
  EXPECT_EQ(b.top, a.bottom);
  const int rows = view->GetClientHeight() / (a.bottom - a.top);
  const TRect next = view->GetItems()->Item(rows)->DisplayRect(drBounds);
  EXPECT_EQ(next.left, a.right);
  EXPECT_EQ(next.top, a.top);
  EXPECT_EQ(view->GetItemAt(next.left + 20, next.top + 2), view->GetItems()->Item(rows));
  // The small-icon style fills rows of one-line cells instead.
  view->SetViewStyle(vsSmallIcon);
  const TRect c = view->GetItems()->Item(0)->DisplayRect(drBounds);
  const TRect d = view->GetItems()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(d.top, c.top);
  EXPECT_EQ(d.left, c.right);
  EXPECT_EQ(c.bottom - c.top, a.bottom - a.top);
}

// A window switched to an icon style by its style bits lays the items out side by side.
TEST_F(ListViewTest, SwitchingTheWindowToAnIconStyleArrangesTheItems) {
  ShowForm();
  HWND h = view->GetHandle();
  SetWindowLongPtr(h, GWL_STYLE, (GetWindowLongPtr(h, GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | LVS_ICON);
  const TRect a = view->GetItems()->Item(0)->DisplayRect(drBounds);
  const TRect b = view->GetItems()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(b.top, a.top);
  EXPECT_GE(b.left, a.right);
}

// The icon styles scroll by pixels (a wheel step of whole image heights moves the items by
// exactly that).
TEST_F(ListViewTest, IconStyleScrollsByPixels) {
  for (int i = 0; i < 40; ++i) view->GetItems()->Add()->SetCaption("more" + std::to_string(i));
  view->SetViewStyle(vsIcon);
  ShowForm();
  const int top = view->GetItems()->Item(0)->DisplayRect(drBounds).top;
  SendMessage(view->GetHandle(), LVM_SCROLL, 0, 48);
  EXPECT_EQ(view->GetItems()->Item(0)->DisplayRect(drBounds).top, top - 48);
  SendMessage(view->GetHandle(), LVM_SCROLL, 0, -20);
  EXPECT_EQ(view->GetItems()->Item(0)->DisplayRect(drBounds).top, top - 28);
}

// Work areas: items are arranged inside the first one; ShowWorkAreas outlines them in their
// colour.
TEST_F(ListViewTest, WorkAreasHoldTheItemsAndShowWhenAsked) {
  view->SetViewStyle(vsIcon);
  TWorkArea* area = view->GetWorkAreas()->Add();
  area->SetRect(TRect{20, 10, 200, 170});
  area->SetColor(clRed);
  area->SetDisplayName("Area");
  ShowForm();
  const TRect first = view->GetItems()->Item(0)->DisplayRect(drBounds);
  EXPECT_GE(first.left, 20);
  EXPECT_GE(first.top, 10);
  auto redOnTop = [&] {
    UpdateWindow(view->GetHandle());
    int n = 0;
    for (int x = 20; x < 200; ++x) n += PixelOf(view, x, 10) == RGB(255, 0, 0) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(redOnTop(), 0);
  view->SetShowWorkAreas(true);
  EXPECT_GT(redOnTop(), 0);
}

}  // namespace

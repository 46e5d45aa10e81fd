// List box: keyboard paging through a long list, mouse and extended selection, owner-drawn
// items (fixed and variable), locale sorting, searching, and items that outlive the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/controls/list_controls.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/native/listbox.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

class ListBoxTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    list = new TListBox(form.get());
    list->SetParent(form.get());
    list->SetBounds(10, 10, 150, 120);
    list->OnClick = [this](TObject*) { ++clicks; };
    list->OnDblClick = [this](TObject*) { ++doubleClicks; };
  }
  void Fill(int n) {
    list->GetItems()->BeginUpdate();
    for (int i = 0; i < n; ++i) list->GetItems()->Add("item " + std::to_string(i));
    list->GetItems()->EndUpdate();
  }
  HWND H() { return list->GetHandle(); }
  // A click with modifier keys held (MK_SHIFT / MK_CONTROL in the message).
  void ClickWith(int x, int y, UINT modifiers) {
    InputMouseMove(At(list, x, y), modifiers);
    InputMouseButton(MouseButton::Left, true, At(list, x, y), modifiers);
    InputMouseButton(MouseButton::Left, false, At(list, x, y), modifiers);
    Application->ProcessMessages();
    clock->now += 1000;  // no double click with the next one
  }
  int Visible() { return list->GetClientHeight() / list->GetItemHeight(); }

  TListBox* list = nullptr;  // owned by the form
  int clicks = 0;
  int doubleClicks = 0;
};

TEST_F(ListBoxTest, PagesThroughAHundredThousandItemsByKeyboard) {
  Fill(100000);
  ShowForm();
  list->SetFocus();
  ASSERT_EQ(list->GetItems()->Count(), 100000);
  const int page = Visible();
  ASSERT_GT(page, 2);

  Key(VK_DOWN);  // nothing selected: the first item
  EXPECT_EQ(list->GetItemIndex(), 0);
  Key(VK_NEXT);  // to the last item shown
  EXPECT_EQ(list->GetItemIndex(), page - 1);
  EXPECT_EQ(list->GetTopIndex(), 0);
  Key(VK_NEXT);  // a page further, scrolled so it is the last shown
  EXPECT_EQ(list->GetItemIndex(), 2 * page - 2);
  EXPECT_EQ(list->GetTopIndex(), page - 1);
  Key(VK_PRIOR);  // to the first item shown
  EXPECT_EQ(list->GetItemIndex(), page - 1);
  Key(VK_END);
  EXPECT_EQ(list->GetItemIndex(), 99999);
  EXPECT_EQ(list->GetTopIndex(), 100000 - page);
  Key(VK_DOWN);  // stays at the end, without a change notification
  EXPECT_EQ(list->GetItemIndex(), 99999);
  Key(VK_HOME);
  EXPECT_EQ(list->GetItemIndex(), 0);
  EXPECT_EQ(list->GetTopIndex(), 0);
  EXPECT_EQ(clicks, 6);  // every move but the one at the end
  // A letter moves to the next item starting with it.
  Key('I');
  EXPECT_EQ(list->GetItemIndex(), 1);
}

TEST_F(ListBoxTest, TypedDoubleByteCharacterFindsItsItemWhole) {
  // 阿 and 啊 share their lead byte (B0); the trail byte decides.
  for (const char* s : {"apple", "啊呀", "阿明", "bee"}) list->GetItems()->Add(s);
  ShowForm();
  list->SetFocus();
  InputText(u"阿");
  Application->ProcessMessages();
  EXPECT_EQ(list->GetItemIndex(), 2);
  InputText(u"啊");
  Application->ProcessMessages();
  EXPECT_EQ(list->GetItemIndex(), 1);
}

TEST_F(ListBoxTest, ClickSelectsAndDoubleClickNotifies) {
  Fill(5);
  ShowForm();
  const int h = list->GetItemHeight();
  ClickAt(list, 20, h * 2 + 1);
  EXPECT_EQ(list->GetItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  ClickAt(list, 20, h * 2 + 1);  // the same item again: no change, no click
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubleClicks, 1);  // the second press came within the double-click time
  EXPECT_EQ(list->ItemAtPos(Point(20, h * 4 + 1), true), 4);
  EXPECT_EQ(list->ItemAtPos(Point(20, h * 7), true), -1);
  EXPECT_EQ(list->ItemAtPos(Point(20, h * 7), false), 5);
  // Selecting by program does not notify.
  list->SetItemIndex(3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ListBoxTest, ExtendedSelectionWithShiftAndCtrl) {
  list->SetMultiSelect(true);
  Fill(10);
  ShowForm();
  const int h = list->GetItemHeight();
  ClickWith(20, h * 1 + 1, 0);
  ClickWith(20, h * 4 + 1, MOD_SHIFT_KEY);
  EXPECT_EQ(list->GetSelCount(), 4);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list->GetSelected(i), i >= 1 && i <= 4) << i;
  ClickWith(20, h * 2 + 1, MOD_CONTROL_KEY);  // Ctrl toggles one item
  ClickWith(20, h * 7 + 1, MOD_CONTROL_KEY);
  EXPECT_EQ(list->GetSelCount(), 4);
  EXPECT_FALSE(list->GetSelected(2));
  EXPECT_TRUE(list->GetSelected(7));
  EXPECT_EQ(list->GetItemIndex(), 7);  // the focused item
  Key(VK_DOWN, MOD_SHIFT_KEY);         // Shift+Down extends from the anchor
  EXPECT_TRUE(list->GetSelected(8));
  list->ClearSelection();
  EXPECT_EQ(list->GetSelCount(), 0);
  EXPECT_THROW(list->SetSelected(10, true), EListError);
}

TEST_F(ListBoxTest, OwnerDrawFixedPaintsThroughOnDrawItem) {
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(20);
  Fill(3);
  std::vector<std::pair<int, TRect>> drawn;
  list->OnDrawItem = [&](TWinControl*, Integer index, TRect rect, TOwnerDrawState state) {
    drawn.push_back({index, rect});
    list->GetCanvas()->GetBrush()->SetColor((state & odSelected) ? clRed : clLime);
    list->GetCanvas()->FillRect(rect);
  };
  list->SetItemIndex(1);
  ShowForm();
  UpdateWindow(list->GetHandle());
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].first, 0);
  EXPECT_EQ(drawn[1].second.top, 20);
  EXPECT_EQ(drawn[1].second.bottom, 40);
  EXPECT_EQ(list->GetItemHeight(), 20);
  EXPECT_EQ(PixelOf(list, 30, 5), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(list, 30, 25), RGB(255, 0, 0));  // the selected item
  EXPECT_EQ(list->ItemRect(2).top, 40);
  EXPECT_EQ(list->ItemRect(3).top, 60);  // one past the end: where the next would go
}

TEST_F(ListBoxTest, OwnerDrawVariableMeasuresEachItem) {
  list->SetStyle(lbOwnerDrawVariable);
  list->OnMeasureItem = [](TWinControl*, Integer index, Integer& height) { height = 10 + 5 * index; };
  Fill(4);
  ShowForm();
  EXPECT_EQ(list->ItemRect(0).bottom, 10);
  EXPECT_EQ(list->ItemRect(1).top, 10);
  EXPECT_EQ(list->ItemRect(1).bottom, 25);
  EXPECT_EQ(list->ItemRect(3).top, 10 + 15 + 20);
  EXPECT_EQ(list->ItemAtPos(Point(5, 30), true), 2);
  EXPECT_EQ(SendMessage(list->GetHandle(), LB_GETITEMHEIGHT, 3, 0), 25);
}

TEST_F(ListBoxTest, SortedInLocaleOrderWithoutCase) {
  list->SetSorted(true);
  for (const char* s : {"张三", "b", "阿明", "A", "李四", "c"}) list->GetItems()->Add(s);
  ShowForm();
  std::vector<std::string> got;
  for (int i = 0; i < list->GetItems()->Count(); ++i) got.push_back(list->GetItems()->Strings(i));
  // The pinned Chinese collation: Latin first, then Han in pinyin order.
  EXPECT_EQ(got, (std::vector<std::string>{"A", "b", "c", "阿明", "李四", "张三"}));
  // Items added while the window exists land in place too.
  list->GetItems()->Add("B2");
  EXPECT_EQ(list->GetItems()->Strings(2), "B2");
}

TEST_F(ListBoxTest, SearchMessages) {
  ShowForm();
  for (const char* s : {"apple", "Banana", "apricot", "banana split", "cherry"}) list->GetItems()->Add(s);
  struct Case {
    UINT msg;
    int start;
    const char* text;
    LRESULT want;
  };
  const Case cases[] = {
      {LB_FINDSTRING, -1, "ap", 0},            // prefix, from the top
      {LB_FINDSTRING, 0, "ap", 2},             // after the start
      {LB_FINDSTRING, 2, "ap", 0},             // wraps around
      {LB_FINDSTRING, -1, "BAN", 1},           // without case
      {LB_FINDSTRING, -1, "x", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "banana", 1},   // whole text, without case
      {LB_FINDSTRINGEXACT, -1, "banan", LB_ERR},
      {LB_FINDSTRING, 7, "c", 4},              // a start past the end searches everything
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(H(), c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.want)
        << c.text << " from " << c.start;
  }
  EXPECT_EQ(SendMessage(H(), LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("cher")), 4);
  EXPECT_EQ(list->GetItemIndex(), 4);
  EXPECT_EQ(list->GetItems()->IndexOf("CHERRY"), 4);
  EXPECT_EQ(SendMessage(H(), LB_GETTEXTLEN, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessage(H(), LB_DELETESTRING, 9, 0), LB_ERR);
}

TEST_F(ListBoxTest, ItemsAndSelectionSurviveTheWindow) {
  list->GetItems()->Add("one");  // no window yet: kept by the control
  list->GetItems()->AddObject("two", list);
  EXPECT_EQ(list->GetItems()->Count(), 2);
  ShowForm();
  EXPECT_EQ(SendMessage(H(), LB_GETCOUNT, 0, 0), 2);
  list->SetItemIndex(1);
  list->SetSorted(true);  // recreates the window
  EXPECT_EQ(list->GetItems()->Count(), 2);
  EXPECT_EQ(list->GetItems()->Strings(1), "two");
  EXPECT_EQ(list->GetItems()->Objects(1), list);
  EXPECT_EQ(list->GetItemIndex(), 1);
  EXPECT_THROW(list->GetItems()->Strings(5), EStringListError);
  list->Clear();
  EXPECT_EQ(list->GetItemIndex(), -1);
}

TEST_F(ListBoxTest, ZeroSizeAndEmptyListsAreHarmless) {
  list->SetBounds(0, 0, 0, 0);
  ShowForm();
  Fill(3);
  list->SetFocus();
  Key(VK_NEXT);
  Key(VK_PRIOR);
  UpdateWindow(H());
  list->Clear();
  Key(VK_DOWN);
  EXPECT_EQ(list->GetItemIndex(), -1);
  EXPECT_EQ(list->ItemAtPos(Point(1, 1), true), -1);
}

TEST_F(ListBoxTest, LongSortedListKeepsOrderAcrossInsertsAndDeletes) {
  list->SetSorted(true);
  ShowForm();
  HWND h = H();
  // 5000 numbers added in a scrambled order land sorted; deletes in the middle keep it.
  for (int i = 0; i < 5000; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", (i * 761) % 5000);
    SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  ASSERT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 5000);
  for (int i : {4999, 2500, 1024, 1023, 512, 0}) SendMessage(h, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  ASSERT_EQ(list->GetItems()->Count(), 4994);
  std::string previous;
  for (int i = 0; i < list->GetItems()->Count(); ++i) {
    const std::string s = list->GetItems()->Strings(i);
    ASSERT_LT(previous, s) << i;
    previous = s;
  }
  EXPECT_EQ(list->GetItems()->Strings(0), "00001");
  EXPECT_EQ(SendMessage(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("04000")),
            list->GetItems()->IndexOf("04000"));
  list->SetTopIndex(4990);
  EXPECT_EQ(list->GetTopIndex(), 4994 - Visible());
}

}  // namespace

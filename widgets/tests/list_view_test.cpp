// The list view: the stretching last column (after loading, after a divider double click),
// colours (disabled rows, system and parent colour changes), setters that ignore their own
// value, and info tips that keep out of the way of other applications.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/ui/gdi/sys_colors.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/native/header.h"
#include "platform/ui/native/listview.h"
#include "platform/ui/testing/std_control_test.h"
#include "widgets/frame_controller.h"
#include "widgets/list_view.h"
#include "widgets/registration.h"

using namespace widgets;

namespace {

class TfrmList : public TForm {
 public:
  using TForm::TForm;
};

// Counts the paints of its edge and records the vertical scrolls asked of its window.
class TEdgeCountingListView : public TRzListView {
 public:
  using TRzListView::TRzListView;
  int edgePaints = 0;
  std::vector<LPARAM> scrolls;

 protected:
  void Dispatch(TMessage& m) override {
    edgePaints += m.Msg == WM_NCPAINT;
    if (m.Msg == LVM_SCROLL) scrolls.push_back(m.LParam);
    TRzListView::Dispatch(m);
  }
};

class ListViewTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
    if (ClassInfoOfType(typeid(TfrmList)) == nullptr) RegisterClass<TfrmList>("TfrmList");
  }
  // A report view at the form's top left with columns 100 pixels wide and items.
  TEdgeCountingListView* Make(int columns, int items, int width = 300) {
    auto* list = new TEdgeCountingListView(form.get());
    list->SetParent(form.get());
    list->SetBounds(0, 0, width, 200);
    list->SetViewStyle(vsReport);
    for (int i = 0; i < columns; ++i) static_cast<TListColumn*>(list->GetColumns()->Add())->SetWidth(100);
    for (int i = 0; i < items; ++i) list->GetItems()->Add()->SetCaption("item");
    return list;
  }
  static int ShownWidth(TRzListView* list, int column) {
    return static_cast<int>(SendMessage(list->GetHandle(), LVM_GETCOLUMNWIDTH, column, 0));
  }
};

// Read from a layout before its window exists, a lone column with no items leaves room for a
// vertical scroll bar inside the view's real client area, edges not counted.
TEST_F(ListViewTest, LoadedColumnLeavesRoomForTheScrollBarInsideTheEdges) {
  const char layout[] = R"(object frmList: TfrmList
  ClientWidth = 400
  ClientHeight = 300
  object lv: TRzListView
    Width = 300
    Height = 200
    Checkboxes = True
    ViewStyle = vsReport
    Columns = <
      item
        Width = 100
      end>
  end
end
)";
  auto loaded = std::make_unique<TfrmList>(nullptr);
  TReader reader(layout, "lv");
  reader.ReadRootComponent(loaded.get());
  auto* list = dynamic_cast<TRzListView*>(loaded->FindComponent("lv"));
  ASSERT_NE(list, nullptr);
  loaded->Show();
  Application->ProcessMessages();
  ASSERT_LT(list->GetClientWidth(), list->GetWidth()) << "the view has edges";
  const int expected = list->GetClientWidth() - GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(list->GetColumns()->Items(0)->GetWidth(), expected);
  EXPECT_EQ(ShownWidth(list, 0), expected);
  list->GetItems()->Add()->SetCaption("a");
  list->SetWidth(280);  // with items the column takes the whole client width
  EXPECT_EQ(ShownWidth(list, 0), list->GetClientWidth());
}

// A double click on the last divider fits the column to its texts; the view then stretches it
// again over the free width.
TEST_F(ListViewTest, LastColumnStretchesAgainAfterItsDividerIsDoubleClicked) {
  auto* list = Make(2, 1);
  ShowForm();
  list->ResizeLastColumn();
  const int free = list->GetClientWidth() - 100;
  ASSERT_EQ(ShownWidth(list, 1), free);
  HWND header = list->GetHeaderHandle();
  RECT section;
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&section));
  POINT divider{section.right - 1, (section.top + section.bottom) / 2};
  ClientToScreen(header, &divider);
  clock->now += 1000;
  InputMouseMove(divider);
  for (int i = 0; i < 2; ++i) {
    InputMouseButton(MouseButton::Left, true, divider);
    InputMouseButton(MouseButton::Left, false, divider);
  }
  Application->ProcessMessages();
  EXPECT_EQ(ShownWidth(list, 1), free);
  EXPECT_EQ(list->GetColumns()->Items(1)->GetWidth(), free);
}

// While disabled the rows are drawn on the disabled colour, even when Color is set meanwhile.
TEST_F(ListViewTest, DisabledRowsAreDrawnOnTheDisabledColour) {
  auto* list = Make(1, 2);
  list->SetDisabledColor(clSilver);
  ShowForm();
  list->SetEnabled(false);
  list->SetColor(clRed);
  list->Repaint();
  const TRect row = list->GetItems()->Item(0)->DisplayRect(drBounds);
  EXPECT_EQ(PixelOf(list->GetHandle(), 150, (row.top + row.bottom) / 2), ColorToRGB(clSilver));
  list->SetEnabled(true);
  list->Repaint();
  EXPECT_EQ(PixelOf(list->GetHandle(), 150, (row.top + row.bottom) / 2), ColorToRGB(clRed));
}

// A view in a system colour follows a change of that colour; one in a fixed colour keeps it.
TEST_F(ListViewTest, SystemColourChangeReachesTheBackground) {
  struct Case {
    TColor color;
    COLORREF after;
  } cases[] = {{clWindow, RGB(0, 128, 0)}, {clYellow, RGB(255, 255, 0)}};
  const int index = COLOR_WINDOW;
  const COLORREF original = GetSysColor(COLOR_WINDOW);
  for (const Case& c : cases) {
    auto* list = Make(1, 1);
    list->SetColor(c.color);
    ShowForm();
    const COLORREF green = RGB(0, 128, 0);
    SetSysColors(1, &index, &green);
    SendMessage(form->GetHandle(), WM_SYSCOLORCHANGE, 0, 0);
    list->Repaint();
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(list->GetHandle(), LVM_GETBKCOLOR, 0, 0)), c.after);
    EXPECT_EQ(PixelOf(list->GetHandle(), 150, 150), c.after);
    SetSysColors(1, &index, &original);
    delete list;
  }
}

// A setter given the value it holds does nothing: no repaint of the edge, no new width.
TEST_F(ListViewTest, SettersIgnoreTheirOwnValue) {
  auto* list = Make(2, 1);
  ShowForm();
  SetThemesEnabled(false);
  list->SetFrameVisible(true);
  list->SetFramingPreference(fpCustomFraming);
  Application->ProcessMessages();
  list->edgePaints = 0;
  list->SetFramingPreference(fpCustomFraming);
  Application->ProcessMessages();
  EXPECT_EQ(list->edgePaints, 0);
  list->GetColumns()->Items(1)->SetWidth(30);
  list->SetFillLastColumn(true);
  EXPECT_EQ(ShownWidth(list, 1), 30);
  list->SetFillLastColumn(false);
  list->SetFillLastColumn(true);
  EXPECT_EQ(ShownWidth(list, 1), list->GetClientWidth() - 100);
  SetThemesEnabled(true);
}

// The frame is repainted when the parent's colour changes, whether or not the view takes it.
TEST_F(ListViewTest, ParentColourChangeRepaintsTheFrame) {
  auto* list = Make(1, 1);
  ShowForm();
  SetThemesEnabled(false);
  for (const bool parentColor : {false, true}) {
    SCOPED_TRACE(parentColor);
    list->SetParentColor(parentColor);
    list->SetFrameVisible(true);
    Application->ProcessMessages();
    list->edgePaints = 0;
    form->SetColor(form->GetColor() == clTeal ? clOlive : clTeal);
    Application->ProcessMessages();
    EXPECT_GT(list->edgePaints, 0);
  }
  SetThemesEnabled(true);
}

// No tip over an item while another application is in front.
TEST_F(ListViewTest, InfoTipStaysHiddenWhileTheApplicationIsInTheBackground) {
  auto* list = Make(1, 2);
  list->OnInfoTip = [](TObject*, TListItem*, AnsiString& tip) { tip = "tip " + tip; };
  ShowForm();
  const TRect second = list->GetItems()->Item(1)->DisplayRect(drBounds);
  const int y = (second.top + second.bottom) / 2;
  SetActiveWindow(nullptr);
  Application->ProcessMessages();
  ASSERT_EQ(GetForegroundWindow(), nullptr);
  InputMouseMove(At(list, 20, y));
  Application->ProcessMessages();
  EXPECT_TRUE(list->InfoTipWindow() == nullptr || !list->InfoTipWindow()->IsShown());
  SetActiveWindow(form->GetHandle());
  InputMouseMove(At(list, 21, y));
  Application->ProcessMessages();
  ASSERT_NE(list->InfoTipWindow(), nullptr);
  EXPECT_TRUE(list->InfoTipWindow()->IsShown());
}

// The frame keeps the view's own edge: showing it recreates the window and leaves Ctl3D, also
// when a controller supplies it.
TEST_F(ListViewTest, ShowingTheFrameKeepsTheViewsEdge) {
  auto* list = Make(1, 1);
  list->SetCtl3D(false);
  ShowForm();
  const HWND before = list->GetHandle();
  list->SetFrameVisible(true);
  list->HandleNeeded();
  EXPECT_FALSE(list->GetCtl3D());
  EXPECT_NE(list->GetHandle(), before) << "the window is made again";
  auto* other = Make(1, 1);
  other->SetCtl3D(false);
  auto* controller = new TRzFrameController(form.get());
  controller->SetFrameVisible(true);
  other->SetFrameController(controller);
  EXPECT_TRUE(other->GetFrameVisible());
  EXPECT_FALSE(other->GetCtl3D());
}

// The view publishes no read-only colours and no Enter-as-Tab switch: it has no use for them.
TEST_F(ListViewTest, PublishesNoEditOnlySettings) {
  auto* list = Make(1, 0);
  const TClassInfo* info = ClassInfoOf(list);
  ASSERT_NE(info, nullptr);
  for (const char* name : {"ReadOnlyColor", "ReadOnlyColorOnFocus", "TabOnEnter"})
    EXPECT_EQ(info->FindProperty(name), nullptr) << name;
  EXPECT_NE(info->FindProperty("FrameVisible"), nullptr);
}

}  // namespace

namespace {

// The vendor note is published like every control of the set's, and never written.
TEST_F(ListViewTest, PublishesTheVendorNoteWithoutWritingIt) {
  auto* list = Make(1, 0);
  list->SetName("lv");
  const TClassInfo* info = ClassInfoOf(list);
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->FindProperty("About"), nullptr);
  EXPECT_EQ(ComponentToLayout(form.get()).find("About"), AnsiString::npos);
}

}  // namespace

namespace {

// Two of the platform list view's settings are read from layouts and written back: the room
// made for items and whether a divider drag resizes the column while the mouse moves.
TEST_F(ListViewTest, LayoutsCarryAllocByAndFullDrag) {
  struct Case {
    const char* lines;
    int allocBy;
    bool fullDrag;
  } cases[] = {{"", 0, true}, {"AllocBy = 10\n    FullDrag = False\n", 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string layout = std::string("object frmList: TfrmList\n  object lv: TRzListView\n    Width = 300\n") +
                               "    Height = 200\n    ViewStyle = vsReport\n    " + c.lines +
                               "    Columns = <\n      item\n        Width = 100\n      end\n      item\n" +
                               "        Width = 100\n      end>\n  end\nend\n";
    auto loaded = std::make_unique<TfrmList>(nullptr);
    TReader reader(layout.c_str(), "lv");
    reader.ReadRootComponent(loaded.get());
    auto* list = dynamic_cast<TRzListView*>(loaded->FindComponent("lv"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetAllocBy(), c.allocBy);
    EXPECT_EQ(list->GetFullDrag(), c.fullDrag);
    const std::string written = ComponentToLayout(loaded.get()).c_str();
    EXPECT_EQ(written.find("AllocBy = 10") != std::string::npos, c.allocBy == 10);
    EXPECT_EQ(written.find("FullDrag = False") != std::string::npos, !c.fullDrag);
    // Half-way through a drag of the first divider the view has been told of the column's new
    // width only with full drag; without it, at the release.
    loaded->Show();
    Application->ProcessMessages();
    int changes = 0;
    const auto previous = list->WindowProc;
    list->WindowProc = [&changes, previous](TMessage& m) {
      const auto* n = reinterpret_cast<const NMHEADERA*>(m.LParam);
      if (m.Msg == WM_NOTIFY && n->hdr.code == HDN_ITEMCHANGEDA && n->iItem == 0) ++changes;
      previous(m);
    };
    HWND header = list->GetHeaderHandle();
    RECT section;
    SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&section));
    POINT from{section.right - 1, (section.top + section.bottom) / 2}, to{from.x - 40, from.y};
    ClientToScreen(header, &from);
    ClientToScreen(header, &to);
    clock->now += 1000;
    InputMouseMove(from);
    InputMouseButton(MouseButton::Left, true, from);
    InputMouseMove(to);
    Application->ProcessMessages();
    EXPECT_EQ(changes > 0, c.fullDrag);
    InputMouseButton(MouseButton::Left, false, to);
    Application->ProcessMessages();
    EXPECT_GT(changes, 0);
    list->WindowProc = previous;
    EXPECT_EQ(ShownWidth(list, 0), 60);
  }
}

}  // namespace

namespace {

// A layout carries the items (captions, further column texts, image indexes, check marks)
// and brings them back, into a list with or without a window; a damaged block is refused.
TEST_F(ListViewTest, LayoutsCarryTheItems) {
  auto* list = new TRzListView(form.get());
  list->SetParent(form.get());
  list->SetName("lv");
  list->SetViewStyle(vsReport);
  for (int i = 0; i < 2; ++i) list->GetColumns()->Add();
  list->SetCheckboxes(true);
  const struct {
    const char* caption;
    const char* sub;
    int image;
    bool checked;
  } items[] = {{"地址", "first", 2, true}, {"", "", -1, false}, {"b", "second", 0, false}};
  for (const auto& it : items) {
    TListItem* item = list->GetItems()->Add();
    item->SetCaption(it.caption);
    if (*it.sub != '\0') item->GetSubItems()->Add(it.sub);
    item->SetImageIndex(it.image);
    item->SetChecked(it.checked);
  }
  ShowForm();
  const AnsiString text = ComponentToLayout(form.get());
  ASSERT_NE(text.find("Items.Data"), AnsiString::npos) << text;
  for (bool show : {false, true}) {
    SCOPED_TRACE(show);
    auto loaded = std::make_unique<TfrmList>(nullptr);
    TReader reader(text, "items");
    reader.ReadRootComponent(loaded.get());
    if (show) {
      loaded->Show();
      Application->ProcessMessages();
    }
    auto* read = dynamic_cast<TRzListView*>(loaded->FindComponent("lv"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetItems()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
      TListItem* item = read->GetItems()->Item(i);
      EXPECT_EQ(item->GetCaption(), items[i].caption) << i;
      EXPECT_EQ(item->GetSubItems()->Count(), *items[i].sub != '\0' ? 1 : 0) << i;
      if (item->GetSubItems()->Count() == 1) EXPECT_EQ(item->GetSubItems()->Strings(0), items[i].sub) << i;
      EXPECT_EQ(item->GetImageIndex(), items[i].image) << i;
      EXPECT_EQ(item->GetChecked(), items[i].checked) << i;
    }
  }
  list->GetItems()->Clear();
  EXPECT_EQ(ComponentToLayout(form.get()).find("Items"), AnsiString::npos) << "no items, nothing written";

  // A count larger than the block.
  const std::string damaged =
      "object frmList: TfrmList\n  object lv: TRzListView\n    Items.Data = {FFFFFF7F}\n  end\nend\n";
  auto loaded = std::make_unique<TfrmList>(nullptr);
  TReader reader(damaged.c_str(), "damaged");
  EXPECT_THROW(reader.ReadRootComponent(loaded.get()), EReadError);
}

// A wheel step scrolls by whole image heights: the large images' in the icon style, the small
// images' in the others, the standard sizes where the style's list is missing.
TEST_F(ListViewTest, WheelScrollsByTheStylesImageHeight) {
  struct Case {
    TViewStyle style;
    int large, small;  // image heights, 0 for no list
    int step;
  } cases[] = {{vsIcon, 0, 0, 32},   {vsIcon, 48, 0, 48},   {vsIcon, 0, 20, 32},
               {vsReport, 0, 0, 16}, {vsReport, 48, 20, 20}, {vsList, 48, 24, 24}};
  for (const Case& c : cases) {
    auto* list = Make(1, 40);
    list->SetViewStyle(c.style);
    for (auto [height, large] : {std::pair{c.large, true}, std::pair{c.small, false}}) {
      if (height == 0) continue;
      auto* images = new TImageList(form.get());
      images->SetSize(height, height);
      large ? list->SetLargeImages(images) : list->SetSmallImages(images);
    }
    ShowForm();
    list->SetFocus();
    InputMouseMove(At(list, 50, 50));
    Application->ProcessMessages();
    list->scrolls.clear();
    InputMouseWheel(-WHEEL_DELTA, At(list, 50, 50));
    InputMouseWheel(WHEEL_DELTA, At(list, 50, 50));
    Application->ProcessMessages();
    const LPARAM pixels = Mouse->GetWheelScrollLines() * c.step;
    EXPECT_EQ(list->scrolls, (std::vector<LPARAM>{pixels, -pixels})) << c.style << " " << c.large << " " << c.small;
    delete list;
  }
}

// A layout's owner-data and icon settings reach the window: the program's events fill an
// item-count-only list drawn in icon columns from the left.
TEST_F(ListViewTest, LayoutsCarryOwnerDataAndIconOptions) {
  const char layout[] = R"(object frmList: TfrmList
  ClientWidth = 400
  ClientHeight = 300
  object lv: TRzListView
    Width = 300
    Height = 200
    IconOptions.Arrangement = iaLeft
    IconOptions.AutoArrange = True
    IconOptions.WrapText = False
    OwnerData = True
    ShowWorkAreas = True
    ViewStyle = vsIcon
  end
end
)";
  auto loaded = std::make_unique<TfrmList>(nullptr);
  TReader reader(layout, "lv");
  reader.ReadRootComponent(loaded.get());
  auto* list = dynamic_cast<TRzListView*>(loaded->FindComponent("lv"));
  ASSERT_NE(list, nullptr);
  std::vector<int> asked;
  list->OnData = [&](TObject*, TListItem* item) {
    asked.push_back(item->GetIndex());
    item->SetCaption("x");
  };
  list->GetItems()->SetCount(3);
  loaded->Show();
  Application->ProcessMessages();
  const auto style = static_cast<DWORD>(GetWindowLongPtr(list->GetHandle(), GWL_STYLE));
  EXPECT_EQ(style & (LVS_OWNERDATA | LVS_ALIGNLEFT | LVS_AUTOARRANGE | LVS_NOLABELWRAP),
            LVS_OWNERDATA | LVS_ALIGNLEFT | LVS_AUTOARRANGE | LVS_NOLABELWRAP);
  EXPECT_TRUE(list->GetShowWorkAreas());
  asked.clear();
  UpdateWindow(list->GetHandle());
  list->Invalidate();
  UpdateWindow(list->GetHandle());
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
  const TRect a = list->GetItems()->Item(0)->DisplayRect(drIcon);
  const TRect b = list->GetItems()->Item(1)->DisplayRect(drIcon);
  EXPECT_EQ(a.left, b.left);
  EXPECT_GT(b.top, a.bottom);
}

// In the icon style a wheel step moves the items by the large image height per line.
TEST_F(ListViewTest, WheelMovesIconItemsByTheLargeImageHeight) {
  auto* list = Make(0, 60);
  list->SetViewStyle(vsIcon);
  auto* images = new TImageList(form.get());
  images->SetSize(48, 48);
  list->SetLargeImages(images);
  ShowForm();
  const int top = list->GetItems()->Item(0)->DisplayRect(drBounds).top;
  InputMouseMove(At(list, 50, 50));
  InputMouseWheel(-WHEEL_DELTA, At(list, 50, 50));
  Application->ProcessMessages();
  EXPECT_EQ(list->GetItems()->Item(0)->DisplayRect(drBounds).top, top - Mouse->GetWheelScrollLines() * 48);
}

}  // namespace

namespace {

// The header draws each caption, and the sort triangle right of it, where the window aligns
// its column: the first column is always left-aligned by the window, whatever alignment it
// was given.
TEST_F(ListViewTest, HeaderCaptionsFollowTheWindowsColumnAlignment) {
  struct Case {
    int column;
    TAlignment alignment;
    bool atLeft;  // caption and triangle start in the left quarter / half of the section
  } cases[] = {{0, taRightJustify, true}, {0, taCenter, true}, {1, taRightJustify, false}, {1, taCenter, false}};
  SetThemesEnabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << c.alignment);
    auto* list = Make(2, 1);
    TListColumn* column = list->GetColumns()->Items(c.column);
    column->SetWidth(160);
    column->SetAlignment(c.alignment);
    column->SetCaption("Name");
    ShowForm();
    list->ShowSortArrowOn(c.column);
    HWND header = list->GetHeaderHandle();
    list->Repaint();
    UpdateWindow(header);
    RECT r;
    SendMessage(header, HDM_GETITEMRECT, c.column, reinterpret_cast<LPARAM>(&r));
    int left = -1;
    for (int x = r.left; x < r.right && left < 0; ++x)
      for (int y = r.top + 2; y < r.bottom - 2; ++y)
        if (PixelOf(header, x, y) == ColorToRGB(clBtnText)) {
          left = x - r.left;
          break;
        }
    int arrow = -1;
    for (int x = r.left; x < r.right && arrow < 0; ++x)
      for (int y = r.top + 2; y < r.bottom - 2; ++y)
        if (PixelOf(header, x, y) == ColorToRGB(clBtnShadow)) {
          arrow = x - r.left;
          break;
        }
    ASSERT_GE(left, 0);
    ASSERT_GE(arrow, 0);
    EXPECT_EQ(left < (r.right - r.left) / 4, c.atLeft) << left;
    EXPECT_EQ(arrow < (r.right - r.left) / 2, c.atLeft) << arrow;
    delete list;
  }
  SetThemesEnabled(true);
}

}  // namespace

namespace {

// The hot header section goes cold when the mouse leaves the header without crossing the
// list's rows (upward, off the view).
TEST_F(ListViewTest, HotHeaderSectionGoesColdWhenTheMouseLeavesTheHeader) {
  auto* list = Make(2, 1);
  list->SetTop(40);
  ShowForm();
  HWND header = list->GetHeaderHandle();
  RECT section;
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&section));
  POINT over{section.left + 10, section.top + 3};
  ClientToScreen(header, &over);
  InputMouseMove(over);
  Application->ProcessMessages();
  ASSERT_EQ(list->HotSection(), 1);
  InputMouseMove(At(form.get(), 150, 10));
  Application->ProcessMessages();
  EXPECT_EQ(list->HotSection(), -1);
}

}  // namespace

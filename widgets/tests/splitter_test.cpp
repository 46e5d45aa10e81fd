// The splitter (position, percent, margins, hot spot, drag with Escape and refusals, pane
// visibility, layouts) and the list view (stretching column, check veto, column sort).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/testing/solid_bitmap.h"
#include "platform/ui/testing/std_control_test.h"
#include "widgets/button.h"
#include "platform/ui/native/header.h"
#include "platform/ui/native/listview.h"
#include "widgets/list_view.h"
#include "widgets/registration.h"
#include "widgets/splitter.h"
#include "platform/ui/controls/dock.h"

using namespace widgets;

namespace {

class TfrmSplit : public TForm {
 public:
  using TForm::TForm;
};

// A form read from a layout whose splitter is named "spl".
std::unique_ptr<TfrmSplit> ReadSplitForm(const char* layout, const char* name = "split") {
  auto form = std::make_unique<TfrmSplit>(nullptr);
  TReader reader(layout, name);
  reader.ReadRootComponent(form.get());
  return form;
}

// That form's splitter, or nullptr.
TRzSplitter* SplitterOf(TComponent* form) { return dynamic_cast<TRzSplitter*>(form->FindComponent("spl")); }

const char kLayout[] = R"(object frmSplit: TfrmSplit
  Left = 0
  Top = 0
  ClientWidth = 546
  ClientHeight = 420
  object spl: TRzSplitter
    Left = 0
    Top = 0
    Width = 546
    Height = 420
    Orientation = orVertical
    Position = 321
    Percent = 87
    UpperLeft.Color = clWhite
    LowerRight.Visible = True
    Align = alClient
    BarSize = (0 321 546 325)
    UpperLeftControls = (lbl btnA missing)
    LowerRightControls = (btnB)
    object lbl: TRzButton
      Left = 8
      Top = 8
      Width = 75
      Height = 25
      Caption = 'List'
      TabOrder = 1
    end
    object btnA: TRzButton
      Left = 100
      Top = 8
      Width = 75
      Height = 25
      Caption = 'A'
      TabOrder = 0
    end
    object btnB: TRzButton
      Left = 8
      Top = 8
      Width = 75
      Height = 25
      Caption = 'B'
      TabOrder = 0
    end
  end
end
)";

class SplitterTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
    if (ClassInfoOfType(typeid(TfrmSplit)) == nullptr) RegisterClass<TfrmSplit>("TfrmSplit");
  }
  // A list view 300 pixels wide in the report style, at the form's top left.
  TRzListView* MakeReportList(int height) {
    auto* list = new TRzListView(form.get());
    list->SetParent(form.get());
    list->SetBounds(0, 0, 300, height);
    list->SetViewStyle(vsReport);
    return list;
  }
  TRzSplitter* MakeSplitter(TOrientation o, int w, int h) {
    auto* s = new TRzSplitter(form.get());
    s->SetParent(form.get());
    s->SetBounds(0, 0, w, h);
    s->SetOrientation(o);
    return s;
  }
  void Drag(TControl* c, POINT from, POINT to, bool escape = false) {
    Press(c, from.x, from.y);
    InputMouseMove(At(c, to.x, to.y));
    Application->ProcessMessages();
    if (escape) Key(VK_ESCAPE);
    Release(c, to.x, to.y);
  }
};

TEST_F(SplitterTest, LayoutPutsControlsInTheirPanes) {
  auto split = ReadSplitForm(kLayout);
  auto* spl = SplitterOf(split.get());
  ASSERT_NE(spl, nullptr);
  auto* a = dynamic_cast<TControl*>(split->FindComponent("btnA"));
  auto* b = dynamic_cast<TControl*>(split->FindComponent("btnB"));
  EXPECT_EQ(a->GetParent(), spl->Pane(1));
  EXPECT_EQ(split->FindComponent("lbl") != nullptr, true);
  EXPECT_EQ(b->GetParent(), spl->Pane(2));
  EXPECT_EQ(spl->GetPosition(), 321);
  EXPECT_FALSE(spl->GetUsePercent());
  EXPECT_EQ(spl->Pane(1)->GetHeight(), 321);
  EXPECT_EQ(spl->Pane(1)->GetColor(), clWhite);
  // The name list is in control order; Tab follows the layout's TabOrder, counted from 0 in
  // each pane (btnB's 0 in the other pane takes nothing from btnA).
  std::vector<TWinControl*> tabs;
  spl->Pane(1)->GetTabOrderList(tabs);
  EXPECT_EQ(tabs, (std::vector<TWinControl*>{static_cast<TWinControl*>(a), dynamic_cast<TWinControl*>(split->FindComponent("lbl"))}));
  // Written back, the panes' controls are listed by pane and read into the same places.
  const AnsiString text = ComponentToLayout(split.get());
  AnsiString packed;  // the writer breaks lists over lines
  for (char c : text)
    if (c != ' ' && c != '\n') packed += c;
  EXPECT_NE(packed.find("UpperLeftControls=(lblbtnA)"), AnsiString::npos) << text;
  EXPECT_NE(packed.find("LowerRightControls=(btnB)"), AnsiString::npos) << text;
  auto copy = ReadSplitForm(text.c_str(), "written");
  auto* spl2 = SplitterOf(copy.get());
  EXPECT_EQ(dynamic_cast<TControl*>(copy->FindComponent("btnB"))->GetParent(), spl2->Pane(2));
  EXPECT_EQ(spl2->Pane(1)->Controls(0)->GetName(), "lbl");
  // The fixed upper pane keeps its height as the window grows, and comes back after shrinking.
  spl->SetAlign(alNone);
  spl->SetHeight(600);
  EXPECT_EQ(spl->GetPosition(), 321);
  spl->SetHeight(200);
  EXPECT_LT(spl->GetPosition(), 200);
  spl->SetHeight(600);
  EXPECT_EQ(spl->GetPosition(), 321);
}

// A layout that names a control the pane cannot take (the splitter itself) fails to load,
// and leaves the splitter and its panes aligning their controls again.
TEST_F(SplitterTest, ALayoutThatFailsToPlaceAControlLeavesAlignmentOn) {
  std::string layout = kLayout;
  const std::string names = "UpperLeftControls = (lbl btnA missing)";
  layout.replace(layout.find(names), names.size(), "UpperLeftControls = (lbl spl btnA)");
  auto split = std::make_unique<TfrmSplit>(nullptr);
  TReader reader(layout.c_str(), "split");
  EXPECT_THROW(reader.ReadRootComponent(split.get()), EInvalidOperation);
  auto* spl = SplitterOf(split.get());
  ASSERT_NE(spl, nullptr);
  EXPECT_FALSE(spl->AlignDisabled());
  EXPECT_FALSE(spl->Pane(1)->AlignDisabled());
  EXPECT_EQ(dynamic_cast<TControl*>(split->FindComponent("lbl"))->GetParent(), spl->Pane(1));
}

const char kDockLayout[] = R"(object frmSplit: TfrmSplit
  Left = 100
  Top = 100
  ClientWidth = 400
  ClientHeight = 200
  object spl: TRzSplitter
    Left = 0
    Top = 0
    Width = 400
    Height = 200
    Position = 200
    UpperLeft.DockSite = True
    LowerRight.DockSite = True
    UpperLeftControls = (tool)
    object tool: TRzPanel
      Left = 10
      Top = 10
      Width = 60
      Height = 40
      DragKind = dkDock
      DragMode = dmAutomatic
    end
  end
end
)";

TEST_F(SplitterTest, AControlDraggedOntoTheOtherPaneDocksThereThroughTheSplittersEvents) {
  auto root = ReadSplitForm(kDockLayout, "dock");
  auto* spl = SplitterOf(root.get());
  auto* tool = dynamic_cast<TControl*>(root->FindComponent("tool"));
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->GetParent(), spl->Pane(1));
  EXPECT_TRUE(spl->GetPaneData(2)->GetDockSite());
  std::vector<std::string> log;
  auto from = [&](TObject* sender) { return sender == spl ? "" : " ?"; };
  for (int pane = 1; pane <= 2; ++pane) {
    const std::string p = pane == 1 ? "UL" : "LR";
    (pane == 1 ? spl->OnULGetSiteInfo : spl->OnLRGetSiteInfo) = [&, p](TObject* s, TControl*, TRect&, TPoint, bool&) {
      log.push_back(p + " info" + from(s));
    };
    (pane == 1 ? spl->OnULDockOver : spl->OnLRDockOver) = [&, p](TObject* s, TDragDockObject*, Integer, Integer,
                                                                 TDragState state, bool&) {
      log.push_back(p + (state == dsDragEnter ? " enter" : state == dsDragLeave ? " leave" : " over") + from(s));
    };
    (pane == 1 ? spl->OnULDockDrop : spl->OnLRDockDrop) = [&, p](TObject* s, TDragDockObject* d, Integer x, Integer y) {
      log.push_back(p + " drop " + std::to_string(x) + "," + std::to_string(y) + from(s) +
                    (d->GetControl() == tool ? "" : " ?"));
    };
    (pane == 1 ? spl->OnULUnDock : spl->OnLRUnDock) = [&, p](TObject* s, TControl* c, TWinControl* to, bool&) {
      log.push_back(p + " undock" + from(s) + (c == tool && to == spl->Pane(2) ? "" : " ?"));
    };
  }
  tool->OnEndDock = [&](TObject*, TObject* target, Integer, Integer) {
    log.push_back(target == spl->Pane(2) ? "end in LR" : "end elsewhere");
  };
  root->Show();
  Application->ProcessMessages();
  Press(tool, 5, 5);
  InputMouseMove(At(tool, 30, 5));  // still over pane 1
  Application->ProcessMessages();
  InputMouseMove(At(spl->Pane(2), 50, 60));
  Application->ProcessMessages();
  Release(spl->Pane(2), 50, 60);
  EXPECT_EQ(log, (std::vector<std::string>{"UL info", "UL enter", "LR info", "UL leave", "LR enter", "LR info",
                                           "LR over", "UL undock", "LR drop 50,60", "end in LR"}));
  EXPECT_EQ(tool->GetParent(), spl->Pane(2));
  EXPECT_EQ(tool->GetLeft(), 45);
  EXPECT_EQ(tool->GetTop(), 55);
  // The way back: a pane that is no dock site takes nothing and lets the mouse through.
  spl->GetPaneData(1)->SetDockSite(false);
  const POINT empty = At(spl->Pane(1), 150, 150);
  auto hit = [](TWinControl* pane, POINT p) { return SendMessage(pane->GetHandle(), WM_NCHITTEST, 0, PointToLParam(p)); };
  EXPECT_EQ(hit(spl->Pane(1), empty), HTTRANSPARENT);
  EXPECT_EQ(hit(spl->Pane(2), At(spl->Pane(2), 150, 150)), HTCLIENT);
  log.clear();
  Press(tool, 5, 5);
  InputMouseMove(empty);
  Application->ProcessMessages();
  InputMouseButton(MouseButton::Left, false, empty);
  Application->ProcessMessages();
  EXPECT_EQ(log.back(), "end elsewhere");
  EXPECT_EQ(tool->GetParent(), spl->Pane(2));
}

// A layout's controls keep the distances to their pane's edges that the split (the bar at
// 321) gave them, also when the layout hides the other pane, so that the pane they stay in
// grows to the whole splitter: nothing of that growth lands between them and the edge.
TEST_F(SplitterTest, ControlsKeepTheirDesignedMarginsWhenTheLayoutHidesTheOtherPane) {
  const char layout[] = R"(object frmSplit: TfrmSplit
  ClientWidth = 546
  ClientHeight = 373
  object spl: TRzSplitter
    Width = 546
    Height = 373
    Orientation = orVertical
    Position = 321
    LowerRight.Visible = False
    Align = alClient
    UpperLeftControls = (grown)
    LowerRightControls = (lower)
    object grown: TRzButton
      Left = 8
      Top = 26
      Width = 430
      Height = 270
      Anchors = [akLeft, akTop, akRight, akBottom]
    end
    object lower: TRzButton
      Left = 8
      Top = 8
      Width = 75
      Height = 25
    end
  end
end
)";
  auto split = ReadSplitForm(layout);
  auto* spl = SplitterOf(split.get());
  ASSERT_NE(spl, nullptr);
  auto* grown = dynamic_cast<TControl*>(split->FindComponent("grown"));
  TControl* upper = spl->Pane(1);
  auto below = [&] { return upper->GetHeight() - (grown->GetTop() + grown->GetHeight()); };
  EXPECT_EQ(upper->GetHeight(), 373) << "the upper pane fills the splitter";
  EXPECT_EQ(below(), 25);
  EXPECT_EQ(grown->GetWidth(), 430);
  spl->GetLowerRight()->SetVisible(true);
  EXPECT_EQ(upper->GetHeight(), 321);
  EXPECT_EQ(grown->GetHeight(), 270);
  split->SetClientHeight(300);
  EXPECT_EQ(below(), 25);
}

TEST_F(SplitterTest, PaneDataIsAssignedSettingBySetting) {
  auto* a = MakeSplitter(orHorizontal, 300, 100);
  auto* b = MakeSplitter(orHorizontal, 300, 100);
  ShowForm();
  TRzPaneData* source = b->GetPaneData(1);
  source->SetColor(clYellow);
  source->SetBorderOuter(fsFlat);
  source->SetDockSite(true);
  source->SetVisible(false);
  a->SetPaneData(2, source);
  TRzPaneData* copy = a->GetPaneData(2);
  EXPECT_EQ(copy->GetColor(), clYellow);
  EXPECT_EQ(copy->GetBorderOuter(), fsFlat);
  EXPECT_TRUE(copy->GetDockSite());
  EXPECT_FALSE(a->Pane(2)->GetVisible());
  // The other pane takes the whole splitter, as when hidden by hand.
  EXPECT_EQ(a->Pane(1)->GetWidth(), a->GetClientRect().right - a->GetClientRect().left);
  EXPECT_TRUE(b->Pane(2)->GetVisible()) << "the source is left alone";
  // A pane takes controls dropped on it and shows what is dragged over it.
  EXPECT_TRUE(a->Pane(1)->GetControlStyle() & csAcceptsControls);
  EXPECT_TRUE(a->Pane(1)->GetControlStyle() & csDisplayDragImage);
}

TEST_F(SplitterTest, ADockSiteSplitterCountsItsBordersOnce) {
  auto* split = MakeSplitter(orHorizontal, 300, 100);
  split->SetBorderOuter(fsGroove);  // 2 pixels
  ShowForm();
  EXPECT_EQ(split->Pane(1)->GetLeft(), 4);
  split->SetDockSite(true);
  split->UpdatePanes();
  EXPECT_EQ(split->Pane(1)->GetLeft(), 2);
}

TEST_F(SplitterTest, PercentMarginsAndFixedPane) {
  auto* s = MakeSplitter(orHorizontal, 404, 100);
  s->SetPercent(30);
  EXPECT_TRUE(s->GetUsePercent());
  EXPECT_EQ(s->GetPosition(), 121);  // 30% of 404 - 4/2
  s->SetWidth(804);
  EXPECT_EQ(s->GetPosition(), 241);
  s->SetPosition(400);
  EXPECT_EQ(s->GetPercent(), 50);
  s->SetUsePercent(false);
  s->SetMarginMin(50);
  s->SetPosition(10);
  EXPECT_EQ(s->GetPosition(), 50);
  s->SetMarginMax(100);
  s->SetPosition(10000);
  EXPECT_EQ(s->GetPosition(), 804 - 100 - 4);
  s->SetFixedPane(fpLowerRight);
  const int right = s->GetWidth() - s->GetPosition();
  s->SetWidth(904);
  EXPECT_EQ(s->GetWidth() - s->GetPosition(), right);
}

TEST_F(SplitterTest, HotSpotClosesPastTheMarginsOnlyWhenAsked) {
  auto* s = MakeSplitter(orHorizontal, 400, 100);
  s->SetMarginMin(50);
  s->SetPosition(200);
  s->HotSpotClick(POINT{0, 0});
  EXPECT_EQ(s->GetPosition(), 0);
  s->HotSpotClick(POINT{0, 0});
  EXPECT_EQ(s->GetPosition(), 200);  // reopened where it was
  s->SetHotSpotIgnoreMargins(false);
  s->HotSpotClick(POINT{0, 0});
  EXPECT_EQ(s->GetPosition(), 50);
  s->SetSplitterStyle(ssGroove);
  EXPECT_EQ(s->GetSplitterWidth(), 6);
  s->SetHotSpotVisible(true);
  EXPECT_EQ(s->GetSplitterWidth(), 7);
}

TEST_F(SplitterTest, HotSpotLightsUpAndPointsUnderTheCursor) {
  auto* s = MakeSplitter(orHorizontal, 400, 100);
  s->SetPosition(200);
  s->SetHotSpotVisible(true);
  ShowForm();
  const TRect h = s->HotSpotBounds();
  ASSERT_GT(h.bottom - h.top, 4);
  const POINT inside{h.left + 1, h.top + 2};
  struct Case {
    POINT at;  // where the mouse goes, in the splitter
    COLORREF spot;
    const char* cursor;
  } cases[] = {
      {POINT{(h.left + h.right) / 2, (h.top + h.bottom) / 2}, ColorToRGB(clWindow), "RZSPLIT_HORZHOTSPOT"},
      {POINT{(h.left + h.right) / 2, h.bottom + 5}, ColorToRGB(clBtnFace), "RZSPLIT_HORZ"},
      {POINT{(h.left + h.right) / 2, h.top + 1}, ColorToRGB(clWindow), "RZSPLIT_HORZHOTSPOT"},
  };
  for (const Case& c : cases) {
    InputMouseMove(At(s, c.at.x, c.at.y));
    Application->ProcessMessages();
    EXPECT_EQ(PixelOf(s, inside.x, inside.y), c.spot) << c.at.y;
    EXPECT_EQ(::GetCursor(), LoadSplitterCursor(c.cursor)) << c.at.y;
  }
}

TEST_F(SplitterTest, HotSpotDotsStartFromAThirtyPixelSpot) {
  struct Case {
    int width;  // of the splitter; the spot is 40 percent of it, in whole pairs
    bool dot;   // a dot 15 pixels into the spot
  } cases[] = {
      {73, false},  // a 28-pixel spot
      {78, true},   // a 30-pixel spot
      {80, true},   // a 32-pixel spot
  };
  for (const Case& c : cases) {
    auto* s = MakeSplitter(orVertical, c.width, 100);
    s->SetPosition(50);
    s->SetHotSpotVisible(true);
    ShowForm();
    const TRect h = s->HotSpotBounds();
    const COLORREF expected = ColorToRGB(c.dot ? clHighlight : clBtnFace);
    EXPECT_EQ(PixelOf(s, h.left + 15, (h.top + h.bottom) / 2), expected) << c.width;
    delete s;
  }
}

TEST_F(SplitterTest, FocusEnteringOrLeavingAPaneRepaintsIt) {
  auto* s = MakeSplitter(orHorizontal, 300, 100);
  s->SetPosition(100);
  auto* a = new TRzButton(form.get());
  a->SetParent(s->Pane(1));
  auto* b = new TRzButton(form.get());
  b->SetParent(s->Pane(2));
  int paints[2] = {0, 0};
  s->Pane(1)->OnPaint = [&](TObject*) { ++paints[0]; };
  s->Pane(2)->OnPaint = [&](TObject*) { ++paints[1]; };
  ShowForm();
  ClickAt(b, 5, 5);
  ASSERT_TRUE(b->Focused());
  paints[0] = paints[1] = 0;
  ClickAt(a, 5, 5);
  ASSERT_TRUE(a->Focused());
  EXPECT_GT(paints[0], 0);  // entered
  EXPECT_GT(paints[1], 0);  // left
}

// Showing a control in a hidden pane shows the pane. When the form's active control lies in
// the splitter, the splitter takes its place first; an active control elsewhere stays.
TEST_F(SplitterTest, ShowingAControlInAHiddenPaneShowsThePaneAndTakesTheActiveControlFromInside) {
  for (bool activeInside : {true, false}) {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 260);
    auto* s = MakeSplitter(orVertical, 300, 200);
    s->SetPosition(100);
    auto* a = new TRzButton(form.get());
    a->SetParent(s->Pane(1));
    auto* b = new TRzButton(form.get());
    b->SetParent(s->Pane(2));
    auto* outside = new TRzButton(form.get());
    outside->SetParent(form.get());
    outside->SetTop(220);
    ShowForm();
    TRzButton* active = activeInside ? a : outside;
    ClickAt(active, 5, 5);
    ASSERT_TRUE(active->Focused());
    s->GetPaneData(2)->SetVisible(false);
    EXPECT_EQ(s->Pane(1)->GetHeight(), s->GetClientRect().bottom - s->GetClientRect().top);
    b->Show();
    Application->ProcessMessages();
    EXPECT_TRUE(s->Pane(2)->GetVisible());
    EXPECT_EQ(s->Pane(1)->GetHeight(), 100);
    EXPECT_EQ(form->GetActiveControl(), activeInside ? static_cast<TWinControl*>(s) : outside) << activeInside;
    EXPECT_EQ(activeInside ? s->Focused() : outside->Focused(), true) << activeInside;
    b->SetFocus();
    EXPECT_TRUE(b->Focused());
  }
}

// Focusing a control that sits in a hidden pane shows the pane first, so the focus lands
// instead of failing on an invisible window.
TEST_F(SplitterTest, FocusingAControlInAHiddenPaneShowsThePane) {
  auto* s = MakeSplitter(orVertical, 300, 200);
  s->SetPosition(100);
  auto* a = new TRzButton(form.get());
  a->SetParent(s->Pane(1));
  auto* b = new TRzButton(form.get());
  b->SetParent(s->Pane(2));
  ShowForm();
  a->SetFocus();
  s->GetPaneData(2)->SetVisible(false);
  ASSERT_FALSE(s->Pane(2)->GetVisible());
  EXPECT_NO_THROW(b->SetFocus());
  Application->ProcessMessages();
  EXPECT_TRUE(s->Pane(2)->GetVisible());
  EXPECT_EQ(s->Pane(1)->GetHeight(), 100);
  EXPECT_TRUE(b->Focused());
  // A control hidden itself stays hidden, and so does its pane.
  s->GetPaneData(2)->SetVisible(false);
  b->SetVisible(false);
  EXPECT_THROW(b->SetFocus(), EInvalidOperation);
  EXPECT_FALSE(s->Pane(2)->GetVisible());
}

// At design time a borderless pane is hatched in gray, "\" across a vertical splitter's
// panes and "/" across a horizontal one's; the first pane is also outlined in dots. At run
// time the panes show only their colour.
TEST_F(SplitterTest, DesignTimePanesAreHatchedAlongTheSplitter) {
  struct Case {
    TOrientation orientation;
    bool designing;
    int gray;  // gray pixels expected: 0 none, 1 some
    int step;  // the hatch's row step for one column right: +1 "\", -1 "/"
  } cases[] = {{orVertical, false, 0, 0}, {orVertical, true, 1, 1}, {orHorizontal, true, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + (c.designing ? " designing" : ""));
    auto* s = MakeSplitter(c.orientation, 200, 200);
    s->SetPosition(100);
    s->SetDesigning(c.designing);
    ShowForm();
    for (TRzSplitterPane* pane : {s->Pane(1), s->Pane(2)}) {
      pane->Repaint();
      int gray = 0, along = 0;
      for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x) {
          if (PixelOf(pane, x, y) != RGB(128, 128, 128)) continue;
          ++gray;
          along += PixelOf(pane, x + 1, y + c.step) == RGB(128, 128, 128);
        }
      EXPECT_EQ(gray > 0, c.gray > 0);
      EXPECT_EQ(along, gray);
    }
    // The outline of the first pane: dots down its left edge, none on the second pane's.
    int dots[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
      for (int y = 10; y < 60; ++y) dots[i] += PixelOf(s->Pane(i + 1), 0, y) == RGB(0, 0, 0);
    EXPECT_EQ(dots[0] > 0, c.designing);
    EXPECT_EQ(dots[1], 0);
    delete s;
  }
}

TEST_F(SplitterTest, DraggingWithEscapeAndRefusals) {
  auto* s = MakeSplitter(orHorizontal, 300, 100);
  s->SetPosition(100);
  ShowForm();
  Drag(s, POINT{101, 50}, POINT{151, 50});
  EXPECT_EQ(s->GetPosition(), 150);
  Drag(s, POINT{151, 50}, POINT{60, 50}, true);
  EXPECT_EQ(s->GetPosition(), 150);  // Escape leaves it where it was
  s->OnChanging = [](TObject*, Integer pos, bool& allow) { allow = pos < 170; };
  Drag(s, POINT{151, 50}, POINT{201, 50});
  EXPECT_EQ(s->GetPosition(), 150);
  Drag(s, POINT{151, 50}, POINT{161, 50});
  EXPECT_EQ(s->GetPosition(), 160);
}

TEST_F(SplitterTest, PercentsOutsideTheRangeStayInsideTheSplitter) {
  auto* s = MakeSplitter(orHorizontal, 404, 100);
  struct Case {
    Integer percent;
    Integer position;
  } cases[] = {{INT_MAX, 404 - 4}, {INT_MIN, 0}, {250, 404 - 4}, {-1, 0}, {50, 201}};
  for (const Case& c : cases) {
    s->SetPercent(c.percent);
    EXPECT_EQ(s->GetPosition(), c.position) << c.percent;
  }
}

TEST_F(SplitterTest, HidingAPane) {
  auto* s = MakeSplitter(orVertical, 200, 300);
  s->SetPosition(120);
  s->GetLowerRight()->SetVisible(false);
  EXPECT_EQ(s->Pane(1)->GetHeight(), 300);
  EXPECT_EQ(s->BarBounds().bottom - s->BarBounds().top, 0);
  // With a pane hidden the bar still stays inside the splitter.
  s->SetPosition(5000);
  EXPECT_LE(s->GetPosition(), 300 - 4);
  s->SetPosition(120);
  s->GetLowerRight()->SetVisible(true);
  EXPECT_EQ(s->Pane(1)->GetHeight(), 120);
  EXPECT_EQ(s->Pane(2)->GetTop(), 124);
}

TEST_F(SplitterTest, DoubleBufferedPaintShowsTheSameBar) {
  auto* s = MakeSplitter(orHorizontal, 200, 100);
  s->SetSplitterStyle(ssGroove);
  s->SetHotSpotVisible(true);
  s->SetPosition(80);
  ShowForm();
  auto bar = [&] {
    HDC dc = GetDC(s->GetHandle());
    RECT all{0, 0, 200, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // what the paint must cover
    ReleaseDC(s->GetHandle(), dc);
    s->Invalidate();
    UpdateWindow(s->GetHandle());
    std::vector<COLORREF> pixels;
    const TRect b = s->BarBounds();
    for (int y = 0; y < 100; y += 3)
      for (int x = b.left; x < b.right; ++x) pixels.push_back(PixelOf(s->GetHandle(), x, y));
    return pixels;
  };
  const std::vector<COLORREF> direct = bar();
  s->SetDoubleBuffered(true);
  EXPECT_EQ(bar(), direct);
  EXPECT_NE(std::count(direct.begin(), direct.end(), ColorToRGB(s->GetColor())), static_cast<long>(direct.size()))
      << "the bar shows its grip";
}

// With UsePercent the bar keeps its place on turning a square splitter, yet the panes turn.
TEST_F(SplitterTest, TurningASquarePercentSplitterLaysThePanesAlongTheNewAxis) {
  auto* s = MakeSplitter(orHorizontal, 204, 204);
  s->SetPercent(40);
  ASSERT_EQ(s->GetPosition(), 81);
  s->SetOrientation(orVertical);
  EXPECT_EQ(s->Pane(1)->GetBoundsRect(), (TRect{0, 0, 204, 81}));
  EXPECT_EQ(s->BarBounds(), (TRect{0, 81, 204, 85}));
  EXPECT_EQ(s->Pane(2)->GetBoundsRect(), (TRect{0, 85, 204, 204}));
}

// The inverted bar is drawn through the parent's DC over the splitter and its panes, and a
// second drawing at the same place erases it.
TEST_F(SplitterTest, TheDraggedBarShowsOverThePanes) {
  auto* s = MakeSplitter(orHorizontal, 300, 100);
  s->SetPosition(100);
  ShowForm();
  auto at151 = [&] { return PixelOf(s->Pane(2), 151 - 104, 50); };
  const COLORREF face = at151();
  Press(s, 101, 50);
  InputMouseMove(At(s, 151, 50));
  Application->ProcessMessages();
  EXPECT_NE(at151(), face);
  InputMouseMove(At(s, 171, 50));
  Application->ProcessMessages();
  EXPECT_EQ(at151(), face);
  Key(VK_ESCAPE);
  Release(s, 171, 50);
  EXPECT_EQ(s->GetPosition(), 100);
  for (int x = 120; x < 200; ++x) EXPECT_EQ(PixelOf(s->Pane(2), x - 104, 50), face) << x;
}

TEST_F(SplitterTest, PanesFollowTheSplittersParentColorAndTransparent) {
  const char layout[] = R"(object frmSplit: TfrmSplit
  ClientWidth = 300
  ClientHeight = 200
  Color = clYellow
  object spl: TRzSplitter
    Width = 300
    Height = 200
    ParentColor = True
    Transparent = True
  end
end
)";
  auto split = ReadSplitForm(layout);
  auto* spl = SplitterOf(split.get());
  ASSERT_NE(spl, nullptr);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(spl->Pane(i)->GetColor(), clYellow) << i;
    EXPECT_TRUE(spl->Pane(i)->GetTransparent()) << i;
  }
  spl->SetParentColor(false);
  spl->SetTransparent(false);
  EXPECT_FALSE(spl->Pane(2)->GetParentColor());
  EXPECT_FALSE(spl->Pane(2)->GetTransparent());
}

TEST_F(SplitterTest, ListViewStretchesAndVetoesChecks) {
  auto* list = MakeReportList(200);
  list->SetCheckboxes(true);
  auto* column = static_cast<TListColumn*>(list->GetColumns()->Add());
  column->SetWidth(100);
  for (const char* s : {"b", "", "A"}) list->GetItems()->Add()->SetCaption(s);
  ShowForm();
  list->ResizeLastColumn();
  EXPECT_EQ(column->GetWidth(), list->GetClientWidth());
  std::vector<bool> asked;
  int changed = 0;
  list->OnCheckStateChanging = [&](TObject*, TListItem*, bool toBeChecked, bool& allow) {
    asked.push_back(toBeChecked);
    allow = false;
  };
  list->OnCheckStateChange = [&](TObject*, TListItem*) { ++changed; };
  list->GetItems()->Item(0)->SetChecked(true);
  EXPECT_FALSE(list->GetItems()->Item(0)->GetChecked());
  EXPECT_EQ(asked, std::vector<bool>{true});
  EXPECT_EQ(changed, 0);
  list->OnCheckStateChanging = nullptr;
  list->GetItems()->Item(0)->SetChecked(true);
  EXPECT_TRUE(list->GetItems()->Item(0)->GetChecked());
  EXPECT_EQ(changed, 1);
  // Column sort: empty texts last ascending, first descending.
  EXPECT_LT(CompareListItemTexts(list->GetItems()->Item(2), list->GetItems()->Item(0), 0), 0);
  EXPECT_LT(CompareListItemTexts(list->GetItems()->Item(0), list->GetItems()->Item(1), 0), 0);
}

}  // namespace

namespace {

TEST_F(SplitterTest, ListViewWheelScrollsByImageHeights) {
  // One wheel line is one small image high; 16 pixels without small images.
  for (const int imageHeight : {0, 24}) {
    SCOPED_TRACE(imageHeight);
    auto* list = MakeReportList(120);
    static_cast<TListColumn*>(list->GetColumns()->Add())->SetWidth(100);
    TImageList* images = nullptr;
    if (imageHeight > 0) {
      images = new TImageList(form.get());
      images->SetSize(imageHeight, imageHeight);
      images->Add(uitest::Solid(imageHeight, imageHeight, clRed).get(), nullptr);
      list->SetSmallImages(images);
    }
    for (int i = 0; i < 100; ++i) list->GetItems()->Add()->SetCaption("item");
    int bubbled = 0;
    form->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool& handled) {
      ++bubbled;
      handled = true;
    };
    ShowForm();
    const int row =
        list->GetItems()->Item(1)->DisplayRect(drBounds).top - list->GetItems()->Item(0)->DisplayRect(drBounds).top;
    ASSERT_GT(row, 0);
    const int rows = 3 * (imageHeight > 0 ? imageHeight : 16) / row;  // three lines of one image height
    ASSERT_GT(rows, 0);
    const POINT at = list->ClientToScreen(Point(50, 50));
    struct Case {
      int delta, top;
    } cases[] = {{-WHEEL_DELTA, rows}, {-WHEEL_DELTA, 2 * rows}, {WHEEL_DELTA, rows}, {WHEEL_DELTA, 0}, {WHEEL_DELTA, 0}};
    for (const Case& c : cases) {
      SendMessage(list->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), MAKELPARAM(at.x, at.y));
      EXPECT_EQ(SendMessage(list->GetHandle(), LVM_GETTOPINDEX, 0, 0), c.top) << c.delta;
    }
    EXPECT_EQ(bubbled, 0) << "the view keeps the wheel";
    form->OnMouseWheel = nullptr;
    delete list;
    delete images;
  }
}

TEST_F(SplitterTest, ColumnSortShowsItsArrow) {
  auto* list = MakeReportList(200);
  list->SetAlphaSortAll(true);
  for (const char* c : {"Name", "Mail"}) {
    auto* column = static_cast<TListColumn*>(list->GetColumns()->Add());
    column->SetCaption(c);
    column->SetWidth(100);
  }
  for (const char* s : {"b", "", "A", "c"}) list->GetItems()->Add()->SetCaption(s);
  ShowForm();
  list->SetWidth(320);  // the last column stretches; the others keep their widths
  EXPECT_EQ(list->GetColumns()->Items(0)->GetWidth(), 100);
  HWND header = list->GetHeaderHandle();
  ASSERT_NE(header, nullptr);
  // The triangle is the only shadow-coloured drawing inside a classic section.
  auto arrowPixels = [&](int i) {
    list->Repaint();
    UpdateWindow(header);
    RECT r;
    SendMessage(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    int n = 0;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = r.left + 2; x < r.right - 2; ++x) n += PixelOf(header, x, y) == ColorToRGB(clBtnShadow);
    return n;
  };
  auto captions = [&] {
    std::string s;
    for (Integer i = 0; i < list->GetItems()->Count(); ++i) s += list->GetItems()->Item(i)->GetCaption() + ",";
    return s;
  };
  RECT first;
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  POINT at{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
  ClientToScreen(header, &at);
  auto clickHeader = [&] {
    clock->now += 1000;  // apart from the last click: no double click
    InputMouseMove(at);
    InputMouseButton(MouseButton::Left, true, at);
    InputMouseButton(MouseButton::Left, false, at);
    Application->ProcessMessages();
  };
  int clicks = 0;
  list->OnColumnClick = [&](TObject*, TListColumn*) { ++clicks; };
  SetThemesEnabled(false);
  EXPECT_EQ(arrowPixels(0), 0);
  clickHeader();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(captions(), "A,b,c,,");  // ascending, empty texts last
  EXPECT_EQ(list->SortArrowColumn(), 0);
  EXPECT_GT(arrowPixels(0), 0);
  EXPECT_EQ(arrowPixels(1), 0);
  clickHeader();
  EXPECT_EQ(captions(), ",c,b,A,");
  EXPECT_GT(arrowPixels(0), 0);
  list->GetColumns()->Items(0)->SetWidth(12);  // no room for twice the triangle
  EXPECT_EQ(arrowPixels(0), 0);
  list->GetColumns()->Items(0)->SetWidth(100);
  list->ShowSortArrowOn(-1);
  EXPECT_EQ(arrowPixels(0), 0);
  SetThemesEnabled(true);
}

TEST_F(SplitterTest, ListViewHeaderIsDrawnByTheViewWithItsHotSection) {
  auto* list = MakeReportList(200);
  for (const char* c : {"Name", "Mail"}) {
    auto* column = static_cast<TListColumn*>(list->GetColumns()->Add());
    column->SetCaption(c);
    column->SetWidth(100);
  }
  list->GetItems()->Add()->SetCaption("a");
  std::vector<Integer> drawn;
  list->OnDrawHeader = [&](TObject*, TCanvas* canvas, Integer index, const TRect&) {
    EXPECT_NE(canvas->GetHandle(), nullptr);
    drawn.push_back(index);
  };
  ShowForm();
  HWND header = list->GetHeaderHandle();
  auto ownerDrawn = [&] {
    int n = 0;
    for (int i = 0; i < 2; ++i) {
      HDITEM item;
      item.mask = HDI_FORMAT;
      SendMessage(header, HDM_GETITEM, i, reinterpret_cast<LPARAM>(&item));
      n += (item.fmt & HDF_OWNERDRAW) != 0;
    }
    return n;
  };
  EXPECT_EQ(ownerDrawn(), 2);
  list->GetColumns()->Items(1)->SetCaption("Address");  // the columns are made again
  EXPECT_EQ(ownerDrawn(), 2);
  list->SetHeaderDefaultDrawing(false);
  UpdateWindow(header);
  EXPECT_EQ(drawn, (std::vector<Integer>{0, 1}));
  list->SetHeaderSortDisplayMode(hsdmNone);
  EXPECT_EQ(ownerDrawn(), 0);
  list->SetHeaderSortDisplayMode(hsdmRightAlign);
  RECT second;
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  POINT over{second.left + 10, second.top + 5};
  ClientToScreen(header, &over);
  InputMouseMove(over);
  Application->ProcessMessages();
  EXPECT_EQ(list->HotSection(), 1);
  InputMouseMove(At(list, 150, 150));
  Application->ProcessMessages();
  EXPECT_EQ(list->HotSection(), -1) << "the body clears the hot section";
}

TEST_F(SplitterTest, ListViewColumnImagesComeFromTheSmallImages) {
  auto* list = MakeReportList(200);
  for (const char* c : {"Name", "Mail"}) {
    auto* column = static_cast<TListColumn*>(list->GetColumns()->Add());
    column->SetCaption(c);
    column->SetWidth(100);
  }
  list->GetColumns()->Items(0)->SetImageIndex(0);
  auto* images = new TImageList(form.get());
  images->SetSize(8, 8);
  images->Add(uitest::Solid(8, 8, clRed).get(), nullptr);
  ShowForm();
  SetThemesEnabled(false);
  HWND header = list->GetHeaderHandle();
  auto redIn = [&](int i) {
    list->Repaint();
    UpdateWindow(header);
    RECT r;
    SendMessage(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += PixelOf(header, x, y) == RGB(255, 0, 0);
    return n;
  };
  auto captionLeft = [&](int i) {  // first column of text pixels in the section
    RECT r;
    SendMessage(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top + 2; y < r.bottom - 2; ++y)
        if (PixelOf(header, x, y) == ColorToRGB(clBtnText)) return x - r.left;
    return -1;
  };
  EXPECT_EQ(redIn(0), 0) << "no small images yet";
  const int plainLeft = captionLeft(0);
  list->SetSmallImages(images);
  EXPECT_EQ(redIn(0), 64);
  EXPECT_EQ(redIn(1), 0) << "the second column has no image";
  EXPECT_EQ(captionLeft(0), plainLeft + 8 + 4) << "the caption moves past the image";
  list->SetHeaderSortDisplayMode(hsdmNone);
  HDITEM item;
  item.mask = HDI_FORMAT;
  SendMessage(header, HDM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_NE(item.fmt & HDF_IMAGE, 0);
  SendMessage(header, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.fmt & HDF_IMAGE, 0);
  delete images;
  EXPECT_EQ(list->GetSmallImages(), nullptr) << "a freed list is forgotten";
  list->SetHeaderSortDisplayMode(hsdmRightOfText);
  EXPECT_EQ(redIn(0), 0);
  SetThemesEnabled(true);
}

TEST_F(SplitterTest, ListViewInfoTipFollowsTheItemUnderTheMouse) {
  auto* list = MakeReportList(200);
  static_cast<TListColumn*>(list->GetColumns()->Add())->SetWidth(100);
  for (const char* s : {"first", "second"}) list->GetItems()->Add()->SetCaption(s);
  list->OnInfoTip = [](TObject*, TListItem*, AnsiString& tip) { tip = "tip " + tip; };
  ShowForm();
  const TRect second = list->GetItems()->Item(1)->DisplayRect(drBounds);
  InputMouseMove(At(list, 20, (second.top + second.bottom) / 2));
  Application->ProcessMessages();
  THintWindow* tip = list->InfoTipWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->IsShown());
  EXPECT_EQ(tip->GetCaption(), "tip second");
  RECT r;
  GetWindowRect(tip->GetHandle(), &r);
  const TPoint expected = list->ClientToScreen(Point(second.left + 5, second.bottom - 3));
  EXPECT_EQ(r.left, expected.x);
  EXPECT_EQ(r.top, expected.y);
  InputMouseMove(At(list, 20, 180));  // below the items
  Application->ProcessMessages();
  EXPECT_FALSE(tip->IsShown());
}

TEST_F(SplitterTest, ListViewItemContextMenuShowsOnce) {
  auto* list = MakeReportList(200);
  static_cast<TListColumn*>(list->GetColumns()->Add())->SetWidth(100);
  for (const char* s : {"first", "second"}) list->GetItems()->Add()->SetCaption(s);
  auto* menu = new TPopupMenu(form.get());
  auto* other = new TPopupMenu(form.get());
  int shown = 0, otherShown = 0;
  menu->OnPopup = [&](TObject*) { ++shown; };
  other->OnPopup = [&](TObject*) { ++otherShown; };
  list->SetPopupMenu(menu);
  std::vector<TListItem*> asked;
  TPopupMenu* answer = menu;
  list->OnItemContextMenu = [&](TObject*, TListItem* item, TPoint&, TPopupMenu*& m) {
    asked.push_back(item);
    m = answer;
  };
  ShowForm();
  // An empty area with no focused item: the view's own menu, no item event.
  ClickAt(list, 150, 180, MouseButton::Right);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(asked.empty());
  const TRect second = list->GetItems()->Item(1)->DisplayRect(drBounds);
  answer = other;  // the event may hand another menu
  ClickAt(list, 20, (second.top + second.bottom) / 2, MouseButton::Right);
  EXPECT_EQ(asked, std::vector<TListItem*>{list->GetItems()->Item(1)});
  EXPECT_EQ(otherShown, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(other->GetPopupComponent(), list);
  list->SetFocus();
  Key(VK_APPS);  // the menu key: the focused item's menu
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(otherShown, 2);
}

}  // namespace

namespace {

TEST_F(SplitterTest, ListViewRowSelectEditsOnlyFromTheLabel) {
  auto* list = MakeReportList(200);
  list->SetRowSelect(true);
  for (int i = 0; i < 2; ++i) static_cast<TListColumn*>(list->GetColumns()->Add())->SetWidth(100);
  TListItem* item = list->GetItems()->Add();
  item->SetCaption("a");
  item->GetSubItems()->Add("b");
  ShowForm();
  const TRect row = item->DisplayRect(drBounds);
  const TRect label = item->DisplayRect(drLabel);
  const int y = (row.top + row.bottom) / 2;
  ClickAt(list, label.left + 2, y);
  struct Case {
    bool editOnRowClick;
    int x;  // where the cursor rests when F2 asks for the edit
    bool edits;
  } cases[] = {
      {false, label.left + 2, true},
      {false, 150, false},  // on the sub-item: refused
      {true, 150, true},
  };
  for (const Case& c : cases) {
    list->SetEditOnRowClick(c.editOnRowClick);
    InputMouseMove(At(list, c.x, y));
    Application->ProcessMessages();
    Key(VK_F2);
    EXPECT_EQ(list->IsEditing(), c.edits) << c.editOnRowClick << " " << c.x;
    if (list->IsEditing()) Key(VK_ESCAPE);
  }
}

}  // namespace

namespace {

TEST_F(SplitterTest, ListViewLastColumnTakesTheGapLeftByAWiderOrNarrowerColumn) {
  auto* list = MakeReportList(200);
  auto* first = static_cast<TListColumn*>(list->GetColumns()->Add());
  first->SetWidth(100);
  auto* last = static_cast<TListColumn*>(list->GetColumns()->Add());
  list->GetItems()->Add()->SetCaption("x");
  ShowForm();
  const int client = list->GetClientWidth();
  auto shown = [&] { return static_cast<int>(SendMessage(list->GetHandle(), LVM_GETCOLUMNWIDTH, 1, 0)); };
  // Each step starts from columns wider than the view (a horizontal scroll bar), so the one
  // that narrows them hides the bar and resizes the view while the columns are rebuilt.
  struct Case {
    int gap, last;
  } cases[] = {{1, 5}, {3, 5}, {4, 5}, {5, 5}, {10, 10}, {-40, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    first->SetWidth(client + 40);
    last->SetWidth(50);
    first->SetWidth(client - c.gap);
    EXPECT_EQ(shown(), c.last);
    EXPECT_EQ(last->GetWidth(), c.last);
  }
}

}  // namespace

namespace {

TEST_F(SplitterTest, ListViewCheckEventsLeaveSelectionAndFocusAlone) {
  auto* list = MakeReportList(200);
  list->SetCheckboxes(true);
  static_cast<TListColumn*>(list->GetColumns()->Add())->SetWidth(100);
  for (const char* s : {"one", "two"}) list->GetItems()->Add()->SetCaption(s);
  list->GetItems()->Item(1)->SetChecked(true);
  ShowForm();
  int asked = 0, changed = 0;
  list->OnCheckStateChanging = [&](TObject*, TListItem*, bool, bool& allow) {
    ++asked;
    allow = false;
  };
  list->OnCheckStateChange = [&](TObject*, TListItem*) { ++changed; };
  // Clicking the labels of an unchecked and a checked item selects them; the boxes are not asked.
  for (Integer i : {0, 1}) {
    SCOPED_TRACE(i);
    clock->now += 1000;
    const TRect r = list->GetItems()->Item(i)->DisplayRect(drLabel);
    ClickAt(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(list->GetItems()->Item(i)->GetSelected());
    EXPECT_EQ(list->GetItemFocused(), list->GetItems()->Item(i));
    EXPECT_EQ(list->GetItems()->Item(i)->GetChecked(), i == 1);
  }
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(changed, 0);
  Key(VK_SPACE);  // the box itself still asks, and stays when refused
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(list->GetItems()->Item(1)->GetChecked());
  EXPECT_EQ(changed, 0);
}

}  // namespace

namespace {

class TCountingListView : public TRzListView {
 public:
  using TRzListView::TRzListView;
  int created = 0, edgePaints = 0;

 protected:
  void CreateWnd() override {
    ++created;
    TRzListView::CreateWnd();
  }
  void Dispatch(TMessage& m) override {
    edgePaints += m.Msg == WM_NCPAINT;
    TRzListView::Dispatch(m);
  }
};

// Linking a controller applies its frame without recreating the list's window; setting the
// frame from the controller later, or on the list itself, recreates it.
TEST_F(SplitterTest, ListViewTakesTheControllersFrameWithoutANewWindowWhileLinking) {
  auto* controller = new TRzFrameController(form.get());
  controller->SetFrameVisible(true);
  auto* list = new TCountingListView(form.get());
  list->SetParent(form.get());
  list->SetBounds(0, 0, 200, 100);
  ShowForm();
  ASSERT_TRUE(list->HandleAllocated());
  const int created = list->created;
  list->edgePaints = 0;
  list->SetFrameController(controller);
  Application->ProcessMessages();
  EXPECT_TRUE(list->GetFrameVisible());
  EXPECT_EQ(list->created, created);
  EXPECT_GT(list->edgePaints, 0);  // the frame shows at once
  controller->SetFrameVisible(false);
  list->HandleNeeded();
  EXPECT_FALSE(list->GetFrameVisible());
  EXPECT_EQ(list->created, created + 1);
  list->SetFrameVisible(true);
  list->HandleNeeded();
  EXPECT_EQ(list->created, created + 2);
}

}  // namespace

// A pane read from a layout beneath a splitter belongs to that splitter (its visibility lays
// the splitter out), and the controls read inside it belong to the form.
TEST_F(SplitterTest, APaneReadBeneathASplitterTakesItAndItsChildrenBelongToTheForm) {
  const char layout[] = R"(object frmSplit: TfrmSplit
  ClientWidth = 400
  ClientHeight = 300
  object spl: TRzSplitter
    Width = 400
    Height = 300
    object extra: TRzSplitterPane
      Width = 100
      Height = 100
      object btnIn: TRzButton
        Width = 75
        Height = 25
      end
    end
  end
end
)";
  auto split = ReadSplitForm(layout);
  auto* spl = SplitterOf(split.get());
  ASSERT_NE(spl, nullptr);
  auto* pane = dynamic_cast<TRzSplitterPane*>(split->FindComponent("extra"));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->Splitter(), spl);
  EXPECT_EQ(pane->GetParent(), spl);
  auto* button = dynamic_cast<TControl*>(split->FindComponent("btnIn"));
  ASSERT_NE(button, nullptr) << "the pane's child is the form's component";
  EXPECT_EQ(button->GetOwner(), split.get());
  EXPECT_EQ(button->GetParent(), pane);
}

TEST_F(SplitterTest, TheSplitterPaintsAroundItsPanesAndRepaintsThemWhenShown) {
  auto* s = MakeSplitter(orHorizontal, 300, 100);
  s->SetPosition(100);
  ShowForm();
  EXPECT_TRUE(GetWindowLong(s->GetHandle(), GWL_STYLE) & WS_CLIPCHILDREN);
  EXPECT_TRUE(s->GetControlStyle() & csDisplayDragImage);
  int panePaints = 0;
  for (int i : {1, 2}) {
    TRzSplitterPane* pane = s->Pane(i);
    auto previous = pane->WindowProc;
    pane->WindowProc = [&panePaints, previous](TMessage& m) {
      if (m.Msg == WM_PAINT) ++panePaints;
      previous(m);
    };
  }
  // Repainting the splitter alone leaves the panes' pixels as they are.
  InvalidateRect(s->GetHandle(), nullptr, TRUE);
  UpdateWindow(s->GetHandle());
  EXPECT_EQ(panePaints, 0);
  SendMessage(s->GetHandle(), WM_SHOWWINDOW, 1, 0);
  RECT r;
  for (int i : {1, 2}) EXPECT_TRUE(GetUpdateRect(s->Pane(i)->GetHandle(), &r, FALSE)) << i;
}

TEST_F(SplitterTest, ChangingTheBorderWidthLaysThePanesOutAgain) {
  auto* s = MakeSplitter(orHorizontal, 300, 100);
  s->SetPosition(100);
  s->SetBorderWidth(6);
  EXPECT_EQ(s->Pane(1)->GetBoundsRect(), (TRect{6, 6, 106, 94}));
  EXPECT_EQ(s->BarBounds().left, 106);
  // A layout's value goes through the published property.
  FindClass("TRzSplitter")->FindProperty("BorderWidth")->SetOrd(s, 2);
  EXPECT_EQ(s->Pane(1)->GetBoundsRect(), (TRect{2, 2, 102, 98}));
}

TEST_F(SplitterTest, AtDesignTimeTheBarTakesTheMouseAndTheSelectedPaneComesFirst) {
  auto* s = MakeSplitter(orVertical, 300, 200);
  s->SetPosition(100);
  ShowForm();
  form->SetDesigning(true);
  auto hit = [&](int x, int y, WPARAM keys) { return s->Perform(CM_DESIGNHITTEST, keys, MAKELPARAM(x, y)); };
  EXPECT_EQ(hit(10, 10, 0), 0);  // in a pane: the designer's
  EXPECT_EQ(hit(10, 101, 0), 1);
  EXPECT_EQ(hit(10, 101, MK_SHIFT), 1);
  EXPECT_EQ(hit(10, 101, MK_SHIFT | MK_CONTROL), 0);
  s->SetSelectedPane(spLowerRight);
  EXPECT_EQ(s->Controls(0), s->Pane(2));
  s->SetSelectedPane(spUpperLeft);
  EXPECT_EQ(s->Controls(0), s->Pane(1));
  form->SetDesigning(false);
}

TEST_F(SplitterTest, ClientPointToParentAddsTheOffsetsUpToTheAncestor) {
  auto* outer = MakeSplitter(orHorizontal, 300, 100);
  outer->SetLeft(7);
  outer->SetTop(9);
  outer->SetPosition(100);
  auto* inner = new TRzButton(form.get());
  inner->SetParent(outer->Pane(2));
  inner->SetBounds(20, 30, 50, 20);
  EXPECT_EQ(ClientPointToParent(inner, TPoint{1, 2}), (TPoint{21, 32}));
  EXPECT_EQ(ClientPointToParent(inner, TPoint{1, 2}, form.get()), (TPoint{1 + 20 + 104 + 7, 2 + 30 + 0 + 9}));
  TRzButton orphan(nullptr);
  orphan.SetName("orphan");
  try {
    ClientPointToParent(&orphan, TPoint{0, 0});
    ADD_FAILURE() << "no failure";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message, "Control 'orphan' has no parent window");
  }
  inner->SetName("inner");
  auto* elsewhere = new TRzSplitter(form.get());
  elsewhere->SetParent(form.get());
  try {
    ClientPointToParent(inner, TPoint{0, 0}, elsewhere);
    ADD_FAILURE() << "no failure";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message, "Parent given is not a parent of 'inner'");
  }
}

TEST_F(SplitterTest, TheBarShowsTheSplittersOwnCursorsAlongEachAxis) {
  struct Case {
    TOrientation orientation;
    POINT onBar, onHotSpot;
    const char* plain;
    const char* hot;
  } cases[] = {{orVertical, {20, 102}, {150, 102}, "RZSPLIT_VERT", "RZSPLIT_VERTHOTSPOT"},
               {orHorizontal, {102, 20}, {102, 100}, "RZSPLIT_HORZ", "RZSPLIT_HORZHOTSPOT"}};
  form->SetBounds(0, 0, 600, 500);
  ShowForm();
  for (const Case& c : cases) {
    auto* s = MakeSplitter(c.orientation, 300, 200);
    s->SetHotSpotVisible(true);
    s->SetPosition(100);
    Application->ProcessMessages();
    InputMouseMove(At(s, c.onBar.x, c.onBar.y));
    Application->ProcessMessages();
    EXPECT_EQ(::GetCursor(), LoadSplitterCursor(c.plain)) << c.plain;
    InputMouseMove(At(s, c.onHotSpot.x, c.onHotSpot.y));
    Application->ProcessMessages();
    EXPECT_EQ(::GetCursor(), LoadSplitterCursor(c.hot)) << c.hot;
    delete s;
  }
  std::vector<HCURSOR> all;
  for (const char* name : {"RZSPLIT_HORZ", "RZSPLIT_HORZHOTSPOT", "RZSPLIT_VERT", "RZSPLIT_VERTHOTSPOT"}) {
    ASSERT_NE(LoadSplitterCursor(name), nullptr) << name;
    all.push_back(LoadSplitterCursor(name));
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "four distinct cursors";
}

namespace {
// Logs the steps a position change takes, in order, through the splitter's overridable steps.
class StepSplitter : public TRzSplitter {
 public:
  using TRzSplitter::TRzSplitter;
  std::vector<std::string> steps;
  void ConstrainPosition(Integer& pos) override {
    steps.push_back("constrain");
    TRzSplitter::ConstrainPosition(pos);
  }
  bool DoChanging(Integer pos) override {
    steps.push_back("changing " + std::to_string(pos));
    return TRzSplitter::DoChanging(pos);
  }
  void UpdatePanes() override {
    steps.push_back("panes");
    TRzSplitter::UpdatePanes();
  }
  void UpdateKeptPaneSize() override {
    steps.push_back("kept");
    TRzSplitter::UpdateKeptPaneSize();
  }
  void RecordChosenSize(Integer pos) override {
    steps.push_back("chosen " + std::to_string(pos));
    TRzSplitter::RecordChosenSize(pos);
  }
  void DoChange() override { steps.push_back("change"); }
  void DoHotSpotClick() override { steps.push_back("hot spot click"); }
};
}  // namespace

TEST_F(SplitterTest, DescendantsSeeEachStepOfAPositionChange) {
  auto* s = new StepSplitter(form.get());
  s->SetParent(form.get());
  s->SetBounds(0, 0, 300, 100);
  s->SetHotSpotVisible(true);
  s->SetPosition(100);
  ShowForm();
  s->steps.clear();
  s->SetPosition(120);
  EXPECT_EQ(s->steps, (std::vector<std::string>{"constrain", "changing 120", "panes", "kept", "change"}));
  s->steps.clear();
  ClickAt(s, 121, 50);  // on the hot spot: it closes toward the minimum
  const std::vector<std::string> click{"constrain", "changing 120", "chosen 120", "constrain", "changing 0", "panes",
                                       "kept",      "change",       "hot spot click"};
  EXPECT_EQ(s->steps, click);
  EXPECT_EQ(s->GetSelectedPaneControl(), s->Pane(1));
  s->SetSelectedPane(spLowerRight);
  EXPECT_EQ(s->GetSelectedPaneControl(), s->Pane(2));
}

// A layout's active control moved into its pane stays the form's active control; one in a
// pane the layout hides cannot take the focus, and the layout still loads without it.
TEST_F(SplitterTest, TheLayoutsActiveControlSurvivesTheMoveIntoItsPane) {
  struct Case {
    const char* active;
    bool lowerVisible;
    const char* expected;  // nullptr: none
  } cases[] = {{"btnA", true, "btnA"}, {"btnA", false, "btnA"}, {"lbl", false, "lbl"},
               {"btnB", true, "btnB"}, {"btnB", false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiString(c.active) + (c.lowerVisible ? " shown" : " hidden"));
    AnsiString text = kLayout;
    text.insert(text.find("  ClientWidth"), AnsiString("  ActiveControl = ") + c.active + "\n");
    if (!c.lowerVisible) text.replace(text.find("LowerRight.Visible = True"), 25, "LowerRight.Visible = False");
    std::unique_ptr<TfrmSplit> split;
    ASSERT_NO_THROW(split = ReadSplitForm(text.c_str()));
    TWinControl* active = split->GetActiveControl();
    EXPECT_EQ(active != nullptr ? active->GetName() : AnsiString("none"), c.expected != nullptr ? c.expected : "none");
    EXPECT_EQ(SplitterOf(split.get())->Pane(2)->GetVisible(), c.lowerVisible);
  }
}

// The panes' controls are written with the splitter whenever they belong to the splitter's
// owner, as the name lists record them, also when the splitter itself is the root written.
TEST_F(SplitterTest, ThePanesControlsAreWrittenWhereverTheNameListsNameThem) {
  auto* s = MakeSplitter(orVertical, 300, 300);
  s->SetName("spl");
  auto* a = new TRzButton(form.get());
  a->SetName("a");
  a->SetParent(s->Pane(1));
  auto* b = new TRzButton(form.get());
  b->SetName("b");
  b->SetParent(s->Pane(2));
  for (TComponent* root : {static_cast<TComponent*>(form.get()), static_cast<TComponent*>(s)}) {
    SCOPED_TRACE(root->GetName().c_str());
    const AnsiString text = ComponentToLayout(root);
    for (const char* object : {"object a: TRzButton", "object b: TRzButton"}) {
      const auto at = text.find(object);
      EXPECT_NE(at, AnsiString::npos) << object << "\n" << text;
      EXPECT_EQ(text.find(object, at + 1), AnsiString::npos) << object << "\n" << text;
    }
    EXPECT_LT(text.find("object a:"), text.find("object b:")) << text;
  }
}

// A panel as a dock site with its own dock manager, driven by real mouse input: clients
// docked by dragging share the panel behind 14-pixel grabbers, the grabbers show the
// clients' captions in the colours of the focus, a grabber drags its client out into a
// floating dock form and back, the close glyph and the dock form's close button hide the
// client, and the manager hands the panel's window procedure back when it goes.
#include <gtest/gtest.h>

#include <string>

#include "platform/classes/filer.h"
#include "platform/ui/controls/dock.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/testing/std_control_test.h"
#include "widgets/panel.h"
#include "widgets/registration.h"
#include "widgets/splitter.h"

using namespace widgets;

namespace {

constexpr int kGrabber = TRzPanelDockManager::kGrabberSize;
// Where the clients lie on the form before they are docked: clear of the panel at any
// alignment of a 100-pixel-high or 120-pixel-wide panel.
constexpr int kOneX = 150, kTwoX = 210, kClientY = 120;

std::string Str(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
TRect BoundsOf(TControl* c) { return c->GetBoundsRect(); }

class PanelDockTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
    site = new TRzPanel(form.get());
    site->SetParent(form.get());
    site->SetBounds(10, 10, 200, 100);
    site->SetBorderOuter(fsFlat);  // one pixel on every side
    site->SetDockSite(true);
    site->SetUseDockManager(true);
    one = Client("One", kOneX, kClientY);
    two = Client("Two", kTwoX, kClientY);
    ShowForm();
  }
  // A dock client lying on the form, dragged by a press anywhere on it.
  TEdit* Client(const char* text, int x, int y) {
    auto* c = new TEdit(form.get());
    c->SetParent(form.get());
    c->SetBounds(x, y, 50, 24);
    c->SetBorderStyle(bsNone);  // its client area is all of it: held where the mouse takes it
    c->SetText(text);
    c->SetDragKind(dkDock);
    c->SetDragMode(dmAutomatic);
    return c;
  }
  void MoveTo(POINT screen) {
    InputMouseMove(screen);
    Application->ProcessMessages();
  }
  // Presses at from, moves in two steps to to and releases there.
  void DragTo(POINT from, POINT to) {
    InputMouseMove(from);
    InputMouseButton(MouseButton::Left, true, from);
    Application->ProcessMessages();
    MoveTo(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
    MoveTo(to);
    InputMouseButton(MouseButton::Left, false, to);
    Application->ProcessMessages();
  }
  // Docks both clients: One into the empty panel, Two after it (the second half of One's zone).
  void DockBoth() {
    DragTo(At(one, 5, 5), At(site, 30, 30));
    const TRect zone = site->GetDockManager()->ZoneRect(one);
    const bool across = site->GetAlign() == alTop || site->GetAlign() == alBottom;
    const POINT after = across ? POINT{zone.right - 10, 30} : POINT{30, zone.bottom - 10};
    DragTo(At(two, 5, 5), At(site, after.x, after.y));
  }
  TRect Grabber(TControl* client) {
    TDockTree* m = site->GetDockManager();
    return m->GrabberRect(m->ZoneRect(client));
  }
  COLORREF SitePixel(int x, int y) {
    UpdateWindow(site->GetHandle());
    return PixelOf(site, x, y);
  }
  int DockForms() {
    int n = 0;
    for (Integer i = 0; i < form->ComponentCount(); ++i) n += dynamic_cast<TDockForm*>(form->Components(i)) != nullptr;
    return n;
  }

  TRzPanel* site = nullptr;
  TEdit* one = nullptr;
  TEdit* two = nullptr;
};

TEST_F(PanelDockTest, DockedClientsShareThePanelBehindTheirGrabbers) {
  // A dock site's client rectangle is the platform's; the borders come off in the
  // adjustment, so the clients lie inside them.
  EXPECT_EQ(Str(site->GetClientRect()), "0,0,200,100");
  struct Case {
    TAlign align;
    bool across;  // grabbers at the left, zones side by side
  } cases[] = {{alNone, false}, {alTop, true}, {alBottom, true}, {alLeft, false}, {alRight, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    site->SetAlign(c.align);
    site->SetBounds(site->GetLeft(), site->GetTop(), c.across ? site->GetWidth() : 120, c.across ? 100 : site->GetHeight());
    Application->ProcessMessages();
    // The dock rectangle shown over the empty site: all of it inside the borders.
    TRect shown{};
    site->OnDockOver = [&](TObject*, TDragDockObject* d, Integer, Integer, TDragState, bool&) {
      shown = d->GetDockRect();
    };
    DockBoth();
    site->OnDockOver = nullptr;
    ASSERT_EQ(one->GetParent(), site);
    ASSERT_EQ(two->GetParent(), site);
    const int w = site->GetWidth(), h = site->GetHeight();
    if (c.across) {
      const int mid = 1 + (w - 2) / 2;
      EXPECT_EQ(Str(BoundsOf(one)), Str(TRect{1 + kGrabber, 1, mid, h - 1}));
      EXPECT_EQ(Str(BoundsOf(two)), Str(TRect{mid + kGrabber, 1, w - 1, h - 1}));
      // Over One's zone (all of the panel then), right of its middle: the right half.
      const POINT o = site->ClientToScreen(Point(0, 0));
      EXPECT_EQ(Str(shown), Str(TRect{o.x + w / 2, o.y + 1, o.x + w - 1, o.y + h - 1}));
    } else {
      const int mid = 1 + (h - 2) / 2;
      EXPECT_EQ(Str(BoundsOf(one)), Str(TRect{1, 1 + kGrabber, w - 1, mid}));
      EXPECT_EQ(Str(BoundsOf(two)), Str(TRect{1, mid + kGrabber, w - 1, h - 1}));
      const POINT o = site->ClientToScreen(Point(0, 0));
      EXPECT_EQ(Str(shown), Str(TRect{o.x + 1, o.y + h / 2, o.x + w - 1, o.y + h - 1}));
    }
    // Back onto the form for the next case.
    for (TEdit* e : {one, two}) {
      e->SetParent(form.get());
      e->SetBounds(e == one ? kOneX : kTwoX, kClientY, 50, 24);
    }
    EXPECT_TRUE(site->GetDockManager()->GetClients().empty());
  }
}

TEST_F(PanelDockTest, GrabbersShowTheCaptionInTheColoursOfTheFocus) {
  DockBoth();
  // From here a press in a client is a click, not a drag.
  one->SetDragMode(dmManual);
  two->SetDragMode(dmManual);
  const COLORREF active = ColorToRGB(clActiveCaption), inactive = ColorToRGB(clInactiveCaption);
  const COLORREF activeText = ColorToRGB(clCaptionText), inactiveText = ColorToRGB(clInactiveCaptionText);
  // Right of the caption, left of the close glyph; the glyph's first stroke pixel.
  auto fill = [&](TControl* c) { return SitePixel(Grabber(c).right - 20, Grabber(c).top + 1); };
  auto glyph = [&](TControl* c) { return SitePixel(Grabber(c).right - 13, Grabber(c).top + 3); };
  EXPECT_EQ(fill(one), inactive);
  EXPECT_EQ(glyph(one), inactiveText);
  // A click in a client focuses it: the panel repaints, its grabber turns active.
  ClickAt(one, 5, 5);
  ASSERT_TRUE(one->Focused());
  EXPECT_EQ(fill(one), active);
  EXPECT_EQ(glyph(one), activeText);
  EXPECT_EQ(fill(two), inactive);
  ClickAt(two, 5, 5);
  EXPECT_EQ(fill(one), inactive);
  EXPECT_EQ(fill(two), active);
  // The caption is drawn in the grabber: some pixel of its first letters takes the text colour.
  bool text = false;
  for (int x = Grabber(two).left + 2; x < Grabber(two).left + 12; ++x)
    for (int y = Grabber(two).top + 2; y < Grabber(two).top + 12; ++y) text |= SitePixel(x, y) == activeText;
  EXPECT_TRUE(text);
  // Without captions the platform's grabber: no caption colours.
  site->SetShowDockClientCaptions(false);
  site->Invalidate();
  EXPECT_NE(fill(two), active);
  EXPECT_EQ(fill(two), ColorToRGB(clBtnFace));
}

TEST_F(PanelDockTest, LeftGrabbersCarryTheCaptionTurned) {
  site->SetAlign(alTop);
  DockBoth();
  const TRect g = Grabber(one);
  EXPECT_EQ(g.right - g.left, kGrabber);
  // The turned caption runs up from the bottom of the strip, left of x = right - 2 (the
  // headless backend's font draws it unturned, from there down); the glyph sits in the top
  // corner; both take the active caption's text colour.
  bool text = false;
  for (int y = g.top + kGrabber; y < g.bottom; ++y)
    for (int x = g.left; x < g.right - 1; ++x) text |= SitePixel(x, y) == ColorToRGB(clCaptionText);
  EXPECT_TRUE(text);
  EXPECT_EQ(SitePixel(g.right - 1, (g.top + g.bottom) / 2), ColorToRGB(clInactiveCaption));
  EXPECT_EQ(SitePixel(g.left + 2, g.top + 3), ColorToRGB(clCaptionText));
}

TEST_F(PanelDockTest, AGrabberDragsItsClientOutToFloatAndTheDockFormDragsItBack) {
  DockBoth();
  const TRect g = Grabber(one);
  // Pressed on One's grabber and released over the form where no site is.
  const POINT from = At(site, g.left + 20, g.top + 5);
  const POINT to = At(form.get(), 260, 200);
  DragTo(from, to);
  auto* floating = dynamic_cast<TDockForm*>(one->GetParent());
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->GetVisible());
  EXPECT_EQ(floating->GetCaption(), "One");
  EXPECT_EQ(floating->GetClient(), one);
  // The client is held where the grabber was taken: 20 right of its corner and the
  // grabber's height above it.
  const POINT corner = floating->ClientToScreen(Point(one->GetLeft(), one->GetTop()));
  EXPECT_EQ(corner.x, to.x - 20);
  EXPECT_EQ(corner.y, to.y - 5 + kGrabber);
  // Two has the panel to itself.
  EXPECT_EQ(Str(BoundsOf(two)), Str(TRect{1, 1 + kGrabber, 199, 99}));
  EXPECT_EQ(site->GetDockManager()->GetClients().size(), 1u);

  // The dock form's caption drags One back, above Two.
  RECT frame{};
  GetWindowRect(floating->GetHandle(), &frame);
  const POINT caption{frame.left + 10, corner.y - 8};
  ASSERT_EQ(SendMessage(floating->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
  DragTo(caption, At(site, 100, 30));
  EXPECT_EQ(one->GetParent(), site);
  EXPECT_EQ(Str(BoundsOf(one)), Str(TRect{1, 1 + kGrabber, 199, 50}));
  EXPECT_EQ(Str(BoundsOf(two)), Str(TRect{1, 50 + kGrabber, 199, 99}));
  // The empty dock form is gone.
  EXPECT_EQ(DockForms(), 0);
}

TEST_F(PanelDockTest, TheCloseGlyphAndTheDockFormsCloseButtonHideTheClient) {
  DockBoth();
  const TRect g = Grabber(one);
  ClickAt(site, g.right - 8, g.top + 6);
  EXPECT_FALSE(one->GetVisible());
  EXPECT_EQ(one->GetParent(), site);
  EXPECT_EQ(Str(BoundsOf(two)), Str(TRect{1, 1 + kGrabber, 199, 99}));
  // Shown again, it takes its place back.
  one->Show();
  EXPECT_EQ(Str(BoundsOf(one)), Str(TRect{1, 1 + kGrabber, 199, 50}));

  // Floating, its window's close button hides it.
  DragTo(At(site, g.left + 20, g.top + 5), At(form.get(), 260, 200));
  auto* floating = dynamic_cast<TDockForm*>(one->GetParent());
  ASSERT_NE(floating, nullptr);
  RECT frame{};
  GetWindowRect(floating->GetHandle(), &frame);
  POINT close{-1, -1};
  for (int x = frame.right - 1; x > frame.left && close.x < 0; --x)
    for (int y = frame.top; y < frame.top + 20 && close.x < 0; ++y)
      if (SendMessage(floating->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) close = POINT{x - 2, y + 2};
  ASSERT_GE(close.x, 0);
  InputMouseMove(close);
  InputMouseButton(MouseButton::Left, true, close);
  InputMouseButton(MouseButton::Left, false, close);
  Application->ProcessMessages();
  EXPECT_FALSE(one->GetVisible());
  EXPECT_FALSE(floating->GetVisible());
}

TEST_F(PanelDockTest, TheManagerComesWithDockSiteAndUseDockManagerAndGivesTheWindowProcedureBack) {
  auto* panel = new TRzPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(220, 10, 100, 100);
  int seen = 0;
  auto standard = panel->WindowProc;
  panel->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_MOUSEACTIVATE) ++seen;
    standard(m);
  };
  Application->ProcessMessages();
  // Invalidated by the message: an update region is left.
  auto invalidatedBy = [&](UINT msg) {
    UpdateWindow(panel->GetHandle());
    SendMessage(panel->GetHandle(), msg, 0, 0);
    RECT r{};
    return GetUpdateRect(panel->GetHandle(), &r, FALSE) != 0;
  };
  EXPECT_FALSE(invalidatedBy(WM_MOUSEACTIVATE));
  panel->SetUseDockManager(true);
  EXPECT_EQ(panel->GetDockManager(), nullptr);  // not a dock site yet
  EXPECT_FALSE(panel->GetDoubleBuffered());
  panel->SetDockSite(true);
  ASSERT_NE(dynamic_cast<TRzPanelDockManager*>(panel->GetDockManager()), nullptr);
  EXPECT_TRUE(panel->GetDoubleBuffered());
  EXPECT_TRUE(invalidatedBy(WM_MOUSEACTIVATE));
  EXPECT_TRUE(invalidatedBy(WM_COMMAND));
  EXPECT_EQ(seen, 2);  // the procedure before the manager's still runs
  panel->SetUseDockManager(false);
  EXPECT_EQ(panel->GetDockManager(), nullptr);
  EXPECT_FALSE(panel->GetDoubleBuffered());
  EXPECT_FALSE(invalidatedBy(WM_MOUSEACTIVATE));
  EXPECT_EQ(seen, 3);
  panel->WindowProc = standard;
}

class TfrmDock : public TForm {
 public:
  using TForm::TForm;
};

const char kDockLayout[] = R"(object frmDock: TfrmDock
  Left = 100
  Top = 100
  ClientWidth = 300
  ClientHeight = 200
  object docks: TRzPanel
    Left = 10
    Top = 10
    Width = 200
    Height = 100
    BorderOuter = fsNone
    DockSite = True
    UseDockManager = True
    object first: TRzPanel
      Left = 0
      Top = 0
      Width = 20
      Height = 20
      Caption = 'First'
    end
    object second: TRzPanel
      Left = 0
      Top = 30
      Width = 20
      Height = 20
      Caption = 'Second'
    end
  end
end
)";

TEST_F(PanelDockTest, APanelReadFromALayoutDocksTheControlsItHolds) {
  auto root = std::make_unique<TfrmDock>(nullptr);
  TReader reader(kDockLayout, "dock");
  reader.ReadRootComponent(root.get());
  auto* docks = dynamic_cast<TRzPanel*>(root->FindComponent("docks"));
  ASSERT_NE(docks, nullptr);
  EXPECT_TRUE(docks->GetUseDockManager());
  ASSERT_NE(dynamic_cast<TRzPanelDockManager*>(docks->GetDockManager()), nullptr);
  root->Show();
  Application->ProcessMessages();
  auto* first = dynamic_cast<TControl*>(root->FindComponent("first"));
  auto* second = dynamic_cast<TControl*>(root->FindComponent("second"));
  EXPECT_EQ(Str(BoundsOf(first)), Str(TRect{0, kGrabber, 200, 50}));
  EXPECT_EQ(Str(BoundsOf(second)), Str(TRect{0, 50 + kGrabber, 200, 100}));
}

TEST_F(PanelDockTest, ASplitterPaneThatIsADockSiteTakesClientsBehindGrabbers) {
  auto* split = new TRzSplitter(form.get());
  split->SetParent(form.get());
  split->SetBounds(220, 10, 160, 100);
  split->SetPosition(80);
  split->GetPaneData(2)->SetDockSite(true);
  auto* pane = split->Pane(2);
  pane->SetUseDockManager(true);
  ASSERT_NE(dynamic_cast<TRzPanelDockManager*>(pane->GetDockManager()), nullptr);
  Application->ProcessMessages();
  DragTo(At(one, 5, 5), At(pane, 20, 20));
  EXPECT_EQ(one->GetParent(), pane);
  EXPECT_EQ(Str(BoundsOf(one)), Str(TRect{0, kGrabber, pane->GetWidth(), pane->GetHeight()}));
}

}  // namespace

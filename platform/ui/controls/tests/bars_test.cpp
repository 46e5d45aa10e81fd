// Bars: the scroll-bar control (arrows with auto-repeat on the fake clock, thumb drags,
// keys, the flat look), the progress bar (pixels, stepping) and the status bar (parts, texts, grip).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/controls/status_bar.h"
#include "platform/ui/native/scrollbar.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/themes.h"

using namespace uitest;

namespace {

class BarsTest : public StdControlTest {
 protected:
  template <class T>
  T* Make(int x, int y, int w, int h) {
    auto* c = new T(form.get());  // owned by the form
    c->SetParent(form.get());
    c->SetBounds(x, y, w, h);
    return c;
  }
  void Advance(Cardinal ms) {
    clock->now += ms;
    Application->ProcessMessages();
  }
  // The colours on the ring inset pixels inside r.
  static std::set<COLORREF> RingColors(HWND hwnd, RECT r, int inset) {
    InflateRect(&r, -inset, -inset);
    std::set<COLORREF> out;
    for (int x = r.left; x < r.right; ++x) {
      out.insert(PixelOf(hwnd, x, r.top));
      out.insert(PixelOf(hwnd, x, r.bottom - 1));
    }
    for (int y = r.top; y < r.bottom; ++y) {
      out.insert(PixelOf(hwnd, r.left, y));
      out.insert(PixelOf(hwnd, r.right - 1, y));
    }
    return out;
  }
};

TEST_F(BarsTest, ScrollBarArrowRepeatsAfterTheFirstDelayWhileHeld) {
  auto* bar = Make<TScrollBar>(10, 10, 200, 17);
  bar->SetParams(0, 0, 100);
  std::vector<TScrollCode> codes;
  bar->OnScroll = [&](TObject*, TScrollCode code, Integer&) { codes.push_back(code); };
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  ShowForm();
  Press(bar, 195, 8);  // the right arrow
  EXPECT_EQ(bar->GetPosition(), 1);
  Advance(kScrollFirstRepeat - 1);
  EXPECT_EQ(bar->GetPosition(), 1) << "no repeat before the first delay";
  Advance(1);
  EXPECT_EQ(bar->GetPosition(), 2);
  Advance(kScrollRepeat);
  EXPECT_EQ(bar->GetPosition(), 3);
  // Moving off the arrow pauses the repeat; the release ends it.
  InputMouseMove(At(bar, 100, 50));
  Advance(kScrollRepeat);
  EXPECT_EQ(bar->GetPosition(), 3);
  Release(bar, 100, 50);
  Advance(kScrollRepeat * 3);
  EXPECT_EQ(bar->GetPosition(), 3);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(codes.back(), scEndScroll);
}

TEST_F(BarsTest, ScrollBarThumbDragTracksAndPageClicksUseLargeChange) {
  auto* bar = Make<TScrollBar>(10, 10, 200, 17);
  bar->SetParams(0, 0, 100);
  bar->SetLargeChange(10);
  std::vector<std::pair<TScrollCode, Integer>> seen;
  bar->OnScroll = [&](TObject*, TScrollCode code, Integer& pos) { seen.emplace_back(code, pos); };
  ShowForm();
  const ScrollBarControlGeometry g = ScrollBarControlParts(bar->GetHandle());
  const int arrow = g.upArrow.right;
  // A click in the track beyond the thumb pages down.
  ClickAt(bar, 150, 8);
  EXPECT_EQ(bar->GetPosition(), 10);
  // Drag the thumb to the far end.
  const ScrollBarControlGeometry now = ScrollBarControlParts(bar->GetHandle());
  const int grabX = (now.thumb.left + now.thumb.right) / 2;
  Press(bar, grabX, 8);
  InputMouseMove(At(bar, 200 - arrow + 50, 8));
  Application->ProcessMessages();
  EXPECT_EQ(seen.back().first, scTrack);
  EXPECT_EQ(bar->GetPosition(), 100) << "tracking moves the position as it goes";
  Release(bar, 200 - arrow + 50, 8);
  bool sawPosition = false;
  for (auto& [code, pos] : seen)
    if (code == scPosition) sawPosition = pos == 100;
  EXPECT_TRUE(sawPosition);
  // Keys: Home and End jump, arrows step.
  bar->SetFocus();
  Key(VK_HOME);
  EXPECT_EQ(bar->GetPosition(), 0);
  Key(VK_RIGHT);
  EXPECT_EQ(bar->GetPosition(), 1);
  Key(VK_END);
  EXPECT_EQ(bar->GetPosition(), 100);
}

TEST_F(BarsTest, ScrollBarParamsAndPageSize) {
  auto* bar = Make<TScrollBar>(10, 10, 200, 17);
  ShowForm();
  EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
  bar->SetParams(500, 0, 100);
  EXPECT_EQ(bar->GetPosition(), 100) << "kept within the range";
  bar->SetPageSize(20);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(bar->GetHandle(), SB_CTL, &si));
  EXPECT_EQ(si.nPage, 20u);
  EXPECT_EQ(si.nPos, 81) << "the native bar keeps the thumb inside: Max - Page + 1";
  bar->SetPosition(0);
  bar->SetFocus();
  Key(VK_END);
  EXPECT_EQ(bar->GetPosition(), 81);
  EXPECT_EQ(SendMessage(bar->GetHandle(), SBM_GETPOS, 0, 0), 81);
}

// A flat bar draws its arrows and thumb as flat buttons, themed or not: a shadow frame
// around the face, with no bevel.
TEST_F(BarsTest, AFlatScrollBarDrawsItsButtonsWithoutBevels) {
  auto* bar = Make<TScrollBar>(10, 10, 17, 200);
  bar->SetKind(sbVertical);
  bar->SetBounds(10, 10, 17, 200);
  bar->SetParams(0, 0, 100);
  bar->SetPageSize(20);
  ShowForm();
  bar->SetFlat(true);
  Application->ProcessMessages();
  ASSERT_TRUE(GetWindowLongPtr(bar->GetHandle(), GWL_STYLE) & SBS_FLAT);
  const std::set<COLORREF> shadow{GetSysColor(COLOR_BTNSHADOW)}, face{GetSysColor(COLOR_BTNFACE)};
  for (bool themed : {true, false}) {
    SCOPED_TRACE(themed ? "themed" : "classic");
    SetThemesEnabled(themed);
    InvalidateRect(bar->GetHandle(), nullptr, TRUE);
    UpdateWindow(bar->GetHandle());
    const ScrollBarControlGeometry parts = ScrollBarControlParts(bar->GetHandle());
    ASSERT_FALSE(IsRectEmpty(&parts.thumb));
    for (const RECT& part : {parts.upArrow, parts.downArrow, parts.thumb}) {
      EXPECT_EQ(RingColors(bar->GetHandle(), part, 0), shadow);
      EXPECT_EQ(RingColors(bar->GetHandle(), part, 1), face);
    }
  }
  // The standard classic look keeps its bevel.
  bar->SetFlat(false);
  Application->ProcessMessages();
  UpdateWindow(bar->GetHandle());
  EXPECT_TRUE(RingColors(bar->GetHandle(), ScrollBarControlParts(bar->GetHandle()).thumb, 1)
                  .count(GetSysColor(COLOR_BTNHIGHLIGHT)));
  SetThemesEnabled(true);
}

TEST_F(BarsTest, ProgressBarFillsItsShareOfTheInnerArea) {
  auto* pb = Make<TProgressBar>(10, 10, 102, 12);
  pb->SetSmooth(true);
  pb->SetPosition(50);
  ShowForm();
  // Themed, the chunk covers the share too: filled and empty parts differ.
  EXPECT_NE(PixelOf(pb, 25, 5), PixelOf(pb, 75, 5));
  SetThemesEnabled(false);
  InvalidateRect(pb->GetHandle(), nullptr, TRUE);
  Application->ProcessMessages();
  const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(PixelOf(pb, 1, 5), bar);
  EXPECT_EQ(PixelOf(pb, 50, 5), bar);
  EXPECT_EQ(PixelOf(pb, 51, 5), face);
  EXPECT_EQ(PixelOf(pb, 100, 5), face);
  pb->SetPosition(100);
  Application->ProcessMessages();
  EXPECT_EQ(PixelOf(pb, 100, 5), bar);
  pb->SetPosition(0);
  Application->ProcessMessages();
  EXPECT_EQ(PixelOf(pb, 1, 5), face);
  SetThemesEnabled(true);
}

TEST_F(BarsTest, ProgressBarStepsAndStartsOverPastTheEnd) {
  auto* pb = Make<TProgressBar>(10, 10, 100, 12);
  pb->SetStep(30);
  pb->StepIt();
  pb->StepIt();
  pb->StepIt();
  EXPECT_EQ(pb->GetPosition(), 90);
  ShowForm();  // the window takes the state over
  EXPECT_EQ(SendMessage(pb->GetHandle(), PBM_GETPOS, 0, 0), 90);
  pb->StepIt();
  EXPECT_EQ(pb->GetPosition(), 20) << "120 wraps to 0 + 20";
  pb->SetPosition(-5);
  EXPECT_EQ(pb->GetPosition(), 0);
  pb->SetMax(10);
  pb->SetPosition(50);
  EXPECT_EQ(pb->GetPosition(), 10);
  PBRANGE range;
  EXPECT_EQ(SendMessage(pb->GetHandle(), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 10);
  // The classic blocks of a non-smooth bar leave gaps.
  SetThemesEnabled(false);
  pb->SetPosition(10);
  InvalidateRect(pb->GetHandle(), nullptr, TRUE);
  Application->ProcessMessages();
  const RECT fill = ProgressBarFill(pb->GetHandle());
  int gaps = 0;
  for (int x = fill.left; x < fill.right; ++x)
    if (PixelOf(pb, x, 5) != GetSysColor(COLOR_HIGHLIGHT)) ++gaps;
  EXPECT_GT(gaps, 0);
  SetThemesEnabled(true);
}

TEST_F(BarsTest, StatusBarPanelsBecomePartsWithAlignedTexts) {
  form->SetBorderStyle(bsSizeable);
  auto* sb = new TStatusBar(form.get());
  sb->SetParent(form.get());
  TStatusPanel* first = sb->GetPanels()->Add();
  first->SetWidth(100);
  first->SetText("就绪");
  TStatusPanel* second = sb->GetPanels()->Add();
  second->SetText("右");
  second->SetAlignment(taRightJustify);
  ShowForm();
  HWND h = sb->GetHandle();
  EXPECT_EQ(sb->GetTop() + sb->GetHeight(), form->GetClientHeight()) << "aligned to the bottom";
  int edges[4] = {};
  ASSERT_EQ(SendMessage(h, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
  EXPECT_EQ(edges[0], 100);
  EXPECT_EQ(edges[1], -1);
  char text[64];
  EXPECT_EQ(LOWORD(SendMessage(h, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text))), 4);
  EXPECT_EQ(std::string(text), "就绪");
  SendMessage(h, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::string(text), "\t\t右");
  RECT r;
  ASSERT_TRUE(SendMessage(h, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, 102);
  first->SetText("忙");
  SendMessage(h, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::string(text), "忙");
  // The grip at the bottom-right corner sizes the form.
  RECT c;
  GetClientRect(h, &c);
  POINT corner{c.right - 2, c.bottom - 2};
  ClientToScreen(h, &corner);
  EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
  sb->SetSizeGrip(false);
  h = sb->GetHandle();
  EXPECT_NE(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
  // Simple mode shows one text.
  sb->SetSimpleText("simple");
  sb->SetSimplePanel(true);
  EXPECT_TRUE(SendMessage(h, SB_ISSIMPLE, 0, 0));
  SendMessage(h, SB_GETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::string(text), "simple");
}

TEST_F(BarsTest, StatusBarOwnerDrawnPanelsDrawThroughTheEvent) {
  auto* sb = new TStatusBar(form.get());
  sb->SetParent(form.get());
  TStatusPanel* p = sb->GetPanels()->Add();
  p->SetStyle(psOwnerDraw);
  p->SetWidth(60);
  sb->GetPanels()->Add();
  std::vector<TStatusPanel*> drawn;
  sb->OnDrawPanel = [&](TStatusBar* bar, TStatusPanel* panel, const TRect& rect) {
    drawn.push_back(panel);
    bar->GetCanvas()->GetBrush()->SetColor(clRed);
    bar->GetCanvas()->FillRect(rect);
  };
  ShowForm();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), p);
  EXPECT_EQ(PixelOf(sb, 30, 10), RGB(255, 0, 0));
}

}  // namespace

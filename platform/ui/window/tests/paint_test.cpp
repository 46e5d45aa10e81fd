// Painting: update regions and the order of WM_PAINT, erasing, validation, clipping of
// children and siblings, drawing through GetDC, scrolling pixels and what resizing
// invalidates.
#include <gtest/gtest.h>

#include <functional>

#include <map>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/paint.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class PaintTest : public UiTest {
 protected:
  // Records each paint's rcPaint and fErase; fills the area with the window's colour.
  void PaintWith(std::map<HWND, COLORREF> colours) {
    handler = [this, colours](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
      if (m != WM_PAINT) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      painted.push_back({log.NameOf(h), ps.rcPaint, ps.fErase != 0});
      auto it = colours.find(h);
      if (it != colours.end()) {
        HBRUSH b = CreateSolidBrush(it->second);
        RECT all{0, 0, 1000, 1000};
        FillRect(dc, &all, b);
        DeleteObject(b);
      }
      EndPaint(h, &ps);
      *r = 0;
      return true;
    };
  }
  COLORREF At(HWND top, int x, int y) {
    Surface* s = GetWindowSurface(top);
    return Surface::ToColorRef(s->Pixel(x, y));
  }
  struct Painted {
    std::string who;
    RECT rc;
    bool erase;
  };
  std::vector<Painted> painted;
};

TEST_F(PaintTest, InvalidationsMergeIntoOnePaintThatValidates) {
  HWND w = Top("w", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  PaintWith({});
  Pump();
  painted.clear();
  RECT r1{10, 10, 20, 20};
  InvalidateRect(w, &r1, FALSE);
  RECT r2{50, 5, 60, 15};
  InvalidateRect(w, &r2, FALSE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u, (RECT{10, 5, 60, 20}));
  Pump();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].rc, (RECT{10, 5, 60, 20}));
  EXPECT_FALSE(painted[0].erase);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  // Validating what was invalidated leaves nothing to paint.
  InvalidateRect(w, nullptr, TRUE);
  ValidateRect(w, nullptr);
  painted.clear();
  Pump();
  EXPECT_TRUE(painted.empty());
}

TEST_F(PaintTest, AWindowThatDoesNotValidateIsAskedAgain) {
  HWND w = Top("w", 0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
  int paints = 0;
  handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_PAINT) return false;
    ++paints;
    if (paints == 3) ValidateRect(w, nullptr);
    *r = 0;
    return true;
  };
  Pump();
  EXPECT_EQ(paints, 3);
}

TEST_F(PaintTest, PaintComesAfterPostedMessagesParentsBeforeChildren) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND a = Child("a", top, 0, 0, 50, 50);
  HWND b = Child("b", top, 60, 0, 50, 50);
  PaintWith({});
  Pump();
  log.Clear();
  InvalidateRect(b, nullptr, TRUE);
  InvalidateRect(top, nullptr, TRUE);
  PostMessage(a, WM_USER, 0, 0);
  Pump();
  EXPECT_EQ(log.Filtered({WM_USER, WM_PAINT, WM_ERASEBKGND}),
            (Strings{"a:USER", "top:PAINT", "top:ERASEBKGND", "a:PAINT", "a:ERASEBKGND", "b:PAINT", "b:ERASEBKGND"}));
}

TEST_F(PaintTest, ClipChildrenDecidesWhetherChildrenAreInvalidatedAndDrawnOver) {
  for (DWORD clip : {DWORD{0}, WS_CLIPCHILDREN}) {
    HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE | clip);
    HWND child = Child("child", top, 10, 10, 20, 20);
    PaintWith({{top, kRed}, {child, kBlue}});
    Pump();
    painted.clear();
    InvalidateRect(top, nullptr, FALSE);
    // Paint the parent only: with WS_CLIPCHILDREN the child's pixels survive.
    UpdateWindow(top);
    if (clip) {
      EXPECT_EQ(painted.size(), 1u) << "the child was not invalidated";
      EXPECT_EQ(At(top, 15, 15), kBlue);
    } else {
      EXPECT_EQ(painted.size(), 2u) << "the child is repainted after its parent";
      EXPECT_EQ(At(top, 15, 15), kBlue);
    }
    EXPECT_EQ(At(top, 5, 5), kRed);
    DestroyWindow(top);
  }
}

// A form that clips its children holds a splitter that does not, whose pane (clipping its
// own children) holds a button. Growing the form lays the splitter out again, and the
// splitter invalidates itself whole: its paint covers the button, which must paint again.
TEST_F(PaintTest, GrowingAFormRepaintsGrandchildrenUnderAParentThatDrawsOverThem) {
  constexpr COLORREF kGreen = RGB(0, 255, 0);
  HWND form = Top("form", 0, 0, 200, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND splitter = Child("splitter", form, 0, 0, 200, 100);
  HWND pane = Child("pane", splitter, 0, 0, 200, 60, WS_VISIBLE | WS_CLIPCHILDREN);
  HWND button = Child("button", pane, 150, 10, 40, 20);
  PaintWith({{form, kRed}, {splitter, kRed}, {pane, kGreen}, {button, kBlue}});
  auto paint = handler;
  handler = [&, paint](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    if (m == WM_SIZE && h == form) MoveWindow(splitter, 0, 0, LOWORD(l), HIWORD(l), TRUE);
    if (m == WM_SIZE && h == splitter) {
      MoveWindow(pane, 0, 0, LOWORD(l), HIWORD(l) - 40, TRUE);
      InvalidateRect(splitter, nullptr, FALSE);
    }
    return paint(h, m, w, l, r);
  };
  Pump();
  ASSERT_EQ(At(form, 160, 15), kBlue);
  SetWindowPos(form, nullptr, 0, 0, 200, 230, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(At(form, 160, 15), kBlue) << "the button is painted again";
  EXPECT_EQ(At(form, 100, 100), kGreen);
  EXPECT_EQ(At(form, 100, 210), kRed);
}

// The same windows shown for the first time: the button takes the focus and repaints at once,
// before the splitter has painted; the splitter then draws over it, and it must paint again.
TEST_F(PaintTest, AGrandchildPaintedBeforeAParentThatDrawsOverItPaintsAgain) {
  HWND form = Top("form", 0, 0, 200, 100, WS_POPUP | WS_CLIPCHILDREN);
  HWND splitter = Child("splitter", form, 0, 0, 200, 100);
  HWND pane = Child("pane", splitter, 0, 0, 200, 60, WS_VISIBLE | WS_CLIPCHILDREN);
  HWND button = Child("button", pane, 150, 10, 40, 20);
  PaintWith({{form, kRed}, {splitter, kRed}, {pane, RGB(0, 255, 0)}, {button, kBlue}});
  ShowWindow(form, SW_SHOW);
  UpdateWindow(button);
  ASSERT_EQ(At(form, 160, 15), kBlue);
  Pump();
  EXPECT_EQ(At(form, 160, 15), kBlue) << "the button is painted again after the splitter";
  EXPECT_EQ(At(form, 100, 30), RGB(0, 255, 0));
}

TEST_F(PaintTest, SiblingsAboveClipAWindowThatClipsSiblings) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND below = Child("below", top, 0, 0, 60, 60, WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND above = Child("above", top, 40, 40, 60, 60, WS_VISIBLE | WS_CLIPSIBLINGS);
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  PaintWith({{top, kRed}, {below, kBlue}, {above, RGB(0, 255, 0)}});
  Pump();
  InvalidateRect(below, nullptr, FALSE);
  UpdateWindow(below);
  EXPECT_EQ(At(top, 50, 50), RGB(0, 255, 0)) << "the overlap belongs to the sibling above";
  EXPECT_EQ(At(top, 30, 30), kBlue);
}

TEST_F(PaintTest, DrawingFollowsEveryChangeOfTheWindowsAround) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND below = Child("below", top, 0, 0, 60, 60, WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND above = Child("above", top, 40, 40, 60, 60, WS_VISIBLE | WS_CLIPSIBLINGS);
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  // Fills below's client area through a DC, then tells whether (50, 50) took the colour.
  COLORREF next = RGB(1, 0, 0);
  auto drawsAt5050 = [&] {
    next += 1;
    HDC dc = GetDC(below);
    HBRUSH b = CreateSolidBrush(next);
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, b);
    DeleteObject(b);
    ReleaseDC(below, dc);
    return At(top, 50, 50) == next;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool draws;
  } steps[] = {
      {"covered by the sibling above", [] {}, false},
      {"the sibling moved away", [&] { SetWindowPos(above, nullptr, 70, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, true},
      {"the sibling back", [&] { SetWindowPos(above, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, false},
      {"the sibling hidden", [&] { ShowWindow(above, SW_HIDE); }, true},
      {"the sibling shown", [&] { ShowWindow(above, SW_SHOW); }, false},
      {"below raised above it", [&] { SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, true},
      {"below lowered again", [&] { SetWindowPos(below, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, false},
      {"below no longer clips siblings",
       [&] { SetWindowLongPtr(below, GWL_STYLE, GetWindowLongPtr(below, GWL_STYLE) & ~WS_CLIPSIBLINGS); }, true},
      {"below clips them again",
       [&] { SetWindowLongPtr(below, GWL_STYLE, GetWindowLongPtr(below, GWL_STYLE) | WS_CLIPSIBLINGS); }, false},
      {"below shrunk", [&] { SetWindowPos(below, nullptr, 0, 0, 30, 30, SWP_NOMOVE | SWP_NOZORDER); }, false},
      {"below grown", [&] { SetWindowPos(below, nullptr, 0, 0, 60, 60, SWP_NOMOVE | SWP_NOZORDER); }, false},
      {"the sibling destroyed", [&] { DestroyWindow(above); }, true},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(drawsAt5050(), step.draws) << step.what;
  }
}

TEST_F(PaintTest, DefaultEraseUsesTheClassBrushAndGetDcDrawsAtTheClientOrigin) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND child = Child("child", top, 10, 10, 40, 40, WS_VISIBLE, WS_EX_CLIENTEDGE);
  Pump();
  EXPECT_EQ(At(top, 20, 20), GetSysColor(COLOR_WINDOW));
  HDC dc = GetDC(child);
  SetPixel(dc, 0, 0, kRed);
  SetPixel(dc, 100, 100, kRed);  // outside the child: clipped
  ReleaseDC(child, dc);
  EXPECT_EQ(At(top, 12, 12), kRed);
  EXPECT_NE(At(top, 99, 99), kRed);
  backend->presented.clear();
  FlushWindowUpdates();
  ASSERT_EQ(backend->presented.size(), 1u);
  EXPECT_EQ(backend->presented[0].first, top);
  const RECT p = backend->presented[0].second;
  EXPECT_TRUE(p.left <= 12 && p.top <= 12 && p.right > 12 && p.bottom > 12);
}

TEST_F(PaintTest, FrameInvalidationSendsNcPaintFirst) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND child = Child("child", top, 10, 10, 40, 40, WS_VISIBLE | WS_BORDER);
  Pump();
  log.Clear();
  RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(log.Filtered({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}),
            (Strings{"child:PAINT", "child:NCPAINT", "child:ERASEBKGND"}));
  EXPECT_EQ(At(top, 10, 10), GetSysColor(COLOR_WINDOWFRAME)) << "the default frame is drawn";
  log.Clear();
  InvalidateRect(child, nullptr, TRUE);
  Pump();
  EXPECT_TRUE(log.Filtered({WM_NCPAINT}).empty()) << "a client invalidation leaves the frame alone";
}

// A caption that changes (activation, title) draws the frame again and leaves the client's
// pixels alone: a client invalidated without an erase would have controls that draw no
// background of their own drawn over their earlier pixels.
TEST_F(PaintTest, ACaptionChangeRedrawsOnlyTheFrame) {
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  static const char kTitle[] = "new title";
  const Case cases[] = {{"activation", WM_NCACTIVATE, 1, 0},
                        {"deactivation", WM_NCACTIVATE, 0, 0},
                        {"title", WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTitle)}};
  HWND top = Top("top", 0, 0, 200, 150, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pump();
    log.Clear();
    DefWindowProc(top, c.msg, c.wParam, c.lParam);
    RECT r{};
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE)) << "the client is not invalidated";
    Pump();
    EXPECT_EQ(log.Filtered({WM_NCPAINT}), (Strings{"top:NCPAINT"}));
  }
}

TEST_F(PaintTest, GrowingInvalidatesOnlyTheUncoveredStripsUnlessTheClassRedraws) {
  struct Case {
    const char* cls;
    RECT expected;
  };
  for (const Case& c : {Case{"Logged", RECT{50, 0, 80, 60}}, Case{"Redraw", RECT{0, 0, 80, 60}}}) {
    HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND w = Child("w", top, 0, 0, 50, 60, WS_VISIBLE, 0, c.cls);
    PaintWith({});
    Pump();
    painted.clear();
    SetWindowPos(w, nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ASSERT_EQ(painted.size(), 1u) << c.cls;
    EXPECT_EQ(painted[0].who, "w");
    EXPECT_EQ(painted[0].rc, c.expected) << c.cls;
    DestroyWindow(top);
  }
}

TEST_F(PaintTest, HidingAChildExposesItsParent) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child("child", top, 10, 20, 30, 40);
  PaintWith({{top, kRed}, {child, kBlue}});
  Pump();
  painted.clear();
  log.Clear();
  ShowWindow(child, SW_HIDE);
  Pump();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].who, "top");
  EXPECT_EQ(painted[0].rc, (RECT{10, 20, 40, 60}));
  EXPECT_EQ(log.Filtered({WM_ERASEBKGND}), Strings{"top:ERASEBKGND"});
  EXPECT_FALSE(painted[0].erase) << "the class brush erased it already";
  EXPECT_EQ(At(top, 15, 25), kRed);
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredBand) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND list = Child("list", top, 0, 0, 50, 50);
  Pump();
  // Rows of distinct colours, one per 10 pixels.
  HDC dc = GetDC(list);
  for (int row = 0; row < 5; ++row) {
    HBRUSH b = CreateSolidBrush(RGB(row * 50, 0, 0));
    RECT r{0, row * 10, 50, row * 10 + 10};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ReleaseDC(list, dc);
  // An update pending in the scrolled area travels with the pixels.
  RECT pending{0, 40, 10, 45};
  InvalidateRect(list, &pending, FALSE);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  RECT ur;
  const int kind = ScrollWindowEx(list, 0, -10, nullptr, nullptr, update, &ur, SW_INVALIDATE);
  EXPECT_EQ(kind, SIMPLEREGION);
  EXPECT_EQ(ur, (RECT{0, 40, 50, 50}));
  EXPECT_EQ(At(top, 5, 5), RGB(50, 0, 0)) << "row 1 moved up into row 0";
  EXPECT_EQ(At(top, 5, 35), RGB(200, 0, 0));
  RECT u;
  GetUpdateRect(list, &u, FALSE);
  EXPECT_EQ(u, (RECT{0, 30, 50, 50}));
  DeleteObject(update);
}

TEST_F(PaintTest, ScrollingChildrenMovesThemWithTheirPixels) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND box = Child("box", top, 0, 0, 100, 100, WS_VISIBLE | WS_CLIPCHILDREN);
  HWND field = Child("field", box, 10, 50, 30, 10);
  PaintWith({{box, kRed}, {field, kBlue}});
  Pump();
  log.Clear();
  ScrollWindowEx(box, 0, -20, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  RECT r;
  GetWindowRect(field, &r);
  EXPECT_EQ(r, (RECT{10, 30, 40, 40}));
  EXPECT_EQ(log.Filtered({WM_MOVE}), Strings{"field:MOVE"});
  EXPECT_EQ(At(top, 15, 35), kBlue) << "the child's pixels moved with it";
  painted.clear();
  Pump();
  ASSERT_EQ(painted.size(), 1u) << "only the uncovered band is painted";
  EXPECT_EQ(painted[0].who, "box");
  EXPECT_EQ(painted[0].rc, (RECT{0, 80, 100, 100}));
}

}  // namespace

// A task that processes its messages by peeking alone (never waiting) still gets its
// windows painted and shown.
TEST_F(PaintTest, PeekingLoopsPaintAndPresentWhatWasInvalidated) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  PaintWith({{top, kRed}});
  Pump();
  backend->presented.clear();
  InvalidateRect(top, nullptr, FALSE);
  Pump();
  EXPECT_EQ(At(top, 50, 50), kRed);
  ASSERT_FALSE(backend->presented.empty());
  EXPECT_EQ(backend->presented.back().first, top);
}

// A resize by the window manager runs the program's own resize: the frame is drawn again
// at the new size, and a window without a sizing border keeps its size.
TEST_F(PaintTest, ResizingFromOutsideRedrawsTheFrameAndRespectsTheBorderStyle) {
  struct Case {
    const char* what;
    DWORD style;
    int width;  // after the native window was made 300 x 200
  };
  for (const Case& c : {Case{"sizable", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300},
                        Case{"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_VISIBLE, 200}}) {
    SCOPED_TRACE(c.what);
    HWND top = Top("top", 0, 0, 200, 150, c.style);
    Pump();
    const COLORREF rightBorder = At(top, 199, 100);
    log.Clear();
    InputNativeBounds(top, RECT{10, 10, 310, 210});
    Pump();
    RECT r{};
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, c.width);
    if (c.width == 300) {
      EXPECT_EQ(log.Filtered({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_NCPAINT}),
                (Strings{"top:POSCHANGING", "top:NCCALCSIZE", "top:POSCHANGED", "top:NCPAINT"}));
      // The caption and the right border run to the new edge (left of its buttons); the old edge is caption.
      EXPECT_EQ(At(top, 220, 10), At(top, 100, 10)) << "caption at the new width";
      EXPECT_EQ(At(top, 199, 10), At(top, 100, 10)) << "no old border left in the caption";
      EXPECT_EQ(At(top, 299, 100), rightBorder) << "the right border at the new edge";
    }
    DestroyWindow(top);
  }
}

// A child cut to a triangle (its right angle at the bottom right) over a parent, with and
// without WS_CLIPCHILDREN: the child shows and takes the press only inside the triangle;
// outside it the parent's pixels show and the parent takes the press. Taking the shape
// away gives the child its whole square again.
TEST_F(PaintTest, AWindowRegionLimitsWhatTheWindowShowsAndWhereTheMouseFindsIt) {
  for (DWORD clip : {DWORD{0}, WS_CLIPCHILDREN}) {
    SCOPED_TRACE(clip ? "parent clips children" : "parent draws over children");
    HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE | clip);
    HWND tri = Child("tri", top, 50, 50, 20, 20);
    PaintWith({{top, kRed}, {tri, kBlue}});
    Pump();
    const POINT corner[] = {{0, 20}, {20, 20}, {20, 0}};
    ASSERT_TRUE(SetWindowRgn(tri, CreatePolygonRgn(corner, 3, WINDING), TRUE));
    Pump();
    const POINT inside{67, 67}, outside{52, 52};
    EXPECT_EQ(At(top, inside.x, inside.y), kBlue);
    EXPECT_EQ(At(top, outside.x, outside.y), kRed) << "the parent shows outside the triangle";
    EXPECT_EQ(WindowFromPoint(inside), tri);
    EXPECT_EQ(WindowFromPoint(outside), top);
    EXPECT_EQ(ChildWindowFromPoint(top, outside), top);
    log.Clear();
    InputMouseButton(MouseButton::Left, true, outside);
    InputMouseButton(MouseButton::Left, false, outside);
    InputMouseButton(MouseButton::Left, true, inside);
    InputMouseButton(MouseButton::Left, false, inside);
    Pump();
    EXPECT_EQ(log.Filtered({WM_LBUTTONDOWN}), (Strings{"top:LBUTTONDOWN", "tri:LBUTTONDOWN"}));
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(tri, copy), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(copy, 18, 18));
    EXPECT_FALSE(PtInRegion(copy, 2, 2));

    // Drawing through the window's own DC stays inside the shape too.
    HDC dc = GetDC(tri);
    RECT all{0, 0, 20, 20};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &all, green);
    DeleteObject(green);
    ReleaseDC(tri, dc);
    EXPECT_EQ(At(top, outside.x, outside.y), kRed);
    EXPECT_EQ(At(top, inside.x, inside.y), RGB(0, 255, 0));

    ASSERT_TRUE(SetWindowRgn(tri, nullptr, TRUE));
    Pump();
    EXPECT_EQ(At(top, outside.x, outside.y), kBlue) << "the whole square is the child's again";
    EXPECT_EQ(WindowFromPoint(outside), tri);
    EXPECT_EQ(GetWindowRgn(tri, copy), ERROR_REGION);
    DeleteObject(copy);
    DestroyWindow(top);
  }
}

// A shaped top-level window: the backend cuts its native window to the shape, and a point
// outside the shape finds the window below.
TEST_F(PaintTest, AShapedTopLevelWindowLetsTheWindowBelowTakeThePointOutsideItsShape) {
  HWND below = Top("below", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND over = Top("over", 0, 0, 40, 40, WS_POPUP | WS_VISIBLE);
  ASSERT_TRUE(SetWindowRgn(over, CreateRectRgn(0, 0, 20, 20), FALSE));
  ASSERT_EQ(backend->shapes.count(over), 1u);
  EXPECT_EQ(backend->shapes[over], Region(RECT{0, 0, 20, 20}));
  EXPECT_EQ(WindowFromPoint(POINT{10, 10}), over);
  EXPECT_EQ(WindowFromPoint(POINT{30, 30}), below);
  ASSERT_TRUE(SetWindowRgn(over, nullptr, FALSE));
  EXPECT_EQ(backend->shapes.count(over), 0u);
  EXPECT_EQ(WindowFromPoint(POINT{30, 30}), over);
}

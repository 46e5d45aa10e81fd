// Windows: creation and destruction order, the tree and Z order, procedures and
// subclassing, window longs, properties and text, geometry with SetWindowPos and the
// non-client area, coordinates and hit-testing.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/gdi/gdi.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

class WindowTest : public UiTest {};

TEST_F(WindowTest, CreationSendsTheClassicSequence) {
  HWND top = Top("top", 10, 20, 200, 100, WS_POPUP | WS_VISIBLE);
  const std::vector<UINT> watch{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_PARENTNOTIFY};
  EXPECT_EQ(log.Filtered(watch),
            (Strings{"?:GETMINMAXINFO", "?:NCCREATE", "?:NCCALCSIZE", "?:CREATE", "?:SIZE", "?:MOVE", "?:SHOWWINDOW",
                     "?:POSCHANGING", "?:POSCHANGED"}));
  log.Clear();
  HWND child = Child("child", top, 5, 5, 50, 20);
  EXPECT_EQ(log.Filtered(watch),
            (Strings{"?:NCCREATE", "?:NCCALCSIZE", "?:CREATE", "?:SIZE", "?:MOVE", "top:PARENTNOTIFY", "?:SHOWWINDOW",
                     "?:POSCHANGING", "?:POSCHANGED"}));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(GetWindowTextString(child), "child");
  EXPECT_EQ(backend->created, std::vector<HWND>{top});  // only top-level windows are native
}

TEST_F(WindowTest, FailedCreateDestroysTheWindow) {
  handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_EQ(Top("x", 0, 0, 10, 10), nullptr);
  const auto seen = log.Filtered({WM_DESTROY, WM_NCDESTROY});
  EXPECT_EQ(seen, (Strings{"?:DESTROY", "?:NCDESTROY"}));
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, 0, nullptr), nullptr);
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND a = Child("a", top, 0, 0, 10, 10);
  HWND a1 = Child("a1", a, 0, 0, 5, 5);
  HWND b = Child("b", top, 20, 0, 10, 10);
  PostMessage(a1, WM_USER, 0, 0);
  log.Clear();
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(log.Filtered({WM_DESTROY, WM_NCDESTROY}),
            (Strings{"top:DESTROY", "a:DESTROY", "a1:DESTROY", "b:DESTROY", "a1:NCDESTROY", "a:NCDESTROY",
                     "b:NCDESTROY", "top:NCDESTROY"}));
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE)) << "messages of destroyed windows are dropped";
  EXPECT_EQ(backend->destroyed, std::vector<HWND>{top});
}

TEST_F(WindowTest, DestroyingTheOwnerDestroysOwnedWindowsFirst) {
  HWND owner = Top("owner", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND popup = Top("popup", 10, 10, 50, 50, WS_POPUP | WS_VISIBLE, 0, "Logged", owner);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  EXPECT_EQ(GetParent(popup), owner);
  log.Clear();
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(log.Filtered({WM_DESTROY}), (Strings{"popup:DESTROY", "owner:DESTROY"}));
}

TEST_F(WindowTest, ChildrenStackInCreationOrderAndMoveInZOrder) {
  HWND top = Top("top", 0, 0, 100, 100);
  HWND a = Child("a", top, 0, 0, 10, 10);
  HWND b = Child("b", top, 0, 0, 10, 10);
  HWND c = Child("c", top, 0, 0, 10, 10);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  SetWindowPos(c, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);

  std::vector<HWND> order;
  HWND inner = Child("inner", b, 0, 0, 5, 5);
  EnumChildWindows(top, [&](HWND h) {
    order.push_back(h);
    return TRUE;
  });
  EXPECT_EQ(order, (std::vector<HWND>{b, inner, c, a}));
  EXPECT_TRUE(IsChild(top, inner));
  EXPECT_FALSE(IsChild(a, inner));
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), top);

  HWND other = Top("other", 0, 0, 50, 50);
  EXPECT_EQ(SetParent(b, other), top);
  EXPECT_TRUE(IsChild(other, inner));
  EXPECT_EQ(SetParent(other, inner), nullptr) << "a window cannot move under its own descendant";
}

TEST_F(WindowTest, TopmostWindowsStayAboveOthers) {
  HWND a = Top("a", 0, 0, 10, 10, WS_POPUP, WS_EX_TOPMOST);
  HWND b = Top("b", 0, 0, 10, 10);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), b);
  EXPECT_TRUE(GetWindowLongPtr(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowTest, SubclassingChainsThroughCallWindowProc) {
  HWND w = Top("w", 0, 0, 10, 10);
  std::vector<std::string> calls;
  WNDPROC original = static_cast<WNDPROC>(GetWindowLongPtr(w, GWLP_WNDPROC));
  WNDPROC first{}, second{};
  WNDPROC outer = MakeWindowProc([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER) calls.push_back("outer");
    return CallWindowProc(first, h, m, wp, lp) + (m == WM_USER ? 100 : 0);
  });
  WNDPROC inner = MakeWindowProc([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER) calls.push_back("inner");
    return CallWindowProc(second, h, m, wp, lp) + (m == WM_USER ? 10 : 0);
  });
  handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER) return false;
    calls.push_back("class");
    *r = 1;
    return true;
  };
  second = static_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, static_cast<LONG_PTR>(inner)));
  first = static_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, static_cast<LONG_PTR>(outer)));
  EXPECT_EQ(second, original);
  EXPECT_EQ(first, inner);
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 111);
  EXPECT_EQ(calls, (Strings{"outer", "inner", "class"}));

  // Unhooking in reverse order restores the class procedure.
  SetWindowLongPtr(w, GWLP_WNDPROC, static_cast<LONG_PTR>(first));
  SetWindowLongPtr(w, GWLP_WNDPROC, static_cast<LONG_PTR>(second));
  calls.clear();
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 1);
  EXPECT_EQ(calls, Strings{"class"});
  FreeWindowProc(outer);
  FreeWindowProc(inner);
  EXPECT_EQ(CallWindowProc(outer, w, WM_USER, 0, 0), 0) << "a freed procedure answers nothing";
}

TEST_F(WindowTest, WindowLongsPropertiesAndExtraBytes) {
  HWND w = Top("w", 0, 0, 10, 10);
  EXPECT_EQ(SetWindowLongPtr(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 1234);
  SetWindowLongPtr(w, 8, -7);
  EXPECT_EQ(GetWindowLongPtr(w, 8), -7);
  EXPECT_EQ(GetWindowLongPtr(w, 12), 0) << "an offset past the extra bytes reads nothing";
  int value = 0;
  EXPECT_TRUE(SetProp(w, "Owner", &value));
  EXPECT_EQ(GetProp(w, "OWNER"), &value) << "property names compare without case";
  EXPECT_EQ(RemoveProp(w, "owner"), &value);
  EXPECT_EQ(GetProp(w, "Owner"), nullptr);
  log.Clear();
  SetWindowLongPtr(w, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_BORDER | WS_VISIBLE));
  EXPECT_EQ(log.Filtered({WM_STYLECHANGING, WM_STYLECHANGED}).size(), 2u);
  EXPECT_FALSE(IsWindowVisible(w)) << "visibility is not set through the style long";
  char name[16];
  EXPECT_EQ(GetClassName(w, name, sizeof name), 6);
  EXPECT_STREQ(name, "Logged");
}

TEST_F(WindowTest, WindowTextIsNeverCutInsideADoubleByteCharacter) {
  HWND w = Top("w", 0, 0, 10, 10);
  SetWindowText(w, "ab邮址");  // 2 ASCII bytes and two GBK pairs
  EXPECT_EQ(GetWindowTextLength(w), 6);
  struct Case {
    int buffer;
    const char* expected;
  };
  for (const Case& c : {Case{7, "ab邮址"}, Case{6, "ab邮"}, Case{5, "ab邮"}, Case{4, "ab"}, Case{3, "ab"}, Case{1, ""}}) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    const int n = GetWindowText(w, buf, c.buffer);
    EXPECT_STREQ(buf, c.expected) << "buffer " << c.buffer;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
  }
}

// A width x height icon of one colour whose mask leaves the top-right pixel transparent.
HICON MakeIcon(int width, int height, std::uint32_t rgb) {
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width * height), rgb);
  std::vector<BYTE> maskBits(static_cast<size_t>(2 * height), 0);  // rows of 16 bits, 1 = white
  maskBits[0] = static_cast<BYTE>(0x80 >> (width - 1));
  HBITMAP color = CreateBitmap(width, height, 1, 32, pixels.data());
  HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
  ICONINFO info;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

LRESULT SetIcon(HWND w, WPARAM which, HICON icon) {
  return SendMessage(w, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
}
HICON GetIcon(HWND w, WPARAM which) { return reinterpret_cast<HICON>(SendMessage(w, WM_GETICON, which, 0)); }

TEST_F(WindowTest, WindowsKeepTheirBigAndSmallIconsAndShowThemNatively) {
  HICON big = MakeIcon(3, 2, 0xFF0000), small = MakeIcon(2, 2, 0x0000FF), other = MakeIcon(2, 1, 0x00FF00);
  ASSERT_NE(big, nullptr);
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
  ASSERT_TRUE(GetIconPixels(big, &width, &height, &argb));
  EXPECT_EQ(argb, (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFF0000, 0, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}))
      << "transparent where the mask is set";

  HWND w = Top("w", 0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
  HWND child = Child("child", w, 0, 0, 10, 10);
  auto shown = [&](bool smallOne) {  // the colour and width of an icon the native window shows
    const NativeIcon& n = smallOne ? backend->nativeIcons[w].first : backend->nativeIcons[w].second;
    return n.argb.empty() ? std::pair<std::uint32_t, int>{0, 0} : std::pair<std::uint32_t, int>{n.argb[0], n.width};
  };
  using Shown = std::pair<std::uint32_t, int>;
  struct Step {
    const char* what;
    WPARAM which;
    HICON icon;
    HICON answer;  // the icon replaced
    HICON bigNow, smallNow, small2Now;
    Shown nativeSmall, nativeBig;
  };
  const Step steps[] = {
      {"big first: it stands in for the small one", ICON_BIG, big, nullptr, big, nullptr, big,
       {0xFFFF0000, 3}, {0xFFFF0000, 3}},
      {"a small one of its own", ICON_SMALL, small, nullptr, big, small, small, {0xFF0000FF, 2}, {0xFFFF0000, 3}},
      {"replacing answers the old one", ICON_BIG, other, big, other, small, small, {0xFF0000FF, 2}, {0xFF00FF00, 2}},
      {"not an icon kind: nothing changes", 7, big, nullptr, other, small, small, {0xFF0000FF, 2}, {0xFF00FF00, 2}},
      {"removing the small one", ICON_SMALL, nullptr, small, other, nullptr, other, {0xFF00FF00, 2}, {0xFF00FF00, 2}},
      {"removing the last one leaves none", ICON_BIG, nullptr, other, nullptr, nullptr, nullptr, {0, 0}, {0, 0}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(reinterpret_cast<HICON>(SetIcon(w, s.which, s.icon)), s.answer) << s.what;
    EXPECT_EQ(GetIcon(w, ICON_BIG), s.bigNow) << s.what;
    EXPECT_EQ(GetIcon(w, ICON_SMALL), s.smallNow) << s.what;
    EXPECT_EQ(GetIcon(w, ICON_SMALL2), s.small2Now) << s.what;
    EXPECT_EQ(shown(true), s.nativeSmall) << s.what;
    EXPECT_EQ(shown(false), s.nativeBig) << s.what;
  }

  // A child window keeps an icon too, but has no native window to show it.
  EXPECT_EQ(SetIcon(child, ICON_BIG, big), 0);
  EXPECT_EQ(GetIcon(child, ICON_BIG), big);
  EXPECT_EQ(backend->nativeIcons.count(child), 0u);
  SetParent(child, nullptr);  // made top-level: its native window shows the icon it kept
  ASSERT_EQ(backend->nativeIcons.count(child), 1u);
  EXPECT_EQ(backend->nativeIcons[child].second.width, 3);
  for (HICON icon : {big, small, other}) EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(big)) << "an icon is freed once";
  EXPECT_FALSE(GetIconPixels(big, &width, &height, &argb));
}

struct FrameCase {
  const char* name;
  DWORD style;
  DWORD ex;
  RECT client;  // window coordinates of the client area of a 100 x 80 window
};

TEST_F(WindowTest, NonClientAreaFollowsStyles) {
  HWND top = Top("top", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  const FrameCase cases[] = {
      {"plain", 0, 0, {0, 0, 100, 80}},
      {"border", WS_BORDER, 0, {1, 1, 99, 79}},
      {"client edge", 0, WS_EX_CLIENTEDGE, {2, 2, 98, 78}},
      {"border and edge", WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 97, 77}},
      {"vertical bar", WS_VSCROLL, 0, {0, 0, 84, 80}},
      {"both bars in an edge", WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, {2, 2, 82, 62}},
      {"left bar", WS_VSCROLL, WS_EX_LEFTSCROLLBAR, {16, 0, 100, 80}},
      {"caption", WS_CAPTION, 0, {3, 22, 97, 77}},
      {"tool caption", WS_CAPTION, WS_EX_TOOLWINDOW, {3, 18, 97, 77}},
      {"sizing frame", WS_THICKFRAME, 0, {4, 4, 96, 76}},
      {"static edge", 0, WS_EX_STATICEDGE, {1, 1, 99, 79}},
  };
  for (const FrameCase& c : cases) {
    HWND w = Child(c.name, top, 10, 10, 100, 80, WS_VISIBLE | c.style, c.ex);
    RECT wr, cr;
    GetWindowRect(w, &wr);
    GetClientRect(w, &cr);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    const RECT got{origin.x - wr.left, origin.y - wr.top, origin.x - wr.left + cr.right, origin.y - wr.top + cr.bottom};
    EXPECT_EQ(got, c.client) << c.name;
    // AdjustWindowRectEx is the inverse for the frame (scroll bars excluded, as classic).
    RECT adj{0, 0, cr.right, cr.bottom};
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
      AdjustWindowRectEx(&adj, c.style, FALSE, c.ex);
      EXPECT_EQ(adj.right - adj.left, 100) << c.name;
      EXPECT_EQ(adj.bottom - adj.top, 80) << c.name;
    }
    DestroyWindow(w);
  }
}

TEST_F(WindowTest, SetWindowPosLetsChangingAdjustAndReportsMoveAndSize) {
  HWND top = Top("top", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND w = Child("w", top, 10, 10, 100, 80, WS_VISIBLE | WS_BORDER);
  handler = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_WINDOWPOSCHANGING) {
      auto* wp = reinterpret_cast<WINDOWPOS*>(l);
      if (!(wp->flags & SWP_NOSIZE)) wp->cx = std::min(wp->cx, 150);  // a maximum width
    }
    return false;
  };
  log.Clear();
  SetWindowPos(w, nullptr, 20, 30, 500, 60, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{20, 30, 170, 90}));
  EXPECT_EQ(log.Filtered({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
            (Strings{"w:POSCHANGING", "w:NCCALCSIZE", "w:POSCHANGED", "w:MOVE", "w:SIZE"}));
  const Entry& size = log.entries[log.entries.size() - 1];
  EXPECT_EQ(LOWORD(size.lParam), 148);  // client width inside the border
  EXPECT_EQ(HIWORD(size.lParam), 58);
  const Entry& move = log.entries[log.entries.size() - 2];
  EXPECT_EQ(GET_X_LPARAM(move.lParam), 21);  // client origin in the parent's client area
  EXPECT_EQ(GET_Y_LPARAM(move.lParam), 31);

  // A move alone reports no size; a style change shows only after SWP_FRAMECHANGED.
  log.Clear();
  MoveWindow(w, 0, 0, 150, 60, TRUE);
  EXPECT_EQ(log.Filtered({WM_MOVE, WM_SIZE}), Strings{"w:MOVE"});
  SetWindowLongPtr(w, GWL_STYLE, GetWindowLongPtr(w, GWL_STYLE) | WS_VSCROLL);
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 148);
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 132);
}

TEST_F(WindowTest, ShowAndHideReportVisibility) {
  HWND top = Top("top", 0, 0, 100, 100, WS_POPUP);
  HWND child = Child("child", top, 0, 0, 10, 10);
  EXPECT_FALSE(IsWindowVisible(child)) << "a visible child of a hidden parent is not visible";
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  log.Clear();
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(log.Filtered({WM_SHOWWINDOW}).empty()) << "showing a shown window sends no WM_SHOWWINDOW";
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(WindowTest, CoordinatesMapThroughFramesAndParents) {
  HWND top = Top("top", 100, 50, 300, 200, WS_POPUP | WS_VISIBLE | WS_BORDER);
  HWND panel = Child("panel", top, 10, 20, 150, 100, WS_VISIBLE, WS_EX_CLIENTEDGE);
  POINT p{0, 0};
  ClientToScreen(panel, &p);
  EXPECT_EQ(p, Pt(100 + 1 + 10 + 2, 50 + 1 + 20 + 2));
  ScreenToClient(top, &p);
  EXPECT_EQ(p, Pt(12, 22));
  POINT pts[2] = {{0, 0}, {5, 5}};
  MapWindowPoints(panel, top, pts, 2);
  EXPECT_EQ(pts[1], Pt(17, 27));
  MapWindowPoints(top, nullptr, pts, 1);
  EXPECT_EQ(pts[0], Pt(113, 73));
}

TEST_F(WindowTest, WindowFromPointSkipsHiddenAndDisabledChildren) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND under = Child("under", top, 10, 10, 100, 100);
  HWND over = Child("over", top, 10, 10, 50, 50);
  SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(Pt(20, 20)), over);
  EnableWindow(over, FALSE);
  EXPECT_EQ(WindowFromPoint(Pt(20, 20)), under) << "a disabled child passes the point to the one below";
  ShowWindow(under, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(Pt(20, 20)), top);
  EXPECT_EQ(WindowFromPoint(Pt(500, 500)), nullptr);
  EXPECT_EQ(ChildWindowFromPoint(top, Pt(20, 20)), over);
  EXPECT_EQ(ChildWindowFromPointEx(top, Pt(20, 20), CWP_SKIPDISABLED | CWP_SKIPINVISIBLE), top);
}

TEST_F(WindowTest, WindowFromPointGoesThroughALayeredTransparentWindow) {
  HWND below = Top("below", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND overlay = Top("overlay", 10, 10, 50, 50, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
  EXPECT_EQ(WindowFromPoint(Pt(20, 20)), overlay) << "layered alone still takes the point";
  SetWindowLongPtr(overlay, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST);
  EXPECT_EQ(WindowFromPoint(Pt(20, 20)), below);
  SetWindowLongPtr(overlay, GWL_EXSTYLE, WS_EX_TRANSPARENT | WS_EX_TOPMOST);
  EXPECT_EQ(WindowFromPoint(Pt(20, 20)), overlay) << "transparent alone still takes the point";
}

// Found as the mouse finds it: a window answering HTTRANSPARENT (a hint window over a cell,
// a child over its parent) passes the point on to the window beneath.
TEST_F(WindowTest, WindowFromPointGoesThroughAWindowThatAnswersTransparent) {
  HWND below = Top("below", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND cell = Child("cell", below, 10, 10, 100, 100);
  HWND hint = Top("hint", 15, 15, 80, 20, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
  HWND group = Child("group", cell, 0, 40, 60, 40);
  EXPECT_EQ(WindowFromPoint(Pt(20, 20)), hint);
  EXPECT_EQ(WindowFromPoint(Pt(20, 60)), group);
  handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if ((h == hint || h == group) && m == WM_NCHITTEST) {
      *r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  EXPECT_EQ(WindowFromPoint(Pt(20, 20)), cell) << "through the hint to the child under it";
  EXPECT_EQ(WindowFromPoint(Pt(20, 60)), cell) << "through a transparent child to its parent";
  handler = nullptr;
}

}  // namespace

// The default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

namespace {

// The caption shows a new state or title: only the frame is drawn again. The client area
// keeps its pixels; invalidating it without an erase would have transparent controls drawn
// over their own earlier pixels.
void RedrawCaption(HWND hwnd, const WindowObject* w) {
  if ((w->style & WS_CAPTION) != WS_CAPTION) return;
  Region frame(RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)});
  frame.Subtract(w->client);
  InvalidateWindowRegion(hwnd, frame, false, true, false);
}

// Copies text into a caller's buffer of size bytes (terminator included) without cutting a
// double-byte character in half. Returns the bytes copied.
LRESULT CopyText(const AnsiString& text, WPARAM size, char* buffer) {
  if (buffer == nullptr || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
  if (n < text.size()) {
    // Step through whole characters so the cut falls between two of them.
    size_t i = 0;
    while (i < n) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      const size_t len = (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
      if (i + len > n) break;
      i += len;
    }
    n = i;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT DefSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  // A parent may decide the cursor for its children.
  if (w->parent != nullptr && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return 1;
  if ((w = Live(hwnd)) == nullptr) return 0;
  const auto hit = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  switch (hit) {
    case HTCLIENT:
      if (w->cls->cursor != nullptr) SetCursor(w->cls->cursor);
      return 0;
    case HTLEFT:
    case HTRIGHT:
      SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
      return 1;
    case HTTOP:
    case HTBOTTOM:
      SetCursor(LoadCursor(nullptr, IDC_SIZENS));
      return 1;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
      return 1;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      SetCursor(LoadCursor(nullptr, IDC_SIZENESW));
      return 1;
    case HTERROR:
      return 0;
    default:
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return 0;
  }
}

}  // namespace

// Default handling:
//   WM_NCCREATE takes the window text from CREATESTRUCT; WM_NCCALCSIZE computes the client
//   area from the styles; WM_NCHITTEST hit-tests frame, caption, scroll bars and client;
//   WM_NCPAINT draws the frame; WM_NCACTIVATE redraws the caption; WM_PAINT validates via
//   BeginPaint/EndPaint; WM_ERASEBKGND fills with the class brush; WM_SETTEXT, WM_GETTEXT,
//   WM_GETTEXTLENGTH keep the text; WM_SETICON and WM_GETICON keep the big and small icons
//   (shown on the native window); WM_CLOSE destroys; WM_SYSCOMMAND SC_CLOSE closes;
//   WM_SETCURSOR asks the parent, then uses the class cursor; WM_MOUSEACTIVATE asks the
//   parent, else activates (not WS_EX_NOACTIVATE windows); WM_ACTIVATE focuses the window;
//   WM_MOUSEWHEEL goes to the parent; WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE;
//   WM_CANCELMODE releases the capture; WM_NCLBUTTONDOWN operates the scroll bars and the
//   caption's buttons (close, maximise or restore, minimise: a press tracks the button, the
//   release over it sends its WM_SYSCOMMAND) and the system menu's icon (SC_MOUSEMENU);
//   WM_NCLBUTTONDBLCLK on the caption maximises or restores; WM_SETREDRAW turns WS_VISIBLE on and off without redrawing.
namespace {
ContextMenuHandler& ContextMenuHook() {
  static ContextMenuHandler handler = nullptr;
  return handler;
}

bool IsInputMessage(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
         (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// Moves a top-level window with the mouse where no window manager does it: the window
// follows the cursor from the press at start (screen) until the left button comes up, the
// capture is lost or Escape puts it back.
void MoveLoop(HWND hwnd, POINT start) {
  RECT origin{};
  if (!GetWindowRect(hwnd, &origin)) return;
  SetCapture(hwnd);
  MSG msg;
  while (GetCapture() == hwnd) {
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that ends the program
      break;
    }
    const DWORD pos = GetMessagePos();
    const POINT p{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      SetWindowPos(hwnd, nullptr, origin.left + p.x - start.x, origin.top + p.y - start.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (msg.message == WM_LBUTTONUP) break;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      SetWindowPos(hwnd, nullptr, origin.left, origin.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    } else if (!IsInputMessage(msg.message)) {
      DispatchMessage(&msg);  // paints, timers and posted messages go on; other input is dropped
    }
  }
  if (GetCapture() == hwnd) ReleaseCapture();
}
}  // namespace

void SetContextMenuHandler(ContextMenuHandler handler) { ContextMenuHook() = handler; }

namespace {
SystemMenuHandler& SystemMenuHook() {
  static SystemMenuHandler handler = nullptr;
  return handler;
}

// Shows the system menu below the caption's left end and carries out what was chosen.
void RunSystemMenu(HWND hwnd) {
  if (SystemMenuHook() == nullptr) return;
  RECT r{};
  GetWindowRect(hwnd, &r);
  const WindowObject* w = Live(hwnd);
  const int f = FrameInset(w->style, w->exStyle);
  const WPARAM chosen = SystemMenuHook()(hwnd, POINT{r.left + f, r.top + f + CaptionHeight(w->style, w->exStyle)});
  if (chosen != 0 && IsWindow(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, chosen, 0);
}

// Sizes a top-level window by its bottom-right corner with the mouse where no window manager
// does it: from the pointer's place at start until a click, the capture is lost or Escape
// puts it back.
void SizeLoop(HWND hwnd, POINT start) {
  RECT origin{};
  if (!GetWindowRect(hwnd, &origin)) return;
  SetCapture(hwnd);
  MSG msg;
  while (GetCapture() == hwnd) {
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    const DWORD pos = GetMessagePos();
    const POINT p{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      SetWindowPos(hwnd, nullptr, 0, 0, std::max<LONG>(1, RectWidth(origin) + p.x - start.x),
                   std::max<LONG>(1, RectHeight(origin) + p.y - start.y), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (msg.message == WM_LBUTTONUP) break;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      SetWindowPos(hwnd, nullptr, 0, 0, RectWidth(origin), RectHeight(origin), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
      break;
    } else if (!IsInputMessage(msg.message)) {
      DispatchMessage(&msg);
    }
  }
  if (GetCapture() == hwnd) ReleaseCapture();
}
}  // namespace

void SetSystemMenuHandler(SystemMenuHandler handler) { SystemMenuHook() = handler; }

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs != nullptr && cs->lpszName != nullptr) w->text = cs->lpszName;
      return 1;
    }
    case WM_NCCALCSIZE: {
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (r != nullptr) *r = DefaultClientRect(w->style, w->exStyle, *r);
      return 0;
    }
    case WM_NCHITTEST:
      return DefaultHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
      DefaultNcPaint(hwnd, reinterpret_cast<HRGN>(wParam));
      return 0;
    case WM_NCACTIVATE:
      RedrawCaption(hwnd, w);
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      if (w->cls->background == nullptr) return 0;
      DefaultEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      w->text = text ? text : "";
      if (w->parent == nullptr && w->nativeCreated) {
        CurrentBackend().SetNativeTitle(hwnd, AnsiToWide(w->text));
      }
      RedrawCaption(hwnd, w);
      return 1;
    }
    case WM_SETICON: {
      // The window keeps the handle (the caller still owns the icon) and answers the one
      // it replaces.
      HICON* slot = wParam == ICON_BIG ? &w->iconBig : wParam == ICON_SMALL ? &w->iconSmall : nullptr;
      if (slot == nullptr) return 0;
      HICON old = *slot;
      *slot = reinterpret_cast<HICON>(lParam);
      ShowNativeIcons(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(w->iconBig);
      if (wParam == ICON_SMALL) return reinterpret_cast<LRESULT>(w->iconSmall);
      if (wParam == ICON_SMALL2) return reinterpret_cast<LRESULT>(w->iconSmall != nullptr ? w->iconSmall : w->iconBig);
      return 0;
    case WM_GETTEXT:
      return CopyText(w->text, wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) ShowWindow(hwnd, SW_MAXIMIZE);
      if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hwnd, SW_RESTORE);
      if ((wParam & 0xFFF0) == SC_MOVE && w->parent == nullptr && !CurrentBackend().BeginNativeMove(hwnd)) {
        MoveLoop(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      }
      if ((wParam & 0xFFF0) == SC_SIZE && w->parent == nullptr && (w->style & WS_THICKFRAME)) {
        POINT cursor{};
        GetCursorPos(&cursor);
        SizeLoop(hwnd, cursor);
      }
      if (((wParam & 0xFFF0) == SC_MOUSEMENU || (wParam & 0xFFF0) == SC_KEYMENU) && w->parent == nullptr &&
          (w->style & WS_SYSMENU)) {
        RunSystemMenu(hwnd);
      }
      return 0;
    case WM_SETCURSOR:
      return DefSetCursor(hwnd, wParam, lParam);
    case WM_MOUSEACTIVATE: {
      if (w->parent != nullptr) {
        if (LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
        if ((w = Live(hwnd)) == nullptr) return MA_NOACTIVATE;
      }
      HWND top = TopLevelOf(hwnd);
      WindowObject* tw = Live(top);
      return (tw && (tw->exStyle & WS_EX_NOACTIVATE)) ? MA_NOACTIVATE : MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEWHEEL:
      if (w->parent != nullptr) return SendMessage(w->parent, msg, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                  MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_APPS) SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(0xFFFF, 0xFFFF));
      return 0;
    case WM_CONTEXTMENU:
      if (ContextMenuHook() != nullptr && ContextMenuHook()(hwnd, lParam)) return 0;
      if (IsWindow(hwnd) && w->parent != nullptr && (w->style & WS_CHILD)) return SendMessage(w->parent, msg, wParam, lParam);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      constexpr UINT noClientSize = 0x0800, noClientMove = 0x1000;
      if (wp && !(wp->flags & noClientMove)) {
        const int x = w->rect.left + w->client.left, y = w->rect.top + w->client.top;
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        if ((w = Live(hwnd)) == nullptr) return 0;
      }
      if (wp && !(wp->flags & noClientSize)) {
        const WPARAM kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind,
                    MAKELPARAM(static_cast<WORD>(RectWidth(w->client)), static_cast<WORD>(RectHeight(w->client))));
      }
      return 0;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_NCLBUTTONDOWN: {
      const LRESULT hit = static_cast<LRESULT>(wParam);
      if (hit == HTVSCROLL || hit == HTHSCROLL) {
        TrackWindowScrollBar(hwnd, hit, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      } else if (hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON) {
        if (TrackCaptionButton(hwnd, hit)) {
          const WPARAM command = hit == HTCLOSE ? SC_CLOSE
                                 : hit == HTMINBUTTON ? SC_MINIMIZE
                                 : IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
          SendMessage(hwnd, WM_SYSCOMMAND, command, lParam);
        }
      } else if (w->parent == nullptr && hit == HTSYSMENU) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lParam);
      } else if (w->parent == nullptr && hit == HTCAPTION) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      } else if (w->parent == nullptr && hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        CurrentBackend().BeginNativeResize(hwnd, hit);
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      // A double click on the caption maximises or restores; one on the system menu's icon closes.
      if (w->parent == nullptr && static_cast<LRESULT>(wParam) == HTCAPTION && (w->style & WS_MAXIMIZEBOX) &&
          (w->style & WS_SYSMENU)) {
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      } else if (w->parent == nullptr && static_cast<LRESULT>(wParam) == HTSYSMENU) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      } else if (wParam == HTCLOSE || wParam == HTMINBUTTON || wParam == HTMAXBUTTON) {
        // A quick second click on a button (maximise, then restore) is a click like the first.
        return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
      }
      return 0;
    case WM_SETREDRAW:
      if (wParam) {
        w->style |= WS_VISIBLE;
      } else {
        w->style &= ~WS_VISIBLE;
      }
      LayoutChanged();
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT) && w->parent == nullptr) {
        PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SHOWWINDOW:
    case WM_GETDLGCODE:
    case WM_GETMINMAXINFO:
    default:
      return 0;
  }
}

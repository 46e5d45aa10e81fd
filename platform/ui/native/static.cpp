#include "platform/ui/native/static.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/message_loop.h"

namespace {

std::unordered_map<HWND, HFONT>& StaticFonts() {
  static std::unordered_map<HWND, HFONT> fonts;
  return fonts;
}

void Notify(HWND hwnd, WORD code) {
  if (HWND parent = GetParent(hwnd))
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
                reinterpret_cast<LPARAM>(hwnd));
}

void PaintStatic(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  const DWORD kind = style & SS_TYPEMASK;
  auto fill = [&](int color) { FillRect(dc, &client, GetSysColorBrush(color)); };
  auto frame = [&](int color) { FrameRect(dc, &client, GetSysColorBrush(color)); };
  switch (kind) {
    case SS_BLACKRECT: fill(COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: fill(COLOR_BACKGROUND); return;
    case SS_WHITERECT: fill(COLOR_WINDOW); return;
    case SS_BLACKFRAME: frame(COLOR_WINDOWFRAME); return;
    case SS_GRAYFRAME: frame(COLOR_BACKGROUND); return;
    case SS_WHITEFRAME: frame(COLOR_WINDOW); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT); return;
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = client;
      if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    default: break;
  }
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(hwnd))
    brush = reinterpret_cast<HBRUSH>(
        SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (brush == nullptr) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    brush = GetSysColorBrush(COLOR_BTNFACE);
  }
  FillRect(dc, &client, brush);
  const AnsiString text = GetWindowTextString(hwnd);
  if (text.empty()) return;
  auto it = StaticFonts().find(hwnd);
  const int saved = SaveDC(dc);
  SelectObject(dc, it != StaticFonts().end() && it->second != nullptr ? it->second : GetStockObject(DEFAULT_GUI_FONT));
  UINT flags = DT_EXPANDTABS;
  switch (kind) {
    case SS_CENTER: flags |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: flags |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: flags |= DT_SINGLELINE; break;
    default: flags |= DT_WORDBREAK; break;
  }
  if (style & SS_CENTERIMAGE) flags = (flags & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
  if (style & SS_ENDELLIPSIS) flags = (flags & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_END_ELLIPSIS;
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  RECT r = client;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  RestoreDC(dc, saved);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCDESTROY:
      StaticFonts().erase(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(hwnd, wParam, [hwnd](HDC dc) { PaintStatic(hwnd, dc); });
    case WM_SETFONT: return SetFontMessage(hwnd, StaticFonts()[hwnd], wParam, lParam, TRUE);
    case WM_GETFONT: {
      auto it = StaticFonts().find(hwnd);
      return reinterpret_cast<LRESULT>(it == StaticFonts().end() ? nullptr : it->second);
    }
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST:
      if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticWindowClass() {
  if (ClassRegistered("STATIC")) return;
  static const WNDPROC proc = MakeWindowProc(StaticProc);
  RegisterNativeWindowClass("STATIC", CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, proc);
}

#include "platform/ui/native/statusbar.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/themes.h"

namespace {

struct Part {
  int right = -1;      // right edge, -1: to the end of the bar
  AnsiString text;
  WPARAM type = 0;     // SBT_* flags
  LPARAM data = 0;     // an owner-drawn part's value
};

struct BarState {
  std::vector<Part> parts{Part{}};
  bool simple = false;
  Part simplePart;
  HFONT font = nullptr;
  int minHeight = 0;
};

WindowStates<BarState>& States() {
  static WindowStates<BarState> states;
  return states;
}

BarState& StateOf(HWND hwnd) { return States().Of(hwnd); }

// The grip shows with SBARS_SIZEGRIP while the top-level window can be sized and is not
// maximised.
bool GripShown(HWND hwnd) {
  if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & SBARS_SIZEGRIP)) return false;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root != nullptr && (GetWindowLongPtr(root, GWL_STYLE) & WS_THICKFRAME) && !IsZoomed(root);
}

constexpr int kBorder = 2;  // above the parts, and between them

RECT PartRect(HWND hwnd, const BarState& st, int index) {
  RECT c;
  GetClientRect(hwnd, &c);
  const int end = c.right - (GripShown(hwnd) ? StatusBarGripSize() : 0);
  if (st.simple) return RECT{0, kBorder, c.right, c.bottom};
  int left = 0;
  for (int i = 0; i < index; ++i) {
    const int r = st.parts[static_cast<std::size_t>(i)].right;
    left = (r < 0 ? end : std::min(r, end)) + kBorder;
  }
  const int r = st.parts[static_cast<std::size_t>(index)].right;
  int right = r < 0 ? (index + 1 == static_cast<int>(st.parts.size()) ? c.right : end) : r;
  right = std::min(right, c.right);
  return RECT{std::min(left, right), kBorder, right, c.bottom};
}

void DrawPart(HWND hwnd, HDC dc, HTHEME theme, const Part& part, RECT r, int index) {
  if (!(part.type & SBT_NOBORDERS)) {
    RECT edge = r;
    if (theme != nullptr && !(part.type & SBT_POPOUT))
      DrawThemeBackground(theme, dc, SP_PANE, 0, &edge, nullptr);
    else
      DrawEdge(dc, &edge, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  }
  InflateRect(&r, -1, -1);
  if (part.type & SBT_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = static_cast<ULONG_PTR>(part.data);
    if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  // Up to two tabs split the text into left, centred and right-aligned pieces.
  AnsiString pieces[3];
  int piece = 0;
  for (char ch : part.text) {
    if (ch == '\t' && piece < 2) {
      ++piece;
      continue;
    }
    pieces[piece] += ch;
  }
  r.left += 2;
  r.right -= 2;
  static constexpr UINT kAlign[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < 3; ++i) {
    if (pieces[i].empty()) continue;
    RECT t = r;
    DrawText(dc, pieces[i].c_str(), static_cast<int>(pieces[i].size()), &t,
             kAlign[i] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

void Paint(HWND hwnd, HDC dc) {
  const BarState& st = StateOf(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  HTHEME theme = IsThemeActive() ? OpenThemeData(hwnd, "Status") : nullptr;
  if (theme != nullptr) DrawThemeBackground(theme, dc, 0, 0, &c, nullptr);
  const int saved = SaveDC(dc);
  SelectObject(dc, st.font != nullptr ? st.font : GetStockObject(DEFAULT_GUI_FONT));
  if (st.simple) {
    DrawPart(hwnd, dc, theme, st.simplePart, PartRect(hwnd, st, 0), static_cast<int>(SB_SIMPLEID));
  } else {
    for (std::size_t i = 0; i < st.parts.size(); ++i) {
      RECT r = PartRect(hwnd, st, static_cast<int>(i));
      if (r.right > r.left) DrawPart(hwnd, dc, theme, st.parts[i], r, static_cast<int>(i));
    }
  }
  RestoreDC(dc, saved);
  if (GripShown(hwnd)) {
    const int g = StatusBarGripSize();
    RECT grip{c.right - g, c.bottom - g, c.right, c.bottom};
    if (theme != nullptr)
      DrawThemeBackground(theme, dc, SP_GRIPPER, 0, &grip, nullptr);
    else
      DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
  if (theme != nullptr) CloseThemeData(theme);
}

LRESULT GetText(const Part& part, char* buffer) {
  if (part.type & SBT_OWNERDRAW) return static_cast<LRESULT>(part.data);
  if (buffer != nullptr) std::memcpy(buffer, part.text.c_str(), part.text.size() + 1);
  return MAKELONG(static_cast<WORD>(part.text.size()), static_cast<WORD>(part.type));
}

LRESULT StatusBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  States().Track(hwnd, msg);
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(hwnd, wParam, [hwnd](HDC dc) { Paint(hwnd, dc); });
    case WM_SETFONT: return SetFontMessage(hwnd, StateOf(hwnd).font, wParam, lParam, FALSE);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(hwnd).font);
    case WM_SIZE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_NCHITTEST: {
      if (GripShown(hwnd)) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        RECT c;
        GetClientRect(hwnd, &c);
        const int g = StatusBarGripSize();
        if (p.x >= c.right - g && p.y >= c.bottom - g && p.x < c.right && p.y < c.bottom) return HTBOTTOMRIGHT;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_NCLBUTTONDOWN:
      if (static_cast<LRESULT>(wParam) == HTBOTTOMRIGHT) {
        CurrentBackend().BeginNativeResize(GetAncestor(hwnd, GA_ROOT), HTBOTTOMRIGHT);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETTEXT: {
      BarState& st = StateOf(hwnd);
      st.parts[0].text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      InvalidateRect(hwnd, nullptr, FALSE);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case SB_SETTEXT: {
      BarState& st = StateOf(hwnd);
      const WPARAM index = wParam & 0xFF;
      Part* part = index == SB_SIMPLEID ? &st.simplePart
                   : index < st.parts.size() ? &st.parts[index]
                                             : nullptr;
      if (part == nullptr) return FALSE;
      part->type = wParam & 0xFF00;
      if (part->type & SBT_OWNERDRAW) {
        part->data = lParam;
        part->text.clear();
      } else {
        part->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETTEXT:
    case SB_GETTEXTLENGTH: {
      const BarState& st = StateOf(hwnd);
      const WPARAM index = wParam & 0xFF;
      const Part* part = index == SB_SIMPLEID ? &st.simplePart : index < st.parts.size() ? &st.parts[index] : nullptr;
      if (part == nullptr) return 0;
      return GetText(*part, msg == SB_GETTEXT ? reinterpret_cast<char*>(lParam) : nullptr);
    }
    case SB_SETPARTS: {
      // At most 256 parts, as the part index travels in one byte.
      if (wParam == 0 || wParam > 256 || lParam == 0) return FALSE;
      BarState& st = StateOf(hwnd);
      const int* edges = reinterpret_cast<const int*>(lParam);
      st.parts.resize(wParam);
      for (std::size_t i = 0; i < wParam; ++i) st.parts[i].right = edges[i];
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETPARTS: {
      const BarState& st = StateOf(hwnd);
      if (lParam != 0) {
        int* edges = reinterpret_cast<int*>(lParam);
        for (std::size_t i = 0; i < st.parts.size() && i < wParam; ++i) edges[i] = st.parts[i].right;
      }
      return static_cast<LRESULT>(st.parts.size());
    }
    case SB_GETBORDERS:
      if (lParam != 0) {
        int* b = reinterpret_cast<int*>(lParam);
        b[0] = 0;
        b[1] = kBorder;
        b[2] = kBorder;
      }
      return TRUE;
    case SB_SETMINHEIGHT: StateOf(hwnd).minHeight = static_cast<int>(wParam); return 0;
    case SB_SIMPLE:
      StateOf(hwnd).simple = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case SB_ISSIMPLE: return StateOf(hwnd).simple ? TRUE : FALSE;
    case SB_GETRECT: {
      const BarState& st = StateOf(hwnd);
      if (lParam == 0 || (!st.simple && wParam >= st.parts.size())) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = PartRect(hwnd, st, static_cast<int>(st.simple ? 0 : wParam));
      return TRUE;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int StatusBarGripSize() { return GetSystemMetrics(SM_CXVSCROLL); }

void RegisterStatusBarWindowClass() {
  if (ClassRegistered("msctls_statusbar32")) return;
  static const WNDPROC proc = MakeWindowProc(StatusBarProc);
  RegisterNativeWindowClass("msctls_statusbar32", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_GLOBALCLASS, proc);
}

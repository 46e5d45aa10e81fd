// The native header. One Header record per window, found by handle.
#include "platform/ui/native/header.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"

namespace {

constexpr int kDividerSlop = 4;  // a press this close to an item's right edge grabs the divider
constexpr int kTextMargin = 6;

struct Item {
  std::string text;
  int width = 0;
  int fmt = HDF_STRING;
  LPARAM data = 0;
  int image = -1;
  HBITMAP bitmap = nullptr;
};

struct Header {
  HWND hwnd = nullptr;
  std::vector<Item> items;
  HFONT font = nullptr;
  LONG_PTR imageList = 0;
  int pressed = -1;      // the item pressed with the left button (HDS_BUTTONS)
  bool pressedIn = false;  // the mouse is over the pressed item
  int tracking = -1;     // the item whose divider is being dragged
  int trackOrigin = 0;   // the tracked item's width when the drag began
  int trackOffset = 0;   // mouse x minus the divider's x at the press
  int hot = -1;          // the item under the mouse (HDS_HOTTRACK)
};

WindowStates<Header>& Table() {
  static WindowStates<Header> table;
  return table;
}
Header* Find(HWND h) { return Table().Find(h); }

DWORD Style(const Header& hd) { return static_cast<DWORD>(GetWindowLongPtr(hd.hwnd, GWL_STYLE)); }
int Count(const Header& hd) { return static_cast<int>(hd.items.size()); }
bool Valid(const Header& hd, int i) { return i >= 0 && i < Count(hd); }

// The item's rectangle in client coordinates.
RECT ItemRect(const Header& hd, int i) {
  RECT client;
  GetClientRect(hd.hwnd, &client);
  int x = 0;
  for (int k = 0; k < i; ++k) x += hd.items[static_cast<size_t>(k)].width;
  return RECT{x, 0, x + hd.items[static_cast<size_t>(i)].width, client.bottom};
}

// What lies at the client point: the item and whether it is on its divider.
int HitTest(const Header& hd, POINT p, UINT* flags) {
  RECT client;
  GetClientRect(hd.hwnd, &client);
  *flags = 0;
  if (p.y < 0) *flags |= HHT_ABOVE;
  if (p.y >= client.bottom) *flags |= HHT_BELOW;
  if (p.x < 0) *flags |= HHT_TOLEFT;
  if (p.x >= client.right) *flags |= HHT_TORIGHT;
  if (*flags != 0) return -1;
  // Dividers first, the last one found wins so that a zero-width item can be reopened.
  int x = 0;
  int divider = -1;
  for (int k = 0; k < Count(hd); ++k) {
    x += hd.items[static_cast<size_t>(k)].width;
    if (p.x >= x - kDividerSlop && p.x < x + kDividerSlop) divider = k;
    if (x - kDividerSlop > p.x) break;
  }
  if (divider >= 0) {
    *flags = hd.items[static_cast<size_t>(divider)].width == 0 ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
    return divider;
  }
  x = 0;
  for (int k = 0; k < Count(hd); ++k) {
    const int w = hd.items[static_cast<size_t>(k)].width;
    if (p.x >= x && p.x < x + w) {
      *flags = HHT_ONHEADER;
      return k;
    }
    x += w;
  }
  *flags = HHT_NOWHERE;
  return -1;
}

LRESULT Notify(Header& hd, UINT code, int item, int button, HDITEMA* pitem) {
  NMHEADERA nm;
  nm.hdr.hwndFrom = hd.hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(hd.hwnd, GWLP_ID));
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = pitem;
  return SendMessage(GetParent(hd.hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Changes the width through HDN_ITEMCHANGING/HDN_ITEMCHANGED; false when vetoed.
bool ChangeWidth(Header& hd, int i, int width) {
  HWND self = hd.hwnd;
  HDITEMA it;
  it.mask = HDI_WIDTH;
  it.cxy = std::max(width, 0);
  if (Notify(hd, HDN_ITEMCHANGINGA, i, 0, &it) != 0) return false;
  Header* again = Find(self);
  if (again == nullptr || !Valid(*again, i)) return false;
  again->items[static_cast<size_t>(i)].width = it.cxy;
  InvalidateRect(self, nullptr, TRUE);
  Notify(*again, HDN_ITEMCHANGEDA, i, 0, &it);
  return true;
}

void DrawItem(Header& hd, HDC dc, int i) {
  const Item& it = hd.items[static_cast<size_t>(i)];
  RECT r = ItemRect(hd, i);
  if (r.right <= r.left) return;
  const bool down = i == hd.pressed && hd.pressedIn;
  if (it.fmt & HDF_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_HEADER;
    dis.CtlID = static_cast<UINT>(GetWindowLongPtr(hd.hwnd, GWLP_ID));
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = down ? ODS_SELECTED : 0;
    dis.hwndItem = hd.hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = static_cast<ULONG_PTR>(it.data);
    const int saved = SaveDC(dc);
    SendMessage(GetParent(hd.hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
    // Without a theme the header frames the owner's drawing as it frames its own sections.
    if (!IsThemeActive()) {
      RECT e = r;
      DrawEdge(dc, &e, down ? BDR_SUNKENOUTER : EDGE_RAISED, down ? BF_RECT | BF_FLAT : BF_RECT);
    }
    return;
  }
  bool themed = false;
  if (IsThemeActive()) {
    HTHEME theme = OpenThemeData(hd.hwnd, u"HEADER");
    if (theme != nullptr) {
      const int state = down ? HIS_PRESSED : (i == hd.hot ? HIS_HOT : HIS_NORMAL);
      themed = DrawThemeBackground(theme, dc, HP_HEADERITEM, state, &r, nullptr) == 0;
      CloseThemeData(theme);
    }
  }
  if (!themed) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT e = r;
    if (down)
      DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    else
      DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  }
  RECT tr{r.left + kTextMargin, r.top + 2, r.right - kTextMargin, r.bottom - 2};
  if (down) OffsetRect(&tr, 1, 1);
  UINT align = DT_LEFT;
  if ((it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) align = DT_RIGHT;
  if ((it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) align = DT_CENTER;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &tr,
           align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void Paint(Header& hd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hd.hwnd, &ps);
  if (dc == nullptr) return;
  HGDIOBJ old = SelectObject(dc, hd.font != nullptr ? hd.font : GetStockObject(DEFAULT_GUI_FONT));
  RECT client;
  GetClientRect(hd.hwnd, &client);
  int right = 0;
  for (int i = 0; i < Count(hd); ++i) {
    DrawItem(hd, dc, i);
    right += hd.items[static_cast<size_t>(i)].width;
  }
  if (right < client.right) {
    RECT rest{right, 0, client.right, client.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    if (!IsThemeActive()) DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
  }
  SelectObject(dc, old);
  EndPaint(hd.hwnd, &ps);
}

void CopyItemOut(const Item& it, HDITEMA* out) {
  if (out->mask & HDI_WIDTH) out->cxy = it.width;
  if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
  if (out->mask & HDI_LPARAM) out->lParam = it.data;
  if (out->mask & HDI_IMAGE) out->iImage = it.image;
  if (out->mask & HDI_BITMAP) out->hbm = it.bitmap;
  if ((out->mask & HDI_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
    const size_t n = std::min(it.text.size(), static_cast<size_t>(out->cchTextMax - 1));
    std::memcpy(out->pszText, it.text.data(), n);
    out->pszText[n] = 0;
  }
}

void CopyItemIn(Item& it, const HDITEMA& in) {
  if (in.mask & HDI_WIDTH) it.width = std::max(in.cxy, 0);
  if (in.mask & HDI_FORMAT) it.fmt = in.fmt;
  if (in.mask & HDI_LPARAM) it.data = in.lParam;
  if (in.mask & HDI_IMAGE) it.image = in.iImage;
  if (in.mask & HDI_BITMAP) it.bitmap = in.hbm;
  if (in.mask & HDI_TEXT) it.text = in.pszText != nullptr ? in.pszText : "";
}

void EndTrack(Header& hd, bool commit, int x) {
  const int i = hd.tracking;
  hd.tracking = -1;
  HWND self = hd.hwnd;
  if (GetCapture() == self) ReleaseCapture();
  Header* again = Find(self);
  if (again == nullptr || !Valid(*again, i)) return;
  if (!commit) {
    if (again->items[static_cast<size_t>(i)].width != again->trackOrigin) ChangeWidth(*again, i, again->trackOrigin);
    return;
  }
  const RECT r = ItemRect(*again, i);
  HDITEMA it;
  it.mask = HDI_WIDTH;
  it.cxy = std::max<int>(x - again->trackOffset - r.left, 0);
  // Without full drag the width shown while dragging was only feedback: the change is
  // made (and can be refused) now, from the width the drag began with.
  if (!(Style(*again) & HDS_FULLDRAG)) again->items[static_cast<size_t>(i)].width = again->trackOrigin;
  Notify(*again, HDN_ENDTRACKA, i, 0, &it);
  again = Find(self);
  if (again == nullptr || !Valid(*again, i)) return;
  if (again->items[static_cast<size_t>(i)].width != it.cxy) ChangeWidth(*again, i, it.cxy);
}

void ButtonDown(Header& hd, LPARAM lp, bool dbl) {
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  UINT flags = 0;
  const int i = HitTest(hd, p, &flags);
  if (i < 0) return;
  if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
    if (dbl) {
      Notify(hd, HDN_DIVIDERDBLCLICKA, i, 0, nullptr);
      return;
    }
    HDITEMA it;
    it.mask = HDI_WIDTH;
    it.cxy = hd.items[static_cast<size_t>(i)].width;
    HWND self = hd.hwnd;
    if (Notify(hd, HDN_BEGINTRACKA, i, 0, &it) != 0) return;
    Header* again = Find(self);
    if (again == nullptr || !Valid(*again, i)) return;
    const RECT r = ItemRect(*again, i);
    again->tracking = i;
    again->trackOrigin = again->items[static_cast<size_t>(i)].width;
    again->trackOffset = p.x - r.right;
    SetCapture(self);
    return;
  }
  if (dbl) {
    Notify(hd, HDN_ITEMDBLCLICKA, i, 0, nullptr);
    return;
  }
  if (Style(hd) & HDS_BUTTONS) {
    hd.pressed = i;
    hd.pressedIn = true;
    SetCapture(hd.hwnd);
    const RECT r = ItemRect(hd, i);
    InvalidateRect(hd.hwnd, &r, TRUE);
  }
}

void MouseMove(Header& hd, LPARAM lp) {
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (hd.tracking >= 0) {
    const int i = hd.tracking;
    const RECT r = ItemRect(hd, i);
    HDITEMA it;
    it.mask = HDI_WIDTH;
    it.cxy = std::max<int>(p.x - hd.trackOffset - r.left, 0);
    if (it.cxy == hd.items[static_cast<size_t>(i)].width) return;  // the divider did not move
    HWND self = hd.hwnd;
    if (Notify(hd, HDN_TRACKA, i, 0, &it) != 0) {
      if (Header* again = Find(self)) EndTrack(*again, false, p.x);
      return;
    }
    Header* again = Find(self);
    if (again == nullptr || again->tracking != i) return;
    // Without full drag the width still follows the mouse on screen: the drawn header is
    // the feedback, and HDN_ENDTRACK confirms it.
    if (Style(*again) & HDS_FULLDRAG) {
      ChangeWidth(*again, i, it.cxy);
    } else {
      again->items[static_cast<size_t>(i)].width = it.cxy;
      InvalidateRect(self, nullptr, TRUE);
    }
    return;
  }
  if (hd.pressed >= 0) {
    const RECT r = ItemRect(hd, hd.pressed);
    const bool in = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    if (in != hd.pressedIn) {
      hd.pressedIn = in;
      InvalidateRect(hd.hwnd, &r, TRUE);
    }
    return;
  }
  if (Style(hd) & HDS_HOTTRACK) {
    UINT flags = 0;
    const int i = HitTest(hd, p, &flags);
    const int hot = (flags & HHT_ONHEADER) ? i : -1;
    if (hot != hd.hot) {
      hd.hot = hot;
      InvalidateRect(hd.hwnd, nullptr, FALSE);
    }
  }
}

void ButtonUp(Header& hd, LPARAM lp) {
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (hd.tracking >= 0) {
    EndTrack(hd, true, p.x);
    return;
  }
  if (hd.pressed >= 0) {
    const int i = hd.pressed;
    const bool in = hd.pressedIn;
    hd.pressed = -1;
    hd.pressedIn = false;
    HWND self = hd.hwnd;
    if (GetCapture() == self) ReleaseCapture();
    InvalidateRect(self, nullptr, TRUE);
    if (in) {
      if (Header* again = Find(self)) Notify(*again, HDN_ITEMCLICKA, i, 0, nullptr);
    }
  }
}

LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    Table().Reset(hwnd).hwnd = hwnd;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  Header* hp = Find(hwnd);
  if (hp == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  Header& hd = *hp;
  switch (msg) {
    case WM_NCDESTROY: {
      const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      Table().Erase(hwnd);
      return r;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hd); return 0;
    case WM_SETFONT:
      hd.font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(static_cast<WPARAM>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(hd.font);
    case WM_LBUTTONDOWN: ButtonDown(hd, lParam, false); return 0;
    case WM_LBUTTONDBLCLK: ButtonDown(hd, lParam, true); return 0;
    case WM_MOUSEMOVE: MouseMove(hd, lParam); return 0;
    case WM_LBUTTONUP: ButtonUp(hd, lParam); return 0;
    case WM_RBUTTONUP: {
      NMHDR nm{hwnd, static_cast<UINT_PTR>(GetWindowLongPtr(hwnd, GWLP_ID)), NM_RCLICK};
      SendMessage(GetParent(hwnd), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && hd.tracking >= 0) EndTrack(hd, false, 0);
      return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (hd.tracking >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) EndTrack(hd, false, 0);
      if (hd.pressed >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
        hd.pressed = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_SETCURSOR:
      if (hd.tracking >= 0) {
        ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
      } else {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        UINT flags = 0;
        HitTest(hd, p, &flags);
        if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
          ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
          return TRUE;
        }
      }
      break;

    case HDM_GETITEMCOUNT: return Count(hd);
    case HDM_INSERTITEMA: {
      const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
      if (in == nullptr) return -1;
      int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
      if (i < 0 || i > Count(hd)) i = Count(hd);
      Item it;
      CopyItemIn(it, *in);
      hd.items.insert(hd.items.begin() + i, std::move(it));
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case HDM_DELETEITEM: {
      const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
      if (!Valid(hd, i)) return FALSE;
      if (hd.tracking == i) EndTrack(hd, false, 0);
      hd.items.erase(hd.items.begin() + i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMA: {
      const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
      auto* out = reinterpret_cast<HDITEMA*>(lParam);
      if (!Valid(hd, i) || out == nullptr) return FALSE;
      CopyItemOut(hd.items[static_cast<size_t>(i)], out);
      if (out->mask & HDI_ORDER) out->iOrder = i;
      return TRUE;
    }
    case HDM_SETITEMA: {
      const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
      auto* in = reinterpret_cast<HDITEMA*>(lParam);
      if (!Valid(hd, i) || in == nullptr) return FALSE;
      if (Notify(hd, HDN_ITEMCHANGINGA, i, 0, in) != 0) return FALSE;
      Header* again = Find(hwnd);
      if (again == nullptr || !Valid(*again, i)) return FALSE;
      CopyItemIn(again->items[static_cast<size_t>(i)], *in);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(*again, HDN_ITEMCHANGEDA, i, 0, in);
      return TRUE;
    }
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) return FALSE;
      const int h = (Style(hd) & HDS_HIDDEN) ? 0 : HeaderHeightForFont(hd.font);
      RECT* r = layout->prc;
      WINDOWPOS* wp = layout->pwpos;
      wp->hwnd = hwnd;
      wp->hwndInsertAfter = nullptr;
      wp->x = r->left;
      wp->y = r->top;
      wp->cx = r->right - r->left;
      wp->cy = h;
      wp->flags = SWP_NOZORDER | SWP_NOACTIVATE;
      r->top += h;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      info->iItem = HitTest(hd, info->pt, &info->flags);
      return info->iItem;
    }
    case HDM_GETITEMRECT: {
      const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
      if (!Valid(hd, i) || lParam == 0) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(hd, i);
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      const LONG_PTR old = hd.imageList;
      hd.imageList = lParam;
      return old;
    }
    case HDM_GETIMAGELIST: return hd.imageList;
    case HDM_ORDERTOINDEX: return static_cast<LRESULT>(wParam);
    case HDM_GETORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lParam);
      if (out == nullptr || static_cast<int>(wParam) < Count(hd)) return FALSE;
      for (int i = 0; i < Count(hd); ++i) out[i] = i;
      return TRUE;
    }
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int HeaderHeightForFont(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return static_cast<int>(tm.tmHeight) + 7;
}

void RegisterHeaderWindowClass() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNativeWindowClass("SysHeader32", CS_DBLCLKS | CS_GLOBALCLASS, MakeWindowProc(HeaderProc));
}

#include "widgets/list_view.h"

#include "platform/ui/controls/application.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/native/header.h"
#include "platform/ui/native/listview.h"
#include "platform/ui/window/themes.h"

namespace widgets {

namespace {

constexpr UINT kCheckedState = 0x2000;
constexpr UINT kUncheckedState = 0x1000;

AnsiString ColumnText(TListItem* item, Integer column) {
  if (column == 0) return item->GetCaption();
  TStrings* sub = item->GetSubItems();
  return column - 1 < sub->Count() ? sub->Strings(column - 1) : AnsiString();
}

}  // namespace

Integer CompareListItemTexts(TListItem* item1, TListItem* item2, Integer column) {
  if (item1 == nullptr || item2 == nullptr || column < 0) return 0;
  const AnsiString a = ColumnText(item1, column), b = ColumnText(item2, column);
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  Integer r = 0;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n && r == 0; ++i)
    r = static_cast<unsigned char>(fold(a[i])) - static_cast<unsigned char>(fold(b[i]));
  if (r == 0) r = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  if (r > 0 && b.empty()) return -1;
  if (r < 0 && a.empty()) return 1;
  return r;
}

TRzListView::TRzListView(TComponent* owner)
    : TRzFramed<TCustomListView>(owner), headerCanvas_(std::make_unique<TCanvas>()) {}

TRzListView::~TRzListView() {
  UnhookHeader();
  if (headerInstance_ != WNDPROC{}) FreeWindowProc(headerInstance_);
}

void TRzListView::SetFillLastColumn(bool v) {
  if (v == fillLastColumn_) return;
  fillLastColumn_ = v;
  ResizeLastColumn();
}

void TRzListView::ResizeLastColumn() {
  if (!fillLastColumn_ || GetViewStyle() != vsReport || (ComponentState() & csDestroying)) return;
  TListColumns* columns = GetColumns();
  const Integer count = columns->Count();
  if (count == 0) return;
  GetItems()->BeginUpdate();
  Integer sum = 0;
  for (Integer i = 0; i + 1 < count; ++i) sum += columns->Items(i)->GetWidth();
  Integer available = GetClientWidth();
  if (GetItems()->Count() == 0 || inLoadedStep_) available -= GetSystemMetrics(SM_CXVSCROLL);
  TListColumn* last = columns->Items(count - 1);
  // Read back first: the window may have sized the column itself (a double click on its
  // divider fits it to its texts), and a width equal to the remembered one would be skipped.
  last->GetWidth();
  if (sum < available) last->SetWidth(std::max<Integer>(available - sum, 5));
  GetItems()->EndUpdate();
}

void TRzListView::ShowSortArrowOn(Integer column) {
  if (column == arrowColumn_) return;
  HWND header = GetHeaderHandle();
  for (Integer i : {arrowColumn_, column}) {
    RECT r;
    if (header != nullptr && i >= 0 && SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      InvalidateRect(header, &r, TRUE);
  }
  arrowColumn_ = column;
  UpdateHeaderFormat();
}

void TRzListView::SetSortArrowDirection(bool ascending) {
  if (ascending == arrowAscending_) return;
  HWND header = GetHeaderHandle();
  RECT r;
  if (header != nullptr && arrowColumn_ >= 0 &&
      SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(arrowColumn_), reinterpret_cast<LPARAM>(&r)))
    InvalidateRect(header, &r, TRUE);
  arrowAscending_ = ascending;
  UpdateHeaderFormat();
  if (HandleAllocated()) Update();
}

// Every mode is stored: the platform's own header control draws owner-drawn sections and
// answers hit tests, so there is no older control library to fall back from.
void TRzListView::SetHeaderSortDisplayMode(TRzLVHeaderSortDisplayMode v) {
  if (v == headerSortDisplayMode_) return;
  headerSortDisplayMode_ = v;
  UpdateHeaderFormat();
  if (HWND header = GetHeaderHandle()) InvalidateRect(header, nullptr, TRUE);
}

void TRzListView::SetHeaderDefaultDrawing(bool v) {
  if (v == headerDefaultDrawing_) return;
  headerDefaultDrawing_ = v;
  if (HWND header = GetHeaderHandle()) InvalidateRect(header, nullptr, TRUE);
}

// Every section is drawn by the view unless the sort triangle is not shown at all; then the
// header draws its captions itself.
void TRzListView::UpdateHeaderFormat() {
  if (!HandleAllocated() || GetViewStyle() != vsReport || updatingHeader_) return;
  HWND header = GetHeaderHandle();
  if (header == nullptr) return;
  updatingHeader_ = true;
  const int count = static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = count - 1; i >= 0; --i) {
    HDITEM item;
    item.mask = HDI_FORMAT;
    SendMessage(header, HDM_GETITEM, i, reinterpret_cast<LPARAM>(&item));
    const int justify = item.fmt & HDF_JUSTIFYMASK;
    const bool image = GetSmallImages() != nullptr && i < GetColumns()->Count() && Column(i)->GetImageIndex() >= 0;
    const int fmt = headerSortDisplayMode_ != hsdmNone ? justify | HDF_OWNERDRAW
                                                       : justify | HDF_STRING | (image ? HDF_IMAGE : 0);
    if (fmt == item.fmt) continue;
    item.fmt = fmt;
    SendMessage(header, HDM_SETITEM, i, reinterpret_cast<LPARAM>(&item));
  }
  updatingHeader_ = false;
  InvalidateRect(header, nullptr, TRUE);
}

void TRzListView::ColumnsUpdated() { UpdateHeaderFormat(); }

void TRzListView::HookHeader() {
  HWND header = GetHeaderHandle();
  if (header == hookedHeader_) return;
  UnhookHeader();
  if (header == nullptr) return;
  if (headerInstance_ == WNDPROC{}) {
    headerInstance_ = MakeWindowProc([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      TMessage m{msg, w, l, 0};
      try {
        HeaderWndProc(m);
      } catch (...) {
        if (Application != nullptr) Application->HandleException(this);
      }
      return m.Result;
    });
  }
  headerPrevious_ = static_cast<WNDPROC>(GetWindowLongPtr(header, GWLP_WNDPROC));
  SetWindowLongPtr(header, GWLP_WNDPROC, static_cast<LONG_PTR>(headerInstance_));
  hookedHeader_ = header;
}

void TRzListView::UnhookHeader() {
  if (hookedHeader_ != nullptr && IsWindow(hookedHeader_) &&
      static_cast<WNDPROC>(GetWindowLongPtr(hookedHeader_, GWLP_WNDPROC)) == headerInstance_)
    SetWindowLongPtr(hookedHeader_, GWLP_WNDPROC, static_cast<LONG_PTR>(headerPrevious_));
  hookedHeader_ = nullptr;
}

void TRzListView::HeaderWndProc(TMessage& m) {
  HWND header = hookedHeader_;
  const WNDPROC previous = headerPrevious_;
  switch (m.Msg) {
    case WM_NCDESTROY:
      hookedHeader_ = nullptr;
      break;
    case WM_NCHITTEST:
      if (ComponentState() & csDesigning) {
        m.Result = HTTRANSPARENT;
        return;
      }
      break;
    case WM_MOUSEMOVE:
      if (ThemeServices()->ThemesEnabled() && !headerPressed_) {
        HDHITTESTINFO hit;
        hit.pt = POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        SetHotSection(static_cast<Integer>(SendMessage(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))));
        // Only a move over the rows would clear the hot section otherwise: leaving the
        // header off the view would leave a section drawn hot under no mouse.
        if (hotSection_ >= 0) {
          TRACKMOUSEEVENT tme;
          tme.dwFlags = TME_LEAVE;
          tme.hwndTrack = header;
          TrackMouseEvent(&tme);
        }
      }
      break;
    case WM_MOUSELEAVE:
      SetHotSection(-1);
      break;
    case WM_LBUTTONDOWN: headerPressed_ = true; break;
    case WM_LBUTTONUP: headerPressed_ = false; break;
    default: break;
  }
  m.Result = CallWindowProc(previous, header, m.Msg, m.WParam, m.LParam);
}

void TRzListView::SetHotSection(Integer section) {
  if (section == hotSection_) return;
  hotSection_ = section;
  if (hookedHeader_ != nullptr) InvalidateRect(hookedHeader_, nullptr, FALSE);
}

void TRzListView::PaintHeaderSection(const DRAWITEMSTRUCT& dis) {
  TCanvas* canvas = headerCanvas_.get();
  const int saved = SaveDC(dis.hDC);
  canvas->SetHandle(dis.hDC);
  canvas->SetFont(GetFont());
  canvas->GetFont()->SetColor(clBtnText);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(clBtnFace);
  TRect rect = dis.rcItem;
  if (!ThemeServices()->ThemesEnabled()) {
    canvas->FillRect(rect);
    InflateRect(&rect, -2, -2);
  }
  const auto index = static_cast<Integer>(dis.itemID);
  if (headerDefaultDrawing_)
    DrawHeaderSection(index, rect);
  else
    DoDrawHeader(index, rect);
  canvas->SetHandle(nullptr);
  RestoreDC(dis.hDC, saved);
}

void TRzListView::DoDrawHeader(Integer index, const TRect& rect) {
  if (OnDrawHeader) OnDrawHeader(this, headerCanvas_.get(), index, rect);
}

namespace {

// The sort triangle's box at the left of r: about half of r's height, centred vertically.
TRect SortArrowRect(const TRect& r) {
  const Integer s = (r.top + r.bottom) / 2 - 1;
  const Integer top = (r.top + r.bottom - s) / 2 - 1;
  return TRect{r.left, top, r.left + s + 1, top + s};
}

// The same box moved to the right end of r, 5 pixels in.
TRect AtRightEnd(const TRect& a, const TRect& r) {
  const Integer dx = (r.right - r.left) - (a.right - a.left) - 5;
  return TRect{a.left + dx, a.top, a.right + dx, a.bottom};
}

}  // namespace

// Caption and alignment as the window shows column index: it keeps its first column
// left-aligned whatever the column asks, and the header must sit over the column's texts.
TAlignment TRzListView::ShownColumn(Integer index, AnsiString& caption) {
  char text[260] = {};
  LVCOLUMN lvc;
  lvc.mask = LVCF_FMT | LVCF_TEXT;
  lvc.pszText = text;
  lvc.cchTextMax = sizeof text;
  if (SendMessage(GetHandle(), LVM_GETCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lvc)) == 0) {
    caption = GetColumns()->Items(index)->GetCaption();
    return taLeftJustify;
  }
  caption = text;
  const int justify = lvc.fmt & LVCFMT_JUSTIFYMASK;
  return justify == LVCFMT_RIGHT ? taRightJustify : justify == LVCFMT_CENTER ? taCenter : taLeftJustify;
}

void TRzListView::DrawHeaderSection(Integer index, TRect rect) {
  TCanvas* canvas = headerCanvas_.get();
  HDC dc = canvas->GetHandle();
  const bool themed = ThemeServices()->ThemesEnabled();
  if (themed) {
    const TThemedHeader part = index != hotSection_ ? thHeaderItemNormal
                               : headerPressed_     ? thHeaderItemPressed
                                                    : thHeaderItemHot;
    ThemeServices()->DrawElement(dc, ThemeServices()->GetElementDetails(part), rect);
  }
  TRect r = rect;
  if (themed) InflateRect(&r, -2, -2);
  r.left += 4;
  r.right -= 4;
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  if (index < 0 || index >= GetColumns()->Count()) return;
  TListColumn* column = GetColumns()->Items(index);
  const bool sortColumn = index == arrowColumn_;
  AnsiString caption;
  const TAlignment alignment = ShownColumn(index, caption);
  switch (headerSortDisplayMode_) {
    case hsdmNone: DrawHeaderText(index, r, false); break;
    case hsdmLeftAlign:
      if (sortColumn && column->GetWidth() > 15) {
        const TRect a = SortArrowRect(r);
        DrawSortArrow(index, a);
        r.left = a.right + 5;
      }
      DrawHeaderText(index, r, false);
      break;
    case hsdmRightOfText:
      if (alignment == taLeftJustify) {
        DrawHeaderText(index, r, true);
        const Integer w = r.right - r.left + 5;
        OffsetRect(&r, w, 0);
        DrawSortArrow(index, SortArrowRect(r));
      } else {
        if (sortColumn) {
          TRect m = r;
          DrawText(dc, caption.c_str(), -1, &m, DT_CALCRECT | DT_SINGLELINE);
          r.bottom = r.top + (m.bottom - m.top);
          const TRect a = AtRightEnd(SortArrowRect(r), r);
          DrawSortArrow(index, a);
          if (alignment == taRightJustify) {
            r.right = a.left - 5;
          } else {
            r.left += a.right - a.left + 5;
            r.right -= a.right - a.left + 5;
          }
        }
        DrawHeaderText(index, r, false);
      }
      break;
    case hsdmRightAlign: {
      const TRect a = AtRightEnd(SortArrowRect(r), r);
      DrawSortArrow(index, a);
      if (sortColumn) r.right = a.left - 5;
      DrawHeaderText(index, r, false);
      break;
    }
  }
}

void TRzListView::DrawHeaderText(Integer index, TRect& r, bool measure) {
  TCanvas* canvas = headerCanvas_.get();
  TListColumn* column = GetColumns()->Items(index);
  AnsiString caption;
  const TAlignment alignment = ShownColumn(index, caption);
  const UINT align = alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
  TCustomImageList* images = GetSmallImages();
  if (images != nullptr && column->GetImageIndex() >= 0) {
    images->Draw(canvas, r.left, r.top, column->GetImageIndex());
    r.left += images->GetWidth() + 4;
  }
  if (ThemeServices()->ThemesEnabled())
    canvas->GetBrush()->SetStyle(bsClear);
  else
    canvas->GetBrush()->SetColor(clBtnFace);
  HDC dc = canvas->GetHandle();
  SetBkMode(dc, TRANSPARENT);
  RECT t = r;
  DrawText(dc, caption.c_str(), -1, &t, align | DT_SINGLELINE | DT_END_ELLIPSIS);
  if (!measure) return;
  t = r;
  DrawText(dc, caption.c_str(), -1, &t, DT_CALCRECT | DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS);
  r = t;
}

void TRzListView::DrawSortArrow(Integer index, const TRect& a) {
  if (index != arrowColumn_ || 2 * (a.right - a.left) >= GetColumns()->Items(index)->GetWidth()) return;
  TCanvas* canvas = headerCanvas_.get();
  const Integer h = (a.bottom - a.top) * 3 / 4, w = 2 * h - 1;
  const Integer x = a.left, y = a.bottom - h;
  canvas->GetPen()->SetColor(clBtnShadow);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(clBtnShadow);
  if (arrowAscending_)
    canvas->Polygon({TPoint{x + w / 2, y}, TPoint{x, y + h - 1}, TPoint{x + w - 1, y + h - 1}});
  else
    canvas->Polygon({TPoint{x + w / 2, y + h - 1}, TPoint{x, y}, TPoint{x + w - 1, y}});
}

// ---- Info tips ----

void TRzListView::ShowInfoTip(Integer x, Integer y) {
  TListItem* item = GetItemAt(x, y);
  if (item == nullptr) {
    HideInfoTip();
    return;
  }
  AnsiString text = item->GetCaption();
  DoInfoTip(item, text);
  // An empty text would show a bare box, so it hides the tip as well.
  if ((ComponentState() & csDesigning) || GetForegroundWindow() == nullptr || text.empty()) {
    HideInfoTip();
    return;
  }
  if (hintWindow_ == nullptr) {
    hintWindow_ = new THintWindow(this);
    hintWindow_->SetColor(Application != nullptr ? Application->GetHintColor() : clInfoBk);
  }
  hintWindow_->SetFont(GetFont());
  RECT bounds{LVIR_BOUNDS, 0, 0, 0};
  SendMessage(GetHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(item->GetIndex()), reinterpret_cast<LPARAM>(&bounds));
  TRect rect = hintWindow_->CalcHintRect(Screen->GetWidth(), text, nullptr);
  const TPoint at = ClientToScreen(Point(bounds.left + 5, bounds.top + (bounds.bottom - bounds.top) - 3));
  OffsetRect(&rect, at.x, at.y);
  if (hintWindow_->IsShown() && hintWindow_->HandleAllocated()) {
    RECT now;
    GetWindowRect(hintWindow_->GetHandle(), &now);
    if (now.left == rect.left && now.top == rect.top) return;
  }
  hintWindow_->ActivateHint(rect, text);
}

void TRzListView::HideInfoTip() {
  if (hintWindow_ != nullptr) hintWindow_->ReleaseHandle();
}

// ---- Context menus ----

void TRzListView::ShowContextMenu(TPoint pos) {
  TListItem* focused = GetItemFocused();
  if (focused == nullptr || itemRightClick_) {
    if (itemRightClick_) {
      ShowItemContextMenu(pos);
    } else {
      bool handled = false;
      if (OnContextPopup) OnContextPopup(this, pos, handled);
      TPopupMenu* menu = GetPopupMenu();
      if (!handled && menu != nullptr && menu->GetAutoPopup()) {
        SendCancelMode();
        menu->SetPopupComponent(this);
        const TPoint at = ClientToScreen(pos);
        menu->Popup(at.x, at.y);
      }
      menuShown_ = true;
    }
    return;
  }
  RECT icon{LVIR_ICON, 0, 0, 0};
  SendMessage(GetHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(focused->GetIndex()), reinterpret_cast<LPARAM>(&icon));
  ShowItemContextMenu(Point((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2));
}

void TRzListView::ShowItemContextMenu(TPoint pos) {
  TPopupMenu* menu = GetPopupMenu();
  DoItemContextMenu(GetItemFocused(), pos, menu);
  menuShown_ = true;
  if (menu == nullptr) return;
  menu->SetPopupComponent(this);
  const TPoint at = ClientToScreen(pos);
  menu->Popup(at.x, at.y);
}

void TRzListView::DoItemContextMenu(TListItem* item, TPoint& pos, TPopupMenu*& menu) {
  if (OnItemContextMenu) OnItemContextMenu(this, item, pos, menu);
}

void TRzListView::WMContextMenu(TMessage& m) {
  if ((ComponentState() & csDesigning) || menuShown_ || GetSelCount() == 0 || GetItemFocused() == nullptr) return;
  const TPoint pos{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  if (pos.x == -1 && pos.y == -1)
    ShowContextMenu(Point(0, 0));
  else
    ShowItemContextMenu(ScreenToClient(pos));
}

void TRzListView::KeyDown(Word& key, TShiftState shift) {
  const bool plain = !(shift & (ssShift | ssCtrl | ssAlt));
  if ((key == VK_APPS && plain) || (key == VK_F10 && (shift & (ssShift | ssCtrl | ssAlt)) == ssShift)) {
    key = 0;
    ShowContextMenu(Point(0, 0));
  }
  TRzFramed<TCustomListView>::KeyDown(key, shift);
}

// ---- Messages ----

bool TRzListView::HeaderNotify(TMessage& m) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(m.LParam);
  HWND header = GetHeaderHandle();
  if (hdr == nullptr || header == nullptr || hdr->hwndFrom != header) return false;
  const UINT code = hdr->code;
  // The header reports its clicks under the 8-bit code; the wide one is taken as well.
  if (code == HDN_ITEMCLICKW || code == HDN_ITEMCLICKA) InvalidateRect(header, nullptr, TRUE);
  TRzFramed<TCustomListView>::Dispatch(m);
  if (code == HDN_ENDTRACKA || code == HDN_BEGINTRACKA || code == HDN_ITEMCHANGEDA) {
    UpdateHeaderFormat();
    if (GetFrameVisible()) Invalidate();
  }
  if (code == HDN_ENDTRACKA || code == HDN_DIVIDERDBLCLICKA) ResizeLastColumn();
  return true;
}

void TRzListView::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
      HWND header = GetHeaderHandle();
      if (dis != nullptr && header != nullptr && dis->hwndItem == header) {
        PaintHeaderSection(*dis);
        m.Result = 1;
        return;
      }
      break;
    }
    case WM_NOTIFY:
      if (HeaderNotify(m)) return;
      break;
    case WM_MOUSEMOVE:
      if (ThemeServices()->ThemesEnabled() && GetViewStyle() == vsReport) SetHotSection(-1);
      if (OnInfoTip) ShowInfoTip(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      break;
    case CM_MOUSEENTER:
      TRzFramed<TCustomListView>::Dispatch(m);
      if (OnInfoTip && !(ComponentState() & csDesigning)) {
        const TPoint p = ScreenToClient(Mouse->GetCursorPos());
        ShowInfoTip(p.x, p.y);
      }
      return;
    case CM_MOUSELEAVE:
      TRzFramed<TCustomListView>::Dispatch(m);
      HideInfoTip();
      return;
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    case WM_RBUTTONUP:
      if (menuShown_ && GetPopupMenu() != nullptr) {
        TPopupMenu* menu = GetPopupMenu();
        SetPopupMenu(nullptr);
        TRzFramed<TCustomListView>::Dispatch(m);
        SetPopupMenu(menu);
      } else {
        TRzFramed<TCustomListView>::Dispatch(m);
      }
      menuShown_ = false;
      return;
    case WM_USER + 100: UpdateHeaderFormat(); return;
    default: break;
  }
  TRzFramed<TCustomListView>::Dispatch(m);
}

void TRzListView::DestroyWnd() {
  UnhookHeader();
  HideInfoTip();
  TRzFramed<TCustomListView>::DestroyWnd();
}

void TRzListView::SetFrameController(TRzFrameController* v) {
  struct Lower {
    bool& flag;
    ~Lower() { flag = false; }
  } lower{switchingController_};
  switchingController_ = true;
  TRzFramed<TCustomListView>::SetFrameController(v);
}

// Unlike the edits, the view keeps its Ctl3D: the frame is drawn over whichever edge it has.
void TRzListView::SetFrameVisible(bool v) {
  if (GetFrameVisible() == v) return;
  StoreFrameVisible(v);
  if (!switchingController_) {
    if (HandleAllocated()) RecreateWnd();
    return;
  }
  // The window stays; its edge is repainted so the frame shows or goes at once.
  InvalidateFrame();
}

void TRzListView::Loaded() {
  TRzFramed<TCustomListView>::Loaded();
  if (fillLastColumn_) {
    inLoadedStep_ = true;
    ResizeLastColumn();
    inLoadedStep_ = false;
    // Without a window the client width is the whole width, edges included: the step runs
    // again on the real client width once the window is made.
    loadedFillPending_ = !HandleAllocated();
  }
}

void TRzListView::CreateWnd() {
  TRzFramed<TCustomListView>::CreateWnd();
  const COLORREF c = ColorToRGB(GetColor());
  SendMessage(GetHandle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c));
  SendMessage(GetHandle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c));
  HookHeader();
  UpdateHeaderFormat();
  PostMessage(GetHandle(), WM_USER + 100, 0, 0);
  if (loadedFillPending_) {
    loadedFillPending_ = false;
    inLoadedStep_ = true;
    ResizeLastColumn();
    inLoadedStep_ = false;
  }
}

void TRzListView::CMColorChanged(TMessage& m) {
  TRzFramed<TCustomListView>::CMColorChanged(m);
  if (!HandleAllocated()) return;
  const COLORREF c = ColorToRGB(GetColor());
  SendMessage(GetHandle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c));
  SendMessage(GetHandle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c));
}

void TRzListView::CMSysColorChange(TMessage& m) {
  TRzFramed<TCustomListView>::CMSysColorChange(m);
  // The window keeps its background as RGB: a system colour is handed to it anew.
  if ((static_cast<unsigned>(GetColor()) & 0xFF000000u) == static_cast<unsigned>(clSystemColor))
    Perform(CM_COLORCHANGED, 0, 0);
}

void TRzListView::CMParentColorChanged(TMessage& m) {
  TRzFramed<TCustomListView>::CMParentColorChanged(m);
  if (GetFrameVisible()) InvalidateFrame();
}

bool TRzListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  if (target == dtItem && stage == cdPrePaint && !GetEnabled() && !(ComponentState() & csDesigning)) return true;
  return TRzFramed<TCustomListView>::IsCustomDrawn(target, stage);
}

bool TRzListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) {
  if (stage == cdPrePaint && !GetEnabled() && !(ComponentState() & csDesigning))
    GetCanvas()->GetBrush()->SetColor(GetDisabledColor());
  return TRzFramed<TCustomListView>::CustomDrawItem(item, state, stage);
}

void TRzListView::WMSize(TMessage& m) {
  TRzFramed<TCustomListView>::WMSize(m);
  // Only once the header holds the columns: while the window is being made its sizes are
  // not the columns' yet.
  HWND header = HandleAllocated() ? GetHeaderHandle() : nullptr;
  if (header != nullptr && SendMessage(header, HDM_GETITEMCOUNT, 0, 0) == GetColumns()->Count()) ResizeLastColumn();
}

bool TRzListView::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (TRzFramed<TCustomListView>::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if (!HandleAllocated() || wheelDelta == 0) return true;
  // A step of one image height: the large images' in the icon style (the standard icon's 32
  // without them), the small images' in the others (16 without them).
  const bool icon = GetViewStyle() == vsIcon;
  TCustomImageList* images = icon ? GetLargeImages() : GetSmallImages();
  const int step = images != nullptr && images->GetHeight() >= 1 ? images->GetHeight() : icon ? 32 : 16;
  const int pixels = Mouse->GetWheelScrollLines() * step;
  SendMessage(GetHandle(), LVM_SCROLL, 0, wheelDelta < 0 ? pixels : -pixels);
  return true;
}

bool TRzListView::CanChangeCheckState(TListItem* item, bool toBeChecked) {
  bool allow = true;
  if (OnCheckStateChanging) OnCheckStateChanging(this, item, toBeChecked, allow);
  return allow;
}

void TRzListView::CNNotify(TMessage& m) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(m.LParam);
  if (hdr->code == LVN_GETINFOTIPA) {
    // The view shows its tips itself, in its own window.
    m.Result = 0;
    return;
  }
  if (hdr->code == LVN_BEGINLABELEDITA && GetViewStyle() == vsReport && GetRowSelect() && !editOnRowClick_) {
    // A click anywhere on a full row would edit: only one on the label itself may.
    const auto* di = reinterpret_cast<const NMLVDISPINFOA*>(m.LParam);
    TListItem* item = di->item.iItem >= 0 && di->item.iItem < GetItems()->Count() ? GetItems()->Item(di->item.iItem)
                                                                                 : nullptr;
    RECT label{LVIR_LABEL, 0, 0, 0};
    const TPoint at = ScreenToClient(Mouse->GetCursorPos());
    const bool onLabel = item != nullptr &&
                         SendMessage(GetHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(di->item.iItem),
                                     reinterpret_cast<LPARAM>(&label)) != 0 &&
                         PtInRect(&label, POINT{at.x, at.y});
    m.Result = onLabel && CanEdit(item) ? 0 : 1;
    return;
  }
  if (hdr->code == NM_RCLICK) {
    // Not passed on: the standard handling fires OnContextPopup, which ShowContextMenu has
    // already fired for a click away from the items, so one click would fire it twice.
    const TPoint pos = ScreenToClient(Mouse->GetCursorPos());
    itemRightClick_ = GetItemAt(pos.x, pos.y) != nullptr;
    try {
      ShowContextMenu(pos);
    } catch (...) {
      itemRightClick_ = false;
      throw;
    }
    itemRightClick_ = false;
    m.Result = 0;
    return;
  }
  TRzFramed<TCustomListView>::CNNotify(m);
  if (!GetCheckboxes() || (hdr->code != LVN_ITEMCHANGING && hdr->code != LVN_ITEMCHANGED)) return;
  const auto* nm = reinterpret_cast<const NMLISTVIEW*>(m.LParam);
  // Only the box's bits are compared: the new state of a selected or focused item carries
  // those bits too, and a click on such an item's box would otherwise pass unasked.
  const UINT state = nm->uNewState & LVIS_STATEIMAGEMASK;
  if (!(nm->uChanged & LVIF_STATE) || (state != kCheckedState && state != kUncheckedState)) return;
  // The states are whole: a selection or focus change carries the unchanged box along and is
  // no change of the box (a refusing handler would otherwise keep items from being selected).
  if ((nm->uOldState & LVIS_STATEIMAGEMASK) == state) return;
  if (nm->iItem < 0 || nm->iItem >= GetItems()->Count()) return;
  TListItem* item = GetItems()->Item(nm->iItem);
  if (hdr->code == LVN_ITEMCHANGING) {
    if (!CanChangeCheckState(item, state == kCheckedState)) m.Result = 1;
  } else if (OnCheckStateChange) {
    OnCheckStateChange(this, item);
  }
}

void TRzListView::ColClick(TListColumn* column) {
  if (alphaSortAll_) {
    const Integer index = column->GetIndex();
    const bool descending = index == lastSortIndex_;
    CustomSort(
        [index, descending](TListItem* a, TListItem* b, LPARAM) {
          const Integer r = CompareListItemTexts(a, b, index);
          return descending ? -r : r;
        },
        0);
    lastSortIndex_ = descending ? -1 : index;
    ShowSortArrowOn(index);
    SetSortArrowDirection(!descending);
  }
  TRzFramed<TCustomListView>::ColClick(column);
}

}  // namespace widgets

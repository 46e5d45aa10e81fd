#include "grid/grid/row_detail_panel_eh.h"

#include <algorithm>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"
#include "platform/ui/window/window.h"

TRowDetailPanelControlEh::TRowDetailPanelControlEh(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(GetControlStyle() | csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption |
                  csDoubleClicks);
  SetBounds(0, 0, 185, 41);
}

void TRowDetailPanelControlEh::SetBorderStyle(TFormBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  if (HandleAllocated()) RecreateWnd();
}

void TRowDetailPanelControlEh::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (borderStyle_ == bsSingle) params.Style |= WS_BORDER;
}

void TRowDetailPanelControlEh::SetBevel(TBevelEdgesEh edges, TBevelCut inner, TBevelCut outer, TBevelKindEh kind,
                                        TBevelWidth width) {
  if (edges == bevelEdges_ && inner == bevelInner_ && outer == bevelOuter_ && kind == bevelKind_ &&
      width == bevelWidth_)
    return;
  bevelEdges_ = edges;
  bevelInner_ = inner;
  bevelOuter_ = outer;
  bevelKind_ = kind;
  bevelWidth_ = width;
  if (HandleAllocated())
    SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Integer TRowDetailPanelControlEh::BevelEdgeSize() const {
  if (bevelKind_ == bkNone) return 0;
  return (bevelInner_ != bvNone ? bevelWidth_ : 0) + (bevelOuter_ != bvNone ? bevelWidth_ : 0);
}

// Each cut is drawn BevelWidth times, one ring inside the other; the kind picks the edge
// look (tiled also fills the middle, soft and flat are the edge styles of the same names).
void TRowDetailPanelControlEh::PaintBevel() {
  const Integer size = BevelEdgeSize();
  if (size == 0 || !HandleAllocated()) return;
  HDC dc = GetWindowDC(GetHandle());
  RECT r{};
  GetWindowRect(GetHandle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  if (GetWindowLong(GetHandle(), GWL_STYLE) & WS_BORDER) InflateRect(&r, -1, -1);
  const UINT kind = bevelKind_ == bkSoft ? BF_SOFT : bevelKind_ == bkFlat ? BF_FLAT : bevelKind_ == bkTile ? BF_MIDDLE : 0;
  const UINT sides = (bevelEdges_ & beLeft ? BF_LEFT : 0) | (bevelEdges_ & beTop ? BF_TOP : 0) |
                     (bevelEdges_ & beRight ? BF_RIGHT : 0) | (bevelEdges_ & beBottom ? BF_BOTTOM : 0);
  auto cut = [](TBevelCut c, UINT raised, UINT sunken) -> UINT {
    return c == bvRaised ? raised : c == bvLowered ? sunken : 0;
  };
  const UINT outer = cut(bevelOuter_, BDR_RAISEDOUTER, BDR_SUNKENOUTER);
  const UINT inner = cut(bevelInner_, BDR_RAISEDINNER, BDR_SUNKENINNER);
  for (Integer i = 0; i < bevelWidth_; ++i)
    if (bevelOuter_ != bvNone) DrawEdge(dc, &r, outer, sides | kind | BF_ADJUST);
  for (Integer i = 0; i < bevelWidth_; ++i)
    if (bevelInner_ != bvNone) DrawEdge(dc, &r, inner, sides | kind | BF_ADJUST);
  ReleaseDC(GetHandle(), dc);
}

void TRowDetailPanelControlEh::Dispatch(TMessage& m) {
  if (m.Msg == WM_NCCALCSIZE) {
    TCustomControl::Dispatch(m);
    const Integer size = BevelEdgeSize();
    if (size > 0) {
      RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : reinterpret_cast<RECT*>(m.LParam);
      if (bevelEdges_ & beLeft) r->left += size;
      if (bevelEdges_ & beTop) r->top += size;
      if (bevelEdges_ & beRight) r->right -= size;
      if (bevelEdges_ & beBottom) r->bottom -= size;
    }
    return;
  }
  if (m.Msg == WM_NCPAINT) {
    TCustomControl::Dispatch(m);
    PaintBevel();
    return;
  }
  if (m.Msg == CM_CHILDKEY && m.WParam == VK_UP && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    if (auto* grid = dynamic_cast<TWinControl*>(GetParent()); grid != nullptr && grid->CanFocus()) {
      grid->SetFocus();
      m.Result = 1;
      return;
    }
  }
  if (m.Msg == WM_VSCROLL || m.Msg == WM_HSCROLL) {
    ScrollMessage(m.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(m.WParam));
    m.Result = 0;
    return;
  }
  if (m.Msg == CM_CTL3DCHANGED && HandleAllocated()) RecreateWnd();
  TCustomControl::Dispatch(m);
}

void TRowDetailPanelControlEh::AlignControls(TControl* control, TRect& rect) {
  TCustomControl::AlignControls(control, rect);
  if (!scrolling_) UpdateScrollRanges();
}

// The extent of the children in the unscrolled panel: how far the bar's direction reaches.
Integer TRowDetailPanelControlEh::ScrollRange(int bar) const {
  Integer range = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (!child->GetVisible()) continue;
    range = std::max(range, bar == SB_VERT ? child->GetTop() + child->GetHeight() + scrollPos_.y
                                           : child->GetLeft() + child->GetWidth() + scrollPos_.x);
  }
  return range;
}

void TRowDetailPanelControlEh::UpdateScrollRanges() {
  // A bar shown or hidden resizes the client area, which comes back here: the passes below
  // already take the new size.
  if (!HandleAllocated() || updatingRanges_) return;
  updatingRanges_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{updatingRanges_};
  // A bar shown in one direction narrows the room in the other: twice settles both.
  for (int pass = 0; pass < 2; ++pass) {
    for (int bar : {SB_VERT, SB_HORZ}) {
      const Integer range = ScrollRange(bar);
      const Integer page = bar == SB_VERT ? GetClientHeight() : GetClientWidth();
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0;
      si.nMax = std::max<Integer>(range - 1, 0);
      si.nPage = static_cast<UINT>(std::max<Integer>(page, 0));
      si.nPos = bar == SB_VERT ? scrollPos_.y : scrollPos_.x;
      SetScrollInfo(GetHandle(), bar, &si, TRUE);
    }
  }
  // Children that fit again (the panel grew, a child went) come back into place.
  for (int bar : {SB_VERT, SB_HORZ}) ScrollTo(bar, bar == SB_VERT ? scrollPos_.y : scrollPos_.x);
}

void TRowDetailPanelControlEh::ScrollTo(int bar, Integer pos) {
  const Integer page = bar == SB_VERT ? GetClientHeight() : GetClientWidth();
  pos = std::clamp<Integer>(pos, 0, std::max<Integer>(ScrollRange(bar) - page, 0));
  Integer& current = bar == SB_VERT ? scrollPos_.y : scrollPos_.x;
  const Integer delta = current - pos;
  if (delta == 0) return;
  current = pos;
  scrolling_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{scrolling_};
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (bar == SB_VERT)
      child->SetBounds(child->GetLeft(), child->GetTop() + delta, child->GetWidth(), child->GetHeight());
    else
      child->SetBounds(child->GetLeft() + delta, child->GetTop(), child->GetWidth(), child->GetHeight());
  }
  if (HandleAllocated()) {
    SetScrollPos(GetHandle(), bar, pos, TRUE);
    Invalidate();
  }
}

void TRowDetailPanelControlEh::ScrollMessage(int bar, WORD code) {
  constexpr Integer kLine = 8;
  const Integer page = std::max<Integer>(bar == SB_VERT ? GetClientHeight() : GetClientWidth(), kLine);
  const Integer pos = bar == SB_VERT ? scrollPos_.y : scrollPos_.x;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_TRACKPOS;
  switch (code) {
    case SB_LINEUP: ScrollTo(bar, pos - kLine); break;
    case SB_LINEDOWN: ScrollTo(bar, pos + kLine); break;
    case SB_PAGEUP: ScrollTo(bar, pos - page); break;
    case SB_PAGEDOWN: ScrollTo(bar, pos + page); break;
    case SB_TOP: ScrollTo(bar, 0); break;
    case SB_BOTTOM: ScrollTo(bar, ScrollRange(bar)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      if (HandleAllocated() && GetScrollInfo(GetHandle(), bar, &si)) ScrollTo(bar, si.nTrackPos);
      break;
    default: break;
  }
}

TRowDetailPanelEh::TRowDetailPanelEh(TCustomDBGridEh* grid) : grid_(grid), color_(grid->GetFixedColor()) {}

void TRowDetailPanelEh::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  const bool designing = (grid_->ComponentState() & csDesigning) != 0 && !(grid_->ComponentState() & csLoading);
  if (value && designing) SetShown(true);
  if (!value) SetShown(false);
  // A veto cannot keep a panel open that is no longer active: unseen and without a sign to
  // close it, it would refuse every move to another record.
  if (!value) shown_ = false;
  grid_->PlaceDetailControl();
  grid_->RequestLayout();
  // The editor leaves room for the sign only while the panel is active, and nothing else
  // moves an open editor here: left in place, it would cover the current row's sign and
  // take its clicks (or, switched off, leave a blank strip beside it).
  if (TInplaceEdit* editor = grid_->GetInplaceEditor(); editor != nullptr && editor->GetVisible())
    grid_->RefreshCellEditor();
}

void TRowDetailPanelEh::SetShown(bool value) {
  if (value == shown_) return;
  if (!(grid_->ComponentState() & csDestroying)) {
    bool can = true;
    if (value && grid_->OnRowDetailPanelShow) grid_->OnRowDetailPanelShow(grid_, can);
    if (!value && grid_->OnRowDetailPanelHide) grid_->OnRowDetailPanelHide(grid_, can);
    if (!can) return;
  }
  shown_ = value;
  grid_->DetailPanelShownChanged();
}

void TRowDetailPanelEh::SetWidth(Integer value) { Replace(width_, value); }
void TRowDetailPanelEh::SetHeight(Integer value) { Replace(height_, value); }

TColor TRowDetailPanelEh::GetColor() const { return parentColor_ ? grid_->GetColor() : color_; }

void TRowDetailPanelEh::SetColor(TColor value) {
  if (!parentColor_ && value == color_) return;
  parentColor_ = false;
  color_ = value;
  Changed();
}

void TRowDetailPanelEh::Changed() { grid_->PlaceDetailControl(); }

void TRowDetailPanelEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TRowDetailPanelEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  SetActive(other->active_);
}

#include "widgets/splitter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <cstdint>
#include <limits>

#include "platform/rtl/format.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "widgets/glyph_routines.h"

namespace widgets {

namespace {

// Splitters in their loaded step: while any is, child alignment of every splitter waits.
int& LoadingSplitters() {
  static int count = 0;
  return count;
}

// Child alignment of a control off for a scope and back on at every way out of it. Leaving
// by an exception, a failure of the realignment itself is dropped: the first failure is the
// one the caller hears of, and the alignment level is restored either way.
class AlignOffWhile {
 public:
  explicit AlignOffWhile(TWinControl& control) : control_(control), uncaught_(std::uncaught_exceptions()) {
    control_.DisableAlign();
  }
  AlignOffWhile(const AlignOffWhile&) = delete;
  AlignOffWhile& operator=(const AlignOffWhile&) = delete;
  ~AlignOffWhile() noexcept(false) {
    if (std::uncaught_exceptions() == uncaught_) {
      control_.EnableAlign();
      return;
    }
    try {
      control_.EnableAlign();
    } catch (...) {
    }
  }

 private:
  TWinControl& control_;
  int uncaught_;
};

int BorderStyleAdjust(TFrameStyleEx style, int bevelWidth) {
  switch (style) {
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    case fsNone:
    case fsFlatBold:
    case fsFlatRounded: return 0;
    default: return 2;
  }
}

}  // namespace

// ---- TRzSplitterPane ----------------------------------------------------------------------

TRzSplitterPane::TRzSplitterPane(TComponent* owner) : TRzCustomPanel(owner) {
  SetBorderOuter(fsNone);
  SetControlStyle(GetControlStyle() | csAcceptsControls | csDisplayDragImage);
  splitter_ = dynamic_cast<TRzSplitter*>(owner);
  SetTabStop(false);
}

void TRzSplitterPane::SetParentComponent(TComponent* value) {
  TRzCustomPanel::SetParentComponent(value);
  if (auto* splitter = dynamic_cast<TRzSplitter*>(value); splitter != nullptr)
    splitter_ = splitter;
}

void TRzSplitterPane::CMVisibleChanged(TMessage& m) {
  TRzCustomPanel::CMVisibleChanged(m);
  if (splitter_ != nullptr) splitter_->UpdatePanes();
}

void TRzSplitterPane::CMEnter(TMessage& m) {
  TRzCustomPanel::CMEnter(m);
  Invalidate();
}

void TRzSplitterPane::CMExit(TMessage& m) {
  TRzCustomPanel::CMExit(m);
  Invalidate();
}

void TRzSplitterPane::Dispatch(TMessage& m) {
  // An empty pane lets the mouse through to what lies beneath, unless it takes docked controls.
  if (m.Msg == WM_NCHITTEST && !(ComponentState() & csDesigning) && !GetDockSite()) {
    m.Result = HTTRANSPARENT;
    return;
  }
  TRzCustomPanel::Dispatch(m);
}

void TRzSplitterPane::Paint() {
  TRzCustomPanel::Paint();
  if (!(ComponentState() & csDesigning) || splitter_ == nullptr || GetBorderOuter() != fsNone ||
      GetBorderInner() != fsNone)
    return;
  TCanvas* canvas = GetCanvas();
  TPen* pen = canvas->GetPen();
  TBrush* brush = canvas->GetBrush();
  const TPenStyle penStyle = pen->GetStyle();
  const TBrushStyle brushStyle = brush->GetStyle();
  const TRect r = GetClientRect();
  pen->SetStyle(psClear);
  brush->SetColor(clGray);
  brush->SetStyle(splitter_->GetOrientation() == orVertical ? bsFDiagonal : bsBDiagonal);
  // Without a pen the rectangle leaves its right and bottom edges: one more covers them.
  canvas->Rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
  if (splitter_->ControlCount() > 0 && splitter_->Controls(0) == this) {
    pen->SetStyle(psDot);
    brush->SetStyle(bsClear);
    canvas->Rectangle(r.left, r.top, r.right, r.bottom);
  }
  pen->SetStyle(penStyle);
  brush->SetStyle(brushStyle);
}

void TRzPaneData::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TRzPaneData*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  SetBorderColor(other->GetBorderColor());
  SetBorderInner(other->GetBorderInner());
  SetBorderOuter(other->GetBorderOuter());
  SetBorderWidth(other->GetBorderWidth());
  SetColor(other->GetColor());
  SetFlatColor(other->GetFlatColor());
  SetFlatColorAdjustment(other->GetFlatColorAdjustment());
  SetDockSite(other->GetDockSite());
  SetShowDockClientCaptions(other->GetShowDockClientCaptions());
  SetVisible(other->GetVisible());
}

// ---- TRzSplitter --------------------------------------------------------------------------

TRzSplitter::TRzSplitter(TComponent* owner) : TRzCustomPanel(owner) {
  SetControlStyle(csCaptureMouse | csOpaque | csDisplayDragImage);
  SetBorderOuter(fsNone);
  SetBounds(GetLeft(), GetTop(), 200, 100);
  pane1_ = new TRzSplitterPane(this);
  pane1_->SetParent(this);
  pane2_ = new TRzSplitterPane(this);
  pane2_->SetParent(this);
  data1_ = std::make_unique<TRzPaneData>(pane1_);
  data2_ = std::make_unique<TRzPaneData>(pane2_);
  ForwardDockEvents(pane1_, &TRzSplitter::OnULGetSiteInfo, &TRzSplitter::OnULDockOver, &TRzSplitter::OnULDockDrop,
                    &TRzSplitter::OnULUnDock);
  ForwardDockEvents(pane2_, &TRzSplitter::OnLRGetSiteInfo, &TRzSplitter::OnLRDockOver, &TRzSplitter::OnLRDockDrop,
                    &TRzSplitter::OnLRUnDock);
  UpdatePanes();
}

void TRzSplitter::ForwardDockEvents(TRzSplitterPane* pane, TGetSiteInfoEvent TRzSplitter::*siteInfo,
                                    TDockOverEvent TRzSplitter::*dockOver, TDockDropEvent TRzSplitter::*dockDrop,
                                    TUnDockEvent TRzSplitter::*unDock) {
  pane->OnGetSiteInfo = [this, siteInfo](TObject*, TControl* client, TRect& influence, TPoint mouse, bool& canDock) {
    if (this->*siteInfo) (this->*siteInfo)(this, client, influence, mouse, canDock);
  };
  pane->OnDockOver = [this, dockOver](TObject*, TDragDockObject* source, Integer x, Integer y, TDragState state,
                                      bool& accept) {
    if (this->*dockOver) (this->*dockOver)(this, source, x, y, state, accept);
  };
  pane->OnDockDrop = [this, dockDrop](TObject*, TDragDockObject* source, Integer x, Integer y) {
    if (this->*dockDrop) (this->*dockDrop)(this, source, x, y);
  };
  pane->OnUnDock = [this, unDock](TObject*, TControl* client, TWinControl* newTarget, bool& allow) {
    if (this->*unDock) (this->*unDock)(this, client, newTarget, allow);
  };
}

TRzSplitter::~TRzSplitter() { EndDragBar(); }

Integer TRzSplitter::PercentOf(Integer percent, Integer span) {
  // 64-bit intermediates: a large span times a percent does not overflow, and a percent far
  // outside 0..100 gives a position the caller clamps rather than an unrepresentable one.
  const double exact = std::nearbyint(static_cast<double>(static_cast<Int64>(percent) * span) / 100.0);
  return static_cast<Integer>(std::clamp(exact, static_cast<double>(std::numeric_limits<Integer>::min()),
                                         static_cast<double>(std::numeric_limits<Integer>::max())));
}

TRect TRzSplitter::GetClientRect() {
  TRect r = TRzCustomPanel::GetClientRect();
  // The borders take their width once more, except around a dock site's client area; a
  // dock site's panel rectangle is the whole window, so there they are taken once here.
  AdjustRectForBorders(r, !GetDockSite());
  return r;
}

void TRzSplitter::AlignControls(TControl* control, TRect& rect) {
  if ((ComponentState() & csLoading) || LoadingSplitters() > 0) return;
  TRzCustomPanel::AlignControls(control, rect);
}

Integer TRzSplitter::GetBorderAdjust() {
  Integer b = GetBorderWidth();
  for (TSide side : {sdLeft, sdTop})
    if (GetBorderSides() & side)
      b += BorderStyleAdjust(GetBorderOuter(), GetBevelWidth()) + BorderStyleAdjust(GetBorderInner(), GetBevelWidth());
  return b;
}

void TRzSplitter::UpdatePanes() { LayOutPanes(false); }

void TRzSplitter::LayOutPanes(bool bothShown) {
  if (pane2_ == nullptr || (ComponentState() & csLoading)) return;
  const TRect c = GetClientRect();
  const Integer x = c.left, y = c.top, cw = c.right - c.left, ch = c.bottom - c.top;
  const bool v1 = bothShown || pane1_->GetVisible(), v2 = bothShown || pane2_->GetVisible(), both = v1 && v2;
  const Integer w = splitterWidth_, p = position_;
  DisableAlign();
  try {
    if (orientation_ == orVertical) {
      pane1_->SetBounds(x, y, cw, !v1 ? 0 : both ? p : ch);
      barBounds_ = both ? TRect{x, y + p, x + cw, y + p + w} : TRect{x, y, x + cw, y};
      UpdateHotSpotBounds();
      pane2_->SetBounds(x, both ? y + p + w : y, cw, !v2 ? 0 : both ? ch - p - w : ch);
    } else {
      pane1_->SetBounds(x, y, !v1 ? 0 : both ? p : cw, ch);
      barBounds_ = both ? TRect{x + p, y, x + p + w, y + ch} : TRect{x, y, x, y + ch};
      UpdateHotSpotBounds();
      pane2_->SetBounds(both ? x + p + w : x, y, !v2 ? 0 : both ? cw - p - w : cw, ch);
    }
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
  for (TRzSplitterPane* pane : {pane1_, pane2_})
    for (Integer i = 0; i < pane->ControlCount(); ++i)
      if (auto* inner = dynamic_cast<TRzSplitter*>(pane->Controls(i))) inner->UpdatePanes();
  if (realTimeDrag_) {
    static_cast<TWinControl*>(pane1_)->Update();
    static_cast<TWinControl*>(pane2_)->Update();
  }
  if (HandleAllocated()) InvalidateRect(GetHandle(), &barBounds_, FALSE);
}

void TRzSplitter::ConstrainPosition(Integer& pos) {
  if (pane2_ == nullptr) return;  // resized while the constructor makes the panes
  const Integer b = GetBorderAdjust();
  const Integer w = splitterWidth_;
  if (!pane1_->GetVisible() || !pane2_->GetVisible()) {
    // A hidden pane lifts the margins, but the bar stays within the control, so showing the
    // pane again never finds it beyond the far edge.
    pos = std::clamp<Integer>(pos, 0, std::max<Integer>(Size() - w - 2 * b, 0));
    return;
  }
  const bool ignore = hotSpotClosed_ && hotSpotIgnoreMargins_;
  const Integer mn = ignore ? 0 : marginMin_, mx = ignore ? 0 : marginMax_;
  if (pos < mn) pos = mn;
  const Integer limit = Size() - mx - w - 2 * b;
  if (pos > limit) pos = limit;
}

void TRzSplitter::DoChange() {
  if (OnChange) OnChange(this);
}

void TRzSplitter::DoHotSpotClick() {
  if (OnHotSpotClick) OnHotSpotClick(this);
}

bool TRzSplitter::DoChanging(Integer newPos) {
  bool allow = true;
  if (OnChanging) OnChanging(this, newPos, allow);
  return allow;
}

void TRzSplitter::SetPosition(Integer v) {
  if (v == position_ && !inResize_) return;
  ConstrainPosition(v);
  if (!DoChanging(v)) return;
  position_ = v;
  const Integer span = Size() - splitterWidth_ / 2;
  percent_ = span == 0 ? 0
                       : static_cast<Integer>(std::nearbyint(static_cast<double>(position_) * 100.0 / span));
  UpdatePanes();
  UpdateKeptPaneSize();
  DoChange();
  // A form designer would be told of the change here; this platform has none to tell.
}

void TRzSplitter::MovePosition(Integer pos) {
  if (pos != position_) SetPosition(pos);
  RecordChosenSize(position_);
}

void TRzSplitter::UpdateKeptPaneSize() { keptPaneSize_ = fixedPane_ == fpLowerRight ? Size() - position_ : position_; }

void TRzSplitter::RecordChosenSize(Integer pos) { chosenSize_ = fixedPane_ == fpLowerRight ? Size() - pos : pos; }

void TRzSplitter::SetPercent(Integer v) {
  if (percent_ == v) return;
  percent_ = v;
  if (ComponentState() & csLoading) return;
  usePercent_ = true;
  SetPosition(PercentOf(v, Size() - splitterWidth_ / 2));
}

void TRzSplitter::SetUsePercent(bool v) {
  if (usePercent_ == v) return;
  usePercent_ = v;
  if (!v) return;
  fixedPane_ = fpUpperLeft;
  SetPercentMin(percentMin_);
  SetPercentMax(percentMax_);
}

void TRzSplitter::SetPercentMin(Integer v) {
  percentMin_ = std::max<Integer>(v, 0);
  if ((ComponentState() & csLoading) || !usePercent_) return;
  marginMin_ = PercentOf(percentMin_, Size() - splitterWidth_ / 2);
}

void TRzSplitter::SetPercentMax(Integer v) {
  percentMax_ = std::min<Integer>(v, 100);
  if ((ComponentState() & csLoading) || !usePercent_) return;
  const Integer s = Size() - splitterWidth_ / 2;
  marginMax_ = s - PercentOf(percentMax_, s);
}

void TRzSplitter::SetMarginMin(Integer v) {
  marginMin_ = std::max<Integer>(v, 0);
  if (marginMin_ + marginMax_ > Size()) marginMin_ = Size() - marginMax_;
}

void TRzSplitter::SetMarginMax(Integer v) {
  marginMax_ = std::max<Integer>(v, 0);
  if (marginMin_ + marginMax_ > Size()) marginMax_ = Size() - marginMin_;
}

void TRzSplitter::SetFixedPane(TFixedPane v) {
  if (fixedPane_ == v) return;
  fixedPane_ = v;
  if (v == fpLowerRight) usePercent_ = false;
  RecordChosenSize(position_);
  UpdateKeptPaneSize();
}

void TRzSplitter::SetOrientation(TOrientation v) {
  if (orientation_ == v) return;
  orientation_ = v;
  if (usePercent_) {
    SetPosition(PercentOf(percent_, Size() - splitterWidth_ / 2));
    SetPercentMin(percentMin_);
    SetPercentMax(percentMax_);
  }
  // Also when the position stays (a square splitter, or OnChanging refusing it): the panes
  // still lie along the old axis.
  UpdatePanes();
  Invalidate();
}

void TRzSplitter::SetSplitterStyle(TSplitterStyle v) {
  splitterStyle_ = v;
  if (v != ssStandard && splitterWidth_ < 6) SetSplitterWidth(6);
  Invalidate();
}

void TRzSplitter::SetSplitterWidth(Word v) {
  splitterWidth_ = v;
  UpdatePanes();
  Invalidate();
}

void TRzSplitter::SetHotSpotVisible(bool v) {
  hotSpotVisible_ = v;
  if (v && splitterWidth_ < 7) SetSplitterWidth(7);
  Invalidate();
}

void TRzSplitter::SetHotSpotSizePercent(Integer v) {
  hotSpotSizePercent_ = v;
  UpdateHotSpotBounds();
  Invalidate();
}

void TRzSplitter::SetParentColor(bool v) {
  TRzCustomPanel::SetParentColor(v);
  pane1_->SetParentColor(v);
  pane2_->SetParentColor(v);
}

void TRzSplitter::SetTransparent(bool v) {
  TRzCustomPanel::SetTransparent(v);
  pane1_->SetTransparent(v);
  pane2_->SetTransparent(v);
}

void TRzSplitter::SetBorderInner(TFrameStyleEx v) {
  TRzCustomPanel::SetBorderInner(v);
  UpdatePanes();
}
void TRzSplitter::SetBorderOuter(TFrameStyleEx v) {
  TRzCustomPanel::SetBorderOuter(v);
  UpdatePanes();
}
void TRzSplitter::SetBorderSides(TSides v) {
  TRzCustomPanel::SetBorderSides(v);
  UpdatePanes();
}

void TRzSplitter::SetBorderWidth(TBorderWidth v) {
  if (v == GetBorderWidth()) return;
  TRzCustomPanel::SetBorderWidth(v);
  UpdatePanes();
}

void TRzSplitter::SetSelectedPane(TSelectedPane v) {
  if (!(ComponentState() & csDesigning) || (ComponentState() & csLoading)) {
    selectedPane_ = v;
    return;
  }
  if (selectedPane_ == v) return;
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr) {
    TWinControl* active = form->GetActiveControl();
    if (active != nullptr && active != this && ContainsControl(active)) form->SetActiveControl(this);
  }
  selectedPane_ = v;
  // The other pane to the front puts the chosen one first among the splitter's controls.
  (v == spLowerRight ? pane1_ : pane2_)->BringToFront();
  pane1_->Invalidate();
  pane2_->Invalidate();
  if (form != nullptr && form->GetActiveControl() == this)
    if (TWinControl* first = FindNextControl(nullptr, true, true, false)) form->SetActiveControl(first);
  UpdatePanes();
}

void TRzSplitter::CreateParams(TCreateParams& params) {
  TRzCustomPanel::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
}

void TRzSplitter::Dispatch(TMessage& m) {
  if (m.Msg == CM_DESIGNHITTEST) {
    const POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
    if (!inDrag_ && !PtInRect(&barBounds_, p))
      m.Result = 0;
    else
      m.Result = (m.WParam & MK_SHIFT) && (m.WParam & MK_CONTROL) ? 0 : 1;
    return;
  }
  TRzCustomPanel::Dispatch(m);
  if (m.Msg == WM_SHOWWINDOW && !(ComponentState() & csDestroying)) {
    pane1_->Invalidate();
    pane2_->Invalidate();
  }
}

void TRzSplitter::UpdateHotSpotBounds() {
  const TRect& b = barBounds_;
  if (orientation_ == orVertical) {
    const Integer len = b.right - b.left;
    const Integer half = PercentOf(hotSpotSizePercent_, len) / 2, centre = b.left + len / 2;
    hotSpotBounds_ = TRect{centre - half, b.top, centre + half, b.bottom};
  } else {
    const Integer len = b.bottom - b.top;
    const Integer half = PercentOf(hotSpotSizePercent_, len) / 2, centre = b.top + len / 2;
    hotSpotBounds_ = TRect{b.left, centre - half, b.right, centre + half};
  }
}

void TRzSplitter::HotSpotClick(POINT p) {
  if (hotSpotClosed_) {
    ResetHotSpot();
    SetPosition(hotSpotPosition_);
    RecordChosenSize(position_);
  } else {
    hotSpotClosed_ = true;
    hotSpotPosition_ = position_;
    const bool beforeMiddle = orientation_ == orVertical ? p.x < (hotSpotBounds_.left + hotSpotBounds_.right) / 2
                                                         : p.y < (hotSpotBounds_.top + hotSpotBounds_.bottom) / 2;
    if (hotSpotDirection_ == hsdMin || (hotSpotDirection_ == hsdBoth && beforeMiddle)) {
      hotSpotClosedToMin_ = true;
      SetPosition(0);
    } else {
      hotSpotClosedToMax_ = true;
      SetPosition(INT_MAX);
    }
  }
  DoHotSpotClick();
}

void TRzSplitter::Resize() {
  TRzCustomPanel::Resize();
  if (pane2_ == nullptr || (ComponentState() & (csWriting | csDestroying))) return;
  inResize_ = true;
  try {
    const Integer s = Size() - splitterWidth_ / 2;
    if (fixedPane_ == fpUpperLeft && usePercent_) {
      marginMin_ = PercentOf(percentMin_, s);
      marginMax_ = s - PercentOf(percentMax_, s);
      SetPosition(!hotSpotClosed_ ? PercentOf(percent_, s) : hotSpotClosedToMin_ ? 0 : s);
    } else if (fixedPane_ == fpUpperLeft) {
      SetPosition(!hotSpotClosed_ ? position_ : hotSpotClosedToMin_ ? 0 : INT_MAX);
      if (position_ < chosenSize_ && !hotSpotClosed_) SetPosition(chosenSize_);
    } else if (!usePercent_) {
      SetPosition(Size() - keptPaneSize_);
      if (position_ < chosenSize_ && !hotSpotClosed_) SetPosition(Size() - chosenSize_);
      if (hotSpotClosed_) hotSpotPosition_ = Size() - chosenSize_;
    }
  } catch (...) {
    inResize_ = false;
    throw;
  }
  inResize_ = false;
}

void TRzSplitter::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TRzCustomPanel::MouseDown(button, shift, x, y);
  const POINT p{x, y};
  if (button != mbLeft || !PtInRect(&barBounds_, p)) return;
  const bool onHotSpot = hotSpotVisible_ && PtInRect(&hotSpotBounds_, p);
  if (lockBar_ && !onHotSpot) return;
  if (!(ComponentState() & csDesigning) && !realTimeDrag_ && CanFocus()) SetFocus();
  SetMouseCapture(true);
  inDrag_ = true;
  pressOnHotSpot_ = onHotSpot;
  gripOffset_ = AxisOf(x, y) - Size() / 2;
  BeginDragBar();
  dragStartPos_ = position_;
  DrawDragBar(position_);
  dragPos_ = position_;
}

void TRzSplitter::MouseMove(TShiftState shift, Integer x, Integer y) {
  TRzCustomPanel::MouseMove(shift, x, y);
  if (!inDrag_ || (pressOnHotSpot_ && lockBar_)) return;
  Integer pos = AxisOf(x, y) + dragStartPos_ - Size() / 2 - gripOffset_;
  ConstrainPosition(pos);
  if (!DoChanging(pos) || pos == dragPos_) return;
  ResetHotSpot();
  pressOnHotSpot_ = false;
  DrawDragBar(dragPos_);
  DrawDragBar(pos);
  if (realTimeDrag_) {
    SetPosition(pos);
    chosenSize_ = fixedPane_ == fpLowerRight ? Size() - pos : pos;
  }
  dragPos_ = pos;
}

void TRzSplitter::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TRzCustomPanel::MouseUp(button, shift, x, y);
  if (!((inDrag_ && button == mbLeft) || pressOnHotSpot_)) return;
  inDrag_ = false;
  SetMouseCapture(false);
  if (!realTimeDrag_) {
    DrawDragBar(dragPos_);
    SetPosition(dragPos_);
    RecordChosenSize(dragPos_);
  }
  if (pressOnHotSpot_) {
    pressOnHotSpot_ = false;
    const POINT p{x, y};
    if (PtInRect(&hotSpotBounds_, p)) HotSpotClick(p);
  }
  EndDragBar();
  hotSpotNeedsCursor_ = true;
}

void TRzSplitter::KeyDown(Word& key, TShiftState shift) {
  TRzCustomPanel::KeyDown(key, shift);
  if (key != VK_ESCAPE || !inDrag_) return;
  inDrag_ = false;
  SetMouseCapture(false);
  if (!realTimeDrag_) {
    DrawDragBar(dragPos_);
    RecordChosenSize(position_);
  }
  EndDragBar();
}

void TRzSplitter::BeginDragBar() {
  if (realTimeDrag_ || GetParent() == nullptr) return;
  dragWindow_ = GetParent()->GetHandle();
  dragDC_ = GetDCEx(dragWindow_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
  if (dragBrush_ == nullptr) {
    static const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, checker);
    dragBrush_ = CreatePatternBrush(pattern);
    DeleteObject(pattern);
  }
  previousBrush_ = SelectObject(dragDC_, dragBrush_);
}

void TRzSplitter::EndDragBar() {
  if (dragDC_ != nullptr) {
    SelectObject(dragDC_, previousBrush_);
    ReleaseDC(dragWindow_, dragDC_);
    dragDC_ = nullptr;
  }
  if (dragBrush_ != nullptr) {
    DeleteObject(dragBrush_);
    dragBrush_ = nullptr;
  }
}

void TRzSplitter::DrawDragBar(Integer pos) {
  if (realTimeDrag_ || dragDC_ == nullptr) return;
  const Integer b = GetBorderAdjust();
  POINT p{b, b};
  if (orientation_ == orVertical)
    p.y += pos;
  else
    p.x += pos;
  p = ClientPointToParent(this, p);
  PatBlt(dragDC_, p.x, p.y, barBounds_.right - barBounds_.left, barBounds_.bottom - barBounds_.top, PATINVERT);
}

void TRzSplitter::WMPaint(TMessage& m) {
  if (!GetDoubleBuffered() || m.WParam != 0) {
    TRzCustomPanel::WMPaint(m);
    return;
  }
  HWND h = GetHandle();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  const Integer w = GetClientWidth(), ht = GetClientHeight();
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, ht);
  HGDIOBJ old = SelectObject(mem, bitmap);
  try {
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
    TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(mem), 0, 0};
    TRzCustomPanel::WMPaint(paint);
    BitBlt(dc, 0, 0, w, ht, mem, 0, 0, SRCCOPY);
  } catch (...) {
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    EndPaint(h, &ps);
    throw;
  }
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  EndPaint(h, &ps);
}

void TRzSplitter::Paint() {
  TRzCustomPanel::Paint();
  DrawBar();
}

void TRzSplitter::DrawBar() {
  TCanvas* canvas = GetCanvas();
  const TRect& b = barBounds_;
  if (b.right <= b.left || b.bottom <= b.top) return;
  if (splitterStyle_ == ssGroove || splitterStyle_ == ssBump) {
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(b);
    const TFrameStyleEx style = splitterStyle_ == ssGroove ? fsStatus : fsPopup;
    if (orientation_ == orVertical) {
      const Integer middle = (b.top + b.bottom) / 2;
      PaintFrameStyle(canvas, TRect{b.left, middle - 3, b.right, middle}, style);
      PaintFrameStyle(canvas, TRect{b.left, middle, b.right, middle + 3}, style);
    } else {
      const Integer middle = (b.left + b.right) / 2;
      PaintFrameStyle(canvas, TRect{middle - 3, b.top, middle, b.bottom}, style);
      PaintFrameStyle(canvas, TRect{middle, b.top, middle + 3, b.bottom}, style);
    }
  } else if (splitterStyle_ == ssGroupBar && GetVisualStyle() != vsClassic) {
    PaintGroupBarBackground(canvas, b, GetVisualStyle(), GetGradientColorStop(), GetGradientColorStart(),
                            gradientPath_ == gpBottomToTop, GetGradientColorStyle());
  } else if (!GetFullRepaint()) {
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(b);
  }
  if (!hotSpotVisible_) return;
  if (hotSpotNeedsCursor_) {
    const POINT p = CursorInClient();
    DrawHotSpot(PtInRect(&hotSpotBounds_, p) != 0, p);
    hotSpotNeedsCursor_ = false;
  } else {
    DrawHotSpot(false, POINT{0, 0});
  }
}

POINT TRzSplitter::CursorInClient() {
  POINT p;
  GetCursorPos(&p);
  return ScreenToClient(p);
}

void TRzSplitter::UpdateHotSpotHover() {
  if (!hotSpotVisible_) return;
  const POINT p = CursorInClient();
  if (PtInRect(&hotSpotBounds_, p)) {
    if (cursorOffHotSpot_ || hotSpotDirection_ == hsdBoth) DrawHotSpot(true, p);
    cursorOffHotSpot_ = false;
  } else {
    if (!cursorOffHotSpot_) DrawHotSpot(false, p);
    cursorOffHotSpot_ = true;
  }
}

void TRzSplitter::CMMouseLeave(TMessage& m) {
  TRzCustomPanel::CMMouseLeave(m);
  UpdateHotSpotHover();
}

void TRzSplitter::DrawHotSpot(bool highlighted, POINT cursor) {
  TCanvas* canvas = GetCanvas();
  const TRect& h = hotSpotBounds_;
  const TRect r = PaintSides(canvas, h, hotSpotFrameColor_, hotSpotFrameColor_, sdAllSides);
  const bool vertical = orientation_ == orVertical;
  const Integer cx = (h.left + h.right) / 2, cy = (h.top + h.bottom) / 2;
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(highlighted && hotSpotDirection_ != hsdBoth ? hotSpotHighlight_ : hotSpotColor_);
  canvas->FillRect(r);
  if (hotSpotDirection_ == hsdBoth) {
    if (highlighted) {
      TRect half = r;
      if (!hotSpotClosed_) {
        const bool before = vertical ? cursor.x < cx : cursor.y < cy;
        if (vertical)
          (before ? half.right : half.left) = cx;
        else
          (before ? half.bottom : half.top) = cy;
      }
      canvas->GetBrush()->SetColor(hotSpotHighlight_);
      canvas->FillRect(half);
    }
    if (!hotSpotClosed_) {
      canvas->GetPen()->SetColor(hotSpotFrameColor_);
      if (vertical) {
        canvas->MoveTo(cx, h.top);
        canvas->LineTo(cx, h.bottom);
      } else {
        canvas->MoveTo(h.left, cy);
        canvas->LineTo(h.right, cy);
      }
    }
  }
  // Arrows: toward the end the click will move the bar to.
  auto triangle = [&](Integer a, Integer b, bool towardMin) {
    canvas->GetPen()->SetColor(hotSpotDotColor_);
    canvas->GetBrush()->SetColor(hotSpotDotColor_);
    if (vertical)
      canvas->Polygon(towardMin ? std::vector<TPoint>{{a - 2, b + 1}, {a, b - 1}, {a + 2, b + 1}}
                                : std::vector<TPoint>{{a - 2, b - 1}, {a, b + 1}, {a + 2, b - 1}});
    else
      canvas->Polygon(towardMin ? std::vector<TPoint>{{a + 1, b - 2}, {a - 1, b}, {a + 1, b + 2}}
                                : std::vector<TPoint>{{a - 1, b - 2}, {a + 1, b}, {a - 1, b + 2}});
  };
  bool first, second;
  switch (hotSpotDirection_) {
    case hsdMin: first = second = !hotSpotClosed_; break;
    case hsdMax: first = second = hotSpotClosed_; break;
    default:
      first = hotSpotClosedToMin_ ? false : hotSpotClosedToMax_ ? true : true;
      second = hotSpotClosedToMin_ ? false : hotSpotClosedToMax_ ? true : false;
      break;
  }
  if (vertical) {
    triangle(h.left + 8, cy, first);
    triangle(h.right - 8, cy, second);
  } else {
    triangle(cx, h.top + 8, first);
    triangle(cx, h.bottom - 8, second);
  }
  const Integer length = vertical ? h.right - h.left : h.bottom - h.top;
  // The count truncates toward zero, so a spot of 30 or 31 pixels still gets its first dot.
  for (Integer i = 0; i <= (length - 32) / 3; ++i) {
    const Integer x = vertical ? h.left + 15 + 3 * i : cx, y = vertical ? cy : h.top + 15 + 3 * i;
    const Integer along = vertical ? x - cx : y - cy;
    if (hotSpotDirection_ == hsdBoth && !hotSpotClosed_ && std::abs(along) <= 3) continue;
    canvas->SetPixel(x, y, hotSpotDotColor_);
  }
}

void TRzSplitter::WMSetCursor(TMessage& m) {
  UpdateHotSpotHover();
  const POINT p = CursorInClient();
  if (PtInRect(&barBounds_, p) && !lockBar_) {
    const bool onHotSpot = hotSpotVisible_ && PtInRect(&hotSpotBounds_, p);
    const bool vertical = orientation_ == orVertical;
    ::SetCursor(LoadSplitterCursor(onHotSpot ? (vertical ? "RZSPLIT_VERTHOTSPOT" : "RZSPLIT_HORZHOTSPOT")
                                             : (vertical ? "RZSPLIT_VERT" : "RZSPLIT_HORZ")));
    m.Result = 1;
    return;
  }
  TRzCustomPanel::WMSetCursor(m);
}

void TRzSplitter::ShowControl(TControl* control) {
  if (control != pane1_ && control != pane2_) {
    TRzCustomPanel::ShowControl(control);
    return;
  }
  if ((ComponentState() & csLoading) || control->GetVisible()) return;
  if (TCustomForm* form = GetParentForm(this)) {
    TWinControl* active = form->GetActiveControl();
    if (active != nullptr && ContainsControl(active)) form->SetActiveControl(this);
  }
  control->SetVisible(true);
}

void TRzSplitter::GetChildren(const TGetChildProc& proc, TComponent* root) {
  TRzCustomPanel::GetChildren(proc, root);
  // The same controls the name lists record: those of the splitter's owner, whatever root
  // is being written, so that no name in a list lacks its control.
  for (TRzSplitterPane* pane : {pane1_, pane2_})
    for (Integer i = 0; i < pane->ControlCount(); ++i)
      if (pane->Controls(i)->Owner() == Owner()) proc(pane->Controls(i));
}

void TRzSplitter::MoveNamedControls(TRzSplitterPane* pane, const std::vector<AnsiString>& names,
                                    const std::unordered_map<TWinControl*, Integer>& streamed) {
  // The name list is in control order, not in tab order: the pane takes the tab order the
  // layout gave its controls. Each pane's orders count from 0, so two panes' controls share
  // numbers under the splitter, where the splitter's own fix-up has placed one of each
  // pair anywhere; the numbers as read decide, and a control without one keeps its place
  // behind them.
  std::vector<std::pair<Integer, TWinControl*>> tabbed;
  // A control keeps the bounds the layout gave it and takes its anchors in the pane afresh;
  // the pane must not first place it by the anchors it had under the splitter.
  {
    const AlignOffWhile paneAlignOff(*pane);
    for (const AnsiString& name : names) {
      TComponent* c = Owner()->FindComponent(name);
      auto* control = dynamic_cast<TControl*>(c);
      if (control == nullptr) continue;
      if (auto* window = dynamic_cast<TWinControl*>(control); window != nullptr && window->GetParent() == this) {
        const auto read = streamed.find(window);
        const Integer order = read != streamed.end() && read->second >= 0 ? read->second : INT_MAX / 2 + window->GetTabOrder();
        tabbed.emplace_back(order, window);
      }
      control->SetParent(pane);
    }
  }
  std::stable_sort(tabbed.begin(), tabbed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < tabbed.size(); ++i) tabbed[i].second->SetTabOrder(static_cast<Integer>(i));
}

void TRzSplitter::Loaded() {
  ++LoadingSplitters();
  try {
    // The orders as read, before the inherited fix-up places the controls and forgets them.
    std::unordered_map<TWinControl*, Integer> streamed;
    for (Integer i = 0; i < ControlCount(); ++i)
      if (auto* window = dynamic_cast<TWinControl*>(Controls(i))) streamed[window] = window->GetStreamedTabOrder();
    TRzCustomPanel::Loaded();
    auto* form = dynamic_cast<TCustomForm*>(Owner());
    TWinControl* active = form != nullptr ? form->GetActiveControl() : nullptr;
    RecordChosenSize(position_);
    // The layout's controls were placed in panes split at the bar's position, both shown:
    // they take their distances to the panes' edges (their anchors) from panes of that size,
    // also in a pane the layout hides, whose room the other pane then takes.
    LayOutPanes(true);
    if (Owner() != nullptr) {
      // A layout may name a control no pane can take; the splitter aligns again regardless.
      const AlignOffWhile alignOff(*this);
      MoveNamedControls(pane1_, names1_, streamed);
      MoveNamedControls(pane2_, names2_, streamed);
    }
    UpdatePanes();
    // Moving the form's active control into its pane took it from the form; it goes back.
    // One in a pane the layout hides cannot take the focus, and the form would refuse it
    // and fail the whole layout: the form then chooses on showing, as with none named.
    if (form != nullptr && active != nullptr && ((form->ComponentState() & csLoading) || active->CanFocus()))
      form->SetActiveControl(active);
  } catch (...) {
    --LoadingSplitters();
    throw;
  }
  --LoadingSplitters();
  names1_.clear();
  names2_.clear();
  pane1_->Realign();
  pane2_->Realign();
}

void TRzSplitter::DefineProperties(TFiler& filer) {
  TRzCustomPanel::DefineProperties(filer);
  auto readNames = [](std::vector<AnsiString>& names) {
    return [&names](TReader& r) {
      names.clear();
      r.ReadListBegin();
      while (!r.EndOfList()) names.push_back(r.ReadIdent());
      r.ReadListEnd();
    };
  };
  auto writeNames = [this](TRzSplitterPane* pane) {
    return [this, pane](TWriter& w) {
      w.WriteListBegin();
      for (Integer i = 0; i < pane->ControlCount(); ++i)
        if (pane->Controls(i)->Owner() == Owner()) w.WriteIdent(pane->Controls(i)->GetName());
      w.WriteListEnd();
    };
  };
  filer.DefineProperty(
      "BarSize",
      [this](TReader& r) {
        r.ReadListBegin();
        LONG v[4] = {0, 0, 0, 0};
        for (LONG& x : v)
          if (!r.EndOfList()) x = static_cast<LONG>(r.ReadInteger());
        r.ReadListEnd();
        barBounds_ = TRect{v[0], v[1], v[2], v[3]};
        UpdateHotSpotBounds();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (LONG x : {barBounds_.left, barBounds_.top, barBounds_.right, barBounds_.bottom}) w.WriteInteger(x);
        w.WriteListEnd();
      },
      filer.GetAncestor() == nullptr);
  filer.DefineProperty(
      "HotSpotClosed", [this](TReader& r) { hotSpotClosed_ = r.ReadBoolean(); },
      [this](TWriter& w) { w.WriteBoolean(hotSpotClosed_); }, hotSpotClosed_);
  filer.DefineProperty(
      "HotSpotClosedToMin", [this](TReader& r) { hotSpotClosedToMin_ = r.ReadBoolean(); },
      [this](TWriter& w) { w.WriteBoolean(hotSpotClosedToMin_); }, hotSpotClosed_);
  filer.DefineProperty(
      "HotSpotClosedToMax", [this](TReader& r) { hotSpotClosedToMax_ = r.ReadBoolean(); },
      [this](TWriter& w) { w.WriteBoolean(hotSpotClosedToMax_); }, hotSpotClosed_);
  filer.DefineProperty(
      "HotSpotPosition", [this](TReader& r) { hotSpotPosition_ = static_cast<Integer>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(hotSpotPosition_); }, hotSpotClosed_);
  filer.DefineProperty("UpperLeftControls", readNames(names1_), writeNames(pane1_), true);
  filer.DefineProperty("LowerRightControls", readNames(names2_), writeNames(pane2_), true);
  filer.DefineProperty("PositionMin", TRzOldPropReader::SkipInteger, nullptr, false);
  filer.DefineProperty("PositionMax", TRzOldPropReader::SkipInteger, nullptr, false);
}

TPoint ClientPointToParent(TControl* control, TPoint point, TWinControl* ancestor) {
  TWinControl* parent = control->GetParent();
  if (parent == nullptr)
    throw EInvalidOperation(::Format("Control '%s' has no parent window", {control->GetName()}));
  if (ancestor == nullptr) ancestor = parent;
  point.x += control->GetLeft();
  point.y += control->GetTop();
  for (; parent != ancestor; parent = parent->GetParent()) {
    if (parent == nullptr)
      throw EInvalidOperation(::Format("Parent given is not a parent of '%s'", {control->GetName()}));
    point.x += parent->GetLeft();
    point.y += parent->GetTop();
  }
  return point;
}

namespace {

// The splitter's cursor pictures, 32 x 32: '#' black, '.' white, anything else clear; '*'
// (black) marks the hot spot. The bar cursors are a pair of arrows away from a double line;
// over the hot spot a filled arrowhead between them says the click moves the bar there.
struct SplitCursorArt {
  const char* name;
  int id;
  const char* rows[17];
};

const SplitCursorArt kSplitCursors[] = {
    {"RZSPLIT_HORZ", 0x5A01,
     {"     ##   ##     ", "     #.# #.#     ", "     #.# #.#     ", "     #.# #.#     ", "   # #.# #.# #   ",
      "  ##.#.# #.#.##  ", " #............# ", "#.......*......#", " #............# ", "  ##.#.# #.#.##  ",
      "   # #.# #.# #   ", "     #.# #.#     ", "     #.# #.#     ", "     #.# #.#     ", "     ##   ##     ", "", ""}},
    {"RZSPLIT_HORZHOTSPOT", 0x5A02,
     {"     ##   ##     ", "     #.# #.#     ", "     #.# #.#     ", "     ####.##     ", "   # ##.#.## #   ",
      "  ##.##.#.##.##  ", " #.....#*#.....# ", "#......###.....#", " #.....#.#.....# ", "  ##.##.#.##.##  ",
      "   # ##.#.## #   ", "     ####.##     ", "     #.# #.#     ", "     #.# #.#     ", "     ##   ##     ", "", ""}},
    {"RZSPLIT_VERT", 0x5A03,
     {"       #       ", "      #.#      ", "     #...#     ", "    #.....#    ", "   ####.####   ", "      #.#      ",
      "###############", "#.............#", "#######*#######", "#.............#", "###############", "      #.#      ",
      "   ####.####   ", "    #.....#    ", "     #...#     ", "      #.#      ", "       #       "}},
    {"RZSPLIT_VERTHOTSPOT", 0x5A04,
     {"       #       ", "      #.#      ", "     #...#     ", "    #.....#    ", "   ####.####   ", "      #.#      ",
      "###############", "#....#####....#", "#####..*..#####", "#....#####....#", "###############", "      #.#      ",
      "   ####.####   ", "    #.....#    ", "     #...#     ", "      #.#      ", "       #       "}},
};

}  // namespace

// The window layer keeps a defined cursor for the whole process under its id: the splitter
// shares the four and has no handle of its own to destroy.
HCURSOR LoadSplitterCursor(const AnsiString& name) {
  for (const SplitCursorArt& art : kSplitCursors) {
    if (name != art.name) continue;
    static bool defined[4] = {false, false, false, false};
    const auto index = static_cast<size_t>(&art - kSplitCursors);
    if (!defined[index]) {
      defined[index] = true;
      std::vector<std::uint32_t> argb(32 * 32, 0u);
      int hotX = 0, hotY = 0;
      for (int y = 0; y < 17; ++y)
        for (int x = 0; art.rows[y][x] != '\0' && x < 32; ++x) {
          const char c = art.rows[y][x];
          if (c == '*') {
            hotX = x;
            hotY = y;
          }
          if (c == '#' || c == '*') argb[static_cast<size_t>(y) * 32 + x] = 0xFF000000u;
          if (c == '.') argb[static_cast<size_t>(y) * 32 + x] = 0xFFFFFFFFu;
        }
      DefineCursorImage(art.id, 32, 32, argb, hotX, hotY);
    }
    return LoadCursor(nullptr, art.id);
  }
  return nullptr;
}

}  // namespace widgets

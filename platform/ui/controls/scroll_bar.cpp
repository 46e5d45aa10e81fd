#include "platform/ui/controls/scroll_bar.h"

#include <algorithm>

#include "platform/classes/class_registry.h"
#include "platform/ui/gdi/gdi.h"

// ---- TScrollBar -------------------------------------------------------------------------

namespace {
constexpr const char* SScrollBarRange = "Scrollbar property out of range";
}

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
  SetTabStop(true);
  SetControlStyle(csFramed | csDoubleClicks);
}

void TScrollBar::SetKind(TScrollBarKind value) {
  if (kind_ == value) return;
  kind_ = value;
  if (!(ComponentState() & csLoading)) SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
  RecreateWnd();
}

void TScrollBar::SetFlat(bool value) {
  if (flat_ == value) return;
  flat_ = value;
  RecreateWnd();
}

void TScrollBar::SetPageSize(Integer value) {
  if (value == pageSize_ || value > max_) return;
  pageSize_ = value;
  PushState();
}

void TScrollBar::SetParams(Integer position, Integer min, Integer max) {
  if (max < min || max < pageSize_) throw EInvalidOperation(SScrollBarRange);
  position = std::clamp(position, min, max);
  const bool changed = position != position_;
  min_ = min;
  max_ = max;
  position_ = position;
  PushState();
  if (changed) Change();
}

void TScrollBar::PushState() {
  if (!HandleAllocated()) return;
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = min_;
  si.nMax = max_;
  si.nPage = static_cast<UINT>(pageSize_);
  si.nPos = position_;
  SetScrollInfo(GetHandle(), SB_CTL, &si, TRUE);
}

void TScrollBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  RegisterScrollBarWindowClass();
  CreateSubClass(params, "SCROLLBAR");
  params.Style |= kind_ == sbVertical ? SBS_VERT : SBS_HORZ;
  if (flat_) params.Style |= SBS_FLAT;
}

void TScrollBar::CreateWnd() {
  TWinControl::CreateWnd();
  PushState();
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode scrollCode, Integer& scrollPos) {
  if (OnScroll) OnScroll(this, scrollCode, scrollPos);
}

void TScrollBar::DoScroll(TMessage& m) {
  const WORD code = LOWORD(m.WParam);
  if (code > SB_ENDSCROLL) return;
  const auto scrollCode = static_cast<TScrollCode>(code);
  Integer pos = position_;
  switch (scrollCode) {
    case scLineUp: pos -= smallChange_; break;
    case scLineDown: pos += smallChange_; break;
    case scPageUp: pos -= largeChange_; break;
    case scPageDown: pos += largeChange_; break;
    case scPosition:
    case scTrack: {
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(GetHandle(), SB_CTL, &si);
      pos = si.nTrackPos;
      break;
    }
    case scTop: pos = min_; break;
    case scBottom: pos = max_; break;
    case scEndScroll: break;
  }
  const Integer top = pageSize_ > 0 ? max_ - pageSize_ + 1 : max_;
  pos = std::clamp(pos, min_, std::max(min_, top));
  Scroll(scrollCode, pos);
  SetPosition(pos);
}

void TScrollBar::Dispatch(TMessage& m) {
  if (m.Msg == CN_HSCROLL || m.Msg == CN_VSCROLL) {
    DoScroll(m);
    m.Result = 0;
    return;
  }
  TWinControl::Dispatch(m);
}

void RegisterScrollBarClasses() {
  RegisterUiClasses();
  if (ClassInfoOfType(typeid(TScrollBar)) != nullptr) return;
  static const TEnumInfo kinds = TEnumInfo::Sequential({"sbHorizontal", "sbVertical"});
  RegisterClass<TScrollBar>("TScrollBar")
      .Enum("Kind", &TScrollBar::GetKind, &TScrollBar::SetKind, kinds, sbHorizontal)
      .Property("LargeChange", &TScrollBar::GetLargeChange, &TScrollBar::SetLargeChange, 1)
      .Property("Max", &TScrollBar::GetMax, &TScrollBar::SetMax, 100)
      .Property("Min", &TScrollBar::GetMin, &TScrollBar::SetMin, 0)
      .Property("PageSize", &TScrollBar::GetPageSize, &TScrollBar::SetPageSize, 0)
      .Property("Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition, 0)
      .Property("SmallChange", &TScrollBar::GetSmallChange, &TScrollBar::SetSmallChange, 1)
      .Event("OnChange", &TScrollBar::OnChange)
      .Event("OnScroll", &TScrollBar::OnScroll);
}

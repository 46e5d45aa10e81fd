// TWinControl: aligning its children and the geometry of its window (bounds, client area,
// scaling).
#include "platform/ui/controls/controls.h"

#include <algorithm>

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/dock.h"

using ctl_detail::MulDivInt;

// ---- Alignment ----

void TWinControl::EnableAlign() {
  --alignLevel_;
  if (alignLevel_ == 0 && (GetControlState() & csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* control) {
  if (ComponentState() & csDestroying) return;
  if (alignLevel_ != 0 || (ComponentState() & csLoading)) {
    SetControlState(GetControlState() | csAlignmentNeeded);
    return;
  }
  DisableAlign();
  TRect r = GetClientRect();
  AlignControls(control, r);
  SetControlState(GetControlState() & ~static_cast<TControlState>(csAlignmentNeeded));
  --alignLevel_;
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
  AdjustClientRect(rect);
  if (dockManager_ != nullptr) {
    dockManager_->ResetBounds(rect);
    ControlsAligned();
    return;
  }
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone}) DoAlign(a, control, rect);
  ControlsAligned();
}

namespace {
// Controls of one alignment are placed in the order of their current positions.
bool InsertBefore(TControl* c1, TControl* c2, TAlign align) {
  switch (align) {
    case alTop: return c1->GetTop() < c2->GetTop();
    case alBottom: return c1->GetTop() + c1->GetHeight() >= c2->GetTop() + c2->GetHeight();
    case alLeft: return c1->GetLeft() < c2->GetLeft();
    case alRight: return c1->GetLeft() + c1->GetWidth() >= c2->GetLeft() + c2->GetWidth();
    default: return false;
  }
}
}  // namespace

void TWinControl::DoAlign(TAlign align, TControl* control, TRect& rect) {
  std::vector<TControl*> list;
  if (control != nullptr && control->GetParent() == this && (align == alNone || control->visible_) &&
      control->align_ == align)
    list.push_back(control);
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->align_ != align || !(align == alNone || c->visible_) || c == control) continue;
    std::size_t j = 0;
    while (j < list.size() && !InsertBefore(c, list[j], align)) ++j;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
  }
  for (TControl* c : list) DoPosition(c, align, rect);
}

void TWinControl::DoPosition(TControl* control, TAlign align, TRect& rect) {
  if (align == alNone) {
    const TAnchors anchors = control->anchors_;
    const TPoint original = control->originalParentSize_;
    if (anchors == (akLeft | akTop) || original.x == 0 || original.y == 0) return;
    Integer left = control->left_, top = control->top_, width = control->width_, height = control->height_;
    const TRect client = GetClientRect();
    if (anchors & akRight) {
      if (anchors & akLeft)
        width = client.right - (original.x - control->anchorRules_.left);
      else
        left = client.right - (original.x - control->anchorRules_.left);
    } else if (!(anchors & akLeft)) {
      left = MulDivInt(control->anchorRules_.left, client.right, original.x) - width / 2;
    }
    if (anchors & akBottom) {
      if (anchors & akTop)
        height = client.bottom - (original.y - control->anchorRules_.top);
      else
        top = client.bottom - (original.y - control->anchorRules_.top);
    } else if (!(anchors & akTop)) {
      top = MulDivInt(control->anchorRules_.top, client.bottom, original.y) - height / 2;
    }
    control->anchorMove_ = true;
    try {
      control->SetBounds(left, top, width, height);
    } catch (...) {
      control->anchorMove_ = false;
      throw;
    }
    control->anchorMove_ = false;
    return;
  }
  if (align == alCustom) return;
  Integer newWidth = rect.right - rect.left;
  if (newWidth < 0 || align == alLeft || align == alRight) newWidth = control->width_;
  Integer newHeight = rect.bottom - rect.top;
  if (newHeight < 0 || align == alTop || align == alBottom) newHeight = control->height_;
  Integer newLeft = rect.left;
  Integer newTop = rect.top;
  switch (align) {
    case alTop: rect.top += newHeight; break;
    case alBottom: rect.bottom -= newHeight; newTop = rect.bottom; break;
    case alLeft: rect.left += newWidth; break;
    case alRight: rect.right -= newWidth; newLeft = rect.right; break;
    default: break;
  }
  control->anchorMove_ = true;
  try {
    control->SetBounds(newLeft, newTop, newWidth, newHeight);
  } catch (...) {
    control->anchorMove_ = false;
    throw;
  }
  control->anchorMove_ = false;
  // A control that kept another size (constraints) moves the remaining area with it.
  if (control->width_ != newWidth || control->height_ != newHeight) {
    switch (align) {
      case alTop: rect.top -= newHeight - control->height_; break;
      case alBottom: rect.bottom += newHeight - control->height_; break;
      case alLeft: rect.left -= newWidth - control->width_; break;
      case alRight: rect.right += newWidth - control->width_; break;
      case alClient:
        rect.right += control->width_ - newWidth;
        rect.bottom += control->height_ - newHeight;
        break;
      default: break;
    }
  }
}

// ---- Geometry ----

TRect TWinControl::GetClientRect() {
  if (handle_ == nullptr) return TControl::GetClientRect();
  TRect r;
  ::GetClientRect(handle_, &r);
  return r;
}

TPoint TWinControl::GetClientOrigin() {
  POINT p{0, 0};
  ::ClientToScreen(GetHandle(), &p);
  return p;
}

void TWinControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (!CheckNewSize(width, height)) {
    width = GetWidth();
    height = GetHeight();
  }
  if (left == GetLeft() && top == GetTop() && width == GetWidth() && height == GetHeight()) return;
  if (handle_ != nullptr && !IsIconic(handle_)) {
    SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    const bool resized = width != GetWidth() || height != GetHeight();
    UpdateBoundsRect(Bounds(left, top, width, height));
    if (resized) {
      Realign();
      if (!(ComponentState() & csLoading)) Resize();
    }
  }
  UpdateAnchorRules();
  RequestAlign();
}

bool TWinControl::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  bool any = false;
  Integer right = 0, bottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->GetVisible() || c->GetAlign() == alClient) continue;
    any = true;
    right = std::max(right, c->GetLeft() + c->GetWidth());
    bottom = std::max(bottom, c->GetTop() + c->GetHeight());
  }
  if (!any) return true;
  const TRect client = GetClientRect();
  TRect inner = client;
  AdjustClientRect(inner);
  // The frame outside the client area and the margins AdjustClientRect keeps.
  newWidth = right + (client.right - inner.right) + (GetWidth() - client.right);
  newHeight = bottom + (client.bottom - inner.bottom) + (GetHeight() - client.bottom);
  return true;
}

void TWinControl::UpdateBounds() {
  if (handle_ == nullptr) return;
  TRect r;
  GetWindowRect(handle_, &r);
  if (GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD) {
    if (HWND parent = ::GetParent(handle_)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  }
  UpdateBoundsRect(r);
  UpdateAnchorRules();
}

void TWinControl::SetZOrder(bool topMost) {
  if (parent_ != nullptr) {
    auto& list = parent_->winControls_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
      list.erase(it);
      if (topMost)
        list.push_back(this);
      else
        list.insert(list.begin(), this);
    }
  }
  if (handle_ != nullptr)
    SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::ChangeScale(Integer m, Integer d) {
  DisableAlign();
  try {
    TControl::ChangeScale(m, d);
    for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(m, d);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

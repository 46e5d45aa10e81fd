// TControl, the base of every control: ownership by a parent, bounds and alignment, visibility
// and enabled state, text and font, mouse handling, the capture of windowless controls;
// with TSizeConstraints and the shift-state helpers.
#include "platform/ui/controls/controls.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/controls/application.h"
#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/hooks.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"

using ctl_detail::captureControl;
using ctl_detail::kControlProp;
using ctl_detail::MulDivInt;

TControl* ctl_detail::captureControl = nullptr;

// ---- Helpers ----------------------------------------------------------------------------

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (keyData & KF_ALTDOWN_BIT) s |= ssAlt;
  return s;
}

// ---- TSizeConstraints -------------------------------------------------------------------

void TSizeConstraints::SetMinWidth(Integer v) {
  if (v == minWidth_) return;
  minWidth_ = v;
  if (maxWidth_ > 0 && minWidth_ > maxWidth_) maxWidth_ = minWidth_;
  Changed();
}
void TSizeConstraints::SetMinHeight(Integer v) {
  if (v == minHeight_) return;
  minHeight_ = v;
  if (maxHeight_ > 0 && minHeight_ > maxHeight_) maxHeight_ = minHeight_;
  Changed();
}
void TSizeConstraints::SetMaxWidth(Integer v) {
  if (v == maxWidth_) return;
  maxWidth_ = v;
  if (maxWidth_ > 0 && minWidth_ > maxWidth_) minWidth_ = maxWidth_;
  Changed();
}
void TSizeConstraints::SetMaxHeight(Integer v) {
  if (v == maxHeight_) return;
  maxHeight_ = v;
  if (maxHeight_ > 0 && minHeight_ > maxHeight_) minHeight_ = maxHeight_;
  Changed();
}
void TSizeConstraints::Assign(TPersistent* source) {
  if (auto* c = dynamic_cast<TSizeConstraints*>(source)) {
    minWidth_ = c->minWidth_;
    minHeight_ = c->minHeight_;
    maxWidth_ = c->maxWidth_;
    maxHeight_ = c->maxHeight_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}
void TSizeConstraints::Constrain(Integer& width, Integer& height) const {
  if (maxWidth_ > 0 && width > maxWidth_) width = maxWidth_;
  if (minWidth_ > 0 && width < minWidth_) width = minWidth_;
  if (maxHeight_ > 0 && height > maxHeight_) height = maxHeight_;
  if (minHeight_ > 0 && height < minHeight_) height = minHeight_;
}
void TSizeConstraints::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner)
    : TComponent(owner), constraints_(std::make_unique<TSizeConstraints>()), font_(std::make_unique<TFont>()) {
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_->OnChange = [this](TObject* sender) { FontChanged(sender); };
  constraints_->OnChange = [this](TObject*) { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl() {
  ctl_detail::ControlDestroyed(this);
  ctl_detail::DragControlDestroyed(this);
  if (captureControl == this) {
    captureControl = nullptr;
    ReleaseCapture();
  }
  if (parent_ != nullptr) parent_->RemoveControl(this);
  actionLink_.reset();
}

TComponent* TControl::GetParentComponent() { return parent_; }

void TControl::SetParentComponent(TComponent* value) {
  if (auto* parent = dynamic_cast<TWinControl*>(value)) SetParent(parent);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent == this) throw EInvalidOperation(ctlmsg::SControlParentSetToSelf);
  if (auto* self = dynamic_cast<TWinControl*>(this); self != nullptr && parent != nullptr && self->ContainsControl(parent))
    throw EInvalidOperation(ctlmsg::SControlParentSetToChild, {GetName()});
  if (parent_ != nullptr) parent_->RemoveControl(this);
  if (parent != nullptr) {
    parent->InsertControl(this);
    UpdateAnchorRules();
  }
}

bool TControl::CheckNewSize(Integer& newWidth, Integer& newHeight) {
  if (!CanResize(newWidth, newHeight)) return false;
  if (autoSize_) {
    Integer w = newWidth, h = newHeight;
    if (CanAutoSize(w, h)) {
      newWidth = w;
      newHeight = h;
    }
  }
  Integer minWidth = constraints_->GetMinWidth(), minHeight = constraints_->GetMinHeight();
  Integer maxWidth = constraints_->GetMaxWidth(), maxHeight = constraints_->GetMaxHeight();
  ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
  if (maxWidth > 0 && newWidth > maxWidth) newWidth = maxWidth;
  if (minWidth > 0 && newWidth < minWidth) newWidth = minWidth;
  if (maxHeight > 0 && newHeight > maxHeight) newHeight = maxHeight;
  if (minHeight > 0 && newHeight < minHeight) newHeight = minHeight;
  return true;
}

void TControl::ConstrainedResize(Integer&, Integer&, Integer&, Integer&) {}

bool TControl::CanAutoSize(Integer&, Integer&) { return true; }

void TControl::AdjustSize() {
  if (!(ComponentState() & csLoading)) SetBounds(left_, top_, width_, height_);
}

void TControl::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  if (value) AdjustSize();
}

void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (!CheckNewSize(width, height)) {
    width = width_;
    height = height_;
  }
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  InvalidateControl(visible_, false);
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  UpdateAnchorRules();
  Invalidate();
  Perform(WM_WINDOWPOSCHANGED, 0, 0);
  RequestAlign();
  if (resized && !(ComponentState() & csLoading)) Resize();
}

void TControl::UpdateBoundsRect(const TRect& r) {
  left_ = r.left;
  top_ = r.top;
  width_ = r.right - r.left;
  height_ = r.bottom - r.top;
}

bool TControl::CanResize(Integer&, Integer&) { return true; }

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

TRect TControl::GetClientRect() { return Rect(0, 0, width_, height_); }

void TControl::SetClientSize(TPoint size) {
  const TRect client = GetClientRect();
  SetBounds(left_, top_, width_ - client.right + size.x, height_ - client.bottom + size.y);
}

TPoint TControl::GetClientOrigin() {
  if (parent_ == nullptr) throw EInvalidOperation(ctlmsg::SParentRequired, {GetName()});
  const TPoint p = parent_->GetClientOrigin();
  return Point(p.x + left_, p.y + top_);
}

void TControl::SetAlign(TAlign value) {
  if (align_ == value) return;
  const TAlign old = align_;
  align_ = value;
  anchors_ = value == alNone || value == alCustom ? (akLeft | akTop)
             : value == alTop                    ? (akLeft | akTop | akRight)
             : value == alBottom                 ? (akLeft | akRight | akBottom)
             : value == alLeft                   ? (akLeft | akTop | akBottom)
             : value == alRight                  ? (akRight | akTop | akBottom)
                                                 : (akLeft | akTop | akRight | akBottom);
  if (old != alNone || value != alNone) RequestAlign();
  UpdateAnchorRules();
}

void TControl::SetAnchors(TAnchors value) {
  if (anchors_ == value) return;
  anchors_ = value;
  UpdateAnchorRules();
}

// The rules keep, for each axis, what stays fixed when the parent is resized: the width
// (both edges anchored), the left edge (the right edge anchored) or the centre (neither).
void TControl::UpdateAnchorRules() {
  if (anchorMove_) return;
  if (anchors_ == (akLeft | akTop) || parent_ == nullptr) {
    originalParentSize_ = Point(0, 0);
    return;
  }
  if (anchors_ & akRight)
    anchorRules_.left = (anchors_ & akLeft) ? width_ : left_;
  else
    anchorRules_.left = left_ + width_ / 2;
  if (anchors_ & akBottom)
    anchorRules_.top = (anchors_ & akTop) ? height_ : top_;
  else
    anchorRules_.top = top_ + height_ / 2;
  const TRect client = parent_->GetClientRect();
  originalParentSize_ = Point(client.right, client.bottom);
}

void TControl::RequestAlign() {
  if (parent_ != nullptr) parent_->AlignControl(this);
}

void TControl::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
  RequestAlign();
}

void TControl::Show() {
  if (parent_ != nullptr) parent_->ShowControl(this);
  SetVisible(true);
}

void TControl::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetText(const AnsiString& value) {
  if (GetTextBuf() != value) SetTextBuf(value);
}

AnsiString TControl::GetTextBuf() {
  const auto length = static_cast<std::size_t>(Perform(WM_GETTEXTLENGTH, 0, 0));
  AnsiString buffer(length + 1, '\0');
  const auto copied = static_cast<std::size_t>(
      Perform(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  buffer.resize(std::min(copied, length));
  return buffer;
}

void TControl::SetTextBuf(const AnsiString& value) {
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetColor(TColor value) {
  if (color_ == value) return;
  color_ = value;
  parentColor_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetFont(TFont* value) { font_->Assign(value); }

void TControl::FontChanged(TObject*) {
  parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value) {
  if (parentFont_ == value) return;
  parentFont_ = value;
  if (parent_ != nullptr && !(ComponentState() & csReading)) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetParentColor(bool value) {
  if (parentColor_ == value) return;
  parentColor_ = value;
  if (parent_ != nullptr && !(ComponentState() & csReading)) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool value) {
  if (showHint_ == value) return;
  showHint_ = value;
  parentShowHint_ = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool value) {
  if (parentShowHint_ == value) return;
  parentShowHint_ = value;
  if (parent_ != nullptr && !(ComponentState() & csReading)) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor value) {
  if (cursor_ == value) return;
  cursor_ = value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* value) {
  popupMenu_ = value;
  if (auto* menu = reinterpret_cast<TComponent*>(value)) menu->FreeNotification(this);
}

void TControl::SetBiDiMode(TBiDiMode value) {
  parentBiDiMode_ = false;
  if (biDiMode_ == value) return;
  biDiMode_ = value;
  Perform(CM_BIDIMODECHANGED, 0, 0);
}

void TControl::SetParentBiDiMode(bool value) {
  if (parentBiDiMode_ == value) return;
  parentBiDiMode_ = value;
  if (parent_ != nullptr && !(ComponentState() & csReading)) Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
}

UINT TControl::DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? DT_RTLREADING : 0; }

TBasicAction* TControl::GetAction() const { return actionLink_ ? actionLink_->GetAction() : nullptr; }

void TControl::SetAction(TBasicAction* value) {
  if (value == nullptr) {
    actionLink_.reset();
    controlStyle_ &= ~static_cast<TControlStyle>(csActionClient);
    return;
  }
  controlStyle_ |= csActionClient;
  if (!actionLink_) {
    actionLink_ = CreateActionLink();
    actionLink_->OnChange = [this](TObject* sender) { DoActionChange(sender); };
  }
  actionLink_->SetAction(value);
  ActionChange(value, (ComponentState() & csLoading) != 0);
  value->FreeNotification(this);
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() {
  return std::make_unique<TControlActionLink>(this);
}

void TControl::DoActionChange(TObject* sender) {
  if (actionLink_ && sender == actionLink_->GetAction()) ActionChange(sender, false);
}

// With checkDefaults (while loading) only the properties still at their defaults follow
// the action, so values written in the layout win.
void TControl::ActionChange(TObject* sender, bool checkDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (action == nullptr) return;
  if (!checkDefaults || GetCaption().empty() || GetCaption() == GetName()) SetCaption(action->GetCaption());
  if (!checkDefaults || enabled_) SetEnabled(action->GetEnabled());
  if (!checkDefaults || hint_.empty()) SetHint(action->GetHint());
  if (!checkDefaults || visible_) SetVisible(action->GetVisible());
}

void TControl::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

void TControl::Click() {
  if (OnClick)
    OnClick(this);
  else if (actionLink_ && !(ComponentState() & csDesigning))
    actionLink_->Execute(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (CallWndProcHooked()) {
    // Watching hooks see what reaches a control directly, as they see sent messages.
    auto* self = dynamic_cast<TWinControl*>(this);
    RunCallWndProcHooks(self != nullptr && self->HandleAllocated() ? self->GetHandle() : nullptr, msg, wParam, lParam);
  }
  TMessage m{msg, wParam, lParam, 0};
  WindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  if (ctl_detail::DragMessage(this, m)) return;
  if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) {
    // Nothing to do before the handlers: the form sees keys through KeyPreview.
  } else if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
    if (!(controlStyle_ & csDoubleClicks) &&
        (m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK))
      m.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    switch (m.Msg) {
      case WM_MOUSEMOVE:
        if (Application != nullptr) Application->HintMouseMessage(this, m);
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (dragMode_ == dmAutomatic && !(ComponentState() & csDesigning)) {
          // The press belongs to the drag: no mouse-down, no click.
          BeginDrag(false);
          return;
        }
        controlState_ |= csLButtonDown;
        break;
      case WM_LBUTTONUP:
        controlState_ &= ~static_cast<TControlState>(csLButtonDown);
        break;
      default:
        break;
    }
  }
  Dispatch(m);
}

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(m); return;
    case WM_LBUTTONUP: WMLButtonUp(m); return;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(m); return;
    case WM_RBUTTONDOWN: WMRButtonDown(m); return;
    case WM_RBUTTONUP: WMRButtonUp(m); return;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(m); return;
    case WM_MBUTTONDOWN: WMMButtonDown(m); return;
    case WM_MBUTTONUP: WMMButtonUp(m); return;
    case WM_MBUTTONDBLCLK: WMMButtonDblClk(m); return;
    case WM_MOUSEMOVE: WMMouseMove(m); return;
    case WM_MOUSEWHEEL: WMMouseWheel(m); return;
    case WM_CANCELMODE: WMCancelMode(m); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(m); return;
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(m); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(m); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(m); return;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(m); return;
    case CM_PARENTBIDIMODECHANGED: CMParentBiDiModeChanged(m); return;
    case CM_BIDIMODECHANGED: CMBiDiModeChanged(m); return;
    case CM_SHOWHINTCHANGED: CMShowHintChanged(m); return;
    case CM_SYSCOLORCHANGE: CMSysColorChange(m); return;
    case CM_TEXTCHANGED: CMTextChanged(m); return;
    case CM_HITTEST: CMHitTest(m); return;
    case CM_MOUSEENTER: CMMouseEnter(m); return;
    case CM_MOUSELEAVE: CMMouseLeave(m); return;
    case CM_HINTSHOW: CMHintShow(m); return;
    case CM_MOUSEWHEEL: CMMouseWheel(m); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(m); return;
    default: DefaultHandler(m); return;
  }
}

// A control without a window keeps its text itself.
void TControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(m.LParam);
      const std::size_t size = m.WParam;
      if (buffer == nullptr || size == 0) {
        m.Result = 0;
        return;
      }
      const std::size_t n = std::min(size - 1, text_.size());
      std::memcpy(buffer, text_.data(), n);
      buffer[n] = '\0';
      m.Result = static_cast<LRESULT>(n);
      return;
    }
    case WM_GETTEXTLENGTH:
      m.Result = static_cast<LRESULT>(text_.size());
      return;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char*>(m.LParam);
      text_ = text != nullptr ? text : "";
      m.Result = 1;
      return;
    }
    default:
      return;
  }
}

void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift) {
  if (controlStyle_ & csNoStdEvents) return;
  const TPoint p = PointFromLParam(m.LParam);
  MouseDown(button, static_cast<TShiftState>(KeysToShiftState(m.WParam) | shift), p.x, p.y);
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
  if (controlStyle_ & csNoStdEvents) return;
  const TPoint p = PointFromLParam(m.LParam);
  MouseUp(button, KeysToShiftState(m.WParam), p.x, p.y);
}

void TControl::SendCancelMode() {
  // A press ends the modes of other controls of the form (a drop-down list, a drag).
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return;
  TControl* capture = GetCaptureControl();
  if (capture != nullptr && capture != this) capture->Perform(WM_CANCELMODE, 0, 0);
  // The focused control hears of the press too, with the pressed control as the sender: a
  // press on a control that takes no focus (a speed button, a navigator's button) closes
  // what the focused control dropped down, which a focus change alone would never do.
  if (form->GetActive()) {
    if (TWinControl* active = form->GetActiveControl()) active->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
  }
}

void TControl::WMLButtonDown(TMessage& m) {
  SendCancelMode();
  DefaultHandler(m);
  if (controlStyle_ & csCaptureMouse) SetMouseCapture(true);
  if (controlStyle_ & csClickEvents) controlState_ |= csClicked;
  DoMouseDown(m, mbLeft, 0);
}

void TControl::WMLButtonDblClk(TMessage& m) {
  SendCancelMode();
  DefaultHandler(m);
  if (controlStyle_ & csCaptureMouse) SetMouseCapture(true);
  if (controlStyle_ & csClickEvents) DblClick();
  DoMouseDown(m, mbLeft, ssDouble);
}

void TControl::WMLButtonUp(TMessage& m) {
  DefaultHandler(m);
  if (controlStyle_ & csCaptureMouse) SetMouseCapture(false);
  if (controlState_ & csClicked) {
    controlState_ &= ~static_cast<TControlState>(csClicked);
    if (PtInRect(GetClientRect(), PointFromLParam(m.LParam))) Click();
  }
  DoMouseUp(m, mbLeft);
}

void TControl::WMRButtonDown(TMessage& m) {
  DefaultHandler(m);
  DoMouseDown(m, mbRight, 0);
}
void TControl::WMRButtonUp(TMessage& m) {
  DefaultHandler(m);
  DoMouseUp(m, mbRight);
}

// The control's own handler answers first; only an unanswered request goes on to the
// default handling, which shows the popup menu or passes the request to the parent. A
// right click on the frame or a scroll bar (outside the client area) is no request of the
// control's content, and at design time the designer owns the menus.
void TControl::WMContextMenu(TMessage& m) {
  if (ComponentState() & csDesigning) {
    DefaultHandler(m);
    return;
  }
  TPoint pos{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  if (pos.x != -1 || pos.y != -1) {
    pos = ScreenToClient(pos);
    const TRect client = GetClientRect();
    if (pos.x < client.left || pos.y < client.top || pos.x >= client.right || pos.y >= client.bottom) {
      DefaultHandler(m);
      return;
    }
  }
  bool handled = false;
  DoContextPopup(pos, handled);
  if (handled) {
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled) {
  if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

void TControl::WMRButtonDblClk(TMessage& m) {
  DefaultHandler(m);
  DoMouseDown(m, mbRight, ssDouble);
}
void TControl::WMMButtonDown(TMessage& m) {
  DefaultHandler(m);
  DoMouseDown(m, mbMiddle, 0);
}
void TControl::WMMButtonUp(TMessage& m) {
  DefaultHandler(m);
  DoMouseUp(m, mbMiddle);
}
void TControl::WMMButtonDblClk(TMessage& m) {
  DefaultHandler(m);
  DoMouseDown(m, mbMiddle, ssDouble);
}

void TControl::WMMouseMove(TMessage& m) {
  DefaultHandler(m);
  if (controlStyle_ & csNoStdEvents) return;
  const TPoint p = PointFromLParam(m.LParam);
  MouseMove(KeysToShiftState(m.WParam), p.x, p.y);
}

// The wheel goes to the control as CM_MOUSEWHEEL first; the window's default handling
// follows when nobody took it.
void TControl::WMMouseWheel(TMessage& m) {
  const TShiftState shift = KeysToShiftState(LOWORD(m.WParam));
  m.Result = Perform(CM_MOUSEWHEEL, MAKEWPARAM(shift, HIWORD(m.WParam)), m.LParam);
  if (m.Result == 0) DefaultHandler(m);
}

bool TControl::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TControl::CMMouseWheel(TMessage& m) {
  const bool handled = DoMouseWheel(static_cast<TShiftState>(LOWORD(m.WParam)), static_cast<SHORT>(HIWORD(m.WParam)),
                                    PointFromLParam(m.LParam));
  if (handled) {
    m.Result = 1;
  } else if (parent_ != nullptr) {
    m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
  }
}

void TControl::WMCancelMode(TMessage& m) {
  DefaultHandler(m);
  if (GetMouseCapture()) {
    SetMouseCapture(false);
    // The button is taken to be released where it is, without a click.
    controlState_ &= ~static_cast<TControlState>(csClicked | csLButtonDown);
  }
}

void TControl::WMWindowPosChanged(TMessage& m) { DefaultHandler(m); }

void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, visible_ && (controlStyle_ & csOpaque)); }

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }

void TControl::CMFontChanged(TMessage&) { Invalidate(); }

void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& m) {
  if (!parentFont_) return;
  if (m.WParam != 0)
    SetFont(reinterpret_cast<TFont*>(m.LParam));
  else if (parent_ != nullptr)
    SetFont(parent_->GetFont());
  parentFont_ = true;
}

void TControl::CMParentColorChanged(TMessage& m) {
  if (!parentColor_) return;
  if (m.WParam != 0)
    SetColor(static_cast<TColor>(m.LParam));
  else if (parent_ != nullptr)
    SetColor(parent_->GetColor());
  parentColor_ = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (!parentShowHint_ || parent_ == nullptr) return;
  SetShowHint(parent_->GetShowHint());
  parentShowHint_ = true;
}

void TControl::CMParentBiDiModeChanged(TMessage&) {
  if (!parentBiDiMode_ || parent_ == nullptr) return;
  SetBiDiMode(parent_->GetBiDiMode());
  parentBiDiMode_ = true;
}

// What reads the other way is drawn again.
void TControl::CMBiDiModeChanged(TMessage& m) {
  Invalidate();
  DefaultHandler(m);
}
void TControl::CMShowHintChanged(TMessage& m) { DefaultHandler(m); }
void TControl::CMSysColorChange(TMessage& m) { DefaultHandler(m); }
void TControl::CMTextChanged(TMessage&) { Invalidate(); }
void TControl::CMHitTest(TMessage& m) { m.Result = HTCLIENT; }
void TControl::CMMouseEnter(TMessage& m) { DefaultHandler(m); }
void TControl::CMMouseLeave(TMessage& m) { DefaultHandler(m); }
void TControl::CMShowingChanged(TMessage& m) { DefaultHandler(m); }

// An action link may veto the hint; otherwise the application shows it as prepared.
void TControl::CMHintShow(TMessage& m) { m.Result = 0; }

bool TControl::GetShowing() const {
  return visible_ && parent_ != nullptr && parent_->GetShowing();
}

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
  if ((isVisible || (ComponentState() & csDesigning)) && parent_ != nullptr && parent_->HandleAllocated()) {
    const TRect r = GetBoundsRect();
    InvalidateRect(parent_->GetHandle(), &r, !isOpaque);
  }
}

void TControl::Invalidate() { InvalidateControl(visible_, (controlStyle_ & csOpaque) != 0); }

void TControl::Update() {
  if (parent_ != nullptr) parent_->Update();
}

void TControl::Repaint() {
  if (!visible_ || parent_ == nullptr || !parent_->HandleAllocated()) return;
  if (controlStyle_ & csOpaque) {
    HDC dc = GetDC(parent_->GetHandle());
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, left_, top_, left_ + width_, top_ + height_);
    parent_->PaintControls(dc, this);
    RestoreDC(dc, saved);
    ReleaseDC(parent_->GetHandle(), dc);
  } else {
    Invalidate();
    Update();
  }
}

HDC TControl::GetDeviceContext(HWND& window) {
  if (parent_ == nullptr) throw EInvalidOperation(ctlmsg::SParentRequired, {GetName()});
  HDC dc = parent_->GetDeviceContext(window);
  SetViewportOrgEx(dc, left_, top_, nullptr);
  IntersectClipRect(dc, 0, 0, width_, height_);
  return dc;
}

bool TControl::GetMouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
  if (GetMouseCapture() == value) return;
  SetCaptureControl(value ? this : nullptr);
}

void TControl::SetZOrder(bool topMost) {
  if (parent_ == nullptr) return;
  auto& list = parent_->controls_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (topMost)
    list.push_back(this);
  else
    list.insert(list.begin(), this);
  InvalidateControl(visible_, true);
}

void TControl::ChangeScale(Integer m, Integer d) {
  if (m == d) return;
  const Integer l = MulDivInt(left_, m, d);
  const Integer t = MulDivInt(top_, m, d);
  const Integer w = MulDivInt(left_ + width_, m, d) - l;
  const Integer h = MulDivInt(top_ + height_, m, d) - t;
  SetBounds(l, t, w, h);
  if (!parentFont_) font_->SetSize(MulDivInt(font_->GetSize(), m, d));
}

void TControl::Loaded() {
  TComponent::Loaded();
  // Values the layout left to the parent come from it now.
  if (parent_ != nullptr) {
    Perform(CM_PARENTCOLORCHANGED, 0, 0);
    Perform(CM_PARENTFONTCHANGED, 0, 0);
    Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
  }
  if (actionLink_ && actionLink_->GetAction() != nullptr) ActionChange(actionLink_->GetAction(), true);
  if (originalParentSize_.x == 0 && originalParentSize_.y == 0) UpdateAnchorRules();
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == reinterpret_cast<TComponent*>(popupMenu_)) popupMenu_ = nullptr;
  if (actionLink_ && component == actionLink_->GetAction()) SetAction(nullptr);
}

// ---- Capture ----------------------------------------------------------------------------

TControl* GetCaptureControl() {
  TControl* result = FindControl(GetCapture());
  if (result != nullptr && captureControl != nullptr && captureControl->GetParent() == result) result = captureControl;
  return result;
}

void SetCaptureControl(TControl* control) {
  ReleaseCapture();
  captureControl = nullptr;
  if (control == nullptr) return;
  auto* window = dynamic_cast<TWinControl*>(control);
  if (window == nullptr) {
    if (control->GetParent() == nullptr) return;
    captureControl = control;
    window = control->GetParent();
  }
  SetCapture(window->GetHandle());
}

TWinControl* FindControl(HWND handle) {
  if (handle == nullptr || !IsWindow(handle)) return nullptr;
  return static_cast<TWinControl*>(GetProp(handle, kControlProp));
}

TControl* FindDragTarget(TPoint screenPos, bool allowDisabled) {
  HWND window = WindowFromPoint(screenPos);
  TWinControl* control = FindControl(window);
  // A window that is no control of ours (the edit part of a combo box) stands for the
  // control that holds it.
  while (control == nullptr && window != nullptr && (GetWindowLong(window, GWL_STYLE) & WS_CHILD)) {
    window = GetParent(window);
    control = FindControl(window);
  }
  if (control == nullptr) return nullptr;
  TControl* inner = control->ControlAtPos(control->ScreenToClient(screenPos), allowDisabled);
  return inner != nullptr ? inner : control;
}

TCustomForm* GetParentForm(TControl* control) {
  if (control == nullptr) return nullptr;
  while (control->GetParent() != nullptr) control = control->GetParent();
  return dynamic_cast<TCustomForm*>(control);
}

TCustomForm* ValidParentForm(TControl* control) {
  TCustomForm* form = GetParentForm(control);
  if (form == nullptr) throw EInvalidOperation(ctlmsg::SParentRequired, {control != nullptr ? control->GetName() : AnsiString()});
  return form;
}

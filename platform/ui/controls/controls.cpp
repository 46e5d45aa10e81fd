#include "platform/ui/controls/controls.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/rtl/arith.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"

namespace {

// The window property that maps a window to its control.
constexpr const char* kControlProp = "VorlixControl";

TWinControl* creationControl = nullptr;  // the control whose window is being created
TControl* captureControl = nullptr;      // a graphic control holding the capture

// The procedure every control class registers: the first message of a new window binds
// the window to the control being created and from then on goes to the control.
WNDPROC InitWndProc() {
  static const WNDPROC proc = MakeWindowProc([](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    TWinControl* control = creationControl;
    if (control == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
    creationControl = nullptr;
    return ctl_detail::BindWindow(control, hwnd, msg, wParam, lParam);
  });
  return proc;
}

Integer MulDivInt(Integer a, Integer m, Integer d) { return d == 0 ? a : static_cast<Integer>(MulDiv(a, m, d)); }

}  // namespace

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
  constraints_->Constrain(newWidth, newHeight);
  return true;
}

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
    actionLink_ = std::make_unique<TControlActionLink>(this);
    actionLink_->OnChange = [this](TObject* sender) { DoActionChange(sender); };
  }
  actionLink_->SetAction(value);
  ActionChange(value, (ComponentState() & csLoading) != 0);
  value->FreeNotification(this);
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
  TMessage m{msg, wParam, lParam, 0};
  WindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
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
    case CM_VISIBLECHANGED: CMVisibleChanged(m); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(m); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(m); return;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(m); return;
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

// ---- Utility windows --------------------------------------------------------------------

namespace {
std::map<HWND, WNDPROC>& UtilWindows() {
  static std::map<HWND, WNDPROC> windows;
  return windows;
}
}  // namespace

HWND AllocateHWnd(std::function<void(HWND, TMessage&)> method) {
  static bool registered = false;
  constexpr const char* kClass = "TPUtilWindow";
  if (!registered) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProcHandle();
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    registered = true;
  }
  HWND window = CreateWindowEx(0, kClass, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  if (window == nullptr) throw EOSError(ctlmsg::SWindowCreate, 0);
  WNDPROC proc = MakeWindowProc([method = std::move(method)](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    TMessage m{msg, w, l, 0};
    method(hwnd, m);
    // A window destroyed by someone else leaves the table (its handle may be reused).
    if (msg == WM_NCDESTROY) UtilWindows().erase(hwnd);
    return m.Result;
  });
  SetWindowLongPtr(window, GWLP_WNDPROC, static_cast<LONG_PTR>(proc));
  UtilWindows()[window] = proc;
  return window;
}

void DeallocateHWnd(HWND window) {
  auto& windows = UtilWindows();
  auto it = windows.find(window);
  if (it == windows.end()) return;
  const WNDPROC proc = it->second;
  windows.erase(it);
  DestroyWindow(window);
  FreeWindowProc(proc);
}

// ---- TWinControl ------------------------------------------------------------------------

namespace {
// Ends a paint that the handler began, on every way out.
struct PaintGuard {
  HWND window;
  PAINTSTRUCT ps;
  bool began = false;
  ~PaintGuard() {
    if (began) EndPaint(window, &ps);
  }
};
}  // namespace

LRESULT ctl_detail::BindWindow(TWinControl* control, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  control->handle_ = hwnd;
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(control->objectInstance_));
  SetProp(hwnd, kControlProp, control);
  return CallWindowProc(control->objectInstance_, hwnd, msg, wParam, lParam);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
  objectInstance_ =
      MakeWindowProc([this](HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return MainWndProc(hwnd, msg, w, l); });
  DefWndProc = DefWindowProcHandle();
  brush_->SetColor(GetColor());
}

TWinControl::~TWinControl() {
  Destroying();
  if (parent_ != nullptr) {
    RemoveFocus(true);
    SetParent(nullptr);
  }
  if (handle_ != nullptr) DestroyHandle();
  // Children still here go with their parent (the owner frees the rest).
  while (ControlCount() > 0) {
    TControl* child = Controls(ControlCount() - 1);
    Remove(child);
    delete child;  // leaves its owner's list in its destructor
  }
  FreeWindowProc(objectInstance_);
}

HWND TWinControl::GetHandle() {
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_ != nullptr) return;
  if (parent_ != nullptr) parent_->HandleNeeded();
  CreateHandle();
}

void TWinControl::CreateHandle() {
  if (handle_ != nullptr) return;
  CreateWnd();
  for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->UpdateAnchorRules();
}

void TWinControl::DestroyHandle() {
  if (handle_ == nullptr) return;
  const std::vector<TWinControl*> children = winControls_;
  for (TWinControl* child : children) child->DestroyHandle();
  DestroyWnd();
}

HWND TWinControl::ParentHandle() { return parent_ != nullptr ? parent_->GetHandle() : parentWindow_; }

void TWinControl::CreateParams(TCreateParams& params) {
  params = TCreateParams();
  params.Caption = text_;
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (GetControlStyle() & csAcceptsControls) {
    params.Style |= WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (!(ComponentState() & csDesigning) && !GetEnabled()) params.Style |= WS_DISABLED;
  if (tabStop_) params.Style |= WS_TABSTOP;
  params.X = GetLeft();
  params.Y = GetTop();
  params.Width = GetWidth();
  params.Height = GetHeight();
  params.WndParent = parent_ != nullptr ? parent_->GetHandle() : parentWindow_;
  params.WindowClass.style = CS_VREDRAW | CS_HREDRAW;
  if (GetControlStyle() & csDoubleClicks) params.WindowClass.style |= CS_DBLCLKS;
  params.WindowClass.lpfnWndProc = DefWindowProcHandle();
  params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  params.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& params, const char* className) {
  WNDCLASS wc;
  if (!GetClassInfo(className, &wc)) throw EOSError(ctlmsg::SWindowClass, 0);
  params.WindowClass = wc;
  params.WindowClass.lpszClassName = nullptr;
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if (params.WndParent == nullptr && (params.Style & WS_CHILD)) {
    auto* owner = dynamic_cast<TWinControl*>(Owner());
    if (owner != nullptr && (owner->ComponentState() & csReading))
      params.WndParent = owner->GetHandle();
    else
      throw EInvalidOperation(ctlmsg::SParentRequired, {GetName()});
  }
  DefWndProc = params.WindowClass.lpfnWndProc;
  WNDCLASS existing;
  const bool registered = GetClassInfo(params.WinClassName.c_str(), &existing) != 0;
  if (!registered || existing.lpfnWndProc != InitWndProc()) {
    if (registered) UnregisterClass(params.WinClassName.c_str());
    WNDCLASS wc = params.WindowClass;
    wc.lpfnWndProc = InitWndProc();
    wc.lpszClassName = params.WinClassName.c_str();
    if (RegisterClass(&wc) == 0) throw EOSError(ctlmsg::SWindowClass, 0);
  }
  SetControlState(GetControlState() | csCreating);
  creationControl = this;
  try {
    CreateWindowHandle(params);
  } catch (...) {
    creationControl = nullptr;
    SetControlState(GetControlState() & ~static_cast<TControlState>(csCreating));
    throw;
  }
  creationControl = nullptr;
  SetControlState(GetControlState() & ~static_cast<TControlState>(csCreating));
  if (handle_ == nullptr) throw EOSError(ctlmsg::SWindowCreate, 0);
  if ((GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD) && GetWindowLongPtr(handle_, GWLP_ID) == 0)
    SetWindowLongPtr(handle_, GWLP_ID, reinterpret_cast<LONG_PTR>(handle_));
  text_.clear();  // the window holds the text now
  UpdateBounds();
  Perform(WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 1);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
  HWND made = CreateWindowEx(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                             params.X, params.Y, params.Width, params.Height, params.WndParent, 0, params.Param);
  if (made == nullptr) handle_ = nullptr;
}

void TWinControl::DestroyWnd() {
  text_ = GetWindowTextString(handle_);  // kept for the next window
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  SetControlState(GetControlState() | csDestroyingHandle);
  HWND window = handle_;
  DestroyWindow(window);
  SetControlState(GetControlState() & ~static_cast<TControlState>(csDestroyingHandle));
  handle_ = nullptr;
  showing_ = false;
}

void TWinControl::SetParentWindow(HWND value) {
  if (parent_ != nullptr || parentWindow_ == value) return;
  if (parentWindow_ != nullptr && value != nullptr) {
    parentWindow_ = value;
    if (handle_ != nullptr) ::SetParent(handle_, value);
  } else {
    DestroyHandle();
    parentWindow_ = value;
  }
  UpdateControlState();
}

void TWinControl::RecreateWnd() {
  if (handle_ != nullptr) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage&) {
  const bool wasFocused = Focused();
  DestroyHandle();
  UpdateControlState();
  if (wasFocused && handle_ != nullptr) ::SetFocus(handle_);
}

LRESULT TWinControl::MainWndProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  try {
    WindowProc(m);
  } catch (...) {
    if (Application != nullptr) Application->HandleException(this);
  }
  return m.Result;
}

TControl* TWinControl::Controls(Integer index) const {
  const auto i = static_cast<std::size_t>(index);
  if (index < 0 || i >= controls_.size() + winControls_.size()) throw EListError(rtlmsg::SListIndexError, {index});
  return i < controls_.size() ? controls_[i] : winControls_[i - controls_.size()];
}

void TWinControl::Insert(TControl* control) {
  control->parent_ = this;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    winControls_.push_back(w);
    tabList_.push_back(w);
  } else {
    controls_.push_back(control);
  }
}

void TWinControl::Remove(TControl* control) {
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    std::erase(winControls_, w);
    std::erase(tabList_, w);
  } else {
    std::erase(controls_, control);
  }
  control->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl* control) {
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
  Insert(control);
  if (!(control->ComponentState() & csReading)) {
    control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
      w->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
      w->UpdateControlState();
    } else if (handle_ != nullptr) {
      control->Invalidate();
    }
    AlignControl(control);
  }
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    w->RemoveFocus(true);
    w->DestroyHandle();
  } else if (handle_ != nullptr) {
    control->InvalidateControl(control->visible_, false);
  }
  Remove(control);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
  Realign();
}

void TWinControl::RemoveFocus(bool removing) {
  if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, removing);
}

bool TWinControl::ContainsControl(TControl* control) const {
  while (control != nullptr && control != this) control = control->GetParent();
  return control != nullptr;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  auto hit = [&](TControl* c) {
    return c->visible_ && (c->enabled_ || allowDisabled) && PtInRect(c->GetBoundsRect(), pos) &&
           c->Perform(CM_HITTEST, 0, PointToLParam(Point(pos.x - c->left_, pos.y - c->top_))) != 0;
  };
  if (allowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

TControl* TWinControl::FindChildControl(const AnsiString& name) const {
  for (Integer i = 0; i < ControlCount(); ++i)
    if (SameText(Controls(i)->GetName(), name)) return Controls(i);
  return nullptr;
}

void TWinControl::Broadcast(TMessage& message) {
  for (Integer i = 0; i < ControlCount(); ++i) {
    Controls(i)->WindowProc(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT msg) {
  TMessage m{msg, 0, 0, 0};
  Broadcast(m);
}

void TWinControl::ShowControl(TControl*) {
  if (parent_ != nullptr) parent_->ShowControl(this);
}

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

// ---- Painting ----

void TWinControl::Invalidate() {
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, !(GetControlStyle() & csOpaque));
}

void TWinControl::Update() {
  if (handle_ != nullptr) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

HDC TWinControl::GetDeviceContext(HWND& window) {
  HDC dc = GetDC(GetHandle());
  window = handle_;
  return dc;
}

void TWinControl::WMPaint(TMessage& m) {
  if (!(GetControlState() & csCustomPaint) && ControlCount() == 0)
    DefaultHandler(m);
  else
    PaintHandler(m);
}

void TWinControl::PaintHandler(TMessage& m) {
  PaintGuard guard{handle_, {}};
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (dc == nullptr) {
    dc = BeginPaint(handle_, &guard.ps);
    guard.began = true;
  }
  if (controls_.empty()) {
    PaintWindow(dc);
  } else {
    const int saved = SaveDC(dc);
    int clip = SIMPLEREGION;
    for (TControl* c : controls_) {
      if (c->visible_ && (c->GetControlStyle() & csOpaque)) {
        clip = ExcludeClipRect(dc, c->left_, c->top_, c->left_ + c->width_, c->top_ + c->height_);
        if (clip == NULLREGION) break;
      }
    }
    if (clip != NULLREGION) PaintWindow(dc);
    RestoreDC(dc, saved);
  }
  PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC dc) {
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  std::size_t i = 0;
  if (first != nullptr) {
    auto it = std::find(controls_.begin(), controls_.end(), first);
    if (it != controls_.end()) i = static_cast<std::size_t>(it - controls_.begin());
  }
  for (; i < controls_.size(); ++i) {
    TControl* c = controls_[i];
    const TRect r = c->GetBoundsRect();
    if (!c->visible_ || !RectVisible(dc, &r)) continue;
    const int saved = SaveDC(dc);
    POINT org;
    GetWindowOrgEx(dc, &org);
    SetWindowOrgEx(dc, org.x - c->left_, org.y - c->top_, nullptr);
    IntersectClipRect(dc, 0, 0, c->width_, c->height_);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
  }
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  if (!doubleBuffered_ || m.WParam == static_cast<WPARAM>(m.LParam)) {
    const TRect r = GetClientRect();
    FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush_->GetHandle());
  }
  m.Result = 1;
}

// ---- Messages ----

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      if (form != nullptr && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      if (GetControlState() & csFocusing) return;
      break;
    case WM_NCHITTEST:
      TControl::WndProc(m);
      if (m.Result == HTTRANSPARENT && ControlAtPos(ScreenToClient(PointFromLParam(m.LParam)), false) != nullptr)
        m.Result = HTCLIENT;
      return;
    case WM_CANCELMODE:
      if (handle_ != nullptr && GetCapture() == handle_ && captureControl != nullptr && captureControl->GetParent() == this)
        captureControl->Perform(WM_CANCELMODE, 0, 0);
      break;
    default:
      if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL && IsControlMouseMsg(m)) {
        if (m.Result == 0 && handle_ != nullptr) DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
        return;
      }
      break;
  }
  TControl::WndProc(m);
}

// Mouse messages over a graphic child (or for the one holding the capture) go to it, in
// its own coordinates.
bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* control = nullptr;
  if (handle_ != nullptr && GetCapture() == handle_) {
    if (captureControl != nullptr && captureControl->GetParent() == this) control = captureControl;
  } else {
    control = ControlAtPos(PointFromLParam(m.LParam), false);
  }
  if (control == nullptr) return false;
  const TPoint p = PointFromLParam(m.LParam);
  m.Result = control->Perform(m.Msg, m.WParam, PointToLParam(Point(p.x - control->left_, p.y - control->top_)));
  return true;
}

static HWND ItemMessageControl(HWND parent, const TMessage& m);

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: WMPaint(m); return;
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(m); return;
    case WM_SIZE: WMSize(m); return;
    case WM_MOVE: WMMove(m); return;
    case WM_SETFOCUS: WMSetFocus(m); return;
    case WM_KILLFOCUS: WMKillFocus(m); return;
    case WM_KEYDOWN: WMKeyDown(m); return;
    case WM_SYSKEYDOWN: WMSysKeyDown(m); return;
    case WM_KEYUP: WMKeyUp(m); return;
    case WM_SYSKEYUP: WMSysKeyUp(m); return;
    case WM_CHAR: WMChar(m); return;
    case WM_SETCURSOR: WMSetCursor(m); return;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL: WMCommand(m); return;
    case WM_NOTIFY: WMNotify(m); return;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
      if (!DoControlMsg(ItemMessageControl(handle_, m), m)) DefaultHandler(m);
      return;
    case WM_DESTROY: WMDestroy(m); return;
    case WM_NCDESTROY: WMNCDestroy(m); return;
    case WM_SYSCOLORCHANGE:
      Perform(CM_SYSCOLORCHANGE, 0, 0);
      DefaultHandler(m);
      return;
    case WM_GETDLGCODE: WMGetDlgCode(m); return;
    case CN_KEYDOWN: CNKeyDown(m); return;
    case CN_KEYUP: CNKeyUp(m); return;
    case CN_CHAR: CNChar(m); return;
    case CN_SYSKEYDOWN: CNSysKeyDown(m); return;
    case CN_SYSCHAR: CNSysChar(m); return;
    case CM_DIALOGKEY: CMDialogKey(m); return;
    case CM_DIALOGCHAR: CMDialogChar(m); return;
    case CM_ENTER: CMEnter(m); return;
    case CM_EXIT: CMExit(m); return;
    case CM_FOCUSCHANGED: CMFocusChanged(m); return;
    case CM_CHILDKEY: CMChildKey(m); return;
    case CM_WANTSPECIALKEY: CMWantSpecialKey(m); return;
    case CM_RECREATEWND: CMRecreateWnd(m); return;
    case CM_INVALIDATE: CMInvalidate(m); return;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(m); return;
    default: TControl::Dispatch(m); return;
  }
}

void TWinControl::DefaultHandler(TMessage& m) {
  if (handle_ == nullptr) {
    TControl::DefaultHandler(m);
    return;
  }
  if (m.Msg >= WM_CTLCOLORMSGBOX && m.Msg <= WM_CTLCOLORSTATIC) {
    m.Result = SendMessage(reinterpret_cast<HWND>(m.LParam), CN_BASE + m.Msg, m.WParam, m.LParam);
    return;
  }
  if (m.Msg >= CN_CTLCOLORMSGBOX && m.Msg <= CN_CTLCOLORSTATIC) {
    auto dc = reinterpret_cast<HDC>(m.WParam);
    SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
    SetBkColor(dc, ColorToRGB(brush_->GetColor()));
    m.Result = reinterpret_cast<LRESULT>(brush_->GetHandle());
    return;
  }
  m.Result = CallWindowProc(DefWndProc, handle_, m.Msg, m.WParam, m.LParam);
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
  if (!(GetControlState() & csDestroyingHandle)) UpdateBounds();
  DefaultHandler(m);
}

void TWinControl::WMSize(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
  Realign();
  if (!(ComponentState() & csLoading)) Resize();
}

void TWinControl::WMMove(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
}

void TWinControl::WMSetFocus(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

// The control an owner-draw message is about: the window its record names, or for a
// record without one the child whose id matches.
static HWND ItemMessageControl(HWND parent, const TMessage& m) {
  if (m.LParam == 0) return nullptr;
  switch (m.Msg) {
    case WM_DRAWITEM: return reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam)->hwndItem;
    case WM_DELETEITEM: return reinterpret_cast<const DELETEITEMSTRUCT*>(m.LParam)->hwndItem;
    case WM_COMPAREITEM: return reinterpret_cast<const COMPAREITEMSTRUCT*>(m.LParam)->hwndItem;
    default: break;
  }
  const auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(m.LParam);
  if (mis->hwndItem != nullptr) return mis->hwndItem;
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (static_cast<UINT>(GetWindowLongPtr(c, GWLP_ID)) == mis->CtlID) return c;
  }
  return nullptr;
}

bool TWinControl::DoControlMsg(HWND control, TMessage& m) {
  TWinControl* target = FindControl(control);
  if (target == nullptr || target == this) return false;
  m.Result = target->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
  return true;
}

void TWinControl::WMCommand(TMessage& m) {
  if (!DoControlMsg(reinterpret_cast<HWND>(m.LParam), m)) DefaultHandler(m);
}

void TWinControl::WMNotify(TMessage& m) {
  const auto* header = reinterpret_cast<const NMHDR*>(m.LParam);
  if (header == nullptr || !DoControlMsg(header->hwndFrom, m)) DefaultHandler(m);
}
void TWinControl::WMDestroy(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMNCDestroy(TMessage& m) {
  DefaultHandler(m);
  if (handle_ != nullptr) RemoveProp(handle_, kControlProp);
  handle_ = nullptr;
  showing_ = false;
}

void TWinControl::WMSetCursor(TMessage& m) {
  if (reinterpret_cast<HWND>(m.WParam) == handle_ && static_cast<SHORT>(LOWORD(static_cast<WPARAM>(m.LParam))) == HTCLIENT) {
    TCursor cursor = Screen != nullptr ? Screen->GetCursor() : crDefault;
    if (cursor == crDefault) {
      POINT p;
      GetCursorPos(&p);
      TControl* control = ControlAtPos(ScreenToClient(p), false);
      cursor = control != nullptr ? control->GetCursor() : GetCursor();
    }
    if (cursor != crDefault && Screen != nullptr) {
      ::SetCursor(Screen->GetCursors(cursor));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

// ---- Keys ----

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != this && form->GetKeyPreview() && form->DoKeyDown(m)) return true;
  if (!(GetControlStyle() & csNoStdEvents)) {
    Word key = LOWORD(m.WParam);
    KeyDown(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != this && form->GetKeyPreview() && form->DoKeyUp(m)) return true;
  if (!(GetControlStyle() & csNoStdEvents)) {
    Word key = LOWORD(m.WParam);
    KeyUp(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != this && form->GetKeyPreview() && form->DoKeyPress(m)) return true;
  if (!(GetControlStyle() & csNoStdEvents)) {
    char ch = static_cast<char>(m.WParam & 0xFF);
    KeyPress(ch);
    m.WParam = static_cast<Byte>(ch);
    if (ch == '\0') return true;
  }
  return false;
}

void TWinControl::WMKeyDown(TMessage& m) {
  if (!DoKeyDown(m)) DefaultHandler(m);
}
void TWinControl::WMSysKeyDown(TMessage& m) {
  if (!DoKeyDown(m)) DefaultHandler(m);
}
void TWinControl::WMKeyUp(TMessage& m) {
  if (!DoKeyUp(m)) DefaultHandler(m);
}
void TWinControl::WMSysKeyUp(TMessage& m) {
  if (!DoKeyUp(m)) DefaultHandler(m);
}
void TWinControl::WMChar(TMessage& m) {
  if (!DoKeyPress(m)) DefaultHandler(m);
}

// Tab, arrows, Enter and Esc the control does not want itself go to the form as dialog
// keys (focus moves, default and cancel buttons).
bool TWinControl::IsMenuKey(TMessage& m) {
  if (ComponentState() & csDesigning) return false;
  // The popup menus of the control and its parents answer their items' shortcuts before
  // the form does, shown or not.
  const Word key = LOWORD(m.WParam);
  const TShiftState shift = KeyDataToShiftState(m.LParam);
  for (TControl* c = this; c != nullptr; c = c->GetParent())
    if (TPopupMenu* menu = c->GetPopupMenu(); menu != nullptr && menu->IsShortCut(key, shift)) return true;
  TCustomForm* form = GetParentForm(this);
  return form != nullptr && form->IsShortCut(m);
}

void TWinControl::CNKeyDown(TMessage& m) {
  m.Result = 1;
  if (IsMenuKey(m)) return;
  if (!(ComponentState() & csDesigning)) {
    if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    LRESULT mask = 0;
    switch (m.WParam) {
      case VK_TAB: mask = DLGC_WANTTAB; break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN: mask = DLGC_WANTARROWS; break;
      case VK_RETURN:
      case VK_EXECUTE:
      case VK_ESCAPE:
      case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
      default: break;
    }
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, m.WParam, 0) == 0 && (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
      TCustomForm* form = GetParentForm(this);
      if (form != nullptr && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
    }
  }
  m.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& m) {
  m.Result = 0;
  if (ComponentState() & csDesigning) return;
  switch (m.WParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL: m.Result = Perform(CM_WANTSPECIALKEY, m.WParam, 0); break;
    default: break;
  }
}

void TWinControl::CNChar(TMessage& m) {
  m.Result = 0;
  if (ComponentState() & csDesigning) return;
  if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) m.Result = 1;
  }
}

void TWinControl::CNSysKeyDown(TMessage& m) {
  m.Result = 1;
  if (IsMenuKey(m)) return;
  if (!(ComponentState() & csDesigning)) {
    if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

void TWinControl::CNSysChar(TMessage& m) {
  m.Result = 0;
  if (ComponentState() & csDesigning || m.WParam == VK_SPACE) return;
  if (TCustomForm* form = GetParentForm(this)) m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
}

void TWinControl::CMDialogKey(TMessage& m) { Broadcast(m); }
void TWinControl::CMDialogChar(TMessage& m) { Broadcast(m); }
void TWinControl::CMFocusChanged(TMessage& m) { Broadcast(m); }

// A control whose form is being destroyed reports no focus changes: the handlers may
// belong to the part of the form that is gone already.
void TWinControl::DoEnter() {
  if (OnEnter && !(ComponentState() & csDestroying)) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit && !(ComponentState() & csDestroying)) OnExit(this);
}
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
void TWinControl::CMInvalidate(TMessage&) { Invalidate(); }

// ---- Focus and tab order ----

Integer TWinControl::GetTabOrder() const {
  if (parent_ == nullptr) return -1;
  const auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer value) {
  if (ComponentState() & csReading)
    tabOrder_ = value;
  else
    UpdateTabOrder(value);
}

void TWinControl::UpdateTabOrder(Integer value) {
  if (parent_ == nullptr) return;
  auto& list = parent_->tabList_;
  const Integer current = GetTabOrder();
  if (current < 0) return;
  const auto count = static_cast<Integer>(list.size());
  if (value < 0 || value >= count) value = count - 1;
  if (value == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + value, this);
}

void TWinControl::FixupTabList() {
  const std::size_t count = winControls_.size();
  std::vector<TWinControl*> ordered(count, nullptr);
  for (TWinControl* c : winControls_)
    if (c->tabOrder_ >= 0 && static_cast<std::size_t>(c->tabOrder_) < count) ordered[c->tabOrder_] = c;
  for (std::size_t i = 0; i < count; ++i)
    if (ordered[i] != nullptr) ordered[i]->UpdateTabOrder(static_cast<Integer>(i));
  for (TWinControl* c : winControls_) c->tabOrder_ = -1;
}

void TWinControl::SetTabStop(bool value) {
  if (tabStop_ == value) return;
  tabStop_ = value;
  if (handle_ != nullptr) {
    const LONG_PTR style = GetWindowLongPtr(handle_, GWL_STYLE);
    SetWindowLongPtr(handle_, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return false;
  for (TWinControl* c = this; c != form; c = c->parent_)
    if (!(c->GetVisible() && c->GetEnabled())) return false;
  return true;
}

bool TWinControl::Focused() { return handle_ != nullptr && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
  } else if (parentWindow_ != nullptr) {
    ::SetFocus(GetHandle());
  } else {
    ValidParentForm(this);
  }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto count = static_cast<std::ptrdiff_t>(list.size());
  auto it = std::find(list.begin(), list.end(), current);
  std::ptrdiff_t start = it == list.end() ? (goForward ? count - 1 : 0) : it - list.begin();
  std::ptrdiff_t i = start;
  do {
    if (goForward) {
      if (++i == count) i = 0;
    } else {
      if (i == 0) i = count;
      --i;
    }
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c->CanFocus() && (!checkTabStop || c->GetTabStop()) && (!checkParent || c->GetParent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
  if (next != nullptr) next->SetFocus();
}

// ---- State changes ----

void TWinControl::UpdateShowing() {
  const bool show = GetVisible() && !(ComponentState() & csReading);
  if (show) {
    if (handle_ == nullptr) CreateHandle();
    const std::vector<TWinControl*> children = winControls_;
    for (TWinControl* child : children) child->UpdateShowing();
  }
  if (handle_ != nullptr && showing_ != show) {
    showing_ = show;
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      showing_ = !show;
      throw;
    }
  }
}

void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->parent_ != nullptr) {
    c = c->parent_;
    if (!c->showing_) return;
  }
  if (dynamic_cast<TCustomForm*>(c) != nullptr || c->parentWindow_ != nullptr) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage& m) {
  if (!GetVisible() && parent_ != nullptr) RemoveFocus(false);
  if (handle_ == nullptr) TControl::CMVisibleChanged(m);
  UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage&) {
  if (!GetEnabled() && parent_ != nullptr) RemoveFocus(false);
  if (handle_ != nullptr && !(ComponentState() & csDesigning)) EnableWindow(handle_, GetEnabled());
  Invalidate();
}

void TWinControl::CMFontChanged(TMessage& m) {
  TControl::CMFontChanged(m);
  if (handle_ != nullptr) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 0);
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& m) {
  TControl::CMColorChanged(m);
  brush_->SetColor(GetColor());
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMSysColorChange(TMessage& m) {
  TControl::CMSysColorChange(m);
  NotifyControls(CM_SYSCOLORCHANGE);
}

void TWinControl::SetCtl3D(bool value) {
  if (ctl3D_ == value) return;
  ctl3D_ = value;
  parentCtl3D_ = false;
  Perform(CM_CTL3DCHANGED, 0, 0);
  NotifyControls(CM_PARENTCTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (parentCtl3D_ == value) return;
  parentCtl3D_ = value;
  if (parent_ != nullptr && !(ComponentState() & csReading)) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::CMParentCtl3DChanged(TMessage& m) {
  if (!parentCtl3D_) return;
  if (m.WParam != 0)
    SetCtl3D(m.LParam != 0);
  else if (parent_ != nullptr)
    SetCtl3D(parent_->ctl3D_);
  parentCtl3D_ = true;
}

void TWinControl::Loaded() {
  TControl::Loaded();
  FixupTabList();
  Realign();
}

void TWinControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Owner() == root) proc(c);
  }
}


// ---- TCustomControl ---------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl([this] { return GetHandle(); });
}

TCustomControl::~TCustomControl() { canvas_->FreeHandle(); }

TCanvas* TCustomControl::GetCanvas() { return canvas_.get(); }

void TCustomControl::WMPaint(TMessage& m) {
  SetControlState(GetControlState() | csCustomPaint);
  try {
    TWinControl::WMPaint(m);
  } catch (...) {
    SetControlState(GetControlState() & ~static_cast<TControlState>(csCustomPaint));
    throw;
  }
  SetControlState(GetControlState() & ~static_cast<TControlState>(csCustomPaint));
}

void TCustomControl::PaintWindow(HDC dc) {
  canvas_->Lock();
  canvas_->FreeHandle();
  canvas_->SetHandle(dc);
  try {
    Paint();
  } catch (...) {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
    throw;
  }
  canvas_->SetHandle(nullptr);
  canvas_->Unlock();
}

// ---- TGraphicControl --------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl([this]() -> HWND { return GetParent() != nullptr ? GetParent()->GetHandle() : nullptr; },
                      [this](HWND& window) { return GetDeviceContext(window); });
}

TGraphicControl::~TGraphicControl() { canvas_->FreeHandle(); }

TCanvas* TGraphicControl::GetCanvas() { return canvas_.get(); }

void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg != WM_PAINT) {
    TControl::Dispatch(m);
    return;
  }
  if (m.WParam == 0 || (ComponentState() & csDestroying)) return;
  canvas_->Lock();
  canvas_->FreeHandle();
  canvas_->SetHandle(reinterpret_cast<HDC>(m.WParam));
  try {
    Paint();
  } catch (...) {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
    throw;
  }
  canvas_->SetHandle(nullptr);
  canvas_->Unlock();
}

#include "grid/editors/popup_list_box.h"

#include <algorithm>

#include "grid/editors/button_faces.h"
#include "grid/editors/drop_down.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/native/listbox.h"
#include "platform/ui/window/window.h"

// ---------------------------------------------------------------------------------------
// TSizeGripEh

TSizeGripEh::TSizeGripEh(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL));
  SetControlStyle(GetControlStyle() | csReplicatable);
  SetColor(clBtnFace);
  SetCursor(crSizeNWSE);
}

void TSizeGripEh::Dispatch(TMessage& m) {
  TCustomControl::Dispatch(m);
  // Only the grip places itself: a move made by anyone else puts it back into its corner.
  if (m.Msg == WM_WINDOWPOSCHANGED && !internalMove_ && !(ComponentState() & csDestroying)) MoveToCorner();
}

void TSizeGripEh::CreateWnd() {
  TCustomControl::CreateWnd();
  RebuildRegion();
}

// A new corner makes the window again, which cuts it to the new corner's triangle.
void TSizeGripEh::SetCorner(Byte value) {
  if (value == corner_) return;
  corner_ = value;
  if (!HandleAllocated()) {
    SetCursor(corner_ == 0 || corner_ == 2 ? crSizeNWSE : crSizeNESW);
    MoveToCorner();
    return;
  }
  // The grip's window is shown or hidden by SetGripVisible, apart from the control's
  // visibility (which never reaches the screen in a drop-down without a parent control):
  // the new window shows what the old one showed, or a sizable drop-down would lose its
  // grip as soon as its placement moved the grip to another corner.
  const bool shown = (GetWindowLongPtr(GetHandle(), GWL_STYLE) & WS_VISIBLE) != 0;
  RecreateWnd();
  SetGripVisible(shown);
}

void TSizeGripEh::SetTriangleShape(bool value) {
  if (value == triangleShape_) return;
  triangleShape_ = value;
  RebuildRegion();
}

void TSizeGripEh::RebuildRegion() {
  if (!HandleAllocated()) return;
  const Integer w = GetWidth(), h = GetHeight();
  HRGN rgn = nullptr;
  if (triangleShape_) {
    POINT points[3];
    switch (corner_) {
      case 0: points[0] = {w - 1, 0}, points[1] = {0, 0}, points[2] = {0, h - 1}; break;
      case 1: points[0] = {w, h - 1}, points[1] = {w, 0}, points[2] = {1, 0}; break;
      case 3: points[0] = {w, h}, points[1] = {0, h}, points[2] = {0, 0}; break;
      default: points[0] = {0, h}, points[1] = {w, h}, points[2] = {w, 0}; break;
    }
    rgn = CreatePolygonRgn(points, 3, WINDING);
  }
  SetWindowRgn(GetHandle(), rgn, TRUE);
  MoveToCorner();
  SetCursor(corner_ == 0 || corner_ == 2 ? crSizeNWSE : crSizeNESW);
}

Byte TSizeGripEh::CornerOnSide(Byte corner, Integer side) {
  switch (side) {
    case 0: return corner == 1 ? 0 : corner == 2 ? 3 : corner;
    case 1: return corner == 0 ? 1 : corner == 3 ? 2 : corner;
    case 2: return corner == 2 ? 1 : corner == 3 ? 0 : corner;
    case 3: return corner == 1 ? 2 : corner == 0 ? 3 : corner;
    default: return corner;
  }
}

void TSizeGripEh::SetGripVisible(bool value) {
  HandleNeeded();
  ShowWindow(GetHandle(), value ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool TSizeGripEh::GripVisible() { return HandleAllocated() && IsWindowVisible(GetHandle()); }

void TSizeGripEh::MoveToSide(Integer side) { SetCorner(CornerOnSide(corner_, side)); }

void TSizeGripEh::MoveToCorner() {
  TWinControl* parent = GetParent();
  if (parent == nullptr) return;
  const Integer w = GetWidth(), h = GetHeight();
  const Integer cw = parent->GetClientWidth(), ch = parent->GetClientHeight();
  internalMove_ = true;
  const TPoint at = corner_ == 0 ? TPoint{0, 0} : corner_ == 1 ? TPoint{cw - w, 0} : corner_ == 2 ? TPoint{cw - w, ch - h} : TPoint{0, ch - h};
  SetBounds(at.x, at.y, w, h);
  internalMove_ = false;
}

void TSizeGripEh::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  TWinControl* parent = GetParent();
  if (button != mbLeft || parent == nullptr) return;
  downAt_ = lastAt_ = ClientToScreen(TPoint{x, y});
  startClientWidth_ = parent->GetClientWidth();
  startClientHeight_ = parent->GetClientHeight();
  startWidth_ = parent->GetWidth();
  startHeight_ = parent->GetHeight();
}

void TSizeGripEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  TWinControl* parent = GetParent();
  const TPoint at = ClientToScreen(TPoint{x, y});
  if (!(shift & ssLeft) || parent == nullptr || internalMove_ || (at.x == lastAt_.x && at.y == lastAt_.y)) return;
  const TRect work = DropDownWorkArea();
  const Integer oldClientW = parent->GetClientWidth(), oldClientH = parent->GetClientHeight();
  Integer left = parent->GetLeft(), top = parent->GetTop();
  Integer width = parent->GetWidth(), height = parent->GetHeight();
  const Integer frameW = width - oldClientW, frameH = height - oldClientH;
  if (corner_ == 1 || corner_ == 2) {
    width = startClientWidth_ + (at.x - downAt_.x) + frameW;
    width -= std::max(left + width - work.right, 0);
  } else {
    const Integer right = left + width;
    width = std::min(startWidth_ + (downAt_.x - at.x), right - work.left);
    left = right - width;
  }
  if (corner_ == 0 || corner_ == 1) {
    const Integer bottom = top + height;
    height = std::min(startHeight_ + (downAt_.y - at.y), bottom - work.top);
    top = bottom - height;
  } else {
    height = startClientHeight_ + (at.y - downAt_.y) + frameH;
    height -= std::max(top + height - work.bottom, 0);
  }
  const Integer right = left + width, bottom = top + height;
  parent->SetBounds(left, top, width, height);
  // The parent may keep another size than the one asked for (a list keeps whole rows and
  // never gets smaller than a scroll bar's arrow): a grip on the left or the top moves that
  // edge alone, so the parent is put back against the edges that stay.
  const bool leftSide = corner_ == 0 || corner_ == 3, topSide = corner_ == 0 || corner_ == 1;
  const Integer keptLeft = leftSide ? right - parent->GetWidth() : parent->GetLeft();
  const Integer keptTop = topSide ? bottom - parent->GetHeight() : parent->GetTop();
  if (keptLeft != parent->GetLeft() || keptTop != parent->GetTop())
    parent->SetBounds(keptLeft, keptTop, parent->GetWidth(), parent->GetHeight());
  lastAt_ = at;
  if ((parent->GetClientWidth() != oldClientW || parent->GetClientHeight() != oldClientH) && OnGripResize)
    OnGripResize(this);
  MoveToCorner();
}

// Lines parallel to the long side, from the corner out: highlight, shadow, shadow, face.
void TSizeGripEh::Paint() {
  TCanvas* c = GetCanvas();
  const Integer w = GetWidth(), h = GetHeight();
  c->GetBrush()->SetColor(GetColor());
  c->FillRect(TRect{0, 0, w, h});
  const TColor pattern[] = {clBtnHighlight, clBtnShadow, clBtnShadow, clBtnFace};
  for (Integer d = 1; d < std::min(w, h); ++d) {
    c->GetPen()->SetColor(pattern[(d - 1) % 4]);
    switch (corner_) {
      // The first line is the corner pixel itself: a line begun below the bottom row
      // would lose the highlight outside the window.
      case 2: c->MoveTo(w - d, h - 1); c->LineTo(w, h - 1 - d); break;
      case 3: c->MoveTo(d - 1, h - 1); c->LineTo(-1, h - 1 - d); break;
      case 0: c->MoveTo(d - 1, 0); c->LineTo(-1, d); break;
      default: c->MoveTo(w - d, 0); c->LineTo(w, d); break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// TPopupListboxEh

TPopupListboxEh::TPopupListboxEh(TComponent* owner) : TCustomListBox(owner) {
  SetControlStyle(GetControlStyle() | csReplicatable);
  SetStyle(lbOwnerDrawFixed);
  SetTabStop(false);
  grip_ = new TSizeGripEh(this);
  grip_->SetParent(this);
}

void TPopupListboxEh::CreateParams(TCreateParams& params) {
  TCustomListBox::CreateParams(params);
  params.Style = (params.Style & ~(WS_CHILD | WS_BORDER)) | WS_POPUP | WS_CLIPCHILDREN | (GetCtl3D() ? 0 : WS_BORDER);
  params.ExStyle = (params.ExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  // Top-level, owned by the control it drops down from, which hands the item drawing
  // messages it receives back to the list.
  auto* owner = dynamic_cast<TWinControl*>(GetOwner());
  params.WndParent = owner != nullptr && owner->HandleAllocated() ? owner->GetHandle() : nullptr;
  params.WindowClass.style |= CS_SAVEBITS;
}

void TPopupListboxEh::CreateWnd() {
  TCustomListBox::CreateWnd();
  // The list never takes the focus, yet it draws its current row as a focused list does:
  // only the list's own window procedure hears of a focus, the form and the owner do not.
  TMessage m{WM_SETFOCUS, 0, 0, 0};
  DefaultHandler(m);
}

Integer TPopupListboxEh::RowHeight() {
  const Integer h = GetItemHeight();
  return h > 0 ? h : std::max(GetCanvas()->TextHeight("0"), 1);
}

Integer TPopupListboxEh::BorderHeight() {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, WS_POPUP | (GetCtl3D() ? 0 : WS_BORDER), FALSE, WS_EX_TOOLWINDOW);
  return r.bottom - r.top + 2 * BorderWidth();
}

void TPopupListboxEh::SetRowCount(Integer n) { SetHeight(std::max(n, 1) * RowHeight() + BorderHeight()); }

void TPopupListboxEh::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  const Integer row = RowHeight();
  visibleRows_ = std::max((height - BorderHeight()) / row, 1);
  TCustomListBox::SetBounds(left, top, width, BorderHeight() + visibleRows_ * row);
  if (grip_ != nullptr) grip_->MoveToCorner();
}

void TPopupListboxEh::KeyPress(char& key) {
  TCustomListBox::KeyPress(key);
  if (key == 8 || key == 27) {
    incrementalText_.clear();
  } else if (static_cast<unsigned char>(key) >= 32) {
    const Cardinal now = GetTickCount();
    if (now - lastSearchTick_ > kIncrementalSearchPause) incrementalText_.clear();
    lastSearchTick_ = now;
    if (incrementalText_.size() < 32) incrementalText_ += key;
    SelectPrefix(incrementalText_);
    key = 0;
  }
}

void TPopupListboxEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomListBox::MouseMove(shift, x, y);
  if (lastMouse_.x == x && lastMouse_.y == y) return;
  lastMouse_ = TPoint{x, y};
  if (shift & (ssLeft | ssRight | ssMiddle)) return;
  const Integer index = ItemAtPos(TPoint{x, y}, true);
  if (index >= 0 && index != GetItemIndex()) SetItemIndex(index);
}

// The platform has one wheel event for both directions: it stands for the wheel-down and
// wheel-up events.
bool TPopupListboxEh::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (TCustomListBox::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if (wheelDelta != 0) SetTopIndex(std::max<Integer>(GetTopIndex() + (wheelDelta < 0 ? 1 : -1), 0));
  return true;
}

void TPopupListboxEh::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case MSG_GRIP_SIDE:
      if (grip_ != nullptr) grip_->MoveToSide(static_cast<Integer>(m.WParam));
      return;
    case WM_MOUSEACTIVATE:
      m.Result = MA_NOACTIVATE;
      return;
    case WM_WINDOWPOSCHANGING:
      if (!(ComponentState() & (csReading | csDestroying))) KeepDropDownAtLeastArrowSize(m);
      TCustomListBox::Dispatch(m);
      return;
    case CM_CTL3DCHANGED:
      // The frame follows the look: the window is made again with its border or without.
      TCustomListBox::Dispatch(m);
      if (HandleAllocated()) RecreateWnd();
      return;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      // Without the three-dimensional look the plain border is the window's own.
      if (BorderWidth() == 0) TCustomListBox::Dispatch(m);
      else if (m.Msg == WM_NCCALCSIZE) ExcludeDropDownFrame(m, BorderWidth());
      else PaintDropDownFrame(GetHandle(), false);
      return;
    case WM_PAINT:
      // The grip is a window of its own: the list paints itself as a plain list box.
      DefaultHandler(m);
      return;
    default:
      TCustomListBox::Dispatch(m);
  }
}

void TPopupListboxEh::SelectPrefix(const AnsiString& prefix) {
  if (!HandleAllocated()) return;
  if (displayItems_ == nullptr) {
    SendMessage(GetHandle(), LB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(prefix.c_str()));
    return;
  }
  // A virtual list has no texts of its own to search.
  const Integer count = GetCount();
  for (Integer i = 0; i < count; ++i) {
    const AnsiString text = ItemText(i);
    if (text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix)) {
      SetItemIndex(i);
      return;
    }
  }
}

void TPopupListboxEh::SetDisplayItems(TStrings* value) {
  displayItems_ = value;
  SetStyle(value != nullptr ? lbVirtualOwnerDraw : lbOwnerDrawFixed);
  if (value != nullptr) SetCount(value->Count());
  Invalidate();
}

AnsiString TPopupListboxEh::ItemText(Integer index) {
  TStrings* texts = displayItems_ != nullptr ? displayItems_ : GetItems();
  return index >= 0 && index < texts->Count() ? texts->Strings(index) : AnsiString();
}

void TPopupListboxEh::SetImages(TCustomImageList* value) {
  if (value == images_) return;
  images_ = value;
  if (images_ != nullptr) images_->FreeNotification(this);
  Invalidate();
}

void TPopupListboxEh::Notification(TComponent* component, TOperation operation) {
  TCustomListBox::Notification(component, operation);
  if (operation == opRemove && component == images_) images_ = nullptr;
}

void TPopupListboxEh::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem || (images_ == nullptr && displayItems_ == nullptr)) {
    TCustomListBox::DrawItem(index, rect, state);
    return;
  }
  if (images_ == nullptr) {  // as the plain list draws, from DisplayItems
    GetCanvas()->FillRect(rect);
    GetCanvas()->TextOut(rect.left + 2, rect.top, ItemText(index));
    return;
  }
  TCanvas* canvas = GetCanvas();
  const bool rtl = UseRightToLeftReading();
  const Integer column = images_->GetWidth() + 4;
  TRect picture = rtl ? TRect{rect.right - column, rect.top, rect.right, rect.bottom}
                      : TRect{rect.left, rect.top, rect.left + column, rect.bottom};
  TRect text = rtl ? TRect{rect.left, rect.top, rect.right - column, rect.bottom}
                   : TRect{rect.left + column, rect.top, rect.right, rect.bottom};
  const bool selected = (state & odSelected) != 0;
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(picture);
  Integer imageIndex = index;
  if (OnGetItemImageIndex) OnGetItemImageIndex(GetOwner(), index, imageIndex);
  DrawImageCentered(canvas, picture, images_, selected, imageIndex);
  canvas->GetBrush()->SetColor(selected ? clHighlight : GetColor());
  canvas->GetFont()->SetColor(selected ? clHighlightText : GetFont()->GetColor());
  const AnsiString item = ItemText(index);
  const Integer x = rtl ? rect.right - column - canvas->TextWidth(item) - 2 : rect.left + images_->GetWidth() + 5;
  canvas->TextRect(text, x, rect.top, item);
  // The list draws the focus rectangle over the whole item afterwards; drawn here over the
  // whole item as well, that one cancels out and leaves the text part's.
  if (state & odFocused) {
    canvas->DrawFocusRect(rect);
    canvas->DrawFocusRect(text);
  }
}

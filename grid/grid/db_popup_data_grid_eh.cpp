#include "grid/grid/db_popup_data_grid_eh.h"

#include <algorithm>

#include "grid/editors/drop_down.h"
#include "grid/editors/popup_list_box.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

namespace {

struct PopupInputScope {
  bool& flag;
  explicit PopupInputScope(bool& f) : flag(f) { flag = true; }
  ~PopupInputScope() { flag = false; }
};

}  // namespace

TPopupDataGridEh::TPopupDataGridEh(TComponent* owner) : TDBLookupGridEh(owner) {
  SetDropDownMode(true);
  sizeGrip_ = new TSizeGripEh(this);
  sizeGrip_->SetParent(this);
  sizeGrip_->SetTriangleShape(true);
  SetShowHint(true);
}

TPopupDataGridEh::~TPopupDataGridEh() {
  OnCloseUp = nullptr;
  OnUserChange = nullptr;
}

void TPopupDataGridEh::CreateParams(TCreateParams& params) {
  TDBLookupGridEh::CreateParams(params);
  params.Style = (params.Style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP | WS_CLIPCHILDREN;
  if (!GetCtl3D()) params.Style |= WS_BORDER;
  // Topmost and no-activate are asked for at creation: under an X11 window manager a newly
  // mapped window is raised and given the focus unless its window says otherwise, which the
  // answers to WM_MOUSEACTIVATE alone cannot prevent. The window layer mirrors right-to-left
  // controls by drawing and has no right-to-left extended styles to add here.
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = nullptr;
  params.WindowClass.style |= CS_SAVEBITS | CS_HREDRAW;
}

void TPopupDataGridEh::PaintFlatBorder() {
  if (!GetCtl3D() || !HandleAllocated()) return;
  HDC dc = GetWindowDC(GetHandle());
  RECT r{};
  GetWindowRect(GetHandle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  ReleaseDC(GetHandle(), dc);
}

void TPopupDataGridEh::SpecRowChanged(TObject* sender) {
  TDBLookupGridEh::SpecRowChanged(sender);
  if (OnSpecRowChanged) OnSpecRowChanged(this);
}

void TPopupDataGridEh::KeyValueChanged() {
  TDBLookupGridEh::KeyValueChanged();
  if (inUserInput_ && OnUserChange) OnUserChange(this);
}

void TPopupDataGridEh::KeyDown(Word& key, TShiftState shift) {
  PopupInputScope input(inUserInput_);
  TDBLookupGridEh::KeyDown(key, shift);
}

void TPopupDataGridEh::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  PopupInputScope input(inUserInput_);
  pressedInside_ = true;
  TDBLookupGridEh::MouseDown(button, shift, x, y);
  // A press that opened or closed a tree node of the list was no pick: its release must
  // neither accept the row nor close the list.
  if (button == mbLeft && IsOverDataCell(x, y) && ToggleTreeNodeAt(x, y)) pressedInside_ = false;
}

void TPopupDataGridEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  PopupInputScope input(inUserInput_);
  TDBLookupGridEh::MouseMove(shift, x, y);
  // Hovering moves the selection.
  if ((shift & (ssLeft | ssRight | ssMiddle)) == 0 && !GetReadOnly()) SelectAt(x, y);
}

void TPopupDataGridEh::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const TGridStateEh state = GetGridState();
  TDBLookupGridEh::MouseUp(button, shift, x, y);
  const bool inside = pressedInside_;
  pressedInside_ = false;
  if (state != grsNormal || !inside) return;
  if (!PtInRect(TRect{0, 0, GetWidth(), GetHeight()}, TPoint{x, y})) {
    if (OnCloseUp) OnCloseUp(this, false);
  } else if (IsOverDataCell(x, y) || IsOverSpecRow(y)) {
    if (OnCloseUp) OnCloseUp(this, true);
  }
}

void TPopupDataGridEh::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case MSG_GRIP_SIDE:
      sizeGrip_->MoveToSide(static_cast<Integer>(m.WParam & 0xFF));
      return;
    case CM_CTL3DCHANGED: {
      // The border style is fixed at creation: the base grid recreates the window. A list
      // window has no parent to bring it back, so an open list is recreated and shown again
      // where it was.
      const bool had = HandleAllocated();
      const bool shown = had && IsWindowVisible(GetHandle());
      RECT r{};
      if (had) GetWindowRect(GetHandle(), &r);
      TDBLookupGridEh::Dispatch(m);
      if (had && !HandleAllocated()) {
        HandleNeeded();
        if (shown)
          SetWindowPos(GetHandle(), HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_SHOWWINDOW | SWP_NOACTIVATE);
      }
      return;
    }
    case WM_MOUSEACTIVATE:
      m.Result = MA_NOACTIVATE;
      return;
    case WM_ERASEBKGND:
      m.Result = 1;
      return;
    case WM_SIZE:
      TDBLookupGridEh::Dispatch(m);
      sizeGrip_->MoveToCorner();
      UserResized = true;
      return;
    case WM_WINDOWPOSCHANGING:
      if (!(ComponentState() & (csReading | csDestroying))) KeepDropDownAtLeastArrowSize(m);
      TDBLookupGridEh::Dispatch(m);
      return;
    default:
      TDBLookupGridEh::Dispatch(m);
  }
}

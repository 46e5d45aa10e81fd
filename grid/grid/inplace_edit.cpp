#include "grid/grid/inplace_edit.h"

#include "grid/grid/custom_grid_eh.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/window/caret.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomMaskEdit(owner) {
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetBorderStyle(bsNone);
  SetDoubleBuffered(false);
}

void TInplaceEdit::CreateParams(TCreateParams& params) {
  TCustomMaskEdit::CreateParams(params);
  params.Style |= ES_MULTILINE;
}

void TInplaceEdit::CaretToEnd() {
  if (HandleAllocated()) SendMessage(GetHandle(), EM_SETSEL, 0x7FFFFFFF, static_cast<LPARAM>(-1));
}

void TInplaceEdit::UpdateEditRect() {
  if (!HandleAllocated()) return;
  const TRect r{2, 2, GetWidth() - 2, GetHeight()};
  SendMessage(GetHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessage(GetHandle(), EM_SCROLLCARET, 0, 0);
}

void TInplaceEdit::ReloadContents() {
  // The grid takes every change of the edit as the cell's text; the emptying below would
  // otherwise be stored in the cell before its text is asked for. The text loaded is handed
  // over once at the end (the grid ignores it while it fills a new editor itself).
  reloading_ = true;
  try {
    SetText("");
    const TGridCoord cell = grid_->GetCurrentCell();
    AnsiString text;
    grid_->GetEditorMask(cell.X, cell.Y, text);
    SetEditMask(text);
    text.clear();
    grid_->GetEditorText(cell.X, cell.Y, text);
    SetText(text);
    SetMaxLength(grid_->GetEditorMaxLength());
  } catch (...) {
    reloading_ = false;
    throw;
  }
  reloading_ = false;
  grid_->PushEditorText();
}

void TInplaceEdit::Invalidate() {
  if (!HandleAllocated()) return;
  ::ValidateRect(GetHandle(), nullptr);
  ::InvalidateRect(GetHandle(), nullptr, TRUE);
  if (grid_ == nullptr || !grid_->HandleAllocated()) return;
  // The grid under the editor repaints without erasing, so the cell does not flicker.
  TRect r = GetClientRect();
  MapWindowPoints(GetHandle(), grid_->GetHandle(), reinterpret_cast<POINT*>(&r), 2);
  ::ValidateRect(grid_->GetHandle(), &r);
  ::InvalidateRect(grid_->GetHandle(), &r, FALSE);
}

bool TInplaceEdit::IsEditVisible() { return HandleAllocated() && ::IsWindowVisible(GetHandle()); }

void TInplaceEdit::HideEditWindow() {
  if (!HandleAllocated() || !::IsWindowVisible(GetHandle())) return;
  const bool hadFocus = Focused();
  Invalidate();
  ::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE);
  if (hadFocus && grid_ != nullptr && grid_->HandleAllocated()) ::SetFocus(grid_->GetHandle());
}

void TInplaceEdit::MoveEditWindow(const TRect& rect, bool repaint) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) {
    HideEditWindow();
    return;
  }
  HWND hwnd = GetHandle();  // made when missing
  const bool redraw = repaint || !::IsWindowVisible(hwnd);
  Invalidate();
  ::SetWindowPos(hwnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_SHOWWINDOW | SWP_NOREDRAW);
  UpdateBoundsRect(rect);
  UpdateEditRect();
  if (redraw) TCustomMaskEdit::Invalidate();
  if (grid_ != nullptr && grid_->IsFocusedGrid()) ::SetFocus(hwnd);
}

void TInplaceEdit::FocusEdit() {
  if (IsEditVisible()) ::SetFocus(GetHandle());
}

void TInplaceEdit::CurrentCellRect(TRect& rect) {
  if (grid_ == nullptr) {
    rect = GetBoundsRect();
    return;
  }
  grid_->GetEditorCellRect(grid_->GetCol(), grid_->GetRow(), rect);
}

bool TInplaceEdit::EditCanModify() { return grid_ != nullptr && grid_->CanModifyInEditor(); }

void TInplaceEdit::Refuse(Word& key) {
  key = 0;
  grid_->EditorChangeRefused();
}

void TInplaceEdit::SendToGrid(Word& key, TShiftState shift) {
  grid_->KeyDown(key, shift);
  key = 0;
}

Integer TInplaceEdit::CaretPosition() {
  // The selection does not say which of its ends holds the caret: the edit is asked which
  // character lies at the caret.
  POINT caret{};
  if (!HandleAllocated() || !::GetCaretPos(&caret)) return GetSelStart() + GetSelLength();
  const LRESULT at = SendMessage(GetHandle(), EM_CHARFROMPOS, 0, MAKELPARAM(caret.x, caret.y));
  return LOWORD(at);
}

bool TInplaceEdit::CaretAtLeft() {
  const Integer start = GetSelStart();
  const Integer end = start + GetSelLength();
  return CaretPosition() == 0 && start == 0 && (end == 0 || end == static_cast<Integer>(GetText().size()));
}

bool TInplaceEdit::CaretAtRight() {
  const Integer length = static_cast<Integer>(GetText().size());
  const Integer start = GetSelStart();
  const Integer end = start + GetSelLength();
  return CaretPosition() == length && (start == 0 || start == end) && end == length;
}

void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  if (grid_ == nullptr) {
    TCustomMaskEdit::KeyDown(key, shift);
    return;
  }
  const bool alwaysShow = (grid_->GetOptions() & bgoAlwaysShowEditor) != 0;
  const bool ctrl = (shift & ssCtrl) != 0;
  switch (key) {
    case VK_TAB:
      if (!(shift & ssAlt)) SendToGrid(key, shift);
      break;
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: SendToGrid(key, shift); break;
    case VK_HOME:
    case VK_LEFT:
      if (alwaysShow && (ctrl || CaretAtLeft())) SendToGrid(key, shift);
      break;
    case VK_END:
    case VK_RIGHT:
      if (alwaysShow && (ctrl || CaretAtRight())) SendToGrid(key, shift);
      break;
    case VK_INSERT:
      if ((shift & (ssShift | ssCtrl | ssAlt)) == 0)
        SendToGrid(key, shift);
      else if (shift == ssShift && !grid_->CanModifyInEditor())
        Refuse(key);
      break;
    case VK_DELETE:
      if (ctrl)
        SendToGrid(key, shift);
      else if (!grid_->CanModifyInEditor())
        Refuse(key);
      break;
    case VK_F2:
      if (grid_->OnKeyDown) grid_->OnKeyDown(grid_, key, shift);
      if (key == VK_F2) {
        CaretToEnd();
        key = 0;
        return;
      }
      break;
    default: break;
  }
  if (key == 0) return;
  if (grid_->OnKeyDown) grid_->OnKeyDown(grid_, key, shift);
  if (key != 0) TCustomMaskEdit::KeyDown(key, shift);
}

void TInplaceEdit::KeyPress(char& key) {
  if (grid_ == nullptr) {
    TCustomMaskEdit::KeyPress(key);
    return;
  }
  grid_->KeyPress(key);
  const auto code = static_cast<unsigned char>(key);
  if (code >= 32 && !grid_->EditorAcceptsChar(key)) {
    MessageBeep(0);
    key = 0;
    return;
  }
  if ((key == '\b' || key == 22 || key == 24 || code >= 32) && !grid_->CanModifyInEditor()) {
    key = 0;
    grid_->EditorChangeRefused();
    return;
  }
  switch (key) {
    case '\r': {
      const Integer length = static_cast<Integer>(GetText().size());
      if (GetSelStart() > 0)
        SelectAll();
      else if (GetSelStart() + GetSelLength() == length)
        CaretToEnd();
      else
        SelectAll();
      key = 0;
      return;
    }
    case '\t':
    case 27: key = 0; return;
    default: break;
  }
  if (key != 0) TCustomMaskEdit::KeyPress(key);
}

void TInplaceEdit::KeyUp(Word& key, TShiftState shift) {
  if (grid_ != nullptr)
    grid_->KeyUp(key, shift);
  else
    TCustomMaskEdit::KeyUp(key, shift);
}

void TInplaceEdit::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN) {
    const LONG now = GetMessageTime();
    const bool isDouble = ClickTime != 0 && static_cast<UINT>(now - ClickTime) < GetDoubleClickTime();
    ClickTime = 0;
    if (isDouble) m.Msg = WM_LBUTTONDBLCLK;
  }
  if (m.Msg == WM_SETFOCUS && grid_ != nullptr) {
    // The form's active control stays the grid while its editor holds the focus: the
    // window procedure below would make the editor the active control, and the grid
    // would then no longer count as focused and stop refreshing its editor.
    if (TCustomForm* form = GetParentForm(this)) {
      if (!form->SetFocusedControl(grid_)) return;
    }
    SetIme();
    Dispatch(m);
    return;
  }
  TCustomMaskEdit::WndProc(m);
}

void TInplaceEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_SHOWINGCHANGED:
      // The grid shows and hides its editor by placing the window; the control's visible
      // property stays set throughout, and would otherwise show a hidden editor again
      // whenever its window is made anew.
      return;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
      if (!EditCanModify()) {
        if (grid_ != nullptr) grid_->EditorChangeRefused();
        return;
      }
      break;
    case WM_GETDLGCODE:
      TCustomMaskEdit::Dispatch(m);
      if (grid_ != nullptr && (grid_->GetOptions() & bgoTabs)) m.Result |= DLGC_WANTTAB;
      return;
    case WM_LBUTTONDBLCLK:
      if (grid_ != nullptr) {
        grid_->DblClick();
        return;
      }
      break;
    case WM_MOUSEWHEEL:
      if (grid_ != nullptr) {
        m.Result = grid_->Perform(WM_MOUSEWHEEL, m.WParam, m.LParam);
        return;
      }
      break;
    default: break;
  }
  TCustomMaskEdit::Dispatch(m);
}

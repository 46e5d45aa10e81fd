// The protocol by which the grid makes, fills, places and hides its cell editor, and the
// messages around it: focus, characters, clicks on cells.
#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

TInplaceEdit* TCustomGridEh::CreateInplaceEditor() { return new TInplaceEdit(this); }

bool TCustomGridEh::CanShowEditor() {
  return (options_ & bgoEditing) && !(options_ & bgoRowSelect) && editorActive_ &&
         !(ComponentState() & csDesigning) && HandleAllocated() &&
         ((options_ & bgoAlwaysShowEditor) || IsFocusedGrid());
}

bool TCustomGridEh::EnsureEditor() {
  if (editor_ != nullptr) return true;
  editor_ = CreateInplaceEditor();
  editor_->SetGrid(this);
  editor_->SetParent(this);
  return false;
}

void TCustomGridEh::LoadEditor() {
  editorCell_ = currentCell_;
  // The edit reports its own reloading as a change; that text is not the user's, and storing
  // it (the emptied edit first) would overwrite the cell before its text is read.
  loadingEditor_ = true;
  try {
    editor_->ReloadContents();
  } catch (...) {
    loadingEditor_ = false;
    throw;
  }
  loadingEditor_ = false;
  editorModifiable_ = editor_->GetMaxLength() != -1;
  editor_->SelectAll();
}

void TCustomGridEh::RefreshEditor() {
  if (!CanShowEditor()) return;
  // The editor keeps what is being typed while it stays on its cell; it is filled again
  // only when made or moved to another cell (ReloadEditor asks for that explicitly).
  // Refilling it on every refresh (each mouse release, each return of the focus) would throw
  // the user's typing away.
  if (!EnsureEditor()) {
    LoadEditor();
  } else if (currentCell_ != editorCell_) {
    HideEditor();
    LoadEditor();
  }
  if (!CanShowEditor()) return;
  TRect r;
  GetEditorCellRect(currentCell_.X, currentCell_.Y, r);
  editor_->MoveAndRepaint(r);
}

void TCustomGridEh::HideEditor() {
  if (editor_ == nullptr) return;
  try {
    PushEditorText();
  } catch (...) {
    editorCell_ = TGridCoord{-1, -1};
    editor_->HideEditWindow();
    throw;
  }
  editorCell_ = TGridCoord{-1, -1};
  editor_->HideEditWindow();
}

void TCustomGridEh::PushEditorText() {
  if (editor_ != nullptr && editorCell_ != TGridCoord{-1, -1} && !loadingEditor_ && !editor_->Reloading())
    StoreEditorText(editorCell_.X, editorCell_.Y, editor_->GetText());
}

void TCustomGridEh::SetEditorMode(bool value) {
  if (!value) {
    CloseEditor();
    return;
  }
  OpenEditor();
  if (editor_ != nullptr) editor_->CaretToEnd();
}

void TCustomGridEh::ReloadEditor() {
  editorCell_ = TGridCoord{-1, -1};
  RefreshEditor();
}

void TCustomGridEh::OpenEditorWithChar(char ch) {
  OpenEditor();
  if (editor_ != nullptr && editor_->HandleAllocated())
    PostMessage(editor_->GetHandle(), WM_CHAR, static_cast<unsigned char>(ch), 0);
}

void TCustomGridEh::TopLeftChangedNotify() {
  // The editor follows its cell, hidden while the cell is scrolled out and shown again when
  // it comes back. Moving the edit window shows it, so an editor the grid hid when it lost
  // the focus stays hidden: it would otherwise reappear on a scroll of an unfocused grid.
  if (editorActive_ && editor_ != nullptr && (editor_->IsEditVisible() || IsFocusedGrid())) {
    TRect r;
    GetEditorCellRect(currentCell_.X, currentCell_.Y, r);
    editor_->MoveNoRepaint(r);
  }
  // Other cells are under the mouse now.
  POINT mouse{};
  if (HandleAllocated() && ::GetCursorPos(&mouse)) {
    const TPoint client = ScreenToClient(TPoint{mouse.x, mouse.y});
    TrackHotCell(client.x, client.y);
  }
}

void TCustomGridEh::DoExit() {
  TCustomControl::DoExit();
  if (!(options_ & bgoAlwaysShowEditor)) CloseEditor();
}

bool TCustomGridEh::IsCellClickPossible(const TMessage& m) {
  const TPoint p = PointFromLParam(m.LParam);
  return gridState_ == grsNormal && p.x >= 0 && p.y >= 0;
}

void TCustomGridEh::DoCellMouseClick(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnCellMouseClick)
    OnCellMouseClick(this, cell, button, shift, x, y);
  else
    CellMouseClick(cell, button, shift, x, y);
}

bool TCustomGridEh::DispatchEditorMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_CHAR:
      if ((options_ & bgoEditing) && (m.WParam == '\b' || m.WParam >= 32)) {
        OpenEditorWithChar(static_cast<char>(m.WParam));
        return true;
      }
      return false;
    case WM_COMMAND:
      if (editor_ != nullptr && editor_->HandleAllocated() &&
          reinterpret_cast<HWND>(m.LParam) == editor_->GetHandle() && HIWORD(m.WParam) == EN_CHANGE) {
        PushEditorText();
        return true;
      }
      return false;
    case WM_SETFOCUS: {
      TCustomControl::Dispatch(m);
      const bool fromEditor =
          editor_ != nullptr && editor_->HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == editor_->GetHandle();
      if (!fromEditor) {
        InvalidateCellRange(GetSelection());
        RefreshEditor();
      }
      return true;
    }
    case WM_KILLFOCUS: {
      TCustomControl::Dispatch(m);
      InvalidateCellRange(GetSelection());
      const bool toEditor =
          editor_ != nullptr && editor_->HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == editor_->GetHandle();
      if (!toEditor) HideEditor();
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      TCustomControl::Dispatch(m);
      if (editor_ != nullptr) editor_->ClickTime = GetMessageTime();
      const TPoint p = PointFromLParam(m.LParam);
      mouseDownCell_ = HitTestCell(p.x, p.y);
      return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const bool possible = IsCellClickPossible(m);
      TCustomControl::Dispatch(m);
      const TPoint p = PointFromLParam(m.LParam);
      const TGridCoord cell = HitTestCell(p.x, p.y);
      if (possible && cell.X >= 0 && cell.Y >= 0 && cell == mouseDownCell_) {
        TRect r;
        GetCellRect(cell.X, cell.Y, r);
        const TMouseButton button = m.Msg == WM_LBUTTONUP ? mbLeft : m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle;
        // The whole state of the release: Alt and the buttons still held tell apart
        // clicks a handler may treat differently.
        DoCellMouseClick(cell, button, KeysToShiftState(m.WParam), p.x - r.left, p.y - r.top);
      }
      return true;
    }
    default: return false;
  }
}

// How the base grid answers the keyboard, the mouse and its window messages: moving the
// current cell and the selection, and the editor wish (EditorActive).
#include <algorithm>

#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/scrollbars.h"
#include "platform/ui/window/timers.h"

// ---- current cell and selection ----------------------------------------------------------

void TCustomGridEh::ActivateCell(Integer col, Integer row, bool moveAnchor) {
  MoveCurrentCell(col, row, moveAnchor, true);
  RefreshEditor();
  Click();
}

void TCustomGridEh::SetCol(Integer n) {
  if (n != currentCell_.X) ActivateCell(n, currentCell_.Y, true);
}

void TCustomGridEh::SetRow(Integer n) {
  if (n != currentCell_.Y) ActivateCell(currentCell_.X, n, true);
}

void TCustomGridEh::MoveAnchorCell(TGridCoord cell, bool show) {
  if ((options_ & bgoRangeSelect) && !(options_ & bgoEditing)) {
    const TGridCellRect old = GetSelection();
    anchor_ = cell;
    if (options_ & bgoRowSelect) anchor_.X = colCount_ - 1;
    // The anchor is the end the user is extending: it is always brought into view; show
    // governs only the current cell, which stays where it is here.
    ScrollCellIntoView(cell, true, true);
    InvalidateSelectionChange(old);
  } else {
    MoveCurrentCell(cell.X, cell.Y, true, show);
  }
}

void TCustomGridEh::OpenEditor() {
  editorActive_ = true;
  RefreshEditor();
}

void TCustomGridEh::CloseEditor() {
  editorActive_ = false;
  HideEditor();
}

// ---- keyboard ----------------------------------------------------------------------------

// Shift+Tab goes on backwards past columns that are no Tab stops. Turning forwards after
// the first step back would end on the cell just left whenever the column before it is no
// Tab stop (a read-only one, say): Shift+Tab would then do nothing there, and no earlier
// cell could be reached with it at all.
void TCustomGridEh::StepTab(TGridCoord& cell, bool backward) const {
  const Integer startCol = cell.X;
  do {
    if (backward) {
      if (--cell.X < fixedColCount_) {
        cell.X = colCount_ - 1;
        if (--cell.Y < fixedRowCount_) cell.Y = rowCount_ - 1;
      }
    } else if (++cell.X >= colCount_) {
      cell.X = fixedColCount_;
      if (++cell.Y >= rowCount_) cell.Y = fixedRowCount_;
    }
  } while (!IsColTabStop(cell.X) && cell.X != startCol);
}

void TCustomGridEh::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == 0 || !GridAcceptsKey(key, shift)) return;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  // Right-to-left, Left and Right step the other way along the columns.
  const Integer d = IsRightToLeft() ? -1 : 1;
  const Integer colPage = d * std::max(1, m.Horz.LastFullVisibleCell - topLeft_.X);
  const Integer rowPage = std::max(1, m.Vert.LastFullVisibleCell - topLeft_.Y);
  const bool rowSelect = (options_ & bgoRowSelect) != 0;
  TGridCoord c = currentCell_;
  TGridCoord t = topLeft_;
  bool repaintAll = false;
  if (shift & ssCtrl) {
    switch (key) {
      case VK_PRIOR: c.Y = topLeft_.Y; break;
      case VK_NEXT: c.Y = m.Vert.LastFullVisibleCell; break;
      case VK_END:
        c = TGridCoord{colCount_ - 1, rowCount_ - 1};
        repaintAll = IsRightToLeft();
        break;
      case VK_HOME:
        c = TGridCoord{fixedColCount_, fixedRowCount_};
        repaintAll = IsRightToLeft();
        break;
      case VK_LEFT:
        if (!rowSelect) {
          c.X -= colPage;
          t.X -= colPage;
        }
        break;
      case VK_RIGHT:
        if (!rowSelect) {
          c.X += colPage;
          t.X += colPage;
        }
        break;
      case VK_UP: --t.Y; break;
      case VK_DOWN: ++t.Y; break;
      default: break;
    }
  } else {
    switch (key) {
      case VK_TAB:
        if (!(shift & ssAlt)) StepTab(c, (shift & ssShift) != 0);
        break;
      case VK_PRIOR:
        c.Y -= rowPage;
        t.Y -= rowPage;
        break;
      case VK_NEXT:
        c.Y += rowPage;
        t.Y += rowPage;
        break;
      case VK_END:
        if (rowSelect)
          c.Y = rowCount_ - 1;
        else
          c.X = colCount_ - 1;
        break;
      case VK_HOME:
        if (rowSelect)
          c.Y = fixedRowCount_;
        else
          c.X = fixedColCount_;
        break;
      case VK_LEFT:
        if (rowSelect) {
          ScrollByPixels(-GetHorzScrollStep(), 0);
          return;
        }
        c.X -= d;
        break;
      case VK_RIGHT:
        if (rowSelect) {
          ScrollByPixels(GetHorzScrollStep(), 0);
          return;
        }
        c.X += d;
        break;
      case VK_UP: --c.Y; break;
      case VK_DOWN: ++c.Y; break;
      case VK_F2: SetEditorMode(true); break;
      default: break;
    }
  }
  const TGridCoord maxTopLeft = CalcMaxTopLeft(TGridCoord{colCount_ - 1, rowCount_ - 1});
  t.X = std::clamp(t.X, fixedColCount_, std::max(fixedColCount_, maxTopLeft.X));
  t.Y = std::clamp(t.Y, fixedRowCount_, std::max(fixedRowCount_, maxTopLeft.Y));
  if (t != topLeft_) SetTopLeft(t.X, t.Y);
  c.X = std::clamp(c.X, fixedColCount_ - frozenCols_, colCount_ - 1);
  c.Y = std::clamp(c.Y, fixedRowCount_ - frozenRowCount_, rowCount_ - 1);
  if (c != currentCell_) ActivateCell(c.X, c.Y, !(shift & ssShift));
  if (repaintAll) InvalidateGrid();
}

void TCustomGridEh::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == '\r' && !(options_ & bgoAlwaysShowEditor)) {
    if (editorActive_)
      CloseEditor();
    else
      OpenEditor();
    key = 0;
  }
}

// ---- mouse -------------------------------------------------------------------------------

bool TCustomGridEh::InCurrentBands(TGridCoord cell) const {
  return cell.X >= fixedColCount_ - frozenCols_ && cell.X < colCount_ && cell.Y >= fixedRowCount_ - frozenRowCount_ &&
         cell.Y < rowCount_;
}

void TCustomGridEh::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  HideEditor();
  if (!(ComponentState() & csDesigning)) {
    if (CanFocus() || GetParentForm(this) == nullptr) SetFocus();
    if (!IsFocusedGrid()) {
      // The focus went elsewhere (a validating editor refused to let it go): no press.
      ::ReleaseCapture();
      return;
    }
  }
  if (button == mbLeft && (shift & ssDouble)) {
    DblClick();
  } else if (button == mbLeft) {
    // A press in a sizing zone only starts sizing.
    if (BeginSizing(x, y)) return;
    const TGridCoord cell = HitTestCell(x, y);
    if (!InCurrentBands(cell)) {
      if (BeginMoving(cell, TPoint{x, y})) {
        try {
          TCustomControl::MouseDown(button, shift, x, y);
        } catch (...) {
          if (gridState_ == grsColMoving) HideMoveLine();
        }
        return;
      }
    } else {
      if (options_ & bgoEditing) {
        if (cell == currentCell_) {
          OpenEditor();
        } else {
          MoveCurrentCell(cell.X, cell.Y, true, true);
          RefreshEditor();
        }
        Click();
      } else {
        gridState_ = grsSelecting;
        ::SetTimer(GetHandle(), 1, 60, nullptr);
        if (shift & ssShift)
          MoveAnchorCell(cell, true);
        else
          MoveCurrentCell(cell.X, cell.Y, true, true);
      }
    }
  }
  // The press has done the grid's work by now; a failing mouse-down handler must not undo it
  // or reach the user as an error of the click, so it stops here.
  try {
    TCustomControl::MouseDown(button, shift, x, y);
  } catch (...) {
    if (gridState_ == grsColMoving) HideMoveLine();
  }
}

void TCustomGridEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (gridState_ == grsRowSizing || gridState_ == grsColSizing) {
    TrackSizing(x, y);
  } else if (gridState_ == grsRowMoving || gridState_ == grsColMoving) {
    TrackMove(TPoint{x, y});
  } else if (gridState_ == grsNormal) {
    TrackHotCell(x, y);
  } else if (gridState_ == grsSelecting) {
    TGridMetricsEh m;
    ComputeDrawInfo(m);
    TGridCoord cell;
    CellAtPosWithInfo(x, y, cell, m);
    if (InCurrentBands(cell) && cell.X <= m.Horz.LastFullVisibleCell + 1 && cell.Y <= m.Vert.LastFullVisibleCell + 1 &&
        cell != anchor_)
      MoveAnchorCell(cell, true);
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGridEh::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const TGridStateEh state = gridState_;
  if (state == grsRowSizing || state == grsColSizing) {
    try {
      EndSizing();
    } catch (...) {
      gridState_ = grsNormal;
      throw;
    }
    TCustomControl::MouseUp(button, shift, x, y);
    return;
  }
  if (state == grsRowMoving || state == grsColMoving) {
    try {
      EndMoving(TPoint{x, y});
    } catch (...) {
      gridState_ = grsNormal;
      throw;
    }
    TCustomControl::MouseUp(button, shift, x, y);
    return;
  }
  if (state == grsSelecting) {
    MouseMove(shift, x, y);
    ::KillTimer(GetHandle(), 1);
    // The click still ends the drag (its handler sees the selecting state); a handler that
    // fails must not leave the grid selecting with no button held.
    try {
      RefreshEditor();
      Click();
    } catch (...) {
      gridState_ = grsNormal;
      throw;
    }
    gridState_ = grsNormal;
  } else {
    RefreshEditor();
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomGridEh::TrackHotCell(Integer x, Integer y) {
  if (ComponentState() & csDesigning) return;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  TGridCoord cell;
  CellAtPosWithInfo(x, y, cell, m);
  if (CanHotTrackCell(cell.X, cell.Y)) {
    if (cell == hotCell_) return;
    if (hotCell_.X >= 0 && hotCell_.Y >= 0) InvalidateCell(hotCell_.X, hotCell_.Y);
    hotCell_ = cell;
    InvalidateCell(cell.X, cell.Y);
  } else if (hotCell_.X >= 0 || hotCell_.Y >= 0) {
    InvalidateCell(hotCell_.X, hotCell_.Y);
    hotCell_ = TGridCoord{-1, -1};
  }
}

void TCustomGridEh::AutoScrollStep(Integer directions) {
  TGridCoord anchor = anchor_;
  if (directions & 1) --anchor.X;
  if (directions & 2) ++anchor.X;
  if (directions & 4) --anchor.Y;
  if (directions & 8) ++anchor.Y;
  anchor.X = std::clamp(anchor.X, fixedColCount_, colCount_ - 1);
  anchor.Y = std::clamp(anchor.Y, fixedRowCount_, rowCount_ - 1);
  if (anchor != anchor_) MoveAnchorCell(anchor, true);
}

void TCustomGridEh::SelectingTick() {
  POINT screen{};
  ::GetCursorPos(&screen);
  const TPoint p = ScreenToClient(TPoint{screen.x, screen.y});
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const Integer x = MirrorX(p.x, m);
  Integer directions = 0;
  if (x < m.Horz.FixedBoundary) directions |= 1;
  if (x > m.Horz.FullVisBoundary) directions |= 2;
  if (p.y < m.Vert.FixedBoundary) directions |= 4;
  if (p.y > m.Vert.FullVisBoundary) directions |= 8;
  if (directions != 0) AutoScrollStep(directions);
}

// ---- messages ----------------------------------------------------------------------------

void TCustomGridEh::Dispatch(TMessage& m) {
  if (DispatchEditorMessage(m)) return;
  switch (m.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool vertical = m.Msg == WM_VSCROLL;
      Integer thumb = static_cast<SHORT>(HIWORD(m.WParam));
      if (vertical && LOWORD(m.WParam) == SB_THUMBPOSITION) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_TRACKPOS;
        if (::GetScrollInfo(GetHandle(), SB_VERT, &si)) thumb = si.nTrackPos;
      }
      HandleScrollCode(vertical, LOWORD(m.WParam), true, thumb);
      m.Result = 0;
      return;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS;
      if (!(options_ & bgoRowSelect)) {
        if (options_ & bgoTabs) code |= DLGC_WANTTAB;
        if (options_ & bgoEditing) code |= DLGC_WANTCHARS;
      }
      m.Result = code;
      return;
    }
    case CM_WANTSPECIALKEY:
      if (m.WParam == VK_RETURN && (options_ & bgoEditing)) {
        m.Result = 1;
        return;
      }
      break;
    case CM_CANCELMODE:
      // The editor closes its own pop-ups first.
      if (editor_ != nullptr) editor_->Perform(CM_CANCELMODE, m.WParam, m.LParam);
      CancelGridState();
      break;
    case WM_CANCELMODE: CancelGridState(); break;
    case WM_NCHITTEST:
      TCustomControl::Dispatch(m);
      ncHitPoint_ = ScreenToClient(PointFromLParam(m.LParam));
      return;
    case CM_DESIGNHITTEST: {
      const TPoint p = PointFromLParam(m.LParam);
      m.Result = IsSizingPointAt(p.x, p.y) ? 1 : 0;
      return;
    }
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      if (editor_ != nullptr) editor_->SetFont(GetFont());
      return;
    case CM_CTL3DCHANGED:
      TCustomControl::Dispatch(m);
      RecreateWnd();
      return;
    case WM_TIMER:
      if (m.WParam == 1 && gridState_ == grsSelecting) {
        SelectingTick();
        m.Result = 0;
        return;
      }
      if (m.WParam == 1 && (gridState_ == grsRowMoving || gridState_ == grsColMoving)) {
        POINT p{};
        ::GetCursorPos(&p);
        const TPoint client = ScreenToClient(TPoint{p.x, p.y});
        const Integer oldLeft = topLeft_.X;
        const Integer oldPos = horzPos_;
        TrackMove(client);
        if (gridState_ == grsColMoving) SetMoveTimerInterval(client, topLeft_.X > oldLeft || horzPos_ > oldPos);
        m.Result = 0;
        return;
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(m.LParam) == HTCLIENT) {
        const TPoint client = ncHitPoint_;
        TGridStateEh state = gridState_;
        if (state == grsNormal) {
          TGridMetricsEh metrics;
          ComputeDrawInfo(metrics);
          Integer offset = 0, pos = 0, index = 0;
          DetectSizingState(client.x, client.y, metrics, offset, pos, index, state);
        }
        if (state == grsColSizing || state == grsRowSizing) {
          ::SetCursor(Screen->GetCursors(state == grsColSizing ? crHSplit : crVSplit));
          m.Result = 1;
          return;
        }
      }
      break;
    default: break;
  }
  TCustomControl::Dispatch(m);
  if (m.Msg == CM_SHOWINGCHANGED) UpdateScrollRanges();
  if (m.Msg == WM_SIZE) {
    UpdateScrollRanges();
    if (IsRightToLeft() || contraColCount_ > 0 || contraRowCount_ > 0) InvalidateGrid();
  }
}

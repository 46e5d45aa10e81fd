// How the base grid paints: lines first, region by region, then the cells of each region,
// then the space outside the cells, then the contra bands glued to the client's edges.
#include <algorithm>
#include <iterator>

#include "grid/grid/custom_grid_eh.h"
#include "grid/editors/button_faces.h"
#include "grid/grid/grid_line_colors_eh.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"

namespace {

// Narrows the DC's clip to a rectangle for its lifetime and puts the old clip back.
class ClipScope {
 public:
  ClipScope(HDC dc, const TRect& r) : dc_(dc), saved_(CreateRectRgn(0, 0, 0, 0)) {
    hadClip_ = GetClipRgn(dc_, saved_) == 1;
    IntersectClipRect(dc_, r.left, r.top, r.right, r.bottom);
  }
  ~ClipScope() {
    SelectClipRgn(dc_, hadClip_ ? saved_ : nullptr);
    DeleteObject(saved_);
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  HDC dc_;         // the clipped DC
  HRGN saved_;     // the clip before
  bool hadClip_;   // whether there was one
};

void FillSolid(HDC dc, const TRect& r, TColor color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A solid pen for grid lines: wider lines are geometric with flat ends and mitred joins, so
// they cover exactly their width across the region.
HPEN CreateLinePen(Integer width, TColor color) {
  if (width <= 1) return CreatePen(PS_SOLID, 1, ColorToRGB(color));
  LOGBRUSH brush;
  brush.lbStyle = BS_SOLID;
  brush.lbColor = ColorToRGB(color);
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, static_cast<DWORD>(width), &brush, 0,
                      nullptr);
}

// A band separator is drawn with the grid's line pen, which is centred on the position it is
// given; these positions make a pen of any width cover exactly the line after the last frozen
// cell (before the first contra cell) and no pixel of the cells beside it.
Integer FrozenSeparatorAt(const TGridAxisMetricsEh& axis) {
  const Integer line = axis.EffectiveLineWidth;
  return line > 0 ? axis.FixedBoundary - line + line / 2 : axis.FixedBoundary - 1;
}

Integer ContraSeparatorAt(const TGridAxisMetricsEh& axis) { return axis.ContraBoundary + axis.EffectiveLineWidth / 2; }

}  // namespace

bool TCustomGridEh::IsFocusedGrid() {
  if (TCustomForm* form = GetParentForm(this)) return form->GetActiveControl() == this;
  if (!HandleAllocated()) return false;
  for (HWND h = ::GetFocus(); h != nullptr; h = ::GetParent(h))
    if (h == GetHandle()) return true;
  return false;
}

void TCustomGridEh::SetMirroredMapping(bool on) {
  HDC dc = GetCanvas()->GetHandle();
  canvasMirrored_ = on;
  if (on) {
    const Integer width = GetClientWidth();
    const Integer height = std::max(1, GetClientHeight());
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, width, 0, nullptr);
    SetWindowExtEx(dc, -std::max(1, width), height, nullptr);
    SetViewportExtEx(dc, std::max(1, width), height, nullptr);
  } else {
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetMapMode(dc, MM_TEXT);
  }
}

void TCustomGridEh::DrawPolyPolyline(const std::vector<POINT>& points, TColor color) {
  if (points.empty()) return;
  HDC dc = GetCanvas()->GetHandle();
  const std::vector<DWORD> counts(points.size() / 2, 2);
  HPEN pen = CreateLinePen(lineWidth_, color);
  HGDIOBJ old = SelectObject(dc, pen);
  if (canvasMirrored_) {
    std::vector<POINT> shifted(points);
    for (POINT& p : shifted) ++p.x;
    PolyPolyline(dc, shifted.data(), counts.data(), static_cast<DWORD>(counts.size()));
  } else {
    PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TCustomGridEh::DrawPolyline(const std::vector<POINT>& points, TColor color) {
  if (points.size() < 2) return;
  HDC dc = GetCanvas()->GetHandle();
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
  HGDIOBJ old = SelectObject(dc, pen);
  std::vector<POINT> shifted(points);
  if (canvasMirrored_)
    for (POINT& p : shifted) ++p.x;
  Polyline(dc, shifted.data(), static_cast<int>(shifted.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TCustomGridEh::DrawAxisLines(const TGridMetricsEh& m, bool vertical, const TRect& r, Integer firstCell,
                                  TColor lineColor, TColor background, bool optionOn) {
  const TGridAxisMetricsEh& axis = vertical ? m.Horz : m.Vert;
  const Integer line = axis.EffectiveLineWidth;
  if (line == 0) return;
  const Integer from = vertical ? r.left : r.top;
  const Integer to = vertical ? r.right : r.bottom;
  std::vector<POINT> points;
  Integer pos = from;
  for (Integer cell = firstCell; cell < axis.FullCellCount; ++cell) {
    const Integer step = axis.Step(cell);
    if (step <= 0) continue;
    const Integer at = pos + axis.GetExtent(cell) + line / 2;
    pos += step;
    if (at > to + line) break;
    if (vertical) {
      points.push_back(POINT{at, r.top});
      points.push_back(POINT{at, r.bottom});
    } else {
      points.push_back(POINT{r.left, at});
      points.push_back(POINT{r.right, at});
    }
  }
  DrawPolyPolyline(points, optionOn ? lineColor : background);
}

void TCustomGridEh::DrawRegionLines(const TGridMetricsEh& m, const TRect& r, Integer col, Integer row,
                                    TColor background, TColor lineColor, TBaseGridOptionsEh horzOption,
                                    TBaseGridOptionsEh vertOption) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const bool horzOn = (options_ & horzOption) != 0;
  const bool vertOn = (options_ & vertOption) != 0;
  // Lines of an enabled option go on top at crossings.
  if (horzOn) {
    DrawAxisLines(m, true, r, col, lineColor, background, vertOn);
    DrawAxisLines(m, false, r, row, lineColor, background, horzOn);
  } else {
    DrawAxisLines(m, false, r, row, lineColor, background, horzOn);
    DrawAxisLines(m, true, r, col, lineColor, background, vertOn);
  }
}

void TCustomGridEh::DrawLineSegment(Integer x1, Integer y1, Integer x2, Integer y2, TColor color) {
  DrawPolyPolyline({POINT{x1, y1}, POINT{x2, y2}}, color);
}

TGridDrawState TCustomGridEh::CellDrawState(Integer col, Integer row, TGridDrawState base,
                                            const TGridCellRect& selection, bool focused) const {
  TGridDrawState state = base;
  if (col == hotCell_.X && row == hotCell_.Y) state |= gdHotTrack;
  const bool current = row == currentCell_.Y && ((options_ & bgoRowSelect) ? col >= fixedColCount_ - frozenCols_
                                                                            : col == currentCell_.X);
  if (current) {
    state |= gdCurrent;
    if (focused) state |= gdFocused;
  }
  if (col >= selection.Left && col <= selection.Right && row >= selection.Top && row <= selection.Bottom)
    state |= gdSelected;
  return state;
}

void TCustomGridEh::DrawOneCell(Integer col, Integer row, const TRect& r, TGridDrawState state, TColor color) {
  TCanvas* canvas = GetCanvas();
  const bool designing = (ComponentState() & csDesigning) != 0;
  // At design time the cells are filled even without default drawing, so the grid shows.
  if (defaultDrawing_ || designing) {
    canvas->SetFont(GetFont());
    const bool highlight =
        (state & gdSelected) && (!(state & gdFocused) || (options_ & (bgoDrawFocusSelected | bgoRowSelect)));
    if (highlight) {
      canvas->GetBrush()->SetColor(clHighlight);
      canvas->GetFont()->SetColor(clHighlightText);
    } else {
      canvas->GetBrush()->SetColor(color);
    }
    canvas->FillRect(r);
  }
  DrawCellContent(col, row, r, state);
  if (defaultDrawing_ && (state & gdFixed) && GetCtl3D() && FramesFixedCells() && (options_ & (bgoFixedVertLine | bgoFixedHorzLine))) {
    TRect frame = r;
    if (!(options_ & bgoFixedVertLine))
      frame.right += lineWidth_;
    else if (!(options_ & bgoFixedHorzLine))
      frame.bottom += lineWidth_;
    DrawCellFrame3D(frame, true, true, false, false);
  }
  if (defaultDrawing_ && !designing && (state & gdFocused) && DrawsFocusFrame() &&
      (options_ & (bgoEditing | bgoAlwaysShowEditor)) != (bgoEditing | bgoAlwaysShowEditor) &&
      !(options_ & bgoRowSelect))
    canvas->DrawFocusRect(FocusFrameRect(col, row, r));
}

void TCustomGridEh::DrawCellFrame3D(const TRect& rect, bool allEdges, bool topLeftEdge, bool pressed,
                                    bool pressed2) {
  HDC dc = GetCanvas()->GetHandle();
  const TRect r = rect;
  const UINT edge = (pressed || pressed2) ? BDR_SUNKENINNER : BDR_RAISEDINNER;
  auto drawEdge = [&](UINT flags) {
    TRect frame = r;
    if (canvasMirrored_) {
      // The frame is drawn in client pixels so that its light still falls from the top
      // left: the logical left edge lies on the right.
      POINT corners[2] = {POINT{r.left, r.top}, POINT{r.right, r.bottom}};
      LPtoDP(dc, corners, 2);
      SetMirroredMapping(false);
      DPtoLP(dc, corners, 2);
      frame = TRect{corners[1].x, corners[0].y, corners[0].x, corners[1].y};
      const UINT sides = flags & ~static_cast<UINT>(BF_LEFT | BF_RIGHT);
      flags = sides | ((flags & BF_LEFT) ? BF_RIGHT : 0) | ((flags & BF_RIGHT) ? BF_LEFT : 0);
      DrawEdge(dc, &frame, edge, flags);
      SetMirroredMapping(true);
      return;
    }
    DrawEdge(dc, &frame, edge, flags);
  };
  if (!flat_) {
    if (allEdges && topLeftEdge)
      drawEdge(BF_RECT);
    else
      drawEdge((topLeftEdge ? BF_TOPLEFT : BF_TOP) | (allEdges ? BF_BOTTOMRIGHT : BF_BOTTOM));
    return;
  }
  // The flat look paints out the cell's own bottom (and right) border, one pixel wide, so a
  // wide grid line beyond it keeps its full width.
  const TColor brush = GetCanvas()->GetBrush()->GetColor();
  if (allEdges)
    DrawPolyline({POINT{r.left, r.bottom - 1}, POINT{r.right - 1, r.bottom - 1}, POINT{r.right - 1, r.top - 1}}, brush);
  else
    DrawPolyline({POINT{r.left, r.bottom - 1}, POINT{r.right, r.bottom - 1}}, brush);
  drawEdge(topLeftEdge ? BF_TOPLEFT : BF_TOP);
}

void TCustomGridEh::PaintExtendedVertLines(const TGridMetricsEh& m, Integer fromX, Integer toX) {
  if (!(options_ & bgoVertLine)) return;
  const TGridAxisMetricsEh& H = m.Horz;
  const TGridAxisMetricsEh& V = m.Vert;
  if (V.GridBoundary >= V.ContraBoundary) return;
  TCanvas* canvas = GetCanvas();
  const TColor color = GetColor();
  // Each line fades from its colour at the last row to the background at the bottom.
  auto line = [&](Integer x, TColor lineColor) {
    FillVerticalGradient(canvas, TRect{x, V.GridBoundary, x + 1, V.ContraBoundary}, lineColor, color);
  };
  if (fromX <= H.FixedBoundary) {
    Integer x = -lineWidth_;
    const Integer firstFrozen = fixedColCount_ - frozenCols_;
    for (Integer col = 0; col < fixedColCount_; ++col) {
      if (GetColWidth(col) + lineWidth_ <= 0) continue;
      x += GetColWidth(col) + lineWidth_;
      if (col < firstFrozen || col == fixedColCount_ - 1)
        line(x, GetGridLineColors()->GetFixedLineColor());
      else
        line(x, GetGridLineColors()->GetDataLineColor());
    }
  }
  if (fromX < toX) {
    Integer x = H.GridStart - lineWidth_;
    for (Integer col = topLeft_.X; col <= H.LastFullVisibleCell && col < colCount_; ++col) {
      if (GetColWidth(col) + lineWidth_ <= 0) continue;
      x += GetColWidth(col) + lineWidth_;
      // The first scrollable column counts as fully visible even when it is cut at the contra
      // band; its line would stand inside a contra column.
      if (x >= H.GridLimit) break;
      line(x, GetGridLineColors()->GetDataLineColor());
    }
  }
  if (toX >= H.ContraBoundary && H.ContraCellCount > 0) {
    Integer x = H.ContraBoundary;
    for (Integer col = colCount_; col < GetFullColCount(); ++col) {
      line(x, col == colCount_ ? GetGridLineColors()->GetFixedLineColor() : GetGridLineColors()->GetDataLineColor());
      x += GetColWidth(col) + lineWidth_;
    }
  }
}

void TCustomGridEh::DrawCellsRegion(const TGridMetricsEh& m, Integer firstCol, Integer firstRow, const TRect& area,
                                    TGridDrawState base, TColor color, const TGridCellRect& selection,
                                    bool contra) {
  const bool focused = !contra && IsFocusedGrid();
  const Integer lastCol = contra ? GetFullColCount() : colCount_;
  const Integer lastRow = contra ? GetFullRowCount() : rowCount_;
  // Cells wholly outside the clip (a scroll that exposed one row, say) are not drawn at all.
  RECT clipBox{};
  const bool culling = GetClipBox(GetCanvas()->GetHandle(), &clipBox) != ERROR_REGION;
  // A cell of extent 0 is not drawn but keeps its line, as the cell geometry counts it.
  Integer top = area.top;
  for (Integer row = firstRow; row < lastRow && top < area.bottom; ++row) {
    const Integer height = GetRowHeight(row);
    if (height > 0 && !(culling && (top + height <= clipBox.top || top >= clipBox.bottom))) {
      Integer left = area.left;
      for (Integer col = firstCol; col < lastCol && left < area.right; ++col) {
        const Integer width = GetColWidth(col);
        if (width > 0) {
          const TRect r{left, top, left + width, top + height};
          if (!culling || (r.right > clipBox.left && r.left < clipBox.right)) {
            const TGridDrawState state = contra ? base : CellDrawState(col, row, base, selection, focused);
            DrawOneCell(col, row, r, state, color);
          }
        }
        left += m.Horz.Step(col);
      }
    }
    top += m.Vert.Step(row);
  }
}

void TCustomGridEh::Paint() {
  if (IsPaintLocked()) return;
  const bool rtl = IsRightToLeft();
  if (rtl) SetMirroredMapping(true);
  try {
    PaintMirrorable();
  } catch (...) {
    if (rtl) SetMirroredMapping(false);
    throw;
  }
  if (rtl) SetMirroredMapping(false);
}

void TCustomGridEh::PaintMirrorable() {
  HDC dc = GetCanvas()->GetHandle();
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const TGridAxisMetricsEh& H = m.Horz;
  const TGridAxisMetricsEh& V = m.Vert;
  const TColor color = GetColor();
  const bool hasContra = H.ContraCellCount > 0 || V.ContraCellCount > 0;
  const Integer firstFrozenCol = fixedColCount_ - frozenCols_;
  const Integer firstFrozenRow = fixedRowCount_ - frozenRowCount_;
  const TGridCellRect selection = GetSelection();
  {
    std::unique_ptr<ClipScope> contraClip;
    if (hasContra) contraClip = std::make_unique<ClipScope>(dc, TRect{0, 0, H.ContraBoundary, V.ContraBoundary});

    // The regions in paint order: rectangle, first cell, base state, colour, clip.
    struct Region {
      TRect lines;     // the region's line area
      TRect cells;     // where its first cell begins and the region ends
      Integer col, row;
      bool fixed;      // fixed band proper: fixed look (gdFixed, FixedColor cells)
      int clip;        // 0 none, 1 scrolled columns, 2 scrolled rows, 3 both
    };
    const Region regions[] = {
        {{0, 0, H.FixedBoundary, V.FixedOnlyBoundary}, {0, 0, H.FixedBoundary, V.FixedOnlyBoundary}, 0, 0, true, 0},
        {{0, V.FixedOnlyBoundary, H.FixedOnlyBoundary, V.FixedBoundary},
         {0, V.FixedOnlyBoundary, H.FixedOnlyBoundary, V.FixedBoundary}, 0, firstFrozenRow, true, 0},
        {{H.FixedOnlyBoundary, V.FixedOnlyBoundary, H.FixedBoundary - 1, V.FixedBoundary - 1},
         {H.FixedOnlyBoundary, V.FixedOnlyBoundary, H.FixedBoundary, V.FixedBoundary}, firstFrozenCol,
         firstFrozenRow, false, 0},
        {{H.GridStart, 0, H.GridBoundary, V.FixedOnlyBoundary}, {H.GridStart, 0, H.GridBoundary, V.FixedOnlyBoundary},
         topLeft_.X, 0, true, 1},
        {{H.GridStart, V.FixedOnlyBoundary, H.GridBoundary, V.FixedBoundary},
         {H.GridStart, V.FixedOnlyBoundary, H.GridBoundary, V.FixedBoundary}, topLeft_.X, firstFrozenRow, false, 1},
        {{0, V.GridStart, H.FixedOnlyBoundary, V.GridBoundary}, {0, V.GridStart, H.FixedOnlyBoundary, V.GridBoundary},
         0, topLeft_.Y, true, 2},
        {{H.FixedOnlyBoundary, V.GridStart, H.FixedBoundary - 1, V.GridBoundary},
         {H.FixedOnlyBoundary, V.GridStart, H.FixedBoundary, V.GridBoundary}, firstFrozenCol, topLeft_.Y, false, 2},
        {{H.GridStart, V.GridStart, H.GridBoundary, V.GridBoundary},
         {H.GridStart, V.GridStart, H.GridBoundary, V.GridBoundary}, topLeft_.X, topLeft_.Y, false, 3},
    };
    auto regionClip = [&](int clip) -> std::unique_ptr<ClipScope> {
      if (clip == 1 && horzCellOffset_ > 0)
        return std::make_unique<ClipScope>(dc, TRect{H.FixedBoundary, 0, H.GridBoundary, V.FixedBoundary});
      if (clip == 2 && vertCellOffset_ > 0)
        return std::make_unique<ClipScope>(dc, TRect{0, V.FixedBoundary, H.FixedBoundary, V.GridBoundary});
      if (clip == 3 && (horzCellOffset_ > 0 || vertCellOffset_ > 0))
        return std::make_unique<ClipScope>(dc, TRect{H.FixedBoundary, V.FixedBoundary, H.GridBoundary, V.GridBoundary});
      return nullptr;
    };
    if (H.EffectiveLineWidth > 0 || V.EffectiveLineWidth > 0) {
      for (const Region& region : regions) {
        auto clip = regionClip(region.clip);
        // Frozen cells look like data cells, but their lines belong to the fixed band: only
        // the data region follows the data line options.
        const bool fixedLines = &region != &regions[std::size(regions) - 1];
        DrawRegionLines(m, region.lines, region.col, region.row, fixedLines ? fixedColor_ : color,
                        GetGridLineColors()->GetCellLineColor(region.col, region.row),
                        fixedLines ? bgoFixedHorzLine : bgoHorzLine, fixedLines ? bgoFixedVertLine : bgoVertLine);
      }
      if (frozenRowCount_ > 0)
        DrawLineSegment(H.FixedOnlyBoundary, FrozenSeparatorAt(V), H.GridBoundary, FrozenSeparatorAt(V),
                        GetGridLineColors()->GetFrozenRowSeparatorColor(0, fixedRowCount_ - 1));
      if (frozenCols_ > 0)
        DrawLineSegment(FrozenSeparatorAt(H), V.FixedOnlyBoundary, FrozenSeparatorAt(H), V.GridBoundary,
                        GetGridLineColors()->GetFrozenColSeparatorColor(fixedColCount_ - 1, 0));
    }
    for (const Region& region : regions) {
      auto clip = regionClip(region.clip);
      DrawCellsRegion(m, region.col, region.row, region.cells, region.fixed ? gdFixed : 0,
                      region.fixed ? fixedColor_ : color, selection, false);
    }
    if (DrawsRowFocusRect()) {
      TRect r;
      CalcCellRangeRect(selection, r, false);
      if (r.right > r.left) GetCanvas()->DrawFocusRect(r);
    }
    if (H.GridBoundary < H.GridLimit) FillSolid(dc, TRect{H.GridBoundary, 0, H.GridLimit, V.GridBoundary}, color);
    if (V.GridBoundary < V.GridLimit) FillSolid(dc, TRect{0, V.GridBoundary, H.GridLimit, V.GridLimit}, color);
    if (options_ & bgoExtendVertLines) {
      PaintExtendedVertLines(m, 0, H.FixedBoundary);
      PaintExtendedVertLines(m, H.FixedBoundary + 1, H.GridBoundary);
    }
  }
  if (hasContra) PaintContraAreas(m);
}

bool TCustomGridEh::DrawsRowFocusRect() {
  return (options_ & bgoRowSelect) && defaultDrawing_ && !(ComponentState() & csDesigning) && IsFocusedGrid();
}

void TCustomGridEh::PaintContraAreas(const TGridMetricsEh& m) {
  HDC dc = GetCanvas()->GetHandle();
  const TGridAxisMetricsEh& H = m.Horz;
  const TGridAxisMetricsEh& V = m.Vert;
  const TColor color = GetColor();
  const TGridCellRect none{-1, -1, -2, -2};
  // Contra rows: lines, the separator above them, then the cells.
  if (V.ContraCellCount > 0) {
    // The first contra row begins one line width after the separator, where the cell geometry
    // places it, as the contra columns do: a fixed one-pixel step would misplace the rows and
    // their lines whenever the line is not one pixel wide.
    const Integer top = V.ContraBoundary + V.EffectiveLineWidth;
    const TRect fixedPart{0, top, H.FixedOnlyBoundary, V.ClientExtent};
    const TRect frozenPart{H.FixedOnlyBoundary, top, H.FixedBoundary, V.ClientExtent};
    const TRect scrollPart{H.GridStart, top, H.GridLimit, V.ClientExtent};
    DrawRegionLines(m, fixedPart, 0, rowCount_, fixedColor_, GetGridLineColors()->GetCellLineColor(0, rowCount_),
                    bgoFixedHorzLine, bgoFixedVertLine);
    DrawRegionLines(m, frozenPart, fixedColCount_ - frozenCols_, rowCount_, fixedColor_,
                    GetGridLineColors()->GetCellLineColor(fixedColCount_ - frozenCols_, rowCount_), bgoFixedHorzLine,
                    bgoFixedVertLine);
    {
      ClipScope clip(dc, TRect{H.FixedBoundary, V.ContraBoundary, H.GridLimit, V.ClientExtent});
      DrawRegionLines(m, scrollPart, topLeft_.X, rowCount_, color,
                      GetGridLineColors()->GetCellLineColor(topLeft_.X, rowCount_), bgoHorzLine, bgoVertLine);
    }
    if (V.EffectiveLineWidth > 0)
      DrawLineSegment(0, ContraSeparatorAt(V), H.GridLimit, ContraSeparatorAt(V),
                      GetGridLineColors()->GetContraRowSeparatorColor(0, rowCount_));
    // The frozen columns' separator runs on through the contra rows.
    if (frozenCols_ > 0 && (H.EffectiveLineWidth > 0 || V.EffectiveLineWidth > 0))
      DrawLineSegment(FrozenSeparatorAt(H), V.ContraBoundary + 1, FrozenSeparatorAt(H), V.ClientExtent,
                      GetGridLineColors()->GetFrozenColSeparatorColor(fixedColCount_ - 1, rowCount_));
    ClipScope clip(dc, TRect{0, V.ContraBoundary, H.GridBoundary, V.ClientExtent});
    DrawCellsRegion(m, 0, rowCount_, fixedPart, gdFixed, fixedColor_, none, true);
    DrawCellsRegion(m, fixedColCount_ - frozenCols_, rowCount_, frozenPart, 0, color, none, true);
    ClipScope scrollClip(dc, TRect{H.FixedBoundary, V.ContraBoundary, H.GridLimit, V.ClientExtent});
    DrawCellsRegion(m, topLeft_.X, rowCount_, scrollPart, 0, color, none, true);
  }
  // Contra columns: the header rows, frozen rows and scrollable rows, then the corner.
  if (H.ContraCellCount > 0) {
    const Integer left = H.ContraBoundary + H.EffectiveLineWidth;
    const TRect header{left, 0, H.ClientExtent, V.FixedOnlyBoundary};
    const TRect frozen{left, V.FixedOnlyBoundary, H.ClientExtent, V.FixedBoundary};
    const TRect scroll{left, V.GridStart, H.ClientExtent, V.GridBoundary};
    DrawRegionLines(m, header, colCount_, 0, fixedColor_, GetGridLineColors()->GetCellLineColor(colCount_, 0),
                    bgoFixedHorzLine, bgoFixedVertLine);
    DrawRegionLines(m, frozen, colCount_, fixedRowCount_ - frozenRowCount_, fixedColor_,
                    GetGridLineColors()->GetCellLineColor(colCount_, fixedRowCount_), bgoFixedHorzLine,
                    bgoFixedVertLine);
    {
      ClipScope clip(dc, TRect{H.ContraBoundary, V.FixedBoundary, H.ClientExtent, V.GridBoundary});
      DrawRegionLines(m, scroll, colCount_, topLeft_.Y, color,
                      GetGridLineColors()->GetCellLineColor(colCount_, topLeft_.Y), bgoHorzLine, bgoVertLine);
    }
    if (H.EffectiveLineWidth > 0)
      DrawLineSegment(ContraSeparatorAt(H), 0, ContraSeparatorAt(H), V.GridLimit,
                      GetGridLineColors()->GetContraColSeparatorColor(colCount_, 0));
    // The frozen rows' separator runs on through the contra columns.
    if (frozenRowCount_ > 0 && (H.EffectiveLineWidth > 0 || V.EffectiveLineWidth > 0))
      DrawLineSegment(left, FrozenSeparatorAt(V), H.ClientExtent, FrozenSeparatorAt(V),
                      GetGridLineColors()->GetFrozenRowSeparatorColor(colCount_, fixedRowCount_ - 1));
    {
      ClipScope clip(dc, TRect{H.ContraBoundary, 0, H.ClientExtent, V.GridBoundary});
      DrawCellsRegion(m, colCount_, 0, header, gdFixed, fixedColor_, none, true);
      DrawCellsRegion(m, colCount_, fixedRowCount_ - frozenRowCount_, frozen, 0, color, none, true);
      ClipScope scrollClip(dc, TRect{H.ContraBoundary, V.FixedBoundary, H.ClientExtent, V.GridBoundary});
      DrawCellsRegion(m, colCount_, topLeft_.Y, scroll, 0, color, none, true);
    }
    FillSolid(dc, TRect{H.ContraBoundary, V.GridBoundary, H.ClientExtent, V.GridLimit}, color);
  }
  if (H.ContraCellCount > 0 && V.ContraCellCount > 0) {
    const TRect corner{H.ContraBoundary + H.EffectiveLineWidth, V.ContraBoundary + V.EffectiveLineWidth,
                       H.ClientExtent, V.ClientExtent};
    DrawRegionLines(m, corner, colCount_, rowCount_, color, GetGridLineColors()->GetCellLineColor(colCount_, rowCount_),
                    bgoHorzLine, bgoVertLine);
    // The separators left of and above the corner close it off from both contra bands.
    if (H.EffectiveLineWidth > 0)
      DrawLineSegment(ContraSeparatorAt(H), V.ContraBoundary, ContraSeparatorAt(H), V.ClientExtent,
                      GetGridLineColors()->GetContraColSeparatorColor(colCount_, rowCount_));
    if (V.EffectiveLineWidth > 0)
      DrawLineSegment(H.ContraBoundary, ContraSeparatorAt(V), H.ClientExtent, ContraSeparatorAt(V),
                      GetGridLineColors()->GetContraRowSeparatorColor(colCount_, rowCount_));
    DrawCellsRegion(m, colCount_, rowCount_, corner, 0, color, none, true);
  }
  if (V.ContraCellCount > 0)
    FillSolid(dc, TRect{H.GridBoundary, V.ContraBoundary, H.ContraBoundary, V.ClientExtent}, color);
  if (options_ & bgoExtendVertLines) PaintExtendedVertLines(m, H.ContraBoundary, H.ClientExtent);
}

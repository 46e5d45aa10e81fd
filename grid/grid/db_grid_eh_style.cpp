#include "grid/grid/db_grid_eh_style.h"

#include <algorithm>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

Integer ScreenColorCount = -1;

namespace {

TDBGridEhStyle* globalStyle = nullptr;  // CurrentGridStyle; freed by whoever replaces it

bool ManyColors() { return ScreenColorCount == -1; }

}  // namespace

TDBGridEhStyle::TDBGridEhStyle() { ReadScreenColors(); }

TDBGridEhStyle::~TDBGridEhStyle() {
  // Detaching clears each grid's style; the grid then calls RemoveGrid, which we no longer need.
  const std::vector<TCustomDBGridEh*> grids = grids_;
  grids_.clear();
  for (TCustomDBGridEh* grid : grids) grid->StyleDetached(this);
  if (window_ != nullptr) DeallocateHWnd(window_);
  if (globalStyle == this) globalStyle = nullptr;
}

void TDBGridEhStyle::AddGrid(TCustomDBGridEh* grid) {
  if (HasGrid(grid)) return;
  grids_.push_back(grid);
  if (window_ == nullptr) {
    window_ = AllocateHWnd([this](HWND, TMessage& message) { StyleWindowProc(message); });
    // Without a window a colour change went unheard: read the screen again now that the
    // window listens, so the first grid attached after a change does not paint by a stale count.
    ReadScreenColors();
  }
}

bool TDBGridEhStyle::HasGrid(TCustomDBGridEh* grid) const {
  return std::find(grids_.begin(), grids_.end(), grid) != grids_.end();
}

void TDBGridEhStyle::RemoveGrid(TCustomDBGridEh* grid) {
  const auto it = std::find(grids_.begin(), grids_.end(), grid);
  if (it == grids_.end()) return;
  grids_.erase(it);
  if (grids_.empty() && window_ != nullptr) {
    DeallocateHWnd(window_);
    window_ = nullptr;
  }
}

void TDBGridEhStyle::StyleWindowProc(TMessage& message) {
  if (message.Msg == WM_SYSCOLORCHANGE) {
    try {
      ReadScreenColors();
    } catch (...) {
      if (Application != nullptr) Application->HandleException(this);
    }
    return;
  }
  message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

void TDBGridEhStyle::ReadScreenColors() {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return;
  ScreenColorCount = GetDeviceCaps(dc, NUMCOLORS);
  ReleaseDC(nullptr, dc);
}

bool TDBGridEhStyle::GetDataCellColors(TCustomDBGridEh* grid, Integer aCol, TFont* font, TColor& background,
                                       bool /*inSelection*/, TGridDrawState state, Integer /*area*/,
                                       Integer /*dataRow*/, Integer dataCol, Integer aRow) {
  const TDBGridOptions options = grid->GetOptions();
  const TDBGridEhOptions optionsEh = grid->GetOptionsEh();
  const bool rowSelect = (options & dgRowSelect) != 0;
  const bool alwaysShow = (options & dgAlwaysShowSelection) != 0;
  const bool focusWithin = grid->IsFocusedGrid();
  const bool currentRow = aRow == grid->GetRow();
  const bool currentCol = dataCol == grid->GetCurrentColumnIndex();
  const TGridCoord hot = grid->GetHotCell();
  const bool hotRow = (optionsEh & dghHotTrack) && hot.Y == aRow;
  const bool hotCell = hotRow && hot.X == aCol;
  const TColor entryBackground = background;

  bool highlighted = grid->IsCurrentDataCellInSelection(dataCol);
  bool focused = focusWithin && (optionsEh & dghHighlightFocus);
  if (!highlighted) {
    bool selectedState = (state & gdSelected) != 0;
    if ((optionsEh & dghRowHighlight) && currentRow && !currentCol &&
        grid->Selection()->GetSelectionType() == gstNon && (focused || alwaysShow)) {
      focused = true;
      selectedState = true;
    }
    highlighted = (selectedState || (currentRow && rowSelect)) && (alwaysShow || focused);
  }

  const bool currentCell = currentRow && (currentCol || rowSelect);
  if (highlighted && !focusWithin) {
    if (currentCell && (focused || alwaysShow)) {
      background = clBtnShadow;
      font->SetColor(clHighlightText);
      if (hotCell) background = MixColors(background, MixAndBrighten(background, clHighlight, true), kMixTwoThirds);
    } else if (ManyColors()) {
      background = MixAndBrighten(background, clBtnShadow, false);
      if (hotCell) background = MixColors(background, MixAndBrighten(background, clHighlight, true), kMixTwoThirds);
    } else {
      background = clBtnFace;
    }
  } else if (highlighted) {
    if (currentCell) {
      background = clHighlight;
      font->SetColor(clHighlightText);
    } else if (lightenSelection_ && ManyColors()) {
      background = MixAndBrighten(background, clHighlight, true);
      if ((optionsEh & dghHotTrack) && (optionsEh & dghRowHighlight) && hotRow &&
          ((hot.X == aCol && !currentCol) || rowSelect))
        background = MixColors(background, clHighlight, kMixOneThird);
    }
  } else if (ManyColors() && hotRow && grid->HotTrackAllowed(aCol, aRow) && hot.X >= grid->IndicatorOffset()) {
    const TColor lit = MixAndBrighten(background, clHighlight, true);
    if ((optionsEh & dghRowHighlight) || rowSelect)
      background = hotCell && !rowSelect ? lit : MixColors(lit, entryBackground, kMixTwoThirds);
    else if (hotCell)
      background = lit;
  }
  return highlighted;
}

bool TDBGridEhStyle::GetSelectedCellColors(TCustomDBGridEh* grid, Integer /*aCol*/, TFont* font,
                                           TColor& background, bool inSelection, Integer areaCode, Integer a,
                                           Integer b, Integer /*c*/) {
  if (!inSelection) return false;
  const Integer kind = areaCode & 0xFF;
  const Integer part = (areaCode >> 8) & 0xFF;
  if ((kind == 0 && part != 3) || (kind != 0 && part < 2) || (kind != 0 && part == 4 && a == b)) {
    background = static_cast<TColor>(RGB(64, 64, 64));
    font->SetColor(clWhite);
  } else if (grid->IsFocusedGrid()) {
    if (lightenSelection_ && ManyColors()) {
      background = MixAndBrighten(background, clHighlight, true);
    } else {
      background = clHighlight;
      font->SetColor(clHighlightText);
    }
  } else {
    background = ManyColors() ? MixAndBrighten(background, clBtnShadow, false) : clBtnFace;
  }
  return true;
}

TDBGridEhStyle* CurrentGridStyle() {
  if (globalStyle == nullptr) globalStyle = new TDBGridEhStyle();
  return globalStyle;
}

TDBGridEhStyle* ExistingGridStyle() { return globalStyle; }

TDBGridEhStyle* SetCurrentGridStyle(TDBGridEhStyle* style) {
  TDBGridEhStyle* old = globalStyle;
  globalStyle = style;
  return old;
}

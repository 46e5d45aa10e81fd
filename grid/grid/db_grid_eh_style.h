// TDBGridEhStyle: the process-wide object that decides the colours of selected and
// highlighted cells for every data grid attached to it (CurrentGridStyle), so that an
// application changes how all its grids look without subclassing them.
#pragma once

#include <vector>

#include "grid/grid/grid_types.h"
#include "platform/classes/persistent.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/graphics/graphics.h"

class TCustomDBGridEh;

class TDBGridEhStyle : public TPersistent {
 public:
  TDBGridEhStyle();
  ~TDBGridEhStyle() override;

  // Data cell colours: sets background and the font colour, returns whether the cell is
  // highlighted. inSelection and area are not used: the style asks the grid itself.
  virtual bool GetDataCellColors(TCustomDBGridEh* grid, Integer aCol, TFont* font, TColor& background,
                                 bool inSelection, TGridDrawState state, Integer area, Integer dataRow,
                                 Integer dataCol, Integer aRow);
  // Selected cells of the title, indicator and footer areas; false (and nothing changed)
  // for a cell outside the selection. areaCode: low byte the area kind, high byte its part.
  virtual bool GetSelectedCellColors(TCustomDBGridEh* grid, Integer aCol, TFont* font, TColor& background,
                                     bool inSelection, Integer areaCode, Integer a, Integer b, Integer c);
  virtual void StyleWindowProc(TMessage& message);
  virtual void ReadScreenColors();

  // Selected cells drawn in a lightened highlight colour instead of the plain one.
  bool GetLightenSelection() const { return lightenSelection_; }
  void SetLightenSelection(bool value) { lightenSelection_ = value; }
  // The grid draws the focus rectangle only when this is set.
  bool GetShowFocusFrame() const { return showFocusFrame_; }
  void SetShowFocusFrame(bool value) { showFocusFrame_ = value; }

  // The attached grids; attaching the first creates the utility window, detaching the last
  // frees it (so it never outlives the window system it was made in).
  void AddGrid(TCustomDBGridEh* grid);
  bool HasGrid(TCustomDBGridEh* grid) const;
  void RemoveGrid(TCustomDBGridEh* grid);
  HWND WindowHandle() const { return window_; }

 private:
  std::vector<TCustomDBGridEh*> grids_;   // not owned
  HWND window_ = nullptr;                 // hears WM_SYSCOLORCHANGE while grids are attached
  bool lightenSelection_ = true;
  bool showFocusFrame_ = true;
};

// The number of colours the screen reports; -1 means more than 256, and only then are
// lightened and blended colours used.
extern Integer ScreenColorCount;

// The global style (created on first use); freeing it detaches every grid and clears it.
TDBGridEhStyle* CurrentGridStyle();
// The global style when there is one; unlike CurrentGridStyle it never makes one.
TDBGridEhStyle* ExistingGridStyle();
// Replaces the global style; returns the old one, which the caller now owns.
TDBGridEhStyle* SetCurrentGridStyle(TDBGridEhStyle* style);

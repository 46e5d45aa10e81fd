#include "grid/grid/db_grid_eh_center.h"

#include <algorithm>

#include "grid/editors/dataset_features.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/locate_text_eh.h"
#include "platform/data/data_set.h"

namespace {

TDBGridEhCenter* globalCenter = nullptr;  // CurrentGridCenter

TDatasetFeaturesEh* FeaturesOf(TCustomDBGridEh* grid) {
  TDataSet* dataSet = grid->GetDataLink()->GetDataSet();
  return dataSet != nullptr ? FindDataSetFeatures(dataSet) : nullptr;
}

}  // namespace

TDBGridEhCenter::~TDBGridEhCenter() {
  const std::vector<TCustomDBGridEh*> grids = grids_;
  grids_.clear();
  for (TCustomDBGridEh* grid : grids) grid->CenterDetached(this);
  if (globalCenter == this) globalCenter = nullptr;
}

bool TDBGridEhCenter::DefaultLocateText(TCustomDBGridEh* grid, const AnsiString& fieldName, const AnsiString& text,
                                        Integer options, Integer direction, Integer matchKind, Integer treeRange) {
  if (TDatasetFeaturesEh* features = FeaturesOf(grid))
    return features->LocateText(grid, fieldName, text, options, direction, matchKind, treeRange);
  return LocateTextInGrid(grid, fieldName, text, static_cast<TFindTextOptions>(options),
                          static_cast<TFindTextDirection>(direction), static_cast<TFindTextMatch>(matchKind), treeRange);
}

bool TDBGridEhCenter::DefaultMoveRecords(TCustomDBGridEh*) { return false; }

bool TDBGridEhCenter::LocateText(TCustomDBGridEh* grid, const AnsiString& fieldName, const AnsiString& text,
                                 Integer options, Integer direction, Integer matchKind, Integer treeRange) {
  if (OnLocateTextHook) return OnLocateTextHook(grid, fieldName, text, options, direction, matchKind, treeRange);
  return DefaultLocateText(grid, fieldName, text, options, direction, matchKind, treeRange);
}

bool TDBGridEhCenter::MoveRecords(TCustomDBGridEh* grid) { return DefaultMoveRecords(grid); }

void TDBGridEhCenter::ApplyFilter(TCustomDBGridEh* grid) {
  if (OnApplyFilterHook)
    OnApplyFilterHook(grid);
  else
    DefaultApplyFilter(grid);
}

void TDBGridEhCenter::ApplySorting(TCustomDBGridEh* grid) {
  if (OnApplySortingHook)
    OnApplySortingHook(grid);
  else
    DefaultApplySorting(grid);
}

void TDBGridEhCenter::ShowFindDialog(TCustomDBGridEh* grid, const AnsiString& text, bool flag,
                                     const AnsiString& secondText) {
  if (TDatasetFeaturesEh* features = FeaturesOf(grid)) {
    features->ShowFindDialog(grid, text, secondText, false);
    return;
  }
  if (ShowFindDialogProc) ShowFindDialogProc(grid, text, flag, AnsiString(), false);
}

void TDBGridEhCenter::IndicatorTitleMouseDown(TCustomDBGridEh* grid, TGridCoord cell, TMouseButton button,
                                              TShiftState shift, Integer x, Integer y) {
  if (OnIndicatorTitleMouseDownHook)
    OnIndicatorTitleMouseDownHook(grid, cell, button, shift, x, y);
  else
    DefaultIndicatorTitleMouseDown(grid, cell, button, shift, x, y);
}

void TDBGridEhCenter::DefaultApplyFilter(TCustomDBGridEh* grid) {
  TDataSet* dataSet = grid->GetDataLink()->GetDataSet();
  if (TDatasetFeaturesEh* features = FeaturesOf(grid))
    features->ApplyFilter(grid, dataSet, grid->GetDataLink()->Active());
}

void TDBGridEhCenter::DefaultApplySorting(TCustomDBGridEh* grid) {
  if (TDatasetFeaturesEh* features = FeaturesOf(grid)) features->ApplySorting(grid, 0, false, 0);
}

void TDBGridEhCenter::DefaultCellMouseClick(TCustomDBGridEh*, TGridCoord, TMouseButton, TShiftState, Integer,
                                            Integer) {}

void TDBGridEhCenter::BuildIndicatorTitleMenu(TCustomDBGridEh* grid, TPopupMenu*& menu) {
  if (OnBuildIndicatorTitleMenuHook)
    OnBuildIndicatorTitleMenuHook(grid, menu);
  else
    DefaultBuildIndicatorTitleMenu(grid, menu);
}

void TDBGridEhCenter::CellMouseClick(TCustomDBGridEh* grid, TGridCoord cell, TMouseButton button, TShiftState shift,
                                     Integer x, Integer y) {
  if (OnCellMouseClickHook)
    OnCellMouseClickHook(grid, cell, button, shift, x, y);
  else
    DefaultCellMouseClick(grid, cell, button, shift, x, y);
}

void TDBGridEhCenter::AddGrid(TCustomDBGridEh* grid) {
  if (!HasGrid(grid)) grids_.push_back(grid);
}

bool TDBGridEhCenter::HasGrid(TCustomDBGridEh* grid) const {
  return std::find(grids_.begin(), grids_.end(), grid) != grids_.end();
}

void TDBGridEhCenter::RemoveGrid(TCustomDBGridEh* grid) {
  const auto it = std::find(grids_.begin(), grids_.end(), grid);
  if (it != grids_.end()) grids_.erase(it);
}

TDBGridEhCenter* CurrentGridCenter() {
  if (globalCenter == nullptr) globalCenter = new TDBGridEhCenter();
  return globalCenter;
}

TDBGridEhCenter* SetCurrentGridCenter(TDBGridEhCenter* center) {
  TDBGridEhCenter* old = globalCenter;
  globalCenter = center;
  return old;
}

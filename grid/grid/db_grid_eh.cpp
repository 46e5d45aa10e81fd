#include "grid/grid/db_grid_eh.h"

#include "grid/editors/button_faces.h"
#include "grid/editors/grid_platform.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/db_grid_eh_style.h"
#include "grid/grid/inplace_edit.h"
#include "platform/classes/filer.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include <cmath>
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

namespace {

// The creation operations make the scroll-bar object of the kind asked for: the grid keeps
// each bar as its kind.
template <class TBar>
std::unique_ptr<TBar> ScrollBarOfKind(std::unique_ptr<TDBGridEhScrollBar> bar, TScrollBarKind kind) {
  auto* typed = dynamic_cast<TBar*>(bar.get());
  if (typed == nullptr || bar->Kind() != kind)
    throw Exception("The grid's creation operations made a scroll-bar object of another kind.");
  bar.release();
  return std::unique_ptr<TBar>(typed);
}

}  // namespace

std::unique_ptr<TColumnDefValuesEh> TCustomDBGridEh::TCreationEh::CreateColumnDefValues(TCustomDBGridEh* grid) const {
  return std::make_unique<TDBGridEhColumnDefValuesEh>(grid);
}

std::unique_ptr<TDBGridColumnsEh> TCustomDBGridEh::TCreationEh::CreateColumns(TCustomDBGridEh* grid) const {
  return std::make_unique<TDBGridColumnsEh>(grid, ItemClassOf<TDBGridColumnEh>());
}

std::unique_ptr<TDBGridEhScrollBar> TCustomDBGridEh::TCreationEh::CreateScrollBar(TCustomDBGridEh* grid,
                                                                                  TScrollBarKind kind) const {
  if (kind == sbHorizontal) return std::make_unique<THorzDBGridEhScrollBar>(grid);
  return std::make_unique<TVertDBGridEhScrollBar>(grid);
}

const TCustomDBGridEh::TCreationEh& TCustomDBGridEh::DefaultCreation() {
  static const TCreationEh creation;
  return creation;
}

TCustomDBGridEh::TCustomDBGridEh(TComponent* owner, TEmbeddedEh) : TCustomDBGridEh(owner, DefaultCreation(), true) {}

TCustomDBGridEh::TCustomDBGridEh(TComponent* owner) : TCustomDBGridEh(owner, DefaultCreation(), false) {}

TCustomDBGridEh::TCustomDBGridEh(TComponent* owner, const TCreationEh& creation, bool embedded)
    : TCustomGridEh(owner),
      titleFont_(std::make_unique<TFont>()),
      footerFont_(std::make_unique<TFont>()) {
  embedded_ = embedded;
  // The columns carry the widths into layouts, not the cell extents.
  storeCellExtents_ = false;
  SetScrollBars(gssHorizontal);
  SetDesignOptions(bgoColSizing);
  SetOptions(kDefaultDBGridOptions);
  TCustomGridEh::SetOptions(MapBaseOptions(options_, optionsEh_));
  columnDefValues_ = creation.CreateColumnDefValues(this);
  columns_ = creation.CreateColumns(this);
  ChangeCounts(2, 2);
  dataLink_ = std::make_unique<TGridDataLinkEh>(this);
  SetColor(clWindow);
  SetParentColor(false);
  titleFont_->Assign(GetFont());
  titleFont_->OnChange = [this](TObject* sender) { TitleFontChanged(sender); };
  footerFont_->Assign(GetFont());
  footerFont_->OnChange = [this](TObject* sender) { FooterFontChanged(sender); };
  sumList_ = std::make_unique<TDBGridEhSumList>(this);
  sumList_->OnRecalcAll = [this](TObject* sender) {
    if (OnSumListRecalcAll) OnSumListRecalcAll(sender);
  };
  sumList_->OnAfterRecalcAll = [this](TObject* sender) {
    if (OnSumListAfterRecalcAll) OnSumListAfterRecalcAll(sender);
  };
  sumList_->SumListChanged = [this](TObject*) { RepaintFooters(); };
  horzScrollBar_ = ScrollBarOfKind<THorzDBGridEhScrollBar>(creation.CreateScrollBar(this, sbHorizontal), sbHorizontal);
  vertScrollBar_ = ScrollBarOfKind<TVertDBGridEhScrollBar>(creation.CreateScrollBar(this, sbVertical), sbVertical);
  selectedRows_ = std::make_unique<TBookmarkListEh>(this);
  selection_ = std::make_unique<TDBGridEhSelection>(this);
  stFilter_ = std::make_unique<TSTDBGridEhFilter>(this);
  rowDetailPanel_ = std::make_unique<TRowDetailPanelEh>(this);
  rowDetailControl_ = new TRowDetailPanelControlEh(this);
  rowDetailControl_->SetName("RowDetailData");
  rowDetailControl_->SetVisible(false);
  rowDetailControl_->SetParent(this);
  rowDetailControl_->SetBounds(0, 0, 0, 0);
  indicatorWidth_ = ComputeIndicatorWidth();
  ComputeRowHeights();
  UpdateScrollRanges();
  style_ = CurrentGridStyle();
  style_->AddGrid(this);
  center_ = CurrentGridCenter();
  center_->AddGrid(this);
}

TCustomDBGridEh::~TCustomDBGridEh() {
  // The window answers for its promises as it goes, but by then this grid is gone.
  try {
    KeepClipboardPromises();
  } catch (...) {
  }
  copyPromise_.reset();
  Destroying();
  if (style_ != nullptr) style_->RemoveGrid(this);
  if (center_ != nullptr) center_->RemoveGrid(this);
  SetDataSource(nullptr);
  // Columns go before the sum list (their footers own items of its collection) and the
  // selection (it lists columns).
  columns_.reset();
  sortMarkedColumns_.Clear();
  visibleColumns_.Clear();
  dataLink_.reset();
}

void TCustomDBGridEh::SetCopyPromise(std::unique_ptr<TDBGridEhCopyPromise> promise) {
  copyPromise_ = std::move(promise);
}

void TCustomDBGridEh::KeepClipboardPromisesNow() {
  // An export of the promise walks the data set, which calls here again: it is already
  // answering for the promise.
  if (copyPromise_->Rendering) return;
  if (copyPromise_->Current(this)) RenderPromisedClipboardFormats(GetHandle());
  copyPromise_.reset();
}

void TCustomDBGridEh::CellClick(TColumnEh* column) {
  if (OnCellClick) OnCellClick(column);
}

void TCustomDBGridEh::TitleClick(TColumnEh* column) {
  if (OnTitleClick) OnTitleClick(column);
}

void TCustomDBGridEh::CheckTitleButton(Integer areaCol, TColumnEh* column, bool& enabled) {
  // A title with no column behind it has no button to press, and the form's handler is
  // only ever told about columns it can look up.
  if (areaCol < 0 || areaCol >= columns_->Count()) {
    enabled = false;
    return;
  }
  if (OnCheckButton) OnCheckButton(this, areaCol, column, enabled);
}

void TCustomDBGridEh::ColEnter() {
  UpdateIme();
  SetIme();
  if (OnColEnter) OnColEnter(this);
}

void TCustomDBGridEh::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TCustomDBGridEh::DrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
  if (OnDrawDataCell) OnDrawDataCell(this, rect, field, state);
}

void TCustomDBGridEh::GetFooterParams(Integer dataCol, Integer row, TColumnEh* column, TFont* font,
                                      TColor& background, TAlignment& alignment, TGridDrawState state,
                                      AnsiString& text) {
  if (OnGetFooterParams) OnGetFooterParams(this, dataCol, row, column, font, background, alignment, state, text);
}

// --- data ---

TDataSource* TCustomDBGridEh::GetDataSource() const { return dataLink_->GetDataSource(); }

void TCustomDBGridEh::SetDataSource(TDataSource* value) {
  if (value != GetDataSource()) KeepClipboardPromises();
  if (value == dataLink_->GetDataSource()) return;
  ClearSelection();
  if (dataLink_->GetDataSource() != nullptr) dataLink_->GetDataSource()->RemoveFreeNotification(this);
  dataLink_->SetDataSource(value);
  if (value != nullptr) value->FreeNotification(this);
  if (!(ComponentState() & csDestroying)) LinkActiveChanged(dataLink_->Active());
  sumList_->ChangeDataSet(value != nullptr ? value->GetDataSet() : nullptr);
  if (ComponentState() & csDesigning) NotifyChildrenChanged();
}

void TCustomDBGridEh::NotifyChildrenChanged() {
  // Controls placed on a designed grid (those of the detail panel) show its data: they hear
  // when it changes.
  TMessage m{CM_CHANGED, 0, reinterpret_cast<LPARAM>(this), 0};
  Broadcast(m);
}

TColumnEh* TCustomDBGridEh::GetColumnByFieldName(const AnsiString& fieldName) {
  for (Integer i = 0; i < columns_->Count(); ++i)
    if (LocaleCompareText(columns_->Items(i)->GetFieldName(), fieldName) == 0) return columns_->Items(i);
  RaiseGridError(Format("字段名 '%s' 没有找到", {fieldName}));
}

// --- selection ---

bool TCustomDBGridEh::IsSelectionTypeAllowed(TDBGridEhSelectionType kind) const {
  if (kind == gstNon) return true;
  if ((kind == gstRectangle || kind == gstColumns) && (options_ & dgRowSelect)) return false;
  return (allowedSelections_ & SelectionBit(kind)) && (options_ & dgMultiSelect);
}

void TCustomDBGridEh::ClearSelection() {
  // A Shift range after the clearing starts again from the current row.
  shiftAnchor_.clear();
  if (selection_ == nullptr) return;
  const bool had = selection_->GetSelectionType() != gstNon || selectedRows_->Count() > 0;
  selectedRows_->ClearBookmarks();
  selection_->Unmark();
  if (!had || !HandleAllocated() || (ComponentState() & csDestroying)) return;
  Invalidate();
  // An editor the selection held back (dghClearSelection) comes back on its cell at once,
  // also when it was opened by the user rather than always shown.
  RefreshEditor();
}

TBookmarkStr TCustomDBGridEh::CurrentBookmark() const {
  return dataLink_->Active() ? dataLink_->GetDataSet()->GetBookmarkStr() : TBookmarkStr();
}

void TCustomDBGridEh::MoveWithSelection(bool select, Integer distance) {
  if (!dataLink_->Active() || distance == 0) return;
  const Integer step = distance > 0 ? 1 : -1;
  for (Integer i = 0; i != distance; i += step) {
    if (select) selectedRows_->SelectCurrentRow(selectToggle_);
    // Through the detail panel, which closes first and may keep the record.
    if (MoveByRecords(step) == 0) break;
  }
  if (select) selectedRows_->SelectCurrentRow(selectToggle_);
}

// --- options ---

TBaseGridOptionsEh TCustomDBGridEh::MapBaseOptions(TDBGridOptions options, TDBGridEhOptions optionsEh) const {
  // Built from the grid's options alone. The base grid's range selection stays off: the data
  // grid selects rows, columns and rectangles through its own selection, and a base range
  // left behind by a shifted step would paint cells as selected that no selection holds.
  TBaseGridOptionsEh base = 0;
  if (rowSizingAllowed_) base |= bgoRowSizing;
  if (options & dgColLines) base |= bgoFixedVertLine | bgoVertLine;
  if (options & dgRowLines) base |= bgoFixedHorzLine | bgoHorzLine;
  if (options & dgTabs) base |= bgoTabs;
  if (options & dgRowSelect) base |= bgoRowSelect;
  if (options & dgEditing) base |= bgoEditing;
  if (options & dgAlwaysShowEditor) base |= bgoAlwaysShowEditor;
  if (optionsEh & dghExtendVertLines) base |= bgoExtendVertLines;
  if (optionsEh & dghColumnResize) base |= bgoColSizing;
  if (optionsEh & dghColumnMove) base |= bgoColMoving;
  return base;
}

void TCustomDBGridEh::ReconcileColumnResize(TDBGridOptions& options, TDBGridEhOptions& optionsEh) const {
  constexpr TDBGridEhOptions both = dghColumnResize | dghColumnMove;
  const bool wasOn = (options_ & dgColumnResize) != 0;
  const bool isOn = (options & dgColumnResize) != 0;
  if (isOn && !wasOn) {
    optionsEh |= both;
  } else if (!isOn && wasOn) {
    optionsEh &= ~both;
  } else if ((optionsEh & both) == both && (optionsEh_ & both) != both) {
    options |= dgColumnResize;
  } else if ((optionsEh_ & both) == both && (optionsEh & both) != both) {
    options &= static_cast<TDBGridOptions>(~dgColumnResize);
  } else if (options == options_ && optionsEh == optionsEh_ && isOn) {
    optionsEh |= both;
  }
}

void TCustomDBGridEh::SetOptions(TDBGridOptions value) {
  if (value == options_ && columns_ != nullptr) return;
  KeepClipboardPromises();
  if (value & dgRowSelect) value &= static_cast<TDBGridOptions>(~(dgEditing | dgAlwaysShowEditor));
  TDBGridEhOptions optionsEh = optionsEh_;
  if (!(ComponentState() & csLoading)) ReconcileColumnResize(value, optionsEh);
  if (selection_ != nullptr && !(value & dgMultiSelect) && (options_ & dgMultiSelect)) ClearSelection();
  const TDBGridOptions changed = value ^ options_;
  options_ = value;
  optionsEh_ = optionsEh;
  TCustomGridEh::SetOptions(MapBaseOptions(options_, optionsEh_));
  indicatorOffset_ = HasIndicatorColumn() ? 1 : 0;
  constexpr TDBGridOptions layoutMask = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColLines |
                                        dgRowLines | dgRowSelect | dgAlwaysShowSelection;
  if (columns_ != nullptr && (changed & layoutMask)) RequestLayout();
  if (columns_ != nullptr && GetEditorMode()) RefreshCellEditor();
}

void TCustomDBGridEh::SetOptionsEh(TDBGridEhOptions value) {
  if (value == optionsEh_) return;
  KeepClipboardPromises();
  if (!(value & dghMultiSortMarking) && (optionsEh_ & dghMultiSortMarking)) {
    // Keep the first marked column's marker; unmark the rest from the last, while multiple
    // marking still holds (a single-marking unmark empties the whole list at its first step).
    while (sortMarkedColumns_.Count() > 1)
      sortMarkedColumns_.ColumnAt(sortMarkedColumns_.Count() - 1)->GetTitle()->SetSortMarker(smNoneEh);
    optionsEh_ = value;
  }
  TDBGridOptions options = options_;
  if (!(ComponentState() & csLoading)) ReconcileColumnResize(options, value);
  options_ = options;
  optionsEh_ = value;
  TCustomGridEh::SetOptions(MapBaseOptions(options_, optionsEh_));
  indicatorOffset_ = HasIndicatorColumn() ? 1 : 0;
  RequestLayout();
}

TBaseGridOptionsEh TCustomDBGridEh::DesignTimeOptions() const {
  constexpr TBaseGridOptionsEh mouse = bgoRowSizing | bgoColSizing | bgoRowMoving | bgoColMoving;
  TBaseGridOptionsEh design = GetDesignOptions();
  if (columns_ != nullptr && columns_->IsPersistent()) {
    design |= bgoColMoving;
    if (rowPanel_) design |= bgoRowSizing;
  }
  return (TCustomGridEh::GetOptions() & ~mouse) | design;
}

bool TCustomDBGridEh::HasIndicatorColumn() const {
  return (options_ & dgIndicator) || (optionsEh_ & dghShowRecNo);
}

// --- properties ---

void TCustomDBGridEh::SetAutoFitColWidths(bool value) {
  if (value == autoFitColWidths_) return;
  autoFitColWidths_ = value;
  if (ComponentState() & csDesigning) return;
  if (value) {
    if (!(ComponentState() & csLoading))
      for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->InitWidth = columns_->Items(i)->GetWidth();
    SetScrollBars(gssNone);
  } else {
    columns_->BeginUpdate();
    for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->SetWidth(columns_->Items(i)->InitWidth);
    columns_->EndUpdate();
    SetScrollBars(gssHorizontal);
  }
  // Without a horizontal scroll bar columns scrolled out to the left could not come back.
  if (value && GetFixedCols() < GetColCount()) SetLeftCol(GetFixedCols());
  RequestLayout();
}

void TCustomDBGridEh::SetMinAutoFitWidth(Integer value) {
  if (value == minAutoFitWidth_) return;
  minAutoFitWidth_ = value;
  RequestLayout();
}

// A negative count is refused where the caller can hear it: kept, it would make every later
// layout of the grid fail with the same message.
void TCustomDBGridEh::SetContraColCountEh(Integer value) {
  if (value < 0) RaiseGridError("FContraColCount can not be negative.");
  if (value == contraColCount_) return;
  contraColCount_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetDrawGraphicData(bool value) {
  if (value == drawGraphicData_) return;
  drawGraphicData_ = value;
  Invalidate();
}

void TCustomDBGridEh::SetDrawMemoText(bool value) {
  if (value == drawMemoText_) return;
  drawMemoText_ = value;
  Invalidate();
}

// A row colour is stored once set, even to the colour it reads; the rows need painting only
// when the colour they are painted in changes, which until then is the grid's Color rather
// than the colour kept.
void TCustomDBGridEh::SetEvenRowColor(TColor value) {
  const bool changed = value != GetEvenRowColor();
  evenRowColor_ = value;
  evenRowColorAssigned_ = true;
  if (changed) Invalidate();
}

void TCustomDBGridEh::SetOddRowColor(TColor value) {
  const bool changed = value != GetOddRowColor();
  oddRowColor_ = value;
  oddRowColorAssigned_ = true;
  if (changed) Invalidate();
}

void TCustomDBGridEh::SetFooterColor(TColor value) {
  if (!(ComponentState() & csLoading)) SetParentColor(false);
  if (value == footerColor_) return;
  footerColor_ = value;
  ApplyLineColors();  // the footer's lines depend on whether it has a colour of its own
  if (footerRowCount_ > 0) RepaintFooters();
}

void TCustomDBGridEh::SetFooterRowCount(Integer value) {
  if (value == footerRowCount_ || value < 0) return;
  KeepClipboardPromises();
  footerRowCount_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetFrozenColsEh(Integer value) {
  if (value == frozenColsEh_ || value < 0) return;
  frozenColsEh_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  if (!(ComponentState() & csLoading)) {
    Invalidate();
    ApplyColumnGeometry();
  }
}

void TCustomDBGridEh::SetRowHeightEh(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == rowHeight_) return;
  rowHeight_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetRowLines(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == rowLines_) return;
  rowLines_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetRowSizingAllowed(bool value) {
  if (value == rowSizingAllowed_) return;
  rowSizingAllowed_ = value;
  TCustomGridEh::SetOptions(MapBaseOptions(options_, optionsEh_));
}

void TCustomDBGridEh::SetTitleHeight(Integer value) {
  if (value == titleHeight_) return;
  titleHeight_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetTitleLines(Integer value) {
  if (value == titleLines_) return;
  titleLines_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetUseMultiTitle(bool value) {
  if (value != useMultiTitle_) KeepClipboardPromises();
  useMultiTitle_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetVTitleMargin(Integer value) {
  if (value == vTitleMargin_) return;
  KeepClipboardPromises();
  vTitleMargin_ = value;
  RequestLayout();
}

void TCustomDBGridEh::SetStyle(TDBGridEhStyle* value) {
  // Nil stands for the global style. Once that is gone (freed at the end, or taken away by
  // whoever replaced it with none) no new one is made behind the owner's back, which nobody
  // would free: the grid keeps the style it has and only lays out again.
  if (value == nullptr) value = ExistingGridStyle();
  if (value == nullptr) return RequestLayout();
  if (value == style_) return;
  if (style_ != nullptr) style_->RemoveGrid(this);
  style_ = value;
  style_->AddGrid(this);
  if (HandleAllocated()) Invalidate();
}

void TCustomDBGridEh::SetCenter(TDBGridEhCenter* value) {
  if (value == center_) return;
  if (center_ != nullptr) center_->RemoveGrid(this);
  center_ = value;
  if (center_ != nullptr) center_->AddGrid(this);
}

void TCustomDBGridEh::StyleDetached(TDBGridEhStyle* style) {
  if (style_ != style) return;
  style_ = nullptr;
  if (HandleAllocated()) Invalidate();
}

void TCustomDBGridEh::CenterDetached(TDBGridEhCenter* center) {
  if (center_ == center) center_ = nullptr;
}

// While updates are locked the cells may show records that are about to move: no focus
// frame marks one of them.
bool TCustomDBGridEh::DrawsFocusFrame() const {
  return updateLock_ == 0 && (style_ == nullptr || style_->GetShowFocusFrame());
}

bool TCustomDBGridEh::DrawsRowFocusRect() { return updateLock_ == 0 && TCustomGridEh::DrawsRowFocusRect(); }

void TCustomDBGridEh::CellMouseClick(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (center_ != nullptr) center_->CellMouseClick(this, cell, button, shift, x, y);
}

bool TCustomDBGridEh::IsCurrentDataCellInSelection(Integer dataCol) {
  return dataLink_->Active() && selection_->GetSelectionType() != gstNon &&
         selection_->IsDataCellSelected(dataCol, dataLink_->GetDataSet()->GetBookmarkStr());
}

void TCustomDBGridEh::TitleFontChanged(TObject*) {
  if (!(ComponentState() & csLoading) && !parentFontGuard_) SetParentFont(false);
  if (options_ & dgTitles) RequestLayout();
}

void TCustomDBGridEh::FooterFontChanged(TObject*) {
  if (!(ComponentState() & csLoading) && !parentFontGuard_) SetParentFont(false);
  if (footerRowCount_ > 0) RequestLayout();
}

// --- geometry ---

TCellAreaTypeEh TCustomDBGridEh::GetCellType(Integer col, Integer row, Integer& areaCol, Integer& areaRow) const {
  TCellAreaTypeEh type;
  if (col < indicatorOffset_) {
    type.Horz = cahIndicator;
    areaCol = col;
  } else {
    type.Horz = cahData;
    areaCol = rowPanel_ ? 0 : col - indicatorOffset_;
  }
  const Integer titles = TitleRowCount();
  const Integer filters = FilterRowCount();
  if (row < titles) {
    type.Vert = cavTitle;
    areaRow = row;
  } else if (row < titles + filters) {
    type.Vert = cavFilter;
    areaRow = row - titles;
  } else if (row >= GetRowCount()) {
    type.Vert = cavFooter;
    areaRow = row - GetRowCount();
  } else if (row >= GetFixedRows()) {
    type.Vert = cavData;
    areaRow = row - titles - filters;
  } else {
    throw Exception("Algorithm error in TCustomDBGridEh.GetCellType");
  }
  return type;
}

TGridCellRect TCustomDBGridEh::DataBox() const {
  return TGridCellRect{indicatorOffset_, TopDataRow(), GetColCount() - 1, GetRowCount() - 1};
}

Integer TCustomDBGridEh::GetCurrentColumnIndex() const { return rowPanel_ ? panelColumn_ : DataColumnOf(GetCol()); }

// A column change like the user's, row-panel mode included: the columns hear their exit and
// enter.
void TCustomDBGridEh::SetCurrentColumnIndex(Integer index) { MoveToColumn(index, 0, false); }

TColumnEh* TCustomDBGridEh::GetCurrentColumn() const {
  const Integer index = GetCurrentColumnIndex();
  return index >= 0 && index < columns_->Count() ? columns_->Items(index) : nullptr;
}

TField* TCustomDBGridEh::GetSelectedField() const {
  TColumnEh* column = GetCurrentColumn();
  return column != nullptr ? column->GetField() : nullptr;
}

// --- locks ---

void TCustomDBGridEh::LockLayout() {
  LockUpdate();
  if (layoutLock_ == 0) columns_->BeginUpdate();
  ++layoutLock_;
}

void TCustomDBGridEh::UnlockLayout() {
  struct Closer {
    TCustomDBGridEh* grid;
    ~Closer() {
      if (grid->layoutLock_ == 1) grid->columns_->EndUpdate();
      if (grid->layoutLock_ > 0) --grid->layoutLock_;
      grid->UnlockUpdate();
    }
  } closer{this};
  if (layoutLock_ == 1) RebuildLayout();
}

void TCustomDBGridEh::UnlockLayoutQuietly() {
  if (layoutLock_ == 1) columns_->EndUpdate();
  if (layoutLock_ > 0) --layoutLock_;
  UnlockUpdate();
}

void TCustomDBGridEh::UnlockLayoutDeferred() {
  if (HandleAllocated()) {
    MSG msg;
    if (!PeekMessage(&msg, GetHandle(), WM_DEFERRED_LAYOUT_EH, WM_DEFERRED_LAYOUT_EH, PM_NOREMOVE))
      PostMessage(GetHandle(), WM_DEFERRED_LAYOUT_EH, 0, 0);
  }
  UnlockLayoutQuietly();
}

bool TCustomDBGridEh::TryLockLayout() {
  if (updateLock_ != 0 || layoutLock_ != 0) return false;
  LockLayout();
  return true;
}

// A layout asked for under a lock is remembered, not dropped: the change that asked for it
// (a footer row, a font) would otherwise stay unshown until something else lays out; the
// steps that release the locks with a check lay it out then.
void TCustomDBGridEh::RequestLayout() {
  if (columns_ == nullptr) return;
  if (TryLockLayout())
    UnlockLayout();
  else
    layoutPending_ = true;
}

void TCustomDBGridEh::RefreshCellEditor() { RefreshEditor(); }

// --- data events ---

void TCustomDBGridEh::LinkActiveChanged(bool active) {
  readOnlyTold_ = false;
  // A closed data set has no record to show the details of.
  if (!active && rowDetailPanel_->GetShown()) rowDetailPanel_->SetShown(false);
  if (!active) HideEditor();
  selection_->LinkActiveChanged(active);
  sumList_->ChangeDataSet(dataLink_->GetDataSet());
  RequestLayout();
  if (active && (options_ & dgAlwaysShowEditor)) SetEditorMode(true);
  UpdateVertScrollBar();
  columns_->DropFieldCaches();
  if ((ComponentState() & csDesigning) && !(ComponentState() & csLoading)) NotifyChildrenChanged();
}

void TCustomDBGridEh::ReactToDataChange() {
  if (!HandleAllocated() || reactingToData_) return;
  reactingToData_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{reactingToData_};
  // The panel holds the details of one record: a change that leaves another record current
  // (a delete, a refresh) closes it, one to the same record keeps it open.
  if (rowDetailPanel_->GetShown() && dataLink_->Active() &&
      dataLink_->GetDataSet()->GetBookmarkStr() != dataLink_->LastBookmark())
    rowDetailPanel_->SetShown(false);
  // A grid being designed leaves the data set's handlers alone (footer sums), so nothing
  // else totals again after a change.
  if ((ComponentState() & csDesigning) && sumList_->GetActive() && !recalculatingSums_) {
    recalculatingSums_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{recalculatingSums_};
    sumList_->RecalculateAll();
  }
  const Integer width = ComputeIndicatorWidth();
  if (width == indicatorWidth_) {
    UpdateRowCount();
  } else {
    indicatorWidth_ = width;
    layoutPending_ = true;
    RequestLayout();
  }
  const bool barShown = vertScrollBar_->IsShown();
  UpdateVertScrollBar();
  if (barShown != vertScrollBar_->IsShown() && autoFitColWidths_ && !(ComponentState() & csDesigning)) {
    LockLayout();
    UnlockLayoutDeferred();
  }
  SyncCurrentRecord();
  // The record may have changed state under the editor (a cancel from a navigator or from
  // code): what it shows is taken from the field again.
  ReloadEditor();
  if (rowDetailPanel_->GetActive()) PlaceDetailControl();
  Invalidate();
}

void TCustomDBGridEh::EditingStateChanged() {
  if (HasIndicatorColumn() && dataLink_->Active()) InvalidateCell(0, GetRow());
}

void TCustomDBGridEh::FieldChanged(TField* field) {
  if (!HandleAllocated()) return;
  bool shown = field == nullptr;
  for (Integer i = 0; i < columns_->Count() && !shown; ++i) shown = columns_->Items(i)->GetField() == field;
  if (field == nullptr)
    Invalidate();
  else if (shown)
    InvalidateRowOf(GetRow());
  TColumnEh* column = GetCurrentColumn();
  TField* current = column != nullptr ? column->GetField() : nullptr;
  if (current == nullptr || (field != nullptr && field != current)) return;
  AnsiString text;
  if (drawMemoText_ && (current->GetDataType() == ftMemo || current->GetDataType() == ftOraClob ||
                        current->GetDataType() == ftWideMemo))
    text = AdjustLineBreaks(current->GetAsString());
  else if (column->GetValueKind() == cvkKeyPickList)
    text = column->GetDisplayText();
  else if (column->ShowsSpecRow())
    text = column->GetDropDownSpecRow()->CellAt(0);  // what the editor shows for those keys
  else
    text = current->GetText();
  if (text != editorText_) {
    ReloadEditor();
    if (TInplaceEdit* editor = GetInplaceEditor()) editor->CaretToEnd();
  }
}

void TCustomDBGridEh::MoveToFieldColumn(TField* field) {
  if (field == nullptr) return;
  for (Integer i = 0; i < columns_->Count(); ++i)
    if (columns_->Items(i)->GetField() == field) MoveToColumn(i, 0, false);
}

// No window here is an MDI frame (forms are top-level windows of their own), so focusing the
// handle directly when the focus did not arrive through one has no case to serve.
bool TCustomDBGridEh::TryFocus() {
  if (!(ComponentState() & csDesigning) && CanFocus()) SetFocus();
  TInplaceEdit* editor = GetInplaceEditor();
  return Focused() || (editor != nullptr && editor->Focused()) ||
         (filterEditor_ != nullptr && filterEditor_->Focused());
}

void TCustomDBGridEh::CollectFields(std::vector<TField*>& list) {
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (dataSet == nullptr) return;
  for (TField* field : *dataSet->Fields()) list.push_back(field);
}

void TCustomDBGridEh::RebuildSortMarkedColumns() {
  sortMarkedColumns_.Clear();
  std::vector<TColumnEh*> marked;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* column = columns_->Items(i);
    if (column->GetTitle()->GetSortMarker() != smNoneEh && column->GetTitle()->GetSortIndex() > 0)
      marked.push_back(column);
    else
      column->GetTitle()->StoreSortIndex(0);
  }
  // Stored indexes may have holes or repeats: order by them, then number 1.. without gaps.
  // A hole kept as an empty entry would be taken for a column by every reader of the list
  // (the sort and the title painters), and a repeat would drop a column from the sort.
  std::stable_sort(marked.begin(), marked.end(), [](TColumnEh* a, TColumnEh* b) {
    return a->GetTitle()->GetSortIndex() < b->GetTitle()->GetSortIndex();
  });
  for (size_t i = 0; i < marked.size(); ++i) {
    marked[i]->GetTitle()->StoreSortIndex(static_cast<Integer>(i) + 1);
    sortMarkedColumns_.Add(marked[i]);
  }
}

void TCustomDBGridEh::RepaintFooters() {
  if (!HandleAllocated() || (ComponentState() & csDestroying) || footerRowCount_ <= 0) return;
  for (Integer row = GetRowCount(); row < GetFullRowCount(); ++row) InvalidateRowOf(row);
}

void TCustomDBGridEh::InvalidateTitle() {
  if (HandleAllocated() && TitleRowCount() > 0) InvalidateRowOf(0);
}

void TCustomDBGridEh::InvalidateTopRows() {
  for (Integer row = 0; row < TopDataRow(); ++row) InvalidateRowOf(row);
}

bool TCustomDBGridEh::IsEditorVisible() const {
  // The editor is hidden by its window alone (it stays a visible control), so the window tells.
  TInplaceEdit* editor = GetInplaceEditor();
  return editor != nullptr && editor->HandleAllocated() && ::IsWindowVisible(editor->GetHandle());
}

void TCustomDBGridEh::InvalidateRowOf(Integer gridRow) {
  if (!HandleAllocated()) return;
  for (Integer col = 0; col < GetFullColCount(); ++col) InvalidateCell(col, gridRow);
}

// --- component ---

void TCustomDBGridEh::Notification(TComponent* component, TOperation operation) {
  TCustomGridEh::Notification(component, operation);
  if (operation != opRemove || columns_ == nullptr) return;
  // Compared by address: a component not freed through delete (a member, one on the stack)
  // is heard of only from its base destructor, no longer of its own class.
  for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->GetSTFilter()->ListSourceFreed(component);
  // A list being freed has let go of its change links itself, and is no longer one to call.
  if (titleImages_ != nullptr && static_cast<TComponent*>(titleImages_) == component) {
    titleImages_ = nullptr;
    RequestLayout();
  }
  if (indicatorTitle_ != nullptr && indicatorTitle_->DropdownMenu != nullptr &&
      static_cast<TComponent*>(indicatorTitle_->DropdownMenu) == component)
    indicatorTitle_->DropdownMenu = nullptr;
  for (TDBGridEhScrollBar* bar : {static_cast<TDBGridEhScrollBar*>(vertScrollBar_.get()),
                                  static_cast<TDBGridEhScrollBar*>(horzScrollBar_.get())})
    if (bar != nullptr && component == bar->GetExtScrollBar()) bar->ExtScrollBarFreed();
  // Compared by address for the same reason; a list being freed must not be called.
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* column = columns_->Items(i);
    if (column->GetPopupMenu() == component) column->SetPopupMenu(nullptr);
    if (column->GetImageList() == component) column->ImageListFreed();
  }
  if (component == rowDetailControl_) {
    rowDetailControl_ = nullptr;
  } else if (component == GetDataSource()) {
    SetDataSource(nullptr);
  } else if (dynamic_cast<TDataSet*>(component) != nullptr) {
    // The data set behind the link may be the one going; the layout is made again without it.
    RequestLayout();
  } else {
    // A column left holding a freed field would read a freed object.
    bool cached = false;
    for (Integer i = 0; i < columns_->Count() && !cached; ++i)
      cached = static_cast<TComponent*>(columns_->Items(i)->CachedField()) == component;
    if (!cached && dynamic_cast<TField*>(component) == nullptr) return;
    LockLayout();
    bool touched = false;
    for (Integer i = 0; i < columns_->Count(); ++i)
      if (columns_->Items(i)->CachedField() != nullptr &&
          static_cast<TComponent*>(columns_->Items(i)->CachedField()) == component) {
        columns_->Items(i)->DropFieldCache();
        touched = true;
      }
    TDataSet* dataSet = dataLink_->GetDataSet();
    if (touched && dataSet != nullptr && !dataSet->ControlsDisabled())
      UnlockLayout();
    else
      UnlockLayoutDeferred();
  }
}

void TCustomDBGridEh::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Every other control the form placed on the grid goes into the layout too: left out, it
  // would be lost at the next read.
  TCustomGridEh::GetChildren(
      [&](TComponent* child) {
        if (child != rowDetailControl_) proc(child);
      },
      root);
  if (rowDetailControl_ != nullptr) proc(rowDetailControl_);
}

void TCustomDBGridEh::ReadState(TReader& reader) {
  const TReader::TCreateComponentEvent oldCreate = reader.OnCreateComponent;
  const TReader::TAncestorNotFoundEvent oldAncestor = reader.OnAncestorNotFound;
  reader.OnCreateComponent = [this, oldCreate](TReader& r, const TClassInfo& cls, TComponent*& component) {
    if (rowDetailControl_ != nullptr && &cls == ClassInfoOfType(typeid(TRowDetailPanelControlEh)))
      component = rowDetailControl_;
    else if (oldCreate)
      oldCreate(r, cls, component);
  };
  reader.OnAncestorNotFound = [this, oldAncestor](TReader& r, const AnsiString& name, const TClassInfo* cls,
                                                  TComponent*& component) {
    if (rowDetailControl_ != nullptr && SameText(name, "RowDetailData"))
      component = rowDetailControl_;
    else if (oldAncestor)
      oldAncestor(r, name, cls, component);
  };
  try {
    TCustomGridEh::ReadState(reader);
  } catch (...) {
    reader.OnCreateComponent = oldCreate;
    reader.OnAncestorNotFound = oldAncestor;
    throw;
  }
  reader.OnCreateComponent = oldCreate;
  reader.OnAncestorNotFound = oldAncestor;
}

void TCustomDBGridEh::DefineProperties(TFiler& filer) {
  TCustomGridEh::DefineProperties(filer);
  // Columns made from the fields are not the grid's own: an uncustomised grid's columns are
  // written as none, which an inherited layout needs to undo its ancestor's.
  const bool customised = columns_->IsPersistent();
  bool writeColumns = customised;
  if (auto* ancestor = dynamic_cast<TCustomDBGridEh*>(filer.GetAncestor())) {
    auto* writer = dynamic_cast<TWriter*>(&filer);
    if (customised != ancestor->columns_->IsPersistent())
      writeColumns = true;
    else
      writeColumns = customised && writer != nullptr &&
                     !writer->SameCollection(CollectionAccessOf(columns_.get()),
                                             CollectionAccessOf(ancestor->columns_.get()));
  }
  filer.DefineProperty(
      "Columns", [this](TReader& reader) { reader.ReadCollection(columns_.get()); },
      [this, customised](TWriter& writer) {
        if (customised) return writer.WriteCollection(columns_.get());
        TCollectionAccess none;
        none.Count = [] { return Integer{0}; };
        writer.WriteCollection(none);
      },
      writeColumns);
  filer.DefineProperty("DesignInfoCollection", [](TReader& reader) { reader.SkipValue(); }, nullptr, false);
}

void TCustomDBGridEh::Loaded() {
  // The reference widths are the stored ones: taken before anything below can lay out, since
  // a fit by the reference widths the columns were made with would overwrite them.
  const bool fitting = autoFitColWidths_ && !(ComponentState() & csDesigning) && columns_->Count() > 0;
  if (fitting)
    for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->InitWidth = columns_->Items(i)->GetWidth();
  TCustomGridEh::Loaded();
  TDBGridOptions options = options_;
  TDBGridEhOptions optionsEh = optionsEh_;
  ReconcileColumnResize(options, optionsEh);
  options_ = options;
  optionsEh_ = optionsEh;
  TCustomGridEh::SetOptions(MapBaseOptions(options_, optionsEh_));
  if (fitting) SetScrollBars(gssNone);
  RebuildSortMarkedColumns();
  if (GetDataSource() != nullptr) sumList_->AfterOwnerLoaded();
  RequestLayout();
  LockLayout();
  UnlockLayoutDeferred();
  // Streaming kept the panel closed; in the designer an active one is open to place controls on.
  if (rowDetailPanel_->GetActive() && (ComponentState() & csDesigning)) rowDetailPanel_->SetShown(true);
}

void TCustomDBGridEh::CreateWnd() {
  LockUpdate();
  try {
    TCustomGridEh::CreateWnd();
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  savedImeMode_ = GetImeMode();
  savedImeName_ = GetImeName();
  editButtonWidth_ = GetFlat() ? DefaultFlatEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
  editButtonHeight_ = defaultDataRowHeight_ > static_cast<Integer>(std::nearbyint(1.5 * editButtonWidth_))
                          ? EditButtonHeightForWidth(editButtonWidth_, GetFlat())
                          : defaultDataRowHeight_;
  if (autoFitColWidths_ || rowPanel_) {
    RequestLayout();
  } else if (layoutLock_ == 0) {
    UpdateRowCount();
    SyncCurrentRecord();
  }
  UpdateVertScrollBar();
  if ((ComponentState() & (csDesigning | csLoading)) == csDesigning) NotifyChildrenChanged();
}

void TCustomDBGridEh::Resize() {
  TCustomGridEh::Resize();
  if (updateLock_ != 0) {
    layoutPending_ = true;
    return;
  }
  if (autoFitColWidths_)
    RequestLayout();
  else if (HandleAllocated() && layoutLock_ == 0)
    UpdateRowCount();
}

void TCustomDBGridEh::Dispatch(TMessage& m) {
  if (DispatchInputMessage(m)) return;
  if (m.Msg == WM_CHAR) return HandleGridChar(m);
  if (m.Msg == WM_VSCROLL) return WMVScroll(m);
  if (m.Msg == WM_HSCROLL) return WMHScroll(m);
  if (m.Msg == CM_MOUSEWHEEL && (WheelToOpenList(m) || WheelToFilterEditor(m))) return;
  if (m.Msg == WM_PAINT) return WMPaintEh(m);
  if (m.Msg == WM_THEMECHANGED) {
    // Whether themes are on decides the fixed cells' line colour.
    if (columns_ != nullptr) ApplyLineColors();
    return TCustomGridEh::Dispatch(m);
  }
  if (m.Msg == WM_NCPAINT) {
    TCustomGridEh::Dispatch(m);
    return PaintFlatBorder();
  }
  if (m.Msg == WM_NCCALCSIZE) {
    TCustomGridEh::Dispatch(m);
    if (!flatBorder_) return;
    RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : reinterpret_cast<RECT*>(m.LParam);
    InflateRect(r, -1, -1);
    return;
  }
  if (m.Msg == WM_TIMER && m.WParam == 1 && (rowTracking_ || cellTracking_ || mouseState_ == 2 || mouseState_ == 3))
    return DragScrollTick();
  if (m.Msg == WM_TIMER && m.WParam == 2) return EndIncSearch();
  if (panelMoving_ && m.Msg == WM_TIMER && m.WParam == 1) {
    TPoint p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    return TrackPanelColumnMove(p.x, p.y);
  }
  if (recordDragging_ && m.Msg == WM_TIMER && m.WParam == 1) {
    TPoint p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    return TrackRecordDrag(p.x, p.y);
  }
  if (recordDragging_ && m.Msg == WM_CANCELMODE) EndRecordDrag(0, 0, false);
  if (m.Msg == WM_DEFERRED_LAYOUT_EH) {
    if (TryLockLayout())
      UnlockLayout();
    else if (HandleAllocated()) {
      MSG msg;
      if (!PeekMessage(&msg, GetHandle(), WM_DEFERRED_LAYOUT_EH, WM_DEFERRED_LAYOUT_EH, PM_NOREMOVE))
        PostMessage(GetHandle(), WM_DEFERRED_LAYOUT_EH, 0, 0);
    }
    return;
  }
  TCustomGridEh::Dispatch(m);
}

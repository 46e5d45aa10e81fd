#include "grid/grid/db_lookup_grids_eh.h"

#include <algorithm>
#include <vector>

#include "grid/grid/column_drop_down_box_eh.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "platform/classes/class_registry.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/graphics/graphics_colors.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/timers.h"
#include "platform/ui/window/window.h"

namespace {

TRect GridCellRect(const TCustomGridEh* grid, Integer col, Integer row) {
  TRect rect{0, 0, 0, 0};
  grid->GetCellRect(col, row, rect);
  return rect;
}

// The timer that keeps moving the list while a held mouse is above or below it.
constexpr UINT_PTR kLookupScrollTimer = 0x4C4B;

// The last incremental-search key of any lookup grid: a pause is measured across grids.
Cardinal& LastSearchTick() {
  static Cardinal tick = 0;
  return tick;
}

AnsiString JoinLookupFieldNames(const TFieldsArrEh& fields) {
  AnsiString names;
  for (TField* field : fields) {
    if (!names.empty()) names += ";";
    names += field->GetFieldName();
  }
  return names;
}

struct LookupFlagGuard {
  bool& flag;
  bool old;
  explicit LookupFlagGuard(bool& f) : flag(f), old(f) { flag = true; }
  ~LookupFlagGuard() { flag = old; }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TLookupGridDataLinkEh

void TLookupGridDataLinkEh::ActiveChanged() {
  if (grid_ != nullptr) grid_->UpdateDataFields();
}

void TLookupGridDataLinkEh::LayoutChanged() {
  if (grid_ != nullptr) grid_->UpdateDataFields();
}

void TLookupGridDataLinkEh::RecordChanged(TField* field) {
  if (grid_ != nullptr) grid_->DataRecordChanged(field);
}

void TLookupGridDataLinkEh::FocusControl(TField** field) {
  if (grid_ == nullptr || field == nullptr || *field == nullptr) return;
  TDataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || grid_->GetDataField().empty()) return;
  TFieldsArrEh fields;
  try {
    fields = GetFieldsArrayByNames(dataSet, grid_, grid_->GetDataField());
  } catch (const Exception&) {
    return;
  }
  if (!fields.empty() && fields.front() == *field && grid_->CanFocus()) {
    *field = nullptr;
    grid_->SetFocus();
  }
}

// ---------------------------------------------------------------------------------------
// TGridColumnSpecCellEh

TGridColumnSpecCellEh::TGridColumnSpecCellEh(TColumnEh* owner) : owner_(owner), font_(std::make_unique<TFont>()) {
  font_->OnChange = [this](TObject*) {
    if (!copyingFont_) fontAssigned_ = true;
  };
}

TGridColumnSpecCellEh::~TGridColumnSpecCellEh() = default;

TSpecRowEh* TGridColumnSpecCellEh::GridSpecRow() const {
  auto* grid = dynamic_cast<TDBLookupGridEh*>(owner_ != nullptr ? owner_->OwnerGrid() : nullptr);
  return grid != nullptr ? grid->GetSpecRow() : nullptr;
}

AnsiString TGridColumnSpecCellEh::GetText() const {
  if (textAssigned_) return text_;
  TSpecRowEh* row = GridSpecRow();
  return row != nullptr ? row->CellAt(owner_->GetIndex()) : text_;
}

// Only a value that differs from the one shown marks the cell's own: setting what the
// special row already gives keeps the cell following the row (and out of stored layouts).
void TGridColumnSpecCellEh::SetText(const AnsiString& value) {
  if (value == GetText()) return;
  text_ = value;
  textAssigned_ = true;
}

TColor TGridColumnSpecCellEh::GetColor() const {
  if (colorAssigned_) return color_;
  TSpecRowEh* row = GridSpecRow();
  return row != nullptr ? row->GetColor() : color_;
}

void TGridColumnSpecCellEh::SetColor(TColor value) {
  if (value == GetColor()) return;
  color_ = value;
  colorAssigned_ = true;
}

TFont* TGridColumnSpecCellEh::GetFont() {
  if (fontAssigned_) return font_.get();
  TSpecRowEh* row = GridSpecRow();
  if (row != nullptr && row->GetFont()->GetHandle() != font_->GetHandle()) {
    LookupFlagGuard guard(copyingFont_);
    font_->Assign(row->GetFont());
  }
  return font_.get();
}

void TGridColumnSpecCellEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TGridColumnSpecCellEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  SetText(other->GetText());
  SetColor(other->GetColor());
  if (other->FontAssigned()) SetFont(other->GetFont());
}

TPersistent* TGridColumnSpecCellEh::GetOwner() { return owner_; }

// ---------------------------------------------------------------------------------------
// TDBLookupGridColumnEh

TDBLookupGridColumnEh::TDBLookupGridColumnEh(TCollection* collection)
    : TDBGridColumnEh(collection), specCell_(std::make_unique<TGridColumnSpecCellEh>(this)) {}

TDBLookupGridColumnEh::~TDBLookupGridColumnEh() = default;

void TDBLookupGridColumnEh::SetWidth(Integer value) {
  const bool stored = Stored;
  Stored = true;
  try {
    TDBGridColumnEh::SetWidth(value);
  } catch (...) {
    Stored = stored;
    throw;
  }
  Stored = stored;
}

void TDBLookupGridColumnEh::SetIndex(Integer value) {
  auto* grid = dynamic_cast<TDBLookupGridEh*>(OwnerGrid());
  const Integer from = GetIndex();
  TCollection* columns = GetCollection();
  // The layout placing its generated columns in ListField order moves nothing of the list.
  if (grid == nullptr || grid->LayoutRunning() || !grid->GetDataLink()->Active() || from < 0 || value == from ||
      value < 0 || value >= columns->Count())
    return TDBGridColumnEh::SetIndex(value);
  // The special row keeps its texts by position: move the moved column's one along.
  auto moveSpecRowCells = [&] {
    TSpecRowEh* row = grid->GetSpecRow();
    std::vector<AnsiString> cells;
    for (Integer i = 0; i < columns->Count(); ++i) cells.push_back(row->CellAt(i));
    AnsiString moved = cells[static_cast<size_t>(from)];
    cells.erase(cells.begin() + from);
    cells.insert(cells.begin() + value, moved);
    AnsiString text;
    for (size_t i = 0; i < cells.size(); ++i) text += (i == 0 ? "" : ";") + cells[i];
    row->SetCellsText(text);
  };
  if (!IsDefaultColumn()) {
    moveSpecRowCells();
    return TDBGridColumnEh::SetIndex(value);
  }
  grid->LockLayout();
  try {
    const Integer listIndex = grid->GetListFieldIndex();
    if (listIndex == from)
      grid->SetListFieldIndex(value);
    else if (from < listIndex && listIndex <= value)
      grid->SetListFieldIndex(listIndex - 1);
    else if (value <= listIndex && listIndex < from)
      grid->SetListFieldIndex(listIndex + 1);
    moveSpecRowCells();
    // Moving a generated column must not make the grid's columns stored ones.
    Stored = true;
    try {
      TDBGridColumnEh::SetIndex(value);
    } catch (...) {
      Stored = false;
      throw;
    }
    Stored = false;
    // The generated columns are rebuilt from ListField: it takes the new order. Once the
    // layout runs this column may be gone, so nothing of it is touched after SetListField.
    AnsiString names;
    for (Integer i = 0; i < columns->Count(); ++i) {
      if (i > 0) names += ";";
      names += static_cast<TColumnEh*>(columns->Items(i))->GetFieldName();
    }
    grid->SetListField(names);
  } catch (...) {
    grid->UnlockLayout();
    throw;
  }
  grid->UnlockLayout();
}

// ---------------------------------------------------------------------------------------
// TDBLookupGridEh: construction and properties

TDBLookupGridEh::TDBLookupGridEh(TComponent* owner) : TDBLookupGridEh(owner, LookupCreation()) {}

TDBLookupGridEh::TDBLookupGridEh(TComponent* owner, const TLookupCreationEh& creation)
    : TCustomDBGridEh(owner, creation) {
  SetParentColor(false);
  lookupSource_ = std::make_unique<TDataSource>(nullptr);
  boundLink_ = std::make_unique<TLookupGridDataLinkEh>(this);
  specRow_ = std::make_unique<TSpecRowEh>(this);
  specRow_->OnChanged = [this](TObject* sender) { SpecRowChanged(sender); };
  SetOptions(dgColLines | dgRowSelect);
  SetOptionsEh(GetOptionsEh() | dghTraceColSizing);
  SetVertScrollTracking(true);
  GetHorzScrollBar()->SetTracking(true);
  SetFlat(true);
  SetDrawMemoText(true);
  SetTabStop(false);
  SetVTitleMargin(5);
}

TDBLookupGridEh::~TDBLookupGridEh() {
  Destroying();
  boundLink_->Detach();
  boundLink_->SetDataSource(nullptr);
  // The list link may hang on the internal source, which goes before the base grid.
  TCustomDBGridEh::SetDataSource(nullptr);
}

std::unique_ptr<TDBGridColumnsEh> TDBLookupGridEh::TLookupCreationEh::CreateColumns(TCustomDBGridEh* grid) const {
  return std::make_unique<TDBGridColumnsEh>(grid, ItemClassOf<TDBLookupGridColumnEh>());
}

std::unique_ptr<TColumnDefValuesEh> TDBLookupGridEh::TLookupCreationEh::CreateColumnDefValues(
    TCustomDBGridEh* grid) const {
  return std::make_unique<TDBLookupGridColumnDefValuesEh>(grid);
}

const TDBLookupGridEh::TLookupCreationEh& TDBLookupGridEh::LookupCreation() {
  static const TLookupCreationEh creation;
  return creation;
}

TDataSet* TDBLookupGridEh::ListDataSet() const { return GetDataLink()->GetDataSet(); }
TDataSet* TDBLookupGridEh::BoundDataSet() const { return boundLink_->GetDataSet(); }

void TDBLookupGridEh::SetDataSource(TDataSource* value) {
  if (value == boundLink_->GetDataSource()) return;
  boundLink_->SetDataSource(value);
  if (value != nullptr) value->FreeNotification(this);
}

void TDBLookupGridEh::SetDataField(const AnsiString& value) {
  if (value == dataFieldNames_) return;
  dataFieldNames_ = value;
  UpdateDataFields();
}

void TDBLookupGridEh::SetListSource(TDataSource* value) {
  CheckNotLookup();
  TCustomDBGridEh::SetDataSource(value);
}

void TDBLookupGridEh::SetKeyField(const AnsiString& value) {
  CheckNotLookup();
  if (value == keyFieldNames_) return;
  keyFieldNames_ = value;
  UpdateListFields();
  // The generated columns show the list fields: an open list lays them out anew.
  if (GetDataLink()->Active()) RequestLayout();
  UpdateLayoutHeight();
}

void TDBLookupGridEh::SetListField(const AnsiString& value) {
  if (value == listFieldNames_) return;
  listFieldNames_ = value;
  UpdateListFields();
  if (GetDataLink()->Active()) RequestLayout();
  UpdateLayoutHeight();
}

void TDBLookupGridEh::SetKeyValue(const Variant& value) {
  if (VariantsEqual(keyValue_, value)) return;
  keyValue_ = value;
  KeyValueChanged();
}

// Data links here never have a data source fixed by a container, so the lookup field is the
// only owner of these properties to refuse for.
void TDBLookupGridEh::CheckNotLookup() {
  // The platform's data links have no data source fixed by a control grid (there is no such
  // grid here), so the second refusal of this check never applies.
  if (lookupMode_) DatabaseError("Property already defined by lookup field", this);
}

void TDBLookupGridEh::CheckNotCircular() {
  TDataSet* list = ListDataSet();
  if (GetDataLink()->Active() && list != nullptr && list->IsLinkedTo(boundLink_->GetDataSource()))
    DatabaseError("Circular datalinks are not allowed", this);
}

void TDBLookupGridEh::Notification(TComponent* component, TOperation operation) {
  TCustomDBGridEh::Notification(component, operation);
  if (operation == opRemove && boundLink_ != nullptr && component == boundLink_->GetDataSource())
    SetDataSource(nullptr);
}

void TDBLookupGridEh::SetLookupOptions(TDBLookupGridEhOptions value) {
  lookupOptions_ = value;
  TDBGridOptions options = GetOptions();
  auto map = [&](TDBLookupGridEhOptions from, TDBGridOptions to) {
    options = (value & from) ? (options | to) : (options & ~to);
  };
  map(dlgColumnResizeEh, dgColumnResize);
  map(dlgColLinesEh, dgColLines);
  map(dlgRowLinesEh, dgRowLines);
  SetOptions(options);
  TDBGridEhOptions optionsEh = GetOptionsEh();
  optionsEh = (value & dlgAutoSortMarkingEh) ? (optionsEh | dghAutoSortMarking) : (optionsEh & ~dghAutoSortMarking);
  optionsEh = (value & dlgMultiSortMarkingEh) ? (optionsEh | dghMultiSortMarking) : (optionsEh & ~dghMultiSortMarking);
  SetOptionsEh(optionsEh);
}

// ---------------------------------------------------------------------------------------
// Height and widths

Integer TDBLookupGridEh::GetBorderHeight() { return HandleAllocated() ? GetHeight() - GetClientHeight() : 0; }

Integer TDBLookupGridEh::GetSpecRowHeight() {
  return GetDefaultDataRowHeight() + ((GetOptions() & dgRowLines) ? GetLineWidth() : 0);
}

Integer TDBLookupGridEh::GetDataRowHeightEh() {
  return GetDefaultDataRowHeight() + ((GetOptions() & dgRowLines) ? GetLineWidth() : 0);
}

void TDBLookupGridEh::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (sizing_ || (ComponentState() & csLoading) || specRow_ == nullptr) {
    TCustomDBGridEh::SetBounds(left, top, width, height);
    return;
  }
  LookupFlagGuard guard(sizing_);
  specRowSpace_ = specRow_->GetVisible() ? GetSpecRowHeight() : 0;
  const Integer rowLine = (GetOptions() & dgRowLines) ? GetLineWidth() : 0;
  // Each data row brings its own line; the one line more is the titles' (or the top's). It
  // is taken off before counting rows, or a height one row short would grow to that row.
  const Integer titles = GetShowTitles() ? GetTitleRowHeight() : 0;
  const Integer rowHeight = std::max<Integer>(GetDataRowHeightEh(), 1);
  const Integer border = GetBorderHeight();
  visibleRows_ = std::max<Integer>(1, (height - border - titles - specRowSpace_ - rowLine) / rowHeight);
  height = titles + border + rowHeight * visibleRows_ + specRowSpace_ + rowLine;
  TCustomDBGridEh::SetBounds(left, top, width, height);
}

void TDBLookupGridEh::SetVisibleRows(Integer value) {
  value = std::clamp<Integer>(value, 1, 100);
  specRowSpace_ = specRow_->GetVisible() ? GetSpecRowHeight() : 0;
  const Integer rowLine = (GetOptions() & dgRowLines) ? GetLineWidth() : 0;
  const Integer titles = GetShowTitles() ? GetTitleRowHeight() : 0;
  visibleRows_ = value;
  SetHeight(titles + rowLine + value * GetDefaultDataRowHeight() + value * rowLine + GetBorderHeight() +
            specRowSpace_);
}

void TDBLookupGridEh::SetShowTitles(bool value) {
  if (value == GetShowTitles()) return;
  SetOptions(value ? (GetOptions() | dgTitles) : (GetOptions() & ~dgTitles));
  SetVisibleRows(visibleRows_);
}

void TDBLookupGridEh::SetUseMultiTitleEh(bool value) {
  SetUseMultiTitle(value);
  SetVisibleRows(visibleRows_);
}

void TDBLookupGridEh::SetFitColumnsToWidth(bool value) {
  if (value == fitColumnsToWidth_) return;
  fitColumnsToWidth_ = value;
  GetHorzScrollBar()->SetVisible(!value);
  SetVisibleRows(visibleRows_);
  UpdateVertScrollBar();
  UpdateLayoutHeight();
}

Integer TDBLookupGridEh::GetColumnsWidth() {
  Integer width = 0;
  const bool lines = (GetOptions() & dgColLines) != 0;
  for (Integer i = 0; i < GetColumns()->Count(); ++i) {
    TColumnEh* column = GetColumns()->Items(i);
    if (column->GetVisible()) width += column->GetWidth();
    if (lines) width += GetLineWidth();
  }
  return width;
}

void TDBLookupGridEh::GetDataRect(TRect& rect) {
  const Integer top = specRow_->GetVisible() ? SpecGridRow() : TopDataRow();
  Integer bottom = std::min<Integer>(visibleRows_, GetRowCount() - 1);
  if (GetFooterRowCount() > 0) bottom = std::max<Integer>(visibleRows_ - GetFooterRowCount() - 2, top);
  const TRect first = GridCellRect(this, IndicatorOffset(), top);
  const TRect last = GridCellRect(this, GetColCount() - 1, std::max(bottom, top));
  rect = TRect{first.left, first.top, last.right, last.bottom};
}

void TDBLookupGridEh::UpdateLayoutHeight() {
  if (layoutLock_ > 0) return;
  ++layoutLock_;
  struct Unlock {
    Integer& n;
    ~Unlock() { --n; }
  } unlock{layoutLock_};
  if (fitColumnsToWidth_) FitColumnsOnce();
  SetVisibleRows(visibleRows_);
}

void TDBLookupGridEh::FitColumnsOnce() {
  // Fit once, keep the fitted widths as the columns' own, and stop fitting (the grid's own
  // auto-fit setting would change the scroll bars, and so recreate the window, on every size).
  FitColumnsToClientOnce();
}

void TDBLookupGridEh::ColWidthsChangedNotify() {
  TCustomDBGridEh::ColWidthsChangedNotify();
  if (!fitColumnsToWidth_ || layoutLock_ > 0 || !HandleAllocated()) return;
  ++layoutLock_;
  SetClientWidth(GetColumnsWidth());
  for (Integer i = 0; i < GetColumns()->Count(); ++i) {
    TColumnEh* column = GetColumns()->Items(i);
    column->InitWidth = column->GetWidth();
  }
  --layoutLock_;
}

void TDBLookupGridEh::Resize() {
  if (fitColumnsToWidth_ && layoutLock_ == 0) {
    ++layoutLock_;
    try {
      FitColumnsOnce();
    } catch (...) {
      --layoutLock_;
      throw;
    }
    --layoutLock_;
  }
  TCustomDBGridEh::Resize();
}

void TDBLookupGridEh::CreateWnd() {
  TCustomDBGridEh::CreateWnd();
  SetVisibleRows(visibleRows_);
}

// ---------------------------------------------------------------------------------------
// Fields of both data sets

void TDBLookupGridEh::UpdateDataFields() {
  dataKeyFieldNames_.clear();
  dataFields_.clear();
  dataKeyFields_.clear();
  TDataSet* bound = BoundDataSet();
  if (boundLink_->Active() && bound != nullptr && !dataFieldNames_.empty()) {
    CheckNotCircular();
    dataFields_ = GetFieldsArrayByNames(bound, this, dataFieldNames_);
    if (dataFields_.size() == 1 && dataFields_.front()->GetFieldKind() == fkLookup)
      dataKeyFields_ = GetFieldsArrayByNames(bound, this, dataFields_.front()->KeyFields);
    else
      dataKeyFields_ = dataFields_;
    dataKeyFieldNames_ = JoinLookupFieldNames(dataKeyFields_);
  }
  SetLookupMode(dataFields_.size() == 1 && dataFields_.front()->GetFieldKind() == fkLookup);
  DataRecordChanged(nullptr);
}

void TDBLookupGridEh::SetLookupMode(bool value) {
  if (value) {
    TField* field = dataFields_.front();
    lookupMode_ = true;
    lookupSource_->SetDataSet(field->GetLookupDataSet());
    keyFieldNames_ = field->LookupKeyFields;
    if (TCustomDBGridEh::GetDataSource() != lookupSource_.get())
      TCustomDBGridEh::SetDataSource(lookupSource_.get());
    else
      UpdateListFields();
  } else if (lookupMode_) {
    lookupMode_ = false;
    TCustomDBGridEh::SetDataSource(nullptr);
    keyFieldNames_.clear();
    lookupSource_->SetDataSet(nullptr);
    dataKeyFields_ = dataFields_;
  }
}

void TDBLookupGridEh::DataRecordChanged(TField* field) {
  if (field != nullptr && std::find(dataKeyFields_.begin(), dataKeyFields_.end(), field) == dataKeyFields_.end())
    return;
  TDataSet* bound = BoundDataSet();
  if (dataKeyFields_.empty() || bound == nullptr)
    SetKeyValue(Null());
  else
    SetKeyValue(bound->GetFieldValues(dataKeyFieldNames_));
}

void TDBLookupGridEh::UpdateListFields() {
  listActive_ = false;
  listField_ = nullptr;
  listFields_.clear();
  auto finish = [this] {
    if (listActive_)
      KeyValueChanged();
    else
      ListDataChanged();
  };
  try {
    TDataSet* list = ListDataSet();
    if (GetDataLink()->Active() && list != nullptr && !keyFieldNames_.empty()) {
      CheckNotCircular();
      listKeyFields_ = GetFieldsArrayByNames(list, this, keyFieldNames_);
      try {
        FindFieldsByNames(&listFields_, list, this, listFieldNames_);
      } catch (const Exception&) {
        listFields_.clear();
        DatabaseError(Format("Field '%s' not found", {listFieldNames_}), this);
      }
      if (lookupMode_) {
        TField* result = list->FindField(dataFields_.front()->LookupResultField);
        if (result != nullptr && std::find(listFields_.begin(), listFields_.end(), result) == listFields_.end())
          listFields_.insert(listFields_.begin(), result);
        listField_ = result;
      } else {
        if (listFields_.empty()) listFields_.assign(listKeyFields_.begin(), listKeyFields_.end());
        if (!listFields_.empty())
          listField_ = listFieldIndex_ >= 0 && listFieldIndex_ < static_cast<Integer>(listFields_.size())
                           ? listFields_[static_cast<size_t>(listFieldIndex_)]
                           : listFields_.front();
      }
      listActive_ = true;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TDBLookupGridEh::BuildFieldMap() {
  if (GetColumns()->IsPersistent() || listFields_.empty()) {
    TCustomDBGridEh::BuildFieldMap();
    return;
  }
  GetDataLink()->SetSparseMap(false);
  for (TField* field : listFields_) GetDataLink()->MapField(field->GetFieldName());
}

void TDBLookupGridEh::CollectFields(std::vector<TField*>& list) {
  list.insert(list.end(), listFields_.begin(), listFields_.end());
}

// ---------------------------------------------------------------------------------------
// The selection

bool TDBLookupGridEh::CanModifyKey() {
  if (!listActive_ || boundLink_->GetReadOnly()) return false;
  if (boundLink_->GetDataSource() == nullptr) return true;
  if (dataKeyFields_.empty()) return false;
  for (TField* field : dataKeyFields_)
    if (!field->CanModify()) return false;
  return true;
}

bool TDBLookupGridEh::CanLocateKey(const AnsiString&, const Variant&) { return true; }

bool TDBLookupGridEh::LocateKey() {
  TDataSet* list = ListDataSet();
  if (VarIsNull(keyValue_) || VarIsEmpty(keyValue_) || list == nullptr || !list->GetActive() ||
      !CanLocateKey(keyFieldNames_, keyValue_))
    return false;
  try {
    const Variant kept = keyValue_;
    if (!list->Locate(keyFieldNames_, keyValue_, 0)) return false;
    keyValue_ = kept;
    return true;
  } catch (...) {
    return false;
  }
}

bool TDBLookupGridEh::ActiveRecordHasKey() {
  TDataSet* list = ListDataSet();
  if (VarIsNull(keyValue_) || list == nullptr || !list->GetActive() || keyFieldNames_.empty()) return false;
  try {
    return VariantsEqual(list->GetFieldValues(keyFieldNames_), keyValue_);
  } catch (...) {
    return false;
  }
}

void TDBLookupGridEh::KeyValueChanged() {
  bool found = false;
  if (specRow_->GetVisible()) {
    specRow_->Selected = VariantsEqual(keyValue_, specRow_->GetValue());
    if (!selectingFromList_ && !specRow_->Selected && specRow_->GetShowIfNotInKeyList()) {
      if (LocateKey()) {
        found = true;
        ListDataChanged();
      } else {
        specRow_->Selected = true;
      }
    }
  } else {
    specRow_->Selected = false;
  }
  if (listActive_ && !selectingFromList_ && !found) {
    if (LocateKey()) {
      found = true;
      ListDataChanged();
    } else if (specRow_->Selected) {
      ListDataChanged();
    } else if (TDataSet* list = ListDataSet()) {
      list->First();
    }
  }
  if (selectingFromList_) found = ActiveRecordHasKey();
  // A key missing from the list shows no text: the list's first record is not the choice.
  if (specRow_->GetVisible() && specRow_->Selected)
    displayText_ = specRow_->CellAt(listFieldIndex_);
  else if (listField_ != nullptr && found)
    displayText_ = listField_->GetDisplayText();
  else
    displayText_.clear();
  SyncCurrentRecord();
  if (HandleAllocated()) Invalidate();
}

void TDBLookupGridEh::ListDataChanged() {
  if (!HandleAllocated()) return;
  UpdateVertScrollBar();
  Invalidate();
}

void TDBLookupGridEh::SelectKeyValue(const Variant& value) {
  TDataSet* bound = BoundDataSet();
  if (dataKeyFields_.empty() || bound == nullptr) {
    SetKeyValue(value);
  } else if (boundLink_->Edit()) {
    AssignDataSetFieldValues(bound, dataKeyFieldNames_, value);
  }
  SyncCurrentRecord();
  if (HandleAllocated()) Invalidate();
  if (OnClick) OnClick(this);
}

void TDBLookupGridEh::SelectCurrent() {
  TDataSet* list = ListDataSet();
  if (list == nullptr || !list->GetActive() || keyFieldNames_.empty() || list->IsEmpty()) return;
  LookupFlagGuard guard(selectingFromList_);
  const Variant value = list->GetFieldValues(keyFieldNames_);
  if (!VariantsEqual(value, keyValue_)) SelectKeyValue(value);
}

void TDBLookupGridEh::SelectSpecRow() {
  {
    LookupFlagGuard guard(selectingFromList_);
    if (!VariantsEqual(specRow_->GetValue(), keyValue_)) SelectKeyValue(specRow_->GetValue());
  }
  specRow_->Selected = true;
  displayText_ = specRow_->CellAt(listFieldIndex_);
  if (HandleAllocated()) Invalidate();
}

Integer TDBLookupGridEh::SpecGridRow() const {
  return specRow_ != nullptr && specRow_->GetVisible() ? TopDataRow() - 1 : -1;
}

bool TDBLookupGridEh::IsOverSpecRow(Integer y) const {
  const Integer row = SpecGridRow();
  if (row < 0) return false;
  const TRect r = GridCellRect(this, 0, row);
  return y >= r.top && y < r.bottom;
}

bool TDBLookupGridEh::IsOverDataCell(Integer x, Integer y) {
  if (!GetDataLink()->Active()) return false;
  const TGridCoord cell = HitTestCell(x, y);
  return cell.X >= IndicatorOffset() && cell.X < GetColCount() && cell.Y >= TopDataRow() && cell.Y < GetRowCount();
}

void TDBLookupGridEh::SelectAt(Integer x, Integer y) {
  if (SpecGridRow() >= 0) {
    const TRect r = GridCellRect(this, 0, SpecGridRow());
    if (y < r.top) return;
    if (y < r.bottom) return SelectSpecRow();
  } else if (GetShowTitles() && y < GridCellRect(this, 0, 0).bottom) {
    return;
  }
  TDataSet* list = ListDataSet();
  if (list == nullptr || !GetDataLink()->Active()) return;
  y = std::min<Integer>(y, GetClientHeight() - 1);
  const TGridCoord cell = HitTestCell(x, y);
  if (cell.X < IndicatorOffset() || cell.X >= GetColCount() || cell.Y < TopDataRow() || cell.Y >= GetRowCount()) return;
  const Integer distance = cell.Y - TopDataRow() - GetDataLink()->GetActiveRecord();
  if (distance != 0) list->MoveBy(distance);
  SelectCurrent();
}

void TDBLookupGridEh::SpecRowChanged(TObject*) {
  if (ComponentState() & csLoading) return;
  // A shown or hidden special row changes the rows above the data.
  if (HandleAllocated()) {
    RequestLayout();
    SetVisibleRows(visibleRows_);
  }
  Invalidate();
}

// ---------------------------------------------------------------------------------------
// Data grid hooks

Integer TDBLookupGridEh::FilterRowCount() const {
  return TCustomDBGridEh::FilterRowCount() + (specRow_ != nullptr && specRow_->GetVisible() ? 1 : 0);
}

void TDBLookupGridEh::LinkActiveChanged(bool active) {
  if (ComponentState() & csDestroying) return;
  UpdateListFields();
  TCustomDBGridEh::LinkActiveChanged(active);
  UpdateLayoutHeight();
}

void TDBLookupGridEh::SyncCurrentRecord() {
  TCustomDBGridEh::SyncCurrentRecord();
  keyRowShown_ = false;
  TGridDataLinkEh* link = GetDataLink();
  if (!link->Active() || !HandleAllocated() || (ComponentState() & csLoading)) return;
  // The current row is the key's record wherever the list itself stands (a wheel or the
  // scroll bar moves the list without changing the choice), as long as the key is shown.
  const Integer active = link->GetActiveRecord();
  Integer found = -1;
  for (Integer i = 0; i < link->RecordCount() && found < 0; ++i) {
    link->SetActiveRecord(i);
    if (ActiveRecordHasKey()) found = i;
  }
  link->SetActiveRecord(active);
  if (found < 0) return;
  const Integer row = found + TopDataRow();
  if (row >= GetRowCount()) return;
  if (row != GetRow()) MoveCurrentRowTo(row);
  keyRowShown_ = true;
}

void TDBLookupGridEh::RecordsScrolled(Integer distance) {
  TCustomDBGridEh::RecordsScrolled(distance);
  ListDataChanged();
}

void TDBLookupGridEh::ReactToDataChange() {
  TCustomDBGridEh::ReactToDataChange();
  ListDataChanged();
}

bool TDBLookupGridEh::GetDataCellSelectionColors(Integer, Integer, Integer, Integer, TFont* font, TColor& background,
                                                 TGridDrawState& state) {
  if (LayoutLockCount() > 0 || !GetDataLink()->Active() || !ActiveRecordHasKey()) return false;
  background = clHighlight;
  font->SetColor(clHighlightText);
  state |= gdSelected;
  return true;
}

void TDBLookupGridEh::PaintTitleCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                                     TGridDrawState state, TCellAreaTypeEh type) {
  if (type.Vert == cavFilter && row == SpecGridRow()) return DrawSpecialRowCell(col, areaCol, rect);
  TCustomDBGridEh::PaintTitleCell(col, row, areaCol, areaRow, rect, state, type);
}

void TDBLookupGridEh::DrawSpecialRowCell(Integer col, Integer areaCol, const TRect& rect) {
  TCanvas* canvas = GetCanvas();
  TColumnEh* column = areaCol >= 0 && areaCol < GetColumns()->Count() ? GetColumns()->Items(areaCol) : nullptr;
  auto* lookupColumn = dynamic_cast<TDBLookupGridColumnEh*>(column);
  canvas->SetFont(lookupColumn != nullptr ? lookupColumn->GetSpecCell()->GetFont() : specRow_->GetFont());
  TColor background = lookupColumn != nullptr ? lookupColumn->GetSpecCell()->GetColor() : specRow_->GetColor();
  const bool selected = specRow_->Selected;
  if (selected) {
    background = clHighlight;
    canvas->GetFont()->SetColor(clHighlightText);
  }
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(background);
  const AnsiString text = lookupColumn != nullptr ? lookupColumn->GetSpecCell()->GetText() : specRow_->CellAt(areaCol);
  if (column == nullptr) {
    canvas->FillRect(rect);
  } else {
    TAlignment alignment = column->GetAlignment();
    if (UseRightToLeftAlignment()) {
      if (alignment == taLeftJustify)
        alignment = taRightJustify;
      else if (alignment == taRightJustify)
        alignment = taLeftJustify;
    }
    WriteCellText(column, rect, true, 2, 2, text, alignment, tlTop, false, false, 0, 0);
  }
  if (selected && col == GetColCount() - 1) {
    // The focus rectangle goes around the whole row, drawn once with its last cell.
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetFont()->SetColor(GetFont()->GetColor());
    const TRect first = GridCellRect(this, IndicatorOffset(), SpecGridRow());
    canvas->DrawFocusRect(TRect{std::min(first.left, rect.left), rect.top, rect.right, rect.bottom});
  }
}

// ---------------------------------------------------------------------------------------
// Keys

void TDBLookupGridEh::MoveList(Integer distance, bool toFirst, bool toLast) {
  TDataSet* list = ListDataSet();
  if (list == nullptr || !list->GetActive() || !listActive_) return;
  const bool specVisible = specRow_->GetVisible();
  if (toFirst) {
    list->First();
  } else if (toLast) {
    list->Last();
  } else if (specVisible && specRow_->Selected) {
    // From the special row only downward moves lead into the list, starting at its top.
    list->First();
    if (distance <= 0) return;
    if (distance > 1) list->MoveBy(distance - 1);
  } else {
    if (!ActiveRecordHasKey()) {
      // Bring the list to the key's record: in the buffer, or else where the key leads.
      bool found = false;
      TGridDataLinkEh* link = GetDataLink();
      const Integer active = link->GetActiveRecord();
      for (Integer i = 0; i < link->RecordCount() && !found; ++i) {
        link->SetActiveRecord(i);
        found = ActiveRecordHasKey();
      }
      if (found) {
        const Integer at = link->GetActiveRecord();
        link->SetActiveRecord(active);
        list->MoveBy(at - active);
      } else {
        link->SetActiveRecord(active);
        KeyValueChanged();
        distance = 0;
      }
    }
    if (distance < 0 && specVisible) {
      // Up from the first record reaches the special row, and the move ends there: ending
      // it with the list's current record would take the choice straight back to the first.
      if (list->MoveBy(-1) == 0) {
        SelectSpecRow();
        list->First();
        return;
      }
      list->MoveBy(1);
    }
    if (distance != 0) list->MoveBy(distance);
  }
  SelectCurrent();
}

void TDBLookupGridEh::KeyDown(Word& key, TShiftState shift) {
  if (CanModifyKey()) {
    const Integer rows = std::max<Integer>(DataRowCount(), 1);
    const bool sideways = fitColumnsToWidth_ || !GetHorzScrollBar()->IsShown();
    Integer distance = 0;
    bool first = false, last = false, handled = true;
    switch (key) {
      case VK_PRIOR: distance = 1 - rows; break;
      case VK_NEXT: distance = rows - 1; break;
      case VK_END: last = true; break;
      case VK_HOME: first = true; break;
      case VK_UP: distance = -1; break;
      case VK_DOWN: distance = 1; break;
      case VK_LEFT: handled = sideways; distance = -1; break;
      case VK_RIGHT: handled = sideways; distance = 1; break;
      default: handled = false;
    }
    if (handled) {
      searchText_.clear();
      MoveList(distance, first, last);
      key = 0;
      return;
    }
  }
  TCustomDBGridEh::KeyDown(key, shift);
}

void TDBLookupGridEh::KeyPress(char& key) {
  const auto ch = static_cast<unsigned char>(key);
  if (ch == 8 || ch == 27 || ch >= 32) {
    ProcessSearchKey(key);
    key = 0;
    return;
  }
  TCustomDBGridEh::KeyPress(key);
}

void TDBLookupGridEh::ProcessSearchKey(char ch) {
  if (listField_ == nullptr) return;
  const TFieldKind kind = listField_->GetFieldKind();
  const TFieldType type = listField_->GetDataType();
  if ((kind != fkData && kind != fkLookup) || (type != ftString && type != ftWideString)) return;
  const auto code = static_cast<unsigned char>(ch);
  if (code == 8 || code == 27) {
    searchText_.clear();
    return;
  }
  if (code < 32 || !CanModifyKey()) return;
  const Cardinal now = GetTickCount();
  if (now - LastSearchTick() > kLookupSearchPause) searchText_.clear();
  LastSearchTick() = now;
  AnsiString typed(1, ch);
  if (IsLeadByte(ch) && HandleAllocated()) {
    // The trail byte waits as the next character message. Lead and trail byte join the
    // search text together and only when the record is found, so a miss never leaves half
    // a character at the end of the text that the next key would search with.
    MSG next;
    if (PeekMessage(&next, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE)) {
      if (next.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(next.wParam));
        return;
      }
      typed += static_cast<char>(next.wParam);
    }
  }
  if (searchText_.size() >= 32) return;
  TDataSet* list = ListDataSet();
  if (list == nullptr) return;
  try {
    if (list->Locate(listField_->GetFieldName(), Variant(searchText_ + typed), loCaseInsensitive | loPartialKey)) {
      SelectKeyValue(list->GetFieldValues(keyFieldNames_));
      searchText_ += typed;
    }
  } catch (const Exception&) {
    searchText_ += typed;
  }
}

// ---------------------------------------------------------------------------------------
// Mouse

void TDBLookupGridEh::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!IsOverDataCell(x, y) && !IsOverSpecRow(y)) {
    // Also in a drop-down list: its window cannot take the focus, so the data grid's press
    // leaves the focus with the editor.
    TCustomDBGridEh::MouseDown(button, shift, x, y);
    return;
  }
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  if (button != mbLeft) return;
  searchText_.clear();
  if (!dropDownMode_) {
    if (CanFocus() && !Focused()) SetFocus();
    if (!Focused()) return;
  }
  if (!CanModifyKey()) return;
  if (shift & ssDouble) {
    if (keyRowShown_ && OnDblClick) OnDblClick(this);
    return;
  }
  tracking_ = true;
  mouseY_ = y;
  SelectAt(x, y);
}

void TDBLookupGridEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (!tracking_) {
    TCustomDBGridEh::MouseMove(shift, x, y);
    return;
  }
  SelectAt(x, y);
  mouseY_ = y;
  DragAutoScrollTick();
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TDBLookupGridEh::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!tracking_) {
    TCustomDBGridEh::MouseUp(button, shift, x, y);
    return;
  }
  StopTracking();
  SelectAt(x, y);
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TDBLookupGridEh::StopTracking() {
  tracking_ = false;
  if (HandleAllocated()) ::KillTimer(GetHandle(), kLookupScrollTimer);
}

void TDBLookupGridEh::DragAutoScrollTick() {
  TDataSet* list = ListDataSet();
  if (list == nullptr || !GetDataLink()->Active()) return;
  Integer distance = 0;
  if (mouseY_ < 0) {
    distance = -mouseY_;
    if (list->MoveBy(-1) != 0)
      SelectCurrent();
    else if (specRow_->GetVisible())
      SelectSpecRow();
  } else if (mouseY_ >= GetClientHeight()) {
    distance = mouseY_ - GetClientHeight() + 1;
    if (list->MoveBy(1) != 0) SelectCurrent();
  }
  if (!HandleAllocated()) return;
  // The farther the mouse, the faster the list moves.
  if (distance > 0 && tracking_)
    ::SetTimer(GetHandle(), kLookupScrollTimer, static_cast<UINT>(std::max<Integer>(0, 200 - 15 * distance)), nullptr);
  else
    ::KillTimer(GetHandle(), kLookupScrollTimer);
}

// No data set here offers the grid library's memory-table interface, so the list always
// pages itself (and LocateKey, ListDataChanged and the scroll bar work from the link's buffer).
bool TDBLookupGridEh::DoMouseWheel(TShiftState, Integer wheelDelta, TPoint) {
  TGridDataLinkEh* link = GetDataLink();
  TDataSet* list = ListDataSet();
  if (link->Active() && list != nullptr) {
    // The list pages past what is shown without changing the choice.
    if (wheelDelta < 0)
      list->MoveBy(link->RecordCount() - link->GetActiveRecord());
    else
      list->MoveBy(-link->GetActiveRecord() - 1);
  }
  return true;
}

void TDBLookupGridEh::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case WM_VSCROLL:
      ListScrollMessage(m);
      return;
    case WM_SETCURSOR:
      // The special row has no sizing zones or selection cursors: the control's own cursor.
      if (LOWORD(m.LParam) == HTCLIENT && IsOverSpecRow(GetNCHitPoint().y)) {
        TCustomControl::Dispatch(m);
        return;
      }
      TCustomDBGridEh::Dispatch(m);
      return;
    case CM_HINTSHOW:
      // A list shows the grid's own Hint, not the data grid's title and cell tooltips.
      TCustomGridEh::Dispatch(m);
      return;
    case WM_TIMER:
      if (m.WParam == kLookupScrollTimer) {
        if (tracking_)
          DragAutoScrollTick();
        else
          ::KillTimer(GetHandle(), kLookupScrollTimer);
        return;
      }
      TCustomDBGridEh::Dispatch(m);
      return;
    case WM_SETFOCUS:
      searchText_.clear();
      gridFocused_ = true;
      TCustomDBGridEh::Dispatch(m);
      Invalidate();
      return;
    case WM_KILLFOCUS:
      gridFocused_ = false;
      TCustomDBGridEh::Dispatch(m);
      Invalidate();
      return;
    default:
      TCustomDBGridEh::Dispatch(m);
  }
}

// ---------------------------------------------------------------------------------------
// Layouts


namespace {

const TEnumInfo& LookupGridOptionNames() {
  static const TEnumInfo info = TEnumInfo::Flags(
      {"dlgColumnResizeEh", "dlgColLinesEh", "dlgRowLinesEh", "dlgAutoSortMarkingEh", "dlgMultiSortMarkingEh"});
  return info;
}

template <class T>
void RegisterLookupGridProperties(TClassBuilder<T> b) {
  b.Property("DataSource", &T::GetDataSource, &T::SetDataSource)
      .Property("DataField", &T::GetDataField, &T::SetDataField)
      .Property("ListSource", &T::GetListSource, &T::SetListSource)
      .Property("KeyField", &T::GetKeyField, &T::SetKeyField)
      .Property("ListField", &T::GetListField, &T::SetListField)
      .Property("ListFieldIndex", &T::GetListFieldIndex, &T::SetListFieldIndex, 0)
      .Set("Options", &T::GetLookupOptions, &T::SetLookupOptions, LookupGridOptionNames(),
           TDBLookupGridEhOptions{dlgColLinesEh})
      .Property("ShowTitles", &T::GetShowTitles, &T::SetShowTitles, false)
      .Property("FitColumnsToWidth", &T::GetFitColumnsToWidth, &T::SetFitColumnsToWidth, false)
      .Property("ReadOnly", &T::GetReadOnly, &T::SetReadOnly, false)
      .Object("SpecRow", &T::GetSpecRow)
      // Written by the grid's DefineProperties, which compares with an ancestor's columns.
      .Collection("Columns", &T::GetColumns)
      .Stored([](T*) { return false; });
}

}  // namespace

void RegisterLookupGridClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  auto specRow = RegisterClass<TSpecRowEh>("TSpecRowEh");
  specRow.Property("CellsText", &TSpecRowEh::GetCellsText, &TSpecRowEh::SetCellsText)
      .Property("Color", &TSpecRowEh::GetColor, &TSpecRowEh::SetColor)
      .Stored(&TSpecRowEh::ColorAssigned);
  specRow.Info().Properties.back().Enum = &ColorIdentInfo();
  specRow.Object("Font", &TSpecRowEh::GetFont)
      .Stored(&TSpecRowEh::FontAssigned)
      .Property("ShortCut", &TSpecRowEh::GetShortCut, &TSpecRowEh::SetShortCut, TShortCut{32814})
      .Property("ShowIfNotInKeyList", &TSpecRowEh::GetShowIfNotInKeyList, &TSpecRowEh::SetShowIfNotInKeyList, true)
      .Property("Value", &TSpecRowEh::GetValue, &TSpecRowEh::SetValue)
      .Property("Visible", &TSpecRowEh::GetVisible, &TSpecRowEh::SetVisible, false);
  auto specCell = RegisterClass<TGridColumnSpecCellEh>("TGridColumnSpecCellEh");
  specCell.Property("Text", &TGridColumnSpecCellEh::GetText, &TGridColumnSpecCellEh::SetText)
      .Stored(&TGridColumnSpecCellEh::TextAssigned)
      .Property("Color", &TGridColumnSpecCellEh::GetColor, &TGridColumnSpecCellEh::SetColor)
      .Stored(&TGridColumnSpecCellEh::ColorAssigned);
  specCell.Info().Properties.back().Enum = &ColorIdentInfo();
  specCell.Object("Font", &TGridColumnSpecCellEh::GetFont)
      .Stored(&TGridColumnSpecCellEh::FontAssigned);
  RegisterClass<TDBLookupGridColumnEh>("TDBLookupGridColumnEh")
      .Object("SpecCell", &TDBLookupGridColumnEh::GetSpecCell);
  RegisterClass<TColumnDropDownBoxEh>("TColumnDropDownBoxEh")
      .Property("AutoFitColWidths", &TColumnDropDownBoxEh::GetAutoFitColWidths,
                &TColumnDropDownBoxEh::SetAutoFitColWidths, true)
      .Property("UseMultiTitle", &TColumnDropDownBoxEh::GetUseMultiTitle, &TColumnDropDownBoxEh::SetUseMultiTitle,
                false)
      .Property("ListSource", &TColumnDropDownBoxEh::GetListSource, &TColumnDropDownBoxEh::SetListSource)
      .Set("Options", &TColumnDropDownBoxEh::GetOptions, &TColumnDropDownBoxEh::SetOptions, LookupGridOptionNames(),
           TDBLookupGridEhOptions{dlgColLinesEh})
      .Property("SortLocal", &TColumnDropDownBoxEh::GetSortLocal, &TColumnDropDownBoxEh::SetSortLocal, false)
      .Object("ColumnDefValues", &TColumnDropDownBoxEh::GetColumnDefValues)
      .Object("SpecRow", &TColumnDropDownBoxEh::GetSpecRow)
      .Collection("Columns", &TColumnDropDownBoxEh::GetColumns)
      .Stored(&TColumnDropDownBoxEh::ColumnsStored);
  RegisterClass<TDBGridColumnEh>("TDBGridColumnEh")
      .Object("DropDownBox", &TColumnEh::GetDropDownBox)
      .Stored(&TColumnEh::HasDropDownBox);
  RegisterLookupGridProperties(RegisterClass<TDBLookupGridEh>("TDBLookupGridEh"));
  RegisterClass<TPopupDataGridEh>("TPopupDataGridEh");
}

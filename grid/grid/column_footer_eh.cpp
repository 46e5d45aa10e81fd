#include "grid/grid/column_footer_eh.h"

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/font_mirror_eh.h"
#include "platform/data/field.h"

// --- TColumnFooterEh ---

TColumnFooterEh::TColumnFooterEh(TCollection* collection) : TCollectionItem(collection) { Init(); }

std::unique_ptr<TColumnFooterEh> TColumnFooterEh::CreateForColumn(TColumnEh* column) {
  auto footer = std::make_unique<TColumnFooterEh>(nullptr);
  footer->single_ = column;
  footer->SyncDefaultFont();
  return footer;
}

void TColumnFooterEh::Init() {
  font_ = std::make_unique<TFont>();
  if (TFont* def = DefaultFont()) font_->Assign(def);
  font_->OnChange = [this](TObject* sender) { FontChanged(sender); };
  RepaintFooters();
}

TColumnFooterEh::~TColumnFooterEh() {
  RepaintFooters();
  delete Sum();  // leaves the grid's sum collection
}

void TColumnFooterEh::ReleaseSum() {
  RepaintFooters();
  delete Sum();
  sumId_ = -1;
}

TDBSumCollection* TColumnFooterEh::Sums() const {
  TColumnEh* column = Column();
  TCustomDBGridEh* grid = column != nullptr ? column->OwnerGrid() : nullptr;
  return grid != nullptr && grid->GetSumList() != nullptr ? grid->GetSumList()->SumCollection() : nullptr;
}

TDBSum* TColumnFooterEh::Sum() const {
  // The item is looked up by its ID: the sum list's collection may have been cleared or
  // assigned since, freeing it.
  TDBSumCollection* sums = sumId_ >= 0 ? Sums() : nullptr;
  return sums != nullptr ? static_cast<TDBSum*>(sums->FindItemID(sumId_)) : nullptr;
}

TColumnEh* TColumnFooterEh::Column() const {
  if (single_ != nullptr) return single_;
  auto* list = dynamic_cast<TColumnFootersEh*>(GetCollection());
  return list != nullptr ? list->Column() : nullptr;
}

void TColumnFooterEh::RepaintFooters() {
  TColumnEh* column = Column();
  TCustomDBGridEh* grid = column != nullptr ? column->OwnerGrid() : nullptr;
  if (grid != nullptr) grid->RepaintFooters();
}

void TColumnFooterEh::ColumnChanged(bool allItems) {
  if (TColumnEh* column = Column()) column->NotifyChanged(allItems);
}

TAlignment TColumnFooterEh::GetAlignment() const {
  if (Assigned(fpAlignment)) return alignment_;
  TColumnEh* column = Column();
  TField* field = column != nullptr ? column->GetField() : nullptr;
  return field != nullptr ? static_cast<TAlignment>(field->GetAlignment()) : taLeftJustify;
}

void TColumnFooterEh::SetAlignment(TAlignment value) {
  if (TColumnEh* column = Column()) column->ExportedPropertyChanging();
  if (Assigned(fpAlignment) && alignment_ == value) return;
  alignment_ = value;
  MarkAssigned(fpAlignment);
  ColumnChanged(false);
}

TColor TColumnFooterEh::GetColor() const {
  if (Assigned(fpColor)) return color_;
  TColumnEh* column = Column();
  TCustomDBGridEh* grid = column != nullptr ? column->OwnerGrid() : nullptr;
  return grid != nullptr ? grid->GetFooterColor() : clWindow;
}

void TColumnFooterEh::SetColor(TColor value) {
  if (TColumnEh* column = Column()) column->ExportedPropertyChanging();
  if (Assigned(fpColor) && color_ == value) return;
  color_ = value;
  MarkAssigned(fpColor);
  ColumnChanged(false);
}

void TColumnFooterEh::SetDisplayFormat(const AnsiString& value) {
  if (TColumnEh* column = Column()) column->ExportedPropertyChanging();
  if (displayFormat_ == value) return;
  displayFormat_ = value;
  ColumnChanged(false);
}

void TColumnFooterEh::SetEndEllipsis(bool value) {
  endEllipsis_ = value;
  ColumnChanged(false);
}

void TColumnFooterEh::SetFieldName(const AnsiString& value) {
  if (TColumnEh* column = Column()) column->ExportedPropertyChanging();
  fieldName_ = value;
  if (TColumnEh* column = Column()) column->RebindFooterSums();
  ColumnChanged(false);
}

TFont* TColumnFooterEh::DefaultFont() const {
  TColumnEh* column = Column();
  if (column == nullptr) return nullptr;
  TCustomDBGridEh* grid = column->OwnerGrid();
  return grid != nullptr ? grid->GetFooterFont() : column->GetFont();
}

TFont* TColumnFooterEh::GetFont() {
  if (!Assigned(fpFont)) MirrorFont(font_.get(), DefaultFont(), true);
  return font_.get();
}

void TColumnFooterEh::SetFont(TFont* value) {
  if (TColumnEh* column = Column()) column->ExportedPropertyChanging();
  font_->Assign(value);
  // A font that matches the one mirrored so far changes nothing and so reports no change,
  // yet it is now the footer's own: it must be written and stop following the grid's.
  if (!Assigned(fpFont)) FontChanged(font_.get());
}

void TColumnFooterEh::FontChanged(TObject*) {
  MarkAssigned(fpFont);
  ColumnChanged(true);
}

void TColumnFooterEh::SyncDefaultFont() {
  if (!Assigned(fpFont)) MirrorFont(font_.get(), DefaultFont(), true);
}

bool TColumnFooterEh::GetToolTips() const {
  if (Assigned(fpToolTips)) return toolTips_;
  TColumnEh* column = Column();
  TCustomDBGridEh* grid = column != nullptr ? column->OwnerGrid() : nullptr;
  return grid != nullptr && grid->GetColumnDefValues()->GetFooter()->ToolTips;
}

void TColumnFooterEh::SetToolTips(bool value) {
  if (!Assigned(fpToolTips) || toolTips_ != value) {
    toolTips_ = value;
    MarkAssigned(fpToolTips);
  }
}

void TColumnFooterEh::SetValue(const AnsiString& value) {
  if (TColumnEh* column = Column()) column->ExportedPropertyChanging();
  value_ = value;
  ColumnChanged(false);
}

void TColumnFooterEh::SetValueType(TFooterValueType value) {
  if (TColumnEh* column = Column()) column->ExportedPropertyChanging();
  if (valueType_ == value) return;
  valueType_ = value;
  if (TColumnEh* column = Column()) column->RebindFooterSums();
  ColumnChanged(false);
}

void TColumnFooterEh::SetWordWrap(bool value) {
  wordWrap_ = value;
  ColumnChanged(false);
}

void TColumnFooterEh::RebindSum() {
  TColumnEh* column = Column();
  TCustomDBGridEh* grid = column != nullptr ? column->OwnerGrid() : nullptr;
  if (grid == nullptr) return;
  const bool aggregate = valueType_ == fvtSum || valueType_ == fvtAvg || valueType_ == fvtCount;
  TDBSum* sum = Sum();
  if (!aggregate) {
    delete sum;
    sumId_ = -1;
    return;
  }
  auto bind = [&](TDBSum* item) {
    if (valueType_ == fvtCount) {
      item->SetGroupOperation(goCount);
      item->SetFieldName(AnsiString());
    } else {
      item->SetGroupOperation(valueType_ == fvtSum ? goSum : goAvg);
      item->SetFieldName(fieldName_.empty() ? column->GetFieldName() : fieldName_);
    }
  };
  if (sum != nullptr) {
    bind(sum);
    return;
  }
  // A new item is set up within the update, so the totals are made once for it whole.
  TDBSumCollection* sums = grid->GetSumList()->SumCollection();
  sums->BeginUpdate();
  try {
    sum = sums->Add();
    sumId_ = sum->ID();
    bind(sum);
  } catch (...) {
    sums->EndUpdate();
    throw;
  }
  sums->EndUpdate();
}

void TColumnFooterEh::ResetToDefaults() {
  const bool fontWasAssigned = Assigned(fpFont);
  assigned_ = 0;
  SyncDefaultFont();
  ColumnChanged(fontWasAssigned);
}

void TColumnFooterEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnFooterEh*>(source);
  if (other == nullptr) return TCollectionItem::Assign(source);
  if (other->Assigned(fpAlignment)) SetAlignment(other->alignment_);
  if (other->Assigned(fpColor)) SetColor(other->color_);
  if (other->Assigned(fpFont)) SetFont(other->GetFont());
  SetEndEllipsis(other->endEllipsis_);
  SetValueType(other->valueType_);
  SetFieldName(other->fieldName_);
  SetValue(other->value_);
  SetWordWrap(other->wordWrap_);
  SetDisplayFormat(other->displayFormat_);
  SetToolTips(other->GetToolTips());
}

// --- TColumnFootersEh ---

TColumnFootersEh::TColumnFootersEh(TColumnEh* column)
    : TCollection(ItemClassOf<TColumnFooterEh>()), column_(column) {}

TPersistent* TColumnFootersEh::GetOwner() { return column_; }

void TColumnFootersEh::Notify(TCollectionItem* item, TCollectionNotification action) {
  if (auto* footer = dynamic_cast<TColumnFooterEh*>(item)) {
    if (action == cnAdded) footer->JoinedList();
    if (action == cnExtracting) footer->ReleaseSum();
  }
  TCollection::Notify(item, action);
}

// --- TDBGridEhSumList ---

TDBGridEhSumList::TDBGridEhSumList(TCustomDBGridEh* grid) : TDBSumListProducer(grid), grid_(grid) {
  WorkWhileDesigning = true;
  ChangeActive(false);
}

void TDBGridEhSumList::HookDataSetEvents() {
  if (grid_->ComponentState() & csDesigning) MarkEventsHooked(true);
  else TDBSumListProducer::HookDataSetEvents();
}

void TDBGridEhSumList::RestoreDataSetEvents() {
  if (grid_->ComponentState() & csDesigning) MarkEventsHooked(false);
  else TDBSumListProducer::RestoreDataSetEvents();
}

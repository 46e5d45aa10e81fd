#include "grid/grid/column_drop_down_box_eh.h"

#include "grid/grid/db_popup_data_grid_eh.h"
#include "platform/data/data_source.h"

// ---------------------------------------------------------------------------------------
// The column's side

void TColumnEh::DropDownDeleter::operator()(TColumnDropDownBoxEh* box) const { delete box; }
void TColumnEh::DropDownDeleter::operator()(TPopupDataGridEh* grid) const { delete grid; }

TColumnDropDownBoxEh* TColumnEh::GetDropDownBox() {
  if (dropDownBox_ == nullptr) dropDownBox_.reset(new TColumnDropDownBoxEh(this));
  return dropDownBox_.get();
}

void TColumnEh::SetDropDownBox(TColumnDropDownBoxEh* value) { GetDropDownBox()->Assign(value); }

TPopupDataGridEh* TColumnEh::GetLookupGrid() {
  if (lookupGrid_ == nullptr) {
    lookupGrid_.reset(new TPopupDataGridEh(nullptr));
    lookupGrid_->SetName("DataList");
  }
  return lookupGrid_.get();
}

TCheckTitleEhBtnEvent TColumnEh::GetOnDropDownBoxCheckButton() { return GetLookupGrid()->OnCheckButton; }
void TColumnEh::SetOnDropDownBoxCheckButton(const TCheckTitleEhBtnEvent& value) {
  GetLookupGrid()->OnCheckButton = value;
}
TDrawColumnEhCellEvent TColumnEh::GetOnDropDownBoxDrawColumnCell() { return GetLookupGrid()->OnDrawColumnCell; }
void TColumnEh::SetOnDropDownBoxDrawColumnCell(const TDrawColumnEhCellEvent& value) {
  GetLookupGrid()->OnDrawColumnCell = value;
}
TGetCellEhParamsEvent TColumnEh::GetOnDropDownBoxGetCellParams() { return GetLookupGrid()->OnGetCellParams; }
void TColumnEh::SetOnDropDownBoxGetCellParams(const TGetCellEhParamsEvent& value) {
  GetLookupGrid()->OnGetCellParams = value;
}
TNotifyEvent TColumnEh::GetOnDropDownBoxSortMarkingChanged() { return GetLookupGrid()->OnSortMarkingChanged; }
void TColumnEh::SetOnDropDownBoxSortMarkingChanged(const TNotifyEvent& value) {
  GetLookupGrid()->OnSortMarkingChanged = value;
}
TTitleEhClickEvent TColumnEh::GetOnDropDownBoxTitleBtnClick() { return GetLookupGrid()->OnTitleBtnClick; }
void TColumnEh::SetOnDropDownBoxTitleBtnClick(const TTitleEhClickEvent& value) {
  GetLookupGrid()->OnTitleBtnClick = value;
}

void TColumnEh::DropDownBoxFreeNotification(TComponent* component) {
  if (TCustomDBGridEh* grid = OwnerGrid(); grid != nullptr && component != nullptr) component->FreeNotification(grid);
}

TDBLookupGridEhOptions TColumnEh::GetDropDownBoxOptions() const {
  return lookupGrid_ != nullptr ? lookupGrid_->GetLookupOptions() : TDBLookupGridEhOptions{dlgColLinesEh};
}

void TColumnEh::SetDropDownBoxOptions(TDBLookupGridEhOptions value) { GetLookupGrid()->SetLookupOptions(value); }

// ---------------------------------------------------------------------------------------
// TColumnDropDownBoxEh

namespace {

// A column is no component: this one stands in to hear of a list source being freed.
class TDropDownListSourceWatchEh : public TComponent {
 public:
  explicit TDropDownListSourceWatchEh(TDataSource** target) : TComponent(nullptr), target_(target) {}

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == *target_) *target_ = nullptr;
  }

 private:
  TDataSource** target_;  // the box's ListSource
};

}  // namespace

TColumnDropDownBoxEh::TColumnDropDownBoxEh(TPersistent* owner)
    : owner_(owner),
      specRow_(std::make_unique<TSpecRowEh>(nullptr)),
      listSourceWatch_(std::make_unique<TDropDownListSourceWatchEh>(&listSource_)) {}

TColumnDropDownBoxEh::~TColumnDropDownBoxEh() {
  if (listSource_ != nullptr) listSource_->RemoveFreeNotification(listSourceWatch_.get());
}

TPersistent* TColumnDropDownBoxEh::GetOwner() { return owner_; }

void TColumnDropDownBoxEh::SetListSource(TDataSource* value) {
  if (value == listSource_) return;
  if (listSource_ != nullptr) listSource_->RemoveFreeNotification(listSourceWatch_.get());
  listSource_ = value;
  if (value == nullptr) return;
  // A column is no component: the watch forgets the source, the owner's side hears of it too.
  value->FreeNotification(listSourceWatch_.get());
  if (IColumnDropDownBoxOwnerEh* owner = Owner()) owner->DropDownBoxFreeNotification(value);
}

TDBGridColumnsEh* TColumnDropDownBoxEh::GetColumns() {
  IColumnDropDownBoxOwnerEh* owner = Owner();
  return owner != nullptr ? owner->GetLookupGrid()->GetColumns() : nullptr;
}

void TColumnDropDownBoxEh::SetColumns(TDBGridColumnsEh* value) {
  if (TDBGridColumnsEh* columns = GetColumns()) columns->Assign(value);
}

bool TColumnDropDownBoxEh::ColumnsStored() const {
  // Asked while writing layouts: a column without its drop-down grid has nothing to store.
  auto* column = dynamic_cast<TColumnEh*>(owner_);
  TPopupDataGridEh* grid = column != nullptr ? column->LookupGridIfAny() : nullptr;
  return grid != nullptr && grid->GetColumns()->IsPersistent();
}

TColumnDefValuesEh* TColumnDropDownBoxEh::GetColumnDefValues() {
  IColumnDropDownBoxOwnerEh* owner = Owner();
  return owner != nullptr ? owner->GetLookupGrid()->GetColumnDefValues() : nullptr;
}

void TColumnDropDownBoxEh::SetColumnDefValues(TColumnDefValuesEh* value) {
  if (TColumnDefValuesEh* values = GetColumnDefValues()) values->Assign(value);
}

TDBLookupGridEhOptions TColumnDropDownBoxEh::GetOptions() const {
  IColumnDropDownBoxOwnerEh* owner = Owner();
  return owner != nullptr ? owner->GetDropDownBoxOptions() : TDBLookupGridEhOptions{dlgColLinesEh};
}

void TColumnDropDownBoxEh::SetOptions(TDBLookupGridEhOptions value) {
  if (IColumnDropDownBoxOwnerEh* owner = Owner()) owner->SetDropDownBoxOptions(value);
}

bool TColumnDropDownBoxEh::GetSortLocal() {
  IColumnDropDownBoxOwnerEh* owner = Owner();
  return owner != nullptr && owner->GetLookupGrid()->SortLocal;
}

void TColumnDropDownBoxEh::SetSortLocal(bool value) {
  if (IColumnDropDownBoxOwnerEh* owner = Owner()) owner->GetLookupGrid()->SortLocal = value;
}

void TColumnDropDownBoxEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnDropDownBoxEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  SetAutoFitColWidths(other->GetAutoFitColWidths());
  SetColumnDefValues(other->GetColumnDefValues());
  if (other->ColumnsStored())
    SetColumns(other->GetColumns());
  else if (TDBGridColumnsEh* columns = GetColumns())
    columns->Clear();
  SetOptions(other->GetOptions());
  SetUseMultiTitle(other->GetUseMultiTitle());
  SetListSource(other->GetListSource());
}

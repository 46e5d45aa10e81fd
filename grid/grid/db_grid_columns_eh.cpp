#include "grid/grid/db_grid_columns_eh.h"

#include <algorithm>

#include "grid/editors/grid_platform.h"
#include "grid/grid/db_grid_eh.h"
#include "platform/classes/string_list.h"

// --- TDBGridColumnsEh ---

TDBGridColumnsEh::TDBGridColumnsEh(TCustomDBGridEh* grid, TCollectionItemClass itemClass)
    : TCollection(std::move(itemClass)), grid_(grid) {
  PropName = "Columns";
}

TDBGridColumnsEh::~TDBGridColumnsEh() { Clear(); }

TPersistent* TDBGridColumnsEh::GetOwner() { return grid_; }

TColumnEh* TDBGridColumnsEh::Add() { return static_cast<TColumnEh*>(TCollection::Add()); }

TColumnEh* TDBGridColumnsEh::AddDefault() {
  TColumnEh* column = Add();
  column->Stored = false;
  return column;
}

bool TDBGridColumnsEh::IsPersistent() const { return Count() > 0 && Items(0)->Stored; }

void TDBGridColumnsEh::DropFieldCaches() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->DropFieldCache();
}

void TDBGridColumnsEh::Assign(TPersistent* source) {
  if (grid_ == nullptr) return TCollection::Assign(source);
  grid_->LockLayout();
  try {
    TCollection::Assign(source);
  } catch (...) {
    grid_->UnlockLayout();
    throw;
  }
  grid_->UnlockLayout();
}

void TDBGridColumnsEh::Notify(TCollectionItem* item, TCollectionNotification action) {
  // Delete and Clear take the column out of the collection before freeing it, so its own
  // destructor no longer finds the grid to keep the promises with.
  if (action != cnAdded && grid_ != nullptr) grid_->KeepClipboardPromises();
  // The column's footers own items of this grid's sum list, which they can reach only
  // while the column is still in the collection.
  if (action == cnExtracting)
    if (auto* column = dynamic_cast<TColumnEh*>(item)) {
      if (column->GetFooter() != nullptr) column->GetFooter()->ReleaseSum();
      if (TColumnFootersEh* footers = column->GetFooters())
        for (Integer i = 0; i < footers->Count(); ++i) footers->Items(i)->ReleaseSum();
    }
  // Not yet a column while its own constructor inserts it: that constructor takes the width.
  if (action == cnAdded)
    if (auto* column = dynamic_cast<TColumnEh*>(item)) column->EnteredCollection();
  TCollection::Notify(item, action);
}

void TDBGridColumnsEh::ColumnChanged(TColumnEh* column) {
  const Integer gridCol = grid_->GridColumnOf(column->GetIndex());
  if (gridCol < grid_->GetColCount()) grid_->InvalidateColumn(gridCol);
  const bool autoFit = grid_->GetAutoFitColWidths() && !(grid_->ComponentState() & csDesigning);
  if (!autoFit) {
    if (gridCol >= grid_->GetFullColCount()) return;
    const Integer width = column->GetWidth();
    if (grid_->GetColWidth(gridCol) == width || grid_->GetRowPanel()) {
      if (grid_->GetUseMultiTitle()) grid_->RequestLayout();
    } else if (column->GetVisible()) {
      grid_->SetColWidth(gridCol, width);
    } else {
      grid_->SetColWidth(gridCol, (grid_->GetOptions() & dgColLines) ? -1 : 0);
    }
    return;
  }
  if (gridCol >= grid_->GetFullColCount()) return grid_->RequestLayout();
  const Integer oldWidth = grid_->GetColWidth(gridCol);
  // A column the grid shows hidden or empty has no width to scale from.
  if (oldWidth > 0) {
    const Integer oldInit = column->InitWidth;
    const Int64 scaled = (static_cast<Int64>(column->InitWidth) * column->GetWidth() * 2 + oldWidth) / (2 * oldWidth);
    column->InitWidth = static_cast<Integer>(scaled);
    const Integer index = column->GetIndex();
    if (gridCol < grid_->GetFullColCount() - 1 && index + 1 < Count()) {
      TColumnEh* next = Items(index + 1);
      next->InitWidth = std::max<Integer>(next->InitWidth - (column->InitWidth - oldInit), 0);
    }
  }
  grid_->RequestLayout();
}

void TDBGridColumnsEh::Update(TCollectionItem* item) {
  if (grid_ == nullptr || (grid_->ComponentState() & (csLoading | csDestroying))) return;
  if (item != nullptr) {
    ColumnChanged(static_cast<TColumnEh*>(item));
  } else {
    grid_->RebuildSortMarkedColumns();
    grid_->FollowFilterColumn();
    grid_->RequestLayout();
  }
  if (Count() > 0) {
    TColumnEh* current = grid_->GetCurrentColumn();
    if (current != nullptr && !current->GetVisible())
      for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->GetVisible()) {
          grid_->SetCurrentColumnIndex(i);
          break;
        }
  }
  if (grid_->LayoutLockCount() == 0) grid_->RefreshCellEditor();
}

// --- TColumnsEhList ---

Integer TColumnsEhList::IndexOf(const TColumnEh* column) const {
  auto it = std::find(items_.begin(), items_.end(), column);
  return it == items_.end() ? -1 : static_cast<Integer>(it - items_.begin());
}

bool TColumnsEhList::Remove(const TColumnEh* column) {
  auto it = std::remove(items_.begin(), items_.end(), column);
  const bool found = it != items_.end();
  items_.erase(it, items_.end());
  return found;
}

// --- interceptors ---

void TColumnEhPropertyInterceptor::SetWidth(Integer value) {
  auto* column = static_cast<TColumnEh*>(Target);
  TCustomDBGridEh* grid = column->OwnerGrid();
  if (grid != nullptr && grid->GetAutoFitColWidths())
    column->InitWidth = value;
  else
    column->SetWidth(value);
}

AnsiString TColumnsEhPropertyInterceptor::GetColumnsIndex() const {
  auto* columns = static_cast<TDBGridColumnsEh*>(Target);
  AnsiString text;
  for (Integer i = 0; i < columns->Count(); ++i) {
    if (i > 0) text += ',';
    text += '"' + columns->Items(i)->GetFieldName() + '"';
  }
  return text;
}

void TColumnsEhPropertyInterceptor::SetColumnsIndex(const AnsiString& value) {
  columnsIndex_ = value;
  auto* columns = static_cast<TDBGridColumnsEh*>(Target);
  TStringList names;
  names.SetCommaText(value);
  columns->BeginUpdate();
  try {
    for (Integer i = 0; i < names.Count() && i < columns->Count(); ++i)
      for (Integer j = 0; j < columns->Count(); ++j)
        if (LocaleCompareStr(columns->Items(j)->GetFieldName(), names.Strings(i)) == 0) {
          columns->Items(j)->SetIndex(i);
          break;
        }
  } catch (...) {
    columns->EndUpdate();
    throw;
  }
  columns->EndUpdate();
}

AnsiString VarToQuotedCommaText(const Variant& value) {
  if (!VarIsArray(value)) return VarToStr(value);
  AnsiString text;
  const Integer low = VarArrayLowBound(value, 1);
  const Integer high = VarArrayHighBound(value, 1);
  for (Integer i = low; i <= high; ++i) {
    if (i > low) text += ',';
    text += '\'' + VarToStr(value[i]) + '\'';
  }
  return text;
}

// The cell editor's drop-down data grid for lookup columns: the column's TPopupDataGridEh
// is filled from the lookup field when it opens, placed under the cell, and its key and
// display text become the cell's when it closes accepting.
#include <algorithm>

#include "grid/editors/edit_button_control.h"
#include "grid/editors/popup_list_box.h"
#include "grid/grid/column_drop_down_box_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

TDBGridInplaceEdit::~TDBGridInplaceEdit() { AttachLookupList(nullptr); }

void TDBGridInplaceEdit::AttachLookupList(TPopupDataGridEh* list) {
  if (list == lookupList_) return;
  if (lookupList_ != nullptr) {
    // The column keeps its grid; only the ties to this editor go.
    lookupList_->OnCloseUp = nullptr;
    lookupList_->OnSpecRowChanged = nullptr;
    lookupList_->RemoveFreeNotification(this);
  }
  lookupList_ = list;
  if (list == nullptr) return;
  list->SetCtl3D(true);
  list->OnCloseUp = [this](TObject*, bool accept) { CloseList(accept); };
  list->OnSpecRowChanged = [this](TObject*) { listColumnsChanged_ = true; };
  list->FreeNotification(this);
}

void TDBGridInplaceEdit::KeyUp(Word& key, TShiftState shift) {
  const Word released = key;
  TInplaceEdit::KeyUp(key, shift);
  if (released == VK_CONTROL && listShown_ && lookupList_ != nullptr && shownList_ == lookupList_ &&
      lookupList_->HandleAllocated())
    lookupList_->Perform(WM_KEYUP, VK_CONTROL, 0);
}

void TDBGridInplaceEdit::Notification(TComponent* component, TOperation operation) {
  TInplaceEdit::Notification(component, operation);
  if (operation != opRemove || component == nullptr || component != lookupList_) return;
  if (shownList_ == lookupList_) {
    shownList_ = nullptr;
    listShown_ = false;
  }
  lookupList_ = nullptr;
  // A grid being destroyed frees its columns (and their lists) on the way: nothing to restyle.
  TCustomDBGridEh* grid = DBGrid();
  if (!(ComponentState() & csDestroying) && grid != nullptr && !(grid->ComponentState() & csDestroying))
    SetEditStyle(cesSimple);
}

bool TDBGridInplaceEdit::OpenDataList(TColumnEh* column) {
  TField* field = column->GetField();
  TDataSet* lookup = field != nullptr ? column->LookupListDataSet() : nullptr;
  TCustomDBGridEh* grid = DBGrid();
  if (lookup == nullptr || lookupList_ == nullptr || grid == nullptr) return false;
  TPopupDataGridEh* list = lookupList_;
  if (lookupListSource_ == nullptr) lookupListSource_ = std::make_unique<TDataSource>(nullptr);
  Integer rows = static_cast<Integer>(column->DropDownRows > 0 ? column->DropDownRows : 7);
  list->SetColor(GetColor());
  list->SetFont(GetFont());
  list->AssignSpecRow(column->GetDropDownSpecRow());
  if (lookup->IsSequenced() && lookup->GetRecordCount() >= 0 && lookup->GetRecordCount() < rows)
    rows = std::max<Integer>(lookup->GetRecordCount(), 1);
  list->SetShowTitles(column->GetDropDownShowTitles());
  lookupListSource_->SetDataSet(lookup);
  list->SetKeyField(field->LookupKeyFields);
  list->SetListField(column->GetLookupDisplayFields());
  list->SetFitColumnsToWidth(false);
  list->SetUseMultiTitleEh(column->GetDropDownBox()->GetUseMultiTitle());
  list->SetListSource(lookupListSource_.get());
  list->HandleNeeded();
  list->SetVisibleRows(rows);
  // -1: as wide as the list's columns; 0 or less: the editor's width; never narrower.
  const Integer dropDownWidth = column->GetDropDownWidth();
  if (dropDownWidth == -1)
    list->SetClientWidth(list->GetColumnsWidth());
  else
    list->SetWidth(dropDownWidth > 0 ? dropDownWidth : GetWidth());
  if (list->GetWidth() < GetWidth()) list->SetWidth(GetWidth());
  list->SetKeyValue(grid->EditorKeyValue());
  list->SetAutoFitColWidths(column->GetDropDownBox()->GetAutoFitColWidths());
  list->SizeGrip()->SetGripVisible(column->GetDropDownSizing());
  // Only what changes while the list is open goes back to the column.
  listColumnsChanged_ = false;
  return true;
}

void TDBGridInplaceEdit::DataListClosed(TColumnEh* column) {
  TPopupDataGridEh* list = lookupList_;
  if (list->UserResized) {
    // The size the user gave the list is kept for its next opening.
    column->DropDownRows = static_cast<Cardinal>(list->GetVisibleRows());
    column->SetDropDownWidth(list->GetWidth());
    list->UserResized = false;
  }
  // The special row's texts as the open list left them (its columns may have moved) are
  // the column's for the next drop-down.
  if (listColumnsChanged_) column->GetDropDownSpecRow()->SetCellsText(list->GetSpecRow()->GetCellsText());
  listColumnsChanged_ = false;
  list->SetAutoFitColWidths(false);
  list->SetListSource(nullptr);
  if (lookupListSource_ != nullptr) lookupListSource_->SetDataSet(nullptr);
}

void TDBGridInplaceEdit::AcceptDataList(TColumnEh* column, const Variant& value) {
  TCustomDBGridEh* grid = DBGrid();
  TField* field = column->GetField();
  if (grid == nullptr || field == nullptr || field->GetDataSet() == nullptr) return;
  for (TField* key : field->GetDataSet()->GetFieldList(field->KeyFields))
    if (!key->CanModify()) return;
  if (!grid->CanEditModify() || !column->CanModifyData(true)) return;
  field->GetDataSet()->Edit();
  TGridDataLinkEh* link = grid->GetDataLink();
  const AnsiString text = lookupList_ != nullptr ? lookupList_->DisplayText() : AnsiString();
  if (link->Editing()) {
    link->MarkModified();
    grid->SetEditorKeyValue(value);
    grid->SetEditorPendingText(text);
  }
  SetText(text);
  SelectAll();
}

void TDBGridInplaceEdit::BuiltInButtonMouseMoved(Integer x, Integer y) {
  TWinControl* list = shownList_;
  if (!listShown_ || list == nullptr || !list->HandleAllocated() || !builtInButton_->GetMouseCapture()) return;
  const TPoint at = list->ScreenToClient(builtInButton_->ClientToScreen(TPoint{x, y}));
  TRect area = list->GetClientRect();
  if (list == lookupList_) lookupList_->GetDataRect(area);
  if (!PtInRect(area, at)) return;
  builtInButton_->SetMouseCapture(false);
  SendMessage(list->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

bool TDBGridInplaceEdit::LookupTextInList() {
  TColumnEh* column = CurrentColumn();
  TField* field = column != nullptr ? column->GetField() : nullptr;
  TDataSet* lookup = field != nullptr ? field->GetLookupDataSet() : nullptr;
  if (column == nullptr || !column->OnNotInList || lookup == nullptr) return true;
  try {
    return lookup->Locate(field->LookupResultField, Variant(GetText()), loCaseInsensitive);
  } catch (const Exception&) {
    return false;
  }
}

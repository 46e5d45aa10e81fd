// The grid's edit commands: the permission tests of copy, cut, paste, delete and select all,
// their keys, copying a value from the record above, and the selection permissions.
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_exchange.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"

namespace {

// Whether format was put on the clipboard itself; a text format the clipboard would only
// synthesize from another one does not count.
bool ClipboardHolds(UINT format) {
  if (!IsClipboardFormatAvailable(format)) return false;
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
    if (f == format) return true;
  return false;
}

AnsiString ClipboardText() {
  TClipboard clipboard;
  return clipboard.GetAsText();
}

}  // namespace

// --- tests ---

bool TCustomDBGridEh::CanCopy() const { return dataLink_->Active(); }

bool TCustomDBGridEh::CanPaste() const {
  if (!dataLink_->Active() || readOnly_) return false;
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (!dataSet->CanModify()) return false;
  if (!ClipboardHolds(GridExchangeClipboardFormat()) && !ClipboardHolds(CF_TEXT)) return false;
  return dataSet->State() == dsInsert || (allowedOperations_ & alopUpdateEh);
}

bool TCustomDBGridEh::CanDelete() const {
  if (!dataLink_->Active() || readOnly_) return false;
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (dataSet->IsEmpty() || !dataSet->CanModify()) return false;
  switch (selection_->GetSelectionType()) {
    case gstRecordBookmarks:
    case gstAll:
      return (allowedOperations_ & alopDeleteEh) != 0;
    case gstRectangle:
    case gstColumns:
      // Clearing cells changes records rather than deleting them.
      return (allowedOperations_ & alopUpdateEh) != 0;
    case gstNon:
      break;
  }
  return false;
}

bool TCustomDBGridEh::CanSelectAll() const {
  return dataLink_->Active() && !dataLink_->GetDataSet()->IsEmpty() && (allowedSelections_ & SelectionBit(gstAll));
}

bool TCustomDBGridEh::CanEditByOperations() const {
  if (!dataLink_->Active()) return false;
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (!(allowedOperations_ & alopUpdateEh) && dataSet->State() != dsInsert) return false;
  return !dataSet->IsEmpty() || (allowedOperations_ & (alopInsertEh | alopAppendEh));
}

void TCustomDBGridEh::SetAllowedSelections(TDBGridEhAllowedSelections value) {
  if (value == allowedSelections_) return;
  allowedSelections_ = value;
  const TDBGridEhSelectionType kind = selection_->GetSelectionType();
  if (kind != gstNon && !(value & SelectionBit(kind))) ClearSelection();
}

// --- commands ---

void TCustomDBGridEh::CopyValueFromAbove() {
  if (!dataLink_->Active()) return;
  const Integer above = dataLink_->GetActiveRecord() - 1;
  TColumnEh* column = GetCurrentColumn();
  if (column == nullptr || column->GetField() == nullptr) return;
  TField* field = column->GetField();
  Variant value;
  AnsiString text;
  const auto read = [&] {
    if (field->GetFieldKind() == fkLookup && !field->KeyFields.empty())
      value = field->GetDataSet()->GetFieldValues(field->KeyFields);
    else
      value = field->GetAsVariant();
    text = field->GetAsString();
  };
  if (above >= 0) {
    if (!column->CanModifyData(true)) return;
    SetActiveBufferRecord(above);
    try {
      read();
    } catch (...) {
      RestoreActiveBufferRecord();
      throw;
    }
    RestoreActiveBufferRecord();
  } else {
    // The record above is off the screen (the current row is the top one): step to it and
    // back. Only an unchanged record steps, as a step would post pending changes.
    TDataSet* dataSet = dataLink_->GetDataSet();
    if (dataSet->State() != dsBrowse || !column->CanModifyData(false)) return;
    const TBookmarkStr here = dataSet->GetBookmarkStr();
    bool found = false;
    dataSet->DisableControls();
    try {
      if (dataSet->MoveBy(-1) != 0) {
        read();
        found = true;
      }
      dataSet->SetBookmarkStr(here);
    } catch (...) {
      dataSet->SetBookmarkStr(here);
      dataSet->EnableControls();
      throw;
    }
    dataSet->EnableControls();
    if (!found || !column->CanModifyData(true)) return;
  }
  ClearSelection();
  column->StoreValue(text, value, false);
  SetEditorMode(true);
  TInplaceEdit* editor = GetInplaceEditor();
  if (editor != nullptr && editor->IsEditVisible()) editor->SelectAll();
}

bool TCustomDBGridEh::EditActionKey(Word key, TShiftState shift) {
  const TShiftState mods = shift & (ssShift | ssCtrl | ssAlt);
  // The shared copy-from-above shortcut (Ctrl and the apostrophe key of US layouts at first).
  if (ShortCut(key, mods) == CopyPriorValueShortCut) {
    CopyValueFromAbove();
    return true;
  }
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (shift & ssCtrl) {
    switch (key) {
      case VK_DELETE:
        if ((editActions_ & geaDeleteEh) && selection_->GetSelectionType() != gstNon) {
          if (CanDelete()) DeleteGridSelection(this, false);
          else TellDataSetReadOnly();
          return true;
        }
        if (allowedOperations_ & alopDeleteEh) TellDataSetReadOnly();
        if (!readOnly_ && !dataSet->IsEmpty() && dataSet->CanModify() && (allowedOperations_ & alopDeleteEh) &&
            ConfirmDelete()) {
          if (selectedRows_->Count() > 0) {
            // Many records: one transaction and a progress (TDBGridEhBatchWrite).
            const Integer total = selectedRows_->Count();
            TDBGridEhBatchWrite batch(this, dataSet, "删除", "删除");
            try {
              selectedRows_->DeleteRecords([&] { batch.Written(static_cast<double>(batch.Count() + 1) / total); });
            } catch (...) {
              batch.Finish();
              throw;
            }
            batch.Finish();
          } else {
            dataSet->Delete();
          }
        }
        return true;
      case VK_INSERT:
      case 'C':
        if (!(CanCopy() && (editActions_ & geaCopyEh))) return false;
        CopyGridToClipboard(this, false);
        return true;
      case 'X':
        if (!(CanCut() && (editActions_ & geaCutEh))) return false;
        CutGridToClipboard(this);
        return true;
      case 'V':
        if (incSearchActive_) {
          IncSearchStep(ClipboardText(), incSearchTimeout_, 2);
          return true;
        }
        if ((editActions_ & geaPasteEh) || OffersChanges()) TellDataSetReadOnly();
        if (!(CanPaste() && (editActions_ & geaPasteEh))) return false;
        PasteGridFromClipboard(this, false);
        return true;
      case 'A':
        if (!(CanSelectAll() && (editActions_ & geaSelectAllEh))) return false;
        selection_->MarkAll();
        return true;
      default:
        return false;
    }
  }
  if (key == VK_INSERT && (shift & ssShift)) {
    if (incSearchActive_)
      IncSearchStep(ClipboardText(), incSearchTimeout_, 2);
    else if (CanPaste() && (editActions_ & geaPasteEh))
      PasteGridFromClipboard(this, false);
    else if ((editActions_ & geaPasteEh) || OffersChanges())
      TellDataSetReadOnly();
    return true;
  }
  if (key == VK_DELETE && (shift & ssShift) && CanCut() && (editActions_ & geaCutEh)) {
    CutGridToClipboard(this);
    return true;
  }
  return false;
}

// --- the standard edit actions ---

namespace {

// Which standard edit action an action is, as the grid's edit-action flag (0: none).
TDBGridEhEditActions EditActionOf(TBasicAction* action) {
  if (dynamic_cast<TEditCopy*>(action) != nullptr) return geaCopyEh;
  if (dynamic_cast<TEditPaste*>(action) != nullptr) return geaPasteEh;
  if (dynamic_cast<TEditCut*>(action) != nullptr) return geaCutEh;
  if (dynamic_cast<TEditSelectAll*>(action) != nullptr) return geaSelectAllEh;
  if (dynamic_cast<TEditDelete*>(action) != nullptr) return geaDeleteEh;
  return 0;
}

}  // namespace

bool TCustomDBGridEh::EditActionAllowed(TDBGridEhEditActions kind) const {
  switch (kind) {
    case geaCopyEh: return CanCopy();
    case geaPasteEh: return CanPaste();
    case geaCutEh: return CanCut();
    case geaSelectAllEh: return CanSelectAll();
    case geaDeleteEh: return CanDelete();
    default: return false;
  }
}

// The platform has no data-set actions, so the data link has none to take before the grid:
// only the standard edit actions reach these two.
bool TCustomDBGridEh::ExecuteAction(TBasicAction* action) {
  if (!Focused()) return false;
  const TDBGridEhEditActions kind = EditActionOf(action);
  if (kind == 0 || !(editActions_ & kind) || !EditActionAllowed(kind)) return false;
  switch (kind) {
    case geaCopyEh: CopyGridToClipboard(this, false); break;
    case geaPasteEh: PasteGridFromClipboard(this, false); break;
    case geaCutEh: CutGridToClipboard(this); break;
    case geaSelectAllEh: selection_->MarkAll(); break;
    default: DeleteGridSelection(this, false); break;
  }
  return true;
}

bool TCustomDBGridEh::UpdateAction(TBasicAction* action) {
  if (!Focused()) return false;
  const TDBGridEhEditActions kind = EditActionOf(action);
  auto* custom = dynamic_cast<TCustomAction*>(action);
  if (kind == 0 || !(editActions_ & kind) || custom == nullptr) return false;
  custom->SetEnabled(EditActionAllowed(kind));
  return true;
}

// The cell editor's list columns under the keyboard (completion against a lookup data set,
// Delete and Backspace with OnNotInList), the grid's shortcuts inside the editor, Enter as
// Tab, wrapped text, the separators beside the buttons, the required marker and the
// column's image.
#include <algorithm>

#include "grid/editors/button_faces.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/popup_list_box.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "grid/grid/grid_images_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/themes.h"

namespace {

bool IsIntegerLike(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

}  // namespace

AnsiString TDBGridInplaceEdit::TextWithoutSelection() {
  const AnsiString text = GetText();
  const size_t start = std::min(text.size(), static_cast<size_t>(std::max<Integer>(GetSelStart(), 0)));
  const size_t length = std::min(text.size() - start, static_cast<size_t>(std::max<Integer>(GetSelLength(), 0)));
  return text.substr(0, start) + text.substr(start + length);
}

void TDBGridInplaceEdit::ResolveListText() {
  TColumnEh* column = CurrentColumn();
  TCustomDBGridEh* grid = DBGrid();
  if (column == nullptr || grid == nullptr || !column->CanModifyData(true)) return;
  grid->SetEditorPendingText(GetText());
  if (cellStyle_ != cesDataList) return;
  TField* field = column->GetField();
  TDataSet* lookup = field != nullptr ? field->GetLookupDataSet() : nullptr;
  if (lookup != nullptr && lookup->Locate(field->LookupResultField, Variant(GetText()), loCaseInsensitive))
    grid->SetEditorKeyValue(lookup->GetFieldValues(field->LookupKeyFields));
  else
    grid->SetEditorKeyValue(Null());
}

void TDBGridInplaceEdit::ListFollowsText() {
  TCustomDBGridEh* grid = DBGrid();
  if (grid == nullptr || !listShown_) return;
  if (shownList_ != nullptr && shownList_ == lookupList_) {
    lookupList_->SetKeyValue(grid->EditorKeyValue());
    // What was typed is the cell's text now; browsing the list only shows other choices.
    textBeforeList_ = GetText();
  }
  else if (shownList_ == pickList_)
    pickList_->SetItemIndex(FindListEntry(pickList_->GetItems(), grid->EditorPendingText(), false));
}

void TDBGridInplaceEdit::LookupTyped(TColumnEh* column, AnsiString& text) {
  TCustomDBGridEh* grid = DBGrid();
  TField* field = column->GetField();
  TDataSet* lookup = field != nullptr ? field->GetLookupDataSet() : nullptr;
  if (grid == nullptr || lookup == nullptr || !grid->CanEditModify()) return;
  const AnsiString typed = text;
  // Only completions (or, with OnNotInList, free texts) can be typed here.
  text.clear();
  if (typed == "\b") return;
  CompleteFromLookup(column, GetText().substr(0, static_cast<size_t>(std::max<Integer>(GetSelStart(), 0))) + typed);
}

bool TDBGridInplaceEdit::CompleteFromLookup(TColumnEh* column, const AnsiString& candidate) {
  TCustomDBGridEh* grid = DBGrid();
  TField* field = column->GetField();
  TDataSet* lookup = field != nullptr ? field->GetLookupDataSet() : nullptr;
  if (grid == nullptr || lookup == nullptr || !grid->CanEditModify()) return false;
  TGridDataLinkEh* link = grid->GetDataLink();
  if (lookup->Locate(field->LookupResultField, Variant(candidate), loCaseInsensitive | loPartialKey)) {
    const AnsiString display = lookup->FieldByName(field->LookupResultField)->GetText();
    const Variant keys = lookup->GetFieldValues(field->LookupKeyFields);
    link->Edit();
    if (!link->Editing()) return false;
    link->MarkModified();
    SetText(display);
    SetSelStart(static_cast<Integer>(std::min(candidate.size(), display.size())));
    SetSelLength(static_cast<Integer>(display.size() - std::min(candidate.size(), display.size())));
    grid->SetEditorKeyValue(keys);
    grid->SetEditorPendingText(GetText());
    ListFollowsText();
    return true;
  }
  if (column->OnNotInList) {
    link->Edit();
    if (!link->Editing()) return false;
    link->MarkModified();
    SetText(candidate);
    SetSelStart(static_cast<Integer>(candidate.size()));
    SetSelLength(0);
    grid->SetEditorKeyValue(Null());
    grid->SetEditorPendingText(GetText());
    ListFollowsText();
    return true;
  }
  return false;
}

bool TDBGridInplaceEdit::KeyPickListKey(Word& key, TShiftState shift) {
  TColumnEh* column = CurrentColumn();
  TCustomDBGridEh* grid = DBGrid();
  if (column == nullptr || grid == nullptr) return false;
  const bool keyed = column->HasPickList() && column->HasKeyList();
  const bool lookup = cellStyle_ == cesDataList;
  if (!keyed && !lookup) return false;
  TField* field = column->GetField();
  if (key == VK_DELETE && (shift & (ssShift | ssCtrl | ssAlt)) == 0) {
    if (!grid->CanModifyInEditor()) return false;
    if (GetSelStart() == 0 && GetSelLength() == static_cast<Integer>(GetText().size())) {
      // The whole value goes at once; the key then finds nothing left to delete.
      if (column->CanModifyData(true) && grid->CanEditModify()) {
        if (lookup) {
          TGridDataLinkEh* link = grid->GetDataLink();
          link->Edit();
          if (link->Editing()) link->MarkModified();
          grid->SetEditorKeyValue(Null());
        }
        SetText(AnsiString());
        grid->SetEditorPendingText(AnsiString());
        if (lookup) ListFollowsText();
      }
    } else if (column->OnNotInList) {
      // The completed part goes; the edit then deletes one character after the caret.
      const AnsiString rest = TextWithoutSelection();
      const Integer caret = GetSelStart();
      if (column->CanModifyData(true)) {
        SetText(rest);
        SetSelStart(caret);
        ResolveListText();
        ListFollowsText();
      }
    } else {
      key = 0;  // a list value is cleared as a whole or not at all
    }
    return true;
  }
  if (key != VK_BACK) return false;
  if (!column->OnNotInList) {
    key = VK_LEFT;  // only steps back over the completed text
    return true;
  }
  AnsiString rest = TextWithoutSelection();
  Integer caret = GetSelStart();
  if (column->CanModifyData(true)) {
    if (field != nullptr && field->GetDataSet() != nullptr) field->GetDataSet()->Edit();
    if (caret > 0 && static_cast<size_t>(caret) <= rest.size()) {
      rest.erase(static_cast<size_t>(caret - 1), 1);
      --caret;
    }
    SetText(rest);
    SetSelStart(caret);
    ResolveListText();
    ListFollowsText();
  }
  // Its character finds nothing more to do on a list column.
  key = 0;
  return true;
}

bool TDBGridInplaceEdit::WrapLineKey(Word key) {
  if (!wrapText_ || (key != VK_UP && key != VK_DOWN) || !HandleAllocated()) return false;
  TCustomDBGridEh* grid = DBGrid();
  if (GetSelLength() > 0 && GetSelLength() == static_cast<Integer>(GetText().size())) return false;
  if (grid != nullptr && grid->EditorAlwaysShown()) {
    const auto line = static_cast<Integer>(SendMessage(GetHandle(), EM_LINEFROMCHAR, GetSelStart(), 0));
    const auto lines = static_cast<Integer>(SendMessage(GetHandle(), EM_GETLINECOUNT, 0, 0));
    if ((key == VK_UP && line == 0) || (key == VK_DOWN && line >= lines - 1)) return false;
  }
  return true;
}

bool TDBGridInplaceEdit::GridShortCutKey(Word& key, TShiftState shift) {
  TCustomDBGridEh* grid = DBGrid();
  if (grid == nullptr) return false;
  if (key == VK_RETURN && !MRUDroppedDown() && (grid->GetOptionsEh() & dghEnterAsTab)) {
    grid->KeyDown(key, shift);
    key = 0;
    return true;
  }
  const TShortCut shortCut = ShortCut(key, shift & (ssShift | ssCtrl | ssAlt));
  if (shortCut == CopyPriorValueShortCut) {
    grid->KeyDown(key, shift);
    key = 0;
    return true;
  }
  const AnsiString selected = GetSelText();
  if (grid->FindShortCutKey(key, shift, selected)) {
    key = 0;
    return true;
  }
  return SpecRowShortCut(key, shortCut);
}

bool TDBGridInplaceEdit::SpecRowShortCut(Word& key, TShortCut shortCut) {
  TColumnEh* column = CurrentColumn();
  TCustomDBGridEh* grid = DBGrid();
  if (cellStyle_ != cesDataList || column == nullptr || grid == nullptr) return false;
  TSpecRowEh* row = column->GetDropDownSpecRow();
  if (!row->GetVisible() || row->GetShortCut() != shortCut) return false;
  key = 0;
  // The special row's shortcut chooses it without opening the list.
  if (!column->CanModifyData(false) || !column->CanModifyData(true) || !grid->CanEditModify()) return true;
  SetText(row->CellAt(0));
  grid->SetEditorPendingText(GetText());
  grid->SetEditorKeyValue(row->GetValue());
  if (listShown_ && shownList_ == lookupList_) lookupList_->SetKeyValue(grid->EditorKeyValue());
  SelectAll();
  return true;
}

// --- wrapped text ---

void TDBGridInplaceEdit::ApplyWrapText(bool value) {
  if (value == wrapText_) return;
  wrapText_ = value;
  if (HandleAllocated()) RecreateWnd();
}

void TDBGridInplaceEdit::CreateParams(TCreateParams& params) {
  TInplaceEdit::CreateParams(params);
  if (wrapText_) {
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
    params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  }
  // Until the buttons are first laid out, the window keeps room for the built-in one.
  TCustomDBGridEh* grid = DBGrid();
  buttonAreaWidth_ =
      grid != nullptr && grid->GetFlat() ? DefaultFlatEditButtonWidth() + 1 : GetSystemMetrics(SM_CXVSCROLL);
}

// --- separators ---

void TDBGridInplaceEdit::LayoutSeparators(const std::vector<std::pair<TEditButtonControlEh*, Integer>>& entries,
                                          bool flat) {
  while (separators_.size() > entries.size()) {
    delete separators_.back();
    separators_.pop_back();
  }
  while (separators_.size() < entries.size()) {
    auto* shape = new TShape(this);
    shape->SetParent(this);
    shape->SetVisible(false);
    separators_.push_back(shape);
  }
  const bool shown = flat && !ThemeServices()->ThemesEnabled();
  for (size_t i = 0; i < entries.size(); ++i) {
    TEditButtonControlEh* button = entries[i].first;
    TShape* shape = separators_[i];
    shape->GetPen()->SetColor(clBtnFace);
    if (!shown || !button->GetVisible()) {
      shape->SetVisible(false);
      shape->SetWidth(0);
      continue;
    }
    // The line stands on the text's side of its button.
    const Integer x = ButtonsOnTheLeft() ? button->GetLeft() + button->GetWidth() : button->GetLeft() - 1;
    shape->SetBounds(x, button->GetTop(), 1, button->GetHeight());
    shape->SetVisible(true);
  }
}

// --- the required marker and the image ---

bool TDBGridInplaceEdit::RequiredMarkerDue() {
  TColumnEh* column = CurrentColumn();
  TCustomDBGridEh* grid = DBGrid();
  if (column == nullptr || grid == nullptr || !grid->GetDataLink()->Active()) return false;
  TField* field = column->GetField();
  const TDataSetState state = grid->GetDataLink()->GetDataSet()->State();
  bool due = column->GetHighlightRequired() && (state == dsEdit || state == dsInsert) && field != nullptr &&
             field->GetRequired() && field->IsNull();
  if (column->OnCheckDrawRequiredState) column->OnCheckDrawRequiredState(column, GetText(), due);
  return due;
}

void TDBGridInplaceEdit::PaintRequiredMarker(HDC dc) {
  if (!RequiredMarkerDue()) return;
  TRect text;
  GetTextRect(text);
  const Integer y = GetClientHeight() - 1;
  for (Integer x = text.left + 2; x < text.right - 3; x += 2) SetPixel(dc, x, y, clRed);
}

void TDBGridInplaceEdit::RefreshImageIndex() {
  TColumnEh* column = CurrentColumn();
  if (column == nullptr || column->GetImageList() == nullptr) return;
  Integer index = -1;
  if (column->GetPickList()->Count() == 0) {
    TField* field = column->GetField();
    // A number beyond the images' range (or any integer's) shows none rather than failing.
    if (field != nullptr && IsIntegerLike(field->GetDataType())) index = FieldValueAsInteger(field, -1);
  } else {
    index = column->GetPickList()->IndexOf(GetText());
  }
  if (index == -1) index = column->GetNotInKeyListIndex();
  if (index == shownImageIndex_) return;
  shownImageIndex_ = index;
  Invalidate();
}

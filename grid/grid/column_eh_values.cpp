// The value side of a column: its value kind, the text a cell shows and the editor starts
// with, check boxes, pick and key lists, lookups, whether the cell may change, writing back
// and stepping.
#include <cmath>

#include "grid/editors/field_values.h"
#include "grid/editors/grid_platform.h"
#include "grid/grid/column_drop_down_box_eh.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/grid_resources_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/strings.h"

namespace {

// The exact (case-sensitive) index of text in list; -1 when absent.
Integer ExactIndexOf(TStrings* list, const AnsiString& text) {
  for (Integer i = 0; i < list->Count(); ++i)
    if (list->Strings(i) == text) return i;
  return -1;
}

// The engine's text columns come as wide memos; their whole text is shown and written as
// for any memo, not the "(WIDEMEMO)" placeholder.
bool IsMemoType(TFieldType type) { return type == ftMemo || type == ftOraClob || type == ftWideMemo; }

bool IsNumericCheckType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

bool IsSteppableType(TFieldType type) { return IsNumericCheckType(type) || type == ftWord; }

// The edit text of the field in the form lists compare it: a Null field gives "".
AnsiString EditTextOf(TField* field) { return field->IsNull() ? AnsiString() : field->GetText(); }

}  // namespace

TColumnValueKindEh TColumnEh::GetValueKind() {
  if (GetCheckboxes()) return cvkCheckboxes;
  TField* field = GetField();
  TCustomDBGridEh* grid = OwnerGrid();
  if (field != nullptr && field->IsBlob() && field->GetDataType() == ftGraphic && grid != nullptr &&
      grid->GetDrawGraphicData())
    return cvkGraphic;
  if (field != nullptr && field->GetFieldKind() == fkLookup) return cvkLookup;
  if (HasPickList() && !HasKeyList()) return cvkPickList;
  if (imageList_ != nullptr && !showImageAndText_) return cvkImageList;
  if (HasKeyList() && HasPickList()) return cvkKeyPickList;
  return cvkCommon;
}

AnsiString FormatFieldText(TField* field, const AnsiString& format) {
  AnsiString text;
  FormatFieldText(field, format, text);
  return text;
}

void FormatFieldText(TField* field, const AnsiString& format, AnsiString& text) {
  if (format.empty()) return field->GetDisplayText(text);
  if (field->IsNull())
    text.clear();
  else if (dynamic_cast<TNumericField*>(field) != nullptr)
    text = FormatFloat(format, field->GetAsFloat());
  else if (dynamic_cast<TDateTimeField*>(field) != nullptr)
    text = FormatDateTime(format, field->GetAsDateTime());
  else
    text.clear();
}

AnsiString TColumnEh::GetDisplayText() {
  AnsiString text;
  GetDisplayText(text);
  return text;
}

void TColumnEh::GetDisplayText(AnsiString& text) {
  TField* field = GetField();
  const TColumnValueKindEh kind = field != nullptr ? GetValueKind() : cvkCommon;
  if (field == nullptr || kind == cvkImageList) {
    text.clear();
    return;
  }
  if (HasKeyList()) {
    TStrings* picks = GetPickList();
    const Integer i = ExactIndexOf(keyList_.get(), EditTextOf(field));
    if (i >= 0 && i < picks->Count())
      text = picks->Strings(i);
    else if (notInKeyListIndex_ >= 0 && notInKeyListIndex_ < picks->Count())
      text = picks->Strings(notInKeyListIndex_);
    else
      text.clear();
    return;
  }
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid != nullptr && grid->GetDrawMemoText() && IsMemoType(field->GetDataType())) {
    text = field->GetAsString();
    return;
  }
  if (kind == cvkLookup && specRow_->GetVisible() && field->GetDataSet() != nullptr) {
    const Variant keys = field->GetDataSet()->GetFieldValues(field->KeyFields);
    if (VariantsEqual(keys, specRow_->GetValue()) || (specRow_->GetShowIfNotInKeyList() && !LookupValueAssigned())) {
      text = specRow_->CellAt(0);
      return;
    }
  }
  FormatFieldText(field, displayFormat_, text);
}

AnsiString TColumnEh::GetEditorText() {
  TCustomDBGridEh* grid = OwnerGrid();
  TField* field = GetField();
  if (grid == nullptr || !grid->GetDataLink()->Active() || field == nullptr) return AnsiString();
  TColCellParamsEh params;
  params.Text = FieldEditorText();
  params.Font = grid->GetCanvas()->GetFont();
  params.ReadOnly = GetReadOnly();
  GetColCellParams(true, params);
  grid->SetEditorPendingText(params.Text);
  return params.Text;
}

AnsiString TColumnEh::FieldEditorText() {
  TCustomDBGridEh* grid = OwnerGrid();
  TField* field = GetField();
  if (grid == nullptr || !grid->GetDataLink()->Active() || field == nullptr) return AnsiString();
  AnsiString text;
  if (HasKeyList()) {
    TStrings* picks = GetPickList();
    const Integer i = ExactIndexOf(keyList_.get(), EditTextOf(field));
    if (i >= 0 && i < picks->Count()) text = picks->Strings(i);
  } else if (grid->GetDrawMemoText() && IsMemoType(field->GetDataType())) {
    text = AdjustLineBreaks(field->GetAsString());
  } else {
    text = field->GetText();
  }
  // A key field the data set lacks leaves the cell a plain text without a key.
  if (field->GetFieldKind() == fkLookup && !LookupKeyFieldsOf(field).empty()) {
    const Variant keys = field->GetDataSet()->GetFieldValues(field->KeyFields);
    if (ShowsSpecRow()) {
      grid->SetEditorKeyValue(specRow_->GetValue());
      text = specRow_->CellAt(0);
    } else {
      grid->SetEditorKeyValue(keys);
    }
  } else {
    grid->SetEditorKeyValue(Null());
  }
  return text;
}

void TColumnEh::SetEditorText(const AnsiString& value) {
  if (TCustomDBGridEh* grid = OwnerGrid()) grid->SetEditorPendingText(value);
}

AnsiString TColumnEh::GetEditorMask() {
  if (!GridLinkActive()) return AnsiString();
  if (!editMask_.empty()) return editMask_;
  TField* field = GetField();
  if (field == nullptr || HasKeyList()) return AnsiString();
  return field->GetEditMask();
}

bool TColumnEh::AcceptsChar(char c) {
  TField* field = GetField();
  if (field == nullptr) return static_cast<bool>(OnUpdateData);
  if (HasKeyList()) return true;
  return field->IsValidChar(c);
}

AnsiString TColumnEh::FilterText(const AnsiString& text) {
  AnsiString result;
  FilterText(text, result);
  return result;
}

bool TColumnEh::AcceptsText(const AnsiString& text) {
  TField* field = GetField();
  if (field == nullptr) return OnUpdateData || text.empty();
  if (HasKeyList() || field->ValidChars.all()) return true;
  for (char c : text)
    if (!field->IsValidChar(c)) return false;
  return true;
}

void TColumnEh::FilterText(const AnsiString& text, AnsiString& out) {
  // AcceptsChar for every character, its questions asked once: an import filters every
  // cell it writes.
  TField* field = GetField();
  if (field == nullptr || HasKeyList()) {
    if (field != nullptr || OnUpdateData)
      out.assign(text);
    else
      out.clear();
    return;
  }
  // A text field takes every character: nothing to look at.
  if (field->ValidChars.all()) {
    out.assign(text);
    return;
  }
  size_t kept = 0;
  while (kept < text.size() && field->IsValidChar(text[kept])) ++kept;
  out.assign(text, 0, kept);
  for (size_t i = kept + 1; i < text.size(); ++i)
    if (field->IsValidChar(text[i])) out += text[i];
}

bool KeyListEntryMatches(const AnsiString& entry, const AnsiString& value) {
  // Every name between semicolons is compared, an empty one as well: it stands for the empty
  // value, so "T;", ";T" and "a;;b" all take an empty field, and so does an empty entry.
  size_t start = 0;
  while (start <= entry.size()) {
    size_t end = entry.find(';', start);
    if (end == AnsiString::npos) end = entry.size();
    if (LocaleCompareText(entry.substr(start, end - start), value) == 0) return true;
    start = end + 1;
  }
  return false;
}

TCheckBoxState TColumnEh::GetCheckboxState() {
  TField* field = GetField();
  if (field == nullptr) return cbUnchecked;
  const TFieldType type = field->GetDataType();
  if (type == ftBoolean && !HasKeyList()) {
    if (field->IsNull()) return cbGrayed;
    return field->GetAsBoolean() ? cbChecked : cbUnchecked;
  }
  if (IsNumericCheckType(type) && !HasKeyList()) {
    if (field->IsNull()) return cbGrayed;
    return field->GetAsFloat() == 1.0 ? cbChecked : cbUnchecked;
  }
  const AnsiString text = EditTextOf(field);
  TStrings* keys = GetKeyList();
  if (keys->Count() > 0 && KeyListEntryMatches(keys->Strings(0), text)) return cbChecked;
  if (keys->Count() > 1 && KeyListEntryMatches(keys->Strings(1), text)) return cbUnchecked;
  return cbGrayed;
}

void TColumnEh::SetCheckboxState(TCheckBoxState value) {
  TField* field = GetField();
  if (field == nullptr) return;
  const TFieldType type = field->GetDataType();
  if (value == cbGrayed) return StoreValue(AnsiString(), Null(), false);
  if (type == ftBoolean) return StoreValue(AnsiString(), Variant(value == cbChecked), false);
  if (IsNumericCheckType(type)) return StoreValue(AnsiString(), Variant(value == cbChecked ? 1 : 0), false);
  TStrings* keys = GetKeyList();
  const Integer index = value == cbChecked ? 0 : 1;
  AnsiString text = index < keys->Count() ? keys->Strings(index) : AnsiString();
  const size_t semicolon = text.find(';');
  if (semicolon != AnsiString::npos) text.resize(semicolon);
  StoreValue(text, Variant(text), true);
}

Integer FieldValueAsInteger(TField* field, Integer def) {
  // A null holds no number: it takes the default rather than reading as 0, so an empty cell
  // of an image column does not show the image of the value 0.
  if (field == nullptr || field->IsNull()) return def;
  switch (field->GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return field->GetAsInteger();
    case ftLargeint: {
      const Int64 v = field->GetAsLargeInt();
      return v >= INT32_MIN && v <= INT32_MAX ? static_cast<Integer>(v) : def;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
      const double v = field->GetAsFloat();
      if (!(v >= INT32_MIN && v <= INT32_MAX)) return def;
      return static_cast<Integer>(std::nearbyint(v));
    }
    default:
      return def;
  }
}

Integer TColumnEh::GetImageIndex() {
  TField* field = GetField();
  if (field == nullptr) return -1;
  Integer index = -1;
  if (HasKeyList())
    index = ExactIndexOf(keyList_.get(), EditTextOf(field));
  else if (HasPickList())
    index = ExactIndexOf(pickList_.get(), EditTextOf(field));
  else if (IsSteppableType(field->GetDataType()))
    index = FieldValueAsInteger(field, -1);
  return index == -1 ? notInKeyListIndex_ : index;
}

void TColumnEh::FillCellParams(TColCellParamsEh& params) {
  TCustomDBGridEh* grid = OwnerGrid();
  params.Col = -1;
  params.Row = -1;
  params.State = 0;
  params.Font = grid != nullptr ? grid->GetCanvas()->GetFont() : GetFont();
  params.Background = GetColor();
  params.Alignment = GetAlignment();
  params.ImageIndex = GetImageIndex();
  params.Text = GetDisplayText();
  params.CheckboxState = GetCheckboxState();
  params.ReadOnly = GetReadOnly();
  params.TextEditing = GetTextEditing();
  params.Blank = false;
  params.KeepOwnColors = false;
}

bool TColumnEh::CellTextEditing() {
  static TColCellParamsEh shared;  // the unit's shared parameter object
  FillCellParams(shared);
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid == nullptr || !(grid->ComponentState() & csLoading)) GetColCellParams(false, shared);
  return shared.TextEditing;
}

bool TColumnEh::GridAllowsEdit(TField* modified) const {
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid == nullptr) return true;
  TGridDataLinkEh* link = grid->GetDataLink();
  if (!link->Active()) return false;
  TDataSet* dataSet = link->GetDataSet();
  const TDBGridEhAllowedOperations ops = grid->GetAllowedOperations();
  if (!(ops & alopUpdateEh) && dataSet->State() != dsInsert) return false;
  if (dataSet->IsEmpty() && !(ops & (alopInsertEh | alopAppendEh))) return false;
  return modified != nullptr;
}

TField* TColumnEh::EditableField(bool stepping) {
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid != nullptr && (grid->GetReadOnly() || !grid->GetDataLink()->Active() || grid->GetDataLink()->GetReadOnly()))
    return nullptr;
  if (GetReadOnly()) return nullptr;
  TField* field = GetField();
  if (field == nullptr) return nullptr;
  TField* modified = field;
  if (field->GetFieldKind() == fkLookup) {
    if (field->KeyFields.empty() || field->GetDataSet() == nullptr) return nullptr;
    for (TField* key : field->GetDataSet()->GetFieldList(field->KeyFields))
      if (!key->CanModify()) return nullptr;
    modified = ModifiedField(field);
  } else if (!field->CanModify()) {
    return nullptr;
  }
  const bool memo = !stepping && grid != nullptr && grid->GetDrawMemoText() && IsMemoType(modified->GetDataType());
  if (modified->IsBlob() && !modified->OnSetText && !memo) return nullptr;
  return GridAllowsEdit(modified) ? modified : nullptr;
}

bool TColumnEh::CanModifyData(bool tryEdit) {
  if (EditableField(false) == nullptr) return false;
  TCustomDBGridEh* grid = OwnerGrid();
  TColCellParamsEh local;
  TColCellParamsEh& params = grid != nullptr ? grid->CellParams() : local;
  params.ReadOnly = GetReadOnly();
  GetColCellParams(true, params);
  bool result = !params.ReadOnly;
  if (tryEdit && result && grid != nullptr) {
    result = grid->GetDataLink()->Edit();
    if (result) grid->GetDataLink()->MarkModified();
  }
  return result;
}

void TColumnEh::StoreValue(AnsiString text, Variant value, bool useText) {
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid == nullptr) return;
  if (OnUpdateData) {
    bool handled = false;
    OnUpdateData(this, text, value, useText, handled);
    if (handled) return;
  }
  TField* field = GetField();
  if (field == nullptr) return;
  if (!useText) {
    if (field->GetFieldKind() == fkLookup && !field->KeyFields.empty())
      AssignDataSetFieldValues(field->GetDataSet(), field->KeyFields, value);
    else
      field->SetAsVariant(value);
  } else if (grid->GetDrawMemoText() && IsMemoType(field->GetDataType())) {
    field->SetAsString(text);
  } else {
    field->SetText(text);
  }
  TInplaceEdit* editor = grid->GetInplaceEditor();
  if (mruList_->AutoAdd && mruList_->GetActive() && editor != nullptr && grid->GetEditorMode())
    mruList_->AddOrPromote(text);
}

void TColumnEh::StepValue(long double step) {
  TCustomDBGridEh* grid = OwnerGrid();
  TField* field = GetField();
  if (grid == nullptr || field == nullptr) return;
  if (EditableField(true) == nullptr) return;
  TColCellParamsEh& params = grid->CellParams();
  params.ReadOnly = !CanModifyData(false);
  GetColCellParams(true, params);
  if (params.ReadOnly) return;
  if (!grid->GetDataLink()->Edit()) return;
  grid->GetDataLink()->MarkModified();

  const bool forward = step == 1.0L;
  const AnsiString text = grid->GetEditorMode() ? grid->EditorPendingText() : EditTextOf(field);
  switch (GetValueKind()) {
    case cvkCheckboxes:
      SetCheckboxState(GetCheckboxState() == cbChecked ? cbUnchecked : cbChecked);
      return;
    case cvkKeyPickList:
    case cvkImageList: {
      TStrings* keys = GetKeyList();
      // An image column without keys has no entry to go to (entry 0 of an empty list):
      // its number steps like any number, which is the image index it shows.
      if (keys->Count() == 0) break;
      const Integer last = keys->Count() - 1;
      const Integer i = ExactIndexOf(keys, EditTextOf(field));
      Integer next;
      if (forward)
        next = (i < 0 || i == last) ? 0 : i + 1;
      else
        next = (i <= 0) ? last : i - 1;
      StoreValue(text, Variant(keys->Strings(next)), false);
      return;
    }
    case cvkPickList: {
      TStrings* picks = GetPickList();
      const Integer last = picks->Count() - 1;
      const Integer i = ExactIndexOf(picks, EditTextOf(field));
      if (forward && (i < 0 || i == last)) return field->SetText(picks->Strings(0));
      if (!forward && i <= 0) return field->SetText(picks->Strings(last));
      const AnsiString entry = picks->Strings(forward ? i + 1 : i - 1);
      StoreValue(entry, Variant(entry), true);
      return;
    }
    case cvkLookup: {
      TDataSet* list = LookupListDataSet();
      // A closed list has no record to step to: locating in it would raise out of a double
      // click or a space, so the value stays as it is.
      if (list == nullptr || !list->GetActive()) return;
      TDataSet* dataSet = field->GetDataSet();
      std::vector<TField*> keyFields = dataSet->GetFieldList(field->KeyFields);
      if (keyFields.empty() || keyFields.front()->IsNull()) {
        list->First();
      } else if (!list->Locate(field->LookupKeyFields, dataSet->GetFieldValues(field->KeyFields), 0)) {
        list->First();
      } else if (!forward) {
        if (list->Bof()) {
          list->Last();
        } else {
          list->Prior();
          if (list->Bof()) list->Last();
        }
      } else {
        if (list->Eof()) {
          list->First();
        } else {
          list->Next();
          if (list->Eof()) list->First();
        }
      }
      StoreValue(text, list->GetFieldValues(field->LookupKeyFields), false);
      field->SetText(list->FieldByName(field->LookupResultField)->GetText());
      return;
    }
    default:
      break;
  }
  if (!IsSteppableType(field->GetDataType())) return;
  const long double current = field->IsNull() ? -step : static_cast<long double>(field->GetAsFloat());
  try {
    StoreValue(text, Variant(static_cast<double>(current + step)), false);
  } catch (EDatabaseError&) {
    // The value stays; a step that the field refuses is no error for the user.
  }
}

bool TColumnEh::AcceptsData() {
  if (!visible_ || GetReadOnly() || !GridLinkActive()) return false;
  TField* field = GetField();
  return field != nullptr && field->GetFieldKind() != fkCalculated && !FieldCountsAsReadOnly(field);
}

TDataSet* TColumnEh::LookupListDataSet() {
  if (HasDropDownBox() && dropDownBox_->GetListSource() != nullptr) return dropDownBox_->GetListSource()->GetDataSet();
  TField* field = GetField();
  return field != nullptr ? field->GetLookupDataSet() : nullptr;
}

bool TColumnEh::LookupKeyExists() {
  TField* field = GetField();
  TDataSet* list = LookupListDataSet();
  if (field == nullptr || list == nullptr || !list->GetActive() || field->GetDataSet() == nullptr) return false;
  // The key is looked for where the field takes its values from, whatever list is shown.
  TDataSet* lookup = field->GetLookupDataSet();
  if (lookup == nullptr || !lookup->GetActive()) return false;
  return lookup->Locate(field->LookupKeyFields, field->GetDataSet()->GetFieldValues(field->KeyFields),
                      loCaseInsensitive);
}

bool TColumnEh::ShowsSpecRow() {
  TField* field = GetField();
  if (!specRow_->GetVisible() || field == nullptr || field->GetFieldKind() != fkLookup || field->KeyFields.empty() ||
      field->GetDataSet() == nullptr)
    return false;
  return VariantsEqual(field->GetDataSet()->GetFieldValues(field->KeyFields), specRow_->GetValue()) ||
         (specRow_->GetShowIfNotInKeyList() && !LookupKeyExists());
}

bool TColumnEh::LookupValueAssigned() {
  TField* field = GetField();
  TDataSet* list = field != nullptr ? field->GetLookupDataSet() : nullptr;
  if (list == nullptr || !list->GetActive()) return false;
  return !field->IsNull();
}

Integer TColumnEh::NeededRowHeight() {
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid == nullptr) return 0;
  const Integer base = grid->GetDefaultDataRowHeight();
  if (!(grid->GetOptionsEh() & dghAutoFitRowHeight)) return base;
  if (GetValueKind() == cvkGraphic) {
    const std::unique_ptr<TGraphic> picture = LoadFieldGraphic(GetField());
    if (picture == nullptr) return 0;
    const Integer columnWidth = GetWidth();
    if (picture->GetWidth() <= columnWidth || columnWidth <= 0) return picture->GetHeight();
    return static_cast<Integer>(
        Round(picture->GetHeight() / (static_cast<double>(picture->GetWidth()) / columnWidth)));
  }
  Integer width = GetWidth() - 4;
  if (GetAlwaysShowEditButton()) width -= EditButtonsWidth();
  if (showImageAndText_ && imageList_ != nullptr) width -= imageList_->GetWidth() + 4;
  const UINT format = GetWordWrap() ? DT_WORDBREAK : 0;
  Integer height = MeasureDrawText(GetFont(), GetDisplayText(), width, format).cy;
  if (height > base) {
    height += grid->GetFlat() ? 1 : 3;
    if (grid->GetOptions() & dgRowLines) height += grid->GetLineWidth();
  }
  return height;
}

bool TColumnEh::HeightExceedsLine(Integer height) {
  TCustomDBGridEh* grid = OwnerGrid();
  const Integer spacing = grid != nullptr ? grid->GetRowTextSpacing() : 4;
  const TEXTMETRIC tm = FontMetrics(GetFont());
  return spacing + tm.tmExternalLeading + tm.tmHeight + tm.tmInternalLeading < height;
}

#include "grid/grid/st_filter_eh.h"

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/numconv.h"

namespace {

// One operand as the filter text shows it.
AnsiString FilterValueText(const Variant& value) {
  switch (VarType(value)) {
    case varDouble:
    case varSingle:
      return FloatToStr(value.AsDouble());
    case varDate:
      return DateToStr(VarToDateTime(value));
    default:
      return "'" + VarToStr(value) + "'";
  }
}

AnsiString FilterTermText(Byte op, const Variant& operand) {
  if (op == foNull) return "=Null";
  if (op == foNotNull) return "<>Null";
  const AnsiString opText = FilterOperatorTexts[op];
  if (op == foIn || op == foNotIn) {
    AnsiString text = opText + " (";
    if (VarIsArray(operand)) {
      for (Integer i = VarArrayLowBound(operand, 1); i <= VarArrayHighBound(operand, 1); ++i)
        text += FilterValueText(operand[i]) + ",";
    } else {
      text += FilterValueText(operand) + ",";
    }
    text.pop_back();
    return text + ")";
  }
  return opText + " " + FilterValueText(operand);
}

}  // namespace

Byte FilterValueKindOf(Integer fieldType) {
  switch (static_cast<TFieldType>(fieldType)) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    // A wide memo holds text as a memo does; without a kind its typed filter would be lost.
    case ftWideMemo:
    case ftGuid:
      return 1;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return 2;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return 3;
    case ftBoolean:
      return 4;
    default:
      return 0;
  }
}

// --- TSTColumnFilterEh ---

void TSTColumnFilterEh::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  column_->NotifyChanged(false);
}

TField* TSTColumnFilterEh::LookupFieldOfColumn() const {
  TCustomDBGridEh* grid = column_->OwnerGrid();
  if (grid == nullptr || !grid->GetDataLink()->Active()) return nullptr;
  TField* field = grid->GetDataLink()->GetDataSet()->FindField(column_->GetFieldName());
  return field != nullptr && field->GetFieldKind() == fkLookup ? field : nullptr;
}

AnsiString TSTColumnFilterEh::EffectiveKeyField() const {
  if (!KeyField.empty()) return KeyField;
  TField* lookup = LookupFieldOfColumn();
  return lookup != nullptr ? lookup->LookupKeyFields : AnsiString();
}

AnsiString TSTColumnFilterEh::EffectiveListField() const {
  if (!ListField.empty()) return ListField;
  TField* lookup = LookupFieldOfColumn();
  return lookup != nullptr ? lookup->LookupResultField : AnsiString();
}

TDataSet* TSTColumnFilterEh::ListDataSet() const {
  if (listSource_ != nullptr) return listSource_->GetDataSet();
  TField* lookup = LookupFieldOfColumn();
  return lookup != nullptr ? lookup->GetLookupDataSet() : nullptr;
}

AnsiString TSTColumnFilterEh::FilterFieldName() const {
  if (!DataField.empty()) return DataField;
  TField* lookup = LookupFieldOfColumn();
  return lookup != nullptr ? lookup->KeyFields : column_->GetFieldName();
}

std::unique_ptr<IMemTableDataFieldValueListEh> TSTColumnFilterEh::CreateValueList() const {
  TCustomDBGridEh* grid = column_->OwnerGrid();
  if (grid == nullptr || !grid->GetDataLink()->Active() || listSource_ == nullptr) return nullptr;
  TDataSet* list = listSource_->GetDataSet();
  if (list == nullptr || !list->GetActive()) return nullptr;
  // Without a list field of its own, a lookup column offers its result field's texts, the
  // field a chosen text is looked up in: a list data set's field merely named like the
  // column would offer texts that find no record there, and a chosen one would filter for
  // an empty key. Other columns take the list data set's field of the column's name.
  const AnsiString listField = EffectiveListField();
  const AnsiString name = listField.empty() ? column_->GetFieldName() : listField;
  if (list->FindField(name) == nullptr) return nullptr;
  auto values = std::make_unique<TDatasetFieldValueListEh>();
  values->SetFieldName(name);
  values->SetDataSource(listSource_);
  return values;
}

void TSTColumnFilterEh::SetListSource(TDataSource* value) {
  listSource_ = value;
  // Held without a data link, the source would dangle once freed: the grid is told and
  // forgets it, as a link would.
  if (TCustomDBGridEh* grid = column_->OwnerGrid(); grid != nullptr && value != nullptr) value->FreeNotification(grid);
}

void TSTColumnFilterEh::ListSourceFreed(TComponent* source) {
  if (listSource_ != nullptr && static_cast<TComponent*>(listSource_) == source) listSource_ = nullptr;
}

Variant TSTColumnFilterEh::FirstFilterOperand() const {
  return EffectiveKeyField().empty() ? expression_.FirstOperand : listKeyValue_;
}

void TSTColumnFilterEh::Parse(const AnsiString& text) {
  if (TField* field = column_->GetField()) expression_.ValueKind = FilterValueKindOf(field->GetDataType());
  if (column_->HasKeyList() && column_->HasPickList()) expression_.ValueKind = 1;
  ParseColumnFilterText(text, expression_);
  RecodePickTexts(expression_);
}

void TSTColumnFilterEh::StoreExpressionText(const AnsiString& text) {
  const AnsiString keyField = EffectiveKeyField();
  Parse(text);
  if (keyField.empty() || expression_.FirstOperator == foNull || expression_.FirstOperator == foNotNull) {
    expressionText_ = text;
    return;
  }
  if (text.empty()) {
    listKeyValue_ = Null();
  } else if (TDataSet* list = ListDataSet()) {
    listKeyValue_ = list->Lookup(EffectiveListField(), Variant(text), keyField);
  }
  Parse(AnsiString());
  expression_.ValueKind = 1;
  if (VarIsNull(listKeyValue_)) {
    expression_.FirstOperator = text.empty() ? foNon : foNull;
  } else {
    expression_.FirstOperator = foIn;
    expression_.FirstOperand = Variant(text);
  }
  expressionText_ = text;
}

void TSTColumnFilterEh::SetExpressionText(const AnsiString& text) {
  StoreExpressionText(text);
  TCustomDBGridEh* grid = column_->OwnerGrid();
  if (grid == nullptr) return;
  grid->Invalidate();
  // An open filter editor is placed again so that it shows the text its cell now holds.
  if (grid->FilterEditor() != nullptr && grid->FilterEditor()->GetVisible()) grid->PlaceFilterEditor(true);
}

void TSTColumnFilterEh::ResetFilter() {
  listKeyValue_ = Null();
  SetExpressionText(AnsiString());
}

void TSTColumnFilterEh::RecodePickTexts(TSTFilterExpressionEh& expression) const {
  if (!column_->HasKeyList() || !column_->HasPickList()) return;
  TStrings* picks = column_->GetPickList();
  TStrings* keys = column_->GetKeyList();
  auto recode = [&](Variant& value) {
    if (VarIsNull(value)) return;
    const Integer i = picks->IndexOf(VarToStr(value));
    // The key list runs parallel to the pick list: a pick entry without a key raises the
    // list's index error rather than leave a display text where the filter expects a key.
    if (i >= 0) value = Variant(keys->Strings(i));
  };
  auto recodeOperand = [&](Byte op, Variant& operand) {
    if (op < foEqual || op > foNotIn || VarIsNull(operand)) return;
    if (!VarIsArray(operand)) return recode(operand);
    for (Integer i = VarArrayLowBound(operand, 1); i <= VarArrayHighBound(operand, 1); ++i) {
      Variant element = operand[i];
      recode(element);
      operand.PutElement(i, element);
    }
  };
  recodeOperand(expression.FirstOperator, expression.FirstOperand);
  recodeOperand(expression.SecondOperator, expression.SecondOperand);
}

AnsiString TSTColumnFilterEh::ExpressionAsText() const {
  if (expression_.ValueKind == 0 || expression_.FirstOperator == foNon) return AnsiString();
  if (listSource_ != nullptr) return VarToQuotedCommaText(expression_.FirstOperand);
  AnsiString text = FilterTermText(expression_.FirstOperator, expression_.FirstOperand);
  if (expression_.Conjunction != foNon)
    text += " " + AnsiString(FilterOperatorTexts[expression_.Conjunction]) + " " +
            FilterTermText(expression_.SecondOperator, expression_.SecondOperand);
  return text;
}

void TSTColumnFilterEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSTColumnFilterEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  DataField = other->DataField;
  SetVisible(other->visible_);
  KeyField = other->KeyField;
  ListField = other->ListField;
  SetListSource(other->listSource_);
}

// --- TSTDBGridEhFilter ---

void TSTDBGridEhFilter::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  // Filter editing ends before the row goes, also while the layout is locked and the row
  // would otherwise stay on screen with its editor until the lock is released.
  if (!value) grid_->EndFilterEdit();
  grid_->RequestLayout();
  if (grid_->GetEditorMode()) grid_->RefreshCellEditor();
}

void TSTDBGridEhFilter::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSTDBGridEhFilter*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  SetVisible(other->visible_);
  Local = other->Local;
}

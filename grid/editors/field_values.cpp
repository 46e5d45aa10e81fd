#include "grid/editors/field_values.h"

#include "platform/data/data_set.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/strings.h"

void FindFieldsByNames(TFieldsArrEh* list, TDataSet* dataSet, TComponent* component, const AnsiString& fieldNames) {
  size_t pos = 0;
  while (pos <= fieldNames.size()) {
    size_t end = fieldNames.find(';', pos);
    if (end == AnsiString::npos) end = fieldNames.size();
    const AnsiString name = Trim(std::string_view(fieldNames).substr(pos, end - pos));
    pos = end + 1;
    // An empty name (a doubled or a trailing separator) names no field, as in the data
    // set's own look-up of a name list.
    if (name.empty()) continue;
    TField* field = dataSet->FindField(name);
    if (field == nullptr) DatabaseErrorFmt(dbtext::FieldNotFound, {name}, component);
    if (list != nullptr) list->push_back(field);
  }
}

TFieldsArrEh GetFieldsArrayByNames(TDataSet* dataSet, TComponent* component, const AnsiString& fieldNames) {
  TFieldsArrEh fields;
  FindFieldsByNames(&fields, dataSet, component, fieldNames);
  return fields;
}

void AssignDataSetFieldValues(TDataSet* dataSet, const AnsiString& fieldNames, const Variant& value) {
  if (VariantsEqual(value, Null())) {
    for (TField* field : dataSet->GetFieldList(fieldNames)) field->Clear();
  } else {
    dataSet->SetFieldValues(fieldNames, value);
  }
}

bool VariantsEqual(const Variant& v1, const Variant& v2) {
  try {
    const bool a1 = VarIsArray(v1), a2 = VarIsArray(v2);
    if (a1 != a2) return false;
    if (a1) {
      if (VarArrayDimCount(v1) != VarArrayDimCount(v2)) return false;
      const Integer low = VarArrayLowBound(v1, 1), high = VarArrayHighBound(v1, 1);
      if (low != VarArrayLowBound(v2, 1) || high != VarArrayHighBound(v2, 1)) return false;
      for (Integer i = low; i <= high; ++i)
        if (!VariantsEqual(v1[i], v2[i])) return false;
      return true;
    }
    if (VarIsEmpty(v1) != VarIsEmpty(v2)) return false;
    return v1 == v2;
  } catch (const std::exception&) {
    return false;
  }
}

// The field and value helpers that the editors and the grid share: fields named in a
// ";"-separated list, writing one value (or an array) into them, and variant equality
// that also compares arrays.
#pragma once

#include <vector>

#include "platform/rtl/variant.h"

class TComponent;
class TDataSet;
class TField;

using TFieldsArrEh = std::vector<TField*>;

// Appends the fields named in fieldNames (";"-separated, each trimmed, empty names
// skipped) to list (may be nullptr). Raises "Field '%s' not found" on behalf of component for the first name
// without a field; the fields before it are already in the list.
void FindFieldsByNames(TFieldsArrEh* list, TDataSet* dataSet, TComponent* component, const AnsiString& fieldNames);
TFieldsArrEh GetFieldsArrayByNames(TDataSet* dataSet, TComponent* component, const AnsiString& fieldNames);

// Null clears every named field; any other value goes through the data set's multi-field
// assignment (a value for one field, an array for several).
void AssignDataSetFieldValues(TDataSet* dataSet, const AnsiString& fieldNames, const Variant& value);

// Arrays equal when their bounds and every element agree; an array never equals a
// non-array, Empty never equals another kind; otherwise variant equality. Never raises.
bool VariantsEqual(const Variant& v1, const Variant& v2);

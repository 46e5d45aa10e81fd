// TABSTable's answers to a provider about its order and its indexes.
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/definition_conversions.h"
#include "platform/classes/string_list.h"
#include "platform/data/field_defs.h"
#include "platform/data/index_defs.h"

namespace {

// Whether every field of def is a field of the table: a field object when the table has
// any, else a field definition.
bool AllFieldsExist(const TABSTable& table, const TIndexDef& def) {
  TStringList names;
  SplitFieldList(names, def.Fields);
  if (names.Count() == 0) return false;
  for (Integer i = 0; i < names.Count(); ++i) {
    const bool found = table.FieldCount() > 0 ? table.FindField(names.Strings(i)) != nullptr
                                              : table.FieldDefs()->FindDef(names.Strings(i)) != nullptr;
    if (!found) return false;
  }
  return true;
}

}  // namespace

TIndexDef* TABSTable::PSGetDefaultOrder() {
  UpdateIndexDefs();
  const TIndexDef* found = nullptr;
  try {
    const AnsiString current = GetIndexName().empty() ? GetIndexFieldNames() : GetIndexName();
    if (!current.empty()) {
      const TIndexDef* def = GetIndexName().empty() ? IndexDefs()->GetIndexForFields(current, false)
                                                    : IndexDefs()->Find(current);
      if (def != nullptr && AllFieldsExist(*this, *def)) found = def;
    }
  } catch (...) {
    found = nullptr;  // a current index that cannot be found gives no order
  }
  for (Integer i = 0; found == nullptr && i < IndexDefs()->Count(); ++i) {
    const TIndexDef* def = IndexDefs()->Items(i);
    if ((def->Options & ixPrimary) && AllFieldsExist(*this, *def)) found = def;
  }
  for (Integer i = 0; found == nullptr && i < IndexDefs()->Count(); ++i)
    if (IndexDefs()->Items(i)->Options & ixUnique) found = IndexDefs()->Items(i);
  if (found == nullptr) return nullptr;
  auto* copy = new TIndexDef(nullptr);  // the caller owns it
  copy->Assign(const_cast<TIndexDef*>(found));
  return copy;
}

TIndexDefs* TABSTable::PSGetIndexDefs(Byte types) {
  UpdateIndexDefs();
  TIndexDefs* result = nullptr;  // the caller owns it
  for (Integer i = 0; i < IndexDefs()->Count(); ++i) {
    TIndexDef* def = IndexDefs()->Items(i);
    if (types != 0 && (def->Options & types) == 0) continue;
    if (result == nullptr) result = new TIndexDefs(nullptr, nullptr);
    result->AddIndexDef()->Assign(def);
  }
  return result;
}

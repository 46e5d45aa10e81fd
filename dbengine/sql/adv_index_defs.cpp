#include "dbengine/sql/adv_index_defs.h"

#include "platform/rtl/strings.h"

void TABSAdvIndexDef::Assign(const TABSAdvIndexDef& source) {
  Name = source.Name;
  Fields = source.Fields;
  DescFields = source.DescFields;
  CaseInsFields = source.CaseInsFields;
  Options = source.Options;
  MaxIndexedSizes = source.MaxIndexedSizes;
  Temporary = source.Temporary;
}

TABSAdvIndexDef* TABSAdvIndexDefs::AddIndexDef() { return items_.emplace_back(std::make_unique<TABSAdvIndexDef>()).get(); }

void TABSAdvIndexDefs::Assign(const TABSAdvIndexDefs& source, bool skipTemporary) {
  if (&source == this) return;
  Clear();
  for (const auto& item : source.items_) {
    if (skipTemporary && (item->Temporary || Pos("TEMPORARY", AnsiUpperCase(item->Name)) > 0)) continue;
    AddIndexDef()->Assign(*item);
  }
}

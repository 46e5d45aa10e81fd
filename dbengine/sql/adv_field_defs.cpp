#include "dbengine/sql/adv_field_defs.h"

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/strings.h"

Integer DefaultBlobBlockSize = 102400;

void TABSAdvFieldDef::Assign(const TABSAdvFieldDef& source) {
  Name = source.Name;
  ObjectId = source.ObjectId;
  DataType = source.DataType;
  Required = source.Required;
  Size = source.Size;
  DefaultValue.Assign(source.DefaultValue);
  MinValue.Assign(source.MinValue);
  MaxValue.Assign(source.MaxValue);
  AutoincIncrement = source.AutoincIncrement;
  AutoincInitialValue = source.AutoincInitialValue;
  AutoincMinValue = source.AutoincMinValue;
  AutoincMaxValue = source.AutoincMaxValue;
  AutoincCycled = source.AutoincCycled;
  BlobCompressionAlgorithm = source.BlobCompressionAlgorithm;
  BlobCompressionMode = source.BlobCompressionMode;
  BlobBlockSize = source.BlobBlockSize;
}

TABSAdvFieldDef* TABSAdvFieldDefs::AddFieldDef() { return items_.emplace_back(std::make_unique<TABSAdvFieldDef>()).get(); }

void TABSAdvFieldDefs::DeleteByName(const AnsiString& name) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (AnsiSameText((*it)->Name, name)) {
      items_.erase(it);
      return;
    }
  throw EABSException(30349, "Field '%s' not found", {name});
}

TABSAdvFieldDef* TABSAdvFieldDefs::FindByName(const AnsiString& name) const {
  const AnsiString upper = AnsiUpperCase(name);
  for (const auto& item : items_)
    if (AnsiUpperCase(item->Name) == upper) return item.get();
  return nullptr;
}

void TABSAdvFieldDefs::Assign(const TABSAdvFieldDefs& source) {
  if (&source == this) return;
  Clear();
  for (const auto& item : source.items_) AddFieldDef()->Assign(*item);
}

#include "dbengine/storage/meta_object_defs.h"

#include <string_view>

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/strings.h"

Integer TABSMetaObjectDefs::Add(std::unique_ptr<TABSMetaObjectDef> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

Integer TABSMetaObjectDefs::AddShared(std::shared_ptr<TABSMetaObjectDef> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

TABSMetaObjectDef* TABSMetaObjectDefs::AddCreated() {
  throw EABSException(30339, "The method '%s' not overrided in class '%s'", {"InternalAddCreated", ClassName()});
}

void TABSMetaObjectDefs::LoadFromStream(TStream& stream) {
  Clear();
  LoadedCount = ReadIntChecked(stream, 10159);
}

void TABSMetaObjectDefs::SaveToStream(TStream& stream) const { WriteIntChecked(Count(), stream, 10158); }

void TABSMetaObjectDefs::AssignDefs(const TABSMetaObjectDefs& source) {
  Clear();
  items_.reserve(source.items_.size());
  for (Integer i = 0; i < source.Count(); ++i) {
    const TABSMetaObjectDef* s = source.GetItem(i);
    if (IndexOfName(s->Name) != -1) throw EABSException(10424, "Duplicate field name %s", {s->Name});
    AddCreated()->Assign(*s);
  }
}

void TABSMetaObjectDefs::CopyItems(const TABSMetaObjectDefs& source) {
  Clear();
  items_.reserve(source.items_.size());
  for (Integer i = 0; i < source.Count(); ++i) AddCreated()->Assign(*source.GetItem(i));
  LoadedCount = source.LoadedCount;
}

void TABSMetaObjectDefs::ShareItems(const TABSMetaObjectDefs& source) {
  if (&source == this) return;
  items_ = source.items_;
  LoadedCount = source.LoadedCount;
}

void TABSMetaObjectDefs::Delete(Integer position) { items_.erase(items_.begin() + position); }

void TABSMetaObjectDefs::Insert(Integer position, std::unique_ptr<TABSMetaObjectDef> item) {
  items_.insert(items_.begin() + position, std::move(item));
}

void TABSMetaObjectDefs::Move(Integer from, Integer to) {
  auto item = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
}

void TABSMetaObjectDefs::Clear() { items_.clear(); }

void TABSMetaObjectDefs::SetItem(Integer position, std::shared_ptr<TABSMetaObjectDef> item) {
  items_[static_cast<std::size_t>(position)] = std::move(item);
}


Integer TABSMetaObjectDefs::IndexOfName(const AnsiString& name) const {
  // Every cursor opened copies its table's definitions, asking here for each: ASCII names
  // compare in place.
  TAnsiNameTest sameName(name);
  for (Integer i = 0; i < Count(); ++i)
    if (sameName.Matches(GetItem(i)->Name)) return i;
  return -1;
}

TABSMetaObjectDef* TABSMetaObjectDefs::FindByName(const AnsiString& name) const {
  const Integer i = IndexOfName(name);
  return i < 0 ? nullptr : GetItem(i);
}

Integer TABSMetaObjectDefs::IndexOfObjectId(Integer id) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetItem(i)->ObjectId == id) return i;
  return -1;
}

TABSMetaObjectDef* TABSMetaObjectDefs::FindByObjectId(Integer id) const {
  const Integer i = IndexOfObjectId(id);
  return i < 0 ? nullptr : GetItem(i);
}

// ---- fields ----

TABSMetaObjectDef* TABSFieldDefs::AddCreated() {
  return GetItem(AddShared(std::shared_ptr<TABSMetaObjectDef>(std::make_shared<TABSFieldDef>())));
}

TABSFieldDef* TABSFieldDefs::Own(Integer position) {
  if (OwnsItem(position)) return GetFieldDef(position);
  const TABSFieldDef& shared = *GetFieldDef(position);
  auto copy = std::make_shared<TABSFieldDef>();
  copy->Assign(shared);
  copy->FieldNo = shared.FieldNo;
  SetItem(position, std::move(copy));
  return GetFieldDef(position);
}

void TABSFieldDefs::SaveToStream(TStream& stream) const {
  TABSMetaObjectDefs::SaveToStream(stream);
  for (Integer i = 0; i < Count(); ++i) GetFieldDef(i)->SaveToStream(stream);
}

void TABSFieldDefs::LoadFromStream(TStream& stream) {
  TABSMetaObjectDefs::LoadFromStream(stream);
  for (Integer i = 0; i < LoadedCount; ++i) {
    auto def = std::make_unique<TABSFieldDef>();
    def->LoadFromStream(stream);
    Add(std::move(def));
  }
}

namespace {
Integer NullBitmapSize(Integer fieldCount) { return (fieldCount + 7) / 8; }
}  // namespace

void TABSFieldDefs::CalculateLayout() {
  Integer memory = NullBitmapSize(Count()), stored = memory;
  for (Integer i = 0; i < Count(); ++i) {
    TABSFieldDef* f = GetFieldDef(i);
    f->MemoryOffset = memory;
    f->StoredOffset = stored;
    memory += f->MemorySize;
    stored += f->StoredSize;
  }
}

TABSFieldDef* TABSFieldDefs::FindByName(const AnsiString& name) const {
  return static_cast<TABSFieldDef*>(TABSMetaObjectDefs::FindByName(name));
}

Integer TABSFieldDefs::GetRecordSize() const {
  Integer size = NullBitmapSize(Count());
  for (Integer i = 0; i < Count(); ++i) size += GetFieldDef(i)->MemorySize;
  return size;
}

Integer TABSFieldDefs::GetStoredRecordSize() const {
  Integer size = NullBitmapSize(Count());
  for (Integer i = 0; i < Count(); ++i) size += GetFieldDef(i)->StoredSize;
  return size;
}

// ---- indexes ----

TABSMetaObjectDef* TABSIndexDefs::AddCreated() {
  return GetItem(AddShared(std::shared_ptr<TABSMetaObjectDef>(std::make_shared<TABSIndexDef>())));
}

void TABSIndexDefs::SaveToStream(TStream& stream) const {
  Integer stored = 0;
  for (Integer i = 0; i < Count(); ++i) stored += GetIndexDef(i)->Temporary ? 0 : 1;
  WriteIntChecked(stored, stream, 10343);
  for (Integer i = 0; i < Count(); ++i)
    if (!GetIndexDef(i)->Temporary) GetIndexDef(i)->SaveToStream(stream);
}

void TABSIndexDefs::LoadFromStream(TStream& stream) {
  TABSMetaObjectDefs::LoadFromStream(stream);
  for (Integer i = 0; i < LoadedCount; ++i) {
    auto def = std::make_unique<TABSIndexDef>();
    def->LoadFromStream(stream);
    Add(std::move(def));
  }
}

void TABSIndexDefs::SetIndexDef(Integer position, std::unique_ptr<TABSIndexDef> def) {
  SetItem(position, std::move(def));
}

TABSIndexDef* TABSIndexDefs::FindByName(const AnsiString& name) const {
  return static_cast<TABSIndexDef*>(TABSMetaObjectDefs::FindByName(name));
}

Integer TABSIndexDefs::FindIndexForFields(const TStrings* fieldNames, const TStrings* directions,
                                          const TABSFieldDefs& fieldDefs, Integer sessionId,
                                          const TStrings* caseFlags) const {
  if (!fieldNames) throw EABSException(10389, "Nil pointer occured");
  if (!directions) throw EABSException(10390, "Nil pointer occured");
  if (!caseFlags) throw EABSException(10391, "Nil pointer occured");
  const Integer n = fieldNames->Count();
  const char* kLengths = "Error - different list lengths. L1 = %d, L2 = %d";
  if (directions->Count() != n) throw EABSException(10276, kLengths, {n, directions->Count()});
  if (caseFlags->Count() != n) throw EABSException(10277, kLengths, {n, caseFlags->Count()});
  for (Integer d = 0; d < Count(); ++d) {
    const TABSIndexDef* index = GetIndexDef(d);
    if (index->GetColumnCount() < n || (index->Temporary && index->SessionId != sessionId)) continue;
    bool fits = true;
    for (Integer i = 0; i < n && fits; ++i) {
      const TABSIndexColumn& column = index->GetColumn(i);
      const AnsiString name = fieldNames->Strings(i);
      const AnsiString direction = directions->Strings(i), caseFlag = caseFlags->Strings(i);
      const TABSFieldDef* field = fieldDefs.FindByName(name);
      const bool isString = field && IsStringDataType(field->BaseType);
      fits = UpperCase(name) == UpperCase(column.FieldName) && !(direction == "ASC" && column.Descending) &&
             !(direction == "DESC" && !column.Descending) &&
             !(caseFlag == "CASE" && isString && column.CaseInsensitive) &&
             !(caseFlag == "NO_CASE" && !column.CaseInsensitive);
    }
    if (fits) return index->ObjectId;
  }
  return -1;
}

// ---- constraints ----

namespace {
std::unique_ptr<TABSConstraintDef> MakeConstraint(Byte kind) {
  switch (kind) {
    case ckPrimary:
      return std::make_unique<TABSConstraintDefPrimary>();
    case ckUnique:
      return std::make_unique<TABSConstraintDefUnique>();
    case ckNotNull:
      return std::make_unique<TABSConstraintDefNotNull>();
    case ckCheck:
      return std::make_unique<TABSConstraintDefCheck>();
    default:
      return nullptr;
  }
}
}  // namespace

TABSConstraintDef* TABSConstraintDefs::AddOfKind(Byte kind) {
  std::unique_ptr<TABSConstraintDef> def = MakeConstraint(kind);
  return def ? static_cast<TABSConstraintDef*>(GetItem(Add(std::move(def)))) : nullptr;
}

TABSConstraintDefNotNull* TABSConstraintDefs::AddNotNull() {
  return static_cast<TABSConstraintDefNotNull*>(AddOfKind(ckNotNull));
}
TABSConstraintDefCheck* TABSConstraintDefs::AddCheck() {
  return static_cast<TABSConstraintDefCheck*>(AddOfKind(ckCheck));
}
TABSConstraintDefPrimary* TABSConstraintDefs::AddPrimary() {
  return static_cast<TABSConstraintDefPrimary*>(AddOfKind(ckPrimary));
}
TABSConstraintDefUnique* TABSConstraintDefs::AddUnique() {
  return static_cast<TABSConstraintDefUnique*>(AddOfKind(ckUnique));
}

void TABSConstraintDefs::SaveToStream(TStream& stream) const {
  TABSMetaObjectDefs::SaveToStream(stream);
  for (Integer i = 0; i < Count(); ++i) {
    WriteByteChecked(GetConstraint(i)->Kind, stream, 10219);
    GetConstraint(i)->SaveToStream(stream);
  }
}

void TABSConstraintDefs::LoadFromStream(TStream& stream) {
  TABSMetaObjectDefs::LoadFromStream(stream);
  for (Integer i = 0; i < LoadedCount; ++i) {
    const Byte kind = ReadByteChecked(stream, 10220);
    std::unique_ptr<TABSConstraintDef> def = MakeConstraint(kind);
    if (!def) throw EABSException(30316, "Unknown Constraint Type: '%d'", {kind});
    def->LoadFromStream(stream);
    Add(std::move(def));
  }
}

void TABSConstraintDefs::AssignDefs(const TABSMetaObjectDefs& source) {
  Clear();
  for (Integer i = 0; i < source.Count(); ++i) {
    const auto* s = static_cast<const TABSConstraintDef*>(source.GetItem(i));
    TABSConstraintDef* def = AddOfKind(s->Kind);
    if (!def) throw EABSException(30035, "Not implemented yet");
    def->Assign(*s);
  }
}

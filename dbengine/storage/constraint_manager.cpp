#include "dbengine/storage/constraint_manager.h"

#include <cstddef>
#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/value_conversion.h"
#include "dbengine/storage/table_data.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strings.h"

namespace {
constexpr const char* kNotImplemented = "Not implemented yet";
constexpr const char* kFieldNotFound = "Field '%s' not found";
constexpr const char* kFieldNoNotFound = "Field #%d not found";
constexpr const char* kCannotBeNull = "Constraint '%s' violated. Value in field '%s' cannot be null";

// A violation: raised or answered false.
bool Violated(bool raise, const EABSException& error) {
  if (raise) throw error;
  return false;
}
}  // namespace

void TABSBaseConstraintManager::ResolveConstraint(TABSConstraintDef& constraint) {
  const TABSFieldDefs& fields = Table->FieldManager->FieldDefs;
  if (constraint.Kind == ckPrimary || constraint.Kind == ckUnique) {
    const bool primary = constraint.Kind == ckPrimary;
    auto& unique = static_cast<TABSConstraintDefUnique&>(constraint);
    const TABSIndexDef* index = Table->IndexManager->IndexDefs.FindByName(unique.Target.TargetName);
    if (index == nullptr) throw EABSException(primary ? 30325 : 30326, "Index '%s' not found", {unique.Target.TargetName});
    unique.Target.TargetId = index->ObjectId;
    for (TABSConstraintColumn& column : unique.Columns) {
      const TABSFieldDef* f = fields.FindByName(column.FieldName);
      if (f == nullptr) throw EABSException(primary ? 30331 : 30332, kFieldNotFound, {column.FieldName});
      column.FieldId = f->ObjectId;
    }
  } else if (constraint.Kind == ckNotNull || constraint.Kind == ckCheck) {
    auto& target = static_cast<TABSConstraintDefNotNull&>(constraint).Target;
    const TABSFieldDef* f = fields.FindByName(target.TargetName);
    if (f == nullptr) throw EABSException(30027, kFieldNotFound, {target.TargetName});
    target.TargetId = f->ObjectId;
  } else {
    throw EABSException(30037, kNotImplemented);
  }
}

void TABSBaseConstraintManager::ResolveAll() {
  for (Integer i = 0; i < ConstraintDefs.Count(); ++i) ResolveConstraint(*ConstraintDefs.GetConstraint(i));
}

namespace {
// A database file keeps at most this many bytes of an object's name.
constexpr std::size_t kMaxNameBytes = 255;

// name cut to at most room bytes, never inside a double-byte character: a made name is
// given as the file keeps it, so that a table in memory and one on a file, or one before and
// after it is stored, report the same name.
AnsiString FitName(const AnsiString& name, std::size_t room = kMaxNameBytes) {
  if (name.size() <= room) return name;
  std::size_t end = 0;
  while (end < name.size() && end + CharSizeAt(name, end) <= room) end += CharSizeAt(name, end);
  return name.substr(0, end);
}

// "$C_NotNull$T$F" or "$C_Check$T$F".
AnsiString NotNullOrCheckName(Byte kind, const AnsiString& tableName, const AnsiString& fieldName) {
  return FitName(AnsiString("$") + (kind == ckNotNull ? "C_NotNull" : "C_Check") + "$" + tableName + "$" + fieldName);
}

// The same, with a random number appended while defs hold it.
AnsiString FreeNotNullOrCheckName(const TABSConstraintDefs& defs, Byte kind, const AnsiString& tableName,
                                  const AnsiString& fieldName) {
  const AnsiString base = NotNullOrCheckName(kind, tableName, fieldName);
  AnsiString name = base;
  // The process's one generator: its draws are safe from any thread (tables of different
  // databases name constraints under different locks) and a test can seed it.
  while (defs.IndexOfName(name) >= 0) {
    const AnsiString number = IntToStr(Random(65535));
    name = FitName(base, kMaxNameBytes - number.size()) + number;
  }
  return name;
}

AnsiString KeyConstraintName(bool primary, const std::vector<AnsiString>& columns) {
  AnsiString name = primary ? "C_PK" : "C_Unique";
  for (const AnsiString& column : columns) name += "$" + column;
  return FitName(name);
}
}  // namespace

void TABSBaseConstraintManager::NameConstraints() { NameConstraints(ConstraintDefs, Table->TableName); }

void TABSBaseConstraintManager::NameConstraints(TABSConstraintDefs& defs, const AnsiString& tableName) {
  for (Integer i = 0; i < defs.Count(); ++i) {
    TABSConstraintDef* c = defs.GetConstraint(i);
    if (!c->Name.empty()) continue;
    if (c->Kind != ckNotNull && c->Kind != ckCheck) throw EABSException(30038, kNotImplemented);
    c->Name = FreeNotNullOrCheckName(defs, c->Kind, tableName,
                                     static_cast<TABSConstraintDefNotNull*>(c)->Target.TargetName);
  }
}

AnsiString TABSBaseConstraintManager::NameForIndex(const TABSIndexDef& index) {
  std::vector<AnsiString> columns;
  for (const TABSIndexColumn& column : index.Columns) columns.push_back(column.FieldName);
  return KeyConstraintName(index.Primary, columns);
}

void TABSBaseConstraintManager::NameLegacyConstraints() {
  for (Integer i = 0; i < ConstraintDefs.Count(); ++i) {
    TABSConstraintDef* c = ConstraintDefs.GetConstraint(i);
    if (c->Kind == ckPrimary || c->Kind == ckUnique) {
      // Named after its index, and not already after its columns (an unnamed index of SQL
      // has the constraint's name): a name that follows a column renamed since stays.
      auto* key = static_cast<TABSConstraintDefUnique*>(c);
      const AnsiString upper = UpperCase(key->Name);
      if (!SameText(key->Name, key->Target.TargetName) || upper.starts_with("C_PK$") || upper.starts_with("C_UNIQUE$"))
        continue;
      std::vector<AnsiString> columns;
      for (const TABSConstraintColumn& column : key->Columns) columns.push_back(column.FieldName);
      c->Name = KeyConstraintName(c->Kind == ckPrimary, columns);
    } else if (c->Kind == ckNotNull || c->Kind == ckCheck) {
      const AnsiString field = static_cast<TABSConstraintDefNotNull*>(c)->Target.TargetName;
      if (!SameText(c->Name, AnsiString(c->Kind == ckNotNull ? "C_NotNull$" : "C_Check$") + field)) continue;
      // Today's name when it is free; otherwise the old one stays, so that every load of
      // the table gives the same name.
      const AnsiString name = NotNullOrCheckName(c->Kind, Table->TableName, field);
      if (ConstraintDefs.IndexOfName(name) < 0) c->Name = name;
    }
  }
}

TABSConstraintDef* TABSBaseConstraintManager::AddConstraintForIndex(const TABSIndexDef& index) {
  if (!index.Primary && !index.Unique) return nullptr;
  TABSConstraintDefUnique* c = index.Primary ? ConstraintDefs.AddPrimary() : ConstraintDefs.AddUnique();
  c->Name = NameForIndex(index);
  c->Target.TableName = Table->TableName;
  c->Target.TargetName = index.Name;
  for (const TABSIndexColumn& column : index.Columns) c->Columns.push_back({column.FieldName, 0});
  c->ObjectId = Table->Database->GetNextObjectID();
  ResolveConstraint(*c);
  return c;
}

void TABSBaseConstraintManager::RemoveConstraintForIndex(Integer indexObjectId) {
  for (Integer i = 0; i < ConstraintDefs.Count(); ++i) {
    TABSConstraintDef* c = ConstraintDefs.GetConstraint(i);
    if ((c->Kind == ckPrimary || c->Kind == ckUnique) &&
        static_cast<TABSConstraintDefUnique*>(c)->Target.TargetId == indexObjectId) {
      ConstraintDefs.Delete(i);
      return;
    }
  }
}

void TABSBaseConstraintManager::RenameField(const AnsiString& oldName, const AnsiString& newName) {
  const AnsiString key = AnsiLowerCase(oldName);
  for (Integer i = 0; i < ConstraintDefs.Count(); ++i) {
    TABSConstraintDef* c = ConstraintDefs.GetConstraint(i);
    if (c->Kind == ckNotNull || c->Kind == ckCheck) {
      AnsiString& field = static_cast<TABSConstraintDefNotNull*>(c)->Target.TargetName;
      if (AnsiLowerCase(field) == key) field = newName;
    } else if (c->Kind == ckPrimary || c->Kind == ckUnique) {
      for (TABSConstraintColumn& column : static_cast<TABSConstraintDefUnique*>(c)->Columns)
        if (AnsiLowerCase(column.FieldName) == key) column.FieldName = newName;
    }
  }
}

bool TABSBaseConstraintManager::CheckRecord(Integer session, const Byte* record, bool checkUnique, bool raise,
                                            bool inserting, const Byte* oldRecord) {
  const TABSFieldDefs& fields = Table->FieldManager->FieldDefs;
  auto duplicate = [&](Integer indexId) {
    if (Table->RecordManager->RecordCount == 0) return false;
    TABSIndex* index = Table->IndexManager->GetIndex(indexId);
    // An update that brings no stored old record has no own key to leave out: asking the
    // index to except a missing record would read through a nil buffer.
    return inserting || oldRecord == nullptr ? !index->IsKeyUnique(session, record)
                                             : !index->IsKeyUniqueExcept(session, oldRecord, record);
  };
  for (Integer i = 0; i < ConstraintDefs.Count(); ++i) {
    const TABSConstraintDef* c = ConstraintDefs.GetConstraint(i);
    switch (c->Kind) {
      case ckNotNull: {
        const auto& target = static_cast<const TABSConstraintDefNotNull*>(c)->Target;
        const Integer no = fields.IndexOfObjectId(target.TargetId);
        if (no < 0) throw EABSException(30024, kFieldNoNotFound, {target.TargetId});
        if (GetBufferBit(no, record))
          return Violated(raise, EABSException(30026, kCannotBeNull, {c->Name, fields.GetItem(no)->Name}));
        break;
      }
      case ckCheck: {
        const auto* check = static_cast<const TABSConstraintDefCheck*>(c);
        const Integer no = fields.IndexOfObjectId(check->Target.TargetId);
        if (no < 0) throw EABSException(30028, kFieldNoNotFound, {check->Target.TargetId});
        if (GetBufferBit(no, record)) break;
        const TABSFieldDef* f = fields.GetFieldDef(no);
        const Byte* data = record + f->MemoryOffset;
        auto compare = [&](const TABSVariant& bound) {
          return CompareDataValuesSized(bound.GetDataBuffer(), bound.GetDataSize(), data, f->MemorySize,
                                        bound.GetDataType(), f->BaseType, false, false, -1, false, 1024);
        };
        if (!check->MinValue.IsNull() && compare(check->MinValue) == crGreater)
          return Violated(raise, EABSException(30029, "Constraint '%s' violated. Value in field '%s' cannot be lower than '%s'",
                                               {c->Name, f->Name, check->MinValue.GetAsString()}));
        if (!check->MaxValue.IsNull() && compare(check->MaxValue) == crLess)
          return Violated(raise, EABSException(30030, "Constraint '%s' violated. Value in field '%s' cannot be greater than '%s'",
                                               {c->Name, f->Name, check->MaxValue.GetAsString()}));
        break;
      }
      case ckUnique:
        if (checkUnique && duplicate(static_cast<const TABSConstraintDefUnique*>(c)->Target.TargetId))
          return Violated(raise, EABSException(30320, "Constraint unique '%s' violated. Duplicate found.", {c->Name}));
        break;
      case ckPrimary: {
        if (!checkUnique) break;
        const auto* key = static_cast<const TABSConstraintDefUnique*>(c);
        AnsiString names;
        bool allNull = true;
        for (const TABSConstraintColumn& column : key->Columns) {
          const Integer no = fields.IndexOfObjectId(column.FieldId);
          if (no < 0) throw EABSException(30329, kFieldNoNotFound, {column.FieldId});
          names += (names.empty() ? "" : ",") + fields.GetItem(no)->Name;
          if (!GetBufferBit(no, record)) {
            allNull = false;
            break;
          }
        }
        if (allNull) return Violated(raise, EABSException(30330, kCannotBeNull, {c->Name, names}));
        if (duplicate(key->Target.TargetId))
          return Violated(raise, EABSException(30319, "Primary Key constraint '%s' violated. Duplicate found.", {c->Name}));
        break;
      }
      default:
        throw EABSException(30036, kNotImplemented);
    }
  }
  return true;
}

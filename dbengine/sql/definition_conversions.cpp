#include "dbengine/sql/definition_conversions.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/constraint_manager.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/strings.h"

namespace {

AnsiString Cut255(const AnsiString& name) { return name.size() > 255 ? name.substr(0, 255) : name; }

AnsiString JoinNames(const std::vector<AnsiString>& names) {
  AnsiString text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ";" : "") + names[i];
  return text;
}

bool ListHas(const TStringList& list, const AnsiString& name) {
  const AnsiString upper = AnsiUpperCase(name);
  for (Integer i = 0; i < list.Count(); ++i)
    if (AnsiUpperCase(Trim(list.Strings(i))) == upper) return true;
  return false;
}

// The visible definition with objectId; its position among the engine definitions.
const TABSFieldDef* ConstraintField(const TABSFieldDefs& engine, const TABSFieldDefs& visible, Integer objectId,
                                    Integer code) {
  const Integer position = visible.IndexOfObjectId(objectId);
  if (position < 0 || position >= engine.Count()) throw EABSException(code, "Field #%d not found", {objectId});
  return engine.GetFieldDef(position);
}

// The key sizes of an index, one place per column ("," or ";" between them): an empty place
// stays in the list, so that ";30" gives the second column 30 and leaves the first its
// default, where dropping it would hand the first column the second one's size.
std::vector<AnsiString> SplitSizes(const AnsiString& text) {
  std::vector<AnsiString> sizes;
  if (Trim(text).empty()) return sizes;
  const AnsiString normalized = StringReplace(text, ",", ";", rfReplaceAll);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = normalized.find(';', start);
    sizes.push_back(Trim(normalized.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start)));
    if (end == AnsiString::npos) break;
    start = end + 1;
  }
  return sizes;
}

}  // namespace

void FieldDefsToEngine(const TFieldDefs& fieldDefs, TABSFieldDefs& engine) {
  engine.Clear();
  for (Integer i = 0; i < fieldDefs.Count(); ++i) {
    const TFieldDef* def = fieldDefs.Items(i);
    TABSFieldDef* item = engine.AddFieldDef();
    item->Name = Cut255(def->GetName());
    item->SetDataType(FieldTypeToAdvancedDataType(def->GetDataType()), def->GetSize());
  }
}

void AdvFieldDefsToFieldDefs(const TABSAdvFieldDefs& adv, TFieldDefs& fieldDefs) {
  fieldDefs.Clear();
  for (Integer i = 0; i < adv.Count(); ++i) {
    const TABSAdvFieldDef* item = adv.Items(i);
    TFieldDef* def = fieldDefs.AddFieldDef();
    def->SetName(item->Name);
    def->SetDataType(AdvancedDataTypeToFieldType(item->DataType));
    def->SetSize(item->Size);
    def->SetRequired(item->Required);
  }
}

void FieldDefsToAdvFieldDefs(const TFieldDefs& fieldDefs, TABSAdvFieldDefs& adv) {
  adv.Clear();
  for (Integer i = 0; i < fieldDefs.Count(); ++i) {
    const TFieldDef* def = fieldDefs.Items(i);
    TABSAdvFieldDef* item = adv.AddFieldDef();
    item->Name = def->GetName();
    item->DataType = FieldTypeToAdvancedDataType(def->GetDataType());
    item->Size = def->GetSize();
    item->Required = def->GetRequired();
  }
}

void AdvFieldDefsToEngine(const TABSAdvFieldDefs& adv, TABSFieldDefs& engine, const TABSIndexDefs& indexes,
                          bool temporary, TABSConstraintDefs& constraints) {
  engine.Clear();
  constraints.Clear();
  for (Integer i = 0; i < adv.Count(); ++i) {
    const TABSAdvFieldDef* item = adv.Items(i);
    TABSFieldDef* def = engine.AddFieldDef();
    def->Name = Cut255(item->Name);
    def->SetDataType(item->DataType, item->Size);
    def->BlobCompressionAlgorithm = item->BlobCompressionAlgorithm;
    def->BlobCompressionMode = item->BlobCompressionMode;
    def->BlobBlockSize = item->BlobBlockSize < 1 ? DefaultBlobBlockSize : item->BlobBlockSize;
    def->AutoincIncrement = item->AutoincIncrement;
    def->AutoincInitialValue = item->AutoincInitialValue;
    def->AutoincMinValue = item->AutoincMinValue;
    def->AutoincMaxValue = item->AutoincMaxValue;
    def->AutoincCycled = item->AutoincCycled;
    def->DefaultValue.Assign(item->DefaultValue);
    def->RebuildDefaultExpression();
    if (temporary) continue;
    // Unnamed: the table's constraint manager names them for the table, as it names those
    // of a table made by SQL.
    if (item->Required) constraints.AddNotNull()->Target.TargetName = def->Name;
    if (!item->MinValue.IsNull() || !item->MaxValue.IsNull()) {
      TABSConstraintDefCheck* check = constraints.AddCheck();
      check->Target.TargetName = def->Name;
      check->MinValue.Assign(item->MinValue);
      check->MaxValue.Assign(item->MaxValue);
    }
  }
  for (Integer i = 0; i < indexes.Count(); ++i) IndexDefToConstraint(*indexes.GetIndexDef(i), constraints);
}

TABSConstraintDef* IndexDefToConstraint(const TABSIndexDef& index, TABSConstraintDefs& constraints) {
  if (!index.Primary && !index.Unique) return nullptr;
  TABSConstraintDefUnique* constraint = index.Primary ? constraints.AddPrimary() : constraints.AddUnique();
  constraint->Name = TABSBaseConstraintManager::NameForIndex(index);
  constraint->Target.TargetName = index.Name;
  constraint->Target.TargetId = index.ObjectId;
  for (const TABSIndexColumn& column : index.Columns) constraint->Columns.push_back({column.FieldName, 0});
  return constraint;
}

void EngineToAdvFieldDefs(const TABSFieldDefs& engine, const TABSFieldDefs& visible,
                          const TABSConstraintDefs& constraints, TABSAdvFieldDefs& adv) {
  adv.Clear();
  for (Integer i = 0; i < engine.Count(); ++i) {
    const TABSFieldDef* def = engine.GetFieldDef(i);
    TABSAdvFieldDef* item = adv.AddFieldDef();
    item->Name = def->Name;
    item->ObjectId = def->ObjectId;
    item->DataType = def->AdvancedType;
    item->Size = def->AdvancedType == atGuid ? 0 : def->Size;
    item->AutoincIncrement = def->AutoincIncrement;
    item->AutoincInitialValue = def->AutoincInitialValue;
    item->AutoincMinValue = def->AutoincMinValue;
    item->AutoincMaxValue = def->AutoincMaxValue;
    item->AutoincCycled = def->AutoincCycled;
    const Byte algorithm = def->BlobCompressionAlgorithm;
    item->BlobCompressionAlgorithm = algorithm >= 1 && algorithm <= 3 ? algorithm : 0;
    item->BlobCompressionMode = def->BlobCompressionMode;
    item->BlobBlockSize = def->BlobBlockSize;
    item->DefaultValue.Assign(def->DefaultValue);
  }
  for (Integer i = 0; i < constraints.Count(); ++i) {
    const TABSConstraintDef* constraint = constraints.GetConstraint(i);
    switch (constraint->Kind) {
      case ckPrimary:
      case ckUnique:
        break;
      case ckNotNull: {
        auto* notNull = static_cast<const TABSConstraintDefNotNull*>(constraint);
        const TABSFieldDef* field = ConstraintField(engine, visible, notNull->Target.TargetId, 30032);
        if (TABSAdvFieldDef* item = adv.FindByName(field->Name)) item->Required = true;
        break;
      }
      case ckCheck: {
        auto* check = static_cast<const TABSConstraintDefCheck*>(constraint);
        const TABSFieldDef* field = ConstraintField(engine, visible, check->Target.TargetId, 30031);
        if (TABSAdvFieldDef* item = adv.FindByName(field->Name)) {
          item->MinValue.Assign(check->MinValue);
          item->MaxValue.Assign(check->MaxValue);
        }
        break;
      }
      default:
        throw EABSException(30039, "Not implemented yet");
    }
  }
}

void EngineToFieldDefs(const TABSFieldDefs& engine, const TABSConstraintDefs& constraints, TFieldDefs& fieldDefs) {
  fieldDefs.Clear();
  for (Integer i = 0; i < engine.Count(); ++i) {
    const TABSFieldDef* def = engine.GetFieldDef(i);
    TFieldDef* item = fieldDefs.AddFieldDef();
    item->SetName(def->Name);
    item->SetDataType(AdvancedDataTypeToFieldType(def->AdvancedType));
    // A GUID is given no size here; its definition keeps the 38 characters the platform gives
    // every GUID field, as one of size 0 could not hold its text.
    if (IsSizedAdvancedDataType(def->AdvancedType)) item->SetSize(def->Size);
  }
  for (Integer i = 0; i < constraints.Count(); ++i) {
    const TABSConstraintDef* constraint = constraints.GetConstraint(i);
    if (constraint->Kind != ckNotNull) continue;
    const auto* notNull = static_cast<const TABSConstraintDefNotNull*>(constraint);
    const Integer position = engine.IndexOfObjectId(notNull->Target.TargetId);
    if (position < 0) continue;
    TFieldDef* item = fieldDefs.FindDef(engine.GetFieldDef(position)->Name);
    if (item && item->GetDataType() != ftAutoInc) item->SetRequired(true);
  }
}

void SplitFieldList(TStrings& list, const AnsiString& text) {
  const AnsiString normalized = StringReplace(text, ",", ";", rfReplaceAll);
  std::size_t start = 0;
  while (start <= normalized.size()) {
    std::size_t end = normalized.find(';', start);
    if (end == AnsiString::npos) end = normalized.size();
    const AnsiString name = Trim(normalized.substr(start, end - start));
    if (!name.empty()) list.Add(name);
    start = end + 1;
  }
}

void BuildIndexDef(TABSIndexDef& index, const AnsiString& name, const AnsiString& fields, const TFieldDefs& fieldDefs,
                   const AnsiString& maxSizes, const AnsiString& caseInsFields, const AnsiString& descFields,
                   bool temporary, TIndexOptions options) {
  if (name.empty()) throw EABSException(20048, "Invalid index name '%s'", {AnsiString()});
  if (fields.empty()) throw EABSException(20049, "Cannot find index field '%s'", {AnsiString()});
  index.Name = Cut255(name);
  index.Temporary = temporary;
  index.Unique = (options & ixUnique) != 0;
  index.Primary = (options & ixPrimary) != 0;
  TStringList names, desc, caseIns;
  SplitFieldList(names, fields);
  SplitFieldList(desc, descFields);
  SplitFieldList(caseIns, caseInsFields);
  const std::vector<AnsiString> sizes = SplitSizes(maxSizes);
  index.SetColumnCount(names.Count());
  for (Integer i = 0; i < names.Count(); ++i) {
    const AnsiString field = names.Strings(i);
    if (!FieldDefExists(fieldDefs, field)) throw EABSException(20050, "Cannot find index field '%s'", {field});
    TABSIndexColumn& column = index.GetColumn(i);
    column.FieldName = field;
    column.Descending = ListHas(desc, field) || ((options & ixDescending) && desc.Count() == 0);
    column.CaseInsensitive = ListHas(caseIns, field) || ((options & ixCaseInsensitive) && caseIns.Count() == 0);
    const auto at = static_cast<std::size_t>(i);
    column.Length = at < sizes.size() && !sizes[at].empty() ? StrToInt(sizes[at]) : 20;
  }
}

void AdvIndexDefToEngine(const TABSAdvIndexDef& item, TABSIndexDef& index, const TFieldDefs& fieldDefs) {
  BuildIndexDef(index, item.Name, item.Fields, fieldDefs, item.MaxIndexedSizes, item.CaseInsFields, item.DescFields,
                item.Temporary, item.Options);
}

void AdvIndexDefsToEngine(const TABSAdvIndexDefs& adv, TABSIndexDefs& engine, const TFieldDefs& fieldDefs) {
  engine.Clear();
  for (Integer i = 0; i < adv.Count(); ++i) AdvIndexDefToEngine(*adv.Items(i), *engine.AddIndexDef(), fieldDefs);
}

void EngineIndexDefToAdv(const TABSIndexDef& index, TABSAdvIndexDef& item) {
  std::vector<AnsiString> fields, desc, caseIns, sizes;
  for (const TABSIndexColumn& column : index.Columns) {
    fields.push_back(column.FieldName);
    if (column.Descending) desc.push_back(column.FieldName);
    if (column.CaseInsensitive) caseIns.push_back(column.FieldName);
    sizes.push_back(IntToStr(column.Length));
  }
  item.Fields = JoinNames(fields);
  item.DescFields = JoinNames(desc);
  item.CaseInsFields = JoinNames(caseIns);
  item.MaxIndexedSizes = JoinNames(sizes);
  item.Options = static_cast<TIndexOptions>((index.Unique ? ixUnique : 0) | (index.Primary ? ixPrimary : 0));
  item.Temporary = index.Temporary;
  item.Name = index.Name;
}

void EngineIndexDefsToAdv(const TABSIndexDefs& engine, TABSAdvIndexDefs& adv) {
  adv.Clear();
  for (Integer i = 0; i < engine.Count(); ++i) EngineIndexDefToAdv(*engine.GetIndexDef(i), *adv.AddIndexDef());
}

void AdvIndexDefsToIndexDefs(const TABSAdvIndexDefs& adv, TIndexDefs& indexDefs) {
  // Derived from the engine's definitions: no change the user made.
  indexDefs.BeginInternalUpdate();
  struct TEnd {
    TIndexDefs& defs;
    ~TEnd() { defs.EndInternalUpdate(); }
  } end{indexDefs};
  indexDefs.Clear();
  for (Integer i = 0; i < adv.Count(); ++i) {
    const TABSAdvIndexDef* item = adv.Items(i);
    TIndexDef* def = indexDefs.AddIndexDef();
    def->Name = item->Name;
    def->Fields = item->Fields;
    def->DescFields = item->DescFields;
    def->CaseInsFields = item->CaseInsFields;
    def->Options = item->Options;
    const AnsiString fields = AnsiUpperCase(Trim(item->Fields));
    if (fields == AnsiUpperCase(Trim(item->DescFields))) def->Options |= ixDescending;
    if (fields == AnsiUpperCase(Trim(item->CaseInsFields))) def->Options |= ixCaseInsensitive;
  }
}

void IndexDefsToAdvIndexDefs(const TIndexDefs& indexDefs, TABSAdvIndexDefs& adv) {
  adv.Clear();
  for (Integer i = 0; i < indexDefs.Count(); ++i) {
    const TIndexDef* def = indexDefs.Items(i);
    TABSAdvIndexDef* item = adv.AddIndexDef();
    item->Name = def->Name;
    item->Fields = def->Fields;
    item->DescFields = def->DescFields;
    item->CaseInsFields = def->CaseInsFields;
    item->Options = def->Options;
  }
}

bool FieldDefExists(const TFieldDefs& fieldDefs, const AnsiString& name) {
  const AnsiString upper = AnsiUpperCase(name);
  for (Integer i = 0; i < fieldDefs.Count(); ++i)
    if (AnsiUpperCase(fieldDefs.Items(i)->GetName()) == upper) return true;
  return false;
}

#include "dbengine/storage/constraint_def.h"

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/exceptions.h"

namespace {
template <class T>
const T& CastDef(const TABSMetaObjectDef& source) {
  const auto* s = dynamic_cast<const T*>(&source);
  if (!s) throw EInvalidCast("Invalid class typecast");
  return *s;
}

constexpr TABSConstraintTargetCodes kNotNullCodes = {{10240, 10241, 10242},
                                                     {10243, 10244, 10245, 10246, 10247, 10248},
                                                     {10249, 10250, 10251},
                                                     {10252, 10253, 10254, 10255, 10256, 10257}};
constexpr TABSConstraintTargetCodes kCheckCodes = {{10227, 10228, 10229},
                                                   {10221, 10222, 10223, 10224, 10225, 10226},
                                                   {10230, 10231, 10232},
                                                   {10233, 10234, 10235, 10236, 10237, 10238}};
constexpr TABSConstraintTargetCodes kUniqueCodes = {{30313, 30314, 30318},
                                                    {30315, 30316, 30317, 30318, 30323, 30324},
                                                    {30303, 30304, 30317},
                                                    {30305, 30306, 30307, 30308, 30321, 30322}};

// The three ids, then the three names, each name as a counted short string whose length is
// a byte (not-null, check) or an int32 (unique, primary).
void SaveTarget(const TABSConstraintTarget& t, const TABSConstraintTargetCodes& c, bool intLength, TStream& stream) {
  WriteIntChecked(t.ExtraId, stream, c.WriteIds[0]);
  WriteIntChecked(t.TableId, stream, c.WriteIds[1]);
  WriteIntChecked(t.TargetId, stream, c.WriteIds[2]);
  const AnsiString* names[] = {&t.ExtraName, &t.TableName, &t.TargetName};
  for (int i = 0; i < 3; ++i)
    WriteCountedShortString(*names[i], intLength, stream, c.WriteNames[2 * i], c.WriteNames[2 * i + 1]);
}

void LoadTarget(TABSConstraintTarget& t, const TABSConstraintTargetCodes& c, bool intLength, TStream& stream) {
  t.ExtraId = ReadIntChecked(stream, c.ReadIds[0]);
  t.TableId = ReadIntChecked(stream, c.ReadIds[1]);
  t.TargetId = ReadIntChecked(stream, c.ReadIds[2]);
  AnsiString* names[] = {&t.ExtraName, &t.TableName, &t.TargetName};
  for (int i = 0; i < 3; ++i)
    *names[i] = ReadCountedShortString(intLength, stream, c.ReadNames[2 * i], c.ReadNames[2 * i + 1]);
}
}  // namespace

void TABSConstraintDef::Assign(const TABSMetaObjectDef& source) {
  TABSMetaObjectDef::Assign(source);
  Kind = CastDef<TABSConstraintDef>(source).Kind;
}

TABSConstraintDefNotNull::TABSConstraintDefNotNull() : TABSConstraintDefNotNull(ckNotNull, kNotNullCodes) {}

TABSConstraintDefNotNull::TABSConstraintDefNotNull(Byte kind, const TABSConstraintTargetCodes& codes)
    : TABSConstraintDef(kind), codes_(&codes) {
  ObjectId = 0;
}

void TABSConstraintDefNotNull::Assign(const TABSMetaObjectDef& source) {
  TABSConstraintDef::Assign(source);
  Target = CastDef<TABSConstraintDefNotNull>(source).Target;
}

void TABSConstraintDefNotNull::SaveToStream(TStream& stream) const {
  TABSMetaObjectDef::SaveToStream(stream);
  SaveTarget(Target, *codes_, false, stream);
}

void TABSConstraintDefNotNull::LoadFromStream(TStream& stream) {
  TABSMetaObjectDef::LoadFromStream(stream);
  LoadTarget(Target, *codes_, false, stream);
}

TABSConstraintDefCheck::TABSConstraintDefCheck() : TABSConstraintDefNotNull(ckCheck, kCheckCodes) {}

void TABSConstraintDefCheck::Assign(const TABSMetaObjectDef& source) {
  TABSConstraintDefNotNull::Assign(source);
  const auto& s = CastDef<TABSConstraintDefCheck>(source);
  MinValue.Assign(s.MinValue);
  MaxValue.Assign(s.MaxValue);
}

void TABSConstraintDefCheck::SaveToStream(TStream& stream) const {
  TABSConstraintDefNotNull::SaveToStream(stream);
  MinValue.SaveToStream(stream);
  MaxValue.SaveToStream(stream);
}

void TABSConstraintDefCheck::LoadFromStream(TStream& stream) {
  TABSConstraintDefNotNull::LoadFromStream(stream);
  MinValue.LoadFromStream(stream);
  MaxValue.LoadFromStream(stream);
}

void TABSConstraintDefUnique::Assign(const TABSMetaObjectDef& source) {
  TABSConstraintDef::Assign(source);
  const auto& s = CastDef<TABSConstraintDefUnique>(source);
  Target = s.Target;
  Columns = s.Columns;
}

void TABSConstraintDefUnique::SaveToStream(TStream& stream) const {
  TABSMetaObjectDef::SaveToStream(stream);
  SaveTarget(Target, kUniqueCodes, true, stream);
  WriteIntChecked(static_cast<Integer>(Columns.size()), stream, 30319);
  for (const TABSConstraintColumn& c : Columns) {
    WriteIntChecked(c.FieldId, stream, 30320);
    WriteCountedShortString(c.FieldName, true, stream, 30321, 30322);
  }
}

void TABSConstraintDefUnique::LoadFromStream(TStream& stream) {
  TABSMetaObjectDef::LoadFromStream(stream);
  LoadTarget(Target, kUniqueCodes, true, stream);
  const Integer count = ReadIntChecked(stream, 30309);
  CheckStoredCount(count, 30309);
  Columns.clear();
  for (Integer i = 0; i < count; ++i) {
    TABSConstraintColumn c;
    c.FieldId = ReadIntChecked(stream, 30310);
    c.FieldName = ReadCountedShortString(true, stream, 30311, 30312);
    Columns.push_back(c);
  }
}

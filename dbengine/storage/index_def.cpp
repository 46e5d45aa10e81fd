#include "dbengine/storage/index_def.h"

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/exceptions.h"

void TABSIndexDef::SetColumnCount(Integer n) { Columns.resize(static_cast<std::size_t>(n < 0 ? 0 : n)); }

void TABSIndexDef::SetColumns(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags) {
  const char* kLengths = "Error - different list lengths. L1 = %d, L2 = %d";
  if (directions.Count() != fieldNames.Count())
    throw EABSException(10278, kLengths, {fieldNames.Count(), directions.Count()});
  if (caseFlags.Count() != fieldNames.Count())
    throw EABSException(10279, kLengths, {fieldNames.Count(), caseFlags.Count()});
  Columns.clear();
  for (Integer i = 0; i < fieldNames.Count(); ++i)
    Columns.push_back(
        TABSIndexColumn{fieldNames.Strings(i), directions.Strings(i) == "DESC", caseFlags.Strings(i) == "NO_CASE", 20});
}

void TABSIndexDef::Assign(const TABSMetaObjectDef& source) {
  const auto* s = dynamic_cast<const TABSIndexDef*>(&source);
  if (!s) throw EInvalidCast("Invalid class typecast");
  TABSMetaObjectDef::Assign(source);
  Kind = s->Kind;
  Unique = s->Unique;
  Primary = s->Primary;
  RootPage = s->RootPage;
  Columns = s->Columns;
  Temporary = s->Temporary;
  SessionId = s->SessionId;
  ChangeStamp = s->ChangeStamp;
  Reserved = s->Reserved;
}

void TABSIndexDef::SaveToStream(TStream& stream) const {
  TABSMetaObjectDef::SaveToStream(stream);
  WriteByteChecked(Kind, stream, 10344);
  WriteByteChecked(Unique ? 1 : 0, stream, 10345);
  WriteByteChecked(Primary ? 1 : 0, stream, 10346);
  WriteIntChecked(GetColumnCount(), stream, 10347);
  WriteIntChecked(RootPage, stream, 10348);
  for (const TABSIndexColumn& c : Columns) {
    WriteShortString(c.FieldName, stream, 10354, 10355);
    WriteByteChecked(c.Descending ? 1 : 0, stream, 10356);
    WriteByteChecked(c.CaseInsensitive ? 1 : 0, stream, 10357);
    WriteIntChecked(c.Length, stream, 20169);
  }
}

void TABSIndexDef::LoadFromStream(TStream& stream) {
  TABSMetaObjectDef::LoadFromStream(stream);
  Kind = ReadByteChecked(stream, 10349);
  Unique = ReadByteChecked(stream, 10350) != 0;
  Primary = ReadByteChecked(stream, 10351) != 0;
  const Integer count = ReadIntChecked(stream, 10352);
  RootPage = ReadIntChecked(stream, 10353);
  CheckStoredCount(count, 10352);
  Columns.clear();
  for (Integer i = 0; i < count; ++i) {
    TABSIndexColumn c;
    c.FieldName = ReadShortString(stream, 10358, 10359);
    c.Descending = ReadByteChecked(stream, 10360) != 0;
    c.CaseInsensitive = ReadByteChecked(stream, 10361) != 0;
    c.Length = ReadIntChecked(stream, 20168);
    Columns.push_back(c);
  }
  Temporary = false;
}

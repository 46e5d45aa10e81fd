#include "dbengine/storage/meta_object_def.h"

#include <algorithm>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/abs_stream.h"

void WriteByteChecked(Byte value, TStream& stream, Integer code) { WriteBufferChecked(&value, 1, stream, code); }

void WriteIntChecked(Integer value, TStream& stream, Integer code) { WriteBufferChecked(&value, 4, stream, code); }

void WriteInt64Checked(Int64 value, TStream& stream, Integer code) { WriteBufferChecked(&value, 8, stream, code); }

Byte ReadByteChecked(TStream& stream, Integer code) {
  Byte value = 0;
  ReadBufferChecked(&value, 1, stream, code);
  return value;
}

Integer ReadIntChecked(TStream& stream, Integer code) {
  Integer value = 0;
  ReadBufferChecked(&value, 4, stream, code);
  return value;
}

Int64 ReadInt64Checked(TStream& stream, Integer code) {
  Int64 value = 0;
  ReadBufferChecked(&value, 8, stream, code);
  return value;
}

void WriteShortString(const AnsiString& s, TStream& stream, Integer lengthCode, Integer textCode) {
  const Byte n = static_cast<Byte>(std::min<std::size_t>(s.size(), 255));
  WriteByteChecked(n, stream, lengthCode);
  if (n > 0) WriteBufferChecked(s.data(), n, stream, textCode);
}

AnsiString ReadShortString(TStream& stream, Integer lengthCode, Integer textCode) {
  const Byte n = ReadByteChecked(stream, lengthCode);
  AnsiString s(n, '\0');
  if (n > 0) ReadBufferChecked(s.data(), n, stream, textCode);
  return s;
}

void WriteCountedShortString(const AnsiString& s, bool intLength, TStream& stream, Integer lengthCode,
                             Integer textCode) {
  const std::size_t limit = intLength ? 255 : 254;
  const Byte n = static_cast<Byte>(std::min(s.size(), limit));
  if (intLength)
    WriteIntChecked(n + 1, stream, lengthCode);
  else
    WriteByteChecked(static_cast<Byte>(n + 1), stream, lengthCode);
  Byte bytes[256];
  bytes[0] = n;
  std::copy_n(s.data(), n, bytes + 1);
  WriteBufferChecked(bytes, n + 1, stream, textCode);
}

AnsiString ReadCountedShortString(bool intLength, TStream& stream, Integer lengthCode, Integer textCode) {
  const Integer l = intLength ? ReadIntChecked(stream, lengthCode) : ReadByteChecked(stream, lengthCode);
  // A short string holds at most 256 bytes with its length byte: a damaged L must not
  // write past it.
  if (l < 1 || l > 256) throw EABSException(textCode, "Invalid stored string length %d", {l});
  Byte bytes[256];
  ReadBufferChecked(bytes, l, stream, textCode);
  if (bytes[0] != l - 1) throw EABSException(textCode, "Invalid stored string length %d", {l});
  return AnsiString(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
}

void CheckStoredCount(Integer count, Integer code) {
  if (count < 0) throw EABSException(code, "Invalid stored item count %d", {count});
}

void TABSMetaObjectDef::Assign(const TABSMetaObjectDef& source) {
  Name = source.Name;
  ObjectId = source.ObjectId;
}

void TABSMetaObjectDef::SaveToStream(TStream& stream) const {
  WriteShortString(Name, stream, 10164, 10165);
  WriteIntChecked(ObjectId, stream, 10168);
}

void TABSMetaObjectDef::LoadFromStream(TStream& stream) {
  Name = ReadShortString(stream, 10166, 10167);
  ObjectId = ReadIntChecked(stream, 10169);
}

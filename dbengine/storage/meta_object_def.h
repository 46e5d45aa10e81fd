// TABSMetaObjectDef: the common base of field, index and constraint definitions: a name and
// a database-wide object id, and the stored form every definition starts with. Also the
// checked writers and readers of the short strings and numbers the stored forms are made of.
#pragma once

#include "platform/classes/object.h"
#include "platform/classes/stream.h"
#include "platform/rtl/types.h"

class TABSMetaObjectDef : public TObject {
 public:
  TABSMetaObjectDef() = default;

  // Copies Name and ObjectId.
  virtual void Assign(const TABSMetaObjectDef& source);
  // Stored form (little-endian):
  //   byte   N          length of Name (a longer name is cut to 255 characters)
  //   N      name       the ANSI characters
  //   int32  ObjectId
  // Short writes raise 10164 / 10165 / 10168, short reads 10166 / 10167 / 10169.
  virtual void SaveToStream(TStream& stream) const;
  virtual void LoadFromStream(TStream& stream);

  AnsiString Name;        // compared without regard to case by the collections
  Integer ObjectId = -1;  // unique in its database; -1 until the table back end gives one
};

// Checked little-endian scalars: a short write or read raises the given code.
void WriteByteChecked(Byte value, TStream& stream, Integer code);
void WriteIntChecked(Integer value, TStream& stream, Integer code);
void WriteInt64Checked(Int64 value, TStream& stream, Integer code);
Byte ReadByteChecked(TStream& stream, Integer code);
Integer ReadIntChecked(TStream& stream, Integer code);
Int64 ReadInt64Checked(TStream& stream, Integer code);

// A string as a length byte N and N characters (cut to 255).
void WriteShortString(const AnsiString& s, TStream& stream, Integer lengthCode, Integer textCode);
AnsiString ReadShortString(TStream& stream, Integer lengthCode, Integer textCode);

// A string as L = N + 1 (an int32 with intLength, else a byte) followed by L
// bytes: N and the N characters. A byte-sized L cannot count 256, so such strings are cut to
// 254 characters. Reading checks that L and N agree and that L fits the stream: damage
// raises textCode.
void WriteCountedShortString(const AnsiString& s, bool intLength, TStream& stream, Integer lengthCode,
                             Integer textCode);
AnsiString ReadCountedShortString(bool intLength, TStream& stream, Integer lengthCode, Integer textCode);

// Raises code for a negative count, which only damage can write: read as "no items" it
// would load a key without its columns as if nothing were wrong. A count larger than the
// stream can hold needs no check of its own: the items are read one by one, so the first
// member that runs short fails under its own code before anything is allocated for the rest.
void CheckStoredCount(Integer count, Integer code);

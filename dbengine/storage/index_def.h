// TABSIndexDef: one index of a table: its key columns, uniqueness, the root page of its
// B-tree, and, for an index a cursor made for one session, that session.
#pragma once

#include <vector>

#include "dbengine/storage/meta_object_def.h"
#include "platform/classes/strings_base.h"

struct TABSIndexColumn {
  AnsiString FieldName;  // the indexed field
  bool Descending = false;
  bool CaseInsensitive = false;
  Integer Length = 0;  // leading bytes of the field data a key holds (prefix column when
                       // below the field's memory size)
};

class TABSIndexDef : public TABSMetaObjectDef {
 public:
  TABSIndexDef() = default;

  Integer GetColumnCount() const { return static_cast<Integer>(Columns.size()); }
  // REQUIRES 0 <= i < GetColumnCount().
  TABSIndexColumn& GetColumn(Integer i) { return Columns[static_cast<std::size_t>(i)]; }
  const TABSIndexColumn& GetColumn(Integer i) const { return Columns[static_cast<std::size_t>(i)]; }
  // Growing appends empty columns; shrinking drops the columns from n on.
  void SetColumnCount(Integer n);
  // One column per name: descending when the direction entry is exactly "DESC",
  // case-insensitive when the case entry is exactly "NO_CASE", Length 20. Lists of other
  // lengths than the names raise 10278 / 10279 "Error - different list lengths.
  // L1 = %d, L2 = %d".
  void SetColumns(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags);

  // REQUIRES source is a TABSIndexDef, else EInvalidCast. Copies every member.
  void Assign(const TABSMetaObjectDef& source) override;
  // Stored form, after the base (write / read codes in brackets):
  //   byte Kind (10344 / 10349), byte Unique (10345 / 10350), byte Primary (10346 / 10351)
  //   int32 column count C (10347 / 10352), int32 RootPage (10348 / 10353)
  //   C times: byte N (10354 / 10358), N characters of FieldName (10355 / 10359),
  //            byte Descending (10356 / 10360), byte CaseInsensitive (10357 / 10361),
  //            int32 Length (20169 / 20168)
  // Temporary, SessionId, ChangeStamp and Reserved are not stored; loading clears Temporary.
  // A column count that the stream cannot hold raises 10352.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  Byte Kind = 0;                         // stored and copied, never interpreted
  std::vector<TABSIndexColumn> Columns;  // the key columns in order
  bool Unique = false;
  bool Primary = false;
  Integer RootPage = -1;    // root of the B-tree; -1 while there is none
  bool Temporary = false;   // made by a cursor for one session; not stored
  Integer SessionId = -1;   // the session of a temporary index
  Integer ChangeStamp = 0;  // the table change counter the index reflects
  Integer Reserved = 0;     // copied, never used
};

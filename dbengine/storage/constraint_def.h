// Constraint definitions: primary key (kind 0), unique (2), not null (3) and check (4).
// Kinds 1 and 5 and above have no class; the collection and the table back end refuse them.
#pragma once

#include <vector>

#include "dbengine/foundation/typed_value.h"
#include "dbengine/storage/meta_object_def.h"

inline constexpr Byte ckPrimary = 0;
inline constexpr Byte ckUnique = 2;
inline constexpr Byte ckNotNull = 3;
inline constexpr Byte ckCheck = 4;

class TABSConstraintDef : public TABSMetaObjectDef {
 public:
  // Copies the base members and Kind; the classes below also copy their own.
  void Assign(const TABSMetaObjectDef& source) override;

  Byte Kind = 0;

 protected:
  explicit TABSConstraintDef(Byte kind) : Kind(kind) {}
};

// The six name and id members of the constraint classes. For not-null and check the target
// is the field, for unique and primary the index that enforces the constraint.
// The stored form's error codes of the six members: write and read codes of the three ids,
// and of the three names' length and text.
struct TABSConstraintTargetCodes {
  Integer WriteIds[3], WriteNames[6], ReadIds[3], ReadNames[6];
};

struct TABSConstraintTarget {
  AnsiString ExtraName;  // never set by this system
  Integer ExtraId = 0;   // never set
  AnsiString TableName;  // set by the table back end when it takes the constraint over
  Integer TableId = 0;   // never set
  AnsiString TargetName;
  Integer TargetId = 0;
};

class TABSConstraintDefNotNull : public TABSConstraintDef {
 public:
  // Starts with ObjectId 0 and an empty name.
  TABSConstraintDefNotNull();

  void Assign(const TABSMetaObjectDef& source) override;
  // Stored form after the base: int32 ExtraId, TableId, TargetId (10240..10242 / 10249..10251),
  // then ExtraName, TableName, TargetName each as byte L = N + 1, byte N, N characters
  // (10243..10248 / 10252..10257; names cut to 254 characters so that L fits its byte).
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  TABSConstraintTarget Target;

 protected:
  // The check class shares the layout under codes of its own.
  TABSConstraintDefNotNull(Byte kind, const TABSConstraintTargetCodes& codes);

 private:
  const TABSConstraintTargetCodes* codes_;  // the stored form's error codes
};

class TABSConstraintDefCheck : public TABSConstraintDefNotNull {
 public:
  TABSConstraintDefCheck();

  void Assign(const TABSMetaObjectDef& source) override;
  // The not-null layout (codes 10227..10229, 10221..10226 / 10230..10232, 10233..10238),
  // then MinValue and MaxValue in the typed value's stream form.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  TABSVariant MinValue;  // the field's value may not go below it (null: no bound)
  TABSVariant MaxValue;  // nor above it
};

struct TABSConstraintColumn {
  AnsiString FieldName;
  Integer FieldId = 0;
};

class TABSConstraintDefUnique : public TABSConstraintDef {
 public:
  TABSConstraintDefUnique() : TABSConstraintDef(ckUnique) {}

  void Assign(const TABSMetaObjectDef& source) override;
  // Stored form after the base: int32 ExtraId (30313 / 30303), TableId (30314 / 30304),
  // TargetId (30318 / 30317); ExtraName, TableName, TargetName each as int32 L = N + 1, then
  // byte N and N characters (30315, 30316 / 30305, 30306; 30317, 30318 / 30307, 30308;
  // 30323, 30324 / 30321, 30322); int32 column count C (30319 / 30309); C times int32
  // FieldId (30320 / 30310), int32 L (30321 / 30311), byte N and N characters (30322 / 30312).
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  TABSConstraintTarget Target;
  std::vector<TABSConstraintColumn> Columns;

 protected:
  explicit TABSConstraintDefUnique(Byte kind) : TABSConstraintDef(kind) {}
};

class TABSConstraintDefPrimary : public TABSConstraintDefUnique {
 public:
  TABSConstraintDefPrimary() : TABSConstraintDefUnique(ckPrimary) {}
};

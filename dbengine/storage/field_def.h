// TABSFieldDef: one column of a table: its types and sizes, its place in the two record
// layouts, its default value, the compression of its BLOB data and its autoincrement
// counter settings.
#pragma once

#include <memory>

#include "dbengine/foundation/typed_value.h"
#include "dbengine/storage/meta_object_def.h"

// Builds the computed default of a field: the access layer installs it (it owns the
// expression parser). It returns nullptr when the default is a plain value rather than an
// expression whose value differs from its own text. Without a builder no default is computed.
using TABSDefaultExpressionBuilder = std::unique_ptr<TObject> (*)(const TABSVariant& defaultValue);
extern TABSDefaultExpressionBuilder DefaultExpressionBuilder;

class TABSFieldDef : public TABSMetaObjectDef {
 public:
  TABSFieldDef() = default;

  // Sets AdvancedType and the base type that belongs to it; an advanced type without a base
  // type raises 30007 "Unsupported data type '%s'" (BaseType then 0), a text or byte type
  // longer than 16 MB 10189 "Invalid field size %d" (Size unchanged). Else Size := size and
  // the sizes are recalculated.
  void SetDataType(TABSAdvancedDataType advancedType, Integer size);
  // MemorySize from BaseType and Size (10 for BLOBs); StoredSize 6 for BLOBs (the stored
  // record keeps only the page number and BLOB id), else MemorySize.
  void RecalcSizes();
  // Replaces DefaultExpression by what DefaultExpressionBuilder makes of DefaultValue.
  void RebuildDefaultExpression();

  // REQUIRES source is a TABSFieldDef, else EInvalidCast. Copies everything but FieldNo and
  // DefaultExpression, then rebuilds the expression.
  void Assign(const TABSMetaObjectDef& source) override;
  // Stored form, after the base (little-endian; write / read codes in brackets):
  //   byte   BaseType (10170 / 10187)    byte   AdvancedType (10171 / 10188)
  //   int32  Size (10172 / 10189)
  //   only for the BLOB base types 18..20:
  //     byte BlobCompressionAlgorithm (10175 / 10192), byte BlobCompressionMode
  //     (10176 / 10193), int32 BlobBlockSize (10177 / 10194)
  //   int64  AutoincIncrement, AutoincInitialValue, AutoincMinValue, AutoincMaxValue
  //          (30412..30415 / 30407..30410)
  //   byte   AutoincCycled (30416 / 30411)
  //   DefaultValue in the typed value's stream form (10179..10182 / 10183..10186)
  // An INTEGER named ID with a null default takes 48 bytes. Loading recalculates the sizes
  // and rebuilds the default expression; a base type or size that no field can have raises
  // 10187 / 10189.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  bool IsBlob() const { return BaseType >= btBlob && BaseType <= btWideMemo; }

  TABSBaseDataType BaseType = 0;               // derived from AdvancedType
  TABSAdvancedDataType AdvancedType = 0;       // the declared type
  Integer Size = 0;                            // declared length of the sized types, else 0
  Integer StoredSize = 0;                      // bytes in a stored record
  Integer MemorySize = 0;                      // bytes in a record buffer
  Integer StoredOffset = 0;                    // offset in a stored record (CalculateLayout)
  Integer MemoryOffset = 0;                    // offset in a record buffer (CalculateLayout)
  Integer FieldNo = 0;                         // the table field this definition stands for
  TABSVariant DefaultValue;                    // as declared; a text default is held as text
  std::unique_ptr<TObject> DefaultExpression;  // the computed default, when there is one
  Byte BlobCompressionAlgorithm = 0;           // 0 none, 1 zlib, 2 bzip2, 3 PPM
  Byte BlobCompressionMode = 0;                // 0..9
  Integer BlobBlockSize = 102400;              // block size of the compressed BLOB streams
  Int64 AutoincIncrement = 1;
  Int64 AutoincInitialValue = 0;
  Int64 AutoincMinValue = 0;
  Int64 AutoincMaxValue = 9223372036854775807LL;
  bool AutoincCycled = false;  // the counter restarts after the bound
};

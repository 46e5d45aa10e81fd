#include "dbengine/storage/field_def.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/wide_text.h"
#include "platform/rtl/exceptions.h"

TABSDefaultExpressionBuilder DefaultExpressionBuilder = nullptr;

namespace {
// Declared lengths beyond this are damage, not a column: its record would not fit any page.
constexpr Integer kMaxFieldSize = 1 << 24;
}  // namespace

void TABSFieldDef::SetDataType(TABSAdvancedDataType advancedType, Integer size) {
  AdvancedType = advancedType;
  BaseType = AdvancedToBaseDataType(advancedType);
  if (BaseType == 0) throw EABSException(30007, "Unsupported data type '%s'", {GetAdvancedDataTypeName(advancedType)});
  // A text or byte field longer than any record can hold is refused before its byte size
  // is computed, which would overflow (CAST(x AS WIDESTRING(2147483647)) made a record of 0
  // bytes for it).
  const bool sized = IsStringDataType(BaseType) || BaseType == btBytes || BaseType == btVarBytes;
  if (size > kMaxFieldSize && sized)
    throw EABSException(10189, "Invalid field size %d", {size});
  Size = size;
  RecalcSizes();
}

void TABSFieldDef::RecalcSizes() {
  MemorySize = IsBlob() ? 10 : GetDataTypeSize(BaseType, Size);
  StoredSize = IsBlob() ? 6 : MemorySize;
}

void TABSFieldDef::RebuildDefaultExpression() {
  DefaultExpression.reset();
  if (DefaultExpressionBuilder) DefaultExpression = DefaultExpressionBuilder(DefaultValue);
}

void TABSFieldDef::Assign(const TABSMetaObjectDef& source) {
  const auto* s = dynamic_cast<const TABSFieldDef*>(&source);
  if (!s) throw EInvalidCast("Invalid class typecast");
  TABSMetaObjectDef::Assign(source);
  BaseType = s->BaseType;
  AdvancedType = s->AdvancedType;
  Size = s->Size;
  StoredSize = s->StoredSize;
  MemorySize = s->MemorySize;
  StoredOffset = s->StoredOffset;
  MemoryOffset = s->MemoryOffset;
  DefaultValue.Assign(s->DefaultValue);
  BlobCompressionAlgorithm = s->BlobCompressionAlgorithm;
  BlobCompressionMode = s->BlobCompressionMode;
  BlobBlockSize = s->BlobBlockSize;
  AutoincIncrement = s->AutoincIncrement;
  AutoincInitialValue = s->AutoincInitialValue;
  AutoincMinValue = s->AutoincMinValue;
  AutoincMaxValue = s->AutoincMaxValue;
  AutoincCycled = s->AutoincCycled;
  RebuildDefaultExpression();
}

void TABSFieldDef::SaveToStream(TStream& stream) const {
  TABSMetaObjectDef::SaveToStream(stream);
  WriteByteChecked(BaseType, stream, 10170);
  WriteByteChecked(AdvancedType, stream, 10171);
  WriteIntChecked(Size, stream, 10172);
  if (IsBlob()) {
    WriteByteChecked(BlobCompressionAlgorithm, stream, 10175);
    WriteByteChecked(BlobCompressionMode, stream, 10176);
    WriteIntChecked(BlobBlockSize, stream, 10177);
  }
  WriteInt64Checked(AutoincIncrement, stream, 30412);
  WriteInt64Checked(AutoincInitialValue, stream, 30413);
  WriteInt64Checked(AutoincMinValue, stream, 30414);
  WriteInt64Checked(AutoincMaxValue, stream, 30415);
  WriteByteChecked(AutoincCycled ? 1 : 0, stream, 30416);
  DefaultValue.SaveToStream(stream);
}

void TABSFieldDef::LoadFromStream(TStream& stream) {
  TABSMetaObjectDef::LoadFromStream(stream);
  BaseType = ReadByteChecked(stream, 10187);
  // A damaged type or size would give the field no type or a negative or overflowing
  // record size, and every record laid out after it would be corrupted.
  if (BaseType == 0 || BaseType > btLast) throw EABSException(10187, "Invalid field data type %d", {BaseType});
  AdvancedType = ReadByteChecked(stream, 10188);
  Size = ReadIntChecked(stream, 10189);
  if (Size < 0 || Size > kMaxFieldSize) throw EABSException(10189, "Invalid field size %d", {Size});
  if (IsBlob()) {
    BlobCompressionAlgorithm = ReadByteChecked(stream, 10192);
    BlobCompressionMode = ReadByteChecked(stream, 10193);
    BlobBlockSize = ReadIntChecked(stream, 10194);
  }
  AutoincIncrement = ReadInt64Checked(stream, 30407);
  AutoincInitialValue = ReadInt64Checked(stream, 30408);
  AutoincMinValue = ReadInt64Checked(stream, 30409);
  AutoincMaxValue = ReadInt64Checked(stream, 30410);
  AutoincCycled = ReadByteChecked(stream, 30411) != 0;
  DefaultValue.LoadFromStream(stream);
  RebuildDefaultExpression();
  RecalcSizes();
}

#include "dbengine/foundation/field_copy.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/classes/stream.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"

namespace {

// The length header some binary values start with: uint16 1, uint16 256, int32 n, where n
// is the number of bytes that follow.
constexpr Integer kBlobHeaderSize = 8;

std::vector<char> ReadAll(TField* field) {
  std::unique_ptr<TStream> in = field->GetDataSet()->CreateBlobStream(field, bmRead);
  std::vector<char> bytes;
  std::vector<char> chunk(65536);
  for (;;) {
    const Integer n = in->Read(chunk.data(), static_cast<Integer>(chunk.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + n);
  }
  return bytes;
}

void WriteAll(TField* field, const void* data, std::size_t size) {
  std::unique_ptr<TStream> out = field->GetDataSet()->CreateBlobStream(field, bmWrite);
  if (size > 0) out->Write(data, static_cast<Integer>(size));
}

bool StartsWithLengthHeader(const std::vector<char>& bytes) {
  if (bytes.size() < static_cast<std::size_t>(kBlobHeaderSize)) return false;
  uint16_t one = 0, twoFiftySix = 0;
  int32_t rest = 0;
  std::memcpy(&one, bytes.data(), 2);
  std::memcpy(&twoFiftySix, bytes.data() + 2, 2);
  std::memcpy(&rest, bytes.data() + 4, 4);
  return one == 1 && twoFiftySix == 256 && static_cast<Int64>(rest) == static_cast<Int64>(bytes.size()) - kBlobHeaderSize;
}

// An ANSI text memo holds text in the code page, not UTF-16 code units: wide text moves into
// and out of it as text (by the field assignment), since its code units stored as bytes
// would turn the memo's text into garbage.
bool IsBinaryBlob(const TField* field) {
  return field->IsBlob() && field->GetDataType() != ftMemo && field->GetDataType() != ftFmtMemo;
}

// A wide memo holds UTF-16 code units and a text memo the text's own bytes: between the two
// the text has to move, not the bytes.
bool IsWideMemo(const TField* field) { return field->GetDataType() == ftWideMemo; }
bool IsTextMemo(const TField* field) {
  return field->GetDataType() == ftMemo || field->GetDataType() == ftFmtMemo || field->GetDataType() == ftOraClob;
}

bool SameValue(const Variant& a, const Variant& b) {
  if (VarIsNull(a) || VarIsNull(b)) return VarIsNull(a) && VarIsNull(b);
  try {
    return VarCompareValue(a, b) == vrEqual;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void CopyFieldValue(TField* source, TField* dest) {
  const TFieldType sourceType = source->GetDataType();
  // A byte string goes into a BLOB as its bytes. Through the field values it would travel
  // as an array of bytes, which a BLOB field cannot take: the copy would fail and the
  // record would lose the value.
  if ((sourceType == ftBytes || sourceType == ftVarBytes) && dest->IsBlob()) {
    if (source->IsNull()) {
      dest->Clear();
      return;
    }
    const AnsiString bytes = source->GetAsString();
    WriteAll(dest, bytes.data(), bytes.size());
    return;
  }
  if (sourceType == ftVarBytes) {
    const Variant value = source->GetAsVariant();
    if (!SameValue(value, dest->GetAsVariant())) dest->SetAsVariant(value);
    return;
  }
  if (sourceType == ftLargeint) {
    if (source->IsNull()) dest->Clear();
    else if (dest->GetDataType() == ftLargeint) dest->SetAsLargeInt(source->GetAsLargeInt());
    else dest->Assign(source);
    return;
  }
  if ((IsWideMemo(source) && IsTextMemo(dest)) || (IsTextMemo(source) && IsWideMemo(dest))) {
    if (source->IsNull()) dest->Clear();
    else dest->SetAsWideString(source->GetAsWideString());
    return;
  }
  if (source->IsBlob() && dest->IsBlob()) {
    const std::vector<char> bytes = ReadAll(source);
    const std::size_t skip = StartsWithLengthHeader(bytes) ? kBlobHeaderSize : 0;
    WriteAll(dest, bytes.data() + skip, bytes.size() - skip);
    return;
  }
  if (sourceType == ftWideString && IsBinaryBlob(dest)) {
    const WideString text = source->GetAsWideString();
    WriteAll(dest, text.data(), text.size() * sizeof(char16_t));
    return;
  }
  if (dest->GetDataType() == ftWideString && IsBinaryBlob(source)) {
    const std::vector<char> bytes = ReadAll(source);
    WideString text(bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    dest->SetAsWideString(text);
    return;
  }
  if (dest->GetDataType() == ftLargeint) {
    // A null source has no integer value to give: the destination becomes null with it
    // rather than 0.
    // Read as a 64-bit value wherever the source has one (text, numbers): through a 32-bit
    // value, a text or float beyond 2^31 that the destination holds would fail the copy.
    // A boolean field gives only its 32-bit 0 or 1.
    if (source->IsNull()) dest->Clear();
    else if (source->GetDataType() == ftBoolean) dest->SetAsLargeInt(source->GetAsInteger());
    else dest->SetAsLargeInt(source->GetAsLargeInt());
    return;
  }
  dest->Assign(source);
}

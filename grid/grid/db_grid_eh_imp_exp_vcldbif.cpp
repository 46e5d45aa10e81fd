// VCLDBIF: the grid's binary format of typed cell values.
//
// All integers little-endian.
//   header     7 bytes "VCLDBIF", 1 byte version (0x01; readers accept any), int32 N columns
//   columns    N times: 1 byte visible (0x01/0x00), the name's bytes and a 0x00 (writers
//              write the 0x00 alone)
//   values     per record N tagged values in column order, no record separator
//   end        one byte 0x00
// Tagged values (tag byte, then the payload at once):
//   0 end of data   1 unassigned   2 null
//   3 int32         4 IEEE double (dates as their day-count value)
//   5 int32 L, L bytes of GBK text     6 int32 L, L raw bytes
//   7 int32 L (bytes, even), L bytes of UTF-16LE text
// A reader refuses a column count or a length that cannot fit in what is left of the
// stream, a negative or odd wide length and a tag above 7.
#include <cstdint>
#include <cstring>

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "platform/classes/stream.h"
#include "platform/classes/string_list.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

namespace {

constexpr BYTE kTagEnd = 0, kTagUnassigned = 1, kTagNull = 2, kTagInteger = 3, kTagFloat = 4, kTagString = 5,
               kTagBinary = 6, kTagWide = 7;

[[noreturn]] void FormatError() {
  throw Exception(AnsiString("TDBGridEhImportAsVCLDBIF.ReadPrefix: ") + "错误的 VCLDBIF 格式");
}

void PutInt32(TStream* stream, Integer value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(static_cast<std::uint32_t>(value) >> 24)};
  WriteRawBytes(stream, bytes, 4);
}

void PutTag(TStream* stream, BYTE tag) { WriteRawBytes(stream, &tag, 1); }

void PutCounted(TStream* stream, BYTE tag, const void* bytes, size_t size) {
  PutTag(stream, tag);
  PutInt32(stream, static_cast<Integer>(size));
  WriteRawBytes(stream, bytes, static_cast<Integer>(size));
}

Integer GetInt32(const BYTE* p) {
  return static_cast<Integer>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                              (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

// ---- writing ----

void TDBGridEhExportAsVCLDBIF::BeginExport() {
  BYTE header[12] = {'V', 'C', 'L', 'D', 'B', 'I', 'F', 0x01, 0, 0, 0, 0};
  const Integer n = ExportedColumns->Count();
  header[8] = static_cast<BYTE>(n);
  header[9] = static_cast<BYTE>(n >> 8);
  header[10] = static_cast<BYTE>(n >> 16);
  header[11] = static_cast<BYTE>(static_cast<std::uint32_t>(n) >> 24);
  WriteRawBytes(Stream, header, 12);
  for (TColumnEh* column : ExportedColumns->Items()) {
    const BYTE record[2] = {static_cast<BYTE>(column->GetVisible() ? 1 : 0), 0};
    WriteRawBytes(Stream, record, 2);
  }
}

void TDBGridEhExportAsVCLDBIF::EndExport() { PutTag(Stream, kTagEnd); }

void TDBGridEhExportAsVCLDBIF::PutDataCell(TColumnEh* column, TColCellParamsEh&) {
  TField* field = column->GetField();
  if (field == nullptr) return PutTag(Stream, kTagUnassigned);
  if (field->GetFieldKind() == fkLookup) {
    TStringList keys;
    for (TField* key : field->GetDataSet()->GetFieldList(field->KeyFields)) keys.Add(key->GetAsString());
    const WideString text = AnsiToWide(keys.GetCommaText());
    return PutCounted(Stream, kTagWide, text.data(), text.size() * 2);
  }
  if (field->IsNull()) return PutTag(Stream, kTagNull);
  switch (field->GetDataType()) {
    case ftString:
    case ftBoolean:
    case ftMemo:
    case ftFixedChar:
    case ftLargeint:
    case ftOraClob:
    case ftGuid: {
      const AnsiString text = field->GetAsString();
      return PutCounted(Stream, kTagString, text.data(), text.size());
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      PutTag(Stream, kTagInteger);
      return PutInt32(Stream, field->GetAsInteger());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftFMTBcd: {
      const double value = field->GetAsFloat();
      BYTE bytes[8];
      std::memcpy(bytes, &value, 8);  // the platform is little-endian, as the format
      PutTag(Stream, kTagFloat);
      return WriteRawBytes(Stream, bytes, 8);
    }
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: {
      const AnsiString bytes = field->GetAsString();
      return PutCounted(Stream, kTagBinary, bytes.data(), bytes.size());
    }
    case ftWideString: {
      const WideString text = field->GetAsWideString();
      return PutCounted(Stream, kTagWide, text.data(), text.size() * 2);
    }
    default:
      return PutTag(Stream, kTagUnassigned);
  }
}

// ---- parsing ----

bool ParseVcldbif(const BYTE* data, size_t size, VcldbifParseResult* out) {
  if (size < 12 || std::memcmp(data, "VCLDBIF", 7) != 0) return false;
  const Integer n = GetInt32(data + 8);
  size_t pos = 12;
  // Every column record takes at least two bytes: a count that cannot fit is refused before
  // anything is sized by it.
  if (n < 0 || static_cast<size_t>(n) > (size - pos) / 2) return false;
  if (out != nullptr) {
    out->ColumnCount = n;
    std::memcpy(out->Prefix, data, 12);
  }
  for (Integer i = 0; i < n; ++i) {
    if (pos >= size) return false;
    const BYTE visible = data[pos++];
    const void* end = std::memchr(data + pos, 0, size - pos);
    if (end == nullptr) return false;
    const size_t length = static_cast<const BYTE*>(end) - (data + pos);
    if (out != nullptr)
      out->Columns.emplace_back(AnsiString(reinterpret_cast<const char*>(data + pos), length), visible);
    pos += length + 1;
  }
  for (;;) {
    if (pos >= size) return false;
    const BYTE tag = data[pos++];
    Variant value;
    switch (tag) {
      case kTagEnd:
        return true;
      case kTagUnassigned:
        break;
      case kTagNull:
        value = Null();
        break;
      case kTagInteger:
        if (size - pos < 4) return false;
        value = Variant(GetInt32(data + pos));
        pos += 4;
        break;
      case kTagFloat: {
        if (size - pos < 8) return false;
        double d;
        std::memcpy(&d, data + pos, 8);
        value = Variant(d);
        pos += 8;
        break;
      }
      case kTagString:
      case kTagBinary:
      case kTagWide: {
        if (size - pos < 4) return false;
        const Integer length = GetInt32(data + pos);
        pos += 4;
        if (length < 0 || static_cast<size_t>(length) > size - pos) return false;
        if (tag == kTagWide && length % 2 != 0) return false;
        if (tag == kTagWide) {
          WideString text(static_cast<size_t>(length) / 2, u'\0');
          std::memcpy(text.data(), data + pos, static_cast<size_t>(length));
          value = Variant(std::move(text));
        } else {
          value = Variant(AnsiString(reinterpret_cast<const char*>(data + pos), static_cast<size_t>(length)));
        }
        pos += static_cast<size_t>(length);
        break;
      }
      default:
        return false;
    }
    if (out != nullptr) out->Values.push_back(std::move(value));
  }
}

// ---- reading ----

TDBGridEhImportAsVCLDBIF::TDBGridEhImportAsVCLDBIF() = default;
TDBGridEhImportAsVCLDBIF::~TDBGridEhImportAsVCLDBIF() = default;

void TDBGridEhImportAsVCLDBIF::ReadFromStream(TStream* stream, bool importAll) {
  IgnoreAllErrors = false;
  HasColumnNames = false;
  const Int64 start = stream->GetPosition();
  std::vector<BYTE> bytes(static_cast<size_t>(std::max<Int64>(stream->GetSize() - start, 0)));
  size_t got = 0;
  while (got < bytes.size()) {
    const Integer n = stream->Read(bytes.data() + got, static_cast<Integer>(std::min<size_t>(bytes.size() - got, 1 << 30)));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  parsed_ = VcldbifParseResult{};
  if (!ParseVcldbif(bytes.data(), got, &parsed_)) FormatError();
  bytes.clear();
  next_ = 0;
  ColumnNames = std::make_unique<TStringList>();
  try {
    TDBGridEhImport::ReadFromStream(stream, importAll);
  } catch (...) {
    ColumnNames.reset();
    throw;
  }
  ColumnNames.reset();
}

void TDBGridEhImportAsVCLDBIF::BeginImport() {
  std::memcpy(Prefix, parsed_.Prefix, 12);
  columnCount_ = parsed_.ColumnCount;
  for (const auto& [name, visible] : parsed_.Columns) {
    if (!name.empty()) HasColumnNames = true;
    ColumnNames->AddObject(name, reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(visible)));
  }
  ReadValue();
}

void TDBGridEhImportAsVCLDBIF::ReadValue() {
  if (EndOfStream) return;
  CurrentValue = Unassigned();
  if (next_ >= parsed_.Values.size()) {
    EndOfStream = true;
    return;
  }
  CurrentValue = std::move(parsed_.Values[next_++]);
}

void TDBGridEhImportAsVCLDBIF::ReadRecord(TColumnsEhList& columns) {
  for (Integer i = 0; i < columnCount_; ++i) ReadCell(i < columns.Count() ? columns.ColumnAt(i) : nullptr);
}

void TDBGridEhImportAsVCLDBIF::ReadCell(TColumnEh* column) {
  if (!VarIsEmpty(CurrentValue) && column != nullptr && column->CanModifyData(false)) {
    if (TField* field = column->GetField()) {
      AssignGuarded(field, IgnoreAllErrors, [&] {
        if (field->GetFieldKind() == fkLookup) {
          TStringList values;
          values.SetCommaText(VarToStr(CurrentValue));
          const std::vector<TField*> keys = field->GetDataSet()->GetFieldList(field->KeyFields);
          for (size_t i = 0; i < keys.size(); ++i) keys[i]->SetAsString(values.Strings(static_cast<Integer>(i)));
        } else {
          field->SetValue(CurrentValue);
        }
      });
    }
  }
  ReadValue();
}

// VCLDBIF: writing the grid's binary format and reading it into the grid (the layout and
// its parser are in exchange_formats.cpp).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/exchange_formats.h"
#include "platform/classes/stream.h"
#include "platform/classes/string_list.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

namespace {

constexpr BYTE kTagEnd = 0, kTagUnassigned = 1, kTagNull = 2, kTagInteger = 3, kTagFloat = 4, kTagString = 5,
               kTagBinary = 6, kTagWide = 7;

[[noreturn]] void FormatError() {
  throw Exception(AnsiString("TDBGridEhImportAsVCLDBIF.ReadPrefix: ") + "错误的 VCLDBIF 格式");
}

// The writers append to a string: a value is a few bytes, which a stream would take one
// virtual call each.
void PutInt32(std::string& out, Integer value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                         static_cast<char>(static_cast<std::uint32_t>(value) >> 24)};
  out.append(bytes, 4);
}

void PutTag(std::string& out, BYTE tag) { out += static_cast<char>(tag); }

void PutCounted(std::string& out, BYTE tag, const void* bytes, size_t size) {
  PutTag(out, tag);
  PutInt32(out, static_cast<Integer>(size));
  out.append(static_cast<const char*>(bytes), size);
}

// A BLOB field's stored bytes, which are its string as well (a wide memo's are not): read
// straight behind their count, which is filled in afterwards.
bool PutBlobBytes(std::string& out, BYTE tag, TField* field) {
  // Only the BLOB field class answers IsBlob: cheaper to ask than a cast for every value.
  if (!field->IsBlob() || field->GetDataType() == ftWideMemo) return false;
  auto* blob = static_cast<TBlobField*>(field);
  PutTag(out, tag);
  const size_t at = out.size();
  PutInt32(out, 0);
  try {
    blob->AppendBytes(out);
  } catch (...) {
    out.resize(at - 1);
    throw;
  }
  const auto count = static_cast<std::uint32_t>(out.size() - at - 4);
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>(count >> (8 * i));
  return true;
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

void TDBGridEhExportAsVCLDBIF::EndExport() { WriteRawBytes(Stream, &kTagEnd, 1); }

void TDBGridEhExportAsVCLDBIF::AppendValue(std::string& out, TColumnEh* column) {
  TField* field = column->GetField();
  if (field == nullptr) return PutTag(out, kTagUnassigned);
  if (field->GetFieldKind() == fkLookup) {
    TStringList keys;
    for (TField* key : field->GetDataSet()->GetFieldList(field->KeyFields)) keys.Add(key->GetAsString());
    const WideString text = AnsiToWide(keys.GetCommaText());
    return PutCounted(out, kTagWide, text.data(), text.size() * 2);
  }
  // The commonest numbers are read once, their null flag with them.
  switch (field->GetDataType()) {
    case ftInteger:
    case ftAutoInc: {
      std::int32_t value = 0;
      if (!field->GetData(&value)) return PutTag(out, kTagNull);
      PutTag(out, kTagInteger);
      return PutInt32(out, value);
    }
    case ftFloat: {
      double value = 0;
      if (!field->GetData(&value)) return PutTag(out, kTagNull);
      PutTag(out, kTagFloat);
      out.append(reinterpret_cast<const char*>(&value), 8);  // little-endian, as the format
      return;
    }
    default:
      break;
  }
  if (field->IsNull()) return PutTag(out, kTagNull);
  switch (field->GetDataType()) {
    case ftString:
    case ftBoolean:
    case ftMemo:
    case ftFixedChar:
    case ftLargeint:
    case ftOraClob:
    case ftGuid: {
      if (PutBlobBytes(out, kTagString, field)) return;
      const AnsiString text = field->GetAsString();
      return PutCounted(out, kTagString, text.data(), text.size());
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      PutTag(out, kTagInteger);
      return PutInt32(out, field->GetAsInteger());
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
      PutTag(out, kTagFloat);
      out.append(reinterpret_cast<const char*>(bytes), 8);
      return;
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
      if (PutBlobBytes(out, kTagBinary, field)) return;
      const AnsiString bytes = field->GetAsString();
      return PutCounted(out, kTagBinary, bytes.data(), bytes.size());
    }
    case ftWideString:
    case ftWideMemo: {
      // A wide memo travels as wide text too: written as "unassigned", a copy and paste of
      // it would silently leave the target as it was (paste takes this format first).
      const WideString text = field->GetAsWideString();
      return PutCounted(out, kTagWide, text.data(), text.size() * 2);
    }
    default:
      return PutTag(out, kTagUnassigned);
  }
}

void TDBGridEhExportAsVCLDBIF::PutDataCell(TColumnEh* column, TColCellParamsEh&) {
  if (Snapshot != nullptr) return;  // the snapshot's values go whole (PutSnapshotRows)
  value_.clear();
  AppendValue(value_, column);
  WriteRawBytes(Stream, value_.data(), static_cast<Integer>(value_.size()));
}

void TDBGridEhExportAsVCLDBIF::PutSnapshotRows() {
  // The values of every cell, in the order they are written.
  const std::string& values = Snapshot->Values;
  for (size_t done = 0; done < values.size();) {
    const size_t n = std::min<size_t>(values.size() - done, size_t{1} << 30);
    WriteRawBytes(Stream, values.data() + done, static_cast<Integer>(n));
    done += n;
  }
}

// ---- reading ----

TDBGridEhImportAsVCLDBIF::TDBGridEhImportAsVCLDBIF() = default;
TDBGridEhImportAsVCLDBIF::~TDBGridEhImportAsVCLDBIF() = default;

void TDBGridEhImportAsVCLDBIF::ReadFromStream(TStream* stream, bool importAll) {
  IgnoreAllErrors = false;
  HasColumnNames = false;
  source_ = SourceBytes(stream, bytes_);
  reader_ = std::make_unique<VcldbifReader>(reinterpret_cast<const unsigned char*>(source_.data()), source_.size());
  header_ = VcldbifParseResult{};
  // The header is judged here and refused by BeginImport, where the import loop reads it:
  // an import of everything has then moved to the first cell and cleared the selection, as
  // it does for any stream, and no record has changed. A fault further on is found as the
  // values are read, records already posted staying posted.
  headerOk_ = reader_->ReadHeader(header_);
  ColumnNames = std::make_unique<TStringList>();
  struct Cleanup {
    TDBGridEhImportAsVCLDBIF* self;
    ~Cleanup() {
      self->ColumnNames.reset();
      self->reader_.reset();
      self->bytes_.clear();
      self->bytes_.shrink_to_fit();
      self->source_ = {};
    }
  } cleanup{this};
  TDBGridEhImport::ReadFromStream(stream, importAll);
}

double TDBGridEhImportAsVCLDBIF::ReadFraction() const {
  if (!reader_ || source_.empty()) return -1;
  return static_cast<double>(reader_->Position()) / static_cast<double>(source_.size());
}

void TDBGridEhImportAsVCLDBIF::BeginImport() {
  if (!headerOk_) FormatError();
  std::memcpy(Prefix, header_.Prefix, 12);
  columnCount_ = header_.ColumnCount;
  for (const auto& [name, visible] : header_.Columns) {
    if (!name.empty()) HasColumnNames = true;
    ColumnNames->AddObject(name, reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(visible)));
  }
  valuesRead_ = 0;
  ReadValue();
}

void TDBGridEhImportAsVCLDBIF::ReadValue() {
  if (EndOfStream) return;
  CurrentValue = Unassigned();
  switch (reader_->ReadValue(CurrentValue)) {
    case VcldbifReader::kValue:
      ++valuesRead_;
      return;
    case VcldbifReader::kEnd:
      EndOfStream = true;
      return;
    case VcldbifReader::kMalformed: {
      // A record the fault cuts short is dropped rather than posted with the values it got
      // so far; one whose every value was read is posted like those before it.
      TDataSet* dataSet = Grid->GetDataSource() != nullptr ? Grid->GetDataSource()->GetDataSet() : nullptr;
      if (dataSet != nullptr && (dataSet->State() == dsEdit || dataSet->State() == dsInsert)) {
        const bool whole = valuesRead_ > 0 && valuesRead_ % static_cast<size_t>(columnCount_) == 0;
        if (whole)
          dataSet->Post();
        else
          dataSet->Cancel();
      }
      FormatError();
    }
  }
}

void TDBGridEhImportAsVCLDBIF::ReadRecord(TColumnsEhList& columns) {
  for (Integer i = 0; i < columnCount_; ++i) ReadCell(i < columns.Count() ? columns.ColumnAt(i) : nullptr);
}

void TDBGridEhImportAsVCLDBIF::ReadCell(TColumnEh* column) {
  if (!VarIsEmpty(CurrentValue) && column != nullptr && CanImportInto(column)) {
    if (TField* field = column->GetField()) {
      const auto assign = [&] {
        if (field->GetFieldKind() == fkLookup) {
          TStringList values;
          values.SetCommaText(VarToStr(CurrentValue));
          const std::vector<TField*> keys = field->GetDataSet()->GetFieldList(field->KeyFields);
          for (size_t i = 0; i < keys.size(); ++i) keys[i]->SetAsString(values.Strings(static_cast<Integer>(i)));
        } else {
          field->SetValue(CurrentValue);
        }
      };
      AssignGuarded(field, IgnoreAllErrors, std::cref(assign));
    }
  }
  ReadValue();
}

// Delimited text: the text, Unicode text and CSV exporters and the text importers.
//
// Text: cells separated by a tab (0x09), lines by CR LF, no line end after the last line;
// texts are written as the grid shows them (a tab or line break inside a cell is not
// escaped). Unicode text: the same in UTF-16LE without a byte-order mark. CSV: cells
// separated by CsvSeparator, every cell in double quotation marks with inner ones doubled.
#include <algorithm>
#include <cstring>

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "platform/classes/stream.h"
#include "platform/classes/strings_base.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/exceptions.h"

char CsvSeparator = ';';

namespace {

AnsiString QuoteCsv(const AnsiString& text) {
  AnsiString out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

// ---- text ----

void TDBGridEhExportAsText::WriteToStream(TStream* stream, bool exportAll) {
  AtFirstRecord = true;
  TDBGridEhExport::WriteToStream(stream, exportAll);
}

void TDBGridEhExportAsText::BeginLine() {
  if (AtFirstRecord)
    AtFirstRecord = false;
  else
    WriteAnsiBytes(Stream, "\r\n");
}

void TDBGridEhExportAsText::BeginCell() {
  if (AtFirstCell)
    AtFirstCell = false;
  else
    WriteAnsiBytes(Stream, "\t");
}

void TDBGridEhExportAsText::PutTitleRow(TColumnsEhList& columns) {
  BeginLine();
  for (Integer i = 0; i < columns.Count(); ++i) {
    WriteAnsiBytes(Stream, columns.ColumnAt(i)->GetTitle()->GetCaption());
    if (i < columns.Count() - 1) WriteAnsiBytes(Stream, "\t");
  }
}

void TDBGridEhExportAsText::PutDataRow(TColumnsEhList& columns) {
  BeginLine();
  AtFirstCell = true;
  TDBGridEhExport::PutDataRow(columns);
}

void TDBGridEhExportAsText::PutDataCell(TColumnEh*, TColCellParamsEh& params) {
  BeginCell();
  WriteAnsiBytes(Stream, params.Text);
}

void TDBGridEhExportAsText::PutFooterRow(TColumnsEhList& columns, Integer footerRow) {
  BeginLine();
  AtFirstCell = true;
  TDBGridEhExport::PutFooterRow(columns, footerRow);
}

void TDBGridEhExportAsText::PutFooterCell(Integer, Integer, const AnsiString& text, TAlignment, TColor, TFont*,
                                          TColumnEh*) {
  BeginCell();
  WriteAnsiBytes(Stream, text);
}

// ---- Unicode text ----

void TDBGridEhExportAsUnicodeText::BeginLine() {
  if (AtFirstRecord)
    AtFirstRecord = false;
  else
    WriteWideBytes(Stream, u"\r\n");
}

void TDBGridEhExportAsUnicodeText::BeginCell() {
  if (AtFirstCell)
    AtFirstCell = false;
  else
    WriteWideBytes(Stream, u"\t");
}

void TDBGridEhExportAsUnicodeText::PutTitleRow(TColumnsEhList& columns) {
  BeginLine();
  for (Integer i = 0; i < columns.Count(); ++i) {
    WriteWideBytes(Stream, AnsiToWide(columns.ColumnAt(i)->GetTitle()->GetCaption()));
    if (i < columns.Count() - 1) WriteWideBytes(Stream, u"\t");
  }
}

void TDBGridEhExportAsUnicodeText::PutDataCell(TColumnEh*, TColCellParamsEh& params) {
  BeginCell();
  WriteWideBytes(Stream, AnsiToWide(params.Text));
}

void TDBGridEhExportAsUnicodeText::PutFooterCell(Integer, Integer, const AnsiString& text, TAlignment, TColor,
                                                 TFont*, TColumnEh*) {
  BeginCell();
  WriteWideBytes(Stream, AnsiToWide(text));
}

// ---- CSV ----

TDBGridEhExportAsCSV::TDBGridEhExportAsCSV() : Separator(CsvSeparator) {}

void TDBGridEhExportAsCSV::BeginCell() {
  if (AtFirstCell)
    AtFirstCell = false;
  else
    WriteAnsiBytes(Stream, AnsiString(1, Separator));
}

void TDBGridEhExportAsCSV::PutTitleRow(TColumnsEhList& columns) {
  BeginLine();
  for (Integer i = 0; i < columns.Count(); ++i) {
    WriteAnsiBytes(Stream, QuoteCsv(columns.ColumnAt(i)->GetTitle()->GetCaption()));
    if (i < columns.Count() - 1) WriteAnsiBytes(Stream, AnsiString(1, Separator));
  }
}

void TDBGridEhExportAsCSV::PutDataCell(TColumnEh*, TColCellParamsEh& params) {
  BeginCell();
  WriteAnsiBytes(Stream, QuoteCsv(params.Text));
}

void TDBGridEhExportAsCSV::PutFooterCell(Integer, Integer, const AnsiString& text, TAlignment, TColor, TFont*,
                                         TColumnEh*) {
  BeginCell();
  WriteAnsiBytes(Stream, QuoteCsv(text));
}

// ---- text import ----
//
// The scanner works on the source's bytes from its position at the start to its real end
// (a zero character ends the data early, as the clipboard's terminator does). An empty
// field (a tab or line break right after a separator) is read as an empty text.

void TDBGridEhImportAsText::ReadFromStream(TStream* stream, bool importAll) {
  IgnoreAllErrors = false;
  const Int64 start = stream->GetPosition();
  const Int64 size = std::max<Int64>(stream->GetSize() - start, 0);
  buffer_.assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < buffer_.size()) {
    const Integer chunk = static_cast<Integer>(std::min<size_t>(buffer_.size() - got, 1 << 30));
    const Integer n = stream->Read(buffer_.data() + got, chunk);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  buffer_.resize(got);
  pos_ = 0;
  Validate();
  try {
    TDBGridEhImport::ReadFromStream(stream, importAll);
  } catch (...) {
    stream->SetPosition(start + static_cast<Int64>(pos_));
    throw;
  }
  stream->SetPosition(start + static_cast<Int64>(pos_));
}

// A CR that is not followed by LF is refused before any record changes.
void TDBGridEhImportAsText::Validate() {
  const size_t step = static_cast<size_t>(CharSize());
  auto at = [&](size_t i) -> Word {
    return step == 1 ? static_cast<Byte>(buffer_[i])
                     : static_cast<Word>(static_cast<Byte>(buffer_[i]) | (static_cast<Byte>(buffer_[i + 1]) << 8));
  };
  for (size_t i = 0; i + step <= buffer_.size(); i += step) {
    const Word c = at(i);
    if (c == 0) return;
    if (c == 13 && (i + 2 * step > buffer_.size() || at(i + step) != 10))
      throw Exception(AnsiString(ClassNameForErrors()) + ".CheckState: " + "错误的文本格式");
  }
}

bool TDBGridEhImportAsText::NextChar(Word& c) {
  const size_t step = static_cast<size_t>(CharSize());
  if (pos_ + step > buffer_.size()) return false;
  c = step == 1 ? static_cast<Byte>(buffer_[pos_])
                : static_cast<Word>(static_cast<Byte>(buffer_[pos_]) | (static_cast<Byte>(buffer_[pos_ + 1]) << 8));
  pos_ += step;
  return true;
}

void TDBGridEhImportAsText::StepBack(Integer chars) {
  const size_t bytes = static_cast<size_t>(chars * CharSize());
  pos_ = pos_ >= bytes ? pos_ - bytes : 0;
}

Integer TDBGridEhImportAsText::CheckState() {
  const Integer previous = LastState;
  Word c = 0;
  if (!NextChar(c)) {
    EndOfStream = true;
    return LastState = 3;
  }
  LastChar = c;
  if (c == 9) {
    if (previous == 1 || previous == 2) {
      LastChar = 0;  // an empty field before this tab
      StepBack(1);
      return LastState = 0;
    }
    return LastState = 1;
  }
  if (c == 13) {
    Word next = 0;
    if (!NextChar(next) || next != 10)
      throw Exception(AnsiString(ClassNameForErrors()) + ".CheckState: " + "错误的文本格式");
    if (previous == 1 || previous == 2) {
      LastChar = 0;  // an empty field before this line break
      StepBack(2);
      return LastState = 0;
    }
    return LastState = 2;
  }
  if (c == 0) {
    EndOfStream = true;
    return LastState = 3;
  }
  return LastState = 0;
}

void TDBGridEhImportAsText::AppendPending() {
  if (LastChar != 0) FieldText += static_cast<char>(LastChar);
}

void TDBGridEhImportAsText::ClearField() { FieldText.clear(); }

void TDBGridEhImportAsText::ReadField() {
  ClearField();
  if (LastState == 0) AppendPending();
  while (CheckState() == 0) AppendPending();
}

void TDBGridEhImportAsText::BeginImport() {
  LastState = 2;
  CheckState();
}

void TDBGridEhImportAsText::ReadRecord(TColumnsEhList& columns) {
  if (LastState == 3) return;
  Integer index = 0;
  if (LastState == 0) {
    ReadField();
    if (columns.Count() > 0) ReadCell(columns.ColumnAt(0));
    index = 1;
  }
  while (LastState != 2 && LastState != 3) {
    ReadField();
    if (index < columns.Count()) ReadCell(columns.ColumnAt(index));
    ++index;
  }
  CheckState();
}

WideString TDBGridEhImportAsText::FieldWideText() const { return AnsiToWide(FieldText); }

void TDBGridEhImportAsText::ReadCell(TColumnEh* column) {
  if (column == nullptr || !column->CanModifyData(false)) return;
  TField* field = column->GetField();
  if (field == nullptr) return;
  const bool lookup = field->GetFieldKind() == fkLookup;
  if (lookup && field->KeyFields.empty()) return;
  AssignGuarded(field, IgnoreAllErrors, [&] {
    if (lookup) {
      TDataSet* lookupSet = field->GetLookupDataSet();
      if (lookupSet == nullptr) return;
      const Variant key = CharSize() == 2 ? Variant(FieldWideText()) : Variant(FieldAnsiText());
      if (!lookupSet->Locate(field->LookupResultField, key, loCaseInsensitive | loPartialKey)) return;
      const std::vector<TField*> targets = field->GetDataSet()->GetFieldList(field->KeyFields);
      const std::vector<TField*> sources = lookupSet->GetFieldList(field->LookupKeyFields);
      for (size_t i = 0; i < targets.size() && i < sources.size(); ++i) targets[i]->SetValue(sources[i]->GetValue());
    } else if (column->HasPickList() && column->HasKeyList()) {
      const AnsiString text = FieldAnsiText();
      TStrings* picks = column->GetPickList();
      Integer found = -1;
      for (Integer i = 0; i < picks->Count() && found < 0; ++i)
        if (AnsiCompareText(picks->Strings(i), text) == 0) found = i;
      if (found < 0 || found >= column->GetKeyList()->Count())
        field->Clear();
      else
        field->SetAsString(column->GetKeyList()->Strings(found));
    } else {
      field->SetAsString(column->FilterText(FieldAnsiText()));
    }
  });
}

// ---- Unicode text import ----

AnsiString TDBGridEhImportAsUnicodeText::FieldAnsiText() const { return WideToAnsi(WideFieldText); }

void TDBGridEhImportAsUnicodeText::AppendPending() {
  if (LastChar != 0) WideFieldText += static_cast<char16_t>(LastChar);
}

void TDBGridEhImportAsUnicodeText::ClearField() { WideFieldText.clear(); }

// Delimited text: the text, Unicode text and CSV exporters and the text importers.
//
// Text: cells separated by a tab (0x09), lines by CR LF, no line end after the last line;
// texts are written as the grid shows them (a tab or line break inside a cell is not
// escaped). Unicode text: the same in UTF-16LE without a byte-order mark. CSV: cells
// separated by CsvSeparator, every cell in double quotation marks with inner ones doubled.
#include <algorithm>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "grid/grid/exchange_formats.h"
#include "platform/classes/stream.h"
#include "platform/classes/strings_base.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/window/clipboard.h"

char CsvSeparator = ';';

namespace {

// The LFs among n units: millions of them cross in a large paste.
Integer CountLineEnds(const char16_t* p, size_t n) {
  size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi16(u'\n');
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    count += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lf))))) / 2;
  }
#endif
  for (; i < n; ++i) count += p[i] == u'\n';
  return static_cast<Integer>(count);
}

// text in double quotation marks, inner ones doubled, into out (whose storage is reused
// from cell to cell).
void QuoteCsvInto(const AnsiString& text, AnsiString& out) {
  out.assign(1, '"');
  size_t from = 0;
  for (size_t quote = text.find('"'); quote != AnsiString::npos; quote = text.find('"', quote + 1)) {
    out.append(text, from, quote + 1 - from);
    out += '"';
    from = quote + 1;
  }
  out.append(text, from, AnsiString::npos);
  out += '"';
}

AnsiString QuoteCsv(const AnsiString& text) {
  AnsiString out;
  QuoteCsvInto(text, out);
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
    WriteRawBytes(Stream, "\r\n", 2);
}

void TDBGridEhExportAsText::BeginCell() {
  if (AtFirstCell)
    AtFirstCell = false;
  else
    WriteRawBytes(Stream, "\t", 1);
}

void TDBGridEhExportAsText::PutTitleRow(TColumnsEhList& columns) {
  BeginLine();
  for (Integer i = 0; i < columns.Count(); ++i) {
    WriteAnsiBytes(Stream, columns.ColumnAt(i)->GetTitle()->GetCaption());
    if (i < columns.Count() - 1) WriteAnsiBytes(Stream, "\t");
  }
}

void TDBGridEhExportAsText::PutSnapshotRows() {
  // The snapshot holds the data lines as they are written here.
  if (Snapshot->RowCount == 0) return;
  BeginLine();
  const AnsiString& lines = Snapshot->Lines;
  for (size_t done = 0; done < lines.size();) {
    const size_t n = std::min<size_t>(lines.size() - done, size_t{1} << 30);
    WriteRawBytes(Stream, lines.data() + done, static_cast<Integer>(n));
    done += n;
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

void TDBGridEhExportAsUnicodeText::WriteToStream(TStream* stream, bool exportAll) {
  AtFirstRecord = true;
  TDBGridEhExport::WriteToStream(stream, exportAll);
}

void TDBGridEhExportAsUnicodeText::PutDataRow(TColumnsEhList& columns) {
  BeginLine();
  AtFirstCell = true;
  TDBGridEhExport::PutDataRow(columns);
}

void TDBGridEhExportAsUnicodeText::PutFooterRow(TColumnsEhList& columns, Integer footerRow) {
  BeginLine();
  AtFirstCell = true;
  TDBGridEhExport::PutFooterRow(columns, footerRow);
}

void TDBGridEhExportAsUnicodeText::PutSnapshotRows() {
  // The snapshot's data lines converted a piece at a time; a piece ends after a line end,
  // so that no character is cut in two.
  if (Snapshot->RowCount == 0) return;
  BeginLine();
  const std::string_view lines(Snapshot->Lines);
  constexpr size_t kPiece = 1 << 15;
  for (size_t done = 0; done < lines.size();) {
    size_t end = lines.size();
    if (end - done > kPiece) {
      const size_t lf = lines.find('\n', done + kPiece);
      if (lf != std::string_view::npos) end = lf + 1;
    }
    const std::string_view piece = lines.substr(done, end - done);
    cell_.resize(piece.size());
    cell_.resize(AnsiToWideInto(piece, cell_.data(), piece.size()));
    WriteWideBytes(Stream, cell_);
    done = end;
  }
}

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

void TDBGridEhExportAsUnicodeText::PutCellText(const AnsiString& text) {
  // A GBK byte becomes at most one UTF-16 unit.
  const size_t at = AtFirstCell ? 0 : 1;
  AtFirstCell = false;
  cell_.resize(at + text.size());
  if (at != 0) cell_[0] = u'\t';
  cell_.resize(at + AnsiToWideInto(text, cell_.data() + at, text.size()));
  WriteWideBytes(Stream, cell_);
}

void TDBGridEhExportAsUnicodeText::PutDataCell(TColumnEh*, TColCellParamsEh& params) { PutCellText(params.Text); }

void TDBGridEhExportAsUnicodeText::PutFooterCell(Integer, Integer, const AnsiString& text, TAlignment, TColor,
                                                 TFont*, TColumnEh*) {
  PutCellText(text);
}

// ---- CSV ----

TDBGridEhExportAsCSV::TDBGridEhExportAsCSV() : Separator(CsvSeparator) {}

void TDBGridEhExportAsCSV::BeginCell() {
  if (AtFirstCell)
    AtFirstCell = false;
  else
    WriteRawBytes(Stream, &Separator, 1);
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
  QuoteCsvInto(params.Text, quoted_);
  WriteAnsiBytes(Stream, quoted_);
}

void TDBGridEhExportAsCSV::PutFooterCell(Integer, Integer, const AnsiString& text, TAlignment, TColor, TFont*,
                                         TColumnEh*) {
  BeginCell();
  WriteAnsiBytes(Stream, QuoteCsv(text));
}

// ---- text import ----

TDBGridEhTextImport::TDBGridEhTextImport() = default;
TDBGridEhTextImport::~TDBGridEhTextImport() = default;

void TDBGridEhTextImport::ReadFromStream(TStream* stream, bool importAll) {
  IgnoreAllErrors = false;
  const Int64 start = stream->GetPosition();
  if (Feed != nullptr) {
    // The text comes through FeedLine, a line ahead of the records.
    source_ = {};
    feedText_.clear();
    feedMore_ = true;
    feedDropped_ = 0;
    feedLastLine_ = std::u16string::npos;
    feedLines_ = 0;
  } else {
    source_ = SourceBytes(stream, buffer_);
    if (source_.size() / static_cast<size_t>(CharSize()) >= kGridImportLargeSource) {
      if (!Progress) Progress = std::make_unique<TDBGridEhImportProgress>(Grid, "导入", "保存");
      Progress->ShowNow(false);
    }
  }
  // A CR without LF stops the import where it stands, not before it starts: the records
  // before it are imported (see ThrowIfMalformed).
  scanner_ = std::make_unique<TextScanner>(source_.data(), source_.size(), CharSize());
  struct Rewind {
    TDBGridEhTextImport* self;
    TStream* stream;
    Int64 start;
    ~Rewind() {
      if (self->Feed == nullptr) stream->SetPosition(start + static_cast<Int64>(self->scanner_->Position()));
      self->scanner_.reset();
      self->buffer_.clear();
      self->source_ = {};
      self->feedText_ = {};
    }
  } rewind{this, stream, start};
  TDBGridEhImport::ReadFromStream(stream, importAll);
}

double TDBGridEhTextImport::ReadFraction() const {
  if (!scanner_) return -1;
  if (Feed != nullptr) {
    if (feedMore_) {
      const size_t expected = Feed->Expected();
      return expected > 0 ? std::min(1.0, static_cast<double>(Feed->Received()) / static_cast<double>(expected)) : -1;
    }
    const double total = static_cast<double>(feedDropped_ + feedText_.size());
    return total > 0 ? static_cast<double>(feedDropped_ + scanner_->Position() / 2) / total : -1;
  }
  if (source_.empty()) return -1;
  return static_cast<double>(scanner_->Position()) / static_cast<double>(source_.size());
}

bool TDBGridEhTextImport::SourceWhole() const { return Feed == nullptr || (!feedMore_ && !Feed->Failed()); }

void TDBGridEhTextImport::FeedLine() {
  if (Feed == nullptr || !feedMore_) return;
  // Records stored from a text still arriving must be taken back if it breaks off or the
  // user cancels before it is whole; when the batch cannot (a transaction the user holds, a
  // data set without transactions), the text is read whole before the first record.
  TDBGridEhBatchWrite* batch = Batch();
  const bool whole = batch == nullptr || !batch->CanDiscard();
  for (;;) {
    // The next line's end, and the two units after it that the scanner looks at once the
    // record is read (the next line's first character, or an empty line's CR LF), have
    // arrived when the last line end so followed lies at or after the record's start.
    const size_t pos = scanner_->Position() / 2;
    if (!whole && feedLastLine_ != std::u16string::npos && feedLastLine_ >= pos) return;
    // What was read goes once it is the larger part, so the text kept stays about a piece
    // long rather than growing to the whole.
    size_t keep = pos;
    if (pos > 0 && pos >= feedText_.size() - pos) {
      feedText_.erase(0, pos);
      feedDropped_ += pos;
      keep = 0;
    }
    const size_t before = feedText_.size();
    feedMore_ = Feed->Read(feedText_, 40);
    feedLines_ += CountLineEnds(feedText_.data() + before, feedText_.size() - before);
    feedLastLine_ = feedText_.size() >= 3 ? feedText_.rfind(u'\n', feedText_.size() - 3) : std::u16string::npos;
    scanner_->Rebase(reinterpret_cast<const char*>(feedText_.data()), feedText_.size() * 2, keep * 2);
    TDBGridEhImportProgress* progress = batch != nullptr ? batch->Progress() : nullptr;
    if (!feedMore_) {
      if (Feed->Failed()) throw EGridSourceBroken("The clipboard's text did not arrive whole");
      if (progress != nullptr) progress->SetReadingLines(-1);
      return;
    }
    if (progress != nullptr) progress->SetReadingLines(feedLines_);
    // Nothing came: the import waits for the source, and the window should be up soon.
    const bool waited = feedText_.size() == before;
    if (batch != nullptr)
      batch->Waiting(feedLines_, ReadFraction(), std::max(Feed->Expected(), Feed->Received()) >= kGridImportLargeSource,
                     waited || whole);
  }
}

void TDBGridEhTextImport::BeginImport() {
  FeedLine();
  scanner_->Begin();
  ThrowIfMalformed();
}

void TDBGridEhTextImport::ThrowIfMalformed() const {
  if (scanner_->Malformed())
    throw Exception(AnsiString(ClassNameForErrors()) + ".CheckState: " + "错误的文本格式");
}

void TDBGridEhTextImport::ReadRecord(TColumnsEhList& columns) {
  // The field texts are swapped in and out: every one keeps its storage for the next record.
  const auto count = static_cast<size_t>(columns.Count());
  FeedLine();
  if (CharSize() == 1) {
    if (scanner_->ReadRecord(byteFields_))
      for (size_t i = 0; i < byteFields_.size() && i < count; ++i) {
        FieldBytes.swap(byteFields_[i]);
        ReadCell(columns.ColumnAt(static_cast<Integer>(i)));
      }
  } else if (scanner_->ReadRecord(fields_)) {
    for (size_t i = 0; i < fields_.size() && i < count; ++i) {
      FieldText.swap(fields_[i]);
      ReadCell(columns.ColumnAt(static_cast<Integer>(i)));
    }
  }
  EndOfStream = scanner_->AtEnd();
  if (scanner_->Malformed()) {
    // As with a damaged binary stream: a record the fault cuts short is dropped rather than
    // posted with the fields it got so far; one whose line was whole is posted like those
    // before it.
    TDataSet* dataSet = Grid->GetDataSource() != nullptr ? Grid->GetDataSource()->GetDataSet() : nullptr;
    if (dataSet != nullptr && (dataSet->State() == dsEdit || dataSet->State() == dsInsert)) {
      if (scanner_->RecordCutShort())
        dataSet->Cancel();
      else
        dataSet->Post();
    }
    ThrowIfMalformed();
  }
}

AnsiString TDBGridEhTextImport::FieldAnsiText() const { return CharSize() == 2 ? WideToAnsi(FieldText) : FieldBytes; }

WideString TDBGridEhTextImport::FieldWideText() const {
  return CharSize() == 2 ? FieldText : AnsiToWide(FieldAnsiText());
}

void TDBGridEhTextImport::ReadCell(TColumnEh* column) {
  if (column == nullptr || !CanImportInto(column)) return;
  TField* field = column->GetField();
  if (field == nullptr) return;
  const bool lookup = field->GetFieldKind() == fkLookup;
  if (lookup && field->KeyFields.empty()) return;
  const auto assign = [&] {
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
    } else if (CharSize() == 1) {
      if (column->AcceptsText(FieldBytes)) {
        field->SetAsString(FieldBytes);
      } else {
        column->FilterText(FieldBytes, filtered_);
        field->SetAsString(filtered_);
      }
    } else {
      // Through buffers kept from cell to cell: an import converts every cell it writes.
      WideToAnsiInto(FieldText, ansi_);
      if (column->AcceptsText(ansi_)) {
        field->SetAsString(ansi_);
      } else {
        column->FilterText(ansi_, filtered_);
        field->SetAsString(filtered_);
      }
    }
  };
  // Passed by reference: the guard's function then holds no copy of its own to allocate.
  AssignGuarded(field, IgnoreAllErrors, std::cref(assign));
}

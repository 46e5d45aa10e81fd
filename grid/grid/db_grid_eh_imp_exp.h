// The grid's data exchange: exporters that write a grid's selection (or all of its records)
// to a stream, a file or the clipboard, and importers that read data back into the grid's
// data set. The export and import loops walk the records by selection kind; a format only
// says how a title row, a data cell, a footer cell and a record look (exporters) or how a
// record and a cell are read (importers).
//
// Formats: tab-separated text (8-bit GBK or UTF-16LE), CSV (";"-separated, every cell
// quoted), an RTF table, and "VCLDBIF", the grid's own binary format of typed values. Text,
// Unicode text and VCLDBIF can be read back. The clipboard carries CF_TEXT, CF_UNICODETEXT,
// "Csv", "Rich Text Format" and "VCLDBIF"; paste prefers VCLDBIF, then Unicode text, then
// CF_TEXT.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/grid/col_cell_params_eh.h"
#include "grid/grid/db_grid_columns_eh.h"
#include "grid/grid/db_grid_types.h"
#include "grid/grid/exchange_formats.h"
#include "platform/data/db_types.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "platform/ui/base/wintypes.h"

class ClipboardTextReader;
class TCustomDBGridEh;
class TDBGridEhBatchWrite;
class TDBGridEhImportProgress;
class TDataSet;
class TColumnEh;
class TField;
class TFont;
class TStream;
class TMemoryStreamEh;
class TStringList;

// ---- exporters ----

// A copy's cells as they were when copied, from which the copy's formats are written later
// without reading the data set again: the data lines as the text export writes them (cells
// separated by a tab, lines by CR LF, no line end after the last), where each cell's text
// starts among them, every cell's value as VCLDBIF writes it, and the footer cells. Titles
// and the columns' looks are read from the grid when a format is written (the grid writes
// every format before those change).
struct TDBGridEhCopySnapshot {
  TColumnsEhList Columns;          // the exported columns, left to right
  bool Titles = false;             // the copy has a title row
  Integer RowCount = 0;            // the data rows
  AnsiString Lines;                // the data lines
  std::vector<size_t> CellStarts;  // [row * column count + column]: where the cell's text starts in Lines
  std::string Values;              // the data cells' VCLDBIF values, row by row
  struct FooterCell {
    AnsiString Text;
    TAlignment Alignment = taLeftJustify;
    TColor Background = clWindow;
    std::unique_ptr<TFont> Font;
  };
  Integer FooterRows = 0;
  std::vector<FooterCell> Footers;  // [footer row * column count + column]

  // The text of a data cell. REQUIRES: row < RowCount, column < Columns.Count().
  std::string_view CellText(Integer row, Integer column) const;
};

class TDBGridEhExport {
 public:
  TDBGridEhExport();
  virtual ~TDBGridEhExport();

  // The export loop: writes the selection (everything with exportAll) to stream. The data
  // set's controls are disabled and the grid's scroll position is restored on every way out;
  // EndExport runs only on success. With nothing selected the current cell is written; on a
  // grid whose data set is a detail of an empty master nothing is written (there is no
  // current record to speak of).
  // REQUIRES: Grid is set and bound to an open data set.
  virtual void WriteToStream(TStream* stream, bool exportAll);
  // Creates (or truncates) the file and writes to it; the file is closed also on failure.
  virtual void WriteToFile(const AnsiString& fileName, bool exportAll);

  TColCellParamsEh CellParams;          // reused for every data cell
  TCustomDBGridEh* Grid = nullptr;      // not owned
  TColumnsEhList* ExportedColumns = nullptr;  // the columns being written; not owned
  TStream* Stream = nullptr;            // the target; not owned
  // When set, its rows are written in place of the grid's selection (and of exportAll),
  // without the data set; not owned. REQUIRES: its columns are the grid's still.
  const TDBGridEhCopySnapshot* Snapshot = nullptr;
  std::vector<Currency> FooterTotals;   // [footer row * column count + column]
  // When set, stepped after each row the walk of the data set writes; its Cancel raises the
  // platform's silent abort there. Not owned. Done is reported from ProgressFrom to
  // ProgressTo (a copy walks once per clipboard format under one progress).
  TDBGridEhImportProgress* Progress = nullptr;
  double ProgressFrom = 0, ProgressTo = 1;

 protected:
  virtual void BeginExport() {}
  virtual void EndExport() {}
  virtual void PutTitleRow(TColumnsEhList& /*columns*/) {}
  // Writes the snapshot's data rows (PutDataRow for each, by default).
  virtual void PutSnapshotRows();
  Integer SnapshotRow = -1;  // the snapshot's row PutDataRow writes
  // Fills CellParams per column as the grid paints it and calls PutDataCell.
  virtual void PutDataRow(TColumnsEhList& columns);
  virtual void PutDataCell(TColumnEh* /*column*/, TColCellParamsEh& /*params*/) {}
  // Whether PutDataCell reads more of the cell than its text (font, colours, alignment...).
  // Formats that do not are spared computing them when no cell hook could change the text.
  virtual bool UsesCellLooks() const { return true; }
  // Computes each footer cell's text, font, colour and alignment and calls PutFooterCell.
  virtual void PutFooterRow(TColumnsEhList& columns, Integer footerRow);
  virtual void PutFooterCell(Integer /*dataCol*/, Integer /*footerRow*/, const AnsiString& /*text*/,
                             TAlignment /*alignment*/, TColor /*background*/, TFont* /*font*/,
                             TColumnEh* /*column*/) {}

  // The footer cell of column for footerRow as the export shows it (also used by the RTF
  // row definitions for the shading colour).
  struct FooterCell {
    AnsiString Text;
    TAlignment Alignment = taLeftJustify;
    TColor Background = clWindow;
  };
  FooterCell ComputeFooterCell(TColumnEh* column, Integer dataCol, Integer footerRow, TFont* font);

 private:
  void SizeTotals();
  void AddToTotals();
  void PutFooterRows();
  void RowWalked(Integer expected);
  AnsiString TotalText(TColumnEh* column, Integer footerRow, Integer dataCol);

  std::unique_ptr<TFont> scratchFont_;  // the cell font handed to the cell hooks
  // What each footer total adds up, found once per export: [footer row * column count +
  // column], the field (nullptr: nothing) and whether it is counted rather than summed.
  std::vector<std::pair<TField*, bool>> totalSources_;
  Integer rowsWalked_ = 0;  // rows of the data set written so far, for Progress
};

class TDBGridEhExportAsText : public TDBGridEhExport {
 public:
  void WriteToStream(TStream* stream, bool exportAll) override;

 protected:
  // CR LF before every line but the first.
  virtual void BeginLine();
  // A tab before every cell but the first of a line.
  virtual void BeginCell();
  void PutTitleRow(TColumnsEhList& columns) override;
  void PutSnapshotRows() override;
  void PutDataRow(TColumnsEhList& columns) override;
  void PutDataCell(TColumnEh* column, TColCellParamsEh& params) override;
  void PutFooterRow(TColumnsEhList& columns, Integer footerRow) override;
  void PutFooterCell(Integer dataCol, Integer footerRow, const AnsiString& text, TAlignment alignment,
                     TColor background, TFont* font, TColumnEh* column) override;
  bool UsesCellLooks() const override { return false; }

  bool AtFirstRecord = true;  // no line begun yet
  bool AtFirstCell = true;    // no cell of the current line written yet
};

// The text export in UTF-16LE; a format of its own beside the 8-bit one (not one of it).
class TDBGridEhExportAsUnicodeText : public TDBGridEhExport {
 public:
  void WriteToStream(TStream* stream, bool exportAll) override;

 protected:
  // CR LF before every line but the first.
  virtual void BeginLine();
  // A tab before every cell but the first of a line.
  virtual void BeginCell();
  void PutTitleRow(TColumnsEhList& columns) override;
  void PutSnapshotRows() override;
  void PutDataRow(TColumnsEhList& columns) override;
  void PutDataCell(TColumnEh* column, TColCellParamsEh& params) override;
  void PutFooterRow(TColumnsEhList& columns, Integer footerRow) override;
  void PutFooterCell(Integer dataCol, Integer footerRow, const AnsiString& text, TAlignment alignment,
                     TColor background, TFont* font, TColumnEh* column) override;
  bool UsesCellLooks() const override { return false; }

  bool AtFirstRecord = true;  // no line begun yet
  bool AtFirstCell = true;    // no cell of the current line written yet

 private:
  // Writes the separator BeginCell would write and text in UTF-16LE, in one write.
  void PutCellText(const AnsiString& text);
  std::u16string cell_;  // the cell being written; its storage is reused from cell to cell
};

// The separator every CSV export uses (";").
extern char CsvSeparator;

class TDBGridEhExportAsCSV : public TDBGridEhExportAsText {
 public:
  TDBGridEhExportAsCSV();
  char Separator;  // copied from CsvSeparator

 protected:
  // Cell by cell: every cell is quoted.
  void PutSnapshotRows() override { TDBGridEhExport::PutSnapshotRows(); }
  void BeginCell() override;
  void PutTitleRow(TColumnsEhList& columns) override;
  void PutDataCell(TColumnEh* column, TColCellParamsEh& params) override;
  void PutFooterCell(Integer dataCol, Integer footerRow, const AnsiString& text, TAlignment alignment,
                     TColor background, TFont* font, TColumnEh* column) override;

 private:
  AnsiString quoted_;  // the cell being written, quoted
};

// An RTF document of one table (title rows, one row per record, one per footer row). Cell
// texts are escaped ("\", "{", "}" and bytes >= 0x80 as \'hh) and the document declares the
// GBK code page, so any cell text reaches a reader as the grid shows it.
class TDBGridEhExportAsRTF : public TDBGridEhExport {
 public:
  TDBGridEhExportAsRTF();
  ~TDBGridEhExportAsRTF() override;
  void WriteToStream(TStream* stream, bool exportAll) override;

 protected:
  void EndExport() override;
  void PutTitleRow(TColumnsEhList& columns) override;
  void PutSnapshotRows() override;
  void PutDataRow(TColumnsEhList& columns) override;
  void PutDataCell(TColumnEh* column, TColCellParamsEh& params) override;
  void PutFooterRow(TColumnsEhList& columns, Integer footerRow) override;
  void PutFooterCell(Integer dataCol, Integer footerRow, const AnsiString& text, TAlignment alignment,
                     TColor background, TFont* font, TColumnEh* column) override;

 private:
  void PutRtf(const AnsiString& text);
  void PutRtfLine(const AnsiString& text);
  Integer RtfColorIndex(TColor color);
  Integer RtfFontIndex(const AnsiString& name);
  void PutRtfText(TFont* font, const AnsiString& text, TColor background);
  // Appends what PutRtfText writes to out.
  void AppendRtfText(AnsiString& out, TFont* font, const AnsiString& text, TColor background);
  // The cell definitions of one row: borders per cell ("l", "t", "b", "r" to draw), shading.
  void PutRowDefinition(const std::vector<AnsiString>& borders, const std::vector<TColor>& shading);
  void PutSingleTitleRow(TColumnsEhList& columns);
  void PutMultiTitleRows(TColumnsEhList& columns);
  AnsiString Spacing() const;
  // The document's opening line and its colour and font tables as they stand.
  AnsiString DocumentHeader();

  bool firstRowOnly_ = false;  // a snapshot's tables are being found: one data row is written

  std::unique_ptr<TMemoryStreamEh> BodyStream;  // the body, written before the tables
  std::unique_ptr<TStringList> ColorTable;      // colour keys; index = RTF colour number
  std::unique_ptr<TStringList> FontTable;       // font names; index = RTF font number
  // Lookups already made during this export: a record's cells and the rows around it
  // mostly repeat the same colours, font and row definition.
  std::vector<std::pair<TColor, Integer>> colorIndexes_;  // colour -> RtfColorIndex
  AnsiString lastFontName_;                              // the name last given to RtfFontIndex
  Integer lastFontIndex_ = -1;                           // its index; -1 before the first
  std::vector<AnsiString> lastBorders_;                  // the last row definition's borders
  std::vector<TColor> lastShading_;                      // and shading
  AnsiString lastDefinition_;                            // and its text
  std::vector<AnsiString> allBorders_;                   // every border, for each data cell
  // What a data cell's text is written with, and the RTF written before such a text.
  struct CellLooks {
    TFont* Font;
    Integer Size;
    TFontStyles Style;
    TColor FontColor;
    TColor Background;
    TAlignment Alignment;
    bool operator==(const CellLooks&) const = default;
  };
  struct CellPrefix {
    CellLooks Looks;
    AnsiString FontName;
    AnsiString Text;
  };
  std::vector<CellPrefix> cellPrefixes_;  // the looks met so far in this export
  AnsiString escaped_;                    // a cell's text escaped; storage reused
};

// The grid's binary format of typed values (byte layout in exchange_formats.cpp); title and
// footer rows write nothing.
class TDBGridEhExportAsVCLDBIF : public TDBGridEhExport {
 public:
  // Appends the value of column's field in the current record as a tagged value.
  static void AppendValue(std::string& out, TColumnEh* column);

 protected:
  void PutSnapshotRows() override;
  void BeginExport() override;
  void EndExport() override;
  void PutDataCell(TColumnEh* column, TColCellParamsEh& params) override;
  bool UsesCellLooks() const override { return false; }

 private:
  std::string value_;  // the cell being written; its storage is reused from cell to cell
};

// ---- importers ----

// A source that arrives while the import runs broke off before it was whole: the import
// stored nothing of it.
class EGridSourceBroken : public Exception {
 public:
  using Exception::Exception;
};

class TDBGridEhImport {
 public:
  TDBGridEhImport();
  virtual ~TDBGridEhImport();

  // The import loop: reads records into the selection (from the first record and the first
  // visible column with importAll; else from the current cell down, appending the rest when
  // the grid allows appends). REQUIRES: Grid is set and bound to an open data set.
  //
  // The whole import is one transaction of the data set's database: one is started when
  // none is open and committed at the end, whatever the end; a transaction the user holds
  // is used and left open. A long import shows its progress and can be cancelled there (see
  // TDBGridEhImportProgress). Records are stored whole or not at all: on Cancel, on "No" in
  // the error box and on a failure, the records stored before stay stored (committed with
  // the transaction the import started), and the record being filled is dropped, so the
  // grid shows exactly what was stored. Cancel then tells the user how many were stored
  // ("已取消导入：已保存 N 条记录。") and ends the import with a silent abort.
  virtual void ReadFromStream(TStream* stream, bool importAll);
  // Opens the file for reading and reads it; the file is closed also on failure.
  virtual void ReadFromFile(const AnsiString& fileName, bool importAll);

  TCustomDBGridEh* Grid = nullptr;            // not owned
  TStream* Stream = nullptr;                  // the source; not owned
  bool EndOfStream = false;                   // the reader has read past its data
  TColumnsEhList* ImportedColumns = nullptr;  // the target columns; not owned
  Integer StoredCount = 0;                    // records stored (posted) by this import
  // The progress that watched the source being read, if any: the import goes on in its
  // window (its clock, its Cancel) rather than starting one of its own.
  std::unique_ptr<TDBGridEhImportProgress> Progress;

 protected:
  // The part of the source read so far, 0..1; negative when the format cannot tell.
  virtual double ReadFraction() const { return -1; }
  // Whether the source has arrived whole (one still arriving may yet break off). An import
  // that ends before it has (a Cancel, a failure) stores nothing.
  virtual bool SourceWhole() const { return true; }
  // The running import's transaction and progress (nullptr outside ReadFromStream).
  TDBGridEhBatchWrite* Batch() const { return batch_; }
  virtual void BeginImport() {}
  virtual void EndImport() {}
  virtual void ReadRecord(TColumnsEhList& columns);
  virtual void ReadCell(TColumnEh* /*column*/) {}

  // Whether the grid lets the import write column's field (its CanModifyData without
  // entering edit mode). While records are inserted the answer is the same for every record
  // unless a cell-parameter hook of the column decides per record, so it is asked once per
  // column then.
  bool CanImportInto(TColumnEh* column);
  // Runs assign for one field inside the grid's edit rules: the data set is put in edit
  // mode when it can be modified; an Exception raised by assign asks "插入值过程中出错：..."
  // (Yes, No, All) unless ignoreAll is set. No aborts the import silently.
  void AssignGuarded(TField* field, bool& ignoreAll, const std::function<void()>& assign);

 private:
  // The import loop proper, inside the transaction and the progress.
  void ImportRecords(TDataSet* dataSet, bool importAll);
  void InsertRecords(bool appendMode);
  // Posts the record ReadRecord changed (cancels one it left unchanged), counts it and
  // steps the progress; a Cancel there aborts the import.
  void StoreRecord(TDataSet* dataSet);
  // Counts a posted record and steps the progress; a Cancel there aborts the import.
  void RecordStored();

  TDBGridEhBatchWrite* batch_ = nullptr;  // the running import's transaction and progress; not owned
  bool inserting_ = false;                // InsertRecords is running
  std::vector<std::pair<TColumnEh*, bool>> insertable_;  // CanImportInto's answers while inserting
};

// The reading both text importers share, in characters of CharSize bytes: tab-separated
// text, one record per CR LF line, read to the real end of the source or to a zero
// character; an empty field is an empty text. A CR not followed by LF stops the import
// where it stands (the lines before it stored, the line it cuts dropped):
// "TDBGridEhImportAsText.CheckState: 错误的文本格式" (or the Unicode importer's name).
class TDBGridEhTextImport : public TDBGridEhImport {
 public:
  TDBGridEhTextImport();
  ~TDBGridEhTextImport() override;
  void ReadFromStream(TStream* stream, bool importAll) override;

  // UTF-16 text that arrives while the import runs (another program's, crossing from the
  // system clipboard), read in place of the stream. Nothing of it is stored unless it
  // arrives whole: a Cancel before then stores nothing, and a transfer that breaks off
  // raises EGridSourceBroken with nothing stored. In a transaction of the import's own,
  // each record is read once its line has arrived, so the records are stored as the text
  // crosses and rolled back if it does not arrive whole; in one the user holds (or on a
  // data set without transactions) the text is read whole first. Not owned; for 2-byte
  // characters only.
  ClipboardTextReader* Feed = nullptr;

 protected:
  double ReadFraction() const override;
  bool SourceWhole() const override;
  void BeginImport() override;
  void ReadRecord(TColumnsEhList& columns) override;
  void ReadCell(TColumnEh* column) override;

  virtual Integer CharSize() const = 0;
  virtual const char* ClassNameForErrors() const = 0;
  // The field read last as 8-bit text and as wide text.
  AnsiString FieldAnsiText() const;
  WideString FieldWideText() const;

  std::u16string FieldText;     // the field read last, of UTF-16 data
  AnsiString FieldBytes;        // the field read last, of 8-bit data
  bool IgnoreAllErrors = false;

 private:
  std::vector<char> buffer_;              // the source read, when it is not in memory already
  std::string_view source_;               // the source from its position at the start
  std::unique_ptr<TextScanner> scanner_;  // over source_
  std::vector<std::u16string> fields_;    // the record being read (UTF-16 data)
  std::vector<AnsiString> byteFields_;    // the record being read (8-bit data)
  AnsiString filtered_;                   // a cell's text as its column accepts it
  AnsiString ansi_;                       // a UTF-16 cell's text in 8 bits
  // The text of Feed: what has arrived and is not yet read, from the record being read on.
  std::u16string feedText_;
  bool feedMore_ = false;      // more of Feed's text may come
  size_t feedDropped_ = 0;     // units read and dropped from the front of feedText_
  size_t feedLastLine_ = 0;    // the last line end of feedText_ followed by two units; npos: none
  Integer feedLines_ = 0;      // line ends arrived so far

  // Raises the format error once the scanner met a CR without LF.
  void ThrowIfMalformed() const;
  // With Feed: waits until the next record's line has arrived whole (with the two units
  // after it that the scanner looks at), or the text has ended.
  void FeedLine();
};

// Tab-separated 8-bit text.
class TDBGridEhImportAsText : public TDBGridEhTextImport {
 protected:
  Integer CharSize() const override { return 1; }
  const char* ClassNameForErrors() const override { return "TDBGridEhImportAsText"; }
};

// The same over UTF-16LE text; texts reach 8-bit fields through GBK. A format of its own
// beside the 8-bit one (not one of it).
class TDBGridEhImportAsUnicodeText : public TDBGridEhTextImport {
 protected:
  Integer CharSize() const override { return 2; }
  const char* ClassNameForErrors() const override { return "TDBGridEhImportAsUnicodeText"; }
};

// Reads VCLDBIF; values go to the target columns by position (surplus values are skipped,
// surplus columns left alone). Each record is posted as it is read. A bad header, a column
// count or length that cannot fit the stream, a tag above 7 or a short payload raise
// "TDBGridEhImportAsVCLDBIF.ReadPrefix: 错误的 VCLDBIF 格式" where they are met: a bad
// header before any record changes (an import of everything has moved to the first cell
// by then), a fault in the values after the records before it were posted; a record it
// cuts short is cancelled, one read whole is posted.
class TDBGridEhImportAsVCLDBIF : public TDBGridEhImport {
 public:
  TDBGridEhImportAsVCLDBIF();
  ~TDBGridEhImportAsVCLDBIF() override;
  void ReadFromStream(TStream* stream, bool importAll) override;

  BYTE Prefix[12] = {};      // the header as read
  Variant CurrentValue;      // the value read last
  bool IgnoreAllErrors = false;
  std::unique_ptr<TStringList> ColumnNames;  // per column, its visible byte as object
  bool HasColumnNames = false;

 protected:
  double ReadFraction() const override;
  void BeginImport() override;
  void ReadRecord(TColumnsEhList& columns) override;
  void ReadCell(TColumnEh* column) override;

 private:
  void ReadValue();
  Integer columnCount_ = 0;                // N of the header
  std::vector<char> bytes_;                // the source read, when it is not in memory already
  std::string_view source_;                // the source from its position at the start
  std::unique_ptr<VcldbifReader> reader_;  // over source_
  VcldbifParseResult header_;              // the header and column records as read
  bool headerOk_ = false;                  // header_ is whole and well formed
  size_t valuesRead_ = 0;                  // values read so far, the first one included
};

// ---- entry points ----

using TDBGridEhExportClass = std::unique_ptr<TDBGridEhExport> (*)();
using TDBGridEhImportClass = std::unique_ptr<TDBGridEhImport> (*)();
template <class T>
std::unique_ptr<TDBGridEhExport> MakeExporter() { return std::make_unique<T>(); }
template <class T>
std::unique_ptr<TDBGridEhImport> MakeImporter() { return std::make_unique<T>(); }

void ExportGridToStream(TDBGridEhExportClass exportClass, TCustomDBGridEh* grid, TStream* stream, bool exportAll);
void ImportGridFromStream(TDBGridEhImportClass importClass, TCustomDBGridEh* grid, TStream* stream, bool importAll);
void ExportGridToFile(TDBGridEhExportClass exportClass, TCustomDBGridEh* grid, const AnsiString& fileName,
                      bool exportAll);
void ImportGridFromFile(TDBGridEhImportClass importClass, TCustomDBGridEh* grid, const AnsiString& fileName,
                        bool importAll);

// Puts the selection (everything with all) on the clipboard in the five formats, emptying
// it once. A grid without an open data set, or a detail grid of an empty master with
// nothing selected, leaves the clipboard alone.
//
// The formats are promised rather than written (see TDBGridEhCopyPromise): the copy takes a
// snapshot of the selected cells, and each format is written from it when first read. They
// are written at once when a snapshot cannot hold them: the current cell alone, a data set
// being edited or with its controls disabled, cell or footer hooks, calculated or lookup
// fields, fields with OnGetText, and footers showing the current record's value.
void CopyGridSelection(TCustomDBGridEh* grid, bool all);
// Copies, then deletes.
void CutGridSelection(TCustomDBGridEh* grid, bool all);
// Imports the first of VCLDBIF, CF_UNICODETEXT, CF_TEXT the clipboard holds.
void PasteIntoGrid(TCustomDBGridEh* grid, bool all);
// Deletes the selected records or clears the selected cells, asking first under
// dgConfirmDelete ("Delete record?", "Delete all selected records?" also for everything,
// "清除选择的单元？"; columns are cleared without a question). The command is one
// transaction with a progress (TDBGridEhBatchWrite): on Cancel or a failure the records
// deleted or cleared so far stay so, and a record half cleared is left as it was.
void DeleteGridSelectionNow(TCustomDBGridEh* grid, bool all);

// What a copy promised on the clipboard: the snapshot of the copied cells and the formats
// still owed. The grid owns it and answers WM_RENDERFORMAT and WM_RENDERALLFORMATS from it.
// The data set may change and move freely meanwhile; the grid keeps every promise
// (KeepClipboardPromises) before what the formats read of the grid itself changes (its
// columns, options, footer rows or data source) and as it is destroyed. Another copy
// replaces it.
class TDBGridEhCopyPromise {
 public:
  TDBGridEhCopySnapshot Snapshot;       // what is exported
  std::vector<UINT> Owed;               // the formats promised and not yet rendered
  DWORD Sequence = 0;                   // the clipboard's contents the promises belong to
  bool Rendering = false;               // an export of this promise is running

  // Whether the clipboard still holds this promise's contents, owned by grid.
  bool Current(TCustomDBGridEh* grid) const;
  // Renders format when owed (answering WM_RENDERFORMAT); the clipboard takes the bytes.
  void Render(TCustomDBGridEh* grid, UINT format);
  // Renders every owed format (answering WM_RENDERALLFORMATS).
  void RenderAll(TCustomDBGridEh* grid);
};

// The registered clipboard formats, registered in this order at start-up.
UINT ClipboardFormatVCLDBIF();
UINT ClipboardFormatCsv();
UINT ClipboardFormatRtf();
void RegisterGridExchangeFormats();

// The rest of stream from its position, for an importer to read: a memory stream's own
// block, not copied (REQUIRES: it does not change while the view is used), else the bytes
// read into holder.
std::string_view SourceBytes(TStream* stream, std::vector<char>& holder);

// Stream utilities of every format.
void WriteAnsiBytes(TStream* stream, const AnsiString& text);
void WriteWideBytes(TStream* stream, const WideString& text);
void WriteRawBytes(TStream* stream, const void* buffer, Integer count);
// Sizes text to count bytes (zeros past what was read) and reads into it; the bytes read.
Integer ReadAnsiBytes(TStream* stream, AnsiString& text, Integer count);
// Sizes text to byteCount div 2 UTF-16LE units and reads them; the bytes read (an odd last
// byte is left in the stream).
Integer ReadWideBytes(TStream* stream, WideString& text, Integer byteCount);
// Reads up to count bytes into buffer; the bytes read.
Integer ReadRawBytes(TStream* stream, void* buffer, Integer count);

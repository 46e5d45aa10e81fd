// The export and import loops, footer totals, stream and file entry points and the clipboard
// commands of the grid's data exchange.
#include "grid/grid/db_grid_eh_imp_exp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include "grid/editors/grid_platform.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "platform/classes/file_stream.h"
#include "platform/classes/memory_stream.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filehandle.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/small_copy.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/window/clipboard.h"

namespace {

// Moves to a record of the grid's selected rows. A record deleted since it was selected (by
// code, another view of the data or another program) is passed over: the copy, paste or
// delete goes on with the rows that are still there.
bool GoToSelectedRow(TDataSet* dataSet, const TBookmarkStr& bookmark) {
  if (bookmark.size() != static_cast<size_t>(dataSet->GetBookmarkSize()) ||
      !dataSet->BookmarkValid(const_cast<char*>(bookmark.data())))
    return false;
  dataSet->SetBookmarkStr(bookmark);
  return true;
}

TDataSet* GridDataSet(TCustomDBGridEh* grid) {
  TDataSource* source = grid != nullptr ? grid->GetDataSource() : nullptr;
  return source != nullptr ? source->GetDataSet() : nullptr;
}

// A detail data set whose master holds no record: with nothing selected it has no current
// record worth exporting. (A detail of a master that holds records has one, and copying its
// current cell must not silently give nothing.)
bool IsDetailOfEmptyMaster(TDataSet* dataSet) {
  TDataSource* master = dataSet != nullptr ? dataSet->GetDataSource() : nullptr;
  TDataSet* masterSet = master != nullptr ? master->GetDataSet() : nullptr;
  return masterSet != nullptr && masterSet->GetActive() && masterSet->IsEmpty();
}

// The visible columns of Columns from index left to right (inclusive).
void VisibleColumnsInRange(TCustomDBGridEh* grid, Integer left, Integer right, TColumnsEhList& out) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (Integer i = std::max<Integer>(left, 0); i <= right && i < columns->Count(); ++i)
    if (columns->Items(i)->GetVisible()) out.Add(columns->Items(i));
}

// Disables the data set's controls and remembers the grid's scroll position for one walk;
// both come back on every way out.
class WalkGuard {
 public:
  WalkGuard(TCustomDBGridEh* grid, TDataSet* dataSet, bool saveScroll)
      : grid_(grid), dataSet_(dataSet), restore_(saveScroll) {
    dataSet_->DisableControls();
    if (restore_) grid_->SaveScrollPosition();
  }
  ~WalkGuard() {
    // Runs while an exception may be on its way out: a failing restore must not replace it.
    try {
      if (restore_) grid_->RestoreScrollPosition();
    } catch (...) {
    }
    dataSet_->EnableControls();
  }
  void KeepPosition() { restore_ = false; }
  void RestoreNow() {
    if (restore_) grid_->RestoreScrollPosition();
  }

 private:
  TCustomDBGridEh* grid_;
  TDataSet* dataSet_;
  bool restore_;  // the scroll position is restored at the end
};

// Collects small writes and hands them to the target in large blocks: an export writes a
// few bytes per cell, which a file would otherwise take one system call each.
class BufferedWriter : public TStream {
 public:
  explicit BufferedWriter(TStream& target) : target_(target), buffer_(new char[kBlock]) {}
  ~BufferedWriter() override = default;
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void* buffer, Integer count) override {
    if (count <= 0) return 0;
    const auto n = static_cast<size_t>(count);
    if (used_ + n > kBlock) Flush();
    if (n >= kBlock) return target_.Write(buffer, count);
    SmallCopy(buffer_.get() + used_, buffer, n);
    used_ += n;
    return count;
  }
  Int64 Seek(Int64 offset, TSeekOrigin origin) override {
    Flush();
    return target_.Seek(offset, origin);
  }
  void Flush() {
    if (used_ != 0) target_.WriteBuffer(buffer_.get(), static_cast<Integer>(used_));
    used_ = 0;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  TStream& target_;                  // not owned
  std::unique_ptr<char[]> buffer_;   // kBlock bytes, the first used_ not yet handed over
  size_t used_ = 0;
};

}  // namespace

// ---- the export loop ----

TDBGridEhExport::TDBGridEhExport() = default;
TDBGridEhExport::~TDBGridEhExport() = default;

void TDBGridEhExport::WriteToStream(TStream* stream, bool exportAll) {
  Stream = stream;
  if (Snapshot != nullptr) {
    // The snapshot stands for the data set, which is not read.
    TColumnsEhList columns = Snapshot->Columns;
    ExportedColumns = &columns;
    BeginExport();
    if (Snapshot->Titles) PutTitleRow(columns);
    PutSnapshotRows();
    PutFooterRows();
    EndExport();
    ExportedColumns = nullptr;
    return;
  }
  TDataSet* dataSet = GridDataSet(Grid);
  if (dataSet == nullptr || !dataSet->GetActive()) return;
  const TDBGridEhSelectionType kind = exportAll ? gstAll : Grid->Selection()->GetSelectionType();
  TColumnsEhList ownList;
  {
    WalkGuard guard(Grid, dataSet, true);
    switch (kind) {
      case gstNon: {
        if (IsDetailOfEmptyMaster(dataSet)) return;
        if (TColumnEh* current = Grid->GetCurrentColumn()) ownList.Add(current);
        ExportedColumns = &ownList;
        BeginExport();
        PutDataRow(ownList);
        break;
      }
      case gstRecordBookmarks: {
        ExportedColumns = &Grid->VisibleColumns();
        SizeTotals();
        BeginExport();
        if (Grid->GetOptions() & dgTitles) PutTitleRow(*ExportedColumns);
        TBookmarkListEh* rows = Grid->Selection()->Rows();
        for (Integer i = 0; i < rows->Count(); ++i) {
          if (!GoToSelectedRow(dataSet, rows->Bookmarks(i))) continue;
          AddToTotals();
          PutDataRow(*ExportedColumns);
          RowWalked(rows->Count());
        }
        PutFooterRows();
        break;
      }
      case gstRectangle: {
        TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
        VisibleColumnsInRange(Grid, rect->GetLeftmostCol(), rect->GetRightmostCol(), ownList);
        ExportedColumns = &ownList;
        SizeTotals();
        BeginExport();
        if (Grid->GetOptions() & dgTitles) PutTitleRow(ownList);
        const TBookmarkStr bottom = rect->GetBottomRow();
        dataSet->SetBookmarkStr(rect->GetUpperRow());
        while (!dataSet->Eof()) {
          PutDataRow(ownList);
          AddToTotals();
          RowWalked(0);
          if (DataSetCompareBookmarks(dataSet, dataSet->GetBookmarkStr(), bottom) == 0) break;
          dataSet->Next();
        }
        PutFooterRows();
        break;
      }
      case gstColumns:
      case gstAll: {
        ExportedColumns = kind == gstColumns ? static_cast<TColumnsEhList*>(Grid->Selection()->Columns())
                                             : &Grid->VisibleColumns();
        SizeTotals();
        BeginExport();
        if (Grid->GetOptions() & dgTitles) PutTitleRow(*ExportedColumns);
        const Integer expected = Progress != nullptr ? dataSet->GetRecordCount() : 0;
        dataSet->First();
        while (!dataSet->Eof()) {
          PutDataRow(*ExportedColumns);
          AddToTotals();
          RowWalked(expected);
          dataSet->Next();
        }
        PutFooterRows();
        break;
      }
    }
  }
  EndExport();
  if (ExportedColumns == &ownList) ExportedColumns = nullptr;
}

void TDBGridEhExport::RowWalked(Integer expected) {
  ++rowsWalked_;
  if (Progress == nullptr) return;
  const double part = expected > 0 ? std::min(1.0, static_cast<double>(rowsWalked_) / expected) : 0;
  if (Progress->Step(rowsWalked_, ProgressFrom + (ProgressTo - ProgressFrom) * part)) Abort();
}

void TDBGridEhExport::PutSnapshotRows() {
  for (SnapshotRow = 0; SnapshotRow < Snapshot->RowCount; ++SnapshotRow) PutDataRow(*ExportedColumns);
  SnapshotRow = -1;
}

void TDBGridEhExport::WriteToFile(const AnsiString& fileName, bool exportAll) {
  TFileStream file(fileName, fmCreate);
  BufferedWriter buffered(file);
  WriteToStream(&buffered, exportAll);
  buffered.Flush();
}

void TDBGridEhExport::PutDataRow(TColumnsEhList& columns) {
  if (Snapshot != nullptr) {
    // The snapshot was taken only of cells no hook changes: their looks are their column's.
    for (Integer c = 0; c < columns.Count(); ++c) {
      TColumnEh* column = columns.ColumnAt(c);
      CellParams.Col = -1;
      CellParams.Row = -1;
      CellParams.State = 0;
      CellParams.Text.assign(Snapshot->CellText(SnapshotRow, c));
      if (UsesCellLooks()) {
        if (!scratchFont_) scratchFont_ = std::make_unique<TFont>();
        scratchFont_->Assign(column->GetFont());
        CellParams.Font = scratchFont_.get();
        CellParams.Background = column->GetColor();
        CellParams.Alignment = column->GetAlignment();
      }
      PutDataCell(column, CellParams);
      CellParams.Font = nullptr;
    }
    return;
  }
  for (TColumnEh* column : columns.Items()) {
    const bool hooked = Grid->OnGetCellParams || column->GetOnGetCellParams();
    CellParams.Col = -1;
    CellParams.Row = -1;
    CellParams.State = 0;
    if (!hooked && !UsesCellLooks()) {
      // Nothing can change the text, and the format reads nothing else.
      column->GetDisplayText(CellParams.Text);
      PutDataCell(column, CellParams);
      continue;
    }
    // The hooks and the format may change the font they are handed: they get a copy, so
    // that an export never changes the column's look.
    if (!scratchFont_) scratchFont_ = std::make_unique<TFont>();
    scratchFont_->Assign(column->GetFont());
    TFont* font = scratchFont_.get();
    CellParams.Font = font;
    CellParams.Background = column->GetColor();
    CellParams.Alignment = column->GetAlignment();
    CellParams.ImageIndex = column->GetImageIndex();
    CellParams.Text = column->GetDisplayText();
    CellParams.CheckboxState = column->GetCheckboxState();
    TColor background = CellParams.Background;
    if (Grid->OnGetCellParams) Grid->OnGetCellParams(Grid, column, font, background, 0);
    column->GetColCellParams(false, CellParams);
    CellParams.Background = background;
    PutDataCell(column, CellParams);
    CellParams.Font = nullptr;
  }
}

// ---- footers ----

namespace {

// The field types whose sums TotalText writes.
bool IsSummedType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TDBGridEhExport::SizeTotals() {
  FooterTotals.assign(static_cast<size_t>(Grid->GetFooterRowCount()) * ExportedColumns->Count(), Currency{});
  // The footers and fields stay as they are while the export walks the records, so each
  // total's field is looked up once rather than once a record.
  totalSources_.assign(FooterTotals.size(), {nullptr, false});
  TDataSet* dataSet = GridDataSet(Grid);
  const Integer count = ExportedColumns->Count();
  for (Integer row = 0; row < Grid->GetFooterRowCount(); ++row)
    for (Integer c = 0; c < count; ++c) {
      TColumnEh* column = ExportedColumns->ColumnAt(c);
      TColumnFooterEh* footer = column->FooterOfRow(row);
      const TFooterValueType kind = footer->GetValueType();
      if (kind != fvtSum && kind != fvtCount) continue;
      const AnsiString name = footer->GetFieldName().empty() ? column->GetFieldName() : footer->GetFieldName();
      TField* field = dataSet->FindField(name);
      // A sum is shown only for the numeric types (TotalText); adding up any other field
      // would read its values as numbers, and a text that is none would fail the whole
      // export for a total that is never shown.
      if (kind == fvtSum && field != nullptr && !IsSummedType(field->GetDataType())) field = nullptr;
      totalSources_[static_cast<size_t>(row * count + c)] = {field, kind == fvtCount};
    }
}

void TDBGridEhExport::AddToTotals() {
  for (size_t i = 0; i < totalSources_.size(); ++i) {
    const auto [field, counted] = totalSources_[i];
    if (field == nullptr) continue;
    if (counted)
      FooterTotals[i].Value += Currency::Scale;
    else if (!field->IsNull())
      FooterTotals[i].Value += FloatToCurr(field->GetAsFloat()).Value;
  }
}

void TDBGridEhExport::PutFooterRows() {
  const Integer rows = Snapshot != nullptr ? Snapshot->FooterRows : Grid->GetFooterRowCount();
  for (Integer row = 0; row < rows; ++row) PutFooterRow(*ExportedColumns, row);
}

AnsiString TDBGridEhExport::TotalText(TColumnEh* column, Integer footerRow, Integer dataCol) {
  TColumnFooterEh* footer = column->FooterOfRow(footerRow);
  const Currency total = FooterTotals[static_cast<size_t>(footerRow * ExportedColumns->Count() + dataCol)];
  const Extended value = static_cast<Extended>(total.Value) / Currency::Scale;
  if (footer->GetValueType() == fvtCount) return FloatToStr(value);
  const AnsiString name = footer->GetFieldName().empty() ? column->GetFieldName() : footer->GetFieldName();
  TField* field = GridDataSet(Grid)->FindField(name);
  if (field == nullptr) return AnsiString();
  auto* numeric = dynamic_cast<TNumericField*>(field);
  const AnsiString format = numeric != nullptr ? numeric->GetDisplayFormat() : AnsiString();
  switch (field->GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return !format.empty() ? FormatFloat(format, value) : IntToStr(static_cast<Int64>(total.Value / Currency::Scale));
    case ftFloat:
    case ftCurrency: {
      if (!format.empty()) return FormatFloat(format, value);
      auto* f = static_cast<TFloatField*>(field);
      return f->GetCurrency() ? FloatToStrF(value, ffCurrency, f->Precision, CurrencyDecimals)
                              : FloatToStrF(value, ffGeneral, f->Precision, 0);
    }
    case ftBCD:
    case ftFMTBcd: {
      if (!format.empty()) return FormatCurr(format, total);
      auto* f = static_cast<TBCDField*>(field);
      // The platform's currency formatting: a precision would round the amount.
      return f->GetCurrency() ? CurrToStrF(total, ffCurrency, CurrencyDecimals) : CurrToStrF(total, ffGeneral, 0);
    }
    default:
      return AnsiString();
  }
}

TDBGridEhExport::FooterCell TDBGridEhExport::ComputeFooterCell(TColumnEh* column, Integer dataCol, Integer footerRow,
                                                               TFont* font) {
  FooterCell cell;
  if (Snapshot != nullptr) {
    const TDBGridEhCopySnapshot::FooterCell& kept =
        Snapshot->Footers[static_cast<size_t>(footerRow * Snapshot->Columns.Count() + dataCol)];
    font->Assign(kept.Font.get());
    cell.Text = kept.Text;
    cell.Alignment = kept.Alignment;
    cell.Background = kept.Background;
    return cell;
  }
  TColumnFooterEh* footer = column->FooterOfRow(footerRow);
  font->Assign(footer->GetFont());
  cell.Background = footer->GetColor();
  cell.Alignment = footer->GetAlignment();
  if (footer->GetValueType() == fvtSum || footer->GetValueType() == fvtCount)
    cell.Text = TotalText(column, footerRow, dataCol);
  else
    Grid->FooterTextForExport(footerRow, column, cell.Text);
  Grid->GetFooterParams(column->GetIndex(), footerRow, column, font, cell.Background, cell.Alignment, 0, cell.Text);
  return cell;
}

void TDBGridEhExport::PutFooterRow(TColumnsEhList& columns, Integer footerRow) {
  for (Integer i = 0; i < columns.Count(); ++i) {
    TColumnEh* column = columns.ColumnAt(i);
    TFont font;
    const FooterCell cell = ComputeFooterCell(column, i, footerRow, &font);
    PutFooterCell(i, footerRow, cell.Text, cell.Alignment, cell.Background, &font, column);
  }
}

// ---- the import loop ----

TDBGridEhImport::TDBGridEhImport() = default;
TDBGridEhImport::~TDBGridEhImport() = default;

void TDBGridEhImport::ReadFromStream(TStream* stream, bool importAll) {
  Stream = stream;
  EndOfStream = false;
  StoredCount = 0;
  TDataSet* dataSet = GridDataSet(Grid);
  if (dataSet == nullptr || !dataSet->GetActive()) return;
  // Whatever ends the import, the records stored so far stay (TDBGridEhBatchWrite); the one
  // being filled is dropped (ImportRecords).
  TDBGridEhBatchWrite batch(Grid, dataSet, "导入", "保存", std::move(Progress));
  batch_ = &batch;
  try {
    ImportRecords(dataSet, importAll);
  } catch (...) {
    batch_ = nullptr;
    // A source still arriving is stored whole or not at all when it breaks off or the user
    // cancels before it has arrived (the progress then counted lines read, not records).
    if (!SourceWhole() && batch.CanDiscard()) {
      bool broken = false;
      try {
        throw;
      } catch (EGridSourceBroken&) {
        broken = true;
      } catch (...) {
      }
      if (broken || batch.Cancelled()) batch.Discard();
    }
    batch.Finish();
    throw;
  }
  batch_ = nullptr;
  batch.Finish();
}

void TDBGridEhImport::ImportRecords(TDataSet* dataSet, bool importAll) {
  if (importAll) {
    Grid->ClearSelection();
    dataSet->First();
    if (Grid->VisibleColumns().Count() > 0)
      Grid->SetCurrentColumnIndex(Grid->VisibleColumns().ColumnAt(0)->GetIndex());
  }
  const bool appendMode = dataSet->Eof();
  const bool insertMode = dataSet->State() == dsInsert;
  TColumnsEhList ownList;
  {
    WalkGuard guard(Grid, dataSet, !insertMode);
    try {
      switch (Grid->Selection()->GetSelectionType()) {
        case gstNon: {
          TDBGridColumnsEh* columns = Grid->GetColumns();
          VisibleColumnsInRange(Grid, Grid->GetCurrentColumnIndex(), columns->Count() - 1, ownList);
          ImportedColumns = &ownList;
          BeginImport();
          if (insertMode) {
            InsertRecords(appendMode);
          } else {
            guard.RestoreNow();
            while (!dataSet->Eof() && !EndOfStream) {
              ReadRecord(ownList);
              StoreRecord(dataSet);
              dataSet->Next();
            }
            if (!EndOfStream && (Grid->GetAllowedOperations() & alopAppendEh)) {
              guard.KeepPosition();
              InsertRecords(true);
            }
          }
          break;
        }
        case gstRecordBookmarks: {
          ImportedColumns = &Grid->VisibleColumns();
          BeginImport();
          if (insertMode) {
            InsertRecords(appendMode);
          } else {
            TBookmarkListEh* rows = Grid->Selection()->Rows();
            for (Integer i = 0; i < rows->Count(); ++i) {
              if (!GoToSelectedRow(dataSet, rows->Bookmarks(i))) continue;
              ReadRecord(*ImportedColumns);
              StoreRecord(dataSet);
            }
          }
          break;
        }
        case gstRectangle: {
          TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
          VisibleColumnsInRange(Grid, rect->GetLeftmostCol(), rect->GetRightmostCol(), ownList);
          ImportedColumns = &ownList;
          BeginImport();
          if (insertMode) {
            InsertRecords(appendMode);
          } else {
            const TBookmarkStr bottom = rect->GetBottomRow();
            dataSet->SetBookmarkStr(rect->GetUpperRow());
            while (!dataSet->Eof()) {
              ReadRecord(ownList);
              StoreRecord(dataSet);
              if (DataSetCompareBookmarks(dataSet, dataSet->GetBookmarkStr(), bottom) == 0) break;
              dataSet->Next();
            }
          }
          break;
        }
        case gstColumns:
        case gstAll: {
          ImportedColumns = Grid->Selection()->GetSelectionType() == gstColumns
                                ? static_cast<TColumnsEhList*>(Grid->Selection()->Columns())
                                : &Grid->VisibleColumns();
          BeginImport();
          if (insertMode) {
            InsertRecords(appendMode);
          } else {
            dataSet->First();
            while (!dataSet->Eof()) {
              ReadRecord(*ImportedColumns);
              StoreRecord(dataSet);
              dataSet->Next();
            }
          }
          break;
        }
      }
    } catch (...) {
      // The record being filled is dropped before the scroll position is restored (moving
      // would post it half-filled): what was stored is what the grid shows.
      ImportedColumns = nullptr;
      if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) {
        try {
          dataSet->Cancel();
        } catch (...) {
        }
      }
      throw;
    }
  }
  EndImport();
  ImportedColumns = nullptr;
}

void TDBGridEhImport::InsertRecords(bool appendMode) {
  TDataSet* dataSet = GridDataSet(Grid);
  // Every post refetches the rows of the grid's window, which nobody sees while the controls
  // are disabled: the window shrinks to one row for the inserts and comes back after them.
  TGridDataLinkEh* link = Grid->GetDataLink();
  const Integer buffers = link->GetBufferCount();
  const bool shrink = buffers > 1 && dataSet->State() == dsBrowse;
  if (shrink) link->SetBufferCount(1);
  inserting_ = true;
  insertable_.clear();
  struct Inserting {
    bool& flag;
    ~Inserting() { flag = false; }
  } inserting{inserting_};
  try {
    while (!EndOfStream) {
      // Every pasted row is a record of its own: a record the user was inserting is posted
      // as typed (or dropped when untouched) by the data set before the next one begins.
      if (appendMode)
        dataSet->Append();
      else
        dataSet->Insert();
      ReadRecord(*ImportedColumns);
      dataSet->Post();
      RecordStored();
      if (!appendMode) dataSet->Next();
    }
  } catch (...) {
    if (shrink) link->SetBufferCount(buffers);
    throw;
  }
  if (shrink) link->SetBufferCount(buffers);
}

bool TDBGridEhImport::CanImportInto(TColumnEh* column) {
  if (!inserting_) return column->CanModifyData(false);
  for (const auto& [known, answer] : insertable_)
    if (known == column) return answer;
  const bool answer = column->CanModifyData(false);
  if (!column->GetOnGetCellParams()) insertable_.emplace_back(column, answer);
  return answer;
}

void TDBGridEhImport::StoreRecord(TDataSet* dataSet) {
  if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) return;
  if (!dataSet->GetModified()) {
    dataSet->Cancel();
    return;
  }
  dataSet->Post();
  RecordStored();
}

void TDBGridEhImport::RecordStored() {
  ++StoredCount;
  if (batch_ != nullptr) batch_->Written(ReadFraction());
}

std::string_view SourceBytes(TStream* stream, std::vector<char>& holder) {
  const Int64 start = stream->GetPosition();
  const Int64 size = stream->GetSize();
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(stream)) {
    if (start < 0 || start >= size || memory->Memory() == nullptr) return {};
    stream->SetPosition(size);
    return {static_cast<const char*>(memory->Memory()) + start, static_cast<size_t>(size - start)};
  }
  holder.assign(static_cast<size_t>(std::max<Int64>(size - start, 0)), '\0');
  size_t got = 0;
  while (got < holder.size()) {
    const Integer n =
        stream->Read(holder.data() + got, static_cast<Integer>(std::min<size_t>(holder.size() - got, 1 << 30)));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  holder.resize(got);
  return {holder.data(), holder.size()};
}

void TDBGridEhImport::ReadFromFile(const AnsiString& fileName, bool importAll) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  ReadFromStream(&file, importAll);
}

void TDBGridEhImport::ReadRecord(TColumnsEhList& columns) {
  for (TColumnEh* column : columns.Items()) ReadCell(column);
}

void TDBGridEhImport::AssignGuarded(TField* field, bool& ignoreAll, const std::function<void()>& assign) {
  TDataSet* dataSet = field->GetDataSet();
  if (dataSet == nullptr || !dataSet->CanModify()) return;
  // Only the value is guarded: a record the data set refuses to edit stops the import with
  // the data set's own failure rather than being asked about cell by cell.
  if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) dataSet->Edit();
  if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) return;
  try {
    assign();
  } catch (Exception& e) {
    // A silent abort (a field's validation refusing quietly) is a refusal of this value
    // like any other: the user decides whether the rest of the import goes on.
    if (ignoreAll) return;
    const Integer answer = MessageDlg(AnsiString("插入值过程中出错：") + "\r\n" + e.Message + "\r\n\r\n" + "忽略错误？",
                                      mtError, MsgDlgButton(mbYes) | MsgDlgButton(mbNo) | MsgDlgButton(mbAll), 0);
    if (answer == mrNo) Abort();
    if (answer == mrAll) ignoreAll = true;
  }
}

// ---- entry points ----

void ExportGridToStream(TDBGridEhExportClass exportClass, TCustomDBGridEh* grid, TStream* stream, bool exportAll) {
  std::unique_ptr<TDBGridEhExport> exporter = exportClass();
  exporter->Grid = grid;
  exporter->WriteToStream(stream, exportAll);
}

void ImportGridFromStream(TDBGridEhImportClass importClass, TCustomDBGridEh* grid, TStream* stream, bool importAll) {
  std::unique_ptr<TDBGridEhImport> importer = importClass();
  importer->Grid = grid;
  importer->ReadFromStream(stream, importAll);
}

void ExportGridToFile(TDBGridEhExportClass exportClass, TCustomDBGridEh* grid, const AnsiString& fileName,
                      bool exportAll) {
  std::unique_ptr<TDBGridEhExport> exporter = exportClass();
  exporter->Grid = grid;
  exporter->WriteToFile(fileName, exportAll);
}

void ImportGridFromFile(TDBGridEhImportClass importClass, TCustomDBGridEh* grid, const AnsiString& fileName,
                        bool importAll) {
  std::unique_ptr<TDBGridEhImport> importer = importClass();
  importer->Grid = grid;
  importer->ReadFromFile(fileName, importAll);
}

// ---- clipboard ----

namespace {

class ClipboardOpen {
 public:
  ClipboardOpen() { Clipboard()->Open(); }
  ~ClipboardOpen() { Clipboard()->Close(); }
};

}  // namespace

namespace {

// One clipboard format of a copy: its exporter and the zero bytes ending its block.
struct CopyStep {
  TDBGridEhExportClass Class;
  Integer Terminator;
  UINT Format;
};

const std::vector<CopyStep>& CopySteps() {
  static const std::vector<CopyStep> steps = {{MakeExporter<TDBGridEhExportAsText>, 1, CF_TEXT},
                                              {MakeExporter<TDBGridEhExportAsUnicodeText>, 2, CF_UNICODETEXT},
                                              {MakeExporter<TDBGridEhExportAsCSV>, 1, ClipboardFormatCsv()},
                                              {MakeExporter<TDBGridEhExportAsRTF>, 1, ClipboardFormatRtf()},
                                              {MakeExporter<TDBGridEhExportAsVCLDBIF>, 0, ClipboardFormatVCLDBIF()}};
  return steps;
}

// Maps the pages of a block about to be filled in one go: page by page, the first write to
// each would cost a fault of its own (tens of megabytes for a large copy).
template <class T>
void Prefault(T* from, size_t count) {
  const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(from) + pageSize - 1) / pageSize * pageSize;
  const auto end = reinterpret_cast<std::uintptr_t>(from + count) / pageSize * pageSize;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);  // a hint only
}

// A stream written straight into a clipboard block, which doubles as it fills (a large
// block grows without being copied) and is cut to the bytes written when taken. Its bytes
// can be read and moved in place like any memory stream's.
class BlockWriter : public TCustomMemoryStream {
 public:
  BlockWriter() : block_(GlobalAlloc(GMEM_MOVEABLE, 0)) {
    if (block_ == nullptr) throw EOutOfMemory("Out of memory");
  }
  ~BlockWriter() override { GlobalFree(block_); }
  Integer Write(const void* buffer, Integer count) override {
    if (count <= 0 || position_ < 0) return 0;
    const auto at = static_cast<std::size_t>(position_);
    const auto n = static_cast<std::size_t>(count);
    if (at + n > capacity_) Grow(at + n);
    const auto size = static_cast<std::size_t>(GetSize());
    // Bytes between the old end and a position past it read as zero.
    if (at > size) std::memset(bytes_ + size, 0, at - size);
    SmallCopy(bytes_ + at, buffer, n);
    position_ += count;
    if (at + n > size) SetPointer(bytes_, static_cast<Int64>(at + n));
    return count;
  }
  // Makes room for bytes more and maps their pages at once, when their number is known
  // beforehand.
  void Reserve(std::size_t bytes) {
    const auto size = static_cast<std::size_t>(GetSize());
    if (size + bytes > capacity_) Grow(size + bytes);
    Prefault(bytes_ + size, capacity_ - size);
  }
  // The block holding the bytes written, for the caller to own. REQUIRES: nothing is
  // written afterwards.
  HGLOBAL Take() {
    GlobalReAlloc(block_, static_cast<std::size_t>(GetSize()), 0);  // shrinking keeps the block
    HGLOBAL taken = block_;
    block_ = nullptr;
    SetPointer(nullptr, 0);
    return taken;
  }

 private:
  void Grow(std::size_t needed) {
    std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 1 << 16);
    while (capacity < needed) capacity *= 2;
    if (GlobalReAlloc(block_, capacity, 0) == nullptr) throw EOutOfMemory("Out of memory");
    bytes_ = static_cast<BYTE*>(GlobalLock(block_));
    capacity_ = capacity;
    SetPointer(bytes_, GetSize());
  }

  HGLOBAL block_;            // owned until taken; capacity_ bytes
  BYTE* bytes_ = nullptr;    // its bytes
  std::size_t capacity_ = 0;
};

// The step's bytes for the selection (or the snapshot's cells) in a new block.
HGLOBAL ExportBlock(TCustomDBGridEh* grid, bool all, const TDBGridEhCopySnapshot* snapshot, const CopyStep& step,
                    TDBGridEhImportProgress* progress = nullptr, double progressFrom = 0, double progressTo = 1) {
  BlockWriter stream;
  // The text formats and VCLDBIF are about as large as what the snapshot holds for them.
  if (snapshot != nullptr) {
    constexpr std::size_t kTitlesAndFooters = 1 << 16;
    if (step.Format == CF_TEXT) stream.Reserve(snapshot->Lines.size() + kTitlesAndFooters);
    if (step.Format == CF_UNICODETEXT) stream.Reserve(2 * (snapshot->Lines.size() + kTitlesAndFooters));
    if (step.Format == ClipboardFormatVCLDBIF()) stream.Reserve(snapshot->Values.size() + kTitlesAndFooters);
  }
  std::unique_ptr<TDBGridEhExport> exporter = step.Class();
  exporter->Grid = grid;
  exporter->Snapshot = snapshot;
  exporter->Progress = progress;
  exporter->ProgressFrom = progressFrom;
  exporter->ProgressTo = progressTo;
  exporter->WriteToStream(&stream, all);
  const char zeros[2] = {0, 0};
  if (step.Terminator > 0) stream.WriteBuffer(zeros, step.Terminator);
  return stream.Take();
}

// Walks the selection as an export does and keeps what every format needs of the data: the
// cells' texts as the text export writes them, their values as VCLDBIF writes them, and the
// footer cells. One walk thus serves all five formats.
class SnapshotTaker : public TDBGridEhExport {
 public:
  // expectedRows: how many rows the walk will meet, as far as known beforehand (0: not known).
  SnapshotTaker(TDBGridEhCopySnapshot& out, Integer expectedRows)
      : out_(out), expectedRows_(expectedRows) {}

 protected:
  bool UsesCellLooks() const override { return false; }
  void BeginExport() override {
    out_.Columns = *ExportedColumns;
    out_.FooterRows = Grid->GetFooterRowCount();
  }
  void PutTitleRow(TColumnsEhList&) override { out_.Titles = true; }
  void PutDataRow(TColumnsEhList& columns) override {
    // Once the first rows tell how large a row is, the rest is made room for at once: a
    // store doubling as it fills would touch (and copy) twice the memory.
    if (out_.RowCount == kSampleRows && expectedRows_ > kSampleRows) {
      const auto grow = [&](auto& store) {
        store.reserve(store.size() / kSampleRows * static_cast<size_t>(expectedRows_) * 9 / 8 + 4096);
        Prefault(store.data() + store.size(), store.capacity() - store.size());
      };
      grow(out_.Lines);
      grow(out_.Values);
      grow(out_.CellStarts);
    }
    if (out_.RowCount++ > 0) out_.Lines.append("\r\n", 2);
    firstCell_ = true;
    TDBGridEhExport::PutDataRow(columns);
  }
  void PutDataCell(TColumnEh* column, TColCellParamsEh& params) override {
    if (!firstCell_) out_.Lines += '\t';
    firstCell_ = false;
    out_.CellStarts.push_back(out_.Lines.size());
    out_.Lines += params.Text;
    TDBGridEhExportAsVCLDBIF::AppendValue(out_.Values, column);
  }
  void PutFooterCell(Integer, Integer, const AnsiString& text, TAlignment alignment, TColor background, TFont* font,
                     TColumnEh*) override {
    TDBGridEhCopySnapshot::FooterCell& cell = out_.Footers.emplace_back();
    cell.Text = text;
    cell.Alignment = alignment;
    cell.Background = background;
    cell.Font = std::make_unique<TFont>();
    cell.Font->Assign(font);
  }

 private:
  static constexpr Integer kSampleRows = 64;
  TDBGridEhCopySnapshot& out_;
  Integer expectedRows_;
  bool firstCell_ = true;
};

// Whether an export could read something a snapshot of texts and values does not hold:
// code run per cell or footer, values computed from elsewhere, the current record.
bool ReadsWhatMayChangeUnseen(TCustomDBGridEh* grid, const TColumnsEhList& columns) {
  if (grid->OnGetCellParams || grid->OnGetFooterParams) return true;
  for (TColumnEh* column : columns.Items()) {
    if (column->GetOnGetCellParams()) return true;
    if (TField* field = column->GetField())
      if (field->GetFieldKind() != fkData || field->OnGetText) return true;
    for (Integer row = 0; row < grid->GetFooterRowCount(); ++row)
      if (column->FooterOfRow(row)->GetValueType() == fvtFieldValue) return true;
  }
  return false;
}

// The columns an export of the selection (everything with all) writes; false for the
// current cell alone.
bool ExportedColumnsOf(TCustomDBGridEh* grid, bool all, TColumnsEhList& out) {
  TDBGridEhSelection* selection = grid->Selection();
  switch (all ? gstAll : selection->GetSelectionType()) {
    case gstNon:
      return false;
    case gstRectangle:
      VisibleColumnsInRange(grid, selection->Rect()->GetLeftmostCol(), selection->Rect()->GetRightmostCol(), out);
      return true;
    case gstColumns:
      out = *selection->Columns();
      return true;
    case gstRecordBookmarks:
    case gstAll:
      out = grid->VisibleColumns();
      return true;
  }
  return false;
}

// Every format is written before the clipboard is touched: a Cancel (or a failure) in the
// middle of the walks leaves it as it was.
void CopyNow(TCustomDBGridEh* grid, bool all, TDBGridEhImportProgress* progress) {
  const std::vector<CopyStep>& steps = CopySteps();
  std::vector<HGLOBAL> blocks;
  const auto freeBlocks = [&blocks] {
    for (HGLOBAL block : blocks)
      if (block != nullptr) GlobalFree(block);
  };
  try {
    for (size_t i = 0; i < steps.size(); ++i) {
      const double from = static_cast<double>(i) / static_cast<double>(steps.size());
      const double to = static_cast<double>(i + 1) / static_cast<double>(steps.size());
      blocks.push_back(ExportBlock(grid, all, nullptr, steps[i], progress, from, to));
    }
    // What the previous copy still owes is owed no more: it was kept until now, for a
    // cancelled copy leaves the clipboard with it.
    grid->SetCopyPromise(nullptr);
    ClipboardOpen open;
    for (size_t i = 0; i < steps.size(); ++i) {
      Clipboard()->SetAsHandle(steps[i].Format, reinterpret_cast<TClipboardData>(blocks[i]));
      blocks[i] = nullptr;
    }
  } catch (...) {
    freeBlocks();
    throw;
  }
}

// Empties the clipboard for the grid and promises every format; false when the clipboard
// cannot be had for the grid.
bool Promise(TCustomDBGridEh* grid, std::unique_ptr<TDBGridEhCopyPromise> promise) {
  if (!OpenClipboard(grid->GetHandle())) return false;
  EmptyClipboard();
  for (const CopyStep& step : CopySteps()) {
    SetClipboardData(step.Format, nullptr);
    promise->Owed.push_back(step.Format);
  }
  promise->Sequence = GetClipboardSequenceNumber();
  grid->SetCopyPromise(std::move(promise));
  CloseClipboard();
  return true;
}

}  // namespace

std::string_view TDBGridEhCopySnapshot::CellText(Integer row, Integer column) const {
  const Integer columns = Columns.Count();
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
  const size_t start = CellStarts[i];
  // A tab follows every cell but a row's last, CR LF every row but the last.
  size_t end = Lines.size();
  if (i + 1 < CellStarts.size()) end = CellStarts[i + 1] - (column + 1 < columns ? 1 : 2);
  return std::string_view(Lines).substr(start, end - start);
}

void CopyGridSelection(TCustomDBGridEh* grid, bool all) {
  TDataSet* dataSet = GridDataSet(grid);
  if (dataSet == nullptr || !dataSet->GetActive()) return;
  if (!all && grid->Selection()->GetSelectionType() == gstNon && IsDetailOfEmptyMaster(dataSet)) return;
  // A record being edited is posted by the walk of an export: that happens now, as a copy
  // always did; controls already disabled would hide the changes from the grid.
  // The walks of a large selection take a while: past a moment a progress shows, whose
  // Cancel abandons the copy with the clipboard untouched (the silent abort ends it).
  TDBGridEhImportProgress progress(grid, "复制", "读取", "取消复制时，剪贴板保持原样。");
  TColumnsEhList columns;
  const bool later = grid->HandleAllocated() && dataSet->State() == dsBrowse && !dataSet->ControlsDisabled() &&
                     ExportedColumnsOf(grid, all, columns) && !ReadsWhatMayChangeUnseen(grid, columns);
  if (later) {
    auto promise = std::make_unique<TDBGridEhCopyPromise>();
    {
      Integer expectedRows = 0;
      switch (all ? gstAll : grid->Selection()->GetSelectionType()) {
        case gstAll:
        case gstColumns:
          expectedRows = dataSet->GetRecordCount();
          break;
        case gstRecordBookmarks:
          expectedRows = grid->Selection()->Rows()->Count();
          break;
        default:
          break;
      }
      SnapshotTaker taker(promise->Snapshot, expectedRows);
      taker.Grid = grid;
      taker.Progress = &progress;
      taker.WriteToStream(nullptr, all);
    }
    grid->SetCopyPromise(nullptr);  // see CopyNow
    if (Promise(grid, std::move(promise))) return;
  }
  dataSet->DisableControls();
  try {
    CopyNow(grid, all, &progress);
  } catch (...) {
    dataSet->EnableControls();
    throw;
  }
  dataSet->EnableControls();
}

void CutGridSelection(TCustomDBGridEh* grid, bool all) {
  // What the copy promised is kept in its snapshot: the deletion leaves it alone.
  CopyGridSelection(grid, all);
  DeleteGridSelectionNow(grid, all);
}

// ---- promises ----

bool TDBGridEhCopyPromise::Current(TCustomDBGridEh* grid) const {
  return grid->HandleAllocated() && GetClipboardOwner() == grid->GetHandle() &&
         GetClipboardSequenceNumber() == Sequence;
}

void TDBGridEhCopyPromise::Render(TCustomDBGridEh* grid, UINT format) {
  const auto owed = std::find(Owed.begin(), Owed.end(), format);
  if (owed == Owed.end() || Rendering) return;
  Owed.erase(owed);
  for (const CopyStep& step : CopySteps()) {
    if (step.Format != format) continue;
    Rendering = true;
    HGLOBAL block = nullptr;
    try {
      block = ExportBlock(grid, true, &Snapshot, step);
    } catch (...) {
      Rendering = false;
      throw;
    }
    Rendering = false;
    if (SetClipboardData(format, block) == nullptr) GlobalFree(block);
    return;
  }
}

void TDBGridEhCopyPromise::RenderAll(TCustomDBGridEh* grid) {
  while (!Owed.empty()) Render(grid, Owed.front());
}

namespace {

// A read-only stream over a block of memory it does not own.
class BlockStream : public TCustomMemoryStream {
 public:
  BlockStream(const void* bytes, Int64 size) { SetPointer(const_cast<void*>(bytes), size); }
  Integer Write(const void*, Integer) override { return 0; }
};

}  // namespace

namespace {

// Another program's text, read from the clipboard under the import's progress: a copy of
// millions of lines takes seconds to cross, and the window shows it (and takes a Cancel)
// from the start. The records are stored as their lines arrive, in a transaction that
// stores nothing unless the text arrives whole (see TDBGridEhTextImport::Feed). The lines
// read are counted as they come. False when the transfer failed (an owner that does not
// give UTF-8 text, one that went away): nothing is imported then.
bool PasteTransferredText(TCustomDBGridEh* grid, bool all, ClipboardTextReader& reader,
                          std::unique_ptr<TDBGridEhImportProgress>& progress) {
  TDataSet* dataSet = GridDataSet(grid);
  if (dataSet == nullptr || !dataSet->GetActive()) return true;
  std::unique_ptr<TDBGridEhImport> importer = MakeImporter<TDBGridEhImportAsUnicodeText>();
  auto* text = static_cast<TDBGridEhImportAsUnicodeText*>(importer.get());
  text->Grid = grid;
  text->Feed = &reader;
  text->Progress = std::move(progress);
  BlockStream none(nullptr, 0);
  try {
    text->ReadFromStream(&none, all);
  } catch (EGridSourceBroken&) {
    return false;
  }
  return true;
}

}  // namespace

void PasteIntoGrid(TCustomDBGridEh* grid, bool all) {
  // The progress's clock starts with the paste: asking what the clipboard holds, and another
  // program for its text, take their time on a busy machine, and the user waits from the key.
  auto progress = std::make_unique<TDBGridEhImportProgress>(grid, "导入", "保存");
  ClipboardOpen open;
  if (!Clipboard()->HasFormat(ClipboardFormatVCLDBIF()))
    if (std::unique_ptr<ClipboardTextReader> reader = OpenClipboardTextReader()) {
      // A failed transfer leaves the text to the clipboard's own reading, whole.
      if (PasteTransferredText(grid, all, *reader, progress)) return;
      if (!progress) progress = std::make_unique<TDBGridEhImportProgress>(grid, "导入", "保存");
    }
  struct Choice {
    UINT Format;
    TDBGridEhImportClass Class;
  };
  const Choice choices[] = {{ClipboardFormatVCLDBIF(), MakeImporter<TDBGridEhImportAsVCLDBIF>},
                            {CF_UNICODETEXT, MakeImporter<TDBGridEhImportAsUnicodeText>},
                            {CF_TEXT, MakeImporter<TDBGridEhImportAsText>}};
  for (const Choice& choice : choices) {
    if (!Clipboard()->HasFormat(choice.Format)) continue;
    // The block is read where it lies: the clipboard stays open, and so the block alive,
    // until the import ends.
    auto block = reinterpret_cast<HGLOBAL>(Clipboard()->GetAsHandle(choice.Format));
    const void* bytes = block != nullptr ? GlobalLock(block) : nullptr;
    struct Unlock {
      HGLOBAL block;
      ~Unlock() {
        if (block != nullptr) GlobalUnlock(block);
      }
    } unlock{bytes != nullptr ? block : nullptr};
    BlockStream stream(bytes, bytes != nullptr ? static_cast<Int64>(GlobalSize(block)) : 0);
    std::unique_ptr<TDBGridEhImport> importer = choice.Class();
    importer->Grid = grid;
    importer->Progress = std::move(progress);
    importer->ReadFromStream(&stream, all);
    return;
  }
}

namespace {

// Clears the cells of the current record in the columns the grid lets the user change.
void ClearRecordCells(TColumnsEhList& columns) {
  for (TColumnEh* column : columns.Items()) {
    if (!column->CanModifyData(false)) continue;
    TField* field = column->GetField();
    if (field == nullptr) continue;
    std::vector<TField*> targets;
    if (field->GetFieldKind() == fkLookup)
      targets = field->GetDataSet()->GetFieldList(field->KeyFields);
    else
      targets.push_back(field);
    for (TField* target : targets) {
      TDataSet* dataSet = target->GetDataSet();
      if (!dataSet->CanModify()) continue;
      if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) dataSet->Edit();
      if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) target->Clear();
    }
  }
}

}  // namespace

void DeleteGridSelectionNow(TCustomDBGridEh* grid, bool all) {
  TDataSet* dataSet = GridDataSet(grid);
  if (dataSet == nullptr) return;
  const TDBGridEhSelectionType kind = all ? gstAll : grid->Selection()->GetSelectionType();
  if (kind == gstNon) return;
  if (grid->GetOptions() & dgConfirmDelete) {
    AnsiString question;
    switch (kind) {
      case gstRecordBookmarks:
        question = grid->Selection()->Rows()->Count() <= 1 ? "Delete record?" : "Delete all selected records?";
        break;
      case gstRectangle:
        question = "清除选择的单元？";
        break;
      case gstAll:
        // Deleting every record deserves at least the question a single record gets: under
        // dgConfirmDelete, a select-all and a delete key must not wipe the data set unasked.
        question = "Delete all selected records?";
        break;
      default:
        break;
    }
    if (!question.empty() && MessageDlg(question, mtConfirmation, mbOKCancel, 0) == mrCancel) return;
  }
  // One transaction and a progress for the whole command; on Cancel or a failure the records
  // deleted or cleared so far stay so, the record being cleared is left as it was.
  const bool clearing = kind == gstRectangle || kind == gstColumns;
  TDBGridEhBatchWrite batch(grid, dataSet, clearing ? "清除" : "删除", clearing ? "清除" : "删除");
  const Integer total = kind == gstRecordBookmarks ? grid->Selection()->Rows()->Count() : dataSet->GetRecordCount();
  auto done = [&] { return total > 0 ? static_cast<double>(batch.Count()) / total : -1.0; };
  // The cells of the current record cleared are posted and counted.
  auto storeCleared = [&] {
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) return;
    if (!dataSet->GetModified()) {
      dataSet->Cancel();
      return;
    }
    dataSet->Post();
    batch.Written(done());
  };
  try {
    WalkGuard guard(grid, dataSet, true);
    try {
      switch (kind) {
        case gstRecordBookmarks: {
          guard.KeepPosition();
          TBookmarkListEh* rows = grid->Selection()->Rows();
          for (Integer i = 0; i < rows->Count(); ++i) {
            if (!GoToSelectedRow(dataSet, rows->Bookmarks(i))) continue;
            dataSet->Delete();
            batch.Written(done());
          }
          grid->ClearSelection();
          break;
        }
        case gstRectangle: {
          TDBGridEhSelectionRect* rect = grid->Selection()->Rect();
          TColumnsEhList columns;
          VisibleColumnsInRange(grid, rect->GetLeftmostCol(), rect->GetRightmostCol(), columns);
          const TBookmarkStr bottom = rect->GetBottomRow();
          dataSet->SetBookmarkStr(rect->GetUpperRow());
          while (!dataSet->Eof()) {
            ClearRecordCells(columns);
            storeCleared();
            if (DataSetCompareBookmarks(dataSet, dataSet->GetBookmarkStr(), bottom) == 0) break;
            dataSet->Next();
          }
          break;
        }
        case gstColumns: {
          dataSet->First();
          while (!dataSet->Eof()) {
            ClearRecordCells(*grid->Selection()->Columns());
            storeCleared();
            dataSet->Next();
          }
          break;
        }
        case gstAll: {
          guard.KeepPosition();
          dataSet->First();
          while (!dataSet->Eof()) {
            dataSet->Delete();
            batch.Written(done());
          }
          break;
        }
        case gstNon:
          break;
      }
    } catch (...) {
      // A record half cleared is left as it was, before moving would post it.
      if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) {
        try {
          dataSet->Cancel();
        } catch (...) {
        }
      }
      // The bookmarks of the records deleted before the stop lead nowhere now.
      if (kind == gstRecordBookmarks && batch.Count() > 0) grid->ClearSelection();
      throw;
    }
  } catch (...) {
    batch.Finish();
    throw;
  }
  batch.Finish();
}

UINT ClipboardFormatVCLDBIF() {
  static const UINT format = RegisterClipboardFormat("VCLDBIF");
  return format;
}
UINT ClipboardFormatCsv() {
  static const UINT format = RegisterClipboardFormat("Csv");
  return format;
}
UINT ClipboardFormatRtf() {
  static const UINT format = RegisterClipboardFormat("Rich Text Format");
  return format;
}
void RegisterGridExchangeFormats() {
  ClipboardFormatVCLDBIF();
  ClipboardFormatCsv();
  ClipboardFormatRtf();
}

// ---- stream utilities ----

void WriteAnsiBytes(TStream* stream, const AnsiString& text) { WriteRawBytes(stream, text.data(), static_cast<Integer>(text.size())); }

void WriteWideBytes(TStream* stream, const WideString& text) {
  // The units are UTF-16LE in memory already on a little-endian machine.
  if constexpr (std::endian::native == std::endian::little) {
    WriteRawBytes(stream, text.data(), static_cast<Integer>(text.size() * 2));
    return;
  }
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  WriteRawBytes(stream, bytes.data(), static_cast<Integer>(bytes.size()));
}

void WriteRawBytes(TStream* stream, const void* buffer, Integer count) {
  if (count > 0) stream->WriteBuffer(buffer, count);
}

Integer ReadAnsiBytes(TStream* stream, AnsiString& text, Integer count) {
  text.assign(static_cast<size_t>(std::max<Integer>(count, 0)), '\0');
  return ReadRawBytes(stream, text.data(), count);
}

Integer ReadWideBytes(TStream* stream, WideString& text, Integer byteCount) {
  const Integer units = std::max<Integer>(byteCount, 0) / 2;
  text.assign(static_cast<size_t>(units), u'\0');
  // An odd count would read its last byte past the units the text holds.
  const Integer got = ReadRawBytes(stream, text.data(), units * 2);
  if constexpr (std::endian::native != std::endian::little)
    for (char16_t& unit : text) unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
  return got;
}

Integer ReadRawBytes(TStream* stream, void* buffer, Integer count) {
  if (count <= 0) return 0;
  auto* bytes = static_cast<char*>(buffer);
  Integer got = 0;
  while (got < count) {
    const Integer n = stream->Read(bytes + got, count - got);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

// The grid's extents in layouts: "ColWidths" and "RowHeights" as lists of integers, one per
// regular column (row), written when they were set or differ from the ancestor's.
#include "grid/grid/custom_grid_eh.h"
#include "platform/classes/filer.h"

namespace {

bool ExtentsEqual(const TIntegerArray& a, const TIntegerArray& b) { return a == b; }

// Reads a list of extents into the first count cells. Surplus entries (a layout of a grid
// with more cells) are skipped: set through SetColWidth they would land on the contra cells,
// or fail the whole read.
void ReadExtentList(TReader& reader, Integer count, const std::function<void(Integer, Integer)>& set) {
  reader.ReadListBegin();
  for (Integer i = 0; i < count && !reader.EndOfList(); ++i) set(i, static_cast<Integer>(reader.ReadInteger()));
  while (!reader.EndOfList()) reader.ReadInteger();
  reader.ReadListEnd();
}

void WriteExtentList(TWriter& writer, Integer count, const std::function<Integer(Integer)>& get) {
  writer.WriteListBegin();
  for (Integer i = 0; i < count; ++i) writer.WriteInteger(get(i));
  writer.WriteListEnd();
}

}  // namespace

void TCustomGridEh::DefineProperties(TFiler& filer) {
  TCustomControl::DefineProperties(filer);
  if (!storeCellExtents_) return;
  auto* ancestor = dynamic_cast<TCustomGridEh*>(filer.GetAncestor());
  const bool writeWidths =
      ancestor != nullptr ? !ExtentsEqual(colWidths_, ancestor->colWidths_) : !colWidths_.empty();
  const bool writeHeights =
      ancestor != nullptr ? !ExtentsEqual(rowHeights_, ancestor->rowHeights_) : !rowHeights_.empty();
  filer.DefineProperty(
      "ColWidths",
      [this](TReader& reader) { ReadExtentList(reader, colCount_, [this](Integer i, Integer w) { SetColWidth(i, w); }); },
      [this](TWriter& writer) { WriteExtentList(writer, colCount_, [this](Integer i) { return GetColWidth(i); }); },
      writeWidths);
  filer.DefineProperty(
      "RowHeights",
      [this](TReader& reader) {
        ReadExtentList(reader, rowCount_, [this](Integer i, Integer h) { SetRowHeight(i, h); });
      },
      [this](TWriter& writer) { WriteExtentList(writer, rowCount_, [this](Integer i) { return GetRowHeight(i); }); },
      writeHeights);
}

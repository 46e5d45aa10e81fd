// The peer's side of the data grid's copy benchmarks: what a QTableView user copies.
#pragma once

#include <QItemSelectionModel>
#include <QString>
#include <QTableView>
#include <algorithm>

namespace bench {

// Selects every cell and joins them as tab-separated lines, as a copy from the view would.
inline QString PeerSelectAllText(QTableView& view) {
  view.selectAll();
  QModelIndexList cells = view.selectionModel()->selectedIndexes();
  std::sort(cells.begin(), cells.end());
  QString text;
  int row = -1;
  for (const QModelIndex& cell : cells) {
    if (row >= 0) text += cell.row() == row ? QChar('\t') : QChar('\n');
    row = cell.row();
    text += cell.data(Qt::DisplayRole).toString();
  }
  text += QChar('\n');
  return text;
}

}  // namespace bench

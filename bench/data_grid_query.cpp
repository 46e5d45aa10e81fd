// The data grid over a live query of a database file, the way a program shows a table to
// a spreadsheet user: 100,000 rows x 8 columns (integers, floats, a date, GBK text, a
// Boolean and a memo) in a 1200 x 800 view with a count footer and three sum footers, the
// first column frozen, record numbers and the filter row. The program sorts and filters by
// opening the query again with ORDER BY or WHERE from the grid's sort markers and filter
// row. Each workload goes from real input messages to the program going idle:
// - sort_title: a click on the Amount title (ascending and descending alternately);
// - filter_row: "LIKE 王%" typed into the Name filter cell, Enter;
// - filter_clear: a click on that cell, Delete, Enter;
// - copy_all: Ctrl+A, Ctrl+C (every format the grid puts on the clipboard, until idle);
// - copy_move: Ctrl+A, Ctrl+C, then Ctrl+End to the last row and its repaint (what the copy
//   leaves to do must not land on the next key);
// - copy_move_sorted: the same over the rows ordered by Amount (a click on its title first,
//   which opens the query again with ORDER BY; the peer's proxy sorted by that column);
// - copy_paste_text: Ctrl+A, Ctrl+C, then the text read back from the system clipboard as
//   another program pastes it (the cost of writing the text, which copy_all may defer);
// - find_last: Ctrl+F, the last row's number typed, Enter in the find dialog (a search
//   from the first row through the Name column reaching the last row), Escape;
// - find_all: the same search with "<全部>" picked in the dialog's column list by keyboard
//   (Tab, Alt+Down, Ctrl+End (an open list goes to its end only with Ctrl), Return,
//   Shift+Tab back to the text): every column of every row
//   up to the last row's Name.
// - sort_asc, sort_desc: a click on the Qty title (integers with many equal values) that
//   sorts it ascending, and one that sorts it descending (the marker set the other way
//   first, untimed; the peer's proxy likewise), each timed on its own.
// Then the sorts, the filter and the finds again over 1,000,000 rows (names ending in
// "_1m"; best of three), where a user waits for each of them: beside each time, the user's
// wait for an answer (until the repaint, or until the progress window with its Cancel came
// up, whichever was first), at best and at worst of the runs.
// The peer is a QTableView over a QStandardItemModel of the same typed values behind a
// QSortFilterProxyModel: a click on the header section, the proxy's regular expression
// filter set and cleared, the selection copied as tab-separated text (and read back for
// copy_paste_text), and QAbstractItemModel::match for the find (for find_all in every column,
// the first hit by row, then column), each followed by the repaint it causes.
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/data_grid_peer.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_find_dlg.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "grid/grid/st_filter_eh.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"

namespace {

constexpr int kWidth = 1200, kHeight = 800;
constexpr int kQtyField = 1, kNameField = 5, kAmountField = 3;  // where Qty, Name and Amount are among the fields
// Best of five, ours and the peer's in turn: on a virtual machine whose host is busy a
// memory-bound run can take half as long again for a while, and more turns are more
// chances for each side to meet a quiet moment.
const int kDefaultRows = bench::Sized(100000, 400), kDefaultRuns = bench::Sized(5, 1);
const int kLargeRows = bench::Sized(1000000, 800), kLargeRuns = bench::Sized(3, 1);
const char* const kBaseSql = "select * from Sales";
const char* const kFieldNames[] = {"ID", "Qty", "Price", "Amount", "Day", "Name", "Flag", "Note"};

// The row's values, shared by both sides.
struct Row {
  int id, qty;
  double price, amount;
  int dayOffset;      // days after 2020-01-01
  std::string name;   // UTF-8: a surname, a given name and the row number in six digits
  bool flag;
  std::string note;
};

// digits: how many the row number takes in the name.
Row MakeRow(int i, bench::Xorshift& rng, int digits) {
  Row r;
  r.id = i + 1;
  r.qty = static_cast<int>(rng.Next(1000));
  r.price = static_cast<double>(rng.Next(100000)) / 100;
  r.amount = static_cast<double>(rng.Next(10000000)) / 100;
  r.dayOffset = static_cast<int>(rng.Next(3000));
  char number[16];
  std::snprintf(number, sizeof number, "%0*d", digits, i);
  r.name = std::string(bench::kSurnames[rng.Next(bench::kSurnameCount)]) +
           bench::kGivenNames[rng.Next(bench::kGivenNameCount)] + number;
  r.flag = rng.Next(3) == 0;
  r.note = "note " + std::to_string(i) + " for the row of " + r.name;
  return r;
}

double Ms(const std::function<void()>& work) {
  const double start = bench::Now();
  work();
  return (bench::Now() - start) * 1000;
}

// A single-quoted SQL literal.
AnsiString Quoted(const AnsiString& s) {
  AnsiString out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += c;
  }
  return out + "'";
}

// With VORLIX_PERF_CTL naming the control fifo of perf record --control (started with -D -1),
// the profile covers only our timed workloads.
void PerfControl(const char* command) {
  static FILE* ctl = [] {
    const char* path = std::getenv("VORLIX_PERF_CTL");
    return path != nullptr ? std::fopen(path, "w") : nullptr;
  }();
  if (ctl == nullptr) return;
  std::fprintf(ctl, "%s\n", command);
  std::fflush(ctl);
}

}  // namespace

// Runs the workloads; returns the worst ratio (peer / ours), or 0 when ours ended
// somewhere it should not. only: run just our side of that workload. large: the 1,000,000
// rows and only the sorts, the filter and the finds.
double RunQueryWorkloads(const std::string& only, bool large) {
  const int kRows = large ? kLargeRows : kDefaultRows, kRuns = large ? kLargeRuns : kDefaultRuns;
  const char* const suffix = large ? "_1m" : "";
  if (!only.empty() && (only.size() > 3 && only.compare(only.size() - 3, 3, "_1m") == 0) != large) return 1e9;
  // ---- the database file ----
  char dirTemplate[] = "/tmp/vorlix-grid-bench-XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  const std::string file = dir + "/Sales.dat";
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(kRows));
  bench::Xorshift rng;
  // The number in a name has a leading zero, so that the last row's is no row's ID (which a
  // search through every column would reach first): 7 digits for 1,000,000 rows.
  const int digits = kRows > 100000 ? 7 : 6;
  for (int i = 0; i < kRows; ++i) rows.push_back(MakeRow(i, rng, digits));
  TABSDatabase db(nullptr);
  db.SetDatabaseName("SALES");
  db.SetDatabaseFileName(file);
  db.CreateDatabase();
  db.Open();
  {
    TABSQuery create(nullptr);
    create.SetDatabaseName("SALES");
    create.GetSQL()->SetText(
        "CREATE TABLE Sales (ID integer, Qty integer, Price float, Amount float, Day date, Name varchar(24), "
        "Flag boolean, Note memo)");
    create.ExecSQL();
    TABSTable table(nullptr);
    table.SetDatabaseName("SALES");
    table.SetTableName("Sales");
    table.Open();
    TField* f[8];
    for (int k = 0; k < 8; ++k) f[k] = table.FieldByName(kFieldNames[k]);
    const TDateTime day0 = EncodeDate(2020, 1, 1);
    db.StartTransaction();
    for (const Row& r : rows) {
      table.Append();
      f[0]->SetAsInteger(r.id);
      f[1]->SetAsInteger(r.qty);
      f[2]->SetAsFloat(r.price);
      f[3]->SetAsFloat(r.amount);
      f[4]->SetAsDateTime(day0 + r.dayOffset);
      f[5]->SetAsString(Utf8ToAnsi(r.name));
      f[6]->SetAsBoolean(r.flag);
      f[7]->SetAsString(Utf8ToAnsi(r.note));
      table.Post();
    }
    db.Commit(true);
  }

  // ---- our side: the query, the grid and the program's sort and filter ----
  TABSQuery query(nullptr);
  query.SetDatabaseName("SALES");
  query.SetRequestLive(true);
  query.GetSQL()->SetText(kBaseSql);
  query.Open();
  TDataSource source(nullptr);
  source.SetDataSet(&query);
  ShowFindDialogProc = ShowGridFindDialog;

  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, kWidth + 40, kHeight + 40);
  auto* grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, kWidth, kHeight);
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoSortMarking | dghShowRecNo | dghDialogFind);
  grid->SetAllowedSelections(grid->GetAllowedSelections() | gstAll);
  grid->SetEditActions(grid->GetEditActions() | geaCopyEh | geaSelectAllEh);
  for (int k = 0; k < 8; ++k) {
    TColumnEh* column = grid->GetColumns()->Add();
    column->SetFieldName(kFieldNames[k]);
    column->SetWidth(k == 7 ? 260 : k == kNameField ? 150 : 110);
    column->GetTitle()->SetTitleButton(true);
    column->GetSTFilter()->SetVisible(true);
  }
  grid->GetSTFilter()->SetVisible(true);
  grid->SetFrozenColsEh(1);
  grid->SetFooterRowCount(1);
  grid->GetSumList()->ChangeActive(true);
  grid->GetColumns()->Items(0)->GetFooter()->SetValueType(fvtCount);
  for (int k : {1, 2, 3}) grid->GetColumns()->Items(k)->GetFooter()->SetValueType(fvtSum);
  grid->SetDataSource(&source);

  // The program's handlers: the query opened again with the grid's order and filter.
  AnsiString orderBy, where;
  double reopenMs = 0;  // the time spent closing and opening the query, for the notes
  auto reopen = [&] {
    const double start = bench::Now();
    query.Close();
    query.GetSQL()->SetText(AnsiString(kBaseSql) + where + orderBy);
    query.Open();
    reopenMs += (bench::Now() - start) * 1000;
  };
  grid->OnSortMarkingChanged = [&](TObject*) {
    orderBy.clear();
    for (Integer i = 0; i < grid->SortMarkedColumns().Count(); ++i) {
      TColumnEh* column = grid->SortMarkedColumns().ColumnAt(i);
      if (column == nullptr) continue;
      orderBy += (orderBy.empty() ? " order by " : ", ") + column->GetFieldName() +
                 (column->GetTitle()->GetSortMarker() == smUpEh ? " desc" : "");
    }
    reopen();
  };
  grid->OnApplyFilter = [&](TObject*) {
    where.clear();
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) {
      TSTColumnFilterEh* filter = grid->GetColumns()->Items(i)->GetSTFilter();
      const TSTFilterExpressionEh& e = filter->ReadExpression();
      if (e.FirstOperator != foLike || VarIsNull(e.FirstOperand)) continue;  // the program filters by LIKE only
      where += (where.empty() ? " where " : " and ") + filter->FilterFieldName() + " like " +
               Quoted(e.FirstOperand.AsString());
    }
    reopen();
  };

  form->Show();
  grid->SetFocus();
  Application->ProcessMessages();
  const HWND formHandle = form->GetHandle();
  auto idle = [&] {
    Application->ProcessMessages();
    UpdateWindow(formHandle);
  };
  auto cellPoint = [&](Integer col, Integer row) {
    TRect r;
    grid->GetCellRect(col, row, r);
    return grid->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  };
  auto click = [&](POINT p) {
    InputMouseMove(p);
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
  };
  auto key = [](UINT vk, UINT modifiers = 0) {
    InputKey(vk, true, modifiers);
    InputKey(vk, false, modifiers);
  };
  auto ctrlKey = [&](UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    key(vk, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
  };
  // The grid columns of Name and Amount: after the indicator.
  const Integer nameCol = kNameField + 1, amountCol = kAmountField + 1;
  const Integer titleRow = 0, filterRow = 1;
  const std::u16string likeText = u"LIKE 王%";
  char lastDigits[16];
  std::snprintf(lastDigits, sizeof lastDigits, "%0*d", digits, kRows - 1);
  const std::string lastNumber = lastDigits;
  idle();

  // ---- the peer ----
  QStandardItemModel model(kRows, 8);
  const QDate qday0(2020, 1, 1);
  for (int i = 0; i < kRows; ++i) {
    const Row& r = rows[static_cast<size_t>(i)];
    const QVariant values[8] = {r.id, r.qty, r.price, r.amount, qday0.addDays(r.dayOffset),
                                QString::fromStdString(r.name), r.flag, QString::fromStdString(r.note)};
    for (int k = 0; k < 8; ++k) {
      auto* item = new QStandardItem;
      item->setData(values[k], Qt::DisplayRole);
      model.setItem(i, k, item);
    }
  }
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  proxy.setFilterKeyColumn(kNameField);
  QTableView view;
  view.setModel(&proxy);
  view.resize(kWidth, kHeight);
  view.verticalHeader()->setDefaultSectionSize(grid->GetDefaultDataRowHeight() + 1);
  view.verticalHeader()->setMinimumSectionSize(1);
  for (int k = 0; k < 8; ++k) view.setColumnWidth(k, grid->GetColumns()->Items(k)->GetWidth());
  view.setSortingEnabled(true);
  view.sortByColumn(-1, Qt::AscendingOrder);  // unsorted, as the query starts
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.show();
  view.setFocus();
  QApplication::processEvents();
  // Before each workload no cells are selected on either side: a selection of every row
  // would have the proxy carry it through each filter and sort row by row.
  // The clipboard is emptied too: what a copy left promised would otherwise be written
  // during the next workload, before its query closes.
  auto unselect = [&] {
    grid->ClearSelection();
    Clipboard()->Clear();
    idle();
    view.clearSelection();
    QApplication::processEvents();
  };
  auto peerIdle = [&] {
    QApplication::processEvents();
    view.viewport()->repaint();
  };
  QHeaderView* header = view.horizontalHeader();
  auto clickHeader = [&](int section) {
    const QPoint p(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QApplication::sendEvent(header->viewport(), &release);
  };

  // The peer's copy: the selected cells as tab-separated lines.
  auto peerCopy = [&] {
    QGuiApplication::clipboard()->setText(bench::PeerSelectAllText(view));
  };
  QString pasted;  // the text read back by copy_paste_text

  // ---- the workloads ----
  struct Workload {
    const char* name;
    std::function<void()> prepare;  // untimed, before each run of ours and of the peer's
    std::function<void()> ours, peer;
    std::function<bool()> check;    // ours ended where it should
  };
  // The current row's name, in UTF-8.
  auto name = [&] { return AnsiToUtf8(query.FieldByName("Name")->GetAsString()); };
  bool ascending = false;
  bool allColumnsFound = false;  // find_all searched every column
  // Ctrl+A, Ctrl+C, Ctrl+End over the rows as the query gives them, or ordered by Amount by a
  // title click as the program sorts them (the peer's proxy sorted by that column).
  auto copyMove = [&](const char* workloadName, bool sorted) {
    return Workload{
        workloadName,
        [&, sorted] {
          unselect();
          if (sorted) {
            while (grid->GetColumns()->Items(kAmountField)->GetTitle()->GetSortMarker() != smDownEh) {
              std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 50));
              click(cellPoint(amountCol, titleRow));
              idle();
              ascending = !ascending;  // as sort_title counts its clicks
            }
            // The filter workloads leave the filter row's editor focused; Down takes the
            // user back to the rows, where Ctrl+A selects them.
            key(VK_DOWN);
            idle();
          }
          query.First();
          idle();
          if (sorted && proxy.sortColumn() != kAmountField) view.sortByColumn(kAmountField, Qt::AscendingOrder);
          view.setCurrentIndex(proxy.index(0, 0));
          peerIdle();
        },
        [&] {
          ctrlKey('A');
          ctrlKey('C');
          // A copy that runs long enough shows its progress, and a key typed while the
          // progress is up is not carried over to the rows; so Ctrl+End goes once the copy
          // has returned (what it left promised still lands on that key).
          idle();
          ctrlKey(VK_END);
          idle();
        },
        [&] {
          peerCopy();
          QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
          QApplication::sendEvent(&view, &press);
          peerIdle();
        },
        [&] { return query.GetRecNo() == kRows && grid->CopyPromise() != nullptr; }};
  };
  // A click on the Qty title that leaves it marked so (smDownEh ascending, smUpEh
  // descending): the marker set the other way first, untimed, as the peer's proxy.
  // A click on a column's title that sorts it the way wanted: the column is first brought to
  // the other direction, so that the timed click is the one that turns it.
  auto sortBy = [&](const char* workloadName, int field, TSortMarkerEh wanted) {
    const TSortMarkerEh before = wanted == smDownEh ? smUpEh : smDownEh;
    auto marker = [&, field] { return grid->GetColumns()->Items(field)->GetTitle()->GetSortMarker(); };
    return Workload{
        workloadName,
        [&, before, field, marker] {
          unselect();
          while (marker() != before) {
            std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 50));
            click(cellPoint(field + 1, titleRow));
            idle();
          }
          key(VK_DOWN);  // back from the filter row, if a filter workload left its editor focused
          idle();
          // The click to time must not make a double click with the last one.
          std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 50));
          view.sortByColumn(field, before == smDownEh ? Qt::AscendingOrder : Qt::DescendingOrder);
          peerIdle();
        },
        [&, field] {
          click(cellPoint(field + 1, titleRow));
          idle();
        },
        [&, field] {
          clickHeader(field);
          peerIdle();
        },
        [&, wanted, field, marker] {
          if (marker() != wanted || query.GetRecordCount() != kRows) return false;
          if (field != kQtyField) return true;
          // The first rows in the order asked for.
          query.First();
          const Integer first = query.FieldByName("Qty")->GetAsInteger();
          query.Next();
          const Integer second = query.FieldByName("Qty")->GetAsInteger();
          return wanted == smDownEh ? first <= second : first >= second;
        }};
  };
  const Workload workloads[] = {
      {"find_last",
       [&] {
         unselect();
         query.First();
         grid->SetCurrentColumnIndex(kNameField);
         idle();
         view.setCurrentIndex(proxy.index(0, kNameField));
         peerIdle();
       },
       [&] {
         ctrlKey('F');
         idle();
         InputText(std::u16string(lastNumber.begin(), lastNumber.end()));
         key(VK_RETURN);
         idle();
         key(VK_ESCAPE);
         idle();
       },
       [&] {
         const QModelIndexList hit = proxy.match(proxy.index(0, kNameField), Qt::DisplayRole,
                                                 QString::fromStdString(lastNumber), 1, Qt::MatchContains);
         if (!hit.isEmpty()) view.setCurrentIndex(hit.first());
         peerIdle();
       },
       [&] { return query.GetRecNo() == kRows && name().find(lastNumber) != std::string::npos; }},
      {"find_all",
       [&] {
         unselect();
         query.First();
         grid->SetCurrentColumnIndex(kNameField);
         idle();
         view.setCurrentIndex(proxy.index(0, kNameField));
         peerIdle();
       },
       [&] {
         ctrlKey('F');
         idle();
         for (const auto& [vk, modifiers] : {std::pair<UINT, UINT>{VK_TAB, 0}, {VK_DOWN, MOD_ALT_KEY}, {VK_END, MOD_CONTROL_KEY},
                                             {VK_RETURN, 0}, {VK_TAB, MOD_SHIFT_KEY}}) {
           key(vk, modifiers);
           idle();
         }
         InputText(std::u16string(lastNumber.begin(), lastNumber.end()));
         key(VK_RETURN);
         idle();
         allColumnsFound = DBGridEhFindDlg()->FindColumns().Count() == 8;
         key(VK_ESCAPE);
         idle();
       },
       [&] {
         // Every column searched to its first hit; the first of those by row, then column.
         QModelIndex first;
         for (int k = 0; k < 8; ++k) {
           const QModelIndexList hit = proxy.match(proxy.index(0, k), Qt::DisplayRole,
                                                   QString::fromStdString(lastNumber), 1, Qt::MatchContains);
           if (!hit.isEmpty() && (!first.isValid() || hit.first().row() < first.row())) first = hit.first();
         }
         if (first.isValid()) view.setCurrentIndex(first);
         peerIdle();
       },
       [&] {
         return allColumnsFound && query.GetRecNo() == kRows && name().find(lastNumber) != std::string::npos &&
                grid->GetCurrentColumn() == grid->GetColumns()->Items(kNameField);
       }},
      {"copy_all", [&] { unselect(); },
       [&] {
         ctrlKey('A');
         ctrlKey('C');
         idle();
       },
       [&] {
         peerCopy();
         peerIdle();
       },
       [&] { return grid->Selection()->GetSelectionType() == gstAll; }},
      copyMove("copy_move", false),
      copyMove("copy_move_sorted", true),
      {"copy_paste_text", [&] { unselect(); },
       [&] {
         ctrlKey('A');
         ctrlKey('C');
         idle();
         pasted = QGuiApplication::clipboard()->text();
       },
       [&] {
         peerCopy();
         peerIdle();
         pasted = QGuiApplication::clipboard()->text();
       },
       [&] {
         // A title line, a line per row and the footer line.
         return grid->Selection()->GetSelectionType() == gstAll && pasted.count(QChar('\n')) == kRows + 1 &&
                pasted.contains(QString::fromStdString(lastNumber));
       }},
      {"filter_row", [&] { unselect(); },
       [&] {
         click(cellPoint(nameCol, filterRow));
         idle();
         InputText(likeText);
         key(VK_RETURN);
         idle();
       },
       [&] {
         proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^王")));
         peerIdle();
       },
       [&] { return query.GetRecordCount() > 0 && query.GetRecordCount() < kRows && name().rfind("王", 0) == 0; }},
      {"filter_clear", [&] { unselect(); },
       [&] {
         click(cellPoint(nameCol, filterRow));
         idle();
         key(VK_HOME, MOD_SHIFT_KEY);
         key(VK_DELETE);
         key(VK_RETURN);
         idle();
       },
       [&] {
         proxy.setFilterRegularExpression(QRegularExpression());
         peerIdle();
       },
       [&] { return query.GetRecordCount() == kRows; }},
      {"sort_title",
       [&] {
         unselect();
         // The previous run's click must not make this one a double click.
         std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 50));
       },
       [&] {
         click(cellPoint(amountCol, titleRow));
         idle();
         ascending = !ascending;
       },
       [&] {
         clickHeader(kAmountField);
         peerIdle();
       },
       [&] {
         return grid->GetColumns()->Items(kAmountField)->GetTitle()->GetSortMarker() == (ascending ? smDownEh : smUpEh) &&
                query.GetRecordCount() == kRows;
       }},
      sortBy("sort_asc", kQtyField, smDownEh),
      sortBy("sort_desc", kQtyField, smUpEh),
      sortBy("sort_name_asc", kNameField, smDownEh),
      sortBy("sort_name_desc", kNameField, smUpEh),
  };
  // Workloads that undo each other run in turn: ours, then the peer's, best of kRuns.
  const std::vector<std::vector<const Workload*>> groups =
      large ? std::vector<std::vector<const Workload*>>{{&workloads[0]}, {&workloads[1]},
                                                        {&workloads[6], &workloads[7]}, {&workloads[9]}, {&workloads[10]},
                                                        {&workloads[11]}, {&workloads[12]}}
            : std::vector<std::vector<const Workload*>>{{&workloads[0]}, {&workloads[1]}, {&workloads[2]},
                                                        {&workloads[3]}, {&workloads[5]}, {&workloads[6], &workloads[7]},
                                                        {&workloads[4]}, {&workloads[8]}, {&workloads[9]}, {&workloads[10]},
                                                        {&workloads[11]}, {&workloads[12]}};
  double worst = 1e9;
  for (const auto& group : groups) {
    std::vector<double> ours(group.size(), 1e18), peer(group.size(), 1e18), reopened(group.size(), 0),
        progressShown(group.size(), -1);
    // The user's wait for an answer: until the repaint, or until the progress window (with
    // Cancel) came up when it did; the best and the worst of the runs.
    std::vector<double> answerBest(group.size(), 1e18), answerWorst(group.size(), 0);
    std::vector<bool> reached(group.size(), true);
    auto named = [&](const Workload* w) { return only == std::string(w->name) + suffix; };
    const bool run = only.empty() || std::any_of(group.begin(), group.end(), named);
    if (!run) continue;
    for (int i = 0; i < kRuns; ++i) {
      for (size_t k = 0; k < group.size(); ++k) {
        group[k]->prepare();
        reopenMs = 0;
        // A workload long enough to show its progress: when the window came up.
        double shownAt = -1;
        GridImportProgressSettings().OnShown = [&] {
          if (shownAt < 0) shownAt = bench::Now();
        };
        PerfControl("enable");
        const double started = bench::Now();
        const double t = Ms(group[k]->ours);
        PerfControl("disable");
        GridImportProgressSettings().OnShown = nullptr;
        const double shownMs = shownAt < 0 ? -1 : (shownAt - started) * 1000;
        if (!only.empty() && named(group[k]))
          std::printf("%s%s: vorlix %.3f ms, answered after %.3f ms (%s)\n", group[k]->name, suffix, t,
                      shownMs < 0 ? t : std::min(t, shownMs), shownMs < 0 ? "the repaint" : "its progress window");
        if (t < ours[k]) reopened[k] = reopenMs, progressShown[k] = shownMs;
        const double answer = shownMs < 0 ? t : std::min(t, shownMs);
        answerBest[k] = std::min(answerBest[k], answer);
        answerWorst[k] = std::max(answerWorst[k], answer);
        ours[k] = std::min(ours[k], t);
        reached[k] = reached[k] && group[k]->check();
      }
      if (!only.empty()) continue;
      for (size_t k = 0; k < group.size(); ++k) {
        group[k]->prepare();
        peer[k] = std::min(peer[k], Ms(group[k]->peer));
      }
    }
    if (!only.empty()) continue;
    for (size_t k = 0; k < group.size(); ++k) {
      const std::string name = std::string(group[k]->name) + suffix;
      std::printf("%-12s vorlix %9.3f ms   qtableview %9.3f ms%s\n", name.c_str(), ours[k], peer[k],
                  reached[k] ? "" : "   (vorlix did not get there)");
      const double ratio = ours[k] > 0 ? peer[k] / ours[k] : 0;
      std::printf("ratio %s: %.2f\n", name.c_str(), ratio);
      if (reopened[k] > 0) std::printf("note %s: of which the query's reopen %.3f ms\n", name.c_str(), reopened[k]);
      if (progressShown[k] >= 0)
        std::printf("note %s: its progress (with Cancel) showed after %.3f ms\n", name.c_str(), progressShown[k]);
      if (large)
        std::printf("note %s: answered (repainted, or its progress with Cancel up) after %.3f ms at best, %.3f ms "
                    "at worst of %d runs\n",
                    name.c_str(), answerBest[k], answerWorst[k], kRuns);
      worst = std::min(worst, reached[k] ? ratio : 0.0);
    }
  }
  delete DBGridEhFindDlg();  // a top-level window must go before the backend does
  Clipboard()->Clear();      // nothing is left for the grid to write as it goes
  grid->SetDataSource(nullptr);
  form.reset();
  query.Close();
  db.Close();
  std::filesystem::remove_all(dir);
  return worst;
}

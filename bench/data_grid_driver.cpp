// The data grid over the in-memory test data set, 100,000 records x 10 fields, in a
// 1200 x 800 view, against a QTableView over a QStandardItemModel holding the same texts
// with the same column widths and row height, both on Qt's offscreen platform in the same
// run. Workloads: 50 full repaints; one-row scrolls (the scroll bar's down arrow) through
// the first 2,000 records; pages down through all 100,000; an incremental search typed
// character by character that ends on the last record, each character searching the typed
// text from the first record on both sides. Every step is followed by the
// repaint it causes. Each workload starts from the first record; ours and the peer's run in
// turn, best of five for the short ones (one run of either can stray by a fifth on a busy
// machine). Prints each workload's times, "ratio WORKLOAD: R" (the peer's time /
// ours; above 1 means we are faster) and last "ratio: R" for the worst workload.
// Then the workloads over a live query of a database file (bench/data_grid_query.cpp).
// "data_grid_driver --ours WORKLOAD" runs only our side of one workload (for profiling);
// "data_grid_driver --query" only the query's workloads, both sides; "data_grid_driver
// --paste" only the paste into another program and the pastes into grids
// (bench/data_grid_paste.cpp, on an X display); "--paste-rows" only paste_rows there.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "bench/bench_support.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"

// The workloads over a live query of a database file (bench/data_grid_query.cpp).
double RunQueryWorkloads(const std::string& only, bool large);
// The whole grid pasted into another program through the X clipboard (bench/data_grid_paste.cpp).
double RunPasteWorkloads();
double RunPasteRowsWorkload();

namespace {

constexpr int kFields = 10, kWidth = 1200, kHeight = 800;
const int kRows = bench::Sized(100000, 500), kRepaints = bench::Sized(50, 2), kRowSteps = bench::Sized(2000, 100),
          kRuns = bench::Sized(5, 1);
// Typed into the first column: only the last record's key starts with all of it.
const char* const kSearch = bench::Smoke() ? "k000499" : "k099999";

std::string CellText(int row, int field) {
  if (field == 0) {
    char key[16];
    std::snprintf(key, sizeof key, "k%06d", row);
    return key;
  }
  return "r" + std::to_string(row) + "c" + std::to_string(field);
}

double Ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 2 && std::string(argv[1]) == "--ours" ? argv[2] : std::string();
  InstallQtBackend();
  RegisterGridClasses();
  if (argc > 1 && (std::string(argv[1]) == "--paste" || std::string(argv[1]) == "--paste-rows")) {
    const double rows = RunPasteRowsWorkload();
    const double worst = std::string(argv[1]) == "--paste" ? std::min(RunPasteWorkloads(), rows) : rows;
    std::printf("ratio: %.2f\n", worst);
    return worst > 0 ? 0 : 1;
  }
  if (argc > 1 && std::string(argv[1]) == "--query") {
    const double hundredThousand = RunQueryWorkloads(std::string(), false);
    const double worst = std::min(hundredThousand, RunQueryWorkloads(std::string(), true));
    std::printf("ratio: %.2f\n", worst);
    return worst > 0 ? 0 : 1;
  }
  TMemoryDataSet data(nullptr);
  for (int f = 0; f < kFields; ++f) data.FieldDefs()->Add("F" + std::to_string(f), ftString, 12);
  data.Open();
  for (int r = 0; r < kRows; ++r) {
    std::vector<Variant> values;
    for (int f = 0; f < kFields; ++f) values.emplace_back(Variant(CellText(r, f)));
    data.AppendRecord(values);
  }
  data.First();
  TDataSource source(nullptr);
  source.SetDataSet(&data);

  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, kWidth + 40, kHeight + 40);
  auto* grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, kWidth, kHeight);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghIncSearch | dghPreferIncSearch);
  grid->SetDataSource(&source);
  form->Show();
  grid->SetFocus();
  Application->ProcessMessages();
  HWND h = grid->GetHandle();

  QStandardItemModel model(kRows, kFields);
  for (int r = 0; r < kRows; ++r)
    for (int f = 0; f < kFields; ++f)
      model.setItem(r, f, new QStandardItem(QString::fromStdString(CellText(r, f))));
  QTableView view;
  view.setModel(&model);
  view.resize(kWidth, kHeight);
  view.verticalHeader()->setDefaultSectionSize(grid->GetDefaultDataRowHeight() + 1);
  view.verticalHeader()->setMinimumSectionSize(1);
  for (int f = 0; f < kFields; ++f) view.setColumnWidth(f, grid->GetColumns()->Items(f)->GetWidth());
  view.show();
  view.setFocus();
  QApplication::processEvents();

  struct Workload {
    const char* name;
    std::function<void()> ours, peer;
    std::function<bool()> check;  // ours ended where it should
  };
  // Untimed, before every run of either side: both at the first record, shown.
  auto toTop = [&] {
    data.First();
    UpdateWindow(h);
    view.setCurrentIndex(model.index(0, 0));
    view.verticalScrollBar()->setValue(0);
    view.viewport()->repaint();
  };
  const Workload workloads[] = {
      {"repaint",
       [&] {
         for (int i = 0; i < kRepaints; ++i) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
       },
       [&] {
         for (int i = 0; i < kRepaints; ++i) view.viewport()->repaint();
       },
       [] { return true; }},
      {"scroll_row",
       [&] {
         for (int i = 0; i < kRowSteps; ++i) {
           SendMessage(h, WM_VSCROLL, SB_LINEDOWN, 0);
           UpdateWindow(h);
         }
       },
       [&] {
         for (int i = 0; i < kRowSteps; ++i) {
           view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
           view.viewport()->repaint();
         }
       },
       [&] { return data.GetRecNo() > kRowSteps; }},
      {"page_down",
       [&] {
         data.First();
         UpdateWindow(h);
         while (!data.Eof()) {
           SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, 0);
           UpdateWindow(h);
         }
       },
       [&] {
         QScrollBar* bar = view.verticalScrollBar();
         bar->setValue(0);
         view.viewport()->repaint();
         while (bar->value() < bar->maximum()) {
           bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
           view.viewport()->repaint();
         }
       },
       [&] { return data.GetRecNo() == kRows; }},
      {"inc_search",
       [&] {
         data.First();
         UpdateWindow(h);
         for (const char* c = kSearch; *c != '\0'; ++c) {
           SendMessage(h, WM_CHAR, static_cast<unsigned char>(*c), 0);
           UpdateWindow(h);
         }
       },
       [&] {
         // The same search as ours: every typed character looks for the whole typed text
         // from the first row (model.match, the look-up keyboardSearch makes) and the match
         // becomes current. keyboardSearch itself goes on from the current row, which looks
         // at a fifth of the rows; it is timed below for comparison.
         view.setCurrentIndex(model.index(0, 0));
         view.viewport()->repaint();
         QString typed;
         for (const char* c = kSearch; *c != '\0'; ++c) {
           typed += QChar(*c);
           const QModelIndexList hit = model.match(model.index(0, 0), Qt::DisplayRole, typed, 1, Qt::MatchStartsWith);
           if (!hit.isEmpty()) view.setCurrentIndex(hit.first());
           view.viewport()->repaint();
         }
       },
       [&] { return data.GetRecNo() == kRows; }},
  };
  double worst = 1e9;
  bool allReached = true;
  for (const Workload& w : workloads) {
    if (!only.empty()) {
      if (only == w.name) {
        toTop();
        std::printf("%s: vorlix %.3f ms\n", w.name, Ms(w.ours));
      }
      continue;
    }
    double ours = 1e18, peer = 1e18;
    bool reached = true;
    // Runs of many seconds vary little: they are not repeated.
    double spent = 0;
    for (int run = 0; run < kRuns && spent < 2000; ++run) {
      toTop();
      const double o = Ms(w.ours);
      reached = reached && w.check();
      toTop();
      const double q = Ms(w.peer);
      ours = std::min(ours, o);
      peer = std::min(peer, q);
      spent += o + q;
    }
    allReached = allReached && reached;
    std::printf("%-11s vorlix %9.3f ms   qtableview %9.3f ms%s\n", w.name, ours, peer,
                reached ? "" : "   (vorlix did not get there)");
    const double ratio = ours > 0 ? peer / ours : 0;
    std::printf("ratio %s: %.2f\n", w.name, ratio);
    worst = std::min(worst, ratio);
  }
  const double hundredThousand = RunQueryWorkloads(only, false);
  const double queryWorst = std::min(hundredThousand, RunQueryWorkloads(only, true));
  if (!only.empty()) return 0;
  worst = std::min(worst, queryWorst);
  // Qt's own keyboard search, from the current row on: not the same work, shown for scale.
  const double keyboard = Ms([&] {
    view.setCurrentIndex(model.index(0, 0));
    view.viewport()->repaint();
    for (const char* c = kSearch; *c != '\0'; ++c) {
      view.keyboardSearch(QString(QChar(*c)));
      view.viewport()->repaint();
    }
  });
  std::printf("note inc_search: qtableview keyboardSearch from the current row %.3f ms\n", keyboard);
  std::printf("ratio: %.2f\n", worst);
  return allReached ? 0 : 1;
}

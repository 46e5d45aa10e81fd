// The base grid over 100,000 x 20 text cells (a subclass drawing each cell's string) in a
// 1200 x 800 view, against a QTableView over a QStandardItemModel holding the same strings,
// both on Qt's offscreen platform in the same run. Workloads: 50 full repaints, 1,000 scrolls
// by one row and 1,000 pages down, each followed by the repaint it causes. Prints each
// workload's times, "ratio WORKLOAD: R" (the peer's time / ours; above 1 means we are
// faster) and last "ratio: R" for the worst workload.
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
#include <vector>

#include "bench/bench_support.h"
#include "grid/grid/custom_grid_eh.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/paint.h"

namespace {

constexpr int kCols = 20, kWidth = 1200, kHeight = 800;
const int kRows = bench::Sized(100000, 500), kSteps = bench::Sized(1000, 20), kRepaints = bench::Sized(50, 2);

std::string CellText(int row, int col) { return "r" + std::to_string(row) + "c" + std::to_string(col); }

class TextGrid : public TCustomGridEh {
 public:
  explicit TextGrid(TComponent* owner) : TCustomGridEh(owner) {
    texts_.reserve(static_cast<size_t>(kRows) * kCols);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) texts_.push_back(CellText(r, c));
  }

 protected:
  void DrawCellContent(Integer col, Integer row, const TRect& rect, TGridDrawState) override {
    if (row < 1 || col < 1) return;
    const std::string& text = texts_[static_cast<size_t>(row - 1) * kCols + (col - 1)];
    GetCanvas()->TextRect(rect, rect.left + 2, rect.top + 2, text);
  }

 private:
  std::vector<std::string> texts_;  // row-major cell strings
};

double Ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  InstallQtBackend();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, kWidth + 40, kHeight + 40);
  auto* grid = new TextGrid(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, kWidth, kHeight);
  grid->SetColCount(kCols + 1);
  grid->SetRowCount(kRows + 1);
  form->Show();
  Application->ProcessMessages();
  HWND h = grid->GetHandle();

  QStandardItemModel model(kRows, kCols);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) model.setItem(r, c, new QStandardItem(QString::fromStdString(CellText(r, c))));
  QTableView view;
  view.setModel(&model);
  view.resize(kWidth, kHeight);
  view.verticalHeader()->setDefaultSectionSize(24);
  view.horizontalHeader()->setDefaultSectionSize(64);
  view.show();
  QApplication::processEvents();

  struct Workload {
    const char* name;
    std::function<void()> ours, peer;
  };
  const Workload workloads[] = {
      {"repaint",
       [&] {
         for (int i = 0; i < kRepaints; ++i) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
       },
       [&] {
         for (int i = 0; i < kRepaints; ++i) view.viewport()->repaint();
       }},
      {"scroll_row",
       [&] {
         for (int i = 0; i < kSteps; ++i) {
           grid->HandleScrollCode(true, SB_LINEDOWN, true, 0);
           UpdateWindow(h);
         }
       },
       [&] {
         for (int i = 0; i < kSteps; ++i) {
           view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
           view.viewport()->repaint();
         }
       }},
      {"page_down",
       [&] {
         for (int i = 0; i < kSteps; ++i) {
           grid->HandleScrollCode(true, SB_PAGEDOWN, true, 0);
           UpdateWindow(h);
         }
       },
       [&] {
         for (int i = 0; i < kSteps; ++i) {
           view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
           view.viewport()->repaint();
         }
       }},
  };
  double worst = 1e9;
  for (const Workload& w : workloads) {
    const double ours = Ms(w.ours);
    const double peer = Ms(w.peer);
    std::printf("%-10s vorlix %9.3f ms   qtableview %9.3f ms\n", w.name, ours, peer);
    const double ratio = ours > 0 ? peer / ours : 0;
    std::printf("ratio %s: %.2f\n", w.name, ratio);
    worst = std::min(worst, ratio);
  }
  std::printf("ratio: %.2f\n", worst);
  return 0;
}

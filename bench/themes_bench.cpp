// Themed painting of a grid's visible part: 20 header items (100 x 22) and 200 check boxes
// in cells, drawn through DrawThemeBackground on a DC (copy behind, style drawing, copy
// back through the DC's clip), against the same Fusion style calls made directly with
// QPainter on a QImage. Prints the ratio (ours / peer): the cost of going through DCs.
//
// Built with UTF-8 narrow literals (Qt's headers need it).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/qt/qt_themes.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/themes.h"

namespace {

constexpr int kWidth = 1000, kHeight = 700, kCols = 10, kRows = 20;
constexpr int kHeaderW = 50, kHeaderH = 22, kHeaders = kWidth / kHeaderW;
constexpr int kCellW = kWidth / kCols, kCellH = 30;

RECT CheckRect(int i) {
  int x = (i % kCols) * kCellW + (kCellW - 13) / 2, y = kHeaderH + (i / kCols) * kCellH + (kCellH - 13) / 2;
  return RECT{x, y, x + 13, y + 13};
}

void BM_ThemeApi(benchmark::State& state) {
  Surface surface(kWidth, kHeight, 0xFFFFFFFFu);
  HDC dc = CreateSurfaceDC(&surface, POINT{0, 0}, nullptr);
  HTHEME header = OpenThemeData(nullptr, "Header");
  HTHEME button = OpenThemeData(nullptr, "Button");
  for (auto _ : state) {
    for (int i = 0; i < kHeaders; ++i) {
      RECT r{i * kHeaderW, 0, (i + 1) * kHeaderW, kHeaderH};
      DrawThemeBackground(header, dc, HP_HEADERITEM, i == 3 ? HIS_HOT : HIS_NORMAL, &r, nullptr);
    }
    for (int i = 0; i < kCols * kRows; ++i) {
      RECT r = CheckRect(i);
      DrawThemeBackground(button, dc, BP_CHECKBOX, i % 3 == 0 ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL, &r, nullptr);
    }
    benchmark::DoNotOptimize(surface.Bits());
  }
  CloseThemeData(header);
  CloseThemeData(button);
  DeleteDC(dc);
}
BENCHMARK(BM_ThemeApi)->Unit(benchmark::kMillisecond);

void BM_QStyleDirect(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
  const QPalette palette = style->standardPalette();
  for (auto _ : state) {
    QPainter p(&image);
    for (int i = 0; i < kHeaders; ++i) {
      QStyleOptionHeader h;
      h.rect = QRect(i * kHeaderW, 0, kHeaderW, kHeaderH);
      h.palette = palette;
      h.state = QStyle::State_Enabled | QStyle::State_Raised | (i == 3 ? QStyle::State_MouseOver : QStyle::State_None);
      h.orientation = Qt::Horizontal;
      h.position = QStyleOptionHeader::Middle;
      p.setClipRect(h.rect);
      style->drawControl(QStyle::CE_HeaderSection, &h, &p, nullptr);
    }
    for (int i = 0; i < kCols * kRows; ++i) {
      RECT r = CheckRect(i);
      QStyleOptionButton b;
      b.rect = QRect(r.left, r.top, 13, 13);
      b.palette = palette;
      b.state = QStyle::State_Enabled | QStyle::State_Raised | (i % 3 == 0 ? QStyle::State_On : QStyle::State_Off);
      p.setClipRect(b.rect);
      style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, &p, nullptr);
    }
    p.end();
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_QStyleDirect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InstallQtThemes();
  bench::Describe("themed header row and 200 check boxes", "BM_ThemeApi", "theme API", "BM_QStyleDirect", "QStyle direct");
  return bench::Main(argc, argv);
}

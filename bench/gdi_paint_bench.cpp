// A full repaint of a 1000 x 700 surface with 200 custom-drawn cells (FillRect, FrameRect,
// DrawText with an end ellipsis, the way the grid paints) through the gdi layer, against
// the same drawing done directly with QPainter on a QImage. Prints the ratio (ours / peer).
//
// Built with UTF-8 narrow literals (Qt's headers need it): GBK texts are made at run time.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/qt/qt_fonts.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/gdi/gdi.h"

namespace {

constexpr int kWidth = 1000, kHeight = 700, kCols = 10, kRows = 20;
constexpr int kCellW = kWidth / kCols, kCellH = 35;

const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> t;
    const char16_t* names[] = {u"张三", u"李四", u"王五", u"赵六", u"通讯录"};
    const char16_t* mails[] = {u"zhangsan@example.com", u"li.si@mail.example.cn", u"wangwu1987@example.org",
                               u"zhao@example.net", u"list-owner@example.com"};
    for (int i = 0; i < kCols * kRows; ++i) t.push_back(std::u16string(names[i % 5]) + u" " + mails[(i / 5) % 5]);
    return t;
  }();
  return texts;
}

void BM_GdiRepaint(benchmark::State& state) {
  Surface surface(kWidth, kHeight);
  HDC dc = CreateSurfaceDC(&surface, POINT{0, 0}, nullptr);
  LOGFONT lf;
  lf.lfHeight = -12;
  AnsiString face = WideToAnsi(u"宋体");
  face.copy(lf.lfFaceName, face.size());
  HFONT font = CreateFontIndirect(&lf);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  HBRUSH even = CreateSolidBrush(RGB(255, 255, 255)), odd = CreateSolidBrush(RGB(240, 244, 250));
  HBRUSH line = CreateSolidBrush(RGB(192, 192, 192));
  std::vector<AnsiString> texts;
  for (const auto& t : Texts()) texts.push_back(WideToAnsi(t));
  for (auto _ : state) {
    for (int i = 0; i < kCols * kRows; ++i) {
      RECT r{(i % kCols) * kCellW, (i / kCols) * kCellH, (i % kCols + 1) * kCellW, (i / kCols + 1) * kCellH};
      FillRect(dc, &r, (i / kCols) % 2 ? odd : even);
      FrameRect(dc, &r, line);
      RECT t{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
      DrawText(dc, texts[i].c_str(), static_cast<int>(texts[i].size()), &t,
               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    benchmark::DoNotOptimize(surface.Bits());
  }
  DeleteDC(dc);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(font), even, odd, line}) DeleteObject(o);
}
BENCHMARK(BM_GdiRepaint)->Unit(benchmark::kMillisecond);

void BM_QPainterRepaint(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(12);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  QFontMetrics fm(font);
  std::vector<QString> texts;
  for (const auto& t : Texts())
    texts.push_back(QString(reinterpret_cast<const QChar*>(t.data()), static_cast<qsizetype>(t.size())));
  const QColor even(255, 255, 255), odd(250, 244, 240), line(192, 192, 192), ink(0, 0, 0);
  for (auto _ : state) {
    QPainter p(&image);
    p.setFont(font);
    for (int i = 0; i < kCols * kRows; ++i) {
      QRect r((i % kCols) * kCellW, (i / kCols) * kCellH, kCellW, kCellH);
      p.fillRect(r, (i / kCols) % 2 ? odd : even);
      p.setPen(line);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      QRect t = r.adjusted(2, 1, -2, -1);
      p.setPen(ink);
      p.setClipRect(t);
      p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(texts[i], Qt::ElideRight, t.width()));
      p.setClipping(false);
    }
    p.end();
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_QPainterRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InstallQtFontEngine();
  bench::Describe("repaint of 200 cells", "BM_GdiRepaint", "gdi layer", "BM_QPainterRepaint", "QPainter");
  return bench::Main(argc, argv);
}

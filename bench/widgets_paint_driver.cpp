// The component set's repaint: a window of 30 gradient panels and 60 hot-track buttons,
// repainted through our window layer (messages, control painting, the gdi layer, on Qt's
// offscreen platform), against the same gradients, frames and captions drawn with QPainter
// directly on a QImage, in the same run. Two workloads: the classic look and the themed one
// (the buttons drawn by the theme). Prints each workload's median times and the ratio
// "ratio WORKLOAD: R" (QPainter time / our time; above 1 means we are faster), and last
// "ratio: R" for the worst workload. The two sides run alternately, so both see the same
// machine load.
//
// Built with UTF-8 narrow literals (Qt's headers need it): GBK captions are made at run time.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "widgets/button.h"
#include "widgets/panel.h"
#include "widgets/registration.h"

using namespace widgets;

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kPanels = 30, kButtons = 60;

// Panel i and button i in a grid over the window.
QRect PanelRect(int i) { return QRect((i % 6) * 130 + 5, (i / 6) * 60 + 5, 125, 55); }
QRect ButtonRect(int i) { return QRect((i % 10) * 78 + 5, 310 + (i / 10) * 45, 75, 25); }

// The median times of two pieces of work run alternately, after one unmeasured run of each:
// on a shared machine both then meet the same load, caches and clock, which running all of
// one before all of the other does not give.
std::pair<double, double> MedianMs(const std::function<void()>& first, const std::function<void()>& second,
                                   int runs) {
  auto timed = [](const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  first();
  second();
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(timed(first));
    b.push_back(timed(second));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return {a[a.size() / 2], b[b.size() / 2]};
}

std::unique_ptr<TForm> BuildWindow() {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, kWidth, kHeight);
  const AnsiString caption = WideToAnsi(u"导出");
  for (int i = 0; i < kPanels; ++i) {
    auto* p = new TRzPanel(form.get());
    p->SetParent(form.get());
    const QRect r = PanelRect(i);
    p->SetBounds(r.x(), r.y(), r.width(), r.height());
    p->SetVisualStyle(vsGradient);
    p->SetBorderOuter(fsGroove);
    p->SetGradientDirection(i % 2 ? gdVerticalCenter : gdHorizontalEnd);
  }
  for (int i = 0; i < kButtons; ++i) {
    auto* b = new TRzButton(form.get());
    b->SetParent(form.get());
    const QRect r = ButtonRect(i);
    b->SetBounds(r.x(), r.y(), r.width(), r.height());
    b->SetCaption(caption);
    b->SetHotTrack(true);
  }
  return form;
}

// The same picture with QPainter: gradient panels with a two-pixel etched frame, and buttons
// with their outer ring, inner frame, gradient face and caption.
void PaintWithQPainter(QImage& image, bool themed, const QFont& font) {
  QPainter p(&image);
  p.setFont(font);
  p.fillRect(image.rect(), QColor(212, 208, 200));
  for (int i = 0; i < kPanels; ++i) {
    const QRect r = PanelRect(i);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r.adjusted(0, 0, -2, -2));
    p.setPen(QColor(255, 255, 255));
    p.drawRect(r.adjusted(1, 1, -1, -1));
    QLinearGradient g(r.topLeft(), i % 2 ? r.topRight() : r.bottomLeft());
    g.setColorAt(0, Qt::white);
    g.setColorAt(i % 2 ? 0.5 : 1, QColor(212, 208, 200));
    if (i % 2) g.setColorAt(1, Qt::white);
    p.fillRect(r.adjusted(2, 2, -2, -2), g);
  }
  const QString caption = QString::fromUtf16(u"导出");
  for (int i = 0; i < kButtons; ++i) {
    const QRect r = ButtonRect(i);
    p.setPen(QColor(190, 186, 180));
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 2, 2);
    p.setPen(themed ? QColor(112, 112, 112) : QColor(64, 64, 64));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(236, 234, 230));
    g.setColorAt(1, QColor(200, 196, 188));
    p.fillRect(r.adjusted(2, 2, -2, -4), g);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, caption);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InstallQtBackend();
  RegisterWidgetClasses();
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(12);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  double worst = 1e9;
  for (bool themed : {false, true}) {
    SetThemesEnabled(themed);
    auto form = BuildWindow();
    form->Show();
    Application->ProcessMessages();
    HWND h = form->GetHandle();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const auto [ours, peer] = MedianMs(
        [h] {
          RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        },
        [&] { PaintWithQPainter(image, themed, font); }, runs);
    const char* name = themed ? "themed" : "classic";
    std::printf("%-8s vorlix %8.3f ms   qpainter %8.3f ms\n", name, ours, peer);
    const double ratio = ours > 0 ? peer / ours : 0;
    std::printf("ratio %s: %.2f\n", name, ratio);
    worst = std::min(worst, ratio);
    form->Hide();
  }
  SetThemesEnabled(true);
  std::printf("ratio: %.2f\n", worst);
  return 0;
}

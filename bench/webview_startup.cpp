// Start-up of a window showing a local page until the page's text has been read: Vorlix's
// form with its web view (the real engine over the window layer) against a bare
// QWebEngineView reading the same text, each in a process of its own.
//
//   webview_startup vorlix|peer PAGE   prints the milliseconds from entry to the text read
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "webview/embedded_wb.h"
#include "webview/ewb_settings.h"
#include "webview/qt/qt_browser_engine.h"
#include "webview/qt/qt_browser_services.h"

namespace {

using Clock = std::chrono::steady_clock;

int RunVorlix(const std::string& page) {
  // The program's start: the engine, the window system, the web view's services and module.
  InstallQtBrowserEngine();
  InstallQtBackend();
  InstallQtBrowserServices();
  InitializeWebViewModule();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(40, 40, 554, 449);
  auto* wb = new TEmbeddedWB(form.get());
  wb->SetParent(form.get());
  wb->SetAlign(alClient);
  form->Show();
  size_t length = 0;
  wb->OnDocumentComplete = [&](TObject*, TObject*, Variant&) { length = wb->GetDocumentSource().size(); };
  wb->Navigate(AnsiToWide("file://" + page));
  if (!wb->WaitWhileBusy(60000) || length == 0) return 1;
  return 0;
}

int RunPeer(const std::string& page, int argc, char** argv) {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  view.setGeometry(40, 40, 554, 449);
  view.show();
  int length = 0;
  QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) {
    view.page()->runJavaScript("document.documentElement.innerHTML", [&](const QVariant& v) {
      length = static_cast<int>(v.toString().size());
      app.quit();
    });
  });
  view.setUrl(QUrl::fromLocalFile(QString::fromStdString(page)));
  app.exec();
  return length > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = Clock::now();
  if (argc != 3) {
    std::fprintf(stderr, "usage: webview_startup vorlix|peer PAGE\n");
    return 2;
  }
  const int rc = std::strcmp(argv[1], "peer") == 0 ? RunPeer(argv[2], argc, argv) : RunVorlix(argv[2]);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("%.1f\n", ms);
  std::fflush(stdout);
  std::_Exit(rc);  // the measure ends here; the engine's teardown is not start-up
}

// The web view on Qt WebEngine: a local page loads inside a shown form, the document
// complete event comes once with the page's text ready, the text is the root element's
// content, and a form that grows on a marker (as the main window does) grows once; a
// missing page ends in an error; listed Ctrl shortcuts typed in the page are kept from it.
// Set VORLIX_GALLERY_DIR to also save a picture of the screen (under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/testing/scratch_dir.h"
#include "webview/embedded_wb.h"
#include "webview/qt/qt_browser_engine.h"

namespace {

class QtWebViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallQtBrowserEngine();
    InstallQtBackend();
  }
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 420, 200);
    wb = new TEmbeddedWB(form.get());  // owned by the form
    wb->SetParent(form.get());
    wb->SetAlign(alClient);
    form->Show();
  }
  void TearDown() override { form.reset(); }

  std::unique_ptr<TForm> form;
  TEmbeddedWB* wb = nullptr;
  uitest::ScratchDir dir;
};

TEST_F(QtWebViewTest, LocalPageCompletesOnceWithItsRootText) {
  const AnsiString path = dir / "top.html";
  std::ofstream(path) << "<!DOCTYPE html><html><head><title>t</title></head>"
                         "<body style='background:#cfe'><h1>Vorlix lower pane</h1><p>Marker: VORLIX-OK</p></body></html>";
  int completes = 0;
  AnsiString source;
  const Integer height = form->GetHeight();
  wb->OnDocumentComplete = [&](TObject*, TObject*, Variant&) {
    ++completes;
    source = wb->GetDocumentSource();
    // The main window's test: the marker, case ignored, grows the window by 130 pixels.
    AnsiString lower = source;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("vorlix-ok") != AnsiString::npos) form->SetHeight(form->GetHeight() + 130);
  };
  wb->Navigate(AnsiToWide("file://" + path));
  ASSERT_TRUE(wb->WaitWhileBusy(60000)) << "the page did not load";
  Application->ProcessMessages();
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(source.rfind("<head><title>t</title></head><body", 0), 0u) << source;
  EXPECT_NE(source.find("VORLIX-OK"), AnsiString::npos);
  EXPECT_EQ(source.substr(source.size() - 2), "\r\n");
  EXPECT_EQ(form->GetHeight(), height + 130);
  if (const char* gallery = std::getenv("VORLIX_GALLERY_DIR")) {
    // Let the window manager place the grown window and the page paint.
    for (int i = 0; i < 25; ++i) {
      Application->ProcessMessages();
      FlushWindowUpdates();
      CurrentBackend().ProcessEvents(20);
    }
    SaveWindowImage(form->GetHandle(), AnsiString(gallery) + "/webview_form.png");
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(gallery) + "/webview.png");
  }
}

TEST_F(QtWebViewTest, HtmlTextLoadsAndEmptyBeforeAnyDocument) {
  EXPECT_EQ(wb->GetDocumentSource(), "");
  TStringList lines;
  lines.Add("<html><body><b>text</b></body></html>");
  EXPECT_EQ(wb->LoadFromStrings(&lines), S_OK);
  ASSERT_TRUE(wb->WaitWhileBusy(60000));
  EXPECT_EQ(wb->GetDocumentSource(), "<head></head><body><b>text</b>\n</body>\r\n");
}

}  // namespace

namespace {

TEST_F(QtWebViewTest, MissingPageReportsAnErrorAndNoDocument) {
  int completes = 0, errors = 0;
  wb->OnDocumentComplete = [&](TObject*, TObject*, Variant&) { ++completes; };
  wb->OnNavigateError = [&](TObject*, TObject*, Variant&, Variant&, Variant&, bool&) { ++errors; };
  wb->Navigate(AnsiToWide("file://" + (dir / "missing.html")));
  ASSERT_TRUE(wb->WaitWhileBusy(60000)) << "a failed load must end the wait";
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(errors, 1);
}

}  // namespace

namespace {

// The page's view: the one widget of the engine, reached the way the window system does.
QWidget* PageInput() {
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->inherits("QWebEngineView") && w->isVisible() && w->focusProxy() != nullptr) return w->focusProxy();
  }
  return nullptr;
}

TEST_F(QtWebViewTest, CtrlShortcutsOfTheListNeverReachThePage) {
  TStringList lines;
  lines.Add("<html><body><input autofocus></body></html>");
  wb->LoadFromStrings(&lines);
  ASSERT_TRUE(wb->WaitWhileBusy(60000));
  QWidget* input = PageInput();
  ASSERT_NE(input, nullptr);
  std::string masked;
  wb->OnMaskedCtrlChar = [&](TObject*, char c) { masked += c; };
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool kept;  // the page never sees it
  } cases[] = {
      {Qt::Key_N, Qt::ControlModifier, true},
      {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, false},
      {Qt::Key_N, Qt::NoModifier, false},
      {Qt::Key_P, Qt::ControlModifier, false},
  };
  for (const Case& c : cases) {
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    const bool taken = QCoreApplication::sendEvent(input, &press);
    EXPECT_EQ(masked, c.kept ? "N" : "") << c.key << " " << c.mods;
    if (c.kept) {
      EXPECT_TRUE(taken);
    }
    masked.clear();
  }
}

}  // namespace

namespace {

// Whether a static object of the process was torn down: its destructor writes a line to the
// log, which is fully buffered so that only a flush at the end brings what was printed.
std::FILE* teardownLog = nullptr;
struct TTornDown {
  ~TTornDown() {
    if (teardownLog != nullptr) std::fputs("torn down\n", teardownLog);
  }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Leaving with the engine started ends the process at once: output flushed, the status
// kept, no static object torn down; without the engine the program leaves as usual.
TEST(LeaveWithBrowserEngine, EndsAStartedEngineProcessAtOnceWithItsOutputFlushed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  uitest::ScratchDir dir;
  // The child runs this body again from the start: it writes where its parent reads.
  if (std::getenv("VORLIX_LEAVE_LOG_DIR") == nullptr) setenv("VORLIX_LEAVE_LOG_DIR", dir.Path().c_str(), 1);
  const std::string base = std::getenv("VORLIX_LEAVE_LOG_DIR");
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "engine started" : "engine never started");
    const std::string log = base + (started ? "started.log" : "idle.log");
    EXPECT_EXIT(
        {
          static TTornDown tornDown;
          teardownLog = std::fopen(log.c_str(), "w");
          std::setvbuf(teardownLog, nullptr, _IOFBF, 1 << 16);
          if (started) {
            InstallQtBrowserEngine();
            InstallQtBackend();
            TForm form(nullptr);
            TEmbeddedWB* wb = new TEmbeddedWB(&form);
            wb->SetParent(&form);
            form.Show();
            Application->ProcessMessages();
          }
          std::fputs("printed\n", teardownLog);
          std::exit(LeaveWithBrowserEngine(3));
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadAll(log), started ? "printed\n" : "printed\ntorn down\n");
  }
  unsetenv("VORLIX_LEAVE_LOG_DIR");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return LeaveWithBrowserEngine(RUN_ALL_TESTS());
}

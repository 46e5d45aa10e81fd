// The Qt dialog service: filters converted for Qt, and message boxes (windows of our own
// layer) answered by keys from a timer while the box runs.
#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"

namespace {

TEST(QtDialogFilters, ClassicFiltersBecomeQtNameFilters) {
  // (UTF-8 literals here: this file is compiled without the GBK execution character set.)
  EXPECT_EQ(ClassicFilterToQt("Text|*.txt"), u"Text (*.txt)");
  EXPECT_EQ(ClassicFilterToQt("Lists|*.txt;*.csv|All|*.*"), u"Lists (*.txt *.csv);;All (*.*)");
  EXPECT_EQ(ClassicFilterToQt("Anything|"), u"Anything (*)");
  EXPECT_EQ(ClassicFilterToQt(""), u"");
  // Names that show their masks already show them once.
  EXPECT_EQ(ClassicFilterToQt("\xCE\xC4\xB1\xBE\xCE\xC4\xBC\xFE(*.txt)|*.txt"), u"\u6587\u672C\u6587\u4EF6(*.txt)");
  EXPECT_EQ(ClassicFilterToQt("Lists (*.txt;*.csv)|*.txt;*.csv"), u"Lists (*.txt *.csv)");
  EXPECT_EQ(ClassicFilterToQt("Old (*.doc)|*.txt"), u"Old (*.doc) (*.txt)");
}

// Acts on the message box (the active window) once its loop runs.
void OnBox(std::function<void(HWND)> act) {
  QTimer::singleShot(0, [act] { act(GetActiveWindow()); });
}

void Press(UINT vk) {
  InputKey(vk, true);
  InputKey(vk, false);
}

// The captions of the box's buttons, left to right, in UTF-8.
std::vector<std::string> ButtonCaptions(HWND box) {
  std::vector<std::string> out;
  EnumChildWindows(box, [&](HWND child) -> BOOL {
    out.push_back(AnsiToUtf8(GetWindowTextString(child)));
    return TRUE;
  });
  return out;
}

class QtDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallQtBackend(); }
  // A shown top-level window for dialogs to belong to.
  static HWND MakeOwner() {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProcHandle();
    wc.lpszClassName = "QtDialogOwner";
    RegisterClass(&wc);
    return CreateWindowEx(0, "QtDialogOwner", "owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 400, 300, nullptr, 0,
                          nullptr);
  }
};

TEST_F(QtDialogs, MessageBoxAndMessageDialogReturnTheButtonPressed) {
  auto service = CreateQtDialogService();
  OnBox([](HWND) {
    Press(VK_RIGHT);  // from Yes to No
    Press(VK_RETURN);
  });
  EXPECT_EQ(service->MessageBox(nullptr, "Continue?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  OnBox([](HWND) { Press(VK_ESCAPE); });  // closed without a button
  EXPECT_EQ(service->MessageBox(nullptr, "Done", "Info", MB_OK), IDOK);
  MessageDialogRequest r;
  r.Text = "Replace?";
  r.Caption = "Confirm";
  r.DlgType = 3;
  r.Buttons = (1u << 0) | (1u << 9) | (1u << 3);  // Yes, Yes to All, Cancel
  r.DefaultButton = 9;
  OnBox([](HWND) { Press(VK_RETURN); });
  EXPECT_EQ(service->MessageDialog(r), 10);
}

// Message boxes read as the system's own do ("确定", "取消", "是", "否") and their native
// window belongs to their owner's; message dialogs keep the class library's captions.
TEST_F(QtDialogs, MessageBoxesSpeakTheSystemsLanguageAndBelongToTheirOwner) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  struct Case {
    UINT type;
    std::vector<std::string> captions;  // UTF-8
  } cases[] = {
      {MB_OK, {"确定"}},
      {MB_OKCANCEL, {"确定", "取消"}},
      {MB_YESNO, {"是", "否"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    QWindow* parent = nullptr;
    OnBox([&](HWND box) {
      seen = ButtonCaptions(box);
      for (QWindow* w : QGuiApplication::allWindows()) {
        if (w->property(kHwndProperty).value<quintptr>() == reinterpret_cast<quintptr>(box)) parent = w->transientParent();
      }
      Press(VK_RETURN);
    });
    service->MessageBox(owner, "text", "caption", c.type);
    EXPECT_EQ(seen, c.captions);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->property(kHwndProperty).value<quintptr>(), reinterpret_cast<quintptr>(owner));
  }
  DestroyWindow(owner);
}

// The file dialogs belong to their owner's native window (the active window's when the
// request names none), so that a window manager keeps them above it.
TEST_F(QtDialogs, FileDialogsBelongToTheirOwner) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  SetActiveWindow(owner);
  for (HWND named : {owner, static_cast<HWND>(nullptr)}) {
    FileDialogRequest request;
    request.Owner = named;
    QWindow* parent = nullptr;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        parent = dialog->windowHandle()->transientParent();
        dialog->reject();
      }
    });
    std::vector<AnsiString> files;
    EXPECT_FALSE(service->OpenFileDialog(request, files));
    ASSERT_NE(parent, nullptr) << (named ? "named owner" : "active window");
    EXPECT_EQ(parent->property(kHwndProperty).value<quintptr>(), reinterpret_cast<quintptr>(owner));
  }
  DestroyWindow(owner);
}

}  // namespace

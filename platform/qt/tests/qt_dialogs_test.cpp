// The Qt dialog service: filters converted for Qt, and message boxes answered by pressing
// their buttons from a timer while the box runs.
#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_windows.h"

namespace {

TEST(QtDialogs, ClassicFiltersBecomeQtNameFilters) {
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

// Presses the button captioned text of the modal box once it shows.
void PressLater(const QString& text) {
  QTimer::singleShot(0, [text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == text) {
        b->click();
        return;
      }
    }
    box->reject();
  });
}

TEST(QtDialogs, MessageBoxAndMessageDialogReturnTheButtonPressed) {
  EnsureQtApplication();
  auto service = CreateQtDialogService();
  PressLater(QStringLiteral("否"));
  EXPECT_EQ(service->MessageBox(nullptr, "Continue?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  PressLater(QStringLiteral("none"));  // closed without a button
  EXPECT_EQ(service->MessageBox(nullptr, "Done", "Info", MB_OK), IDOK);
  MessageDialogRequest r;
  r.Text = "Replace?";
  r.Caption = "Confirm";
  r.DlgType = 3;
  r.Buttons = (1u << 0) | (1u << 9) | (1u << 3);  // Yes, Yes to All, Cancel
  PressLater(QStringLiteral("Yes to &All"));
  EXPECT_EQ(service->MessageDialog(r), 10);
}

// Message boxes read as the system's own do ("确定", "取消", "是", "否") and belong to their
// owner's native window; message dialogs keep the platform's English captions.
TEST(QtDialogs, MessageBoxesSpeakTheSystemsLanguageAndBelongToTheirOwner) {
  EnsureQtApplication();
  auto service = CreateQtDialogService();
  QWindow owner;
  const HWND hwnd = reinterpret_cast<HWND>(quintptr{0x1234});
  owner.setProperty(kHwndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
  owner.show();
  struct Case {
    UINT type;
    QStringList captions;
  } cases[] = {
      {MB_OK, {QStringLiteral("确定")}},
      {MB_OKCANCEL, {QStringLiteral("确定"), QStringLiteral("取消")}},
      {MB_YESNO, {QStringLiteral("是"), QStringLiteral("否")}},
  };
  for (const Case& c : cases) {
    QStringList seen;
    QWindow* parent = nullptr;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* b : box->buttons()) seen.push_back(b->text());
      parent = box->windowHandle()->transientParent();
      box->buttons().front()->click();
    });
    service->MessageBox(hwnd, "text", "caption", c.type);
    seen.sort();
    QStringList expected = c.captions;
    expected.sort();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(parent, &owner);
  }
}

}  // namespace

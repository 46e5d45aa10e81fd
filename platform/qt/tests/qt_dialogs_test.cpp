// The Qt dialog service: filters converted for Qt, and message boxes (windows of our own
// layer) answered by keys from a timer while the box runs.
#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMessageBox>
#include <QLabel>
#include <QCompleter>
#include <QLineEdit>
#include <QToolTip>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QAbstractItemView>
#include <QTreeView>
#include <QGuiApplication>
#include <QTimer>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <map>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_fonts.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/qt/qt_native_child.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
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
  static void SetUpTestSuite() {
    // The file dialogs keep their view, folders and history in the user's settings: the
    // tests keep theirs apart, so that neither changes what the other sees.
    QStandardPaths::setTestModeEnabled(true);
    InstallQtBackend();
  }
  // A shown top-level window for dialogs to belong to.
  static HWND MakeOwner(int x = 10, int y = 10) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProcHandle();
    wc.lpszClassName = "QtDialogOwner";
    RegisterClass(&wc);
    return CreateWindowEx(0, "QtDialogOwner", "owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, 400, 300, nullptr, 0,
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

// Message boxes read as the system's own do ("确定", "取消", "是(&Y)", "否(&N)") and their native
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
      {MB_YESNO, {"是(&Y)", "否(&N)"}},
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

// The visible file dialog the service shows, or nullptr.
QFileDialog* ShownFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (dialog != nullptr && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// The top-level window of ours whose native window holds the dialog's, or nullptr.
HWND FrameOf(QFileDialog* dialog) {
  QWindow* inner = dialog != nullptr ? dialog->windowHandle() : nullptr;
  QWindow* outer = inner != nullptr ? inner->parent() : nullptr;
  return outer != nullptr ? reinterpret_cast<HWND>(outer->property(kHwndProperty).value<quintptr>()) : nullptr;
}

// Types text and presses keys into a native window (by default whichever holds the
// keyboard focus), as the window system would.
void Type(const QString& text, QWindow* into = QGuiApplication::focusWindow()) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(into, &press);
  }
}
void Key(int key, QWindow* into = QGuiApplication::focusWindow()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(into, &press);
}

// The file dialogs are shown in a window of ours, owned by their owner's window (the active
// window's when the request names none), so that a window manager keeps them above it.
TEST_F(QtDialogs, FileDialogsBelongToTheirOwner) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  SetActiveWindow(owner);
  for (HWND named : {owner, static_cast<HWND>(nullptr)}) {
    FileDialogRequest request;
    request.Owner = named;
    HWND frame = nullptr, frameOwner = nullptr;
    QWindow* parent = nullptr;
    QTimer::singleShot(0, [&] {
      QFileDialog* dialog = ShownFileDialog();
      frame = FrameOf(dialog);
      frameOwner = GetWindow(frame, GW_OWNER);
      if (QWindow* outer = NativeWindowOf(frame)) parent = outer->transientParent();
      if (dialog != nullptr) dialog->reject();
    });
    std::vector<AnsiString> files;
    EXPECT_FALSE(service->OpenFileDialog(request, files));
    ASSERT_NE(frame, nullptr) << (named ? "named owner" : "active window");
    EXPECT_EQ(frameOwner, owner);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->property(kHwndProperty).value<quintptr>(), reinterpret_cast<quintptr>(owner));
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
  DestroyWindow(owner);
}

// The open dialog sits in our own frame, titled with the dialog's title, over the frame's
// client area, with the keyboard in its file name: a typed name and Enter choose that file
// (also when typed before the focus has passed from the frame's native window on to the
// dialog's, and a whole path typed before Qt has made the dialog its active window); Esc, or our caption's close button, choose nothing. The owner takes no input meanwhile.
TEST_F(QtDialogs, OpenDialogRunsInOurFrameWithTheKeyboardInside) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  SetActiveWindow(owner);
  const QString folder = QDir::temp().absoluteFilePath(QStringLiteral("vorlix_open_dialog_test"));
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile file(folder + QStringLiteral("/chosen.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  enum class Answer { Typed, TypedIntoFrame, PathTypedBeforeActivation, Escape, CloseButton };
  for (Answer answer :
       {Answer::Typed, Answer::TypedIntoFrame, Answer::PathTypedBeforeActivation, Answer::Escape, Answer::CloseButton}) {
    FileDialogRequest request;
    request.Owner = owner;
    request.InitialDir = folder.toStdString();
    request.Filter = "Text|*.txt|All|*";
    std::string caption, title;
    bool ownerEnabled = true, filled = false, stayedOpen = false;
    std::string openedInstead;
    QTimer::singleShot(0, [&] {
      QFileDialog* dialog = ShownFileDialog();
      HWND frame = FrameOf(dialog);
      if (frame == nullptr) {  // not in a frame of ours: the test fails instead of waiting
        if (dialog != nullptr) dialog->reject();
        return;
      }
      caption = AnsiToUtf8(GetWindowTextString(frame));
      title = dialog->windowTitle().toStdString();
      ownerEnabled = IsWindowEnabled(owner) != 0;
      // The dialog fills the frame's client area and follows its size.
      RECT client{};
      GetClientRect(frame, &client);
      RECT wr{};
      GetWindowRect(frame, &wr);
      SetWindowPos(frame, nullptr, 0, 0, wr.right - wr.left + 40, wr.bottom - wr.top + 30, SWP_NOMOVE | SWP_NOZORDER);
      // The answer once the resized frame has been shown again.
      QTimer::singleShot(100, [&, frame, dialog, client] {
        RECT larger{};
        GetClientRect(frame, &larger);
        filled = client.right > 0 && larger.right == client.right + 40 &&
                 dialog->size() == QSize(larger.right - larger.left, larger.bottom - larger.top);
        switch (answer) {
          case Answer::Typed:
            Type(QStringLiteral("chosen.txt"));
            Key(Qt::Key_Return);
            break;
          case Answer::TypedIntoFrame:
            Type(QStringLiteral("chosen.txt"), NativeWindowOf(frame));
            Key(Qt::Key_Return, NativeWindowOf(frame));
            break;
          case Answer::PathTypedBeforeActivation:
            // The manager has activated the frame; Qt has yet to make the dialog active.
            QApplication::setActiveWindow(nullptr);
            Type(folder + QStringLiteral("/chosen.txt"), NativeWindowOf(frame));
            Key(Qt::Key_Return, NativeWindowOf(frame));
            // Enter that opened a folder instead leaves the dialog up: close it, not hang.
            stayedOpen = dialog->isVisible();
            if (stayedOpen) {
              openedInstead = dialog->directory().absolutePath().toStdString();
              dialog->reject();
            }
            break;
          case Answer::Escape: Key(Qt::Key_Escape); break;
          case Answer::CloseButton: PostMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        }
      });
    });
    std::vector<AnsiString> files;
    const bool chosen = service->OpenFileDialog(request, files);
    EXPECT_EQ(caption, "打开");
    EXPECT_EQ(caption, title);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(filled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(stayedOpen) << "Enter opened " << openedInstead;
    if (answer == Answer::Typed || answer == Answer::TypedIntoFrame || answer == Answer::PathTypedBeforeActivation) {
      EXPECT_TRUE(chosen);
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(files[0], (folder + QStringLiteral("/chosen.txt")).toStdString());
    } else {
      EXPECT_FALSE(chosen) << static_cast<int>(answer);
    }
  }
  QDir(folder).removeRecursively();
  DestroyWindow(owner);
}

// Runs act once ready() holds, checking every 20 ms (the dialog's folder and its name
// completer fill in the background); after ten seconds it runs act anyway, and the
// test's own checks fail.
void When(std::function<bool()> ready, std::function<void()> act, int tries = 500) {
  if (ready() || tries == 0) {
    act();
    return;
  }
  QTimer::singleShot(20, [ready, act, tries] { When(ready, act, tries - 1); });
}

// The save dialog takes the name as typed: the first key replaces the name it proposes also
// when the focus came and went first and left that name unselected (the typed path went on
// after it), and also when the typed name is a prefix of names the folder holds, the name
// completer's list of them open when Return comes, and when the list has closed and the
// keys after, Return among them, still come to its window (as the window system sent them
// while the list held the keyboard).
TEST_F(QtDialogs, SaveDialogTakesTheNameAsTyped) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  SetActiveWindow(owner);
  const QString folder = QDir::temp().absoluteFilePath(QStringLiteral("vorlix_save_dialog_test"));
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/listing")));
  for (const char* name : {"list.txt", "list-old.txt"}) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char* what;
    bool unselect;      // the proposal left unselected before the first key
    const char* typed;  // after the folder and a slash
    bool completer;     // Return only once the completer's list is open
    const char* late;   // then typed, with Return, into the list's window once it has closed
  };
  for (const Case& c : {Case{"proposal selected", false, "out-new.txt", false, ""},
                        Case{"proposal unselected", true, "out-new.txt", false, ""},
                        Case{"prefix with suggestions, proposal unselected", true, "lis", true, ""},
                        Case{"keys for the closed list", false, "lis", true, "ting/out.txt"}}) {
    FileDialogRequest request;
    request.Owner = owner;
    request.InitialDir = folder.toStdString();
    request.FileName = "proposed-list.txt";
    request.Filter = "Text|*.txt|All|*";
    const QString typed = folder + QLatin1Char('/') + QLatin1String(c.typed) + QLatin1String(c.late);
    bool listOpen = false;
    QTimer::singleShot(0, [&] {
      QFileDialog* dialog = ShownFileDialog();
      QLineEdit* edit = dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
      if (edit == nullptr) {
        if (dialog != nullptr) dialog->reject();
        return;
      }
      auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      // The folder's names are in (the completer offers none before).
      auto ready = [edit, view] { return edit->hasFocus() && view->model()->rowCount(view->rootIndex()) >= 3; };
      When(ready, [&, dialog, edit] {
        if (c.unselect) edit->end(false);
        Type(folder + QLatin1Char('/') + QLatin1String(c.typed));
        QAbstractItemView* list = edit->completer() != nullptr ? edit->completer()->popup() : nullptr;
        When([&, list] { return !c.completer || (list != nullptr && list->isVisible()); }, [&, list, dialog] {
          listOpen = list != nullptr && list->isVisible();
          if (*c.late != 0 && listOpen) {
            QWindow* closed = list->windowHandle();
            list->hide();
            // Qt learns of the list's focus after it closed: the closed list is its active
            // window.
            QApplication::setActiveWindow(list);
            Type(QLatin1String(c.late), closed);
            Key(Qt::Key_Return, closed);
          } else {
            Key(Qt::Key_Return);
          }
          if (dialog->isVisible()) dialog->reject();  // a Return that did not take it fails, not hangs
        });
      });
    });
    AnsiString chosen;
    EXPECT_TRUE(service->SaveFileDialog(request, chosen)) << c.what;
    EXPECT_EQ(AnsiToUtf8(chosen), typed.toStdString()) << c.what;
    if (c.completer) {
      EXPECT_TRUE(listOpen) << c.what << ": the completer's list never opened";
    }
  }
  QDir(folder).removeRecursively();
  DestroyWindow(owner);
}

// The open dialog's file list speaks the program's language in the system's way (folders,
// text documents, other files by extension, sizes in KB, dates as numbers), each column wide
// enough for its text, all in the font our windows draw their dialogs' text with.
TEST_F(QtDialogs, TheFileListSpeaksOurLanguageInColumnsWideEnoughForTheirText) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  SetActiveWindow(owner);
  const QString folder = QDir::temp().absoluteFilePath(QStringLiteral("vorlix_file_list_test"));
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
  for (const char* name : {"list.txt", "data.csv"}) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a@b.c\n");
  }
  struct Row {
    QString size, type, date;
  };
  std::map<QString, Row> rows;
  QStringList titles;
  QFont dialogFont, listFont;
  std::vector<std::pair<int, int>> cramped;  // (column, row) whose text is wider than its column
  int tries = 0;
  std::function<void()> look = [&] {
    QFileDialog* dialog = ShownFileDialog();
    auto* view = dialog != nullptr ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
    const QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
    // The columns fit what the folder gives them once its entries are read.
    auto fitted = [&] {
      const QFontMetrics metrics(view->font());
      for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        for (int c = 1; c < 4; ++c)
          if (metrics.horizontalAdvance(model->index(r, c, view->rootIndex()).data().toString()) + 8 > view->header()->sectionSize(c))
            return false;
      return true;
    };
    if (model == nullptr || model->rowCount(view->rootIndex()) < 3 || !fitted()) {
      if (++tries < 200) {
        QTimer::singleShot(50, look);  // the list is read in the background
      } else if (dialog != nullptr) {
        dialog->reject();
      }
      return;
    }
    dialogFont = dialog->font();
    listFont = view->font();
    const QFontMetrics metrics(view->font());
    for (int c = 0; c < 4; ++c) titles << model->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
      auto text = [&](int c) { return model->index(r, c, view->rootIndex()).data().toString(); };
      rows[text(0)] = Row{text(1), text(2), text(3)};
      for (int c = 1; c < 4; ++c) {
        if (metrics.horizontalAdvance(text(c)) + 8 > view->header()->sectionSize(c)) cramped.emplace_back(c, r);
      }
    }
    dialog->reject();
  };
  QTimer::singleShot(0, look);
  FileDialogRequest request;
  request.Owner = owner;
  request.InitialDir = folder.toStdString();
  std::vector<AnsiString> files;
  service->OpenFileDialog(request, files);

  EXPECT_EQ(titles.join(QLatin1Char('|')).toStdString(), "名称|大小|类型|修改日期");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[QStringLiteral("sub")].type.toStdString(), "文件夹");
  EXPECT_EQ(rows[QStringLiteral("sub")].size.toStdString(), "");
  EXPECT_EQ(rows[QStringLiteral("list.txt")].type.toStdString(), "文本文档");
  EXPECT_EQ(rows[QStringLiteral("list.txt")].size.toStdString(), "1 KB");
  EXPECT_EQ(rows[QStringLiteral("data.csv")].type.toStdString(), "CSV 文件");
  const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}$"));
  for (const auto& [name, row] : rows) EXPECT_TRUE(date.match(row.date).hasMatch()) << row.date.toStdString();
  EXPECT_TRUE(cramped.empty()) << "column " << cramped.front().first << " of row " << cramped.front().second;
  LOGFONTW lf{};
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  const QFont ours = QtFontOf(lf);
  for (const QFont& f : {dialogFont, listFont}) {
    EXPECT_EQ(f.family(), ours.family());
    EXPECT_EQ(f.pixelSize(), ours.pixelSize());
    EXPECT_EQ(f.hintingPreference(), ours.hintingPreference());
  }
  QDir(folder).removeRecursively();
  DestroyWindow(owner);
}

// A long name gets the room it needs: the size and type columns are as wide as what the
// folder gives them (and their titles), and the frame widens until the name column shows
// the folder's longest name whole, once the folder has been read.
TEST_F(QtDialogs, TheNameColumnGetsTheRoomOfTheLongestName) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  SetActiveWindow(owner);
  const QString folder = QDir::temp().absoluteFilePath(QStringLiteral("vorlix_long_names_test"));
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString longName = QString(48, QLatin1Char('n')) + QStringLiteral(".txt");
  for (const QString& name : {longName, QStringLiteral("a.txt")}) {
    QFile file(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a@b.c\n");
  }
  int nameRoom = 0, nameText = 0, sizeColumn = 0, sizeText = 0, frameWidth = 0, startWidth = 0;
  int tries = 0;
  std::function<void()> look = [&] {
    QFileDialog* dialog = ShownFileDialog();
    auto* view = dialog != nullptr ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
    const QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
    HWND frame = FrameOf(dialog);
    RECT r{};
    if (frame != nullptr) GetWindowRect(frame, &r);
    if (startWidth == 0) startWidth = r.right - r.left;
    const QFontMetrics metrics(view != nullptr ? view->font() : QFont());
    nameText = metrics.horizontalAdvance(longName);
    const bool loaded = model != nullptr && model->rowCount(view->rootIndex()) == 2;
    if (!loaded || view->header()->sectionSize(0) < nameText) {
      if (++tries < 200) {
        QTimer::singleShot(50, look);  // the list is read in the background
        return;
      }
    }
    if (view != nullptr) {
      nameRoom = view->header()->sectionSize(0);
      sizeColumn = view->header()->sectionSize(1);
      sizeText = std::max(metrics.horizontalAdvance(QStringLiteral("1 KB")), metrics.horizontalAdvance(QString::fromUtf16(u"大小")));
    }
    frameWidth = r.right - r.left;
    if (dialog != nullptr) dialog->reject();
  };
  QTimer::singleShot(0, look);
  FileDialogRequest request;
  request.Owner = owner;
  request.InitialDir = folder.toStdString();
  std::vector<AnsiString> files;
  service->OpenFileDialog(request, files);
  EXPECT_GE(nameRoom, nameText) << "the longest name shows whole";
  EXPECT_GT(frameWidth, startWidth) << "the frame widened for it";
  EXPECT_LE(frameWidth, GetSystemMetrics(SM_CXSCREEN) * 9 / 10);
  EXPECT_EQ(sizeColumn, sizeText + 24) << "the size column takes no more than its texts need";
  QDir(folder).removeRecursively();
  DestroyWindow(owner);
}

// A folder of list files whose names are longer than the file list can show and differ only
// at their middle, where the list cuts them, and one short name.
struct LongNamesFolder {
  QString path;
  QString first, second;
  static constexpr const char16_t* kShort = u"short.txt";

  LongNamesFolder() {
    path = QDir::temp().absoluteFilePath(QStringLiteral("vorlix_cut_names_test"));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    const QString half = QString::fromUtf16(u"北京上海广州深圳杭州南京武汉成都重庆西安天津苏州邮件地址列表客户名单").repeated(2).left(39);
    first = half + QString::fromUtf16(u"甲") + half + QStringLiteral(".txt");
    second = half + QString::fromUtf16(u"乙") + half + QStringLiteral(".txt");
    for (const QString& name : {first, second, QString::fromUtf16(kShort)}) {
      QFile file(path + QLatin1Char('/') + name);
      if (file.open(QIODevice::WriteOnly)) file.write("a@b.c\n");
    }
  }
  ~LongNamesFolder() { QDir(path).removeRecursively(); }
};

// The text of the whole-name tip shown over the file list ("" when none is up).
QString NameTipText() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* tip = qobject_cast<QLabel*>(w);
    if (tip != nullptr && tip->isVisible() && tip->objectName() == QLatin1String("vorlix_name_tip")) return tip->text();
  }
  return QString();
}

// A name the list cuts shows whole in a tool tip where the pointer rests on it, in the open
// and in the save dialog, in the detail view (cut by its column) and in the list view (cut
// by the list's edge); a name shown whole gets none.
TEST_F(QtDialogs, ANameTheListCutsShowsWholeInItsToolTip) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  SetActiveWindow(owner);
  const LongNamesFolder folder;
  ASSERT_EQ(QDir(folder.path).entryList(QDir::Files).size(), 3);
  for (const bool save : {false, true}) {
    for (const QFileDialog::ViewMode mode : {QFileDialog::Detail, QFileDialog::List}) {
      std::map<QString, QString> tips;  // name -> the tool tip shown resting on it ("" none)
      int room = 0, longText = 0, tries = 0;
      std::function<void()> look = [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (dialog != nullptr) dialog->setViewMode(mode);
        auto* view = dialog != nullptr ? dialog->findChild<QAbstractItemView*>(
                                             mode == QFileDialog::Detail ? QStringLiteral("treeView") : QStringLiteral("listView"))
                                       : nullptr;
        const QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
        if (model == nullptr || model->rowCount(view->rootIndex()) < 3 || !view->isVisible()) {
          if (++tries < 200) {
            QTimer::singleShot(50, look);  // the list is read in the background
          } else if (dialog != nullptr) {
            dialog->reject();
          }
          return;
        }
        longText = QFontMetrics(view->font()).horizontalAdvance(folder.first);
        QToolTip::hideText();
        // The short name first, while no tip is up; then each long one.
        std::vector<QModelIndex> rows;
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) rows.push_back(model->index(r, 0, view->rootIndex()));
        std::stable_partition(rows.begin(), rows.end(), [](const QModelIndex& i) {
          return i.data().toString() == QString::fromUtf16(LongNamesFolder::kShort);
        });
        for (const QModelIndex& index : rows) {
          const QRect shown = view->visualRect(index);
          if (index.data().toString() == folder.first) room = std::min(shown.width(), view->viewport()->width() - shown.left());
          const QPoint at(shown.left() + 20, shown.center().y());
          QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
          QApplication::sendEvent(view->viewport(), &rest);
          tips[index.data().toString()] = NameTipText();
        }
        QToolTip::hideText();
        dialog->setViewMode(QFileDialog::Detail);  // the dialog keeps the view chosen for the next one
        dialog->reject();
      };
      QTimer::singleShot(0, look);
      FileDialogRequest request;
      request.Owner = owner;
      request.InitialDir = folder.path.toStdString();
      std::vector<AnsiString> files;
      AnsiString chosen;
      if (save) {
        service->SaveFileDialog(request, chosen);
      } else {
        service->OpenFileDialog(request, files);
      }
      SCOPED_TRACE(std::string(save ? "save dialog, " : "open dialog, ") + (mode == QFileDialog::Detail ? "detail view" : "list view"));
      ASSERT_EQ(tips.size(), 3u);
      ASSERT_LT(room, longText) << "the list cuts the long names";
      EXPECT_TRUE(tips[folder.first] == folder.first) << tips[folder.first].toStdString();
      EXPECT_TRUE(tips[folder.second] == folder.second) << tips[folder.second].toStdString();
      EXPECT_EQ(tips[QString::fromUtf16(LongNamesFolder::kShort)].toStdString(), "");
    }
  }
  DestroyWindow(owner);
}

// The tip of a cut name, opened by the pointer resting near the name's cut end, covers the
// name itself: on the name's own row (not over the next one), inside the dialog (not moved
// left of it as far as the screen's edge) and whole on the screen.
TEST_F(QtDialogs, ANameTipOpensOverTheNameInsideTheDialog) {
  auto service = CreateQtDialogService();
  // An owner right of the screen's left edge: its dialog is centred on it, away from there.
  HWND owner = MakeOwner(200, 60);
  ASSERT_NE(owner, nullptr);
  SetActiveWindow(owner);
  const QString path = QDir::temp().absoluteFilePath(QStringLiteral("vorlix_name_tip_test"));
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  const QString name =
      QString::fromUtf16(u"北京上海广州深圳杭州南京武汉成都重庆西安天津苏州邮件").repeated(2) + QStringLiteral(".txt");
  for (const QString& n : {name, QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
    QFile file(path + QLatin1Char('/') + n);
    if (file.open(QIODevice::WriteOnly)) file.write("a@b.c\n");
  }
  QRect tip, row, dialogArea, screen;
  QString text;
  int tries = 0;
  bool moved = false;
  std::function<void()> look = [&] {
    QFileDialog* dialog = ShownFileDialog();
    auto* view = dialog != nullptr ? dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView")) : nullptr;
    const QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
    QModelIndex index;
    for (int r = 0; model != nullptr && r < model->rowCount(view->rootIndex()); ++r) {
      const QModelIndex at = model->index(r, 0, view->rootIndex());
      if (at.data().toString() == name) index = at;
    }
    if (++tries > 400) {  // 20 s
      if (dialog != nullptr) dialog->reject();
      return;
    }
    if (!index.isValid() || !view->isVisible() || dialog->windowHandle() == nullptr) {
      QTimer::singleShot(50, look);
      return;
    }
    QWidget* viewport = view->viewport();
    const QRect shown = view->visualRect(index);
    if (!moved) {
      // The pointer comes to rest on the cut name, near the end of what is shown of it.
      const QPoint at(std::min(shown.right(), viewport->width() - 1) - 8, shown.center().y());
      // What the window system sends a list when the pointer rests on it.
      QHelpEvent rest(QEvent::ToolTip, at, viewport->mapToGlobal(at));
      QApplication::sendEvent(viewport, &rest);
      moved = true;
    }
    if (NameTipText().isEmpty()) {
      QTimer::singleShot(50, look);
      return;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String("vorlix_name_tip")) tip = w->frameGeometry();
    text = NameTipText();
    row = QRect(viewport->mapToGlobal(shown.topLeft()), shown.size());
    dialogArea = QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
    screen = dialog->screen()->availableGeometry();
    QToolTip::hideText();
    dialog->reject();
  };
  QTimer::singleShot(0, look);
  FileDialogRequest request;
  request.Owner = owner;
  request.InitialDir = path.toStdString();
  std::vector<AnsiString> files;
  service->OpenFileDialog(request, files);
  QDir(path).removeRecursively();
  DestroyWindow(owner);
  ASSERT_EQ(text, name) << "no tip of the whole name";
  ASSERT_FALSE(tip.isEmpty());
  ASSERT_GT(dialogArea.left(), screen.left()) << "the dialog sits at the screen's edge";
  EXPECT_GE(tip.left(), dialogArea.left()) << "the tip opens left of the dialog";
  EXPECT_LE(tip.right(), screen.right()) << "the tip runs off the screen";
  EXPECT_TRUE(tip.top() <= row.center().y() && row.center().y() <= tip.bottom()) << "the tip is not on the name's row";
  EXPECT_LT(tip.center().y(), row.bottom() + 1) << "the tip sits over the next row";
}

// The boxes the file dialogs show themselves (a name that is not there, a file to be
// replaced) belong to the dialog's frame, and the program prints nothing about them.
TEST_F(QtDialogs, TheFileDialogsOwnBoxesBelongToTheirFrame) {
  auto service = CreateQtDialogService();
  HWND owner = MakeOwner();
  SetActiveWindow(owner);
  const LongNamesFolder folder;
  static QStringList printed;
  printed.clear();
  // (The offscreen platform notes what it cannot do for a window; no display prints them.)
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    if (!m.startsWith(QLatin1String("This plugin does not support"))) printed << m;
  });
  struct Case {
    bool save;
    QString typed;
  } cases[] = {{false, QStringLiteral("missing.txt")}, {true, QString::fromUtf16(LongNamesFolder::kShort)}};
  for (const Case& c : cases) {
    QString boxText;
    QWindow *boxParent = nullptr, *frameWindow = nullptr;
    QTimer::singleShot(0, [&] {
      QFileDialog* dialog = ShownFileDialog();
      HWND frame = FrameOf(dialog);
      if (frame == nullptr) {
        if (dialog != nullptr) dialog->reject();
        return;
      }
      frameWindow = NativeWindowOf(frame);
      // The box runs its own loop inside the Enter below.
      QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* box = qobject_cast<QMessageBox*>(w);
          if (box == nullptr || !box->isVisible()) continue;
          boxText = box->text();
          boxParent = box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr;
          box->reject();
        }
      });
      Type(c.typed, frameWindow);
      Key(Qt::Key_Return, frameWindow);
      if (dialog->isVisible()) dialog->reject();
    });
    FileDialogRequest request;
    request.Owner = owner;
    request.InitialDir = folder.path.toStdString();
    request.OverwritePrompt = true;
    std::vector<AnsiString> files;
    AnsiString chosen;
    if (c.save) {
      service->SaveFileDialog(request, chosen);
    } else {
      service->OpenFileDialog(request, files);
    }
    SCOPED_TRACE(c.typed.toStdString());
    EXPECT_TRUE(boxText.contains(c.typed)) << boxText.toStdString();
    ASSERT_NE(frameWindow, nullptr);
    EXPECT_EQ(boxParent, frameWindow);
  }
  qInstallMessageHandler(before);
  EXPECT_EQ(printed.join(QLatin1Char('\n')).toStdString(), "");
  DestroyWindow(owner);
}

}  // namespace


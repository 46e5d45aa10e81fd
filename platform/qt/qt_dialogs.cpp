#include "platform/qt/qt_dialogs.h"

#include <QColor>
#include <QFileDialog>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <vector>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_native_child.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/native/message_box.h"
#include "platform/ui/window/input.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/window/window.h"

namespace {

QString ToQ(const AnsiString& s) {
  const WideString w = AnsiToWide(s);
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

AnsiString FromQ(const QString& s) { return WideToAnsi(s.toStdU16String()); }

// Message-box button ids and message-dialog results share their numbers (IDYES == mrYes).
constexpr int kResultAll = 8;
constexpr int kResultNoToAll = 9;
constexpr int kResultYesToAll = 10;

// The buttons of a message dialog, in TMsgDlgBtn order, with the class library's own
// captions (a Help button has no help to show here and is left out).
const MessageBoxButton kDialogButtons[] = {
    {"&Yes", IDYES},          {"&No", IDNO},         {"OK", IDOK},
    {"Cancel", IDCANCEL},     {"&Abort", IDABORT},   {"&Retry", IDRETRY},
    {"&Ignore", IDIGNORE},    {"&All", kResultAll},  {"N&o to All", kResultNoToAll},
    {"Yes to &All", kResultYesToAll},
};

// The message dialog as a message box of our own.
MessageBoxContent MessageDialogContent(const MessageDialogRequest& request) {
  static constexpr MessageBoxIcon kIcons[] = {MessageBoxIcon::Warning, MessageBoxIcon::Error, MessageBoxIcon::Information,
                                              MessageBoxIcon::Question, MessageBoxIcon::None};
  MessageBoxContent content;
  content.owner = request.Owner;
  content.text = request.Text;
  content.caption = request.Caption;
  content.icon = request.DlgType >= 0 && request.DlgType < 5 ? kIcons[request.DlgType] : MessageBoxIcon::None;
  for (int i = 0; i < static_cast<int>(std::size(kDialogButtons)); ++i) {
    if (!(request.Buttons & (1u << i))) continue;
    if (i == request.DefaultButton) content.defaultIndex = static_cast<int>(content.buttons.size());
    content.buttons.push_back(kDialogButtons[i]);
  }
  if (content.buttons.empty()) content.buttons.push_back(kDialogButtons[2]);
  content.cancelResult = IDCANCEL;
  content.pos = request.Pos;
  return content;
}

class QtDialogService final : public DialogService {
 public:
  // Message boxes and dialogs are windows of our own layer, like the rest of the program.
  int MessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) override {
    return ShowMessageBox(owner, text, caption, type);
  }

  int MessageDialog(const MessageDialogRequest& request) override { return RunMessageBox(MessageDialogContent(request)); }

  AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder) override {
    EnsureQtApplication();
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, ToQ(title), ToQ(initialFolder));
    return FromQ(chosen);
  }

  bool OpenFileDialog(const FileDialogRequest& request, std::vector<AnsiString>& files) override {
    QFileDialog dialog;
    Prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return false;
    files.clear();
    for (const QString& f : dialog.selectedFiles()) files.push_back(FromQ(f));
    return !files.empty();
  }

  bool SaveFileDialog(const FileDialogRequest& request, AnsiString& fileName) override {
    QFileDialog dialog;
    Prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FromQ(dialog.selectedFiles().front());
    return true;
  }

 private:
  // The file dialogs are Qt's widgets drawn like our own windows: the style our themed
  // controls are drawn with, the system colours of our classic table and the face our
  // Chinese text is shown in, at the size of the program's dialog font.
  static void Dress(QWidget& dialog) {
    static QStyle* const style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style != nullptr) dialog.setStyle(style);
    auto colour = [](int index) {
      const COLORREF c = GetSysColor(index);
      return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    QPalette p = dialog.palette();
    p.setColor(QPalette::Window, colour(COLOR_BTNFACE));
    p.setColor(QPalette::Button, colour(COLOR_BTNFACE));
    p.setColor(QPalette::WindowText, colour(COLOR_BTNTEXT));
    p.setColor(QPalette::ButtonText, colour(COLOR_BTNTEXT));
    p.setColor(QPalette::Base, colour(COLOR_WINDOW));
    p.setColor(QPalette::Text, colour(COLOR_WINDOWTEXT));
    p.setColor(QPalette::Highlight, colour(COLOR_HIGHLIGHT));
    p.setColor(QPalette::HighlightedText, colour(COLOR_HIGHLIGHTTEXT));
    dialog.setPalette(p);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    dialog.setFont(font);
  }

  static void Prepare(QFileDialog& dialog, const FileDialogRequest& request) {
    EnsureQtApplication();
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    Dress(dialog);
    // The dialog is its owner's (the active window's when none is named): the window
    // manager keeps it above that window and treats it as that window's dialog (exec makes
    // it modal).
    const HWND owner = request.Owner != nullptr ? GetAncestor(request.Owner, GA_ROOT) : GetActiveWindow();
    if (QWindow* parent = NativeWindowOf(owner)) {
      dialog.winId();
      if (QWindow* own = dialog.windowHandle()) own->setTransientParent(parent);
    }
    if (!request.Title.empty()) dialog.setWindowTitle(ToQ(request.Title));
    if (!request.InitialDir.empty()) dialog.setDirectory(ToQ(request.InitialDir));
    const std::u16string filters = ClassicFilterToQt(request.Filter);
    if (!filters.empty()) {
      const QStringList list =
          QString::fromUtf16(filters.data(), static_cast<qsizetype>(filters.size())).split(QStringLiteral(";;"));
      dialog.setNameFilters(list);
      if (request.FilterIndex >= 1 && request.FilterIndex <= list.size()) dialog.selectNameFilter(list[request.FilterIndex - 1]);
    }
    if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(ToQ(request.DefaultExt));
    if (!request.FileName.empty()) dialog.selectFile(ToQ(request.FileName));
  }
};

}  // namespace

std::u16string ClassicFilterToQt(const AnsiString& filter) {
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
    if (bar == AnsiString::npos) break;
    start = bar + 1;
  }
  std::u16string out;
  for (std::size_t i = 0; i + 1 <= parts.size(); i += 2) {
    if (parts[i].empty() && (i + 1 >= parts.size() || parts[i + 1].empty())) continue;
    AnsiString masks = i + 1 < parts.size() ? parts[i + 1] : AnsiString();
    for (char& c : masks) {
      if (c == ';') c = ' ';
    }
    if (masks.empty()) masks.assign(1, '*');
    // A name that already ends in its masks ("Text (*.txt)") shows them once.
    AnsiString name = parts[i];
    bool shownInName = false;
    const std::size_t open = name.rfind('(');
    if (!name.empty() && name.back() == ')' && open != AnsiString::npos) {
      AnsiString shown = name.substr(open + 1, name.size() - open - 2);
      for (char& c : shown) {
        if (c == ';') c = ' ';
      }
      shownInName = shown == masks;
      if (shownInName) name.erase(open);
    }
    if (!out.empty()) out += u";;";
    out += AnsiToWide(name);
    out += shownInName ? u"(" : u" (";
    out += AnsiToWide(masks);
    out += u")";
  }
  return out;
}

std::unique_ptr<DialogService> CreateQtDialogService() { return std::make_unique<QtDialogService>(); }

void InstallQtDialogs() {
  EnsureQtApplication();
  InstallDialogService(CreateQtDialogService());
}

#include "platform/qt/qt_dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <vector>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/window/input.h"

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

struct ButtonDef {
  const char* caption;
  int result;
  QMessageBox::ButtonRole role;
};

// The buttons of a message box, in the system's language (Chinese), in kDialogButtons order;
// message dialogs keep the platform's own English captions.
constexpr const char* kSystemButtonCaptions[] = {"是", "否", "确定", "取消", "中止", "重试", "忽略"};

// The buttons of a message dialog, in TMsgDlgBtn order.
constexpr ButtonDef kDialogButtons[] = {
    {"&Yes", IDYES, QMessageBox::YesRole},
    {"&No", IDNO, QMessageBox::NoRole},
    {"OK", IDOK, QMessageBox::AcceptRole},
    {"Cancel", IDCANCEL, QMessageBox::RejectRole},
    {"&Abort", IDABORT, QMessageBox::RejectRole},
    {"&Retry", IDRETRY, QMessageBox::AcceptRole},
    {"&Ignore", IDIGNORE, QMessageBox::AcceptRole},
    {"&All", kResultAll, QMessageBox::AcceptRole},
    {"N&o to All", kResultNoToAll, QMessageBox::NoRole},
    {"Yes to &All", kResultYesToAll, QMessageBox::YesRole},
    {"&Help", 0, QMessageBox::HelpRole},
};

QMessageBox::Icon IconOfMessageBox(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The native window of owner (or of the active window when owner is null), if any.
QWindow* NativeWindowOf(HWND owner) {
  if (owner == nullptr) owner = GetActiveWindow();
  if (owner == nullptr) return nullptr;
  const QVariant wanted = QVariant::fromValue(reinterpret_cast<quintptr>(owner));
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (w->property(kHwndProperty) == wanted) return w;
  }
  return nullptr;
}

// Runs box with the given buttons (bit per kDialogButtons entry); returns the result of the
// button pressed, or cancelResult when the box was closed otherwise. With systemCaptions
// the buttons read as the system's own boxes do.
int RunBox(QMessageBox& box, UINT buttons, int defaultIndex, int cancelResult, bool systemCaptions = false) {
  std::vector<std::pair<QAbstractButton*, int>> made;
  for (int i = 0; i < static_cast<int>(std::size(kDialogButtons)); ++i) {
    if (!(buttons & (1u << i))) continue;
    const ButtonDef& def = kDialogButtons[i];
    const bool system = systemCaptions && i < static_cast<int>(std::size(kSystemButtonCaptions));
    QPushButton* b = box.addButton(QString::fromUtf8(system ? kSystemButtonCaptions[i] : def.caption), def.role);
    made.emplace_back(b, def.result);
    if (i == defaultIndex) box.setDefaultButton(b);
    if (def.result == cancelResult) box.setEscapeButton(b);
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (auto& [b, result] : made) {
    if (b == clicked) return result;
  }
  return cancelResult;
}

class QtDialogService final : public DialogService {
 public:
  int MessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) override {
    EnsureQtApplication();
    QMessageBox box(IconOfMessageBox(type), ToQ(caption), ToQ(text));
    if (QWindow* parent = NativeWindowOf(owner)) {
      box.winId();
      box.windowHandle()->setTransientParent(parent);
    }
    UINT buttons = 0;
    auto bit = [](int index) { return 1u << index; };  // kDialogButtons index
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL: buttons = bit(2) | bit(3); break;
      case MB_ABORTRETRYIGNORE: buttons = bit(4) | bit(5) | bit(6); break;
      case MB_YESNOCANCEL: buttons = bit(0) | bit(1) | bit(3); break;
      case MB_YESNO: buttons = bit(0) | bit(1); break;
      case MB_RETRYCANCEL: buttons = bit(5) | bit(3); break;
      default: buttons = bit(2); break;
    }
    const bool onlyOk = buttons == bit(2);
    int first = 0;
    while (!(buttons & (1u << first))) ++first;
    // Closing a box counts as Cancel, or as OK when OK is its only button; a box of Yes
    // and No alone cannot be closed otherwise, so closing it answers No.
    const int cancel = onlyOk ? IDOK : (buttons & bit(3)) ? IDCANCEL : (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    return RunBox(box, buttons, first, cancel, true);
  }

  int MessageDialog(const MessageDialogRequest& request) override {
    EnsureQtApplication();
    static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                                   QMessageBox::Question, QMessageBox::NoIcon};
    const QMessageBox::Icon icon = request.DlgType >= 0 && request.DlgType < 5 ? kIcons[request.DlgType] : QMessageBox::NoIcon;
    QMessageBox box(icon, ToQ(request.Caption), ToQ(request.Text));
    if (request.Pos.x >= 0 && request.Pos.y >= 0) box.move(request.Pos.x, request.Pos.y);
    return RunBox(box, request.Buttons, request.DefaultButton, IDCANCEL);
  }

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
  static void Prepare(QFileDialog& dialog, const FileDialogRequest& request) {
    EnsureQtApplication();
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

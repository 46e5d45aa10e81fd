#include "platform/ui/window/dialog_service.h"

namespace {

constexpr const char* kNotAvailable = "Dialogs are not available: %s";

// The service in place until the window system installs its own.
class UnavailableDialogService : public DialogService {
 public:
  int MessageBox(HWND, const AnsiString& text, const AnsiString&, UINT) override {
    throw EDialogUnavailable(kNotAvailable, {text});
  }
  AnsiString BrowseForFolder(const AnsiString& title, const AnsiString&) override {
    throw EDialogUnavailable(kNotAvailable, {title});
  }
  bool OpenFileDialog(const FileDialogRequest& request, std::vector<AnsiString>&) override {
    throw EDialogUnavailable(kNotAvailable, {request.Title});
  }
  bool SaveFileDialog(const FileDialogRequest& request, AnsiString&) override {
    throw EDialogUnavailable(kNotAvailable, {request.Title});
  }
};

std::unique_ptr<DialogService>& InstalledDialogService() {
  static std::unique_ptr<DialogService> service;
  return service;
}

}  // namespace

std::unique_ptr<DialogService> InstallDialogService(std::unique_ptr<DialogService> service) {
  std::unique_ptr<DialogService> previous = std::move(InstalledDialogService());
  InstalledDialogService() = std::move(service);
  return previous;
}

DialogService& CurrentDialogService() {
  static UnavailableDialogService fallback;
  if (InstalledDialogService()) return *InstalledDialogService();
  return fallback;
}

// ---- DialogService -----------------------------------------------------------------------

// The message-box button set and icon closest to a message dialog's. Bits follow
// TMsgDlgBtn: mbYes 0, mbNo 1, mbOK 2, mbCancel 3, mbAbort 4, mbRetry 5, mbIgnore 6.
int DialogService::MessageDialog(const MessageDialogRequest& request) {
  auto has = [&](int bit) { return (request.Buttons & (1u << bit)) != 0; };
  UINT type = MB_OK;
  if (has(0) && has(1) && has(3))
    type = MB_YESNOCANCEL;
  else if (has(0) || has(1))
    type = MB_YESNO;
  else if (has(4) || has(6))
    type = MB_ABORTRETRYIGNORE;
  else if (has(5))
    type = MB_RETRYCANCEL;
  else if (has(2) && has(3))
    type = MB_OKCANCEL;
  static constexpr UINT kIcons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
  if (request.DlgType >= 0 && request.DlgType < 5) type |= kIcons[request.DlgType];
  return MessageBox(request.Owner, request.Text, request.Caption, type);
}

// ---- ScriptedDialogService ---------------------------------------------------------------

int ScriptedDialogService::MessageBox(HWND, const AnsiString& text, const AnsiString& caption, UINT type) {
  requests_.push_back({Request::kMessageBox, text, caption, type, {}, {}});
  if (buttons_.empty()) throw EDialogUnavailable(kNotAvailable, {text});
  const int button = buttons_.front();
  buttons_.pop_front();
  return button;
}

int ScriptedDialogService::MessageDialog(const MessageDialogRequest& request) {
  requests_.push_back({Request::kMessageDialog, request.Text, request.Caption, 0, {}, request});
  if (buttons_.empty()) throw EDialogUnavailable(kNotAvailable, {request.Text});
  const int button = buttons_.front();
  buttons_.pop_front();
  return button;
}

AnsiString ScriptedDialogService::BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder) {
  requests_.push_back({Request::kBrowseForFolder, title, initialFolder, 0, {}, {}});
  if (folders_.empty()) throw EDialogUnavailable(kNotAvailable, {title});
  AnsiString folder = std::move(folders_.front());
  folders_.pop_front();
  return folder;
}

bool ScriptedDialogService::OpenFileDialog(const FileDialogRequest& request, std::vector<AnsiString>& files) {
  requests_.push_back({Request::kOpenFile, request.Title, {}, 0, request, {}});
  if (files_.empty()) throw EDialogUnavailable(kNotAvailable, {request.Title});
  std::vector<AnsiString> answer = std::move(files_.front());
  files_.pop_front();
  if (answer.empty()) return false;
  if (!request.MultiSelect) answer.resize(1);
  files = std::move(answer);
  return true;
}

bool ScriptedDialogService::SaveFileDialog(const FileDialogRequest& request, AnsiString& fileName) {
  requests_.push_back({Request::kSaveFile, request.Title, {}, 0, request, {}});
  if (files_.empty()) throw EDialogUnavailable(kNotAvailable, {request.Title});
  std::vector<AnsiString> answer = std::move(files_.front());
  files_.pop_front();
  if (answer.empty()) return false;
  fileName = std::move(answer.front());
  return true;
}

#include "platform/ui/dialog_service.h"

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

std::unique_ptr<DialogService>& Installed() {
  static std::unique_ptr<DialogService> service;
  return service;
}

}  // namespace

std::unique_ptr<DialogService> InstallDialogService(std::unique_ptr<DialogService> service) {
  std::unique_ptr<DialogService> previous = std::move(Installed());
  Installed() = std::move(service);
  return previous;
}

DialogService& CurrentDialogService() {
  static UnavailableDialogService fallback;
  if (Installed()) return *Installed();
  return fallback;
}

// ---- ScriptedDialogService ---------------------------------------------------------------

int ScriptedDialogService::MessageBox(HWND, const AnsiString& text, const AnsiString& caption, UINT type) {
  requests_.push_back({Request::kMessageBox, text, caption, type, {}});
  if (buttons_.empty()) throw EDialogUnavailable(kNotAvailable, {text});
  const int button = buttons_.front();
  buttons_.pop_front();
  return button;
}

AnsiString ScriptedDialogService::BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder) {
  requests_.push_back({Request::kBrowseForFolder, title, initialFolder, 0, {}});
  if (folders_.empty()) throw EDialogUnavailable(kNotAvailable, {title});
  AnsiString folder = std::move(folders_.front());
  folders_.pop_front();
  return folder;
}

bool ScriptedDialogService::OpenFileDialog(const FileDialogRequest& request, std::vector<AnsiString>& files) {
  requests_.push_back({Request::kOpenFile, request.Title, {}, 0, request});
  if (files_.empty()) throw EDialogUnavailable(kNotAvailable, {request.Title});
  std::vector<AnsiString> answer = std::move(files_.front());
  files_.pop_front();
  if (answer.empty()) return false;
  if (!request.MultiSelect) answer.resize(1);
  files = std::move(answer);
  return true;
}

bool ScriptedDialogService::SaveFileDialog(const FileDialogRequest& request, AnsiString& fileName) {
  requests_.push_back({Request::kSaveFile, request.Title, {}, 0, request});
  if (files_.empty()) throw EDialogUnavailable(kNotAvailable, {request.Title});
  std::vector<AnsiString> answer = std::move(files_.front());
  files_.pop_front();
  if (answer.empty()) return false;
  fileName = std::move(answer.front());
  return true;
}

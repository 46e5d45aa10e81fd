#include "dbengine/ui/engine_window_forms.h"

#include "dbengine/foundation/engine_windows.h"
#include "dbengine/ui/pass_dialog.h"
#include "dbengine/ui/wait_form.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/progress_bar.h"

namespace {

// One wait: the form lives from StartWaiting to StopWaiting and then frees itself.
class WaitWindow final : public TABSWaitWindow {
 public:
  ~WaitWindow() override { StopWaiting(); }
  void StartWaiting(const AnsiString& message) override {
    if (form_ == nullptr) {
      form_ = new TfrmWait(nullptr);  // frees itself when StopWaiting closes it
      try {
        form_->InitForm();
      } catch (...) {
        delete form_;
        form_ = nullptr;
        throw;
      }
    }
    form_->GetProgressBar()->SetPosition(0);
    form_->StartWaiting(message);
  }
  void SetProgress(Integer position) override {
    if (form_ == nullptr) return;
    form_->GetProgressBar()->SetPosition(position);
    Application->ProcessMessages();
    form_->CheckRestored();
  }
  bool GetAborted() const override { return form_ != nullptr && form_->GetAborted(); }
  void StopWaiting() override {
    if (form_ == nullptr) return;
    form_->StopWaiting();
    form_ = nullptr;
  }

 private:
  TfrmWait* form_ = nullptr;  // the window while waiting
};

class FormWindows final : public TABSEngineWindows {
 public:
  std::unique_ptr<TABSWaitWindow> CreateWaitWindow() override { return std::make_unique<WaitWindow>(); }
  bool ShowPassDialog(const AnsiString& databaseName, AnsiString& password) override {
    return ::ShowPassDialog(password, databaseName);
  }
};

}  // namespace

void InstallEngineWindowForms() { InstallEngineWindows(std::make_unique<FormWindows>()); }

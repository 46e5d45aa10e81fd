#include "dbengine/ui/wait_form.h"

#include "dbengine/ui/pass_dialog.h"
#include "platform/classes/class_registry.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"

void RegisterEngineFormClasses() {
  static const bool done = [] {
    RegisterStandardClasses();
    RegisterClass<TfrmWait>("TfrmWait")
        .Method("FormShow", &TfrmWait::FormShow)
        .Method("FormHide", &TfrmWait::FormHide)
        .Method("FormClose", &TfrmWait::FormClose)
        .Method("btnCancelClick", &TfrmWait::btnCancelClick)
        .Method("btnBgModeClick", &TfrmWait::btnBgModeClick)
        .Method("ShowFormOnTimer", &TfrmWait::ShowFormOnTimer);
    RegisterClass<TABSPassDialog>("TABSPassDialog").Method("cbOkClick", &TABSPassDialog::cbOkClick);
    return true;
  }();
  (void)done;
}

namespace {

TCustomForm* MainForm() { return Application != nullptr ? Application->GetMainForm() : nullptr; }

}  // namespace

TfrmWait::TfrmWait(TComponent* owner) : TForm(owner) { RegisterEngineFormClasses(); }

TfrmWait::~TfrmWait() { DoDestroy(); }

template <class T>
T* TfrmWait::Find(const char* name) {
  T* control = dynamic_cast<T*>(FindComponent(name));
  if (control == nullptr) throw EComponentError(AnsiString("The wait window has no ") + name);
  return control;
}

TProgressBar* TfrmWait::GetProgressBar() { return Find<TProgressBar>("pb"); }

void TfrmWait::StartWaiting(const AnsiString& message) {
  Find<TLabel>("lMessage")->SetCaption(message);
  aborted_ = false;
  SetActiveControl(Find<TButton>("btnCancel"));
  inBackground_ = false;
  shown_ = false;
  finished_ = false;
  Find<TTimer>("ShowTimer")->SetEnabled(true);
}

void TfrmWait::ShowFormOnTimer(TObject*) {
  Find<TTimer>("ShowTimer")->SetEnabled(false);
  if (!finished_ && GetProgressBar()->GetPosition() <= 50) Show();
  Application->ProcessMessages();
}

void TfrmWait::FormShow(TObject*) {
  Find<TTimer>("ShowTimer")->SetEnabled(false);
  activeWindow_ = GetActiveWindow();
  HWND self = GetHandle();
  disabledWindows_.clear();
  EnumWindows([&](HWND w) -> BOOL {
    if (w != self && IsWindowEnabled(w)) disabledWindows_.push_back(w);
    return TRUE;
  });
  for (HWND w : disabledWindows_) EnableWindow(w, FALSE);
  shown_ = true;
}

void TfrmWait::FormHide(TObject*) {
  Find<TTimer>("ShowTimer")->SetEnabled(false);
  if (!shown_) return;
  for (HWND w : disabledWindows_)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  disabledWindows_.clear();
  if (activeWindow_ != nullptr && IsWindow(activeWindow_)) SetActiveWindow(activeWindow_);
  shown_ = false;
}

void TfrmWait::FormClose(TObject*, TCloseAction& action) { action = caFree; }

// Closing frees the window; a close from the desktop mid-operation would free it under the
// operation still driving it, so until StopWaiting it only asks to abort.
bool TfrmWait::CloseQuery() {
  if (!finished_) {
    aborted_ = true;
    return false;
  }
  return TForm::CloseQuery();
}

void TfrmWait::btnCancelClick(TObject*) { aborted_ = true; }

void TfrmWait::btnBgModeClick(TObject*) {
  inBackground_ = true;
  Hide();
  if (TCustomForm* main = MainForm()) main->SetWindowState(wsMinimized);
  Application->ProcessMessages();
}

// The platform's application has no restore event to hook, so the restore is seen by
// looking at the main window at each step of the operation. The window itself is asked,
// not the form's WindowState: a restore from the desktop (the window manager mapping the
// window again) changes the window but leaves the form's state as the program last set it.
void TfrmWait::CheckRestored() {
  if (!inBackground_) return;
  TCustomForm* main = MainForm();
  if (main == nullptr || !main->HandleAllocated() || !IsIconic(main->GetHandle())) Restored();
}

void TfrmWait::Restored() {
  inBackground_ = false;
  StartWaiting(Find<TLabel>("lMessage")->GetCaption());
  Application->ProcessMessages();
}

void TfrmWait::StopWaiting() {
  inBackground_ = false;
  Hide();
  // The application comes back whoever minimised it, Background Mode or the user.
  if (TCustomForm* main = MainForm(); main != nullptr && main->GetWindowState() == wsMinimized)
    main->SetWindowState(wsNormal);
  finished_ = true;
  Close();
}

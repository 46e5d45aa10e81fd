// TfrmWait: the engine's progress window with an Abort button. The operation starts it,
// moves its bar, lets messages run and reads GetAborted at each step, and stops it at the
// end. The window appears only when the operation is still at most half-way 500 ms after
// the start, and then takes all input of the application's windows until it goes.
//
// Background Mode hides it and minimises the application's main form; when the user
// restores that form, waiting starts again with the same message (the abort flag cleared),
// so the window comes back 500 ms later if the operation is still at most half-way. The
// restore is noticed at the operation's next step (CheckRestored).
#pragma once

#include <vector>

#include "platform/ui/controls/forms.h"

class TProgressBar;
class TLabel;
class TButton;
class TTimer;

class TfrmWait : public TForm {
 public:
  explicit TfrmWait(TComponent* owner);
  ~TfrmWait() override;

  // Shows message in the label, clears the abort flag and starts the 500 ms show timer.
  void StartWaiting(const AnsiString& message);
  // Hides the window, restores the main form if it is minimised and closes
  // the window, which then frees itself (once pending messages run): drop every reference.
  void StopWaiting();
  bool GetAborted() const { return aborted_; }
  // In Background Mode: when the main form is no longer minimised, runs the restore step.
  void CheckRestored();
  TProgressBar* GetProgressBar();
  // Only StopWaiting closes the window: it frees itself on closing, under the operation
  // that still drives it. A close request from the desktop meanwhile presses Abort.
  bool CloseQuery() override;

  // ---- Handlers named by the layout ----
  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void btnCancelClick(TObject* sender);
  void btnBgModeClick(TObject* sender);
  void ShowFormOnTimer(TObject* sender);

 private:
  template <class T>
  T* Find(const char* name);
  void Restored();

  std::vector<HWND> disabledWindows_;  // the windows FormShow disabled
  HWND activeWindow_ = nullptr;        // the active window when the form appeared
  bool inBackground_ = false;          // Background Mode replaced the restore step
  bool shown_ = false;                 // the other windows are disabled
  bool finished_ = false;              // StopWaiting has run
  bool aborted_ = false;               // Abort was pressed
};

// Registers TfrmWait and TABSPassDialog with the layout registries (once).
void RegisterEngineFormClasses();

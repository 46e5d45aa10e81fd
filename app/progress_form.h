// The progress window of a task (TfmPlayProgress): a bar, a status line, the elapsed time
// and a Cancel button. It is the window side of TPlayProgress: InstallPlayProgressWindow
// makes every task that runs from then on show one.
//
// Cancel asks "确实要取消%s吗?" (with the window's caption) under "确认"; Yes sets the cancel
// flag, which the task reads between units of work; No lets the time run on where it
// stopped. The button is handled only while the window processes messages: in StepTo and
// whenever the caller's loop pumps. Closing the window (Alt+F4, the manager's close) while
// the task runs is the same request: the window stays until the task closes it, since a
// hidden one could no longer be cancelled.
#pragma once

#include "app/play_progress.h"
#include "platform/ui/controls/forms.h"

class TProgressBar;

class TfmPlayProgress : public TForm, public TPlayProgressWindow {
 public:
  explicit TfmPlayProgress(TComponent* owner);
  ~TfmPlayProgress() override;

  // ---- TPlayProgressWindow ----
  void Start(const AnsiString& caption, std::function<void()> timerTick) override;
  void SetCaption(const AnsiString& caption) override { TForm::SetCaption(caption); }
  void SetTotalParts(Integer total) override;
  // Also lets the message loop process what is pending: a click on Cancel takes effect here.
  void StepTo(Integer position, const AnsiString& status) override;
  void SetTimeText(const AnsiString& text) override;
  bool Cancelled() const override { return cancelled_; }
  void StopTimer() override;
  void Close() override;
  bool CloseQuery() override;

  // ---- Handlers named by the layout ----
  void FormCreate(TObject* sender);
  void bnCancelClick(TObject* sender);
  void tmr1Timer(TObject* sender);

 private:
  template <class T>
  T* Find(const char* name);

  bool cancelled_ = false;          // the user confirmed the cancel question
  bool running_ = false;            // started and not yet closed by the task
  bool working_ = false;            // started and the timer not yet stopped by the task
  std::function<void()> onTick_;    // the task's elapsed-time counter
};

// Registers the control classes that the application's window layouts name (once; every
// window class of the application calls it before its layout is read).
void RegisterAppControlClasses();

// Makes tasks show TfmPlayProgress (sets PlayProgressWindowFactory).
void InstallPlayProgressWindow();

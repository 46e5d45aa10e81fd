// Cancellable tasks: long operations (the export, the history load) that show a progress
// window while they work and report completion or failure in a message box.
//
// A task runs inside its caller's handler on the GUI thread. It lets the message loop
// process pending messages only when it steps (Step, and StepTo when the bar moves by at
// least a two-hundredth of the total), so the caller's windows stay live and the window's
// Cancel button works at those points and nowhere else. Cancellation is cooperative:
// Execute reads GetTerminated between units of work.
//
// Life of a task: created (title set, no window) -> Run -> Prepare (false: freed, nothing
// shown) -> window shown -> Execute -> completion box ("%s完成!" under "提示", unless
// cancelled or PopOnOver is false) or, when Execute raised, the error box ("%s失败\r\n"
// and the message, under "错误") -> Finish -> window closed -> task freed. A task runs once.
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/component.h"
#include "platform/rtl/types.h"

// What a running task tells its progress window (TfmPlayProgress).
class TPlayProgressWindow {
 public:
  virtual ~TPlayProgressWindow() = default;

  // Shows the window modelessly in front, with caption as its caption, the bar at 0 of 0,
  // and starts its timer, which calls timerTick every 1000 ms until StopTimer.
  virtual void Start(const AnsiString& caption, std::function<void()> timerTick) = 0;
  // The task's title changed.
  virtual void SetCaption(const AnsiString& caption) = 0;
  // The bar's total; the bar's parts complete go back to 0.
  virtual void SetTotalParts(Integer total) = 0;
  // The bar moves to position; a non-empty status becomes the status line (lbStatus); the
  // pending messages are processed (a click on Cancel takes effect here); the window comes
  // to the front.
  virtual void StepTo(Integer position, const AnsiString& status) = 0;
  // The elapsed-time line (lblTime) reads text.
  virtual void SetTimeText(const AnsiString& text) = 0;
  // Whether the user confirmed the cancel question (TfmPlayProgress.Cancelled).
  virtual bool Cancelled() const = 0;
  // The work has ended: the timer stops.
  virtual void StopTimer() = 0;
  // Closes the window; no call follows.
  virtual void Close() = 0;
};

// Makes the progress window of a task. The window system installs the maker of
// TfmPlayProgress; until then (and in headless runs) tasks run without a window.
extern std::function<std::unique_ptr<TPlayProgressWindow>()> PlayProgressWindowFactory;

class TPlayProgress : public TComponent {
 public:
  // The task titled title, PopOnOver set, no owner, no window yet.
  explicit TPlayProgress(const AnsiString& title);
  ~TPlayProgress() override;

  // Runs task and frees it: Prepare; when it agrees, the window, Execute, the outcome box,
  // Finish and the window's end. A failure of Execute is reported in the error box and
  // does not reach the caller; one of Prepare does. REQUIRES: the GUI thread.
  static void Run(std::unique_ptr<TPlayProgress> task);

  // Show the completion box at the end (default true).
  bool GetPopOnOver() const { return popOnOver_; }
  void SetPopOnOver(bool value) { popOnOver_ = value; }
  // The user confirmed the cancel question; false without a window.
  bool GetTerminated() const;
  // The progress total; setting it puts the bar back to 0.
  Integer GetTotalParts() const { return totalParts_; }
  void SetTotalParts(Integer total);
  // The task's title, shown as the window's caption.
  const AnsiString& GetDoTitle() const { return doTitle_; }
  void SetDoTitle(const AnsiString& title);

  // For Execute: moves the bar by delta (when positive; the bar stops at its total), shows
  // status (when not empty), processes the pending messages and brings the window to the
  // front.
  void Step(Integer delta, const AnsiString& status);
  // For Execute: Step(position - parts complete, status) when the move is at least a
  // two-hundredth of the total (StepDue), so a task may call it for every unit of work.
  void StepTo(Integer position, const AnsiString& status);
  // Whether StepTo(position, ...) would step (never without a window); lets a caller skip
  // forming the status text.
  bool StepDue(Integer position) const;
  // The least position at which StepTo would step (StepDue); INT64_MAX without a window.
  // Lets a task run the units of work up to that point as one batch.
  Int64 DuePosition() const;
  // The bar's parts complete.
  Integer GetPosition() const { return position_; }

  // The window's timer: one second more, shown as "用时:%d秒".
  void TimerTick();
  Integer GetElapsedSeconds() const { return elapsedSeconds_; }

 protected:
  // Whether the task is to run; true here.
  virtual bool Prepare();
  // Runs after Execute, also when it failed; nothing here.
  virtual void Finish();
  // The work; nothing here.
  virtual void Execute();

 private:
  std::unique_ptr<TPlayProgressWindow> window_;  // present only while the task runs
  AnsiString doTitle_;                            // DoTitle
  Integer totalParts_ = 0;                        // TotalParts
  Integer position_ = 0;                          // the bar's parts complete
  bool popOnOver_ = true;                         // PopOnOver
  Integer elapsedSeconds_ = 0;                    // counted by TimerTick from the start of a run
};

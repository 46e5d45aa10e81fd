// Cancellable tasks: long operations (the export, the history load) that show a progress
// window while they work and report completion or failure in a message box.
//
// A task is prepared on the GUI thread, does its work (Execute) on a thread of its own, and
// reports to its window through Synchronize, so every call of TPlayProgressWindow happens on
// the GUI thread. Meanwhile TPlayProgress::Run keeps the GUI thread's messages flowing, so
// the caller's windows stay live and the window's Cancel button works. Cancellation is
// cooperative: Execute reads Terminated between units of work.
//
// Life of a task: created (title set, no window) -> Run -> Prepare (false: freed, nothing
// shown) -> window shown -> Execute -> completion box ("%s完成!" under "提示", unless
// cancelled or PopOnOver is false) or, when Execute raised, the error box ("%s失败\r\n"
// and the message, under "错误") -> Finish -> window closed -> task freed. A task runs once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/rtl/thread.h"
#include "platform/rtl/types.h"

// What a running task tells its progress window (TfmPlayProgress). Every call comes on the
// GUI thread.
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
  // window comes to the front.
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

class TPlayProgress : public TThread {
 public:
  // The task titled title, PopOnOver set, no window yet.
  explicit TPlayProgress(const AnsiString& title);
  ~TPlayProgress() override;

  // Runs task and frees it: Prepare on the calling (GUI) thread; when it agrees, the window,
  // Execute on the task's thread, the outcome box, Finish and the window's end. A failure
  // of Execute is reported in the error box and does not reach the caller; one of Prepare
  // does. REQUIRES: called on the main thread.
  static void Run(std::unique_ptr<TPlayProgress> task);

  // Show the completion box at the end (default true).
  bool GetPopOnOver() const { return popOnOver_; }
  void SetPopOnOver(bool value) { popOnOver_ = value; }
  // GetTerminated (of the thread): the user cancelled; Execute polls it between units of work.
  // The progress total; setting it puts the bar back to 0.
  Integer GetTotalParts() const { return totalParts_; }
  void SetTotalParts(Integer total);
  // The task's title, shown as the window's caption.
  AnsiString GetDoTitle() const;
  void SetDoTitle(const AnsiString& title);

  // For Execute: moves the bar by delta (when positive), shows status (when not empty) and
  // lets the window process the user's input.
  void Step(Integer delta, const AnsiString& status);
  // For Execute: Step(position - parts complete, status) when the move is at least a
  // two-hundredth of the total (StepDue), so a task may call it for every unit of work.
  void StepTo(Integer position, const AnsiString& status);
  // Whether StepTo(position, ...) would step (never without a window); lets a caller skip
  // forming the status text.
  bool StepDue(Integer position) const;
  // The bar's parts complete.
  Integer GetPosition() const { return position_; }

  // The window's timer: one second more, shown as "用时:%d秒".
  void TimerTick();
  Integer GetElapsedSeconds() const { return elapsedSeconds_; }

 protected:
  // Whether the task is to run; true here. Runs on the GUI thread.
  virtual bool Prepare();
  // Runs after Execute, also when it failed; nothing here. Runs on the GUI thread.
  virtual void Finish();
  // The work; nothing here. Runs on the task's thread.
  void Execute() override;
  // Stops a task that still runs and waits for its end; a descendant whose Execute uses its
  // own fields calls it in its destructor.
  void StopAndWait();

 private:
  // Runs call on the GUI thread with the window, when there is one.
  void WithWindow(const std::function<void(TPlayProgressWindow&)>& call);
  // Takes the window's cancel flag into Terminated. GUI thread.
  void PollCancel();

  std::unique_ptr<TPlayProgressWindow> window_;  // present only while the task runs
  mutable std::mutex titleMutex_;                 // guards doTitle_ (set on the task's thread)
  AnsiString doTitle_;                            // DoTitle
  Integer totalParts_ = 0;                        // TotalParts
  Integer position_ = 0;                          // the bar's parts complete
  bool popOnOver_ = true;                         // PopOnOver
  Integer elapsedSeconds_ = 0;                    // counted by TimerTick from the start of a run
};

#include "app/play_progress.h"

#include "app/app_utils.h"
#include "platform/rtl/format.h"

std::function<std::unique_ptr<TPlayProgressWindow>()> PlayProgressWindowFactory;

namespace {

// How long the GUI thread waits for the task's next synchronised call before it looks at
// its own messages again. Only the window's responsiveness depends on it.
constexpr Cardinal kPumpWaitMs = 15;

// The text of a failure: the message of our exceptions, what() of any other.
AnsiString FailureMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Exception& e) {
    return e.Message;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace

TPlayProgress::TPlayProgress(const AnsiString& title) : doTitle_(title) {}

TPlayProgress::~TPlayProgress() { StopAndWait(); }

void TPlayProgress::StopAndWait() {
  // Execute uses this object's fields: it must have ended before they go.
  if (!GetSuspended() && !GetFinished()) {
    Terminate();
    WaitFor();
  }
}

void TPlayProgress::Run(std::unique_ptr<TPlayProgress> task) {
  task->elapsedSeconds_ = 0;
  if (!task->Prepare()) return;  // freed on the way out

  if (PlayProgressWindowFactory) task->window_ = PlayProgressWindowFactory();
  TPlayProgress* self = task.get();
  if (task->window_) task->window_->Start(task->GetDoTitle(), [self] { self->TimerTick(); });
  task->SetTotalParts(0);

  task->Resume();
  // The GUI thread serves the task's synchronised calls and its own messages until the task
  // has ended. The thread's end wakes CheckSynchronize too.
  while (!task->GetFinished()) {
    CheckSynchronize(kPumpWaitMs);
    if (ProcessMessagesHook) ProcessMessagesHook();
    task->PollCancel();
  }
  task->WaitFor();
  CheckSynchronize(0);

  const std::exception_ptr failure = task->GetFatalException();
  if (task->window_) task->window_->StopTimer();
  const AnsiString title = task->GetDoTitle();
  // Finish and the window's end come on every way out, a failing completion box included.
  const auto end = [&task] {
    task->Finish();
    if (task->window_) task->window_->Close();
    task->window_.reset();
  };
  try {
    if (!failure && !task->GetTerminated() && task->popOnOver_) ShowInfoBox(Format("%s完成!", {title}), "提示");
  } catch (...) {
    end();
    throw;
  }
  end();
  task.reset();
  // The message is shown as it is: it is no format, whatever per cent signs it holds.
  if (failure) ShowErrorBox(Format("%s失败\r\n", {title}) + FailureMessage(failure), "错误");
}

bool TPlayProgress::Prepare() { return true; }

void TPlayProgress::Finish() {}

void TPlayProgress::Execute() {}

void TPlayProgress::WithWindow(const std::function<void(TPlayProgressWindow&)>& call) {
  Synchronize([this, &call] {
    if (!window_) return;
    call(*window_);
    PollCancel();
  });
}

void TPlayProgress::PollCancel() {
  if (window_ && window_->Cancelled()) Terminate();
}

void TPlayProgress::SetTotalParts(Integer total) {
  position_ = 0;
  totalParts_ = total;
  WithWindow([total](TPlayProgressWindow& w) { w.SetTotalParts(total); });
}

AnsiString TPlayProgress::GetDoTitle() const {
  std::lock_guard<std::mutex> lock(titleMutex_);
  return doTitle_;
}

void TPlayProgress::SetDoTitle(const AnsiString& title) {
  {
    std::lock_guard<std::mutex> lock(titleMutex_);
    doTitle_ = title;
  }
  WithWindow([&title](TPlayProgressWindow& w) { w.SetCaption(title); });
}

void TPlayProgress::Step(Integer delta, const AnsiString& status) {
  if (delta > 0) position_ += delta;
  const Integer position = position_;
  // Also without a window: the cancel flag is read in there.
  WithWindow([position, &status](TPlayProgressWindow& w) { w.StepTo(position, status); });
}

bool TPlayProgress::StepDue(Integer position) const {
  return window_ && position - position_ >= totalParts_ / 200;
}

void TPlayProgress::StepTo(Integer position, const AnsiString& status) {
  if (StepDue(position)) Step(position - position_, status);
}

void TPlayProgress::TimerTick() {
  ++elapsedSeconds_;
  if (window_) window_->SetTimeText(Format("用时:%d秒", {elapsedSeconds_}));
}

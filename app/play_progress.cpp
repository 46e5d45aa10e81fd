#include "app/play_progress.h"

#include <algorithm>
#include <cstdint>

#include "app/app_utils.h"
#include "platform/rtl/format.h"

std::function<std::unique_ptr<TPlayProgressWindow>()> PlayProgressWindowFactory;

namespace {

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

TPlayProgress::TPlayProgress(const AnsiString& title) : TComponent(nullptr), doTitle_(title) {}

TPlayProgress::~TPlayProgress() = default;

void TPlayProgress::Run(std::unique_ptr<TPlayProgress> task) {
  task->elapsedSeconds_ = 0;
  if (!task->Prepare()) return;  // freed on the way out

  if (PlayProgressWindowFactory) task->window_ = PlayProgressWindowFactory();
  TPlayProgress* self = task.get();
  if (task->window_) task->window_->Start(task->doTitle_, [self] { self->TimerTick(); });
  task->SetTotalParts(0);

  std::exception_ptr failure;
  try {
    task->Execute();
  } catch (...) {
    failure = std::current_exception();
  }

  if (task->window_) task->window_->StopTimer();
  const AnsiString title = task->doTitle_;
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

bool TPlayProgress::GetTerminated() const { return window_ && window_->Cancelled(); }

void TPlayProgress::SetTotalParts(Integer total) {
  position_ = 0;
  totalParts_ = total;
  if (window_) window_->SetTotalParts(total);
}

void TPlayProgress::SetDoTitle(const AnsiString& title) {
  doTitle_ = title;
  if (window_) window_->SetCaption(title);
}

void TPlayProgress::Step(Integer delta, const AnsiString& status) {
  // The bar holds at most its total; the count follows it, so that a task which stepped past
  // the total still steps (and processes messages) at positions up to it.
  if (delta > 0) position_ = static_cast<Integer>(std::min<Int64>(Int64{position_} + delta, std::max<Integer>(totalParts_, 0)));
  if (window_) {
    window_->StepTo(position_, status);
  } else if (ProcessMessagesHook) {
    ProcessMessagesHook();
  }
}

bool TPlayProgress::StepDue(Integer position) const {
  return window_ && Int64{position} - position_ >= totalParts_ / 200;
}

Int64 TPlayProgress::DuePosition() const {
  return window_ ? Int64{position_} + totalParts_ / 200 : INT64_MAX;
}

void TPlayProgress::StepTo(Integer position, const AnsiString& status) {
  if (StepDue(position)) Step(static_cast<Integer>(std::min<Int64>(Int64{position} - position_, INT32_MAX)), status);
}

void TPlayProgress::TimerTick() {
  ++elapsedSeconds_;
  if (window_) window_->SetTimeText(Format("用时:%d秒", {elapsedSeconds_}));
}

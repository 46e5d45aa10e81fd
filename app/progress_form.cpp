#include "app/progress_form.h"

#include "app/app_utils.h"
#include "app/play_progress.h"
#include "platform/classes/class_registry.h"
#include "platform/rtl/format.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/graphics/picture.h"
#include "widgets/progress_bar.h"
#include "widgets/registration.h"

void RegisterAppControlClasses() {
  RegisterStandardClasses();
  widgets::RegisterWidgetClasses();
  static const bool done = [] {
    // The task is made by code, never by a layout (no factory), but writes and reads its
    // settings like any component; Terminated only reports the window's cancel flag.
    RegisterClass<TPlayProgress>("TPlayProgress")
        .Property("PopOnOver", &TPlayProgress::GetPopOnOver, &TPlayProgress::SetPopOnOver, true)
        .Property("Terminated", &TPlayProgress::GetTerminated, [](TPlayProgress*, bool) {})
        .Stored([](TPlayProgress*) { return false; })
        .Property("TotalParts", &TPlayProgress::GetTotalParts, &TPlayProgress::SetTotalParts, 0)
        .Property("DoTitle", [](TPlayProgress* t) { return t->GetDoTitle(); }, &TPlayProgress::SetDoTitle);
    return true;
  }();
  (void)done;
}

namespace {

void RegisterProgressFormClass() {
  static const bool done = [] {
    RegisterAppControlClasses();
    RegisterClass<TfmPlayProgress>("TfmPlayProgress")
        .Method("FormCreate", &TfmPlayProgress::FormCreate)
        .Method("bnCancelClick", &TfmPlayProgress::bnCancelClick)
        .Method("tmr1Timer", &TfmPlayProgress::tmr1Timer);
    return true;
  }();
  (void)done;
}

}  // namespace

TfmPlayProgress::TfmPlayProgress(TComponent* owner) : TForm(owner) { RegisterProgressFormClass(); }

TfmPlayProgress::~TfmPlayProgress() { DoDestroy(); }

template <class T>
T* TfmPlayProgress::Find(const char* name) {
  T* control = dynamic_cast<T*>(FindComponent(name));
  if (control == nullptr) throw EComponentError(AnsiString("The progress window has no ") + name);
  return control;
}

void TfmPlayProgress::FormCreate(TObject*) { cancelled_ = false; }

void TfmPlayProgress::Start(const AnsiString& caption, std::function<void()> timerTick) {
  onTick_ = std::move(timerTick);
  running_ = true;
  working_ = true;
  Find<TTimer>("tmr1")->SetEnabled(true);
  SetTotalParts(0);
  SetCaption(caption);
  Show();
  BringToFront();
}

void TfmPlayProgress::SetTotalParts(Integer total) {
  auto* bar = Find<widgets::TRzProgressBar>("RzProgressBar1");
  bar->SetPartsComplete(0);
  bar->SetTotalParts(static_cast<Cardinal>(std::max<Integer>(total, 0)));
}

void TfmPlayProgress::StepTo(Integer position, const AnsiString& status) {
  // The bar counts finished parts; the task hands over the new total done.
  Find<widgets::TRzProgressBar>("RzProgressBar1")->SetPartsComplete(static_cast<Cardinal>(std::max<Integer>(position, 0)));
  if (!status.empty()) Find<TLabel>("lbStatus")->SetCaption(status);
  Application->ProcessMessages();
  BringToFront();
}

void TfmPlayProgress::SetTimeText(const AnsiString& text) { Find<TLabel>("lblTime")->SetCaption(text); }

void TfmPlayProgress::StopTimer() {
  working_ = false;
  Find<TTimer>("tmr1")->SetEnabled(false);
}

void TfmPlayProgress::Close() {
  running_ = false;
  StopTimer();
  Hide();
}

bool TfmPlayProgress::CloseQuery() {
  if (!running_) return TForm::CloseQuery();
  if (!cancelled_) bnCancelClick(this);
  return false;
}

void TfmPlayProgress::tmr1Timer(TObject*) {
  if (onTick_) onTick_();
}

void TfmPlayProgress::bnCancelClick(TObject*) {
  TTimer* timer = Find<TTimer>("tmr1");
  timer->SetEnabled(false);
  if (AskYesNo(Format("确实要取消%s吗?", {GetCaption()}), "确认")) {
    cancelled_ = true;
  } else {
    // No times the work again, also after an earlier confirmed cancel: the task goes on
    // until it reads the flag. Once the work has ended the counter stays where it stopped,
    // else the time shown would run on past the end of the work.
    timer->SetEnabled(working_);
  }
}

void InstallPlayProgressWindow() {
  PlayProgressWindowFactory = []() -> std::unique_ptr<TPlayProgressWindow> { return NewForm<TfmPlayProgress>(); };
}

// The application object: the message loop of the GUI thread (Run, HandleMessage,
// ProcessMessages), exception reporting, idle work (OnIdle, the update of actions, the
// mouse-enter tracking, the synchronised calls of worker threads), the main form and the
// basic hint machinery; and TMouse, the mouse as a whole.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/hint_window.h"

using TIdleEvent = std::function<void(TObject* sender, bool& done)>;
using TExceptionEvent = std::function<void(TObject* sender, Exception& e)>;
using TMessageEvent = std::function<void(MSG& msg, bool& handled)>;
using TShowHintEvent = std::function<void(AnsiString& hintStr, bool& canShow, THintInfo& hintInfo)>;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // Registers the layout classes and hooks worker-thread wake-ups into the message loop.
  void Initialize();
  // Creates a form of class T owned by the application and builds it from its layout;
  // the first one made without failure becomes the main form. A form whose building
  // fails is freed and the failure raised again.
  template <class T>
  T* CreateForm() {
    Initialize();
    auto form = std::make_unique<T>(this);  // the application owns it as well, until it is built
    form->InitForm();
    T* result = form.release();  // from here the application alone owns it
    if (mainForm_ == nullptr) mainForm_ = result;
    return result;
  }
  // Shows the main form and runs messages until Terminate (or the main form closes).
  void Run();
  // Processes the messages waiting now (and the synchronised calls), without idling.
  void ProcessMessages();
  // Processes one message, or idles (and waits for one) when none is waiting.
  void HandleMessage();
  // One round of idle work without waiting: mouse-enter tracking, the hint, OnIdle, the
  // update of actions and the synchronised calls. True when there is nothing more to do.
  bool IdleStep();
  // Ends Run (WM_QUIT, seen after the messages already queued).
  void Terminate();
  bool GetTerminated() const { return terminated_; }

  // Reports the exception being handled (call inside a catch block): OnException, or a
  // message box with Title as caption. EAbort is silent.
  void HandleException(TObject* sender);
  void ShowException(Exception& e);

  AnsiString GetTitle() const { return title_; }
  void SetTitle(const AnsiString& value) { title_ = value; }
  TCustomForm* GetMainForm() const { return mainForm_; }
  // The application's own hidden window.
  HWND GetHandle();
  bool GetShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool value) { showMainForm_ = value; }
  // A message box owned by the active form, through the dialog service.
  int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags);

  // ---- Hints ----
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  Integer GetHintPause() const { return hintPause_; }
  void SetHintPause(Integer value) { hintPause_ = value; }
  Integer GetHintShortPause() const { return hintShortPause_; }
  void SetHintShortPause(Integer value) { hintShortPause_ = value; }
  Integer GetHintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(Integer value) { hintHidePause_ = value; }
  TColor GetHintColor() const { return hintColor_; }
  void SetHintColor(TColor value) { hintColor_ = value; }
  // The hint window in use (nullptr until a hint was shown). It is of the class the last
  // hint asked for; a hint asking for another class replaces it.
  THintWindow* GetHintWindow() const { return hintWindow_.get(); }
  // The hint window class hints use unless their CM_HINTSHOW handler names another (empty:
  // a plain THintWindow). Takes a THintWindowClass, a maker function or nullptr; setting
  // it drops the current window, so the next hint uses the new kind.
  const THintWindowClass& GetHintWindowClass() const { return hintWindowClass_; }
  void SetHintWindowClass(THintWindowClass value);
  // Follows the mouse over control for the hint (called for WM_MOUSEMOVE). A move while a
  // hint is pending, or out of the cursor rectangle of the hint shown, asks the control
  // for its pause (CM_HINTSHOWPAUSE) and starts it again (the short one while a hint
  // shows); a move inside that rectangle changes nothing.
  void HintMouseMessage(TControl* control, TMessage& message);
  // Ends the hint pending or shown, and forgets its control.
  void CancelHint();
  // Asks the control under cursorPos for its hint (CM_HINTSHOW, then OnShowHint) and shows
  // it: for HideTimeout ms, asked again every ReshowTimeout ms while the mouse stays in
  // its CursorRect.
  void ActivateHint(TPoint cursorPos);
  // The control the mouse is over, as the last idle round found it.
  TControl* GetMouseControl() const { return mouseControl_; }

  TIdleEvent OnIdle;
  TExceptionEvent OnException;
  TMessageEvent OnMessage;
  TShowHintEvent OnShowHint;
  TNotifyEvent OnHint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

 private:
  friend void ctl_detail::ControlDestroyed(TControl* control);
  bool ProcessMessage(MSG& msg);
  void Idle();
  bool IsKeyMsg(MSG& msg);
  bool IsHintMsg(const MSG& msg);
  void DoMouseIdle();
  void DoActionIdle();
  void RunSynchronized();
  void WndProc(HWND window, TMessage& m);
  void StartHintTimer(Integer ms, UINT_PTR id);
  void StopHintTimer();
  void HideHint();
  void QueryHint(TPoint cursorPos, bool requery);
  void ShowHintWindow(const THintInfo& info, bool requery);
  void SuppressHint();

  AnsiString title_;
  TCustomForm* mainForm_ = nullptr;   // the first form made with CreateForm
  HWND handle_ = nullptr;             // the hidden application window
  bool terminated_ = false;           // WM_QUIT was retrieved
  bool running_ = false;              // Run is in progress
  bool initialized_ = false;
  bool showMainForm_ = true;
  bool handleExceptionBusy_ = false;  // a report is being shown
  TControl* mouseControl_ = nullptr;  // under the mouse at the last idle round
  // Hints.
  bool showHint_ = true;
  Integer hintPause_ = 500;
  Integer hintShortPause_ = 50;
  Integer hintHidePause_ = 2500;
  TColor hintColor_ = clInfoBk;
  TControl* hintControl_ = nullptr;   // the control a hint is pending, shown or refused for
  TRect hintCursorRect_{};            // screen rectangle moves inside which keep the hint
  bool hintActive_ = false;           // a hint is shown (the next one comes sooner)
  std::unique_ptr<THintWindow> hintWindow_;
  THintWindowClass hintWindowClass_;  // the hints' window class; empty: a plain THintWindow
  AnsiString hintShownStr_;           // text and screen rectangle of the hint shown, so that
  TRect hintShownRect_{};             // an unchanged re-query leaves it (and its time) alone
};

// The mouse: its position and capture.
class TMouse {
 public:
  TPoint GetCursorPos() const;
  void SetCursorPos(TPoint p);
  HWND GetCapture() const;
  void SetCapture(HWND window);
  bool GetMousePresent() const { return true; }
  bool GetWheelPresent() const { return true; }
  Integer GetWheelScrollLines() const { return 3; }
  Integer GetDragThreshold() const { return 5; }
};

extern TApplication* Application;
extern TMouse* Mouse;

// Frees the forms and components the application owns (before the program ends, while
// the window layer still stands).
void DoneApplication();

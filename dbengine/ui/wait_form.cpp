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

// The window's own icon: an hourglass like its cursor, 32 x 32, transparent around the
// glass. Drawn here rather than kept as icon bytes in the layout, so that it reads as what
// it is and the engine ships no image of its own.
void DrawWaitIcon(TIcon& icon) {
  constexpr Integer kSize = 32;
  const std::vector<TPoint> glass{{9, 5}, {23, 5}, {17, 16}, {23, 27}, {9, 27}, {15, 16}};
  const TRect bars[] = {{6, 2, 26, 6}, {6, 26, 26, 30}};
  TBitmap image, mask;
  for (TBitmap* b : {&image, &mask}) {
    b->SetPixelFormat(pf32bit);
    b->SetSize(kSize, kSize);
  }
  // Black around the shapes: the few pixels between a fill and its outline stay black, and
  // the mask, drawn with a wider pen, shows them as part of the outline.
  TCanvas* c = image.GetCanvas();
  c->GetBrush()->SetColor(clBlack);
  c->FillRect(Rect(0, 0, kSize, kSize));
  c->GetPen()->SetColor(clBlack);
  c->GetBrush()->SetColor(static_cast<TColor>(0xFAF0E0));  // pale blue glass
  c->Polygon(glass);
  c->GetBrush()->SetColor(static_cast<TColor>(0x40B0E0));  // sand: what is left above, the heap below
  c->GetPen()->SetColor(static_cast<TColor>(0x40B0E0));
  c->Polygon({{12, 9}, {20, 9}, {16, 14}});
  c->Polygon({{11, 26}, {21, 26}, {16, 20}});
  c->GetPen()->SetColor(clBlack);
  c->GetBrush()->SetColor(static_cast<TColor>(0x204080));  // wooden ends
  for (const TRect& r : bars) c->Rectangle(r);
  // The mask: black where the hourglass is, white (transparent) around it.
  TCanvas* m = mask.GetCanvas();
  m->GetBrush()->SetColor(clWhite);
  m->FillRect(Rect(0, 0, kSize, kSize));
  m->GetPen()->SetColor(clBlack);
  m->GetPen()->SetWidth(2);
  m->GetBrush()->SetColor(clBlack);
  m->Polygon(glass);
  for (const TRect& r : bars) m->Rectangle(r);
  icon.SetImage(&image, &mask);
}

}  // namespace

TfrmWait::TfrmWait(TComponent* owner) : TForm(owner) {
  RegisterEngineFormClasses();
  DrawWaitIcon(*GetIcon());
}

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

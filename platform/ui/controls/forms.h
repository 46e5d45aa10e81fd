// Forms and the screen. A form is a top-level window that holds controls, keeps track of
// the control with the focus inside it, shows modelessly (Show) or modally (ShowModal, a
// nested message loop that ends when ModalResult is set), and asks before it closes
// (OnCloseQuery, then OnClose with the close action).
//
// A form class with a layout is built from it by InitForm, after construction (the layout
// reads into the finished object): TApplication::CreateForm and NewForm do both steps.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/graphics/icon.h"

enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : Byte { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = Byte;  // a set of TBorderIcon bits
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStateFlag : Word { fsCreating = 1, fsVisible = 2, fsShowing = 4, fsModal = 8, fsCreatedMDIChild = 16, fsActivated = 32 };
using TFormState = Word;

using TModalResult = Integer;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;      // IDOK
constexpr TModalResult mrCancel = 2;  // IDCANCEL
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TCustomForm : public TWinControl {
 public:
  // An invisible form of 320 x 240 (bsSizeable, poDesigned, all border icons), registered
  // with Screen. No layout is read here: see InitForm.
  explicit TCustomForm(TComponent* owner);
  // Runs DoDestroy (when the derived form has not already), destroys the window and
  // leaves Screen. A derived form whose OnDestroy handler uses its own members calls
  // DoDestroy() at the start of its own destructor.
  ~TCustomForm() override;

  // Reads the layouts of the form's classes (InitInheritedComponent) and runs OnCreate.
  // Raises EResNotFound "Resource <class> not found" when a class derived from TForm has
  // no layout.
  void InitForm();
  void DoDestroy();

  // ---- Showing ----
  void Show();
  void Hide() { SetVisible(false); }
  // Shows the form modally: disables the application's other windows, runs messages until
  // ModalResult is nonzero (and CloseQuery agrees) or the application terminates (then
  // mrCancel), hides the form and returns the result. Raises EInvalidOperation "Cannot make
  // a visible window modal" for a visible, disabled or already modal form.
  virtual TModalResult ShowModal();
  // Closes: a modal form gets mrCancel; otherwise OnCloseQuery, OnClose and the action
  // (caHide hides, caFree releases, the main form terminates the application).
  void Close();
  // True when OnCloseQuery (asked for every child form too) lets the form close.
  virtual bool CloseQuery();
  // Frees the form once the messages queued before are processed (CM_RELEASE).
  void Release();

  TModalResult GetModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value) { modalResult_ = value; }
  TFormState GetFormState() const { return formState_; }

  // ---- Properties ----
  TPosition GetPosition() const { return position_; }
  void SetPosition(TPosition value) { position_ = value; }
  TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  TBorderIcons GetBorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons value);
  TFormStyle GetFormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle value);
  TWindowState GetWindowState() const { return windowState_; }
  void SetWindowState(TWindowState value);
  bool GetKeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool value) { keyPreview_ = value; }
  // ClientWidth/ClientHeight read from a layout apply once the form has its frame.
  void SetClientWidthProp(Integer value);
  void SetClientHeightProp(Integer value);
  Integer GetPixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(Integer value) { pixelsPerInch_ = value; }
  // The form's own icon, shown by its window (WM_SETICON ICON_BIG) while not empty; setting
  // it copies value.
  TIcon* GetIcon() const { return icon_.get(); }
  void SetIcon(TIcon* value) { icon_->Assign(value); }
  bool GetOldCreateOrder() const { return oldCreateOrder_; }
  void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }

  // ---- Focus ----
  TWinControl* GetActiveControl() const { return activeControl_; }
  // Makes control the one that gets the focus when the form is active (at once when it
  // is). Raises EInvalidOperation "Cannot focus a disabled or invisible window" for a
  // control of another form or one that cannot take the focus.
  void SetActiveControl(TWinControl* control);
  void FocusControl(TWinControl* control);
  // Moves the form's focus bookkeeping to control: CM_EXIT up from the old focus, CM_ENTER
  // down to the new one, then CM_FOCUSCHANGED. False when a handler moved the focus again.
  bool SetFocusedControl(TWinControl* control);
  // Takes the focus bookkeeping away from control (being hidden, disabled or removed).
  void DefocusControl(TWinControl* control, bool removing);
  bool GetActive() const { return active_; }
  // Updates the actions of the form and of its visible controls (the idle update).
  void UpdateActions();
  // A key that is a shortcut of the form: OnShortCut, then the shortcuts of its action
  // lists. True when it was taken.
  virtual bool IsShortCut(TMessage& keyMessage);
  std::function<void(TMessage& keyMessage, bool& handled)> OnShortCut;

  void SetFocus() override;
  bool CanFocus() override { return GetVisible() && GetEnabled(); }
  void Loaded() override;
  TRect GetClientRect() override;
  // Components owned by the form that lie in no control are its layout children too.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

  // ---- Events ----
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void Activate();
  virtual void Deactivate();
  void Dispatch(TMessage& message) override;
  void CMShowingChanged(TMessage& m) override;
  void CMDialogKey(TMessage& m) override;
  // The frame styles of the border style and icons.
  void FrameStyles(DWORD& style, DWORD& exStyle) const;

 private:
  void SetActive(bool value);
  void SetWindowFocus();
  void CloseModal();
  void PlaceOnShow();
  void WMActivate(TMessage& m);
  void WMClose(TMessage& m);
  void CMActivate(TMessage& m);
  void CMDeactivate(TMessage& m);
  void CMRelease(TMessage& m);
  void IconChanged();

  TPosition position_ = poDesigned;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TFormStyle formStyle_ = fsNormal;
  TWindowState windowState_ = wsNormal;
  TFormState formState_ = 0;
  TModalResult modalResult_ = mrNone;
  bool keyPreview_ = false;
  bool active_ = false;             // the form's window is the active window
  bool destroyed_ = false;          // DoDestroy has run
  bool oldCreateOrder_ = false;
  Integer pixelsPerInch_ = 96;
  TPoint readClientSize_{-1, -1};   // ClientWidth/ClientHeight read while loading, -1: none
  std::unique_ptr<TIcon> icon_;     // the Icon property
  TWinControl* activeControl_ = nullptr;   // gets the focus when the form is active
  TWinControl* focusedControl_ = nullptr;  // the control the focus bookkeeping is at
  Integer focusCount_ = 0;          // changes of the focus, to detect re-entrant moves
};

// The form with no published properties of its own beyond TCustomForm's: the base of the
// application's form classes.
class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

// Creates a form of class T owned by owner and builds it from its layout (InitForm).
template <class T>
std::unique_ptr<T> NewForm(TComponent* owner = nullptr) {
  auto form = std::make_unique<T>(owner);
  form->InitForm();
  return form;
}

using TCursorMap = std::vector<std::pair<TCursor, HCURSOR>>;

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* owner);
  ~TScreen() override;

  Integer GetWidth() const;
  Integer GetHeight() const;
  Integer GetDesktopWidth() const { return GetWidth(); }
  Integer GetDesktopHeight() const { return GetHeight(); }
  Integer GetPixelsPerInch() const { return 96; }

  Integer FormCount() const { return static_cast<Integer>(forms_.size()); }
  // Most recently active first.
  TCustomForm* Forms(Integer index) const { return forms_.at(static_cast<std::size_t>(index)); }
  TCustomForm* GetActiveForm() const { return activeForm_; }
  TWinControl* GetActiveControl() const { return activeControl_; }

  // The cursor shown over every window while it is not crDefault (crHourGlass during
  // work).
  TCursor GetCursor() const { return cursor_; }
  void SetCursor(TCursor value);
  // The cursor handle of an identifier (standard shapes and shapes registered here);
  // the arrow for an unknown one.
  HCURSOR GetCursors(TCursor index) const;
  void SetCursors(TCursor index, HCURSOR handle);

  // The font hints are shown in (made on first use: Screen exists before main).
  TFont* GetHintFont();

  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void SetFocused(TCustomForm* form, TWinControl* control);

  std::vector<TCustomForm*> forms_;       // the live forms, most recently active first
  TCustomForm* activeForm_ = nullptr;     // the form with the focus
  TCustomForm* focusedForm_ = nullptr;    // the form CM_ACTIVATE last went to
  TWinControl* activeControl_ = nullptr;  // the control with the focus
  TCursor cursor_ = crDefault;
  TCursorMap cursors_;                    // registered shapes
  std::unique_ptr<TFont> hintFont_;
};

extern TScreen* Screen;

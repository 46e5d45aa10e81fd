// The button controls of the class library: TButtonControl (the base of the controls made
// on the native "BUTTON" class), TButton (push button with Default, Cancel and
// ModalResult), TCheckBox (two or three states), TRadioButton (exclusive among its sibling
// radio buttons), TBitBtn (a push button with a glyph and preset kinds) and TSpeedButton (a
// windowless button that can stay down, alone or in a group).
#pragma once

#include <memory>

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/native/button.h"

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
using TNumGlyphs = Integer;  // 1 .. 4

// True when the character key is the accelerator of text (the character after a single
// "&"), compared without regard to ASCII case. GBK double-byte characters are skipped whole.
bool IsAccel(Word key, const AnsiString& text);

// The base of the controls made on the native "BUTTON" class.
class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* owner);

  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);

 protected:
  virtual bool GetChecked() { return false; }
  virtual void SetChecked(bool) {}
  void CreateParams(TCreateParams& params) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  void WndProc(TMessage& message) override;
  // A change of the check made by code, not by the user: its BN_CLICKED is no click.
  bool ClicksDisabled = false;

 private:
  bool wordWrap_ = false;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* owner);

  // Sets the form's ModalResult (closing a modal form), then runs OnClick or the action.
  void Click() override;
  // Whether Enter presses the button while no other button has the focus.
  bool GetDefault() const { return default_; }
  void SetDefault(bool value);
  // Whether Esc presses the button.
  bool GetCancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  TModalResult GetModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value) { modalResult_ = value; }
  // Whether the button is drawn as the default one now (it is focused, or it is Default and
  // no other button is focused).
  bool GetActive() const { return active_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& m) override;
  void CMDialogKey(TMessage& m) override;
  void CMDialogChar(TMessage& m) override;
  void CMFocusChanged(TMessage& m) override;
  virtual void SetButtonStyle(bool isDefault);

 private:
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;          // drawn as the default button
  TModalResult modalResult_ = mrNone;
};

class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* owner);

  TCheckBoxState GetState() const { return state_; }
  void SetState(TCheckBoxState value);
  bool GetChecked() override { return state_ == cbChecked; }
  void SetChecked(bool value) override { SetState(value ? cbChecked : cbUnchecked); }
  // Whether a click may lead to the grayed state (unchecked -> checked -> grayed).
  bool GetAllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value) { allowGrayed_ = value; }
  // Which side the caption is on: taRightJustify puts it right of the box.
  TLeftRight GetAlignment() const { return alignment_; }
  void SetAlignment(TLeftRight value);

 protected:
  // The next state of a click: unchecked -> checked (-> grayed with AllowGrayed) -> unchecked.
  virtual void Toggle();
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& m) override;
  void CMDialogChar(TMessage& m) override;

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TLeftRight alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
 public:
  using TCustomCheckBox::TCustomCheckBox;
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* owner);

  bool GetChecked() override { return checked_; }
  // Checking unchecks every other radio button of the same parent.
  void SetChecked(bool value) override;
  TLeftRight GetAlignment() const { return alignment_; }
  void SetAlignment(TLeftRight value);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& m) override;
  void CMDialogChar(TMessage& m) override;

 private:
  bool checked_ = false;
  TLeftRight alignment_ = taRightJustify;
};

// Draws a glyph of cells and a caption in a button's client rectangle; shared by the speed
// button and the bit button so both lay them out the same way.
struct TButtonGlyphLayout {
  TRect GlyphRect;    // where the glyph cell goes (empty: no glyph)
  TRect CaptionRect;  // where the caption goes (empty: no caption)
};
// Lays out a glyph of glyphSize and a caption of captionSize in client: Margin -1 centres
// the pair, else the glyph keeps Margin from the edge named by layout; Spacing -1 spreads
// the free room evenly, else it is the gap between glyph and caption.
TButtonGlyphLayout CalcButtonLayout(const TRect& client, TPoint glyphSize, TPoint captionSize, TButtonLayout layout,
                                    Integer margin, Integer spacing);

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;

  bool GetAllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  Integer GetGroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Integer value);
  // Whether the button stays down (only with a GroupIndex; a group keeps one down unless
  // AllowAllUp).
  bool GetDown() const { return down_; }
  void SetDown(bool value);
  bool GetFlat() const { return flat_; }
  void SetFlat(bool value);
  // Cells side by side: up, disabled, pressed, down (NumGlyphs of them); the bottom-left
  // pixel's colour is transparent.
  TBitmap* GetGlyph() { return glyph_.get(); }
  void SetGlyph(TBitmap* value);
  TNumGlyphs GetNumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs value);
  TButtonLayout GetLayout() const { return layout_; }
  void SetLayout(TButtonLayout value);
  Integer GetMargin() const { return margin_; }
  void SetMargin(Integer value);
  Integer GetSpacing() const { return spacing_; }
  void SetSpacing(Integer value);
  bool GetTransparent() const { return transparent_; }
  void SetTransparent(bool value);

  void Click() override;
  TButtonState GetState() const { return state_; }
  bool GetMouseInControl() const { return mouseInControl_; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Dispatch(TMessage& m) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void CMEnabledChanged(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;
  virtual void CMButtonPressed(TMessage& m);
  virtual void CMDialogChar(TMessage& m);
  // Tells the other buttons of the group (CM_BUTTONPRESSED to the parent's controls).
  void UpdateExclusive();
  // Draws the glyph cell for the state at r's top-left.
  void DrawGlyph(TCanvas* canvas, const TRect& r, TButtonState state);
  // Whether a flat face is painted hot (raised): while the mouse is over it, unless a
  // descendant paints it hot at other times too.
  virtual bool PaintsHot() { return mouseInControl_; }

  TButtonState state_ = bsUp;
  bool dragging_ = false;        // a left press on it is held

 private:
  void GlyphChanged(TObject*);

  std::unique_ptr<TBitmap> glyph_;
  TNumGlyphs numGlyphs_ = 1;
  Integer groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool flat_ = false;
  bool transparent_ = true;
  bool mouseInControl_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  Integer margin_ = -1;
  Integer spacing_ = 4;
};

// A push button with a glyph and a preset kind (OK, Cancel, Yes, No... with their captions
// and modal results), owner-drawn.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;

  TBitBtnKind GetKind() const { return kind_; }
  // A preset other than bkCustom sets the caption, ModalResult, Default and Cancel of the
  // kind (bkOK: "OK", mrOk, Default; bkCancel: "Cancel", mrCancel, Cancel ...).
  void SetKind(TBitBtnKind value);
  TBitmap* GetGlyph() { return glyph_.get(); }
  void SetGlyph(TBitmap* value);
  TNumGlyphs GetNumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs value);
  TButtonLayout GetLayout() const { return layout_; }
  void SetLayout(TButtonLayout value);
  Integer GetMargin() const { return margin_; }
  void SetMargin(Integer value);
  Integer GetSpacing() const { return spacing_; }
  void SetSpacing(Integer value);
  // Whether the button is pressed (drawn down) now, as the last owner-draw found it.
  bool IsPressed() const { return pressed_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void SetButtonStyle(bool isDefault) override;
  void Dispatch(TMessage& m) override;
  virtual void DrawItem(const DRAWITEMSTRUCT& dis);

 private:
  void GlyphChanged(TObject*);

  std::unique_ptr<TBitmap> glyph_;
  std::unique_ptr<TCanvas> drawCanvas_;  // wraps the DC of WM_DRAWITEM
  TBitBtnKind kind_ = bkCustom;
  TNumGlyphs numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  Integer margin_ = -1;
  Integer spacing_ = 4;
  bool pressed_ = false;
  bool isFocused_ = false;  // drawn with the default frame
};

// The captions of the bit-button kinds.
namespace btnmsg {
inline constexpr const char* SOKButton = "OK";
inline constexpr const char* SCancelButton = "Cancel";
inline constexpr const char* SHelpButton = "&Help";
inline constexpr const char* SYesButton = "&Yes";
inline constexpr const char* SNoButton = "&No";
inline constexpr const char* SCloseButton = "&Close";
inline constexpr const char* SAbortButton = "Abort";
inline constexpr const char* SRetryButton = "&Retry";
inline constexpr const char* SIgnoreButton = "&Ignore";
inline constexpr const char* SAllButton = "&All";
}  // namespace btnmsg

// Registers the button classes with the layout registries; idempotent.
void RegisterButtonClasses();

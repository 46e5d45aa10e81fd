// The windowed base of the set's clickable controls (press cycle by mouse and Space, hot
// tracking, themes, styled caption text) and the push button built on it: default and
// cancel roles, a modal result handed to the form, groups of buttons that stay down, and
// three looks (theme, hot-track face, classic frame).
#pragma once

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/themes.h"
#include "widgets/common_types.h"

class TBitmap;

namespace widgets {

// The message a button of a group sends its siblings (WParam group index, LParam sender).
constexpr UINT CM_RZBUTTONPRESSED = 0x2421;
// The orange of the hot-track ring.
constexpr TColor kHotTrackOrange = 0x149BF0;

class TRzCustomButton : public TCustomControl {
 public:
  explicit TRzCustomButton(TComponent* owner);

  TAlignmentVertical GetAlignmentVertical() const { return alignmentVertical_; }
  virtual void SetAlignmentVertical(TAlignmentVertical v) { Update(alignmentVertical_, v); }
  TColor GetHotTrackColor() const { return hotTrackColor_; }
  void SetHotTrackColor(TColor v) { hotTrackColor_ = v; }
  TRzHotTrackColorType GetHotTrackColorType() const { return hotTrackColorType_; }
  void SetHotTrackColorType(TRzHotTrackColorType v) { hotTrackColorType_ = v; }
  TColor GetHighlightColor() const { return highlightColor_; }
  virtual void SetHighlightColor(TColor v) { Update(highlightColor_, v); }
  bool GetLightTextStyle() const { return lightTextStyle_; }
  virtual void SetLightTextStyle(bool v) { Update(lightTextStyle_, v); }
  TTextStyle GetTextStyle() const { return textStyle_; }
  virtual void SetTextStyle(TTextStyle v) { Update(textStyle_, v); }
  TColor GetTextHighlightColor() const { return textHighlightColor_; }
  virtual void SetTextHighlightColor(TColor v) { Update(textHighlightColor_, v); }
  TColor GetTextShadowColor() const { return textShadowColor_; }
  virtual void SetTextShadowColor(TColor v) { Update(textShadowColor_, v); }
  Integer GetTextShadowDepth() const { return textShadowDepth_; }
  virtual void SetTextShadowDepth(Integer v) { Update(textShadowDepth_, v); }
  bool GetHotTrack() const { return hotTrack_; }
  virtual void SetHotTrack(bool v) { Update(hotTrack_, v); }
  bool GetTransparent() const { return transparent_; }
  virtual void SetTransparent(bool v) { Update(transparent_, v); }
  bool GetThemeAware() const { return themeAware_; }
  virtual void SetThemeAware(bool v) { Update(themeAware_, v); }
  // The help topic of the button, kept and written with the layout; nothing here opens help
  // (there is no help viewer), so layouts that carry one still read.
  Integer GetHelpContext() const { return helpContext_; }
  void SetHelpContext(Integer v) { helpContext_ = v; }
  bool MouseInside() const { return mouseInside_; }
  bool PressedLook() const { return pressedLook_; }
  virtual bool UsingThemes() const;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  virtual void PaintTransparentBackground(HDC) {}
  virtual void RepaintButton() {}
  virtual void FocusChanged() { Repaint(); }
  virtual TRect GetHotTrackRect() { return GetClientRect(); }
  // Draws the caption in rect with DrawText flags, with vertical alignment, text style and
  // the disabled colour.
  virtual void DrawStyledText(TCanvas* canvas, TRect rect, UINT flags);
  // A completed press: a click, a state change.
  virtual void ChangeState() = 0;

  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void CMEnabledChanged(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void WMEraseBkgnd(TMessage& m) override;
  void WMSetFocus(TMessage& m) override;
  void WMKillFocus(TMessage& m) override;
  void DefineProperties(TFiler& filer) override;

  template <class V>
  void Update(V& field, V value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }

  bool tracking_ = false;     // a left press inside is being tracked
  bool mouseInside_ = false;  // the mouse is over the button
  bool pressedLook_ = false;  // drawn pressed now (mouse or Space held)

 private:
  TAlignmentVertical alignmentVertical_ = avCenter;
  TColor hotTrackColor_ = kHotTrackOrange;
  TRzHotTrackColorType hotTrackColorType_ = htctActual;
  TColor highlightColor_ = clHighlight;
  bool lightTextStyle_ = false;
  TTextStyle textStyle_ = tsNormal;
  TColor textHighlightColor_ = clBtnHighlight;
  TColor textShadowColor_ = clBtnShadow;
  Integer textShadowDepth_ = 2;
  bool hotTrack_ = false;
  bool transparent_ = false;
  bool themeAware_ = true;
  Integer helpContext_ = 0;
};

class TRzButton : public TRzCustomButton {
 public:
  explicit TRzButton(TComponent* owner);
  ~TRzButton() override;

  TAlignment GetAlignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment v) { Update(alignment_, v); }
  bool GetDefault() const { return default_; }
  virtual void SetDefault(bool v);
  bool GetCancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  TModalResult GetModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  bool GetAllowAllUp() const { return allowAllUp_; }
  virtual void SetAllowAllUp(bool v);
  bool GetDown() const { return down_; }
  virtual void SetDown(bool v);
  Integer GetGroupIndex() const { return groupIndex_; }
  virtual void SetGroupIndex(Integer v);
  bool GetShowDownPattern() const { return showDownPattern_; }
  virtual void SetShowDownPattern(bool v) { Update(showDownPattern_, v); }
  bool GetShowFocusRect() const { return showFocusRect_; }
  virtual void SetShowFocusRect(bool v) { Update(showFocusRect_, v); }
  bool GetDropDownOnEnter() const { return dropDownOnEnter_; }
  void SetDropDownOnEnter(bool v) { dropDownOnEnter_ = v; }
  TColor GetFrameColor() const { return frameColor_; }
  virtual void SetFrameColor(TColor v) { Update(frameColor_, v); }
  // HotTrack also makes the rounded corners show the parent.
  void SetHotTrack(bool v) override;
  TButtonState GetButtonState() const { return buttonState_; }
  // Whether Enter clicks this button now.
  bool EnterTarget() const { return enterTarget_; }

  // Hands the modal result to the form, then the action or OnClick.
  void Click() override;

 protected:
  void PaintTransparentBackground(HDC dc) override;
  void RepaintButton() override { Invalidate(); }
  void ChangeState() override;
  virtual TRect GetTextRect();
  virtual void DrawCaption();
  // The 8 x 8 checker a held-down group button is filled with.
  virtual void CreateDownPattern(TBitmap* pattern);
  void Paint() override;
  void CreateWnd() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void Dispatch(TMessage& m) override;
  void CMDialogKey(TMessage& m) override;
  void CMDialogChar(TMessage& m) override;
  void CMFocusChanged(TMessage& m) override;
  void WMKillFocus(TMessage& m) override;
  void NotifyGroup();
  bool Pressed() const { return buttonState_ == bsExclusive || pressedLook_; }

  bool inClick_ = false;  // ChangeState is running the click

 private:
  // The theme's push-button element in the button's present state.
  TThemedElementDetails ThemedDetails();
  void PaintHotTrackLook(TCanvas* canvas, TRect& rect);
  void PaintClassicLook(TCanvas* canvas, TRect& rect);

  TAlignment alignment_ = taCenter;
  bool default_ = false;
  bool cancel_ = false;
  bool enterTarget_ = false;
  TModalResult modalResult_ = mrNone;
  bool spaceDown_ = false;
  bool allowAllUp_ = false;
  bool down_ = false;
  Integer groupIndex_ = 0;
  bool showDownPattern_ = true;
  bool showFocusRect_ = true;
  bool dropDownOnEnter_ = true;
  TColor frameColor_ = cl3DDkShadow;
  TButtonState buttonState_ = bsUp;
  // The client area less the face: where a transparent button shows its parent; kept for
  // the size and inset it was made for.
  HRGN cornerRegion_ = nullptr;
  Integer cornerWidth_ = 0, cornerHeight_ = 0, cornerInset_ = 0;
};

}  // namespace widgets

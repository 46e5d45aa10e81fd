// A panel docked at the bottom of a dialog with its OK, Cancel and Help buttons laid out
// at the right edge (or stacked when docked at a side); it forwards their look and roles
// through its own properties and turns their clicks into three events.
#pragma once

#include "widgets/bit_button.h"
#include "widgets/panel.h"

namespace widgets {

class TRzDialogButtons : public TRzCustomPanel {
 public:
  explicit TRzDialogButtons(TComponent* owner);

  // Index 1 OK, 2 Cancel, 3 Help.
  TRzBitBtn* Button(int index) const;
  AnsiString GetCaptionOk() const { return ok_->GetCaption(); }
  void SetCaptionOk(const AnsiString& v) { ok_->SetCaption(v); }
  AnsiString GetCaptionCancel() const { return cancel_->GetCaption(); }
  void SetCaptionCancel(const AnsiString& v) { cancel_->SetCaption(v); }
  AnsiString GetCaptionHelp() const { return help_->GetCaption(); }
  void SetCaptionHelp(const AnsiString& v) { help_->SetCaption(v); }
  TModalResult GetModalResult(int index) const { return Button(index)->GetModalResult(); }
  void SetModalResult(int index, TModalResult v) { Button(index)->SetModalResult(v); }
  bool GetShowButton(int index) const { return Button(index)->GetVisible(); }
  // Hiding Cancel makes OK answer Escape.
  void SetShowButton(int index, bool v);
  bool GetEnableButton(int index) const { return Button(index)->GetEnabled(); }
  void SetEnableButton(int index, bool v) { Button(index)->SetEnabled(v); }
  Integer GetButtonWidth(int index) const { return widths_[index - 1]; }
  void SetButtonWidth(int index, Integer v);
  TBasicAction* GetButtonAction(int index) const { return Button(index)->GetAction(); }
  void SetButtonAction(int index, TBasicAction* v) { Button(index)->SetAction(v); }
  bool GetOKDefault() const { return ok_->GetDefault(); }
  void SetOKDefault(bool v) { ok_->SetDefault(v); }
  bool GetCancelCancel() const { return cancel_->GetCancel(); }
  void SetCancelCancel(bool v) { cancel_->SetCancel(v); }
  TColor GetButtonColor() const { return ok_->GetColor(); }
  void SetButtonColor(TColor v);
  TColor GetButtonFrameColor() const { return ok_->GetFrameColor(); }
  void SetButtonFrameColor(TColor v);
  bool GetHotTrack() const { return ok_->GetHotTrack(); }
  void SetHotTrack(bool v);
  TColor GetHighlightColor() const { return ok_->GetHighlightColor(); }
  void SetHighlightColor(TColor v);
  TColor GetHotTrackColor() const { return ok_->GetHotTrackColor(); }
  void SetHotTrackColor(TColor v);
  TRzHotTrackColorType GetHotTrackColorType() const { return ok_->GetHotTrackColorType(); }
  void SetHotTrackColorType(TRzHotTrackColorType v);
  bool GetShowDivider() const { return showDivider_; }
  void SetShowDivider(bool v) { Update(showDivider_, v); }
  bool GetShowGlyphs() const { return showGlyphs_; }
  void SetShowGlyphs(bool v);
  TAlign GetButtonsAlign() const { return GetAlign(); }
  void SetButtonsAlign(TAlign v);

  virtual void FitSize();
  virtual void ArrangeButtons();
  void Loaded() override;
  void ChangeScale(Integer m, Integer d) override;

  TNotifyEvent OnClickOk;
  TNotifyEvent OnClickCancel;
  TNotifyEvent OnClickHelp;

 protected:
  void Paint() override;
  void Resize() override;
  void DefineProperties(TFiler& filer) override;

 private:
  void Clicked(TRzBitBtn* button, const TNotifyEvent& event);
  template <class F>
  void ForEach(F f) {
    f(ok_);
    f(cancel_);
    f(help_);
  }

  TRzBitBtn* ok_ = nullptr;      // owned through the component tree
  TRzBitBtn* cancel_ = nullptr;  // owned through the component tree
  TRzBitBtn* help_ = nullptr;    // owned through the component tree
  Integer widths_[3] = {75, 75, 75};
  Integer buttonHeight_ = 25;
  Integer defaultWidth_ = 75;
  bool showDivider_ = false;
  bool showGlyphs_ = false;
};

}  // namespace widgets

// A framed edit with a pair of control buttons embedded at its right edge: a main and an
// alternate button, each with a stock or custom glyph, a hint, a shortcut and a click
// event; optionally the text cannot be typed.
#pragma once

#include "platform/ui/controls/menus.h"
#include "widgets/bit_button.h"
#include "widgets/edit.h"

namespace widgets {

// bkCustomKind is stored in layouts as "bkCustom" (the bit button's kinds already use that name here).
enum TButtonKind { bkCustomKind, bkLookup, bkDropDown, bkCalendar, bkAccept, bkReject, bkFolder, bkFind, bkSearch };

// The stock two-cell glyph of a kind (empty for the custom kind).
TBitmap* ButtonKindGlyph(TButtonKind kind);

class TRzButtonPair : public TWinControl {
 public:
  explicit TRzButtonPair(TComponent* owner);

  TRzControlButton* MainButton() const { return main_; }
  TRzControlButton* AltButton() const { return alt_; }
  TWinControl* GetFocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* v);
  bool GetFlat() const { return flat_; }
  void SetFlat(bool v);
  void SetEnabled(bool v) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  // Each visible button as high as the pair less 1: the main one at 0, the alternate after it.
  virtual void ArrangeButtons();
  void Notification(TComponent* component, TOperation operation) override;

  // Sender is the pair.
  TNotifyEvent OnButtonClick;
  TNotifyEvent OnAltBtnClick;

 protected:
  // The alternate button fires OnAltBtnClick, the main one OnButtonClick.
  virtual void ButtonClicked(TObject* sender);
  // A left press first takes the focus to the focus control (else to the pair when it is a
  // tab stop); when the focus does not arrive there, the press is cancelled (silent Abort).
  virtual void ButtonMouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  // The pair's colour passes on to both buttons.
  void CMColorChanged(TMessage& m) override;

 private:
  TRzControlButton* CreateButton();

  TRzControlButton* alt_ = nullptr;   // owned through the component tree
  TRzControlButton* main_ = nullptr;  // owned through the component tree
  TWinControl* focusControl_ = nullptr;
  bool flat_ = false;
};

class TRzCustomButtonEdit : public TRzEdit {
 public:
  explicit TRzCustomButtonEdit(TComponent* owner);

  bool GetAllowKeyEdit() const { return allowKeyEdit_; }
  void SetAllowKeyEdit(bool v) { allowKeyEdit_ = v; }
  bool GetHideButtonsOnReadOnly() const { return hideButtonsOnReadOnly_; }
  void SetHideButtonsOnReadOnly(bool v);
  // Flat buttons stay flat until the edit is hot (see RefreshHotFrame).
  bool GetFlatButtons() const { return TRzEdit::GetFlatButtons(); }
  void SetFlatButtons(bool v) override;
  // The flat buttons' colour while the edit is hot or focused (without themes).
  TColor GetFlatButtonColor() const { return flatButtonColor_; }
  void SetFlatButtonColor(TColor v) { flatButtonColor_ = v; }
  // Index 1 the alternate button, 2 the main one.
  TRzControlButton* GetButton(int index) const { return index == 1 ? pair_->AltButton() : pair_->MainButton(); }
  TButtonKind GetButtonKind(int index) const { return kinds_[index - 1]; }
  void SetButtonKind(int index, TButtonKind v);
  // The button's picture; setting one makes that button's kind bkCustom.
  TBitmap* GetButtonGlyph(int index) const { return GetButton(index)->GetGlyph(); }
  void SetButtonGlyph(int index, TBitmap* v);
  TNumGlyphs GetButtonNumGlyphs(int index) const { return GetButton(index)->GetNumGlyphs(); }
  void SetButtonNumGlyphs(int index, TNumGlyphs v) { GetButton(index)->SetNumGlyphs(v); }
  AnsiString GetButtonHint(int index) const { return GetButton(index)->GetHint(); }
  void SetButtonHint(int index, const AnsiString& v) { GetButton(index)->SetHint(v); }
  TShortCut GetButtonShortCut(int index) const { return shortCuts_[index - 1]; }
  void SetButtonShortCut(int index, TShortCut v) { shortCuts_[index - 1] = v; }
  bool GetButtonVisible(int index) const { return GetButton(index)->GetVisible(); }
  void SetButtonVisible(int index, bool v);
  Integer GetButtonWidth(int index) const { return GetButton(index)->GetWidth(); }
  void SetButtonWidth(int index, Integer v);
  TRzButtonPair* ButtonPair() const { return pair_; }

  virtual void ArrangeButtons();
  // The client rectangle less the buttons and a gap, unless read-only hides them.
  void GetEditRect(TRect& rect) override;
  void Loaded() override;
  // With flat buttons, the pair follows the hot state: raised (themes) or in
  // FlatButtonColor (classic) while the mouse is over the edit or it has the focus.
  void RefreshHotFrame(bool mouseOver, bool value) override;

  // Sender is the edit.
  TNotifyEvent OnButtonClick;
  TNotifyEvent OnAltBtnClick;

 protected:
  void CreateWnd() override;
  // The buttons show unless read-only hides them.
  void ReadOnlyChanged() override;
  // The margins are set again whenever the focus comes or goes.
  void DoEnter() override;
  void DoExit() override;
  // Pasting and cutting change the text only where typing could.
  void Dispatch(TMessage& m) override;
  // Older layouts kept the shortcuts as text.
  void DefineProperties(TFiler& filer) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Resize() override;
  // The edit's Enabled passes on to the buttons (with flat buttons, its colour too), so a
  // disabled edit shows disabled buttons that take no click.
  void CMEnabledChanged(TMessage& m) override;
  void CMColorChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  // Keeps the text clear of the buttons.
  virtual void SetEditMargins();
  // The pair's clicks: OnAltBtnClick / OnButtonClick with the edit as sender.
  virtual void AltBtnClick();
  virtual void ButtonClick();

 private:
  TRzButtonPair* pair_ = nullptr;  // owned through the component tree
  bool allowKeyEdit_ = true;
  bool hideButtonsOnReadOnly_ = true;
  TColor flatButtonColor_ = clBtnFace;
  TButtonKind kinds_[2] = {bkLookup, bkLookup};
  TShortCut shortCuts_[2] = {0, 115};  // none for the alternate button, F4 for the main one
  bool keyHandled_ = false;
};

// The button edit that layouts create.
class TRzButtonEdit : public TRzCustomButtonEdit {
 public:
  using TRzCustomButtonEdit::TRzCustomButtonEdit;
};

}  // namespace widgets

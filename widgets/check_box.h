// The glyph-beside-caption button on the press cycle of the push button, and the check box
// built on it: three states, read-only behaviour, word wrap, auto size, and four looks for
// its glyph (custom glyph cells, theme, custom-drawn hot-track box, system glyph).
#pragma once

#include <memory>

#include "platform/ui/controls/actions.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/imagelist.h"
#include "widgets/button.h"
#include "widgets/frame_controller.h"

namespace widgets {

class TRzCustomGlyphButton : public TRzCustomButton, public IFrameControllerClient {
 public:
  explicit TRzCustomGlyphButton(TComponent* owner);
  ~TRzCustomGlyphButton() override;

  TLeftRight GetAlignment() const { return alignment_; }
  void SetAlignment(TLeftRight v);
  void SetAutoSize(bool v) override;
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  TColor GetFrameColor() const { return frameColor_; }
  void SetFrameColor(TColor v) { Update(frameColor_, v); }
  TColor GetFillColor() const { return fillColor_; }
  void SetFillColor(TColor v) { Update(fillColor_, v); }
  TColor GetFocusColor() const { return focusColor_; }
  void SetFocusColor(TColor v) { Update(focusColor_, v); }
  TColor GetDisabledColor() const { return disabledColor_; }
  void SetDisabledColor(TColor v) { Update(disabledColor_, v); }
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { Update(readOnly_, v); }
  TColor GetReadOnlyColor() const { return readOnlyColor_; }
  void SetReadOnlyColor(TColor v) { Update(readOnlyColor_, v); }
  bool GetReadOnlyColorOnFocus() const { return readOnlyColorOnFocus_; }
  void SetReadOnlyColorOnFocus(bool v) { Update(readOnlyColorOnFocus_, v); }
  TColor GetTransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor v) { Update(transparentColor_, v); }
  TColor GetWinMaskColor() const { return winMaskColor_; }
  void SetWinMaskColor(TColor v) { Update(winMaskColor_, v); }
  bool GetTabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
  TRzButtonHotTrackStyle GetHotTrackStyle() const { return hotTrackStyle_; }
  void SetHotTrackStyle(TRzButtonHotTrackStyle v) { Update(hotTrackStyle_, v); }
  TBitmap* GetCustomGlyphs() { return customGlyphs_.get(); }
  void SetCustomGlyphs(TBitmap* v) { customGlyphs_->Assign(v); }
  // Custom glyphs from an image list (not owned), ahead of the CustomGlyphs bitmap.
  TCustomImageList* GetCustomGlyphImages() const { return customGlyphImages_; }
  void SetCustomGlyphImages(TCustomImageList* v);
  bool GetUseCustomGlyphs() const { return useCustomGlyphs_; }
  void SetUseCustomGlyphs(bool v);
  // The check box's state as an action sees it; a glyph button has none.
  virtual bool GetChecked() const { return false; }
  virtual void SetChecked(bool) {}
  // An action link holds Checked (the action's value is the box's): layouts leave it out.
  bool CheckedFromAction() const;
  TRzFrameController* GetFrameController() const { return frameController_; }
  void SetFrameController(TRzFrameController* v) { SetControllerLink(this, frameController_, v); }
  TRzFrameControllerNotifications GetFrameControllerNotifications() const { return notifications_; }
  void SetFrameControllerNotifications(TRzFrameControllerNotifications v) { notifications_ = v; }
  void SetTransparent(bool v) override;

  // The glyph's place: at the right edge when right-to-left reading equals a right-justified
  // caption, else at the left.
  TRect GlyphRect();
  Integer GlyphWidth() const { return glyphWidth_; }
  Integer GlyphHeight() const { return glyphHeight_; }
  void ApplyFrameController() override;
  void Loaded() override;
  void DefineProperties(TFiler& filer) override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  virtual void DrawStateGlyph(TBitmap* bitmap) = 0;
  virtual void PaintStateGlyph(TCanvas* canvas);
  void CopyGlyphCell(int index, TBitmap* bitmap, int height, int width, TBitmap* source);
  void FitToContent();
  void Paint() override;
  void PaintTransparentBackground(HDC dc) override;
  void RepaintButton() override { Repaint(); }
  void FocusChanged() override { Repaint(); }
  TRect GetHotTrackRect() override { return GlyphRect(); }
  void CreateWnd() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void KeyPress(char& key) override;
  void CMTextChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  void CMEnabledChanged(TMessage& m) override;
  void CMColorChanged(TMessage& m) override;
  void CMParentColorChanged(TMessage& m) override;
  void WMEraseBkgnd(TMessage& m) override;
  void WMSize(TMessage& m) override;
  void ChangeScale(Integer m, Integer d) override;
  std::unique_ptr<TControlActionLink> CreateActionLink() override;
  // The box takes the action's Checked, unless loading found it checked already.
  void ActionChange(TObject* sender, bool checkDefaults) override;

  int glyphCount_ = 2;
  bool mousePressed_ = false;  // between mouse down and up
  bool clicksDisabled_ = false;

 private:
  friend class TRzCheckedActionLink;
  void GlyphSourceChanged();
  // Custom glyphs are used when the image list holds images, else when the bitmap does.
  void RefreshGlyphSource();

  TLeftRight alignment_ = taRightJustify;
  bool wordWrap_ = false;
  TColor frameColor_ = clBtnShadow;
  std::unique_ptr<TBitmap> customGlyphs_;
  TCustomImageList* customGlyphImages_ = nullptr;  // not owned
  std::unique_ptr<TChangeLink> imagesLink_;        // tells the box when the list changes
  bool useCustomGlyphs_ = false;
  TColor transparentColor_ = clOlive;
  TColor winMaskColor_ = clLime;
  TColor fillColor_ = clWindow;
  TColor focusColor_ = clWindow;
  TColor disabledColor_ = clBtnFace;
  bool readOnly_ = false;
  bool readOnlyColorOnFocus_ = false;
  TColor readOnlyColor_ = clInfoBk;
  Integer glyphWidth_ = 13;
  Integer glyphHeight_ = 13;
  Integer themedGlyphWidth_ = 13;  // the glyph size under themes, scaled with the form
  Integer themedGlyphHeight_ = 13;
  bool tabOnEnter_ = false;
  TRzButtonHotTrackStyle hotTrackStyle_ = htsInterior;
  TRzFrameController* frameController_ = nullptr;  // not owned
  TRzFrameControllerNotifications notifications_ = fcAllNotifications;
  std::unique_ptr<TBitmap> backgroundCache_;
  bool backgroundDirty_ = true;
};

class TRzCustomCheckBox : public TRzCustomGlyphButton {
 public:
  explicit TRzCustomCheckBox(TComponent* owner);

  bool GetAllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v) { allowGrayed_ = v; }
  TCheckBoxState GetState() const { return state_; }
  // A change repaints and, unless clicks are disabled, runs the click.
  virtual void SetState(TCheckBoxState v);
  bool GetChecked() const override { return state_ == cbChecked; }
  void SetChecked(bool v) override { SetState(v ? cbChecked : cbUnchecked); }
  // Where the box's controls align: right, except a right-justified box read right to left.
  TAlignment GetControlsAlignment() const;

 protected:
  // unchecked -> grayed (AllowGrayed) or checked -> unchecked; grayed -> checked.
  void ChangeState() override;
  void DrawStateGlyph(TBitmap* bitmap) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void CMDialogChar(TMessage& m) override;
  void CMExit(TMessage& m) override;
  void Dispatch(TMessage& m) override;

 private:
  bool allowGrayed_ = false;
  TCheckBoxState state_ = cbUnchecked;
  bool spaceDown_ = false;
};

class TRzCheckBox : public TRzCustomCheckBox {
 public:
  using TRzCustomCheckBox::TRzCustomCheckBox;
};

// The action link of glyph buttons: the action's Checked reaches the button while the two
// agree, without running the button's click.
class TRzCheckedActionLink : public TControlActionLink {
 public:
  explicit TRzCheckedActionLink(TRzCustomGlyphButton* client) : TControlActionLink(client), button_(client) {}
  bool IsCheckedLinked();
  void SetChecked(bool value) override;

 private:
  TRzCustomGlyphButton* button_;  // the client
};

}  // namespace widgets

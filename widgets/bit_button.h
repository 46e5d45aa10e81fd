// Buttons that show pictures: the push button with a glyph (bitmap cells or an image-list
// image) placed beside, above or below its caption, with Kind presets of the usual dialog
// buttons; and the light windowless control button used inside composite controls (glyph,
// arrow or drop-down face, flat look, repeated clicks while held).
#pragma once

#include <memory>

#include "platform/ui/controls/timer_component.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/imagelist.h"
#include "widgets/button.h"

namespace widgets {

// The shared 32 x 16 glyph of a Kind: the up cell and the disabled cell side by side.
TBitmap* KindGlyph(TBitBtnKind kind);

class TRzBitBtn : public TRzButton {
 public:
  explicit TRzBitBtn(TComponent* owner);
  ~TRzBitBtn() override;

  TBitmap* GetGlyph() { return glyph_.get(); }
  virtual void SetGlyph(TBitmap* v);
  // A preset holds only while Default, Cancel, ModalResult and the glyph keep its values.
  virtual TBitBtnKind GetKind();
  virtual void SetKind(TBitBtnKind v);
  TButtonLayout GetLayout() const { return layout_; }
  virtual void SetLayout(TButtonLayout v) { Update(layout_, v); }
  // -1 centres glyph and caption together; below -1 is ignored.
  Integer GetMargin() const { return margin_; }
  virtual void SetMargin(Integer v);
  TNumGlyphs GetNumGlyphs() const { return numGlyphs_; }
  virtual void SetNumGlyphs(TNumGlyphs v) { Update(numGlyphs_, std::clamp<TNumGlyphs>(v, 1, 4)); }
  Integer GetSpacing() const { return spacing_; }
  virtual void SetSpacing(Integer v) { Update(spacing_, v); }
  Integer GetImageIndex() const { return imageIndex_; }
  virtual void SetImageIndex(Integer v) { Update(imageIndex_, v); }
  Integer GetDisabledIndex() const { return disabledIndex_; }
  virtual void SetDisabledIndex(Integer v) { Update(disabledIndex_, v); }
  TCustomImageList* GetImages() const { return images_; }
  virtual void SetImages(TCustomImageList* v);
  // What a layout stores only for custom buttons, or for captions off the Kind's.
  bool KindIsCustom() { return GetKind() == bkCustom; }
  bool CaptionStored();

  void Notification(TComponent* component, TOperation operation) override;
  void ChangeScale(Integer m, Integer d) override;

  virtual SIZE GetGlyphSize();
  virtual TRect GetGlyphRect();

 protected:
  // The button shows its action's image, unless only defaults are filled and it has one.
  void ActionChange(TObject* sender, bool checkDefaults) override;
  // A later change of the action's image reaches the button through this link.
  std::unique_ptr<TControlActionLink> CreateActionLink() override;
  TRect GetTextRect() override;
  void DrawCaption() override;
  virtual void PaintImageListImage(const TRect& r);
  virtual void DrawGlyph(const TRect& r);
  // The image list changed its images: the button shows them at once.
  virtual void ImagesChanged(TObject* sender);

 private:
  void GlyphBitmapChanged();
  TButtonLayout EffectiveLayout() const;
  // The caption height measured as the centred arrangement needs it.
  int CaptionHeight();

  std::unique_ptr<TBitmap> glyph_;
  TBitBtnKind kind_ = bkCustom;
  TButtonLayout layout_ = blGlyphLeft;
  Integer margin_ = 2;
  TNumGlyphs numGlyphs_ = 1;
  Integer spacing_ = 4;
  bool glyphEdited_ = false;
  bool presetting_ = false;  // a Kind preset is assigning the glyph
  Integer imageIndex_ = -1;
  Integer disabledIndex_ = -1;
  TCustomImageList* images_ = nullptr;  // not owned
  std::unique_ptr<TChangeLink> imagesLink_;  // registered with images_
};

enum TRzControlButtonStyle { cbsNone, cbsLeft, cbsUp, cbsRight, cbsDown, cbsDropDown };

// Neither button answers a palette: controls here are drawn in true colour and the window
// layer asks no control for one.
class TRzControlButton : public TGraphicControl {
 public:
  explicit TRzControlButton(TComponent* owner);
  ~TRzControlButton() override;

  bool GetFlat() const { return flat_; }
  virtual void SetFlat(bool v);
  TBitmap* GetGlyph() { return glyph_.get(); }
  virtual void SetGlyph(TBitmap* v) { glyph_->Assign(v); }
  TNumGlyphs GetNumGlyphs() const { return numGlyphs_; }
  virtual void SetNumGlyphs(TNumGlyphs v) { Update(numGlyphs_, std::clamp<TNumGlyphs>(v, 1, 4)); }
  bool GetRepeatClicks() const { return repeatClicks_; }
  void SetRepeatClicks(bool v) { repeatClicks_ = v; }
  Word GetInitialDelay() const { return initialDelay_; }
  void SetInitialDelay(Word v) { initialDelay_ = v; }
  Word GetDelay() const { return delay_; }
  void SetDelay(Word v) { delay_ = v; }
  TRzControlButtonStyle GetStyle() const { return style_; }
  virtual void SetStyle(TRzControlButtonStyle v) { Update(style_, v); }
  bool Pressed() const { return pressed_; }

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void Paint() override;
  virtual void DrawFace(TRect& r);
  virtual void DrawArrowButton(TRect& r);
  virtual void PaintDropDownFace(TRect& r);
  // The glyph's cell for the present state, drawn into r over what the canvas holds.
  virtual void DrawGlyph(const TRect& r);
  // The size of one cell of the glyph.
  virtual SIZE GetGlyphSize();
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;

  template <class V>
  void Update(V& field, V value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }

 private:
  void TimerExpired(TObject*);
  bool Hot() const { return mouseInside_ && GetEnabled(); }
  // The face without themes: a status or popup frame when flat and hot or pressed, else an
  // outline when pressed or a raised frame.
  void ClassicFace(TRect& r, TFrameStyleEx raised, TColor notFlatBrush);

  bool pressed_ = false;
  bool tracking_ = false;
  bool mouseInside_ = false;
  bool flat_ = false;
  std::unique_ptr<TBitmap> glyph_;
  TNumGlyphs numGlyphs_ = 1;
  bool repeatClicks_ = false;
  TTimer* repeatClock_ = nullptr;  // made on the first press with RepeatClicks; owned as a component
  Word initialDelay_ = 400;
  Word delay_ = 100;
  TRzControlButtonStyle style_ = cbsNone;
};

// Draws cell `cell` of glyph (numGlyphs cells side by side) into r of canvas, its
// transparent colour (the glyph's TransparentColor) showing what the canvas held.
void DrawGlyphCell(TCanvas* canvas, TBitmap* glyph, int numGlyphs, int cell, const TRect& r);

}  // namespace widgets

// The caption control of the set: a label with panel-style borders, raised, recessed or
// shadowed text, text turned by an angle or laid along an arc, an ellipsis for long
// captions, a fly-by colour under the mouse and blinking on the shared timer.
#pragma once

#include "platform/ui/controls/static_controls.h"
#include "widgets/common_types.h"
#include "widgets/frame_controller.h"

namespace widgets {

enum TCenterPoint {
  cpUpperLeft, cpUpperCenter, cpUpperRight, cpLeftCenter, cpCenter, cpRightCenter, cpLowerLeft, cpLowerCenter,
  cpLowerRight
};
enum TRotation { roNone, roFlat, roCurve };
enum TRzCondenseCaption { ccNone, ccAtEnd, ccWithinPath };

// An angle in degrees brought into 0..359.
int NormalizeAngle(int degrees);

class TRzLabel : public TLabel, public IFrameControllerClient {
 public:
  explicit TRzLabel(TComponent* owner);
  ~TRzLabel() override;

  int GetAngle() const { return angle_; }
  virtual void SetAngle(int v);
  bool GetBlinking() const { return blinking_; }
  virtual void SetBlinking(bool v);
  TColor GetBlinkColor() const { return blinkColor_; }
  virtual void SetBlinkColor(TColor v) { Update(blinkColor_, v); }
  virtual Word GetBlinkIntervalOn() const;
  virtual void SetBlinkIntervalOn(Word v);
  virtual Word GetBlinkIntervalOff() const;
  virtual void SetBlinkIntervalOff(Word v);
  Integer GetBevelWidth() const { return bevelWidth_; }
  virtual void SetBevelWidth(Integer v) { Resize(bevelWidth_, v); }
  TFrameStyleEx GetBorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyleEx v) { Resize(borderInner_, v); }
  TFrameStyleEx GetBorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyleEx v) { Resize(borderOuter_, v); }
  TSides GetBorderSides() const { return borderSides_; }
  virtual void SetBorderSides(TSides v) { Resize(borderSides_, v); }
  Integer GetBorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(Integer v) { Resize(borderWidth_, v); }
  TColor GetBorderColor() const { return borderColor_; }
  virtual void SetBorderColor(TColor v) { Update(borderColor_, v); }
  TColor GetBorderHighlight() const { return borderHighlight_; }
  virtual void SetBorderHighlight(TColor v) { Update(borderHighlight_, v); }
  TColor GetBorderShadow() const { return borderShadow_; }
  virtual void SetBorderShadow(TColor v) { Update(borderShadow_, v); }
  TColor GetFlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor v) { Update(flatColor_, v); }
  Integer GetFlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(Integer v) { Update(flatColorAdjustment_, v); }
  TCenterPoint GetCenterPoint() const { return centerPoint_; }
  virtual void SetCenterPoint(TCenterPoint v) { Update(centerPoint_, v); }
  bool GetFlyByEnabled() const { return flyByEnabled_; }
  virtual void SetFlyByEnabled(bool v);
  TColor GetFlyByColor() const { return flyByColor_; }
  virtual void SetFlyByColor(TColor v) { Update(flyByColor_, v); }
  bool GetLightTextStyle() const { return lightTextStyle_; }
  virtual void SetLightTextStyle(bool v) { Update(lightTextStyle_, v); }
  TTextStyle GetTextStyle() const { return textStyle_; }
  virtual void SetTextStyle(TTextStyle v) { Update(textStyle_, v); }
  TRotation GetRotation() const { return rotation_; }
  virtual void SetRotation(TRotation v);
  TColor GetHighlightColor() const { return highlightColor_; }
  virtual void SetHighlightColor(TColor v) { Update(highlightColor_, v); }
  TColor GetShadowColor() const { return shadowColor_; }
  virtual void SetShadowColor(TColor v) { Update(shadowColor_, v); }
  Integer GetShadowDepth() const { return shadowDepth_; }
  virtual void SetShadowDepth(Integer v) { Update(shadowDepth_, v); }
  Integer GetTextMargin() const { return textMargin_; }
  virtual void SetTextMargin(Integer v) { Update(textMargin_, v); }
  // Any ellipsis turns AutoSize off.
  TRzCondenseCaption GetCondenseCaption() const { return condenseCaption_; }
  virtual void SetCondenseCaption(TRzCondenseCaption v);
  TRzFrameController* GetFrameController() const { return frameController_; }
  virtual void SetFrameController(TRzFrameController* v) { SetControllerLink(this, frameController_, v); }
  TRzFrameControllerNotifications GetFrameControllerNotifications() const { return notifications_; }
  void SetFrameControllerNotifications(TRzFrameControllerNotifications v) { notifications_ = v; }
  virtual TTextLayout GetLayout() const { return TLabel::GetLayout(); }
  virtual void SetLayout(TTextLayout v) { TLabel::SetLayout(v); }
  // The colour the text is drawn in now.
  TColor CurrentColor() const { return currentColor_; }

  void ApplyFrameController() override;
  virtual void SetBlinkState(bool on);
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  void Paint() override;
  void AdjustBounds() override;
  void Dispatch(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void CMParentColorChanged(TMessage& m) override;
  void DefineProperties(TFiler& filer) override;
  virtual void RemoveBorderExtents(TRect& r);
  virtual void AddBorderExtents(SIZE& size);
  UINT LabelTextFlags() const;
  // Gives the font back the colour the fly-by colour replaced, if it shows.
  void RestoreFlyByColor();

  template <class V>
  void Update(V& field, V value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }
  template <class V>
  void Resize(V& field, V value) {
    if (field == value) return;
    field = value;
    AdjustBounds();
    Invalidate();
  }

 private:
  void DrawFlatText(TCanvas* canvas, TRect r, UINT flags);
  void DrawRotatedText(TCanvas* canvas, const TRect& r);
  void DrawArcText(TCanvas* canvas);
  void EnsureTrueType();

  int angle_ = 0;
  TColor blinkColor_ = clHighlight;
  bool blinkOn_ = false;
  bool blinking_ = false;
  Integer bevelWidth_ = 1;
  TFrameStyleEx borderInner_ = fsNone;
  TFrameStyleEx borderOuter_ = fsNone;
  TSides borderSides_ = sdAllSides;
  TColor borderColor_ = clBtnFace;
  TColor borderHighlight_ = clBtnHighlight;
  TColor borderShadow_ = clBtnShadow;
  Integer borderWidth_ = 0;
  TColor flatColor_ = clBtnShadow;
  Integer flatColorAdjustment_ = 30;
  TColor fontColor_ = clWindowText;
  TRzFrameController* frameController_ = nullptr;  // not owned
  TRzFrameControllerNotifications notifications_ = fcAllNotifications;
  TCenterPoint centerPoint_ = cpCenter;
  TColor savedFontColor_ = clWindowText;
  bool flyByShowing_ = false;  // the font shows FlyByColor in place of savedFontColor_
  bool initColors_ = false;
  bool flyByEnabled_ = false;
  TColor flyByColor_ = clHighlight;
  bool lightTextStyle_ = false;
  TTextStyle textStyle_ = tsNormal;
  TRotation rotation_ = roNone;
  TColor highlightColor_ = clBtnHighlight;
  TColor shadowColor_ = clBtnShadow;
  Integer shadowDepth_ = 2;
  Integer textMargin_ = 0;
  TRzCondenseCaption condenseCaption_ = ccNone;
  TColor currentColor_ = clWindowText;
};

}  // namespace widgets

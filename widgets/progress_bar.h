// A windowless progress indicator in three styles: a solid bar whose percent text changes
// colour where the bar ends, a row of lit and unlit segments, and a two-gradient bar.
// Progress is Percent directly, or PartsComplete out of TotalParts.
#pragma once

#include <functional>

#include "platform/ui/controls/controls.h"
#include "widgets/common_types.h"
#include "widgets/frame_controller.h"

namespace widgets {

using TProgressChangeEvent = std::function<void(TObject* sender, Integer percent)>;

// The painters of the three styles; each draws into rect.
void PaintTraditionalBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, Cardinal totalParts,
                         Cardinal partsComplete, bool showParts, bool transparent, bool showPercent, Word percent,
                         TColor backColor, TColor barColor);
void PaintLedBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, bool transparent, bool themeAware,
                 Word percent, Integer numSegments, TColor backColor, TColor barColor);
void PaintGradientBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, Cardinal totalParts,
                      Cardinal partsComplete, bool showParts, bool transparent, bool showPercent, Word percent,
                      TGradientDirection direction, TColor backColorStop, TColor backColor, TColor barColorStop,
                      TColor barColor);
// The segment length, the segment count and the margin at each end of a classic LED bar
// of the given length.
struct TLedGeometry {
  Integer segment, count, margin;
};
TLedGeometry LedGeometry(Integer length, Integer numSegments);

class TRzCustomProgressBar : public TGraphicControl, public IFrameControllerClient {
 public:
  explicit TRzCustomProgressBar(TComponent* owner);
  ~TRzCustomProgressBar() override;

  TBarStyle GetBarStyle() const { return barStyle_; }
  // bsLED hides the percent and insets the segments by one pixel.
  virtual void SetBarStyle(TBarStyle v);
  TColor GetBarColor() const { return barColor_; }
  virtual void SetBarColor(TColor v);
  TColor GetBarColorStop() const { return barColorStop_; }
  void SetBarColorStop(TColor v) { Update(barColorStop_, v); }
  TColor GetBackColor() const { return backColor_; }
  virtual void SetBackColor(TColor v) { Update(backColor_, v); }
  TColor GetBackColorStop() const { return backColorStop_; }
  void SetBackColorStop(TColor v) { Update(backColorStop_, v); }
  TGradientDirection GetGradientDirection() const { return gradientDirection_; }
  void SetGradientDirection(TGradientDirection v) { Update(gradientDirection_, v); }
  TFrameStyleEx GetBorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyleEx v) { Update(borderOuter_, v); }
  TFrameStyleEx GetBorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyleEx v) { Update(borderInner_, v); }
  Integer GetBorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(Integer v) { Update(borderWidth_, v); }
  TColor GetBorderColor() const { return borderColor_; }
  virtual void SetBorderColor(TColor v) { Update(borderColor_, v); }
  Integer GetBevelWidth() const { return bevelWidth_; }
  virtual void SetBevelWidth(Integer v) { Update(bevelWidth_, v); }
  TColor GetFlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor v) { Update(flatColor_, v); }
  Integer GetFlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(Integer v) { Update(flatColorAdjustment_, v); }
  Byte GetInteriorOffset() const { return interiorOffset_; }
  virtual void SetInteriorOffset(Byte v) { Update(interiorOffset_, v); }
  Integer GetNumSegments() const { return numSegments_; }
  virtual void SetNumSegments(Integer v) { Update(numSegments_, std::clamp<Integer>(v, 1, 100)); }
  TOrientation GetOrientation() const { return orientation_; }
  virtual void SetOrientation(TOrientation v) { Update(orientation_, v); }
  // Above TotalParts is stored as TotalParts; Percent follows unless TotalParts is 0.
  Cardinal GetPartsComplete() const { return partsComplete_; }
  virtual void SetPartsComplete(Cardinal v);
  // A new total restarts the count at 0.
  Cardinal GetTotalParts() const { return totalParts_; }
  virtual void SetTotalParts(Cardinal v);
  Word GetPercent() const { return percent_; }
  virtual void SetPercent(Word v);
  bool GetShowPercent() const { return showPercent_; }
  virtual void SetShowPercent(bool v) { Update(showPercent_, v); }
  bool GetShowParts() const { return showParts_; }
  virtual void SetShowParts(bool v) { Update(showParts_, v); }
  bool GetThemeAware() const { return themeAware_; }
  virtual void SetThemeAware(bool v) { Update(themeAware_, v); }
  TRzFrameController* GetFrameController() const { return frameController_; }
  virtual void SetFrameController(TRzFrameController* v) { SetControllerLink(this, frameController_, v); }
  TRzFrameControllerNotifications GetFrameControllerNotifications() const { return notifications_; }
  void SetFrameControllerNotifications(TRzFrameControllerNotifications v) { notifications_ = v; }

  // The orientation follows the shape: vertical when narrower than tall.
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  bool UsesThemes() const;
  void ApplyFrameController() override;
  void Notification(TComponent* component, TOperation operation) override;

  TProgressChangeEvent OnChange;

 protected:
  void Paint() override;
  void CMHitTest(TMessage& m) override;

  template <class V>
  void Update(V& field, V value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }

 private:
  TBarStyle barStyle_ = bsTraditional;
  TColor barColor_ = clHighlight;
  TColor barColorStop_ = clHotLight;
  TColor backColor_ = clWhite;
  TColor backColorStop_ = clBtnFace;
  TGradientDirection gradientDirection_ = gdHorizontalCenter;
  TFrameStyleEx borderOuter_ = fsLowered;
  TFrameStyleEx borderInner_ = fsNone;
  Integer borderWidth_ = 0;
  TColor borderColor_ = clBtnFace;
  Integer bevelWidth_ = 1;
  TColor flatColor_ = clBtnShadow;
  Integer flatColorAdjustment_ = 30;
  Byte interiorOffset_ = 0;
  Integer numSegments_ = 20;
  TOrientation orientation_ = orHorizontal;
  Cardinal partsComplete_ = 0;
  Cardinal totalParts_ = 0;
  Word percent_ = 0;
  bool showPercent_ = true;
  bool showParts_ = false;
  bool themeAware_ = true;
  TRzFrameController* frameController_ = nullptr;  // not owned
  TRzFrameControllerNotifications notifications_ = fcAllNotifications;
};

class TRzProgressBar : public TRzCustomProgressBar {
 public:
  using TRzCustomProgressBar::TRzCustomProgressBar;
};

}  // namespace widgets

// A panel docked at the bottom of a form that holds status panes, draws a size grip that
// resizes its form, can scale its panes with its width and can switch to one simple caption;
// and the status pane, a windowless caption with a frame, a fill colour, optional auto width
// and optional blinking.
#pragma once

#include <memory>

#include "platform/ui/graphics/graphics.h"
#include "widgets/panel.h"

namespace widgets {

class TRzStatusBar : public TRzCustomPanel {
 public:
  explicit TRzStatusBar(TComponent* owner);
  ~TRzStatusBar() override;

  bool GetAutoStyle() const { return autoStyle_; }
  void SetAutoStyle(bool v) { autoStyle_ = v; }
  bool GetSimpleStatus() const { return simpleStatus_; }
  virtual void SetSimpleStatus(bool v);
  AnsiString GetSimpleCaption() const { return simpleCaption_; }
  virtual void SetSimpleCaption(const AnsiString& v) { Update(simpleCaption_, v); }
  TFrameStyle GetSimpleFrameStyle() const { return simpleFrameStyle_; }
  virtual void SetSimpleFrameStyle(TFrameStyle v) { Update(simpleFrameStyle_, v); }
  bool GetShowSizeGrip() const { return showSizeGrip_; }
  virtual void SetShowSizeGrip(bool v);
  bool GetAutoScalePanes() const { return autoScalePanes_; }
  void SetAutoScalePanes(bool v) { autoScalePanes_ = v; }
  // Setting a border through these turns AutoStyle off, so a layout keeps the new value.
  void SetBorderInner(TFrameStyleEx v) override;
  void SetBorderOuter(TFrameStyleEx v) override;
  void SetBorderSides(TSides v) override;

  TRect SizeGripRect() { return TRect{GetWidth() - 13, 0, GetWidth(), GetHeight()}; }
  // The grip shows on a sizeable form that is not maximised.
  bool SizeGripValid() const { return sizeGripValid_; }
  virtual void ApplyAutoStyle();
  void GetGradientColors(TColor& start, TColor& stop) override;
  TRect GetClientRect() override;
  void Loaded() override;

 protected:
  void Paint() override;
  virtual void DrawSimpleFrame(const TRect& r);
  void DrawSizeGrip(const TRect& r);
  void UpdateSizeGripValid();
  void CreateWnd() override;
  void WndProc(TMessage& m) override;
  void WMPaint(TMessage& m) override;
  void WMSetCursor(TMessage& m) override;
  void Resize() override;
  bool Themed() const;

 private:
  std::unique_ptr<TControlCanvas> sizeGripCanvas_;
  bool autoStyle_ = true;
  bool simpleStatus_ = false;
  AnsiString simpleCaption_;
  TFrameStyle simpleFrameStyle_ = fsFlat;
  bool showSizeGrip_ = true;
  bool autoScalePanes_ = false;
  bool sizeGripValid_ = false;
  bool firstResize_ = true;
  Integer lastWidth_ = 0;
  Integer delta_ = 0;
};

class TRzCustomStatusPane : public TGraphicControl, public IFrameControllerClient {
 public:
  explicit TRzCustomStatusPane(TComponent* owner);
  ~TRzCustomStatusPane() override;

  void SetAutoSize(bool v) override;
  Integer GetDefaultWidth() const { return defaultWidth_; }
  virtual void SetDefaultWidth(Integer v);
  bool GetBlinking() const { return blinking_; }
  virtual void SetBlinking(bool v);
  TColor GetBlinkColor() const { return blinkColor_; }
  virtual void SetBlinkColor(TColor v) { Update(blinkColor_, v); }
  // Shared by every blinking control of the program.
  virtual Word GetBlinkIntervalOn() const;
  virtual void SetBlinkIntervalOn(Word v);
  virtual Word GetBlinkIntervalOff() const;
  virtual void SetBlinkIntervalOff(Word v);
  TFrameStyle GetFrameStyle() const { return frameStyle_; }
  virtual void SetFrameStyle(TFrameStyle v) { Update(frameStyle_, v); }
  TColor GetFlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor v) { Update(flatColor_, v); }
  Integer GetFlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(Integer v) { Update(flatColorAdjustment_, v); }
  Integer GetCaptionOffset() const { return captionOffset_; }
  virtual void SetCaptionOffset(Integer v);
  Integer GetBorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(Integer v) { Update(borderWidth_, v); }
  TColor GetFillColor() const { return fillColor_; }
  virtual void SetFillColor(TColor v);
  bool GetParentFillColor() const { return parentFillColor_; }
  virtual void SetParentFillColor(bool v);
  bool GetTransparent() const { return transparent_; }
  virtual void SetTransparent(bool v);
  TAlignment GetAlignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment v) { Update(alignment_, v); }
  // Kept for forms that store it: our window layer keeps no current hint for the application
  // and sends no hint action through the forms' controls, so there is nothing for a pane to
  // take its caption from.
  bool GetAutoHint() const { return autoHint_; }
  void SetAutoHint(bool v) { autoHint_ = v; }
  TRzFrameController* GetFrameController() const { return frameController_; }
  virtual void SetFrameController(TRzFrameController* v) { SetControllerLink(this, frameController_, v); }
  TRzFrameControllerNotifications GetFrameControllerNotifications() const { return notifications_; }
  void SetFrameControllerNotifications(TRzFrameControllerNotifications v) { notifications_ = v; }
  // The colour the caption shows now (the blink colour in the blink phase).
  TColor CaptionColor() const { return captionColor_; }

  virtual Integer GetAutoWidth();
  virtual TRect GetTextRect();
  void ApplyFrameController() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void Paint() override;
  virtual void DrawPaneFrame();
  virtual void DrawCaptionText(const AnsiString& text);
  virtual void BlinkChanged(Byte state);
  void FitWidthToCaption();
  bool IsThemedPane() const;
  virtual bool TouchesSizeGrip(const TRect& clientRect);
  void Dispatch(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  void CMColorChanged(TMessage& m) override;
  void CMParentColorChanged(TMessage& m) override;
  void CMHitTest(TMessage& m) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;

  template <class V>
  void Update(V& field, V value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }

 private:
  TRzFrameController* frameController_ = nullptr;  // not owned
  TRzFrameControllerNotifications notifications_ = fcAllNotifications;
  Integer defaultWidth_ = 40;
  bool blinking_ = false;
  TColor blinkColor_ = clHighlight;
  TFrameStyle frameStyle_ = fsFlat;
  TColor flatColor_ = clBtnShadow;
  Integer flatColorAdjustment_ = 30;
  Integer captionOffset_ = 2;
  Integer borderWidth_ = 1;
  TColor fillColor_ = clBtnFace;
  bool parentFillColor_ = true;
  bool transparent_ = true;
  TAlignment alignment_ = taLeftJustify;
  bool autoHint_ = false;
  TColor normalColor_ = clWindowText;   // the font's colour
  TColor captionColor_ = clWindowText;  // what the caption shows now
};

class TRzStatusPane : public TRzCustomStatusPane {
 public:
  using TRzCustomStatusPane::TRzCustomStatusPane;
};

}  // namespace widgets

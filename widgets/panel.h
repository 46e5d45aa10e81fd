// The container base of the component set: a panel that draws its own composite border
// (outer style, a ring of BorderWidth, inner style, on chosen sides), fills its client area
// with a colour or a gradient, can show a dot or line grid, lays its caption out with
// margins and vertical alignment, remembers which children were enabled when it is
// disabled, and takes settings from a frame controller. Children are aligned inside the
// borders. The group box adds a captioned frame in six styles with its own caption font.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controls/dock.h"
#include "platform/ui/controls/static_controls.h"
#include "widgets/common_types.h"
#include "widgets/frame_controller.h"
#include "widgets/frame_routines.h"

namespace widgets {

enum TRzGridStyle { gsDots, gsDottedLines, gsSolidLines };

class TRzCustomPanel : public TCustomPanel, public IFrameControllerClient {
 public:
  explicit TRzCustomPanel(TComponent* owner);
  ~TRzCustomPanel() override;

  // Every setter of the panel's own settings is virtual: a descendant may follow any of them
  // as it changes, whether a layout or code sets it.
  TAlignmentVertical GetAlignmentVertical() const { return alignmentVertical_; }
  virtual void SetAlignmentVertical(TAlignmentVertical v) { Update(alignmentVertical_, v); }
  TFrameStyleEx GetBorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyleEx v) { UpdateAndRealign(borderInner_, v); }
  TFrameStyleEx GetBorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyleEx v) { UpdateAndRealign(borderOuter_, v); }
  TSides GetBorderSides() const { return borderSides_; }
  virtual void SetBorderSides(TSides v) { UpdateAndRealign(borderSides_, v); }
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
  bool GetPaintClientArea() const { return paintClientArea_; }
  virtual void SetPaintClientArea(bool v) { Update(paintClientArea_, v); }
  TRzVisualStyle GetVisualStyle() const { return visualStyle_; }
  virtual void SetVisualStyle(TRzVisualStyle v) { Update(visualStyle_, v); }
  TRzGradientColorStyle GetGradientColorStyle() const { return gradientColorStyle_; }
  virtual void SetGradientColorStyle(TRzGradientColorStyle v) { Update(gradientColorStyle_, v); }
  TColor GetGradientColorStart() const { return gradientColorStart_; }
  virtual void SetGradientColorStart(TColor v) { UpdateWithChildren(gradientColorStart_, v); }
  TColor GetGradientColorStop() const { return gradientColorStop_; }
  virtual void SetGradientColorStop(TColor v) { UpdateWithChildren(gradientColorStop_, v); }
  TGradientDirection GetGradientDirection() const { return gradientDirection_; }
  virtual void SetGradientDirection(TGradientDirection v) { UpdateWithChildren(gradientDirection_, v); }
  TColor GetGridColor() const { return gridColor_; }
  virtual void SetGridColor(TColor v) { Update(gridColor_, v); }
  TRzGridStyle GetGridStyle() const { return gridStyle_; }
  virtual void SetGridStyle(TRzGridStyle v) { Update(gridStyle_, v); }
  Word GetGridXSize() const { return gridXSize_; }
  virtual void SetGridXSize(Word v) { Update(gridXSize_, v); }
  Word GetGridYSize() const { return gridYSize_; }
  virtual void SetGridYSize(Word v) { Update(gridYSize_, v); }
  bool GetShowGrid() const { return showGrid_; }
  virtual void SetShowGrid(bool v) { Update(showGrid_, v); }
  // A transparent panel paints its parent's background and no fill of its own.
  bool GetTransparent() const { return transparent_; }
  virtual void SetTransparent(bool v);
  Integer GetTextMargin() const { return textMargin_; }
  virtual void SetTextMargin(Integer v) { Update(textMargin_, v); }
  Integer GetTextMarginVertical() const { return textMarginVertical_; }
  virtual void SetTextMarginVertical(Integer v) { Update(textMarginVertical_, v); }
  bool GetWordWrap() const { return wordWrap_; }
  virtual void SetWordWrap(bool v) { Update(wordWrap_, v); }
  bool GetShowDockClientCaptions() const { return showDockClientCaptions_; }
  void SetShowDockClientCaptions(bool v) { showDockClientCaptions_ = v; }
  TRzFrameController* GetFrameController() const { return frameController_; }
  virtual void SetFrameController(TRzFrameController* v) { SetControllerLink(this, frameController_, v); }
  TRzFrameControllerNotifications GetFrameControllerNotifications() const { return notifications_; }
  void SetFrameControllerNotifications(TRzFrameControllerNotifications v) { notifications_ = v; }

  // The platform client area less the borders on their sides; a dock site's is the
  // platform's, and its client adjustment takes the borders off instead.
  TRect GetClientRect() override;
  // A bottom-aligned panel keeps its bottom edge, a right-aligned one its right edge.
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  void ApplyFrameController() override;
  void Notification(TComponent* component, TOperation operation) override;

  // The cursor position in client coordinates.
  virtual TPoint GetMousePos();
  // Shrinks rect by the borders on BorderSides (and BorderWidth all round when asked).
  virtual void AdjustRectForBorders(TRect& rect, bool includeBorderWidth);
  virtual TRect GetOuterRect() { return TRect{0, 0, GetWidth(), GetHeight()}; }
  virtual TPoint GetMarginSize() { return TPoint{1, 1}; }
  virtual void GetGradientColors(TColor& start, TColor& stop);
  virtual void GetFlatColors(TColor& color, Integer& adjustment);

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnPaint;

 protected:
  void AdjustClientRect(TRect& rect) override;
  // A panel's own dock manager (TRzPanelDockManager); the panel is double-buffered while
  // it has one.
  std::unique_ptr<TDockTree> CreateDockManager() override;
  void Paint() override;
  virtual void DrawCaption(TRect rect);
  virtual void DrawGrid(const TRect& rect);
  void Dispatch(TMessage& m) override;
  void CMEnabledChanged(TMessage& m) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void WMWindowPosChanged(TMessage& m) override;
  // How many pixels further in than the borders the right and bottom edges of the picture
  // depend on the size: a resize without a full repaint redraws that much more.
  virtual Integer ResizeStripExtra() { return 0; }
  void WMEraseBkgnd(TMessage& m) override;
  void DefineProperties(TFiler& filer) override;
  // The border of the panel as PaintPanelBorders takes it.
  TPanelBorder Border();
  // Whether Paint sets every pixel of the client area whatever was there before, so erasing
  // first would only write the pixels twice (the erase is then skipped). False here: a class
  // answers for its own painting.
  virtual bool PaintCoversClient() { return false; }
  // Whether the panel's own painting (Paint of this class) covers the client area: an opaque
  // fill inside borders drawn wholly in system colours, no border width.
  bool PanelPaintCoversClient() const;

  template <class V>
  void Update(V& field, V value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }
  template <class V>
  void UpdateAndRealign(V& field, V value) {
    if (field == value) return;
    field = value;
    Realign();
    Invalidate();
  }
  template <class V>
  void UpdateWithChildren(V& field, V value) {
    if (field == value) return;
    field = value;
    InvalidateWithTransparentChildren();
  }
  void InvalidateWithTransparentChildren();

  TRzFrameControllerNotifications notifications_ = fcAllNotifications;

 private:
  TAlignmentVertical alignmentVertical_ = avCenter;
  TFrameStyleEx borderInner_ = fsNone;
  TFrameStyleEx borderOuter_ = fsRaised;
  TSides borderSides_ = sdAllSides;
  TColor borderColor_ = clBtnFace;
  TColor borderHighlight_ = clBtnHighlight;
  TColor borderShadow_ = clBtnShadow;
  TColor flatColor_ = clBtnShadow;
  Integer flatColorAdjustment_ = 30;
  bool paintClientArea_ = true;
  TRzVisualStyle visualStyle_ = vsWinXP;
  TRzGradientColorStyle gradientColorStyle_ = gcsSystem;
  TColor gradientColorStart_ = clWhite;
  TColor gradientColorStop_ = clBtnFace;
  TGradientDirection gradientDirection_ = gdHorizontalEnd;
  TColor gridColor_ = clBtnShadow;
  TRzGridStyle gridStyle_ = gsDots;
  Word gridXSize_ = 8;
  Word gridYSize_ = 8;
  bool showGrid_ = false;
  bool transparent_ = false;
  Integer textMargin_ = 0;
  Integer textMarginVertical_ = 0;
  bool wordWrap_ = true;
  bool showDockClientCaptions_ = true;
  std::vector<std::pair<TControl*, bool>> enabledChildren_;  // each child's state when disabled
  TRzFrameController* frameController_ = nullptr;            // not owned
};

// The dock manager of a panel that is a dock site: a 14-pixel grabber before each client,
// at its left when the panel is aligned to the top or bottom, else at its top. With
// ShowDockClientCaptions the grabber shows the client's caption in the caption colours
// (active while the client has the focus) and a close glyph; otherwise the platform's
// grabber. While it lives it watches the panel's window procedure, so that clicks and
// commands in the panel repaint the grabbers as the focus moves.
class TRzPanelDockManager : public TDockTree {
 public:
  static constexpr Integer kGrabberSize = 14;

  explicit TRzPanelDockManager(TRzCustomPanel* panel);
  // Gives the panel back its window procedure and its double-buffering.
  ~TRzPanelDockManager() override;

 protected:
  Integer GrabberSize() const override { return kGrabberSize; }
  bool GrabbersOnLeft() const override;
  void PaintDockFrame(TCanvas* canvas, TControl* control, const TRect& grabber) override;

 private:
  TRzCustomPanel* panel_;                            // the dock site, owns this
  std::unique_ptr<TFont> font_;                      // the captions' font, "Verdana" 8
  std::function<void(TMessage&)> previousWindowProc_;  // the panel's, until the destructor
  bool subclassed_ = false;                          // the panel's procedure is ours
  bool wasDoubleBuffered_ = false;                   // the panel's setting before this came
};

class TRzPanel : public TRzCustomPanel {
 public:
  using TRzCustomPanel::TRzCustomPanel;

 protected:
  bool PaintCoversClient() override { return PanelPaintCoversClient(); }
};

enum TRzGroupBoxStyle { gsStandard, gsCustom, gsTopLine, gsFlat, gsBanner, gsUnderline };

class TRzCustomGroupBox : public TRzCustomPanel {
 public:
  explicit TRzCustomGroupBox(TComponent* owner);
  ~TRzCustomGroupBox() override;

  TRzGroupBoxStyle GetGroupStyle() const { return groupStyle_; }
  virtual void SetGroupStyle(TRzGroupBoxStyle v) { UpdateAndRealign(groupStyle_, v); }
  Integer GetBannerHeight() const { return bannerHeight_; }
  virtual void SetBannerHeight(Integer v) { UpdateAndRealign(bannerHeight_, v); }
  // A copy of Font until set on its own; then it no longer follows Font.
  TFont* GetCaptionFont() { return captionFont_.get(); }
  virtual void SetCaptionFont(TFont* v) { captionFont_->Assign(v); }
  bool CaptionFontSet() const { return captionFontSet_; }

  TRect GetClientRect() override;
  void ApplyFrameController() override;
  void ChangeScale(Integer m, Integer d) override;

 protected:
  void Paint() override;
  void CMFontChanged(TMessage& m) override;
  void CMDialogChar(TMessage& m) override;
  Integer ResizeStripExtra() override;
  // The caption's rectangle for the style (empty for no caption or gsCustom).
  TRect CaptionRect(SIZE captionSize);

 private:
  std::unique_ptr<TFont> captionFont_;
  bool captionFontSet_ = false;
  bool followingFont_ = false;  // CaptionFont is being copied from Font
  TRzGroupBoxStyle groupStyle_ = gsFlat;
  Integer bannerHeight_ = 0;
};

class TRzGroupBox : public TRzCustomGroupBox {
 public:
  using TRzCustomGroupBox::TRzCustomGroupBox;
};

// The height of text in font, measured on the screen.
Integer TextHeightOf(TFont* font, const AnsiString& text);

}  // namespace widgets

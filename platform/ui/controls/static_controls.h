// Static controls of the class library: the label (a windowless caption that can focus
// another control by its accelerator), the panel (a container with bevels and a caption), the
// group box, the shape, the bevel and the static text, with the Frame3D helper they share.
#pragma once

#include <memory>

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/native/static.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using TPanelBevel = TBevelCut;
using TBevelWidth = Integer;
using TBorderWidth = Integer;
// A panel's border: bsNone or bsSingle of the form border styles.
using TBorderStyle = TFormBorderStyle;
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum TBevelStyle { bsLowered, bsRaised };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

// Draws width rings inside r: top and left in topColor, bottom and right in bottomColor;
// r shrinks by width on every side.
void Frame3D(TCanvas* canvas, TRect& r, TColor topColor, TColor bottomColor, Integer width);

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* owner);

  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // AutoSize (on for a label) sizes it to its text, keeping its right edge when
  // right-aligned.
  void SetAutoSize(bool value) override;
  TTextLayout GetLayout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // A transparent label paints only its text over its parent.
  bool GetTransparent() const { return (GetControlStyle() & csOpaque) == 0; }
  void SetTransparent(bool value);
  // Whether "&" marks the accelerator (underlined, Alt+letter focuses FocusControl).
  bool GetShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl* GetFocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* value);

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  // The text painted (the caption).
  virtual AnsiString GetLabelText();
  // Draws (or with DT_CALCRECT measures) the label text into rect with DrawText flags.
  virtual void DoDrawText(TRect& rect, UINT flags);
  // Sizes the label to its text when AutoSize is on.
  virtual void AdjustBounds();
  void Paint() override;
  void Dispatch(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  virtual void CMDialogChar(TMessage& m);
  // The DrawText flags of Alignment and WordWrap.
  UINT TextFlags() const;

 private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;  // not owned; cleared when it goes
};

class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
};

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* owner);

  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TPanelBevel GetBevelInner() const { return bevelInner_; }
  void SetBevelInner(TPanelBevel value);
  TPanelBevel GetBevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TPanelBevel value);
  TBevelWidth GetBevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(TBevelWidth value);
  TBorderWidth GetBorderWidth() const { return borderWidth_; }
  void SetBorderWidth(TBorderWidth value);
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  bool GetFullRepaint() const { return fullRepaint_; }
  void SetFullRepaint(bool value) { fullRepaint_ = value; }
  // Kept for layouts that set it; a locked panel is otherwise the same.
  bool GetLocked() const { return locked_; }
  void SetLocked(bool value) { locked_ = value; }

 protected:
  void CreateParams(TCreateParams& params) override;
  // The client area less the bevels and the border width.
  void AdjustClientRect(TRect& rect) override;
  void Paint() override;
  void CMTextChanged(TMessage& m) override;

 private:
  TAlignment alignment_ = taCenter;
  TPanelBevel bevelInner_ = bvNone;
  TPanelBevel bevelOuter_ = bvRaised;
  TBevelWidth bevelWidth_ = 1;
  TBorderWidth borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
  bool fullRepaint_ = true;
  bool locked_ = false;
};

class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
};

class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* owner);

 protected:
  // Below the caption, one pixel inside the etched frame.
  void AdjustClientRect(TRect& rect) override;
  void Paint() override;
  void Dispatch(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  // The caption's accelerator moves the focus to the box's first control.
  virtual void CMDialogChar(TMessage& m);
};

class TGroupBox : public TCustomGroupBox {
 public:
  using TCustomGroupBox::TCustomGroupBox;
};

class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* owner);
  ~TShape() override;

  TBrush* GetBrush() { return brush_.get(); }
  void SetBrush(TBrush* value) { brush_->Assign(value); }
  TPen* GetPen() { return pen_.get(); }
  void SetPen(TPen* value) { pen_->Assign(value); }
  TShapeType GetShape() const { return shape_; }
  void SetShape(TShapeType value);

 protected:
  void Paint() override;

 private:
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  TShapeType shape_ = stRectangle;
};

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);

  TBevelShape GetShape() const { return shape_; }
  void SetShape(TBevelShape value);
  TBevelStyle GetStyle() const { return style_; }
  void SetStyle(TBevelStyle value);

 protected:
  void Paint() override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

// A caption in a window of its own (the native STATIC class): unlike a label it can be
// focused over by other windows and takes no part in its parent's painting.
class TCustomStaticText : public TWinControl {
 public:
  explicit TCustomStaticText(TComponent* owner);

  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TStaticBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TStaticBorderStyle value);
  bool GetShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl* GetFocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* value);
  void SetAutoSize(bool value) override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  virtual void CMDialogChar(TMessage& m);
  // Sizes the window to its text when AutoSize is on.
  virtual void AdjustBounds();

 private:
  TAlignment alignment_ = taLeftJustify;
  TStaticBorderStyle borderStyle_ = sbsNone;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;  // not owned; cleared when it goes
};

class TStaticText : public TCustomStaticText {
 public:
  using TCustomStaticText::TCustomStaticText;
};

// Registers the static controls with the layout registries; idempotent.
void RegisterStaticClasses();

#include "platform/ui/controls/static_controls.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/classes/class_registry.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/window/paint.h"


namespace {
// The canvas's DC with its font (and brush and pen) selected, for raw text calls.
HDC StaticFontDC(TCanvas* canvas) {
  canvas->RequiredState(csHandleValid | csFontValid | csBrushValid | csPenValid);
  return canvas->GetHandle();
}

// The height of a line of text in font, measured on a screen DC so that no window is needed.
Integer FontTextHeight(TFont* font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->GetHandle());
  SIZE size{};
  GetTextExtentPoint32(dc, "0", 1, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}
}  // namespace

// ---- TCustomStaticText ------------------------------------------------------------------

TCustomStaticText::TCustomStaticText(TComponent* owner) : TWinControl(owner) {
  SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csReplicatable | csDoubleClicks);
  SetBounds(0, 0, 65, 17);
  TWinControl::SetAutoSize(true);
}

void TCustomStaticText::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  RegisterStaticWindowClass();
  CreateSubClass(params, "STATIC");
  static constexpr DWORD kAlign[] = {SS_LEFT, SS_RIGHT, SS_CENTER};
  params.Style |= SS_NOTIFY | kAlign[alignment_];
  if (!showAccelChar_) params.Style |= SS_NOPREFIX;
  if (borderStyle_ == sbsSingle) params.Style |= WS_BORDER;
  if (borderStyle_ == sbsSunken) params.ExStyle |= WS_EX_STATICEDGE;
  params.WindowClass.style &= ~static_cast<UINT>(CS_VREDRAW | CS_HREDRAW);
}

void TCustomStaticText::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  RecreateWnd();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TCustomStaticText::SetShowAccelChar(bool value) {
  if (showAccelChar_ == value) return;
  showAccelChar_ = value;
  RecreateWnd();
  AdjustBounds();
}

void TCustomStaticText::SetFocusControl(TWinControl* value) {
  focusControl_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TCustomStaticText::SetAutoSize(bool value) {
  if (GetAutoSize() == value) return;
  TWinControl::SetAutoSize(value);
  AdjustBounds();
}

void TCustomStaticText::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TCustomStaticText::AdjustBounds() {
  if ((ComponentState() & csLoading) || !GetAutoSize()) return;
  const AnsiString text = GetText();
  // An empty caption still measures one line high.
  const char* measured = text.empty() ? " " : text.c_str();
  const int length = text.empty() ? 1 : static_cast<int>(text.size());
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  RECT r{0, 0, 1 << 14, 0};
  DrawText(dc, measured, length, &r,
           DT_CALCRECT | DT_EXPANDTABS | (showAccelChar_ ? 0u : static_cast<UINT>(DT_NOPREFIX)));
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  Integer w = r.right;
  Integer h = r.bottom;
  if (borderStyle_ != sbsNone) {
    w += 2;
    h += 2;
  }
  SetBounds(GetLeft(), GetTop(), w, h);
}

void TCustomStaticText::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) {
    CMDialogChar(m);
    return;
  }
  if (m.Msg == CN_COMMAND) {
    m.Result = 0;  // the control's own mouse events already told about the click
    return;
  }
  TWinControl::Dispatch(m);
}

void TCustomStaticText::CMTextChanged(TMessage& m) {
  TWinControl::CMTextChanged(m);
  AdjustBounds();
}

void TCustomStaticText::CMFontChanged(TMessage& m) {
  TWinControl::CMFontChanged(m);
  AdjustBounds();
}

void TCustomStaticText::CMDialogChar(TMessage& m) {
  if (focusControl_ != nullptr && GetEnabled() && showAccelChar_ &&
      IsAccel(static_cast<Word>(m.WParam), GetCaption()) && focusControl_->CanFocus()) {
    focusControl_->SetFocus();
    m.Result = 1;
    return;
  }
  TWinControl::CMDialogChar(m);
}

// ---- Frame3D ----------------------------------------------------------------------------

void Frame3D(TCanvas* canvas, TRect& r, TColor topColor, TColor bottomColor, Integer width) {
  TPen* pen = canvas->GetPen();
  pen->SetWidth(1);
  --r.bottom;
  --r.right;
  for (Integer i = 0; i < width; ++i) {
    pen->SetColor(topColor);
    canvas->Polyline({Point(r.left, r.bottom), Point(r.left, r.top), Point(r.right, r.top)});
    pen->SetColor(bottomColor);
    canvas->Polyline({Point(r.right, r.top), Point(r.right, r.bottom), Point(r.left - 1, r.bottom)});
    InflateRect(&r, -1, -1);
  }
  ++r.bottom;
  ++r.right;
}

// ---- TCustomLabel -----------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(GetControlStyle() | csOpaque | csReplicatable);
  SetBounds(0, 0, 65, 17);
  TGraphicControl::SetAutoSize(true);
}

void TCustomLabel::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
  if (GetAutoSize() == value) return;
  TGraphicControl::SetAutoSize(value);
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (layout_ == value) return;
  layout_ = value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  if (GetTransparent() == value) return;
  if (value)
    SetControlStyle(GetControlStyle() & ~static_cast<TControlStyle>(csOpaque));
  else
    SetControlStyle(GetControlStyle() | csOpaque);
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (showAccelChar_ == value) return;
  showAccelChar_ = value;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
  focusControl_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

AnsiString TCustomLabel::GetLabelText() { return GetCaption(); }

UINT TCustomLabel::TextFlags() const {
  UINT flags = DT_EXPANDTABS;
  if (wordWrap_) flags |= DT_WORDBREAK;
  switch (alignment_) {
    case taRightJustify: flags |= DT_RIGHT; break;
    case taCenter: flags |= DT_CENTER; break;
    case taLeftJustify: break;
  }
  return flags;
}

void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  AnsiString text = GetLabelText();
  // An empty caption (or a lone "&") still measures one line high.
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += " ";
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  flags |= DrawTextBiDiModeFlagsReadingOnly();
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(GetFont());
  HDC dc = StaticFontDC(canvas);
  SetBkMode(dc, TRANSPARENT);
  if (!GetEnabled()) {
    TRect shifted = rect;
    OffsetRect(&shifted, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &shifted, flags);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
    return;
  }
  SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
}

void TCustomLabel::Paint() {
  TCanvas* canvas = GetCanvas();
  if (!GetTransparent()) {
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(GetClientRect());
  }
  canvas->GetBrush()->SetStyle(bsClear);
  TRect r = GetClientRect();
  UINT flags = TextFlags();
  if (layout_ != tlTop) {
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    const Integer h = calc.bottom - calc.top;
    if (layout_ == tlBottom)
      r.top = r.bottom - h;
    else
      r.top = (r.bottom + r.top - h) / 2;
  }
  DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
  if ((ComponentState() & csLoading) || !GetAutoSize()) return;
  TRect r = GetClientRect();
  if (!wordWrap_) r.right = std::max<LONG>(r.right, 1 << 14);
  DoDrawText(r, (TextFlags() & ~static_cast<UINT>(DT_RIGHT | DT_CENTER)) | DT_CALCRECT);
  Integer x = GetLeft();
  const Integer w = r.right - r.left;
  if (alignment_ == taRightJustify) x += GetWidth() - w;
  SetBounds(x, GetTop(), w, r.bottom - r.top);
}

void TCustomLabel::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) {
    CMDialogChar(m);
    return;
  }
  TGraphicControl::Dispatch(m);
}

void TCustomLabel::CMTextChanged(TMessage& m) {
  TGraphicControl::CMTextChanged(m);
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& m) {
  TGraphicControl::CMFontChanged(m);
  AdjustBounds();
}

void TCustomLabel::CMMouseEnter(TMessage& m) {
  TGraphicControl::CMMouseEnter(m);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TCustomLabel::CMMouseLeave(TMessage& m) {
  TGraphicControl::CMMouseLeave(m);
  if (OnMouseLeave) OnMouseLeave(this);
}

void TCustomLabel::CMDialogChar(TMessage& m) {
  if (focusControl_ != nullptr && GetEnabled() && showAccelChar_ &&
      IsAccel(static_cast<Word>(m.WParam), GetCaption()) && focusControl_->CanFocus()) {
    focusControl_->SetFocus();
    m.Result = 1;
  }
}

// ---- TCustomPanel -----------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks |
                  csReplicatable);
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
  SetParentColor(false);
}

void TCustomPanel::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel value) {
  if (bevelInner_ == value) return;
  bevelInner_ = value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel value) {
  if (bevelOuter_ == value) return;
  bevelOuter_ = value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(TBevelWidth value) {
  if (bevelWidth_ == value || value < 1) return;
  bevelWidth_ = value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderWidth(TBorderWidth value) {
  if (borderWidth_ == value || value < 0) return;
  borderWidth_ = value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (borderStyle_ == bsSingle) ctl_detail::AddSingleBorder(params, GetCtl3D());
  params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  Integer inset = borderWidth_;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  InflateRect(&rect, -inset, -inset);
}

void TCustomPanel::Paint() {
  TCanvas* canvas = GetCanvas();
  TRect r = GetClientRect();
  auto bevelColors = [](TPanelBevel bevel, TColor& top, TColor& bottom) {
    top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
  };
  TColor top = clNone;
  TColor bottom = clNone;
  if (bevelOuter_ != bvNone) {
    bevelColors(bevelOuter_, top, bottom);
    if (bevelOuter_ == bvSpace) top = bottom = GetColor();
    Frame3D(canvas, r, top, bottom, bevelWidth_);
  }
  Frame3D(canvas, r, GetColor(), GetColor(), borderWidth_);
  if (bevelInner_ != bvNone) {
    bevelColors(bevelInner_, top, bottom);
    if (bevelInner_ == bvSpace) top = bottom = GetColor();
    Frame3D(canvas, r, top, bottom, bevelWidth_);
  }
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(r);
  const AnsiString caption = GetCaption();
  if (caption.empty()) return;
  canvas->GetFont()->Assign(GetFont());
  canvas->GetBrush()->SetStyle(bsClear);
  HDC dc = StaticFontDC(canvas);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
  UINT flags = DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | DrawTextBiDiModeFlagsReadingOnly();
  if (alignment_ == taCenter) flags |= DT_CENTER;
  if (alignment_ == taRightJustify) flags |= DT_RIGHT;
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &r, flags);
}

void TCustomPanel::CMTextChanged(TMessage& m) {
  TCustomControl::CMTextChanged(m);
  Invalidate();
}

// ---- TCustomGroupBox --------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csReplicatable);
  SetBounds(0, 0, 185, 105);
  SetColor(clBtnFace);
  SetParentColor(false);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  rect.top += FontTextHeight(GetFont());
  InflateRect(&rect, -1, -1);
  if (GetCtl3D()) InflateRect(&rect, -1, -1);
}

void TCustomGroupBox::Paint() {
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(GetFont());
  const Integer h = canvas->TextHeight("0");
  TRect all = GetClientRect();
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(all);
  TRect frame = Rect(0, h / 2 - 1, GetWidth(), GetHeight());
  HDC dc = StaticFontDC(canvas);
  if (GetCtl3D()) {
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  } else {
    canvas->GetBrush()->SetColor(clWindowFrame);
    canvas->FrameRect(frame);
  }
  const AnsiString caption = GetCaption();
  if (caption.empty()) return;
  TRect t = Rect(8, 0, 0, h);
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &t, DT_SINGLELINE | DT_CALCRECT);
  canvas->GetBrush()->SetColor(GetColor());
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, ColorToRGB(GetColor()));
  SetTextColor(dc, ColorToRGB(GetEnabled() ? GetFont()->GetColor() : clGrayText));
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &t, DT_SINGLELINE);
}

void TCustomGroupBox::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) {
    CMDialogChar(m);
    return;
  }
  TCustomControl::Dispatch(m);
}

void TCustomGroupBox::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<Word>(m.WParam), GetCaption()) && CanFocus()) {
    SelectNext(nullptr, true, true);
    m.Result = 1;
    return;
  }
  TCustomControl::CMDialogChar(m);
}

void TCustomGroupBox::CMTextChanged(TMessage& m) {
  TCustomControl::CMTextChanged(m);
  Invalidate();
  Realign();
}

void TCustomGroupBox::CMFontChanged(TMessage& m) {
  TCustomControl::CMFontChanged(m);
  Realign();
}

// ---- TShape -----------------------------------------------------------------------------

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
  SetControlStyle(GetControlStyle() | csReplicatable);
  SetBounds(0, 0, 65, 65);
  pen_->OnChange = [this](TObject*) { Invalidate(); };
  brush_->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() = default;

void TShape::SetShape(TShapeType value) {
  if (shape_ == value) return;
  shape_ = value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* canvas = GetCanvas();
  canvas->SetPen(pen_.get());
  canvas->SetBrush(brush_.get());
  const Integer pw = pen_->GetWidth();
  const Integer half = pw / 2;
  Integer x = half;
  Integer y = half;
  Integer w = GetWidth() - pw + 1;
  Integer h = GetHeight() - pw + 1;
  if (pw == 0) {
    --w;
    --h;
  }
  if (w < h && (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle)) {
    y += (h - w) / 2;
    h = w;
  } else if (h < w && (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle)) {
    x += (w - h) / 2;
    w = h;
  }
  switch (shape_) {
    case stRectangle:
    case stSquare: canvas->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    case stRoundSquare: {
      const Integer s = std::min(w, h) / 4;
      canvas->RoundRect(x, y, x + w, y + h, s, s);
      break;
    }
    case stEllipse:
    case stCircle: canvas->Ellipse(x, y, x + w, y + h); break;
  }
}

// ---- TBevel -----------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(GetControlStyle() | csReplicatable);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
  if (shape_ == value) return;
  shape_ = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  if (style_ == value) return;
  style_ = value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* canvas = GetCanvas();
  TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  TPen* pen = canvas->GetPen();
  pen->SetWidth(1);
  auto line = [&](TColor c, Integer x1, Integer y1, Integer x2, Integer y2) {
    pen->SetColor(c);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  switch (shape_) {
    case bsBox: {
      TRect r = Rect(0, 0, w, h);
      Frame3D(canvas, r, first, second, 1);
      break;
    }
    case bsFrame: {
      TRect outer = Rect(0, 0, w - 1, h - 1);
      Frame3D(canvas, outer, first, first, 1);
      TRect inner = Rect(1, 1, w, h);
      Frame3D(canvas, inner, second, second, 1);
      break;
    }
    case bsTopLine:
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case bsBottomLine:
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    case bsSpacer: break;
  }
}

// ---- Registration -----------------------------------------------------------------------

namespace {

const TEnumInfo& TextLayoutNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"tlTop", "tlCenter", "tlBottom"});
  return info;
}
const TEnumInfo& BevelCutNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"bvNone", "bvLowered", "bvRaised", "bvSpace"});
  return info;
}
const TEnumInfo& ShapeTypeNames() {
  static const TEnumInfo info = TEnumInfo::Sequential(
      {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"});
  return info;
}
const TEnumInfo& BevelStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"bsLowered", "bsRaised"});
  return info;
}
const TEnumInfo& BevelShapeNames() {
  static const TEnumInfo info = TEnumInfo::Sequential(
      {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"});
  return info;
}

}  // namespace

void RegisterStaticClasses() {
  RegisterUiClasses();
  if (ClassInfoOfType(typeid(TCustomLabel)) != nullptr) return;
  RegisterClass<TCustomLabel>("TCustomLabel");
  RegisterClass<TLabel>("TLabel")
      .Enum("Alignment", &TLabel::GetAlignment, &TLabel::SetAlignment, AlignmentNames(), taLeftJustify)
      .Property("AutoSize", &TLabel::GetAutoSize, &TLabel::SetAutoSize, true)
      .Enum("Layout", &TLabel::GetLayout, &TLabel::SetLayout, TextLayoutNames(), tlTop)
      .Property("WordWrap", &TLabel::GetWordWrap, &TLabel::SetWordWrap, false)
      .Property("Transparent", &TLabel::GetTransparent, &TLabel::SetTransparent, false)
      .Property("ShowAccelChar", &TLabel::GetShowAccelChar, &TLabel::SetShowAccelChar, true)
      .Property("FocusControl", &TLabel::GetFocusControl, &TLabel::SetFocusControl)
      .Event("OnMouseEnter", &TLabel::OnMouseEnter)
      .Event("OnMouseLeave", &TLabel::OnMouseLeave);
  static const TEnumInfo staticBorders = TEnumInfo::Sequential({"sbsNone", "sbsSingle", "sbsSunken"});
  RegisterClass<TCustomStaticText>("TCustomStaticText");
  RegisterClass<TStaticText>("TStaticText")
      .Enum("Alignment", &TStaticText::GetAlignment, &TStaticText::SetAlignment, AlignmentNames(), taLeftJustify)
      .Property("AutoSize", &TStaticText::GetAutoSize, &TStaticText::SetAutoSize, true)
      .Enum("BorderStyle", &TStaticText::GetBorderStyle, &TStaticText::SetBorderStyle, staticBorders, sbsNone)
      .Property("FocusControl", &TStaticText::GetFocusControl, &TStaticText::SetFocusControl)
      .Property("ShowAccelChar", &TStaticText::GetShowAccelChar, &TStaticText::SetShowAccelChar, true);
  RegisterClass<TCustomPanel>("TCustomPanel");
  RegisterClass<TPanel>("TPanel")
      .Enum("Alignment", &TPanel::GetAlignment, &TPanel::SetAlignment, AlignmentNames(), taCenter)
      .Enum("BevelInner", &TPanel::GetBevelInner, &TPanel::SetBevelInner, BevelCutNames(), bvNone)
      .Enum("BevelOuter", &TPanel::GetBevelOuter, &TPanel::SetBevelOuter, BevelCutNames(), bvRaised)
      .Property("BevelWidth", &TPanel::GetBevelWidth, &TPanel::SetBevelWidth, 1)
      .Property("BorderWidth", &TPanel::GetBorderWidth, &TPanel::SetBorderWidth, 0)
      .Enum("BorderStyle", &TPanel::GetBorderStyle, &TPanel::SetBorderStyle, ControlBorderNames(), bsNone)
      .Property("FullRepaint", &TPanel::GetFullRepaint, &TPanel::SetFullRepaint, true)
      .Property("Locked", &TPanel::GetLocked, &TPanel::SetLocked, false);
  RegisterClass<TCustomGroupBox>("TCustomGroupBox");
  RegisterClass<TGroupBox>("TGroupBox");
  RegisterClass<TShape>("TShape")
      .Object("Brush", &TShape::GetBrush)
      .Object("Pen", &TShape::GetPen)
      .Enum("Shape", &TShape::GetShape, &TShape::SetShape, ShapeTypeNames(), stRectangle);
  RegisterClass<TBevel>("TBevel")
      .Enum("Shape", &TBevel::GetShape, &TBevel::SetShape, BevelShapeNames(), bsBox)
      .Enum("Style", &TBevel::GetStyle, &TBevel::SetStyle, BevelStyleNames(), bsLowered);
}

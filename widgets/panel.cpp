#include "widgets/panel.h"

#include <algorithm>

#include "platform/rtl/arith.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "widgets/color_routines.h"
#include "widgets/glyph_routines.h"
#include "widgets/gradients.h"

namespace widgets {

namespace {

// The room a border style takes on one side.
int StyleWidth(TFrameStyleEx style, int bevelWidth) {
  switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    default: return 2;
  }
}

void Shrink(TRect& r, TSides sides, int by) {
  if (sides & sdLeft) r.left += by;
  if (sides & sdTop) r.top += by;
  if (sides & sdRight) r.right -= by;
  if (sides & sdBottom) r.bottom -= by;
}

UINT AlignmentFlag(TAlignment a) { return a == taLeftJustify ? DT_LEFT : a == taRightJustify ? DT_RIGHT : DT_CENTER; }

}  // namespace

Integer TextHeightOf(TFont* font, const AnsiString& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->GetHandle());
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}

// ---- TRzCustomPanel -----------------------------------------------------------------------

TRzCustomPanel::TRzCustomPanel(TComponent* owner) : TCustomPanel(owner) {
  SetBevelOuter(bvNone);
  SetControlStyle((GetControlStyle() & ~csSetCaption) | csOpaque);
}

TRzCustomPanel::~TRzCustomPanel() {
  if (frameController_ != nullptr) frameController_->UnlinkControl(this);
}

void TRzCustomPanel::InvalidateWithTransparentChildren() {
  Invalidate();
  InvalidateTransparentChildren(this);
}

void TRzCustomPanel::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  SetControlStyle(v ? GetControlStyle() & ~csOpaque : GetControlStyle() | csOpaque);
  Invalidate();
  for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
}

TPoint TRzCustomPanel::GetMousePos() {
  TPoint p{0, 0};
  GetCursorPos(&p);
  return ScreenToClient(p);
}

void TRzCustomPanel::AdjustRectForBorders(TRect& rect, bool includeBorderWidth) {
  if (includeBorderWidth) InflateRect(&rect, -GetBorderWidth(), -GetBorderWidth());
  Shrink(rect, borderSides_, StyleWidth(borderOuter_, GetBevelWidth()));
  Shrink(rect, borderSides_, StyleWidth(borderInner_, GetBevelWidth()));
}

TRect TRzCustomPanel::GetClientRect() {
  TRect r = TCustomPanel::GetClientRect();
  if (!GetDockSite()) AdjustRectForBorders(r, false);
  return r;
}

void TRzCustomPanel::AdjustClientRect(TRect& rect) {
  TCustomPanel::AdjustClientRect(rect);
  if (GetDockSite()) AdjustRectForBorders(rect, false);
}

std::unique_ptr<TDockTree> TRzCustomPanel::CreateDockManager() {
  if (GetDockManager() != nullptr || !GetDockSite() || !GetUseDockManager()) return TCustomPanel::CreateDockManager();
  return std::make_unique<TRzPanelDockManager>(this);
}

// ---- TRzPanelDockManager ------------------------------------------------------------------

TRzPanelDockManager::TRzPanelDockManager(TRzCustomPanel* panel)
    : TDockTree(panel), panel_(panel), font_(std::make_unique<TFont>()) {
  font_->SetName("Verdana");
  font_->SetSize(8);
  wasDoubleBuffered_ = panel->GetDoubleBuffered();
  panel->SetDoubleBuffered(true);
  if (panel->ComponentState() & csDesigning) return;
  previousWindowProc_ = panel->WindowProc;
  panel->WindowProc = [this](TMessage& m) {
    // A click or a command inside the panel may move the focus between its clients.
    if (m.Msg == WM_COMMAND || m.Msg == WM_MOUSEACTIVATE) panel_->Invalidate();
    previousWindowProc_(m);
  };
  subclassed_ = true;
}

TRzPanelDockManager::~TRzPanelDockManager() {
  if (subclassed_) panel_->WindowProc = previousWindowProc_;
  panel_->SetDoubleBuffered(wasDoubleBuffered_);
}

bool TRzPanelDockManager::GrabbersOnLeft() const {
  return panel_->GetAlign() == alTop || panel_->GetAlign() == alBottom;
}

void TRzPanelDockManager::PaintDockFrame(TCanvas* canvas, TControl* control, const TRect& grabber) {
  if (!panel_->GetShowDockClientCaptions()) {
    TDockTree::PaintDockFrame(canvas, control, grabber);
    return;
  }
  auto* windowed = dynamic_cast<TWinControl*>(control);
  const bool active = windowed == nullptr || windowed->Focused();
  const TColor ink = active ? clCaptionText : clInactiveCaptionText;  // the top grabber's text and glyph
  canvas->GetFont()->Assign(font_.get());
  canvas->GetFont()->SetColor(ink);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(active ? clActiveCaption : clInactiveCaption);
  const AnsiString caption = control->GetCaption();
  if (!GrabbersOnLeft()) {
    const TRect r{grabber.left, grabber.top, grabber.right, grabber.top + kGrabberSize};
    canvas->TextRect(r, r.left + 2, r.top, caption);
    // Drawn as pixels: the symbol font whose "r" is this cross is not installed on Linux.
    PaintCloseGlyph(canvas, TRect{r.right - 15, r.top + 1, r.right - 2, r.top + 12}, ink);
    return;
  }
  const TRect r{grabber.left, grabber.top, grabber.left + kGrabberSize, grabber.bottom};
  canvas->FillRect(r);
  canvas->GetFont()->SetHandle(CreateRotatedFont(font_.get(), 90));
  canvas->GetFont()->SetColor(clCaptionText);
  canvas->RequiredState(csHandleValid | csFontValid);
  const UINT oldAlign = SetTextAlign(canvas->GetHandle(), TA_BASELINE);
  canvas->TextRect(r, r.right - 2, r.bottom - 3, caption);
  SetTextAlign(canvas->GetHandle(), oldAlign);
  canvas->GetFont()->Assign(font_.get());
  PaintCloseGlyph(canvas, TRect{r.left + 1, r.top + 1, r.left + 12, r.top + 12}, clCaptionText);
}

void TRzCustomPanel::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (GetAlign() == alBottom && height != GetHeight()) top = GetTop() + GetHeight() - height;
  if (GetAlign() == alRight && width != GetWidth()) left = GetLeft() + GetWidth() - width;
  TCustomPanel::SetBounds(left, top, width, height);
}

void TRzCustomPanel::GetGradientColors(TColor& start, TColor& stop) {
  if (gradientColorStyle_ == gcsCustom) {
    start = gradientColorStart_;
    stop = gradientColorStop_;
  } else {
    PanelGradientColors(gradientColorStyle_, start, stop);
  }
}

void TRzCustomPanel::GetFlatColors(TColor& color, Integer& adjustment) {
  if (visualStyle_ == vsGradient && gradientColorStyle_ != gcsCustom) {
    color = PanelGradientFrameColor(gradientColorStyle_);
    adjustment = 0;
  } else {
    color = flatColor_;
    adjustment = flatColorAdjustment_;
  }
}

void TRzCustomPanel::ApplyFrameController() {
  if (frameController_ == nullptr || !frameController_->GetFrameVisible()) return;
  const TRzFrameControllerNotifications n = notifications_;
  if (HasNotification(n, fcpFrameStyle)) borderOuter_ = frameController_->GetFrameStyle();
  if (HasNotification(n, fcpFrameSides)) borderSides_ = frameController_->GetFrameSides();
  if (HasNotification(n, fcpFrameColor)) {
    flatColor_ = frameController_->GetFrameColor();
    flatColorAdjustment_ = 0;
  }
  // Through the setters: a panel told to follow its parent takes the parent's colour now, as
  // every other linked control does, instead of showing the controller's colour under a
  // ParentColor flag that says otherwise.
  if (HasNotification(n, fcpColor)) SetColor(frameController_->GetColor());
  if (HasNotification(n, fcpParentColor)) SetParentColor(frameController_->GetParentColor());
  if (HasNotification(n, fcpColor)) {
    borderHighlight_ = LightenColor(GetColor(), 100);
    borderShadow_ = DarkenColor(GetColor(), 50);
  }
  Invalidate();
}

void TRzCustomPanel::Notification(TComponent* component, TOperation operation) {
  TCustomPanel::Notification(component, operation);
  if (operation == opRemove && component == frameController_) frameController_ = nullptr;
}

TPanelBorder TRzCustomPanel::Border() {
  TPanelBorder b;
  TColor flat;
  Integer adjustment;
  GetFlatColors(flat, adjustment);
  b.outer = borderOuter_;
  b.inner = borderInner_;
  b.sides = borderSides_;
  b.transparent = transparent_;
  b.parentColor = GetParent() != nullptr ? GetParent()->GetColor() : GetColor();
  b.color = GetColor();
  b.flatColorAdjustment = adjustment;
  b.flatColor = flat;
  b.borderShadow = borderShadow_;
  b.borderHighlight = borderHighlight_;
  b.borderColor = borderColor_;
  b.bevelWidth = GetBevelWidth();
  b.borderWidth = GetBorderWidth();
  return b;
}

void TRzCustomPanel::Paint() {
  TCanvas* canvas = GetCanvas();
  const TPanelBorder border = Border();
  TRect r = PaintPanelBorders(canvas, GetOuterRect(), border);
  if (!transparent_ && paintClientArea_) {
    const bool rounded = (borderOuter_ == fsFlatRounded && borderInner_ == fsNone && GetBorderWidth() == 0) ||
                         borderInner_ == fsFlatRounded;
    TRect fill = r;
    if (rounded) Shrink(fill, borderSides_, -1);
    if (visualStyle_ == vsGradient) {
      TColor start, stop;
      GetGradientColors(start, stop);
      FillGradient(canvas, fill, gradientDirection_, 1, stop, start);
    } else {
      canvas->GetBrush()->SetStyle(bsSolid);
      canvas->GetBrush()->SetColor(GetColor());
      canvas->FillRect(fill);
    }
    if (rounded) {
      // The cut corners take the flat colour so the rounded frame stays closed.
      const TColor flat = ShiftColorLuminance(border.flatColor, border.flatColorAdjustment);
      const TSides s = borderSides_;
      if ((s & sdLeft) && (s & sdTop)) canvas->SetPixel(fill.left, fill.top, flat);
      if ((s & sdTop) && (s & sdRight)) canvas->SetPixel(fill.right - 1, fill.top, flat);
      if ((s & sdRight) && (s & sdBottom)) canvas->SetPixel(fill.right - 1, fill.bottom - 1, flat);
      if ((s & sdLeft) && (s & sdBottom)) canvas->SetPixel(fill.left, fill.bottom - 1, flat);
    }
  }
  if (showGrid_) DrawGrid(r);
  canvas->GetBrush()->SetStyle(bsClear);
  DrawCaption(r);
  canvas->GetBrush()->SetStyle(bsSolid);
  if (OnPaint) OnPaint(this);
}

void TRzCustomPanel::DrawCaption(TRect r) {
  const AnsiString caption = GetCaption();
  if (caption.empty()) return;
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(GetFont());
  InflateRect(&r, -textMargin_, -textMarginVertical_);
  const UINT flags = (wordWrap_ ? DT_WORDBREAK : 0) | DT_EXPANDTABS | DT_VCENTER | AlignmentFlag(GetAlignment());
  TRect calc = r;
  canvas->RequiredState(csHandleValid | csFontValid);
  const int h = DrawText(canvas->GetHandle(), caption.c_str(), -1, &calc, flags | DT_CALCRECT);
  switch (alignmentVertical_) {
    case avTop: r.bottom = std::min<LONG>(r.bottom, r.top + h); break;
    case avCenter:
      r.top = (r.top + r.bottom - h) / 2;
      r.bottom = std::min<LONG>(r.bottom, r.top + h);
      break;
    case avBottom: r.top = std::max<LONG>(r.top, r.bottom - h - 1); break;
  }
  canvas->GetBrush()->SetStyle(bsClear);
  if (!GetEnabled()) canvas->GetFont()->SetColor(clGrayText);
  PaintTextFormatted(canvas, caption, r, flags);
}

void TRzCustomPanel::DrawGrid(const TRect& r) {
  TCanvas* canvas = GetCanvas();
  const int nx = gridXSize_ != 0 ? (r.right - r.left) / gridXSize_ : 0;
  const int ny = gridYSize_ != 0 ? (r.bottom - r.top) / gridYSize_ : 0;
  canvas->GetPen()->SetColor(gridColor_);
  if (gridStyle_ == gsDots) {
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j)
        canvas->SetPixel(r.left + i * gridXSize_ - 1, r.top + j * gridYSize_ - 1, gridColor_);
    return;
  }
  auto line = [&](int x1, int y1, int x2, int y2) {
    if (gridStyle_ == gsSolidLines) {
      canvas->MoveTo(x1, y1);
      canvas->LineTo(x2, y2);
      return;
    }
    for (int x = x1 + (x1 != x2), y = y1 + (y1 != y2); x < std::max(x2, x1 + 1) && y < std::max(y2, y1 + 1);
         x += (x1 != x2) * 2, y += (y1 != y2) * 2)
      canvas->SetPixel(x, y, gridColor_);
  };
  for (int i = 1; i <= nx; ++i) line(r.left + i * gridXSize_ - 1, r.top, r.left + i * gridXSize_ - 1, r.bottom);
  for (int j = 1; j <= ny; ++j) line(r.left, r.top + j * gridYSize_ - 1, r.right, r.top + j * gridYSize_ - 1);
}

void TRzCustomPanel::Dispatch(TMessage& m) {
  if (m.Msg == WM_THEMECHANGED) {
    TCustomPanel::Dispatch(m);
    SetXPColorScheme(DetectXPColorScheme());
    return;
  }
  // A transparent child asks for the panel's picture behind it (the erase alone would give
  // at best the plain colour, and nothing where the paint covers the client area).
  if (m.Msg == WM_PRINTCLIENT && HandleAllocated() && m.WParam != 0) {
    PaintHandler(m);
    return;
  }
  TCustomPanel::Dispatch(m);
}

void TRzCustomPanel::CMEnabledChanged(TMessage& m) {
  TCustomPanel::CMEnabledChanged(m);
  Repaint();
  if (!GetEnabled()) {
    enabledChildren_.clear();
    for (Integer i = 0; i < ControlCount(); ++i) enabledChildren_.push_back({Controls(i), Controls(i)->GetEnabled()});
    for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(false);
    return;
  }
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    auto it = std::find_if(enabledChildren_.begin(), enabledChildren_.end(),
                           [child](const auto& e) { return e.first == child; });
    if (it == enabledChildren_.end() || it->second) child->SetEnabled(true);
  }
}

void TRzCustomPanel::CMMouseEnter(TMessage& m) {
  if (ComponentState() & csDesigning) return;
  TCustomPanel::CMMouseEnter(m);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TRzCustomPanel::CMMouseLeave(TMessage& m) {
  TCustomPanel::CMMouseLeave(m);
  if (OnMouseLeave) OnMouseLeave(this);
}

void TRzCustomPanel::WMWindowPosChanged(TMessage& m) {
  const Integer oldWidth = GetWidth(), oldHeight = GetHeight();
  if (GetFullRepaint() || !GetCaption().empty()) {
    Invalidate();
  } else if (HandleAllocated()) {
    // Only the strips that held the right and bottom borders change. A shrinking panel
    // draws its right and bottom borders further in, where the strips of the old borders
    // (now outside the window) do not reach: each strip therefore starts at the inner edge
    // of whichever border, old or new, lies further in.
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
    if (pos != nullptr && !(pos->flags & SWP_NOSIZE)) {
      TRect r{0, 0, oldWidth, oldHeight};
      AdjustRectForBorders(r, true);
      TRect next{0, 0, pos->cx, pos->cy};
      AdjustRectForBorders(next, true);
      const Integer extra = ResizeStripExtra();
      InflateRect(&r, -extra, -extra);
      InflateRect(&next, -extra, -extra);
      const Integer width = std::max<Integer>(oldWidth, pos->cx), height = std::max<Integer>(oldHeight, pos->cy);
      if (pos->cx != oldWidth) {
        RECT strip{std::min(r.right, next.right) - 1, 0, width, height};
        InvalidateRect(GetHandle(), &strip, TRUE);
      }
      if (pos->cy != oldHeight) {
        RECT strip{0, std::min(r.bottom, next.bottom) - 1, width, height};
        InvalidateRect(GetHandle(), &strip, TRUE);
      }
    }
  }
  TCustomPanel::WMWindowPosChanged(m);
}

void TRzCustomPanel::WMEraseBkgnd(TMessage& m) {
  if (transparent_ && paintClientArea_) {
    PaintParentBackground(this, reinterpret_cast<HDC>(m.WParam), true);
    m.Result = 1;
    return;
  }
  // The paint that follows an erase (or the print that follows it for a child's
  // background) sets every pixel anyway.
  if (PaintCoversClient()) {
    m.Result = 1;
    return;
  }
  TCustomPanel::WMEraseBkgnd(m);
}

bool TRzCustomPanel::PanelPaintCoversClient() const {
  // The styles PaintPanelBorders draws with PaintFrameStyle: every side it draws is a full
  // line in a system colour, and the rectangle it returns shrinks by exactly what it drew.
  auto systemFrame = [](TFrameStyleEx s) {
    return s == fsNone || s == fsGroove || s == fsBump || s == fsLowered || s == fsButtonDown || s == fsRaised ||
           s == fsButtonUp;
  };
  return !transparent_ && paintClientArea_ && GetBorderWidth() == 0 &&
         systemFrame(borderOuter_) && systemFrame(borderInner_);
}

void TRzCustomPanel::DefineProperties(TFiler& filer) {
  TCustomPanel::DefineProperties(filer);
  filer.DefineProperty("FrameSides", TRzOldPropReader::SkipSet, nullptr, false);
  filer.DefineProperty("ThemeAware", TRzOldPropReader::SkipBoolean, nullptr, false);
  filer.DefineProperty(
      "UseGradients",
      [this](TReader& r) {
        if (r.ReadBoolean()) SetVisualStyle(vsGradient);
      },
      nullptr, false);
}

// ---- TRzCustomGroupBox --------------------------------------------------------------------

TRzCustomGroupBox::TRzCustomGroupBox(TComponent* owner)
    : TRzCustomPanel(owner), captionFont_(std::make_unique<TFont>()) {
  captionFont_->Assign(GetFont());
  captionFont_->OnChange = [this](TObject*) {
    if (followingFont_) return;
    captionFontSet_ = true;
    Invalidate();
  };
  SetAlignment(taLeftJustify);
  SetBorderOuter(fsNone);
  SetBorderInner(fsNone);
  SetBounds(GetLeft(), GetTop(), GetWidth(), 105);
}

TRzCustomGroupBox::~TRzCustomGroupBox() { captionFont_->OnChange = nullptr; }

TRect TRzCustomGroupBox::GetClientRect() {
  TRect r = TRzCustomPanel::GetClientRect();
  const Integer h = TextHeightOf(GetFont(), "Yy");
  switch (groupStyle_) {
    case gsStandard:
    case gsFlat: {
      const Integer a = h / 2 - 1;
      r.top += a < GetBorderWidth() ? a : h - GetBorderWidth();
      const int by = groupStyle_ == gsStandard ? 2 : 1;
      InflateRect(&r, -by, -by);
      break;
    }
    case gsCustom:
      if (!GetCaption().empty()) r.top += h;
      InflateRect(&r, -2, -2);
      break;
    case gsTopLine: r.top += h; break;
    case gsBanner: r.top += bannerHeight_ != 0 ? bannerHeight_ : h + 8; break;
    case gsUnderline: r.top += h + 4; break;
  }
  return r;
}

Integer TRzCustomGroupBox::ResizeStripExtra() {
  // The group frame is drawn inside the panel's (empty) borders and reaches two pixels in
  // from the right and bottom edges (a groove or bevel, the flat frame's corner pixels, the
  // ends of the top line).
  return groupStyle_ == gsCustom ? 0 : 2;
}

void TRzCustomGroupBox::ApplyFrameController() {
  if (groupStyle_ == gsCustom) TRzCustomPanel::ApplyFrameController();
}

void TRzCustomGroupBox::ChangeScale(Integer m, Integer d) {
  TRzCustomPanel::ChangeScale(m, d);
  if (captionFontSet_) captionFont_->SetSize(MulDiv(captionFont_->GetSize(), m, d));
}

TRect TRzCustomGroupBox::CaptionRect(SIZE c) {
  if (GetCaption().empty() || groupStyle_ == gsCustom) return TRect{0, 0, 0, 0};
  const bool rtl = GetBiDiMode() != bdLeftToRight;
  const Integer w = GetWidth();
  switch (groupStyle_) {
    case gsTopLine: return rtl ? TRect{w - c.cx - 4, 0, w - 4, c.cy} : TRect{0, 0, c.cx + 4, c.cy};
    case gsBanner: return TRect{0, 0, w, bannerHeight_ != 0 ? bannerHeight_ : c.cy + 6};
    case gsUnderline: return TRect{0, 0, w, c.cy + 2};
    default: return rtl ? TRect{w - c.cx - 8, 0, w - 8, c.cy} : TRect{8, 0, c.cx + 8, c.cy};
  }
}

void TRzCustomGroupBox::Paint() {
  if (groupStyle_ == gsCustom) {
    TRzCustomPanel::Paint();
    return;
  }
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(captionFont_.get());
  canvas->RequiredState(csHandleValid | csFontValid);
  HDC dc = canvas->GetHandle();
  const Integer fy = TextHeightOf(captionFont_.get(), "Pp") / 2 - 1;
  const AnsiString caption = GetCaption();
  const bool themed = GetVisualStyle() == vsWinXP && ThemeServices()->ThemesEnabled() &&
                      (groupStyle_ == gsStandard || groupStyle_ == gsFlat);
  const TThemedElementDetails details =
      ThemeServices()->GetElementDetails(GetEnabled() ? tbGroupBoxNormal : tbGroupBoxDisabled);
  SIZE size{};
  if (themed) {
    RECT ext{0, 0, 0, 0};
    const WideString text = AnsiToWide(caption);
    GetThemeTextExtent(ThemeServices()->Theme(teButton), dc, BP_GROUPBOX, details.State, text.c_str(),
                       static_cast<int>(text.size()), DT_SINGLELINE, nullptr, &ext);
    size = SIZE{ext.right - ext.left, ext.bottom - ext.top};
  } else {
    const AnsiString stripped = StripAccelerators(caption);
    GetTextExtentPoint32(dc, stripped.c_str(), static_cast<int>(stripped.size()), &size);
  }
  const TRect c = CaptionRect(size);
  const UINT align = AlignmentFlag(GetAlignment());
  const Integer w = GetWidth(), h = GetHeight();
  if (themed) {
    if (!GetTransparent()) PaintParentBackground(this, dc, true);
    if (!caption.empty()) ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
    ThemeServices()->DrawElement(dc, details, TRect{0, fy, w, h});
    SelectClipRgn(dc, nullptr);
    if (!caption.empty()) ThemeServices()->DrawText(dc, details, caption, c, DT_SINGLELINE | align);
    canvas->GetFont()->Assign(GetFont());
    return;
  }
  if (!GetTransparent()) {
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(TRect{0, 0, w, h});
  } else if (groupStyle_ != gsBanner && !caption.empty()) {
    ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
  }
  const TRect f{0, fy, w, h};
  const TColor flat = ShiftColorLuminance(GetFlatColor(), GetFlatColorAdjustment());
  const TFrameStyleEx outer = GetBorderOuter();
  auto line = [&](int x1, int y1, int x2, int y2) {
    canvas->GetPen()->SetColor(flat);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  switch (groupStyle_) {
    case gsStandard:
      if (outer == fsNone)
        PaintFrameStyle(canvas, f, fsGroove);
      else if (outer == fsFlat)
        PaintBoxOutline(canvas, f, flat);
      else if (outer == fsFlatBold)
        PaintBevel(canvas, f, flat, flat, sdAllSides, 2);
      else
        PaintFrameStyle(canvas, f, outer);
      break;
    case gsTopLine:
      if (outer == fsNone) {
        PaintFrameStyle(canvas, f, fsGroove, sdTop);
      } else if (outer == fsFlat || outer == fsFlatBold) {
        line(f.left + 2, f.top, f.right - 2, f.top);
        if (outer == fsFlatBold) line(f.left + 2, f.top + 1, f.right - 2, f.top + 1);
      } else {
        PaintFrameStyle(canvas, f, outer, sdTop);
      }
      break;
    case gsFlat:
      line(f.left, f.top + 2, f.left, f.bottom - 2);
      line(f.left + 2, f.top, f.right - 2, f.top);
      line(f.right - 1, f.top + 2, f.right - 1, f.bottom - 2);
      line(f.left + 2, f.bottom - 1, f.right - 2, f.bottom - 1);
      canvas->SetPixel(f.left + 1, f.top + 1, flat);
      canvas->SetPixel(f.right - 2, f.top + 1, flat);
      canvas->SetPixel(f.right - 2, f.bottom - 2, flat);
      canvas->SetPixel(f.left + 1, f.bottom - 2, flat);
      break;
    case gsBanner: {
      // Without a caption the banner rectangle is empty: lines drawn around it would leave a
      // few stray pixels of the outline colour in the top-left corner.
      if (caption.empty()) break;
      TColor top, bottom, outline;
      if (GetGradientColorStyle() == gcsCustom) {
        top = GetGradientColorStart(), bottom = GetGradientColorStop(), outline = flat;
      } else {
        StatusBarGradientColors(GetGradientColorStyle(), bottom, top, outline);
      }
      canvas->GetPen()->SetColor(outline);
      canvas->MoveTo(c.left, c.top + 1);
      canvas->LineTo(c.left, c.bottom - 1);
      canvas->MoveTo(c.left + 1, c.top);
      canvas->LineTo(c.right - 1, c.top);
      canvas->MoveTo(c.right - 1, c.top + 1);
      canvas->LineTo(c.right - 1, c.bottom - 1);
      canvas->MoveTo(c.left + 1, c.bottom - 1);
      canvas->LineTo(c.right - 1, c.bottom - 1);
      FillGradient(canvas, TRect{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, gdHorizontalEnd, 1, bottom, top);
      break;
    }
    case gsUnderline: line(c.left, c.bottom, c.right, c.bottom); break;
    case gsCustom: break;
  }
  if (!caption.empty()) {
    TRect text = c;
    if (!GetTransparent() && groupStyle_ != gsBanner) {
      canvas->GetBrush()->SetColor(GetColor());
      canvas->FillRect(c);
    }
    if (groupStyle_ == gsBanner) InflateRect(&text, -4, -1);
    canvas->GetBrush()->SetStyle(bsClear);
    if (!GetEnabled())
      canvas->GetFont()->SetColor(clGrayText);
    else if (GetVisualStyle() == vsWinXP && ThemeServices()->ThemesEnabled())
      canvas->GetFont()->SetColor(ThemedElementColor(6));
    SelectClipRgn(dc, nullptr);
    PaintTextFormatted(canvas, caption, text, DT_SINGLELINE | DT_VCENTER | align);
  }
  SelectClipRgn(dc, nullptr);
  canvas->GetFont()->Assign(GetFont());
}

void TRzCustomGroupBox::CMFontChanged(TMessage& m) {
  TRzCustomPanel::CMFontChanged(m);
  if (!captionFontSet_) {
    followingFont_ = true;
    captionFont_->Assign(GetFont());
    followingFont_ = false;
  }
  Realign();
}

void TRzCustomGroupBox::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<Word>(m.WParam), GetCaption()) && CanFocus()) {
    SelectNext(nullptr, true, true);
    m.Result = 1;
    return;
  }
  TRzCustomPanel::CMDialogChar(m);
}

}  // namespace widgets

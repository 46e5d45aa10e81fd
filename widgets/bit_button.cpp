#include "widgets/bit_button.h"

#include <array>

#include "platform/rtl/arith.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/themes.h"
#include "widgets/color_routines.h"
#include "widgets/frame_routines.h"
#include "widgets/glyph_routines.h"
#include "widgets/gradients.h"

namespace widgets {

namespace {

struct KindPreset {
  const char* caption;
  TModalResult result;
  bool isDefault;
  bool isCancel;
};

KindPreset PresetOf(TBitBtnKind kind) {
  switch (kind) {
    case bkOK: return {btnmsg::SOKButton, mrOk, true, false};
    case bkCancel: return {btnmsg::SCancelButton, mrCancel, false, true};
    case bkHelp: return {btnmsg::SHelpButton, mrNone, false, false};
    case bkYes: return {btnmsg::SYesButton, mrYes, true, false};
    case bkNo: return {btnmsg::SNoButton, mrNo, false, true};
    case bkClose: return {btnmsg::SCloseButton, mrNone, false, false};
    case bkAbort: return {btnmsg::SAbortButton, mrAbort, false, false};
    case bkRetry: return {btnmsg::SRetryButton, mrRetry, false, false};
    case bkIgnore: return {btnmsg::SIgnoreButton, mrIgnore, false, false};
    case bkAll: return {btnmsg::SAllButton, mrAll, false, false};
    case bkCustom: break;
  }
  return {"", mrNone, false, false};
}

// Draws the sign of a kind into one 16 x 16 cell at x0 in color, over the olive that marks
// the transparent pixels.
void DrawKindSign(TCanvas* c, TBitBtnKind kind, int x0, TColor color) {
  c->GetPen()->SetColor(color);
  c->GetPen()->SetWidth(2);
  auto line = [&](int x1, int y1, int x2, int y2) {
    c->MoveTo(x0 + x1, y1);
    c->LineTo(x0 + x2, y2);
  };
  switch (kind) {
    case bkOK:
    case bkYes:
    case bkAll:
      line(3, 8, 6, 11);
      line(6, 11, 12, 4);
      break;
    case bkCancel:
    case bkNo:
    case bkAbort:
    case bkClose:
      line(4, 4, 12, 12);
      line(12, 4, 4, 12);
      break;
    case bkHelp:
      line(5, 5, 8, 3);
      line(8, 3, 11, 5);
      line(11, 5, 8, 9);
      line(8, 10, 8, 11);
      line(8, 13, 8, 14);
      break;
    default:
      line(4, 8, 12, 8);
      line(8, 4, 8, 12);
      break;
  }
  c->GetPen()->SetWidth(1);
}

TColor KindColor(TBitBtnKind kind) {
  switch (kind) {
    case bkOK:
    case bkYes:
    case bkAll: return clGreen;
    case bkCancel:
    case bkNo:
    case bkAbort: return clMaroon;
    default: return clNavy;
  }
}

}  // namespace

TBitmap* KindGlyph(TBitBtnKind kind) {
  static std::array<std::unique_ptr<TBitmap>, bkAll + 1> glyphs;
  auto& g = glyphs[kind];
  if (!g) {
    g = std::make_unique<TBitmap>();
    if (kind != bkCustom) {
      g->SetPixelFormat(pf8bit);
      g->SetSize(32, 16);
      TCanvas* c = g->GetCanvas();
      c->GetBrush()->SetColor(clOlive);
      c->FillRect(TRect{0, 0, 32, 16});
      DrawKindSign(c, kind, 0, KindColor(kind));
      DrawKindSign(c, kind, 16, clGray);
    }
  }
  return g.get();
}

void DrawGlyphCell(TCanvas* canvas, TBitmap* glyph, int numGlyphs, int cell, const TRect& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0 || glyph->GetEmpty()) return;
  const int cellWidth = glyph->GetWidth() / std::max(numGlyphs, 1);
  TBitmap composed;
  composed.SetSize(w, h);
  BitBlt(composed.GetCanvas()->GetHandle(), 0, 0, w, h, canvas->GetHandle(), r.left, r.top, SRCCOPY);
  // The glyph's own transparent colour: its bottom-left pixel unless it was fixed.
  const TColor transparent = static_cast<TColor>(glyph->GetTransparentColor() & 0x00FFFFFF);
  DrawTransparentStretched(composed.GetCanvas(), glyph, TRect{0, 0, w, h}, transparent,
                           TRect{cell * cellWidth, 0, (cell + 1) * cellWidth, glyph->GetHeight()});
  canvas->Draw(r.left, r.top, &composed);
}

// ---- TRzBitBtn ----------------------------------------------------------------------------

TRzBitBtn::TRzBitBtn(TComponent* owner)
    : TRzButton(owner), glyph_(std::make_unique<TBitmap>()), imagesLink_(std::make_unique<TChangeLink>()) {
  glyph_->OnChange = [this](TObject*) { GlyphBitmapChanged(); };
  imagesLink_->OnChange = [this](TObject* sender) { ImagesChanged(sender); };
}

TRzBitBtn::~TRzBitBtn() {
  glyph_->OnChange = nullptr;
  if (images_ != nullptr) {
    images_->UnRegisterChanges(imagesLink_.get());
    images_->RemoveFreeNotification(this);
  }
}

void TRzBitBtn::GlyphBitmapChanged() {
  // A glyph changed in place counts as edited too: under a Kind it would not be stored, and
  // a saved layout would lose it.
  if (!presetting_) glyphEdited_ = true;
  const Integer w = glyph_->GetWidth(), h = glyph_->GetHeight();
  if (h != 0 && w % h == 0) {
    const Integer n = w / h;
    numGlyphs_ = n >= 1 && n <= 4 ? n : 1;
  }
  Invalidate();
}

void TRzBitBtn::SetGlyph(TBitmap* v) {
  glyph_->Assign(v);
  glyphEdited_ = true;
}

TBitBtnKind TRzBitBtn::GetKind() {
  if (kind_ != bkCustom) {
    const KindPreset p = PresetOf(kind_);
    if (GetDefault() != (kind_ == bkOK || kind_ == bkYes) || GetCancel() != (kind_ == bkCancel || kind_ == bkNo) ||
        GetModalResult() != p.result || glyphEdited_)
      kind_ = bkCustom;
  }
  return kind_;
}

void TRzBitBtn::SetKind(TBitBtnKind v) {
  // Compared with the Kind as read: a preset whose values were changed since is custom, and
  // asking for it again applies it afresh.
  if (v == GetKind()) return;
  if (v == bkCustom) {
    kind_ = v;
    Invalidate();
    return;
  }
  const KindPreset p = PresetOf(v);
  SetDefault(p.isDefault);
  SetCancel(p.isCancel);
  if ((!(ComponentState() & csLoading) || GetCaption().empty()) && *p.caption != '\0') SetCaption(p.caption);
  SetModalResult(p.result);
  presetting_ = true;
  glyph_->Assign(KindGlyph(v));
  presetting_ = false;
  numGlyphs_ = 2;
  glyphEdited_ = false;
  kind_ = v;
  Invalidate();
}

bool TRzBitBtn::CaptionStored() {
  const TBitBtnKind kind = GetKind();
  return kind == bkCustom ? !GetCaption().empty() : GetCaption() != PresetOf(kind).caption;
}

void TRzBitBtn::SetMargin(Integer v) {
  if (v < -1) return;
  Update(margin_, v);
}

void TRzBitBtn::SetImages(TCustomImageList* v) {
  if (images_ == v) return;
  if (images_ != nullptr) {
    images_->UnRegisterChanges(imagesLink_.get());
    images_->RemoveFreeNotification(this);
  }
  images_ = v;
  if (v != nullptr) {
    v->RegisterChanges(imagesLink_.get());
    v->FreeNotification(this);
  }
  Invalidate();
}

void TRzBitBtn::ImagesChanged(TObject*) {
  // Painting only what is already invalid would leave the old picture on screen: the
  // list's change touches no area of the button, so the button marks itself first.
  Invalidate();
  TControl::Update();
}

void TRzBitBtn::Notification(TComponent* component, TOperation operation) {
  TRzButton::Notification(component, operation);
  if (operation == opRemove && component == images_) {
    images_ = nullptr;
    Invalidate();  // the list's picture must not stay on the button
  }
}

void TRzBitBtn::ChangeScale(Integer m, Integer d) {
  TRzButton::ChangeScale(m, d);
  // -1 is not a distance but the measured arrangement: scaled it would become a margin
  // the setter refuses and the glyph and caption would part.
  if (margin_ != -1) margin_ = MulDiv(margin_, m, d);
  spacing_ = MulDiv(spacing_, m, d);
}

void TRzBitBtn::ActionChange(TObject* sender, bool checkDefaults) {
  TRzButton::ActionChange(sender, checkDefaults);
  if (auto* action = dynamic_cast<TCustomAction*>(sender); action != nullptr && (!checkDefaults || imageIndex_ == -1))
    SetImageIndex(action->GetImageIndex());
}

namespace {

// The platform tells clients of an action's later changes property by property; the bit
// button takes the image as it takes it when the action is linked.
class TRzBitBtnActionLink : public TControlActionLink {
 public:
  explicit TRzBitBtnActionLink(TRzBitBtn* button) : TControlActionLink(button), button_(button) {}
  void SetImageIndex(Integer value) override { button_->SetImageIndex(value); }

 private:
  TRzBitBtn* button_;
};

}  // namespace

std::unique_ptr<TControlActionLink> TRzBitBtn::CreateActionLink() {
  return std::make_unique<TRzBitBtnActionLink>(this);
}

SIZE TRzBitBtn::GetGlyphSize() {
  if (images_ != nullptr && imageIndex_ != -1) return SIZE{images_->GetWidth(), images_->GetHeight()};
  return SIZE{glyph_->GetWidth() / std::max<Integer>(numGlyphs_, 1), glyph_->GetHeight()};
}

TButtonLayout TRzBitBtn::EffectiveLayout() const {
  if (layout_ == blGlyphLeft && GetBiDiMode() != bdLeftToRight) return blGlyphRight;
  return layout_;
}

int TRzBitBtn::CaptionHeight() {
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(GetFont());
  TRect r = TRzButton::GetTextRect();
  return PaintTextFormatted(canvas, GetCaption(), r, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
}

TRect TRzBitBtn::GetTextRect() {
  TRect r = TRzButton::GetTextRect();
  if ((images_ == nullptr || imageIndex_ == -1) && glyph_->GetEmpty()) return r;
  const SIZE g = GetGlyphSize();
  const TButtonLayout layout = EffectiveLayout();
  if (margin_ >= 0 || layout == blGlyphLeft || layout == blGlyphRight) {
    const int across = margin_ + g.cx + spacing_, down = margin_ + g.cy + spacing_;
    switch (layout) {
      case blGlyphLeft: r.left += across; break;
      case blGlyphRight: r.right -= across; break;
      case blGlyphTop: r.top += down; break;
      case blGlyphBottom: r.bottom -= down; break;
    }
    return r;
  }
  const int th = CaptionHeight();
  const int free = GetHeight() - th - g.cy - spacing_;
  if (layout == blGlyphTop)
    r.top = r.top + free / 2 + g.cy;
  else
    r.top = r.top + free / 2;
  r.bottom = r.top + th;
  return r;
}

TRect TRzBitBtn::GetGlyphRect() {
  TRect r = TRzButton::GetTextRect();
  if (pressedLook_) OffsetRect(&r, -1, UsingThemes() ? 0 : -1);
  const SIZE g = GetGlyphSize();
  const TButtonLayout layout = EffectiveLayout();
  if (margin_ >= 0) {
    switch (layout) {
      case blGlyphLeft: r.left += margin_; break;
      case blGlyphRight: r.left = r.right - margin_ - g.cx; break;
      case blGlyphTop: r.top += margin_; break;
      case blGlyphBottom: r.top = r.bottom - margin_ - g.cy; break;
    }
  } else {
    const int th = layout == blGlyphTop || layout == blGlyphBottom ? CaptionHeight() : 0;
    const int free = GetHeight() - th - g.cy - spacing_;
    switch (layout) {
      case blGlyphLeft: break;
      case blGlyphRight: r.left = r.right - g.cx; break;
      case blGlyphTop: r.top = free / 2; break;
      case blGlyphBottom: r.top = r.top + th + free / 2; break;
    }
  }
  if (layout == blGlyphTop || layout == blGlyphBottom)
    r.left += (r.right - r.left - g.cx + 1) / 2;
  else
    r.top += (r.bottom - r.top - g.cy + 1) / 2;
  r.right = r.left + g.cx;
  r.bottom = r.top + g.cy;
  if (pressedLook_) OffsetRect(&r, UsingThemes() ? 2 : 1, UsingThemes() ? 0 : 1);
  return r;
}

void TRzBitBtn::DrawCaption() {
  TRzButton::DrawCaption();
  const TRect r = GetGlyphRect();
  if (GetKind() == bkCustom && images_ != nullptr && imageIndex_ != -1)
    PaintImageListImage(r);
  else if (!glyph_->GetEmpty())
    DrawGlyph(r);
}

void TRzBitBtn::PaintImageListImage(const TRect& r) {
  if (images_ == nullptr) return;
  if (disabledIndex_ == -1) {
    if (imageIndex_ != -1) images_->Draw(GetCanvas(), r.left, r.top, imageIndex_, GetEnabled());
    return;
  }
  const Integer index = GetEnabled() ? imageIndex_ : disabledIndex_;
  if (index != -1) images_->Draw(GetCanvas(), r.left, r.top, index, true);
}

void TRzBitBtn::DrawGlyph(const TRect& r) {
  int cell = 0;
  if (numGlyphs_ == 4 && GetButtonState() == bsExclusive)
    cell = 3;
  else if (numGlyphs_ >= 3 && (GetButtonState() == bsDown || pressedLook_))
    cell = 2;
  else if (numGlyphs_ >= 2 && !GetEnabled())
    cell = 1;
  DrawGlyphCell(GetCanvas(), glyph_.get(), numGlyphs_, cell, r);
}

// ---- TRzControlButton ---------------------------------------------------------------------

TRzControlButton::TRzControlButton(TComponent* owner) : TGraphicControl(owner), glyph_(std::make_unique<TBitmap>()) {
  SetControlStyle(csCaptureMouse);
  SetBounds(0, 0, 17, 21);
  SetColor(clBtnFace);
  SetParentColor(false);
  glyph_->OnChange = [this](TObject*) {
    const Integer w = glyph_->GetWidth(), h = glyph_->GetHeight();
    if (h != 0 && w % h == 0) numGlyphs_ = w / h >= 1 && w / h <= 4 ? w / h : 1;
    Invalidate();
  };
}

TRzControlButton::~TRzControlButton() { glyph_->OnChange = nullptr; }

void TRzControlButton::SetFlat(bool v) {
  if (flat_ == v) return;
  flat_ = v;
  Repaint();
}

void TRzControlButton::ClassicFace(TRect& r, TFrameStyleEx raised, TColor notFlatBrush) {
  TCanvas* canvas = GetCanvas();
  const bool designing = ComponentState() & csDesigning;
  if (flat_) {
    if (pressed_ || Hot() || designing) r = PaintFrameStyle(canvas, r, pressed_ ? fsStatus : fsPopup);
    canvas->GetBrush()->SetColor(GetColor());
  } else {
    r = pressed_ ? PaintBoxOutline(canvas, r, clBtnShadow) : PaintFrameStyle(canvas, r, raised);
    canvas->GetBrush()->SetColor(notFlatBrush);
  }
  canvas->FillRect(r);
}

void TRzControlButton::DrawFace(TRect& r) {
  TCanvas* canvas = GetCanvas();
  if (!ThemeServices()->ThemesEnabled()) {
    ClassicFace(r, fsRaised, clBtnFace);
    return;
  }
  const bool designing = ComponentState() & csDesigning;
  // Every version takes the push-button element: the scroll thumb of older versions, drawn
  // larger, leaves the same face once its edges are clipped.
  TThemedButton state = tbPushButtonNormal;
  bool fillOnly = false;
  if (flat_) {
    if (!pressed_ && !Hot()) {
      fillOnly = true;
    } else if (pressed_) {
      state = tbPushButtonPressed;
    } else if (!designing) {
      state = tbPushButtonHot;
    } else {
      // The designer shows a hot flat button bare.
      InflateRect(&r, -2, -2);
      return;
    }
  } else if (!GetEnabled()) {
    state = tbPushButtonDisabled;
  } else if (pressed_) {
    state = tbPushButtonPressed;
  } else if (mouseInside_ && !designing) {
    state = tbPushButtonHot;
  }
  if (fillOnly) {
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(r);
  } else {
    ThemeServices()->DrawElement(canvas->GetHandle(), ThemeServices()->GetElementDetails(state),
                                 TRect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, &r);
  }
  InflateRect(&r, -2, -2);
}

void TRzControlButton::DrawArrowButton(TRect& r) {
  static const TArrowDirection directions[] = {adUp, adLeft, adUp, adRight, adDown, adDown};
  const TArrowDirection dir = directions[style_];
  TCanvas* canvas = GetCanvas();
  if (ThemeServices()->ThemesEnabled()) {
    const bool designing = ComponentState() & csDesigning;
    const TThemedSpin base = style_ == cbsUp     ? tsUpNormal
                             : style_ == cbsDown  ? tsDownNormal
                             : style_ == cbsRight ? tsUpHorzNormal
                                                  : tsDownHorzNormal;
    // normal, hot, pressed, disabled follow each other
    auto drawSpin = [&](int offset) {
      ThemeServices()->DrawElement(canvas->GetHandle(),
                                   ThemeServices()->GetElementDetails(static_cast<TThemedSpin>(base + offset)), r);
    };
    if (!flat_) {
      int offset = 0;
      if (!GetEnabled())
        offset = 3;
      else if (pressed_)
        offset = 2;
      else if (mouseInside_ && !designing)
        offset = 1;
      drawSpin(offset);
      // A short spin element loses its top edge: the theme's spin border stands in.
      if (IsWindowsVersionOrLater(wvWinVista) && r.bottom - r.top < 10) {
        canvas->GetPen()->SetColor(ThemedElementColor(7));
        canvas->MoveTo(r.left + 1, r.top);
        canvas->LineTo(r.right - 1, r.top);
      }
    } else if (pressed_) {
      drawSpin(2);
    } else if (Hot()) {
      // The designer shows a hot flat button bare.
      if (!designing) drawSpin(1);
    } else {
      // Idle and flat: only the arrow on the button's colour.
      canvas->GetBrush()->SetColor(GetColor());
      canvas->FillRect(r);
      PaintDirectionArrow(canvas, r, IsWindowsVersionOrLater(wvWinVista) ? arVista : arWinXP, GetEnabled(), dir);
    }
    InflateRect(&r, -2, -2);
    return;
  }
  ClassicFace(r, fsButtonUp, GetColor());
  PaintDirectionArrow(canvas, r, arClassic, GetEnabled(), dir);
}

void TRzControlButton::PaintDropDownFace(TRect& r) {
  TCanvas* canvas = GetCanvas();
  if (ThemeServices()->ThemesEnabled()) {
    InflateRect(&r, 1, 1);
    const bool active = pressed_ || Hot() || (ComponentState() & csDesigning);
    if (flat_ && !active) {
      canvas->GetBrush()->SetColor(GetColor());
      canvas->FillRect(r);
      PaintDropDownArrow(canvas, r, arWinXP, GetEnabled());
    } else {
      // In the designer the button shows its hot face, as under the mouse.
      TThemedComboBox state = GetEnabled() ? tcDropDownButtonNormal : tcDropDownButtonDisabled;
      if (active) state = pressed_ ? tcDropDownButtonPressed : tcDropDownButtonHot;
      ThemeServices()->DrawElement(canvas->GetHandle(), ThemeServices()->GetElementDetails(state), r);
    }
    InflateRect(&r, -2, -2);
    return;
  }
  ClassicFace(r, fsButtonUp, clBtnFace);
  PaintDropDownArrow(canvas, r, arClassic, GetEnabled());
}

void TRzControlButton::Paint() {
  TRect r = GetClientRect();
  switch (style_) {
    case cbsNone: {
      DrawFace(r);
      if (glyph_->GetEmpty()) break;
      InflateRect(&r, -1, -1);
      const SIZE size = GetGlyphSize();
      TRect g = CenteredRect(r, size.cx, size.cy);
      OffsetRect(&g, 1, 1);
      if (pressed_) OffsetRect(&g, 1, ThemeServices()->ThemesEnabled() ? 0 : 1);
      DrawGlyph(g);
      break;
    }
    case cbsDropDown: PaintDropDownFace(r); break;
    default: DrawArrowButton(r); break;
  }
}

SIZE TRzControlButton::GetGlyphSize() {
  return SIZE{glyph_->GetWidth() / std::max<Integer>(numGlyphs_, 1), glyph_->GetHeight()};
}

void TRzControlButton::DrawGlyph(const TRect& r) {
  int cell = 0;
  if (numGlyphs_ > 2 && pressed_)
    cell = 2;
  else if (numGlyphs_ >= 2 && !GetEnabled())
    cell = 1;
  DrawGlyphCell(GetCanvas(), glyph_.get(), numGlyphs_, cell, r);
}

void TRzControlButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button == mbLeft && GetEnabled()) {
    if (!pressed_) {
      pressed_ = true;
      Invalidate();
    }
    tracking_ = true;
  }
  if (repeatClicks_) {
    if (!repeatClock_) {
      repeatClock_ = new TTimer(this);
      repeatClock_->SetEnabled(false);
      repeatClock_->SetOnTimer([this](TObject* s) { TimerExpired(s); });
    }
    repeatClock_->SetInterval(initialDelay_);
    repeatClock_->SetEnabled(true);
  }
}

void TRzControlButton::TimerExpired(TObject*) {
  repeatClock_->SetInterval(delay_);
  if (!pressed_ || !GetMouseCapture()) return;
  try {
    Click();
  } catch (...) {
    repeatClock_->SetEnabled(false);
    throw;
  }
}

void TRzControlButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (tracking_) {
    tracking_ = false;
    const bool inside = x >= 0 && x < GetClientWidth() && y >= 0 && y < GetClientHeight();
    pressed_ = false;
    mouseInside_ = false;
    Repaint();
    if (inside) Click();
    if ((flat_ || ThemeServices()->ThemesEnabled()) && GetEnabled()) {
      // Whatever is under the cursor, a window over the button included, decides.
      POINT p;
      GetCursorPos(&p);
      const bool over = FindDragTarget(TPoint{p.x, p.y}, true) == this;
      Perform(over ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
    }
  }
  if (repeatClock_) repeatClock_->SetEnabled(false);
}

void TRzControlButton::CMMouseEnter(TMessage& m) {
  if (ComponentState() & csDesigning) return;
  mouseInside_ = true;
  TGraphicControl::CMMouseEnter(m);
  if (OnMouseEnter) OnMouseEnter(this);
  if (flat_ || ThemeServices()->ThemesEnabled()) Repaint();
}

void TRzControlButton::CMMouseLeave(TMessage& m) {
  mouseInside_ = false;
  TGraphicControl::CMMouseLeave(m);
  if (OnMouseLeave) OnMouseLeave(this);
  if (flat_ || ThemeServices()->ThemesEnabled()) Repaint();
}

}  // namespace widgets

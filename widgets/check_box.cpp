#include "widgets/check_box.h"

#include "platform/rtl/arith.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "widgets/color_routines.h"
#include "widgets/frame_routines.h"
#include "widgets/glyph_routines.h"
#include "widgets/gradients.h"

namespace widgets {

// ---- TRzCustomGlyphButton -----------------------------------------------------------------

TRzCustomGlyphButton::TRzCustomGlyphButton(TComponent* owner)
    : TRzCustomButton(owner), customGlyphs_(std::make_unique<TBitmap>()), backgroundCache_(std::make_unique<TBitmap>()) {
  SetControlStyle(GetControlStyle() | csSetCaption | csReplicatable);
  TRzCustomButton::SetAutoSize(true);
  customGlyphs_->OnChange = [this](TObject*) { GlyphSourceChanged(); };
  imagesLink_ = std::make_unique<TChangeLink>();
  imagesLink_->OnChange = [this](TObject*) { GlyphSourceChanged(); };
}

TRzCustomGlyphButton::~TRzCustomGlyphButton() {
  customGlyphs_->OnChange = nullptr;
  if (customGlyphImages_ != nullptr) customGlyphImages_->UnRegisterChanges(imagesLink_.get());
  if (frameController_ != nullptr) frameController_->UnlinkControl(this);
}

void TRzCustomGlyphButton::SetAlignment(TLeftRight v) {
  if (alignment_ == v) return;
  alignment_ = v;
  backgroundDirty_ = true;
  Invalidate();
}

void TRzCustomGlyphButton::SetAutoSize(bool v) {
  TRzCustomButton::SetAutoSize(v);
  FitToContent();
}

void TRzCustomGlyphButton::SetWordWrap(bool v) {
  if (wordWrap_ == v) return;
  wordWrap_ = v;
  FitToContent();
  Invalidate();
}

void TRzCustomGlyphButton::SetTransparent(bool v) {
  TRzCustomButton::SetTransparent(v);
  backgroundDirty_ = true;
}

void TRzCustomGlyphButton::GlyphSourceChanged() {
  RefreshGlyphSource();
  backgroundDirty_ = true;
  Invalidate();
}

void TRzCustomGlyphButton::RefreshGlyphSource() {
  const TCustomImageList* list = customGlyphImages_;
  if (list != nullptr && list->GetWidth() > 0 && list->GetHeight() > 0 && list->GetCount() > 0)
    SetUseCustomGlyphs(true);
  else
    SetUseCustomGlyphs(!customGlyphs_->GetEmpty());
}

void TRzCustomGlyphButton::SetCustomGlyphImages(TCustomImageList* v) {
  if (customGlyphImages_ != nullptr) customGlyphImages_->UnRegisterChanges(imagesLink_.get());
  customGlyphImages_ = v;
  if (v != nullptr) {
    v->RegisterChanges(imagesLink_.get());
    v->FreeNotification(this);
    backgroundDirty_ = true;
  }
  RefreshGlyphSource();
  Invalidate();
}

void TRzCustomGlyphButton::SetUseCustomGlyphs(bool v) {
  useCustomGlyphs_ = v;
  if (v && customGlyphImages_ != nullptr) {
    glyphWidth_ = customGlyphImages_->GetWidth();
    glyphHeight_ = customGlyphImages_->GetHeight();
  } else if (v) {
    glyphWidth_ = customGlyphs_->GetWidth() / std::max(glyphCount_, 1);
    glyphHeight_ = customGlyphs_->GetHeight();
  } else if (UsingThemes()) {
    glyphWidth_ = themedGlyphWidth_;
    glyphHeight_ = themedGlyphHeight_;
  } else {
    glyphWidth_ = glyphHeight_ = 13;
  }
  if (!(ComponentState() & csLoading)) {
    const bool autoSize = GetAutoSize();
    TRzCustomButton::SetAutoSize(true);
    FitToContent();
    TRzCustomButton::SetAutoSize(autoSize);
  }
  Invalidate();
}

TRect TRzCustomGlyphButton::GlyphRect() {
  const bool rtl = GetBiDiMode() != bdLeftToRight;
  const Integer x = rtl == (alignment_ == taRightJustify) ? GetWidth() - glyphWidth_ : 0;
  Integer y = 2;
  if (GetAlignmentVertical() == avCenter) y = (GetHeight() - glyphHeight_) / 2;
  if (GetAlignmentVertical() == avBottom) y = GetHeight() - glyphHeight_ - 2;
  return TRect{x, y, x + glyphWidth_, y + glyphHeight_};
}

void TRzCustomGlyphButton::FitToContent() {
  if (!HandleAllocated() || (ComponentState() & csReading) || !GetAutoSize()) return;
  TRect r = GetClientRect();
  InflateRect(&r, -1, -1);
  r.right = std::max<LONG>(r.right - (glyphWidth_ + 4), r.left + 2);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  const AnsiString caption = GetCaption();
  DrawText(dc, caption.c_str(), -1, &r,
           DT_CALCRECT | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0));
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const Integer tw = r.right - r.left + 2;
  const Integer height = std::max<Integer>(glyphHeight_ + 2, r.bottom - r.top + 2);
  const Integer width = tw + glyphWidth_ + 4;
  const bool glyphRight = (GetBiDiMode() != bdLeftToRight) == (alignment_ == taRightJustify);
  const Integer left = glyphRight ? GetLeft() + GetWidth() - width : GetLeft();
  SetBounds(left, GetTop(), width, height);
}

void TRzCustomGlyphButton::ApplyFrameController() {
  if (frameController_ == nullptr || !frameController_->GetFrameVisible()) return;
  SetHotTrack(true);
  const auto n = notifications_;
  if (HasNotification(n, fcpColor)) fillColor_ = frameController_->GetColor();
  if (HasNotification(n, fcpFrameColor)) frameColor_ = frameController_->GetFrameColor();
  if (HasNotification(n, fcpFocusColor)) focusColor_ = frameController_->GetFocusColor();
  if (HasNotification(n, fcpDisabledColor)) disabledColor_ = frameController_->GetDisabledColor();
  if (HasNotification(n, fcpReadOnlyColor)) readOnlyColor_ = frameController_->GetReadOnlyColor();
  if (HasNotification(n, fcpReadOnlyColorOnFocus)) readOnlyColorOnFocus_ = frameController_->GetReadOnlyColorOnFocus();
  if (HasNotification(n, fcpFrameHotTrack))
    hotTrackStyle_ = frameController_->GetFrameHotTrack() ? htsFrame : htsInterior;
  if (HasNotification(n, fcpFrameHotColor) && hotTrackStyle_ == htsFrame)
    SetHotTrackColor(frameController_->GetFrameHotColor());
  Invalidate();
}

// Earlier layouts name the hot-track look of a box "Flat"; it is read, never written.
void TRzCustomGlyphButton::DefineProperties(TFiler& filer) {
  TRzCustomButton::DefineProperties(filer);
  filer.DefineProperty("Flat", [this](TReader& r) { SetHotTrack(r.ReadBoolean()); }, nullptr, false);
}

void TRzCustomGlyphButton::Loaded() {
  TRzCustomButton::Loaded();
  if (MinimumFontHeight(GetFont()) < GetHeight()) wordWrap_ = true;
  FitToContent();
}

void TRzCustomGlyphButton::Notification(TComponent* component, TOperation operation) {
  TRzCustomButton::Notification(component, operation);
  if (operation == opRemove && component == frameController_) frameController_ = nullptr;
  if (operation == opRemove && component == customGlyphImages_) SetCustomGlyphImages(nullptr);
}

std::unique_ptr<TControlActionLink> TRzCustomGlyphButton::CreateActionLink() {
  return std::make_unique<TRzCheckedActionLink>(this);
}

void TRzCustomGlyphButton::ActionChange(TObject* sender, bool checkDefaults) {
  TRzCustomButton::ActionChange(sender, checkDefaults);
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (action != nullptr && (!checkDefaults || !GetChecked())) SetChecked(action->GetChecked());
}

bool TRzCustomGlyphButton::CheckedFromAction() const {
  auto* link = dynamic_cast<TRzCheckedActionLink*>(GetActionLink());
  return link != nullptr && link->IsCheckedLinked();
}

// ---- TRzCheckedActionLink -----------------------------------------------------------------

bool TRzCheckedActionLink::IsCheckedLinked() {
  return CustomAction() != nullptr && button_->GetChecked() == CustomAction()->GetChecked();
}

void TRzCheckedActionLink::SetChecked(bool value) {
  if (!IsCheckedLinked()) return;
  button_->clicksDisabled_ = true;
  try {
    button_->SetChecked(value);
  } catch (...) {
    button_->clicksDisabled_ = false;
    throw;
  }
  button_->clicksDisabled_ = false;
}

void TRzCustomGlyphButton::CopyGlyphCell(int index, TBitmap* bitmap, int height, int width, TBitmap* source) {
  bitmap->SetSize(width, height);
  BitBlt(bitmap->GetCanvas()->GetHandle(), 0, 0, width, height, source->GetCanvas()->GetHandle(), index * width, 0,
         SRCCOPY);
}

void TRzCustomGlyphButton::PaintStateGlyph(TCanvas* canvas) {
  const TRect g = GlyphRect();
  const int w = glyphWidth_, h = glyphHeight_;
  TBitmap b1, b2;
  b1.SetSize(w, h);
  b2.SetSize(w, h);
  TBitmap* composed = &b2;
  if (GetTransparent() && UsingThemes()) {
    BitBlt(b1.GetCanvas()->GetHandle(), 0, 0, w, h, canvas->GetHandle(), g.left, g.top, SRCCOPY);
    DrawStateGlyph(&b1);
    composed = &b1;
  } else if (GetTransparent()) {
    BitBlt(b2.GetCanvas()->GetHandle(), 0, 0, w, h, canvas->GetHandle(), g.left, g.top, SRCCOPY);
    b1.GetCanvas()->GetBrush()->SetColor(transparentColor_);
    b1.GetCanvas()->FillRect(TRect{0, 0, w, h});
    DrawStateGlyph(&b1);
    DrawTransparentStretched(b2.GetCanvas(), &b1, TRect{0, 0, w, h}, transparentColor_, TRect{0, 0, w, h});
  } else {
    b1.GetCanvas()->GetBrush()->SetColor(GetColor());
    b1.GetCanvas()->FillRect(TRect{0, 0, w, h});
    DrawStateGlyph(&b1);
    b2.GetCanvas()->GetBrush()->SetColor(GetColor());
    b2.GetCanvas()->BrushCopy(TRect{0, 0, w, h}, &b1, TRect{0, 0, w, h}, transparentColor_);
  }
  if (useCustomGlyphs_) {
    TBitmap b3;
    b3.SetSize(w, h);
    b3.GetCanvas()->GetBrush()->SetColor(clWindow);
    b3.GetCanvas()->BrushCopy(TRect{0, 0, w, h}, composed, TRect{0, 0, w, h}, winMaskColor_);
    canvas->Draw(g.left, g.top, &b3);
    return;
  }
  canvas->Draw(g.left, g.top, composed);
}

void TRzCustomGlyphButton::Paint() {
  if (ComponentState() & csDestroying) return;
  const Integer w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0) return;
  TBitmap off;
  off.SetSize(w, h);
  TCanvas* c = off.GetCanvas();
  c->GetFont()->Assign(GetFont());
  c->GetBrush()->SetColor(GetColor());
  if (backgroundDirty_ || backgroundCache_->GetWidth() != w || backgroundCache_->GetHeight() != h) {
    backgroundCache_->SetSize(w, h);
    if (GetTransparent()) {
      PaintParentBackground(this, backgroundCache_->GetCanvas()->GetHandle(), false);
    } else {
      backgroundCache_->GetCanvas()->GetBrush()->SetColor(GetColor());
      backgroundCache_->GetCanvas()->FillRect(TRect{0, 0, w, h});
    }
    backgroundDirty_ = false;
  }
  c->Draw(0, 0, backgroundCache_.get());
  PaintStateGlyph(c);
  TRect text = GetClientRect();
  InflateRect(&text, -1, -1);
  const TRect g = GlyphRect();
  if (g.left == 0)
    text.left += glyphWidth_ + 4;
  else
    text.right -= glyphWidth_ + 4;
  const UINT flags = (GetBiDiMode() != bdLeftToRight ? DT_RIGHT : DT_LEFT) | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0);
  DrawStyledText(c, text, flags);
  if (Focused() && !GetCaption().empty()) {
    InflateRect(&text, 1, 1);
    PaintDottedFocusFrame(c, text);
  }
  GetCanvas()->Draw(0, 0, &off);
}

void TRzCustomGlyphButton::PaintTransparentBackground(HDC dc) {
  if (GetTransparent()) PaintParentBackground(this, dc, true);
}

void TRzCustomGlyphButton::CreateWnd() {
  TRzCustomButton::CreateWnd();
  FitToContent();
}

void TRzCustomGlyphButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  mousePressed_ = true;
  TRzCustomButton::MouseDown(button, shift, x, y);
}

void TRzCustomGlyphButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TRzCustomButton::MouseUp(button, shift, x, y);
  mousePressed_ = false;
}

void TRzCustomGlyphButton::KeyPress(char& key) {
  if (tabOnEnter_ && key == '\r') {
    key = 0;
    PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
    return;
  }
  TRzCustomButton::KeyPress(key);
}

void TRzCustomGlyphButton::CMTextChanged(TMessage& m) {
  TRzCustomButton::CMTextChanged(m);
  FitToContent();
}

void TRzCustomGlyphButton::CMFontChanged(TMessage& m) {
  TRzCustomButton::CMFontChanged(m);
  FitToContent();
}

void TRzCustomGlyphButton::CMEnabledChanged(TMessage& m) {
  backgroundDirty_ = true;
  TRzCustomButton::CMEnabledChanged(m);
}

void TRzCustomGlyphButton::CMColorChanged(TMessage& m) {
  backgroundDirty_ = true;
  TRzCustomButton::CMColorChanged(m);
}

void TRzCustomGlyphButton::CMParentColorChanged(TMessage& m) {
  backgroundDirty_ = true;
  TRzCustomButton::CMParentColorChanged(m);
}

void TRzCustomGlyphButton::WMEraseBkgnd(TMessage& m) {
  backgroundDirty_ = true;
  TRzCustomButton::WMEraseBkgnd(m);
}

void TRzCustomGlyphButton::WMSize(TMessage& m) {
  backgroundDirty_ = true;
  TRzCustomButton::WMSize(m);
}

void TRzCustomGlyphButton::ChangeScale(Integer m, Integer d) {
  TRzCustomButton::ChangeScale(m, d);
  if (m != d && UsingThemes()) {
    glyphWidth_ = MulDiv(glyphWidth_, m, d) - 1;
    glyphHeight_ = MulDiv(glyphHeight_, m, d) - 1;
    themedGlyphWidth_ = glyphWidth_;
    themedGlyphHeight_ = glyphHeight_;
  }
}

// ---- TRzCustomCheckBox --------------------------------------------------------------------

TRzCustomCheckBox::TRzCustomCheckBox(TComponent* owner) : TRzCustomGlyphButton(owner) {
  glyphCount_ = 9;
  SetAlignmentVertical(avTop);
  SetColor(clWindow);
  SetParentColor(true);
}

void TRzCustomCheckBox::SetState(TCheckBoxState v) {
  if (state_ == v) return;
  state_ = v;
  RepaintButton();
  if (!clicksDisabled_) Click();
}

void TRzCustomCheckBox::ChangeState() {
  if (mousePressed_ && GetReadOnly()) return;
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TRzCustomCheckBox::DrawStateGlyph(TBitmap* bitmap) {
  TCanvas* c = bitmap->GetCanvas();
  const TRect r{0, 0, GlyphWidth(), GlyphHeight()};
  if (GetUseCustomGlyphs()) {
    int n = state_;
    if (!GetEnabled())
      n += 6;
    else if (pressedLook_)
      n += 3;
    TCustomImageList* images = GetCustomGlyphImages();
    if (images == nullptr) {
      CopyGlyphCell(n, bitmap, GlyphHeight(), GlyphWidth(), GetCustomGlyphs());
      return;
    }
    // Lists of twelve images add a hot look (9..11); a grayed box shows it without HotTrack.
    if (GetEnabled() && !pressedLook_ && mouseInside_ && images->GetCount() > 9 &&
        (GetHotTrack() || state_ == cbGrayed))
      n = 9 + state_;
    bitmap->SetSize(GlyphWidth(), GlyphHeight());
    c->GetBrush()->SetColor(GetTransparentColor());
    c->FillRect(r);
    images->Draw(c, 0, 0, n, true);
    return;
  }
  if (UsingThemes()) {
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(r);
    static const TThemedButton base[] = {tbCheckBoxUncheckedNormal, tbCheckBoxCheckedNormal, tbCheckBoxMixedNormal};
    int offset = 0;  // normal, hot, pressed, disabled follow each other
    if (!GetEnabled())
      offset = 3;
    else if (pressedLook_)
      offset = 2;
    else if (mouseInside_)
      offset = 1;
    ThemeServices()->DrawElement(c->GetHandle(),
                                 ThemeServices()->GetElementDetails(static_cast<TThemedButton>(base[state_] + offset)), r);
    return;
  }
  if (GetHotTrack()) {
    TCheckGlyphStyle s;
    if (GetHotTrackColorType() == htctActual) {
      s.hotColor = GetHotTrackColor();
      s.hotStartColor = AlphaBlendColors(clWhite, GetHotTrackColor(), 190);
    } else {
      s.hotStartColor = OppositeHueColor(GetHotTrackColor(), 180);
      s.hotColor = DarkenColor(s.hotStartColor, 30);
    }
    s.readOnlyColor = GetReadOnlyColor();
    s.readOnlyColorOnFocus = GetReadOnlyColorOnFocus();
    s.readOnly = GetReadOnly();
    s.disabledColor = GetDisabledColor();
    s.focusColor = GetFocusColor();
    s.fillColor = GetFillColor();
    s.markColor = GetHighlightColor();
    s.frameColor = GetFrameColor();
    s.hotTrackStyle = GetHotTrackStyle();
    s.focused = Focused();
    const TCheckDrawState ds = !GetEnabled() ? cdsDisabled : pressedLook_ ? cdsDown : mouseInside_ ? cdsHot : cdsNormal;
    PaintCheckGlyph(c, r, state_, s, ds);
    return;
  }
  UINT flags = DFCS_BUTTONCHECK;
  if (state_ == cbChecked) flags |= DFCS_CHECKED;
  if (state_ == cbGrayed) flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (pressedLook_) flags |= DFCS_PUSHED;
  if (!GetEnabled()) flags |= DFCS_INACTIVE;
  RECT fr = r;
  DrawFrameControl(c->GetHandle(), &fr, DFC_BUTTON, flags);
}

void TRzCustomCheckBox::KeyDown(Word& key, TShiftState shift) {
  TRzCustomGlyphButton::KeyDown(key, shift);
  if (GetReadOnly()) return;
  if (key == VK_ESCAPE) {
    spaceDown_ = false;
    pressedLook_ = false;
    RepaintButton();
  } else if (key == VK_SPACE) {
    spaceDown_ = true;
    pressedLook_ = true;
    RepaintButton();
  }
}

void TRzCustomCheckBox::KeyUp(Word& key, TShiftState shift) {
  TRzCustomGlyphButton::KeyUp(key, shift);
  if (GetReadOnly() || key != VK_SPACE) return;
  pressedLook_ = false;
  if (spaceDown_) ChangeState();
  // One press, one change: a later Space released here without being pressed here (the
  // focus arrived while it was held) must not toggle the box again.
  spaceDown_ = false;
  RepaintButton();
}

void TRzCustomCheckBox::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<Word>(m.WParam), GetCaption()) && CanFocus()) {
    if (HandleAllocated()) ::SetFocus(GetHandle());
    if (Focused() && !GetReadOnly()) {
      ChangeState();
      Repaint();
    }
    m.Result = 1;
    return;
  }
  TRzCustomGlyphButton::CMDialogChar(m);
}

void TRzCustomCheckBox::CMExit(TMessage& m) {
  TRzCustomGlyphButton::CMExit(m);
  pressedLook_ = false;
  Repaint();
}

TAlignment TRzCustomCheckBox::GetControlsAlignment() const {
  return GetBiDiMode() != bdLeftToRight && GetAlignment() == taRightJustify ? taLeftJustify : taRightJustify;
}

void TRzCustomCheckBox::Dispatch(TMessage& m) {
  if (m.Msg == BM_GETCHECK) {
    m.Result = state_;
    return;
  }
  TRzCustomGlyphButton::Dispatch(m);
}

}  // namespace widgets

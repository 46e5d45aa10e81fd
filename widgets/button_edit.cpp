#include "widgets/button_edit.h"

#include <array>

#include "platform/ui/controls/menus.h"
#include "platform/ui/window/themes.h"
#include "widgets/glyph_routines.h"

namespace widgets {

TBitmap* ButtonKindGlyph(TButtonKind kind) {
  static std::array<std::unique_ptr<TBitmap>, bkSearch + 1> glyphs;
  auto& g = glyphs[kind];
  if (g) return g.get();
  g = std::make_unique<TBitmap>();
  if (kind == bkCustomKind) return g.get();
  g->SetSize(20, 10);
  TCanvas* c = g->GetCanvas();
  c->GetBrush()->SetColor(clOlive);
  c->FillRect(TRect{0, 0, 20, 10});
  for (int cell = 0; cell < 2; ++cell) {
    const TColor ink = cell == 0 ? clBlack : clGray;
    const int x = cell * 10;
    switch (kind) {
      case bkDropDown:
        PaintDropDownArrow(c, TRect{x, 0, x + 10, 10}, arClassic, cell == 0);
        break;
      case bkAccept:
        c->GetPen()->SetColor(cell == 0 ? clGreen : clGray);
        c->MoveTo(x + 2, 5);
        c->LineTo(x + 4, 7);
        c->LineTo(x + 8, 2);
        break;
      case bkReject:
        c->GetPen()->SetColor(cell == 0 ? clMaroon : clGray);
        c->MoveTo(x + 2, 2);
        c->LineTo(x + 8, 8);
        c->MoveTo(x + 7, 2);
        c->LineTo(x + 1, 8);
        break;
      case bkCalendar:  // a sheet with a dark header and a marked day
        c->GetPen()->SetColor(ink);
        c->GetBrush()->SetColor(clWhite);
        c->Rectangle(x + 1, 1, x + 9, 9);
        c->GetBrush()->SetColor(cell == 0 ? clMaroon : clGray);
        c->FillRect(TRect{x + 1, 1, x + 9, 3});
        c->SetPixel(x + 5, 6, ink);
        break;
      case bkFolder:  // a folder with its tab
        c->GetPen()->SetColor(ink);
        c->GetBrush()->SetColor(cell == 0 ? clYellow : clSilver);
        c->Rectangle(x + 1, 3, x + 9, 9);
        c->MoveTo(x + 1, 3);
        c->LineTo(x + 2, 2);
        c->LineTo(x + 5, 2);
        c->LineTo(x + 6, 3);
        break;
      case bkFind:  // binoculars: two lenses on a bridge
        c->GetPen()->SetColor(ink);
        c->GetBrush()->SetColor(ink);
        c->Ellipse(x + 1, 4, x + 5, 8);
        c->Ellipse(x + 5, 4, x + 9, 8);
        c->FillRect(TRect{x + 2, 2, x + 4, 5});
        c->FillRect(TRect{x + 6, 2, x + 8, 5});
        break;
      case bkSearch:  // a magnifying glass
        c->GetPen()->SetColor(ink);
        c->GetBrush()->SetColor(clWhite);
        c->Ellipse(x + 1, 1, x + 7, 7);
        c->MoveTo(x + 6, 6);
        c->LineTo(x + 9, 9);
        break;
      default:  // the lookup ellipsis
        for (int dot = 0; dot < 3; ++dot) {
          c->SetPixel(x + 2 + dot * 3, 7, ink);
          c->SetPixel(x + 3 + dot * 3, 7, ink);
        }
        break;
    }
  }
  return g.get();
}

// ---- TRzButtonPair ------------------------------------------------------------------------

TRzButtonPair::TRzButtonPair(TComponent* owner) : TWinControl(owner) {
  SetControlStyle(GetControlStyle() & ~(csAcceptsControls | csSetCaption));
  SetBounds(0, 0, 34, 21);
  alt_ = CreateButton();
  main_ = CreateButton();
  main_->SetVisible(true);
  ArrangeButtons();
}

TRzControlButton* TRzButtonPair::CreateButton() {
  // A part of the pair, never a control of its own for a designer to show.
  auto* b = new TRzControlButton(this);
  b->SetControlStyle(b->GetControlStyle() | csNoDesignVisible);
  b->SetParent(this);
  b->SetVisible(false);
  b->SetWidth(ThemeServices()->ThemesEnabled() ? 15 : 17);
  b->OnClick = [this](TObject* sender) { ButtonClicked(sender); };
  b->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y) {
    ButtonMouseDown(sender, button, shift, x, y);
  };
  return b;
}

void TRzButtonPair::ButtonClicked(TObject* sender) {
  if (sender == alt_) {
    if (OnAltBtnClick) OnAltBtnClick(this);
  } else if (OnButtonClick) {
    OnButtonClick(this);
  }
}

void TRzButtonPair::ButtonMouseDown(TObject*, TMouseButton button, TShiftState, Integer, Integer) {
  if (button != mbLeft) return;
  // A focus handler that sends the focus elsewhere (a validation that refuses to let go)
  // must not see the button act as well.
  TWinControl* target = nullptr;
  if (focusControl_ != nullptr && focusControl_->GetTabStop() && focusControl_->CanFocus() &&
      !focusControl_->Focused())
    target = focusControl_;
  else if (GetTabStop() && CanFocus() && !Focused())
    target = this;
  if (target == nullptr) return;
  target->SetFocus();
  if (!target->Focused()) Abort();
}

void TRzButtonPair::SetFocusControl(TWinControl* v) {
  if (focusControl_ == v) return;
  if (focusControl_ != nullptr) focusControl_->RemoveFreeNotification(this);
  focusControl_ = v;
  if (v != nullptr) v->FreeNotification(this);
}

void TRzButtonPair::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TRzButtonPair::CMColorChanged(TMessage& m) {
  TWinControl::CMColorChanged(m);
  if (alt_ != nullptr) alt_->SetColor(GetColor());
  if (main_ != nullptr) main_->SetColor(GetColor());
}

void TRzButtonPair::SetFlat(bool v) {
  flat_ = v;
  alt_->SetFlat(v);
  main_->SetFlat(v);
}

void TRzButtonPair::SetEnabled(bool v) {
  TWinControl::SetEnabled(v);
  if (alt_ != nullptr) alt_->SetEnabled(v);
  if (main_ != nullptr) main_->SetEnabled(v);
}

void TRzButtonPair::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TWinControl::SetBounds(left, top, width, height);
  ArrangeButtons();
}

void TRzButtonPair::ArrangeButtons() {
  if (main_ == nullptr || (ComponentState() & csLoading)) return;
  const Integer h = GetHeight() - 1;
  Integer x = 0;
  if (main_->GetVisible()) {
    main_->SetBounds(0, 0, main_->GetWidth(), h);
    x = main_->GetWidth();
  }
  if (alt_->GetVisible()) alt_->SetBounds(x, 0, alt_->GetWidth(), h);
}

// ---- TRzCustomButtonEdit ------------------------------------------------------------------

TRzCustomButtonEdit::TRzCustomButtonEdit(TComponent* owner) : TRzEdit(owner) {
  SetWidth(121);
  pair_ = new TRzButtonPair(this);
  pair_->SetParent(this);
  pair_->SetFocusControl(this);
  pair_->OnButtonClick = [this](TObject*) { ButtonClick(); };
  pair_->OnAltBtnClick = [this](TObject*) { AltBtnClick(); };
  for (int i = 1; i <= 2; ++i) {
    GetButton(i)->SetGlyph(ButtonKindGlyph(bkLookup));
    GetButton(i)->SetNumGlyphs(2);
  }
  ArrangeButtons();
}

void TRzCustomButtonEdit::SetButtonKind(int index, TButtonKind v) {
  kinds_[index - 1] = v;
  if (v == bkCustomKind || (ComponentState() & csLoading)) return;
  GetButton(index)->SetGlyph(ButtonKindGlyph(v));
  GetButton(index)->SetNumGlyphs(2);
}

void TRzCustomButtonEdit::SetButtonGlyph(int index, TBitmap* v) {
  GetButton(index)->SetGlyph(v);
  kinds_[index - 1] = bkCustomKind;
}

void TRzCustomButtonEdit::AltBtnClick() {
  if (OnAltBtnClick) OnAltBtnClick(this);
}

void TRzCustomButtonEdit::ButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

void TRzCustomButtonEdit::SetFlatButtons(bool v) {
  TRzEdit::SetFlatButtons(v);
  pair_->SetFlat(v);
  ArrangeButtons();
}

void TRzCustomButtonEdit::RefreshHotFrame(bool mouseOver, bool value) {
  TRzEdit::RefreshHotFrame(mouseOver, value);
  if (!GetFlatButtons()) return;
  const bool hot = value || Focused();
  if (ThemeServices()->ThemesEnabled()) {
    pair_->SetFlat(!hot);
    pair_->SetColor(GetColor());
  } else {
    pair_->SetColor(hot ? flatButtonColor_ : GetColor());
  }
}

void TRzCustomButtonEdit::SetButtonVisible(int index, bool v) {
  GetButton(index)->SetVisible(v);
  ArrangeButtons();
}

void TRzCustomButtonEdit::SetButtonWidth(int index, Integer v) {
  GetButton(index)->SetWidth(v);
  ArrangeButtons();
}

void TRzCustomButtonEdit::SetHideButtonsOnReadOnly(bool v) {
  if (hideButtonsOnReadOnly_ == v) return;
  hideButtonsOnReadOnly_ = v;
  ReadOnlyChanged();
}

void TRzCustomButtonEdit::ReadOnlyChanged() {
  TRzEdit::ReadOnlyChanged();
  if (pair_ == nullptr) return;
  pair_->SetVisible(!(hideButtonsOnReadOnly_ && GetReadOnly()));
  ArrangeButtons();
}

void TRzCustomButtonEdit::DoEnter() {
  SetEditMargins();
  TRzEdit::DoEnter();
}

void TRzCustomButtonEdit::DoExit() {
  TRzEdit::DoExit();
  SetEditMargins();
}

void TRzCustomButtonEdit::ArrangeButtons() {
  if (pair_ == nullptr || (ComponentState() & csLoading)) return;
  const Integer minimum = MinimumFontHeight(GetFont());
  if (GetHeight() < minimum) {
    SetHeight(minimum);
    return;
  }
  Integer width = 0;
  for (int i = 1; i <= 2; ++i)
    if (GetButton(i)->GetVisible()) width += GetButton(i)->GetWidth();
  Integer x = 0, y = 0;
  if (GetBiDiMode() == bdLeftToRight) {
    const bool framed = GetFrameVisible() || GetCtl3D();
    x = GetWidth() - width - (framed ? 4 : 1);
    y = framed ? 0 : 1;
  }
  pair_->SetBounds(x, y, width, GetHeight() - 3);
  SetEditMargins();
  Invalidate();
}

void TRzCustomButtonEdit::SetEditMargins() {
  if (!HandleAllocated()) return;
  const Integer margin = pair_->GetVisible() ? pair_->GetWidth() + 2 : 0;
  const bool rtl = GetBiDiMode() != bdLeftToRight;
  SendMessage(GetHandle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
              rtl ? MAKELONG(margin, 0) : MAKELONG(0, margin));
}

void TRzCustomButtonEdit::GetEditRect(TRect& rect) {
  TRzEdit::GetEditRect(rect);
  if (!(GetReadOnly() && hideButtonsOnReadOnly_)) rect.right -= pair_->GetWidth() + 2;
}

void TRzCustomButtonEdit::Loaded() {
  TRzEdit::Loaded();
  for (int i = 1; i <= 2; ++i)
    if (kinds_[i - 1] != bkCustomKind) {
      GetButton(i)->SetGlyph(ButtonKindGlyph(kinds_[i - 1]));
      GetButton(i)->SetNumGlyphs(2);
    }
  pair_->ArrangeButtons();
  ArrangeButtons();
}

void TRzCustomButtonEdit::DefineProperties(TFiler& filer) {
  TRzEdit::DefineProperties(filer);
  filer.DefineProperty("ButtonShortCutText", [this](TReader& r) { SetButtonShortCut(2, TextToShortCut(r.ReadString())); },
                       nullptr, false);
  filer.DefineProperty("AltBtnShortCutText", [this](TReader& r) { SetButtonShortCut(1, TextToShortCut(r.ReadString())); },
                       nullptr, false);
  filer.DefineProperty("FlatButtonParentColor", TRzOldPropReader::SkipBoolean, nullptr, false);
}

void TRzCustomButtonEdit::Dispatch(TMessage& m) {
  if ((m.Msg == WM_PASTE || m.Msg == WM_CUT) && (!allowKeyEdit_ || GetReadOnly())) return;
  TRzEdit::Dispatch(m);
  // The buttons sit on the side the text reads towards.
  if (m.Msg == CM_BIDIMODECHANGED) ArrangeButtons();
}

void TRzCustomButtonEdit::CreateWnd() {
  TRzEdit::CreateWnd();
  SetEditMargins();
}

void TRzCustomButtonEdit::CMEnabledChanged(TMessage& m) {
  TRzEdit::CMEnabledChanged(m);
  if (pair_ == nullptr) return;
  pair_->SetEnabled(GetEnabled());
  if (GetFlatButtons()) pair_->SetColor(GetColor());
  SetEditMargins();
}

void TRzCustomButtonEdit::CMColorChanged(TMessage& m) {
  TRzEdit::CMColorChanged(m);
  if (pair_ == nullptr) return;
  pair_->SetColor(GetColor());
}

void TRzCustomButtonEdit::CMFontChanged(TMessage& m) {
  TRzEdit::CMFontChanged(m);
  if (pair_ == nullptr) return;
  SetEditMargins();
  pair_->SetEnabled(GetEnabled());
}

void TRzCustomButtonEdit::Resize() {
  TRzEdit::Resize();
  ArrangeButtons();
}

void TRzCustomButtonEdit::KeyDown(Word& key, TShiftState shift) {
  keyHandled_ = false;
  // Without AllowKeyEdit the text is chosen through the buttons only: Delete takes nothing.
  // Taken before the mask's own handling, which would otherwise already blank a masked text.
  if (!allowKeyEdit_ && key == VK_DELETE) {
    key = 0;
    InvalidKeyBeep();
    return;
  }
  TRzEdit::KeyDown(key, shift);
  if (key == 0) return;
  const TShortCut pressed = ShortCut(key, shift);
  // A button hidden with its pair (read-only) answers no shortcut either: the keys may not
  // reach what the mouse cannot.
  for (int i : {2, 1}) {  // the main button first when both have the key
    if (shortCuts_[i - 1] != 0 && pressed == shortCuts_[i - 1] && GetButton(i)->GetVisible() && pair_->GetVisible() &&
        GetButton(i)->GetEnabled()) {
      // The key goes on to the edit; only its character is kept back (KeyPress).
      keyHandled_ = true;
      GetButton(i)->Click();
      return;
    }
  }
}

void TRzCustomButtonEdit::KeyPress(char& key) {
  // Without AllowKeyEdit the text is chosen through the buttons only: neither a character
  // nor Backspace changes it. Both this and the character of a shortcut are taken before the
  // edit's own handling, as Delete is: a masked edit would otherwise already have typed the
  // character into its text.
  const bool handled = keyHandled_;
  keyHandled_ = false;
  if (!allowKeyEdit_ && (static_cast<unsigned char>(key) >= 32 || key == '\b')) {
    key = 0;
    InvalidKeyBeep();
    return;
  }
  if (handled) {
    key = 0;
    return;
  }
  TRzEdit::KeyPress(key);
}

}  // namespace widgets

#include "widgets/dialog_buttons.h"

#include "platform/rtl/arith.h"
#include "platform/ui/controls/actions.h"
#include "widgets/frame_routines.h"

namespace widgets {

TRzDialogButtons::TRzDialogButtons(TComponent* owner) : TRzCustomPanel(owner) {
  SetControlStyle(GetControlStyle() & ~csSetCaption);
  SetBounds(GetLeft(), GetTop(), GetWidth(), 36);
  SetAlign(alBottom);
  SetBorderOuter(fsNone);
  auto make = [this](const char* caption, TModalResult result) {
    auto* b = new TRzBitBtn(this);
    b->SetParent(this);
    b->SetBounds(0, 0, defaultWidth_, buttonHeight_);
    b->SetModalResult(result);
    b->SetCaption(caption);
    return b;
  };
  ok_ = make(btnmsg::SOKButton, mrOk);
  ok_->SetDefault(true);
  ok_->OnClick = [this](TObject*) { Clicked(ok_, OnClickOk); };
  cancel_ = make(btnmsg::SCancelButton, mrCancel);
  cancel_->SetCancel(true);
  cancel_->OnClick = [this](TObject*) { Clicked(cancel_, OnClickCancel); };
  help_ = make(btnmsg::SHelpButton, mrNone);
  help_->SetVisible(false);
  help_->OnClick = [this](TObject*) { Clicked(help_, OnClickHelp); };
  ArrangeButtons();
}

TRzBitBtn* TRzDialogButtons::Button(int index) const { return index == 1 ? ok_ : index == 2 ? cancel_ : help_; }

void TRzDialogButtons::Clicked(TRzBitBtn* button, const TNotifyEvent& event) {
  if (TBasicAction* action = button->GetAction()) action->Execute();
  if (event) event(this);
}

void TRzDialogButtons::SetShowButton(int index, bool v) {
  Button(index)->SetVisible(v);
  if (index == 2) ok_->SetCancel(!v);
  FitSize();
  ArrangeButtons();
}

void TRzDialogButtons::SetButtonWidth(int index, Integer v) {
  if (widths_[index - 1] == v) return;
  widths_[index - 1] = v;
  FitSize();
  ArrangeButtons();
  Invalidate();
}

void TRzDialogButtons::SetButtonColor(TColor v) {
  ForEach([v](TRzBitBtn* b) { b->SetColor(v); });
}
void TRzDialogButtons::SetButtonFrameColor(TColor v) {
  ForEach([v](TRzBitBtn* b) { b->SetFrameColor(v); });
}
void TRzDialogButtons::SetHotTrack(bool v) {
  ForEach([v](TRzBitBtn* b) { b->SetHotTrack(v); });
}
void TRzDialogButtons::SetHighlightColor(TColor v) {
  ForEach([v](TRzBitBtn* b) { b->SetHighlightColor(v); });
}
void TRzDialogButtons::SetHotTrackColor(TColor v) {
  ForEach([v](TRzBitBtn* b) { b->SetHotTrackColor(v); });
}
void TRzDialogButtons::SetHotTrackColorType(TRzHotTrackColorType v) {
  ForEach([v](TRzBitBtn* b) { b->SetHotTrackColorType(v); });
}

void TRzDialogButtons::SetShowGlyphs(bool v) {
  if (showGlyphs_ == v) return;
  showGlyphs_ = v;
  // A Linux program carries no bitmap resources to load: the buttons take the drawn glyphs
  // of their kinds, 32 x 16 with the normal and the disabled image side by side.
  const TBitBtnKind kinds[] = {bkOK, bkCancel, bkHelp};
  int i = 0;
  ForEach([&](TRzBitBtn* b) {
    if (v) {
      b->SetGlyph(KindGlyph(kinds[i]));
    } else {
      TBitmap empty;
      b->SetGlyph(&empty);
    }
    ++i;
  });
  Invalidate();
}

void TRzDialogButtons::SetButtonsAlign(TAlign v) {
  if (v == GetAlign()) return;
  SetAlign(v);
  FitSize();
  ArrangeButtons();
  Invalidate();
}

void TRzDialogButtons::FitSize() {
  const TAlign a = GetAlign();
  if (a == alTop || a == alBottom) {
    SetHeight(buttonHeight_ + 11);
  } else if (a == alLeft || a == alRight) {
    Integer widest = 0;
    for (int i = 1; i <= 3; ++i)
      if (Button(i)->GetVisible()) widest = std::max(widest, widths_[i - 1]);
    SetWidth(widest + 12);
  }
}

void TRzDialogButtons::ArrangeButtons() {
  if (help_ == nullptr) return;  // resized while the constructor makes the buttons
  const Integer h = buttonHeight_;
  const bool okVis = ok_->GetVisible(), cancelVis = cancel_->GetVisible(), helpVis = help_->GetVisible();
  const Integer wOk = widths_[0], wCancel = widths_[1], wHelp = widths_[2];
  const TAlign a = GetAlign();
  Integer xOk, xCancel, xHelp, yOk = 6, yCancel = 6, yHelp = 6;
  if (a == alLeft || a == alRight || a == alCustom) {
    xOk = xCancel = xHelp = 6;
    yOk = 8;
    yCancel = 8 + (okVis ? h + 8 : 0);
    yHelp = 8 + ((okVis ? 1 : 0) + (cancelVis ? 1 : 0)) * (h + 8);
  } else if (GetBiDiMode() != bdLeftToRight) {
    xHelp = 8;
    xCancel = 8 + (helpVis ? wHelp + 8 : 0);
    xOk = 8 + (cancelVis ? wCancel + 8 : 0) + (helpVis ? wHelp + 8 : 0);
  } else {
    const Integer w = GetWidth();
    xHelp = w - wHelp - 8;
    xCancel = w - wCancel - 8 - (helpVis ? wHelp + 8 : 0);
    xOk = w - wOk - 8 - (cancelVis ? wCancel + 8 : 0) - (helpVis ? wHelp + 8 : 0);
  }
  auto place = [](TRzBitBtn* b, bool visible, Integer x, Integer y, Integer w, Integer height) {
    if (visible)
      b->SetBounds(x, y, w, height);
    else
      b->SetBounds(0, 0, 0, 0);
  };
  place(ok_, okVis, xOk, yOk, wOk, h);
  place(cancel_, cancelVis, xCancel, yCancel, wCancel, h);
  place(help_, helpVis, xHelp, yHelp, wHelp, h);
}

void TRzDialogButtons::Loaded() {
  TRzCustomPanel::Loaded();
  ArrangeButtons();
}

void TRzDialogButtons::Resize() {
  TRzCustomPanel::Resize();
  ArrangeButtons();
}

void TRzDialogButtons::ChangeScale(Integer m, Integer d) {
  TRzCustomPanel::ChangeScale(m, d);
  buttonHeight_ = MulDiv(buttonHeight_, m, d);
  defaultWidth_ = MulDiv(defaultWidth_, m, d);
  for (Integer& w : widths_) w = MulDiv(w, m, d);
  ArrangeButtons();
}

void TRzDialogButtons::Paint() {
  TRzCustomPanel::Paint();
  if (!showDivider_) return;
  TSides side = 0;
  switch (GetAlign()) {
    case alTop: side = sdBottom; break;
    case alLeft: side = sdRight; break;
    case alRight: side = sdLeft; break;
    case alCustom: return;
    default: side = sdTop; break;
  }
  PaintFrameStyle(GetCanvas(), GetClientRect(), fsGroove, side);
}

void TRzDialogButtons::DefineProperties(TFiler& filer) {
  TRzCustomPanel::DefineProperties(filer);
  filer.DefineProperty("FrameFlat", [this](TReader& r) { SetHotTrack(r.ReadBoolean()); }, nullptr, false);
}

}  // namespace widgets

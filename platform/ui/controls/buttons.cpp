#include "platform/ui/controls/buttons.h"

#include <algorithm>

#include "platform/classes/class_registry.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"


namespace {
// The canvas's DC with its font (and brush and pen) selected, for raw text calls.
HDC FontDC(TCanvas* canvas) {
  canvas->RequiredState(csHandleValid | csFontValid | csBrushValid | csPenValid);
  return canvas->GetHandle();
}
}  // namespace

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

bool IsAccel(Word key, const AnsiString& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsLead(c)) {
      ++i;  // a double-byte character is never an accelerator
      continue;
    }
    if (c != '&') continue;
    if (i + 1 >= text.size()) return false;
    if (text[i + 1] == '&') {
      ++i;  // "&&" is a literal ampersand
      continue;
    }
    if (IsLead(static_cast<unsigned char>(text[i + 1]))) return false;
    return key < 0x80 && UpperAscii(text[i + 1]) == UpperAscii(static_cast<char>(key));
  }
  return false;
}

// ---- TButtonControl ---------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

void TButtonControl::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  RecreateWnd();
}

void TButtonControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  RegisterButtonWindowClass();
  CreateSubClass(params, "BUTTON");
  if (wordWrap_) params.Style |= BS_MULTILINE;
}

void TButtonControl::ActionChange(TObject* sender, bool checkDefaults) {
  TWinControl::ActionChange(sender, checkDefaults);
  if (auto* action = dynamic_cast<TCustomAction*>(sender)) {
    if (!checkDefaults || !GetChecked()) SetChecked(action->GetChecked());
  }
}

void TButtonControl::WndProc(TMessage& m) {
  // A press on an unfocused button focuses it first; that focusing is no click of its own.
  if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && !(ComponentState() & csDesigning) && HandleAllocated() &&
      !Focused()) {
    ClicksDisabled = true;
    ::SetFocus(GetHandle());
    ClicksDisabled = false;
    if (!Focused()) return;
  }
  TWinControl::WndProc(m);
}

// ---- TButton ----------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  SetControlStyle(csSetCaption | csDoubleClicks);
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetColor(clBtnFace);
  SetParentColor(false);
}

void TButton::Click() {
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::SetDefault(bool value) {
  if (default_ == value) return;
  default_ = value;
  if (!HandleAllocated()) return;
  // Every button of the form works out again which one is drawn as the default.
  if (TCustomForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->GetActiveControl()));
}

void TButton::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateWnd() {
  TButtonControl::CreateWnd();
  active_ = default_;
}

void TButton::SetButtonStyle(bool isDefault) {
  if (!HandleAllocated()) return;
  const WPARAM style = isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if ((GetWindowLongPtr(GetHandle(), GWL_STYLE) & BS_TYPEMASK) != static_cast<LONG_PTR>(style))
    SendMessage(GetHandle(), BM_SETSTYLE, style, 1);
}

void TButton::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    if (HIWORD(m.WParam) == BN_CLICKED) Click();
    m.Result = 0;
    return;
  }
  TButtonControl::Dispatch(m);
}

void TButton::CMDialogKey(TMessage& m) {
  if (((m.WParam == VK_RETURN && active_) || (m.WParam == VK_ESCAPE && cancel_)) && KeyDataToShiftState(m.LParam) == 0 &&
      CanFocus()) {
    Click();
    m.Result = 1;
    return;
  }
  TButtonControl::CMDialogKey(m);
}

void TButton::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<Word>(m.WParam), GetCaption()) && CanFocus()) {
    Click();
    m.Result = 1;
    return;
  }
  TButtonControl::CMDialogChar(m);
}

void TButton::CMFocusChanged(TMessage& m) {
  auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
  if (dynamic_cast<TButton*>(sender) != nullptr)
    active_ = sender == this;
  else
    active_ = default_;
  SetButtonStyle(active_);
  TButtonControl::CMFocusChanged(m);
}

// ---- TCustomCheckBox --------------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
  SetControlStyle(csSetCaption | csDoubleClicks);
}

void TCustomCheckBox::SetState(TCheckBoxState value) {
  if (state_ == value) return;
  state_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0);
  if (!ClicksDisabled) Click();
}

void TCustomCheckBox::SetAlignment(TLeftRight value) {
  if (alignment_ == value) return;
  alignment_ = value;
  RecreateWnd();
}

void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  params.Style |= BS_3STATE;
  if (alignment_ == taLeftJustify) params.Style |= BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessage(GetHandle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0);
}

void TCustomCheckBox::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    if (HIWORD(m.WParam) == BN_CLICKED && !ClicksDisabled) Toggle();
    m.Result = 0;
    return;
  }
  TButtonControl::Dispatch(m);
}

void TCustomCheckBox::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<Word>(m.WParam), GetCaption()) && CanFocus()) {
    SetFocus();
    if (Focused()) Toggle();
    m.Result = 1;
    return;
  }
  TButtonControl::CMDialogChar(m);
}

// ---- TRadioButton -----------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 113, 17);
  SetControlStyle(csSetCaption | csDoubleClicks);
}

void TRadioButton::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  SetTabStop(value);
  if (HandleAllocated()) SendMessage(GetHandle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  if (value) {
    if (TWinControl* parent = GetParent()) {
      for (Integer i = 0; i < parent->ControlCount(); ++i) {
        auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
        if (sibling != nullptr && sibling != this) sibling->SetChecked(false);
      }
    }
    if (!ClicksDisabled) Click();
  }
}

void TRadioButton::SetAlignment(TLeftRight value) {
  if (alignment_ == value) return;
  alignment_ = value;
  RecreateWnd();
}

void TRadioButton::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  params.Style |= BS_RADIOBUTTON;
  if (alignment_ == taLeftJustify) params.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessage(GetHandle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    switch (HIWORD(m.WParam)) {
      case BN_CLICKED: SetChecked(true); break;
      case BN_DOUBLECLICKED: DblClick(); break;
      default: break;
    }
    m.Result = 0;
    return;
  }
  TButtonControl::Dispatch(m);
}

void TRadioButton::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<Word>(m.WParam), GetCaption()) && CanFocus()) {
    SetFocus();
    if (Focused()) SetChecked(true);
    m.Result = 1;
    return;
  }
  TButtonControl::CMDialogChar(m);
}

// ---- Glyph and caption layout -----------------------------------------------------------

TButtonGlyphLayout CalcButtonLayout(const TRect& client, TPoint glyphSize, TPoint captionSize, TButtonLayout layout,
                                    Integer margin, Integer spacing) {
  const TPoint size{client.right - client.left, client.bottom - client.top};
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  TPoint glyph{(size.x - glyphSize.x + 1) / 2, (size.y - glyphSize.y + 1) / 2};
  TPoint text{(size.x - captionSize.x + 1) / 2, (size.y - captionSize.y + 1) / 2};
  if (captionSize.x == 0 || glyphSize.x == 0) spacing = 0;
  if (margin == -1) {
    if (spacing == -1) {
      const Integer total = horizontal ? glyphSize.x + captionSize.x : glyphSize.y + captionSize.y;
      margin = ((horizontal ? size.x : size.y) - total) / 3;
      spacing = margin;
    } else {
      const Integer total = horizontal ? glyphSize.x + spacing + captionSize.x : glyphSize.y + spacing + captionSize.y;
      margin = ((horizontal ? size.x : size.y) - total + 1) / 2;
    }
  } else if (spacing == -1) {
    const Integer rest = horizontal ? size.x - (margin + glyphSize.x) : size.y - (margin + glyphSize.y);
    spacing = (rest - (horizontal ? captionSize.x : captionSize.y)) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      glyph.x = margin;
      text.x = glyph.x + glyphSize.x + spacing;
      break;
    case blGlyphRight:
      glyph.x = size.x - margin - glyphSize.x;
      text.x = glyph.x - spacing - captionSize.x;
      break;
    case blGlyphTop:
      glyph.y = margin;
      text.y = glyph.y + glyphSize.y + spacing;
      break;
    case blGlyphBottom:
      glyph.y = size.y - margin - glyphSize.y;
      text.y = glyph.y - spacing - captionSize.y;
      break;
  }
  TButtonGlyphLayout out;
  if (glyphSize.x > 0 && glyphSize.y > 0)
    out.GlyphRect = Bounds(client.left + glyph.x, client.top + glyph.y, glyphSize.x, glyphSize.y);
  if (captionSize.x > 0 && captionSize.y > 0)
    out.CaptionRect = Bounds(client.left + text.x, client.top + text.y, captionSize.x, captionSize.y);
  return out;
}

namespace {

// Draws the glyph cell index (clamped to the cells there are) at r with its bottom-left
// colour transparent.
void DrawGlyphCell(TCanvas* canvas, TBitmap* glyph, Integer numGlyphs, Integer index, const TRect& r) {
  if (glyph == nullptr || glyph->GetEmpty() || r.right <= r.left) return;
  numGlyphs = std::clamp<Integer>(numGlyphs, 1, 4);
  const Integer cell = glyph->GetWidth() / numGlyphs;
  if (cell <= 0) return;
  if (index >= numGlyphs) index = 0;
  HDC src = glyph->GetCanvas()->GetHandle();
  const COLORREF transparent = ::GetPixel(src, index * cell, glyph->GetHeight() - 1);
  TransparentBlt(canvas->GetHandle(), r.left, r.top, cell, glyph->GetHeight(), src, index * cell, 0, cell,
                 glyph->GetHeight(), transparent);
}

void DrawCaption(TCanvas* canvas, const AnsiString& caption, const TRect& r, bool enabled) {
  if (caption.empty()) return;
  HDC dc = FontDC(canvas);
  SetBkMode(dc, TRANSPARENT);
  TRect box = r;
  const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (!enabled) {
    TRect shifted = box;
    OffsetRect(&shifted, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &shifted, flags);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(dc, ColorToRGB(canvas->GetFont()->GetColor()));
  }
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &box, flags);
}

TPoint CaptionSize(TCanvas* canvas, const AnsiString& caption) {
  if (caption.empty()) return Point(0, 0);
  TRect r = Rect(0, 0, 0, 0);
  DrawText(FontDC(canvas), caption.c_str(), static_cast<int>(caption.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  return Point(r.right - r.left, r.bottom - r.top);
}

TPoint GlyphSize(TBitmap* glyph, Integer numGlyphs) {
  if (glyph == nullptr || glyph->GetEmpty()) return Point(0, 0);
  return Point(glyph->GetWidth() / std::clamp<Integer>(numGlyphs, 1, 4), glyph->GetHeight());
}

}  // namespace

// ---- TSpeedButton -----------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), glyph_(std::make_unique<TBitmap>()) {
  SetBounds(0, 0, 23, 22);
  SetControlStyle(csCaptureMouse | csDoubleClicks);
  SetParentFont(true);
  SetColor(clBtnFace);
  glyph_->OnChange = [this](TObject* s) { GlyphChanged(s); };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::GlyphChanged(TObject*) {
  if (!glyph_->GetEmpty() && glyph_->GetHeight() > 0 && glyph_->GetWidth() % glyph_->GetHeight() == 0) {
    const Integer n = glyph_->GetWidth() / glyph_->GetHeight();
    if (n >= 1 && n <= 4) numGlyphs_ = n;
  }
  Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* value) {
  if (value == nullptr) {
    glyph_->SetSize(0, 0);
    Invalidate();
    return;
  }
  glyph_->Assign(value);
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs value) {
  value = std::clamp<TNumGlyphs>(value, 1, 4);
  if (value == numGlyphs_) return;
  numGlyphs_ = value;
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool value) {
  if (allowAllUp_ == value) return;
  allowAllUp_ = value;
  UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(Integer value) {
  if (groupIndex_ == value) return;
  groupIndex_ = value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  if (down_ && !allowAllUp_) return;  // the group keeps one button down
  down_ = value;
  if (value) {
    if (state_ == bsUp) Invalidate();
    state_ = bsExclusive;
  } else {
    state_ = bsUp;
    Repaint();
  }
  if (value) UpdateExclusive();
}

void TSpeedButton::SetFlat(bool value) {
  if (flat_ == value) return;
  flat_ = value;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
  if (layout_ == value) return;
  layout_ = value;
  Invalidate();
}

void TSpeedButton::SetMargin(Integer value) {
  if (value == margin_ || value < -1) return;
  margin_ = value;
  Invalidate();
}

void TSpeedButton::SetSpacing(Integer value) {
  if (value == spacing_) return;
  spacing_ = value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  SetControlStyle(value ? GetControlStyle() & ~static_cast<TControlStyle>(csOpaque) : GetControlStyle() | csOpaque);
  Invalidate();
}

void TSpeedButton::UpdateExclusive() {
  if (groupIndex_ == 0 || GetParent() == nullptr) return;
  TMessage m;
  m.Msg = CM_BUTTONPRESSED;
  m.WParam = static_cast<WPARAM>(groupIndex_);
  m.LParam = reinterpret_cast<LPARAM>(this);
  TWinControl* parent = GetParent();
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c != this) c->Perform(m.Msg, m.WParam, m.LParam);
  }
}

void TSpeedButton::CMButtonPressed(TMessage& m) {
  if (static_cast<Integer>(m.WParam) != groupIndex_) return;
  auto* sender = reinterpret_cast<TSpeedButton*>(m.LParam);
  if (sender == this) return;
  if (sender->GetDown() && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  allowAllUp_ = sender->GetAllowAllUp();
}

void TSpeedButton::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<Word>(m.WParam), GetCaption()) && GetEnabled() && GetVisible() && GetParent() != nullptr &&
      GetParent()->GetShowing()) {
    Click();
    m.Result = 1;
  }
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button == mbLeft && GetEnabled()) {
    if (!down_) {
      state_ = bsDown;
      Invalidate();
    }
    dragging_ = true;
  }
}

void TSpeedButton::MouseMove(TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  TButtonState next = bsUp;
  if (x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight())
    next = down_ ? bsExclusive : bsDown;
  else if (down_)
    next = bsExclusive;
  if (next != state_) {
    state_ = next;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!dragging_) return;
  dragging_ = false;
  const bool doClick = x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight();
  if (groupIndex_ == 0) {
    state_ = bsUp;
    mouseInControl_ = doClick && mouseInControl_;
    Invalidate();
  } else if (doClick) {
    SetDown(!down_);
    if (down_) Repaint();
  } else {
    state_ = down_ ? bsExclusive : bsUp;
    Invalidate();
  }
  if (doClick) Click();
}

void TSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_BUTTONPRESSED: CMButtonPressed(m); return;
    case CM_DIALOGCHAR: CMDialogChar(m); return;
    default: TGraphicControl::Dispatch(m); return;
  }
}

void TSpeedButton::CMMouseEnter(TMessage& m) {
  TGraphicControl::CMMouseEnter(m);
  if (!mouseInControl_ && GetEnabled()) {
    mouseInControl_ = true;
    if (flat_) Invalidate();
  }
}

void TSpeedButton::CMMouseLeave(TMessage& m) {
  TGraphicControl::CMMouseLeave(m);
  if (mouseInControl_) {
    mouseInControl_ = false;
    if (flat_) Invalidate();
  }
}

void TSpeedButton::CMEnabledChanged(TMessage& m) {
  TGraphicControl::CMEnabledChanged(m);
  if (!GetEnabled()) {
    state_ = bsDisabled;
    dragging_ = false;
    mouseInControl_ = false;
  } else if (state_ == bsDisabled) {
    state_ = down_ ? bsExclusive : bsUp;
  }
  Invalidate();
}

void TSpeedButton::CMTextChanged(TMessage& m) {
  TGraphicControl::CMTextChanged(m);
  Invalidate();
}

void TSpeedButton::DrawGlyph(TCanvas* canvas, const TRect& r, TButtonState state) {
  DrawGlyphCell(canvas, glyph_.get(), numGlyphs_, static_cast<Integer>(state), r);
}

void TSpeedButton::Paint() {
  if (!GetEnabled()) {
    state_ = bsDisabled;
    dragging_ = false;
  } else if (state_ == bsDisabled) {
    state_ = down_ ? bsExclusive : bsUp;
  }
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(GetFont());
  HDC dc = FontDC(canvas);
  TRect r = Rect(0, 0, GetWidth(), GetHeight());
  const bool pressed = state_ == bsDown || state_ == bsExclusive;
  const bool hot = PaintsHot();
  if (!flat_) {
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pressed ? DFCS_PUSHED : 0));
  } else {
    if (!transparent_) {
      canvas->GetBrush()->SetColor(GetColor());
      canvas->FillRect(r);
    }
    if (hot || pressed) {
      TRect edge = r;
      DrawEdge(dc, &edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    InflateRect(&r, -1, -1);
  }
  // A button held down in a group shows a dithered face unless the mouse is over it.
  if (state_ == bsExclusive && (!flat_ || !hot)) {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    for (Integer y = r.top; y < r.bottom; ++y)
      for (Integer x = r.left + ((y + r.left) & 1); x < r.right; x += 2) ::SetPixelV(dc, x, y, light);
  }
  if (pressed) OffsetRect(&r, 1, 1);
  const AnsiString caption = GetCaption();
  const TButtonGlyphLayout lay =
      CalcButtonLayout(r, GlyphSize(glyph_.get(), numGlyphs_), CaptionSize(canvas, caption), layout_, margin_, spacing_);
  DrawGlyph(canvas, lay.GlyphRect, state_);
  DrawCaption(canvas, caption, lay.CaptionRect, state_ != bsDisabled);
}

// ---- TBitBtn ----------------------------------------------------------------------------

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
    case bkAbort: return {btnmsg::SAbortButton, mrAbort, false, true};
    case bkRetry: return {btnmsg::SRetryButton, mrRetry, false, false};
    case bkIgnore: return {btnmsg::SIgnoreButton, mrIgnore, false, false};
    case bkAll: return {btnmsg::SAllButton, mrAll, true, false};
    case bkCustom: break;
  }
  return {nullptr, mrNone, false, false};
}

}  // namespace

TBitBtn::TBitBtn(TComponent* owner)
    : TButton(owner), glyph_(std::make_unique<TBitmap>()), drawCanvas_(std::make_unique<TCanvas>()) {
  glyph_->OnChange = [this](TObject* s) { GlyphChanged(s); };
  SetControlStyle(GetControlStyle() | csReflector);
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::GlyphChanged(TObject*) {
  if (!glyph_->GetEmpty() && glyph_->GetHeight() > 0 && glyph_->GetWidth() % glyph_->GetHeight() == 0) {
    const Integer n = glyph_->GetWidth() / glyph_->GetHeight();
    if (n >= 1 && n <= 4) numGlyphs_ = n;
  }
  Invalidate();
}

void TBitBtn::SetKind(TBitBtnKind value) {
  kind_ = value;
  if (value == bkCustom) return;
  const KindPreset p = PresetOf(value);
  SetCaption(p.caption);
  SetModalResult(p.result);
  SetDefault(p.isDefault);
  SetCancel(p.isCancel);
}

void TBitBtn::SetGlyph(TBitmap* value) {
  if (value == nullptr)
    glyph_->SetSize(0, 0);
  else
    glyph_->Assign(value);
  Invalidate();
}

void TBitBtn::SetNumGlyphs(TNumGlyphs value) {
  value = std::clamp<TNumGlyphs>(value, 1, 4);
  if (value == numGlyphs_) return;
  numGlyphs_ = value;
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout value) {
  if (value == layout_) return;
  layout_ = value;
  Invalidate();
}

void TBitBtn::SetMargin(Integer value) {
  if (value == margin_ || value < -1) return;
  margin_ = value;
  Invalidate();
}

void TBitBtn::SetSpacing(Integer value) {
  if (value == spacing_) return;
  spacing_ = value;
  Invalidate();
}

void TBitBtn::CreateParams(TCreateParams& params) {
  TButton::CreateParams(params);
  params.Style = (params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

// The button stays owner-drawn; being the default one only changes its frame.
void TBitBtn::SetButtonStyle(bool isDefault) {
  if (isDefault == isFocused_) return;
  isFocused_ = isDefault;
  if (HandleAllocated()) InvalidateRect(GetHandle(), nullptr, FALSE);
}

void TBitBtn::Dispatch(TMessage& m) {
  if (m.Msg == CN_DRAWITEM) {
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam));
    m.Result = 1;
    return;
  }
  TButton::Dispatch(m);
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& dis) {
  drawCanvas_->SetHandle(dis.hDC);
  TCanvas* canvas = drawCanvas_.get();
  canvas->GetFont()->Assign(GetFont());
  HDC dc = dis.hDC;
  TRect r = dis.rcItem;
  pressed_ = (dis.itemState & ODS_SELECTED) != 0;
  const bool isDefault = (dis.itemState & ODS_FOCUS) != 0 || isFocused_;
  const bool enabled = (dis.itemState & ODS_DISABLED) == 0;
  if (isDefault || pressed_) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (pressed_) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
    OffsetRect(&r, 1, 1);
  } else {
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  }
  const AnsiString caption = GetCaption();
  const TButtonGlyphLayout lay =
      CalcButtonLayout(r, GlyphSize(glyph_.get(), numGlyphs_), CaptionSize(canvas, caption), layout_, margin_, spacing_);
  DrawGlyphCell(canvas, glyph_.get(), numGlyphs_, !enabled ? 1 : pressed_ ? 2 : 0, lay.GlyphRect);
  DrawCaption(canvas, caption, lay.CaptionRect, enabled);
  if (dis.itemState & ODS_FOCUS) {
    TRect focus = dis.rcItem;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
  }
  drawCanvas_->SetHandle(nullptr);
}

// ---- Registration -----------------------------------------------------------------------

namespace {

const TEnumInfo& CheckBoxStateNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"cbUnchecked", "cbChecked", "cbGrayed"});
  return info;
}
const TEnumInfo& LeftRightNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"taLeftJustify", "taRightJustify"});
  return info;
}
const TEnumInfo& ButtonLayoutNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
  return info;
}
const TEnumInfo& BitBtnKindNames() {
  static const TEnumInfo info = TEnumInfo::Sequential(
      {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
  return info;
}
const TEnumInfo& ModalResultNames() {
  static const TEnumInfo info{{"mrNone", mrNone},   {"mrOk", mrOk},   {"mrCancel", mrCancel},
                              {"mrAbort", mrAbort}, {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore},
                              {"mrYes", mrYes},     {"mrNo", mrNo},   {"mrAll", mrAll},
                              {"mrNoToAll", mrNoToAll}, {"mrYesToAll", mrYesToAll}};
  return info;
}

}  // namespace

void RegisterButtonClasses() {
  RegisterUiClasses();
  if (ClassInfoOfType(typeid(TButtonControl)) != nullptr) return;
  RegisterClass<TButtonControl>("TButtonControl");
  RegisterClass<TButton>("TButton")
      .Property("Default", &TButton::GetDefault, &TButton::SetDefault, false)
      .Property("Cancel", &TButton::GetCancel, &TButton::SetCancel, false)
      .Enum("ModalResult", &TButton::GetModalResult, &TButton::SetModalResult, ModalResultNames(), mrNone)
      .Property("WordWrap", &TButton::GetWordWrap, &TButton::SetWordWrap, false);
  RegisterClass<TCustomCheckBox>("TCustomCheckBox");
  RegisterClass<TCheckBox>("TCheckBox")
      .Enum("State", &TCheckBox::GetState, &TCheckBox::SetState, CheckBoxStateNames(), cbUnchecked)
      .Property("Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked, false)
      .Property("AllowGrayed", &TCheckBox::GetAllowGrayed, &TCheckBox::SetAllowGrayed, false)
      .Enum("Alignment", &TCheckBox::GetAlignment, &TCheckBox::SetAlignment, LeftRightNames(), taRightJustify)
      .Property("WordWrap", &TCheckBox::GetWordWrap, &TCheckBox::SetWordWrap, false);
  RegisterClass<TRadioButton>("TRadioButton")
      .Property("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked, false)
      .Enum("Alignment", &TRadioButton::GetAlignment, &TRadioButton::SetAlignment, LeftRightNames(), taRightJustify)
      .Property("WordWrap", &TRadioButton::GetWordWrap, &TRadioButton::SetWordWrap, false);
  RegisterClass<TSpeedButton>("TSpeedButton")
      .Property("AllowAllUp", &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp, false)
      .Property("GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex, 0)
      .Property("Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown, false)
      .Property("Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat, false)
      .Object("Glyph", &TSpeedButton::GetGlyph)
      .Enum("Layout", &TSpeedButton::GetLayout, &TSpeedButton::SetLayout, ButtonLayoutNames(), blGlyphLeft)
      .Property("Margin", &TSpeedButton::GetMargin, &TSpeedButton::SetMargin, -1)
      .Property("NumGlyphs", &TSpeedButton::GetNumGlyphs, &TSpeedButton::SetNumGlyphs, 1)
      .Property("Spacing", &TSpeedButton::GetSpacing, &TSpeedButton::SetSpacing, 4)
      .Property("Transparent", &TSpeedButton::GetTransparent, &TSpeedButton::SetTransparent, true);
  RegisterClass<TBitBtn>("TBitBtn")
      .Enum("Kind", &TBitBtn::GetKind, &TBitBtn::SetKind, BitBtnKindNames(), bkCustom)
      .Object("Glyph", &TBitBtn::GetGlyph)
      .Enum("Layout", &TBitBtn::GetLayout, &TBitBtn::SetLayout, ButtonLayoutNames(), blGlyphLeft)
      .Property("Margin", &TBitBtn::GetMargin, &TBitBtn::SetMargin, -1)
      .Property("NumGlyphs", &TBitBtn::GetNumGlyphs, &TBitBtn::SetNumGlyphs, 1)
      .Property("Spacing", &TBitBtn::GetSpacing, &TBitBtn::SetSpacing, 4);
}

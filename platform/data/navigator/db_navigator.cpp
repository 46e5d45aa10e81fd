#include "platform/data/navigator/db_navigator.h"

#include "platform/classes/class_registry.h"
#include "platform/data/data_registration.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/db_consts.h"
#include "platform/data/field.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/mask_edit.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/window/themes.h"

namespace {

constexpr Integer kGlyph = 12;                    // a glyph cell is kGlyph x kGlyph pixels
constexpr TColor kTransparent = clOlive;          // the cells' background (bottom-left pixel)

const char* const kStandardHints[] = {dbtext::FirstRecord, dbtext::PriorRecord, dbtext::NextRecord,
                                      dbtext::LastRecord,  dbtext::InsertRecord, dbtext::DeleteRecord,
                                      dbtext::EditRecord,  dbtext::PostEdit,     dbtext::CancelEdit,
                                      dbtext::RefreshRecord};

// Draws the button's picture in one cell whose left edge is at x, in colour.
void DrawNavGlyph(TCanvas* c, TNavigateBtn button, Integer x, TColor colour) {
  c->GetPen()->SetColor(colour);
  c->GetBrush()->SetColor(colour);
  auto poly = [&](std::vector<TPoint> points) {
    for (TPoint& p : points) p.x += x;
    c->Polygon(points);
  };
  auto bar = [&](Integer left, Integer top, Integer right, Integer bottom) {
    c->FillRect(Rect(x + left, top, x + right, bottom));
  };
  switch (button) {
    case nbFirst: bar(2, 2, 4, 10); poly({Point(9, 2), Point(9, 9), Point(5, 5)}); break;
    case nbPrior: poly({Point(8, 2), Point(8, 9), Point(4, 5)}); break;
    case nbNext: poly({Point(4, 2), Point(4, 9), Point(8, 5)}); break;
    case nbLast: poly({Point(3, 2), Point(3, 9), Point(7, 5)}); bar(8, 2, 10, 10); break;
    case nbInsert: bar(5, 2, 7, 10); bar(2, 5, 10, 7); break;
    case nbDelete: bar(2, 5, 10, 7); break;
    case nbEdit: poly({Point(2, 8), Point(9, 8), Point(5, 3)}); break;
    case nbPost:
      for (Integer i = 0; i < 2; ++i) {
        c->MoveTo(x + 2, 5 + i);
        c->LineTo(x + 4, 7 + i);
        c->LineTo(x + 10, 1 + i);
      }
      break;
    case nbCancel:
      for (Integer i = 0; i < 2; ++i) {
        c->MoveTo(x + 2 + i, 2);
        c->LineTo(x + 9 + i, 9);
        c->MoveTo(x + 9 + i, 2);
        c->LineTo(x + 2 + i, 9);
      }
      break;
    case nbRefresh:
      // A round arrow: an open ring and its head.
      for (Integer i = 0; i < 2; ++i) {
        c->MoveTo(x + 8 + i, 3);
        c->LineTo(x + 6, 2 + i);
        c->LineTo(x + 3, 3 + i);
        c->LineTo(x + 2 + i, 6);
        c->LineTo(x + 3, 9 - i);
        c->LineTo(x + 6, 10 - i);
        c->LineTo(x + 9 - i, 8);
      }
      poly({Point(7, 1), Point(10, 1), Point(10, 4)});
      break;
  }
}

// Two cells: the enabled picture and the disabled one.
void MakeNavGlyph(TBitmap* glyph, TNavigateBtn button) {
  glyph->SetSize(kGlyph * 2, kGlyph);
  TCanvas* c = glyph->GetCanvas();
  c->GetBrush()->SetColor(kTransparent);
  c->FillRect(Rect(0, 0, kGlyph * 2, kGlyph));
  DrawNavGlyph(c, button, 0, clBlack);
  DrawNavGlyph(c, button, kGlyph, clBtnShadow);
}

}  // namespace

// The navigator's view of its data source.
class TDBNavigator::NavDataLink : public TDataLink {
 public:
  explicit NavDataLink(TDBNavigator* navigator) : navigator_(navigator) {}

 protected:
  void ActiveChanged() override { navigator_->ActiveChanged(); }
  void DataSetChanged() override { navigator_->DataChanged(); }
  void EditingChanged() override { navigator_->EditingChanged(); }

 private:
  TDBNavigator* navigator_;
};

// --- TNavButton ---

TNavButton::TNavButton(TDBNavigator* navigator, TNavigateBtn index)
    : TSpeedButton(navigator), navigator_(navigator), index_(index) {
  MakeNavGlyph(GetGlyph(), index);
  SetNumGlyphs(2);
}

void TNavButton::Click() {
  TSpeedButton::Click();
  navigator_->BtnClick(index_);
}

void TNavButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TSpeedButton::MouseDown(button, shift, x, y);
  if (button != mbLeft || !GetEnabled() || (index_ != nbPrior && index_ != nbNext)) return;
  if (!repeatTimer_) {
    repeatTimer_ = new TTimer(this);
    repeatTimer_->SetEnabled(false);
    repeatTimer_->SetOnTimer([this](TObject*) { RepeatTick(); });
  }
  repeatTimer_->SetInterval(kNavRepeatDelay);
  repeatTimer_->SetEnabled(true);
}

void TNavButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (repeatTimer_) repeatTimer_->SetEnabled(false);
  TSpeedButton::MouseUp(button, shift, x, y);
}

void TNavButton::RepeatTick() {
  repeatTimer_->SetInterval(kNavRepeatPause);
  // Held down with the mouse still on it; a button that the move disabled stops.
  if (state_ == bsDown && dragging_ && GetEnabled()) Click();
  if (!GetEnabled()) repeatTimer_->SetEnabled(false);
}

void TNavButton::Paint() {
  TThemeServices* themes = ThemeServices();
  if (!themes->ThemesEnabled()) return TSpeedButton::Paint();
  const bool enabled = GetEnabled();
  if (!enabled) state_ = bsDisabled;
  else if (state_ == bsDisabled) state_ = bsUp;
  const bool pressed = state_ == bsDown;
  TThemedToolBar detail = !enabled          ? ttbButtonDisabled
                          : pressed         ? ttbButtonPressed
                          : GetMouseInControl() ? ttbButtonHot
                                            : ttbButtonNormal;
  TCanvas* canvas = GetCanvas();
  HDC dc = canvas->GetHandle();
  RECT r = Rect(0, 0, GetWidth(), GetHeight());
  if (GetFlat()) {
    themes->DrawElement(dc, themes->GetElementDetails(detail), r);
  } else {
    TThemedButton push = !enabled ? tbPushButtonDisabled
                         : pressed ? tbPushButtonPressed
                         : GetMouseInControl() ? tbPushButtonHot
                                               : tbPushButtonNormal;
    themes->DrawElement(dc, themes->GetElementDetails(push), r);
  }
  TRect cell = Rect(0, 0, kGlyph, kGlyph);
  OffsetRect(&cell, (GetWidth() - kGlyph) / 2 + (pressed ? 1 : 0), (GetHeight() - kGlyph) / 2 + (pressed ? 1 : 0));
  DrawGlyph(canvas, cell, state_);
}

// --- TDBNavigator ---

TDBNavigator::TDBNavigator(TComponent* owner)
    : TCustomPanel(owner), dataLink_(std::make_unique<NavDataLink>(this)) {
  SetControlStyle((GetControlStyle() & ~(csAcceptsControls | csSetCaption)));
  SetBevelOuter(bvNone);
  SetCaption("");
  for (Integer i = nbFirst; i <= nbRefresh; ++i) {
    auto* button = new TNavButton(this, static_cast<TNavigateBtn>(i));
    button->SetParent(this);
    button->SetHint(kStandardHints[i]);
    buttons_[static_cast<size_t>(i)] = button;
  }
  SetBounds(0, 0, 241, 25);
  ActiveChanged();
}

TDBNavigator::~TDBNavigator() {
  dataLink_.reset();
  DestroyComponents();
}

TDataSource* TDBNavigator::GetDataSource() const { return dataLink_->GetDataSource(); }

void TDBNavigator::SetDataSource(TDataSource* value) {
  if (TDataSource* old = dataLink_->GetDataSource()) old->RemoveFreeNotification(this);
  dataLink_->SetDataSource(value);
  if (value) value->FreeNotification(this);
  ActiveChanged();
}

void TDBNavigator::Notification(TComponent* component, TOperation operation) {
  TCustomPanel::Notification(component, operation);
  if (operation == opRemove && dataLink_ && component == dataLink_->GetDataSource()) SetDataSource(nullptr);
}

void TDBNavigator::SetVisibleButtons(TButtonSet value) {
  visibleButtons_ = value & kAllNavButtons;
  for (Integer i = nbFirst; i <= nbRefresh; ++i) buttons_[static_cast<size_t>(i)]->SetVisible(visibleButtons_ & (1 << i));
  LayoutButtons();
}

void TDBNavigator::SetFlat(bool value) {
  flat_ = value;
  for (TNavButton* button : buttons_) button->SetFlat(value);
}

AnsiString TDBNavigator::GetHint(TNavigateBtn button) const { return buttons_[button]->GetHint(); }

void TDBNavigator::SetHints(const std::vector<AnsiString>& hints) {
  hints_ = hints;
  for (Integer i = nbFirst; i <= nbRefresh; ++i) {
    const bool custom = static_cast<size_t>(i) < hints_.size() && !hints_[static_cast<size_t>(i)].empty();
    buttons_[static_cast<size_t>(i)]->SetHint(custom ? hints_[static_cast<size_t>(i)] : AnsiString(kStandardHints[i]));
  }
}

void TDBNavigator::Resize() {
  TCustomPanel::Resize();
  LayoutButtons();
}

void TDBNavigator::LayoutButtons() {
  Integer count = 0;
  for (Integer i = nbFirst; i <= nbRefresh; ++i)
    if (visibleButtons_ & (1 << i)) ++count;
  if (count == 0) return;
  // Equal widths; the pixels left over widen the first buttons by one each.
  const Integer width = GetClientWidth() / count;
  Integer spare = GetClientWidth() - width * count;
  Integer x = 0;
  for (Integer i = nbFirst; i <= nbRefresh; ++i) {
    if (!(visibleButtons_ & (1 << i))) continue;
    Integer w = width + (spare > 0 ? 1 : 0);
    if (spare > 0) --spare;
    buttons_[static_cast<size_t>(i)]->SetBounds(x, 0, w, GetClientHeight());
    x += w;
  }
}

void TDBNavigator::CMEnabledChanged(TMessage& m) {
  TCustomPanel::CMEnabledChanged(m);
  ActiveChanged();
}

void TDBNavigator::ActiveChanged() {
  if (!GetEnabled() || !dataLink_->Active()) {
    for (TNavButton* button : buttons_) button->SetEnabled(false);
    return;
  }
  DataChanged();
  EditingChanged();
}

void TDBNavigator::DataChanged() {
  const bool active = GetEnabled() && dataLink_->Active();
  TDataSet* dataSet = dataLink_->GetDataSet();
  const bool up = active && !dataSet->Bof();
  const bool down = active && !dataSet->Eof();
  buttons_[nbFirst]->SetEnabled(up);
  buttons_[nbPrior]->SetEnabled(up);
  buttons_[nbNext]->SetEnabled(down);
  buttons_[nbLast]->SetEnabled(down);
  buttons_[nbDelete]->SetEnabled(active && dataSet->CanModify() && !(dataSet->Bof() && dataSet->Eof()));
}

void TDBNavigator::EditingChanged() {
  const bool canModify = GetEnabled() && dataLink_->Active() && dataLink_->GetDataSet()->CanModify();
  const bool editing = dataLink_->Editing();
  buttons_[nbInsert]->SetEnabled(canModify);
  buttons_[nbEdit]->SetEnabled(canModify && !editing);
  buttons_[nbPost]->SetEnabled(canModify && editing);
  buttons_[nbCancel]->SetEnabled(canModify && editing);
  buttons_[nbRefresh]->SetEnabled(canModify);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  TDataSource* source = GetDataSource();
  if (source && source->State() != dsInactive) {
    const bool designing = ComponentState() & csDesigning;
    if (!designing && BeforeAction) BeforeAction(this, button);
    TDataSet* dataSet = source->GetDataSet();
    switch (button) {
      case nbFirst: dataSet->First(); break;
      case nbPrior: dataSet->Prior(); break;
      case nbNext: dataSet->Next(); break;
      case nbLast: dataSet->Last(); break;
      case nbInsert: dataSet->Insert(); break;
      case nbEdit: dataSet->Edit(); break;
      case nbCancel: dataSet->Cancel(); break;
      case nbPost: dataSet->Post(); break;
      case nbRefresh: dataSet->Refresh(); break;
      case nbDelete:
        if (!ConfirmDelete || MessageDlg(dbtext::DeleteRecordQuestion, mtConfirmation, mbOKCancel, 0) != mrCancel)
          dataSet->Delete();
        break;
    }
  }
  if (!(ComponentState() & csDesigning) && OnClick) OnClick(this, button);
}

// --- registration ---

namespace {

const TEnumInfo& NavButtonNames() {
  static const TEnumInfo info = TEnumInfo::Flags(
      {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"});
  return info;
}

}  // namespace

void RegisterDataControls() {
  static bool done = false;
  if (done) return;
  done = true;
  // The window classes first: a class's registered base gives it its properties.
  RegisterStandardClasses();
  RegisterDataClasses();
  SetDataExceptionHandler([](TObject* sender) {
    if (Application) Application->HandleException(sender);
  });
  SetMaskTextFormatter([](const AnsiString& mask, const AnsiString& value) {
    // The value as the masked edit shows it: literals in place, empty positions blank.
    TMaskFormat format(mask);
    if (format.Empty()) return value;
    AnsiString text = format.Format(value);
    for (size_t p = 0; p < text.size() && p < format.Positions().size(); ++p)
      if (!format.Positions()[p].Literal && text[p] == format.Blank()) text[p] = ' ';
    return text;
  });
  RegisterClass<TDBNavigator>("TDBNavigator")
      .Property("DataSource", &TDBNavigator::GetDataSource, &TDBNavigator::SetDataSource)
      .Set("VisibleButtons", &TDBNavigator::GetVisibleButtons, &TDBNavigator::SetVisibleButtons, NavButtonNames(),
           kAllNavButtons)
      .Property("Flat", &TDBNavigator::GetFlat, &TDBNavigator::SetFlat, false)
      .Field("ConfirmDelete", &TDBNavigator::ConfirmDelete, true);
}

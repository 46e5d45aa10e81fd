#include "app/filters_dialog.h"

#include <memory>

#include "app/app_utils.h"
#include "app/filters.h"
#include "app/progress_form.h"
#include "platform/classes/class_registry.h"
#include "platform/rtl/format.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/static_controls.h"
#include "widgets/check_box.h"

namespace {

// The rule buttons' picture, one character a pixel: K black, W white, G grey, Y yellow, and
// '.' the transparent colour (also the bottom-left pixel, which names it to the button).
constexpr Integer kRuleGlyphSize = 12;
const char* const kRuleGlyph[kRuleGlyphSize] = {
    "KKKKKKK.....",
    "KWWWWWKK....",
    "KWGGGWKWK...",
    "KWWWWWKKKK..",
    "KWGGGGGWWK.K",
    "KWWWWWWWWKKY",
    "KWGGGGGWKYYK",
    "KWWWWWWKYYK.",
    "KWGGGWKYYK..",
    "KWWWWWKKK...",
    "KKKKKKKK....",
    "............",
};
constexpr TColor kRuleGlyphTransparent = clOlive;

TColor RuleGlyphColour(char c) {
  switch (c) {
    case 'K': return clBlack;
    case 'W': return clWhite;
    case 'G': return clGray;
    case 'Y': return clYellow;
    default: return kRuleGlyphTransparent;
  }
}

void RegisterFiltersDialogClass() {
  static const bool done = [] {
    RegisterAppControlClasses();
    RegisterClass<TfrmFilters>("TfrmFilters")
        .Method("btnNameOKClick", &TfrmFilters::btnNameOKClick)
        .Method("btnNameNoClick", &TfrmFilters::btnNameNoClick)
        .Method("btnValueOKClick", &TfrmFilters::btnValueOKClick)
        .Method("btnValueNoClick", &TfrmFilters::btnValueNoClick)
        .Method("bnLoadHistoryClick", &TfrmFilters::bnLoadHistoryClick)
        .Method("edtHistoryButtonClick", &TfrmFilters::edtHistoryButtonClick);
    return true;
  }();
  (void)done;
}

}  // namespace

TfrmFilters::TfrmFilters(TComponent* owner) : TForm(owner) { RegisterFiltersDialogClass(); }

TfrmFilters::~TfrmFilters() { DoDestroy(); }

void TfrmFilters::MakeRuleGlyph(TBitmap* glyph) {
  glyph->SetSize(kRuleGlyphSize * 2, kRuleGlyphSize);
  TCanvas* c = glyph->GetCanvas();
  for (Integer y = 0; y < kRuleGlyphSize; ++y) {
    for (Integer x = 0; x < kRuleGlyphSize; ++x) {
      const char pixel = kRuleGlyph[y][x];
      c->SetPixel(x, y, RuleGlyphColour(pixel));
      // The disabled picture: the lines alone, in the shadow colour.
      c->SetPixel(kRuleGlyphSize + x, y, pixel == 'K' || pixel == 'G' ? clBtnShadow : kRuleGlyphTransparent);
    }
  }
}

void TfrmFilters::Loaded() {
  TForm::Loaded();
  TBitmap glyph;
  MakeRuleGlyph(&glyph);
  for (const char* name : {"btnNameOK", "btnNameNo", "btnValueOK", "btnValueNo"}) {
    auto* button = Find<TSpeedButton>(name);
    button->SetGlyph(&glyph);
    button->SetNumGlyphs(2);
  }
}

template <class T>
T* TfrmFilters::Find(const char* name) {
  T* control = dynamic_cast<T*>(FindComponent(name));
  if (control == nullptr) throw EComponentError(AnsiString("The filter dialog has no ") + name);
  return control;
}

void TfrmFilters::ReadFilters() {
  const AnsiString& kindWord = filters_->GetKindWord();
  Find<TControl>("gbValue")->SetCaption(Format("按%s过滤", {kindWord}));
  Find<TControl>("gbHistory")->SetCaption(Format("历史%s过滤", {kindWord}));
  Find<widgets::TRzCheckBox>("chkNameOK")->SetChecked(filters_->GetEnabled(0));
  Find<widgets::TRzCheckBox>("chkNameNo")->SetChecked(filters_->GetEnabled(1));
  Find<widgets::TRzCheckBox>("chkValueOK")->SetChecked(filters_->GetEnabled(filters_->GetValueOKIndex()));
  Find<widgets::TRzCheckBox>("chkValueNo")->SetChecked(filters_->GetEnabled(filters_->GetValueNoIndex()));
  Find<widgets::TRzCheckBox>("chkHistory")->SetChecked(filters_->GetHistoryEnabled());
  Find<widgets::TRzCheckBox>("chkSubPath")->SetChecked(filters_->GetHistorySubPath());
  Find<TWinControl>("edtHistory")->SetText(filters_->GetHistoryPath());
  TWinControl* info = Find<TWinControl>("mmoInfo");
  info->SetText(ReplaceAllText(info->GetText(), "<KindName>", kindWord));
}

void TfrmFilters::WriteFilters() {
  filters_->SetEnabled(0, Find<widgets::TRzCheckBox>("chkNameOK")->GetChecked());
  filters_->SetEnabled(1, Find<widgets::TRzCheckBox>("chkNameNo")->GetChecked());
  filters_->SetEnabled(filters_->GetValueOKIndex(), Find<widgets::TRzCheckBox>("chkValueOK")->GetChecked());
  filters_->SetEnabled(filters_->GetValueNoIndex(), Find<widgets::TRzCheckBox>("chkValueNo")->GetChecked());
  filters_->SetHistoryEnabled(Find<widgets::TRzCheckBox>("chkHistory")->GetChecked());
  filters_->SetHistorySubPath(Find<widgets::TRzCheckBox>("chkSubPath")->GetChecked());
  filters_->SetHistoryPath(Find<TWinControl>("edtHistory")->GetText());
  filters_->SaveSettings();
}

void TfrmFilters::EditRules(Byte index) { LoadRules(filters_->Rules(index), index, false); }

void TfrmFilters::btnNameOKClick(TObject*) { EditRules(0); }
void TfrmFilters::btnNameNoClick(TObject*) { EditRules(1); }
void TfrmFilters::btnValueOKClick(TObject*) { EditRules(filters_->GetValueOKIndex()); }
void TfrmFilters::btnValueNoClick(TObject*) { EditRules(filters_->GetValueNoIndex()); }

void TfrmFilters::bnLoadHistoryClick(TObject*) { filters_->LoadHistory(true); }

void TfrmFilters::edtHistoryButtonClick(TObject*) {
  TWinControl* edit = Find<TWinControl>("edtHistory");
  const AnsiString folder = BrowseForFolder("请选择路径：", edit->GetText());
  if (!folder.empty()) edit->SetText(folder);
}

void EditFilterSettings(TFilters& filters) {
  auto dialog = NewForm<TfrmFilters>(nullptr);
  dialog->SetFilters(&filters);
  dialog->ReadFilters();
  if (dialog->ShowModal() == mrOk) dialog->WriteFilters();
}

#include "app/export_dialog.h"


#include "app/app_settings.h"
#include "app/app_utils.h"
#include "app/filters.h"
#include "app/filters_dialog.h"
#include "app/progress_form.h"
#include "platform/classes/class_registry.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/static_controls.h"
// The edits are reached as plain window controls: their text is all the dialog needs.
#include "platform/ui/controls/list_controls.h"
#include "widgets/check_box.h"
#include "widgets/edit.h"

namespace {

// The test interval's range, applied when the user leaves its edit.

void RegisterExportDialogClass() {
  static const bool done = [] {
    RegisterAppControlClasses();
    RegisterClass<TfmExpEmail>("TfmExpEmail")
        .Method("FormShow", &TfmExpEmail::FormShow)
        .Method("FormClose", &TfmExpEmail::FormClose)
        .Method("btnFilterClick", &TfmExpEmail::btnFilterClick)
        .Method("btn2ClickOk", &TfmExpEmail::btn2ClickOk);
    return true;
  }();
  (void)done;
}

}  // namespace

TfmExpEmail::TfmExpEmail(TComponent* owner) : TForm(owner) { RegisterExportDialogClass(); }

TfmExpEmail::~TfmExpEmail() { DoDestroy(); }

void TfmExpEmail::Loaded() {
  TForm::Loaded();
  // The layout holds no pictures: the button shares the rule buttons' generated one, whose
  // second cell is its disabled look.
  TBitmap glyph;
  TfrmFilters::MakeRuleGlyph(&glyph);
  auto* button = Find<TSpeedButton>("btnFilter");
  button->SetGlyph(&glyph);
  button->SetNumGlyphs(2);
}

template <class T>
T* TfmExpEmail::Find(const char* name) {
  T* control = dynamic_cast<T*>(FindComponent(name));
  if (control == nullptr) throw EComponentError(AnsiString("The export dialog has no ") + name);
  return control;
}

TExportOptions TfmExpEmail::GetOptions() {
  TExportOptions o;
  o.Format = Find<TCustomComboBox>("cbExpFormat")->GetText();
  o.Divide = Find<widgets::TRzCheckBox>("cbDivide")->GetChecked();
  o.DivideValue = Integer(Find<widgets::TRzNumericEdit>("edDivide")->GetIntValue());
  o.InsertEmail = Find<widgets::TRzCheckBox>("cbInsertEmail")->GetChecked();
  o.TestMum = Integer(Find<widgets::TRzNumericEdit>("edTestNum")->GetIntValue());
  o.TestEmail = Find<TWinControl>("edTestEmail")->GetText();
  o.Filter = Find<widgets::TRzCheckBox>("chkFilter")->GetChecked();
  o.DelDouble = Find<widgets::TRzCheckBox>("chkDelDouble")->GetChecked();
  o.ValueSort = Find<widgets::TRzCheckBox>("chkValueSort")->GetChecked();
  o.ValueSortKind = Find<TCustomComboBox>("cbbValueSortKind")->GetItemIndex();
  return o;
}

void TfmExpEmail::SetOptions(const TExportOptions& o) {
  Find<TCustomComboBox>("cbExpFormat")->SetText(o.Format);
  Find<widgets::TRzCheckBox>("cbDivide")->SetChecked(o.Divide);
  Find<widgets::TRzNumericEdit>("edDivide")->SetIntValue(o.DivideValue);
  Find<widgets::TRzCheckBox>("cbInsertEmail")->SetChecked(o.InsertEmail);
  Find<widgets::TRzNumericEdit>("edTestNum")->SetIntValue(o.TestMum);
  Find<TWinControl>("edTestEmail")->SetText(o.TestEmail);
  Find<widgets::TRzCheckBox>("chkFilter")->SetChecked(o.Filter);
  Find<widgets::TRzCheckBox>("chkDelDouble")->SetChecked(o.DelDouble);
  Find<widgets::TRzCheckBox>("chkValueSort")->SetChecked(o.ValueSort);
  Find<TCustomComboBox>("cbbValueSortKind")->SetItemIndex(o.ValueSortKind);
}

void TfmExpEmail::PrepareDialog() {
  kindWord_ = KindWords[0];
  SetCaption("导出" + kindWord_);
  Find<widgets::TRzCheckBox>("cbInsertEmail")->SetCaption("添加测试" + kindWord_);
  Find<TLabel>("lbTestEmail")->SetCaption(kindWord_);
  Find<widgets::TRzCheckBox>("cbDivide")->SetChecked(false);
  Find<widgets::TRzNumericEdit>("edDivide")->SetIntValue(0);
  Find<widgets::TRzNumericEdit>("edTestNum")->SetIntValue(500);
  // The template combo is laid out editable (AllowEdit left on), unlike the order list: the
  // user may type a template of his own, which a combo refusing unlisted text would beep away.
  TStrings* templates = Find<TCustomComboBox>("cbExpFormat")->GetItems();
  templates->Clear();
  for (const AnsiString& t : ExportTemplates(kindWord_)) templates->Add(t);
  TStrings* orders = Find<TCustomComboBox>("cbbValueSortKind")->GetItems();
  orders->Clear();
  for (const char* name : ExportOrderNames) orders->Add(name);
  LoadOptions();
  Filters().SetKind(0);
}

void TfmExpEmail::LoadOptions() {
  TExportOptions o;
  o.Load(AppSettings(), kindWord_);
  SetOptions(o);
}

void TfmExpEmail::SaveOptions() {
  const TExportOptions options = GetOptions();
  SaveAppSettings([&] { options.Save(AppSettings(), kindWord_); });
}

void TfmExpEmail::FormShow(TObject*) { PrepareDialog(); }

void TfmExpEmail::FormClose(TObject*, TCloseAction&) { SaveOptions(); }

void TfmExpEmail::btnFilterClick(TObject*) { EditFilterSettings(Filters()); }

void TfmExpEmail::btn2ClickOk(TObject*) {
  if (exporting_) return;
  exporting_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{exporting_};
  ExportEmails([this] { return GetOptions(); }, inputFiles_, dupCache_, &Filters(), kindWord_);
}


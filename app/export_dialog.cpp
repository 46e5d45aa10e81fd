#include "app/export_dialog.h"

#include <limits>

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

namespace {

// The test interval's range, applied when the user leaves its edit.
constexpr Integer kTestNumMin = 50;
constexpr Integer kTestNumMax = 5000;

void RegisterExportDialogClass() {
  static const bool done = [] {
    RegisterAppControlClasses();
    RegisterClass<TfmExpEmail>("TfmExpEmail")
        .Method("FormShow", &TfmExpEmail::FormShow)
        .Method("FormClose", &TfmExpEmail::FormClose)
        .Method("btnFilterClick", &TfmExpEmail::btnFilterClick)
        .Method("btn2ClickOk", &TfmExpEmail::btn2ClickOk)
        .Method("edTestNumExit", &TfmExpEmail::edTestNumExit)
        .Method("edNumberKeyPress", &TfmExpEmail::edNumberKeyPress);
    return true;
  }();
  (void)done;
}

}  // namespace

AnsiString FormatNumericText(Int64 value) {
  const bool negative = value < 0;
  const UInt64 magnitude = negative ? UInt64{0} - static_cast<UInt64>(value) : static_cast<UInt64>(value);
  const AnsiString digits = std::to_string(magnitude);
  AnsiString grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ThousandSeparator;
    grouped += digits[i];
  }
  return negative ? "(" + grouped + ")" : grouped;
}

Integer ParseNumericText(const AnsiString& text) {
  // Digits before and after the decimal point; thousands separators stand anywhere.
  Extended value = 0;
  Extended scale = 0;  // 0 before the point, then the weight of the next digit
  bool negative = false;
  bool seenDigit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      seenDigit = true;
      if (scale == 0) {
        if (value < 1e15) value = value * 10 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10;
      }
    } else if (c == DecimalSeparator && scale == 0) {
      scale = 0.1;
    } else if (!seenDigit && (c == '-' || c == '(')) {
      negative = true;
    }
  }
  const Int64 rounded = Round(negative ? -value : value);
  if (rounded > std::numeric_limits<Integer>::max()) return std::numeric_limits<Integer>::max();
  if (rounded < std::numeric_limits<Integer>::min()) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(rounded);
}

bool IsNumericKey(char key) {
  return static_cast<unsigned char>(key) < ' ' || (key >= '0' && key <= '9') || key == '-' ||
         key == DecimalSeparator || key == ThousandSeparator;
}

TfmExpEmail::TfmExpEmail(TComponent* owner) : TForm(owner) { RegisterExportDialogClass(); }

TfmExpEmail::~TfmExpEmail() { DoDestroy(); }

template <class T>
T* TfmExpEmail::Find(const char* name) {
  T* control = dynamic_cast<T*>(FindComponent(name));
  if (control == nullptr) throw EComponentError(AnsiString("The export dialog has no ") + name);
  return control;
}

TExportOptions TfmExpEmail::GetOptions() {
  TExportOptions o;
  o.Format = Find<TComboBox>("cbExpFormat")->GetText();
  o.Divide = Find<TCheckBox>("cbDivide")->GetChecked();
  o.DivideValue = ParseNumericText(Find<TWinControl>("edDivide")->GetText());
  o.InsertEmail = Find<TCheckBox>("cbInsertEmail")->GetChecked();
  o.TestMum = ParseNumericText(Find<TWinControl>("edTestNum")->GetText());
  o.TestEmail = Find<TWinControl>("edTestEmail")->GetText();
  o.Filter = Find<TCheckBox>("chkFilter")->GetChecked();
  o.DelDouble = Find<TCheckBox>("chkDelDouble")->GetChecked();
  o.ValueSort = Find<TCheckBox>("chkValueSort")->GetChecked();
  o.ValueSortKind = Find<TComboBox>("cbbValueSortKind")->GetItemIndex();
  return o;
}

void TfmExpEmail::SetOptions(const TExportOptions& o) {
  Find<TComboBox>("cbExpFormat")->SetText(o.Format);
  Find<TCheckBox>("cbDivide")->SetChecked(o.Divide);
  Find<TWinControl>("edDivide")->SetText(FormatNumericText(o.DivideValue));
  Find<TCheckBox>("cbInsertEmail")->SetChecked(o.InsertEmail);
  Find<TWinControl>("edTestNum")->SetText(FormatNumericText(o.TestMum));
  Find<TWinControl>("edTestEmail")->SetText(o.TestEmail);
  Find<TCheckBox>("chkFilter")->SetChecked(o.Filter);
  Find<TCheckBox>("chkDelDouble")->SetChecked(o.DelDouble);
  Find<TCheckBox>("chkValueSort")->SetChecked(o.ValueSort);
  Find<TComboBox>("cbbValueSortKind")->SetItemIndex(o.ValueSortKind);
}

void TfmExpEmail::PrepareDialog() {
  kindWord_ = KindWords[0];
  SetCaption("导出" + kindWord_);
  Find<TCheckBox>("cbInsertEmail")->SetCaption("添加测试" + kindWord_);
  Find<TLabel>("lbTestEmail")->SetCaption(kindWord_);
  Find<TCheckBox>("cbDivide")->SetChecked(false);
  Find<TWinControl>("edDivide")->SetText(FormatNumericText(0));
  Find<TWinControl>("edTestNum")->SetText(FormatNumericText(500));
  TStrings* templates = Find<TComboBox>("cbExpFormat")->GetItems();
  templates->Clear();
  for (const AnsiString& t : ExportTemplates(kindWord_)) templates->Add(t);
  TStrings* orders = Find<TComboBox>("cbbValueSortKind")->GetItems();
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

void TfmExpEmail::SaveOptions() { GetOptions().Save(AppSettings(), kindWord_); }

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

void TfmExpEmail::edNumberKeyPress(TObject*, char& key) {
  if (!IsNumericKey(key)) key = '\0';
}

void TfmExpEmail::edTestNumExit(TObject*) {
  TWinControl* edit = Find<TWinControl>("edTestNum");
  Integer value = ParseNumericText(edit->GetText());
  if (value < kTestNumMin) value = kTestNumMin;
  if (value > kTestNumMax) value = kTestNumMax;
  edit->SetText(FormatNumericText(value));
}

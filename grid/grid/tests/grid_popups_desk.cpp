// A desk for trying the grid's pop-ups by hand (or with xdotool) on the real backend: a
// grid whose Name column is cut and shows cell tooltips, a date column with the month
// calendar, an amount column with the calculator, a lookup column with its drop-down grid
// and a pick-list column, beside a button with an ordinary hint and a numeric edit that drops
// its own calculator.
//
// Every second it prints one line to stdout: "hints asked N" (CM_HINTSHOW answers so far),
// the hint window's state, the current record's values and the numeric edit's value, so that
// a script can follow
// what the user's input did.
#include <cstdio>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/hint_window.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/controls/timer_component.h"
#include "widgets/edit.h"
#include "widgets/registration.h"

namespace {

TField* AddField(TDataSet* data, TField* field, const char* name, TFieldKind kind) {
  field->SetFieldName(name);
  field->SetFieldKind(kind);
  field->SetDataSet(data);
  return field;
}

}  // namespace

int main() {
  InstallQtBackend();
  Application->Initialize();
  RegisterStandardClasses();
  RegisterGridClasses();
  widgets::RegisterWidgetClasses();

  TMemoryDataSet cities(nullptr);
  cities.FieldDefs()->Add("ID", ftInteger, 0);
  cities.FieldDefs()->Add("Name", ftString, 20);
  cities.Open();
  const char* names[] = {"北京 Beijing", "上海 Shanghai", "广州 Guangzhou", "深圳 Shenzhen", "杭州 Hangzhou"};
  for (int i = 0; i < 5; ++i) cities.AppendRecord({Variant(i + 1), Variant(names[i])});

  TMemoryDataSet people(nullptr);
  AddField(&people, new TStringField(&people), "Name", fkData)->SetSize(60);
  AddField(&people, new TDateField(&people), "Born", fkData);
  AddField(&people, new TFloatField(&people), "Amount", fkData);
  AddField(&people, new TIntegerField(&people), "CityID", fkData);
  TField* city = AddField(&people, new TStringField(&people), "City", fkLookup);
  city->SetSize(20);
  city->SetLookupDataSet(&cities);
  city->KeyFields = "CityID";
  city->LookupKeyFields = "ID";
  city->LookupResultField = "Name";
  AddField(&people, new TStringField(&people), "Kind", fkData)->SetSize(10);
  people.Open();
  const char* who[] = {"Annabelle Smithson-Worthington", "Li Lei 李雷 of the long name", "Bo",
                       "Han Meimei 韩梅梅 from far away", "Zed"};
  for (int i = 0; i < 5; ++i)
    people.AppendRecord({Variant(who[i]), VarFromDateTime(EncodeDate(2020, 1 + i, 10 + i)), Variant(12.5 * (i + 1)),
                         Variant(i + 1), Null(), Variant(i % 2 ? "开头" : "存在")});
  people.First();
  TDataSource source(nullptr);
  source.SetDataSet(&people);

  auto* form = Application->CreateForm<TForm>();
  form->SetCaption("Grid pop-ups");
  form->SetBounds(60, 60, 640, 360);
  auto* grid = new TDBGridEh(form);
  grid->SetName("grid");
  grid->SetParent(form);
  grid->SetBounds(8, 8, 620, 260);
  grid->SetShowHint(true);
  TColumnEh* name = grid->GetColumns()->Add();
  name->SetFieldName("Name");
  name->SetWidth(90);
  name->SetToolTips(true);
  name->GetTitle()->SetCaption("Name");
  TColumnEh* born = grid->GetColumns()->Add();
  born->SetFieldName("Born");
  born->SetWidth(100);
  TColumnEh* amount = grid->GetColumns()->Add();
  amount->SetFieldName("Amount");
  amount->SetWidth(90);
  amount->SetButtonStyle(cbsDropDown);
  TColumnEh* cityColumn = grid->GetColumns()->Add();
  cityColumn->SetFieldName("City");
  cityColumn->SetWidth(140);
  cityColumn->SetDropDownShowTitles(true);
  cityColumn->SetDropDownSizing(true);
  TColumnEh* kind = grid->GetColumns()->Add();
  kind->SetFieldName("Kind");
  kind->SetWidth(80);
  kind->GetPickList()->SetText("存在\n开头\n结尾\n匹配");
  grid->SetDataSource(&source);

  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(8, 280, 120, 28);
  button->SetCaption("Plain hint");
  button->SetHint("An ordinary control hint");
  button->SetShowHint(true);

  auto* number = new widgets::TRzNumericEdit(form);
  number->SetParent(form);
  number->SetBounds(150, 283, 120, 21);
  number->SetCalculatorVisible(true);
  number->SetIntValue(3);

  int asked = 0;
  Application->OnShowHint = [&](AnsiString&, bool&, THintInfo&) { ++asked; };
  auto* ticker = new TTimer(form);
  ticker->SetInterval(1000);
  ticker->SetOnTimer([&](TObject*) {
    THintWindow* hint = Application->GetHintWindow();
    const bool shown = hint != nullptr && hint->IsShown();
    std::printf("hints asked %d; hint %s", asked, shown ? "shown" : "hidden");
    if (shown)
      std::printf(" at %d,%d %dx%d \"%s\"", static_cast<int>(hint->GetLeft()), static_cast<int>(hint->GetTop()),
                  static_cast<int>(hint->GetWidth()), static_cast<int>(hint->GetHeight()), hint->GetCaption().c_str());
    std::printf("; record %d: Born %s, Amount %s, City %s, Kind %s; cell %d; number %g\n",
                static_cast<int>(people.GetRecNo()), people.FieldByName("Born")->GetText().c_str(),
                people.FieldByName("Amount")->GetText().c_str(), people.FieldByName("City")->GetText().c_str(),
                people.FieldByName("Kind")->GetText().c_str(), static_cast<int>(grid->GetCurrentColumnIndex()),
                static_cast<double>(number->GetValue()));
    std::fflush(stdout);
  });
  Application->Run();
  DoneApplication();
  return 0;
}

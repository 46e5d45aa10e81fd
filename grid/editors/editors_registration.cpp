#include "grid/editors/editors_registration.h"

#include "grid/editors/calculator.h"
#include "grid/editors/db_check_box.h"
#include "grid/editors/db_combo_box.h"
#include "grid/editors/db_edit.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/popup_list_box.h"
#include "grid/editors/popup_month_calendar.h"
#include "grid/editors/property_interceptors.h"
#include "platform/classes/class_registry.h"
#include "platform/data/data_registration.h"
#include "platform/data/data_source.h"
#include "platform/ui/controls/standard_classes.h"

namespace {

const TEnumInfo& EditButtonStyleNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"ebsDropDownEh", "ebsEllipsisEh", "ebsGlyphEh", "ebsUpDownEh", "ebsPlusEh",
                             "ebsMinusEh", "ebsAltDropDownEh", "ebsAltUpDownEh"});
  return info;
}

const TEnumInfo& WindowStateNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"wsNormal", "wsMinimized", "wsMaximized"});
  return info;
}

}  // namespace

void RegisterGridEditorsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterStandardClasses();
  RegisterDataClasses();
  RegisterClass<TEditButtonControlEh>("TEditButtonControlEh");
  RegisterClass<TSpeedButtonEh>("TSpeedButtonEh")
      .Property("Active", &TSpeedButtonEh::GetActive, &TSpeedButtonEh::SetActive)
      .Enum("Style", &TSpeedButtonEh::GetStyle, &TSpeedButtonEh::SetStyle, EditButtonStyleNames(), ebsDropDownEh);
  RegisterClass<TSizeGripEh>("TSizeGripEh")
      .Property("Corner", [](TSizeGripEh* g) { return static_cast<Integer>(g->GetCorner()); },
                [](TSizeGripEh* g, Integer v) { g->SetCorner(static_cast<Byte>(v)); }, 2)
      .Property("TriangleShape", &TSizeGripEh::GetTriangleShape, &TSizeGripEh::SetTriangleShape, true);
  RegisterClass<TPopupListboxEh>("TPopupListboxEh");
  RegisterClass<TPopupMonthCalendarEh>("TPopupMonthCalendarEh");
  auto calc = RegisterClass<TCalculatorEh>("TCalculatorEh");
  calc.Property("ClientHeight", &TCalculatorEh::GetClientHeight, &TCalculatorEh::SetClientHeight)
      .Property("ClientWidth", &TCalculatorEh::GetClientWidth, &TCalculatorEh::SetClientWidth)
      .Field("OldCreateOrder", &TCalculatorEh::OldCreateOrder, false)
      .Property("PixelsPerInch", &TCalculatorEh::GetPixelsPerInch, &TCalculatorEh::SetPixelsPerInch)
      .Field("TextHeight", &TCalculatorEh::TextHeight, 13)
      .Method("SpeedButtonClick", &TCalculatorEh::SpeedButtonClick);
  RegisterClass<TPopupCalculatorEh>("TPopupCalculatorEh");
  RegisterClass<TCustomDBEditEh>("TCustomDBEditEh");
  RegisterClass<TDBEditEh>("TDBEditEh")
      .Property("DataSource", &TDBEditEh::GetDataSource, &TDBEditEh::SetDataSource)
      .Property("DataField", &TDBEditEh::GetDataField, &TDBEditEh::SetDataField)
      .Property("ReadOnly", &TDBEditEh::GetReadOnly, &TDBEditEh::SetReadOnly, false)
      .Property("HighlightRequired", &TDBEditEh::GetHighlightRequired, &TDBEditEh::SetHighlightRequired, false)
      .Property("EditMask", &TDBEditEh::GetEditMask, &TDBEditEh::SetEditMask);
  RegisterClass<TCustomDBCheckBoxEh>("TCustomDBCheckBoxEh");
  RegisterClass<TDBCheckBoxEh>("TDBCheckBoxEh")
      .Property("DataSource", &TDBCheckBoxEh::GetDataSource, &TDBCheckBoxEh::SetDataSource)
      .Property("DataField", &TDBCheckBoxEh::GetDataField, &TDBCheckBoxEh::SetDataField)
      .Property("ReadOnly", &TDBCheckBoxEh::GetReadOnly, &TDBCheckBoxEh::SetReadOnly, false)
      .Property("AllowGrayed", &TDBCheckBoxEh::GetAllowGrayed, &TDBCheckBoxEh::SetAllowGrayed, false)
      .Property("Flat", &TDBCheckBoxEh::GetFlat, &TDBCheckBoxEh::SetFlat, false)
      .Property("ValueChecked", &TDBCheckBoxEh::GetValueChecked, &TDBCheckBoxEh::SetValueChecked)
      .Property("ValueUnchecked", &TDBCheckBoxEh::GetValueUnchecked, &TDBCheckBoxEh::SetValueUnchecked);
  RegisterClass<TCustomDBComboBoxEh>("TCustomDBComboBoxEh");
  RegisterClass<TDBComboBoxEh>("TDBComboBoxEh")
      .Property("DataSource", &TDBComboBoxEh::GetDataSource, &TDBComboBoxEh::SetDataSource)
      .Property("DataField", &TDBComboBoxEh::GetDataField, &TDBComboBoxEh::SetDataField)
      .Property("ReadOnly", &TDBComboBoxEh::GetReadOnly, &TDBComboBoxEh::SetReadOnly, false)
      .Strings("Items", [](TDBComboBoxEh* c) { return c->GetItems(); })
      .Strings("KeyItems", [](TDBComboBoxEh* c) { return c->GetKeyItems(); });

  using TFormInterceptor = TFormStoragePropertyInterceptor;
  RegisterClass<TFormInterceptor>("TFormStoragePropertyInterceptor")
      .Property("ActiveControl", [](TFormInterceptor*) -> TWinControl* { return nullptr; }, &TFormInterceptor::SetActiveControl)
      .Property("Height", &TFormInterceptor::GetHeight, &TFormInterceptor::SetHeight)
      .Property("Left", &TFormInterceptor::GetLeft, &TFormInterceptor::SetLeft)
      .Property("PixelsPerInch", [](TFormInterceptor*) { return 0; }, &TFormInterceptor::SetPixelsPerInch)
      .Property("Top", &TFormInterceptor::GetTop, &TFormInterceptor::SetTop)
      .Property("Width", &TFormInterceptor::GetWidth, &TFormInterceptor::SetWidth)
      .Enum("WindowState", [](TFormInterceptor*) { return wsNormal; }, &TFormInterceptor::SetWindowState,
            WindowStateNames(), wsNormal);
  RegisterFormPropertyInterceptor();
}

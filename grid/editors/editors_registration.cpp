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
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/graphics/imagelist.h"

namespace {

const TEnumInfo& EditButtonStyleNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"ebsDropDownEh", "ebsEllipsisEh", "ebsGlyphEh", "ebsUpDownEh", "ebsPlusEh",
                             "ebsMinusEh", "ebsAltDropDownEh", "ebsAltUpDownEh"});
  return info;
}

const TEnumInfo& DropDownAlignNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"daLeft", "daRight", "daCenter"});
  return info;
}

const TEnumInfo& CheckBoxStateNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"cbUnchecked", "cbChecked", "cbGrayed"});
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
  calc.Enum("BorderStyle", &TCalculatorEh::GetBorderStyle, &TCalculatorEh::SetBorderStyle, ControlBorderNames(), bsNone)
      // The client size and resolution are read from the layout resource, never written.
      .Property("ClientHeight", &TCalculatorEh::GetClientHeight, &TCalculatorEh::SetClientHeight)
      .Stored([](TCalculatorEh*) { return false; })
      .Property("ClientWidth", &TCalculatorEh::GetClientWidth, &TCalculatorEh::SetClientWidth)
      .Stored([](TCalculatorEh*) { return false; })
      // The calculator publishes the colour and font that a custom control keeps to itself,
      // among its own properties.
      .Publish("Color")
      .Publish("Font")
      .Field("OldCreateOrder", &TCalculatorEh::OldCreateOrder, false)
      .Property("PixelsPerInch", &TCalculatorEh::GetPixelsPerInch, &TCalculatorEh::SetPixelsPerInch)
      .Stored([](TCalculatorEh*) { return false; })
      .Method("SpeedButtonClick", &TCalculatorEh::SpeedButtonClick);
  RegisterClass<TPopupCalculatorEh>("TPopupCalculatorEh");
  // The action comes first: a layout read in this order gives the button the action's values
  // before the ones it keeps of its own.
  RegisterClass<TEditButtonEh>("TEditButtonEh")
      .Property("Action", &TEditButtonEh::GetAction, &TEditButtonEh::SetAction)
      .Field("DropdownMenu", &TEditButtonEh::DropdownMenu)
      .Property("Enabled", &TEditButtonEh::GetEnabled, &TEditButtonEh::SetEnabled, true)
      .Stored(&TEditButtonEh::EnabledStored)
      .Object("Glyph", &TEditButtonEh::GetGlyph)
      .Property("Hint", &TEditButtonEh::GetHint, &TEditButtonEh::SetHint)
      .Stored(&TEditButtonEh::HintStored)
      .Property("NumGlyphs", &TEditButtonEh::GetNumGlyphs, &TEditButtonEh::SetNumGlyphs, 1)
      .Property("ShortCut", &TEditButtonEh::GetShortCut, &TEditButtonEh::SetShortCut, 0)
      .Stored(&TEditButtonEh::ShortCutStored)
      .Enum("Style", &TEditButtonEh::GetStyle, &TEditButtonEh::SetStyle, EditButtonStyleNames(), ebsDropDownEh)
      .Property("Visible", &TEditButtonEh::GetVisible, &TEditButtonEh::SetVisible, false)
      .Stored(&TEditButtonEh::VisibleStored)
      .Property("Width", &TEditButtonEh::GetWidth, &TEditButtonEh::SetWidth, 0);
  RegisterClass<TVisibleEditButtonEh>("TVisibleEditButtonEh")
      .Property("ShortCut", &TEditButtonEh::GetShortCut, &TEditButtonEh::SetShortCut,
                TVisibleEditButtonEh::kDefaultShortCut)
      .Stored(&TEditButtonEh::ShortCutStored)
      .Property("Visible", &TEditButtonEh::GetVisible, &TEditButtonEh::SetVisible, true)
      .Stored(&TEditButtonEh::VisibleStored);
  RegisterClass<TDropDownBoxEh>("TDropDownBoxEh")
      .Enum("Align", [](TDropDownBoxEh* b) { return b->Align; }, [](TDropDownBoxEh* b, TDropDownAlign v) { b->Align = v; },
            DropDownAlignNames(), daLeft)
      .Field("AutoDrop", &TDropDownBoxEh::AutoDrop, false)
      .Field("Rows", &TDropDownBoxEh::Rows, 7)
      .Field("Sizable", &TDropDownBoxEh::Sizable, false)
      .Field("Width", &TDropDownBoxEh::Width, 0);
  RegisterClass<TMRUListEh>("TMRUListEh")
      .Field("AutoAdd", &TMRUListEh::AutoAdd, true)
      .Property("Active", &TMRUListEh::GetActive, &TMRUListEh::SetActive, false)
      .Field("CaseSensitive", &TMRUListEh::CaseSensitive, false)
      .Strings("Items", &TMRUListEh::GetItems)
      .Property("Limit", &TMRUListEh::GetLimit, &TMRUListEh::SetLimit, 100)
      .Field("Rows", &TMRUListEh::Rows, 7);
  // What the edit and the combo box publish alike.
  using E = TCustomDBEditEh;
  auto edit = RegisterClass<TCustomDBEditEh>("TCustomDBEditEh");
  // Stored exactly when assigned, also as the default taLeftJustify.
  edit.Enum("Alignment", &E::GetAlignment, &E::SetAlignment, AlignmentNames(), taLeftJustify)
      .Stored(&E::AlignmentAssigned);
  edit.Info().Properties.back().HasDefault = false;
  edit
      .Property("AlwaysShowBorder", &E::GetAlwaysShowBorder, &E::SetAlwaysShowBorder, false)
      .Property("DataSource", &E::GetDataSource, &E::SetDataSource)
      .Property("DataField", &E::GetDataField, &E::SetDataField)
      .Collection("EditButtons", &E::EditButtons)
      // A mask taken from the field is the field's: written, it would read back as assigned.
      .Property("EditMask", &E::GetEditMask, &E::SetEditMask)
      .Stored(&E::EditMaskAssigned)
      .Property("Flat", &E::GetFlat, &E::SetFlat, false)
      .Property("HighlightRequired", &E::GetHighlightRequired, &E::SetHighlightRequired, false)
      .Property("Images", &E::GetImages, &E::SetImages)
      .Object("MRUList", &E::MRUList)
      .Property("PasswordChar", &E::GetPasswordChar, &E::SetPasswordChar, 0)
      .Property("ReadOnly", &E::GetReadOnly, &E::SetReadOnly, false)
      .Property("ShowHint", &E::GetShowHint, &E::SetShowHint, false)
      .Property("Tooltips", &E::GetTooltips, &E::SetTooltips, false)
      .Property("WordWrap", &E::GetWordWrap, &E::SetWordWrap, false)
      .Enum("ImeMode", &E::GetImeMode, &E::SetImeMode, ImeModeNames(), imDontCare)
      .Property("ImeName", [](E* e) { return AnsiString(e->GetImeName()); },
                [](E* e, const AnsiString& v) { e->SetImeName(v); })
      // Written also when shown, the default.
      .Property("Visible", &E::GetVisible, &E::SetVisible)
      // A bound edit's text is the record's, and the caption is the text again: only a
      // data-independent edit keeps a text of its own.
      .Property("Text", [](E* e) { return e->GetText(); }, [](E* e, const AnsiString& v) { e->SetText(v); })
      .Stored([](E* e) { return e->DataLink()->DataIndependent(); })
      .Property("Caption", &TControl::GetCaption, &TControl::SetCaption)
      .Stored([](E*) { return false; });
  RegisterClass<TDBEditEh>("TDBEditEh")
      .Property("WantReturns", &TDBEditEh::GetWantReturns, &TDBEditEh::SetWantReturns, false)
      .Property("WantTabs", &TDBEditEh::GetWantTabs, &TDBEditEh::SetWantTabs, false)
      .Event("OnCheckDrawRequiredState", &TDBEditEh::OnCheckDrawRequiredState)
      .Event("OnGetImageIndex", &TDBEditEh::GetOnGetImageIndex, &TDBEditEh::SetOnGetImageIndex)
      .Event("OnUpdateData", &TDBEditEh::OnUpdateData);
  RegisterClass<TCustomDBCheckBoxEh>("TCustomDBCheckBoxEh");
  // Its published set names the standard control events as a whole, the context popup
  // among them; the data edits name theirs one by one, without it.
  RegisterClass<TDBCheckBoxEh>("TDBCheckBoxEh")
      .Event("OnContextPopup", &TControl::OnContextPopup)
      .Property("DataSource", &TDBCheckBoxEh::GetDataSource, &TDBCheckBoxEh::SetDataSource)
      .Property("DataField", &TDBCheckBoxEh::GetDataField, &TDBCheckBoxEh::SetDataField)
      .Property("ReadOnly", &TDBCheckBoxEh::GetReadOnly, &TDBCheckBoxEh::SetReadOnly, false)
      .Property("AllowGrayed", &TDBCheckBoxEh::GetAllowGrayed, &TDBCheckBoxEh::SetAllowGrayed, false)
      .Enum("Alignment", &TDBCheckBoxEh::GetAlignment, &TDBCheckBoxEh::SetAlignment, AlignmentNames(), taRightJustify)
      .Property("AlwaysShowBorder", &TDBCheckBoxEh::GetAlwaysShowBorder, &TDBCheckBoxEh::SetAlwaysShowBorder, false)
      .Enum("State", &TDBCheckBoxEh::GetState, &TDBCheckBoxEh::SetState, CheckBoxStateNames(), cbUnchecked)
      .Stored([](TDBCheckBoxEh* b) { return b->DataLink()->DataIndependent(); })
      .Property("Flat", &TDBCheckBoxEh::GetFlat, &TDBCheckBoxEh::SetFlat, false)
      .Property("ValueChecked", &TDBCheckBoxEh::GetValueChecked, &TDBCheckBoxEh::SetValueChecked)
      .Stored([](TDBCheckBoxEh* b) { return b->GetValueChecked() != "True"; })
      .Property("ValueUnchecked", &TDBCheckBoxEh::GetValueUnchecked, &TDBCheckBoxEh::SetValueUnchecked)
      .Stored([](TDBCheckBoxEh* b) { return b->GetValueUnchecked() != "False"; })
      .Property("Checked", &TDBCheckBoxEh::GetChecked, &TDBCheckBoxEh::SetChecked, false)
      .Stored([](TDBCheckBoxEh* b) { return b->DataLink()->DataIndependent(); });
  RegisterClass<TCustomDBComboBoxEh>("TCustomDBComboBoxEh");
  RegisterClass<TDBComboBoxEh>("TDBComboBoxEh")
      .Hide("PasswordChar")
      .Object("DropDownBox", &TDBComboBoxEh::DropDownBox)
      .Object("EditButton", &TDBComboBoxEh::EditButton)
      .Strings("Items", [](TDBComboBoxEh* c) { return c->GetItems(); })
      .Strings("KeyItems", [](TDBComboBoxEh* c) { return c->GetKeyItems(); })
      // Read after the lists, a keyed box's text chooses its item; a bound box shows its field.
      .Property("Text", [](TDBComboBoxEh* c) { return c->GetText(); },
                [](TDBComboBoxEh* c, const AnsiString& v) { c->SetText(v); })
      .Stored([](TDBComboBoxEh* c) { return c->DataLink()->DataIndependent(); });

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

#include "widgets/registration.h"

#include <string_view>

#include "platform/classes/class_registry.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/graphics_colors.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/mask_edit.h"
#include "platform/ui/controls/menus.h"
#include "widgets/bit_button.h"
#include "widgets/button_edit.h"
#include "widgets/calculator.h"
#include "widgets/popup_panel.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/edit.h"
#include "widgets/dialog_buttons.h"
#include "widgets/frame_controller.h"
#include "widgets/label.h"
#include "widgets/list_view.h"
#include "widgets/splitter.h"
#include "widgets/rapid_fire_button.h"
#include "widgets/panel.h"
#include "widgets/progress_bar.h"
#include "widgets/reg_ini_file.h"
#include "widgets/status_bar.h"

namespace widgets {

const TEnumInfo& FrameStyleNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"fsNone", "fsFlat", "fsGroove", "fsBump", "fsLowered", "fsButtonDown", "fsRaised",
                             "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold", "fsFlatRounded"});
  return info;
}
// TFrameStyle: the styles of edit-like frames, status panes and the frame controller, which
// have no rounded frame.
const TEnumInfo& ControlFrameStyleNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"fsNone", "fsFlat", "fsGroove", "fsBump", "fsLowered", "fsButtonDown", "fsRaised",
                             "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold"});
  return info;
}
const TEnumInfo& SideNames() {
  static const TEnumInfo info = TEnumInfo::Flags({"sdLeft", "sdTop", "sdRight", "sdBottom"});
  return info;
}
const TEnumInfo& VisualStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"vsClassic", "vsWinXP", "vsGradient"});
  return info;
}
const TEnumInfo& GradientColorStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"gcsSystem", "gcsMSOffice", "gcsCustom"});
  return info;
}
const TEnumInfo& GradientDirectionNames() {
  static const TEnumInfo info = TEnumInfo::Sequential(
      {"gdDiagonalUp", "gdDiagonalDown", "gdHorizontalEnd", "gdHorizontalCenter", "gdHorizontalBox", "gdVerticalEnd",
       "gdVerticalCenter", "gdVerticalBox", "gdSquareBox", "gdBigSquareBox"});
  return info;
}
const TEnumInfo& TextStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"tsNormal", "tsRaised", "tsRecessed", "tsShadow"});
  return info;
}
const TEnumInfo& AlignmentVerticalNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"avTop", "avCenter", "avBottom"});
  return info;
}
const TEnumInfo& FramingPreferenceNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"fpCustomFraming", "fpXPThemes"});
  return info;
}
const TEnumInfo& HotTrackColorTypeNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"htctComplement", "htctActual"});
  return info;
}
const TEnumInfo& OrientationNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"orHorizontal", "orVertical"});
  return info;
}

namespace {

const TEnumInfo AlignNames =
    TEnumInfo::Sequential({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});

const TEnumInfo& NotificationNames() {
  static const TEnumInfo info = TEnumInfo::Flags(
      {"fcpColor", "fcpFocusColor", "fcpDisabledColor", "fcpReadOnlyColor", "fcpReadOnlyColorOnFocus", "fcpParentColor",
       "fcpFlatButtonColor", "fcpFlatButtons", "fcpFrameColor", "fcpFrameHotColor", "fcpFrameHotTrack",
       "fcpFrameHotStyle", "fcpFrameSides", "fcpFrameStyle", "fcpFrameVisible", "fcpFramingPreference"});
  return info;
}

// A colour property read and written by its identifier where it has one.
template <class B, class G, class S>
B& Color(B& builder, const char* name, G get, S set, TColor defaultValue) {
  builder.Property(name, get, set, defaultValue);
  builder.Info().Properties.back().Enum = &ColorIdentInfo();
  // A control's colour taken from its parent is not its own: written, it would turn
  // ParentColor off when read back.
  if (std::string_view(name) == "Color") {
    builder.Info().Properties.back().Stored = [](TObject* o) {
      auto* control = dynamic_cast<TControl*>(o);
      return control == nullptr || !control->GetParentColor();
    };
  }
  return builder;
}

// The frame-controller link and its notifications, as every client control publishes them.
template <class B, class T>
void FrameControllerProperties(B& b) {
  b.Property("FrameController", &T::GetFrameController, &T::SetFrameController)
      .Set("FrameControllerNotifications", &T::GetFrameControllerNotifications, &T::SetFrameControllerNotifications,
           NotificationNames(), fcAllNotifications);
}

void RegisterController() {
  auto fc = RegisterClass<TRzFrameController>("TRzFrameController");
  Color(fc, "Color", &TRzFrameController::GetColor, &TRzFrameController::SetColor, clWindow)
      .Stored([](TRzFrameController* c) { return !c->GetParentColor(); });
  fc.Property("ParentColor", &TRzFrameController::GetParentColor, &TRzFrameController::SetParentColor, false);
  Color(fc, "FlatButtonColor", &TRzFrameController::GetFlatButtonColor, &TRzFrameController::SetFlatButtonColor,
        clBtnFace);
  fc.Property("FlatButtons", &TRzFrameController::GetFlatButtons, &TRzFrameController::SetFlatButtons, true);
  Color(fc, "DisabledColor", &TRzFrameController::GetDisabledColor, &TRzFrameController::SetDisabledColor, clBtnFace);
  Color(fc, "ReadOnlyColor", &TRzFrameController::GetReadOnlyColor, &TRzFrameController::SetReadOnlyColor, clInfoBk);
  fc.Property("ReadOnlyColorOnFocus", &TRzFrameController::GetReadOnlyColorOnFocus,
              &TRzFrameController::SetReadOnlyColorOnFocus, false);
  Color(fc, "FocusColor", &TRzFrameController::GetFocusColor, &TRzFrameController::SetFocusColor, clWindow);
  Color(fc, "FrameColor", &TRzFrameController::GetFrameColor, &TRzFrameController::SetFrameColor, clBtnShadow);
  Color(fc, "FrameHotColor", &TRzFrameController::GetFrameHotColor, &TRzFrameController::SetFrameHotColor,
        clBtnShadow);
  fc.Property("FrameHotTrack", &TRzFrameController::GetFrameHotTrack, &TRzFrameController::SetFrameHotTrack, false)
      .Enum("FrameHotStyle", &TRzFrameController::GetFrameHotStyle, &TRzFrameController::SetFrameHotStyle,
            ControlFrameStyleNames(), fsFlatBold)
      .Set("FrameSides", &TRzFrameController::GetFrameSides, &TRzFrameController::SetFrameSides, SideNames(),
           sdAllSides)
      .Enum("FrameStyle", &TRzFrameController::GetFrameStyle, &TRzFrameController::SetFrameStyle,
            ControlFrameStyleNames(), fsFlat)
      .Property("FrameVisible", &TRzFrameController::GetFrameVisible, &TRzFrameController::SetFrameVisible, false)
      .Enum("FramingPreference", &TRzFrameController::GetFramingPreference, &TRzFrameController::SetFramingPreference,
            FramingPreferenceNames(), fpXPThemes)
      .Property("RegIniFile", &TRzFrameController::GetRegIniFile, &TRzFrameController::SetRegIniFile);
  static const TEnumInfo pathTypes = TEnumInfo::Sequential({"ptIniFile", "ptRegistry"});
  static const TEnumInfo regKeys =
      TEnumInfo::Sequential({"hkeyClassesRoot", "hkeyCurrentUser", "hkeyLocalMachine", "hkeyUsers",
                             "hkeyPerformanceData", "hkeyCurrentConfig", "hkeyDynData"});
  static const TEnumInfo access =
      TEnumInfo::Flags({"keyQueryValue", "keySetValue", "keyCreateSubKey", "keyEnumerateSubKeys", "keyNotify",
                        "keyCreateLink", "keyRead", "keyWrite", "keyExecute", "keyAllAccess"});
  static const TEnumInfo folders = TEnumInfo::Sequential(
      {"sfNone", "sfUserAppDataRoaming", "sfUserAppDataLocal", "sfUserDocuments", "sfProgramData"});
  static const TEnumInfo encodings = TEnumInfo::Sequential({"feDefault", "feUTF8", "feUnicode"});
  RegisterClass<TRzRegIniFile>("TRzRegIniFile")
      .Property("Path", &TRzRegIniFile::GetPath, &TRzRegIniFile::SetPath)
      .Enum("PathType", &TRzRegIniFile::GetPathType, &TRzRegIniFile::SetPathType, pathTypes, ptIniFile)
      .Enum("RegKey", &TRzRegIniFile::GetRegKey, &TRzRegIniFile::SetRegKey, regKeys, hkeyCurrentUser)
      .Set("RegAccess", &TRzRegIniFile::GetRegAccess, &TRzRegIniFile::SetRegAccess, access, 1u << keyAllAccess)
      .Enum("SpecialFolder", &TRzRegIniFile::GetSpecialFolder, &TRzRegIniFile::SetSpecialFolder, folders, sfNone)
      .Enum("FileEncoding", &TRzRegIniFile::GetFileEncoding, &TRzRegIniFile::SetFileEncoding, encodings, feDefault);
}

// The vendor note every control of the set publishes: shown, never stored, no behaviour.
template <class T>
void AboutProperty(TClassBuilder<T>& builder) {
  builder.Property("About", [](T*) { return AnsiString("Vorlix visual component set"); }, [](T*, const AnsiString&) {})
      .Stored([](T*) { return false; });
}

template <class T>
void PanelProperties(TClassBuilder<T>& p, TFrameStyleEx outer, TFrameStyleEx inner) {
  using P = TRzCustomPanel;
  p.Enum("Alignment", &P::GetAlignment, &P::SetAlignment, AlignmentNames(), taCenter)
      .Enum("AlignmentVertical", &P::GetAlignmentVertical, &P::SetAlignmentVertical, AlignmentVerticalNames(),
            avCenter)
      .Property("BevelWidth", &P::GetBevelWidth, &P::SetBevelWidth, 1)
      .Property("BorderWidth", &P::GetBorderWidth, &P::SetBorderWidth, 0)
      .Property("FullRepaint", &P::GetFullRepaint, &P::SetFullRepaint, true)
      .Property("Locked", &P::GetLocked, &P::SetLocked, false)
      .Enum("BorderInner", &P::GetBorderInner, &P::SetBorderInner, FrameStyleNames(), inner)
      .Enum("BorderOuter", &P::GetBorderOuter, &P::SetBorderOuter, FrameStyleNames(), outer)
      .Set("BorderSides", &P::GetBorderSides, &P::SetBorderSides, SideNames(), sdAllSides);
  Color(p, "Color", &TControl::GetColor, &TControl::SetColor, clBtnFace);
  p.Property("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, false);
  Color(p, "BorderColor", &P::GetBorderColor, &P::SetBorderColor, clBtnFace);
  Color(p, "BorderHighlight", &P::GetBorderHighlight, &P::SetBorderHighlight, clBtnHighlight);
  Color(p, "BorderShadow", &P::GetBorderShadow, &P::SetBorderShadow, clBtnShadow);
  Color(p, "FlatColor", &P::GetFlatColor, &P::SetFlatColor, clBtnShadow);
  p.Property("FlatColorAdjustment", &P::GetFlatColorAdjustment, &P::SetFlatColorAdjustment, 30)
      .Property("PaintClientArea", &P::GetPaintClientArea, &P::SetPaintClientArea, true)
      .Enum("VisualStyle", &P::GetVisualStyle, &P::SetVisualStyle, VisualStyleNames(), vsWinXP)
      .Enum("GradientColorStyle", &P::GetGradientColorStyle, &P::SetGradientColorStyle, GradientColorStyleNames(),
            gcsSystem);
  Color(p, "GradientColorStart", &P::GetGradientColorStart, &P::SetGradientColorStart, clWhite);
  Color(p, "GradientColorStop", &P::GetGradientColorStop, &P::SetGradientColorStop, clBtnFace);
  p.Enum("GradientDirection", &P::GetGradientDirection, &P::SetGradientDirection, GradientDirectionNames(),
         gdHorizontalEnd);
  Color(p, "GridColor", &P::GetGridColor, &P::SetGridColor, clBtnShadow);
  static const TEnumInfo gridStyles = TEnumInfo::Sequential({"gsDots", "gsDottedLines", "gsSolidLines"});
  p.Enum("GridStyle", &P::GetGridStyle, &P::SetGridStyle, gridStyles, gsDots)
      .Property("GridXSize", &P::GetGridXSize, &P::SetGridXSize, 8)
      .Property("GridYSize", &P::GetGridYSize, &P::SetGridYSize, 8)
      .Property("ShowGrid", &P::GetShowGrid, &P::SetShowGrid, false)
      .Property("Transparent", &P::GetTransparent, &P::SetTransparent, false)
      .Property("TextMargin", &P::GetTextMargin, &P::SetTextMargin, 0)
      .Property("TextMarginVertical", &P::GetTextMarginVertical, &P::SetTextMarginVertical, 0)
      .Property("WordWrap", &P::GetWordWrap, &P::SetWordWrap, true)
      .Property("ShowDockClientCaptions", &P::GetShowDockClientCaptions, &P::SetShowDockClientCaptions, true)
      .Event("OnMouseEnter", &P::OnMouseEnter)
      .Event("OnMouseLeave", &P::OnMouseLeave)
      .Event("OnPaint", &P::OnPaint);
  FrameControllerProperties<TClassBuilder<T>, P>(p);
}

void RegisterPanels() {
  RegisterClass<TRzCustomPanel>("TRzCustomPanel");
  auto panel = RegisterClass<TRzPanel>("TRzPanel");
  AboutProperty(panel);
  PanelProperties(panel, fsRaised, fsNone);
  // Among the platform panel's usual events, which the panel publishes as they are.
  panel.Property("UseDockManager", &TRzPanel::GetUseDockManager, &TRzPanel::SetUseDockManager, false)
      .Event("OnContextPopup", &TControl::OnContextPopup);
  RegisterClass<TRzCustomGroupBox>("TRzCustomGroupBox");
  auto group = RegisterClass<TRzGroupBox>("TRzGroupBox");
  AboutProperty(group);
  PanelProperties(group, fsNone, fsNone);
  static const TEnumInfo groupStyles =
      TEnumInfo::Sequential({"gsStandard", "gsCustom", "gsTopLine", "gsFlat", "gsBanner", "gsUnderline"});
  using G = TRzCustomGroupBox;
  group.Enum("Alignment", &G::GetAlignment, &G::SetAlignment, AlignmentNames(), taLeftJustify)
      .Enum("GroupStyle", &G::GetGroupStyle, &G::SetGroupStyle, groupStyles, gsFlat)
      .Property("BannerHeight", &G::GetBannerHeight, &G::SetBannerHeight, 0)
      .Property("Height", &TControl::GetHeight, &TControl::SetHeight, 105)
      .Object("CaptionFont", &G::GetCaptionFont)
      .Stored([](G* g) { return g->CaptionFontSet(); });

  auto bar = RegisterClass<TRzStatusBar>("TRzStatusBar");
  PanelProperties(bar, fsNone, fsNone);
  AboutProperty(bar);
  using S = TRzStatusBar;
  bar.Enum("Align", &TControl::GetAlign, &TControl::SetAlign, AlignNames, alBottom)
      .Property("AutoStyle", &S::GetAutoStyle, &S::SetAutoStyle, true)
      .Property("SimpleStatus", &S::GetSimpleStatus, &S::SetSimpleStatus, false)
      .Property("SimpleCaption", &S::GetSimpleCaption, &S::SetSimpleCaption)
      .Enum("SimpleFrameStyle", &S::GetSimpleFrameStyle, &S::SetSimpleFrameStyle, ControlFrameStyleNames(), fsFlat)
      .Property("ShowSizeGrip", &S::GetShowSizeGrip, &S::SetShowSizeGrip, true)
      .Property("AutoScalePanes", &S::GetAutoScalePanes, &S::SetAutoScalePanes, false);
  // The four auto-styled properties have no default: layouts always store them.
  for (const char* name : {"BorderInner", "BorderOuter", "BorderSides", "BorderWidth"}) {
    for (auto& p : bar.Info().Properties)
      if (p.Name == name) p.HasDefault = false;
  }

  using Q = TRzCustomStatusPane;
  RegisterClass<TRzCustomStatusPane>("TRzCustomStatusPane");
  auto pane = RegisterClass<TRzStatusPane>("TRzStatusPane");
  AboutProperty(pane);
  pane.Enum("Alignment", &Q::GetAlignment, &Q::SetAlignment, AlignmentNames(), taLeftJustify)
      .Property("AutoHint", &Q::GetAutoHint, &Q::SetAutoHint, false)
      .Property("DefaultWidth", &Q::GetDefaultWidth, &Q::SetDefaultWidth, 40)
      .Property("Blinking", &Q::GetBlinking, &Q::SetBlinking, false);
  Color(pane, "BlinkColor", &Q::GetBlinkColor, &Q::SetBlinkColor, clHighlight);
  pane.Property("BlinkIntervalOff", &Q::GetBlinkIntervalOff, &Q::SetBlinkIntervalOff, 500)
      .Property("BlinkIntervalOn", &Q::GetBlinkIntervalOn, &Q::SetBlinkIntervalOn, 500)
      .Enum("FrameStyle", &Q::GetFrameStyle, &Q::SetFrameStyle, ControlFrameStyleNames(), fsFlat);
  Color(pane, "FlatColor", &Q::GetFlatColor, &Q::SetFlatColor, clBtnShadow);
  pane.Property("FlatColorAdjustment", &Q::GetFlatColorAdjustment, &Q::SetFlatColorAdjustment, 30)
      .Property("CaptionOffset", &Q::GetCaptionOffset, &Q::SetCaptionOffset, 2)
      .Property("BorderWidth", &Q::GetBorderWidth, &Q::SetBorderWidth, 1);
  Color(pane, "FillColor", &Q::GetFillColor, &Q::SetFillColor, clBtnFace)
      .Stored([](Q* q) { return !q->GetParentFillColor(); });
  pane.Property("ParentFillColor", &Q::GetParentFillColor, &Q::SetParentFillColor, true)
      .Property("Transparent", &Q::GetTransparent, &Q::SetTransparent, true)
      .Event("OnMouseEnter", &Q::OnMouseEnter)
      .Event("OnMouseLeave", &Q::OnMouseLeave);
  FrameControllerProperties<decltype(pane), Q>(pane);

  using R = TRzCustomProgressBar;
  RegisterClass<TRzCustomProgressBar>("TRzCustomProgressBar");
  auto progress = RegisterClass<TRzProgressBar>("TRzProgressBar");
  AboutProperty(progress);
  static const TEnumInfo barStyles = TEnumInfo::Sequential({"bsTraditional", "bsLED", "bsGradient"});
  progress.Enum("BarStyle", &R::GetBarStyle, &R::SetBarStyle, barStyles, bsTraditional);
  Color(progress, "BarColor", &R::GetBarColor, &R::SetBarColor, clHighlight);
  Color(progress, "BarColorStop", &R::GetBarColorStop, &R::SetBarColorStop, clHotLight);
  Color(progress, "BackColor", &R::GetBackColor, &R::SetBackColor, clWhite);
  Color(progress, "BackColorStop", &R::GetBackColorStop, &R::SetBackColorStop, clBtnFace);
  progress
      .Enum("GradientDirection", &R::GetGradientDirection, &R::SetGradientDirection, GradientDirectionNames(),
            gdHorizontalCenter)
      .Enum("BorderOuter", &R::GetBorderOuter, &R::SetBorderOuter, FrameStyleNames(), fsLowered)
      .Enum("BorderInner", &R::GetBorderInner, &R::SetBorderInner, FrameStyleNames(), fsNone)
      .Property("BorderWidth", &R::GetBorderWidth, &R::SetBorderWidth, 0);
  Color(progress, "BorderColor", &R::GetBorderColor, &R::SetBorderColor, clBtnFace);
  progress.Property("BevelWidth", &R::GetBevelWidth, &R::SetBevelWidth, 1);
  Color(progress, "FlatColor", &R::GetFlatColor, &R::SetFlatColor, clBtnShadow);
  progress.Property("FlatColorAdjustment", &R::GetFlatColorAdjustment, &R::SetFlatColorAdjustment, 30)
      .Property("InteriorOffset", &R::GetInteriorOffset, &R::SetInteriorOffset, 0)
      .Property("NumSegments", &R::GetNumSegments, &R::SetNumSegments, 20)
      .Enum("Orientation", &R::GetOrientation, &R::SetOrientation, OrientationNames(), orHorizontal)
      // The total first: parts complete above it are read as the total.
      .Property("TotalParts", &R::GetTotalParts, &R::SetTotalParts, 0)
      .Property("PartsComplete", &R::GetPartsComplete, &R::SetPartsComplete, 0)
      .Property("Percent", &R::GetPercent, &R::SetPercent, 0)
      .Property("ShowPercent", &R::GetShowPercent, &R::SetShowPercent, true)
      .Property("ShowParts", &R::GetShowParts, &R::SetShowParts, false)
      .Property("ThemeAware", &R::GetThemeAware, &R::SetThemeAware, true)
      .Event("OnChange", &R::OnChange);
  FrameControllerProperties<decltype(progress), R>(progress);
}

const TEnumInfo& ModalResultNames() {
  static const TEnumInfo info{{"mrNone", mrNone},   {"mrOk", mrOk},       {"mrCancel", mrCancel},
                              {"mrAbort", mrAbort}, {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore},
                              {"mrYes", mrYes},     {"mrNo", mrNo},       {"mrAll", mrAll},
                              {"mrNoToAll", mrNoToAll}, {"mrYesToAll", mrYesToAll}};
  return info;
}
const TEnumInfo& LayoutNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
  return info;
}

// The look every button of the set publishes.
template <class B>
void CustomButtonProperties(B& b) {
  using C = TRzCustomButton;
  b.Enum("AlignmentVertical", &C::GetAlignmentVertical, &C::SetAlignmentVertical, AlignmentVerticalNames(), avCenter);
  Color(b, "HotTrackColor", &C::GetHotTrackColor, &C::SetHotTrackColor, kHotTrackOrange);
  b.Enum("HotTrackColorType", &C::GetHotTrackColorType, &C::SetHotTrackColorType, HotTrackColorTypeNames(),
         htctActual);
  Color(b, "HighlightColor", &C::GetHighlightColor, &C::SetHighlightColor, clHighlight);
  b.Property("LightTextStyle", &C::GetLightTextStyle, &C::SetLightTextStyle, false)
      .Enum("TextStyle", &C::GetTextStyle, &C::SetTextStyle, TextStyleNames(), tsNormal);
  Color(b, "TextHighlightColor", &C::GetTextHighlightColor, &C::SetTextHighlightColor, clBtnHighlight);
  Color(b, "TextShadowColor", &C::GetTextShadowColor, &C::SetTextShadowColor, clBtnShadow);
  b.Property("TextShadowDepth", &C::GetTextShadowDepth, &C::SetTextShadowDepth, 2)
      .Property("HotTrack", &C::GetHotTrack, &C::SetHotTrack, false)
      .Property("ThemeAware", &C::GetThemeAware, &C::SetThemeAware, true)
      .Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, true)
      .Property("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, false)
      .Property("HelpContext", &C::GetHelpContext, &C::SetHelpContext, 0)
      .Event("OnMouseEnter", &C::OnMouseEnter)
      .Event("OnMouseLeave", &C::OnMouseLeave);
}

void RegisterButtons() {
  RegisterButtonClasses();
  RegisterClass<TRzCustomButton>("TRzCustomButton");
  using B = TRzButton;
  auto button = RegisterClass<TRzButton>("TRzButton");
  AboutProperty(button);
  CustomButtonProperties(button);
  Color(button, "Color", &TControl::GetColor, &TControl::SetColor, clBtnFace);
  button.Enum("Alignment", &B::GetAlignment, &B::SetAlignment, AlignmentNames(), taCenter)
      .Property("AllowAllUp", &B::GetAllowAllUp, &B::SetAllowAllUp, false)
      .Property("Cancel", &B::GetCancel, &B::SetCancel, false)
      .Property("Default", &B::GetDefault, &B::SetDefault, false)
      .Property("DropDownOnEnter", &B::GetDropDownOnEnter, &B::SetDropDownOnEnter, true);
  Color(button, "FrameColor", &B::GetFrameColor, &B::SetFrameColor, cl3DDkShadow);
  button.Property("GroupIndex", &B::GetGroupIndex, &B::SetGroupIndex, 0)
      // After the group: a button outside any group cannot stay down.
      .Property("Down", &B::GetDown, &B::SetDown, false)
      .Enum("ModalResult", &B::GetModalResult, &B::SetModalResult, ModalResultNames(), mrNone)
      .Property("ShowDownPattern", &B::GetShowDownPattern, &B::SetShowDownPattern, true)
      .Property("ShowFocusRect", &B::GetShowFocusRect, &B::SetShowFocusRect, true)
      .Event("OnContextPopup", &TControl::OnContextPopup);

  using T = TRzBitBtn;
  static const TEnumInfo kinds = TEnumInfo::Sequential(
      {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
  auto bit = RegisterClass<TRzBitBtn>("TRzBitBtn");
  AboutProperty(bit);
  // Kind first: a preset read from a layout must not overwrite the values stored after it.
  bit.Enum("Kind", &T::GetKind, &T::SetKind, kinds, bkCustom)
      .Property("Caption", &TControl::GetCaption, &TControl::SetCaption)
      .Stored([](T* t) { return t->CaptionStored(); })
      .Property("Cancel", &B::GetCancel, &B::SetCancel, false)
      .Stored([](T* t) { return t->KindIsCustom(); })
      .Property("Default", &B::GetDefault, &B::SetDefault, false)
      .Stored([](T* t) { return t->KindIsCustom(); })
      .Enum("ModalResult", &B::GetModalResult, &B::SetModalResult, ModalResultNames(), mrNone)
      .Stored([](T* t) { return t->KindIsCustom(); })
      .Object("Glyph", &T::GetGlyph)
      .Stored([](T* t) { return t->KindIsCustom(); })
      .Property("NumGlyphs", &T::GetNumGlyphs, &T::SetNumGlyphs, 1)
      .Stored([](T* t) { return t->KindIsCustom(); })
      .Enum("Layout", &T::GetLayout, &T::SetLayout, LayoutNames(), blGlyphLeft)
      .Property("Margin", &T::GetMargin, &T::SetMargin, 2)
      .Property("Spacing", &T::GetSpacing, &T::SetSpacing, 4)
      .Property("ImageIndex", &T::GetImageIndex, &T::SetImageIndex, -1)
      .Property("DisabledIndex", &T::GetDisabledIndex, &T::SetDisabledIndex, -1)
      .Property("Images", &T::GetImages, &T::SetImages);

  using K = TRzControlButton;
  static const TEnumInfo styles =
      TEnumInfo::Sequential({"cbsNone", "cbsLeft", "cbsUp", "cbsRight", "cbsDown", "cbsDropDown"});
  auto control = RegisterClass<TRzControlButton>("TRzControlButton");
  AboutProperty(control);
  control.Property("Flat", &K::GetFlat, &K::SetFlat, false)
      .Object("Glyph", &K::GetGlyph)
      .Property("NumGlyphs", &K::GetNumGlyphs, &K::SetNumGlyphs, 1)
      .Property("Delay", &K::GetDelay, &K::SetDelay, 100)
      .Property("InitialDelay", &K::GetInitialDelay, &K::SetInitialDelay, 400)
      .Property("RepeatClicks", &K::GetRepeatClicks, &K::SetRepeatClicks, false)
      .Enum("Style", &K::GetStyle, &K::SetStyle, styles, cbsNone)
      .Event("OnMouseEnter", &K::OnMouseEnter)
      .Event("OnMouseLeave", &K::OnMouseLeave)
      .Event("OnContextPopup", &TControl::OnContextPopup);
  Color(control, "Color", &TControl::GetColor, &TControl::SetColor, clBtnFace);

  using F = TRzRapidFireButton;
  static const TEnumInfo scrolls = TEnumInfo::Sequential({"scsNone", "scsLeft", "scsUp", "scsRight", "scsDown"});
  auto rapid = RegisterClass<TRzRapidFireButton>("TRzRapidFireButton");
  AboutProperty(rapid);
  rapid.Property("Delay", &F::GetDelay, &F::SetDelay, 100)
      .Property("InitialDelay", &F::GetInitialDelay, &F::SetInitialDelay, 400)
      .Enum("ScrollStyle", &F::GetScrollStyle, &F::SetScrollStyle, scrolls, scsNone);

  using C = TRzCustomButton;
  using G = TRzCustomGlyphButton;
  using X = TRzCustomCheckBox;
  static const TEnumInfo states = TEnumInfo::Sequential({"cbUnchecked", "cbChecked", "cbGrayed"});
  static const TEnumInfo hotStyles = TEnumInfo::Sequential({"htsInterior", "htsFrame"});
  RegisterClass<TRzCustomGlyphButton>("TRzCustomGlyphButton");
  RegisterClass<TRzCustomCheckBox>("TRzCustomCheckBox");
  auto box = RegisterClass<TRzCheckBox>("TRzCheckBox");
  AboutProperty(box);
  CustomButtonProperties(box);
  box.Event("OnContextPopup", &TControl::OnContextPopup);
  box.Enum("AlignmentVertical", &G::GetAlignmentVertical, &G::SetAlignmentVertical, AlignmentVerticalNames(), avTop)
      .Property("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, true)
      .Enum("Alignment", &G::GetAlignment, &G::SetAlignment, AlignmentNames(), taRightJustify)
      .Property("AllowGrayed", &X::GetAllowGrayed, &X::SetAllowGrayed, false)
      .Property("AutoSize", &TControl::GetAutoSize, &G::SetAutoSize, true)
      .Property("Checked", &X::GetChecked, &X::SetChecked, false)
      .Stored([](X* x) { return !x->CheckedFromAction(); })
      .Enum("State", &X::GetState, &X::SetState, states, cbUnchecked);
  box.Info().Properties.back().HasDefault = false;  // State is always written
  box.Object("CustomGlyphs", &G::GetCustomGlyphs)
      .Property("CustomGlyphImages", &G::GetCustomGlyphImages, &G::SetCustomGlyphImages)
      .Property("UseCustomGlyphs", &G::GetUseCustomGlyphs, &G::SetUseCustomGlyphs, false);
  Color(box, "Color", &TControl::GetColor, &TControl::SetColor, clWindow);
  Color(box, "DisabledColor", &G::GetDisabledColor, &G::SetDisabledColor, clBtnFace);
  Color(box, "FillColor", &G::GetFillColor, &G::SetFillColor, clWindow);
  Color(box, "FocusColor", &G::GetFocusColor, &G::SetFocusColor, clWindow);
  Color(box, "FrameColor", &G::GetFrameColor, &G::SetFrameColor, clBtnShadow);
  Color(box, "ReadOnlyColor", &G::GetReadOnlyColor, &G::SetReadOnlyColor, clInfoBk);
  Color(box, "TransparentColor", &G::GetTransparentColor, &G::SetTransparentColor, clOlive);
  Color(box, "WinMaskColor", &G::GetWinMaskColor, &G::SetWinMaskColor, clLime);
  box.Enum("HotTrackStyle", &G::GetHotTrackStyle, &G::SetHotTrackStyle, hotStyles, htsInterior)
      .Property("ReadOnly", &G::GetReadOnly, &G::SetReadOnly, false)
      .Property("ReadOnlyColorOnFocus", &G::GetReadOnlyColorOnFocus, &G::SetReadOnlyColorOnFocus, false)
      .Property("TabOnEnter", &G::GetTabOnEnter, &G::SetTabOnEnter, false)
      .Property("Transparent", &C::GetTransparent, &G::SetTransparent, false)
      .Property("WordWrap", &G::GetWordWrap, &G::SetWordWrap, false);
  FrameControllerProperties<decltype(box), G>(box);

  using D = TRzDialogButtons;
  auto bar = RegisterClass<TRzDialogButtons>("TRzDialogButtons");
  AboutProperty(bar);
  PanelProperties(bar, fsNone, fsNone);
  bar.Enum("Align", &D::GetButtonsAlign, &D::SetButtonsAlign, AlignNames, alBottom)
      .Property("CaptionOk", &D::GetCaptionOk, &D::SetCaptionOk)
      .Stored([](D* d) { return d->GetCaptionOk() != btnmsg::SOKButton; })
      .Property("CaptionCancel", &D::GetCaptionCancel, &D::SetCaptionCancel)
      .Stored([](D* d) { return d->GetCaptionCancel() != btnmsg::SCancelButton; })
      .Property("CaptionHelp", &D::GetCaptionHelp, &D::SetCaptionHelp)
      .Stored([](D* d) { return d->GetCaptionHelp() != btnmsg::SHelpButton; });
  static const char* const suffixes[] = {"Ok", "Cancel", "Help"};
  static const bool shown[] = {true, true, false};
  static const TModalResult results[] = {mrOk, mrCancel, mrNone};
  for (int i = 1; i <= 3; ++i) {
    const AnsiString suffix = suffixes[i - 1];
    bar.Enum("ModalResult" + suffix, [i](D* d) { return d->GetModalResult(i); },
             [i](D* d, TModalResult v) { d->SetModalResult(i, v); }, ModalResultNames(), results[i - 1])
        .Property("Enable" + suffix, [i](D* d) { return d->GetEnableButton(i); },
                  [i](D* d, bool v) { d->SetEnableButton(i, v); }, true)
        .Property("Width" + suffix, [i](D* d) { return d->GetButtonWidth(i); },
                  [i](D* d, Integer v) { d->SetButtonWidth(i, v); }, 75)
        .Property("Action" + suffix, [i](D* d) { return d->GetButtonAction(i); },
                  [i](D* d, TBasicAction* v) { d->SetButtonAction(i, v); });
  }
  bar.Property("ShowOKButton", [](D* d) { return d->GetShowButton(1); }, [](D* d, bool v) { d->SetShowButton(1, v); },
               shown[0])
      .Property("ShowCancelButton", [](D* d) { return d->GetShowButton(2); },
                [](D* d, bool v) { d->SetShowButton(2, v); }, shown[1])
      .Property("ShowHelpButton", [](D* d) { return d->GetShowButton(3); },
                [](D* d, bool v) { d->SetShowButton(3, v); }, shown[2])
      .Property("OKDefault", &D::GetOKDefault, &D::SetOKDefault, true)
      .Property("CancelCancel", &D::GetCancelCancel, &D::SetCancelCancel, true);
  Color(bar, "ButtonColor", &D::GetButtonColor, &D::SetButtonColor, clBtnFace);
  Color(bar, "ButtonFrameColor", &D::GetButtonFrameColor, &D::SetButtonFrameColor, cl3DDkShadow);
  bar.Property("HotTrack", &D::GetHotTrack, &D::SetHotTrack, false);
  Color(bar, "HighlightColor", &D::GetHighlightColor, &D::SetHighlightColor, clHighlight);
  Color(bar, "HotTrackColor", &D::GetHotTrackColor, &D::SetHotTrackColor, kHotTrackOrange);
  bar.Enum("HotTrackColorType", &D::GetHotTrackColorType, &D::SetHotTrackColorType, HotTrackColorTypeNames(),
           htctActual)
      .Property("ShowDivider", &D::GetShowDivider, &D::SetShowDivider, false)
      .Property("ShowGlyphs", &D::GetShowGlyphs, &D::SetShowGlyphs, false)
      .Property("Height", &TControl::GetHeight, &TControl::SetHeight, 36)
      .Event("OnClickOk", &D::OnClickOk)
      .Event("OnClickCancel", &D::OnClickCancel)
      .Event("OnClickHelp", &D::OnClickHelp);
}

void RegisterLabel() {
  using L = TRzLabel;
  auto label = RegisterClass<TRzLabel>("TRzLabel");
  AboutProperty(label);
  label.Property("Angle", &L::GetAngle, &L::SetAngle, 0)
      .Property("Blinking", &L::GetBlinking, &L::SetBlinking, false);
  Color(label, "BlinkColor", &L::GetBlinkColor, &L::SetBlinkColor, clHighlight);
  label.Property("BlinkIntervalOff", &L::GetBlinkIntervalOff, &L::SetBlinkIntervalOff, 500)
      .Stored([](L*) { return false; })
      .Property("BlinkIntervalOn", &L::GetBlinkIntervalOn, &L::SetBlinkIntervalOn, 500)
      .Stored([](L*) { return false; })
      .Property("BevelWidth", &L::GetBevelWidth, &L::SetBevelWidth, 1)
      .Enum("BorderInner", &L::GetBorderInner, &L::SetBorderInner, FrameStyleNames(), fsNone)
      .Enum("BorderOuter", &L::GetBorderOuter, &L::SetBorderOuter, FrameStyleNames(), fsNone)
      .Set("BorderSides", &L::GetBorderSides, &L::SetBorderSides, SideNames(), sdAllSides)
      .Property("BorderWidth", &L::GetBorderWidth, &L::SetBorderWidth, 0);
  Color(label, "BorderColor", &L::GetBorderColor, &L::SetBorderColor, clBtnFace);
  Color(label, "BorderHighlight", &L::GetBorderHighlight, &L::SetBorderHighlight, clBtnHighlight);
  Color(label, "BorderShadow", &L::GetBorderShadow, &L::SetBorderShadow, clBtnShadow);
  Color(label, "FlatColor", &L::GetFlatColor, &L::SetFlatColor, clBtnShadow);
  static const TEnumInfo centres =
      TEnumInfo::Sequential({"cpUpperLeft", "cpUpperCenter", "cpUpperRight", "cpLeftCenter", "cpCenter",
                             "cpRightCenter", "cpLowerLeft", "cpLowerCenter", "cpLowerRight"});
  static const TEnumInfo rotations = TEnumInfo::Sequential({"roNone", "roFlat", "roCurve"});
  static const TEnumInfo condense = TEnumInfo::Sequential({"ccNone", "ccAtEnd", "ccWithinPath"});
  label.Property("FlatColorAdjustment", &L::GetFlatColorAdjustment, &L::SetFlatColorAdjustment, 30)
      .Enum("CenterPoint", &L::GetCenterPoint, &L::SetCenterPoint, centres, cpCenter)
      .Property("FlyByEnabled", &L::GetFlyByEnabled, &L::SetFlyByEnabled, false);
  Color(label, "FlyByColor", &L::GetFlyByColor, &L::SetFlyByColor, clHighlight);
  label.Property("LightTextStyle", &L::GetLightTextStyle, &L::SetLightTextStyle, false)
      .Enum("TextStyle", &L::GetTextStyle, &L::SetTextStyle, TextStyleNames(), tsNormal)
      .Enum("Rotation", &L::GetRotation, &L::SetRotation, rotations, roNone);
  Color(label, "HighlightColor", &L::GetHighlightColor, &L::SetHighlightColor, clBtnHighlight);
  Color(label, "ShadowColor", &L::GetShadowColor, &L::SetShadowColor, clBtnShadow);
  label.Property("ShadowDepth", &L::GetShadowDepth, &L::SetShadowDepth, 2)
      .Property("TextMargin", &L::GetTextMargin, &L::SetTextMargin, 0)
      .Enum("CondenseCaption", &L::GetCondenseCaption, &L::SetCondenseCaption, condense, ccNone);
  // The label's own Layout accessors, so a descendant's override is the one a layout sets.
  static const TEnumInfo layouts = TEnumInfo::Sequential({"tlTop", "tlCenter", "tlBottom"});
  label.Enum("Layout", &L::GetLayout, &L::SetLayout, layouts, tlTop);
  Color(label, "Color", &TControl::GetColor, &TControl::SetColor, clBtnFace);
  FrameControllerProperties<decltype(label), L>(label);
}

// The colour and frame properties of the edit-like controls; each is left out of a layout
// when a frame controller owns it.
// Stored unless a linked frame controller owns the setting.
template <class T>
auto NotOwnedByController(TRzFrameControllerPropertyConnection c) {
  return [c](T* t) { return t->GetFrameController() == nullptr || !HasNotification(t->GetFrameControllerNotifications(), c); };
}

// editLike: the read-only colours and Enter as Tab, which a list view has no use for.
template <class B, class T>
void FramedProperties(B& b, bool editLike = true) {
  auto owned = [](TRzFrameControllerPropertyConnection c) { return NotOwnedByController<T>(c); };
  // A disabled or read-only control shows its state colour; the layout keeps the control's own
  // colour, which it shows again in the normal state (the state colour written in its place,
  // or left out, would lose it on reading).
  Color(b, "Color", [](T* t) { return t->NormalColor(); }, &TControl::SetColor, clWindow).Stored(owned(fcpColor));
  Color(b, "DisabledColor", &T::GetDisabledColor, &T::SetDisabledColor, clBtnFace).Stored(owned(fcpDisabledColor));
  // Left out when it equals the colour written as Color (the control's own): compared with the
  // colour shown, a layout written while focused, read-only or disabled would drop a focus colour
  // that merely matches the state colour, and reading it back would lose it.
  Color(b, "FocusColor", &T::GetFocusColor, &T::SetFocusColor, clWindow)
      .Stored([owned](T* t) {
        return ColorToRGB(t->GetFocusColor()) != ColorToRGB(t->NormalColor()) && owned(fcpFocusColor)(t);
      });
  if (editLike) {
    Color(b, "ReadOnlyColor", &T::GetReadOnlyColor, &T::SetReadOnlyColor, clInfoBk).Stored(owned(fcpReadOnlyColor));
    b.Property("ReadOnlyColorOnFocus", &T::GetReadOnlyColorOnFocus, &T::SetReadOnlyColorOnFocus, false)
        .Stored(owned(fcpReadOnlyColorOnFocus));
  }
  Color(b, "FrameColor", &T::GetFrameColor, &T::SetFrameColor, clBtnShadow).Stored(owned(fcpFrameColor));
  Color(b, "FrameHotColor", &T::GetFrameHotColor, &T::SetFrameHotColor, clBtnShadow).Stored(owned(fcpFrameHotColor));
  b.Property("FrameHotTrack", &T::GetFrameHotTrack, &T::SetFrameHotTrack, false)
      .Stored(owned(fcpFrameHotTrack))
      .Enum("FrameHotStyle", &T::GetFrameHotStyle, &T::SetFrameHotStyle, ControlFrameStyleNames(), fsFlatBold)
      .Stored(owned(fcpFrameHotStyle))
      .Set("FrameSides", &T::GetFrameSides, &T::SetFrameSides, SideNames(), sdAllSides)
      .Stored(owned(fcpFrameSides))
      .Enum("FrameStyle", &T::GetFrameStyle, &T::SetFrameStyle, ControlFrameStyleNames(), fsFlat)
      .Stored(owned(fcpFrameStyle))
      .Property("FrameVisible", &T::GetFrameVisible, &T::SetFrameVisible, false)
      .Stored(owned(fcpFrameVisible))
      .Enum("FramingPreference", &T::GetFramingPreference, &T::SetFramingPreference, FramingPreferenceNames(),
            fpXPThemes)
      .Stored(owned(fcpFramingPreference));
  if (editLike) b.Property("TabOnEnter", &T::GetTabOnEnter, &T::SetTabOnEnter, false);
  b.Event("OnMouseEnter", &T::OnMouseEnter).Event("OnMouseLeave", &T::OnMouseLeave);
  FrameControllerProperties<B, T>(b);
}

void RegisterEdits() {
  using E = TRzCustomEdit;
  RegisterClass<TRzCustomEdit>("TRzCustomEdit");
  auto edit = RegisterClass<TRzEdit>("TRzEdit");
  AboutProperty(edit);
  FramedProperties<decltype(edit), E>(edit);
  // The plain edit rejects no key and has no drop-down of its own, so the beep switch is
  // published only by the edits built on it, and the drop-down events by none.
  auto editProperties = [](auto& b, TAlignment alignment, bool beep = true) {
    b.Enum("Alignment", &E::GetAlignment, &E::SetAlignment, AlignmentNames(), alignment)
        .Property("ReadOnly", &E::GetReadOnly, &E::SetReadOnly, false)
        .Property("TextHint", &E::GetTextHint, &E::SetTextHint)
        .Property("TextHintVisibleOnFocus", &E::GetTextHintVisibleOnFocus, &E::SetTextHintVisibleOnFocus, false);
    if (beep) b.Property("BeepOnInvalidKey", &E::GetBeepOnInvalidKey, &E::SetBeepOnInvalidKey, true);
  };
  editProperties(edit, taLeftJustify, false);
  // A closed or disabled mode keeps the desktop's input method out of the edit; a name selects
  // nothing here (the input method is the session's) and is only kept for the layout.
  edit.Property("Text", &E::GetText, &E::SetText)
      .Event("OnContextPopup", &TControl::OnContextPopup)
      .Enum("ImeMode", &E::GetImeMode, &E::SetImeMode, ImeModeNames(), imDontCare)
      .Property("ImeName", [](E* e) { return AnsiString(e->GetImeName()); },
                [](E* e, const AnsiString& v) { e->SetImeName(v); });
  // The caption is the text under another name and the mask belongs to the mask edit beneath:
  // an edit writes neither (its text goes once, as Text), and still reads older layouts that
  // name them.
  edit.Property("Caption", &TControl::GetCaption, &TControl::SetCaption)
      .Stored([](E*) { return false; })
      .Property("EditMask", &TCustomMaskEdit::GetEditMask, &TCustomMaskEdit::SetEditMask)
      .Stored([](E*) { return false; });

  using N = TRzNumericEdit;
  auto numeric = RegisterClass<TRzNumericEdit>("TRzNumericEdit");
  AboutProperty(numeric);
  editProperties(numeric, taRightJustify);
  // The value and the format rebuild the text, so neither of its two names is written.
  numeric.Property("Text", &E::GetText, &E::SetText)
      .Stored([](N*) { return false; })
      .Property("Caption", &TControl::GetCaption, &TControl::SetCaption)
      .Stored([](N*) { return false; })
      .Property("AllowBlank", &N::GetAllowBlank, &N::SetAllowBlank, false)
      .Property("AllowScientificNotation", &N::GetAllowScientificNotation, &N::SetAllowScientificNotation, true)
      .Property("BlankValue", &N::GetBlankValue, &N::SetBlankValue)
      .Property("CheckRange", &N::GetCheckRange, &N::SetCheckRange, false)
      .Property("IntegersOnly", &N::GetIntegersOnly, &N::SetIntegersOnly, true)
      .Property("Max", &N::GetMax, &N::SetMax)
      .Property("Min", &N::GetMin, &N::SetMin)
      .Property("DisplayFormat", &N::GetDisplayFormat, &N::SetDisplayFormat)
      .Stored([](N* n) { return n->GetDisplayFormat() != ",0;(,0)"; })
      .Property("Value", &N::GetValue, &N::SetValue)
      .Property("CalculatorVisible", &N::GetCalculatorVisible, &N::SetCalculatorVisible, false)
      .Property("FlatButtons", &E::GetFlatButtons, &E::SetFlatButtons, false)
      .Stored(NotOwnedByController<N>(fcpFlatButtons))
      .Property("CalculatorBoldButtons", &N::GetCalculatorBoldButtons, &N::SetCalculatorBoldButtons, false)
      .Object("CalculatorColors", &N::GetCalculatorColors)
      .Event("OnRangeError", &N::OnRangeError);

  using M = TRzMemo;
  auto memo = RegisterClass<TRzMemo>("TRzMemo");
  AboutProperty(memo);
  FramedProperties<decltype(memo), M>(memo);
  memo.Property("ReadOnly", &M::GetReadOnly, &M::SetReadOnly, false)
      .Event("OnLineColChange", &M::OnLineColChange)
      .Event("OnClipboardChange", &M::OnClipboardChange)
      .Event("OnMouseWheel", &TControl::OnMouseWheel)
      .Event("OnMouseWheelDown", &M::OnMouseWheelDown)
      .Event("OnMouseWheelUp", &M::OnMouseWheelUp);

  using C = TRzComboBox;
  RegisterClass<TRzCustomComboBox>("TRzCustomComboBox");
  auto combo = RegisterClass<TRzComboBox>("TRzComboBox");
  AboutProperty(combo);
  FramedProperties<decltype(combo), C>(combo);
  // The standard combo box publishes these on its leaf class; ours are its siblings.
  static const TEnumInfo comboStyles =
      TEnumInfo::Sequential({"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
  using B = TCustomComboBox;
  combo.Property("DropDownCount", &B::GetDropDownCount, &B::SetDropDownCount, 8)
      .Property("ItemIndex", &B::GetItemIndex, &B::SetItemIndex, -1)
      .Strings("Items", &B::GetItems)
      .Property("MaxLength", &B::GetMaxLength, &B::SetMaxLength, 0)
      .Property("Sorted", &B::GetSorted, &B::SetSorted, false)
      .Enum("Style", &B::GetStyle, &B::SetStyle, comboStyles, csDropDown)
      .Property("Text", &TControl::GetText, &TControl::SetText)
      .Property("AutoCloseUp", &B::GetAutoCloseUp, &B::SetAutoCloseUp, false)
      .Property("AutoDropDown", &B::GetAutoDropDown, &B::SetAutoDropDown, false)
      .Enum("CharCase", &B::GetCharCase, &B::SetCharCase, CharCaseNames(), ecNormal)
      .Property("ItemHeight", &B::GetItemHeight, &B::SetItemHeight, 16)
      .Stored([](C* c) { return c->GetStyle() == csOwnerDrawFixed || c->GetStyle() == csOwnerDrawVariable; })
      .Event("OnChange", &B::OnChange)
      .Event("OnCloseUp", &B::OnCloseUp)
      .Event("OnDrawItem", &B::OnDrawItem)
      .Event("OnDropDown", &B::OnDropDown)
      .Event("OnMeasureItem", &B::OnMeasureItem)
      .Event("OnSelect", &B::OnSelect)
      .Event("OnMouseWheel", &TControl::OnMouseWheel)
      .Event("OnMouseWheelDown", &C::OnMouseWheelDown)
      .Event("OnMouseWheelUp", &C::OnMouseWheelUp);
  combo.Property("AllowEdit", &C::GetAllowEdit, &C::SetAllowEdit, true)
      .Property("AutoComplete", &C::GetAutoComplete, &C::SetAutoComplete, true)
      .Property("BeepOnInvalidKey", &C::GetBeepOnInvalidKey, &C::SetBeepOnInvalidKey, true)
      .Property("FlatButtons", &C::GetFlatButtons, &C::SetFlatButtons, false)
      .Stored(NotOwnedByController<C>(fcpFlatButtons));
  Color(combo, "FlatButtonColor", &C::GetFlatButtonColor, &C::SetFlatButtonColor, clBtnFace)
      .Stored(NotOwnedByController<C>(fcpFlatButtonColor));
  combo.Property("KeepSearchCase", &C::GetKeepSearchCase, &C::SetKeepSearchCase, false)
      .Property("DropDownWidth", &C::GetDropDownWidth, &C::SetDropDownWidth, 0)
      .Property("ReadOnly", &C::GetReadOnly, &C::SetReadOnly, false)
      .Property("TextHint", &C::GetTextHint, &C::SetTextHint)
      .Strings("Values", &C::GetValues)
      .Event("OnDeleteItem", &C::OnDeleteItem)
      .Event("OnMatch", &C::OnMatch)
      .Event("OnNotInList", &C::OnNotInList)
      .Event("OnSelEndCancel", &C::OnSelEndCancel)
      .Event("OnSelEndOk", &C::OnSelEndOk);

  using T = TRzButtonEdit;
  RegisterClass<TRzCustomButtonEdit>("TRzCustomButtonEdit");
  auto buttonEdit = RegisterClass<TRzButtonEdit>("TRzButtonEdit");
  AboutProperty(buttonEdit);
  FramedProperties<decltype(buttonEdit), T>(buttonEdit);
  editProperties(buttonEdit, taLeftJustify);
  buttonEdit.Property("Text", &E::GetText, &E::SetText)
      .Property("AllowKeyEdit", &T::GetAllowKeyEdit, &T::SetAllowKeyEdit, true)
      .Property("HideButtonsOnReadOnly", &T::GetHideButtonsOnReadOnly, &T::SetHideButtonsOnReadOnly, true)
      .Property("FlatButtons", &T::GetFlatButtons, &T::SetFlatButtons, false)
      .Stored(NotOwnedByController<T>(fcpFlatButtons))
      .Event("OnButtonClick", &T::OnButtonClick)
      .Event("OnAltBtnClick", &T::OnAltBtnClick);
  Color(buttonEdit, "FlatButtonColor", &T::GetFlatButtonColor, &T::SetFlatButtonColor, clBtnFace);
  static const TEnumInfo kinds = TEnumInfo::Sequential(
      {"bkCustom", "bkLookup", "bkDropDown", "bkCalendar", "bkAccept", "bkReject", "bkFolder", "bkFind", "bkSearch"});
  for (int i = 1; i <= 2; ++i) {
    const AnsiString prefix = i == 1 ? "AltBtn" : "Button";
    // The glyph goes before its count: reading a picture counts its cells anew.
    buttonEdit.Object(prefix + "Glyph", [i](T* t) { return t->GetButtonGlyph(i); })
        .Stored([i](T* t) { return t->GetButtonKind(i) == bkCustomKind; })
        .Property(prefix + "NumGlyphs", [i](T* t) { return t->GetButtonNumGlyphs(i); },
                  [i](T* t, TNumGlyphs v) { t->SetButtonNumGlyphs(i, v); }, 2)
        .Enum(prefix + "Kind", [i](T* t) { return t->GetButtonKind(i); },
              [i](T* t, TButtonKind v) { t->SetButtonKind(i, v); }, kinds, bkLookup)
        .Property(prefix + "ShortCut", [i](T* t) { return t->GetButtonShortCut(i); },
                  [i](T* t, TShortCut v) { t->SetButtonShortCut(i, v); }, i == 1 ? 0 : 115)
        .Property(prefix + "Visible", [i](T* t) { return t->GetButtonVisible(i); },
                  [i](T* t, bool v) { t->SetButtonVisible(i, v); }, i == 2)
        .Property(prefix + "Width", [i](T* t) { return t->GetButtonWidth(i); },
                  [i](T* t, Integer v) { t->SetButtonWidth(i, v); }, 17)
        .Property(prefix + "Hint", [i](T* t) { return t->GetButtonHint(i); },
                  [i](T* t, const AnsiString& v) { t->SetButtonHint(i, v); });
  }

  using P = TRzButtonPair;
  auto pair = RegisterClass<TRzButtonPair>("TRzButtonPair");
  AboutProperty(pair);
  pair.Property("Flat", &P::GetFlat, &P::SetFlat, false)
      .Property("FocusControl", &P::GetFocusControl, &P::SetFocusControl)
      .Property("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, true)
      .Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, false)
      .Event("OnAltBtnClick", &P::OnAltBtnClick)
      .Event("OnButtonClick", &P::OnButtonClick);
  Color(pair, "Color", &TControl::GetColor, &TControl::SetColor, clBtnFace);
}

void RegisterSplitterAndList() {
  using D = TRzPaneData;
  auto data = RegisterClass<TRzPaneData>("TRzPaneData");
  Color(data, "BorderColor", &D::GetBorderColor, &D::SetBorderColor, clBtnFace);
  data.Enum("BorderInner", &D::GetBorderInner, &D::SetBorderInner, FrameStyleNames(), fsNone)
      .Enum("BorderOuter", &D::GetBorderOuter, &D::SetBorderOuter, FrameStyleNames(), fsNone)
      .Property("BorderWidth", &D::GetBorderWidth, &D::SetBorderWidth, 0);
  Color(data, "Color", &D::GetColor, &D::SetColor, clBtnFace);
  Color(data, "FlatColor", &D::GetFlatColor, &D::SetFlatColor, clBtnShadow);
  data.Property("FlatColorAdjustment", &D::GetFlatColorAdjustment, &D::SetFlatColorAdjustment, 30)
      .Property("DockSite", &D::GetDockSite, &D::SetDockSite, false)
      .Property("ShowDockClientCaptions", &D::GetShowDockClientCaptions, &D::SetShowDockClientCaptions, true)
      .Property("Visible", &D::GetVisible, &D::SetVisible, true);
  // A pane publishes only its own few settings besides its place: the splitter never writes
  // its panes (their owner is the splitter; layouts carry their settings as UpperLeft and
  // LowerRight), so a layout naming any other panel or control setting of a pane is refused.
  auto pane = RegisterClass<TRzSplitterPane>("TRzSplitterPane");
  using P = TRzCustomPanel;
  Color(pane, "Color", &TControl::GetColor, &TControl::SetColor, clBtnFace);
  Color(pane, "BorderColor", &P::GetBorderColor, &P::SetBorderColor, clBtnFace);
  pane.Enum("BorderOuter", &P::GetBorderOuter, &P::SetBorderOuter, FrameStyleNames(), fsNone)
      .Enum("BorderInner", &P::GetBorderInner, &P::SetBorderInner, FrameStyleNames(), fsNone)
      .Property("BorderWidth", &P::GetBorderWidth, &P::SetBorderWidth, 0);
  Color(pane, "FlatColor", &P::GetFlatColor, &P::SetFlatColor, clBtnShadow);
  pane.Property("FlatColorAdjustment", &P::GetFlatColorAdjustment, &P::SetFlatColorAdjustment, 30)
      .Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, false)
      .Property("ShowDockClientCaptions", &P::GetShowDockClientCaptions, &P::SetShowDockClientCaptions, true)
      .Event("OnContextPopup", &TControl::OnContextPopup);
  for (const TPropInfo* inherited : pane.Info().Parent->AllProperties()) {
    bool kept = false;
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Visible"})
      kept |= SameText(inherited->Name, name);
    for (const TPropInfo& own : pane.Info().Properties) kept |= SameText(inherited->Name, own.Name);
    if (!kept) pane.Hide(inherited->Name);
  }

  using S = TRzSplitter;
  auto splitter = RegisterClass<TRzSplitter>("TRzSplitter");
  PanelProperties(splitter, fsNone, fsNone);
  AboutProperty(splitter);
  splitter.Event("OnContextPopup", &TControl::OnContextPopup);
  static const TEnumInfo fixed = TEnumInfo::Sequential({"fpUpperLeft", "fpLowerRight"});
  static const TEnumInfo styles = TEnumInfo::Sequential({"ssStandard", "ssGroove", "ssBump", "ssGroupBar"});
  static const TEnumInfo directions = TEnumInfo::Sequential({"hsdMin", "hsdMax", "hsdBoth"});
  static const TEnumInfo paths = TEnumInfo::Sequential({"gpTopToBottom", "gpBottomToTop"});
  // A layout's border width lays the panes out as the splitter's own setter does.
  for (auto& p : splitter.Info().Properties)
    if (p.Name == "BorderWidth")
      p.SetOrd = [](TObject* o, Int64 v) { static_cast<S*>(o)->SetBorderWidth(static_cast<TBorderWidth>(v)); };
  splitter.Property("ParentColor", &TControl::GetParentColor, &S::SetParentColor, false)
      .Property("Transparent", &TRzCustomPanel::GetTransparent, &S::SetTransparent, false);
  static const TEnumInfo selected = TEnumInfo::Sequential({"spUpperLeft", "spLowerRight"});
  // Which pane is chosen is a run-time choice: readable, never written.
  splitter.Enum("SelectedPane", &S::GetSelectedPane, &S::SetSelectedPane, selected, spUpperLeft)
      .Stored([](S*) { return false; });
  splitter.Enum("Orientation", &S::GetOrientation, &S::SetOrientation, OrientationNames(), orHorizontal)
      .Property("Position", &S::GetPosition, &S::SetPosition);
  splitter.Info().Properties.back().HasDefault = false;
  splitter.Property("Percent", &S::GetPercent, &S::SetPercent, 50)
      .Property("PercentMin", &S::GetPercentMin, &S::SetPercentMin, 0)
      .Property("PercentMax", &S::GetPercentMax, &S::SetPercentMax, 100)
      .Property("UsePercent", &S::GetUsePercent, &S::SetUsePercent, false)
      .Property("MarginMin", &S::GetMarginMin, &S::SetMarginMin, 0)
      .Property("MarginMax", &S::GetMarginMax, &S::SetMarginMax, 0)
      .Enum("FixedPane", &S::GetFixedPane, &S::SetFixedPane, fixed, fpUpperLeft)
      .Property("RealTimeDrag", &S::GetRealTimeDrag, &S::SetRealTimeDrag, false)
      .Property("LockBar", &S::GetLockBar, &S::SetLockBar, false)
      .Enum("SplitterStyle", &S::GetSplitterStyle, &S::SetSplitterStyle, styles, ssStandard)
      .Property("SplitterWidth", &S::GetSplitterWidth, &S::SetSplitterWidth, 4)
      .Property("HotSpotVisible", &S::GetHotSpotVisible, &S::SetHotSpotVisible, false);
  Color(splitter, "HotSpotColor", &S::GetHotSpotColor, &S::SetHotSpotColor, clBtnFace);
  Color(splitter, "HotSpotDotColor", &S::GetHotSpotDotColor, &S::SetHotSpotDotColor, clHighlight);
  Color(splitter, "HotSpotFrameColor", &S::GetHotSpotFrameColor, &S::SetHotSpotFrameColor, clBtnShadow);
  Color(splitter, "HotSpotHighlight", &S::GetHotSpotHighlight, &S::SetHotSpotHighlight, clWindow);
  splitter.Enum("HotSpotDirection", &S::GetHotSpotDirection, &S::SetHotSpotDirection, directions, hsdMin)
      .Property("HotSpotIgnoreMargins", &S::GetHotSpotIgnoreMargins, &S::SetHotSpotIgnoreMargins, true)
      .Property("HotSpotSizePercent", &S::GetHotSpotSizePercent, &S::SetHotSpotSizePercent, 40)
      .Property("GradientColorAdjustment", &S::GetGradientColorAdjustment, &S::SetGradientColorAdjustment, 30)
      .Enum("GradientPath", &S::GetGradientPath, &S::SetGradientPath, paths, gpTopToBottom)
      .Object("UpperLeft", &S::GetUpperLeft)
      .Object("LowerRight", &S::GetLowerRight)
      .Event("OnChange", &S::OnChange)
      .Event("OnChanging", &S::OnChanging)
      .Event("OnHotSpotClick", &S::OnHotSpotClick)
      .Event("OnULGetSiteInfo", &S::OnULGetSiteInfo)
      .Event("OnULDockOver", &S::OnULDockOver)
      .Event("OnULDockDrop", &S::OnULDockDrop)
      .Event("OnULUnDock", &S::OnULUnDock)
      .Event("OnLRGetSiteInfo", &S::OnLRGetSiteInfo)
      .Event("OnLRDockOver", &S::OnLRDockOver)
      .Event("OnLRDockDrop", &S::OnLRDockDrop)
      .Event("OnLRUnDock", &S::OnLRUnDock);

  using L = TRzListView;
  auto list = RegisterClass<TRzListView>("TRzListView");
  FramedProperties<decltype(list), L>(list, false);
  AboutProperty(list);
  // The standard list view publishes these on its leaf class; ours is its sibling.
  using V = TCustomListView;
  static const TEnumInfo viewStyles = TEnumInfo::Sequential({"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
  static const TEnumInfo sortTypes = TEnumInfo::Sequential({"stNone", "stData", "stText", "stBoth"});
  static const TEnumInfo hotTrackStyles = TEnumInfo::Flags({"htHandPoint", "htUnderlineCold", "htUnderlineHot"});
  list.Property("AllocBy", &V::GetAllocBy, &V::SetAllocBy, 0)
      .Property("Checkboxes", &V::GetCheckboxes, &V::SetCheckboxes, false)
      .Property("SmallImages", &V::GetSmallImages, &V::SetSmallImages)
      .Property("ColumnClick", &V::GetColumnClick, &V::SetColumnClick, true)
      .Collection("Columns", &V::GetColumns)
      .Property("FullDrag", &V::GetFullDrag, &V::SetFullDrag, true)
      .Property("GridLines", &V::GetGridLines, &V::SetGridLines, false)
      .Property("HideSelection", &V::GetHideSelection, &V::SetHideSelection, true)
      .Property("MultiSelect", &V::GetMultiSelect, &V::SetMultiSelect, false)
      .Property("ReadOnly", &V::GetReadOnly, &V::SetReadOnly, false)
      .Property("RowSelect", &V::GetRowSelect, &V::SetRowSelect, false)
      .Property("ShowColumnHeaders", &V::GetShowColumnHeaders, &V::SetShowColumnHeaders, true)
      .Enum("ViewStyle", &V::GetViewStyle, &V::SetViewStyle, viewStyles, vsIcon)
      .Enum("BorderStyle", &V::GetBorderStyle, &V::SetBorderStyle, ControlBorderNames(), bsSingle)
      .Enum("SortType", &V::GetSortType, &V::SetSortType, sortTypes, stNone)
      .Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, true)
      .Property("FlatScrollBars", &V::GetFlatScrollBars, &V::SetFlatScrollBars, false)
      .Property("HotTrack", &V::GetHotTrack, &V::SetHotTrack, false)
      .Set("HotTrackStyles", &V::GetHotTrackStyles, &V::SetHotTrackStyles, hotTrackStyles, 0)
      .Property("HoverTime", &V::GetHoverTime, &V::SetHoverTime, -1)
      .Object("IconOptions", &V::GetIconOptions)
      .Object("Items", &V::GetItems)
      .Property("LargeImages", &V::GetLargeImages, &V::SetLargeImages)
      .Property("StateImages", &V::GetStateImages, &V::SetStateImages)
      .Property("OwnerData", &V::GetOwnerData, &V::SetOwnerData, false)
      .Property("OwnerDraw", &V::GetOwnerDraw, &V::SetOwnerDraw, false)
      .Property("ShowWorkAreas", &V::GetShowWorkAreas, &V::SetShowWorkAreas, false)
      .Event("OnDrawItem", &V::OnDrawItem)
      .Event("OnData", &V::OnData)
      .Event("OnDataFind", &V::OnDataFind)
      .Event("OnDataHint", &V::OnDataHint)
      .Event("OnDataStateChange", &V::OnDataStateChange)
      .Event("OnChange", &V::OnChange)
      .Event("OnChanging", &V::OnChanging)
      .Event("OnColumnClick", &V::OnColumnClick)
      .Event("OnCompare", &V::OnCompare)
      .Event("OnContextPopup", &TControl::OnContextPopup)
      .Event("OnCustomDraw", &V::OnCustomDraw)
      .Event("OnCustomDrawItem", &V::OnCustomDrawItem)
      .Event("OnEdited", &V::OnEdited)
      .Event("OnEditing", &V::OnEditing)
      .Event("OnInfoTip", &V::OnInfoTip)
      .Event("OnSelectItem", &V::OnSelectItem);
  static const TEnumInfo sortModes =
      TEnumInfo::Sequential({"hsdmNone", "hsdmLeftAlign", "hsdmRightOfText", "hsdmRightAlign"});
  list.Property("AlphaSortAll", &L::GetAlphaSortAll, &L::SetAlphaSortAll, false)
      .Property("FillLastColumn", &L::GetFillLastColumn, &L::SetFillLastColumn, true)
      .Property("EditOnRowClick", &L::GetEditOnRowClick, &L::SetEditOnRowClick, false)
      .Property("HeaderDefaultDrawing", &L::GetHeaderDefaultDrawing, &L::SetHeaderDefaultDrawing, true)
      .Enum("HeaderSortDisplayMode", &L::GetHeaderSortDisplayMode, &L::SetHeaderSortDisplayMode, sortModes,
            hsdmRightOfText)
      .Event("OnCheckStateChanging", &L::OnCheckStateChanging)
      .Event("OnCheckStateChange", &L::OnCheckStateChange)
      .Event("OnDrawHeader", &L::OnDrawHeader)
      .Event("OnItemContextMenu", &L::OnItemContextMenu);
}

void RegisterCalculator() {
  using K = TRzCalculatorColors;
  auto colors = RegisterClass<TRzCalculatorColors>("TRzCalculatorColors");
  const auto color = [&](const char* name, auto get, auto set, TColor defaultValue) {
    colors.Property(name, get, set, defaultValue);
    colors.Info().Properties.back().Enum = &ColorIdentInfo();
  };
  color("NumberFont", &K::Get<K::kNumberFont>, &K::Set<K::kNumberFont>, clWindowText);
  color("NumberBtns", &K::Get<K::kNumberBtns>, &K::Set<K::kNumberBtns>, clBtnFace);
  color("OperatorFont", &K::Get<K::kOperatorFont>, &K::Set<K::kOperatorFont>, clWindowText);
  color("OperatorBtns", &K::Get<K::kOperatorBtns>, &K::Set<K::kOperatorBtns>, clBtnFace);
  color("CommandFont", &K::Get<K::kCommandFont>, &K::Set<K::kCommandFont>, clWindowText);
  color("CommandBtns", &K::Get<K::kCommandBtns>, &K::Set<K::kCommandBtns>, clBtnFace);
  color("DisplayFont", &K::Get<K::kDisplayFont>, &K::Set<K::kDisplayFont>, clWindowText);
  color("Display", &K::Get<K::kDisplay>, &K::Set<K::kDisplay>, clWindow);
  using C = TRzCalculator;
  auto calc = RegisterClass<TRzCalculator>("TRzCalculator");
  AboutProperty(calc);
  // The recorded default is the style a calculator is made with: recorded as fsStatus, a
  // calculator set to fsStatus would be stored without it and come back fsLowered.
  PanelProperties(calc, fsLowered, fsNone);
  // Recorded as the values a calculator is made with: recorded as the panel's, a calculator
  // changed to the panel's value would be stored without it and come back as made.
  Color(calc, "Color", &TControl::GetColor, &TControl::SetColor, clWindow);
  calc.Property("FlatColorAdjustment", &C::GetFlatColorAdjustment, &C::SetFlatColorAdjustment, 0)
      .Property("AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, true)
      .Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, true);
  calc.Object("CalculatorColors", &C::GetCalculatorColors)
      .Property("BoldButtons", &C::GetBoldButtons, &C::SetBoldButtons, false)
      .Property("Result", &C::GetResult, &C::SetResult)
      .Property("ThemeAware", &C::GetThemeAware, &C::SetThemeAware, true)
      .Event("OnChange", &C::OnChange)
      .Event("OnSetBtnClick", &C::OnSetBtnClick);
  auto popup = RegisterClass<TRzPopupPanel>("TRzPopupPanel");
  AboutProperty(popup);
  // Recorded as the style a popup panel is made with, as for the calculator: recorded as
  // fsRaised, a panel set to fsRaised would be stored without it and come back fsPopup.
  PanelProperties(popup, fsPopup, fsNone);
  // So are its other settings that differ from a plain panel's.
  using PP = TRzPopupPanel;
  popup.Enum("Alignment", &PP::GetAlignment, &PP::SetAlignment, AlignmentNames(), taRightJustify)
      .Property("AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, true)
      .Property("BorderWidth", &PP::GetBorderWidth, &PP::SetBorderWidth, 2)
      .Property("FlatColorAdjustment", &PP::GetFlatColorAdjustment, &PP::SetFlatColorAdjustment, 0);
  popup.Event("OnPopup", &TRzPopupPanel::OnPopup).Event("OnClose", &TRzPopupPanel::OnClose);
}

}  // namespace

void RegisterWidgetClasses() {
  RegisterStaticClasses();
  RegisterEditClasses();
  RegisterMaskEditClasses();
  RegisterListControlClasses();
  RegisterListViewClasses();
  RegisterMenuClasses();
  if (ClassInfoOfType(typeid(TRzPanel)) != nullptr) return;
  RegisterController();
  RegisterPanels();
  RegisterButtons();
  RegisterLabel();
  RegisterEdits();
  RegisterSplitterAndList();
  RegisterCalculator();
}

}  // namespace widgets

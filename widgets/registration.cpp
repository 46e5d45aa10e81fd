#include "widgets/registration.h"

#include "platform/classes/class_registry.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/graphics_colors.h"
#include "widgets/frame_controller.h"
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
            FrameStyleNames(), fsFlatBold)
      .Set("FrameSides", &TRzFrameController::GetFrameSides, &TRzFrameController::SetFrameSides, SideNames(),
           sdAllSides)
      .Enum("FrameStyle", &TRzFrameController::GetFrameStyle, &TRzFrameController::SetFrameStyle, FrameStyleNames(),
            fsFlat)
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
  PanelProperties(panel, fsRaised, fsNone);
  RegisterClass<TRzCustomGroupBox>("TRzCustomGroupBox");
  auto group = RegisterClass<TRzGroupBox>("TRzGroupBox");
  PanelProperties(group, fsNone, fsNone);
  static const TEnumInfo groupStyles =
      TEnumInfo::Sequential({"gsStandard", "gsCustom", "gsTopLine", "gsFlat", "gsBanner", "gsUnderline"});
  using G = TRzCustomGroupBox;
  group.Enum("Alignment", &G::GetAlignment, &G::SetAlignment, AlignmentNames(), taLeftJustify)
      .Enum("GroupStyle", &G::GetGroupStyle, &G::SetGroupStyle, groupStyles, gsFlat)
      .Property("BannerHeight", &G::GetBannerHeight, &G::SetBannerHeight, 0)
      .Object("CaptionFont", &G::GetCaptionFont)
      .Stored([](G* g) { return g->CaptionFontSet(); });

  auto bar = RegisterClass<TRzStatusBar>("TRzStatusBar");
  PanelProperties(bar, fsNone, fsNone);
  using S = TRzStatusBar;
  bar.Enum("Align", &TControl::GetAlign, &TControl::SetAlign, AlignNames, alBottom)
      .Property("AutoStyle", &S::GetAutoStyle, &S::SetAutoStyle, true)
      .Property("SimpleStatus", &S::GetSimpleStatus, &S::SetSimpleStatus, false)
      .Property("SimpleCaption", &S::GetSimpleCaption, &S::SetSimpleCaption)
      .Enum("SimpleFrameStyle", &S::GetSimpleFrameStyle, &S::SetSimpleFrameStyle, FrameStyleNames(), fsFlat)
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
  pane.Enum("Alignment", &Q::GetAlignment, &Q::SetAlignment, AlignmentNames(), taLeftJustify)
      .Property("AutoHint", &Q::GetAutoHint, &Q::SetAutoHint, false)
      .Property("DefaultWidth", &Q::GetDefaultWidth, &Q::SetDefaultWidth, 40)
      .Property("Blinking", &Q::GetBlinking, &Q::SetBlinking, false);
  Color(pane, "BlinkColor", &Q::GetBlinkColor, &Q::SetBlinkColor, clHighlight);
  pane.Property("BlinkIntervalOff", &Q::GetBlinkIntervalOff, &Q::SetBlinkIntervalOff, 500)
      .Property("BlinkIntervalOn", &Q::GetBlinkIntervalOn, &Q::SetBlinkIntervalOn, 500)
      .Enum("FrameStyle", &Q::GetFrameStyle, &Q::SetFrameStyle, FrameStyleNames(), fsFlat);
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
      .Property("PartsComplete", &R::GetPartsComplete, &R::SetPartsComplete, 0)
      .Property("TotalParts", &R::GetTotalParts, &R::SetTotalParts, 0)
      .Property("Percent", &R::GetPercent, &R::SetPercent, 0)
      .Property("ShowPercent", &R::GetShowPercent, &R::SetShowPercent, true)
      .Property("ShowParts", &R::GetShowParts, &R::SetShowParts, false)
      .Property("ThemeAware", &R::GetThemeAware, &R::SetThemeAware, true)
      .Event("OnChange", &R::OnChange);
  FrameControllerProperties<decltype(progress), R>(progress);
}

}  // namespace

void RegisterWidgetClasses() {
  RegisterStaticClasses();
  if (ClassInfoOfType(typeid(TRzPanel)) != nullptr) return;
  RegisterController();
  RegisterPanels();
}

}  // namespace widgets

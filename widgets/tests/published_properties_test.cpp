// The component set's published properties, control by control: each is registered and,
// for the kinds a sample value fits (or with the row's value), left out at its default,
// written once set, and read back into a fresh control unchanged.
#include "platform/classes/testing/published_properties.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/ui/testing/ui_test.h"
#include "widgets/button.h"
#include "widgets/registration.h"

namespace {

class WidgetsPublishedTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    widgets::RegisterWidgetClasses();
  }
};

// The framed panel's own settings, shared by its descendants.
#define PANEL_NAMES                                                                                      \
  {"AlignmentVertical"}, {"BorderColor"}, {"BorderHighlight"}, {"BorderShadow"}, {"FlatColor"},          \
      {"FlatColorAdjustment"}, {"PaintClientArea"}, {"VisualStyle"}, {"GradientColorStyle"},             \
      {"GradientColorStart"}, {"GradientColorStop"}, {"GradientDirection"}, {"GridColor"}, {"GridStyle"}, \
      {"GridXSize"}, {"GridYSize"}, {"ShowGrid"}, {"Transparent"}, {"TextMargin"}, {"TextMarginVertical"}, \
      {"WordWrap"}, {"ShowDockClientCaptions"}, {"FrameController"}, {"FrameControllerNotifications"},    \
      {"BevelWidth"}, {"FullRepaint"}, {"Locked"}, {"Caption"}, {"Color", "clRed"}, {"DockSite"}

// What the framed edit-like controls share (Part of the framed edit's state colours).
#define FRAME_NAMES                                                                                       \
  {"DisabledColor"}, {"FocusColor"}, {"FrameColor"}, {"FrameController"}, {"FrameControllerNotifications"}, \
      {"FrameHotColor"}, {"FrameHotTrack"}, {"FrameHotStyle"}, {"FrameSides"}, {"FrameStyle"},                \
      {"FrameVisible"}, {"FramingPreference"}, {"ReadOnlyColor"}, {"ReadOnlyColorOnFocus"}

TEST_F(WidgetsPublishedTest, PanelsAndGroupBoxes) {
  ExpectNamesPublished("TRzPanel", {PANEL_NAMES, {"BorderWidth", "4"}, {"Alignment", "taLeftJustify"}, {"BorderInner"}, {"BorderOuter"},
                                    {"BorderSides"}, {"Align"}, {"Anchors"}, {"Enabled"}, {"Visible"}});
  ExpectNamesPublished("TRzGroupBox", {PANEL_NAMES, {"BorderWidth", "4"}, {"Alignment", "taCenter"}, {"BannerHeight"}, {"GroupStyle"},
                                       {"Height", "40"},
                                       {"CaptionFont.Name", "'Arial'"}});
}

TEST_F(WidgetsPublishedTest, StatusBarAndPane) {
  ExpectNamesPublished("TRzStatusBar",
                       {PANEL_NAMES, {"AutoStyle"}, {"SimpleStatus"}, {"SimpleCaption"}, {"SimpleFrameStyle"},
                        {"ShowSizeGrip"}, {"AutoScalePanes"}, {"Align", "alTop"},
                        // No declared default: always written.
                        {"BorderInner", "fsLowered", kAlwaysStored}, {"BorderOuter", "fsLowered", kAlwaysStored},
                        {"BorderSides", "[sdLeft]", kAlwaysStored}, {"BorderWidth", "0", kAlwaysStored},
                        // The automatic style keeps the bar's height.
                        {"Height", "19", kAlwaysStored}});
  ExpectNamesPublished("TRzStatusPane",
                       {{"FrameController"}, {"FrameControllerNotifications"}, {"AutoSize"}, {"DefaultWidth"},
                        {"Blinking"}, {"BlinkColor"}, {"FrameStyle"}, {"FlatColor"}, {"FlatColorAdjustment"},
                        {"CaptionOffset"}, {"BorderWidth"}, {"FillColor", "clRed"}, {"ParentFillColor"},
                        {"Transparent"}, {"Alignment"}, {"Caption"}, {"AutoHint"},
                        // The shared blinking list's intervals, stored with a pane when not 500.
                        {"BlinkIntervalOn", "700"}, {"BlinkIntervalOff", "700"}});
  // Back to the shared default for the controls that follow.
  std::unique_ptr<TComponent> pane(FindClass("TRzStatusPane")->Create(nullptr));
  for (const char* name : {"BlinkIntervalOn", "BlinkIntervalOff"})
    FindClass("TRzStatusPane")->FindProperty(name)->SetOrd(pane.get(), 500);
}

TEST_F(WidgetsPublishedTest, ProgressBar) {
  ExpectNamesPublished("TRzProgressBar",
                       {{"BarStyle"}, {"BarColor"}, {"BarColorStop"}, {"BackColor"}, {"BackColorStop"},
                        {"GradientDirection"}, {"BorderOuter"}, {"BorderInner"}, {"BorderWidth"}, {"BorderColor"},
                        {"BevelWidth"}, {"FlatColor"}, {"FlatColorAdjustment"}, {"InteriorOffset"},
                        {"NumSegments"}, {"Orientation"}, {"TotalParts", "200"},
                        {"PartsComplete", "40", kStored, "TotalParts = 200"}, {"Percent", "30"}, {"ShowPercent"},
                        {"ShowParts"}, {"ThemeAware"}, {"FrameController"}, {"FrameControllerNotifications"}});
}

TEST_F(WidgetsPublishedTest, DialogButtons) {
  ExpectNamesPublished(
      "TRzDialogButtons",
      {{"Align", "alRight"}, {"CaptionOk"}, {"CaptionCancel"}, {"CaptionHelp"}, {"CaptionOk", "'OK'", kNotStored},
       {"ModalResultOk"}, {"ModalResultCancel"}, {"ModalResultHelp"}, {"ShowOKButton"}, {"ShowCancelButton"},
       {"ShowHelpButton"}, {"EnableOk"}, {"EnableCancel"}, {"EnableHelp"}, {"WidthOk"}, {"WidthCancel"},
       {"WidthHelp"}, {"ActionOk"}, {"ActionCancel"}, {"ActionHelp"}, {"OKDefault"}, {"CancelCancel"},
       {"ButtonColor"}, {"ButtonFrameColor"}, {"HotTrack"}, {"HighlightColor"}, {"HotTrackColor"},
       {"HotTrackColorType"}, {"ShowDivider"}, {"ShowGlyphs"}, {"Height", "40"}, {"Color", "clRed"}, {"FullRepaint"},
       {"GradientColorStyle"}, {"GradientColorStart"}, {"GradientColorStop"}, {"GradientDirection"}, {"VisualStyle"},
       {"Locked"}, {"TabStop"}, {"Visible"}});
}

TEST_F(WidgetsPublishedTest, FrameControllerAndSettingsStore) {
  ExpectNamesPublished("TRzFrameController",
                       {{"Color", "clRed"}, {"ParentColor"}, {"FlatButtonColor"}, {"FlatButtons"}, {"DisabledColor"},
                        {"ReadOnlyColor"}, {"ReadOnlyColorOnFocus"}, {"FocusColor"}, {"FrameColor"},
                        {"FrameHotColor"}, {"FrameHotTrack"}, {"FrameHotStyle"}, {"FrameSides"}, {"FrameStyle"},
                        {"FrameVisible"}, {"FramingPreference"}, {"RegIniFile"}});
  ExpectNamesPublished("TRzRegIniFile",
                       {{"Path"}, {"PathType"}, {"RegKey"}, {"RegAccess"}, {"SpecialFolder"}, {"FileEncoding"}});
}

TEST_F(WidgetsPublishedTest, Edits) {
  ExpectNamesPublished("TRzEdit", {FRAME_NAMES, {"Alignment"}, {"AutoSelect"}, {"AutoSize"}, {"CharCase"},
                                   {"Color", "clRed"}, {"HideSelection"}, {"MaxLength"}, {"OEMConvert"},
                                   {"PasswordChar"}, {"ReadOnly"}, {"TabOnEnter"}, {"Text"}, {"TextHint"},
                                   {"TextHintVisibleOnFocus"}});
  ExpectNamesPublished("TRzNumericEdit",
                       {FRAME_NAMES, {"AllowBlank"}, {"AllowScientificNotation"}, {"BlankValue"}, {"CheckRange"},
                        {"IntegersOnly"}, {"Min"}, {"Max", "100.0"}, {"DisplayFormat"}, {"CalculatorBoldButtons"},
                        {"CalculatorColors"}, {"Alignment", "taLeftJustify"}, {"BeepOnInvalidKey"},
                        {"CalculatorVisible"}, {"Value", "42.0"}, {"TextHint"}, {"TextHintVisibleOnFocus"},
                        {"Text", "'7'", kNotStored}, {"Caption", "'7'", kNotStored}});
  ExpectNamesPublished("TRzMemo", {FRAME_NAMES, {"Color", "clRed"}, {"ReadOnly"}});
  ExpectNamesPublished("TRzButtonEdit",
                       {FRAME_NAMES, {"AltBtnHint"},
                        {"ButtonHint"}, {"AltBtnKind"}, {"ButtonKind"}, {"AltBtnShortCut"}, {"ButtonShortCut"},
                        {"AltBtnVisible"}, {"ButtonVisible"}, {"Alignment"}, {"BeepOnInvalidKey"},
                        {"FlatButtons"}, {"FlatButtonColor"}, {"HideButtonsOnReadOnly"}, {"AllowKeyEdit"}});
  // The buttons' widths follow the edit's height when arranged, whatever was set.
  ExpectRegistered("TRzButtonEdit",
                   {"AltBtnWidth", "ButtonWidth", "AltBtnGlyph", "ButtonGlyph", "AltBtnNumGlyphs", "ButtonNumGlyphs"});
  ExpectNamesPublished("TRzButtonPair", {{"Color", "clRed"}, {"Enabled"}, {"Flat"}, {"FocusControl"}});
}

TEST_F(WidgetsPublishedTest, ComboBox) {
  ExpectNamesPublished("TRzComboBox",
                       {FRAME_NAMES, {"AutoComplete"}, {"AllowEdit"}, {"BeepOnInvalidKey"}, {"FlatButtons"},
                        {"FlatButtonColor"}, {"KeepSearchCase"}, {"DropDownWidth"}, {"TabOnEnter"}, {"ReadOnly"},
                        {"TextHint"}, {"Style"}, {"Items.Strings", "('a' 'b')"}, {"Values.Strings", "('1' '2')"},
                        {"DropDownCount"}, {"Sorted"}, {"CharCase"},
                        {"ItemHeight", "20", kStored, "Style = csOwnerDrawFixed\n%s"},
                        {"ItemHeight", "20", kNotStored}, {"OnDrawItem"}, {"OnMeasureItem"}, {"OnMouseWheel"},
                        {"OnMouseWheelUp"}, {"OnMouseWheelDown"}, {"OnDeleteItem"}});
}

TEST_F(WidgetsPublishedTest, Buttons) {
  ExpectNamesPublished("TRzButton",
                       {{"Alignment"}, {"AlignmentVertical"}, {"AllowAllUp"}, {"Cancel"}, {"Color", "clRed"},
                        {"Default"}, {"GroupIndex"}, {"Down", "True", kStored, "GroupIndex = 1\nAllowAllUp = True"},
                        {"DropDownOnEnter"}, {"FrameColor"}, {"HighlightColor"}, {"HotTrack"}, {"HotTrackColor"},
                        {"HotTrackColorType"}, {"LightTextStyle"}, {"ModalResult"}, {"ShowDownPattern"},
                        {"ShowFocusRect"}, {"TextHighlightColor"}, {"TextShadowColor"}, {"TextShadowDepth"},
                        {"TextStyle"}, {"ThemeAware"}, {"ParentColor", "True"}, {"TabStop", "False"},
                        {"ParentBiDiMode", "False"}, {"HelpContext"}});
  ExpectNamesPublished("TRzBitBtn", {{"Kind"}, {"Layout"}, {"Margin"}, {"Spacing"}, {"ImageIndex"},
                                     {"DisabledIndex"}, {"Images"}, {"Glyph"}, {"NumGlyphs"}});
  ExpectNamesPublished("TRzControlButton", {{"Flat"}, {"Glyph"}, {"NumGlyphs"}, {"Delay"}, {"InitialDelay"},
                                            {"RepeatClicks"}, {"Style"}, {"Color", "clRed"}});
  ExpectNamesPublished("TRzRapidFireButton", {{"InitialDelay"}, {"Delay"}, {"ScrollStyle"}});
}

TEST_F(WidgetsPublishedTest, CheckBox) {
  ExpectNamesPublished(
      "TRzCheckBox",
      {{"Alignment"}, {"AlignmentVertical"}, {"AllowGrayed"}, {"AutoSize"}, {"Checked"}, {"Color", "clRed"},
       {"CustomGlyphs"}, {"CustomGlyphImages"}, {"DisabledColor"}, {"FillColor"}, {"FocusColor"}, {"FrameColor"},
       {"FrameControllerNotifications"}, {"FrameController"}, {"HighlightColor"}, {"HotTrack"}, {"HotTrackColor"},
       {"HotTrackColorType"}, {"HotTrackStyle"}, {"LightTextStyle"}, {"ParentColor", "False"}, {"ReadOnly"},
       {"ReadOnlyColor"}, {"ReadOnlyColorOnFocus"}, {"TextHighlightColor"}, {"TextShadowColor"},
       {"TextShadowDepth"}, {"State", "cbUnchecked", kAlwaysStored}, {"TabOnEnter"}, {"TextStyle"}, {"ThemeAware"},
       {"Transparent"}, {"TransparentColor"}, {"UseCustomGlyphs"}, {"WinMaskColor"}, {"ParentBiDiMode", "False"},
       {"HelpContext"}});
  ExpectRegistered("TRzCheckBox", {"WordWrap"});
}

TEST_F(WidgetsPublishedTest, Label) {
  ExpectNamesPublished("TRzLabel",
                       {{"Angle", "90"}, {"BlinkColor"}, {"Blinking"}, {"BevelWidth"}, {"BorderInner"},
                        {"BorderOuter"}, {"BorderSides"}, {"BorderColor"}, {"BorderHighlight"}, {"BorderShadow"},
                        {"BorderWidth"}, {"FlatColor"}, {"FlatColorAdjustment"}, {"FrameController"},
                        {"FrameControllerNotifications"}, {"CenterPoint"}, {"FlyByEnabled"}, {"FlyByColor"},
                        {"LightTextStyle"}, {"TextStyle"}, {"Rotation"}, {"HighlightColor"}, {"ShadowColor"},
                        {"ShadowDepth"}, {"TextMargin"}, {"CondenseCaption"},
                        {"BlinkIntervalOn", "700", kNotStored}, {"BlinkIntervalOff", "700", kNotStored}});
}

TEST_F(WidgetsPublishedTest, ListView) {
  ExpectNamesPublished("TRzListView",
                       {{"DisabledColor"}, {"FocusColor"}, {"FrameColor"}, {"FrameController"},
                        {"FrameControllerNotifications"}, {"FrameHotColor"}, {"FrameHotTrack"}, {"FrameHotStyle"},
                        {"FrameSides"}, {"FrameStyle"}, {"FrameVisible"}, {"FramingPreference"}, {"AlphaSortAll"}, {"Color", "clRed"}, {"EditOnRowClick"}, {"FillLastColumn"},
                        {"HeaderDefaultDrawing"}, {"HeaderSortDisplayMode"}, {"Checkboxes"}, {"GridLines"},
                        {"HideSelection"}, {"MultiSelect"}, {"ReadOnly"}, {"RowSelect"}, {"ShowColumnHeaders"},
                        {"ViewStyle"}, {"Columns"}, {"BorderStyle", "bsNone"}, {"SortType", "stText"},
                        {"FlatScrollBars"}, {"HotTrack"}, {"HotTrackStyles", "[htHandPoint, htUnderlineHot]"},
                        {"HoverTime", "300"}, {"IconOptions.Arrangement", "iaLeft"}, {"IconOptions.AutoArrange"},
                        {"IconOptions.WrapText", "False"}, {"LargeImages"}, {"StateImages"}, {"OwnerData"},
                        {"OwnerDraw"}, {"ShowWorkAreas"}, {"ParentBiDiMode", "False"}, {"OnDrawItem"}, {"OnCustomDraw"},
                        {"OnCustomDrawItem"}, {"Items"}});
}

TEST_F(WidgetsPublishedTest, SplitterAndPanes) {
  ExpectNamesPublished(
      "TRzSplitter",
      {{"Orientation"}, {"Position", "60", kAlwaysStored}, {"Percent", "30"}, {"PercentMin"}, {"PercentMax", "90"},
       {"UsePercent"}, {"MarginMin"}, {"MarginMax"}, {"FixedPane"}, {"ParentColor", "True"}, {"RealTimeDrag"},
       {"LockBar"}, {"SplitterStyle"}, {"SplitterWidth"}, {"SelectedPane", "spUpperLeft", kNotStored},
       {"HotSpotVisible"}, {"HotSpotColor"}, {"HotSpotDotColor"}, {"HotSpotFrameColor"}, {"HotSpotHighlight"},
       {"HotSpotDirection"}, {"HotSpotIgnoreMargins"}, {"HotSpotSizePercent"}, {"GradientColorAdjustment"},
       {"GradientPath"}, {"Transparent"}, {"BorderInner"}, {"BorderOuter"}, {"BorderSides"}, {"BorderWidth"},
       {"UpperLeft.BorderColor"}, {"UpperLeft.BorderInner"}, {"UpperLeft.BorderOuter"}, {"UpperLeft.BorderWidth"},
       {"UpperLeft.Color", "clRed"}, {"UpperLeft.FlatColor"}, {"UpperLeft.FlatColorAdjustment"},
       {"UpperLeft.DockSite"}, {"UpperLeft.ShowDockClientCaptions"}, {"UpperLeft.Visible"},
       {"LowerRight.Color", "clRed"}, {"LowerRight.Visible"}});
  // A pane publishes its place and its own few settings, nothing more of a panel or control.
  ExpectNamesPublished("TRzSplitterPane",
                       {{"Visible"}, {"Color", "clRed"}, {"BorderColor"}, {"BorderOuter"}, {"BorderInner"},
                        {"BorderWidth"}, {"FlatColor"}, {"FlatColorAdjustment"}, {"TabStop"},
                        {"ShowDockClientCaptions"}, {"OnContextPopup"}});
  std::set<AnsiString> names;
  for (const TPropInfo* p : FindClass("TRzSplitterPane")->AllProperties()) names.insert(p->Name);
  EXPECT_EQ(names, (std::set<AnsiString>{"Tag", "Left", "Top", "Width", "Height", "Visible", "Color", "BorderColor",
                                         "BorderOuter", "BorderInner", "BorderWidth", "FlatColor",
                                         "FlatColorAdjustment", "TabStop", "ShowDockClientCaptions",
                                         "OnContextPopup"}));
  using published_detail::HostText;
  using published_detail::ReadHost;
  for (const char* line : {"Alignment = taLeftJustify", "VisualStyle = vsClassic", "Align = alLeft", "DockSite = True",
                           "TabOrder = 1", "Caption = 'x'"}) {
    EXPECT_ANY_THROW(ReadHost("TRzSplitterPane", HostText("TRzSplitterPane", AnsiString("    ") + line))) << line;
  }
}

TEST_F(WidgetsPublishedTest, Calculator) {
  ExpectNamesPublished("TRzCalculator",
                       {{"Result", "12.5"}, {"BoldButtons"}, {"CalculatorColors"}, {"ThemeAware"},
                        {"CalculatorColors.NumberFont"}, {"CalculatorColors.NumberBtns"},
                        {"CalculatorColors.OperatorFont"}, {"CalculatorColors.OperatorBtns"},
                        {"CalculatorColors.CommandFont"}, {"CalculatorColors.CommandBtns"},
                        {"CalculatorColors.DisplayFont"}, {"CalculatorColors.Display"}});
}

}  // namespace

// Layouts written by earlier versions name the hot-track look by its old names.
TEST_F(WidgetsPublishedTest, LegacyHotTrackNamesAreRead) {
  using published_detail::HostOf;
  using published_detail::HostText;
  using published_detail::ReadHost;
  struct Case {
    const char* className;
    const char* name;
  } cases[] = {{"TRzButton", "FrameFlat"}, {"TRzBitBtn", "FrameFlat"}, {"TRzCheckBox", "Flat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiString(c.className) + "." + c.name);
    auto root = ReadHost(c.className, HostText(c.className, AnsiString("    ") + c.name + " = True"));
    auto* button = dynamic_cast<widgets::TRzCustomButton*>(HostOf(root.get()));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetHotTrack());
  }
}

// The frame styles of edit-like controls, status panes and the frame controller stop at
// fsFlatBold: the rounded frame belongs to panel borders only, so a layout naming it there
// is refused while a panel border reads it.
TEST_F(WidgetsPublishedTest, RoundedFrameStyleOnlyForPanelBorders) {
  using published_detail::ReadHost;
  using published_detail::HostText;
  struct Case {
    const char* className;
    const char* property;
    bool reads;
  } cases[] = {
      {"TRzEdit", "FrameStyle", false},          {"TRzEdit", "FrameHotStyle", false},
      {"TRzFrameController", "FrameStyle", false}, {"TRzStatusBar", "SimpleFrameStyle", false},
      {"TRzStatusPane", "FrameStyle", false},    {"TRzPanel", "BorderOuter", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiString(c.className) + "." + c.property);
    for (const char* style : {"fsFlatBold", "fsFlatRounded"}) {
      const bool expectRead = c.reads || AnsiString(style) == "fsFlatBold";
      const AnsiString text = HostText(c.className, AnsiString("    ") + c.property + " = " + style);
      if (expectRead)
        EXPECT_NO_THROW(ReadHost(c.className, text)) << style;
      else
        EXPECT_ANY_THROW(ReadHost(c.className, text)) << style;
    }
  }
}

namespace {
TEST_F(WidgetsPublishedTest, TheVendorNoteIsShownButNeverStored) {
  for (const char* name :
       {"TRzSplitter", "TRzStatusBar", "TRzStatusPane", "TRzPanel", "TRzGroupBox", "TRzProgressBar", "TRzButton",
        "TRzBitBtn", "TRzControlButton", "TRzRapidFireButton", "TRzCheckBox", "TRzDialogButtons", "TRzLabel",
        "TRzEdit", "TRzNumericEdit", "TRzMemo", "TRzComboBox", "TRzButtonEdit", "TRzButtonPair", "TRzListView",
        "TRzCalculator", "TRzPopupPanel"}) {
    const TPropInfo* about = FindClass(name)->FindProperty("About");
    ASSERT_NE(about, nullptr) << name;
    ASSERT_TRUE(about->Stored) << name;
    std::unique_ptr<TComponent> c(FindClass(name)->Create(nullptr));
    EXPECT_FALSE(about->Stored(c.get())) << name;
    EXPECT_FALSE(about->GetStr(c.get()).empty()) << name;
  }
}
}  // namespace

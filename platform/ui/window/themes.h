// Visual styles: theme handles for classes of controls, the parts and states of their
// elements, drawing of element backgrounds, text and edges in the theme's look, theme
// colours, part sizes and content rectangles; and the theme services object the control
// classes use (ThemeServices()).
//
// Elements are drawn by the installed ThemeRenderer onto the pixels behind a DC: the
// backend installs one drawing with its toolkit's style (InstallQtThemes); until then a
// plain built-in look is used, so headless runs take the themed paths too.
//
// Themes are on by default. SetThemesEnabled(false) turns them off for the whole process:
// OpenThemeData then answers nullptr and ThemeServices()->ThemesEnabled() is false, so
// every caller falls back to its classic drawing. All functions run on the GUI thread,
// except IsThemeActive/IsAppThemed, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

// ---------------------------------------------------------------------------------------
// Result codes

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_PROP_ID_UNSUPPORTED = static_cast<HRESULT>(0x80070490u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// ---------------------------------------------------------------------------------------
// Theme classes, parts and states (the classic numbers)

// The classes a theme knows, in the order of the theme services' element list. The class
// list given to OpenThemeData names them ("Button", "Edit", ...; case does not matter).
enum TThemedElement {
  teButton, teClock, teComboBox, teEdit, teExplorerBar, teHeader, teListView, teMenu, tePage,
  teProgress, teRebar, teScrollBar, teSpin, teStartPanel, teStatus, teTab, teTaskBand,
  teTaskBar, teToolBar, teToolTip, teTrackBar, teTrayNotify, teTreeview, teWindow
};
// The class name of an element ("BUTTON" ...).
std::string_view ThemeClassName(TThemedElement element);

// BUTTON
constexpr int BP_PUSHBUTTON = 1;
constexpr int BP_RADIOBUTTON = 2;
constexpr int BP_CHECKBOX = 3;
constexpr int BP_GROUPBOX = 4;
constexpr int BP_USERBUTTON = 5;
constexpr int PBS_NORMAL = 1;
constexpr int PBS_HOT = 2;
constexpr int PBS_PRESSED = 3;
constexpr int PBS_DISABLED = 4;
constexpr int PBS_DEFAULTED = 5;
constexpr int RBS_UNCHECKEDNORMAL = 1;
constexpr int RBS_UNCHECKEDHOT = 2;
constexpr int RBS_UNCHECKEDPRESSED = 3;
constexpr int RBS_UNCHECKEDDISABLED = 4;
constexpr int RBS_CHECKEDNORMAL = 5;
constexpr int RBS_CHECKEDHOT = 6;
constexpr int RBS_CHECKEDPRESSED = 7;
constexpr int RBS_CHECKEDDISABLED = 8;
constexpr int CBS_UNCHECKEDNORMAL = 1;
constexpr int CBS_UNCHECKEDHOT = 2;
constexpr int CBS_UNCHECKEDPRESSED = 3;
constexpr int CBS_UNCHECKEDDISABLED = 4;
constexpr int CBS_CHECKEDNORMAL = 5;
constexpr int CBS_CHECKEDHOT = 6;
constexpr int CBS_CHECKEDPRESSED = 7;
constexpr int CBS_CHECKEDDISABLED = 8;
constexpr int CBS_MIXEDNORMAL = 9;
constexpr int CBS_MIXEDHOT = 10;
constexpr int CBS_MIXEDPRESSED = 11;
constexpr int CBS_MIXEDDISABLED = 12;
constexpr int GBS_NORMAL = 1;
constexpr int GBS_DISABLED = 2;

// EDIT
constexpr int EP_EDITTEXT = 1;
constexpr int EP_CARET = 2;
constexpr int ETS_NORMAL = 1;
constexpr int ETS_HOT = 2;
constexpr int ETS_SELECTED = 3;
constexpr int ETS_DISABLED = 4;
constexpr int ETS_FOCUSED = 5;
constexpr int ETS_READONLY = 6;
constexpr int ETS_ASSIST = 7;

// COMBOBOX
constexpr int CP_DROPDOWNBUTTON = 1;
constexpr int CBXS_NORMAL = 1;
constexpr int CBXS_HOT = 2;
constexpr int CBXS_PRESSED = 3;
constexpr int CBXS_DISABLED = 4;

// SPIN
constexpr int SPNP_UP = 1;
constexpr int SPNP_DOWN = 2;
constexpr int SPNP_UPHORZ = 3;
constexpr int SPNP_DOWNHORZ = 4;
constexpr int UPS_NORMAL = 1;
constexpr int UPS_HOT = 2;
constexpr int UPS_PRESSED = 3;
constexpr int UPS_DISABLED = 4;
constexpr int DNS_NORMAL = 1;
constexpr int DNS_HOT = 2;
constexpr int DNS_PRESSED = 3;
constexpr int DNS_DISABLED = 4;
constexpr int UPHZS_NORMAL = 1;
constexpr int UPHZS_HOT = 2;
constexpr int UPHZS_PRESSED = 3;
constexpr int UPHZS_DISABLED = 4;
constexpr int DNHZS_NORMAL = 1;
constexpr int DNHZS_HOT = 2;
constexpr int DNHZS_PRESSED = 3;
constexpr int DNHZS_DISABLED = 4;

// HEADER
constexpr int HP_HEADERITEM = 1;
constexpr int HP_HEADERITEMLEFT = 2;
constexpr int HP_HEADERITEMRIGHT = 3;
constexpr int HP_HEADERSORTARROW = 4;
constexpr int HIS_NORMAL = 1;
constexpr int HIS_HOT = 2;
constexpr int HIS_PRESSED = 3;
constexpr int HSAS_SORTEDUP = 1;
constexpr int HSAS_SORTEDDOWN = 2;

// PROGRESS
constexpr int PP_BAR = 1;
constexpr int PP_BARVERT = 2;
constexpr int PP_CHUNK = 3;
constexpr int PP_CHUNKVERT = 4;

// STATUS
constexpr int SP_PANE = 1;
constexpr int SP_GRIPPERPANE = 2;
constexpr int SP_GRIPPER = 3;

// TOOLBAR
constexpr int TP_BUTTON = 1;
constexpr int TP_DROPDOWNBUTTON = 2;
constexpr int TP_SPLITBUTTON = 3;
constexpr int TP_SPLITBUTTONDROPDOWN = 4;
constexpr int TP_SEPARATOR = 5;
constexpr int TP_SEPARATORVERT = 6;
constexpr int TS_NORMAL = 1;
constexpr int TS_HOT = 2;
constexpr int TS_PRESSED = 3;
constexpr int TS_DISABLED = 4;
constexpr int TS_CHECKED = 5;
constexpr int TS_HOTCHECKED = 6;

// TREEVIEW
constexpr int TVP_TREEITEM = 1;
constexpr int TVP_GLYPH = 2;
constexpr int TVP_BRANCH = 3;
constexpr int TREIS_NORMAL = 1;
constexpr int TREIS_HOT = 2;
constexpr int TREIS_SELECTED = 3;
constexpr int TREIS_DISABLED = 4;
constexpr int TREIS_SELECTEDNOTFOCUS = 5;
constexpr int GLPS_CLOSED = 1;
constexpr int GLPS_OPENED = 2;

// SCROLLBAR
constexpr int SBP_ARROWBTN = 1;
constexpr int SBP_THUMBBTNHORZ = 2;
constexpr int SBP_THUMBBTNVERT = 3;
constexpr int SBP_LOWERTRACKHORZ = 4;
constexpr int SBP_UPPERTRACKHORZ = 5;
constexpr int SBP_LOWERTRACKVERT = 6;
constexpr int SBP_UPPERTRACKVERT = 7;
constexpr int SBP_GRIPPERHORZ = 8;
constexpr int SBP_GRIPPERVERT = 9;
constexpr int SBP_SIZEBOX = 10;
constexpr int ABS_UPNORMAL = 1;
constexpr int ABS_UPHOT = 2;
constexpr int ABS_UPPRESSED = 3;
constexpr int ABS_UPDISABLED = 4;
constexpr int ABS_DOWNNORMAL = 5;
constexpr int ABS_DOWNHOT = 6;
constexpr int ABS_DOWNPRESSED = 7;
constexpr int ABS_DOWNDISABLED = 8;
constexpr int ABS_LEFTNORMAL = 9;
constexpr int ABS_LEFTHOT = 10;
constexpr int ABS_LEFTPRESSED = 11;
constexpr int ABS_LEFTDISABLED = 12;
constexpr int ABS_RIGHTNORMAL = 13;
constexpr int ABS_RIGHTHOT = 14;
constexpr int ABS_RIGHTPRESSED = 15;
constexpr int ABS_RIGHTDISABLED = 16;
constexpr int SCRBS_NORMAL = 1;
constexpr int SCRBS_HOT = 2;
constexpr int SCRBS_PRESSED = 3;
constexpr int SCRBS_DISABLED = 4;
constexpr int SZB_RIGHTALIGN = 1;
constexpr int SZB_LEFTALIGN = 2;

// EXPLORERBAR
constexpr int EBP_HEADERBACKGROUND = 1;
constexpr int EBP_HEADERCLOSE = 2;
constexpr int EBP_HEADERPIN = 3;
constexpr int EBP_IEBARMENU = 4;
constexpr int EBP_NORMALGROUPBACKGROUND = 5;
constexpr int EBP_NORMALGROUPCOLLAPSE = 6;
constexpr int EBP_NORMALGROUPEXPAND = 7;
constexpr int EBP_NORMALGROUPHEAD = 8;
constexpr int EBP_SPECIALGROUPBACKGROUND = 9;
constexpr int EBP_SPECIALGROUPCOLLAPSE = 10;
constexpr int EBP_SPECIALGROUPEXPAND = 11;
constexpr int EBP_SPECIALGROUPHEAD = 12;

// Colour properties of GetThemeColor.
constexpr int TMT_BORDERCOLOR = 3801;
constexpr int TMT_FILLCOLOR = 3802;
constexpr int TMT_TEXTCOLOR = 3803;
constexpr int TMT_EDGELIGHTCOLOR = 3804;
constexpr int TMT_EDGEHIGHLIGHTCOLOR = 3805;
constexpr int TMT_EDGESHADOWCOLOR = 3806;
constexpr int TMT_EDGEDKSHADOWCOLOR = 3807;
constexpr int TMT_EDGEFILLCOLOR = 3808;
constexpr int TMT_TRANSPARENTCOLOR = 3809;
constexpr int TMT_GRADIENTCOLOR1 = 3810;
constexpr int TMT_GRADIENTCOLOR2 = 3811;
constexpr int TMT_GRADIENTCOLOR3 = 3812;
constexpr int TMT_GRADIENTCOLOR4 = 3813;
constexpr int TMT_GRADIENTCOLOR5 = 3814;
constexpr int TMT_SHADOWCOLOR = 3815;
constexpr int TMT_GLOWCOLOR = 3816;
constexpr int TMT_TEXTBORDERCOLOR = 3817;
constexpr int TMT_TEXTSHADOWCOLOR = 3818;
constexpr int TMT_GLYPHTEXTCOLOR = 3819;
constexpr int TMT_GLYPHTRANSPARENTCOLOR = 3820;
constexpr int TMT_FILLCOLORHINT = 3821;
constexpr int TMT_BORDERCOLORHINT = 3822;
constexpr int TMT_ACCENTCOLORHINT = 3823;

// Sizes of GetThemePartSize.
enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

// Second flags of DrawThemeText: draw the text greyed.
constexpr DWORD DTT_GRAYED = 0x1;

// ---------------------------------------------------------------------------------------
// What an element looks like, decoded from its class, part and state once, so renderers
// and the geometry rules share one reading of the numbers.

enum class ThemeShape {
  None,           // Draws nothing (tree branch lines, unknown parts).
  Fill,           // A plain face (roots of most classes, parts without a look of their own).
  PushButton, CheckBox, RadioButton, GroupBox,
  EditBox,        // An edit field: its border and background.
  DropDownButton, // The arrow button of a combo box.
  SpinButton,     // One arrow button of an up-down pair.
  HeaderItem, SortArrow,
  ProgressBar, ProgressChunk,
  StatusBar, StatusPane, Gripper,
  ToolButton, Separator,
  TreeItem, TreeGlyph,
  ArrowButton, ScrollThumb, ScrollTrack, ScrollGripper, SizeBox,
  ExplorerBackground, ExplorerHeader, ExplorerGroup, ExplorerGroupHead
};
enum class ThemeArrow { None, Up, Down, Left, Right };

struct ThemeLook {
  ThemeShape Shape = ThemeShape::None;
  bool Hot = false;
  bool Pressed = false;
  bool Disabled = false;
  bool Defaulted = false;  // A push button that Enter presses.
  bool Focused = false;
  bool ReadOnly = false;
  bool Selected = false;   // Tree items and edit fields; checked tool buttons.
  int Check = 0;           // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 mixed.
  bool Vertical = false;   // Progress bars and chunks, separators, scroll parts.
  bool Open = false;       // Tree glyphs: expanded.
  ThemeArrow Arrow = ThemeArrow::None;  // The arrow a button or sort mark shows.
};
// Decodes (cls, part, state); unknown parts give ThemeShape::Fill, state 0 counts as normal.
ThemeLook DescribeThemeElement(TThemedElement cls, int part, int state);

// ---------------------------------------------------------------------------------------
// The renderer behind the theme functions

// Draws elements and answers their colours. Every call names the class, the part and the
// state; part 0 is the class's root (its background). Implementations must draw only
// inside clip, and may leave pixels of rect untouched where the element is transparent.
class ThemeRenderer {
 public:
  virtual ~ThemeRenderer() = default;
  // Draws the element into rect of target (surface coordinates), changing only pixels that
  // lie in clip (surface coordinates, within the surface). DrawThemeBackground hands over
  // rectangles whose sides lie at most a little beyond the clip unless the element is
  // small, so the work stays in proportion to what shows.
  virtual void DrawBackground(Surface& target, TThemedElement cls, int part, int state,
                              const RECT& rect, const Region& clip) = 0;
  // The colour property prop (TMT_*) of the element; false when the theme has none.
  virtual bool GetColor(TThemedElement cls, int part, int state, int prop, COLORREF* color) = 0;
};

// The built-in look: flat faces and one-pixel borders in fixed colours, the same on every
// machine.
std::unique_ptr<ThemeRenderer> CreatePlainThemeRenderer();
// The renderer in use (the built-in plain look until a backend installs another).
ThemeRenderer& CurrentThemeRenderer();
// Installs renderer (nullptr restores the built-in look) and returns the previous one
// installed. Windows are sent WM_THEMECHANGED so they repaint in the new look.
std::unique_ptr<ThemeRenderer> InstallThemeRenderer(std::unique_ptr<ThemeRenderer> renderer);

// ---------------------------------------------------------------------------------------
// The process-wide switch

// Turns themes on or off for the process. A change sends WM_THEMECHANGED to every window
// (children included) and makes the theme services reopen their handles.
void SetThemesEnabled(bool enabled);
// Whether the theme is on (IsThemeActive) and applies to this program (IsAppThemed); both
// follow the switch.
BOOL IsThemeActive();
BOOL IsAppThemed();

// ---------------------------------------------------------------------------------------
// The theme API

struct ThemeData;
using HTHEME = ThemeData*;

// A theme handle for the first class of classList (names separated by ";", such as
// "Edit" or "Explorer::Button;Button") the theme knows, for drawing window hwnd (may be
// nullptr). nullptr when themes are off or no class is known. Close with CloseThemeData.
HTHEME OpenThemeData(HWND hwnd, const char16_t* classList);
HTHEME OpenThemeData(HWND hwnd, const char* classList);
// Frees a handle; E_HANDLE for one that is not open.
HRESULT CloseThemeData(HTHEME theme);
// The class a handle was opened for. REQUIRES: theme is open.
TThemedElement ThemeClassOf(HTHEME theme);

// Draws the element (part, state) over rect (logical coordinates of dc), limited to clip
// when given and to the DC's clip region. Pixels where the element is transparent keep
// what was there.
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                            const RECT* clip);
// Paints what the parent of hwnd shows behind it into dc (hwnd's client coordinates),
// limited to rect when given: the parent is sent WM_ERASEBKGND and WM_PRINTCLIENT with the
// DC's origin moved onto the parent's client area. S_OK also when hwnd has no parent
// (nothing is drawn then).
HRESULT DrawThemeParentBackground(HWND hwnd, HDC dc, const RECT* rect);
// Draws an edge (EDGE_*, BF_* as DrawEdge) in the element's colours; contentRect, when
// given, receives the area inside the edge.
HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int part, int state, const RECT* dest, UINT edge,
                      UINT flags, RECT* contentRect);
// Draws text (DrawText's flags in textFlags) in the element's text colour with the DC's
// font; DTT_GRAYED in textFlags2 greys it. The DC's text colour and mode are kept.
// count -1: zero-terminated.
HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char16_t* text, int count,
                      DWORD textFlags, DWORD textFlags2, const RECT* rect);
HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char* text, int count,
                      DWORD textFlags, DWORD textFlags2, const RECT* rect);
// The colour property prop (TMT_*); E_PROP_ID_UNSUPPORTED when the element has none.
HRESULT GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* color);
// The element's size: TS_TRUE its natural size, TS_MIN the smallest it can be drawn,
// TS_DRAW the size it is drawn in rect (the natural size shrunk to fit rect when given).
// Parts that stretch to any size report the size of their borders.
HRESULT GetThemePartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                         THEMESIZE size, SIZE* result);
// The area inside the element's borders when it is drawn over bounding.
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state,
                                      const RECT* bounding, RECT* content);
// The rectangle text takes with the DC's font (DrawText's flags; DT_CALCRECT is implied),
// placed at bounding's top-left (or at (0, 0) when bounding is nullptr).
HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, const char16_t* text,
                           int count, DWORD textFlags, const RECT* bounding, RECT* extent);
HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, const char* text,
                           int count, DWORD textFlags, const RECT* bounding, RECT* extent);
// Whether parts of the element leave what is behind them visible (rounded corners, round
// check marks, frames without a fill), so callers paint the parent's background first.
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);

// ---------------------------------------------------------------------------------------
// Theme services: elements named by enumerations, handles opened on demand per class.

// Elements of each class in the order of their parts and states: the first value stands
// for no element, the second for the class's root; each part then lists its states.
enum TThemedButton {
  tbButtonDontCare, tbButtonRoot,
  tbPushButtonNormal, tbPushButtonHot, tbPushButtonPressed, tbPushButtonDisabled, tbPushButtonDefaulted,
  tbRadioButtonUncheckedNormal, tbRadioButtonUncheckedHot, tbRadioButtonUncheckedPressed, tbRadioButtonUncheckedDisabled,
  tbRadioButtonCheckedNormal, tbRadioButtonCheckedHot, tbRadioButtonCheckedPressed, tbRadioButtonCheckedDisabled,
  tbCheckBoxUncheckedNormal, tbCheckBoxUncheckedHot, tbCheckBoxUncheckedPressed, tbCheckBoxUncheckedDisabled,
  tbCheckBoxCheckedNormal, tbCheckBoxCheckedHot, tbCheckBoxCheckedPressed, tbCheckBoxCheckedDisabled,
  tbCheckBoxMixedNormal, tbCheckBoxMixedHot, tbCheckBoxMixedPressed, tbCheckBoxMixedDisabled,
  tbGroupBoxNormal, tbGroupBoxDisabled,
  tbUserButton
};
enum TThemedComboBox {
  tcComboBoxDontCare, tcComboBoxRoot,
  tcDropDownButtonNormal, tcDropDownButtonHot, tcDropDownButtonPressed, tcDropDownButtonDisabled
};
enum TThemedEdit {
  teEditDontCare, teEditRoot,
  teEditTextNormal, teEditTextHot, teEditTextSelected, teEditTextDisabled, teEditTextFocused,
  teEditTextReadOnly, teEditTextAssist,
  teEditCaret
};
enum TThemedExplorerBar {
  tebExplorerBarDontCare, tebExplorerBarRoot,
  tebHeaderBackgroundNormal, tebHeaderBackgroundHot, tebHeaderBackgroundPressed,
  tebHeaderCloseNormal, tebHeaderCloseHot, tebHeaderClosePressed,
  tebHeaderPinNormal, tebHeaderPinHot, tebHeaderPinPressed,
  tebHeaderPinSelectedNormal, tebHeaderPinSelectedHot, tebHeaderPinSelectedPressed,
  tebIEBarMenuNormal, tebIEBarMenuHot, tebIEBarMenuPressed,
  tebNormalGroupBackground,
  tebNormalGroupCollapseNormal, tebNormalGroupCollapseHot, tebNormalGroupCollapsePressed,
  tebNormalGroupExpandNormal, tebNormalGroupExpandHot, tebNormalGroupExpandPressed,
  tebNormalGroupHead,
  tebSpecialGroupBackground,
  tebSpecialGroupCollapseNormal, tebSpecialGroupCollapseHot, tebSpecialGroupCollapsePressed,
  tebSpecialGroupExpandNormal, tebSpecialGroupExpandHot, tebSpecialGroupExpandPressed,
  tebSpecialGroupHead
};
enum TThemedHeader {
  thHeaderDontCare, thHeaderRoot,
  thHeaderItemNormal, thHeaderItemHot, thHeaderItemPressed,
  thHeaderItemLeftNormal, thHeaderItemLeftHot, thHeaderItemLeftPressed,
  thHeaderItemRightNormal, thHeaderItemRightHot, thHeaderItemRightPressed,
  thHeaderSortArrowSortedUp, thHeaderSortArrowSortedDown
};
enum TThemedProgress {
  tpProgressDontCare, tpProgressRoot,
  tpBar, tpBarVert, tpChunk, tpChunkVert
};
enum TThemedScrollBar {
  tsScrollBarDontCare, tsScrollBarRoot,
  tsArrowBtnUpNormal, tsArrowBtnUpHot, tsArrowBtnUpPressed, tsArrowBtnUpDisabled,
  tsArrowBtnDownNormal, tsArrowBtnDownHot, tsArrowBtnDownPressed, tsArrowBtnDownDisabled,
  tsArrowBtnLeftNormal, tsArrowBtnLeftHot, tsArrowBtnLeftPressed, tsArrowBtnLeftDisabled,
  tsArrowBtnRightNormal, tsArrowBtnRightHot, tsArrowBtnRightPressed, tsArrowBtnRightDisabled,
  tsThumbBtnHorzNormal, tsThumbBtnHorzHot, tsThumbBtnHorzPressed, tsThumbBtnHorzDisabled,
  tsThumbBtnVertNormal, tsThumbBtnVertHot, tsThumbBtnVertPressed, tsThumbBtnVertDisabled,
  tsLowerTrackHorzNormal, tsLowerTrackHorzHot, tsLowerTrackHorzPressed, tsLowerTrackHorzDisabled,
  tsUpperTrackHorzNormal, tsUpperTrackHorzHot, tsUpperTrackHorzPressed, tsUpperTrackHorzDisabled,
  tsLowerTrackVertNormal, tsLowerTrackVertHot, tsLowerTrackVertPressed, tsLowerTrackVertDisabled,
  tsUpperTrackVertNormal, tsUpperTrackVertHot, tsUpperTrackVertPressed, tsUpperTrackVertDisabled,
  tsGripperHorzNormal, tsGripperHorzHot, tsGripperHorzPressed, tsGripperHorzDisabled,
  tsGripperVertNormal, tsGripperVertHot, tsGripperVertPressed, tsGripperVertDisabled,
  tsSizeBoxRightAlign, tsSizeBoxLeftAlign
};
enum TThemedSpin {
  tsSpinDontCare, tsSpinRoot,
  tsUpNormal, tsUpHot, tsUpPressed, tsUpDisabled,
  tsDownNormal, tsDownHot, tsDownPressed, tsDownDisabled,
  tsUpHorzNormal, tsUpHorzHot, tsUpHorzPressed, tsUpHorzDisabled,
  tsDownHorzNormal, tsDownHorzHot, tsDownHorzPressed, tsDownHorzDisabled
};
enum TThemedStatus {
  tsStatusDontCare, tsStatusRoot,
  tsPane, tsGripperPane, tsGripper
};
enum TThemedToolBar {
  ttbToolBarDontCare, ttbToolBarRoot,
  ttbButtonNormal, ttbButtonHot, ttbButtonPressed, ttbButtonDisabled, ttbButtonChecked, ttbButtonCheckedHot,
  ttbDropDownButtonNormal, ttbDropDownButtonHot, ttbDropDownButtonPressed, ttbDropDownButtonDisabled,
  ttbDropDownButtonChecked, ttbDropDownButtonCheckedHot,
  ttbSplitButtonNormal, ttbSplitButtonHot, ttbSplitButtonPressed, ttbSplitButtonDisabled,
  ttbSplitButtonChecked, ttbSplitButtonCheckedHot,
  ttbSplitButtonDropDownNormal, ttbSplitButtonDropDownHot, ttbSplitButtonDropDownPressed,
  ttbSplitButtonDropDownDisabled, ttbSplitButtonDropDownChecked, ttbSplitButtonDropDownCheckedHot,
  ttbSeparatorNormal, ttbSeparatorHot, ttbSeparatorPressed, ttbSeparatorDisabled,
  ttbSeparatorChecked, ttbSeparatorCheckedHot,
  ttbSeparatorVertNormal, ttbSeparatorVertHot, ttbSeparatorVertPressed, ttbSeparatorVertDisabled,
  ttbSeparatorVertChecked, ttbSeparatorVertCheckedHot
};
enum TThemedTreeview {
  ttTreeviewDontCare, ttTreeviewRoot,
  ttItemNormal, ttItemHot, ttItemSelected, ttItemDisabled, ttItemSelectedNotFocus,
  ttGlyphClosed, ttGlyphOpened,
  ttBranch
};

// One element: its class, part and state. Part 0 with state 0 is the class's root.
struct TThemedElementDetails {
  TThemedElement Element = teButton;
  int Part = 0;
  int State = 0;
  friend bool operator==(const TThemedElementDetails&, const TThemedElementDetails&) = default;
};

class TThemeServices {
 public:
  TThemeServices();
  ~TThemeServices();
  TThemeServices(const TThemeServices&) = delete;
  TThemeServices& operator=(const TThemeServices&) = delete;

  // The theme API is present (always, here).
  bool ThemesAvailable() const { return true; }
  // Themes are on and apply to this program.
  bool ThemesEnabled() const;

  TThemedElementDetails GetElementDetails(TThemedButton detail) const;
  TThemedElementDetails GetElementDetails(TThemedComboBox detail) const;
  TThemedElementDetails GetElementDetails(TThemedEdit detail) const;
  TThemedElementDetails GetElementDetails(TThemedExplorerBar detail) const;
  TThemedElementDetails GetElementDetails(TThemedHeader detail) const;
  TThemedElementDetails GetElementDetails(TThemedProgress detail) const;
  TThemedElementDetails GetElementDetails(TThemedScrollBar detail) const;
  TThemedElementDetails GetElementDetails(TThemedSpin detail) const;
  TThemedElementDetails GetElementDetails(TThemedStatus detail) const;
  TThemedElementDetails GetElementDetails(TThemedToolBar detail) const;
  TThemedElementDetails GetElementDetails(TThemedTreeview detail) const;

  // The open handle of an element's class (nullptr while themes are off).
  HTHEME Theme(TThemedElement element);

  // Draws the element over r, limited to clip when given. Nothing when themes are off.
  void DrawElement(HDC dc, const TThemedElementDetails& details, const RECT& r,
                   const RECT* clip = nullptr);
  // Draws an edge in the element's colours (see DrawThemeEdge); contentRect optional.
  void DrawEdge(HDC dc, const TThemedElementDetails& details, const RECT& r, UINT edge,
                UINT flags, RECT* contentRect = nullptr);
  // Draws text in the element's text colour (see DrawThemeText).
  void DrawText(HDC dc, const TThemedElementDetails& details, const WideString& s, RECT r,
                DWORD flags, DWORD flags2 = 0);
  void DrawText(HDC dc, const TThemedElementDetails& details, const AnsiString& s, RECT r,
                DWORD flags, DWORD flags2 = 0);
  // Paints the parent's background behind window into dc, limited to bounds (window's
  // client coordinates) when given. With onlyIfTransparent and details, only when the
  // element has transparent parts.
  void DrawParentBackground(HWND window, HDC target, const TThemedElementDetails* details,
                            bool onlyIfTransparent, const RECT* bounds = nullptr);
  // The area inside the element's borders when drawn over bounds; bounds itself while
  // themes are off.
  RECT ContentRect(HDC dc, const TThemedElementDetails& details, RECT bounds);
  bool HasTransparentParts(const TThemedElementDetails& details);
  // A colour property of the element (TMT_*); fallback when it has none or themes are off.
  COLORREF GetElementColor(const TThemedElementDetails& details, int prop, COLORREF fallback);
  // The element's natural size (TS_TRUE); 0 x 0 while themes are off.
  SIZE GetElementSize(HDC dc, const TThemedElementDetails& details, THEMESIZE size = TS_TRUE);
  // Draws the themed edit border of a window with WS_EX_CLIENTEDGE over its frame (the
  // non-client edge), hot when focused, disabled when disabled. With eraseLRCorner, the
  // corner between two scroll bars is filled with the button face colour.
  void PaintBorder(HWND window, bool eraseLRCorner);

  // Closes the open handles (the next call reopens them) and fires OnThemeChange. Runs on
  // every switch of the themes and renderer.
  void UpdateThemes();
  std::function<void(TThemeServices* sender)> OnThemeChange;

 private:
  HTHEME themes_[teWindow + 1] = {};  // Handles opened on demand, one per class.
};

// The process's theme services.
TThemeServices* ThemeServices();

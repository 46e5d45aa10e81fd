// TCustomEmbeddedWB: the web view as a document host. It decides what the page is allowed
// to do in its window: which context menus appear, which Ctrl shortcuts never reach the page,
// whether the page takes drops, the zoom, and the user-interface and download options that
// turn into the engine's settings.
#pragma once

#include "platform/ui/window/themes.h"  // HRESULT, S_OK, S_FALSE
#include "webview/ewb.h"

// User-interface options; each one's bit in the host's flag word is UiOptionFlag.
enum TUserInterfaceOption {
  DisableTextSelect, DisableHelpMenu, DontUse3DBorders, DontUseScrollBars, PostponeScriptUntilActive,
  ForceOpenNewWindow, Reserved_OFFSCREEN, ForceFlatScrollBars, InsertDivTagOnEditMode,
  ActivateUIOnlyOnDocClick, ConsultBeforeRetrievingBehavior, CheckFontSupportsCodePage,
  DisableSubmitUrlInUTF8, EnableSubmitUrlInUTF8, EnablesFormsAutoComplete, ForceSameWindowNavigation,
  EmableImeLocalLanguages, EnableThemes, DisableThemes, DisablePicsRatings, DisableFrameSetBorder,
  DisablesAutoNameSpaceCorrection, DisableLocalFileAccess, DisableUntrustedProtocol,
  CheckNavigationDelegatedToHost, EnableRedirectNotification, EnableDomWindlessControls,
  EnableWindowedControls, ForceUserActivationOnActiveXJava
};
using TUserInterfaceOptions = DWORD;  // a set: bit n for option n

// Download options; each one's bit in the download-control word is DownloadOptionFlag.
enum TDownloadControlOption {
  DownloadImages, DownloadVideos, DownloadBGSounds, DontExecuteScripts, DontExecuteJava,
  DontExecuteActiveX, DontDownloadActiveX, DownloadButDontDisplay, DontDownloadFrame,
  CheckPageResynchronize, DownloadAndIgnoreCache, DontDownloadBehaviors, SuppressedMetaCharset,
  DisableUrlIfEncodingUTF8, EnableUrlIfEncodingUTF8, ForceOfflineMode, DontPerformClientPull,
  DownloadInSilentMode, WorkOffline
};
using TDownloadControlOptions = DWORD;  // a set: bit n for option n

// Context-menu kinds, numbered as the engine reports them.
enum TIEPopupMenu {
  rcmDefault, rcmImage, rcmControl, rcmTable, rcmSelText, rcmAnchor, rcmUnKnown, rcmImageArt,
  rcmImgDynSrc, rcmDebug, rcmAll
};
using TIEPopupMenus = DWORD;  // a set: bit n for kind n

enum TDragDropHandlingType { ddtMS, ddtMy, ddtCustom, ddtNo };

// The bit of one option in its set.
constexpr DWORD OptionBit(int option) { return DWORD{1} << option; }
// The host's flag word of a set of user-interface options (the sixteenth option takes the
// next bit but one: 0x8000 is not used).
DWORD UiOptionFlags(TUserInterfaceOptions options);
// The download-control word of a set of download options.
DWORD DownloadOptionFlags(TDownloadControlOptions options);

// The answer of a decision no handler made yet.
constexpr HRESULT WB_E_NOTIMPL = static_cast<HRESULT>(0x80004001);

using TShowContextMenuEvent = std::function<void(TObject* sender, Integer id, POINT pt, HRESULT& result)>;
using TMaskedCtrlCharEvent = std::function<void(TObject* sender, char masked)>;
using TTranslateAcceleratorEvent = std::function<void(TObject* sender, const MSG& msg, bool& done)>;
using TZoomPercentChangeEvent = std::function<void(TObject* sender, LongWord zoom)>;

class TCustomEmbeddedWB : public TEWB {
 public:
  explicit TCustomEmbeddedWB(TComponent* owner);

  TUserInterfaceOptions GetUserInterfaceOptions() const { return userInterfaceOptions_; }
  void SetUserInterfaceOptions(TUserInterfaceOptions value);
  TDownloadControlOptions GetDownloadOptions() const { return downloadOptions_; }
  void SetDownloadOptions(TDownloadControlOptions value);

  // The virtual-key codes (as characters, case-sensitive: 'N' is the N key) of the Ctrl
  // shortcuts that never reach the page.
  AnsiString GetDisableCtrlShortcuts() const { return disableCtrlShortcuts_; }
  void SetDisableCtrlShortcuts(const AnsiString& value) { disableCtrlShortcuts_ = value; }
  TIEPopupMenus GetDisabledPopupMenus() const { return disabledPopupMenus_; }
  void SetDisabledPopupMenus(TIEPopupMenus value) { disabledPopupMenus_ = value; }
  TDragDropHandlingType GetDropHandlingType() const { return dropHandlingType_; }
  void SetDropHandlingType(TDragDropHandlingType value);
  // The zoom asked for, kept as asked; the page shows it clamped to the engine's range.
  Integer GetZoomPercent() const { return zoomPercent_; }
  void SetZoomPercent(Integer value);

  // True when msg is a key press of exactly Ctrl and a key listed in DisableCtrlShortcuts
  // (Shift and Ctrl from the keyboard state, Alt from the message's context bit); fires
  // OnMaskedCtrlChar then.
  virtual bool IsMaskedShortcut(const MSG& msg);
  // The answer to a key in the page: S_OK when the page must not see it (masked, or
  // OnTranslateAccelerator says done), S_FALSE otherwise.
  HRESULT TranslateAccelerator(const MSG& msg);
  // The same for a key the engine reports with its own modifier state (MOD_*_KEY bits):
  // the page's keys never pass through the window layer's keyboard state.
  HRESULT TranslateAccelerator(const MSG& msg, UINT modifiers);
  // The answer to the page's request for a context menu of kind id at pt (screen): S_OK
  // when the host took it (a disabled kind: nothing, or the control's PopupMenu), S_FALSE
  // when the page shows its own menu.
  HRESULT ShowContextMenu(Integer id, POINT pt);
  // True when the host filters the page's own menu before it shows.
  virtual bool HasPopupFilter() const { return false; }
  // Moves the keyboard focus into the page and makes the control its form's active control.
  void FocusDocument();

  TShowContextMenuEvent OnShowContextMenu;
  TMaskedCtrlCharEvent OnMaskedCtrlChar;
  TTranslateAcceleratorEvent OnTranslateAccelerator;
  TZoomPercentChangeEvent OnZoomPercentChange;

 private:
  TUserInterfaceOptions userInterfaceOptions_ = 0;  // see the constructor for the defaults
  TDownloadControlOptions downloadOptions_ = 0;
  AnsiString disableCtrlShortcuts_ = "N";
  TIEPopupMenus disabledPopupMenus_ = 0;
  TDragDropHandlingType dropHandlingType_ = ddtMS;
  Integer zoomPercent_ = 100;

  bool IsMaskedKey(UINT vk, UINT modifiers);
};

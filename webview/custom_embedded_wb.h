// TCustomEmbeddedWB: the web view as a document host. The engine asks its host what the page
// may do: the user-interface flags and style sheet of each document, context menus,
// accelerators, downloads, new windows, credentials, drag and drop, window moves, message
// boxes, script errors and the ambient properties. Each question has a fixed default answer
// (the methods below, named after the question) and an event through which the owner may
// change it. The host also decides which Ctrl shortcuts never reach the page, who takes
// drops, and the zoom and text size.
#pragma once

#include <optional>

#include "platform/rtl/guid.h"
#include "platform/ui/window/dialog_service.h"  // MB_*, ID*
#include "webview/ewb.h"

class TPopupMenu;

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
enum TScriptErrorAction { eaContinue, eaCancel, eaAskUser };

// The bit of one option in its set.
constexpr DWORD OptionBit(int option) { return DWORD{1} << option; }
// The host's flag word of a set of user-interface options (the sixteenth option takes the
// next bit but one: 0x8000 is not used).
DWORD UiOptionFlags(TUserInterfaceOptions options);
// The download-control word of a set of download options.
DWORD DownloadOptionFlags(TDownloadControlOptions options);

// The answer of a decision no handler made yet.
constexpr HRESULT WB_E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);

// Drop effects and the ambient properties the host answers.
enum : DWORD { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };
enum : Integer { DISPID_AMBIENT_USERMODE = -709, DISPID_AMBIENT_DLCONTROL = -5512, DISPID_AMBIENT_USERAGENT = -5513 };
enum : WORD { DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4 };
// Commands the engine sends its host.
enum : DWORD { OLECMDID_ONUNLOAD = 37, OLECMDID_PREREFRESH = 39, OLECMDID_SHOWSCRIPTERROR = 40 };
enum : DWORD { IDM_REFRESH = 2300, IDM_REFRESH_TOP = 6041, IDM_REFRESH_TOP_FULL = 6042 };

// The command groups and services of the host's questions.
namespace wbguid {
constexpr TGUID CGID_Explorer{0x000214D0, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr TGUID CGID_DocHostCommandHandler{0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};
constexpr TGUID IID_IAuthenticate{0x79EAC9D0, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
constexpr TGUID IID_INewWindowManager{0xD2BC4C84, 0x3F72, 0x4A52, {0xA6, 0x04, 0x7C, 0xBB, 0xF3, 0x98, 0x2C, 0xBB}};
constexpr TGUID IID_IProtectFocus{0xD81F90A3, 0x8156, 0x44F7, {0xAD, 0x28, 0x5A, 0xBB, 0x87, 0x00, 0x32, 0x74}};
constexpr TGUID IID_IDownloadManager{0x988934A4, 0x064B, 0x11D3, {0xBB, 0x80, 0x00, 0x10, 0x4B, 0x35, 0xE7, 0xF9}};
constexpr TGUID IID_IHostBehaviorInit{0x3050F842, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
constexpr TGUID IID_IHTMLOMWindowServices{0x3050F5FC, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
constexpr TGUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr TGUID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr TGUID IID_IDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr TGUID IID_IZoomEvents{0x41B68150, 0x904C, 0x4E17, {0xA0, 0xBA, 0xA4, 0x38, 0x18, 0x2E, 0x35, 0x9D}};
constexpr TGUID IID_IServiceProvider{0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
constexpr TGUID IID_IOleCommandTarget{0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
constexpr TGUID IID_IDocHostUIHandler2{0x3050F6D0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
constexpr TGUID IID_IDocHostUIHandler{0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
constexpr TGUID IID_IDocHostShowUI{0xC4D244B0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
}  // namespace wbguid

// Whether the host control answers for the interface iid: IUnknown and the document host's
// interfaces (the callbacks below).
bool HostImplements(const TGUID& iid);

// The host's answer to a loading document (GetHostInfo): cbSize 20, the UI flag word, the
// double-click behaviour, and the host's style sheet and namespaces ("" for none).
struct TDocHostUIInfo {
  Cardinal cbSize = 0;
  DWORD dwFlags = 0;
  DWORD dwDoubleClick = 0;
  WideString pchHostCss;
  WideString pchHostNS;
};

// What Invoke gives back when an answer raised a library exception: code 9999, the
// exception's class, its message and its help context.
struct TExcepInfo {
  WORD wCode = 0;
  WideString bstrSource;
  WideString bstrDescription;
  DWORD dwHelpContext = 0;
};

// A taker of drops on the page. Every answer is an HRESULT with the chosen DROPEFFECT.
class IDropTarget {
 public:
  virtual ~IDropTarget() = default;
  virtual HRESULT DragEnter(const BrowserDragData& data, DWORD keyState, POINT pt, DWORD& effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINT pt, DWORD& effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(const BrowserDragData& data, DWORD keyState, POINT pt, DWORD& effect) = 0;
};

using TShowContextMenuEvent = std::function<void(TObject* sender, Integer id, POINT pt, HRESULT& result)>;
using TMaskedCtrlCharEvent = std::function<void(TObject* sender, char masked)>;
using TTranslateAcceleratorEvent = std::function<void(TObject* sender, const MSG& msg, bool& done)>;
// result: the zoom callback's answer to the browser, S_OK unless the handler gives another;
// the ZoomPercent setter, which also fires the event, does not use it.
using TZoomPercentChangeEvent = std::function<void(TObject* sender, LongWord zoom, HRESULT& result)>;
using TGetHostInfoEvent = std::function<void(TObject* sender, TDocHostUIInfo& info)>;
using TShowUIEvent = std::function<void(TObject* sender, DWORD dwID, TObject* activeObject, TObject* commandTarget,
                                        TObject* frame, TObject* docWindow, HRESULT& result)>;
using THResultEvent = std::function<void(TObject* sender, HRESULT& result)>;
using TWebActivateEvent = std::function<void(TObject* sender, bool activate)>;
using TResizeBorderEvent = std::function<void(TObject* sender, const RECT& border, HWND uiWindow, bool frameWindow)>;
using TGetExternalEvent = std::function<void(TObject* sender, TObject*& dispatch)>;
using TTranslateUrlEvent = std::function<void(TObject* sender, const WideString& urlIn, WideString& urlOut)>;
using TFilterDataObjectEvent = std::function<void(TObject* sender, const BrowserDragData& data, BrowserDragData*& result)>;
using TShowMessageEvent =
    std::function<void(TObject* sender, HWND hwnd, const WideString& text, const WideString& caption, UINT type,
                       const WideString& helpFile, DWORD helpContext, LRESULT& plResult, HRESULT& result)>;
using TShowHelpEvent = std::function<void(TObject* sender, HWND hwnd, const WideString& helpFile, UINT command,
                                          DWORD data, POINT pt, HRESULT& result)>;
using TQueryServiceEvent = std::function<void(TObject* sender, const TGUID& service, const TGUID& iid, TObject*& obj)>;
using TEvaluateNewWindowEvent =
    std::function<void(TObject* sender, const WideString& url, const WideString& name, const WideString& urlContext,
                       const WideString& features, bool replace, DWORD flags, DWORD userActionTime, HRESULT& result)>;
using TDownloadManagerEvent = std::function<void(TObject* sender, const WideString& url, const WideString& fileName,
                                                 const WideString& mimeType, HRESULT& result)>;
using TAllowFocusChangeEvent = std::function<void(TObject* sender, bool& allow)>;
using TAuthenticateEvent =
    std::function<void(TObject* sender, HWND& window, WideString& user, WideString& password, HRESULT& result)>;
using TWindowServiceEvent = std::function<void(TObject* sender, Integer x, Integer y)>;
using TDragEvent = std::function<void(TObject* sender, const BrowserDragData* data, DWORD keyState, POINT pt,
                                      DWORD& effect, HRESULT& result)>;
using TGetTypeInfoCountEvent = std::function<void(TObject* sender, Integer& count, HRESULT& result)>;
using TGetIDsOfNamesEvent =
    std::function<void(TObject* sender, const WideString& name, Integer& dispid, HRESULT& result)>;
// excepInfo: the caller's exception record (nullptr when it gave none), for a handler that
// answers DISP_E_EXCEPTION. The engine asks through no COM dispatch: there is no interface
// id, locale, argument list or argument error to pass on, and a put's value comes in result.
using TInvokeEvent = std::function<void(TObject* sender, Integer dispid, WORD flags, Variant* result,
                                        TExcepInfo* excepInfo, HRESULT& rezult)>;
using TRefreshEvent = std::function<void(TObject* sender, DWORD cmdID, bool& cancel)>;
using TCommandExecEvent = std::function<void(TObject* sender, const TGUID* group, DWORD cmdID, DWORD cmdexecopt,
                                             Variant* pvaIn, Variant* pvaOut, HRESULT& result)>;
using TScriptErrorEvent =
    std::function<void(TObject* sender, const AnsiString& ErrorLine, const AnsiString& ErrorCharacter,
                       const AnsiString& ErrorCode, const AnsiString& ErrorMessage, const AnsiString& ErrorUrl,
                       TScriptErrorAction& ScriptErrorAction)>;
using TFilterPopupMenuEvent = std::function<void(TObject* sender, Integer id, TPopupMenu* menu, TObject* context)>;
using TGetDropTargetEvent = std::function<void(TObject* sender, IDropTarget*& dropTarget)>;

class TCustomEmbeddedWB : public TEWB, public IDropTarget {
 public:
  explicit TCustomEmbeddedWB(TComponent* owner);
  ~TCustomEmbeddedWB() override;

  TUserInterfaceOptions GetUserInterfaceOptions() const { return userInterfaceOptions_; }
  void SetUserInterfaceOptions(TUserInterfaceOptions value);
  TDownloadControlOptions GetDownloadOptions() const { return downloadOptions_; }
  void SetDownloadOptions(TDownloadControlOptions value);
  // The UI flag word and the download-control word of the options.
  DWORD GetUIFlags() const { return UiOptionFlags(userInterfaceOptions_); }
  DWORD GetDownloadControl() const { return DownloadOptionFlags(downloadOptions_); }

  // The virtual-key codes (as characters, case-sensitive: 'N' is the N key) of the Ctrl
  // shortcuts that never reach the page.
  AnsiString GetDisableCtrlShortcuts() const { return disableCtrlShortcuts_; }
  void SetDisableCtrlShortcuts(const AnsiString& value) { disableCtrlShortcuts_ = value; }
  TIEPopupMenus GetDisabledPopupMenus() const { return disabledPopupMenus_; }
  void SetDisabledPopupMenus(TIEPopupMenus value) { disabledPopupMenus_ = value; }
  TDragDropHandlingType GetDropHandlingType() const { return dropHandlingType_; }
  // Only a change re-decides who takes drops.
  void SetDropHandlingType(TDragDropHandlingType value);
  // The zoom asked for, kept as asked; the page shows it clamped to the engine's range.
  Integer GetZoomPercent() const { return zoomPercent_; }
  void SetZoomPercent(Integer value);
  bool GetFloatingHosting() const { return floatingHosting_; }
  void SetFloatingHosting(bool value) { floatingHosting_ = value; }
  AnsiString GetHelpFile() const { return helpFile_; }
  void SetHelpFile(const AnsiString& value) { helpFile_ = value; }
  AnsiString GetOptionKeyPath() const { return optionKeyPath_; }
  void SetOptionKeyPath(const AnsiString& value) { optionKeyPath_ = value; }
  bool GetOverrideOptionKeyPath() const { return overrideOptionKeyPath_; }
  void SetOverrideOptionKeyPath(bool value) { overrideOptionKeyPath_ = value; }
  TScriptErrorAction GetScriptErrorAction() const { return scriptErrorAction_; }
  void SetScriptErrorAction(TScriptErrorAction value) { scriptErrorAction_ = value; }

  // ---- The host's answers (each fires its event) ----
  // The record of a loading document: cbSize 20, the UI flag word, then OnGetHostInfo.
  virtual HRESULT GetHostInfo(TDocHostUIInfo& info);
  HRESULT ShowUI(DWORD dwID);
  HRESULT HideUI();
  HRESULT UpdateUI();
  HRESULT EnableModeless(bool enable);
  HRESULT OnDocWindowActivate(bool activate);
  HRESULT OnFrameWindowActivate(bool activate);
  HRESULT ResizeBorder(const RECT& border, bool frameWindow);
  // The answer to a key in the page: S_OK when the page must not see it (masked, or
  // OnTranslateAccelerator says done), S_FALSE otherwise.
  HRESULT TranslateAccelerator(const MSG& msg);
  // The same for a key the engine reports with its own modifier state (MOD_*_KEY bits):
  // the page's keys never pass through the window layer's keyboard state.
  HRESULT TranslateAccelerator(const MSG& msg, UINT modifiers);
  // OptionKeyPath when set and not overriding (S_OK), else "" and S_FALSE; the override
  // path the same with OverrideOptionKeyPath True. The engine keeps no options in a registry,
  // so it never asks: the answers are there for callers of the host. Strings reach the engine
  // as values (there is no task allocator between them): "" stands for none.
  HRESULT GetOptionKeyPath(WideString& path) const;
  HRESULT GetOverrideKeyPath(WideString& path) const;
  // Who takes drops, by DropHandlingType: E_NOTIMPL keeps the page's own (ddtMS); S_OK with
  // target the host's (ddtMy, ddtCustom) or nobody (ddtNo, target nullptr).
  HRESULT GetDropTarget(IDropTarget*& target);
  HRESULT GetExternal(TObject*& dispatch);
  // S_OK with urlOut when OnTranslateUrl gives another address; S_FALSE otherwise.
  HRESULT TranslateUrl(const WideString& urlIn, WideString& urlOut);
  HRESULT FilterDataObject(const BrowserDragData& data, BrowserDragData*& result);
  // The page's message box: OnShowMessage's answer, S_FALSE (the engine's own) without it.
  HRESULT ShowMessage(HWND hwnd, const WideString& text, const WideString& caption, UINT type,
                      const WideString& helpFile, DWORD helpContext, LRESULT& plResult);
  HRESULT ShowHelp(HWND hwnd, const WideString& helpFile, UINT command, DWORD data, POINT pt);
  // Sets flags (the first command's) to OLECMDF_ENABLED.
  HRESULT QueryStatus(const TGUID* group, DWORD& flags);
  // A command the engine sends its host (stop, unload, refresh, script error, ...).
  HRESULT Exec(const TGUID* group, DWORD cmdID, DWORD cmdexecopt, Variant* pvaIn, Variant* pvaOut);
  HRESULT QueryService(const TGUID& service, const TGUID& iid, TObject*& obj);
  HRESULT EvaluateNewWindow(const WideString& url, const WideString& name, const WideString& urlContext,
                            const WideString& features, bool replace, DWORD flags, DWORD userActionTime);
  HRESULT Download(const BrowserDownload& download);
  HRESULT AllowFocusChange(bool& allow);
  HRESULT Authenticate(HWND& window, WideString& user, WideString& password);
  HRESULT OnZoomPercentChanged(LongWord zoomPercent);
  HRESULT PopulateNamespaceTable();
  // The page's window moves: with FloatingHosting they move or size the parent form.
  HRESULT moveTo(Integer x, Integer y);
  HRESULT moveBy(Integer x, Integer y);
  HRESULT resizeTo(Integer x, Integer y);
  HRESULT resizeBy(Integer x, Integer y);
  // The host's own drop target (ddtMy): each step answers S_OK with DROPEFFECT_NONE unless
  // its event says otherwise.
  HRESULT DragEnter(const BrowserDragData& data, DWORD keyState, POINT pt, DWORD& effect) override;
  HRESULT DragOver(DWORD keyState, POINT pt, DWORD& effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(const BrowserDragData& data, DWORD keyState, POINT pt, DWORD& effect) override;
  // The ambient properties: user agent (from the provider), download control, user mode;
  // anything else DISP_E_MEMBERNOTFOUND unless OnInvoke answers. A library exception raised
  // on the way answers DISP_E_EXCEPTION and fills excepInfo when given; anything else that
  // is thrown passes on.
  HRESULT Invoke(Integer dispid, WORD flags, Variant* result, TExcepInfo* excepInfo = nullptr);
  HRESULT GetTypeInfoCount(Integer& count);
  // No type information is offered: E_NOTIMPL unless OnGetTypeInfo answers.
  HRESULT GetTypeInfo();
  HRESULT GetIDsOfNames(const WideString& name, Integer& dispid);

  // True when msg is a key press of exactly Ctrl and a key listed in DisableCtrlShortcuts
  // (Shift and Ctrl from the keyboard state, Alt from the message's context bit; for a key
  // of the page, its own modifier state); fires OnMaskedCtrlChar then. Every key the page
  // gets asks it first, so a descendant's override decides for the page too.
  virtual bool IsMaskedShortcut(const MSG& msg);
  // The answer to a script error by ScriptErrorAction as it stood before OnScriptError:
  // S_OK with *pvaOut True (go on) or False (stop the page's scripts), or S_FALSE (the
  // engine's own answer) untouched.
  virtual HRESULT DoScriptError(Variant* pvaIn, Variant* pvaOut);
  // Whether the host itself serves the service (see QueryService) with an interface the
  // control has (HostImplements); obj is the control then.
  virtual bool OffersService(const TGUID& service, const TGUID& iid, TObject*& obj);
  // The answer to the page's request for a context menu of kind id at pt (screen): S_OK
  // when the host took it (a disabled kind: nothing, or the control's PopupMenu; a filtered
  // menu shown), S_FALSE when the page shows its own menu.
  HRESULT ShowContextMenu(Integer id, POINT pt);
  // True when the host filters the page's own menu before it shows.
  virtual bool HasPopupFilter() const { return static_cast<bool>(OnFilterPopupMenu); }
  // Lets the owner change the page's menu (its items' Tag is their command) before it shows.
  virtual void FilterPopupMenu(Integer id, TPopupMenu* menu, TObject* context);
  // The descendant window of the class along the first-child chain, or 0.
  HWND FindChildWindow(const AnsiString& className) const;
  // Moves the keyboard focus into the page and makes the control its form's active control.
  void FocusDocument();
  // The text size, 0 (smallest) to 4 (largest), clamped to the engine's range.
  void SetTextSize(Integer size);
  Integer GetTextSize() const { return Engine().GetTextSize(); }

  void Refresh() override;
  void Stop() override;

  // Opens HTML Help for ShowHelp (window, file, command, data; answers the help window).
  // Process-wide; CallHtmlHelp at first, which answers 0 and shows nothing (there is no
  // help viewer); unset, the same without the call.
  static std::function<HWND(HWND, const AnsiString&, UINT, DWORD)> HtmlHelpCaller;

  TShowContextMenuEvent OnShowContextMenu;
  TGetHostInfoEvent OnGetHostInfo;
  TShowUIEvent OnShowUI;
  THResultEvent OnHideUI;
  THResultEvent OnUpdateUI;
  TWebActivateEvent OnEnableModeless;
  TWebActivateEvent OnOnDocWindowActivate;
  TWebActivateEvent OnOnFrameWindowActivate;
  TResizeBorderEvent OnResizeBorder;
  TTranslateAcceleratorEvent OnTranslateAccelerator;
  TGetExternalEvent OnGetExternal;
  TTranslateUrlEvent OnTranslateUrl;
  TFilterDataObjectEvent OnFilterDataObject;
  TShowMessageEvent OnShowMessage;
  TShowHelpEvent OnShowHelpRequest;
  TQueryServiceEvent OnQueryService;
  TEvaluateNewWindowEvent OnEvaluateNewWindow;
  // The host's download manager; the browser's own download event is TEWB::OnFileDownload.
  // The engine hands out a download as its address, suggested name and type: there is no
  // moniker, bind context or bind information to pass on.
  TDownloadManagerEvent OnFileDownload;
  TAllowFocusChangeEvent OnAllowFocusChange;
  TAuthenticateEvent OnAuthenticate;
  TZoomPercentChangeEvent OnZoomPercentChange;
  TNotifyEvent OnPopulateNSTable;
  TWindowServiceEvent OnMove;
  TWindowServiceEvent OnMoveBy;
  // The page's resizeTo; the control's own size change is TControl::OnResize.
  TWindowServiceEvent OnResize;
  TWindowServiceEvent OnResizeBy;
  TDragEvent OnDragEnter;
  TDragEvent OnDragOver2;
  TDragEvent OnDropEvent;
  TNotifyEvent OnDragLeave;
  TGetTypeInfoCountEvent OnGetTypeInfoCount;
  THResultEvent OnGetTypeInfo;
  TGetIDsOfNamesEvent OnGetIDsOfNames;
  TInvokeEvent OnInvoke;
  TNotifyEvent OnStop;
  TNotifyEvent OnUnload;
  TNotifyEvent OnPreRefresh;
  TRefreshEvent OnRefresh;
  TCommandExecEvent OnCommandExec;
  TScriptErrorEvent OnScriptError;
  TMaskedCtrlCharEvent OnMaskedCtrlChar;
  TFilterPopupMenuEvent OnFilterPopupMenu;
  TGetDropTargetEvent OnGetDropTarget;

 protected:
  // The user agent a descendant announces (result 0 and a non-empty text) and its hook run
  // when the page is about to be refreshed.
  std::function<HRESULT(WideString& agent)> UserAgentProvider;
  std::function<void(TCustomEmbeddedWB* sender)> RefreshHook;

  bool AllowNewWindow(const BrowserNewWindow& request) override;
  WideString DownloadTarget(const BrowserDownload& download) override;
  bool AnswerCredentials(const WideString& url, bool proxy, WideString& user, WideString& password) override;

 private:
  // A script error the engine reported, read by DoScriptError as the document's event object.
  struct ScriptErrorInfo {
    Integer line = 0, character = 0, code = 0;
    WideString message, url;
  };

  bool IsMaskedKey(UINT vk, UINT modifiers);
  BrowserHostInfo HostInfoForEngine();
  bool ScriptError(const WideString& message, Integer line, const WideString& source);
  bool PageDialog(BrowserDialogKind kind, const WideString& text, const WideString& origin, bool& accepted);
  bool DragOverPage(BrowserDragStep step, const BrowserDragData& data, DWORD keys, POINT pt, DWORD& effect);
  // Shows the page's menu through the host, filtered; false when the engine gives none.
  bool ShowFilteredMenu(Integer id, POINT pt);
  void MoveParentForm(Integer left, Integer top, Integer width, Integer height);

  TUserInterfaceOptions userInterfaceOptions_ = 0;  // see the constructor for the defaults
  TDownloadControlOptions downloadOptions_ = 0;
  AnsiString disableCtrlShortcuts_ = "N";
  TIEPopupMenus disabledPopupMenus_ = 0;
  TDragDropHandlingType dropHandlingType_ = ddtMS;
  Integer zoomPercent_ = 100;
  bool floatingHosting_ = false;
  AnsiString helpFile_;
  AnsiString optionKeyPath_;
  bool overrideOptionKeyPath_ = false;
  TScriptErrorAction scriptErrorAction_ = eaContinue;
  bool allowFocus_ = true;                 // IProtectFocus's answer
  bool designMode_ = false;                // negated as the ambient UserMode
  IDropTarget* dropTarget_ = nullptr;      // the taker of drops while not ddtMS; not owned
  bool hadDocument_ = false;               // a document was loading or loaded: the next unloads it
  std::optional<ScriptErrorInfo> scriptError_;  // the error DoScriptError is answering
  std::optional<UINT> pageModifiers_;      // the modifiers of the page's key IsMaskedShortcut is asked about
};

// TEmbeddedWB: the web view that forms place. It adds to the document host the ways of
// loading a page (an address, HTML text, a stream), waiting for a load, reading the loaded
// document's text, the option groups a form stores, the host's style sheet, a filter of the
// page's menu items, and its window's answers to keys, clicks, moves and focus.
#pragma once

#include <memory>

#include "platform/classes/persistent.h"
#include "platform/classes/stream.h"
#include "platform/classes/string_list.h"
#include "webview/custom_embedded_wb.h"
#include "webview/ewb_settings.h"

enum TPrintOrientationOption { poPortrait, poLandScape };
enum TUserAgentMode { uaDefault, uaInternal, uaRegistry };

// Items of the page's context menu, each removing the command of IEPopupMenuCommand.
enum TIEPopupMenuItem {
  rcsBack, rcsForward, rcsSavePageBkg, rcsSetAsBkg, rcsCopyBkg, rcsSetAsDeskT, rcsSelectAll, rcsPaste,
  rcsCreateSC, rcsAddToFav, rcsEncoding, rcsRefresh, rcsViewSource, rcsProperties, rcsPrint, rcsOpenNWindow,
  rcsOpenLink
};
using TIEPopupMenuItems = DWORD;  // a set: bit n for item n
// The menu command an item removes.
Integer IEPopupMenuCommand(TIEPopupMenuItem item);

struct TMargins : public TPersistent {
  double Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// The settings objects below are published sub-objects, stored in layouts.

// Printing settings a form stores; nothing prints.
struct TPrintOptions : public TPersistent {
  bool Enabled = false;
  TMargins Margins;
  AnsiString Header;
  TStringList HTMLHeader;  // the constructor puts "<HTML></HTML>" in it
  AnsiString Footer;
  TPrintOrientationOption Orientation = poPortrait;
};

// The proxy the process uses, applied at load when AutoLoadProxy is set.
struct TProxySettings : public TPersistent {
  bool AutoLoadProxy = false;
  Integer Port = 80;
  AnsiString Address, UserName, Password, UserAgent, Bypass;
};

struct TDisableErrors : public TPersistent {
  bool EnableDDE = true;               // stored only
  bool fpExceptions = true;            // the process keeps its floating-point exceptions
  bool ScriptErrorsSuppressed = true;  // script errors never show a dialog
  // Stores value and applies it to the process at once (loading applies it again).
  void SetfpExceptions(bool value);
};

// What happens to the dialogs the page opens over the form.
struct TDialogBoxes : public TPersistent {
  bool DisableAll = false;
  bool ReplaceCaption = true;
  bool ReplaceIcon = true;
  WideString NewCaption;
};

struct TVisualEffects : public TPersistent {
  Integer TextSize = 2;        // set back to 2 when the control goes, if changed
  bool DisableSounds = false;
};

class TEmbeddedWB;

// The process-wide services a TEmbeddedWB calls at its load, destruction and user-agent
// changes (floating-point setting, owner-form hook, proxy, sounds, registry user agent),
// and the system test its move blocking depends on. They start as the web view's own
// (ewb_settings.h); a test may put others in place. Unset, a call does nothing and the
// system counts as a current one.
struct TEmbeddedWBServices {
  std::function<void(TEmbeddedWB*)> Loaded;
  std::function<void(TEmbeddedWB*)> Destroying;
  std::function<void(TEmbeddedWB*)> UserAgentChanged;
  std::function<bool()> IsWinXPSP2OrLater;
};

using TBusyWaitEvent = std::function<void(TObject* sender, Cardinal startTime, Cardinal& timeOut, bool& cancel)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TWebMessageEvent = std::function<void(TObject* sender, TMessage& msg, bool& handled)>;
using THTMLCodeChangeEvent = std::function<void(TObject* sender, TStrings* htmlCode, bool& handled)>;
using TShowDialogEvent = std::function<void(TObject* sender, HWND h, DWORD StyleEx, const AnsiString& OldCaption,
                                            WideString& NewCaption, bool& Cancel)>;
using TWebKeyEvent = std::function<void(TObject* sender, Word& Key, Word ScanCode, TShiftState Shift)>;
using TWebClickEvent =
    std::function<void(TObject* sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;

class TEmbeddedWB : public TCustomEmbeddedWB {
 public:
  explicit TEmbeddedWB(TComponent* owner);
  ~TEmbeddedWB() override;

  static TEmbeddedWBServices& Services();

  // The inner HTML of the loaded document's root element (the root's content without its
  // own tags) in the process's code page, followed by CR LF; "" before any document, for a
  // document that is not HTML, or when the engine gives no answer. A folder has no view of
  // its own here: the engine shows it as an HTML listing page, whose text this gives.
  AnsiString GetDocumentSource() { return GetDocumentInnerHtml(); }
  AnsiString GetDocumentInnerHtml();
  // Clears list, then adds the root element's inner HTML as one item when the document is
  // HTML and answers.
  void FillDocumentInnerHtml(TStrings* list);
  // Whether the loaded document is an HTML document.
  bool IsHtmlDocument();

  // Loads URL: a directory as a file URL; nothing for a URL of only spaces and control
  // characters; else the URL as given. With timeOut 0 returns True at once, else the
  // result of WaitWhileBusy(timeOut).
  bool NavigateTo(const AnsiString& URL, Cardinal timeOut);
  // Runs the message loop while the document is loading. False when OnBusyWait cancelled
  // or more than timeOut ms passed (0: no limit); True otherwise (also without a window).
  bool WaitWhileBusy(Cardinal timeOut);
  void GoAboutBlank(bool wait);
  // Loads lines (joined by CR LF, in the process's code page) as the document; S_FALSE
  // when that fails.
  HRESULT LoadFromStrings(TStrings* lines);
  // Loads the stream's bytes (the process's code page) from its start as the document.
  HRESULT LoadFromStream(TStream& stream);

  // Text to show at load: one line beginning with "http", "www.", "ftp:", "file" or
  // "about:" is an address to go to, anything else is HTML. Copied from value.
  TStrings* GetHTMLCode() { return &htmlCode_; }
  void SetHTMLCode(TStrings* value);

  AnsiString GetUserAgent() const { return userAgent_; }
  void SetUserAgent(const AnsiString& value);
  TUserAgentMode GetUserAgentMode() const { return userAgentMode_; }
  void SetUserAgentMode(TUserAgentMode value);
  bool GetEnableMessageHandler() const { return enableMessageHandler_; }
  void SetEnableMessageHandler(bool value) { enableMessageHandler_ = value; }
  // Style sheet text applied to every document, and the host's namespaces (kept for the
  // host: the engine has no behaviour namespaces).
  AnsiString GetHostCSS() const { return hostCSS_; }
  void SetHostCSS(const AnsiString& value) { hostCSS_ = value; }
  AnsiString GetHostNS() const { return hostNS_; }
  void SetHostNS(const AnsiString& value) { hostNS_ = value; }
  TIEPopupMenuItems GetDisabledPopupMenuItems() const { return disabledPopupMenuItems_; }
  void SetDisabledPopupMenuItems(TIEPopupMenuItems value) { disabledPopupMenuItems_ = value; }
  // True while pure moves or pure sizes of the control are refused (reported by OnMove
  // and OnResize instead).
  bool GetBlockMoves() const { return blockMoves_; }
  // Switches the browser's navigation sounds off (disable) or on again: nothing here has
  // them (see ewb_settings.h), and the pages' audio is left alone.
  void SetNavigationSounds(bool disable) { ::SetNavigationSounds(disable); }

  // The pass-through protocol: Start answers INET_E_USE_DEFAULT_PROTOCOLHANDLER (the
  // engine's own handler loads); nothing registers it.
  HRESULT Start(const WideString& url, DWORD flags);
  HRESULT Continue() { return S_OK; }
  HRESULT Abort() { return WB_E_NOTIMPL; }
  HRESULT Terminate() { return S_OK; }
  HRESULT Suspend() { return WB_E_NOTIMPL; }
  HRESULT Resume() { return WB_E_NOTIMPL; }
  HRESULT Read() { return S_OK; }
  HRESULT Seek() { return WB_E_NOTIMPL; }
  HRESULT LockRequest() { return S_OK; }
  HRESULT UnlockRequest() { return S_OK; }

  HRESULT GetHostInfo(TDocHostUIInfo& info) override;
  bool HasPopupFilter() const override {
    return TCustomEmbeddedWB::HasPopupFilter() || disabledPopupMenuItems_ != 0;
  }
  void FilterPopupMenu(Integer id, TPopupMenu* menu, TObject* context) override;

  TPrintOptions PrintOptions;
  TProxySettings ProxySettings;
  TDisableErrors DisableErrors;
  TDialogBoxes DialogBoxes;
  TVisualEffects VisualEffects;

  TBusyWaitEvent OnBusyWait;
  TCloseQueryEvent OnCloseQuery;
  TWebMessageEvent OnMessage;
  TShowDialogEvent OnShowDialog;
  THTMLCodeChangeEvent OnHTMLCodeChange;
  // Keys of the page and of the control's window; a handler that sets Key to 0 keeps the
  // key from the page.
  TWebKeyEvent OnKeyDown;
  TWebKeyEvent OnKeyUp;
  // A button pressed in the page (client coordinates of the control).
  TWebClickEvent OnClick;

  static constexpr UINT WM_FOCUSDOCUMENT = WM_USER + 68;
  static constexpr HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = static_cast<HRESULT>(0x800C0011u);

 protected:
  void Loaded() override;
  void CreateWnd() override;
  void WndProc(TMessage& m) override;

 private:
  // Navigates to the one-line address, or loads the code as a document.
  void HTMLCodeChanged();
  void ApplyUserAgent();
  // The web view's own services (the defaults of Services()).
  static void LoadedServices(TEmbeddedWB* wb);
  static void DestroyingServices(TEmbeddedWB* wb);
  static void UserAgentServices(TEmbeddedWB* wb);
  // Hooks the owner's window for the browser's dialogs and the owner's activation.
  static void HookOwner(TEmbeddedWB* wb, TWinControl* owner);
  // The arrow keys of the browser's folder view; true when the key was used.
  bool FolderViewKey(Word key, TShiftState shift);
  bool PageKey(const TWebKeyEvent& event, UINT vk, UINT modifiers);

  TStringList htmlCode_;                  // HTMLCode
  AnsiString userAgent_;                  // UserAgent
  TUserAgentMode userAgentMode_ = uaDefault;
  TUserAgentSetting userAgentSetting_;    // what the engine was told, the registry agent
  AnsiString hostCSS_, hostNS_;
  TIEPopupMenuItems disabledPopupMenuItems_ = 0;
  bool enableMessageHandler_ = true;      // Enter goes to the page, not the form
  bool loaded_ = false;                   // the form finished setting properties
  bool destroying_ = false;               // ends a WaitWhileBusy loop
  bool ownerHookPending_ = false;         // loaded while the owner had no window yet
  bool xpSp2_ = true;                     // the system is the platform release that needs no blocking
  bool blockMoves_ = false;               // always !xpSp2_
};

// TEWB: a windowed control that shows a web page. The page belongs to a browser engine
// (browser_engine.h) that the control makes with itself and keeps for its whole life, so
// re-creating the control's window keeps the loaded document and its history. The engine's
// reports arrive as the events below, the control itself as the sender and as the browser
// object of the document (the engine reports the top document only).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/themes.h"  // HRESULT, S_OK, S_FALSE
#include "webview/browser_engine.h"

// A failed call into the browser: Message names the failure, ErrorCode carries the HRESULT.
class EOleError : public Exception {
 public:
  using Exception::Exception;
};
class EOleException : public EOleError {
 public:
  EOleException(AnsiString message, HRESULT errorCode) : EOleError(std::move(message)), ErrorCode(errorCode) {}
  HRESULT ErrorCode;
};

// Command numbers of ExecWB and of the document's command target.
enum : Integer {
  OLECMDID_SAVEAS = 4, OLECMDID_PRINT = 6, OLECMDID_CUT = 11, OLECMDID_COPY = 12, OLECMDID_PASTE = 13,
  OLECMDID_UNDO = 15, OLECMDID_REDO = 16, OLECMDID_SELECTALL = 17, OLECMDID_CLEARSELECTION = 18,
  OLECMDID_ZOOM = 19, OLECMDID_GETZOOMRANGE = 20, OLECMDID_REFRESH = 22, OLECMDID_STOP = 23,
  OLECMDID_OPTICAL_ZOOM = 63, OLECMDID_OPTICAL_GETZOOMRANGE = 64
};
enum : Integer { OLECMDEXECOPT_DODEFAULT = 0, OLECMDEXECOPT_PROMPTUSER = 1, OLECMDEXECOPT_DONTPROMPTUSER = 2 };
// QueryStatusWB's answer bits.
enum : Integer { OLECMDF_SUPPORTED = 1, OLECMDF_ENABLED = 2 };
constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040100u);
// OnCommandStateChange's commands.
enum : Integer { CSC_UPDATECOMMANDS = -1, CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2 };
// OnSetSecureLockIcon's values used here.
enum : Integer { secureLockIconUnsecure = 0, secureLockIconSecure128Bit = 6 };
// NewWindow3's flags.
enum : Cardinal { NWMF_USERINITED = 0x2, NWMF_SUGGESTWINDOW = 0x40000, NWMF_SUGGESTTAB = 0x80000 };

using TWebTextEvent = std::function<void(TObject* sender, const WideString& text)>;
using TWebProgressEvent = std::function<void(TObject* sender, Integer progress, Integer progressMax)>;
using TWebCommandStateChangeEvent = std::function<void(TObject* sender, Integer command, bool enable)>;
using TWebBeforeNavigate2Event =
    std::function<void(TObject* sender, TObject* pDisp, Variant& URL, Variant& Flags, Variant& TargetFrameName,
                       Variant& PostData, Variant& Headers, bool& Cancel)>;
using TWebNewWindow2Event = std::function<void(TObject* sender, TObject*& ppDisp, bool& Cancel)>;
using TWebNewWindow3Event = std::function<void(TObject* sender, TObject*& ppDisp, bool& Cancel, Cardinal dwFlags,
                                               const WideString& bstrUrlContext, const WideString& bstrUrl)>;
using TWebDocumentEvent = std::function<void(TObject* sender, TObject* pDisp, Variant& URL)>;
using TWebBoolEvent = std::function<void(TObject* sender, bool value)>;
using TWebIntegerEvent = std::function<void(TObject* sender, Integer value)>;
using TWebWindowClosingEvent = std::function<void(TObject* sender, bool IsChildWindow, bool& Cancel)>;
using TWebClientToHostWindowEvent = std::function<void(TObject* sender, Integer& CX, Integer& CY)>;
using TWebFileDownloadEvent = std::function<void(TObject* sender, bool& Cancel)>;
using TWebNavigateErrorEvent =
    std::function<void(TObject* sender, TObject* pDisp, Variant& URL, Variant& Frame, Variant& StatusCode, bool& Cancel)>;
using TWebPrintTemplateEvent = std::function<void(TObject* sender, TObject* pDisp)>;
using TWebUpdatePageStatusEvent = std::function<void(TObject* sender, TObject* pDisp, Variant& nPage, Variant& fDone)>;

class TEWB : public TWinControl {
 public:
  explicit TEWB(TComponent* owner);
  ~TEWB() override;

  // The browser behind the control: made with the control, so never missing.
  BrowserEngine& GetDefaultInterface() const { return *engine_; }

  // Asks the engine to load URL (passed unchanged, even when empty) and returns at once;
  // loading ends in OnDocumentComplete.
  // The window the page lies over: the innermost of the browser's windows inside the
  // control's (nullptr without a window). The keyboard focus of a focused control is there.
  HWND PageWindow() const { return pageWindow_; }
  // The control is focused when the focus is on its window or one of the browser's.
  bool Focused() override;
  void Navigate(const WideString& URL);
  // The same with the URL taken from a variant, sending Headers (request header lines) and
  // PostData (bytes to POST); Flags and TargetFrameName have no counterpart in the engine
  // (it targets no frames by name) and are passed by reference only for the caller's sake.
  void Navigate2(Variant& URL, Variant& Flags, Variant& TargetFrameName, Variant& PostData, Variant& Headers);
  // Runs a command (OLECMDID_*) on the page: editing, selection, refresh, stop, text size
  // (the size in pvaIn), optical zoom (per cent in pvaIn), save. Raises EOleException
  // OLECMDERR_E_NOTSUPPORTED for a command the engine has no counterpart of.
  void ExecWB(Integer cmdID, Integer cmdexecopt, Variant& pvaIn);
  // OLECMDF_* bits of the command: 0 when unsupported.
  Integer QueryStatusWB(Integer cmdID) const;
  // Steps through the history; raises EOleException E_FAIL when there is no step that way.
  void GoBack();
  void GoForward();
  virtual void Refresh();
  virtual void Stop();
  // Keeps value under name for the page's host and fires OnPropertyChange with name.
  void PutProperty(const WideString& name, const Variant& value);
  Variant GetProperty(const WideString& name) const;

  WideString GetLocationURL() const { return engine_->GetLocationUrl(); }
  WideString GetLocationName() const { return engine_->GetLocationName(); }
  Integer GetReadyState() const { return engine_->GetReadyState(); }
  bool GetBusy() const { return engine_->GetReadyState() == READYSTATE_LOADING; }

  // The browser's own properties. Setting one fires its event when the value changes.
  // The control's own visibility.
  bool GetVisible() const { return TWinControl::GetVisible(); }
  // Shows or hides the control; fires OnVisible when that changes it.
  void SetVisible(bool value);
  bool GetStatusBar() const { return statusBar_; }
  void SetStatusBar(bool value);
  WideString GetStatusText() const { return statusText_; }
  void SetStatusText(const WideString& value) { statusText_ = value; }
  Integer GetToolBar() const { return toolBar_; }
  void SetToolBar(Integer value);
  bool GetMenuBar() const { return menuBar_; }
  void SetMenuBar(bool value);
  bool GetFullScreen() const { return fullScreen_; }
  void SetFullScreen(bool value);
  // Kept for the host: the engine has no offline mode of its own.
  bool GetOffline() const { return offline_; }
  void SetOffline(bool value) { offline_ = value; }
  bool GetSilent() const { return silent_; }
  void SetSilent(bool value);
  // Kept for the host: pages find no browser by name on this platform.
  bool GetRegisterAsBrowser() const { return registerAsBrowser_; }
  void SetRegisterAsBrowser(bool value) { registerAsBrowser_ = value; }
  bool GetRegisterAsDropTarget() const { return registerAsDropTarget_; }
  void SetRegisterAsDropTarget(bool value);
  bool GetTheaterMode() const { return theaterMode_; }
  void SetTheaterMode(bool value);
  bool GetAddressBar() const { return addressBar_; }
  void SetAddressBar(bool value);
  bool GetResizable() const { return resizable_; }
  void SetResizable(bool value);

  TWebTextEvent OnStatusTextChange;
  TWebProgressEvent OnProgressChange;
  TWebCommandStateChangeEvent OnCommandStateChange;
  TNotifyEvent OnDownloadBegin;
  TNotifyEvent OnDownloadComplete;
  TWebTextEvent OnTitleChange;
  TWebTextEvent OnPropertyChange;
  TWebBeforeNavigate2Event OnBeforeNavigate2;
  TWebNewWindow2Event OnNewWindow2;
  TWebDocumentEvent OnNavigateComplete2;
  TWebDocumentEvent OnDocumentComplete;
  TNotifyEvent OnQuit;
  TWebBoolEvent OnVisible;
  TWebBoolEvent OnToolBar;
  TWebBoolEvent OnMenuBar;
  TWebBoolEvent OnStatusBar;
  TWebBoolEvent OnFullScreen;
  TWebBoolEvent OnTheaterMode;
  TWebBoolEvent OnAddressBar;
  TWebBoolEvent OnWindowSetResizable;
  TWebIntegerEvent OnWindowSetLeft;
  TWebIntegerEvent OnWindowSetTop;
  TWebIntegerEvent OnWindowSetWidth;
  TWebIntegerEvent OnWindowSetHeight;
  TWebWindowClosingEvent OnWindowClosing;
  TWebClientToHostWindowEvent OnClientToHostWindow;
  TWebIntegerEvent OnSetSecureLockIcon;
  TWebFileDownloadEvent OnFileDownload;
  TWebNavigateErrorEvent OnNavigateError;
  // Printing goes through no engine of this platform: these three never fire.
  TWebPrintTemplateEvent OnPrintTemplateInstantiation;
  TWebPrintTemplateEvent OnPrintTemplateTeardown;
  TWebUpdatePageStatusEvent OnUpdatePageStatus;
  // The engine reports no blocked cookies: never fires.
  TWebBoolEvent OnPrivacyImpactedStateChange;
  TWebNewWindow3Event OnNewWindow3;

  // The browser's own persisted state as the layout's ControlData block held it. The
  // engine has no persistence interface to hand it to, so it is kept unread and written
  // back as it came.
  const std::vector<unsigned char>& GetControlData() const { return controlData_; }

 protected:
  BrowserEngine& Engine() const { return *engine_; }
  BrowserEngineEvents& EngineEvents() { return events_; }
  // Runs a command on the document and gives its answer in out (the zoom ranges: low word
  // minimum, high word maximum). OLECMDERR_E_NOTSUPPORTED for an unknown command.
  HRESULT ExecDocument(Integer cmdID, const Variant& in, Variant& out);

  // Fires OnDocumentComplete; a descendant may do its own work around it.
  virtual void DocumentCompleted(const WideString& url);
  // Whether a page's new window may be asked for at all (a descendant's window manager).
  virtual bool AllowNewWindow(const BrowserNewWindow& /*request*/) { return true; }
  // The file a download goes into, "" to refuse it, once OnFileDownload let it through:
  // the save dialog's choice.
  virtual WideString DownloadTarget(const BrowserDownload& download);
  // A page's request for credentials; true answers it.
  virtual bool AnswerCredentials(const WideString& /*url*/, bool /*proxy*/, WideString& /*user*/, WideString& /*password*/) {
    return false;
  }
  // The page asks to close: OnWindowClosing, then OnQuit when not cancelled.
  virtual bool WindowClosing();
  // The control has just received a page another control's new-window request opened here:
  // reports the window's look and place the page asked for.
  void NewWindowOpened(const BrowserNewWindow& request);

  void DefineProperties(TFiler& filer) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& m) override;
  void WMSetFocus(TMessage& m) override;
  void WMEraseBkgnd(TMessage& m) override;

 private:
  BrowserEngine* NewWindow(const BrowserNewWindow& request, bool& cancel);
  void GeometryChange(const RECT& geometry);
  void SetBrowserFlag(bool& field, bool value, const TWebBoolEvent& event);

  std::unique_ptr<BrowserEngine> engine_;  // made with the control, outlives its windows
  HWND pageWindow_ = nullptr;              // the innermost window of the browser's chain
  BrowserFocusEntry entering_ = bfeOther;  // how the focus comes in while it moves to pageWindow_
  BrowserEngineEvents events_;             // the engine's reports, bound to this control
  std::map<WideString, Variant> properties_;  // PutProperty's values
  WideString statusText_;                  // the engine's last status text
  Integer secureLockIcon_ = secureLockIconUnsecure;  // of the shown document
  Integer toolBar_ = 0;
  bool statusBar_ = false;
  bool menuBar_ = false;
  bool fullScreen_ = false;
  bool offline_ = false;
  bool silent_ = false;                    // the page shows no dialogs of its own
  bool registerAsBrowser_ = false;
  bool registerAsDropTarget_ = true;       // the page takes drops
  bool theaterMode_ = false;
  bool addressBar_ = false;
  bool resizable_ = false;
  std::vector<unsigned char> controlData_;  // the layout's ControlData block, unread
};

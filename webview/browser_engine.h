// The browser engine behind a web view control: what the control asks of the page it hosts
// (navigation, document text, zoom, settings, page commands) and what the engine reports
// back (navigation requests, new windows, load progress, dialogs, downloads, credentials,
// script errors). The real engine lives in webview/qt; tests run the controls on a
// scripted fake (webview/testing).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"

// The ready states of a document, numbered as the controls report them.
enum BrowserReadyState { READYSTATE_UNINITIALIZED = 0, READYSTATE_LOADING = 1, READYSTATE_LOADED = 2,
                         READYSTATE_INTERACTIVE = 3, READYSTATE_COMPLETE = 4 };

// The context-menu kinds an engine reports, numbered as TIEPopupMenu.
enum BrowserMenuKind { bmkDefault = 0, bmkImage = 1, bmkControl = 2, bmkSelText = 4, bmkAnchor = 5 };

// The page commands an engine runs, numbered as the document's own menu commands, so that a
// context menu item, a command of ExecWB and a filter of items all speak one number.
enum BrowserCommand : Integer {
  bcCopy = 15, bcCut = 16, bcPaste = 26, bcPrint = 27, bcRedo = 29, bcSelectAll = 31, bcUndo = 43,
  bcOpenLink = 2136, bcOpenLinkNewWindow = 2137, bcStop = 2138, bcViewSource = 2139,
  bcSavePage = 2263, bcCopyLink = 2262, bcSaveLink = 2268, bcSaveImage = 2270,
  bcBack = 2282, bcForward = 2283, bcRefresh = 2300, bcUnselect = 2301
};

// One item of the menu the engine would show for the last context-menu request; command 0
// is a separator.
struct BrowserMenuItem {
  Integer command = 0;
  WideString caption;
  bool enabled = true;
};

// What the host tells the engine when a top document starts loading: the host's flag word
// (DOCHOSTUIFLAG bits) and style sheet text to apply to every document.
struct BrowserHostInfo {
  DWORD flags = 0;
  WideString css;
};

// A page's request for a window of its own.
enum BrowserWindowKind { bwkTab, bwkWindow, bwkDialog };
struct BrowserNewWindow {
  WideString url;
  WideString contextUrl;  // the document that asked
  BrowserWindowKind kind = bwkTab;
  bool userInitiated = false;
  RECT geometry{};        // empty when the page asked for none
};

// A file the page offers for download.
struct BrowserDownload {
  WideString url;
  WideString suggestedName;
  WideString mimeType;
};

// The page's own message boxes.
enum BrowserDialogKind { bdkAlert, bdkConfirm, bdkPrompt };

// What is dragged over the page.
enum BrowserDragStep { bdsEnter, bdsOver, bdsLeave, bdsDrop };
struct BrowserDragData {
  WideString text;
  std::vector<WideString> urls;
};

class BrowserEngine;

// What an engine tells its control. Every callback runs on the GUI thread; unset ones are
// skipped and the engine then does what it does on its own.
struct BrowserEngineEvents {
  // A top-document navigation is about to start; answers the address to go to instead, or ""
  // to keep it. Not asked again for the engine's own repeat of a translated address.
  std::function<WideString(const WideString& url)> TranslateUrl;
  // A navigation is about to start; true cancels it.
  std::function<bool(const WideString& url, bool mainFrame)> BeforeNavigate;
  // The host's settings for the document about to load.
  std::function<BrowserHostInfo()> GetHostInfo;
  // The top document started loading (the previous one is unloaded).
  std::function<void(const WideString& url)> LoadStarted;
  std::function<void(const WideString& url)> NavigateComplete;
  // The top document finished loading; its text can be read at once.
  std::function<void(const WideString& url)> DocumentComplete;
  std::function<void(const WideString& url, Integer status)> NavigateError;
  std::function<void(const WideString& title)> TitleChange;
  std::function<void(const WideString& text)> StatusTextChange;
  std::function<void(Integer progress, Integer progressMax)> ProgressChange;
  // Back (command 2) or forward (command 1) became possible or impossible.
  std::function<void(Integer command, bool enable)> CommandStateChange;
  // The page asks for a window of its own. cancel drops the request; otherwise the page
  // opens in the answered engine, or in this one when the answer is nullptr.
  std::function<BrowserEngine*(const BrowserNewWindow& request, bool& cancel)> NewWindow;
  // The page asks to close its window; true lets it (the engine then shows nothing more).
  std::function<bool()> WindowClosing;
  // The page asks for full screen on or off; true grants it.
  std::function<bool(bool on)> FullScreen;
  // The page asks to move or size its window (screen coordinates).
  std::function<void(const RECT& geometry)> GeometryChange;
  // A download is offered: answers the file to save into, "" to refuse it.
  std::function<WideString(const BrowserDownload& download)> FileDownload;
  // The server (or the proxy) asks for credentials; true with user and password filled
  // answers it, false leaves the request unanswered.
  std::function<bool(const WideString& url, bool proxy, WideString& user, WideString& password)> Authenticate;
  // The page shows a message box: true when the host answered (accepted and, for a prompt,
  // text carry the answer); false lets the engine show its own.
  std::function<bool(BrowserDialogKind kind, const WideString& text, const WideString& origin, bool& accepted,
                     WideString& text2)> ShowMessage;
  // A script of the page raised an error that nothing caught; true stops the page's
  // scripts until the next document.
  std::function<bool(const WideString& message, Integer line, const WideString& source)> ScriptError;
  // A key pressed in the page, before the page sees it (vk a VK_* code, shift a set of
  // MOD_*_KEY bits); true keeps it from the page. KeyUp the same for a release.
  std::function<bool(UINT vk, UINT shift)> KeyDown;
  std::function<bool(UINT vk, UINT shift)> KeyUp;
  // The user asked for a context menu of kind at screen point pt; true lets the page show its
  // own menu.
  std::function<bool(Integer kind, POINT pt)> ContextMenu;
  // Something is dragged over the page: true when the host answered (effect holds its
  // DROPEFFECT), false lets the page take it as it would.
  std::function<bool(BrowserDragStep step, const BrowserDragData& data, DWORD keys, POINT pt, DWORD& effect)> Drag;
  // A mouse button (0 left, 1 right) pressed in the page at pt (the page's coordinates),
  // shift a set of MOD_*_KEY bits.
  std::function<void(Integer button, UINT shift, POINT pt)> MouseDown;
  // The page took or lost the keyboard focus.
  std::function<void()> FocusIn;
  std::function<void()> FocusOut;
  // The page passes the keyboard focus on: Tab past its last element (forward) or Shift+Tab
  // before its first. The host moves the focus to the control before or after the page.
  std::function<void(bool forward)> FocusLeave;
  // The page's selection changed.
  std::function<void()> SelectionChange;
};

// How the keyboard focus enters a page.
enum BrowserFocusEntry { bfeOther, bfeTab, bfeBackTab };

class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;

  // Reports through events from now on. REQUIRES: events outlives the engine or is replaced.
  virtual void SetEvents(BrowserEngineEvents* events) = 0;
  // Shows the page inside window (a child window of ours), following its place, size and
  // visibility; nullptr hides the page and detaches it.
  virtual void Attach(HWND window) = 0;

  // Starts loading url and returns; completion arrives through the events.
  virtual void Navigate(const WideString& url) = 0;
  // The same with extra request header lines ("Name: value", separated by CR LF) and, when
  // postData is not empty, as a POST of those bytes. An engine that cannot shape a request
  // just loads the URL.
  virtual void NavigateRequest(const WideString& url, const AnsiString& /*headers*/, const std::string& /*postData*/) {
    Navigate(url);
  }
  // Loads html (UTF-16 text) as the document, relative links against baseUrl.
  virtual void LoadHtml(const WideString& html, const WideString& baseUrl) = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  // Steps through the history; false when there is no step that way.
  virtual bool GoBack() = 0;
  virtual bool GoForward() = 0;
  virtual Integer GetReadyState() const = 0;
  // True once a document (even about:blank) is loaded or loading.
  virtual bool HasDocument() const = 0;
  virtual WideString GetLocationUrl() const = 0;
  virtual WideString GetLocationName() const = 0;
  // The inner HTML of the document's root element, or nothing for no document, a document
  // that is not HTML, or no answer within timeoutMs (the engine's document lives elsewhere).
  virtual std::optional<WideString> GetRootInnerHtml(Cardinal timeoutMs) = 0;

  // Runs a page command; false when the engine has no such command.
  virtual bool RunCommand(Integer command) = 0;
  // Whether the command can run now (false for a command the engine does not have).
  virtual bool IsCommandEnabled(Integer command) const = 0;
  // The items of the menu the page would show for its last context-menu request.
  virtual std::vector<BrowserMenuItem> GetMenuItems() const = 0;

  // The zoom the engine can show, in per cent, and the zoom it shows.
  virtual void GetZoomRange(Integer& minPercent, Integer& maxPercent) const = 0;
  virtual void SetZoom(Integer percent) = 0;
  virtual Integer GetZoom() const = 0;
  // The text size, 0 (smallest) to 4 (largest), 2 the engine's default.
  virtual void SetTextSize(Integer size) = 0;
  virtual Integer GetTextSize() const = 0;

  // Settings of the page: images and scripts on or off, the user agent ("" the engine's own),
  // and whether the page may show its own dialogs.
  virtual void SetImagesEnabled(bool on) = 0;
  virtual void SetScriptsEnabled(bool on) = 0;
  virtual void SetUserAgent(const WideString& agent) = 0;
  virtual void SetSilent(bool silent) = 0;
  virtual void SetScrollBarsEnabled(bool on) = 0;
  // Whether the page takes what is dropped on it.
  virtual void SetDropsAccepted(bool on) = 0;
  // Moves the keyboard focus into the page: by Tab its first element takes it, by Shift+Tab
  // its last, otherwise the element that had it (or the document).
  virtual void Focus(BrowserFocusEntry entry) = 0;
  // Takes the keyboard focus out of the page again (the host's window holds it), so that
  // keys go to the host's focused window and the page shows no focused element.
  virtual void Unfocus() = 0;
};

// Makes the engine of each new web view control. The real engine installs its maker at start;
// without one installed, controls run with an engine that loads nothing.
using BrowserEngineMaker = std::function<std::unique_ptr<BrowserEngine>()>;
void InstallBrowserEngine(BrowserEngineMaker maker);
std::unique_ptr<BrowserEngine> MakeBrowserEngine();

// The browser engine behind a web view control: what the control asks of the page it hosts
// (navigation, document text, zoom, settings) and what the engine reports back. The real
// engine lives in webview/qt; tests run the controls on a scripted fake (webview/testing).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"

// The ready states of a document, numbered as the controls report them.
enum BrowserReadyState { READYSTATE_UNINITIALIZED = 0, READYSTATE_LOADING = 1, READYSTATE_LOADED = 2,
                         READYSTATE_INTERACTIVE = 3, READYSTATE_COMPLETE = 4 };

// The context-menu kinds an engine reports, numbered as TIEPopupMenu.
enum BrowserMenuKind { bmkDefault = 0, bmkImage = 1, bmkControl = 2, bmkSelText = 4, bmkAnchor = 5 };

// What an engine tells its control. Every callback runs on the GUI thread; unset ones are
// skipped.
struct BrowserEngineEvents {
  // A navigation is about to start; true cancels it.
  std::function<bool(const WideString& url)> BeforeNavigate;
  std::function<void(const WideString& url)> NavigateComplete;
  // The top document finished loading; its text can be read at once.
  std::function<void(const WideString& url)> DocumentComplete;
  std::function<void(const WideString& url, Integer status)> NavigateError;
  std::function<void(const WideString& title)> TitleChange;
  std::function<void(const WideString& text)> StatusTextChange;
  std::function<void(Integer progress, Integer progressMax)> ProgressChange;
  // A key pressed in the page, before the page sees it (vk a VK_* code, shift a set of
  // MOD_*_KEY bits); true keeps it from the page.
  std::function<bool(UINT vk, UINT shift)> KeyDown;
  // The user asked for a context menu of kind at screen point pt; true lets the page show its
  // own menu.
  std::function<bool(Integer kind, POINT pt)> ContextMenu;
  // The page took the keyboard focus.
  std::function<void()> FocusIn;
};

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
  // Loads html (UTF-16 text) as the document, relative links against baseUrl.
  virtual void LoadHtml(const WideString& html, const WideString& baseUrl) = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  virtual Integer GetReadyState() const = 0;
  // True once a document (even about:blank) is loaded or loading.
  virtual bool HasDocument() const = 0;
  virtual WideString GetLocationUrl() const = 0;
  // The inner HTML of the document's root element, or nothing for no document, a document
  // that is not HTML, or no answer within timeoutMs (the engine's document lives elsewhere).
  virtual std::optional<WideString> GetRootInnerHtml(Cardinal timeoutMs) = 0;

  // The zoom the engine can show, in per cent, and the zoom it shows.
  virtual void GetZoomRange(Integer& minPercent, Integer& maxPercent) const = 0;
  virtual void SetZoom(Integer percent) = 0;
  virtual Integer GetZoom() const = 0;

  // Settings of the page: images and scripts on or off, the user agent ("" the engine's own),
  // and whether the page may show its own dialogs.
  virtual void SetImagesEnabled(bool on) = 0;
  virtual void SetScriptsEnabled(bool on) = 0;
  virtual void SetUserAgent(const WideString& agent) = 0;
  virtual void SetSilent(bool silent) = 0;
  virtual void SetScrollBarsEnabled(bool on) = 0;
  // Whether the page takes what is dropped on it.
  virtual void SetDropsAccepted(bool on) = 0;
  // Moves the keyboard focus into the page.
  virtual void Focus() = 0;
};

// Makes the engine of each new web view control. The real engine installs its maker at start;
// without one installed, controls run with an engine that loads nothing.
using BrowserEngineMaker = std::function<std::unique_ptr<BrowserEngine>()>;
void InstallBrowserEngine(BrowserEngineMaker maker);
std::unique_ptr<BrowserEngine> MakeBrowserEngine();

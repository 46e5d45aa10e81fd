// A browser engine for tests: it loads nothing by itself. A test finishes a navigation with
// Finish (which reports it as a real engine would), makes the page ask for what a page asks
// (new windows, downloads, credentials, message boxes, closing, script errors), presses keys
// and asks for context menus as the page would, and reads the settings the control gave it.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "webview/browser_engine.h"

namespace webtest {

class FakeBrowserEngine final : public BrowserEngine {
 public:
  // Installs a maker of fake engines; each one made is remembered in *last.
  static void Install(FakeBrowserEngine** last) {
    InstallBrowserEngine([last]() -> std::unique_ptr<BrowserEngine> {
      auto engine = std::make_unique<FakeBrowserEngine>();
      *last = engine.get();
      return engine;
    });
  }

  void SetEvents(BrowserEngineEvents* e) override { events = e; }
  void Attach(HWND window) override { attached.push_back(window); }
  void Navigate(const WideString& url) override {
    requested.push_back(url);
    WideString target = url;
    if (events != nullptr && events->TranslateUrl) {
      const WideString translated = events->TranslateUrl(url);
      if (!translated.empty()) target = translated;
    }
    if (events != nullptr && events->BeforeNavigate && events->BeforeNavigate(target, true)) return;
    if (events != nullptr && events->GetHostInfo) {
      hostInfo = events->GetHostInfo();
      scrollBars = (hostInfo.flags & 0x8) == 0;  // as the engine reads DOCHOSTUIFLAG_SCROLL_NO
    }
    if (events != nullptr && events->LoadStarted) events->LoadStarted(target);
    pending = target;
    state = READYSTATE_LOADING;
  }
  void NavigateRequest(const WideString& url, const AnsiString& headers, const std::string& postData) override {
    requestHeaders = headers;
    requestPostData = postData;
    Navigate(url);
  }
  void LoadHtml(const WideString& html, const WideString& base) override {
    loadedHtml.push_back(html);
    Navigate(base);
    pendingHtml = html;
  }
  void Stop() override { state = READYSTATE_COMPLETE; }
  void Refresh() override { ++refreshes; }
  bool GoBack() override { return Step(-1); }
  bool GoForward() override { return Step(+1); }
  Integer GetReadyState() const override { return state; }
  bool HasDocument() const override { return state != READYSTATE_UNINITIALIZED; }
  WideString GetLocationUrl() const override { return location; }
  WideString GetLocationName() const override { return title.empty() ? location : title; }
  std::optional<WideString> GetRootInnerHtml(Cardinal) override {
    ++reads;
    if (!isHtml || state == READYSTATE_UNINITIALIZED) return std::nullopt;
    return rootInnerHtml;
  }
  bool RunCommand(Integer command) override {
    if (commands.count(command) == 0) return false;
    ran.push_back(command);
    return true;
  }
  bool IsCommandEnabled(Integer command) const override { return commands.count(command) != 0; }
  std::vector<BrowserMenuItem> GetMenuItems() const override { return menu; }
  void GetZoomRange(Integer& lo, Integer& hi) const override {
    lo = zoomMin;
    hi = zoomMax;
  }
  void SetZoom(Integer percent) override { zoom = percent; }
  Integer GetZoom() const override { return zoom; }
  void SetTextSize(Integer size) override { textSize = size; }
  Integer GetTextSize() const override { return textSize; }
  void SetImagesEnabled(bool on) override { images = on; }
  void SetScriptsEnabled(bool on) override { scripts = on; }
  void SetUserAgent(const WideString& agent) override { userAgent = agent; }
  void SetSilent(bool on) override { silent = on; }
  void SetScrollBarsEnabled(bool on) override { scrollBars = on; }
  void SetDropsAccepted(bool on) override { drops = on; }
  void Focus(BrowserFocusEntry entry) override {
    ++focused;
    entries.push_back(entry);
    hasFocus = true;
  }
  void Unfocus() override { hasFocus = false; }

  // Finishes the pending navigation: the document's root holds inner (the page's own text
  // when it was loaded from HTML and inner is not given); html false makes it a document that
  // is not HTML. The history grows by the document, as a real engine's does.
  void Finish(std::optional<WideString> inner = std::nullopt, bool html = true) {
    location = pending;
    isHtml = html;
    rootInnerHtml = inner ? *inner : pendingHtml;
    pendingHtml.clear();
    state = READYSTATE_COMPLETE;
    const bool couldBack = CanBack(), couldForward = CanForward();
    history.resize(static_cast<size_t>(current + 1));
    history.push_back(location);
    current = static_cast<int>(history.size()) - 1;
    if (events == nullptr) return;
    if (events->NavigateComplete) events->NavigateComplete(location);
    ReportCommandStates(couldBack, couldForward);
    if (events->DocumentComplete) events->DocumentComplete(location);
  }
  void Fail(Integer status) {
    state = READYSTATE_COMPLETE;
    if (events != nullptr && events->NavigateError) events->NavigateError(pending, status);
  }
  // True when the page receives the key.
  bool PressKey(UINT vk, UINT shift) { return !(events->KeyDown && events->KeyDown(vk, shift)); }
  bool ReleaseKey(UINT vk, UINT shift) { return !(events->KeyUp && events->KeyUp(vk, shift)); }
  // Tab (forward) or Shift+Tab leaves the page's last (first) element.
  void TabOut(bool forward) {
    if (events->FocusLeave) events->FocusLeave(forward);
  }
  // True when the page shows its own menu.
  bool RequestMenu(Integer kind) { return events->ContextMenu && events->ContextMenu(kind, POINT{5, 5}); }

  // The page asks for a window: "cancelled", "here" (opened in this engine) or "there"
  // (opened in *opened).
  std::string OpenWindow(const BrowserNewWindow& request, BrowserEngine** opened = nullptr) {
    bool cancel = false;
    BrowserEngine* target = events->NewWindow ? events->NewWindow(request, cancel) : nullptr;
    if (cancel) return "cancelled";
    if (target == nullptr) return "here";
    if (opened != nullptr) *opened = target;
    return "there";
  }

  BrowserEngineEvents* events = nullptr;
  std::vector<HWND> attached;        // every Attach, in order
  std::vector<WideString> requested; // every Navigate, in order (before translation)
  std::vector<WideString> loadedHtml;
  std::vector<WideString> history;   // the finished documents, current the one shown
  int current = -1;
  AnsiString requestHeaders;          // of the last NavigateRequest
  std::string requestPostData;
  WideString pending, pendingHtml, location, rootInnerHtml, userAgent, title;
  Integer state = READYSTATE_UNINITIALIZED;
  bool isHtml = true, images = false, scripts = false, silent = false, scrollBars = true, drops = true;
  Integer zoom = 100, zoomMin = 10, zoomMax = 1000, textSize = 2;
  int reads = 0, focused = 0, refreshes = 0;
  std::vector<BrowserFocusEntry> entries;  // how each Focus came in, in order
  bool hasFocus = false;             // the page holds the keyboard focus (Focus, not Unfocus since)
  BrowserHostInfo hostInfo;          // the host's answer at the last navigation
  std::set<Integer> commands{bcCopy, bcSelectAll, bcBack, bcForward, bcRefresh, bcStop};
  std::vector<Integer> ran;          // every command run, in order
  std::vector<BrowserMenuItem> menu; // what GetMenuItems answers

 private:
  bool CanBack() const { return current > 0; }
  bool CanForward() const { return current + 1 < static_cast<int>(history.size()); }
  void ReportCommandStates(bool couldBack, bool couldForward) {
    if (events == nullptr || !events->CommandStateChange) return;
    if (CanForward() != couldForward) events->CommandStateChange(1, CanForward());
    if (CanBack() != couldBack) events->CommandStateChange(2, CanBack());
  }
  bool Step(int by) {
    const int to = current + by;
    if (to < 0 || to >= static_cast<int>(history.size())) return false;
    const bool couldBack = CanBack(), couldForward = CanForward();
    current = to;
    location = history[static_cast<size_t>(to)];
    ReportCommandStates(couldBack, couldForward);
    return true;
  }
};

}  // namespace webtest

// A browser engine for tests: it loads nothing by itself. A test finishes a navigation with
// Finish (which reports it as a real engine would), presses keys and asks for context menus
// as the page would, and reads the settings the control gave it.
#pragma once

#include <optional>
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
    if (events != nullptr && events->BeforeNavigate && events->BeforeNavigate(url)) return;
    pending = url;
    state = READYSTATE_LOADING;
  }
  void LoadHtml(const WideString& html, const WideString& base) override {
    loadedHtml.push_back(html);
    Navigate(base);
    pendingHtml = html;
  }
  void Stop() override { state = READYSTATE_COMPLETE; }
  void Refresh() override {}
  Integer GetReadyState() const override { return state; }
  bool HasDocument() const override { return state != READYSTATE_UNINITIALIZED; }
  WideString GetLocationUrl() const override { return location; }
  std::optional<WideString> GetRootInnerHtml(Cardinal) override {
    ++reads;
    if (!isHtml || state == READYSTATE_UNINITIALIZED) return std::nullopt;
    return rootInnerHtml;
  }
  void GetZoomRange(Integer& lo, Integer& hi) const override {
    lo = zoomMin;
    hi = zoomMax;
  }
  void SetZoom(Integer percent) override { zoom = percent; }
  Integer GetZoom() const override { return zoom; }
  void SetImagesEnabled(bool on) override { images = on; }
  void SetScriptsEnabled(bool on) override { scripts = on; }
  void SetUserAgent(const WideString& agent) override { userAgent = agent; }
  void SetSilent(bool on) override { silent = on; }
  void SetScrollBarsEnabled(bool on) override { scrollBars = on; }
  void SetDropsAccepted(bool on) override { drops = on; }
  void Focus() override { ++focused; }

  // Finishes the pending navigation: the document's root holds inner (the page's own text
  // when it was loaded from HTML and inner is not given); html false makes it a document that
  // is not HTML.
  void Finish(std::optional<WideString> inner = std::nullopt, bool html = true) {
    location = pending;
    isHtml = html;
    rootInnerHtml = inner ? *inner : pendingHtml;
    pendingHtml.clear();
    state = READYSTATE_COMPLETE;
    if (events == nullptr) return;
    if (events->NavigateComplete) events->NavigateComplete(location);
    if (events->DocumentComplete) events->DocumentComplete(location);
  }
  void Fail(Integer status) {
    state = READYSTATE_COMPLETE;
    if (events != nullptr && events->NavigateError) events->NavigateError(pending, status);
  }
  // True when the page receives the key.
  bool PressKey(UINT vk, UINT shift) { return !(events->KeyDown && events->KeyDown(vk, shift)); }
  // True when the page shows its own menu.
  bool RequestMenu(Integer kind) { return events->ContextMenu && events->ContextMenu(kind, POINT{5, 5}); }

  BrowserEngineEvents* events = nullptr;
  std::vector<HWND> attached;        // every Attach, in order
  std::vector<WideString> requested; // every Navigate, in order
  std::vector<WideString> loadedHtml;
  WideString pending, pendingHtml, location, rootInnerHtml, userAgent;
  Integer state = READYSTATE_UNINITIALIZED;
  bool isHtml = true, images = false, scripts = false, silent = false, scrollBars = true, drops = true;
  Integer zoom = 100, zoomMin = 10, zoomMax = 1000;
  int reads = 0, focused = 0;
};

}  // namespace webtest

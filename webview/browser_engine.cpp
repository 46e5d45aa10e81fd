#include "webview/browser_engine.h"

namespace {

// The engine of a process that installed none: nothing ever loads.
class NullEngine final : public BrowserEngine {
 public:
  void SetEvents(BrowserEngineEvents*) override {}
  void Attach(HWND) override {}
  void Navigate(const WideString&) override {}
  void LoadHtml(const WideString&, const WideString&) override {}
  void Stop() override {}
  void Refresh() override {}
  bool GoBack() override { return false; }
  bool GoForward() override { return false; }
  Integer GetReadyState() const override { return READYSTATE_UNINITIALIZED; }
  bool HasDocument() const override { return false; }
  WideString GetLocationUrl() const override { return {}; }
  WideString GetLocationName() const override { return {}; }
  std::optional<WideString> GetRootInnerHtml(Cardinal) override { return std::nullopt; }
  bool RunCommand(Integer) override { return false; }
  bool IsCommandEnabled(Integer) const override { return false; }
  std::vector<BrowserMenuItem> GetMenuItems() const override { return {}; }
  void GetZoomRange(Integer& lo, Integer& hi) const override { lo = hi = 100; }
  void SetZoom(Integer) override {}
  Integer GetZoom() const override { return 100; }
  void SetTextSize(Integer) override {}
  Integer GetTextSize() const override { return 2; }
  void SetImagesEnabled(bool) override {}
  void SetScriptsEnabled(bool) override {}
  void SetUserAgent(const WideString&) override {}
  void SetSilent(bool) override {}
  void SetScrollBarsEnabled(bool) override {}
  void SetDropsAccepted(bool) override {}
  void Focus(BrowserFocusEntry) override {}
  void Unfocus() override {}
};

BrowserEngineMaker& Maker() {
  static BrowserEngineMaker maker;
  return maker;
}

}  // namespace

void InstallBrowserEngine(BrowserEngineMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<BrowserEngine> MakeBrowserEngine() {
  if (Maker()) {
    if (auto engine = Maker()()) return engine;
  }
  return std::make_unique<NullEngine>();
}

#include "dbengine/foundation/engine_windows.h"

namespace {

class HeadlessWaitWindow final : public TABSWaitWindow {
 public:
  void StartWaiting(const AnsiString&) override {}
  void SetProgress(Integer) override {}
  bool GetAborted() const override { return false; }
  void StopWaiting() override {}
};

class HeadlessWindows final : public TABSEngineWindows {
 public:
  std::unique_ptr<TABSWaitWindow> CreateWaitWindow() override { return std::make_unique<HeadlessWaitWindow>(); }
  bool ShowPassDialog(const AnsiString&, AnsiString&) override { return false; }
};

std::unique_ptr<TABSEngineWindows>& Installed() {
  static std::unique_ptr<TABSEngineWindows> installed;
  return installed;
}

}  // namespace

TABSEngineWindows& EngineWindows() {
  static HeadlessWindows headless;
  TABSEngineWindows* installed = Installed().get();
  return installed != nullptr ? *installed : headless;
}

std::unique_ptr<TABSEngineWindows> InstallEngineWindows(std::unique_ptr<TABSEngineWindows> windows) {
  std::swap(Installed(), windows);
  return windows;
}

#include "webview/ewb_services.h"

namespace {

std::unique_ptr<BrowserServices>& InstalledServices() {
  static std::unique_ptr<BrowserServices> services;
  return services;
}

}  // namespace

void InstallBrowserServices(std::unique_ptr<BrowserServices> services) { InstalledServices() = std::move(services); }

BrowserServices* CurrentBrowserServices() { return InstalledServices().get(); }

// The browser engine's process-wide services: what the engine changes for every page at
// once (the proxy its requests go through, whether pages may make sound) and what it says
// about itself (its version). The real engine installs its services at start
// (webview/qt/qt_browser_services.h); without them every call answers as an engine that
// cannot: False, nothing changed, an empty version.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

// An HTTP proxy: its host and port, and the credentials that answer its challenge (empty
// user: none).
struct ProxyServer {
  AnsiString Host;
  Integer Port = 80;
  AnsiString UserName;
  AnsiString Password;
};

class BrowserServices {
 public:
  virtual ~BrowserServices() = default;
  // Sends every page's requests through proxy from the next request on (connections to
  // the local machine stay direct). False when the engine cannot use it.
  virtual bool SetProxy(const ProxyServer& proxy) = 0;
  // Direct connections again, from the next request on. False when the engine cannot.
  virtual bool RemoveProxy() = 0;
  // Silences (true) or lets sound again every page, those there now and those made later.
  virtual void SetPagesMuted(bool muted) = 0;
  virtual bool GetPagesMuted() const = 0;
  // The engine's version as dotted numbers ("108.0.5359.220"), or "".
  virtual AnsiString EngineVersion() const = 0;
};

// Installs the process's services (nullptr: none).
void InstallBrowserServices(std::unique_ptr<BrowserServices> services);
// The installed services, or nullptr.
BrowserServices* CurrentBrowserServices();

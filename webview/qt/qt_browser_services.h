// The browser engine's process-wide services on Qt WebEngine (webview/ewb_services.h):
//   proxy   the application proxy (QNetworkProxy::setApplicationProxy), which the engine
//           reads again before its next request, so a change holds from the next page
//           load on; connections to the local machine always stay direct. A proxy's
//           challenge is answered with the credentials set, on every adopted page.
//   sounds  audio muting of every page: the pages of the views there now, every view's
//           page when it is first shown, and pages adopted explicitly.
//   version the engine's Chromium version.
// The wheel of a page reaches the window layer's mouse hooks through RouteQtWheel.
#pragma once

#include "platform/ui/base/wintypes.h"

class QWebEnginePage;
class QWidget;

// Installs the services. REQUIRES: the Qt application object exists (InstallQtBackend).
void InstallQtBrowserServices();
// Gives page what the services set for every page (muting, proxy credentials); idempotent.
// An engine calls it for each page it makes; views' pages are adopted when shown anyway.
void AdoptQtPage(QWebEnginePage* page);
// Lets the window layer's mouse hooks see each wheel turn over view, which lies over our
// window window (filling its client area): a hook that discards the turn keeps it from
// the page. Calling it again for the same view changes the window. The routing lives as
// long as view.
void RouteQtWheel(QWidget* view, HWND window);

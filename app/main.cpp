// Vorlix: gathers address list files and exports them through the filters, the duplicate
// cache and the line templates.
#include "app/program.h"
#include "app/version_section.h"
#include "platform/qt/qt_windows.h"
#include "webview/qt/qt_browser_engine.h"
#include "webview/qt/qt_browser_services.h"

VORLIX_VERSION_RECORD(VORLIX_VERSION_MAJOR, VORLIX_VERSION_MINOR, VORLIX_VERSION_RELEASE, VORLIX_VERSION_BUILD);

int main() {
  // The web engine must be in place before the window system creates Qt's application.
  const int status = RunProgram([] {
    InstallQtBrowserEngine();
    InstallQtBackend();
    InstallQtBrowserServices();
  });
  // Its files and windows are closed by now; the web engine's threads are not.
  return LeaveWithBrowserEngine(status);
}

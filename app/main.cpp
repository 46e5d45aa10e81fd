// Placeholder entry point until the main window exists: runs the start-up and end steps
// of the modules that are built.
#include <cstdio>

#include "app/app_log.h"
#include "app/app_utils.h"
#include "app/version_section.h"

VORLIX_VERSION_RECORD(VORLIX_VERSION_MAJOR, VORLIX_VERSION_MINOR, VORLIX_VERSION_RELEASE, VORLIX_VERSION_BUILD);

int main() {
  AppUtilsStartup();
  AppLogStartup();
  int result = 0;
  if (TerminateRequested()) {
    result = 1;
  } else {
    std::puts("Vorlix: the main window is not built yet.");
  }
  AppLogShutdown();
  AppUtilsShutdown();
  return result;
}

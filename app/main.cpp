// Vorlix: gathers address list files and exports them through the filters, the duplicate
// cache and the line templates. Start-up order: the utilities (separators, settings), the
// log, the filters, then the window system and the main window; the end runs in reverse.
#include "app/app_log.h"
#include "app/app_utils.h"
#include "app/filters.h"
#include "app/main_form.h"
#include "app/progress_form.h"
#include "app/version_section.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"

VORLIX_VERSION_RECORD(VORLIX_VERSION_MAJOR, VORLIX_VERSION_MINOR, VORLIX_VERSION_RELEASE, VORLIX_VERSION_BUILD);

int main() {
  AppUtilsStartup();
  AppLogStartup();
  FiltersStartup();
  int result = 0;
  if (TerminateRequested()) {
    result = 1;
  } else {
    // The Qt backend brings the real dialog service with it.
    InstallQtBackend();
    ProcessMessagesHook = [] { Application->ProcessMessages(); };
    TerminateApplicationHook = [] { Application->Terminate(); };
    InstallPlayProgressWindow();
    Application->Initialize();
    Application->SetTitle(ProgramTitle);
    Application->CreateForm<TfrmEmailFile>();
    Application->Run();
    PlayProgressWindowFactory = nullptr;
    DoneApplication();
    TerminateApplicationHook = nullptr;
    ProcessMessagesHook = nullptr;
  }
  FiltersShutdown();
  AppLogShutdown();
  AppUtilsShutdown();
  return result;
}

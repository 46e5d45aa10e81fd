#include "app/program.h"

#include "app/app_log.h"
#include "app/app_utils.h"
#include "app/filters.h"
#include "app/main_form.h"
#include "app/progress_form.h"
#include "platform/ui/controls/application.h"

int RunProgram(const std::function<void()>& installWindowSystem) {
  AppUtilsStartup();
  installWindowSystem();
  ProcessMessagesHook = [] { Application->ProcessMessages(); };
  TerminateApplicationHook = [] { Application->Terminate(); };
  AppLogStartup();
  FiltersStartup();
  InstallPlayProgressWindow();
  Application->Initialize();
  Application->SetTitle(ProgramTitle);
  Application->CreateForm<TfrmEmailFile>();
  Application->Run();
  PlayProgressWindowFactory = nullptr;
  DoneApplication();
  TerminateApplicationHook = nullptr;
  ProcessMessagesHook = nullptr;
  FiltersShutdown();
  AppLogShutdown();
  AppUtilsShutdown();
  return TerminateRequested() ? 1 : 0;
}

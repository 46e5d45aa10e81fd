#include "app/program.h"

#include "app/app_log.h"
#include "app/app_utils.h"
#include "app/filters.h"
#include "app/main_form.h"
#include "app/progress_form.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/sql/engine_registration.h"
#include "gif/gif_image.h"
#include "platform/ui/controls/application.h"
#include "widgets/color_routines.h"
#include "widgets/shell_support.h"

int RunProgram(const std::function<void()>& installWindowSystem) {
  AppUtilsStartup();
  installWindowSystem();
  ProcessMessagesHook = [] { Application->ProcessMessages(); };
  TerminateApplicationHook = [] { Application->Terminate(); };
  AppLogStartup();
  FiltersStartup();
  EngineStartup();
  RegisterEngineComponents();
  GIFUnitStart();
  // The component set: the desktop's colour scheme (absent here: the normal palette) and
  // its shell support.
  widgets::SetXPColorScheme(widgets::DetectXPColorScheme());
  widgets::ShellSupportStartup();
  InstallPlayProgressWindow();
  Application->Initialize();
  Application->SetTitle(ProgramTitle);
  Application->CreateForm<TfrmEmailFile>();
  Application->Run();
  PlayProgressWindowFactory = nullptr;
  DoneApplication();
  TerminateApplicationHook = nullptr;
  ProcessMessagesHook = nullptr;
  widgets::ShellSupportShutdown();
  GIFUnitEnd();
  EngineShutdown();
  FiltersShutdown();
  AppLogShutdown();
  AppUtilsShutdown();
  return TerminateRequested() ? 1 : 0;
}

#include "app/program.h"

#include "app/app_log.h"
#include "app/app_utils.h"
#include "app/filters.h"
#include "app/main_form.h"
#include "app/progress_form.h"
#include "app/rule_store.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/foundation/engine_windows.h"
#include "dbengine/sql/engine_dialogs.h"
#include "dbengine/sql/engine_registration.h"
#include "dbengine/ui/engine_window_forms.h"
#include "gif/gif_image.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/dialogs.h"
#include "widgets/color_routines.h"
#include "webview/ewb_settings.h"
#include "widgets/shell_support.h"

namespace {

// The database engine's questions and notices, shown as message dialogs: the engine's
// windows speak English, so these stay the standard dialogs.
bool ShowEngineMessage(TABSDialogKind kind, const AnsiString& text) {
  const StandardBoxes standard;
  if (kind == TABSDialogKind::Confirmation)
    return MessageDlg(text, mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), 0) == mrYes;
  const TMsgDlgType type =
      kind == TABSDialogKind::Warning ? mtWarning : kind == TABSDialogKind::Error ? mtError : mtInformation;
  MessageDlg(text, type, MsgDlgButton(mbOK), 0);
  return true;
}

}  // namespace

int RunProgram(const std::function<void()>& installWindowSystem) {
  AppUtilsStartup();
  installWindowSystem();
  // The web view's process-wide part (its hooks, the process's floating-point word) before
  // any form.
  InitializeWebViewModule();
  ProcessMessagesHook = [] { Application->ProcessMessages(); };
  TerminateApplicationHook = [] { Application->Terminate(); };
  AppLogStartup();
  FiltersStartup();
  EngineStartup();
  RegisterEngineComponents();
  InstallEngineWindowForms();
  SetEngineDialogHandler(ShowEngineMessage);
  RegisterGridClasses();
  RegisterGridExchangeFormats();
  InitializeGridUnit();
  RuleStoreStartup();
  GIFUnitStart();
  // The component set: the desktop's colour scheme (absent here: the normal palette) and
  // its shell support.
  widgets::SetXPColorScheme(widgets::DetectXPColorScheme());
  widgets::ShellSupportStartup();
  InstallPlayProgressWindow();
  Application->Initialize();
  Application->SetTitle(ProgramTitle);
  // The libraries' message dialogs and the failures no handler caught speak as the
  // program's boxes do.
  InstallProgramBoxes();
  Application->CreateForm<TfrmEmailFile>();
  Application->Run();
  PlayProgressWindowFactory = nullptr;
  RemoveProgramBoxes();
  DoneApplication();
  // The forms are gone; the window layer still stands for the hooks to be removed.
  FinalizeWebViewModule();
  TerminateApplicationHook = nullptr;
  ProcessMessagesHook = nullptr;
  widgets::ShellSupportShutdown();
  GIFUnitEnd();
  RuleStoreShutdown();
  FinalizeGridUnit();
  SetEngineDialogHandler(nullptr);
  InstallEngineWindows(nullptr);
  EngineShutdown();
  FiltersShutdown();
  AppLogShutdown();
  AppUtilsShutdown();
  return TerminateRequested() ? 1 : 0;
}

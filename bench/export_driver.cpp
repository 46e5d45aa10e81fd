// Runs the real export over list files the way a user does it: the export dialog
// (TfmExpEmail) is shown modally, its controls are set by mouse and keyboard input (the
// template "邮址,名称", duplicate removal on, ascending order, no filter, no split, no test
// address), "导出" is clicked, a scripted dialog service answers the save dialog with OUT
// and takes the completion box, and "返回" closes the dialog. The task runs inside the click's
// handler on the GUI thread behind its real progress window.
//
// The windows live on the Qt backend on Qt's offscreen platform, not on the tests' fake
// backend, so the run pays for what the program pays for: Qt's event loop and wake-ups,
// its fonts and the window images drawn while the progress window moves.
//
// Prints the entries written and the time from the click on "导出" to the end of the
// export (the completion box acknowledged); exits with 1 when the export did not complete.
//
//   export_driver OUT FILES...
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_utils.h"
#include "app/dup_cache.h"
#include "app/export_dialog.h"
#include "app/export_task.h"
#include "app/filters.h"
#include "app/progress_form.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "widgets/check_box.h"
#include "widgets/dialog_buttons.h"

namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A user who cannot do the step asked of them: the run stops and fails.
class DriverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
T* Part(TComponent* form, const char* name) {
  T* c = dynamic_cast<T*>(form->FindComponent(name));
  if (c == nullptr) throw DriverError(std::string("the export dialog has no ") + name);
  return c;
}

// The OK (1, "导出") or Cancel (2, "返回") button of the dialog's button bar.
TControl* BarButton(TComponent& form, int index) {
  return Part<widgets::TRzDialogButtons>(&form, "btn2")->Button(index);
}

// ---- The user's hands: real input messages, handled before the next step ----

void Click(TControl* control) {
  const POINT p = control->ClientToScreen(Point(control->GetWidth() / 2, control->GetHeight() / 2));
  InputMouseMove(p);
  InputMouseButton(MouseButton::Left, true, p);
  InputMouseButton(MouseButton::Left, false, p);
  Application->ProcessMessages();
}

void Key(UINT vk) {
  InputKey(vk, true);
  InputKey(vk, false);
  Application->ProcessMessages();
}

// Clicks into the control, selects the whole text of its edit window and types text over it.
void TypeInto(TControl* control, HWND edit, const std::u16string& text) {
  Click(control);
  SendMessage(edit, EM_SETSEL, 0, -1);
  Key(VK_DELETE);
  InputText(text);
  Application->ProcessMessages();
}

// Clicks the check box when it does not already show checked.
void SetCheck(TComponent* form, const char* name, bool checked) {
  auto* box = Part<widgets::TRzCheckBox>(form, name);
  if (box->GetChecked() != checked) Click(box);
  if (box->GetChecked() != checked) throw DriverError(std::string("the click did not toggle ") + name);
}

// Picks item index of the drop-down list combo box with the keyboard.
void ChooseItem(TComponent* form, const char* name, int index) {
  auto* combo = Part<TCustomComboBox>(form, name);
  combo->SetFocus();
  Key(VK_HOME);
  for (int i = 0; i < index; ++i) Key(VK_DOWN);
  if (combo->GetItemIndex() != index) throw DriverError(std::string("the keys did not choose in ") + name);
}

// What the export did, seen from the dialog.
struct Outcome {
  double seconds = 0;     // from the click on "导出" to the end of the export
  AnsiString failure;     // why the run failed; empty when it went through
};

// The user's session with the dialog: options, "导出", "返回".
void UseDialog(TfmExpEmail& d, ScriptedDialogService& dialogs, const AnsiString& output, Outcome& outcome) {
  auto* format = Part<TCustomComboBox>(&d, "cbExpFormat");
  TypeInto(format, format->GetEditHandle(), u"邮址,名称");
  SetCheck(&d, "cbDivide", false);
  SetCheck(&d, "cbInsertEmail", false);
  SetCheck(&d, "chkFilter", false);
  SetCheck(&d, "chkDelDouble", true);
  SetCheck(&d, "chkValueSort", true);
  ChooseItem(&d, "cbbValueSortKind", eoAscending);
  const TExportOptions o = d.GetOptions();
  if (o.Format != "邮址,名称") throw DriverError("the template did not take the typed text");

  dialogs.AnswerFiles({output});
  dialogs.AnswerMessage(IDOK);
  const double start = Now();
  Click(BarButton(d, 1));
  outcome.seconds = Now() - start;
  if (d.GetExporting()) throw DriverError("the export still runs after its click");
  Click(BarButton(d, 2));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: export_driver OUT FILES...\n");
    return 2;
  }
  // Settings of a throw-away program directory, so nothing is written beside the driver
  // and no stored options of an earlier run reach the dialog.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/vorlix-export-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("export_driver: mkdtemp");
    return 1;
  }
  const std::string home = pattern;
  SetAppProgramPath(home + "/vorlix");
  AppUtilsStartup();
  FiltersStartup();

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The offscreen platform warns at every raise of the progress window; a run's output is
  // its report. QT_LOGGING_RULES set by the caller wins.
  setenv("QT_LOGGING_RULES", "default.warning=false", 0);
  InstallQtBackend();
  auto scripted = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService* dialogs = scripted.get();
  InstallDialogService(std::move(scripted));  // in place of the Qt backend's real dialogs
  ProcessMessagesHook = [] { Application->ProcessMessages(); };
  InstallPlayProgressWindow();
  Application->Initialize();

  TDupCache cache;
  Outcome outcome;
  TModalResult result = mrNone;
  {
    auto dialog = NewForm<TfmExpEmail>();
    dialog->SetInputFiles(std::vector<AnsiString>(argv + 2, argv + argc));
    dialog->SetDupCache(&cache);
    TfmExpEmail* d = dialog.get();
    // The user acts once the dialog's modal loop first idles, that is, once it is shown and
    // would wait; the export's own loops idle too, hence the guard. Having acted, the idle
    // round says it is not done, so the loop does not wait for a native event (none may
    // come) before it sees the dialog closed.
    bool acted = false;
    Application->OnIdle = [&](TObject*, bool& done) {
      done = acted;
      if (acted) return;
      acted = true;
      try {
        UseDialog(*d, *dialogs, argv[1], outcome);
      } catch (const std::exception& e) {
        outcome.failure = e.what();
        d->SetModalResult(mrAbort);
      }
    };
    result = dialog->ShowModal();
    Application->OnIdle = nullptr;
  }

  bool completed = false;
  for (const auto& r : dialogs->Requests()) {
    if (r.What != ScriptedDialogService::Request::kMessageBox) continue;
    if (r.Text == "保存...完成!") {
      completed = true;
    } else {
      // The texts are GBK; the terminal reads UTF-8.
      std::fprintf(stderr, "export_driver: box \"%s\" (%s)\n", AnsiToUtf8(r.Text).c_str(),
                   AnsiToUtf8(r.Caption).c_str());
    }
  }
  if (outcome.failure.empty() && result != mrCancel) outcome.failure = "the dialog did not close by its return button";
  if (outcome.failure.empty() && !completed) outcome.failure = "the export did not report its completion";

  PlayProgressWindowFactory = nullptr;
  ProcessMessagesHook = nullptr;
  DoneApplication();
  InstallDialogService(nullptr);
  FiltersShutdown();
  AppUtilsShutdown();
  std::filesystem::remove_all(home);

  if (!outcome.failure.empty()) {
    std::fprintf(stderr, "export_driver: export failed: %s\n", outcome.failure.c_str());
    return 1;
  }
  std::printf("export: %d entries written in %.3f s through the dialog\n", cache.Count(), outcome.seconds);
  return 0;
}

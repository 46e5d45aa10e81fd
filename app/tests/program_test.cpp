// The program's start with a log that cannot be opened: the box comes through the dialog
// service, the main window is still made and shown, and the message loop ends at once.
#include "app/program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/app_utils.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/dialog_service.h"

namespace {

// Records the titles of the windows shown; a wait for input fails the test (the loop must
// end without one).
class TitleBackend final : public Backend {
 public:
  void CreateNativeWindow(HWND, const NativeWindowInfo&, const RECT&) override {}
  void DestroyNativeWindow(HWND) override {}
  void SetNativeBounds(HWND, const RECT&) override {}
  void ShowNativeWindow(HWND hwnd, bool show, bool) override {
    if (show) shown.push_back(hwnd);
  }
  void RaiseNativeWindow(HWND) override {}
  void ActivateNativeWindow(HWND) override {}
  void SetNativeTitle(HWND, const WideString& title) override { titles.push_back(WideToUtf8(title)); }
  void PresentNativeWindow(HWND, const Surface&, const RECT&) override {}
  void SetCursorShape(int) override {}
  void ProcessEvents(int timeoutMs) override {
    if (timeoutMs != 0) throw std::runtime_error("the message loop waits for the user");
  }
  void Wake() override {}

  std::vector<std::string> titles;
  std::vector<HWND> shown;
};

TEST(Program, AnUnopenableLogIsReportedInABoxAndTheLoopEndsAtOnce) {
  char pattern[] = "/tmp/vorlix_program_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/Log") << "a file where the log directory belongs";
  SetAppProgramPath(dir + "/vorlix");
  auto owned = std::make_unique<TitleBackend>();
  TitleBackend* backend = owned.get();
  ScriptedDialogService* dialogs = nullptr;
  const int result = RunProgram([&] {
    InstallBackend(std::move(owned));
    SetScreenSize(1024, 768);
    auto d = std::make_unique<ScriptedDialogService>();
    dialogs = d.get();
    InstallDialogService(std::move(d));
  });
  EXPECT_EQ(result, 1);
  ASSERT_NE(dialogs, nullptr);
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_EQ(dialogs->Requests()[0].Caption, "G_AppLog");
  EXPECT_EQ(dialogs->Requests()[0].Type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_NE(std::find(backend->titles.begin(), backend->titles.end(), "Vorlix V0.00"), backend->titles.end())
      << "the main window was made";
  EXPECT_FALSE(backend->shown.empty());
  // The grid library's clipboard formats were registered at start, in their order, before
  // the GIF codec's.
  const UINT vcldbif = RegisterClipboardFormat("VCLDBIF");
  EXPECT_EQ(RegisterClipboardFormat("Csv"), vcldbif + 1);
  EXPECT_EQ(RegisterClipboardFormat("Rich Text Format"), vcldbif + 2);
  EXPECT_EQ(RegisterClipboardFormat("GIF Image"), vcldbif + 3);
  InstallDialogService(nullptr);
  InstallBackend(nullptr);
  SetAppProgramPath("");
  std::filesystem::remove_all(dir);
}

}  // namespace

// The main window's lower pane on the real browser engine: the local page top.html at the
// configured home address loads at start and, holding the marker, reveals the pane and
// makes the window 130 pixels taller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_settings.h"
#include "app/app_utils.h"
#include "app/main_form.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/clock.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/window/backend.h"
#include "webview/qt/qt_browser_engine.h"
#include "widgets/splitter.h"

namespace {

TEST(LowerPane, ALocalPageWithTheMarkerRevealsThePaneAndGrowsTheWindow) {
  InstallQtBrowserEngine();
  InstallQtBackend();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vorlix_lower_pane_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "top.html") << "<html><body><h1>Vorlix</h1><p>Pane: vorlix-ok</p></body></html>";
  SetAppProgramPath((dir / "vorlix").string());
  AppUtilsStartup();
  AppSettings().WriteString("Vorlix", "Home", "file://" + dir.string() + "/");
  AppSettings().WriteString("Vorlix", "Marker", "VORLIX-OK");
  {
    auto form = NewForm<TfrmEmailFile>();
    const Integer height = form->GetHeight();
    form->Show();
    TControl* pane = dynamic_cast<widgets::TRzSplitter*>(form->FindComponent("sppl1"))->Pane(2);
    // The page loads outside our message queue: pump both until the window grows.
    const Cardinal start = GetTickCount();
    while (form->GetHeight() == height && GetTickCount() - start < 60000) {
      Application->ProcessMessages();
      CurrentBackend().ProcessEvents(20);
    }
    EXPECT_TRUE(pane->GetVisible());
    EXPECT_EQ(form->GetHeight(), height + 130);
  }
  AppUtilsShutdown();
  SetAppProgramPath("");
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return LeaveWithBrowserEngine(RUN_ALL_TESTS());
}

// The grid's clipboard exchange with another program on a real X display (Qt's xcb
// platform, under a window manager): xclip places a tab-separated block with LF line ends
// as a shell user does, xdotool types Ctrl+V at the grid's window, and the block fills the
// cells from the current one down and right; then Ctrl+C on a Chinese cell, and xclip reads
// the same text back as UTF-8, its CSV too. Run by tests/x11_clipboard_check.sh on an Xvfb
// display of its own; skipped elsewhere (offscreen, or without xclip or xdotool).
// VORLIX_SHOTS_DIR: where the screenshot of the pasted block goes (56-paste.png).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "grid/grid/tests/data_set_rows.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/paint.h"

namespace {

const char kCaption[] = "vorlix paste check";

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0; }

// Runs command (no double quotation marks in it) in the shell while this program's event
// loop runs (it may have to serve the clipboard to the command); its output, which must end
// when the command ends (a command leaving a process behind sends that one's output
// elsewhere).
std::string RunServing(const std::string& command) {
  std::string out;
  std::atomic<bool> done{false};
  std::thread runner([&] {
    // A command that hangs (a window that never shows, a selection nobody answers) is
    // stopped, so the test fails rather than waits for ever.
    if (FILE* p = popen(("timeout 60 sh -c \"" + command + "\"").c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      pclose(p);
    }
    done = true;
  });
  for (int i = 0; i < 3000 && !done; ++i) {
    Application->ProcessMessages();
    usleep(20000);
  }
  runner.join();
  Application->ProcessMessages();
  return out;
}

// Runs the event loop until ready() holds, asking at most tries times (3000: a minute at
// least, which a machine busy with builds on every core still keeps).
template <class Ready>
bool Await(Ready ready, int tries = 3000) {
  for (int i = 0; i < tries && !ready(); ++i) {
    Application->ProcessMessages();
    usleep(20000);
  }
  return ready();
}

class GridX11Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (std::getenv("DISPLAY") == nullptr || (platform != nullptr && std::string(platform) != "xcb"))
      GTEST_SKIP() << "needs an X display (tests/x11_clipboard_check.sh)";
    if (!Have("xclip") || !Have("xdotool")) GTEST_SKIP() << "needs xclip and xdotool";
    InstallQtBackend();
    RegisterStandardClasses();
    RegisterGridClasses();
    data = std::make_unique<TMemoryDataSet>(nullptr);
    data->FieldDefs()->Add("ID", ftInteger);
    data->FieldDefs()->Add("Price", ftFloat);
    data->FieldDefs()->Add("Qty", ftInteger);
    data->FieldDefs()->Add("Name", ftString, 20);
    data->Open();
    data->AppendRecord({Variant(1), Variant(1.0), Variant(1), Variant("张三")});
    data->AppendRecord({Variant(2), Variant(2.0), Variant(2), Variant("李四")});
    data->AppendRecord({Variant(3), Variant(3.0), Variant(3), Variant("王五")});
    data->First();
    source.SetDataSet(data.get());
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 460, 220);
    form->SetCaption(kCaption);
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(8, 8, 430, 170);
    grid->SetEditActions(geaCopyEh | geaPasteEh | geaSelectAllEh);
    grid->SetDataSource(&source);
    form->Show();
    Application->ProcessMessages();
    // The manager gives our window the keyboard; xdotool's keys go to the active window. A
    // loaded machine answers the activation late, or drops it: it is asked again until the
    // window is active.
    std::string id = RunServing(std::string("xdotool search --sync --onlyvisible --name '") + kCaption + "' | head -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    ASSERT_FALSE(id.empty()) << "our window is not on the display";
    for (int i = 0; i < 10; ++i) {
      RunServing("xdotool windowactivate " + id + " > /dev/null 2>&1");
      if (Await([&] {
            std::string active = RunServing("xdotool getactivewindow 2> /dev/null");
            while (!active.empty() && active.back() == '\n') active.pop_back();
            return active == id;
          }, 25))
        break;
    }
    grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    if (form == nullptr) return;
    Clipboard()->Clear();
    form.reset();
    Application->ProcessMessages();
  }
  std::vector<std::string> Rows() { return DataSetRows(*data); }

  std::unique_ptr<TMemoryDataSet> data;
  TDataSource source{nullptr};
  std::unique_ptr<TForm> form;
  TDBGridEh* grid = nullptr;
};

TEST_F(GridX11Clipboard, AShellUsersBlockPastesIntoThreeColumnsAndAChineseCellCopiesBackAsUtf8) {
  grid->SetCurrentColumnIndex(0);
  RunServing("printf '5001\\t11.5\\t7\\n5002\\t12.25\\t8\\n' | xclip -selection clipboard -i > /dev/null 2>&1");
  RunServing("xdotool key --clearmodifiers ctrl+v");
  const std::vector<std::string> pasted = {"5001|11.5|7|张三", "5002|12.25|8|李四", "3|3|3|王五"};
  EXPECT_TRUE(Await([&] { return Rows() == pasted; })) << Rows()[0] << " / " << Rows()[1];
  EXPECT_FALSE(grid->GetEditorMode()) << "no editor took the paste";
  if (const char* dir = std::getenv("VORLIX_SHOTS_DIR")) {
    UpdateWindow(form->GetHandle());
    RunServing(std::string("sleep 0.5; import -window root '") + dir + "/56-paste.png'");
  }

  data->First();
  grid->SetCurrentColumnIndex(3);
  Application->ProcessMessages();
  RunServing("xdotool key --clearmodifiers ctrl+c");
  Await([&] { return GetClipboardOwner() == grid->GetHandle(); });
  EXPECT_EQ(RunServing("xclip -o -selection clipboard -t UTF8_STRING"), AnsiToUtf8("张三"));
  EXPECT_EQ(RunServing("xclip -o -selection clipboard -t text/csv"), AnsiToUtf8("\"张三\""));
  const std::string rtf = RunServing("xclip -o -selection clipboard -t text/rtf");
  EXPECT_NE(rtf.find("\\'d5\\'c5\\'c8\\'fd"), std::string::npos) << rtf;
}

}  // namespace

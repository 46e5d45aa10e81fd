// Support of the window tests of the export road: the window tests' fake clock and a quiet
// backend on which scripted user steps run only when a message loop idles (a modal dialog
// waiting for the user), never while a task pumps messages; a fixture with a settings
// file in a temporary directory, the scripted dialog answerer, the real progress window;
// and helpers that click and type through real input messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_utils.h"
#include "app/filters.h"
#include "app/play_progress.h"
#include "app/progress_form.h"
#include "platform/rtl/clock.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/testing/fake_clock.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

namespace road {

// A look for native events that may not wait (timeout 0) is a poll inside a running
// operation: nothing happens then. A real wait runs the next scripted user step; with none
// left, a finite wait lets the clock run to its end and an endless one fails the test.
class RoadBackend final : public QuietBackend {
 public:
  explicit RoadBackend(uitest::FakeClock* clock) : clock_(clock) {}
  void ProcessEvents(int timeoutMs) override {
    if (timeoutMs == 0) return;
    if (!script.empty()) {
      auto step = std::move(script.front());
      script.pop_front();
      step();
      return;
    }
    if (timeoutMs > 0) {
      clock_->now += static_cast<Cardinal>(timeoutMs);
    } else {
      throw std::runtime_error("the message loop would wait forever for a user step");
    }
  }

  std::deque<std::function<void()>> script;

 private:
  uitest::FakeClock* clock_;
};

// Reads a whole file as bytes ("" when missing).
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The component name of form, of class T (a test failure when there is none).
template <class T>
T* Part(TComponent* form, const char* name) {
  T* c = dynamic_cast<T*>(form->FindComponent(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// The screen point in the middle of control.
inline POINT Centre(TControl* control) {
  return control->ClientToScreen(Point(control->GetWidth() / 2, control->GetHeight() / 2));
}

class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorlix_road_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    auto c = std::make_unique<uitest::FakeClock>();
    c->localTime.Year = 2026;
    c->localTime.Month = 12;
    c->localTime.Day = 12;
    clock = c.get();
    InstallClock(std::move(c));
    auto b = std::make_unique<RoadBackend>(clock);
    backend = b.get();
    InstallBackend(std::move(b));
    SetScreenSize(1024, 768);
    auto d = std::make_unique<ScriptedDialogService>();
    dialogs = d.get();
    InstallDialogService(std::move(d));
    SetAppProgramPath(dir + "/vorlix");
    AppUtilsStartup();
    FiltersStartup();
    Application->Initialize();
    ProcessMessagesHook = [] { Application->ProcessMessages(); };
    InstallPlayProgressWindow();
  }

  void TearDown() override {
    PlayProgressWindowFactory = nullptr;
    ProcessMessagesHook = nullptr;
    LoadRulesHook = nullptr;
    FiltersShutdown();
    AppUtilsShutdown();
    SetAppProgramPath("");
    InstallDialogService(nullptr);
    backend->script.clear();
    ReleaseCapture();
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) InputKey(vk, false);  // drained below
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    InstallBackend(nullptr);
    InstallClock(nullptr);
    std::filesystem::remove_all(dir);
  }

  // A user step, run when a dialog next waits for the user.
  void Then(std::function<void()> step) { backend->script.push_back(std::move(step)); }

  static void ClickAt(POINT p, MouseButton button = MouseButton::Left) {
    InputMouseMove(p);
    InputMouseButton(button, true, p);
    InputMouseButton(button, false, p);
    Application->ProcessMessages();
  }
  // A click in the middle of control.
  static void Click(TControl* control) { ClickAt(Centre(control)); }
  static void Key(UINT vk, UINT modifiers = 0) {
    InputKey(vk, true, modifiers);
    InputKey(vk, false, modifiers);
    Application->ProcessMessages();
  }
  // Shift+Tab: the focus goes back to the previous control.
  static void ShiftTab() {
    InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
    Key(VK_TAB, MOD_SHIFT_KEY);
    InputKey(VK_SHIFT, false);
  }
  // Replaces the text of the edit window edit (focused by a click first) by typing.
  static void TypeInto(TControl* control, HWND edit, const std::u16string& text) {
    Click(control);
    SendMessage(edit, EM_SETSEL, 0, -1);
    InputKey(VK_DELETE, true);
    InputKey(VK_DELETE, false);
    InputText(text);
    Application->ProcessMessages();
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  std::string dir;
  uitest::FakeClock* clock = nullptr;
  RoadBackend* backend = nullptr;
  ScriptedDialogService* dialogs = nullptr;
};

}  // namespace road

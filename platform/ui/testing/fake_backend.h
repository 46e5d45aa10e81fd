// The backend of the window layer's tests: no native windows, but it records which were
// made, destroyed and presented, and it runs scripted native events while a message loop
// waits.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/ui/testing/fake_clock.h"
#include "platform/ui/window/backend.h"

namespace uitest {

// Each ProcessEvents call runs the next scripted step. With nothing scripted, a finite wait
// lets the fake clock run to its end (so due timers fire) and an endless wait fails the
// test instead of hanging.
class FakeBackend final : public QuietBackend {
 public:
  explicit FakeBackend(FakeClock* clock) : clock_(clock) {}
  void DestroyNativeWindow(HWND hwnd) override { destroyed.push_back(hwnd); }
  void PresentNativeWindow(HWND hwnd, const Surface&, const RECT& r) override { presented.push_back({hwnd, r}); }
  void SetCursorShape(int id) override { cursor = id; }
  void RaiseNativeWindow(HWND hwnd) override { raised.push_back(hwnd); }
  void ActivateNativeWindow(HWND hwnd) override {
    activated.push_back(hwnd);
    if (onActivate) onActivate(hwnd);
  }
  void SetNativeIcon(HWND hwnd, const NativeIcon& small, const NativeIcon& big) override {
    nativeIcons[hwnd] = {small, big};
  }
  void Beep(UINT) override { ++beeps; }
  void SetNativeInputMethod(HWND hwnd, bool enabled) override { inputMethod[hwnd] = enabled; }
  void SetNativeShape(HWND hwnd, const Region* shape) override {
    if (shape != nullptr) {
      shapes[hwnd] = *shape;
    } else {
      shapes.erase(hwnd);
    }
  }
  void SetNativeMinimized(HWND hwnd, bool minimized) override { minimizedCalls.push_back({hwnd, minimized}); }
  void SetNativeModal(HWND hwnd, HWND opener, bool modal) override { modalCalls.push_back({hwnd, opener, modal}); }
  bool SetNativeMaximized(HWND hwnd, bool maximized) override {
    maximizedCalls.push_back({hwnd, maximized});
    return managerKeepsStates;
  }
  void CreateNativeWindow(HWND hwnd, const NativeWindowInfo& info, const RECT&) override {
    created.push_back(hwnd);
    nativeOwners.push_back(info.owner);
  }
  void ProcessEvents(int timeoutMs) override {
    ++waits;
    if (!script.empty()) {
      auto step = std::move(script.front());
      script.pop_front();
      step();
      return;
    }
    if (timeoutMs > 0) {
      clock_->now += static_cast<Cardinal>(timeoutMs);
    } else if (timeoutMs < 0) {
      throw std::runtime_error("the message loop would wait forever");
    }
  }

  std::deque<std::function<void()>> script;     // native events still to come, in order
  std::vector<HWND> created;                    // native windows made, in order
  std::vector<HWND> nativeOwners;               // the native owner each was made with
  struct ModalCall {
    HWND hwnd, opener;
    bool modal;
  };
  std::vector<ModalCall> modalCalls;            // modal states told to the manager, in order
  std::vector<HWND> destroyed;                  // native windows destroyed, in order
  std::vector<std::pair<HWND, RECT>> presented; // areas shown, in order
  std::vector<HWND> raised;                     // native windows raised, in order
  std::vector<HWND> activated;                  // native activations asked for, in order
  std::function<void(HWND)> onActivate;         // the window manager's part in an activation
  std::vector<std::pair<HWND, bool>> minimizedCalls;  // the manager asked to iconify (true) or map
  std::vector<std::pair<HWND, bool>> maximizedCalls;  // the manager asked to maximise (true) or restore
  bool managerKeepsStates = false;              // a manager takes maximising over
  int cursor = 0;                               // the cursor shape last set
  int beeps = 0;                                // alerts sounded
  int waits = 0;                                // ProcessEvents calls
  std::map<HWND, std::pair<NativeIcon, NativeIcon>> nativeIcons;  // per native window: the small and big icons last shown
  std::map<HWND, bool> inputMethod;             // per native window: the input method last turned on or off
  std::map<HWND, Region> shapes;                // per native window: the shape it was last cut to

 private:
  FakeClock* clock_;  // the clock a finite wait moves on
};

}  // namespace uitest

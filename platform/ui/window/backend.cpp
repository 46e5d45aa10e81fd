#include "platform/ui/window/backend.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// No native windows; waiting is a condition variable that Wake signals, so a worker's
// PostMessage still ends the GUI thread's wait.
class HeadlessBackend final : public QuietBackend {
 public:
  void ProcessEvents(int timeoutMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!woken_ && timeoutMs != 0) {
      if (timeoutMs < 0) {
        wake_.wait(lock, [this] { return woken_; });
      } else {
        wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return woken_; });
      }
    }
    woken_ = false;
  }
  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    wake_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;  // Wake was called since the last ProcessEvents
};

HeadlessBackend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

std::unique_ptr<Backend>& Installed() {
  static std::unique_ptr<Backend> installed;
  return installed;
}

}  // namespace

Backend& CurrentBackend() {
  auto& b = Installed();
  return b ? *b : static_cast<Backend&>(Headless());
}

std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend) {
  std::unique_ptr<Backend> previous = std::move(Installed());
  Installed() = std::move(backend);
  return previous;
}

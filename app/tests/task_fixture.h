// A headless stage for tasks: a temporary program directory with its settings file, a
// dialog service that answers save dialogs from a queue and records every message box, and
// a progress window double that records what the task showed and cancels on request.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_utils.h"
#include "app/play_progress.h"
#include "platform/ui/window/dialog_service.h"

namespace task_fixture {

// One message box as shown.
struct Box {
  std::string Text;
  std::string Caption;
  UINT Type = 0;
};

class TestDialogs : public DialogService {
 public:
  int MessageBox(HWND, const AnsiString& text, const AnsiString& caption, UINT type) override {
    boxes->push_back({text, caption, type});
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  }
  AnsiString BrowseForFolder(const AnsiString&, const AnsiString&) override { return {}; }
  bool OpenFileDialog(const FileDialogRequest&, std::vector<AnsiString>&) override { return false; }
  bool SaveFileDialog(const FileDialogRequest& request, AnsiString& fileName) override {
    saveRequests->push_back(request);
    if (saveAnswers->empty()) return false;
    fileName = saveAnswers->front();
    saveAnswers->pop_front();
    return !fileName.empty();
  }

  std::vector<Box>* boxes = nullptr;
  std::vector<FileDialogRequest>* saveRequests = nullptr;
  std::deque<std::string>* saveAnswers = nullptr;
};

// What the progress window was told, in order, one text per call.
struct WindowLog {
  std::vector<std::string> Calls;
  std::function<void()> Tick;  // the timer callback of the last Start
  int Windows = 0;             // windows made
  // Cancels (as a confirmed cancel question) once this returns true for a StepTo status.
  std::function<bool(const std::string& status)> CancelWhen;
  bool Cancelled = false;
};

class FakeWindow : public TPlayProgressWindow {
 public:
  explicit FakeWindow(WindowLog* log) : log_(log) {}
  void Start(const AnsiString& caption, std::function<void()> timerTick) override {
    log_->Calls.push_back("Start " + caption);
    log_->Tick = std::move(timerTick);
  }
  void SetCaption(const AnsiString& caption) override { log_->Calls.push_back("Caption " + caption); }
  void SetTotalParts(Integer total) override { log_->Calls.push_back("Total " + std::to_string(total)); }
  void StepTo(Integer position, const AnsiString& status) override {
    log_->Calls.push_back("Step " + std::to_string(position) + " " + status);
    if (log_->CancelWhen && log_->CancelWhen(status)) log_->Cancelled = true;
  }
  void SetTimeText(const AnsiString& text) override { log_->Calls.push_back("Time " + text); }
  bool Cancelled() const override { return log_->Cancelled; }
  void StopTimer() override { log_->Calls.push_back("StopTimer"); }
  void Close() override {
    log_->Calls.push_back("Close");
    log_->Tick = nullptr;
  }

 private:
  WindowLog* log_;
};

class TaskTest : public ::testing::Test {
 protected:
  TaskTest() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/vorlix-task-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    SetAppProgramPath(dir_ + "/vorlix");
    AppUtilsStartup();
    auto dialogs = std::make_unique<TestDialogs>();
    dialogs->boxes = &boxes_;
    dialogs->saveRequests = &saveRequests_;
    dialogs->saveAnswers = &saveAnswers_;
    InstallDialogService(std::move(dialogs));
    PlayProgressWindowFactory = [this] {
      ++window_.Windows;
      return std::make_unique<FakeWindow>(&window_);
    };
  }
  ~TaskTest() override {
    PlayProgressWindowFactory = nullptr;
    InstallDialogService(nullptr);
    AppUtilsShutdown();
    SetAppProgramPath("");
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  // The names of the directory's entries, sorted.
  std::vector<std::string> Entries(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(sub.empty() ? dir_ : Path(sub))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The message boxes shown, as "caption: text".
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& b : boxes_) texts.push_back(b.Caption + ": " + b.Text);
    return texts;
  }

  std::string dir_;
  std::vector<Box> boxes_;
  std::vector<FileDialogRequest> saveRequests_;
  std::deque<std::string> saveAnswers_;
  WindowLog window_;
};

// count lines "<prefix><i>@x.com,name<i>" for i = from .. from + count - 1, CR LF ended.
inline std::string NumberedLines(int from, int count, const std::string& prefix = "u") {
  std::string s;
  for (int i = from; i < from + count; ++i) s += prefix + std::to_string(i) + "@x.com,n" + std::to_string(i) + "\r\n";
  return s;
}

}  // namespace task_fixture

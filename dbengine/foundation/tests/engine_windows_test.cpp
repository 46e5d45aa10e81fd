#include "dbengine/foundation/engine_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A long operation as the engine runs one: progress steps until done or aborted.
Integer RunSteps(Integer steps) {
  auto wait = EngineWindows().CreateWaitWindow();
  wait->StartWaiting("Copy Table...");
  Integer done = 0;
  for (; done < steps; ++done) {
    wait->SetProgress(done * 100 / steps);
    if (wait->GetAborted()) break;
  }
  wait->StopWaiting();
  return done;
}

// Scripted windows: abort at a given step, answer the password prompt with a given text.
class ScriptedWindows : public TABSEngineWindows {
 public:
  struct Wait : TABSWaitWindow {
    ScriptedWindows* owner;
    explicit Wait(ScriptedWindows* o) : owner(o) {}
    void StartWaiting(const AnsiString& message) override { owner->log.push_back("start " + message); }
    void SetProgress(Integer position) override { owner->positions.push_back(position); }
    bool GetAborted() const override { return Integer(owner->positions.size()) >= owner->abortAfter; }
    void StopWaiting() override { owner->log.push_back("stop"); }
  };
  std::unique_ptr<TABSWaitWindow> CreateWaitWindow() override { return std::make_unique<Wait>(this); }
  bool ShowPassDialog(const AnsiString& name, AnsiString& password) override {
    log.push_back("password for '" + name + "'");
    if (answer == nullptr) return false;
    password = answer;
    return true;
  }
  Integer abortAfter = 1000;
  const char* answer = nullptr;
  std::vector<std::string> log;
  std::vector<Integer> positions;
};

TEST(EngineWindows, HeadlessWindowsNeverAbortAndRefuseThePassword) {
  EXPECT_EQ(RunSteps(10), 10);
  AnsiString password = "kept";
  EXPECT_FALSE(EngineWindows().ShowPassDialog("", password));
  EXPECT_EQ(password, "kept");
}

TEST(EngineWindows, InstalledWindowsAnswerByScript) {
  auto scripted = std::make_unique<ScriptedWindows>();
  ScriptedWindows* s = scripted.get();
  s->abortAfter = 3;
  EXPECT_EQ(InstallEngineWindows(std::move(scripted)), nullptr);
  EXPECT_EQ(RunSteps(10), 2) << "the operation stops at the step after the abort";
  EXPECT_EQ(s->positions, (std::vector<Integer>{0, 10, 20}));
  AnsiString password = "old";
  s->answer = "";
  EXPECT_TRUE(EngineWindows().ShowPassDialog("", password));
  EXPECT_EQ(password, "") << "an empty password confirmed is a password";
  EXPECT_EQ(s->log, (std::vector<std::string>{"start Copy Table...", "stop", "password for ''"}));
  EXPECT_NE(InstallEngineWindows(nullptr), nullptr);
  EXPECT_EQ(RunSteps(4), 4);
}

}  // namespace

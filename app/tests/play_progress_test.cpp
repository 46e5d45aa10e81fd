#include "app/play_progress.h"

#include "app/tests/task_fixture.h"

namespace {

// A task whose steps are given as a function.
class ScriptTask : public TPlayProgress {
 public:
  ScriptTask(const AnsiString& title, std::function<void(ScriptTask&)> work, bool prepared = true,
             int* finished = nullptr)
      : TPlayProgress(title), work_(std::move(work)), prepared_(prepared), finished_(finished) {}

 protected:
  bool Prepare() override {
    if (!prepared_) return false;
    return true;
  }
  void Finish() override {
    if (finished_ != nullptr) ++*finished_;
  }
  void Execute() override { work_(*this); }

 private:
  std::function<void(ScriptTask&)> work_;
  bool prepared_;
  int* finished_;
};

class PlayProgressTest : public task_fixture::TaskTest {};

TEST_F(PlayProgressTest, CompletionBoxCarriesTheLastTitle) {
  int finished = 0;
  TPlayProgress::Run(std::make_unique<ScriptTask>(
      "任务", [](ScriptTask& t) { t.SetDoTitle("最后"); }, true, &finished));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 最后完成!"});
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(window_.Calls, (std::vector<std::string>{"Start 任务", "Total 0", "Caption 最后", "StopTimer", "Close"}));
}

TEST_F(PlayProgressTest, NotPreparedShowsNothing) {
  int finished = 0;
  TPlayProgress::Run(std::make_unique<ScriptTask>("任务", [](ScriptTask&) { FAIL(); }, false, &finished));
  EXPECT_EQ(window_.Windows, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(finished, 0);
}

TEST_F(PlayProgressTest, NoCompletionBoxWithoutPopOnOverOrAfterCancel) {
  auto quiet = std::make_unique<ScriptTask>("任务", [](ScriptTask&) {});
  quiet->SetPopOnOver(false);
  TPlayProgress::Run(std::move(quiet));
  window_.CancelWhen = [](const std::string&) { return true; };
  bool sawCancel = false;
  TPlayProgress::Run(std::make_unique<ScriptTask>("任务", [&sawCancel](ScriptTask& t) {
    t.Step(1, "x");
    sawCancel = t.GetTerminated();
  }));
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PlayProgressTest, FailureBoxShowsTitleAtFailureAndMessageVerbatim) {
  int finished = 0;
  TPlayProgress::Run(std::make_unique<ScriptTask>(
      "任务",
      [](ScriptTask& t) {
        t.SetDoTitle("第二步");
        throw Exception(AnsiString("100% %s %d broken"));
      },
      true, &finished));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"错误: 第二步失败\r\n100% %s %d broken"});
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(window_.Calls.back(), "Close");
}

TEST_F(PlayProgressTest, PrepareFailureReachesTheCaller) {
  class Failing : public TPlayProgress {
   public:
    Failing() : TPlayProgress("x") {}
    bool Prepare() override { throw EInOutError("no", 2); }
  };
  EXPECT_THROW(TPlayProgress::Run(std::make_unique<Failing>()), EInOutError);
  EXPECT_EQ(window_.Windows, 0);
}

TEST_F(PlayProgressTest, StepToMovesByAtLeastATwoHundredthOfTheTotal) {
  TPlayProgress::Run(std::make_unique<ScriptTask>("任务", [](ScriptTask& t) {
    t.SetTotalParts(1000);  // steps of 5 or more
    EXPECT_EQ(t.DuePosition(), 5);
    for (int p = 0; p <= 12; ++p) {
      EXPECT_EQ(t.StepDue(p), p >= t.DuePosition()) << p;
      t.StepTo(p, "p" + std::to_string(p));
    }
    EXPECT_EQ(t.DuePosition(), 15);
    t.StepTo(3, "back");   // backwards: no step
    t.SetTotalParts(100);  // under 200: every call that does not go back steps
    t.StepTo(0, "same");
    t.StepTo(1, "");
  }));
  std::vector<std::string> steps;
  for (const std::string& c : window_.Calls) {
    if (c.rfind("Step", 0) == 0 || c.rfind("Total", 0) == 0) steps.push_back(c);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"Total 0", "Total 1000", "Step 5 p5", "Step 10 p10", "Total 100",
                                             "Step 0 same", "Step 1 "}));
}

// The bar holds at most its total: steps past it leave it full, so a later position at or
// under the total still moves it (and processes messages) as long as it does not go back.
TEST_F(PlayProgressTest, StepsPastTheTotalLeaveTheBarFull) {
  TPlayProgress::Run(std::make_unique<ScriptTask>("任务", [](ScriptTask& t) {
    t.SetTotalParts(100);
    t.Step(150, "over");
    EXPECT_EQ(t.GetPosition(), 100);
    t.StepTo(120, "past");
    t.StepTo(100, "at total");
    t.StepTo(99, "back");
    t.SetTotalParts(1000);
    t.Step(2147483000, "far");
    t.StepTo(-2147483000, "far back");  // no wrap-around into a forward step
  }));
  std::vector<std::string> steps;
  for (const std::string& c : window_.Calls) {
    if (c.rfind("Step", 0) == 0) steps.push_back(c);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"Step 100 over", "Step 100 past", "Step 100 at total", "Step 1000 far"}));
}

TEST_F(PlayProgressTest, TimerCountsElapsedSeconds) {
  TPlayProgress::Run(std::make_unique<ScriptTask>("任务", [this](ScriptTask&) {
    window_.Tick();
    window_.Tick();
  }));
  EXPECT_NE(std::find(window_.Calls.begin(), window_.Calls.end(), "Time 用时:2秒"), window_.Calls.end());
}

TEST_F(PlayProgressTest, RunsWithoutAWindow) {
  PlayProgressWindowFactory = nullptr;
  bool ran = false;
  TPlayProgress::Run(std::make_unique<ScriptTask>("任务", [&ran](ScriptTask& t) {
    t.SetTotalParts(10);
    EXPECT_EQ(t.DuePosition(), INT64_MAX);
    t.StepTo(10, "x");
    t.Step(1, "y");
    ran = true;
  }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 任务完成!"});
}

}  // namespace

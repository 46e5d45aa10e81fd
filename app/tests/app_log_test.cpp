#include "app/app_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app_utils.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/thread.h"
#include "platform/ui/window/dialog_service.h"

namespace {

// A clock that stands still at a chosen local time.
class FixedClock : public Clock {
 public:
  explicit FixedClock(SystemTime now) : now_(now) {}
  Cardinal TickCount() override { return 0; }
  Int64 PerformanceCounter() override { return 0; }
  Int64 PerformanceFrequency() override { return 1000; }
  void Sleep(Cardinal) override {}
  SystemTime LocalTime() override { return now_; }
  SystemTime now_;
};

SystemTime At(Word year, Word month, Word day, Word hour, Word minute, Word second) {
  SystemTime t;
  t.Year = year;
  t.Month = month;
  t.Day = day;
  t.Hour = hour;
  t.Minute = minute;
  t.Second = second;
  return t;
}

// Every test runs the program from a temporary directory of its own, so the log lands there.
class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/apputil-log-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    SetAppProgramPath(dir_ + "/vorlix.exe");
    auto clock = std::make_unique<FixedClock>(At(2026, 3, 7, 9, 5, 2));
    clock_ = clock.get();
    InstallClock(std::move(clock));
    DateSeparator = '/';  // the system's own, which the start-up step replaces
    AppUtilsStartup();
  }
  void TearDown() override {
    AppLogShutdown();
    AppUtilsShutdown();
    InstallDialogService(nullptr);
    InstallClock(nullptr);
    SetAppProgramPath("");
    ResetFormatSettings();
    TerminateApplicationHook = nullptr;
    std::filesystem::remove_all(dir_);
  }

  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/Log/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  ScriptedDialogService& ScriptDialogs() {
    auto owned = std::make_unique<ScriptedDialogService>();
    ScriptedDialogService& dialogs = *owned;
    InstallDialogService(std::move(owned));
    return dialogs;
  }

  std::string dir_;
  FixedClock* clock_ = nullptr;
};

TEST_F(AppLogTest, StartupCreatesTheDayFileWithDashes) {
  ASSERT_TRUE(AppLogStartup());
  EXPECT_EQ(TAppLog::Instance()->FileName(), dir_ + "/Log/vorlix2026-3-7.Log");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Log/vorlix2026-3-7.Log"));
  EXPECT_EQ(TAppLog::Create(), TAppLog::Instance());  // creating again gives the same log
}

TEST_F(AppLogTest, LinesAreStampedAndAppendedAcrossStarts) {
  AppLogWrite("first", true, false);
  AppLogShutdown();
  clock_->now_ = At(2026, 3, 7, 23, 59, 59);
  AppLogStartup();
  TimeSeparator = '.';
  AppLogWrite("张三 second", true, false);
  EXPECT_EQ(Read("vorlix2026-3-7.Log"), "09:05:02 first\r\n23:59:59 张三 second\r\n");
  EXPECT_EQ(TimeSeparator, ':');

  // The first start of the next day opens a new file.
  AppLogShutdown();
  clock_->now_ = At(2026, 3, 8, 0, 0, 1);
  AppLogWrite("next day", true, false);
  EXPECT_EQ(Read("vorlix2026-3-8.Log"), "00:00:01 next day\r\n");
}

TEST_F(AppLogTest, BoxesAndNeitherFlag) {
  ScriptedDialogService& dialogs = ScriptDialogs();
  dialogs.AnswerMessage(IDOK);
  AppLogWrite("shown", false, true);
  AppLogWrite("nothing", false, false);
  EXPECT_EQ(Read("vorlix2026-3-7.Log"), "");
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].Text, "09:05:02 shown");
  EXPECT_EQ(dialogs.Requests()[0].Caption, "提示");
  EXPECT_EQ(dialogs.Requests()[0].Type, MB_OK | MB_ICONINFORMATION);
}

TEST_F(AppLogTest, OtherThreadsHandTheirLinesToTheGuiThread) {
  ASSERT_TRUE(AppLogStartup());
  std::atomic<int> done{0};
  auto worker = [&](const char* text) {
    AppLogWrite(text, true, false);  // returns only once the GUI thread wrote it
    ++done;
  };
  std::thread a(worker, "from a");
  std::thread b(worker, "from b");
  while (done < 2) CheckSynchronize(10);
  a.join();
  b.join();
  const std::string content = Read("vorlix2026-3-7.Log");
  EXPECT_NE(content.find("09:05:02 from a\r\n"), std::string::npos);
  EXPECT_NE(content.find("09:05:02 from b\r\n"), std::string::npos);
  EXPECT_EQ(content.size(), 2 * std::string("09:05:02 from a\r\n").size());
}

TEST_F(AppLogTest, FailedWritesRaiseOnTheGuiThreadAndEndTheProgramFromOthers) {
  ASSERT_TRUE(AppLogStartup());
  ScriptedDialogService& dialogs = ScriptDialogs();  // no answers: every box fails
  bool terminated = false;
  TerminateApplicationHook = [&] { terminated = true; };

  EXPECT_THROW(AppLogWrite("direct", false, true), EDialogUnavailable);
  EXPECT_FALSE(terminated);

  std::atomic<bool> returned{false};
  std::thread worker([&] {
    AppLogWrite("handed over", false, true);  // the failure does not reach this thread
    returned = true;
  });
  while (!returned) CheckSynchronize(10);
  worker.join();
  EXPECT_TRUE(terminated);
  EXPECT_TRUE(TerminateRequested());
  const auto& asked = dialogs.Requests();
  ASSERT_EQ(asked.size(), 3u);  // the failed box, the handed-over box, then the error box
  EXPECT_EQ(asked[2].Caption, "错误");
  EXPECT_EQ(asked[2].Type, MB_OK | MB_ICONERROR);
}

TEST_F(AppLogTest, StartupFailureShowsTheErrorAndAsksToEnd) {
  // A file where the log directory belongs cannot become a directory.
  std::ofstream(dir_ + "/Log") << "in the way";
  ScriptedDialogService& dialogs = ScriptDialogs();
  dialogs.AnswerMessage(IDOK);
  bool terminated = false;
  TerminateApplicationHook = [&] { terminated = true; };
  EXPECT_FALSE(AppLogStartup());
  EXPECT_TRUE(terminated);
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].Caption, "G_AppLog");
  EXPECT_EQ(TAppLog::Instance(), nullptr);
}

}  // namespace

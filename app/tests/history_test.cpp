#include <filesystem>
#include <stdexcept>

#include "app/filters.h"
#include "app/tests/task_fixture.h"

namespace {

class HistoryTest : public task_fixture::TaskTest {
 protected:
  HistoryTest() {
    filters_.SetHistoryPath(Path("History"));
    Put("History/a.txt",
        "abcdef@x.com,名\r\n"
        "两字1,five bytes\r\n"    // 5 bytes: counted, not accepted
        "三个字,six bytes\r\n"    // 6 bytes: accepted
        "\r\n"
        "'quoted@x.com'|n\r\n");
    Put("History/sub/b.txt", "ABCDEF@X.COM;again\nsub@only.com\n");
    Put("History/c.csv", "csv@only.com\r\n");
    Put("History/d.TXT", "upper@ext.com\r\n");
  }

  TFilters filters_;
};

TEST_F(HistoryTest, LoadsEveryTxtFileOnceWithSubDirectories) {
  filters_.LoadHistory(true);
  TDupCache& h = filters_.History();
  EXPECT_EQ(h.Count(), 5);
  for (const char* held : {"abcdef@x.com", "三个字", "quoted@x.com", "SUB@only.com", "upper@ext.com"}) {
    EXPECT_TRUE(h.Contains(held)) << held;
  }
  for (const char* absent : {"两字1", "csv@only.com"}) EXPECT_FALSE(h.Contains(absent)) << absent;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 读取历史邮址完成!"});
  const std::vector<std::string>& calls = window_.Calls;
  EXPECT_EQ(calls.front(), "Start 载入历史文件");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Caption 读取历史邮址(1/3),正在读取文件<a.txt>"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Caption 读取历史邮址(3/3),正在读取文件<b.txt>"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Step 0 读取历史邮址3/5---3"), calls.end());
}

TEST_F(HistoryTest, WithoutSubDirectoriesOnlyTheTopIsRead) {
  filters_.SetHistorySubPath(false);
  filters_.LoadHistory(false);
  EXPECT_EQ(filters_.History().Count(), 4);
  EXPECT_FALSE(filters_.History().Contains("sub@only.com"));
  EXPECT_TRUE(boxes_.empty());  // no completion box without messages
}

TEST_F(HistoryTest, ALoadReplacesTheHistory) {
  filters_.History().Add("stale@x.com");
  filters_.LoadHistory(false);
  EXPECT_FALSE(filters_.History().Contains("stale@x.com"));
}

TEST_F(HistoryTest, NoHistoryFilesSaysSoAndLeavesItEmpty) {
  filters_.SetHistoryPath(Path("Nothing"));
  filters_.History().Add("stale@x.com");
  filters_.LoadHistory(true);
  EXPECT_EQ(filters_.History().Count(), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 没有找到有效的历史邮址文件!"});
  EXPECT_EQ(window_.Windows, 0);
  boxes_.clear();
  filters_.LoadHistory(false);
  EXPECT_TRUE(boxes_.empty());
}

// A history path left empty names no directory: nothing is read (rather than every text
// file from the root of the disk down, counted before the Cancel button exists).
TEST_F(HistoryTest, AnEmptyHistoryPathReadsNoFile) {
  // Should the disk be walked after all, the first pump ends it.
  ProcessMessagesHook = [] { throw std::runtime_error("the disk is being walked"); };
  for (const char* path : {"", "  "}) {
    boxes_.clear();
    filters_.SetHistoryPath(path);
    filters_.History().Add("stale@x.com");
    filters_.LoadHistory(true);
    EXPECT_EQ(filters_.HistoryFiles().Count(), 0);
    EXPECT_EQ(filters_.History().Count(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"提示: 没有找到有效的历史邮址文件!"});
  }
  ProcessMessagesHook = nullptr;
}

TEST_F(HistoryTest, ASecondLoadWhileOneRunsIsIgnored) {
  int nested = 0;
  window_.CancelWhen = [&](const std::string&) {
    if (nested++ == 0) filters_.LoadHistory(true);  // the dialog's button, pressed meanwhile
    return false;
  };
  filters_.LoadHistory(true);
  EXPECT_EQ(filters_.History().Count(), 5);
  EXPECT_EQ(window_.Windows, 1);
  EXPECT_FALSE(filters_.GetLoading());
}

TEST_F(HistoryTest, AFileThatVanishesFailsTheLoadAndKeepsWhatWasRead) {
  window_.CancelWhen = [&](const std::string&) {
    std::filesystem::remove(Path("History/d.TXT"));
    return false;
  };
  filters_.LoadHistory(true);
  EXPECT_EQ(filters_.History().Count(), 3);  // a.txt's addresses
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].Caption, "错误");
  EXPECT_EQ(boxes_[0].Text, "读取历史邮址(2/3),正在读取文件<d.TXT>失败\r\nFile not found");
  EXPECT_FALSE(filters_.GetLoading());
}

TEST_F(HistoryTest, CancelKeepsWhatWasRead) {
  window_.CancelWhen = [](const std::string& status) { return status.rfind("读取历史邮址1/1", 0) == 0; };
  filters_.LoadHistory(true);
  EXPECT_EQ(filters_.History().Count(), 1);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace

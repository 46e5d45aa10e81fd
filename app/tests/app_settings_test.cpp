#include "app/app_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class AppSettingsTest : public ::testing::Test {
 protected:
  AppSettingsTest() {
    char pattern[] = "/tmp/vorlix_settings_XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~AppSettingsTest() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
};

TEST_F(AppSettingsTest, TwoInstancesWritingAtOnceLoseNoKey) {
  const std::string ini = dir_ + "/vorlix.INI";
  constexpr int kWrites = 300;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  const std::string who = child == 0 ? "child" : "parent";
  {
    TAppSettings settings(ini);
    for (int i = 0; i < kWrites; ++i) settings.WriteInteger("S", who + std::to_string(i), i);
  }
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  TAppSettings settings(ini);
  int missing = 0;
  for (const char* name : {"child", "parent"}) {
    for (int i = 0; i < kWrites; ++i) missing += settings.ReadInteger("S", name + std::to_string(i), -1) != i;
  }
  EXPECT_EQ(missing, 0);
}

TEST_F(AppSettingsTest, ALinkedSettingsFileStaysALinkAndItsTargetChanges) {
  const std::string target = dir_ + "/real.INI";
  const std::string link = dir_ + "/vorlix.INI";
  {
    TAppSettings first(target);
    first.WriteString("S", "old", "1");
  }
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  ASSERT_EQ(symlink("real.INI", link.c_str()), 0);
  TAppSettings settings(link);
  settings.WriteString("S", "new", "2");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  TAppSettings direct(target);
  EXPECT_EQ(direct.ReadString("S", "old", ""), "1");
  EXPECT_EQ(direct.ReadString("S", "new", ""), "2");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace

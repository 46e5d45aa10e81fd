#include "app/app_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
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

constexpr uid_t kNobody = 65534;

// Runs f in a child process as the unprivileged user; true when f returned true there.
bool AsNobody(const std::function<bool()>& f) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    bool ok = false;
    try {
      ok = f();
    } catch (...) {
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become user " << kNobody;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whoever may write the settings file writes it, whatever the folder and whatever files
// other users left beside it; and a write leaves nothing beside it.
TEST_F(AppSettingsTest, AUserWhoMayWriteTheFileWritesItAndLeavesNothingBeside) {
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  const struct {
    const char* name;
    mode_t folderMode;
    bool rootsLockFile;  // a lock file root's earlier runs left
  } cases[] = {
      {"a program folder of root's", 0755, false},
      {"a shared folder with root's lock file", 0777, true},
  };
  for (const auto& c : cases) {
    const std::string folder = dir_ + "/" + std::to_string(c.folderMode) + (c.rootsLockFile ? "lock" : "");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string ini = folder + "/vorlix.INI";
    TAppSettings(ini).WriteString("Export", "Old", "1");
    ASSERT_EQ(chmod(ini.c_str(), 0666), 0);
    if (c.rootsLockFile) {
      std::ofstream(ini + ".lock") << "";
      ASSERT_EQ(chmod((ini + ".lock").c_str(), 0644), 0);
    }
    EXPECT_TRUE(AsNobody([&] {
      TAppSettings settings(ini);
      settings.WriteInteger("Export", "New", 2);
      return settings.ReadInteger("Export", "New", 0) == 2;
    })) << c.name;
    TAppSettings settings(ini);
    EXPECT_EQ(settings.ReadString("Export", "Old", ""), "1") << c.name;
    EXPECT_EQ(settings.ReadInteger("Export", "New", 0), 2) << c.name;
    const std::vector<std::string> left =
        c.rootsLockFile ? std::vector<std::string>{"vorlix.INI", "vorlix.INI.lock"} : std::vector<std::string>{"vorlix.INI"};
    EXPECT_EQ(Entries(folder), left) << c.name;
  }
  // Root's own writes leave no lock file either, and a refused first write no empty file.
  const std::string fresh = dir_ + "/fresh";
  ASSERT_EQ(mkdir(fresh.c_str(), 0755), 0);
  EXPECT_THROW(TAppSettings(fresh + "/vorlix.INI").WriteString("S", "a=b", "1"), EIniFileException);
  EXPECT_TRUE(Entries(fresh).empty());
  TAppSettings(fresh + "/vorlix.INI").WriteString("S", "k", "1");
  EXPECT_EQ(Entries(fresh), std::vector<std::string>{"vorlix.INI"});
}

}  // namespace

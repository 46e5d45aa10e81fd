// A power loss at any moment of a writer's life loses no commit. The writer's file calls are
// recorded while it creates a file, its table and index, and commits single rows, a large
// transaction, an update and a delete that frees pages (so the file grows and shrinks); for
// every cut point, crash images keep what was flushed and none, all, the last, or a random
// subset of the later calls, writes torn into sectors (crash_images.h). Each image must open
// without a repair and hold the state of the last commit that returned, or of the one
// running at the cut. Plain, encrypted, 16 KB pages, multi-user, and a writer that starts on
// a journal a killed commit left.
//
// VORLIX_CRASH_IMAGE_ROUNDS=N builds N random images per cut point instead of one.
// Under the sanitizers only every sixth cut point is looked at.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/storage/tests/crash_images.h"
#include "dbengine/storage/tests/file_fault_support.h"

namespace {

struct TConfig {
  const char* name;
  bool encrypted = false;
  Integer pageSize = 4096;
  bool multiUser = false;
  bool hotJournal = false;  // the writer starts on a file whose last commit was killed
  Integer pagesPerExtent = 8;  // fewer grow the file in smaller, more frequent steps
};

constexpr const char* kState = "SELECT COUNT(*), SUM(ID), SUM(V), SUM(LENGTH(S)) FROM T";
constexpr const char* kNoFile = "no file";

// A connection with the configuration's password and sharing.
struct TConnection {
  TConnection(const std::string& path, const TConfig& config) {
    session.DatabaseName = "CRASH";
    session.DatabaseFileName = path;
    session.MultiUser = config.multiUser;
    if (config.encrypted) session.Password = {"secret", 3};
    session.PageSize = config.pageSize;
    session.SetConnected(true);
    processor = std::make_unique<TABSSQLProcessor>(session);
  }
  ~TConnection() {
    processor.reset();
    try {
      if (session.InTransaction) session.Rollback();
      session.SetConnected(false);
    } catch (...) {
    }
  }
  std::string Run(const std::string& sql) {
    try {
      processor->SetSQLText(sql.c_str());
      TABSCursor* cursor = processor->Execute();
      return cursor == nullptr ? "-" : TSQLDatabase::Rows(*cursor);
    } catch (const EABSException& e) {
      return "error " + std::to_string(e.NativeError);
    }
  }
  TABSLocalSession session;
  std::unique_ptr<TABSSQLProcessor> processor;
};

Integer TextLength(Integer id, Integer v, Integer pageSize) { return pageSize / 3 + (id * 37 + v) % 200; }

std::string CreateTable(Integer pageSize) {
  return "CREATE TABLE T (ID INTEGER, V INTEGER, S VARCHAR(" + std::to_string(pageSize / 3 + 210) + "))";
}

std::string Insert(Integer id, Integer v, Integer pageSize) {
  // Rows of a third of a page, so that a few dozen of them grow the file several times.
  const std::string s(static_cast<std::size_t>(TextLength(id, v, pageSize)), static_cast<char>('a' + v % 26));
  return "INSERT INTO T VALUES (" + std::to_string(id) + ", " + std::to_string(v) + ", '" + s + "')";
}

// The state a new connection reads from the file at path. With write, the file must also
// take a new commit (its page maps survived), or the state says why not.
std::string StateOf(const std::string& path, const TConfig& config, bool write = false) {
  if (!std::filesystem::exists(path)) return kNoFile;
  try {
    TConnection c(path, config);
    if (c.session.NeedsRepair) return "needs repair";
    const std::string state = c.Run(kState);
    if (!write || state.starts_with("error")) return state;
    const std::string written = c.Run(Insert(999, 9, config.pageSize));
    return written == "-" ? state : state + ", then the insert: " + written;
  } catch (const EABSException& e) {
    return "error " + std::to_string(e.NativeError) + " " + std::string(e.Message);
  }
}

// Kills the process at the first flush of the database file after `after` calls: the
// commit's journal is on the disk, its pages are written but not flushed.
class TKillAtDatabaseFlush final : public TABSFileFaults {
 public:
  bool Allow(TABSFileCall& call) override {
    const std::string name = *call.FileName;
    if (call.Operation == TABSFileOperation::Flush && name.ends_with("Param.Dat")) _exit(kKilledStatus);
    return true;
  }
};

class TCrashImages : public ::testing::TestWithParam<TConfig> {
 protected:
  void SetUp() override {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-crash-XXXXXX";
    root_ = mkdtemp(tmpl.data());
    std::filesystem::create_directory(root_ + "/writer");
    std::filesystem::create_directory(root_ + "/image");
  }
  void TearDown() override {
    InstallFileFaults(nullptr);
    std::filesystem::remove_all(root_);
  }
  std::string Writer() const { return root_ + "/writer/Param.Dat"; }

  // A file with 10 rows and the journal of a killed transaction that added 20 more.
  void LeaveHotJournal(const TConfig& config) {
    Create(config);
    {
      TConnection c(Writer(), config);
      ASSERT_EQ(c.Run(CreateTable(config.pageSize)), "-");
      for (Integer id = 1; id <= 10; ++id) ASSERT_EQ(c.Run(Insert(id, 1, config.pageSize)), "-");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TConnection c(Writer(), config);
      c.session.StartTransaction();
      for (Integer id = 11; id <= 30; ++id) c.Run(Insert(id, 2, config.pageSize));
      TKillAtDatabaseFlush kill;
      InstallFileFaults(&kill);
      c.session.Commit(true);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kKilledStatus);
    ASSERT_TRUE(std::filesystem::exists(Writer() + ".undo"));
  }
  void Create(const TConfig& config) {
    TABSLocalSession creator;
    creator.DatabaseName = "CRASH";
    creator.DatabaseFileName = Writer();
    if (config.encrypted) creator.Password = {"secret", 3};
    creator.PageSize = config.pageSize;
    creator.PagesPerExtent = config.pagesPerExtent;
    creator.CreateDatabase();
  }

  std::string root_;
};

TEST_P(TCrashImages, APowerLossAtAnyMomentKeepsEveryCommit) {
  const TConfig& config = GetParam();
  // Where the recording stood when each commit returned, and what the file held then.
  std::vector<std::pair<std::size_t, std::string>> commits;
  std::string before = kNoFile;
  if (config.hotJournal) {
    LeaveHotJournal(config);
    if (HasFatalFailure()) return;
    // What opening the journalled file must show: the commit that was killed undone.
    std::filesystem::copy(root_ + "/writer", root_ + "/image");
    before = StateOf(root_ + "/image/Param.Dat", config);
    Integer lengths = 0;
    for (Integer id = 1; id <= 10; ++id) lengths += TextLength(id, 1, config.pageSize);
    ASSERT_EQ(before, "10|55|10|" + std::to_string(lengths));
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/image")) std::filesystem::remove(entry);
  }

  TCrashRecorder recorder(root_ + "/writer");
  {
    TInstalledFaults installed(&recorder);
    std::unique_ptr<TConnection> c;
    const auto commit = [&](const std::function<void()>& step) {
      step();
      InstallFileFaults(nullptr);
      // A file without the table answers with the missing table's error.
      commits.emplace_back(recorder.Count(), c ? c->Run(kState) : "error 10303");
      InstallFileFaults(&recorder);
    };
    const auto run = [&](const std::string& sql) { commit([&] { ASSERT_EQ(c->Run(sql), "-") << sql; }); };
    if (!config.hotJournal) {
      commit([&] { Create(config); });
    }
    c = std::make_unique<TConnection>(Writer(), config);
    if (!config.hotJournal) {
      run(CreateTable(config.pageSize));
      run("CREATE INDEX IX_T ON T (ID)");
    }
    for (Integer id = 101; id <= 108; ++id) run(Insert(id, 3, config.pageSize));
    commit([&] {
      c->session.StartTransaction();
      for (Integer id = 201; id <= 212; ++id) ASSERT_EQ(c->Run(Insert(id, 4, config.pageSize)), "-");
      c->session.Commit(true);
    });
    run("UPDATE T SET V = V + 1, S = S || 'x' WHERE ID <= 104 OR ID > 210");
    run("DELETE FROM T WHERE ID > 103");
    for (Integer id = 301; id <= 305; ++id) run(Insert(id, 5, config.pageSize));
    c.reset();
  }
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(commits.back().second, StateOf(Writer(), config));

  const char* rounds = std::getenv("VORLIX_CRASH_IMAGE_ROUNDS");
  const Integer randomImages = rounds ? std::max(std::atoi(rounds), 0) : 1;
  std::mt19937 random(20240601);
  std::map<std::size_t, std::string> seen;  // image hash -> its state
  Integer built = 0, opened = 0, failed = 0;
  const std::string image = root_ + "/image";
#if defined(__SANITIZE_ADDRESS__)
  // Each open takes many times longer under the sanitizers: every sixth cut point is enough
  // for what they look for.
  constexpr std::size_t kCutStep = 6;
#else
  constexpr std::size_t kCutStep = 1;
#endif
  for (std::size_t cut = 0; cut <= recorder.Count(); cut += kCutStep) {
    std::size_t done = 0;
    while (done < commits.size() && commits[done].first <= cut) ++done;
    std::set<std::string> allowed = {done == 0 ? before : commits[done - 1].second};
    if (done < commits.size()) allowed.insert(commits[done].second);
    std::vector<TCrashRecorder::TKeep> keeps = {TCrashRecorder::TKeep::Durable, TCrashRecorder::TKeep::All,
                                               TCrashRecorder::TKeep::Last};
    keeps.insert(keeps.end(), static_cast<std::size_t>(randomImages), TCrashRecorder::TKeep::Random);
    for (const TCrashRecorder::TKeep keep : keeps) {
      const TCrashRecorder::TImage files = recorder.Image(cut, keep, random);
      ++built;
      const std::size_t hash = TCrashRecorder::Hash(files);
      auto it = seen.find(hash);
      if (it == seen.end()) {
        for (const auto& entry : std::filesystem::directory_iterator(image)) std::filesystem::remove(entry);
        TCrashRecorder::Write(files, image);
        it = seen.emplace(hash, StateOf(image + "/Param.Dat", config, true)).first;
        ++opened;
      }
      if (!allowed.count(it->second)) {
        ++failed;
        if (failed <= 5)
          ADD_FAILURE() << "cut " << cut << " of " << recorder.Count() << ", keep " << static_cast<int>(keep)
                        << ": " << it->second << "; committed: " << *allowed.begin();
      }
    }
  }
  std::printf("%s: %zu file calls, %zu size changes of the file; %d crash images built (%d distinct ones opened), "
              "%d failed\n",
              config.name, recorder.Count(), recorder.Count(TABSFileOperation::Resize, "Param.Dat"), built, opened,
              failed);
  EXPECT_EQ(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, TCrashImages,
                         ::testing::Values(TConfig{"plain"}, TConfig{"encrypted", true, 4096, false, false, 4},
                                           TConfig{"pages16k", false, 16384, false, false, 4},
                                           TConfig{"multiuser", false, 4096, true, false, 4},
                                           TConfig{"hotjournal", false, 4096, false, true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

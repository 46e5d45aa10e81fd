// A session that ends inside its transaction: what the next session of the database sees,
// and what Commit and Rollback do on a session that is not connected.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

// Error code of what raised, "ok" when nothing did.
std::string Outcome(const std::function<void()>& action) {
  try {
    action();
    return "ok";
  } catch (const EABSException& e) {
    return "error " + std::to_string(e.NativeError);
  }
}

// The in-memory database, or a database file in one or the other sharing mode.
struct TBackEnd {
  const char* name;
  bool file;
  bool multiUser;
};

const TBackEnd backEnds[] = {{"MEMORY", false, false}, {"single-user file", true, false}, {"multi-user file", true, true}};

// Connections to one back end; the in-memory one is left empty, a file is removed.
class TConnections {
 public:
  explicit TConnections(const TBackEnd& backEnd) : backEnd_(backEnd) {
    if (!backEnd.file) return;
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorlix-leave-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    TABSLocalSession creator;
    creator.DatabaseName = "LEAVING";
    creator.DatabaseFileName = Path();
    creator.CreateDatabase();
  }
  ~TConnections() {
    if (backEnd_.file) {
      DeleteFile(Path());
      RemoveDir(dir_);
    }
  }
  std::unique_ptr<TSQLFileConnection> Connect() const {
    if (!backEnd_.file) return std::make_unique<TSQLFileConnection>("", "MEMORY");
    return std::make_unique<TSQLFileConnection>(Path(), "LEAVING", false, backEnd_.multiUser);
  }

 private:
  std::string Path() const { return dir_ + "/d.abs"; }
  const TBackEnd& backEnd_;
  std::string dir_;
};

}  // namespace

// The session id of a session that left goes to the next one that connects: changes the
// leaving session made inside its transaction must go with it, not be committed by the next.
TEST(SessionDisconnect, ASessionEndingInsideItsTransactionLeavesNothingForTheNext) {
  for (const TBackEnd& backEnd : backEnds) {
    SCOPED_TRACE(backEnd.name);
    TConnections connections(backEnd);
    auto reader = connections.Connect();
    ASSERT_EQ(reader->Run("CREATE TABLE LEAVET (A INTEGER); INSERT INTO LEAVET VALUES (1)"), "-");
    auto leaving = connections.Connect();
    ASSERT_EQ(leaving->Run("START TRANSACTION; INSERT INTO LEAVET VALUES (9)"), "-");
    leaving->processor.reset();
    leaving->session.SetConnected(false);  // no ROLLBACK first
    EXPECT_FALSE(leaving->session.InTransaction);
    auto next = connections.Connect();
    ASSERT_EQ(next->Run("START TRANSACTION; INSERT INTO LEAVET VALUES (10)"), "-");
    ASSERT_EQ(next->Run("COMMIT"), "-");
    EXPECT_EQ(reader->Run("SELECT A FROM LEAVET ORDER BY A"), "1;10");
    next.reset();
    leaving.reset();
    EXPECT_EQ(reader->Run("DROP TABLE LEAVET"), "-");
  }
}

// Commit and Rollback of a session with no database refuse as outside a transaction, whether
// it left inside one or was marked in one while not connected, and touch no database.
TEST(SessionDisconnect, CommitAndRollbackOfASessionNotConnectedFail) {
  for (const TBackEnd& backEnd : backEnds) {
    SCOPED_TRACE(backEnd.name);
    TConnections connections(backEnd);
    auto reader = connections.Connect();
    ASSERT_EQ(reader->Run("CREATE TABLE LEAVET (A INTEGER); INSERT INTO LEAVET VALUES (1)"), "-");
    auto left = connections.Connect();
    ASSERT_EQ(left->Run("START TRANSACTION; INSERT INTO LEAVET VALUES (9)"), "-");
    left->processor.reset();
    left->session.SetConnected(false);
    TABSLocalSession& session = left->session;
    const struct {
      const char* what;
      bool markedAgain;  // StartTransaction while not connected
      std::function<void()> action;
    } cases[] = {
        {"commit after leaving", false, [&] { session.Commit(false); }},
        {"rollback after leaving", false, [&] { session.Rollback(); }},
        {"commit when marked while away", true, [&] { session.Commit(true); }},
        {"rollback when marked while away", true, [&] { session.Rollback(); }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.markedAgain) session.StartTransaction();
      EXPECT_EQ(Outcome(c.action), "error 20229");
      EXPECT_FALSE(session.IsConnected());
    }
    EXPECT_EQ(reader->Run("SELECT A FROM LEAVET ORDER BY A"), "1");
    session.InTransaction = false;
    left.reset();
    EXPECT_EQ(reader->Run("DROP TABLE LEAVET"), "-");
  }
}

// Whichever database it leaves, a session is outside any transaction once disconnected.
TEST(SessionDisconnect, LeavingEndsTheTransactionMarkOnEveryDatabase) {
  for (const char* name : {"MEMORY", "TEMP"}) {
    SCOPED_TRACE(name);
    TABSLocalSession session;
    session.DatabaseName = name;
    session.SetConnected(true);
    session.StartTransaction();
    session.SetConnected(false);
    EXPECT_FALSE(session.InTransaction);
  }
}

// A text that an expression makes of a memo is shown whole, as a memo, and ordered and
// grouped by its text: the same query over a text column holding the same values gives the
// same rows in the same order. A memo column itself is still not ordered. In memory and on a
// database file.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/sql/tests/sql_test_database.h"
#include "platform/rtl/files.h"

namespace {

// A new database file in a directory of its own, connected with a statement processor.
class TScratchFile {
 public:
  TScratchFile() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorlix-memo-order-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    {
      TABSLocalSession maker;
      maker.DatabaseName = "MEMOORDER";
      maker.DatabaseFileName = dir_ + "/m.abs";
      maker.CreateDatabase();
    }
    connection = std::make_unique<TSQLFileConnection>(dir_ + "/m.abs", "MEMOORDER");
  }
  ~TScratchFile() {
    connection.reset();
    DeleteFile(dir_ + "/m.abs");
    RemoveDir(dir_);
  }
  std::unique_ptr<TSQLFileConnection> connection;

 private:
  std::string dir_;
};

// M and V hold the same texts (repeated ones, case differences, a NULL; none that SUBSTRING
// empties, as an empty text reads as NULL from a memo only); W is a wide memo.
const char* const kFill[] = {
    "CREATE TABLE TA (K INTEGER, M MEMO, W WIDEMEMO, V VARCHAR(40))",
    "INSERT INTO TA VALUES (1, 'zeta', 'zeta', 'zeta'), (2, 'alpha', 'alpha', 'alpha'), (3, NULL, NULL, NULL), "
    "(4, 'alpha', 'alpha', 'alpha'), (5, 'Beta', 'Beta', 'Beta'), (6, 'beta', 'beta', 'beta'), "
    "(7, 'bb', 'bb', 'bb'), (8, 'zeta', 'zeta', 'zeta')",
};

// Each query with # read as M (and W), then as V: the same rows in the same order.
const char* const kQueries[] = {
    "SELECT K, SUBSTRING(# FROM 2) AS C FROM TA ORDER BY C, K",
    "SELECT K, SUBSTRING(# FROM 2) AS C FROM TA ORDER BY C DESC, K",
    "SELECT K, COALESCE(#, 'none') AS C FROM TA ORDER BY C, K",
    "SELECT K, # || 'x' AS C FROM TA ORDER BY C DESC, K DESC",
    "SELECT K, 'x' || # AS C FROM TA ORDER BY 2, 1",
    "SELECT K, CASE WHEN K > 2 THEN # ELSE 'q' END AS C FROM TA ORDER BY C, K",
    "SELECT K, UPPER(#) AS C FROM TA ORDER BY C, K",
    "SELECT TOP 3 K, COALESCE(#, 'a') AS C FROM TA ORDER BY C, K",
    "SELECT SUBSTRING(# FROM 2) AS C, COUNT(*) FROM TA GROUP BY C",
    "SELECT COALESCE(#, 'none') AS C, COUNT(*), MIN(K) FROM TA GROUP BY C ORDER BY C DESC",
    "SELECT # || 'x' AS C, COUNT(*) FROM TA GROUP BY C HAVING COUNT(*) > 1",
    "SELECT CASE WHEN K > 2 THEN # ELSE 'q' END AS C, SUM(K) FROM TA GROUP BY C ORDER BY 1",
    "SELECT UPPER(#) AS C, COUNT(*) FROM TA GROUP BY C ORDER BY C",
    "SELECT MAX(#) AS C, K - K AS Z FROM TA GROUP BY Z ORDER BY C",
};

std::string With(const char* query, const char* column) {
  std::string sql = query;
  sql.replace(sql.find('#'), 1, column);
  return sql;
}

template <class Db>
void ExpectOrderedAsText(Db& db, const char* where) {
  for (const char* sql : kFill) ASSERT_EQ(db.Run(sql), "-") << where << ": " << sql;
  for (const char* query : kQueries) {
    const std::string text = db.Run(With(query, "V"));
    EXPECT_EQ(text.rfind("error", 0), std::string::npos) << where << ": " << With(query, "V") << ": " << text;
    EXPECT_EQ(db.Run(With(query, "M")), text) << where << ": " << With(query, "M");
    EXPECT_EQ(db.Run(With(query, "W")), text) << where << ": " << With(query, "W");
  }
  // A memo column itself has no text order.
  EXPECT_EQ(db.Run("SELECT K, M FROM TA ORDER BY M"), "error 20295") << where;
  EXPECT_EQ(db.Run("SELECT M, COUNT(*) FROM TA GROUP BY M"), "error 20295") << where;
  // Ordered, the value is still shown whole, past a text column's width.
  const std::string big(6000, 'q');
  ASSERT_EQ(db.Run("INSERT INTO TA VALUES (9, 'xa" + big + "', NULL, NULL), (10, 'xb" + big + "', NULL, NULL), "
                   "(11, 'xa" + big + "', NULL, NULL)"),
            "-");
  EXPECT_EQ(db.Run("SELECT K, SUBSTRING(M FROM 2) AS C FROM TA WHERE K > 8 ORDER BY C DESC, K"),
            "10|b" + big + ";9|a" + big + ";11|a" + big)
      << where;
  EXPECT_EQ(db.Run("SELECT M || '' AS C, COUNT(*) FROM TA WHERE K > 8 GROUP BY C"),
            "xa" + big + "|2;xb" + big + "|1")
      << where;
}

TEST(MemoTexts, AreOrderedAndGroupedByTheirTextInMemory) {
  TSQLDatabase db;
  ExpectOrderedAsText(db, "memory");
}

TEST(MemoTexts, AreOrderedAndGroupedByTheirTextOnAFile) {
  TScratchFile file;
  ExpectOrderedAsText(*file.connection, "file");
}

}  // namespace

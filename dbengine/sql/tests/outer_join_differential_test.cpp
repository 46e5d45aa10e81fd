// RIGHT and FULL joins whose inputs may be empty, with the left input a table, a comma or
// cross join, or an inner join: every empty/non-empty combination on the in-memory database
// and on a database file, compared with SQLite (whose RIGHT and FULL joins mean the same).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"

namespace {

using Rows = std::vector<std::string>;

// L1, L2 (the left side's tables) and R (the right input) each empty or holding keys 1, 2, 2,
// 3 and a null key; the left input is L1 alone, L1 CROSS JOIN L2 or L1 INNER JOIN L2; RIGHT,
// FULL and LEFT JOIN R on a key of either left table. The rows of the side that is not empty
// must come once, with nulls for the other side. After a comma a JOIN takes the table before
// it (SQLite is asked with that join in parentheses): an empty L1 empties the whole list.
TEST(OuterJoins, EmptyInputsOfRightAndFullJoinsKeepTheOtherSide) {
  TSQLDatabase memory;
  TSQLScratchFile file("OUTERJOIN");
  TSQLite peer;
  struct From {
    const char *ours, *theirs;  // %s: the join kind and its right input with its ON condition
  };
  const From froms[] = {
      {"L1 x %s x.K", "L1 x %s x.K"},
      {"L1 x CROSS JOIN L2 y %s x.K", "L1 x CROSS JOIN L2 y %s x.K"},
      {"L1 x CROSS JOIN L2 y %s y.K", "L1 x CROSS JOIN L2 y %s y.K"},
      {"L1 x INNER JOIN L2 y ON y.K = x.K %s x.K", "L1 x INNER JOIN L2 y ON y.K = x.K %s x.K"},
      {"L1 x INNER JOIN L2 y ON y.K = x.K %s y.K", "L1 x INNER JOIN L2 y ON y.K = x.K %s y.K"},
      {"L1 x, L2 y %s y.K", "L1 x, (L2 y %s y.K)"},
  };
  const char* kinds[] = {"RIGHT JOIN", "FULL JOIN", "LEFT JOIN"};
  auto text = [](const char* form, const char* kind) {
    std::string out = form;
    out.replace(out.find("%s"), 2, std::string(kind) + " R ON R.K =");
    return out;
  };
  int compared = 0;
  for (int filled = 0; filled < 8; ++filled) {
    const bool l1 = filled & 1, l2 = filled & 2, r = filled & 4;
    std::string create;
    for (const auto& [name, full] : {std::pair{"L1", l1}, std::pair{"L2", l2}, std::pair{"R", r}}) {
      create += std::string("CREATE TABLE ") + name + " (K INTEGER, S VARCHAR(5)); ";
      if (full)
        create += std::string("INSERT INTO ") + name + " VALUES (1, 'a'), (2, 'b'), (2, 'c'), (3, 'd'), (null, 'e'); ";
    }
    create.resize(create.size() - 2);
    ASSERT_EQ(memory.Run(create.c_str()), "-") << memory.lastMessage;
    ASSERT_EQ(file.connection->Run(create), "-") << file.connection->message;
    peer.Exec(create);
    for (const From& from : froms)
      for (const char* kind : kinds) {
        const std::string columns = std::string("SELECT x.K, x.S, ") +
                                    (std::string(from.ours).find(" y") == std::string::npos ? "" : "y.K, y.S, ") +
                                    "R.K, R.S FROM ";
        const std::string ours = columns + text(from.ours, kind), theirs = columns + text(from.theirs, kind);
        SCOPED_TRACE(ours + "  (L1 " + (l1 ? "full" : "empty") + ", L2 " + (l2 ? "full" : "empty") + ", R " +
                     (r ? "full" : "empty") + ")");
        const Rows expected = TSQLite::Sorted(peer.Query(theirs));
        EXPECT_EQ(TSQLite::Sorted(memory.Run(ours.c_str())), expected) << "memory " << memory.lastMessage;
        EXPECT_EQ(TSQLite::Sorted(file.connection->Run(ours)), expected) << "file " << file.connection->message;
        ++compared;
      }
    const std::string drop = "DROP TABLE L1; DROP TABLE L2; DROP TABLE R";
    ASSERT_EQ(memory.Run(drop.c_str()), "-");
    ASSERT_EQ(file.connection->Run(drop), "-");
    peer.Exec(drop);
  }
  EXPECT_EQ(compared, 8 * 6 * 3);
}

}  // namespace

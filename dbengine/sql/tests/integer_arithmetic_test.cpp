// Integer arithmetic, casts and stores at the bounds of every integer type, in memory and on
// a database file: each result is the exact one in the signed type that holds both operands
// (or the wider of two of one signedness), or the integer overflow 30125 where that type
// cannot hold it, never a wrapped or reinterpreted number; in a select list and in a WHERE
// that compiles alike. LARGEINT results are asked of SQLite too, which computes in 64 bits
// and turns a result past them into a float. A text or number that an integer column or
// CAST cannot hold is refused with 30051 and nothing is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"
#include "platform/data/field.h"

namespace {

struct TIntType {
  const char* name;
  char letter;  // the columns' first letter
  bool isSigned;
  int bits;
};
const TIntType kTypes[] = {{"SHORTINT", 'H', true, 8}, {"SMALLINT", 'S', true, 16}, {"INTEGER", 'I', true, 32},
                           {"LARGEINT", 'L', true, 64}, {"BYTE", 'B', false, 8},    {"WORD", 'W', false, 16},
                           {"CARDINAL", 'C', false, 32}};

__int128 Low(const TIntType& t) { return t.isSigned ? -(static_cast<__int128>(1) << (t.bits - 1)) : 0; }
__int128 High(const TIntType& t) {
  return t.isSigned ? (static_cast<__int128>(1) << (t.bits - 1)) - 1 : (static_cast<__int128>(1) << t.bits) - 1;
}
// The column values of a type: its bounds and small numbers of either sign.
std::vector<__int128> Samples(const TIntType& t) { return {Low(t), t.isSigned ? -1 : 0, 1, High(t)}; }

// Whether a pair of types is run: every pair, but under the sanitizers (ten times slower)
// a third of them, each type still met on either side.
bool PairRuns(const TIntType& a, const TIntType& b) {
#if defined(__SANITIZE_ADDRESS__)
  return ((&a - kTypes) + 2 * (&b - kTypes)) % 3 == 0;
#else
  (void)a;
  (void)b;
  return true;
#endif
}

// The type two integer types compute in, from their ranges.
const TIntType& Holding(const TIntType& a, const TIntType& b) {
  if (a.isSigned == b.isSigned) return a.bits >= b.bits ? a : b;
  const TIntType& s = a.isSigned ? a : b;
  const TIntType& u = a.isSigned ? b : a;
  if (s.bits > u.bits) return s;
  for (const TIntType& t : kTypes)
    if (t.isSigned && t.bits == 2 * u.bits) return t;
  return s;
}

std::string Text(__int128 n) {
  if (n < 0) return "-" + Text(-n);
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return s;
}

std::string Column(const TIntType& t, std::size_t i) { return std::string(1, t.letter) + std::to_string(i); }

// The same statements on the in-memory database and on a database file.
struct TBothBackEnds {
  TSQLDatabase memory;
  TSQLScratchFile file{"INTARITH"};
  void Exec(const std::string& sql) {
    ASSERT_EQ(memory.Run(sql.c_str()), "-") << sql << ": " << memory.lastMessage;
    ASSERT_EQ(file.connection->Run(sql), "-") << sql << ": " << file.connection->message;
  }
  // The memory's answer, after checking that the file gives the same; an error of the
  // platform's kind that the engine passes on (an integer overflow) as "platform error" and
  // its message.
  std::string Run(const std::string& sql) {
    const auto guarded = [](const std::function<std::string()>& run) {
      try {
        return run();
      } catch (const Exception& e) {
        return "platform error " + std::string(e.Message);
      }
    };
    const std::string m = guarded([&] { return memory.Run(sql.c_str()); });
    EXPECT_EQ(guarded([&] { return file.connection->Run(sql); }), m) << "file: " << sql;
    return m;
  }
};

TEST(IntegerArithmetic, EveryOperatorAtTheBoundsOfEveryTypePair) {
  TBothBackEnds db;
  TSQLite peer;
  std::string create = "CREATE TABLE T (K INTEGER", insert = "INSERT INTO T VALUES (1";
  std::string peerCreate = "CREATE TABLE T (K INTEGER", peerInsert = "INSERT INTO T VALUES (1";
  for (const TIntType& t : kTypes)
    for (std::size_t i = 0; i < Samples(t).size(); ++i) {
      create += ", " + Column(t, i) + " " + t.name;
      insert += ", " + Text(Samples(t)[i]);
      if (t.bits < 64 || t.isSigned) {
        peerCreate += ", " + Column(t, i) + " INTEGER";
        peerInsert += ", " + Text(Samples(t)[i]);
      }
    }
  db.Exec(create + ")");
  db.Exec(insert + ")");
  peer.Exec(peerCreate + "); " + peerInsert + ")");
  for (const TIntType& lt : kTypes)
    for (const TIntType& rt : kTypes) {
      if (!PairRuns(lt, rt)) continue;
      // A - B is A plus the negation of B, which an unsigned B has in the signed type that
      // holds it: BYTE 0 - BYTE 1 is the SMALLINT -1.
      const TIntType& negated = rt.isSigned ? rt : Holding(rt, kTypes[0]);
      for (std::size_t i = 0; i < Samples(lt).size(); ++i)
        for (std::size_t j = 0; j < Samples(rt).size(); ++j)
          for (const char op : {'+', '-', '*', '/'}) {
            const TIntType& result = op == '-' ? Holding(lt, negated) : Holding(lt, rt);
            const __int128 l = Samples(lt)[i], r = Samples(rt)[j];
            const std::string expr = Column(lt, i) + " " + op + " " + Column(rt, j);
            std::string expected;
            if (op == '/' && r == 0) {
              expected = "error 30128";
            } else {
              const __int128 exact = op == '+' ? l + r : op == '-' ? l - r : op == '*' ? l * r : l / r;
              // The quotient a 32- or 64-bit type cannot hold is a division error.
              const char* overflow = op == '/' && result.bits >= 32 ? "error 30128" : "error 30125";
              expected = exact < Low(result) || exact > High(result) ? overflow : Text(exact);
            }
            const std::string selected = db.Run("SELECT " + expr + " FROM T");
            ASSERT_EQ(selected, expected) << expr;
            // The WHERE compiles where both columns are SMALLINT, INTEGER or LARGEINT.
            const bool failed = expected.rfind("error", 0) == 0;
            const std::string where = "SELECT K FROM T WHERE " + expr + " = " + (failed ? "0" : expected);
            ASSERT_EQ(db.Run(where), failed ? expected : "1") << where;
            if (result.bits == 64 && !(op == '/' && r == 0)) {
              const std::string peerSql = "SELECT typeof(" + expr + "), " + expr + " FROM T";
              const std::vector<std::string> theirs = peer.Query(peerSql);
              ASSERT_EQ(theirs.size(), 1u) << peerSql;
              if (theirs[0].rfind("integer|", 0) == 0)
                EXPECT_EQ(theirs[0].substr(8), TSQLite::Normal(expected)) << "SQLite: " << expr;
              else
                EXPECT_EQ(expected.rfind("error 3012", 0), 0u) << "SQLite gives " << theirs[0] << " for " << expr;
            }
          }
    }
  // A negation: a signed type's smallest value has none in it (the platform's integer
  // overflow for INTEGER and LARGEINT, the engine's for the narrower types, which would
  // wrap); an unsigned value negates in the signed type that holds it, as it does in a
  // difference. A - B is the difference, also where -B alone has no value; a negation
  // written after "+" is a value of its own.
  for (const TIntType& t : kTypes)
    for (std::size_t i = 0; i < Samples(t).size(); ++i) {
      const __int128 v = Samples(t)[i];
      const bool none = t.isSigned && v == Low(t);
      const std::string error = t.bits >= 32 ? "platform error Integer overflow" : "error 30125";
      EXPECT_EQ(db.Run("SELECT -" + Column(t, i) + " FROM T"), none ? error : Text(-v)) << t.name << " " << Text(v);
      EXPECT_EQ(db.Run("SELECT K FROM T WHERE -" + Column(t, i) + " = " + (none ? "0" : Text(-v))),
                none ? error : "1")
          << t.name << " " << Text(v);
      for (const std::string& sum : {"1 + -" + Column(t, i), "1 + (-" + Column(t, i) + ")", "1 + +-" + Column(t, i)}) {
        EXPECT_EQ(db.Run("SELECT " + sum + " FROM T"), none ? error : Text(1 - v)) << sum << " " << Text(v);
        EXPECT_EQ(db.Run("SELECT K FROM T WHERE " + sum + " = " + (none ? "0" : Text(1 - v))), none ? error : "1")
            << sum << " " << Text(v);
      }
    }
  EXPECT_EQ(db.Run("SELECT W1 - S0, 0 - S0 FROM T"), "32768|32768");
  EXPECT_EQ(db.Run("SELECT L2 - L0 FROM T"), "error 30125");
  EXPECT_EQ(db.Run("SELECT L1 - L0 FROM T"), "9223372036854775807");
  // Aggregates and literals: a SUM's argument overflows as any expression does; a literal
  // past 64 bits is no LARGEINT value.
  EXPECT_EQ(db.Run("SELECT SUM(I3 + 1) FROM T"), "error 30125");
  EXPECT_EQ(db.Run("SELECT SUM(I3) + SUM(I3) FROM T"), "4294967294");
  EXPECT_EQ(db.Run("SELECT CAST(-9223372036854775808 AS LARGEINT), CAST(9223372036854775807 AS LARGEINT) FROM T"),
            "-9223372036854775808|9223372036854775807");
  EXPECT_EQ(db.Run("SELECT CAST(-9223372036854775809 AS LARGEINT) FROM T"), "error 30051");
}

// A text or number cast or stored into an integer type: its bounds pass, one past them is
// refused with 30051, and a refused INSERT or UPDATE leaves the table as it was.
TEST(IntegerArithmetic, CastsAndStoresPastTheTypeAreRefused) {
  TBothBackEnds db;
  for (const TIntType& t : kTypes) {
    const std::string name = t.name;
    db.Exec("CREATE TABLE V (K INTEGER, X " + name + ")");
    db.Exec("INSERT INTO V VALUES (1, 1)");
    for (const __int128 v : {Low(t), High(t), Low(t) - 1, High(t) + 1}) {
      const bool fits = v >= Low(t) && v <= High(t);
      for (const std::string& literal : {Text(v), "'" + Text(v) + "'"}) {
        const std::string what = literal + " into " + name;
        EXPECT_EQ(db.Run("SELECT CAST(" + literal + " AS " + name + ") FROM V"), fits ? Text(v) : "error 30051") << what;
        EXPECT_EQ(db.Run("INSERT INTO V VALUES (2, " + literal + ")"), fits ? "-" : "error 30051") << what;
        EXPECT_EQ(db.Run("UPDATE V SET X = " + literal + " WHERE K = 1"), fits ? "-" : "error 30051") << what;
        EXPECT_EQ(db.Run("SELECT K, X FROM V ORDER BY K"), fits ? "1|" + Text(v) + ";2|" + Text(v) : "1|1") << what;
        db.Exec("DELETE FROM V WHERE K = 2");
        db.Exec("UPDATE V SET X = 1");
      }
    }
    // A number of another type: the fraction goes, the whole part must fit.
    EXPECT_EQ(db.Run("SELECT CAST(1.75 AS " + name + ") FROM V"), "1") << name;
    EXPECT_EQ(db.Run("INSERT INTO V VALUES (2, " + Text(High(t)) + ".0 + 1)"), "error 30051") << name;
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM V"), "1") << name;
    db.Exec("DROP TABLE V");
  }
}

// A key of one integer type looked up in a column of another, with an index on the column and
// without, in memory and on a file: every comparison is between the two values exactly, so
// that a key the column's type cannot hold equals none of its values and bounds it from one
// side only, never raising; as SQLite, which holds every value in 64 bits, answers. The keys
// are the column type's bounds, just inside and just past, and the key type's own bounds, as
// the key's type holds them;
// they come from an outer row (a join, a correlated lookup, an IN list of outer values, an
// IN subquery, BETWEEN bounds) and as literals, also as floating values and money.
TEST(IntegerArithmetic, KeysPastTheColumnTypeMatchExactly) {
  TBothBackEnds db;
  TSQLite peer;
  for (const TIntType& ct : kTypes)
    for (const TIntType& kt : kTypes) {
      if (!PairRuns(ct, kt)) continue;
      const std::string what = std::string(kt.name) + " keys on " + ct.name;
      auto same = [&](const std::string& sql) {
        std::string theirs;
        for (const std::string& row : peer.Query(sql)) theirs += (theirs.empty() ? "" : ";") + row;
        EXPECT_EQ(db.Run(sql), theirs) << what << ": " << sql;
      };
      db.Exec(std::string("CREATE TABLE S (X ") + ct.name + ")");
      // F and M: the key as a floating value and as money where a double holds it exactly,
      // and one key with a fraction.
      db.Exec(std::string("CREATE TABLE B (K INTEGER, Y ") + kt.name + ", F FLOAT, M MONEY)");
      peer.Exec("CREATE TABLE S (X INTEGER); CREATE TABLE B (K INTEGER, Y INTEGER, F REAL, M REAL)");
      std::string rows;
      for (const __int128 v : {Low(ct), Low(ct) + 1, static_cast<__int128>(0), High(ct) - 1, High(ct)})
        rows += (rows.empty() ? "" : ", ") + ("(" + Text(v) + ")");
      // Enough rows besides that an index is worth probing for each key.
      for (int i = 0; i < 160; ++i) rows += ", (" + std::to_string(2 + i % 40) + ")";
      db.Exec("INSERT INTO S VALUES " + rows);
      peer.Exec("INSERT INTO S VALUES " + rows);
      rows.clear();
      std::vector<__int128> keys;
      int k = 0;
      for (const __int128 v : {Low(kt), Low(ct) - 1, Low(ct), Low(ct) + 1, static_cast<__int128>(0), High(ct) - 1,
                               High(ct), High(ct) + 1, High(kt)})
        if (v >= Low(kt) && v <= High(kt) && std::find(keys.begin(), keys.end(), v) == keys.end()) {
          keys.push_back(v);
          const bool exact = v > -(static_cast<__int128>(1) << 53) && v < (static_cast<__int128>(1) << 53);
          const std::string real = exact ? Text(v) + ".0" : "NULL";
          rows += (rows.empty() ? "" : ", ") + ("(" + std::to_string(++k) + ", " + Text(v) + ", " + real + ", " + real + ")");
        }
      rows += ", (" + std::to_string(++k) + ", 2, 2.5, 2.5)";
      db.Exec("INSERT INTO B VALUES " + rows);
      peer.Exec("INSERT INTO B VALUES " + rows);
      for (const bool indexed : {true, false}) {
        if (indexed) db.Exec("CREATE INDEX SX ON S (X)");
        for (const char* op : {"=", "<", "<=", ">", ">="}) {
          same(std::string("SELECT B.K, COUNT(S.X) FROM B, S WHERE S.X ") + op + " B.Y GROUP BY B.K ORDER BY B.K");
          same(std::string("SELECT B.K, COUNT(*) FROM B JOIN S ON B.Y ") + op + " S.X GROUP BY B.K ORDER BY B.K");
          same(std::string("SELECT B.K, COUNT(S.X) FROM S, B WHERE S.X ") + op + " B.Y GROUP BY B.K ORDER BY B.K");
          same(std::string("SELECT B.K, COUNT(*) FROM S JOIN B ON B.Y ") + op + " S.X GROUP BY B.K ORDER BY B.K");
          same(std::string("SELECT K, (SELECT COUNT(*) FROM S WHERE S.X ") + op + " B.Y) FROM B ORDER BY K");
          same(std::string("SELECT K, (SELECT COUNT(*) FROM S WHERE B.Y ") + op + " S.X) FROM B ORDER BY K");
          for (const char* real : {"F", "M"}) {
            // Money holds less than a LARGEINT: that pair is no key pair here.
            if (ct.bits == 64 && real[0] == 'M') continue;
            same(std::string("SELECT B.K, COUNT(S.X) FROM S, B WHERE S.X ") + op + " B." + real +
                 " GROUP BY B.K ORDER BY B.K");
            same(std::string("SELECT B.K, COUNT(S.X) FROM B, S WHERE S.X ") + op + " B." + real +
                 " GROUP BY B.K ORDER BY B.K");
            same(std::string("SELECT K, (SELECT COUNT(*) FROM S WHERE S.X ") + op + " B." + real + ") FROM B ORDER BY K");
          }
          for (const __int128 v : keys)
            same(std::string("SELECT COUNT(*) FROM S WHERE X ") + op + " " + Text(v));
        }
        same("SELECT K, (SELECT COUNT(*) FROM S WHERE S.X BETWEEN B.Y AND " + Text(High(ct)) + ") FROM B ORDER BY K");
        same("SELECT K, (SELECT COUNT(*) FROM S WHERE S.X BETWEEN " + Text(Low(ct)) + " AND B.Y) FROM B ORDER BY K");
        same("SELECT K, (SELECT COUNT(*) FROM S WHERE S.X IN (B.Y, 0)) FROM B ORDER BY K");
        same("SELECT K, (SELECT COUNT(*) FROM S WHERE S.X IN (SELECT Y FROM B B2 WHERE B2.K = B.K)) FROM B ORDER BY K");
        same("SELECT COUNT(*) FROM S WHERE X IN (SELECT Y FROM B)");
        same("SELECT COUNT(*) FROM S WHERE X NOT IN (SELECT Y FROM B)");
        same("SELECT COUNT(*) FROM B WHERE Y IN (SELECT X FROM S)");
        same("SELECT COUNT(*) FROM S WHERE X IN (SELECT F FROM B)");
        same("SELECT COUNT(*) FROM S, B, S S2 WHERE S.X = B.F AND S2.X = S.X");
        for (const __int128 v : keys) {
          same("SELECT COUNT(*) FROM S WHERE X IN (" + Text(v) + ", 0)");
          same("SELECT COUNT(*) FROM S WHERE X BETWEEN " + Text(v) + " AND " + Text(High(ct)));
          same("SELECT COUNT(*) FROM S WHERE X BETWEEN " + Text(Low(ct)) + " AND " + Text(v));
        }
        if (indexed) db.Exec("DROP INDEX S.SX");
        if (HasFailure()) {
          ADD_FAILURE() << what << (indexed ? " with an index" : " without an index");
          return;
        }
      }
      db.Exec("DROP TABLE S");
      db.Exec("DROP TABLE B");
      peer.Exec("DROP TABLE S; DROP TABLE B");
    }
}

// COALESCE over BLOB columns gives the first BLOB that is not null, as over memos.
TEST(IntegerArithmetic, CoalesceChoosesAmongBlobs) {
  TBothBackEnds db;
  db.Exec("CREATE TABLE B (K INTEGER, P BLOB, Q BLOB, M MEMO, N MEMO)");
  db.Exec("INSERT INTO B VALUES (1, NULL, 'second', NULL, 'memo'), (2, 'first', 'other', 'm1', 'm2'), "
          "(3, NULL, NULL, NULL, NULL)");
  EXPECT_EQ(db.Run("SELECT K, COALESCE(P, Q), COALESCE(M, N) FROM B ORDER BY K"),
            "1|second|memo;2|first|m1;3|null|null");
}

// An INTEGER column holding the empty-date marker changed to DATE or TIMESTAMP: the change
// is taken (the number is the empty date), and the dataset reads the row, the value as no
// date, in memory and on a file also after it is opened again.
TEST(IntegerArithmetic, TheEmptyDateReadsAsNoValue) {
  const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-emptydate-XXXXXX").string();
    return std::string(mkdtemp(tmpl.data()));
  }();
  for (const char* target : {"DATE", "TIMESTAMP"})
    for (const bool onFile : {false, true}) {
      const std::string what = std::string(target) + (onFile ? " on a file" : " in memory");
      auto open = [&] {
        auto db = std::make_unique<TABSDatabase>(nullptr);
        db->SetDatabaseFileName(dir + "/d.abs");
        db->SetDatabaseName("EMPTYDATE");
        if (!std::filesystem::exists(dir + "/d.abs")) db->CreateDatabase();
        db->Open();
        return db;
      };
      std::unique_ptr<TABSDatabase> db = onFile ? open() : nullptr;
      auto query = [&](const std::string& sql) {
        auto q = std::make_unique<TABSQuery>(nullptr);
        q->SetDatabaseName(onFile ? "EMPTYDATE" : "MEMORY");
        q->GetSQL()->SetText(sql.c_str());
        return q;
      };
      auto rows = [&]() -> std::string {
        try {
          auto q = query("SELECT K, C FROM X ORDER BY K");
          q->Open();
          std::string out;
          for (q->First(); !q->Eof(); q->Next()) {
            TField* c = q->Fields()->Fields(1);
            out += std::to_string(q->Fields()->Fields(0)->GetAsInteger()) + "|" +
                   (c->IsNull() ? std::string("null") : c->GetAsString()) + ";";
          }
          return out;
        } catch (const Exception& e) {
          return "error: " + std::string(e.Message);
        }
      };
      query("CREATE TABLE X (K INTEGER, C INTEGER)")->ExecSQL();
      query("INSERT INTO X VALUES (1, -2147483648), (2, NULL)")->ExecSQL();
      query(std::string("ALTER TABLE X MODIFY (C ") + target + ")")->ExecSQL();
      EXPECT_EQ(rows(), "1|null;2|null;") << what;
      if (onFile) {
        db.reset();
        db = open();
        EXPECT_EQ(rows(), "1|null;2|null;") << what << " after reopening";
      }
      query("DROP TABLE X")->ExecSQL();
      db.reset();
    }
  std::filesystem::remove_all(dir);
}

}  // namespace

// A text an indexed integer column's type cannot hold is no key for its index: the rows' own
// test answers, as without the index.
TEST(IntegerArithmetic, TextKeysPastTheColumnTypeUseNoIndex) {
  TBothBackEnds db;
  db.Exec("CREATE TABLE S (X INTEGER, H SHORTINT)");
  std::string rows = "(1, 1)";
  for (int i = 2; i < 60; ++i) rows += ", (" + std::to_string(i) + ", 1)";
  db.Exec("INSERT INTO S VALUES " + rows);
  for (const bool indexed : {false, true}) {
    if (indexed) {
      db.Exec("CREATE INDEX SX ON S (X)");
      db.Exec("CREATE INDEX SH ON S (H)");
    }
    for (const char* sql : {"SELECT COUNT(*) FROM S WHERE X = '5000000000'", "SELECT COUNT(*) FROM S WHERE H = '300'",
                            "SELECT COUNT(*) FROM S WHERE H = '-129'"})
      EXPECT_EQ(db.Run(sql), "0") << sql << (indexed ? " with an index" : "");
  }
}

// A NULL among the results of COALESCE or CASE has no type of its own: the others' type is
// the result's, a BLOB's as any other's, and integers of every type meet as they do without
// it; a CASE mixing integer types at their bounds delivers each value as it is.
TEST(IntegerArithmetic, NullResultsFitEveryType) {
  TBothBackEnds db;
  db.Exec("CREATE TABLE N (K INTEGER, P BLOB, G GRAPHIC, M MEMO, D DATE, T VARCHAR(10), H SHORTINT, W WORD, "
          "L LARGEINT, C CARDINAL)");
  db.Exec("INSERT INTO N VALUES (1, 'first', NULL, 'memo', NULL, 'x', -128, 65535, -9223372036854775808, 4294967295), "
          "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  const struct {
    const char* select;
    const char* rows;
  } cases[] = {
      {"COALESCE(P, NULL), COALESCE(NULL, P), COALESCE(NULL, NULL, P)", "first|first|first;null|null|null"},
      {"COALESCE(G, NULL), COALESCE(M, NULL), COALESCE(D, NULL), COALESCE(NULL, T)", "null|memo|null|x;null|null|null|null"},
      {"CASE WHEN K = 1 THEN P ELSE NULL END, CASE WHEN K = 2 THEN NULL ELSE P END", "first|first;null|null"},
      {"CASE K WHEN 2 THEN NULL WHEN 1 THEN P END", "first;null"},
      {"COALESCE(H, NULL), COALESCE(NULL, W), COALESCE(L, NULL), COALESCE(NULL, C)",
       "-128|65535|-9223372036854775808|4294967295;null|null|null|null"},
      {"COALESCE(H, W), COALESCE(W, H), COALESCE(C, L), COALESCE(H, NULL, C), COALESCE(NULL, L, C)",
       "-128|65535|4294967295|-128|-9223372036854775808;null|null|null|null|null"},
      {"CASE WHEN K = 1 THEN W ELSE H END, CASE WHEN K = 1 THEN C WHEN K = 3 THEN NULL ELSE H END, "
       "CASE WHEN K = 1 THEN L ELSE C END",
       "65535|4294967295|-9223372036854775808;null|null|null"},
      {"CASE WHEN K = 1 THEN H ELSE W END, CASE WHEN K = 2 THEN NULL ELSE C END", "-128|4294967295;null|null"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(db.Run(std::string("SELECT ") + c.select + " FROM N ORDER BY K"), c.rows) << c.select;
}

// NULL in arithmetic is a number that is absent: the result is null, as in SQLite, in a select
// list, a WHERE and an UPDATE alike, never the other operand's digits read as text.
TEST(IntegerArithmetic, ArithmeticWithNullIsNull) {
  TBothBackEnds db;
  TSQLite peer;
  db.Exec("CREATE TABLE Z (K INTEGER, I INTEGER, D DOUBLE)");
  db.Exec("INSERT INTO Z VALUES (1, 5, 2.5)");
  peer.Exec("CREATE TABLE Z (K INTEGER, I INTEGER, D DOUBLE); INSERT INTO Z VALUES (1, 5, 2.5)");
  const char* cases[] = {
      "SELECT I + NULL, NULL + I, 1 + NULL, I - NULL, D + NULL FROM Z",
      "SELECT I * NULL, NULL * I, I / NULL, -NULL, 2 + NULL * 3 FROM Z",
      "SELECT ABS(NULL), (I + NULL) * 2 FROM Z",
      "SELECT COUNT(*) FROM Z WHERE I + NULL = 5",
      "SELECT COUNT(*) FROM Z WHERE I + NULL IS NULL",
      "SELECT 'a' || NULL, NULL || 'a', COALESCE(NULL, I) FROM Z",
  };
  for (const char* sql : cases) {
    const TSQLite::Rows expected = peer.Query(sql);
    ASSERT_EQ(expected.size(), 1u) << sql;
    std::string want = expected[0];
    // Joining text with NULL keeps the text here, where SQLite gives null.
    if (std::string(sql).find("||") != std::string::npos) want = "a|a|5";
    EXPECT_EQ(db.Run(sql), want) << sql << "\n" << db.memory.lastMessage;
  }
  db.Exec("UPDATE Z SET I = I + NULL");
  EXPECT_EQ(db.Run("SELECT I FROM Z"), "null");
  // A null argument reaches the function, which cannot read it as a number.
  EXPECT_EQ(db.Run("SELECT COS(NULL) FROM Z"), "error 30016");
}

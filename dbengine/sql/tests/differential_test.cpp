// Random expressions over a fixed row set, evaluated by Vorlix and by SQLite and compared
// value by value. The generator only builds what both dialects mean alike; the deliberate
// differences it steers around:
//  1. A comparison is never NULL here (strict comparisons with a NULL operand are false,
//     a field against NULL or text compares NULLs as values); SQLite gives NULL. Conditions
//     therefore compare only non-null operands, and test nulls with IS [NOT] NULL.
//  2. '||' skips a NULL operand here ('a' || NULL is 'a'); SQLite gives NULL. Only non-null
//     texts are concatenated.
//  3. The engine holds no empty text: an empty result reads as NULL. '' and NULL are taken
//     as equal for text results.
//  4. Text compares by the pinned Chinese collation here (lower case before upper case),
//     by bytes in SQLite; compared texts are lower-case letters only.
//  5. INTEGER sums wrap at 32 bits here and products past them are refused, SQLite computes
//     in 64; magnitudes stay small.
//  6. LIKE is case-sensitive here; SQLite runs with case_sensitive_like.
//  7. Integer division by zero raises here, SQLite gives NULL; divisors are non-zero
//     constants. ROUND rounds half to even here, half away from zero in SQLite: not generated.
//  8. A simple CASE matches a NULL input to a NULL WHEN here; inputs are never NULL.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dbengine/sql/tests/expr_test_support.h"

namespace {

// I, J INTEGER and S, T text never null; N INTEGER, E text and D DOUBLE sometimes null.
struct SampleRow {
  int I, J;
  const char* S;
  const char* T;
  std::optional<int> N;
  const char* E;
  std::optional<double> D;
};

const SampleRow kRows[] = {
    {0, 1, "abc", "abd", std::nullopt, nullptr, 0.5},
    {1, -3, "b", "ab", 7, "x", std::nullopt},
    {-7, 2, "abcdef", "abcdef", -2, "yz", -1.25},
    {12, 9, "zz", "a", 0, nullptr, 3.0},
    {999, -1, "cab", "cabbage", std::nullopt, "q", 2.75},
    {-250, 5, "xyz", "xy", 45, nullptr, std::nullopt},
    {33, 0, "aaa", "aab", 3, "aaa", -0.5},
    {5, 4, "hello", "help", -9, "e", 10.0},
};

using Pair = std::pair<std::string, std::string>;  // (ours, SQLite)

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Pair Same(const std::string& s) { return {s, s}; }
  Pair Wrap(const char* open, const Pair& a, const char* close) {
    return {open + a.first + close, open + a.second + close};
  }
  Pair Join(const Pair& a, const char* op, const Pair& b) {
    return {"(" + a.first + " " + op + " " + b.first + ")", "(" + a.second + " " + op + " " + b.second + ")"};
  }

  // A number; nullable allows N and D.
  Pair Num(int depth, bool nullable) {
    if (depth <= 0 || Pick(3) == 0) {
      switch (Pick(nullable ? 6 : 4)) {
        case 0: return Same("I");
        case 1: return Same("J");
        case 2: return Same(std::to_string(Pick(100)));
        case 3: return Same(std::to_string(Pick(40) - 20) + ".25");
        case 4: return Same("N");
        default: return Same("D");
      }
    }
    switch (Pick(11)) {
      case 0: return Join(Num(depth - 1, nullable), "+", Num(depth - 1, nullable));
      case 1: return Join(Num(depth - 1, nullable), "-", Num(depth - 1, nullable));
      case 2: return Join(Num(depth - 1, nullable), "*", Same(std::to_string(Pick(10))));
      case 3: return Join(Num(depth - 1, nullable), "/", Same(std::to_string(Pick(9) + 1)));
      case 4: return Wrap("-(", Num(depth - 1, nullable), ")");
      case 5: return Wrap("ABS(", Num(depth - 1, nullable), ")");
      case 6: {
        const Pair a = Num(depth - 1, true), b = Num(depth - 1, nullable);
        return {"COALESCE(" + a.first + ", " + b.first + ")", "COALESCE(" + a.second + ", " + b.second + ")"};
      }
      case 7: {
        const Pair c = Cond(depth - 1), a = Num(depth - 1, nullable), b = Num(depth - 1, nullable);
        return {"CASE WHEN " + c.first + " THEN " + a.first + " ELSE " + b.first + " END",
                "CASE WHEN " + c.second + " THEN " + a.second + " ELSE " + b.second + " END"};
      }
      case 8: {
        const Pair a = Num(depth - 1, nullable), b = Num(depth - 1, nullable);
        const std::string k = std::to_string(Pick(10));
        return {"CASE J WHEN " + k + " THEN " + a.first + " ELSE " + b.first + " END",
                "CASE J WHEN " + k + " THEN " + a.second + " ELSE " + b.second + " END"};
      }
      case 9: return Wrap("LENGTH(", Text(depth - 1, false), ")");
      default: return Wrap("(", Num(depth - 1, nullable), ")");
    }
  }

  // A non-null text; lower keeps it lower-case letters only (for comparisons).
  Pair Text(int depth, bool lower) {
    if (depth <= 0 || Pick(3) == 0) {
      static const char* const literals[] = {"'a'", "'ab'", "'abc'", "'zz'", "'hello'", "'cab'"};
      switch (Pick(4)) {
        case 0: return Same("S");
        case 1: return Same("T");
        case 2: return Same(literals[Pick(6)]);
        default: return Same("COALESCE(E, 'x')");
      }
    }
    switch (Pick(lower ? 4 : 8)) {
      case 0: return Join(Text(depth - 1, lower), "||", Text(depth - 1, lower));
      case 1: {
        const Pair s = Text(depth - 1, lower);
        const std::string a = std::to_string(Pick(6) + 1), b = std::to_string(Pick(7));
        return {"SUBSTRING(" + s.first + " FROM " + a + " FOR " + b + ")", "substr(" + s.second + ", " + a + ", " + b + ")"};
      }
      case 2: return Wrap("LOWER(", Text(depth - 1, lower), ")");
      case 3: {
        const Pair c = Cond(depth - 1), a = Text(depth - 1, lower), b = Text(depth - 1, lower);
        return {"CASE WHEN " + c.first + " THEN " + a.first + " ELSE " + b.first + " END",
                "CASE WHEN " + c.second + " THEN " + a.second + " ELSE " + b.second + " END"};
      }
      case 4: return Wrap("UPPER(", Text(depth - 1, lower), ")");
      case 5: return Wrap("TRIM('  ' || ", Text(depth - 1, lower), " || ' ')");
      case 6: return Wrap("LTRIM('  ' || ", Text(depth - 1, lower), ")");
      default: return Wrap("RTRIM(", Text(depth - 1, lower), " || '   ')");
    }
  }

  Pair Cond(int depth) {
    static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
    if (depth <= 0 || Pick(3) == 0) {
      switch (Pick(7)) {
        case 0: return Join(Num(1, false), ops[Pick(6)], Num(1, false));
        case 1: return Join(Text(1, true), ops[Pick(6)], Text(1, true));
        case 2: {
          static const char* const patterns[] = {"'%a%'", "'a%'", "'%c'", "'_b%'", "'a_c'", "'%'", "'%b_'"};
          const Pair s = Text(1, true);
          const std::string p = patterns[Pick(7)];
          return {"(" + s.first + " LIKE " + p + ")", "(" + s.second + " LIKE " + p + ")"};
        }
        case 3: return Same(Pick(2) ? "(N IS NULL)" : "(E IS NOT NULL)");
        case 4: {
          const Pair v = Num(1, false), a = Num(0, false), b = Num(0, false);
          return {"(" + v.first + " BETWEEN " + a.first + " AND " + b.first + ")",
                  "(" + v.second + " BETWEEN " + a.second + " AND " + b.second + ")"};
        }
        case 5: {
          const Pair v = Num(1, false);
          const std::string list = "(" + std::to_string(Pick(10)) + ", " + std::to_string(Pick(10)) + ", -7)";
          return {"(" + v.first + " IN " + list + ")", "(" + v.second + " IN " + list + ")"};
        }
        default: return Same(Pick(2) ? "(D IS NULL)" : "(I > J)");
      }
    }
    switch (Pick(3)) {
      case 0: return Join(Cond(depth - 1), "AND", Cond(depth - 1));
      case 1: return Join(Cond(depth - 1), "OR", Cond(depth - 1));
      default: return Wrap("(NOT ", Cond(depth - 1), ")");
    }
  }

 private:
  std::mt19937 rng_;
};

class Differential : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    Exec("PRAGMA case_sensitive_like = ON; CREATE TABLE t (id INTEGER, I INTEGER, J INTEGER, S TEXT, T TEXT, "
         "N INTEGER, E TEXT, D REAL)");
    int id = 0;
    for (const SampleRow& r : kRows) {
      auto text = [](const char* s) { return s ? "'" + std::string(s) + "'" : std::string("NULL"); };
      Exec("INSERT INTO t VALUES (" + std::to_string(id++) + ", " + std::to_string(r.I) + ", " + std::to_string(r.J) +
           ", " + text(r.S) + ", " + text(r.T) + ", " + (r.N ? std::to_string(*r.N) : "NULL") + ", " + text(r.E) +
           ", " + (r.D ? std::to_string(*r.D) : "NULL") + ")");
    }
  }
  void TearDown() override { sqlite3_close(db_); }

  void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  // Loads row i into the cursor.
  void Load(TRowCursor& c, const SampleRow& r) {
    c.SetInt(0, r.I);
    c.SetInt(1, r.J);
    c.SetText(2, r.S);
    c.SetText(3, r.T);
    if (r.N) c.SetInt(4, *r.N);
    else c.SetNull(4);
    if (r.E) c.SetText(5, r.E);
    else c.SetNull(5);
    if (r.D) c.SetDouble(6, *r.D);
    else c.SetNull(6);
  }

  // SQLite's values of an expression (or 0/1 for a condition in WHERE), one per row, as
  // texts: "null", a number with 9 significant digits, or the text.
  std::vector<std::string> Theirs(const std::string& expr) {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT " + expr + " FROM t ORDER BY id";
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(db_);
    while (sqlite3_step(s) == SQLITE_ROW) {
      switch (sqlite3_column_type(s, 0)) {
        case SQLITE_NULL: out.push_back("null"); break;
        case SQLITE_TEXT: {
          const std::string t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
          out.push_back(t.empty() ? "null" : "'" + t + "'");
          break;
        }
        default: out.push_back(Number(sqlite3_column_double(s, 0)));
      }
    }
    sqlite3_finalize(s);
    return out;
  }

  static std::string Number(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", d == 0 ? 0.0 : d);
    return buf;
  }

  std::vector<std::string> Ours(const std::string& expr, bool condition) {
    TRowCursor c({{"I", atInteger, 0}, {"J", atInteger, 0}, {"S", atString, 20}, {"T", atString, 20},
                  {"N", atInteger, 0}, {"E", atString, 20}, {"D", atFloat, 0}});
    std::vector<std::string> out;
    TABSExpression e;
    if (condition) {
      e.ParseFilter(&c, expr, false, false);
    } else {
      TABSLexer lexer(expr, false, nullptr);
      lexer.NextCommand();
      e.Cursor = &c;
      e.ParseValue(nullptr, &lexer);
      EXPECT_EQ(lexer.GetPosition(), lexer.GetTokenCount()) << "not all read: " << expr;
    }
    for (const SampleRow& r : kRows) {
      Load(c, r);
      const TABSVariant* v = e.Evaluate(!condition);
      if (v->IsNull()) out.push_back("null");
      else if (v->GetDataType() == btLogical) out.push_back(v->GetAsBoolean() ? "1" : "0");
      else if (v->IsString()) out.push_back(v->GetAsString().empty() ? "null" : "'" + v->GetAsString() + "'");
      else out.push_back(Number(v->GetAsDouble()));
    }
    return out;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(Differential, RandomExpressions) {
  Generator gen(20240601);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    const int kind = i % 3;
    const Pair p = kind == 0 ? gen.Num(3, true) : kind == 1 ? gen.Text(3, false) : gen.Cond(3);
    // A condition is compared as WHERE reads it: SQLite's NULL counts as false.
    const std::string theirsExpr = kind == 2 ? "COALESCE((" + p.second + "), 0)" : p.second;
    const std::vector<std::string> theirs = Theirs(theirsExpr);
    std::vector<std::string> ours;
    try {
      ours = Ours(p.first, kind == 2);
    } catch (const EABSException& e) {
      ADD_FAILURE() << p.first << ": " << e.Message;
      continue;
    }
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t r = 0; r < ours.size(); ++r)
      EXPECT_EQ(ours[r], theirs[r]) << "row " << r << ": " << p.first << "  /  " << p.second;
    ++compared;
  }
  EXPECT_EQ(compared, 3000);
}

}  // namespace

// A condition's compiled test answers every row as its general evaluation does: random
// conditions over a row of a field of every type (nulls, the ends of each range, floats
// that overflow, zero divisors), compared row by row with the general evaluation's value,
// or with the error it raises.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <random>
#include <string>

#include "dbengine/sql/compiled_condition.h"
#include "dbengine/sql/tests/expr_test_support.h"

namespace {

// The compiled kinds first (SI .. B), then the types that stay general.
const TRowCursor::Field kFields[] = {
    {"SI", atSmallInt, 0},  {"I", atInteger, 0},   {"J", atInteger, 0},   {"L", atLargeInt, 0},
    {"F", atFloat, 0},      {"G", atFloat, 0},     {"B", atLogical, 0},   {"S", atString, 20},
    {"SH", atShortInt, 0},  {"BY", atByte, 0},     {"W", atWord, 0},      {"C", atCardinal, 0},
    {"AI", atAutoInc, 0},   {"SG", atSingle, 0},   {"CU", atCurrency, 0}, {"DT", atDate, 0},
    {"TM", atTime, 0},      {"TS", atDateTime, 0}, {"WS", atWideString, 10},
};
constexpr int kNumericFields = 7;  // SI .. G
constexpr int kFieldCount = static_cast<int>(sizeof kFields / sizeof kFields[0]);

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string Number(int depth) {
    if (depth <= 0 || Pick(3) == 0) {
      switch (Pick(4)) {
        case 0:
        case 1: return kFields[Pick(kNumericFields)].Name;
        case 2: {
          static const char* const constants[] = {"0",     "1",          "2",          "7",     "32767",
                                                  "40000", "2147483647", "4000000000", "1.5",   "0.0",
                                                  "2.25",  "1000000",    "NULL",       "65536", "9223372036854775807"};
          return constants[Pick(15)];
        }
        default: {
          // A field that stays general in arithmetic.
          static const char* const general[] = {"SH", "BY", "W", "C", "AI", "SG", "CU"};
          return general[Pick(7)];
        }
      }
    }
    switch (Pick(6)) {
      case 0: return "(" + Number(depth - 1) + " + " + Number(depth - 1) + ")";
      case 1: return "(" + Number(depth - 1) + " - " + Number(depth - 1) + ")";
      case 2: return "(" + Number(depth - 1) + " * " + Number(depth - 1) + ")";
      case 3: return "(" + Number(depth - 1) + " / " + Number(depth - 1) + ")";
      case 4: return "-(" + Number(depth - 1) + ")";
      default: return "(" + Number(depth - 1) + " + " + Number(depth - 1) + " + " + Number(depth - 1) + ")";
    }
  }

  std::string Condition(int depth) {
    static const char* const comparisons[] = {"=", "<>", ">", "<", ">=", "<="};
    if (depth <= 0 || Pick(3) == 0) {
      switch (Pick(10)) {
        case 0:
        case 1:
        case 2: return Number(depth) + " " + comparisons[Pick(6)] + " " + Number(depth);
        case 3: return Number(depth) + (Pick(2) ? " NOT" : "") + " BETWEEN " + Number(0) + " AND " + Number(0);
        case 4: return Number(depth) + (Pick(2) ? " IS NULL" : " IS NOT NULL");
        case 5: return Pick(2) ? "B = TRUE" : "B <> FALSE";
        case 6: return std::string("S LIKE '") + (Pick(2) ? "%" : "") + "ab" + (Pick(2) ? "%'" : "'");
        case 7: return std::string(Pick(2) ? "DT" : "TM") + " IS NULL";
        case 8: {
          std::string list = Number(0);
          for (int i = Pick(3); i >= 0; --i) list += ", " + Number(0);
          return Number(depth) + (Pick(2) ? " NOT" : "") + " IN (" + list + ")";
        }
        default: return kFields[Pick(kFieldCount - 1)].Name + std::string(" ") + comparisons[Pick(6)] + " " +
                        kFields[Pick(kNumericFields)].Name;
      }
    }
    switch (Pick(3)) {
      case 0: return "(" + Condition(depth - 1) + " AND " + Condition(depth - 1) + ")";
      case 1: return "(" + Condition(depth - 1) + " OR " + Condition(depth - 1) + ")";
      default: return "NOT (" + Condition(depth - 1) + ")";
    }
  }

  // Field i set at random: null, an end of its range or a value near zero.
  void Fill(TRowCursor& row, int i) {
    if (Pick(5) == 0) {
      row.SetNull(i);
      return;
    }
    const TABSAdvancedDataType t = kFields[i].Type;
    try {
      switch (t) {
        case atSmallInt: {
          static const Int64 v[] = {SHRT_MIN, -1, 0, 1, 2, 7, 40, SHRT_MAX};
          row.SetInt(i, v[Pick(8)]);
          break;
        }
        case atInteger:
        case atAutoInc: {
          static const Int64 v[] = {INT_MIN, INT_MIN + 1, -7, -1, 0, 1, 2, 7, 32767, 40000, INT_MAX};
          row.SetInt(i, v[Pick(11)]);
          break;
        }
        case atLargeInt: {
          static const Int64 v[] = {LLONG_MIN, -4000000000LL, -1, 0, 1, 7, 4000000000LL, LLONG_MAX};
          row.SetInt(i, v[Pick(8)]);
          break;
        }
        case atFloat:
        case atSingle:
        case atCurrency: {
          static const Double v[] = {-DBL_MAX, -1.5, -0.0, 0.0, 0.5, 1.5, 2.25, 7.0, 1e300, DBL_MAX};
          Double d = v[Pick(10)];
          if (t != atFloat && (d > 1e9 || d < -1e9)) d = 3.0;
          row.SetDouble(i, d);
          break;
        }
        case atLogical: {
          TABSVariant v(btLogical);
          v.SetAsBoolean(Pick(2) != 0);
          row.Set(i, v);
          break;
        }
        case atString: {
          static const char* const v[] = {"ab", "xaby", "ba", "abc", "z"};
          row.SetText(i, v[Pick(5)]);
          break;
        }
        case atWideString: row.SetWide(i, u"ab"); break;
        case atDate:
        case atTime:
        case atDateTime: {
          TABSVariant v(btInteger);
          v.SetAsInteger(Pick(3));
          v.CastTo(t == atDate ? btDate : t == atTime ? btTime : btDateTime);
          row.Set(i, v);
          break;
        }
        default: row.SetInt(i, Pick(200)); break;
      }
    } catch (const std::exception&) {
      row.SetNull(i);
    }
  }

 private:
  std::mt19937 rng_;
};

// The answer as text: "T", "F" or the error raised.
template <class F>
std::string Outcome(F&& evaluate) {
  try {
    return evaluate() ? "T" : "F";
  } catch (const EABSException& e) {
    return "error " + std::to_string(e.NativeError) + " " + e.Message;
  } catch (const Exception& e) {
    return "error " + e.Message;
  }
}

TEST(CompiledConditionTest, AnswersEveryRowAsTheGeneralEvaluation) {
  TRowCursor row({kFields[0], kFields[1], kFields[2], kFields[3], kFields[4], kFields[5], kFields[6], kFields[7],
                  kFields[8], kFields[9], kFields[10], kFields[11], kFields[12], kFields[13], kFields[14],
                  kFields[15], kFields[16], kFields[17], kFields[18]});
  // The ends of the ranges and the faults, certain to be met; then random conditions.
  const char* const edges[] = {
      "I / -1 > 0",  "L / -1 > 0",  "SI / -1 > 0", "-(I) > 0",      "-(L) < 0",         "-(SI) < 0",
      "I * 2 > I",   "SI * SI > 0", "L * L > 0",   "F * F > 1",     "F + F > F",        "F / 0 > 1",
      "I / 0 > 1",   "G / F > 1",   "F - G = 0",   "I + L > 0",     "SI + I < 0",       "I * 1.5 > 2",
      "F / I > 0",   "SI / 2 = 0",  "I / J >= 1",  "L / I < 0",     "F * 0.0 = 0.0",    "-(F) < 0",
      "B",           "NOT B",       "I BETWEEN SI AND L", "F BETWEEN I AND G", "I + NULL IS NULL",
      "I IN (1, 7, 40000)", "SI NOT IN (0, 7)", "L IN (I, J, SI)", "I IN (1, NULL)", "I NOT IN (NULL, 2)",
      "I IN (1.5, 2)", "SI IN (I / J, 7)", "L NOT IN (L + 1, 4000000000)", "NOT (I IN (SI, J))",
  };
  Generator gen(20261212);
  int compiled = 0, rows = 0;
  for (int n = 0; n < 3000 + static_cast<int>(std::size(edges)) * 20; ++n) {
    const std::string text = n < static_cast<int>(std::size(edges)) * 20 ? edges[n / 20] : gen.Condition(1 + gen.Pick(3));
    TABSExpression e;
    try {
      e.ParseFilter(&row, text, false, false);
    } catch (const Exception&) {
      continue;
    }
    if (TABSCompiledCondition::Compile(e.Root)) ++compiled;
    for (int r = 0; r < 12; ++r) {
      for (int i = 0; i < kFieldCount; ++i) {
        SetBufferBit(false, i, row.CurrentRecord);
        gen.Fill(row, i);
      }
      const std::string fast = Outcome([&] { return e.EvaluateBoolean(); });
      const std::string general = Outcome([&] { return e.Evaluate(false)->GetAsBoolean(); });
      ASSERT_EQ(fast, general) << text;
      ++rows;
    }
  }
  // The generated conditions reach the compiled test, not only the general evaluation.
  EXPECT_GT(compiled, 1000);
  EXPECT_GT(rows, 10000);
}

// The compiled test follows the tree and its binding: an operand taken out, a record bound
// in place of another and a field bound anew to a field of another type.
TEST(CompiledConditionTest, FollowsChangesOfTheTree) {
  TRowCursor first({{"A", atInteger, 0}, {"B", atInteger, 0}});
  TRowCursor second({{"A", atFloat, 0}, {"B", atInteger, 0}});
  first.SetInt(0, 5);
  first.SetInt(1, 1);
  second.SetDouble(0, 0.5);
  second.SetInt(1, 1);
  TABSExpression e;
  e.ParseFilter(&first, "A > 4 AND B > 3", false, false);
  EXPECT_FALSE(e.EvaluateBoolean());
  TABSExprNode* taken = e.Root->Operand(1);
  e.Root->ExtractOperand(taken);
  delete taken;
  EXPECT_TRUE(e.EvaluateBoolean());
  Byte* other = first.AllocRecordBuffer();
  first.InitRecordBuffer(other, false);
  e.BindRecordBuffer(other, false);
  EXPECT_FALSE(e.EvaluateBoolean());  // A is null there
  first.FreeRecordBuffer(other);
  e.BindCursor(&second, nullptr, nullptr);
  EXPECT_FALSE(e.EvaluateBoolean());  // 0.5 > 4
  second.SetDouble(0, 4.5);
  EXPECT_TRUE(e.EvaluateBoolean());
}

}  // namespace

// The column filter parser: operators, operands, junctions, conversions by the column's
// kind and the exact error texts.
#include "grid/editors/filter_expression.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/settings.h"

namespace {

// A value as text: strings as they are, arrays as "[a|b]", Null as "null".
std::string Show(const Variant& v) {
  if (VarIsNull(v)) return "null";
  if (VarIsArray(v)) {
    std::string s = "[";
    for (Integer i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) s += (i ? "|" : "") + Show(v[i]);
    return s + "]";
  }
  return v.AsString();
}

struct Parsed {
  bool result;
  int first;
  std::string firstValue;
  int junction;
  int second;
  std::string secondValue;
};

class FilterParserTest : public ::testing::Test {
 protected:
  void TearDown() override { DecimalSeparator = '.'; }
  static Parsed Parse(const char* text, Byte kind) {
    TSTFilterExpressionEh e;
    e.ValueKind = kind;
    const bool r = ParseColumnFilterText(text, e);
    return {r, e.FirstOperator, Show(e.FirstOperand), e.Conjunction, e.SecondOperator, Show(e.SecondOperand)};
  }
};

TEST_F(FilterParserTest, TermsAndJunctions) {
  struct Case {
    const char* text;
    Byte kind;
    Parsed expected;
  };
  const Case cases[] = {
      {"abc", fvkText, {false, 7, "abc", 0, 0, "null"}},
      {"a,b", fvkText, {false, 9, "[a|b]", 0, 0, "null"}},
      {"= abc", fvkText, {false, 1, "abc", 0, 0, "null"}},
      {"abc", fvkOther, {false, 1, "abc", 0, 0, "null"}},
      {"> 5", fvkNumber, {false, 3, "5", 0, 0, "null"}},
      {"1,2", fvkNumber, {false, 9, "[1|2]", 0, 0, "null"}},
      {"= NULL", fvkText, {false, 11, "null", 0, 0, "null"}},
      {"<> null", fvkText, {false, 12, "null", 0, 0, "null"}},
      {"NOT LIKE x", fvkText, {false, 8, "x", 0, 0, "null"}},
      {"!~x", fvkText, {false, 8, "x", 0, 0, "null"}},
      {"!~ x", fvkText, {false, 8, "x", 0, 0, "null"}},
      {"NOT IN (1, 2)", fvkText, {false, 10, "[1| 2]", 0, 0, "null"}},
      {"'a b' OR 'c'", fvkText, {true, 7, "a b", 14, 7, "c"}},
      {"two words", fvkText, {false, 7, "two words", 0, 0, "null"}},
      {"5 AND", fvkOther, {false, 1, "5", 13, 0, "null"}},
      {"5 AND (", fvkOther, {false, 1, "5", 13, 0, "null"}},
      {"> 1 AND < 9", fvkNumber, {true, 3, "1", 13, 4, "9"}},
      {"> 1", fvkNumber, {false, 3, "1", 0, 0, "null"}},
      {"LIKE abc OR = xyz", fvkText, {true, 7, "abc", 14, 1, "xyz"}},
      {"a | b", fvkText, {true, 7, "a", 14, 7, "b"}},
      {"<= now", fvkDateTime, {false, 6, "now", 0, 0, "null"}},
      {"NOW", fvkDateTime, {false, 1, "NOW", 0, 0, "null"}},
      {"a,", fvkText, {false, 9, "[a|null]", 0, 0, "null"}},
      {"   ", fvkText, {false, 0, "null", 0, 0, "null"}},
      {"IN ('x','y') & >= 'b'", fvkText, {true, 9, "[x|y]", 13, 5, "b"}},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text, c.kind);
    EXPECT_EQ(p.result, c.expected.result) << c.text;
    EXPECT_EQ(p.first, c.expected.first) << c.text;
    EXPECT_EQ(p.firstValue, c.expected.firstValue) << c.text;
    EXPECT_EQ(p.junction, c.expected.junction) << c.text;
    EXPECT_EQ(p.second, c.expected.second) << c.text;
    EXPECT_EQ(p.secondValue, c.expected.secondValue) << c.text;
  }
}

// A value ends only before an operator. NOT (or "!") is one only when LIKE, IN or NULL
// follows it; otherwise it and what follows belong to the value.
TEST_F(FilterParserTest, ANotThatNegatesNothingStaysInTheValue) {
  struct Case {
    const char* text;
    Byte kind;
    Parsed expected;    // when error is null
    const char* error;  // the message, or "convert" for a conversion error
  };
  const Case cases[] = {
      {"a NOT b", fvkText, {false, 7, "a NOT b", 0, 0, "null"}, nullptr},
      {"a ! b", fvkText, {false, 7, "a ! b", 0, 0, "null"}, nullptr},
      {"a !b", fvkText, {false, 7, "a !b", 0, 0, "null"}, nullptr},
      {"a NOT", fvkText, {false, 7, "a NOT", 0, 0, "null"}, nullptr},
      {"a NOT b OR c", fvkText, {true, 7, "a NOT b", 14, 7, "c"}, nullptr},
      {"x OR a ! b", fvkText, {true, 7, "x", 14, 7, "a ! b"}, nullptr},
      {"= a NOT b", fvkOther, {false, 1, "a NOT b", 0, 0, "null"}, nullptr},
      {"a NOT b,c", fvkText, {false, 9, "[a NOT b|c]", 0, 0, "null"}, nullptr},
      {"5 NOT 6", fvkNumber, {}, "convert"},
      {"a NOT LIKE b", fvkText, {}, "Unexpected AND or OR: a NOT LIKE b"},
      {"a !~ b", fvkText, {}, "Unexpected AND or OR: a !~ b"},
      {"a NOT NULL", fvkText, {}, "Unexpected AND or OR: a NOT NULL"},
      {"a NOT IN (b)", fvkText, {}, "Unexpected AND or OR: a NOT IN (b)"},
      {"a ! IN b", fvkText, {}, "'(' expected: a ! IN b"},
      {"a NOT NOT LIKE b", fvkText, {}, "Unexpected AND or OR: a NOT NOT LIKE b"},
      {"a != b", fvkText, {}, "Unexpected AND or OR: a != b"},
  };
  for (const Case& c : cases) {
    if (c.error == nullptr) {
      const Parsed p = Parse(c.text, c.kind);
      EXPECT_EQ(p.result, c.expected.result) << c.text;
      EXPECT_EQ(p.first, c.expected.first) << c.text;
      EXPECT_EQ(p.firstValue, c.expected.firstValue) << c.text;
      EXPECT_EQ(p.junction, c.expected.junction) << c.text;
      EXPECT_EQ(p.second, c.expected.second) << c.text;
      EXPECT_EQ(p.secondValue, c.expected.secondValue) << c.text;
      continue;
    }
    TSTFilterExpressionEh e;
    e.ValueKind = c.kind;
    if (std::string(c.error) == "convert") {
      EXPECT_THROW(ParseColumnFilterText(c.text, e), EConvertError) << c.text;
      continue;
    }
    try {
      ParseColumnFilterText(c.text, e);
      ADD_FAILURE() << c.text;
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message, c.error);
    }
  }
}

TEST_F(FilterParserTest, NumbersBecomeDoublesAndACommaDecimalSeparatorEndsListMode) {
  TSTFilterExpressionEh e;
  e.ValueKind = fvkNumber;
  ParseColumnFilterText("> 5", e);
  EXPECT_EQ(e.FirstOperand.VarType(), varDouble);
  EXPECT_EQ(e.FirstOperand.AsDouble(), 5.0);
  DecimalSeparator = ',';
  ParseColumnFilterText("1,2", e);
  EXPECT_EQ(e.FirstOperator, foEqual);
  EXPECT_DOUBLE_EQ(e.FirstOperand.AsDouble(), 1.2);
  EXPECT_THROW(ParseColumnFilterText("= x", e), EConvertError);
}

TEST_F(FilterParserTest, SyntaxErrorsNameTheWholeText) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"> NULL", "Unexpected expression before Null: > NULL"},
      {"NOT NULL", "Unexpected expression after operator: NOT NULL"},
      {"IN 1,2", "'(' expected: IN 1,2"},
      {"IN (1,2", "')' expected: IN (1,2"},
      {"'abc", "Quote is absent: 'abc"},
      {"abc =x", "Unexpected AND or OR: abc =x"},
      {"5 AND ( 6", "Incorrect expression: 5 AND ( 6"},
      {"(", "Error in expression: ("},
      {"  AND 5 ", "Unexpected AND or OR: AND 5"},
      {"OR x", "Unexpected AND or OR: OR x"},
      {"5 AND OR 6", "Unexpected AND or OR: 5 AND OR 6"},
  };
  for (const Case& c : cases) {
    TSTFilterExpressionEh e;
    e.ValueKind = fvkText;
    try {
      ParseColumnFilterText(c.text, e);
      ADD_FAILURE() << c.text;
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message, c.message);
    }
  }
}

}  // namespace

namespace {

// The filter row writes operators back by these texts, indexed by the operator codes.
TEST(FilterOperatorTextsTest, TextsByCode) {
  const char* const expected[16] = {"", "=", "<>", ">", "<", ">=", "<=", "~", "!~", "In", "!In", "Null", "Null", "AND",
                                    "OR", ""};
  for (int code = 0; code < 16; ++code) EXPECT_STREQ(FilterOperatorTexts[code], expected[code]) << code;
}

}  // namespace

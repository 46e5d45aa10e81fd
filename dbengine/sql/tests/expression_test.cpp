#include "dbengine/sql/expression.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/expr_function_nodes.h"
#include "dbengine/sql/tests/expr_test_support.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sql_test_support.h"

namespace {

TEST(Expression, Values) {
  TSampleRow row;
  const ExprCase cases[] = {
      // literals and promotions
      {"2147483646", "i:2147483646"},
      {"2147483647", "l:2147483647"},
      {"-2147483647", "l:-2147483647"},
      {"-2147483646", "i:-2147483646"},
      {"999999999999999999", "l:999999999999999999"},
      {"9223372036854775807", "l:9223372036854775807"},
      {"0000000000000000000042", "i:42"},
      {"1.5", "f:1.5"},
      {"'it''s'", "s:it's"},
      {"NULL", "null"},
      {"TRUE", "b:true"},
      // arithmetic: precedence, signs, types
      {"1 + 2 * 3", "i:7"},
      {"10 - 2 - 3", "i:5"},
      {"8 / 2 / 2", "i:2"},
      {"-I", "i:-5"},
      {"+I", "i:5"},
      {"I * D", "f:12.5"},
      {"I + L", "l:3000000005"},
      {"7 / 2", "i:3"},
      {"1 / 0", "error 30128"},
      {"I + N", "null"},
      {"I + NULL", "null"},
      {"NULL + I", "null"},
      {"I * NULL", "null"},
      {"I - NULL", "null"},
      {"ABS(NULL)", "null"},
      {"COS(NULL)", "error 30016"},
      {"(1 + 2) * 3", "i:9"},
      {"1 - -2", "i:3"},
      {"- - 2 * 3", "i:6"},
      // fields
      {"S", "s:abc"},
      {"G", "s:张三"},
      {"N", "null"},
      {"W", "w:Wide"},
      {"T.I", "i:5"},
      {"NOPE", "error 30115"},
      // text
      {"S || 'x'", "s:abcx"},
      {"'x' + S", "s:xabc"},
      {"E || 'a'", "s:a"},
      {"'a' || NULL", "s:a"},
      {"NULL || 'a'", "s:a"},
      {"G || S", "s:张三abc"},
      {"UPPER(S)", "s:ABC"},
      {"LOWER('AbC')", "s:abc"},
      {"UPPER(E)", "null"},
      {"UPPER(G || 'x')", "s:张三X"},
      {"SUBSTRING(G FROM 3)", "s:三"},
      {"UPPER(W)", "w:WIDE"},
      {"TRIM('\t a \r\n')", "s:a"},
      {"LTRIM('  a ')", "s:a "},
      {"RTRIM('  a ')", "s:  a"},
      {"LENGTH(NULL)", "i:0"},
      {"LENGTH(G)", "i:4"},
      {"LENGTH(W)", "i:4"},
      {"POSITION('b' IN 'abc')", "i:2"},
      {"POS('x', NULL)", "i:0"},
      {"SUBSTRING('abcdef' FROM 0 FOR 2)", "s:ab"},
      {"SUBSTRING('abc' FROM 5)", "s:"},
      {"SUBSTRING('abc', 2)", "s:bc"},
      {"SUBSTRING('abc', 2, -1)", "s:"},
      {"SUBSTRING(E, 2)", "null"},
      // mathematics
      {"ROUND(2.5)", "i:2"},
      {"ROUND(3.5)", "i:4"},
      {"ROUND(2.5, 0)", "f:2"},
      {"ROUND(2.5, 0, HALFUP)", "f:3"},
      {"ROUND(2.675, 2, HALFPOS)", "f:2.68"},
      {"ROUND(1250, -2, HALFPOS)", "f:1300"},
      {"ROUND(1, 2, SELECT)", "error 30509"},
      {"CEIL(1.2)", "i:2"},
      {"FLOOR(-1.2)", "i:-2"},
      {"FLOOR(1e20)", "error 30051"},
      {"SIGN(-3)", "i:-1"},
      {"POWER(2, 10)", "f:1024"},
      {"SQR(3)", "i:9"},
      // A square or a product its type cannot hold is refused, never wrapped.
      {"SQR(46340)", "i:2147395600"},
      {"SQR(-46340)", "i:2147395600"},
      {"SQR(100000)", "error 30125"},
      {"SQR(-46341)", "error 30125"},
      {"SQR(L)", "l:9000000000000000000"},
      {"SQR(L + 37000500)", "error 30125"},
      {"100000 * 100000", "error 30125"},
      {"-65536 * 32768", "i:-2147483648"},
      {"I * 429496730", "error 30125"},
      {"I * 429496729", "i:2147483645"},
      {"100000 * L", "l:300000000000000"},
      {"SQR(N)", "null"},
      {"ABS(-3)", "i:3"},
      {"ABS(N)", "null"},
      {"COS(N)", "error 30016"},
      {"SQRT(16)", "f:4"},
      {"RAND(1)", "i:0"},
      // RAND of no positive range gives 0, never a number outside it.
      {"RAND(0)", "i:0"},
      {"RAND(-5)", "i:0"},
      {"RAND(-2147483647)", "i:0"},
      // CAST
      {"CAST(12345 AS VARCHAR)", "s:12345"},
      {"CAST('abcdef' AS VARCHAR(3))", "s:abc"},
      {"CAST('abcdef', VARCHAR(3))", "s:abc"},
      {"CAST('张三' AS VARCHAR(3))", "s:张"},
      {"CAST('abcdef' AS WIDESTRING(3))", "w:abc"},
      {"CAST('12' AS INTEGER) + 1", "i:13"},
      {"CAST(NULL AS INTEGER)", "null"},
      {"CAST(I AS BLOB)", "error 30077"},
      {"CAST(1 AS FOO)", "error 30077"},
      // CASE and COALESCE
      {"COALESCE(NULL, NULL, 3)", "i:3"},
      {"COALESCE(N, I)", "i:5"},
      {"CASE 'a' WHEN 'A' THEN 1 END", "i:1"},
      {"CASE I WHEN 1 THEN 'one' WHEN 5 THEN 'five' ELSE 'many' END", "s:five"},
      {"CASE I WHEN 1 THEN 'one' END", "null"},
      {"CASE WHEN I > 3 THEN 'big' ELSE 'small' END", "s:big"},
      {"CASE WHEN N > 3 THEN 'big' END", "null"},
      {"CASE WHEN N IN (1) THEN 'big' END", "error 30016"},
      {"COALESCE()", "error 20276"},
      {"COALESCE(1, *)", "error 30508"},
      {"CASE I WHEN 1 'a' END", "error 30470"},
      {"CASE WHEN THEN", "error 30474"},
      {"CASE I WHEN 1 THEN 2", "error 30472"},
      // dates
      {"EXTRACT(MONTH FROM DATE '2005-03-04')", "u:3"},
      {"EXTRACT(MINUTE FROM TIME '10:30:15')", "u:30"},
      {"EXTRACT(WEEK FROM DATE '2005-03-04')", "error 20278"},
      {"EXTRACT(DATE FROM DATE '2005-03-04')", "error 20279"},
      {"DATE '2005-13-01'", "error 20284"},
      {"DATE 5", "error 20283"},
      {"TIME 'x'", "error 20286"},
      {"TODATE('2005-01-02', 'YYYY-MM-DD')", "d:2005-1-2"},
      {"TODATE('10:30', 'HH24:NN')", "t:10:30:00"},
      {"TOSTRING(DATE '2005-03-04', 'DD.MM.YYYY')", "s:04.03.2005"},
      {"TOSTRING(N, 'YYYY')", "null"},
      // A time is the time of day 0: its own fields are written, whatever the format.
      {"TOSTRING(TIME '13:14:15', 'HH24:NN:SS')", "s:13:14:15"},
      {"TOSTRING(TIME '00:00:00', 'HH24:NN')", "s:00:00"},
      {"TOSTRING(TIMESTAMP '2005-03-04 13:14:15', 'YYYY-MM-DD HH24:NN')", "s:2005-03-04 13:14"},
      {"TODATE(E, 'YYYY')", "null"},
      {"TODATE('x', 5)", "error 30109"},
      {"TOSTRING(1 'x')", "error 30095"},
      // MIMETOBIN
      {"MIMETOBIN('YWJj')", "s:abc"},
      {"MIMETOBIN('YW\nJj')", "s:abc"},
      {"MIMETOBIN(1)", "error 30480"},
      // function errors
      {"UPPER 'a'", "error 30090"},
      {"UPPER('a' 'b')", "error 30091"},
      {"SUBSTRING('a' 1)", "error 30100"},
      {"SUBSTRING('a', 1 2)", "error 30103"},
      {"POWER(2 3)", "error 20267"},
      {"LENGTH()", "error 30085"},
      {"SUM()", "error 30102"},
      {"COUNT(DISTINCT X)", "error 30102"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(row.Value(c.Text), c.Result) << c.Text;
}

// Every string function gives wide text what it gives the same narrow text: each case a
// function ($ the text) and its narrow result; the wide text's result must be the same
// value as wide text (counts and positions the same numbers). Starts past the end and
// negative lengths give an empty text, never null and never a failure.
TEST(Expression, StringFunctionsTreatWideTextAsNarrowText) {
  TSampleRow row;
  struct Case {
    const char* Function;
    const char* Text;
    const char* Narrow;
  };
  const Case cases[] = {
      {"UPPER($)", "aBc", "s:ABC"},
      {"LOWER($)", "aBc", "s:abc"},
      {"TRIM($)", " \ta b\n ", "s:a b"},
      {"LTRIM($)", " \ta b\n ", "s:a b\n "},
      {"RTRIM($)", " \ta b\n ", "s: \ta b"},
      {"TRIM($)", "   ", "null"},
      {"LENGTH($)", "abcd", "i:4"},
      {"LENGTH($)", "", "i:0"},
      {"POSITION('c' IN $)", "abcd", "i:3"},
      {"POSITION($ IN 'xabcd')", "bc", "i:3"},
      {"POSITION($ IN $)", "abcd", "i:1"},
      {"POSITION('z' IN $)", "abcd", "i:0"},
      {"$ || 'x'", "abc", "s:abcx"},
      {"NULL || $", "abc", "s:abc"},
      {"$ || $", "ab", "s:abab"},
      {"SUBSTRING($ FROM 2)", "abcd", "s:bcd"},
      {"SUBSTRING($ FROM 0 FOR 2)", "abcd", "s:ab"},
      {"SUBSTRING($ FROM -5 FOR 2)", "abcd", "s:ab"},
      {"SUBSTRING($ FROM 3 FOR 100)", "abcd", "s:cd"},
      {"SUBSTRING($ FROM 4)", "abcd", "s:d"},
      {"SUBSTRING($ FROM 5)", "abcd", "s:"},
      {"SUBSTRING($ FROM 10)", "abc", "s:"},
      {"SUBSTRING($ FROM 2147483647 FOR 2147483647)", "abc", "s:"},
      // Starts and lengths past 32 bits are taken whole, not wrapped.
      {"SUBSTRING($ FROM 3000000000 FOR 1)", "abc", "s:"},
      {"SUBSTRING($ FROM 4294967298 FOR 1)", "abc", "s:"},
      {"SUBSTRING($ FROM 2 FOR 3000000000)", "abcd", "s:bcd"},
      {"SUBSTRING($ FROM 2 FOR 4294967297)", "abcd", "s:bcd"},
      {"SUBSTRING($ FROM -3000000000 FOR 2)", "abcd", "s:ab"},
      {"SUBSTRING($, 2, -1)", "abcd", "s:"},
      {"SUBSTRING($, 2, 0)", "abcd", "s:"},
      {"LENGTH(SUBSTRING($ FROM 10))", "abc", "i:0"},
  };
  auto replace = [](std::string f, const std::string& text) {
    for (std::size_t at; (at = f.find('$')) != std::string::npos;) f.replace(at, 1, text);
    return f;
  };
  for (const Case& c : cases) {
    const std::string literal = "'" + std::string(c.Text) + "'";
    const std::string narrow = replace(c.Function, literal);
    const std::string wide = replace(c.Function, "CAST(" + literal + " AS WIDESTRING)");
    EXPECT_EQ(row.Value(narrow.c_str()), c.Narrow) << narrow;
    const std::string narrowResult = c.Narrow;
    const std::string expected = narrowResult.rfind("s:", 0) == 0 ? "w:" + narrowResult.substr(2) : narrowResult;
    EXPECT_EQ(row.Value(wide.c_str()), expected) << wide;
  }
}

TEST(Expression, Conditions) {
  TSampleRow row;
  const ExprCase cases[] = {
      // null modes: a field against NULL or text is non-strict, numbers are strict
      {"N = NULL", "b:true"},
      {"I = NULL", "b:false"},
      {"NULL = NULL", "b:false"},
      {"E <> 'x'", "b:true"},
      {"N <> 5", "b:false"},
      {"'abc' = 'ABC'", "b:false"},
      {"S = 'abc'", "b:true"},
      {"S > 'abb'", "b:true"},
      {"I >= 5 AND I <= 5", "b:true"},
      // three-valued logic
      {"N > 1 AND FALSE", "b:false"},
      {"N > 1 AND TRUE", "b:false"},
      {"N IS NULL OR I = 1", "b:true"},
      {"NOT I = 5", "b:false"},
      {"I = 1 OR I = 5 AND S = 'abc'", "b:true"},
      {"(I = 1 OR I = 5) AND S = 'x'", "b:false"},
      {"I IS NOT FALSE", "i:5"},
      {"(I = 5) IS TRUE", "b:true"},
      {"(I = 5) IS NOT TRUE", "b:false"},
      {"(I = 5) IS MAYBE", "error 30067"},
      {"N IS NULL", "b:true"},
      {"N IS NOT NULL", "b:false"},
      {"I + NULL IS NULL", "b:true"},
      {"I + NULL = 5", "b:false"},
      // IN, BETWEEN
      {"'b' IN ('a', 'B')", "b:true"},
      {"1 IN (NULL, 2)", "b:false"},
      {"I IN (1 2 5)", "b:true"},
      {"I NOT IN (1, 2)", "b:true"},
      {"N IN (1, 2)", "null"},
      {"'b' BETWEEN 'B' AND 'B'", "b:true"},
      {"I BETWEEN 1 AND NULL", "null"},
      {"I NOT BETWEEN 1 AND 4", "b:true"},
      // LIKE
      {"S LIKE 'a%'", "b:true"},
      {"S LIKE 'a_c'", "b:true"},
      {"S LIKE '%c'", "b:true"},
      {"S NOT LIKE 'ab%'", "b:false"},
      {"E LIKE '%'", "b:true"},
      {"S LIKE NULL", "null"},
      {"G LIKE '张%'", "b:true"},
      {"G LIKE '_三'", "b:true"},
      // a prefix of double-byte letters over wide text: counted in wide characters
      {"CAST(G AS WIDESTRING) LIKE '张%'", "b:true"},
      {"CAST(G AS WIDESTRING) LIKE '张三%'", "b:true"},
      {"CAST(G AS WIDESTRING) LIKE '张四%'", "b:false"},
      {"CAST(G AS WIDESTRING) NOT LIKE '张%'", "b:false"},
      {"'a%b' LIKE 'a!%b' ESCAPE '!'", "b:true"},
      {"S LIKE 'a' ESCAPE '!!'", "error 20294"},
      {"I LIKE 1", "error 30120"},
      // errors of the condition grammar
      {"", "error 30119"},
      {"I = 1 AND", "error 30069"},
      {"I = 1 OR", "error 30070"},
      {"I = 1 OR )", "error 30060"},
      {"+", "error 30066"},
      {"I = 1 B", "b:false"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(row.Condition(c.Text), c.Result) << c.Text;
  EXPECT_EQ(row.Condition("'abc' = 'ABC'", true), "b:true");
  EXPECT_EQ(row.Condition("S = 'ab*'", false, true), "b:true");
  EXPECT_EQ(row.Condition("S = 'ab*'", false, false), "b:false");
}

TEST(Expression, ParseShapes) {
  TSampleRow row;
  TABSExpression e;
  // LIKE with a plain prefix becomes a prefix comparison.
  e.ParseFilter(&row.cursor, "S LIKE 'abc%'", false, false);
  auto* cmp = dynamic_cast<TABSExprNodeComparison*>(e.Root);
  ASSERT_NE(cmp, nullptr);
  EXPECT_EQ(cmp->Partial, 1);
  e.ParseFilter(&row.cursor, "S LIKE 'abc%' ESCAPE '!'", false, false);
  EXPECT_EQ(e.Root->Operator, op::Like);
  // A - B * C: the sign belongs to the factor, so the sum of A and (-B) * C.
  e.ParseFilter(&row.cursor, "I - D * I = 0", false, false);
  TABSExprNode* sum = e.Root->Operand(0);
  ASSERT_EQ(sum->Operator, op::Sum);
  EXPECT_EQ(sum->Operand(1)->Operator, op::Multiply);
  EXPECT_EQ(sum->Operand(1)->Operand(0)->Operator, op::Negate);
  // Nested ANDs end flat.
  e.ParseFilter(&row.cursor, "I = 1 AND (S = 'a' AND (D = 1 AND N = 2))", false, false);
  EXPECT_EQ(e.Root->Operator, op::And);
  EXPECT_EQ(e.Root->OperandCount(), 4);
}

// The tree as far as evaluation can tell: node kinds, operators, comparison settings, fields
// and constants.
std::string Shape(TABSExprNode* n) {
  if (n == nullptr) return "-";
  std::string out;
  if (auto* f = dynamic_cast<TABSExprNodeField*>(n)) return "field " + f->TableName + "." + f->FieldName;
  if (auto* c = dynamic_cast<TABSExprNodeConst*>(n))
    return "const " + (c->Value->IsNull() ? std::string("null") : c->Value->GetAsString());
  if (auto* c = dynamic_cast<TABSExprNodeComparison*>(n))
    out = "cmp" + std::to_string(c->Operator) + "/" + std::to_string(c->Strict) + "/" + std::to_string(c->Partial) +
          "/" + std::to_string(c->Quantifier);
  else
    out = std::string(typeid(*n).name()) + std::to_string(n->Operator);
  out += "(";
  for (TABSExprNode* operand : n->Operands) out += Shape(operand) + " ";
  return out + ")";
}

TEST(Expression, AnOperandThatIsAColumnParsesAsThroughTheValueRules) {
  // Each text against the same with its lone columns in parentheses, which the value
  // rules read one by one.
  const struct {
    const char* Text;
    const char* Parenthesised;
  } cases[] = {
      {"I = N", "(I) = (N)"},
      {"I = N AND D > I OR S <> G", "(I) = (N) AND (D) > (I) OR (S) <> (G)"},
      {"I >= N AND I <= D AND I < L", "(I) >= (N) AND (I) <= (D) AND (I) < (L)"},
      {"[I] = [N]", "([I]) = ([N])"},
      {"I BETWEEN N AND D", "(I) BETWEEN (N) AND (D)"},
      {"I IN (N, D)", "(I) IN ((N), (D))"},
      {"S LIKE G", "(S) LIKE (G)"},
      {"I IS NULL AND N IS NOT NULL", "(I) IS NULL AND (N) IS NOT NULL"},
      {"I + N = D", "(I) + (N) = (D)"},
      {"I - N * D = L / I", "(I) - (N) * (D) = (L) / (I)"},
      {"S || G = E", "(S) || (G) = (E)"},
      {"NOT I = N", "NOT (I) = (N)"},
      {"S = 'a*'", "(S) = 'a*'"},
      {"S = NULL", "(S) = NULL"},
      {"I = 1", "(I) = 1"},
      {"COALESCE(I, N) = D", "COALESCE((I), (N)) = (D)"},
  };
  TSampleRow row;
  for (const bool partial : {false, true}) {
    for (const auto& c : cases) {
      TABSExpression plain, parenthesised;
      plain.ParseFilter(&row.cursor, c.Text, partial, false);
      parenthesised.ParseFilter(&row.cursor, c.Parenthesised, partial, false);
      EXPECT_EQ(Shape(plain.Root), Shape(parenthesised.Root)) << c.Text;
      EXPECT_EQ(row.Condition(c.Text, false, partial), row.Condition(c.Parenthesised, false, partial)) << c.Text;
    }
  }
}

TEST(Expression, EntryPoints) {
  TSampleRow row;
  TABSExpression e;
  EXPECT_EQ(CodeOf([&] { e.EvaluateBoolean(); }), 30110);
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_EQ(MessageOf([&] { e.ParseLocateKeys(&row.cursor, "I;S", false, false, Variant(5)); }),
            "Count of FieldNames (2) not equal counts of KeyValues (1) - Native error: 30112");
  Variant keys = VarArrayCreate(1, 2, varVariant);
  keys.PutElement(1, Variant(5));
  keys.PutElement(2, Variant("ab"));
  e.ParseLocateKeys(&row.cursor, "I;S", true, false, keys);
  EXPECT_TRUE(e.EvaluateBoolean());
  e.ParseLocateKeys(&row.cursor, "N", false, false, Null());
  EXPECT_TRUE(e.EvaluateBoolean());
  // No names and no values: nothing to compare, every record matches.
  e.ParseLocateKeys(&row.cursor, "", false, false, VarArrayCreate(0, -1, varVariant));
  EXPECT_TRUE(e.EvaluateBoolean());
  EXPECT_EQ(MessageOf([&] { e.ParseLocateKeys(&row.cursor, "", false, false, Variant(5)); }),
            "Count of FieldNames (0) not equal counts of KeyValues (1) - Native error: 30112");

  EXPECT_TRUE(e.ParseDefaultValue("0"));
  EXPECT_TRUE(e.ParseDefaultValue("0 1"));
  EXPECT_FALSE(e.ParseDefaultValue(""));
  EXPECT_FALSE(e.ParseDefaultValue("'abc"));
  TABSVariant d;
  for (const auto& [text, computed] : {std::pair{"abc", false}, {"0", false}, {"SYSDATE", true}, {"1 + 1", true}}) {
    SetText(d, text);
    EXPECT_EQ(IsComputedDefaultValue(d), computed) << text;
  }
  SetText(d, "SYSDATE");
  const std::unique_ptr<TObject> built = BuildComputedDefault(d);
  auto* computed = dynamic_cast<TABSExpression*>(built.get());
  ASSERT_NE(computed, nullptr);
  EXPECT_EQ(computed->Evaluate(true)->GetDataType(), btDateTime);

  // A null result reads as false unless nulls are allowed.
  e.ParseFilter(&row.cursor, "N IN (1, 2)", false, false);
  EXPECT_EQ(Describe(e.Evaluate(true)), "null");
  EXPECT_EQ(Describe(e.Evaluate(false)), "b:false");

  TABSExpression a, b;
  a.ParseFilter(&row.cursor, "I = 5", false, false);
  b.ParseFilter(&row.cursor, "S = 'abc' AND D = 2.5", false, false);
  a.AndMerge(b);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(a.Root->OperandCount(), 3);
  EXPECT_TRUE(a.EvaluateBoolean());

  // A conjunction whose every part was taken away is no condition; a comparison is one.
  TABSExpression none(new TABSExprNodeBoolean(op::And));
  EXPECT_TRUE(none.IsEmpty());
  for (TABSExprNode* part : std::vector<TABSExprNode*>(a.Root->Operands)) {
    a.Root->ExtractOperand(part);
    none.Root->AddOperand(part);
  }
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_FALSE(none.IsEmpty());
  TABSExpression comparison;
  comparison.ParseFilter(&row.cursor, "I = 5", false, false);
  EXPECT_FALSE(comparison.IsEmpty());
}

// A key array of one value, whatever its lower bound, locates by that value.
TEST(Expression, LocateKeysOfOneValueInAnArray) {
  TSampleRow row;
  TABSExpression e;
  for (const auto& [low, value, found] : {std::tuple{0, 5, true}, {1, 5, true}, {0, 6, false}, {3, 6, false}}) {
    Variant keys = VarArrayCreate(low, low, varVariant);
    keys.PutElement(low, Variant(value));
    e.ParseLocateKeys(&row.cursor, "I", false, false, keys);
    EXPECT_EQ(e.EvaluateBoolean(), found) << low << " " << value;
  }
}

// Every malformed text raises an engine error and never crashes; deep nesting is refused
// with its own error instead of exhausting the stack, and nesting costs linear time.
TEST(Expression, NestingLimits) {
  TSampleRow row;
  auto nested = [](int depth, const char* inner) {
    return AnsiString(static_cast<std::size_t>(depth), '(') + inner + AnsiString(static_cast<std::size_t>(depth), ')');
  };
  EXPECT_EQ(row.Value(nested(40, "'a'")), "s:a");
  EXPECT_EQ(row.Condition(nested(40, "I = 5")), "b:true");
  EXPECT_EQ(row.Condition(nested(40, "I") + " = 5"), "b:true");
  EXPECT_EQ(row.Value(nested(5000, "1")), "error 30507");
  EXPECT_EQ(row.Condition(nested(5000, "I = 5")), "error 30507");
  AnsiString chain = "1";
  for (int i = 0; i < 3000; ++i) chain = "- " + chain;
  EXPECT_EQ(row.Value(chain), "error 30507");
}

}  // namespace

namespace {

AnsiString ErrorText(TSampleRow& row, const AnsiString& text) {
  return MessageOf([&] {
    TABSExpression e;
    e.ParseFilter(&row.cursor, text, false, false);
  });
}

TEST(Expression, ErrorTexts) {
  TSampleRow row;
  const ExprCase cases[] = {
      {"I = 1 AND\n  ;", "Boolean expression expected, but '' found at line 1, column 7 - Native error: 30069"},
      {"(I = 5) IS MAYBE",
       "Token 'TRUE, FALSE or UNKNOWN' expected, but 'MAYBE' found at line 1, column 12 - Native error: 30067"},
      {"UPPER(S X) = 1", "Token ')' expected, but 'X' found at line 1, column 9 - Native error: 30091"},
      {"ABS() = 1", "Argument expected for function 'ABS' at line 1, column 5 - Native error: 20262"},
      {"CAST(1 AS FOO) = 1", "Cannot convert an expression to specified type: 'Unknown' - Native error: 30077"},
      {"CAST(I AS BLOB) = 1", "Cannot convert an expression to specified type: 'BLOB' - Native error: 30077"},
      {"DATE '2005-13-01' = I",
       "Token 'YYYY-MM-DD' expected, but '2005-13-01' found at line 1, column 6 - Native error: 20284"},
      {"S LIKE 'a' ESCAPE '!!'",
       "Invalid escape character length (should be a single character) at line 1, column 19 - Native error: 20294"},
      {"X = 1", "Field 'X' not found - Native error: 30115"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(ErrorText(row, c.Text), c.Result) << c.Text;
}

}  // namespace

namespace {

// Parses a value expression over the sample row.
std::unique_ptr<TABSExpression> ParsedValue(TSampleRow& row, TABSLexer& lexer) {
  lexer.NextCommand();
  auto e = std::make_unique<TABSExpression>();
  e->Cursor = &row.cursor;
  e->ParseValue(nullptr, &lexer);
  return e;
}

TEST(Expression, TypesAndSizes) {
  TSampleRow row;
  const struct {
    const char* Text;
    TABSAdvancedDataType Type;
    Integer Size;
  } cases[] = {
      {"CAST(12345 AS VARCHAR)", atString, 11},
      {"CAST(S AS VARCHAR(3))", atString, 3},
      {"CAST(D AS VARCHAR)", atString, 26},
      {"S || 'xy'", atString, 22},
      {"UPPER(S)", atString, 20},
      {"SUBSTRING('' FROM 1)", atString, 4096},
      {"LENGTH(S)", atInteger, 0},
      {"I + L", atLargeInt, 0},
      {"I * D", atFloat, 0},
      {"ROUND(D)", atInteger, 0},
      {"ROUND(D, 1)", atFloat, 0},
      {"SQR(I)", atInteger, 0},
      {"EXTRACT(DAY FROM DATE '2005-01-02')", atWord, 0},
      {"CURRENT_DATE", atDate, 0},
      {"ROWNUM", atInteger, 0},
  };
  for (const auto& c : cases) {
    TABSLexer lexer(c.Text, false, nullptr);
    auto e = ParsedValue(row, lexer);
    EXPECT_EQ(e->GetDataType(), c.Type) << c.Text;
    EXPECT_EQ(e->GetDataSize(), c.Size) << c.Text;
  }
}

TEST(Expression, SizingBringsResultsToOneType) {
  TSampleRow row;
  TABSLexer lexer("CASE WHEN I = 5 THEN 1 ELSE 2.5 END", false, nullptr);
  auto e = ParsedValue(row, lexer);
  EXPECT_EQ(Describe(e->Evaluate(true)), "i:1");
  EXPECT_EQ(e->GetDataType(), atFloat);
  e->GetDataSize();
  EXPECT_EQ(Describe(e->Evaluate(true)), "f:1");
}

TEST(Expression, ALoneValueParsesAsThroughTheValueRules) {
  // Each text against the same with its first value in parentheses: a lone literal, column
  // or aggregate is taken at once, one that an operator follows goes through the rules.
  const struct {
    const char* Text;
    const char* Parenthesised;
  } cases[] = {
      {"1 FROM t", "(1) FROM t"},
      {"2.5E1 - I", "(2.5E1) - I"},
      {"I * 2 + 3 AS x", "(I) * (2) + (3) AS x"},
      {"'a' || S", "('a') || S"},
      {"'a' + S", "('a') + S"},
      {"'ab' x", "('ab') x"},
      {"S, I", "(S), I"},
      {"COUNT(*) + 1", "(COUNT(*)) + 1"},
      {"MAX(I) * 2 FROM t", "(MAX(I)) * 2 FROM t"},
      {"SUM(I) FROM t", "(SUM(I)) FROM t"},
      {"MIN(S) || 'x'", "(MIN(S)) || 'x'"},
      {"AVG(I) - MIN(I)", "(AVG(I)) - (MIN(I))"},
  };
  TSampleRow row;
  for (const auto& c : cases) {
    TABSLexer plainLexer(c.Text, false, nullptr), parenthesisedLexer(c.Parenthesised, false, nullptr);
    auto plain = ParsedValue(row, plainLexer);
    auto parenthesised = ParsedValue(row, parenthesisedLexer);
    EXPECT_EQ(Shape(plain->Root), Shape(parenthesised->Root)) << c.Text;
    EXPECT_EQ(plain->GetDataType(), parenthesised->GetDataType()) << c.Text;
    // Both stop at the same token.
    const TToken* end = plainLexer.TokenAt(0);
    const TToken* parenthesisedEnd = parenthesisedLexer.TokenAt(0);
    EXPECT_EQ(end != nullptr ? end->Text : "(end)", parenthesisedEnd != nullptr ? parenthesisedEnd->Text : "(end)")
        << c.Text;
  }
}

TEST(Expression, RowNumCounts) {
  TSampleRow row;
  TABSLexer lexer("ROWNUM", false, nullptr);
  auto e = ParsedValue(row, lexer);
  for (const char* expected : {"i:1", "i:2", "i:3"}) EXPECT_EQ(Describe(e->Evaluate(true)), expected);
}

TEST(Expression, FieldComparison) {
  TSampleRow row;
  TABSVariant v;
  SetText(v, "abd");
  const struct {
    Byte Op;
    bool Result;
  } cases[] = {{op::Equal, false}, {op::NotEqual, true}, {op::Greater, false},
               {op::Less, true},   {op::GreaterEqual, false}, {op::LessEqual, true}};
  for (const auto& c : cases) {
    TABSExpression e;
    e.ParseFieldComparison(&row.cursor, "S", v, c.Op);
    EXPECT_EQ(e.EvaluateBoolean(), c.Result) << static_cast<int>(c.Op);
  }
  // Non-strict: a null field equals a null value.
  TABSExpression e;
  TABSVariant null(btInteger);
  e.ParseFieldComparison(&row.cursor, "N", null, op::Equal);
  EXPECT_TRUE(e.EvaluateBoolean());
}

}  // namespace

namespace {

class TFixedLastAutoinc : public TABSLastAutoincSource {
 public:
  explicit TFixedLastAutoinc(Int64 value) : value_(value) { FieldType = atAutoInc; }
  Int64 Read() override { return value_; }

 private:
  Int64 value_;
};

std::unique_ptr<TABSLastAutoincSource> OpenLastAutoinc(const AnsiString& database, const AnsiString&,
                                                       const AnsiString& table, bool inMemory,
                                                       const AnsiString& field) {
  if (field != "ID") throw EABSException(30337, "Field '%s' not found", {field});
  return std::make_unique<TFixedLastAutoinc>(table == "T" && inMemory && database.empty() ? 41 : -1);
}

TEST(Expression, LastAutoinc) {
  TSampleRow row;
  LastAutoincOpener = OpenLastAutoinc;
  EXPECT_EQ(row.Value("LASTAUTOINC(T MEMORY, ID) + 1"), "l:42");
  EXPECT_EQ(row.Value("LASTAUTOINC(T, X)"), "error 30337");
  EXPECT_EQ(row.Value("LASTAUTOINC(T ID)"), "error 30334");
  LastAutoincOpener = nullptr;
  EXPECT_EQ(row.Value("LASTAUTOINC(T, ID)"), "error 30337");
}

}  // namespace

namespace {

TEST(Expression, Parameters) {
  TSampleRow row;
  TABSSQLParams params;
  params.AddParam()->Name = "P";
  params.Items(0)->SetAsInteger(5);
  TABSSQLParam* nullText = params.AddParam();
  nullText->Name = "Q";
  nullText->Clear(btString);
  TABSSQLParam* flag = params.AddParam();
  flag->Name = "B";
  flag->Clear(btLogical);
  flag->SetAsBoolean(true);
  const ExprCase cases[] = {
      {"I = :P", "b:true"},
      {"I + :P = 10", "b:true"},
      {"E = :Q", "b:true"},   // a null text parameter compared with = is IS NULL
      {"S <> :Q", "b:true"},  // and with <> IS NOT NULL
      {":B", "b:true"},
      {"S = ?", "b:false"},
  };
  for (const ExprCase& c : cases) {
    TABSLexer lexer(c.Text, false, &params);
    lexer.NextCommand();
    TABSExpression e;
    e.Cursor = &row.cursor;
    e.ParseCondition(nullptr, &lexer);
    EXPECT_EQ(Describe(e.Evaluate(true)), c.Result) << c.Text;
  }
  TABSLexer lexer("E = :Q", false, &params);
  lexer.NextCommand();
  TABSExpression e;
  e.Cursor = &row.cursor;
  e.ParseCondition(nullptr, &lexer);
  EXPECT_EQ(e.Root->Operator, op::IsNull);
}

}  // namespace

namespace {

// A value or a row subquery parsed for a query takes the query's database and session
// names, through which LASTAUTOINC finds its table.
TEST(Expression, ValueEntryPointsTakeTheQuerysDatabaseAndSession) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE Q1 (A INTEGER, B INTEGER)"), "-");
  db.processor->DatabaseName = "MEMORY";
  db.processor->SessionName = "Second";
  const struct {
    const char* Text;
    void (TABSExpression::*Parse)(TObject*, TABSLexer*);
  } cases[] = {{"1 + 2", &TABSExpression::ParseValue},
               {"(SELECT A, B FROM Q1)", &TABSExpression::ParseSubqueryExpression}};
  for (const auto& c : cases) {
    TABSLexer lexer(c.Text, false, nullptr);
    lexer.NextCommand();
    TABSExpression e;
    (e.*c.Parse)(db.processor.get(), &lexer);
    EXPECT_EQ(e.DatabaseName, "MEMORY") << c.Text;
    EXPECT_EQ(e.SessionName, "Second") << c.Text;
  }
}

}  // namespace

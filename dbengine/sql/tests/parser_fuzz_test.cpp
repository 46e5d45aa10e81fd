// Random texts through the lexer, the parser and evaluation with fixed seeds: every failure
// must be an engine error with its code, never a crash, a hang or a foreign exception.
#include <gtest/gtest.h>

#include <random>

#include "dbengine/sql/tests/expr_test_support.h"

namespace {

const char* const kPieces[] = {
    "I", "S", "D", "N", "G", "W", "T.I", "[S]", "`I`", "1", "0", "2147483647", "1.5", "1e-5", ".5", "'abc'",
    "'张三'", "''", "\"x\"", "NULL", "TRUE", "FALSE", "(", ")", "(", ")", ",", ".", "+", "-", "*", "/", "=", "<>",
    "<", ">", "<=", ">=", "||", "AND", "OR", "NOT", "IS", "IN", "LIKE", "ESCAPE", "'!'", "BETWEEN", "EXISTS",
    "SELECT", "ALL", "ANY", "CASE", "WHEN", "THEN", "ELSE", "END", "CAST", "AS", "VARCHAR", "INTEGER", "COALESCE",
    "UPPER", "LOWER", "TRIM", "SUBSTRING", "FROM", "FOR", "POSITION", "LENGTH", "EXTRACT", "MONTH", "DATE",
    "'2005-03-04'", "TIME", "TIMESTAMP", "SUM", "COUNT", "DISTINCT", "AVG", "MIN", "MAX", "ROUND", "HALFUP",
    "POWER", "ABS", "SQRT", "MIMETOBIN", "ROWNUM", "SYSDATE", "TODATE", "TOSTRING", "UNKNOWN", ";", "--", "/*",
    "*/", "\n", "'", "[", "`", "?", ":p", "\x81", "12ab"};

AnsiString RandomText(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 24), piece(0, static_cast<int>(std::size(kPieces)) - 1),
      byte(1, 255), mode(0, 9);
  AnsiString text;
  const int n = length(rng);
  for (int i = 0; i < n; ++i) {
    if (mode(rng) == 0) text += static_cast<char>(byte(rng));
    else text += kPieces[piece(rng)];
    if (mode(rng) < 7) text += ' ';
  }
  return text;
}

// Parses text both ways and evaluates what parses; false when anything but an engine error
// or a failed conversion (TODATE of text that is no date) escaped.
bool Survives(TSampleRow& row, const AnsiString& text) {
  try {
    TABSExpression e;
    e.ParseFilter(&row.cursor, text, false, false);
    e.Evaluate(true);
    e.GetDataType();
  } catch (const EABSException&) {
  } catch (const EConvertError&) {
  } catch (...) {
    return false;
  }
  try {
    TABSLexer lexer(text, false, nullptr);
    if (lexer.NextCommand()) {
      TABSExpression e;
      e.Cursor = &row.cursor;
      e.ParseValue(nullptr, &lexer);
      e.Evaluate(true);
      e.GetDataSize();
    }
  } catch (const EABSException&) {
  } catch (const EConvertError&) {
  } catch (...) {
    return false;
  }
  return true;
}

TEST(ParserFuzz, RandomTexts) {
  TSampleRow row;
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 4000; ++i) {
      const AnsiString text = RandomText(rng);
      ASSERT_TRUE(Survives(row, text)) << "seed " << seed << ": " << text;
    }
  }
}

TEST(ParserFuzz, DeepNesting) {
  TSampleRow row;
  const char* const openers[] = {"(", "NOT ", "-", "UPPER(", "CASE WHEN ", "COALESCE(", "I IN (", "ABS(",
                                 "CAST(", "(SELECT "};
  for (const char* opener : openers) {
    AnsiString text;
    for (int i = 0; i < 3000; ++i) text += opener;
    text += "1";
    EXPECT_TRUE(Survives(row, text)) << opener;
  }
}

}  // namespace

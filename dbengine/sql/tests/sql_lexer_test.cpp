#include "dbengine/sql/sql_lexer.h"

#include <gtest/gtest.h>

#include "dbengine/sql/tests/sql_test_support.h"

namespace {

const char* TypeName(TTokenType t) {
  static const char* const names[] = {"none", "w", "q", "b", "i", "f", "r", "p", "(", ")", ",", "."};
  return names[t];
}

// Every statement's tokens of a lexer as "type:text" separated by blanks, statements by " ; ".
AnsiString Stream(TABSLexer& lexer) {
  AnsiString out;
  while (lexer.NextCommand()) {
    if (!out.empty()) out += " ; ";
    TToken t;
    bool first = true;
    for (bool ok = lexer.GetCurrentToken(t); ok; ok = lexer.NextToken(t)) {
      if (!first) out += ' ';
      first = false;
      out += AnsiString(TypeName(t.TokenType)) + ":" + t.Text;
    }
  }
  return out;
}

AnsiString Stream(const AnsiString& sql, bool noParams = false, TABSSQLParams* params = nullptr) {
  TABSLexer lexer(sql, noParams, params);
  return Stream(lexer);
}

struct StreamCase {
  const char* Sql;
  const char* Tokens;
};

TEST(SqlLexer, TokenStreams) {
  const StreamCase cases[] = {
      {";; SELECT a ;;", "r:SELECT w:a"},
      {"  -- only a comment\n /* and a block */ ", ""},
      {"x = 'a;b'", "w:x w:= q:a;b"},
      {"x /* ; */ y", "w:x w:y"},
      {"'It''s' [a]]b] `a\\b` `a\\\\b` `a``b`", "q:It's b:a]b w:ab w:a\\b w:a`b"},
      {"x<>y x<=y x>=y a||b", "w:x w:<> w:y w:x w:<= w:y w:x w:>= w:y w:a w:|| w:b"},
      {"a!=b a-b", "w:a! w:= w:b w:a w:- w:b"},
      {"a--b", "w:a"},
      {"t--x\nWHERE", "w:t r:WHERE"},
      {"1e-5 1.5E+3 1-5 .5", "f:1e-5 f:1.5E+3 i:1 w:- i:5 f:.5"},
      {"t.col", "w:t .:. w:col"},
      {"abc/*x*/def", "w:abcdef"},
      {"absolute SeLeCt `select`", "w:absolute r:SeLeCt r:select"},
      // A word that grows past its letters is looked up as it ends.
      {"SEL/**/ECT FROM! current_DATE s3", "r:SELECT w:FROM! r:current_DATE w:s3"},
      {"f(1,2)", "w:f (:( i:1 ,:, i:2 ):)"},
      {"a ; b", "w:a ; w:b"},
      {"\"dq\" x", "q:dq w:x"},
      {"名字='张三'", "w:名字 w:= q:张三"},
      // GBK trail bytes equal to "]", "`", "\\" or "|" never end a token.
      {"[\x81\x5D] `\x81\x60` '\x81\x5C' \x81\x7C", "b:\x81\x5D w:\x81\x60 q:\x81\x5C w:\x81\x7C"},
  };
  for (const StreamCase& c : cases) EXPECT_EQ(Stream(c.Sql), c.Tokens) << c.Sql;
}

TEST(SqlLexer, ReservedWordIds) {
  EXPECT_EQ(FindReservedWord("select"), 179);
  EXPECT_EQ(FindReservedWord("ABSOLUTE"), 0);
  EXPECT_EQ(FindReservedWord("nothing"), -1);
  const SmallInt ids[] = {kw::ALL, kw::CASE, kw::COUNT, kw::DATE, kw::ESCAPE, kw::FALSE_, kw::IN, kw::LIKE,
                          kw::NULL_, kw::OR, kw::SELECT, kw::TRUE_, kw::WHEN, kw::YEAR, kw::LASTAUTOINC,
                          kw::TOSTRING, kw::MIMETOBIN, kw::ABS, kw::SQRT, kw::HALFEVEN, kw::RNDUP};
  const char* words[] = {"ALL", "CASE", "COUNT", "DATE", "ESCAPE", "FALSE", "IN", "LIKE", "NULL", "OR", "SELECT",
                         "TRUE", "WHEN", "YEAR", "LASTAUTOINC", "TOSTRING", "MIMETOBIN", "ABS", "SQRT",
                         "HALFEVEN", "RNDUP"};
  for (std::size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(FindReservedWord(words[i]), ids[i]) << words[i];
}

TEST(SqlLexer, NearWordsAreNotReserved) {
  const AnsiString words[] = {"SELEC", "SELECTS", "", "A", AnsiString("AS\0", 3), AnsiString("A\0S", 3),
                              "BETWEEN_", "\xC1\xAA", "CURRENT_TIMESTAMPS"};
  for (const AnsiString& w : words) EXPECT_EQ(FindReservedWord(w), -1) << w;
}

// A lexer given one text after another gives each the tokens a new lexer gives it, also
// after a text that failed and after texts of more statements or tokens.
TEST(SqlLexer, RetokenizedTextsMatchFreshOnes) {
  TABSSQLParams params;
  params.AddParam()->Name = "p";
  params.Items(0)->SetAsInteger(3);
  const char* texts[] = {"SELECT a, b FROM t WHERE a IN (1, 2, 3, 4, 5, 6, 7, 8) ORDER BY b; DELETE FROM u; x",
                         "SELECT 1",
                         "a = 'x; b = 1",
                         "f(:p, ?)",
                         "",
                         "f((1)",
                         "one; two; three; four",
                         "t.col <> 'It''s'"};
  TABSLexer reused("", false, nullptr);
  for (const char* text : texts) {
    const AnsiString fresh = MessageOf([&] { Stream(text, false, &params); });
    const AnsiString again = MessageOf([&] { reused.Retokenize(text, false, &params); });
    EXPECT_EQ(again, fresh) << text;
    if (!fresh.empty()) {
      EXPECT_EQ(reused.GetCommandCount(), 0) << text;
      continue;
    }
    TABSLexer lexer(text, false, &params);
    EXPECT_EQ(reused.GetCommandCount(), lexer.GetCommandCount()) << text;
    EXPECT_EQ(Stream(reused), Stream(lexer)) << text;
  }
}

// Every field of every token, as a lexer hands them out.
AnsiString Fields(TABSLexer& lexer) {
  AnsiString out;
  while (lexer.NextCommand()) {
    out += "|";
    for (const TToken* t = lexer.TokenAt(0); t != nullptr; t = lexer.Advance()) {
      out += std::to_string(t->TokenType) + "/" + std::to_string(t->ReservedWordId) + "/" + t->Text + "/" +
             std::to_string(t->LineNum) + "/" + std::to_string(t->ColumnNum) + "/" +
             (t->ParamValue ? t->ParamValue->GetAsString() : AnsiString("-")) + " ";
    }
  }
  return out;
}

// The tokens of a text that follows another carry nothing of the tokens that stood at their
// places before: no keyword id, parameter value, text or position.
TEST(SqlLexer, RetokenizedTokensCarryNothingOver) {
  TABSSQLParams params;
  params.AddParam()->Name = "p";
  params.Items(0)->SetAsInteger(3);
  const char* texts[] = {"SELECT :p, ? FROM [t] WHERE a = 'It''s a longer text than fifteen bytes'",
                         "x y z w v u",
                         "SELECT 1; SELECT :p",
                         "a\n b",
                         "CAST(1 AS INTEGER) + ? * [column name]; q"};
  TABSLexer reused("", false, nullptr);
  for (int round = 0; round < 2; ++round) {
    for (const char* text : texts) {
      reused.Retokenize(text, false, &params);
      TABSLexer fresh(text, false, &params);
      EXPECT_EQ(Fields(reused), Fields(fresh)) << text;
    }
  }
}

TEST(SqlLexer, Positions) {
  TABSLexer lexer("a\r\n  b /* x\ny */ c", false, nullptr);
  ASSERT_TRUE(lexer.NextCommand());
  TToken t;
  lexer.GotoToken(1, t);
  EXPECT_EQ(t.Text, "b");
  EXPECT_EQ(t.LineNum, 2);
  EXPECT_EQ(t.ColumnNum, 3);
  lexer.NextToken(t);
  EXPECT_EQ(t.LineNum, 3);
  EXPECT_EQ(t.ColumnNum, 6);
  EXPECT_FALSE(lexer.NextToken(t));
  EXPECT_EQ(t.TokenType, tktNone);
}

// Each step forward moves the position, also past the last token; stepping back by as many
// steps lands on the token the reader left, and the current token past the end keeps the
// line and column of the last one it read.
TEST(SqlLexer, StepsPastTheEndMoveThePosition) {
  TABSLexer lexer("a b", false, nullptr);
  ASSERT_TRUE(lexer.NextCommand());
  TToken t;
  const struct {
    bool Read;
    Integer Position;
  } steps[] = {{true, 1}, {false, 2}, {false, 3}, {false, 4}};
  for (const auto& step : steps) {
    EXPECT_EQ(lexer.NextToken(t), step.Read) << step.Position;
    EXPECT_EQ(lexer.GetPosition(), step.Position);
    if (!step.Read) {
      EXPECT_EQ(t.TokenType, tktNone);
      EXPECT_EQ(t.Text, "");
    }
  }
  EXPECT_FALSE(lexer.SetPosition(lexer.GetPosition()));
  EXPECT_TRUE(lexer.GotoToken(lexer.GetPosition() - 3, t));
  EXPECT_EQ(t.Text, "b");
  // The fast reader the parsers use moves the same way.
  EXPECT_EQ(lexer.Advance(), nullptr);
  EXPECT_EQ(lexer.Advance(), nullptr);
  EXPECT_EQ(lexer.GetPosition(), 3);
}

// Tokens after a semicolon on the same line, and errors there, name the columns where they
// stand.
TEST(SqlLexer, PositionsAfterSemicolons) {
  TABSLexer lexer("a;b ;; c\n;d", false, nullptr);
  std::string out;
  while (lexer.NextCommand()) {
    TToken t;
    lexer.GetCurrentToken(t);
    out += t.Text + "@" + std::to_string(t.LineNum) + "." + std::to_string(t.ColumnNum) + " ";
  }
  EXPECT_EQ(out, "a@1.1 b@1.3 c@1.8 d@2.2 ");
  EXPECT_EQ(MessageOf([] { TABSLexer("x; 1a", false, nullptr); }),
            "Invalid numeric symbol 'a' at line 1, column 5 - Native error: 30062");
}

TEST(SqlLexer, Errors) {
  const struct {
    const char* Sql;
    const char* Message;
  } cases[] = {
      {"f((1)", "Missing symbol ')' at line 1, column 3 - Native error: 30059"},
      {"f(1))\n)", "Unexpected symbol ')' found at line 2, column 1 - Native error: 30060"},
      {"a = 'x; b = 1", "Unterminated string at line 1, column 5 - Native error: 30061"},
      {"x\n 12ab", "Invalid numeric symbol 'a' at line 2, column 4 - Native error: 30062"},
      {":p", "Value for parameter 'p' not found - Native error: 30358"},
      {"[abc", "Unterminated string at line 1, column 1 - Native error: 30061"},
      {"`ab\\", "Unterminated string at line 1, column 1 - Native error: 30061"},
      // Columns count bytes: a double-byte character takes two, in a word, a quoted text and
      // a bracketed name alike.
      {"名 12ab", "Invalid numeric symbol 'a' at line 1, column 6 - Native error: 30062"},
      {"'名字' 1a", "Invalid numeric symbol 'a' at line 1, column 9 - Native error: 30062"},
      {"[名] (", "Missing symbol ')' at line 1, column 6 - Native error: 30059"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { TABSLexer(c.Sql, false, nullptr); }), c.Message) << c.Sql;
}

TEST(SqlLexer, Parameters) {
  TABSSQLParams params;
  params.AddParam()->Name = "Age";
  params.Items(0)->SetAsInteger(42);
  TABSSQLParam* spaced = params.AddParam();
  spaced->Name = "a b";
  spaced->SetAsString("x");
  TABSLexer lexer(":AGE :\"a b\" ?; ?", false, &params);
  ASSERT_TRUE(lexer.NextCommand());
  TToken t;
  lexer.GetCurrentToken(t);
  EXPECT_EQ(t.TokenType, tktParameter);
  EXPECT_EQ(t.ParamValue->GetAsInteger(), 42);
  lexer.NextToken(t);
  EXPECT_EQ(t.ParamValue->GetAsString(), "x");
  lexer.NextToken(t);
  EXPECT_EQ(t.Text, "Param1");
  EXPECT_EQ(t.ParamValue->GetAsInteger(), 42);
  ASSERT_TRUE(lexer.NextCommand());
  lexer.GetCurrentToken(t);
  EXPECT_EQ(t.Text, "Param2");
  EXPECT_EQ(t.ParamValue->GetAsString(), "x");
  // A later change of the list does not reach the lexer.
  params.Items(0)->SetAsInteger(7);
  lexer.SetCurrentCommandNo(0);
  lexer.GotoToken(0, t);
  EXPECT_EQ(t.ParamValue->GetAsInteger(), 42);
  EXPECT_EQ(Stream(":x ?", true), "w::x w:?");
}

}  // namespace

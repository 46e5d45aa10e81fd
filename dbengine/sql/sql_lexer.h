// TABSLexer: a whole SQL text turned into statements of tokens before any parsing starts.
// Statements are separated by ";"; parameters (":name", ":"name"", "?") receive a copy of
// their value from the parameter list while lexing. Parsers walk the tokens through the
// current statement and its current token index.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/foundation/typed_value.h"
#include "platform/classes/object.h"
#include "platform/rtl/types.h"

enum TTokenType : Byte {
  tktNone,
  tktString,
  tktQuotedString,
  tktBracketedString,
  tktInt,
  tktFloat,
  tktReservedWord,
  tktParameter,
  tktLeftParenthesis,
  tktRightParenthesis,
  tktComma,
  tktDot
};

inline constexpr SmallInt ReservedWordCount = 292;
inline constexpr SmallInt KeywordNone = 292;
// The reserved words; a word's keyword id is its position. Parsers test ids, never text.
extern const char* const ReservedWords[ReservedWordCount];

// Keyword ids the expression parser tests.
namespace kw {
inline constexpr SmallInt ALL = 3, AND = 6, ANY = 7, AS = 9, AVG = 14, BETWEEN = 16, CASE = 23, CAST = 24,
                          COALESCE = 32, COUNT = 44, CURRENT_DATE = 48, CURRENT_TIME = 49, CURRENT_TIMESTAMP = 50,
                          DATE = 53, DAY = 54, DISTINCT = 68, ELSE = 72, END = 73, ESCAPE = 75, EXISTS = 80,
                          EXTRACT = 82, FALSE_ = 83, FOR = 87, FROM = 90, HOUR = 99, IN = 102, IS = 114, LIKE = 123,
                          LOWER = 125, MAX = 127, MEMORY = 128, MIN = 129, MINUTE = 131, MONTH = 133, NOT = 140,
                          NULL_ = 141, OR = 150, POSITION = 157, SECOND = 177, SELECT = 179, SOME = 185,
                          SUBSTRING = 191, SUM = 192, THEN = 196, TIME = 197, TIMESTAMP = 198, TRIM = 207,
                          TRUE_ = 208, UNKNOWN = 211, UPPER = 213, WHEN = 222, YEAR = 228, LASTAUTOINC = 234,
                          LTRIM = 239, RTRIM = 240, POS = 241, LENGTH = 242, SYSDATE = 243, NOW = 244, TODATE = 245,
                          TOSTRING = 246, MIMETOBIN = 263, ROWNUM = 264, ABS = 267, ACOS = 268, ASIN = 269,
                          ATAN = 270, CEIL = 271, COS = 272, EXP = 273, FLOOR = 274, LOG = 275, POWER = 276,
                          RAND = 277, ROUND = 278, SIGN = 279, SIN = 280, SQR = 281, SQRT = 282, HALFEVEN = 283,
                          RNDUP = 291;
}  // namespace kw

// One token. Copies share the parameter value, which the lexer keeps alive.
struct TToken {
  TTokenType TokenType = tktNone;
  SmallInt ReservedWordId = KeywordNone;  // id in ReservedWords for tktReservedWord
  AnsiString Text;                        // quotes and brackets removed; a parameter's name
  std::shared_ptr<TABSVariant> ParamValue;  // tktParameter only
  Integer LineNum = 0;                    // 1-based position of the first character
  Integer ColumnNum = 0;
};

// The token a parser stands on after a move: the lexer's own where there is one (token);
// past the end, end (type none) keeps the place of the token it stood on (current), with
// its text gone after an advance, so that errors there still name a line and column.
inline const TToken* SettleToken(const TToken* token, const TToken* current, TToken& end, bool advanced) {
  if (token != nullptr) return token;
  if (current != &end) end = *current;
  end.TokenType = tktNone;
  if (advanced) end.Text.clear();
  return &end;
}

// One statement.
struct TSQLCommand {
  std::vector<TToken> Tokens;
  Integer CurrentToken = 0;
};

class TABSSQLParam : public TABSVariant {
 public:
  AnsiString Name;
};

class TABSSQLParams : public TObject {
 public:
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // REQUIRES 0 <= index < Count(); otherwise EListError.
  TABSSQLParam* Items(Integer index) const;
  TABSSQLParam* AddParam();
  void Clear() { items_.clear(); }
  // The first parameter whose name equals name without regard to Latin case, or nullptr.
  TABSSQLParam* LookupParam(const AnsiString& name) const;

 private:
  std::vector<std::unique_ptr<TABSSQLParam>> items_;  // the parameters in order
};

// The symbols of expressions: + - * / = < > | and <= >= <> ||. Every word of an expression
// is asked: most are names, settled by their length or first byte.
inline bool IsOperatorSymbol(const AnsiString& s) {
  if (s.size() == 1) {
    switch (s[0]) {
      case '+': case '-': case '*': case '/': case '=': case '<': case '>': case '|': return true;
      default: return false;
    }
  }
  if (s.size() != 2) return false;
  return (s[0] == '<' && (s[1] == '=' || s[1] == '>')) || (s[0] == '>' && s[1] == '=') || (s[0] == '|' && s[1] == '|');
}

// True when token is a reserved word with id (any reserved word for KeywordNone).
inline bool IsReservedWord(const TToken& token, SmallInt id) {
  return token.TokenType == tktReservedWord && (id == KeywordNone || token.ReservedWordId == id);
}
// The id of text among ReservedWords (upper-cased first), -1 when none.
SmallInt FindReservedWord(const AnsiString& text);

class TABSLexer : public TObject {
 public:
  // Tokenizes the whole text at once. Raises 30059 / 30060 (unbalanced parentheses), 30061
  // (unterminated string), 30062 (bad character after a number), 30358 (parameter without
  // value). params may be nullptr; it is not kept beyond construction.
  TABSLexer(const AnsiString& sql, bool noParams, TABSSQLParams* params);
  // Tokenizes another text in place of the current one, as the constructor does, reusing the
  // token storage of earlier texts (a processor runs many short texts one after the other).
  // On failure the lexer holds no statement.
  void Retokenize(const AnsiString& sql, bool noParams, TABSSQLParams* params);

  Integer GetCommandCount() const { return static_cast<Integer>(commands_.size()); }
  // Moves to the next statement; false past the last.
  bool NextCommand();
  Integer GetCurrentCommandNo() const { return current_; }
  // REQUIRES 0 <= n < GetCommandCount().
  void SetCurrentCommandNo(Integer n) { current_ = n; }
  // The current token; past the end only the type of token becomes tktNone.
  bool GetCurrentToken(TToken& token) const;
  // Advances (also at the end) and returns the new current token as PeekNextToken would.
  bool NextToken(TToken& token);
  // The token after the current one; past the end tktNone with empty text.
  bool PeekNextToken(TToken& token) const;
  // The token offset places after the current one, read where it lies; nullptr past either
  // end or without a statement. The tokens stay where they are until the next text.
  const TToken* TokenAt(Integer offset) const {
    if (current_ < 0 || current_ >= static_cast<Integer>(commands_.size())) return nullptr;
    const TSQLCommand& c = commands_[static_cast<std::size_t>(current_)];
    const Integer at = c.CurrentToken + offset;
    if (at < 0 || at >= static_cast<Integer>(c.Tokens.size())) return nullptr;
    return &c.Tokens[static_cast<std::size_t>(at)];
  }
  // Advances as NextToken does and returns the new current token as TokenAt(0) does.
  const TToken* Advance();
  Integer GetPosition() const {
    if (current_ < 0 || current_ >= static_cast<Integer>(commands_.size())) return 0;
    return commands_[static_cast<std::size_t>(current_)].CurrentToken;
  }
  bool SetPosition(Integer index);
  bool GotoToken(Integer index, TToken& token);
  Integer GetTokenCount() const;
  // Appends an empty statement and makes it current; appends a token to it.
  void AddCommand();
  void AddToken(const TToken& token);

 private:
  TSQLCommand* Current() const;

  std::vector<TSQLCommand> commands_;  // the statements
  Integer current_ = -1;               // current statement; -1 before the first
};

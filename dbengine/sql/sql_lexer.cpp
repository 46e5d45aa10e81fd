#include "dbengine/sql/sql_lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/strings.h"

const char* const ReservedWords[ReservedWordCount] = {
    "ABSOLUTE", "ACTION", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS",
    "ASC", "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH",
    "BY", "CASCADE", "CASCADED", "CASE", "CAST", "CATALOG", "CHAR", "CHARACTER", "CHAR_LENGTH", "CHARACTER_LENGTH",
    "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLLATION", "COLUMN", "COMMIT", "CONNECT", "CONNECTION", "CONSTRAINT",
    "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING", "COUNT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT",
    "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS", "DISCONNECT", "DISTINCT",
    "DOMAIN",
    "DOUBLE", "DROP", "ELSE", "END", "END-EXEC", "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE",
    "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND",
    "FROM", "FULL", "GET", "GLOBAL", "GO", "GOTO", "GRANT", "GROUP", "HAVING", "HOUR",
    "IDENTITY", "IMMEDIATE", "IN", "INDICATOR", "INITIALLY", "INNER", "INPUT", "INSENSITIVE", "INSERT", "INT",
    "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "LANGUAGE", "LAST",
    "LEADING", "LEFT", "LEVEL", "LIKE", "LOCAL", "LOWER", "MATCH", "MAX", "MEMORY", "MIN",
    "MINUS", "MINUTE", "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO",
    "NOT", "NULL", "NULLIF", "NUMERIC", "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN", "OPTION",
    "OR", "ORDER", "OUTER", "OUTPUT", "OVERLAPS", "PAD", "PARTIAL", "POSITION", "PRECISION", "PREPARE",
    "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ", "REAL", "REFERENCES", "RELATIVE",
    "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS", "SCHEMA", "SCROLL", "SECOND", "SECTION", "SELECT",
    "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT", "SOME", "SPACE", "SQL", "SQLCODE", "SQLERROR",
    "SQLSTATE", "SUBSTRING", "SUM", "SYSTEM_USER", "TABLE", "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE", "TO", "TOP", "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE", "UNION",
    "UNIQUE", "UNKNOWN", "UPDATE", "UPPER", "USAGE", "USER", "USING", "VALUE", "VALUES", "VARCHAR",
    "VARYING", "VIEW", "WHEN", "WHENEVER", "WHERE", "WITH", "WORK", "WRITE", "YEAR", "ZONE",
    "PASSWORD", "BLOBBLOCKSIZE", "BLOBCOMPRESSIONMODE", "BLOBCOMPRESSIONALGORITHM", "LASTAUTOINC", "MODIFY", "NEW",
    "INDEX", "NOCASE", "LTRIM",
    "RTRIM", "POS", "LENGTH", "SYSDATE", "NOW", "TODATE", "TOSTRING", "AUTOINDEXES", "NOAUTOINDEXES", "INCREMENT",
    "LASTVALUE", "MAXVALUE", "MINVALUE", "CYCLED", "NOMAXVALUE", "NOMINVALUE", "NOCYCLED", "INITIALVALUE",
    "STARTVALUE", "RENAME",
    "START", "FLUSH", "AUTOINC", "MIMETOBIN", "ROWNUM", "IF", "TRUNCATE", "ABS", "ACOS", "ASIN",
    "ATAN", "CEIL", "COS", "EXP", "FLOOR", "LOG", "POWER", "RAND", "ROUND", "SIGN",
    "SIN", "SQR", "SQRT", "HALFEVEN", "HALFPOS", "HALFNEG", "HALFDOWN", "HALFUP", "RNDNEG", "RNDPOS",
    "RNDDOWN", "RNDUP"};

TABSSQLParam* TABSSQLParams::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return items_[static_cast<std::size_t>(index)].get();
}

TABSSQLParam* TABSSQLParams::AddParam() {
  items_.push_back(std::make_unique<TABSSQLParam>());
  return items_.back().get();
}

TABSSQLParam* TABSSQLParams::LookupParam(const AnsiString& name) const {
  const AnsiString key = UpperCase(name);
  for (const auto& p : items_)
    if (UpperCase(p->Name) == key) return p.get();
  return nullptr;
}

namespace {

// Every word of a statement is looked up: an open-addressed table of the words' ids, hashed
// while the word is upper-cased, instead of a walk through the list. A word listed twice
// keeps its first place.
class ReservedWordTable {
 public:
  ReservedWordTable() {
    slots_.fill(-1);
    for (SmallInt i = 0; i < ReservedWordCount; ++i) {
      const std::string_view word = ReservedWords[i];
      longest_ = std::max(longest_, word.size());
      lengths_[static_cast<std::size_t>(i)] = word.size();
      std::size_t at = Hash(word) & kMask;
      while (slots_[at] >= 0 && ReservedWords[slots_[at]] != word) at = (at + 1) & kMask;
      if (slots_[at] < 0) slots_[at] = i;
    }
  }

  static constexpr std::uint32_t kSeed = 2166136261u, kPrime = 16777619u;
  // One step of the hash over the upper-cased word.
  static std::uint32_t Step(std::uint32_t h, char upper) { return (h ^ static_cast<unsigned char>(upper)) * kPrime; }

  // As Find for a word of ASCII letters, digits and underscores whose hash the caller made
  // while reading it.
  SmallInt FindHashed(const AnsiString& text, std::uint32_t h) const {
    const std::size_t n = text.size();
    if (n > longest_) return -1;
    for (std::size_t at = h & kMask;; at = (at + 1) & kMask) {
      const SmallInt id = slots_[at];
      if (id < 0) return -1;
      if (lengths_[static_cast<std::size_t>(id)] != n) continue;
      const char* word = ReservedWords[id];
      std::size_t i = 0;
      while (i < n && Upper(text[i]) == word[i]) ++i;
      if (i == n) return id;
    }
  }

  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

  SmallInt Find(const AnsiString& text) const {
    // The words are ASCII: a longer word, or one with a byte of another script, is none of
    // them. The rest is upper-cased (as UpperCase does) on the stack.
    char upper[64];
    const std::size_t n = text.size();
    if (n > longest_ || n > sizeof upper) return -1;
    std::uint32_t h = kSeed;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = text[i];
      if (static_cast<unsigned char>(c) >= 0x80) return -1;
      upper[i] = Upper(c);
      h = Step(h, upper[i]);
    }
    for (std::size_t at = h & kMask;; at = (at + 1) & kMask) {
      const SmallInt id = slots_[at];
      if (id < 0) return -1;
      if (lengths_[static_cast<std::size_t>(id)] == n && std::memcmp(ReservedWords[id], upper, n) == 0) return id;
    }
  }

 private:
  static constexpr std::size_t kMask = 1023;  // a quarter full: most lookups end at their slot

  static std::uint32_t Hash(std::string_view word) {
    std::uint32_t h = kSeed;
    for (char c : word) h = (h ^ static_cast<unsigned char>(c)) * kPrime;
    return h;
  }

  std::array<SmallInt, kMask + 1> slots_;
  std::array<std::size_t, ReservedWordCount> lengths_{};
  std::size_t longest_ = 0;
};

}  // namespace

namespace {

const ReservedWordTable& Words() {
  static const ReservedWordTable table;
  return table;
}

}  // namespace

SmallInt FindReservedWord(const AnsiString& text) { return Words().Find(text); }

namespace {

bool IsBlank(char c) { return c == '\t' || c == '\r' || c == '\n' || c == ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLeadByte(char c) { return static_cast<Byte>(c) >= 0x81 && static_cast<Byte>(c) <= 0xFE; }
bool IsE(char c) { return c == 'e' || c == 'E'; }
bool IsWordByte(char c) { return IsDigit(c) || c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

// The tokenizer's state over one text; the steps follow the order in which a character is
// examined: statement end, comments, token break, open, extend.
class Tokenizer {
 public:
  // commands may hold the statements of an earlier text: their token storage is reused and
  // what is left over is dropped when the run ends.
  Tokenizer(const AnsiString& text, bool noParams, TABSSQLParams* params, std::vector<TSQLCommand>& commands)
      : s_(text), noParams_(noParams), params_(params), commands_(commands) {}

  void Run() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      // The common characters first, each as the general steps below would take it: a
      // blank, and a letter, digit or underscore that opens a word or number.
      if (IsBlank(c)) {
        if (open_) CloseToken();
        Count(c);
        prev_ = c;
        ++pos_;
        continue;
      }
      if (!open_ && IsWordByte(c)) {
        OpenWord(c);
        continue;
      }
      if (c == ';') {
        EndStatement();
        ++pos_;
        // The semicolon takes its column like any other character: the tokens after it on
        // its line are reported where they stand.
        ++col_;
        continue;
      }
      if (c == '-' && At(pos_ + 1) == '-') {
        // A line comment ends the open token: the line feed it swallows still separates
        // words, so "a--x" followed by "FROM" on the next line stays two words instead of
        // fusing into "aFROM".
        CloseToken();
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
        if (pos_ < s_.size()) {
          ++pos_;
          ++line_;
          col_ = 1;
        }
        prev_ = ' ';
        continue;
      }
      if (c == '/' && At(pos_ + 1) == '*') {
        pos_ += 2;
        col_ += 2;
        while (pos_ < s_.size()) {
          if (s_[pos_] == '*' && At(pos_ + 1) == '/') {
            pos_ += 2;
            col_ += 2;
            break;
          }
          Count(s_[pos_]);
          ++pos_;
        }
        continue;
      }
      const bool breaks = Breaks(c);
      char counted = c;
      if (open_ && (IsBlank(c) || breaks)) CloseToken();
      if (breaks || (!open_ && !IsBlank(c))) {
        counted = OpenToken(c);
      } else if (!IsBlank(c)) {
        Extend(c);
      }
      if (pos_ >= s_.size()) break;  // a quoted token ran to the end
      Count(counted);
      if (IsBlank(c)) CloseToken();
      prev_ = c;
      ++pos_;
      ExtendRun();
    }
    EndStatement();
    commands_.resize(used_);
  }

 private:
  char At(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
  TToken& Tok() { return command_->Tokens[tokens_ - 1]; }

  // The next token of the statement: one left from an earlier text is cleared and reused, so
  // that its text keeps its storage.
  TToken& NewToken() {
    std::vector<TToken>& v = command_->Tokens;
    if (tokens_ < v.size()) {
      TToken& t = v[tokens_++];
      t.ReservedWordId = KeywordNone;
      t.ParamValue.reset();
      return t;
    }
    ++tokens_;
    return v.emplace_back();
  }

  void Count(char c) {
    if (c == '\n') {
      ++line_;
      col_ = 1;
    } else if (c != '\r') {
      ++col_;
    }
  }

  bool Breaks(char c) {
    if (!open_) return !IsBlank(c);
    switch (c) {
      case '>': case '<': case '=': case '(': case ')': case ',': case '/': case '*': case ':': case '?': case '|':
        return true;
      default: break;
    }
    const TTokenType t = Tok().TokenType;
    if (c == '.' && t != tktInt) return true;
    if (t == tktDot && !IsDigit(c) && !IsBlank(c)) return true;
    if (t == tktString && (c == '+' || c == '-')) return true;
    if (t == tktInt && (c == '+' || c == '-') && !IsE(prev_)) return true;
    return false;
  }

  // A new open token at the current place, the statement opened first where none is.
  TToken& StartToken() {
    if (!stmtOpen_) {
      // A short statement's tokens fit at once instead of being moved at every doubling:
      // about one token per four characters of what is left, within bounds. A statement
      // left from an earlier text keeps its storage.
      if (used_ < commands_.size()) {
        command_ = &commands_[used_];
        command_->CurrentToken = 0;
      } else {
        command_ = &commands_.emplace_back();
      }
      ++used_;
      tokens_ = 0;
      command_->Tokens.reserve(std::clamp<std::size_t>((s_.size() - pos_) / 4 + 2, 4, 128));
      stmtOpen_ = true;
      depth_ = 0;
    }
    TToken& t = NewToken();
    t.LineNum = line_;
    t.ColumnNum = col_;
    open_ = true;
    wordToken_ = 0;
    return t;
  }

  // A word or number opened at the current character with all of its letters, digits and
  // underscores (a number's digits), as opening it and extending it byte by byte would.
  void OpenWord(char c) {
    TToken& t = StartToken();
    std::size_t end = pos_ + 1;
    if (IsDigit(c)) {
      t.TokenType = tktInt;
      while (end < s_.size() && IsDigit(s_[end])) ++end;
    } else {
      // The word's hash for the reserved words is made on the way: CloseToken uses it
      // unless the word grows by other characters first.
      t.TokenType = tktString;
      std::uint32_t h = ReservedWordTable::Step(ReservedWordTable::kSeed, ReservedWordTable::Upper(c));
      while (end < s_.size() && IsWordByte(s_[end])) h = ReservedWordTable::Step(h, ReservedWordTable::Upper(s_[end++]));
      wordHash_ = h;
      wordLength_ = end - pos_;
      wordToken_ = tokens_;
    }
    // A reused token's text has room already: clearing and appending keeps to it.
    t.Text.clear();
    t.Text.append(s_.data() + pos_, end - pos_);
    col_ += static_cast<Integer>(end - pos_);
    prev_ = s_[end - 1];
    pos_ = end;
  }

  // Opens a token at c; returns the character to count for the column (the closing
  // character after a quoted token).
  char OpenToken(char c) {
    TToken& t = StartToken();
    t.TokenType = tktString;
    t.Text.clear();
    t.Text.push_back(c);
    const char next = At(pos_ + 1);
    if (c == '\'' || c == '`' || c == '"' || c == '[' ||
        (c == ':' && (next == '\'' || next == '"' || next == '['))) {
      return ReadQuoted(c);
    }
    switch (c) {
      case '(':
        Tok().TokenType = tktLeftParenthesis;
        ++depth_;
        lastOpenLine_ = line_;
        lastOpenCol_ = col_;
        open_ = false;
        break;
      case ')':
        Tok().TokenType = tktRightParenthesis;
        --depth_;
        lastCloseLine_ = line_;
        lastCloseCol_ = col_;
        open_ = false;
        break;
      case '.': Tok().TokenType = tktDot; break;
      case ',':
        Tok().TokenType = tktComma;
        open_ = false;
        break;
      case '-': case '+': case '*': case '/': case '=': CloseToken(); break;
      case '|':
        if (next == '|') {
          Tok().Text += '|';
          ++pos_;
          ++col_;
        }
        CloseToken();
        break;
      case '<':
        if (next == '=' || next == '>') {
          Tok().Text += next;
          ++pos_;
          ++col_;
        }
        CloseToken();
        break;
      case '>':
        if (next == '=') {
          Tok().Text += next;
          ++pos_;
          ++col_;
        }
        CloseToken();
        break;
      default:
        if (IsDigit(c)) Tok().TokenType = tktInt;
        else if (IsLeadByte(c) && pos_ + 1 < s_.size()) TakeTrailByte();
        break;
    }
    return c;
  }

  // The rest of an open word's letters, digits and underscores, or of an open number's
  // digits, in one step: each of them would only extend the token by itself and move one
  // column on.
  void ExtendRun() {
    if (!open_) return;
    TToken& t = Tok();
    std::size_t end = pos_;
    if (t.TokenType == tktString) {
      while (end < s_.size() && IsWordByte(s_[end])) ++end;
    } else if (t.TokenType == tktInt) {
      while (end < s_.size() && IsDigit(s_[end])) ++end;
    }
    if (end == pos_) return;
    t.Text.append(s_, pos_, end - pos_);
    col_ += static_cast<Integer>(end - pos_);
    prev_ = s_[end - 1];
    pos_ = end;
  }

  // A GBK trail byte belongs to its lead byte, whatever character it looks like. Positions
  // count bytes: the trail byte is a column of its own.
  void TakeTrailByte() {
    ++pos_;
    ++col_;
    Tok().Text += s_[pos_];
  }

  char ReadQuoted(char c) {
    TToken& t = Tok();
    t.Text.clear();
    char closing = c == '[' ? ']' : c;
    t.TokenType = (c == '\'' || c == '"') ? tktQuotedString : c == '[' ? tktBracketedString : tktString;
    if (c == ':') {
      t.Text = ":";
      // The quote after the colon takes a column too, or every token after a quoted
      // parameter name on its line would be reported one column short.
      ++pos_;
      ++col_;
      closing = s_[pos_] == '[' ? ']' : s_[pos_];
    }
    const bool backquote = closing == '`';
    const Integer startLine = t.LineNum, startCol = t.ColumnNum;
    quotedOpen_ = true;
    quoteLine_ = startLine;
    quoteCol_ = startCol;
    // The opening character takes its column now and a line feed inside the text makes the
    // next character column 1: tokens after a text that spans lines are reported where they
    // stand, not one column to the right.
    ++pos_;
    ++col_;
    while (pos_ < s_.size()) {
      char ch = s_[pos_];
      if (backquote && ch == '\\') {
        ++pos_;
        if (pos_ >= s_.size()) break;
        ch = s_[pos_];
      }
      if (IsLeadByte(ch) && pos_ + 1 < s_.size()) {
        t.Text += ch;
        t.Text += s_[pos_ + 1];
        pos_ += 2;
        col_ += 2;
        continue;
      }
      if (ch == closing) {
        if (At(pos_ + 1) == closing) {
          t.Text += closing;
          pos_ += 2;
          col_ += 2;
          continue;
        }
        quotedOpen_ = false;
        break;
      }
      t.Text += ch;
      Count(ch);
      ++pos_;
    }
    if (quotedOpen_) {
      // The text ended inside the token: the statement end reports it.
      pos_ = s_.size();
      return closing;
    }
    CloseToken();
    if (c == '[' || closing == ']' || backquote) Tok().ReservedWordId = KeywordNone;
    return closing;
  }

  void Extend(char c) {
    TToken& t = Tok();
    if (t.TokenType == tktInt && !IsDigit(c) && c != '.' && !IsE(c) && c != '+' && c != '-')
      throw EABSException(30062, "Invalid numeric symbol '%s' at line %d, column %d",
                          {AnsiString(1, c), line_, col_});
    if (t.TokenType == tktDot && IsDigit(c)) t.TokenType = tktInt;
    t.Text += c;
    if (IsLeadByte(c) && pos_ + 1 < s_.size()) TakeTrailByte();
  }

  void CloseToken() {
    if (!open_) return;
    open_ = false;
    TToken& t = Tok();
    if (t.TokenType == tktInt) {
      for (char ch : t.Text)
        if (ch == '.' || IsE(ch)) t.TokenType = tktFloat;
      return;
    }
    if (t.TokenType != tktString) return;
    if (!noParams_ && !t.Text.empty() && (t.Text[0] == ':' || t.Text[0] == '?')) {
      t.TokenType = tktParameter;
      const TABSVariant* source = nullptr;
      AnsiString name;
      if (t.Text[0] == ':') {
        name = t.Text.substr(1);
        t.Text = name;
        if (params_ != nullptr) source = params_->LookupParam(name);
      } else {
        if (params_ != nullptr) source = params_->Items(paramNo_);
        ++paramNo_;
        t.Text = "Param" + std::to_string(paramNo_);
      }
      if (source == nullptr) throw EABSException(30358, "Value for parameter '%s' not found", {name});
      t.ParamValue = std::make_shared<TABSVariant>();
      t.ParamValue->Assign(*source);
      return;
    }
    const SmallInt id = wordToken_ == tokens_ && wordLength_ == t.Text.size() ? Words().FindHashed(t.Text, wordHash_)
                                                                                 : FindReservedWord(t.Text);
    if (id > 0) {
      t.TokenType = tktReservedWord;
      t.ReservedWordId = id;
    }
  }

  void EndStatement() {
    CloseToken();
    const bool wasOpen = stmtOpen_;
    stmtOpen_ = false;
    if (wasOpen) command_->Tokens.resize(tokens_);  // what an earlier text left beyond
    if (wasOpen && depth_ > 0)
      throw EABSException(30059, "Missing symbol ')' at line %d, column %d", {lastOpenLine_, lastOpenCol_});
    if (wasOpen && depth_ < 0)
      throw EABSException(30060, "Unexpected symbol ')' found at line %d, column %d", {lastCloseLine_, lastCloseCol_});
    prev_ = ' ';
    if (quotedOpen_) throw EABSException(30061, "Unterminated string at line %d, column %d", {quoteLine_, quoteCol_});
  }

  const AnsiString& s_;
  bool noParams_;
  TABSSQLParams* params_;
  std::vector<TSQLCommand>& commands_;
  TSQLCommand* command_ = nullptr;  // the statement being filled
  std::size_t used_ = 0;            // statements of this text so far
  std::size_t tokens_ = 0;          // tokens of the statement being filled
  std::uint32_t wordHash_ = 0;      // the reserved-word hash of the word OpenWord read last
  std::size_t wordLength_ = 0;      // its length then
  std::size_t wordToken_ = 0;       // its number in the statement plus one; 0 for none
  std::size_t pos_ = 0;
  Integer line_ = 1, col_ = 1;
  Integer depth_ = 0;
  bool stmtOpen_ = false, open_ = false, quotedOpen_ = false;
  Integer quoteLine_ = 0, quoteCol_ = 0;
  Integer lastOpenLine_ = 0, lastOpenCol_ = 0, lastCloseLine_ = 0, lastCloseCol_ = 0;
  char prev_ = ' ';
  Integer paramNo_ = 0;
};

}  // namespace

TABSLexer::TABSLexer(const AnsiString& sql, bool noParams, TABSSQLParams* params) {
  Retokenize(sql, noParams, params);
}

void TABSLexer::Retokenize(const AnsiString& sql, bool noParams, TABSSQLParams* params) {
  current_ = -1;
  try {
    Tokenizer(sql, noParams, params, commands_).Run();
  } catch (...) {
    commands_.clear();
    throw;
  }
}

TSQLCommand* TABSLexer::Current() const {
  if (current_ < 0 || current_ >= GetCommandCount()) return nullptr;
  return const_cast<TSQLCommand*>(&commands_[static_cast<std::size_t>(current_)]);
}

bool TABSLexer::NextCommand() {
  ++current_;
  return current_ < GetCommandCount();
}

bool TABSLexer::GetCurrentToken(TToken& token) const {
  const TSQLCommand* c = Current();
  if (c != nullptr && c->CurrentToken >= 0 && c->CurrentToken < static_cast<Integer>(c->Tokens.size())) {
    token = c->Tokens[static_cast<std::size_t>(c->CurrentToken)];
    return true;
  }
  token.TokenType = tktNone;
  return false;
}

bool TABSLexer::PeekNextToken(TToken& token) const {
  const TSQLCommand* c = Current();
  const Integer next = c != nullptr ? c->CurrentToken + 1 : 0;
  if (c != nullptr && next >= 0 && next < static_cast<Integer>(c->Tokens.size())) {
    token = c->Tokens[static_cast<std::size_t>(next)];
    return true;
  }
  token.TokenType = tktNone;
  token.Text.clear();
  return false;
}

const TToken* TABSLexer::Advance() {
  TSQLCommand* c = Current();
  if (c == nullptr) return nullptr;
  const Integer size = static_cast<Integer>(c->Tokens.size());
  // Also past the end: each step a reader takes moves the position, so one that steps back by
  // the steps it took lands where it began.
  ++c->CurrentToken;
  if (c->CurrentToken < 0 || c->CurrentToken >= size) return nullptr;
  return &c->Tokens[static_cast<std::size_t>(c->CurrentToken)];
}

bool TABSLexer::NextToken(TToken& token) {
  if (TSQLCommand* c = Current(); c != nullptr) ++c->CurrentToken;
  if (GetCurrentToken(token)) return true;
  token.Text.clear();
  return false;
}

bool TABSLexer::SetPosition(Integer index) {
  TSQLCommand* c = Current();
  if (c == nullptr) return false;
  c->CurrentToken = index;
  return index < static_cast<Integer>(c->Tokens.size());
}

bool TABSLexer::GotoToken(Integer index, TToken& token) {
  SetPosition(index);
  return GetCurrentToken(token);
}

Integer TABSLexer::GetTokenCount() const {
  const TSQLCommand* c = Current();
  return c != nullptr ? static_cast<Integer>(c->Tokens.size()) : 0;
}

void TABSLexer::AddCommand() {
  commands_.emplace_back();
  current_ = GetCommandCount() - 1;
}

void TABSLexer::AddToken(const TToken& token) {
  commands_.back().Tokens.push_back(token);
  commands_.back().CurrentToken = static_cast<Integer>(commands_.back().Tokens.size()) - 1;
}

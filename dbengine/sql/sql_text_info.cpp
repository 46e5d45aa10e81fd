#include "dbengine/sql/sql_text_info.h"

#include <cctype>
#include <vector>

#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/data/fields.h"
#include "platform/data/index_defs.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/strings.h"

namespace {

enum class TTokenKind { Name, Quoted, Number, Symbol, Text };

struct TTextToken {
  TTokenKind Kind;
  AnsiString Text;  // a quoted name without its quotes
  Integer Depth;    // parentheses around it
};

bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

std::vector<TTextToken> Scan(const AnsiString& sql) {
  std::vector<TTextToken> tokens;
  Integer depth = 0;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == AnsiString::npos ? n : end + 2;
    } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      const std::size_t end = sql.find(close, i + 1);
      const std::size_t stop = end == AnsiString::npos ? n : end;
      tokens.push_back({c == '\'' ? TTokenKind::Text : TTokenKind::Quoted, sql.substr(i + 1, stop - i - 1), depth});
      i = stop + 1;
    } else if (IsNameChar(c)) {
      std::size_t j = i;
      while (j < n) {
        const unsigned char d = static_cast<unsigned char>(sql[j]);
        if (d >= 0x81 && d <= 0xFE && j + 1 < n) {
          j += 2;  // a double-byte character: its trail byte may look like a symbol
          continue;
        }
        if (!IsNameChar(d)) break;
        ++j;
      }
      tokens.push_back({std::isdigit(c) ? TTokenKind::Number : TTokenKind::Name, sql.substr(i, j - i), depth});
      i = j;
    } else {
      if (c == ')') --depth;
      tokens.push_back({TTokenKind::Symbol, AnsiString(1, static_cast<char>(c)), depth});
      if (c == '(') ++depth;
      ++i;
    }
  }
  return tokens;
}

bool IsWord(const TTextToken& t, const char* word) { return t.Kind == TTokenKind::Name && SameText(t.Text, word); }

bool IsNameToken(const TTextToken& t) { return t.Kind == TTokenKind::Name || t.Kind == TTokenKind::Quoted; }

// A name with its qualifiers ("db.t") from tokens[at]; at moves past it.
AnsiString ReadQualifiedName(const std::vector<TTextToken>& tokens, std::size_t& at, AnsiString* lastPart = nullptr) {
  AnsiString name = tokens[at].Text;
  AnsiString last = name;
  ++at;
  while (at + 1 < tokens.size() && tokens[at].Kind == TTokenKind::Symbol && tokens[at].Text == "." &&
         IsNameToken(tokens[at + 1])) {
    last = tokens[at + 1].Text;
    name += "." + last;
    at += 2;
  }
  if (lastPart) *lastPart = last;
  return name;
}

// Words that may follow the table of a one-table SELECT.
bool EndsFromClause(const TTextToken& t) {
  for (const char* word : {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "MINUS", "INTERSECT", "FOR",
                           "LIMIT", "INTO"})
    if (IsWord(t, word)) return true;
  return t.Kind == TTokenKind::Symbol && (t.Text == ";" || t.Text == ")");
}

// Words that mean another table joins the first.
bool JoinsATable(const TTextToken& t) {
  for (const char* word : {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER"})
    if (IsWord(t, word)) return true;
  return t.Kind == TTokenKind::Symbol && t.Text == ",";
}

AnsiString SelectTable(const std::vector<TTextToken>& tokens) {
  std::size_t at = 0;
  while (at < tokens.size() && !(tokens[at].Depth == 0 && IsWord(tokens[at], "FROM"))) ++at;
  if (++at >= tokens.size() || !IsNameToken(tokens[at])) return AnsiString();
  const AnsiString table = ReadQualifiedName(tokens, at);
  if (at < tokens.size() && IsWord(tokens[at], "AS")) ++at;
  if (at < tokens.size() && IsNameToken(tokens[at]) && !EndsFromClause(tokens[at]) && !JoinsATable(tokens[at])) ++at;
  if (at == tokens.size() || EndsFromClause(tokens[at])) return table;
  return AnsiString();
}

}  // namespace

AnsiString TableNameFromSQL(const AnsiString& sql) {
  const std::vector<TTextToken> tokens = Scan(sql);
  if (tokens.empty()) return AnsiString();
  std::size_t at = 1;
  if (IsWord(tokens[0], "SELECT")) return SelectTable(tokens);
  if (IsWord(tokens[0], "INSERT")) {
    if (at < tokens.size() && IsWord(tokens[at], "INTO")) ++at;
  } else if (IsWord(tokens[0], "DELETE")) {
    if (at < tokens.size() && IsWord(tokens[at], "FROM")) ++at;
  } else if (!IsWord(tokens[0], "UPDATE")) {
    return AnsiString();
  }
  if (at >= tokens.size() || !IsNameToken(tokens[at])) return AnsiString();
  return ReadQualifiedName(tokens, at);
}

std::unique_ptr<TIndexDef> IndexForOrderBy(const AnsiString& sql, const TDataSet* dataSet) {
  const std::vector<TTextToken> tokens = Scan(sql);
  // The last ORDER BY of the outermost level orders the result.
  std::size_t at = tokens.size();
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
    if (tokens[i].Depth == 0 && IsWord(tokens[i], "ORDER") && IsWord(tokens[i + 1], "BY")) at = i + 2;
  if (at >= tokens.size()) return nullptr;
  auto order = std::make_unique<TIndexDef>(nullptr);
  for (;;) {
    if (at >= tokens.size()) break;
    AnsiString field;
    if (tokens[at].Kind == TTokenKind::Number) {
      const Integer position = StrToIntDef(tokens[at].Text, 0);
      if (dataSet == nullptr || position < 1 || position > dataSet->FieldCount()) return nullptr;
      field = dataSet->Fields()->Fields(position - 1)->GetFieldName();
      ++at;
    } else if (IsNameToken(tokens[at])) {
      ReadQualifiedName(tokens, at, &field);
    } else {
      return nullptr;
    }
    order->Fields += (order->Fields.empty() ? "" : ";") + field;
    while (at < tokens.size() && tokens[at].Kind == TTokenKind::Name && !IsWord(tokens[at], "LIMIT") &&
           !IsWord(tokens[at], "FOR")) {
      if (IsWord(tokens[at], "DESC")) order->DescFields += (order->DescFields.empty() ? "" : ";") + field;
      ++at;  // ASC, DESC, NOCASE and the like
    }
    if (at < tokens.size() && tokens[at].Kind == TTokenKind::Symbol && tokens[at].Text == ",") {
      ++at;
      continue;
    }
    break;
  }
  return order->Fields.empty() ? nullptr : std::move(order);
}

AnsiString RowsPartOfSelect(const AnsiString& sql) {
  const std::vector<TTextToken> tokens = Scan(sql);
  if (tokens.empty() || !IsWord(tokens[0], "SELECT")) return AnsiString();
  std::size_t end = tokens.size();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (IsWord(tokens[i], "TOP") || IsWord(tokens[i], "LIMIT")) return AnsiString();
    if (i + 1 < tokens.size() && tokens[i].Depth == 0 && IsWord(tokens[i], "ORDER") && IsWord(tokens[i + 1], "BY"))
      end = i;
  }
  AnsiString key;
  for (std::size_t i = 0; i < end; ++i)
    key += AnsiString(1, static_cast<char>('0' + static_cast<int>(tokens[i].Kind))) + tokens[i].Text + "\n";
  return key;
}

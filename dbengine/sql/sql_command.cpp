#include "dbengine/sql/sql_command.h"

#include <cctype>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/session.h"

bool IsWordToken(const TToken& token) {
  if (token.TokenType != tktString || token.Text.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(token.Text[0]);
  return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool IsNameToken(const TToken& token, bool allowReserved, bool allowParameter, bool allowQuoted) {
  return IsWordToken(token) || token.TokenType == tktBracketedString ||
         (allowQuoted && token.TokenType == tktQuotedString) ||
         (allowReserved && token.TokenType == tktReservedWord) ||
         (allowParameter && token.TokenType == tktParameter);
}

AnsiString NameOf(const TToken& token) {
  if (token.TokenType == tktParameter && token.ParamValue) return token.ParamValue->GetAsString();
  return token.Text;
}

TABSSQLCommand::TABSSQLCommand(TABSLexer& lexer, TABSSQLProcessor& query) : Lexer(lexer), Query(query) {
  GetCurrentToken();
}

bool TABSSQLCommand::IsSymbol(const char* text) const { return Token->TokenType == tktString && Token->Text == text; }

void TABSSQLCommand::TokenError(Integer code, const char* message) const {
  throw EABSException(code, message, {Token->Text, Token->LineNum, Token->ColumnNum});
}

void TABSSQLCommand::RefuseInTransaction(const TABSBaseSession& session, Integer code, const char* operation) {
  if (session.InTransaction)
    throw EABSException(code, "Cannot perform '%s' operation on a database in transaction", {AnsiString(operation)});
}

void TABSSQLCommand::ExpectedError(Integer code, const char* expected) const {
  throw EABSException(code, "Token '%s' expected, but '%s' found at line %d, column %d",
                      {AnsiString(expected), Token->Text, Token->LineNum, Token->ColumnNum});
}

void TABSSQLCommand::EndError(Integer code) const {
  TToken last;
  const Integer count = Lexer.GetTokenCount();
  if (count > 0) {
    TABSLexer& lexer = const_cast<TABSLexer&>(Lexer);
    const Integer position = lexer.GetPosition();
    lexer.GotoToken(count - 1, last);
    lexer.SetPosition(position);
  }
  throw EABSException(code, "Unexpected end of SQL command found at line %d, column %d",
                      {last.LineNum, last.ColumnNum});
}

void TABSSQLCommand::ExpectNextToken(std::initializer_list<TTokenType> allowed, Integer code, const char* message) {
  if (!NextToken() && code != -1) EndError(30161);
  if (allowed.size() == 0 || code == -1) return;
  for (TTokenType t : allowed)
    if (Token->TokenType == t) return;
  TokenError(code, message);
}

void TABSSQLCommand::ParseFieldNameList(std::vector<AnsiString>& names) {
  // A backquoted name is a name whatever it starts with, as it is in expressions.
  auto isName = [this] {
    return (Token->TokenType == tktString && !IsOperatorSymbol(Token->Text)) ||
           Token->TokenType == tktQuotedString || Token->TokenType == tktBracketedString;
  };
  if (!isName())
    throw EABSException(10408, "Field name expected, but expression '%s...' found at line %d, column %d",
                        {Token->Text, Token->LineNum, Token->ColumnNum});
  for (;;) {
    names.push_back(Token->Text);
    NextToken();
    if (Token->TokenType != tktComma) return;
    NextToken();
    if (!isName()) TokenError(10406, "Unexpected token '%s' found at line %d, column %d");
  }
}

void TABSSQLCommand::ParseTableName(AnsiString& databaseName, AnsiString& tableName, bool& memory,
                                    AnsiString& password, AnsiString& alias) {
  databaseName.clear();
  password.clear();
  alias.clear();
  memory = false;
  if (!IsNameToken(*Token)) TokenError(30230, "Table name expected, but '%s' found at line %d, column %d");
  if (IsWord(skw::MEMORY)) {
    memory = true;
    NextToken();
    if (!IsNameToken(*Token)) TokenError(30231, "Table name expected, but '%s' found at line %d, column %d");
  }
  tableName = NameOf(*Token);
  NextToken();
  if (Token->TokenType == tktDot) {
    databaseName = tableName;
    NextToken();
    tableName = NameOf(*Token);
    NextToken();
  }
  ParseAlias(alias);
  if (IsWord(skw::PASSWORD)) {
    NextToken();
    if (Token->TokenType != tktQuotedString && Token->TokenType != tktParameter)
      TokenError(30238, "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
    password = NameOf(*Token);
    NextToken();
  }
}

bool TABSSQLCommand::ParseAlias(AnsiString& alias) {
  if (IsWord(skw::AS)) {
    NextToken();
    if (!IsNameToken(*Token, false, true, true))
      TokenError(30177, "Field pseudonym expected, but '%s' found at line %d, column %d");
  } else if (!IsWordToken(*Token) && Token->TokenType != tktBracketedString && Token->TokenType != tktParameter) {
    return false;
  }
  alias = NameOf(*Token);
  NextToken();
  return true;
}

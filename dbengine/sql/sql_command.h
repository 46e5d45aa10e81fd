// TABSSQLCommand: what every SQL statement shares: reading its tokens, the table-name clause,
// field-name lists and aliases, with the parser's errors (each naming the offending token and
// its position). A statement parses itself from the lexer, then runs once.
#pragma once

#include <initializer_list>
#include <vector>

#include "dbengine/sql/sql_lexer.h"

class TABSAO;
class TABSBaseSession;
class TABSCursor;
class TABSSQLProcessor;

// Parser messages raised by more than one statement.
inline constexpr const char* kTableNameExpected = "Table name expected, but '%s' found at line %d, column %d";
inline constexpr const char* kUnexpectedToken = "Unexpected token '%s' found at line %d, column %d";

// Keyword ids the statements test.
namespace skw {
inline constexpr SmallInt ADD = 2, ALL = 3, ALTER = 5, AS = 9, ASC = 10, BY = 20, CASE = 23, COLUMN = 35,
                          COMMIT = 36, CORRESPONDING = 43, CREATE = 45, CROSS = 46, DEFAULT = 59, DELETE = 62,
                          DESC = 63, DISTINCT = 68, DROP = 71, EXCEPT = 76, EXISTS = 80, FROM = 90, FULL = 91,
                          GROUP = 97, HAVING = 98, IMMEDIATE = 101, INNER = 105, INSERT = 108, INTERSECT = 111,
                          INTO = 113, JOIN = 116, KEY = 117, LEFT = 121, MEMORY = 128, MINUS = 130, NATURAL = 136,
                          NOT = 140, NULL_ = 141, ON = 146, ORDER = 151, OUTER = 152, PRIMARY = 161, RIGHT = 172,
                          ROLLBACK = 173, SELECT = 179, SET = 182, TABLE = 194, TO = 201, TOP = 202,
                          TRANSACTION = 204, UNION = 209, UNIQUE = 210, UPDATE = 212, USING = 216, VALUES = 218,
                          WHERE = 224, PASSWORD = 230, BLOBBLOCKSIZE = 231, BLOBCOMPRESSIONMODE = 232,
                          BLOBCOMPRESSIONALGORITHM = 233, MODIFY = 235, INDEX = 237, NOCASE = 238, INCREMENT = 249,
                          MAXVALUE = 251, MINVALUE = 252, CYCLED = 253, NOMAXVALUE = 254, NOMINVALUE = 255,
                          NOCYCLED = 256, INITIALVALUE = 257, STARTVALUE = 258, RENAME = 259, START = 260,
                          FLUSH = 261, IF = 265, TRUNCATE = 266;
}  // namespace skw

// A word: a plain name, not an operator symbol.
bool IsWordToken(const TToken& token);
// A word, quoted, bracketed, reserved-word or parameter token.
bool IsNameToken(const TToken& token, bool allowReserved = true, bool allowParameter = true,
                 bool allowQuoted = true);
// The token's text, or a parameter's value as a string.
AnsiString NameOf(const TToken& token);

class TABSSQLCommand : public TObject {
 public:
  // The lexer stands on the statement's first token (not owned; it outlives the command).
  TABSSQLCommand(TABSLexer& lexer, TABSSQLProcessor& query);

  // Reads the statement into the command's fields.
  virtual void Parse() = 0;
  // Runs the statement: openResult asks for a readable result, outerOp / outerCursor are the
  // enclosing query's row (a subquery's context), readOnly receives whether the result may
  // be changed, requestLive asks for a live result where one is possible.
  virtual void Execute(bool openResult, TABSAO* outerOp, TABSCursor* outerCursor, bool& readOnly,
                       bool requestLive) = 0;
  // The result of the last execution, positioned anywhere; nullptr when there is none.
  virtual TABSCursor* GetResultCursor() { return nullptr; }

  Integer RowsAffected = 0;  // rows inserted, updated or deleted by the last execution

 protected:
  bool GetCurrentToken() {
    Settle(Lexer.TokenAt(0), false);
    return Token != &end_;
  }
  bool NextToken() {
    Settle(Lexer.Advance(), true);
    return Token != &end_;
  }
  void Settle(const TToken* token, bool advanced) { Token = SettleToken(token, Token, end_, advanced); }
  bool AtEnd() const { return Token->TokenType == tktNone; }
  bool IsWord(SmallInt id) const { return IsReservedWord(*Token, id); }
  bool IsSymbol(const char* text) const;
  // Advances; with code != -1 raises 30161 at the end of the statement, and, when allowed is
  // not empty, code with message (the token's text, line and column) for another type.
  void ExpectNextToken(std::initializer_list<TTokenType> allowed, Integer code, const char* message);
  // Advances where the grammar needs another token: 30161 at the end of the statement.
  void NeedNextToken() { ExpectNextToken({}, 30161, ""); }
  // message with the current token's text, line and column.
  [[noreturn]] void TokenError(Integer code, const char* message) const;
  // A table's structure changes outside transactions only: a rollback could not undo it, and
  // would take back the rows a restructure copied. code with "Cannot perform '%s' operation
  // on a database in transaction" while session is in one.
  static void RefuseInTransaction(const TABSBaseSession& session, Integer code, const char* operation);
  // "Token '%s' expected, but '%s' found at line %d, column %d".
  [[noreturn]] void ExpectedError(Integer code, const char* expected) const;
  // "Unexpected end of SQL command found at line %d, column %d" at the statement's last token.
  [[noreturn]] void EndError(Integer code) const;
  // Names separated by commas: 10408 when none starts, 10406 after a comma.
  void ParseFieldNameList(std::vector<AnsiString>& names);
  // [MEMORY] [database .] table [alias] [PASSWORD password] from the current token.
  void ParseTableName(AnsiString& databaseName, AnsiString& tableName, bool& memory, AnsiString& password,
                      AnsiString& alias);
  // AS name, or a word, bracketed or parameter token directly; false when there is none.
  bool ParseAlias(AnsiString& alias);

  TABSLexer& Lexer;
  TToken end_;                  // what the parser sees past the end of the tokens
  const TToken* Token = &end_;  // the current token where the lexer keeps it, or end_
  TABSSQLProcessor& Query;
  bool MemoryFlag = false;  // the statement's table is in the in-memory database
};

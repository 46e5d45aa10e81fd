#include "dbengine/sql/ddl_index_statements.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/table_cursor.h"

namespace {

constexpr const char* kIndexExpected = "'INDEX' keyword expected, but '%s' found at line %d, column %d";

}  // namespace

void TABSDDLCreateIndex::Parse() {
  if (IsWord(skw::UNIQUE)) {
    index_.Unique = true;
    NeedNextToken();
    if (Token->TokenType != tktReservedWord) TokenError(30267, kIndexExpected);
  }
  if (!IsWord(skw::INDEX)) TokenError(30268, kIndexExpected);
  NeedNextToken();
  if (!IsNameToken(*Token, true, false)) TokenError(30269, "index name expected, but '%s' found at line %d, column %d");
  index_.Name = Token->Text;
  NeedNextToken();
  if (!IsWord(skw::ON))
    TokenError(Token->TokenType == tktReservedWord ? 30271 : 30270,
               "'ON' keyword expected, but '%s' found at line %d, column %d");
  NeedNextToken();
  const Integer tableAt = Lexer.GetPosition();
  ParseTableName(databaseName_, tableName_, MemoryFlag, password_, alias_);
  if (Token->TokenType != tktLeftParenthesis) {
    // A word after the table that no "(" follows is where the columns should have begun
    // (CREATE INDEX ix ON t a): name it, not what lies beyond the alias it was taken for.
    const TToken* after = Lexer.TokenAt(tableAt + 1 - Lexer.GetPosition());
    if (!MemoryFlag && databaseName_.empty() && password_.empty() && !alias_.empty() && after != nullptr &&
        after->TokenType != tktReservedWord && after->Text == alias_)
      throw EABSException(30273, "'(' symbol expected, but '%s' found at line %d, column %d",
                          {after->Text, after->LineNum, after->ColumnNum});
    TokenError(30273, "'(' symbol expected, but '%s' found at line %d, column %d");
  }
  for (;;) {
    NextToken();
    if (IsWord(skw::PASSWORD)) {
      NextToken();
      if (Token->TokenType != tktQuotedString && Token->TokenType != tktParameter)
        TokenError(30275, "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
      password_ = NameOf(*Token);
      NextToken();
      if (Token->TokenType != tktComma && Token->TokenType != tktRightParenthesis)
        TokenError(30276, "')' or ',' symbol expected, but '%s' found at line %d, column %d");
    } else {
      if (!IsNameToken(*Token, true, false)) TokenError(30274, "Field name expected, but '%s' found at line %d, column %d");
      ddl::TABSIndexField column;
      column.Name = Token->Text;
      for (NextToken(); !AtEnd() && Token->TokenType != tktComma && Token->TokenType != tktRightParenthesis; NextToken()) {
        if (IsWord(skw::ASC)) column.Descending = false;
        else if (IsWord(skw::DESC)) column.Descending = true;
        else if (IsWord(skw::CASE)) column.CaseInsensitive = false;
        else if (IsWord(skw::NOCASE)) column.CaseInsensitive = true;
      }
      index_.Columns.push_back(column);
    }
    if (Token->TokenType != tktComma) break;
  }
}

void TABSDDLCreateIndex::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) {
  RowsAffected = 0;
  const bool inMemory = MemoryFlag || Query.InMemory;
  TABSBaseSession& session = Query.SessionFor(databaseName_, inMemory, password_);
  RefuseInTransaction(session, 20175, "AddIndex");
  std::unique_ptr<TABSTableCursor> cursor = OpenTableCursor(session, tableName_, inMemory);
  TABSIndexDef def;
  def.Name = index_.Name;
  def.Unique = index_.Unique;
  for (const ddl::TABSIndexField& c : index_.Columns) def.Columns.push_back({c.Name, c.Descending, c.CaseInsensitive, kWholeField});
  cursor->AddIndex(def);
}

void TABSDDLDropIndex::Parse() {
  if (!NextToken()) EndError(30278);
  // The table-name clause reads [MEMORY] [a .] b [alias] [PASSWORD p]: with a further "." its
  // two names are database and table and the index follows, otherwise they are table and
  // index, and a lone name is an index without its table.
  AnsiString first, second, alias;
  ParseTableName(first, second, MemoryFlag, password_, alias);
  if (Token->TokenType == tktDot) {
    if (!NextToken()) EndError(30281);
    databaseName_ = first;
    tableName_ = second;
    indexName_ = NameOf(*Token);
    NextToken();
  } else if (first.empty()) {
    throw EABSException(30498, "Table name expected, but '%s' found at line %d, column %d",
                        {second, Token->LineNum, Token->ColumnNum});
  } else {
    tableName_ = first;
    indexName_ = second;
  }
  if (IsWord(skw::PASSWORD)) {
    NeedNextToken();
    if (Token->TokenType != tktQuotedString && Token->TokenType != tktParameter)
      TokenError(30282, "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
    password_ = NameOf(*Token);
  }
}

void TABSDDLDropIndex::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) {
  RowsAffected = 0;
  const bool inMemory = MemoryFlag || Query.InMemory;
  TABSBaseSession& session = Query.SessionFor(databaseName_, inMemory, password_);
  RefuseInTransaction(session, 20177, "DeleteIndex");
  std::unique_ptr<TABSTableCursor> cursor = OpenTableCursor(session, tableName_, inMemory);
  cursor->DeleteIndex(indexName_);
}

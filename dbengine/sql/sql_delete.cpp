#include "dbengine/sql/sql_delete.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/sql_select.h"
#include "dbengine/sql/sql_update.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/sql/table_locks.h"

TABSSQLDelete::TABSSQLDelete(TABSLexer& lexer, TABSSQLProcessor& query) : TABSSQLCommand(lexer, query) {}

TABSSQLDelete::~TABSSQLDelete() = default;

void TABSSQLDelete::Parse() {
  lexer_ = std::make_unique<TABSLexer>("", true, nullptr);
  lexer_->AddCommand();
  TToken select = *Token;
  select.TokenType = tktReservedWord;
  select.ReservedWordId = skw::SELECT;
  select.Text = "SELECT";
  lexer_->AddToken(select);
  TToken star = *Token;
  star.TokenType = tktString;
  star.ReservedWordId = KeywordNone;
  star.Text = "*";
  lexer_->AddToken(star);
  while (NextToken()) lexer_->AddToken(*Token);
  lexer_->SetPosition(0);
  select_ = std::make_unique<TABSSQLSelect>(*lexer_, Query);
  select_->Parse();
  // What the condition leaves unread must not be dropped: WHERE b = (SELECT ...) + 5 would
  // delete the rows where b equals the subquery alone.
  TToken left;
  if (lexer_->GetCurrentToken(left))
    throw EABSException(30218, "Unexpected token '%s' found at line %d, column %d",
                        {left.Text, left.LineNum, left.ColumnNum});
}

void TABSSQLDelete::Execute(bool, TABSAO*, TABSCursor*, bool& readOnly, bool) {
  RowsAffected = 0;
  select_->Execute(true, nullptr, nullptr, readOnly, true);
  TABSAO* tree = select_->Tree();
  // Rows of a join or a derived table are copies: deleting them would change nothing stored.
  if (!tree->IsTableOperand()) throw EABSException(30224, "DELETE needs exactly one table in FROM");
  TABSLocalCursor& result = *tree->RowCursor();
  // Deleted through a cursor of its own, so the result's filter and index stay untouched.
  std::unique_ptr<TABSTableCursor> target = OpenTableCursor(*result.Session, result.TableName, result.InMemory);
  // Held from here to the end, whatever happens; given up only while waiting for the table.
  TABSTableDataHold hold(result);
  const bool batch = !result.Session->InTransaction;
  TABSWriteLock lock(*target, 20223, TABSTableDataHold::Release, TABSTableDataHold::Retake);
  // The rows are read once the table is this statement's: a row another session changed
  // while this one waited for the lock is judged as it is now, not as it was.
  const std::vector<TABSRecordID> ids = CollectRecordIds(result);
  if (batch) target->BeginBatch();
  try {
    for (const TABSRecordID& id : ids) {
      if (!GotoRecord(*target, id)) continue;
      DeleteCursorRecord(*target);
      ++RowsAffected;
    }
  } catch (...) {
    if (batch) target->RollbackBatch();
    RowsAffected = 0;
    throw;
  }
  if (batch) target->CommitBatch();
}

#include "dbengine/sql/sql_transaction.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/storage/session.h"
#include "platform/data/db_error.h"

void TABSSQLStartTransaction::Parse() {
  if (AtEnd()) throw EABSException(30457, "Blank SQL command");
  if (!IsWord(skw::START)) ExpectedError(30458, "START");
  if (!NextToken()) EndError(30459);
  if (!IsWord(skw::TRANSACTION)) ExpectedError(30460, "TRANSACTION");
}

void TABSSQLStartTransaction::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) {
  TABSBaseSession& session = Query.QuerySession();
  // The database component's own refusal, without a component name.
  if (session.InTransaction) DatabaseError("Database is already within a transaction");
  session.StartTransaction();
}

void TABSSQLCommit::Parse() {
  flush_ = false;
  if (AtEnd()) throw EABSException(30461, "Blank SQL command");
  if (!IsWord(skw::COMMIT)) ExpectedError(30462, "COMMIT");
  while (NextToken())
    if (IsWord(skw::FLUSH)) flush_ = true;
}

void TABSSQLCommit::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) { Query.QuerySession().Commit(flush_); }

void TABSSQLRollback::Parse() {
  if (AtEnd()) throw EABSException(30463, "Blank SQL command");
  if (!IsWord(skw::ROLLBACK)) ExpectedError(30464, "ROLLBACK");
}

void TABSSQLRollback::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) { Query.QuerySession().Rollback(); }

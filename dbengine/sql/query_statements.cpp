#include "dbengine/sql/query_statements.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"

TABSQueryStatements::TABSQueryStatements(TABSDatabase& database, const AnsiString& sql, bool requestLive,
                                         bool inMemory, const AnsiString& databaseName,
                                         const AnsiString& sessionName) {
  if (database.LocalSession() == nullptr) throw EABSException(20151, "Pointer is nil");
  processor_ = std::make_unique<TABSSQLProcessor>(*database.LocalSession());
  processor_->RequestLive = requestLive;
  processor_->InMemory = inMemory;
  processor_->DatabaseName = databaseName;
  processor_->SessionName = sessionName;
  processor_->SetSQLText(sql);
}

TABSQueryStatements::~TABSQueryStatements() = default;

TABSSQLParams& TABSQueryStatements::Params() { return processor_->Params(); }
TABSCursor* TABSQueryStatements::Execute() { return processor_->Execute(); }
Int64 TABSQueryStatements::RowsAffected() const { return processor_->RowsAffected; }
bool TABSQueryStatements::ReadOnlyResult() const { return processor_->ReadOnlyResult; }

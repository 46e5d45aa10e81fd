// TABSQueryStatements: the statement processor of a prepared query, behind a header that
// names no storage types (the platform's parameter kinds share names with the page types,
// so the query component cannot see both).
#pragma once

#include <memory>

#include "dbengine/sql/sql_lexer.h"

class TABSCursor;
class TABSDatabase;
class TABSSQLProcessor;

class TABSQueryStatements {
 public:
  // A processor on database's connection (REQUIRES: connected; it outlives this) that runs
  // sql; databaseName and sessionName are the query's, for LASTAUTOINC.
  TABSQueryStatements(TABSDatabase& database, const AnsiString& sql, bool requestLive, bool inMemory,
                      const AnsiString& databaseName, const AnsiString& sessionName);
  ~TABSQueryStatements();

  TABSSQLParams& Params();
  // Runs every statement; the last one's result cursor (owned here) or nullptr.
  TABSCursor* Execute();
  Int64 RowsAffected() const;
  bool ReadOnlyResult() const;

 private:
  std::unique_ptr<TABSSQLProcessor> processor_;
};

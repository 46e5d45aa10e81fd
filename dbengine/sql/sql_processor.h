// TABSSQLProcessor: runs one SQL text: lexes it, then parses and executes its statements one
// after the other (each statement sees the effects of those before it), sums the rows they
// affected and keeps the last statement's result cursor. It is the plain entry point the
// query component wraps: SetSQLText, Params, Execute (ExecSQL and Open alike),
// RowsAffected, ReadOnlyResult and the result cursor it owns.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/sql_command.h"
#include "dbengine/sql/sql_lexer.h"

class TABSBaseSession;
class TABSLocalSession;

class TABSSQLProcessor : public TObject {
 public:
  // session: the connected session of the query's database (not owned; outlives this).
  explicit TABSSQLProcessor(TABSBaseSession& session);
  ~TABSSQLProcessor() override;

  void SetSQLText(const AnsiString& text) { sqlText_ = text; }
  const AnsiString& GetSQLText() const { return sqlText_; }
  // The parameters bound by name or position while the text is lexed.
  TABSSQLParams& Params() { return params_; }
  // Runs every statement of the text: 30145 "Blank SQL command" for a text without any;
  // the first failure ends the run (earlier statements keep their effects). Returns the last
  // statement's result cursor at its first row, or nullptr; it stays owned by the processor
  // until the next run. Every failure leaves as an engine or platform exception: a failure
  // of the C++ library underneath (a position out of range, memory exhausted) as 20253
  // "Error executing SQL command: %s".
  TABSCursor* Execute();
  TABSCursor* GetResultCursor() const { return resultCursor_; }

  Int64 RowsAffected = 0;       // rows of the statements of the last run
  bool ReadOnlyResult = true;   // the last result may not be changed
  bool RequestLive = false;     // ask for live results where possible
  bool InMemory = false;        // unqualified tables are in the in-memory database
  AnsiString DatabaseName;      // the query's database and session names, which expressions
  AnsiString SessionName;       // hand to LASTAUTOINC

  // ---- what statements use ----
  // The session of a table: the query's, the in-memory database's, or (a database file
  // name given) a session of that file, opened with the password the statement gave.
  TABSBaseSession& SessionFor(const AnsiString& databaseName, bool inMemory, const AnsiString& password = {});
  TABSBaseSession& QuerySession() { return session_; }
  // The context operator trees run in.
  TABSAOContext Context();
  // The statement object that a subquery parses at the lexer's position.
  std::unique_ptr<TABSSQLCommand> MakeStatement(TABSLexer& lexer);

  // ---- scopes of qualifiers ----
  // A SELECT that owner parsed from lexer's statement command, over the tokens [first,
  // last), exposes these names (its FROM items' aliases and the names of its tables without
  // one, upper-cased) to the subqueries inside it. Noted again, the entry is replaced.
  void NoteScope(const void* owner, const TABSLexer& lexer, Integer command, Integer first, Integer last,
                 std::vector<AnsiString> exposed);
  void ForgetScope(const void* owner);
  // Whether a SELECT around the one that begins at token first exposes the name (upper-cased).
  bool EnclosingScopeExposes(const TABSLexer& lexer, Integer command, Integer first, const AnsiString& name) const;

 private:
  // Execute without the translation of library failures.
  TABSCursor* ExecuteStatements();
  // The next statement's command, parsed; nullptr after the last.
  std::unique_ptr<TABSSQLCommand> ParseNextStatement();
  // The session of the slot, made and connected when there is none yet; a file's session
  // takes the multi-user mode and session name of modeOf when given.
  TABSLocalSession& OwnSession(std::unique_ptr<TABSLocalSession>& slot, const AnsiString& databaseName,
                               const AnsiString& fileName, const TABSBaseSession* modeOf = nullptr,
                               const AnsiString& password = {});

  struct TScope {
    const void* Owner;
    const TABSLexer* Lexer;
    Integer Command, First, Last;
    std::vector<AnsiString> Exposed;
  };

  TABSBaseSession& session_;
  std::vector<TScope> scopes_;  // outlives the statements that note them
  AnsiString sqlText_;
  TABSSQLParams params_;
  std::unique_ptr<TABSLexer> lexer_;                   // of the current run
  std::unique_ptr<TABSSQLCommand> command_;             // the statement being run or the last one
  TABSCursor* resultCursor_ = nullptr;                  // owned through command_
  std::unique_ptr<TABSLocalSession> memorySession_;     // the in-memory database, made on demand
  std::unique_ptr<TABSLocalSession> resultSession_;     // where result tables are made
  std::unique_ptr<TABSResultTableSpares> spares_;       // result tables kept there for reuse
  std::vector<std::unique_ptr<TABSLocalSession>> fileSessions_;  // databases named in statements
};

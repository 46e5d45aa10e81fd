#include "dbengine/sql/sql_processor.h"

#include <algorithm>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ddl_index_statements.h"
#include "dbengine/sql/ddl_table_statements.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_delete.h"
#include "dbengine/sql/sql_insert.h"
#include "dbengine/sql/sql_subquery_statement.h"
#include "dbengine/sql/sql_transaction.h"
#include "dbengine/sql/sql_union.h"
#include "dbengine/sql/sql_update.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/rtl/strings.h"

TABSSQLProcessor::TABSSQLProcessor(TABSBaseSession& session) : session_(session) { InstallSubqueryStatements(); }

TABSSQLProcessor::~TABSSQLProcessor() {
  // The result and its tables go before the sessions they live in.
  command_.reset();
  spares_.reset();
}

TABSLocalSession& TABSSQLProcessor::OwnSession(std::unique_ptr<TABSLocalSession>& slot, const AnsiString& databaseName,
                                               const AnsiString& fileName, const TABSBaseSession* modeOf,
                                               const AnsiString& password) {
  if (!slot) {
    auto session = std::make_unique<TABSLocalSession>();
    session->DatabaseName = databaseName;
    session->DatabaseFileName = fileName;
    // The cipher is the file's own: the opening reads it from the file's header.
    session->Password.Password = password;
    if (modeOf != nullptr && modeOf->MultiUser) {
      session->MultiUser = true;
      session->SessionName = modeOf->SessionName;
    }
    session->SetConnected(true);
    slot = std::move(session);
  }
  return *slot;
}

TABSBaseSession& TABSSQLProcessor::SessionFor(const AnsiString& databaseName, bool inMemory,
                                              const AnsiString& password) {
  if (inMemory) {
    auto* local = dynamic_cast<TABSLocalSession*>(&session_);
    if (local != nullptr && local->DatabaseName == "MEMORY") return session_;
    return OwnSession(memorySession_, "MEMORY", "");
  }
  if (databaseName.empty()) return session_;
  for (auto& s : fileSessions_)
    if (AnsiUpperCase(s->DatabaseFileName) == AnsiUpperCase(databaseName)) return *s;
  std::unique_ptr<TABSLocalSession> slot;
  // The file is opened the way the query's own database is: a file this process shares
  // with others is one database object per session name, and a single-user open beside
  // the multi-user one would be refused.
  TABSLocalSession& session = OwnSession(slot, GetUniqueName("TEMP_DB"), databaseName, &session_, password);
  fileSessions_.push_back(std::move(slot));
  return session;
}

void TABSSQLProcessor::NoteScope(const void* owner, const TABSLexer& lexer, Integer command, Integer first,
                                 Integer last, std::vector<AnsiString> exposed) {
  ForgetScope(owner);
  scopes_.push_back({owner, &lexer, command, first, last, std::move(exposed)});
}

void TABSSQLProcessor::ForgetScope(const void* owner) {
  std::erase_if(scopes_, [owner](const TScope& s) { return s.Owner == owner; });
}

bool TABSSQLProcessor::EnclosingScopeExposes(const TABSLexer& lexer, Integer command, Integer first,
                                             const AnsiString& name) const {
  for (const TScope& s : scopes_)
    if (s.Lexer == &lexer && s.Command == command && s.First < first && first < s.Last &&
        std::find(s.Exposed.begin(), s.Exposed.end(), name) != s.Exposed.end())
      return true;
  return false;
}

TABSAOContext TABSSQLProcessor::Context() {
  TABSAOContext context;
  context.ResultSession = &OwnSession(resultSession_, ResultDatabaseName, "");
  if (!spares_) spares_ = std::make_unique<TABSResultTableSpares>(*context.ResultSession);
  context.Spares = spares_.get();
  context.TargetSession = [this](const AnsiString& databaseName, bool inMemory) -> TABSBaseSession& {
    return SessionFor(databaseName, inMemory);
  };
  return context;
}

std::unique_ptr<TABSSQLCommand> TABSSQLProcessor::MakeStatement(TABSLexer& lexer) {
  TToken token;
  lexer.GetCurrentToken(token);
  std::unique_ptr<TABSSQLCommand> command;
  auto follow = [&](Integer endCode) {
    if (!lexer.NextToken(token))
      throw EABSException(endCode, "Unexpected end of SQL command found at line %d, column %d",
                          {token.LineNum, token.ColumnNum});
  };
  auto objectError = [&](Integer code) {
    throw EABSException(code, "Object type keyword expected, but '%s' found at line %d, column %d",
                        {token.Text, token.LineNum, token.ColumnNum});
  };
  if (token.TokenType == tktLeftParenthesis) {
    command = std::make_unique<TABSSQLUnion>(lexer, *this);
  } else if (token.TokenType != tktReservedWord) {
    throw EABSException(30154, "SQL token expected, but '%s' found at line %d, column %d",
                        {token.Text, token.LineNum, token.ColumnNum});
  } else {
    switch (token.ReservedWordId) {
      case skw::SELECT: command = std::make_unique<TABSSQLUnion>(lexer, *this); break;
      case skw::INSERT: command = std::make_unique<TABSSQLInsert>(lexer, *this); break;
      case skw::UPDATE: command = std::make_unique<TABSSQLUpdate>(lexer, *this); break;
      case skw::DELETE: command = std::make_unique<TABSSQLDelete>(lexer, *this); break;
      case skw::START: command = std::make_unique<TABSSQLStartTransaction>(lexer, *this); break;
      case skw::COMMIT: command = std::make_unique<TABSSQLCommit>(lexer, *this); break;
      case skw::ROLLBACK: command = std::make_unique<TABSSQLRollback>(lexer, *this); break;
      case skw::TRUNCATE: command = std::make_unique<TABSDDLTruncateTable>(lexer, *this); break;
      case skw::CREATE:
        follow(30148);
        if (IsReservedWord(token, skw::TABLE)) command = std::make_unique<TABSDDLCreateTable>(lexer, *this);
        else if (IsReservedWord(token, skw::UNIQUE) || IsReservedWord(token, skw::INDEX))
          command = std::make_unique<TABSDDLCreateIndex>(lexer, *this);
        else objectError(30147);
        break;
      case skw::DROP:
        follow(30150);
        if (IsReservedWord(token, skw::TABLE)) command = std::make_unique<TABSDDLDropTable>(lexer, *this);
        else if (IsReservedWord(token, skw::INDEX)) command = std::make_unique<TABSDDLDropIndex>(lexer, *this);
        else objectError(30149);
        break;
      case skw::ALTER:
        follow(30152);
        if (!IsReservedWord(token, skw::TABLE)) objectError(30151);
        command = std::make_unique<TABSDDLAlterTable>(lexer, *this);
        break;
      case skw::RENAME:
        follow(30353);
        // RENAME TABLE with nothing after it is the rename's own blank command.
        if (IsReservedWord(token, skw::TABLE)) lexer.NextToken(token);
        command = std::make_unique<TABSDDLRenameTable>(lexer, *this);
        break;
      default:
        throw EABSException(30153, "SQL token expected, but '%s' found at line %d, column %d",
                            {token.Text, token.LineNum, token.ColumnNum});
    }
  }
  command->Parse();
  return command;
}

std::unique_ptr<TABSSQLCommand> TABSSQLProcessor::ParseNextStatement() {
  if (!lexer_->NextCommand()) return nullptr;
  command_.reset();
  fileSessions_.clear();  // the databases the statement before named, with its result gone
  std::unique_ptr<TABSSQLCommand> command = MakeStatement(*lexer_);
  if (dynamic_cast<TABSSQLUnion*>(command.get()) != nullptr) {
    if (const TToken* token = lexer_->TokenAt(0))
      throw EABSException(20260, "End of SQL command expected, but '%s' found at line %d, column %d",
                          {token->Text, token->LineNum, token->ColumnNum});
  }
  return command;
}

TABSCursor* TABSSQLProcessor::Execute() {
  try {
    return ExecuteStatements();
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    // A fault of ours that the library caught: the caller sees it as the engine's failure
    // of this statement, as every other one, never as a foreign exception it cannot show.
    throw EABSException(20253, "Error executing SQL command: %s", {AnsiString(e.what())});
  }
}

TABSCursor* TABSSQLProcessor::ExecuteStatements() {
  RowsAffected = 0;
  resultCursor_ = nullptr;
  command_.reset();
  fileSessions_.clear();
  // The lexer of the last run lends its token storage to this one.
  if (lexer_) lexer_->Retokenize(sqlText_, false, &params_);
  else lexer_ = std::make_unique<TABSLexer>(sqlText_, false, &params_);
  if (lexer_->GetCommandCount() == 0) throw EABSException(30145, "Blank SQL command");
  while (std::unique_ptr<TABSSQLCommand> command = ParseNextStatement()) {
    command_ = std::move(command);
    bool readOnly = true;
    try {
      command_->Execute(true, nullptr, nullptr, readOnly, RequestLive);
    } catch (...) {
      // A database file that a failed statement named is not left open behind it.
      command_.reset();
      fileSessions_.clear();
      throw;
    }
    ReadOnlyResult = readOnly;
    RowsAffected += command_->RowsAffected;
    // A database file that a statement named stays open only while a result of it may read
    // it: another process may want the file as soon as the statement is done.
    // The statement goes first: its own work cursors may still be open on those files.
    if (command_->GetResultCursor() == nullptr && !fileSessions_.empty()) {
      command_.reset();
      fileSessions_.clear();
    }
  }
  if (command_) resultCursor_ = command_->GetResultCursor();
  if (resultCursor_ != nullptr) resultCursor_->First();
  return resultCursor_;
}

#include "dbengine/sql/sql_update.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/sql_insert.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/sql_select.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/sql/table_locks.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"

std::vector<TABSRecordID> CollectRecordIds(TABSCursor& result) {
  std::vector<TABSRecordID> ids;
  result.First();
  while (result.GetRecord(gmNext) == grOk) {
    TABSRecordID id;
    std::memcpy(&id, result.CurrentRecord + result.RecordIdOffset, sizeof id);
    ids.push_back(id);
  }
  return ids;
}

bool GotoRecord(TABSCursor& target, const TABSRecordID& id) {
  target.RecordId = id;
  std::memcpy(target.CurrentRecord + target.RecordIdOffset, &id, sizeof id);
  target.Bof = target.Eof = false;
  return target.GetRecord(gmCurrent) == grOk;
}

namespace {

constexpr Integer kUpdateAttempts = 15;

TToken MakeToken(TTokenType type, const AnsiString& text, SmallInt keyword = KeywordNone) {
  TToken t;
  t.TokenType = type;
  t.Text = text;
  t.ReservedWordId = keyword;
  return t;
}

}  // namespace

TABSSQLUpdate::TABSSQLUpdate(TABSLexer& lexer, TABSSQLProcessor& query)
    : TABSSQLCommand(lexer, query), lexer_(std::make_unique<TABSLexer>("", true, nullptr)) {}

TABSSQLUpdate::~TABSSQLUpdate() { Query.ForgetScope(this); }

void TABSSQLUpdate::Parse() {
  if (AtEnd()) throw EABSException(30216, "Blank SQL command");
  const Integer command = Lexer.GetCurrentCommandNo(), first = Lexer.GetPosition();
  NextToken();
  if (!IsNameToken(*Token)) TokenError(30217, "Table name expected, but '%s' found at line %d, column %d");
  ParseTableName(databaseName_, tableName_, MemoryFlag, password_, alias_);
  if (!IsWord(skw::SET)) ExpectedError(30220, "SET");
  NextToken();
  auto column = [this] {
    AnsiString name = Token->Text;
    TToken next;
    Lexer.PeekNextToken(next);
    if (SameText(name, tableName_) && next.TokenType == tktDot) {
      NextToken();
      NextToken();
      name = Token->Text;
    }
    NextToken();
    return name;
  };
  if (Token->TokenType == tktLeftParenthesis) {
    NextToken();
    for (;;) {
      columns_.push_back(column());
      if (Token->TokenType != tktComma) break;
      NextToken();
    }
    if (Token->TokenType != tktRightParenthesis) ExpectedError(30494, ")");
    NextToken();
    if (!IsSymbol("=")) ExpectedError(30495, "=");
    NextToken();
    rowValue_ = std::make_unique<TABSExpression>();
    rowValue_->ParseSubqueryExpression(&Query, &Lexer);
    GetCurrentToken();
    // As for the plain form: without its subquery the statement would fail only on a row it
    // changes, and a token other than WHERE after it (a misspelt WHERE) would be dropped
    // with the condition it starts, so that every row changed.
    if (rowValue_->IsEmpty()) TokenError(30160, "Expression expected, but '%s' found at line %d, column %d");
    if (!AtEnd() && !IsWord(skw::WHERE)) TokenError(30219, kUnexpectedToken);
  } else {
    for (;;) {
      columns_.push_back(column());
      if (!IsSymbol("=")) ExpectedError(30221, "=");
      NextToken();
      auto value = std::make_unique<TABSExpression>();
      value->InMemory = Query.InMemory;
      value->ParseValue(&Query, &Lexer);
      GetCurrentToken();
      // A missing value is refused here: found only when a row is changed, the statement
      // would pass as done whenever no row matches.
      if (value->IsEmpty()) TokenError(30160, "Expression expected, but '%s' found at line %d, column %d");
      values_.push_back(std::move(value));
      if (AtEnd() || IsWord(skw::WHERE)) break;
      if (Token->TokenType != tktComma) ExpectedError(30222, ",");
      if (!NextToken()) EndError(30223);
    }
  }
  // A subquery of SET reads the table under its alias, or its name without one.
  Query.NoteScope(this, Lexer, command, first, Lexer.GetPosition(),
                  {UpperCase(alias_.empty() ? tableName_ : alias_)});
  // The rows to change: SELECT * FROM [MEMORY] [db .] t [alias] [PASSWORD p] [WHERE ...].
  lexer_->AddCommand();
  lexer_->AddToken(MakeToken(tktReservedWord, "SELECT", skw::SELECT));
  lexer_->AddToken(MakeToken(tktString, "*"));
  lexer_->AddToken(MakeToken(tktReservedWord, "FROM", skw::FROM));
  if (MemoryFlag) lexer_->AddToken(MakeToken(tktReservedWord, "MEMORY", skw::MEMORY));
  if (!databaseName_.empty()) {
    lexer_->AddToken(MakeToken(tktQuotedString, databaseName_));
    lexer_->AddToken(MakeToken(tktDot, "."));
  }
  lexer_->AddToken(MakeToken(tktBracketedString, tableName_));
  if (!alias_.empty()) lexer_->AddToken(MakeToken(tktBracketedString, alias_));
  if (!password_.empty()) {
    lexer_->AddToken(MakeToken(tktReservedWord, "PASSWORD", skw::PASSWORD));
    lexer_->AddToken(MakeToken(tktQuotedString, password_));
  }
  if (IsWord(skw::WHERE))
    for (bool more = true; more; more = NextToken()) lexer_->AddToken(*Token);
  lexer_->SetPosition(0);
  select_ = std::make_unique<TABSSQLSelect>(*lexer_, Query);
  select_->Parse();
  // What the condition leaves unread must not be dropped: WHERE b = (SELECT ...) + 5 would
  // change the rows where b equals the subquery alone.
  TToken left;
  if (lexer_->GetCurrentToken(left))
    throw EABSException(30219, "Unexpected token '%s' found at line %d, column %d",
                        {left.Text, left.LineNum, left.ColumnNum});
}

void TABSSQLUpdate::Execute(bool, TABSAO*, TABSCursor*, bool& readOnly, bool) {
  RowsAffected = 0;
  select_->Execute(true, nullptr, nullptr, readOnly, true);
  TABSCursor& result = *select_->GetResultCursor();
  const bool inMemory = MemoryFlag || Query.InMemory;
  TABSBaseSession& session = Query.SessionFor(databaseName_, inMemory, password_);
  std::unique_ptr<TABSTableCursor> target = OpenTableCursor(session, tableName_, inMemory);
  std::vector<Integer> fields;
  // The SET columns are found before any row is read: a column the table lacks must fail
  // the statement also when no row matches, not pass as an update of nothing.
  for (const AnsiString& c : columns_) fields.push_back(FieldNumberByName(*target, c));
  // Held from here to the end, whatever happens; given up only while waiting for the table.
  TABSTableDataHold hold(result);
  // A subquery of SET reads the row by the table's alias, or its name without one.
  target->Qualifier = alias_.empty() ? tableName_ : alias_;
  for (auto& v : values_) v->BindCursor(target.get(), nullptr, nullptr);
  if (rowValue_) rowValue_->BindCursor(target.get(), nullptr, nullptr);
  std::vector<TABSVariant> computed(columns_.size());
  std::vector<Byte> old;
  auto updateRows = [&] {
    RowsAffected = 0;
    // The rows are read afresh by each attempt, under the write lock: rows another session
    // changed while this one waited for the table are taken as they are now, so a row that
    // no longer meets the condition is left alone and one that has come to meet it changes.
    const std::vector<TABSRecordID> ids = CollectRecordIds(result);
    for (const TABSRecordID& id : ids) {
      if (!GotoRecord(*target, id)) continue;
      // Every value is computed from the row as it was before any column changes.
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TABSVariant* v = rowValue_ ? nullptr : values_[i]->Evaluate(true);
        if (rowValue_) {
          if (i == 0) rowValue_->EvaluateRow();
          v = rowValue_->GetRowValue(static_cast<Integer>(i));
        }
        if (v == nullptr) throw EABSException(30359, "Value is Null");
        computed[i].Assign(*v);
      }
      // In a shared database file the edit locks the record and may find it changed,
      // deleted or locked by another session.
      EditCursorRecord(*target);
      // The record as read: the post tells a change by another session from ours by it.
      old.assign(target->CurrentRecord, target->CurrentRecord + target->RecordBufferSize);
      target->OldRecord = old.data();
      FillAndPost(*target, false, [&] {
        for (std::size_t i = 0; i < columns_.size(); ++i) AssignValueToField(&computed[i], *target, fields[i]);
      });
      target->OldRecord = nullptr;
      ++RowsAffected;
    }
  };
  if (session.InTransaction) {
    try {
      updateRows();
    } catch (...) {
      target->OldRecord = nullptr;
      throw;
    }
    return;
  }
  // Outside a transaction the whole update is one batch under the write lock, tried up to 15
  // times; the count is that of the attempt that succeeded.
  for (Integer attempt = 1;; ++attempt) {
    if (attempt > 1) Sleep(100);
    TABSWriteLock lock(*target, 20223, TABSTableDataHold::Release, TABSTableDataHold::Retake);
    target->BeginBatch();
    try {
      updateRows();
      target->CommitBatch();
      return;
    } catch (...) {
      target->OldRecord = nullptr;
      target->RollbackBatch();
      RowsAffected = 0;
      if (attempt == kUpdateAttempts) throw;
    }
  }
}

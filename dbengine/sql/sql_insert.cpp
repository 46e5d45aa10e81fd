#include "dbengine/sql/sql_insert.h"

#include <algorithm>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/sql_select.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/sql/table_locks.h"

void AssignValueToField(const TABSVariant* value, TABSLocalCursor& cursor, Integer fieldNo) {
  if (value == nullptr) throw EABSException(30359, "Value is Null");
  TABSVariant copy;
  copy.Assign(*value);
  StoreFieldValue(cursor, fieldNo, copy);
}

Integer FieldNumberByName(const TABSCursor& cursor, const AnsiString& name) {
  const TABSFieldDef* f = cursor.TableFieldDefs.FindByName(name);
  if (f == nullptr) throw EABSException(30259, "Field '%s' not found", {name});
  return f->FieldNo;
}

TABSSQLInsert::TABSSQLInsert(TABSLexer& lexer, TABSSQLProcessor& query) : TABSSQLCommand(lexer, query) {}

TABSSQLInsert::~TABSSQLInsert() = default;

void TABSSQLInsert::Parse() {
  if (AtEnd()) throw EABSException(30204, "Blank SQL command");
  if (!NextToken()) EndError(30205);
  if (!IsWord(skw::INTO)) ExpectedError(30206, "INTO");
  NextToken();
  if (!IsNameToken(*Token)) TokenError(30207, kTableNameExpected);
  if (IsWord(skw::MEMORY)) {
    MemoryFlag = true;
    NextToken();
    if (!IsNameToken(*Token)) TokenError(30208, kTableNameExpected);
  }
  tableName_ = NameOf(*Token);
  if (!NextToken()) EndError(30209);
  if (Token->TokenType == tktDot) {
    NextToken();
    if (!IsNameToken(*Token, false)) TokenError(30493, kTableNameExpected);
    databaseName_ = tableName_;
    tableName_ = NameOf(*Token);
    if (!NextToken()) EndError(30209);
  }
  if (IsWord(skw::PASSWORD)) {
    NextToken();
    if (Token->TokenType != tktQuotedString && Token->TokenType != tktParameter)
      TokenError(30210, "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
    password_ = NameOf(*Token);
    if (!NextToken()) EndError(30211);
  }
  if (Token->TokenType == tktLeftParenthesis) {
    TToken next;
    Lexer.PeekNextToken(next);
    if (IsReservedWord(next, skw::SELECT)) {
      NextToken();
      select_ = std::make_unique<TABSSQLSelect>(Lexer, Query);
      select_->Parse();
      GetCurrentToken();
      if (Token->TokenType != tktRightParenthesis)
        throw EABSException(20256, "Missing symbol ')' at line %d, column %d", {Token->LineNum, Token->ColumnNum});
      NextToken();
    } else {
      for (;;) {
        NextToken();
        if (!IsNameToken(*Token, true, false)) TokenError(2156, "Field name expected, but '%s' found at line %d, column %d");
        columns_.push_back(Token->Text);
        NextToken();
        if (Token->TokenType == tktRightParenthesis) break;
        if (Token->TokenType != tktComma) TokenError(30212, "')' or ',' symbol expected, but '%s' found at line %d, column %d");
      }
      if (!NextToken()) EndError(30213);
    }
  }
  if (!select_) {
    if (IsWord(skw::VALUES)) {
      ParseValues();
    } else {
      if (!AtEnd() && Token->TokenType != tktLeftParenthesis && !IsWord(skw::SELECT) &&
          Token->TokenType != tktRightParenthesis)
        EndError(30213);
      if (Token->TokenType == tktLeftParenthesis) NextToken();
      // A ")" or nothing in place of the SELECT leaves the statement nothing to insert from.
      if (!IsWord(skw::SELECT)) EndError(30213);
      select_ = std::make_unique<TABSSQLSelect>(Lexer, Query);
      select_->Parse();
      GetCurrentToken();
      if (Token->TokenType == tktRightParenthesis) NextToken();
    }
  }
  // "INSERT ... VALUES (1) garbage" must not pass as an insert of its first part.
  if (!AtEnd()) TokenError(30215, "Unexpected token '%s' found at line %d, column %d");
}

void TABSSQLInsert::ParseValues() {
  NextToken();
  if (Token->TokenType != tktLeftParenthesis) TokenError(30214, "'(' symbol expected, but '%s' found at line %d, column %d");
  for (;;) {
    std::vector<std::unique_ptr<TABSExpression>> row;
    for (;;) {
      if (!NextToken()) EndError(30203);
      auto e = std::make_unique<TABSExpression>();
      e->InMemory = Query.InMemory;
      e->ParseValue(&Query, &Lexer);
      GetCurrentToken();
      if (e->IsEmpty()) TokenError(30357, "Error parsing parameter '%s' at line %d, column %d");
      row.push_back(std::move(e));
      if (AtEnd()) EndError(30203);
      if (Token->TokenType == tktRightParenthesis) break;
      if (Token->TokenType != tktComma) TokenError(30212, "')' or ',' symbol expected, but '%s' found at line %d, column %d");
    }
    // Every row, not only the first, must fit the column list: a shorter later row would
    // otherwise fill the table's first fields instead of the columns named.
    if (!columns_.empty() && row.size() != columns_.size())
      throw EABSException(20259,
                          "Number of field names does not equal the number of field values: %d <> %d. Found at line "
                          "%d, column %d",
                          {static_cast<Integer>(columns_.size()), static_cast<Integer>(row.size()), Token->LineNum,
                           Token->ColumnNum});
    rows_.push_back(std::move(row));
    NextToken();
    if (Token->TokenType != tktComma) return;
    NextToken();
    if (Token->TokenType != tktLeftParenthesis)
      TokenError(30214, "'(' symbol expected, but '%s' found at line %d, column %d");
  }
}

void TABSSQLInsert::CheckValueCount(const TABSCursor& target, std::size_t values) const {
  // A column list takes exactly one value per name, also from a SELECT: a named column that
  // no result column fills would keep its default unasked, and a result column past the
  // names would have no field to go to. Without a list, each value goes into the table's
  // field of its place, and the fields past the last value keep their defaults. More values
  // than the table has fields are refused: the last ones would name no field.
  if (!columns_.empty()) {
    if (values == columns_.size()) return;
    throw EABSException(20251, "Number of field names does not equal the number of field values: %d <> %d",
                        {static_cast<Integer>(columns_.size()), static_cast<Integer>(values)});
  }
  const Integer fields = target.TableFieldDefs.Count();
  if (static_cast<Int64>(values) <= fields) return;
  throw EABSException(20252, "Table '%s' has %d fields, but %d values were given",
                      {tableName_, fields, static_cast<Integer>(values)});
}

void TABSSQLInsert::Execute(bool openResult, TABSAO*, TABSCursor*, bool& readOnly, bool) {
  RowsAffected = 0;
  const bool inMemory = MemoryFlag || Query.InMemory;
  TABSBaseSession& session = Query.SessionFor(databaseName_, inMemory, password_);
  std::unique_ptr<TABSTableCursor> target = OpenTableCursor(session, tableName_, inMemory);
  auto fieldFor = [&](std::size_t i) {
    return columns_.empty() ? static_cast<Integer>(i) : FieldNumberByName(*target, columns_[i]);
  };
  if (!select_) {
    // Every row is checked before the first is posted: a statement that cannot fit is
    // refused whole. (Rows of a column list were checked while parsing.)
    for (const auto& row : rows_) CheckValueCount(*target, row.size());
    // Several rows go in as one batch under the write lock, as the rows of a SELECT do: a
    // row that fails takes the rows before it back out, and other sessions see all or none.
    // (A single row is one post, all or nothing already.)
    const bool batch = rows_.size() > 1 && !session.InTransaction;
    std::unique_ptr<TABSWriteLock> lock;
    if (batch) {
      lock = std::make_unique<TABSWriteLock>(*target, 20224);
      target->BeginBatch();
    }
    // A new record's BLOB and memo fields take their defaults as its other fields do, where
    // the statement gives them no value.
    std::vector<bool> given(static_cast<std::size_t>(target->TableFieldDefs.Count()));
    try {
      for (auto& row : rows_) {
        target->InitRecordBuffer(target->CurrentRecord, true);
        FillAndPost(*target, true, [&] {
          std::fill(given.begin(), given.end(), false);
          for (std::size_t j = 0; j < row.size(); ++j) given[static_cast<std::size_t>(fieldFor(j))] = true;
          StoreBlobDefaults(*target, given);
          for (std::size_t j = 0; j < row.size(); ++j) {
            const TABSVariant* value = row[j]->Evaluate(true);
            if (value == nullptr) {
              const Integer field = fieldFor(j);
              throw EABSException(30356, "Parameter Value undefined (FieldName='%s', Type='%s')",
                                  {target->TableFieldDefs.GetFieldDef(field)->Name,
                                   GetAdvancedDataTypeName(target->TableFieldDefs.GetFieldDef(field)->AdvancedType)});
            }
            AssignValueToField(value, *target, fieldFor(j));
          }
        });
        ++RowsAffected;
      }
    } catch (...) {
      if (batch) {
        target->RollbackBatch();
        RowsAffected = 0;
      }
      throw;
    }
    if (batch) target->CommitBatch();
    return;
  }
  // The SELECT's result is a table of its own, so rows inserted into a table it reads are
  // never read again.
  select_->Execute(openResult, nullptr, nullptr, readOnly, false);
  TABSCursor& source = *select_->GetResultCursor();
  CheckValueCount(*target, static_cast<std::size_t>(source.FieldDefs.Count()));
  const bool batch = !session.InTransaction;
  TABSWriteLock lock(*target, 20224);
  if (batch) target->BeginBatch();
  try {
    TABSVariant value;
    // Per source field: its physical number in the result and the target field.
    std::vector<Integer> from, to;
    std::vector<bool> given(static_cast<std::size_t>(target->TableFieldDefs.Count()));
    for (Integer i = 0; i < source.FieldDefs.Count(); ++i) {
      from.push_back(source.FieldDefs.GetFieldDef(i)->FieldNo);
      to.push_back(fieldFor(static_cast<std::size_t>(i)));
      given[static_cast<std::size_t>(to.back())] = true;
    }
    source.First();
    while (source.GetRecord(gmNext) == grOk) {
      target->InitRecordBuffer(target->CurrentRecord, true);
      FillAndPost(*target, true, [&] {
        StoreBlobDefaults(*target, given);
        // A BLOB or memo of the result goes by its content, not by the reference its record
        // holds: into a text column a memo's text, into a BLOB its bytes.
        for (std::size_t k = 0; k < from.size(); ++k) CopyRecordField(source, from[k], *target, to[k], value);
      });
      ++RowsAffected;
    }
  } catch (...) {
    if (batch) target->RollbackBatch();
    RowsAffected = 0;
    throw;
  }
  if (batch) target->CommitBatch();
}

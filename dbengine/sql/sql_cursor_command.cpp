#include "dbengine/sql/sql_cursor_command.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/sql/table_locks.h"
#include "platform/rtl/strings.h"

namespace {

[[noreturn]] void ThrowImportFailure(const AnsiString& log) {
  throw EABSException(10403, "Error importing table. Cannot copy data due to error: %s\r\n", {log});
}

bool IsNumber(const AnsiString& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Copies the visible fields and rows of source into a new table (the rows of a bare
// one-table plan going into an INTO table). It works as a table import: a table that cannot
// be made, or rows that cannot be written (those are skipped), fail the statement with 10403
// quoting what went wrong.
void CopyIntoTable(TABSCursor& source, TABSBaseSession& session, const AnsiString& tableName, bool inMemory) {
  TABSFieldDefs fields;
  std::vector<Integer> from;
  for (Integer i = 0; i < source.FieldDefs.Count(); ++i) {
    const TABSFieldDef* visible = source.FieldDefs.GetFieldDef(i);
    const TABSFieldDef* physical = source.TableFieldDefs.GetFieldDef(visible->FieldNo);
    TABSFieldDef* f = fields.AddFieldDef();
    f->Name = visible->Name;
    TABSAdvancedDataType type = physical->AdvancedType;
    if (IsAutoincAdvancedDataType(type)) type = BaseToAdvancedDataType(physical->BaseType);
    f->SetDataType(type, physical->Size);
    from.push_back(visible->FieldNo);
  }
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  std::unique_ptr<TABSTableCursor> target;
  try {
    target = CreateTableCursor(session, tableName, inMemory, fields, indexes, constraints);
  } catch (const EABSException& e) {
    ThrowImportFailure("Error importing table. Cannot create table due to error: " + e.Message + "\r\n");
  }
  AnsiString copyLog;
  TABSVariant value;
  source.First();
  while (source.GetRecord(gmNext) == grOk) {
    try {
      target->InitRecordBuffer(target->CurrentRecord, false);
      for (std::size_t i = 0; i < from.size(); ++i)
        CopyRecordField(source, from[i], *target, static_cast<Integer>(i), value);
      PostCursorRecord(*target, true);
    } catch (const EABSException& e) {
      copyLog += e.Message + "\r\n";
    }
  }
  if (!copyLog.empty()) ThrowImportFailure("Error importing table. Cannot copy data due to error: " + copyLog + "\r\n");
}

}  // namespace

bool TABSSQLCursorCommand::ParseOrderBy() {
  if (!IsWord(skw::ORDER)) return false;
  NextToken();
  if (!IsWord(skw::BY)) ExpectedError(30188, "BY");
  NextToken();
  for (;;) {
    if (!IsNameToken(*Token) && Token->TokenType != tktInt)
      TokenError(30187, "Field name expected, but '%s' found at line %d, column %d");
    TABSSortSpecification sort;
    sort.FieldName = NameOf(*Token);
    NextToken();
    if (Token->TokenType == tktDot) {
      NextToken();
      if (!IsNameToken(*Token)) TokenError(30186, "Unexpected token '%s' found at line %d, column %d");
      sort.TableName = sort.FieldName;
      sort.FieldName = NameOf(*Token);
      NextToken();
    }
    if (IsWord(skw::ASC)) {
      NextToken();
    } else if (IsWord(skw::DESC)) {
      sort.Descending = true;
      NextToken();
    }
    OrderBy.push_back(sort);
    if (Token->TokenType != tktComma) return true;
    NextToken();
    if (!IsNameToken(*Token, true, false) && Token->TokenType != tktInt)
      TokenError(30189, "Unexpected token '%s' found at line %d, column %d");
  }
}

void TABSSQLCursorCommand::ApplyOrderBy(TABSAO& op) {
  if (OrderBy.empty()) return;
  AnsiString names, descending;
  std::vector<AnsiString> listed;
  for (const TABSSortSpecification& sort : OrderBy) {
    Integer column = -1;
    if (sort.TableName.empty() && IsNumber(sort.FieldName)) {
      const std::vector<Integer> outputs = op.OutputColumns();
      const long position = std::strtol(sort.FieldName.c_str(), nullptr, 10);
      // A number outside the result's columns names no column: it is refused rather than
      // read past the list.
      if (position < 1 || position > static_cast<long>(outputs.size()))
        throw EABSException(20243, "Invalid field number in ORDER BY clause: %d", {static_cast<Integer>(position)});
      column = outputs[static_cast<std::size_t>(position - 1)];
    } else {
      // ORDER BY sorts what the query shows: a result column shown under the name wins (an
      // alias over a column of the same name), then a column the operator outputs, then any.
      const std::vector<Integer> outputs = op.OutputColumns();
      if (sort.TableName.empty())
        for (Integer o : outputs)
          if (SameText(op.Column(o).DisplayName, sort.FieldName)) {
            column = o;
            break;
          }
      if (column < 0) {
        const TABSColumnList found = op.FindColumns(sort.TableName, sort.FieldName, true);
        if (found.empty()) throw EABSException(30195, "Column '%s' from ORDER BY clause not found", {sort.FieldName});
        column = found[0];
        for (Integer f : found)
          if (std::find(outputs.begin(), outputs.end(), f) != outputs.end()) {
            column = f;
            break;
          }
      }
    }
    const AnsiString name = op.Column(column).Name;
    // A column sorted by already decides every tie it could: named again (ORDER BY 1, 2 DESC
    // where both show it), its later direction would turn the earlier one round.
    if (std::find_if(listed.begin(), listed.end(), [&](const AnsiString& n) { return SameText(n, name); }) !=
        listed.end())
      continue;
    listed.push_back(name);
    names += (names.empty() ? "" : ";") + name;
    if (sort.Descending) descending += (descending.empty() ? "" : ";") + name;
  }
  op.SetOrderBy(names, descending, "");
}

void TABSSQLCursorCommand::Build(bool allowUnapplied, TABSAO* outerOp, TABSCursor* outerCursor) {
  tree_.reset();
  tree_ = BuildOperatorTree(false, allowUnapplied, outerOp, outerCursor);
}

void TABSSQLCursorCommand::Execute(bool openResult, TABSAO* outerOp, TABSCursor* outerCursor, bool& readOnly,
                                   bool requestLive) {
  RowsAffected = 0;
  // While the rows are made, the tables they come from do not change (an INTO table is
  // written as they are made): correlated subqueries may keep their answers meanwhile.
  TABSSubqueryAnswerScope answers(IntoTableName.empty());
  tree_.reset();
  tree_ = BuildOperatorTree(requestLive, outerOp != nullptr || outerCursor != nullptr, outerOp, outerCursor);
  const bool bare = tree_->IsTableOperand();
  const bool inMemory = MemoryFlag || Query.InMemory;
  // A sorted result is made in a result table of its own and copied in its order: written
  // straight into the INTO table, its rows would stay in the order they were made, and the
  // statement would answer them unsorted.
  if (!IntoTableName.empty() && !bare && !tree_->HasOrder())
    tree_->SetResultTarget(inMemory, IntoImmediate, IntoTableName, IntoDatabaseName);
  // The read locks are held while the tree materialises; operands freed on the way release
  // theirs, the others are released here.
  auto release = [this] {
    if (!tree_->UnlockSourceTables()) throw EABSException(20227, "Cannot unlock table");
  };
  // A table that cannot be opened again is as good as locked by someone else.
  if (!tree_->OpenSourceTables()) throw EABSException(20225, "Table is locked");
  if (!LockForReading([this] { return tree_->LockSourceTables(); }, [this] { return tree_->UnlockSourceTables(); }))
    throw EABSException(20225, "Table is locked");
  try {
    tree_->Open(openResult, Query.Context(), outerOp, outerCursor);
  } catch (...) {
    try {
      release();
    } catch (...) {
      // The first failure is the one reported.
    }
    throw;
  }
  release();
  if (openResult) {
    readOnly = !(requestLive && bare && IntoTableName.empty());
    if (TABSCursor* cursor = tree_->RowCursor()) cursor->ReadOnly = readOnly;
  }
  // A bare table is copied; the database written after INTO counts here too.
  if (!IntoTableName.empty() && (bare || !tree_->WroteTarget()))
    CopyIntoTable(*tree_->RowCursor(), Query.SessionFor(IntoDatabaseName, inMemory), IntoTableName, inMemory);
}

TABSCursor* TABSSQLCursorCommand::GetResultCursor() { return tree_ ? tree_->RowCursor() : nullptr; }

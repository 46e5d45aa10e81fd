#include "dbengine/sql/sql_subquery_statement.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/sql_union.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/storage/cursor.h"

TABSSQLSubqueryStatement::TABSSQLSubqueryStatement(std::unique_ptr<TABSSQLUnion> statement)
    : statement_(std::move(statement)) {}

TABSSQLSubqueryStatement::~TABSSQLSubqueryStatement() = default;

void TABSSQLSubqueryStatement::Execute(TABSCursor* outerCursor, TABSAO* enclosing) {
  bool readOnly = true;
  statement_->Execute(true, enclosing, outerCursor, readOnly, false);
  result_ = statement_->GetResultCursor();
}

Integer TABSSQLSubqueryStatement::GetFieldCount() { return result_->FieldDefs.Count(); }

Int64 TABSSQLSubqueryStatement::GetRecordCount() { return result_->GetRecordCount(); }

void TABSSQLSubqueryStatement::GetFirstRowValue(Integer field, TABSVariant& value) {
  result_->First();
  if (result_->GetRecord(gmNext) != grOk) {
    value.SetNull();
    return;
  }
  if (field < 0 || field >= result_->FieldDefs.Count()) {
    result_->GetFieldValue(value, field, false);  // refused there
    return;
  }
  // A memo of the row is its text, not the reference its record holds (SET s = (SELECT m ...)).
  ReadFieldValue(*result_, result_->FieldDefs.GetFieldDef(field)->FieldNo, value);
}

void TABSSQLSubqueryStatement::ReadFirstColumnValue(TABSVariant& value) {
  // A memo is searched by its text, not by the reference its record holds.
  ReadFieldValue(*result_, result_->FieldDefs.GetFieldDef(0)->FieldNo, value);
}

bool TABSSQLSubqueryStatement::LocateFirstColumn(const TABSVariant& probe) {
  TABSVariant value;
  result_->First();
  while (result_->GetRecord(gmNext) == grOk) {
    ReadFirstColumnValue(value);
    if (value.Compare(probe) == crEqual) return true;
  }
  return false;
}

bool TABSSQLSubqueryStatement::ReadFirstColumn(std::size_t limit, std::deque<TABSVariant>& values) {
  if (result_->GetRecordCount() > static_cast<Int64>(limit)) return false;
  TABSVariant value;
  std::size_t rows = 0;
  result_->First();
  while (result_->GetRecord(gmNext) == grOk) {
    if (rows++ == limit) return false;
    ReadFirstColumnValue(value);
    values.emplace_back().Assign(value);
  }
  return true;
}

bool TABSSQLSubqueryStatement::FindFirstColumn(Byte opCode, const TABSVariant& probe) {
  TABSVariant value;
  result_->First();
  while (result_->GetRecord(gmNext) == grOk) {
    ReadFirstColumnValue(value);
    const TABSCompareResult c = value.Compare(probe);
    const bool holds = opCode == op::Equal          ? c == crEqual
                       : opCode == op::NotEqual     ? c != crEqual
                       : opCode == op::Greater      ? c == crGreater
                       : opCode == op::Less         ? c == crLess
                       : opCode == op::GreaterEqual ? c != crLess
                                                    : c != crGreater;
    if (holds) return true;
  }
  return false;
}

bool TABSSQLSubqueryStatement::ConditionsTakenOver(TABSAO* outer) {
  statement_->Build(true, outer, nullptr);
  return statement_->IsSelfContained();
}

const TABSFieldLink& TABSSQLSubqueryStatement::FirstColumn() {
  TABSAO* tree = statement_->Tree();
  if (tree == nullptr) {
    statement_->Build(true, nullptr, nullptr);
    tree = statement_->Tree();
  }
  return tree->Column(tree->OutputColumns().at(0));
}

TABSAdvancedDataType TABSSQLSubqueryStatement::GetFirstColumnType() { return FirstColumn().DataType; }

Integer TABSSQLSubqueryStatement::GetFirstColumnSize() { return FirstColumn().Size; }

void TABSSQLSubqueryStatement::AskRowsOnly() { statement_->RowsOnly = true; }

void InstallSubqueryStatements() {
  SubqueryStatementFactory = [](TABSLexer& lexer, TObject* query) -> std::unique_ptr<TABSSubqueryStatement> {
    auto* processor = dynamic_cast<TABSSQLProcessor*>(query);
    if (processor == nullptr) {
      TToken t;
      lexer.GetCurrentToken(t);
      throw EABSException(30510, "Subquery is not supported here at line %d, column %d", {t.LineNum, t.ColumnNum});
    }
    auto statement = std::make_unique<TABSSQLUnion>(lexer, *processor);
    statement->Parse();
    return std::make_unique<TABSSQLSubqueryStatement>(std::move(statement));
  };
}

#include "dbengine/sql/ao_table.h"

#include <algorithm>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/storage/disk_database_data.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/strings.h"

TABSAOTable::TABSAOTable(const AnsiString& tableName, const AnsiString& alias, std::unique_ptr<TABSTableCursor> table)
    : tableName_(tableName), alias_(alias), table_(std::move(table)) {
  for (Integer i = 0; i < table_->TableFieldDefs.Count(); ++i) {
    const TABSFieldDef* f = table_->TableFieldDefs.GetFieldDef(i);
    TABSFieldLink c;
    c.TableName = alias.empty() ? tableName : alias;
    c.FieldName = c.ResolvedName = f->Name;
    c.AdvancedType = f->AdvancedType;
    c.BaseType = f->BaseType;
    c.Size = f->Size;
    c.BlobCompressionAlgorithm = f->BlobCompressionAlgorithm;
    c.BlobCompressionMode = f->BlobCompressionMode;
    c.BlobBlockSize = f->BlobBlockSize;
    c.SourceCursor = table_.get();
    c.SourceIndex = f->FieldNo;
    Columns.push_back(std::move(c));
  }
}

TABSAOTable::~TABSAOTable() {
  try {
    if (SourceLocked) table_->UnlockTable(1, true);
  } catch (...) {
    // Going away: the session's locks go with it.
  }
}

void TABSAOTable::SetProjection(TABSFields& items, bool distinct) {
  bool all = items.empty();
  for (const TABSSelectListItem& item : items) {
    if (!item.TableName.empty() && !SameText(item.TableName, tableName_) && !SameText(item.TableName, alias_))
      throw EABSException(30327, "Invalid table name in reference. Table name = %s, table alias = %s, tname = %s",
                          {UpperCase(tableName_), UpperCase(alias_), UpperCase(item.TableName)});
    all = all || item.AllFields;
  }
  TABSAO::SetProjection(items, distinct);
  if (all) return;
  TStringList names, displayNames;
  for (Integer i : ProjectedColumns) {
    const TABSFieldLink& c = Column(i);
    if (c.Computed) return;  // computed values exist only above a table expression
    names.Add(c.ResolvedName);
    displayNames.Add(c.DisplayName);
  }
  table_->KeepVisibleFields = true;
  table_->SetProjection(names, displayNames);
}

void TABSAOTable::SetQualifier(const AnsiString& alias) {
  TABSAO::SetQualifier(alias);
  alias_ = alias;
}

void TABSAOTable::Open(const TABSAOContext&, TABSAO* outerOp, TABSCursor* outerCursor) {
  if (HasOrder()) SortCursor(*table_);
  if (Condition && !Condition->IsEmpty()) {
    // A condition that reads an enclosing query's operator is tested row by row here; any
    // other one filters inside the cursor, where comparisons on indexed fields become scans.
    filterInOperator_ = outerOp != nullptr;
    if (filterInOperator_) {
      Condition->BindOperators(this, outerOp, outerCursor);
    } else {
      Condition->BindCursor(table_.get(), nullptr, outerCursor);
      table_->SetFilterExpression(Condition.get(), false, false);
      table_->InvalidateRecordBitmap();
    }
  }
}

namespace {
// Rows read ahead at a time.
constexpr Integer kReadAhead = 512;
}  // namespace

bool TABSAOTable::Step() {
  if (!readsAhead_) return table_->GetRecord(gmNext) == grOk;
  TABSBaseRecordManager& records = *table_->TableData->RecordManager;
  const std::size_t size = static_cast<std::size_t>(records.RecordSize);
  // Rows read ahead stand while the table is unchanged; otherwise they are read again from
  // the current row on, as stepping would find them.
  if (aheadNext_ >= aheadCount_ || records.ChangeCounter != aheadStamp_) {
    // No more room than the table's rows take (and one more, so that a table read whole
    // ends at the next read as before): a small table is read by many queries.
    const Integer batch = static_cast<Integer>(std::min<Int64>(kReadAhead, std::max<Int64>(records.RecordCount, 0) + 1));
    ahead_.resize(static_cast<std::size_t>(batch) * size);
    aheadIds_.resize(static_cast<std::size_t>(batch));
    aheadNext_ = 0;
    aheadCount_ = std::max(table_->ReadAhead(ahead_.data(), aheadIds_.data(), batch), 0);
    aheadStamp_ = records.ChangeCounter;
    if (aheadCount_ == 0) return false;
  }
  table_->TakeRecord(aheadIds_[static_cast<std::size_t>(aheadNext_)],
                     ahead_.data() + static_cast<std::size_t>(aheadNext_) * size);
  ++aheadNext_;
  return true;
}

void TABSAOTable::SkipRejected() {
  while (!eof_ && filterInOperator_ && !Condition->EvaluateBoolean()) eof_ = !Step();
}

void TABSAOTable::First() {
  table_->First();
  readsAhead_ = !table_->IsRestricted() && !table_->HasIndex() && table_->TableData != nullptr;
  aheadCount_ = aheadNext_ = 0;
  eof_ = !Step();
  SkipRejected();
}

void TABSAOTable::Next() {
  if (eof_) return;
  eof_ = !Step();
  SkipRejected();
}

bool TABSAOTable::OnDatabaseFile() const {
  const auto* session = dynamic_cast<const TABSLocalSession*>(table_->Session);
  return !table_->InMemory && session != nullptr &&
         dynamic_cast<const TABSDiskDatabaseData*>(session->DatabaseData) != nullptr;
}

bool TABSAOTable::ReadsWholeTableInOrder() const {
  return (!Condition || Condition->IsEmpty()) && !HasOrder() && !table_->IsRestricted() && !table_->HasIndex();
}

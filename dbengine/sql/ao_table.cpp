#include "dbengine/sql/ao_table.h"

#include <algorithm>
#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/index.h"
#include "dbengine/storage/index_def.h"
#include "dbengine/storage/index_manager.h"
#include "dbengine/storage/record_search.h"
#include "dbengine/storage/table_data.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/strings.h"

TABSAOTable::TABSAOTable(const AnsiString& tableName, const AnsiString& alias, std::unique_ptr<TABSTableCursor> table)
    : table_(std::move(table)) {
  OperandTableName = tableName;
  OperandAlias = alias;
  // The cursor's own setting for tables it makes: results over this table keep to memory too.
  NoTempFiles = table_->PageOption == 1;
  table_->Operand = this;
  Columns.reserve(static_cast<std::size_t>(table_->TableFieldDefs.Count()));
  const AnsiString& qualifier = alias.empty() ? tableName : alias;
  for (Integer i = 0; i < table_->TableFieldDefs.Count(); ++i) {
    const TABSFieldDef* f = table_->TableFieldDefs.GetFieldDef(i);
    TABSFieldLink& c = Columns.emplace_back();
    c.TableName = qualifier;
    if (!alias.empty()) c.OwnTableName = tableName;
    c.FieldName = c.Name = f->Name;
    c.DataType = f->AdvancedType;
    c.BaseType = f->BaseType;
    c.Size = f->Size;
    c.BlobCompressionAlgorithm = f->BlobCompressionAlgorithm;
    c.BlobCompressionMode = f->BlobCompressionMode;
    c.BlobBlockSize = f->BlobBlockSize;
    c.SourceDataSet = table_.get();
    c.SourceIndex = f->FieldNo;
    // The columns start visible, not hidden until a projection or a lookup shows them: a
    // hidden start changes what statements give. "SELECT A FROM U WHERE EXISTS (SELECT *
    // FROM T WHERE T.A = U.A GROUP BY T.A)" fails with 10312 (a grouping operator does not
    // show the columns "*" finds), and a DISTINCT over a join of a derived UNION and three
    // tables loses rows: "SELECT DISTINCT T2.W FROM (SELECT ... FROM T1 UNION SELECT ... FROM
    // T3) AS T4, T2, T5, T2 AS a3" gave one value of T2.W where there are six.
  }
}

TABSAOTable::~TABSAOTable() {
  if (table_) table_->Operand = nullptr;
  try {
    if (SourceLocked) table_->UnlockTable(1, true);
  } catch (...) {
    // Going away: the session's locks go with it.
  }
}

void TABSAOTable::CheckQualifiers(const TABSFields& items) const {
  for (const TABSSelectListItem& item : items)
    if (!item.TableName.empty() && !SameColumnName(item.TableName, OperandTableName) && !SameColumnName(item.TableName, OperandAlias))
      throw EABSException(30327, "Invalid table name in reference. Table name = %s, table alias = %s, tname = %s",
                          {UpperCase(OperandTableName), UpperCase(OperandAlias), UpperCase(item.TableName)});
}

void TABSAOTable::SetProjection(TABSFields& items, bool distinct) {
  CheckQualifiers(items);
  bool all = items.empty();
  for (const TABSSelectListItem& item : items) all = all || item.AllFields;
  TABSAO::SetProjection(items, distinct);
  if (all) return;
  std::vector<AnsiString> names, displayNames;
  for (Integer i : ProjectedColumns) {
    const TABSFieldLink& c = Column(i);
    if (c.Computed) return;  // computed values exist only above a table expression
    names.push_back(c.Name);
    displayNames.push_back(c.DisplayName);
  }
  table_->KeepVisibleFields = true;
  table_->SetProjection(names, displayNames);
}

void TABSAOTable::ForgetOwnName() {
  for (TABSFieldLink& c : Columns) c.OwnTableName.clear();
}

void TABSAOTable::ShareOwnName() {
  for (TABSFieldLink& c : Columns) c.OwnNameShared = true;
}

void TABSAOTable::SetQualifier(const AnsiString& alias) {
  TABSAO::SetQualifier(alias);
  OperandAlias = alias;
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
  if (!offeredFields_.empty() && !HasOrder()) TakeOfferedOrder();
}

void TABSAOTable::OfferOrder(const std::vector<Integer>& columns, const std::vector<bool>& descending,
                             const std::vector<bool>& caseInsensitive) {
  offeredFields_.clear();
  for (Integer i : columns) {
    const TABSFieldLink& c = Column(i);
    if (c.Computed || c.SourceDataSet != table_.get() || c.SourceIndex < 0 ||
        c.SourceIndex >= table_->TableFieldDefs.Count()) {
      offeredFields_.clear();
      return;
    }
    offeredFields_.push_back(table_->TableFieldDefs.GetFieldDef(c.SourceIndex)->Name);
  }
  offeredDescending_ = descending;
  offeredCaseInsensitive_ = caseInsensitive;
}

void TABSAOTable::TakeOfferedOrder() {
  scanRecords_.clear();
  // Only a condition the cursor tests makes a pass that may walk an index range.
  if (filterInOperator_ || !table_->IsFiltered() || table_->HasIndex()) return;
  // Most offers find no index that begins with the first sort column: asked cheaply first.
  bool leads = false;
  for (Integer d = 0; d < table_->IndexDefs.Count() && !leads; ++d) {
    const TABSIndexDef* def = table_->IndexDefs.GetIndexDef(d);
    leads = def->GetColumnCount() == static_cast<Integer>(offeredFields_.size()) &&
            SameColumnName(def->GetColumn(0).FieldName, offeredFields_[0]);
  }
  if (!leads) return;
  const Integer session = table_->Session ? table_->Session->SessionID : -1;
  TStringList names, cases;
  for (std::size_t i = 0; i < offeredFields_.size(); ++i) {
    names.Add(offeredFields_[i]);
    cases.Add(offeredCaseInsensitive_[i] ? "NO_CASE" : "CASE");
  }
  Integer index = -1;
  bool backward = false;
  for (bool reversed : {false, true}) {
    TStringList directions;
    for (bool descending : offeredDescending_) directions.Add(descending != reversed ? "DESC" : "ASC");
    index = table_->IndexDefs.FindIndexForFields(&names, &directions, table_->TableFieldDefs, session, &cases);
    if (index != -1) {
      backward = reversed;
      break;
    }
  }
  // An index of more columns orders equal sort keys by the others, where sorting keeps them
  // in the order the rows come: only an index of the sort columns alone is taken.
  const TABSMetaObjectDef* def = index == -1 ? nullptr : table_->IndexDefs.FindByObjectId(index);
  if (def == nullptr ||
      static_cast<const TABSIndexDef*>(def)->GetColumnCount() != static_cast<Integer>(offeredFields_.size()))
    return;
  // The first step makes the cursor's pass over the records; stepping starts again at First.
  table_->KeepScanOrder = true;
  table_->First();
  const bool found = table_->GetRecord(gmNext) == grOk;
  table_->KeepScanOrder = false;
  if (!found) return;
  Integer scanned = -1;
  const std::vector<TABSRecordID>* order = table_->ScanOrder(scanned);
  if (order == nullptr || scanned != index) return;
  order_.assign(order->begin(), order->end());
  if (const std::vector<Byte>* kept = table_->ScanOrderRecords()) {
    scanRecords_.assign(kept->begin(), kept->end());
    scanStamp_ = table_->TableData->RecordManager->ChangeCounter;
  }
  if (backward && !ReadBackward(*table_->TableData->IndexManager->GetIndex(index))) return;
  inOfferedOrder_ = true;
}

bool TABSAOTable::ReadBackward(TABSIndex& index) {
  const std::size_t size = static_cast<std::size_t>(table_->TableData->RecordManager->RecordSize);
  std::vector<Byte> records;
  Integer read = static_cast<Integer>(order_.size());
  if (!scanRecords_.empty() && table_->TableData->RecordManager->ChangeCounter == scanStamp_) {
    records = std::move(scanRecords_);
  } else {
    records.resize(order_.size() * size);
    read = table_->ReadAheadById(order_.data(), read, records.data());
  }
  scanRecords_.clear();
  if (read < 0) return false;
  const std::size_t n = static_cast<std::size_t>(read);
  // The sort fields' bytes tell equal keys apart where each is a number of fixed size whose
  // equal values have equal bytes; the index compares the others.
  struct TField {
    Integer Number, Offset, Size;
  };
  std::vector<TField> fields;
  bool byBytes = true;
  for (const AnsiString& name : offeredFields_) {
    const Integer i = table_->TableFieldDefs.IndexOfName(name);
    const TABSFieldDef* f = i < 0 ? nullptr : table_->TableFieldDefs.GetFieldDef(i);
    if (f == nullptr || IsStringDataType(f->BaseType) || IsBlobDataType(f->BaseType) || f->BaseType == btBytes ||
        f->BaseType == btVarBytes || f->BaseType == btSingle || f->BaseType == btFloat || f->BaseType == btExtended) {
      byBytes = false;
      break;
    }
    fields.push_back({f->FieldNo, f->MemoryOffset, f->MemorySize});
  }
  const Integer columns = static_cast<Integer>(offeredFields_.size());
  auto equal = [&](const Byte* a, const Byte* b) {
    if (!byBytes) return index.CompareKeys(a, b, columns) == 0;
    for (const TField& f : fields) {
      const bool nullA = GetBufferBit(f.Number, a), nullB = GetBufferBit(f.Number, b);
      if (nullA != nullB) return false;
      if (!nullA && std::memcmp(a + f.Offset, b + f.Offset, static_cast<std::size_t>(f.Size)) != 0) return false;
    }
    return true;
  };
  // Equal keys lie in the index in the order of their records, the order rows are produced
  // in: backwards the runs of equal keys come last to first, each in its own order.
  ahead_.resize(n * size);
  aheadIds_.resize(n);
  std::size_t out = 0;
  for (std::size_t end = n; end > 0;) {
    std::size_t begin = end - 1;
    while (begin > 0 && equal(records.data() + (begin - 1) * size, records.data() + begin * size)) --begin;
    for (std::size_t i = begin; i < end; ++i, ++out) {
      std::memcpy(ahead_.data() + out * size, records.data() + i * size, size);
      aheadIds_[out] = order_[i];
    }
    end = begin;
  }
  order_.clear();
  preRead_ = true;
  return true;
}

namespace {
// Rows read ahead at a time.
constexpr Integer kReadAhead = 512;
}  // namespace

bool TABSAOTable::Step() {
  if (preRead_ || sortedAhead_) {
    if (aheadNext_ >= static_cast<Integer>(aheadIds_.size())) return false;
    const std::size_t size = static_cast<std::size_t>(table_->TableData->RecordManager->RecordSize);
    table_->TakeRecord(aheadIds_[static_cast<std::size_t>(aheadNext_)],
                       ahead_.data() + static_cast<std::size_t>(aheadNext_) * size);
    ++aheadNext_;
    return true;
  }
  if (inOfferedOrder_) {
    // The records in the order found, read in batches (those gone since are left out).
    while (aheadNext_ >= aheadCount_) {
      if (orderNext_ >= order_.size()) return false;
      const std::size_t batch = std::min<std::size_t>(kReadAhead, order_.size() - orderNext_);
      const std::size_t size = static_cast<std::size_t>(table_->TableData->RecordManager->RecordSize);
      ahead_.resize(batch * size);
      aheadIds_.assign(order_.begin() + static_cast<std::ptrdiff_t>(orderNext_),
                       order_.begin() + static_cast<std::ptrdiff_t>(orderNext_ + batch));
      aheadNext_ = 0;
      if (orderNext_ == 0 && batch == order_.size() && !scanRecords_.empty() &&
          table_->TableData->RecordManager->ChangeCounter == scanStamp_) {
        ahead_ = std::move(scanRecords_);
        aheadCount_ = static_cast<Integer>(batch);
      } else {
        aheadCount_ = table_->ReadAheadById(aheadIds_.data(), static_cast<Integer>(batch), ahead_.data());
      }
      scanRecords_.clear();
      orderNext_ += batch;
      if (aheadCount_ < 0) return false;
    }
    const std::size_t size = static_cast<std::size_t>(table_->TableData->RecordManager->RecordSize);
    table_->TakeRecord(aheadIds_[static_cast<std::size_t>(aheadNext_)],
                       ahead_.data() + static_cast<std::size_t>(aheadNext_) * size);
    ++aheadNext_;
    return true;
  }
  if (!readsAhead_) return table_->GetRecord(gmNext) == grOk;
  TABSBaseRecordManager& records = *table_->TableData->RecordManager;
  const std::size_t size = static_cast<std::size_t>(records.RecordSize);
  for (;;) {
    // Rows read ahead stand while the table is unchanged; otherwise they are read again from
    // the current row on, as stepping would find them.
    if (aheadNext_ >= aheadCount_ || records.ChangeCounter != aheadStamp_) {
      // A row passed over is where the next read goes on from.
      if (testsAhead_ && aheadNext_ > 0 && aheadNext_ <= aheadCount_) {
        const std::size_t last = static_cast<std::size_t>(aheadNext_ - 1);
        if (CompareRecordIDs(table_->RecordId, aheadIds_[last]) != 0 || table_->Bof)
          table_->TakeRecord(aheadIds_[last], ahead_.data() + last * size);
      }
      // No more room than the table's rows take (and one more, so that a table read whole
      // ends at the next read as before): a small table is read by many queries.
      const Integer batch =
          static_cast<Integer>(std::min<Int64>(kReadAhead, std::max<Int64>(records.RecordCount, 0) + 1));
      ahead_.resize(static_cast<std::size_t>(batch) * size);
      aheadIds_.resize(static_cast<std::size_t>(batch));
      aheadNext_ = 0;
      aheadCount_ = std::max(table_->ReadAhead(ahead_.data(), aheadIds_.data(), batch), 0);
      aheadStamp_ = records.ChangeCounter;
      if (aheadCount_ == 0) return false;
    }
    Byte* record = ahead_.data() + static_cast<std::size_t>(aheadNext_) * size;
    const TABSRecordID& id = aheadIds_[static_cast<std::size_t>(aheadNext_)];
    ++aheadNext_;
    if (testsAhead_ && !PassesAhead(record)) continue;
    table_->TakeRecord(id, record);
    return true;
  }
}

bool TABSAOTable::PassesAhead(Byte* record) {
  for (std::size_t f = 0; f < 2; ++f) {
    if (aheadFilters_[f] == nullptr) continue;
    if (!(aheadTests_[f] ? aheadTests_[f]->Test(record) : ExpressionRecordTest(aheadFilters_[f], record)))
      return false;
  }
  return true;
}

void TABSAOTable::SkipRejected() {
  while (!eof_ && filterInOperator_ && !Condition->EvaluateBoolean()) eof_ = !Step();
}

void TABSAOTable::DoFirst() {
  StartWalk();
  eof_ = !Step();
  SkipRejected();
}

void TABSAOTable::OpenToCount(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
  Open(context, outerOp, outerCursor);
  countOnly_ = true;
}

Int64 TABSAOTable::DoRecordCount() {
  if (countOnly_ && filterInOperator_) {
    Int64 count = 0;
    for (First(); !Eof(); Next()) ++count;
    return count;
  }
  if (table_->TableData == nullptr || table_->HasIndex() || !table_->IsFiltered() || preRead_ || inOfferedOrder_)
    return table_->GetRecordCount();
  StartWalk();
  if (!testsAhead_) return table_->GetRecordCount();
  Int64 count = 0;
  while (Step()) ++count;
  eof_ = true;
  return count;
}

void TABSAOTable::StartWalk() {
  table_->First();
  const bool small = table_->TableData != nullptr && !table_->HasRange() && !table_->IsDistinct() &&
                     !table_->FilterCallback && ExpressionRecordTest != nullptr &&
                     table_->TableData->RecordManager->RecordCount <= TABSRecordSearch::kSmallTableRecords;
  const bool plain = !table_->HasIndex() && table_->TableData != nullptr;
  testsAhead_ = plain && small && table_->IsFiltered();
  readsAhead_ = plain && (testsAhead_ || !table_->IsRestricted());
  sortedAhead_ = false;
  const bool sorts = small && table_->HasIndex() && !preRead_ && !inOfferedOrder_;
  if (testsAhead_ || sorts) {
    // Prepared again at each pass: the filters may have been rebound since.
    aheadFilters_[0] = table_->Filter;
    aheadFilters_[1] = table_->ExtraFilter;
    for (std::size_t f = 0; f < 2; ++f)
      aheadTests_[f] = aheadFilters_[f] != nullptr && RecordTestPreparer ? RecordTestPreparer(aheadFilters_[f]) : nullptr;
  }
  aheadCount_ = aheadNext_ = 0;
  orderNext_ = 0;
  if (sorts) sortedAhead_ = ReadSorted();
}

bool TABSAOTable::ReadSorted() {
  TABSTableData& data = *table_->TableData;
  TABSBaseRecordManager& records = *data.RecordManager;
  TABSIndex* index = data.IndexManager ? data.IndexManager->GetIndex(table_->IndexID) : nullptr;
  if (index == nullptr) return false;
  const std::size_t size = static_cast<std::size_t>(records.RecordSize);
  // Room for one more record than the table has: a read that fills it all found more
  // records than counted, and the cursor walks them itself.
  const Integer room = static_cast<Integer>(std::max<Int64>(records.RecordCount, 0) + 1);
  std::vector<Byte> read(static_cast<std::size_t>(room) * size);
  std::vector<TABSRecordID> ids(static_cast<std::size_t>(room));
  const Integer count = table_->ReadAhead(read.data(), ids.data(), room);
  if (count < 0 || count >= room) return false;
  std::vector<std::size_t> kept;
  kept.reserve(static_cast<std::size_t>(count));
  try {
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
      if (PassesAhead(read.data() + i * size)) kept.push_back(i);
  } catch (const std::exception&) {
    // A record the filters fail on: the cursor's own walk meets the fault where it lies,
    // if it gets that far.
    return false;
  }
  // Equal keys lie in the index in the order of their records.
  const Integer columns = index->IndexDef.GetColumnCount();
  std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
    const Integer c = index->CompareKeys(read.data() + a * size, read.data() + b * size, columns);
    return c != 0 ? c < 0 : records.CompareRecordIds(ids[a], ids[b]) < 0;
  });
  ahead_.resize(kept.size() * size);
  aheadIds_.resize(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    std::memcpy(ahead_.data() + k * size, read.data() + kept[k] * size, size);
    aheadIds_[k] = ids[kept[k]];
  }
  return true;
}

void TABSAOTable::DoNext() {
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

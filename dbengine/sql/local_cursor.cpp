#include "dbengine/sql/local_cursor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/integer_condition_test.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/scan_analysis.h"
#include "dbengine/sql/scan_search_condition.h"
#include "dbengine/storage/database_data.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/disk_table_data.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/memory_table_data.h"
#include "dbengine/storage/temp_database_data.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/random.h"
#include "platform/rtl/small_copy.h"
#include "platform/rtl/strings.h"

namespace {

// A cursor used before Open, after Close or after its table went is a programming error:
// refused as the record writes refuse it, never followed into a table that is not there.
void RequireTable(const TABSTableData* table) {
  if (table == nullptr) throw EABSException(10260, kNilPointer);
}

}  // namespace

namespace {
constexpr const char* kTableNotFound = "Table '%s' not found";
constexpr const char* kInvalidFieldNo = "Invalid field number - FieldNo = %d, FieldCount = %d";
constexpr Byte kJustInserted = 3;  // the state byte of a record just inserted

bool TestRecord(TABSExpression* expression, Byte* record) {
  expression->BindRecordBuffer(record, false);
  return expression->EvaluateBoolean();
}

// A field default whose value differs from its own text (a function, an expression, a
// quoted text) is kept as an expression and computed for every new record.
std::unique_ptr<TObject> BuildDefault(const TABSVariant& declared) {
  if (declared.IsNull() || !declared.IsString()) return nullptr;
  const AnsiString text = declared.GetAsString();
  auto expression = std::make_unique<TABSExpression>();
  if (!expression->ParseDefaultValue(text)) return nullptr;
  try {
    const TABSVariant* value = expression->Evaluate(true);
    if (value == nullptr || (!value->IsNull() && value->GetAsString() == text)) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return expression;
}

// Whether a sub-expression that a key condition was built from says exactly what the key
// does: its value survived being stored in the key (a bound rounded or cut short would say
// something else: no scan may use it), and the key's range leaves out nulls as the
// comparison does. False in valid for a key that must not be scanned on.
bool CoversExactly(TABSExprNode* node, TABSCursor& cursor, const TABSScanSearchCondition& c, bool first,
                   bool& valid) {
  if (dynamic_cast<TABSExprNodeBoolean*>(node) != nullptr) return true;  // IS [NOT] NULL
  auto* comparison = dynamic_cast<TABSExprNodeComparison*>(node);
  if (comparison == nullptr) return false;
  TABSExprNodeField* field;
  TABSExprNode* key;
  comparison->GetFieldAndKey(field, key);
  if (field == nullptr || key == nullptr) return false;
  const TABSVariant* constant = key->GetValue();
  if (constant->IsNull()) return false;
  TABSVariant stored;
  Byte* current = cursor.CurrentRecord;
  cursor.CurrentRecord = c.KeyBuffer;
  try {
    cursor.GetFieldValue(stored, field->FieldNo, true);
  } catch (...) {
    cursor.CurrentRecord = current;
    throw;
  }
  cursor.CurrentRecord = current;
  if (stored.Compare(*constant) != crEqual) {
    valid = false;
    return false;
  }
  // Nulls lie before every value in ascending order and after them in descending order.
  const TABSIndexDef* index = static_cast<const TABSIndexDef*>(cursor.IndexDefs.FindByObjectId(c.IndexID));
  const bool descending = index != nullptr && index->GetColumnCount() > 0 && index->GetColumn(0).Descending;
  if (!first || c.Kind == skEqual) return true;
  const bool towardsNulls = descending ? (c.Kind == skGreater || c.Kind == skGreaterOrEqual)
                                       : (c.Kind == skLess || c.Kind == skLessOrEqual);
  return !towardsNulls;
}

// The key conditions the expression's comparisons imply, from the scan analysis.
void ExtractScanKeys(TABSExpression* expression, TABSCursor* cursor, std::vector<TABSScanCondition>& keys) {
  TABSScanSearchConditionArray conditions;
  conditions.AddExpression(expression);
  conditions.BuildIndexConditions(cursor->IndexDefs, cursor->Session ? cursor->Session->SessionID : -1);
  for (Integer i = 0; i < conditions.Count(); ++i) {
    const TABSScanSearchCondition& c = conditions.Item(i);
    if (c.Node != nullptr || c.IndexID == -1 || c.KeyBuffer == nullptr) continue;
    TABSScanCondition key = TABSScanCondition::ForKey(c.IndexID, c.KeyBuffer, c.KeyFieldCount, c.Kind);
    key.Key.PartialKey = c.PartialKey;
    key.IndexDerived = true;
    bool valid = true;
    for (std::size_t n = 0; n < c.CoveredSubExpressions.size() && valid; ++n)
      if (CoversExactly(c.CoveredSubExpressions[n], *cursor, c, n == 0, valid))
        key.Covered.push_back({c.CoveredNodes[n], c.CoveredSubExpressions[n]});
    if (!valid) continue;
    if (c.RangeNode != nullptr) key.CoveredWithPartner.push_back({c.RangeOwner, c.RangeNode});
    key.OwnKey(std::min(c.KeySize, cursor->RecordBufferSize));
    keys.push_back(std::move(key));
  }
  ExtractInListKeys(expression, *cursor, keys);
}

bool MoveScanNode(const TABSCoveredExpression& covered, bool detach) {
  TABSExpression* owner = covered.Owner;
  if (!detach) {
    AddScanConditionNode(owner, covered.Node);
    return true;
  }
  if (owner->Root == covered.Node) {
    owner->Root = nullptr;
    return true;
  }
  return owner->Root != nullptr && owner->Root->ExtractOperand(covered.Node);
}

bool ExpressionIsEmpty(TABSExpression* expression) { return expression->IsEmpty(); }

void EvaluateDefault(TObject* expression, TABSVariant& value) {
  value.Assign(*static_cast<TABSExpression*>(expression)->Evaluate(true));
}

// The storage engine evaluates filters and defaults through the expressions of this layer.
const bool kHooksInstalled = [] {
  ExpressionRecordTest = &TestRecord;
  RecordTestPreparer = &TABSIntegerConditionTest::Prepare;
  DefaultExpressionBuilder = &BuildDefault;
  DefaultEvaluator = &EvaluateDefault;
  ScanKeyExtractor = &ExtractScanKeys;
  ScanNodeMover = &MoveScanNode;
  ExpressionEmptyTest = &ExpressionIsEmpty;
  return true;
}();

class TDatabaseLock {
 public:
  explicit TDatabaseLock(TABSDatabaseData& database) : database_(database) { database_.Lock(); }
  ~TDatabaseLock() { database_.Unlock(); }
  TDatabaseLock(const TDatabaseLock&) = delete;
  TDatabaseLock& operator=(const TDatabaseLock&) = delete;

 private:
  TABSDatabaseData& database_;
};
}  // namespace

TABSLocalCursor::TABSLocalCursor() { (void)kHooksInstalled; }

TABSLocalCursor::~TABSLocalCursor() {
  try {
    Close();
  } catch (...) {
    // A cursor going away detaches whatever its table says.
  }
  delete Filter;
  Filter = nullptr;
}

TABSDatabaseData& TABSLocalCursor::Database() {
  // Every open asks: a virtual call rather than a cast down the session classes.
  DatabaseData = Session ? Session->LocalDatabaseData() : nullptr;
  if (DatabaseData == nullptr) throw EABSException(20151, "Pointer is nil");
  return *DatabaseData;
}

void TABSLocalCursor::ReloadDefinitions() {
  IndexDefs.AssignDefs(TableData->IndexManager->IndexDefs);
  ConstraintDefs.AssignDefs(TableData->ConstraintManager->ConstraintDefs);
  SetIndexName(IndexName);
}

void TABSLocalCursor::CreateTable(TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs,
                                  TABSConstraintDefs& constraintDefs) {
  TABSDatabaseData& database = Database();
  TDatabaseLock lock(database);
  Close();
  if (database.TableExists(TableName)) DeleteTable();
  TableData = database.GetTableData(this);
  if (TableData == nullptr) throw EABSException(20151, "Pointer is nil");
  try {
    TableData->CreateTable(this, fieldDefs, indexDefs, constraintDefs);
  } catch (...) {
    // The back end made for the table goes too: left in the database's list, a table that
    // was never made would be found by the next open.
    TableData->DeleteTable(nullptr, false);
    TableData = nullptr;
    throw;
  }
  Close();
}

void TABSLocalCursor::DeleteTable() {
  TABSDatabaseData& database = Database();
  TDatabaseLock lock(database);
  Close();
  if (!database.TableExists(TableName)) throw EABSException(20132, kTableNotFound, {TableName});
  TABSTableData* table = database.GetTableData(this);
  if (table == nullptr) throw EABSException(10027, "Table not found, table name = %s", {TableName});
  // A table of a database file that no cursor has open has no field manager loaded.
  if (table->FieldManager)
    for (Integer i = 0; i < table->FieldManager->FieldDefs.Count(); ++i)
      Session->DeleteNamedObject(table->FieldManager->FieldDefs.GetItem(i)->ObjectId);
  table->DeleteTable(this, false);
}

void TABSLocalCursor::EmptyTable() {
  TABSDatabaseData& database = Database();
  TDatabaseLock lock(database);
  Close();
  if (!database.TableExists(TableName)) throw EABSException(20133, kTableNotFound, {TableName});
  TABSTableData* table = database.GetTableData(this);
  if (table == nullptr) throw EABSException(10073, "Table not found, table name = %s", {TableName});
  table->EmptyTable(this);
}

void TABSLocalCursor::RenameTable(const AnsiString& newName) {
  TABSDatabaseData& database = Database();
  TDatabaseLock lock(database);
  Close();
  if (!database.TableExists(TableName)) throw EABSException(20134, kTableNotFound, {TableName});
  if (AnsiUpperCase(newName) != AnsiUpperCase(TableName) && database.TableExists(newName))
    throw EABSException(30451, "Table %s already exists", {newName});
  if (newName == TableName) throw EABSException(30452, "Cannot rename table '%s' into itself", {TableName});
  TABSTableData* table = database.GetTableData(this);
  if (table == nullptr) throw EABSException(10151, "Table not found, table name = %s", {TableName});
  table->RenameTable(newName, this);
  TableName = newName;
}

namespace {

// The copy still stands for the definition: everything a copy takes from it is the same.
bool StillMatches(const TABSFieldDef& table, const TABSFieldDef& copy) {
  return table.Name == copy.Name && table.ObjectId == copy.ObjectId && table.BaseType == copy.BaseType &&
         table.AdvancedType == copy.AdvancedType && table.Size == copy.Size && table.StoredSize == copy.StoredSize &&
         table.MemorySize == copy.MemorySize && table.DefaultValue.IsNull() && copy.DefaultValue.IsNull() &&
         table.DefaultValue.GetDataType() == copy.DefaultValue.GetDataType() && !table.DefaultExpression &&
         table.BlobCompressionAlgorithm == copy.BlobCompressionAlgorithm &&
         table.BlobCompressionMode == copy.BlobCompressionMode && table.BlobBlockSize == copy.BlobBlockSize &&
         table.AutoincIncrement == copy.AutoincIncrement && table.AutoincInitialValue == copy.AutoincInitialValue &&
         table.AutoincMinValue == copy.AutoincMinValue && table.AutoincMaxValue == copy.AutoincMaxValue &&
         table.AutoincCycled == copy.AutoincCycled;
}

bool StillMatches(const TABSFieldDefs& table, const TABSCursorFieldCopies& copies) {
  // The visible list is made with the table list and changes only with it (a kept table's
  // rename changes both; a cursor's own change goes to its own copy): the table list
  // answers for both.
  if (table.Count() != copies.Table.Count() || table.LoadedCount != copies.Table.LoadedCount ||
      copies.Visible.Count() != table.Count())
    return false;
  for (Integer i = 0; i < table.Count(); ++i)
    if (!StillMatches(*table.GetFieldDef(i), *copies.Table.GetFieldDef(i))) return false;
  return true;
}

// Shareable copies of the table's definitions; nullptr when a definition carries a default,
// whose computed expression each cursor keeps for itself.
std::shared_ptr<TABSCursorFieldCopies> CursorCopiesOf(TABSBaseFieldManager& fields) {
  if (fields.CursorCopies && StillMatches(fields.FieldDefs, *fields.CursorCopies)) return fields.CursorCopies;
  fields.CursorCopies.reset();
  for (Integer i = 0; i < fields.FieldDefs.Count(); ++i) {
    const TABSFieldDef& f = *fields.FieldDefs.GetFieldDef(i);
    if (!f.DefaultValue.IsNull() || f.DefaultExpression) return nullptr;
  }
  auto copies = std::make_shared<TABSCursorFieldCopies>();
  for (TABSFieldDefs* list : {&copies->Table, &copies->Visible}) {
    list->CopyItems(fields.FieldDefs);
    list->CalculateLayout();
    for (Integer i = 0; i < list->Count(); ++i) list->GetFieldDef(i)->FieldNo = i;
  }
  fields.CursorCopies = copies;
  return copies;
}

// The copy still stands for the index definition: every member a copy takes is the same.
bool StillMatches(const TABSIndexDef& table, const TABSIndexDef& copy) {
  if (table.Name != copy.Name || table.ObjectId != copy.ObjectId || table.Kind != copy.Kind ||
      table.Unique != copy.Unique || table.Primary != copy.Primary || table.RootPage != copy.RootPage ||
      table.Temporary != copy.Temporary || table.SessionId != copy.SessionId ||
      table.ChangeStamp != copy.ChangeStamp || table.Reserved != copy.Reserved ||
      table.Columns.size() != copy.Columns.size())
    return false;
  for (std::size_t c = 0; c < table.Columns.size(); ++c) {
    const TABSIndexColumn& a = table.Columns[c];
    const TABSIndexColumn& b = copy.Columns[c];
    if (a.FieldName != b.FieldName || a.Descending != b.Descending || a.CaseInsensitive != b.CaseInsensitive ||
        a.Length != b.Length)
      return false;
  }
  return true;
}

// Shareable copies of the table's index definitions, as CopyItems would make them. Nothing
// changes a cursor's copies in place: a cursor that reloads its indexes replaces them.
std::shared_ptr<TABSIndexDefs> CursorCopiesOf(TABSBaseIndexManager& indexes) {
  const TABSIndexDefs* copies = indexes.CursorCopies.get();
  bool same = copies != nullptr && copies->Count() == indexes.IndexDefs.Count() &&
              copies->LoadedCount == indexes.IndexDefs.LoadedCount;
  for (Integer i = 0; same && i < copies->Count(); ++i)
    same = StillMatches(*indexes.IndexDefs.GetIndexDef(i), *copies->GetIndexDef(i));
  if (same) return indexes.CursorCopies;
  auto made = std::make_shared<TABSIndexDefs>();
  made->CopyItems(indexes.IndexDefs);
  indexes.CursorCopies = made;
  return made;
}

}  // namespace

void TABSLocalCursor::LoadStructure() {
  // The table's own definitions: their names were checked when the table was made. Every
  // open of a cursor needs them, laid out: the copies the table keeps for its cursors are
  // shared while they match.
  std::shared_ptr<TABSCursorFieldCopies> copies;
  {
    TDatabaseLock lock(*TableData->Database);
    copies = CursorCopiesOf(*TableData->FieldManager);
  }
  if (copies) {
    TableFieldDefs.ShareItems(copies->Table);
    SetRecordSizes();
    if (!KeepVisibleFields) FieldDefs.ShareItems(copies->Visible);
    ConstraintDefs.AssignDefs(TableData->ConstraintManager->ConstraintDefs);
    return;
  }
  TableFieldDefs.CopyItems(TableData->FieldManager->FieldDefs);
  TableFieldDefs.CalculateLayout();
  for (Integer i = 0; i < TableFieldDefs.Count(); ++i) TableFieldDefs.GetFieldDef(i)->FieldNo = i;
  SetRecordSizes();
  if (!KeepVisibleFields) {
    FieldDefs.CopyItems(TableFieldDefs);
    for (Integer i = 0; i < FieldDefs.Count(); ++i) FieldDefs.GetFieldDef(i)->FieldNo = i;
  }
  ConstraintDefs.AssignDefs(TableData->ConstraintManager->ConstraintDefs);
}

void TABSLocalCursor::Open(TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs, TABSConstraintDefs& constraintDefs) {
  if (IsOpen) return;
  TABSDatabaseData& database = Database();
  TDatabaseLock lock(database);
  // A database file's FindTableData makes the back end of any table the file holds, so
  // nothing found means no such table in any database: refused here with the same code.
  TableData = database.FindTableData(this);
  if (TableData == nullptr) {
    // Only a table of the in-memory or the temporary database is made here: one made in a
    // database file would outlive the cursor, which drops only what it made for itself.
    if (!AutoCreate || dynamic_cast<TABSDiskDatabaseData*>(&database) != nullptr)
      throw EABSException(10028, "Table not found, table name = %s", {TableName});
    TableData = database.CreateTableData(this);
    try {
      TableData->CreateTable(this, fieldDefs, indexDefs, constraintDefs);
    } catch (...) {
      TableData->DeleteTable(nullptr, false);
      TableData = nullptr;
      throw;
    }
  }
  TableData->AddCursor(this);
  Bof = true;
  Eof = false;
  // The table's own definitions, whose names were checked when they were made, in copies
  // shared with the other cursors of the table while they match.
  IndexDefs.ShareItems(*CursorCopiesOf(*TableData->IndexManager));
  RecordBitmap.emplace(TableData);
  IsOpen = true;
}

void TABSLocalCursor::AttachTableData(TABSTableData* table) {
  TDatabaseLock lock(*table->Database);
  DatabaseData = table->Database;
  TableData = table;
  TableData->AddCursor(this);
  Bof = true;
  Eof = false;
  IndexDefs.AssignDefs(TableData->IndexManager->IndexDefs);
  LoadStructure();
  RecordBitmap.emplace(TableData);
  IsOpen = true;
}

void TABSLocalCursor::Close() {
  if (TableData == nullptr) return;
  TDatabaseLock lock(*TableData->Database);
  FreeBlobs(false);
  TABSTableData* table = TableData;
  TableData = nullptr;
  auto* disk = dynamic_cast<TABSDiskTableData*>(table);
  const bool attached = disk && std::find(table->Cursors.begin(), table->Cursors.end(), this) != table->Cursors.end();
  table->RemoveCursor(this);
  // A table this cursor made for itself, in the in-memory or the temporary database, goes
  // with it once no other cursor uses it. Where the table lives decides, not the cursor's
  // flags: a database file's table was never made here.
  if (AutoCreate && disk == nullptr && table->Cursors.empty()) table->DeleteTable(nullptr, false);
  RecordBitmap.reset();
  // A database file's table that its last cursor left closed (rather than parked) goes. Not
  // for a cursor that never got attached (its open failed, or it only made the table): it
  // has no say in the table's life.
  if (disk && attached) disk->FreeIfDetached();
  delete Filter;
  Filter = nullptr;
  if (!KeepVisibleFields) FieldDefs.Clear();
  IndexDefs.Clear();
  // Detached now: an Open that found the flag still set would leave the cursor on no table.
  IsOpen = false;
}

void TABSLocalCursor::LockTableData() {
  if (TableData == nullptr) throw EABSException(10260, kNilPointer);
  TableData->Lock();
}

void TABSLocalCursor::UnlockTableData() {
  if (TableData == nullptr) throw EABSException(10261, kNilPointer);
  TableData->Unlock();
}

bool TABSLocalCursor::LockTable(Integer lockType, Integer attempts, Integer delayMs, bool) {
  if (TableData == nullptr) throw EABSException(20221, "Pointer is nil");
  auto* disk = dynamic_cast<TABSDiskTableData*>(TableData);
  if (disk == nullptr) return true;
  return disk->LockTable(SessionId(), static_cast<TABSTableLockType>(lockType), delayMs, attempts);
}

bool TABSLocalCursor::UnlockTable(Integer lockType, bool ignoreIfNotHeld) {
  if (TableData == nullptr) throw EABSException(20222, "Pointer is nil");
  auto* disk = dynamic_cast<TABSDiskTableData*>(TableData);
  if (disk == nullptr) return true;
  return disk->UnlockTable(SessionId(), static_cast<TABSTableLockType>(lockType), ignoreIfNotHeld);
}

void TABSLocalCursor::RenameField(const AnsiString& oldName, const AnsiString& newName) {
  RequireTable(TableData);
  TableData->RenameField(oldName, newName);
}

TABSIndexDefs* TABSLocalCursor::GetIndexDefs() {
  if (TableData) IndexDefs.AssignDefs(TableData->IndexManager->IndexDefs);
  return &IndexDefs;
}

void TABSLocalCursor::AddIndex(TABSIndexDef& indexDef) {
  RequireTable(TableData);
  if (IndexDefs.FindByName(indexDef.Name))
    throw EABSException(20022, "Cannot create index '%s'. Index already exists", {indexDef.Name});
  TableData->AddIndex(indexDef, this);
  ReloadDefinitions();
}

void TABSLocalCursor::DeleteIndex(const AnsiString& indexName) {
  RequireTable(TableData);
  const TABSIndexDef* def = IndexDefs.FindByName(indexName);
  if (def == nullptr) throw EABSException(20021, "Cannot delete index '%s'. Index not found", {indexName});
  TableData->DeleteIndex(def->ObjectId, this);
  ReloadDefinitions();
}

void TABSLocalCursor::DeleteAllIndexes() {
  RequireTable(TableData);
  TableData->DeleteAllIndexes(this);
  ReloadDefinitions();
}

void TABSLocalCursor::ToPhysicalNames(TStrings& names) const {
  for (Integer i = 0; i < names.Count(); ++i) {
    if (TableFieldDefs.IndexOfName(names.Strings(i)) >= 0) continue;
    const TABSFieldDef* visible = FieldDefs.FindByName(names.Strings(i));
    if (visible) names.SetStrings(i, TableFieldDefs.GetItem(visible->FieldNo)->Name);
  }
}

void TABSLocalCursor::CreateIndexForFields(const TStrings& fieldNames, const TStrings& directions,
                                           AnsiString& indexName, bool& created, const TStrings& caseFlags) {
  RequireTable(TableData);
  // The physical names go into a copy: the caller's list keeps the names it shows.
  TStringList names;
  for (Integer i = 0; i < fieldNames.Count(); ++i) names.Add(fieldNames.Strings(i));
  ToPhysicalNames(names);
  TableData->CreateIndexForFields(this, names, indexName, created, directions, caseFlags);
  IndexDefs.AssignDefs(TableData->IndexManager->IndexDefs);
}

bool TABSLocalCursor::FindIndexForFields(const TStrings& fieldNames, const TStrings& directions,
                                         const TStrings& caseFlags) {
  RequireTable(TableData);
  TStringList names;
  for (Integer i = 0; i < fieldNames.Count(); ++i) names.Add(fieldNames.Strings(i));
  ToPhysicalNames(names);
  return TableData->FindIndexForFields(this, names, directions, caseFlags);
}

namespace {

// The whole value of BLOB field (physical number) of the cursor's current record, as its
// stored bytes; empty for an empty value.
std::string ReadBlobBytes(TABSLocalCursor& cursor, Integer field) {
  TABSTableLock lock(cursor.TableData);
  std::string bytes;
  std::unique_ptr<TABSStream> in(cursor.TableData->OpenBlob(&cursor, abmRead, field));
  if (in == nullptr) return bytes;
  bytes.resize(static_cast<std::size_t>(in->GetSize()));
  in->Seek(Int64{0}, soBeginning);
  if (!bytes.empty()) in->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  return bytes;
}

// Makes size bytes the value of BLOB field (physical number) of the cursor's current record;
// an empty value is a null one.
void WriteBlobBytes(TABSLocalCursor& cursor, Integer field, const void* data, Integer size) {
  TABSTableLock lock(cursor.TableData);
  std::unique_ptr<TABSStream> out(cursor.TableData->OpenBlob(&cursor, abmWrite, field));
  if (size > 0) out->WriteBuffer(data, size);
  out->Modified = true;
  cursor.TableData->CloseBlob(&cursor, field, out.get());
}

}  // namespace

// The record holds only a reference to a BLOB, memo or wide memo value: every step that
// reads or writes one goes to the table's BLOB store, never to the reference, whose bytes
// would be taken as text on one side and as a page or block reference on the other.
void TABSLocalCursor::CopyField(Integer fieldNo, bool physical, TABSCursor* dest, Integer destFieldNo) {
  const TABSFieldDefs& source = physical ? TableFieldDefs : FieldDefs;
  if (fieldNo < 0 || fieldNo >= source.Count()) throw EABSException(10501, kInvalidFieldNo, {fieldNo, source.Count()});
  if (destFieldNo < 0 || destFieldNo >= dest->FieldDefs.Count())
    throw EABSException(10502, kInvalidFieldNo, {destFieldNo, dest->FieldDefs.Count()});
  const Integer from = physical ? fieldNo : source.GetFieldDef(fieldNo)->FieldNo;
  const Integer to = dest->FieldDefs.GetFieldDef(destFieldNo)->FieldNo;
  const TABSFieldDef* f = TableFieldDefs.GetFieldDef(from);
  const TABSFieldDef* g = dest->TableFieldDefs.GetFieldDef(to);
  auto& target = *static_cast<TABSLocalCursor*>(dest);
  if (GetBufferBit(from, CurrentRecord)) {
    // A value already written for the target's record would be stored when it is posted,
    // whatever its null bit says: emptied, it is null.
    if (g->IsBlob()) WriteBlobBytes(target, to, nullptr, 0);
    SetBufferBit(true, to, dest->CurrentRecord);
    return;
  }
  if (f->IsBlob() && g->IsBlob()) {
    if ((f->BaseType == btWideMemo) != (g->BaseType == btWideMemo) &&
        (f->BaseType == btMemo || g->BaseType == btMemo)) {
      // A memo keeps ANSI text and a wide memo UTF-16: their stored bytes would read as
      // other characters in the other field, so the text is converted. (Binary bytes have
      // no characters to keep: between a wide memo and a BLOB they stay as they are.)
      const std::string bytes = ReadBlobBytes(*this, from);
      if (g->BaseType == btWideMemo) {
        const WideString text = AnsiToWide(bytes);
        WriteBlobBytes(target, to, text.data(), static_cast<Integer>(text.size() * sizeof(char16_t)));
      } else {
        const AnsiString text =
            WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
        WriteBlobBytes(target, to, text.data(), static_cast<Integer>(text.size()));
      }
      return;
    }
    if (g->BlobBlockSize == f->BlobBlockSize && g->BlobCompressionAlgorithm == f->BlobCompressionAlgorithm) {
      // Blocks of the same size and coding: the stored form serves as it is.
      Byte* data = nullptr;
      TABSBlobDataHeader header;
      TableData->GetBlobData(this, from, data, header, CurrentRecord);
      try {
        target.TableData->SetBlobData(dest, to, data, header, dest->CurrentRecord);
      } catch (...) {
        TableData->FreeBlobData(data);
        throw;
      }
      TableData->FreeBlobData(data);
      return;
    }
    // Otherwise the value is read and written again in the target's own blocks.
    const std::string bytes = ReadBlobBytes(*this, from);
    WriteBlobBytes(target, to, bytes.data(), static_cast<Integer>(bytes.size()));
    return;
  }
  if (!f->IsBlob() && f->BaseType == g->BaseType && f->MemorySize == g->MemorySize) {
    SetBufferBit(false, to, dest->CurrentRecord);
    std::memcpy(dest->CurrentRecord + g->MemoryOffset, CurrentRecord + f->MemoryOffset,
                static_cast<std::size_t>(f->MemorySize));
    return;
  }
  // Through a typed value, converted to the target's type as a cast converts it; a pair
  // without a conversion raises before anything of the target changes.
  TABSVariant value;
  if (f->IsBlob()) {
    const std::string bytes = ReadBlobBytes(*this, from);
    if (bytes.empty()) value.SetNull(f->BaseType);
    else value.SetData(bytes.data(), static_cast<Integer>(bytes.size()), f->BaseType);
  } else {
    GetFieldValue(value, fieldNo, physical);
  }
  if (!g->IsBlob() || value.IsNull()) {
    if (g->IsBlob()) WriteBlobBytes(target, to, nullptr, 0);
    dest->SetFieldValue(value, destFieldNo, dest->CurrentRecord, false);
    return;
  }
  const bool wide = IsWideStringDataType(value.GetDataType());
  value.CastTo(g->BaseType);
  // A text cast to BLOB carries its terminator, which is no part of the value.
  Integer size = value.GetDataSize();
  const auto* bytes = static_cast<const Byte*>(value.GetDataBuffer());
  const Integer unit = wide ? 2 : 1;
  if (size >= unit && std::all_of(bytes + size - unit, bytes + size, [](Byte b) { return b == 0; })) size -= unit;
  WriteBlobBytes(target, to, bytes, size);
}

void TABSLocalCursor::InitRecordBuffer(Byte* buffer, bool applyDefaults) {
  const Integer bitmap = (TableFieldDefs.Count() + 7) / 8;
  std::memset(buffer, 0xFF, static_cast<std::size_t>(bitmap));
  // RecordDataSize is the layout's record size (LoadStructure lays TableFieldDefs out).
  SmallZero(buffer + bitmap, static_cast<std::size_t>(std::max(RecordDataSize - bitmap, 0)));
  if (!Temporary && applyDefaults && TableData) TableData->FieldManager->SetDefaultValues(Session, buffer);
}

Int64 TABSLocalCursor::GetRecordCount() {
  RequireTable(TableData);
  return TableData->GetRecordCount(this);
}

void TABSLocalCursor::WriteRecordIdToBuffer() {
  std::memcpy(CurrentRecord + RecordIdOffset, &RecordId, sizeof RecordId);
}

namespace {
// Plain steps in a row before records are read ahead, so that a cursor moved one record at
// a time between other work reads no more than it uses.
constexpr Integer kStepsBeforeReadAhead = 16;
// Records read ahead at most at a time (the batch doubles from the run's length up to it).
constexpr Integer kMostReadAhead = 256;
}  // namespace

bool TABSLocalCursor::TakeNextAhead() {
  if (aheadNext_ >= aheadCount_) return false;
  const TABSBaseRecordManager* records = TableData->RecordManager.get();
  if (records != aheadManager_ || records->ChangeCounter != aheadStamp_ || records->RecordCount != aheadRecords_ ||
      Bof || Eof || IsRestricted() ||
      HasIndex() || CompareRecordIDs(RecordId, aheadAt_) != 0) {
    aheadNext_ = aheadCount_ = 0;
    nextRun_ = 0;
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(records->RecordSize);
  TakeRecord(aheadIds_[static_cast<std::size_t>(aheadNext_)], ahead_.data() + static_cast<std::size_t>(aheadNext_) * size);
  aheadAt_ = RecordId;
  ++aheadNext_;
  return true;
}

void TABSLocalCursor::NoteNextStep() {
  const TABSBaseRecordManager* records = TableData->RecordManager.get();
  // Several processes sharing the file see each other's changes at each read: read one by one.
  if (!ReadsAhead || records == nullptr || IsRestricted() || HasIndex() ||
      (DatabaseData != nullptr && DatabaseData->MultiUser)) {
    nextRun_ = 0;
    return;
  }
  if (nextRun_ > 0 && (records != aheadManager_ || records->ChangeCounter != aheadStamp_ ||
                       records->RecordCount != aheadRecords_))
    nextRun_ = 0;
  aheadManager_ = records;
  aheadStamp_ = records->ChangeCounter;
  aheadRecords_ = records->RecordCount;
  if (++nextRun_ < kStepsBeforeReadAhead) return;
  const Integer want = std::min(nextRun_, kMostReadAhead);
  const std::size_t size = static_cast<std::size_t>(records->RecordSize);
  ahead_.resize(static_cast<std::size_t>(want) * size);
  aheadIds_.resize(static_cast<std::size_t>(want));
  aheadNext_ = 0;
  aheadCount_ = std::max(ReadAhead(ahead_.data(), aheadIds_.data(), want), 0);
  aheadAt_ = RecordId;
  nextRun_ += aheadCount_;
}

bool TABSLocalCursor::TakeJustPosted() {
  if (!postedHeld_) return false;
  postedHeld_ = false;
  const TABSBaseRecordManager* records = TableData->RecordManager.get();
  // Several processes sharing the file may change it at any time; a restricted cursor must
  // test the record against its conditions.
  if (records == nullptr || records != postedManager_ || records->ChangeCounter != postedStamp_ ||
      records->RecordCount != postedRecords_ || IsRestricted() || CompareRecordIDs(RecordId, postedId_) != 0 ||
      (DatabaseData != nullptr && DatabaseData->MultiUser))
    return false;
  SmallCopy(CurrentRecord, posted_.data(), posted_.size());
  Bof = Eof = false;
  WriteRecordIdToBuffer();
  nextRun_ = 0;
  RestrictedRun = 0;
  return true;
}

Byte TABSLocalCursor::GetRecord(Byte mode) {
  RequireTable(TableData);
  if (mode == gmCurrent && TakeJustPosted()) return grOk;
  postedHeld_ = false;
  if (mode == gmNext && TakeNextAhead()) return grOk;
  TableData->Lock();
  Byte result;
  try {
    // A restricted walk's step through the records the table read ahead for it needs no
    // search (and a restricted cursor does no reading ahead of its own).
    if (mode == gmNext && TableData->StepThroughRecordsAhead(this)) {
      TableData->Unlock();
      WriteRecordIdToBuffer();
      nextRun_ = 0;
      return grOk;
    }
    result = TableData->GetRecord(this, mode);
  } catch (...) {
    TableData->Unlock();
    throw;
  }
  TableData->Unlock();
  if (result == grOk) WriteRecordIdToBuffer();
  if (mode == gmNext && result == grOk)
    NoteNextStep();
  else
    nextRun_ = 0;
  return result;
}

Integer TABSLocalCursor::ReadAhead(Byte* records, TABSRecordID* ids, Integer max) {
  return TableData->ReadRecords(this, records, ids, max);
}

const std::vector<TABSRecordID>* TABSLocalCursor::ScanOrder(Integer& indexId) const {
  const TABSRecordBitmap* bitmap = Bitmap();
  if (bitmap == nullptr || !bitmap->Valid || bitmap->IsStale() || bitmap->IndexNumbered || bitmap->ScanIndex == -1 ||
      bitmap->ScanVersion != bitmap->Version)
    return nullptr;
  indexId = bitmap->ScanIndex;
  return &bitmap->ScanOrder;
}

const std::vector<Byte>* TABSLocalCursor::ScanOrderRecords() const {
  Integer indexId = -1;
  const std::vector<TABSRecordID>* order = ScanOrder(indexId);
  if (order == nullptr || order->empty()) return nullptr;
  const std::vector<Byte>& records = RecordBitmap->ScanRecords;
  const std::size_t size = static_cast<std::size_t>(TableData->RecordManager->RecordSize);
  return records.size() == order->size() * size ? &records : nullptr;
}

Integer TABSLocalCursor::ReadAheadById(TABSRecordID* ids, Integer count, Byte* records) {
  return TableData->ReadRecordsById(this, ids, count, records);
}

void TABSLocalCursor::TakeRecord(const TABSRecordID& id, const Byte* record) {
  SmallCopy(CurrentRecord, record, static_cast<std::size_t>(TableData->RecordManager->RecordSize));
  RecordId = id;
  Bof = Eof = false;
  WriteRecordIdToBuffer();
}

void TABSLocalCursor::SetRecNo(Int64 recNo) {
  RequireTable(TableData);
  TableData->SetRecNo(this, recNo);
}

Int64 TABSLocalCursor::GetRecNo() {
  RequireTable(TableData);
  return TableData->GetRecNo(this);
}

Integer TABSLocalCursor::CompareBookmarks(const TABSRecordID& a, const TABSRecordID& b) {
  if (HasIndex()) {
    TABSCursorPosition* position = SavePosition();
    Byte* current = CurrentRecord;
    Byte* r1 = AllocRecordBuffer();
    Byte* r2 = AllocRecordBuffer();
    Integer result = 0;
    auto read = [&](const TABSRecordID& id, Byte* buffer) {
      RecordId = id;
      Bof = Eof = false;
      CurrentRecord = buffer;
      return TableData->GetRecord(this, gmCurrent) == grOk;
    };
    // A record gone from its place orders first or last; a page the database cannot give
    // at all (a damaged file, a bookmark from elsewhere) is raised, not ordered: ordering it
    // would hide the damage.
    try {
      if (!read(a, r1))
        result = -1;
      else if (!read(b, r2))
        result = 1;
      else {
        TABSIndex* index = TableData->IndexManager->GetIndex(IndexID);
        result = index->CompareKeys(r1, r2, index->IndexDef.GetColumnCount());
      }
    } catch (...) {
      CurrentRecord = current;
      RestorePosition(position);
      FreePosition(position);
      FreeRecordBuffer(r1);
      FreeRecordBuffer(r2);
      throw;
    }
    CurrentRecord = current;
    RestorePosition(position);
    FreePosition(position);
    FreeRecordBuffer(r1);
    FreeRecordBuffer(r2);
    if (result != 0) return result;
  }
  return CompareRecordIDs(a, b);
}

void TABSLocalCursor::First() {
  Bof = true;
  Eof = false;
  RestrictedRun = 0;
}

void TABSLocalCursor::Last() {
  Bof = false;
  Eof = true;
  RestrictedRun = 0;
}

namespace {

// Tables of the temporary database hold statement results and work tables of the engine:
// they take new records, but no one edits or deletes theirs, and their rows were checked
// where they came from.
bool InTemporaryDatabase(const TABSTableData* table) {
  // Asked at every post: the class is compared as it is (no class derives from the
  // temporary database's), where a cast would search the other databases' classes first.
  return table != nullptr && table->Database != nullptr &&
         typeid(*table->Database) == typeid(TABSTemporaryDatabaseData);
}

}  // namespace

// Record writes in a database file that several processes share lock the table and the
// record (lock types of the table's locks file):
//   2  an edit outside a transaction: the record will be updated
//   3  any write inside a transaction, held until the transaction ends
//   4  a post or a deletion outside a transaction
// and a record lock from the edit to the post or cancel (and around a deletion). Every other
// table (single-user, in memory, temporary) locks nothing: its writes pay one test for it.
namespace {
constexpr TABSTableLockType kEditLock = 2, kTransactionWriteLock = 3, kWriteLock = 4;
constexpr Integer kEditTableAttempts = 900;
constexpr Cardinal kEditTablePauseMs = 100;  // a pause lasts between half and all of it
constexpr Integer kPostTableAttempts = 2250;
constexpr Cardinal kPostTablePauseMs = 40;
constexpr Integer kDeleteTableAttempts = 900;
constexpr Cardinal kDeleteTablePauseMs = 100;
constexpr Integer kRecordAttempts = 15;
constexpr Integer kRecordPauseMs = 100;
constexpr TABSTableLockType kBlobReadLock = 1;
constexpr Integer kBlobTableAttempts = 2250;
constexpr Cardinal kBlobTablePauseMs = 40;

}  // namespace

TABSDiskTableData* TABSLocalCursor::SharedDiskTable() const {
  if (!TableData->Database->MultiUser) return nullptr;
  return dynamic_cast<TABSDiskTableData*>(TableData);
}

bool TABSLocalCursor::TakeTableLock(TABSDiskTableData& disk, Byte type, Integer attempts, Cardinal pauseMs,
                                    bool spreadPause) {
  const Integer session = SessionId();
  for (Integer attempt = 0; attempt < attempts; ++attempt) {
    if (disk.LockTable(session, type, 0, 1)) return true;
    // The session's own edit lock is never granted to it a second time (one record of a
    // table is edited at a time): no wait can change that.
    if (type == kEditLock && disk.HeldLockCount(session, kEditLock) > 0) return false;
    const Cardinal pause = spreadPause ? pauseMs / 2 + static_cast<Cardinal>(Random(static_cast<Integer>(pauseMs / 2)))
                                       : pauseMs;
    // The database's section is left for the pause: the session holding the lock may be
    // another thread of this process that needs it to finish and let go.
    TableData->Unlock();
    Sleep(pause);
    TableData->Lock();
  }
  return false;
}

bool TABSLocalCursor::LockTableAndRecord(TABSDiskTableData& disk, Byte type, Integer attempts, Cardinal pauseMs,
                                         bool spreadPause) {
  if (!TakeTableLock(disk, type, attempts, pauseMs, spreadPause)) {
    LastResult = lrTableLocked;
    return false;
  }
  if (!disk.LockRecord(SessionId(), RecordId, kRecordPauseMs, kRecordAttempts)) {
    disk.UnlockTable(SessionId(), type, false);
    LastResult = lrRecordLocked;
    return false;
  }
  return true;
}

void TABSLocalCursor::EditRecord() {
  RequireTable(TableData);
  LastResult = lrOk;
  if (InTemporaryDatabase(TableData)) {
    LastResult = lrEditTemporary;
    return;
  }
  TABSDiskTableData* disk = SharedDiskTable();
  if (disk == nullptr) return;
  TDatabaseLock hold(*TableData->Database);  // the table data's lock
  const Integer session = SessionId();
  const Byte type = InTransaction() ? kTransactionWriteLock : kEditLock;
  // The record the caller's buffer holds, as the post will take it: a dataset's active
  // record need not be the one its cursor last read.
  std::memcpy(&RecordId, CurrentRecord + RecordIdOffset, sizeof RecordId);
  // Unlike a plain table lock with its own pauses, the tries leave the database's section
  // between them (see TakeTableLock).
  if (!LockTableAndRecord(*disk, type, kEditTableAttempts, kEditTablePauseMs, true)) return;
  auto release = [&] {
    disk->UnlockRecord(session, RecordId);
    disk->UnlockTable(session, type, false);
  };
  try {
    // The record as stored now: another session may have changed or deleted it since it
    // was read.
    std::vector<Byte> saved;
    const TReread reread = RereadCurrent(saved);
    if (reread == TReread::Locked) {
      LastResult = lrTableLocked;
    } else if (reread == TReread::Gone) {
      LastResult = lrUpdateDeleted;
    } else if (!TableData->FieldManager->RecordsEqual(CurrentRecord, saved.data())) {
      std::memcpy(CurrentRecord, saved.data(), saved.size());
      LastResult = lrUpdateChanged;
    }
  } catch (...) {
    release();
    throw;
  }
  // On success both locks stay until the post or the cancel.
  if (LastResult != lrOk) release();
}

void TABSLocalCursor::CancelRecord(bool inserting) {
  RequireTable(TableData);
  LastResult = lrOk;
  TDatabaseLock hold(*TableData->Database);  // the table data's lock
  FreeBlobs(true);
  // Values written for the record and never posted go with it.
  TableData->ReleaseBlobs(this, CurrentRecord);
  if (inserting) return;
  if (TABSDiskTableData* disk = SharedDiskTable()) {
    disk->UnlockRecord(SessionId(), RecordId);
    if (!InTransaction()) disk->UnlockTable(SessionId(), kEditLock, true);
  }
}

TABSLocalCursor::TReread TABSLocalCursor::RereadCurrent(std::vector<Byte>& saved) {
  saved.assign(CurrentRecord, CurrentRecord + RecordBufferSize);
  const bool bof = Bof, eof = Eof;
  Bof = Eof = false;
  const Byte result = TableData->GetRecord(this, gmCurrent);
  if (result == grOk) return TReread::Read;
  std::memcpy(CurrentRecord, saved.data(), saved.size());
  Bof = bof;
  Eof = eof;
  // A record kept from being read by another session's write lock still exists.
  const TABSDiskTableData* disk = SharedDiskTable();
  return result == grError && disk != nullptr && disk->ReadRefused() ? TReread::Locked : TReread::Gone;
}

void TABSLocalCursor::PostRecord(bool inserting) {
  RequireTable(TableData);
  TDatabaseLock hold(*TableData->Database);  // the table data's lock
  TABSDiskTableData* disk = SharedDiskTable();
  if (disk == nullptr) return WriteRecord(inserting);
  const Integer session = SessionId();
  const bool inTransaction = InTransaction();
  const Byte type = inTransaction ? kTransactionWriteLock : kWriteLock;
  if (!TakeTableLock(*disk, type, kPostTableAttempts, kPostTablePauseMs, false)) {
    LastResult = lrTableLocked;
    return;
  }
  // A write lock inside a transaction belongs to the transaction. A record refused by its
  // checks keeps the edit's locks, so that it can be corrected and posted again (or
  // cancelled); so does one whose write failed with an error.
  try {
    WriteRecord(inserting);
  } catch (...) {
    if (!inTransaction) disk->UnlockTable(session, kWriteLock, false);
    throw;
  }
  if (!inserting && LastResult != lrException) {
    disk->UnlockRecord(session, RecordId);
    disk->UnlockTable(session, kEditLock, inTransaction);
  }
  if (!inTransaction) disk->UnlockTable(session, kWriteLock, false);
}

void TABSLocalCursor::WriteRecord(bool inserting) {
  TABSTableData& table = *TableData;
  LastResult = lrOk;
  // A disk table's autoincrement values come from the table header as the file holds it
  // (its field manager re-reads it for them where other processes may write): no refresh
  // of the metadata is needed before every insert.
  try {
    if (inserting) table.FieldManager->SetAutoincValues(Session, CurrentRecord);
    if (!InTemporaryDatabase(&table))
      table.ConstraintManager->CheckRecord(SessionId(), CurrentRecord, true, true, inserting, OldRecord);
  } catch (const EABSException& e) {
    LastResult = lrException;
    LastErrorText = e.Message;
    return;
  } catch (const std::exception& e) {
    LastResult = lrException;
    LastErrorText = e.what();
    return;
  }
  FreeBlobs(true);
  if (inserting) {
    postedHeld_ = false;
    LastResult = table.InsertRecord(this) ? lrOk : lrInsertFailed;
    WriteRecordIdToBuffer();
    if (LastResult == lrOk && table.RecordManager) {
      TABSBaseRecordManager& records = *table.RecordManager;
      if (posted_.size() != static_cast<std::size_t>(records.RecordSize))
        posted_.resize(static_cast<std::size_t>(records.RecordSize));
      records.ImageOfInserted(CurrentRecord, posted_.data());
      postedId_ = RecordId;
      postedStamp_ = records.ChangeCounter;
      postedRecords_ = records.RecordCount;
      postedManager_ = &records;
      postedHeld_ = true;
    }
    CurrentRecord[RecordIdOffset + sizeof(TABSRecordID)] = kJustInserted;
    return;
  }
  std::memcpy(&RecordId, CurrentRecord + RecordIdOffset, sizeof RecordId);
  std::vector<Byte> saved;
  if (const TReread reread = RereadCurrent(saved); reread != TReread::Read) {
    LastResult = reread == TReread::Locked ? lrTableLocked : lrUpdateDeleted;
    return;
  }
  // Without the record as it was read, nothing tells another session's change: the caller
  // takes the record as it is.
  const bool unchanged = OldRecord == nullptr || table.FieldManager->RecordsEqual(CurrentRecord, OldRecord);
  std::memcpy(CurrentRecord, saved.data(), saved.size());
  LastResult = !unchanged ? lrUpdateChanged : (table.UpdateRecord(this) ? lrOk : lrUpdateFailed);
}

void TABSLocalCursor::DeleteRecord() {
  RequireTable(TableData);
  TDatabaseLock hold(*TableData->Database);  // the table data's lock
  TABSDiskTableData* disk = SharedDiskTable();
  if (disk == nullptr) return RemoveRecord();
  const Integer session = SessionId();
  const bool inTransaction = InTransaction();
  const Byte type = inTransaction ? kTransactionWriteLock : kWriteLock;
  // The record lock is taken on the record the caller's buffer holds, the one deleted.
  std::memcpy(&RecordId, CurrentRecord + RecordIdOffset, sizeof RecordId);
  if (!LockTableAndRecord(*disk, type, kDeleteTableAttempts, kDeleteTablePauseMs, false)) return;
  auto release = [&] {
    disk->UnlockRecord(session, RecordId);
    if (!inTransaction) disk->UnlockTable(session, kWriteLock, false);
  };
  try {
    RemoveRecord();
  } catch (...) {
    release();
    throw;
  }
  release();
}

void TABSLocalCursor::RemoveRecord() {
  TABSTableData& table = *TableData;
  if (InTemporaryDatabase(&table)) {
    LastResult = lrDeleteTemporary;
    return;
  }
  std::memcpy(&RecordId, CurrentRecord + RecordIdOffset, sizeof RecordId);
  std::vector<Byte> saved;
  if (const TReread reread = RereadCurrent(saved); reread != TReread::Read) {
    LastResult = reread == TReread::Locked ? lrTableLocked : lrDeleteDeleted;
    return;
  }
  const bool same = SameBufferBytes(CurrentRecord, saved.data(), table.RecordManager->RecordSize);
  std::memcpy(CurrentRecord, saved.data(), saved.size());
  LastResult = !same ? lrDeleteChanged : (table.DeleteRecord(this) ? lrOk : lrDeleteFailed);
}

void TABSLocalCursor::SetDistinctOrder(const TStrings& fieldNames, const TStrings& directions,
                                       const TStrings& caseFlags) {
  RequireTable(TableData);
  AnsiString name;
  bool created = false;
  CreateIndexForFields(fieldNames, directions, name, created, caseFlags);
  SetIndexName(name);
  DistinctFieldCount = fieldNames.Count();
  InvalidateRecordBitmap();
}

void TABSLocalCursor::SetFilter(const AnsiString& text, bool caseInsensitive, bool partialCompare) {
  // The new text is parsed before the old filter goes: a text that does not parse leaves
  // the cursor filtered as it was, rather than unfiltered and showing every record while
  // its caller has just been told the filter failed.
  auto expression = std::make_unique<TABSExpression>();
  expression->ParseFilter(this, text, partialCompare, caseInsensitive);
  delete Filter;
  Filter = expression.release();
  InvalidateRecordBitmap();
}

void TABSLocalCursor::ClearFilter() {
  delete Filter;
  Filter = nullptr;
  InvalidateRecordBitmap();
}

bool TABSLocalCursor::Locate(const TStrings& fieldNames, const std::vector<Variant>& values, bool caseInsensitive,
                             bool partialKey) {
  AnsiString keys;
  for (Integer i = 0; i < fieldNames.Count(); ++i) keys += (i ? ";" : "") + fieldNames.Strings(i);
  Variant keyValues;
  if (values.size() == 1) {
    keyValues = values[0];
  } else {
    keyValues = VarArrayCreate(0, static_cast<Integer>(values.size()) - 1, varVariant);
    for (std::size_t i = 0; i < values.size(); ++i) keyValues.PutElement(static_cast<Integer>(i), values[i]);
  }
  TABSExpression expression;
  expression.ParseLocateKeys(this, keys, partialKey, caseInsensitive, keyValues);
  return LocateBy(expression);
}

bool TABSLocalCursor::FindKey(Byte searchKind) {
  RequireTable(TableData);
  TableData->Lock();
  bool found;
  try {
    found = TableData->FindKey(this, searchKind);
  } catch (...) {
    TableData->Unlock();
    throw;
  }
  TableData->Unlock();
  return found;
}

bool TABSLocalCursor::LocateByField(const AnsiString& fieldName, Byte opCode, const TABSVariant& value) {
  TABSExpression expression;
  expression.ParseFieldComparison(this, fieldName, value, opCode);
  return LocateBy(expression);
}

bool TABSLocalCursor::LocateBy(TABSExpression& expression) {
  if (!TableData->Locate(this, &expression)) return false;
  WriteRecordIdToBuffer();
  return true;
}

// Each operation that walks the list reports a missing stream under its own code.
TABSLocalBLOBStream* TABSLocalCursor::StreamAt(Integer i, Integer code) const {
  auto* stream = static_cast<TABSLocalBLOBStream*>(BlobStreams.Items(i));
  if (stream == nullptr) throw EABSException(code, kNilPointer);
  return stream;
}

TABSStream* TABSLocalCursor::OpenBlob(bool inserting, bool editing, bool browsing, Byte mode, Integer fieldNo) {
  RequireTable(TableData);
  TableData->Lock();
  TABSStream* result = nullptr;
  // Whether the record read last is still stored, read again with the position kept.
  auto stillStored = [this] {
    const TABSRecordID id = RecordId;
    const bool bof = Bof, eof = Eof;
    std::vector<Byte> saved;
    const bool current = RereadCurrent(saved) == TReread::Read;
    RecordId = id;
    Bof = bof;
    Eof = eof;
    return current;
  };
  const bool reading = !inserting && !editing && browsing && BlobStreams.Count() == 0;
  try {
    TABSDiskTableData* disk = SharedDiskTable();
    if (disk == nullptr) {
      // Another cursor of this process may have changed or deleted the record since this
      // one read it, and the BLOB pages its reference names may hold another value by now.
      const bool current = !reading || TableData->Cursors.size() <= 1 ||
                           dynamic_cast<TABSDiskTableData*>(TableData) == nullptr || stillStored();
      if (current) result = OpenBlobStream(mode, fieldNo);
    } else if (TakeTableLock(*disk, kBlobReadLock, kBlobTableAttempts, kBlobTablePauseMs, false)) {
      // Another process may have changed or deleted the record since it was read: the value
      // comes from the record as stored now, and nothing when it is gone, so that the
      // caller reads the data afresh instead of BLOB pages that may belong to another value.
      try {
        if (!reading || stillStored()) result = OpenBlobStream(mode, fieldNo);
      } catch (...) {
        disk->UnlockTable(SessionId(), kBlobReadLock, true);
        throw;
      }
      disk->UnlockTable(SessionId(), kBlobReadLock, true);
    }
  } catch (...) {
    TableData->Unlock();
    throw;
  }
  TableData->Unlock();
  return result;
}

bool TABSLocalCursor::ReadBlobValue(Integer fieldNo, AnsiString& value) {
  if (fieldNo < 0 || fieldNo >= FieldDefs.Count()) return false;
  TABSTableLock lock(TableData);
  if (BlobStreams.Count() != 0 || TableData->Cursors.size() > 1 || SharedDiskTable() != nullptr) return false;
  return TableData->ReadPlainBlob(this, FieldDefs.GetFieldDef(fieldNo)->FieldNo, value);
}

TABSStream* TABSLocalCursor::OpenBlobStream(Byte mode, Integer fieldNo) {
  if (fieldNo < 0 || fieldNo >= FieldDefs.Count())
    throw EABSException(10110, kInvalidFieldNo, {fieldNo, FieldDefs.Count()});
  const Integer n = FieldDefs.GetFieldDef(fieldNo)->FieldNo;
  if (mode != abmRead)
    for (Integer i = 0; i < BlobStreams.Count(); ++i)
      if (StreamAt(i, 10114)->IsWriting() && StreamAt(i, 10114)->GetFieldNo() == n)
        throw EABSException(10115, "BLOB field already opened. FieldNo = %d, FieldName = %s",
                            {n, TableFieldDefs.GetItem(n)->Name});
  TABSStream* result = TableData->OpenBlob(this, mode, n);
  if (result) BlobStreams.Add(result);
  return result;
}

void TABSLocalCursor::CloseBlob(Integer fieldNo) {
  RequireTable(TableData);
  TableData->Lock();
  try {
    if (fieldNo < 0 || fieldNo >= FieldDefs.Count())
      throw EABSException(10118, kInvalidFieldNo, {fieldNo, FieldDefs.Count()});
    const Integer n = FieldDefs.GetFieldDef(fieldNo)->FieldNo;
    for (Integer i = 0; i < BlobStreams.Count();) {
      TABSLocalBLOBStream* stream = StreamAt(i, 10120);
      if (stream->GetFieldNo() != n) {
        ++i;
        continue;
      }
      BlobStreams.Delete(i);
      std::unique_ptr<TABSLocalBLOBStream> owned(stream);
      if (stream->IsWriting()) TableData->CloseBlob(this, n, stream);
    }
  } catch (...) {
    TableData->Unlock();
    throw;
  }
  TableData->Unlock();
}

void TABSLocalCursor::FreeBlobs(bool selective) {
  // Without a dataset stream wrapping them, the cursor's streams close here: writing ones
  // store what they hold into the current record.
  for (Integer i = 0; i < BlobStreams.Count();) {
    TABSLocalBLOBStream* stream = StreamAt(i, 10121);
    if (selective && !stream->IsWriting()) {
      ++i;
      continue;
    }
    BlobStreams.Delete(i);
    std::unique_ptr<TABSLocalBLOBStream> owned(stream);
    if (stream->IsWriting() && TableData && CurrentRecord) TableData->CloseBlob(this, stream->GetFieldNo(), stream);
  }
}

Int64 TABSLocalCursor::GetLastAutoincValue(Integer fieldNo) {
  RequireTable(TableData);
  return TableData->GetLastAutoincValue(fieldNo, Session);
}

void TABSLocalCursor::BeginBatch() {
  if (!Session || !Session->InTransaction) BatchPending = true;
}

// A disk table keeps a batch's pages in the session until the batch ends: committed, the
// statement is in the file when it returns; rolled back, nothing of it reaches a later
// commit. A memory table logs the batch's changes and undoes them when it is rolled back.
// Either way the cursor leaves the batch, also when the commit fails.
void TABSLocalCursor::CommitBatch() {
  if (Session && Session->InTransaction) return;
  if (!std::exchange(BatchPending, false)) return;
  if (auto* memory = dynamic_cast<TABSMemoryTableData*>(TableData)) return memory->EndBatch(this, true);
  if (!dynamic_cast<TABSDiskTableData*>(TableData)) return;
  try {
    TableData->CommitChanges(SessionId(), false);
  } catch (...) {
    DropBatchChanges();
    throw;
  }
}

void TABSLocalCursor::RollbackBatch() {
  if (Session && Session->InTransaction) return;
  if (std::exchange(BatchPending, false)) DropBatchChanges();
}

void TABSLocalCursor::DropBatchChanges() {
  if (auto* memory = dynamic_cast<TABSMemoryTableData*>(TableData)) {
    try {
      memory->EndBatch(this, false);
    } catch (const EABSException&) {
      // The failure that ended the batch is the one reported.
    }
    return;
  }
  auto* disk = dynamic_cast<TABSDiskTableData*>(TableData);
  if (!disk) return;
  try {
    disk->RollbackChanges(SessionId(), false);
    // The table's counters were read from pages that are gone: they come from the file again.
    disk->RefreshMetadata(SessionId());
  } catch (const EABSException&) {
    // The failure that ended the batch is the one reported.
  }
}

bool TABSLocalCursor::CheckConstraints(bool inserting) {
  RequireTable(TableData);
  return TableData->ConstraintManager->CheckRecord(SessionId(), CurrentRecord, true, false, inserting, OldRecord);
}

#include "dbengine/storage/table_data.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/database_file.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/record_search.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

TABSExpressionRecordTest ExpressionRecordTest = nullptr;
TABSRecordTestPreparer RecordTestPreparer = nullptr;
TABSScanKeyExtractor ScanKeyExtractor = nullptr;
TABSScanNodeMover ScanNodeMover = nullptr;
TABSExpressionEmptyTest ExpressionEmptyTest = nullptr;

namespace {

// A cursor's position, put back on every way out unless kept.
class TSavedPosition {
 public:
  explicit TSavedPosition(TABSCursor* cursor) : cursor_(cursor), position_(cursor->SavePosition()) {}
  ~TSavedPosition() {
    if (!kept_) cursor_->RestorePosition(position_);
    TABSCursor::FreePosition(position_);
  }
  TSavedPosition(const TSavedPosition&) = delete;
  TSavedPosition& operator=(const TSavedPosition&) = delete;
  void Keep() { kept_ = true; }

 private:
  TABSCursor* cursor_;
  TABSCursorPosition* position_;
  bool kept_ = false;
};

}  // namespace

TABSTableData::~TABSTableData() = default;

Integer TABSTableData::GetRecordSize() const {
  if (FieldManager && FieldManager->FieldDefs.Count() > 0) return FieldManager->FieldDefs.GetRecordSize();
  // A designer lays tables out before their fields are given: there an empty table is a
  // stage of editing, not an error.
  if (!DesignTimeMode) throw EABSException(10131, "Error creating table - no fields were specified");
  return FieldManager ? FieldManager->FieldDefs.GetRecordSize() : 0;
}

void TABSTableData::CheckManagers() const {
  if (!RecordManager) throw EABSException(10015, kNilPointer);
  if (!IndexManager) throw EABSException(10016, kNilPointer);
}

TABSRecordReader TABSTableData::RecordReader() {
  return [this](Integer session, const TABSRecordID& id, Byte* record) {
    TABSNavigationRequest request;
    request.RecordID = id;
    request.RecordBuffer = record;
    RecordManager->GetRecord(session, request);
    return request.Result == nrRead;
  };
}

void TABSTableData::DeleteAllIndexes(TABSCursor* cursor) {
  while (IndexManager->IndexDefs.Count() > 0) DeleteIndex(IndexManager->IndexDefs.GetIndexDef(0)->ObjectId, cursor);
}

void TABSTableData::CreateIndexForFields(TABSCursor* cursor, const TStrings& names, AnsiString& indexName,
                                         bool& created, const TStrings& directions, const TStrings& caseFlags) {
  TABSTableLock lock(this);
  TSavedPosition position(cursor);
  const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
  const bool inTransaction = cursor->Session && cursor->Session->InTransaction;
  try {
    const Integer id = IndexManager->FindOrCreateIndexForFields(session, names, directions, caseFlags, created);
    const TABSMetaObjectDef* def = IndexManager->IndexDefs.FindByObjectId(id);
    if (def == nullptr) throw EABSException(10324, "Cannot find index by ID = %d", {id});
    indexName = def->Name;
  } catch (...) {
    RollbackChanges(session, inTransaction);
    throw;
  }
  CommitChanges(session, inTransaction);
}

bool TABSTableData::FindIndexForFields(TABSCursor* cursor, const TStrings& names, const TStrings& directions,
                                       const TStrings& caseFlags) {
  TABSTableLock lock(this);
  const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
  return IndexManager->FindIndexIdForFields(names, directions, FieldManager->FieldDefs, session, caseFlags) != -1;
}

Int64 TABSTableData::GetRecordCount(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!cursor->IsRestricted()) return GetTotalRecordCount(cursor);
  RefreshRecordBitmap(cursor);
  return cursor->RecordBitmap->GetRecordCount();
}

bool TABSTableData::ResetRecordBitmap(TABSRecordBitmap& bitmap, Integer indexId) {
  bitmap.Invalidate();
  bitmap.Stamp = RecordManager->ChangeCounter;
  bitmap.IndexNumbered = indexId != -1;
  return bitmap.IndexNumbered;
}

void TABSTableData::RefreshRecordBitmap(TABSCursor* cursor, bool walkFollows) {
  TABSRecordBitmap* bitmap = cursor->Bitmap();
  if (bitmap == nullptr) return;
  if (bitmap->Valid ? bitmap->IsStale() : cursor->IsRestricted()) RebuildRecordBitmap(cursor, walkFollows);
}

void TABSTableData::RebuildRecordBitmap(TABSCursor* cursor, bool walkFollows) {
  TABSTableLock lock(this);
  TABSRecordBitmap& bitmap = *cursor->RecordBitmap;
  bitmap.Table = this;
  TABSMemoryBuffer record(std::max(cursor->RecordBufferSize, 1), true);
  TABSRecordID id;
  FindRecord(cursor, nullptr, true, true, record.get(), id, true, true, nullptr, walkFollows);
}

void TABSTableData::ReadRecord(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                               TABSIndexPositionCache* cache) {
  CheckManagers();
  if (request.RecordBuffer == nullptr) throw EABSException(10380, kNilPointer);
  if (request.IndexID != -1 && request.Mode != nmCurrent)
    IndexManager->ReadByIndex(session, request, changeCounter, cache);
  else
    RecordManager->GetRecord(session, request);
}

bool TABSTableData::PassesFilter(TABSCursor* cursor, Byte* record) {
  if (cursor->HasRange() && cursor->HasIndex()) {
    TABSIndex* index = IndexManager->GetIndex(cursor->IndexID);
    if (cursor->RangeStartKey) {
      const Integer c = index->CompareKeys(record, cursor->RangeStartKey, cursor->RangeStartFieldCount);
      if (cursor->RangeStartExclusive ? c <= 0 : c < 0) return false;
    }
    if (cursor->RangeEndKey) {
      const Integer c = index->CompareKeys(record, cursor->RangeEndKey, cursor->RangeEndFieldCount);
      if (cursor->RangeEndExclusive ? c >= 0 : c > 0) return false;
    }
  }
  for (TABSExpression* filter : {cursor->Filter, cursor->ExtraFilter})
    if (filter && ExpressionRecordTest && !ExpressionRecordTest(filter, record)) return false;
  if (cursor->FilterCallback && !cursor->FilterCallback(nullptr, record, cursor->FilterCallbackOwner)) return false;
  return true;
}

Int64 TABSTableData::KeyPathToPosition(Integer indexId, const TABSKeyPath& path) {
  return path.ToNumber(IndexManager->GetIndex(indexId)->GetKeysPerPage());
}

void TABSTableData::PositionToKeyPath(Integer indexId, Int64 position, TABSKeyPath& path) {
  path.FromNumber(position, IndexManager->GetIndex(indexId)->GetKeysPerPage());
}

void TABSTableData::NoteRecordWritten(TABSCursor* cursor, const TABSRecordID& id, Integer noted) {
  TABSRecordBitmap* bitmap = cursor->Bitmap();
  if (bitmap == nullptr || !bitmap->Valid || bitmap->Stamp != noted || cursor->IsDistinct() ||
      cursor->CurrentRecord == nullptr)
    return;
  bool passes;
  try {
    passes = PassesFilter(cursor, cursor->CurrentRecord);
  } catch (const std::exception&) {
    // The record is written; the filter's failure on it belongs to the next pass, which the
    // invalid bitmap brings about.
    bitmap->Invalidate();
    return;
  }
  if (passes)
    bitmap->SetRecordBit(id);
  else
    bitmap->ClearRecordBit(id);
  if (bitmap->Valid) bitmap->Stamp = RecordManager->ChangeCounter;
}

bool TABSTableData::FindRecord(TABSCursor* cursor, TABSExpression* extra, bool fill, bool withBitmap, Byte* record,
                               TABSRecordID& id, bool forward, bool fromEnd, const TABSScanCondition* key,
                               bool walkFollows) {
  TABSTableLock lock(this);
  CheckManagers();
  if (key && key->IndexID == -1)
    throw EABSException(20258,
                        "No active index is set for Key search. Set Table.IndexName to the index on search fields.");
  TABSRecordBitmap* bitmap = withBitmap ? cursor->Bitmap() : nullptr;
  if (bitmap && (fill || !bitmap->Valid || bitmap->IsStale())) ResetRecordBitmap(*bitmap, cursor->IndexID);
  if (RecordManager->RecordCount == 0) {
    if (bitmap && fill) bitmap->Valid = true;
    return false;
  }
  if (!fromEnd && (forward ? cursor->Eof : cursor->Bof)) return false;
  if (bitmap && !fill) {
    bool found = false;
    if (StepInBitmap(cursor, forward, fromEnd, record, id, found)) return found;
  }
  std::vector<TABSScanCondition> keys;
  if (key) keys.push_back(*key);
  const bool distinct = cursor->IsDistinct() && cursor->HasIndex();
  // A distinct cursor's next row differs from the current one in the distinct fields.
  std::optional<TABSMemoryBuffer> current;
  if (distinct) current.emplace(std::max(cursor->RecordBufferSize, 1), true);
  if (distinct && !fromEnd && !cursor->Bof && !cursor->Eof) {
    TABSNavigationRequest read;
    read.RecordID = cursor->RecordId;
    read.RecordBuffer = current->get();
    RecordManager->GetRecord(cursor->Session ? cursor->Session->SessionID : SystemSessionID, read);
    // A current row gone since keeps its key in the cursor's record, so the cursor steps on
    // from it rather than being stranded on a record it can no longer read.
    if (read.Result != nrRead && cursor->CurrentRecord)
      std::memcpy(current->get(), cursor->CurrentRecord, static_cast<std::size_t>(RecordManager->RecordSize));
    keys.push_back(TABSScanCondition::ForKey(cursor->IndexID, current->get(), cursor->DistinctFieldCount,
                                             forward ? scGreater : scLess));
  }
  bool found =
      TABSRecordSearch(*this, cursor, forward, fromEnd, bitmap, fill, walkFollows).Run(extra, keys, record, id);
  if (fill) bitmap->Valid = true;
  // A bitmap made whole (by a fill, or by a scan that walked a whole index range) keeps one
  // row per distinct key: the first in index order.
  if (bitmap && bitmap->Valid && distinct && bitmap->IndexNumbered)
    IndexManager->GetIndex(cursor->IndexID)
        ->ApplyDistinct(
            cursor->Session ? cursor->Session->SessionID : SystemSessionID,
            [&](const TABSKeyPath& path) { return bitmap->IsKeyPathSet(cursor->IndexID, path); },
            [&](const TABSKeyPath& path) { bitmap->ClearKeyPathBit(cursor->IndexID, path); },
            cursor->DistinctFieldCount);
  if (!fill && found && distinct && !forward) {
    // Backwards too the first visible row of a run of equal distinct keys stands for it.
    const std::vector<TABSScanCondition> run{
        TABSScanCondition::ForKey(cursor->IndexID, current->get(), cursor->DistinctFieldCount, scEqual)};
    std::memcpy(current->get(), record, static_cast<std::size_t>(RecordManager->RecordSize));
    TABSMemoryBuffer prior(std::max(cursor->RecordBufferSize, 1), true);
    for (TABSRecordID priorId;;) {
      TABSRecordSearch step(*this, cursor, false, false, nullptr, false);
      step.SetStart(id, record);
      if (!step.Run(extra, run, prior.get(), priorId)) break;
      id = priorId;
      std::memcpy(record, prior.get(), static_cast<std::size_t>(RecordManager->RecordSize));
    }
  }
  return found;
}

bool TABSTableData::StepInBitmap(TABSCursor* cursor, bool forward, bool fromEnd, Byte* record, TABSRecordID& id,
                                 bool& found) {
  const TABSRecordBitmap* bitmap = cursor->Bitmap();
  if (bitmap == nullptr || !bitmap->Valid || bitmap->IsStale() || bitmap->IndexNumbered != cursor->HasIndex())
    return false;
  if (!bitmap->IndexNumbered && forward) {
    found = StepAhead(cursor, fromEnd, record, id);
    return true;
  }
  if (!bitmap->IndexNumbered) {
    found = bitmap->FindRecord(fromEnd, forward, id, cursor->RecordId);
  } else {
    const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
    TABSIndex* index = IndexManager->GetIndex(cursor->IndexID);
    TABSIndexPositionCache* cache = &cursor->PositionCache();
    TABSKeyPath current, next;
    if (!fromEnd) {
      // The current record's place in the index; a record gone has none, and the records are
      // stepped through instead. The step that reached it left its place in the cursor's
      // cache while the table is unchanged.
      TABSNavigationRequest read;
      read.RecordID = cursor->RecordId;
      read.RecordBuffer = record;
      RecordManager->GetRecord(session, read);
      if (read.Result != nrRead) return false;
      if (cache != nullptr && cache->IndexID == index->IndexDef.ObjectId &&
          cache->ChangeCounter == RecordManager->ChangeCounter && cache->RecordID.PageNo == cursor->RecordId.PageNo &&
          cache->RecordID.RecordNo == cursor->RecordId.RecordNo)
        current.Assign(cache->KeyPath);
      else if (!index->FindRecordKeyPath(session, cursor->RecordId, current, record))
        return false;
    }
    found = bitmap->FindKeyPath(fromEnd, forward, cursor->IndexID, next, current);
    if (found) {
      index->KeyPathToRecordId(session, next, id);
      if (cache != nullptr) {
        cache->IndexID = index->IndexDef.ObjectId;
        cache->ChangeCounter = RecordManager->ChangeCounter;
        cache->RecordID = TABSCachedRecordID{id.PageNo, id.RecordNo};
        cache->KeyPath.Assign(next);
      }
    }
  }
  if (found) {
    TABSNavigationRequest read;
    read.RecordID = id;
    read.RecordBuffer = record;
    RecordManager->GetRecord(cursor->Session ? cursor->Session->SessionID : SystemSessionID, read);
    found = read.Result == nrRead;
  }
  return true;
}

bool TABSTableData::HoldsRecordsAhead(const TABSCursor* cursor) const {
  const TABSRecordBitmap* bitmap = cursor->Bitmap();
  const TABSRecordsAhead& ahead = cursor->RecordsAhead;
  return bitmap != nullptr && ahead.BitmapVersion == bitmap->Version && bitmap->Valid && !bitmap->IndexNumbered &&
         !cursor->HasIndex() && bitmap->Stamp == RecordManager->ChangeCounter &&
         ahead.Stamp == RecordManager->ChangeCounter && !cursor->Bof && !cursor->Eof && ahead.Next > 0 &&
         ahead.Next <= ahead.Count &&
         CompareRecordIDs(ahead.Ids[static_cast<std::size_t>(ahead.Next - 1)], cursor->RecordId) == 0;
}

bool TABSTableData::TakeRecordAhead(TABSCursor* cursor, Byte* record, TABSRecordID& id) {
  TABSRecordsAhead& ahead = cursor->RecordsAhead;
  if (!HoldsRecordsAhead(cursor) || ahead.Next >= ahead.Count) return false;
  const std::size_t size = static_cast<std::size_t>(RecordManager->RecordSize);
  const std::size_t at = static_cast<std::size_t>(ahead.Next++);
  id = ahead.Ids[at];
  std::memcpy(record, ahead.Records.data() + at * size, size);
  return true;
}

bool TABSTableData::StepAhead(TABSCursor* cursor, bool fromEnd, Byte* record, TABSRecordID& id) {
  // Read ahead at first, and twice as many each time a walk goes on past them.
  constexpr Integer kFirstAhead = 32, kMostAhead = 1024;
  constexpr std::size_t kMostAheadBytes = std::size_t{1} << 18;
  if (!fromEnd && TakeRecordAhead(cursor, record, id)) return true;
  const TABSRecordBitmap& bitmap = *cursor->RecordBitmap;
  TABSRecordsAhead& ahead = cursor->RecordsAhead;
  // Records from the first bit (those the fill of the bitmap handed on, or read by an
  // earlier walk from the start), while they still hold: a walk from the start takes them
  // again.
  if (fromEnd && ahead.FromStart && ahead.Count > 0 && ahead.BitmapVersion == bitmap.Version &&
      ahead.Stamp == RecordManager->ChangeCounter && bitmap.Stamp == RecordManager->ChangeCounter) {
    ahead.Next = 1;
    id = ahead.Ids[0];
    std::memcpy(record, ahead.Records.data(), static_cast<std::size_t>(RecordManager->RecordSize));
    return true;
  }
  const std::size_t size = static_cast<std::size_t>(RecordManager->RecordSize);
  const bool goesOn = !fromEnd && HoldsRecordsAhead(cursor);
  const Integer most = static_cast<Integer>(std::clamp<std::size_t>(kMostAheadBytes / std::max<std::size_t>(size, 1), 1,
                                                                    kMostAhead));
  const Integer want = std::min(goesOn ? std::max(ahead.Count * 2, kFirstAhead) : kFirstAhead, most);
  // The many records a fill handed on are let go once the walk has taken them.
  if (ahead.Records.capacity() > static_cast<std::size_t>(most) * size * 2) {
    std::vector<Byte>().swap(ahead.Records);
    std::vector<TABSRecordID>().swap(ahead.Ids);
  }
  ahead.BitmapVersion = -1;
  ahead.Count = ahead.Next = 0;
  ahead.FromStart = fromEnd;
  ahead.Ids.resize(static_cast<std::size_t>(want));
  Integer count = 0;
  Integer bit = fromEnd ? 0 : bitmap.RecordPosition(cursor->RecordId) - bitmap.Base;
  for (bool first = fromEnd; count < want && bitmap.Bits.FindSetBit(first, true, bit, bit); first = false)
    PhysicalNoToRecordId(ahead.Ids[static_cast<std::size_t>(count++)], Int64{bitmap.Base} + bit);
  if (count == 0) return false;
  ahead.Records.resize(static_cast<std::size_t>(count) * size);
  const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
  const Integer read = RecordManager->ReadRecordsById(session, ahead.Ids.data(), count, ahead.Records.data());
  if (read == 0) return false;
  ahead.Count = read;
  ahead.Next = 1;
  ahead.Stamp = RecordManager->ChangeCounter;
  ahead.BitmapVersion = bitmap.Version;
  id = ahead.Ids[0];
  std::memcpy(record, ahead.Records.data(), size);
  return true;
}

namespace {
// Steps of a restricted walk before its bitmap is filled: at least this many, and at least
// the table's records divided by the share (a search planned per step costs about as much
// as testing that many records in one pass).
constexpr Int64 kStepsBeforeBitmap = 32;
constexpr Int64 kBitmapShare = 128;
}  // namespace

void TABSTableData::NoteRestrictedStep(TABSCursor* cursor, bool fromEnd) {
  TABSRecordBitmap* bitmap = cursor->Bitmap();
  if (bitmap == nullptr) return;
  // A walk from an end makes one complete pass at once, and then steps on the bits rather
  // than searching at every step. (A bitmap gone stale in the middle of a walk is not
  // rebuilt at each step: when others change the table between steps, searching costs
  // less.) A walk from elsewhere plans a search per step until it has gone on for a share
  // of the table, so that a walk stopped early never pays for much more than it read.
  if (fromEnd) {
    cursor->RestrictedRun = 0;
  } else if (bitmap->Valid) {
    cursor->RestrictedRun = 0;
    return;
  } else if (++cursor->RestrictedRun < std::max<Int64>(kStepsBeforeBitmap, RecordManager->RecordCount / kBitmapShare)) {
    return;
  }
  try {
    RefreshRecordBitmap(cursor, fromEnd);
    if (!fromEnd) cursor->RestrictedRun = 0;
  } catch (const EAbort&) {
    // Whoever waited for the pass gave it up: the walk ends here, not step by step.
    bitmap->Invalidate();
    throw;
  } catch (...) {
    // A record the walk has not reached yet fails the filter's test: the walk goes on step
    // by step and meets the fault where it lies, if it gets that far.
    bitmap->Invalidate();
    if (!fromEnd) cursor->RestrictedRun = std::numeric_limits<Int64>::min();
  }
}

bool TABSTableData::StepThroughRecordsAhead(TABSCursor* cursor) {
  // (Most steps have none: asked first, as cheaply as can be.)
  if (cursor->RecordsAhead.Next >= cursor->RecordsAhead.Count || !RecordManager || cursor->CurrentRecord == nullptr ||
      !cursor->IsRestricted())
    return false;
  TABSRecordID id;
  if (!TakeRecordAhead(cursor, cursor->CurrentRecord, id)) return false;
  cursor->RecordId = id;
  return true;
}

bool TABSTableData::FindDeleteLanding(TABSCursor* cursor, Integer bufferSize, TABSRecordID& landing) {
  TABSCursorPosition* position = cursor->SavePosition();
  Byte* buffer = cursor->CurrentRecord;
  TABSMemoryBuffer scratch(bufferSize, true);
  cursor->CurrentRecord = scratch.get();
  bool found = false;
  try {
    found = TABSTableData::GetRecord(cursor, gmNext) == grOk;
    if (!found) {
      cursor->RestorePosition(position);
      found = TABSTableData::GetRecord(cursor, gmPrior) == grOk;
    }
    landing = cursor->RecordId;
  } catch (...) {
    cursor->CurrentRecord = buffer;
    cursor->RestorePosition(position);
    TABSCursor::FreePosition(position);
    throw;
  }
  cursor->CurrentRecord = buffer;
  cursor->RestorePosition(position);
  TABSCursor::FreePosition(position);
  return found;
}

Byte TABSTableData::GetRecord(TABSCursor* cursor, Byte mode) {
  TABSTableLock lock(this);
  CheckManagers();
  if (RecordManager->RecordCount == 0) return grEof;
  // A step of a walk through records read ahead needs no search.
  if (mode == gmNext && cursor->CurrentRecord && cursor->IsRestricted()) {
    TABSRecordID id;
    if (TakeRecordAhead(cursor, cursor->CurrentRecord, id)) {
      cursor->RecordId = id;
      return grOk;
    }
  }
  const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
  if (mode != gmNext && mode != gmPrior) cursor->RestrictedRun = 0;
  // A distinct cursor steps by the search from its current key, which it keeps when its
  // current record has gone: failing the step (result 3) for a record another cursor
  // deleted would strand the cursor there, where an undistinct cursor steps on.
  if (mode != gmCurrent && cursor->IsRestricted()) {
    TABSMemoryBuffer record(std::max(cursor->RecordBufferSize, 1), true);
    TABSRecordID id;
    const bool forward = mode == gmNext;
    const bool fromEnd = forward ? cursor->Bof : cursor->Eof;
    NoteRestrictedStep(cursor, fromEnd);
    bool found;
    found = FindRecord(cursor, nullptr, false, true, record.get(), id, forward, fromEnd);
    if (!found) return forward ? grEof : grBof;
    cursor->RecordId = id;
    cursor->Bof = cursor->Eof = false;
    std::memcpy(cursor->CurrentRecord, record.get(), static_cast<std::size_t>(RecordManager->RecordSize));
    return grOk;
  }
  TABSNavigationRequest request;
  request.Mode = mode;
  request.IndexID = cursor->IndexID;
  request.RecordID = cursor->RecordId;
  request.RecordBuffer = cursor->CurrentRecord;
  request.Bof = cursor->Bof;
  request.Eof = cursor->Eof;
  // Only a step along an index keeps a key path.
  TABSIndexPositionCache* cache =
      request.IndexID != -1 && request.Mode != nmCurrent ? &cursor->PositionCache() : nullptr;
  ReadRecord(session, request, RecordManager->ChangeCounter, cache);
  if (request.Result != nrRead) return request.Result;
  if (cursor->IsRestricted() && !PassesFilter(cursor, cursor->CurrentRecord)) return grError;
  cursor->RecordId = request.RecordID;
  cursor->Bof = request.Bof;
  cursor->Eof = request.Eof;
  return grOk;
}

Integer TABSTableData::ReadRecords(TABSCursor* cursor, Byte* records, TABSRecordID* ids, Integer max) {
  TABSTableLock lock(this);
  CheckManagers();
  if (RecordManager->RecordCount == 0 || max <= 0) return 0;
  TABSNavigationRequest request;
  request.RecordID = cursor->RecordId;
  request.Bof = cursor->Bof;
  request.Eof = cursor->Eof;
  return RecordManager->ReadRecords(cursor->Session ? cursor->Session->SessionID : SystemSessionID, request, records,
                                    ids, max);
}

Integer TABSTableData::ReadRecordsById(TABSCursor* cursor, TABSRecordID* ids, Integer count, Byte* records) {
  TABSTableLock lock(this);
  CheckManagers();
  const std::size_t size = static_cast<std::size_t>(RecordManager->RecordSize);
  const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
  Integer read = 0;
  for (Integer i = 0; i < count; ++i) {
    TABSNavigationRequest request;
    request.RecordID = ids[i];
    request.RecordBuffer = records + static_cast<std::size_t>(read) * size;
    RecordManager->GetRecord(session, request);
    if (request.Result == nrRead) ids[read++] = ids[i];
  }
  return read;
}

bool TABSTableData::Locate(TABSCursor* cursor, TABSExpression* expression) {
  if (expression == nullptr) throw EABSException(10272, kNilPointer);
  TABSTableLock lock(this);
  TABSMemoryBuffer record(std::max(cursor->RecordBufferSize, 1), true);
  TABSRecordID id;
  if (!FindRecord(cursor, expression, false, false, record.get(), id, true, true)) return false;
  cursor->Bof = cursor->Eof = false;
  cursor->RecordId = id;
  return GetRecord(cursor, gmCurrent) == grOk;
}

bool TABSTableData::FindKey(TABSCursor* cursor, Byte searchKind) {
  TABSTableLock lock(this);
  const TABSScanCondition key =
      TABSScanCondition::ForKey(cursor->IndexID, cursor->KeyBuffer, cursor->KeyFieldCount, searchKind);
  TABSMemoryBuffer record(std::max(cursor->RecordBufferSize, 1), true);
  TABSRecordID id;
  if (!FindRecord(cursor, nullptr, false, false, record.get(), id, true, true, &key)) return false;
  cursor->Bof = cursor->Eof = false;
  cursor->RecordId = id;
  return true;
}

bool TABSTableData::FindIndexRuns(TABSCursor* cursor, Integer indexId, Integer columns, std::size_t count,
                                  const std::function<const Byte*(std::size_t)>& key,
                                  const std::function<bool(std::size_t, const TABSRecordID&)>& found) {
  TABSTableLock lock(this);
  CheckManagers();
  if (RecordManager->RecordCount == 0) return true;
  IndexManager->GetIndex(indexId)->FindRuns(cursor->Session ? cursor->Session->SessionID : SystemSessionID, columns,
                                            count, key, found);
  return true;
}

void TABSTableData::CreateFieldManager(TABSFieldDefs& fieldDefs) {
  for (Integer i = 0; i < fieldDefs.Count(); ++i) fieldDefs.GetItem(i)->ObjectId = Database->GetNextObjectID();
  FieldManager->FieldDefs.AssignDefs(fieldDefs);
  FieldManager->RecalculateLayout();
  FieldManager->ResetAutoincCounters();
}

void TABSTableData::CreateIndexManager(TABSIndexDefs& indexDefs) {
  for (Integer i = 0; i < indexDefs.Count(); ++i) indexDefs.GetItem(i)->ObjectId = Database->GetNextObjectID();
  IndexManager->SetIndexDefs(indexDefs);
}

void TABSTableData::CreateConstraintManager(TABSConstraintDefs& constraintDefs) {
  for (Integer i = 0; i < constraintDefs.Count(); ++i) {
    TABSConstraintDef* c = constraintDefs.GetConstraint(i);
    c->ObjectId = Database->GetNextObjectID();
    if (c->Kind != ckPrimary && c->Kind != ckUnique && c->Kind != ckNotNull && c->Kind != ckCheck)
      throw EABSException(30058, "Not implemented yet");
    if (c->Kind == ckNotNull || c->Kind == ckCheck)
      static_cast<TABSConstraintDefNotNull*>(c)->Target.TableName = TableName;
    else
      static_cast<TABSConstraintDefUnique*>(c)->Target.TableName = TableName;
  }
  ConstraintManager->ConstraintDefs.AssignDefs(constraintDefs);
  ConstraintManager->ResolveAll();
  ConstraintManager->NameConstraints();
}

void TABSTableData::GetRecordLayout(TABSCursor* cursor) {
  const TABSFieldDefs& defs = FieldManager->FieldDefs;
  cursor->FirstFieldOffset = defs.Count() > 0 ? defs.GetFieldDef(0)->MemoryOffset : 0;
  cursor->CompareSize = GetRecordSize();
}

void TABSTableData::DeleteTable(TABSCursor*, bool force) {
  if (!force && !Cursors.empty())
    throw EABSException(20017, "Cannot delete table '%s'. Table is open by another dataset", {TableName});
}

void TABSTableData::EmptyTable(TABSCursor* cursor) {
  FieldManager->ResetAutoincCounters();
  IndexManager->EmptyAllIndexes(cursor && cursor->Session ? cursor->Session->SessionID : SystemSessionID);
}

void TABSTableData::RenameTable(const AnsiString& newName, TABSCursor*) {
  if (!Cursors.empty())
    throw EABSException(10150, "Cannot rename table '%s'. Table is open by another dataset", {TableName});
  TableName = newName;
}

void TABSTableData::CommitChanges(Integer session, bool inTransaction) {
  if (!inTransaction && PageManager) PageManager->CommitSessionPages(session);
}

void TABSTableData::RollbackChanges(Integer session, bool inTransaction) {
  if (!inTransaction && PageManager) PageManager->RollbackSessionPages(session);
}

void TABSTableData::AddCursor(TABSCursor* cursor) {
  OpenOption = cursor->OpenOption;
  Cursors.push_back(cursor);
}

void TABSTableData::RemoveCursor(TABSCursor* cursor) { std::erase(Cursors, cursor); }

void TABSTableData::RenameField(const AnsiString& oldName, const AnsiString& newName) {
  TABSFieldDefs& defs = FieldManager->FieldDefs;
  const Integer i = defs.IndexOfName(oldName);
  if (i < 0) throw EABSException(30343, "Field '%s' not found", {oldName});
  const Integer taken = defs.IndexOfName(newName);
  // The name found may be the field's own (a new spelling of its letters' case): that is a
  // rename, not a clash.
  if (taken >= 0 && taken != i)
    throw EABSException(30344, "Cannot rename field '%s'. Field '%s' already exists", {oldName, newName});
  defs.GetItem(i)->Name = newName;
  IndexManager->RenameFieldInIndexes(oldName, newName);
  // The constraints name the field too: a table made again from its definitions (a
  // restructure) resolves them by these names, and would not find the old one.
  if (ConstraintManager) ConstraintManager->RenameField(oldName, newName);
}

void TABSTableData::AddIndex(TABSIndexDef& indexDef, TABSCursor* cursor) {
  TABSTableLock lock(this);
  TSavedPosition position(cursor);
  const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
  IndexManager->AddIndex(session, indexDef);
  if (indexDef.Temporary || cursor->Temporary) return;
  // A key index built over records that already repeat a key would hold the duplicates it
  // stands to refuse, and every later check would trust it: it is taken back instead, and
  // the records named as the constraint would name them.
  if (indexDef.Unique || indexDef.Primary) {
    bool repeated = false;
    struct Repeated {};
    try {
      IndexManager->GetIndex(indexDef.ObjectId)
          ->ApplyDistinct(
              session, [](const TABSKeyPath&) { return true; },
              [&](const TABSKeyPath&) {
                repeated = true;
                throw Repeated{};
              },
              static_cast<Integer>(indexDef.Columns.size()));
    } catch (const Repeated&) {
    }
    if (repeated) {
      IndexManager->DeleteIndex(session, indexDef.ObjectId);
      const AnsiString name = TABSBaseConstraintManager::NameForIndex(indexDef);
      if (indexDef.Primary)
        throw EABSException(30319, "Primary Key constraint '%s' violated. Duplicate found.", {name});
      throw EABSException(30320, "Constraint unique '%s' violated. Duplicate found.", {name});
    }
  }
  ConstraintManager->AddConstraintForIndex(indexDef);
}

void TABSTableData::DeleteIndex(Integer indexId, TABSCursor* cursor) {
  const TABSMetaObjectDef* def = IndexManager->IndexDefs.FindByObjectId(indexId);
  if (cursor && def && !static_cast<const TABSIndexDef*>(def)->Temporary && !cursor->Temporary)
    ConstraintManager->RemoveConstraintForIndex(indexId);
  IndexManager->DeleteIndex(cursor && cursor->Session ? cursor->Session->SessionID : SystemSessionID, indexId);
}

void TABSTableData::SetRecNo(TABSCursor* cursor, Int64 recNo) {
  TABSTableLock lock(this);
  const Int64 count = GetRecordCount(cursor);
  if (count == 0) return;
  // A number below 1 is taken as 1, as one above the count is taken as the count: an index
  // or a bitmap has no ordinal 0 to go to, and every back end then lands on a record alike.
  recNo = std::clamp<Int64>(recNo, 1, count);
  const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
  if (cursor->IsRestricted()) {
    TABSRecordBitmap& bitmap = *cursor->RecordBitmap;
    if (bitmap.IndexNumbered) {
      TABSKeyPath path;
      bitmap.GetKeyPathByRecNo(cursor->IndexID, path, recNo);
      IndexManager->GetIndex(cursor->IndexID)->KeyPathToRecordId(session, path, cursor->RecordId);
    } else {
      bitmap.GetRecordIdByRecNo(cursor->RecordId, recNo);
    }
  } else if (cursor->HasIndex()) {
    IndexManager->GetIndex(cursor->IndexID)->SetRecNo(session, cursor->RecordId, recNo);
  } else {
    SetPhysicalRecNo(cursor, recNo);
  }
  cursor->Bof = cursor->Eof = false;
}

Int64 TABSTableData::GetRecNo(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (cursor->Bof || cursor->Eof || GetTotalRecordCount(cursor) == 0) return -1;
  const Integer session = cursor->Session ? cursor->Session->SessionID : SystemSessionID;
  RefreshRecordBitmap(cursor);
  const bool restricted = cursor->IsRestricted();
  if (!cursor->HasIndex())
    return restricted ? cursor->RecordBitmap->GetRecNoByRecordId(cursor->RecordId) : GetPhysicalRecNo(cursor);
  TABSMemoryBuffer record(std::max(cursor->RecordBufferSize, 1), true);
  TABSNavigationRequest read;
  read.RecordID = cursor->RecordId;
  read.RecordBuffer = record.get();
  RecordManager->GetRecord(session, read);
  if (read.Result != nrRead) return -1;
  TABSIndex* index = IndexManager->GetIndex(cursor->IndexID);
  if (!restricted) return index->GetRecNo(session, cursor->RecordId, record.get());
  TABSKeyPath path;
  if (!index->FindRecordKeyPath(session, cursor->RecordId, path, record.get())) return -1;
  return cursor->RecordBitmap->GetRecNoByKeyPath(cursor->IndexID, path);
}

Int64 TABSTableData::GetLastAutoincValue(Integer, TABSBaseSession*) { return 0; }

TABSStream* TABSTableData::OpenBlobOfImage(TABSCursor* cursor, Byte* record, Integer fieldNo) {
  Byte* const own = cursor->CurrentRecord;
  cursor->CurrentRecord = record;
  TABSStream* stream = nullptr;
  try {
    stream = OpenBlob(cursor, abmRead, fieldNo);
  } catch (...) {
    cursor->CurrentRecord = own;
    throw;
  }
  cursor->CurrentRecord = own;
  return stream;
}

void TABSTableData::ClearRecordBlobs(Byte* record) {
  if (!FieldManager || !FieldManager->HasBlobFields()) return;
  const TABSFieldDefs& defs = FieldManager->FieldDefs;
  for (Integer i = 0; i < defs.Count(); ++i)
    if (defs.GetFieldDef(i)->IsBlob()) FreeBlob(record, i);
}

void TABSTableData::FreeBlobData(Byte*& data) {
  TABSTableLock lock(this);
  if (data == nullptr) return;
  void* p = data;
  MemoryManager.FreeAndNillMem(p);
  data = nullptr;
}

void TABSTableData::Rollback(Integer session) {
  // The change counter goes back with the records, so a later change could bring it to the
  // count that records read ahead, or a record bitmap built, before the rollback carry.
  for (TABSCursor* cursor : Cursors) {
    cursor->RecordsAhead.BitmapVersion = -1;
    cursor->InvalidateRecordBitmap();
  }
  for (TABSCursor* cursor : Cursors)
    if (cursor->Session && cursor->Session->SessionID == session) IndexManager->RefreshTemporaryIndexes(session);
}

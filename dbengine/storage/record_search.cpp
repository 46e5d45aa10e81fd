#include "dbengine/storage/record_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/record_bitmap.h"
#include "dbengine/storage/table_data.h"
#include "platform/data/data_work.h"

namespace {
Integer SessionOfCursor(const TABSCursor* cursor) {
  return cursor->Session ? cursor->Session->SessionID : SystemSessionID;
}

bool BoundsFromBelow(Byte kind) { return kind == scEqual || kind == scGreater || kind == scGreaterOrEqual; }
bool BoundsFromAbove(Byte kind) { return kind == scEqual || kind == scLess || kind == scLessOrEqual; }

// Whether a's bound on one side (from below or from above) leaves no more keys than b's.
bool Tighter(TABSIndex* index, const TABSIndexKeyCondition& a, const TABSIndexKeyCondition& b, bool below) {
  Integer c = index->CompareKeys(a.KeyRecord, b.KeyRecord, std::min(a.KeyFieldCount, b.KeyFieldCount));
  if (!below) c = -c;
  if (c != 0) return c > 0;
  const bool aStrict = a.Kind == scGreater || a.Kind == scLess;
  const bool bStrict = b.Kind == scGreater || b.Kind == scLess;
  if (a.KeyFieldCount == b.KeyFieldCount) return aStrict || !bStrict;
  // Over the shorter key's columns the bounds meet: a strict shorter bound leaves out the
  // whole run the longer one reaches into; an inclusive one takes it all.
  return a.KeyFieldCount < b.KeyFieldCount ? aStrict : !bStrict;
}

// Two conditions on one index as the two ends of one scan: start is where a forward scan
// begins, end where it stops (a backward scan the other way round). A lower and an upper
// bound are the range between them. Otherwise (an equality beside a bound, or two bounds on
// one side) the scan runs from the tighter bound below to the tighter bound above, each
// side's bound from the index's end when neither bounds it: scanning from the first
// condition's start to the second's end would take keys that one of them refuses, and
// neither is tested again. False when one condition is the tighter on both sides (the other
// holds wherever it does: it is scanned alone), or when a partial key makes the tighter one
// uncertain.
bool ScanEnds(TABSIndex* index, const TABSScanCondition& first, const TABSScanCondition& second, bool& firstStarts) {
  const TABSIndexKeyCondition& a = first.Key;
  const TABSIndexKeyCondition& b = second.Key;
  const Integer sides = index->CompareConditions(a.Kind) * index->CompareConditions(b.Kind);
  if (sides == -1) {
    firstStarts = index->CompareConditions(a.Kind) < 0;
    return true;
  }
  if (a.PartialKey || b.PartialKey) return false;
  // 0: first, 1: second, -1: neither bounds that side.
  auto tighter = [&](bool below) {
    const bool byA = below ? BoundsFromBelow(a.Kind) : BoundsFromAbove(a.Kind);
    const bool byB = below ? BoundsFromBelow(b.Kind) : BoundsFromAbove(b.Kind);
    if (byA && byB) return Tighter(index, a, b, below) ? 0 : 1;
    return byA ? 0 : byB ? 1 : -1;
  };
  Integer from = tighter(true), to = tighter(false);
  if (from == -1) from = 1 - to;
  if (to == -1) to = 1 - from;
  if (from == to) return false;
  firstStarts = from == 0;
  return true;
}
}  // namespace

TABSRecordSearch::TABSRecordSearch(TABSTableData& table, TABSCursor* cursor, bool forward, bool fromEnd,
                                   TABSRecordBitmap* bitmap, bool fill, bool walkFollows)
    : table_(table),
      cursor_(cursor),
      session_(SessionOfCursor(cursor)),
      forward_(forward),
      fromEnd_(fromEnd),
      bitmap_(bitmap),
      fill_(fill && bitmap != nullptr),
      walkFollows_(walkFollows),
      startId_(cursor->RecordId),
      startBof_(cursor->Bof),
      startEof_(cursor->Eof),
      candidate_(std::max(cursor->RecordBufferSize, 1), true) {
  if (!fromEnd && cursor->CurrentRecord)
    start_.assign(cursor->CurrentRecord, cursor->CurrentRecord + table.RecordManager->RecordSize);
}

TABSRecordSearch::~TABSRecordSearch() { Reattach(); }

void TABSRecordSearch::SetStart(const TABSRecordID& id, const Byte* record) {
  startId_ = id;
  startBof_ = startEof_ = false;
  start_.assign(record, record + table_.RecordManager->RecordSize);
}

void TABSRecordSearch::Build(TABSExpression* extra, const std::vector<TABSScanCondition>& keys) {
  // Room for the conditions of the expressions and the keys they imply without regrowing,
  // which would move every condition again.
  if (extra || cursor_->Filter || cursor_->ExtraFilter) list_.Items.reserve(keys.size() + 4);
  list_.Items = keys;
  std::vector<TABSExpression*> expressions;
  for (TABSExpression* e : {extra, cursor_->Filter, cursor_->ExtraFilter})
    if (e) {
      list_.Items.push_back(TABSScanCondition::ForExpression(e));
      expressions.push_back(e);
    }
  if (cursor_->HasRange() && cursor_->HasIndex()) {
    if (cursor_->RangeStartKey)
      list_.Items.push_back(TABSScanCondition::ForKey(cursor_->IndexID, cursor_->RangeStartKey,
                                                      cursor_->RangeStartFieldCount,
                                                      cursor_->RangeStartExclusive ? scGreater : scGreaterOrEqual));
    if (cursor_->RangeEndKey)
      list_.Items.push_back(TABSScanCondition::ForKey(cursor_->IndexID, cursor_->RangeEndKey,
                                                      cursor_->RangeEndFieldCount,
                                                      cursor_->RangeEndExclusive ? scLess : scLessOrEqual));
  }
  // A pass over every record of a small table in its own order tests each one whatever
  // the keys: finding the keys of the conditions (to choose an index scan) costs more there
  // than it could save, and the conditions alone give the same records.
  const bool smallPass = fill_ && forward_ && fromEnd_ && !cursor_->HasIndex() &&
                         table_.RecordManager->RecordCount <= kSmallTableRecords;
  if (ScanKeyExtractor && !smallPass)
    for (TABSExpression* e : expressions) ScanKeyExtractor(e, cursor_, list_.Items);
}

bool TABSRecordSearch::NeedsRecord(Integer main, Integer partner) const {
  if (cursor_->FilterCallback) return true;
  for (Integer i = 0; i < static_cast<Integer>(list_.Items.size()); ++i) {
    if (i == main || i == partner) continue;
    const TABSScanCondition& c = list_.Items[static_cast<std::size_t>(i)];
    if (c.IsKey() ? !c.IndexDerived : !(ExpressionEmptyTest && ExpressionEmptyTest(c.Expression))) return true;
  }
  return false;
}

void TABSRecordSearch::Detach(Integer main, Integer partner) {
  if (ScanNodeMover == nullptr) return;
  for (Integer chosen : {main, partner}) {
    if (chosen < 0) continue;
    for (const TABSCoveredExpression& c : list_.Items[static_cast<std::size_t>(chosen)].Covered)
      if (ScanNodeMover(c, true)) detached_.push_back(c);
  }
  if (main < 0 || partner < 0) return;
  // A range test is enforced by its two bounds only when the scan runs between both.
  const auto& withPartner = list_.Items[static_cast<std::size_t>(partner)].CoveredWithPartner;
  for (const TABSCoveredExpression& c : list_.Items[static_cast<std::size_t>(main)].CoveredWithPartner)
    if (std::any_of(withPartner.begin(), withPartner.end(),
                    [&](const TABSCoveredExpression& p) { return p.Owner == c.Owner && p.Node == c.Node; }) &&
        ScanNodeMover(c, true))
      detached_.push_back(c);
}

void TABSRecordSearch::Reattach() {
  while (!detached_.empty()) {
    ScanNodeMover(detached_.back(), false);
    detached_.pop_back();
  }
}

std::unique_ptr<TABSIndexSearchState> TABSRecordSearch::NewSearchState(TABSIndex* index, bool fromStart) {
  if (fromStart && seed_) return std::move(seed_);
  return index->CreateSearchState();
}

void TABSRecordSearch::Choose() {
  main_ = partner_ = -1;
  estimate_ = 0;
  seed_.reset();
  const auto& items = list_.Items;
  // Only the first kMostChosenConditions conditions of the list can be scanned on (both of a
  // pair among them); those further on are tested on the records the scan yields.
  const Integer count = std::min(static_cast<Integer>(items.size()), kMostChosenConditions);
  const TABSFieldDefs& fields = table_.FieldManager->FieldDefs;
  // An equality on a one-column unique index, or on an autoincrement column, reads one key.
  for (Integer i = 0; i < count; ++i) {
    const TABSScanCondition& c = items[static_cast<std::size_t>(i)];
    if (!c.IsKey() || c.Key.Kind != scEqual || !c.Alternatives.empty()) continue;
    const TABSIndexDef& def = table_.IndexManager->GetIndex(c.IndexID)->IndexDef;
    if (def.GetColumnCount() != 1) continue;
    const Integer field = fields.IndexOfName(def.GetColumn(0).FieldName);
    const bool autoinc = field >= 0 && IsAutoincAdvancedDataType(fields.GetFieldDef(field)->AdvancedType);
    if (def.Unique || def.Primary || autoinc) {
      estimate_ = 1;
      main_ = i;
      return;
    }
  }
  if (list_.KeyConditionCount() == 1) {
    const auto key = std::find_if(items.begin(), items.end(), [](const auto& c) { return c.IsKey(); });
    if (key->IndexID == cursor_->IndexID && key->Alternatives.empty()) {
      main_ = static_cast<Integer>(key - items.begin());
      return;
    }
  }
  // Otherwise by pages read: the keys between the bounds, and the records too where the
  // remaining conditions need them or the scan's order is not the cursor's.
  const Double pageData = table_.PageManager ? table_.PageManager->PageDataSize : 0;
  const Double stored = fields.GetStoredRecordSize();
  const Int64 records = table_.RecordManager->RecordCount;
  Double best = static_cast<Double>(records);
  for (Integer i = 0; i < count; ++i) {
    const TABSScanCondition& c = items[static_cast<std::size_t>(i)];
    if (!c.IsKey()) continue;
    // A list of keys is read in the table's order, record by record.
    if (!c.Alternatives.empty() && cursor_->HasIndex()) continue;
    TABSIndex* index = table_.IndexManager->GetIndex(c.IndexID);
    // Two conditions on one index, side by side, are scanned as one.
    Integer pair = -1;
    bool firstStarts = true;
    if (i + 1 < count && c.Alternatives.empty()) {
      const TABSScanCondition& next = items[static_cast<std::size_t>(i + 1)];
      if (next.IsKey() && next.IndexID == c.IndexID && next.Alternatives.empty() &&
          ScanEnds(index, c, next, firstStarts))
        pair = i + 1;
    }
    const TABSIndexKeyCondition& other = pair >= 0 ? items[static_cast<std::size_t>(pair)].Key : c.Key;
    Double n = 0;
    std::unique_ptr<TABSIndexSearchState> seed;
    if (c.Alternatives.empty()) {
      if (pair >= 0 && forward_) seed = index->CreateSearchState();
      // The estimate takes its first condition for the start when that is a lower bound,
      // else its second: the start goes where it is taken for one.
      const TABSIndexKeyCondition& start = firstStarts ? c.Key : other;
      const TABSIndexKeyCondition& end = firstStarts ? other : c.Key;
      const bool startFirst = index->CompareConditions(start.Kind) < 0;
      n = static_cast<Double>(index->EstimateKeyCount(session_, startFirst ? start : end, startFirst ? end : start,
                                                      records, seed.get()));
    } else {
      // A long list is estimated from a few of its keys, spread over it: every estimate
      // searches the index twice, and the choice (the list or no index) rarely turns on the
      // exact sum.
      TABSIndexKeyCondition key = c.Key;
      const std::size_t keys = c.Alternatives.size();
      const std::size_t sampled = std::min(keys, kEstimatedListKeys);
      for (std::size_t k = 0; k < sampled; ++k) {
        key.KeyRecord = c.Alternatives[sampled == 1 ? 0 : k * (keys - 1) / (sampled - 1)].data();
        n += static_cast<Double>(index->EstimateKeyCount(session_, key, key, records));
      }
      n = n * static_cast<Double>(keys) / static_cast<Double>(sampled);
    }
    Double cost = pageData > 0 ? n * index->GetKeyEntrySize() / pageData : n;
    Detach(i, pair);
    const bool needs = NeedsRecord(i, pair);
    Reattach();
    if ((needs || (cursor_->HasIndex() && c.IndexID != cursor_->IndexID)) && pageData > 0)
      cost += n * (stored / pageData);
    if (cost < best) {
      best = cost;
      estimate_ = n;
      main_ = i;
      partner_ = pair;
      seed_ = seed && seed->Seeded ? std::move(seed) : nullptr;
    }
    if (pair >= 0) ++i;
  }
  if (main_ >= 0 && pageData != 0) {
    const Int64 at = fromEnd_ ? -1 : table_.RecordManager->GetApproxRecNo(session_, startId_);
    Double all = static_cast<Double>(records - std::max<Int64>(at, 0));
    if (!cursor_->HasIndex()) all *= stored / pageData;
    if (all < best) {
      main_ = partner_ = -1;
      seed_.reset();
    }
  }
}

bool TABSRecordSearch::Matches(const Byte* record, const TABSRecordID& id) const {
  for (std::size_t t = 0; t < tested_.size(); ++t) {
    const TABSScanCondition& c = list_.Items[static_cast<std::size_t>(tested_[t])];
    if (c.IsKey()) {
      TABSIndex* index = table_.IndexManager->GetIndex(c.IndexID);
      if (!TABSScanCondition::Meets(index->CompareKeys(record, c.Key.KeyRecord, c.Key.KeyFieldCount), c.Key.Kind))
        return false;
    } else if (!(prepared_[t] ? prepared_[t]->Test(const_cast<Byte*>(record))
                              : ExpressionRecordTest(c.Expression, const_cast<Byte*>(record)))) {
      return false;
    }
  }
  if (!cursor_->FilterCallback) return true;
  // The routine sees a record buffer of the cursor, with the candidate's id where the cursor
  // keeps a record's id: a dataset reads the row's bookmark there while it filters. The
  // candidate's own buffer may hold the record alone.
  const std::size_t size = static_cast<std::size_t>(table_.RecordManager->RecordSize);
  const std::size_t offset = static_cast<std::size_t>(cursor_->RecordIdOffset);
  callbackRecord_.assign(std::max<std::size_t>({static_cast<std::size_t>(cursor_->RecordBufferSize), size, offset + sizeof id}), 0);
  std::memcpy(callbackRecord_.data(), record, size);
  std::memcpy(callbackRecord_.data() + offset, &id, sizeof id);
  return cursor_->FilterCallback(nullptr, callbackRecord_.data(), cursor_->FilterCallbackOwner);
}

void TABSRecordSearch::ChooseTested() {
  // Whether an expression is left empty by the detaching does not change from record to
  // record: it is asked once here rather than for every record.
  tested_.clear();
  prepared_.clear();
  for (Integer i = 0; i < static_cast<Integer>(list_.Items.size()); ++i) {
    if (i == main_ || i == partner_) continue;
    const TABSScanCondition& c = list_.Items[static_cast<std::size_t>(i)];
    if (c.IsKey() || (!(ExpressionEmptyTest && ExpressionEmptyTest(c.Expression)) && ExpressionRecordTest)) {
      tested_.push_back(i);
      // The expressions keep their shape until Reattach: a test prepared now holds.
      prepared_.push_back(!c.IsKey() && RecordTestPreparer ? RecordTestPreparer(c.Expression) : nullptr);
    }
  }
}

bool TABSRecordSearch::ReadById(const TABSRecordID& id, Byte* record) const {
  TABSNavigationRequest read;
  read.RecordID = id;
  read.RecordBuffer = record;
  table_.RecordManager->GetRecord(session_, read);
  return read.Result == nrRead;
}

bool TABSRecordSearch::Run(TABSExpression* extra, const std::vector<TABSScanCondition>& keys, Byte* record,
                           TABSRecordID& id) {
  Build(extra, keys);
  const Integer recordSize = table_.RecordManager->RecordSize;
  auto compare = [this](Integer indexId, const Byte* a, const Byte* b, Integer fields) {
    return table_.IndexManager->GetIndex(indexId)->CompareKeys(a, b, fields);
  };
  if (!list_.Merge(compare, recordSize)) {
    contradicted_ = true;
    return false;
  }
  Choose();
  // Conditions are named here only by the positions this search found in its own list, so
  // none lies outside it; and an index that cannot be opened raises its own error in
  // GetIndex ("Index not found") before any scan could meet a missing one.
  // The derived bounds not scanned on stay in their expressions, which test them.
  for (Integer i = static_cast<Integer>(list_.Items.size()) - 1; i >= 0; --i) {
    if (i == main_ || i == partner_ || !list_.Items[static_cast<std::size_t>(i)].IndexDerived) continue;
    list_.Items.erase(list_.Items.begin() + i);
    if (main_ > i) --main_;
    if (partner_ > i) --partner_;
  }
  if (partner_ >= 0) {
    // Forwards the scan starts at the lower bound, backwards at the upper one.
    TABSIndex* index = table_.IndexManager->GetIndex(list_.Items[static_cast<std::size_t>(main_)].IndexID);
    bool mainStarts = true;
    ScanEnds(index, list_.Items[static_cast<std::size_t>(main_)], list_.Items[static_cast<std::size_t>(partner_)],
             mainStarts);
    if (mainStarts != forward_) {
      std::swap(main_, partner_);
      seed_.reset();
    }
  }
  Detach(main_, partner_);
  try {
    needsRecord_ = NeedsRecord(main_, partner_);
    ChooseTested();
    bool found;
    if (main_ < 0)
      found = ScanAll(record, id);
    else if (list_.Items[static_cast<std::size_t>(main_)].IndexID == cursor_->IndexID)
      found = ScanCurrentIndex(record, id);
    else if (!cursor_->HasIndex())
      found = ScanInPhysicalOrder(record, id);
    else
      found = ScanInOtherIndexOrder(record, id);
    Reattach();
    return found;
  } catch (...) {
    Reattach();
    throw;
  }
}

bool TABSRecordSearch::ScanAll(Byte* record, TABSRecordID& id) {
  const Integer recordSize = table_.RecordManager->RecordSize;
  if (!start_.empty()) std::memcpy(candidate_.get(), start_.data(), static_cast<std::size_t>(recordSize));
  TABSNavigationRequest request;
  request.Mode = forward_ ? nmNext : nmPrior;
  request.IndexID = cursor_->IndexID;
  request.RecordID = startId_;
  request.Bof = fromEnd_ ? forward_ : startBof_;
  request.Eof = fromEnd_ ? !forward_ : startEof_;
  // A record gone since the cursor read it is found again by its key, from its data.
  request.RecordBuffer = candidate_.get();
  TABSIndexPositionCache cache;
  const Integer counter = table_.RecordManager->ChangeCounter;
  TABSIndex* order = fill_ && bitmap_->IndexNumbered ? table_.IndexManager->GetIndex(cursor_->IndexID) : nullptr;
  bool found = false;
  TABSKeyPath path;
  std::vector<Integer> positions;
  // A fill walks every record: the positions are reserved once rather than regrown.
  if (fill_) positions.reserve(static_cast<std::size_t>(std::max<Int64>(table_.RecordManager->RecordCount, 0)));
  if (fill_ && forward_ && request.IndexID == -1) {
    // Every record in the manager's order: read many at a time, tested where they were read.
    // (No more room than the table has records: a small table's pass clears little.)
    const Integer batchSize = static_cast<Integer>(std::clamp<Int64>(table_.RecordManager->RecordCount, 1, 512));
    const std::size_t size = static_cast<std::size_t>(recordSize);
    std::vector<Byte> batch(static_cast<std::size_t>(batchSize) * size);
    std::vector<TABSRecordID> ids(static_cast<std::size_t>(batchSize));
    // The fill for a walk from the start keeps what it read and passed (up to a bound) and
    // hands it on: the walk would otherwise find the bits again and read those records anew.
    TKeptRecords kept;
    const bool handing = walkFollows_ && fromEnd_ && startBof_ && cursor_->Bitmap() == bitmap_;
    if (handing) kept.Reserve(table_.RecordManager->RecordCount, size);
    // Whoever waits for the pass (a filter over a million rows opened again) gets a turn
    // before it and every few batches.
    unsigned batches = 0;
    if (DataWorkWatched()) DataWorkStep();
    for (Integer n;
         (n = table_.RecordManager->ReadRecords(session_, request, batch.data(), ids.data(), batchSize)) > 0;) {
      // Matches are kept a run at a time (run: those just before record i, not kept yet).
      Integer run = 0;
      auto keep = [&](Integer end) {
        const std::size_t from = static_cast<std::size_t>(end - run);
        if (handing && run > 0) kept.Add(&ids[from], batch.data() + from * size, run, size);
        run = 0;
      };
      for (Integer i = 0; i < n; ++i) {
        const Byte* read = batch.data() + static_cast<std::size_t>(i) * size;
        if (!Matches(read, ids[static_cast<std::size_t>(i)])) {
          keep(i);
          continue;
        }
        if (!found) {
          found = true;
          id = ids[static_cast<std::size_t>(i)];
          std::memcpy(record, read, size);
        }
        positions.push_back(bitmap_->RecordPosition(ids[static_cast<std::size_t>(i)]));
        ++run;
      }
      keep(n);
      if (n < batchSize) break;
      if ((++batches & 7u) == 0 && DataWorkWatched()) DataWorkStep();
    }
    bitmap_->SetPositions(positions);
    if (handing) HandOnKept(kept, positions);
    return found;
  }
  for (;;) {
    table_.ReadRecord(session_, request, counter, &cache);
    if (request.Result != nrRead) break;
    if (!Matches(candidate_.get(), request.RecordID)) continue;
    if (!found) {
      found = true;
      id = request.RecordID;
      std::memcpy(record, candidate_.get(), static_cast<std::size_t>(recordSize));
    }
    if (!fill_) break;
    if (order == nullptr) {
      positions.push_back(bitmap_->RecordPosition(request.RecordID));
    } else if (cache.IndexID == order->IndexDef.ObjectId && cache.ChangeCounter == counter &&
               cache.RecordID.PageNo == request.RecordID.PageNo && cache.RecordID.RecordNo == request.RecordID.RecordNo) {
      // The walk read the record through this index just now: its place there is known.
      positions.push_back(bitmap_->KeyPathPosition(cursor_->IndexID, cache.KeyPath));
    } else {
      if (!order->FindRecordKeyPath(session_, request.RecordID, path, candidate_.get()))
        throw EABSException(10432, "Cannot find record position in index %d, RecordID = %d %d",
                            {cursor_->IndexID, request.RecordID.PageNo, Integer{request.RecordID.RecordNo}});
      positions.push_back(bitmap_->KeyPathPosition(cursor_->IndexID, path));
    }
  }
  if (fill_) bitmap_->SetPositions(positions);
  return found;
}

bool TABSRecordSearch::ScanAllFromGoneRecord(Byte* record, TABSRecordID& id) {
  // The walk in the cursor's order reads records the index scan would never have yielded:
  // it tests what that scan would have enforced, the chosen conditions and the parts of the
  // expressions they stood for, or it would step onto records the cursor must not see.
  Reattach();
  main_ = partner_ = -1;
  seed_.reset();
  needsRecord_ = true;
  ChooseTested();
  return ScanAll(record, id);
}

bool TABSRecordSearch::ScanCurrentIndex(Byte* record, TABSRecordID& id) {
  const TABSScanCondition& main = list_.Items[static_cast<std::size_t>(main_)];
  const TABSScanCondition* partner = partner_ >= 0 ? &list_.Items[static_cast<std::size_t>(partner_)] : nullptr;
  TABSIndex* index = table_.IndexManager->GetIndex(main.IndexID);
  TABSRecordID at = startId_;
  TABSKeyPath own;
  // A record gone since the cursor read it has no entry to step from: the cursor's order
  // finds the next one by its key. Finding nothing instead would strand the cursor on a
  // record another session may delete at any time, where an unrestricted one steps on.
  if (!fromEnd_ && !(ReadById(at, candidate_.get()) && index->FindRecordKeyPath(session_, at, own, candidate_.get())))
    return ScanAllFromGoneRecord(record, id);
  const Integer recordSize = table_.RecordManager->RecordSize;
  std::unique_ptr<TABSIndexSearchState> state = NewSearchState(index, fromEnd_);
  bool found = false;
  std::vector<Integer> positions;
  for (bool first = true; index->FindNextMatch(session_, first && fromEnd_, state.get(), at, candidate_.get(),
                                               partner ? &partner->Key : nullptr, &main.Key, forward_);
       first = false) {
    if ((needsRecord_ || !fill_) && !ReadById(at, candidate_.get())) continue;
    if (needsRecord_ && !Matches(candidate_.get(), at)) continue;
    if (!found) {
      found = true;
      id = at;
      std::memcpy(record, candidate_.get(), static_cast<std::size_t>(recordSize));
    }
    if (!fill_) break;
    positions.push_back(bitmap_->IndexNumbered ? bitmap_->KeyPathPosition(cursor_->IndexID, state->CurrentPath)
                                               : bitmap_->RecordPosition(at));
  }
  if (fill_) bitmap_->SetPositions(positions);
  // The search ended on the found record's entry of the cursor's own index: the cursor's
  // next step goes on from there instead of searching the index for the record's place
  // again (a probe for a key that may repeat reads one record more).
  if (found && !fill_) {
    TABSIndexPositionCache& cache = cursor_->PositionCache();
    cache.IndexID = index->IndexDef.ObjectId;
    cache.ChangeCounter = table_.RecordManager->ChangeCounter;
    cache.RecordID = TABSCachedRecordID{id.PageNo, id.RecordNo};
    cache.KeyPath.Assign(state->CurrentPath);
  }
  return found;
}

bool TABSRecordSearch::ScanInPhysicalOrder(Byte* record, TABSRecordID& id) {
  const TABSScanCondition& main = list_.Items[static_cast<std::size_t>(main_)];
  const TABSScanCondition* partner = partner_ >= 0 ? &list_.Items[static_cast<std::size_t>(partner_)] : nullptr;
  TABSIndex* index = table_.IndexManager->GetIndex(main.IndexID);
  TABSBaseRecordManager& records = *table_.RecordManager;
  // Equal keys of a one-column index lie in record id order: walking in the scan's
  // direction, the first match is the answer (of one key; a list's keys are each walked).
  const bool single = main.Key.Kind == scEqual && !main.Key.PartialKey && index->IndexDef.GetColumnCount() == 1 &&
                      main.Alternatives.empty();
  TABSRecordID at = startId_;
  TABSKeyPath own;
  // The walk starts at the cursor's record only while that record still holds the key: one
  // whose key was changed elsewhere lies outside the key's entries, and a walk from there
  // would never reach them.
  const bool fromRecord = single && !fromEnd_ && ReadById(at, candidate_.get()) &&
                          index->CompareKeys(candidate_.get(), main.Key.KeyRecord, main.Key.KeyFieldCount) == 0 &&
                          index->FindRecordKeyPath(session_, at, own, candidate_.get());
  const Integer recordSize = table_.RecordManager->RecordSize;
  TABSRecordBitmap* marks = fill_ || fromEnd_ ? bitmap_ : nullptr;
  bool found = false;
  // The marks are set together at the end: the array then grows once.
  std::vector<Integer> positions;
  auto mark = [&] {
    if (marks == nullptr) return;
    if (!marks->IndexNumbered) marks->SetPositions(positions);
    else if (!positions.empty()) marks->Invalidate();  // (a record id has no place in index numbering)
  };
  // A fill by one range keeps the records in the order the index gave them (a list of keys
  // is walked key by key, in the list's order).
  const bool keepOrder =
      cursor_->KeepScanOrder && fill_ && marks != nullptr && !marks->IndexNumbered && main.Alternatives.empty();
  std::vector<TABSRecordID> order;
  // The records of the order, where each was read to be tested (and not too many): the walk
  // through the order takes them rather than reading them again.
  constexpr std::size_t kMostKeptRecords = 512;
  std::vector<Byte> kept;
  // A fill whose conditions the keys hold entirely marks the entries' records unread (as a
  // scan of the cursor's own index does); the one it answers with is read at the end.
  const bool read = needsRecord_ || !fill_;
  // The fill for a walk from the start in the table's order hands what it read and tested
  // to the walk, which would otherwise find the bits again and read their records anew.
  // (Not reading them, it hands on their ids, and reads no more of them than the walk's
  // first steps would.)
  constexpr std::size_t kMostHandedUnread = 64;
  // (A reader of the index's order walks the order, not the bitmap.)
  bool handing = fill_ && forward_ && fromEnd_ && startBof_ && marks != nullptr && !marks->IndexNumbered &&
                 !keepOrder && cursor_->Bitmap() == marks;
  bool keeps = (keepOrder || handing) && read;
  // Room for what the estimate that chose the scan expects, and a little more.
  const std::size_t expected =
      static_cast<std::size_t>(std::clamp<Double>(estimate_ * 1.25 + 4, 0, static_cast<Double>(kMostKeptRecords)));
  if (marks) positions.reserve(expected);
  if (keepOrder || handing) order.reserve(expected);
  if (keeps) kept.reserve(expected * static_cast<std::size_t>(recordSize));
  TABSIndexKeyCondition key = main.Key;
  const std::size_t keys = std::max<std::size_t>(main.Alternatives.size(), 1);
  std::unique_ptr<TABSIndexSearchState> state;
  for (std::size_t k = 0; k < keys; ++k) {
    if (!main.Alternatives.empty()) key.KeyRecord = main.Alternatives[k].data();
    // One state serves the keys of a list, each from the start.
    if (state)
      state->Restart();
    else
      state = NewSearchState(index, !fromRecord);
    for (bool first = true; index->FindNextMatch(session_, first && !fromRecord, state.get(), at, candidate_.get(),
                                                 partner ? &partner->Key : nullptr, &key, forward_);
         first = false) {
      if (read && (!ReadById(at, candidate_.get()) || !Matches(candidate_.get(), at))) continue;
      if (marks) positions.push_back(marks->RecordPosition(at));
      if (keepOrder || keeps || handing) order.push_back(at);
      if (handing && order.size() > (read ? kMostKeptRecords : kMostHandedUnread)) handing = false;
      if (keeps && order.size() > kMostKeptRecords) {
        keeps = false;
        std::vector<Byte>().swap(kept);
      }
      if (keeps) kept.insert(kept.end(), candidate_.get(), candidate_.get() + recordSize);
      // Forwards the smallest id after the start, backwards the largest before it.
      if (!fromEnd_ && records.CompareRecordIds(at, startId_) * (forward_ ? 1 : -1) <= 0) continue;
      if (found && records.CompareRecordIds(at, id) * (forward_ ? 1 : -1) >= 0) continue;
      found = true;
      id = at;
      if (read) std::memcpy(record, candidate_.get(), static_cast<std::size_t>(recordSize));
      if (single && !fill_) {
        mark();
        return true;
      }
    }
  }
  if (found && !read) found = ReadById(id, record);
  mark();
  if (marks) marks->Valid = true;
  if (handing) HandOn(order, positions, kept);
  if (keepOrder) {
    marks->ScanOrder = std::move(order);
    marks->ScanRecords = std::move(kept);
    marks->ScanIndex = main.IndexID;
    marks->ScanVersion = marks->Version;
  }
  return found;
}

void TABSRecordSearch::HandOn(const std::vector<TABSRecordID>& ids, const std::vector<Integer>& positions,
                              const std::vector<Byte>& records) {
  const std::size_t size = static_cast<std::size_t>(table_.RecordManager->RecordSize);
  const std::size_t n = ids.size();
  TABSRecordsAhead& ahead = cursor_->RecordsAhead;
  ahead.BitmapVersion = -1;
  ahead.Count = ahead.Next = 0;
  ahead.FromStart = true;
  if (n == 0 || positions.size() != n || (!records.empty() && records.size() != n * size)) return;
  // Into the bitmap's order, each position once (a list of keys may name one twice): each
  // position and its place in the lists sorted as one number.
  std::vector<std::uint64_t> sorted(n);
  for (std::size_t i = 0; i < n; ++i)
    sorted[i] = std::uint64_t{static_cast<std::uint32_t>(positions[i]) ^ 0x80000000u} << 32 | i;
  std::sort(sorted.begin(), sorted.end());
  ahead.Ids.resize(n);
  ahead.Records.resize(n * size);
  std::size_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = static_cast<std::uint32_t>(sorted[k]);
    if (k > 0 && (sorted[k - 1] >> 32) == (sorted[k] >> 32)) continue;
    ahead.Ids[count] = ids[i];
    if (!records.empty()) std::memcpy(ahead.Records.data() + count * size, records.data() + i * size, size);
    ++count;
  }
  if (records.empty())
    count = static_cast<std::size_t>(std::max<Integer>(
        table_.RecordManager->ReadRecordsById(session_, ahead.Ids.data(), static_cast<Integer>(count),
                                              ahead.Records.data()),
        0));
  ahead.Count = static_cast<Integer>(count);
  ahead.Stamp = table_.RecordManager->ChangeCounter;
  ahead.BitmapVersion = bitmap_->Version;
}

void TABSRecordSearch::TKeptRecords::Reserve(Int64 records, std::size_t size) {
  const std::size_t n =
      std::min(static_cast<std::size_t>(std::max<Int64>(records, 0)), kMostHandedBytes / std::max<std::size_t>(size, 1));
  Ids.reserve(n);
  Records.reserve(n * size);
}

void TABSRecordSearch::TKeptRecords::Add(const TABSRecordID* ids, const Byte* records, Integer count,
                                         std::size_t size) {
  if (!Whole) return;
  std::size_t n = static_cast<std::size_t>(count);
  if (Records.size() + n * size > kMostHandedBytes) {
    Whole = false;
    n = (kMostHandedBytes - Records.size()) / std::max<std::size_t>(size, 1);
  }
  Ids.insert(Ids.end(), ids, ids + n);
  Records.insert(Records.end(), records, records + n * size);
}

void TABSRecordSearch::HandOnKept(TKeptRecords& kept, const std::vector<Integer>& positions) {
  TABSRecordsAhead& ahead = cursor_->RecordsAhead;
  ahead.BitmapVersion = -1;
  ahead.Count = ahead.Next = 0;
  ahead.FromStart = true;
  if (kept.Ids.empty()) return;
  if (std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<Integer>()) != positions.end()) {
    // Only all of them can be put into the bitmap's order.
    if (kept.Whole) HandOn(kept.Ids, positions, kept.Records);
    return;
  }
  ahead.Count = static_cast<Integer>(kept.Ids.size());
  ahead.Ids = std::move(kept.Ids);
  ahead.Records = std::move(kept.Records);
  ahead.Stamp = table_.RecordManager->ChangeCounter;
  ahead.BitmapVersion = bitmap_->Version;
}

bool TABSRecordSearch::ScanInOtherIndexOrder(Byte* record, TABSRecordID& id) {
  const TABSScanCondition& main = list_.Items[static_cast<std::size_t>(main_)];
  const TABSScanCondition* partner = partner_ >= 0 ? &list_.Items[static_cast<std::size_t>(partner_)] : nullptr;
  TABSIndex* index = table_.IndexManager->GetIndex(main.IndexID);
  TABSIndex* order = table_.IndexManager->GetIndex(cursor_->IndexID);
  TABSKeyPath current;
  // A record gone since the cursor read it has no place in the order: the cursor's order
  // finds the next one by its key. That is no fault of the caller's (another session may
  // delete the record at any time), so it raises nothing: the walk goes on from the key the
  // cursor still holds. A record read by its id is always the record of that id, and one
  // that reads but has no entry (a damaged index) is resumed from its key the same way
  // rather than refusing the step.
  if (!fromEnd_ && !(ReadById(startId_, candidate_.get()) &&
                     order->FindRecordKeyPath(session_, startId_, current, candidate_.get())))
    return ScanAllFromGoneRecord(record, id);
  std::unique_ptr<TABSIndexSearchState> state = NewSearchState(index, true);
  const Integer recordSize = table_.RecordManager->RecordSize;
  const Integer direction = forward_ ? 1 : -1;
  TABSRecordBitmap* marks = fill_ || fromEnd_ ? bitmap_ : nullptr;
  bool found = false;
  TABSKeyPath path, best;
  TABSRecordID at;
  // The whole range, walked from the bound main_ holds for the scan's direction.
  for (bool first = true; index->FindNextMatch(session_, first, state.get(), at, candidate_.get(),
                                               partner ? &partner->Key : nullptr, &main.Key, forward_);
       first = false) {
    if (!ReadById(at, candidate_.get()) || !Matches(candidate_.get(), at)) continue;
    if (!order->FindRecordKeyPath(session_, at, path, candidate_.get()))
      throw EABSException(10432, "Cannot find record position in index %d, RecordID = %d %d",
                          {cursor_->IndexID, at.PageNo, Integer{at.RecordNo}});
    if (marks) marks->SetKeyPathBit(cursor_->IndexID, path);
    if (!fromEnd_ && order->CompareKeyPaths(&path, &current) * direction <= 0) continue;
    if (found && order->CompareKeyPaths(&path, &best) * direction >= 0) continue;
    found = true;
    best.Assign(path);
    id = at;
    std::memcpy(record, candidate_.get(), static_cast<std::size_t>(recordSize));
  }
  if (marks) marks->Valid = true;
  return found;
}

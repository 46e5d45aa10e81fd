#include "grid/editors/footer_sums.h"

#include <utility>
#include <vector>

#include "grid/editors/grid_platform.h"
#include "platform/classes/class_registry.h"
#include "platform/classes/component.h"
#include "platform/data/data_set.h"
#include "platform/data/data_work.h"
#include "platform/data/field.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/numconv.h"

namespace {

Currency ValueOf(TField* field) { return field->IsNull() ? Currency{} : FloatToCurr(field->GetAsFloat()); }

Currency Average(const TDBSum* s) { return s->NonNullCount == 0 ? Currency{} : s->AverageSum / IntToCurr(s->NonNullCount); }

constexpr Currency kOne = Currency::FromRaw(Currency::Scale);

}  // namespace

// ---------------------------------------------------------------------------------------
// TDBSum and its collection

TDBSum::TDBSum(TCollection* collection) : TCollectionItem(collection) {}

void TDBSum::SetFieldName(const AnsiString& value) {
  if (value == fieldName_) return;
  fieldName_ = value;
  Changed(false);
}

void TDBSum::SetGroupOperation(TGroupOperation value) {
  if (value == groupOperation_) return;
  groupOperation_ = value;
  Changed(false);
}

void TDBSum::Assign(TPersistent* source) {
  auto* sum = dynamic_cast<TDBSum*>(source);
  if (sum == nullptr) {
    TCollectionItem::Assign(source);
    return;
  }
  SetGroupOperation(sum->GetGroupOperation());
  SetFieldName(sum->GetFieldName());
  OldValue = sum->OldValue;
  Total = sum->Total;
}

TDBSumCollection::TDBSumCollection(TDBSumListProducer* producer)
    : TCollection(ItemClassOf<TDBSum>()), producer_(producer) {}

TPersistent* TDBSumCollection::GetOwner() { return producer_; }

TDBSum* TDBSumCollection::FindSum(TGroupOperation operation, const AnsiString& fieldName) const {
  for (Integer i = 0; i < Count(); ++i) {
    TDBSum* s = Items(i);
    if (s->GetGroupOperation() == operation && AnsiCompareText(s->GetFieldName(), fieldName) == 0) return s;
  }
  return nullptr;
}

void TDBSumCollection::Update(TCollectionItem* item) {
  TCollection::Update(item);
  producer_->SumItemsChanged();
}

// ---------------------------------------------------------------------------------------
// TDBSumListProducer

TDataSet* TSLBookmarkListEh::GetDataSet() { return producer_->GetDataSet(); }

TDBSumListProducer::TDBSumListProducer(TComponent* owner)
    : owner_(owner), sums_(std::make_unique<TDBSumCollection>(this)) {}

TDBSumListProducer::~TDBSumListProducer() {
  // Out of the data set's handlers before the members go, also while the owner loads or is
  // designed: handlers left behind would call into a freed producer at the next event.
  if (eventsHooked_) RestoreDataSetEvents();
  active_ = false;
}

TPersistent* TDBSumListProducer::GetOwner() { return owner_; }

bool TDBSumListProducer::MayWork() const {
  if (owner_ == nullptr) return true;
  const TComponentState state = owner_->ComponentState();
  if (state & csLoading) return false;
  return !(state & csDesigning) || WorkWhileDesigning;
}

bool TDBSumListProducer::KeepsBookmarks() const {
  return dataSet_ != nullptr && !dataSet_->IsSequenced() && virtualRecords_;
}

// A sum over a field the data set lacks totals nothing rather than raising "Field '...' not
// found" from the data set's events: a footer bound to a wrong name would otherwise make
// every edit, post and delete of the user's data fail.
TField* TDBSumListProducer::FieldOf(const TDBSum* sum) const {
  return sum->GetFieldName().empty() ? nullptr : dataSet_->FindField(sum->GetFieldName());
}

// A sum or average without a field name is left out of every event as it is left out of the
// pass: looking up an empty name would raise at every post and delete of the user's data.
bool TDBSumListProducer::Counted(const TDBSum* sum) const {
  if (sum->GetFieldName().empty()) return sum->GetGroupOperation() == goCount;
  return FieldOf(sum) != nullptr;
}

void TDBSumListProducer::Changed() {
  if (SumListChanged) SumListChanged(this);
}

void TDBSumListProducer::ChangeActive(bool value) {
  if (value == active_) return;
  if (value) StartProducing(true);
  else StopProducing(true);
}

void TDBSumListProducer::StartProducing(bool recalculate) {
  active_ = true;
  if (!MayWork()) return;
  HookDataSetEvents();
  if (recalculate) RecalculateAll();
}

void TDBSumListProducer::StopProducing(bool resetValues) {
  active_ = false;
  if (!MayWork()) return;
  RestoreDataSetEvents();
  if (resetValues) ResetTotals();
}

// A data set being destroyed is never hooked again, and a change away from it clears the
// totals: they would otherwise stand for records that no longer exist.
void TDBSumListProducer::ChangeDataSet(TDataSet* value) {
  if (dataSet_ != nullptr && value == dataSet_ && (dataSet_->ComponentState() & csDestroying)) {
    RestoreDataSetEvents();
    dataSet_ = nullptr;
    return;
  }
  if (value == dataSet_) return;
  if (!MayWork()) {
    dataSet_ = value;
    return;
  }
  const bool wasActive = active_;
  StopProducing(true);
  dataSet_ = value;
  if (wasActive) StartProducing(true);
}

void TDBSumListProducer::AfterOwnerLoaded() {
  if (dataSet_ != nullptr && active_) StartProducing(true);
}

void TDBSumListProducer::ChangeExternalRecalc(bool value) {
  if (value == externalRecalc_) return;
  externalRecalc_ = value;
  RecalculateAll();
}

void TDBSumListProducer::ChangeVirtualRecords(bool value) {
  if (value == virtualRecords_) return;
  virtualRecords_ = value;
  if (value) RecalculateAll();
}

void TDBSumListProducer::SumItemsChanged() {
  if (owner_ != nullptr && (owner_->ComponentState() & (csLoading | csDestroying))) return;
  RecalculateAll();
}

void TDBSumListProducer::ResetTotals() {
  for (Integer i = 0; i < sums_->Count(); ++i) {
    TDBSum* s = sums_->Items(i);
    s->Total = s->OldValue = s->AverageSum = Currency{};
    s->NonNullCount = 0;
  }
  Changed();
}

void TDBSumListProducer::HookDataSetEvents() {
  if (dataSet_ == nullptr || eventsHooked_) return;
  if (const TClassInfo* cls = ClassInfoOf(dataSet_)) masterSet_ = DataSetFromDataSourceProp(dataSet_, cls->FindProperty("MasterSource"));
  TDataSet& d = *dataSet_;
  saved_ = SavedEvents{d.AfterCancel, d.AfterClose, d.AfterEdit, d.AfterInsert, d.AfterOpen, d.AfterPost,
                       d.AfterScroll, d.BeforeDelete, masterSet_ != nullptr ? masterSet_->AfterScroll : nullptr};
  d.AfterCancel = [this](TDataSet* s) { HandleAfterCancel(s); };
  d.AfterClose = [this](TDataSet* s) { HandleAfterClose(s); };
  d.AfterEdit = [this](TDataSet* s) { HandleAfterEdit(s); };
  d.AfterInsert = [this](TDataSet* s) { HandleAfterInsert(s); };
  d.AfterOpen = [this](TDataSet* s) { HandleAfterOpen(s); };
  d.AfterPost = [this](TDataSet* s) { HandleAfterPost(s); };
  d.AfterScroll = [this](TDataSet* s) { HandleAfterScroll(s); };
  d.BeforeDelete = [this](TDataSet* s) { HandleBeforeDelete(s); };
  if (masterSet_ != nullptr) masterSet_->AfterScroll = [this](TDataSet* s) { HandleMasterAfterScroll(s); };
  eventsHooked_ = true;
  handlersTaken_ = true;
}

void TDBSumListProducer::RestoreDataSetEvents() {
  if (!eventsHooked_) return;
  // Only marked as hooked (MarkEventsHooked): the data set's handlers are its own.
  if (handlersTaken_) {
    TDataSet& d = *dataSet_;
    d.AfterCancel = saved_.afterCancel;
    d.AfterClose = saved_.afterClose;
    d.AfterEdit = saved_.afterEdit;
    d.AfterInsert = saved_.afterInsert;
    d.AfterOpen = saved_.afterOpen;
    d.AfterPost = saved_.afterPost;
    d.AfterScroll = saved_.afterScroll;
    d.BeforeDelete = saved_.beforeDelete;
    if (masterSet_ != nullptr) masterSet_->AfterScroll = saved_.masterAfterScroll;
  }
  saved_ = SavedEvents{};
  masterSet_ = nullptr;
  eventsHooked_ = false;
  handlersTaken_ = false;
  kept_.reset();
  syncKey_.clear();
  bookmarks_.ClearBookmarks();
}

void TDBSumListProducer::FullPass() {
  const TBookmarkStr current = dataSet_->BookmarkAvailable() ? dataSet_->GetBookmarkStr() : TBookmarkStr();
  dataSet_->DisableControls();
  bookmarks_.ClearBookmarks();
  changing_ = true;
  try {
    // The fields stay the same while the records pass: each is looked up by name once,
    // not at every record (a million records would look each up a million times).
    std::vector<std::pair<TDBSum*, TField*>> counted;
    for (Integer i = 0; i < sums_->Count(); ++i) {
      TDBSum* s = sums_->Items(i);
      if (Counted(s)) counted.emplace_back(s, FieldOf(s));
    }
    // Whoever waits for the data set (a sort or filter opened again over a million rows, of
    // which this pass is a part) gets a turn every few thousand records, between two of them.
    unsigned passed = 0;
    for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
      DataWorkTick(passed);
      for (const auto& [s, field] : counted) {
        switch (s->GetGroupOperation()) {
          case goSum:
            if (!field->IsNull()) s->Total = s->Total + ValueOf(field);
            break;
          case goAvg:
            if (!field->IsNull()) ++s->NonNullCount;
            s->AverageSum = s->AverageSum + ValueOf(field);
            break;
          case goCount:
            if (field == nullptr || !field->IsNull()) s->Total = s->Total + kOne;
            break;
        }
      }
      if (KeepsBookmarks()) bookmarks_.AppendBookmark(dataSet_->GetBookmarkStr());
    }
    if (!current.empty()) dataSet_->SetBookmarkStr(current);
    else dataSet_->First();
  } catch (...) {
    dataSet_->EnableControls();
    throw;
  }
  for (Integer i = 0; i < sums_->Count(); ++i) {
    TDBSum* s = sums_->Items(i);
    if (s->GetGroupOperation() == goAvg) s->Total = Average(s);
  }
  dataSet_->EnableControls();
}

void TDBSumListProducer::KeepTotalsAtClose() {
  kept_.reset();
  // Totals of a pass the producer makes itself, with no bookmark list to be made again in
  // the new order.
  if (!active_ || dataSet_ == nullptr || externalRecalc_ || KeepsBookmarks()) return;
  auto kept = std::make_unique<KeptTotals>();
  kept->key = dataSet_->ClosedRecordSetKey();
  // Written meanwhile by another data set: the totals do not stand for what it closed on.
  if (kept->key.empty() || kept->key != syncKey_) return;
  for (Integer i = 0; i < sums_->Count(); ++i) {
    const TDBSum* s = sums_->Items(i);
    kept->sums.push_back({s->GetGroupOperation(), s->GetFieldName(), s->Total, s->AverageSum, s->NonNullCount});
  }
  kept_ = std::move(kept);
}

AnsiString TDBSumListProducer::CurrentKey() {
  try {
    return dataSet_ != nullptr && dataSet_->GetActive() ? dataSet_->RecordSetKey() : AnsiString();
  } catch (...) {
    return AnsiString();
  }
}

bool TDBSumListProducer::TotalsCurrent() {
  return active_ && !changing_ && !externalRecalc_ && !syncKey_.empty() && CurrentKey() == syncKey_;
}

bool TDBSumListProducer::TakeKeptTotals() {
  std::unique_ptr<KeptTotals> kept = std::move(kept_);
  if (kept == nullptr || externalRecalc_ || KeepsBookmarks() ||
      kept->sums.size() != static_cast<std::size_t>(sums_->Count()))
    return false;
  AnsiString key;
  try {
    key = dataSet_->RecordSetKey();
  } catch (...) {
    return false;
  }
  if (key != kept->key) return false;
  for (Integer i = 0; i < sums_->Count(); ++i) {
    const TDBSum* s = sums_->Items(i);
    const KeptSum& k = kept->sums[static_cast<std::size_t>(i)];
    if (s->GetGroupOperation() != k.operation || s->GetFieldName() != k.fieldName) return false;
  }
  for (Integer i = 0; i < sums_->Count(); ++i) {
    TDBSum* s = sums_->Items(i);
    const KeptSum& k = kept->sums[static_cast<std::size_t>(i)];
    s->Total = k.total;
    s->AverageSum = k.averageSum;
    s->NonNullCount = k.nonNullCount;
  }
  return true;
}

void TDBSumListProducer::RecalculateAll() {
  // Totals kept at a close are good only for the opening that follows it.
  std::unique_ptr<KeptTotals> kept = std::move(kept_);
  if (!MayWork() || !active_ || dataSet_ == nullptr || !dataSet_->GetActive() || !eventsHooked_) return;
  ++recalculations_;
  syncKey_.clear();
  try {
    ResetTotals();
    lastRecordIndex_ = -1;
    if (OnRecalcAll) OnRecalcAll(this);
    kept_ = std::move(kept);
    if (!externalRecalc_ && TakeKeptTotals()) {
      if (OnAfterRecalcAll) OnAfterRecalcAll(this);
    } else if (!externalRecalc_) {
      bool needed = KeepsBookmarks();
      for (Integer i = 0; i < sums_->Count(); ++i) needed = needed || Counted(sums_->Items(i));
      if (needed) FullPass();
      if (OnAfterRecalcAll) OnAfterRecalcAll(this);
    }
  } catch (...) {
    filtered_ = dataSet_->GetFiltered();
    filter_ = dataSet_->GetFilter();
    changing_ = false;
    Changed();
    throw;
  }
  filtered_ = dataSet_->GetFiltered();
  filter_ = dataSet_->GetFilter();
  changing_ = false;
  syncKey_ = externalRecalc_ ? AnsiString() : CurrentKey();
  Changed();
}

// The handlers that were there before are called also while the producer is inactive but
// still hooked (its owner loading or being designed): the application's own handlers must not
// go silent because footer totals are switched off.
void TDBSumListProducer::HandleAfterOpen(TDataSet* d) {
  if (active_) RecalculateAll();
  kept_.reset();
  if (saved_.afterOpen) saved_.afterOpen(d);
}

void TDBSumListProducer::HandleAfterClose(TDataSet* d) {
  if (active_) {
    KeepTotalsAtClose();
    // Two notices: the reset's own (the totals are gone) and the close's (the list changed).
    ResetTotals();
    Changed();
    changing_ = false;
  }
  bookmarks_.ClearBookmarks();
  if (saved_.afterClose) saved_.afterClose(d);
}

void TDBSumListProducer::HandleAfterScroll(TDataSet* d) {
  if (saved_.afterScroll) saved_.afterScroll(d);
  if (!active_ || changing_) return;
  if (d->GetFiltered() != filtered_ || (d->GetFiltered() && d->GetFilter() != filter_)) RecalculateAll();
}

void TDBSumListProducer::RecalculateIfFilterChanged() {
  if (!active_ || changing_ || dataSet_ == nullptr) return;
  if (dataSet_->GetFiltered() != filtered_ || (dataSet_->GetFiltered() && dataSet_->GetFilter() != filter_))
    RecalculateAll();
}

void TDBSumListProducer::HandleMasterAfterScroll(TDataSet* d) {
  if (saved_.masterAfterScroll) saved_.masterAfterScroll(d);
  if (active_ && !changing_) RecalculateAll();
}

void TDBSumListProducer::HandleAfterEdit(TDataSet* d) {
  if (!syncKey_.empty() && CurrentKey() != syncKey_) syncKey_.clear();
  if (active_) {
    for (Integer i = 0; i < sums_->Count(); ++i) {
      TDBSum* s = sums_->Items(i);
      if (!Counted(s)) continue;
      TField* field = FieldOf(s);
      if (s->GetGroupOperation() == goCount) {
        s->OldValue = field == nullptr || !field->IsNull() ? kOne : Currency{};
      } else {
        s->OldValue = ValueOf(field);
        s->OldVariant = field->GetValue();
      }
    }
  }
  if (saved_.afterEdit) saved_.afterEdit(d);
}

void TDBSumListProducer::HandleAfterInsert(TDataSet* d) {
  if (!syncKey_.empty() && CurrentKey() != syncKey_) syncKey_.clear();
  if (active_) {
    for (Integer i = 0; i < sums_->Count(); ++i) {
      TDBSum* s = sums_->Items(i);
      // A record being inserted was not counted before: its post adds it whole. Taking a
      // value it already holds (a default, one set by OnNewRecord) as counted would leave
      // the count one short after the post, and one shorter still if that value is cleared.
      s->OldValue = Currency{};
      if (s->GetGroupOperation() != goCount) s->OldVariant = Null();
    }
    if (KeepsBookmarks()) {
      if (d->BookmarkAvailable()) bookmarks_.AppendBookmark(d->GetBookmarkStr());
      else insertPending_ = true;
    }
  }
  if (saved_.afterInsert) saved_.afterInsert(d);
}

void TDBSumListProducer::HandleAfterPost(TDataSet* d) {
  // The post is the one change since the key was taken: the totals follow it.
  if (!syncKey_.empty()) syncKey_ = active_ ? CurrentKey() : AnsiString();
  if (active_) {
    for (Integer i = 0; i < sums_->Count(); ++i) {
      TDBSum* s = sums_->Items(i);
      if (!Counted(s)) continue;
      TField* field = FieldOf(s);
      const bool isNull = field == nullptr || field->IsNull();
      switch (s->GetGroupOperation()) {
        case goSum:
          if (field == nullptr) break;
          s->Total = isNull ? s->Total - s->OldValue : s->Total + ValueOf(field) - s->OldValue;
          break;
        case goAvg:
          if (field == nullptr) break;
          if (isNull) {
            if (!VarIsNull(s->OldVariant)) --s->NonNullCount;
            s->AverageSum = s->AverageSum - s->OldValue;
          } else {
            if (VarIsNull(s->OldVariant)) ++s->NonNullCount;
            s->AverageSum = s->AverageSum + ValueOf(field) - s->OldValue;
          }
          s->Total = Average(s);
          break;
        case goCount:
          if (field != nullptr && isNull) s->Total = s->Total - s->OldValue;
          else s->Total = s->Total + kOne - s->OldValue;
          break;
      }
    }
    if (KeepsBookmarks() && insertPending_) InsertPendingBookmark();
    Changed();
  }
  if (saved_.afterPost) saved_.afterPost(d);
}

// Puts the posted record's bookmark at its place in the data set's order, searching from
// where the last search stopped.
void TDBSumListProducer::InsertPendingBookmark() {
  insertPending_ = false;
  const TBookmarkStr b = dataSet_->GetBookmarkStr();
  Integer i = lastRecordIndex_ < 0 || lastRecordIndex_ >= bookmarks_.Count() ? 0 : lastRecordIndex_;
  while (i > 0 && DataSetCompareBookmarks(dataSet_, bookmarks_.Bookmarks(i - 1), b) > 0) --i;
  while (i < bookmarks_.Count() && DataSetCompareBookmarks(dataSet_, bookmarks_.Bookmarks(i), b) < 0) ++i;
  bookmarks_.InsertBookmark(i, b);
  lastRecordIndex_ = i;
}

void TDBSumListProducer::HandleBeforeDelete(TDataSet* d) {
  if (saved_.beforeDelete) saved_.beforeDelete(d);
  syncKey_.clear();  // the deletion comes after this: no key to take for it
  if (!active_) return;
  for (Integer i = 0; i < sums_->Count(); ++i) {
    TDBSum* s = sums_->Items(i);
    if (!Counted(s)) continue;
    TField* field = FieldOf(s);
    switch (s->GetGroupOperation()) {
      case goSum:
        if (field != nullptr) s->Total = s->Total - ValueOf(field);
        break;
      case goAvg:
        if (field == nullptr) break;
        s->AverageSum = s->AverageSum - ValueOf(field);
        if (!field->IsNull()) --s->NonNullCount;
        s->Total = Average(s);
        break;
      case goCount:
        if (field == nullptr || !field->IsNull()) s->Total = s->Total - kOne;
        break;
    }
  }
  if (KeepsBookmarks()) {
    const Integer at = FindRecordBookmark(d->GetBookmarkStr());
    if (at >= 0) bookmarks_.DeleteBookmark(at);
  }
  Changed();
}

void TDBSumListProducer::HandleAfterCancel(TDataSet* d) {
  if (saved_.afterCancel) saved_.afterCancel(d);
  insertPending_ = false;
}

Integer TDBSumListProducer::FindRecordBookmark(const TBookmarkStr& bookmark) {
  if (bookmarks_.Count() == 0) return -1;
  Integer i = lastRecordIndex_ < 0 || lastRecordIndex_ >= bookmarks_.Count() ? 0 : lastRecordIndex_;
  const Integer order = DataSetCompareBookmarks(dataSet_, bookmarks_.Bookmarks(i), bookmark);
  const Integer step = order > 0 ? -1 : 1;
  for (; i >= 0 && i < bookmarks_.Count(); i += step) {
    lastRecordIndex_ = i;
    if (DataSetCompareBookmarks(dataSet_, bookmarks_.Bookmarks(i), bookmark) == 0) return i;
  }
  return -1;
}

Integer TDBSumListProducer::CurrentRecordNumber() {
  if (!KeepsBookmarks() || !active_) return dataSet_ != nullptr ? dataSet_->GetRecNo() : -1;
  return FindRecordBookmark(dataSet_->GetBookmarkStr()) + 1;
}

void TDBSumListProducer::GoToRecordNumber(Integer value) {
  if (!KeepsBookmarks() || !active_) {
    if (dataSet_ != nullptr) dataSet_->SetRecNo(value);
    return;
  }
  // A number outside 1 .. the count raises the list's index error; the record stays.
  dataSet_->SetBookmarkStr(bookmarks_.Bookmarks(value - 1));
}

Integer TDBSumListProducer::TotalRecordCount() {
  if (dataSet_ == nullptr) return 0;
  if (!KeepsBookmarks() || !active_) return dataSet_->GetRecordCount();
  return bookmarks_.Count();
}

bool TDBSumListProducer::HasRecordNumbers() {
  if (dataSet_ == nullptr) return false;
  if (dataSet_->IsSequenced()) return true;
  if (!virtualRecords_ || !active_) return false;
  return bookmarks_.Count() > 0 || (dataSet_->Bof() && dataSet_->Eof());
}

void TDBSumListProducer::Assign(TPersistent* source) {
  auto* p = dynamic_cast<TDBSumListProducer*>(source);
  if (p == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  ChangeActive(p->GetActive());
  ChangeDataSet(p->GetDataSet());
  ChangeExternalRecalc(p->GetExternalRecalc());
  sums_->Assign(p->SumCollection());
  SumListChanged = p->SumListChanged;
  ChangeVirtualRecords(p->GetVirtualRecords());
  OnAfterRecalcAll = p->OnAfterRecalcAll;
  OnRecalcAll = p->OnRecalcAll;
}

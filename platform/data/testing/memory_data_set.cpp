#include "platform/data/testing/memory_data_set.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/memory_stream.h"
#include "platform/data/data_source.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/small_copy.h"
#include "platform/rtl/strings.h"

namespace {

// The record identity (int32) and bookmark flag (one byte) at the end of a buffer; the
// offset has no alignment, so they are copied rather than addressed.
constexpr size_t kRecInfoSize = sizeof(Integer) + 1;

Integer NativeSize(const TFieldDef& def) {
  if (IsBlobType(def.GetDataType())) return 0;
  std::unique_ptr<TField> probe(CreateFieldOfType(def.GetDataType(), nullptr));
  if (!probe) DatabaseErrorFmt(dbtext::UnknownFieldType, {def.GetName()});
  if (def.GetSize() > 0 || probe->IsSizeRequired()) probe->SetSize(def.GetSize());
  return probe->GetDataSize();
}

bool IsTextValue(const Variant& value) { return VarIsStr(value); }

}  // namespace

// One "Field op value" term of the Filter text.
struct TMemoryDataSet::Condition {
  AnsiString Field;
  AnsiString Op;
  Variant Value;
};

// A BLOB value being read or written; written bytes reach the record being edited when
// the stream goes.
class MemoryBlobStream : public TMemoryStream {
 public:
  MemoryBlobStream(TMemoryDataSet* dataSet, TField* field, bool writing)
      : dataSet_(dataSet), field_(field), writing_(writing) {}
  ~MemoryBlobStream() override {
    if (!writing_) return;
    AnsiString bytes(static_cast<const char*>(Memory()), static_cast<size_t>(GetSize()));
    dataSet_->pendingBlobs_[dataSet_->DefIndex(field_)] = std::move(bytes);
    TRecordBuffer buffer = dataSet_->ActiveBuffer();
    buffer[dataSet_->offsets_[dataSet_->DefIndex(field_)]] = GetSize() > 0 ? 1 : 0;
    try {
      dataSet_->FieldWritten(field_);
    } catch (...) {
      // A handler's failure cannot leave a destructor; the value is stored all the same.
    }
  }

 private:
  TMemoryDataSet* dataSet_;
  TField* field_;
  bool writing_;
};

TMemoryDataSet::TMemoryDataSet(TComponent* owner) : TDataSet(owner), masterLink_(this) {
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TMemoryDataSet::~TMemoryDataSet() {
  Destroying();
  Close();
}

void TMemoryDataSet::SetComparator(TRecordCompare compare) {
  compare_ = std::move(compare);
  if (GetActive()) {
    CheckBrowseMode();
    RebuildView();
    First();
  }
}

void TMemoryDataSet::EmptyDataSet() {
  if (GetActive()) CheckBrowseMode();
  records_.clear();
  byId_.clear();
  if (GetActive()) {
    RebuildView();
    First();
  }
}

TDataSource* TMemoryDataSet::GetMasterSource() const { return masterLink_.GetDataSource(); }

void TMemoryDataSet::SetMasterSource(TDataSource* value) {
  if (value && IsLinkedTo(value)) DatabaseError(dbtext::CircularDataLink, this);
  masterLink_.SetDataSource(value);
}

void TMemoryDataSet::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  masterFields = masterLink_.Fields();
  detailFields = GetFieldList(DetailFields);
}

// --- opening ---

void TMemoryDataSet::InternalInitFieldDefs() {
  if (FieldDefs()->Count() > 0) return;
  // Without definitions the persistent data fields describe the records.
  for (TField* field : *Fields())
    if (field->GetFieldKind() == fkData) FieldDefs()->Add(field->GetFieldName(), field->GetDataType(), field->GetSize());
}

void TMemoryDataSet::InternalOpen() {
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  offsets_.clear();
  sizes_.clear();
  recordSize_ = 0;
  for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
    offsets_.push_back(recordSize_);
    sizes_.push_back(NativeSize(*FieldDefs()->Items(i)));
    recordSize_ += 1 + sizes_.back();
  }
  BindFields(true);
  SetBookmarkSize(sizeof(Integer));
  scratch_.assign(static_cast<size_t>(recordSize_ + CalcFieldsSize()) + kRecInfoSize, '\0');
  // Stored records made under another structure do not fit this one.
  for (auto& record : records_)
    if (record->Data.size() != static_cast<size_t>(recordSize_)) {
      records_.clear();
      byId_.clear();
      break;
    }
  open_ = true;
  RebuildView();
  cursor_ = -1;
}

void TMemoryDataSet::SetActive(bool value) {
  if (!value && (State() == dsEdit || State() == dsInsert)) InternalCancel();
  TDataSet::SetActive(value);
}

void TMemoryDataSet::InternalClose() {
  open_ = false;
  view_.clear();
  viewIndexValid_ = false;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  oldValues_.clear();
  pendingBlobs_.clear();
}

// --- buffers ---

TRecordBuffer TMemoryDataSet::AllocRecordBuffer() {
  return new char[static_cast<size_t>(recordSize_ + CalcFieldsSize()) + kRecInfoSize]();
}

void TMemoryDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

Integer TMemoryDataSet::BufferId(TRecordBuffer buffer) const {
  Integer id;
  std::memcpy(&id, buffer + recordSize_ + CalcFieldsSize(), sizeof id);
  return id;
}

void TMemoryDataSet::SetBufferId(TRecordBuffer buffer, Integer id) const {
  std::memcpy(buffer + recordSize_ + CalcFieldsSize(), &id, sizeof id);
}

void TMemoryDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) const {
  std::memcpy(data, buffer + recordSize_ + CalcFieldsSize(), sizeof(Integer));
}

void TMemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  if (data) std::memcpy(buffer + recordSize_ + CalcFieldsSize(), data, sizeof(Integer));
}

TBookmarkFlag TMemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
  return static_cast<TBookmarkFlag>(buffer[recordSize_ + CalcFieldsSize() + sizeof(Integer)]);
}

void TMemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  buffer[recordSize_ + CalcFieldsSize() + sizeof(Integer)] = static_cast<char>(value);
}

void TMemoryDataSet::InternalInitRecord(TRecordBuffer buffer) {
  SmallZero(buffer, static_cast<size_t>(recordSize_));
  SetBufferId(buffer, 0);
  pendingBlobs_.clear();
}

void TMemoryDataSet::ClearCalcFields(TRecordBuffer buffer) {
  if (CalcFieldsSize() > 0) std::memset(buffer + recordSize_, 0, static_cast<size_t>(CalcFieldsSize()));
}

void TMemoryDataSet::LoadRecord(const Record& record, TRecordBuffer buffer) {
  SmallCopy(buffer, record.Data.data(), static_cast<size_t>(recordSize_));
  SetBufferId(buffer, record.Id);
  SetBookmarkFlag(buffer, bfCurrent);
}

void TMemoryDataSet::StoreRecord(Record& record, TRecordBuffer buffer) {
  record.Data.assign(buffer, buffer + recordSize_);
  // A record gets its BLOB slots with its first BLOB: most records have none to keep.
  if (pendingBlobs_.empty()) return;
  record.Blobs.resize(offsets_.size());
  for (auto& [index, bytes] : pendingBlobs_) record.Blobs[static_cast<size_t>(index)] = bytes;
}

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) {
  const Integer count = static_cast<Integer>(view_.size());
  switch (getMode) {
    case gmNext:
      if (cursor_ >= count - 1) {
        cursor_ = count;
        return grEOF;
      }
      ++cursor_;
      break;
    case gmPrior:
      if (cursor_ <= 0) {
        cursor_ = -1;
        return grBOF;
      }
      --cursor_;
      break;
    case gmCurrent:
      if (cursor_ < 0 || cursor_ >= count) {
        if (doCheck) DatabaseError(dbtext::RecordNotFound, this);
        return grError;
      }
      break;
  }
  LoadRecord(*view_[static_cast<size_t>(cursor_)], buffer);
  ClearCalcFields(buffer);
  GetCalcFields(buffer);
  return grOK;
}

bool TMemoryDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  if (cursor_ < 0 || cursor_ >= static_cast<Integer>(view_.size())) return false;
  LoadRecord(*view_[static_cast<size_t>(cursor_)], buffer);
  return true;
}

// --- positions and bookmarks ---

TMemoryDataSet::Record* TMemoryDataSet::FindRecordById(Integer id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

Integer TMemoryDataSet::ViewIndexOf(Integer id) const {
  if (!viewIndexValid_) {
    viewIndex_.clear();
    viewIndex_.reserve(view_.size());
    for (size_t i = 0; i < view_.size(); ++i) viewIndex_[view_[i]->Id] = static_cast<Integer>(i);
    viewIndexValid_ = true;
  }
  auto it = viewIndex_.find(id);
  return it == viewIndex_.end() ? -1 : it->second;
}

void TMemoryDataSet::InternalGotoBookmark(const void* bookmark) {
  Integer id;
  std::memcpy(&id, bookmark, sizeof id);
  Integer index = ViewIndexOf(id);
  if (index < 0) DatabaseError(dbtext::RecordNotFound, this);
  cursor_ = index;
}

void TMemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  Integer index = ViewIndexOf(BufferId(buffer));
  // A record that left the view (deleted, filtered out) puts the cursor where it was.
  if (index >= 0) cursor_ = index;
}

bool TMemoryDataSet::BookmarkValid(TBookmark bookmark) {
  if (!bookmark || !open_) return false;
  Integer id;
  std::memcpy(&id, bookmark, sizeof id);
  return ViewIndexOf(id) >= 0;
}

Integer TMemoryDataSet::CompareBookmarks(TBookmark b1, TBookmark b2) {
  if (!b1 || !b2) return b1 == b2 ? 0 : (b1 ? -1 : 1);
  Integer id1, id2;
  std::memcpy(&id1, b1, sizeof id1);
  std::memcpy(&id2, b2, sizeof id2);
  Integer p1 = ViewIndexOf(id1), p2 = ViewIndexOf(id2);
  return p1 < p2 ? -1 : p1 > p2 ? 1 : 0;
}

Integer TMemoryDataSet::GetRecordCount() const { return open_ ? static_cast<Integer>(view_.size()) : 0; }

Integer TMemoryDataSet::GetRecNo() const {
  if (!GetActive() || State() == dsInsert || IsEmpty()) return -1;
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  Integer index = ViewIndexOf(BufferId(buffer));
  return index < 0 ? -1 : index + 1;
}

void TMemoryDataSet::SetRecNo(Integer value) {
  CheckBrowseMode();
  if (value < 1 || value > static_cast<Integer>(view_.size()) || value == GetRecNo()) return;
  DoBeforeScroll();
  cursor_ = value - 1;
  Resync(rmCenter);
  DoAfterScroll();
}

// --- the view: filters and master ---

void TMemoryDataSet::RebuildView() {
  if (compare_) {
    std::vector<std::pair<std::vector<Variant>, std::unique_ptr<Record>>> keyed;
    keyed.reserve(records_.size());
    for (auto& record : records_) keyed.emplace_back(ValuesOf(*record), std::move(record));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return compare_(a.first, b.first) < 0; });
    for (size_t i = 0; i < keyed.size(); ++i) records_[i] = std::move(keyed[i].second);
  }
  view_.clear();
  viewIndexValid_ = false;
  if (!open_) return;
  view_.reserve(records_.size());
  for (auto& record : records_)
    if (Accepts(*record)) view_.push_back(record.get());
}

bool TMemoryDataSet::Accepts(const Record& record) {
  if (!MatchesMaster(record)) return false;
  if (!GetFiltered()) return true;
  if (!conditions_.empty() && !MatchesFilterText(record)) return false;
  if (!GetOnFilterRecord()) return true;
  bool accept = true;
  TDataSetState saved = EnterScratch(record);
  try {
    GetOnFilterRecord()(this, accept);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return accept;
}

TDataSetState TMemoryDataSet::EnterScratch(const Record& record) {
  LoadRecord(record, scratch_.data());
  ClearCalcFields(scratch_.data());
  filterBuffer_ = scratch_.data();
  GetCalcFields(scratch_.data());
  return SetTempState(dsFilter);
}

std::vector<Variant> TMemoryDataSet::ValuesOf(const Record& record) {
  std::vector<Variant> values;
  TDataSetState saved = EnterScratch(record);
  for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
    TField* field = Fields()->FieldByNumber(i + 1);
    values.push_back(field && !field->IsBlob() ? field->GetValue() : Variant());
  }
  RestoreState(saved);
  return values;
}

bool TMemoryDataSet::MatchesMaster(const Record& record) {
  const std::vector<TField*>& master = masterLink_.Fields();
  if (!masterLink_.Active() || master.empty()) return true;
  std::vector<TField*> detail = GetFieldList(DetailFields);
  Variant keys = master.size() == 1 ? master[0]->GetValue() : Variant();
  if (master.size() > 1) {
    keys = VarArrayCreate(0, static_cast<Integer>(master.size()) - 1, varVariant);
    for (size_t i = 0; i < master.size(); ++i) keys.PutElement(static_cast<Integer>(i), master[i]->GetValue());
  }
  return MatchesKeys(record, detail, keys, 0);
}

void TMemoryDataSet::MasterChanged() {
  if (!GetActive()) return;
  CheckBrowseMode();
  RebuildView();
  First();
}

void TMemoryDataSet::MasterDisabled() { MasterChanged(); }

void TMemoryDataSet::DoOnNewRecord() {
  // A new detail record starts with its master's key values.
  if (masterLink_.Active() && !masterLink_.Fields().empty()) {
    std::vector<TField*> detail = GetFieldList(DetailFields);
    for (size_t i = 0; i < detail.size() && i < masterLink_.Fields().size(); ++i)
      detail[i]->SetValue(masterLink_.Fields()[i]->GetValue());
  }
  TDataSet::DoOnNewRecord();
}

void TMemoryDataSet::SetFiltered(bool value) {
  if (!GetActive()) return TDataSet::SetFiltered(value);
  CheckBrowseMode();
  if (value == GetFiltered()) return;
  TDataSet::SetFiltered(value);
  RebuildView();
  First();
}

void TMemoryDataSet::SetFilterOptions(TFilterOptions value) {
  if (GetActive()) CheckBrowseMode();
  TDataSet::SetFilterOptions(value);
  if (GetActive() && GetFiltered()) {
    RebuildView();
    First();
  }
}

void TMemoryDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) {
  if (GetActive()) CheckBrowseMode();
  TDataSet::SetOnFilterRecord(value);
  if (GetActive() && GetFiltered()) {
    RebuildView();
    First();
  }
}

void TMemoryDataSet::SetFilterText(const AnsiString& value) {
  if (GetActive()) CheckBrowseMode();
  std::vector<Condition> parsed;
  // Terms are split at " and " outside quotes.
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < value.size() && value[i] == ' ') ++i;
  };
  while (true) {
    skipBlanks();
    if (i >= value.size()) break;
    Condition term;
    while (i < value.size() && value[i] != ' ' && value[i] != '=' && value[i] != '<' && value[i] != '>')
      term.Field += value[i++];
    skipBlanks();
    while (i < value.size() && (value[i] == '=' || value[i] == '<' || value[i] == '>')) term.Op += value[i++];
    skipBlanks();
    if (term.Field.empty() || term.Op.empty() || i >= value.size())
      DatabaseErrorFmt("Invalid filter '%s'", {value}, this);
    if (value[i] == '\'') {
      const char* p = value.c_str() + i;
      term.Value = AnsiExtractQuotedStr(p, '\'');
      i = static_cast<size_t>(p - value.c_str());
    } else {
      AnsiString number;
      while (i < value.size() && value[i] != ' ') number += value[i++];
      Extended parsed = 0;
      if (!TryStrToFloat(number, parsed)) DatabaseErrorFmt("Invalid filter '%s'", {value}, this);
      term.Value = static_cast<double>(parsed);
    }
    parsed.push_back(std::move(term));
    skipBlanks();
    if (i >= value.size()) break;
    if (value.size() - i < 4 || !SameText(value.substr(i, 4), "and ")) DatabaseErrorFmt("Invalid filter '%s'", {value}, this);
    i += 4;
  }
  conditions_ = std::move(parsed);
  TDataSet::SetFilterText(value);
  if (GetActive() && GetFiltered()) {
    RebuildView();
    First();
  }
}

bool TMemoryDataSet::MatchesFilterText(const Record& record) {
  TDataSetState saved = EnterScratch(record);
  bool all = true;
  try {
    for (const Condition& term : conditions_) {
      Variant value = FieldByName(term.Field)->GetValue();
      Integer order;
      if (VarIsNull(value)) {
        all = false;
        break;
      }
      if (IsTextValue(term.Value)) {
        AnsiString want = term.Value.AsString();
        AnsiString have = value.AsString();
        bool caseless = GetFilterOptions() & foCaseInsensitive;
        if (!(GetFilterOptions() & foNoPartialCompare) && !want.empty() && want.back() == '*') {
          want.pop_back();
          have = have.substr(0, std::min(have.size(), want.size()));
        }
        order = caseless ? AnsiCompareText(have, want) : AnsiCompareStr(have, want);
      } else {
        TVariantRelationship r = VarCompareValue(value, term.Value);
        order = r == vrLessThan ? -1 : r == vrGreaterThan ? 1 : r == vrEqual ? 0 : 2;
      }
      bool ok = term.Op == "="    ? order == 0
                : term.Op == "<>" ? order != 0
                : term.Op == "<"  ? order == -1
                : term.Op == ">"  ? order == 1
                : term.Op == "<=" ? order == -1 || order == 0
                : term.Op == ">=" ? order == 1 || order == 0
                                  : false;
      if (!ok) {
        all = false;
        break;
      }
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return all;
}

bool TMemoryDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  UpdateCursorPos();
  CursorPosChanged();
  const Integer count = static_cast<Integer>(view_.size());
  Integer start = restart ? (goForward ? 0 : count - 1) : cursor_ + (goForward ? 1 : -1);
  // Without Filtered set, the filter still chooses what the search finds.
  bool saved = GetFiltered();
  TDataSet::SetFiltered(true);
  Integer found = -1;
  try {
    for (Integer i = start; i >= 0 && i < count; i += goForward ? 1 : -1)
      if (Accepts(*view_[static_cast<size_t>(i)])) {
        found = i;
        break;
      }
  } catch (...) {
    TDataSet::SetFiltered(saved);
    throw;
  }
  TDataSet::SetFiltered(saved);
  if (found < 0) return false;
  cursor_ = found;
  Resync(rmExact | rmCenter);
  SetFound(true);
  DoAfterScroll();
  return true;
}

// --- field data ---

TRecordBuffer TMemoryDataSet::StateBuffer() const {
  switch (State()) {
    case dsBrowse:
    case dsBlockRead:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      return ActiveBuffer();
    case dsCalcFields:
    case dsInternalCalc:
      return CalcBuffer();
    case dsFilter:
      return filterBuffer_;
    case dsOldValue:
      if (!oldValues_.empty()) return const_cast<char*>(oldValues_.data());
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsCurValue: {
      if (IsEmpty()) return nullptr;
      Record* record = FindRecordById(BufferId(ActiveBuffer()));
      if (!record) return nullptr;
      auto* self = const_cast<TMemoryDataSet*>(this);
      std::memcpy(self->scratch_.data(), record->Data.data(), static_cast<size_t>(recordSize_));
      return self->scratch_.data();
    }
    default:
      return nullptr;
  }
}

bool TMemoryDataSet::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = StateBuffer();
  if (!record) return false;
  const char* slot;
  Integer size;
  if (field->IsCalculated()) {
    slot = record + recordSize_ + field->GetOffset();
    size = field->GetDataSize();
  } else {
    Integer index = DefIndex(field);
    if (index < 0 || index >= static_cast<Integer>(offsets_.size())) return false;
    slot = record + offsets_[static_cast<size_t>(index)];
    size = sizes_[static_cast<size_t>(index)];
  }
  if (slot[0] == 0) return false;
  if (buffer && size > 0) SmallCopy(buffer, slot + 1, static_cast<size_t>(size));
  return true;
}

void TMemoryDataSet::SetFieldData(TField* field, const void* buffer) {
  CheckFieldWrite(field, buffer);
  TRecordBuffer record = StateBuffer();
  if (!record) DatabaseError(dbtext::NotEditing, this);
  char* slot;
  Integer size;
  if (field->IsCalculated()) {
    slot = record + recordSize_ + field->GetOffset();
    size = field->GetDataSize();
  } else {
    Integer index = DefIndex(field);
    slot = record + offsets_[static_cast<size_t>(index)];
    size = sizes_[static_cast<size_t>(index)];
    if (field->IsBlob()) {
      // Clearing a BLOB empties its pending bytes.
      if (!buffer) pendingBlobs_[index].clear();
    }
  }
  slot[0] = buffer ? 1 : 0;
  if (size > 0) {
    if (buffer) SmallCopy(slot + 1, buffer, static_cast<size_t>(size));
    else std::memset(slot + 1, 0, static_cast<size_t>(size));
  }
  FieldWritten(field);
}

std::unique_ptr<TStream> TMemoryDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  CheckActive();
  Integer index = DefIndex(field);
  if (index < 0 || !field->IsBlob()) DatabaseErrorFmt(dbtext::FieldAccessError, {field->GetDisplayName(), "Blob"}, this);
  bool writing = mode != bmRead;
  if (writing && State() != dsEdit && State() != dsInsert) DatabaseError(dbtext::NotEditing, this);
  auto stream = std::make_unique<MemoryBlobStream>(this, field, writing);
  if (mode == bmWrite) return stream;
  AnsiString bytes;
  auto pending = pendingBlobs_.find(index);
  if ((State() == dsEdit || State() == dsInsert) && pending != pendingBlobs_.end()) {
    bytes = pending->second;
  } else if (TRecordBuffer record = StateBuffer()) {
    if (Record* stored = FindRecordById(BufferId(record)))
      if (static_cast<size_t>(index) < stored->Blobs.size()) bytes = stored->Blobs[static_cast<size_t>(index)];
  }
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// --- editing ---

void TMemoryDataSet::InternalInsert() { oldValues_.clear(); }

void TMemoryDataSet::InternalEdit() {
  pendingBlobs_.clear();
  oldValues_.assign(ActiveBuffer(), ActiveBuffer() + recordSize_ + CalcFieldsSize() + kRecInfoSize);
}

void TMemoryDataSet::InternalCancel() {
  oldValues_.clear();
  pendingBlobs_.clear();
}

void TMemoryDataSet::PutRecord(std::unique_ptr<Record> record, Integer beforeId) {
  Record* added = record.get();
  byId_[added->Id] = added;
  if (beforeId == 0 && !compare_) {
    // Appending in insertion order extends the view without rebuilding it.
    records_.push_back(std::move(record));
    if (Accepts(*added)) {
      view_.push_back(added);
      if (viewIndexValid_) viewIndex_[added->Id] = static_cast<Integer>(view_.size()) - 1;
      cursor_ = static_cast<Integer>(view_.size()) - 1;
    } else {
      cursor_ = std::min(cursor_, static_cast<Integer>(view_.size()) - 1);
    }
    return;
  }
  auto at = records_.end();
  if (beforeId != 0)
    at = std::find_if(records_.begin(), records_.end(), [&](const auto& r) { return r->Id == beforeId; });
  records_.insert(at, std::move(record));
  RebuildView();
  Integer index = ViewIndexOf(added->Id);
  // A record the view does not show leaves the cursor on its neighbour.
  cursor_ = index >= 0 ? index : std::min(cursor_, static_cast<Integer>(view_.size()) - 1);
}

void TMemoryDataSet::InternalPost() {
  TDataSet::InternalPost();
  if (ReadOnly) DatabaseError(dbtext::DataSetReadOnly, this);
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == dsEdit) {
    Record* record = FindRecordById(BufferId(buffer));
    if (!record) DatabaseError(dbtext::RecordNotFound, this);
    std::vector<AnsiString> blobs = record->Blobs;
    StoreRecord(*record, buffer);
    Integer id = record->Id;
    RebuildView();
    Integer index = ViewIndexOf(id);
    if (index >= 0) cursor_ = index;
  } else {
    auto record = std::make_unique<Record>();
    record->Id = nextId_++;
    StoreRecord(*record, buffer);
    Integer before = GetBookmarkFlag(buffer) == bfEOF ? 0 : BufferId(buffer);
    PutRecord(std::move(record), before);
  }
  oldValues_.clear();
  pendingBlobs_.clear();
}

void TMemoryDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  if (ReadOnly) DatabaseError(dbtext::DataSetReadOnly, this);
  Integer before = 0;
  if (!append && cursor_ >= 0 && cursor_ < static_cast<Integer>(view_.size())) before = view_[static_cast<size_t>(cursor_)]->Id;
  auto record = std::make_unique<Record>();
  record->Id = nextId_++;
  StoreRecord(*record, buffer);
  pendingBlobs_.clear();
  PutRecord(std::move(record), before);
}

void TMemoryDataSet::InternalDelete() {
  if (ReadOnly) DatabaseError(dbtext::DataSetReadOnly, this);
  Integer id = BufferId(ActiveBuffer());
  byId_.erase(id);
  std::erase_if(records_, [&](const auto& r) { return r->Id == id; });
  Integer at = cursor_;
  RebuildView();
  cursor_ = std::min(at, static_cast<Integer>(view_.size()) - 1);
}

// --- searching ---

bool TMemoryDataSet::MatchesKeys(const Record& record, const std::vector<TField*>& fields, const Variant& keyValues,
                                 TLocateOptions options) {
  TDataSetState saved = EnterScratch(record);
  bool all = true;
  try {
    for (size_t i = 0; i < fields.size() && all; ++i) {
      const Variant& key = fields.size() == 1 && !VarIsArray(keyValues)
                               ? keyValues
                               : keyValues[VarArrayLowBound(keyValues, 1) + static_cast<Integer>(i)];
      Variant value = fields[i]->GetValue();
      if (VarIsNull(key) || VarIsNull(value)) {
        all = VarIsNull(key) && VarIsNull(value);
      } else if (IsTextValue(key) || IsTextValue(value)) {
        AnsiString have = VarToStr(value);
        AnsiString want = VarToStr(key);
        if (options & loPartialKey) have = have.substr(0, std::min(have.size(), want.size()));
        all = (options & loCaseInsensitive) ? AnsiCompareText(have, want) == 0 : have == want;
      } else {
        all = VarCompareValue(value, key) == vrEqual;
      }
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return all;
}

Integer TMemoryDataSet::FindMatch(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckActive();
  std::vector<TField*> fields = GetFieldList(keyFields);
  for (size_t i = 0; i < view_.size(); ++i)
    if (MatchesKeys(*view_[i], fields, keyValues, options)) return static_cast<Integer>(i);
  return -1;
}

bool TMemoryDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  Integer index = FindMatch(keyFields, keyValues, options);
  if (index < 0) return false;
  DoBeforeScroll();
  cursor_ = index;
  Resync(rmExact | rmCenter);
  DoAfterScroll();
  return true;
}

Variant TMemoryDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) {
  Integer index = FindMatch(keyFields, keyValues, 0);
  if (index < 0) return Null();
  std::vector<TField*> results = GetFieldList(resultFields);
  TDataSetState saved = EnterScratch(*view_[static_cast<size_t>(index)]);
  Variant value;
  try {
    if (results.size() == 1) {
      value = results[0]->GetValue();
    } else {
      value = VarArrayCreate(0, static_cast<Integer>(results.size()) - 1, varVariant);
      for (size_t i = 0; i < results.size(); ++i) value.PutElement(static_cast<Integer>(i), results[i]->GetValue());
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return value;
}

#include "grid/editors/data_lists.h"

#include <utility>

#include "grid/editors/grid_platform.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/exceptions.h"

void TDataLinkEh::DataEvent(TDataEvent event, std::intptr_t info) {
  TDataLink::DataEvent(event, info);
  if (OnDataEvent) OnDataEvent(event, info);
}

// ---------------------------------------------------------------------------------------
// TDatasetFieldValueListEh

TDatasetFieldValueListEh::TDatasetFieldValueListEh()
    : values_(std::make_unique<TStringList>()), dataLink_(std::make_unique<TDataLinkEh>()) {
  values_->SetSorted(true);
  values_->SetDuplicates(dupIgnore);
  dataLink_->OnDataEvent = [this](TDataEvent event, std::intptr_t info) { DataEvent(event, info); };
}

TDatasetFieldValueListEh::~TDatasetFieldValueListEh() { dataLink_.reset(); }

void TDatasetFieldValueListEh::SetFieldName(const AnsiString& value) {
  if (value == fieldName_) return;
  fieldName_ = value;
  outdated_ = true;
}

void TDatasetFieldValueListEh::SetDataSource(TDataSource* value) {
  if (value == dataLink_->GetDataSource()) return;
  dataLink_->SetDataSource(value);
  outdated_ = true;
}

void TDatasetFieldValueListEh::DataEvent(TDataEvent event, std::intptr_t) {
  if (event == deDataSetChange || event == dePropertyChange || event == deFieldListChange) outdated_ = true;
}

TStrings* TDatasetFieldValueListEh::GetValues() {
  if (outdated_) Rebuild();
  return values_.get();
}

void TDatasetFieldValueListEh::Rebuild() {
  TDataSet* data = dataLink_->Active() ? dataLink_->GetDataSet() : nullptr;
  // Moving off a record being edited would post it (or raise); the list waits instead.
  if (data != nullptr && (data->State() == dsEdit || data->State() == dsInsert)) return;
  values_->Clear();
  TField* field = data != nullptr ? data->FindField(fieldName_) : nullptr;
  if (field == nullptr) return;
  // Left after the last record, the user's next Edit or Delete would act on the last
  // record instead of the one chosen before the values were read: the walk ends where it
  // started.
  const TBookmarkStr current = data->BookmarkAvailable() ? data->GetBookmarkStr() : TBookmarkStr();
  data->DisableControls();
  try {
    for (data->First(); !data->Eof(); data->Next()) values_->Add(field->GetAsString());
    if (!current.empty()) data->SetBookmarkStr(current);
  } catch (...) {
    data->EnableControls();
    throw;
  }
  data->EnableControls();
  outdated_ = false;
}

// ---------------------------------------------------------------------------------------
// TBMListEh

TBMListEh::TBMListEh() : list_(std::make_unique<TStringList>()) {
  list_->OnChange = [this](TObject*) { StringsChanged(); };
}

// A base destructor cannot reach a descendant's ClearBookmarks and ListChanged: by now the
// descendant part is gone, and the grid's overrides would report a selection change to a
// grid that is itself being destroyed. A descendant that must hear of the end clears the
// list in its own destructor.
TBMListEh::~TBMListEh() {
  list_->OnChange = nullptr;
  list_->Clear();
}

void TBMListEh::StringsChanged() {
  cacheKey_.clear();
  cacheIndex_ = -1;
}

Integer TBMListEh::CompareBookmarks(const TBookmarkStr& a, const TBookmarkStr& b) {
  return DataSetCompareBookmarks(GetDataSet(), a, b);
}

bool TBMListEh::FindBookmark(const TBookmarkStr& bookmark, Integer& index) {
  if (cacheIndex_ >= 0 && bookmark == cacheKey_) {
    index = cacheIndex_;
    return cacheFound_;
  }
  bool found = false;
  Integer low = 0, high = Count() - 1;
  while (low <= high) {
    const Integer middle = (low + high) / 2;
    const Integer order = CompareBookmarks(list_->Strings(middle), bookmark);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (order == 0) {
        found = true;
        low = middle;
      }
    }
  }
  index = low;
  cacheKey_ = bookmark;
  cacheIndex_ = low;
  cacheFound_ = found;
  return found;
}

Integer TBMListEh::IndexOfBookmark(const TBookmarkStr& bookmark) {
  Integer index = 0;
  return FindBookmark(bookmark, index) ? index : -1;
}

void TBMListEh::RaiseListError(const AnsiString& message) { throw Exception(message); }

TBookmarkStr TBMListEh::GetCurrentBookmark() {
  if (!LinkIsActive) RaiseListError("Cannot perform this operation on a closed dataset");
  return GetDataSet()->GetBookmarkStr();
}

bool TBMListEh::IsCurrentRowSelected() {
  Integer index = 0;
  return FindBookmark(GetCurrentBookmark(), index);
}

void TBMListEh::SelectCurrentRow(bool value) {
  const TBookmarkStr current = GetCurrentBookmark();
  Integer index = 0;
  if (FindBookmark(current, index) == value) return;
  if (value) list_->Insert(index, current);
  else list_->Delete(index);
}

void TBMListEh::ClearBookmarks() {
  if (Count() == 0) return;
  list_->Clear();
  ListChanged();
  Invalidate();
}

void TBMListEh::LinkActiveChanged(bool value) {
  ClearBookmarks();
  ListChanged();
  LinkIsActive = value;
}

void TBMListEh::DeleteRecords(const std::function<void()>& deleted) {
  TDataSet* data = GetDataSet();
  // Without a data set there is nothing to delete from; moving to a bookmark would
  // dereference none.
  if (data != nullptr && Count() > 0) {
    data->DisableControls();
    try {
      for (Integer i = Count() - 1; i >= 0; --i) {
        data->SetBookmarkStr(list_->Strings(i));
        data->Delete();
        list_->Delete(i);
        if (deleted) deleted();
      }
    } catch (...) {
      data->EnableControls();
      throw;
    }
    data->EnableControls();
  }
  ListChanged();
}

void TBMListEh::SortBookmarks(void* context, const TCompare& compare) {
  if (Count() < 2) return;
  TStrings* list = list_.get();
  std::function<void(Integer, Integer)> sort = [&](Integer low, Integer high) {
    while (low < high) {
      Integer i = low, j = high, pivot = (low + high) / 2;
      do {
        while (compare(list, context, i, pivot) < 0) ++i;
        while (compare(list, context, j, pivot) > 0) --j;
        if (i <= j) {
          if (i != j) {
            const AnsiString a = list->Strings(i);
            list->SetStrings(i, list->Strings(j));
            list->SetStrings(j, a);
            if (pivot == i) pivot = j;
            else if (pivot == j) pivot = i;
          }
          ++i;
          --j;
        }
      } while (i <= j);
      if (low < j) sort(low, j);
      low = i;
    }
  };
  sort(0, Count() - 1);
}

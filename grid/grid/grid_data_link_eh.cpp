#include "grid/grid/grid_data_link_eh.h"

#include <algorithm>

#include "grid/grid/db_grid_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/data/fields.h"

namespace {

// The map's hard limit. The message says 256, as users have always read it.
constexpr Integer kMaxMapCount = 0x0FFFFFFF;

// Clears a flag on every way out.
class FlagGuard {
 public:
  FlagGuard(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagGuard() { flag_ = saved_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

TGridDataLinkEh::TGridDataLinkEh(TCustomDBGridEh* grid) : grid_(grid) {}

TGridDataLinkEh::~TGridDataLinkEh() { ClearFieldMap(); }

bool TGridDataLinkEh::MapField(const AnsiString& fieldName) {
  if (mapCount_ >= kMaxMapCount) RaiseGridError("Grid requested to display more than 256 columns");
  TDataSet* dataSet = GetDataSet();
  TField* field = sparse_ ? dataSet->FindField(fieldName) : dataSet->FieldByName(fieldName);
  if (MapCapacity() == mapCount_) {
    Integer size = map_.empty() ? 8 : MapCapacity() * 2;
    if (mapCount_ >= size) size = mapCount_ + 1;
    map_.resize(static_cast<size_t>(std::min(size, kMaxMapCount)));
  }
  Integer index = -1;
  if (field != nullptr) {
    index = field->GetIndex();
    field->FreeNotification(grid_);
  }
  map_[static_cast<size_t>(mapCount_)] = index;
  ++mapCount_;
  return true;
}

void TGridDataLinkEh::ClearFieldMap() {
  map_.clear();
  map_.shrink_to_fit();
  mapCount_ = 0;
}

TField* TGridDataLinkEh::FieldAt(Integer i) const {
  if (i < 0 || i >= mapCount_) return nullptr;
  Integer index = map_[static_cast<size_t>(i)];
  TDataSet* dataSet = GetDataSet();
  // A map not yet rebuilt after the data set lost fields may hold indexes past its field list.
  if (index < 0 || dataSet == nullptr || index >= dataSet->FieldCount()) return nullptr;
  return dataSet->Fields()->Fields(index);
}

bool TGridDataLinkEh::UsesDefaultFields() const {
  TDataSet* dataSet = GetDataSet();
  if (dataSet == nullptr) return true;
  if (!dataSet->DefaultFields()) return false;
  if (sparse_)
    for (Integer i = 0; i < mapCount_; ++i)
      if (map_[static_cast<size_t>(i)] < 0) return false;
  return true;
}

void TGridDataLinkEh::RevertCell() {
  if (modified_) {
    RecordChanged(nullptr);
  } else if (TDataSet* dataSet = GetDataSet()) {
    dataSet->Cancel();
  }
}

void TGridDataLinkEh::RememberBookmark() {
  if (Active()) lastBookmark_ = GetDataSet()->GetBookmarkStr();
}

void TGridDataLinkEh::DataEvent(TDataEvent event, std::intptr_t info) {
  // A copy's promises hold a snapshot of the copied cells, which the data set's moves and
  // changes leave alone; its titles and column widths may come from fields that a close
  // takes away, so they are kept before that.
  if (event == deDataSetClosing) grid_->KeepClipboardPromises();
  TDataLink::DataEvent(event, info);
  if (event == deDisabledStateChange) {
    TDBGridColumnsEh* columns = grid_->GetColumns();
    columns->DropFieldCaches();
    // Default columns are kept over a rebuild only while they hold one of the mapped fields:
    // once the controls are back they find their fields again by name, so the next layout
    // does not make them afresh and lose what was set on them (Visible, width, ...).
    TDataSet* dataSet = GetDataSet();
    if (!columns->IsPersistent() && Active() && dataSet != nullptr && !dataSet->ControlsDisabled())
      for (Integer i = 0; i < columns->Count(); ++i) columns->Items(i)->GetField();
  }
}

void TGridDataLinkEh::ActiveChanged() {
  grid_->LinkActiveChanged(Active());
  modified_ = false;
  RememberBookmark();
}

void TGridDataLinkEh::DataSetChanged() {
  grid_->GetSumList()->RecalculateIfFilterChanged();
  grid_->ReactToDataChange();
  modified_ = false;
  RememberBookmark();
}

void TGridDataLinkEh::DataSetScrolled(Integer distance) {
  grid_->RecordsScrolled(distance);
  RememberBookmark();
}

void TGridDataLinkEh::EditingChanged() { grid_->EditingStateChanged(); }

void TGridDataLinkEh::FocusControl(TField** field) {
  if (field == nullptr || *field == nullptr) return;
  grid_->MoveToFieldColumn(*field);
  if (grid_->GetSelectedField() == *field && grid_->TryFocus()) {
    *field = nullptr;
    grid_->SetEditorMode(true);
  }
}

void TGridDataLinkEh::LayoutChanged() {
  {
    FlagGuard guard(grid_->linkLayoutChange_, true);
    grid_->RequestLayout();
  }
  TDataLink::LayoutChanged();
}

void TGridDataLinkEh::RecordChanged(TField* field) {
  grid_->FieldChanged(field);
  modified_ = false;
}

void TGridDataLinkEh::UpdateData() {
  if (writingBack_) return;
  FlagGuard guard(writingBack_, true);
  if (modified_) grid_->PostEditorText();
  modified_ = false;
}

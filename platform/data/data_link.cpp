#include "platform/data/data_link.h"

#include <algorithm>

#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"

TDataLink::~TDataLink() {
  if (dataSource_) dataSource_->RemoveDataLink(this);
  dataSource_ = nullptr;
}

void TDataLink::SetDataSource(TDataSource* value) {
  if (value == dataSource_) return;
  if (dataSource_) dataSource_->RemoveDataLink(this);
  dataSource_ = value;
  if (dataSource_) dataSource_->AddDataLink(this);
  UpdateState();
}

TDataSet* TDataLink::GetDataSet() const { return dataSource_ ? dataSource_->GetDataSet() : nullptr; }

void TDataLink::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  UpdateState();
}

void TDataLink::SetBufferCount(Integer value) {
  if (value < 1) value = 1;
  if (bufferCount_ == value) return;
  bufferCount_ = value;
  TDataSet* dataSet = GetDataSet();
  if (active_) UpdateRange();
  if (dataSet) dataSet->UpdateBufferCount();
  if (active_) UpdateRange();
}

Integer TDataLink::GetActiveRecord() const {
  TDataSet* dataSet = GetDataSet();
  if (!dataSet || dataSource_->State() == dsSetKey) return 0;
  return dataSet->ActiveRecord() - firstRecord_;
}

void TDataLink::SetActiveRecord(Integer value) {
  TDataSet* dataSet = GetDataSet();
  if (!dataSet || dataSource_->State() == dsSetKey) return;
  dataSet->activeRecord_ = std::clamp(value + firstRecord_, 0, std::max(dataSet->recordCount_ - 1, 0));
}

Integer TDataLink::RecordCount() const {
  TDataSet* dataSet = GetDataSet();
  if (!dataSet || !active_) return 0;
  if (dataSource_->State() == dsSetKey) return 1;
  return std::min(std::max(dataSet->recordCount_ - firstRecord_, 0), bufferCount_);
}

bool TDataLink::Edit() {
  if (!readOnly_ && dataSource_) dataSource_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

Integer TDataLink::MoveBy(Integer distance) { return GetDataSet()->MoveBy(distance); }

void TDataLink::UpdateState() {
  SetActive(dataSource_ && dataSource_->State() != dsInactive);
  SetEditing(dataSource_ && !readOnly_ &&
             (dataSource_->State() == dsEdit || dataSource_->State() == dsInsert || dataSource_->State() == dsSetKey));
}

void TDataLink::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  if (value) UpdateRange();
  else firstRecord_ = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  EditingChanged();
}

void TDataLink::UpdateRange() {
  // The window keeps the active row in view and shows as many buffered rows as it can.
  TDataSet* dataSet = GetDataSet();
  Integer active = dataSet->activeRecord_;
  Integer low = std::max(active - bufferCount_ + 1, 0);
  Integer high = std::max(std::min(active, dataSet->bufferCount_ - bufferCount_), low);
  firstRecord_ = std::clamp(firstRecord_, low, high);
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) return UpdateState();
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      Integer count = 0;
      if (dataSource_->State() != dsSetKey) {
        Integer active = GetDataSet()->activeRecord_;
        Integer first = firstRecord_ + static_cast<Integer>(event == deDataSetScroll ? info : 0);
        Integer last = first + bufferCount_ - 1;
        if (active > last) count = active - last;
        else if (active < first) count = active - first;
        firstRecord_ = std::max(first + count, 0);
        if (event != deDataSetScroll) UpdateRange();
      }
      if (event == deDataSetChange) DataSetChanged();
      else if (event == deDataSetScroll) DataSetScrolled(count);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField**>(info));
      break;
    default:
      break;
  }
}

// --- TMasterDataLink ---

TMasterDataLink::TMasterDataLink(TDataSet* dataSet) : dataSet_(dataSet) { IsMasterLink = true; }

void TMasterDataLink::SetFieldNames(const AnsiString& value) {
  if (fieldNames_ == value) return;
  fieldNames_ = value;
  ActiveChanged();
}

void TMasterDataLink::ResolveFields() {
  fields_.clear();
  if (Active() && GetDataSet()) fields_ = GetDataSet()->GetFieldList(fieldNames_);
}

void TMasterDataLink::ActiveChanged() {
  fields_.clear();
  if (Active()) {
    try {
      ResolveFields();
    } catch (...) {
      fields_.clear();
      throw;
    }
  }
  if (dataSet_ && (dataSet_->ComponentState() & csDestroying)) return;
  if (Active() && !fields_.empty()) {
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (dataSet_ && dataSet_->GetActive()) dataSet_->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() { ActiveChanged(); }

void TMasterDataLink::RecordChanged(TField* field) {
  if (GetDataSource()->State() == dsSetKey || fields_.empty()) return;
  if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  if (OnMasterChange) OnMasterChange();
}

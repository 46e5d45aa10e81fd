#include "platform/data/data_source.h"

#include <algorithm>

#include "platform/data/data_link.h"
#include "platform/data/data_set.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  TellLinksOfLeaving();
  while (!links_.empty()) links_.back()->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == dataSet_) return;
  // A dataset whose masters lead back to this source cannot be its dataset.
  if (value && IsLinkedTo(value)) DatabaseError(dbtext::CircularDataLink, this);
  TellLinksOfLeaving();
  if (dataSet_) {
    dataSet_->RemoveDataSource(this);
    dataSet_->RemoveFreeNotification(this);
    // The links go inactive before they meet the new dataset, even when both browse: else
    // they would keep the old one's fields, buffer and position.
    dataSet_ = nullptr;
    UpdateState();
  }
  dataSet_ = value;
  if (dataSet_) {
    dataSet_->FreeNotification(this);
    dataSet_->AddDataSource(this);
  }
  UpdateState();
}

void TDataSource::TellLinksOfLeaving() {
  // A dataset going away (its own destructor has closed it by now) is no longer readable.
  if (state_ == dsInactive || dataSet_ == nullptr || (dataSet_->ComponentState() & csDestroying)) return;
  NotifyLinks(deDataSetClosing, 0);
}

void TDataSource::SetEnabled(bool value) {
  if (!value && enabled_) TellLinksOfLeaving();
  enabled_ = value;
  UpdateState();
}

void TDataSource::UpdateState() {
  // An opening dataset has no fields yet: links wake when it browses.
  const bool open = enabled_ && dataSet_ && dataSet_->State() != dsOpening;
  SetState(open ? dataSet_->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  NotifyLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::Edit() {
  if (AutoEdit && state_ == dsBrowse) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  for (Integer guard = 0; dataSet && guard < 1000; ++guard) {
    TDataSource* master = dataSet->GetDataSource();
    if (!master) break;
    if (master == this) return true;
    dataSet = master->GetDataSet();
  }
  return false;
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  std::erase(links_, link);
  if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info) {
  // Master links first, so that details have followed before controls repaint. A link may
  // leave while being told; the copy keeps the walk valid, the check skips departed ones.
  std::vector<TDataLink*> links = links_;
  for (bool masters : {true, false})
    for (TDataLink* link : links)
      if (link->IsMasterLink == masters && std::find(links_.begin(), links_.end(), link) != links_.end())
        link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) return UpdateState();
  if (state_ == dsInactive) return;
  NotifyLinks(event, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The data set is told it loses this source too: it may still be whole and go on using
  // its list of sources before it is gone.
  if (operation == opRemove && component == dataSet_) SetDataSet(nullptr);
}

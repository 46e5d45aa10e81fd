// TDataSource: the connection between a dataset and the data links of the controls that
// show it. It follows the dataset's state, passes every data event to its links (master
// links first, so details follow their masters before controls repaint) and offers
// OnDataChange, OnStateChange and OnUpdateData.
#pragma once

#include <functional>
#include <vector>

#include "platform/classes/component.h"
#include "platform/data/db_types.h"

class TDataLink;
class TDataSource;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TDataChangeEvent = std::function<void(TObject* sender, TField* field)>;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner);
  // Links lose their source; the dataset loses this source.
  ~TDataSource() override;

  TDataSet* GetDataSet() const { return dataSet_; }
  // Raises "Circular datalinks are not allowed" when value is a detail of a dataset that
  // this source feeds.
  void SetDataSet(TDataSet* value);
  // The dataset's state; dsInactive without a dataset, while disabled or while opening.
  TDataSetState State() const { return state_; }
  // Links edit through Edit() only when set.
  bool AutoEdit = true;
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Puts the dataset into edit mode when AutoEdit is set and it is browsing.
  void Edit();
  // Whether dataSet's chain of masters leads to this source.
  bool IsLinkedTo(TDataSet* dataSet) const;

  Integer DataLinkCount() const { return static_cast<Integer>(links_.size()); }
  TDataLink* DataLinks(Integer index) const { return links_[index]; }

  TDataChangeEvent OnDataChange;  // record, scroll, field or layout change
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;      // links are about to write their edits

  // From the dataset.
  void DataEvent(TDataEvent event, std::intptr_t info);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataLink;
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void NotifyLinks(TDataEvent event, std::intptr_t info);
  // Sends deDataSetClosing to the links while they still see an open dataset.
  void TellLinksOfLeaving();
  void SetState(TDataSetState value);
  void UpdateState();

  TDataSet* dataSet_ = nullptr;       // not owned; free-notification clears it
  std::vector<TDataLink*> links_;     // not owned; each removes itself
  TDataSetState state_ = dsInactive;
  bool enabled_ = true;
};

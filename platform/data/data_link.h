// TDataLink: a control's (or a detail dataset's) view of a data source. A link shows a
// window of BufferCount rows of the dataset's buffers, starting at a row it keeps in step
// as the dataset scrolls, and turns data events into overridable notifications.
//
// TDetailDataLink adds the detail dataset a link belongs to; TMasterDataLink, the master
// link of a detail dataset, names master fields and reports master changes.
#pragma once

#include <functional>
#include <vector>

#include "platform/data/db_types.h"

class TDataSource;

class TDataLink {
 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  // Leaves the data source.
  virtual ~TDataLink();

  TDataSource* GetDataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* value);
  TDataSet* GetDataSet() const;
  // The source is enabled and its dataset open.
  bool Active() const { return active_; }
  // The dataset is in dsEdit or dsInsert (and the link is active).
  bool Editing() const { return editing_; }
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);

  // Rows this link shows; the dataset keeps at least as many buffers.
  Integer GetBufferCount() const { return bufferCount_; }
  void SetBufferCount(Integer value);
  // The current row within this link's window (0 .. RecordCount - 1); setting selects
  // another buffered row as current.
  Integer GetActiveRecord() const;
  void SetActiveRecord(Integer value);
  // Rows of the window that hold records.
  Integer RecordCount() const;

  // Asks the source to edit (AutoEdit) unless read-only; returns Editing().
  bool Edit();
  // Writes the control's pending edit into the fields (UpdateData), once.
  void UpdateRecord();
  // Moves by distance rows (dataset MoveBy).
  Integer MoveBy(Integer distance);
  // From the data source.
  virtual void DataEvent(TDataEvent event, std::intptr_t info);

 protected:
  // Notifications for descendants; each does nothing here.
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField**) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

  // Set by TMasterDataLink so that sources tell master links first.
  bool IsMasterLink = false;

 private:
  friend class TDataSource;
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();

  TDataSource* dataSource_ = nullptr;  // not owned
  Integer firstRecord_ = 0;            // dataset buffer index of this link's first row
  Integer bufferCount_ = 1;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;              // inside UpdateRecord: field changes are our own
};

class TDetailDataLink : public TDataLink {
 public:
  // The dataset this link feeds (a detail); nullptr here.
  virtual TDataSet* GetDetailDataSet() const { return nullptr; }
};

class TMasterDataLink : public TDetailDataLink {
 public:
  // A master link of dataSet (the detail).
  explicit TMasterDataLink(TDataSet* dataSet);

  TDataSet* GetDetailDataSet() const override { return dataSet_; }
  // The master fields, ";"-separated; resolved while the link is active.
  AnsiString GetFieldNames() const { return fieldNames_; }
  void SetFieldNames(const AnsiString& value);
  const std::vector<TField*>& Fields() const { return fields_; }

  // The master moved to another record or one of the master fields changed.
  std::function<void()> OnMasterChange;
  // The master closed or lost its fields.
  std::function<void()> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;

 private:
  void ResolveFields();

  TDataSet* dataSet_;                // the detail; not owned
  AnsiString fieldNames_;
  std::vector<TField*> fields_;      // the master fields while active
};

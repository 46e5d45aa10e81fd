// TGridDataLinkEh: the link between one data grid and its data source. It forwards the data
// set's notifications to the grid, keeps the field map (for each grid data column position
// the index of its field in the data set's Fields, or -1), tracks whether the grid's cell
// editor changed the current cell and remembers the current record's bookmark.
#pragma once

#include <vector>

#include "platform/data/data_link.h"
#include "platform/data/db_types.h"

class TCustomDBGridEh;
class TField;

class TGridDataLinkEh : public TDataLink {
 public:
  // The grid owns the link and outlives it.
  explicit TGridDataLinkEh(TCustomDBGridEh* grid);
  ~TGridDataLinkEh() override;

  // Appends the named field (its index, or -1 when missing and the map is sparse). Raises
  // the grid error beyond 268,435,455 entries and, without the sparse flag, the data set's
  // error for a missing field; the map is unchanged then.
  bool MapField(const AnsiString& fieldName);
  void ClearFieldMap();
  // The field at map position i; nullptr outside the map or for a -1 entry.
  TField* FieldAt(Integer i) const;
  Integer FieldCount() const { return mapCount_; }
  Integer MapCapacity() const { return static_cast<Integer>(map_.size()); }
  bool GetSparseMap() const { return sparse_; }
  void SetSparseMap(bool value) { sparse_ = value; }
  // True without a data set; else the data set's DefaultFields, but False for a sparse map
  // holding a -1 entry.
  bool UsesDefaultFields() const;

  bool GetModified() const { return modified_; }
  void MarkModified() { modified_ = true; }
  // Reloads the editor from the field when the cell was modified; else cancels the edit.
  void RevertCell();
  // The current record's bookmark after the last activation, change or scroll.
  const TBookmarkStr& LastBookmark() const { return lastBookmark_; }

  // Runs the platform handling; the disabled-state change drops the columns' field caches.
  void DataEvent(TDataEvent event, std::intptr_t info) override;

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer distance) override;
  void EditingChanged() override;
  void FocusControl(TField** field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void RememberBookmark();

  TCustomDBGridEh* grid_;          // not owned
  std::vector<Integer> map_;       // field indexes; capacity = size
  Integer mapCount_ = 0;           // entries in use
  bool modified_ = false;          // the editor changed the current cell
  bool sparse_ = false;            // missing names map to -1
  bool writingBack_ = false;       // inside UpdateData
  TBookmarkStr lastBookmark_;
};

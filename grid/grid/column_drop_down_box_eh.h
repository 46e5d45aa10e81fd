// TColumnDropDownBoxEh: a column's DropDownBox, the settings of the data grid that drops
// down under the column's editor for a lookup field. AutoFitColWidths, ListSource,
// UseMultiTitle and the special row are kept here; Columns, ColumnDefValues, Options and
// SortLocal live in the column's drop-down grid, which reading them creates.
#pragma once

#include <memory>

#include "grid/grid/db_lookup_grids_eh.h"

class TColumnDropDownBoxEh : public TPersistent {
 public:
  // owner: the column that creates and frees the box; everything kept in the drop-down grid
  // is reached through the owner's IColumnDropDownBoxOwnerEh (nothing without it).
  explicit TColumnDropDownBoxEh(TPersistent* owner);
  ~TColumnDropDownBoxEh() override;

  bool GetAutoFitColWidths() const { return autoFitColWidths_; }
  void SetAutoFitColWidths(bool value) { autoFitColWidths_ = value; }
  bool GetUseMultiTitle() const { return useMultiTitle_; }
  void SetUseMultiTitle(bool value) { useMultiTitle_ = value; }
  TDataSource* GetListSource() const { return listSource_; }
  void SetListSource(TDataSource* value);
  TSpecRowEh* GetSpecRow() const { return specRow_.get(); }
  TDBGridColumnsEh* GetColumns();
  void SetColumns(TDBGridColumnsEh* value);
  // Written only while the drop-down grid's columns are user-defined.
  bool ColumnsStored() const;
  TColumnDefValuesEh* GetColumnDefValues();
  void SetColumnDefValues(TColumnDefValuesEh* value);
  TDBLookupGridEhOptions GetOptions() const;
  void SetOptions(TDBLookupGridEhOptions value);
  bool GetSortLocal();
  void SetSortLocal(bool value);
  // From another box: everything but the special row and SortLocal; the columns only when
  // the source's are user-defined (else the own ones are cleared).
  void Assign(TPersistent* source) override;

 protected:
  TPersistent* GetOwner() override;

 private:
  IColumnDropDownBoxOwnerEh* Owner() const { return dynamic_cast<IColumnDropDownBoxOwnerEh*>(owner_); }

  TPersistent* owner_;                 // not owned
  bool autoFitColWidths_ = true;
  bool useMultiTitle_ = false;
  TDataSource* listSource_ = nullptr;  // not owned; forgotten when it is freed
  std::unique_ptr<TSpecRowEh> specRow_;
  std::unique_ptr<TComponent> listSourceWatch_;  // hears of the list source being freed
};

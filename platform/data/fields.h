// TFields: a dataset's field objects in column order. The list does not own the fields
// (their owner component does); Clear frees them, as a dataset clearing its default fields.
#pragma once

#include <vector>

#include "platform/data/db_types.h"

class TField;
class TStrings;

class TFields {
 public:
  explicit TFields(TDataSet* dataSet) : dataSet_(dataSet) {}
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;
  ~TFields();

  TDataSet* DataSet() const { return dataSet_; }
  Integer Count() const { return static_cast<Integer>(list_.size()); }
  // REQUIRES 0 <= index < Count(), else EDatabaseError "Field index out of range".
  TField* Fields(Integer index) const;
  TField* operator[](Integer index) const { return Fields(index); }
  Integer IndexOf(const TField* field) const;

  // Adds field at the end. Raises "Duplicate field name '%s'" for a taken name and
  // "Field name missing" for an empty one (unless the field is being read from a layout).
  void Add(TField* field);
  void Remove(TField* field);  // without freeing; unknown fields are ignored
  // Moves a field of the list to index (clamped to the list); false when nothing moved.
  bool Move(TField* field, Integer index);
  // Frees every field, last first.
  void Clear();

  // The field with that name (without regard to ASCII case); nullptr when none.
  TField* FindField(const AnsiString& name) const;
  // Raises EDatabaseError "Field '%s' not found", naming the dataset, when none.
  TField* FieldByName(const AnsiString& name) const;
  // The field with that field number; nullptr when none.
  TField* FieldByNumber(Integer fieldNo) const;
  void GetFieldNames(TStrings* list) const;

  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

 private:
  TDataSet* dataSet_;           // the dataset these fields belong to; not owned
  std::vector<TField*> list_;   // in column order; not owned
};

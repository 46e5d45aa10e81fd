// TIndexDef and TIndexDefs: the indexes a dataset offers, by name and ";"-separated field
// list, and the search for an index over given fields.
#pragma once

#include "platform/classes/collection.h"
#include "platform/data/db_types.h"

// Options: a set of these flags.
enum TIndexOption : Byte {
  ixPrimary = 1 << 0,
  ixUnique = 1 << 1,
  ixDescending = 1 << 2,
  ixCaseInsensitive = 1 << 3,
  ixExpression = 1 << 4,
  ixNonMaintained = 1 << 5,
};
using TIndexOptions = Byte;

class TIndexDef : public TCollectionItem {
 public:
  explicit TIndexDef(TCollection* collection);

  AnsiString Name;           // the index's name
  AnsiString Fields;         // ";"-separated field names
  AnsiString DescFields;     // the fields ordered descending
  AnsiString CaseInsFields;  // the fields compared without regard to case
  AnsiString Expression;     // the key expression of an expression index
  AnsiString Source;         // where the index comes from (a table name)
  TIndexOptions Options = 0;
  Integer GroupingLevel = 0;

  void Assign(TPersistent* source) override;
  AnsiString GetDisplayName() override { return Name; }
};

class TIndexDefs : public TOwnedCollection {
 public:
  // Definitions of dataSet (may be nullptr).
  TIndexDefs(TPersistent* owner, TDataSet* dataSet);

  TDataSet* DataSet() const { return dataSet_; }
  TIndexDef* Items(Integer index) const { return static_cast<TIndexDef*>(TCollection::Items(index)); }
  TIndexDef* AddIndexDef() { return static_cast<TIndexDef*>(TCollection::Add()); }
  // A new definition. Raises EDatabaseError "Duplicate index name '%s'" for a taken
  // non-empty name (compared without regard to case).
  TIndexDef* Add(const AnsiString& name, const AnsiString& fields, TIndexOptions options);
  Integer IndexOf(const AnsiString& name) const;  // -1 when none
  // Raises EDatabaseError "Index '%s' not found" when none.
  TIndexDef* Find(const AnsiString& name) const;
  // The first ascending, non-expression index (case-insensitive when asked) whose fields
  // are exactly fields, else the first whose fields begin with them; nullptr when none.
  // Field lists compare without regard to case.
  TIndexDef* GetIndexForFields(const AnsiString& fields, bool caseInsensitive) const;
  // GetIndexForFields without case; raises EDatabaseError "No index for fields '%s'" when
  // none.
  TIndexDef* FindIndexForFields(const AnsiString& fields) const;

  bool GetUpdated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  // Between these the list is refilled from the dataset's own indexes, which changes no
  // definition of the user's: the dataset is not told.
  void BeginInternalUpdate() { ++internalUpdates_; }
  void EndInternalUpdate() { --internalUpdates_; }

 protected:
  // A change of the list is reported to the dataset (DefChanged), as for field definitions.
  void Update(TCollectionItem* item) override;

 private:
  TDataSet* dataSet_;      // not owned
  Integer internalUpdates_ = 0;
  bool updated_ = false;   // the list matches the dataset's indexes
};

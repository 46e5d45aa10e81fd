// TDBSumListProducer: footer totals (sum, average, count of a field) over every record
// of a data set, computed once by a full pass and then adjusted from the data set's
// edit, insert, post and delete events, which the producer takes over while calling the
// handlers that were there before. For data sets that cannot number their records it can
// keep a list of all bookmarks, giving record numbers and a record count.
//
// Totals use currency arithmetic: each value is rounded to four decimals (half to even)
// as it is added or taken away.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "grid/editors/data_lists.h"
#include "platform/classes/collection.h"
#include "platform/classes/string_list.h"
#include "platform/data/db_types.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"

class TComponent;
class TDataSet;
class TField;
class TDBSumListProducer;

enum TGroupOperation { goSum, goAvg, goCount };

class TDBSum : public TCollectionItem {
 public:
  explicit TDBSum(TCollection* collection);

  AnsiString GetFieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);
  TGroupOperation GetGroupOperation() const { return groupOperation_; }
  void SetGroupOperation(TGroupOperation value);
  // Copies GroupOperation, FieldName, OldValue and Total.
  void Assign(TPersistent* source) override;

  Currency OldValue;           // the record's contribution before the current edit or insert
  Integer NonNullCount = 0;    // averages: records with a value
  Currency AverageSum;         // averages: the running sum
  Variant OldVariant = Null(); // the field before the current edit (Null for an insert)
  Currency Total;              // what the footer shows

 private:
  AnsiString fieldName_;
  TGroupOperation groupOperation_ = goSum;
};

class TDBSumCollection : public TCollection {
 public:
  explicit TDBSumCollection(TDBSumListProducer* producer);
  TDBSum* Items(Integer index) const { return static_cast<TDBSum*>(TCollection::Items(index)); }
  TDBSum* Add() { return static_cast<TDBSum*>(TCollection::Add()); }
  // The first item of operation whose field name equals fieldName (locale, any case).
  TDBSum* FindSum(TGroupOperation operation, const AnsiString& fieldName) const;
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TDBSumListProducer* producer_;
};

// The bookmarks of every record in the producer's data set, in its order.
class TSLBookmarkListEh : public TBMListEh {
 public:
  explicit TSLBookmarkListEh(TDBSumListProducer* producer) : producer_(producer) {}

 protected:
  TDataSet* GetDataSet() override;

 private:
  TDBSumListProducer* producer_;
};

class TDBSumListProducer : public TPersistent {
 public:
  explicit TDBSumListProducer(TComponent* owner);
  // Stops producing (totals kept) and gives the data set its handlers back.
  ~TDBSumListProducer() override;

  bool GetActive() const { return active_; }
  void ChangeActive(bool value);
  TDataSet* GetDataSet() const { return dataSet_; }
  void ChangeDataSet(TDataSet* value);
  bool GetExternalRecalc() const { return externalRecalc_; }
  void ChangeExternalRecalc(bool value);
  bool GetVirtualRecords() const { return virtualRecords_; }
  void ChangeVirtualRecords(bool value);
  bool WorkWhileDesigning = false;
  bool EventsHooked() const { return eventsHooked_; }
  TDBSumCollection* SumCollection() const { return sums_.get(); }
  const TSLBookmarkListEh& RecordBookmarks() const { return bookmarks_; }

  void StartProducing(bool recalculate);
  void StopProducing(bool resetValues);
  void AfterOwnerLoaded();
  void SumItemsChanged();

  virtual Integer CurrentRecordNumber();
  virtual Integer FindRecordBookmark(const TBookmarkStr& bookmark);
  virtual void GoToRecordNumber(Integer value);
  virtual bool HasRecordNumbers();
  virtual Integer TotalRecordCount();
  virtual void ResetTotals();
  virtual void RecalculateAll();
  // Recalculates when the data set's filter is not the one the totals were made under: a
  // filter switched off refreshes the data set without moving it, and no scroll tells of it.
  void RecalculateIfFilterChanged();
  // How many times the totals were made again from the data set (a full pass or totals
  // kept across a reopen): a caller that changed the data set tells by it whether the
  // producer has already followed the change.
  Integer Recalculations() const { return recalculations_; }
  // Whether the totals are known to stand for the data set's records as they are now: the
  // data set names its records by a key (a live query of a table of this process), and
  // that key has not moved since the totals were made or last followed a change.
  bool TotalsCurrent();
  void Assign(TPersistent* source) override;

  TNotifyEvent OnAfterRecalcAll;
  TNotifyEvent OnRecalcAll;
  TNotifyEvent SumListChanged;

 protected:
  TPersistent* GetOwner() override;
  virtual void HandleAfterCancel(TDataSet* d);
  virtual void HandleAfterClose(TDataSet* d);
  virtual void HandleAfterEdit(TDataSet* d);
  virtual void HandleAfterInsert(TDataSet* d);
  virtual void HandleAfterOpen(TDataSet* d);
  virtual void HandleAfterPost(TDataSet* d);
  virtual void HandleAfterScroll(TDataSet* d);
  virtual void HandleBeforeDelete(TDataSet* d);
  virtual void HandleMasterAfterScroll(TDataSet* d);
  virtual void HookDataSetEvents();
  virtual void RestoreDataSetEvents();
  // Records the data set's handlers as replaced (or not) without touching them: a descendant
  // that leaves the handlers alone still lets the totals be computed.
  void MarkEventsHooked(bool value) { eventsHooked_ = value; }

 private:
  struct SavedEvents {
    TDataSetNotifyEvent afterCancel, afterClose, afterEdit, afterInsert, afterOpen, afterPost, afterScroll,
        beforeDelete, masterAfterScroll;
  };
  // Not while the owner loads, nor while it is designed unless WorkWhileDesigning.
  bool MayWork() const;
  bool KeepsBookmarks() const;
  // The field a sum totals; nullptr without a field name or when the data set has no such
  // field.
  TField* FieldOf(const TDBSum* sum) const;
  // Whether a sum takes part in the totals: a count without a field name, or a sum whose
  // field the data set has.
  bool Counted(const TDBSum* sum) const;
  void Changed();
  void FullPass();
  // The totals at the data set's close, with the data set's key for the records they
  // cover; an opening on the same records (only ordered otherwise) takes them back instead
  // of walking every record in its new order.
  struct KeptSum {
    TGroupOperation operation;
    AnsiString fieldName;
    Currency total, averageSum;
    Integer nonNullCount;
  };
  struct KeptTotals {
    AnsiString key;
    std::vector<KeptSum> sums;
  };
  void KeepTotalsAtClose();
  // The data set's key for the records the totals stand for, or empty once a change the
  // producer cannot follow exactly may have come between.
  AnsiString CurrentKey();
  AnsiString syncKey_;
  bool TakeKeptTotals();
  void InsertPendingBookmark();

  TComponent* owner_;                        // the grid; not owned
  bool active_ = true;
  TDataSet* dataSet_ = nullptr;
  TDataSet* masterSet_ = nullptr;            // found through "MasterSource" while hooked
  bool eventsHooked_ = false;                // the handlers count as replaced
  bool handlersTaken_ = false;               // saved_ holds the data set's own handlers
  bool externalRecalc_ = false;
  bool virtualRecords_ = false;
  bool filtered_ = false;                    // the data set's Filtered at the last recalculation
  AnsiString filter_;                        // its Filter then
  Integer lastRecordIndex_ = -1;             // where the last bookmark search stopped
  bool changing_ = false;                    // a full pass is running
  Integer recalculations_ = 0;               // RecalculateAll runs that made the totals
  bool insertPending_ = false;               // an inserted record had no bookmark yet
  std::unique_ptr<TDBSumCollection> sums_;
  TSLBookmarkListEh bookmarks_{this};
  SavedEvents saved_;
  std::unique_ptr<KeptTotals> kept_;
};

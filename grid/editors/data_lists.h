// Data-side helpers of the editors and the grid: a data link that forwards every data-set
// event to a callback (TDataLinkEh); the distinct values of one field, rebuilt only after
// the data set changed (TDatasetFieldValueListEh); and a list of bookmarks kept in the data
// set's order with a one-entry search cache (TBMListEh), the base of the grid's selected
// rows and of the footer sums' record list.
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/string_list.h"
#include "platform/data/data_link.h"

class TDataSet;

class TDataLinkEh : public TDataLink {
 public:
  void DataEvent(TDataEvent event, std::intptr_t info) override;
  // Info is pointer-sized: for some events it carries a field, which 32 bits would cut.
  std::function<void(TDataEvent event, std::intptr_t info)> OnDataEvent;
};

// What the grid's filter row asks of a list of values. The platform has no interface
// querying or reference counting (those are the Windows component model's), so the list
// carries no interface identifier and lives as long as its one holder.
class IMemTableDataFieldValueListEh {
 public:
  virtual ~IMemTableDataFieldValueListEh() = default;
  virtual TStrings* GetValues() = 0;
};

class TDatasetFieldValueListEh : public IMemTableDataFieldValueListEh {
 public:
  TDatasetFieldValueListEh();
  ~TDatasetFieldValueListEh() override;

  AnsiString GetFieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);
  void SetDataSource(TDataSource* value);
  // The sorted distinct texts (any case counts once), rebuilt first when outdated. A
  // rebuild walks the data set and puts its current record back; it waits while a record
  // is being edited, so nothing is posted on the user's behalf.
  TStrings* GetValues() override;
  bool ValuesOutdated() const { return outdated_; }

 protected:
  virtual void DataEvent(TDataEvent event, std::intptr_t info);

 private:
  void Rebuild();

  std::unique_ptr<TStringList> values_;
  bool outdated_ = true;
  AnsiString fieldName_;
  std::unique_ptr<TDataLinkEh> dataLink_;
};

class TBMListEh : public TObject {
 public:
  TBMListEh();
  ~TBMListEh() override;

  Integer Count() const { return list_->Count(); }
  TBookmarkStr Bookmarks(Integer index) const { return list_->Strings(index); }
  // Where bookmark is, or where it would be inserted; answered from the cache for the
  // key searched last.
  bool FindBookmark(const TBookmarkStr& bookmark, Integer& index);
  Integer IndexOfBookmark(const TBookmarkStr& bookmark);
  // Raises "Cannot perform this operation on a closed dataset" while inactive.
  TBookmarkStr GetCurrentBookmark();
  bool IsCurrentRowSelected();
  virtual void SelectCurrentRow(bool value);
  Integer CompareBookmarks(const TBookmarkStr& a, const TBookmarkStr& b);
  virtual void ClearBookmarks();
  void LinkActiveChanged(bool value);
  void InsertBookmark(Integer index, const TBookmarkStr& bookmark) { list_->Insert(index, bookmark); }
  // At the end whatever the order; searches may miss it until SortBookmarks.
  void AppendBookmark(const TBookmarkStr& bookmark) { list_->Add(bookmark); }
  void DeleteBookmark(Integer index) { list_->Delete(index); }
  // Deletes every listed record from the data set, last first, calling deleted after each
  // (which may raise to stop: the records deleted so far are off the list). ListChanged
  // follows a complete walk; a walk stopped by an exception has told of each removal through
  // StringsChanged only.
  void DeleteRecords(const std::function<void()>& deleted = {});
  using TCompare = std::function<Integer(TStrings* list, void* context, Integer i1, Integer i2)>;
  virtual void SortBookmarks(void* context, const TCompare& compare);
  bool LinkIsActive = false;

 protected:
  virtual TDataSet* GetDataSet() { return nullptr; }
  virtual void Invalidate() {}
  virtual void RaiseListError(const AnsiString& message);
  virtual void StringsChanged();
  virtual void ListChanged() {}

 private:
  std::unique_ptr<TStringList> list_;  // in the data set's bookmark order
  TBookmarkStr cacheKey_;
  Integer cacheIndex_ = -1;            // -1: nothing cached
  bool cacheFound_ = false;
};

// TMemoryDataSet: a dataset over records held in memory, for the tests of the dataset
// layer and of the data-aware controls built on it (and for the walk benchmark). It is
// test support, not a product feature: records live in a vector in insertion order (or
// the order of a comparator), bookmarks are record identities (so they survive edits,
// inserts and deletes of other records), and it supports filters (OnFilterRecord and a
// small Filter syntax), Locate/Lookup, calculated and lookup fields, BLOB fields and
// master-detail through MasterSource/MasterFields/DetailFields.
//
// Record layout (the stored records and the record buffers alike): per field definition,
// in order, one byte that is 1 when the field has a value, then the value in its native
// layout (field_classes.h); BLOB fields keep only that byte (their bytes live beside the
// record). A record buffer continues with the calculated fields' area (per calculated
// field: a has-value byte and the value) and ends with the record's identity (int32) and
// its bookmark flag (one byte).
//
// Filter syntax: conditions "Field op value" joined by "and", op one of = <> < > <= >=,
// value a 'quoted' text or a number; a text ending in "*" matches by prefix unless
// foNoPartialCompare is set; foCaseInsensitive compares texts without regard to case.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/data/data_link.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"

class TMemoryDataSet : public TDataSet {
 public:
  // Orders records: < 0 when a comes before b. a and b hold each definition's value.
  using TRecordCompare = std::function<Integer(const std::vector<Variant>& a, const std::vector<Variant>& b)>;

  explicit TMemoryDataSet(TComponent* owner);
  ~TMemoryDataSet() override;

  bool ReadOnly = false;
  // Orders the records by compare from now on (an empty comparator keeps insertion order).
  void SetComparator(TRecordCompare compare);
  // Removes every record (the dataset must be closed or browsing).
  void EmptyDataSet();
  // Stored records, ignoring filters and the master.
  Integer StoredCount() const { return static_cast<Integer>(records_.size()); }

  // Master-detail: the records shown are those whose DetailFields equal the master's
  // MasterFields (";"-separated, in pairs).
  TDataSource* GetMasterSource() const;
  void SetMasterSource(TDataSource* value);
  AnsiString GetMasterFields() const { return masterLink_.GetFieldNames(); }
  void SetMasterFields(const AnsiString& value) { masterLink_.SetFieldNames(value); }
  AnsiString DetailFields;

  // Overrides of the dataset contract.
  bool GetFieldData(TField* field, void* buffer) override;
  using TDataSet::GetFieldData;
  void SetFieldData(TField* field, const void* buffer) override;
  using TDataSet::SetFieldData;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  bool GetCurrentRecord(TRecordBuffer buffer) override;
  Integer GetRecordCount() const override;
  Integer GetRecNo() const override;
  void SetRecNo(Integer value) override;
  bool BookmarkValid(TBookmark bookmark) override;
  Integer CompareBookmarks(TBookmark b1, TBookmark b2) override;
  bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) override;
  Variant Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) override;
  void SetFiltered(bool value) override;
  void SetFilterOptions(TFilterOptions value) override;
  void SetOnFilterRecord(const TFilterRecordEvent& value) override;
  TDataSource* GetDataSource() const override { return GetMasterSource(); }
  // Closing while editing cancels the edit first.
  void SetActive(bool value) override;
  void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) override;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  Integer GetRecordSize() const override { return recordSize_; }
  void InternalInitRecord(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) const override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<Integer>(view_.size()); }
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return open_; }
  void InternalInitFieldDefs() override;
  void InternalInsert() override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalPost() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void InternalRefresh() override { RebuildView(); }
  bool GetCanModify() const override { return !ReadOnly; }
  void DoOnNewRecord() override;
  void SetFilterText(const AnsiString& value) override;
  bool FindRecord(bool restart, bool goForward) override;

 private:
  struct Record {
    Integer Id = 0;                    // the bookmark
    std::vector<char> Data;            // the record layout above
    std::vector<AnsiString> Blobs;     // per definition, used by BLOB fields only; empty until one is written
  };
  struct Condition;

  // The buffer fields of the current state read from and write to; nullptr when none.
  TRecordBuffer StateBuffer() const;
  Integer BufferId(TRecordBuffer buffer) const;
  void SetBufferId(TRecordBuffer buffer, Integer id) const;
  Record* FindRecordById(Integer id) const;
  Integer ViewIndexOf(Integer id) const;
  void LoadRecord(const Record& record, TRecordBuffer buffer);
  void StoreRecord(Record& record, TRecordBuffer buffer);
  // Re-selects and re-orders the records shown (filters, master) and forgets positions.
  void RebuildView();
  bool Accepts(const Record& record);
  bool MatchesMaster(const Record& record);
  bool MatchesFilterText(const Record& record);
  bool MatchesKeys(const Record& record, const std::vector<TField*>& fields, const Variant& keyValues,
                   TLocateOptions options);
  std::vector<Variant> ValuesOf(const Record& record);
  // Reads record into the scratch buffer and enters dsFilter so fields read it.
  TDataSetState EnterScratch(const Record& record);
  Integer FindMatch(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options);
  void PutRecord(std::unique_ptr<Record> record, Integer beforeId);
  void MasterChanged();
  void MasterDisabled();
  Integer DefIndex(const TField* field) const { return field->GetFieldNo() - 1; }

  std::vector<std::unique_ptr<Record>> records_;  // stored order (comparator's when set)
  std::vector<Record*> view_;                     // the records shown, in order
  std::unordered_map<Integer, Record*> byId_;     // every stored record by its Id
  mutable std::unordered_map<Integer, Integer> viewIndex_;  // Id -> view position; built on demand
  mutable bool viewIndexValid_ = false;
  Integer cursor_ = -1;                 // view position; -1 before first, size after last
  Integer nextId_ = 1;
  bool open_ = false;
  std::vector<Integer> offsets_;        // per definition: offset of its has-value byte
  std::vector<Integer> sizes_;          // per definition: native size
  Integer recordSize_ = 0;              // bytes of the record layout
  TRecordBuffer filterBuffer_ = nullptr;  // the record judged in dsFilter
  std::vector<char> scratch_;           // a buffer for searches and filters
  std::vector<char> oldValues_;         // the record as it was before Edit
  std::unordered_map<Integer, AnsiString> pendingBlobs_;  // BLOBs written during an edit
  std::vector<Condition> conditions_;   // the parsed Filter text
  TRecordCompare compare_;
  TMasterDataLink masterLink_;
  friend class MemoryBlobStream;
};

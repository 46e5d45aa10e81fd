// TABSRecordSearch: one search of a table's records on behalf of a cursor. It gathers what
// restricts the cursor (filters, range, a key, an extra expression, the distinct step, and
// the index bounds the expressions imply) into a condition list, merges the bounds of each
// index (a contradiction finds nothing without reading a record), costs every index scan
// against a scan of all records in pages read, runs the cheapest, and tests each candidate
// only against what that scan does not enforce: the sub-expressions an index scan enforces
// are taken out of their expressions while it runs and put back on every way out.
//
// Runs under the table's lock, taken by the caller.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/scan_condition.h"

class TABSTableData;
class TABSCursor;
class TABSRecordBitmap;
class TABSExpression;
class TABSPreparedRecordTest;

class TABSRecordSearch {
 public:
  // A table of at most this many records is read whole by a fill from its first record
  // without looking for index keys in its conditions.
  static constexpr Int64 kSmallTableRecords = 16;
  // The keys of a list of keys whose matches are estimated when choosing a scan.
  static constexpr std::size_t kEstimatedListKeys = 2;
  // The conditions a scan can be planned on: positions 0 to 255 of the search's list.
  static constexpr Integer kMostChosenConditions = 256;
  // The most bytes of records a fill keeps for the walk after it: a walk that stops early
  // has paid no more than a copy of what it did not take, and beyond them the walk reads the
  // rest as it goes.
  static constexpr std::size_t kMostHandedBytes = std::size_t{16} << 20;

  // From the cursor's position (its record id, bof / eof and current record) unless fromEnd.
  // bitmap (nullptr for none) is the cursor's, empty and in the cursor's numbering. With
  // fill every match sets its bit and the scan goes on to the end. Without, a scan that
  // must walk a whole index range anyway (the cursor's order is not that index's) sets the
  // bits of every match when it starts from an end, and makes the bitmap valid when it
  // walked the range to its end, so that the next steps come from the bitmap. A fill with
  // walkFollows from the start of a cursor at its start keeps what it reads of a whole pass
  // (as far as kMostHandedBytes allows) and hands it to the walk.
  TABSRecordSearch(TABSTableData& table, TABSCursor* cursor, bool forward, bool fromEnd, TABSRecordBitmap* bitmap,
                   bool fill, bool walkFollows = false);
  ~TABSRecordSearch();
  TABSRecordSearch(const TABSRecordSearch&) = delete;
  TABSRecordSearch& operator=(const TABSRecordSearch&) = delete;

  // Continues from another record than the cursor's (one that exists or existed).
  void SetStart(const TABSRecordID& id, const Byte* record);
  // The first match into record (RecordSize bytes) with its id. keys: the caller's key
  // conditions (a FindKey key, the distinct step), before those of the cursor; each on an
  // index.
  bool Run(TABSExpression* extra, const std::vector<TABSScanCondition>& keys, Byte* record, TABSRecordID& id);

  // What the last Run planned, for tests of the planning: the chosen conditions (-1: none)
  // and whether the conditions contradicted each other.
  const TABSScanConditionList& Conditions() const { return list_; }
  Integer Main() const { return main_; }
  Integer Partner() const { return partner_; }
  bool Contradicted() const { return contradicted_; }

 private:
  void Build(TABSExpression* extra, const std::vector<TABSScanCondition>& keys);
  void Choose();
  // Whether the conditions other than the chosen ones need the record itself.
  bool NeedsRecord(Integer main, Integer partner) const;
  // Whether the candidate record (its data; id its record id) passes what the scan leaves.
  bool Matches(const Byte* record, const TABSRecordID& id) const;
  // Fills tested_ once the scan's conditions are chosen and detached.
  void ChooseTested();
  // Takes the sub-expressions the chosen conditions enforce out of their expressions (each
  // once, however many conditions name it); Reattach puts back what Detach took.
  void Detach(Integer main, Integer partner);
  void Reattach();
  bool ReadById(const TABSRecordID& id, Byte* record) const;
  bool ScanAll(Byte* record, TABSRecordID& id);
  // ScanAll in place of an index scan that cannot start from the cursor's record (gone since
  // the cursor read it): every condition tested, nothing detached.
  bool ScanAllFromGoneRecord(Byte* record, TABSRecordID& id);
  bool ScanCurrentIndex(Byte* record, TABSRecordID& id);
  // A state for main's scan: the estimate's when the scan starts at main's start.
  std::unique_ptr<TABSIndexSearchState> NewSearchState(TABSIndex* index, bool fromStart);
  bool ScanInPhysicalOrder(Byte* record, TABSRecordID& id);
  bool ScanInOtherIndexOrder(Byte* record, TABSRecordID& id);
  // Gives the cursor, as its records read ahead from the start, the records a fill found
  // (ids, their bitmap positions and their data, in the order found; without the data they
  // are read now), which are all the bitmap holds: the walk from the start takes them in
  // the bitmap's order.
  void HandOn(const std::vector<TABSRecordID>& ids, const std::vector<Integer>& positions,
              const std::vector<Byte>& records);
  // What a fill from the start in the table's order read and passed, in the order read, for
  // the walk after it: as many records as kMostHandedBytes hold.
  struct TKeptRecords {
    std::vector<TABSRecordID> Ids;
    std::vector<Byte> Records;  // Ids.size() records, one after another
    bool Whole = true;          // every record added was kept
    // Room for the records of a table of that many (and no more than the bound).
    void Reserve(Int64 records, std::size_t size);
    // count records and their ids, as many as the bound leaves room for.
    void Add(const TABSRecordID* ids, const Byte* records, Integer count, std::size_t size);
  };
  // Gives the cursor, as its records read ahead from the start, the first of those records
  // in the bitmap's order (all of them when they came in another order, or none): the
  // fill's positions, one per match, are those of a whole pass.
  void HandOnKept(TKeptRecords& kept, const std::vector<Integer>& positions);

  TABSTableData& table_;
  TABSCursor* cursor_;
  Integer session_;
  bool forward_;
  bool fromEnd_;
  TABSRecordBitmap* bitmap_;     // the cursor's bitmap, or nullptr
  bool fill_;                    // every match sets its bit; the scan goes to the end
  bool walkFollows_;             // a walk from the start takes what the fill hands on
  TABSRecordID startId_;         // where the search continues from unless from an end
  bool startBof_;                // the start lies before the first record
  bool startEof_;                // the start lies after the last record
  std::vector<Byte> start_;      // that record's data as last seen (found again by key when gone)
  TABSMemoryBuffer candidate_;   // the record under test
  TABSScanConditionList list_;
  Integer main_ = -1;            // the scan's conditions, positions in list_
  Integer partner_ = -1;
  Double estimate_ = 0;          // the records main and partner were estimated to find
  // The range of main and partner as the estimate that chose them found it (a forward
  // scan's start and end), or nullptr.
  std::unique_ptr<TABSIndexSearchState> seed_;
  bool needsRecord_ = true;      // the record must be read to test what the scan leaves
  std::vector<Integer> tested_;  // positions in list_ that Matches tests on each record
  std::vector<std::unique_ptr<TABSPreparedRecordTest>> prepared_;  // per tested_ entry, or nullptr
  bool contradicted_ = false;
  std::vector<TABSCoveredExpression> detached_;  // taken out, in the order taken
  mutable std::vector<Byte> callbackRecord_;  // what a filter routine is shown
};

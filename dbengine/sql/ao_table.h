// TABSAOTable: a table of a FROM clause. It reads its table's cursor directly and is never
// materialised: its condition becomes the cursor's filter (so that index scans apply), its
// order the cursor's index.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/table_cursor.h"

class TABSIndex;

class TABSAOTable : public TABSAO {
 public:
  // One column per field of the open table, qualified by the alias, else the table name.
  TABSAOTable(const AnsiString& tableName, const AnsiString& alias, std::unique_ptr<TABSTableCursor> table);
  // Releases the read lock when it still holds it.
  ~TABSAOTable() override;

  bool IsTableOperand() const override { return true; }
  // Its cursor counts its records, the ones its condition takes where it has one (a
  // condition that reads an enclosing query's row is tested on each record as it is counted).
  bool CountsWithoutRows() const override { return !IsDistinct(); }
  void OpenToCount(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) override;
  // Qualifiers must name this table or its alias: 30327 "Invalid table name in reference.
  // Table name = %s, table alias = %s, tname = %s". The cursor shows the selected fields
  // under their aliases.
  void SetProjection(TABSFields& items, bool distinct) override;
  // The qualifier test of SetProjection alone (30327), for a select list that a table
  // expression above this table applies.
  void CheckQualifiers(const TABSFields& items) const;
  // The alias of a derived table that is this table: qualifiers may name it from then on.
  void SetQualifier(const AnsiString& alias) override;
  // The table's own name no longer qualifies its columns beside its alias (another table of
  // the FROM list, or of a SELECT around it, has that name as its qualifier).
  void ForgetOwnName();
  // Another table of the FROM list has the same own name: asking for it is refused.
  void ShareOwnName();
  // Installs the condition (as the cursor's filter unless it reads an enclosing query's
  // operator) and the order; nothing is materialised.
  void Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) override;
  void OfferOrder(const std::vector<Integer>& columns, const std::vector<bool>& descending,
                  const std::vector<bool>& caseInsensitive) override;
  bool DeliversOfferedOrder() const override { return inOfferedOrder_; }
  TABSTableCursor* RowCursor() override { return table_.get(); }
  const AnsiString& TableName() const { return OperandTableName; }
  const AnsiString& Alias() const { return OperandAlias; }

  // The cursor's record count is the operand's: no condition is left to the operator.
  bool CountsItsRows() const { return !filterInOperator_; }
  // The table lives in a database file (not in memory): reading its records out of their
  // order costs a page read each once the table outgrows the page cache.
  bool OnDatabaseFile() const;
  // Every record, in the table's own order: no condition, order, range or index.
  bool ReadsWholeTableInOrder() const;

  bool SourceLocked = false;  // holds its table's read lock (released with the operand)

 protected:
  // The operand's rows are its table's: a walk of its cursor (never materialised).
  void DoFirst() override;
  void DoNext() override;
  bool DoEof() override { return eof_; }
  // The rows the cursor's filters take; a small table's are counted as a walk finds them
  // (the walk is left at its end: the next one starts at First). Opened to be counted, the
  // rows a condition tested here takes too.
  Int64 DoRecordCount() override;

 private:
  // Takes the order offered when an index gives it, forwards or backwards, and the cursor's
  // pass over the records the condition selects walked a range of that index: the records
  // are then read in the order that pass found them.
  void TakeOfferedOrder();
  // Reads the records of order_ (in index order) and keeps them last key to first, equal keys
  // in their own order, for the walk; false when the table cannot be read now.
  bool ReadBackward(TABSIndex& index);
  // Moves on until a row passes an operator-level condition.
  void SkipRejected();
  // Starts a walk: the cursor at its first record, the way of reading chosen.
  void StartWalk();
  // The cursor's next row, as GetRecord(gmNext); false past the last.
  bool Step();
  // Whether the cursor's filters (tested here on rows read ahead) take the record.
  bool PassesAhead(Byte* record);
  // Reads the records of a small table in its cursor's index order, those the filters take,
  // into ahead_; false (nothing read) when the cursor must walk them itself.
  bool ReadSorted();

  std::unique_ptr<TABSTableCursor> table_;
  bool filterInOperator_ = false;  // the condition is tested here, not by the cursor
  bool countOnly_ = false;         // opened by OpenToCount
  bool eof_ = true;
  std::vector<AnsiString> offeredFields_;  // the order offered: field names, ...
  std::vector<bool> offeredDescending_, offeredCaseInsensitive_;  // ... directions and case flags
  bool inOfferedOrder_ = false;     // reading the records of order_ one after the other
  std::vector<TABSRecordID> order_;  // the selected records in the order offered
  std::size_t orderNext_ = 0;        // the next one to read
  bool preRead_ = false;  // the walk's records are all in ahead_ already, in their order
  // An unrestricted cursor without an index reads its rows ahead, many under one lock.
  bool readsAhead_ = false;
  // So does one of a small table restricted by nothing but its filters, which are tested
  // here on each row read (with the prepared test of each, where it has one): a pass over
  // its records to mark those selected would cost more than it saves.
  bool testsAhead_ = false;
  TABSExpression* aheadFilters_[2] = {nullptr, nullptr};
  std::unique_ptr<TABSPreparedRecordTest> aheadTests_[2];
  // A small table read through an index: its records are read, tested and put in the
  // index's order here at the start of a walk rather than stepped through in the index.
  bool sortedAhead_ = false;
  std::vector<Byte> ahead_;             // the rows read ahead of the cursor
  std::vector<TABSRecordID> aheadIds_;  // their ids
  Integer aheadCount_ = 0;              // rows in ahead_
  Integer aheadNext_ = 0;               // the next one to take
  Integer aheadStamp_ = 0;              // the table's change counter when they were read
  // The records of order_ as the cursor's pass read them (empty where it did not keep them),
  // and the table's change counter then: the walk takes them while the table is unchanged.
  std::vector<Byte> scanRecords_;
  Integer scanStamp_ = 0;
};

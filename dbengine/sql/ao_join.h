// TABSAOJoin: the rows of two inputs combined: cross product, inner join, left, right or
// full outer join, on key column pairs (equalities taken out of the ON condition, USING
// names or the equal names of a natural join) and a remaining ON condition. Keyed joins
// look their partners up in a hash of the inner input's keys, or, when one side is a table
// many times larger than the other's rows, in an index of that table; rows with a null key
// never pair. The rows of a keyed join then come as a merge of its inputs would give them,
// each input read in the order of its keys (ao_join_order.cpp): by key, nulls first, the
// rows of one key outer row by outer row. Each outer row meets every inner row of its key:
// a merge that sends the inner side back only to where the previous outer row first matched
// would skip the rows of the key that failed the remaining ON condition for that row and
// hold for the next one, and a full join would give such a row as unmatched as well.
// An inner or full join takes the input with fewer rows as its outer one; a right join the
// right input; the columns keep their places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/relational_operator.h"

enum TABSJoinKind : Byte { jkCross = 0, jkInner = 1, jkLeft = 2, jkRight = 3, jkFull = 4 };

// Whether a left-deep chain of three or more inner and cross joins (a FROM list) runs as one
// search over all its inputs; off, every join runs on its own (tests compare the two).
extern bool ChainedJoins;
// Whether an inner join may find a table's matching rows through an index of it; off, it
// reads the whole table (tests compare the two).
extern bool IndexedJoins;
// The memory a keyed join may keep its rows in while it puts them in key order (copies of
// both inputs' records per row, and their keys); past it the rows go through a temporary
// table read in the order of their places. Tests lower it.
extern std::size_t MostJoinOrderBytes;
// How many joins have put their rows in order through a temporary table (tests read it).
extern std::size_t JoinOrderSpills;

// The inner input's rows of a join: copies of its cursor's records, side by side.
class TABSJoinRows {
 public:
  explicit TABSJoinRows(std::size_t recordSize) : recordSize_(recordSize) {}
  void Add(const Byte* record) {
    bytes_.insert(bytes_.end(), record, record + recordSize_);
    ++count_;
  }
  std::size_t size() const { return count_; }
  // REQUIRES r < size(); valid until the next Add.
  Byte* operator[](std::size_t r) { return bytes_.data() + r * recordSize_; }

 private:
  std::vector<Byte> bytes_;  // count_ records of recordSize_ bytes
  std::size_t recordSize_;
  std::size_t count_ = 0;
};

class TABSAOJoin : public TABSAO {
 public:
  // The key fields are (table name, field name) items found among the inputs' columns:
  // 10330 / 10332 "Error - different list lengths. L1 = %d, L2 = %d", 10331 / 10332
  // "Invalid field for join operation. ..." when a key is not found exactly once, 10334
  // when both keys of a pair come from one input. An INNER join without keys and without
  // condition is a CROSS join. bySide: each left key is a column of the left input and each
  // right key one of the right input (USING), looked up there alone, so the same name on
  // both sides is no ambiguity; a name the left input has twice because a join below was
  // made on it (USING again) means that join's key. (Looked up among all the join's columns,
  // the name would be found twice and a valid chain such as A JOIN B USING (K) JOIN C
  // USING (K) refused with 10331.)
  TABSAOJoin(std::unique_ptr<TABSAO> left, std::unique_ptr<TABSAO> right, Byte kind, bool natural,
             const TABSFields& leftKeys, const TABSFields& rightKeys, std::unique_ptr<TABSExpression> joinCondition,
             bool bySide = false);

  bool IsOuterJoin() const override { return kind_ == jkLeft || kind_ == jkRight || kind_ == jkFull; }
  void Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) override;
  // A cross join without a condition, of inputs that count their rows: the product of their
  // counts, the pairs never made.
  bool CountsWithoutRows() const override;
  void OpenToCount(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) override;
  Byte Kind() const { return kind_; }
  // While a chain runs, its links read an input's column straight from that input.
  void GetColumnValue(Integer i, TABSVariant& value) override;
  // As every operator finds them, through an index of the names while the columns are the
  // ones the join was built with (no projection): every equality of a WHERE clause is looked
  // up in each join of a FROM list as it is built, and the joins hold all the columns below.
  Integer FindColumns(const AnsiString& name, const AnsiString& qualifier, bool unhide, TABSColumnList* indices,
                      bool noUnhide, bool skipHidden) override;
  using TABSAO::FindColumns;
  void SetQualifier(const AnsiString& alias) override;

 protected:
  // Opened to be counted: the product of the inputs' counts.
  Int64 DoRecordCount() override;
  void ProduceRows(const TABSRowEmitter& emit) override;

 private:
  // The pairs, from whichever road finds them: outer row after outer row in the left
  // input's order, each with its inner rows in the right input's order, and then (right and
  // full joins) the right rows without partner. Each road sets leftPlace_ and rightPlace_
  // before it gives a row.
  void ProducePairs(const TABSRowEmitter& emit);
  // Whether the rows must be put in another order than ProducePairs gives them: a keyed
  // join's, and a right join's.
  bool ReordersRows();
  // Whether the right input is the outer one of an inner or full join: it has fewer rows.
  bool RightIsOuter();
  // The rows of ProducePairs, gathered and given again in the order of the keys
  // (ao_join_order.cpp).
  void ProduceInKeyOrder(const TABSRowEmitter& emit);
  // The same past MostJoinOrderBytes: only the keys of the rows that decide the order are
  // kept; the rows are written with their places to a temporary table and read back in
  // the order of its index over them (ao_join_order.cpp).
  void ProduceInKeyOrderThroughTable(const TABSRowEmitter& emit, bool numbers, bool rightOuter, bool full);
  // Whether the left input gives its rows in the order of its keys (nulls first).
  bool LeftInKeyOrder();
  // The places in their inputs' orders of the rows ProducePairs gives: numbers that ascend
  // with the order each input reads its rows in (a row's number among them, or its record's
  // page and slot).
  std::uint64_t leftPlace_ = 0, rightPlace_ = 0;
  // The key of the current row of one side; false when a key column is null.
  bool SideKey(bool left, std::string& key);
  // Runs step, which reads, converts or compares the values of the key pair of the join's
  // columns left and right: an error it raises becomes the join's own (10328), which names
  // both columns.
  template <class F>
  void OnKeyPair(Integer left, Integer right, F&& step) {
    try {
      step();
    } catch (const EABSException& e) {
      KeyPairFailed(left, right, e);
    }
  }
  [[noreturn]] void KeyPairFailed(Integer left, Integer right, const EABSException& e);
  // The type both sides of a key pair of these column types hash in.
  static TABSBaseDataType KeyHashType(TABSBaseDataType left, TABSBaseDataType right);
  // Appends a present key value's bytes: integers by their bits, the rest by their text.
  static void AppendKey(const TABSVariant& value, std::string& key);
  bool ConditionHolds();
  // An inner or cross join without a remaining ON condition, not yet run.
  bool CanLink() const;
  // Nothing asked of its rows but what its parent in a chain reads.
  bool IsBareLink() const;
  // A chain's top: finds the rows of the whole chain at once (ao_join_chain.cpp). Each
  // link's keys and condition keep their meaning, and the rows come in the order the joins
  // one by one give them.
  void ProduceChain(const TABSRowEmitter& emit);
  // An inner join whose outer input is a whole table of a database file, many times larger
  // than the inner rows, keyed on one integer column that an index of the table leads
  // with: the outer rows that match are found through the index instead of reading the
  // table, and visited in the table's order, so the rows come as the scan gives them.
  // False (nothing produced) when the join is not of that kind.
  bool ProduceByIndexProbes(TABSJoinRows& rows, const TABSRowEmitter& emit);
  // The same for an outer key of a stored integer field that an ascending index leads with
  // whole, on any database, given the inner rows' numbers (sorted (number, row) pairs): the
  // entries of all numbers are found in one walk of the index, and the outer records read
  // in the table's order. When the rows need no outer field but the key, the records are
  // not read at all: the key the index holds is the row.
  bool ProduceByIndexRuns(TABSJoinRows& rows, const std::vector<std::pair<Int64, std::size_t>>& numbered,
                          const TABSRowEmitter& emit);
  // The same with the sides' roles turned: an inner input of such a table, many times larger
  // than the outer rows, is not read; its records of each outer row's key come from one
  // walk of its index, in the table's order, as the hash join would visit them. False
  // (nothing produced; the outer input may have been read) when the join is not of that kind.
  bool ProduceByInnerIndexRuns(const TABSRowEmitter& emit);

  Byte kind_;
  std::vector<Integer> leftKeys_, rightKeys_;     // own column indices, pair by pair
  std::unique_ptr<TABSExpression> joinCondition_;  // the ON condition left after the keys
  // A chain of joins run by its top: the links from the lowest (joining the first two
  // inputs) to the top, and the inputs in the order of FROM. The links below the top are
  // chained: they open their inputs and produce nothing themselves.
  std::vector<TABSAOJoin*> chainLinks_;
  std::vector<TABSAO*> chainInputs_;
  bool chained_ = false;
  bool countOnly_ = false;  // opened by OpenToCount
  TABSBaseSession* resultSession_ = nullptr;  // where temporary tables of its own live
  // While the chain runs: per column, the input it comes from and its column there (nullptr
  // for a column this join computes).
  std::vector<std::pair<TABSAO*, Integer>> chainColumns_;
  // The columns by name, made after a few look-ups or taken over from the join below: a
  // join's columns begin with those of a join below without projection, in the same order
  // and under the same names, so a chain's links share one index that each link above
  // extends with its right input's columns. A link reads the entries of its own columns.
  struct TNameIndex;
  std::shared_ptr<TNameIndex> names_;
  std::size_t indexedCount_ = 0;  // this join's columns when they were indexed
  int unindexedLookups_ = 0;      // look-ups before the index was made
  // Whether the index covers this join's columns as they are.
  bool NamesIndexed() const;
  void IndexNames();
  // Adds the columns of [from, to) found under the name to found, or to aliased where only an
  // alias has it, as TABSAO::FindColumns tells them apart; through the index where given
  // (REQUIRES: it indexes the columns before `to` under their present names).
  // (ownName: tableName is asked as the own name of tables with an alias, see IsQualifiedBy.)
  void GatherColumns(const TNameIndex* index, Integer from, Integer to, const AnsiString& tableName,
                     const AnsiString& fieldName, TABSColumnList& found, TABSColumnList& aliased,
                     bool ownName = false) const;
};

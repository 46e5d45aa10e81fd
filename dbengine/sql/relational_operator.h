// TABSAO: a relational operator of a query's operator tree. Expressions see its result
// columns, found by name, and the values of its current row; the statement builder gives it
// inputs, pushed-down conditions, a projection (the select list), DISTINCT, an order and a
// row limit. An operator with inputs runs once, when opened: it writes its rows into a
// result table of its own, after which its columns read that table and its inputs are gone.
// Table operands are never materialised; they read their table directly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "dbengine/foundation/typed_value.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/classes/object.h"
#include "platform/rtl/strings.h"

class TABSBaseSession;
class TStrings;

// One result column as expressions see it.
struct TABSAOColumn {
  AnsiString TableName;     // the table or alias the column comes from (its qualifier)
  AnsiString OwnTableName;  // a table's own name where TableName is its alias, else empty
  bool OwnNameShared = false;  // another table of the FROM list has the same own name
  AnsiString FieldName;     // the name it was written under
  AnsiString Name;          // the operator's own, unique name for the column
  // An earlier column of the same select list shows under FieldName: that one is what the
  // name means, this one answers only to a Name of its own.
  bool Shadowed = false;
  TABSAdvancedDataType DataType = 0;
  TABSBaseDataType BaseType = 0;
  Integer Size = 0;
  Integer ColumnExtra = 0;  // further attribute recorded beside type and size
};

// 10327 "Ambiguous table reference to '%s'": the own name of tables that the FROM list has
// under several aliases.
[[noreturn]] void RaiseAmbiguousOwnName(const AnsiString& qualifier);

// Whether two names of columns or tables are one name, compared as the table's definitions
// compare them (AnsiUpperCase: capitals of other scripts than Latin too), so that a name the
// table takes in every other statement finds its column in a query as well. Names of other
// lengths are told apart at once.
bool SameColumnName(std::string_view a, std::string_view b);

// Whether a column answers to qualifier: as its qualifier, or (ownName) as the own name of
// a table that has an alias. Look-ups ask the qualifiers first and the own names only when
// no column answered, so that in "FROM T, T X" the name T means the table without an alias.
// An own name that several tables have is refused (RaiseAmbiguousOwnName).
inline bool IsQualifiedBy(const TABSAOColumn& c, const AnsiString& qualifier, bool ownName = false) {
  const AnsiString& name = ownName ? c.OwnTableName : c.TableName;
  const bool is = !name.empty() && SameColumnName(name, qualifier);
  if (is && ownName && c.OwnNameShared) RaiseAmbiguousOwnName(qualifier);
  return is;
}

// Whether a column answers to a field name: its written name, or its own unique name.
inline bool AnswersToName(const TABSAOColumn& c, const AnsiString& name) {
  if (c.Shadowed) return !SameColumnName(c.Name, c.FieldName) && SameColumnName(c.Name, name);
  return SameColumnName(c.FieldName, name) || SameColumnName(c.Name, name);
}

// One column of an operator: exactly one origin, a computed expression, a field of a table
// cursor, or a column of an input operator.
struct TABSFieldLink : TABSAOColumn {
  AnsiString DisplayName;                   // the alias the column is shown under, or empty
  TABSAO* SourceOperator = nullptr;         // input the column comes from
  TABSCursor* SourceDataSet = nullptr;      // cursor whose field it is (physical number)
  Integer SourceIndex = -1;                 // column index in the input, or field number
  bool Computed = false;                    // the value of Expression
  bool Aggregate = false;                   // Expression holds aggregate functions
  bool Own = false;  // made by this operator's projection: its name is an alias, not an input's
  bool Hidden = false;  // takes part in the operator's work but is not part of its output
  std::shared_ptr<TABSExpression> Expression;  // computed columns only
  Byte BlobCompressionAlgorithm = 0;
  Byte BlobCompressionMode = 0;
  Integer BlobBlockSize = 102400;
};

// The columns a name finds: one or none nearly always, so a few are held in place and only
// a longer list ("*" over many columns) takes a block of its own.
class TABSColumnList {
 public:
  using value_type = Integer;
  using const_iterator = const Integer*;
  using iterator = const Integer*;

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const Integer* begin() const { return size_ <= kInPlace ? inPlace_ : more_.data(); }
  const Integer* end() const { return begin() + size_; }
  Integer operator[](std::size_t i) const { return begin()[i]; }
  void push_back(Integer column) {
    if (size_ < kInPlace) {
      inPlace_[size_++] = column;
      return;
    }
    if (size_ == kInPlace) more_.assign(inPlace_, inPlace_ + kInPlace);
    more_.push_back(column);
    ++size_;
  }
  void reserve(std::size_t n) {
    if (n > kInPlace) more_.reserve(n);
  }
  friend bool operator==(const TABSColumnList& a, const TABSColumnList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr std::size_t kInPlace = 4;
  std::size_t size_ = 0;
  Integer inPlace_[kInPlace] = {};  // the columns while there are at most kInPlace
  std::vector<Integer> more_;       // all of them once there are more
};

// One item of a select list (also GROUP BY, join key and CORRESPONDING BY lists).
struct TABSSelectListItem {
  AnsiString TableName;   // the qualifier of a field reference, or empty
  bool AllFields = false;  // "*" alone or after a table name
  AnsiString FieldName;
  bool IsExpression = false;  // computed by Expression
  bool Duplicate = false;     // repeats a column already listed
  std::shared_ptr<TABSExpression> Expression;
  AnsiString Alias;
};
// A select list (also GROUP BY, join key and CORRESPONDING BY lists): its items in order. It
// is made empty and grows by Add.
class TABSFields : public std::vector<TABSSelectListItem> {
 public:
  using std::vector<TABSSelectListItem>::vector;
  // Appends a copy of item (taken over when it is given away).
  void Add(const TABSSelectListItem& item) { push_back(item); }
  void Add(TABSSelectListItem&& item) { push_back(std::move(item)); }

 private:
  using std::vector<TABSSelectListItem>::push_back;
  using std::vector<TABSSelectListItem>::emplace_back;
};

// Result tables that operator trees no longer need, emptied and kept in the result database
// for the next result of the same columns: making a table and dropping it again costs more
// than emptying one, and a run of statements makes one for nearly every statement. (Measured
// against SQLite on 10,000 short statements over tables of 10 rows: with every result table
// dropped with its operator instead, the run fell from about 1.06 to 0.79 times SQLite's
// speed on MEMORY and from about 0.92 to 0.79 on a database file.)
class TABSResultTableSpares {
 public:
  // session: the result database's (outlives this).
  explicit TABSResultTableSpares(TABSBaseSession& session) : session_(session) {}
  // Drops the tables kept.
  ~TABSResultTableSpares();
  TABSResultTableSpares(const TABSResultTableSpares&) = delete;
  TABSResultTableSpares& operator=(const TABSResultTableSpares&) = delete;

  // A new cursor on an empty kept table whose fields have the types of these (the
  // definitions a result table would be made with), renamed to their names, and in made the
  // key the table was kept under as made; nullptr when none is kept. asked becomes
  // Key(fields) either way.
  std::unique_ptr<TABSTableCursor> Take(const TABSFieldDefs& fields, std::string& asked, std::string& made);
  // Keeps the table of the cursor (asked for with the key fields, of the key made once made)
  // when only this cursor has it open and it still is as made, without indexes: the table
  // is emptied and the cursor closed, its name handed over to the kept table; the oldest
  // kept table is dropped when there are too many. False when it is not kept (the caller
  // drops it; the cursor keeps its name).
  bool Give(TABSTableCursor& cursor, std::string fields, std::string made) noexcept;
  // The key of a list of field definitions: types, sizes and BLOB settings.
  static std::string Key(const TABSFieldDefs& fields);
  // Key(fields) == key, without making the key.
  static bool HasKey(const TABSFieldDefs& fields, std::string_view key);

 private:
  struct TSpare {
    AnsiString Name;
    std::string Fields;  // the key it was asked for with
    std::string Made;    // the key of its fields as made
    std::uint64_t Given = 0;  // when it was kept: the oldest goes first
  };
  TABSBaseSession& session_;
  std::vector<TSpare> spares_;  // in no order: one taken leaves its place to the last
  std::uint64_t given_ = 0;     // tables kept so far
};

// The run-time context an operator tree shares: the sessions its result tables are made in.
struct TABSAOContext {
  TABSBaseSession* ResultSession = nullptr;  // where temporary result tables live
  TABSResultTableSpares* Spares = nullptr;   // kept result tables of ResultSession, or nullptr
  // The session of a named target table (SELECT ... INTO): its database name and whether it
  // goes to the in-memory database.
  std::function<TABSBaseSession&(const AnsiString& databaseName, bool inMemory)> TargetSession;
};

// The row callback of ProduceRows: a callable borrowed for the time of the call, called
// once per row. (A std::function would be made on the heap for every run of a statement
// and called through its manager for every row.)
class TABSRowEmitter {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TABSRowEmitter>)
  TABSRowEmitter(F&& f)
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object) -> bool { return (*static_cast<std::remove_reference_t<F>*>(object))(); }) {}
  // False stops the rows.
  bool operator()() const { return call_(object_); }

 private:
  void* object_;           // the callable, alive for the call that takes this
  bool (*call_)(void*);    // calls it
};

class TABSAO : public TObject {
 public:
  TABSAO() = default;
  // Owns the inputs (either may be nullptr).
  TABSAO(std::unique_ptr<TABSAO> left, std::unique_ptr<TABSAO> right);
  ~TABSAO() override;
  TABSAO(const TABSAO&) = delete;
  TABSAO& operator=(const TABSAO&) = delete;

  // ---- what expressions see ----
  // The columns named name ("*": every output column) and, when qualifier is not empty,
  // qualified by it; returns how many it found. The names the inputs (or the table) give the
  // columns come first: only when none has the name are this operator's own names asked, the
  // aliases of its projection (display names) and the columns it computed. So an alias never
  // hides an input column: asked first, the alias X of "SELECT A AS X, X FROM T" would make
  // the second item read A. With skipHidden a hidden column is passed over as if it had
  // another name. The columns found are appended to indices (when given) unless it holds
  // them already, and only those appended are counted; with unhide, and noUnhide off, they
  // become visible (those a grouping operator finds for "*" excepted: its hidden columns
  // serve the grouping).
  virtual Integer FindColumns(const AnsiString& name, const AnsiString& qualifier, bool unhide, TABSColumnList* indices,
                              bool noUnhide, bool skipHidden);
  // The columns FindColumns finds for fieldName qualified by tableName, none made visible.
  TABSColumnList FindColumns(const AnsiString& tableName, const AnsiString& fieldName, bool /*lookup*/) {
    TABSColumnList found;
    FindColumns(fieldName, tableName, false, &found, true, false);
    return found;
  }
  // 10306 "Invalid field number - FieldNo = %d, FieldCount = %d" outside the columns.
  virtual const TABSAOColumn& GetColumn(Integer i) { return Column(i); }
  // Column i of the current row (null on a side of a join that has no row); hidden columns
  // are read as any other.
  virtual void GetColumnValue(Integer i, TABSVariant& value);
  // Column i of the current row as GetColumnValue reads it, after checking every column the
  // value is read through down to its origin (stopping at a side of the row that is
  // missing): value is null first; outside the columns 10307 "Invalid field number -
  // FieldNo = %d, FieldCount = %d", a column without origin 10309, and, unless allowHidden,
  // a hidden column 10310 "Cannot access hidden field: table name = %s, field name = %s,
  // display name = %s, FieldNo = %d".
  void GetFieldValue(TABSVariant& value, Integer i, bool allowHidden);
  // The table cursor and physical field column i reads in the current row, following input
  // columns; false for a computed column or a side of the row that is missing. A BLOB value
  // is copied from there: its stored reference means nothing to another table.
  virtual bool ColumnSource(Integer i, TABSCursor*& cursor, Integer& field);
  // Column i of the current row as a condition reads it: a BLOB or memo column's content,
  // as text (wide text for a wide memo), not the reference its record holds, which differs
  // for every row; any other column as GetColumnValue reads it.
  void GetColumnContent(Integer i, TABSVariant& value);
  // Whether column i is a memo computed from a text expression here or in an input (not a
  // memo column of a table), which is ordered by its text.
  bool IsTextMadeOfMemo(Integer i) const;
  // The type a value of a column of type t takes in GetColumnContent.
  static TABSBaseDataType ContentType(TABSBaseDataType t);
  virtual TABSAO* GetLeft() { return LeftInput.get(); }
  virtual TABSAO* GetRight() { return RightInput.get(); }
  // A left, right or full outer join: nothing is pushed below it.
  virtual bool IsOuterJoin() const { return false; }
  // A grouping operator: the only one that evaluates aggregates.
  virtual bool IsGroupBy() const { return false; }
  // A set operation or a row limit: conditions from above stay above it (a condition is
  // pushed into every operator a statement builds, so this is asked without a cast).
  virtual bool IsSetOperation() const { return false; }
  virtual bool IsRowLimit() const { return false; }
  // A derived table as the query around it sees it: the columns its select list shows,
  // under its alias. Names below belong to the derived table's own query.
  virtual bool IsDerivedTable() const { return false; }
  // Takes over a condition pushed down to it and ANDs it with its own.
  virtual void AddCondition(std::unique_ptr<TABSExpression> condition);

  // ---- building ----
  virtual bool IsTableOperand() const { return false; }
  // Applies the select list: computed items become columns of this operator (unless they
  // hold aggregates and this is not a grouping operator), field items are looked up (10305
  // "Cannot find field %s"). DISTINCT runs over the projected columns.
  virtual void SetProjection(TABSFields& items, bool distinct);
  // The row around the query whose select list SetProjection applies (a subquery's
  // context): a name of a computed item that this operator lacks is read from there, or
  // from a scope further out, as a constant of the current outer row. With allowUnresolved
  // (a query asked whether it depends on nothing beyond that row) a name found nowhere
  // leaves its item without a type instead of being refused.
  void SetProjectionContext(TABSAO* outerOp, TABSCursor* outerCursor, bool allowUnresolved) {
    projectionOuterOp_ = outerOp;
    projectionOuterCursor_ = outerCursor;
    projectionAllowsUnresolved_ = allowUnresolved;
  }
  // Whether a name of the select list applied was found nowhere (allowUnresolved): the
  // query reads a row further out than the one it was given.
  bool ProjectionUnresolved() const { return projectionUnresolved_; }
  // The sort order of the result as ';'-separated column names: all, the descending ones,
  // the case-insensitive ones.
  virtual void SetOrderBy(const AnsiString& fields, const AnsiString& descending, const AnsiString& caseInsensitive);
  // Offers a table operand an order to read its rows in (its columns, with the direction and
  // case flag of each): it takes the offer when opened if an index of its table gives that
  // order, forwards or backwards, and its condition bounds the keys read on that index.
  virtual void OfferOrder(const std::vector<Integer>& /*columns*/, const std::vector<bool>& /*descending*/,
                          const std::vector<bool>& /*caseInsensitive*/) {}
  // Once opened: the rows come in the order offered.
  virtual bool DeliversOfferedOrder() const { return false; }
  // The rows are made distinct over the columns named in names (';'-separated; either case):
  // Distinct is whether there is one, DistinctColumnNames the text, DistinctColumnCount how
  // many and DistinctColumns the first column of each name (-1 for a name no column has).
  void SetDistinct(const AnsiString& names);
  bool IsDistinct() const { return Distinct; }
  // At most rowCount rows, starting with row firstRow (counted from 1; -1 from the first),
  // taken in the order the input delivers them (the TOP operator sits above any ORDER BY).
  virtual void SetTop(Integer firstRow, Integer rowCount);
  // The result goes into a named table instead of a temporary one; immediate: the statement
  // asked for it to be written there at once (INTO MEMORY IMMEDIATE).
  void SetResultTarget(bool inMemory, bool immediate, const AnsiString& tableName, const AnsiString& databaseName);
  // Every column under a new qualifier (the alias of a derived table).
  virtual void SetQualifier(const AnsiString& alias);
  // The columns that leave the operator: the projected ones, else all.
  std::vector<Integer> OutputColumns() const;
  Integer OutputColumnCount() const {
    return ProjectionApplied ? static_cast<Integer>(ProjectedColumns.size()) : ColumnCount();
  }
  // Calls f(i) for each of OutputColumns, in order, without making the list.
  template <class F>
  void ForEachOutputColumn(F&& f) const {
    if (ProjectionApplied) {
      for (Integer i : ProjectedColumns) f(i);
    } else {
      for (Integer i = 0; i < ColumnCount(); ++i) f(i);
    }
  }
  Integer ColumnCount() const { return static_cast<Integer>(Columns.size()); }
  // Column i; 10306 "Invalid field number - FieldNo = %d, FieldCount = %d" outside the
  // columns.
  const TABSFieldLink& Column(Integer i) const {
    if (i < 0 || i >= ColumnCount()) RaiseInvalidColumn(10306, i);
    return Columns[static_cast<std::size_t>(i)];
  }
  // The name of the field column i stands for: a column of a table its field's name, a
  // column of an input the name the input gives it (down to the table), any other its own
  // name; with ownName a column of an input answers its own name. 10306 outside the columns.
  AnsiString ColumnName(Integer i, bool ownName) const;
  // The first column whose own name or display name is name (either case).
  bool FindColumnByName(const AnsiString& name, Integer& index) const;
  // The column shown at place position (from 0) of the select list, or position itself
  // without one; outside the list 20243 "Invalid field number in ORDER BY clause: %d" with
  // the place counted from 1.
  Integer ProjectedColumnIndex(Integer position) const;
  // The display name of the column at that place; outside the select list 20243 as above.
  AnsiString ProjectedColumnDisplayName(Integer position) const;
  // Column i's type and size, as a result table is made of them; outside the columns 10376
  // and 10377 "Invalid field number - FieldNo = %d, FieldCount = %d".
  TABSAdvancedDataType ColumnDataType(Integer i) const;
  Integer ColumnSize(Integer i) const;
  // Column i's further attribute recorded beside type and size (a computed column's from its
  // expression); outside the columns 10378 "Invalid field number - FieldNo = %d, FieldCount =
  // %d".
  Integer ColumnExtra(Integer i) const;
  // The columns written into the result as it is made, in order: the projected ones, then
  // the sort columns the projection hides (a target table only the projected ones).
  std::vector<Integer> WrittenColumns() const;
  bool HasProjection() const { return ProjectionApplied; }
  bool HasOrder() const { return !OrderFields.empty(); }

  // ---- running ----
  // Opens the inputs and materialises the rows into the result table; outer is the
  // enclosing query's operator and cursor (a subquery's context). The inputs are opened as
  // results that are not live.
  virtual void Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor);
  // Open, for a statement that asked for a live (editable) result or not: LiveResult.
  void Open(bool live, const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
    LiveResult = live;
    Open(context, outerOp, outerCursor);
  }
  bool IsLiveResult() const { return LiveResult; }
  bool IsTargetImmediate() const { return TargetImmediate; }
  // The result tables of this operator keep their pages in memory, never in temporary files.
  bool HasNoTempFiles() const { return NoTempFiles; }
  const std::vector<Integer>& GetDistinctColumns() const { return DistinctColumns; }
  // Opens the table of every table operand of the tree that is not open, depth first, left
  // before right; at the first that cannot be opened, that table is closed and the answer is
  // false (the failure itself is not passed on).
  bool OpenSourceTables();
  // Whether RecordCount can answer once the operator is opened by OpenToCount, without the
  // rows being produced (asked before Open).
  virtual bool CountsWithoutRows() const { return false; }
  // Opens the operator for RecordCount alone: no row is produced, and its columns read
  // nothing meaningful. REQUIRES CountsWithoutRows().
  virtual void OpenToCount(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
    Open(context, outerOp, outerCursor);
  }
  // Whether OpenStreaming may hand the rows over: nothing between producing a row and
  // writing it (DISTINCT, a row limit, a target table) would have held it back.
  bool CanStreamRows() const { return !Distinct && RowLimit < 0 && FirstRow < 0 && TargetTableName.empty(); }
  // Opens the operator as Open does, but gives each row that passes its condition to emit
  // while it is produced, readable through GetColumnValue until emit returns, instead of
  // writing a result table: the rows are not kept. REQUIRES CanStreamRows().
  void OpenStreaming(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor,
                     const TABSRowEmitter& emit);
  // Walks the rows once opened; Eof is true past the last one. A materialised operator's
  // rows are its result table's; any other's are its own row source's (DoFirst ...).
  // (Not virtual: they are asked once per row of every input, and the operators differ
  // only in the Do steps.)
  void First() {
    if (Materialized)
      FirstResultRow();
    else
      DoFirst();
  }
  void Next() {
    if (!Materialized)
      DoNext();
    else if (!eof_)
      NextResultRow();
  }
  bool Eof() { return Materialized ? eof_ : DoEof(); }
  Int64 RecordCount() { return Materialized ? ResultTable->GetRecordCount() : DoRecordCount(); }
  // The cursor the rows are read from once opened (the result table's, or a table operand's).
  virtual TABSTableCursor* RowCursor() { return ResultTable.get(); }
  // Hands over the result table's cursor (a temporary table is then no longer deleted here).
  std::unique_ptr<TABSTableCursor> TakeResultCursor();
  // Whether the result was written to the named target table.
  bool WroteTarget() const { return !TargetTableName.empty() && targetWritten_; }
  // One try at the read locks of the tree's table operands whose table is open, left to
  // right: each its table's lock, taken beside other readers' (none inside a transaction),
  // remembered as the operand's SourceLocked. Every operand tries; false when one was
  // refused. The locks taken stay held until UnlockSourceTables.
  bool LockSourceTables();
  // Every table operand that holds its read lock gives it back and forgets it; false when
  // one could not be given back (that operand keeps it until it goes).
  bool UnlockSourceTables();
  // The table operands of the tree, left to right.
  void CollectTableOperands(std::vector<TABSAO*>& operands);
  // Calls f(operand) for each of them, in that order, without making the list.
  template <class F>
  void ForEachTableOperand(F&& f) {
    if (IsTableOperand()) f(this);
    for (TABSAO* input : {LeftInput.get(), RightInput.get()})
      if (input != nullptr) input->ForEachTableOperand(f);
  }

 protected:
  // The operator's own row source, walked where it has no result table (a table operand
  // reads its table): its first row, the next one, whether it is past the last one, and how
  // many rows it has. By default there are none.
  virtual void DoFirst() {}
  virtual void DoNext() {}
  virtual bool DoEof() { return false; }
  virtual Int64 DoRecordCount() { return Materialized ? ResultTable->GetRecordCount() : 0; }
  // Produces the operator's rows: calls emit once per row while the row's values are
  // readable through GetColumnValue; stops when emit returns false.
  virtual void ProduceRows(const TABSRowEmitter& emit);
  // Appends a column that reads column a of the left input (of input where given: a join's
  // right one), unless skipHidden is set and that column is hidden behind the input's
  // projection. Its name is the input column's display name where the input applied a
  // projection, else the column's name.
  void AddInputColumn(Integer a, bool skipHidden, TABSAO* input = nullptr);
  // The end of FindColumns: the columns found (all: for "*") made visible as asked and
  // appended to indices; returns how many were appended (found, without indices).
  Integer TakeFoundColumns(TABSColumnList& found, bool all, bool unhide, TABSColumnList* indices, bool noUnhide);
  // Gives every column a name no earlier column has: X, X_1, X_12, X_123...
  void MakeUniqueColumnNames();
  // name, or the first of name_1, name_12, ... that no column has as its Name.
  AnsiString UnusedColumnName(const AnsiString& name) const;
  // Where the operator's condition is bound before rows are read.
  void BindCondition(TABSAO* outerOp, TABSCursor* outerCursor);
  // Sorts a cursor by the order lists (a fitting index, else a temporary one).
  void SortCursor(TABSLocalCursor& cursor);

  std::vector<TABSFieldLink> Columns;
  std::vector<Integer> ProjectedColumns;  // column indices in select-list order
  bool ProjectionApplied = false;
  bool HasComputedColumns = false;  // the projection made columns of expressions
  std::unique_ptr<TABSExpression> Condition;  // WHERE / join / HAVING condition; owned
  Int64 RowLimit = -1;                        // TOP: -1 for none
  Int64 FirstRow = -1;
  bool Distinct = false;
  AnsiString DistinctColumnNames;        // as SetDistinct was given them
  Integer DistinctColumnCount = 0;
  std::vector<Integer> DistinctColumns;  // the column of each name
  std::vector<AnsiString> OrderFields;  // the sort columns' names
  // Per sort column: descending (DESC), and compared without case (NO_CASE). Flags, not the
  // words: the sorter and the order offered to a table operand read them per row.
  std::vector<bool> OrderDirections;
  std::vector<bool> OrderCases;
  AnsiString TargetTableName, TargetDatabaseName;
  AnsiString OperandTableName, OperandAlias;  // a table operand's table name and alias
  bool TargetInMemory = false;
  // Asked to be written into the target at once: with LiveResult, a projected result goes
  // straight into the target; otherwise it is made as a temporary result and copied there.
  bool TargetImmediate = false;
  bool LiveResult = false;   // the statement asked for a live result (set by Open)
  // The result tables keep their pages in memory: taken from a table operand's cursor, and
  // from either input of an operator that has inputs.
  bool NoTempFiles = false;
  bool LeftRowNull = false, RightRowNull = false;  // the current row lacks that side
  std::unique_ptr<TABSAO> LeftInput, RightInput;
  std::unique_ptr<TABSTableCursor> ResultTable;  // its cursor; created before the rows are produced
  bool Materialized = false;
  // Set by a producer for the time of ProduceRows: input cursors whose CurrentRecord, at
  // every row it gives, points at a record that stays unchanged until ProduceRows returns and
  // that no other row of that input shares (the producer's own copies of the rows). A value
  // computed from those records alone may then be kept by their addresses. Empty where a
  // producer promises nothing (a scan reads row after row into one buffer).
  std::vector<const TABSCursor*> StableRecordCursors;

  // The bytes of the first fields of the cursor's current record (spare bytes of texts
  // cleared first; a BLOB field's value, not its reference): equal rows, nulls included,
  // give equal keys.
  std::string RowKey(TABSLocalCursor& cursor, std::size_t fields) const;
  // The same of the fields listed, in that order.
  std::string RowKey(TABSLocalCursor& cursor, const std::vector<Integer>& fields) const;
  // Writes every column of the current row into the cursor's current record, as a key: a
  // BLOB column's value goes into the cursor's BLOB store (RowKey reads it there), and the
  // record is never posted.
  void WriteRow(TABSLocalCursor& cursor);
  // Writes column i of the current row into field (physical) of the cursor's current record,
  // a BLOB column's value into the cursor's BLOB store.
  void WriteColumn(Integer i, TABSLocalCursor& cursor, Integer field, TABSVariant& value);

  // Copies column i of the current row into field (physical) of the row being written into
  // ResultTable: a column that leads to a table's field of the same layout, or holds a BLOB,
  // field to field (a BLOB's value, not its reference), any other through ScratchValue.
  void CopyColumnToResult(Integer i, Integer field) { WriteColumn(i, *ResultTable, field, ScratchValue); }
  // The value a column is copied into the result through. It keeps its last value rather
  // than being nulled after each copy: its block is reused for the next row's value.
  TABSVariant ScratchValue;

  // Produces the rows into the result table (the inputs are open).
  void Materialize(const TABSAOContext& context);

 private:
  [[noreturn]] void RaiseInvalidColumn(Integer code, Integer i) const;
  // The walk of the result table.
  void FirstResultRow();
  void NextResultRow();
  // Binds a computed select item to this operator and, for names it lacks, to the
  // projection's context; false when a name is found nowhere and that is allowed: the item
  // then has no type.
  bool BindSelectItem(TABSExpression& expression);
  TABSAO* projectionOuterOp_ = nullptr;
  TABSCursor* projectionOuterCursor_ = nullptr;
  bool projectionAllowsUnresolved_ = false;
  bool projectionUnresolved_ = false;
  bool eof_ = true;                  // walking the result table
  bool resultTemporary_ = false;     // the result table is deleted with the operator
  TABSResultTableSpares* spares_ = nullptr;  // where the temporary result table goes back to
  std::string resultFields_, resultMade_;    // its keys as asked for and as made
  bool targetWritten_ = false;
  const TABSRowEmitter* stream_ = nullptr;  // OpenStreaming's: Materialize gives the rows there
};

// The names as upper-cased, trimmed items of a ';'-separated list.
std::vector<AnsiString> SplitNames(const AnsiString& names);

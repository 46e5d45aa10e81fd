// TABSExprNode: one node of a parsed expression. A node owns its operands and its value,
// which it overwrites at every evaluation, knows its result type and size, binds the field
// references below it, and takes part in aggregation, index-scan analysis and condition
// push-down through the virtual operations below.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "dbengine/foundation/typed_value.h"
#include "platform/classes/object.h"

class TABSAO;
class TABSCursor;
class TABSExpression;
class TABSExprNodeBoolean;
class TABSExprNodeComparison;
class TABSExprNodeConst;
class TABSExprNodeField;
class TABSIndexDef;
class TABSScanSearchCondition;
class TABSScanSearchConditionArray;

// A select-list alias of a plain field: what a condition's field named Alias stands for.
struct TABSSelectAlias {
  AnsiString Alias;
  AnsiString TableName;
  AnsiString FieldName;
};

// Operator codes, stored in every node.
namespace op {
inline constexpr Byte Equal = 1, NotEqual = 2, Greater = 3, Less = 4, GreaterEqual = 5, LessEqual = 6;
inline constexpr Byte Not = 7, And = 8, Or = 9, In = 10, NotIn = 11, Exists = 12, Between = 13, NotBetween = 14,
                      Like = 15, NotLike = 16, IsNull = 17, IsNotNull = 18;
inline constexpr Byte Sum = 21, Negate = 22, Multiply = 23, Divide = 24;
inline constexpr Byte Concat = 25, Upper = 26, Lower = 27, Trim = 28, LTrim = 29, RTrim = 30, Length = 31,
                      Position = 32, Substring = 33;
inline constexpr Byte AggSum = 34, AggAvg = 35, AggMin = 36, AggMax = 37, AggCount = 38, AggCountAll = 39;
inline constexpr Byte Now = 40, CurrentDate = 41, CurrentTime = 42, ToDate = 43, ToString = 44, Extract = 45;
inline constexpr Byte Cast = 46, LastAutoinc = 47, MimeToBin = 48, RowNum = 49;
inline constexpr Byte Abs = 50, Acos = 51, Asin = 52, Atan = 53, Ceil = 54, Cos = 55, Exp = 56, Floor = 57,
                      Log = 58, Power = 59, Rand = 60, Round = 61, Sign = 62, Sin = 63, Sqr = 64, Sqrt = 65;
}  // namespace op

// Counts the edits of operand lists in every tree, so that a compiled form of a tree can
// tell that its tree may have changed.
inline std::atomic<Cardinal> exprTreeEdits{0};
inline Cardinal ExprTreeEdits() { return exprTreeEdits.load(std::memory_order_relaxed); }
inline void NoteExprTreeEdit() { exprTreeEdits.fetch_add(1, std::memory_order_relaxed); }

// The operator's name in messages ("unknown" for codes without one).
AnsiString OperatorName(Byte code);

// A node's value, held inside the node rather than in a block of its own (a statement makes
// and frees a few nodes each); read through it as through a pointer.
class TABSNodeValue {
 public:
  TABSVariant* get() { return &value_; }
  const TABSVariant* get() const { return &value_; }
  TABSVariant* operator->() { return &value_; }
  const TABSVariant* operator->() const { return &value_; }
  TABSVariant& operator*() { return value_; }
  const TABSVariant& operator*() const { return value_; }

 private:
  TABSVariant value_;
};

class TABSExprNode : public TObject {
 public:
  // The operands (any may be nullptr, which is then left out) become the operand list.
  explicit TABSExprNode(Byte opCode, Byte caseInsensitive = 1, Byte partial = 0, TABSExprNode* a = nullptr,
                        TABSExprNode* b = nullptr, TABSExprNode* c = nullptr);
  ~TABSExprNode() override;
  TABSExprNode(const TABSExprNode&) = delete;
  TABSExprNode& operator=(const TABSExprNode&) = delete;

  virtual void Prepare();
  // A TABSExprNodeBoolean (asked where a class test per call would cost more than the rest).
  virtual bool IsBooleanNode() const { return false; }
  // The node as a constant or as a field reference, else nullptr (asked of every operand
  // parsed and of every comparison prepared, where a class test costs more than the rest).
  virtual TABSExprNodeConst* AsConstant() { return nullptr; }
  virtual TABSExprNodeField* AsField() { return nullptr; }
  // The node as a comparison or as a boolean operator, else nullptr (asked of every condition
  // a scan analyses for index keys).
  virtual TABSExprNodeComparison* AsComparison() { return nullptr; }
  virtual TABSExprNodeBoolean* AsBoolean() { return nullptr; }
  // The node's value after evaluating it for the current row; owned by the node.
  virtual TABSVariant* GetValue() = 0;
  virtual void EvaluateRow() {}
  virtual TABSVariant* GetRowValue(Integer) { return nullptr; }
  virtual bool HasAggregate();
  virtual bool IsCountAll() { return false; }
  virtual void ResetAggregate();
  virtual void Accumulate();
  virtual void SetAggregateCount(Int64) {}
  virtual void BindToOperators(TABSAO* first, TABSAO* second, TABSCursor* cursor);
  virtual void BindToCursor(TABSCursor* cursor, TABSAO* op, TABSCursor* outerCursor);
  virtual void BindRecordBuffer(Byte* buffer, bool outer);
  // The result's advanced type: the operands' common type (30283 when there is none).
  virtual TABSAdvancedDataType GetDataType();
  virtual Integer GetDataSize();
  virtual Integer GetColumnExtra() { return 0; }
  virtual bool CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool lookup, TABSCursor* outerCursor);
  virtual bool FitsIndexColumn(Integer, Byte, Integer, TABSIndexDef*) { return false; }
  virtual void AddIndexCondition(TABSScanSearchConditionArray&, TABSIndexDef&, TABSExpression*) {}
  virtual void ExtendIndexCondition(TABSScanSearchCondition&, TABSIndexDef&, TABSExpression*) {}
  virtual bool IsEquiJoin(TABSAO*, TABSAO*) { return false; }
  virtual bool UsesOnlyFields(const AnsiString& names);
  // Field references to a select-list alias take the aliased field's names, except
  // qualified ones that name a column of first or second.
  virtual void ResolveSelectAliases(const std::vector<TABSSelectAlias>& aliases, TABSAO* first, TABSAO* second);

  // Writes value into the condition's key at the field, counts the key column and records
  // (owner, this) as covered.
  void AddKeyValue(TABSVariant& value, TABSCursor& cursor, TABSScanSearchCondition& condition,
                   TABSExpression* owner, Integer fieldNo);

  Integer OperandCount() const { return static_cast<Integer>(Operands.size()); }
  TABSExprNode* Operand(Integer i) const { return Operands[static_cast<std::size_t>(i)]; }
  // Appends an owned operand.
  void AddOperand(TABSExprNode* node) {
    NoteExprTreeEdit();
    Operands.push_back(node);
  }
  // Takes the operand out of the list without freeing it; false when it is not there.
  bool ExtractOperand(TABSExprNode* node);
  // Frees the operand at i and puts replacement (owned) in its place.
  void ReplaceOperand(Integer i, TABSExprNode* replacement);

  std::vector<TABSExprNode*> Operands;  // owned children, in order
  Byte Operator = 0;                    // operator code (op::...)
  TABSNodeValue Value;                  // the last evaluated value
  Byte CaseInsensitive = 1;             // read by comparison and LIKE nodes
  Byte Partial = 0;                     // read by comparison nodes
};

using TABSExprNodePtr = std::unique_ptr<TABSExprNode>;

// dest := a copy of source, reusing dest's own block when the sizes agree, so that a node
// evaluated once per row does not allocate once per row.
void CopyValue(TABSVariant& dest, const TABSVariant& source);

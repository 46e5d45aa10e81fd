// The node classes of constants, field references, comparisons, boolean operators and
// arithmetic.
#pragma once

#include "dbengine/sql/expr_node.h"

class TABSExprNodeConst : public TABSExprNode {
 public:
  // Takes the value's type and contents.
  explicit TABSExprNodeConst(const TABSVariant& value);
  // A null constant of the type.
  explicit TABSExprNodeConst(TABSBaseDataType nullType);
  TABSExprNodeConst* AsConstant() override { return this; }
  TABSVariant* GetValue() override { return Value.get(); }
  TABSAdvancedDataType GetDataType() override;
  // A non-null text's length in bytes (wide: characters × 2); otherwise 0.
  Integer GetDataSize() override;
  bool CanEvaluateAt(TABSAO*, TABSAO*, bool, TABSCursor*) override { return true; }
};

// A field reference. Bound to a cursor it reads the cursor's current record (or the buffer
// given by BindRecordBuffer).
class TABSExprNodeField : public TABSExprNode {
 public:
  // Binds at once when cursor is given (30115 when the cursor lacks the field).
  TABSExprNodeField(TABSCursor* cursor, const AnsiString& tableName, const AnsiString& fieldName);
  TABSExprNodeField* AsField() override { return this; }
  // Null when the field's bit is set; 30196 when nothing is bound.
  TABSVariant* GetValue() override;
  // Binds to the first operator that has the column, else (an outer reference) to the
  // cursor; 30197 when none has it.
  void BindToOperators(TABSAO* first, TABSAO* second, TABSCursor* cursor) override;
  void BindToCursor(TABSCursor* cursor, TABSAO* op, TABSCursor* outerCursor) override;
  void BindRecordBuffer(Byte* buffer, bool outer) override;
  // 30284 when unbound.
  TABSAdvancedDataType GetDataType() override;
  Integer GetDataSize() override { return DataSize; }
  Integer GetColumnExtra() override { return ColumnExtra; }
  bool CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool lookup, TABSCursor* outerCursor) override;
  bool UsesOnlyFields(const AnsiString& names) override;
  // The last alias equal to the field name (with no qualifier, or the alias's table) wins,
  // unless the name is qualified and first or second has a column of it.
  void ResolveSelectAliases(const std::vector<TABSSelectAlias>& aliases, TABSAO* first, TABSAO* second) override;

  TABSCursor* Cursor = nullptr;     // the cursor the field is bound to
  TABSAO* AO = nullptr;             // the operator whose current row the field reads
  Byte* RecordBuffer = nullptr;     // the record the field reads when bound to a cursor
  AnsiString TableName;             // the qualifier as written (may be empty)
  AnsiString FieldName;
  AnsiString ResolvedName;          // the operator's name for the bound column
  Integer FieldNo = -1;             // physical field number; -1 until bound
  Integer DataOffset = 0;           // offset of the field in a record buffer
  TABSAdvancedDataType AdvancedType = 0;
  TABSBaseDataType BaseType = 0;
  Integer DataSize = 0;             // declared length of a sized type, else 0
  Integer MemorySize = 0;           // bytes of the field in a record buffer
  Integer ColumnExtra = 0;
  Byte OuterReference = 0;          // belongs to an enclosing query's row
  Byte LookupFlag = 0;
  // An outer reference to the row of a query further out than the one directly around:
  // the operator or cursor that scope reads (CanEvaluateAt finds it), else nil.
  TABSAO* FarAO = nullptr;
  TABSCursor* FarCursor = nullptr;

 private:
  // The content of a BLOB, memo or wide memo field (physical number) of record, read
  // through cursor's table into Value as text; null when cursor is no table cursor.
  void ReadBlob(TABSCursor* cursor, Byte* record, Integer physicalField);
  // The physical field number of the name in the cursor, or -1.
  Integer FindInCursor(TABSCursor& cursor) const;
  // As FindInCursor for the cursor of an enclosing query's row, where the qualifier must
  // name that cursor's table (by its operand's qualifiers); -1 when it names another.
  Integer FindInOuterCursor(TABSCursor& cursor, bool lookup) const;
  // Whether the query op belongs to (or the one around it, which outerOp belongs to) has
  // the field where op (or outerOp) does not: then it is no outer reference here. inOp is
  // how many columns of op have the name.
  bool NamedByQueryLevel(TABSAO* op, std::size_t inOp, TABSAO* outerOp, bool lookup);
  // Looks the field up in the scopes around the query directly outside (OuterScopes).
  bool FindFurtherOut(bool lookup);
  void TakeCursorField(TABSCursor& cursor, Integer fieldNo);
  void TakeColumn(TABSAO& op, Integer column);
  // Binds an outer reference found further out to its operator or cursor; false for any
  // other field.
  bool BindFurtherOut();
};

// =, <>, >, <, >=, <=; with a quantifier its second operand is a subquery.
class TABSExprNodeComparison : public TABSExprNode {
 public:
  TABSExprNodeComparison(Byte opCode, TABSExprNode* left, TABSExprNode* right, Byte strict, Byte caseInsensitive,
                         Byte partial, Byte quantifier = 0);
  // Converts a wide constant compared with an ANSI field to ANSI text.
  void Prepare() override;
  TABSVariant* GetValue() override;
  TABSExprNodeComparison* AsComparison() override { return this; }
  bool FitsIndexColumn(Integer column, Byte previousKind, Integer sessionId, TABSIndexDef* index) override;
  void AddIndexCondition(TABSScanSearchConditionArray& array, TABSIndexDef& index, TABSExpression* owner) override;
  void ExtendIndexCondition(TABSScanSearchCondition& condition, TABSIndexDef& index, TABSExpression* owner) override;
  // field = field with one field in each input (10404 / 10405 for an ambiguous name).
  bool IsEquiJoin(TABSAO* first, TABSAO* second) override;

  // The field and the key value an index could use (see the index-scan analysis); both
  // nullptr when the comparison has none. May set the case-insensitive flag.
  void GetFieldAndKey(TABSExprNodeField*& field, TABSExprNode*& key);

  Byte Strict = 1;      // raw comparison: any null operand gives false
  Byte Quantifier = 0;  // 0 none, 1 ALL, 2 ANY or SOME
};

// NOT, AND, OR, IN, EXISTS, BETWEEN, LIKE, IS [NOT] NULL.
class TABSExprNodeBoolean : public TABSExprNode {
 public:
  TABSExprNodeBoolean(Byte opCode, TABSExprNode* a = nullptr, TABSExprNode* b = nullptr, TABSExprNode* c = nullptr);
  TABSVariant* GetValue() override;
  TABSExprNodeBoolean* AsBoolean() override { return this; }
  bool IsBooleanNode() const override { return true; }
  bool FitsIndexColumn(Integer column, Byte previousKind, Integer sessionId, TABSIndexDef* index) override;
  void AddIndexCondition(TABSScanSearchConditionArray& array, TABSIndexDef& index, TABSExpression* owner) override;
  void ExtendIndexCondition(TABSScanSearchCondition& condition, TABSIndexDef& index, TABSExpression* owner) override;

  // The field an IS [NOT] NULL test is about (inside UPPER or LOWER too), or nullptr.
  TABSExprNodeField* NullTestField() const;
  // The field a BETWEEN of key values bounds in an index (a numeric field), or nullptr.
  TABSExprNodeField* RangeTestField() const;

  AnsiString Escape;  // LIKE's escape text; empty when none

 private:
  void SetBoolean(bool v) { Value->SetAsBoolean(v); }
  TABSVariant* EvaluateLike();
  // BETWEEN on the first column of index: a lower and an upper bound on it.
  bool FitsRange(Integer column, Integer sessionId, TABSIndexDef* index);
  void AddRangeConditions(TABSScanSearchConditionArray& array, TABSIndexDef& index, TABSExpression* owner);
  // A constant ANSI pattern made of Latin letters and digits between optional "%" at its
  // ends is matched directly; false when the pattern has another shape.
  bool MatchSimplePattern(const char* text, bool& match);

  Byte likeShape_ = 255;  // 255 not examined; else bit 0 leading "%", bit 1 trailing "%", 4 none
  AnsiString likeLiteral_;  // the letters and digits of a simple pattern
};

// +, unary -, *, / and the mathematical functions.
class TABSExprNodeArithmetic : public TABSExprNode {
 public:
  TABSExprNodeArithmetic(Byte opCode, TABSExprNode* a = nullptr, TABSExprNode* b = nullptr, TABSExprNode* c = nullptr);
  TABSVariant* GetValue() override;
  TABSAdvancedDataType GetDataType() override;

 private:
  TABSVariant* EvaluateFunction();
};

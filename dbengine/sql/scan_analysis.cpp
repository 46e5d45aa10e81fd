#include "dbengine/sql/scan_analysis.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <typeinfo>
#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_table_expr.h"
#include "dbengine/sql/ao_union.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/expr_function_nodes.h"
#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/scan_search_condition.h"
#include "dbengine/storage/cursor.h"
#include "dbengine/storage/scan_condition.h"
#include "dbengine/storage/session.h"
#include "platform/rtl/strings.h"

namespace {

// A field of the scanned table itself (not an outer reference), or UPPER / LOWER of one;
// caseOp tells which (0 for a plain field).
TABSExprNodeField* IndexableField(TABSExprNode* n, Byte& caseOp) {
  caseOp = 0;
  if (auto* f = n->AsField()) return f->OuterReference ? nullptr : f;
  if ((n->Operator == op::Upper || n->Operator == op::Lower) && dynamic_cast<TABSExprNodeStringFunction*>(n) != nullptr &&
      n->OperandCount() == 1) {
    auto* f = n->Operand(0)->AsField();
    if (f == nullptr || f->OuterReference) return nullptr;
    caseOp = n->Operator;
    return f;
  }
  return nullptr;
}

// A constant, or a field of an enclosing query's row (fixed while the table is scanned).
bool IsKeyValue(TABSExprNode* n) {
  if (n->AsConstant() != nullptr) return true;
  auto* f = n->AsField();
  return f != nullptr && f->OuterReference;
}

bool IsCandidate(TABSExprNode* n) {
  if (n->AsComparison() != nullptr) return true;
  return n->AsBoolean() != nullptr &&
         (n->Operator == op::IsNull || n->Operator == op::IsNotNull || n->Operator == op::Between);
}

bool IsAnd(TABSExprNode* n) { return n->AsBoolean() != nullptr && n->Operator == op::And; }

bool TemporaryIndexFits(const TABSIndexDef& index, Integer sessionId) {
  return !index.Temporary || index.SessionId == sessionId;
}

// The kind of a scan condition for a comparison on an index whose first column is
// ascending or descending.
Byte KindOf(Byte opCode, bool descending) {
  switch (opCode) {
    case op::Equal: return skEqual;
    case op::Less: return descending ? skGreater : skLess;
    case op::Greater: return descending ? skLess : skGreater;
    case op::LessEqual: return descending ? skGreaterOrEqual : skLessOrEqual;
    case op::GreaterEqual: return descending ? skLessOrEqual : skGreaterOrEqual;
    default: return 0;
  }
}

// Walks the candidates of a tree: the root itself, or an AND's operands in order; stops
// when visit answers true.
template <class F>
bool ForEachCandidate(TABSExprNode* root, F&& visit) {
  if (root == nullptr) return false;
  if (IsCandidate(root)) return visit(root);
  if (!IsAnd(root)) return false;
  for (TABSExprNode* n : root->Operands)
    if (IsCandidate(n) && visit(n)) return true;
  return false;
}

std::unique_ptr<TABSScanSearchCondition> MakeIndexCondition(TABSCursor& cursor, const TABSIndexDef& index, Byte kind) {
  auto c = std::make_unique<TABSScanSearchCondition>();
  c->Kind = kind;
  c->KeyBuffer = cursor.AllocRecordBuffer();
  c->KeySize = cursor.RecordBufferSize;
  c->IndexID = index.ObjectId;
  c->IndexDerived = true;
  return c;
}

}  // namespace

// ---- comparison ----

void TABSExprNodeComparison::GetFieldAndKey(TABSExprNodeField*& field, TABSExprNode*& key) {
  field = nullptr;
  key = nullptr;
  if (OperandCount() != 2 || Quantifier != 0) return;
  TABSExprNode* a = Operand(0);
  TABSExprNode* b = Operand(1);
  key = IsKeyValue(b) ? b : IsKeyValue(a) ? a : nullptr;
  Byte caseOp = 0;
  TABSExprNodeField* f = IndexableField(b, caseOp);
  if (f == nullptr || b == key) f = IndexableField(a, caseOp);
  if (f == nullptr || key == nullptr || f == key) {
    field = nullptr;
    key = nullptr;
    return;
  }
  if (caseOp != 0) {
    // UPPER(F) = 'ABC' may use a case-insensitive index: the key must equal its own case.
    TABSVariant* v = key->GetValue();
    if (v->IsNull() || !v->IsString()) {
      key = nullptr;
      return;
    }
    const AnsiString s = v->GetAsString();
    if ((caseOp == op::Upper ? AnsiUpperCase(s) : AnsiLowerCase(s)) != s) {
      key = nullptr;
      return;
    }
    CaseInsensitive = 1;
  }
  field = f;
}

namespace {

// A constant an integer field cannot hold: as a key it has no value in the field's type
// (3000000000 is no INTEGER, nor is the text '3000000000'), so the condition is left to the
// rows' own test, which compares the values themselves.
bool KeyPastIntegerField(const TABSExprNodeField& field, TABSExprNode* key) {
  const TABSBaseDataType t = field.BaseType;
  if (t < btShortInt || t > btCardinal || typeid(*key) != typeid(TABSExprNodeConst)) return false;
  const TABSVariant& v = *key->GetValue();
  if (v.IsNull() || v.GetDataType() == t) return false;
  TABSVariant copy;
  copy.Assign(v, true);
  try {
    copy.CastTo(t);
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

// Writes a comparison's key value into the condition's key. A key from an enclosing row is
// known only now: one the field's type cannot hold (a LARGEINT 5000000000 for an INTEGER
// field, a fraction, a text that is no number of the type) builds no key, and the
// comparison stays with the rows' own test, which compares the values exactly (equal to
// none, or a bound past one end of the type). False when no key was built.
bool AddComparisonKey(TABSExprNode& node, TABSVariant& value, TABSExprNodeField& field,
                      TABSScanSearchCondition& condition, TABSExpression* owner) {
  if (NumberOutsideIntegerType(value, field.BaseType)) return false;
  const bool integerField = field.BaseType >= btShortInt && field.BaseType <= btCardinal;
  try {
    node.AddKeyValue(value, *field.Cursor, condition, owner, field.FieldNo);
  } catch (const std::exception&) {
    if (!integerField || value.GetDataType() == field.BaseType) throw;
    return false;
  }
  return true;
}

}  // namespace

bool TABSExprNodeComparison::FitsIndexColumn(Integer column, Byte previousKind, Integer sessionId,
                                             TABSIndexDef* index) {
  TABSExprNodeField* field;
  TABSExprNode* key;
  GetFieldAndKey(field, key);
  if (field == nullptr || key == nullptr || index == nullptr || column >= index->GetColumnCount()) return false;
  if (!SameText(field->FieldName, index->GetColumn(column).FieldName)) return false;
  if (column == 0 && !TemporaryIndexFits(*index, sessionId)) return false;
  if (IsBlobDataType(field->BaseType)) return false;
  if (KeyPastIntegerField(*field, key)) return false;
  const bool text = IsStringDataType(field->BaseType);
  if (text && index->GetColumn(column).CaseInsensitive != (CaseInsensitive != 0)) return false;
  if (Partial) return false;
  if (Operator < op::Equal || Operator > op::LessEqual || Operator == op::NotEqual) return false;
  if (text && key->GetDataSize() >= field->DataSize) return false;
  if (column > 0 && (Operator != op::Equal || previousKind != skEqual)) return false;
  return true;
}

void TABSExprNodeComparison::AddIndexCondition(TABSScanSearchConditionArray& array, TABSIndexDef& index,
                                               TABSExpression* owner) {
  TABSExprNodeField* field;
  TABSExprNode* key;
  GetFieldAndKey(field, key);
  if (field == nullptr || key == nullptr) throw EABSException(20055, "Pointer is nil");
  if (field->Cursor == nullptr) throw EABSException(20054, "Pointer is nil");
  if (index.GetColumnCount() == 0) throw EABSException(20057, "Invalid index for search");
  // "1 < A" bounds A from below: with the key on the left the operator is turned around.
  static const Byte turned[] = {0, op::Equal, op::NotEqual, op::Less, op::Greater, op::LessEqual, op::GreaterEqual};
  const Byte fieldOp = key == Operand(0) ? turned[Operator] : Operator;
  auto c = MakeIndexCondition(*field->Cursor, index, KindOf(fieldOp, index.GetColumn(0).Descending));
  c->PartialKey = Partial != 0;
  TABSVariant value;
  value.Assign(*key->GetValue());
  if (!AddComparisonKey(*this, value, *field, *c, owner)) return;
  array.Add(std::move(c));
}

void TABSExprNodeComparison::ExtendIndexCondition(TABSScanSearchCondition& condition, TABSIndexDef&,
                                                  TABSExpression* owner) {
  TABSExprNodeField* field;
  TABSExprNode* key;
  GetFieldAndKey(field, key);
  if (field == nullptr || key == nullptr || field->Cursor == nullptr) return;
  TABSVariant value;
  value.Assign(*key->GetValue());
  AddComparisonKey(*this, value, *field, condition, owner);
}

bool TABSExprNodeComparison::IsEquiJoin(TABSAO* first, TABSAO* second) {
  if (Operator != op::Equal || Quantifier != 0 || OperandCount() != 2) return false;
  auto* a = Operand(0)->AsField();
  auto* b = Operand(1)->AsField();
  if (a == nullptr || b == nullptr || a->OuterReference || b->OuterReference) return false;
  // Where each field is found: 1 the first input, 2 the second, 0 nowhere.
  auto place = [&](TABSExprNodeField* f, Integer ambiguousCode) {
    const std::size_t inFirst = first != nullptr ? first->FindColumns(f->TableName, f->FieldName, f->LookupFlag).size() : 0;
    const std::size_t inSecond =
        second != nullptr ? second->FindColumns(f->TableName, f->FieldName, f->LookupFlag).size() : 0;
    if (inFirst + inSecond > 1) throw EABSException(ambiguousCode, "Ambiguous field reference to '%s'", {f->FieldName});
    return inFirst == 1 ? 1 : inSecond == 1 ? 2 : 0;
  };
  const int pa = place(a, 10404), pb = place(b, 10405);
  // An equality of two columns of one input (ON A.X = A.Y, or a table joined to itself on its
  // own column) is no key pair: it stays a condition on the rows, which filters them as SQL
  // reads it, instead of refusing the join.
  return pa != 0 && pb != 0 && pa != pb;
}

// ---- IS NULL / IS NOT NULL ----

TABSExprNodeField* TABSExprNodeBoolean::NullTestField() const {
  if ((Operator != op::IsNull && Operator != op::IsNotNull) || OperandCount() != 1) return nullptr;
  Byte caseOp = 0;
  return IndexableField(Operand(0), caseOp);
}

bool TABSExprNodeBoolean::FitsIndexColumn(Integer column, Byte previousKind, Integer sessionId, TABSIndexDef* index) {
  if (Operator == op::Between) return FitsRange(column, sessionId, index);
  TABSExprNodeField* field = NullTestField();
  if (field == nullptr || index == nullptr || column >= index->GetColumnCount()) return false;
  if (!SameText(field->FieldName, index->GetColumn(column).FieldName)) return false;
  if (column == 0) return TemporaryIndexFits(*index, sessionId);
  return Operator == op::IsNull && previousKind == skEqual;
}

void TABSExprNodeBoolean::AddIndexCondition(TABSScanSearchConditionArray& array, TABSIndexDef& index,
                                            TABSExpression* owner) {
  if (Operator == op::Between) {
    AddRangeConditions(array, index, owner);
    return;
  }
  TABSExprNodeField* field = NullTestField();
  if (field == nullptr) return;
  if (field->Cursor == nullptr) throw EABSException(20254, "Pointer is nil");
  if (index.GetColumnCount() == 0) throw EABSException(20255, "Invalid index for search");
  // Nulls come first in ascending key order.
  const bool descending = index.GetColumn(0).Descending;
  const Byte kind = Operator == op::IsNull ? skEqual : descending ? skLess : skGreater;
  auto c = MakeIndexCondition(*field->Cursor, index, kind);
  TABSVariant null(field->BaseType);
  AddKeyValue(null, *field->Cursor, *c, owner, field->FieldNo);
  array.Add(std::move(c));
}

void TABSExprNodeBoolean::ExtendIndexCondition(TABSScanSearchCondition& condition, TABSIndexDef&,
                                               TABSExpression* owner) {
  TABSExprNodeField* field = NullTestField();
  if (field == nullptr || field->Cursor == nullptr) return;
  TABSVariant null(field->BaseType);
  AddKeyValue(null, *field->Cursor, condition, owner, field->FieldNo);
}

// ---- BETWEEN ----

// A numeric field of the scanned table BETWEEN two numeric key values: the index range
// from the low to the high value holds every row it can be true for. Either bound alone
// only narrows the rows the BETWEEN is tested on; a scan between both (each holding its
// value exactly, neither reaching the nulls) holds exactly the rows it is true for.
// (Measured against SQLite: 2,000 statements with a BETWEEN on an indexed column of 10,000
// rows, each tested on every row instead, fell from 1.18 to 0.07 times SQLite's speed on
// MEMORY and from 1.24 to 0.05 on a database file.)
TABSExprNodeField* TABSExprNodeBoolean::RangeTestField() const {
  if (Operator != op::Between || OperandCount() != 3) return nullptr;
  auto* f = Operand(0)->AsField();
  if (f == nullptr || f->OuterReference || !IsNumericDataType(f->BaseType)) return nullptr;
  if (!IsKeyValue(Operand(1)) || !IsKeyValue(Operand(2))) return nullptr;
  return f;
}

namespace {

// Adds a bound of kind on field for value when the key holds the value exactly (a number
// too large for the field or rounded on the way in would bound something else).
void AddRangeBound(TABSScanSearchConditionArray& array, TABSIndexDef& index, TABSExprNodeField& field,
                   TABSExprNode& bound, Byte kind) {
  const TABSVariant* value = bound.GetValue();
  if (value->IsNull() || !value->IsNumeric()) return;
  TABSCursor& cursor = *field.Cursor;
  auto c = MakeIndexCondition(cursor, index, kind);
  TABSVariant key;
  key.Assign(*value);
  // A whole number of the field's own type is stored as it is: reading it back could only
  // give the value itself.
  const bool exact =
      value->GetDataType() == field.BaseType && field.BaseType >= btShortInt && field.BaseType <= btCardinal;
  TABSVariant stored;
  try {
    cursor.SetFieldValue(key, field.FieldNo, c->KeyBuffer, true);
    if (!exact) {
      Byte* current = cursor.CurrentRecord;
      cursor.CurrentRecord = c->KeyBuffer;
      try {
        cursor.GetFieldValue(stored, field.FieldNo, true);
      } catch (...) {
        cursor.CurrentRecord = current;
        throw;
      }
      cursor.CurrentRecord = current;
    }
  } catch (const std::exception&) {
    return;
  }
  if (!exact && (stored.IsNull() || stored.Compare(*value) != crEqual)) return;
  c->KeyFieldCount = 1;
  array.Add(std::move(c));
}

}  // namespace

bool TABSExprNodeBoolean::FitsRange(Integer column, Integer sessionId, TABSIndexDef* index) {
  TABSExprNodeField* field = RangeTestField();
  if (field == nullptr || index == nullptr || column != 0 || index->GetColumnCount() == 0) return false;
  if (!SameText(field->FieldName, index->GetColumn(0).FieldName)) return false;
  if (KeyPastIntegerField(*field, Operand(1)) || KeyPastIntegerField(*field, Operand(2))) return false;
  return TemporaryIndexFits(*index, sessionId);
}

void TABSExprNodeBoolean::AddRangeConditions(TABSScanSearchConditionArray& array, TABSIndexDef& index,
                                             TABSExpression* owner) {
  TABSExprNodeField* field = RangeTestField();
  if (field == nullptr || field->Cursor == nullptr || index.GetColumnCount() == 0) return;
  const bool descending = index.GetColumn(0).Descending;
  const Integer before = array.Count();
  AddRangeBound(array, index, *field, *Operand(1), descending ? skLessOrEqual : skGreaterOrEqual);
  AddRangeBound(array, index, *field, *Operand(2), descending ? skGreaterOrEqual : skLessOrEqual);
  if (array.Count() != before + 2) return;
  for (Integer i = before; i < before + 2; ++i) {
    array.Item(i).RangeOwner = owner;
    array.Item(i).RangeNode = this;
  }
}

// ---- the array's calls ----

void ExtractScanConditions(TABSExpression* owner, TABSIndexDefs& indexDefs, TABSScanSearchConditionArray& array,
                           Integer sessionId) {
  ForEachCandidate(owner->Root, [&](TABSExprNode* n) {
    for (Integer i = 0; i < indexDefs.Count(); ++i) {
      TABSIndexDef* index = indexDefs.GetIndexDef(i);
      if (n->FitsIndexColumn(0, 0, sessionId, index)) n->AddIndexCondition(array, *index, owner);
    }
    return false;
  });
}

bool ConditionFitsIndex(TABSExpression* owner, TABSScanSearchCondition& condition, TABSIndexDef& index) {
  if (condition.KeyFieldCount >= index.GetColumnCount()) return false;
  return ForEachCandidate(owner->Root, [&](TABSExprNode* n) {
    if (!n->FitsIndexColumn(condition.KeyFieldCount, condition.Kind, -1, &index)) return false;
    n->ExtendIndexCondition(condition, index, owner);
    return true;
  });
}

void RemoveScanConditionNodes(TABSExpression* owner, TABSScanSearchConditionArray& array, Integer index1,
                              Integer index2) {
  for (Integer chosen : {index1, index2}) {
    if (chosen < 0 || chosen >= array.Count()) continue;
    const TABSScanSearchCondition& c = array.Item(chosen);
    for (std::size_t i = 0; i < c.CoveredNodes.size(); ++i) {
      if (c.CoveredNodes[i] != owner) continue;
      TABSExprNode* node = c.CoveredSubExpressions[i];
      if (owner->Root == node) owner->Root = nullptr;
      else if (owner->Root != nullptr) owner->Root->ExtractOperand(node);
    }
  }
}

void AddScanConditionNode(TABSExpression* owner, TABSExprNode* node) {
  if (owner->Root == nullptr) owner->Root = node;
  else owner->Root->AddOperand(node);
}

// ---- push-down and equi-joins ----

void TABSExpression::PushDownConditions(TABSAO* op, TABSAO* outerOp, bool lookup, bool recurse,
                                        TABSCursor* outerCursor) {
  if (op == nullptr) return;
  TABSQueryLevelEntry level(op);
  PushDownInto(op, outerOp, lookup, recurse, outerCursor);
}

void TABSExpression::PushDownInto(TABSAO* op, TABSAO* outerOp, bool lookup, bool recurse, TABSCursor* outerCursor) {
  // Nothing goes below an outer join, a set operation (each member would need its own
  // copy) or a row limit (it would choose other rows).
  // Nor below a derived table: the names there are those of its own query.
  const bool below = !op->IsOuterJoin() && !op->IsSetOperation() && !op->IsRowLimit() && !op->IsDerivedTable();
  if (recurse && below) {
    for (TABSAO* input : {op->GetLeft(), op->GetRight()})
      if (input != nullptr) PushDownInto(input, outerOp, lookup, recurse, outerCursor);
  }
  // Nor into the row limit itself: it would judge the rows before it counts them, and so
  // keep other rows than the first ones of its order. The operator above it judges them.
  if (Root == nullptr || op->IsRowLimit()) return;
  TABSExprNode* pushed = nullptr;
  if (IsAnd(Root)) {
    // The operands taken are chosen before any leaves (a few, nearly always: held in place).
    constexpr std::size_t kFew = 8;
    std::array<TABSExprNode*, kFew> few;
    std::vector<TABSExprNode*> many;
    std::size_t count = 0;
    for (TABSExprNode* n : Root->Operands) {
      if (!n->CanEvaluateAt(op, outerOp, lookup, outerCursor)) continue;
      if (count < kFew) {
        few[count++] = n;
        continue;
      }
      if (many.empty()) many.assign(few.begin(), few.end());
      many.push_back(n);
      ++count;
    }
    const std::span<TABSExprNode* const> taken =
        count <= kFew ? std::span<TABSExprNode* const>(few.data(), count) : std::span<TABSExprNode* const>(many);
    for (TABSExprNode* n : taken) {
      Root->ExtractOperand(n);
      if (pushed == nullptr) pushed = n;
      else if (IsAnd(pushed)) pushed->AddOperand(n);
      else pushed = new TABSExprNodeBoolean(op::And, pushed, n);
    }
    if (Root->OperandCount() == 0) Clear();
  } else if (Root->CanEvaluateAt(op, outerOp, lookup, outerCursor)) {
    pushed = Root;
    Root = nullptr;
  }
  if (pushed != nullptr) op->AddCondition(std::make_unique<TABSExpression>(pushed));
}

Integer TABSExpression::ExtractEquiJoinColumns(TABSAO* first, TABSAO* second,
                                               std::vector<std::pair<AnsiString, AnsiString>>& secondColumns,
                                               std::vector<std::pair<AnsiString, AnsiString>>& firstColumns) {
  if (Root == nullptr) return 0;
  auto take = [&](TABSExprNode* n) {
    auto* a = static_cast<TABSExprNodeField*>(n->Operand(0));
    auto* b = static_cast<TABSExprNodeField*>(n->Operand(1));
    // As written: the join finds each key among all its columns and turns a pair whose first
    // column is the second input's around.
    firstColumns.emplace_back(a->TableName, a->FieldName);
    secondColumns.emplace_back(b->TableName, b->FieldName);
  };
  if (IsAnd(Root)) {
    std::vector<TABSExprNode*> taken;
    for (TABSExprNode* n : Root->Operands)
      if (n->IsEquiJoin(first, second)) {
        take(n);
        taken.push_back(n);
      }
    for (TABSExprNode* n : taken) {
      Root->ExtractOperand(n);
      delete n;
    }
    if (Root->OperandCount() == 0) Clear();
    return static_cast<Integer>(taken.size());
  }
  if (Root->Operator == op::Equal && Root->IsEquiJoin(first, second)) {
    take(Root);
    Clear();
    return 1;
  }
  return 0;
}

// ---- IN lists ----

namespace {

// The key for value in a copy of a record buffer of the cursor, when the field holds the
// value exactly; false otherwise (a number the field cannot hold, or one rounded on the way).
bool KeyForValue(TABSCursor& cursor, TABSExprNodeField& field, const TABSVariant& value, std::vector<Byte>& key) {
  // An INTEGER or LARGEINT value for an INTEGER or LARGEINT field is stored as its own
  // number where the field holds it: the bytes are written here, as storing would write
  // them into a cleared buffer, without the round of values.
  if (field.FieldNo >= 0 && field.FieldNo < cursor.TableFieldDefs.Count() && !value.IsNull()) {
    const TABSFieldDef* f = cursor.TableFieldDefs.GetFieldDef(field.FieldNo);
    const TABSBaseDataType from = value.GetDataType();
    const bool intField = f->BaseType == btInteger && f->MemorySize == 4;
    const bool largeField = f->BaseType == btLargeInt && f->MemorySize == 8;
    if ((intField || largeField) && ((from == btInteger && value.GetDataSize() == 4) ||
                                     (from == btLargeInt && value.GetDataSize() == 8))) {
      Int64 v;
      if (from == btInteger) {
        Integer narrow;
        std::memcpy(&narrow, value.GetDataBuffer(), 4);
        v = narrow;
      } else {
        std::memcpy(&v, value.GetDataBuffer(), 8);
      }
      if (intField && (v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Integer>::max()))
        return false;
      key.assign(static_cast<std::size_t>(cursor.RecordBufferSize), 0);
      if (intField) {
        const Integer narrow = static_cast<Integer>(v);
        std::memcpy(key.data() + f->MemoryOffset, &narrow, 4);
      } else {
        std::memcpy(key.data() + f->MemoryOffset, &v, 8);
      }
      SetBufferBit(false, field.FieldNo, key.data());
      return true;
    }
  }
  Byte* buffer = cursor.AllocRecordBuffer();
  bool exact = false;
  TABSVariant stored, copy;
  copy.Assign(value);
  Byte* current = cursor.CurrentRecord;
  try {
    cursor.SetFieldValue(copy, field.FieldNo, buffer, true);
    cursor.CurrentRecord = buffer;
    cursor.GetFieldValue(stored, field.FieldNo, true);
    exact = !stored.IsNull() && stored.Compare(value) == crEqual;
  } catch (const std::exception&) {
    exact = false;
  }
  cursor.CurrentRecord = current;
  if (exact) key.assign(buffer, buffer + cursor.RecordBufferSize);
  cursor.FreeRecordBuffer(buffer);
  return exact;
}

void AddInListKey(TABSExpression* owner, TABSExprNode* node, TABSCursor& cursor,
                  std::vector<TABSScanCondition>& keys) {
  if (node->AsBoolean() == nullptr || node->Operator != op::In || node->OperandCount() < 2)
    return;
  auto* field = node->Operand(0)->AsField();
  if (field == nullptr || field->OuterReference || field->Cursor != &cursor || !IsNumericDataType(field->BaseType))
    return;
  const Integer sessionId = cursor.Session ? cursor.Session->SessionID : -1;
  TABSIndexDef* index = nullptr;
  for (Integer i = 0; i < cursor.IndexDefs.Count() && index == nullptr; ++i) {
    TABSIndexDef* candidate = cursor.IndexDefs.GetIndexDef(i);
    if (candidate->GetColumnCount() > 0 && TemporaryIndexFits(*candidate, sessionId) &&
        SameText(field->FieldName, candidate->GetColumn(0).FieldName))
      index = candidate;
  }
  if (index == nullptr) return;
  TABSScanCondition condition;
  for (Integer i = 1; i < node->OperandCount(); ++i) {
    TABSExprNode* item = node->Operand(i);
    if (!IsKeyValue(item)) return;
    const TABSVariant* value = item->GetValue();
    if (value->IsNull()) continue;  // equal to nothing
    std::vector<Byte> key;
    if (!value->IsNumeric() || !KeyForValue(cursor, *field, *value, key)) return;
    condition.Alternatives.push_back(std::move(key));
  }
  if (condition.Alternatives.empty()) return;  // only NULLs: the scan of the whole table finds none
  condition.IndexID = index->ObjectId;
  condition.IndexDerived = true;
  condition.Key.KeyFieldCount = 1;
  condition.Key.Kind = skEqual;
  condition.Key.KeyRecord = condition.Alternatives.front().data();
  // Every key holds its value exactly (KeyForValue), and a NULL of the list matches no
  // record: a scan of these keys finds the records the IN holds for and no others, so the
  // IN need not be tested again on each of them while the scan runs on it.
  condition.Covered.push_back({owner, node});
  keys.push_back(std::move(condition));
}

}  // namespace

void ExtractInListKeys(TABSExpression* owner, TABSCursor& cursor, std::vector<TABSScanCondition>& keys) {
  TABSExprNode* root = owner->Root;
  if (root == nullptr) return;
  if (!IsAnd(root)) {
    AddInListKey(owner, root, cursor, keys);
    return;
  }
  for (TABSExprNode* n : root->Operands) AddInListKey(owner, n, cursor, keys);
}

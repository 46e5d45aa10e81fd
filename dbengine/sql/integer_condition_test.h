// TABSIntegerConditionTest: a filter prepared for a scan when it is a comparison of an
// integer field of the record with an integer constant (or a BETWEEN of two such
// constants, or an IN of a list of such constants), or an AND of such comparisons: the
// fields are read from the record and compared as numbers, without binding the expression
// or going through its values. A record with a null among those fields is tested by the
// expression itself, so the answer is always the expression's.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/storage/table_data.h"

class TABSExpression;
class TABSExprNode;
class TABSExprNodeField;

class TABSIntegerConditionTest : public TABSPreparedRecordTest {
 public:
  // nullptr when the expression has another shape. The expression must keep its shape and
  // constants while the test is used.
  static std::unique_ptr<TABSPreparedRecordTest> Prepare(TABSExpression* expression);

  bool Test(Byte* record) override;

 private:
  // field op constant, with the operands in that order.
  struct Term {
    Integer FieldNo;   // null bit number
    Integer Offset;    // data offset in the record
    bool Wide;         // 64-bit field and constant, else 32-bit
    Byte Operator;     // op::Equal .. op::LessEqual, or op::In
    Int64 Constant;
    Integer ListEnd;   // op::In: its constants are list_[Constant, ListEnd)
  };

  explicit TABSIntegerConditionTest(TABSExpression* expression) : expression_(expression) {}
  // Adds the terms of node (an AND of them, or one); false for another shape.
  bool AddNode(TABSExprNode* node);
  // Adds field code constant; false for a field or constant it cannot test in place.
  bool AddTerm(const TABSExprNodeField* field, Byte code, const TABSVariant& constant);
  // Adds field IN (the constants of node's operands from the second on); false as AddTerm.
  bool AddList(const TABSExprNodeField* field, TABSExprNode* node);
  // The number the constant holds when it has the layout of the field (wide or not).
  static bool ConstantFor(bool wide, const TABSVariant& constant, Int64& value);

  TABSExpression* expression_;  // not owned; tests records with nulls
  std::vector<Term> terms_;     // all must hold
  std::vector<Int64> list_;     // the constants of the IN terms
};

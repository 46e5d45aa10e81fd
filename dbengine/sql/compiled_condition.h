// TABSCompiledCondition: a condition's tree compiled once into typed steps over the fields of
// the record it reads, so that a test of one row computes numbers instead of typed values.
//
// Compiled are: fields and constants of SMALLINT, INTEGER, LARGEINT, FLOAT and LOGICAL;
// +, -, *, / over those; the six comparisons, BETWEEN and IS [NOT] NULL over them; [NOT] IN
// over a list of integers; AND, OR and NOT. Any other node (LIKE, other lists, functions,
// subqueries, texts, dates ...) is a step that
// evaluates that node through its own value, so the whole condition is always covered and
// its answer is always the general evaluation's: the same types, widths, null rules and
// evaluation order, A - B between integers as their difference. A row whose arithmetic
// fails (a zero divisor, a result its type cannot hold) is left to the general evaluation,
// which raises the fault.
#pragma once

#include <memory>

#include "dbengine/sql/expr_node.h"

namespace compiled_condition {
struct Step;
}

class TABSCompiledCondition {
 public:
  // What Test found: the condition's value (a null being false), or that the general
  // evaluation must answer for this row (Fault), or for this and every later row because
  // a field is no longer bound as it was compiled (Stale).
  enum Answer { False = 0, True = 1, Fault = 2, Stale = 3 };

  // nullptr when the root is not a boolean node with at least one compiled step.
  static std::unique_ptr<TABSCompiledCondition> Compile(TABSExprNode* root);

  ~TABSCompiledCondition();
  TABSCompiledCondition(const TABSCompiledCondition&) = delete;
  TABSCompiledCondition& operator=(const TABSCompiledCondition&) = delete;

  // The condition on the records its fields are bound to now. REQUIRES the tree's shape
  // and constants to be as they were compiled.
  Answer Test();

 private:
  explicit TABSCompiledCondition(std::unique_ptr<compiled_condition::Step> root);
  std::unique_ptr<compiled_condition::Step> root_;  // the compiled root, of a boolean kind
};

// TABSScanSearchCondition and TABSScanSearchConditionArray: the parts of a cursor's filter
// that an index can answer. The array holds one condition per filter expression and the
// index conditions found in them; the back end picks at most two index conditions to scan
// with, detaches the sub-expressions they enforce from the filters for the scan and puts
// them back afterwards.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TABSExpression;
class TABSExprNode;
class TABSIndexDefs;

// How a record's key compares with the search key.
inline constexpr Byte skEqual = 1, skLess = 2, skGreater = 3, skLessOrEqual = 4, skGreaterOrEqual = 5;

class TABSScanSearchCondition : public TObject {
 public:
  explicit TABSScanSearchCondition(bool keyBufferNotOwned = false);
  ~TABSScanSearchCondition() override;
  TABSScanSearchCondition(const TABSScanSearchCondition&) = delete;
  TABSScanSearchCondition& operator=(const TABSScanSearchCondition&) = delete;

  // Copies every field; the key buffer into an own zero-filled block of KeySize bytes.
  void Assign(const TABSScanSearchCondition& source);

  TABSExpression* Node = nullptr;   // the filter expression of an expression condition
  Byte Kind = 0;                    // sk*; 0 for an expression condition
  Byte* KeyBuffer = nullptr;        // the search key (a record buffer), or nullptr
  Integer KeySize = 0;              // bytes in KeyBuffer
  Integer KeyFieldCount = 0;        // leading index fields the key covers
  Integer IndexID = -1;             // the index the condition uses; -1 for none
  bool IndexDerived = false;        // made for an index
  std::vector<TABSExpression*> CoveredNodes;       // entry i: the filter of sub-expression i
  std::vector<TABSExprNode*> CoveredSubExpressions;  // sub-expressions the key enforces
  bool KeyBufferNotOwned = false;   // KeyBuffer belongs to someone else
  bool PartialKey = false;          // the key holds partial lengths
  // A bound of a range test (in RangeOwner) that, scanned together with the test's other
  // bound, enforces the test exactly; nullptr otherwise.
  TABSExpression* RangeOwner = nullptr;
  TABSExprNode* RangeNode = nullptr;
};

class TABSScanSearchConditionArray : public TObject {
 public:
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // REQUIRES 0 <= i < Count().
  TABSScanSearchCondition& Item(Integer i) const { return *items_[static_cast<std::size_t>(i)]; }

  // A condition standing for a whole filter expression.
  void AddExpression(TABSExpression* node);
  // Appends a copy of condition; 10388 for one with neither a node nor an index.
  void Add(const TABSScanSearchCondition& condition);
  // Appends condition itself (its key buffer included), the same checks.
  void Add(std::unique_ptr<TABSScanSearchCondition> condition);
  // 10413 for a position outside the array.
  void Delete(Integer index);
  // Collects the index conditions of every filter expression and extends those on
  // multi-column indexes by further key columns.
  void BuildIndexConditions(TABSIndexDefs& indexDefs, Integer sessionId);
  // Deletes every index condition but the two chosen ones (positions, -1 for none) and
  // returns their corrected positions.
  void DeleteIndexConditionsExcept(Integer& index1, Integer& index2);
  // Takes the sub-expressions the chosen conditions enforce out of their filters; puts
  // them back (also after a failed scan).
  void DetachCoveredExpressions(Integer index1, Integer index2);
  void ReattachCoveredExpressions(Integer index1, Integer index2);

 private:
  std::vector<std::unique_ptr<TABSScanSearchCondition>> items_;  // owned conditions in order
};

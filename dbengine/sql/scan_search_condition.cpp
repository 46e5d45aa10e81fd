#include "dbengine/sql/scan_search_condition.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/sql/scan_analysis.h"
#include "dbengine/storage/meta_object_defs.h"

TABSScanSearchCondition::TABSScanSearchCondition(bool keyBufferNotOwned) : KeyBufferNotOwned(keyBufferNotOwned) {}

TABSScanSearchCondition::~TABSScanSearchCondition() {
  if (KeyBuffer != nullptr && !KeyBufferNotOwned) {
    void* p = KeyBuffer;
    MemoryManager.FreeAndNillMem(p);
  }
}

void TABSScanSearchCondition::Assign(const TABSScanSearchCondition& source) {
  if (KeyBuffer != nullptr && !KeyBufferNotOwned) {
    void* p = KeyBuffer;
    MemoryManager.FreeAndNillMem(p);
  }
  KeyBuffer = nullptr;
  if (source.KeyBuffer != nullptr && source.KeySize > 0) {
    KeyBuffer = static_cast<Byte*>(MemoryManager.AllocMem(source.KeySize));
    std::memcpy(KeyBuffer, source.KeyBuffer, static_cast<std::size_t>(source.KeySize));
  }
  KeyBufferNotOwned = false;
  Node = source.Node;
  Kind = source.Kind;
  KeySize = source.KeySize;
  KeyFieldCount = source.KeyFieldCount;
  IndexID = source.IndexID;
  IndexDerived = source.IndexDerived;
  CoveredNodes = source.CoveredNodes;
  CoveredSubExpressions = source.CoveredSubExpressions;
  PartialKey = source.PartialKey;
  RangeOwner = source.RangeOwner;
  RangeNode = source.RangeNode;
}

void TABSScanSearchConditionArray::AddExpression(TABSExpression* node) {
  auto c = std::make_unique<TABSScanSearchCondition>();
  c->Node = node;
  items_.push_back(std::move(c));
}

void TABSScanSearchConditionArray::Add(const TABSScanSearchCondition& condition) {
  if (condition.Node == nullptr && condition.IndexID == -1)
    throw EABSException(10388, "Invalid scan condition - indexID = %d, count = %d", {condition.IndexID, Count()});
  auto c = std::make_unique<TABSScanSearchCondition>();
  c->Assign(condition);
  items_.push_back(std::move(c));
}

void TABSScanSearchConditionArray::Add(std::unique_ptr<TABSScanSearchCondition> condition) {
  if (condition->Node == nullptr && condition->IndexID == -1)
    throw EABSException(10388, "Invalid scan condition - indexID = %d, count = %d", {condition->IndexID, Count()});
  items_.push_back(std::move(condition));
}

void TABSScanSearchConditionArray::Delete(Integer index) {
  if (index < 0 || index >= Count())
    throw EABSException(10413, "Invalid item number - ItemNo = %d, ItemCount = %d", {index, Count()});
  items_.erase(items_.begin() + index);
}

void TABSScanSearchConditionArray::BuildIndexConditions(TABSIndexDefs& indexDefs, Integer sessionId) {
  const Integer initial = Count();
  for (Integer i = 0; i < initial; ++i)
    if (Item(i).Node != nullptr) ExtractScanConditions(Item(i).Node, indexDefs, *this, sessionId);
  std::vector<TABSExpression*> nodes;
  for (const auto& c : items_)
    if (c->Node != nullptr) nodes.push_back(c->Node);
  if (nodes.empty()) return;
  for (const auto& c : items_) {
    if (c->Node != nullptr) continue;
    auto* index = static_cast<TABSIndexDef*>(indexDefs.FindByObjectId(c->IndexID));
    if (index == nullptr || index->GetColumnCount() < 2) continue;
    bool grown = true;
    while (grown) {
      grown = false;
      for (TABSExpression* node : nodes) {
        if (ConditionFitsIndex(node, *c, *index)) {
          grown = true;
          break;
        }
      }
    }
  }
}

void TABSScanSearchConditionArray::DeleteIndexConditionsExcept(Integer& index1, Integer& index2) {
  // Positions are compared as integers, so every position of the array can be kept and -1
  // never stands for a real one: as members of a set of byte values, -1 would be taken for
  // position 255 and a position above 255 would wrap onto another one, deleting the
  // condition the scan was planned with. Every position is examined, the last one included.
  Integer i = 0;
  while (i < Count()) {
    if (i == index1 || i == index2 || !Item(i).IndexDerived) {
      ++i;
      continue;
    }
    Delete(i);
    if (index1 > i) --index1;
    if (index2 > i) --index2;
    i = 0;
  }
}

void TABSScanSearchConditionArray::DetachCoveredExpressions(Integer index1, Integer index2) {
  for (const auto& c : items_)
    if (c->Node != nullptr) RemoveScanConditionNodes(c->Node, *this, index1, index2);
}

void TABSScanSearchConditionArray::ReattachCoveredExpressions(Integer index1, Integer index2) {
  // Both chosen conditions may enforce the same sub-expression (one comparison serving two
  // indexes), or be the same condition; it was taken out once, so it goes back once: a
  // second attach would add it to the filter twice, or make a root its own operand.
  std::vector<std::pair<TABSExpression*, TABSExprNode*>> done;
  for (Integer chosen : {index1, index2}) {
    if (chosen < 0 || chosen >= Count()) continue;
    const TABSScanSearchCondition& c = Item(chosen);
    for (std::size_t i = 0; i < c.CoveredNodes.size(); ++i) {
      const std::pair<TABSExpression*, TABSExprNode*> pair{c.CoveredNodes[i], c.CoveredSubExpressions[i]};
      if (std::find(done.begin(), done.end(), pair) != done.end()) continue;
      done.push_back(pair);
      AddScanConditionNode(pair.first, pair.second);
    }
  }
}

// TABSScanCondition and TABSScanConditionList: what a record search must satisfy, in the
// form the table back end plans scans with. A condition is either an expression (a filter,
// Locate's expression), tested on each candidate record, or a key condition on an index:
// the record's key compared with a key over the first fields of the index. Key conditions
// come from the cursor (FindKey's key, its range, the distinct step) or are derived from
// the expressions; a derived one names the sub-expressions it enforces exactly, which a
// scan on it may take out of their expressions while it runs.
#pragma once

#include <functional>
#include <vector>

#include "dbengine/storage/index.h"

class TABSExpression;
class TABSExprNode;

// A sub-expression of an expression.
struct TABSCoveredExpression {
  TABSExpression* Owner = nullptr;
  TABSExprNode* Node = nullptr;
};

class TABSScanCondition {
 public:
  TABSScanCondition() = default;
  // The key bytes are copied when the source owns them, so that Key points at the copy's own.
  TABSScanCondition(const TABSScanCondition& other);
  TABSScanCondition& operator=(const TABSScanCondition& other);
  TABSScanCondition(TABSScanCondition&& other) noexcept;
  TABSScanCondition& operator=(TABSScanCondition&& other) noexcept;

  // A key condition on index indexId over a key the caller keeps alive.
  static TABSScanCondition ForKey(Integer indexId, const Byte* key, Integer fieldCount, Byte kind);
  static TABSScanCondition ForExpression(TABSExpression* expression);
  bool IsKey() const { return Expression == nullptr; }
  // Takes a copy of size bytes of the key and points Key at it.
  void OwnKey(Integer size);
  // The kind of a comparison result: whether c (record key against the key) meets it.
  static bool Meets(Integer c, Byte kind);

  TABSExpression* Expression = nullptr;  // an expression condition; nullptr for a key condition
  Integer IndexID = -1;                  // the index of a key condition
  TABSIndexKeyCondition Key;             // KeyRecord: ownKey_ or the caller's buffer
  bool IndexDerived = false;             // derived from an expression, which keeps it too
  std::vector<TABSCoveredExpression> Covered;  // what a derived key enforces exactly
  // What a derived key enforces exactly together with the one scanned beside it (its
  // partner) when that names the same: the two bounds of one range test.
  std::vector<TABSCoveredExpression> CoveredWithPartner;
  // An IN list of constants: the keys (record buffers) of which a record's must equal one,
  // Key the first of them. Such a condition merges with no other and is only scanned on
  // in the table's physical order.
  std::vector<std::vector<Byte>> Alternatives;

 private:
  void Repoint();

  std::vector<Byte> ownKey_;  // the key's bytes when the condition owns them
};

class TABSScanConditionList {
 public:
  // Merges the key conditions of each index into as few as say the same: false when two of
  // them contradict, the list then unchanged. Key conditions come first, grouped by index in
  // the order their index first appeared, then the expression conditions in their order.
  // compare compares two keys over a field count on an index; keySize is the bytes of a key
  // that merged conditions copy.
  using TKeyComparer = std::function<Integer(Integer indexId, const Byte* a, const Byte* b, Integer fieldCount)>;
  bool Merge(const TKeyComparer& compare, Integer keySize);
  Integer KeyConditionCount() const;

  std::vector<TABSScanCondition> Items;
};

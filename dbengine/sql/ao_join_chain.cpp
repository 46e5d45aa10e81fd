// A chain of inner and cross joins (the joins of a FROM list, one input after the other) run
// as one search. Joined one by one, each join pairs everything so far with the next input,
// so inputs that no key links to what came before multiply the rows before a later key
// could narrow them. Here the inputs are read once, each key equality of a link becomes a
// test between two inputs with a hash of either side's keys, each link's condition a test
// of the inputs it reads, and the inputs are bound in an order in which every next one is
// reached through a key where possible. The rows found are then given in the order the
// joins one by one would give them: links without keys by the row of the first input, then
// of the second, and so on (each input's rows in the order it delivers them); a keyed link
// in the order of its keys, its smaller side driving (ao_join_order.cpp).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/expr_aggregate_node.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/expr_subquery_node.h"

namespace {

// One key equality of a link, between input a (earlier in FROM) and input b (the link's
// right input). It holds for two rows when both keys are present, their bytes agree (b's
// value cast to a's column type first) and the values compare equal: what the join of the
// link asks.
struct TChainKey {
  std::size_t a = 0, b = 0;
  // The link whose key pair this is, and the pair's columns there.
  TABSAOJoin* link = nullptr;
  Integer left = -1, right = -1;
  // Both columns hold integers: equal bytes are equal values.
  bool exact = false;
  std::unique_ptr<TABSVariant[]> valueA, valueB;  // per row; none for exact keys
  std::vector<std::string> keyA, keyB;  // none for exact keys: their numbers tell them
  std::vector<char> presentA, presentB;
  // Per side, its rows with a present key, sorted by the key's bytes (exact keys: numbers)
  // and, within one key, by row: the rows of one key lie together and ascend.
  std::vector<std::uint32_t> sortedA, sortedB;
  // Per row of one side, the range of the other side's sorted rows with the same key bytes
  // (empty for none); made when first needed.
  using TRange = std::pair<std::uint32_t, std::uint32_t>;
  std::vector<TRange> partnersOfA, partnersOfB;
  bool madeA = false, madeB = false;
  double fanA = 0, fanB = 0;  // rows per distinct present key of each side
  std::size_t mostB = 0;      // the most rows of side b with one key
  // Exact keys: per row of each side its number and whether it is null, as the rows are
  // ordered by the key (the values of the other keys order them).
  std::vector<Int64> numberA, numberB;
  std::vector<char> nullA, nullB;

  // The order of rows x and y of side a (sideA) or b by this key: nulls first (-1, 0, 1).
  int Order(bool sideA, std::uint32_t x, std::uint32_t y) const {
    if (exact) {
      const std::vector<char>& nulls = sideA ? nullA : nullB;
      const std::vector<Int64>& numbers = sideA ? numberA : numberB;
      if (nulls[x] || nulls[y]) return nulls[x] && nulls[y] ? 0 : nulls[x] ? -1 : 1;
      return numbers[x] < numbers[y] ? -1 : numbers[y] < numbers[x] ? 1 : 0;
    }
    const TABSVariant* values = (sideA ? valueA : valueB).get();
    const TABSCompareResult c = values[x].Compare(values[y]);
    return c == crLess ? -1 : c == crGreater ? 1 : 0;
  }

  // Exact keys: sorts one side's rows by their numbers, and within one number by row; its
  // rows per distinct number.
  static double SortNumbers(const std::vector<Int64>& numbers, const std::vector<char>& present,
                            std::vector<std::uint32_t>& sorted) {
    sorted.clear();
    sorted.reserve(numbers.size());
    for (std::size_t r = 0; r < numbers.size(); ++r)
      if (present[r]) sorted.push_back(static_cast<std::uint32_t>(r));
    if (sorted.empty()) return 0.0;
    auto before = [&numbers](std::uint32_t x, std::uint32_t y) {
      return numbers[x] < numbers[y] || (numbers[x] == numbers[y] && x < y);
    };
    // (Rows often come in the order of their keys.)
    if (!std::is_sorted(sorted.begin(), sorted.end(), before)) std::sort(sorted.begin(), sorted.end(), before);
    std::size_t distinct = 1;
    for (std::size_t i = 1; i < sorted.size(); ++i) distinct += numbers[sorted[i]] != numbers[sorted[i - 1]];
    return static_cast<double>(sorted.size()) / static_cast<double>(distinct);
  }

  // Sorts one side's rows; its rows per distinct key.
  static double Sort(const std::vector<std::string>& keys, const std::vector<char>& present,
                     std::vector<std::uint32_t>& sorted) {
    sorted.clear();
    sorted.reserve(keys.size());
    for (std::size_t r = 0; r < keys.size(); ++r)
      if (present[r]) sorted.push_back(static_cast<std::uint32_t>(r));
    if (sorted.empty()) return 0.0;
    bool numbers = true;  // every key the 8 bytes of a number: sorted as big-endian numbers
    for (std::uint32_t r : sorted) numbers = numbers && keys[r].size() == 8;
    if (numbers) {
      // The bytes' order as numbers, so that the order is the one of comparing the bytes.
      std::vector<std::pair<std::uint64_t, std::uint32_t>> byNumber;
      byNumber.reserve(sorted.size());
      for (std::uint32_t r : sorted) {
        std::uint64_t v = 0;
        for (char c : keys[r]) v = v << 8 | static_cast<unsigned char>(c);
        byNumber.emplace_back(v, r);
      }
      std::sort(byNumber.begin(), byNumber.end());
      std::size_t distinct = 0;
      for (std::size_t i = 0; i < byNumber.size(); ++i) {
        sorted[i] = byNumber[i].second;
        distinct += i == 0 || byNumber[i].first != byNumber[i - 1].first;
      }
      return static_cast<double>(sorted.size()) / static_cast<double>(distinct);
    } else {
      std::sort(sorted.begin(), sorted.end(), [&keys](std::uint32_t x, std::uint32_t y) {
        const int c = keys[x].compare(keys[y]);
        return c < 0 || (c == 0 && x < y);
      });
    }
    std::size_t distinct = 1;
    for (std::size_t i = 1; i < sorted.size(); ++i) distinct += keys[sorted[i]] != keys[sorted[i - 1]];
    return static_cast<double>(sorted.size()) / static_cast<double>(distinct);
  }

  // The partners of each row of side a (fromA) or of side b, as ranges of the other side's
  // sorted rows.
  const std::vector<TRange>& Partners(bool fromA) {
    bool& made = fromA ? madeA : madeB;
    auto& partners = fromA ? partnersOfA : partnersOfB;
    if (!made && exact) {
      const auto& sorted = fromA ? sortedB : sortedA;
      const auto& numbers = fromA ? numberB : numberA;
      const auto& fromNumbers = fromA ? numberA : numberB;
      const auto& fromPresent = fromA ? presentA : presentB;
      partners.assign(fromNumbers.size(), TRange{0, 0});
      for (std::size_t r = 0; r < fromNumbers.size(); ++r)
        if (fromPresent[r]) {
          const Int64 number = fromNumbers[r];
          const auto first = std::lower_bound(sorted.begin(), sorted.end(), number,
                                              [&numbers](std::uint32_t x, Int64 k) { return numbers[x] < k; });
          auto last = first;
          while (last != sorted.end() && numbers[*last] == number) ++last;
          partners[r] = {static_cast<std::uint32_t>(first - sorted.begin()), static_cast<std::uint32_t>(last - sorted.begin())};
        }
      made = true;
    }
    if (!made) {
      const auto& sorted = fromA ? sortedB : sortedA;
      const auto& keys = fromA ? keyB : keyA;
      const auto& fromKeys = fromA ? keyA : keyB;
      const auto& fromPresent = fromA ? presentA : presentB;
      partners.assign(fromKeys.size(), TRange{0, 0});
      for (std::size_t r = 0; r < fromKeys.size(); ++r)
        if (fromPresent[r]) {
          const std::string& key = fromKeys[r];
          const auto first = std::lower_bound(sorted.begin(), sorted.end(), key,
                                              [&keys](std::uint32_t x, const std::string& k) { return keys[x] < k; });
          auto last = first;
          while (last != sorted.end() && keys[*last] == key) ++last;
          partners[r] = {static_cast<std::uint32_t>(first - sorted.begin()), static_cast<std::uint32_t>(last - sorted.begin())};
        }
      made = true;
    }
    return partners;
  }
};

bool IsIntegerType(TABSBaseDataType type) {
  return IsNumericDataType(type) && type != btFloat && type != btSingle && type != btExtended && type != btCurrency;
}

// Puts the numbers 0 to count - 1 into order in order: by the values value(i, p) of the
// parts p, each of bits[p] bits, the first part the most significant. The parts of each are
// packed into one number of as many 64-bit words as they need, and those are sorted.
template <class Value>
void SortByParts(std::size_t count, Value value, const std::vector<unsigned>& bits, std::vector<std::uint32_t>& order) {
  unsigned total = 0;
  for (unsigned b : bits) total += b;
  const std::size_t width = std::max<std::size_t>((total + 63) / 64, 1);
  // Per number: its packed words (the lowest first), then the number itself.
  const std::size_t stride = width + 1;
  std::vector<std::uint64_t> packed(count * stride, 0), sorted(count * stride);
  // (Part by part: each reads its rows in one sweep.)
  unsigned low = 0;
  for (std::size_t p = bits.size(); p-- > 0;) {
    if (bits[p] == 0) continue;
    const std::size_t word = low / 64;
    const unsigned offset = low % 64;
    const bool spills = offset + bits[p] > 64;
    std::uint64_t* words = packed.data() + word;
    for (std::size_t i = 0; i < count; ++i, words += stride) {
      const std::uint64_t v = value(i, p);
      words[0] |= v << offset;
      if (spills) words[1] |= v >> (64 - offset);
    }
    low += bits[p];
  }
  for (std::size_t i = 0; i < count; ++i) packed[i * stride + width] = i;
  order.resize(count);
  if (count < 1024) {
    // (Few numbers: compared whole.)
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
      const std::uint64_t* a = packed.data() + x * stride;
      const std::uint64_t* b = packed.data() + y * stride;
      for (std::size_t w = width; w-- > 0;)
        if (a[w] != b[w]) return a[w] < b[w];
      return x < y;
    });
    return;
  }
  auto digit = [&](const std::uint64_t* words, unsigned shift) {
    std::uint64_t d = words[shift / 64] >> (shift % 64);
    if (shift % 64 > 48 && shift / 64 + 1 < width) d |= words[shift / 64 + 1] << (64 - shift % 64);
    return static_cast<std::size_t>(d & 0xFFFF);
  };
  // By the highest 16 bits into runs, then each run compared whole. (The numbers differ:
  // each holds the place of every input's row.)
  const unsigned shift = total > 16 ? total - 16 : 0;
  std::vector<std::size_t> starts(65537, 0);
  for (std::size_t i = 0; i < count; ++i) ++starts[digit(packed.data() + i * stride, shift) + 1];
  for (std::size_t d = 0; d < 65536; ++d) starts[d + 1] += starts[d];
  std::vector<std::size_t> ends(starts.begin() + 1, starts.end());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t* from = packed.data() + i * stride;
    std::copy(from, from + stride, sorted.data() + starts[digit(from, shift)]++ * stride);
  }
  std::vector<std::uint32_t> at(count);
  for (std::size_t i = 0; i < count; ++i) at[i] = static_cast<std::uint32_t>(i);
  auto before = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint64_t* a = sorted.data() + static_cast<std::size_t>(x) * stride;
    const std::uint64_t* b = sorted.data() + static_cast<std::size_t>(y) * stride;
    for (std::size_t w = width; w-- > 0;)
      if (a[w] != b[w]) return a[w] < b[w];
    return false;
  };
  for (std::size_t d = 0, begin = 0; d < 65536; begin = ends[d++])
    if (ends[d] - begin > 1)
      std::sort(at.begin() + static_cast<std::ptrdiff_t>(begin), at.begin() + static_cast<std::ptrdiff_t>(ends[d]),
                before);
  for (std::size_t i = 0; i < count; ++i)
    order[i] = static_cast<std::uint32_t>(sorted[static_cast<std::size_t>(at[i]) * stride + width]);
}

// A link's condition and the inputs it reads.
struct TChainCondition {
  TABSExpression* expression = nullptr;
  std::size_t link = 0;     // the link's place in the chain
  std::vector<char> reads;  // per input
};

// How the search binds the inputs: their order, per input the key it is reached through
// (-1: its rows are all tried), and per step the keys and conditions tested there.
struct TChainPlan {
  std::vector<std::size_t> order;
  std::vector<int> access;
  std::vector<std::vector<std::size_t>> keyTests, conditionTests;
};

// The rows of one input: copies of its cursor's records, side by side.
class TChainRows {
 public:
  explicit TChainRows(std::size_t recordSize) : stride_((recordSize + 15) / 16 * 16) {}
  void Add(const Byte* record, std::size_t size) {
    bytes_.insert(bytes_.end(), record, record + size);
    bytes_.resize(bytes_.size() + (stride_ - size));
  }
  std::size_t Count() const { return stride_ == 0 ? 0 : bytes_.size() / stride_; }
  Byte* Row(std::size_t r) { return bytes_.data() + r * stride_; }

 private:
  std::size_t stride_;  // the record size rounded up, so that every copy starts aligned
  std::vector<Byte> bytes_;
};

}  // namespace

void TABSAOJoin::ProduceChain(const TABSRowEmitter& emit) {
  const std::size_t n = chainInputs_.size();
  // The operators of the chain by address: an input's index, n for a link.
  std::vector<std::pair<const TABSAO*, std::size_t>> operators;
  operators.reserve(n + chainLinks_.size());
  for (std::size_t i = 0; i < n; ++i) operators.emplace_back(chainInputs_[i], i);
  for (TABSAOJoin* link : chainLinks_) operators.emplace_back(link, n);
  std::sort(operators.begin(), operators.end());
  // An input's index, n for a link, n + 1 for an operator outside the chain.
  auto kindOf = [&](const TABSAO* op) {
    const auto found = std::lower_bound(operators.begin(), operators.end(), std::make_pair(op, std::size_t{0}));
    return found != operators.end() && found->first == op ? found->second : n + 1;
  };
  // Column `column` of a link or input as (input, the input's column).
  auto resolve = [&](TABSAO* op, Integer column, std::size_t& input, Integer& inputColumn) {
    for (;;) {
      const std::size_t kind = kindOf(op);
      if (kind < n) {
        input = kind;
        inputColumn = column;
        return true;
      }
      if (kind != n) return false;
      const TABSFieldLink& c = op->Column(column);
      if (c.Computed || c.SourceOperator == nullptr) return false;
      op = c.SourceOperator;
      column = c.SourceIndex;
    }
  };

  // Every input's rows, as copies of its cursor's records.
  std::vector<TABSLocalCursor*> cursors(n);
  std::vector<Byte*> own(n);
  std::vector<TChainRows> rows;
  for (std::size_t i = 0; i < n; ++i) {
    TABSAO& input = *chainInputs_[i];
    cursors[i] = input.RowCursor();
    own[i] = cursors[i]->CurrentRecord;
    const auto size = static_cast<std::size_t>(cursors[i]->RecordBufferSize);
    rows.emplace_back(size);
    for (input.First(); !input.Eof(); input.Next()) rows[i].Add(cursors[i]->CurrentRecord, size);
  }
  // The top's own condition is a test like the links' (unless rows are counted before it).
  std::unique_ptr<TABSExpression> topCondition;
  if (FirstRow < 0) topCondition = std::move(Condition);
  // Every link reads its columns straight from the inputs while the chain runs. The links go
  // from the lowest up, so that a column a link takes from the link below is found there in
  // one step (each link holds the columns of all below it: following every column down the
  // chain would cost the cube of the number of inputs).
  for (TABSAOJoin* link : chainLinks_) {
    link->chainColumns_.assign(static_cast<std::size_t>(link->ColumnCount()), {nullptr, -1});
    const TABSAO* source = nullptr;  // the last column's source and its kind: columns come in runs
    std::size_t kind = n + 1;
    for (Integer c = 0; c < link->ColumnCount(); ++c) {
      const TABSFieldLink& column = link->Column(c);
      if (column.Computed || column.SourceOperator == nullptr) continue;
      auto& target = link->chainColumns_[static_cast<std::size_t>(c)];
      if (column.SourceOperator != source) {
        source = column.SourceOperator;
        kind = kindOf(source);
      }
      if (kind < n) {
        target = {chainInputs_[kind], column.SourceIndex};
      } else if (kind == n) {
        const auto& below = static_cast<TABSAOJoin*>(column.SourceOperator)->chainColumns_;
        if (column.SourceIndex >= 0 && static_cast<std::size_t>(column.SourceIndex) < below.size())
          target = below[static_cast<std::size_t>(column.SourceIndex)];
      }
    }
  }
  // The rows are copies that stay where they are until the chain ends, one per input row:
  // what is computed from them alone may be kept by their addresses.
  StableRecordCursors.assign(cursors.begin(), cursors.end());
  auto restore = [&] {
    StableRecordCursors.clear();
    for (TABSAOJoin* link : chainLinks_) link->chainColumns_.clear();
    for (std::size_t i = 0; i < n; ++i) cursors[i]->CurrentRecord = own[i];
    if (topCondition) Condition = std::move(topCondition);
  };
  try {
    // The key equalities.
    std::vector<TChainKey> keys;
    TABSVariant value;
    for (TABSAOJoin* link : chainLinks_)
      for (std::size_t k = 0; k < link->leftKeys_.size(); ++k) {
        TChainKey key;
        key.link = link;
        key.left = link->leftKeys_[k];
        key.right = link->rightKeys_[k];
        Integer columnA = -1, columnB = -1;
        if (!resolve(link, link->leftKeys_[k], key.a, columnA) || !resolve(link, link->rightKeys_[k], key.b, columnB))
          throw EABSException(10309, "Invalid field link: table name = %s, FieldNo = %d",
                              {link->Column(link->leftKeys_[k]).TableName, link->leftKeys_[k]});
        const TABSBaseDataType leftType = KeyHashType(ContentType(link->Column(link->leftKeys_[k]).BaseType),
                                                      ContentType(link->Column(link->rightKeys_[k]).BaseType));
        key.exact = IsIntegerType(leftType) && IsIntegerType(link->Column(link->rightKeys_[k]).BaseType);
        std::unique_ptr<EABSException> uncastLeft;
        for (const bool sideA : {true, false}) {
          const std::size_t input = sideA ? key.a : key.b;
          const Integer column = sideA ? columnA : columnB;
          const std::size_t count = rows[input].Count();
          // The values themselves are compared only where equal bytes may be unequal values.
          auto values = key.exact ? nullptr : std::make_unique<TABSVariant[]>(count);
          std::vector<std::string> bytes(key.exact ? 0 : count);
          std::vector<char> present(count, 0);
          std::vector<Int64>& numbers = sideA ? key.numberA : key.numberB;
          std::vector<char>& nulls = sideA ? key.nullA : key.nullB;
          if (key.exact) {
            numbers.assign(count, 0);
            nulls.assign(count, 0);
          }
          for (std::size_t r = 0; r < count; ++r) {
            cursors[input]->CurrentRecord = rows[input].Row(r);
            chainInputs_[input]->GetColumnContent(column, value);
            if (values) values[r].Assign(value, true);
            if (key.exact) {
              nulls[r] = value.IsNull();
              if (!value.IsNull()) numbers[r] = IntegerOfValue(value);
            }
            if (value.IsNull()) continue;
            // As the join of the link keys its rows: both sides in the type they hash in
            // (KeyHashType), but two integers by their values (a SMALLINT -1 never meets a WORD 65535).
            // A number no value of an integer left key equals meets no row, as a null does.
            if (sideA && !key.exact && value.GetDataType() != leftType &&
                !(value.IsNumeric() && IsNumericDataType(leftType))) {
              // A left key that cannot take the type fails the join only once a right key
              // is there to be compared with it.
              try {
                value.CastTo(leftType);
              } catch (const EABSException& e) {
                if (!uncastLeft) uncastLeft = std::make_unique<EABSException>(e);
                continue;
              }
            }
            if (!sideA && NumberOutsideIntegerType(value, leftType)) continue;
            if (!sideA && !key.exact && value.IsNumeric() && IsNumericDataType(leftType)) {
              // Nor does a number past the range of a number key (money's, say).
              try {
                value.CastTo(leftType);
              } catch (const EABSException&) {
                continue;
              }
            } else if (!sideA && !key.exact)
              link->OnKeyPair(link->leftKeys_[k], link->rightKeys_[k], [&] { value.CastTo(leftType); });
            if (value.IsNull()) continue;
            if (key.exact) {
              // (Told by their numbers.)
            } else if (IsIntegerType(value.GetDataType())) {
              // The bytes the join's key takes (AppendKey): the number as a 64-bit integer.
              const Int64 number = IntegerOfValue(value);
              bytes[r].assign(reinterpret_cast<const char*>(&number), sizeof number);
            } else {
              AppendKey(value, bytes[r]);
            }
            present[r] = 1;
          }
          (sideA ? key.valueA : key.valueB) = std::move(values);
          (sideA ? key.keyA : key.keyB) = std::move(bytes);
          (sideA ? key.presentA : key.presentB) = std::move(present);
        }
        if (uncastLeft && std::find(key.presentB.begin(), key.presentB.end(), 1) != key.presentB.end())
          link->KeyPairFailed(key.left, key.right, *uncastLeft);
        if (key.exact) {
          key.fanA = TChainKey::SortNumbers(key.numberA, key.presentA, key.sortedA);
          key.fanB = TChainKey::SortNumbers(key.numberB, key.presentB, key.sortedB);
        } else {
          key.fanA = TChainKey::Sort(key.keyA, key.presentA, key.sortedA);
          key.fanB = TChainKey::Sort(key.keyB, key.presentB, key.sortedB);
        }
        for (std::size_t i = 0, run = 0; i < key.sortedB.size(); ++i) {
          const std::uint32_t r = key.sortedB[i], q = i > 0 ? key.sortedB[i - 1] : r;
          run = i > 0 && (key.exact ? key.numberB[r] == key.numberB[q] : key.keyB[r] == key.keyB[q]) ? run + 1 : 1;
          key.mostB = std::max(key.mostB, run);
        }
        keys.push_back(std::move(key));
      }

    // The conditions, each with the inputs it reads: the inputs of its link and those before
    // when that cannot be told (a subquery, an aggregate, a column of unknown origin).
    std::vector<TChainCondition> conditions;
    for (std::size_t l = 0; l < chainLinks_.size(); ++l) {
      TABSAOJoin* link = chainLinks_[l];
      TABSExpression* expression = link == this ? topCondition.get() : link->Condition.get();
      if (expression == nullptr || expression->IsEmpty()) continue;
      TChainCondition condition;
      condition.expression = expression;
      condition.link = l;
      condition.reads.assign(n, 0);
      bool known = true;
      std::function<void(TABSExprNode*)> walk = [&](TABSExprNode* node) {
        if (node == nullptr || !known) return;
        if (dynamic_cast<TABSExprNodeSubquery*>(node) != nullptr ||
            dynamic_cast<TABSExprNodeAggregated*>(node) != nullptr) {
          known = false;
          return;
        }
        if (auto* field = dynamic_cast<TABSExprNodeField*>(node)) {
          if (field->RecordBuffer != nullptr || field->OuterReference != 0) return;
          if (field->AO == nullptr) {
            known = false;
            return;
          }
          if (kindOf(field->AO) > n) return;  // the enclosing query
          std::size_t input = 0;
          Integer column = -1;
          if (!resolve(field->AO, field->FieldNo, input, column)) known = false;
          else condition.reads[input] = 1;
          return;
        }
        for (TABSExprNode* operand : node->Operands) walk(operand);
      };
      walk(expression->Root);
      if (!known)
        for (std::size_t i = 0; i <= l + 1; ++i) condition.reads[i] = 1;
      conditions.push_back(std::move(condition));
    }

    // The order of binding over the first m inputs of FROM (the keys and conditions of the
    // links among them): the first input first unless another is much smaller (starting with
    // it lets the rows go out run by run), then always an input a key reaches from the bound
    // ones, the one with the fewest rows per key; without such a key the smallest input left.
    // Ties go to the earlier input. Then what is tested at each step: the keys between the
    // new input and those bound before it, and the conditions whose inputs are all bound by
    // then.
    auto makePlan = [&](std::size_t m) {
      TChainPlan plan;
      std::vector<char> bound(m, 0);
      plan.access.assign(m, -1);
      bool tests = false;
      for (const TChainKey& key : keys) tests = tests || key.b < m;
      for (const TChainCondition& condition : conditions) tests = tests || condition.link + 1 < m;
      // With nothing to test the order changes no work, and FROM order gives the rows in their
      // order as they are found, with no run to hold and sort.
      if (!tests)
        for (std::size_t i = 0; i < m; ++i) plan.order.push_back(i);
      while (plan.order.size() < m) {
        std::size_t best = m;
        double bestFan = 0;
        int bestKey = -1;
        if (!plan.order.empty())
          for (std::size_t k = 0; k < keys.size(); ++k) {
            const TChainKey& key = keys[k];
            if (key.b >= m) continue;
            std::size_t to = m;
            double fan = 0;
            if (bound[key.a] && !bound[key.b]) {
              to = key.b;
              fan = key.fanB;
            } else if (bound[key.b] && !bound[key.a]) {
              to = key.a;
              fan = key.fanA;
            }
            if (to == m) continue;
            if (best == m || fan < bestFan || (fan == bestFan && to < best)) {
              best = to;
              bestFan = fan;
              bestKey = static_cast<int>(k);
            }
          }
        if (best == m)
          for (std::size_t i = 0; i < m; ++i)
            if (!bound[i] && (best == m || rows[i].Count() < rows[best].Count())) best = i;
        if (plan.order.empty() && rows[0].Count() <= 4 * rows[best].Count()) best = 0;
        plan.access[best] = bestKey;
        bound[best] = 1;
        plan.order.push_back(best);
      }
      plan.keyTests.assign(m, {});
      plan.conditionTests.assign(m, {});
      std::vector<std::size_t> step(m);
      for (std::size_t j = 0; j < m; ++j) step[plan.order[j]] = j;
      for (std::size_t k = 0; k < keys.size(); ++k)
        if (keys[k].b < m) plan.keyTests[std::max(step[keys[k].a], step[keys[k].b])].push_back(k);
      for (std::size_t c = 0; c < conditions.size(); ++c) {
        if (conditions[c].link + 1 >= m) continue;
        std::size_t last = 0;
        for (std::size_t i = 0; i < m; ++i)
          if (conditions[c].reads[i]) last = std::max(last, step[i]);
        plan.conditionTests[last].push_back(c);
      }
      return plan;
    };
    const TChainPlan plan = makePlan(n);
    const std::vector<std::size_t>& order = plan.order;

    std::vector<std::uint32_t> current(n, 0);
    // The tests of step j of a plan once its input has its row; the key it was reached
    // through holds by its bytes already.
    auto holds = [&](const TChainPlan& p, std::size_t j, int reachedBy) {
      for (std::size_t k : p.keyTests[j]) {
        const TChainKey& key = keys[k];
        const std::uint32_t ra = current[key.a], rb = current[key.b];
        if (static_cast<int>(k) != reachedBy) {
          if (!key.presentA[ra] || !key.presentB[rb] ||
              (key.exact ? key.numberA[ra] != key.numberB[rb] : key.keyA[ra] != key.keyB[rb]))
            return false;
        } else if (key.exact) {
          continue;
        }
        if (key.exact) continue;
        bool equal = false;
        key.link->OnKeyPair(key.left, key.right,
                            [&] { equal = key.valueA[ra].Compare(key.valueB[rb], true) == crEqual; });
        if (!equal) return false;
      }
      for (std::size_t c : p.conditionTests[j])
        if (!conditions[c].expression->EvaluateBoolean()) return false;
      return true;
    };
    // Calls each(input, row) with every row of the input that may come at step j of a plan:
    // all its rows, or the partners of the key it is reached through; stops when each
    // answers false.
    auto candidates = [&](const TChainPlan& p, std::size_t j, auto&& each) {
      const std::size_t input = p.order[j];
      const int reachedBy = p.access[input];
      if (reachedBy < 0) {
        for (std::uint32_t r = 0; r < rows[input].Count(); ++r)
          if (!each(input, r)) return;
        return;
      }
      TChainKey& key = keys[static_cast<std::size_t>(reachedBy)];
      const bool fromA = key.b == input;
      const auto [first, last] = key.Partners(fromA)[fromA ? current[key.a] : current[key.b]];
      const std::vector<std::uint32_t>& partners = fromA ? key.sortedB : key.sortedA;
      for (std::uint32_t g = first; g < last; ++g)
        if (!each(input, partners[g])) return;
    };
    // The rows of the first m inputs that the links among them give, counted up to limit.
    auto countPrefix = [&](std::size_t m, std::uint64_t limit) {
      const TChainPlan p = makePlan(m);
      std::uint64_t count = 0;
      auto walk = [&](auto& self, std::size_t j) -> void {
        if (j == m) {
          ++count;
          return;
        }
        candidates(p, j, [&](std::size_t input, std::uint32_t r) {
          current[input] = r;
          cursors[input]->CurrentRecord = rows[input].Row(r);
          if (holds(p, j, p.access[input])) self(self, j + 1);
          return count < limit;
        });
      };
      if (m > 0) walk(walk, 0);
      return count;
    };

    // Without keys the links give their rows in FROM order: by the row of the first input,
    // then of the second, and so on. The search binds the first inputs of FROM first (as many
    // as the order allows), each in its own order: rows found are in order as far as those
    // inputs go. The rows alike in them are kept until the search leaves that run, then
    // sorted by the other inputs' rows and given, so that no more than one run is held. A
    // keyed link gives its rows in the order of its keys (ao_join_order.cpp): with one, every
    // row is kept and sorted at the end.
    bool keyed = false;
    for (TABSAOJoin* link : chainLinks_) keyed = keyed || !link->leftKeys_.empty();
    std::size_t sorted = 0;
    if (!keyed)
      while (sorted < n && order[sorted] == sorted) ++sorted;
    // The rest of a row as one number when it fits (the other inputs' rows as digits).
    bool fits = !keyed;
    std::uint64_t span = 1;
    for (std::size_t i = sorted; i < n && fits; ++i) {
      const std::uint64_t c = std::max<std::uint64_t>(rows[i].Count(), 1);
      fits = span <= UINT64_MAX / c;
      span *= c;
    }
    std::vector<std::uint32_t> found;  // the run's rows, n input rows each
    std::vector<std::uint32_t> byRow;
    std::vector<std::uint64_t> number;
    bool go = true;
    auto give = [&](const std::uint32_t* base, std::size_t count) {
      for (std::size_t f = 0; go && f < count; ++f) {
        const std::uint32_t* tuple = base + static_cast<std::size_t>(byRow[f]) * n;
        for (std::size_t i = 0; i < n; ++i) cursors[i]->CurrentRecord = rows[i].Row(tuple[i]);
        go = emit();
      }
    };
    auto flush = [&] {
      const std::size_t count = found.size() / n;
      if (count == 0) return;
      const std::uint32_t* base = found.data();
      byRow.resize(count);
      std::iota(byRow.begin(), byRow.end(), 0u);
      if (fits) {
        number.resize(count);
        for (std::size_t f = 0; f < count; ++f) {
          std::uint64_t v = 0;
          for (std::size_t i = sorted; i < n; ++i) v = v * rows[i].Count() + base[f * n + i];
          number[f] = v;
        }
        std::sort(byRow.begin(), byRow.end(), [&](std::uint32_t x, std::uint32_t y) { return number[x] < number[y]; });
      } else {
        std::sort(byRow.begin(), byRow.end(), [&](std::uint32_t x, std::uint32_t y) {
          return std::lexicographical_compare(base + x * n + sorted, base + x * n + n, base + y * n + sorted,
                                              base + y * n + n);
        });
      }
      give(base, count);
      found.clear();
    };
    auto search = [&](auto& self, std::size_t j) -> void {
      if (j == n) {
        if (sorted == n) go = emit();
        else found.insert(found.end(), current.begin(), current.end());
        return;
      }
      candidates(plan, j, [&](std::size_t input, std::uint32_t r) {
        current[input] = r;
        cursors[input]->CurrentRecord = rows[input].Row(r);
        if (holds(plan, j, plan.access[input])) {
          self(self, j + 1);
          // A run ends with a row of the last input bound in FROM order.
          if (sorted < n && j + 1 == sorted) flush();
        }
        return go;
      });
    };
    bool empty = false;
    for (std::size_t i = 0; i < n; ++i) empty = empty || rows[i].Count() == 0;
    if (!empty) search(search, 0);
    if (!keyed) {
      if (go) flush();
    } else {
      // Link l joins the rows of inputs 0 to l with those of input l + 1. Its right input
      // drives when it has fewer rows than the links below give: known from the inputs'
      // counts, or from the rows found, or else counted.
      const std::size_t links = chainLinks_.size();
      const std::size_t count = found.size() / n;
      const std::uint32_t* base = found.data();
      std::vector<std::vector<std::size_t>> linkKeys(links);
      for (std::size_t k = 0; k < keys.size(); ++k) linkKeys[keys[k].b - 1].push_back(k);
      // An input's count as the join of it would ask (a table's count may walk its cursor,
      // which must not write into the copies of its rows).
      std::vector<Int64> counts(n, -1);
      auto inputCount = [&](std::size_t i) {
        if (counts[i] < 0) {
          Byte* const at = cursors[i]->CurrentRecord;
          cursors[i]->CurrentRecord = own[i];
          counts[i] = std::max<Int64>(chainInputs_[i]->RecordCount(), 0);
          cursors[i]->CurrentRecord = at;
        }
        return static_cast<std::uint64_t>(counts[i]);
      };
      // The rows of the first m inputs counted without a search, where the keys among them
      // are of integers and link them as a forest (no two paths of keys between two inputs)
      // and no link among them has a condition: an input's row stands for the rows of its
      // subtree it is in, the product over its branches of the rows its partners there
      // stand for; the rows are the product over the trees of their roots' rows.
      // (kUncounted where that does not hold.)
      constexpr std::uint64_t kUncounted = UINT64_MAX, kMostCounted = std::uint64_t{1} << 62;
      std::vector<std::vector<std::uint64_t>> weights;
      std::vector<std::size_t> component, visit;
      std::vector<std::vector<std::size_t>> edges;  // per input, its keys
      std::vector<int> via;                          // per input, the key to its parent
      auto treeCount = [&](std::size_t m) -> std::uint64_t {
        for (const TChainCondition& condition : conditions)
          if (condition.link + 1 < m) return kUncounted;
        component.resize(m);
        std::iota(component.begin(), component.end(), std::size_t{0});
        auto root = [&](std::size_t i) {
          while (component[i] != i) i = component[i] = component[component[i]];
          return i;
        };
        edges.assign(m, {});
        for (std::size_t k = 0; k < keys.size(); ++k) {
          const TChainKey& key = keys[k];
          if (key.b >= m) continue;
          if (!key.exact) return kUncounted;
          const std::size_t x = root(key.a), y = root(key.b);
          if (x == y) return kUncounted;
          component[y] = x;
          edges[key.a].push_back(k);
          edges[key.b].push_back(k);
        }
        auto times = [](std::uint64_t a, std::uint64_t b) {
          return a != 0 && b > kMostCounted / a ? kMostCounted : a * b;
        };
        weights.resize(n);
        for (std::size_t i = 0; i < m; ++i) weights[i].assign(rows[i].Count(), 1);
        // Each tree from its first input, parents before children; then children first.
        via.assign(m, -2);
        std::uint64_t total = 1;
        for (std::size_t start = 0; start < m; ++start) {
          if (via[start] != -2) continue;
          via[start] = -1;
          visit.assign(1, start);
          for (std::size_t v = 0; v < visit.size(); ++v)
            for (std::size_t k : edges[visit[v]]) {
              const std::size_t other = keys[k].a == visit[v] ? keys[k].b : keys[k].a;
              if (via[other] != -2) continue;
              via[other] = static_cast<int>(k);
              visit.push_back(other);
            }
          for (std::size_t v = visit.size(); v-- > 1;) {
            const std::size_t child = visit[v];
            TChainKey& key = keys[static_cast<std::size_t>(via[child])];
            const bool childIsB = key.b == child;
            const std::vector<TChainKey::TRange>& partners = key.Partners(childIsB);
            const std::vector<std::uint32_t>& sorted = childIsB ? key.sortedB : key.sortedA;
            std::vector<std::uint64_t>& parent = weights[childIsB ? key.a : key.b];
            for (std::size_t r = 0; r < parent.size(); ++r) {
              std::uint64_t sum = 0;
              for (std::uint32_t g = partners[r].first; g < partners[r].second; ++g)
                sum = std::min(sum + weights[child][sorted[g]], kMostCounted);
              parent[r] = times(parent[r], sum);
            }
          }
          std::uint64_t sum = 0;
          for (std::uint64_t w : weights[start]) sum = std::min(sum + w, kMostCounted);
          total = times(total, sum);
        }
        return total;
      };
      std::vector<char> rightOuter(links, 0);
      bool testsBelow = false;  // a key or condition among the links below
      std::uint64_t upper = rows[0].Count();  // the rows below the link at most
      for (std::size_t l = 0; l < links; ++l) {
        if (l > 0) {
          testsBelow = testsBelow || !linkKeys[l - 1].empty();
          for (const TChainCondition& condition : conditions) testsBelow = testsBelow || condition.link == l - 1;
          std::uint64_t reach = rows[l].Count();
          for (std::size_t k : linkKeys[l - 1]) reach = std::min<std::uint64_t>(reach, keys[k].mostB);
          upper = reach != 0 && upper > UINT64_MAX / reach ? UINT64_MAX : upper * reach;
        }
        if (linkKeys[l].empty()) continue;
        const std::uint64_t inner = inputCount(l + 1);
        std::uint64_t most = 1;  // the rows below at most: the product of the inputs' counts
        for (std::size_t i = 0; i <= l; ++i) {
          const std::uint64_t c = inputCount(i);
          most = c != 0 && most > UINT64_MAX / c ? UINT64_MAX : most * c;
        }
        // Without tests below, the rows below are all their inputs' combinations.
        if (!testsBelow || most <= inner) {
          rightOuter[l] = inner < most;
          continue;
        }
        // At most as many rows below as the rows below the link below times the most rows
        // of its right input that one key of a link there reaches (all its rows without keys):
        // the right input drives only when it has fewer.
        if (upper <= inner) continue;
        if (const std::uint64_t counted = treeCount(l + 1); counted != kUncounted) {
          rightOuter[l] = counted > inner;
          continue;
        }
        // At least as many rows below as the rows found hold of any one input below.
        std::uint64_t least = 0;
        std::vector<char> seen;
        for (std::size_t i = 0; i <= l && least <= inner; ++i) {
          seen.assign(rows[i].Count(), 0);
          std::uint64_t distinct = 0;
          for (std::size_t f = 0; f < count; ++f) {
            char& mark = seen[base[f * n + i]];
            distinct += mark == 0;
            mark = 1;
          }
          least = std::max(least, distinct);
        }
        rightOuter[l] = least > inner || countPrefix(l + 1, inner + 1) > inner;
      }
      if (count < 64) {
        // Few rows: compared link by link from the top, each link by its driving side's keys
        // and row, then the other side's, the inputs below standing for their rows by the
        // order of the links below (-1, 0, 1).
        auto sign = [](std::uint32_t a, std::uint32_t b) { return a < b ? -1 : b < a ? 1 : 0; };
        auto keyOrder = [&](std::size_t l, bool sideA, const std::uint32_t* x, const std::uint32_t* y) {
          for (std::size_t k : linkKeys[l]) {
            const std::size_t input = sideA ? keys[k].a : keys[k].b;
            if (const int c = keys[k].Order(sideA, x[input], y[input])) return c;
          }
          return 0;
        };
        auto rowOrder = [&](auto& self, std::size_t joined, const std::uint32_t* x, const std::uint32_t* y) -> int {
          if (joined == 0) return sign(x[0], y[0]);
          const std::size_t l = joined - 1;
          int c = 0;
          if (!rightOuter[l]) {
            if ((c = keyOrder(l, true, x, y)) != 0 || (c = self(self, l, x, y)) != 0 ||
                (c = keyOrder(l, false, x, y)) != 0)
              return c;
            return sign(x[joined], y[joined]);
          }
          if ((c = keyOrder(l, false, x, y)) != 0 || (c = sign(x[joined], y[joined])) != 0 ||
              (c = keyOrder(l, true, x, y)) != 0)
            return c;
          return self(self, l, x, y);
        };
        byRow.resize(count);
        std::iota(byRow.begin(), byRow.end(), 0u);
        std::sort(byRow.begin(), byRow.end(), [&](std::uint32_t x, std::uint32_t y) {
          const std::uint32_t* a = base + static_cast<std::size_t>(x) * n;
          return rowOrder(rowOrder, links, a, base + static_cast<std::size_t>(y) * n) < 0;
        });
        give(base, count);
      } else {
        // Per key and side, each row's place among its input's rows in the order of the key
        // (nulls first, equal keys alike).
        auto keyRanks = [&](const TChainKey& key, bool sideA) {
          const std::size_t input = sideA ? key.a : key.b;
          std::vector<std::uint32_t> byKey(rows[input].Count()), ranks(byKey.size());
          std::iota(byKey.begin(), byKey.end(), 0u);
          std::sort(byKey.begin(), byKey.end(),
                    [&](std::uint32_t x, std::uint32_t y) { return key.Order(sideA, x, y) < 0; });
          for (std::size_t i = 0; i < byKey.size(); ++i)
            ranks[byKey[i]] = i == 0 ? 0 : ranks[byKey[i - 1]] + (key.Order(sideA, byKey[i - 1], byKey[i]) < 0 ? 1 : 0);
          return ranks;
        };
        // The order of the rows found as the links one by one give them is that of a row of
        // numbers per row, most significant first: the rows of the first input by their
        // place; a link without keys adds the place of its right input's row after those of
        // the inputs before; a keyed link puts its driving side's keys and row first, then the
        // other side's (the inputs before standing for their rows by their own numbers).
        struct TPart {
          const std::vector<std::uint32_t>* ranks;  // a key's ranks, or nullptr: the row's place
          std::size_t input;
        };
        std::vector<std::vector<std::uint32_t>> ranksOf;  // per key, left then right
        ranksOf.reserve(2 * keys.size());
        std::vector<TPart> parts{{nullptr, 0}};
        for (std::size_t l = 0; l < links; ++l) {
          const std::size_t right = l + 1;
          std::vector<TPart> leftKeysOf, rightKeysOf;
          for (std::size_t k : linkKeys[l]) {
            ranksOf.push_back(keyRanks(keys[k], true));
            leftKeysOf.push_back({&ranksOf.back(), keys[k].a});
            ranksOf.push_back(keyRanks(keys[k], false));
            rightKeysOf.push_back({&ranksOf.back(), right});
          }
          rightKeysOf.push_back({nullptr, right});
          std::vector<TPart> next;
          if (rightOuter[l]) next = rightKeysOf;
          next.insert(next.end(), leftKeysOf.begin(), leftKeysOf.end());
          next.insert(next.end(), parts.begin(), parts.end());
          if (!rightOuter[l]) next.insert(next.end(), rightKeysOf.begin(), rightKeysOf.end());
          parts = std::move(next);
        }
        // (ranksOf is reserved, so the parts' pointers stay good.)
        std::vector<unsigned> bits(parts.size(), 0);
        for (std::size_t p = 0; p < parts.size(); ++p) {
          std::uint32_t most = 0;
          const std::size_t rowsOfInput = rows[parts[p].input].Count();
          if (parts[p].ranks == nullptr) most = rowsOfInput == 0 ? 0 : static_cast<std::uint32_t>(rowsOfInput - 1);
          else
            for (std::uint32_t r : *parts[p].ranks) most = std::max(most, r);
          while (bits[p] < 32 && (most >> bits[p]) != 0) ++bits[p];
        }
        SortByParts(count, [&](std::size_t f, std::size_t p) {
          const std::uint32_t row = base[f * n + parts[p].input];
          return parts[p].ranks == nullptr ? row : (*parts[p].ranks)[row];
        }, bits, byRow);
        give(base, count);
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

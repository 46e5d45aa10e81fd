#include "dbengine/sql/compiled_condition.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#include "dbengine/foundation/value_arith.h"
#include "dbengine/foundation/value_conversion.h"
#include "dbengine/sql/expr_basic_nodes.h"

namespace compiled_condition {

// The value kinds a step computes: the base types of the same names, LOGICAL as a truth.
enum class Kind : Byte { I16, I32, I64, F64, Bool };
enum Status : Byte { Present, Null, Fault, Stale };

// A present value: integers (already in their kind's width) and truths in I, floats in D.
union Slot {
  Int64 I;
  Double D;
};

bool IsIntegerKind(Kind k) { return k == Kind::I16 || k == Kind::I32 || k == Kind::I64; }
bool IsNumberKind(Kind k) { return k != Kind::Bool; }

int Width(Kind k) { return k == Kind::I16 ? 2 : k == Kind::I32 ? 4 : 8; }

TABSBaseDataType BaseTypeOf(Kind k) {
  switch (k) {
    case Kind::I16: return btSmallInt;
    case Kind::I32: return btInteger;
    case Kind::I64: return btLargeInt;
    case Kind::F64: return btFloat;
    default: return btLogical;
  }
}

// The kind of a stored value of the type and size, or false for one not compiled.
bool KindOf(TABSBaseDataType type, Integer size, Kind& kind) {
  switch (type) {
    case btSmallInt: kind = Kind::I16; return size == 2;
    case btInteger: kind = Kind::I32; return size == 4;
    case btLargeInt: kind = Kind::I64; return size == 8;
    case btFloat: kind = Kind::F64; return size == 8;
    case btLogical: kind = Kind::Bool; return size == 2;
    default: return false;
  }
}

// A stored value of the kind read from p.
Slot Read(Kind kind, const void* p) {
  Slot s{};
  switch (kind) {
    case Kind::I16: {
      SmallInt v;
      std::memcpy(&v, p, 2);
      s.I = v;
      break;
    }
    case Kind::I32: {
      Integer v;
      std::memcpy(&v, p, 4);
      s.I = v;
      break;
    }
    case Kind::I64: std::memcpy(&s.I, p, 8); break;
    case Kind::F64: std::memcpy(&s.D, p, 8); break;
    case Kind::Bool: {
      SmallInt v;
      std::memcpy(&v, p, 2);
      s.I = v != 0;
      break;
    }
  }
  return s;
}

// The value as a double (the conversion of the general evaluation for the kinds compiled
// into a float domain, where it is exact).
Double AsDouble(Kind k, const Slot& s) { return k == Kind::F64 ? s.D : static_cast<Double>(s.I); }

// The order of two values as the general comparison gives it (a NaN is less).
template <class T>
int Order(T a, T b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

struct Step {
  explicit Step(Kind k) : kind(k) {}
  virtual ~Step() = default;
  virtual Status Eval(Slot& out) = 0;
  // A step that evaluates its node through the general evaluation.
  virtual bool IsGeneral() const { return false; }
  const Kind kind;
};

using StepPtr = std::unique_ptr<Step>;

// A field of the record its node is bound to, read in place. The node is checked at every
// row to be bound still as compiled (a record, the type and size); its record, offset and
// number are read from it, so that a record buffer bound later is the one read.
template <Kind K>
struct FieldStep final : Step {
  FieldStep(TABSExprNodeField* f, TABSBaseDataType type, Integer size)
      : Step(K), field(f), baseType(type), memorySize(size) {}
  Status Eval(Slot& out) override {
    const Byte* record = field->RecordBuffer;
    if (record == nullptr || field->BaseType != baseType || field->MemorySize != memorySize) return Stale;
    const Integer bit = field->FieldNo;
    if ((record[bit / 8] >> (bit % 8)) & 1) return Null;
    out = Read(K, record + field->DataOffset);
    return Present;
  }
  TABSExprNodeField* field;
  TABSBaseDataType baseType;
  Integer memorySize;
};

struct ConstStep final : Step {
  ConstStep(Kind k, bool null, Slot v) : Step(k), isNull(null), value(v) {}
  Status Eval(Slot& out) override {
    if (isNull) return Null;
    out = value;
    return Present;
  }
  bool isNull;
  Slot value;
};

// A truth computed by the node's own evaluation, as AND and OR read their operands.
struct GeneralStep final : Step {
  explicit GeneralStep(TABSExprNode* n) : Step(Kind::Bool), node(n) {}
  Status Eval(Slot& out) override {
    const TABSVariant* v = node->GetValue();
    if (v->IsNull()) return Null;
    if (v->GetDataType() == btLogical && v->GetDataSize() == 2) {
      SmallInt b;
      std::memcpy(&b, v->GetDataBuffer(), 2);
      out.I = b != 0;
    } else {
      out.I = v->GetAsBoolean();
    }
    return Present;
  }
  bool IsGeneral() const override { return true; }
  TABSExprNode* node;
};

// One step of +, -, * or / in the result kind, both operands always evaluated first.
struct ArithStep final : Step {
  ArithStep(Kind k, char o, StepPtr l, StepPtr r) : Step(k), op(o), left(std::move(l)), right(std::move(r)) {}
  template <class T>
  Status Integral(Int64 a, Int64 b, Slot& out) {
    const T x = static_cast<T>(a), y = static_cast<T>(b);
    T r;
    if (op == '+') {
      // A result the type cannot hold is raised by the general evaluation.
      if (__builtin_add_overflow(x, y, &r)) return Fault;
    } else if (op == '-') {
      if (__builtin_sub_overflow(x, y, &r)) return Fault;
    } else if (op == '*') {
      if (__builtin_mul_overflow(x, y, &r)) return Fault;
    } else {
      // The faults of the quotient are raised by the general evaluation.
      if (y == 0 || (x == std::numeric_limits<T>::min() && y == -1)) return Fault;
      r = static_cast<T>(x / y);
    }
    out.I = r;
    return Present;
  }
  Status Eval(Slot& out) override {
    Slot a, b;
    const Status sa = left->Eval(a);
    if (sa >= Fault) return sa;
    const Status sb = right->Eval(b);
    if (sb >= Fault) return sb;
    if (sa == Null || sb == Null) return Null;
    switch (kind) {
      case Kind::I16: return Integral<SmallInt>(a.I, b.I, out);
      case Kind::I32: return Integral<Integer>(a.I, b.I, out);
      case Kind::I64: return Integral<Int64>(a.I, b.I, out);
      default: break;
    }
    const Double x = AsDouble(left->kind, a), y = AsDouble(right->kind, b);
    Double r;
    if (op == '/') {
      if (y == 0) return Fault;
      r = x / y;
    } else {
      r = op == '+' ? x + y : op == '-' ? x - y : x * y;
    }
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return Fault;
    if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) return Fault;
    out.D = r;
    return Present;
  }
  char op;
  StepPtr left, right;
};

struct NegateStep final : Step {
  explicit NegateStep(StepPtr o) : Step(o->kind), operand(std::move(o)) {}
  Status Eval(Slot& out) override {
    const Status s = operand->Eval(out);
    if (s != Present) return s;
    switch (kind) {
      case Kind::I16:
        if (out.I == std::numeric_limits<SmallInt>::min()) return Fault;
        out.I = -out.I;
        break;
      case Kind::I32:
        if (out.I == std::numeric_limits<Integer>::min()) return Fault;
        out.I = -out.I;
        break;
      case Kind::I64:
        if (out.I == std::numeric_limits<Int64>::min()) return Fault;
        out.I = -out.I;
        break;
      default: out.D = -out.D; break;
    }
    return Present;
  }
  StepPtr operand;
};

// How two kinds compare: as 64-bit integers, as doubles, or not compiled.
enum class Domain : Byte { None, Integer, Float };

Domain CompareDomain(Kind l, Kind r) {
  if (!IsNumberKind(l) || !IsNumberKind(r)) return Domain::None;
  if (l == r) return l == Kind::F64 ? Domain::Float : Domain::Integer;
  const TABSBaseDataType c = GetCommonDataType(BaseTypeOf(l), BaseTypeOf(r), true);
  Kind ck;
  if (!KindOf(c, c == btSmallInt ? 2 : c == btInteger ? 4 : 8, ck)) return Domain::None;
  if (IsIntegerKind(ck) && IsIntegerKind(l) && IsIntegerKind(r) && Width(ck) >= Width(l) && Width(ck) >= Width(r))
    return Domain::Integer;
  if (ck == Kind::F64 && l != Kind::I64 && r != Kind::I64) return Domain::Float;
  return Domain::None;
}

int Compare(Domain d, Kind lk, const Slot& a, Kind rk, const Slot& b) {
  return d == Domain::Integer ? Order(a.I, b.I) : Order(AsDouble(lk, a), AsDouble(rk, b));
}

// The comparison's outcome for an order (-1, 0, 1).
bool Holds(Byte op, int order) {
  switch (op) {
    case op::Equal: return order == 0;
    case op::NotEqual: return order != 0;
    case op::Greater: return order > 0;
    case op::Less: return order < 0;
    case op::GreaterEqual: return order >= 0;
    default: return order <= 0;
  }
}

// =, <>, >, <, >=, <=: always a truth; a null operand makes every comparison false when
// strict, else a null is below every value and equal to a null.
struct CompareStep final : Step {
  CompareStep(Byte o, bool s, Domain d, StepPtr l, StepPtr r)
      : Step(Kind::Bool), op(o), strict(s), domain(d), left(std::move(l)), right(std::move(r)) {}
  Status Eval(Slot& out) override {
    Slot a, b;
    const Status sa = left->Eval(a);
    if (sa >= Fault) return sa;
    const Status sb = right->Eval(b);
    if (sb >= Fault) return sb;
    if (sa == Null || sb == Null) {
      out.I = strict ? 0 : Holds(op, sa == sb ? 0 : sa == Null ? -1 : 1);
      return Present;
    }
    out.I = Holds(op, Compare(domain, left->kind, a, right->kind, b));
    return Present;
  }
  Byte op;
  bool strict;
  Domain domain;
  StepPtr left, right;
};

struct BetweenStep final : Step {
  BetweenStep(bool n, Domain l, Domain h, StepPtr v, StepPtr lo, StepPtr hi)
      : Step(Kind::Bool), negated(n), lowDomain(l), highDomain(h), value(std::move(v)), low(std::move(lo)),
        high(std::move(hi)) {}
  Status Eval(Slot& out) override {
    Slot v, l, h;
    const Status sv = value->Eval(v);
    if (sv >= Fault) return sv;
    const Status sl = low->Eval(l);
    if (sl >= Fault) return sl;
    const Status sh = high->Eval(h);
    if (sh >= Fault) return sh;
    if (sv == Null || sl == Null || sh == Null) return Null;
    const bool in = Compare(lowDomain, value->kind, v, low->kind, l) >= 0 &&
                    Compare(highDomain, value->kind, v, high->kind, h) <= 0;
    out.I = in != negated;
    return Present;
  }
  bool negated;
  Domain lowDomain, highDomain;
  StepPtr value, low, high;
};

// [NOT] IN over a list of integers: a null value makes it null; items are read in order
// until one equals the value, and a null item equals nothing (so that a list without the
// value is false, whatever nulls it holds, as the general evaluation has it).
struct InStep final : Step {
  InStep(bool n, StepPtr v, std::vector<StepPtr> i)
      : Step(Kind::Bool), negated(n), value(std::move(v)), items(std::move(i)) {}
  Status Eval(Slot& out) override {
    Slot v;
    const Status sv = value->Eval(v);
    if (sv != Present) return sv;
    bool found = false;
    for (const StepPtr& item : items) {
      Slot x;
      const Status sx = item->Eval(x);
      if (sx >= Fault) return sx;
      if (sx == Present && x.I == v.I) {
        found = true;
        break;
      }
    }
    out.I = found != negated;
    return Present;
  }
  bool negated;
  StepPtr value;
  std::vector<StepPtr> items;
};

struct NullTestStep final : Step {
  NullTestStep(bool n, StepPtr o) : Step(Kind::Bool), negated(n), operand(std::move(o)) {}
  Status Eval(Slot& out) override {
    Slot ignored;
    const Status s = operand->Eval(ignored);
    if (s >= Fault) return s;
    out.I = (s == Null) != negated;
    return Present;
  }
  bool negated;
  StepPtr operand;
};

struct NotStep final : Step {
  explicit NotStep(StepPtr o) : Step(Kind::Bool), operand(std::move(o)) {}
  Status Eval(Slot& out) override {
    const Status s = operand->Eval(out);
    if (s == Present) out.I = !out.I;
    return s;
  }
  StepPtr operand;
};

// AND and OR: operands in order until one decides; a null among the others makes the
// value null.
struct JunctionStep final : Step {
  JunctionStep(bool a, std::vector<StepPtr> o) : Step(Kind::Bool), isAnd(a), operands(std::move(o)) {}
  Status Eval(Slot& out) override {
    bool sawNull = false;
    for (const StepPtr& s : operands) {
      Slot v;
      const Status st = s->Eval(v);
      if (st >= Fault) return st;
      if (st == Null) {
        sawNull = true;
      } else if ((v.I != 0) != isAnd) {
        out.I = !isAnd;
        return Present;
      }
    }
    if (sawNull) return Null;
    out.I = isAnd;
    return Present;
  }
  bool isAnd;
  std::vector<StepPtr> operands;
};

// ---- compiling ----

StepPtr CompileNode(TABSExprNode* node);

// The node as a truth: compiled when it computes one, else through its own evaluation.
StepPtr CompileTruth(TABSExprNode* node) {
  StepPtr s = CompileNode(node);
  if (s && s->kind == Kind::Bool) return s;
  return std::make_unique<GeneralStep>(node);
}

StepPtr CompileField(TABSExprNodeField* f) {
  Kind k;
  if (f->FieldNo < 0 || !KindOf(f->BaseType, f->MemorySize, k)) return nullptr;
  switch (k) {
    case Kind::I16: return std::make_unique<FieldStep<Kind::I16>>(f, f->BaseType, f->MemorySize);
    case Kind::I32: return std::make_unique<FieldStep<Kind::I32>>(f, f->BaseType, f->MemorySize);
    case Kind::I64: return std::make_unique<FieldStep<Kind::I64>>(f, f->BaseType, f->MemorySize);
    case Kind::F64: return std::make_unique<FieldStep<Kind::F64>>(f, f->BaseType, f->MemorySize);
    default: return std::make_unique<FieldStep<Kind::Bool>>(f, f->BaseType, f->MemorySize);
  }
}

StepPtr CompileConst(TABSExprNodeConst* c) {
  const TABSVariant& v = *c->Value;
  Kind k;
  Slot s{};
  if (v.IsNull()) {
    const TABSBaseDataType t = v.GetDataType();
    if (!KindOf(t, t == btSmallInt || t == btLogical ? 2 : t == btInteger ? 4 : 8, k)) return nullptr;
    return std::make_unique<ConstStep>(k, true, s);
  }
  if (!KindOf(v.GetDataType(), v.GetDataSize(), k)) return nullptr;
  return std::make_unique<ConstStep>(k, false, Read(k, v.GetDataBuffer()));
}

// The kind of a + b, a * b or a / b over the kinds, or false when not compiled.
bool ArithmeticKind(Kind l, Kind r, Kind& result) {
  if (!IsNumberKind(l) || !IsNumberKind(r)) return false;
  const TABSBaseDataType c = GetCommonDataType(BaseTypeOf(l), BaseTypeOf(r), false);
  if (!KindOf(c, c == btSmallInt ? 2 : c == btInteger ? 4 : 8, result) || !IsNumberKind(result)) return false;
  if (IsIntegerKind(result)) return IsIntegerKind(l) && IsIntegerKind(r) && Width(result) >= Width(l) &&
                                    Width(result) >= Width(r);
  return l != Kind::I64 && r != Kind::I64;
}

StepPtr CompileArithmetic(TABSExprNode* node) {
  const Byte code = node->Operator;
  if (code == op::Negate) {
    if (node->OperandCount() != 1) return nullptr;
    StepPtr o = CompileNode(node->Operand(0));
    if (!o || !IsNumberKind(o->kind)) return nullptr;
    return std::make_unique<NegateStep>(std::move(o));
  }
  if (code != op::Sum && code != op::Multiply && code != op::Divide) return nullptr;
  if (node->OperandCount() < 1 || (code == op::Divide && node->OperandCount() != 2)) return nullptr;
  const char symbol = code == op::Sum ? '+' : code == op::Multiply ? '*' : '/';
  StepPtr acc = CompileNode(node->Operand(0));
  if (!acc || !IsNumberKind(acc->kind)) return nullptr;
  for (Integer i = 1; i < node->OperandCount(); ++i) {
    TABSExprNode* term = node->Operand(i);
    // A - B: between integers the difference itself, as the general evaluation computes it.
    if (code == op::Sum && term->Operator == op::Negate && term->OperandCount() == 1 &&
        typeid(*term) == typeid(TABSExprNodeArithmetic) && IsIntegerKind(acc->kind)) {
      StepPtr subtrahend = CompileNode(term->Operand(0));
      Kind k;
      if (subtrahend && IsIntegerKind(subtrahend->kind) && ArithmeticKind(acc->kind, subtrahend->kind, k)) {
        acc = std::make_unique<ArithStep>(k, '-', std::move(acc), std::move(subtrahend));
        continue;
      }
    }
    StepPtr next = CompileNode(term);
    Kind k;
    if (!next || !ArithmeticKind(acc->kind, next->kind, k)) return nullptr;
    acc = std::make_unique<ArithStep>(k, symbol, std::move(acc), std::move(next));
  }
  return acc;
}

StepPtr CompileComparison(TABSExprNodeComparison* node) {
  if (node->Quantifier != 0 || node->OperandCount() != 2 || node->Operator < op::Equal ||
      node->Operator > op::LessEqual)
    return nullptr;
  StepPtr l = CompileNode(node->Operand(0));
  if (!l) return nullptr;
  StepPtr r = CompileNode(node->Operand(1));
  if (!r) return nullptr;
  const Domain d = CompareDomain(l->kind, r->kind);
  if (d == Domain::None) return nullptr;
  return std::make_unique<CompareStep>(node->Operator, node->Strict != 0, d, std::move(l), std::move(r));
}

StepPtr CompileBoolean(TABSExprNodeBoolean* node) {
  switch (node->Operator) {
    case op::And:
    case op::Or: {
      // An AND without operands is the empty condition, evaluated as it always was.
      if (node->OperandCount() == 0) return nullptr;
      std::vector<StepPtr> operands;
      bool compiled = false;
      for (TABSExprNode* n : node->Operands) {
        operands.push_back(CompileTruth(n));
        compiled = compiled || !operands.back()->IsGeneral();
      }
      if (!compiled) return nullptr;
      return std::make_unique<JunctionStep>(node->Operator == op::And, std::move(operands));
    }
    case op::Not: {
      if (node->OperandCount() != 1) return nullptr;
      StepPtr o = CompileNode(node->Operand(0));
      if (!o || o->kind != Kind::Bool) return nullptr;
      return std::make_unique<NotStep>(std::move(o));
    }
    case op::IsNull:
    case op::IsNotNull: {
      if (node->OperandCount() < 1) return nullptr;
      StepPtr o = CompileNode(node->Operand(0));
      if (!o) return nullptr;
      return std::make_unique<NullTestStep>(node->Operator == op::IsNotNull, std::move(o));
    }
    case op::In:
    case op::NotIn: {
      // Integers only: their equality is that of their numbers, whatever their widths.
      if (node->OperandCount() < 2) return nullptr;
      StepPtr v = CompileNode(node->Operand(0));
      if (!v || !IsIntegerKind(v->kind)) return nullptr;
      std::vector<StepPtr> items;
      for (Integer i = 1; i < node->OperandCount(); ++i) {
        items.push_back(CompileNode(node->Operand(i)));
        if (!items.back() || !IsIntegerKind(items.back()->kind)) return nullptr;
      }
      return std::make_unique<InStep>(node->Operator == op::NotIn, std::move(v), std::move(items));
    }
    case op::Between:
    case op::NotBetween: {
      if (node->OperandCount() != 3) return nullptr;
      StepPtr v = CompileNode(node->Operand(0)), lo = CompileNode(node->Operand(1)), hi = CompileNode(node->Operand(2));
      if (!v || !lo || !hi) return nullptr;
      const Domain dl = CompareDomain(v->kind, lo->kind), dh = CompareDomain(v->kind, hi->kind);
      if (dl == Domain::None || dh == Domain::None) return nullptr;
      return std::make_unique<BetweenStep>(node->Operator == op::NotBetween, dl, dh, std::move(v), std::move(lo),
                                           std::move(hi));
    }
    default: return nullptr;
  }
}

// The node compiled, or nullptr when it is not (its parent then is not either, or takes
// it as a general truth).
StepPtr CompileNode(TABSExprNode* node) {
  if (node == nullptr) return nullptr;
  const std::type_info& t = typeid(*node);
  if (t == typeid(TABSExprNodeField)) return CompileField(static_cast<TABSExprNodeField*>(node));
  if (t == typeid(TABSExprNodeConst)) return CompileConst(static_cast<TABSExprNodeConst*>(node));
  if (t == typeid(TABSExprNodeArithmetic)) return CompileArithmetic(node);
  if (t == typeid(TABSExprNodeComparison)) return CompileComparison(static_cast<TABSExprNodeComparison*>(node));
  if (t == typeid(TABSExprNodeBoolean)) return CompileBoolean(static_cast<TABSExprNodeBoolean*>(node));
  return nullptr;
}

}  // namespace compiled_condition

namespace cc = compiled_condition;

TABSCompiledCondition::TABSCompiledCondition(std::unique_ptr<cc::Step> root) : root_(std::move(root)) {}

TABSCompiledCondition::~TABSCompiledCondition() = default;

std::unique_ptr<TABSCompiledCondition> TABSCompiledCondition::Compile(TABSExprNode* root) {
  cc::StepPtr s = cc::CompileNode(root);
  if (!s || s->kind != cc::Kind::Bool || s->IsGeneral()) return nullptr;
  return std::unique_ptr<TABSCompiledCondition>(new TABSCompiledCondition(std::move(s)));
}

TABSCompiledCondition::Answer TABSCompiledCondition::Test() {
  cc::Slot v;
  switch (root_->Eval(v)) {
    case cc::Present: return v.I != 0 ? True : False;
    case cc::Null: return False;
    case cc::Fault: return Fault;
    default: return Stale;
  }
}

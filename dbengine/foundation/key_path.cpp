#include "dbengine/foundation/key_path.h"

#include "dbengine/foundation/abs_exception.h"

namespace {
[[noreturn]] void RaiseInvalidPath(Integer code) { throw EABSException(code, "Invalid index key path"); }

// a * b + c, or false when the result leaves the int64 range.
bool MulAdd(Int64 a, Int64 b, Int64 c, Int64& result) {
  Int64 product;
  return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(product, c, &result);
}
}  // namespace

void TABSKeyPath::Assign(const TABSKeyPath& path) {
  Count = path.Count;
  Level = path.Level;
  for (Integer i = 0; i < Count && i < MaxLevels; ++i) Entries[i] = path.Entries[i];
}

void TABSKeyPath::Push(Integer pageNo, Integer position, Integer entryCount) {
  if (Level < 0 || Level >= MaxLevels || Count >= MaxLevels) RaiseInvalidPath(20051);
  Entries[Level] = {pageNo, position, entryCount};
  ++Level;
  ++Count;
}

void TABSKeyPath::Pop() {
  if (Count <= 0) RaiseInvalidPath(20051);
  --Level;
  --Count;
}

Integer TABSKeyPath::PageAtLevel() const {
  if (Level < 0 || Level >= MaxLevels) RaiseInvalidPath(20051);
  return Entries[Level].PageNo;
}

Integer TABSKeyPath::Compare(const TABSKeyPath& other) const {
  if (Count != other.Count) RaiseInvalidPath(20051);
  for (Integer i = 0; i < Count; ++i) {
    if (Entries[i].PageNo != other.Entries[i].PageNo) RaiseInvalidPath(20052);
    if (Entries[i].Position != other.Entries[i].Position) return Entries[i].Position < other.Entries[i].Position ? -1 : 1;
  }
  return 0;
}

Double TABSKeyPath::GetRelativePosition() const {
  // Computed from the deepest level up, so each level's share is scaled by the entry
  // counts of the pages below it. Beyond the int64 range the figure is only an estimate
  // anyway, so the arithmetic switches to floating point rather than overflowing.
  Double a = 1, b = 0;
  for (Integer i = Count - 1; i >= 0; --i) {
    b += static_cast<Double>(Entries[i].Position) * a;
    a *= static_cast<Double>(Entries[i].EntryCount);
  }
  return a == 0 ? 0 : b / a;
}

Int64 TABSKeyPath::ToNumber(Integer keysPerPage) const {
  // Exact integer digits: numbers above 2^53 would lose their order in floating point.
  const Int64 base = Int64{keysPerPage} + 1;
  Int64 number = 0;
  for (Integer i = 0; i < Count; ++i)
    if (!MulAdd(number, base, Int64{Entries[i].Position} + 1, number)) RaiseInvalidPath(20051);
  return number;
}

void TABSKeyPath::FromNumber(Int64 number, Integer keysPerPage) {
  if (keysPerPage < 1) RaiseInvalidPath(20051);
  const Int64 base = Int64{keysPerPage} + 1;
  Integer digits = 0;
  for (Int64 n = number; n > 0; n /= base) ++digits;
  if (digits > MaxLevels) RaiseInvalidPath(20051);
  Reset();
  for (Integer i = digits - 1; i >= 0; --i, number /= base)
    Entries[i] = {-1, static_cast<Integer>(number % base) - 1, 0};
  Count = Level = digits;
}

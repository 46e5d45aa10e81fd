#include "dbengine/sql/expr_function_nodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/wide_text.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"

TABSLastAutoincOpener LastAutoincOpener;

namespace {

bool IsLowChar(WideChar c) { return c <= 32; }
bool IsLowByte(char c) { return static_cast<Byte>(c) <= 32; }

template <class S, class P>
S TrimBy(const S& s, Byte opCode, P low) {
  std::size_t b = 0, e = s.size();
  if (opCode != op::RTrim)
    while (b < e && low(s[b])) ++b;
  if (opCode != op::LTrim)
    while (e > b && low(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The type of UPPER, LOWER, the trims and SUBSTRING: memos become their string types.
TABSAdvancedDataType TextResultType(TABSAdvancedDataType t) {
  if (IsStringAdvancedDataType(t)) return t;
  if (t == atMemo || t == atFormattedMemo) return atString;
  if (t == atWideMemo) return atWideString;
  return t;
}

bool IsMemoType(TABSAdvancedDataType t) { return t == atMemo || t == atFormattedMemo || t == atWideMemo; }

// Whether a node's text has no length before it is read (size: the node's own): a memo's,
// or a text made from one that reports no size (UPPER of a memo). Such a text has no width
// to be cut to, so the nodes built over it report none either and their result column stays
// a memo.
bool HasNoLength(TABSExprNode* n, Integer size) {
  const TABSAdvancedDataType t = n->GetDataType();
  return IsMemoType(t) || (IsStringAdvancedDataType(t) && size <= 0 && ReadsMemo(n));
}

// Replaces every listed operand whose type differs from type by a cast to it, and gives the
// size of each listed operand as it then stands, -1 for a text without a length. Every
// operand is asked its size once: asked again through its cast, nested expressions took
// time exponential in their depth.
// The NULL literal (or a constant that is null): no value to convert, so it fits a result
// of any type. It is read as INTEGER, with which a BLOB, say, has no common type.
bool IsNullConstant(TABSExprNode* n) {
  return typeid(*n) == typeid(TABSExprNodeConst) && n->GetValue()->IsNull();
}

// With nullsFit, a null constant is left as it is (CASE and COALESCE deliver its null).
std::vector<Integer> CastOperandsTo(TABSExprNode& node, const std::vector<Integer>& positions,
                                    TABSAdvancedDataType type, bool nullsFit = false) {
  const bool text = IsStringAdvancedDataType(type) || IsMemoType(type);
  const bool wide = type == atWideMemo || IsWideStringAdvancedDataType(type);
  std::vector<Integer> sizes;
  sizes.reserve(positions.size());
  for (Integer i : positions) {
    TABSExprNode* n = node.Operand(i);
    if (nullsFit && IsNullConstant(n)) {
      sizes.push_back(0);
      continue;
    }
    const TABSAdvancedDataType t = n->GetDataType();
    Integer size = n->GetDataSize();
    const bool whole = HasNoLength(n, size);
    sizes.push_back(whole ? -1 : size);
    if (t == type) continue;
    // A cast to a string type cuts at its width (4,096 bytes for a memo): a text without a
    // length is only brought to the width of its characters, whole, through a cast to the
    // memo of that width (its value is the text).
    if (text && whole) {
      if ((t == atWideMemo || IsWideStringAdvancedDataType(t)) != wide)
        node.Operands[static_cast<std::size_t>(i)] = new TABSExprNodeCast(n, wide ? atWideMemo : atMemo);
      continue;
    }
    if (dynamic_cast<TABSExprNodeCast*>(n) != nullptr && !IsBlobAdvancedDataType(t)) continue;
    TABSExprNodeCast* cast = new TABSExprNodeCast(n, type);
    node.Operands[static_cast<std::size_t>(i)] = cast;
    // A character text cast to a text keeps its size; any other cast has a size of its own.
    if (!text || t < atChar || t > atWideString) sizes.back() = whole ? -1 : cast->GetDataSize();
  }
  return sizes;
}

}  // namespace

bool ReadsMemo(TABSExprNode* node) {
  if (node == nullptr) return false;
  // A condition (a CASE's WHEN) gives a truth value, never text; a comparison of unlike
  // types has no type to ask for.
  if (dynamic_cast<TABSExprNodeComparison*>(node) != nullptr || dynamic_cast<TABSExprNodeBoolean*>(node) != nullptr)
    return false;
  if (IsMemoType(node->GetDataType())) return true;
  return std::any_of(node->Operands.begin(), node->Operands.end(), ReadsMemo);
}

// ---- string functions ----

TABSVariant* TABSExprNodeStringFunction::GetValue() {
  TABSVariant* first = Operand(0)->GetValue();
  switch (Operator) {
    case op::Length: {
      Integer n = 0;
      if (!first->IsNull())
        n = first->IsWideString() ? static_cast<Integer>(first->GetAsWideString().size())
                                  : static_cast<Integer>(first->GetAsString().size());
      Value->Clear(btInteger);
      Value->SetAsInteger(n);
      return Value.get();
    }
    case op::Position: {
      TABSVariant* text = Operand(1)->GetValue();
      Integer n;
      if (text->IsWideString()) {
        const WideString sub = first->IsNull() ? WideString() : first->GetAsWideString();
        const WideString s = text->IsNull() ? WideString() : text->GetAsWideString();
        const std::size_t at = sub.empty() ? WideString::npos : s.find(sub);
        n = at == WideString::npos ? 0 : static_cast<Integer>(at) + 1;
      } else {
        n = Pos(first->IsNull() ? AnsiString() : first->GetAsString(), text->IsNull() ? AnsiString() : text->GetAsString());
      }
      Value->Clear(btInteger);
      Value->SetAsInteger(n);
      return Value.get();
    }
    default: break;
  }
  Value->Assign(*first);
  if (!Value->IsString()) Value->CastTo(btString);
  if (Operator == op::Concat) {
    for (Integer i = 1; i < OperandCount(); ++i) {
      TABSVariant* v = Operand(i)->GetValue();
      if (v->IsNull()) continue;
      if (Value->IsNull()) {
        Value->Assign(*v);
        if (!Value->IsString()) Value->CastTo(btString);
      } else {
        Value->Add(*v);
      }
    }
    return Value.get();
  }
  if (Value->IsNull()) return Value.get();
  const bool wide = Value->IsWideString();
  switch (Operator) {
    case op::Upper:
    case op::Lower:
      if (wide) Value->SetAsWideString(Operator == op::Upper ? ABSWideUpperCase(Value->GetAsWideString())
                                                             : ABSWideLowerCase(Value->GetAsWideString()));
      else Value->SetAsString(Operator == op::Upper ? AnsiUpperCase(Value->GetAsString())
                                                    : AnsiLowerCase(Value->GetAsString()));
      break;
    case op::Trim:
    case op::LTrim:
    case op::RTrim:
      if (wide) Value->SetAsWideString(TrimBy(Value->GetAsWideString(), Operator, IsLowChar));
      else Value->SetAsString(TrimBy(Value->GetAsString(), Operator, IsLowByte));
      if (Value->IsNull()) Value->SetAsString(AnsiString());
      break;
    case op::Substring: {
      // Start and length are read in full: past 32 bits they would wrap, and SUBSTRING(S,
      // 3000000000, 1) gave the first character instead of an empty text.
      Int64 start = Operand(1)->GetValue()->GetAsLargeInt();
      const Integer length = wide ? static_cast<Integer>(Value->GetAsWideString().size())
                                  : static_cast<Integer>(Value->GetAsString().size());
      Int64 count = OperandCount() > 2 ? Operand(2)->GetValue()->GetAsLargeInt() : length;
      if (start < 1) start = 1;
      if (start > length || count < 0) count = 0;
      else count = std::min<Int64>(count, length - start + 1);
      const std::size_t from = static_cast<std::size_t>(std::min<Int64>(start - 1, length));
      const TABSBaseDataType t = Value->GetDataType();
      // Stored with its terminator, as it stands: an empty part stays an empty text, where
      // storing a text would make it null.
      if (wide) {
        const WideString part = Value->GetAsWideString().substr(from, static_cast<std::size_t>(count));
        Value->Clear(t);
        Value->SetData(part.c_str(), static_cast<Integer>(2 * (part.size() + 1)), t);
      } else {
        const AnsiString part = Value->GetAsString().substr(from, static_cast<std::size_t>(count));
        Value->Clear(t);
        Value->SetData(part.c_str(), static_cast<Integer>(part.size()) + 1, t);
      }
      break;
    }
    default: throw EABSException(30130, "Unknown operator: '%s'", {OperatorName(Operator)});
  }
  return Value.get();
}

TABSAdvancedDataType TABSExprNodeStringFunction::GetDataType() {
  switch (Operator) {
    case op::Concat: {
      // Joining makes text of whatever it joins: in a column of the operands' own type (a
      // number, a date) the joined text would not fit and fail to be stored.
      const TABSAdvancedDataType t = TABSExprNode::GetDataType();
      return IsStringAdvancedDataType(t) || IsBlobAdvancedDataType(t) ? t : atString;
    }
    case op::Length:
    case op::Position: return atInteger;
    default: return TextResultType(Operand(0)->GetDataType());
  }
}

Integer TABSExprNodeStringFunction::GetDataSize() {
  switch (Operator) {
    case op::Concat: {
      const TABSAdvancedDataType type = GetDataType();
      std::vector<Integer> all(Operands.size());
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Integer>(i);
      Integer size = 0;
      for (const Integer part : CastOperandsTo(*this, all, type)) {
        if (part < 0) return 0;
        size += part;
      }
      return size;
    }
    case op::Length:
    case op::Position: return 0;
    case op::Substring: {
      const Integer size = Operand(0)->GetDataSize();
      if (size != 0 || !IsStringAdvancedDataType(GetDataType())) return size;
      // The rest of a memo has no length before it is read, as the memo has none: a column
      // of 4,096 bytes would cut every longer memo's rest.
      const bool memo = HasNoLength(Operand(0), size);
      if (OperandCount() < 3) return memo ? 0 : 4096;
      // A length past 32 bits reaches the end as no length does, where it wrapped into
      // another size (4294967297 made a column of one character).
      const Int64 length = Operand(2)->GetValue()->GetAsLargeInt();
      if (length > std::numeric_limits<Integer>::max() || length < std::numeric_limits<Integer>::min())
        return memo ? 0 : 4096;
      // Part of a memo longer than a text column may be (16 MB) stays a memo, where a column
      // of its length was refused.
      if (memo && length > (1 << 24)) return 0;
      return static_cast<Integer>(length);
    }
    default: return Operand(0)->GetDataSize();
  }
}

// ---- date functions ----

TABSVariant* TABSExprNodeDateFunction::GetValue() {
  switch (Operator) {
    case op::Now:
      Value->Clear(btDateTime);
      Value->SetAsDateTime(Now());
      break;
    case op::CurrentDate:
      Value->Clear(btDate);
      Value->SetAsDate(Now());
      break;
    case op::CurrentTime:
      Value->Clear(btTime);
      Value->SetAsTime(Now());
      break;
    case op::ToDate: {
      const TABSVariant* v = Operand(0)->GetValue();
      Value->Clear(btDateTime);
      if (v->IsNull()) break;
      const TDateTime d = Formatter->TextToDateTime(v->GetAsString());
      Value->SetAsDateTime(d);
      // A value without a day is a time, one without a time of day a date.
      if (std::trunc(d) == 0) Value->CastTo(btTime);
      else if (d == std::trunc(d)) Value->CastTo(btDate);
      break;
    }
    case op::ToString: {
      const TABSVariant* v = Operand(0)->GetValue();
      Value->Clear(btString);
      if (v->IsNull()) break;
      // A format that writes nothing gives NULL: a typed value never holds an empty text
      // (storing one leaves it null), so no value of the engine could tell '' from NULL.
      // A time is read as the time of day 0: as a time stamp it has no day, and the date
      // and time that such a stamp reads as is no date the formatter can write.
      const TDateTime when = v->GetDataType() == btTime ? v->GetAsTime() : v->GetAsDateTime();
      const AnsiString text = Formatter->DateTimeToText(when);
      if (!text.empty()) Value->SetAsString(text);
      break;
    }
    case op::Extract: {
      const TABSVariant* v = Operand(0)->GetValue();
      Value->Clear(btWord);
      if (v->IsNull()) break;
      Word parts[4] = {};
      if (Part >= 3) DecodeTime(v->GetAsTime(), parts[0], parts[1], parts[2], parts[3]);
      else DecodeDate(v->GetAsDate(), parts[0], parts[1], parts[2]);
      Value->SetAsWord(parts[Part % 3]);
      break;
    }
    default: throw EABSException(30130, "Unknown operator: '%s'", {OperatorName(Operator)});
  }
  return Value.get();
}

TABSAdvancedDataType TABSExprNodeDateFunction::GetDataType() {
  switch (Operator) {
    case op::Now: return atDateTime;
    case op::CurrentDate: return atDate;
    case op::CurrentTime: return atTime;
    case op::Extract: return atWord;
    case op::ToDate: return Formatter->GetDateTimeDataType();
    case op::ToString: return atString;
    default: throw EABSException(30287, "Unknown operator: '%s'", {OperatorName(Operator)});
  }
}

Integer TABSExprNodeDateFunction::GetDataSize() {
  return Operator == op::ToString ? Formatter->GetMaxTextLength() : 0;
}

// ---- system functions ----

TABSExprNodeSystem::TABSExprNodeSystem(Byte opCode, bool inMemory, const AnsiString& fieldName,
                                       const AnsiString& tableName, const AnsiString& databaseName,
                                       const AnsiString& sessionName)
    : TABSExprNode(opCode), table_(tableName), field_(fieldName), database_(databaseName), session_(sessionName),
      inMemory_(inMemory) {
  if (opCode == op::LastAutoinc) {
    if (!LastAutoincOpener) throw EABSException(30337, "Field '%s' not found", {fieldName});
    source_ = LastAutoincOpener(database_, session_, table_, inMemory_, field_);
    fieldType_ = source_->FieldType;
  }
}

TABSVariant* TABSExprNodeSystem::GetValue() {
  switch (Operator) {
    case op::RowNum:
      Value->Clear(btInteger);
      Value->SetAsInteger(++rowCounter_);
      break;
    case op::LastAutoinc: {
      const Int64 v = source_->Read();
      Value->Clear(btLargeInt);
      Value->SetAsLargeInt(v);
      break;
    }
    default: throw EABSException(30338, "Unknown operator: '%s'", {OperatorName(Operator)});
  }
  return Value.get();
}

TABSAdvancedDataType TABSExprNodeSystem::GetDataType() {
  if (Operator == op::RowNum) return atInteger;
  if (Operator == op::LastAutoinc) return fieldType_;
  return 0;
}

// ---- CAST ----

TABSVariant* TABSExprNodeCast::GetValue() {
  Value->Assign(*Operand(0)->GetValue());
  const TABSBaseDataType base = AdvancedToBaseDataType(Target);
  if (IsBlobAdvancedDataType(Target)) {
    // Values have no memo form: a memo is carried as its whole text (as a memo field
    // delivers it), narrow or wide as the memo is, and the result column stores it.
    Value->CastTo(Target == atWideMemo ? btWideString : btString);
    return Value.get();
  }
  if (!IsStringAdvancedDataType(Target)) {
    const TABSBaseDataType from = Value->GetDataType();
    CheckIntegerRange(*Value, base);
    Value->CastTo(base);
    CheckReadableDate(*Value, base, from);
    return Value.get();
  }
  Value->CastTo(base);
  if (Value->IsNull()) return Value.get();
  const Integer limit = OperandCount() > 1 ? Operand(1)->GetValue()->GetAsInteger() : 4096;
  if (Value->IsWideString()) {
    // The first limit characters are kept, the terminator after them.
    WideString w = Value->GetAsWideString();
    if (static_cast<Integer>(w.size()) > limit) {
      w.resize(static_cast<std::size_t>(std::max(limit, 0)));
      Value->Clear(base);
      Value->SetData(w.c_str(), static_cast<Integer>(w.size() + 1) * 2, base);
    }
  } else {
    AnsiString s = Value->GetAsString();
    if (static_cast<Integer>(s.size()) > limit) {
      std::size_t cut = static_cast<std::size_t>(std::max(limit, 0));
      // A double-byte character is never split: its lead byte goes with it. Kept alone at the
      // end, the lead byte would pair with whatever text follows into another character.
      std::size_t i = 0;
      while (i < cut) i += (static_cast<Byte>(s[i]) >= 0x81 && static_cast<Byte>(s[i]) <= 0xFE && i + 1 < s.size()) ? 2 : 1;
      if (i > cut) cut = i - 2;
      s.resize(cut);
      Value->Clear(base);
      Value->SetData(s.c_str(), static_cast<Integer>(s.size()) + 1, base);
    }
  }
  return Value.get();
}

Integer TABSExprNodeCast::GetDataSize() {
  if (OperandCount() > 1) {
    // A size past 32 bits is refused whole, where cutting it to 32 bits gave another size.
    const Int64 size = Operand(1)->GetValue()->GetAsLargeInt();
    if (size > std::numeric_limits<Integer>::max() || size < std::numeric_limits<Integer>::min())
      throw EABSException(10189, "Invalid field size %d", {size});
    return static_cast<Integer>(size);
  }
  if (!IsStringAdvancedDataType(Target)) return 0;
  const TABSAdvancedDataType t = Operand(0)->GetDataType();
  switch (t) {
    case atChar: case atString: case atWideChar: case atWideString: case atBytes: case atVarBytes: case atBlob:
    case atGraphic: return Operand(0)->GetDataSize();
    case atShortInt: case atAutoIncShortInt: return 4;
    case atSmallInt: case atAutoIncSmallInt: return 6;
    case atInteger: case atAutoInc: case atAutoIncInteger: return 11;
    case atLargeInt: case atAutoIncLargeInt: return 20;
    case atByte: case atAutoIncByte: return 3;
    case atWord: case atAutoIncWord: return 5;
    case atCardinal: case atAutoIncCardinal: return 10;
    case atSingle: case atFloat: case atExtended: case atDate: case atTime: case atDateTime: case atTimeStamp: return 26;
    case atLogical: return 5;
    case atCurrency: return 21;
    case atMemo: case atFormattedMemo: case atWideMemo: return 4096;
    case atGuid: return 38;
    default: throw EABSException(30466, "Unsupported data type '%s'", {GetAdvancedDataTypeName(t)});
  }
}

// ---- CASE and COALESCE ----

Integer TABSExprNodeCase::Add(TABSExprNode* node) {
  AddOperand(node);
  return OperandCount() - 1;
}

std::vector<Integer> TABSExprNodeCase::Results() const {
  if (Coalesce) {
    std::vector<Integer> all(Operands.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Integer>(i);
    return all;
  }
  std::vector<Integer> r = Thens;
  if (Else >= 0) r.push_back(Else);
  return r;
}

TABSVariant* TABSExprNodeCase::GetValue() {
  Value->SetNull();
  if (Coalesce) {
    for (TABSExprNode* n : Operands) {
      Value->Assign(*n->GetValue());
      if (!Value->IsNull()) break;
    }
    return Value.get();
  }
  const TABSVariant* input = Input >= 0 ? Operand(Input)->GetValue() : nullptr;
  for (std::size_t i = 0; i < Whens.size(); ++i) {
    const TABSVariant* w = Operand(Whens[i])->GetValue();
    const bool hit = input != nullptr ? input->Compare(*w, false, true, false) == crEqual : w->GetAsBoolean();
    if (hit) {
      Value->Assign(*Operand(Thens[i])->GetValue());
      return Value.get();
    }
  }
  if (Else >= 0) Value->Assign(*Operand(Else)->GetValue());
  return Value.get();
}

namespace {

bool IsSignedInteger(TABSBaseDataType t) { return t >= btShortInt && t <= btLargeInt; }
bool IsUnsignedInteger(TABSBaseDataType t) { return t >= btByte && t <= btCardinal; }

// The type two results of a CASE or COALESCE are delivered in. A signed and an unsigned
// result meet in the signed type that holds both (WORD and SMALLINT in INTEGER, whichever
// comes first): in the unsigned type a result of -1 would show as 65535.
TABSAdvancedDataType CommonResultType(TABSAdvancedDataType a, TABSAdvancedDataType b) {
  // BLOBs combine with nothing in arithmetic, but one BLOB chosen among BLOBs stays one.
  if (IsBlobAdvancedDataType(a) && AdvancedToBaseDataType(a) == btBlob && AdvancedToBaseDataType(b) == btBlob)
    return a;
  const TABSAdvancedDataType c = GetCommonAdvancedDataType(a, b, false);
  const TABSBaseDataType ba = AdvancedToBaseDataType(a), bb = AdvancedToBaseDataType(b);
  if (IsUnsignedInteger(AdvancedToBaseDataType(c)) && (IsSignedInteger(ba) || IsSignedInteger(bb)))
    return GetCommonAdvancedDataType(b, a, false);
  return c;
}

}  // namespace

TABSAdvancedDataType TABSExprNodeCase::GetDataType() {
  TABSAdvancedDataType t = 0;
  bool first = true;
  // A NULL result takes the type of the others; only NULLs keep the literal's INTEGER.
  for (const bool withNulls : {false, true}) {
    for (Integer i : Results()) {
      if (!withNulls && IsNullConstant(Operand(i))) continue;
      const TABSAdvancedDataType u = Operand(i)->GetDataType();
      t = first ? u : CommonResultType(t, u);
      first = false;
    }
    if (!first) break;
  }
  return t;
}

Integer TABSExprNodeCase::GetDataSize() {
  const std::vector<Integer> results = Results();
  Integer size = 0;
  for (const Integer part : CastOperandsTo(*this, results, GetDataType(), true)) {
    if (part < 0) return 0;
    size = std::max(size, part);
  }
  return size;
}

// ---- MIMETOBIN ----

AnsiString DecodeBase64(std::string_view text) {
  auto sextet = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  AnsiString out;
  Cardinal acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = sextet(c);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<Cardinal>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

TABSVariant* TABSExprNodeBlob::GetValue() {
  const AnsiString bytes = DecodeBase64(Operand(0)->GetValue()->GetAsString());
  Value->Clear(btString);
  if (!bytes.empty()) Value->SetData(bytes.c_str(), static_cast<Integer>(bytes.size()) + 1, btString);
  return Value.get();
}

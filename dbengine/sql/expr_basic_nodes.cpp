#include "dbengine/sql/expr_basic_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/foundation/decimal_round.h"
#include "dbengine/sql/sql_lexer.h"
#include "dbengine/storage/cursor.h"
#include "dbengine/storage/local_blob_stream.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strings.h"

// ---- constant ----

TABSExprNodeConst::TABSExprNodeConst(const TABSVariant& value) : TABSExprNode(0) { Value->Assign(value); }

TABSExprNodeConst::TABSExprNodeConst(TABSBaseDataType nullType) : TABSExprNode(0) { Value->Clear(nullType); }

TABSAdvancedDataType TABSExprNodeConst::GetDataType() { return BaseToAdvancedDataType(Value->GetDataType()); }

Integer TABSExprNodeConst::GetDataSize() {
  if (Value->IsNull() || !Value->IsString()) return 0;
  return Value->IsWideString() ? Value->GetStringLength() * 2 : Value->GetStringLength();
}

// ---- field ----

TABSExprNodeField::TABSExprNodeField(TABSCursor* cursor, const AnsiString& tableName, const AnsiString& fieldName)
    : TABSExprNode(0), TableName(tableName), FieldName(fieldName) {
  if (cursor != nullptr) BindToCursor(cursor, nullptr, nullptr);
}

void TABSExprNodeField::ReadBlob(TABSCursor* cursor, Byte* record, Integer physicalField) {
  auto* local = dynamic_cast<TABSLocalCursor*>(cursor);
  if (local == nullptr || local->TableData == nullptr) {
    Value->SetNull();
    return;
  }
  AnsiString bytes;
  // A record other than the cursor's own buffer is one the table handed a scan just now: it
  // holds the stored record's bytes only, without the record id by which a cursor's buffer
  // is checked against what is stored. So is a scanned record that a subquery reads as its
  // outer row, though it stands in the cursor's CurrentRecord meanwhile.
  std::unique_ptr<TABSStream> stream(record == local->CurrentRecord && !IsOuterRecordImage(local, record)
                                         ? local->TableData->OpenBlob(local, abmRead, physicalField)
                                         : local->TableData->OpenBlobOfImage(local, record, physicalField));
  if (stream) {
    bytes.resize(static_cast<std::size_t>(stream->GetSize()));
    stream->Seek(Int64{0}, soBeginning);
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  }
  // A wide memo's stream holds UTF-16 characters, not code-page text: read as 8-bit text and
  // converted, 'wide text' would come back with a NUL after every letter.
  if (BaseType == btWideMemo) {
    WideString w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    Value->Clear(btWideString);
    Value->SetAsWideString(w);
  } else {
    Value->Clear(btString);
    Value->SetAsString(bytes);
  }
}

TABSVariant* TABSExprNodeField::GetValue() {
  if (RecordBuffer == nullptr) {
    if (AO == nullptr || FieldNo < 0) throw EABSException(30196, "Dataset and AO not assigned");
    Value->SetNull();
    AO->GetColumnValue(FieldNo, *Value);
    // A BLOB or memo column of a table holds a reference in the record: an expression
    // over it reads its content, as it does over a bound record (UPPER(Note) and
    // LENGTH(Note) in a select list read the reference's bytes).
    TABSCursor* source = nullptr;
    Integer field = -1;
    if ((BaseType == btMemo || BaseType == btWideMemo || BaseType == btBlob) && !Value->IsNull() &&
        AO->ColumnSource(FieldNo, source, field))
      ReadBlob(source, source->CurrentRecord, field);
    return Value.get();
  }
  if (GetBufferBit(FieldNo, RecordBuffer)) {
    Value->SetNull();
    return Value.get();
  }
  const Byte* p = RecordBuffer + DataOffset;
  switch (BaseType) {
    case btChar:
    case btString: {
      // The text ends at its terminator; the value borrows the record's bytes until the
      // next evaluation.
      const void* end = std::memchr(p, 0, static_cast<std::size_t>(MemorySize));
      const Integer len = end != nullptr ? static_cast<Integer>(static_cast<const Byte*>(end) - p) : MemorySize - 1;
      if (end == nullptr) {
        Value->SetAsString(AnsiString(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len)));
        break;
      }
      Value->SetData(p, len + 1, BaseType, false);
      break;
    }
    case btWideChar:
    case btWideString: {
      // Record fields need not be aligned: characters are read byte-wise.
      const Integer max = MemorySize / 2;
      auto at = [p](Integer i) {
        WideChar c;
        std::memcpy(&c, p + 2 * i, 2);
        return c;
      };
      Integer len = 0;
      while (len < max && at(len) != 0) ++len;
      if (len == max) {
        WideString w(static_cast<std::size_t>(len > 0 ? len - 1 : 0), u'\0');
        std::memcpy(w.data(), p, w.size() * 2);
        Value->SetAsWideString(w);
        break;
      }
      Value->SetData(p, (len + 1) * 2, BaseType, false);
      break;
    }
    case btMemo:
    case btWideMemo:
    case btBlob:
      // A BLOB's record bytes are only a reference to its pages: taken as the value, B = 'xyz'
      // would compare the reference. The value is read, never opened for writing (which would
      // start it empty), from the record the field is bound to, through the table (FieldNo is
      // a physical number).
      ReadBlob(Cursor, RecordBuffer, FieldNo);
      break;
    default: Value->SetData(p, MemorySize, BaseType, false); break;
  }
  return Value.get();
}

Integer TABSExprNodeField::FindInCursor(TABSCursor& cursor) const {
  for (const AnsiString* name : {&FieldName, &ResolvedName}) {
    if (name->empty()) continue;
    if (const TABSFieldDef* d = cursor.TableFieldDefs.FindByName(*name)) return d->FieldNo;
    if (const TABSFieldDef* d = cursor.FieldDefs.FindByName(*name)) return d->FieldNo;
  }
  return -1;
}

Integer TABSExprNodeField::FindInOuterCursor(TABSCursor& cursor, bool lookup) const {
  if (!TableName.empty()) {
    // The field name alone would take a field of the same name of another table.
    const auto* local = dynamic_cast<const TABSLocalCursor*>(&cursor);
    if (local != nullptr && local->Operand != nullptr) {
      if (local->Operand->FindColumns(FieldName, TableName, false, nullptr, true, false) == 0) return -1;
    } else {
      // A name written for the table (an alias) and the table's own name.
      const bool written = local != nullptr && !local->Qualifier.empty() && SameText(local->Qualifier, TableName);
      if (!written && !SameText(cursor.TableName, TableName)) return -1;
    }
  }
  return FindInCursor(cursor);
}

namespace {

bool Holds(TABSAO* tree, const TABSAO* op) {
  if (tree == nullptr) return false;
  return tree == op || Holds(tree->GetLeft(), op) || Holds(tree->GetRight(), op);
}

}  // namespace

bool TABSExprNodeField::FindFurtherOut(bool lookup) {
  const std::vector<TABSOuterScope>& scopes = OuterScopes();
  const std::vector<TABSAO*>& levels = QueryLevels();
  for (std::size_t i = scopes.size(); i-- > 0;) {
    const TABSOuterScope& s = scopes[i];
    if (s.Barrier) break;
    if (s.Op != nullptr && s.Op->FindColumns(FieldName, TableName, false, nullptr, true, false) == 1) {
      FarAO = s.Op;
    } else if (s.Cursor != nullptr && FindInOuterCursor(*s.Cursor, lookup) >= 0) {
      FarCursor = s.Cursor;
    } else {
      // The scope's row is one operator of a query whose conditions are being placed: a name
      // another operator of that query answers is that query's, not a row further out (the
      // condition is evaluated where the query has that column too).
      if (s.Op != nullptr)
        for (std::size_t l = levels.size(); l-- > 0;)
          if (Holds(levels[l], s.Op)) {
            if (levels[l] != s.Op && levels[l]->FindColumns(FieldName, TableName, false, nullptr, true, false) != 0)
              return false;
            break;
          }
      continue;
    }
    NoteReadFurtherOut(i);
    return true;
  }
  return false;
}

void TABSExprNodeField::TakeColumn(TABSAO& op, Integer column) {
  const TABSAOColumn& c = op.GetColumn(column);
  Cursor = nullptr;
  RecordBuffer = nullptr;
  AO = &op;
  FieldNo = column;
  ResolvedName = c.Name;
  DataOffset = 0;
  AdvancedType = c.DataType;
  BaseType = c.BaseType;
  DataSize = c.Size;
  ColumnExtra = c.ColumnExtra;
  Value->Clear(BaseType);
  NoteOperatorColumnBound(op, column);
}

void TABSExprNodeField::TakeCursorField(TABSCursor& cursor, Integer fieldNo) {
  Cursor = &cursor;
  FieldNo = fieldNo;
  const TABSFieldDef* d = nullptr;
  for (Integer i = 0; i < cursor.TableFieldDefs.Count() && d == nullptr; ++i)
    if (cursor.TableFieldDefs.GetFieldDef(i)->FieldNo == fieldNo) d = cursor.TableFieldDefs.GetFieldDef(i);
  if (d == nullptr) throw EABSException(30115, "Field '%s' not found", {FieldName});
  DataOffset = d->MemoryOffset;
  AdvancedType = d->AdvancedType;
  BaseType = d->BaseType;
  DataSize = d->Size;
  MemorySize = d->MemorySize;
  Value->Clear(BaseType);
  RecordBuffer = nullptr;
  RecordBuffer = cursor.CurrentRecord;
  NoteCursorFieldBound(cursor, fieldNo, DataOffset, MemorySize);
}

void TABSExprNodeField::BindToCursor(TABSCursor* cursor, TABSAO* op, TABSCursor* outerCursor) {
  if (cursor == nullptr) throw EABSException(30202, "Value is Null");
  if (op != nullptr) AO = nullptr;
  if (outerCursor != nullptr) Cursor = nullptr;
  if (OuterReference) {
    if (BindFurtherOut()) return;
    if (outerCursor != nullptr) {
      const Integer n = FindInOuterCursor(*outerCursor, LookupFlag != 0);
      if (n >= 0) TakeCursorField(*outerCursor, n);
    }
    return;
  }
  AO = nullptr;
  Cursor = nullptr;
  Integer n = FindInCursor(*cursor);
  if (n >= 0) {
    TakeCursorField(*cursor, n);
    return;
  }
  if (outerCursor != nullptr && (n = FindInOuterCursor(*outerCursor, LookupFlag != 0)) >= 0) {
    TakeCursorField(*outerCursor, n);
    return;
  }
  throw EABSException(30115, "Field '%s' not found", {FieldName});
}

bool TABSExprNodeField::BindFurtherOut() {
  if (OuterReference == 0) return false;
  if (FarAO != nullptr) {
    const TABSColumnList columns = FarAO->FindColumns(TableName, FieldName, LookupFlag != 0);
    if (columns.empty()) throw EABSException(30197, "Field '%s' not found", {TableName + "." + FieldName});
    TakeColumn(*FarAO, columns[0]);
    return true;
  }
  if (FarCursor != nullptr) {
    const Integer n = FindInOuterCursor(*FarCursor, LookupFlag != 0);
    if (n < 0) throw EABSException(30115, "Field '%s' not found", {FieldName});
    AO = nullptr;
    TakeCursorField(*FarCursor, n);
    return true;
  }
  return false;
}

void TABSExprNodeField::BindToOperators(TABSAO* first, TABSAO* second, TABSCursor* cursor) {
  Cursor = nullptr;
  RecordBuffer = nullptr;
  if (BindFurtherOut()) return;
  for (TABSAO* op : {first, second}) {
    if (op == nullptr) continue;
    const TABSColumnList columns = op->FindColumns(TableName, FieldName, LookupFlag != 0);
    if (columns.empty()) continue;
    TakeColumn(*op, columns[0]);
    return;
  }
  if (OuterReference && cursor != nullptr) {
    BindToCursor(cursor, second, cursor);
    return;
  }
  if (AO == nullptr) throw EABSException(30197, "Field '%s' not found", {TableName + "." + FieldName});
}

void TABSExprNodeField::BindRecordBuffer(Byte* buffer, bool outer) {
  if (outer == (OuterReference != 0)) RecordBuffer = buffer;
}

TABSAdvancedDataType TABSExprNodeField::GetDataType() {
  if ((Cursor == nullptr && AO == nullptr) || AdvancedType == 0)
    throw EABSException(30284, "Cannot determine expression type");
  return AdvancedType;
}

bool TABSExprNodeField::NamedByQueryLevel(TABSAO* op, std::size_t inOp, TABSAO* outerOp, bool lookup) {
  // The query whose conditions are being placed is the innermost level; the query around
  // it is the level that holds outerOp. Either one answering the name means a column of
  // that query that op (or outerOp) lacks, not a row further out.
  const std::vector<TABSAO*>& levels = QueryLevels();
  if (levels.empty()) return false;
  auto names = [&](TABSAO* tree) { return tree->FindColumns(FieldName, TableName, false, nullptr, true, false) != 0; };
  if (levels.back() == op) {
    if (inOp > 0) return true;
  } else if (!Holds(levels.back(), op)) {
    return false;
  } else if (names(levels.back())) {
    return true;
  }
  // (Asked only now: a query around that has the table under two aliases refuses its name.)
  if (outerOp == nullptr || outerOp->FindColumns(FieldName, TableName, false, nullptr, true, false) == 1) return false;
  for (std::size_t i = levels.size() - 1; i-- > 0;)
    if (Holds(levels[i], outerOp)) return names(levels[i]);
  return false;
}

bool TABSExprNodeField::CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool lookup, TABSCursor* outerCursor) {
  // A field found only in an enclosing query's row becomes an outer reference: of the
  // query directly around, else of the nearest scope further out that has it.
  OuterReference = 0;
  FarAO = nullptr;
  FarCursor = nullptr;
  const std::size_t inOp =
      op != nullptr ? static_cast<std::size_t>(op->FindColumns(FieldName, TableName, false, nullptr, true, false)) : 0;
  bool can = inOp == 1;
  // (With no row around to read, a name op lacks is refused here anyway: nothing to ask.)
  const bool rowsAround = outerOp != nullptr || outerCursor != nullptr || !OuterScopes().empty();
  if (!can && op != nullptr && rowsAround && NamedByQueryLevel(op, inOp, outerOp, lookup)) return false;
  if (!can && ((outerOp != nullptr && outerOp->FindColumns(FieldName, TableName, false, nullptr, true, false) == 1) ||
               (outerCursor != nullptr && FindInOuterCursor(*outerCursor, lookup) >= 0) || FindFurtherOut(lookup))) {
    OuterReference = 1;
    can = true;
  }
  if (can) LookupFlag = lookup;
  return can;
}

void TABSExprNodeField::ResolveSelectAliases(const std::vector<TABSSelectAlias>& aliases, TABSAO* first,
                                             TABSAO* second) {
  // An unqualified name means the alias before a column of the same name (the dialect's
  // choice); a qualified one that names a column of the FROM list means that column: under
  // "T.X AS Y, T.Y AS X", ORDER BY T.Y taken as the alias Y would sort by T.X.
  if (!TableName.empty())
    for (TABSAO* op : {first, second})
      if (op != nullptr && op->FindColumns(FieldName, TableName, false, nullptr, true, false) != 0) return;
  const AnsiString field = UpperCase(FieldName), table = UpperCase(TableName);
  for (const TABSSelectAlias& a : aliases)
    if (UpperCase(a.Alias) == field && (table.empty() || table == UpperCase(a.TableName))) {
      FieldName = a.FieldName;
      TableName = a.TableName;
    }
}

bool TABSExprNodeField::UsesOnlyFields(const AnsiString& names) {
  const AnsiString mine = UpperCase(FieldName);
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == AnsiString::npos) end = names.size();
    if (UpperCase(Trim(std::string_view(names).substr(start, end - start))) == mine) return true;
    start = end + 1;
  }
  return false;
}

// ---- comparison ----

namespace {

template <class T>
TABSCompareResult Order(const void* a, const void* b) {
  T x, y;
  std::memcpy(&x, a, sizeof(T));
  std::memcpy(&y, b, sizeof(T));
  return x < y ? crLess : y < x ? crGreater : crEqual;
}

// TABSVariant::Compare, with two present integers or two ordinary doubles of one type
// compared in place.
TABSCompareResult FastCompare(const TABSVariant& a, const TABSVariant& b, bool raw, bool ci, bool partial) {
  const TABSBaseDataType t = a.GetDataType();
  if (t == b.GetDataType() && !a.IsNull() && !b.IsNull()) {
    if (t == btInteger && a.GetDataSize() == 4 && b.GetDataSize() == 4)
      return Order<Integer>(a.GetDataBuffer(), b.GetDataBuffer());
    if (t == btLargeInt && a.GetDataSize() == 8 && b.GetDataSize() == 8)
      return Order<Int64>(a.GetDataBuffer(), b.GetDataBuffer());
    if (t == btFloat && a.GetDataSize() == 8 && b.GetDataSize() == 8) {
      Double x, y;
      std::memcpy(&x, a.GetDataBuffer(), 8);
      std::memcpy(&y, b.GetDataBuffer(), 8);
      if (!std::isnan(x) && !std::isnan(y)) return x < y ? crLess : y < x ? crGreater : crEqual;
    }
  }
  return a.Compare(b, raw, ci, partial);
}

}  // namespace

TABSExprNodeComparison::TABSExprNodeComparison(Byte opCode, TABSExprNode* left, TABSExprNode* right, Byte strict,
                                               Byte caseInsensitive, Byte partial, Byte quantifier)
    : TABSExprNode(opCode, caseInsensitive, partial, left, right), Strict(strict), Quantifier(quantifier) {
  Value->Clear(btLogical);
}

void TABSExprNodeComparison::Prepare() {
  TABSExprNodeField* field = nullptr;
  TABSExprNodeConst* constant = nullptr;
  for (TABSExprNode* n : Operands) {
    if (auto* f = n->AsField()) field = f;
    if (auto* c = n->AsConstant()) constant = c;
  }
  if (field == nullptr || constant == nullptr || field->AdvancedType == 0) return;
  if (IsStringAdvancedDataType(field->AdvancedType) && !IsWideStringAdvancedDataType(field->AdvancedType) &&
      IsWideStringAdvancedDataType(constant->GetDataType()))
    constant->Value->CastTo(btString);
}

TABSVariant* TABSExprNodeComparison::GetValue() {
  const TABSVariant* left = Operand(0)->GetValue();
  if (Quantifier != 0) {
    auto* sub = static_cast<TABSExprNodeSubquery*>(Operand(1));
    Value->SetAsBoolean(sub->CompareQuantified(Operator, Quantifier, *left));
    return Value.get();
  }
  const TABSVariant* right = Operand(1)->GetValue();
  const TABSCompareResult r = FastCompare(*left, *right, Strict != 0, CaseInsensitive != 0, Partial != 0);
  bool v;
  switch (Operator) {
    case op::Equal: v = r == crEqual; break;
    case op::NotEqual: v = Strict ? (r == crLess || r == crGreater) : r != crEqual; break;
    case op::Greater: v = r == crGreater; break;
    case op::Less: v = r == crLess; break;
    case op::GreaterEqual: v = r == crEqual || r == crGreater; break;
    case op::LessEqual: v = r == crEqual || r == crLess; break;
    default: throw EABSException(30117, "Unknown operator: '%s'", {OperatorName(Operator)});
  }
  Value->SetAsBoolean(v);
  return Value.get();
}

// ---- boolean ----

namespace {

// A logical value read in place (the common case), else converted.
bool BoolOf(const TABSVariant* v) {
  if (v->GetDataType() == btLogical && v->GetDataSize() == 2) {
    SmallInt b;
    std::memcpy(&b, v->GetDataBuffer(), 2);
    return b != 0;
  }
  return v->GetAsBoolean();
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

TABSExprNodeBoolean::TABSExprNodeBoolean(Byte opCode, TABSExprNode* a, TABSExprNode* b, TABSExprNode* c)
    : TABSExprNode(opCode, 1, 0, a, b, c) {
  Value->Clear(btLogical);
}

TABSVariant* TABSExprNodeBoolean::GetValue() {
  Value->SetNull();
  switch (Operator) {
    case op::Not: {
      const TABSVariant* v = Operand(0)->GetValue();
      if (!v->IsNull()) SetBoolean(!BoolOf(v));
      break;
    }
    case op::And: {
      bool sawNull = false;
      for (TABSExprNode* n : Operands) {
        const TABSVariant* v = n->GetValue();
        if (v->IsNull()) {
          sawNull = true;
        } else if (!BoolOf(v)) {
          SetBoolean(false);
          return Value.get();
        }
      }
      if (!sawNull) SetBoolean(true);
      break;
    }
    case op::Or: {
      bool sawNull = false;
      for (TABSExprNode* n : Operands) {
        const TABSVariant* v = n->GetValue();
        if (v->IsNull()) {
          sawNull = true;
        } else if (BoolOf(v)) {
          SetBoolean(true);
          return Value.get();
        }
      }
      if (!sawNull) SetBoolean(false);
      break;
    }
    case op::In:
    case op::NotIn: {
      const TABSVariant* v = Operand(0)->GetValue();
      bool found = false;
      if (OperandCount() == 2 && dynamic_cast<TABSExprNodeSubquery*>(Operand(1)) != nullptr) {
        found = static_cast<TABSExprNodeSubquery*>(Operand(1))->Contains(*v);
      } else {
        if (v->IsNull()) break;
        for (Integer i = 1; i < OperandCount() && !found; ++i)
          found = v->Compare(*Operand(i)->GetValue(), true, true, false) == crEqual;
      }
      SetBoolean(Operator == op::In ? found : !found);
      break;
    }
    case op::Exists: SetBoolean(static_cast<TABSExprNodeSubquery*>(Operand(0))->Exists()); break;
    case op::Between:
    case op::NotBetween: {
      const TABSVariant* v = Operand(0)->GetValue();
      const TABSVariant* low = Operand(1)->GetValue();
      const TABSVariant* high = Operand(2)->GetValue();
      if (v->IsNull() || low->IsNull() || high->IsNull()) break;
      const TABSCompareResult a = v->Compare(*low, true, true, false);
      const TABSCompareResult b = v->Compare(*high, true, true, false);
      const bool in = (a == crEqual || a == crGreater) && (b == crEqual || b == crLess);
      SetBoolean(Operator == op::Between ? in : !in);
      break;
    }
    case op::Like:
    case op::NotLike: return EvaluateLike();
    case op::IsNull: SetBoolean(Operand(0)->GetValue()->IsNull()); break;
    case op::IsNotNull: SetBoolean(!Operand(0)->GetValue()->IsNull()); break;
    default: throw EABSException(30116, "Unknown operator: '%s'", {OperatorName(Operator)});
  }
  return Value.get();
}

TABSVariant* TABSExprNodeBoolean::EvaluateLike() {
  const TABSVariant* text = Operand(0)->GetValue();
  const TABSVariant* pattern = Operand(1)->GetValue();
  if (pattern->IsNull()) return Value.get();
  const TABSBaseDataType textType = text->IsNull() ? pattern->GetDataType() : text->GetDataType();
  const TABSBaseDataType common = GetCommonDataType(textType, pattern->GetDataType(), false);
  if (!IsStringDataType(common)) throw EABSException(30120, "Not string argument in function '%s'", {"LIKE"});
  const bool useEscape = !Escape.empty();
  bool match;
  if (IsWideStringDataType(common)) {
    const WideString t = text->IsNull() ? WideString() : text->GetAsWideString();
    const WideString p = pattern->GetAsWideString();
    const WideString e = useEscape ? WideString(1, static_cast<WideChar>(static_cast<Byte>(Escape[0]))) : WideString();
    match = MatchLikePatternWide(t.c_str(), p.c_str(), useEscape, useEscape ? e[0] : 0, CaseInsensitive != 0);
  } else {
    // ANSI text is read in place; other types are converted to text first.
    AnsiString tBuf, pBuf;
    const char* t = "";
    if (!text->IsNull()) {
      if (text->GetDataType() == btString || text->GetDataType() == btChar)
        t = static_cast<const char*>(text->GetDataBuffer());
      else
        t = (tBuf = text->GetAsString()).c_str();
    }
    const char* p;
    if (pattern->GetDataType() == btString || pattern->GetDataType() == btChar)
      p = static_cast<const char*>(pattern->GetDataBuffer());
    else
      p = (pBuf = pattern->GetAsString()).c_str();
    if (!MatchSimplePattern(t, match))
      match = MatchLikePattern(t, p, useEscape, useEscape ? Escape[0] : '\0', CaseInsensitive != 0);
  }
  SetBoolean(Operator == op::Like ? match : !match);
  return Value.get();
}

bool TABSExprNodeBoolean::MatchSimplePattern(const char* text, bool& match) {
  if (likeShape_ == 255) {
    likeShape_ = 4;
    auto* c = dynamic_cast<TABSExprNodeConst*>(Operand(1));
    if (c != nullptr && Escape.empty() && !c->Value->IsNull() &&
        (c->Value->GetDataType() == btString || c->Value->GetDataType() == btChar)) {
      AnsiString p = c->Value->GetAsString();
      Byte shape = 0;
      if (!p.empty() && p.front() == '%') {
        shape |= 1;
        p.erase(0, 1);
      }
      if (!p.empty() && p.back() == '%') {
        shape |= 2;
        p.pop_back();
      }
      if (!p.empty() && std::all_of(p.begin(), p.end(), IsAsciiAlnum)) {
        likeShape_ = shape;
        likeLiteral_ = p;
      }
    }
  }
  if (likeShape_ == 4) return false;
  // A letter or digit of the pattern matches only the same one-byte character of the text
  // (or its other case), so the literal is searched at character starts byte by byte.
  const std::size_t n = std::strlen(text), m = likeLiteral_.size();
  const bool ci = CaseInsensitive != 0;
  auto at = [&](std::size_t i) {
    if (i + m > n) return false;
    for (std::size_t k = 0; k < m; ++k) {
      const char a = text[i + k], b = likeLiteral_[k];
      if (a != b && !(ci && IsAsciiAlnum(a) && AsciiUpper(a) == AsciiUpper(b))) return false;
    }
    return true;
  };
  const bool leading = likeShape_ & 1, trailing = likeShape_ & 2;
  match = false;
  if (!leading) {
    match = at(0) && (trailing || m == n);
    return true;
  }
  for (std::size_t i = 0; i < n;) {
    if (at(i) && (trailing || i + m == n)) {
      match = true;
      break;
    }
    i += (i + 1 < n && IsLeadByte(text[i]) && IsTrailByte(text[i + 1])) ? 2 : 1;
  }
  return true;
}

// ---- arithmetic ----

namespace {

// The type a negation computes in: the signed type wide enough for every negated value of
// an unsigned type, else the type itself.
TABSBaseDataType SignedForNegation(TABSBaseDataType t) {
  switch (t) {
    case btByte: return btSmallInt;
    case btWord: return btInteger;
    case btCardinal: return btLargeInt;
    default: return t;
  }
}

// An unsigned value negates in the signed type above it: within its own width -5 would
// read as 65531, and a CARDINAL, which the typed value refuses to negate unless it is 0,
// gives the value 0 - C gives (a minus sign alone and a difference must agree).
void Widen(TABSVariant& v) {
  if (const TABSBaseDataType t = SignedForNegation(v.GetDataType()); t != v.GetDataType()) v.CastTo(t);
}

bool IsIntegerDataType(TABSBaseDataType t) { return t >= btShortInt && t <= btCardinal; }

bool IsNegation(TABSExprNode* n) {
  return n->Operator == op::Negate && n->OperandCount() == 1 && typeid(*n) == typeid(TABSExprNodeArithmetic);
}

}  // namespace

TABSExprNodeArithmetic::TABSExprNodeArithmetic(Byte opCode, TABSExprNode* a, TABSExprNode* b, TABSExprNode* c)
    : TABSExprNode(opCode, 1, 0, a, b, c) {}

TABSVariant* TABSExprNodeArithmetic::GetValue() {
  switch (Operator) {
    case op::Sum:
      CopyValue(*Value, *Operand(0)->GetValue());
      for (Integer i = 1; i < OperandCount(); ++i) {
        TABSExprNode* term = Operand(i);
        if (IsNegation(term)) {
          // A - B is read as A plus the negation of B. Between integers it is computed as
          // the difference, in the type the sum has with the negation, so that only a
          // difference the type cannot hold raises: WORD 0 - SMALLINT -32768 is 32768,
          // though the SMALLINT -(-32768) alone has no value.
          const TABSVariant& b = *term->Operand(0)->GetValue();
          TABSVariant operand;
          CopyValue(operand, b);
          Widen(operand);
          if (IsIntegerDataType(Value->GetDataType()) && IsIntegerDataType(operand.GetDataType())) {
            Value->Subtract(operand);
          } else {
            operand.Negate();
            Value->Add(operand);
          }
          continue;
        }
        Value->Add(*term->GetValue());
      }
      return Value.get();
    case op::Negate:
      CopyValue(*Value, *Operand(0)->GetValue());
      Widen(*Value);
      Value->Negate();
      return Value.get();
    case op::Multiply:
      CopyValue(*Value, *Operand(0)->GetValue());
      for (Integer i = 1; i < OperandCount(); ++i) Value->Multiply(*Operand(i)->GetValue());
      return Value.get();
    case op::Divide:
      CopyValue(*Value, *Operand(0)->GetValue());
      Value->Divide(*Operand(1)->GetValue());
      return Value.get();
    default:
      if (Operator >= op::Abs && Operator <= op::Sqrt) return EvaluateFunction();
      throw EABSException(30121, "Unknown operator: '%s'", {OperatorName(Operator)});
  }
}

namespace {

// A whole number of a double as a 32-bit integer; beyond the range is a failed conversion,
// not a wrapped number.
Integer ToInteger(Extended d) {
  if (!(d >= -2147483648.0L && d <= 2147483647.0L))
    throw EABSException(30051, "Cannot cast from '%s' to '%s'", {AnsiString("DOUBLE"), AnsiString("INTEGER")});
  return static_cast<Integer>(d);
}

}  // namespace

TABSVariant* TABSExprNodeArithmetic::EvaluateFunction() {
  TABSVariant* arg = Operand(0)->GetValue();
  auto setDouble = [&](Double d) {
    Value->Clear(btFloat);
    Value->SetAsDouble(d);
  };
  auto setInteger = [&](Integer i) {
    Value->Clear(btInteger);
    Value->SetAsInteger(i);
  };
  switch (Operator) {
    case op::Abs:
      Value->Assign(*arg);
      if (!Value->IsNull() && Value->GetAsDouble() < 0) Value->Negate();
      break;
    case op::Sqr:
      Value->Assign(*arg);
      Value->Multiply(*arg);
      break;
    case op::Acos: setDouble(std::acos(arg->GetAsDouble())); break;
    case op::Asin: setDouble(std::asin(arg->GetAsDouble())); break;
    case op::Atan: setDouble(std::atan(arg->GetAsDouble())); break;
    case op::Cos: setDouble(std::cos(arg->GetAsDouble())); break;
    case op::Exp: setDouble(std::exp(arg->GetAsDouble())); break;
    case op::Log: setDouble(std::log(arg->GetAsDouble())); break;
    case op::Sin: setDouble(std::sin(arg->GetAsDouble())); break;
    case op::Sqrt: setDouble(std::sqrt(arg->GetAsDouble())); break;
    case op::Power: {
      const Double base = arg->GetAsDouble();
      setDouble(std::pow(base, Operand(1)->GetValue()->GetAsDouble()));
      break;
    }
    case op::Ceil: setInteger(ToInteger(std::ceil(arg->GetAsDouble()))); break;
    case op::Floor: setInteger(ToInteger(std::floor(arg->GetAsDouble()))); break;
    case op::Sign: {
      const Double d = arg->GetAsDouble();
      setInteger(d < 0 ? -1 : d > 0 ? 1 : 0);
      break;
    }
    case op::Rand: {
      // RAND(n) lies in [0, n); with no such number (n of 0 or below) it is 0, where the
      // generator read a negative n as a huge unsigned range and gave any 32-bit value.
      const Integer n = arg->GetAsInteger();
      setInteger(n > 0 ? Random(n) : 0);
      break;
    }
    case op::Round: {
      const Double d = arg->GetAsDouble();
      if (OperandCount() == 1) {
        setInteger(ToInteger(RoundDecimal(d, 0, rmHalfEven)));
        break;
      }
      const Integer digits = Operand(1)->GetValue()->GetAsInteger();
      TABSRoundingMode mode = rmHalfEven;
      if (OperandCount() == 3)
        mode = static_cast<TABSRoundingMode>(Operand(2)->GetValue()->GetAsInteger() - kw::HALFEVEN + rmHalfEven);
      setDouble(static_cast<Double>(RoundDecimal(d, digits, mode)));
      break;
    }
    default: break;
  }
  return Value.get();
}

TABSAdvancedDataType TABSExprNodeArithmetic::GetDataType() {
  switch (Operator) {
    case op::Abs:
    case op::Sqr: return Operand(0)->GetDataType();
    case op::Ceil:
    case op::Floor:
    case op::Rand:
    case op::Sign: return atInteger;
    case op::Round: return OperandCount() == 1 ? atInteger : atFloat;
    case op::Acos: case op::Asin: case op::Atan: case op::Cos: case op::Exp: case op::Log: case op::Power:
    case op::Sin: case op::Sqrt: return atFloat;
    case op::Negate: {
      const TABSAdvancedDataType t = TABSExprNode::GetDataType();
      const TABSBaseDataType b = AdvancedToBaseDataType(t);
      const TABSBaseDataType n = SignedForNegation(b);
      return n == b ? t : BaseToAdvancedDataType(n);
    }
    default: return TABSExprNode::GetDataType();
  }
}

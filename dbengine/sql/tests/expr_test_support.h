// Parsing and evaluating expressions over a one-row cursor, results as short texts:
// "null", "type:value" (i integer, l largeint, f double, s string, w wide string, b logical,
// d date, t time, dt date-time, u word), or "error NNNNN".
#pragma once

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/tests/row_cursor.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

inline AnsiString Describe(const TABSVariant* v) {
  if (v == nullptr) return "none";
  if (v->IsNull()) return "null";
  const char* prefix = "?";
  switch (v->GetDataType()) {
    case btInteger: prefix = "i"; break;
    case btLargeInt: prefix = "l"; break;
    case btFloat: prefix = "f"; break;
    case btChar:
    case btString: prefix = "s"; break;
    case btWideChar:
    case btWideString: return "w:" + WideToAnsi(v->GetAsWideString());
    case btLogical: return v->GetAsBoolean() ? "b:true" : "b:false";
    case btDate: prefix = "d"; break;
    case btTime: prefix = "t"; break;
    case btDateTime: prefix = "dt"; break;
    case btWord: prefix = "u"; break;
    default: break;
  }
  return AnsiString(prefix) + ":" + v->GetAsString();
}

// The sample row: I INTEGER 5, S VARCHAR(20) 'abc', D DOUBLE 2.5, N INTEGER null,
// G VARCHAR(20) '张三', L LARGEINT 3000000000, E VARCHAR(20) null, W WIDESTRING(10) 'Wide'.
class TSampleRow {
 public:
  TSampleRow()
      : cursor({{"I", atInteger, 0}, {"S", atString, 20}, {"D", atFloat, 0}, {"N", atInteger, 0},
                {"G", atString, 20}, {"L", atLargeInt, 0}, {"E", atString, 20}, {"W", atWideString, 10}}) {
    cursor.SetInt(0, 5);
    cursor.SetText(1, "abc");
    cursor.SetDouble(2, 2.5);
    cursor.SetText(4, "张三");
    cursor.SetInt(5, 3000000000LL);
    cursor.SetWide(7, u"Wide");
  }

  // A value expression's result.
  AnsiString Value(const AnsiString& text) {
    try {
      TABSLexer lexer(text, false, nullptr);
      lexer.NextCommand();
      TABSExpression e;
      e.Cursor = &cursor;
      e.ParseValue(nullptr, &lexer);
      return Describe(e.Evaluate(true));
    } catch (const EABSException& x) {
      return "error " + std::to_string(x.NativeError);
    } catch (const EIntOverflow&) {
      return "integer overflow";
    }
  }

  // A filter condition's result (null kept).
  AnsiString Condition(const AnsiString& text, bool caseInsensitive = false, bool partial = false) {
    try {
      TABSExpression e;
      e.ParseFilter(&cursor, text, partial, caseInsensitive);
      return Describe(e.Evaluate(true));
    } catch (const EABSException& x) {
      return "error " + std::to_string(x.NativeError);
    } catch (const EIntOverflow&) {
      return "integer overflow";
    }
  }

  TRowCursor cursor;
};

struct ExprCase {
  const char* Text;
  const char* Result;
};

// A text value for the entry points that take one.
inline void SetText(TABSVariant& v, const AnsiString& s) {
  v.Clear(btString);
  v.SetAsString(s);
}

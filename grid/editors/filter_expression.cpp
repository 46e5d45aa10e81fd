#include "grid/editors/filter_expression.h"

#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/strings.h"

const std::array<const char*, 16> FilterOperatorTexts = {
    "", "=", "<>", ">", "<", ">=", "<=", "~", "!~", "In", "!In", "Null", "Null", "AND", "OR", ""};

namespace {

namespace msg {
constexpr const char* QuoteAbsent = "Quote is absent: ";
constexpr const char* OpenParenExpected = "'(' expected: ";
constexpr const char* CloseParenExpected = "')' expected: ";
constexpr const char* ErrorInExpression = "Error in expression: ";
constexpr const char* UnexpectedBeforeNull = "Unexpected expression before Null: ";
constexpr const char* UnexpectedAfterOperator = "Unexpected expression after operator: ";
constexpr const char* IncorrectExpression = "Incorrect expression: ";
constexpr const char* UnexpectedAndOr = "Unexpected AND or OR: ";
}  // namespace msg

// Lexer-only codes of the two operator words that combine with what follows.
constexpr Byte kNot = 100;
constexpr Byte kInWord = 101;

struct Lexeme {
  Byte code = foNon;
  Variant value = Null();
};

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 32 && c != ' ' && c != '"' && std::string_view("!&'()+,-.<=>|~").find(c) == std::string_view::npos;
}

class FilterParser {
 public:
  FilterParser(const AnsiString& text, TSTFilterExpressionEh& e)
      : text_(text), e_(e), defaultListMode_(!(e.ValueKind == fvkNumber && DecimalSeparator == ',')),
        listMode_(defaultListMode_) {}

  bool Parse() {
    if (text_.empty()) return false;
    SkipBlanks();
    Lexeme first = Read();
    if (first.code == foValue) {
      e_.FirstOperator = ValueOperator(first.value);
      e_.FirstOperand = first.value;
    } else if (first.code == foNon) {
      Fail(msg::ErrorInExpression);
    } else {
      ReadTerm(first.code, e_.FirstOperator, e_.FirstOperand);
    }
    SkipBlanks();
    const Lexeme junction = Read();
    if (junction.code == foNon) {
      if (pos_ < text_.size()) Fail(msg::IncorrectExpression);
      return Finish(false);
    }
    if (junction.code != foAND && junction.code != foOR) Fail(msg::UnexpectedAndOr);
    e_.Conjunction = junction.code;
    SkipBlanks();
    Lexeme second = Read();
    if (second.code == foNon) {
      if (pos_ < text_.size()) Fail(msg::IncorrectExpression);
      return Finish(false);
    }
    if (second.code == foValue) {
      e_.SecondOperator = ValueOperator(second.value);
      e_.SecondOperand = second.value;
    } else {
      ReadTerm(second.code, e_.SecondOperator, e_.SecondOperand);
    }
    return Finish(true);
  }

 private:
  [[noreturn]] void Fail(const char* message) { throw Exception(AnsiString(message) + text_); }

  void SkipBlanks() {
    size_t p = pos_;
    while (p < text_.size() && text_[p] == ' ') ++p;
    if (p < text_.size()) pos_ = p;
  }

  Byte ValueOperator(const Variant& v) const {
    if (VarIsArray(v)) return foIn;
    return e_.ValueKind == fvkText ? foLike : foEqual;
  }

  // An operator and its operand. AND and OR cannot open a term: a term with a junction for
  // its operator would reach the filter as a comparison nobody can evaluate, its operand
  // dropped by the conversion, and "AND 5" would pass as a parsed filter.
  void ReadTerm(Byte op, Byte& termOp, Variant& termValue) {
    if (op == foAND || op == foOR) Fail(msg::UnexpectedAndOr);
    const bool list = op == foIn || op == foNotIn;
    if (list) listMode_ = true;
    SkipBlanks();
    const Lexeme operand = Read();
    termOp = op;
    if (operand.code == foNull) {
      if (op == foEqual) termOp = foNull;
      else if (op == foNotEqual) termOp = foNotNull;
      else Fail(msg::UnexpectedBeforeNull);
    } else if (operand.code != foValue) {
      Fail(msg::UnexpectedAfterOperator);
    } else {
      termValue = operand.value;
    }
    if (list) {
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ')') Fail(msg::CloseParenExpected);
      ++pos_;
      listMode_ = defaultListMode_;
    }
  }

  AnsiString WordAt(size_t p) const {
    size_t q = p;
    while (q < text_.size() && IsWordChar(text_[q])) q += CharSizeAt(text_, q);
    return text_.substr(p, q - p);
  }

  // The operator a word stands for, or foNon.
  static Byte OperatorWord(const AnsiString& word) {
    const AnsiString up = AnsiUpperCase(word);
    if (up == "NOT") return kNot;
    if (up == "AND") return foAND;
    if (up == "OR") return foOR;
    if (up == "LIKE") return foLike;
    if (up == "IN") return kInWord;
    if (up == "NULL") return foNull;
    return foNon;
  }

  size_t BlanksSkipped(size_t p) const {
    size_t q = p;
    while (q < text_.size() && text_[q] == ' ') ++q;
    return q < text_.size() ? q : p;
  }

  // The code of the lexeme at p without its NOT or IN resolved (kNot, kInWord); after is where
  // its symbol or word ends. Values and quotes give foValue, "(" and the end foNon.
  Byte RawCodeAt(size_t p, size_t& after) const {
    after = p;
    if (p >= text_.size()) return foNon;
    const char c = text_[p];
    const char next = p + 1 < text_.size() ? text_[p + 1] : '\0';
    after = p + 1;
    switch (c) {
      case '\'': return foValue;
      case '=': return foEqual;
      case '!':
        if (next != '=') return kNot;
        after = p + 2;
        return foNotEqual;
      case '&': return foAND;
      case '(': return foNon;
      case '<': return next == '=' ? foLessOrEqual : next == '>' ? foNotEqual : foLessThan;
      case '>': return next == '=' ? foGreaterOrEqual : foGreaterThan;
      case '|': return foOR;
      case '~': return foLike;
      default: {
        const AnsiString word = WordAt(p);
        after = p + word.size();
        const Byte code = OperatorWord(word);
        return code == foNon ? Byte{foValue} : code;
      }
    }
  }

  // The code of the lexeme at p as Read would give it, without consuming or raising. A NOT
  // that is not followed by LIKE, IN or NULL gives foNon, so "a NOT b" stays one value rather
  // than ending at the NOT; IN counts as IN before its "(" is checked, which Read then raises.
  Byte CodeAt(size_t p) const {
    size_t after = p;
    const Byte code = RawCodeAt(p, after);
    if (code == kInWord) return foIn;
    if (code != kNot) return code;
    // What follows a NOT needs no further look: a second NOT makes the first give foNon.
    const Byte negated = RawCodeAt(BlanksSkipped(after), after);
    return negated == foLike ? foNotLike : negated == kInWord ? foNotIn : negated == foNull ? foNotNull : foNon;
  }

  // Whether an operator lexeme (codes 1 to 14) starts at p; reads nothing.
  bool OperatorAt(size_t p) const {
    const Byte code = CodeAt(p);
    return code >= foEqual && code <= foOR;
  }

  Variant ReadValue() {
    if (pos_ >= text_.size()) return Null();
    if (text_[pos_] == '\'') {
      const size_t close = text_.find('\'', pos_ + 1);
      if (close == AnsiString::npos) Fail(msg::QuoteAbsent);
      Variant v(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      return v;
    }
    size_t q = pos_;
    while (q < text_.size()) {
      const char c = text_[q];
      if (c == '(' || c == ')' || (c == ',' && listMode_)) break;
      if (c == ' ') {
        size_t next = q;
        while (next < text_.size() && text_[next] == ' ') ++next;
        if (OperatorAt(next)) break;
      }
      q += CharSizeAt(text_, q);
    }
    Variant v(text_.substr(pos_, q - pos_));
    pos_ = q;
    return v;
  }

  Variant ReadValueList() {
    std::vector<Variant> values{ReadValue()};
    while (!VarIsNull(values.back()) && listMode_ && pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      values.push_back(ReadValue());
    }
    if (values.size() == 1) return values[0];
    Variant array = VarArrayCreate(0, static_cast<Integer>(values.size()) - 1, varVariant);
    for (size_t i = 0; i < values.size(); ++i) array.PutElement(static_cast<Integer>(i), values[i]);
    return array;
  }

  Lexeme Read() {
    if (pos_ >= text_.size()) return {};
    Byte code = foNon;
    const char c = text_[pos_];
    const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    switch (c) {
      case '\'': return {foValue, ReadValueList()};
      case '=': code = foEqual; ++pos_; break;
      case '!':
        code = next == '=' ? Byte{foNotEqual} : kNot;
        pos_ += next == '=' ? 2 : 1;
        break;
      case '&': code = foAND; ++pos_; break;
      case '(': ++pos_; return {};
      case '<':
        code = next == '=' ? foLessOrEqual : next == '>' ? foNotEqual : foLessThan;
        pos_ += code == foLessThan ? 1 : 2;
        break;
      case '>':
        code = next == '=' ? foGreaterOrEqual : foGreaterThan;
        pos_ += code == foGreaterThan ? 1 : 2;
        break;
      case '|': code = foOR; ++pos_; break;
      case '~': code = foLike; ++pos_; break;
      default: {
        const AnsiString word = WordAt(pos_);
        code = OperatorWord(word);
        if (code == foNon) {
          Variant v = ReadValueList();
          return {static_cast<Byte>(VarIsNull(v) ? foNon : foValue), v};
        }
        pos_ += word.size();
      }
    }
    SkipBlanks();
    if (code == kNot) {
      const Byte negated = Read().code;
      code = negated == foLike ? foNotLike : negated == foIn ? foNotIn : negated == foNull ? foNotNull : foNon;
    } else if (code == kInWord) {
      if (pos_ >= text_.size() || text_[pos_] != '(') Fail(msg::OpenParenExpected);
      ++pos_;
      code = foIn;
    }
    return {code, Null()};
  }

  Variant Converted(const Variant& v) const {
    if (VarIsNull(v)) return v;
    if (VarIsArray(v)) {
      Variant out = v;
      for (Integer i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) out.PutElement(i, Converted(v[i]));
      return out;
    }
    const AnsiString s = v.AsString();
    if (e_.ValueKind == fvkNumber) return Variant(static_cast<double>(StrToFloat(s)));
    if (e_.ValueKind == fvkDateTime) return AnsiUpperCase(s) == "NOW" ? v : VarFromDateTime(StrToDateTime(s));
    return v;
  }

  bool Finish(bool result) {
    auto convert = [&](Byte op, Variant& value) {
      value = op >= foEqual && op <= foNotIn ? Converted(value) : Null();
    };
    convert(e_.FirstOperator, e_.FirstOperand);
    convert(e_.SecondOperator, e_.SecondOperand);
    return result;
  }

  const AnsiString& text_;       // trimmed
  TSTFilterExpressionEh& e_;
  const bool defaultListMode_;   // "," separates values unless it is the decimal separator of numbers
  bool listMode_;
  size_t pos_ = 0;               // 0-based
};

}  // namespace

void ResetColumnFilterExpression(TSTFilterExpressionEh& e) {
  e.FirstOperator = foNon;
  e.FirstOperand = Null();
  e.Conjunction = foNon;
  e.SecondOperator = foNon;
  e.SecondOperand = Null();
}

bool ParseColumnFilterText(const AnsiString& text, TSTFilterExpressionEh& expression) {
  ResetColumnFilterExpression(expression);
  const AnsiString trimmed = Trim(text);
  return FilterParser(trimmed, expression).Parse();
}

#include "platform/classes/layout_text.h"

#include <charconv>
#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/strings.h"

namespace {

constexpr std::size_t kStringLineLength = 64;  // string bytes per printed line
constexpr std::size_t kBinaryLineBytes = 32;   // binary bytes per printed line

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

enum class Tok { End, Ident, Integer, Float, String, Binary, Symbol };

struct Token {
  Tok Kind = Tok::End;
  AnsiString Text;  // Ident, Float (as written), String (GBK, when not wide), Binary (bytes)
  WideString Wide;  // String, when IsWide
  bool IsWide = false;
  Int64 Int = 0;
  Extended Float = 0;
  char Symbol = 0;
  Integer Line = 0;
};

// A string made of quoted parts and #NNN codes. Codes up to 127 are characters of the
// text; a code of 128 or more is a UTF-16 unit and makes the string wide, because a single
// byte of that range is half a GBK character and could not stand alone.
class StringBuilder {
 public:
  void AddText(const AnsiString& gbk) { parts_.push_back({gbk, -1}); }
  void AddCode(Integer code) {
    if (code >= 128) wide_ = true;
    parts_.push_back({AnsiString(), code});
  }
  void Append(Token& token) const {
    token.IsWide = wide_;
    token.Text.clear();
    token.Wide.clear();
    for (const Part& part : parts_) {
      if (wide_) {
        if (part.Code < 0)
          token.Wide += AnsiToWide(part.Text);
        else
          token.Wide += static_cast<char16_t>(part.Code);
      } else {
        if (part.Code < 0)
          token.Text += part.Text;
        else
          token.Text += static_cast<char>(part.Code);
      }
    }
  }

 private:
  struct Part {
    AnsiString Text;
    Integer Code;  // -1 for a quoted part
  };
  std::vector<Part> parts_;
  bool wide_ = false;
};

class Lexer {
 public:
  Lexer(const AnsiString& text, const AnsiString& source) : s_(text), source_(source) {}

  const Token& Peek() {
    if (!peeked_) {
      next_ = Scan();
      peeked_ = true;
    }
    return next_;
  }
  Token Next() {
    Peek();
    peeked_ = false;
    return std::move(next_);
  }
  [[noreturn]] void Error(Integer line, const AnsiString& message) const { LayoutError(source_, line, message); }
  Integer Line() const { return line_; }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  Token Scan() {
    SkipBlanks();
    Token t;
    t.Line = line_;
    if (pos_ >= s_.size()) return t;
    const char c = s_[pos_];
    if (IsIdentStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && (IsIdentChar(s_[pos_]) || (s_[pos_] == '.' && pos_ + 1 < s_.size() && IsIdentStart(s_[pos_ + 1]))))
        ++pos_;
      t.Kind = Tok::Ident;
      t.Text = s_.substr(start, pos_ - start);
      return t;
    }
    if (IsDigit(c) || ((c == '-' || c == '+') && pos_ + 1 < s_.size() && (IsDigit(s_[pos_ + 1]) || s_[pos_ + 1] == '$')) ||
        c == '$')
      return ScanNumber(t);
    if (c == '\'' || c == '#') return ScanString(t);
    if (c == '{') return ScanBinary(t);
    ++pos_;
    t.Kind = Tok::Symbol;
    t.Symbol = c;
    return t;
  }

  Token ScanNumber(Token& t) {
    const std::size_t start = pos_;
    bool negative = false;
    if (s_[pos_] == '-' || s_[pos_] == '+') negative = s_[pos_++] == '-';
    if (pos_ < s_.size() && s_[pos_] == '$') {
      ++pos_;
      UInt64 value = 0;
      std::size_t digits = 0;
      while (pos_ < s_.size() && HexValue(s_[pos_]) >= 0) {
        if (++digits > 16) Error(t.Line, "Invalid number " + s_.substr(start, pos_ - start + 1));
        value = value * 16 + static_cast<UInt64>(HexValue(s_[pos_++]));
      }
      if (digits == 0) Error(t.Line, "Invalid number " + s_.substr(start, pos_ - start));
      t.Kind = Tok::Integer;
      t.Int = negative ? -static_cast<Int64>(value) : static_cast<Int64>(value);
      return t;
    }
    bool isFloat = false;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    if (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsDigit(s_[pos_ + 1])) {
      isFloat = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      std::size_t p = pos_ + 1;
      if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
      if (p < s_.size() && IsDigit(s_[p])) {
        isFloat = true;
        pos_ = p;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    t.Text = s_.substr(start, pos_ - start);
    if (pos_ < s_.size() && IsIdentChar(s_[pos_])) Error(t.Line, "Invalid number " + t.Text + s_[pos_]);
    const char* first = t.Text.data() + (t.Text[0] == '+' ? 1 : 0);
    const char* last = t.Text.data() + t.Text.size();
    if (isFloat) {
      t.Kind = Tok::Float;
      auto [p, ec] = std::from_chars(first, last, t.Float);
      if (ec != std::errc() || p != last) Error(t.Line, "Invalid number " + t.Text);
    } else {
      t.Kind = Tok::Integer;
      auto [p, ec] = std::from_chars(first, last, t.Int);
      if (ec != std::errc() || p != last) Error(t.Line, "Invalid number " + t.Text);
    }
    return t;
  }

  Token ScanString(Token& t) {
    StringBuilder builder;
    while (pos_ < s_.size()) {
      if (s_[pos_] == '\'') {
        ++pos_;
        AnsiString part;
        for (;;) {
          if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r') Error(t.Line, "Unterminated string");
          const char c = s_[pos_];
          if (c == '\'') {
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
              part += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          // A GBK pair is taken whole, so that a trail byte is never read as a quote.
          const std::size_t size = CharSizeAt(s_, pos_);
          part.append(s_, pos_, size);
          pos_ += size;
        }
        builder.AddText(part);
      } else if (s_[pos_] == '#') {
        ++pos_;
        const std::size_t start = pos_;
        Integer code = 0;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) {
          code = code * 10 + (s_[pos_++] - '0');
          if (code > 0xFFFF) Error(t.Line, "Invalid character code #" + s_.substr(start, pos_ - start));
        }
        if (pos_ == start) Error(t.Line, "Invalid character code");
        builder.AddCode(code);
      } else {
        break;
      }
    }
    t.Kind = Tok::String;
    builder.Append(t);
    return t;
  }

  Token ScanBinary(Token& t) {
    ++pos_;  // '{'
    int high = -1;
    for (;;) {
      SkipBlanks();
      if (pos_ >= s_.size()) Error(t.Line, "Unterminated binary value");
      const char c = s_[pos_++];
      if (c == '}') break;
      const int v = HexValue(c);
      if (v < 0) Error(line_, AnsiString("Invalid binary value"));
      if (high < 0) {
        high = v;
      } else {
        t.Text += static_cast<char>(high * 16 + v);
        high = -1;
      }
    }
    if (high >= 0) Error(t.Line, "Invalid binary value: odd number of digits");
    t.Kind = Tok::Binary;
    return t;
  }

  const AnsiString& s_;       // the text
  const AnsiString& source_;  // for messages
  std::size_t pos_ = 0;       // next byte to scan
  Integer line_ = 1;          // line of pos_
  Token next_;                // the token Peek saw
  bool peeked_ = false;       // next_ is valid
};

class Parser {
 public:
  Parser(const AnsiString& text, const AnsiString& source) : lex_(text, source) {}

  TLayoutObject ParseTop() {
    TLayoutObject object = ParseObject();
    const Token& t = lex_.Peek();
    if (t.Kind != Tok::End) lex_.Error(t.Line, "Text after the end of the object");
    return object;
  }

 private:
  static bool IsObjectKeyword(const Token& t) {
    return t.Kind == Tok::Ident && (SameText(t.Text, "object") || SameText(t.Text, "inherited") || SameText(t.Text, "inline"));
  }
  static bool IsWord(const Token& t, const char* word) { return t.Kind == Tok::Ident && SameText(t.Text, word); }
  static bool IsSymbol(const Token& t, char c) { return t.Kind == Tok::Symbol && t.Symbol == c; }

  Token ExpectIdent(const char* what) {
    Token t = lex_.Next();
    if (t.Kind != Tok::Ident) lex_.Error(t.Line, AnsiString(what) + " expected");
    return t;
  }
  void ExpectSymbol(char c) {
    Token t = lex_.Next();
    if (!IsSymbol(t, c)) lex_.Error(t.Line, AnsiString("'") + c + "' expected");
  }

  TLayoutObject ParseObject() {
    Token head = lex_.Next();
    if (!IsObjectKeyword(head)) lex_.Error(head.Line, "'object' expected");
    TLayoutObject object;
    object.Line = head.Line;
    object.Kind = SameText(head.Text, "object")      ? TLayoutObject::okObject
                  : SameText(head.Text, "inherited") ? TLayoutObject::okInherited
                                                     : TLayoutObject::okInline;
    Token first = ExpectIdent("Class name");
    if (IsSymbol(lex_.Peek(), ':')) {
      lex_.Next();
      object.Name = first.Text;
      object.ClassName = ExpectIdent("Class name").Text;
    } else {
      object.ClassName = first.Text;
    }
    if (IsSymbol(lex_.Peek(), '[')) {  // the position of an inherited child; order is kept as read
      lex_.Next();
      Token index = lex_.Next();
      if (index.Kind != Tok::Integer) lex_.Error(index.Line, "Integer expected");
      ExpectSymbol(']');
    }
    for (;;) {
      const Token& t = lex_.Peek();
      if (t.Kind == Tok::End) lex_.Error(t.Line, "'end' expected");
      if (IsWord(t, "end")) {
        lex_.Next();
        break;
      }
      if (IsObjectKeyword(t))
        object.Children.push_back(ParseObject());
      else
        object.Properties.push_back(ParseProperty());
    }
    return object;
  }

  TLayoutProperty ParseProperty() {
    Token name = ExpectIdent("Property name");
    TLayoutProperty prop;
    prop.Name = name.Text;
    prop.Line = name.Line;
    ExpectSymbol('=');
    prop.Value = ParseValue();
    return prop;
  }

  TLayoutValue ParseValue() {
    Token t = lex_.Next();
    TLayoutValue v;
    v.Line = t.Line;
    switch (t.Kind) {
      case Tok::Integer:
        v.Kind = TLayoutValueKind::Integer;
        v.Int = t.Int;
        return v;
      case Tok::Float:
        v.Kind = TLayoutValueKind::Float;
        v.Float = t.Float;
        v.Text = t.Text;
        return v;
      case Tok::Ident:
        if (IsWord(t, "end") || IsObjectKeyword(t)) break;  // a missing value
        v.Kind = TLayoutValueKind::Ident;
        v.Text = t.Text;
        return v;
      case Tok::Binary:
        v.Kind = TLayoutValueKind::Binary;
        v.Text = std::move(t.Text);
        return v;
      case Tok::String:
        return ParseStringRest(t);
      case Tok::Symbol:
        if (t.Symbol == '[') return ParseSet(v);
        if (t.Symbol == '(') return ParseList(v);
        if (t.Symbol == '<') return ParseCollection(v);
        break;
      case Tok::End:
        break;
    }
    lex_.Error(t.Line, "Value expected");
  }

  // A string and the parts joined to it with "+".
  TLayoutValue ParseStringRest(Token& t) {
    TLayoutValue v;
    v.Line = t.Line;
    bool wide = t.IsWide;
    AnsiString text = std::move(t.Text);
    WideString wideText = std::move(t.Wide);
    while (IsSymbol(lex_.Peek(), '+')) {
      lex_.Next();
      Token next = lex_.Next();
      if (next.Kind != Tok::String) lex_.Error(next.Line, "String expected");
      if (next.IsWide && !wide) {
        wideText = AnsiToWide(text);
        wide = true;
      }
      if (wide)
        wideText += next.IsWide ? next.Wide : AnsiToWide(next.Text);
      else
        text += next.Text;
    }
    if (wide) {
      v.Kind = TLayoutValueKind::WideString;
      v.Wide = std::move(wideText);
    } else {
      v.Kind = TLayoutValueKind::String;
      v.Text = std::move(text);
    }
    return v;
  }

  TLayoutValue ParseSet(TLayoutValue& v) {
    v.Kind = TLayoutValueKind::Set;
    if (IsSymbol(lex_.Peek(), ']')) {
      lex_.Next();
      return v;
    }
    for (;;) {
      v.Names.push_back(ExpectIdent("Set element").Text);
      Token t = lex_.Next();
      if (IsSymbol(t, ']')) return v;
      if (!IsSymbol(t, ',')) lex_.Error(t.Line, "',' or ']' expected");
    }
  }

  TLayoutValue ParseList(TLayoutValue& v) {
    v.Kind = TLayoutValueKind::List;
    while (!IsSymbol(lex_.Peek(), ')')) {
      if (lex_.Peek().Kind == Tok::End) lex_.Error(lex_.Peek().Line, "')' expected");
      v.Items.push_back(ParseValue());
    }
    lex_.Next();
    return v;
  }

  TLayoutValue ParseCollection(TLayoutValue& v) {
    v.Kind = TLayoutValueKind::Collection;
    for (;;) {
      Token t = lex_.Next();
      if (IsSymbol(t, '>')) return v;
      if (!IsWord(t, "item")) lex_.Error(t.Line, "'item' or '>' expected");
      TLayoutItem item;
      item.Line = t.Line;
      if (IsSymbol(lex_.Peek(), '[')) {
        lex_.Next();
        Token index = lex_.Next();
        if (index.Kind != Tok::Integer) lex_.Error(index.Line, "Integer expected");
        ExpectSymbol(']');
      }
      for (;;) {
        const Token& p = lex_.Peek();
        if (p.Kind == Tok::End) lex_.Error(p.Line, "'end' expected");
        if (IsWord(p, "end")) {
          lex_.Next();
          break;
        }
        item.Properties.push_back(ParseProperty());
      }
      v.CollectionItems.push_back(std::move(item));
    }
  }

  Lexer lex_;
};

// ---- printing ----

// The pieces of a string as printed: quoted runs and #NNN codes, cut into lines of at most
// kStringLineLength bytes of text, never inside a GBK pair or a code.
class StringPrinter {
 public:
  // Adds one character given by its bytes in the text.
  void Char(std::string_view bytes) {
    Break();
    if (!inQuote_) {
      line_ += '\'';
      inQuote_ = true;
    }
    for (char c : bytes) {
      line_ += c;
      if (c == '\'') line_ += '\'';
    }
    length_ += bytes.size();
  }
  // Adds one character as #code.
  void Code(Integer code) {
    Break();
    Close();
    line_ += "#" + std::to_string(code);
    length_ += 1;
  }
  std::vector<AnsiString> Lines() {
    Close();
    if (line_.empty()) line_ = "''";
    lines_.push_back(line_);
    return lines_;
  }

 private:
  void Break() {
    if (length_ < kStringLineLength) return;
    Close();
    lines_.push_back(line_);
    line_.clear();
    length_ = 0;
  }
  void Close() {
    if (inQuote_) {
      line_ += '\'';
      inQuote_ = false;
    }
  }

  std::vector<AnsiString> lines_;  // finished lines
  AnsiString line_;                // the line being built
  std::size_t length_ = 0;         // characters of text on line_
  bool inQuote_ = false;           // line_ ends inside a quoted run
};

std::vector<AnsiString> StringLines(const AnsiString& s) {
  StringPrinter p;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 32) {
      p.Code(c);
      ++i;
      continue;
    }
    const std::size_t size = CharSizeAt(s, i);
    p.Char(std::string_view(s).substr(i, size));
    i += size;
  }
  return p.Lines();
}

std::vector<AnsiString> WideStringLines(const WideString& w) {
  StringPrinter p;
  std::size_t i = 0;
  while (i < w.size()) {
    const char16_t c = w[i];
    if (c < 32) {
      p.Code(c);
      ++i;
      continue;
    }
    if (c < 128) {
      const char b = static_cast<char>(c);
      p.Char(std::string_view(&b, 1));
      ++i;
      continue;
    }
    const std::size_t size = (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) ? 2 : 1;
    const WideString unit = w.substr(i, size);
    const AnsiString gbk = WideToAnsi(unit);
    if (!IsAscii(gbk) && AnsiToWide(gbk) == unit) {
      p.Char(gbk);
    } else {
      for (char16_t u : unit) p.Code(u);
    }
    i += size;
  }
  return p.Lines();
}

const char kHex[] = "0123456789ABCDEF";

void PrintProperty(const TLayoutProperty& prop, const AnsiString& indent, AnsiString& out);

// Appends v after "Name =" (ownLine false: starts with a blank) or at the start of its own
// line (a list item). indent is the indentation of the line v starts on.
void PrintValue(const TLayoutValue& v, const AnsiString& indent, AnsiString& out, bool ownLine) {
  const AnsiString lead = ownLine ? "" : " ";
  const AnsiString inner = indent + "  ";
  switch (v.Kind) {
    case TLayoutValueKind::Integer:
      out += lead + std::to_string(v.Int);
      return;
    case TLayoutValueKind::Float:
      out += lead + (v.Text.empty() ? TLayoutValue::OfFloat(v.Float).Text : v.Text);
      return;
    case TLayoutValueKind::Ident:
      out += lead + v.Text;
      return;
    case TLayoutValueKind::Set: {
      out += lead + "[";
      for (std::size_t i = 0; i < v.Names.size(); ++i) out += (i ? ", " : "") + v.Names[i];
      out += "]";
      return;
    }
    case TLayoutValueKind::String:
    case TLayoutValueKind::WideString: {
      const std::vector<AnsiString> lines = v.Kind == TLayoutValueKind::String ? StringLines(v.Text) : WideStringLines(v.Wide);
      if (lines.size() == 1) {
        out += lead + lines[0];
        return;
      }
      const AnsiString& continued = ownLine ? indent : inner;
      if (!ownLine) out += "\n" + inner;
      for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? " +\n" + continued : AnsiString()) + lines[i];
      return;
    }
    case TLayoutValueKind::List:
      out += lead + "(";
      for (const TLayoutValue& item : v.Items) {
        out += "\n" + inner;
        PrintValue(item, inner, out, true);
      }
      out += ")";
      return;
    case TLayoutValueKind::Collection:
      out += lead + "<";
      for (const TLayoutItem& item : v.CollectionItems) {
        out += "\n" + inner + "item\n";
        for (const TLayoutProperty& prop : item.Properties) PrintProperty(prop, inner + "  ", out);
        out += inner + "end";
      }
      out += ">";
      return;
    case TLayoutValueKind::Binary:
      out += lead + "{";
      for (std::size_t i = 0; i < v.Text.size(); ++i) {
        if (i % kBinaryLineBytes == 0) out += "\n" + inner;
        const unsigned char b = static_cast<unsigned char>(v.Text[i]);
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      out += "}";
      return;
  }
}

void PrintProperty(const TLayoutProperty& prop, const AnsiString& indent, AnsiString& out) {
  out += indent + prop.Name + " =";
  PrintValue(prop.Value, indent, out, false);
  out += "\n";
}

void PrintObject(const TLayoutObject& object, const AnsiString& indent, AnsiString& out) {
  static const char* const kKeywords[] = {"object", "inherited", "inline"};
  out += indent + kKeywords[object.Kind] + " ";
  out += object.Name.empty() ? object.ClassName : object.Name + ": " + object.ClassName;
  out += "\n";
  const AnsiString inner = indent + "  ";
  for (const TLayoutProperty& prop : object.Properties) PrintProperty(prop, inner, out);
  for (const TLayoutObject& child : object.Children) PrintObject(child, inner, out);
  out += indent + "end\n";
}

template <class F>
TLayoutValue FloatValue(F v) {
  TLayoutValue result;
  result.Kind = TLayoutValueKind::Float;
  result.Float = v;
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  AnsiString text = ec == std::errc() ? AnsiString(buffer, end) : AnsiString("0");
  if (text == "inf" || text == "-inf" || text == "nan" || text == "-nan") text = "0";  // no such literal
  if (text.find_first_of(".e") == AnsiString::npos) text += ".0";
  result.Text = text;
  return result;
}

}  // namespace

TLayoutValue TLayoutValue::OfInteger(Int64 v) {
  TLayoutValue result;
  result.Kind = TLayoutValueKind::Integer;
  result.Int = v;
  return result;
}

TLayoutValue TLayoutValue::OfString(AnsiString v) {
  TLayoutValue result;
  result.Kind = TLayoutValueKind::String;
  result.Text = std::move(v);
  return result;
}

TLayoutValue TLayoutValue::OfIdent(AnsiString v) {
  TLayoutValue result;
  result.Kind = TLayoutValueKind::Ident;
  result.Text = std::move(v);
  return result;
}

TLayoutValue TLayoutValue::OfFloat(float v) { return FloatValue(v); }
TLayoutValue TLayoutValue::OfFloat(double v) { return FloatValue(v); }
TLayoutValue TLayoutValue::OfFloat(Extended v) { return FloatValue(v); }

TLayoutObject ParseLayout(const AnsiString& text, const AnsiString& sourceName) {
  return Parser(text, sourceName).ParseTop();
}

AnsiString PrintLayout(const TLayoutObject& object) {
  AnsiString out;
  PrintObject(object, AnsiString(), out);
  return out;
}

void LayoutError(const AnsiString& sourceName, Integer line, const AnsiString& message) {
  throw EReadError(sourceName + " line " + std::to_string(line) + ": " + message);
}

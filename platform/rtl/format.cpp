#include "platform/rtl/format.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/rtl/codepage.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"

namespace {

using Kind = FormatArg::Kind;

class Formatter {
 public:
  Formatter(std::string_view format, std::span<const FormatArg> args) : format_(format), args_(args) {}

  AnsiString Run() {
    AnsiString out;
    out.reserve(format_.size() + 16);
    while (pos_ < format_.size()) {
      // "%" (0x25) is never the trail byte of a double-byte character, so bytes can be scanned.
      const char c = format_[pos_++];
      if (c != '%') {
        out.push_back(c);
        continue;
      }
      if (pos_ < format_.size() && format_[pos_] == '%') {
        out.push_back('%');
        ++pos_;
        continue;
      }
      Directive(out);
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const { throw EConvertError(rtlmsg::SInvalidFormat, {format_}); }

  const FormatArg& NextArg() {
    if (next_ >= args_.size()) throw EConvertError(rtlmsg::SArgumentMissing, {format_});
    return args_[next_++];
  }

  // A number written in the directive, or "*" for one taken from the arguments.
  std::optional<Int64> ReadNumber() {
    if (pos_ < format_.size() && format_[pos_] == '*') {
      ++pos_;
      const FormatArg& a = NextArg();
      if (a.kind() != Kind::Integer && a.kind() != Kind::Int64 && a.kind() != Kind::UInt64) Invalid();
      const Int64 v = a.AsInt64();
      if (a.kind() == Kind::UInt64 && v < 0) Invalid();
      if (v > std::numeric_limits<Integer>::max() || v < -std::numeric_limits<Integer>::max()) Invalid();
      return v;
    }
    std::optional<Int64> v;
    while (pos_ < format_.size() && format_[pos_] >= '0' && format_[pos_] <= '9') {
      v = v.value_or(0) * 10 + (format_[pos_++] - '0');
      if (*v > std::numeric_limits<Integer>::max()) Invalid();
    }
    return v;
  }

  // "%" [index ":"] ["-"] [width] ["." precision] type, the "%" already read.
  void Directive(AnsiString& out) {
    bool left = false;
    std::optional<Int64> width = ReadNumber();
    if (pos_ < format_.size() && format_[pos_] == ':') {
      if (!width || *width < 0) Invalid();
      next_ = static_cast<size_t>(*width);
      ++pos_;
      width.reset();
    }
    if (!width) {
      if (pos_ < format_.size() && format_[pos_] == '-') {
        left = true;
        ++pos_;
      }
      width = ReadNumber();
    }
    if (width && *width < 0) {  // a negative width from "*" justifies left
      left = true;
      width = -*width;
    }
    Int64 precision = -1;  // none
    if (pos_ < format_.size() && format_[pos_] == '.') {
      ++pos_;
      precision = ReadNumber().value_or(0);
      if (precision < 0) precision = -1;  // a negative "*" precision counts as none
    }
    if (pos_ >= format_.size()) Invalid();
    char type = format_[pos_++];
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');

    AnsiString text = Convert(type, precision);
    if (width && *width > static_cast<Int64>(text.size())) {
      const auto pad = static_cast<size_t>(*width) - text.size();
      if (left)
        text.append(pad, ' ');
      else
        text.insert(0, pad, ' ');
    }
    out += text;
  }

  AnsiString Convert(char type, Int64 precision) {
    switch (type) {
      case 'D':
      case 'U':
      case 'X':
        return IntegerText(type, precision);
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M':
        return FloatText(type, precision);
      case 'P': {
        const FormatArg& a = NextArg();
        if (a.kind() != Kind::Pointer) Invalid();
        return IntToHex(static_cast<Int64>(reinterpret_cast<std::uintptr_t>(a.AsPointer())),
                        static_cast<Integer>(2 * sizeof(void*)));
      }
      case 'S':
        return StringText(precision);
      default:
        Invalid();
    }
  }

  AnsiString IntegerText(char type, Int64 precision) {
    const FormatArg& a = NextArg();
    const Kind k = a.kind();
    if (k != Kind::Integer && k != Kind::Int64 && k != Kind::UInt64) Invalid();
    const Int64 v = a.AsInt64();
    AnsiString digits;
    bool negative = false;
    if (type == 'X') {
      digits = k == Kind::Integer ? IntToHex(static_cast<Integer>(v), 0) : IntToHex(v, 0);
    } else if (type == 'U' && k == Kind::Integer) {
      digits = UIntToStr(static_cast<Cardinal>(static_cast<Integer>(v)));
    } else if (type == 'U' || k == Kind::UInt64) {
      digits = UIntToStr(static_cast<UInt64>(v));
    } else {
      negative = v < 0;
      digits = UIntToStr(negative ? UInt64{0} - static_cast<UInt64>(v) : static_cast<UInt64>(v));
    }
    if (precision > static_cast<Int64>(digits.size())) digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    return negative ? "-" + digits : digits;
  }

  AnsiString FloatText(char type, Int64 precision) {
    TFloatFormat format = ffGeneral;
    Integer prec = 15;
    Integer digits = 0;
    auto given = [&](Integer def) { return precision < 0 ? def : static_cast<Integer>(std::min<Int64>(precision, 18)); };
    switch (type) {
      case 'E':
        format = ffExponent;
        prec = given(15);
        digits = 3;
        break;
      case 'G':
        format = ffGeneral;
        prec = given(15);
        digits = 3;
        break;
      case 'F':
      case 'N':
      case 'M':
        format = type == 'F' ? ffFixed : type == 'N' ? ffNumber : ffCurrency;
        prec = 18;
        digits = given(type == 'M' ? CurrencyDecimals : 2);
        break;
    }
    const FormatArg& a = NextArg();
    if (a.kind() == Kind::Extended) return FloatToStrF(a.AsExtended(), format, prec, digits);
    if (a.kind() == Kind::Currency) return CurrToStrF(Currency{a.AsInt64()}, format, prec, digits);
    Invalid();
  }

  AnsiString StringText(Int64 precision) {
    const FormatArg& a = NextArg();
    AnsiString s;
    switch (a.kind()) {
      case Kind::String:
        s = AnsiString(a.AsString());
        break;
      case Kind::WideString:
        s = WideToAnsi(a.AsWideString());
        break;
      case Kind::Char:
        s = AnsiString(1, static_cast<char>(a.AsInt64()));
        break;
      case Kind::WideChar: {
        const char16_t w = static_cast<char16_t>(a.AsInt64());
        s = WideToAnsi(std::u16string_view(&w, 1));
        break;
      }
      default:
        Invalid();
    }
    if (precision >= 0 && precision < static_cast<Int64>(s.size())) {
      // Cut on a character boundary: half a double-byte character would corrupt the text.
      size_t end = 0;
      while (end < s.size()) {
        const size_t size = CharSizeAt(s, end);
        if (end + size > static_cast<size_t>(precision)) break;
        end += size;
      }
      s.resize(end);
    }
    return s;
  }

  std::string_view format_;
  std::span<const FormatArg> args_;
  size_t pos_ = 0;   // next byte of format_ to read
  size_t next_ = 0;  // index of the next argument to take
};

}  // namespace

AnsiString Format(std::string_view format, std::span<const FormatArg> args) { return Formatter(format, args).Run(); }

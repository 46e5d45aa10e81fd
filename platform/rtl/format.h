// Format: the checked, printf-like formatting of the platform, with its own directive
// syntax: "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision may be "*" (taken from the argument list, an integer). Type letters may be
// either case; "%%" is a percent sign.
//   d  integers: decimal; precision is the least number of digits ("%.5d" of -42 is "-00042")
//   u  integers: unsigned decimal (an Integer as its 32 bits)
//   x  integers: upper-case hexadecimal (an Integer as its 32 bits), precision as for d
//   e  floats and currency: "-d.ddd…E+ddd", precision significant digits (default 15)
//   f  floats and currency: fixed, precision decimals (default 2)
//   g  floats and currency: general (FloatToStr's rules), precision significant digits (default 15)
//   n  floats and currency: as f with thousand separators
//   m  floats and currency: the currency format of settings.h, precision decimals
//      (default CurrencyDecimals)
//   p  pointers: upper-case hexadecimal, two digits per byte
//   s  strings (8-bit, wide) and characters; precision is the most bytes shown, cut on a
//      character boundary
// Numbers follow numconv.h and the settings of settings.h. width pads with spaces on the
// left, or on the right after "-" (or for a negative "*" width). An index makes that
// argument the next; later directives go on from it.
// The arguments are a typed list, checked against the directives: a missing argument
// raises EConvertError "No argument for format '%s'", a mistyped argument or a malformed
// directive EConvertError "Format '%s' invalid or incompatible with argument", both with
// the whole format.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/rtl/types.h"

// One argument of Format. Strings are held by view: the list lives only for the call.
class FormatArg {
 public:
  enum class Kind { Integer, Int64, UInt64, Extended, Currency, String, WideString, Char, WideChar, Boolean, Pointer };

  FormatArg(int v) : kind_(Kind::Integer), i_(v) {}
  FormatArg(short v) : kind_(Kind::Integer), i_(v) {}
  FormatArg(signed char v) : kind_(Kind::Integer), i_(v) {}
  FormatArg(unsigned char v) : kind_(Kind::Integer), i_(v) {}
  FormatArg(unsigned short v) : kind_(Kind::Integer), i_(v) {}
  FormatArg(unsigned int v) : kind_(Kind::Int64), i_(static_cast<Int64>(v)) {}
  FormatArg(long v) : kind_(Kind::Int64), i_(v) {}
  FormatArg(long long v) : kind_(Kind::Int64), i_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::UInt64), i_(static_cast<Int64>(v)) {}
  FormatArg(unsigned long long v) : kind_(Kind::UInt64), i_(static_cast<Int64>(v)) {}
  FormatArg(float v) : kind_(Kind::Extended), e_(v) {}
  FormatArg(double v) : kind_(Kind::Extended), e_(v) {}
  FormatArg(long double v) : kind_(Kind::Extended), e_(v) {}
  FormatArg(Currency v) : kind_(Kind::Currency), i_(v.Value) {}
  FormatArg(const char* v) : kind_(Kind::String), s_(v ? std::string_view(v) : std::string_view()) {}
  FormatArg(std::string_view v) : kind_(Kind::String), s_(v) {}
  FormatArg(const AnsiString& v) : kind_(Kind::String), s_(v) {}
  FormatArg(std::u16string_view v) : kind_(Kind::WideString), w_(v) {}
  FormatArg(const WideString& v) : kind_(Kind::WideString), w_(v) {}
  FormatArg(char v) : kind_(Kind::Char), i_(static_cast<unsigned char>(v)) {}
  FormatArg(char16_t v) : kind_(Kind::WideChar), i_(v) {}
  FormatArg(bool v) : kind_(Kind::Boolean), i_(v) {}
  FormatArg(const void* v) : kind_(Kind::Pointer), p_(v) {}
  FormatArg(std::nullptr_t) : kind_(Kind::Pointer), p_(nullptr) {}

  Kind kind() const { return kind_; }
  Int64 AsInt64() const { return i_; }          // Integer, Int64, UInt64 (bits), Currency (raw), Char, WideChar, Boolean
  Extended AsExtended() const { return e_; }    // Extended
  std::string_view AsString() const { return s_; }      // String
  std::u16string_view AsWideString() const { return w_; }  // WideString
  const void* AsPointer() const { return p_; }  // Pointer

 private:
  Kind kind_;
  Int64 i_ = 0;
  Extended e_ = 0;
  std::string_view s_;
  std::u16string_view w_;
  const void* p_ = nullptr;
};

AnsiString Format(std::string_view format, std::span<const FormatArg> args);
inline AnsiString Format(std::string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, std::span<const FormatArg>(args.begin(), args.size()));
}

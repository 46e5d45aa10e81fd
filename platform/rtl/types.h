// The basic types every layer speaks in: 8-bit text in the process's code page (GBK),
// wide text in UTF-16, the fixed-size integers and floats, dates and currency.
#pragma once

#include <cstdint>
#include <string>

using AnsiString = std::string;      // bytes in GBK (code page 936), never re-encoded
using WideString = std::u16string;   // UTF-16

using Byte = std::uint8_t;
using ShortInt = std::int8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongWord = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Single = float;
using Double = double;
using Extended = long double;
using WideChar = char16_t;

// Days since 1899-12-30; the fraction is the time of day. Before that day the integral
// part counts backwards while the fraction still counts forwards (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

// A fixed-point amount with four decimals, kept as the scaled 64-bit integer so that
// sums of money are exact.
struct Currency {
  static constexpr Int64 Scale = 10000;
  Int64 Value = 0;  // amount × 10000

  static constexpr Currency FromRaw(Int64 raw) { return Currency{raw}; }
  friend constexpr bool operator==(Currency a, Currency b) { return a.Value == b.Value; }
  friend constexpr auto operator<=>(Currency a, Currency b) { return a.Value <=> b.Value; }
};

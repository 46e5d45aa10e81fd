#include "dbengine/foundation/date_format.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dbengine/foundation/decimal_round.h"
#include "dbengine/foundation/tests/foundation_test_support.h"
#include "platform/rtl/datetime.h"

namespace {

AnsiString Elements(const AnsiString& format) {
  AnsiString out;
  const TDateFormater formater(format);
  for (const TDateFormatToken& t : formater.Tokens())
    out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(t.Id)) + ":" + t.Text;
  return out;
}

TEST(DateFormater, Elements) {
  const struct {
    const char* Format;
    const char* Elements;
  } cases[] = {
      {"YYYY-MM-DD", "0:YYYY 26:- 6:MM 26:- 10:DD"},
      {"yyyy-mm-dd", "0:yyyy 26:- 6:mm 26:- 10:dd"},
      {"HH24:NN", "16:HH24 26:: 21:NN"},
      {"HH2", "17:HH 26:2"},
      {"MONTH", "4:MONTH"},
      {"'Day' DD", "26:Day 26:  10:DD"},
      {"\"it's\"", "26:it's"},
      {"'open", "26:open"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Elements(c.Format), c.Elements) << c.Format;
}

TEST(DateFormater, ReadAndWrite) {
  const TDateTime noon15 = EncodeTime(12, 15, 0, 0);
  TDateFormater ampm("HH:NN AMPM");
  EXPECT_EQ(ampm.DateTimeToText(noon15), "00:15 PM");
  EXPECT_DOUBLE_EQ(ampm.TextToDateTime("00:15 PM"), noon15);
  EXPECT_EQ(CodeOf([&] { ampm.TextToDateTime("00:15 XM"); }), 30129);
  EXPECT_DOUBLE_EQ(TDateFormater("YY").TextToDateTime("29"), 0.0);  // no month or day: no date
  EXPECT_DOUBLE_EQ(TDateFormater("YY-MM-DD").TextToDateTime("29-01-02"), EncodeDate(2029, 1, 2));
  EXPECT_DOUBLE_EQ(TDateFormater("YY-MM-DD").TextToDateTime("30-01-02"), EncodeDate(1930, 1, 2));
  EXPECT_DOUBLE_EQ(TDateFormater("H24:N").TextToDateTime("7:5"), EncodeTime(7, 5, 0, 0));
  EXPECT_DOUBLE_EQ(TDateFormater("MONTH DD").TextToDateTime("xxxxx 07"), 0.0);
  EXPECT_EQ(TDateFormater("'Year' YYYY, DD").DateTimeToText(EncodeDate(2005, 3, 4)), "Year 2005, 04");
  EXPECT_EQ(TDateFormater("").DateTimeToText(EncodeDate(2005, 3, 4)), "");
  EXPECT_THROW(TDateFormater("YYYY").TextToDateTime("20x5"), EConvertError);
}

TEST(DateFormater, TypesAndLengths) {
  EXPECT_EQ(TDateFormater("YYYY-MM-DD").GetDateTimeDataType(), atDate);
  EXPECT_EQ(TDateFormater("HH24:NN").GetDateTimeDataType(), atTime);
  EXPECT_EQ(TDateFormater("").GetDateTimeDataType(), atDateTime);
  EXPECT_EQ(TDateFormater("YYYY-MM-DD HH24:NN:SS").GetMaxTextLength(), 19);
  // The long names keep their fixed widths of 9 and 12.
  EXPECT_EQ(TDateFormater("MONTH DAY").GetMaxTextLength(), 22);
}

TEST(RoundDecimal, Modes) {
  const struct {
    Double Value;
    Integer Digits;
    TABSRoundingMode Mode;
    Double Result;
  } cases[] = {
      {2.5, 0, rmHalfEven, 2},   {3.5, 0, rmHalfEven, 4},  {-2.5, 0, rmHalfEven, -2}, {2.5, 0, rmHalfPos, 3},
      {-2.5, 0, rmHalfPos, -2},  {2.5, 0, rmHalfNeg, 2},   {-2.5, 0, rmHalfNeg, -3},  {2.5, 0, rmHalfDown, 2},
      {-2.5, 0, rmHalfDown, -2}, {2.5, 0, rmHalfUp, 3},    {-2.5, 0, rmHalfUp, -3},   {2.3, 0, rmRndNeg, 2},
      {2.0, 0, rmRndNeg, 2},     {-2.3, 0, rmRndNeg, -3},  {2.3, 0, rmRndPos, 3},     {2.0, 0, rmRndPos, 2},
      {-2.7, 0, rmRndDown, -2},  {-2.2, 0, rmRndUp, -3},   {1250, -2, rmHalfPos, 1300}, {2.675, 2, rmHalfPos, 2.68},
      {1.23456, 3, rmNone, 1.23456},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(static_cast<Double>(RoundDecimal(c.Value, c.Digits, c.Mode)), c.Result, 1e-12)
        << c.Value << " " << c.Digits << " " << static_cast<int>(c.Mode);
  EXPECT_TRUE(std::isinf(RoundDecimal(INFINITY, 2, rmHalfUp)));
  EXPECT_TRUE(std::isnan(RoundDecimal(NAN, 2, rmHalfUp)));
  EXPECT_DOUBLE_EQ(static_cast<Double>(RoundDecimal(1e300, 5, rmHalfEven)), 1e300);
}

}  // namespace

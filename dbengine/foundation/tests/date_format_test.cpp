#include "dbengine/foundation/date_format.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/tests/foundation_test_support.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/settings.h"

namespace {

// "id:text" of each element, joined by "|", to compare element lists at a glance.
std::string Shape(const TDateFormater& f) {
  std::string s;
  for (const TDateFormatToken& t : f.Tokens()) s += (s.empty() ? "" : "|") + std::to_string(t.Id) + ":" + t.Text;
  return s;
}

TEST(DateFormater, CutsTheFormatIntoElements) {
  struct Case {
    const char* format;
    const char* shape;
  } cases[] = {
      {"YYYY-MM-DD HH24:NN:SS", "0:YYYY|26:-|6:MM|26:-|10:DD|26: |16:HH24|26::|21:NN|26::|23:SS"},
      {"yyyy-mm-dd hh24:nn:ss", "0:yyyy|26:-|6:mm|26:-|10:dd|26: |16:hh24|26::|21:nn|26::|23:ss"},
      {"HH2", "17:HH|26:2"},                   // the longest word wins, the digit stays literal
      {"MONTH", "4:MONTH"},                    // never MON followed by TH
      {"Monday", "5:Mon|11:day"},              // unquoted words are elements
      {"Date", "14:D|26:ate"},
      {"'Date' DD", "26:Date|26: |10:DD"},     // quoted text is literal, marks dropped
      {"\"a'b\"", "26:a'b"},                   // the other mark is plain text inside quotes
      {"''DD", "26:|10:DD"},                   // an empty quote gives an empty literal
      {"DD'open", "10:DD|26:open"},            // an unterminated quote ends as literal
      {"xx", "26:xx"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(TDateFormater(c.format)), c.shape) << c.format;
}

TEST(DateFormater, WritesEachElement) {
  ResetFormatSettings();
  // Friday 2024-03-08 14:05:09, day 68 of the year.
  const TDateTime v = EncodeDateTime(2024, 3, 8, 14, 5, 9, 0);
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"YYYY-MM-DD HH24:NN:SS", "2024-03-08 14:05:09"},
      {"YEAR/YY/Q/M/RM/D", "2024/24/1/3/III/8"},
      {"DY DW", "68 5"},
      {"HH12 HH H12 H H24 N S AMPM", "02 02 2 2 14 5 9 PM"},
      {"MONTH MON", "三月 三月"},
      {"DAY DDD", "星期五 星期五"},
      {"'Day:' DD", "Day: 08"},
      {"\"Day\"DD", "Day08"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TDateFormater(c.format).DateTimeToText(v), c.text) << c.format;
  EXPECT_EQ(TDateFormater("HH:NN AMPM").DateTimeToText(EncodeTime(12, 15, 0, 0)), "00:15 PM");
  EXPECT_EQ(TDateFormater("HH:NN AMPM").DateTimeToText(EncodeTime(0, 15, 0, 0)), "00:15 AM");
  EXPECT_EQ(TDateFormater("RM").DateTimeToText(EncodeDate(2024, 12, 1)), "XII");
}

TEST(DateFormater, ReadsText) {
  struct Case {
    const char* format;
    const char* text;
    TDateTime expected;
  } cases[] = {
      {"YYYY-MM-DD HH24:NN:SS", "2024-03-08 14:05:09", EncodeDateTime(2024, 3, 8, 14, 5, 9, 0)},
      {"YY-MM-DD", "29-01-02", EncodeDate(2029, 1, 2)},
      {"YY-MM-DD", "30-01-02", EncodeDate(1930, 1, 2)},
      {"HH:NN AMPM", "00:15 PM", EncodeTime(12, 15, 0, 0)},
      {"HH:NN AMPM", "11:15 am", EncodeTime(11, 15, 0, 0)},
      {"H24:N", "7:5", EncodeTime(7, 5, 0, 0)},
      {"D.M.YYYY", "8.3.2024", EncodeDate(2024, 3, 8)},
      {"D.M.YYYY", "18.11.2024", EncodeDate(2024, 11, 18)},
      {"MONTH DD YYYY", "xxxxx 08 2024", 0},  // no month: the default date
      {"DD MONTH YYYY", "08 12345 2024", 0},
      {"YYYY MON DD", "2024 三月 08", 0},     // MON skips three bytes, not the name
      {"", "", 0},
      {"YYYY-Q-DD", "2024-2-05", EncodeDate(2024, 3, 5)},
      // Before day 0 the time of day still counts forwards.
      {"YYYY-MM-DD HH24", "1899-12-29 06", EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    TDateTime got = -1e9;
    EXPECT_NO_THROW(got = TDateFormater(c.format).TextToDateTime(c.text)) << c.format << " / " << c.text;
    EXPECT_NEAR(got, c.expected, 1e-9) << c.format << " / " << c.text;
  }
  EXPECT_NEAR(TDateFormater("YYYY-MM-DD HH24").TextToDateTime("1899-12-29 06"), -1.25, 1e-9);
}

TEST(DateFormater, ReadingFailures) {
  EXPECT_EQ(CodeOf([] { TDateFormater("HH AMPM").TextToDateTime("10 XM"); }), 30129);
  try {
    TDateFormater("HH AMPM").TextToDateTime("10 pX");
    FAIL();
  } catch (const EABSException& e) {
    EXPECT_NE(e.Message.find("AM/PM word expected, but 'pX' found"), std::string::npos) << e.Message;
  }
  const struct {
    const char* format;
    const char* text;
  } bad[] = {
      {"YYYY-MM-DD", "2024-13-01"}, {"YYYY-MM-DD", "2024-02-30"}, {"YYYY-MM-DD", "20x4-01-01"},
      {"YYYY-MM-DD", "2024-01"},    {"HH24:NN", "24:00"},         {"HH:NN AMPM", "12:00 PM"},
      {"YYYY-MM-DD", "-001-01-01"}, {"HH24:NN:SS", "10:-1:00"},   {"YYYY-MM-DD", ""},
  };
  for (const auto& c : bad)
    EXPECT_THROW(TDateFormater(c.format).TextToDateTime(c.text), EConvertError) << c.format << " / " << c.text;
}

TEST(DateFormater, MaxTextLengthHoldsEveryWrittenText) {
  ResetFormatSettings();
  const char* formats[] = {"MONTH", "MON", "DAY", "DDD", "YYYY-MM-DD HH24:NN:SS AMPM", "RM DY Q 'lit'"};
  for (const char* format : formats) {
    const TDateFormater f(format);
    size_t longest = 0;
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= 7; ++day)
        longest = std::max(longest, f.DateTimeToText(EncodeDateTime(2024, month, day + 20, 23, 59, 59, 0)).size());
    EXPECT_GE(f.GetMaxTextLength(), Integer(longest)) << format;
  }
  // The long names keep their fixed widths although the GBK names are shorter; the short
  // names are wider than their fixed width of 3 and are measured ("十二月", "星期一").
  EXPECT_EQ(TDateFormater("MONTH").GetMaxTextLength(), 9);
  EXPECT_EQ(TDateFormater("DAY").GetMaxTextLength(), 12);
  EXPECT_EQ(TDateFormater("MON").GetMaxTextLength(), 6);
  EXPECT_EQ(TDateFormater("DDD").GetMaxTextLength(), 6);
  EXPECT_EQ(TDateFormater("YYYY-MM-DD").GetMaxTextLength(), 10);
  EXPECT_EQ(TDateFormater("RM DY Q 'lit'").GetMaxTextLength(), 4 + 1 + 3 + 1 + 1 + 1 + 3);
}

TEST(DateFormater, DataTypeFollowsTheElements) {
  EXPECT_EQ(TDateFormater("YYYY-MM-DD").GetDateTimeDataType(), atDate);
  EXPECT_EQ(TDateFormater("HH24:NN").GetDateTimeDataType(), atTime);
  EXPECT_EQ(TDateFormater("DD HH").GetDateTimeDataType(), atDateTime);
  EXPECT_EQ(TDateFormater("'only text'").GetDateTimeDataType(), atDateTime);
  EXPECT_EQ(TDateFormater("").GetDateTimeDataType(), atDateTime);
  const TDateTime t = TDateFormater("HH24:NN").TextToDateTime("10:30");
  EXPECT_EQ(std::trunc(t), 0);
}

}  // namespace

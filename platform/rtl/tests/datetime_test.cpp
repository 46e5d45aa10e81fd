#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/settings.h"

namespace {

// A clock that stands still at a chosen local time.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(SystemTime now) : now_(now) {}
  Cardinal TickCount() override { return 0; }
  Int64 PerformanceCounter() override { return 0; }
  Int64 PerformanceFrequency() override { return 1000; }
  void Sleep(Cardinal) override {}
  SystemTime LocalTime() override { return now_; }

 private:
  SystemTime now_;  // the time every call reports
};

// Every test runs at 2026-06-15 10:20:30.400 with the default settings.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFormatSettings();
    SystemTime now;
    now.Year = 2026, now.Month = 6, now.Day = 15, now.DayOfWeek = 1;
    now.Hour = 10, now.Minute = 20, now.Second = 30, now.Milliseconds = 400;
    InstallClock(std::make_unique<FixedClock>(now));
  }
  void TearDown() override {
    InstallClock(nullptr);
    ResetFormatSettings();
  }
};

TDateTime At(Word y, Word mo, Word d, Word h = 0, Word mi = 0, Word s = 0, Word ms = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

template <typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message;
  }
  return "(no EConvertError)";
}

TEST_F(DateTimeTest, EncodeDateAnchors) {
  struct Case {
    Word y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 29, -1},  {1900, 1, 1, 2},        {1900, 3, 1, 61},
      {2000, 1, 1, 36526},     {2024, 2, 29, 45351}, {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
      {1970, 1, 1, UnixDateDelta},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    Word y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ((std::array<Word, 3>{y, m, d}), (std::array<Word, 3>{c.y, c.m, c.d})) << c.serial;
  }
}

TEST_F(DateTimeTest, EveryDayRoundTripsAndWeekdaysAdvance) {
  Word expectedDow = 2;  // 0001-01-01 was a Monday
  for (double serial = MinDateTime; serial <= 2958465; serial += 1) {
    Word y, m, d, dow;
    const bool leap = DecodeDateFully(serial, y, m, d, dow);
    ASSERT_EQ(EncodeDate(y, m, d), serial);
    ASSERT_EQ(leap, IsLeapYear(y));
    ASSERT_EQ(dow, expectedDow) << serial;
    ASSERT_EQ(DayOfWeek(serial), expectedDow);
    expectedDow = static_cast<Word>(expectedDow % 7 + 1);
  }
}

TEST_F(DateTimeTest, InvalidPartsAreRejected) {
  const Word dates[][3] = {{0, 1, 1},    {10000, 1, 1}, {2023, 2, 29}, {1900, 2, 29},
                           {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0},  {2024, 4, 31}};
  for (const auto& d : dates) {
    TDateTime value = 7;
    EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(MessageOf([&] { EncodeDate(d[0], d[1], d[2]); }), "Invalid argument to date encode");
  }
  const Word times[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
  for (const auto& t : times) {
    TDateTime value = 7;
    EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(MessageOf([&] { EncodeTime(t[0], t[1], t[2], t[3]); }), "Invalid argument to time encode");
  }
  EXPECT_EQ(MessageOf([] { EncodeDateTime(2024, 2, 30, 10, 5, 0, 0); }),
            "'2024-2-30 10:5:0.0' is not a valid date and time");
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
}

TEST_F(DateTimeTest, NegativeDatesCountTheTimeForwards) {
  // -1.25 is 1899-12-29 06:00, not 1899-12-28 18:00.
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(-1.25, y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::array<Word, 7>{y, mo, d, h, mi, s, ms}), (std::array<Word, 7>{1899, 12, 29, 6, 0, 0, 0}));
  EXPECT_EQ(At(1899, 12, 29, 6), -1.25);
  EXPECT_EQ(At(1899, 12, 30, 6), 0.25);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
  EXPECT_EQ(DayOfWeek(-1.25), 6);  // a Friday
  TDateTime v = -1.25;
  ReplaceTime(v, EncodeTime(18, 0, 0, 0));
  EXPECT_EQ(v, -1.75);
  ReplaceDate(v, EncodeDate(1899, 12, 31));
  EXPECT_EQ(v, 1.75);
  EXPECT_EQ(TimeStampToDateTime(DateTimeToTimeStamp(-1.25)), -1.25);
  EXPECT_EQ(DateTimeToTimeStamp(-1.25), (TTimeStamp{6 * 3600000, DateDelta - 1}));
}

TEST_F(DateTimeTest, ValuesJustBeforeMidnightRoundToTheNextDay) {
  // Without the carry these would decode as the hour 24 of the earlier day.
  struct Case {
    double value;
    Word y, m, d;
  } cases[] = {{0.9999999999, 1899, 12, 31}, {-1.9999999999, 1899, 12, 30}, {45351.99999999999, 2024, 3, 1}};
  for (const Case& c : cases) {
    Word y, mo, d, h, mi, s, ms;
    DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::array<Word, 7>{y, mo, d, h, mi, s, ms}), (std::array<Word, 7>{c.y, c.m, c.d, 0, 0, 0, 0}))
        << c.value;
  }
  EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", 0.9999999999), "00:00:00.000");
}

TEST_F(DateTimeTest, TimeStamps) {
  EXPECT_EQ(DateTimeToTimeStamp(0), (TTimeStamp{0, 693594}));
  EXPECT_EQ(DateTimeToTimeStamp(1.5), (TTimeStamp{43200000, 693595}));
  EXPECT_EQ(DateTimeToTimeStamp(MinDateTime), (TTimeStamp{0, 1}));
  EXPECT_EQ(TimeStampToDateTime(TTimeStamp{43200000, 693595}), 1.5);
  EXPECT_EQ(MessageOf([] { TimeStampToDateTime(TTimeStamp{5, 0}); }), "'0.5' is not a valid timestamp");
  EXPECT_EQ(MessageOf([] { TimeStampToDateTime(TTimeStamp{-1, 3}); }), "'3.-1' is not a valid timestamp");
  EXPECT_EQ(MessageOf([] { TimeStampToDateTime(TTimeStamp{MSecsPerDay, 3}); }),
            "'3.86400000' is not a valid timestamp");
  EXPECT_THROW(DateTimeToTimeStamp(std::nan("")), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(1e300), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(-1e300), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(-2147483648.0 - DateDelta), EConvertError);
  EXPECT_EQ(DateTimeToTimeStamp(-2147483647.0 - DateDelta).Date, -2147483647);
  EXPECT_EQ(DateTimeToTimeStamp(2147483646.0 - DateDelta).Date, 2147483646);
  EXPECT_EQ(MSecsToTimeStamp(-1), (TTimeStamp{MSecsPerDay - 1, -1}));
  EXPECT_EQ(TimeStampToMSecs(MSecsToTimeStamp(123456789012)), 123456789012);
}

TEST_F(DateTimeTest, IncMonthClampsTheDayAndKeepsTheTime) {
  struct Case {
    TDateTime from;
    Integer months;
    TDateTime to;
  } cases[] = {
      {At(2024, 1, 31, 13), 1, At(2024, 2, 29, 13)},   {At(2023, 1, 31), 1, At(2023, 2, 28)},
      {At(2024, 3, 31), -1, At(2024, 2, 29)},          {At(2024, 11, 15), 3, At(2025, 2, 15)},
      {At(2024, 1, 15), -13, At(2022, 12, 15)},        {At(1899, 12, 29, 6), 0, -1.25},
      {At(1899, 11, 29, 6), 1, -1.25},
  };
  for (const Case& c : cases) EXPECT_EQ(IncMonth(c.from, c.months), c.to) << c.from << " " << c.months;
  EXPECT_THROW(IncMonth(At(9999, 12, 1), 1), EConvertError);
  EXPECT_THROW(IncMonth(At(1, 1, 1), -1), EConvertError);
}

TEST_F(DateTimeTest, NowDateTimeAndDayOfTheYearFollowTheClock) {
  EXPECT_EQ(Date(), EncodeDate(2026, 6, 15));
  EXPECT_EQ(Time(), EncodeTime(10, 20, 30, 400));
  EXPECT_EQ(Now(), At(2026, 6, 15, 10, 20, 30, 400));
  EXPECT_EQ(DayOfTheYear(Now()), 166);
  EXPECT_EQ(DayOfTheYear(At(2024, 12, 31)), 366);
  SystemTime st;
  DateTimeToSystemTime(Now(), st);
  EXPECT_EQ(st.DayOfWeek, 1);  // Monday, counted from Sunday = 0
  EXPECT_EQ(SystemTimeToDateTime(st), Now());
}

TEST_F(DateTimeTest, FormatDateTimeSpecifiers) {
  const TDateTime v = At(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday afternoon
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"yyyy-mm-dd", "2024-03-05"},
      {"yy/m/d", "24-3-5"},  // "/" is the date separator
      {"yyy", "2024"},
      {"d dd ddd dddd", "5 05 星期二 星期二"},
      {"ddddd", "2024-3-5"},
      {"dddddd", "2024年3月5日"},
      {"mmm|mmmm|MMMMM", "三月|三月|三月"},
      {"h:n:s", "14:7:9"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"z|zz|zzzz", "45|45|045"},
      {"hh:mm", "14:07"},   // m after h is the minute
      {"h.mm", "14.07"},    // also with other text between
      {"mm hh", "03 14"},
      {"h:mm am/pm", "2:07 pm"},
      {"h:mm AM/PM", "2:07 PM"},
      {"h a/p", "2 p"},
      {"h ampm", "2 下午"},
      {"hh 'am/pm'", "14 am/pm"},  // quoted: no 12-hour clock
      {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
      {"'unterminated", "unterminated"},
      {"c", "2024-3-5 14:07:09"},
      {"", "2024-3-5 14:07:09"},
      {"t|tt", "14:07|14:07:09"},
      {"aaa aaaa", "星期二 星期二"},
      {"yyyy年m月d日", "2024年3月5日"},
      {"gg e", " 2024"},
      {"x#,Q", "x#,Q"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, v), c.text) << c.format;
}

TEST_F(DateTimeTest, FormatDateTimeEdges) {
  EXPECT_EQ(FormatDateTime("c", At(2024, 3, 5)), "2024-3-5");  // midnight shows no time
  EXPECT_EQ(FormatDateTime("c", At(2024, 3, 5, 0, 0, 0, 5)), "2024-3-5");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", At(2024, 3, 5, 0, 30)), "12:30 am");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", At(2024, 3, 5, 12, 30)), "12:30 pm");
  EXPECT_EQ(FormatDateTime("ampm h", At(2024, 3, 5, 9)), "上午 9");
  // The trail bytes of double-byte characters are never read as specifiers.
  EXPECT_EQ(FormatDateTime("\x81" "d\x81" "y\x81" "h", At(2024, 3, 5)), "\x81" "d\x81" "y\x81" "h");
  EXPECT_EQ(FormatDateTime("hh\x81" "A/P", At(2024, 3, 5, 14)), "14\x81" "A-P");
  // A settings format that names itself stops instead of recursing.
  ShortDateFormat = "ddddd";
  EXPECT_EQ(FormatDateTime("ddddd", 0), "");
  ResetFormatSettings();
  ShortDateFormat = "yyyy/m/d";  // "/" and ":" stand for the separators; "-" is literal
  DateSeparator = '.';
  TimeSeparator = '.';
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 5, 14, 7, 9)), "2024.3.5 14.07.09");
  EXPECT_EQ(DateToStr(At(2024, 3, 5, 14)), "2024.3.5");
  EXPECT_EQ(FormatDateTime("yyyy-m", At(2024, 3, 5)), "2024-3");
  EXPECT_EQ(TimeToStr(At(2024, 3, 5, 14)), "14.00.00");
}

// The text of a format, or the message of the error it raises.
template <typename F>
std::string TextOrError(F&& format) {
  try {
    return format();
  } catch (const EConvertError& e) {
    return "EConvertError: " + e.Message;
  }
}

// Formats of numbers, separators and text are read once and kept; reading the format
// afresh each time is the reference they must match byte for byte, under changed
// separators and settings formats, for every kind of value. Formats that name months or
// days, nest settings formats or have am/pm go the reading way and are in the table too.
TEST_F(DateTimeTest, PreparedFormatsMatchReadingTheFormat) {
  const char* formats[] = {
      "yyyy-mm-dd", "m/d/yy", "dd.mm.yyyy", "yyyy'年'm'月'd'日'", "yyyy-M-d", "yyyy/m/d h:nn:ss.zzz",
      "hh:mm", "h.m.s", "mm hh", "hh'h'mm", "e ee g gg", "y yyy yyyyy", "z zz zzzz", "d-M-y \"quoted\" 'unterminated",
      "\x81y\x81m", "yyyy年m月d日", "HH:NN:SS", "DD/MM/YYYY", "x#,Q;%", "c", "C", "", "t", "tt", "ddddd", "dddddd",
      "ddd d", "mmm mmmm", "h:mm am/pm", "hh a/p", "ampm h", "c 'x'", "cc",
      "yyyy-mm-dd yyyy-mm-dd yyyy-mm-dd yyyy-mm-dd yyyy-mm-dd yyyy-mm-dd yyyy-mm-dd",
  };
  struct Settings {
    char date, time;
    const char* shortDate;
    const char* longTime;
  } settings[] = {
      {'-', ':', "yyyy-M-d", "H:mm:ss"},
      {'/', '.', "m/d/yy", "hh:nn:ss.zzz"},
      {'.', ':', "dd.mm.yyyy", "h:mm:ss AM/PM"},  // a time format that is read each time
      {'\0', '\0', "yyyy/mm/dd", "hh:mm"},
  };
  std::vector<TDateTime> values = {0, -1.25, -0.5, MinDateTime, MaxDateTime, 2958465.5, -693593.999999999,
                                   45000.99999999999, -1.9999999999, 36525.5, -693594.0, -700000.25, 2958466.0,
                                   3e6, 1e10, -1e10, std::nan(""), HUGE_VAL,
                                   45000 + 5.0 / MSecsPerDay, -2 - 999.0 / MSecsPerDay};  // less than a second
  std::mt19937 random(43);
  std::uniform_real_distribution<double> anyDay(MinDateTime - 1000, MaxDateTime + 1000);
  for (int i = 0; i < 100; ++i) {
    values.push_back(std::trunc(anyDay(random)));
    values.push_back(anyDay(random));
  }
  for (const Settings& set : settings) {
    DateSeparator = set.date;
    TimeSeparator = set.time;
    ShortDateFormat = set.shortDate;
    LongTimeFormat = set.longTime;
    for (const char* format : formats) {
      for (TDateTime value : values) {
        const std::string expected = TextOrError([&] { return FormatDateTimeUnprepared(format, value); });
        ASSERT_EQ(TextOrError([&] { return FormatDateTime(format, value); }), expected)
            << "format \"" << format << "\" value " << value << " short date \"" << set.shortDate << "\"";
        AnsiString reused = "a text of some length already there";
        ASSERT_EQ(TextOrError([&] {
                    DateTimeToString(reused, format, value);
                    return reused;
                  }),
                  expected);
      }
    }
  }
}

TEST_F(DateTimeTest, ParsesDates) {
  struct Case {
    const char* text;
    TDateTime value;
  } cases[] = {
      {"2024-3-5", At(2024, 3, 5)},      {" 2024 - 03 - 05 ", At(2024, 3, 5)},
      {"2024-3-5-", At(2024, 3, 5)},     {"24-3-5", At(2024, 3, 5)},
      {"76-3-5", At(1976, 3, 5)},        {"75-3-5", At(2075, 3, 5)},
      {"0024-3-5", At(24, 3, 5)},        {"3-5", At(2026, 3, 5)},
      {"1899-12-29", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToDate(c.text), c.value) << c.text;
  const char* bad[] = {"", "2024", "2024-2-30", "2024/3/5", "2024-3-5x", "2024-3-5 10:00", "-2024-3-5",
                       "20245-3-5", "3-5-"};
  for (const char* text : bad) {
    TDateTime value = 7;
    EXPECT_FALSE(TryStrToDate(text, value)) << text;
    EXPECT_EQ(value, 7);
    EXPECT_EQ(StrToDateDef(text, 9), 9);
  }
  EXPECT_EQ(MessageOf([] { StrToDate("2024-2-30"); }), "'2024-2-30' is not a valid date");
  EXPECT_EQ(MessageOf([] { StrToDate("100%s"); }), "'100%s' is not a valid date");
}

TEST_F(DateTimeTest, DateOrderFollowsTheShortDateFormat) {
  DateSeparator = '/';
  ShortDateFormat = "dd/MM/yyyy";
  EXPECT_EQ(StrToDate("5/3/2024"), At(2024, 3, 5));
  EXPECT_EQ(StrToDate("5/3"), At(2026, 3, 5));
  ShortDateFormat = "M/d/yy";
  EXPECT_EQ(StrToDate("3/5/24"), At(2024, 3, 5));
  ShortDateFormat = "'Year' d/M/yyyy";  // quoted letters do not count
  EXPECT_EQ(StrToDate("5/3/2024"), At(2024, 3, 5));
  TwoDigitYearCenturyWindow = 0;  // two digits: this century
  EXPECT_EQ(StrToDate("5/3/99"), At(2099, 3, 5));
}

TEST_F(DateTimeTest, ParsesTimes) {
  struct Case {
    const char* text;
    TDateTime value;
  } cases[] = {
      {"14", EncodeTime(14, 0, 0, 0)},           {"14:07", EncodeTime(14, 7, 0, 0)},
      {" 14 : 07 : 09 ", EncodeTime(14, 7, 9, 0)}, {"14:07:09.45", EncodeTime(14, 7, 9, 45)},
      {"2:07 PM", EncodeTime(14, 7, 0, 0)},      {"2:07pm", EncodeTime(14, 7, 0, 0)},
      {"下午 2:07", EncodeTime(14, 7, 0, 0)},    {"2:07 上午", EncodeTime(2, 7, 0, 0)},
      {"12:00 AM", 0},                           {"12:00 PM", 0.5},
      {"am 9", EncodeTime(9, 0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToTime(c.text), c.value) << c.text;
  const char* bad[] = {"", "13:00 PM", "0 AM", "12.5", "25:00", "14:", "14:07:", "14:60", "14:07:09.",
                       "14:07:09.1000", "PM", "14:07 xx"};
  for (const char* text : bad) {
    TDateTime value = 7;
    EXPECT_FALSE(TryStrToTime(text, value)) << text;
    EXPECT_EQ(value, 7);
    EXPECT_EQ(StrToTimeDef(text, 9), 9);
  }
  EXPECT_EQ(MessageOf([] { StrToTime("25:00"); }), "'25:00' is not a valid time");
}

TEST_F(DateTimeTest, ParsesDatesWithTimes) {
  EXPECT_EQ(StrToDateTime("2024-3-5 14:07:09"), At(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(StrToDateTime("2024-3-5"), At(2024, 3, 5));
  EXPECT_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToDateTime("1899-12-29 06:00"), -1.25);
  EXPECT_EQ(StrToDateTimeDef("2024-3-5 junk", 9), 9);
  EXPECT_EQ(MessageOf([] { StrToDateTime("2024-3-5 25:00"); }), "'2024-3-5 25:00' is not a valid date and time");
  // What DateTimeToStr writes, StrToDateTime reads back (to the second).
  for (TDateTime v : {At(2024, 3, 5, 14, 7, 9), At(2024, 3, 5), At(1, 1, 1, 23, 59, 59), At(1899, 12, 29, 6)}) {
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v)), v) << DateTimeToStr(v);
  }
}

}  // namespace

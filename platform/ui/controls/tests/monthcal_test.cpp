// Month calendar: layout and hit-testing, selection by keyboard and mouse with its
// notifications, month navigation, ranges and the wrapper's Date.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/month_calendar.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

SYSTEMTIME Day(WORD y, WORD m, WORD d) {
  SYSTEMTIME st;
  st.wYear = y;
  st.wMonth = m;
  st.wDay = d;
  return st;
}

class MonthCalTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    cal = new TMonthCalendar(form.get());  // owned by the form
    cal->SetParent(form.get());
    cal->SetBounds(10, 10, 10, 10);
    cal->SetAutoSize(true);
    cal->OnClick = [this](TObject*) { clicks.push_back(cal->GetDate()); };
    ShowForm();
    SYSTEMTIME today = Day(2024, 5, 3);
    SendMessage(cal->GetHandle(), MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&today));
    cal->SetDate(EncodeDate(2024, 5, 3));  // a Friday
    clicks.clear();
  }
  SYSTEMTIME Selected() {
    SYSTEMTIME st;
    SendMessage(cal->GetHandle(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
    return st;
  }
  UINT Hit(POINT p, SYSTEMTIME* date = nullptr) {
    MCHITTESTINFO info;
    info.pt = p;
    const UINT hit = static_cast<UINT>(SendMessage(cal->GetHandle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (date != nullptr) *date = info.st;
    return hit;
  }
  // Finds a client point whose hit code is wanted (and, for dates, whose day is day).
  POINT Find(UINT wanted, WORD day = 0) {
    for (int y = 0; y < cal->GetHeight(); y += 2)
      for (int x = 0; x < cal->GetWidth(); x += 2) {
        SYSTEMTIME st;
        if (Hit(POINT{x, y}, &st) == wanted && (day == 0 || st.wDay == day)) return POINT{x, y};
      }
    ADD_FAILURE() << "no point with hit " << std::hex << wanted;
    return POINT{0, 0};
  }

  TMonthCalendar* cal = nullptr;
  std::vector<TDateTime> clicks;
};

TEST_F(MonthCalTest, AutoSizeTakesTheMinimalRectangle) {
  RECT r{};
  ASSERT_TRUE(SendMessage(cal->GetHandle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r)));
  EXPECT_GT(r.right, 7 * 10);
  EXPECT_EQ(cal->GetWidth(), r.right - r.left);
  EXPECT_EQ(cal->GetHeight(), r.bottom - r.top);
  EXPECT_EQ(SendMessage(cal->GetHandle(), MCM_GETCURRENTVIEW, 0, 0), static_cast<LRESULT>(MCMV_MONTH));
}

TEST_F(MonthCalTest, HitTestNamesEveryPart) {
  SYSTEMTIME st;
  const POINT third = Find(MCHT_CALENDARDATE, 3);
  EXPECT_EQ(Hit(third, &st), MCHT_CALENDARDATE);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 5);
  // The grid starts on Monday: May 2024 starts on a Wednesday, so two April days lead.
  const POINT firstCell = Find(MCHT_CALENDARDATEPREV);
  Hit(firstCell, &st);
  EXPECT_EQ(st.wMonth, 4);
  EXPECT_EQ(st.wDay, 29);
  Find(MCHT_CALENDARDATENEXT);
  Find(MCHT_CALENDARDAY);
  Find(MCHT_TITLEBTNPREV);
  Find(MCHT_TITLEBTNNEXT);
  Find(MCHT_TITLEMONTH);
  Find(MCHT_TITLEYEAR);
  Find(MCHT_TODAYLINK);
  EXPECT_EQ(Hit(POINT{-5, -5}), MCHT_NOWHERE);
}

TEST_F(MonthCalTest, KeyboardMovesTheSelectionAndTellsTheWrapper) {
  cal->SetFocus();
  Key(VK_RIGHT);
  EXPECT_EQ(Selected().wDay, 4);
  Key(VK_DOWN);
  EXPECT_EQ(Selected().wDay, 11);
  Key(VK_NEXT);
  EXPECT_EQ(Selected().wMonth, 6);
  EXPECT_EQ(Selected().wDay, 11);
  Key(VK_END);
  EXPECT_EQ(Selected().wDay, 30);
  Key(VK_PRIOR);
  EXPECT_EQ(Selected().wMonth, 5);
  EXPECT_EQ(Selected().wDay, 30);
  ASSERT_EQ(clicks.size(), 5u);
  EXPECT_EQ(cal->GetDate(), EncodeDate(2024, 5, 30));
  // Month ends clamp: Jan 31 + one month is the last of February.
  cal->SetDate(EncodeDate(2024, 1, 31));
  Key(VK_NEXT);
  EXPECT_EQ(cal->GetDate(), EncodeDate(2024, 2, 29));
}

TEST_F(MonthCalTest, MouseSelectsADateAndNavigatesMonths) {
  const POINT tenth = Find(MCHT_CALENDARDATE, 10);
  Press(cal, tenth.x, tenth.y);
  EXPECT_EQ(cal->GetDate(), EncodeDate(2024, 5, 10));
  Release(cal, tenth.x, tenth.y);
  const POINT next = Find(MCHT_TITLEBTNNEXT);
  ClickAt(cal, next.x, next.y);
  EXPECT_EQ(cal->GetDate(), EncodeDate(2024, 6, 10));
  const POINT lead = Find(MCHT_CALENDARDATEPREV);
  SYSTEMTIME st;
  Hit(lead, &st);
  ClickAt(cal, lead.x, lead.y);
  EXPECT_EQ(Selected().wMonth, st.wMonth) << "a day of the previous month selects it and shows that month";
  const POINT today = Find(MCHT_TODAYLINK);
  ClickAt(cal, today.x, today.y);
  EXPECT_EQ(cal->GetDate(), EncodeDate(2024, 5, 3));
}

TEST_F(MonthCalTest, RangeLimitsTheSelectionAndBadDatesAreRefused) {
  SYSTEMTIME range[2] = {Day(2024, 5, 1), Day(2024, 5, 20)};
  ASSERT_TRUE(SendMessage(cal->GetHandle(), MCM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
  SYSTEMTIME outside = Day(2024, 6, 1);
  EXPECT_FALSE(SendMessage(cal->GetHandle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&outside)));
  SYSTEMTIME bad = Day(2024, 2, 30);
  EXPECT_FALSE(SendMessage(cal->GetHandle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_EQ(Selected().wDay, 3);
  cal->SetFocus();
  Key(VK_NEXT);
  EXPECT_EQ(Selected().wMonth, 5);
  EXPECT_EQ(Selected().wDay, 20) << "kept at the end of the range";
  cal->SetDate(EncodeDate(2025, 1, 1));
  EXPECT_EQ(cal->GetDate(), EncodeDate(2024, 5, 20)) << "the wrapper keeps the date the window refused";
}

}  // namespace

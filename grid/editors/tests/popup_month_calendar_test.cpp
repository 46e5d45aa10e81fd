// The drop-down calendar's close-ups: Enter and Escape, a click on a day, a press on the
// title, the focus moving away (deferred), and the wheel moving the date by a day.
#include "grid/editors/popup_month_calendar.h"

#include "platform/rtl/datetime.h"
#include "platform/ui/native/monthcal.h"
#include "platform/ui/testing/std_control_test.h"

namespace {

class Owner : public TComponent, public IDropDownOwnerEh {
 public:
  using TComponent::TComponent;
  void CloseUp(bool accept) override { closes += accept ? 'A' : 'C'; }
  std::string closes;
};

class PopupCalendarTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    owner = std::make_unique<Owner>(nullptr);
    cal = new TPopupMonthCalendarEh(owner.get());
    cal->SetDate(EncodeDate(2026, 3, 15));
    cal->HandleNeeded();
    SetWindowPos(cal->GetHandle(), HWND_TOPMOST, 600, 450, cal->GetWidth(), cal->GetHeight(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ShowForm();
  }
  void TearDown() override {
    owner.reset();
    StdControlTest::TearDown();
  }
  // A client point whose hit-test code is code.
  POINT PointOf(UINT code) {
    for (int y = 0; y < cal->GetHeight(); ++y)
      for (int x = 0; x < cal->GetWidth(); ++x) {
        MCHITTESTINFO hit{};
        hit.pt = POINT{x, y};
        SendMessage(cal->GetHandle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.uHit == code) return hit.pt;
      }
    return POINT{-1, -1};
  }
  std::unique_ptr<Owner> owner;
  TPopupMonthCalendarEh* cal = nullptr;  // owned by owner
};

TEST_F(PopupCalendarTest, EnterAcceptsEscapeCancels) {
  SendMessage(cal->GetHandle(), WM_KEYDOWN, VK_RETURN, 0);
  SendMessage(cal->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(owner->closes, "AC");
}

TEST_F(PopupCalendarTest, AClickOnADayAcceptsAndOnTheTitleButtonsDoesNot) {
  const POINT next = PointOf(MCHT_TITLEBTNNEXT);
  ASSERT_GE(next.x, 0);
  ClickAt(cal, next.x, next.y);
  EXPECT_EQ(owner->closes, "");
  const POINT day = PointOf(MCHT_CALENDARDATE);
  ASSERT_GE(day.x, 0);
  ClickAt(cal, day.x, day.y);
  EXPECT_EQ(owner->closes, "A");
}

TEST_F(PopupCalendarTest, LosingTheFocusClosesThroughTheQueue) {
  SendMessage(cal->GetHandle(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(form->GetHandle()), 0);
  EXPECT_EQ(owner->closes, "");
  Application->ProcessMessages();
  EXPECT_EQ(owner->closes, "C");
}

TEST_F(PopupCalendarTest, TheWheelMovesTheDateByADay) {
  // The owner passes the wheel on: the drop-down never has the focus.
  auto wheel = [&](int delta) { SendMessage(cal->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0); };
  wheel(-120);
  EXPECT_EQ(cal->GetDate(), EncodeDate(2026, 3, 16));
  wheel(120);
  wheel(120);
  EXPECT_EQ(cal->GetDate(), EncodeDate(2026, 3, 14));
}

// The raised look is the calendar's own: a flat parent does not take it away.
TEST_F(PopupCalendarTest, TheLookIsNotTakenFromTheParent) {
  form->SetCtl3D(false);
  auto* placed = new TPopupMonthCalendarEh(form.get());
  placed->SetParent(form.get());
  EXPECT_TRUE(placed->GetCtl3D());
  EXPECT_EQ(placed->BorderWidth(), 2);
}

TEST_F(PopupCalendarTest, ARaisedFrameSurroundsTheCalendarsOwnSize) {
  ASSERT_EQ(cal->BorderWidth(), 2);
  RECT need{};
  SendMessage(cal->GetHandle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  EXPECT_EQ(cal->GetClientWidth(), need.right - need.left);
  EXPECT_EQ(cal->GetClientHeight(), need.bottom - need.top);
  EXPECT_EQ(cal->GetWidth(), need.right - need.left + 4);
  HDC dc = GetWindowDC(cal->GetHandle());
  EXPECT_EQ(GetPixel(dc, cal->GetWidth() - 1, 10), ColorToRGB(cl3DDkShadow));  // the outer edge's dark side
  EXPECT_EQ(GetPixel(dc, cal->GetWidth() - 2, 10), ColorToRGB(clBtnShadow));   // the inner edge's
  ReleaseDC(cal->GetHandle(), dc);
}

}  // namespace

// Header: section clicks, divider tracking with its notifications and veto, hit testing,
// layout, owner-drawn sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/native/header.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

class HeaderTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    header = new THeaderControl(form.get());
    header->SetParent(form.get());
    for (const char* s : {"One", "Two", "Three"}) {
      THeaderSection* sec = header->GetSections()->Add();
      sec->SetText(s);
      sec->SetWidth(60);
    }
    header->OnSectionClick = [this](THeaderControl*, THeaderSection* s) { events.push_back("click " + s->GetText()); };
    header->OnSectionTrack = [this](THeaderControl*, THeaderSection* s, Integer w, TSectionTrackState st) {
      const char* names[] = {"begin", "move", "end"};
      events.push_back(std::string(names[st]) + " " + s->GetText() + " " + std::to_string(w));
    };
    header->OnSectionResize = [this](THeaderControl*, THeaderSection* s) {
      events.push_back("resize " + s->GetText() + " " + std::to_string(s->GetWidth()));
    };
  }
  void Drag(int fromX, int toX, int y = 5) {
    Press(header, fromX, y);
    InputMouseMove(At(header, toX, y));
    Application->ProcessMessages();
    Release(header, toX, y);
    clock->now += 1000;
  }

  THeaderControl* header = nullptr;  // owned by the form
  std::vector<std::string> events;
};

TEST_F(HeaderTest, SectionClickNeedsPressAndReleaseOnIt) {
  ShowForm();
  ClickAt(header, 90, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"click Two"}));
  events.clear();
  Press(header, 90, 5);
  Release(header, 150, 5);  // released over another section
  EXPECT_TRUE(events.empty());
  header->GetSections()->Items(2)->SetAllowClick(false);
  clock->now += 1000;
  ClickAt(header, 150, 5);
  EXPECT_TRUE(events.empty());
}

TEST_F(HeaderTest, TrackingTheDividerResizesTheSection) {
  ShowForm();
  Drag(60, 90);  // the divider after "One"
  // Full drag: the section resizes while the mouse moves.
  EXPECT_EQ(events, (std::vector<std::string>{"begin One 60", "move One 90", "resize One 90", "end One 90"}));
  EXPECT_EQ(header->GetSections()->Items(0)->GetWidth(), 90);
  EXPECT_EQ(header->GetSections()->Items(1)->Left(), 90);
  // MinWidth holds while tracking.
  header->GetSections()->Items(0)->SetMinWidth(40);
  events.clear();
  Drag(90, 10);
  EXPECT_EQ(header->GetSections()->Items(0)->GetWidth(), 40);
  RECT r{};
  SendMessage(header->GetHandle(), HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.right, 100);
}

// The native header on its own under a logging parent: the notification order, a refused
// drag, Escape, and a double click on a divider.
TEST_F(HeaderTest, NativeTrackNotificationsAndVeto) {
  RegisterHeaderWindowClass();
  HWND top = Top("top", 0, 0, 400, 100, WS_POPUP | WS_VISIBLE);
  HWND h = CreateWindowEx(0, "SysHeader32", "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, 300, 20, top, 7, nullptr);
  for (int i = 0; i < 2; ++i) {
    HDITEMA it;
    it.mask = HDI_WIDTH | HDI_TEXT;
    it.cxy = 50;
    it.pszText = const_cast<char*>("col");
    EXPECT_EQ(SendMessage(h, HDM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)), i);
  }
  std::vector<std::string> codes;
  bool refuse = false;
  handler = [&](HWND w, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (w != top || m != WM_NOTIFY) return false;
    const auto* nm = reinterpret_cast<const NMHEADERA*>(l);
    EXPECT_EQ(nm->hdr.hwndFrom, h);
    EXPECT_EQ(nm->hdr.idFrom, 7u);
    switch (nm->hdr.code) {
      case HDN_BEGINTRACKA: codes.push_back("begin"); *r = refuse ? 1 : 0; return true;
      case HDN_TRACKA: codes.push_back("track " + std::to_string(nm->pitem->cxy)); break;
      case HDN_ENDTRACKA: codes.push_back("end " + std::to_string(nm->pitem->cxy)); break;
      case HDN_ITEMCHANGINGA: codes.push_back("changing"); break;
      case HDN_ITEMCHANGEDA: codes.push_back("changed"); break;
      case HDN_DIVIDERDBLCLICKA: codes.push_back("divider " + std::to_string(nm->iItem)); break;
      case HDN_ITEMCLICKA: codes.push_back("click " + std::to_string(nm->iItem)); break;
      default: break;
    }
    *r = 0;
    return true;
  };
  auto drag = [&](int from, int to) {
    InputMouseMove(Pt(from, 10));
    InputMouseButton(MouseButton::Left, true, Pt(from, 10));
    Pump();
    InputMouseMove(Pt(to, 10));
    Pump();
    InputMouseButton(MouseButton::Left, false, Pt(to, 10));
    Pump();
    clock->now += 1000;
  };
  drag(51, 71);
  EXPECT_EQ(codes, (std::vector<std::string>{"begin", "track 70", "end 70", "changing", "changed"}));
  RECT r{};
  SendMessage(h, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right, 70);

  codes.clear();
  refuse = true;
  drag(70, 100);
  EXPECT_EQ(codes, (std::vector<std::string>{"begin"}));
  SendMessage(h, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right, 70);

  // Escape during a drag puts the old width back without HDN_ENDTRACK.
  refuse = false;
  codes.clear();
  InputMouseMove(Pt(70, 10));
  InputMouseButton(MouseButton::Left, true, Pt(70, 10));
  Pump();
  InputMouseMove(Pt(110, 10));
  Pump();
  SendMessage(h, WM_KEYDOWN, VK_ESCAPE, 0);
  InputMouseButton(MouseButton::Left, false, Pt(110, 10));
  Pump();
  clock->now += 1000;
  SendMessage(h, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right, 70);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "end 110"), 0);

  codes.clear();
  SendMessage(h, WM_LBUTTONDBLCLK, 0, MAKELPARAM(70, 5));
  EXPECT_EQ(codes, (std::vector<std::string>{"divider 0"}));
}

TEST_F(HeaderTest, HitTestAndLayout) {
  ShowForm();
  HWND h = header->GetHandle();
  struct Case {
    int x, y;
    UINT flags;
    int item;
  };
  const Case cases[] = {
      {10, 5, HHT_ONHEADER, 0},   {70, 5, HHT_ONHEADER, 1},  {58, 5, HHT_ONDIVIDER, 0},
      {121, 5, HHT_ONDIVIDER, 1}, {200, 5, HHT_NOWHERE, -1}, {10, -3, HHT_ABOVE, -1},
      {-2, 5, HHT_TOLEFT, -1},
  };
  for (const Case& c : cases) {
    HDHITTESTINFO info;
    info.pt = POINT{c.x, c.y};
    EXPECT_EQ(SendMessage(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item) << c.x << "," << c.y;
    EXPECT_EQ(info.flags, c.flags) << c.x << "," << c.y;
  }
  EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 3);
  RECT area{0, 0, 300, 200};
  WINDOWPOS pos;
  HDLAYOUT layout{&area, &pos};
  ASSERT_TRUE(SendMessage(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
  EXPECT_EQ(pos.cx, 300);
  EXPECT_GT(pos.cy, 0);
  EXPECT_EQ(area.top, pos.cy);
}

TEST_F(HeaderTest, OwnerDrawnSectionsAreDrawnByTheEvent) {
  header->GetSections()->Items(1)->SetStyle(hsOwnerDraw);
  std::vector<TRect> drawn;
  header->OnDrawSection = [&](THeaderControl* c, THeaderSection* s, const TRect& r, bool pressed) {
    EXPECT_EQ(s->GetText(), "Two");
    EXPECT_FALSE(pressed);
    drawn.push_back(r);
    c->GetCanvas()->GetBrush()->SetColor(clRed);
    c->GetCanvas()->FillRect(r);
  };
  ShowForm();
  UpdateWindow(header->GetHandle());
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().left, 60);
  EXPECT_EQ(drawn.back().right, 120);
  EXPECT_EQ(PixelOf(header, 90, 5), RGB(255, 0, 0));
  EXPECT_NE(PixelOf(header, 30, 8), RGB(255, 0, 0));
}

}  // namespace

// Context menus of the visual components: a right click or the menu key asks the control's
// OnContextPopup first, at the point in its client coordinates ((-1, -1) from the keyboard),
// and only a request it leaves unanswered shows the control's popup menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/testing/std_control_test.h"
#include "widgets/bit_button.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/edit.h"
#include "widgets/panel.h"
#include "widgets/registration.h"
#include "widgets/splitter.h"

using namespace widgets;

namespace {

class ContextPopupTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
    menu = new TPopupMenu(form.get());
    // No items: the menu returns at once once it has announced itself.
    menu->OnPopup = [this](TObject*) { log.push_back("menu " + Name(menu->GetPopupComponent())); };
  }
  static std::string Name(TComponent* c) { return c != nullptr ? c->GetName().c_str() : "(none)"; }
  // Logs each request of control; the handler answers it while take is set.
  void Listen(TControl* control) {
    control->OnContextPopup = [this](TObject* sender, TPoint pos, bool& handled) {
      log.push_back("ask " + Name(static_cast<TComponent*>(sender)) + " " + std::to_string(pos.x) + "," +
                    std::to_string(pos.y));
      handled = take;
    };
  }
  template <class T>
  T* Place(const char* name, int x, int y, int w, int h) {
    auto* c = new T(form.get());
    c->SetName(name);
    c->SetParent(form.get());
    c->SetBounds(x, y, w, h);
    return c;
  }
  TRzSplitter* PlaceSplitter() {
    auto* s = Place<TRzSplitter>("spl", 0, 0, 300, 200);
    s->Pane(1)->SetName("paneA");
    s->Pane(2)->SetName("paneB");
    return s;
  }

  TPopupMenu* menu = nullptr;
  std::vector<std::string> log;
  bool take = false;
};

using Log = std::vector<std::string>;

// Each control the component set publishes the event on, asked by the mouse and, when it
// can hold the focus, by the menu key: unanswered the control's menu follows, answered it
// does not.
TEST_F(ContextPopupTest, EachControlIsAskedBeforeItsMenuShows) {
  struct Case {
    const char* name;
    std::function<TControl*()> make;
    TPoint at;      // where the right click lands, in the control's client coordinates
    bool keyboard;  // whether the control can take the focus for the menu key
  } cases[] = {
      {"btn", [&] { return Place<TRzButton>("btn", 10, 10, 80, 25); }, {7, 6}, true},
      {"bit", [&] { return Place<TRzBitBtn>("bit", 10, 10, 80, 25); }, {12, 9}, true},
      {"ctl", [&] { return Place<TRzControlButton>("ctl", 20, 30, 17, 21); }, {5, 6}, false},
      {"chk", [&] { return Place<TRzCheckBox>("chk", 10, 10, 100, 20); }, {4, 4}, true},  // sized to its box
      {"edt", [&] { return Place<TRzEdit>("edt", 10, 10, 100, 21); }, {20, 5}, true},
      {"pnl", [&] { return Place<TRzPanel>("pnl", 10, 10, 120, 80); }, {40, 30}, true},
      {"spl",
       [&]() -> TControl* {
         TRzSplitter* s = PlaceSplitter();
         s->SetPosition(100);
         return s;
       },
       {-1, -1}, true},  // the bar, found below
      // A pane takes the mouse itself only as a dock site (see the next test).
      {"paneB",
       [&]() -> TControl* {
         TRzSplitterPane* pane = PlaceSplitter()->Pane(2);
         pane->SetDockSite(true);
         return pane;
       },
       {15, 25}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 300);
    menu = new TPopupMenu(form.get());
    menu->OnPopup = [this](TObject*) { log.push_back("menu " + Name(menu->GetPopupComponent())); };
    TControl* control = c.make();
    control->SetPopupMenu(menu);
    Listen(control);
    ShowForm();
    TPoint at = c.at;
    if (auto* s = dynamic_cast<TRzSplitter*>(control)) {
      const TRect bar = s->BarBounds();
      at = Point((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
    }
    const std::string ask = std::string("ask ") + c.name + " ";
    const std::string point = std::to_string(at.x) + "," + std::to_string(at.y);
    for (bool answer : {false, true}) {
      take = answer;
      log.clear();
      ClickAt(control, at.x, at.y, MouseButton::Right);
      const Log expected = answer ? Log{ask + point} : Log{ask + point, std::string("menu ") + c.name};
      EXPECT_EQ(log, expected) << "mouse";
    }
    if (!c.keyboard) continue;
    auto* win = static_cast<TWinControl*>(control);
    win->SetFocus();
    Application->ProcessMessages();
    ASSERT_TRUE(win->Focused());
    for (bool answer : {false, true}) {
      take = answer;
      log.clear();
      Key(VK_APPS);
      const Log expected = answer ? Log{ask + "-1,-1"} : Log{ask + "-1,-1", std::string("menu ") + c.name};
      EXPECT_EQ(log, expected) << "keyboard";
    }
  }
}

// A request a control leaves unanswered and that has no menu of its own goes on to the
// control it lies in, asked at the same place in its own coordinates; the first menu on the
// way shows. A pane that is no dock site lets the mouse through, so the splitter alone is
// asked by a right click on it.
TEST_F(ContextPopupTest, AnUnansweredRequestWithoutAMenuGoesToTheParent) {
  TRzSplitter* s = PlaceSplitter();
  TRzSplitterPane* pane = s->Pane(2);
  Listen(pane);
  Listen(s);
  s->SetPopupMenu(menu);
  ShowForm();
  const TPoint inSplitter = s->ScreenToClient(pane->ClientToScreen(Point(15, 25)));
  const std::string splitterAsked = "ask spl " + std::to_string(inSplitter.x) + "," + std::to_string(inSplitter.y);
  ClickAt(pane, 15, 25, MouseButton::Right);
  EXPECT_EQ(log, (Log{splitterAsked, "menu spl"}));
  pane->SetDockSite(true);
  log.clear();
  ClickAt(pane, 15, 25, MouseButton::Right);
  EXPECT_EQ(log, (Log{"ask paneB 15,25", splitterAsked, "menu spl"}));
}

// The layouts' event bindings reach every control that publishes the event.
TEST_F(ContextPopupTest, PublishedByTheControlsThatOfferIt) {
  for (const char* name : {"TRzButton", "TRzBitBtn", "TRzControlButton", "TRzCheckBox", "TRzEdit", "TRzPanel",
                           "TRzSplitter", "TRzSplitterPane", "TRzListView"}) {
    const TClassInfo* info = FindClass(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_NE(info->FindProperty("OnContextPopup"), nullptr) << name;
  }
}

}  // namespace

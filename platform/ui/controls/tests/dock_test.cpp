// Docking through real mouse and key input: a dkDock control dragged from one dock site to
// another asks the sites under the mouse, leaves its site (which may keep it), lands where
// the mouse holds it and tells both sides, in that order; Escape or a refusal leaves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/dock.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

std::string Xy(Integer x, Integer y) { return std::to_string(x) + "," + std::to_string(y); }
std::string NameOf(TObject* o) { return o == nullptr ? "none" : static_cast<TComponent*>(o)->GetName(); }

class DockTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    siteA = Site("A", 10, 10);
    siteB = Site("B", 200, 10);
    client = new TCustomControl(form.get());
    client->SetName("client");
    client->SetParent(siteA);
    client->SetBounds(10, 10, 40, 30);
    client->SetDragKind(dkDock);
    client->SetDragMode(dmAutomatic);
    client->OnStartDock = [this](TObject* s, TDragDockObject*& object) {
      log.push_back("start " + NameOf(s) + (object == nullptr ? "" : " ?"));
    };
    client->OnEndDock = [this](TObject* s, TObject* t, Integer x, Integer y) {
      log.push_back("end " + NameOf(s) + " " + NameOf(t) + " " + Xy(x, y));
    };
    client->OnStartDrag = [this](TObject*) { log.push_back("start drag"); };
    ShowForm();
  }
  TCustomControl* Site(const char* name, Integer left, Integer top) {
    auto* site = new TCustomControl(form.get());
    site->SetName(name);
    site->SetParent(form.get());
    site->SetBounds(left, top, 150, 150);
    site->SetDockSite(true);
    const std::string n = name;
    site->OnGetSiteInfo = [this, n](TObject*, TControl* c, TRect&, TPoint, bool& canDock) {
      log.push_back("info " + n + (c == client ? "" : " ?"));
      if (n == refuseInfo) canDock = false;
    };
    site->OnDockOver = [this, n](TObject*, TDragDockObject* d, Integer x, Integer y, TDragState state, bool& accept) {
      static const char* names[] = {"enter", "leave", "move"};
      log.push_back(std::string(names[state]) + " " + n + " " + Xy(x, y) + (d->GetControl() == client ? "" : " ?"));
      if (n == refuseOver) accept = false;
    };
    site->OnDockDrop = [this, n](TObject*, TDragDockObject* d, Integer x, Integer y) {
      log.push_back("drop " + n + " " + Xy(x, y) + " in " + NameOf(d->GetControl()->GetParent()));
    };
    site->OnUnDock = [this, n](TObject*, TControl* c, TWinControl* to, bool& allow) {
      log.push_back("undock " + n + " " + NameOf(c) + " to " + NameOf(to));
      if (n == refuseUnDock) allow = false;
    };
    return site;
  }
  void MoveTo(TControl* control, int x, int y) {
    InputMouseMove(At(control, x, y));
    Application->ProcessMessages();
  }
  // Presses the client at (5, 5), moves over B at (30, 40) then (35, 40) and releases.
  void DragClientToB() {
    Press(client, 5, 5);
    MoveTo(siteB, 30, 40);
    MoveTo(siteB, 35, 40);
    InputMouseButton(MouseButton::Left, false, At(siteB, 35, 40));
    Application->ProcessMessages();
  }

  TCustomControl* siteA = nullptr;
  TCustomControl* siteB = nullptr;
  TCustomControl* client = nullptr;
  std::string refuseInfo, refuseOver, refuseUnDock;  // the site that says no to that question
  Strings log;
};

TEST_F(DockTest, AClientDraggedToAnotherSiteMovesThereWithTheEventsInOrder) {
  EXPECT_EQ(client->GetHostDockSite(), siteA);
  DragClientToB();
  EXPECT_EQ(log, (Strings{"start client", "info B", "enter B 30,40", "info B", "move B 35,40", "undock A client to B",
                          "drop B 35,40 in B", "end client B 35,40"}));
  EXPECT_EQ(client->GetParent(), siteB);
  EXPECT_EQ(client->GetHostDockSite(), siteB);
  // Held where the mouse took it: 5 pixels right of and below its corner.
  EXPECT_EQ(client->GetLeft(), 30);
  EXPECT_EQ(client->GetTop(), 35);
  EXPECT_EQ(client->GetWidth(), 40);
  EXPECT_FALSE(client->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DockTest, ARefusalOrEscapeLeavesTheClientInItsSite) {
  struct Case {
    const char* name;
    std::string* question;  // the question refused
    const char* refuser;    // by this site
    Strings tail;           // the log after the client's start, up to its end
  } cases[] = {
      {"site info", &refuseInfo, "B", {"info B", "info B"}},
      {"dock over", &refuseOver, "B", {"info B", "enter B 30,40", "info B", "move B 35,40", "leave B 35,40"}},
      {"undock", &refuseUnDock, "A", {"info B", "enter B 30,40", "info B", "move B 35,40", "undock A client to B",
                                      "leave B 35,40"}},
  };
  // The end reports the mouse in the client's own coordinates.
  const std::string end = "end client none " + Xy(siteB->GetLeft() + 35 - siteA->GetLeft() - 10,
                                                  siteB->GetTop() + 40 - siteA->GetTop() - 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    *c.question = c.refuser;
    DragClientToB();
    Strings expected{"start client"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    expected.push_back(end);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(client->GetParent(), siteA);
    EXPECT_EQ(client->GetLeft(), 10);
    *c.question = "";
  }
  // Escape during the drag cancels it.
  log.clear();
  Press(client, 5, 5);
  MoveTo(siteB, 30, 40);
  Key(VK_ESCAPE);
  InputMouseButton(MouseButton::Left, false, At(siteB, 30, 40));
  Application->ProcessMessages();
  EXPECT_EQ(log.back(), "end client none " + Xy(siteB->GetLeft() + 30 - siteA->GetLeft() - 10,
                                                siteB->GetTop() + 40 - siteA->GetTop() - 10));
  EXPECT_EQ(client->GetParent(), siteA);
}

TEST_F(DockTest, OnlyDockSitesTakeTheClientAndOnlyADockDragDocks) {
  // Over a windowed control that is no dock site nothing is asked; the drag ends there.
  auto* plain = new TCustomControl(form.get());
  plain->SetParent(form.get());
  plain->SetBounds(10, 200, 100, 50);
  Press(client, 5, 5);
  MoveTo(plain, 30, 20);
  InputMouseButton(MouseButton::Left, false, At(plain, 30, 20));
  Application->ProcessMessages();
  EXPECT_EQ(log.front(), "start client");
  EXPECT_EQ(log.back().rfind("end client none", 0), 0u) << log.back();
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(client->GetParent(), siteA);
  // A plain drag neither starts a dock nor asks dock sites.
  log.clear();
  client->SetDragKind(dkDrag);
  DragClientToB();
  EXPECT_EQ(log, Strings{"start drag"});
  EXPECT_EQ(client->GetParent(), siteA);
}

}  // namespace

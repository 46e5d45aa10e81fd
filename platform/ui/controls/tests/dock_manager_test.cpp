// The platform's dock manager on a plain dock site: its clients share the site in a column
// behind 12-pixel grabbers, a hidden client gives its room up, a grabber's close button
// hides its client, the manager comes and goes with DockSite and UseDockManager, and a
// client of a managed site released where no site takes it floats in a dock form.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/dock.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

std::string Str(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class DockManagerTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    site = new TCustomControl(form.get());
    site->SetParent(form.get());
    site->SetBounds(10, 10, 150, 150);
    a = Client("a");
    b = Client("b");
    ShowForm();
  }
  TCustomControl* Client(const char* caption) {
    auto* c = new TCustomControl(form.get());
    c->SetParent(site);
    c->SetCaption(caption);
    c->SetBounds(5, 5, 30, 30);
    return c;
  }
  void Manage() {
    site->SetDockSite(true);
    site->SetUseDockManager(true);
    Application->ProcessMessages();
  }

  TCustomControl* site = nullptr;
  TCustomControl* a = nullptr;
  TCustomControl* b = nullptr;
};

TEST_F(DockManagerTest, ClientsShareTheSiteInAColumnBehindGrabbers) {
  // The children a site holds when it gets its manager are its first clients.
  Manage();
  ASSERT_NE(site->GetDockManager(), nullptr);
  EXPECT_EQ(Str(a->GetBoundsRect()), "0,12,150,75");
  EXPECT_EQ(Str(b->GetBoundsRect()), "0,87,150,150");
  // A hidden client gives its zone up and takes it back when shown.
  a->Hide();
  EXPECT_EQ(Str(b->GetBoundsRect()), "0,12,150,150");
  a->Show();
  EXPECT_EQ(Str(a->GetBoundsRect()), "0,12,150,75");
  // The site's new size is shared again.
  site->SetBounds(10, 10, 150, 200);
  EXPECT_EQ(Str(b->GetBoundsRect()), "0,112,150,200");
  // A client that leaves the site leaves the manager.
  b->SetParent(form.get());
  EXPECT_EQ(site->GetDockManager()->GetClients().size(), 1u);
  EXPECT_EQ(Str(a->GetBoundsRect()), "0,12,150,200");
  // Without DockSite (or UseDockManager) the manager goes; the clients stay where they are.
  site->SetDockSite(false);
  EXPECT_EQ(site->GetDockManager(), nullptr);
  EXPECT_EQ(Str(a->GetBoundsRect()), "0,12,150,200");
  site->SetDockSite(true);
  EXPECT_NE(site->GetDockManager(), nullptr);
  site->SetUseDockManager(false);
  EXPECT_EQ(site->GetDockManager(), nullptr);
}

TEST_F(DockManagerTest, AGrabbersCloseButtonHidesItsClient) {
  Manage();
  TDockTree* m = site->GetDockManager();
  const TRect close = m->CloseRect(m->GrabberRect(m->ZoneRect(b)));
  EXPECT_EQ(Str(close), "137,76,148,85");
  // The button is drawn: its face differs from the grabber beside it.
  UpdateWindow(site->GetHandle());
  EXPECT_NE(PixelOf(site, close.right - 1, close.bottom - 1), PixelOf(site, close.left - 20, close.top - 1));
  // A press on the button and a release elsewhere do nothing; a click hides the client.
  Press(site, close.left + 3, close.top + 3);
  Release(site, close.left - 30, close.top + 3);
  EXPECT_TRUE(b->GetVisible());
  ClickAt(site, close.left + 3, close.top + 3);
  EXPECT_FALSE(b->GetVisible());
  EXPECT_EQ(b->GetParent(), site);
  EXPECT_EQ(Str(a->GetBoundsRect()), "0,12,150,150");
}

TEST_F(DockManagerTest, AClientDraggedByItsGrabberOffTheSitesFloatsAndComesBack) {
  Manage();
  std::string ended;
  a->OnEndDock = [&](TObject*, TObject* target, Integer, Integer) {
    ended = target == nullptr ? "none" : dynamic_cast<TDockForm*>(target) != nullptr ? "dock form" : "site";
  };
  // The grabber docks whatever the client's DragKind; a release before the threshold
  // leaves it.
  Press(site, 20, 5);
  Release(site, 21, 5);
  EXPECT_EQ(a->GetParent(), site);
  // The site may keep it: asked with no new target.
  bool asked = false;
  site->OnUnDock = [&](TObject*, TControl* c, TWinControl* to, bool& allow) {
    asked = c == a && to == nullptr;
    allow = false;
  };
  Press(site, 20, 5);
  InputMouseMove(At(form.get(), 300, 200));
  Application->ProcessMessages();
  Release(form.get(), 300, 200);
  EXPECT_TRUE(asked);
  EXPECT_EQ(a->GetParent(), site);
  EXPECT_EQ(ended, "none");
  site->OnUnDock = nullptr;
  Press(site, 20, 5);
  InputMouseMove(At(form.get(), 300, 200));
  Application->ProcessMessages();
  // Where it would float shows: its size, held where the grabber was taken.
  HWND shown = ctl_detail::DockRectWindow();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(IsWindowVisible(shown));
  RECT r{};
  GetWindowRect(shown, &r);
  const TPoint mouse = At(form.get(), 300, 200);
  EXPECT_EQ(Str(r), Str(Bounds(mouse.x - 20, mouse.y - 5 + 12, 150, 63)));
  Release(form.get(), 300, 200);
  EXPECT_FALSE(IsWindowVisible(shown));
  auto* floating = dynamic_cast<TDockForm*>(a->GetParent());
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(ended, "dock form");
  EXPECT_EQ(floating->GetCaption(), "a");
  EXPECT_EQ(Str(b->GetBoundsRect()), "0,12,150,150");
  // Floating, the client is still a dock client: dropped on the site's lower half it goes
  // below b.
  const TPoint corner = a->ClientToScreen(Point(0, 0));
  InputMouseMove(Point(corner.x + 5, corner.y - 6));
  InputMouseButton(MouseButton::Left, true, Point(corner.x + 5, corner.y - 6));
  Application->ProcessMessages();
  InputMouseMove(At(site, 40, 120));
  Application->ProcessMessages();
  // The lower half of b's zone shows, and the site beneath still takes the mouse.
  GetWindowRect(shown, &r);
  const TPoint o = site->ClientToScreen(Point(0, 0));
  EXPECT_EQ(Str(r), Str(TRect{o.x, o.y + 75, o.x + 150, o.y + 150}));
  EXPECT_TRUE(IsWindowVisible(shown));
  Release(site, 40, 130);
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_EQ(a->GetParent(), site);
  EXPECT_EQ(ended, "site");
  EXPECT_EQ(Str(b->GetBoundsRect()), "0,12,150,75");
  EXPECT_EQ(Str(a->GetBoundsRect()), "0,87,150,150");
}

TEST_F(DockManagerTest, ADockFormGoesWhenItsClientDoes) {
  Manage();
  auto dockForms = [&] {
    int n = 0;
    for (Integer i = 0; i < form->ComponentCount(); ++i) n += dynamic_cast<TDockForm*>(form->Components(i)) != nullptr;
    return n;
  };
  Press(site, 20, 5);
  InputMouseMove(At(form.get(), 300, 200));
  Application->ProcessMessages();
  Release(form.get(), 300, 200);
  ASSERT_NE(dynamic_cast<TDockForm*>(a->GetParent()), nullptr);
  EXPECT_EQ(dockForms(), 1);
  delete a;
  Application->ProcessMessages();
  EXPECT_EQ(dockForms(), 0);
  EXPECT_EQ(site->GetDockManager()->GetClients().size(), 1u);
  // A press on a close button released off it hides nothing.
  TDockTree* m = site->GetDockManager();
  const TRect close = m->CloseRect(m->GrabberRect(m->ZoneRect(b)));
  Press(site, close.left + 3, close.top + 3);
  Release(form.get(), 300, 250);
  EXPECT_TRUE(b->GetVisible());
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace

// A foreign native widget over one of our child windows: it takes the child's rectangle
// inside the top-level window, follows the child's moves, sizes and visibility (its own and
// its parent's) as the window layer presents, and leaves before its top-level window goes.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>

#include "platform/qt/qt_native_child.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

namespace {

class NativeChildTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallQtBackend(); }
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(30, 30, 300, 200);
    pane = new TWinControl(form.get());  // owned by the form
    pane->SetParent(form.get());
    pane->SetBounds(10, 10, 200, 150);
    inner = new TWinControl(form.get());
    inner->SetParent(pane);
    inner->SetBounds(5, 6, 100, 80);
    form->Show();
    child = inner->GetHandle();
  }
  void TearDown() override {
    ReleaseNativeWidget(child);
    form.reset();
  }
  // The child's rectangle inside the top-level window (its frame included).
  QRect Expected() const {
    RECT c{}, t{};
    GetWindowRect(child, &c);
    GetWindowRect(form->GetHandle(), &t);
    return QRect(c.left - t.left, c.top - t.top, c.right - c.left, c.bottom - c.top);
  }
  void Present() {
    UpdateWindow(form->GetHandle());
    FlushWindowUpdates();
  }

  std::unique_ptr<TForm> form;
  TWinControl* pane = nullptr;
  TWinControl* inner = nullptr;
  HWND child = nullptr;
  QWidget widget;
};

TEST_F(NativeChildTest, FollowsTheChildWindow) {
  EmbedNativeWidget(child, &widget);
  ASSERT_NE(widget.windowHandle(), nullptr);
  EXPECT_EQ(widget.windowHandle()->parent()->property(kHwndProperty).value<quintptr>(),
            reinterpret_cast<quintptr>(form->GetHandle()));
  EXPECT_EQ(widget.geometry(), Expected());
  EXPECT_TRUE(widget.isVisible());

  struct Step {
    const char* what;
    std::function<void(TWinControl* pane, TWinControl* child)> act;
    bool visible;
  } steps[] = {
      {"the parent moves", [](TWinControl* p, TWinControl*) { p->SetBounds(40, 30, 200, 150); }, true},
      {"the child grows", [](TWinControl*, TWinControl* c) { c->SetBounds(0, 0, 190, 140); }, true},
      {"the parent hides", [](TWinControl* p, TWinControl*) { p->SetVisible(false); }, false},
      {"the parent shows", [](TWinControl* p, TWinControl*) { p->SetVisible(true); }, true},
      {"the child hides", [](TWinControl*, TWinControl* c) { c->SetVisible(false); }, false},
  };
  for (const Step& s : steps) {
    s.act(pane, inner);
    Present();
    EXPECT_EQ(widget.isVisible(), s.visible) << s.what;
    if (s.visible) {
      EXPECT_EQ(widget.geometry(), Expected()) << s.what;
    }
  }
}

TEST_F(NativeChildTest, LeavesBeforeItsTopLevelWindowGoes) {
  EmbedNativeWidget(child, &widget);
  form.reset();  // destroys the top-level window and its native window
  EXPECT_FALSE(widget.isVisible());
  ASSERT_NE(widget.windowHandle(), nullptr) << "the widget's own native window survives";
  EXPECT_EQ(widget.windowHandle()->parent(), nullptr);
}

}  // namespace

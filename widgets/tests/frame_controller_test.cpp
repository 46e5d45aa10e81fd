// The frame controller's pushes to linked controls and the shared blinking timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/ui/testing/std_control_test.h"
#include "widgets/blinking_controls.h"
#include "widgets/frame_controller.h"
#include "widgets/reg_ini_file.h"
#include "widgets/registration.h"

using namespace widgets;

namespace {

// A control that publishes some of the pushed properties, and a notifications set.
class Framed : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  TColor focusColor = clNone;
  TFrameStyle frameStyle = fsNone;
  TRzFrameControllerNotifications notifications = fcAllNotifications;
  int sets = 0;  // property writes seen
};

void RegisterFramed() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  RegisterClass<Framed>("TFramedTestControl")
      .Property(
          "FocusColor", [](Framed* f) { return f->focusColor; },
          [](Framed* f, TColor v) {
            f->focusColor = v;
            ++f->sets;
          })
      .Property(
          "FrameStyle", [](Framed* f) { return static_cast<Integer>(f->frameStyle); },
          [](Framed* f, Integer v) {
            f->frameStyle = static_cast<TFrameStyle>(v);
            ++f->sets;
          })
      .Property(
          "FrameControllerNotifications", [](Framed* f) { return static_cast<Integer>(f->notifications); },
          [](Framed* f, Integer v) { f->notifications = static_cast<unsigned>(v); });
}

class Client : public TGraphicControl, public IFrameControllerClient {
 public:
  using TGraphicControl::TGraphicControl;
  void ApplyFrameController() override { ++applied; }
  int applied = 0;
};

class FrameControllerTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterFramed();
  }
};

TEST_F(FrameControllerTest, LinkingTwicePushesOnce) {
  TRzFrameController fc(nullptr);
  Framed a(nullptr);
  fc.LinkControl(&a);
  const int after = a.sets;
  fc.LinkControl(&a);
  EXPECT_EQ(a.sets, after);
  EXPECT_EQ(fc.LinkedCount(), 1);
  EXPECT_EQ(a.GetColor(), clWindow);
  EXPECT_EQ(a.frameStyle, fsFlat);
  fc.UnlinkControl(&a);
  EXPECT_EQ(fc.LinkedCount(), 0);
}

TEST_F(FrameControllerTest, ColorCarriesFocusColorOnlyWhenEqual) {
  TRzFrameController fc(nullptr);
  fc.SetColor(clYellow);  // FocusColor was clWindow = Color
  EXPECT_EQ(fc.GetFocusColor(), clYellow);
  fc.SetFocusColor(clAqua);
  fc.SetColor(clRed);
  EXPECT_EQ(fc.GetFocusColor(), clAqua);
}

TEST_F(FrameControllerTest, ParentColorOffPushesParentColorThenColor) {
  TRzFrameController fc(nullptr);
  Framed a(nullptr);
  a.SetParent(form.get());
  fc.SetParentColor(true);
  fc.LinkControl(&a);
  a.SetColor(clRed);
  fc.SetParentColor(false);
  EXPECT_FALSE(a.GetParentColor());
  EXPECT_EQ(a.GetColor(), clWindow);
}

TEST_F(FrameControllerTest, ChangesWaitForTheOutermostEnd) {
  TRzFrameController fc(nullptr);
  Framed a(nullptr);
  fc.LinkControl(&a);
  fc.BeginChanges();
  fc.BeginChanges();
  fc.SetFrameStyle(fsGroove);
  fc.SetFocusColor(clLime);
  fc.EndChanges();
  EXPECT_EQ(a.frameStyle, fsFlat);
  fc.EndChanges();
  EXPECT_EQ(a.frameStyle, fsGroove);
  EXPECT_EQ(a.focusColor, clLime);
}

TEST_F(FrameControllerTest, NotificationsFilterAndClientsApplyThemselves) {
  TRzFrameController fc(nullptr);
  Framed a(nullptr);
  a.notifications = fcAllNotifications & ~(1u << fcpColor);
  a.SetColor(clRed);
  fc.LinkControl(&a);
  fc.SetColor(clBlue);
  EXPECT_EQ(a.GetColor(), clRed);
  Client c(nullptr);
  fc.LinkControl(&c);
  fc.SetFrameVisible(true);
  EXPECT_EQ(c.applied, 2);
}

TEST_F(FrameControllerTest, HotTrackShowsTheFrameOnAllSides) {
  TRzFrameController fc(nullptr);
  fc.SetFrameSides(sdTop);
  fc.SetFrameHotTrack(true);
  EXPECT_TRUE(fc.GetFrameVisible());
  EXPECT_EQ(fc.GetFrameSides(), sdAllSides);
}

TEST_F(FrameControllerTest, AssignCopiesEverySetting) {
  TRzFrameController a(nullptr), b(nullptr);
  a.SetFrameStyle(fsBump);
  a.SetReadOnlyColor(clRed);
  b.Assign(&a);
  EXPECT_EQ(b.GetFrameStyle(), fsBump);
  EXPECT_EQ(b.GetReadOnlyColor(), clRed);
}

// Answers the blink query and records each new state.
class Blinker : public TGraphicControl {
 public:
  explicit Blinker(TComponent* owner) : TGraphicControl(owner) { JoinBlinkingControls(this); }
  ~Blinker() override { LeaveBlinkingControls(this); }
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_BLINKQUERY) {
      m.Result = blinking ? 1 : 0;
      return;
    }
    if (m.Msg == CM_BLINKSTATE) states.push_back(static_cast<int>(m.WParam));
    TGraphicControl::Dispatch(m);
  }
  bool blinking = true;
  std::vector<int> states;
};

TEST_F(FrameControllerTest, OneSharedBlinkTimer) {
  {
    Blinker a(nullptr), b(nullptr);
    b.blinking = false;
    ASSERT_NE(BlinkingControls(), nullptr);
    BlinkingControls()->SetOnInterval(200);  // shared by every blinking control
    for (Cardinal step : {500u, 500u, 200u}) {  // off interval, off again, then the new on interval
      clock->now += step;
      Pump();
    }
    EXPECT_EQ(a.states, (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(b.states.empty());
  }
  EXPECT_EQ(BlinkingControls(), nullptr);
}

}  // namespace

namespace {
// Sees the setters the controller runs on itself.
class SetterLog : public TRzFrameController {
 public:
  using TRzFrameController::TRzFrameController;
  std::vector<std::string> calls;
  void SetFrameVisible(bool v) override {
    calls.push_back(std::string("FrameVisible ") + (v ? "on" : "off"));
    TRzFrameController::SetFrameVisible(v);
  }
};

TEST_F(FrameControllerTest, HotTrackShowsTheFrameThroughItsSetter) {
  SetterLog fc(nullptr);
  fc.SetFrameHotTrack(true);
  EXPECT_EQ(fc.calls, (std::vector<std::string>{"FrameVisible on"}));
}
}  // namespace

namespace {
// Sees the store settings a layout sets.
class StoreLog : public TRzRegIniFile {
 public:
  using TRzRegIniFile::TRzRegIniFile;
  std::vector<std::string> calls;
  void SetPath(const AnsiString& v) override {
    calls.push_back("Path " + v);
    TRzRegIniFile::SetPath(v);
  }
};

TEST_F(FrameControllerTest, StoreSettingsGoThroughOverridableSetters) {
  RegisterWidgetClasses();
  StoreLog store(nullptr);
  FindClass("TRzRegIniFile")->FindProperty("Path")->SetStr(&store, "settings.ini");
  EXPECT_EQ(store.calls, (std::vector<std::string>{"Path settings.ini"}));
  EXPECT_EQ(store.GetPath(), "settings.ini");
  EXPECT_TRUE(store.RefreshNeeded());
}
}  // namespace

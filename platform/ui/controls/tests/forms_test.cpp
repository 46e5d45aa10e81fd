// Forms: showing, placing and closing forms, the nested modal loop and its ModalResult,
// activation, actions updated on idle and the timer on the fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/layout_resources.h"
#include "platform/classes/memory_stream.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/placement.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

// A control that follows an action (a button, as far as actions care).
class TTestButton : public TCustomControl {
 public:
  explicit TTestButton(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
  }
};

class TfrmActions : public TForm {
 public:
  using TForm::TForm;
  Integer executed = 0;
  bool allow = true;
  Strings events;
  void actGoExecute(TObject*) { ++executed; }
  void actGoUpdate(TObject* sender) { static_cast<TAction*>(sender)->SetEnabled(allow); }
  void FormCreate(TObject*) { events.push_back("create"); }
  void FormShow(TObject*) { events.push_back("show"); }
};

const char8_t kActionsLayout[] = u8R"(object frmActions: TfrmActions
  Caption = '动作'
  ClientHeight = 100
  ClientWidth = 200
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object btnGo: TTestButton
    Left = 10
    Top = 10
    Action = actGo
  end
  object actlst1: TActionList
    object actGo: TAction
      Caption = '导出'
      ShortCut = 16453
      OnExecute = actGoExecute
      OnUpdate = actGoUpdate
    end
  end
end
)";

// A form whose layout gives it an icon (its ICO bytes, made at registration).
class TfrmIcon : public TForm {
 public:
  using TForm::TForm;
};

// A width x height icon of one colour, opaque.
std::unique_ptr<TIcon> SolidIcon(int width, int height, TColor color) {
  TBitmap image;
  image.SetPixelFormat(pf32bit);
  image.SetSize(width, height);
  image.GetCanvas()->GetBrush()->SetColor(color);
  image.GetCanvas()->FillRect(Rect(0, 0, width, height));
  auto icon = std::make_unique<TIcon>();
  icon->SetImage(&image, nullptr);
  return icon;
}

class TfrmNoLayout : public TForm {
 public:
  using TForm::TForm;
};

void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  RegisterClass<TTestButton>("TTestButton");
  RegisterClass<TfrmActions>("TfrmActions")
      .Method("actGoExecute", &TfrmActions::actGoExecute)
      .Method("actGoUpdate", &TfrmActions::actGoUpdate)
      .Method("FormCreate", &TfrmActions::FormCreate)
      .Method("FormShow", &TfrmActions::FormShow);
  RegisterClass<TfrmNoLayout>("TfrmNoLayout");
  RegisterClass<TfrmIcon>("TfrmIcon");
  TMemoryStream ico;
  SolidIcon(3, 2, clRed)->SaveToStream(ico);
  static std::string iconLayout = "object frmIcon: TfrmIcon\n  Icon.Data = {";
  const auto* bytes = static_cast<const unsigned char*>(ico.Memory());
  for (Int64 i = 0; i < ico.GetSize(); ++i) {
    static const char kHex[] = "0123456789ABCDEF";
    iconLayout += kHex[bytes[i] >> 4];
    iconLayout += kHex[bytes[i] & 15];
  }
  iconLayout += "}\nend\n";
  RegisterLayoutResource("TFRMICON", reinterpret_cast<const unsigned char*>(iconLayout.data()), iconLayout.size());
  RegisterLayoutResource("TFRMACTIONS", reinterpret_cast<const unsigned char*>(kActionsLayout),
                         sizeof(kActionsLayout) - 1);
}

class FormsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterTestClasses();
    SetScreenSize(1024, 768);
  }
  void TearDown() override {
    Application->OnIdle = nullptr;
    Application->OnException = nullptr;
    UiTest::TearDown();
  }
  // A plain form of the given client size at (x, y).
  static std::unique_ptr<TForm> Plain(const char* name, int x, int y, int w, int h, TComponent* owner = nullptr) {
    auto form = NewForm<TForm>(owner);
    form->SetName(name);
    form->SetBounds(x, y, w, h);
    return form;
  }
};

TEST_F(FormsTest, LayoutBindsEventsAndActionsAndRunsOnCreate) {
  auto form = NewForm<TfrmActions>();
  EXPECT_EQ(form->events, (Strings{"create"}));
  auto* btn = dynamic_cast<TTestButton*>(form->FindComponent("btnGo"));
  auto* act = dynamic_cast<TAction*>(form->FindComponent("actGo"));
  ASSERT_NE(btn, nullptr);
  ASSERT_NE(act, nullptr);
  EXPECT_EQ(btn->GetAction(), act);
  EXPECT_EQ(btn->GetCaption(), "导出") << "the caption follows the action";
  EXPECT_EQ(act->GetActionList(), form->FindComponent("actlst1"));
  btn->Click();
  EXPECT_EQ(form->executed, 1);
  EXPECT_THROW(NewForm<TfrmNoLayout>(), EResNotFound);
}

TEST_F(FormsTest, ActionsUpdateTheirControlsOnIdleOnlyWhileTheFormIsShown) {
  auto form = NewForm<TfrmActions>();
  auto* btn = dynamic_cast<TTestButton*>(form->FindComponent("btnGo"));
  auto* act = dynamic_cast<TAction*>(form->FindComponent("actGo"));
  form->allow = false;
  Application->IdleStep();
  EXPECT_TRUE(btn->GetEnabled()) << "a hidden form's actions are left alone";
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(form->events, (Strings{"create", "show"}));
  Application->IdleStep();
  EXPECT_FALSE(act->GetEnabled());
  EXPECT_FALSE(btn->GetEnabled());
  btn->Click();
  EXPECT_EQ(form->executed, 0) << "a disabled action does not run";
  form->allow = true;
  Application->IdleStep();
  EXPECT_TRUE(btn->GetEnabled());
  // The caption follows the action until the control is given its own.
  act->SetCaption("出口");
  EXPECT_EQ(btn->GetCaption(), "出口");
  btn->SetCaption("自己");
  act->SetCaption("再来");
  EXPECT_EQ(btn->GetCaption(), "自己");
  // A freed action leaves no link behind.
  delete act;  // owned by the form, which learns of it
  EXPECT_EQ(btn->GetAction(), nullptr);
  btn->Click();
}

TEST_F(FormsTest, ShortCutOfAnActionRunsItFromAnyControlOfTheForm) {
  auto form = NewForm<TfrmActions>();
  form->Show();
  Application->ProcessMessages();
  // The layout's ShortCut 16453 is Ctrl+E (0x4000 + 'E').
  InputKey(VK_CONTROL, true);
  InputKey('E', true, MOD_CONTROL_KEY);
  InputKey('E', false, MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(form->executed, 1);
  form->allow = false;  // disabled by its update: the key does nothing
  InputKey(VK_CONTROL, true);
  InputKey('E', true, MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(form->executed, 1);
}

TEST_F(FormsTest, ShowModalRunsANestedLoopUntilModalResult) {
  auto main = Plain("frmMain", 0, 0, 400, 300);
  main->Show();
  Application->ProcessMessages();
  auto dialog = Plain("frmDialog", 0, 0, 200, 100);
  Strings events;
  dialog->OnShow = [&](TObject*) { events.push_back("show"); };
  dialog->OnHide = [&](TObject*) { events.push_back("hide"); };
  int rounds = 0;
  bool mainDisabledMeanwhile = false;
  Application->OnIdle = [&](TObject*, bool& done) {
    done = false;  // keep the loop from waiting
    mainDisabledMeanwhile = !IsWindowEnabled(main->GetHandle());
    if (++rounds == 3) dialog->SetModalResult(mrOk);
  };
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(rounds, 3);
  EXPECT_TRUE(mainDisabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(main->GetHandle())) << "other windows are enabled again";
  EXPECT_FALSE(dialog->GetVisible());
  EXPECT_EQ(events, (Strings{"show", "hide"}));
  EXPECT_THROW(
      {
        main->Show();
        main->ShowModal();
      },
      EInvalidOperation)
      << "a visible form cannot become modal";
}

TEST_F(FormsTest, ModalCloseAsksCloseQueryAndCloseMeansCancel) {
  auto dialog = Plain("frmDialog", 0, 0, 200, 100);
  int asked = 0;
  dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
  Application->OnIdle = [&](TObject*, bool& done) {
    done = false;
    if (dialog->GetModalResult() == mrNone) dialog->Close();
  };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(asked, 2) << "the first refusal kept the dialog open";
  // OnClose may keep it open too.
  int closes = 0;
  dialog->OnCloseQuery = nullptr;
  dialog->OnClose = [&](TObject*, TCloseAction& action) {
    if (++closes == 1) action = caNone;
  };
  Application->OnIdle = [&](TObject*, bool& done) {
    done = false;
    if (dialog->GetModalResult() == mrNone) dialog->SetModalResult(mrYes);
  };
  EXPECT_EQ(dialog->ShowModal(), mrYes);
  EXPECT_EQ(closes, 2);
}

TEST_F(FormsTest, CloseHidesOrFreesByTheCloseAction) {
  auto* form = new TForm(Application);  // owned by the application; freed by caFree
  form->SetName("frmFree");
  form->Show();
  Application->ProcessMessages();
  const Integer before = Screen->FormCount();
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  form->Close();
  EXPECT_EQ(Screen->FormCount(), before) << "freed later, after the queued messages";
  Application->ProcessMessages();
  EXPECT_EQ(Screen->FormCount(), before - 1);
  EXPECT_EQ(Application->FindComponent("frmFree"), nullptr);

  auto hidden = Plain("frmHide", 0, 0, 100, 100);
  hidden->Show();
  hidden->Close();
  EXPECT_FALSE(hidden->GetVisible());
}

TEST_F(FormsTest, PositionPlacesTheFormWhenShown) {
  auto main = Plain("frmMain", 100, 100, 400, 300);
  const struct {
    TPosition position;
    TComponent* owner;
    TPoint expected;
  } cases[] = {
      {poDesigned, nullptr, Point(7, 9)},
      {poScreenCenter, nullptr, Point((1024 - 200) / 2, (768 - 100) / 2)},
      {poOwnerFormCenter, main.get(), Point(100 + (400 - 200) / 2, 100 + (300 - 100) / 2)},
      {poOwnerFormCenter, nullptr, Point((1024 - 200) / 2, (768 - 100) / 2)},  // no owner form: the screen
  };
  for (const auto& c : cases) {
    auto form = Plain("frmPlaced", 7, 9, 200, 100, c.owner);
    form->SetPosition(c.position);
    form->Show();
    EXPECT_EQ(Point(form->GetLeft(), form->GetTop()), c.expected) << c.position;
    RECT r;
    GetWindowRect(form->GetHandle(), &r);
    EXPECT_EQ(Point(r.left, r.top), c.expected) << "the window moved too";
  }
}

TEST_F(FormsTest, BorderStyleAndFormStyleMakeTheWindowStyles) {
  const struct {
    TFormBorderStyle border;
    TFormStyle style;
    DWORD present;
    DWORD absent;
    DWORD exPresent;
  } cases[] = {
      {bsSizeable, fsNormal, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MAXIMIZEBOX, WS_POPUP | WS_CHILD, 0},
      {bsSingle, fsNormal, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME, 0},
      {bsDialog, fsNormal, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX,
       WS_EX_DLGMODALFRAME},
      {bsNone, fsStayOnTop, WS_POPUP, WS_CAPTION | WS_SYSMENU, WS_EX_TOPMOST},
      {bsToolWindow, fsNormal, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW},
  };
  for (const auto& c : cases) {
    auto form = Plain("frmStyled", 0, 0, 200, 100);
    form->SetBorderStyle(c.border);
    form->SetFormStyle(c.style);
    const auto style = static_cast<DWORD>(GetWindowLongPtr(form->GetHandle(), GWL_STYLE));
    const auto ex = static_cast<DWORD>(GetWindowLongPtr(form->GetHandle(), GWL_EXSTYLE));
    EXPECT_EQ(style & c.present, c.present) << c.border;
    EXPECT_EQ(style & c.absent, 0u) << c.border;
    EXPECT_EQ(ex & c.exPresent, c.exPresent) << c.border;
    // The client area is the window less the frame of that style.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, ex);
    EXPECT_EQ(form->GetClientWidth(), 200 - (frame.right - frame.left)) << c.border;
  }
}

TEST_F(FormsTest, TheFormsIconFromItsLayoutIsTheIconOfItsWindow) {
  auto form = NewForm<TfrmIcon>();
  ASSERT_EQ(form->GetIcon()->GetWidth(), 3) << "the layout's icon is read";
  auto iconOf = [](TCustomForm* f) { return reinterpret_cast<HICON>(SendMessage(f->GetHandle(), WM_GETICON, ICON_BIG, 0)); };
  auto shownColor = [&](TCustomForm* f) {
    const NativeIcon& big = backend->nativeIcons[f->GetHandle()].second;
    return big.argb.empty() ? 0u : big.argb[0];
  };
  EXPECT_NE(iconOf(form.get()), nullptr);
  EXPECT_EQ(iconOf(form.get()), form->GetIcon()->GetHandle());
  EXPECT_EQ(shownColor(form.get()), 0xFFFF0000u) << "the native window shows it";

  form->SetIcon(SolidIcon(2, 2, clBlue).get());
  EXPECT_EQ(iconOf(form.get()), form->GetIcon()->GetHandle()) << "a new icon reaches the window";
  EXPECT_EQ(shownColor(form.get()), 0xFF0000FFu);
  form->SetBorderStyle(bsDialog);  // a new window
  EXPECT_EQ(shownColor(form.get()), 0xFF0000FFu) << "a new window of the form gets the icon again";
  EXPECT_EQ(iconOf(form.get()), form->GetIcon()->GetHandle());
  TIcon none;
  form->SetIcon(&none);
  EXPECT_EQ(iconOf(form.get()), nullptr) << "an empty icon takes it away";
  EXPECT_EQ(shownColor(form.get()), 0u);

  auto plain = Plain("frmPlain", 0, 0, 100, 100);
  EXPECT_EQ(iconOf(plain.get()), nullptr) << "a form without an icon of its own has none";
}

TEST_F(FormsTest, ActivatingAnotherFormDeactivatesTheFirst) {
  Strings events;
  auto a = Plain("frmA", 0, 0, 200, 100);
  auto b = Plain("frmB", 300, 0, 200, 100);
  a->OnActivate = [&](TObject*) { events.push_back("a on"); };
  a->OnDeactivate = [&](TObject*) { events.push_back("a off"); };
  b->OnActivate = [&](TObject*) { events.push_back("b on"); };
  a->Show();
  Application->ProcessMessages();
  EXPECT_EQ(Screen->GetActiveForm(), a.get());
  b->Show();
  Application->ProcessMessages();
  EXPECT_EQ(events, (Strings{"a on", "a off", "b on"}));
  EXPECT_EQ(Screen->GetActiveForm(), b.get());
  EXPECT_EQ(Screen->Forms(0), b.get()) << "most recently active first";
}

TEST_F(FormsTest, TimerTicksWithTheFakeClockWithoutCatchingUp) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(100);
  timer.SetOnTimer([&](TObject*) { ++ticks; });
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 0);
  clock->now += 100;
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 1);
  clock->now += 350;  // three intervals missed: one tick
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 2);
  timer.SetEnabled(false);
  clock->now += 1000;
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 2);
  // Re-enabled, it counts the interval from now.
  timer.SetEnabled(true);
  clock->now += 99;
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 2);
  clock->now += 1;
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 3);
  // A failing tick goes to the application and the timer goes on.
  std::string reported;
  Application->OnException = [&](TObject*, Exception& e) { reported = e.Message; };
  timer.SetOnTimer([&](TObject*) {
    ++ticks;
    throw EConvertError("tick");
  });
  clock->now += 100;
  Application->ProcessMessages();
  EXPECT_EQ(reported, "tick");
  clock->now += 100;
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 5);
  timer.SetInterval(0);
  clock->now += 1000;
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 5);
}

}  // namespace

namespace {

// A modal form is transient for the window that opened it and modal to the manager; a window
// a task of the modal form opens over its disabled owner is kept above the modal form.
TEST_F(FormsTest, ModalFormsAreTransientForTheirOpenerAndKeepLaterWindowsAbove) {
  auto main = Plain("frmMain", 0, 0, 400, 300);
  main->Show();
  Application->ProcessMessages();
  auto first = Plain("frmFirst", 20, 20, 300, 200);
  auto second = Plain("frmSecond", 40, 40, 200, 100);
  HWND progress = nullptr;
  HWND progressNativeOwner = nullptr;
  int step = 0;
  Application->OnIdle = [&](TObject*, bool& done) {
    done = false;
    if (step == 0 && GetActiveWindow() == first->GetHandle()) {
      step = 1;
      second->ShowModal();
      step = 3;
      first->SetModalResult(mrOk);
    } else if (step == 1 && GetActiveWindow() == second->GetHandle()) {
      step = 2;
      const size_t made = backend->created.size();
      progress = Top("progress", 60, 60, 150, 80, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, "Logged", main->GetHandle());
      if (backend->created.size() > made) progressNativeOwner = backend->nativeOwners.back();
      DestroyWindow(progress);
      second->SetModalResult(mrOk);
    }
  };
  backend->modalCalls.clear();
  EXPECT_EQ(first->ShowModal(), mrOk);
  ASSERT_EQ(step, 3);
  EXPECT_EQ(progressNativeOwner, second->GetHandle()) << "a window owned by the disabled main window sits over the modal form";
  using Call = std::tuple<HWND, HWND, bool>;
  std::vector<Call> calls;
  for (const auto& c : backend->modalCalls) calls.emplace_back(c.hwnd, c.opener, c.modal);
  EXPECT_EQ(calls, (std::vector<Call>{{first->GetHandle(), main->GetHandle(), true},
                                      {second->GetHandle(), first->GetHandle(), true},
                                      {second->GetHandle(), nullptr, false},
                                      {first->GetHandle(), nullptr, false}}));
}

}  // namespace

namespace {

// A form maximised before its window exists shows maximised over the work area and keeps
// its own bounds to restore to, as one maximised after it was shown does, and as one whose
// window is made again while maximised does.
TEST_F(FormsTest, AFormMaximisedBeforeItHasAWindowShowsMaximisedAndRestoresToItsBounds) {
  enum When { kBeforeItsWindow, kWhenShown, kThenItsWindowMadeAgain };
  for (const When when : {kBeforeItsWindow, kWhenShown, kThenItsWindowMadeAgain}) {
    SCOPED_TRACE(when == kBeforeItsWindow ? "maximised before its window exists"
                 : when == kWhenShown     ? "maximised when shown"
                                          : "its window made again while maximised");
    auto form = Plain("frmWide", 40, 30, 300, 200);
    if (when == kBeforeItsWindow) {
      ASSERT_FALSE(form->HandleAllocated());
      form->SetWindowState(wsMaximized);
    }
    form->Show();
    if (when != kBeforeItsWindow) form->SetWindowState(wsMaximized);
    if (when == kThenItsWindowMadeAgain) form->SetBorderStyle(bsSingle);
    ASSERT_EQ(form->GetWindowState(), wsMaximized);
    EXPECT_TRUE(IsZoomed(form->GetHandle()));
    const RECT work = GetWorkArea();
    RECT r;
    GetWindowRect(form->GetHandle(), &r);
    EXPECT_EQ(Rect(r.left, r.top, r.right, r.bottom), Rect(work.left, work.top, work.right, work.bottom));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(form->GetHandle(), &placement);
    const RECT& normal = placement.rcNormalPosition;
    EXPECT_EQ(Rect(normal.left, normal.top, normal.right, normal.bottom), Rect(40, 30, 340, 230));
    form->SetWindowState(wsNormal);
    GetWindowRect(form->GetHandle(), &r);
    EXPECT_EQ(Rect(r.left, r.top, r.right, r.bottom), Rect(40, 30, 340, 230));
  }
}

}  // namespace

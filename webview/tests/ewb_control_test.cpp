// The web view's process-wide pieces through real input: the wheel over a browser moves the
// focus into its page (once per move, and only on the active form with ActiveFormOnly),
// the shared hook outlives none of its users' handlers, the main-window hook sends the
// focus back into the active browser, and the services of missing libraries answer as
// the browser's platform does without them.
#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/testing/std_control_test.h"
#include "webview/ewb_control.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

// A browser control as the hooks see it: a windowed control named as the browser controls
// are, holding the browser's window chain.
class TEWBCore : public TWinControl {
 public:
  using TWinControl::TWinControl;
  HWND Page() {
    if (page_ == nullptr) page_ = CreateBrowserWindows(GetHandle());
    return page_;
  }
  std::vector<TMessage> focusRequests;  // WM_EWB_FOCUSDOCUMENT as received

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_EWB_FOCUSDOCUMENT) focusRequests.push_back(m);
    TWinControl::WndProc(m);
  }

 private:
  HWND page_ = nullptr;
};

class EwbControlTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(0, 0, 100, 20);
    left = MakeBrowser(form.get(), 0, 30);
    right = MakeBrowser(form.get(), 200, 30);
    ShowForm();
    edit->SetFocus();
    // Every wheel message a window of the test receives, by the window's name.
    watch = SetWindowsHookEx(
        WH_CALLWNDPROC,
        [this](int code, WPARAM w, LPARAM l) -> LRESULT {
          const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
          if (m->message == WM_MOUSEWHEEL) wheels.push_back(NameOf(m->hwnd));
          return CallNextHookEx(watch, code, w, l);
        },
        nullptr, 0);
  }
  void TearDown() override {
    UnhookWindowsHookEx(watch);
    control.reset();
    StdControlTest::TearDown();
  }
  TEWBCore* MakeBrowser(TWinControl* parent, int x, int y) {
    auto* b = new TEWBCore(parent);
    b->SetParent(parent);
    b->SetBounds(x, y, 150, 150);
    b->Page();
    return b;
  }
  std::string NameOf(HWND h) const {
    if (h == edit->GetHandle()) return "edit";
    for (auto [b, name] : {std::pair{left, "left"}, std::pair{right, "right"}}) {
      if (h == b->Page()) return std::string(name) + ".page";
      if (h == b->GetHandle()) return name;
      if (IsChild(b->GetHandle(), h)) return std::string(name) + ".inner";
    }
    return "other";
  }
  void Wheel(TControl* over, int delta = -WHEEL_DELTA) {
    const POINT middle = At(over, over->GetWidth() / 2, over->GetHeight() / 2);
    InputMouseMove(middle);
    InputMouseWheel(delta, middle);
    Application->ProcessMessages();
  }
  void StartControl() {
    control = std::make_unique<TEwbControl>(nullptr);
    control->Activate();
  }

  TEdit* edit = nullptr;
  TEWBCore* left = nullptr;
  TEWBCore* right = nullptr;
  HHOOK watch = nullptr;
  Strings wheels;
  std::unique_ptr<TEwbControl> control;
};

TEST_F(EwbControlTest, WheelOverAPageTakesTheFocusOnceThenScrollsIt) {
  StartControl();
  Wheel(left);
  EXPECT_EQ(GetFocus(), left->Page());
  EXPECT_TRUE(wheels.empty()) << "the turn that moved the focus is spent";
  Wheel(left);
  ASSERT_FALSE(wheels.empty());
  EXPECT_EQ(wheels.front(), "left.page");
  // Over the other browser: the focus moves there.
  wheels.clear();
  Wheel(right);
  EXPECT_EQ(GetFocus(), right->Page());
  EXPECT_TRUE(wheels.empty());
  // The browser's outer view holding the focus hands it to the page under the wheel.
  HWND outerView = GetParent(right->Page());
  SetFocus(outerView);
  Wheel(right);
  EXPECT_EQ(GetFocus(), right->Page());
  EXPECT_TRUE(wheels.empty());
  // Over a plain control nothing moves: the wheel goes to the focus as always.
  Wheel(edit);
  EXPECT_EQ(GetFocus(), right->Page());
  ASSERT_FALSE(wheels.empty());
  EXPECT_EQ(wheels.front(), "right.page");
}

TEST_F(EwbControlTest, WithoutTheFixTheWheelGoesToTheFocus) {
  Wheel(left);
  EXPECT_EQ(GetFocus(), edit->GetHandle());
  ASSERT_FALSE(wheels.empty());
  EXPECT_EQ(wheels.front(), "edit");
  // Deactivated: the same.
  StartControl();
  control->GetMouseWheelFix()->SetActive(false);
  wheels.clear();
  Wheel(left);
  EXPECT_EQ(GetFocus(), edit->GetHandle());
  EXPECT_EQ(TEWBMouseHook::Instance(), nullptr);
}

TEST_F(EwbControlTest, ActiveFormOnlyLeavesBrowsersOfInactiveFormsAlone) {
  StartControl();
  control->GetMouseWheelFix()->SetActiveFormOnly(true);
  TForm other(nullptr);
  other.SetBounds(600, 100, 300, 250);
  TEWBCore* far = MakeBrowser(&other, 0, 0);
  other.Show();
  form->Show();
  SetActiveWindow(form->GetHandle());
  edit->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(Screen->GetActiveForm(), form.get());
  Wheel(far);
  EXPECT_EQ(GetFocus(), edit->GetHandle());
  ASSERT_FALSE(wheels.empty());
  EXPECT_EQ(wheels.front(), "edit") << "not swallowed either";
  // On the active form the fix still works.
  Wheel(left);
  EXPECT_EQ(GetFocus(), left->Page());
  // Switched off at run time: the inactive form's browser takes the focus again.
  control->GetMouseWheelFix()->SetActiveFormOnly(false);
  Wheel(far);
  EXPECT_EQ(GetFocus(), far->Page());
}

TEST_F(EwbControlTest, TwoControlsShareOneHookAndAFreedOnesHandlerIsNeverCalled) {
  int firstCalls = 0, secondCalls = 0;
  auto first = std::make_unique<TEwbControl>(nullptr);
  first->GetMouseWheelFix()->OnMouseWheel = [&](TObject* sender, TShiftState, Integer delta, TPoint, bool& handled) {
    ++firstCalls;
    EXPECT_EQ(delta, -WHEEL_DELTA);
    handled = true;  // keeps the focus where it is
    EXPECT_NE(sender, nullptr);
  };
  first->Activate();
  TEWBMouseHook* hook = TEWBMouseHook::Instance();
  ASSERT_NE(hook, nullptr);
  auto second = std::make_unique<TEwbControl>(nullptr);
  second->Activate();
  EXPECT_EQ(TEWBMouseHook::Instance(), hook) << "one hook per process";
  Wheel(left);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(GetFocus(), edit->GetHandle()) << "the handler marked the wheel handled";
  // The first control goes; the hook stays for the second, without the freed handler.
  first.reset();
  EXPECT_EQ(TEWBMouseHook::Instance(), hook);
  Wheel(left);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(GetFocus(), left->Page());
  // A handler of the second control, set before it activates again.
  second->GetMouseWheelFix()->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { ++secondCalls; };
  second->GetMouseWheelFix()->SetActive(true);
  Wheel(right);
  EXPECT_EQ(secondCalls, 1);
  second.reset();
  EXPECT_EQ(TEWBMouseHook::Instance(), nullptr);
  SetFocus(edit->GetHandle());
  Wheel(left);
  EXPECT_EQ(secondCalls, 1);
  EXPECT_EQ(GetFocus(), edit->GetHandle());
}

// A handler that frees its own control while the hook runs it: the hook ends cleanly.
TEST_F(EwbControlTest, HandlerMayFreeItsControl) {
  StartControl();
  control->GetMouseWheelFix()->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { control.reset(); };
  control->GetMouseWheelFix()->SetActive(true);
  Wheel(left);
  EXPECT_EQ(control, nullptr);
  EXPECT_EQ(TEWBMouseHook::Instance(), nullptr);
  EXPECT_EQ(GetFocus(), edit->GetHandle());
  ASSERT_FALSE(wheels.empty());
  EXPECT_EQ(wheels.front(), "edit");
}

// A handler taken away and the fix activated again: the hook stops calling it, while a
// handler another control gave the shared hook stays.
TEST_F(EwbControlTest, ReactivatingWithoutAHandlerDropsOnlyTheOwnOne) {
  int calls = 0;
  StartControl();
  control->GetMouseWheelFix()->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { ++calls; };
  control->GetMouseWheelFix()->SetActive(true);
  Wheel(left);
  EXPECT_EQ(calls, 1);
  control->GetMouseWheelFix()->OnMouseWheel = nullptr;
  control->GetMouseWheelFix()->SetActive(true);
  Wheel(right);
  EXPECT_EQ(calls, 1) << "the taken-away handler still ran";
  EXPECT_EQ(GetFocus(), right->Page());

  int otherCalls = 0;
  TEwbControl other(nullptr);
  other.GetMouseWheelFix()->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { ++otherCalls; };
  other.Activate();
  control->GetMouseWheelFix()->SetActive(true);
  Wheel(left);
  EXPECT_EQ(otherCalls, 1);
}

TEST_F(EwbControlTest, LoadedHandsOnMouseWheelToTheFix) {
  class TLoadedControl : public TEwbControl {
   public:
    using TEwbControl::Loaded;
    using TEwbControl::TEwbControl;
  } loaded(nullptr);
  int calls = 0;
  loaded.OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { ++calls; };
  loaded.Loaded();
  loaded.Activate();
  Wheel(left);
  EXPECT_EQ(calls, 1);
}

TEST_F(EwbControlTest, MainWindowHookSendsTheFocusBackIntoTheActiveBrowser) {
  TForm* main = Application->CreateForm<TForm>();
  std::unique_ptr<TForm> mainOwner(main);  // a test frees it itself
  ASSERT_EQ(Application->GetMainForm(), main);
  main->SetBounds(50, 50, 400, 300);
  TEWBCore* browser = MakeBrowser(main, 0, 0);
  ASSERT_EQ(browser->ClassName(), "TEWBCore");
  main->Show();
  main->SetActiveControl(browser);
  SetFocus(browser->Page());  // the page inside holds the keyboard focus
  Application->ProcessMessages();
  ASSERT_EQ(Screen->GetActiveForm(), main);
  // No focus control yet: nothing is asked.
  main->SetLeft(60);
  Application->ProcessMessages();
  EXPECT_TRUE(browser->focusRequests.empty());

  StartControl();
  ASSERT_NE(TEWBFocusControl::Instance(), nullptr);
  EXPECT_TRUE(TEWBFocusControl::Instance()->HookWindow()->GetHooked());
  main->SetLeft(70);  // WM_WINDOWPOSCHANGING of the main window
  Application->ProcessMessages();
  ASSERT_EQ(browser->focusRequests.size(), 1u);
  EXPECT_EQ(browser->focusRequests[0].WParam, reinterpret_cast<WPARAM>(browser));
  main->Perform(CM_ACTIVATE, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(browser->focusRequests.size(), 2u);
  // Other forms' messages are not the main window's.
  form->Perform(CM_ACTIVATE, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(browser->focusRequests.size(), 2u);
  // The browser's own window holding the focus needs nothing.
  SetFocus(browser->GetHandle());
  main->SetLeft(80);
  Application->ProcessMessages();
  EXPECT_EQ(browser->focusRequests.size(), 2u);
  // An active control of another kind neither.
  SetFocus(browser->Page());
  auto* plain = new TEdit(main);
  plain->SetParent(main);
  plain->SetBounds(200, 200, 50, 20);
  main->SetActiveControl(plain);
  main->SetLeft(90);
  Application->ProcessMessages();
  EXPECT_EQ(browser->focusRequests.size(), 2u);
  // The focus control switched off removes the hook.
  main->SetActiveControl(browser);
  SetFocus(browser->Page());
  control->GetFocusControl()->SetActive(false);
  EXPECT_EQ(TEWBFocusControl::Instance(), nullptr);
  main->SetLeft(100);
  Application->ProcessMessages();
  EXPECT_EQ(browser->focusRequests.size(), 2u);
}

TEST_F(EwbControlTest, MissingLibrariesAnswerAsWithoutThem) {
  std::vector<HWND> before;
  EnumWindows([&](HWND h) {
    before.push_back(h);
    return TRUE;
  });
  EXPECT_EQ(CallHtmlHelp(form->GetHandle(), "help.chm", 0, 0), nullptr);
  std::vector<HWND> after;
  EnumWindows([&](HWND h) {
    after.push_back(h);
    return TRUE;
  });
  EXPECT_EQ(after, before) << "HTML Help shows nothing";
  EXPECT_EQ(InternetSetFeature(DisableNavigationSounds, SET_FEATURE_ON_PROCESS, true), WB_E_NOTIMPL);
  EXPECT_EQ(InternetIsFeatureEnabled(DisableNavigationSounds, SET_FEATURE_ON_PROCESS), WB_E_NOTIMPL);
  EXPECT_EQ(GetShdoclcModule(), nullptr);
  // At design time the features are read from the platform: none answers on.
  TComponent designer(nullptr);
  designer.IncludeState(csDesigning);
  TEwbControl designed(&designer);
  EXPECT_TRUE(designed.IsDesigning());
  EXPECT_EQ(designed.GetInternetFeatures(), 0u);
  designed.Activate();
  EXPECT_EQ(TEWBMouseHook::Instance(), nullptr) << "no hook at design time";
  EXPECT_EQ(TEWBFocusControl::Instance(), nullptr);
  designed.SetInternetFeatures(DWORD{1} << XmlHttp);
  EXPECT_EQ(designed.GetInternetFeatures(), DWORD{1} << XmlHttp);
}

// Headless windows on the fake backend are enough here.
class EwbHelpers : public UiTest {};

TEST_F(EwbHelpers, WindowClassesAndTexts) {
  HWND top = CreateWindowEx(0, "Plain", "Top", WS_POPUP, 0, 0, 100, 100, nullptr, 0, nullptr);
  HWND page = CreateBrowserWindows(top);
  HWND view = GetParent(page);
  HWND embedding = GetParent(view);
  EXPECT_EQ(GetParent(embedding), top);
  EXPECT_EQ(GetWindowClassNameW(page), u"Internet Explorer_Server");
  EXPECT_EQ(FindParentWindowByClass(page, "Shell Embedding"), embedding);
  EXPECT_EQ(FindParentWindowByClass(page, "Shell DocObject View"), view);
  EXPECT_EQ(FindParentWindowByClass(page, "shell embedding"), nullptr) << "the comparison is exact";
  EXPECT_EQ(FindParentWindowByClass(page, "Internet Explorer_Server"), nullptr) << "the window itself is not a parent";
  EXPECT_EQ(FindParentWindowByClass(embedding, "Plain"), top);
  EXPECT_EQ(GetWindowTextString(top), "Top");
  // The whole class name, however long the platform lets it be.
  const std::string longName(300, 'W');
  WNDCLASS wc{};
  wc.lpfnWndProc = MakeWindowProc(DefWindowProc);
  wc.lpszClassName = longName.c_str();
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND longClass = CreateWindowEx(0, longName.c_str(), "", WS_CHILD, 0, 0, 1, 1, top, 0, nullptr);
  EXPECT_EQ(GetWindowClassNameW(longClass), AnsiToWide(longName));
  DestroyWindow(top);
  EXPECT_EQ(GetWindowClassNameW(page), u"") << "not a window any more";
}

TEST(EwbStrings, CharPosAndTaskMemoryStrings) {
  struct Case {
    char c;
    const char* s;
    Integer pos;
  };
  for (const Case& c : {Case{'a', "", 0}, Case{'a', "a", 1}, Case{'.', "6.0.2900", 2}, Case{'x', "abc", 0},
                        Case{'c', "abcc", 3}}) {
    EXPECT_EQ(CharPos(c.c, c.s), c.pos) << c.c << " in " << c.s;
  }
  char16_t* wide = StrToCoTaskMemWide("邮址 ok");  // GBK bytes, converted
  EXPECT_EQ(std::u16string(wide), u"邮址 ok");
  CoTaskMemFree(wide);
  const WideString text(u"a\0b", 3);
  char16_t* copy = WideStrToCoTaskMem(text);
  EXPECT_EQ(std::memcmp(copy, u"a\0b\0", 8), 0) << "copied unconverted, then zero-terminated";
  CoTaskMemFree(copy);
  // The buffer is sized by the 8-bit text (2 bytes a byte, and the terminator), however few
  // characters its double-byte pairs become, and is zero beyond them.
  AnsiString chinese;
  for (int i = 0; i < 100; ++i) chinese += "\xD3\xCA";  // 100 GBK characters, 200 bytes
  char16_t* sized = StrToCoTaskMemWide(chinese);
  ASSERT_GE(malloc_usable_size(sized), 2 * chinese.size() + 2);
  EXPECT_EQ(sized[99], u'\u90AE');
  for (size_t i = 100; i < chinese.size() + 1; ++i) ASSERT_EQ(sized[i], u'\0') << i;
  CoTaskMemFree(sized);
  char16_t* empty = WideStrToCoTaskMem(u"");
  EXPECT_EQ(empty[0], u'\0');
  CoTaskMemFree(empty);
}

}  // namespace

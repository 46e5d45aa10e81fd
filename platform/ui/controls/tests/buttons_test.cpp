// Buttons: the native BUTTON class and the push, check, radio, speed and bit buttons, driven
// by mouse and keyboard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/buttons.h"
#include "platform/ui/native/button.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/themes.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

class ButtonsTest : public StdControlTest {
 protected:
  template <class T>
  T* Make(int x, int y, int w, int h, const char* caption = "") {
    auto* c = new T(form.get());  // owned by the form
    c->SetParent(form.get());
    c->SetBounds(x, y, w, h);
    c->SetCaption(caption);
    return c;
  }
};

TEST(IsAccelTest, FindsTheLetterAfterASingleAmpersand) {
  struct Case {
    const char* text;
    Word key;
    bool expected;
  } cases[] = {
      {"&OK", 'O', true},         {"&OK", 'o', true},      {"&OK", 'K', false},    {"Save &As", 'A', true},
      {"A&&B", 'B', false},       {"A&&&B", 'B', true},    {"No accel", 'N', false}, {"Trailing&", 'T', false},
      {"查找(&F)", 'F', true},    {"查找(&F)", 'f', true}, {"", 'A', false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAccel(c.key, c.text), c.expected) << c.text << " " << char(c.key);
}

TEST_F(ButtonsTest, ButtonClicksOnReleaseInsideOnly) {
  auto* b = Make<TButton>(10, 10, 75, 25, "&Go");
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  ClickAt(b, 20, 10);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b->Focused()) << "a press focuses the button";
  Press(b, 20, 10);
  EXPECT_EQ(SendMessage(b->GetHandle(), BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  InputMouseMove(At(b, 200, 200));
  Application->ProcessMessages();
  EXPECT_EQ(SendMessage(b->GetHandle(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0u) << "drawn up while the mouse is out";
  Release(b, 200, 200);
  EXPECT_EQ(clicks, 1) << "released outside: no click";
}

TEST_F(ButtonsTest, SpaceAndEnterPressTheFocusedButton) {
  auto* b = Make<TButton>(10, 10, 75, 25, "OK");
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  b->SetFocus();
  InputKey(VK_SPACE, true);
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 0) << "Space clicks on its release";
  InputKey(VK_SPACE, false);
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 1);
  Key(VK_RETURN);
  EXPECT_EQ(clicks, 2) << "the focused button is the default one for Enter";
}

TEST_F(ButtonsTest, DefaultAndCancelButtonsAnswerEnterAndEscapeFromOtherControls) {
  auto* box = Make<TCheckBox>(10, 50, 100, 17, "box");
  auto* ok = Make<TButton>(10, 10, 75, 25, "OK");
  auto* cancel = Make<TButton>(100, 10, 75, 25, "Cancel");
  ok->SetDefault(true);
  cancel->SetCancel(true);
  Strings order;
  ok->OnClick = [&](TObject*) { order.push_back("ok"); };
  cancel->OnClick = [&](TObject*) { order.push_back("cancel"); };
  ShowForm();
  box->SetFocus();
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  EXPECT_EQ(order, (Strings{"ok", "cancel"}));
  EXPECT_EQ(GetWindowLongPtr(ok->GetHandle(), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG_PTR>(BS_DEFPUSHBUTTON));
  // Focusing another button makes that one the default while it has the focus.
  cancel->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(cancel->GetActive());
  EXPECT_FALSE(ok->GetActive());
  EXPECT_EQ(GetWindowLongPtr(ok->GetHandle(), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG_PTR>(BS_PUSHBUTTON));
  box->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(ok->GetActive());
}

TEST_F(ButtonsTest, ModalResultOfAButtonClosesTheModalForm) {
  auto* ok = Make<TButton>(10, 10, 75, 25, "OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  Make<TCheckBox>(10, 50, 100, 17, "box")->SetTabOrder(0);
  backend->script.push_back([&] {
    InputKey(VK_RETURN, true);
    InputKey(VK_RETURN, false);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_FALSE(form->GetVisible());
}

TEST_F(ButtonsTest, AcceleratorClicksTheButton) {
  auto* b = Make<TButton>(10, 10, 75, 25, "查找(&F)");
  auto* box = Make<TCheckBox>(10, 50, 100, 17, "box");
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  box->SetFocus();
  AltKey('F');
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonsTest, CheckBoxCyclesThroughItsStatesByMouseAndSpace) {
  auto* box = Make<TCheckBox>(10, 10, 120, 17, "Remember");
  Strings states;
  box->OnClick = [&](TObject*) { states.push_back(std::to_string(box->GetState())); };
  ShowForm();
  ClickAt(box, 5, 8);
  EXPECT_EQ(box->GetState(), cbChecked);
  EXPECT_EQ(SendMessage(box->GetHandle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  box->SetAllowGrayed(true);
  Key(VK_SPACE);
  EXPECT_EQ(box->GetState(), cbUnchecked);
  Key(VK_SPACE);
  EXPECT_EQ(box->GetState(), cbGrayed);
  EXPECT_EQ(SendMessage(box->GetHandle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_INDETERMINATE));
  Key(VK_SPACE);
  EXPECT_EQ(box->GetState(), cbChecked);
  EXPECT_EQ(states, (Strings{"1", "0", "2", "1"}));
  box->SetChecked(false);
  EXPECT_EQ(SendMessage(box->GetHandle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
}

TEST_F(ButtonsTest, RadioButtonsOfOneParentAreExclusive) {
  auto* a = Make<TRadioButton>(10, 10, 100, 17, "A");
  auto* b = Make<TRadioButton>(10, 30, 100, 17, "B");
  auto* c = Make<TRadioButton>(10, 50, 100, 17, "C");
  ShowForm();
  a->SetChecked(true);
  ClickAt(b, 5, 8);
  EXPECT_FALSE(a->GetChecked());
  EXPECT_TRUE(b->GetChecked());
  EXPECT_FALSE(c->GetChecked());
  EXPECT_EQ(SendMessage(a->GetHandle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  // The arrow keys move the focus and the check along the group.
  Key(VK_DOWN);
  EXPECT_TRUE(c->Focused());
  EXPECT_TRUE(c->GetChecked());
  EXPECT_FALSE(b->GetChecked());
  c->SetChecked(false);
  EXPECT_FALSE(a->GetChecked() || b->GetChecked() || c->GetChecked());
}

TEST_F(ButtonsTest, NativeAutoRadioButtonsAreExclusiveWithinTheirGroup) {
  RegisterButtonWindowClass();
  HWND parent = form->GetHandle();
  auto make = [&](DWORD style) {
    return CreateWindowEx(0, "BUTTON", "r", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | style, 0, 0, 50, 17, parent, 0,
                          nullptr);
  };
  HWND g1a = make(WS_GROUP);
  HWND g1b = make(0);
  HWND g2a = make(WS_GROUP);
  SendMessage(g1a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(g2a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(g1b, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(g1a, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(g1b, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(g2a, BM_GETCHECK, 0, 0), 1) << "another group keeps its check";
}

TEST_F(ButtonsTest, ParentHearsBnClickedWithTheButtonsId) {
  RegisterButtonWindowClass();
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  HWND top = Top("top", 0, 0, 200, 100);
  handler = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT*) {
    if (h == top && m == WM_COMMAND) commands.emplace_back(w, l);
    return false;
  };
  HWND b = CreateWindowEx(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 50, 17, top, 42, nullptr);
  SendMessage(b, BM_CLICK, 0, 0);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].first, MAKEWPARAM(42, BN_CLICKED));
  EXPECT_EQ(commands[0].second, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1) << "an automatic check box checks itself first";
  EnableWindow(b, FALSE);
  SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(commands.size(), 1u) << "a disabled button ignores BM_CLICK";
}

TEST_F(ButtonsTest, SpeedButtonsOfAGroupKeepOneDown) {
  auto* a = Make<TSpeedButton>(10, 10, 23, 22);
  auto* b = Make<TSpeedButton>(40, 10, 23, 22);
  auto* lone = Make<TSpeedButton>(70, 10, 23, 22);
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  ClickAt(a, 5, 5);
  EXPECT_TRUE(a->GetDown());
  ClickAt(b, 5, 5);
  EXPECT_TRUE(b->GetDown());
  EXPECT_FALSE(a->GetDown());
  EXPECT_EQ(clicks, 1);
  ClickAt(b, 5, 5);
  EXPECT_TRUE(b->GetDown()) << "without AllowAllUp the group keeps one down";
  EXPECT_EQ(clicks, 2);
  b->SetAllowAllUp(true);
  EXPECT_TRUE(a->GetAllowAllUp()) << "the group shares AllowAllUp";
  ClickAt(b, 5, 5);
  EXPECT_FALSE(b->GetDown());
  // A button without a group never stays down.
  ClickAt(lone, 5, 5);
  EXPECT_FALSE(lone->GetDown());
  lone->SetDown(true);
  EXPECT_FALSE(lone->GetDown());
}

TEST_F(ButtonsTest, SpeedButtonPressShowsDownUntilReleasedAndDrawsItsGlyph) {
  auto* sb = Make<TSpeedButton>(10, 10, 30, 30);
  sb->SetFlat(true);
  TBitmap glyph;
  glyph.SetSize(8, 8);
  glyph.GetCanvas()->GetBrush()->SetColor(clRed);
  glyph.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
  glyph.GetCanvas()->GetBrush()->SetColor(clLime);
  glyph.GetCanvas()->FillRect(Rect(2, 2, 6, 6));
  sb->SetGlyph(&glyph);
  ShowForm();
  // The glyph is centred: 30 - 2 (flat edge) = 28, (28 - 8 + 1) / 2 = 10, plus the 1 pixel edge.
  EXPECT_EQ(PixelOf(sb, 11 + 3, 11 + 3), RGB(0, 255, 0));
  EXPECT_NE(PixelOf(sb, 11, 11), RGB(255, 0, 0)) << "the bottom-left colour is transparent";
  Press(sb, 5, 5);
  EXPECT_EQ(sb->GetState(), bsDown);
  EXPECT_EQ(PixelOf(sb, 12 + 3, 12 + 3), RGB(0, 255, 0)) << "a pressed glyph moves one pixel";
  Release(sb, 5, 5);
  EXPECT_EQ(sb->GetState(), bsUp);
}

TEST_F(ButtonsTest, BitBtnKindPresetsAndOwnerDraw) {
  auto* b = Make<TBitBtn>(10, 10, 75, 25);
  b->SetKind(bkCancel);
  EXPECT_EQ(b->GetCaption(), "Cancel");
  EXPECT_EQ(b->GetModalResult(), mrCancel);
  EXPECT_TRUE(b->GetCancel());
  b->SetKind(bkYes);
  EXPECT_EQ(b->GetCaption(), "&Yes");
  EXPECT_TRUE(b->GetDefault());
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  EXPECT_EQ(GetWindowLongPtr(b->GetHandle(), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG_PTR>(BS_OWNERDRAW));
  Press(b, 10, 10);
  EXPECT_TRUE(b->IsPressed()) << "the owner-draw saw the pressed state";
  Release(b, 10, 10);
  EXPECT_FALSE(b->IsPressed());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetWindowLongPtr(b->GetHandle(), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG_PTR>(BS_OWNERDRAW))
      << "being the default button keeps it owner-drawn";
}

TEST(ButtonLayoutTest, GlyphAndCaptionPlacement) {
  struct Case {
    TButtonLayout layout;
    Integer margin, spacing;
    TRect glyph, caption;
  } cases[] = {
      // 100 x 30 client, 16 x 16 glyph, 40 x 13 caption.
      {blGlyphLeft, -1, 4, Rect(20, 7, 36, 23), Rect(40, 9, 80, 22)},
      {blGlyphLeft, 2, 4, Rect(2, 7, 18, 23), Rect(22, 9, 62, 22)},
      {blGlyphRight, 2, 4, Rect(82, 7, 98, 23), Rect(38, 9, 78, 22)},
      {blGlyphLeft, -1, -1, Rect(14, 7, 30, 23), Rect(44, 9, 84, 22)},
  };
  for (const Case& c : cases) {
    const TButtonGlyphLayout l =
        CalcButtonLayout(Rect(0, 0, 100, 30), Point(16, 16), Point(40, 13), c.layout, c.margin, c.spacing);
    EXPECT_EQ(l.GlyphRect.left, c.glyph.left) << c.layout << " " << c.margin;
    EXPECT_EQ(l.GlyphRect.top, c.glyph.top);
    EXPECT_EQ(l.CaptionRect.left, c.caption.left) << c.layout << " " << c.margin;
    EXPECT_EQ(l.CaptionRect.top, c.caption.top);
  }
}

TEST_F(ButtonsTest, CheckBoxAndPushButtonDrawTheirStateThemedAndClassic) {
  auto* box = Make<TCheckBox>(10, 10, 120, 17, "x");
  auto* push = Make<TButton>(10, 40, 75, 25, "");
  ShowForm();
  auto snapshot = [&](HWND h, int w, int ht) {
    InvalidateRect(h, nullptr, TRUE);
    Application->ProcessMessages();
    std::vector<COLORREF> px;
    for (int y = 0; y < ht; ++y)
      for (int x = 0; x < w; ++x) px.push_back(PixelOf(h, x, y));
    return px;
  };
  std::vector<COLORREF> themedOn;
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    box->SetChecked(false);
    const auto off = snapshot(box->GetHandle(), kCheckBoxSize, 17);
    box->SetChecked(true);
    const auto on = snapshot(box->GetHandle(), kCheckBoxSize, 17);
    EXPECT_NE(off, on) << (themed ? "themed" : "classic");
    if (themed) {
      themedOn = on;
    } else {
      EXPECT_NE(themedOn, on) << "the two paths draw differently";
    }
    const auto up = snapshot(push->GetHandle(), 75, 25);
    SendMessage(push->GetHandle(), BM_SETSTATE, TRUE, 0);
    const auto down = snapshot(push->GetHandle(), 75, 25);
    SendMessage(push->GetHandle(), BM_SETSTATE, FALSE, 0);
    EXPECT_NE(up, down) << (themed ? "themed" : "classic");
  }
  SetThemesEnabled(true);
}

// A themed push button shows the theme's hot look exactly while the pointer is over it, the
// default button its default look otherwise: the pointer over one button, then another,
// then outside every window.
TEST_F(ButtonsTest, APushButtonIsHotWhileThePointerIsOverIt) {
  auto* first = Make<TButton>(10, 10, 75, 25, "");
  auto* second = Make<TButton>(100, 10, 75, 25, "");
  ShowForm();
  SendMessage(first->GetHandle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  Application->ProcessMessages();
  auto face = [&](TButton* b) {
    UpdateWindow(b->GetHandle());
    return PixelOf(b->GetHandle(), 5, 12);
  };
  const COLORREF defaultRest = face(first), rest = face(second);
  const struct {
    const char* where;
    POINT at;
    bool firstHot, secondHot;
  } steps[] = {
      {"over the first", At(first, 20, 10), true, false},
      {"over the second", At(second, 20, 10), false, true},
      {"outside every window", POINT{1000, 760}, false, false},
      {"over the first again", At(first, 30, 12), true, false},
  };
  COLORREF hotFace = CLR_INVALID;
  for (const auto& s : steps) {
    InputMouseMove(s.at);
    Application->ProcessMessages();
    const COLORREF a = face(first), b = face(second);
    if (s.firstHot) {
      EXPECT_NE(a, defaultRest) << s.where;
      if (hotFace == CLR_INVALID) hotFace = a;
      EXPECT_EQ(a, hotFace) << s.where;
    } else {
      EXPECT_EQ(a, defaultRest) << s.where;
    }
    if (s.secondHot) {
      EXPECT_NE(b, rest) << s.where;
      EXPECT_EQ(b, hotFace) << s.where;
    } else {
      EXPECT_EQ(b, rest) << s.where;
    }
  }
}

}  // namespace

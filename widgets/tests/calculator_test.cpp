// The calculator's arithmetic, display and input.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/testing/std_control_test.h"
#include "platform/classes/filer.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/gdi/font_engine.h"
#include "platform/ui/graphics/bitmap.h"
#include "widgets/calculator.h"
#include "widgets/popup_panel.h"
#include "widgets/edit.h"
#include "widgets/registration.h"
#include "widgets/shell_support.h"

using namespace widgets;

namespace {

class CalculatorTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
    calc = new TRzCalculator(form.get());
    calc->SetParent(form.get());
  }
  // Presses buttons by their captions: digits, ".", "+-*/", "=", "C".
  void Press(const char* keys) {
    for (const char* k = keys; *k != '\0'; ++k) {
      switch (*k) {
        case '.': calc->DecimalPoint(); break;
        case '+': calc->Operation(TRzCalculator::opAdd); break;
        case '-': calc->Operation(TRzCalculator::opSubtract); break;
        case '*': calc->Operation(TRzCalculator::opMultiply); break;
        case '/': calc->Operation(TRzCalculator::opDivide); break;
        case '=': calc->Equals(); break;
        case 'C': calc->Clear(); break;
        case 'S': calc->Set(); break;
        default: calc->Digit(*k - '0'); break;
      }
    }
  }
  TRzCalculator* calc = nullptr;
};

TEST_F(CalculatorTest, Sequences) {
  struct Case {
    const char* keys;
    const char* display;
  } cases[] = {
      {"2+3=", "5."},     {"2+3==", "8."},   {"2+3==C", "0."},   {"1/0=", "E"},     {"1/0=5", "E"},
      {"2+3=4*2=", "8."},  // a new number after "=" is the next operand, not the old result
      {"2+3=*2=", "10."},  // an operation right after "=" continues from the result
      {"2+3*", "5."},     {"12.50", "12.50"}, {"1.2.3", "1.23"}, {"9-12=", "-3."},  {"", "0."},
      {"1/.00000000000000001=", "E"},  // a divisor within 1e-16 of zero counts as zero
      {"1/.000000000000001=", "1E15."},
      {"2+1.50S", "3.50"},  // Set shows the result with the decimals typed
      {"2+3SS", "5."},      // Set again hands back the same result
      {"2+3S4", "4."},      // a digit after Set starts a new number
      {"2+1.50S4", "4."},
  };
  for (const Case& c : cases) {
    calc->Clear();
    Press(c.keys);
    EXPECT_EQ(calc->DisplayText(), c.display) << c.keys;
  }
  // Only a number too large for the entry is an overflow.
  calc->Clear();
  Press("1");
  for (int i = 0; i < 400; ++i) Press("0");
  EXPECT_FALSE(calc->InError());
  EXPECT_EQ(calc->DisplayText(), "1E400.");
}

TEST_F(CalculatorTest, KeysButtonsAndSet) {
  ShowForm();
  calc->SetFocus();
  Application->ProcessMessages();
  for (UINT vk : {UINT('7'), UINT(VK_ADD), UINT(VK_NUMPAD5), UINT(VK_RETURN)}) Key(vk);
  EXPECT_EQ(calc->DisplayText(), "12.");
  Key('C');
  const TRect nine = calc->ButtonRect(9);
  ClickAt(calc, nine.left + 3, nine.top + 3);
  EXPECT_EQ(calc->DisplayText(), "9.");
  int sets = 0;
  calc->SetPopupMode(true);
  calc->OnSetBtnClick = [&](TObject*) { ++sets; };
  Key(VK_RETURN);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(calc->GetResult(), 9);
  calc->SetResult(4);
  EXPECT_EQ(calc->DisplayText(), "4.");
  EXPECT_EQ(calc->GetWidth(), calc->GetHeight());  // auto-sized square
  const Integer side = calc->GetWidth();
  calc->SetBounds(calc->GetLeft(), calc->GetTop(), 60, 200);  // the square comes back
  EXPECT_EQ(calc->GetWidth(), side);
  EXPECT_EQ(calc->GetHeight(), side);
  EXPECT_NE(ShellSupportStartup(), 0u);
  EXPECT_EQ(ShellSupportStartup(), ShellIdListFormat());
}

// The calculator keeps its square on every resize: with AutoSize off and against size limits.
TEST_F(CalculatorTest, TheSquareHoldsWithoutAutoSizeAndAgainstLimits) {
  const Integer side = calc->GetWidth();
  struct Case {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"AutoSize off", [&] { calc->SetAutoSize(false); }},
      {"a smaller maximum width", [&] { calc->GetConstraints()->SetMaxWidth(side / 2); }},
      {"a larger minimum height", [&] { calc->GetConstraints()->SetMinHeight(side * 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    calc->SetBounds(0, 0, side + 150, side + 50);
    EXPECT_EQ(calc->GetWidth(), side);
    EXPECT_EQ(calc->GetHeight(), side);
  }
}

// A calculator that reports its steps: the hot and pressed buttons, the change and the Set
// steps.
class TStepsCalculator : public TRzCalculator {
 public:
  using TRzCalculator::TRzCalculator;
  std::string steps;

 protected:
  void SetHotButton(int value) override {
    steps += "hot " + std::to_string(value) + ";";
    TRzCalculator::SetHotButton(value);
  }
  void SetPressedButton(int value) override {
    steps += "pressed " + std::to_string(value) + ";";
    TRzCalculator::SetPressedButton(value);
  }
  void Change() override {
    steps += "change;";
    TRzCalculator::Change();
  }
  void SetBtnClick() override {
    steps += "set;";
    TRzCalculator::SetBtnClick();
  }
};

// A click presses and releases the button under it through the calculator's steps; Enter
// runs the change step, or the Set step in popup mode.
TEST_F(CalculatorTest, ClicksAndEnterRunTheCalculatorsSteps) {
  auto* steps = new TStepsCalculator(form.get());
  steps->SetParent(form.get());
  steps->SetLeft(calc->GetWidth() + 10);
  ShowForm();
  const TRect seven = steps->ButtonRect(7);
  steps->steps.clear();
  ClickAt(steps, seven.left + 5, seven.top + 5);
  const auto press = steps->steps.find("hot 7;pressed 7;");
  EXPECT_NE(press, std::string::npos) << steps->steps;
  EXPECT_GT(steps->steps.find("pressed 18;", press), press) << steps->steps;
  for (bool popup : {false, true}) {
    steps->SetPopupMode(popup);
    steps->SetFocus();
    steps->steps.clear();
    Key(VK_RETURN);
    EXPECT_EQ(steps->steps, popup ? "set;" : "change;");
  }
}

// With themes a button is drawn a pixel larger than its rectangle; pressing, leaving, coming
// back and releasing repaint it as a full repaint would.
TEST_F(CalculatorTest, APressedThemedButtonRepaintsWhole) {
  ShowForm();
  const Integer w = calc->GetWidth(), h = calc->GetHeight();
  auto pixels = [&] {
    UpdateWindow(calc->GetHandle());
    std::vector<COLORREF> all;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) all.push_back(PixelOf(calc, x, y));
    return all;
  };
  auto repainted = [&] {
    calc->Invalidate();
    return pixels();
  };
  // The pixels as the steps left them, then as a full repaint draws them.
  auto same = [&] {
    const std::vector<COLORREF> left = pixels();
    return left == repainted();
  };
  const TRect seven = calc->ButtonRect(7), shown = calc->ButtonRect(TRzCalculator::kNoButton);
  StdControlTest::Press(calc, seven.left + 5, seven.top + 5);
  EXPECT_TRUE(same()) << "pressed";
  InputMouseMove(At(calc, shown.left + 5, shown.top + 5));
  Application->ProcessMessages();
  EXPECT_TRUE(same()) << "off the button";
  InputMouseMove(At(calc, seven.left + 5, seven.top + 5));
  Application->ProcessMessages();
  EXPECT_TRUE(same()) << "back on it";
  Release(calc, seven.left + 5, seven.top + 5);
  EXPECT_TRUE(same()) << "released";
}

// The calculator asks for the arrow keys, so they do not move the focus to the next control.
TEST_F(CalculatorTest, ArrowKeysStayWithTheCalculator) {
  auto* next = new TRzCalculator(form.get());
  next->SetParent(form.get());
  next->SetLeft(calc->GetWidth() + 10);
  ShowForm();
  for (UINT vk : {UINT(VK_DOWN), UINT(VK_RIGHT), UINT(VK_UP), UINT(VK_LEFT)}) {
    calc->SetFocus();
    Application->ProcessMessages();
    Key(vk);
    EXPECT_TRUE(calc->Focused()) << vk;
  }
}

// A held button looks pressed only while the pointer is over it, and a release over it acts
// once; a release elsewhere does nothing.
// A colour set through the calculator's colour set repaints the calculator that shows it;
// indexes outside the eight read clNone and store nothing.
TEST_F(CalculatorTest, AChangedColourRepaintsTheCalculator) {
  using K = TRzCalculatorColors;
  SetThemesEnabled(false);
  ShowForm();
  const TRect shown = calc->ButtonRect(TRzCalculator::kNoButton), seven = calc->ButtonRect(7);
  auto pixels = [&] {
    UpdateWindow(calc->GetHandle());
    return std::pair{PixelOf(calc, shown.left + 3, shown.bottom - 3), PixelOf(calc, seven.left + 3, seven.top + 3)};
  };
  EXPECT_EQ(pixels(), std::pair(ColorToRGB(clWindow), ColorToRGB(clBtnFace)));
  calc->GetCalculatorColors()->SetColor(K::kDisplay, clYellow);
  calc->GetCalculatorColors()->Set<K::kNumberBtns>(clLime);
  EXPECT_EQ(pixels(), std::pair(ColorToRGB(clYellow), ColorToRGB(clLime)));
  for (int index : {-1, K::kCount}) {
    calc->GetCalculatorColors()->SetColor(index, clRed);
    EXPECT_EQ(calc->GetCalculatorColors()->GetColor(index), clNone);
  }
}

// The buttons stay inside the calculator's border, whatever its style: the border is drawn
// whole, as a plain panel with the same border draws it, and no button reaches under it.
TEST_F(CalculatorTest, TheButtonsStayInsideTheBorder) {
  SetThemesEnabled(false);
  auto* plain = new TRzPanel(form.get());
  plain->SetParent(form.get());
  ShowForm();
  for (TFrameStyleEx style : {fsLowered, fsRaised, fsFlat, fsFlatBold, fsStatus}) {
    SCOPED_TRACE(static_cast<int>(style));
    calc->SetBorderOuter(style);
    const Integer w = calc->GetWidth(), h = calc->GetHeight();
    plain->SetBounds(w + 10, 0, w, h);
    plain->SetBorderOuter(style);
    plain->SetColor(calc->GetColor());
    plain->SetFlatColor(calc->GetFlatColor());
    plain->SetFlatColorAdjustment(calc->GetFlatColorAdjustment());
    Application->ProcessMessages();
    calc->Invalidate();
    UpdateWindow(calc->GetHandle());
    UpdateWindow(plain->GetHandle());
    TRect inside{0, 0, w, h};
    calc->AdjustRectForBorders(inside, true);
    for (int i = 0; i <= TRzCalculator::kNoButton; ++i) {
      const TRect r = calc->ButtonRect(i);
      if (r.right == r.left) continue;  // the Set button, shown in popup mode only
      EXPECT_TRUE(r.left >= inside.left && r.top >= inside.top && r.right <= inside.right && r.bottom <= inside.bottom)
          << "button " << i;
    }
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!PtInRect(&inside, POINT{x, y})) differing += PixelOf(calc, x, y) != PixelOf(plain, x, y);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(CalculatorTest, AHeldButtonRisesWhileThePointerIsOffIt) {
  SetThemesEnabled(false);
  ShowForm();
  const TRect seven = calc->ButtonRect(7), shown = calc->ButtonRect(TRzCalculator::kNoButton);
  auto corner = [&] {
    UpdateWindow(calc->GetHandle());
    return PixelOf(calc, seven.left, seven.top);
  };
  const COLORREF raised = corner();
  StdControlTest::Press(calc, seven.left + 5, seven.top + 5);
  const COLORREF pressed = corner();
  EXPECT_NE(pressed, raised);
  struct Case {
    const char* where;
    POINT at;
    COLORREF look;
  } cases[] = {
      {"off the button", {shown.left + 5, shown.top + 5}, raised},
      {"back on it", {seven.left + 6, seven.top + 6}, pressed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    InputMouseMove(At(calc, c.at.x, c.at.y));
    Application->ProcessMessages();
    EXPECT_EQ(corner(), c.look);
  }
  Release(calc, seven.left + 6, seven.top + 6);
  EXPECT_EQ(calc->DisplayText(), "7.");
  EXPECT_EQ(corner(), raised);
  StdControlTest::Press(calc, seven.left + 5, seven.top + 5);
  Release(calc, shown.left + 5, shown.top + 5);
  EXPECT_EQ(calc->DisplayText(), "7.");
}

// A click on a button acts first, then OnClick and OnMouseUp follow once each and see the new
// value; a click on the display still reports the click.
TEST_F(CalculatorTest, AClickActsBeforeItsEvents) {
  std::string log;
  calc->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { log += "up " + calc->DisplayText() + ";"; };
  calc->OnClick = [&](TObject*) { log += "click " + calc->DisplayText() + ";"; };
  ShowForm();
  struct Case {
    int index;
    const char* log;
  } cases[] = {{7, "click 7.;up 7.;"}, {TRzCalculator::kNoButton, "click 7.;up 7.;"}, {3, "click 73.;up 73.;"}};
  for (const Case& c : cases) {
    log.clear();
    const TRect r = calc->ButtonRect(c.index);
    ClickAt(calc, r.left + 3, r.top + 3);
    EXPECT_EQ(log, c.log) << c.index;
  }
}

}  // namespace

namespace {

class CalculatorPopupTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
  }
  // Queues keys that the popup's loop takes while it shows.
  static void Queue(std::initializer_list<UINT> keys) {
    for (UINT vk : keys) {
      InputKey(vk, true);
      InputKey(vk, false);
    }
  }
};

TEST_F(CalculatorPopupTest, TheNumericEditTakesAnAcceptedResultOnly) {
  auto* edit = new TRzNumericEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 100, 21);
  edit->SetCalculatorVisible(true);
  edit->SetIntValue(3);
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  InputKey(VK_F4, true);
  Queue({VK_ADD, '4', VK_RETURN});
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetIntValue(), 7);  // 3 + 4, accepted with Enter
  InputKey(VK_F4, true);
  Queue({'9', VK_ESCAPE});
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetIntValue(), 7);  // dismissed: the value stays
  EXPECT_TRUE(edit->Focused());
}

}  // namespace

namespace {

TEST_F(CalculatorPopupTest, TheDropButtonTakesItsStripAndOpensTheCalculator) {
  auto* edit = new TRzNumericEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 100, 21);
  ShowForm();
  const Integer plain = edit->GetClientWidth();
  edit->SetCalculatorVisible(true);
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetClientWidth(), plain - (GetSystemMetrics(SM_CXVSCROLL) - 1));
  edit->SetReadOnly(true);
  EXPECT_FALSE(edit->DropButtonShown());
  edit->SetReadOnly(false);
  EXPECT_TRUE(edit->DropButtonShown());
  edit->SetIntValue(2);
  const TRect button = edit->DropButtonRect();
  RECT window;
  GetWindowRect(edit->GetHandle(), &window);
  const POINT at{window.left + (button.left + button.right) / 2, window.top + (button.top + button.bottom) / 2};
  InputMouseMove(at);
  InputMouseButton(MouseButton::Left, true, at);
  InputMouseButton(MouseButton::Left, false, at);
  Queue({VK_MULTIPLY, '3', VK_RETURN});
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetIntValue(), 6);
}

}  // namespace

namespace {

class TfrmNumbers : public TForm {
 public:
  using TForm::TForm;
};

// The calculator opens in the edit's own colours, which layouts carry like its other
// properties.
TEST_F(CalculatorPopupTest, TheNumericEditDrawsItsCalculatorInItsColours) {
  const char layout[] = R"(object frmNumbers: TfrmNumbers
  Left = 100
  Top = 100
  Width = 300
  Height = 300
  object ed: TRzNumericEdit
    Left = 10
    Top = 10
    Width = 100
    CalculatorColors.NumberBtns = clLime
    CalculatorColors.Display = clYellow
    CalculatorVisible = True
  end
end
)";
  auto root = std::make_unique<TfrmNumbers>(nullptr);
  TReader(layout, "numbers").ReadRootComponent(root.get());
  auto* edit = dynamic_cast<TRzNumericEdit*>(root->FindComponent("ed"));
  ASSERT_NE(edit, nullptr);
  const AnsiString written = TWriter().WriteRootComponent(root.get());
  EXPECT_NE(written.find("CalculatorColors.NumberBtns = clLime"), AnsiString::npos) << written;
  EXPECT_NE(written.find("CalculatorColors.Display = clYellow"), AnsiString::npos) << written;
  EXPECT_EQ(written.find("CalculatorColors.OperatorBtns"), AnsiString::npos) << "defaults are not written";

  SetThemesEnabled(false);  // themed buttons take the theme's face
  root->Show();
  edit->SetFocus();
  Application->ProcessMessages();
  // Once the calculator shows, read its display and a number button, then dismiss it.
  COLORREF display = CLR_INVALID, number = CLR_INVALID, operation = CLR_INVALID;
  Application->OnIdle = [&](TObject*, bool&) {
    TRzCalculator* calc = nullptr;
    for (Integer i = 0; i < edit->ComponentCount(); ++i)
      if (auto* panel = dynamic_cast<TRzPopupPanel*>(edit->Components(i)); panel != nullptr && panel->ComponentCount() > 0)
        calc = dynamic_cast<TRzCalculator*>(panel->Components(0));
    if (calc == nullptr || display != CLR_INVALID) return;
    UpdateWindow(calc->GetHandle());
    const TRect shown = calc->ButtonRect(TRzCalculator::kNoButton);
    const TRect seven = calc->ButtonRect(7);
    const TRect add = calc->ButtonRect(11);
    display = PixelOf(calc, shown.left + 3, shown.bottom - 3);
    number = PixelOf(calc, seven.left + 3, seven.top + 3);
    operation = PixelOf(calc, add.left + 3, add.top + 3);
    Queue({VK_ESCAPE});
  };
  InputKey(VK_F4, true);
  Application->ProcessMessages();
  Application->OnIdle = nullptr;
  EXPECT_EQ(display, ColorToRGB(clYellow));
  EXPECT_EQ(number, ColorToRGB(clLime));
  EXPECT_EQ(operation, ColorToRGB(clBtnFace));
}

}  // namespace

namespace {

// A numeric edit whose formatting fails once asked to.
class TFailingFormatEdit : public TRzNumericEdit {
 public:
  using TRzNumericEdit::TRzNumericEdit;
  bool Fail = false;
  AnsiString FormatValue(Extended v) override {
    if (Fail) throw std::runtime_error("format fault");
    return TRzNumericEdit::FormatValue(v);
  }
};

// The calculator takes the edit's font name, colour and size but keeps its own faces; a
// fault while it shows is swallowed and the edit's AutoSelect comes back all the same.
TEST_F(CalculatorPopupTest, TheCalculatorTakesTheFontsNameColourAndSizeAndAFaultLeavesTheEditAsItWas) {
  auto* edit = new TFailingFormatEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 100, 21);
  edit->SetCalculatorVisible(true);
  edit->SetIntValue(5);
  edit->SetAutoSelect(true);
  edit->GetFont()->SetName("Serif");
  edit->GetFont()->SetSize(14);
  edit->GetFont()->SetColor(clRed);
  edit->GetFont()->SetStyle(fsBold | fsItalic);
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  std::string seen;
  bool autoSelectWhileShown = true;
  Application->OnIdle = [&](TObject*, bool&) {
    for (Integer i = 0; i < edit->ComponentCount(); ++i)
      if (auto* panel = dynamic_cast<TRzPopupPanel*>(edit->Components(i)); panel != nullptr && seen.empty()) {
        TFont* f = panel->GetFont();
        seen = std::string(f->GetName()) + "/" + std::to_string(f->GetSize()) + "/" +
               std::to_string(f->GetColor() == clRed) + "/" + std::to_string((f->GetStyle() & fsBold) != 0) +
               std::to_string((f->GetStyle() & fsItalic) != 0);
        autoSelectWhileShown = edit->GetAutoSelect();
        edit->Fail = true;  // the accepted result cannot be written
        Queue({VK_ADD, '4', VK_RETURN});
      }
  };
  InputKey(VK_F4, true);
  Application->ProcessMessages();
  Application->OnIdle = nullptr;
  edit->Fail = false;
  EXPECT_EQ(seen, "Serif/14/1/00");
  EXPECT_FALSE(autoSelectWhileShown);
  EXPECT_TRUE(edit->GetAutoSelect());
}

}  // namespace

namespace {

// The calculator opens inside the work area (the screen less the desktop's panels): over a
// dock that leaves it no room below the edit, it opens above the edit instead.
TEST_F(CalculatorPopupTest, TheCalculatorOpensAboveTheEditWhenADockLeavesNoRoomBelow) {
  form->SetTop(400);  // room for the calculator above the edit
  auto* edit = new TRzNumericEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 100, 21);
  edit->SetCalculatorVisible(true);
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  RECT box{};
  GetWindowRect(edit->GetHandle(), &box);
  struct Case {
    LONG roomBelow;  // between the edit and the work area's bottom
    bool above;
  };
  for (const Case c : {Case{400, false}, Case{40, true}}) {
    SCOPED_TRACE(c.roomBelow);
    SetWorkArea(RECT{0, 0, 1024, box.bottom + c.roomBelow});
    RECT shown{};
    Application->OnIdle = [&](TObject*, bool&) {
      if (shown.right != 0) return;
      EnumWindows([&](HWND h) {
        if (h != form->GetHandle() && IsWindowVisible(h)) GetWindowRect(h, &shown);
        return TRUE;
      });
      if (shown.right != 0) Queue({VK_ESCAPE});
    };
    InputKey(VK_F4, true);
    Application->ProcessMessages();
    Application->OnIdle = nullptr;
    ASSERT_NE(shown.right, 0) << "the calculator showed";
    if (c.above) {
      EXPECT_EQ(shown.bottom, box.top);
    } else {
      EXPECT_EQ(shown.top, box.bottom);
    }
  }
  SetWorkArea(RECT{});
}

}  // namespace

namespace {

// The popup that carries the numeric edit's calculator is as large as the calculator and
// its own borders together, so every button shows whole; it drops with its right edge at
// the edit's right edge.
TEST_F(CalculatorPopupTest, TheWholeCalculatorShowsInsideItsPopupAtTheEditsRightEdge) {
  auto* edit = new TRzNumericEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 100, 21);
  edit->SetCalculatorVisible(true);
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  RECT popup{}, calcBox{}, popupClient{};
  Application->OnIdle = [&](TObject*, bool&) {
    if (popup.right != 0) return;
    TRzCalculator* calc = nullptr;
    for (Integer i = 0; i < edit->ComponentCount(); ++i)
      if (auto* panel = dynamic_cast<TRzPopupPanel*>(edit->Components(i)); panel != nullptr && panel->ComponentCount() > 0)
        calc = dynamic_cast<TRzCalculator*>(panel->Components(0));
    if (calc == nullptr || calc->GetParent() == nullptr || !calc->HandleAllocated()) return;
    auto* shown = calc->GetParent();
    GetWindowRect(shown->GetHandle(), &popup);
    GetWindowRect(calc->GetHandle(), &calcBox);
    const TRect client = shown->GetClientRect();
    const POINT tl = shown->ClientToScreen(Point(client.left, client.top));
    popupClient = RECT{tl.x, tl.y, tl.x + client.right - client.left, tl.y + client.bottom - client.top};
    Queue({VK_ESCAPE});
  };
  InputKey(VK_F4, true);
  Application->ProcessMessages();
  Application->OnIdle = nullptr;
  ASSERT_NE(popup.right, 0) << "the calculator showed";
  EXPECT_GE(calcBox.left, popupClient.left);
  EXPECT_GE(calcBox.top, popupClient.top);
  EXPECT_LE(calcBox.right, popupClient.right);
  EXPECT_LE(calcBox.bottom, popupClient.bottom);
  RECT box{};
  GetWindowRect(edit->GetHandle(), &box);
  EXPECT_EQ(popup.right, box.right);
  EXPECT_EQ(popup.top, box.bottom);
}

}  // namespace

namespace {

// Draws the fixed test font and keeps every run of text drawn, as the characters it was
// given.
class RecordingFontEngine : public FontEngine {
 public:
  explicit RecordingFontEngine(std::vector<std::u16string>* runs) : runs_(runs) {}
  std::shared_ptr<const FontFace> Realize(const LOGFONTW& lf) override {
    return std::make_shared<Face>(fixed_.Realize(lf), runs_);
  }

 private:
  class Face : public FontFace {
   public:
    Face(std::shared_ptr<const FontFace> inner, std::vector<std::u16string>* runs) : inner_(std::move(inner)), runs_(runs) {}
    const FontMetrics& Metrics() const override { return inner_->Metrics(); }
    int Advance(char16_t c) const override { return inner_->Advance(c); }
    void Draw(Surface& target, int x, int y, std::u16string_view text, const int* advances, COLORREF color,
              const Region& clip) const override {
      runs_->emplace_back(text);
      inner_->Draw(target, x, y, text, advances, color, clip);
    }
    std::u16string FamilyName() const override { return inner_->FamilyName(); }

   private:
    std::shared_ptr<const FontFace> inner_;
    std::vector<std::u16string>* runs_;
  };
  FixedFontEngine fixed_;
  std::vector<std::u16string>* runs_;
};

// The divide button shows the division sign as one whole character, whatever the theme.
TEST_F(CalculatorTest, TheDivideButtonShowsTheDivisionSign) {
  std::vector<std::u16string> runs;
  auto previous = InstallFontEngine(std::make_unique<RecordingFontEngine>(&runs));
  calc->SetFont(calc->GetFont());  // realizes its font again through the recorder
  for (bool themes : {true, false}) {
    SCOPED_TRACE(themes);
    SetThemesEnabled(themes);
    runs.clear();
    ShowForm();
    calc->Invalidate();
    UpdateWindow(calc->GetHandle());
    EXPECT_NE(std::find(runs.begin(), runs.end(), u"\u00F7"), runs.end());
    for (const std::u16string& run : runs) EXPECT_EQ(run.find(u'\uFFFD'), std::u16string::npos);
  }
  InstallFontEngine(std::move(previous));
}

// The popup window carries the panel's hint, and belongs to the panel while it shows.
TEST_F(CalculatorPopupTest, ThePopupTakesThePanelsHint) {
  auto* panel = new TRzPopupPanel(form.get());
  panel->SetParent(form.get());
  panel->SetHint("Pick a value");
  panel->SetShowHint(true);
  auto* calc = new TRzCalculator(form.get());
  calc->SetParent(panel);
  ShowForm();
  std::string seen;
  calc->OnKeyDown = [&](TObject*, Word&, TShiftState) {
    TWinControl* shown = calc->GetParent();
    seen = std::string(shown->GetHint().c_str()) + (shown->GetShowHint() ? " shown" : " hidden") +
           (shown->GetOwner() == panel ? " owned" : " loose");
  };
  Queue({UINT('1'), UINT(VK_ESCAPE)});
  EXPECT_FALSE(panel->Popup(form.get()));
  EXPECT_EQ(seen, "Pick a value shown owned");
  EXPECT_EQ(calc->GetParent(), panel);
}

}  // namespace

namespace {

// A panel of the kind make gives, named "x" on a form of its own and set up by change, as a
// layout written from that form and read back into another (back) gives it; written: the layout.
TRzCustomPanel* ThroughLayout(const std::function<TRzCustomPanel*(TComponent*)>& make,
                              const std::function<void(TRzCustomPanel*)>& change, std::unique_ptr<TfrmNumbers>& back,
                              AnsiString& written) {
  if (ClassInfoOfType(typeid(TfrmNumbers)) == nullptr) RegisterClass<TfrmNumbers>("TfrmNumbers");
  auto root = std::make_unique<TfrmNumbers>(nullptr);
  root->SetName("frmNumbers");
  TRzCustomPanel* made = make(root.get());
  made->SetName("x");
  made->SetParent(root.get());
  change(made);
  written = TWriter().WriteRootComponent(root.get());
  back = std::make_unique<TfrmNumbers>(nullptr);
  TReader(written, "x").ReadRootComponent(back.get());
  return dynamic_cast<TRzCustomPanel*>(back->FindComponent("x"));
}

// A calculator keeps every outer border style through a layout written and read back, the
// style it is made with included; so does a popup panel.
TEST_F(CalculatorPopupTest, EveryOuterBorderComesBackFromALayout) {
  const auto calculator = [](TComponent* o) -> TRzCustomPanel* { return new TRzCalculator(o); };
  const auto popup = [](TComponent* o) -> TRzCustomPanel* { return new TRzPopupPanel(o); };
  for (const auto& [make, style] : std::vector<std::pair<std::function<TRzCustomPanel*(TComponent*)>, TFrameStyleEx>>{
           {calculator, fsLowered}, {calculator, fsStatus}, {calculator, fsRaised}, {calculator, fsNone},
           {popup, fsPopup}, {popup, fsRaised}, {popup, fsLowered}, {popup, fsNone}}) {
    SCOPED_TRACE(static_cast<int>(style));
    std::unique_ptr<TfrmNumbers> back;
    AnsiString written;
    TRzCustomPanel* read = ThroughLayout(make, [&](TRzCustomPanel* p) { p->SetBorderOuter(style); }, back, written);
    ASSERT_NE(read, nullptr) << written;
    EXPECT_EQ(read->GetBorderOuter(), style) << written;
  }
}

// A calculator or popup panel whose settings are changed away from the values it is made with
// keeps them through a layout written and read back, and one left as made comes back as made.
TEST_F(CalculatorPopupTest, SettingsChangedFromTheCreationValuesComeBackFromALayout) {
  struct Case {
    const char* what;
    std::function<TRzCustomPanel*(TComponent*)> make;
    std::function<void(TRzCustomPanel*)> change;
    std::function<Integer(TRzCustomPanel*)> get;
  } cases[] = {
      {"calculator Color", [](TComponent* o) { return new TRzCalculator(o); },
       [](TRzCustomPanel* p) { p->SetColor(clBtnFace); }, [](TRzCustomPanel* p) { return Integer(p->GetColor()); }},
      {"calculator FlatColorAdjustment", [](TComponent* o) { return new TRzCalculator(o); },
       [](TRzCustomPanel* p) { p->SetFlatColorAdjustment(30); },
       [](TRzCustomPanel* p) { return p->GetFlatColorAdjustment(); }},
      {"calculator AutoSize", [](TComponent* o) { return new TRzCalculator(o); },
       [](TRzCustomPanel* p) { p->SetAutoSize(false); }, [](TRzCustomPanel* p) { return Integer(p->GetAutoSize()); }},
      {"calculator TabStop", [](TComponent* o) { return new TRzCalculator(o); },
       [](TRzCustomPanel* p) { p->SetTabStop(false); }, [](TRzCustomPanel* p) { return Integer(p->GetTabStop()); }},
      {"popup panel Alignment", [](TComponent* o) { return new TRzPopupPanel(o); },
       [](TRzCustomPanel* p) { p->SetAlignment(taCenter); }, [](TRzCustomPanel* p) { return Integer(p->GetAlignment()); }},
      {"popup panel AutoSize", [](TComponent* o) { return new TRzPopupPanel(o); },
       [](TRzCustomPanel* p) { p->SetAutoSize(false); }, [](TRzCustomPanel* p) { return Integer(p->GetAutoSize()); }},
      {"popup panel BorderWidth", [](TComponent* o) { return new TRzPopupPanel(o); },
       [](TRzCustomPanel* p) { p->SetBorderWidth(0); }, [](TRzCustomPanel* p) { return p->GetBorderWidth(); }},
      {"popup panel FlatColorAdjustment", [](TComponent* o) { return new TRzPopupPanel(o); },
       [](TRzCustomPanel* p) { p->SetFlatColorAdjustment(30); },
       [](TRzCustomPanel* p) { return p->GetFlatColorAdjustment(); }},
  };
  for (const Case& c : cases) {
    for (bool changed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (changed ? " changed" : " as made"));
      Integer want = 0;
      std::unique_ptr<TfrmNumbers> back;
      AnsiString written;
      TRzCustomPanel* read = ThroughLayout(
          c.make,
          [&](TRzCustomPanel* made) {
            if (changed) c.change(made);
            want = c.get(made);
          },
          back, written);
      ASSERT_NE(read, nullptr) << written;
      EXPECT_EQ(c.get(read), want) << written;
    }
  }
}

}  // namespace

namespace {

// A popup panel carrying a calculator, dropped from an edit on the form; the test's steps run
// from the popup's loop while it shows.
class PopupLoopTest : public CalculatorPopupTest {
 protected:
  void SetUp() override {
    CalculatorPopupTest::SetUp();
    edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(100, 50, 120, 21);
    panel = new TRzPopupPanel(form.get());
    panel->SetParent(form.get());
    calc = new TRzCalculator(form.get());
    calc->SetParent(panel);
    calc->SetPopupMode(true);
    calc->OnSetBtnClick = [this](TObject*) { panel->Close(); };
    ShowForm();
    edit->SetFocus();
    Application->ProcessMessages();
  }
  // Shows the popup and runs whileShown once from its loop. A popup still showing once the
  // loop has nothing more to do is ended by otherwise: accepted (Close) or dismissed.
  enum Otherwise { kAccept, kDismiss };
  bool Run(const std::function<void()>& whileShown, Otherwise otherwise = kAccept) {
    bool ran = false;
    int idle = 0;
    Application->OnIdle = [&](TObject*, bool& done) {
      if (calc->GetParent() == panel) return;
      if (!ran) {
        ran = true;
        whileShown();
        done = false;
      } else if (++idle < 3) {
        done = false;  // idle again once the queue is drained
      } else if (otherwise == kAccept) {
        panel->Close();
      } else {
        SendMessage(calc->GetParent()->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    };
    const bool accepted = panel->Popup(edit);
    Application->OnIdle = nullptr;
    return accepted;
  }
  TEdit* edit = nullptr;
  TRzPopupPanel* panel = nullptr;
  TRzCalculator* calc = nullptr;
};

// The application losing the activation dismisses the popup, and the focus is not taken back,
// which would activate the application again.
TEST_F(PopupLoopTest, LosingTheActivationDismissesThePopup) {
  EXPECT_FALSE(Run([] { SetActiveWindow(nullptr); }));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(calc->GetParent(), panel);
}

// A focus loss waiting in the queue ends the popup at once, whichever window it is for.
TEST_F(PopupLoopTest, AQueuedFocusLossEndsThePopup) {
  for (bool toPopup : {true, false}) {
    SCOPED_TRACE(toPopup ? "for the popup" : "for the edit");
    int idleAfter = 0;
    bool posted = false;
    Application->OnIdle = [&](TObject*, bool& done) {
      if (calc->GetParent() == panel) return;
      if (posted) {
        // Still showing once the queue is drained: the focus loss did not end it.
        ++idleAfter;
        SendMessage(calc->GetParent()->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
      }
      posted = true;
      PostMessage(toPopup ? calc->GetParent()->GetHandle() : edit->GetHandle(), WM_KILLFOCUS, 0, 0);
      done = false;
    };
    EXPECT_FALSE(panel->Popup(edit));
    Application->OnIdle = nullptr;
    EXPECT_TRUE(posted);
    EXPECT_EQ(idleAfter, 0);
    EXPECT_EQ(calc->GetParent(), panel);
  }
}

// Escape in any key message dismisses the popup; the key target still sees it.
TEST_F(PopupLoopTest, EscapeInAnyKeyMessageDismissesThePopup) {
  std::string seen;
  calc->OnKeyDown = [&](TObject*, Word& key, TShiftState) { seen += "down " + std::to_string(key) + ";"; };
  calc->OnKeyUp = [&](TObject*, Word& key, TShiftState) { seen += "up " + std::to_string(key) + ";"; };
  struct Case {
    UINT msg;
    const char* seen;
  } cases[] = {{WM_KEYDOWN, "down 27;"}, {WM_KEYUP, "up 27;"}, {WM_SYSKEYDOWN, "down 27;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    seen.clear();
    EXPECT_FALSE(Run([&] { PostMessage(calc->GetParent()->GetHandle(), c.msg, VK_ESCAPE, 0); }));
    EXPECT_EQ(seen, c.seen);
  }
}

// Escape ends the popup and the program drops it down again at once, while the release of
// that Escape still waits in the queue or the key is still held: neither the release nor the
// key's repeats end the new popup; an Escape pressed in it does.
TEST_F(PopupLoopTest, AnEscapePressedBeforeThePopupShowsAgainDoesNotEndIt) {
  const auto escape = [] {
    InputKey(VK_ESCAPE, true);
    InputKey(VK_ESCAPE, false);
  };
  struct Case {
    const char* what;
    std::function<void()> first, whileShownAgain;
  } cases[] = {
      {"released before", escape, [] {}},
      {"held", [] { InputKey(VK_ESCAPE, true); },
       [] {
         InputKey(VK_ESCAPE, true, 0, true);
         InputKey(VK_ESCAPE, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Run(c.first));
    EXPECT_TRUE(Run(c.whileShownAgain));
    EXPECT_FALSE(Run(escape));
  }
}

// While the popup shows, the keyboard focus is on the panel's window and the popup belongs to
// the panel's form; afterwards the focus is back on the control that had it. Destroying the
// panel's window accepts the popup.
TEST_F(PopupLoopTest, TheFocusRestsOnThePanelAndDestroyingItsWindowAccepts) {
  HWND focus = nullptr, owner = nullptr;
  // Every popup shows the panel in a window made afresh for it.
  panel->HandleNeeded();
  const HWND before = panel->GetHandle();
  HWND during = nullptr;
  EXPECT_TRUE(Run([&] { during = panel->GetHandle(); }));
  EXPECT_NE(during, before);
  EXPECT_TRUE(Run([&] {
    focus = GetFocus();
    owner = GetWindow(calc->GetParent()->GetHandle(), GW_OWNER);
  }));
  ASSERT_TRUE(panel->HandleAllocated());
  EXPECT_EQ(focus, panel->GetHandle());
  EXPECT_EQ(owner, form->GetHandle());
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(Run([&] { DestroyWindow(panel->GetHandle()); }, kDismiss));
}

// With themes the popup draws the disabled edit frame on its client area, inside the
// borders, and keeps its colour around it.
TEST_F(PopupLoopTest, TheThemedPopupDrawsItsFrameOnTheClientArea) {
  COLORREF corner = CLR_INVALID, frame = CLR_INVALID;
  TRect client{};
  Run([&] {
    TWinControl* popup = calc->GetParent();
    UpdateWindow(popup->GetHandle());
    client = popup->GetClientRect();
    corner = PixelOf(popup->GetHandle(), 0, 0);
    frame = PixelOf(popup->GetHandle(), client.left, client.top + 5);
  });
  auto want = std::make_unique<TBitmap>();
  want->SetSize(client.right, client.bottom);
  ThemeServices()->DrawElement(want->GetCanvas()->GetHandle(), ThemeServices()->GetElementDetails(teEditTextDisabled),
                               client);
  EXPECT_GT(client.left, 0);
  EXPECT_EQ(corner, ColorToRGB(panel->GetColor()));
  EXPECT_EQ(frame, static_cast<COLORREF>(want->GetCanvas()->GetPixel(client.left, client.top + 5)));
}

}  // namespace

namespace {

// The popup window opens below the control unless offsets are given; these place it that
// far from the control's top-left corner, whatever the alignment.
TEST_F(PopupLoopTest, ExplicitOffsetsPlaceThePopupFromTheControlsCorner) {
  RECT box{};
  GetWindowRect(edit->GetHandle(), &box);
  const Integer w = panel->GetWidth();
  struct Case {
    Integer x, y;
    POINT at;
  } cases[] = {
      {-1, -1, {box.right - w, box.bottom}},
      {10, 30, {box.left + 10, box.top + 30}},
      {0, -1, {box.left, box.top - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    TRzPopup popup(panel, panel);
    RECT shown{};
    Application->OnIdle = [&](TObject*, bool&) {
      if (shown.right != 0) return;
      GetWindowRect(popup.GetHandle(), &shown);
      popup.SetOpen(false);
      PostMessage(popup.GetHandle(), CM_RZPOPUPCLOSE, 0, 0);
    };
    EXPECT_TRUE(popup.Popup(edit, taRightJustify, c.x, c.y));
    Application->OnIdle = nullptr;
    EXPECT_EQ(shown.left, c.at.x);
    EXPECT_EQ(shown.top, c.at.y);
  }
}

}  // namespace

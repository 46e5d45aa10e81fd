// The calculator driven by typed characters and key clicks on the fake backend: sequences,
// percentages, errors, digit limits, the equal key's caption and the drop-down's close-up.
#include "grid/editors/calculator.h"

#include "grid/editors/edit_button_control.h"
#include "grid/editors/editors_registration.h"
#include "platform/classes/filer.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/testing/std_control_test.h"

namespace {

class CalculatorTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridEditorsClasses();
    calc = new TCalculatorEh(form.get());
    calc->SetParent(form.get());
    calc->SetLeft(5);
    calc->SetTop(5);
    ShowForm();
    calc->SetFocus();
    Application->ProcessMessages();
  }
  // Types keys; "C" clears first so every row starts fresh.
  std::string Type(const std::u16string& keys) {
    InputText(u"c" + keys);
    Application->ProcessMessages();
    return calc->DisplayText();
  }
  TCalculatorEh* calc = nullptr;  // owned by the form
};

TEST_F(CalculatorTest, SequencesComputeLeftToRight) {
  struct Case {
    std::u16string keys;
    const char* display;
  };
  const Case cases[] = {
      {u"7+8=", "15"},
      {u"7+8=*2=", "30"},
      {u"200+10%", "220"},
      {u"200*10%", "20"},
      {u"1/0=", "Error"},
      {u"1/0=5", "Error"},
      {u"1/0=5c", "0"},
      {u"1234567890123456", "123456789012345"},
      {u"1/3=", "0.333333333333333"},
      {u"3r", "0.333333333333333"},
      {u"9s", "3"},
      {u"9is", "Error"},
      {u"12\b", "1"},
      {u"5i\b", "0"},
      {u"1..5", "1.5"},
      {u",5", "0.5"},
      {u"0-5=", "-5"},
      {u"5+3i=", "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Type(c.keys), c.display) << std::string(c.keys.begin(), c.keys.end());
  // A negative number takes 15 digits after its minus sign.
  Type(u"5i");
  InputText(u"12345678901234567");
  Application->ProcessMessages();
  EXPECT_EQ(calc->DisplayText(), "-512345678901234");
}

TEST_F(CalculatorTest, TheEqualKeyReadsEqualsWhileAnOperandIsTyped) {
  struct Case {
    std::u16string keys;
    const char* caption;
  };
  const Case cases[] = {{u"5+", "Ok"}, {u"5+3", "="}, {u"0+5", "="}, {u"0-5", "="}, {u"5+3=", "Ok"}, {u"5", "Ok"}};
  for (const Case& c : cases) {
    Type(c.keys);
    EXPECT_EQ(calc->Key("spEqual")->GetCaption(), c.caption) << std::string(c.keys.begin(), c.keys.end());
  }
}

TEST_F(CalculatorTest, KeysClickedWithTheMouseTypeTheirCharacters) {
  Type(u"");
  for (const char* key : {"SpeedButton1", "SpeedButton13", "SpeedButton12", "spEqual"}) {
    TSpeedButtonEh* b = calc->Key(key);
    ASSERT_NE(b, nullptr) << key;
    ClickAt(b, 5, 5);
  }
  EXPECT_EQ(calc->DisplayText(), "15");
  Key(VK_DELETE);
  EXPECT_EQ(calc->DisplayText(), "0");
}

// A single border frames the window around the same client area: a plain border without
// the three-dimensional look, a client edge with it.
TEST_F(CalculatorTest, ASingleBorderFramesTheSameClientArea) {
  const Integer clientWidth = calc->GetClientWidth(), clientHeight = calc->GetClientHeight();
  struct Case {
    bool ctl3D;
    DWORD style, exStyle;
    Integer frame;
  };
  const Case cases[] = {{false, WS_BORDER, 0, 2 * GetSystemMetrics(SM_CYBORDER)},
                        {true, 0, WS_EX_CLIENTEDGE, 2 * GetSystemMetrics(SM_CYEDGE)}};
  for (const Case& c : cases) {
    calc->SetCtl3D(c.ctl3D);
    calc->SetBorderStyle(bsSingle);
    Application->ProcessMessages();
    const HWND h = calc->GetHandle();
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_BORDER, c.style) << c.ctl3D;
    EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, c.exStyle) << c.ctl3D;
    EXPECT_EQ(calc->GetWidth(), clientWidth + c.frame) << c.ctl3D;
    EXPECT_EQ(calc->GetClientWidth(), clientWidth) << c.ctl3D;
    EXPECT_EQ(calc->GetClientHeight(), clientHeight) << c.ctl3D;
    calc->SetBorderStyle(bsNone);
    EXPECT_EQ(GetWindowLong(calc->GetHandle(), GWL_STYLE) & WS_BORDER, 0u);
    EXPECT_EQ(calc->GetWidth(), clientWidth);
  }
}

class Owner : public TComponent, public IDropDownOwnerEh {
 public:
  using TComponent::TComponent;
  void CloseUp(bool accept) override { closes.push_back(accept); }
  std::vector<bool> closes;
};

TEST_F(CalculatorTest, ThePopupComputesOnFirstEnterAndAcceptsOnTheSecond) {
  Owner owner(nullptr);
  auto* popup = new TPopupCalculatorEh(&owner);  // owned by owner
  popup->SetValue(Variant(12.0));
  popup->HandleKeyChar('+');
  popup->HandleKeyChar('3');
  popup->HandleKeyChar(13);
  EXPECT_EQ(popup->DisplayText(), "15");
  EXPECT_TRUE(owner.closes.empty());
  popup->HandleKeyChar(13);
  EXPECT_EQ(owner.closes, std::vector<bool>{true});
  EXPECT_EQ(popup->GetValue().AsDouble(), 15.0);
  // 0 - 5 Enter computes -5 before closing.
  popup->SetValue(Variant(0.0));
  for (char k : {'-', '5'}) popup->HandleKeyChar(k);
  popup->HandleKeyChar(13);
  EXPECT_EQ(popup->GetValue().AsDouble(), -5.0);
  popup->HandleKeyChar('/');
  popup->HandleKeyChar('0');
  popup->HandleKeyChar('=');
  EXPECT_EQ(popup->GetValue().VarType(), varError);
}

TEST_F(CalculatorTest, ThePopupHasARaisedFrameOutsideTheLayoutsClientArea) {
  Owner owner(nullptr);
  auto* popup = new TPopupCalculatorEh(&owner);  // owned by owner
  ASSERT_EQ(popup->BorderWidth(), 2);
  popup->HandleNeeded();
  SetWindowPos(popup->GetHandle(), HWND_TOPMOST, 300, 300, popup->GetWidth(), popup->GetHeight(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Application->ProcessMessages();
  EXPECT_EQ(popup->GetClientWidth(), calc->GetClientWidth());
  EXPECT_EQ(popup->GetClientHeight(), calc->GetClientHeight());
  EXPECT_EQ(popup->GetWidth(), calc->GetWidth() + 4);
  HDC dc = GetWindowDC(popup->GetHandle());
  EXPECT_EQ(GetPixel(dc, 0, 5), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(GetPixel(dc, 1, 5), ColorToRGB(clBtnHighlight));  // the raised edge's light side
  EXPECT_EQ(GetPixel(dc, popup->GetWidth() - 2, 5), ColorToRGB(clBtnShadow));
  ReleaseDC(popup->GetHandle(), dc);
  // The keys are client children: the first sits where the layout puts it.
  EXPECT_EQ(popup->Key("SpeedButton1")->GetLeft(), calc->Key("SpeedButton1")->GetLeft());
}

// A resolution is taken when it is 0 or above 35; while a layout is read, only over one
// already set, so a calculator told to ignore the resolution keeps ignoring the stored one.
TEST_F(CalculatorTest, AResolutionIsReadOnlyOverOneAlreadySet) {
  struct Case {
    Integer before, value;
    bool loading;
    Integer after;
  };
  const Case cases[] = {{96, 120, false, 120}, {96, 35, false, 96}, {96, 0, false, 0}, {0, 120, false, 120},
                        {96, 120, true, 120},  {0, 120, true, 0},   {96, 20, true, 96}};
  for (const Case& c : cases) {
    calc->SetPixelsPerInch(c.before);
    if (c.loading) {
      const AnsiString layout = "object CalculatorEh: TCalculatorEh\n  PixelsPerInch = " + IntToStr(c.value) + "\nend\n";
      TReader(layout, "calculator").ReadRootComponent(calc);
    } else {
      calc->SetPixelsPerInch(c.value);
    }
    EXPECT_EQ(calc->GetPixelsPerInch(), c.after) << c.before << " " << c.value << " " << c.loading;
  }
}

// The drop-down can paint itself into another canvas, takes no tab stop and starts flat
// with the three-dimensional look of its own.
TEST_F(CalculatorTest, ThePopupIsReplicatableFlatAndOutOfTheTabOrder) {
  Owner owner(nullptr);
  auto* popup = new TPopupCalculatorEh(&owner);  // owned by owner
  EXPECT_TRUE(popup->GetControlStyle() & csReplicatable);
  EXPECT_FALSE(popup->GetTabStop());
  EXPECT_TRUE(popup->GetCtl3D());
  EXPECT_FALSE(popup->GetParentCtl3D());
  EXPECT_TRUE(popup->GetFlat());
  for (const char* key : {"SpeedButton1", "SpeedButton24", "spEqual"}) EXPECT_TRUE(popup->Key(key)->GetFlat()) << key;
}

// A layout read into the calculator at another resolution than the screen's has its font
// scaled by screen / stored, once; the keys then follow the height of "0" in that font
// against the layout's text height. One stored at the screen's resolution keeps its font.
TEST_F(CalculatorTest, AFontStoredAtAnotherResolutionIsScaledToTheScreen) {
  ASSERT_EQ(Screen->GetPixelsPerInch(), 96);
  const struct {
    Integer stored, height;
  } cases[] = {{120, MulDiv(-11, 96, 120)}, {96, -11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto* read = new TCalculatorEh(form.get());  // owned by the form
    TSpeedButtonEh* seven = read->Key("SpeedButton1");
    const TRect before = seven->GetBoundsRect();
    const Integer width = read->GetClientWidth();
    const std::string layout = "object CalculatorEh: TCalculatorEh\n  Font.Height = -11\n  PixelsPerInch = " +
                               std::to_string(c.stored) + "\n  TextHeight = 13\nend\n";
    TReader(AnsiString(layout), "calculator").ReadRootComponent(read);
    EXPECT_EQ(read->GetFont()->GetHeight(), c.height);
    EXPECT_EQ(read->GetPixelsPerInch(), c.stored);
    EXPECT_EQ(read->ScalingFlags(), 0);
    const Integer current = read->TextHeight;
    EXPECT_EQ(seven->GetLeft(), MulDiv(before.left, current, 13));
    EXPECT_EQ(read->GetClientWidth(), MulDiv(width, current, 13));
    read->ScaleToFont();  // scaled already
    EXPECT_EQ(read->GetFont()->GetHeight(), c.height);
  }
}

// A calculator stored inside another component's layout keeps the text height and the
// resolution its own layout gave it: those describe the layout it was made from, not the
// one it is placed in.
TEST_F(CalculatorTest, ALayoutHoldingTheCalculatorLeavesItsTextHeightAndResolution) {
  TForm host(nullptr);
  const AnsiString layout =
      "object Host: TForm\n  object Calc1: TCalculatorEh\n    TextHeight = 5\n    PixelsPerInch = 120\n  end\nend\n";
  TReader(layout, "host").ReadRootComponent(&host);
  auto* read = dynamic_cast<TCalculatorEh*>(host.FindComponent("Calc1"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->TextHeight, calc->TextHeight);
  EXPECT_EQ(read->GetPixelsPerInch(), calc->GetPixelsPerInch());
}

TEST_F(CalculatorTest, ALayoutMadeForAnotherTextHeightIsScaledToTheFont) {
  const Integer width = calc->GetClientWidth(), height = calc->GetClientHeight();
  TSpeedButtonEh* seven = calc->Key("SpeedButton1");
  const TRect before = seven->GetBoundsRect();
  const Integer current = calc->TextHeight;
  calc->ScaleToFont();  // already fitted: nothing changes
  EXPECT_EQ(calc->GetClientWidth(), width);
  // As if the layout had been made with a font half as high.
  calc->TextHeight = current / 2;
  calc->ScaleToFont();
  EXPECT_EQ(calc->TextHeight, current);
  EXPECT_EQ(calc->GetClientWidth(), MulDiv(width, current, current / 2));
  EXPECT_EQ(calc->GetClientHeight(), MulDiv(height, current, current / 2));
  EXPECT_EQ(seven->GetLeft(), MulDiv(before.left, current, current / 2));
  EXPECT_EQ(seven->GetWidth(), MulDiv(before.right, current, current / 2) - seven->GetLeft());
}

}  // namespace

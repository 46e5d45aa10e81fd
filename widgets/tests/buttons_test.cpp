// Push buttons, bit buttons, control and rapid-fire buttons, check boxes, the dialog button
// bar and labels, driven by real input on a shown form.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/themes.h"
#include "platform/classes/class_registry.h"
#include "widgets/bit_button.h"
#include "widgets/check_box.h"
#include "widgets/color_routines.h"
#include "widgets/dialog_buttons.h"
#include "widgets/glyph_routines.h"
#include "widgets/label.h"
#include "widgets/panel.h"
#include "widgets/rapid_fire_button.h"
#include "widgets/registration.h"

using namespace widgets;

namespace {

class ButtonsTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
  }
  template <class T>
  T* Make(int x, int y, int w, int h, TWinControl* parent = nullptr) {
    auto* c = new T(form.get());
    c->SetParent(parent != nullptr ? parent : form.get());
    c->SetBounds(x, y, w, h);
    return c;
  }
  void Move(TControl* c, int x, int y) {
    InputMouseMove(At(c, x, y));
    Application->ProcessMessages();
  }
};

TEST_F(ButtonsTest, PressCycleClicksOnlyOnReleaseInside) {
  auto* b = Make<TRzButton>(10, 10, 75, 25);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  Press(b, 10, 10);
  EXPECT_TRUE(b->PressedLook());
  Move(b, 200, 10);
  EXPECT_FALSE(b->PressedLook());  // the face rises outside
  Move(b, 20, 10);
  EXPECT_TRUE(b->PressedLook());
  Release(b, 20, 10);
  EXPECT_EQ(clicks, 1);
  Press(b, 10, 10);
  Release(b, 200, 10);
  EXPECT_EQ(clicks, 1);
  ClickAt(b, 10, 10, MouseButton::Right);
  EXPECT_EQ(clicks, 1);
  b->SetEnabled(false);
  Press(b, 10, 10);
  EXPECT_FALSE(b->PressedLook());
  Release(b, 10, 10);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonsTest, EnterEscapeAndModalResult) {
  auto* edit = Make<TEdit>(10, 10, 100, 21);
  auto* ok = Make<TRzButton>(10, 40, 75, 25);
  auto* cancel = Make<TRzButton>(100, 40, 75, 25);
  ok->SetDefault(true);
  ok->SetModalResult(mrNone);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  int okClicks = 0, cancelClicks = 0;
  ok->OnClick = [&](TObject*) { ++okClicks; };
  cancel->OnClick = [&](TObject*) { ++cancelClicks; };
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  Key(VK_RETURN);
  EXPECT_EQ(okClicks, 1);  // the default answers Enter while an edit has the focus
  Key(VK_RETURN, MOD_CONTROL_KEY);
  EXPECT_EQ(okClicks, 1);
  Key(VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_EQ(form->GetModalResult(), mrCancel);
  form->SetModalResult(mrOk);
  ClickAt(ok, 5, 5);
  EXPECT_EQ(form->GetModalResult(), mrNone);  // a click hands over 0 too
  cancel->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(ok->EnterTarget());
  Key(VK_RETURN);
  EXPECT_EQ(cancelClicks, 2);  // the focused button answers Enter
}

TEST_F(ButtonsTest, GroupedButtonsStayDown) {
  auto* a = Make<TRzButton>(10, 10, 75, 25);
  auto* b = Make<TRzButton>(100, 10, 75, 25);
  auto* plain = Make<TRzButton>(200, 10, 75, 25);
  plain->SetDown(true);
  EXPECT_FALSE(plain->GetDown());
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  ShowForm();
  a->SetDown(true);
  b->SetDown(true);
  EXPECT_FALSE(a->GetDown());
  ClickAt(b, 5, 5);
  EXPECT_TRUE(b->GetDown());  // the last down button of a group cannot rise
  b->SetAllowAllUp(true);
  ClickAt(b, 5, 5);
  EXPECT_FALSE(b->GetDown());
  EXPECT_TRUE(a->GetAllowAllUp());  // the group shares AllowAllUp
}

// A hot-track button is transparent at its rounded corners: a repaint shows the parent
// there whatever the window held before, themed (the theme draws the parent's background
// behind the element, and the erase leaves it to it) and classic (the erase draws it).
TEST_F(ButtonsTest, HotTrackCornersShowTheParentWhateverWasThereBefore) {
  form->SetColor(clRed);
  auto* b = Make<TRzButton>(10, 10, 75, 25);
  b->SetHotTrack(true);
  b->SetCaption(AnsiString("Go"));
  ShowForm();
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    auto repaintOver = [&](COLORREF before) {
      HDC dc = GetDC(b->GetHandle());
      HBRUSH brush = CreateSolidBrush(before);
      const RECT all{0, 0, 75, 25};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      ReleaseDC(b->GetHandle(), dc);
      RedrawWindow(b->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      std::vector<COLORREF> pixels;
      for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 75; ++x) pixels.push_back(PixelOf(b, x, y));
      return pixels;
    };
    const auto overMagenta = repaintOver(RGB(255, 0, 255));
    EXPECT_EQ(overMagenta, repaintOver(RGB(0, 255, 0))) << themed;
    if (!themed) {
      EXPECT_EQ(overMagenta[0], static_cast<COLORREF>(clRed));  // the corner shows the form
    }
  }
}

TEST_F(ButtonsTest, BitButtonKindPresetsHoldUntilChanged) {
  auto* b = Make<TRzBitBtn>(10, 10, 75, 25);
  b->SetKind(bkOK);
  EXPECT_EQ(b->GetCaption(), "OK");
  EXPECT_EQ(b->GetModalResult(), mrOk);
  EXPECT_TRUE(b->GetDefault());
  EXPECT_EQ(b->GetNumGlyphs(), 2);
  EXPECT_EQ(b->GetKind(), bkOK);
  EXPECT_FALSE(b->CaptionStored());
  b->SetModalResult(mrNone);
  EXPECT_EQ(b->GetKind(), bkCustom);
  EXPECT_TRUE(b->CaptionStored());
  struct Case {
    int w, h, numGlyphs;
  } cases[] = {{64, 16, 4}, {80, 16, 1}, {20, 16, 1}};
  for (const Case& c : cases) {
    TBitmap g;
    g.SetSize(c.w, c.h);
    b->SetGlyph(&g);
    EXPECT_EQ(b->GetNumGlyphs(), c.numGlyphs) << c.w;
  }
  b->SetMargin(-2);
  EXPECT_EQ(b->GetMargin(), 2);
}

TEST_F(ButtonsTest, BitButtonGlyphSitsBesideTheCaption) {
  auto* b = Make<TRzBitBtn>(10, 10, 100, 30);
  TBitmap g;
  g.SetSize(16, 16);
  b->SetGlyph(&g);
  const TRect r = b->GetGlyphRect();
  EXPECT_EQ(r.left, 5 + 2);  // caption area inset 5, Margin 2
  EXPECT_EQ(r.right - r.left, 16);
  b->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(b->GetGlyphRect().right, 100 - 5 - 2);
}

TEST_F(ButtonsTest, RepeatingButtonsFireOnTheClock) {
  auto* rapid = Make<TRzRapidFireButton>(10, 10, 25, 25);
  auto* control = Make<TRzControlButton>(50, 10, 17, 21);
  control->SetRepeatClicks(true);
  ShowForm();
  for (TControl* c : {static_cast<TControl*>(rapid), static_cast<TControl*>(control)}) {
    int clicks = 0;
    c->OnClick = [&](TObject*) { ++clicks; };
    Press(c, 5, 5);
    for (int t = 0; t < 9; ++t) {  // held for 900 ms
      clock->now += 100;
      Application->ProcessMessages();
    }
    EXPECT_EQ(clicks, 6) << "at 400, 500 .. 900 ms";
    Release(c, 5, 5);
    EXPECT_EQ(clicks, 7) << "and once on release inside";
    clock->now += 1000;
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 7);
    Press(c, 5, 5);
    clock->now += 100;
    Application->ProcessMessages();
    Release(c, 5, 5);
    EXPECT_EQ(clicks, 8) << "a short click fires once";
  }
  rapid->SetScrollStyle(scsUp);
  EXPECT_EQ(rapid->GetGlyph()->GetHeight(), 6);
  rapid->SetScrollStyle(scsNone);
  EXPECT_TRUE(rapid->GetGlyph()->GetEmpty());
}

// The repeat timer is the button's own component from the first press on (none while
// repeating is off), and a descendant can take over the scroll-arrow style.
TEST_F(ButtonsTest, RapidFireButtonOwnsItsTimerAndLetsDescendantsStyleIt) {
  struct Styled : TRzRapidFireButton {
    using TRzRapidFireButton::TRzRapidFireButton;
    void SetScrollStyle(TRzScrollStyle v) override {
      ++calls;
      TRzRapidFireButton::SetScrollStyle(v);
    }
    int calls = 0;
  };
  auto* quiet = Make<TRzRapidFireButton>(50, 10, 25, 25);
  quiet->SetRepeatClicks(false);
  auto* rapid = Make<Styled>(10, 10, 25, 25);
  ShowForm();
  EXPECT_EQ(rapid->ComponentCount(), 0);
  for (int press = 0; press < 2; ++press) {
    Press(rapid, 5, 5);
    Release(rapid, 5, 5);
    ASSERT_EQ(rapid->ComponentCount(), 1);
    EXPECT_NE(dynamic_cast<TTimer*>(rapid->Components(0)), nullptr);
  }
  ClickAt(quiet, 5, 5);
  EXPECT_EQ(quiet->ComponentCount(), 0);
  static_cast<TRzRapidFireButton*>(rapid)->SetScrollStyle(scsLeft);
  EXPECT_EQ(rapid->calls, 1);
}

// Every property accessor the label adds is virtual: a descendant's override is reached
// through a TRzLabel and through the published property.
TEST_F(ButtonsTest, LabelAccessorsReachADescendantsOverrides) {
  struct Logged : TRzLabel {
    using TRzLabel::TRzLabel;
    std::vector<std::string> log;
#define LOGGED(T, Name)                 \
  void Name(T v) override {             \
    log.push_back(#Name);               \
    TRzLabel::Name(v);                  \
  }
    LOGGED(bool, SetBlinking)
    LOGGED(TColor, SetBlinkColor)
    LOGGED(Word, SetBlinkIntervalOn)
    LOGGED(Word, SetBlinkIntervalOff)
    LOGGED(Integer, SetBevelWidth)
    LOGGED(TFrameStyleEx, SetBorderInner)
    LOGGED(TFrameStyleEx, SetBorderOuter)
    LOGGED(TSides, SetBorderSides)
    LOGGED(Integer, SetBorderWidth)
    LOGGED(TColor, SetBorderColor)
    LOGGED(TColor, SetBorderHighlight)
    LOGGED(TColor, SetBorderShadow)
    LOGGED(TColor, SetFlatColor)
    LOGGED(Integer, SetFlatColorAdjustment)
    LOGGED(TCenterPoint, SetCenterPoint)
    LOGGED(bool, SetFlyByEnabled)
    LOGGED(TColor, SetFlyByColor)
    LOGGED(bool, SetLightTextStyle)
    LOGGED(TTextStyle, SetTextStyle)
    LOGGED(TRotation, SetRotation)
    LOGGED(TColor, SetHighlightColor)
    LOGGED(TColor, SetShadowColor)
    LOGGED(Integer, SetShadowDepth)
    LOGGED(Integer, SetTextMargin)
    LOGGED(TRzCondenseCaption, SetCondenseCaption)
    LOGGED(TRzFrameController*, SetFrameController)
    LOGGED(TTextLayout, SetLayout)
#undef LOGGED
    Word GetBlinkIntervalOn() const override { return 11; }
    Word GetBlinkIntervalOff() const override { return 22; }
    TTextLayout GetLayout() const override { return tlBottom; }
  };
  auto* logged = Make<Logged>(10, 10, 50, 20);
  TRzLabel* label = logged;
  label->SetBlinking(true);
  label->SetBlinkColor(clRed);
  label->SetBlinkIntervalOn(600);
  label->SetBlinkIntervalOff(600);
  label->SetBevelWidth(2);
  label->SetBorderInner(fsFlat);
  label->SetBorderOuter(fsFlat);
  label->SetBorderSides(sdLeft);
  label->SetBorderWidth(1);
  label->SetBorderColor(clRed);
  label->SetBorderHighlight(clRed);
  label->SetBorderShadow(clRed);
  label->SetFlatColor(clRed);
  label->SetFlatColorAdjustment(1);
  label->SetCenterPoint(cpUpperLeft);
  label->SetFlyByEnabled(true);
  label->SetFlyByColor(clRed);
  label->SetLightTextStyle(true);
  label->SetTextStyle(tsRaised);
  label->SetRotation(roFlat);
  label->SetHighlightColor(clRed);
  label->SetShadowColor(clRed);
  label->SetShadowDepth(3);
  label->SetTextMargin(1);
  label->SetCondenseCaption(ccAtEnd);
  label->SetFrameController(nullptr);
  label->SetLayout(tlCenter);
  EXPECT_EQ(logged->log.size(), 27u);
  EXPECT_EQ(label->GetBlinkIntervalOn(), 11);
  EXPECT_EQ(label->GetBlinkIntervalOff(), 22);
  EXPECT_EQ(label->GetLayout(), tlBottom);
  logged->log.clear();
  const TPropInfo* layout = ClassInfoOf(label)->FindProperty("Layout");
  ASSERT_NE(layout, nullptr);
  layout->SetOrd(label, tlTop);
  EXPECT_EQ(logged->log, std::vector<std::string>{"SetLayout"});
}

TEST_F(ButtonsTest, CheckBoxCycles) {
  auto* box = Make<TRzCheckBox>(10, 10, 120, 17);
  box->SetCaption("Check");
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  const std::vector<TCheckBoxState> twoWay{cbChecked, cbUnchecked, cbChecked};
  for (TCheckBoxState s : twoWay) {
    ClickAt(box, 5, 5);
    EXPECT_EQ(box->GetState(), s);
  }
  box->SetState(cbUnchecked);
  box->SetAllowGrayed(true);
  const std::vector<TCheckBoxState> threeWay{cbGrayed, cbChecked, cbUnchecked};
  for (TCheckBoxState s : threeWay) {
    ClickAt(box, 5, 5);
    EXPECT_EQ(box->GetState(), s);
  }
  const int before = clicks;
  box->SetChecked(true);
  EXPECT_EQ(clicks, before + 1);  // code changes click too
  EXPECT_EQ(box->Perform(BM_GETCHECK, 0, 0), 1);
  box->SetReadOnly(true);
  ClickAt(box, 5, 5);
  Key(VK_SPACE);
  EXPECT_TRUE(box->GetChecked());
  box->SetReadOnly(false);
  InputKey(VK_SPACE, true);
  Application->ProcessMessages();
  Key(VK_ESCAPE);
  InputKey(VK_SPACE, false);
  Application->ProcessMessages();
  EXPECT_TRUE(box->GetChecked());  // Escape before the release cancels
  Key(VK_SPACE);
  EXPECT_FALSE(box->GetChecked());
}

TEST_F(ButtonsTest, CheckBoxSizesToCaptionAndTabsOnEnter) {
  auto* box = Make<TRzCheckBox>(10, 10, 50, 17);
  auto* next = Make<TRzCheckBox>(10, 40, 50, 17);
  ShowForm();
  box->SetCaption("A much longer caption");
  const int wide = box->GetWidth();
  EXPECT_GT(wide, 100);
  box->SetAlignment(taLeftJustify);  // glyph at the right: the right edge stays
  const int right = box->GetLeft() + box->GetWidth();
  box->SetCaption("Short");
  EXPECT_EQ(box->GetLeft() + box->GetWidth(), right);
  box->SetTabOnEnter(true);
  box->SetFocus();
  Application->ProcessMessages();
  Key(VK_RETURN);
  EXPECT_TRUE(next->Focused());
}

TEST_F(ButtonsTest, CheckBoxHotTrackGlyphPixels) {
  SetThemesEnabled(false);
  auto* box = Make<TRzCheckBox>(10, 10, 80, 17);
  box->SetHotTrack(true);
  box->SetFrameColor(RGBColor(28, 82, 128));
  box->SetHighlightColor(RGBColor(33, 161, 33));
  box->SetChecked(true);
  ShowForm();
  const TRect g = box->GlyphRect();
  EXPECT_EQ(PixelOf(box, g.left, g.top), static_cast<COLORREF>(RGBColor(28, 82, 128)));
  EXPECT_EQ(PixelOf(box, g.left + 1 + 2, g.top + 1 - 1 + 5), static_cast<COLORREF>(RGBColor(33, 161, 33)));
}

TEST_F(ButtonsTest, CheckBoxGlyphsFromAnImageList) {
  auto* images = new TImageList(form.get());
  images->SetWidth(10);
  images->SetHeight(12);
  auto colour = [](int i) { return RGBColor(20 * i, 100, 200 - 10 * i); };
  for (int i = 0; i < 12; ++i) {
    TBitmap cell;
    cell.SetSize(10, 12);
    cell.GetCanvas()->GetBrush()->SetColor(colour(i));
    cell.GetCanvas()->FillRect(TRect{0, 0, 10, 12});
    images->AddMasked(&cell, RGBColor(1, 2, 3));
  }
  auto* box = Make<TRzCheckBox>(10, 10, 120, 17);
  box->SetCaption("Images");
  box->SetCustomGlyphImages(images);
  EXPECT_TRUE(box->GetUseCustomGlyphs());
  EXPECT_EQ(box->GlyphWidth(), 10);
  EXPECT_EQ(box->GlyphHeight(), 12);
  ShowForm();
  auto shown = [&] {
    box->Repaint();
    const TRect g = box->GlyphRect();
    return PixelOf(box, (g.left + g.right) / 2, (g.top + g.bottom) / 2);
  };
  struct Case {
    TCheckBoxState state;
    bool enabled, hot, hotTrack;
    int image;
  } cases[] = {
      {cbUnchecked, true, false, false, 0}, {cbChecked, true, false, false, 1}, {cbGrayed, true, false, false, 2},
      {cbChecked, false, false, false, 7},  {cbChecked, true, true, true, 10},
      {cbChecked, true, true, false, 1},    // the hot look needs HotTrack ...
      {cbGrayed, true, true, false, 11},    // ... except for a grayed box
  };
  for (const Case& c : cases) {
    box->SetState(c.state);
    box->SetEnabled(c.enabled);
    box->SetHotTrack(c.hotTrack);
    box->Perform(c.hot ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(shown(), static_cast<COLORREF>(colour(c.image))) << c.state << c.enabled << c.hot << c.hotTrack;
  }
  delete images;  // the box lets go of the list and draws its own glyph again
  EXPECT_EQ(box->GetCustomGlyphImages(), nullptr);
  EXPECT_FALSE(box->GetUseCustomGlyphs());
  EXPECT_EQ(box->GlyphWidth(), 13);
}

TEST_F(ButtonsTest, CheckBoxFollowsItsActionsCheckedWithoutClicking) {
  auto* box = Make<TRzCheckBox>(10, 10, 120, 17);
  auto* action = new TAction(form.get());
  action->SetCaption("Linked");
  action->SetChecked(true);
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  box->SetAction(action);
  EXPECT_TRUE(box->GetChecked()) << "the box takes the action's Checked";
  EXPECT_EQ(box->GetCaption(), "Linked");
  clicks = 0;
  action->SetChecked(false);
  EXPECT_FALSE(box->GetChecked());
  action->SetChecked(true);
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(clicks, 0) << "a change from the action runs no click";
  box->SetName("box");
  EXPECT_EQ(ComponentToLayout(box).find(" Checked = "), AnsiString::npos) << "the action holds Checked";
  box->SetChecked(false);  // from code: a click, and the box no longer agrees with the action
  EXPECT_EQ(clicks, 1);
  auto* plain = Make<TRzCheckBox>(10, 40, 120, 17);
  plain->SetName("plain");
  plain->SetChecked(true);
  EXPECT_NE(ComponentToLayout(plain).find(" Checked = True"), AnsiString::npos) << ComponentToLayout(plain);
  action->SetChecked(false);
  box->SetChecked(true);  // disagrees with the action: the box's own value is kept
  EXPECT_NE(ComponentToLayout(box).find(" Checked = True"), AnsiString::npos);
}

TEST_F(ButtonsTest, DialogButtonsLayout) {
  auto* bar = new TRzDialogButtons(form.get());
  bar->SetAlign(alNone);
  bar->SetParent(form.get());
  bar->SetBounds(0, 0, 317, 36);
  bar->ArrangeButtons();
  EXPECT_EQ(bar->Button(1)->GetLeft(), 151);
  EXPECT_EQ(bar->Button(2)->GetLeft(), 234);
  EXPECT_EQ(bar->Button(1)->GetTop(), 6);
  EXPECT_EQ(bar->Button(1)->GetWidth(), 75);
  bar->SetShowButton(3, true);
  EXPECT_EQ(bar->Button(1)->GetLeft(), 151 - 83);
  EXPECT_EQ(bar->Button(2)->GetLeft(), 234 - 83);
  bar->SetShowButton(2, false);
  EXPECT_TRUE(bar->Button(1)->GetCancel());
  bar->SetShowButton(2, true);
  EXPECT_FALSE(bar->Button(1)->GetCancel());
  bar->SetButtonsAlign(alLeft);
  EXPECT_EQ(bar->GetWidth(), 87);
  EXPECT_EQ(bar->Button(1)->GetTop(), 8);
  EXPECT_EQ(bar->Button(2)->GetTop(), 41);
  EXPECT_EQ(bar->Button(3)->GetTop(), 74);
}

TEST_F(ButtonsTest, DialogButtonsClickEvents) {
  auto* bar = new TRzDialogButtons(form.get());
  bar->SetParent(form.get());
  bar->SetModalResult(1, mrNone);
  int ok = 0;
  bar->OnClickOk = [&](TObject* sender) {
    EXPECT_EQ(sender, bar);
    ++ok;
  };
  ShowForm();
  form->SetModalResult(mrNone);
  ClickAt(bar->Button(1), 5, 5);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(form->GetModalResult(), mrNone);  // OK with result 0 leaves the dialog open
  Key(VK_ESCAPE);
  EXPECT_EQ(form->GetModalResult(), mrCancel);
}

// A button is hot while the mouse rests over it and its window takes input: leaving for a
// place outside every window, or the window disabled under it (a modal dialog opened by the
// button), ends the highlight at the next idle round.
TEST_F(ButtonsTest, AButtonIsHotOnlyWhileTheMouseIsOverAndItsWindowTakesInput) {
  auto* b = Make<TRzButton>(10, 10, 75, 25);
  b->SetHotTrack(true);
  ShowForm();
  auto idle = [this] {
    Application->ProcessMessages();
    Application->IdleStep();
  };
  const struct {
    const char* step;
    std::function<void()> act;
    bool hot;
  } steps[] = {
      {"over", [&] { Move(b, 20, 10); }, true},
      {"outside every window", [&] { InputMouseMove(POINT{1000, 760}); }, false},
      {"over again", [&] { Move(b, 30, 12); }, true},
      {"window disabled", [&] { EnableWindow(form->GetHandle(), FALSE); }, false},
      {"window enabled", [&] { EnableWindow(form->GetHandle(), TRUE); }, true},
  };
  for (const auto& s : steps) {
    s.act();
    idle();
    EXPECT_EQ(b->MouseInside(), s.hot) << s.step;
  }
}

TEST_F(ButtonsTest, LabelFlyByColourShowsOnlyWhileTheMouseIsOver) {
  auto* label = Make<TRzLabel>(10, 10, 80, 20);
  label->SetCaption("Fly");
  label->GetFont()->SetColor(clRed);
  label->SetFlyByColor(clBlue);
  label->SetFlyByEnabled(true);
  ShowForm();
  // The control's own enter and leave notices (a light control learns of the mouse from its parent).
  label->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(label->GetFont()->GetColor(), clBlue);
  label->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(label->GetFont()->GetColor(), clRed);
  // Switching off while over gives the colour back; switching off elsewhere keeps the font's.
  label->Perform(CM_MOUSEENTER, 0, 0);
  label->SetFlyByEnabled(false);
  EXPECT_EQ(label->GetFont()->GetColor(), clRed);
  label->Perform(CM_MOUSELEAVE, 0, 0);
  label->GetFont()->SetColor(clGreen);
  label->SetFlyByEnabled(true);
  label->SetFlyByEnabled(false);
  EXPECT_EQ(label->GetFont()->GetColor(), clGreen);
  // Switched on while the mouse is already over: leaving keeps the font's colour.
  label->Perform(CM_MOUSEENTER, 0, 0);
  label->SetFlyByEnabled(true);
  label->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(label->GetFont()->GetColor(), clGreen);
}

TEST_F(ButtonsTest, LabelAnglesSizesAndArcs) {
  struct Case {
    int in, out;
  } cases[] = {{-90, 270}, {450, 90}, {-450, 270}, {720, 0}, {359, 359}, {-1, 359}};
  for (const Case& c : cases) EXPECT_EQ(NormalizeAngle(c.in), c.out) << c.in;
  auto* label = Make<TRzLabel>(10, 10, 50, 20);
  label->SetCaption("Caption");
  const int w = label->GetWidth(), h = label->GetHeight();
  label->SetBorderOuter(fsFlatBold);
  EXPECT_EQ(label->GetWidth(), w + 4);
  EXPECT_EQ(label->GetHeight(), h + 4);
  label->SetCondenseCaption(ccAtEnd);
  EXPECT_FALSE(label->GetAutoSize());
  label->SetRotation(roFlat);
  label->SetAngle(-90);
  EXPECT_EQ(label->GetAngle(), 270);
  label->SetRotation(roFlat);
  label->SetRotation(roCurve);
  label->SetBounds(0, 0, 2, 2);  // no room for the arc: nothing drawn, nothing divided by zero
  ShowForm();
  label->Repaint();
  label->SetRotation(roFlat);
  EXPECT_EQ(label->GetAngle(), 0);
}

TEST_F(ButtonsTest, LabelTextStylesAndDisabledText) {
  auto* label = Make<TRzLabel>(10, 10, 80, 20);
  label->SetAutoSize(false);
  label->SetCaption("|");
  label->GetFont()->SetColor(clBlack);
  label->SetColor(clWhite);
  label->SetParentColor(false);
  label->SetTextStyle(tsRaised);
  label->SetLightTextStyle(true);
  label->SetHighlightColor(clRed);
  label->SetShadowColor(clBlue);
  ShowForm();
  int red = 0, blue = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) {
      const COLORREF p = PixelOf(label, x, y);
      red += p == static_cast<COLORREF>(clRed);
      blue += p == static_cast<COLORREF>(clBlue);
    }
  EXPECT_GT(red, 0);
  EXPECT_EQ(blue, 0);  // a light raised style draws only the highlight copy
  label->SetEnabled(false);
  label->Repaint();
  red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) red += PixelOf(label, x, y) == static_cast<COLORREF>(clRed);
  EXPECT_EQ(red, 0);
}

// A flat-rotated label at angle 0 sets its text level and centred in the label's height,
// whatever its Layout: centred across for taCenter, at the text rectangle's left or right
// edge otherwise.
TEST_F(ButtonsTest, AFlatRotatedLabelAtAngleZeroIsCentredInItsHeight) {
  auto* label = Make<TRzLabel>(10, 10, 120, 60);
  label->SetAutoSize(false);
  label->SetCaption("WWW");
  label->GetFont()->SetColor(clBlack);
  label->SetColor(clWhite);
  label->SetParentColor(false);
  label->SetRotation(roFlat);
  ShowForm();
  struct Case {
    TAlignment alignment;
    int inkLeft, inkRight;  // the expected edge of the ink, or -1 when only its middle is known
  };
  for (const Case c : {Case{taCenter, -1, -1}, Case{taLeftJustify, 0, -1}, Case{taRightJustify, -1, 120}}) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    label->SetAlignment(c.alignment);
    label->Repaint();
    RECT ink{1000, 1000, -1, -1};
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 120; ++x)
        if (PixelOf(label, x, y) == static_cast<COLORREF>(clBlack)) {
          ink.left = std::min<LONG>(ink.left, x);
          ink.top = std::min<LONG>(ink.top, y);
          ink.right = std::max<LONG>(ink.right, x + 1);
          ink.bottom = std::max<LONG>(ink.bottom, y + 1);
        }
    ASSERT_LT(ink.left, ink.right) << "the text is drawn";
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30.0, 4.0) << "centred in the height";
    if (c.inkLeft >= 0) { EXPECT_NEAR(ink.left, c.inkLeft, 2); }
    if (c.inkRight >= 0) { EXPECT_NEAR(ink.right, c.inkRight, 3); }
    if (c.alignment == taCenter) { EXPECT_NEAR((ink.left + ink.right) / 2.0, 60.0, 2.0); }
  }
}

}  // namespace

namespace {

// A flat arrow button under themes: bare (its colour and the arrow) while idle, the theme's
// spin element while hot or pressed.
TEST_F(ButtonsTest, FlatArrowButtonDrawsThemedSpinWhenHotOrPressed) {
  SetThemesEnabled(true);
  constexpr int kW = 17, kH = 21;
  auto* b = Make<TRzControlButton>(10, 10, kW, kH);
  b->SetStyle(cbsUp);
  b->SetFlat(true);
  b->SetColor(clYellow);
  ShowForm();
  enum Look { kIdle, kHot, kPressed };
  auto expected = [&](Look look) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(kW, kH);
    TCanvas* c = bmp->GetCanvas();
    const TRect r{0, 0, kW, kH};
    c->GetBrush()->SetColor(look == kIdle ? clYellow : form->GetColor());
    c->FillRect(r);
    if (look == kIdle)
      PaintDirectionArrow(c, r, arVista, true, adUp);
    else
      ThemeServices()->DrawElement(c->GetHandle(),
                                   ThemeServices()->GetElementDetails(look == kHot ? tsUpHot : tsUpPressed), r);
    return bmp;
  };
  auto differences = [&](Look look) {
    b->Repaint();
    const auto want = expected(look);
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += PixelOf(b, x, y) != static_cast<COLORREF>(want->GetCanvas()->GetPixel(x, y));
    return n;
  };
  auto hover = [&](int x, int y) {
    Move(b, x, y);
    Application->IdleStep();  // the mouse-over state of windowless controls settles when idle
  };
  hover(300, 300);
  EXPECT_EQ(differences(kIdle), 0);
  bool over = false;
  b->OnMouseEnter = [&](TObject*) { over = true; };
  hover(5, 5);
  ASSERT_TRUE(over);
  EXPECT_EQ(differences(kHot), 0);
  Press(b, 5, 5);
  EXPECT_EQ(differences(kPressed), 0);
  Release(b, 5, 5);
}

}  // namespace

namespace {

// An auto-sized label is as big as its caption plus what surrounds the text: the border
// width shows on the chosen sides, but the text keeps clear of it on all four.
TEST_F(ButtonsTest, AnAutoSizedLabelWithABorderWidthFitsItsCaption) {
  auto* plain = Make<TRzLabel>(10, 10, 50, 20);
  plain->SetCaption("Caption");
  struct Case {
    TSides sides;
    int width, height;  // growth over the plain label
  } cases[] = {
      {sdAllSides, 8, 8},
      {sdLeft, 8, 8},
      {sdTop | sdBottom, 8, 8},
  };
  for (const Case& c : cases) {
    auto* label = Make<TRzLabel>(10, 40, 50, 20);
    label->SetCaption("Caption");
    label->SetBorderSides(c.sides);
    label->SetBorderWidth(4);
    EXPECT_EQ(label->GetWidth(), plain->GetWidth() + c.width) << c.sides;
    EXPECT_EQ(label->GetHeight(), plain->GetHeight() + c.height) << c.sides;
    delete label;
  }
}

}  // namespace

namespace {

TEST_F(ButtonsTest, BitButtonShowsItsActionsImage) {
  auto* action = new TAction(form.get());
  action->SetCaption("Send");
  action->SetImageIndex(2);
  struct Case {
    Integer own;  // the button's ImageIndex before the action is linked
  } cases[] = {{-1}, {5}};
  for (const Case& c : cases) {
    auto* b = Make<TRzBitBtn>(10, 10, 75, 25);
    b->SetImageIndex(c.own);
    b->SetAction(action);
    EXPECT_EQ(b->GetImageIndex(), 2) << c.own;
    delete b;
  }
}

TEST_F(ButtonsTest, BitButtonShowsAChangedImageOfItsListAtOnce) {
  auto* images = new TImageList(form.get());
  images->SetWidth(10);
  images->SetHeight(10);
  auto cell = [](TColor colour) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(10, 10);
    bitmap->GetCanvas()->GetBrush()->SetColor(colour);
    bitmap->GetCanvas()->FillRect(TRect{0, 0, 10, 10});
    return bitmap;
  };
  images->AddMasked(cell(clRed).get(), RGBColor(1, 2, 3));
  auto* b = Make<TRzBitBtn>(10, 10, 75, 25);
  b->SetImages(images);
  b->SetImageIndex(0);
  ShowForm();
  b->Repaint();
  const TRect g = b->GetGlyphRect();
  auto shown = [&] { return PixelOf(b, (g.left + g.right) / 2, (g.top + g.bottom) / 2); };
  ASSERT_EQ(shown(), static_cast<COLORREF>(clRed));
  images->ReplaceMasked(0, cell(clBlue).get(), RGBColor(1, 2, 3));
  EXPECT_EQ(shown(), static_cast<COLORREF>(clBlue)) << "no repaint asked for: the list told the button";
  b->SetImages(nullptr);
  images->ReplaceMasked(0, cell(clRed).get(), RGBColor(1, 2, 3));  // no longer heard
  delete images;
}

}  // namespace

namespace {

// Kind is compared as read: a preset whose modal result was changed reads custom, and
// setting the Kind again applies it afresh.
TEST_F(ButtonsTest, BitButtonKindSetAgainRestoresAChangedPreset) {
  auto* b = Make<TRzBitBtn>(10, 10, 75, 25);
  b->SetKind(bkOK);
  b->SetModalResult(mrNone);
  b->SetDefault(false);
  b->SetKind(bkOK);
  EXPECT_EQ(b->GetModalResult(), mrOk);
  EXPECT_TRUE(b->GetDefault());
  EXPECT_EQ(b->GetKind(), bkOK);
}

TEST_F(ButtonsTest, BitButtonDropsThePictureOfADestroyedImageList) {
  auto* images = new TImageList(form.get());
  images->SetWidth(10);
  images->SetHeight(10);
  auto red = std::make_unique<TBitmap>();
  red->SetSize(10, 10);
  red->GetCanvas()->GetBrush()->SetColor(clRed);
  red->GetCanvas()->FillRect(TRect{0, 0, 10, 10});
  images->AddMasked(red.get(), RGBColor(1, 2, 3));
  auto* b = Make<TRzBitBtn>(10, 10, 75, 25);
  b->SetImages(images);
  b->SetImageIndex(0);
  ShowForm();
  const TRect g = b->GetGlyphRect();
  auto shown = [&] { return PixelOf(b, (g.left + g.right) / 2, (g.top + g.bottom) / 2); };
  ASSERT_EQ(shown(), static_cast<COLORREF>(clRed));
  delete images;
  Application->ProcessMessages();
  EXPECT_EQ(b->GetImages(), nullptr);
  EXPECT_NE(shown(), static_cast<COLORREF>(clRed));
}

}  // namespace

TEST_F(ButtonsTest, APushButtonStartsWithItsSizeAndControlStyle) {
  auto* b = new TRzButton(form.get());
  EXPECT_EQ(b->GetWidth(), 75);
  EXPECT_EQ(b->GetHeight(), 25);
  EXPECT_TRUE(b->GetTabStop());
  for (TControlStyle flag : {csCaptureMouse, csSetCaption, csDoubleClicks, csReplicatable, csReflector})
    EXPECT_TRUE(b->GetControlStyle() & flag) << flag;
}

// A Space release counts only after a Space press on the button: Alt+Space (the window
// menu) on a button that Space clicked before must not click it again.
TEST_F(ButtonsTest, ASpaceReleaseClicksOnlyAfterItsOwnPress) {
  auto* b = Make<TRzButton>(10, 10, 75, 25);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  b->SetFocus();
  Application->ProcessMessages();
  Key(VK_SPACE);
  EXPECT_EQ(clicks, 1);
  Key(VK_SPACE, MOD_ALT_KEY);
  EXPECT_EQ(clicks, 1) << "Alt+Space neither presses nor clicks";
  InputKey(VK_SPACE, false);
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 1) << "a lone release";
  Key(VK_SPACE);
  EXPECT_EQ(clicks, 2);
}

// The check box starts with the size of the set's buttons; a box without a caption fits
// its glyph alone.
TEST_F(ButtonsTest, CheckBoxStartsWithTheButtonSizeAndFitsAnEmptyCaptionToItsGlyph) {
  auto* loose = new TRzCheckBox(form.get());
  EXPECT_EQ(loose->GetWidth(), 115);
  EXPECT_EQ(loose->GetHeight(), 17);
  auto* box = Make<TRzCheckBox>(10, 10, 80, 17);
  ShowForm();
  box->SetCaption("");
  EXPECT_EQ(box->GetWidth(), 2 + box->GlyphWidth() + 4);
  EXPECT_EQ(box->GetHeight(), box->GlyphHeight() + 2);
}

// Scaling a themed box scales the themed glyph size too: when custom glyphs are dropped the
// box returns to that size, not to the unscaled one.
TEST_F(ButtonsTest, CheckBoxKeepsItsScaledThemedGlyphSize) {
  auto* box = Make<TRzCheckBox>(10, 10, 80, 17);
  box->SetCaption("Scaled");
  ShowForm();
  form->ScaleBy(2, 1);
  ASSERT_EQ(box->GlyphWidth(), 25);
  TBitmap cells;
  cells.SetSize(9 * 20, 20);
  box->SetCustomGlyphs(&cells);
  EXPECT_EQ(box->GlyphWidth(), 20);
  TBitmap none;
  box->SetCustomGlyphs(&none);
  EXPECT_EQ(box->GlyphWidth(), 25);
  EXPECT_EQ(box->GlyphHeight(), 25);
}

// Custom glyph pixels of WinMaskColor show as the window colour in every look, also on a
// transparent themed box.
TEST_F(ButtonsTest, CheckBoxCustomGlyphMaskColourShowsAsWindowColour) {
  form->SetColor(RGBColor(0, 0, 200));
  auto* box = Make<TRzCheckBox>(10, 10, 80, 17);
  box->SetCaption("Mask");
  TBitmap cells;
  cells.SetSize(9 * 10, 12);
  cells.GetCanvas()->GetBrush()->SetColor(RGBColor(90, 40, 10));
  cells.GetCanvas()->FillRect(TRect{0, 0, 90, 12});
  cells.GetCanvas()->SetPixel(0, 0, clLime);
  box->SetCustomGlyphs(&cells);
  ShowForm();
  for (bool themed : {true, false})
    for (bool transparent : {false, true}) {
      SetThemesEnabled(themed);
      box->SetTransparent(transparent);
      box->Repaint();
      const TRect g = box->GlyphRect();
      EXPECT_EQ(PixelOf(box, g.left, g.top), ColorToRGB(clWindow)) << themed << transparent;
      EXPECT_EQ(PixelOf(box, g.left + 1, g.top), static_cast<COLORREF>(RGBColor(90, 40, 10))) << themed << transparent;
    }
}

// The box tells where its controls align: right, except a right-justified box read right
// to left, which aligns left.
TEST_F(ButtonsTest, CheckBoxControlsAlignment) {
  auto* box = Make<TRzCheckBox>(10, 10, 80, 17);
  const struct {
    TBiDiMode bidi;
    TLeftRight alignment;
    TAlignment reported;
  } cases[] = {
      {bdLeftToRight, taRightJustify, taRightJustify},
      {bdLeftToRight, taLeftJustify, taRightJustify},
      {bdRightToLeft, taRightJustify, taLeftJustify},
      {bdRightToLeft, taLeftJustify, taRightJustify},
  };
  for (const auto& c : cases) {
    box->SetBiDiMode(c.bidi);
    box->SetAlignment(c.alignment);
    EXPECT_EQ(box->GetControlsAlignment(), c.reported) << c.bidi << c.alignment;
  }
}

namespace {

// After a release the control button asks what lies under the cursor, windows included: a
// release over a window that covers part of it leaves the button, even though it clicks.
TEST_F(ButtonsTest, ControlButtonReleaseUnderACoveringWindowLeavesTheButton) {
  SetThemesEnabled(true);
  auto* b = Make<TRzControlButton>(10, 10, 17, 21);
  Make<TRzPanel>(10, 20, 30, 30);  // covers the lower half of the button
  std::vector<std::string> events;
  b->OnClick = [&](TObject*) { events.push_back("click"); };
  b->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
  b->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
  ShowForm();
  Press(b, 5, 3);
  events.clear();
  Release(b, 5, 15);  // inside the button, under the panel
  EXPECT_EQ(events, (std::vector<std::string>{"click", "leave"}));
}

// The themed faces follow the hot rule (the mouse over an enabled button) and show the
// designer's look: a flat disabled button under the mouse is bare, a flat hot button in the
// designer draws nothing, and a drop-down button in the designer shows the hot element.
TEST_F(ButtonsTest, ControlButtonThemedFacesFollowTheHotRule) {
  SetThemesEnabled(true);
  constexpr int kW = 17, kH = 21;
  auto* b = Make<TRzControlButton>(10, 10, kW, kH);
  b->SetColor(clYellow);
  ShowForm();
  const TColor back = form->GetColor();
  auto reference = [&](const std::function<void(TCanvas*, TRect)>& draw) {
    TBitmap bmp;
    bmp.SetSize(kW, kH);
    TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(back);
    c->FillRect(TRect{0, 0, kW, kH});
    draw(c, TRect{0, 0, kW, kH});
    std::vector<COLORREF> v;
    for (int y = 1; y < kH - 1; ++y)
      for (int x = 1; x < kW - 1; ++x) v.push_back(ColorToRGB(c->GetPixel(x, y)));
    return v;
  };
  auto shown = [&] {
    b->Repaint();
    std::vector<COLORREF> v;
    for (int y = 1; y < kH - 1; ++y)
      for (int x = 1; x < kW - 1; ++x) v.push_back(PixelOf(b, x, y));
    return v;
  };
  auto fill = [](TCanvas* c, TRect r) {
    c->GetBrush()->SetColor(clYellow);
    c->FillRect(r);
  };
  auto nothing = [](TCanvas*, TRect) {};
  auto comboHot = [](TCanvas* c, TRect r) {
    InflateRect(&r, 1, 1);
    ThemeServices()->DrawElement(c->GetHandle(), ThemeServices()->GetElementDetails(tcDropDownButtonHot), r);
  };
  struct Case {
    const char* name;
    TRzControlButtonStyle style;
    bool flat, enabled, designing;
    std::function<void(TCanvas*, TRect)> look;
  } cases[] = {
      {"flat, disabled, mouse inside", cbsNone, true, false, false, fill},
      {"flat, hot, designing", cbsNone, true, true, true, nothing},
      {"flat drop-down, designing", cbsDropDown, true, true, true, comboHot},
      {"drop-down, designing", cbsDropDown, false, true, true, comboHot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->SetDesigning(false);
    b->SetStyle(c.style);
    b->SetFlat(c.flat);
    b->SetEnabled(c.enabled);
    b->Perform(CM_MOUSEENTER, 0, 0);
    if (c.style == cbsDropDown) b->Perform(CM_MOUSELEAVE, 0, 0);  // in the designer without the mouse
    b->SetDesigning(c.designing);
    EXPECT_EQ(shown(), reference(c.look));
  }
  b->SetDesigning(false);
}

}  // namespace

namespace {

// The bit button keeps following its action: a later change of the action's image shows on
// the button, as a change of its caption does.
TEST_F(ButtonsTest, BitButtonFollowsItsActionsLaterImage) {
  auto* action = new TAction(form.get());
  action->SetCaption("Send");
  action->SetImageIndex(2);
  auto* b = Make<TRzBitBtn>(10, 10, 75, 25);
  b->SetAction(action);
  action->SetCaption("Post");
  action->SetImageIndex(4);
  EXPECT_EQ(b->GetCaption(), "Post");
  EXPECT_EQ(b->GetImageIndex(), 4);
}

}  // namespace

namespace {

// The repeat clock of a control button is made on the first press that repeats, as a
// component the button owns.
TEST_F(ButtonsTest, ControlButtonOwnsItsRepeatClock) {
  auto* b = Make<TRzControlButton>(10, 10, 17, 21);
  b->SetRepeatClicks(true);
  ShowForm();
  EXPECT_EQ(b->ComponentCount(), 0);
  ClickAt(b, 5, 5);
  ClickAt(b, 5, 5);
  ASSERT_EQ(b->ComponentCount(), 1);
  EXPECT_NE(dynamic_cast<TTimer*>(b->Components(0)), nullptr);
}

}  // namespace

// Descendants restyle the buttons through their virtual steps: the control button's glyph
// cell and size, the down pattern, and the setters the button itself calls.
TEST_F(ButtonsTest, DescendantsReachTheButtonsVirtualSteps) {
  SetThemesEnabled(false);
  struct Control : TRzControlButton {
    using TRzControlButton::TRzControlButton;
    TRect drawn{};
    SIZE GetGlyphSize() override { return SIZE{6, 4}; }
    void DrawGlyph(const TRect& r) override { drawn = r; }
  };
  struct Grouped : TRzButton {
    using TRzButton::TRzButton;
    std::vector<bool> downs;
    void CreateDownPattern(TBitmap* pattern) override {
      pattern->SetSize(8, 8);
      pattern->GetCanvas()->GetBrush()->SetColor(clBlue);
      pattern->GetCanvas()->FillRect(TRect{0, 0, 8, 8});
    }
    void SetDown(bool v) override {
      downs.push_back(v);
      TRzButton::SetDown(v);
    }
  };
  struct Bit : TRzBitBtn {
    using TRzBitBtn::TRzBitBtn;
    std::vector<TBitBtnKind> kinds;
    void SetKind(TBitBtnKind v) override {
      kinds.push_back(v);
      TRzBitBtn::SetKind(v);
    }
  };
  auto* control = Make<Control>(10, 10, 20, 20);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  control->SetGlyph(&glyph);
  auto* grouped = Make<Grouped>(50, 10, 75, 25);
  grouped->SetGroupIndex(1);
  grouped->SetAllowAllUp(true);
  auto* bit = Make<Bit>(150, 10, 75, 25);
  ShowForm();
  control->Repaint();
  EXPECT_EQ(control->drawn.right - control->drawn.left, 6);
  EXPECT_EQ(control->drawn.bottom - control->drawn.top, 4);
  ClickAt(grouped, 5, 5);
  EXPECT_EQ(grouped->downs, std::vector<bool>{true});  // the click goes through the setter
  grouped->Repaint();
  EXPECT_EQ(PixelOf(grouped, 10, 10), static_cast<COLORREF>(ColorToRGB(clBlue)));
  bit->SetKind(bkOK);
  EXPECT_EQ(bit->kinds, std::vector<TBitBtnKind>{bkOK});
}

// Form scaling scales the glyph's distances but keeps the measured arrangement (-1).
TEST_F(ButtonsTest, BitButtonScalingKeepsTheMeasuredArrangement) {
  struct Case {
    Integer margin, scaled;
  } cases[] = {{-1, -1}, {2, 3}, {0, 0}};
  for (const Case& c : cases) {
    auto* b = Make<TRzBitBtn>(10, 10, 75, 25);
    b->SetMargin(c.margin);
    b->ChangeScale(3, 2);
    EXPECT_EQ(b->GetMargin(), c.scaled) << c.margin;
    EXPECT_EQ(b->GetSpacing(), 6);
    delete b;
  }
}

namespace {

// A glyph whose transparent colour was fixed shows the face where it has that colour, on
// the bit button and on the control button alike; its bottom-left colour then stays opaque.
TEST_F(ButtonsTest, GlyphsShowTheFaceThroughTheirFixedTransparentColour) {
  auto* bit = Make<TRzBitBtn>(10, 10, 100, 40);
  auto* control = Make<TRzControlButton>(120, 10, 30, 30);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  glyph.GetCanvas()->GetBrush()->SetColor(clRed);
  glyph.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
  glyph.GetCanvas()->SetPixel(0, 15, clOlive);  // the colour an automatic mode would take
  glyph.GetCanvas()->GetBrush()->SetColor(clAqua);
  glyph.GetCanvas()->FillRect(TRect{4, 4, 12, 12});
  glyph.SetTransparentColor(clAqua);
  bit->SetGlyph(&glyph);
  control->SetGlyph(&glyph);
  ShowForm();
  struct Case {
    TControl* button;
    TRect glyphRect;
  } cases[] = {{bit, bit->GetGlyphRect()}, {control, CenteredRect(TRect{3, 3, 27, 27}, 16, 16)}};
  cases[1].glyphRect.left += 1, cases[1].glyphRect.top += 1;
  for (const Case& c : cases) {
    c.button->Repaint();
    const TRect& g = c.glyphRect;
    SCOPED_TRACE(c.button->ClassName());
    const COLORREF face = PixelOf(c.button, g.left - 1, g.top + 8);
    EXPECT_EQ(PixelOf(c.button, g.left + 8, g.top + 8), face);  // the aqua square shows the face
    EXPECT_EQ(PixelOf(c.button, g.left + 2, g.top + 2), ColorToRGB(clRed));
    EXPECT_EQ(PixelOf(c.button, g.left, g.top + 15), ColorToRGB(clOlive));
  }
}

}  // namespace

namespace {

// Every preset glyph is an indexed 32 x 16 bitmap of an up cell and a disabled cell; the
// cells keep their sign colours over the transparent bottom-left colour.
TEST_F(ButtonsTest, KindGlyphsAreIndexedTwoCellBitmaps) {
  for (TBitBtnKind kind : {bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TBitmap* g = KindGlyph(kind);
    EXPECT_EQ(g, KindGlyph(kind));
    EXPECT_EQ(g->GetWidth(), 32);
    EXPECT_EQ(g->GetHeight(), 16);
    EXPECT_EQ(g->GetPixelFormat(), pf8bit);
    EXPECT_EQ(ColorToRGB(g->GetCanvas()->GetPixel(0, 15)), ColorToRGB(clOlive));
    EXPECT_EQ(ColorToRGB(g->GetCanvas()->GetPixel(24, 8)), ColorToRGB(clGray));
  }
  EXPECT_EQ(ColorToRGB(KindGlyph(bkOK)->GetCanvas()->GetPixel(6, 11)), ColorToRGB(clGreen));
}

}  // namespace

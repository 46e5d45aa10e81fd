// Edit buttons driven by mouse input on the fake backend: the pressed half of up-down
// buttons, OnDown's auto-repeat timing, clicks, and the settings' clamping and copying.
#include "grid/editors/edit_button.h"
#include "grid/editors/edit_button_control.h"

#include "grid/editors/editors_registration.h"
#include "platform/classes/class_registry.h"
#include "platform/ui/testing/std_control_test.h"

namespace {

class EditButtonTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    button = new TEditButtonControlEh(form.get());
    button->SetParent(form.get());
    button->SetStyle(ebsUpDownEh);
    button->SetBounds(10, 10, 15, 21);
    button->OnDown = [this](TObject*, bool top, bool& autoRepeat, bool&) {
      downs.push_back(top ? 'T' : 'B');
      if (stopAfter > 0 && static_cast<Integer>(downs.size()) >= stopAfter) autoRepeat = false;
    };
    button->OnClick = [this](TObject*) { ++clicks; };
    ShowForm();
  }
  void Advance(Cardinal ms) {
    clock->now += ms;
    Application->ProcessMessages();
  }

  TEditButtonControlEh* button = nullptr;  // owned by the form
  std::string downs;
  Integer stopAfter = 0;
  Integer clicks = 0;
};

TEST_F(EditButtonTest, PressedPartFollowsTheHalfUnderThePointer) {
  struct Case {
    Integer height, y, part;
  };
  const Case cases[] = {{21, 0, 1}, {21, 9, 1}, {21, 10, 0}, {21, 11, 0}, {21, 12, 2}, {21, 20, 2},
                        {20, 9, 1}, {20, 10, 0}, {20, 11, 2}, {20, 19, 2}};
  for (const Case& c : cases) {
    button->SetHeight(c.height);
    Press(button, 5, c.y);
    EXPECT_EQ(button->GetPressedPart(), c.part) << c.height << " " << c.y;
    Release(button, 5, c.y);
    EXPECT_EQ(button->GetPressedPart(), 0);
  }
  EXPECT_EQ(clicks, 10);  // released over the pressed button, whichever part
  clicks = 0;
  button->SetStyle(ebsEllipsisEh);
  Press(button, 5, 10);
  EXPECT_EQ(button->GetPressedPart(), 1);
  Release(button, 5, 10);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EditButtonTest, HoldingAHalfRepeatsAfter400ThenEvery100UntilReleased) {
  Press(button, 5, 15);
  EXPECT_EQ(downs, "B");
  Advance(kEditButtonRepeatDelay - 1);
  EXPECT_EQ(downs, "B");
  Advance(1);
  EXPECT_EQ(downs, "BB");
  Advance(kEditButtonRepeatPause);
  Advance(kEditButtonRepeatPause);
  EXPECT_EQ(downs, "BBBB");
  Release(button, 5, 15);
  Advance(kEditButtonRepeatDelay);
  EXPECT_EQ(downs, "BBBB");
  // A handler that clears AutoRepeat ends the repeat.
  downs.clear();
  stopAfter = 2;
  Press(button, 5, 2);
  Advance(kEditButtonRepeatDelay);
  Advance(kEditButtonRepeatPause * 3);
  EXPECT_EQ(downs, "TT");
  Release(button, 5, 2);
}

TEST_F(EditButtonTest, LeavingThePressedHalfPopsTheButtonUpWithoutAClick) {
  Press(button, 5, 15);
  InputMouseMove(At(button, 5, 3));
  Application->ProcessMessages();
  EXPECT_EQ(button->GetState(), bsUp);
  Advance(kEditButtonRepeatDelay);
  EXPECT_EQ(downs, "B");
  Release(button, 5, 3);
  EXPECT_EQ(clicks, 0);
}

// Back over the half the press began in, the button is down again: the repeat goes on and
// the release clicks, as a speed button dragged out and back in does.
TEST_F(EditButtonTest, ReturningToThePressedHalfPressesAgain) {
  Press(button, 5, 2);
  InputMouseMove(At(button, 5, 15));
  Application->ProcessMessages();
  EXPECT_EQ(button->GetState(), bsUp);
  Advance(kEditButtonRepeatDelay);
  EXPECT_EQ(downs, "T");
  InputMouseMove(At(button, 5, 3));
  Application->ProcessMessages();
  EXPECT_EQ(button->GetState(), bsDown);
  EXPECT_EQ(button->GetPressedPart(), 1);
  Advance(kEditButtonRepeatPause);
  EXPECT_EQ(downs, "TT");
  Release(button, 5, 3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EditButtonTest, HeldDownStaysDownThroughAClick) {
  button->SetStyle(ebsDropDownEh);
  button->SetHeldDown(true);
  ClickAt(button, 5, 5);
  EXPECT_TRUE(button->GetDown());
  EXPECT_EQ(button->GetPressedPart(), 1);
  button->SetHeldDown(false);
  EXPECT_FALSE(button->GetDown());
  EXPECT_EQ(button->GetPressedPart(), 0);
}

TEST_F(EditButtonTest, SettingsClampCopyAndSignalTheOwner) {
  TEditButtonsEh buttons(form.get(), ItemClassOf<TEditButtonEh>());
  std::vector<TCollectionItem*> changed;
  buttons.OnChanged = [&](TObject*, TCollectionItem* item) { changed.push_back(item); };
  TEditButtonEh* b = buttons.Add();
  changed.clear();
  for (auto [set, got] : {std::pair{0, 1}, {-3, 1}, {9, 4}, {3, 3}}) {
    b->SetNumGlyphs(set);
    EXPECT_EQ(b->GetNumGlyphs(), got);
  }
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back(), b);
  b->SetStyle(ebsEllipsisEh);
  b->SetHint("pick");
  TVisibleEditButtonEh visible(*form);
  EXPECT_TRUE(visible.GetVisible());
  EXPECT_EQ(visible.GetShortCut(), TVisibleEditButtonEh::kDefaultShortCut);
  visible.Assign(b);
  EXPECT_EQ(visible.GetStyle(), ebsEllipsisEh);
  EXPECT_EQ(visible.GetHint(), "pick");
  EXPECT_EQ(visible.GetNumGlyphs(), 3);
  EXPECT_FALSE(visible.GetVisible());
}

TEST_F(EditButtonTest, ALayoutCarriesTheActionBeforeTheButtonsOwnValues) {
  RegisterGridEditorsClasses();
  std::vector<AnsiString> names;
  for (const TPropInfo& p : GetClass("TEditButtonEh")->Properties) names.push_back(p.Name);
  EXPECT_EQ(names, (std::vector<AnsiString>{"Action", "DropdownMenu", "Enabled", "Glyph", "Hint", "NumGlyphs",
                                            "ShortCut", "Style", "Visible", "Width"}));
}

TEST_F(EditButtonTest, AButtonsControlIsASmallReplicatableKeyInItsEdit) {
  TEditButtonEh b(*form);
  TEditButtonControlEh* control = b.CreateButtonControl();
  EXPECT_EQ(control->Owner(), form.get());
  EXPECT_EQ(control->GetParent(), form.get());
  EXPECT_EQ(control->GetWidth(), 10);
  EXPECT_EQ(control->GetHeight(), 17);
  EXPECT_TRUE(control->GetVisible());
  EXPECT_FALSE(control->GetTransparent());
  EXPECT_TRUE(control->GetControlStyle() & csReplicatable);
}

TEST_F(EditButtonTest, ClickRunsTheHandlerOrTheLinkedAction) {
  TEditButtonEh b(*form);
  TCustomAction action(form.get());
  Integer runs = 0;
  action.OnExecute = [&](TObject*) { ++runs; };
  action.SetHint("from action");
  b.SetAction(&action);
  EXPECT_EQ(b.GetHint(), "from action");
  bool handled = false;
  b.Click(&b, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(runs, 1);
  action.SetEnabled(false);
  EXPECT_FALSE(b.GetEnabled());
  b.OnClick = [&](TObject*, bool& h) { h = false; };
  handled = true;
  b.Click(&b, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(runs, 1);
}

// Each property follows the action only while the button still holds the action's value.
TEST_F(EditButtonTest, AnActionChangeReachesEachLinkedPropertyOnly) {
  struct Case {
    const char* name;
    std::function<void(TEditButtonEh&)> unlink;  // the button sets a value of its own
    std::function<void(TCustomAction&)> change;  // then the action changes every property
    std::function<bool(TEditButtonEh&)> followed;
    bool ownStays;  // a Boolean has no third value to tell a kept one from a followed one
  };
  const Case cases[] = {
      {"ShortCut", [](TEditButtonEh& b) { b.SetShortCut(300); }, [](TCustomAction& a) { a.SetShortCut(200); },
       [](TEditButtonEh& b) { return b.GetShortCut() == 200; }, true},
      {"Hint", [](TEditButtonEh& b) { b.SetHint("own"); }, [](TCustomAction& a) { a.SetHint("new"); },
       [](TEditButtonEh& b) { return b.GetHint() == "new"; }, true},
      {"Enabled", [](TEditButtonEh& b) { b.SetEnabled(false); }, [](TCustomAction& a) { a.SetEnabled(false); },
       [](TEditButtonEh& b) { return !b.GetEnabled(); }, false},
      {"Visible", [](TEditButtonEh& b) { b.SetVisible(false); }, [](TCustomAction& a) { a.SetVisible(false); },
       [](TEditButtonEh& b) { return !b.GetVisible(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCustomAction action(form.get());
    action.SetShortCut(100);
    action.SetHint("old");
    TEditButtonEh linked(*form), own(*form);
    linked.SetAction(&action);
    own.SetAction(&action);
    EXPECT_EQ(linked.GetShortCut(), 100);
    c.unlink(own);
    c.change(action);
    EXPECT_TRUE(c.followed(linked)) << "a linked property follows the action";
    if (c.ownStays) { EXPECT_FALSE(c.followed(own)) << "a value the button set itself stays"; }
  }
}

// A layout leaves out what the linked action supplies; a value the button holds apart from
// the action is its own and is kept.
TEST_F(EditButtonTest, ALayoutLeavesOutWhatTheActionSupplies) {
  RegisterGridEditorsClasses();
  TCustomAction action(form.get());
  action.SetEnabled(false);
  action.SetHint("from the action");
  action.SetShortCut(100);
  action.SetVisible(false);
  for (bool visibleButton : {false, true}) {
    SCOPED_TRACE(visibleButton);
    TEditButtonsEh buttons(form.get(), visibleButton ? ItemClassOf<TVisibleEditButtonEh>() : ItemClassOf<TEditButtonEh>());
    TEditButtonEh* linked = buttons.Add();
    TEditButtonEh* own = buttons.Add();
    const TClassInfo* cls = ClassInfoOf(linked);
    auto stored = [&](TEditButtonEh* b, const char* name) {
      const TPropInfo* p = cls->FindProperty(name);
      return !p->Stored || p->Stored(b);
    };
    const char* names[] = {"Enabled", "Hint", "ShortCut", "Visible"};
    for (const char* name : names) EXPECT_TRUE(stored(linked, name)) << name << " without an action";
    linked->SetAction(&action);
    own->SetAction(&action);
    own->SetEnabled(true);
    own->SetHint("own");
    own->SetShortCut(200);
    own->SetVisible(true);
    for (const char* name : names) {
      EXPECT_FALSE(stored(linked, name)) << name << " comes from the action";
      EXPECT_TRUE(stored(own, name)) << name << " is the button's own";
    }
  }
}

}  // namespace

namespace {

TEST_F(EditButtonTest, AThemedFlatKeyRestsAsAFrameOrWithAPictureHot) {
  button->SetStyle(ebsGlyphEh);
  button->SetFlat(true);
  button->SetCaption("7");
  button->SetBounds(10, 10, 27, 22);
  InputMouseMove(At(form.get(), 300, 250));
  Application->ProcessMessages();
  auto edgeInk = [&] {
    button->Invalidate();
    Application->ProcessMessages();
    int ink = 0;
    for (int y = 2; y < 20; ++y) ink += PixelOf(button, 0, y) != ColorToRGB(form->GetColor());
    return ink;
  };
  EXPECT_GT(edgeInk(), 10) << "the group-box frame";
  TBitmap glyph;
  glyph.SetSize(8, 8);
  button->GetGlyph()->Assign(&glyph);
  EXPECT_GT(edgeInk(), 10) << "themed, a flat key with a picture shows its hot (raised) face at rest";
  SetThemesEnabled(false);
  EXPECT_EQ(edgeInk(), 0) << "classic, it rests flat until Active";
  button->SetActive(true);
  EXPECT_GT(edgeInk(), 10);
  SetThemesEnabled(true);
}

}  // namespace

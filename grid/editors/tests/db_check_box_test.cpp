// The data-aware check box driven by clicks and the space bar: value lists, grayed
// states, posting, read-only links and data independence.
#include "grid/editors/db_check_box.h"

#include <cctype>
#include <functional>
#include <string>

#include "grid/editors/db_edit.h"

#include "grid/editors/editors_registration.h"
#include "platform/classes/class_registry.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/menus.h"
#include "platform/rtl/settings.h"
#include "platform/ui/gdi/sys_colors.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/ime.h"

namespace {

class DBCheckBoxTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridEditorsClasses();
    data = std::make_unique<TMemoryDataSet>(nullptr);
    data->FieldDefs()->Add("S", ftString, 10);
    data->FieldDefs()->Add("B", ftBoolean);
    data->Open();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(data.get());
    box = new TDBCheckBoxEh(form.get());
    box->SetParent(form.get());
    box->SetBounds(10, 10, 120, 17);
    box->SetCaption("Box");
    ShowForm();
  }
  void TearDown() override {
    form.reset();
    source.reset();
    data.reset();
    StdControlTest::TearDown();
  }
  void Click() { ClickAt(box, 6, 8); }

  std::unique_ptr<TMemoryDataSet> data;
  std::unique_ptr<TDataSource> source;
  TDBCheckBoxEh* box = nullptr;  // owned by the form
};

TEST_F(DBCheckBoxTest, ValueListsMapTextsAndATrailingSemicolonTakesTheEmptyText) {
  box->SetValueChecked("Yes;Y");
  box->SetValueUnchecked("No;N;");
  box->SetDataSource(source.get());
  box->SetDataField("S");
  struct Case {
    Variant stored;
    TCheckBoxState state;
  };
  const Case cases[] = {{Variant("y"), cbChecked}, {Variant("YES"), cbChecked}, {Variant("n"), cbUnchecked},
                        {Null(), cbUnchecked},     {Variant("maybe"), cbGrayed}};
  for (const Case& c : cases) {
    data->AppendRecord({c.stored, Null()});
    EXPECT_EQ(box->GetState(), c.state) << VarToStr(c.stored);
  }
  box->SetChecked(true);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "Yes");
  box->SetChecked(false);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "No");
}

// Every ";"-separated name counts, an empty one too (between two ";" or blank after the
// last): the empty text then matches it.
TEST_F(DBCheckBoxTest, AnEmptyNameInAValueListTakesTheEmptyText) {
  box->SetDataSource(source.get());
  box->SetDataField("S");
  data->AppendRecord({Variant(""), Null()});
  struct Case {
    const char* unticked;
    const char* text;
    TCheckBoxState state;
  } cases[] = {
      {"No;;N", "", cbUnchecked}, {"No; ", "", cbUnchecked}, {";No", "", cbUnchecked},
      {"No;N", "", cbGrayed},     {"", "", cbGrayed},        {" No ; N", "n", cbUnchecked},
  };
  for (const Case& c : cases) {
    data->Edit();
    data->FieldByName("S")->SetAsString(c.text);
    data->Post();
    box->SetValueUnchecked(c.unticked);
    EXPECT_EQ(box->GetState(), c.state) << "'" << c.unticked << "' '" << c.text << "'";
  }
}

TEST_F(DBCheckBoxTest, BooleanFieldsUseTheirValueUntilTheTextsChange) {
  data->AppendRecord({Variant("True"), Null()});
  box->SetDataSource(source.get());
  box->SetDataField("B");
  EXPECT_EQ(box->GetState(), cbGrayed);
  Click();
  EXPECT_EQ(box->GetState(), cbChecked);
  data->Post();
  EXPECT_TRUE(data->FieldByName("B")->GetAsBoolean());
  box->SetValueChecked("Yes");
  EXPECT_EQ(box->GetState(), cbGrayed);  // "True" is no longer a ticked text
}

TEST_F(DBCheckBoxTest, ClicksCycleThroughGrayedAndTheSpaceBarToggles) {
  box->SetAllowGrayed(true);
  std::vector<TCheckBoxState> seen;
  for (int i = 0; i < 3; ++i) {
    Click();
    seen.push_back(box->GetState());
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
  box->SetFocus();
  Key(VK_SPACE);
  EXPECT_EQ(box->GetState(), cbGrayed);
}

// The form's Cancel button, counting the clicks Escape gives it.
void AddCancelButton(TForm* form, int& cancels) {
  auto* cancel = new TButton(form);
  cancel->SetParent(form);
  cancel->SetBounds(10, 40, 75, 25);
  cancel->SetCancel(true);
  cancel->OnClick = [&cancels](TObject*) { ++cancels; };
}

TEST_F(DBCheckBoxTest, EscapeUndoesAnUnpostedChangeBeforeTheFormsCancelButtonSeesIt) {
  int cancels = 0;
  AddCancelButton(form.get(), cancels);
  data->AppendRecord({Variant("x"), Variant(false)});
  box->SetDataSource(source.get());
  box->SetDataField("B");
  box->SetFocus();
  Application->ProcessMessages();
  // Unchanged, Escape is the form's.
  Key(VK_ESCAPE);
  EXPECT_EQ(cancels, 1);
  // Changed, Escape restores the field's state and stays with the box.
  Key(VK_SPACE);
  ASSERT_EQ(box->GetState(), cbChecked);
  Key(VK_ESCAPE);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(box->GetState(), cbUnchecked);
}

// Value lists set by the program reload the field's state: Escape then stays the form's,
// as nothing the user changed waits to be undone.
TEST_F(DBCheckBoxTest, ValueListsSetByTheProgramLeaveEscapeToTheForm) {
  int cancels = 0;
  AddCancelButton(form.get(), cancels);
  data->AppendRecord({Variant("Yes"), Variant(false)});
  box->SetDataSource(source.get());
  box->SetDataField("S");
  ASSERT_EQ(box->GetState(), cbGrayed);
  box->SetFocus();
  Application->ProcessMessages();
  box->SetValueChecked("Yes");
  ASSERT_EQ(box->GetState(), cbChecked);
  Key(VK_ESCAPE);
  EXPECT_EQ(cancels, 1) << "after ValueChecked";
  box->SetValueUnchecked("Yes");
  box->SetValueChecked("No");
  ASSERT_EQ(box->GetState(), cbUnchecked);
  Key(VK_ESCAPE);
  EXPECT_EQ(cancels, 2) << "after ValueUnchecked";
  EXPECT_EQ(data->State(), dsBrowse);
}

TEST_F(DBCheckBoxTest, DataIndependentStatesStoreBooleansOrNull) {
  EXPECT_EQ(box->GetState(), cbUnchecked);
  EXPECT_TRUE(VariantsEqual(box->DataLink()->OwnValue, Variant(false)));
  box->SetState(cbGrayed);
  EXPECT_TRUE(VarIsNull(box->DataLink()->OwnValue));
  box->SetState(cbChecked);
  EXPECT_TRUE(VariantsEqual(box->DataLink()->OwnValue, Variant(true)));
}

TEST_F(DBCheckBoxTest, AReadOnlyLinkIgnoresClicks) {
  data->AppendRecord({Variant("x"), Variant(false)});
  box->SetDataSource(source.get());
  box->SetDataField("B");
  box->SetReadOnly(true);
  Click();
  EXPECT_EQ(box->GetState(), cbUnchecked);
  EXPECT_EQ(data->State(), dsBrowse);
}

TEST_F(DBCheckBoxTest, TheCaptionsAcceleratorFocusesAndToggles) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 40, 120, 21);
  box->SetCaption("Case(&C)");
  edit->SetFocus();
  Application->ProcessMessages();
  AltKey('C');
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(box->GetState(), cbChecked);
  AltKey('C');
  EXPECT_EQ(box->GetState(), cbUnchecked);
}

// The rightmost column holding caption ink, and whether the box (white inside, themes off)
// sits at the left or the right end.
struct CheckBoxInk {
  int captionRight = -1;
  bool boxLeft = false, boxRight = false;
};

TEST_F(DBCheckBoxTest, TheAmpersandUnderlinesAndRightToLeftPutsTheBoxRight) {
  SetThemesEnabled(false);
  auto ink = [&] {
    box->Invalidate();
    Application->ProcessMessages();
    CheckBoxInk found;
    const int w = box->GetWidth(), mid = box->GetHeight() / 2;
    for (int x = 0; x < w; ++x) {
      const COLORREF c = PixelOf(box, x, mid);
      if (GetRValue(c) == 255 && GetGValue(c) == 255 && GetBValue(c) == 255) {
        if (x < 16) found.boxLeft = true;
        if (x >= w - 16) found.boxRight = true;
      }
      for (int y = 0; y < box->GetHeight(); ++y)
        if (x > 18 && x < w - 18 && GetRValue(PixelOf(box, x, y)) < 64) found.captionRight = x;
    }
    return found;
  };
  box->SetCaption("Case(C)");
  const CheckBoxInk plain = ink();
  box->SetCaption("Case(&C)");
  const CheckBoxInk marked = ink();
  EXPECT_EQ(marked.captionRight, plain.captionRight) << "the ampersand is not drawn";
  EXPECT_TRUE(marked.boxLeft);
  EXPECT_FALSE(marked.boxRight);
  SysLocaleMiddleEast = true;
  box->SetBiDiMode(bdRightToLeft);
  const CheckBoxInk mirrored = ink();
  SysLocaleMiddleEast = false;
  EXPECT_FALSE(mirrored.boxLeft);
  EXPECT_TRUE(mirrored.boxRight);
}

// Reading right to left puts the box at the right only where the data-aware rule mirrors the
// field: in a middle-east locale, for a field shown at the left (or with no field at all).
TEST_F(DBCheckBoxTest, RightToLeftPlacesTheBoxByTheFieldsAlignment) {
  SetThemesEnabled(false);
  data->AppendRecord({Variant("False"), Variant(false)});  // unticked: the box is white inside
  box->SetBiDiMode(bdRightToLeft);
  struct Case {
    bool middleEast;
    const char* field;  // nullptr: data-independent
    Integer fieldAlignment;
    bool boxRight;
  } cases[] = {
      {true, nullptr, taLeftJustify, true},
      {true, "B", taLeftJustify, true},
      {true, "S", taRightJustify, false},
      {false, "B", taLeftJustify, false},
      {false, nullptr, taLeftJustify, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field != nullptr ? c.field : "none") + (c.middleEast ? " middle east" : ""));
    SysLocaleMiddleEast = c.middleEast;
    data->FieldByName("S")->SetAlignment(c.fieldAlignment);
    box->SetDataSource(c.field != nullptr ? source.get() : nullptr);
    box->SetDataField(c.field != nullptr ? c.field : "");
    if (c.field == nullptr) box->SetState(cbUnchecked);
    box->Invalidate();
    Application->ProcessMessages();
    // The box is white inside with themes off; the caption's background is the box's colour.
    const int mid = box->GetHeight() / 2, w = box->GetWidth();
    auto white = [&](int x) { return (PixelOf(box, x, mid) & 0xFFFFFF) == RGB(255, 255, 255); };
    ASSERT_EQ(box->GetState(), cbUnchecked);
    EXPECT_EQ(white(w - 4), c.boxRight);
    EXPECT_EQ(white(3), !c.boxRight);
  }
  SysLocaleMiddleEast = false;
}

TEST_F(DBCheckBoxTest, ACancelledPressDoesNotToggle) {
  Press(box, 6, 8);
  box->Perform(WM_CANCELMODE, 0, 0);
  Release(box, 6, 8);
  EXPECT_EQ(box->GetState(), cbUnchecked);
  Click();
  EXPECT_EQ(box->GetState(), cbChecked);
}

// A press ended by cancel mode is released where no click can happen: the box hears a
// left-button release at (-1, -1), lets go of the mouse and stays as it was.
TEST_F(DBCheckBoxTest, CancelModeEndsAPressWithAReleaseOutsideTheBox) {
  std::vector<std::string> ups;
  box->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, Integer x, Integer y) {
    ups.push_back(std::to_string(b) + "@" + std::to_string(x) + "," + std::to_string(y));
  };
  Press(box, 6, 8);
  ASSERT_TRUE(box->GetMouseCapture());
  box->Perform(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(ups, std::vector<std::string>{"0@-1,-1"});
  EXPECT_FALSE(box->GetMouseCapture());
  EXPECT_EQ(box->GetState(), cbUnchecked);
  // Without a press held, cancel mode sends nothing.
  ups.clear();
  box->Perform(WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(ups.empty());
  // Nor while a press is still focusing the box (an error shown as the focus leaves
  // another control cancels the mode): only the real release follows.
  Release(box, 6, 8);
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 40, 120, 21);
  edit->SetFocus();
  Application->ProcessMessages();
  edit->OnExit = [this](TObject*) { box->Perform(WM_CANCELMODE, 0, 0); };
  clock->now += 1000;
  ups.clear();
  ClickAt(box, 6, 8);
  EXPECT_EQ(ups, std::vector<std::string>{"0@6,8"});
  EXPECT_EQ(box->GetState(), cbChecked);
}

// One click is one OnClick, with the new state, whether the click also moves the focus to
// the box or not; and a field that the control losing the focus stores into as the box
// takes it reloads the box without a click of its own.
TEST_F(DBCheckBoxTest, OneClickFiresOnClickOnceAlsoWhenItTakesTheFocus) {
  auto* edit = new TDBEditEh(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 40, 120, 21);
  box->SetValueChecked("Yes;Y");
  box->SetValueUnchecked("No;N");
  data->AppendRecord({Variant("y"), Null()});
  box->SetDataSource(source.get());
  box->SetDataField("S");
  std::vector<TCheckBoxState> clicks;
  box->OnClick = [&](TObject*) { clicks.push_back(box->GetState()); };
  struct Case {
    bool focused;           // the box has the focus before the click
    const char* typed;      // text typed into the edit over S first, or nullptr
    TCheckBoxState after;
    const char* what;
  } cases[] = {
      {false, nullptr, cbUnchecked, "another control focused"},
      {true, nullptr, cbChecked, "the box focused"},
      {false, "n", cbChecked, "the edit stores N as it loses the focus: unticked, then the click ticks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock->now += 1000;  // no double click with the last case's click
    if (c.typed != nullptr) {
      edit->SetDataSource(source.get());
      edit->SetDataField("S");
      edit->SetFocus();
      Application->ProcessMessages();
      edit->SelectAll();
      for (const char* t = c.typed; *t != 0; ++t) Key(static_cast<UINT>(std::toupper(*t)));
      ASSERT_EQ(edit->GetText(), c.typed);
    } else if (!c.focused) {
      edit->SetFocus();
      Application->ProcessMessages();
    }
    ASSERT_EQ(box->Focused(), c.focused);
    clicks.clear();
    Click();
    EXPECT_TRUE(box->Focused());
    EXPECT_EQ(box->GetState(), c.after);
    EXPECT_EQ(clicks, std::vector<TCheckBoxState>{c.after});
  }
}

// A disabled caption is embossed: first one pixel right and down in the highlight-text
// colour, then in place in grey. The scheme here gives the highlight text and the button
// highlight colours of their own, which the default scheme paints alike.
TEST_F(DBCheckBoxTest, ADisabledCaptionIsEmbossedInTheHighlightTextColour) {
  SetThemesEnabled(false);
  const int indexes[] = {COLOR_HIGHLIGHTTEXT, COLOR_BTNHIGHLIGHT};
  const COLORREF scheme[] = {RGB(0, 200, 0), RGB(200, 0, 200)};
  const COLORREF saved[] = {GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_BTNHIGHLIGHT)};
  SetSysColors(2, indexes, scheme);
  box->SetCaption("MMMM");
  box->SetEnabled(false);
  box->Invalidate();
  Application->ProcessMessages();
  int embossed = 0, button = 0, grey = 0;
  for (int x = 18; x < box->GetWidth(); ++x)
    for (int y = 0; y < box->GetHeight(); ++y) {
      const COLORREF c = PixelOf(box, x, y) & 0xFFFFFF;
      embossed += c == scheme[0];
      button += c == scheme[1];
      grey += c == GetSysColor(COLOR_GRAYTEXT);
    }
  SetSysColors(2, indexes, saved);
  EXPECT_GT(grey, 0);
  EXPECT_GT(embossed, 0);
  EXPECT_EQ(button, 0);
}

}  // namespace

namespace {

// A box painted as a copy, as a grid paints one per row: it shows the field of the row being
// painted, never its own state, focus or pressing.
class PaintCopyBox : public TDBCheckBoxEh {
 public:
  using TDBCheckBoxEh::TDBCheckBoxEh;
  void SetPaintCopy(bool on) {
    SetControlState(on ? GetControlState() | csPaintCopy : GetControlState() & ~csPaintCopy);
  }
  using TDBCheckBoxEh::ChangeState;
};

TEST_F(DBCheckBoxTest, ACopyPaintsTheFieldOfTheRowWithoutFocusAndADesignedBoxPaintsEnabled) {
  // A box's pixels as its window shows them after a repaint.
  auto Pixels = [](TWinControl* control) {
    control->Invalidate();
    Application->ProcessMessages();
    std::vector<COLORREF> pixels;
    for (int y = 0; y < control->GetHeight(); ++y)
      for (int x = 0; x < control->GetWidth(); ++x) pixels.push_back(PixelOf(control, x, y));
    return pixels;
  };
  // How many pixels two paintings differ in.
  auto Differ = [](const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  };
  SetThemesEnabled(false);
  data->AppendRecord({Variant("x"), Variant(true)});
  auto* copy = new PaintCopyBox(form.get());
  copy->SetParent(form.get());
  copy->SetBounds(10, 40, 120, 17);
  copy->SetCaption("Box");
  copy->SetDataSource(source.get());
  copy->SetDataField("B");
  auto* ticked = new TDBCheckBoxEh(form.get());
  ticked->SetParent(form.get());
  ticked->SetBounds(10, 70, 120, 17);
  ticked->SetCaption("Box");
  ticked->SetState(cbChecked);
  Application->ProcessMessages();
  copy->SetFocus();
  Application->ProcessMessages();
  ASSERT_TRUE(copy->Focused());
  ASSERT_EQ(copy->GetState(), cbChecked);
  // The row being painted says ticked; the box, out of step with it, says unticked.
  copy->ChangeState(cbUnchecked);
  copy->SetPaintCopy(true);
  const std::vector<COLORREF> painted = Pixels(copy);
  copy->SetPaintCopy(false);
  EXPECT_EQ(Differ(painted, Pixels(ticked)), 0) << "a copy shows the row's field, unfocused";
  EXPECT_GT(Differ(Pixels(copy), Pixels(ticked)), 0) << "the box itself shows its own state";

  // Being designed, a disabled box paints as an enabled one.
  ticked->SetEnabled(false);
  const std::vector<COLORREF> disabled = Pixels(ticked);
  ticked->SetDesigning(true);
  const std::vector<COLORREF> designed = Pixels(ticked);
  ticked->SetDesigning(false);
  ticked->SetEnabled(true);
  EXPECT_GT(Differ(designed, disabled), 0);
  EXPECT_EQ(Differ(designed, Pixels(ticked)), 0);
}

}  // namespace

namespace {

// Counts the box's paintings.
class CountedBox : public TDBCheckBoxEh {
 public:
  using TDBCheckBoxEh::TDBCheckBoxEh;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    TDBCheckBoxEh::Paint();
  }
};

// The box shows the focus, its always-shown border and the rest of its look as soon as they
// change, without waiting for some other reason to repaint.
TEST_F(DBCheckBoxTest, FocusAndBorderChangesRepaintTheBox) {
  auto* counted = new CountedBox(form.get());
  counted->SetParent(form.get());
  counted->SetBounds(10, 40, 120, 17);
  counted->SetCaption("Counted");
  Application->ProcessMessages();
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"focus taken", [&] { counted->SetFocus(); }},
      {"focus lost", [&] { box->SetFocus(); }},
      {"border always shown", [&] { counted->SetAlwaysShowBorder(true); }},
      {"border shown when hot", [&] { counted->SetAlwaysShowBorder(false); }},
      {"enabled", [&] { counted->SetEnabled(false); }},
      {"caption", [&] { counted->SetCaption("Other"); }},
  };
  for (const Case& c : cases) {
    Application->ProcessMessages();
    counted->paints = 0;
    c.change();
    Application->ProcessMessages();
    EXPECT_GT(counted->paints, 0) << c.what;
  }
  EXPECT_FALSE(counted->GetAlwaysShowBorder());
}

// A click on the box reports its events as the platform's own check box does: the press,
// the click (with the new state), then the release.
TEST_F(DBCheckBoxTest, AClickComesBetweenThePressAndTheReleaseAsOnThePlatformsBox) {
  auto* plain = new TCheckBox(form.get());
  plain->SetParent(form.get());
  plain->SetBounds(200, 10, 100, 17);
  std::vector<std::string> log;
  auto hook = [&log](auto* control, const std::string& name, std::function<std::string()> state) {
    control->OnMouseDown = [&log, name](TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
      log.push_back(name + " down " + std::to_string(x) + "," + std::to_string(y));
    };
    control->OnMouseUp = [&log, name](TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
      log.push_back(name + " up " + std::to_string(x) + "," + std::to_string(y));
    };
    control->OnClick = [&log, name, state](TObject*) { log.push_back(name + " click " + state()); };
  };
  hook(plain, "plain", [plain] { return std::to_string(plain->GetChecked()); });
  hook(box, "box", [this] { return std::to_string(box->GetChecked()); });
  for (TWinControl* control : {static_cast<TWinControl*>(plain), static_cast<TWinControl*>(box)}) {
    control->SetFocus();
    Application->ProcessMessages();
    clock->now += 1000;
    ClickAt(control, 6, 8);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"plain down 6,8", "plain click 1", "plain up 6,8", "box down 6,8",
                                           "box click 1", "box up 6,8"}));
}

// The box takes no typed text: the input method does not compose for it.
TEST_F(DBCheckBoxTest, TheInputMethodIsOffForTheBox) {
  EXPECT_EQ(box->GetImeMode(), imDisable);
  box->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(InputMethodEnabled(box->GetHandle()));
}

}  // namespace

namespace {

// The box publishes OnContextPopup: a right click and the menu key ask it first, and only an
// unanswered request shows the box's popup menu.
TEST_F(DBCheckBoxTest, ContextPopupComesBeforeTheMenu) {
  ASSERT_NE(FindClass("TDBCheckBoxEh")->FindProperty("OnContextPopup"), nullptr);
  auto* menu = new TPopupMenu(form.get());
  std::vector<std::string> log;
  menu->OnPopup = [&](TObject*) { log.push_back(menu->GetPopupComponent() == box ? "menu box" : "menu ?"); };
  box->SetPopupMenu(menu);
  bool take = false;
  box->OnContextPopup = [&](TObject* sender, TPoint pos, bool& handled) {
    log.push_back(std::string(sender == box ? "ask box " : "ask ? ") + std::to_string(pos.x) + "," +
                  std::to_string(pos.y));
    handled = take;
  };
  using Log = std::vector<std::string>;
  for (bool answer : {false, true}) {
    take = answer;
    log.clear();
    ClickAt(box, 30, 8, MouseButton::Right);
    EXPECT_EQ(log, (answer ? Log{"ask box 30,8"} : Log{"ask box 30,8", "menu box"}));
    log.clear();
    box->SetFocus();
    Key(VK_APPS);
    EXPECT_EQ(log, (answer ? Log{"ask box -1,-1"} : Log{"ask box -1,-1", "menu box"}));
  }
}

}  // namespace

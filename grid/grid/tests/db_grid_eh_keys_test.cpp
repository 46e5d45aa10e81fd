// The data grid's key table on the fake backend: right-to-left arrows, the find dialog reached
// from the keyboard, the keys that refine an incremental search, and Esc in the grid's own
// mouse modes; a column-exit handler that moves the column itself.
#include "grid/grid/db_grid_eh.h"

#include <cstring>
#include <vector>

#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_selection_eh.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/numconv.h"

namespace {

class DBGridKeysTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}, {"City", {ftString, 20}}}, 380, 200);
    for (int i = 1; i <= 30; ++i)
      data->AppendRecord({Variant("r" + IntToStr(i)), Variant(i), Variant("c" + IntToStr(i))});
    data->First();
    grid->SetDataSource(source.get());
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetWidth(60);
    grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ShowFindDialogProc = savedFindDialog_;
    DataGridFixture::TearDown();
  }
  // A key pressed with the modifier keys held down around it.
  void KeyWith(UINT vk, UINT modifiers) {
    const UINT keys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    const UINT bits[] = {MOD_SHIFT_KEY, MOD_CONTROL_KEY, MOD_ALT_KEY};
    for (int i = 0; i < 3; ++i)
      if (modifiers & bits[i]) InputKey(keys[i], true, modifiers);
    Key(vk, modifiers);
    for (int i = 2; i >= 0; --i)
      if (modifiers & bits[i]) InputKey(keys[i], false, 0);
    Application->ProcessMessages();
  }
  void Type(const char16_t* text) {
    InputText(text);
    Application->ProcessMessages();
  }
  // Records the texts the find dialog is opened with.
  void CatchFindDialog() {
    ShowFindDialogProc = [this](TCustomDBGridEh*, const AnsiString& text, bool, const AnsiString&, bool) {
      opened.push_back(text);
    };
  }
  Integer RecNo() { return data->GetRecNo(); }

  std::vector<AnsiString> opened;

 private:
  TShowFindDialogProc savedFindDialog_ = ShowFindDialogProc;
};

// Mirrored, the columns run from the right: Left steps to the next column, Right to the one
// before, and with Ctrl to the last and the first.
TEST_F(DBGridKeysTest, RightToLeftArrowsFollowTheMirroredColumns) {
  grid->SetBiDiMode(bdRightToLeft);
  Application->ProcessMessages();
  struct Case {
    UINT key, modifiers;
    Integer from, to;
  };
  const Case cases[] = {{VK_LEFT, 0, 1, 2},
                        {VK_RIGHT, 0, 1, 0},
                        {VK_LEFT, MOD_CONTROL_KEY, 1, 2},
                        {VK_RIGHT, MOD_CONTROL_KEY, 1, 0}};
  for (const Case& c : cases) {
    grid->SetCurrentColumnIndex(c.from);
    KeyWith(c.key, c.modifiers);
    EXPECT_EQ(grid->GetCurrentColumnIndex(), c.to) << c.key << " " << c.modifiers;
  }
  grid->SetBiDiMode(bdLeftToRight);
  grid->SetCurrentColumnIndex(1);
  KeyWith(VK_LEFT, 0);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 0);
}

// Without an action centre the grid opens the registered find dialog itself; opened from an
// incremental search it gets no text.
TEST_F(DBGridKeysTest, TheFindShortcutReachesTheDialogWithAndWithoutTheCentre) {
  CatchFindDialog();
  grid->SetOptionsEh(grid->GetOptionsEh() | dghIncSearch | dghDialogFind | dghPreferIncSearch);
  Type(u"r2");
  ASSERT_TRUE(grid->IncSearchActive());
  KeyWith('F', MOD_CONTROL_KEY);
  EXPECT_FALSE(grid->IncSearchActive());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "");
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghIncSearch);
  grid->CenterDetached(grid->GetCenter());
  ASSERT_EQ(grid->GetCenter(), nullptr);
  KeyWith('F', MOD_CONTROL_KEY);
  EXPECT_EQ(opened.size(), 2u) << "the registered routine, called directly";
}

// Backspace shortens the search when its key goes down (not with a modifier held); the key
// press hears its character as it hears the others.
TEST_F(DBGridKeysTest, BackspaceShortensTheSearchAndIsHeard) {
  grid->SetOptionsEh((grid->GetOptionsEh() | dghIncSearch) & ~dghDialogFind);
  KeyWith('F', MOD_CONTROL_KEY);
  AnsiString heard;
  grid->OnKeyPress = [&](TObject*, char& key) { heard += key == '\b' ? '<' : key; };
  Type(u"r25");
  ASSERT_EQ(grid->IncSearchText(), "r25");
  KeyWith(VK_BACK, 0);
  EXPECT_EQ(grid->IncSearchText(), "r2");
  EXPECT_EQ(heard, "r25<");
  KeyWith(VK_BACK, MOD_SHIFT_KEY);
  EXPECT_EQ(grid->IncSearchText(), "r2") << "Shift+Backspace is no refinement";
  EXPECT_TRUE(grid->IncSearchActive());
}

// Only Ctrl+Enter and Ctrl+Shift+Enter step to the next and the prior match.
TEST_F(DBGridKeysTest, OnlyTheMatchShortcutsStepThroughMatches) {
  grid->SetOptionsEh((grid->GetOptionsEh() | dghIncSearch) & ~dghDialogFind);
  KeyWith('F', MOD_CONTROL_KEY);
  Type(u"r2");
  ASSERT_EQ(RecNo(), 2);
  struct Case {
    UINT modifiers;
    Integer recNo;
  };
  const Case cases[] = {{MOD_CONTROL_KEY, 20},
                        {MOD_CONTROL_KEY, 21},
                        {MOD_CONTROL_KEY | MOD_ALT_KEY, 21},
                        {MOD_CONTROL_KEY | MOD_SHIFT_KEY, 20},
                        {MOD_CONTROL_KEY | MOD_SHIFT_KEY | MOD_ALT_KEY, 20}};
  for (const Case& c : cases) {
    KeyWith(VK_RETURN, c.modifiers);
    EXPECT_EQ(RecNo(), c.recNo) << c.modifiers;
    EXPECT_TRUE(grid->IncSearchActive()) << c.modifiers;
  }
}

// A column-exit handler that makes another column current has the last word: the step that
// fired it goes no further, and the handler's own change does not fire it again.
TEST_F(DBGridKeysTest, AColumnExitHandlerThatMovesTheColumnWins) {
  std::vector<AnsiString> log;
  Integer exits = 0;
  const TNotifyEvent onExit = [&](TObject*) {
    log.push_back("exit " + IntToStr(grid->GetCurrentColumnIndex()));
    // Bounded, so that a handler heard again through its own change cannot recurse for ever.
    if (++exits <= 3) grid->SetCurrentColumnIndex(2);
  };
  const TNotifyEvent onEnter = [&](TObject*) { log.push_back("enter " + IntToStr(grid->GetCurrentColumnIndex())); };
  struct Case {
    UINT key, modifiers;
  };
  for (const Case& c : {Case{VK_LEFT, 0}, Case{VK_HOME, 0}, Case{VK_LEFT, MOD_CONTROL_KEY}, Case{VK_TAB, MOD_SHIFT_KEY}}) {
    grid->OnColExit = nullptr;
    grid->OnColEnter = nullptr;
    grid->SetCurrentColumnIndex(1);
    grid->OnColExit = onExit;
    grid->OnColEnter = onEnter;
    log.clear();
    exits = 0;
    KeyWith(c.key, c.modifiers);
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit 1", "enter 2"})) << c.key << " " << c.modifiers;
    EXPECT_EQ(grid->GetCurrentColumnIndex(), 2) << c.key << " " << c.modifiers;
  }
  // Under row selection the grid's cell stays where it is, but the column change is still
  // announced as a pair.
  grid->OnColExit = nullptr;
  grid->OnColEnter = nullptr;
  grid->SetCurrentColumnIndex(0);
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  log.clear();
  grid->OnColExit = [&](TObject*) { log.push_back("exit"); };
  grid->OnColEnter = [&](TObject*) { log.push_back("enter"); };
  grid->SetCurrentColumnIndex(2);
  EXPECT_EQ(log, (std::vector<AnsiString>{"exit", "enter"}));
  grid->OnColExit = nullptr;
  grid->OnColEnter = nullptr;
}

// Esc while a frozen column is being sized ends the sizing and does what Esc always does:
// the selection goes and the changed cell is reverted.
TEST_F(DBGridKeysTest, EscapeInAFrozenColumnSizingAlsoClearsAndReverts) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetFrozenColsEh(1);
  Application->ProcessMessages();
  KeyWith(VK_DOWN, MOD_SHIFT_KEY);
  ASSERT_NE(grid->Selection()->GetSelectionType(), gstNon);
  data->Edit();
  data->FieldByName("Name")->SetAsString("changed");
  const TRect frozen = CellRect(1, 0);
  const Integer y = (frozen.top + frozen.bottom) / 2;
  clock->now += 1000;  // no double click with an earlier press
  Press(grid, frozen.right, y);
  MoveTo(frozen.right + 30, y);
  ASSERT_EQ(grid->MouseState(), 6);
  Key(VK_ESCAPE);
  EXPECT_EQ(grid->MouseState(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
  EXPECT_EQ(data->State(), dsBrowse);
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "r2");
  Release(grid, frozen.right + 30, y);
  EXPECT_EQ(grid->GetColumns()->Items(0)->GetWidth(), 60);
}

}  // namespace

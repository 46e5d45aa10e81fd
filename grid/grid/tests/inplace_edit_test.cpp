// The cell editor protocol driven by real clicks and keys on the fake backend: opening by
// click, Enter and typing, storing the text when leaving, read-only cells, the editor's
// own Enter, and arrows that leave it only at its edges with the editor always shown.
#include "grid/grid/inplace_edit.h"

#include <map>

#include "grid/grid/custom_grid_eh.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/window/input.h"

namespace {

// An editor that notes the control messages it receives.
class NotingEdit : public TInplaceEdit {
 public:
  using TInplaceEdit::TInplaceEdit;
  std::vector<UINT>* log = nullptr;

 protected:
  void Dispatch(TMessage& m) override {
    if (log != nullptr && m.Msg == CM_CANCELMODE) log->push_back(m.Msg);
    TInplaceEdit::Dispatch(m);
  }
};

class TextGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::TCustomGridEh;
  std::map<std::pair<Integer, Integer>, AnsiString> texts;
  Integer maxLength = 0;
  std::vector<UINT> log;  // the control messages the editor saw
  bool digitsOnly = false;

 protected:
  TInplaceEdit* CreateInplaceEditor() override {
    auto* edit = new NotingEdit(this);
    edit->log = &log;
    return edit;
  }
  bool EditorAcceptsChar(char ch) override { return !digitsOnly || (ch >= '0' && ch <= '9'); }
  void DrawCellContent(Integer, Integer, const TRect&, TGridDrawState) override {}
  void GetEditorText(Integer col, Integer row, AnsiString& text) override { text = texts[{col, row}]; }
  void StoreEditorText(Integer col, Integer row, const AnsiString& text) override { texts[{col, row}] = text; }
  Integer GetEditorMaxLength() override { return maxLength; }
};

class InplaceEditTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    grid = new TextGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 200);
    grid->SetOptions(grid->GetOptions() | bgoEditing);
    grid->texts[{1, 1}] = "alpha";
    grid->texts[{2, 1}] = "beta";
    ShowForm();
    grid->SetFocus();
    Application->ProcessMessages();
  }
  TInplaceEdit* Editor() { return grid->GetInplaceEditor(); }
  bool EditorShown() { return Editor() != nullptr && Editor()->IsEditVisible(); }
  TextGrid* grid = nullptr;  // owned by the form
};

TEST_F(InplaceEditTest, ClickOnTheCurrentCellOpensTheEditorOverIt) {
  ClickAt(grid, 100, 30);
  Application->ProcessMessages();
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{1, 1}));
  EXPECT_EQ(Editor()->GetText(), "alpha");
  EXPECT_EQ(Editor()->GetSelLength(), 5) << "all text selected";
  TRect cell;
  grid->GetCellRect(1, 1, cell);
  EXPECT_EQ(Editor()->GetBoundsRect(), cell);
  EXPECT_EQ(grid->GetEditorCell(), (TGridCoord{1, 1}));
}

TEST_F(InplaceEditTest, TypingOpensTheEditorAndLeavingStoresTheText) {
  InputText(u"x");
  Application->ProcessMessages();
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(Editor()->GetText(), "x");
  Key(VK_DOWN);
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{1, 2}));
  EXPECT_EQ(grid->texts[std::make_pair(1, 1)], "x");
  EXPECT_FALSE(EditorShown()) << "moving closes the editor without bgoAlwaysShowEditor";
  EXPECT_EQ(grid->GetEditorCell(), (TGridCoord{-1, -1}));
  // Enter toggles the editor on the grid.
  Key(VK_RETURN);
  EXPECT_TRUE(EditorShown());
}

TEST_F(InplaceEditTest, ReadOnlyCellsIgnoreTyping) {
  grid->maxLength = -1;
  Key(VK_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_FALSE(grid->GetEditorModifiable());
  Key(VK_END);
  InputText(u"zz\b");
  Key(VK_DELETE);
  Application->ProcessMessages();
  EXPECT_EQ(Editor()->GetText(), "alpha");
}

TEST_F(InplaceEditTest, EnterInTheEditorAlternatesSelectAllAndCaretAtTheEnd) {
  grid->SetOptions(grid->GetOptions() | bgoAlwaysShowEditor);
  grid->SetEditorMode(true);
  Application->ProcessMessages();
  ASSERT_TRUE(EditorShown());
  Editor()->SelectAll();
  Key(VK_RETURN);
  EXPECT_EQ(Editor()->GetSelLength(), 0);
  EXPECT_EQ(Editor()->GetSelStart(), 5);
  Key(VK_RETURN);
  EXPECT_EQ(Editor()->GetSelLength(), 5);
}

// Reloading an open editor shows the cell's text as the grid gives it now: emptying the edit
// on the way is not a change of the cell.
TEST_F(InplaceEditTest, ReloadingTheEditorShowsTheCellsCurrentText) {
  Key(VK_F2);
  ASSERT_TRUE(EditorShown());
  grid->texts[{1, 1}] = "gamma";
  Editor()->ReloadContents();
  EXPECT_EQ(Editor()->GetText(), "gamma");
  EXPECT_EQ(grid->texts[std::make_pair(1, 1)], "gamma");
  InputText(u"x");  // typing still reaches the cell
  Application->ProcessMessages();
  EXPECT_EQ(grid->texts[std::make_pair(1, 1)], Editor()->GetText());
}

TEST_F(InplaceEditTest, ArrowsLeaveTheEditorOnlyAtItsEdgesWhenItStaysShown) {
  grid->SetOptions(grid->GetOptions() | bgoAlwaysShowEditor);
  grid->MoveCurrentCell(2, 1, true, true);
  grid->SetEditorMode(true);
  Application->ProcessMessages();
  ASSERT_TRUE(EditorShown());
  Editor()->SetSelStart(2);
  Key(VK_LEFT);
  EXPECT_EQ(grid->GetCol(), 2) << "the caret moves inside the text";
  Editor()->SetSelStart(0);
  Key(VK_LEFT);
  EXPECT_EQ(grid->GetCol(), 1);
  EXPECT_TRUE(EditorShown());
  EXPECT_EQ(Editor()->GetText(), "alpha");
}

TEST_F(InplaceEditTest, TheCaretEndOfTheSelectionDecidesWhetherArrowsLeave) {
  grid->SetOptions(grid->GetOptions() | bgoAlwaysShowEditor);
  grid->MoveCurrentCell(2, 1, true, true);
  grid->SetEditorMode(true);
  Application->ProcessMessages();
  ASSERT_TRUE(EditorShown());
  // All of "beta" selected from its end back to its start: the caret is at the left.
  SendMessage(Editor()->GetHandle(), EM_SETSEL, 4, 0);
  Key(VK_RIGHT);
  EXPECT_EQ(grid->GetCol(), 2) << "the caret is not at the right side";
  SendMessage(Editor()->GetHandle(), EM_SETSEL, 4, 0);
  Key(VK_LEFT);
  EXPECT_EQ(grid->GetCol(), 1) << "the caret is at the left side";
}

TEST_F(InplaceEditTest, RefusedCharactersBeepAndFontsFollowTheGrid) {
  grid->digitsOnly = true;
  Key(VK_F2);
  ASSERT_TRUE(EditorShown());
  Key(VK_END);
  const int beeps = backend->beeps;
  InputText(u"x7");
  Application->ProcessMessages();
  EXPECT_EQ(Editor()->GetText(), "alpha7");
  EXPECT_EQ(backend->beeps, beeps + 1);
  grid->GetFont()->SetSize(17);
  EXPECT_EQ(Editor()->GetFont()->GetSize(), 17);
}

TEST_F(InplaceEditTest, CancelModeIsPassedToTheEditor) {
  Key(VK_F2);
  ASSERT_TRUE(EditorShown());
  grid->Perform(CM_CANCELMODE, 0, 0);
  EXPECT_EQ(grid->log, (std::vector<UINT>{CM_CANCELMODE}));
}

TEST_F(InplaceEditTest, CellClicksNeedPressAndReleaseOnOneCell) {
  std::vector<TGridCoord> clicks;
  grid->OnCellMouseClick = [&](TCustomGridEh*, TGridCoord cell, TMouseButton, TShiftState, Integer x, Integer y) {
    clicks.push_back(cell);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
  };
  ClickAt(grid, 135, 55);
  Application->ProcessMessages();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], (TGridCoord{2, 2}));
  Press(grid, 135, 55);
  Release(grid, 200, 55);
  Application->ProcessMessages();
  EXPECT_EQ(clicks.size(), 1u);
}

// Moving the column or row under an open editor keeps the typed text with its cell.
TEST_F(InplaceEditTest, TheEditorCellFollowsAMovedColumnOrRow) {
  struct Case {
    bool rows;
    Integer from, to;
    TGridCoord editorCell;
  };
  const Case cases[] = {
      {false, 1, 3, {3, 1}},  // the edited column itself moves
      {false, 0, 2, {0, 1}},  // a column before it moves past it
      {true, 1, 3, {1, 3}},   // the edited row itself moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows ? "rows" : "columns");
    grid->MoveCurrentCell(1, 1, true, true);
    InputText(u"x");
    Application->ProcessMessages();
    ASSERT_TRUE(EditorShown());
    if (c.rows)
      grid->MoveRow(c.from, c.to);
    else
      grid->MoveColumn(c.from, c.to);
    EXPECT_EQ(grid->GetEditorCell(), c.editorCell);
    EXPECT_EQ(Editor()->GetText(), "x") << "the editor was not reloaded";
    Key(VK_DOWN);  // leaving the cell stores the text
    EXPECT_EQ(grid->texts[std::make_pair(c.editorCell.X, c.editorCell.Y)], "x");
    if (c.rows)
      grid->MoveRow(c.to, c.from);
    else
      grid->MoveColumn(c.to, c.from);
    grid->texts.clear();
    grid->texts[{1, 1}] = "alpha";
  }
}

}  // namespace

namespace {

// The shift state of a cell click is the whole state of the release: the modifier keys
// and the buttons still held (Alt is read from the keyboard, as the message cannot say).
TEST_F(InplaceEditTest, CellClicksCarryTheKeysAndButtonsOfTheRelease) {
  struct Case {
    UINT down, up;
    WPARAM keys;
    bool alt;
    TMouseButton button;
    TShiftState shift;
  };
  const Case cases[] = {
      {WM_LBUTTONDOWN, WM_LBUTTONUP, 0, false, mbLeft, 0},
      {WM_LBUTTONDOWN, WM_LBUTTONUP, MK_SHIFT | MK_CONTROL, false, mbLeft, TShiftState(ssShift | ssCtrl)},
      {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_LBUTTON, false, mbRight, TShiftState(ssLeft)},
      {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_RBUTTON | MK_CONTROL, false, mbMiddle, TShiftState(ssCtrl | ssRight)},
      {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_MBUTTON, true, mbRight, TShiftState(ssAlt | ssMiddle)},
  };
  struct Click {
    TMouseButton button;
    TShiftState shift;
  };
  std::vector<Click> clicks;
  grid->OnCellMouseClick = [&](TCustomGridEh*, TGridCoord, TMouseButton button, TShiftState shift, Integer, Integer) {
    clicks.push_back({button, shift});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    clicks.clear();
    if (c.alt) InputKey(VK_MENU, true, MOD_ALT_KEY);
    Application->ProcessMessages();
    grid->Perform(c.down, c.keys, MAKELPARAM(135, 55));
    grid->Perform(c.up, c.keys, MAKELPARAM(135, 55));
    if (c.alt) InputKey(VK_MENU, false);
    Application->ProcessMessages();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].button, c.button);
    EXPECT_EQ(clicks[0].shift, c.shift);
  }
}

}  // namespace

// The editor is shown only by placing it: a hidden editor stays hidden when the grid's
// window is made anew (its windows then come back showing what their controls say).
TEST_F(InplaceEditTest, AHiddenEditorStaysHiddenWhenTheGridWindowIsRecreated) {
  Key(VK_F2);
  ASSERT_TRUE(EditorShown());
  Key(VK_DOWN);
  ASSERT_FALSE(EditorShown());
  grid->SetBorderStyle(bsNone);
  Application->ProcessMessages();
  EXPECT_FALSE(grid->GetEditorMode());
  EXPECT_FALSE(EditorShown());
}

// The cell editor protocol driven by real clicks and keys on the fake backend: opening by
// click, Enter and typing, storing the text when leaving, read-only cells, the editor's
// own Enter, and arrows that leave it only at its edges with the editor always shown.
#include "grid/grid/inplace_edit.h"

#include <map>

#include "grid/grid/custom_grid_eh.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/input.h"

namespace {

class TextGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::TCustomGridEh;
  std::map<std::pair<Integer, Integer>, AnsiString> texts;
  Integer maxLength = 0;

 protected:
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

}  // namespace

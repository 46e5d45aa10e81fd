// The data grid's filter row editor, cell tooltips, cursors and sizing zones, driven through
// input messages on the fake backend: clicks that open the filter editor, its keys and list
// commands, characters typed at the grid while the filter row is edited, tooltips over cut
// titles and cells, the column-selection cursor, frozen-column and live sizing.
#include "grid/grid/db_grid_eh.h"

#include <functional>

#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/db_grid_selection_eh.h"
#include "grid/grid/grid_cursors_eh.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/st_filter_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"

namespace {

class DBGridInputTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"N", {ftInteger, 0}}, {"City", {ftString, 20}}, {"Flag", {ftBoolean, 0}}},
              400, 250);
    const char* names[] = {"Ann", "Bob", "Cid", "Dan", "Eve"};
    const char* cities[] = {"Rome", "Oslo", "Rome", "Kyiv", "Oslo"};
    for (int i = 0; i < 5; ++i)
      data->AppendRecord({Variant(AnsiString(names[i])), Variant(i + 1), Variant(AnsiString(cities[i])),
                          Variant(i % 2 == 0)});
    data->First();
    grid->SetDataSource(source.get());
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) Col(i)->SetWidth(60);
    Application->ProcessMessages();
  }
  TColumnEh* Col(Integer i) { return grid->GetColumns()->Items(i); }
  TPoint FilterCell(Integer dataCol) {
    const TRect r = CellRect(grid->GridColumnOf(dataCol), grid->TitleRowCount());
    return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ShowFilterRow() {
    grid->SetFilterRowVisible(true);
    Application->ProcessMessages();
  }
  void ClickFilter(Integer dataCol) {
    const TPoint p = FilterCell(dataCol);
    ClickAt(grid, p.x, p.y);
  }
  void Type(const char16_t* text) {
    InputText(text);
    Application->ProcessMessages();
  }
  TInplaceFilterEditEh* Editor() { return grid->FilterEditor(); }
  void Advance(Integer ms) {
    clock->now += static_cast<Cardinal>(ms);
    Application->ProcessMessages();
  }
  bool HintShown() { return Application->GetHintWindow() != nullptr && Application->GetHintWindow()->IsShown(); }
  AnsiString ShownHint() { return HintShown() ? Application->GetHintWindow()->GetCaption() : AnsiString("(none)"); }
  // Rests the mouse at (x, y) for a tenth of the hint pause, then for the whole pause; the
  // text shown after each. modifiers: the keys held meanwhile.
  std::pair<AnsiString, AnsiString> RestAt(Integer x, Integer y, UINT modifiers = 0) {
    Application->CancelHint();
    InputMouseMove(At(grid, x, y), modifiers);
    Application->ProcessMessages();
    Advance(Application->GetHintPause() / 10);
    const AnsiString at0 = ShownHint();
    Advance(Application->GetHintPause());
    return {at0, ShownHint()};
  }
};

TEST_F(DBGridInputTest, AFilterRowClickOpensTheEditorAndEnterAppliesWhatWasTyped) {
  ShowFilterRow();
  int applied = 0;
  grid->OnApplyFilter = [&](TObject*) { ++applied; };
  ClickFilter(1);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Editor()->GetVisible());
  EXPECT_TRUE(Editor()->Focused());
  EXPECT_TRUE(grid->GetFilterEditMode());
  EXPECT_EQ(grid->GetFilterColumn(), 1);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 1) << "the filtered column becomes current";
  const TRect cell = CellRect(grid->GridColumnOf(1), grid->TitleRowCount());
  EXPECT_EQ(Editor()->GetLeft(), cell.left + 1);
  Type(u">3");
  Key(VK_RETURN);
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), ">3");
  EXPECT_EQ(applied, 1);
  // A second column: the first one's text stays stored, the editor moves over.
  ClickFilter(2);
  EXPECT_EQ(grid->GetFilterColumn(), 2);
  EXPECT_EQ(Editor()->GetEditText(), "");
  Type(u"Rome");
  ClickAt(grid, FilterCell(0).x, CellRect(1, 3).top + 3);
  EXPECT_FALSE(grid->GetFilterEditMode()) << "a press on the data rows ends filter editing";
  EXPECT_FALSE(Editor()->GetVisible());
  EXPECT_EQ(Col(2)->GetSTFilter()->GetExpressionText(), "Rome");
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), ">3");
  EXPECT_EQ(applied, 1) << "leaving stores the text without applying it";
}

// The always-shown data editor is not counted as shown while the filter row is edited.
TEST_F(DBGridInputTest, TheAlwaysShownEditorStepsBackWhileTheFilterRowIsEdited) {
  grid->SetOptions(grid->GetOptions() | dgAlwaysShowEditor);
  ShowFilterRow();
  EXPECT_TRUE(grid->EditorAlwaysShown());
  ClickFilter(1);
  ASSERT_TRUE(grid->GetFilterEditMode());
  EXPECT_FALSE(grid->EditorAlwaysShown());
  Key(VK_DOWN);
  ASSERT_FALSE(grid->GetFilterEditMode());
  EXPECT_TRUE(grid->EditorAlwaysShown());
}

// A cell editor that is not always shown stays closed when the user comes back from the
// filter row to the data; the always-shown one comes back.
TEST_F(DBGridInputTest, LeavingTheFilterRowReopensOnlyTheAlwaysShownEditor) {
  ShowFilterRow();
  for (const bool always : {false, true}) {
    grid->SetOptions(always ? grid->GetOptions() | dgAlwaysShowEditor : grid->GetOptions() & ~dgAlwaysShowEditor);
    grid->SetFocus();
    Key(VK_F2);
    TInplaceEdit* editor = grid->GetInplaceEditor();
    ASSERT_TRUE(editor != nullptr && editor->IsEditVisible()) << always;
    ClickFilter(grid->GetCurrentColumnIndex());  // the same column: no column change hides it
    ASSERT_TRUE(grid->GetFilterEditMode()) << always;
    EXPECT_FALSE(editor->IsEditVisible()) << always;
    Key(VK_DOWN);
    ASSERT_FALSE(grid->GetFilterEditMode()) << always;
    EXPECT_EQ(editor->IsEditVisible(), always) << always;
  }
}

// A filter cell's drop-down button is drawn faint, and more solid while the mouse is over
// its cell when the grid tracks the hot cell.
TEST_F(DBGridInputTest, FilterButtonsLightUpUnderTheMouse) {
  SetThemesEnabled(false);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghHotTrack);
  ShowFilterRow();
  TDataSource list(nullptr);
  list.SetDataSet(data.get());
  Col(1)->GetSTFilter()->SetListSource(&list);  // a list of values: the cell gets its button
  ASSERT_TRUE(Col(1)->GetSTFilter()->HasDropDownList());
  const TRect cell = CellRect(grid->GridColumnOf(1), grid->TitleRowCount());
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  // How far the button's pixels stand from the cell's own background, in sum.
  auto contrast = [&] {
    grid->Invalidate();
    Application->ProcessMessages();
    const COLORREF back = PixelOf(grid, cell.left + 3, cell.bottom - 2);
    Integer sum = 0;
    for (Integer x = cell.right - w; x < cell.right - 1; ++x)
      for (Integer y = cell.top; y < cell.bottom - 1; ++y) {
        const COLORREF p = PixelOf(grid, x, y);
        sum += std::abs(GetRValue(p) - GetRValue(back)) + std::abs(GetGValue(p) - GetGValue(back)) +
               std::abs(GetBValue(p) - GetBValue(back));
      }
    return sum;
  };
  MoveTo(CellRect(1, 3).left + 3, CellRect(1, 3).top + 3);
  const Integer idle = contrast();
  MoveTo(cell.left + 5, cell.top + 3);
  ASSERT_EQ(grid->GetHotCell().Y, grid->TitleRowCount()) << "the filter cell is hot";
  const Integer hot = contrast();
  EXPECT_GT(idle, 0) << "faint, but drawn";
  EXPECT_GT(hot, idle * 3 / 2) << "under the mouse the button shows more";
  MoveTo(CellRect(1, 3).left + 3, CellRect(1, 3).top + 3);
  EXPECT_EQ(contrast(), idle) << "and faint again when the mouse leaves";
  Col(1)->GetSTFilter()->SetListSource(nullptr);
}

// A cell becomes hot under the mouse only with dghHotTrack: a column whose edit buttons are
// always shown is no exception.
TEST_F(DBGridInputTest, OnlyHotTrackingMakesACellHot) {
  Col(0)->GetPickList()->Add("r1");
  Col(0)->SetAlwaysShowEditButton(true);
  Application->ProcessMessages();
  const Integer col = grid->GridColumnOf(0);
  const TRect cell = CellRect(col, 3);
  const struct {
    bool hotTrack;
    TGridCoord hot;
  } cases[] = {{false, TGridCoord{-1, -1}}, {true, TGridCoord{col, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hotTrack ? "dghHotTrack" : "no dghHotTrack");
    grid->SetOptionsEh(c.hotTrack ? grid->GetOptionsEh() | dghHotTrack : grid->GetOptionsEh() & ~dghHotTrack);
    MoveTo(CellRect(col, 1).left + 3, CellRect(col, 1).bottom + 40);  // off the cell first
    MoveTo(cell.left + 3, cell.top + 3);
    EXPECT_EQ(grid->GetHotCell().X, c.hot.X);
    EXPECT_EQ(grid->GetHotCell().Y, c.hot.Y);
    MoveTo(cell.right - 3, cell.top + 3);  // over its edit button
    EXPECT_EQ(grid->GetHotCell().X, c.hot.X);
    EXPECT_EQ(grid->GetHotCell().Y, c.hot.Y);
  }
}

// When an input method starts composing on the grid, the cell editor comes up first, so the
// composed text lands in the cell.
TEST_F(DBGridInputTest, ACompositionOpensTheCellEditor) {
  grid->SetFocus();
  Application->ProcessMessages();
  ASSERT_FALSE(grid->GetEditorMode());
  InputComposition(true);
  Application->ProcessMessages();
  EXPECT_TRUE(grid->GetEditorMode());
  ASSERT_NE(grid->GetInplaceEditor(), nullptr);
  EXPECT_TRUE(grid->GetInplaceEditor()->GetVisible());
  InputComposition(false);
  InputText(u"\u90ae");
  Application->ProcessMessages();
  EXPECT_NE(grid->GetInplaceEditor()->GetText().find("\xd3\xca"), std::string::npos) << "the composed text is the cell's";
}

TEST_F(DBGridInputTest, AClickPutsTheCaretWhereItWasAndASecondOneIsADoubleClick) {
  ShowFilterRow();
  Col(0)->GetSTFilter()->SetExpressionText("Rome");
  const TPoint p = FilterCell(0);  // right of the text
  ClickAt(grid, p.x, p.y);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->GetSelStart(), 4);
  EXPECT_EQ(Editor()->GetSelLength(), 0);
  int doubles = 0;
  Editor()->OnDblClick = [&](TObject*) { ++doubles; };
  ClickAt(grid, p.x, p.y);  // lands on the editor, which pairs it with the grid's press
  EXPECT_EQ(doubles, 1);
  clock->now += 2000;
  Key(VK_ESCAPE);
  ClickAt(grid, FilterCell(1).x, FilterCell(1).y);
  clock->now += 2000;
  ClickAt(grid, p.x, p.y);
  clock->now += 2000;
  ClickAt(grid, p.x, p.y);
  EXPECT_EQ(doubles, 1) << "a press long after the grid's is a single one";
}

TEST_F(DBGridInputTest, TheFilterEditorFollowsItsCellWhenColumnsChange) {
  ShowFilterRow();
  ClickFilter(2);
  ASSERT_NE(Editor(), nullptr);
  Col(0)->SetWidth(90);
  Application->ProcessMessages();
  const TRect cell = CellRect(grid->GridColumnOf(2), grid->TitleRowCount());
  EXPECT_EQ(Editor()->GetLeft(), cell.left + 1);
  EXPECT_EQ(Editor()->GetWidth(), cell.right - cell.left - 1);
  EXPECT_TRUE(Editor()->GetVisible());
}

// A column dragged by its title takes its filter editor along, and the editor's text stays
// that column's filter.
TEST_F(DBGridInputTest, TheFilterEditorMovesWithAColumnDraggedByItsTitle) {
  grid->GetColumns()->Clear();
  for (const char* name : {"Name", "City", "N"}) grid->GetColumns()->Add()->SetFieldName(name);
  for (Integer i = 0; i < 3; ++i) Col(i)->SetWidth(60);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghColumnMove);
  ShowFilterRow();
  ClickFilter(0);
  Type(u"A*");
  const TRect from = CellRect(grid->GridColumnOf(0), 0);
  const TRect to = CellRect(grid->GridColumnOf(2), 0);
  const Integer y = (from.top + from.bottom) / 2;
  Press(grid, (from.left + from.right) / 2, y);
  MoveTo((from.left + from.right) / 2 + 10, y);
  MoveTo(to.right - 3, y);
  Release(grid, to.right - 3, y);
  ASSERT_EQ(Col(2)->GetFieldName(), "Name") << "moved";
  ASSERT_NE(Editor(), nullptr);
  const TRect cell = CellRect(grid->GridColumnOf(2), grid->TitleRowCount());
  EXPECT_TRUE(Editor()->GetVisible());
  EXPECT_EQ(Editor()->GetLeft(), cell.left + 1) << "in the filter cell of the moved column";
  EXPECT_EQ(Editor()->GetEditText(), "A*");
  Type(u"n");
  EXPECT_EQ(Col(2)->GetSTFilter()->GetExpressionText(), "A*n");
  EXPECT_EQ(Col(0)->GetSTFilter()->GetExpressionText(), "") << "the column now in its old place keeps its own";
}

TEST_F(DBGridInputTest, TheFilterRowIsTintedTowardsTheFixedColourAndWritesInBlue) {
  grid->SetFixedColor(clBlack);
  Col(0)->GetSTFilter()->SetExpressionText("WWWW");
  ShowFilterRow();
  const TRect cell = CellRect(grid->GridColumnOf(0), grid->TitleRowCount());
  EXPECT_EQ(PixelOf(grid, cell.right - 3, cell.bottom - 2), RGB(247, 247, 247)) << "255 - 255 x 8 / 255";
  bool blue = false;
  for (Integer x = cell.left; x < cell.right && !blue; ++x)
    for (Integer y = cell.top; y < cell.bottom && !blue; ++y) blue = PixelOf(grid, x, y) == RGB(0, 0, 255);
  EXPECT_TRUE(blue);
}

// A selected column's filter cell takes the colours of selected fixed cells, as its title does.
TEST_F(DBGridInputTest, ASelectedColumnsFilterCellTakesTheSelectedFixedColours) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  ShowFilterRow();
  const TRect selected = CellRect(grid->GridColumnOf(1), grid->TitleRowCount());
  const TRect other = CellRect(grid->GridColumnOf(0), grid->TitleRowCount());
  auto corner = [&](const TRect& r) {
    grid->Invalidate();
    Application->ProcessMessages();
    return PixelOf(grid, r.left + 3, r.bottom - 2);
  };
  const COLORREF plain = corner(other);
  grid->Selection()->Columns()->MarkColumn(Col(1), false);
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstColumns);
  EXPECT_EQ(corner(selected), RGB(64, 64, 64));
  EXPECT_EQ(corner(other), plain) << "a column not selected keeps the filter row's colour";
}

TEST_F(DBGridInputTest, TypingStoresEachTextThatParsesAndSkipsOneThatDoesNot) {
  ShowFilterRow();
  ClickFilter(1);
  Type(u">3");
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), ">3") << "stored as typed, before any Enter";
  Type(u"x");  // not a number: the editor keeps it, the filter keeps the last text that parsed
  EXPECT_EQ(Editor()->GetEditText(), ">3x");
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), ">3");
  Key(VK_BACK);
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), ">3");
  Key(VK_F2);
  EXPECT_EQ(Editor()->GetSelStart(), 2);
  EXPECT_EQ(Editor()->GetSelLength(), 0);
}

// Hiding the filter row ends filter editing first, even while the grid's layout is locked and
// the row itself only goes when the lock is released.
TEST_F(DBGridInputTest, HidingTheFilterRowEndsFilterEditingBeforeTheLayout) {
  ShowFilterRow();
  ClickFilter(1);
  Type(u">3");
  ASSERT_TRUE(Editor()->GetVisible());
  grid->LockLayout();
  grid->SetFilterRowVisible(false);
  EXPECT_FALSE(grid->GetFilterEditMode());
  EXPECT_FALSE(Editor()->GetVisible());
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), ">3") << "the typed text stays stored";
  grid->UnlockLayout();
  Application->ProcessMessages();
  EXPECT_EQ(grid->FilterRowCount(), 0);
}

// A filter text set while its cell is being edited shows in the open editor; typing into the
// editor keeps its caret (the grid stores what is typed without placing the editor again).
TEST_F(DBGridInputTest, ASetFilterTextShowsInTheOpenFilterEditor) {
  ShowFilterRow();
  ClickFilter(1);
  Type(u">3");
  EXPECT_EQ(Editor()->GetSelStart(), 2);
  EXPECT_EQ(Editor()->GetSelLength(), 0);
  Col(1)->GetSTFilter()->SetExpressionText("<5");
  EXPECT_EQ(Editor()->GetEditText(), "<5");
  Col(1)->GetSTFilter()->ResetFilter();
  EXPECT_EQ(Editor()->GetEditText(), "");
  EXPECT_TRUE(grid->GetFilterEditMode());
}

TEST_F(DBGridInputTest, AFilterRowWithoutFilterableColumnsTakesNoClick) {
  ShowFilterRow();
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) Col(i)->GetSTFilter()->SetVisible(false);
  ClickFilter(1);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(grid->GetFilterEditMode());
}

TEST_F(DBGridInputTest, ACharacterSentToTheGridWhileFilteringIsTypedIntoTheFilterOnce) {
  ShowFilterRow();
  grid->SetOptions(grid->GetOptions() | dgEditing | dgAlwaysShowEditor);
  ClickFilter(0);
  ASSERT_TRUE(grid->GetFilterEditMode());
  Type(u"ab");
  // A character that reaches the grid itself goes to the filter editor, and only there.
  SendMessage(grid->GetHandle(), WM_CHAR, 'x', 0);
  Application->ProcessMessages();
  EXPECT_EQ(Editor()->GetEditText(), "x") << "placed with its text selected, so the character replaces it";
  EXPECT_TRUE(grid->GetFilterEditMode()) << "the cell editor did not open and end filtering";
  EXPECT_FALSE(grid->GetInplaceEditor() != nullptr && grid->GetInplaceEditor()->IsEditVisible());
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Ann");
}

// A request to show the data editor leaves the filter row (its text kept in the column's
// filter) for the data editor; F2 typed into the filter editor stays there. An always-shown
// editor keeps stepping back while the filter is applied.
TEST_F(DBGridInputTest, ShowingTheDataEditorEndsFilterRowEditing) {
  ShowFilterRow();
  struct Case {
    const char* name;
    bool alwaysShow;
    std::function<void()> request;
  };
  const Case cases[] = {
      {"F2 at the grid", false, [&] { SendMessage(grid->GetHandle(), WM_KEYDOWN, VK_F2, 0); }},
      {"F2 at the grid, always shown", true, [&] { SendMessage(grid->GetHandle(), WM_KEYDOWN, VK_F2, 0); }},
      {"a field asks for the focus", false, [&] { data->FieldByName("City")->FocusControl(); }},
  };
  for (const Case& c : cases) {
    grid->SetOptions(c.alwaysShow ? grid->GetOptions() | dgEditing | dgAlwaysShowEditor
                                  : (grid->GetOptions() | dgEditing) & ~dgAlwaysShowEditor);
    ClickFilter(1);
    ASSERT_TRUE(grid->GetFilterEditMode()) << c.name;
    Type(u">1");
    Key(VK_RETURN);
    EXPECT_TRUE(grid->GetFilterEditMode()) << c.name << ": applying keeps the filter row";
    Key(VK_F2);
    EXPECT_TRUE(grid->GetFilterEditMode()) << c.name << ": F2 in the filter editor stays there";
    EXPECT_EQ(GetFocus(), Editor()->GetHandle()) << c.name;
    Type(u"2");  // after the caret F2 put at the end
    c.request();
    Application->ProcessMessages();
    EXPECT_FALSE(grid->GetFilterEditMode()) << c.name;
    EXPECT_FALSE(Editor()->GetVisible()) << c.name;
    EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), ">12") << c.name;
    TInplaceEdit* editor = grid->GetInplaceEditor();
    ASSERT_NE(editor, nullptr) << c.name;
    EXPECT_TRUE(editor->IsEditVisible()) << c.name;
    EXPECT_EQ(GetFocus(), editor->GetHandle()) << c.name;
    Key(VK_ESCAPE);
    Col(1)->GetSTFilter()->ResetFilter();
  }
}

TEST_F(DBGridInputTest, FilterEditorKeysMoveBetweenFilterableColumns) {
  ShowFilterRow();
  grid->SetOptions(grid->GetOptions() | dgTabs);
  Col(2)->GetSTFilter()->SetVisible(false);  // filterable: 0, 1, 3
  struct Case {
    Integer from;
    UINT key;
    UINT modifiers;
    Integer to;
    const char* what;
  } cases[] = {
      {0, VK_TAB, 0, 1, "Tab: the next one"},
      {1, VK_TAB, 0, 3, "Tab skips a column without a visible filter"},
      {3, VK_TAB, 0, 0, "Tab on the last wraps to the first"},
      {0, VK_TAB, MOD_SHIFT_KEY, 3, "Shift+Tab on the first wraps to the last"},
      {0, VK_END, MOD_CONTROL_KEY, 3, "Ctrl+End: the last"},
      {3, VK_HOME, MOD_CONTROL_KEY, 0, "Ctrl+Home: the first"},
      {1, VK_RIGHT, 0, 3, "Right with the whole (empty) text selected"},
      {1, VK_LEFT, 0, 0, "Left likewise"},
      {1, VK_UP, 0, 1, "Up is swallowed"},
  };
  for (const Case& c : cases) {
    grid->EditFilterCell(c.from);
    Application->ProcessMessages();
    Key(c.key, c.modifiers);
    EXPECT_EQ(grid->GetFilterColumn(), c.to) << c.what;
    EXPECT_TRUE(grid->GetFilterEditMode()) << c.what;
  }
  // The caret inside a text keeps Left and Right for the text.
  grid->EditFilterCell(1);
  Type(u"12");
  Key(VK_LEFT);
  EXPECT_EQ(grid->GetFilterColumn(), 1);
  // Down goes back to the data rows on the filter column.
  data->Last();
  Key(VK_DOWN);
  EXPECT_FALSE(grid->GetFilterEditMode());
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 1);
  EXPECT_EQ(data->FieldByName("N")->GetAsInteger(), 1) << "the first record on screen becomes current";
  EXPECT_TRUE(grid->Focused());
  // Up on the first record climbs back into the filter row on the current column.
  data->First();
  Key(VK_UP);
  EXPECT_TRUE(grid->GetFilterEditMode());
  EXPECT_EQ(grid->GetFilterColumn(), 1);
}

class DBGridFilterListTest : public DBGridInputTest {
 protected:
  void SetUp() override {
    DBGridInputTest::SetUp();
    cities = std::make_unique<TMemoryDataSet>(nullptr);
    cities->FieldDefs()->Add("Id", ftInteger, 0);
    cities->FieldDefs()->Add("City", ftString, 20);
    cities->Open();
    cities->AppendRecord({Variant(7), Variant(AnsiString("Rome"))});
    cities->AppendRecord({Variant(8), Variant(AnsiString("Oslo"))});
    citySource = std::make_unique<TDataSource>(nullptr);
    citySource->SetDataSet(cities.get());
    TSTColumnFilterEh* filter = Col(2)->GetSTFilter();
    filter->SetListSource(citySource.get());
    filter->KeyField = "Id";
    filter->ListField = "City";
    grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoSortMarking);
    Col(2)->GetTitle()->SetTitleButton(true);
    ShowFilterRow();
  }
  void TearDown() override {
    form.reset();
    citySource.reset();
    cities.reset();
    DBGridInputTest::TearDown();
  }
  std::vector<AnsiString> ListItems() {
    std::vector<AnsiString> out;
    // The open list shows the editor's own items without copying them.
    TStrings* items = Editor()->GetItems();
    const Integer shown = Editor()->DropDownList()->GetCount();
    for (Integer i = 0; i < shown && i < items->Count(); ++i) out.push_back(items->Strings(i));
    return out;
  }
  // Opens the list on the city column and chooses line index.
  void Choose(const AnsiString& item) {
    if (!grid->GetFilterEditMode() || grid->GetFilterColumn() != 2) ClickFilter(2);
    AltKey(VK_DOWN);
    ASSERT_TRUE(Editor()->ListVisible());
    const Integer index = Editor()->GetItems()->IndexOf(item);
    ASSERT_GE(index, 0) << item;
    Editor()->DropDownList()->SetItemIndex(index);
    Key(VK_RETURN);
  }
  std::unique_ptr<TMemoryDataSet> cities;
  std::unique_ptr<TDataSource> citySource;
};

TEST_F(DBGridFilterListTest, TheListOffersTheCommandsAboveTheDistinctValues) {
  ClickFilter(2);
  AltKey(VK_DOWN);
  ASSERT_TRUE(Editor()->ListVisible());
  EXPECT_EQ(ListItems(), (std::vector<AnsiString>{"(降序)", "(升序)", "-", "(取消过滤)", "(全部)", "(非空)", "(空)",
                                                  "Oslo", "Rome"}));
  Key(VK_ESCAPE);
  // Without sort marking the sort commands and their separator are not offered.
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghAutoSortMarking);
  AltKey(VK_DOWN);
  EXPECT_EQ(ListItems(),
            (std::vector<AnsiString>{"(取消过滤)", "(全部)", "(非空)", "(空)", "Oslo", "Rome"}));
  Key(VK_ESCAPE);
  // Without a ListField the values come from the list's field named like the column's.
  Col(2)->GetSTFilter()->ListField = "";
  AltKey(VK_DOWN);
  EXPECT_EQ(ListItems(),
            (std::vector<AnsiString>{"(取消过滤)", "(全部)", "(非空)", "(空)", "Oslo", "Rome"}));
  Key(VK_ESCAPE);
}

TEST_F(DBGridFilterListTest, ChoosingACommandCarriesItOut) {
  int applied = 0, sorted = 0;
  grid->OnApplyFilter = [&](TObject*) { ++applied; };
  grid->OnSortMarkingChanged = [&](TObject*) { ++sorted; };
  Col(0)->GetTitle()->SetSortMarker(smDownEh);
  Choose("(空)");
  EXPECT_EQ(Editor()->GetEditText(), "=Null");
  EXPECT_EQ(applied, 0) << "not applied at once unless the action centre says so";
  Choose("(非空)");
  EXPECT_EQ(Editor()->GetEditText(), "<>Null");
  Choose("(升序)");
  EXPECT_EQ(Col(2)->GetTitle()->GetSortMarker(), smDownEh);
  EXPECT_EQ(Col(0)->GetTitle()->GetSortMarker(), smNoneEh) << "other markers are removed";
  EXPECT_EQ(grid->SortMarkedColumns().Count(), 1);
  EXPECT_EQ(sorted, 1);
  Choose("(降序)");
  EXPECT_EQ(Col(2)->GetTitle()->GetSortMarker(), smUpEh);
  EXPECT_EQ(sorted, 2);
  Col(1)->GetSTFilter()->SetExpressionText(">2");
  Choose("(取消过滤)");
  EXPECT_EQ(applied, 1) << "clearing applies at once";
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), "");
  EXPECT_EQ(Col(2)->GetSTFilter()->GetExpressionText(), "");
  EXPECT_FALSE(grid->GetFilterEditMode());
  // A value becomes the text like any combo box choice.
  Choose("Oslo");
  EXPECT_EQ(Editor()->GetEditText(), "Oslo");
}

TEST_F(DBGridFilterListTest, AListFilterShowsItsTextAndKeepsItsKey) {
  Col(2)->GetSTFilter()->SetExpressionText("Oslo");
  EXPECT_EQ(Col(2)->GetSTFilter()->ListKeyValue(), Variant(8));
  ClickFilter(2);
  EXPECT_EQ(Editor()->GetEditText(), "Oslo");
  EXPECT_EQ(Editor()->GetValue(), Variant(8)) << "the editor shows the text and keeps the key";
  EXPECT_EQ(Col(2)->GetSTFilter()->GetExpressionText(), "Oslo") << "the key's own text is not stored";
  Key('A', MOD_CONTROL_KEY);
  Type(u"Rome");
  EXPECT_EQ(Editor()->GetValue(), Variant(AnsiString("Rome"))) << "a typed text is its own value";
}

TEST_F(DBGridFilterListTest, KeyListTextsReplaceTheirKeysInTheList) {
  cities->First();
  cities->Edit();
  cities->FieldByName("City")->SetAsString("K1");
  cities->Post();
  Col(2)->GetKeyList()->SetText("K1\nK2");
  Col(2)->GetPickList()->SetText("Rom\nOsl");
  ClickFilter(2);
  AltKey(VK_DOWN);
  const std::vector<AnsiString> items = ListItems();
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[7], "Rom") << "the key K1 shows as its pick text, where the key stood";
  EXPECT_EQ(items[8], "Oslo");
  Key(VK_ESCAPE);
}

// A list filter's text stays when its cell is opened again: the editor shows the text, not
// the key it stands for, and storing it keeps the filter.
TEST_F(DBGridFilterListTest, AListFilterKeepsItsTextWhenItsCellIsOpenedAgain) {
  Col(2)->GetSTFilter()->SetExpressionText("Oslo");
  ClickFilter(2);
  ClickFilter(1);
  ClickFilter(2);
  EXPECT_EQ(Editor()->GetEditText(), "Oslo");
  Key(VK_RETURN);
  EXPECT_EQ(Col(2)->GetSTFilter()->GetExpressionText(), "Oslo");
  EXPECT_EQ(Col(2)->GetSTFilter()->ListKeyValue(), Variant(8));
}

// A filter editor made read-only takes no command from its list, as a read-only combo box
// takes no choice.
TEST_F(DBGridFilterListTest, AReadOnlyFilterEditorTakesNoCommand) {
  int applied = 0, sorted = 0;
  grid->OnApplyFilter = [&](TObject*) { ++applied; };
  grid->OnSortMarkingChanged = [&](TObject*) { ++sorted; };
  Col(1)->GetSTFilter()->SetExpressionText(">2");
  ClickFilter(2);
  Editor()->SetReadOnly(true);
  for (const char* item : {"(非空)", "(升序)", "(取消过滤)"}) {
    Choose(item);
    EXPECT_FALSE(Editor()->ListVisible()) << item;
    EXPECT_EQ(Editor()->GetEditText(), "") << item;
  }
  EXPECT_EQ(Col(2)->GetTitle()->GetSortMarker(), smNoneEh);
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), ">2");
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(sorted, 0);
}

// In row-panel mode every column has its filter cell inside the panel: a click opens the
// editor on the column under the point, over that column's part of the panel.
TEST_F(DBGridInputTest, InRowPanelModeTheFilterEditorOpensOverTheClickedColumn) {
  ShowFilterRow();
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const TRect panel = CellRect(grid->GridColumnOf(0), grid->TitleRowCount());
  for (Integer column : {2, 0, 3}) {
    const TRect r = grid->PanelColumnRect(column, panel);
    ClickAt(grid, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(grid->GetFilterColumn(), column);
    ASSERT_TRUE(Editor()->GetVisible());
    EXPECT_EQ(Editor()->GetLeft(), r.left + 1) << column;
    EXPECT_EQ(Editor()->GetLeft() + Editor()->GetWidth(), r.right) << column;
    EXPECT_EQ(Editor()->GetTop(), r.top) << column;
  }
  grid->EditFilterCell(1);
  const TRect r = grid->PanelColumnRect(1, panel);
  EXPECT_EQ(Editor()->GetLeft(), r.left + 1);
  EXPECT_EQ(Editor()->GetLeft() + Editor()->GetWidth(), r.right);
}

// A selection the keyboard makes at the grid ends filter-row editing: the filter editor,
// hidden while a selection stands, would otherwise keep swallowing what is typed.
TEST_F(DBGridInputTest, ASelectionMadeFromTheKeyboardEndsFilterRowEditing) {
  ShowFilterRow();
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  ClickFilter(1);
  Type(u"3");
  // A column selected by a press on the lowest pixels of its title.
  const TRect title = CellRect(grid->GridColumnOf(2), 0);
  ClickAt(grid, (title.left + title.right) / 2, title.bottom - 3);
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstColumns);
  ASSERT_TRUE(grid->GetFilterEditMode());
  // The window is resized: the editor is placed again, and hidden while the selection stands.
  grid->SetWidth(grid->GetWidth() - 20);
  Application->ProcessMessages();
  ASSERT_FALSE(Editor()->GetVisible());
  ::SetFocus(grid->GetHandle());
  Application->ProcessMessages();
  ASSERT_TRUE(grid->Focused());
  InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
  Key(VK_DOWN, MOD_SHIFT_KEY);
  InputKey(VK_SHIFT, false);
  Application->ProcessMessages();
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstRectangle);
  EXPECT_FALSE(grid->GetFilterEditMode());
  EXPECT_EQ(Col(1)->GetSTFilter()->GetExpressionText(), "3") << "the typed text stays stored";
  // Keys that select nothing leave filter editing alone.
  grid->Selection()->Unmark();
  ClickFilter(1);
  grid->Perform(WM_KEYDOWN, VK_F5, 0);
  EXPECT_TRUE(grid->GetFilterEditMode());
}

// The default filter and sort are operations a grid class can take over.
class OwnFilterGrid : public TDBGridEh {
 public:
  using TDBGridEh::TDBGridEh;
  void ApplyFilter() override { ++filters; }
  void ApplySorting() override { ++sorts; }
  int filters = 0, sorts = 0;
};

TEST_F(DBGridInputTest, AGridClassMayTakeOverTheDefaultFilterAndSort) {
  grid->SetVisible(false);
  auto* own = new OwnFilterGrid(form.get());
  own->SetParent(form.get());
  own->SetBounds(0, 0, 300, 200);
  own->SetDataSource(source.get());
  own->SetFilterRowVisible(true);
  own->SetOptionsEh(own->GetOptionsEh() | dghAutoSortMarking);
  Application->ProcessMessages();
  int hooked = 0;
  own->GetCenter()->OnApplyFilterHook = [&](TCustomDBGridEh*) { ++hooked; };
  own->ApplyColumnFilters();
  EXPECT_EQ(own->filters, 1);
  EXPECT_EQ(hooked, 0) << "the class's own filter stands in for the action centre's";
  own->GetCenter()->OnApplyFilterHook = nullptr;
  own->GetColumns()->Items(0)->GetTitle()->SetTitleButton(true);
  TRect title;
  own->GetCellRect(own->GridColumnOf(0), 0, title);
  ClickAt(own, (title.left + title.right) / 2, (title.top + title.bottom) / 2);
  EXPECT_EQ(own->sorts, 1);
  own->OnApplyFilter = [&](TObject*) { ++hooked; };
  own->ApplyColumnFilters();
  EXPECT_EQ(own->filters, 1) << "the event comes first";
  EXPECT_EQ(hooked, 1);
}

// ---- a data set that refuses edits ----

// A data set that refuses every change is painted as any other: the data cells in their
// column's colour, the current row lit in the highlight colour (a read-only look is the
// application's to give, through the columns' colours or the cell events). The first edit
// the user tries says why, in the data set's own words, once while the data set stays open;
// nothing changes.
TEST_F(DBGridInputTest, AReadOnlyDataSetIsPaintedInItsColumnsColoursAndTheFirstRefusedEditSaysWhy) {
  auto dialogs = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService* script = dialogs.get();
  std::unique_ptr<DialogService> previous = InstallDialogService(std::move(dialogs));
  grid->SetEditActions(geaPasteEh | geaDeleteEh);
  Clipboard()->SetAsText("Zed");
  SetThemesEnabled(false);
  const TRect cell = CellRect(3, 3);
  auto background = [&] {
    RedrawWindow(grid->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return PixelOf(grid, cell.right - 3, cell.bottom - 3);
  };
  ASSERT_EQ(background(), ColorToRGB(clWindow));
  data->ReadOnly = true;
  auto reopen = [&] {  // the data set opened again: its next refusal says why again
    source->SetEnabled(false);
    source->SetEnabled(true);
    Application->ProcessMessages();
    grid->SetFocus();
    Application->ProcessMessages();
  };
  reopen();
  EXPECT_EQ(background(), ColorToRGB(clWindow)) << "the column's colour";
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"typing", [&] { Type(u"q"); }},
      {"F2", [&] { Key(VK_F2); }},
      {"Insert", [&] { Key(VK_INSERT); }},
      {"a paste", [&] {
         InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
         Key('V', MOD_CONTROL_KEY);
         InputKey(VK_CONTROL, false);
       }},
      {"Ctrl+Delete", [&] {
         InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
         Key(VK_DELETE, MOD_CONTROL_KEY);
         InputKey(VK_CONTROL, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen();
    const size_t before = script->Requests().size();
    script->AnswerMessage(IDOK);
    c.act();
    Application->ProcessMessages();
    ASSERT_EQ(script->Requests().size(), before + 1);
    EXPECT_EQ(script->Requests().back().Text, data->ReadOnlyText() + ".");
    Key(VK_ESCAPE);
    c.act();
    Type(u"w");
    Application->ProcessMessages();
    EXPECT_EQ(script->Requests().size(), before + 1) << "said once";
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(data->GetRecordCount(), 5);
    data->First();
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Ann");
    Key(VK_ESCAPE);
  }
  // Row selection types into no cell, but its rows are still inserted, deleted and pasted
  // through the grid: the first key that tries a change says why, a typed letter as much as
  // Insert. The cells keep their column's colour, the focused current row the highlight.
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  ASSERT_FALSE(grid->GetOptions() & dgEditing);
  auto currentRow = [&] {
    RedrawWindow(grid->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TRect r = CellRect(3, grid->GetRow());
    return PixelOf(grid, r.right - 3, r.bottom - 3);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("row selection, ") + c.what);
    reopen();
    ASSERT_TRUE(grid->Focused());
    EXPECT_EQ(background(), ColorToRGB(clWindow)) << "the column's colour";
    EXPECT_EQ(currentRow(), ColorToRGB(clHighlight));
    const size_t before = script->Requests().size();
    script->AnswerMessage(IDOK);
    c.act();
    Application->ProcessMessages();
    ASSERT_EQ(script->Requests().size(), before + 1);
    EXPECT_EQ(script->Requests().back().Text, data->ReadOnlyText() + ".");
    c.act();
    Type(u"w");
    Key(VK_INSERT);
    Application->ProcessMessages();
    EXPECT_EQ(script->Requests().size(), before + 1) << "said once";
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(data->GetRecordCount(), 5);
  }
  // A row-select grid that allows no change only browses: it looks as it always does, and a
  // key that changes nothing there says nothing.
  grid->SetAllowedOperations(0);
  reopen();
  EXPECT_EQ(background(), ColorToRGB(clWindow));
  EXPECT_EQ(currentRow(), ColorToRGB(clHighlight));
  {
    const size_t before = script->Requests().size();
    Key(VK_F2);
    Key(VK_INSERT);
    Type(u"q");
    Application->ProcessMessages();
    EXPECT_EQ(script->Requests().size(), before) << "no change tried";
  }
  grid->SetAllowedOperations(alopInsertEh | alopUpdateEh | alopDeleteEh | alopAppendEh);
  data->ReadOnly = false;
  reopen();
  EXPECT_EQ(background(), ColorToRGB(clWindow));
  EXPECT_EQ(currentRow(), ColorToRGB(clHighlight));
  grid->SetOptions((grid->GetOptions() & ~dgRowSelect) | dgEditing);
  data->ReadOnly = false;
  reopen();
  EXPECT_EQ(background(), ColorToRGB(clWindow));
  InstallDialogService(std::move(previous));
}

// ---- tooltips ----

TEST_F(DBGridInputTest, CutTitlesAndCellsShowTheirWholeTextAtOnce) {
  grid->SetShowHint(true);
  Col(0)->SetWidth(30);
  Col(0)->GetTitle()->SetCaption("A very long caption");
  Col(0)->GetTitle()->SetToolTips(true);
  Col(1)->GetTitle()->SetToolTips(true);
  Col(2)->GetTitle()->SetToolTips(true);
  Col(2)->GetTitle()->Hint = "Where|The city the person lives in";
  Col(0)->SetToolTips(true);
  data->Edit();
  data->FieldByName("Name")->SetAsString("Annabelle Smithson");
  data->Post();
  Application->ProcessMessages();
  const TRect title0 = CellRect(1, 0);
  const TRect title1 = CellRect(2, 0);
  const TRect title2 = CellRect(3, 0);
  const TRect data0 = CellRect(1, 1);
  struct Case {
    TRect cell;
    const char* immediately;
    const char* afterPause;
    const char* what;
  } cases[] = {
      {title0, "A very long caption", "A very long caption", "a cut title: the whole caption, no pause"},
      {title1, "(none)", "(none)", "a title that fits: nothing"},
      {title2, "(none)", "Where", "a title's own hint: its short part after the pause"},
      {data0, "Annabelle Smithson", "Annabelle Smithson", "a cut cell of a ToolTips column"},
  };
  for (const Case& c : cases) {
    const auto shown = RestAt((c.cell.left + c.cell.right) / 2, (c.cell.top + c.cell.bottom) / 2);
    EXPECT_EQ(shown.first, c.immediately) << c.what;
    EXPECT_EQ(shown.second, c.afterPause) << c.what;
  }
  // The tooltip lies over the cut title, in the title's font and the window text colour.
  RestAt((title0.left + title0.right) / 2, 5);
  ASSERT_TRUE(HintShown());
  THintWindow* window = Application->GetHintWindow();
  EXPECT_NE(dynamic_cast<grid_eh::TToolTipsWindow*>(window), nullptr);
  EXPECT_EQ(window->GetFont()->GetColor(), clWindowText);
  EXPECT_EQ(window->GetFont()->GetSize(), Col(0)->GetTitle()->GetFont()->GetSize());
  const TPoint origin = grid->ClientToScreen(TPoint{title0.left - 1, title0.top - 1});
  EXPECT_EQ(window->GetLeft(), origin.x);
  EXPECT_EQ(window->GetTop(), origin.y);
  // The data-hint event may say everything itself.
  grid->OnDataHintShow = [&](TObject*, TPoint, TGridCoord cell, TPoint, TColumnEh* column,
                             TDBGridEhDataHintParams& params, bool& processed) {
    if (column != Col(1)) return;
    params.HintStr = "record " + IntToStr(cell.Y);
    processed = true;
  };
  const TRect data1 = CellRect(2, 3);
  EXPECT_EQ(RestAt((data1.left + data1.right) / 2, (data1.top + data1.bottom) / 2).second, "record 3")
      << "without ToolTips, after the pause";
  // Then the column's own event, for what the grid's left alone.
  Col(2)->OnDataHintShow = [&](TObject* sender, TPoint, TGridCoord, TPoint, TColumnEh*,
                               TDBGridEhDataHintParams& params, bool& processed) {
    params.HintStr = sender == Col(2) ? "the column's" : "?";
    processed = true;
  };
  const TRect data2 = CellRect(3, 3);
  EXPECT_EQ(RestAt((data2.left + data2.right) / 2, (data2.top + data2.bottom) / 2).second, "the column's");
  // A column filter widened by sizing keeps the editor over its cell.
    // Holding Ctrl: no cell tooltip.
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  const auto withCtrl = RestAt((data0.left + data0.right) / 2, (data0.top + data0.bottom) / 2, MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(withCtrl.second, "(none)");
}

// Over a multi-title, the tooltip is the leaf's caption; above the leaf (the group band) the
// grid's own hint is left as it is.
TEST_F(DBGridInputTest, AMultiTitleShowsItsLeafCaptionAndLeavesTheGroupBandToTheGridsHint) {
  grid->SetShowHint(true);
  grid->SetHint("The people");
  Col(0)->SetWidth(30);
  Col(0)->GetTitle()->SetToolTips(true);
  Col(0)->GetTitle()->SetCaption("Group|A very long leaf caption");
  Col(1)->GetTitle()->SetCaption("Group|Other");
  grid->SetUseMultiTitle(true);
  Application->ProcessMessages();
  const TRect title = CellRect(1, 0);
  struct Case {
    Integer y;
    const char* shown;
    const char* what;
  } cases[] = {
      {title.bottom - 2, "A very long leaf caption", "the cut leaf: its whole caption at once"},
      {title.top + 2, "The people", "the group band: the grid's hint after the pause"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestAt((title.left + title.right) / 2, c.y).second, c.shown) << c.what;
  grid->SetUseMultiTitle(false);
}

// Reading right to left the cells are laid from the right, and a tooltip still lies over its
// cell: a cut title as a cut data cell.
TEST_F(DBGridInputTest, RightToLeftTooltipsLieOverTheirCells) {
  grid->SetShowHint(true);
  Col(0)->SetWidth(30);
  Col(0)->SetToolTips(true);
  Col(0)->GetTitle()->SetToolTips(true);
  Col(0)->GetTitle()->SetCaption("A very long caption");
  data->First();
  data->Edit();
  data->FieldByName("Name")->SetAsString("Annabelle Smithson");
  data->Post();
  grid->SetBiDiMode(bdRightToLeft);
  grid->RebuildLayout();
  Application->ProcessMessages();
  struct Case {
    Integer row;
    const char* shown;
  } cases[] = {{0, "A very long caption"}, {1, "Annabelle Smithson"}};
  for (const Case& c : cases) {
    const TRect cell = CellRect(1, c.row);
    ASSERT_EQ(RestAt((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2).first, c.shown);
    const Integer left = Application->GetHintWindow()->GetLeft();
    EXPECT_GE(left, grid->ClientToScreen(TPoint{cell.left - 1, 0}).x) << c.shown;
    EXPECT_LT(left, grid->ClientToScreen(TPoint{cell.right, 0}).x) << c.shown;
  }
  Application->CancelHint();
  grid->SetBiDiMode(bdLeftToRight);
}

// A tooltip lies under the pointer, and a display reports the pointer again when a window
// maps under it (the cell's window saw it leave): the hint window lets the point through to
// the cell, so the tooltip stays and the grid is not asked again while the mouse rests.
TEST_F(DBGridInputTest, ATooltipUnderTheRestingPointerStaysWithoutAskingAgain) {
  grid->SetShowHint(true);
  Col(0)->SetToolTips(true);
  Col(0)->SetWidth(30);
  data->Edit();
  data->FieldByName("Name")->SetAsString("Annabelle Smithson");
  data->Post();
  Application->ProcessMessages();
  Integer asked = 0;
  Application->OnShowHint = [&](AnsiString&, bool&, THintInfo&) { ++asked; };
  const TRect cell = CellRect(1, 1);
  const TPoint middle{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  EXPECT_EQ(RestAt(middle.x, middle.y).first, "Annabelle Smithson");
  ASSERT_EQ(asked, 1);
  const TRect shown = Application->GetHintWindow()->GetBoundsRect();
  ASSERT_TRUE(PtInRect(shown, At(grid, middle.x, middle.y))) << "the tooltip lies over the cell";
  for (int i = 0; i < 5; ++i) {
    InputMouseMove(At(grid, middle.x, middle.y));
    Advance(Application->GetHintPause() / 10);
  }
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(asked, 1);
  Application->OnShowHint = nullptr;
}

// A cell tooltip goes after the hint hide pause as any hint does, and resting on brings none
// back; before that a move inside the cell keeps it, and leaving the cell or a key ends it.
TEST_F(DBGridInputTest, ACellTooltipGoesAfterTheHidePauseOrWhenThePointerLeavesOrAKeyComes) {
  grid->SetShowHint(true);
  grid->SetFooterRowCount(1);
  Col(0)->SetWidth(30);
  Col(0)->SetToolTips(true);
  Col(0)->GetTitle()->SetCaption("A very long caption");
  Col(0)->GetTitle()->SetToolTips(true);
  Col(0)->GetFooter()->SetValueType(fvtStaticText);
  Col(0)->GetFooter()->SetValue("a long footer text");
  Col(0)->GetFooter()->SetToolTips(true);
  Col(2)->GetTitle()->Hint = "Where|The city the person lives in";
  data->First();
  data->Edit();
  data->FieldByName("Name")->SetAsString("Annabelle Smithson");
  data->Post();
  Application->ProcessMessages();
  const TRect fits = CellRect(2, 1);
  const TPoint elsewhere{(fits.left + fits.right) / 2, (fits.top + fits.bottom) / 2};
  struct Case {
    TRect cell;
    const char* shown;
    bool tooltip;  // else a title's own hint
  } cases[] = {
      {CellRect(1, 0), "A very long caption", true},
      {CellRect(1, 1), "Annabelle Smithson", true},
      {CellRect(1, grid->GetRowCount()), "a long footer text", true},
      {CellRect(3, 0), "Where", false},
  };
  const Integer hidePause = Application->GetHintHidePause();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const TPoint middle{(c.cell.left + c.cell.right) / 2, (c.cell.top + c.cell.bottom) / 2};
    ASSERT_EQ(RestAt(middle.x, middle.y).second, c.shown);
    if (c.tooltip) {
      InputMouseMove(At(grid, middle.x + 1, middle.y));
      Advance(Application->GetHintPause() / 10);
      EXPECT_TRUE(HintShown()) << "a move inside the cell keeps it";
    }
    Advance(hidePause);
    EXPECT_FALSE(HintShown()) << "gone " << hidePause << " ms later";
    Advance(hidePause);
    EXPECT_FALSE(HintShown()) << "resting on brings none back";
    if (!c.tooltip) continue;
    ASSERT_EQ(RestAt(middle.x, middle.y).second, c.shown);
    InputMouseMove(At(grid, elsewhere.x, elsewhere.y));
    Application->ProcessMessages();
    EXPECT_FALSE(HintShown()) << "the pointer left the cell";
    ASSERT_EQ(RestAt(middle.x, middle.y).second, c.shown);
    Key(VK_SHIFT);
    EXPECT_FALSE(HintShown()) << "a key came";
  }
}

// A key or a click ends a cell tooltip; resting on the same cell brings none back, the next
// cut cell has its own at once, and so has the one after once that one went by its pause.
TEST_F(DBGridInputTest, AfterAKeyOrAClickTheNextCellShowsItsTooltip) {
  grid->SetShowHint(true);
  Col(0)->SetWidth(30);
  Col(0)->SetToolTips(true);
  const char* names[] = {"Annabelle Smithson", "Bartholomew Jones", "Cornelius Brown"};
  data->First();
  for (const char* name : names) {
    data->Edit();
    data->FieldByName("Name")->SetAsString(name);
    data->Post();
    data->Next();
  }
  data->First();
  Application->ProcessMessages();
  Integer asked = 0;
  Application->OnShowHint = [&](AnsiString&, bool&, THintInfo&) { ++asked; };
  auto middle = [&](Integer row) {
    const TRect r = CellRect(1, row);
    return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  struct Case {
    const char* what;
    std::function<void(TPoint)> act;
  } cases[] = {
      {"Down", [&](TPoint) { Key(VK_DOWN); }},
      {"a click", [&](TPoint p) { ClickAt(grid, p.x, p.y); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Application->CancelHint();
    MoveTo(middle(3).x, middle(3).y - 1);
    MoveTo(middle(1).x, middle(1).y);
    Advance(Application->GetHintPause() / 10);
    ASSERT_EQ(ShownHint(), "Annabelle Smithson");
    c.act(middle(1));
    EXPECT_FALSE(HintShown());
    MoveTo(middle(1).x + 1, middle(1).y);
    Advance(3000);
    EXPECT_FALSE(HintShown()) << "resting on the cell the user works on";
    asked = 0;
    MoveTo(middle(2).x, middle(2).y);
    Advance(Application->GetHintPause() / 10);
    EXPECT_EQ(ShownHint(), "Bartholomew Jones");
    EXPECT_EQ(asked, 1);
    // Gone after the hide pause, it leaves the next cut cell its own tooltip as well.
    Advance(Application->GetHintHidePause());
    EXPECT_FALSE(HintShown());
    MoveTo(middle(3).x, middle(3).y);
    Advance(Application->GetHintPause() / 10);
    EXPECT_EQ(ShownHint(), "Cornelius Brown");
  }
  Application->OnShowHint = nullptr;
}

TEST_F(DBGridInputTest, ACheckBoxCellShowsThePickEntryOfItsState) {
  grid->SetShowHint(true);
  TColumnEh* flag = Col(3);
  flag->SetCheckboxes(true);
  flag->SetToolTips(true);
  flag->GetPickList()->SetText("no\nyes");
  data->Append();
  data->FieldByName("Name")->SetAsString("Nil");
  data->Post();  // Flag stays null: grayed
  data->First();
  Application->ProcessMessages();
  auto restOn = [&](Integer gridRow) {
    const TRect r = CellRect(grid->GridColumnOf(3), gridRow);
    return RestAt((r.left + r.right) / 2, (r.top + r.bottom) / 2).first;
  };
  EXPECT_EQ(restOn(1), "yes") << "record 1 is checked";
  EXPECT_EQ(restOn(2), "no");
  EXPECT_EQ(restOn(6), "(none)") << "grayed: state 2 lies outside a two-entry list";
}

// An image drawn beside a cell's text narrows the room the text has: a text cut by the image
// shows its tooltip, laid where the text starts.
TEST_F(DBGridInputTest, ACellTextBesideAnImageIsMeasuredFromWhereItStarts) {
  grid->SetShowHint(true);
  TImageList images(nullptr);
  images.SetSize(16, 16);
  TColumnEh* city = Col(2);
  city->SetToolTips(true);
  grid->GetCanvas()->SetFont(city->GetFont());
  const Integer textWidth = grid->GetCanvas()->TextWidth("Rome");
  struct Case {
    bool imageBeside;
    const char* shown;
    Integer leftFromCell;  // the tooltip's left less the cell's
    const char* what;
  } cases[] = {
      {false, "(none)", 0, "the whole cell's width holds the text"},
      {true, "Rome", 16 + 5 - 1, "the image leaves too little room: the tooltip starts after it"},
  };
  for (const Case& c : cases) {
    city->SetImageList(c.imageBeside ? &images : nullptr);
    city->SetShowImageAndText(c.imageBeside);
    city->SetWidth(textWidth + 8);  // fits in the cell, not beside a 16-pixel image
    Application->ProcessMessages();
    const TRect r = CellRect(grid->GridColumnOf(2), 1);
    EXPECT_EQ(RestAt((r.left + r.right) / 2, (r.top + r.bottom) / 2).first, c.shown) << c.what;
    if (HintShown()) {
      EXPECT_EQ(Application->GetHintWindow()->GetLeft(), grid->ClientToScreen(TPoint{r.left, 0}).x + c.leftFromCell)
          << c.what;
    }
  }
  city->SetImageList(nullptr);
}

TEST_F(DBGridInputTest, ARightAlignedFooterCutByTheGridEdgeShowsItsValue) {
  grid->SetShowHint(true);
  grid->SetFooterRowCount(1);
  Col(3)->SetWidth(300);  // runs past the client area
  for (Integer i : {0, 3}) {
    TColumnFooterEh* footer = Col(i)->GetFooter();
    footer->SetValueType(fvtStaticText);
    footer->SetValue("12");
    footer->SetToolTips(true);
  }
  Col(3)->GetFooter()->SetAlignment(taRightJustify);
  Application->ProcessMessages();
  const Integer footerRow = grid->GetRowCount();
  const TRect cut = CellRect(grid->GridColumnOf(3), footerRow);
  const TRect whole = CellRect(grid->GridColumnOf(0), footerRow);
  ASSERT_LT(cut.right - cut.left, 300);
  EXPECT_EQ(RestAt((cut.left + cut.right) / 2, (cut.top + cut.bottom) / 2).first, "12")
      << "the value fits but its right end lies beyond the client area";
  EXPECT_EQ(RestAt((whole.left + whole.right) / 2, (whole.top + whole.bottom) / 2).second, "(none)");
}

// In a panel row each column under the mouse gives its own tooltip.
TEST_F(DBGridInputTest, APanelRowShowsTheTooltipOfTheColumnUnderTheMouse) {
  grid->SetShowHint(true);
  for (Integer i : {0, 2}) Col(i)->SetToolTips(true);
  data->Edit();
  data->FieldByName("Name")->SetAsString("Annabelle Smithson");
  data->FieldByName("City")->SetAsString("Annabelle Smithson");
  data->Post();
  Col(2)->SetWidth(400);  // wide enough for the text
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const TRect row = CellRect(grid->GridColumnOf(0), grid->TopDataRow());
  struct Case {
    Integer column;
    const char* shown;
  } cases[] = {{0, "Annabelle Smithson"}, {2, "(none)"}};
  for (const Case& c : cases) {
    const TRect r = grid->PanelColumnRect(c.column, row);
    EXPECT_EQ(RestAt((r.left + std::min(r.right, row.right)) / 2, (r.top + r.bottom) / 2).first, c.shown)
        << c.column;
  }
}

// ---- cursors, column selection and sizing zones ----

TEST_F(DBGridInputTest, TheColumnSelectionCursorShowsInTheLowestTitlePixelsAndSelectsColumns) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  const TRect title = CellRect(2, 0);
  const Integer x = (title.left + title.right) / 2;
  auto cursorAt = [&](Integer cx, Integer cy) {
    MoveTo(cx, cy);
    return CursorId(::GetCursor());
  };
  EXPECT_EQ(cursorAt(x, title.bottom - 7), CursorId(DownCursorEh()));
  EXPECT_EQ(cursorAt(x, title.bottom - 1), CursorId(DownCursorEh()));
  EXPECT_NE(cursorAt(x, title.bottom - 8), CursorId(DownCursorEh()));
  const TRect indicator = CellRect(0, 2);
  EXPECT_EQ(cursorAt(5, (indicator.top + indicator.bottom) / 2), CursorId(RightCursorEh()));
  // A press there selects the column; dragging sweeps the next ones in.
  Press(grid, x, title.bottom - 3);
  EXPECT_EQ(grid->MouseState(), 2);
  const TRect next = CellRect(3, 0);
  MoveTo((next.left + next.right) / 2, title.bottom - 3);
  Release(grid, (next.left + next.right) / 2, title.bottom - 3);
  EXPECT_EQ(grid->MouseState(), 0);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstColumns);
  ASSERT_EQ(grid->Selection()->Columns()->Count(), 2);
  EXPECT_EQ(grid->Selection()->Columns()->Items()[0], Col(1));
  EXPECT_EQ(grid->Selection()->Columns()->Items()[1], Col(2));
  // With dgRowSelect there is no column selection cursor.
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  EXPECT_NE(cursorAt(x, title.bottom - 2), CursorId(DownCursorEh()));
}

// Over the indicator of a selected record that a press would start dragging, the row
// selection cursor gives way to the ordinary one.
TEST_F(DBGridInputTest, TheRowSelectionCursorGivesWayWhereARecordDragCanStart) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghRecordMoving);
  grid->SelectedRows()->SelectCurrentRow(true);  // the first record
  auto cursorAtIndicator = [&](Integer row) {
    const TRect r = CellRect(0, row);
    MoveTo(5, (r.top + r.bottom) / 2);
    return CursorId(::GetCursor());
  };
  EXPECT_NE(cursorAtIndicator(grid->TopDataRow()), CursorId(RightCursorEh()));
  EXPECT_EQ(cursorAtIndicator(grid->TopDataRow() + 1), CursorId(RightCursorEh()));
}

TEST_F(DBGridInputTest, AFrozenColumnBorderIsASizingZoneOfSevenPixels) {
  grid->SetFrozenColsEh(1);
  Application->ProcessMessages();
  const TRect frozen = CellRect(1, 0);
  const Integer border = frozen.right;  // the line right of the column
  const Integer y = (frozen.top + frozen.bottom) / 2;
  // (Right of the border the base grid's own zone of the first scrollable column follows.)
  for (Integer dx = -5; dx <= 3; ++dx) {
    MoveTo(border + dx, y);
    const bool sizing = ::GetCursor() == Screen->GetCursors(crHSplit);
    EXPECT_EQ(sizing, dx >= -3 && dx <= 3) << "dx " << dx;
  }
  // Dragging the border sizes the frozen column at the release.
  Press(grid, border, y);
  EXPECT_EQ(grid->MouseState(), 6);
  MoveTo(border + 25, y);
  EXPECT_EQ(Col(0)->GetWidth(), 60) << "the line moves; the width waits for the release";
  Release(grid, border + 25, y);
  EXPECT_EQ(grid->MouseState(), 0);
  EXPECT_EQ(Col(0)->GetWidth(), 85);
}

TEST_F(DBGridInputTest, RightToLeftSizingFollowsTheMirroredBorders) {
  grid->SetBiDiMode(bdRightToLeft);
  grid->SetFrozenColsEh(1);
  Application->ProcessMessages();
  clock->now += 1000;
  // The frozen column's border is its left edge now; dragging it left widens the column.
  const TRect frozen = CellRect(1, 0);
  const Integer y = (frozen.top + frozen.bottom) / 2;
  const Integer border = frozen.left - 1;
  MoveTo(border - 2, y);
  MoveTo(border, y);
  EXPECT_EQ(::GetCursor(), Screen->GetCursors(crHSplit));
  Press(grid, border, y);
  ASSERT_EQ(grid->MouseState(), 6);
  MoveTo(border - 25, y);
  Release(grid, border - 25, y);
  EXPECT_EQ(Col(0)->GetWidth(), 85);
  // Live sizing of a scrollable column likewise.
  clock->now += 1000;
  grid->SetOptionsEh(grid->GetOptionsEh() | dghTraceColSizing);
  const TRect title = CellRect(2, 0);
  Press(grid, title.left - 1, y);
  MoveTo(title.left - 11, y);
  EXPECT_EQ(Col(1)->GetWidth(), 70);
  Release(grid, title.left - 11, y);
}

TEST_F(DBGridInputTest, EscapeCancelsFrozenColumnSizing) {
  grid->SetFrozenColsEh(1);
  Application->ProcessMessages();
  const TRect frozen = CellRect(1, 0);
  const Integer y = (frozen.top + frozen.bottom) / 2;
  clock->now += 1000;  // not the second half of an earlier test's press here
  Press(grid, frozen.right, y);
  MoveTo(frozen.right + 30, y);
  ASSERT_EQ(grid->MouseState(), 6);
  Key(VK_ESCAPE);
  EXPECT_EQ(grid->MouseState(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  Release(grid, frozen.right + 30, y);
  EXPECT_EQ(Col(0)->GetWidth(), 60);
}

TEST_F(DBGridInputTest, LiveSizingAppliesTheWidthAtEveryMove) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghTraceColSizing);
  const TRect title = CellRect(2, 0);
  const Integer y = (title.top + title.bottom) / 2;
  Press(grid, title.right, y);
  MoveTo(title.right + 10, y);
  EXPECT_EQ(Col(1)->GetWidth(), 70);
  MoveTo(title.right - 100, y);
  EXPECT_EQ(Col(1)->GetWidth(), 1) << "at least one pixel";
  MoveTo(title.right + 20, y);
  Release(grid, title.right + 20, y);
  EXPECT_EQ(Col(1)->GetWidth(), 80);
  EXPECT_EQ(grid->GetGridState(), grsNormal);
}

// Live sizing is a column sizing like any other while the border is dragged: the grid says
// so, and Esc ends it, leaving the width of the last move.
TEST_F(DBGridInputTest, LiveSizingIsAColumnSizingUntilTheRelease) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghTraceColSizing);
  const TRect title = CellRect(2, 0);
  const Integer y = (title.top + title.bottom) / 2;
  Press(grid, title.right, y);
  MoveTo(title.right + 10, y);
  EXPECT_EQ(grid->GetGridState(), grsColSizing);
  Release(grid, title.right + 10, y);
  EXPECT_EQ(grid->GetGridState(), grsNormal);
  EXPECT_EQ(Col(1)->GetWidth(), 70);

  clock->now += 1000;
  const TRect again = CellRect(2, 0);
  grid->SetFocus();
  Press(grid, again.right, y);
  MoveTo(again.right + 10, y);
  ASSERT_EQ(Col(1)->GetWidth(), 80);
  Key(VK_ESCAPE);
  EXPECT_EQ(grid->GetGridState(), grsNormal);
  MoveTo(again.right + 30, y);
  Release(grid, again.right + 30, y);
  EXPECT_EQ(Col(1)->GetWidth(), 80) << "after Esc the moves size nothing";
}

// ---- messages ----

TEST_F(DBGridInputTest, ParentFontReachesTitleAndFooterFontsAndStays) {
  grid->SetParentFont(true);
  form->GetFont()->SetSize(14);
  Application->ProcessMessages();
  EXPECT_TRUE(grid->GetParentFont());
  EXPECT_EQ(grid->GetTitleFont()->GetSize(), 14);
  EXPECT_EQ(grid->GetFooterFont()->GetSize(), 14);
}

TEST_F(DBGridInputTest, ColumnsWithoutAFontOfTheirOwnFollowTheGridsFont) {
  TFont own;
  own.SetSize(20);
  Col(1)->SetFont(&own);
  const Integer rowHeight = grid->GetRowHeight(grid->TopDataRow());
  grid->GetFont()->SetSize(13);
  Application->ProcessMessages();
  EXPECT_EQ(Col(0)->GetFont()->GetSize(), 13);
  EXPECT_EQ(Col(1)->GetFont()->GetSize(), 20);
  EXPECT_GT(grid->GetRowHeight(grid->TopDataRow()), rowHeight) << "the rows are laid out for the new font";
}

TEST_F(DBGridInputTest, EscapeIsTheGridsWhileARecordIsModified) {
  EXPECT_EQ(grid->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
  data->Edit();
  data->FieldByName("Name")->SetAsString("Zed");
  EXPECT_EQ(grid->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  data->Cancel();
}

}  // namespace

// With dghClearSelection a standing rectangle hides the cell editor; a selection cleared from
// code gives the cell its editor back at once, without waiting for a key or a click.
TEST_F(DBGridInputTest, ClearingTheSelectionFromCodeBringsTheEditorBack) {
  for (const bool always : {true, false}) {
    SCOPED_TRACE(always ? "always shown" : "opened by F2");
    grid->SetOptions((grid->GetOptions() | dgEditing | dgMultiSelect) & ~dgAlwaysShowEditor);
    if (always) grid->SetOptions(grid->GetOptions() | dgAlwaysShowEditor);
    grid->SetOptionsEh(grid->GetOptionsEh() | dghClearSelection);
    ::SetFocus(grid->GetHandle());
    Application->ProcessMessages();
    if (!always) Key(VK_F2);
    auto shown = [&] {
      return grid->GetInplaceEditor() != nullptr && IsWindowVisible(grid->GetInplaceEditor()->GetHandle());
    };
    ASSERT_TRUE(shown());
    // A rectangle selected from code; the resize that follows places the editor again and
    // hides it while the selection stands.
    grid->Selection()->Rect()->MarkCell(0, data->GetBookmarkStr(), false);
    grid->Selection()->Rect()->MarkCell(1, data->GetBookmarkStr(), true);
    grid->SetWidth(grid->GetWidth() - 10);
    Application->ProcessMessages();
    ASSERT_EQ(grid->Selection()->GetSelectionType(), gstRectangle);
    ASSERT_FALSE(shown());
    grid->ClearSelection();
    EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
    EXPECT_TRUE(shown());
    Key(VK_ESCAPE);
  }
}

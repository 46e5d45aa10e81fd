// The lookup grid, the drop-down data grid and a lookup column's drop-down, driven by input
// messages on the fake backend.
#include <functional>
#include <memory>
#include <vector>

#include "grid/editors/edit_button_control.h"
#include "grid/editors/popup_list_box.h"
#include "grid/grid/column_drop_down_box_eh.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/db_lookup_grids_eh.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/filer.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

namespace {

const char* const kFruits[] = {"Apple", "Apricot", "Banana", "Blueberry", "Cherry",
                               "Date",  "Fig",     "Grape",  "Kiwi",      "Lemon"};

}  // namespace

// Fruits(ID 1..10, Name) as the list; Orders(FruitID, Fruit = lookup of Fruits) as the bound
// data set, with one order that has no fruit yet.
class LookupGridTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridClasses();
    fruits = std::make_unique<TMemoryDataSet>(nullptr);
    fruits->FieldDefs()->Add("ID", ftInteger, 0);
    fruits->FieldDefs()->Add("Name", ftString, 12);
    fruits->Open();
    for (int i = 0; i < 10; ++i) fruits->AppendRecord({Variant(i + 1), Variant(kFruits[i])});
    fruits->First();
    fruitSource = std::make_unique<TDataSource>(nullptr);
    fruitSource->SetDataSet(fruits.get());
    data = std::make_unique<TMemoryDataSet>(nullptr);
    AddField(new TIntegerField(data.get()), "FruitID", fkData);
    AddFruitLookup(fruits.get(), 12);
    data->Open();
    data->AppendRecord({Null(), Null()});
    data->AppendRecord({Variant(3), Null()});
    data->First();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(data.get());
    ShowForm();
  }
  void TearDown() override {
    popup.reset();
    DataGridFixture::TearDown();
    fruitSource.reset();
    fruits.reset();
  }
  // A focused lookup grid on the form over Fruits, bound to Orders.FruitID.
  TDBLookupGridEh* MakeLookupGrid(bool specRow) {
    auto* grid = new TDBLookupGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 200, 120);
    if (specRow) {
      grid->GetSpecRow()->SetCellsText("(none)");
      grid->GetSpecRow()->SetValue(Variant(0));
      grid->GetSpecRow()->SetVisible(true);
    }
    grid->SetListSource(fruitSource.get());
    grid->SetKeyField("ID");
    grid->SetListField("Name");
    grid->SetDataSource(source.get());
    grid->SetDataField("FruitID");
    grid->SetFocus();
    Application->ProcessMessages();
    return grid;
  }
  void MoveTo(TControl* control, Integer x, Integer y) {
    InputMouseMove(At(control, x, y));
    Application->ProcessMessages();
  }
  void Type(const char16_t* text) {
    InputText(text);
    Application->ProcessMessages();
  }
  static Integer KeyOf(TDBLookupGridEh* grid) {
    return VarIsNull(grid->GetKeyValue()) ? -1 : grid->GetKeyValue().AsInteger();
  }
  // The client y of the middle of data row index (0 the first data row).
  static Integer RowY(TDBLookupGridEh* grid, Integer index) {
    TRect rect{};
    grid->GetCellRect(0, grid->TopDataRow() + index, rect);
    return (rect.top + rect.bottom) / 2;
  }

  std::unique_ptr<TMemoryDataSet> fruits;
  std::unique_ptr<TDataSource> fruitSource;
  std::unique_ptr<TPopupDataGridEh> popup;
};

TEST_F(LookupGridTest, KeysMoveTheChoiceAndWriteTheKeyIntoTheBoundField) {
  TDBLookupGridEh* grid = MakeLookupGrid(true);
  ASSERT_TRUE(grid->ListActive());
  ASSERT_TRUE(grid->Focused());
  // The order has no fruit: the special row stands for it.
  EXPECT_TRUE(grid->GetSpecRow()->Selected);
  EXPECT_EQ(grid->DisplayText(), "(none)");
  struct Step {
    UINT key;
    Integer key_value;  // 0: the special row
    const char* text;
  };
  const Step steps[] = {
      {VK_DOWN, 1, "Apple"},   {VK_DOWN, 2, "Apricot"}, {VK_END, 10, "Lemon"},  {VK_UP, 9, "Kiwi"},
      {VK_HOME, 1, "Apple"},   {VK_UP, 0, "(none)"},    {VK_UP, 0, "(none)"},   {VK_DOWN, 1, "Apple"},
      {VK_NEXT, 0, nullptr},
  };
  for (const Step& s : steps) {
    Key(s.key);
    if (s.text == nullptr) break;
    EXPECT_EQ(KeyOf(grid), s.key_value) << s.text;
    EXPECT_EQ(grid->DisplayText(), s.text);
    EXPECT_EQ(grid->GetSpecRow()->Selected, s.key_value == 0) << s.text;
    // The choice went into the bound record.
    EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), s.key_value) << s.text;
  }
  // Page Down moves by the data rows less one.
  EXPECT_EQ(KeyOf(grid), 1 + grid->DataRowCount() - 1);
  EXPECT_TRUE(grid->KeyRowShown());
}

TEST_F(LookupGridTest, TypingSearchesTheListFieldAndAPauseStartsAgain) {
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  Type(u"b");
  EXPECT_EQ(grid->DisplayText(), "Banana");
  Type(u"L");  // any case
  EXPECT_EQ(grid->DisplayText(), "Blueberry");
  EXPECT_EQ(grid->SearchText(), "bL");
  Type(u"x");  // nothing starts so: nothing changes
  EXPECT_EQ(grid->DisplayText(), "Blueberry");
  EXPECT_EQ(grid->SearchText(), "bL");
  clock->now += 2001;
  Type(u"c");
  EXPECT_EQ(grid->DisplayText(), "Cherry");
  EXPECT_EQ(grid->SearchText(), "c");
  clock->now += 1999;
  Type(u"h");
  EXPECT_EQ(grid->SearchText(), "ch");
  EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), 5);
  // An arrow ends the search.
  Key(VK_DOWN);
  EXPECT_EQ(grid->SearchText(), "");
  EXPECT_EQ(grid->DisplayText(), "Date");
}

TEST_F(LookupGridTest, TheKeyFollowsTheBoundRecordAndAMissingKeyShowsTheSpecialRow) {
  TDBLookupGridEh* grid = MakeLookupGrid(true);
  data->Next();  // the order of Banana
  Application->ProcessMessages();
  EXPECT_EQ(KeyOf(grid), 3);
  EXPECT_EQ(grid->DisplayText(), "Banana");
  EXPECT_FALSE(grid->GetSpecRow()->Selected);
  EXPECT_TRUE(grid->KeyRowShown());
  data->Edit();
  data->FieldByName("FruitID")->SetAsInteger(7);
  Application->ProcessMessages();
  EXPECT_EQ(grid->DisplayText(), "Fig");
  // A key not in the list: the special row shows for it.
  data->FieldByName("FruitID")->SetAsInteger(77);
  Application->ProcessMessages();
  EXPECT_TRUE(grid->GetSpecRow()->Selected);
  EXPECT_EQ(grid->DisplayText(), "(none)");
  // Without a special row a missing key shows no text (not the list's first record).
  grid->GetSpecRow()->SetVisible(false);
  grid->SetKeyValue(Variant(5));
  grid->SetKeyValue(Variant(55));
  EXPECT_EQ(grid->DisplayText(), "");
  EXPECT_FALSE(grid->KeyRowShown());
}

TEST_F(LookupGridTest, ClicksAndTheHeightSnapToWholeRows) {
  TDBLookupGridEh* grid = MakeLookupGrid(true);
  const Integer rowHeight = grid->GetDataRowHeightEh();
  const Integer border = grid->GetBorderHeight();
  const Integer specRowHeight = grid->GetSpecRowHeight();
  ASSERT_GT(rowHeight, 2);
  // Between two row counts the height goes down to the smaller one, never below one row.
  const struct {
    Integer height;
    Integer rows;
  } heights[] = {
      {border + specRowHeight + 4 * rowHeight + rowHeight / 2, 4}, {border + specRowHeight + 4 * rowHeight, 4}, {3, 1}};
  for (const auto& h : heights) {
    grid->SetBounds(0, 0, 200, h.height);
    EXPECT_EQ(grid->GetVisibleRows(), h.rows) << h.height;
    EXPECT_EQ(grid->GetHeight(), border + specRowHeight + h.rows * rowHeight) << h.height;
  }
  grid->SetVisibleRows(5);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetHeight(), border + specRowHeight + 5 * rowHeight);
  // A click on the third data row picks it; a click on the special row picks that.
  ClickAt(grid, 20, RowY(grid, 2));
  EXPECT_EQ(KeyOf(grid), 3);
  EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), 3);
  TRect specCell{};
  grid->GetCellRect(0, grid->TopDataRow() - 1, specCell);
  ClickAt(grid, 20, (specCell.top + specCell.bottom) / 2);
  EXPECT_TRUE(grid->GetSpecRow()->Selected);
  EXPECT_EQ(KeyOf(grid), 0);
}

// With row lines a height one row short of the next count snaps back, and under titles the
// snapped height ends with the last row's line: no blank strip below it.
TEST_F(LookupGridTest, RowLinesSnapTheHeightToTheLastRowsLine) {
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  grid->SetLookupOptions(dlgColLinesEh | dlgRowLinesEh);
  const Integer line = grid->GetLineWidth();
  for (const auto& [titles, rows] : {std::pair{true, 1}, std::pair{true, 4}, std::pair{false, 3}}) {
    SCOPED_TRACE(titles ? "titles" : "no titles");
    grid->SetShowTitles(titles);
    grid->SetVisibleRows(rows);
    Application->ProcessMessages();
    TRect last{};
    grid->GetCellRect(0, grid->TopDataRow() + rows - 1, last);
    EXPECT_EQ(grid->GetVisibleRows(), rows);
    if (titles) {
      EXPECT_EQ(grid->GetClientHeight(), last.bottom + line) << rows << " rows";
    }
    const Integer height = grid->GetHeight();
    grid->SetBounds(0, 0, 200, height + grid->GetDataRowHeightEh() - 1);
    EXPECT_EQ(grid->GetHeight(), height) << "a height short of one more row snaps back";
  }
}

TEST_F(LookupGridTest, ALookupFieldDefinesTheListItself) {
  auto* grid = new TDBLookupGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetDataSource(source.get());
  grid->SetDataField("Fruit");
  data->Next();
  Application->ProcessMessages();
  EXPECT_TRUE(grid->LookupMode());
  EXPECT_EQ(grid->GetKeyField(), "");
  EXPECT_EQ(grid->DisplayText(), "Banana");
  for (auto set : {+[](TDBLookupGridEh* g, TDataSource* s) { g->SetKeyField("ID"); (void)s; },
                   +[](TDBLookupGridEh* g, TDataSource* s) { g->SetListSource(s); }}) {
    try {
      set(grid, fruitSource.get());
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "Property already defined by lookup field");
    }
  }
  // Picking a row writes the key fields of the lookup field.
  grid->SetFocus();
  Key(VK_DOWN);
  EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), 4);
}

// ---------------------------------------------------------------------------------------
// The drop-down data grid

class PopupDataGridTest : public LookupGridTest {
 protected:
  void SetUp() override {
    LookupGridTest::SetUp();
    edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 150, 21);
    edit->SetFocus();
    Application->ProcessMessages();
    popup = std::make_unique<TPopupDataGridEh>(nullptr);
    popup->SetListSource(fruitSource.get());
    popup->SetKeyField("ID");
    popup->SetListField("Name");
    popup->HandleNeeded();
    popup->SetVisibleRows(5);
    popup->OnCloseUp = [this](TObject*, bool accept) { closeUps.push_back(accept); };
    popup->OnUserChange = [this](TObject*) { ++userChanges; };
    const TPoint at = edit->ClientToScreen(TPoint{0, edit->GetHeight()});
    SetWindowPos(popup->GetHandle(), HWND_TOPMOST, at.x, at.y, 180, popup->GetHeight(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Application->ProcessMessages();
  }
  bool EditKeepsFocus() { return GetFocus() == edit->GetHandle(); }

  TEdit* edit = nullptr;  // owned by the form
  std::vector<bool> closeUps;
  Integer userChanges = 0;
};

TEST_F(PopupDataGridTest, TheSelectionFollowsTheMouseAndAClickClosesAccepting) {
  ASSERT_TRUE(IsWindowVisible(popup->GetHandle()));
  EXPECT_FALSE(popup->CanFocus());
  MoveTo(popup.get(), 30, RowY(popup.get(), 2));
  EXPECT_EQ(KeyOf(popup.get()), 3);
  EXPECT_EQ(userChanges, 1);
  MoveTo(popup.get(), 30, RowY(popup.get(), 3));
  EXPECT_EQ(KeyOf(popup.get()), 4);
  EXPECT_EQ(userChanges, 2);
  EXPECT_TRUE(closeUps.empty()) << "hovering closes nothing";
  ClickAt(popup.get(), 30, RowY(popup.get(), 1));
  EXPECT_EQ(KeyOf(popup.get()), 2);
  ASSERT_EQ(closeUps.size(), 1u);
  EXPECT_TRUE(closeUps[0]);
  EXPECT_TRUE(EditKeepsFocus());
  EXPECT_EQ(GetActiveWindow(), form->GetHandle());
  // A key value set by the program is no user change.
  const Integer before = userChanges;
  popup->SetKeyValue(Variant(9));
  EXPECT_EQ(userChanges, before);
}

// The row under the mouse is already the choice: a release of any button on it closes the
// list accepting that choice.
TEST_F(PopupDataGridTest, AnyButtonReleasedOnARowClosesAccepting) {
  for (MouseButton button : {MouseButton::Right, MouseButton::Middle}) {
    closeUps.clear();
    MoveTo(popup.get(), 30, RowY(popup.get(), 2));
    ClickAt(popup.get(), 30, RowY(popup.get(), 2), button);
    EXPECT_EQ(KeyOf(popup.get()), 3);
    EXPECT_EQ(closeUps, std::vector<bool>{true}) << static_cast<int>(button);
    EXPECT_TRUE(EditKeepsFocus());
  }
}

TEST_F(PopupDataGridTest, AReleaseOutsideClosesWithoutAcceptAndTitlesDoNothing) {
  Press(popup.get(), 30, RowY(popup.get(), 0));
  Release(popup.get(), 30, popup->GetHeight() + 40);
  ASSERT_EQ(closeUps.size(), 1u);
  EXPECT_FALSE(closeUps[0]);
  EXPECT_TRUE(EditKeepsFocus());
  popup->SetShowTitles(true);
  Application->ProcessMessages();
  const Integer key = KeyOf(popup.get());
  ClickAt(popup.get(), 30, 3);  // on the title row
  EXPECT_EQ(closeUps.size(), 1u);
  EXPECT_EQ(KeyOf(popup.get()), key);
  EXPECT_TRUE(EditKeepsFocus());
}

TEST_F(PopupDataGridTest, TheSizeGripResizesByWholeRowsAndNeverBelowOneArrow) {
  TSizeGripEh* grip = popup->SizeGrip();
  grip->SetGripVisible(true);
  Application->ProcessMessages();
  popup->UserResized = false;
  const Integer rowHeight = popup->GetDataRowHeightEh();
  const Integer rows = popup->GetVisibleRows();
  const Integer width = popup->GetWidth();
  // Two rows and a bit more down, 30 pixels right (screen points: the grip moves along).
  // A point inside the grip's triangle, near its corner.
  const Integer x = grip->GetWidth() - 2, y = grip->GetHeight() - 2;
  Press(grip, x, y);
  const POINT to = At(grip, x + 30, y + 2 * rowHeight + rowHeight / 3);
  InputMouseMove(to);
  Application->ProcessMessages();
  InputMouseButton(MouseButton::Left, false, to);
  Application->ProcessMessages();
  EXPECT_TRUE(popup->UserResized);
  EXPECT_EQ(popup->GetVisibleRows(), rows + 2);
  EXPECT_EQ(popup->GetWidth(), width + 30);
  EXPECT_EQ(grip->GetLeft() + grip->GetWidth(), popup->GetClientWidth()) << "the grip stays in its corner";
  // Far up and left: one row, at least a scroll bar wide and an arrow high.
  Press(grip, x, y);
  const POINT far = At(grip, -1000, -1000);
  InputMouseMove(far);
  Application->ProcessMessages();
  InputMouseButton(MouseButton::Left, false, far);
  Application->ProcessMessages();
  EXPECT_EQ(popup->GetVisibleRows(), 1);
  EXPECT_GE(popup->GetWidth(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_GE(popup->GetHeight(), GetSystemMetrics(SM_CYVSCROLL));
  EXPECT_TRUE(EditKeepsFocus());
}

// ---------------------------------------------------------------------------------------
// A grid column of a lookup field

class LookupColumnTest : public LookupGridTest {
 protected:
  void SetUp() override {
    LookupGridTest::SetUp();
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 390, 200);
    grid->SetDataSource(source.get());
    for (const char* name : {"Fruit", "FruitID"}) grid->GetColumns()->Add()->SetFieldName(name);
    grid->GetColumns()->Items(0)->SetWidth(120);
    grid->SetFocus();
    Application->ProcessMessages();
  }
  TDBGridInplaceEdit* Editor() { return dynamic_cast<TDBGridInplaceEdit*>(grid->GetInplaceEditor()); }
};

TEST_F(LookupColumnTest, TheDropDownGridPicksAValueByKeysAndByMouse) {
  data->Next();  // Banana
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->GetCellStyle(), cesDataList);
  AltKey(VK_DOWN);
  TPopupDataGridEh* list = editor->LookupList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(editor->ListShown());
  EXPECT_EQ(list, grid->GetColumns()->Items(0)->GetLookupGrid()) << "the column's own drop-down grid";
  EXPECT_TRUE(IsWindowVisible(list->GetHandle()));
  EXPECT_EQ(KeyOf(list), 3) << "opens on the cell's key";
  EXPECT_GE(list->GetWidth(), editor->GetWidth());
  EXPECT_EQ(GetFocus(), editor->GetHandle());
  // Down moves the list and the editor shows the new choice; Enter takes it.
  Key(VK_DOWN);
  EXPECT_EQ(KeyOf(list), 4);
  EXPECT_EQ(editor->GetText(), "Blueberry");
  Key(VK_RETURN);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_FALSE(IsWindowVisible(list->GetHandle()));
  EXPECT_EQ(editor->GetText(), "Blueberry");
  EXPECT_EQ(grid->EditorKeyValue().AsInteger(), 4);
  Key(VK_RETURN);  // post
  data->First();
  data->Next();
  EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), 4);

  // Escape restores the text; a click on a row takes that row, the editor keeping the focus.
  Key(VK_F2);
  editor = Editor();
  AltKey(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  EXPECT_EQ(editor->GetText(), "Blueberry");
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  const Integer y = RowY(list, 0);
  const Integer firstKey = [&] {
    MoveTo(list, 30, y);
    return KeyOf(list);
  }();
  {
    uitest::FocusLossCounter losses(editor);
    Press(list, 30, y);
    EXPECT_EQ(GetFocus(), editor->GetHandle()) << "while the button is down";
    Release(list, 30, y);
    EXPECT_EQ(losses.Count(), 0);
  }
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(grid->EditorKeyValue().AsInteger(), firstKey);
  EXPECT_EQ(editor->GetText(), kFruits[firstKey - 1]);
  EXPECT_EQ(GetFocus(), editor->GetHandle());
}

TEST_F(LookupColumnTest, TypingMovesTheOpenListAndTheBoxReachesTheColumnsGrid) {
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  InputText(u"ch");
  Application->ProcessMessages();
  EXPECT_EQ(editor->GetText(), "Cherry");
  EXPECT_EQ(KeyOf(editor->LookupList()), 5) << "the open list follows the completion";
  Key(VK_ESCAPE);

  // The box reads through the column's drop-down grid, making it on the way.
  TColumnEh* second = grid->GetColumns()->Items(1);
  ASSERT_EQ(second->LookupGridIfAny(), nullptr);
  EXPECT_FALSE(second->GetDropDownBox()->GetSortLocal());
  EXPECT_NE(second->LookupGridIfAny(), nullptr);
  // Options map onto the grid's lines; assigning a box without own columns clears them.
  TColumnDropDownBoxEh* box = grid->GetColumns()->Items(0)->GetDropDownBox();
  box->SetOptions(dlgRowLinesEh);
  EXPECT_TRUE(grid->GetColumns()->Items(0)->GetLookupGrid()->GetOptions() & dgRowLines);
  EXPECT_FALSE(grid->GetColumns()->Items(0)->GetLookupGrid()->GetOptions() & dgColLines);
  second->GetDropDownBox()->GetColumns()->Add()->SetFieldName("Name");
  ASSERT_TRUE(second->GetDropDownBox()->ColumnsStored());
  second->GetDropDownBox()->Assign(box);
  EXPECT_FALSE(second->GetDropDownBox()->ColumnsStored()) << "its own columns went";
  EXPECT_EQ(second->GetDropDownBox()->GetOptions(), dlgRowLinesEh);
}

// A record whose keys show as the special row takes a typed choice like any other: entering
// edit mode at the first key does not reload the editor over the user's selection.
TEST_F(LookupColumnTest, TypingOverTheSpecialRowsTextPicksFromTheList) {
  TSpecRowEh* specRow = grid->GetColumns()->Items(0)->GetDropDownSpecRow();
  specRow->SetCellsText("(none)");
  specRow->SetValue(Variant(0));
  specRow->SetVisible(true);
  struct Case {
    const char* what;
    Integer fruitId;
    bool showIfNotInKeyList;
  };
  const Case cases[] = {{"the special row's value", 0, false}, {"a key not in the list", 77, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    specRow->SetShowIfNotInKeyList(c.showIfNotInKeyList);
    data->First();
    data->Edit();
    data->FieldByName("FruitID")->SetAsInteger(c.fruitId);
    data->Post();
    grid->SetCurrentColumnIndex(0);
    Key(VK_F2);
    TDBGridInplaceEdit* editor = Editor();
    ASSERT_EQ(editor->GetText(), "(none)");
    ASSERT_EQ(data->State(), dsBrowse);
    editor->SelectAll();
    InputText(u"ch");
    Application->ProcessMessages();
    EXPECT_EQ(editor->GetText(), "Cherry");
    Key(VK_RETURN);
    Key(VK_DOWN);
    data->First();
    EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), 5);
  }
}

TEST_F(LookupColumnTest, ADragFromTheButtonIntoTheListPicksWhereItIsReleased) {
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  TEditButtonControlEh* button = editor->BuiltInButton();
  ASSERT_TRUE(button->GetVisible());
  Press(button, button->GetWidth() / 2, button->GetHeight() / 2);
  ASSERT_TRUE(editor->ListShown()) << "the press opens the list";
  TPopupDataGridEh* list = editor->LookupList();
  const POINT row = At(list, 30, RowY(list, 1));
  InputMouseMove(row);
  Application->ProcessMessages();
  InputMouseButton(MouseButton::Left, false, row);
  Application->ProcessMessages();
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(grid->EditorKeyValue().AsInteger(), KeyOf(list));
  EXPECT_EQ(editor->GetText(), kFruits[KeyOf(list) - 1]);
  EXPECT_EQ(GetFocus(), editor->GetHandle());
}

TEST_F(LookupGridTest, TheKeysRowAndTheSelectedSpecialRowAreDrawnHighlighted) {
  TDBLookupGridEh* grid = MakeLookupGrid(true);
  SetThemesEnabled(false);
  grid->SetColor(clWindow);
  auto pixelAt = [&](Integer row) {
    grid->Repaint();
    TRect cell{};
    grid->GetCellRect(0, row, cell);
    return PixelOf(grid, cell.right - 3, (cell.top + cell.bottom) / 2);
  };
  const Integer specRow = grid->TopDataRow() - 1;
  const Integer first = grid->TopDataRow();
  EXPECT_EQ(pixelAt(specRow), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(pixelAt(first), GetSysColor(COLOR_WINDOW));
  Key(VK_DOWN);
  EXPECT_NE(pixelAt(specRow), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(pixelAt(first), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(pixelAt(first + 1), GetSysColor(COLOR_WINDOW));
}

TEST_F(LookupColumnTest, TheDropDownSettingsGoThroughLayouts) {
  TColumnEh* fruit = grid->GetColumns()->Items(0);
  EXPECT_EQ(ComponentToLayout(grid).find("DropDownBox"), std::string::npos) << "an untouched box is not written";
  fruit->GetDropDownBox()->SetOptions(dlgRowLinesEh | dlgColumnResizeEh);
  fruit->GetDropDownBox()->SetUseMultiTitle(true);
  fruit->GetDropDownBox()->GetSpecRow()->SetCellsText("(无)");
  const AnsiString layout = ComponentToLayout(grid);
  TDBGridEh copy(nullptr);
  TReader reader(layout, "grid");
  reader.ReadRootComponent(&copy);
  ASSERT_EQ(copy.GetColumns()->Count(), 2) << layout;
  TColumnDropDownBoxEh* box = copy.GetColumns()->Items(0)->GetDropDownBox();
  EXPECT_EQ(box->GetOptions(), dlgRowLinesEh | dlgColumnResizeEh) << layout;
  EXPECT_TRUE(box->GetUseMultiTitle());
  EXPECT_EQ(box->GetSpecRow()->GetCellsText(), "(无)");

  // A lookup grid's own column writes its special-row cell once set.
  auto* lookup = new TDBLookupGridEh(form.get());
  auto* column = dynamic_cast<TDBLookupGridColumnEh*>(lookup->GetColumns()->Add());
  ASSERT_NE(column, nullptr);
  column->SetFieldName("Name");
  column->GetSpecCell()->SetText("-");
  TDBLookupGridEh lookupCopy(nullptr);
  TReader lookupReader(ComponentToLayout(lookup), "lookup");
  lookupReader.ReadRootComponent(&lookupCopy);
  auto* read = dynamic_cast<TDBLookupGridColumnEh*>(lookupCopy.GetColumns()->Items(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetSpecCell()->GetText(), "-");
  EXPECT_FALSE(read->GetSpecCell()->ColorAssigned());
}

TEST_F(LookupColumnTest, TheListsRowsAndASizeGivenByTheUserAreKeptByTheColumn) {
  TColumnEh* fruit = grid->GetColumns()->Items(0);
  fruit->DropDownRows = 20;
  fruit->SetDropDownSizing(true);
  data->Next();
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  AltKey(VK_DOWN);
  TPopupDataGridEh* list = editor->LookupList();
  ASSERT_TRUE(editor->ListShown());
  EXPECT_EQ(list->GetVisibleRows(), 10) << "no more rows than the list has records";
  EXPECT_TRUE(list->SizeGrip()->GripVisible());
  // The key's row is drawn highlighted in the open list.
  SetThemesEnabled(false);
  list->Repaint();
  EXPECT_EQ(PixelOf(list, 20, RowY(list, 2)), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(PixelOf(list, 20, RowY(list, 3)), GetSysColor(COLOR_WINDOW));
  // Three rows smaller and 40 pixels wider by the grip; the column keeps that size.
  TSizeGripEh* grip = list->SizeGrip();
  const Integer rowHeight = list->GetDataRowHeightEh();
  const Integer width = list->GetWidth();
  // A point inside the grip's triangle, near its corner.
  const Integer x = grip->GetWidth() - 2, y = grip->GetHeight() - 2;
  Press(grip, x, y);
  const POINT to = At(grip, x + 40, y - 3 * rowHeight);
  InputMouseMove(to);
  InputMouseButton(MouseButton::Left, false, to);
  Application->ProcessMessages();
  EXPECT_EQ(list->GetVisibleRows(), 7);
  Key(VK_ESCAPE);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(fruit->DropDownRows, 7u);
  EXPECT_EQ(fruit->GetDropDownWidth(), width + 40);
  AltKey(VK_DOWN);
  EXPECT_EQ(list->GetVisibleRows(), 7);
  EXPECT_EQ(list->GetWidth(), width + 40);
  EXPECT_FALSE(list->UserResized);
}

// A drop-down listing several fields opens on the cell's key like one listing one field.
TEST_F(LookupColumnTest, TheDropDownOfSeveralDisplayFieldsOpensOnTheKey) {
  grid->GetColumns()->Items(0)->SetLookupDisplayFields("Name;ID");
  data->Next();  // Banana
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  AnsiString reported;
  Application->OnException = [&](TObject*, Exception& e) { reported = e.Message; };
  AltKey(VK_DOWN);
  Application->OnException = nullptr;
  EXPECT_EQ(reported, "");
  ASSERT_TRUE(editor->ListShown());
  TPopupDataGridEh* list = editor->LookupList();
  EXPECT_EQ(list->GetColumns()->Count(), 2);
  EXPECT_EQ(KeyOf(list), 3);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(editor->GetText(), "Blueberry");
  EXPECT_EQ(grid->EditorKeyValue().AsInteger(), 4);
}

// Special-row texts the open drop-down changed (its columns reordered) stay with the column
// for the next drop-down; a list left untouched leaves the column's texts alone.
TEST_F(LookupColumnTest, TheDropDownsSpecialRowTextsGoBackToTheColumn) {
  TColumnEh* fruit = grid->GetColumns()->Items(0);
  fruit->SetLookupDisplayFields("Name;ID");
  fruit->GetDropDownSpecRow()->SetVisible(true);
  fruit->GetDropDownSpecRow()->SetCellsText("(none);-");
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  struct Case {
    const char* changedTo;  // nullptr: the list's texts are left as they are
    const char* kept;
  } cases[] = {{nullptr, "(none);-"}, {"-;(none)", "-;(none)"}};
  for (const Case& c : cases) {
    AltKey(VK_DOWN);
    ASSERT_TRUE(editor->ListShown());
    TPopupDataGridEh* list = editor->LookupList();
    if (c.changedTo != nullptr) list->GetSpecRow()->SetCellsText(c.changedTo);
    Key(VK_ESCAPE);
    ASSERT_FALSE(editor->ListShown());
    EXPECT_EQ(fruit->GetDropDownSpecRow()->GetCellsText(), c.kept);
  }
  AltKey(VK_DOWN);
  EXPECT_EQ(editor->LookupList()->GetSpecRow()->GetCellsText(), "-;(none)") << "the next drop-down shows them";
}

TEST_F(LookupColumnTest, AColumnFreedWithItsOpenListLeavesTheEditorWithoutIt) {
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  AltKey(VK_DOWN);
  ASSERT_NE(editor->LookupList(), nullptr);
  ASSERT_TRUE(editor->ListShown());
  grid->GetColumns()->Items(0)->SetIndex(1);
  grid->GetColumns()->Delete(1);
  Application->ProcessMessages();
  EXPECT_EQ(editor->LookupList(), nullptr);
  EXPECT_FALSE(editor->ListShown());
  Key(VK_DOWN);
  AltKey(VK_DOWN);
  EXPECT_FALSE(editor->ListShown());
}

TEST_F(LookupGridTest, AHeldMouseBelowTheListKeepsMovingItFasterTheFartherItIs) {
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  grid->SetVisibleRows(4);
  Application->ProcessMessages();
  Press(grid, 20, RowY(grid, 1));
  EXPECT_EQ(KeyOf(grid), 2);
  // 6 pixels below the client area: the last shown row and one record past it at once,
  // then one more every 200 - 15 x 6 ms.
  MoveTo(grid, 20, grid->GetClientHeight() + 5);
  EXPECT_EQ(KeyOf(grid), 5);
  clock->now += 109;
  Application->ProcessMessages();
  EXPECT_EQ(KeyOf(grid), 5);
  clock->now += 1;
  Application->ProcessMessages();
  EXPECT_EQ(KeyOf(grid), 6);
  clock->now += 110;
  Application->ProcessMessages();
  EXPECT_EQ(KeyOf(grid), 7);
  // Back inside the list the timer stops; the release picks the row under the mouse.
  MoveTo(grid, 20, RowY(grid, 0));
  const Integer inside = KeyOf(grid);
  clock->now += 1000;
  Application->ProcessMessages();
  EXPECT_EQ(KeyOf(grid), inside);
  Release(grid, 20, RowY(grid, 0));
  EXPECT_EQ(KeyOf(grid), inside);
  EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), inside);
}

// While a press picks rows, the moves and the release still reach the mouse events.
// Every button pressed on a row tells the control's mouse-down event, in order with the
// release, with its shift state; only the left button picks the row.
TEST_F(LookupGridTest, APressOnARowTellsTheMouseDownEventForEveryButton) {
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  std::vector<AnsiString> events;
  auto shiftText = [](TShiftState s) { return AnsiString((s & ssShift) ? "+shift" : "") + ((s & ssCtrl) ? "+ctrl" : ""); };
  grid->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, Integer, Integer) {
    events.push_back("down" + std::to_string(static_cast<int>(b)) + shiftText(s));
  };
  grid->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, Integer, Integer) {
    events.push_back("up" + std::to_string(static_cast<int>(b)));
  };
  const struct {
    MouseButton button;
    UINT modifiers;
    Integer row;
    std::vector<AnsiString> events;
    Integer key;  // -1: none picked
  } cases[] = {
      {MouseButton::Right, 0, 2, {"down1", "up1"}, -1},
      {MouseButton::Middle, 0, 3, {"down2", "up2"}, -1},
      {MouseButton::Left, MOD_SHIFT_KEY, 1, {"down0+shift", "up0"}, 2},
      {MouseButton::Left, MOD_CONTROL_KEY, 4, {"down0+ctrl", "up0"}, 5},
  };
  for (const auto& c : cases) {
    events.clear();
    clock->now += 1000;  // no double click
    const POINT at = At(grid, 20, RowY(grid, c.row));
    InputMouseMove(at, c.modifiers);
    InputMouseButton(c.button, true, at, c.modifiers);
    InputMouseButton(c.button, false, at, c.modifiers);
    Application->ProcessMessages();
    EXPECT_EQ(events, c.events) << c.row;
    EXPECT_EQ(KeyOf(grid), c.key) << c.row;
  }
}

TEST_F(LookupGridTest, PickingByMouseStillFiresTheMoveAndUpEvents) {
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  Application->ProcessMessages();
  std::vector<AnsiString> events;
  grid->OnMouseMove = [&](TObject*, TShiftState, Integer, Integer) { events.push_back("move"); };
  grid->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { events.push_back("up"); };
  Press(grid, 20, RowY(grid, 0));
  events.clear();
  MoveTo(grid, 20, RowY(grid, 1));
  EXPECT_EQ(KeyOf(grid), 2);
  EXPECT_EQ(events, (std::vector<AnsiString>{"move"}));
  events.clear();
  Release(grid, 20, RowY(grid, 1));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "up");
}

TEST_F(LookupColumnTest, EnterKeepsAFreeTextTypedWithNotInList) {
  grid->GetColumns()->Items(0)->OnNotInList = [](TObject*, const AnsiString&, bool& accept) { accept = false; };
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  InputText(u"kx");  // Kiwi, then a free text
  Application->ProcessMessages();
  ASSERT_EQ(editor->GetText(), "Kx");
  Key(VK_RETURN);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(editor->GetText(), "Kx") << "not the list's choice";
  EXPECT_TRUE(VarIsNull(grid->EditorKeyValue()));
  // A text of the list is taken with its key.
  AltKey(VK_DOWN);
  editor->SelectAll();
  InputText(u"ki");
  Application->ProcessMessages();
  Key(VK_RETURN);
  EXPECT_EQ(editor->GetText(), "Kiwi");
  EXPECT_EQ(grid->EditorKeyValue().AsInteger(), 9);
}

// Enter posts a free text: a handler that adds it to the list and accepts gives the new
// entry's key; one that refuses leaves the key empty; a text of the list is not offered.
TEST_F(LookupColumnTest, EnterOffersAFreeTextToNotInListAndTakesTheAddedKey) {
  struct Case {
    const char16_t* typed;
    bool accept;
    const char* offered;  // "" when the handler is not asked
    Integer key;          // -1: null
  } cases[] = {
      {u"kx", true, "Kx", 11},
      {u"qz", false, "qz", -1},
      {u"ki", true, "", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    AnsiString offered;
    grid->GetColumns()->Items(0)->OnNotInList = [&](TObject*, const AnsiString& text, bool& accept) {
      offered = text;
      accept = c.accept;
      if (c.accept) fruits->AppendRecord({Variant(fruits->GetRecordCount() + 1), Variant(text)});
    };
    Key(VK_F2);
    ASSERT_FALSE(Editor()->ListShown());
    Editor()->SelectAll();
    Type(c.typed);
    Key(VK_RETURN);
    EXPECT_EQ(offered, c.offered);
    if (c.key < 0)
      EXPECT_TRUE(data->FieldByName("FruitID")->IsNull());
    else
      EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), c.key);
    data->Cancel();
  }
}

// A pasted text is completed from the list as a typed one is, and takes the entry's key.
TEST_F(LookupColumnTest, APastedTextIsCompletedFromTheListWithItsKey) {
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  ASSERT_EQ(editor->GetCellStyle(), cesDataList);
  struct Case {
    bool notInList;
    const char* pasted;
    const char* text;
    Integer selStart, selLength;
    Integer key;  // -1: null
    const char* what;
  } cases[] = {
      {false, "apr", "Apricot", 3, 4, 2, "the first entry it begins, the completed part selected"},
      {false, "xyz", "Apricot", 0, 7, 2, "a text no entry begins is refused"},
      {true, "xyz", "xyz", 3, 0, -1, "with OnNotInList it is a free text without a key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid->GetColumns()->Items(0)->OnNotInList = nullptr;
    if (c.notInList)
      grid->GetColumns()->Items(0)->OnNotInList = [](TObject*, const AnsiString&, bool& accept) { accept = false; };
    Clipboard()->SetAsText(c.pasted);
    editor->SelectAll();
    SendMessage(editor->GetHandle(), WM_PASTE, 0, 0);
    EXPECT_EQ(editor->GetText(), c.text);
    EXPECT_EQ(editor->GetSelStart(), c.selStart);
    EXPECT_EQ(editor->GetSelLength(), c.selLength);
    if (c.key < 0)
      EXPECT_TRUE(VarIsNull(grid->EditorKeyValue()));
    else
      EXPECT_EQ(grid->EditorKeyValue().AsInteger(), c.key);
  }
}

TEST_F(LookupColumnTest, AGridFreedWithItsListOpenTakesTheListAlong) {
  Key(VK_F2);
  AltKey(VK_DOWN);
  ASSERT_TRUE(Editor()->ListShown());
  HWND list = Editor()->LookupList()->GetHandle();
  delete grid;
  grid = nullptr;
  Application->ProcessMessages();
  EXPECT_FALSE(IsWindow(list));
}

TEST_F(LookupColumnTest, TheBoxForgetsAFreedListSource) {
  TColumnDropDownBoxEh* box = grid->GetColumns()->Items(0)->GetDropDownBox();
  auto other = std::make_unique<TDataSource>(nullptr);
  box->SetListSource(other.get());
  box->SetListSource(fruitSource.get());
  other.reset();  // no longer watched
  EXPECT_EQ(box->GetListSource(), fruitSource.get());
  fruitSource.reset();
  EXPECT_EQ(box->GetListSource(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Moving the lookup grid's columns and scrolling its list

// A column's special-row cell becomes its own only through a value other than the one it
// shows; setting the shown value keeps it following the special row.
TEST_F(LookupGridTest, TheSpecialRowCellTakesOnlyADifferentValueAsItsOwn) {
  TDBLookupGridEh* grid = MakeLookupGrid(true);
  auto* column = dynamic_cast<TDBLookupGridColumnEh*>(grid->GetColumns()->Items(0));
  ASSERT_NE(column, nullptr);
  TGridColumnSpecCellEh* cell = column->GetSpecCell();
  TGridColumnSpecCellEh lone(nullptr);
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<bool()> assigned;
    bool expected;
  };
  const Case cases[] = {
      {"the row's text", [&] { cell->SetText("(none)"); }, [&] { return cell->TextAssigned(); }, false},
      {"the row's colour", [&] { cell->SetColor(grid->GetSpecRow()->GetColor()); },
       [&] { return cell->ColorAssigned(); }, false},
      {"a lone cell's empty text", [&] { lone.SetText(""); }, [&] { return lone.TextAssigned(); }, false},
      {"a lone cell's colour", [&] { lone.SetColor(lone.GetColor()); }, [&] { return lone.ColorAssigned(); }, false},
      {"another text", [&] { cell->SetText("(nothing)"); }, [&] { return cell->TextAssigned(); }, true},
      {"another colour", [&] { cell->SetColor(clRed); }, [&] { return cell->ColorAssigned(); }, true},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(c.assigned(), c.expected) << c.what;
  }
  grid->GetSpecRow()->SetCellsText("(empty)");
  EXPECT_EQ(cell->GetText(), "(nothing)") << "an own text stays";
}

TEST_F(LookupGridTest, ADraggedGeneratedColumnTakesTheListFieldAndTheSpecialRowTextAlong) {
  TDBLookupGridEh* grid = MakeLookupGrid(true);
  grid->GetSpecRow()->SetCellsText("(none);-");
  grid->SetListField("Name;ID");
  grid->SetShowTitles(true);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghColumnMove);
  Application->ProcessMessages();
  ASSERT_EQ(grid->GetColumns()->Count(), 2);
  ASSERT_EQ(grid->ListField()->GetFieldName(), "Name");
  ASSERT_EQ(grid->DisplayText(), "(none)");
  // Drag the title of Name past the right half of ID.
  TRect name{}, id{};
  grid->GetCellRect(grid->IndicatorOffset(), 0, name);
  grid->GetCellRect(grid->IndicatorOffset() + 1, 0, id);
  Press(grid, (name.left + name.right) / 2, (name.top + name.bottom) / 2);
  MoveTo(grid, (name.left + name.right) / 2 + 10, (name.top + name.bottom) / 2);
  MoveTo(grid, id.right - 3, (id.top + id.bottom) / 2);
  Release(grid, id.right - 3, (id.top + id.bottom) / 2);
  Application->ProcessMessages();
  ASSERT_EQ(grid->GetColumns()->Items(0)->GetFieldName(), "ID");
  EXPECT_EQ(grid->GetColumns()->Items(1)->GetFieldName(), "Name");
  EXPECT_FALSE(grid->GetColumns()->IsPersistent()) << "the columns stay generated";
  EXPECT_EQ(grid->GetListField(), "ID;Name");
  EXPECT_EQ(grid->GetListFieldIndex(), 1);
  EXPECT_EQ(grid->ListField()->GetFieldName(), "Name");
  EXPECT_EQ(grid->GetSpecRow()->GetCellsText(), "-;(none)");
  auto* nameColumn = dynamic_cast<TDBLookupGridColumnEh*>(grid->GetColumns()->Items(1));
  ASSERT_NE(nameColumn, nullptr);
  EXPECT_EQ(nameColumn->GetSpecCell()->GetText(), "(none)");
  EXPECT_EQ(grid->DisplayText(), "(none)");
  grid->SetFocus();
  Key(VK_DOWN);
  EXPECT_EQ(grid->DisplayText(), "Apple") << "the choice still shows the name";
}

TEST_F(LookupGridTest, AMovedColumnShiftsTheListFieldIndexItPasses) {
  TMemoryDataSet list(nullptr);
  for (const char* name : {"A", "B", "C"}) list.FieldDefs()->Add(name, ftString, 4);
  list.Open();
  list.AppendRecord({Variant("a"), Variant("b"), Variant("c")});
  TDataSource listSource(nullptr);
  listSource.SetDataSet(&list);
  const struct {
    Integer from, to, index, movedIndex;
    const char* listField;
    const char* cells;
  } cases[] = {
      {0, 2, 1, 0, "B;C;A", "b;c;a"}, {2, 0, 1, 2, "C;A;B", "c;a;b"}, {0, 1, 2, 2, "B;A;C", "b;a;c"},
      {1, 2, 1, 2, "A;C;B", "a;c;b"}, {2, 2, 0, 0, "A;B;C", "a;b;c"},
  };
  for (const auto& c : cases) {
    auto* grid = new TDBLookupGridEh(form.get());
    grid->SetParent(form.get());
    grid->GetSpecRow()->SetCellsText("a;b;c");
    grid->GetSpecRow()->SetVisible(true);
    grid->SetListSource(&listSource);
    grid->SetKeyField("A");
    grid->SetListFieldIndex(c.index);
    grid->SetListField("A;B;C");
    Application->ProcessMessages();
    ASSERT_EQ(grid->GetColumns()->Count(), 3);
    grid->GetColumns()->Items(c.from)->SetIndex(c.to);
    Application->ProcessMessages();
    EXPECT_EQ(grid->GetListFieldIndex(), c.movedIndex) << c.from << "->" << c.to;
    EXPECT_EQ(grid->GetListField(), c.listField) << c.from << "->" << c.to;
    EXPECT_EQ(grid->GetSpecRow()->GetCellsText(), c.cells) << c.from << "->" << c.to;
    delete grid;
  }
  // A new ListField orders the generated columns itself: that is no move of a column.
  {
    auto* grid = new TDBLookupGridEh(form.get());
    grid->SetParent(form.get());
    grid->GetSpecRow()->SetCellsText("a;b;c");
    grid->SetListSource(&listSource);
    grid->SetKeyField("A");
    grid->SetListFieldIndex(1);
    grid->SetListField("A;B;C");
    Application->ProcessMessages();
    ASSERT_EQ(grid->GetColumns()->Count(), 3) << "the columns follow ListField";
    grid->SetListField("C;A;B");
    Application->ProcessMessages();
    EXPECT_EQ(grid->GetListField(), "C;A;B");
    EXPECT_EQ(grid->GetListFieldIndex(), 1);
    EXPECT_EQ(grid->ListField()->GetFieldName(), "A");
    EXPECT_EQ(grid->GetSpecRow()->GetCellsText(), "a;b;c");
    ASSERT_EQ(grid->GetColumns()->Count(), 3);
    EXPECT_EQ(grid->GetColumns()->Items(0)->GetFieldName(), "C");
    delete grid;
  }
  // A stored column moves its special-row text only.
  auto* grid = new TDBLookupGridEh(form.get());
  grid->SetParent(form.get());
  grid->GetSpecRow()->SetCellsText("a;b;c");
  for (const char* name : {"A", "B", "C"}) grid->GetColumns()->Add()->SetFieldName(name);
  grid->SetListSource(&listSource);
  grid->SetKeyField("A");
  grid->SetListField("A;B;C");
  grid->SetListFieldIndex(1);
  grid->GetColumns()->Items(0)->SetIndex(2);
  EXPECT_EQ(grid->GetSpecRow()->GetCellsText(), "b;c;a");
  EXPECT_EQ(grid->GetListField(), "A;B;C");
  EXPECT_EQ(grid->GetListFieldIndex(), 1);
  EXPECT_EQ(grid->GetColumns()->Items(2)->GetFieldName(), "A");
  delete grid;
}

TEST_F(PopupDataGridTest, TheScrollBarScrollsTheListWithoutFocusOrANewChoice) {
  popup->SetKeyValue(Variant(2));
  Application->ProcessMessages();
  const Integer rows = popup->DataRowCount();
  ASSERT_EQ(rows, 5);
  HWND h = popup->GetHandle();
  auto firstShown = [&] { return fruits->GetRecNo() - popup->GetDataLink()->GetActiveRecord(); };
  auto bar = [&] {
    SCROLLINFO info{};
    info.fMask = SIF_ALL;
    GetScrollInfo(h, SB_VERT, &info);
    return info;
  };
  EXPECT_EQ(bar().nMin, 0);
  EXPECT_EQ(bar().nMax, 9) << "record numbers: one place per record";
  EXPECT_EQ(bar().nPage, 5u);
  EXPECT_EQ(bar().nPos, 0);
  const struct {
    WPARAM code;
    bool tracking;
    Integer first;  // the first shown record afterwards
  } steps[] = {
      {SB_LINEDOWN, true, 2}, {SB_LINEDOWN, true, 3}, {SB_LINEUP, true, 2}, {SB_PAGEDOWN, true, 6},
      {SB_PAGEUP, true, 2},   {SB_BOTTOM, true, 6},   {SB_TOP, true, 1},
      // A thumb place shows the list from that record; the final position of a tracked
      // drag moves nothing more.
      {MAKEWPARAM(SB_THUMBTRACK, 2), true, 3}, {MAKEWPARAM(SB_THUMBTRACK, 4), true, 5},
      {MAKEWPARAM(SB_THUMBTRACK, 1), true, 2}, {MAKEWPARAM(SB_THUMBPOSITION, 4), true, 2},
      // The places are records: 4 is no "last record" here; past the end the list stops.
      {MAKEWPARAM(SB_THUMBPOSITION, 4), false, 5}, {MAKEWPARAM(SB_THUMBPOSITION, 0), false, 1},
      {MAKEWPARAM(SB_THUMBTRACK, 4), false, 1}, {MAKEWPARAM(SB_THUMBPOSITION, 9), false, 6},
  };
  for (const auto& s : steps) {
    popup->SetVertScrollTracking(s.tracking);
    if (LOWORD(s.code) == SB_THUMBPOSITION || LOWORD(s.code) == SB_THUMBTRACK) {
      SCROLLINFO info{};
      info.fMask = SIF_POS;
      info.nPos = HIWORD(s.code);
      SetScrollInfo(h, SB_VERT, &info, FALSE);
    }
    SendMessage(h, WM_VSCROLL, s.code, 0);
    Application->ProcessMessages();
    EXPECT_EQ(firstShown(), s.first) << LOWORD(s.code);
    EXPECT_EQ(bar().nPos, s.first - 1) << LOWORD(s.code);
    EXPECT_EQ(KeyOf(popup.get()), 2) << "scrolling is no choice";
  }
  EXPECT_EQ(userChanges, 0);
  EXPECT_TRUE(EditKeepsFocus());
}

namespace {

// A list without record numbers: its scroll bar has five places.
class TUnnumberedDataSet : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  bool IsSequenced() const override { return false; }
};

}  // namespace

TEST_F(LookupGridTest, AListWithoutRecordNumbersScrollsByFivePlaces) {
  TUnnumberedDataSet list(nullptr);
  list.FieldDefs()->Add("ID", ftInteger, 0);
  list.FieldDefs()->Add("Name", ftString, 12);
  list.Open();
  for (int i = 0; i < 20; ++i) list.AppendRecord({Variant(i + 1), Variant(kFruits[i % 10])});
  list.First();
  fruitSource->SetDataSet(&list);
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  grid->SetVisibleRows(5);
  Application->ProcessMessages();
  HWND h = grid->GetHandle();
  auto pos = [&] {
    SCROLLINFO info{};
    info.fMask = SIF_ALL;
    GetScrollInfo(h, SB_VERT, &info);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 4);
    return info.nPos;
  };
  auto first = [&] { return list.FieldByName("ID")->GetAsInteger() - grid->GetDataLink()->GetActiveRecord(); };
  EXPECT_EQ(pos(), 0);
  const struct {
    WPARAM code;
    Integer first, pos;
  } steps[] = {
      {SB_LINEDOWN, 2, 2}, {SB_PAGEDOWN, 6, 2}, {SB_BOTTOM, 16, 4}, {MAKEWPARAM(SB_THUMBPOSITION, 1), 12, 2},
      {MAKEWPARAM(SB_THUMBPOSITION, 0), 1, 0}, {MAKEWPARAM(SB_THUMBPOSITION, 3), 5, 2},
      {MAKEWPARAM(SB_THUMBPOSITION, 4), 16, 4},
  };
  for (const auto& s : steps) {
    SendMessage(h, WM_VSCROLL, s.code, 0);
    Application->ProcessMessages();
    EXPECT_EQ(first(), s.first) << LOWORD(s.code) << " " << HIWORD(s.code);
    EXPECT_EQ(pos(), s.pos) << LOWORD(s.code) << " " << HIWORD(s.code);
  }
  fruitSource->SetDataSet(fruits.get());
}

TEST_F(LookupGridTest, TheSpecialRowKeepsTheControlsCursorAndHintsAreTheGridsOwn) {
  TDBLookupGridEh* grid = MakeLookupGrid(true);
  grid->SetListField("Name;ID");
  grid->SetShowTitles(true);
  grid->SetLookupOptions(dlgColLinesEh | dlgColumnResizeEh);
  Application->ProcessMessages();
  TRect title{}, specRow{}, cell{};
  grid->GetCellRect(grid->IndicatorOffset(), 0, title);
  grid->GetCellRect(grid->IndicatorOffset(), grid->TopDataRow() - 1, specRow);
  grid->GetCellRect(grid->IndicatorOffset(), grid->TopDataRow(), cell);
  auto sizingAt = [&](const TRect& r) {
    MoveTo(grid, r.right, (r.top + r.bottom) / 2);
    return ::GetCursor() == Screen->GetCursors(crHSplit);
  };
  EXPECT_TRUE(sizingAt(title)) << "the titles keep their sizing zone";
  EXPECT_FALSE(sizingAt(specRow)) << "the special row has none";
  // A hint over a title with its own hint, or over a cell, is the grid's Hint.
  grid->GetColumns()->Items(0)->GetTitle()->Hint = "The fruit's name";
  for (const TRect& r : {title, cell}) {
    THintInfo info;
    info.HintControl = grid;
    info.CursorPos = TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    info.HintStr = "Pick a fruit";
    EXPECT_EQ(grid->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, "Pick a fruit");
    EXPECT_EQ(info.HintData, nullptr) << "no cell tooltip";
  }
}

TEST_F(PopupDataGridTest, ALookChangeRecreatesTheListWithItsBorder) {
  const struct {
    bool ctl3D;
    bool border;
  } looks[] = {{false, true}, {true, false}};
  for (const auto& look : looks) {
    const HWND old = popup->GetHandle();
    popup->SetCtl3D(look.ctl3D);
    Application->ProcessMessages();
    ASSERT_TRUE(popup->HandleAllocated());
    EXPECT_NE(popup->GetHandle(), old) << "recreated";
    EXPECT_EQ((GetWindowLong(popup->GetHandle(), GWL_STYLE) & WS_BORDER) != 0, look.border) << look.ctl3D;
    EXPECT_TRUE(IsWindowVisible(popup->GetHandle())) << "the open list stays open";
    EXPECT_EQ(popup->ClientToScreen(TPoint{0, 0}).y >= edit->ClientToScreen(TPoint{0, edit->GetHeight()}).y, true);
    EXPECT_TRUE(EditKeepsFocus());
  }
  MoveTo(popup.get(), 30, RowY(popup.get(), 2));
  EXPECT_EQ(KeyOf(popup.get()), 3) << "the new window takes the mouse";
}

TEST_F(LookupColumnTest, AReleasedCtrlReachesTheOpenList) {
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  AltKey(VK_DOWN);
  TPopupDataGridEh* list = editor->LookupList();
  ASSERT_TRUE(editor->ListShown());
  Integer ctrlUps = 0;
  list->OnKeyUp = [&](TObject*, Word& key, TShiftState) { ctrlUps += key == VK_CONTROL; };
  Key(VK_CONTROL);
  EXPECT_EQ(ctrlUps, 1);
  Key(VK_SHIFT);
  EXPECT_EQ(ctrlUps, 1) << "only Ctrl";
  EXPECT_EQ(GetFocus(), editor->GetHandle());
  Key(VK_ESCAPE);
  ASSERT_FALSE(editor->ListShown());
  Key(VK_CONTROL);
  EXPECT_EQ(ctrlUps, 1) << "a closed list hears nothing";
  list->OnKeyUp = nullptr;
}

namespace {

// An owner of drop-down settings that is not a column, recording what the box asks of it.
class TBoxOwner : public TPersistent, public IColumnDropDownBoxOwnerEh {
 public:
  void DropDownBoxFreeNotification(TComponent* component) override { watched.push_back(component); }
  TPopupDataGridEh* GetLookupGrid() override {
    if (!grid) grid = std::make_unique<TPopupDataGridEh>(nullptr);
    return grid.get();
  }
  TDBLookupGridEhOptions GetDropDownBoxOptions() const override { return options; }
  void SetDropDownBoxOptions(TDBLookupGridEhOptions value) override { options = value; }

  std::vector<TComponent*> watched;
  TDBLookupGridEhOptions options = dlgRowLinesEh;
  std::unique_ptr<TPopupDataGridEh> grid;
};

}  // namespace

TEST_F(LookupGridTest, TheDropDownBoxReachesItsGridThroughItsOwnersInterfaceOnly) {
  TBoxOwner owner;
  {
    TColumnDropDownBoxEh box(&owner);
    EXPECT_EQ(box.GetOptions(), dlgRowLinesEh);
    box.SetOptions(dlgColLinesEh | dlgColumnResizeEh);
    EXPECT_EQ(owner.options, dlgColLinesEh | dlgColumnResizeEh);
    EXPECT_EQ(owner.grid, nullptr) << "options alone make no grid";
    box.SetListSource(fruitSource.get());
    box.SetListSource(fruitSource.get());
    ASSERT_EQ(owner.watched.size(), 1u) << "only a different source is registered";
    EXPECT_EQ(owner.watched[0], fruitSource.get());
    box.SetSortLocal(true);
    ASSERT_NE(owner.grid, nullptr);
    EXPECT_TRUE(owner.grid->SortLocal);
    EXPECT_EQ(box.GetColumns(), owner.grid->GetColumns());
  }
  // An owner without the interface: the box keeps its own values and answers defaults.
  TPersistent plain;
  TColumnDropDownBoxEh box(&plain);
  box.SetOptions(dlgRowLinesEh);
  EXPECT_EQ(box.GetOptions(), dlgColLinesEh);
  box.SetSortLocal(true);
  EXPECT_FALSE(box.GetSortLocal());
  EXPECT_EQ(box.GetColumns(), nullptr);
  EXPECT_EQ(box.GetColumnDefValues(), nullptr);
  EXPECT_FALSE(box.ColumnsStored());
  box.SetListSource(fruitSource.get());
  EXPECT_EQ(box.GetListSource(), fruitSource.get());
  box.SetAutoFitColWidths(false);
  EXPECT_FALSE(box.GetAutoFitColWidths());
}

// FitColumnsToWidth: the columns fill the client width when it is switched on and again after
// every size change; a column the user widens then widens the list instead.
TEST_F(LookupGridTest, FitColumnsToWidthFillsTheWidthAtOnceAndAfterEverySizeChange) {
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  grid->SetListField("Name;ID");
  Application->ProcessMessages();
  ASSERT_EQ(grid->GetColumns()->Count(), 2);
  auto widths = [&] { return grid->GetColumnsWidth(); };
  ASSERT_NE(widths(), grid->GetClientWidth());
  grid->SetFitColumnsToWidth(true);
  Application->ProcessMessages();
  EXPECT_EQ(widths(), grid->GetClientWidth()) << "fitted when switched on";
  for (Integer width : {300, 150}) {
    grid->SetBounds(0, 0, width, grid->GetHeight());
    Application->ProcessMessages();
    EXPECT_EQ(widths(), grid->GetClientWidth()) << width;
  }
  // The widened column keeps its new width as its own: the list grows around it and the
  // next size change keeps the columns' proportions.
  TColumnEh* first = grid->GetColumns()->Items(0);
  first->SetWidth(first->GetWidth() + 40);
  Application->ProcessMessages();
  EXPECT_EQ(widths(), grid->GetClientWidth());
  EXPECT_EQ(first->InitWidth, first->GetWidth());
}

// Keys move the choice whatever modifier is held, so that Ctrl+Home and Ctrl+End, which an
// open drop-down list receives from the cell editor, pick the first and the last record.
TEST_F(LookupColumnTest, CtrlHomeAndCtrlEndPickTheFirstAndLastRecordOfTheOpenList) {
  data->Next();  // Banana
  Key(VK_F2);
  TDBGridInplaceEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  AltKey(VK_DOWN);
  TPopupDataGridEh* list = editor->LookupList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(editor->ListShown());
  const struct {
    UINT vk;
    UINT mods;
    Integer key;
  } steps[] = {{VK_END, MOD_CONTROL_KEY, 10}, {VK_HOME, MOD_CONTROL_KEY, 1}, {VK_DOWN, MOD_CONTROL_KEY, 2}};
  for (const auto& s : steps) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    Key(s.vk, s.mods);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_EQ(KeyOf(list), s.key) << s.vk;
    EXPECT_EQ(editor->GetText(), kFruits[s.key - 1]) << s.vk;
  }
}

// Scrolling the list by the wheel leaves the choice where it is: while the chosen record is
// still shown, the focus stays on its row and no frame marks another record.
TEST_F(LookupGridTest, AfterAWheelTheFocusStaysOnTheChosenRowWhileItIsShown) {
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  grid->SetKeyValue(Variant(2));
  Application->ProcessMessages();
  ASSERT_TRUE(grid->KeyRowShown());
  auto corner = [&](Integer index) {
    grid->Invalidate();
    Application->ProcessMessages();
    TRect r{};
    grid->GetCellRect(0, grid->TopDataRow() + index, r);
    return PixelOf(grid, r.left, r.top);
  };
  const Integer rows = grid->DataRowCount();
  InputMouseWheel(-120, At(grid, 30, RowY(grid, 1)));
  Application->ProcessMessages();
  EXPECT_EQ(KeyOf(grid), 2);
  EXPECT_TRUE(grid->KeyRowShown()) << "the chosen record is still in the list's rows";
  EXPECT_EQ(grid->GetRow(), grid->TopDataRow()) << "its row is the first shown";
  EXPECT_EQ(corner(rows - 1), ColorToRGB(clWindow)) << "no frame on the list's own current record";
  // Scrolled out of sight, the chosen record has no row to show.
  InputMouseWheel(-120, At(grid, 30, RowY(grid, 1)));
  Application->ProcessMessages();
  EXPECT_EQ(KeyOf(grid), 2);
  EXPECT_FALSE(grid->KeyRowShown());
}

// A press that follows the mouse picks only rows under it: beside the list nothing changes.
TEST_F(LookupGridTest, APressDraggedBesideTheListPicksNothingThere) {
  TDBLookupGridEh* grid = MakeLookupGrid(false);
  Press(grid, 30, RowY(grid, 1));
  ASSERT_EQ(KeyOf(grid), 2);
  MoveTo(grid, -20, RowY(grid, 4));
  EXPECT_EQ(KeyOf(grid), 2) << "left of the list";
  MoveTo(grid, grid->GetWidth() + 20, RowY(grid, 5));
  EXPECT_EQ(KeyOf(grid), 2) << "right of the list";
  MoveTo(grid, 30, RowY(grid, 3));
  EXPECT_EQ(KeyOf(grid), 4) << "back over a row";
  MoveTo(grid, -20, RowY(grid, 5));
  Release(grid, -20, RowY(grid, 5));
  EXPECT_EQ(KeyOf(grid), 4);
}

// A lookup field whose key fields the data set lacks (a name it has no field for, or none
// at all) has nowhere to write a chosen key: its column edits as plain text, and neither
// painting nor the editor fails on the missing field.
TEST_F(LookupColumnTest, ALookupFieldWithoutItsKeyFieldEditsAsPlainText) {
  TField* fruit = data->FieldByName("Fruit");
  TColumnEh* column = grid->GetColumns()->Items(0);
  for (const char* keys : {"NoSuch", ""}) {
    SCOPED_TRACE(keys);
    fruit->KeyFields = keys;
    std::vector<AnsiString> errors;
    Application->OnException = [&](TObject*, Exception& e) { errors.push_back(e.Message); };
    grid->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(ColumnEditStyle(column), cesSimple);
    grid->SetCurrentColumnIndex(0);
    Key(VK_F2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetCellStyle(), cesSimple);
    EXPECT_FALSE(Editor()->BuiltInButton()->GetVisible());
    Editor()->OpenList();
    EXPECT_FALSE(Editor()->ListShown());
    Key(VK_ESCAPE);
    Application->OnException = nullptr;
    EXPECT_TRUE(errors.empty()) << errors.front();
    fruit->KeyFields = "FruitID";
  }
}

// A list whose records form a tree: a press on a node's button opens or closes the node, and
// its release neither picks the row nor closes the list.
class TreeButtonPopup : public TPopupDataGridEh {
 public:
  using TPopupDataGridEh::TPopupDataGridEh;
  Integer toggles = 0;
  Integer buttonRight = 0;  // client x: presses left of it hit a node's button
  bool ToggleTreeNodeAt(Integer x, Integer) override {
    if (x >= buttonRight) return false;
    ++toggles;
    return true;
  }
};

TEST_F(PopupDataGridTest, AReleaseAfterAPressOnATreeButtonKeepsTheListOpen) {
  auto* tree = new TreeButtonPopup(nullptr);
  popup.reset(tree);
  tree->buttonRight = 12;
  tree->SetListSource(fruitSource.get());
  tree->SetKeyField("ID");
  tree->SetListField("Name");
  tree->HandleNeeded();
  tree->SetVisibleRows(5);
  tree->OnCloseUp = [this](TObject*, bool accept) { closeUps.push_back(accept); };
  const TPoint at = edit->ClientToScreen(TPoint{0, edit->GetHeight()});
  SetWindowPos(tree->GetHandle(), HWND_TOPMOST, at.x, at.y, 180, tree->GetHeight(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Application->ProcessMessages();
  ClickAt(tree, 5, RowY(tree, 1));
  EXPECT_EQ(tree->toggles, 1);
  EXPECT_TRUE(closeUps.empty());
  // Beside the button a click still picks and closes.
  ClickAt(tree, 60, RowY(tree, 2));
  EXPECT_EQ(tree->toggles, 1);
  EXPECT_EQ(closeUps, std::vector<bool>{true});
  EXPECT_EQ(KeyOf(tree), 3);
  EXPECT_TRUE(EditKeepsFocus());
}

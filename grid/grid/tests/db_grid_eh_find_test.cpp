// The grid's text search and its find dialog on the fake backend: a table of match kinds,
// directions, case and display text over a small data set with GBK text and a column out of
// view; a search that finds nothing leaves the grid where it was; Escape waiting stops it;
// Ctrl+F opens the dialog with the current text and column; typing, choosing and pressing
// Find in the dialog through input messages moves the grid, "全部" going on downwards after
// a find and stopping at the end.
#include "grid/grid/db_grid_eh.h"

#include <functional>
#include <stdexcept>

#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_find_dlg.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/locate_text_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "grid/editors/db_check_box.h"
#include "grid/editors/db_combo_box.h"
#include "grid/editors/popup_list_box.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/forms.h"

namespace {

class GridFindTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    ShowFindDialogProc = ShowGridFindDialog;
    // The fourth column (Kind) shows its keys through a pick list; at 300 pixels the fifth
    // (Note) is out of view.
    SetUpGrid({{"ID", {ftInteger, 0}}, {"Name", {ftString, 20}}, {"City", {ftString, 20}}, {"Kind", {ftString, 4}},
               {"Note", {ftString, 20}}},
              300, 150);
    const char* names[] = {"Alice", "bob", "张三", "Carol", "ABCDE"};
    const char* cities[] = {"北京", "上海", "北京市", "广州", "深圳"};
    const char* kinds[] = {"R", "G", "R", "G", "R"};
    const char* notes[] = {"xabcx", "abcd", "ABC", "邮件地址", ""};
    for (int i = 0; i < 5; ++i)
      data->AppendRecord({Variant(i + 1), Variant(AnsiString(names[i])), Variant(AnsiString(cities[i])),
                          Variant(AnsiString(kinds[i])), Variant(AnsiString(notes[i]))});
    data->First();
    grid->SetDataSource(source.get());
    const char* captions[] = {"编号", "姓名", "城市", "类型", "备注"};
    const char* fields[] = {"ID", "Name", "City", "Kind", "Note"};
    for (int i = 0; i < 5; ++i) {
      TColumnEh* column = grid->GetColumns()->Add();
      column->SetFieldName(fields[i]);
      column->GetTitle()->SetCaption(captions[i]);
      column->SetWidth(70);
    }
    for (const char* pick : {"Red apple", "Green"}) Col(3)->GetPickList()->Add(pick);
    for (const char* key : {"R", "G"}) Col(3)->GetKeyList()->Add(key);
    grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete DBGridEhFindDlg();
    ShowFindDialogProc = ShowGridFindDialog;
    DataGridFixture::TearDown();
  }
  TColumnEh* Col(Integer i) { return grid->GetColumns()->Items(i); }
  Integer Id() { return data->FieldByName("ID")->GetAsInteger(); }
  AnsiString CurrentField() { return grid->GetCurrentColumn()->GetFieldName(); }
  void StartAt(Integer recNo, const char* field) {
    data->SetRecNo(recNo);
    grid->SetCurrentColumnIndex(grid->GetColumnByFieldName(field)->GetIndex());
    Application->ProcessMessages();
  }
  void CtrlKey(UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    Key(vk, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
  }
  void Type(const char16_t* text) {
    InputText(text);
    Application->ProcessMessages();
  }
  template <class T>
  static T* Part(const char* name) {
    return dynamic_cast<T*>(DBGridEhFindDlg()->FindComponent(name));
  }
  static TDBComboBoxEh* Box(const char* name) { return Part<TDBComboBoxEh>(name); }
  // A click in the middle of a control of the dialog.
  void Click(TControl* control, UINT modifiers = 0) {
    const POINT p = At(control, control->GetWidth() / 2, control->GetHeight() / 2);
    InputMouseMove(p, modifiers);
    InputMouseButton(MouseButton::Left, true, p, modifiers);
    InputMouseButton(MouseButton::Left, false, p, modifiers);
    Application->ProcessMessages();
  }
  void PressFind(UINT modifiers = 0) { Click(Part<TButton>("bFind"), modifiers); }
};

constexpr Integer CI = ftoCaseInsensitive;
constexpr Integer ALL = ftoAllColumns;
constexpr Integer DISP = ftoDisplayText;

struct SearchCase {
  const char* what;
  Integer startRec;
  const char* startField;
  const char* field;  // the column searched; "" the current one
  const char* text;
  Integer options;
  Integer direction;
  Integer match;
  Integer foundId;  // 0: nothing found, the grid stays at the start
  const char* foundField;
};

TEST_F(GridFindTest, MatchKindsDirectionsCaseAndDisplayText) {
  ASSERT_LT(grid->GetVisibleColCount(), 5) << "the Note column is out of view";
  const SearchCase cases[] = {
      {"any part, case ignored, finds xabcx", 1, "Name", "Note", "ABC", CI, ftdAll, ftmAnyPart, 1, "Note"},
      {"from the start, case ignored, passes xabcx", 1, "Name", "Note", "ABC", CI, ftdAll, ftmFieldStart, 2, "Note"},
      {"with case only ABC itself", 1, "Name", "Note", "ABC", 0, ftdAll, ftmAnyPart, 3, "Note"},
      {"whole field, case ignored", 1, "Name", "Note", "abc", CI, ftdAll, ftmWholeField, 3, "Note"},
      {"whole field with case", 1, "Name", "Note", "abc", 0, ftdAll, ftmWholeField, 0, ""},
      {"an empty text is in no cell", 1, "Name", "Note", "", CI, ftdAll, ftmAnyPart, 0, ""},
      {"an empty text starts the first cell", 1, "Name", "Note", "", 0, ftdAll, ftmFieldStart, 1, "Note"},
      {"an empty text is an empty cell", 1, "Name", "Note", "", 0, ftdAll, ftmWholeField, 5, "Note"},
      {"GBK whole field", 1, "Name", "City", "北京", 0, ftdAll, ftmWholeField, 1, "City"},
      {"down starts after the current record", 1, "City", "City", "北京", 0, ftdDown, ftmWholeField, 0, ""},
      {"down, any part of GBK text", 1, "City", "City", "北京", 0, ftdDown, ftmAnyPart, 3, "City"},
      {"never half of a double-byte character", 1, "Name", "City", "本", 0, ftdAll, ftmAnyPart, 0, ""},
      {"up from the fourth record", 4, "Name", "Note", "abc", CI, ftdUp, ftmAnyPart, 3, "Note"},
      {"up from the first record", 1, "Name", "Note", "xabcx", 0, ftdUp, ftmAnyPart, 0, ""},
      {"the display text of a key-list column", 1, "Name", "Kind", "apple", CI | DISP, ftdAll, ftmAnyPart, 1, "Kind"},
      {"the stored key is not the display text", 1, "Name", "Kind", "apple", CI, ftdAll, ftmAnyPart, 0, ""},
      {"the stored key", 1, "Name", "Kind", "G", 0, ftdAll, ftmWholeField, 2, "Kind"},
      {"the display text is not the key", 1, "Name", "Kind", "G", DISP, ftdAll, ftmWholeField, 0, ""},
      {"all columns: the same record first", 2, "ID", "", "上海", ALL, ftdDown, ftmWholeField, 2, "City"},
      {"all columns: on to the next records", 1, "Name", "", "广州", ALL, ftdDown, ftmWholeField, 4, "City"},
      {"all columns: also a column out of view", 1, "ID", "", "邮件地址", ALL, ftdDown, ftmWholeField, 4, "Note"},
      {"all columns up: the last column of the record above", 4, "ID", "", "ABC", ALL, ftdUp, ftmWholeField, 3,
       "Note"},
      {"all columns from the first record: from its first column", 3, "Note", "", "Alice", ALL, ftdAll,
       ftmWholeField, 1, "Name"},
      {"all columns, display text, case ignored", 1, "ID", "", "GREEN", ALL | DISP | CI, ftdDown, ftmWholeField, 2,
       "Kind"},
  };
  for (const SearchCase& c : cases) {
    StartAt(c.startRec, c.startField);
    const bool found = grid->ExecuteFind(c.field, c.text, c.options, c.direction, c.match, 0);
    Application->ProcessMessages();
    EXPECT_EQ(found, c.foundId != 0) << c.what;
    EXPECT_EQ(Id(), c.foundId != 0 ? c.foundId : c.startRec) << c.what;
    EXPECT_EQ(CurrentField(), c.foundId != 0 ? c.foundField : c.startField) << c.what;
  }
  // At the ends of the data (just moved there, its end flags set) the rest of the record is
  // searched all the same.
  StartAt(1, "ID");
  data->Last();
  ASSERT_TRUE(data->Eof());
  EXPECT_TRUE(grid->ExecuteFind("", "深圳", ALL, ftdDown, ftmWholeField, 0));
  EXPECT_EQ(CurrentField(), "City");
  StartAt(1, "Note");
  data->First();
  ASSERT_TRUE(data->Bof());
  EXPECT_TRUE(grid->ExecuteFind("", "Alice", ALL, ftdUp, ftmWholeField, 0));
  EXPECT_EQ(CurrentField(), "Name");
}

TEST_F(GridFindTest, NothingFoundLeavesTheRecordItsScreenRowAndTheColumn) {
  for (int i = 6; i <= 40; ++i)
    data->AppendRecord({Variant(i), Variant(AnsiString("n")), Variant(AnsiString("c")), Variant(AnsiString("R")),
                        Variant(AnsiString("x"))});
  StartAt(20, "City");
  Key(VK_DOWN);
  Key(VK_DOWN);
  const Integer recNo = data->GetRecNo();
  const Integer row = grid->GetRow();
  const Integer topRecNo = grid->RecNoOfRow(0);
  ASSERT_GT(topRecNo, 1) << "the grid is scrolled";
  for (Integer direction : {ftdUp, ftdDown, ftdAll}) {
    EXPECT_FALSE(grid->ExecuteFind("", "nowhere", ALL | CI, direction, ftmAnyPart, 0));
    Application->ProcessMessages();
    EXPECT_EQ(data->GetRecNo(), recNo) << direction;
    EXPECT_EQ(grid->GetRow(), row) << direction;
    EXPECT_EQ(grid->RecNoOfRow(0), topRecNo) << direction;
    EXPECT_EQ(CurrentField(), "City") << direction;
    EXPECT_FALSE(data->ControlsDisabled()) << direction;
  }
  EXPECT_THROW(grid->ExecuteFind("Nope", "x", 0, ftdAll, ftmAnyPart, 0), Exception);
  EXPECT_FALSE(data->ControlsDisabled());
}

TEST_F(GridFindTest, AnEscapeWaitingInTheGridsQueueStopsTheSearch) {
  StartAt(1, "Name");
  PostMessage(grid->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(grid->ExecuteFind("City", "广州", ftoStopOnEscape, ftdDown, ftmWholeField, 0));
  EXPECT_EQ(Id(), 1);
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, grid->GetHandle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "only looked at";
  EXPECT_TRUE(grid->ExecuteFind("City", "广州", ftoStopOnEscape, ftdDown, ftmWholeField, 0));
  EXPECT_EQ(Id(), 4);
  // Behind a key typed ahead of it, and both keys stay for the grid, in their order.
  StartAt(1, "Name");
  PostMessage(grid->GetHandle(), WM_KEYDOWN, 'A', 0);
  PostMessage(grid->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(grid->ExecuteFind("City", "广州", ftoStopOnEscape, ftdDown, ftmWholeField, 0));
  EXPECT_EQ(Id(), 1);
  for (WPARAM key : {WPARAM{'A'}, WPARAM{VK_ESCAPE}}) {
    ASSERT_TRUE(PeekMessage(&msg, grid->GetHandle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, key);
  }
}

TEST_F(GridFindTest, CtrlFOpensTheDialogWithTheCurrentTextAndColumn) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind);
  StartAt(3, "City");
  CtrlKey('F');
  TDBGridEhFindDlg* dialog = DBGridEhFindDlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->GetVisible());
  EXPECT_EQ(dialog->GetCaption(), "查找文本");
  EXPECT_EQ(dialog->GetClientWidth(), 505);
  EXPECT_EQ(dialog->GetClientHeight(), 160) << "no tree row";
  EXPECT_FALSE(Box("dbcTreeFindRange")->GetVisible());
  EXPECT_EQ(dialog->GetFormStyle(), fsStayOnTop);
  EXPECT_EQ(dialog->Grid(), grid);
  EXPECT_EQ(Box("cbText")->GetText(), "");
  EXPECT_TRUE(Box("cbText")->Focused());
  TStrings* columns = Box("cbFindIn")->GetItems();
  ASSERT_EQ(columns->Count(), 6);
  EXPECT_EQ(columns->Strings(0), "编号");
  EXPECT_EQ(columns->Strings(5), "<全部>");
  EXPECT_EQ(Box("cbFindIn")->GetText(), "城市") << "the current column";
  EXPECT_EQ(Box("cbFindIn")->GetItemIndex(), 2);
  ASSERT_EQ(dialog->FindColumns().Count(), 1);
  EXPECT_EQ(dialog->FindColumns().ColumnAt(0), Col(2));
  EXPECT_EQ(Box("cbMatchinType")->GetItemIndex(), 0);
  EXPECT_EQ(Box("cbFindDirection")->GetText(), "全部");
  EXPECT_EQ(Box("cbFindDirection")->GetValue().AsString(), "All");
  EXPECT_FALSE(Part<TDBCheckBoxEh>("cbCharCase")->GetChecked());
  EXPECT_TRUE(Part<TDBCheckBoxEh>("cbUseFormat")->GetChecked());

  // Escape closes the modeless dialog; the grid hands over the editor's selected text.
  Key(VK_ESCAPE);
  EXPECT_FALSE(dialog->GetVisible());
  grid->SetFocus();
  Key(VK_F2);
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->GetInplaceEditor());
  ASSERT_NE(editor, nullptr);
  editor->SelectAll();
  CtrlKey('F');
  EXPECT_EQ(DBGridEhFindDlg(), dialog) << "one instance";
  EXPECT_TRUE(dialog->GetVisible());
  EXPECT_EQ(Box("cbText")->GetText(), "北京市");
}

TEST_F(GridFindTest, FindThroughTheDialogGoesOnDownwardsAndStopsAtTheEnd) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind);
  StartAt(4, "ID");
  CtrlKey('F');
  ASSERT_NE(DBGridEhFindDlg(), nullptr);
  Type(u"北京");
  // Tab to the column box and step from "编号" to "城市".
  Key(VK_TAB);
  ASSERT_TRUE(Box("cbFindIn")->Focused());
  Key(VK_DOWN);
  Key(VK_DOWN);
  ASSERT_EQ(Box("cbFindIn")->GetText(), "城市");
  ASSERT_EQ(DBGridEhFindDlg()->FindColumns().ColumnAt(0), Col(2));

  PressFind();
  EXPECT_EQ(Id(), 1) << "the first Find of 全部 starts at the first record";
  EXPECT_EQ(CurrentField(), "City");
  EXPECT_FALSE(DBGridEhFindDlg()->FirstTry());
  PressFind();
  EXPECT_EQ(Id(), 3) << "then it goes on downwards";
  PressFind();
  EXPECT_EQ(Id(), 3) << "at the end nothing more is found";
  EXPECT_EQ(Box("cbText")->GetItems()->Count(), 1) << "the text is in the history once";

  // Direction 向上: up from the third record; Ctrl+click searches down again.
  Box("cbFindDirection")->SetItemIndex(0);
  PressFind();
  EXPECT_EQ(Id(), 1);
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  PressFind(MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  EXPECT_EQ(Id(), 3);

  // Enter in the text box finds as well; 完全匹配 wants the whole cell.
  Box("cbMatchinType")->SetItemIndex(1);
  Box("cbFindDirection")->SetItemIndex(1);
  StartAt(1, "Name");
  Click(Box("cbText"));
  Key(VK_RETURN);
  EXPECT_EQ(Id(), 1) << "北京市 is not the whole of 北京";
  EXPECT_EQ(CurrentField(), "Name");
  EXPECT_EQ(Box("cbText")->GetText(), "北京") << "Enter is not typed into the text";
  EXPECT_FALSE(Box("cbText")->GetModified());

  // "<全部>" with case: every column, also the one out of view.
  Box("cbFindIn")->SetItemIndex(5);
  EXPECT_EQ(DBGridEhFindDlg()->FindColumns().Count(), 5);
  Box("cbText")->SetText("邮件地址");
  PressFind();
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(CurrentField(), "Note");
}

TEST_F(GridFindTest, CtrlEndAndCtrlHomeWithReturnInTheOpenColumnListPickTheLastAndFirstItem) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind);
  StartAt(2, "Name");
  CtrlKey('F');
  ASSERT_NE(DBGridEhFindDlg(), nullptr);
  Key(VK_TAB);
  TDBComboBoxEh* findIn = Box("cbFindIn");
  ASSERT_TRUE(findIn->Focused());
  ASSERT_EQ(findIn->GetText(), "姓名");
  struct Case {
    UINT key;
    const char* picked;
    Integer columns;  // searched
  };
  for (const Case& c : {Case{VK_END, "<全部>", 5}, Case{VK_HOME, "编号", 1}}) {
    SCOPED_TRACE(c.picked);
    Key(VK_DOWN, MOD_ALT_KEY);
    ASSERT_TRUE(findIn->ListVisible());
    CtrlKey(c.key);  // plain Home and End move the caret
    Key(VK_RETURN);
    EXPECT_FALSE(findIn->ListVisible());
    EXPECT_EQ(findIn->GetText(), c.picked);
    EXPECT_EQ(DBGridEhFindDlg()->FindColumns().Count(), c.columns);
    EXPECT_EQ(Id(), 2) << "Return picked the item and did not search";
  }
}

// A click on a row of the open column list picks it and leaves the focus in the box.
TEST_F(GridFindTest, AClickInTheOpenColumnListKeepsTheFocusInTheBox) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind);
  StartAt(2, "Name");
  CtrlKey('F');
  ASSERT_NE(DBGridEhFindDlg(), nullptr);
  Key(VK_TAB);
  TDBComboBoxEh* findIn = Box("cbFindIn");
  ASSERT_TRUE(findIn->Focused());
  uitest::FocusLossCounter losses(findIn);
  Key(VK_DOWN, MOD_ALT_KEY);
  ASSERT_TRUE(findIn->ListVisible());
  TPopupListboxEh* list = findIn->DropDownList();
  const Integer y = list->GetItemHeight() / 2;
  Press(list, 5, y);
  EXPECT_EQ(GetFocus(), findIn->GetHandle()) << "while the button is down";
  Release(list, 5, y);
  EXPECT_FALSE(findIn->ListVisible());
  EXPECT_EQ(findIn->GetText(), "编号");
  EXPECT_EQ(GetFocus(), findIn->GetHandle());
  EXPECT_EQ(losses.Count(), 0);
}

TEST_F(GridFindTest, TheModalDialogClosesWithCancelOnEscape) {
  // Escape is pressed once the dialog runs modally (the loop's waits run the script).
  int waits = 0;
  std::function<void()> escape = [&] {
    TDBGridEhFindDlg* shown = DBGridEhFindDlg();
    if (shown == nullptr || !(shown->GetFormState() & fsModal) || !shown->GetActive()) {
      if (++waits > 100) throw std::runtime_error("the dialog never ran modally");
      backend->script.push_front(escape);
      return;
    }
    InputKey(VK_ESCAPE, true);
    InputKey(VK_ESCAPE, false);
  };
  backend->script.push_back(escape);
  ShowGridFindDialog(grid, "abc", false, "", true);
  TDBGridEhFindDlg* dialog = DBGridEhFindDlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->GetVisible());
  EXPECT_EQ(dialog->GetModalResult(), mrCancel);
  EXPECT_EQ(dialog->GetFormStyle(), fsNormal);
  EXPECT_EQ(Box("cbText")->GetText(), "abc");
}

TEST_F(GridFindTest, AGridFreedUnderTheOpenDialogIsLetGo) {
  auto* other = new TDBGridEh(form.get());
  other->SetParent(form.get());
  other->SetBounds(0, 160, 300, 100);
  other->SetDataSource(source.get());
  Application->ProcessMessages();
  ShowGridFindDialog(other, "广州", false, "", false);
  TDBGridEhFindDlg* dialog = DBGridEhFindDlg();
  ASSERT_EQ(dialog->Grid(), other);
  delete other;
  EXPECT_EQ(dialog->Grid(), nullptr);
  EXPECT_EQ(Box("cbFindIn")->GetItems()->Count(), 0);
  PressFind();
  EXPECT_EQ(Id(), 1) << "nothing searched";
  StartAt(1, "City");
  ShowGridFindDialog(grid, "广州", false, "", false);
  PressFind();
  EXPECT_EQ(Id(), 4);
}

// As a user goes back to the text after choosing "<全部>": Chinese typed after Shift+Tab is
// searched whole, neither completed from the earlier text nor joined to it.
TEST_F(GridFindTest, ChineseTypedAfterShiftTabBackToTheTextIsSearchedWhole) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind);
  StartAt(1, "Note");
  CtrlKey('F');
  ASSERT_NE(DBGridEhFindDlg(), nullptr);
  Type(u"abcd");
  Key(VK_RETURN);
  ASSERT_EQ(Id(), 2);
  Key(VK_ESCAPE);
  StartAt(1, "Name");
  CtrlKey('F');
  ASSERT_EQ(Box("cbText")->GetItems()->Count(), 1);
  for (const auto& [vk, modifiers] : {std::pair<UINT, UINT>{VK_TAB, 0}, {VK_DOWN, MOD_ALT_KEY}}) Key(vk, modifiers);
  CtrlKey(VK_END);
  Key(VK_RETURN);
  ASSERT_EQ(Box("cbFindIn")->GetText(), "<全部>");
  InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
  Key(VK_TAB, MOD_SHIFT_KEY);
  InputKey(VK_SHIFT, false);
  ASSERT_TRUE(Box("cbText")->Focused());
  Type(u"邮件地址");
  EXPECT_EQ(Box("cbText")->GetText(), "邮件地址");
  Key(VK_RETURN);
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(CurrentField(), "Note");
}

}  // namespace

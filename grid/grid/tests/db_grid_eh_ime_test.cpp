// The input method per column: a column that turns the input method off (a number or code
// column in a Chinese table) does so while it is current, through the keyboard and the focus;
// named input methods of another platform are not found and change nothing.
#include "grid/grid/inplace_edit.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/filer.h"

namespace {

class GridImeTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"Code", {ftString, 10}}, {"Note", {ftString, 20}}}, 300, 200);
    data->AppendRecord({Variant("张三"), Variant("A1"), Variant("备注")});
    data->First();
    grid->SetDataSource(source.get());
  }
  // Whether the desktop's input method is on for the focused window, as the backend was told.
  bool BackendInputMethodOn() { return backend->inputMethod[form->GetHandle()]; }
  HWND Focus() { return GetFocus(); }
};

TEST_F(GridImeTest, TheCurrentColumnsModeFollowsTheKeyboardAndTheFocus) {
  grid->GetColumns()->Items(1)->SetImeMode(imDisable);
  grid->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(grid->GetCurrentColumnIndex(), 0);
  EXPECT_TRUE(BackendInputMethodOn()) << "the first column keeps the grid's mode";

  struct Step {
    UINT key;
    Integer column;
    TImeMode mode;
    bool on;
  };
  const Step steps[] = {
      {VK_RIGHT, 1, imDisable, false},  // into the code column: off
      {VK_RIGHT, 2, imDontCare, true},  // out of it: the saved mode again
      {VK_LEFT, 1, imDisable, false},
      {VK_LEFT, 0, imDontCare, true},
  };
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(grid->GetCurrentColumnIndex(), s.column);
    EXPECT_EQ(grid->GetImeMode(), s.mode) << "column " << s.column;
    EXPECT_EQ(GetImeMode(grid->GetHandle()), s.mode) << "column " << s.column;
    EXPECT_EQ(BackendInputMethodOn(), s.on) << "column " << s.column;
  }
}

TEST_F(GridImeTest, TheCellEditorGetsTheColumnsModeAndTheFocusCarriesIt) {
  grid->GetColumns()->Items(1)->SetImeMode(imClose);
  grid->SetFocus();
  Key(VK_RIGHT);
  Key(VK_F2);  // open the cell editor on the code column
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(Focus(), editor->GetHandle());
  EXPECT_EQ(editor->GetImeMode(), imClose);
  EXPECT_FALSE(InputMethodEnabled(Focus()));
  EXPECT_FALSE(BackendInputMethodOn());
  // Another window taking the focus has its own mode again.
  auto* other = new TForm(form.get());
  other->SetBounds(500, 100, 100, 100);
  other->Show();
  Application->ProcessMessages();
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(backend->inputMethod[other->GetHandle()]);
}

TEST_F(GridImeTest, ColumnModesFollowTheGridUntilAssigned) {
  TColumnEh* column = grid->GetColumns()->Items(0);
  grid->SetImeMode(imChinese);
  EXPECT_EQ(column->GetImeMode(), imChinese) << "unassigned: the grid's";
  EXPECT_FALSE(column->IsAssigned(cpImeMode));
  column->SetImeMode(imChinese);
  EXPECT_FALSE(column->IsAssigned(cpImeMode)) << "setting the grid's own value assigns nothing";
  column->SetImeMode(imDisable);
  EXPECT_TRUE(column->IsAssigned(cpImeMode));
  grid->SetImeMode(imOpen);
  EXPECT_EQ(column->GetImeMode(), imDisable) << "assigned: its own";
  column->ResetToDefaults();
  EXPECT_EQ(column->GetImeMode(), imOpen);
  // A copied column takes only what the source assigned.
  column->SetImeName("Pinyin");
  TColumnEh* copy = grid->GetColumns()->Items(1);
  copy->Assign(column);
  EXPECT_TRUE(copy->IsAssigned(cpImeName));
  EXPECT_FALSE(copy->IsAssigned(cpImeMode));
}

TEST_F(GridImeTest, NamedInputMethodsAreNotFoundAndChangeNothing) {
  EXPECT_TRUE(InputMethodsAvailable());
  EXPECT_TRUE(InstalledImes().empty());
  EXPECT_EQ(DefaultIme(), TImeName());
  EXPECT_FALSE(SetImeName("中文 (简体) - 微软拼音"));
  // A column naming one still applies its mode, and the grid keeps working.
  TColumnEh* column = grid->GetColumns()->Items(1);
  column->SetImeName("中文 (简体) - 微软拼音");
  column->SetImeMode(imDisable);
  grid->SetFocus();
  Key(VK_RIGHT);
  EXPECT_EQ(grid->GetImeName(), "中文 (简体) - 微软拼音");
  EXPECT_FALSE(BackendInputMethodOn());
}

TEST_F(GridImeTest, LayoutsKeepTheModesOfGridAndColumns) {
  grid->SetImeMode(imOpen);
  TColumnEh* name = grid->GetColumns()->Add();
  name->SetFieldName("Name");
  TColumnEh* code = grid->GetColumns()->Add();
  code->SetFieldName("Code");
  code->SetImeMode(imDisable);
  code->SetImeName("Latin");
  name->SetImeMode(imOpen);  // the grid's: not stored
  const AnsiString text = ComponentToLayout(grid);
  EXPECT_NE(text.find("ImeMode = imOpen"), AnsiString::npos) << text;
  EXPECT_NE(text.find("ImeMode = imDisable"), AnsiString::npos) << text;
  EXPECT_NE(text.find("ImeName = 'Latin'"), AnsiString::npos) << text;
  EXPECT_EQ(text.find("ImeMode = imOpen", text.find("ImeMode = imOpen") + 1), AnsiString::npos)
      << "a column equal to the grid is not written: " << text;
}

}  // namespace

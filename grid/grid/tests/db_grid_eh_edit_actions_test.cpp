// The data grid's edit commands on the fake backend: the permission tests, the keys that
// reach the data exchange, the selection permissions, copying a value from the record
// above and deleting selected records.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_exchange.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"

namespace {

void PutOnClipboard(UINT format, const void* bytes, std::size_t size) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GHND, size);
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  SetClipboardData(format, block);
  CloseClipboard();
}

void ClipboardText(const char* text) { PutOnClipboard(CF_TEXT, text, std::strlen(text) + 1); }

class DBGridEditActionsTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}}, 380, 200);
    for (int i = 1; i <= 12; ++i) data->AppendRecord({Variant("n" + IntToStr(i)), Variant(i)});
    data->First();
    grid->SetDataSource(source.get());
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    Application->ProcessMessages();
    grid->SetFocus();
    Application->ProcessMessages();
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    GridExchangeHandlers() = TGridExchangeHandlersEh{
        [this](TCustomDBGridEh*, bool) { calls.push_back("copy"); },
        [this](TCustomDBGridEh*) { calls.push_back("cut"); },
        [this](TCustomDBGridEh*, bool) { calls.push_back("paste"); },
        [this](TCustomDBGridEh*, bool) { calls.push_back("delete"); }};
  }
  void TearDown() override {
    GridExchangeHandlers() = TGridExchangeHandlersEh{};
    DataGridFixture::TearDown();
  }
  void SelectRows(std::initializer_list<Integer> recNos) {
    for (Integer r : recNos) {
      data->SetRecNo(r);
      grid->SelectedRows()->SelectCurrentRow(true);
    }
    data->First();
  }
  void SelectRectangle() {
    const TBookmarkStr first = grid->CurrentBookmark();
    data->MoveBy(2);
    grid->Selection()->Rect()->MarkCell(0, first, false);
    grid->Selection()->Rect()->MarkCell(1, grid->CurrentBookmark(), true);
  }
  std::vector<std::string> calls;
};

TEST_F(DBGridEditActionsTest, PermissionTests) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool copy, paste, del, cut, selectAll;
  };
  const auto ops = [this](TDBGridEhAllowedOperations value) { grid->SetAllowedOperations(value); };
  const Case cases[] = {
      {"text on the clipboard, no selection", [this] { ClipboardText("x"); },
       true, true, false, false, true},
      {"an empty clipboard", [this] { OpenClipboard(nullptr), EmptyClipboard(), CloseClipboard(); },
       true, false, false, false, true},
      {"only Unicode text", [this] {
         const char16_t text[] = u"x";
         PutOnClipboard(CF_UNICODETEXT, text, sizeof(text));
       },
       true, false, false, false, true},
      {"the grid's own format", [this] { PutOnClipboard(GridExchangeClipboardFormat(), "x", 2); },
       true, true, false, false, true},
      {"a read-only grid with selected rows", [this] {
         ClipboardText("x");
         grid->SetReadOnly(true);
         SelectRows({2});
       },
       true, false, false, false, true},
      {"no updates while browsing", [&] {
         ClipboardText("x");
         ops(alopInsertEh | alopDeleteEh | alopAppendEh);
       },
       true, false, false, false, true},
      {"no updates while inserting", [&] {
         ClipboardText("x");
         ops(alopInsertEh | alopDeleteEh | alopAppendEh);
         data->Insert();
       },
       true, true, false, false, true},
      {"selected rows with delete allowed", [&] {
         ops(alopDeleteEh);
         SelectRows({2, 3});
       },
       true, false, true, true, true},
      {"selected rows with only updates allowed", [&] {
         ops(alopUpdateEh);
         SelectRows({2, 3});
       },
       true, false, false, false, true},
      {"a rectangle with only updates allowed", [&] {
         ops(alopUpdateEh);
         SelectRectangle();
       },
       true, false, true, true, true},
      {"a rectangle with only deletes allowed", [&] {
         ops(alopDeleteEh);
         SelectRectangle();
       },
       true, false, false, false, true},
      {"select all not allowed", [this] {
         grid->SetAllowedSelections(SelectionBit(gstRecordBookmarks) | SelectionBit(gstRectangle));
       },
       true, false, false, false, false},
      {"an empty data set", [this] {
         ClipboardText("x");
         while (!data->IsEmpty()) data->Delete();
       },
       true, true, false, false, false},
      {"a closed data set", [this] {
         ClipboardText("x");
         data->Close();
       },
       false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.setup();
    EXPECT_EQ(grid->CanCopy(), c.copy);
    EXPECT_EQ(grid->CanPaste(), c.paste);
    EXPECT_EQ(grid->CanDelete(), c.del);
    EXPECT_EQ(grid->CanCut(), c.cut);
    EXPECT_EQ(grid->CanSelectAll(), c.selectAll);
  }
}

TEST_F(DBGridEditActionsTest, KeysReachTheExchangeOnlyWhenEnabledAndAllowed) {
  struct Case {
    const char* what;
    TDBGridEhEditActions actions;
    bool rows;  // two rows selected first
    UINT key, modifiers;
    const char* call;  // "" for none
  };
  const Case cases[] = {
      {"Ctrl+C without edit actions", 0, true, 'C', MOD_CONTROL_KEY, ""},
      {"Ctrl+C", geaCopyEh, false, 'C', MOD_CONTROL_KEY, "copy"},
      {"Ctrl+Insert", geaCopyEh, false, VK_INSERT, MOD_CONTROL_KEY, "copy"},
      {"Ctrl+X without a selection", geaCutEh, false, 'X', MOD_CONTROL_KEY, ""},
      {"Ctrl+X", geaCutEh, true, 'X', MOD_CONTROL_KEY, "cut"},
      {"Shift+Delete", geaCutEh, true, VK_DELETE, MOD_SHIFT_KEY, "cut"},
      {"Ctrl+V", geaPasteEh, false, 'V', MOD_CONTROL_KEY, "paste"},
      {"Ctrl+V without paste enabled", geaCopyEh, false, 'V', MOD_CONTROL_KEY, ""},
      {"Shift+Insert", geaPasteEh, false, VK_INSERT, MOD_SHIFT_KEY, "paste"},
      {"Ctrl+Delete with a selection", geaDeleteEh, true, VK_DELETE, MOD_CONTROL_KEY, "delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    grid->ClearSelection();
    ClipboardText("x");
    grid->SetEditActions(c.actions);
    if (c.rows) SelectRows({2, 3});
    const Integer count = data->GetRecordCount();
    Key(c.key, c.modifiers);
    EXPECT_EQ(calls, std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    EXPECT_EQ(data->GetRecordCount(), count) << "no record goes by the data set's own delete";
  }
  // Select all needs the action and an allowed kind.
  grid->ClearSelection();
  grid->SetEditActions(0);
  Key('A', MOD_CONTROL_KEY);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
  grid->SetEditActions(geaSelectAllEh);
  Key('A', MOD_CONTROL_KEY);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstAll);
}

// The standard edit actions, with no handler of their own, reach the focused grid: it
// enables and runs those its EditActions allow; with EditActions empty it takes none, and
// an action with its own handler never reaches it.
TEST_F(DBGridEditActionsTest, StandardEditActionsReachTheFocusedGrid) {
  TEditCopy copy(form.get());
  TEditPaste paste(form.get());
  TEditDelete del(form.get());
  TEditSelectAll selectAll(form.get());
  grid->SetEditActions(0);
  EXPECT_FALSE(copy.Update()) << "EditActions empty: not the grid's";
  EXPECT_FALSE(copy.Execute());
  EXPECT_TRUE(calls.empty());

  grid->SetEditActions(geaCopyEh | geaPasteEh | geaDeleteEh | geaSelectAllEh);
  EXPECT_TRUE(copy.Update());
  EXPECT_TRUE(copy.GetEnabled());
  EXPECT_TRUE(paste.Update());
  EXPECT_FALSE(paste.GetEnabled()) << "nothing on the clipboard to paste";
  EXPECT_TRUE(del.Update());
  EXPECT_FALSE(del.GetEnabled()) << "no selection to delete";
  EXPECT_TRUE(copy.Execute());
  EXPECT_FALSE(paste.Execute()) << "a disabled action does not run";
  ClipboardText("x");
  EXPECT_TRUE(paste.Execute());
  EXPECT_TRUE(selectAll.Execute());
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstAll);
  EXPECT_TRUE(del.Execute());
  EXPECT_EQ(calls, (std::vector<std::string>{"copy", "paste", "delete"}));

  // Not focused: not the grid's.
  TEdit other(form.get());
  other.SetParent(form.get());
  other.SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(copy.Update());
  grid->SetFocus();
  Application->ProcessMessages();
  // Its own handler wins.
  Integer own = 0;
  copy.OnExecute = [&](TObject*) { ++own; };
  EXPECT_TRUE(copy.Execute());
  EXPECT_EQ(own, 1);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(DBGridEditActionsTest, PastingDuringASearchExtendsTheSearch) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghIncSearch);
  grid->SetEditActions(geaPasteEh);
  ClipboardText("n1");
  Key('F', MOD_CONTROL_KEY);
  ASSERT_TRUE(grid->IncSearchActive());
  Key('V', MOD_CONTROL_KEY);
  EXPECT_EQ(grid->IncSearchText(), "n1");
  ClipboardText("1");
  Key(VK_INSERT, MOD_SHIFT_KEY);
  EXPECT_EQ(grid->IncSearchText(), "n11");
  EXPECT_EQ(data->GetRecNo(), 11);
  EXPECT_TRUE(calls.empty()) << "nothing was pasted into the grid";
}

TEST_F(DBGridEditActionsTest, CtrlDeleteRemovesTheSelectedRecordsOrTheCurrentOne) {
  grid->SetOptions(grid->GetOptions() & ~dgConfirmDelete);
  SelectRows({2, 5});
  Key(VK_DELETE, MOD_CONTROL_KEY);
  ASSERT_EQ(data->GetRecordCount(), 10);
  std::vector<std::string> names;
  for (data->First(); !data->Eof(); data->Next()) names.push_back(data->FieldByName("Name")->GetAsString());
  EXPECT_EQ(names[1], "n3");
  EXPECT_EQ(names[3], "n6");
  data->First();
  Key(VK_DELETE, MOD_CONTROL_KEY);
  EXPECT_EQ(data->GetRecordCount(), 9);
  grid->SetAllowedOperations(alopUpdateEh);
  Key(VK_DELETE, MOD_CONTROL_KEY);
  EXPECT_EQ(data->GetRecordCount(), 9) << "deleting is not allowed";
}

TEST_F(DBGridEditActionsTest, SelectionKindsAndTheirPermission) {
  struct Case {
    TDBGridOptions options;
    TDBGridEhAllowedSelections allowed;
    TDBGridEhSelectionType kind;
    bool expected;
  };
  const TDBGridEhAllowedSelections all = SelectionBit(gstRecordBookmarks) | SelectionBit(gstRectangle) |
                                         SelectionBit(gstColumns) | SelectionBit(gstAll);
  const Case cases[] = {
      {0, 0, gstNon, true},
      {0, all, gstRecordBookmarks, false},
      {dgMultiSelect, all, gstRecordBookmarks, true},
      {dgMultiSelect, all, gstRectangle, true},
      {dgMultiSelect | dgRowSelect, all, gstRectangle, false},
      {dgMultiSelect | dgRowSelect, all, gstColumns, false},
      {dgMultiSelect | dgRowSelect, all, gstAll, true},
      {dgMultiSelect, SelectionBit(gstRectangle), gstColumns, false},
  };
  for (const Case& c : cases) {
    grid->SetOptions((grid->GetOptions() & ~(dgMultiSelect | dgRowSelect)) | c.options);
    grid->SetAllowedSelections(c.allowed);
    EXPECT_EQ(grid->IsSelectionTypeAllowed(c.kind), c.expected)
        << "options " << c.options << " allowed " << int(c.allowed) << " kind " << int(c.kind);
  }

  grid->SetOptions(grid->GetOptions() & ~dgRowSelect);
  grid->SetAllowedSelections(all);
  grid->Selection()->Columns()->ToggleColumn(grid->GetColumns()->Items(1));
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstColumns);
  grid->SetAllowedSelections(all & ~SelectionBit(gstRectangle));
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstColumns) << "another kind left the set";
  grid->SetAllowedSelections(all & ~SelectionBit(gstColumns));
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon) << "the current kind left the set";
}

TEST_F(DBGridEditActionsTest, CopyFromAboveTakesThePreviousRecordsValue) {
  data->SetRecNo(3);
  Application->ProcessMessages();
  grid->SelectedRows()->SelectCurrentRow(true);
  Key(222, MOD_CONTROL_KEY);
  EXPECT_EQ(data->State(), dsEdit);
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "n2");
  EXPECT_EQ(grid->SelectedRows()->Count(), 0) << "the selection is cleared";
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->IsEditVisible());
  EXPECT_EQ(editor->GetText(), "n2");
  EXPECT_EQ(editor->GetSelLength(), 2) << "the whole text is selected";
  data->Post();
  EXPECT_EQ(data->GetRecNo(), 3);
  Key(VK_ESCAPE);  // the editor closes; keys reach the grid again

  // The second column: a number from the record above.
  Key(VK_RIGHT);
  Key(222, MOD_CONTROL_KEY);
  EXPECT_EQ(data->FieldByName("Qty")->GetAsInteger(), 2);
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(data->State(), dsBrowse);

  // Nothing above the first record, nothing into a read-only column.
  data->First();
  Application->ProcessMessages();
  Key(222, MOD_CONTROL_KEY);
  EXPECT_EQ(data->State(), dsBrowse);
  data->SetRecNo(4);
  grid->GetColumns()->Items(1)->SetReadOnly(true);
  Application->ProcessMessages();
  Key(222, MOD_CONTROL_KEY);
  EXPECT_EQ(data->State(), dsBrowse);
  EXPECT_EQ(data->FieldByName("Qty")->GetAsInteger(), 4);
}

TEST_F(DBGridEditActionsTest, CopyFromAboveFollowsTheSharedShortcut) {
  const TShortCut saved = CopyPriorValueShortCut;
  CopyPriorValueShortCut = ShortCut('D', ssCtrl);
  data->SetRecNo(3);
  Application->ProcessMessages();
  Key('D', MOD_CONTROL_KEY);
  CopyPriorValueShortCut = saved;
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "n2");
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
}

// The record above may be scrolled off the screen: the current row is then the top one.
TEST_F(DBGridEditActionsTest, CopyFromAboveReachesARecordAboveTheScreen) {
  data->Last();
  Application->ProcessMessages();
  Key(VK_PRIOR);
  const Integer recNo = data->GetRecNo();
  ASSERT_GT(recNo, 1);
  ASSERT_EQ(grid->GetRow(), grid->GetTopRow()) << "the current record is the top row";
  Key(222, MOD_CONTROL_KEY);
  EXPECT_EQ(data->GetRecNo(), recNo);
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "n" + IntToStr(recNo - 1));
  EXPECT_EQ(grid->GetInplaceEditor() != nullptr ? grid->GetInplaceEditor()->GetText() : AnsiString(),
            "n" + IntToStr(recNo - 1));
  data->Post();
  EXPECT_EQ(data->GetRecNo(), recNo);
  Key(VK_ESCAPE);
}

}  // namespace

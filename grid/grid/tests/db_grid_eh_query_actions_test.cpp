// The grid as a program shows a query to a spreadsheet user: a count and a sum footer, a
// frozen column, record numbers and the filter row, the program sorting and filtering by
// loading the data set again (as a query is opened again with ORDER BY or WHERE). Through
// input messages on the fake backend: a title click, a filter typed and cleared, Ctrl+A
// with Ctrl+C and the find dialog each leave the right rows, footers and selection.
#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_find_dlg.h"
#include "grid/grid/db_grid_selection_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/st_filter_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/memory_stream.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/window/clipboard.h"

namespace {

struct Person {
  Integer id, qty;
  AnsiString name;
};

class QueryActionsTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    ShowFindDialogProc = ShowGridFindDialog;
    form->SetBounds(0, 0, 700, 400);
    SetUpGrid({{"ID", {ftInteger, 0}}, {"Qty", {ftInteger, 0}}, {"Name", {ftString, 20}}}, 640, 360);
    const char* surnames[] = {"王", "李", "张"};
    for (Integer i = 0; i < kRows; ++i)
      people.push_back({i + 1, (i * 37) % 50, AnsiString(surnames[i % 3]) + "r" + IntToStr(i + 1)});
    Load();
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoSortMarking | dghShowRecNo | dghDialogFind);
    grid->SetAllowedSelections(grid->GetAllowedSelections() | gstAll);
    grid->SetEditActions(grid->GetEditActions() | geaCopyEh | geaSelectAllEh);
    for (const char* name : {"ID", "Qty", "Name"}) {
      TColumnEh* column = grid->GetColumns()->Add();
      column->SetFieldName(name);
      column->SetWidth(150);
      column->GetTitle()->SetTitleButton(true);
      column->GetSTFilter()->SetVisible(true);
    }
    grid->GetSTFilter()->SetVisible(true);
    grid->SetFrozenColsEh(1);
    grid->SetFooterRowCount(1);
    grid->GetSumList()->ChangeActive(true);
    grid->GetColumns()->Items(0)->GetFooter()->SetValueType(fvtCount);
    grid->GetColumns()->Items(1)->GetFooter()->SetValueType(fvtSum);
    grid->OnSortMarkingChanged = [this](TObject*) {
      TColumnEh* qty = grid->GetColumns()->Items(1);
      order = qty->GetTitle()->GetSortMarker();
      Load();
    };
    grid->OnApplyFilter = [this](TObject*) {
      const TSTFilterExpressionEh& e = grid->GetColumns()->Items(2)->GetSTFilter()->ReadExpression();
      prefix = e.FirstOperator == foLike && !VarIsNull(e.FirstOperand) ? e.FirstOperand.AsString() : AnsiString();
      if (!prefix.empty() && prefix.back() == '%') prefix.pop_back();
      Load();
    };
    grid->SetDataSource(source.get());
    grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete DBGridEhFindDlg();
    DataGridFixture::TearDown();
  }

  // The rows the program's query would answer now, in its order.
  std::vector<Person> Expected() const {
    std::vector<Person> rows;
    for (const Person& p : people)
      if (p.name.compare(0, prefix.size(), prefix) == 0) rows.push_back(p);
    if (order != smNoneEh)
      std::stable_sort(rows.begin(), rows.end(), [this](const Person& a, const Person& b) {
        return order == smDownEh ? a.qty < b.qty : a.qty > b.qty;
      });
    return rows;
  }
  // Loads the data set again from the rows, the way a query is closed and opened again.
  void Load() {
    data->Close();
    data->DisableControls();
    data->Open();
    data->EmptyDataSet();
    for (const Person& p : Expected()) data->AppendRecord({Variant(p.id), Variant(p.qty), Variant(p.name)});
    data->First();
    data->EnableControls();
  }
  std::vector<Integer> ShownIds() {
    std::vector<Integer> ids;
    const TBookmarkStr here = data->GetBookmarkStr();
    data->DisableControls();
    for (data->First(); !data->Eof(); data->Next()) ids.push_back(data->FieldByName("ID")->GetAsInteger());
    data->SetBookmarkStr(here);
    data->EnableControls();
    return ids;
  }
  std::vector<Integer> ExpectedIds() const {
    std::vector<Integer> ids;
    for (const Person& p : Expected()) ids.push_back(p.id);
    return ids;
  }
  AnsiString FooterText(Integer column) {
    struct Probe : TDBGridEh {
      using TDBGridEh::GetFooterText;
    };
    AnsiString text;
    static_cast<Probe*>(static_cast<TDBGridEh*>(grid))->GetFooterText(0, grid->GetColumns()->Items(column), text);
    return text;
  }
  // The rows, both footers and the selection as the user would check them.
  void ExpectRowsAndFooters(const char* after) {
    SCOPED_TRACE(after);
    const std::vector<Person> rows = Expected();
    EXPECT_EQ(ShownIds(), ExpectedIds());
    EXPECT_EQ(FooterText(0), IntToStr(static_cast<Integer>(rows.size())));
    const Integer sum = std::accumulate(rows.begin(), rows.end(), 0, [](Integer s, const Person& p) { return s + p.qty; });
    EXPECT_EQ(FooterText(1), IntToStr(sum));
  }
  POINT CellCentre(Integer col, Integer row) {
    const TRect r = CellRect(col, row);
    return At(grid, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // A click; the clock moves on first, so that two clicks are never a double click.
  void Click(POINT p) {
    Advance(1000);
    InputMouseMove(p);
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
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

  static constexpr Integer kRows = 30;
  static constexpr Integer kNameCol = 3, kQtyCol = 2, kFilterRow = 1;  // grid columns after the indicator
  std::vector<Person> people;
  TSortMarkerEh order = smNoneEh;
  AnsiString prefix;
};

TEST_F(QueryActionsTest, TitleClicksSortBothWaysAndTheFootersStayWhole) {
  ExpectRowsAndFooters("opened");
  Click(CellCentre(kQtyCol, 0));
  ASSERT_EQ(order, smDownEh);
  ExpectRowsAndFooters("first click: ascending");
  EXPECT_EQ(data->GetRecNo(), 1);
  Click(CellCentre(kQtyCol, 0));
  ASSERT_EQ(order, smUpEh);
  ExpectRowsAndFooters("second click: descending");
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
}

TEST_F(QueryActionsTest, TheFilterRowFiltersOnEnterAndClearingItBringsEveryRowBack) {
  Click(CellCentre(kNameCol, kFilterRow));
  Type(u"LIKE 王%");
  Key(VK_RETURN);
  ASSERT_EQ(prefix, "王");
  ExpectRowsAndFooters("filtered");
  EXPECT_EQ(data->GetRecordCount(), kRows / 3);
  EXPECT_EQ(grid->GetColumns()->Items(2)->GetSTFilter()->GetExpressionText(), "LIKE 王%");

  Click(CellCentre(kNameCol, kFilterRow));
  Key(VK_HOME, MOD_SHIFT_KEY);
  Key(VK_DELETE);
  Key(VK_RETURN);
  ASSERT_EQ(prefix, "");
  ExpectRowsAndFooters("cleared");
  EXPECT_EQ(data->GetRecordCount(), kRows);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
}

TEST_F(QueryActionsTest, SelectAllThenCopyPutsEveryRowOnTheClipboardAndKeepsTheSelection) {
  data->SetRecNo(7);
  Application->ProcessMessages();
  CtrlKey('A');
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstAll);
  CtrlKey('C');
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstAll);
  EXPECT_EQ(data->GetRecNo(), 7) << "copying leaves the current row where it was";
  ExpectRowsAndFooters("copied");
  const AnsiString text = Clipboard()->GetAsText();
  // A title line and a line per record.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kRows + 1);
  for (const Person& p : people)
    EXPECT_NE(text.find(IntToStr(p.id) + "\t" + IntToStr(p.qty) + "\t" + p.name + "\r\n"), AnsiString::npos) << p.id;
  for (UINT format : {static_cast<UINT>(CF_UNICODETEXT), ClipboardFormatCsv(), ClipboardFormatRtf(), ClipboardFormatVCLDBIF()})
    EXPECT_TRUE(Clipboard()->HasFormat(format)) << format;
}

TEST_F(QueryActionsTest, TheFindDialogReachesTheLastRow) {
  Click(CellCentre(kQtyCol, 0));  // sorted, so the last row is not the last one loaded
  grid->SetCurrentColumnIndex(2);
  Application->ProcessMessages();
  const Person last = Expected().back();
  CtrlKey('F');
  ASSERT_NE(DBGridEhFindDlg(), nullptr);
  const std::string name = AnsiToUtf8(last.name);
  Type(Utf8ToWide(name).c_str());
  Key(VK_RETURN);
  EXPECT_EQ(data->GetRecNo(), kRows);
  EXPECT_EQ(data->FieldByName("ID")->GetAsInteger(), last.id);
  Key(VK_ESCAPE);
  EXPECT_FALSE(DBGridEhFindDlg()->GetVisible());
  ExpectRowsAndFooters("found");
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
}

struct CopiedFormat {
  UINT format;
  TDBGridEhExportClass exporter;
  size_t terminator;  // zero bytes after the export
};

std::vector<CopiedFormat> CopiedFormats() {
  return {{CF_TEXT, MakeExporter<TDBGridEhExportAsText>, 1},
          {CF_UNICODETEXT, MakeExporter<TDBGridEhExportAsUnicodeText>, 2},
          {ClipboardFormatCsv(), MakeExporter<TDBGridEhExportAsCSV>, 1},
          {ClipboardFormatRtf(), MakeExporter<TDBGridEhExportAsRTF>, 1},
          {ClipboardFormatVCLDBIF(), MakeExporter<TDBGridEhExportAsVCLDBIF>, 0}};
}

class QueryCopyTest : public QueryActionsTest {
 protected:
  // Every record as each format's exporter writes it, with the format's terminator.
  std::vector<std::string> Exported(bool all = true) {
    std::vector<std::string> out;
    for (const CopiedFormat& f : CopiedFormats()) {
      TMemoryStream stream;
      ExportGridToStream(f.exporter, grid, &stream, all);
      out.emplace_back(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
      out.back().append(f.terminator, '\0');
    }
    return out;
  }
  void ExpectClipboardHolds(const std::vector<std::string>& expected) {
    const std::vector<CopiedFormat> formats = CopiedFormats();
    for (size_t i = 0; i < formats.size(); ++i)
      EXPECT_EQ(ClipboardBytes(formats[i].format), expected[i]) << "format " << i;
  }
  // The rows as loaded, unsorted and unfiltered, Ctrl+A and the copy's reference bytes.
  std::vector<std::string> SelectAllAfresh() {
    order = smNoneEh;
    prefix.clear();
    Load();
    Application->ProcessMessages();
    grid->ClearSelection();
    ::SetFocus(grid->GetHandle());  // out of the filter row's editor
    Application->ProcessMessages();
    Click(CellCentre(kNameCol, 2));
    if (grid->GetEditorMode()) Key(VK_ESCAPE);
    CtrlKey('A');
    EXPECT_EQ(grid->Selection()->GetSelectionType(), gstAll);
    return Exported();
  }
};

TEST_F(QueryCopyTest, ACopyReadLaterHoldsWhatWasCopiedWhateverChangedInBetween) {
  grid->SetOptions(grid->GetOptions() & ~dgConfirmDelete);
  grid->SetEditActions(grid->GetEditActions() | geaCutEh | geaDeleteEh);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"a title click sorts",
       [this] {
         Click(CellCentre(kQtyCol, 0));
         ASSERT_EQ(order, smDownEh);
       }},
      {"the filter row filters",
       [this] {
         Click(CellCentre(kNameCol, kFilterRow));
         Type(u"LIKE 王%");
         Key(VK_RETURN);
         ASSERT_EQ(prefix, "王");
       }},
      {"a cell is typed over and posted",
       [this] {
         Click(CellCentre(kQtyCol, 3));
         Type(u"777");
         Key(VK_RETURN);
         Key(VK_DOWN);
         ASSERT_EQ(data->State(), dsBrowse);
         data->First();
         ASSERT_TRUE(data->Locate("Qty", Variant(777), 0));
       }},
      {"a row is deleted",
       [this] {
         Click(CellCentre(kQtyCol, 4));
         CtrlKey(VK_DELETE);
         ASSERT_EQ(data->GetRecordCount(), kRows - 1);
       }},
      {"the copy is cut",
       [this] {
         CtrlKey('X');
         ASSERT_EQ(data->GetRecordCount(), 0);
       }},
      {"a record is appended from code", [this] { data->AppendRecord({Variant(99), Variant(1), Variant("新")}); }},
      {"a record changes from code with the controls disabled",
       [this] {
         data->DisableControls();
         data->Last();
         data->Edit();
         data->FieldByName("Qty")->SetAsInteger(4321);
         data->Post();
         data->EnableControls();
       }},
      {"the data set closes", [this] { data->Close(); }},
      {"the source lets the data set go", [this] { source->SetDataSet(nullptr); }},
      {"a column is hidden", [this] { grid->GetColumns()->Items(2)->SetVisible(false); }},
      {"a column is widened", [this] { grid->GetColumns()->Items(1)->SetWidth(300); }},
      {"a footer changes", [this] { grid->GetColumns()->Items(0)->GetFooter()->SetValueType(fvtNon); }},
      {"the title row goes", [this] { grid->SetOptions(grid->GetOptions() & ~dgTitles); }},
      {"a column is deleted", [this] { delete grid->GetColumns()->Items(2); }},
      {"a column is deleted through the collection", [this] { grid->GetColumns()->Delete(2); }},
      {"the columns are cleared and two are added back",
       [this] {
         grid->GetColumns()->Clear();
         for (const char* name : {"ID", "Qty"}) {
           TColumnEh* column = grid->GetColumns()->Add();
           column->SetFieldName(name);
           column->SetWidth(150);
           column->GetTitle()->SetTitleButton(true);
           column->GetSTFilter()->SetVisible(true);
         }
         grid->GetColumns()->Items(1)->GetFooter()->SetValueType(fvtSum);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> copied = SelectAllAfresh();
    CtrlKey('C');
    ASSERT_NE(grid->CopyPromise(), nullptr) << "promised, not written";
    EXPECT_EQ(grid->CopyPromise()->Owed.size(), 5u);
    c.change();
    ExpectClipboardHolds(copied);
    // Put the grid back as the next case expects it.
    if (grid->GetColumns()->Count() < 3) {
      TColumnEh* column = grid->GetColumns()->Add();
      column->SetFieldName("Name");
      column->SetWidth(150);
      column->GetTitle()->SetTitleButton(true);
      column->GetSTFilter()->SetVisible(true);
    }
    if (source->GetDataSet() == nullptr) source->SetDataSet(data.get());
    if (!data->GetActive()) data->Open();
    grid->GetColumns()->Items(2)->SetVisible(true);
    grid->GetColumns()->Items(1)->SetWidth(150);
    grid->GetColumns()->Items(0)->GetFooter()->SetValueType(fvtCount);
    grid->SetOptions(grid->GetOptions() | dgTitles);
  }

  SCOPED_TRACE("the grid is destroyed");
  const std::vector<std::string> copied = SelectAllAfresh();
  CtrlKey('C');
  ASSERT_NE(grid->CopyPromise(), nullptr);
  delete grid;
  grid = nullptr;
  ExpectClipboardHolds(copied);
}

TEST_F(QueryCopyTest, EachFormatIsWrittenWhenFirstReadAndAnotherCopyReplacesThePromise) {
  const std::vector<std::string> copied = SelectAllAfresh();
  CtrlKey('C');
  ASSERT_NE(grid->CopyPromise(), nullptr);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), copied[0]);
  EXPECT_EQ(grid->CopyPromise()->Owed.size(), 4u) << "the text alone was written";
  // The selection moving on changes nothing of what was copied.
  Key(VK_DOWN);
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstNon);
  EXPECT_EQ(ClipboardBytes(ClipboardFormatVCLDBIF()), copied[4]);

  // Rows picked with Ctrl+clicks on the indicator: a second copy replaces the first one's
  // promises.
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  for (Integer row : {2, 5}) {
    const POINT p = CellCentre(0, row);
    Advance(1000);
    InputMouseButton(MouseButton::Left, true, p, MOD_CONTROL_KEY);
    InputMouseButton(MouseButton::Left, false, p, MOD_CONTROL_KEY);
  }
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstRecordBookmarks);
  const std::vector<std::string> picked = Exported(false);
  CtrlKey('C');
  ASSERT_NE(grid->CopyPromise(), nullptr);
  EXPECT_EQ(grid->CopyPromise()->Owed.size(), 5u);
  data->First();
  data->Edit();
  data->FieldByName("Qty")->SetAsInteger(1234);
  data->Post();
  ExpectClipboardHolds(picked);
  EXPECT_EQ(std::count(picked[0].begin(), picked[0].end(), '\n'), 3) << "titles, two rows and the footer";
}

TEST_F(QueryCopyTest, MovingAndEditingAfterACopyWriteNothingAndAPasteBringsTheCopiedValuesBack) {
  grid->SetEditActions(grid->GetEditActions() | geaPasteEh);
  const std::vector<std::string> copied = SelectAllAfresh();
  const Integer firstQty = people.front().qty;
  CtrlKey('C');
  ASSERT_NE(grid->CopyPromise(), nullptr);
  CtrlKey(VK_END);
  ASSERT_EQ(data->GetRecNo(), kRows);
  ASSERT_NE(grid->CopyPromise(), nullptr) << "the move kept the promises";
  EXPECT_EQ(grid->CopyPromise()->Owed.size(), 5u) << "the move wrote formats";
  data->First();
  data->Edit();
  data->FieldByName("Qty")->SetAsInteger(firstQty + 1000);
  data->Post();
  ASSERT_NE(grid->CopyPromise(), nullptr) << "the edit kept the promises";
  EXPECT_EQ(grid->CopyPromise()->Owed.size(), 5u) << "the edit wrote formats";
  ExpectClipboardHolds(copied);
  // Pasted over every row, the copy puts the old value back.
  CtrlKey('A');
  CtrlKey('V');
  data->First();
  EXPECT_EQ(data->FieldByName("Qty")->GetAsInteger(), firstQty);
}

TEST_F(QueryCopyTest, WhatCannotBeWatchedIsCopiedAtOnce) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"a cell hook", [this] { grid->OnGetCellParams = [](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {}; }},
      {"a field's text hook",
       [this] { data->FieldByName("Qty")->OnGetText = [](TField*, AnsiString& text, bool) { text = "q"; }; }},
      {"the current cell alone", [this] { grid->ClearSelection(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> copied = SelectAllAfresh();
    c.arrange();
    const bool all = grid->Selection()->GetSelectionType() == gstAll;
    const std::vector<std::string> expected = all ? Exported() : std::vector<std::string>{};
    CtrlKey('C');
    EXPECT_EQ(grid->CopyPromise(), nullptr);
    if (all) ExpectClipboardHolds(expected);
    grid->OnGetCellParams = nullptr;
    data->FieldByName("Qty")->OnGetText = nullptr;
  }
}

}  // namespace

// The grid as a program shows a query to a spreadsheet user: a count and a sum footer, a
// frozen column, record numbers and the filter row, the program sorting and filtering by
// loading the data set again (as a query is opened again with ORDER BY or WHERE). Through
// input messages on the fake backend: a title click, a filter typed and cleared, Ctrl+A
// with Ctrl+C and the find dialog each leave the right rows, footers and selection.
#include <algorithm>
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
      prefix = e.FirstOp == foLike && !VarIsNull(e.FirstValue) ? e.FirstValue.AsString() : AnsiString();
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

}  // namespace

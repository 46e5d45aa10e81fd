// The grid over a live query that the program filters and sorts by opening it again with
// WHERE from the filter row and ORDER BY from the sort markers, with a count and a sum
// footer, and the find dialog searching it; on MEMORY and on a database file. Through input
// messages on the fake backend: a filter typed and cleared makes the footers once each, a
// find through many records shows its progress, whose Cancel leaves the grid where it was,
// and a slow sort shows its progress, whose Cancel leaves the rows unsorted and unmarked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_find_dlg.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "grid/grid/grid_registration.h"
#include "grid/grid/st_filter_eh.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/input.h"

namespace {

class LiveQueryFilterFindTest : public uitest::StdControlTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridClasses();
    ShowFindDialogProc = ShowGridFindDialog;
    savedSettings = GridImportProgressSettings();
    const bool file = GetParam();
    if (file) {
      char dirTemplate[] = "/tmp/vorlix-filter-find-XXXXXX";
      dir = mkdtemp(dirTemplate);
      db = std::make_unique<TABSDatabase>(nullptr);
      db->SetDatabaseName("FILTERFIND");
      db->SetDatabaseFileName(dir + "/Rows.dat");
      db->CreateDatabase();
      db->Open();
    }
    dbName = file ? "FILTERFIND" : "MEMORY";
    Exec("CREATE TABLE T (ID integer, Qty integer, Name varchar(20))");
    const char* surnames[] = {"王", "李", "张"};
    for (Integer i = 1; i <= kRows; ++i)
      Exec("INSERT INTO T VALUES (" + std::to_string(i) + ", " + std::to_string(i % 7) + ", '" +
           surnames[i % 3] + "r" + std::to_string(i) + "')");
    query = std::make_unique<TABSQuery>(nullptr);
    query->SetDatabaseName(dbName);
    query->SetRequestLive(true);
    query->GetSQL()->SetText("select * from T");
    query->Open();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(query.get());
    form->SetBounds(100, 100, 600, 400);
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 580, 360);
    grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind | dghAutoSortMarking);
    for (const char* name : {"ID", "Qty", "Name"}) {
      TColumnEh* column = grid->GetColumns()->Add();
      column->SetFieldName(name);
      column->SetWidth(150);
      column->GetSTFilter()->SetVisible(true);
      column->GetTitle()->SetTitleButton(true);
    }
    grid->GetSTFilter()->SetVisible(true);
    grid->SetFooterRowCount(1);
    grid->GetSumList()->ChangeActive(true);
    grid->GetColumns()->Items(0)->GetFooter()->SetValueType(fvtCount);
    grid->GetColumns()->Items(1)->GetFooter()->SetValueType(fvtSum);
    // The program's filter and sort: the query opened again with the filter row's LIKE and
    // the sort markers' ORDER BY.
    grid->OnApplyFilter = [this](TObject*) {
      const TSTFilterExpressionEh& e = grid->GetColumns()->Items(2)->GetSTFilter()->ReadExpression();
      where.clear();
      if (e.FirstOperator == foLike && !VarIsNull(e.FirstOperand)) where = " where Name like '" + e.FirstOperand.AsString() + "'";
      Reopen();
    };
    grid->OnSortMarkingChanged = [this](TObject*) {
      orderBy.clear();
      for (Integer i = 0; i < grid->SortMarkedColumns().Count(); ++i) {
        TColumnEh* column = grid->SortMarkedColumns().ColumnAt(i);
        orderBy += (orderBy.empty() ? " order by " : ", ") + column->GetFieldName() +
                   (column->GetTitle()->GetSortMarker() == smUpEh ? " desc" : "");
      }
      Reopen();
    };
    grid->SetDataSource(source.get());
    ShowForm();
    grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    GridImportProgressSettings() = savedSettings;
    delete DBGridEhFindDlg();
    form.reset();
    source.reset();
    query.reset();
    Exec("DROP TABLE T");
    if (db) {
      db->Close();
      db.reset();
      std::filesystem::remove_all(dir);
    }
    StdControlTest::TearDown();
  }
  void Reopen() {
    query->Close();
    query->GetSQL()->SetText("select * from T" + where + orderBy);
    if (whileOpening) whileOpening();
    query->Open();
  }
  void Exec(const std::string& sql) {
    TABSQuery q(nullptr);
    q.SetDatabaseName(dbName);
    q.GetSQL()->SetText(sql.c_str());
    q.ExecSQL();
  }
  AnsiString FooterText(Integer column) {
    struct Probe : TDBGridEh {
      using TDBGridEh::GetFooterText;
    };
    AnsiString text;
    static_cast<Probe*>(static_cast<TDBGridEh*>(grid))->GetFooterText(0, grid->GetColumns()->Items(column), text);
    return text;
  }
  // The footers against the query's rows counted here.
  void ExpectFooters(Integer rows, Integer qtys) {
    EXPECT_EQ(query->GetRecordCount(), rows);
    EXPECT_EQ(FooterText(0), IntToStr(rows));
    EXPECT_EQ(FooterText(1), IntToStr(qtys));
  }
  void Click(Integer col, Integer row) {
    clock->now += 1000;  // never a double click
    TRect r;
    grid->GetCellRect(col, row, r);
    const POINT p = At(grid, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    InputMouseMove(p);
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
    Application->ProcessMessages();
  }
  // Notes the progress window's text and clicks its Cancel if cancel.
  static void NoteOrCancel(TCustomForm* progress, bool cancel, bool& clicked, AnsiString& shownText) {
    for (Integer i = 0; i < progress->ControlCount(); ++i)
      if (auto* label = dynamic_cast<TLabel*>(progress->Controls(i)); label != nullptr && shownText.empty()) {
        shownText = label->GetCaption();
      } else if (auto* button = dynamic_cast<TButton*>(progress->Controls(i)); button != nullptr && cancel) {
        const POINT p = button->ClientToScreen(Point(5, 5));
        InputMouseMove(p);
        InputMouseButton(MouseButton::Left, true, p);
        InputMouseButton(MouseButton::Left, false, p);
        clicked = true;
      }
  }
  // When the progress window shows: notes it and its text, and clicks its Cancel if cancel.
  void WatchProgress(bool cancel, bool& shown, bool& clicked, AnsiString& shownText) {
    GridImportProgressSettings().OnShown = [cancel, &shown, &clicked, &shownText] {
      shown = true;
      TCustomForm* progress = GridImportProgressForm();
      NoteOrCancel(progress, cancel, clicked, shownText);
    };
  }
  void CtrlKey(UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    Key(vk, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
  }

  static constexpr Integer kRows = 300;
  static constexpr Integer kNameCol = 3, kFilterRow = 1;  // grid columns after the indicator
  TDBGridEhImportProgressSettings savedSettings;
  std::string dir, dbName;
  std::unique_ptr<TABSDatabase> db;
  std::unique_ptr<TABSQuery> query;
  std::unique_ptr<TDataSource> source;
  TDBGridEh* grid = nullptr;  // owned by the form
  AnsiString where, orderBy;  // the program's clauses
  std::function<void()> whileOpening;  // a test's step between the query's close and its open
};

// Each filter, typed or cleared, opens the query again, which makes the footers: no second
// walk through every record follows it.
TEST_P(LiveQueryFilterFindTest, AFilterMakesTheFootersOnce) {
  Integer allQtys = 0, filteredRows = 0, filteredQtys = 0;
  for (Integer i = 1; i <= kRows; ++i) {
    allQtys += i % 7;
    if (i % 3 == 0) ++filteredRows, filteredQtys += i % 7;
  }
  ExpectFooters(kRows, allQtys);
  int passes = 0;
  grid->OnSumListRecalcAll = [&](TObject*) { ++passes; };
  Click(kNameCol, kFilterRow);
  InputText(u"LIKE 王%");
  Key(VK_RETURN);
  Application->ProcessMessages();
  {
    SCOPED_TRACE("filtered");
    ExpectFooters(filteredRows, filteredQtys);
    EXPECT_EQ(passes, 1);
  }
  passes = 0;
  Click(kNameCol, kFilterRow);
  Key(VK_HOME, MOD_SHIFT_KEY);
  Key(VK_DELETE);
  Key(VK_RETURN);
  Application->ProcessMessages();
  {
    SCOPED_TRACE("cleared");
    ExpectFooters(kRows, allQtys);
    EXPECT_EQ(passes, 1);
  }
}

// A find through many records (the fake clock moves on 5 ms a record) has its progress up
// by the time ShowDelay has passed; it goes on to the last row, or its Cancel ends it with the
// grid on the record, column and screen row it started from.
TEST_P(LiveQueryFilterFindTest, ALongFindShowsItsProgressAndCancelLeavesTheGridAsItWas) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "to its end");
    GridImportProgressSettings() = {100, 10};
    query->First();
    query->MoveBy(4);
    grid->SetCurrentColumnIndex(2);  // Name, where the dialog searches
    Application->ProcessMessages();
    const Integer startRecNo = query->GetRecNo(), startRow = grid->GetRow(), startTop = grid->GetTopRow();
    // Once the progress shows, its line is read and (to cancel) its Cancel button clicked
    // with the mouse at the next record.
    AnsiString shownText;
    bool clicked = false;
    Cardinal started = 0, shownAfter = 0;
    query->BeforeScroll = [&](TDataSet*) {
      TCustomForm* progress = GridImportProgressForm();
      if (progress != nullptr && shownAfter == 0) shownAfter = clock->now - started;
      clock->now += 5;
      if (progress == nullptr || clicked) return;
      NoteOrCancel(progress, cancel, clicked, shownText);
    };
    CtrlKey('F');
    ASSERT_NE(DBGridEhFindDlg(), nullptr);
    InputText(u"r" + std::u16string(u"300"));  // the last row's name
    started = clock->now;
    Key(VK_RETURN);
    Application->ProcessMessages();
    query->BeforeScroll = nullptr;
    // Up by ShowDelay: a search shows nothing else meanwhile.
    EXPECT_GT(shownAfter, 0u);
    EXPECT_LE(shownAfter, 100u);
    EXPECT_EQ(clicked, cancel);
    EXPECT_NE(shownText.find("正在查找"), std::string::npos) << AnsiToUtf8(shownText);
    EXPECT_EQ(GridImportProgressForm(), nullptr);
    if (cancel) {
      EXPECT_EQ(query->GetRecNo(), startRecNo);
      EXPECT_EQ(grid->GetRow(), startRow);
      EXPECT_EQ(grid->GetTopRow(), startTop);
      EXPECT_EQ(grid->GetCurrentColumnIndex(), 2);
    } else {
      EXPECT_EQ(query->GetRecNo(), kRows);
      EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), kRows);
    }
    Key(VK_ESCAPE);
    Application->ProcessMessages();
  }
}

// A title click whose reopen runs past the progress delay (the fake clock moved on while
// the query was closed) has the progress up at the engine's next step; a Cancel clicked
// there gives the ordering up, and the grid shows every row unsorted with no column marked.
// A quick reopen shows nothing. No case writes the table's pages of the database file.
TEST_P(LiveQueryFilterFindTest, ASlowSortShowsItsProgressAndCancelLeavesTheRowsUnsorted) {
  struct Case {
    const char* name;
    Integer column;  // of the grid's columns, the one whose title is clicked
    Cardinal takes;  // ms the program's reopen takes before the query opens
    bool cancel;     // Cancel clicked once the progress shows
  };
  // (An index made for an order stays with the table and serves the next sort at once: the
  // slow sorts come first, the cancelled one before the one that finishes.)
  const Case cases[] = {{"slow, cancelled", 2, 400, true}, {"slow", 2, 400, false}, {"quick", 1, 0, false}};
  const std::string file = dir.empty() ? std::string() : dir + "/Rows.dat";
  auto fileBytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Every ordered open of a file's table takes the id of its index from the counter in the
  // file's header (ids stay unique among the programs sharing the file): that word aside,
  // nothing of the file may change.
  auto unchangedButTheCounter = [](const std::string& before, const std::string& after) {
    if (before.size() != after.size()) return false;
    std::size_t first = std::string::npos, last = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
      if (before[i] != after[i]) first = std::min(first, i), last = i;
    return first == std::string::npos || (last < 512 && last - first < 4);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridImportProgressSettings() = {100, 10};
    TColumnEh* column = grid->GetColumns()->Items(c.column);
    // Back to the rows unsorted, without a window.
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->GetTitle()->SetSortMarker(smNoneEh);
    grid->RebuildSortMarkedColumns();
    orderBy.clear();
    Reopen();
    Application->ProcessMessages();
    const std::string before = file.empty() ? std::string() : fileBytes();
    whileOpening = [&] {
      if (!orderBy.empty()) clock->now += c.takes;  // only the ordered open is slow
    };
    bool shown = false, clicked = false;
    AnsiString shownText;
    WatchProgress(c.cancel, shown, clicked, shownText);
    Click(c.column + 1, 0);
    whileOpening = nullptr;
    GridImportProgressSettings().OnShown = nullptr;
    EXPECT_EQ(shown, c.takes > 0);
    EXPECT_EQ(clicked, c.cancel);
    if (shown) {
      EXPECT_NE(shownText.find("正在排序"), std::string::npos) << AnsiToUtf8(shownText);
    }
    EXPECT_EQ(GridImportProgressForm(), nullptr);
    ASSERT_TRUE(query->GetActive());
    EXPECT_EQ(query->GetRecordCount(), kRows);
    query->First();
    if (c.cancel) {
      // Unsorted and unmarked: the rows as the table holds them.
      EXPECT_EQ(column->GetTitle()->GetSortMarker(), smNoneEh);
      EXPECT_EQ(grid->SortMarkedColumns().Count(), 0);
      EXPECT_EQ(orderBy, "");
      EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 1);
    } else {
      EXPECT_EQ(column->GetTitle()->GetSortMarker(), smDownEh);
      EXPECT_EQ(grid->SortMarkedColumns().Count(), 1);
      TField* field = query->FieldByName(column->GetFieldName());
      bool ordered = true;
      AnsiString previousText;
      Integer previousNumber = -1;
      for (; !query->Eof(); query->Next()) {
        if (c.column == 2) {
          ordered = ordered && AnsiCompareStr(previousText, field->GetAsString()) <= 0;
          previousText = field->GetAsString();
        } else {
          ordered = ordered && previousNumber <= field->GetAsInteger();
          previousNumber = field->GetAsInteger();
        }
      }
      EXPECT_TRUE(ordered);
    }
    if (!file.empty()) {
      EXPECT_TRUE(unchangedButTheCounter(before, fileBytes()));
    }
  }
}

// A filter typed over an earlier one: opened again slowly (the fake clock moved on while the
// query was closed), it shows its progress; a Cancel brings the filter row back to the
// earlier text and the rows to that filter. A quick one shows nothing.
TEST_P(LiveQueryFilterFindTest, ASlowFilterShowsItsProgressAndCancelBringsTheEarlierFilterBack) {
  struct Case {
    const char* name;
    const char16_t* typed;  // over "LIKE 王%"
    Cardinal takes;         // ms the program's reopen with the typed filter takes
    bool cancel;
    const char* rowsBegin;  // what every row's name then begins with
  };
  const Case cases[] = {{"quick", u"LIKE 李%", 0, false, "李"},
                        {"slow, cancelled", u"LIKE 张%", 400, true, "王"},
                        {"slow", u"LIKE 张%", 400, false, "张"}};
  const AnsiString earlier = "LIKE 王%";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridImportProgressSettings() = {100, 10};
    auto typeFilter = [&](std::u16string_view text) {
      Click(kNameCol, kFilterRow);
      if (!grid->GetColumns()->Items(2)->GetSTFilter()->GetExpressionText().empty()) {
        Key(VK_HOME, MOD_SHIFT_KEY);
        Key(VK_DELETE);
      }
      InputText(std::u16string(text));
      Key(VK_RETURN);
      Application->ProcessMessages();
    };
    typeFilter(u"LIKE 王%");
    ASSERT_EQ(query->GetRecordCount(), kRows / 3);
    // Only the open with the typed filter is slow.
    const AnsiString typedWhere = " where Name like '" + WideToAnsi(std::u16string_view(c.typed).substr(5)) + "'";
    whileOpening = [&] {
      if (where == typedWhere) clock->now += c.takes;
    };
    bool shown = false, clicked = false;
    AnsiString shownText;
    WatchProgress(c.cancel, shown, clicked, shownText);
    typeFilter(c.typed);
    whileOpening = nullptr;
    GridImportProgressSettings().OnShown = nullptr;
    EXPECT_EQ(shown, c.takes > 0);
    EXPECT_EQ(clicked, c.cancel);
    if (shown) {
      EXPECT_NE(shownText.find("正在筛选"), std::string::npos) << AnsiToUtf8(shownText);
    }
    EXPECT_EQ(GridImportProgressForm(), nullptr);
    EXPECT_EQ(grid->GetColumns()->Items(2)->GetSTFilter()->GetExpressionText(),
              c.cancel ? earlier : WideToAnsi(c.typed));
    ASSERT_TRUE(query->GetActive());
    EXPECT_EQ(query->GetRecordCount(), kRows / 3);
    bool all = true;
    for (query->First(); !query->Eof(); query->Next())
      all = all && query->FieldByName("Name")->GetAsString().rfind(c.rowsBegin, 0) == 0;
    EXPECT_TRUE(all);
    Key(VK_ESCAPE);
    Application->ProcessMessages();
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, LiveQueryFilterFindTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "File" : "Memory"; });

}  // namespace

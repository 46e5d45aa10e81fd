// The data grid over an in-memory data set on the fake backend: layout from fields and
// options, cell geometry, painting read back as pixels, keyboard and mouse navigation, and
// editing a cell until it is posted.
#include "grid/grid/db_grid_eh.h"

#include <functional>
#include <map>

#include "grid/editors/button_faces.h"
#include "grid/grid/grid_resources_eh.h"
#include "grid/grid/grid_text_eh.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/scrollbars.h"

namespace {

class DBGridTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}}, 380, 200);
    for (int i = 1; i <= 30; ++i) data->AppendRecord({Variant("r" + IntToStr(i)), Variant(i)});
    data->First();
  }
  void Bind() {
    grid->SetDataSource(source.get());
    Application->ProcessMessages();
  }
  void ClickCell(Integer col, Integer row) {
    const TRect r = CellRect(col, row);
    ClickAt(grid, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Repaint() {
    grid->Invalidate();
    Application->ProcessMessages();
  }
  Integer RecNo() { return data->GetRecNo(); }

};

TEST_F(DBGridTest, ColumnsFromFieldsAndCellGeometry) {
  Bind();
  ASSERT_EQ(grid->GetColumns()->Count(), 2);
  EXPECT_EQ(grid->GetColumns()->Items(1)->GetField(), data->FieldByName("Qty"));
  EXPECT_EQ(grid->IndicatorOffset(), 1);
  EXPECT_EQ(grid->GetColCount(), 3);
  EXPECT_EQ(grid->GetFixedCols(), 1);
  EXPECT_EQ(grid->GetFixedRows(), 1);
  Integer ac = 0, ar = 0;
  EXPECT_EQ(grid->GetCellType(0, 0, ac, ar), (TCellAreaTypeEh{cahIndicator, cavTitle}));
  EXPECT_EQ(grid->GetCellType(2, 3, ac, ar), (TCellAreaTypeEh{cahData, cavData}));
  EXPECT_EQ(ac, 1);
  EXPECT_EQ(ar, 2);
  // Rows are the records that fit, one per buffered record.
  EXPECT_EQ(grid->GetDataLink()->RecordCount(), grid->GetRowCount() - 1);
  EXPECT_GT(grid->GetRowCount(), 3);

  grid->SetOptions(grid->GetOptions() & ~(dgIndicator | dgTitles));
  grid->SetFilterRowVisible(true);
  EXPECT_EQ(grid->IndicatorOffset(), 0);
  EXPECT_EQ(grid->GetCellType(0, 0, ac, ar), (TCellAreaTypeEh{cahData, cavFilter})) << "the filter row moves to row 0";
  EXPECT_EQ(ac, 0);
  EXPECT_EQ(grid->GetCellType(0, 1, ac, ar), (TCellAreaTypeEh{cahData, cavData}));
  EXPECT_EQ(grid->GridColumnOf(0), 0);
}

// Making a column current from code is a column change like any other: the old column hears
// its exit and the new one its enter, also in row-panel mode where every column shares one
// grid cell.
TEST_F(DBGridTest, MakingAColumnCurrentFiresItsExitAndEnter) {
  Bind();
  for (const bool panel : {false, true}) {
    grid->SetRowPanel(panel);
    grid->SetCurrentColumnIndex(0);
    Application->ProcessMessages();
    std::vector<AnsiString> log;
    grid->OnColExit = [&](TObject*) { log.push_back("exit " + IntToStr(grid->GetCurrentColumnIndex())); };
    grid->OnColEnter = [&](TObject*) { log.push_back("enter " + IntToStr(grid->GetCurrentColumnIndex())); };
    grid->SetCurrentColumnIndex(1);
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit 0", "enter 1"})) << "row panel " << panel;
    EXPECT_EQ(grid->GetCurrentColumnIndex(), 1) << "row panel " << panel;
    grid->OnColExit = nullptr;
    grid->OnColEnter = nullptr;
  }
}

// While the grid is designed the mouse sizes its columns; only customised columns also move,
// and only in row-panel mode do their rows size.
TEST_F(DBGridTest, ADesignedGridSizesAndMovesByItsColumnsState) {
  Bind();
  EXPECT_EQ(grid->GetDesignOptions(), bgoColSizing);
  struct Case {
    bool customised, panel;
    bool rowSizing, colMoving;
  } cases[] = {{false, false, false, false}, {true, false, false, true}, {true, true, true, true}};
  for (const Case& c : cases) {
    grid->SetDesigning(false);
    grid->SetRowPanel(false);
    grid->GetColumns()->Clear();
    if (c.customised)
      for (const char* name : {"Name", "Qty"}) grid->GetColumns()->Add()->SetFieldName(name);
    grid->RequestLayout();
    grid->SetRowPanel(c.panel);
    grid->SetDesigning(true);
    Application->ProcessMessages();
    const TRect title = CellRect(1, 0);
    Press(grid, title.right, (title.top + title.bottom) / 2);
    EXPECT_EQ(grid->GetGridState(), grsColSizing) << c.customised << c.panel;
    Release(grid, title.right, (title.top + title.bottom) / 2);
    const TRect indicator = CellRect(0, 1);
    Press(grid, indicator.left + 3, indicator.bottom);
    EXPECT_EQ(grid->GetGridState() == grsRowSizing, c.rowSizing) << c.customised << c.panel;
    Release(grid, indicator.left + 3, indicator.bottom);
    if (c.panel) continue;  // the panel's columns move inside its one cell
    const TRect second = CellRect(2, 0);
    Press(grid, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    MoveTo((second.left + second.right) / 2 - 40, (second.top + second.bottom) / 2);
    EXPECT_EQ(grid->GetGridState() == grsColMoving, c.colMoving) << c.customised << c.panel;
    Release(grid, (second.left + second.right) / 2 - 40, (second.top + second.bottom) / 2);
  }
  grid->SetDesigning(false);
}

// A designer hands the grid the mouse (and the grid shows its sizing cursors) only for
// columns it keeps: the default columns of an open data set are made anew from its fields,
// so sizing them would be lost. A row panel's title cell, where its columns are sized and
// moved, is the grid's too.
TEST_F(DBGridTest, ADesignedGridTakesTheMouseOnlyForColumnsItKeeps) {
  Bind();
  struct Case {
    bool customised, panel;
    LRESULT atBorder, insideTitle;
    bool splitCursor;
  } cases[] = {{false, false, 0, 0, false}, {true, false, 1, 0, true}, {true, true, 1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "customised " << c.customised << ", panel " << c.panel);
    grid->SetDesigning(false);
    grid->SetRowPanel(false);
    grid->GetColumns()->Clear();
    if (c.customised)
      for (const char* name : {"Name", "Qty"}) grid->GetColumns()->Add()->SetFieldName(name);
    grid->RequestLayout();
    grid->SetFrozenColsEh(1);
    grid->SetRowPanel(c.panel);
    grid->SetDesigning(true);
    Application->ProcessMessages();
    const TRect title = CellRect(1, 0);
    const Integer y = (title.top + title.bottom) / 2;
    if (!c.panel) {
      EXPECT_EQ(grid->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(title.right, y)), c.atBorder);
      MoveTo(title.right, y);
      EXPECT_EQ(::GetCursor() == Screen->GetCursors(crHSplit), c.splitCursor);
    }
    EXPECT_EQ(grid->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(title.left + 20, y)), c.insideTitle);
  }
  grid->SetDesigning(false);
}

namespace {
// A child that counts the CM_CHANGED messages it hears, and from whom.
class ChangedSpy : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<LPARAM> heard;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_CHANGED && m.WParam == 0) heard.push_back(m.LParam);
    TCustomControl::Dispatch(m);
  }
};
}  // namespace

// A designed grid tells its children when its window is made, and shows its active detail
// panel once loaded; a grid at run time does neither.
TEST_F(DBGridTest, ADesignedGridTellsItsChildrenAndShowsItsDetailPanel) {
  Bind();
  auto* spy = new ChangedSpy(form.get());
  spy->SetParent(grid);
  for (const bool designing : {false, true}) {
    spy->heard.clear();
    grid->GetRowDetailPanel()->SetActive(false);
    grid->SetDesigning(designing);
    grid->RecreateWnd();
    grid->HandleNeeded();
    Application->ProcessMessages();
    EXPECT_EQ(spy->heard, designing ? std::vector<LPARAM>{reinterpret_cast<LPARAM>(grid)} : std::vector<LPARAM>{})
        << designing;
    grid->IncludeState(csLoading);
    grid->GetRowDetailPanel()->SetActive(true);
    grid->Loaded();
    EXPECT_EQ(grid->GetRowDetailPanel()->GetShown(), designing) << designing;
  }
  grid->SetDesigning(false);
}

TEST_F(DBGridTest, StoredColumnsReplaceDefaultOnes) {
  Bind();
  TColumnEh* only = grid->GetColumns()->Add();
  only->SetFieldName("Qty");
  grid->RequestLayout();
  ASSERT_EQ(grid->GetColumns()->Count(), 1) << "default columns go once a stored one exists";
  EXPECT_EQ(grid->GetColumns()->Items(0), only);
  EXPECT_EQ(grid->GetColCount(), 2);
  EXPECT_EQ(grid->GetColumnByFieldName("qty"), only);
  EXPECT_THROW(grid->GetColumnByFieldName("Nope"), EInvalidGridOperationEh);
}

TEST_F(DBGridTest, RowHeightFromTheFontAndFitToText) {
  Bind();
  const Integer t = FontTextHeight(grid->GetFont(), "Wg");
  EXPECT_EQ(grid->GetDefaultDataRowHeight(), 3 + 1 + t) << "b (3 + the row line) + t";
  grid->SetFlat(true);
  grid->RequestLayout();
  EXPECT_EQ(grid->GetDefaultDataRowHeight(), 1 + 1 + t);
  grid->SetFlat(false);
  // Fit to text rounds the height to whole lines: 1.4 lines -> 1, 0.4 -> 1, 2.6 -> 3, and
  // leaves RowHeight = b and RowLines = the lines.
  const Integer b = 4;
  struct Case {
    Integer height, lines;
  };
  for (const Case& c : {Case{b + t * 14 / 10, 1}, Case{b + t * 4 / 10, 1}, Case{b + t * 26 / 10, 3}}) {
    grid->SetOptionsEh(grid->GetOptionsEh() & ~dghFitRowHeightToText);
    grid->SetRowLines(0);
    grid->SetRowHeightEh(c.height);
    grid->SetOptionsEh(grid->GetOptionsEh() | dghFitRowHeightToText);
    EXPECT_EQ(grid->GetDefaultDataRowHeight(), b + c.lines * t) << c.height;
    EXPECT_EQ(grid->GetRowLines(), c.lines);
    EXPECT_EQ(grid->GetRowHeightEh(), b);
  }
}

// Flat on a 3D control trades the sunken client edge for a one-pixel border, and takes a
// new layout at once (the rows' text spacing shrinks).
TEST_F(DBGridTest, FlatFramesTheGridWithOnePixelAndLaysItOutAgain) {
  Bind();
  const Integer t = FontTextHeight(grid->GetFont(), "Wg");
  struct Case {
    bool flat, ctl3D;
    TFormBorderStyle border;
    Integer inset, rowHeight;
  };
  const Case cases[] = {
      {true, true, bsSingle, 1, 1 + 1 + t},
      {true, true, bsNone, 0, 1 + 1 + t},
      {true, false, bsSingle, 1, 1 + 1 + t},  // a plain window border
      {false, true, bsSingle, 2, 3 + 1 + t},
  };
  for (const Case& c : cases) {
    grid->SetCtl3D(c.ctl3D);
    grid->SetBorderStyle(c.border);
    grid->SetFlat(c.flat);
    RECT window{};
    GetWindowRect(grid->GetHandle(), &window);
    POINT origin{0, 0};
    ::ClientToScreen(grid->GetHandle(), &origin);
    EXPECT_EQ(origin.x - window.left, c.inset) << c.flat << c.ctl3D << c.border;
    EXPECT_EQ(origin.y - window.top, c.inset) << c.flat << c.ctl3D << c.border;
    EXPECT_EQ(grid->GetDefaultDataRowHeight(), c.rowHeight) << c.flat << c.ctl3D << c.border;
  }
}

// The base grid's options are made from the data grid's alone: a new grid has the lines,
// column sizing and moving, editing, tabs and the extended vertical lines, and never the
// base grid's own range selection, also after its options change and change back.
TEST_F(DBGridTest, BaseOptionsFollowTheGridsOptionsOnly) {
  constexpr TBaseGridOptionsEh initial = bgoFixedVertLine | bgoFixedHorzLine | bgoVertLine | bgoHorzLine |
                                         bgoColSizing | bgoColMoving | bgoEditing | bgoTabs | bgoExtendVertLines;
  static_assert(initial == 0x8E8F);
  EXPECT_EQ(grid->TCustomGridEh::GetOptions(), initial);
  const TDBGridOptions options = grid->GetOptions();
  grid->SetOptions(options | dgRowSelect | dgMultiSelect);
  EXPECT_FALSE(grid->TCustomGridEh::GetOptions() & bgoRangeSelect);
  grid->SetOptions(options);
  EXPECT_EQ(grid->TCustomGridEh::GetOptions(), initial);
}

TEST_F(DBGridTest, OptionsAndPropertySetters) {
  grid->SetOptions(grid->GetOptions() | dgRowSelect | dgEditing | dgAlwaysShowEditor);
  EXPECT_FALSE(grid->GetOptions() & (dgEditing | dgAlwaysShowEditor)) << "row select drops editing";
  grid->SetOptions(grid->GetOptions() & ~dgColumnResize);
  EXPECT_FALSE(grid->GetOptionsEh() & (dghColumnResize | dghColumnMove));
  EXPECT_FALSE(grid->TCustomGridEh::GetOptions() & bgoColSizing);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghColumnResize | dghColumnMove);
  EXPECT_TRUE(grid->GetOptions() & dgColumnResize);
  grid->SetFooterRowCount(2);
  grid->SetFooterRowCount(-1);
  EXPECT_EQ(grid->GetFooterRowCount(), 2);
  grid->SetFrozenColsEh(-3);
  EXPECT_EQ(grid->GetFrozenColsEh(), 0);
  EXPECT_EQ(grid->GetOddRowColor(), grid->GetColor());
  EXPECT_FALSE(grid->OddRowColorAssigned());
  grid->SetOddRowColor(grid->GetColor());
  EXPECT_TRUE(grid->OddRowColorAssigned()) << "setting the value it reads still makes it stored";
  grid->SetRowLines(-2);
  EXPECT_EQ(grid->GetRowLines(), 0);
  grid->SetContraColCountEh(1);
  try {
    grid->SetContraColCountEh(-1);
    ADD_FAILURE() << "a negative contra count is refused";
  } catch (const EInvalidGridOperationEh& e) {
    EXPECT_STREQ(e.what(), "FContraColCount can not be negative.");
  }
  EXPECT_EQ(grid->GetContraColCountEh(), 1);
}

// A row colour repaints the grid only when the colour its rows are painted in changes: that is
// the grid's Color until one is assigned, whatever the setter last kept.
TEST_F(DBGridTest, RowColoursRepaintOnlyWhenTheyChange) {
  using Setter = void (TCustomDBGridEh::*)(TColor);
  using Getter = TColor (TCustomDBGridEh::*)() const;
  struct Case {
    const char* what;
    Setter set;
    Getter get;
    TColor gridColor;
    TColor before;  // assigned first; clNone: never assigned
    TColor value;
    bool repaints;
  } cases[] = {
      {"even, unassigned, the grid's colour", &TCustomDBGridEh::SetEvenRowColor, &TCustomDBGridEh::GetEvenRowColor,
       clWindow, clNone, clWindow, false},
      {"even, the same again", &TCustomDBGridEh::SetEvenRowColor, &TCustomDBGridEh::GetEvenRowColor, clWindow, clAqua,
       clAqua, false},
      {"even, another", &TCustomDBGridEh::SetEvenRowColor, &TCustomDBGridEh::GetEvenRowColor, clWindow, clAqua,
       clYellow, true},
      {"odd, the same again", &TCustomDBGridEh::SetOddRowColor, &TCustomDBGridEh::GetOddRowColor, clWindow, clYellow,
       clYellow, false},
      {"odd, another", &TCustomDBGridEh::SetOddRowColor, &TCustomDBGridEh::GetOddRowColor, clWindow, clYellow,
       clAqua, true},
      {"odd, unassigned over a coloured grid", &TCustomDBGridEh::SetOddRowColor, &TCustomDBGridEh::GetOddRowColor,
       clRed, clNone, clWindow, true},
  };
  Bind();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = std::make_unique<TDBGridEh>(form.get());
    fresh->SetParent(form.get());
    fresh->SetBounds(0, 0, 380, 200);
    fresh->SetDataSource(source.get());
    fresh->SetColor(c.gridColor);
    if (c.before != clNone) (fresh.get()->*c.set)(c.before);
    Application->ProcessMessages();
    RECT dirty{};
    ASSERT_FALSE(GetUpdateRect(fresh->GetHandle(), &dirty, FALSE));
    (fresh.get()->*c.set)(c.value);
    EXPECT_EQ(GetUpdateRect(fresh->GetHandle(), &dirty, FALSE) != FALSE, c.repaints);
    EXPECT_EQ((fresh.get()->*c.get)(), c.value);
  }
}

TEST_F(DBGridTest, TitleImagesRepaintOnAChangeAndFreedListsAreForgotten) {
  Bind();
  auto images = std::make_unique<TCustomImageList>(16, 16);
  grid->SetTitleImages(images.get());
  Application->ProcessMessages();
  RECT dirty{};
  ASSERT_FALSE(GetUpdateRect(grid->GetHandle(), &dirty, FALSE));
  TBitmap picture;
  picture.SetSize(16, 16);
  images->Add(&picture, nullptr);
  EXPECT_TRUE(GetUpdateRect(grid->GetHandle(), &dirty, FALSE)) << "a changed list repaints the titles";
  images.reset();
  EXPECT_EQ(grid->GetTitleImages(), nullptr);
  Application->ProcessMessages();  // paints without the freed list
  // A column's image list and pop-up menu are forgotten as well.
  images = std::make_unique<TCustomImageList>(16, 16);
  auto menu = std::make_unique<TPopupMenu>(nullptr);
  grid->GetColumns()->Items(0)->SetImageList(images.get());
  grid->GetColumns()->Items(1)->SetPopupMenu(menu.get());
  images.reset();
  menu.reset();
  EXPECT_EQ(grid->GetColumns()->Items(0)->GetImageList(), nullptr);
  EXPECT_EQ(grid->GetColumns()->Items(1)->GetPopupMenu(), nullptr);
  // So is the indicator title's menu of the same form.
  auto formMenu = std::make_unique<TPopupMenu>(form.get());
  grid->GetIndicatorTitle()->DropdownMenu = formMenu.get();
  formMenu.reset();
  EXPECT_EQ(grid->GetIndicatorTitle()->DropdownMenu, nullptr);
}

TEST_F(DBGridTest, FooterRowsAndFrozenColumns) {
  Bind();
  grid->SetFooterRowCount(1);
  EXPECT_EQ(grid->GetContraRowCount(), 1);
  Integer ac = 0, ar = 0;
  EXPECT_EQ(grid->GetCellType(1, grid->GetRowCount(), ac, ar).Vert, cavFooter);
  EXPECT_EQ(ar, 0);
  grid->SetFrozenColsEh(1);
  EXPECT_EQ(grid->GetFixedCols(), 2);
  // Hidden columns right after the frozen block join it.
  TColumnEh* extra = grid->GetColumns()->Add();
  extra->SetFieldName("Name");
  for (const char* name : {"Qty", "Name", "Qty"}) grid->GetColumns()->Add()->SetFieldName(name);
  grid->GetColumns()->Items(1)->SetVisible(false);
  grid->GetColumns()->Items(2)->SetVisible(false);
  grid->RequestLayout();
  EXPECT_EQ(grid->GetFixedCols(), 1 + 1 + 2);
}

// The painters and layout ask for a repaint of the footer rows or of the rows above the data
// (titles and filter row) alone, and whether the cell editor is up.
TEST_F(DBGridTest, FooterAndTopRowRepaintsAndTheEditorsVisibility) {
  Bind();
  grid->SetFooterRowCount(1);
  grid->SetFilterRowVisible(true);
  Application->ProcessMessages();
  const Integer footer = grid->GetRowCount();
  const TRect title = CellRect(1, 0), filter = CellRect(1, 1), data = CellRect(1, grid->TopDataRow());
  const TRect foot = CellRect(1, footer);
  struct Case {
    std::function<void()> call;
    std::vector<TRect> dirty, clean;
    const char* what;
  } cases[] = {
      {[&] { grid->InvalidateFooter(); }, {foot}, {title, filter, data}, "footer"},
      {[&] { grid->InvalidateTopRows(); }, {title, filter}, {data, foot}, "titles and filter row"},
  };
  for (const Case& c : cases) {
    Application->ProcessMessages();
    c.call();
    RECT dirty{};
    ASSERT_TRUE(GetUpdateRect(grid->GetHandle(), &dirty, FALSE)) << c.what;
    auto inside = [&](const TRect& r) { return r.top >= dirty.top && r.bottom <= dirty.bottom; };
    for (const TRect& r : c.dirty) EXPECT_TRUE(inside(r)) << c.what;
    for (const TRect& r : c.clean) EXPECT_FALSE(r.top < dirty.bottom && r.bottom > dirty.top) << c.what;
  }
  EXPECT_FALSE(grid->IsEditorVisible());
  grid->SetOptions(grid->GetOptions() | dgEditing);
  grid->SetFocus();
  grid->SetEditorMode(true);
  Application->ProcessMessages();
  EXPECT_TRUE(grid->IsEditorVisible());
  grid->SetEditorMode(false);
  Application->ProcessMessages();
  EXPECT_FALSE(grid->IsEditorVisible());
}

TEST_F(DBGridTest, FooterTexts) {
  Bind();
  TColumnEh* qty = grid->GetColumns()->Items(1);
  grid->SetFooterRowCount(1);
  grid->GetSumList()->ChangeActive(true);
  qty->GetFooter()->SetValueType(fvtSum);
  grid->GetSumList()->RecalculateAll();
  AnsiString text;
  struct Probe : TDBGridEh {
    using TDBGridEh::GetFooterText;
  };
  static_cast<Probe*>(static_cast<TDBGridEh*>(grid))->GetFooterText(0, qty, text);
  EXPECT_EQ(text, "465");
  qty->GetFooter()->SetValueType(fvtStaticText);
  qty->GetFooter()->SetValue("total");
  static_cast<Probe*>(static_cast<TDBGridEh*>(grid))->GetFooterText(0, qty, text);
  EXPECT_EQ(text, "total");
  qty->GetFooter()->SetValueType(fvtCount);
  grid->GetSumList()->RecalculateAll();
  static_cast<Probe*>(static_cast<TDBGridEh*>(grid))->GetFooterText(0, qty, text);
  EXPECT_EQ(text, "30");
  // A count footer whose sum item the sum list dropped (its collection cleared) counts 0,
  // and the footer never touches the freed item again.
  grid->GetSumList()->SumCollection()->Clear();
  EXPECT_EQ(qty->GetFooter()->Sum(), nullptr);
  static_cast<Probe*>(static_cast<TDBGridEh*>(grid))->GetFooterText(0, qty, text);
  EXPECT_EQ(text, "0");
  qty->GetFooter()->SetValueType(fvtSum);
  EXPECT_NE(qty->GetFooter()->Sum(), nullptr) << "rebinding makes a new item";
  grid->GetColumns()->Clear();
}

// Sum and average footers over fields of each kind, read as the footer cells are painted.
class FooterFormatTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"F", {ftFloat, 0}}, {"B", {ftBCD, 4}}, {"N", {ftInteger, 0}}, {"S", {ftString, 10}}}, 600, 200);
    data->AppendRecord({Variant(1234.5), Variant(1234.5), Variant(3), Variant("1")});
    data->AppendRecord({Variant(0.25), Variant(0.25), Variant(4), Variant("2")});
    for (const char* name : {"F", "B", "N", "S"}) grid->GetColumns()->Add()->SetFieldName(name);
    grid->SetDataSource(source.get());
    grid->SetFooterRowCount(1);
    grid->GetSumList()->ChangeActive(true);
    grid->OnGetFooterParams = [this](TObject*, Integer, Integer, TColumnEh* column, TFont*, TColor&, TAlignment&,
                                     TGridDrawState, AnsiString& text) { painted[column->GetFieldName()] = text; };
  }
  // The footer text painted under the column of field name.
  AnsiString Painted(const AnsiString& name) {
    painted.clear();
    grid->Invalidate();
    Application->ProcessMessages();
    return painted[name];
  }
  std::map<AnsiString, AnsiString> painted;
};

TEST_F(FooterFormatTest, SumsAndAveragesFollowTheFieldsFormats) {
  struct Case {
    const char* field;
    TFooterValueType type;
    bool currency;
    Integer precision;  // 0: the field's own
    const char* fieldFormat;
    const char* footerFormat;
    const char* expected;
  };
  const Case cases[] = {
      {"F", fvtSum, false, 0, "", "", "1234.75"},
      {"F", fvtSum, false, 4, "", "", "1235"},               // the field's precision
      {"F", fvtSum, true, 0, "", "", "￥1,234.75"},          // the currency format
      {"F", fvtSum, true, 0, "0.0", "", "1234.8"},           // the field's format first
      {"F", fvtSum, true, 0, "0.0", "#,##0.000", "1,234.750"},  // the footer's before it
      {"F", fvtAvg, false, 4, "", "", "617.4"},
      {"B", fvtSum, false, 0, "", "", "1234.75"},
      {"B", fvtSum, true, 0, "", "", "￥1,234.75"},
      {"B", fvtSum, false, 0, "0.0", "", "1234.8"},
      {"N", fvtAvg, false, 0, "", "", "4"},                  // the average rounded
      {"N", fvtAvg, false, 0, "", "0.00", "3.50"},
      {"S", fvtSum, false, 0, "", "", "0"},                  // no number for text
      {"S", fvtSum, false, 0, "", "0.00", "0"},              // whatever the footer's format
  };
  for (const Case& c : cases) {
    TField* field = data->FieldByName(c.field);
    if (auto* f = dynamic_cast<TFloatField*>(field)) {
      f->SetCurrency(c.currency);
      f->Precision = c.precision > 0 ? c.precision : 15;
    }
    if (auto* b = dynamic_cast<TBCDField*>(field)) b->SetCurrency(c.currency);
    if (auto* n = dynamic_cast<TNumericField*>(field)) n->SetDisplayFormat(c.fieldFormat);
    TColumnFooterEh* footer = grid->GetColumns()->Items(field->GetIndex())->GetFooter();
    footer->SetValueType(c.type);
    footer->SetDisplayFormat(c.footerFormat);
    grid->GetSumList()->RecalculateAll();
    EXPECT_EQ(Painted(c.field), c.expected) << c.field << " " << c.type << " " << c.currency << " " << c.precision
                                           << " '" << c.fieldFormat << "' '" << c.footerFormat << "'";
  }
}

// Sum footers over A = 1..5: the total of a grid being designed, and a footer whose field
// the data set lacks, which shows its empty value and lets every change of the data through.
class FooterSumTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftInteger, 0}}, {"B", {ftInteger, 0}}}, 300, 200);
    for (int i = 1; i <= 5; ++i) data->AppendRecord({Variant(i), Variant(i)});
    data->First();
    for (const char* name : {"A", "B"}) grid->GetColumns()->Add()->SetFieldName(name);
    grid->SetFooterRowCount(1);
  }
  AnsiString FooterText(const char* field) {
    struct Probe : TDBGridEh {
      using TDBGridEh::GetFooterText;
    };
    AnsiString text;
    static_cast<Probe*>(static_cast<TDBGridEh*>(grid))->GetFooterText(0, grid->GetColumnByFieldName(field), text);
    return text;
  }
  TColumnFooterEh* Footer(const char* field) { return grid->GetColumnByFieldName(field)->GetFooter(); }
};

TEST_F(FooterSumTest, AGridBeingDesignedTotalsWithoutTakingTheDataSetsHandlers) {
  Integer posts = 0;
  data->AfterPost = [&](TDataSet*) { ++posts; };
  grid->SetDesigning(true);
  grid->SetDataSource(source.get());
  Footer("A")->SetValueType(fvtSum);
  grid->GetSumList()->ChangeActive(true);
  EXPECT_TRUE(grid->GetSumList()->EventsHooked());
  EXPECT_EQ(FooterText("A"), "15");
  // The data set's handlers stay its own: a post reaches them directly.
  data->Edit();
  data->FieldByName("A")->SetAsInteger(10);
  data->Post();
  EXPECT_EQ(posts, 1);
  grid->GetSumList()->RecalculateAll();
  EXPECT_EQ(FooterText("A"), "24");
  grid->GetSumList()->ChangeActive(false);
  EXPECT_FALSE(grid->GetSumList()->EventsHooked());
  data->Edit();
  data->Post();
  EXPECT_EQ(posts, 2);
  // Marked while designed and given back after: the handlers it never took stay in place.
  grid->GetSumList()->ChangeActive(true);
  grid->SetDesigning(false);
  grid->GetSumList()->ChangeActive(false);
  data->Edit();
  data->Post();
  EXPECT_EQ(posts, 3);
}

// A grid being designed does not take the data set's handlers, so its totals follow the data
// through the changes the grid hears of.
TEST_F(FooterSumTest, AGridBeingDesignedTotalsAgainWhenTheDataChanges) {
  grid->SetDesigning(true);
  grid->SetDataSource(source.get());
  Footer("A")->SetValueType(fvtSum);
  grid->GetSumList()->ChangeActive(true);
  ASSERT_EQ(FooterText("A"), "15");
  data->Edit();
  data->FieldByName("A")->SetAsInteger(10);
  data->Post();
  EXPECT_EQ(FooterText("A"), "24");
  data->Delete();
  EXPECT_EQ(FooterText("A"), "14");
}

TEST_F(FooterSumTest, AFooterOverAMissingFieldShowsItsEmptyValueAndLetsPostsThrough) {
  grid->SetDataSource(source.get());
  grid->GetSumList()->ChangeActive(true);
  Footer("A")->SetValueType(fvtSum);
  Footer("B")->SetValueType(fvtAvg);
  EXPECT_NO_THROW(Footer("B")->SetFieldName("Nope"));
  EXPECT_NO_THROW(grid->GetSumList()->RecalculateAll());
  EXPECT_EQ(FooterText("A"), "15");
  EXPECT_EQ(FooterText("B"), "0");
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* sumOfA;
  } steps[] = {
      {"an edit posted", [&] { data->Edit(); data->FieldByName("A")->SetAsInteger(10); data->Post(); }, "24"},
      {"an insert posted", [&] { data->Append(); data->FieldByName("A")->SetAsInteger(6); data->Post(); }, "30"},
      {"a delete", [&] { data->Delete(); }, "24"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_NO_THROW(step.change());
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(FooterText("A"), step.sumOfA) << "the other footer keeps its total";
    EXPECT_EQ(FooterText("B"), "0");
  }
  EXPECT_EQ(data->GetRecordCount(), 5);
}

// Tab past the last column of the last record appends a record, as Down does there, and
// Shift+Tab back from the untouched new record gives it up.
TEST_F(DBGridTest, TabPastTheLastCellAppendsAndShiftTabGivesItUp) {
  Bind();
  grid->SetFocus();
  Application->ProcessMessages();
  Key(VK_END, MOD_CONTROL_KEY);
  Key(VK_END);
  ASSERT_EQ(RecNo(), 30);
  ASSERT_EQ(grid->GetCurrentColumnIndex(), 1);
  Key(VK_TAB);
  EXPECT_EQ(data->State(), dsInsert) << "a new record after the last";
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 0);
  InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
  Key(VK_TAB, MOD_SHIFT_KEY);
  InputKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_EQ(data->State(), dsBrowse);
  EXPECT_EQ(data->GetRecordCount(), 30);
  EXPECT_EQ(RecNo(), 30);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 1);
}

TEST_F(DBGridTest, KeysMoveTheRecord) {
  Bind();
  grid->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 1);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(grid->GetRow(), 3) << "the current row follows the record";
  Key(VK_UP);
  EXPECT_EQ(RecNo(), 2);
  const Integer page = grid->GetDataLink()->GetBufferCount();
  Key(VK_NEXT);
  EXPECT_EQ(RecNo(), 2 + page);
  Key(VK_END, MOD_CONTROL_KEY);
  EXPECT_EQ(RecNo(), 30);
  EXPECT_EQ(grid->GetRow(), grid->GetRowCount() - 1);
  Key(VK_HOME, MOD_CONTROL_KEY);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 0);
  Key(VK_RIGHT);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 1);
  Key(VK_TAB);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 0) << "Tab past the last column wraps to the next record";
  EXPECT_EQ(RecNo(), 2);
}

TEST_F(DBGridTest, DownOnTheLastRecordAppendsAndUpRemovesIt) {
  Bind();
  grid->SetFocus();
  Key(VK_END, MOD_CONTROL_KEY);
  Key(VK_DOWN);
  EXPECT_EQ(data->State(), dsInsert);
  Key(VK_UP);
  EXPECT_EQ(data->State(), dsBrowse);
  EXPECT_EQ(data->GetRecordCount(), 30);
  grid->SetAllowedOperations(grid->GetAllowedOperations() & ~alopAppendEh);
  Key(VK_END, MOD_CONTROL_KEY);
  Key(VK_DOWN);
  EXPECT_EQ(data->State(), dsBrowse) << "no append without alopAppendEh";
}

TEST_F(DBGridTest, ClickingACellMovesRecordAndColumn) {
  Bind();
  ClickCell(2, 4);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 1);
  EXPECT_EQ(grid->GetRow(), 4);
  ClickCell(1, 2);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 0);
}

TEST_F(DBGridTest, EditingACellPostsTheText) {
  Bind();
  grid->SetFocus();
  Key(VK_DOWN);
  Key(VK_F2);
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->IsEditVisible());
  EXPECT_EQ(editor->GetText(), "r2");
  InputText(u"X");
  Application->ProcessMessages();
  EXPECT_EQ(data->State(), dsEdit);
  Key(VK_RETURN);
  Key(VK_DOWN);
  EXPECT_EQ(data->State(), dsBrowse);
  data->SetRecNo(2);
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "r2X");
  // Escape discards a change in progress.
  grid->SetFocus();
  Key(VK_F2);
  InputText(u"Y");
  Application->ProcessMessages();
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(data->State(), dsBrowse);
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "r2X");
}

// A cancel from outside the grid (a navigator's button, code) takes the typed text away from
// the cell editor too: typing goes on from the field's text, and the next insert starts empty.
TEST_F(DBGridTest, ACancelFromOutsideReloadsTheCellEditor) {
  Bind();
  grid->SetFocus();
  Key(VK_F2);
  InputText(u"X");
  Application->ProcessMessages();
  ASSERT_EQ(data->State(), dsEdit);
  data->Cancel();
  Application->ProcessMessages();
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetText(), "r1") << "the cancelled text is gone";
  Key(VK_END);
  InputText(u"Y");
  Application->ProcessMessages();
  Key(VK_RETURN);
  Key(VK_DOWN);
  data->SetRecNo(1);
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "r1Y");

  grid->SetFocus();
  data->Insert();
  Application->ProcessMessages();
  InputText(u"ok3");
  Application->ProcessMessages();
  data->Cancel();
  data->Insert();
  Application->ProcessMessages();
  InputText(u"ok4");
  Application->ProcessMessages();
  data->Post();
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "ok4") << "the cancelled insert's text stays cancelled";
}

TEST_F(DBGridTest, EditingRulesOfTheGrid) {
  Bind();
  grid->SetFocus();
  Key(VK_RIGHT);
  Key(VK_F2);
  InputText(u"a7");
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetInplaceEditor()->GetText(), "17") << "an integer field refuses letters";
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  grid->SetReadOnly(true);
  Key(VK_F2);
  InputText(u"9");
  Application->ProcessMessages();
  EXPECT_EQ(data->State(), dsBrowse) << "a read-only grid does not edit";
  grid->SetReadOnly(false);
  data->FieldByName("Qty")->SetReadOnly(true);
  Key(VK_F2);
  InputText(u"9");
  Application->ProcessMessages();
  EXPECT_EQ(data->State(), dsBrowse) << "nor does a read-only field";
}

TEST_F(DBGridTest, KeyListColumnPostsTheKeyOfThePickedText) {
  Bind();
  TColumnEh* column = grid->GetColumns()->Add();
  column->SetFieldName("Qty");
  for (const char* pick : {"one", "two"}) column->GetPickList()->Add(pick);
  for (const char* key : {"1", "2"}) column->GetKeyList()->Add(key);
  grid->RequestLayout();
  grid->SetFocus();
  Key(VK_F2);
  ASSERT_EQ(grid->GetInplaceEditor()->GetText(), "one");
  struct Case {
    std::u16string typed;
    Variant stored;
  };
  // The second pick stores the second key; an unknown text keeps the key; an empty text
  // stores Null.
  for (const Case& c : {Case{u"two", Variant(2)}, Case{u"three", Variant(2)}, Case{u"", Null()}}) {
    Key(VK_F2);
    grid->GetInplaceEditor()->SelectAll();
    Key(VK_DELETE);
    InputText(c.typed);
    Application->ProcessMessages();
    Key(VK_RETURN);
    data->Post();
    EXPECT_EQ(data->FieldByName("Qty")->GetValue(), c.stored) << AnsiString(c.typed.begin(), c.typed.end());
  }
}

TEST_F(DBGridTest, PaintingShowsTitlesTextAndTheCurrentCell) {
  SetThemesEnabled(false);  // the classic look: themed titles are drawn by the theme
  Bind();
  grid->SetFocus();
  Application->ProcessMessages();
  Repaint();
  // Title cells are filled with the title colour; the focused current cell is highlighted.
  const TRect title = CellRect(1, 0);
  EXPECT_EQ(PixelOf(grid, title.right - 3, title.top + 3), ColorToRGB(clBtnFace));
  const TRect current = CellRect(1, 1);
  EXPECT_EQ(PixelOf(grid, current.right - 3, current.bottom - 2), ColorToRGB(clHighlight));
  const TRect other = CellRect(2, 2);
  EXPECT_EQ(PixelOf(grid, other.left + 1, other.bottom - 2), ColorToRGB(clWindow));
  // Some text is drawn in a data cell: a pixel of the font colour among its first columns.
  bool ink = false;
  const TRect text = CellRect(1, 2);
  for (Integer x = text.left + 2; x < text.left + 20 && !ink; ++x)
    for (Integer y = text.top + 2; y < text.bottom - 1 && !ink; ++y)
      ink = PixelOf(grid, x, y) == ColorToRGB(clWindowText);
  EXPECT_TRUE(ink);
  grid->SetOddRowColor(clYellow);
  grid->SetEvenRowColor(clAqua);
  Repaint();
  EXPECT_EQ(PixelOf(grid, other.left + 1, other.bottom - 2), ColorToRGB(clAqua)) << "record 2 is even";
  grid->GetColumns()->Items(1)->SetColor(clLime);
  Repaint();
  EXPECT_EQ(PixelOf(grid, other.left + 1, other.bottom - 2), ColorToRGB(clLime)) << "a column colour of its own";
}

TEST_F(DBGridTest, HiddenDuplicatesLeaveTheLowerCellEmpty) {
  for (int i = 1; i <= 3; ++i) {
    data->SetRecNo(i);
    data->Edit();
    data->FieldByName("Qty")->SetAsInteger(7);
    data->Post();
  }
  data->First();
  Bind();
  grid->GetColumns()->Items(1)->SetHideDuplicates(true);
  Repaint();
  // The current cell is in the other column, so these cells carry no highlight.
  auto ink = [&](Integer row) {
    const TRect r = CellRect(2, row);
    for (Integer x = r.left + 1; x < r.right - 1; ++x)
      for (Integer y = r.top + 2; y < r.bottom - 1; ++y)
        if (PixelOf(grid, x, y) == ColorToRGB(clWindowText)) return true;
    return false;
  };
  EXPECT_TRUE(ink(1)) << "the first of the run shows its value";
  EXPECT_FALSE(ink(2)) << "the repeats below are hidden";
  EXPECT_FALSE(ink(3));
  EXPECT_TRUE(ink(4)) << "a different value shows again";
}

TEST_F(DBGridTest, IncrementalSearchByTyping) {
  Bind();
  grid->SetOptionsEh(grid->GetOptionsEh() | dghPreferIncSearch);
  grid->SetFocus();
  Application->ProcessMessages();
  InputText(u"R2");
  Application->ProcessMessages();
  EXPECT_TRUE(grid->IncSearchActive());
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(grid->IncSearchText(), "r2") << "the search text takes the data's letter case";
  InputText(u"5");
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 25);
  InputText(u"x");
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 25) << "no match: the record stays";
  EXPECT_EQ(grid->IncSearchText(), "r25") << "and the typed character is dropped";
  clock->now += 1600;
  Application->ProcessMessages();
  EXPECT_FALSE(grid->IncSearchActive()) << "1.5 s without a key ends the search";
  InputText(u"r3");
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 3) << "a new search starts from the first record";
  Key(VK_ESCAPE);
  EXPECT_FALSE(grid->IncSearchActive());
}

// Stepping to a column ends a search even when the step stays on the current column.
TEST_F(DBGridTest, ColumnKeysEndTheSearchAlsoOnTheCurrentColumn) {
  Bind();
  grid->SetOptionsEh(grid->GetOptionsEh() | dghPreferIncSearch);
  grid->SetFocus();
  Application->ProcessMessages();
  struct Case {
    UINT key;
    UINT modifiers;
    Integer column;  // the current column before the key
    const char* what;
  };
  for (const Case& c : {Case{VK_HOME, 0, 0, "Home on the first column"},
                        Case{VK_LEFT, MOD_CONTROL_KEY, 0, "Ctrl+Left on the first column"},
                        Case{VK_RIGHT, 0, 0, "Right to the next column"},
                        Case{VK_END, 0, 1, "End on the last column"}}) {
    grid->SetCurrentColumnIndex(c.column);
    InputText(u"r");
    Application->ProcessMessages();
    ASSERT_TRUE(grid->IncSearchActive()) << c.what;
    if (c.modifiers) InputKey(VK_CONTROL, true, c.modifiers);
    Key(c.key, c.modifiers);
    if (c.modifiers) InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_FALSE(grid->IncSearchActive()) << c.what;
    EXPECT_EQ(grid->IncSearchText(), "") << c.what;
  }
}

TEST_F(DBGridTest, TheKeyPressHearsSearchCharactersAndCanSwallowThem) {
  Bind();
  grid->SetOptionsEh(grid->GetOptionsEh() | dghPreferIncSearch);
  AnsiString heard;
  bool swallow = false;
  grid->OnKeyPress = [&](TObject*, char& key) {
    heard += key;
    if (swallow) key = 0;
  };
  grid->SetFocus();
  Application->ProcessMessages();
  InputText(u"r2");
  Application->ProcessMessages();
  EXPECT_EQ(heard, "r2");
  EXPECT_EQ(RecNo(), 2);
  swallow = true;
  InputText(u"5");
  Application->ProcessMessages();
  EXPECT_EQ(heard, "r25");
  EXPECT_EQ(RecNo(), 2) << "a swallowed character is not searched for";
  EXPECT_EQ(grid->IncSearchText(), "r2");
}

TEST_F(DBGridTest, TheSearchShortcutDuringATypedSearchSearchesAgainFromTheTopWithoutTimeOut) {
  Bind();
  grid->SetOptionsEh((grid->GetOptionsEh() | dghPreferIncSearch | dghIncSearch) & ~dghDialogFind);
  grid->SetFocus();
  Application->ProcessMessages();
  InputText(u"r2");
  Application->ProcessMessages();
  ASSERT_EQ(RecNo(), 2);
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  Key('F', MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 2) << "from the first record, not the next match after the current one";
  clock->now += 1600;
  Application->ProcessMessages();
  EXPECT_TRUE(grid->IncSearchActive()) << "a search the shortcut started has no time-out";
  EXPECT_EQ(grid->IncSearchText(), "r2");
}

TEST_F(DBGridTest, ClosedDataSourceKeysFireOnlyOnKeyDown) {
  Integer keys = 0;
  grid->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keys; };
  grid->SetFocus();
  Application->ProcessMessages();
  Key(VK_DOWN);
  EXPECT_EQ(keys, 1) << "fired once, not again by the base step";
  Bind();
  Key(VK_DOWN);
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(RecNo(), 2);
}

TEST_F(DBGridTest, VerticalScrollBarFollowsAndMovesTheRecord) {
  Bind();
  const Integer page = grid->VisibleDataRowCount();
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  GetScrollInfo(grid->GetHandle(), SB_VERT, &info);
  EXPECT_EQ(info.nMin, 1);
  EXPECT_EQ(info.nMax, 30 + page - 1);
  EXPECT_EQ(info.nPage, static_cast<UINT>(page));
  EXPECT_EQ(info.nPos, 1);
  SendMessage(grid->GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(RecNo(), grid->GetDataLink()->RecordCount() + 1) << "to the record below the last visible one";
  SendMessage(grid->GetHandle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(RecNo(), 30);
  SendMessage(grid->GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(RecNo(), 30) << "clamped at the end";
  GetScrollInfo(grid->GetHandle(), SB_VERT, &info);
  EXPECT_EQ(info.nPos, 30);
  SendMessage(grid->GetHandle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(DBGridTest, WheelStepsOneRecordAndScrollPositionComesBack) {
  Bind();
  const TPoint p = grid->ClientToScreen(TPoint{50, 50});
  SendMessage(grid->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(p.x, p.y));
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 2);
  SendMessage(grid->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(p.x, p.y));
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 1);
  data->SetRecNo(12);
  Application->ProcessMessages();
  const Integer row = grid->GetRow();
  grid->SaveScrollPosition();
  data->First();
  grid->RestoreScrollPosition();
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 12);
  EXPECT_EQ(grid->GetRow(), row) << "the record keeps its screen row";
}

TEST_F(DBGridTest, IndicatorShowsTheRecordState) {
  SetThemesEnabled(false);  // the classic glyphs: themed arrows are shaded
  Bind();
  grid->SetFocus();
  Repaint();
  const TRect cell = CellRect(0, 1);
  const Integer left = cell.left + (cell.right - cell.left - 6) / 2 + 1;
  const Integer top = cell.top + (cell.bottom - cell.top - 11) / 2;
  const COLORREF black = ColorToRGB(clBlack);
  EXPECT_EQ(PixelOf(grid, left + 5, top + 5), black) << "the arrow's widest row";
  data->Edit();
  Repaint();
  EXPECT_NE(PixelOf(grid, left + 5, top + 5), black) << "editing shows the I-beam";
  EXPECT_EQ(PixelOf(grid, left + 2, top + 5), black);
  data->Cancel();
  // Record numbers without the indicator glyphs: blank for a record being inserted.
  grid->SetOptions(grid->GetOptions() & ~dgIndicator);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghShowRecNo);
  EXPECT_EQ(grid->IndicatorOffset(), 1);
  EXPECT_GE(grid->GetIndicatorWidth(), 11);
  Repaint();
  auto ink = [&](Integer row) {
    const TRect r = CellRect(0, row);
    for (Integer x = r.left + 1; x < r.right - 1; ++x)
      for (Integer y = r.top + 1; y < r.bottom - 1; ++y)
        if (PixelOf(grid, x, y) == ColorToRGB(clWindowText)) return true;
    return false;
  };
  EXPECT_TRUE(ink(1));
  data->Insert();
  Repaint();
  EXPECT_FALSE(ink(grid->GetRow())) << "no number for the inserted record";
  data->Cancel();
}

// A grid built inside another control is marked as such and is otherwise built as any grid.
TEST_F(DBGridTest, AnEmbeddedGridIsMarkedAndBuiltAsAnyGrid) {
  EXPECT_FALSE(grid->IsEmbedded());
  TDBGridEh* inner = TDBGridEh::CreateEmbedded(form.get());
  EXPECT_TRUE(inner->IsEmbedded());
  EXPECT_EQ(inner->IndicatorOffset(), 1);
  EXPECT_EQ(inner->TCustomGridEh::GetOptions(), grid->TCustomGridEh::GetOptions());
  EXPECT_EQ(inner->GetRowDetailControl()->GetName(), "RowDetailData");
  inner->SetParent(form.get());
  inner->SetBounds(0, 200, 300, 100);
  inner->SetDataSource(source.get());
  Application->ProcessMessages();
  EXPECT_EQ(inner->GetColumns()->Count(), 2);
  delete inner;
}

TEST_F(DBGridTest, DeferredLayoutsQueueOneMessage) {
  Bind();
  for (int i = 0; i < 2; ++i) {
    grid->LockLayout();
    grid->SetFooterRowCount(i + 1);  // asks for a layout while locked
    grid->UnlockLayoutDeferred();
  }
  EXPECT_EQ(grid->LayoutLockCount(), 0);
  EXPECT_EQ(grid->UpdateLockCount(), 0);
  EXPECT_EQ(grid->GetContraRowCount(), 0) << "not laid out yet";
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, grid->GetHandle(), WM_DEFERRED_LAYOUT_EH, WM_DEFERRED_LAYOUT_EH, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&msg, grid->GetHandle(), WM_DEFERRED_LAYOUT_EH, WM_DEFERRED_LAYOUT_EH, PM_NOREMOVE))
      << "two deferred layouts queue one message";
  PostMessage(grid->GetHandle(), WM_DEFERRED_LAYOUT_EH, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetContraRowCount(), 2) << "the message lays out";
}

// Measuring without a window uses the given font, as the grid's own canvas does: the
// screen's device context must not lend its default font to the metrics or to DrawText.
TEST_F(DBGridTest, MeasuringOnTheScreenUsesTheGivenFont) {
  TFont font;
  font.Assign(grid->GetFont());
  font.SetHeight(-11);
  TCanvas* canvas = grid->GetCanvas();
  canvas->SetFont(&font);
  TEXTMETRIC onGrid{};
  canvas->RequiredState(csHandleValid | csFontValid);
  GetTextMetrics(canvas->GetHandle(), &onGrid);
  EXPECT_EQ(FontMetrics(&font).tmHeight, onGrid.tmHeight);
  EXPECT_EQ(MeasureDrawText(&font, "Wg", 100, 0).cy, canvas->TextHeight("Wg")) << "one line is one text height";
  EXPECT_EQ(MeasureDrawText(&font, "Wg", 100, 0).cx, canvas->TextWidth("Wg"));
  font.SetHeight(-22);
  EXPECT_EQ(MeasureDrawText(&font, "Wg", 100, 0).cy, 2 * canvas->TextHeight("Wg"))
      << "a font twice as tall measures twice as tall (the fixed test font: 12 and 24 pixels)";
}

TEST_F(DBGridTest, ShorteningNeverSplitsADoubleByteCharacter) {
  TCanvas* canvas = grid->GetCanvas();
  canvas->SetFont(grid->GetFont());
  const AnsiString text = "邮件地址列表";  // six double-byte characters
  for (Integer width = 1; width < canvas->TextWidth(text); width += 3) {
    const AnsiString shown = ShortenToWidth(text, canvas, width);
    const AnsiString head = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(head.size() % 2, 0u) << width << ": " << shown;
  }
  EXPECT_EQ(ShortenToWidth(text, canvas, 10000), text);
}

TEST_F(DBGridTest, EditButtonWidthCountsTheFlatSeparatorOnce) {
  Bind();
  TColumnEh* name = grid->GetColumns()->Items(0);
  name->SetButtonStyle(cbsEllipsis);
  name->GetEditButtons()->Add()->SetVisible(true);
  grid->SetFlat(true);
  SetThemesEnabled(false);
  const Integer flat = DefaultFlatEditButtonWidth();
  EXPECT_EQ(name->EditButtonsWidth(), 2 * (flat + 1)) << "each button: its width and one separator pixel";
  SetThemesEnabled(true);
  grid->SetFlat(false);
  EXPECT_EQ(name->EditButtonsWidth(), 2 * GetSystemMetrics(SM_CXVSCROLL));
}

}  // namespace

namespace {

class RowHeightTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"S", {ftString, 200}}}, 300, 200);
    for (const char* text : {"short", "a text long enough to wrap over several lines of a narrow column"})
      data->AppendRecord({Variant(text)});
    data->First();
    grid->GetColumns()->Add()->SetFieldName("S");
    grid->GetColumns()->Items(0)->SetWidth(60);
    grid->GetColumns()->Items(0)->SetWordWrap(true);
    grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoFitRowHeight);
    grid->SetDataSource(source.get());
    Application->ProcessMessages();
  }
};

// A row's height is measured on the row's own record, whichever record is current, and the
// current record stays where it was.
TEST_F(RowHeightTest, ARowIsMeasuredOnItsOwnRecord) {
  ASSERT_GE(grid->GetDataLink()->RecordCount(), 2);
  const Integer active = grid->GetDataLink()->GetActiveRecord();
  std::vector<AnsiString> seen;
  grid->OnGetRowHeight = [&](TObject*, Integer&) { seen.push_back(data->FieldByName("S")->GetAsString()); };
  const Integer shortRow = grid->GetDataRowHeight(0);
  const Integer longRow = grid->GetDataRowHeight(1);
  EXPECT_EQ(shortRow, grid->GetDefaultDataRowHeight());
  EXPECT_GT(longRow, shortRow);
  EXPECT_EQ(seen, (std::vector<AnsiString>{"short", "a text long enough to wrap over several lines of a narrow column"}));
  EXPECT_EQ(grid->GetDataLink()->GetActiveRecord(), active);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "short");
}

}  // namespace

namespace {
// While updates are locked the rows may be about to move: the row-select grid's focus
// rectangle does not mark one of them, and comes back once the lock is gone.
TEST_F(DBGridTest, NoRowFocusRectangleWhileUpdatesAreLocked) {
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  Bind();
  grid->SetFocus();
  const TRect row = CellRect(1, 1);
  // The dotted focus rectangle runs along the row's top edge; the cell's fill is one colour.
  auto dotted = [&] {
    Repaint();
    const COLORREF fill = PixelOf(grid, row.left + 2, row.top + 3);
    for (Integer x = row.left; x < row.right; ++x)
      if (PixelOf(grid, x, row.top) != fill) return true;
    return false;
  };
  struct Case {
    const char* what;
    Integer locks;
    bool drawn;
  };
  for (const Case& c : {Case{"unlocked", 0, true}, Case{"locked", 1, false}, Case{"unlocked again", 0, true}}) {
    while (grid->UpdateLockCount() < c.locks) grid->LockUpdate();
    while (grid->UpdateLockCount() > c.locks) grid->UnlockUpdate();
    EXPECT_EQ(grid->DrawsRowFocusRect(), c.drawn) << c.what;
    EXPECT_EQ(dotted(), c.drawn) << c.what;
  }
}
}  // namespace

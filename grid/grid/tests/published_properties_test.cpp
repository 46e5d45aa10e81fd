// The data grid's published properties, and those of its columns, titles, footers and
// settings objects, each carried by a layout: left out at its default, written once set,
// and read back into a fresh grid with the same value.
#include "platform/classes/testing/published_properties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/editors/extra_list_row.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_columns_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/testing/ui_test.h"

namespace {

class GridPublishedTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterGridClasses();
  }
};

#define COLUMN "Columns = <item FieldName = 'A' %s end>"

const TPublishedCase kGrid[] = {
    {"AllowedOperations", "[alopInsertEh, alopUpdateEh]"},
    {"AllowedSelections", "[gstRectangle, gstAll]"},
    {"AutoFitColWidths", "True"},
    {"BorderStyle", "bsNone"},
    {"ContraColCount", "1"},
    {"DefaultDrawing", "False"},
    {"DrawGraphicData", "True"},
    {"DrawMemoText", "True"},
    {"EditActions", "[geaCopyEh, geaSelectAllEh]"},
    {"EditButtonsShowOptions", "[sebShowOnlyForCurRowEh]"},
    {"EvenRowColor", "clRed"},
    {"EvenRowColor", "clWindow", kStoredWhenAssigned},
    {"OddRowColor", "clYellow"},
    {"OddRowColor", "clWindow", kStoredWhenAssigned},
    {"FixedColor", "clYellow"},
    {"Flat", "True"},
    {"FooterColor", "clAqua"},
    {"FooterRowCount", "2"},
    {"FrozenCols", "1"},
    {"MinAutoFitWidth", "40"},
    {"Options", "[dgEditing, dgTitles]"},
    // dghColumnResize and dghColumnMove follow dgColumnResize.
    {"OptionsEh", "[dghFixed3D, dghColumnResize, dghColumnMove, dghHotTrack]"},
    {"ReadOnly", "True"},
    {"RowHeight", "30"},
    {"RowLines", "2"},
    {"RowPanel", "True"},
    {"RowSizingAllowed", "True"},
    {"SortLocal", "True"},
    {"TitleHeight", "30"},
    {"TitleLines", "2"},
    {"UseMultiTitle", "True"},
    {"VTitleMargin", "4"},
    {"ImeMode", "imClose"},
    {"ImeName", "'pinyin'"},
    // The title and footer fonts are the grid's own, written whole, once ParentFont is off;
    // while it holds they follow the grid's font and are not written.
    {"TitleFont.Name", "'Arial'", kAlwaysStored, "ParentFont = False"},
    {"FooterFont.Name", "'Arial'", kAlwaysStored, "ParentFont = False"},
    {"TitleFont.Name", "'Arial'", kNotStored},
    {"FooterFont.Name", "'Arial'", kNotStored},
    // The standard control properties the grid publishes.
    {"Align", "alClient"},
    {"Anchors", "[akLeft, akBottom]"},
    {"BiDiMode", "bdRightToLeft"},
    {"Color", "clRed"},
    {"Constraints.MaxWidth", "500"},
    {"Ctl3D", "False"},
    {"DragCursor", "crNo"},
    {"DragKind", "dkDock"},
    {"DragMode", "dmAutomatic"},
    {"Enabled", "False"},
    {"Font.Name", "'Arial'", kAlwaysStored},
    {"ParentColor", "True"},
    {"ParentFont", "False"},
    {"ParentBiDiMode", "False"},
    {"ParentShowHint", "False"},
    {"ShowHint", "True"},
    {"Visible", "False"},
    // Settings objects.
    {"ColumnDefValues.AlwaysShowEditButton", "True"},
    {"ColumnDefValues.AutoDropDown", "True"},
    {"ColumnDefValues.DblClickNextVal", "True"},
    {"ColumnDefValues.DropDownShowTitles", "True"},
    {"ColumnDefValues.DropDownSizing", "True"},
    {"ColumnDefValues.EndEllipsis", "True"},
    {"ColumnDefValues.HighlightRequired", "True"},
    {"ColumnDefValues.Layout", "tlCenter"},
    {"ColumnDefValues.ToolTips", "True"},
    {"ColumnDefValues.Footer.ToolTips", "True"},
    {"ColumnDefValues.Title.Alignment", "taCenter"},
    {"ColumnDefValues.Title.Alignment", "taLeftJustify", kNotStored},  // assigned, equal to the default
    {"ColumnDefValues.Title.Color", "clRed"},
    {"ColumnDefValues.Title.Color", "clBtnFace", kNotStored},  // the grid's FixedColor
    {"ColumnDefValues.Title.EndEllipsis", "True"},
    {"ColumnDefValues.Title.Orientation", "tohVertical"},
    {"ColumnDefValues.Title.TitleButton", "True"},
    {"ColumnDefValues.Title.ToolTips", "True"},
    {"HorzScrollBar.Tracking", "False"},
    {"HorzScrollBar.SmoothStep", "False"},
    {"HorzScrollBar.Visible", "False"},
    {"VertScrollBar.Tracking", "False"},
    {"VertScrollBar.SmoothStep", "True"},
    {"VertScrollBar.VisibleMode", "sbAlwaysShowEh"},
    {"IndicatorTitle.ShowDropDownSign", "True"},
    {"IndicatorTitle.TitleButton", "True"},
    {"IndicatorTitle.UseGlobalMenu", "False"},
    {"RowDetailPanel.Active", "True"},
    {"RowDetailPanel.Width", "50"},
    {"RowDetailPanel.Height", "60"},
    {"RowDetailPanel.BevelEdges", "[beTop]"},
    {"RowDetailPanel.BevelInner", "bvNone"},
    {"RowDetailPanel.BevelOuter", "bvRaised"},
    {"RowDetailPanel.BevelKind", "bkFlat"},
    {"RowDetailPanel.BevelWidth", "2"},
    {"RowDetailPanel.BorderStyle", "bsNone"},
    {"RowDetailPanel.Color", "clRed", kAlwaysStored},  // stored while ParentColor is off, its default
    {"RowDetailPanel.ParentColor", "True"},
    {"STFilter.Local", "True"},
    {"STFilter.Visible", "True"},
    {"SumList.Active", "True"},
    {"SumList.ExternalRecalc", "True"},
    {"SumList.VirtualRecords", "True"},
    // The columns, whole and property by property.
    {"Columns", "<item FieldName = 'A' Width = 80 end item FieldName = 'B' Visible = False end>"},
    {"Columns[0].Alignment", "taRightJustify", kStored, COLUMN},
    {"Columns[0].Alignment", "taLeftJustify", kNotStored, COLUMN},  // no field: the default
    {"Columns[0].AlwaysShowEditButton", "True", kStored, COLUMN},
    {"Columns[0].AutoDropDown", "True", kStored, COLUMN},
    {"Columns[0].AutoFitColWidth", "False", kStored, COLUMN},
    {"Columns[0].BiDiMode", "bdRightToLeft", kStored, COLUMN},
    {"Columns[0].BiDiMode", "bdLeftToRight", kStoredWhenAssigned, COLUMN},
    {"Columns[0].ButtonStyle", "cbsEllipsis", kStored, COLUMN},
    {"Columns[0].Checkboxes", "True", kStored, COLUMN},
    {"Columns[0].Checkboxes", "False", kStoredWhenAssigned, COLUMN},
    {"Columns[0].Color", "clRed", kStored, COLUMN},
    {"Columns[0].Color", "clWindow", kNotStored, COLUMN},  // the grid's Color
    {"Columns[0].DblClickNextVal", "True", kStored, COLUMN},
    {"Columns[0].DisplayFormat", "'0.00'", kStored, COLUMN},
    {"Columns[0].EditMask", "'999'", kStored, COLUMN},
    {"Columns[0].DropDownRows", "12", kStored, COLUMN},
    {"Columns[0].DropDownShowTitles", "True", kStored, COLUMN},
    {"Columns[0].DropDownSizing", "True", kStored, COLUMN},
    {"Columns[0].DropDownWidth", "200", kStored, COLUMN},
    {"Columns[0].EndEllipsis", "True", kStored, COLUMN},
    {"Columns[0].Font.Name", "'Arial'", kStored, COLUMN},
    {"Columns[0].HideDuplicates", "True", kStored, COLUMN},
    {"Columns[0].HighlightRequired", "True", kStored, COLUMN},
    {"Columns[0].ImeMode", "imClose", kStored, COLUMN},
    {"Columns[0].ImeName", "'pinyin'", kStored, COLUMN},
    {"Columns[0].Increment", "2.5", kStored, COLUMN},
    {"Columns[0].Layout", "tlBottom", kStored, COLUMN},
    {"Columns[0].LookupDisplayFields", "'B'", kStored, COLUMN},
    {"Columns[0].MaxWidth", "300", kStored, COLUMN},
    {"Columns[0].MinWidth", "20", kStored, COLUMN},
    {"Columns[0].NotInKeyListIndex", "0", kStored, COLUMN},
    {"Columns[0].PickList.Strings", "('a' 'b')", kStored, COLUMN},
    {"Columns[0].KeyList.Strings", "('0' '1')", kStored, COLUMN},
    {"Columns[0].ReadOnly", "True", kStored, COLUMN},
    {"Columns[0].ShowImageAndText", "True", kStored, COLUMN},
    {"Columns[0].Tag", "5", kStored, COLUMN},
    {"Columns[0].TextEditing", "False", kStored, COLUMN},
    {"Columns[0].ToolTips", "True", kStored, COLUMN},
    {"Columns[0].Visible", "False", kStored, COLUMN},
    {"Columns[0].Width", "120", kStored, COLUMN},
    {"Columns[0].WordWrap", "True", kStored, COLUMN},
    {"Columns[0].InRowLinePos", "2", kDefined, COLUMN},
    {"Columns[0].InRowLineHeight", "3", kDefined, COLUMN},
    {"Columns[0].Title.Caption", "'Rule'", kStored, COLUMN},
    {"Columns[0].Title.Caption", "'A'", kNotStored, COLUMN},  // the field name it shows anyway
    {"Columns[0].Title.Alignment", "taCenter", kStored, COLUMN},
    {"Columns[0].Title.Color", "clRed", kStored, COLUMN},
    {"Columns[0].Title.EndEllipsis", "True", kStored, COLUMN},
    {"Columns[0].Title.Font.Name", "'Arial'", kStored, COLUMN},
    {"Columns[0].Title.Hint", "'h'", kStored, COLUMN},
    {"Columns[0].Title.ImageIndex", "2", kStored, COLUMN},
    {"Columns[0].Title.Orientation", "tohVertical", kStored, COLUMN},
    {"Columns[0].Title.SortMarker", "smDownEh", kStored, COLUMN},
    {"Columns[0].Title.TitleButton", "True", kStored, COLUMN},
    {"Columns[0].Title.ToolTips", "True", kStored, COLUMN},
    {"Columns[0].Footer.Alignment", "taRightJustify", kStored, COLUMN},
    {"Columns[0].Footer.Color", "clRed", kStored, COLUMN},
    {"Columns[0].Footer.DisplayFormat", "'#.00'", kStored, COLUMN},
    {"Columns[0].Footer.EndEllipsis", "True", kStored, COLUMN},
    {"Columns[0].Footer.FieldName", "'B'", kStored, COLUMN},
    {"Columns[0].Footer.Font.Name", "'Arial'", kStored, COLUMN},
    {"Columns[0].Footer.ToolTips", "True", kStored, COLUMN},
    {"Columns[0].Footer.ToolTips", "False", kNotStored, COLUMN},
    {"Columns[0].Footer.Value", "'total'", kStored, COLUMN},
    {"Columns[0].Footer.ValueType", "fvtStaticText", kStored, COLUMN},
    {"Columns[0].Footer.WordWrap", "True", kStored, COLUMN},
    {"Columns[0].Footers", "<item WordWrap = True end item EndEllipsis = True Alignment = taRightJustify end>", kStored,
     COLUMN},
    {"Columns[0].Footers[0].WordWrap", "True", kStored, "Columns = <item FieldName = 'A' Footers = <item %s end> end>"},
    {"Columns[0].DropDownSpecRow.Visible", "True", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.CellsText", "'none'", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.Color", "clRed", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.Font.Name", "'Arial'", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.ShortCut", "16430", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.ShowIfNotInKeyList", "False", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.Value", "5", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.Value", "'none'", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.Value", "1.5", kStored, COLUMN},
    {"Columns[0].DropDownSpecRow.Value", "True", kStored, COLUMN},
    {"Columns[0].EditButtons", "<item Style = ebsEllipsisEh end>", kStored, COLUMN},
    {"Columns[0].MRUList.Active", "True", kStored, COLUMN},
    {"Columns[0].MRUList.Limit", "5", kStored, COLUMN},
    {"Columns[0].STFilter.DataField", "'B'", kStored, COLUMN},
    {"Columns[0].STFilter.KeyField", "'K'", kStored, COLUMN},
    {"Columns[0].STFilter.ListField", "'L'", kStored, COLUMN},
    {"Columns[0].STFilter.Visible", "False", kStored, COLUMN},
    {"Columns[0].DropDownBox.AutoFitColWidths", "False", kStored, COLUMN},
    {"Columns[0].DropDownBox.UseMultiTitle", "True", kStored, COLUMN},
    {"Columns[0].DropDownBox.SortLocal", "True", kStored, COLUMN},
    {"Columns[0].DropDownBox.Options", "[dlgColumnResizeEh, dlgRowLinesEh]", kStored, COLUMN},
    {"Columns[0].DropDownBox.Options", "[]", kStored, COLUMN},
    {"Columns[0].DropDownBox.ColumnDefValues.AutoDropDown", "True", kStored, COLUMN},
    {"Columns[0].DropDownBox.ColumnDefValues.Title.TitleButton", "True", kStored, COLUMN},
    {"Columns[0].DropDownBox.Columns", "<item FieldName = 'X' end>", kStored, COLUMN},
};

TEST_F(GridPublishedTest, EveryPublishedPropertyRoundTrips) {
  for (const TPublishedCase& row : kGrid) ExpectPublished("TDBGridEh", row);
}

// The special row's value is published between ShowIfNotInKeyList and Visible, and written
// there.
TEST_F(GridPublishedTest, SpecialRowWritesItsValueInItsPlace) {
  const TClassInfo* info = FindClass("TSpecRowEh");
  ASSERT_NE(info, nullptr);
  std::string names;
  for (const TPropInfo* p : info->AllProperties()) names += std::string(p->Name.c_str()) + " ";
  EXPECT_EQ(names, "CellsText Color Font ShortCut ShowIfNotInKeyList Value Visible ");
  TForm form(nullptr);
  form.SetName("F");
  auto* grid = new TDBGridEh(&form);
  grid->SetName("G");
  grid->SetParent(&form);
  TColumnEh* column = grid->GetColumns()->Add();
  column->SetFieldName("A");
  TSpecRowEh* row = column->GetDropDownSpecRow();
  row->SetShowIfNotInKeyList(false);
  row->SetValue(Variant(5));
  row->SetVisible(true);
  const std::string text = ComponentToLayout(&form).c_str();
  const std::size_t show = text.find("DropDownSpecRow.ShowIfNotInKeyList"), value = text.find("DropDownSpecRow.Value = 5"),
                    visible = text.find("DropDownSpecRow.Visible");
  ASSERT_NE(value, std::string::npos) << text;
  EXPECT_LT(show, value) << text;
  EXPECT_LT(value, visible) << text;
}

// A lookup grid's column cell of the special row: each value is stored once assigned.
TEST_F(GridPublishedTest, LookupColumnSpecCellRoundTrips) {
  const TPublishedCase rows[] = {
      {"Columns[0].SpecCell.Text", "'none'", kStored, COLUMN},
      {"Columns[0].SpecCell.Color", "clRed", kStored, COLUMN},
      {"Columns[0].SpecCell.Font.Name", "'Arial'", kStored, COLUMN},
  };
  for (const TPublishedCase& row : rows) ExpectPublished("TDBLookupGridEh", row);
}

// The designer's collection exists only at design time: a layout carrying it reads, and
// the grid never writes it.
TEST_F(GridPublishedTest, DesignInfoCollectionIsReadOverAndNotWritten) {
  const AnsiString text = "object Host: TDBGridEh\n  DesignInfoCollection = <\n    item\n      Kind = 3\n    end>\nend\n";
  std::unique_ptr<TComponent> grid(FindClass("TDBGridEh")->Create(nullptr));
  TReader reader(text, "grid");
  ASSERT_NO_THROW(reader.ReadRootComponent(grid.get()));
  EXPECT_EQ(ComponentToLayout(grid.get()).find("DesignInfoCollection"), AnsiString::npos);
}

// Properties that name another component of the form: registered as references.
TEST_F(GridPublishedTest, ReferencesAreRegistered) {
  ExpectReferences("TDBGridEh", {"DataSource", "PopupMenu", "TitleImages"});
  ExpectReferences("TDBGridEhIndicatorTitle", {"DropdownMenu"});
  ExpectReferences("THorzDBGridEhScrollBar", {"ExtScrollBar"});
  ExpectReferences("TVertDBGridEhScrollBar", {"ExtScrollBar"});
  ExpectReferences("TRowDetailPanelEh", {"ActiveControl"});
  ExpectReferences("TDBGridColumnEh", {"ImageList", "PopupMenu"});
  ExpectReferences("TSTColumnFilterEh", {"ListSource"});
  ExpectReferences("TColumnDropDownBoxEh", {"ListSource"});
}

// A form whose layout binds the grid's events to its own methods.
class TfrmGridEvents : public TForm {
 public:
  using TForm::TForm;
  void dgTitleClick(TColumnEh*) { ++titleClicks; }
  void dgGetRowHeight(TObject*, Integer& height) { height = 33; }
  bool dgMoveRecords(TObject*, TBMListEh*, Integer toRecNo, Integer, bool) { return toRecNo == 4; }
  void dgRowDetailPanelShow(TCustomDBGridEh*, bool& can) { can = false; }
  int titleClicks = 0;
};

const char8_t kEventsLayout[] = u8R"(object frmGridEvents: TfrmGridEvents
  ClientHeight = 120
  ClientWidth = 300
  object dg: TDBGridEh
    OnGetRowHeight = dgGetRowHeight
    OnMoveRecords = dgMoveRecords
    OnRowDetailPanelShow = dgRowDetailPanelShow
    OnTitleClick = dgTitleClick
  end
end
)";

// The grid's events are published: a layout binds them to its form's methods and writes
// them back by name.
TEST_F(GridPublishedTest, EventsAreBoundByTheLayoutAndWrittenBack) {
  const TClassInfo* cls = FindClass("TDBGridEh");
  for (const char* name :
       {"OnAdvDrawDataCell", "OnApplyFilter", "OnBuildIndicatorTitleMenu", "OnCellClick", "OnCellMouseClick",
        "OnCheckButton", "OnCheckRowHaveDetailPanel", "OnColEnter", "OnColExit", "OnColumnMoved",
        "OnColWidthsChanged", "OnDataHintShow", "OnDrawColumnCell", "OnDrawDataCell", "OnDrawFooterCell",
        "OnEditButtonClick", "OnGetBtnParams", "OnGetCellParams", "OnGetFooterParams", "OnGetRowHeight",
        "OnHintShowPause", "OnIndicatorTitleMouseDown", "OnMoveRecords", "OnRowDetailPanelHide",
        "OnRowDetailPanelShow", "OnSelectionChanged", "OnSortMarkingChanged", "OnSumListAfterRecalcAll",
        "OnSumListRecalcAll", "OnTitleBtnClick", "OnTitleClick", "OnDblClick", "OnKeyDown", "OnMouseDown"}) {
    const TPropInfo* info = cls->FindProperty(name);
    EXPECT_TRUE(info != nullptr && info->Kind == tkMethod) << name;
  }

  RegisterClass<TfrmGridEvents>("TfrmGridEvents")
      .Method("dgTitleClick", &TfrmGridEvents::dgTitleClick)
      .Method("dgGetRowHeight", &TfrmGridEvents::dgGetRowHeight)
      .Method("dgMoveRecords", &TfrmGridEvents::dgMoveRecords)
      .Method("dgRowDetailPanelShow", &TfrmGridEvents::dgRowDetailPanelShow);
  RegisterLayoutResource("TFRMGRIDEVENTS", reinterpret_cast<const unsigned char*>(kEventsLayout),
                         sizeof(kEventsLayout) - 1);
  auto form = NewForm<TfrmGridEvents>();
  auto* grid = dynamic_cast<TDBGridEh*>(form->FindComponent("dg"));
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(grid->OnTitleClick && grid->OnGetRowHeight && grid->OnMoveRecords && grid->OnRowDetailPanelShow);
  grid->OnTitleClick(nullptr);
  EXPECT_EQ(form->titleClicks, 1);
  Integer height = 0;
  grid->OnGetRowHeight(grid, height);
  EXPECT_EQ(height, 33);
  EXPECT_TRUE(grid->OnMoveRecords(grid, nullptr, 4, 0, true));
  bool can = true;
  grid->OnRowDetailPanelShow(grid, can);
  EXPECT_FALSE(can);
  EXPECT_FALSE(grid->OnSelectionChanged);

  const AnsiString written = ComponentToLayout(form.get());
  for (const char* line : {"OnGetRowHeight = dgGetRowHeight", "OnMoveRecords = dgMoveRecords",
                           "OnRowDetailPanelShow = dgRowDetailPanelShow", "OnTitleClick = dgTitleClick"})
    EXPECT_NE(written.find(line), AnsiString::npos) << line << "\n" << written;
}

// The grid's sum list publishes its events: a layout binds them to its form's methods and
// writes them back by name.
class TfrmSumListEvents : public TForm {
 public:
  using TForm::TForm;
  void sumsRecalc(TObject*) { calls.push_back("recalc"); }
  void sumsAfterRecalc(TObject*) { calls.push_back("after"); }
  void sumsChanged(TObject*) { calls.push_back("changed"); }
  std::vector<std::string> calls;
};

const char8_t kSumListEventsLayout[] = u8R"(object frmSumListEvents: TfrmSumListEvents
  ClientHeight = 120
  ClientWidth = 300
  object dg: TDBGridEh
    SumList.OnAfterRecalcAll = sumsAfterRecalc
    SumList.OnRecalcAll = sumsRecalc
    SumList.SumListChanged = sumsChanged
  end
end
)";

TEST_F(GridPublishedTest, SumListEventsAreBoundByTheLayoutAndWrittenBack) {
  RegisterClass<TfrmSumListEvents>("TfrmSumListEvents")
      .Method("sumsRecalc", &TfrmSumListEvents::sumsRecalc)
      .Method("sumsAfterRecalc", &TfrmSumListEvents::sumsAfterRecalc)
      .Method("sumsChanged", &TfrmSumListEvents::sumsChanged);
  RegisterLayoutResource("TFRMSUMLISTEVENTS", reinterpret_cast<const unsigned char*>(kSumListEventsLayout),
                         sizeof(kSumListEventsLayout) - 1);
  std::unique_ptr<TfrmSumListEvents> form;
  ASSERT_NO_THROW(form = NewForm<TfrmSumListEvents>());
  auto* grid = dynamic_cast<TDBGridEh*>(form->FindComponent("dg"));
  ASSERT_NE(grid, nullptr);
  TDBGridEhSumList* sums = grid->GetSumList();
  ASSERT_TRUE(sums->OnRecalcAll && sums->OnAfterRecalcAll && sums->SumListChanged);
  sums->OnRecalcAll(sums);
  sums->OnAfterRecalcAll(sums);
  sums->SumListChanged(sums);
  EXPECT_EQ(form->calls, (std::vector<std::string>{"recalc", "after", "changed"}));

  const AnsiString written = ComponentToLayout(form.get());
  for (const char* line : {"SumList.OnAfterRecalcAll = sumsAfterRecalc", "SumList.OnRecalcAll = sumsRecalc",
                           "SumList.SumListChanged = sumsChanged"})
    EXPECT_NE(written.find(line), AnsiString::npos) << line << "\n" << written;
  // A grid whose layout binds none writes none: its own handlers are no methods of the form.
  std::unique_ptr<TComponent> plain(FindClass("TDBGridEh")->Create(nullptr));
  EXPECT_EQ(ComponentToLayout(plain.get()).find("SumList.On"), AnsiString::npos);
}

}  // namespace

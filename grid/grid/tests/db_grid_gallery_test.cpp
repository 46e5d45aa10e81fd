// A gallery of the data grid drawn through the Qt backend, themed and classic: titles and
// multi-titles with sort markers, a key-list column, check boxes, a footer with sums and a
// row selection; then a fuller grid with a filter row, two sort markers, title images, the
// indicator title's sign, raised footers and an open pick list; and the find dialog. The PNG files go to $VORLIX_GALLERY_DIR (else the temporary directory) for
// a reviewer to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gif/gif_image.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_find_dlg.h"
#include "grid/editors/popup_list_box.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "platform/ui/graphics/imagelist.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/classes/string_stream.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/themes.h"
#include "platform/qt/tests/gallery_path.h"

namespace {

std::unique_ptr<TMemoryDataSet> RulesData() {
  auto data = std::make_unique<TMemoryDataSet>(nullptr);
  data->FieldDefs()->Add("Rule", ftString, 30);
  data->FieldDefs()->Add("Kind", ftInteger);
  data->FieldDefs()->Add("Hits", ftInteger);
  data->FieldDefs()->Add("On", ftBoolean);
  data->Open();
  const char* rules[] = {"*@example.com", "abuse@*", "postmaster@*", "*.invalid", "张三@邮件.cn", "noreply@*"};
  for (int i = 0; i < 6; ++i)
    data->AppendRecord({Variant(rules[i]), Variant(i % 3), Variant((i + 1) * 17), Variant(i % 2 == 0)});
  data->First();
  return data;
}

// Each picture is taken themed and classic, of a grid over the rules data on the Qt
// backend; the themed look is restored afterwards.
class DBGridGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallQtBackend();
    RegisterStandardClasses();
    RegisterGridClasses();
    data = RulesData();
    source.SetDataSet(data.get());
  }
  void TearDown() override { SetThemesEnabled(true); }
  // A grid of width x height at (8, 8) on form, which is placed at (40, 40) with its own size.
  static TDBGridEh* GridOn(TForm& form, Integer formWidth, Integer formHeight, Integer width, Integer height) {
    form.SetBounds(40, 40, formWidth, formHeight);
    form.SetCaption("规则 Rules");
    auto* grid = new TDBGridEh(&form);
    grid->SetParent(&form);
    grid->SetBounds(8, 8, width, height);
    return grid;
  }

  std::unique_ptr<TMemoryDataSet> data;
  TDataSource source{nullptr};
};

TEST_F(DBGridGallery, TitlesFootersSelectionThemedAndClassic) {
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    TForm form(nullptr);
    TDBGridEh* grid = GridOn(form, 520, 280, 490, 220);
    TDBGridColumnsEh* columns = grid->GetColumns();
    TColumnEh* rule = columns->Add();
    rule->SetFieldName("Rule");
    rule->GetTitle()->SetCaption("规则|地址");
    rule->SetWidth(170);
    TColumnEh* kind = columns->Add();
    kind->SetFieldName("Kind");
    kind->GetTitle()->SetCaption("规则|类型");
    for (const char* pick : {"白名单", "黑名单", "历史"}) kind->GetPickList()->Add(pick);
    for (const char* key : {"0", "1", "2"}) kind->GetKeyList()->Add(key);
    kind->SetWidth(90);
    TColumnEh* hits = columns->Add();
    hits->SetFieldName("Hits");
    hits->GetTitle()->SetCaption("Hits");
    hits->GetFooter()->SetValueType(fvtSum);
    hits->GetTitle()->SetSortMarker(smDownEh);
    TColumnEh* on = columns->Add();
    on->SetFieldName("On");
    on->GetTitle()->SetCaption("On");
    on->SetWidth(40);
    rule->GetFooter()->SetValueType(fvtStaticText);
    rule->GetFooter()->SetValue("合计 Total");
    grid->SetUseMultiTitle(true);
    grid->SetFooterRowCount(1);
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    grid->SetDataSource(&source);
    grid->GetSumList()->ChangeActive(true);
    grid->GetSumList()->RecalculateAll();
    data->SetRecNo(3);
    grid->SelectedRows()->SelectCurrentRow(true);
    data->SetRecNo(2);
    form.Show();
    Application->ProcessMessages();
    grid->SetFocus();
    Application->ProcessMessages();
    UpdateWindow(form.GetHandle());
    const std::string path = GalleryPath(themed ? "vorlix_dbgrid_themed.png" : "vorlix_dbgrid_classic.png");
    EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
  }
}


// A column of pictures stored in a BLOB field: a GIF and a bitmap drawn fitted and centred,
// a wide picture scaled down, an empty value and bytes that are no picture (cells left filled).
TEST_F(DBGridGallery, PictureColumn) {
  GIFUnitStart();
  auto pictures = std::make_unique<TMemoryDataSet>(nullptr);
  pictures->FieldDefs()->Add("Name", ftString, 20);
  pictures->FieldDefs()->Add("Pic", ftGraphic);
  pictures->Open();
  // A picture of a sun over a hill: a disc and a rising edge on a sky of colour sky.
  auto drawn = [](Integer width, Integer height, TColor sky, bool gif) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    TCanvas* c = bitmap.GetCanvas();
    c->GetBrush()->SetColor(sky);
    c->FillRect(TRect{0, 0, width, height});
    c->GetBrush()->SetColor(clYellow);
    c->GetPen()->SetColor(TColor(RGB(200, 120, 0)));
    c->Ellipse(width / 8, height / 8, width / 8 + height / 2, height / 8 + height / 2);
    c->GetBrush()->SetColor(TColor(RGB(40, 150, 60)));
    c->GetPen()->SetColor(TColor(RGB(20, 90, 30)));
    c->Polygon({{0, height}, {0, height * 3 / 4}, {width / 2, height / 2}, {width, height * 2 / 3}, {width, height}});
    TStringStream stream;
    if (gif) {
      TGIFImage image;
      image.Assign(&bitmap);
      image.SaveToStream(stream);
    } else {
      bitmap.SaveToStream(stream);
    }
    return stream.DataString();
  };
  pictures->AppendRecord({Variant("GIF 40x30"), Variant(drawn(40, 30, TColor(RGB(150, 200, 255)), true))});
  pictures->AppendRecord({Variant("位图 48x36"), Variant(drawn(48, 36, TColor(RGB(255, 220, 180)), false))});
  pictures->AppendRecord({Variant("宽图 300x60"), Variant(drawn(300, 60, TColor(RGB(200, 230, 255)), false))});
  pictures->AppendRecord({Variant("空 (Null)"), Null()});
  pictures->AppendRecord({Variant("损坏 garbage"), Variant(AnsiString("GIF89a broken"))});
  pictures->First();
  TDataSource pictureSource(nullptr);
  pictureSource.SetDataSet(pictures.get());
  TForm form(nullptr);
  TDBGridEh* grid = GridOn(form, 300, 330, 270, 290);
  grid->SetDrawGraphicData(true);
  grid->SetRowHeightEh(52);
  grid->SetDataSource(&pictureSource);
  grid->GetColumns()->Items(0)->SetWidth(100);
  grid->GetColumns()->Items(1)->SetWidth(120);
  form.Show();
  Application->ProcessMessages();
  UpdateWindow(form.GetHandle());
  const std::string path = GalleryPath("vorlix_dbgrid_pictures.png");
  EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
  GIFUnitEnd();
}

// A 16 x 16 envelope: the title image of the address column.
std::unique_ptr<TImageList> TitleImageList() {
  auto images = std::make_unique<TImageList>(nullptr);
  images->SetSize(16, 16);
  TBitmap envelope;
  envelope.SetSize(16, 16);
  TCanvas* c = envelope.GetCanvas();
  c->GetBrush()->SetColor(clFuchsia);
  c->FillRect(TRect{0, 0, 16, 16});
  c->GetBrush()->SetColor(TColor(RGB(250, 240, 200)));
  c->GetPen()->SetColor(TColor(RGB(120, 80, 20)));
  c->Rectangle(1, 3, 15, 13);
  c->MoveTo(1, 3);
  c->LineTo(8, 9);
  c->LineTo(15, 3);
  images->AddMasked(&envelope, clFuchsia);
  return images;
}

TEST_F(DBGridGallery, FilterRowTitleImagesIndicatorTitleAndPickList) {
  auto images = TitleImageList();
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    TForm form(nullptr);
    TDBGridEh* grid = GridOn(form, 560, 330, 530, 280);
    grid->SetTitleImages(images.get());
    // Without dghClearSelection the editor opens beside the selected row.
    grid->SetOptionsEh((grid->GetOptionsEh() & ~dghClearSelection) | dghMultiSortMarking | dghFooter3D | dghShowRecNo |
                       dghRowHighlight);
    TDBGridColumnsEh* columns = grid->GetColumns();
    TColumnEh* icon = columns->Add();
    icon->SetFieldName("Rule");
    icon->GetTitle()->SetCaption("规则|图");
    icon->GetTitle()->SetImageIndex(0);
    icon->SetWidth(30);
    TColumnEh* rule = columns->Add();
    rule->SetFieldName("Rule");
    rule->GetTitle()->SetCaption("规则|地址");
    rule->SetWidth(150);
    rule->GetTitle()->SetSortMarker(smUpEh);
    TColumnEh* kind = columns->Add();
    kind->SetFieldName("Kind");
    kind->GetTitle()->SetCaption("规则|类型");
    for (const char* pick : {"白名单", "黑名单", "历史"}) kind->GetPickList()->Add(pick);
    for (const char* key : {"0", "1", "2"}) kind->GetKeyList()->Add(key);
    kind->SetWidth(100);
    kind->SetAlwaysShowEditButton(true);
    TColumnEh* hits = columns->Add();
    hits->SetFieldName("Hits");
    hits->GetTitle()->SetCaption("Hits");
    hits->GetTitle()->SetSortMarker(smDownEh);
    hits->GetFooter()->SetValueType(fvtSum);
    hits->GetFooters()->Add()->SetValueType(fvtCount);
    hits->GetFooters()->Add()->SetValueType(fvtSum);
    TColumnEh* on = columns->Add();
    on->SetFieldName("On");
    on->GetTitle()->SetCaption("开");
    on->GetTitle()->SetOrientation(tohVertical);
    on->SetWidth(24);
    rule->GetFooters()->Add()->SetValueType(fvtStaticText);
    rule->GetFooters()->Items(0)->SetValue("计数 Count");
    rule->GetFooters()->Add()->SetValueType(fvtStaticText);
    rule->GetFooters()->Items(1)->SetValue("合计 Total");
    grid->SetUseMultiTitle(true);
    grid->SetTitleHeight(30);
    grid->SetFooterRowCount(2);
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    grid->SetFilterRowVisible(true);
    rule->GetSTFilter()->SetExpressionText("*@*");
    grid->GetIndicatorTitle()->SetShowDropDownSign(true);
    grid->SetDataSource(&source);
    grid->RebuildSortMarkedColumns();
    grid->GetSumList()->ChangeActive(true);
    grid->GetSumList()->RecalculateAll();
    data->SetRecNo(4);
    grid->SelectedRows()->SelectCurrentRow(true);
    data->SetRecNo(1);
    form.Show();
    Application->ProcessMessages();
    data->SetRecNo(2);
    grid->SetFocus();
    grid->SetCurrentColumnIndex(2);
    SendMessage(grid->GetHandle(), WM_KEYDOWN, VK_F2, 0);
    Application->ProcessMessages();
    auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->OpenList();
    Application->ProcessMessages();
    UpdateWindow(form.GetHandle());
    ASSERT_TRUE(editor->ListShown());
    // The open list is a window of its own over the form: it gets a picture of its own.
    HWND list = editor->PickList()->GetHandle();
    UpdateWindow(list);
    const std::string path = GalleryPath(themed ? "vorlix_dbgrid_full_themed.png" : "vorlix_dbgrid_full_classic.png");
    EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
    const std::string listPath =
        GalleryPath(themed ? "vorlix_dbgrid_picklist_themed.png" : "vorlix_dbgrid_picklist_classic.png");
    EXPECT_TRUE(SaveWindowImage(list, listPath)) << listPath;
    editor->CloseList(false);
  }
}

// Record numbers over 90,000 rules with the filter row shown, bound before the window
// exists as a form's grid is, at the last rows: five whole digits in the grid's colour.
TEST_F(DBGridGallery, RecordNumbersOfManyRows) {
  auto many = std::make_unique<TMemoryDataSet>(nullptr);
  many->FieldDefs()->Add("Rule", ftString, 30);
  many->Open();
  for (int i = 1; i <= 90000; ++i) many->AppendRecord({Variant("rule" + IntToStr(i) + "@example.com")});
  TDataSource manySource(nullptr);
  manySource.SetDataSet(many.get());
  TForm form(nullptr);
  TDBGridEh* grid = GridOn(form, 320, 240, 300, 200);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghShowRecNo);
  grid->SetFilterRowVisible(true);
  grid->SetFooterRowCount(1);
  grid->SetDataSource(&manySource);
  form.Show();
  Application->ProcessMessages();
  grid->SetFocus();
  SendMessage(grid->GetHandle(), WM_KEYDOWN, VK_NEXT, 0);
  many->Last();
  Application->ProcessMessages();
  UpdateWindow(form.GetHandle());
  const std::string path = GalleryPath("vorlix_dbgrid_record_numbers.png");
  EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
  grid->SetDataSource(nullptr);
}

// A rule typed into a cell and cancelled from outside the grid (as a navigator's Cancel
// does): the editor shows the stored rule again and its neighbours are whole.
TEST_F(DBGridGallery, CellEditorAfterACancelFromOutside) {
  TForm form(nullptr);
  TDBGridEh* grid = GridOn(form, 420, 220, 400, 200);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghShowRecNo);
  grid->SetDataSource(&source);
  form.Show();
  Application->ProcessMessages();
  grid->SetFocus();
  SendMessage(grid->GetHandle(), WM_KEYDOWN, VK_F2, 0);
  for (char c : std::string("typed, then cancelled")) SendMessage(grid->GetInplaceEditor()->GetHandle(), WM_CHAR, c, 0);
  Application->ProcessMessages();
  data->Cancel();
  Application->ProcessMessages();
  UpdateWindow(form.GetHandle());
  EXPECT_EQ(grid->GetInplaceEditor()->GetText(), data->FieldByName("Rule")->GetText());
  const std::string path = GalleryPath("vorlix_dbgrid_cancelled_edit.png");
  EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
}

// The find dialog over a grid of rules, opened as Ctrl+F opens it, themed and classic.
TEST_F(DBGridGallery, FindDialog) {
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    TForm form(nullptr);
    TDBGridEh* grid = GridOn(form, 420, 220, 400, 200);
    grid->SetDataSource(&source);
    form.Show();
    Application->ProcessMessages();
    grid->SetCurrentColumnIndex(0);
    ShowGridFindDialog(grid, "邮件", false, "", false);
    TDBGridEhFindDlg* dialog = DBGridEhFindDlg();
    ASSERT_NE(dialog, nullptr);
    Application->ProcessMessages();
    UpdateWindow(dialog->GetHandle());
    const std::string path = GalleryPath(themed ? "vorlix_find_dialog_themed.png" : "vorlix_find_dialog_classic.png");
    EXPECT_TRUE(SaveWindowImage(dialog->GetHandle(), path)) << path;
    delete dialog;
  }
}

}  // namespace

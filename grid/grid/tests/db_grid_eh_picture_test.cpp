// Picture columns of the data grid, read back as pixels: a BLOB field holding a bitmap or a
// GIF shows the picture fitted into its cell and centred; an empty or unreadable value
// leaves the cell filled; the automatic row height follows the picture.
#include "gif/gif_image.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/string_stream.h"

namespace {

// A width x height picture of one colour in the stored form of graphic kind G.
template <class G>
AnsiString PictureBytes(Integer width, Integer height, TColor color) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  bitmap.GetCanvas()->GetBrush()->SetColor(color);
  bitmap.GetCanvas()->FillRect(TRect{0, 0, width, height});
  G graphic;
  graphic.Assign(&bitmap);
  TStringStream stream;
  graphic.SaveToStream(stream);
  return stream.DataString();
}

class GridPictureTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    GIFUnitStart();
    SetUpGrid({{"Pic", {ftGraphic, 0}}}, 300, 400);
  }
  void TearDown() override {
    DataGridFixture::TearDown();
    GIFUnitEnd();
  }
  // Binds the grid over records holding these values, one column 80 pixels wide, rows
  // 40 high, and paints it.
  void Show(const std::vector<Variant>& values, bool drawGraphics = true) {
    for (const Variant& v : values) data->AppendRecord({v});
    data->First();
    grid->SetDrawGraphicData(drawGraphics);
    grid->SetDataSource(source.get());
    grid->GetColumns()->Items(0)->SetWidth(80);
    grid->SetDefaultRowHeight(40);
    grid->Invalidate();
    Application->ProcessMessages();
  }
  TRect DataCell(Integer record) { return CellRect(1, 1 + record); }
  // The box around every pixel of colour c inside area (empty when there is none).
  TRect InkIn(const TRect& area, COLORREF c) {
    TRect box{area.right, area.bottom, area.left, area.top};
    for (Integer x = area.left; x < area.right; ++x)
      for (Integer y = area.top; y < area.bottom; ++y)
        if (PixelOf(grid, x, y) == c)
          box = TRect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                      std::max(box.bottom, y + 1)};
    return box.right > box.left ? box : TRect{};
  }
};

TEST_F(GridPictureTest, PicturesAreFittedAndCentredInTheirCells) {
  struct Case {
    const char* what;
    AnsiString bytes;
    COLORREF color;
    Integer width, height;  // of the picture as drawn; 0 for "scaled to the cell's width"
  };
  const Case cases[] = {
      {"a bitmap smaller than its cell keeps its size", PictureBytes<TBitmap>(8, 6, clRed), RGB(255, 0, 0), 8, 6},
      {"a GIF smaller than its cell keeps its size", PictureBytes<TGIFImage>(10, 12, clLime), RGB(0, 255, 0), 10,
       12},
      {"a wide bitmap is scaled down to the cell's width", PictureBytes<TBitmap>(400, 40, clBlue), RGB(0, 0, 255), 0,
       0},
  };
  std::vector<Variant> values;
  for (const Case& c : cases) values.push_back(Variant(c.bytes));
  Show(values);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const TRect cell = DataCell(static_cast<Integer>(i));
    const TRect ink = InkIn(cell, c.color);
    ASSERT_LT(ink.left, ink.right) << c.what << ": nothing drawn";
    const Integer w = ink.right - ink.left;
    const Integer h = ink.bottom - ink.top;
    if (c.width > 0) {
      EXPECT_EQ(w, c.width) << c.what;
      EXPECT_EQ(h, c.height) << c.what;
    } else {
      // 400 x 40 in a cell about 78 wide: the width decides, the height is a tenth of it.
      EXPECT_GE(w, cell.right - cell.left - 4) << c.what;
      EXPECT_LE(w, cell.right - cell.left) << c.what;
      EXPECT_NEAR(h, w / 10, 1) << c.what;
    }
    EXPECT_LE(std::abs((ink.left - cell.left) - (cell.right - ink.right)), 2) << c.what << ": centred across";
    EXPECT_LE(std::abs((ink.top - cell.top) - (cell.bottom - ink.bottom)), 2) << c.what << ": centred down";
  }
}

TEST_F(GridPictureTest, EmptyAndUnreadableValuesLeaveTheCellFilled) {
  const Variant values[] = {Null(), Variant(AnsiString()), Variant(AnsiString("hello, not a picture")),
                            Variant(AnsiString("GIF89a\x05\x00\x05\x00\xF7garbage", 21)),
                            Variant(AnsiString("BM\xFF\xFF\xFF\x7F", 6))};
  Show(std::vector<Variant>(std::begin(values), std::end(values)));
  for (Integer i = 0; i < static_cast<Integer>(std::size(values)); ++i) {
    const TRect cell = DataCell(i);
    const COLORREF fill = PixelOf(grid, cell.left + 3, cell.top + 3);
    EXPECT_EQ(InkIn(TRect{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1}, fill),
              (TRect{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1}))
        << "record " << i << " is one colour";
  }
}

TEST_F(GridPictureTest, WithoutDrawGraphicDataTheCellShowsTheFieldsText) {
  const Variant picture(PictureBytes<TBitmap>(8, 6, clRed));
  Show({picture, picture}, false);
  const TRect cell = DataCell(1);  // not the current cell, which is drawn selected
  EXPECT_EQ(InkIn(cell, RGB(255, 0, 0)), TRect{}) << "no picture";
  EXPECT_NE(InkIn(cell, ColorToRGB(clWindowText)), TRect{}) << "the field's text";
}

TEST_F(GridPictureTest, AutomaticRowHeightFollowsThePicture) {
  Show({Variant(PictureBytes<TBitmap>(40, 30, clRed))});
  TColumnEh* column = grid->GetColumns()->Items(0);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoFitRowHeight);
  EXPECT_EQ(column->NeededRowHeight(), 30) << "narrower than the column: its own height";
  column->SetWidth(20);
  EXPECT_EQ(column->NeededRowHeight(), 15) << "twice the column's width: half its height";
}

TEST(GridPictureRect, FitsKeepingTheAspectRatio) {
  struct Case {
    Integer width, height;
    TRect expected;
  };
  const TRect cell{10, 20, 110, 70};  // 100 x 50
  const Case cases[] = {
      {20, 10, {50, 40, 70, 50}},    // natural size, centred
      {200, 50, {10, 32, 110, 57}},  // width overflows more: 100 x 25
      {50, 100, {47, 20, 72, 70}},   // height overflows more: 25 x 50
      {100, 50, {10, 20, 110, 70}},  // exactly the cell
  };
  for (const Case& c : cases) EXPECT_EQ(FitPictureRect(c.width, c.height, cell), c.expected) << c.width << "x" << c.height;
}

}  // namespace

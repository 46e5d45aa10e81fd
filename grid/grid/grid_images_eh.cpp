#include "grid/grid/grid_images_eh.h"

#include <cstring>
#include <map>

#include "grid/grid/col_cell_params_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_style.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/window/input.h"

// Set before the unit starts too: a grid used without the unit's start-up still has its keys.
TShortCut IncSearchShortCut = ShortCut('F', ssCtrl);
TShortCut IncSearchNextShortCut = ShortCut(VK_RETURN, ssCtrl);
TShortCut IncSearchPriorShortCut = ShortCut(VK_RETURN, ssCtrl | ssShift);
TShortCut CopyPriorValueShortCut = ShortCut(VK_OEM_7, ssCtrl);
TShortCut FindDialogShortCut = ShortCut('F', ssCtrl);
Integer IncSearchTimeOut = 1500;
TColor IncSearchBackColor = TColor(0x0000FFFF);
TColor IncSearchTextColor = TColor(0);

namespace {

// One picture: rows of equal length, one character per pixel, and what each character is.
struct PixelArt {
  const char* Name;
  std::initializer_list<const char*> Rows;
};

TColor ColorOf(char c) {
  switch (c) {
    case '#': return clBlack;
    case 't': return TColor(0x808000);  // teal
    case 'g': return TColor(0x404040);  // dark grey
    case 'f': return TColor(0xFF00FF);  // fuchsia
    default: return clWhite;            // '.', 'w'
  }
}

// The 1-bit glyphs are black on white; the coloured ones name their colours per pixel.
const PixelArt kBitmaps[] = {
    {"DBGARROWEH",
     {"#.....", "##....", "###...", "####..", "#####.", "######", "#####.", "####..", "###...", "##....", "#....."}},
    {"DBEDITEH",
     {"......", ".####.", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", ".####.", "......"}},
    {"DBINSERTEH",
     {"......", "......", "#...#.", ".#.#..", "..#...", "#####.", "..#...", ".#.#..", "#...#.", "......", "......"}},
    {"DBMULTIDOTEH",
     {"......", "......", "......", "......", "..##..", ".####.", ".####.", "..##..", "......", "......", "......"}},
    {"DBMULTIARROWEH",
     {"#.....", "##....", "###...", "####..", "#..##.", "#..###", "#..##.", "####..", "###...", "##....", "#....."}},
    {"DBGARROWEHW",
     {"wttttt", "wwtttt", "wwwttt", "wwwwtt", "wwwwwt", "wwwwww", "wwwwwt", "wwwwtt", "wwwttt", "wwtttt", "wttttt"}},
    {"DBSMDOWNEH",
     {"ffffffffff", "ffffffffff", "fggggggggf", "ffgffffwff", "fffgffwfff", "ffffgwffff", "ffffffffff",
      "ffffffffff", "ffffffffff"}},
    {"DBSMUPEH",
     {"ffffffffff", "ffffffffff", "ffffgwffff", "fffgffwfff", "ffgffffwff", "fgwwwwwwwf", "ffffffffff",
      "ffffffffff", "ffffffffff"}},
    {"DROPDOWNEH",
     {"..........", "..........", "..........", ".#######..", "..#####...", "...###....", "....#.....",
      "..........", ".........."}},
};

// Cursors: '#' black, '.' white, anything else transparent; 'X' marks the hot spot (black).
struct CursorArt {
  const char* Name;
  int Id;  // the cursor id handed to the window layer
  std::initializer_list<const char*> Rows;
};

const CursorArt kCursors[] = {
    // A thick arrow pointing down: the click selects the column below.
    {"DOWNCUREH", 0x7E01,
     {"   ...   ", "   .#.   ", "   .#.   ", "   .#.   ", "   .#.   ", "....#....", ".#######.", " .#####. ",
      "  .###.  ", "   .X.   ", "    .    "}},
    // A thick arrow pointing right: the click selects the row.
    {"RIGHTCUREH", 0x7E02,
     {"     .     ", "     ..    ", "     .#.   ", "     .##.  ", "..........#.", ".#########X.", "..........#.",
      "     .##.  ", "     .#.   ", "     ..    ", "     .     "}},
    // The same pointing left, for right-to-left grids.
    {"LEFTCUREH", 0x7E03,
     {"     .     ", "    ..     ", "   .#.     ", "  .##.     ", " .#.......... ", ".X#########. ", " .#.......... ",
      "  .##.     ", "   .#.     ", "    ..     ", "     .     "}},
};

std::unique_ptr<TBitmap> MakeBitmap(const PixelArt& art) {
  const Integer height = static_cast<Integer>(art.Rows.size());
  const Integer width = static_cast<Integer>(std::strlen(*art.Rows.begin()));
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(width, height);
  TCanvas* canvas = bitmap->GetCanvas();
  Integer y = 0;
  for (const char* row : art.Rows) {
    for (Integer x = 0; x < width; ++x) canvas->SetPixel(x, y, ColorOf(row[x]));
    ++y;
  }
  return bitmap;
}

struct GridUnit {
  std::unique_ptr<TCustomImageList> indicator;
  std::unique_ptr<TCustomImageList> titleGlyphs;
  std::unique_ptr<TColCellParamsEh> cellParams;
  std::unique_ptr<TFont> sortMarkerFont;  // the sort-index digits in titles
  HCURSOR columnSelect = nullptr;
  HCURSOR rowSelect = nullptr;
  HCURSOR rowSelectMirrored = nullptr;
};

GridUnit*& Unit() {
  static GridUnit* unit = nullptr;
  return unit;
}

void AddMasked(TCustomImageList* list, const char* name, TColor mask) {
  std::unique_ptr<TBitmap> bitmap = LoadGridBitmap(name);
  list->AddMasked(bitmap.get(), mask);
}

// Index 6: the white arrow of "DBGARROWEHW" shown in the search colour (a search colour
// equal to the teal background would vanish, so a darker teal stands in for it).
void AddSearchArrow(TCustomImageList* list) {
  std::unique_ptr<TBitmap> bitmap = LoadGridBitmap("DBGARROWEHW");
  const TColor teal = TColor(0x808000);
  TColor arrow = IncSearchBackColor;
  if (ColorToRGB(arrow) == ColorToRGB(teal)) arrow = TColor(RGB(0, 127, 127));
  TCanvas* canvas = bitmap->GetCanvas();
  for (Integer y = 0; y < bitmap->GetHeight(); ++y)
    for (Integer x = 0; x < bitmap->GetWidth(); ++x)
      if (ColorToRGB(canvas->GetPixel(x, y)) == ColorToRGB(clWhite)) canvas->SetPixel(x, y, arrow);
  if (list->GetCount() > 6) list->Delete(6);
  list->AddMasked(bitmap.get(), teal);
}

void LoadGridImages(GridUnit& unit) {
  std::unique_ptr<TBitmap> first = LoadGridBitmap("DBGARROWEH");
  unit.indicator = std::make_unique<TCustomImageList>(first->GetWidth(), first->GetHeight());
  unit.indicator->AddMasked(first.get(), clWhite);
  for (const char* name : {"DBEDITEH", "DBINSERTEH", "DBMULTIDOTEH", "DBMULTIARROWEH"})
    AddMasked(unit.indicator.get(), name, clWhite);
  AddMasked(unit.indicator.get(), "DBGARROWEHW", TColor(0x808000));
  AddSearchArrow(unit.indicator.get());
  std::unique_ptr<TBitmap> down = LoadGridBitmap("DBSMDOWNEH");
  unit.titleGlyphs = std::make_unique<TCustomImageList>(down->GetWidth(), down->GetHeight());
  unit.titleGlyphs->AddMasked(down.get(), TColor(0xFF00FF));
  AddMasked(unit.titleGlyphs.get(), "DBSMUPEH", TColor(0xFF00FF));
  AddMasked(unit.titleGlyphs.get(), "DROPDOWNEH", clWhite);
}

// Hands the cursor's picture to the window layer (fuchsia is transparent).
void DefineGridCursorPicture(const char* name, int id) {
  TPoint hotSpot{0, 0};
  std::unique_ptr<TBitmap> picture = GridCursorImage(name, hotSpot);
  if (!picture) return;
  const int width = picture->GetWidth();
  const int height = picture->GetHeight();
  std::vector<std::uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
  TCanvas* canvas = picture->GetCanvas();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = ColorToRGB(canvas->GetPixel(x, y));
      const std::uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      argb[static_cast<size_t>(y) * width + x] = c == RGB(255, 0, 255) ? 0u : 0xFF000000u | rgb;
    }
  DefineCursorImage(id, width, height, argb, hotSpot.x, hotSpot.y);
}

GridUnit& EnsureUnit() {
  if (Unit() == nullptr) InitializeGridUnit();
  return *Unit();
}

}  // namespace

std::unique_ptr<TBitmap> LoadGridBitmap(const AnsiString& name) {
  for (const PixelArt& art : kBitmaps)
    if (name == art.Name) return MakeBitmap(art);
  throw EResNotFound("Resource " + name + " not found");
}

HCURSOR LoadGridCursor(const AnsiString& name) {
  for (const CursorArt& art : kCursors)
    if (name == art.Name) return LoadCursor(nullptr, art.Id);
  return nullptr;
}

std::unique_ptr<TBitmap> GridCursorImage(const AnsiString& name, TPoint& hotSpot) {
  for (const CursorArt& art : kCursors) {
    if (name != art.Name) continue;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(32, 32);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(TColor(0xFF00FF));
    canvas->FillRect(TRect{0, 0, 32, 32});
    Integer y = 0;
    for (const char* row : art.Rows) {
      for (Integer x = 0; row[x] != '\0' && x < 32; ++x) {
        if (row[x] == '#' || row[x] == 'X') canvas->SetPixel(x, y, clBlack);
        if (row[x] == '.') canvas->SetPixel(x, y, clWhite);
        if (row[x] == 'X') hotSpot = TPoint{x, y};
      }
      ++y;
    }
    return bitmap;
  }
  return nullptr;
}

void InitializeGridUnit() {
  if (Unit() != nullptr) return;
  auto unit = std::make_unique<GridUnit>();
  CurrentGridStyle();
  CurrentGridCenter();
  // Made here, not at the first title painted, so that a missing marker bitmap stops the
  // start-up rather than a paint; the bitmap is only measured.
  unit->sortMarkerFont = std::make_unique<TFont>();
  unit->sortMarkerFont->SetHeight(1 - LoadGridBitmap("DBSMDOWNEH")->GetHeight());
  unit->sortMarkerFont->SetName("Arial");
  for (auto [name, slot] : {std::pair<const char*, HCURSOR*>{"DOWNCUREH", &unit->columnSelect},
                            std::pair<const char*, HCURSOR*>{"RIGHTCUREH", &unit->rowSelect},
                            std::pair<const char*, HCURSOR*>{"LEFTCUREH", &unit->rowSelectMirrored}}) {
    *slot = LoadGridCursor(name);
    if (*slot == nullptr) throw EOutOfResources("Cannot load cursor resource");
    DefineGridCursorPicture(name, CursorId(*slot));
  }
  IncSearchShortCut = ShortCut('F', ssCtrl);
  IncSearchNextShortCut = ShortCut(VK_RETURN, ssCtrl);
  IncSearchPriorShortCut = ShortCut(VK_RETURN, ssCtrl | ssShift);
  CopyPriorValueShortCut = ShortCut(VK_OEM_7, ssCtrl);
  FindDialogShortCut = ShortCut('F', ssCtrl);
  IncSearchTimeOut = 1500;
  IncSearchBackColor = TColor(0x0000FFFF);
  IncSearchTextColor = TColor(0);
  LoadGridImages(*unit);
  unit->cellParams = std::make_unique<TColCellParamsEh>();
  Unit() = unit.release();
}

void FinalizeGridUnit() {
  // The style and the centre may have come into being without the rest of the unit (a grid
  // asks for them when it is made): they go either way, each detaching the grids still on it.
  delete SetCurrentGridStyle(nullptr);
  delete SetCurrentGridCenter(nullptr);
  GridUnit* unit = Unit();
  if (unit == nullptr) return;
  Unit() = nullptr;
  FreeIndicatorTitleMenu();
  // The three cursors are ids in the window layer's cursor table, which frees none: there
  // is nothing to destroy, and a new start-up defines the same ids again.
  delete unit;
}

TCustomImageList* IndicatorImages() { return EnsureUnit().indicator.get(); }
TCustomImageList* TitleGlyphImages() { return EnsureUnit().titleGlyphs.get(); }
TColCellParamsEh* SharedCellParams() { return EnsureUnit().cellParams.get(); }
TFont* SortMarkerFont() { return EnsureUnit().sortMarkerFont.get(); }
HCURSOR ColumnSelectCursor() { return EnsureUnit().columnSelect; }
HCURSOR RowSelectCursor() { return EnsureUnit().rowSelect; }
HCURSOR RowSelectCursorMirrored() { return EnsureUnit().rowSelectMirrored; }

#include "platform/ui/graphics/picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/classes/file_stream.h"
#include "platform/classes/filer.h"
#include "platform/classes/memory_stream.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/testing/scratch_dir.h"
#include "platform/ui/testing/solid_bitmap.h"

namespace {

TColor At(TCanvas* c, int x, int y) { return c->GetPixel(x, y); }

using uitest::Solid;

// A graphic kind of the test's own, remembering what it was asked to load.
class TTestGraphic : public TGraphic {
 public:
  bool GetEmpty() const override { return bytes.empty(); }
  Integer GetWidth() const override { return 1; }
  Integer GetHeight() const override { return 1; }
  void SetWidth(Integer) override {}
  void SetHeight(Integer) override {}
  void LoadFromStream(TStream& s) override {
    bytes.resize(static_cast<size_t>(s.GetSize() - s.GetPosition()));
    if (!bytes.empty()) s.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  }
  void SaveToStream(TStream& s) override {
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  }
  void LoadFromClipboardFormat(UINT, TClipboardData, HPALETTE) override {}
  void SaveToClipboardFormat(UINT&, TClipboardData&, HPALETTE&) override {}
  void Assign(TPersistent* source) override {
    if (auto* t = dynamic_cast<TTestGraphic*>(source)) {
      bytes = t->bytes;
      return;
    }
    TGraphic::Assign(source);
  }
  std::vector<char> bytes;

 protected:
  void Draw(TCanvas*, const TRect&) override {}
};

class PictureFiles : public ::testing::Test {
 protected:
  AnsiString Write(const AnsiString& name, const void* data, size_t size) {
    const AnsiString path = dir_ / name;
    TFileStream f(path, fmCreate);
    if (size != 0) f.WriteBuffer(data, static_cast<Integer>(size));
    return path;
  }
  uitest::ScratchDir dir_;
};

TEST_F(PictureFiles, LoadFromFileDispatchesByExtension) {
  auto b = Solid(3, 2, clRed);
  TMemoryStream s;
  b->SaveToStream(s);
  const AnsiString bmp = Write("图.BMP", s.Memory(), static_cast<size_t>(s.GetSize()));
  TPicture p;
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.LoadFromFile(bmp);
  ASSERT_NE(dynamic_cast<TBitmap*>(p.GetGraphic()), nullptr);
  EXPECT_EQ(p.GetWidth(), 3);
  EXPECT_EQ(At(p.GetBitmap()->GetCanvas(), 2, 1), clRed);
  EXPECT_EQ(changes, 1);

  // A kind registered later is found by its extension, and its own loader runs.
  const AnsiString tst = Write("a.tst", "xyz", 3);
  TPicture::RegisterFileFormat("TST", "Test images", GraphicClassOf<TTestGraphic>());
  p.LoadFromFile(tst);
  auto* g = dynamic_cast<TTestGraphic*>(p.GetGraphic());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(std::string(g->bytes.begin(), g->bytes.end()), "xyz");
  EXPECT_TRUE(TPicture::GraphicClassOfExtension("tst") == GraphicClassOf<TTestGraphic>());

  // Unregistered, the extension is unknown again and the picture keeps what it had.
  TPicture::UnregisterGraphicClass(GraphicClassOf<TTestGraphic>());
  try {
    p.LoadFromFile(tst);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message, "Unknown picture file extension (.tst)");
  }
  EXPECT_NE(dynamic_cast<TTestGraphic*>(p.GetGraphic()), nullptr);
}

TEST_F(PictureFiles, DamagedFileKeepsThePreviousGraphic) {
  const AnsiString bad = Write("bad.bmp", "BMxx", 4);
  TPicture p;
  p.GetBitmap()->SetSize(2, 2);
  EXPECT_THROW(p.LoadFromFile(bad), EInvalidGraphic);
  EXPECT_EQ(p.GetWidth(), 2);
}

TEST(Picture, AccessorsForceTheirKindAndSetGraphicCopies) {
  TPicture p;
  EXPECT_EQ(p.GetGraphic(), nullptr);
  TBitmap* b = p.GetBitmap();
  ASSERT_NE(b, nullptr);
  TIcon* icon = p.GetIcon();
  EXPECT_EQ(p.GetGraphic(), icon);
  auto red = Solid(2, 2, clRed);
  p.SetGraphic(red.get());
  ASSERT_NE(p.GetGraphic(), red.get());
  red->GetCanvas()->SetPixel(0, 0, clBlue);
  EXPECT_EQ(At(p.GetBitmap()->GetCanvas(), 0, 0), clRed);
  // Drawing on the held graphic reports a change of the picture.
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.GetBitmap()->GetCanvas()->SetPixel(1, 1, clLime);
  EXPECT_EQ(changes, 1);
  p.SetGraphic(nullptr);
  EXPECT_EQ(p.GetGraphic(), nullptr);
}

TEST(Picture, ClipboardFormats) {
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_BITMAP));
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(0xC123));
  auto red = Solid(3, 1, clRed);
  UINT format = 0;
  TClipboardData data = 0;
  HPALETTE palette = nullptr;
  red->SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_BITMAP);
  TPicture p;
  p.LoadFromClipboardFormat(format, data, palette);
  EXPECT_EQ(p.GetWidth(), 3);
  EXPECT_EQ(At(p.GetBitmap()->GetCanvas(), 2, 0), clRed);
  DeleteObject(reinterpret_cast<HBITMAP>(data));
  EXPECT_THROW(p.LoadFromClipboardFormat(0xC123, 0, nullptr), EInvalidGraphic);
  TIcon icon;
  EXPECT_THROW(icon.SaveToClipboardFormat(format, data, palette), EInvalidGraphic);
}

TEST(Picture, FilterListsRegisteredFormats) {
  EXPECT_EQ(GraphicFilter(GraphicClassOf<TBitmap>()), "Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(GraphicExtension(GraphicClassOf<TIcon>()), "ico");
  const AnsiString all = GraphicFilter(TGraphicClass{});
  EXPECT_EQ(all.rfind("All (*.bmp;*.ico", 0), 0u) << all;
}

TEST(Picture, BitmapDataKeepsItsByteCount) {
  auto b = Solid(2, 2, clRed);
  TMemoryStream s;
  b->WriteData(s);
  const char tail[] = "tail";
  s.WriteBuffer(tail, 4);
  s.SetPosition(0);
  TBitmap c;
  c.ReadData(s);
  EXPECT_EQ(At(c.GetCanvas(), 1, 1), clRed);
  EXPECT_EQ(s.GetPosition(), s.GetSize() - 4);
  // A count past the end of the data is refused.
  std::uint32_t huge = 0x10000;
  s.SetPosition(0);
  s.WriteBuffer(&huge, 4);
  s.SetPosition(0);
  EXPECT_THROW(c.ReadData(s), EInvalidGraphic);
}

// A component holding a font and a picture, as a control does.
class TPictureHolder : public TComponent {
 public:
  explicit TPictureHolder(TComponent* owner) : TComponent(owner) {}
  TFont* GetFont() { return &font; }
  TPicture* GetPicture() { return &picture; }
  void GetChildren(const TGetChildProc& proc, TComponent*) override {
    for (Integer i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
  TFont font;
  TPicture picture;
};

TEST(Picture, LayoutsStoreFontsPicturesAndImageLists) {
  RegisterGraphicsClasses();
  RegisterGraphicsClasses();  // a second call changes nothing
  RegisterClass<TPictureHolder>("TPictureHolder")
      .Object("Font", &TPictureHolder::GetFont)
      .Object("Picture", &TPictureHolder::GetPicture);
  TPictureHolder holder(nullptr);
  holder.SetName("Holder");
  holder.font.SetName("Arial");
  holder.font.SetHeight(-15);
  holder.font.SetStyle(fsBold | fsItalic);
  holder.font.SetColor(static_cast<TColor>(0x00123456));
  auto red = Solid(3, 2, clRed);
  holder.picture.SetGraphic(red.get());
  auto* images = new TImageList(&holder);  // owned by holder
  images->SetName("Images");
  images->SetWidth(24);
  images->SetDrawingStyle(dsTransparent);
  const AnsiString text = TWriter().WriteRootComponent(&holder);
  EXPECT_NE(text.find("Font.Style = [fsBold, fsItalic]"), AnsiString::npos) << text;
  EXPECT_EQ(text.find("Font.Size"), AnsiString::npos) << text;
  EXPECT_NE(text.find("Picture.Data"), AnsiString::npos) << text;

  TPictureHolder again(nullptr);
  TReader(text, "test").ReadRootComponent(&again);
  EXPECT_EQ(again.font.GetName(), "Arial");
  EXPECT_EQ(again.font.GetHeight(), -15);
  EXPECT_EQ(again.font.GetStyle(), TFontStyles{fsBold | fsItalic});
  EXPECT_EQ(again.font.GetColor(), 0x00123456);
  ASSERT_NE(dynamic_cast<TBitmap*>(again.picture.GetGraphic()), nullptr);
  EXPECT_EQ(At(again.picture.GetBitmap()->GetCanvas(), 2, 1), clRed);
  auto* list = dynamic_cast<TImageList*>(again.FindComponent("Images"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetWidth(), 24);
  EXPECT_EQ(list->GetDrawingStyle(), dsTransparent);
}

// ---------------------------------------------------------------------------------------
// Icons

// A 1-bit 8 x 2 icon: colours black and red; the top row red on its right half, the
// bottom row red on its left half; the top row's two rightmost pixels transparent.
std::vector<std::uint8_t> OneBitIcon() {
  std::vector<std::uint8_t> f = {0, 0, 1, 0, 1, 0,                      // directory
                                 8, 2, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 22, 0, 0, 0};  // entry
  const std::uint8_t header[40] = {40, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0};
  f.insert(f.end(), header, header + 40);
  const std::uint8_t table[8] = {0, 0, 0, 0, 0, 0, 255, 0};
  f.insert(f.end(), table, table + 8);
  const std::uint8_t xorRows[8] = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};  // bottom row first
  f.insert(f.end(), xorRows, xorRows + 8);
  const std::uint8_t andRows[8] = {0, 0, 0, 0, 0x03, 0, 0, 0};
  f.insert(f.end(), andRows, andRows + 8);
  const std::uint32_t bytes = static_cast<std::uint32_t>(f.size() - 22);
  std::memcpy(&f[14], &bytes, 4);
  return f;
}

void LoadIcon(TIcon& icon, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream s;
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  s.SetPosition(0);
  icon.LoadFromStream(s);
}

TEST(Icon, ReadsImageAndMaskAndDrawsTransparently) {
  TIcon icon;
  LoadIcon(icon, OneBitIcon());
  EXPECT_EQ(icon.GetWidth(), 8);
  EXPECT_EQ(icon.GetHeight(), 2);
  auto dst = Solid(8, 2, clGreen);
  dst->GetCanvas()->Draw(0, 0, &icon);
  TCanvas* c = dst->GetCanvas();
  EXPECT_EQ(At(c, 0, 0), clBlack);
  EXPECT_EQ(At(c, 4, 0), clRed);
  EXPECT_EQ(At(c, 6, 0), clGreen);  // transparent
  EXPECT_EQ(At(c, 0, 1), clRed);
  EXPECT_EQ(At(c, 7, 1), clBlack);
  EXPECT_THROW(icon.SetWidth(16), EInvalidGraphicOperation);
  // Saving gives back the file it came from.
  TMemoryStream s;
  icon.SaveToStream(s);
  EXPECT_EQ(s.GetSize(), static_cast<Int64>(OneBitIcon().size()));
}

TEST(Icon, MadeIconRoundTripsThroughItsFile) {
  auto image = Solid(4, 4, clBlue);
  auto mask = Solid(4, 4, clBlack);
  mask->GetCanvas()->SetPixel(3, 3, clWhite);
  TIcon icon;
  icon.SetImage(image.get(), mask.get());
  TMemoryStream s;
  icon.SaveToStream(s);
  s.SetPosition(0);
  TIcon again;
  again.LoadFromStream(s);
  auto dst = Solid(4, 4, clYellow);
  dst->GetCanvas()->Draw(0, 0, &again);
  EXPECT_EQ(At(dst->GetCanvas(), 0, 0), clBlue);
  EXPECT_EQ(At(dst->GetCanvas(), 3, 3), clYellow);
  // As a bitmap: the image, transparent through the icon's mask.
  TBitmap b;
  b.Assign(&again);
  EXPECT_TRUE(b.GetTransparent());
  auto dst2 = Solid(4, 4, clYellow);
  dst2->GetCanvas()->Draw(0, 0, &b);
  EXPECT_EQ(At(dst2->GetCanvas(), 3, 3), clYellow);
  EXPECT_EQ(At(dst2->GetCanvas(), 2, 3), clBlue);
}

TEST(Icon, DamagedFilesRaiseInvalidGraphic) {
  const std::vector<std::uint8_t> good = OneBitIcon();
  for (size_t n = 0; n < good.size(); ++n) {
    TIcon icon;
    EXPECT_THROW(LoadIcon(icon, std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))),
                 EInvalidGraphic)
        << n;
  }
  struct Patch {
    const char* Name;
    size_t Offset;
    std::uint8_t Value;
  };
  for (Patch p : {Patch{"type", 2, 3}, {"no entries", 4, 0}, {"offset into directory", 18, 4},
                  {"size past end", 15, 9}, {"odd doubled height", 30, 3}, {"depth 7", 36, 7}}) {
    std::vector<std::uint8_t> bad = good;
    bad[p.Offset] = p.Value;
    TIcon icon;
    EXPECT_THROW(LoadIcon(icon, bad), EInvalidGraphic) << p.Name;
  }
}

}  // namespace

#include "platform/ui/graphics/imagelist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/testing/solid_bitmap.h"

namespace {

using uitest::Solid;

TColor At(TBitmap& b, int x, int y) { return b.GetCanvas()->GetPixel(x, y); }

// A 4 x 4 list holding, from one 8 x 4 strip with fuchsia as the mask colour:
//   image 0: red with a fuchsia (transparent) top-left pixel,
//   image 1: blue with a white pixel at (2, 2) and a transparent pixel at (3, 3).
class ImageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto strip = Solid(8, 4, clRed);
    TCanvas* c = strip->GetCanvas();
    c->GetBrush()->SetColor(clBlue);
    c->FillRect(TRect{4, 0, 8, 4});
    c->SetPixel(0, 0, clFuchsia);
    c->SetPixel(6, 2, clWhite);
    c->SetPixel(7, 3, clFuchsia);
    list = std::make_unique<TImageList>(4, 4);
    ASSERT_EQ(list->AddMasked(strip.get(), clFuchsia), 0);
  }
  // A green 6 x 6 bitmap with image index drawn at (1, 1).
  std::unique_ptr<TBitmap> DrawOnGreen(int index, bool enabled = true) {
    auto dst = Solid(6, 6, clGreen);
    list->Draw(dst->GetCanvas(), 1, 1, index, enabled);
    return dst;
  }
  std::unique_ptr<TImageList> list;
};

TEST_F(ImageListTest, AddMaskedSplitsTheStripAndDrawsTransparently) {
  EXPECT_EQ(list->GetCount(), 2);
  auto dst = DrawOnGreen(0);
  EXPECT_EQ(At(*dst, 1, 1), clGreen);  // the masked pixel
  EXPECT_EQ(At(*dst, 2, 1), clRed);
  EXPECT_EQ(At(*dst, 4, 4), clRed);
  EXPECT_EQ(At(*dst, 5, 5), clGreen);  // outside the image
  dst = DrawOnGreen(1);
  EXPECT_EQ(At(*dst, 3, 3), clWhite);
  EXPECT_EQ(At(*dst, 4, 4), clGreen);
  EXPECT_EQ(At(*dst, 1, 1), clBlue);
}

TEST_F(ImageListTest, BackgroundColourFillsMaskedPixelsUnlessTransparentStyle) {
  list->SetBkColor(clYellow);
  auto dst = DrawOnGreen(0);
  EXPECT_EQ(At(*dst, 1, 1), clYellow);
  list->SetDrawingStyle(dsTransparent);
  dst = DrawOnGreen(0);
  EXPECT_EQ(At(*dst, 1, 1), clGreen);
  // A list that is not masked draws the stored pixel (black where the mask colour was).
  list->SetDrawingStyle(dsNormal);
  list->SetMasked(false);
  dst = DrawOnGreen(0);
  EXPECT_EQ(At(*dst, 1, 1), clBlack);
}

TEST_F(ImageListTest, MaskTypeDrawsTheMask) {
  auto dst = Solid(6, 6, clGreen);
  list->Draw(dst->GetCanvas(), 1, 1, 0, dsNormal, itMask);
  EXPECT_EQ(At(*dst, 1, 1), clWhite);
  EXPECT_EQ(At(*dst, 2, 2), clBlack);
}

TEST_F(ImageListTest, SelectedAndFocusBlendWithBlendColour) {
  list->SetBlendColor(clWhite);
  auto dst = Solid(6, 6, clGreen);
  list->Draw(dst->GetCanvas(), 1, 1, 0, dsSelected, itImage);
  EXPECT_EQ(At(*dst, 2, 2), static_cast<TColor>(RGB(255, 128, 128)));
  EXPECT_EQ(At(*dst, 1, 1), clGreen);  // still transparent
  list->Draw(dst->GetCanvas(), 1, 1, 0, dsFocus, itImage);
  EXPECT_EQ(At(*dst, 2, 2), static_cast<TColor>(RGB(255, 64, 64)));
  list->SetBlendColor(clNone);
  list->Draw(dst->GetCanvas(), 1, 1, 0, dsSelected, itImage);
  EXPECT_EQ(At(*dst, 2, 2), clRed);
}

TEST_F(ImageListTest, DisabledDrawingIsEmbossed) {
  auto dst = DrawOnGreen(1, false);
  const TColor highlight = static_cast<TColor>(ColorToRGB(clBtnHighlight));
  const TColor shadow = static_cast<TColor>(ColorToRGB(clBtnShadow));
  // The shape in the shadow colour at the image's place ...
  EXPECT_EQ(At(*dst, 1, 1), shadow);
  EXPECT_EQ(At(*dst, 3, 2), shadow);
  // ... and the highlight copy one pixel down and right showing where the shadow leaves
  // it: at the white pixel (3, 3), which lies under the shape's (2, 2), and along the
  // image's bottom and right edges.
  EXPECT_EQ(At(*dst, 3, 3), highlight);
  EXPECT_EQ(At(*dst, 2, 5), highlight);
  EXPECT_EQ(At(*dst, 5, 4), highlight);
  // Neither where the white and the transparent pixel cast nothing.
  EXPECT_EQ(At(*dst, 4, 4), clGreen);
  EXPECT_EQ(At(*dst, 5, 5), clGreen);
  EXPECT_EQ(At(*dst, 5, 1), clGreen);
  EXPECT_EQ(At(*dst, 0, 0), clGreen);
}

TEST_F(ImageListTest, AddWithMaskBitmapAndReplace) {
  auto image = Solid(4, 4, clLime);
  auto mask = Solid(4, 4, clBlack);
  mask->GetCanvas()->SetPixel(0, 0, clWhite);
  EXPECT_EQ(list->Add(image.get(), mask.get()), 2);
  auto dst = DrawOnGreen(2);
  EXPECT_EQ(At(*dst, 1, 1), clGreen);
  EXPECT_EQ(At(*dst, 2, 1), clLime);
  // Without a mask the image is opaque.
  auto navy = Solid(4, 4, clNavy);
  list->Replace(2, navy.get(), nullptr);
  dst = DrawOnGreen(2);
  EXPECT_EQ(At(*dst, 1, 1), clNavy);
}

TEST_F(ImageListTest, IndexErrorsAndQuietDrawing) {
  auto b = Solid(4, 4, clRed);
  EXPECT_THROW(list->Replace(2, b.get(), nullptr), EInvalidOperation);
  EXPECT_THROW(list->Delete(5), EInvalidOperation);
  EXPECT_THROW(list->Move(0, 2), EInvalidOperation);
  auto dst = DrawOnGreen(7);  // nothing drawn, no error
  EXPECT_EQ(At(*dst, 2, 2), clGreen);
  TBitmap out;
  EXPECT_FALSE(list->GetBitmap(-1, &out));
  EXPECT_THROW(list->SetWidth(0), EInvalidOperation);
}

TEST_F(ImageListTest, DeleteMoveAndGetBitmap) {
  list->Move(1, 0);
  TBitmap out;
  ASSERT_TRUE(list->GetBitmap(0, &out));
  EXPECT_EQ(out.GetWidth(), 4);
  EXPECT_EQ(At(out, 0, 0), clBlue);
  EXPECT_EQ(At(out, 3, 3), clWhite);  // transparent over the new bitmap's white
  list->Delete(0);
  EXPECT_EQ(list->GetCount(), 1);
  list->GetBitmap(0, &out);
  EXPECT_EQ(At(out, 1, 1), clRed);
  list->Delete(-1);
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(ImageListTest, IconsGoInAndComeOut) {
  TIcon icon;
  list->GetIcon(0, &icon);
  EXPECT_EQ(icon.GetWidth(), 4);
  EXPECT_EQ(list->AddIcon(&icon), 2);
  auto dst = DrawOnGreen(2);
  EXPECT_EQ(At(*dst, 1, 1), clGreen);
  EXPECT_EQ(At(*dst, 2, 2), clRed);
}

TEST_F(ImageListTest, ChangeLinksHearChangesAndUnregister) {
  int heard = 0;
  auto link = std::make_unique<TChangeLink>();
  link->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, list.get());
    ++heard;
  };
  list->RegisterChanges(link.get());
  EXPECT_EQ(link->Sender, list.get());
  auto b = Solid(4, 4, clRed);
  list->AddMasked(b.get(), clDefault);
  EXPECT_EQ(heard, 1);
  list->BeginUpdate();
  list->Delete(0);
  list->Delete(0);
  list->EndUpdate();
  EXPECT_EQ(heard, 2);  // once for the whole update
  link.reset();         // a freed link leaves the list
  list->Clear();
  EXPECT_EQ(heard, 2);
  // A list freed first leaves its links without a sender.
  TChangeLink survivor;
  list->RegisterChanges(&survivor);
  list.reset();
  EXPECT_EQ(survivor.Sender, nullptr);
}

}  // namespace

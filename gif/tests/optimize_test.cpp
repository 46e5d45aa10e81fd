// Frame optimisation: merged, cropped and tidied frames show the same animation.
#include <gtest/gtest.h>

#include "gif/tests/gif_test_support.h"

using namespace giftest;

namespace {

TGIFGraphicControlExtension* Control(TGIFSubImage* f) {
  if (f->GetGraphicControlExtension() == nullptr) f->GetExtensions().Add(new TGIFGraphicControlExtension(f));
  return f->GetGraphicControlExtension();
}

TEST(Optimize, EmptyImageDoesNothing) {
  TGIFImage image;
  int reports = 0;
  image.OnProgress = [&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&, const AnsiString&) { ++reports; };
  image.OptimizeFrames(osCropFrames | osTidyUp);
  EXPECT_EQ(reports, 0);
}

TEST(Optimize, RepeatedFrameBecomesTransparentThenGoes) {
  const std::vector<std::uint8_t> px = Noise(36, 2, 9);  // colour 2 stays free for transparency
  for (bool crop : {false, true}) {
    TGIFImage image;
    AddFrame(image, 6, 6, 3, px);
    AddFrame(image, 6, 6, 3, px);
    Control(image.GetImages()[0])->SetDelay(10);
    Control(image.GetImages()[0])->SetTransparent(true);
    Control(image.GetImages()[0])->SetTransparentColorIndex(2);
    Control(image.GetImages()[1])->SetDelay(7);
    image.OptimizeFrames(osMergeUnchanged | (crop ? osCropFrames : 0));
    if (!crop) {
      ASSERT_EQ(image.GetImages().GetCount(), 2);
      TGIFSubImage* second = image.GetImages()[1];
      ASSERT_TRUE(second->GetTransparent());
      EXPECT_EQ(std::count(second->Data(), second->Data() + 36, second->TransparentIndex()), 36);
    } else {
      ASSERT_EQ(image.GetImages().GetCount(), 1);
      EXPECT_EQ(image.GetImages()[0]->GetGraphicControlExtension()->GetDelay(), 17);
    }
  }
}

TEST(Optimize, TidyUpDropsWhatDoesNothing) {
  TGIFImage image;
  TGIFSubImage* f = AddFrame(image, 2, 2, 4, {0, 1, 1, 0});
  f->GetExtensions().Add(new TGIFAppExtNSLoop(f));
  f->GetExtensions().Add(new TGIFCommentExtension(f));
  Control(f)->SetTransparent(true);
  Control(f)->SetTransparentColorIndex(3);  // no pixel uses it
  image.OptimizeFrames(osTidyUp);
  EXPECT_FALSE(f->GetTransparent());
  EXPECT_EQ(f->GetExtensions().GetCount(), 0);
}

TEST(Optimize, CustomPaletteReductionNeedsTidyUp) {
  TGIFImage image;
  AddFrame(image, 1, 1, 2, {0});
  EXPECT_THROW(image.OptimizeFrames(osReduceColors, grCustomPalette), GIFException);
  EXPECT_NO_THROW(image.OptimizeFrames(osReduceColors | osTidyUp, grCustomPalette));
}

TEST(Optimize, RestoreKeptUnlessTheNextFrameCovers) {
  for (int nextWidth : {4, 2}) {
    TGIFImage image;
    AddFrame(image, 4, 4, 2, std::vector<std::uint8_t>(16, 1));
    Control(image.GetImages()[0])->SetDisposal(2);
    Control(image.GetImages()[0])->SetDelay(5);  // keeps the extension through tidying
    AddFrame(image, static_cast<std::uint16_t>(nextWidth), 4, 2, std::vector<std::uint8_t>(4 * nextWidth, 0));
    image.OptimizeFrames(osTidyUp);
    EXPECT_EQ(image.GetImages()[0]->GetGraphicControlExtension()->GetDisposal(), nextWidth == 4 ? 0 : 2);
  }
}

}  // namespace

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

namespace {

// The first frame shows the empty screen before the second one draws, so an all-clear first
// frame stays, as one clear pixel, and keeps its looping extension.
TEST(Optimize, EmptiedFirstFrameStaysWithItsLoopExtension) {
  TGIFImage image;
  TGIFSubImage* first = AddFrame(image, 2, 2, 2, {1, 1, 1, 1});
  auto* loop = new TGIFAppExtNSLoop(first);
  loop->SetLoops(4);
  first->GetExtensions().Add(loop);
  Control(first)->SetTransparent(true);
  Control(first)->SetTransparentColorIndex(1);
  AddFrame(image, 2, 2, 2, {0, 1, 0, 1});
  image.OptimizeFrames(osCropFrames);
  ASSERT_EQ(image.GetImages().GetCount(), 2);
  ASSERT_EQ(image.GetImages()[0], first);
  EXPECT_EQ(first->GetWidth() * first->GetHeight(), 1);
  EXPECT_EQ(first->Data()[0], first->TransparentIndex());
  auto* kept = dynamic_cast<TGIFAppExtNSLoop*>(first->GetExtensions()[0]);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetLoops(), 4);
}

TEST(Optimize, BorrowedTransparentIndexMustBeUnused) {
  // Frame 0 on the global table is transparent at index 2; frame 2 repeats frame 1 but
  // shows colour 2 itself, so it may not borrow index 2 and gets a new colour instead.
  TGIFImage image;
  for (TColor c : {0x000000, 0x0000FF, 0x00FF00}) image.GetGlobalColorMap().Add(c);
  const std::vector<std::uint8_t> px = {0, 1, 2, 1};
  for (int i = 0; i < 3; ++i) AddFrame(image, 4, 1, 0, i == 0 ? std::vector<std::uint8_t>{0, 0, 0, 2} : px);
  Control(image.GetImages()[0])->SetTransparent(true);
  Control(image.GetImages()[0])->SetTransparentColorIndex(2);
  image.OptimizeFrames(osMergeUnchanged);
  TGIFSubImage* last = image.GetImages()[2];
  ASSERT_TRUE(last->GetTransparent());
  EXPECT_EQ(last->TransparentIndex(), 3);
  EXPECT_EQ(image.GetGlobalColorMap().GetCount(), 4);
}

}  // namespace

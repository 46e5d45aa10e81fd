// Animation timing on an injected clock: delays, playback speed, loop counts, stopping.
#include <gtest/gtest.h>

#include <atomic>

#include "gif/painter.h"
#include "gif/tests/gif_test_support.h"
#include "platform/rtl/clock.h"
#include "platform/ui/window/message_loop.h"

using namespace giftest;

namespace {

class TestClock final : public Clock {
 public:
  Cardinal TickCount() override { return now; }
  Int64 PerformanceCounter() override { return now; }
  Int64 PerformanceFrequency() override { return 1000; }
  void Sleep(Cardinal ms) override {
    now += ms;
    if (ms == 0) std::this_thread::yield();
  }
  SystemTime LocalTime() override { return {}; }
  std::atomic<Cardinal> now{1000};
};

class PainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = std::make_unique<TestClock>();
    clock = c.get();
    InstallClock(std::move(c));
    target.SetPixelFormat(pf24bit);
    target.SetSize(4, 4);
  }
  void TearDown() override { InstallClock(nullptr); }

  // Frames of 4 x 4 with the given delays (0: no graphic control extension).
  void Build(const std::vector<int>& delays, int loops = -1) {
    for (std::size_t i = 0; i < delays.size(); ++i) {
      TGIFSubImage* f = AddFrame(image, 4, 4, 2, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(i % 2)));
      if (i == 0 && loops >= 0) {
        auto* loop = new TGIFAppExtNSLoop(f);
        loop->SetLoops(static_cast<std::uint16_t>(loops));
        f->GetExtensions().Add(loop);
      }
      if (delays[i] > 0) {
        auto* gce = new TGIFGraphicControlExtension(f);
        gce->SetDelay(static_cast<std::uint16_t>(delays[i]));
        f->GetExtensions().Add(gce);
      }
    }
    image.OnFrameShow = [this](TObject*) { shows.push_back(clock->now - 1000); };
  }
  void Play(TGIFPaintOptions options) {
    image.StartPainter(nullptr, target.GetCanvas(), options, TRect{0, 0, 4, 4});
  }

  TestClock* clock = nullptr;
  TGIFImage image;
  TBitmap target;
  std::vector<Cardinal> shows;  // clock offsets at which frames were shown
};

TEST_F(PainterTest, DelaysFollowSpeedAndBounds) {
  const struct {
    const char* name;
    std::vector<int> delays;
    int speed;
    std::vector<Cardinal> expected;
  } cases[] = {
      // The first frame waits one unit; then each frame's delay (no delay: 10 units).
      {"normal", {10, 0, 5}, 100, {12, 132, 252}},
      {"double speed", {10, 10, 10}, 200, {6, 66, 126}},
      {"minimum delay", {1, 1, 1}, 100, {12, 48, 84}},
      {"unthreaded maximum", {2000, 1}, 100, {12, 12012}},
  };
  for (const auto& c : cases) {
    TGIFImage fresh;
    image.Clear();
    shows.clear();
    clock->now = 1000;
    Build(c.delays);
    image.PlaybackSpeed = c.speed;
    Play(poAnimate);
    EXPECT_EQ(shows, c.expected) << c.name;
  }
}

TEST_F(PainterTest, LoopCounts) {
  const struct {
    TGIFPaintOptions options;
    int loops;
    int passes;
  } cases[] = {
      {poAnimate | poLoop, 3, 3},
      {poAnimate | poLoop, 0, 1},  // forever only on threaded painters
      {poAnimate, 3, 1},
  };
  for (const auto& c : cases) {
    image.Clear();
    shows.clear();
    Build({2, 2}, c.loops);
    Play(c.options);
    EXPECT_EQ(shows.size(), static_cast<std::size_t>(2 * c.passes)) << c.loops;
  }
}

TEST_F(PainterTest, QuitMessageEndsAnUnthreadedPainter) {
  Build({50, 50, 50});
  int shown = 0;
  image.OnFrameShow = [&](TObject*) {
    if (++shown == 1) PostQuitMessage(7);
  };
  Play(poAnimate);
  EXPECT_EQ(shown, 1);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(PainterTest, SingleFrameNeverStartsAThread) {
  Build({10});
  TGIFPainter* painter = image.StartPainter(nullptr, target.GetCanvas(), poThreaded | poAnimate, TRect{0, 0, 4, 4});
  EXPECT_EQ(painter, nullptr);
  EXPECT_EQ(shows.size(), 1u);
}

TEST_F(PainterTest, StoppingWakesAThreadedPainterAtOnce) {
  Build({10, 10});
  image.PlaybackSpeed = 0;  // shows the first frame, then waits until stopped
  TGIFPainter* painter = nullptr;
  image.StartPainter(&painter, target.GetCanvas(), poThreaded | poAnimate | poLoop, TRect{0, 0, 4, 4});
  ASSERT_NE(painter, nullptr);
  painter->Start();
  while (shows.empty()) CheckSynchronize(10);
  image.StopAllPainters();
  EXPECT_EQ(painter, nullptr);  // the ended painter cleared the reference
  EXPECT_EQ(image.Painters().LockList()->Count(), 0);
  image.Painters().UnlockList();
  EXPECT_EQ(shows.size(), 1u);
}

}  // namespace

namespace {

TEST_F(PainterTest, RestoreToPreviousStartsTheNextFrameFromThePictureBefore) {
  // Screen 2 x 1 over red, green, blue, white; index 3 is transparent where announced.
  for (TColor c : {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}) image.GetGlobalColorMap().Add(c);
  const struct {
    std::vector<std::uint8_t> pixels;
    int disposal;
    bool transparent;
  } frames[] = {{{0, 0}, 1, false}, {{1, 3}, 3, true}, {{3, 2}, 1, true}};
  for (const auto& f : frames) {
    TGIFSubImage* frame = AddFrame(image, 2, 1, 0, f.pixels);
    auto* gce = new TGIFGraphicControlExtension(frame);
    frame->GetExtensions().Add(gce);
    gce->SetDisposal(static_cast<std::uint8_t>(f.disposal));
    gce->SetDelay(2);
    gce->SetTransparent(f.transparent);
    gce->SetTransparentColorIndex(3);
  }
  target.SetSize(2, 1);
  std::vector<std::pair<TColor, TColor>> seen;
  image.OnFrameShown = [&](TObject*) {
    seen.emplace_back(target.GetCanvas()->GetPixel(0, 0), target.GetCanvas()->GetPixel(1, 0));
  };
  image.StartPainter(nullptr, target.GetCanvas(), poAnimate | poTransparent, TRect{0, 0, 2, 1});
  const std::vector<std::pair<TColor, TColor>> expected = {
      {0x0000FF, 0x0000FF}, {0x00FF00, 0x0000FF}, {0x0000FF, 0xFF0000}};
  EXPECT_EQ(seen, expected);
}

// Tiled, a frame that restores the background is cleared from every tile it was drawn in.
TEST_F(PainterTest, RestoreToBackgroundClearsEveryTile) {
  // Screen 2 x 1: red at the left with disposal 2, then green at the right.
  for (TColor c : {0x0000FF, 0x00FF00}) image.GetGlobalColorMap().Add(c);
  image.BackdropColor = 0xFFFFFF;
  for (int i = 0; i < 2; ++i) {
    TGIFSubImage* frame = AddFrame(image, 1, 1, 0, {static_cast<std::uint8_t>(i)});
    frame->SetLeft(static_cast<std::uint16_t>(i));
    auto* gce = new TGIFGraphicControlExtension(frame);
    frame->GetExtensions().Add(gce);
    gce->SetDisposal(i == 0 ? 2 : 1);
    gce->SetDelay(2);
  }
  ASSERT_EQ(image.GetWidth(), 2);
  target.SetSize(4, 1);
  for (TGIFPaintOptions transparency : {TGIFPaintOptions{0}, TGIFPaintOptions{poTransparent}}) {
    SCOPED_TRACE(transparency);
    target.GetCanvas()->GetBrush()->SetColor(0xFFFFFF);
    target.GetCanvas()->FillRect(TRect{0, 0, 4, 1});
    std::vector<std::vector<TColor>> seen;
    image.OnFrameShown = [&](TObject*) {
      seen.push_back({});
      for (int x = 0; x < 4; ++x) seen.back().push_back(target.GetCanvas()->GetPixel(x, 0));
    };
    image.StartPainter(nullptr, target.GetCanvas(), poAnimate | poTile | transparency, TRect{0, 0, 4, 1});
    const std::vector<std::vector<TColor>> expected = {{0x0000FF, 0xFFFFFF, 0x0000FF, 0xFFFFFF},
                                                       {0xFFFFFF, 0x00FF00, 0xFFFFFF, 0x00FF00}};
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace

namespace {

TEST_F(PainterTest, DrawingAnAnimationShowsTheFirstFrameThroughAThread) {
  Build({5, 5, 5});
  image.PaintOptions = poThreaded | poAnimate | poLoop | poTransparent;
  target.GetCanvas()->GetBrush()->SetColor(0xFFFFFF);
  target.GetCanvas()->FillRect(TRect{0, 0, 4, 4});
  target.GetCanvas()->StretchDraw(TRect{0, 0, 4, 4}, &image);
  EXPECT_EQ(target.GetCanvas()->GetPixel(0, 0), 0);  // frame 0 shows colour 0, black
  ASSERT_FALSE(shows.empty());
  image.StopAllPainters();
  EXPECT_EQ(image.GetDrawPainter(), nullptr);
  EXPECT_EQ(image.Painters().LockList()->Count(), 0);
  image.Painters().UnlockList();
}

}  // namespace

namespace {

// A handler may set the frame index to any value; one that names no frame ends the pass.
TEST_F(PainterTest, AnIndexSetOutsideTheFramesEndsThePass) {
  const struct {
    bool onShow;  // set by OnFrameShow (before painting), else by OnFrameShown
    Integer to;
  } cases[] = {{false, -2}, {false, 7}, {true, -1}, {true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onShow << " " << c.to);
    image.Clear();
    shows.clear();
    Build({2, 2, 2});
    TNotifyEvent jump = [&](TObject* sender) {
      auto* painter = static_cast<TGIFPainter*>(sender);
      if (painter->ActiveImage == 0) painter->ActiveImage = c.to;
    };
    if (c.onShow) {
      const TNotifyEvent record = image.OnFrameShow;
      image.OnFrameShow = [record, jump](TObject* s) {
        record(s);
        jump(s);
      };
      image.OnFrameShown = nullptr;
    } else {
      image.OnFrameShown = jump;
    }
    int done = 0;
    image.OnPaintDone = [&](TObject*) { ++done; };
    Play(poAnimate | poLoop);
    EXPECT_EQ(shows.size(), 1u);
    EXPECT_EQ(done, 1);
  }
}

}  // namespace

namespace {

// A frame that restores the previous picture goes out as a plain copy, as every other frame
// does, whatever copy mode the caller's canvas was left in: its transparent pixels show the
// picture below and its own pixels their colours.
TEST_F(PainterTest, RestoreToPreviousShowsAPlainCopyWhateverTheCanvasCopyMode) {
  for (TColor c : {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}) image.GetGlobalColorMap().Add(c);
  const struct {
    std::vector<std::uint8_t> pixels;
    int disposal;
  } frames[] = {{{3, 0}, 3}, {{2, 2}, 1}};
  for (const auto& f : frames) {
    TGIFSubImage* frame = AddFrame(image, 2, 1, 0, f.pixels);
    auto* gce = new TGIFGraphicControlExtension(frame);
    frame->GetExtensions().Add(gce);
    gce->SetDisposal(static_cast<std::uint8_t>(f.disposal));
    gce->SetDelay(2);
    gce->SetTransparent(true);
    gce->SetTransparentColorIndex(3);
  }
  target.SetSize(2, 1);
  target.GetCanvas()->GetBrush()->SetColor(0x00FF00);
  target.GetCanvas()->FillRect(TRect{0, 0, 2, 1});
  target.GetCanvas()->SetCopyMode(SRCAND);
  std::vector<std::pair<TColor, TColor>> seen;
  image.OnFrameShown = [&](TObject*) {
    seen.emplace_back(target.GetCanvas()->GetPixel(0, 0), target.GetCanvas()->GetPixel(1, 0));
  };
  image.StartPainter(nullptr, target.GetCanvas(), poAnimate | poTransparent, TRect{0, 0, 2, 1});
  const std::vector<std::pair<TColor, TColor>> expected = {{0x00FF00, 0x0000FF}, {0xFF0000, 0xFF0000}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(target.GetCanvas()->GetCopyMode(), static_cast<TCopyMode>(SRCAND));  // the caller's mode is kept
}

}  // namespace

// Frame optimisation never changes what an animation shows: every frame is composed by the
// system's GIF library before and after, over generated animations of every disposal order.
#include <gtest/gtest.h>

#include <iostream>

#include "gif/tests/gif_test_support.h"
#include "gif/tests/giflib_peer.h"

using namespace giftest;

namespace {

// What an animation shows over time: each composed screen with how long it stays. Screens
// that follow one another unchanged are one screen shown for the sum of their delays.
struct Shown {
  std::vector<std::uint32_t> screen;
  int delay;
  bool operator==(const Shown&) const = default;
};

// Empty when the library cannot read the bytes.
std::vector<Shown> Timeline(const std::string& bytes) {
  std::vector<int> delays;
  const auto screens = giflibpeer::Composite(bytes, &delays);
  std::vector<Shown> shown;
  for (std::size_t i = 0; i < screens.size() && i < delays.size(); ++i) {
    if (!shown.empty() && shown.back().screen == screens[i])
      shown.back().delay += delays[i];
    else
      shown.push_back({screens[i], delays[i]});
  }
  return shown;
}

TGIFGraphicControlExtension* Control(TGIFSubImage* f) {
  if (f->GetGraphicControlExtension() == nullptr) f->GetExtensions().Add(new TGIFGraphicControlExtension(f));
  return f->GetGraphicControlExtension();
}

struct Rng {
  std::uint32_t s;
  int operator()(int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 16) % static_cast<std::uint32_t>(n));
  }
};

constexpr int kW = 6, kH = 5;
constexpr TColor kColors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000};
constexpr std::uint8_t kClear = 4;  // the transparent index of transparent frames

// An animation on a 6 x 5 screen whose frames have the given disposals and contents drawn
// from seed: opaque patches, transparent patches with clear borders and holes, frames that
// are all clear, frames that repeat the one before, transparency no pixel uses, full-screen
// covers; a quarter of the frames carry a local table of the same colours in another order.
std::string Generated(const std::vector<int>& disposals, std::uint32_t seed) {
  Rng rng{seed};
  TGIFImage image;
  for (TColor c : kColors) image.GetGlobalColorMap().Add(c);
  image.GetHeader().SetWidth(kW);
  image.GetHeader().SetHeight(kH);
  std::vector<std::uint8_t> previous;
  TRect previousRect{};
  for (int disposal : disposals) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    if (rng(4) == 0)
      for (int i = 4; i >= 0; --i) frame->GetColorMap().Add(kColors[i]);
    int kind = rng(6);
    if (kind == 3 && previous.empty()) kind = 0;
    TRect r{0, 0, kW, kH};
    if (kind == 3) {
      r = previousRect;
    } else if (kind != 5 && rng(3) != 0) {
      const int w = 1 + rng(kW), h = 1 + rng(kH);
      r.left = rng(kW - w + 1);
      r.top = rng(kH - h + 1);
      r.right = r.left + w;
      r.bottom = r.top + h;
    }
    frame->SetBounds(static_cast<std::uint16_t>(r.left), static_cast<std::uint16_t>(r.top),
                     static_cast<std::uint16_t>(r.right - r.left), static_cast<std::uint16_t>(r.bottom - r.top));
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::uint8_t* px = frame->Data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t& p = px[y * w + x];
        switch (kind) {
          case 1: p = (x == 0 || y == 0 || x == w - 1) ? kClear : static_cast<std::uint8_t>(rng(5)); break;
          case 2: p = kClear; break;
          case 3: p = previous[static_cast<std::size_t>(y * w + x)]; break;
          default: p = static_cast<std::uint8_t>(rng(4));
        }
      }
    if (kind == 3 && rng(2) == 0) px[rng(w * h)] = static_cast<std::uint8_t>(rng(5));
    const bool transparent = kind == 1 || kind == 2 || kind == 4 || (kind == 3 && rng(2) == 0);
    previous.assign(px, px + w * h);
    previousRect = r;
    TGIFSubImage* raw = frame.get();
    image.GetImages().Add(frame.release());
    if (disposal != 0 || transparent || rng(2) == 0) {
      static constexpr std::uint16_t kDelays[] = {0, 3, 10};
      TGIFGraphicControlExtension* gce = Control(raw);
      gce->SetDisposal(static_cast<std::uint8_t>(disposal));
      gce->SetDelay(kDelays[rng(3)]);
      if (transparent) {
        gce->SetTransparent(true);
        gce->SetTransparentColorIndex(kClear);
      }
    }
  }
  return Save(image);
}

// Optimises the animation in bytes with steps; false with a reason when the result cannot be
// saved and read back or shows anything else.
bool KeepsWhatItShows(const std::string& bytes, TGIFOptimizeSteps steps, std::string* why, std::string* saved = nullptr) {
  const std::vector<Shown> before = Timeline(bytes);
  TGIFImage image;
  Load(image, bytes);
  image.OptimizeFrames(steps);
  std::string out;
  try {
    out = Save(image);
  } catch (const Exception& e) {
    *why = "saving raised \"" + std::string(e.Message) + "\"";
    return false;
  }
  if (saved != nullptr) *saved = out;
  std::vector<Shown> after = Timeline(out);
  if (after.empty()) {
    *why = "the library cannot read the result";
    return false;
  }
  // One screen shown alone is a still picture: how long it stays does not show.
  if (before.size() == 1 && after.size() == 1) after.front().delay = before.front().delay;
  if (after != before) {
    std::size_t pixels = 0, times = 0;
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
      for (std::size_t k = 0; k < before[i].screen.size(); ++k) pixels += before[i].screen[k] != after[i].screen[k];
      times += before[i].delay != after[i].delay;
    }
    *why = std::to_string(before.size()) + " screens became " + std::to_string(after.size()) + ", " +
           std::to_string(pixels) + " pixels and " + std::to_string(times) + " delays differ";
    return false;
  }
  return true;
}

const char* StepNames(TGIFOptimizeSteps steps) {
  static std::string s;
  s.clear();
  for (auto [bit, name] : {std::pair{osCropFrames, "crop "}, {osMergeUnchanged, "merge "}, {osTidyUp, "tidy "},
                           {osSortColorMaps, "sort "}})
    if (steps & bit) s += name;
  return s.c_str();
}

TEST(OptimizeCompose, EveryDisposalOrderShowsTheSameAfterEveryStepSet) {
  int runs = 0, changed = 0, unsaved = 0;
  auto check = [&](const std::vector<int>& disposals, std::uint32_t seed) {
    const std::string bytes = Generated(disposals, seed);
    ASSERT_FALSE(Timeline(bytes).empty());
    for (TGIFOptimizeSteps steps = 0; steps < 16; ++steps) {
      ++runs;
      std::string why;
      if (KeepsWhatItShows(bytes, steps, &why)) continue;
      (why.rfind("saving", 0) == 0 || why.rfind("the library", 0) == 0 ? unsaved : changed)++;
      if (changed + unsaved <= 5) {
        std::string order;
        for (int d : disposals) order += std::to_string(d);
        ADD_FAILURE() << "disposals " << order << ", seed " << seed << ", steps " << StepNames(steps) << ": " << why;
      }
    }
  };
  for (int order = 0; order < 64; ++order)
    for (std::uint32_t seed = 1; seed <= 6; ++seed) check({order & 3, order >> 2 & 3, order >> 4}, seed * 7919 + order);
  for (int order = 0; order < 256; ++order) check({order & 3, order >> 2 & 3, order >> 4 & 3, order >> 6}, 104729 + order);
  std::cout << "runs: " << runs << ", changed: " << changed << ", could not be saved: " << unsaved << "\n";
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(unsaved, 0);
}

// The logical screen a saved file declares.
std::pair<int, int> ScreenOf(const std::string& bytes) {
  return {static_cast<std::uint8_t>(bytes[6]) | static_cast<std::uint8_t>(bytes[7]) << 8,
          static_cast<std::uint8_t>(bytes[8]) | static_cast<std::uint8_t>(bytes[9]) << 8};
}

// An animation of `count` frames on an 8 x 8 screen drawn from seed: every disposal, opaque
// and transparent patches, frames all clear, local tables, and frames that reach past the
// screen's edges or lie wholly beyond them.
std::string OffScreen(int count, std::uint32_t seed) {
  Rng rng{seed};
  TGIFImage image;
  for (TColor c : kColors) image.GetGlobalColorMap().Add(c);
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    if (rng(4) == 0)
      for (int k = 4; k >= 0; --k) frame->GetColorMap().Add(kColors[k]);
    const int w = 1 + rng(6), h = 1 + rng(6), kind = rng(4);
    frame->SetBounds(static_cast<std::uint16_t>(rng(11)), static_cast<std::uint16_t>(rng(11)), static_cast<std::uint16_t>(w),
                     static_cast<std::uint16_t>(h));
    std::uint8_t* px = frame->Data();
    for (int k = 0; k < w * h; ++k)
      px[k] = kind == 0 ? static_cast<std::uint8_t>(rng(4)) : kind == 1 ? kClear : static_cast<std::uint8_t>(rng(5));
    TGIFSubImage* raw = frame.get();
    image.GetImages().Add(frame.release());
    TGIFGraphicControlExtension* gce = Control(raw);
    gce->SetDisposal(static_cast<std::uint8_t>(rng(4)));
    gce->SetDelay(static_cast<std::uint16_t>(rng(3) * 5));
    if (kind != 0) {
      gce->SetTransparent(true);
      gce->SetTransparentColorIndex(kClear);
    }
  }
  // Frames placed past the screen grew it; the file declares 8 x 8 all the same.
  image.GetHeader().SetWidth(8);
  image.GetHeader().SetHeight(8);
  return Save(image);
}

TEST(OptimizeCompose, FramesOffTheScreenKeepTheScreenAndWhatItShows) {
  int runs = 0, sameScreen = 0, failures = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    const std::string bytes = OffScreen(2 + static_cast<int>(seed % 4), seed * 2654435761u);
    ASSERT_EQ(ScreenOf(bytes), std::make_pair(8, 8));
    for (TGIFOptimizeSteps steps = 0; steps < 16; ++steps) {
      ++runs;
      std::string why, saved;
      const bool shows = KeepsWhatItShows(bytes, steps, &why, &saved);
      const bool screen = !saved.empty() && ScreenOf(saved) == std::make_pair(8, 8);
      sameScreen += screen;
      if ((!shows || !screen) && ++failures <= 5)
        ADD_FAILURE() << "seed " << seed << ", steps " << StepNames(steps) << ": "
                      << (shows ? "the screen became " + std::to_string(ScreenOf(saved).first) + "x" +
                                      std::to_string(ScreenOf(saved).second)
                                : why);
    }
  }
  std::cout << "runs: " << runs << ", logical screen unchanged: " << sameScreen << "\n";
  EXPECT_EQ(failures, 0);
}

// A clear frame that must stay (the frame before it clears a place) but lies wholly right
// of the screen keeps one clear pixel on the screen, and the screen stays 8 x 8.
TEST(OptimizeCompose, ClearFrameBeyondTheScreenStaysOnIt) {
  TGIFImage image;
  for (TColor c : kColors) image.GetGlobalColorMap().Add(c);
  AddFrame(image, 8, 8, 0, std::vector<std::uint8_t>(64, 1));
  TGIFSubImage* dot = AddFrame(image, 1, 1, 0, {2});
  dot->SetTop(7);
  Control(dot)->SetDisposal(2);
  TGIFSubImage* clear = AddFrame(image, 2, 2, 0, std::vector<std::uint8_t>(4, kClear));
  clear->SetLeft(9);
  Control(clear)->SetTransparent(true);
  Control(clear)->SetTransparentColorIndex(kClear);
  Control(clear)->SetDisposal(1);
  AddFrame(image, 1, 1, 0, {0});
  for (int i = 0; i < 4; ++i) Control(image.GetImages()[i])->SetDelay(5);
  image.GetHeader().SetWidth(8);
  image.GetHeader().SetHeight(8);
  const std::string bytes = Save(image);
  for (TGIFOptimizeSteps steps : {TGIFOptimizeSteps(osCropFrames), TGIFOptimizeSteps(osCropFrames | osTidyUp | osMergeUnchanged | osSortColorMaps)}) {
    std::string why, saved;
    EXPECT_TRUE(KeepsWhatItShows(bytes, steps, &why, &saved)) << StepNames(steps) << why;
    EXPECT_EQ(ScreenOf(saved), std::make_pair(8, 8)) << StepNames(steps);
  }
}

// A 4 x 4 image over the local table {red, green, blue, white}; pixels by index, 255 clear.
struct FrameSpec {
  int left, top, w, h, disposal, delay;
  std::vector<std::uint8_t> pixels;  // 255: the transparent index
};

std::string Built(const std::vector<FrameSpec>& frames) {
  TGIFImage image;
  for (TColor c : {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}) image.GetGlobalColorMap().Add(c);
  image.GetHeader().SetWidth(4);
  image.GetHeader().SetHeight(4);
  for (const FrameSpec& s : frames) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetBounds(static_cast<std::uint16_t>(s.left), static_cast<std::uint16_t>(s.top), static_cast<std::uint16_t>(s.w),
                     static_cast<std::uint16_t>(s.h));
    const bool transparent = std::count(s.pixels.begin(), s.pixels.end(), 255) > 0;
    for (std::size_t i = 0; i < s.pixels.size(); ++i) frame->Data()[i] = s.pixels[i] == 255 ? 3 : s.pixels[i];
    TGIFSubImage* raw = frame.get();
    image.GetImages().Add(frame.release());
    TGIFGraphicControlExtension* gce = Control(raw);
    gce->SetDisposal(static_cast<std::uint8_t>(s.disposal));
    gce->SetDelay(static_cast<std::uint16_t>(s.delay));
    if (transparent) {
      gce->SetTransparent(true);
      gce->SetTransparentColorIndex(3);
    }
  }
  return Save(image);
}

std::vector<std::uint8_t> Fill(int n, std::uint8_t v) { return std::vector<std::uint8_t>(static_cast<std::size_t>(n), v); }

TEST(OptimizeCompose, RestoresAndCropsThatStillShowSomething) {
  constexpr std::uint8_t T = 255;
  const struct {
    const char* name;
    TGIFOptimizeSteps steps;
    std::vector<FrameSpec> frames;
  } cases[] = {
      // The next frame covers frame 1, but restores to the screen that frame 1's clearing left.
      {"restore before a covering frame that restores",
       osTidyUp,
       {{0, 0, 4, 4, 1, 5, Fill(16, 0)}, {1, 1, 2, 2, 2, 5, Fill(4, 1)}, {0, 0, 4, 4, 3, 5, Fill(16, 2)}, {0, 0, 1, 1, 1, 5, {2}}}},
      // The next frame lies inside frame 0 without covering it.
      {"restore before a smaller frame", osTidyUp, {{0, 0, 4, 4, 2, 5, Fill(16, 0)}, {1, 1, 2, 2, 1, 5, Fill(4, 1)}}},
      // Cropping frame 1's clear border would shrink the area its disposal clears.
      {"cleared frame with a clear border",
       osCropFrames,
       {{0, 0, 4, 4, 1, 5, Fill(16, 0)},
        {0, 0, 4, 4, 2, 5, {T, T, T, T, T, 1, 1, T, T, 1, 1, T, T, T, T, T}},
        {0, 0, 1, 1, 1, 5, {2}}}},
      // An all-clear frame after a cleared one shows the cleared screen for its delay.
      {"clear frame after a clearing",
       osCropFrames,
       {{0, 0, 4, 4, 2, 5, Fill(16, 0)}, {0, 0, 4, 4, 1, 7, Fill(16, T)}, {0, 0, 1, 1, 1, 5, {2}}}},
      // An all-clear frame that clears what was drawn before it.
      {"clear frame that clears",
       osCropFrames,
       {{1, 1, 2, 2, 1, 5, Fill(4, 1)}, {0, 0, 4, 4, 2, 7, Fill(16, T)}, {3, 3, 1, 1, 1, 5, {2}}}},
      // An emptied frame's delay goes to an opaque frame before it.
      {"delay of a deleted frame",
       osCropFrames,
       {{0, 0, 4, 4, 1, 5, Fill(16, 0)}, {0, 0, 4, 4, 1, 7, Fill(16, T)}, {0, 0, 1, 1, 1, 5, {2}}}},
      // Every frame all clear: the animation keeps a frame and can be saved.
      {"nothing but clear frames",
       osCropFrames | osMergeUnchanged | osTidyUp | osSortColorMaps,
       {{0, 0, 4, 4, 1, 5, Fill(16, T)}, {0, 0, 4, 4, 1, 7, Fill(16, T)}}},
      {"a clear first frame", osCropFrames, {{0, 0, 4, 4, 0, 0, Fill(16, T)}, {0, 0, 4, 4, 1, 5, Fill(16, 1)}}},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_TRUE(KeepsWhatItShows(Built(c.frames), c.steps, &why)) << c.name << ": " << why;
  }
}

// A sprite moving over a fixed background, written as whole frames: optimisation shrinks it
// and shows the same.
TEST(OptimizeCompose, MovingSpriteShrinks) {
  const struct {
    int w, h, sprite, frames, disposal;
  } cases[] = {{64, 48, 8, 8, 1}, {160, 120, 16, 12, 1}, {160, 120, 16, 12, 2}, {320, 240, 24, 16, 0}};
  for (const auto& c : cases) {
    TGIFImage image;
    for (int i = 0; i < 64; ++i) image.GetGlobalColorMap().Add(static_cast<TColor>(i * 0x030405));
    image.GetHeader().SetWidth(static_cast<std::uint16_t>(c.w));
    image.GetHeader().SetHeight(static_cast<std::uint16_t>(c.h));
    for (int f = 0; f < c.frames; ++f) {
      TGIFSubImage* frame = AddFrame(image, c.w, c.h, 0, {});
      const int sx = f * (c.w - c.sprite) / c.frames, sy = (c.h - c.sprite) / 2 + (f % 3) * 2;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const bool sprite = x >= sx && x < sx + c.sprite && y >= sy && y < sy + c.sprite;
          frame->Data()[y * c.w + x] = static_cast<std::uint8_t>(sprite ? 48 + (x - sx + y - sy) % 16 : (x / 4 + y / 3) % 40);
        }
      Control(frame)->SetDelay(8);
      Control(frame)->SetDisposal(static_cast<std::uint8_t>(c.disposal));
    }
    const std::string original = Save(image);
    std::string why, optimised;
    EXPECT_TRUE(KeepsWhatItShows(original, osCropFrames | osMergeUnchanged | osTidyUp | osSortColorMaps, &why, &optimised))
        << why;
    EXPECT_LT(optimised.size(), original.size());
    std::cout << c.w << "x" << c.h << ", " << c.frames << " frames, sprite " << c.sprite << ", disposal " << c.disposal
              << ": " << original.size() << " -> " << optimised.size() << " bytes\n";
  }
}

}  // namespace

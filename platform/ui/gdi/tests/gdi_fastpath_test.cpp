// Block transfers: the row loops must give exactly the pixels of the per-pixel loop, and a
// transfer within one surface must give what the same transfer between two surfaces holding
// the same pixels gives, whatever the overlap.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/gdi_internal.h"

namespace {

constexpr DWORD kRops[] = {SRCCOPY,   PATCOPY,  BLACKNESS, WHITENESS,  DSTINVERT,  SRCINVERT,  SRCAND,
                           SRCPAINT,  PATINVERT, MERGECOPY, SRCERASE,  NOTSRCCOPY, MERGEPAINT, 0x00220326};

// Restores the row loops when a test ends, passed or not.
struct RowLoops {
  explicit RowLoops(bool on) { gdi::UseBlitRowLoops(on); }
  ~RowLoops() { gdi::UseBlitRowLoops(true); }
};

class Rng {
 public:
  explicit Rng(unsigned seed) : g_(seed) {}
  int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g_); }
  bool Chance(int percent) { return In(0, 99) < percent; }
  // Mostly opaque pixels from a small palette (so colour keys match now and then), some
  // with an alpha byte of their own as a DIB section's caller may store.
  std::uint32_t Pixel() {
    static constexpr std::uint32_t kPalette[] = {0xFFFFFFFFu, 0xFF000000u, 0xFF808080u, 0xFFFF0000u, 0xFF00C0FFu};
    std::uint32_t p = Chance(40) ? kPalette[In(0, 4)] : static_cast<std::uint32_t>(g_());
    return Chance(70) ? (p | 0xFF000000u) : p;
  }

 private:
  std::mt19937 g_;
};

// A DC with the pixels it draws on, and whatever it needs freed.
struct Target {
  std::unique_ptr<Surface> owned;  // The pixels of a surface DC.
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  bool mono = false;
  Surface* Pixels() const { return SurfaceOfDC(dc); }
};

// A random drawing target: a surface DC (with an origin and a system clip sometimes), or a
// memory DC holding a colour, monochrome or DIB-section bitmap, filled with random pixels.
Target MakeTarget(Rng& rng) {
  Target t;
  int w = rng.In(1, 48), h = rng.In(1, 40);
  int kind = rng.In(0, 3);
  if (kind == 0) {
    t.owned = std::make_unique<Surface>(w, h);
    Region clip;
    clip.Union(RECT{rng.In(-4, w), rng.In(-4, h), rng.In(0, w + 4), rng.In(0, h + 4)});
    clip.Union(RECT{rng.In(-4, w), rng.In(-4, h), rng.In(0, w + 4), rng.In(0, h + 4)});
    t.dc = CreateSurfaceDC(t.owned.get(), POINT{rng.In(-6, 8), rng.In(-6, 8)}, rng.Chance(50) ? &clip : nullptr);
  } else {
    t.dc = CreateCompatibleDC(nullptr);
    if (kind == 3) {
      BITMAPINFO info{};
      info.bmiHeader.biWidth = w;
      info.bmiHeader.biHeight = rng.Chance(50) ? h : -h;
      info.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      t.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    } else {
      t.mono = kind == 2;
      t.bitmap = CreateBitmap(w, h, 1, t.mono ? 1 : 32, nullptr);
    }
    t.previous = SelectObject(t.dc, t.bitmap);
  }
  Surface& s = *t.Pixels();
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, t.mono ? (rng.Chance(50) ? 0xFFFFFFFFu : 0xFF000000u) : rng.Pixel());
  return t;
}

void Free(Target& t) {
  if (t.previous) SelectObject(t.dc, t.previous);
  DeleteDC(t.dc);
  if (t.bitmap) DeleteObject(t.bitmap);
}

// Random drawing state: a clip of up to three rectangles, origins, a mapping (one-to-one
// mostly; scaled or mirrored now and then), colours and a brush of any kind.
void RandomState(Rng& rng, HDC dc, std::vector<HGDIOBJ>& objects) {
  if (rng.Chance(60)) {
    HRGN clip = CreateRectRgn(rng.In(-5, 30), rng.In(-5, 30), rng.In(0, 50), rng.In(0, 45));
    for (int n = rng.In(0, 2); n > 0; --n) {
      HRGN more = CreateRectRgn(rng.In(-5, 30), rng.In(-5, 30), rng.In(0, 50), rng.In(0, 45));
      CombineRgn(clip, clip, more, rng.Chance(70) ? RGN_OR : RGN_DIFF);
      DeleteObject(more);
    }
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
  }
  SetViewportOrgEx(dc, rng.In(-5, 5), rng.In(-5, 5), nullptr);
  SetWindowOrgEx(dc, rng.In(-5, 5), rng.In(-5, 5), nullptr);
  switch (rng.In(0, 9)) {
    case 0:  // Mirrored horizontally or vertically.
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, 1, 1, nullptr);
      SetViewportExtEx(dc, rng.Chance(50) ? -1 : 1, rng.Chance(50) ? -1 : 1, nullptr);
      break;
    case 1:  // Scaled.
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, rng.In(1, 3), rng.In(1, 3), nullptr);
      SetViewportExtEx(dc, rng.In(1, 3), rng.In(1, 3), nullptr);
      break;
    default: break;
  }
  SetTextColor(dc, RGB(rng.In(0, 255), rng.In(0, 255), rng.In(0, 255)));
  SetBkColor(dc, rng.Chance(30) ? RGB(128, 128, 128) : RGB(rng.In(0, 255), rng.In(0, 255), rng.In(0, 255)));
  SetBkMode(dc, rng.Chance(50) ? OPAQUE : TRANSPARENT);
  SetBrushOrgEx(dc, rng.In(0, 7), rng.In(0, 7), nullptr);
  HBRUSH brush = nullptr;
  switch (rng.In(0, 4)) {
    case 0: brush = CreateSolidBrush(RGB(rng.In(0, 255), rng.In(0, 255), rng.In(0, 255))); break;
    case 1:
      SetDCBrushColor(dc, RGB(rng.In(0, 255), 10, 200));
      SelectObject(dc, GetStockObject(DC_BRUSH));
      return;
    case 2: SelectObject(dc, GetStockObject(NULL_BRUSH)); return;
    case 3: brush = CreateHatchBrush(rng.In(0, 5), RGB(rng.In(0, 255), 40, 90)); break;
    default: {
      const WORD bits[] = {0xAA, 0x55, 0xF0, 0x0F, 0x3C, 0xC3, 0x81, 0x7E};
      HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
      brush = CreatePatternBrush(pattern);
      DeleteObject(pattern);
    }
  }
  objects.push_back(brush);
  SelectObject(dc, brush);
}

std::vector<std::uint32_t> PixelsOf(const Surface& s) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.Height(); ++y) out.insert(out.end(), s.Row(y), s.Row(y) + s.Width());
  return out;
}

struct Outcome {
  BOOL result;
  std::vector<std::uint32_t> dest, source;
  bool operator==(const Outcome&) const = default;
};

// One random transfer built from seed: BitBlt, StretchBlt (same size or not, mirrored by
// negative extents now and then) or PatBlt, between two targets or within one. With strips,
// always a StretchBlt of one source row down the block or one source column across it, the
// shape a gradient strip is widened with.
Outcome RunScene(unsigned seed, bool strips = false) {
  Rng rng(seed);
  std::vector<HGDIOBJ> objects;
  Target dest = MakeTarget(rng);
  Target other;
  HDC src = dest.dc;
  switch (rng.In(0, 3)) {
    case 0: break;  // The same DC.
    case 1:
      if (dest.owned) {  // Another DC on the same surface, with an origin of its own.
        other.dc = CreateSurfaceDC(dest.owned.get(), POINT{rng.In(-6, 8), rng.In(-6, 8)}, nullptr);
        src = other.dc;
      }
      break;
    default:
      other = MakeTarget(rng);
      src = other.dc;
  }
  RandomState(rng, dest.dc, objects);
  if (src != dest.dc) RandomState(rng, src, objects);
  DWORD rop = kRops[rng.In(0, static_cast<int>(std::size(kRops)) - 1)];
  int x = rng.In(-10, 45), y = rng.In(-10, 40), w = rng.In(-6, 45), h = rng.In(-6, 40);
  int sx = rng.In(-10, 45), sy = rng.In(-10, 40);
  BOOL result = 0;
  if (strips) {
    const bool row = rng.Chance(50);
    if (rng.Chance(60)) rop = SRCCOPY;
    result = StretchBlt(dest.dc, x, y, w, h, src, sx, sy, row ? w : 1, row ? 1 : h, rop);
  } else switch (rng.In(0, 5)) {
    case 0:
    case 1:
    case 2: result = BitBlt(dest.dc, x, y, w, h, src, sx, sy, rop); break;
    case 3: result = StretchBlt(dest.dc, x, y, w, h, src, sx, sy, w, h, rop); break;
    case 4: result = StretchBlt(dest.dc, x, y, w, h, src, sx, sy, rng.In(-6, 45), rng.In(-6, 40), rop); break;
    default: result = PatBlt(dest.dc, x, y, w, h, rop);
  }
  Outcome o{result, PixelsOf(*dest.Pixels()), other.dc ? PixelsOf(*other.Pixels()) : std::vector<std::uint32_t>{}};
  if (other.dc) Free(other);
  Free(dest);
  for (HGDIOBJ obj : objects) DeleteObject(obj);
  return o;
}

TEST(BlitRowLoops, GiveThePixelsOfThePerPixelLoop) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    Outcome fast = RunScene(seed);
    Outcome generic;
    {
      RowLoops off(false);
      generic = RunScene(seed);
    }
    ASSERT_EQ(fast.result, generic.result) << "seed " << seed;
    ASSERT_TRUE(fast == generic) << "seed " << seed;
  }
}

TEST(BlitRowLoops, StretchedStripsGiveThePixelsOfThePerPixelLoop) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    Outcome fast = RunScene(seed, true);
    Outcome generic;
    {
      RowLoops off(false);
      generic = RunScene(seed, true);
    }
    ASSERT_EQ(fast.result, generic.result) << "seed " << seed;
    ASSERT_TRUE(fast == generic) << "seed " << seed;
  }
}

// A transfer within one surface against the same transfer from an untouched copy of it, for
// blocks moving in every direction, under a clip of one rectangle or several, near the edges.
TEST(BlitWithinOneSurface, ReadsTheSourceAsItWasBefore) {
  const DWORD rops[] = {SRCCOPY, SRCINVERT, SRCAND, SRCPAINT, MERGEPAINT};
  Rng rng(7);
  Surface start(30, 24);
  for (int y = 0; y < start.Height(); ++y)
    for (int x = 0; x < start.Width(); ++x) start.SetPixel(x, y, rng.Pixel());
  Region holes(RECT{0, 0, 30, 24});
  holes.Subtract(RECT{8, 6, 12, 20});  // Clip rectangles on both sides of a hole.
  holes.Subtract(RECT{20, 2, 22, 10});
  for (const Region& clip : {Region(RECT{1, 2, 29, 23}), holes}) {
    for (bool rowLoops : {true, false}) {
      RowLoops loops(rowLoops);
      for (DWORD rop : rops) {
        for (int dy : {-5, -1, 0, 1, 5}) {
          for (int dx : {-7, -1, 0, 1, 7}) {
            for (bool mirrored : {false, true}) {
              Surface same = start, dest = start, copy = start;
              HDC one = CreateSurfaceDC(&same, POINT{0, 0}, &clip);
              HDC ref = CreateSurfaceDC(&dest, POINT{0, 0}, &clip), from = CreateSurfaceDC(&copy, POINT{0, 0}, nullptr);
              // Blocks reaching past the surface's edges, one-to-one or read backwards.
              int w = mirrored ? -26 : 26;
              StretchBlt(one, 2 + dx, 1 + dy, 26, 22, one, mirrored ? 27 : 2, 1, w, 22, rop);
              StretchBlt(ref, 2 + dx, 1 + dy, 26, 22, from, mirrored ? 27 : 2, 1, w, 22, rop);
              EXPECT_EQ(PixelsOf(same), PixelsOf(dest))
                  << "rop " << std::hex << rop << std::dec << " by " << dx << "," << dy << " mirrored " << mirrored
                  << " row loops " << rowLoops;
              for (HDC dc : {one, ref, from}) DeleteDC(dc);
            }
          }
        }
      }
    }
  }
}

// A surface laid over a DIB section's bits shares its pixels with the bitmap: a copy from
// the memory DC holding the bitmap onto that surface overlaps like a copy within one surface.
TEST(BlitWithinOneSurface, SeesPixelsSharedWithADibSection) {
  for (bool bottomUp : {false, true}) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 20;
    info.bmiHeader.biHeight = bottomUp ? 16 : -16;
    info.bmiHeader.biBitCount = 32;
    void* raw = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* bits = static_cast<std::uint32_t*>(raw);
    for (int i = 0; i < 20 * 16; ++i) bits[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    Surface copy = *SurfaceOfDC(mem), expected = copy;
    HDC from = CreateSurfaceDC(&copy, POINT{0, 0}, nullptr), ref = CreateSurfaceDC(&expected, POINT{0, 0}, nullptr);
    BitBlt(ref, 3, 2, 15, 12, from, 0, 0, SRCCOPY);

    Surface view(bits, 20, 16, 20);  // The same bits, seen top-down as stored.
    if (bottomUp) view = Surface(bits + 15 * 20, 20, 16, -20);
    HDC onView = CreateSurfaceDC(&view, POINT{0, 0}, nullptr);
    BitBlt(onView, 3, 2, 15, 12, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(PixelsOf(*SurfaceOfDC(mem)), PixelsOf(expected)) << "bottom-up " << bottomUp;
    for (HDC dc : {onView, from, ref}) DeleteDC(dc);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
  }
}

}  // namespace

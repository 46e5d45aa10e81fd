// Bitmaps and DIBs, and the block transfers between DCs: BitBlt, StretchBlt, PatBlt,
// MaskBlt, TransparentBlt, AlphaBlend.
//
// DIB scan line layout (SetDIBits/GetDIBits/StretchDIBits): each line holds width pixels
// of biBitCount bits, padded to a multiple of 4 bytes. 1/4/8-bit pixels index the colour
// table that follows the header (most significant bits first within a byte); 24-bit pixels
// are B, G, R bytes; 32-bit pixels are B, G, R, A bytes. A positive biHeight stores the
// bottom line first.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/ui/gdi/gdi_internal.h"

using namespace gdi;

namespace {

bool gRowLoops = true;  // Off only in tests that compare the row loops with the per-pixel loop.

Bitmap* NewBitmap(int width, int height, int bitsPixel) {
  auto b = std::make_unique<Bitmap>();
  b->Pixels = Surface(width, height, kOpaque);
  b->BitsPixel = bitsPixel == 1 ? 1 : 32;
  return static_cast<Bitmap*>(Register(std::move(b)));
}

int DibStride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

int ColorTableSize(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  return h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount;
}

bool SupportedDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

std::uint32_t TableColor(const BITMAPINFO* info, int index) {
  if (index >= ColorTableSize(info->bmiHeader)) return kOpaque;
  const RGBQUAD& q = info->bmiColors[index];
  return kOpaque | (static_cast<std::uint32_t>(q.rgbRed) << 16) | (static_cast<std::uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

// Reads DIB line `line` (as stored) into pixels.
void ReadDibLine(const BITMAPINFO* info, const BYTE* data, std::uint32_t* out, int width) {
  int bits = info->bmiHeader.biBitCount;
  for (int x = 0; x < width; ++x) {
    switch (bits) {
      case 1: out[x] = TableColor(info, (data[x / 8] >> (7 - x % 8)) & 1); break;
      case 4: out[x] = TableColor(info, (data[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); break;
      case 8: out[x] = TableColor(info, data[x]); break;
      case 24: {
        const BYTE* p = data + 3 * x;
        out[x] = kOpaque | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
        break;
      }
      default: std::memcpy(&out[x], data + 4 * x, 4); break;
    }
  }
}

// The colour table index nearest to pixel p.
int NearestIndex(const BITMAPINFO* info, std::uint32_t p) {
  int n = ColorTableSize(info->bmiHeader);
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < n; ++i) {
    std::uint32_t c = TableColor(info, i);
    long dr = static_cast<long>((c >> 16) & 0xFF) - ((p >> 16) & 0xFF);
    long dg = static_cast<long>((c >> 8) & 0xFF) - ((p >> 8) & 0xFF);
    long db = static_cast<long>(c & 0xFF) - (p & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

void WriteDibLine(const BITMAPINFO* info, const std::uint32_t* in, BYTE* data, int width) {
  int bits = info->bmiHeader.biBitCount;
  if (width <= 0) return;
  std::memset(data, 0, static_cast<size_t>(DibStride(width, bits)));
  for (int x = 0; x < width; ++x) {
    std::uint32_t p = in[x];
    switch (bits) {
      case 1: data[x / 8] |= static_cast<BYTE>(NearestIndex(info, p) << (7 - x % 8)); break;
      case 4: data[x / 2] |= static_cast<BYTE>(NearestIndex(info, p) << (x % 2 ? 0 : 4)); break;
      case 8: data[x] = static_cast<BYTE>(NearestIndex(info, p)); break;
      case 24:
        data[3 * x] = static_cast<BYTE>(p);
        data[3 * x + 1] = static_cast<BYTE>(p >> 8);
        data[3 * x + 2] = static_cast<BYTE>(p >> 16);
        break;
      default: std::memcpy(data + 4 * x, &p, 4); break;
    }
  }
}

// For a monochrome bitmap only black and white exist.
std::uint32_t ToMono(std::uint32_t p) {
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  long toBlack = r * r + g * g + b * b;
  long toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
  return toWhite <= toBlack ? 0xFFFFFFFFu : kOpaque;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0) return nullptr;
  Bitmap* b = NewBitmap(width, height, static_cast<int>(bitsPerPixel));
  if (!bits) return b;
  const BYTE* data = static_cast<const BYTE*>(bits);
  int bpp = static_cast<int>(bitsPerPixel);
  int stride = ((width * bpp + 15) / 16) * 2;
  for (int y = 0; y < height; ++y) {
    const BYTE* line = data + static_cast<size_t>(y) * stride;
    std::uint32_t* row = b->Pixels.Row(y);
    for (int x = 0; x < width; ++x) {
      if (bpp == 1) {
        row[x] = (line[x / 8] >> (7 - x % 8) & 1) ? 0xFFFFFFFFu : kOpaque;
      } else if (bpp == 24) {
        const BYTE* p = line + 3 * x;
        row[x] = kOpaque | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
      } else if (bpp == 32) {
        std::memcpy(&row[x], line + 4 * x, 4);
        row[x] |= kOpaque;
      }
    }
  }
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return NewBitmap(1, 1, 1);
  return NewBitmap(width, height, dc->Mono() ? 1 : 32);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, void*, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0)
    return nullptr;
  int w = info->bmiHeader.biWidth;
  bool bottomUp = info->bmiHeader.biHeight > 0;
  int h = std::abs(info->bmiHeader.biHeight);
  auto b = std::make_unique<Bitmap>();
  b->DibSection = true;
  b->BottomUp = bottomUp;
  b->DibBits.assign(static_cast<size_t>(w) * h, 0);
  std::uint32_t* first = bottomUp ? b->DibBits.data() + static_cast<size_t>(h - 1) * w : b->DibBits.data();
  b->Pixels = Surface(first, w, h, bottomUp ? -w : w);
  if (bits) *bits = b->DibBits.data();
  return Register(std::move(b));
}

int SetDIBits(HDC, HBITMAP hbitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  auto* b = As<Bitmap>(hbitmap, OBJ_BITMAP);
  if (!b || !bits || !info || !SupportedDepth(info->bmiHeader.biBitCount)) return 0;
  int w = std::min<int>(info->bmiHeader.biWidth, b->Pixels.Width());
  int h = std::abs(info->bmiHeader.biHeight);
  bool bottomUp = info->bmiHeader.biHeight > 0;
  int stride = DibStride(info->bmiHeader.biWidth, info->bmiHeader.biBitCount);
  std::vector<std::uint32_t> line(static_cast<size_t>(std::max(info->bmiHeader.biWidth, 0)));
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    int stored = static_cast<int>(start + i);  // Scan line number as stored in the DIB.
    if (stored >= h) break;
    int y = bottomUp ? h - 1 - stored : stored;
    if (y < b->Pixels.Height()) {
      ReadDibLine(info, static_cast<const BYTE*>(bits) + static_cast<size_t>(i) * stride, line.data(), info->bmiHeader.biWidth);
      std::uint32_t* row = b->Pixels.Row(y);
      for (int x = 0; x < w; ++x) {
        std::uint32_t p = line[x];
        row[x] = b->IsMono() ? ToMono(p) : (b->DibSection ? p : (p | kOpaque));
      }
    }
    ++copied;
  }
  return copied;
}

int GetDIBits(HDC, HBITMAP hbitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
  auto* b = As<Bitmap>(hbitmap, OBJ_BITMAP);
  if (!b || !info) return 0;
  BITMAPINFOHEADER& hd = info->bmiHeader;
  if (!bits) {
    hd.biWidth = b->Pixels.Width();
    hd.biHeight = b->Pixels.Height();
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(b->IsMono() ? 1 : 32);
    hd.biCompression = BI_RGB;
    hd.biSizeImage = static_cast<DWORD>(DibStride(hd.biWidth, hd.biBitCount) * hd.biHeight);
    return 1;
  }
  if (!SupportedDepth(hd.biBitCount)) return 0;
  if (hd.biBitCount <= 8 && hd.biClrUsed == 0) {
    // Fill in a default table: black and white for 1 bit, a grey ramp otherwise.
    int n = 1 << hd.biBitCount;
    for (int i = 0; i < n; ++i) {
      BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
      info->bmiColors[i] = RGBQUAD{v, v, v, 0};
    }
  }
  int w = hd.biWidth;
  int h = std::abs(hd.biHeight);
  bool bottomUp = hd.biHeight > 0;
  int stride = DibStride(w, hd.biBitCount);
  std::vector<std::uint32_t> line(static_cast<size_t>(std::max(w, 0)), kOpaque);
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    int stored = static_cast<int>(start + i);
    if (stored >= h) break;
    int y = bottomUp ? h - 1 - stored : stored;
    for (int x = 0; x < w; ++x) line[x] = b->Pixels.Pixel(x, y);
    WriteDibLine(info, line.data(), static_cast<BYTE*>(bits) + static_cast<size_t>(i) * stride, w);
    ++copied;
  }
  return copied;
}

BOOL GetBitmapDimensionEx(HBITMAP hbitmap, SIZE* size) {
  auto* b = As<Bitmap>(hbitmap, OBJ_BITMAP);
  if (!b || !size) return 0;
  *size = SIZE{0, 0};  // The dimension is only what SetBitmapDimensionEx stored: never set here.
  return 1;
}

// ---------------------------------------------------------------------------------------
// Block transfers

namespace {

bool NeedsSource(unsigned rop3) { return ((rop3 >> 2) ^ rop3) & 0x33; }
bool NeedsPattern(unsigned rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }

// A device-space block from logical x, y, w, h, mirrored when its mapped width or height
// comes out negative. A negative extent given by the caller runs backwards from the
// origin pixel itself (x + w + 1 .. x), the classic convention for mirrored blits.
struct Span {
  RECT r;
  bool flipX, flipY;
};
Span MapBlock(const DeviceContext& dc, int x, int y, int w, int h) {
  POINT a = dc.ToDevice(x, y), b = dc.ToDevice(x + w, y + h);
  Span s{RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, b.x < a.x, b.y < a.y};
  if (w < 0) OffsetRect(&s.r, 1, 0);
  if (h < 0) OffsetRect(&s.r, 0, 1);
  return s;
}

struct BlitParams {
  DeviceContext* dst = nullptr;
  Span d{};
  DeviceContext* src = nullptr;  // nullptr for pattern-only operations.
  Span s{};
  DWORD rop = SRCCOPY;
  const Bitmap* mask = nullptr;
  POINT maskOrg;
  bool transparent = false;  // TransparentBlt: skip source pixels equal to key.
  std::uint32_t key = 0;
};

BlitParams Params(DeviceContext* dst, Span d, DeviceContext* src, DWORD rop) {
  BlitParams p;
  p.dst = dst;
  p.d = d;
  p.src = src;
  p.rop = rop;
  return p;
}

// Whether the pixels of a and b share memory: the same surface, or two views of the same
// bits (a surface laid over a DIB section's pixels).
bool SharePixels(const Surface& a, const Surface& b) {
  if (a.IsEmpty() || b.IsEmpty()) return false;
  auto span = [](const Surface& s) {
    auto first = reinterpret_cast<std::uintptr_t>(s.Row(0));
    auto last = reinterpret_cast<std::uintptr_t>(s.Row(s.Height() - 1));
    return std::pair{std::min(first, last), std::max(first, last) + sizeof(std::uint32_t) * s.Width()};
  };
  auto [aLo, aHi] = span(a);
  auto [bLo, bHi] = span(b);
  return aLo < bHi && bLo < aHi;
}

// The source pixels a transfer reads. When the source shares the destination's pixels, the
// block it reads is copied first, so every destination pixel sees the source as it was
// before the transfer began whatever the overlap; only that block is copied, not the surface.
class SourcePixels {
 public:
  // Reads from surface in; when in shares pixels with the destination out, keeps a copy of
  // in's pixels inside block (surface coordinates, clipped to in's bounds).
  SourcePixels(const Surface* in, const Surface* out, RECT block)
      : in_(in), width_(in ? in->Width() : 0), height_(in ? in->Height() : 0) {
    if (!in || !out || !SharePixels(*in, *out)) return;
    RECT bounds = in->Bounds();
    if (!IntersectRect(&block, &block, &bounds)) block = RECT{};
    copy_ = Surface(block.right - block.left, block.bottom - block.top);
    copy_.CopyFrom(*in, block.left, block.top, 0, 0, copy_.Width(), copy_.Height());
    org_ = POINT{block.left, block.top};
    in_ = &copy_;
  }
  SourcePixels(const SourcePixels&) = delete;
  SourcePixels& operator=(const SourcePixels&) = delete;

  // The source surface's size: pixels outside it are never read.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixels of row y from column x on. REQUIRES: (x, y) inside the block being read.
  const std::uint32_t* At(int x, int y) const { return in_->Row(y - org_.y) + (x - org_.x); }

 private:
  const Surface* in_;   // Where the pixels are read: the source surface or copy_.
  int width_, height_;  // The source surface's size.
  Surface copy_;        // The block read, when the source shares the destination's pixels.
  POINT org_{0, 0};     // Where copy_'s first pixel sits on the source surface.
};

// The raster operations with a row loop of their own.
enum class RowOp { Fill, Copy, Invert, Xor, And, Or, PatXor };

std::optional<RowOp> RowOpOf(unsigned code) {
  switch (code) {
    case 0x00: case 0xFF: case 0xF0: return RowOp::Fill;  // BLACKNESS, WHITENESS, PATCOPY
    case 0xCC: return RowOp::Copy;                         // SRCCOPY
    case 0x55: return RowOp::Invert;                       // DSTINVERT
    case 0x66: return RowOp::Xor;                          // SRCINVERT
    case 0x88: return RowOp::And;                          // SRCAND
    case 0xEE: return RowOp::Or;                           // SRCPAINT
    case 0x5A: return RowOp::PatXor;                       // PATINVERT
    default: return std::nullopt;
  }
}

// Applies op to n pixels of row d (source row s, pattern pixel pat). Each pixel gets what
// Rop3 gives it: the colour bits combined, the alpha byte opaque. Blocks of eight go first
// so the compiler turns them into vector code. REQUIRES: s and d do not overlap.
template <RowOp op>
void RunRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n, std::uint32_t pat) {
  auto one = [pat](std::uint32_t sp, std::uint32_t dp) -> std::uint32_t {
    switch (op) {
      case RowOp::Fill: return pat;
      case RowOp::Copy: return sp | kOpaque;
      case RowOp::Invert: return (dp ^ kRgb) | kOpaque;
      case RowOp::Xor: return (sp ^ dp) | kOpaque;
      case RowOp::And: return (sp & dp) | kOpaque;
      case RowOp::Or: return sp | dp | kOpaque;
      case RowOp::PatXor: return (pat ^ dp) | kOpaque;
    }
    return dp;
  };
  constexpr bool kReadsSource = op == RowOp::Copy || op == RowOp::Xor || op == RowOp::And || op == RowOp::Or;
  int x = 0;
  for (; x + 8 <= n; x += 8)
    for (int k = 0; k < 8; ++k) d[x + k] = one(kReadsSource ? s[x + k] : 0, d[x + k]);
  for (; x < n; ++x) d[x] = one(kReadsSource ? s[x] : 0, d[x]);
}

void RunRow(RowOp op, std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t pat) {
  switch (op) {
    case RowOp::Fill: RunRow<RowOp::Fill>(d, s, n, pat); break;
    case RowOp::Copy: RunRow<RowOp::Copy>(d, s, n, pat); break;
    case RowOp::Invert: RunRow<RowOp::Invert>(d, s, n, pat); break;
    case RowOp::Xor: RunRow<RowOp::Xor>(d, s, n, pat); break;
    case RowOp::And: RunRow<RowOp::And>(d, s, n, pat); break;
    case RowOp::Or: RunRow<RowOp::Or>(d, s, n, pat); break;
    case RowOp::PatXor: RunRow<RowOp::PatXor>(d, s, n, pat); break;
  }
}

// Sets the alpha byte of n pixels opaque.
void MakeOpaque(std::uint32_t* d, int n) {
  int x = 0;
  for (; x + 8 <= n; x += 8)
    for (int k = 0; k < 8; ++k) d[x + k] |= kOpaque;
  for (; x < n; ++x) d[x] |= kOpaque;
}

// A copy within surface s whose destination, reach, lies inside one rectangle of the clip
// moves the pixels in place: destination (x, y) takes source (x + ox, y + oy), rows taken in
// the order that reads every source row before it is overwritten. Returns false, having
// changed nothing, when the clip cuts the destination into several pieces.
bool MoveInPlace(Surface& s, const Region& clip, const RECT& reach, int ox, int oy) {
  RECT only{};
  int pieces = 0;
  for (const RECT& c : clip.Rects()) {
    if (c.top >= reach.bottom) break;
    RECT i;
    if (IntersectRect(&i, &c, &reach) && ++pieces == 1) only = i;
  }
  if (pieces != 1) return false;
  int n = only.right - only.left;
  auto move = [&](int y) {
    std::uint32_t* d = s.Row(y) + only.left;
    const std::uint32_t* from = s.Row(y + oy) + only.left + ox;
    if (oy != 0) {
      RunRow<RowOp::Copy>(d, from, n, 0);  // Different rows never overlap.
    } else {
      std::memmove(d, from, sizeof(std::uint32_t) * n);
      MakeOpaque(d, n);
    }
  };
  if (oy < 0) {
    for (int y = only.bottom - 1; y >= only.top; --y) move(y);
  } else {
    for (int y = only.top; y < only.bottom; ++y) move(y);
  }
  return true;
}

// What a transfer needs to know besides its parameters.
struct TransferSetup {
  Surface* out;
  RECT target;             // The destination block on the surface.
  const Surface* in;       // The source surface, or nullptr when not read.
  POINT srcOrg;            // The source DC's origin on its surface.
  bool needSrc, needPat;
  bool srcMono, dstMono;
  std::uint32_t bkPix;     // The destination's background pixel (pattern of a null brush).
  const BrushSampler& brush;
};

// Runs the transfer row by row when each destination pixel reads the source pixel at a fixed
// offset (no stretch, no mirroring, no colour conversion), the pattern is one colour and the
// raster operation has a row loop. Returns false, having changed nothing, otherwise.
bool RowTransfer(const BlitParams& p, DeviceContext& dc, const TransferSetup& t) {
  if (!gRowLoops || p.mask || p.transparent) return false;
  unsigned code = (p.rop >> 16) & 0xFF;
  std::optional<RowOp> op = RowOpOf(code);
  if (!op) return false;
  int dw = p.d.r.right - p.d.r.left, dh = p.d.r.bottom - p.d.r.top;
  int sw = p.s.r.right - p.s.r.left, sh = p.s.r.bottom - p.s.r.top;
  if (t.needSrc && (t.srcMono != t.dstMono || sw != dw || sh != dh || p.d.flipX != p.s.flipX ||
                    p.d.flipY != p.s.flipY))
    return false;
  std::uint32_t pat = 0;
  if (t.needPat) {
    if (t.brush.IsSolid()) pat = t.brush.SolidPixel();
    else if (t.brush.IsNull()) pat = t.bkPix;
    else return false;
  }
  if (*op == RowOp::Fill) pat = Rop3(code, pat, 0, 0);

  // Where the destination may change: the block, inside the clip and, when the source is
  // read, over pixels of the source surface (destination (x, y) reads source (x + ox, y + oy)).
  RECT area = t.target;
  int ox = 0, oy = 0;
  if (t.needSrc) {
    ox = p.s.r.left + t.srcOrg.x - t.target.left;
    oy = p.s.r.top + t.srcOrg.y - t.target.top;
    RECT readable{-ox, -oy, t.in->Width() - ox, t.in->Height() - oy};
    if (!IntersectRect(&area, &area, &readable)) return true;
  }
  const Region& clip = dc.DrawClip();
  RECT reach = clip.Bounds();
  if (!IntersectRect(&reach, &reach, &area)) return true;
  if (*op == RowOp::Copy && t.in == t.out && MoveInPlace(*t.out, clip, reach, ox, oy)) return true;
  SourcePixels src(t.needSrc ? t.in : nullptr, t.out,
                   RECT{reach.left + ox, reach.top + oy, reach.right + ox, reach.bottom + oy});
  for (const RECT& c : clip.Rects()) {
    if (c.top >= reach.bottom) break;
    RECT i;
    if (!IntersectRect(&i, &c, &reach)) continue;
    for (int y = i.top; y < i.bottom; ++y) {
      const std::uint32_t* s = t.needSrc ? src.At(i.left + ox, y + oy) : nullptr;
      RunRow(*op, t.out->Row(y) + i.left, s, i.right - i.left, pat);
    }
  }
  return true;
}

// A copy that stretches one source row down the whole block, or one source column across it
// (a gradient strip widened to its rectangle): each destination row is then one row copy or
// one fill, which is what the general loop gives pixel for pixel (every destination row or
// column maps to source row or column 0). Returns false, having changed nothing, otherwise.
bool ReplicateTransfer(const BlitParams& p, DeviceContext& dc, const TransferSetup& t) {
  if (!gRowLoops || p.mask || p.transparent || ((p.rop >> 16) & 0xFF) != 0xCC) return false;
  if (!t.needSrc || t.srcMono || t.dstMono || p.d.flipX || p.d.flipY || p.s.flipX || p.s.flipY) return false;
  const int dw = p.d.r.right - p.d.r.left, dh = p.d.r.bottom - p.d.r.top;
  const int sw = p.s.r.right - p.s.r.left, sh = p.s.r.bottom - p.s.r.top;
  const bool rowDown = sh == 1 && sw == dw, columnAcross = sw == 1 && sh == dh;
  if ((!rowDown && !columnAcross) || SharePixels(*t.in, *t.out)) return false;
  const Surface& in = *t.in;
  const RECT& target = t.target;
  // Destination (x, y) reads source (x + ox, y + oy) along the axis that is not stretched.
  const int ox = p.s.r.left + t.srcOrg.x - target.left, oy = p.s.r.top + t.srcOrg.y - target.top;
  const int sx = p.s.r.left + t.srcOrg.x, sy = p.s.r.top + t.srcOrg.y;
  for (const RECT& c : dc.DrawClip().Rects()) {
    if (c.top >= target.bottom) break;
    RECT i;
    if (!IntersectRect(&i, &c, &target)) continue;
    for (int y = i.top; y < i.bottom; ++y) {
      std::uint32_t* row = t.out->Row(y);
      if (rowDown) {
        if (sy < 0 || sy >= in.Height()) break;
        const int lo = std::max<int>(i.left, -ox), hi = std::min<int>(i.right, in.Width() - ox);
        if (lo < hi) RunRow<RowOp::Copy>(row + lo, in.Row(sy) + lo + ox, hi - lo, 0);
      } else {
        if (y + oy < 0 || y + oy >= in.Height() || sx < 0 || sx >= in.Width()) continue;
        RunRow<RowOp::Fill>(row + i.left, nullptr, i.right - i.left, in.Row(y + oy)[sx] | kOpaque);
      }
    }
  }
  return true;
}

BOOL Transfer(const BlitParams& p) {
  DeviceContext& dc = *p.dst;
  Surface* out = dc.Surf();
  if (!out) return 0;
  unsigned fore = (p.rop >> 16) & 0xFF;
  unsigned back = p.mask ? (p.rop >> 24) & 0xFF : fore;
  bool needSrc = NeedsSource(fore) || NeedsSource(back) || p.transparent;
  bool needPat = NeedsPattern(fore) || NeedsPattern(back);
  if (needSrc && (!p.src || !p.src->Surf())) return 0;
  int dw = p.d.r.right - p.d.r.left, dh = p.d.r.bottom - p.d.r.top;
  if (dw <= 0 || dh <= 0) return 1;
  int sw = p.s.r.right - p.s.r.left, sh = p.s.r.bottom - p.s.r.top;
  if (needSrc && (sw <= 0 || sh <= 0)) return 1;

  const Surface* in = needSrc ? p.src->Surf() : nullptr;
  POINT srcOrg = needSrc ? p.src->origin : POINT{};
  bool srcMono = needSrc && p.src->Mono();
  bool dstMono = dc.Mono();
  std::uint32_t srcBk = needSrc ? PixelFor(*p.src, p.src->state.BkColor) & kRgb : 0;
  std::uint32_t textPix = PixelFor(dc, dc.state.TextColor), bkPix = PixelFor(dc, dc.state.BkColor);
  BrushSampler brush(dc, CurrentBrush(dc));
  bool flipX = p.d.flipX != p.s.flipX, flipY = p.d.flipY != p.s.flipY;

  RECT target = p.d.r;
  OffsetRect(&target, dc.origin.x, dc.origin.y);
  const TransferSetup setup{out, target, in, srcOrg, needSrc, needPat, srcMono, dstMono, bkPix, brush};
  if (RowTransfer(p, dc, setup) || ReplicateTransfer(p, dc, setup)) return 1;

  RECT block = p.s.r;
  OffsetRect(&block, srcOrg.x, srcOrg.y);
  SourcePixels src(in, out, block);
  const Region& clip = dc.DrawClip();
  for (const RECT& c : clip.Rects()) {
    RECT i;
    if (!IntersectRect(&i, &c, &target)) continue;
    for (int y = i.top; y < i.bottom; ++y) {
      int ry = y - target.top;  // Row within the destination block.
      int sy = 0;
      if (needSrc) {
        int k = static_cast<int>((static_cast<long long>(ry) * sh) / dh);
        sy = p.s.r.top + (flipY ? sh - 1 - k : k) + srcOrg.y;
        if (sy < 0 || sy >= src.Height()) continue;
      }
      std::uint32_t* row = out->Row(y);
      for (int x = i.left; x < i.right; ++x) {
        int rx = x - target.left;
        std::uint32_t s = 0;
        if (needSrc) {
          int k = static_cast<int>((static_cast<long long>(rx) * sw) / dw);
          int sx = p.s.r.left + (flipX ? sw - 1 - k : k) + srcOrg.x;
          if (sx < 0 || sx >= src.Width()) continue;
          s = *src.At(sx, sy);
          if (p.transparent && (s & kRgb) == p.key) continue;
          if (srcMono && !dstMono) s = (s & kRgb) ? bkPix : textPix;
          else if (!srcMono && dstMono) s = ((s & kRgb) == srcBk) ? 0xFFFFFFFFu : kOpaque;
        }
        unsigned code = fore;
        if (p.mask) {
          int mx = p.maskOrg.x + rx, my = p.maskOrg.y + ry;
          bool bit = mx >= 0 && my >= 0 && mx < p.mask->Pixels.Width() && my < p.mask->Pixels.Height() &&
                     (p.mask->Pixels.Pixel(mx, my) & kRgb) != 0;
          code = bit ? fore : back;
        }
        std::uint32_t pat = 0;
        if (needPat && !brush.At(x, y, pat)) pat = bkPix;
        row[x] = Rop3(code, pat, s, row[x]);
      }
    }
  }
  return 1;
}

}  // namespace

namespace gdi {
void UseBlitRowLoops(bool on) { gRowLoops = on; }
}  // namespace gdi

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  DeviceContext* d = LookupDC(dest);
  if (!d) return 0;
  DeviceContext* s = LookupDC(src);
  BlitParams p = Params(d, MapBlock(*d, x, y, width, height), s, rop);
  if (s) {
    // The source block has the destination's device size, starting at the mapped source point.
    POINT o = s->ToDevice(xSrc, ySrc);
    int w = p.d.r.right - p.d.r.left, h = p.d.r.bottom - p.d.r.top;
    p.s = Span{RECT{o.x, o.y, o.x + w, o.y + h}, false, false};
  }
  return Transfer(p);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
  DeviceContext* d = LookupDC(dest);
  DeviceContext* s = LookupDC(src);
  if (!d) return 0;
  BlitParams p = Params(d, MapBlock(*d, x, y, width, height), s, rop);
  if (s) p.s = MapBlock(*s, xSrc, ySrc, srcWidth, srcHeight);
  return Transfer(p);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  DeviceContext* d = LookupDC(hdc);
  if (!d || NeedsSource((rop >> 16) & 0xFF)) return 0;
  BlitParams p = Params(d, MapBlock(*d, x, y, width, height), nullptr, rop);
  return Transfer(p);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask,
             int xMask, int yMask, DWORD rop) {
  if (!mask) return BitBlt(dest, x, y, width, height, src, xSrc, ySrc, rop & 0x00FFFFFF);
  DeviceContext* d = LookupDC(dest);
  auto* m = As<Bitmap>(mask, OBJ_BITMAP);
  if (!d || !m || !m->IsMono()) return 0;
  DeviceContext* s = LookupDC(src);
  BlitParams p = Params(d, MapBlock(*d, x, y, width, height), s, rop);
  if (s) {
    POINT o = s->ToDevice(xSrc, ySrc);
    p.s = Span{RECT{o.x, o.y, o.x + (p.d.r.right - p.d.r.left), o.y + (p.d.r.bottom - p.d.r.top)}, false, false};
  }
  p.mask = m;
  p.maskOrg = POINT{xMask, yMask};
  return Transfer(p);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent) {
  DeviceContext* d = LookupDC(dest);
  DeviceContext* s = LookupDC(src);
  if (!d || !s) return 0;
  BlitParams p = Params(d, MapBlock(*d, x, y, width, height), s, SRCCOPY);
  p.s = MapBlock(*s, xSrc, ySrc, srcWidth, srcHeight);
  p.transparent = true;
  p.key = Surface::FromColorRef(transparent & 0xFFFFFF) & kRgb;
  return Transfer(p);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
  DeviceContext* d = LookupDC(dest);
  DeviceContext* s = LookupDC(src);
  if (!d || !s || !d->Surf() || !s->Surf() || blend.BlendOp != AC_SRC_OVER) return 0;
  if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return 0;
  Span ds = MapBlock(*d, x, y, width, height), ss = MapBlock(*s, xSrc, ySrc, srcWidth, srcHeight);
  int dw = ds.r.right - ds.r.left, dh = ds.r.bottom - ds.r.top;
  int sw = ss.r.right - ss.r.left, sh = ss.r.bottom - ss.r.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 1;
  Surface* out = d->Surf();
  RECT block = ss.r;
  OffsetRect(&block, s->origin.x, s->origin.y);
  SourcePixels in(s->Surf(), out, block);
  const unsigned k = blend.SourceConstantAlpha;
  const bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
  RECT target = ds.r;
  OffsetRect(&target, d->origin.x, d->origin.y);
  for (const RECT& c : d->DrawClip().Rects()) {
    RECT i;
    if (!IntersectRect(&i, &c, &target)) continue;
    for (int yy = i.top; yy < i.bottom; ++yy) {
      int sy = ss.r.top + static_cast<int>((static_cast<long long>(yy - target.top) * sh) / dh) + s->origin.y;
      if (sy < 0 || sy >= in.Height()) continue;
      std::uint32_t* row = out->Row(yy);
      for (int xx = i.left; xx < i.right; ++xx) {
        int sx = ss.r.left + static_cast<int>((static_cast<long long>(xx - target.left) * sw) / dw) + s->origin.x;
        if (sx < 0 || sx >= in.Width()) continue;
        std::uint32_t sp = *in.At(sx, sy), dp = row[xx];
        // Channels of the source scaled by the constant alpha, rounded; the destination keeps
        // what the (scaled) source alpha leaves uncovered.
        unsigned sa = perPixel ? (sp >> 24) * k / 255 : k;
        std::uint32_t result = kOpaque;
        for (int shift = 0; shift < 24; shift += 8) {
          unsigned sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
          unsigned v = perPixel ? (sc * k + 127) / 255 + (dc * (255 - sa) + 127) / 255
                                : (sc * k + dc * (255 - k) + 127) / 255;
          result |= std::min(v, 255u) << shift;
        }
        row[xx] = result;
      }
    }
  }
  return 1;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!info || !bits) return 0;
  int w = info->bmiHeader.biWidth, h = std::abs(info->bmiHeader.biHeight);
  HBITMAP tmp = CreateBitmap(w, h, 1, 32, nullptr);
  if (!tmp) return 0;
  SetDIBits(hdc, tmp, 0, static_cast<UINT>(h), bits, info, usage);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, tmp);
  // DIB source coordinates count from the bottom line for bottom-up DIBs.
  int sy = info->bmiHeader.biHeight > 0 ? h - ySrc - srcHeight : ySrc;
  BOOL ok = StretchBlt(hdc, xDest, yDest, destWidth, destHeight, mem, xSrc, sy, srcWidth, srcHeight, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(tmp);
  return ok ? srcHeight : 0;
}

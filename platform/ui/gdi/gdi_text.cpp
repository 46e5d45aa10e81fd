// Text: output at a point (TextOut, ExtTextOut), measuring, metrics, and the formatted
// output of DrawText/DrawTextEx (lines, word breaks, tabs, prefixes, ellipses, alignment).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/gdi/reading_order.h"
#include "platform/ui/gdi/gdi_internal.h"

using namespace gdi;

namespace {


// Narrow text as wide units plus, for each unit, the byte where its character starts.
// GBK characters (one or two bytes) always convert to one UTF-16 unit.
struct Widened {
  std::u16string text;
  std::vector<int> byteOf;  // byteOf[i]: first byte of unit i; byteOf[size] = byte count.
};

Widened Widen(const char* s, int count) {
  Widened w;
  if (!s) return w;
  size_t n = count < 0 ? std::strlen(s) : static_cast<size_t>(count);
  std::string_view v(s, n);
  // A caption is usually measured and then drawn, and a window repaints the same captions:
  // the last text converted is kept (per thread).
  thread_local std::string lastText;
  thread_local Widened lastWidened;
  if (v == lastText) return lastWidened;
  for (size_t i = 0; i < n;) {
    if (static_cast<unsigned char>(v[i]) < 0x80) {  // ASCII stands for itself in the code page
      w.text.push_back(static_cast<char16_t>(v[i]));
      w.byteOf.push_back(static_cast<int>(i));
      ++i;
      continue;
    }
    size_t len = CharSizeAt(v, i);
    std::u16string u = AnsiToWide(v.substr(i, len));
    for (char16_t c : u) {
      w.text.push_back(c);
      w.byteOf.push_back(static_cast<int>(i));
    }
    i += len;
  }
  w.byteOf.push_back(static_cast<int>(n));
  lastText.assign(v);
  lastWidened = w;
  return w;
}

std::u16string_view WideView(const char16_t* s, int count) {
  if (!s) return {};
  if (count >= 0) return std::u16string_view(s, static_cast<size_t>(count));
  return std::u16string_view(s);
}

const FontFace& FaceOf(const DeviceContext& dc) { return CurrentFont(dc)->Realized(); }

int Advance(const DeviceContext& dc, const FontFace& face, char16_t c) {
  int a = face.Advance(c);
  return a ? a + dc.state.CharExtra : 0;
}

int Extent(const DeviceContext& dc, const FontFace& face, std::u16string_view t) {
  int w = 0;
  for (char16_t c : t) w += Advance(dc, face, c);
  return w;
}

// Logical sizes from device sizes (text measures are in logical units).
int LogicalWidth(const DeviceContext& dc, int w) {
  if (dc.Identity()) return w;
  return std::abs(static_cast<int>(std::lround(static_cast<double>(w) * dc.state.WindowExt.cx / dc.state.ViewportExt.cx)));
}
int LogicalHeight(const DeviceContext& dc, int h) {
  if (dc.Identity()) return h;
  return std::abs(static_cast<int>(std::lround(static_cast<double>(h) * dc.state.WindowExt.cy / dc.state.ViewportExt.cy)));
}

void FillSolid(DeviceContext& dc, RECT deviceRect, COLORREF c, const RECT* clipDevice) {
  if (clipDevice && !IntersectRect(&deviceRect, &deviceRect, clipDevice)) return;
  Brush b;
  b.Color = c & 0xFFFFFF;
  FillDeviceRect(dc, deviceRect, &b, R2_COPYPEN);
}

// The clip for glyphs in surface coordinates: the DC's, narrowed to a device rectangle.
Region GlyphClip(DeviceContext& dc, const RECT* clipDevice) {
  Region c = dc.DrawClip();
  if (clipDevice) {
    RECT r = *clipDevice;
    OffsetRect(&r, dc.origin.x, dc.origin.y);
    c.Intersect(r);
  }
  return c;
}

// Draws a run with its cell's top-left at device (x, y).
void DrawRun(DeviceContext& dc, const FontFace& face, int x, int y, std::u16string_view text, const int* advances,
             const Region& clip) {
  Surface* s = dc.Surf();
  if (!s || text.empty()) return;
  COLORREF color = Surface::ToColorRef(PixelFor(dc, dc.state.TextColor)) & 0xFFFFFF;
  face.Draw(*s, x + dc.origin.x, y + dc.origin.y, text, advances, color, clip);
  if (dc.Mono()) {
    // Smoothed glyph edges become black or white again: a monochrome bitmap has no greys.
    for (const RECT& r : clip.Rects())
      for (int row = r.top; row < r.bottom; ++row) {
        std::uint32_t* p = s->Row(row);
        for (int col = r.left; col < r.right; ++col) p[col] = PixelFor(dc, Surface::ToColorRef(p[col]));
      }
  }
}

BOOL ExtTextOutWide(HDC hdc, int x, int y, UINT options, const RECT* rect, std::u16string_view text,
                    const int* dx) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  const FontFace& face = FaceOf(*dc);
  const FontMetrics& m = face.Metrics();
  std::vector<int> adv(text.size());
  int width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    adv[i] = dx ? dc->ToDeviceWidth(dx[i]) : Advance(*dc, face, text[i]);
    width += adv[i];
  }
  bool updateCp = dc->state.TextAlign & TA_UPDATECP;
  POINT ref = updateCp ? dc->state.Position : POINT{x, y};
  POINT p = dc->ToDevice(ref.x, ref.y);
  UINT h = dc->state.TextAlign & TA_CENTER;
  UINT v = dc->state.TextAlign & TA_BASELINE;
  // Offsets of the cell's top-left from the reference point, before any rotation.
  int ox = h == TA_RIGHT ? -width : (h == TA_CENTER ? -width / 2 : 0);
  int oy = v == TA_BOTTOM ? -m.Height : (v == TA_BASELINE ? -m.Ascent : 0);
  int escapement = CurrentFont(*dc)->Log.lfEscapement;
  int left = p.x + ox, top = p.y + oy;
  if (escapement != 0) {
    double a = escapement * 3.14159265358979323846 / 1800.0;
    left = p.x + static_cast<int>(std::lround(ox * std::cos(a) + oy * std::sin(a)));
    top = p.y + static_cast<int>(std::lround(-ox * std::sin(a) + oy * std::cos(a)));
  }
  RECT clipRect{};
  bool hasRect = rect != nullptr;
  if (hasRect) clipRect = dc->ToDeviceRect(*rect);
  if ((options & ETO_OPAQUE) && hasRect) FillSolid(*dc, clipRect, dc->state.BkColor, nullptr);
  else if (dc->state.BkMode == OPAQUE && escapement == 0 && !text.empty())
    FillSolid(*dc, RECT{left, top, left + width, top + m.Height}, dc->state.BkColor,
              (options & ETO_CLIPPED) && hasRect ? &clipRect : nullptr);
  Region clip = GlyphClip(*dc, (options & ETO_CLIPPED) && hasRect ? &clipRect : nullptr);
  DrawRun(*dc, face, left, top, text, adv.data(), clip);
  if (updateCp) {
    int logical = LogicalWidth(*dc, width);
    if (h == TA_LEFT) dc->state.Position.x += logical;
    else if (h == TA_RIGHT) dc->state.Position.x -= logical;
  }
  return 1;
}

}  // namespace

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                const int* dx) {
  return ExtTextOutWide(dc, x, y, options, rect, WideView(text, static_cast<int>(count)), dx);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx) {
  Widened w = Widen(text, static_cast<int>(count));
  std::vector<int> adv;
  if (dx) {
    // A double-byte character advances by the sum of its bytes' entries.
    for (size_t i = 0; i < w.text.size(); ++i) {
      int sum = 0;
      for (int b = w.byteOf[i]; b < w.byteOf[i + 1]; ++b) sum += dx[b];
      adv.push_back(sum);
    }
  }
  return ExtTextOutWide(dc, x, y, options, rect, w.text, dx ? adv.data() : nullptr);
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
  if (count < 0) return 0;
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int count) {
  if (count < 0) return 0;
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

namespace {

// Extents after each unit (device pixels) of t.
std::vector<int> Cumulative(const DeviceContext& dc, const FontFace& face, std::u16string_view t) {
  std::vector<int> out(t.size());
  int w = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    w += Advance(dc, face, t[i]);
    out[i] = w;
  }
  return out;
}

}  // namespace

BOOL GetTextExtentPoint32(HDC hdc, const char16_t* text, int count, SIZE* size) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !size || count < 0 || (!text && count > 0)) return 0;
  const FontFace& face = FaceOf(*dc);
  size->cx = LogicalWidth(*dc, Extent(*dc, face, WideView(text, count)));
  size->cy = LogicalHeight(*dc, face.Metrics().Height);
  return 1;
}

BOOL GetTextExtentPoint32(HDC hdc, const char* text, int count, SIZE* size) {
  if (count < 0 || (!text && count > 0)) return 0;
  Widened w = Widen(text, count);
  return GetTextExtentPoint32(hdc, w.text.c_str(), static_cast<int>(w.text.size()), size);
}

BOOL GetTextExtentExPoint(HDC hdc, const char16_t* text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || count < 0 || (!text && count > 0)) return 0;
  const FontFace& face = FaceOf(*dc);
  std::vector<int> cum = Cumulative(*dc, face, WideView(text, count));
  if (fit) {
    int n = 0;
    while (n < count && LogicalWidth(*dc, cum[n]) <= maxExtent) ++n;
    *fit = n;
  }
  if (dx)
    for (int i = 0; i < count; ++i) dx[i] = LogicalWidth(*dc, cum[i]);
  if (size) {
    size->cx = count ? LogicalWidth(*dc, cum.back()) : 0;
    size->cy = LogicalHeight(*dc, face.Metrics().Height);
  }
  return 1;
}

namespace {

// GetTextExtentExPoint of ASCII text on an unscaled DC: every byte is a character of its own,
// measured from a table of the font's 128 advances. An edit measures its whole line this
// way, which can be millions of characters. False (nothing written) when text holds another
// byte or the DC scales.
bool AsciiExtentExPoint(HDC hdc, const char* text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !dc->Identity()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (std::any_of(bytes, bytes + count, [](unsigned char b) { return b >= 0x80; })) return false;
  const FontFace& face = FaceOf(*dc);
  int advance[128];
  for (int c = 0; c < 128; ++c) advance[c] = Advance(*dc, face, static_cast<char16_t>(c));
  int w = 0, fitted = 0;
  for (int i = 0; i < count; ++i) {
    w += advance[bytes[i]];
    if (dx) dx[i] = w;
    if (w <= maxExtent && fitted == i) fitted = i + 1;
  }
  if (fit) *fit = fitted;
  if (size) {
    size->cx = w;
    size->cy = face.Metrics().Height;
  }
  return true;
}

}  // namespace

BOOL GetTextExtentExPoint(HDC hdc, const char* text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  if (count < 0 || (!text && count > 0)) return 0;
  if (AsciiExtentExPoint(hdc, text, count, maxExtent, fit, dx, size)) return 1;
  Widened w = Widen(text, count);
  int units = static_cast<int>(w.text.size());
  std::vector<int> wdx(w.text.size());
  int wfit = 0;
  if (!GetTextExtentExPoint(hdc, w.text.c_str(), units, maxExtent, &wfit, wdx.data(), size)) return 0;
  // Back to bytes: a double-byte character counts as two and both its entries hold the
  // extent after it.
  if (fit) *fit = w.byteOf[wfit];
  if (dx)
    for (int i = 0; i < units; ++i)
      for (int b = w.byteOf[i]; b < w.byteOf[i + 1]; ++b) dx[b] = wdx[i];
  return 1;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !tm) return 0;
  const Font* font = CurrentFont(*dc);
  const FontMetrics& m = font->Realized().Metrics();
  *tm = TEXTMETRIC{};
  tm->tmHeight = m.Height;
  tm->tmAscent = m.Ascent;
  tm->tmDescent = m.Descent;
  tm->tmInternalLeading = m.InternalLeading;
  tm->tmExternalLeading = m.ExternalLeading;
  tm->tmAveCharWidth = m.AveCharWidth;
  tm->tmMaxCharWidth = m.MaxCharWidth;
  tm->tmWeight = m.Weight;
  tm->tmItalic = m.Italic;
  tm->tmUnderlined = m.Underline;
  tm->tmStruckOut = m.StrikeOut;
  // The classic "fixed pitch" bit is set for variable-pitch fonts.
  tm->tmPitchAndFamily = static_cast<BYTE>((m.FixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                           (font->Log.lfPitchAndFamily & 0xF0));
  BYTE cs = font->Log.lfCharSet;
  tm->tmCharSet = cs == DEFAULT_CHARSET ? GB2312_CHARSET : cs;
  return 1;
}

UINT GetOutlineTextMetrics(HDC hdc, UINT size, OUTLINETEXTMETRIC* buffer) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  if (!buffer) return sizeof(OUTLINETEXTMETRIC);
  if (size < sizeof(OUTLINETEXTMETRIC)) return 0;
  OUTLINETEXTMETRIC o;
  o.otmSize = sizeof(OUTLINETEXTMETRIC);
  GetTextMetrics(hdc, &o.otmTextMetrics);
  const FontMetrics& m = CurrentFont(*dc)->Realized().Metrics();
  o.otmsCharSlopeRise = m.SlopeRise;
  o.otmsCharSlopeRun = m.SlopeRun;
  o.otmItalicAngle = m.SlopeRun == 0 ? 0
                                     : -static_cast<int>(std::lround(std::atan2(m.SlopeRun, m.SlopeRise) * 1800 /
                                                                     3.14159265358979323846));
  o.otmAscent = m.Ascent;
  o.otmDescent = -m.Descent;
  o.otmMacAscent = m.Ascent;
  o.otmMacDescent = -m.Descent;
  o.otmrcFontBox = RECT{0, m.Ascent, m.MaxCharWidth, -m.Descent};
  o.otmsUnderscoreSize = 1;
  o.otmsUnderscorePosition = -1;
  o.otmsStrikeoutSize = 1;
  o.otmsStrikeoutPosition = (m.Ascent - m.InternalLeading) / 2;
  o.otmEMSquare = static_cast<UINT>(m.Height - m.InternalLeading);
  *buffer = o;
  return sizeof(OUTLINETEXTMETRIC);
}

int GetTextFace(HDC hdc, int count, char* name) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  AnsiString face = WideToAnsi(CurrentFont(*dc)->Log.lfFaceName);
  if (!name) return static_cast<int>(face.size()) + 1;
  if (count <= 0) return 0;
  size_t n = std::min(face.size(), static_cast<size_t>(count - 1));
  std::memcpy(name, face.data(), n);
  name[n] = 0;
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------------------
// DrawText

namespace {

// One display line: its units and, for each, whether the prefix underlines it.
struct Line {
  std::u16string text;
  std::vector<bool> underline;
};

bool IsWide(char16_t c) { return c >= 0x1100; }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

class TextFormatter {
 public:
  TextFormatter(DeviceContext& dc, UINT format, int tabLength)
      : dc_(dc), face_(FaceOf(dc)), m_(face_.Metrics()), format_(format) {
    tabWidth_ = std::max(1, tabLength) * m_.AveCharWidth;
  }

  // The width of t starting at pen position x0 (tabs expand relative to the line start).
  int Width(std::u16string_view t) const {
    int x = 0;
    for (char16_t c : t) x = Next(x, c);
    return x;
  }
  int Next(int x, char16_t c) const {
    if (c == u'\t' && (format_ & DT_EXPANDTABS)) return (x / tabWidth_ + 1) * tabWidth_;
    return x + Advance(dc_, face_, c);
  }

  // Strips prefixes: "&&" shows "&", "&x" shows x underlined (not shown with
  // DT_HIDEPREFIX); a lone "&" at the end is dropped.
  Line Prefixed(std::u16string_view in) const {
    Line out;
    bool prefixes = !(format_ & DT_NOPREFIX);
    for (size_t i = 0; i < in.size(); ++i) {
      char16_t c = in[i];
      if (prefixes && c == u'&') {
        if (i + 1 >= in.size()) break;
        ++i;
        out.text.push_back(in[i]);
        out.underline.push_back(in[i] != u'&' && !(format_ & DT_HIDEPREFIX));
        continue;
      }
      out.text.push_back(c);
      out.underline.push_back(false);
    }
    return out;
  }

  // Breaks a paragraph into lines at most `avail` wide: after spaces (which the break
  // swallows) and on either side of wide (CJK) characters. A word wider than the line
  // stays whole, except with DT_EDITCONTROL, which breaks it between characters.
  void Wrap(const Line& para, int avail, std::vector<Line>& out) const {
    size_t start = 0;
    const std::u16string& t = para.text;
    while (start < t.size()) {
      size_t breakAt = std::u16string::npos;  // Last break opportunity (end of line text).
      size_t resume = 0;                      // Where the next line starts.
      int x = 0;
      size_t i = start;
      for (; i < t.size(); ++i) {
        char16_t c = t[i];
        if (IsSpace(c)) {
          breakAt = i;
          resume = i + 1;
          x = Next(x, c);
          continue;
        }
        if (IsWide(c) && i > start && (breakAt == std::u16string::npos || breakAt < i)) {
          breakAt = i;
          resume = i;
        }
        int nx = Next(x, c);
        if (nx > avail && i > start) {
          if (breakAt != std::u16string::npos && breakAt > start) break;
          if (format_ & DT_EDITCONTROL) {
            breakAt = i;
            resume = i;
            break;
          }
        }
        x = nx;
        if (IsWide(c) && i + 1 < t.size()) {
          breakAt = i + 1;
          resume = i + 1;
        }
      }
      if (i >= t.size()) {
        Push(para, start, t.size(), out);
        return;
      }
      size_t end = breakAt;
      while (end > start && IsSpace(t[end - 1])) --end;
      while (resume < t.size() && t[resume] == u' ') ++resume;
      Push(para, start, end, out);
      start = std::max(resume, start + 1);
    }
  }

  static void Push(const Line& para, size_t from, size_t to, std::vector<Line>& out) {
    Line l;
    l.text = para.text.substr(from, to - from);
    l.underline.assign(para.underline.begin() + static_cast<std::ptrdiff_t>(from),
                       para.underline.begin() + static_cast<std::ptrdiff_t>(to));
    out.push_back(std::move(l));
  }

  // Shortens a line wider than avail with "..." per the ellipsis flag.
  void Ellipsize(Line& line, int avail) const {
    if (Width(line.text) <= avail) return;
    static const std::u16string kDots = u"...";
    int dots = Width(kDots);
    auto keep = [&](size_t n) {
      // Never split a surrogate pair.
      if (n > 0 && n < line.text.size() && line.text[n] >= 0xDC00 && line.text[n] <= 0xDFFF) --n;
      return n;
    };
    if (format_ & DT_PATH_ELLIPSIS) {
      size_t slash = line.text.find_last_of(u"\\/");
      if (slash != std::u16string::npos && slash > 0) {
        std::u16string tail = line.text.substr(slash);
        int tailW = Width(tail) + dots;
        size_t n = 0;
        while (n < slash && Width(std::u16string_view(line.text).substr(0, n + 1)) + tailW <= avail) ++n;
        n = keep(n);
        std::vector<bool> ul(line.underline.begin(), line.underline.begin() + static_cast<std::ptrdiff_t>(n));
        ul.insert(ul.end(), kDots.size(), false);
        ul.insert(ul.end(), line.underline.begin() + static_cast<std::ptrdiff_t>(slash), line.underline.end());
        line.text = line.text.substr(0, n) + kDots + tail;
        line.underline = std::move(ul);
        if (Width(line.text) <= avail) return;
        // Still too wide: the end of the path gets cut as well.
      } else if (!(format_ & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))) {
        // A path without folders shortens at its end.
      }
    }
    size_t n = 0;
    while (n < line.text.size() && Width(std::u16string_view(line.text).substr(0, n + 1)) + dots <= avail) ++n;
    n = keep(n);
    if (format_ & DT_WORD_ELLIPSIS) {
      size_t space = line.text.rfind(u' ', n);
      if (space != std::u16string::npos && space > 0 && n < line.text.size() && line.text[n] != u' ') n = space;
      while (n > 0 && line.text[n - 1] == u' ') --n;
    }
    line.text = line.text.substr(0, n) + kDots;
    line.underline.resize(n);
    line.underline.insert(line.underline.end(), kDots.size(), false);
  }

  const FontMetrics& Metrics() const { return m_; }
  const FontFace& Face() const { return face_; }

  // Draws a line with its cell's top-left at device (x, y), tabs expanded.
  void DrawLine(const Line& line, int x, int y, const Region& clip, bool textToo) const {
    std::vector<int> adv(line.text.size());
    int pen = 0;
    for (size_t i = 0; i < line.text.size(); ++i) {
      int next = Next(pen, line.text[i]);
      adv[i] = next - pen;
      pen = next;
    }
    // Tabs advance but draw nothing.
    std::u16string shown = line.text;
    for (char16_t& c : shown)
      if (c == u'\t' && (format_ & DT_EXPANDTABS)) c = u' ';
    std::vector<bool> underline = line.underline;
    if (format_ & DT_RTLREADING) {
      // Read right to left: the characters take their display order (same total width).
      std::vector<bool> reversed;
      const std::vector<size_t> order = RightToLeftDisplayOrder(line.text, &reversed);
      std::u16string ordered(shown.size(), u' ');
      std::vector<int> orderedAdv(adv.size());
      for (size_t i = 0; i < order.size(); ++i) {
        const char16_t c = shown[order[i]];
        ordered[i] = reversed[order[i]] ? MirroredChar(c) : c;
        orderedAdv[i] = adv[order[i]];
        underline[i] = line.underline[order[i]];
      }
      shown = std::move(ordered);
      adv = std::move(orderedAdv);
    }
    if (textToo) DrawRun(dc_, face_, x, y, shown, adv.data(), clip);
    // Prefix underlines sit one row below the baseline.
    int row = y + std::min(m_.Ascent + 1, m_.Height - 1);
    int cx = x;
    Surface* s = dc_.Surf();
    std::uint32_t pixel = PixelFor(dc_, dc_.state.TextColor);
    for (size_t i = 0; i < line.text.size(); ++i) {
      if (underline[i] && s) {
        RECT u{cx + dc_.origin.x, row + dc_.origin.y, cx + adv[i] + dc_.origin.x, row + 1 + dc_.origin.y};
        for (const RECT& c : clip.Rects()) {
          RECT k;
          if (IntersectRect(&k, &c, &u)) s->Fill(k, pixel);
        }
      }
      cx += adv[i];
    }
  }

 private:
  DeviceContext& dc_;
  const FontFace& face_;
  const FontMetrics& m_;
  UINT format_;
  int tabWidth_ = 8;
};

int DrawTextWide(HDC hdc, std::u16string_view text, RECT* r, UINT format, DRAWTEXTPARAMS* params,
                 std::u16string* modified) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !r) return 0;
  int tabLength = 8;
  if (format & DT_TABSTOP) {
    // The tab length rides in bits 8..15, taking the place of the flags stored there.
    tabLength = static_cast<int>((format >> 8) & 0xFF);
    format &= ~0xFF00u;
    format |= DT_TABSTOP;
  }
  if (params && params->iTabLength > 0) tabLength = params->iTabLength;
  int leftMargin = params ? params->iLeftMargin : 0;
  int rightMargin = params ? params->iRightMargin : 0;
  if (params) params->uiLengthDrawn = static_cast<UINT>(text.size());

  TextFormatter f(*dc, format, tabLength);
  const FontMetrics& m = f.Metrics();
  RECT dr = dc->ToDeviceRect(*r);
  int lineHeight = m.Height + ((format & DT_EXTERNALLEADING) ? m.ExternalLeading : 0);
  if (text.empty()) {
    // Nothing to draw: the answer is one line's height; a measured single line keeps it.
    if (format & DT_CALCRECT) {
      r->right = r->left;
      r->bottom = r->top + ((format & DT_SINGLELINE) ? LogicalHeight(*dc, lineHeight) : 0);
    }
    return LogicalHeight(*dc, lineHeight);
  }
  int left = dr.left + leftMargin, right = dr.right - rightMargin;
  int avail = right - left;

  // Paragraphs, then lines.
  std::vector<Line> lines;
  bool single = format & DT_SINGLELINE;
  std::vector<std::u16string_view> paras;
  if (single) {
    paras.push_back(text);
  } else {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
        paras.push_back(text.substr(start, i - start));
        if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
    // A text ending in a line break has no empty line after it.
    if (paras.size() > 1 && paras.back().empty()) paras.pop_back();
  }
  for (std::u16string_view p : paras) {
    Line para = f.Prefixed(p);
    if ((format & DT_WORDBREAK) && !single && !para.text.empty()) f.Wrap(para, avail, lines);
    else lines.push_back(std::move(para));
  }
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    for (Line& l : lines) f.Ellipsize(l, avail);
  if (modified && (format & DT_MODIFYSTRING) && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
    modified->clear();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) modified->append(u"\r\n");
      modified->append(lines[i].text);
    }
  }

  int height = static_cast<int>(lines.size()) * lineHeight;
  int top = dr.top;
  if (single) {
    if (format & DT_VCENTER) top = dr.top + (dr.bottom - dr.top - height) / 2;
    else if (format & DT_BOTTOM) top = dr.bottom - height;
  }

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, f.Width(l.text));
    RECT out{dr.left, dr.top, dr.left + leftMargin + widest + rightMargin, dr.top + height};
    // Back to logical units from the top-left corner.
    POINT a = dc->ToLogical(out.left, out.top), b = dc->ToLogical(out.right, out.bottom);
    r->right = r->left + std::abs(b.x - a.x);
    r->bottom = r->top + std::abs(b.y - a.y);
    return LogicalHeight(*dc, height);
  }

  RECT clipRect = dr;
  Region clip = GlyphClip(*dc, (format & DT_NOCLIP) ? nullptr : &clipRect);
  int y = top;
  for (const Line& l : lines) {
    int w = f.Width(l.text);
    int x = left;
    if (format & DT_CENTER) x = left + (avail - w) / 2;
    else if (format & DT_RIGHT) x = right - w;
    if (dc->state.BkMode == OPAQUE && !(format & DT_PREFIXONLY) && w > 0)
      FillSolid(*dc, RECT{x, y, x + w, y + m.Height}, dc->state.BkColor, (format & DT_NOCLIP) ? nullptr : &clipRect);
    f.DrawLine(l, x, y, clip, !(format & DT_PREFIXONLY));
    y += lineHeight;
  }
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return LogicalHeight(*dc, top + height - dr.top);
  return LogicalHeight(*dc, height);
}

}  // namespace

int DrawText(HDC dc, const char16_t* text, int count, RECT* r, UINT format) {
  return DrawTextWide(dc, WideView(text, count), r, format, nullptr, nullptr);
}

int DrawText(HDC dc, const char* text, int count, RECT* r, UINT format) {
  Widened w = Widen(text, count);
  return DrawTextWide(dc, w.text, r, format, nullptr, nullptr);
}

int DrawTextEx(HDC dc, char16_t* text, int count, RECT* r, UINT format, DRAWTEXTPARAMS* params) {
  std::u16string_view v = WideView(text, count);
  std::u16string modified;
  bool modify = (format & DT_MODIFYSTRING) && text && !(format & DT_CALCRECT);
  int result = DrawTextWide(dc, v, r, format, params, modify ? &modified : nullptr);
  if (modify && !modified.empty()) {
    // The caller's buffer has room for the text and four more units.
    size_t room = v.size() + 4;
    size_t n = std::min(modified.size(), room - 1);
    std::copy_n(modified.begin(), n, text);
    text[n] = 0;
  }
  return result;
}

int DrawTextEx(HDC dc, char* text, int count, RECT* r, UINT format, DRAWTEXTPARAMS* params) {
  Widened w = Widen(text, count);
  std::u16string modified;
  bool modify = (format & DT_MODIFYSTRING) && text && !(format & DT_CALCRECT);
  int result = DrawTextWide(dc, w.text, r, format, params, modify ? &modified : nullptr);
  if (modify && !modified.empty()) {
    AnsiString narrow = WideToAnsi(modified);
    size_t room = static_cast<size_t>(w.byteOf.back()) + 4;
    size_t n = std::min(narrow.size(), room - 1);
    // Never leave half of a double-byte character at the end.
    size_t cut = 0;
    while (cut < n) {
      size_t len = CharSizeAt(narrow, cut);
      if (cut + len > n) break;
      cut += len;
    }
    std::memcpy(text, narrow.data(), cut);
    text[cut] = 0;
  }
  return result;
}

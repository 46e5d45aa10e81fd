#include "platform/qt/qt_fonts.h"

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_surface_image.h"

#include "platform/ui/gdi/gdi.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace {

const char16_t* const kCjkFamily = u"WenQuanYi Micro Hei";
const char16_t* const kSansFamily = u"DejaVu Sans";
const char16_t* const kMonoFamily = u"DejaVu Sans Mono";

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

QString ToQString(std::u16string_view s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

class QtFace : public FontFace {
 public:
  explicit QtFace(const LOGFONTW& lf) : font_(QtFontOf(lf)), escapement_(lf.lfEscapement) {
    const int weight = lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 100, 900);
    QFontMetrics fm(font_);
    m_.Ascent = fm.ascent();
    m_.Descent = fm.descent();
    m_.Height = m_.Ascent + m_.Descent;
    m_.InternalLeading = std::max(0, m_.Height - font_.pixelSize());
    m_.ExternalLeading = std::max(0, fm.leading());
    m_.AveCharWidth = std::max(1, fm.averageCharWidth());
    m_.MaxCharWidth = std::max(m_.AveCharWidth, fm.maxWidth());
    m_.Weight = weight;
    m_.Italic = lf.lfItalic != 0;
    m_.Underline = lf.lfUnderline != 0;
    m_.StrikeOut = lf.lfStrikeOut != 0;
    m_.FixedPitch = QFontInfo(font_).fixedPitch();
    if (m_.Italic) {
      // The usual oblique slant, about 12 degrees.
      m_.SlopeRise = 5;
      m_.SlopeRun = 1;
    }
    for (char16_t c = 0; c < ascii_.size(); ++c) ascii_[c] = fm.horizontalAdvance(QChar(c));
    metrics_ = std::make_unique<QFontMetrics>(fm);
  }

  const FontMetrics& Metrics() const override { return m_; }

  int Advance(char16_t c) const override {
    if (c < ascii_.size()) return ascii_[c];
    if (c >= 0xDC00 && c <= 0xDFFF) return 0;
    auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    // A high surrogate stands for its pair: a full-width advance.
    int a = (c >= 0xD800 && c <= 0xDBFF) ? metrics_->horizontalAdvance(QChar(0x4E00))
                                         : metrics_->horizontalAdvance(QChar(c));
    cache_.emplace(c, a);
    return a;
  }

  void Draw(Surface& target, int x, int y, std::u16string_view text, const int* advances, COLORREF color,
            const Region& clip) const override {
    if (text.empty() || clip.IsEmpty() || target.IsEmpty()) return;
    RECT bounds = clip.Bounds();
    QRegion qclip;
    for (const RECT& r : clip.Rects()) qclip += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);

    // A QImage over the surface's rows; bottom-up surfaces go through a copy of the area.
    QImage scratch;
    bool direct = target.Stride() > 0;
    if (!direct) {
      scratch = QImage(target.Width(), target.Height(), QImage::Format_RGB32);
      for (int row = bounds.top; row < bounds.bottom; ++row)
        std::copy_n(target.Row(row), target.Width(), reinterpret_cast<std::uint32_t*>(scratch.scanLine(row)));
    }
    QImage& image = direct ? SurfaceImage(target) : scratch;
    {
      QPainter p(&image);
      p.setClipRegion(qclip);
      p.setFont(font_);
      p.setPen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
      p.translate(x, y);
      if (escapement_ != 0) p.rotate(-escapement_ / 10.0);
      QString s = ToQString(text);
      bool natural = true;
      if (advances)
        for (size_t i = 0; i < text.size() && natural; ++i) natural = advances[i] == Advance(text[i]);
      if (natural && !m_.Underline && !m_.StrikeOut) {
        // The same glyphs at the same places as drawing the string, shaped once per text.
        const ShapedText& shaped = Shaped(text, s);
        for (const QGlyphRun& run : shaped.runs) p.drawGlyphRun(QPointF(0, m_.Ascent - shaped.ascent), run);
      } else if (natural) {
        p.drawText(QPointF(0, m_.Ascent), s);
      } else {
        // Characters at the caller's positions (surrogate pairs kept together).
        int pen = 0;
        for (size_t i = 0; i < text.size(); ++i) {
          int adv = advances[i];
          if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            pen += adv;
            continue;
          }
          qsizetype len = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
          if (text[i] > 0x20) p.drawText(QPointF(pen, m_.Ascent), s.mid(static_cast<qsizetype>(i), len));
          pen += adv;
        }
        if (m_.Underline || m_.StrikeOut) {
          // Per-character drawing leaves gaps in the lines; draw them across the run.
          QFontMetrics fm(font_);
          int w = pen;
          if (m_.Underline) p.fillRect(QRect(0, m_.Ascent + fm.underlinePos(), w, std::max(1, fm.lineWidth())), p.pen().color());
          if (m_.StrikeOut) p.fillRect(QRect(0, m_.Ascent - fm.strikeOutPos(), w, std::max(1, fm.lineWidth())), p.pen().color());
        }
      }
    }
    if (!direct) {
      for (int row = bounds.top; row < bounds.bottom; ++row) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
        std::uint32_t* dst = target.Row(row);
        for (int col = bounds.left; col < bounds.right; ++col)
          if (clip.Contains(col, row)) dst[col] = src[col];
      }
    }
  }

  std::u16string FamilyName() const override {
    QString f = QFontInfo(font_).family();
    return std::u16string(reinterpret_cast<const char16_t*>(f.utf16()), static_cast<size_t>(f.size()));
  }

 private:
  // A text's glyph runs on one line (fallback fonts give several) and the line's ascent.
  struct ShapedText {
    QList<QGlyphRun> runs;
    qreal ascent = 0;
  };
  const ShapedText& Shaped(std::u16string_view text, const QString& s) const {
    auto it = shaped_.find(std::u16string(text));
    if (it != shaped_.end()) return it->second;
    if (shaped_.size() >= kShapedTexts) shaped_.clear();  // captions repeat; other texts pass
    QTextLayout layout(s, font_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText shaped;
    shaped.runs = layout.glyphRuns();
    shaped.ascent = line.isValid() ? line.ascent() : m_.Ascent;
    return shaped_.emplace(std::u16string(text), std::move(shaped)).first->second;
  }
  static constexpr std::size_t kShapedTexts = 512;

  QFont font_;
  int escapement_ = 0;  // Tenths of a degree, counter-clockwise.
  FontMetrics m_;
  std::array<int, 128> ascii_{};                          // Advances of ASCII characters.
  mutable std::unordered_map<char16_t, int> cache_;       // Advances of others, as asked.
  std::unique_ptr<QFontMetrics> metrics_;
  mutable std::unordered_map<std::u16string, ShapedText> shaped_;
};

class QtFontEngine : public FontEngine {
 public:
  std::shared_ptr<const FontFace> Realize(const LOGFONTW& lf) override { return std::make_shared<QtFace>(lf); }
};

}  // namespace

QFont QtFontOf(const LOGFONTW& lf) {
  QFont font;
  std::u16string_view face(lf.lfFaceName, std::char_traits<char16_t>::length(lf.lfFaceName));
  font.setFamily(ToQString(MapFaceName(face)));
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferDefault);
  const int weight = lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 100, 900);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  const int em = lf.lfHeight < 0 ? -lf.lfHeight : 12;
  font.setPixelSize(std::max(em, 1));
  if (lf.lfHeight > 0) {
    // A positive height is the cell height: the largest em size whose cell fits in it.
    const int target = lf.lfHeight;
    auto cell = [&](int px) {
      QFont f = font;
      f.setPixelSize(px);
      return QFontMetrics(f).height();
    };
    int px = std::max(1, static_cast<int>(std::lround(static_cast<double>(target) * target / std::max(cell(target), 1))));
    for (int i = 0; i < 8 && px > 1 && cell(px) > target; ++i) --px;
    for (int i = 0; i < 8 && cell(px + 1) <= target; ++i) ++px;
    font.setPixelSize(px);
  }
  if (lf.lfWidth > 0) {
    const int natural = QFontMetrics(font).averageCharWidth();
    if (natural > 0) font.setStretch(std::clamp(lf.lfWidth * 100 / natural, 1, 4000));
  }
  return font;
}

std::u16string MapFaceName(std::u16string_view face) {
  std::u16string key = Lower(face);
  while (!key.empty() && key.back() == u' ') key.pop_back();
  static const char16_t* const kMono[] = {u"courier new", u"courier", u"fixedsys", u"terminal",
                                          u"lucida console", u"consolas", u"system fixed"};
  for (const char16_t* m : kMono)
    if (key == m) return kMonoFamily;
  // Chinese and other non-ASCII face names (宋体, 新宋体, 黑体, 微软雅黑, 楷体 ...) and their
  // Latin spellings.
  static const char16_t* const kCjk[] = {u"simsun", u"nsimsun", u"simhei", u"microsoft yahei", u"kaiti", u"fangsong",
                                         u"mingliu", u"pmingliu", u"ms song", u"ms hei", u"youyuan", u"lisu"};
  for (const char16_t* m : kCjk)
    if (key == m) return kCjkFamily;
  for (char16_t c : key)
    if (c >= 0x80) return kCjkFamily;
  if (key.empty()) return kCjkFamily;
  return kSansFamily;
}

std::unique_ptr<FontEngine> CreateQtFontEngine() { return std::make_unique<QtFontEngine>(); }

void InstallQtFontEngine() {
  EnsureQtApplication();
  InstallFontEngine(CreateQtFontEngine());
}

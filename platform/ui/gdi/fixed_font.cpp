// The fixed test font and the installed font engine.
#include <algorithm>

#include "platform/ui/gdi/font_engine.h"
#include "platform/ui/gdi/gdi_internal.h"

namespace {

class FixedFace : public FontFace {
 public:
  explicit FixedFace(const LOGFONTW& lf) {
    int em, leading;
    if (lf.lfHeight > 0) {
      leading = lf.lfHeight / 9;
      em = lf.lfHeight - leading;
    } else {
      em = lf.lfHeight < 0 ? -lf.lfHeight : 13;
      leading = em / 8;
    }
    em = std::max(em, 1);
    m_.Height = em + leading;
    m_.Descent = m_.Height / 5;
    m_.Ascent = m_.Height - m_.Descent;
    m_.InternalLeading = leading;
    m_.AveCharWidth = (em + 1) / 2;
    m_.MaxCharWidth = 2 * m_.AveCharWidth;
    m_.Weight = lf.lfWeight ? lf.lfWeight : 400;
    m_.Italic = lf.lfItalic != 0;
    m_.Underline = lf.lfUnderline != 0;
    m_.StrikeOut = lf.lfStrikeOut != 0;
    m_.FixedPitch = false;
    for (int i = 0; i < 32 && lf.lfFaceName[i]; ++i) face_.push_back(lf.lfFaceName[i]);
  }

  const FontMetrics& Metrics() const override { return m_; }

  int Advance(char16_t c) const override {
    if (c >= 0xDC00 && c <= 0xDFFF) return 0;
    return c < 0x1100 ? m_.AveCharWidth : 2 * m_.AveCharWidth;
  }

  void Draw(Surface& target, int x, int y, std::u16string_view text, const int* advances, COLORREF color,
            const Region& clip) const override {
    std::uint32_t pixel = Surface::FromColorRef(color);
    auto box = [&](RECT r) {
      for (const RECT& c : clip.Rects()) {
        RECT i;
        if (IntersectRect(&i, &c, &r)) target.Fill(i, pixel);
      }
    };
    int pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
      int adv = advances ? advances[i] : Advance(text[i]);
      if (text[i] > 0x20 && adv > 2) box(RECT{pen + 1, y + m_.InternalLeading, pen + adv - 1, y + m_.Ascent});
      pen += adv;
    }
    if (m_.Underline) box(RECT{x, y + m_.Ascent, pen, y + m_.Ascent + 1});
    if (m_.StrikeOut) {
      int row = y + m_.InternalLeading + (m_.Ascent - m_.InternalLeading) / 2;
      box(RECT{x, row, pen, row + 1});
    }
  }

  std::u16string FamilyName() const override { return face_; }

 private:
  FontMetrics m_;
  std::u16string face_;
};

std::unique_ptr<FontEngine>& InstalledFontEngine() {
  static auto* engine = new std::unique_ptr<FontEngine>();
  return *engine;
}

unsigned g_generation = 1;

}  // namespace

std::shared_ptr<const FontFace> FixedFontEngine::Realize(const LOGFONTW& lf) {
  return std::make_shared<FixedFace>(lf);
}

FontEngine& CurrentFontEngine() {
  static FixedFontEngine fixed;
  return InstalledFontEngine() ? *InstalledFontEngine() : static_cast<FontEngine&>(fixed);
}

std::unique_ptr<FontEngine> InstallFontEngine(std::unique_ptr<FontEngine> engine) {
  std::unique_ptr<FontEngine> previous = std::move(InstalledFontEngine());
  InstalledFontEngine() = std::move(engine);
  ++g_generation;
  return previous;
}

namespace gdi {

const FontFace& Font::Realized() const {
  if (!Face || Generation != g_generation) {
    Face = CurrentFontEngine().Realize(Log);
    Generation = g_generation;
  }
  return *Face;
}

}  // namespace gdi

#include "platform/ui/gdi/reading_order.h"

#include <algorithm>

namespace {

enum class Kind { Left, Digit, Neutral };

Kind KindOf(char16_t c) {
  if ((c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19)) return Kind::Digit;
  if (c < 0x80) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return letter ? Kind::Left : Kind::Neutral;
  }
  // Blanks and punctuation of the general, CJK and full-width blocks.
  if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) ||
      (c >= 0x3014 && c <= 0x301F) || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
      (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) || c == 0x00A0)
    return Kind::Neutral;
  return Kind::Left;
}

}  // namespace

char16_t MirroredChar(char16_t c) {
  static constexpr char16_t pairs[][2] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}, {u'<', u'>'},
                                          {0x00AB, 0x00BB}, {0x3008, 0x3009}, {0x300A, 0x300B},
                                          {0x300C, 0x300D}, {0x300E, 0x300F}, {0x3010, 0x3011},
                                          {0x3014, 0x3015}, {0xFF08, 0xFF09}, {0xFF3B, 0xFF3D},
                                          {0xFF5B, 0xFF5D}, {0xFF1C, 0xFF1E}};
  for (const auto& p : pairs) {
    if (c == p[0]) return p[1];
    if (c == p[1]) return p[0];
  }
  return c;
}

std::vector<size_t> RightToLeftDisplayOrder(std::u16string_view line, std::vector<bool>* readsRightToLeft) {
  const size_t n = line.size();
  // Resolved direction per character: true = left to right (embedding level 2), false =
  // right to left (level 1, the paragraph's own).
  std::vector<Kind> kinds(n);
  for (size_t i = 0; i < n; ++i) kinds[i] = KindOf(line[i]);
  // Digits after a left-to-right letter count as left to right; before any, they keep
  // their own kind, which neutrals beside them take for right to left.
  bool afterLeft = false;
  for (size_t i = 0; i < n; ++i) {
    if (kinds[i] == Kind::Left) afterLeft = true;
    if (kinds[i] == Kind::Digit && afterLeft) kinds[i] = Kind::Left;
  }
  std::vector<bool> ltr(n);
  for (size_t i = 0; i < n;) {
    if (kinds[i] != Kind::Neutral) {
      ltr[i] = true;  // letters and digits alike sit at the higher level
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && kinds[end] == Kind::Neutral) ++end;
    // A neutral run reads left to right only between two left-to-right neighbours (the
    // line's ends and leading digits count as right to left).
    const bool between = i > 0 && end < n && kinds[i - 1] == Kind::Left && kinds[end] == Kind::Left;
    for (size_t k = i; k < end; ++k) ltr[k] = between;
    i = end;
  }
  if (readsRightToLeft != nullptr) {
    readsRightToLeft->resize(n);
    for (size_t i = 0; i < n; ++i) (*readsRightToLeft)[i] = !ltr[i];
  }
  // Reverse the whole line, then every run at the higher level back again.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = n - 1 - i;
  for (size_t i = 0; i < n;) {
    if (!ltr[order[i]]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && ltr[order[end]]) ++end;
    std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return order;
}

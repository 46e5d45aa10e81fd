#include "grid/grid/font_mirror_eh.h"

#include <utility>

#include "platform/ui/graphics/graphics.h"

bool SameFontFace(TFont* a, TFont* b, bool withColor) {
  if (a == b) return true;
  return a->GetName() == b->GetName() && a->GetHeight() == b->GetHeight() && a->GetStyle() == b->GetStyle() &&
         a->GetCharset() == b->GetCharset() && a->GetPitch() == b->GetPitch() &&
         a->GetOrientation() == b->GetOrientation() && (!withColor || a->GetColor() == b->GetColor());
}

void CopyFontSilently(TFont* dest, TFont* source) {
  TNotifyEvent saved = std::move(dest->OnChange);
  dest->OnChange = nullptr;
  try {
    dest->Assign(source);
  } catch (...) {
    dest->OnChange = std::move(saved);
    throw;
  }
  dest->OnChange = std::move(saved);
}

void MirrorFont(TFont* dest, TFont* source, bool withColor) {
  if (source != nullptr && !SameFontFace(dest, source, withColor)) CopyFontSilently(dest, source);
}

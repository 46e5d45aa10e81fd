// A 24-bit bitmap of one colour, the starting picture of the graphics tests.
#pragma once

#include <memory>

#include "platform/ui/graphics/bitmap.h"

namespace uitest {

inline std::unique_ptr<TBitmap> Solid(int w, int h, TColor color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  b->GetCanvas()->GetBrush()->SetColor(color);
  b->GetCanvas()->FillRect(TRect{0, 0, w, h});
  return b;
}

}  // namespace uitest

// Shaped windows: a window region limits where a window shows and where the mouse finds it.
// The shape is kept with the window; the visible regions (paint.cpp) and the hit testing
// (window.cpp) read it, and the backend cuts a top-level window's native window to it.
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  const RECT whole{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  // What the window covered before, in its parent's client coordinates (or its own).
  const Region before = WindowArea(w, whole);
  if (Region* r = RegionOf(rgn)) {
    w->shape = *r;
  } else {
    w->shape.reset();
  }
  // The window owns the region now; it keeps its own copy.
  if (rgn != nullptr) DeleteObject(rgn);
  LayoutChanged();
  if (w->nativeCreated) CurrentBackend().SetNativeShape(hwnd, w->shape ? &*w->shape : nullptr);
  if (redraw && (w->style & WS_VISIBLE)) {
    // The part the shape gave up shows the parent again; the window repaints inside it.
    if (w->parent != nullptr) {
      Region uncovered = before;
      uncovered.Subtract(WindowArea(w, whole));
      if (WindowObject* p = Live(w->parent); p != nullptr && !uncovered.IsEmpty()) {
        uncovered.Offset(p->client.left + w->rect.left, p->client.top + w->rect.top);
        InvalidateWindowRegion(w->parent, uncovered, true, false, true);
      }
    }
    if ((w = Live(hwnd)) != nullptr) InvalidateWindowRegion(hwnd, Region(whole), true, true, true);
  }
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  const WindowObject* w = Live(hwnd);
  Region* out = RegionOf(rgn);
  if (w == nullptr || out == nullptr || !w->shape) return ERROR_REGION;
  *out = *w->shape;
  return out->Kind();
}

// Layered top-level windows: the attributes are kept with the window and handed to the
// backend, which shows the window translucent or without the pixels of its colour key.
#include "platform/ui/window/backend.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

namespace {

void TellBackend(HWND hwnd, const WindowObject* w) {
  if (w->nativeCreated) CurrentBackend().SetNativeLayered(hwnd, w->layeredFlags, w->layeredKey, w->layeredAlpha);
}

}  // namespace

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  w->layeredFlags = flags & (LWA_ALPHA | LWA_COLORKEY);
  w->layeredKey = key & 0x00FFFFFF;
  w->layeredAlpha = alpha;
  TellBackend(hwnd, w);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  const WindowObject* w = Live(hwnd);
  if (w == nullptr || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  if (key != nullptr) *key = w->layeredKey;
  if (alpha != nullptr) *alpha = w->layeredAlpha;
  if (flags != nullptr) *flags = w->layeredFlags;
  return TRUE;
}

namespace ui_detail {

void DropLayeredAttributes(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || w->layeredFlags == 0) return;
  w->layeredFlags = 0;
  w->layeredKey = 0;
  w->layeredAlpha = 255;
  TellBackend(hwnd, w);
}

}  // namespace ui_detail

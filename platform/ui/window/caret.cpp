#include "platform/ui/window/caret.h"

#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

namespace {

struct CaretState {
  HWND owner = nullptr;
  int width = 0;
  int height = 0;
  bool gray = false;        // drawn with a 50% pattern instead of solid
  POINT pos;                // client coordinates
  int hideCount = 0;        // shown when 0
  bool drawn = false;       // the inverted rectangle is on the screen now
  UINT_PTR blinkTimer = 0;  // internal timer toggling the caret
  int paintHides = 0;       // hides made by painting, undone by EndPaint
  UINT blinkTime = 530;
};

CaretState& C() {
  static CaretState state;
  return state;
}

// Inverts the caret's rectangle in the owner's client area: drawing twice removes it.
void Toggle() {
  auto& c = C();
  if (Live(c.owner) == nullptr) return;
  if (HDC dc = GetDC(c.owner)) {
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    ReleaseDC(c.owner, dc);
  }
  c.drawn = !c.drawn;
}

void StopBlink() {
  auto& c = C();
  if (c.blinkTimer != 0) KillInternalTimer(c.blinkTimer);
  c.blinkTimer = 0;
}

void StartBlink() {
  auto& c = C();
  StopBlink();
  if (c.blinkTime == 0 || c.blinkTime == 0xFFFFFFFFu) return;  // a steady caret
  c.blinkTimer = SetInternalTimer(c.blinkTime, [] { Toggle(); });
}

void Erase() {
  if (C().drawn) Toggle();
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  if (Live(hwnd) == nullptr) return 0;
  DestroyCaret();
  auto& c = C();
  c.owner = hwnd;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  c.gray = bitmap == reinterpret_cast<HBITMAP>(1);
  c.pos = POINT{};
  c.hideCount = 1;
  c.drawn = false;
  c.paintHides = 0;
  return 1;
}

BOOL DestroyCaret() {
  auto& c = C();
  if (c.owner == nullptr) return 0;
  Erase();
  StopBlink();
  c.owner = nullptr;
  c.paintHides = 0;
  return 1;
}

BOOL ShowCaret(HWND hwnd) {
  auto& c = C();
  if (c.owner == nullptr || (hwnd != nullptr && hwnd != c.owner)) return 0;
  if (c.hideCount > 0 && --c.hideCount == 0) {
    if (!c.drawn) Toggle();
    StartBlink();
  }
  return 1;
}

BOOL HideCaret(HWND hwnd) {
  auto& c = C();
  if (c.owner == nullptr || (hwnd != nullptr && hwnd != c.owner)) return 0;
  if (c.hideCount++ == 0) {
    StopBlink();
    Erase();
  }
  return 1;
}

BOOL SetCaretPos(int x, int y) {
  auto& c = C();
  if (c.owner == nullptr) return 0;
  if (c.pos.x == x && c.pos.y == y) return 1;
  Erase();
  c.pos = POINT{x, y};
  if (c.hideCount == 0) {
    Toggle();
    StartBlink();  // the caret stays visible for a full period after it moves
  }
  return 1;
}

BOOL GetCaretPos(POINT* p) {
  if (p == nullptr) return 0;
  *p = C().pos;
  return 1;
}

UINT GetCaretBlinkTime() { return C().blinkTime; }

BOOL SetCaretBlinkTime(UINT ms) {
  auto& c = C();
  c.blinkTime = ms;
  if (c.blinkTimer != 0) StartBlink();
  return 1;
}

bool IsCaretDrawn() { return C().drawn; }

namespace ui_detail {

void CaretHideForPaint(HWND hwnd) {
  auto& c = C();
  if (c.owner == nullptr || !InSubtree(hwnd, c.owner)) return;
  HideCaret(c.owner);
  c.paintHides++;
}

void CaretShowAfterPaint(HWND hwnd) {
  auto& c = C();
  if (c.owner == nullptr || c.paintHides == 0 || !InSubtree(hwnd, c.owner)) return;
  c.paintHides--;
  ShowCaret(c.owner);
}

void CaretWindowDestroyed(HWND hwnd) {
  auto& c = C();
  if (c.owner != nullptr && InSubtree(hwnd, c.owner)) DestroyCaret();
}

}  // namespace ui_detail

#include "platform/ui/window/input.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/ime.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window_internal.h"

struct CursorObject {
  int id = 0;
};

using namespace ui_detail;

namespace {

struct InputState {
  // The last button press, for double-click synthesis.
  struct Press {
    MouseButton button = MouseButton::Left;
    HWND hwnd = nullptr;
    bool client = false;
    DWORD time = 0;
    POINT pt;
    bool valid = false;
  } lastPress;
  UINT doubleClickTime = 500;
  HWND trackLeave = nullptr;   // TrackMouseEvent(TME_LEAVE) window
  bool clickActivating = false;  // SetActiveWindow runs for a mouse press
  HWND managerActivated = nullptr;  // the window the manager has just activated, while the layer follows
};

InputState& I() {
  static InputState state;
  return state;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool toFocus = false, bool sysKey = false) {
  auto& s = Ui();
  QueuedInput in;
  in.toFocus = toFocus;
  in.sysKey = sysKey;
  in.msg.hwnd = hwnd;
  in.msg.message = message;
  in.msg.wParam = wParam;
  in.msg.lParam = lParam;
  in.msg.time = GetTickCount();
  in.msg.pt = s.cursorPos;
  in.keys = KeySnapshot();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Moves over the same window merge into the last one still waiting.
    if ((message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) && !s.input.empty()) {
      QueuedInput& last = s.input.back();
      if (last.msg.message == message && last.msg.hwnd == hwnd && last.msg.wParam == wParam) {
        last = in;
        return;
      }
    }
    s.input.push_back(in);
  }
  CurrentBackend().Wake();
}

void SetDown(BYTE* keys, UINT vk, bool down) {
  if (down) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;  // the toggle flips on each press
    keys[vk] |= 0x80;
  } else {
    keys[vk] &= static_cast<BYTE>(~0x80);
  }
}

void ApplyModifiers(UINT modifiers) {
  BYTE* k = Ui().asyncKeys;
  SetDown(k, VK_SHIFT, (modifiers & MOD_SHIFT_KEY) != 0);
  SetDown(k, VK_CONTROL, (modifiers & MOD_CONTROL_KEY) != 0);
  SetDown(k, VK_MENU, (modifiers & MOD_ALT_KEY) != 0);
}

WPARAM MouseKeys() {
  const BYTE* k = Ui().asyncKeys;
  WPARAM mk = 0;
  if (k[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
  return mk;
}

LPARAM Pack(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// The window the mouse talks to at screen and the hit-test code: the capture window (as
// client) while there is one, else the window under the point whose WM_NCHITTEST does not
// answer HTTRANSPARENT.
HWND MouseTarget(POINT screen, LRESULT* hit) {
  auto& s = Ui();
  if (s.capture != nullptr && Live(s.capture)) {
    *hit = HTCLIENT;
    return s.capture;
  }
  return HitWindowAt(screen, hit);
}

void CheckMouseLeave(HWND over, LRESULT hit) {
  auto& in = I();
  if (in.trackLeave != nullptr && (in.trackLeave != over || hit != HTCLIENT)) {
    HWND h = in.trackLeave;
    in.trackLeave = nullptr;
    if (Live(h)) PostMessage(h, WM_MOUSELEAVE, 0, 0);
  }
}

UINT ButtonMessage(MouseButton b, bool down, bool dbl, bool client) {
  const UINT base = client ? (b == MouseButton::Left ? WM_LBUTTONDOWN : b == MouseButton::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN)
                           : (b == MouseButton::Left ? WM_NCLBUTTONDOWN : b == MouseButton::Right ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN);
  return base + (down ? (dbl ? 2 : 0) : 1);
}

UINT ButtonVk(MouseButton b) {
  return b == MouseButton::Left ? VK_LBUTTON : b == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
}

// Queues input for the window that will have the focus when it is taken.
void PostToFocus(UINT message, WPARAM wParam, LPARAM lParam, bool sysKey = false) {
  Post(nullptr, message, wParam, lParam, true, sysKey);
}

}  // namespace

namespace ui_detail {

// Keys go to the focus window, else to the active window; never into a disabled chain
// (the owner of a modal window).
HWND KeyTarget(bool* noFocus) {
  auto& s = Ui();
  *noFocus = false;
  HWND h = s.focus && Live(s.focus) ? s.focus : nullptr;
  if (h == nullptr) {
    *noFocus = true;
    h = s.active && Live(s.active) ? s.active : nullptr;
  }
  return h != nullptr && ChainEnabled(h) ? h : nullptr;
}

}  // namespace ui_detail

namespace {

// A top-level window other than self that can take the activation.
bool Activatable(HWND h, HWND self) {
  WindowObject* c = Live(h);
  return c && h != self && !c->destroying && !c->messageOnly && (c->style & WS_VISIBLE) &&
         !(c->style & WS_DISABLED) && !(c->exStyle & WS_EX_NOACTIVATE);
}

// Activation candidates after hwnd goes away or hides: its owner, else the topmost other
// visible, enabled window that takes activation.
HWND NextToActivate(HWND leaving) {
  WindowObject* w = Live(leaving);
  if (w && w->owner && Activatable(w->owner, leaving)) return w->owner;
  for (HWND t : Ui().topLevels) {
    if (Activatable(t, leaving)) return t;
  }
  return nullptr;
}

bool OwnedBy(HWND h, HWND owner) {
  for (WindowObject* w = Live(h); w != nullptr && w->owner != nullptr; w = Live(w->owner)) {
    if (w->owner == owner) return true;
  }
  return false;
}

// A disabled top-level window (the owner of a modal window) asked for the activation by a
// click or by the window manager: the topmost window it owns that can take it (its modal
// window) comes to the top and is activated instead, else the topmost such window of the
// thread. Returns false when there is none.
bool ActivateInstead(HWND disabled) {
  HWND instead = nullptr;
  for (HWND t : Ui().topLevels) {
    if (!Activatable(t, disabled)) continue;
    if (OwnedBy(t, disabled)) {
      instead = t;
      break;
    }
    if (instead == nullptr) instead = t;
  }
  if (instead == nullptr) return false;
  SetWindowPos(instead, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The window manager may have given the native activation to the disabled window.
  WindowObject* w = Live(instead);
  if (w && w->nativeCreated) CurrentBackend().ActivateNativeWindow(instead);
  return true;
}

}  // namespace

namespace ui_detail {

WORD KeySnapshot() {
  const BYTE* k = Ui().asyncKeys;
  WORD r = 0;
  if (k[VK_SHIFT] & 0x80) r |= KS_SHIFT;
  if (k[VK_CONTROL] & 0x80) r |= KS_CONTROL;
  if (k[VK_MENU] & 0x80) r |= KS_MENU;
  if (k[VK_CAPITAL] & 0x01) r |= KS_CAPITAL;
  if (k[VK_LBUTTON] & 0x80) r |= KS_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) r |= KS_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) r |= KS_MBUTTON;
  return r;
}

void NoteRetrievedInput(const QueuedInput& in) {
  BYTE* k = Ui().syncKeys;
  auto set = [k](UINT vk, bool down) {
    if (down) {
      k[vk] |= 0x80;
    } else {
      k[vk] &= static_cast<BYTE>(~0x80);
    }
  };
  set(VK_SHIFT, in.keys & KS_SHIFT);
  set(VK_CONTROL, in.keys & KS_CONTROL);
  set(VK_MENU, in.keys & KS_MENU);
  set(VK_LBUTTON, in.keys & KS_LBUTTON);
  set(VK_RBUTTON, in.keys & KS_RBUTTON);
  set(VK_MBUTTON, in.keys & KS_MBUTTON);
  k[VK_CAPITAL] = static_cast<BYTE>((k[VK_CAPITAL] & 0x80) | ((in.keys & KS_CAPITAL) ? 1 : 0));
  const UINT m = in.msg.message;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP) {
    const UINT vk = static_cast<UINT>(in.msg.wParam) & 0xFF;
    if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU && vk != VK_CAPITAL) {
      set(vk, m == WM_KEYDOWN || m == WM_SYSKEYDOWN);
    }
  }
}

namespace {

// Takes capture, mouse-leave tracking, focus and activation away from hwnd's subtree.
void LoseInput(HWND hwnd) {
  auto& s = Ui();
  if (s.capture && InSubtree(hwnd, s.capture)) ReleaseCapture();
  if (I().trackLeave && InSubtree(hwnd, I().trackLeave)) I().trackLeave = nullptr;
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return;
  if (s.focus && InSubtree(hwnd, s.focus)) {
    if (w->parent == nullptr || SetFocus(w->parent) == nullptr) {
      if (s.focus && InSubtree(hwnd, s.focus)) SetFocus(nullptr);
    }
  }
  if (s.active == hwnd) SetActiveWindow(NextToActivate(hwnd));
}

}  // namespace

void OnWindowDestroying(HWND hwnd) {
  // A handle is the window object's address, which the next window made may take: a press
  // remembered on a destroyed window would make that window's first press a double click.
  InputState::Press& last = I().lastPress;
  if (last.valid && InSubtree(hwnd, last.hwnd)) last.valid = false;
  LoseInput(hwnd);
}

void OnWindowHidden(HWND hwnd) { LoseInput(hwnd); }

}  // namespace ui_detail

// ---------------------------------------------------------------------------------------
// Entry points

void InputMouseMove(POINT screen, UINT modifiers) {
  NoteGuiThread();
  auto& s = Ui();
  s.cursorPos = screen;
  ApplyModifiers(modifiers);
  LRESULT hit = HTNOWHERE;
  HWND h = MouseTarget(screen, &hit);
  CheckMouseLeave(h, hit);
  if (h == nullptr) return;
  if (s.capture == nullptr) {
    if (!ChainEnabled(h)) {
      SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(HTERROR), WM_MOUSEMOVE));
      return;
    }
    SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
    if (Live(h) == nullptr) return;
  }
  if (hit == HTCLIENT) {
    POINT c = screen;
    ScreenToClient(h, &c);
    Post(h, WM_MOUSEMOVE, MouseKeys(), Pack(c));
  } else {
    Post(h, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), Pack(screen));
  }
}

void InputMouseButton(MouseButton button, bool down, POINT screen, UINT modifiers) {
  NoteGuiThread();
  auto& s = Ui();
  auto& in = I();
  s.cursorPos = screen;
  ApplyModifiers(modifiers);
  SetDown(s.asyncKeys, ButtonVk(button), down);
  LRESULT hit = HTNOWHERE;
  HWND h = MouseTarget(screen, &hit);
  if (h == nullptr) return;
  const bool client = hit == HTCLIENT;
  const UINT plainMsg = ButtonMessage(button, down, false, client);
  const bool captured = s.capture != nullptr;

  if (!captured) {
    if (!ChainEnabled(h)) {
      SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(HTERROR), static_cast<WORD>(plainMsg)));
      HWND top = TopLevelOf(h);
      if (down && Live(top) && (Live(top)->style & WS_DISABLED) && ActivateInstead(top)) MessageBeep(MB_OK);
      return;
    }
    if (down) {
      HWND top = TopLevelOf(h);
      WindowObject* tw = Live(top);
      if (tw && top != s.active && !tw->messageOnly) {
        const LRESULT ma = SendMessage(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                       MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(plainMsg)));
        if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) {
          in.clickActivating = true;
          SetActiveWindow(top);
          in.clickActivating = false;
        }
        if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
        if (Live(h) == nullptr) return;
      }
    }
    SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(plainMsg)));
    if (Live(h) == nullptr) return;
  }

  bool dbl = false;
  if (down) {
    const DWORD now = GetTickCount();
    const auto& last = in.lastPress;
    const int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
    const bool again = last.valid && last.button == button && last.hwnd == h && last.client == client &&
                       now - last.time <= in.doubleClickTime && std::abs(screen.x - last.pt.x) <= cx / 2 &&
                       std::abs(screen.y - last.pt.y) <= cy / 2;
    // Client double clicks need CS_DBLCLKS; non-client ones are always made.
    dbl = again && (!client || (Live(h)->cls->style & CS_DBLCLKS));
    if (dbl) {
      in.lastPress.valid = false;  // a third press starts over
    } else {
      in.lastPress = InputState::Press{button, h, client, now, screen, true};
    }
  }
  const UINT msg = ButtonMessage(button, down, dbl, client);
  if (client) {
    POINT c = screen;
    ScreenToClient(h, &c);
    Post(h, msg, MouseKeys(), Pack(c));
  } else {
    Post(h, msg, static_cast<WPARAM>(hit), Pack(screen));
  }
}

void InputMouseWheel(int delta, POINT screen, UINT modifiers) {
  NoteGuiThread();
  auto& s = Ui();
  s.cursorPos = screen;
  ApplyModifiers(modifiers);
  PostToFocus(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeys()), static_cast<WORD>(delta)), Pack(screen));
}

void InputKey(UINT vk, bool down, UINT modifiers, bool autoRepeat, bool extended) {
  NoteGuiThread();
  auto& s = Ui();
  vk &= 0xFF;
  ApplyModifiers(modifiers);
  const bool wasDown = (s.asyncKeys[vk] & 0x80) != 0;
  SetDown(s.asyncKeys, vk, down);
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) SetDown(s.asyncKeys, VK_SHIFT, down);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) SetDown(s.asyncKeys, VK_CONTROL, down);
  if (vk == VK_LMENU || vk == VK_RMENU) SetDown(s.asyncKeys, VK_MENU, down);
  const bool alt = (s.asyncKeys[VK_MENU] & 0x80) != 0;
  const bool ctrl = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
  LPARAM lp = 1;
  if (extended) lp |= KF_EXTENDED_BIT;
  if (alt) lp |= KF_ALTDOWN_BIT;
  if (down ? (wasDown || autoRepeat) : true) lp |= KF_REPEAT_BIT;
  if (!down) lp |= KF_UP_BIT;
  PostToFocus(down ? WM_KEYDOWN : WM_KEYUP, vk, lp, (alt && !ctrl) || vk == VK_F10);
}

void InputText(std::u16string_view text) {
  NoteGuiThread();
  for (size_t i = 0; i < text.size(); ++i) {
    std::u16string_view one = text.substr(i, 1);
    // A surrogate pair is one character (which GBK cannot hold: it becomes "?").
    if (one[0] >= 0xD800 && one[0] < 0xDC00 && i + 1 < text.size()) {
      one = text.substr(i, 2);
      ++i;
    }
    const AnsiString bytes = WideToAnsi(one);
    for (char b : bytes) PostToFocus(WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(b)), 1);
  }
}

void InputComposition(bool starting) {
  NoteGuiThread();
  PostToFocus(starting ? WM_IME_STARTCOMPOSITION : WM_IME_ENDCOMPOSITION, 0, 0);
}

void InputCloseRequest(HWND topLevel) {
  // Queued with the input so that it comes after the clicks and keys before it.
  if (Live(topLevel)) Post(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void InputNativeActivate(HWND topLevel, bool active) {
  auto& s = Ui();
  if (active) {
    WindowObject* w = Live(topLevel);
    if (w && (w->style & WS_DISABLED)) {
      ActivateInstead(topLevel);
    } else if (w && s.active != topLevel && !(w->exStyle & WS_EX_NOACTIVATE)) {
      // The manager's answer is followed, never asked back: asking would make the manager
      // answer again, and two answers still on their way (one for a window the program
      // activated since) would then chase each other for ever.
      auto& in = I();
      const HWND outer = in.managerActivated;
      in.managerActivated = topLevel;
      SetActiveWindow(topLevel);
      in.managerActivated = outer;
    }
  } else if (s.active != nullptr) {
    SetActiveWindow(nullptr);
  }
}

void InputNativeBounds(HWND topLevel, const RECT& r) {
  WindowObject* w = Live(topLevel);
  if (w == nullptr || w->parent != nullptr) return;
  if (r == w->rect) return;
  // The same change as our own: WM_WINDOWPOSCHANGING may veto or adjust it, and a window
  // without a sizing border keeps its size whoever asks.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!(w->style & WS_THICKFRAME)) flags |= SWP_NOSIZE;
  SetWindowPos(topLevel, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  // What the window ended up with is what the native window shows.
  if ((w = Live(topLevel)) != nullptr && w->nativeCreated && !(w->rect == r)) {
    CurrentBackend().SetNativeBounds(topLevel, w->rect);
  }
}

void InputNativeMinimized(HWND topLevel, bool minimized) {
  WindowObject* w = Live(topLevel);
  if (w == nullptr || w->parent != nullptr || ((w->style & WS_MINIMIZE) != 0) == minimized) return;
  if (minimized) {
    w->style |= WS_MINIMIZE;
  } else {
    w->style &= ~WS_MINIMIZE;
  }
  LayoutChanged();
  const WPARAM kind = minimized ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  SendMessage(topLevel, WM_SIZE, kind,
              MAKELPARAM(static_cast<WORD>(RectWidth(w->client)), static_cast<WORD>(RectHeight(w->client))));
  if (!minimized && Live(topLevel) != nullptr) RedrawWindow(topLevel, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void InputNativeMaximized(HWND topLevel, bool maximized) {
  WindowObject* w = Live(topLevel);
  if (w == nullptr || w->parent != nullptr || ((w->style & WS_MAXIMIZE) != 0) == maximized) return;
  if (maximized) {
    // Where the window was, should it be restored without the manager later.
    w->restoreRect = w->rect;
    w->style |= WS_MAXIMIZE;
  } else {
    w->style &= ~WS_MAXIMIZE;
  }
  // The frame changes with the state (no sizing border, the restore glyph).
  SetWindowPos(topLevel, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (Live(topLevel) != nullptr) RedrawWindow(topLevel, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// ---------------------------------------------------------------------------------------
// Focus and activation

HWND SetFocus(HWND hwnd) {
  auto& s = Ui();
  HWND old = s.focus;
  if (hwnd == nullptr) {
    s.focus = nullptr;
    if (old && Live(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return nullptr;
  // No focus inside a disabled or minimized chain.
  for (WindowObject* c = w; c != nullptr; c = Live(c->parent)) {
    if (c->style & (WS_DISABLED | WS_MINIMIZE)) return nullptr;
  }
  if (hwnd == s.focus) return hwnd;
  HWND top = TopLevelOf(hwnd);
  WindowObject* tw = Live(top);
  if (top != s.active && tw && !(tw->exStyle & WS_EX_NOACTIVATE) && !tw->messageOnly) {
    SetActiveWindow(top);
    if (Live(hwnd) == nullptr) return nullptr;
    old = s.focus;
    if (hwnd == s.focus) return old;
  }
  s.focus = hwnd;
  UpdateInputMethodForFocus(hwnd);
  if (old && Live(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // A WM_KILLFOCUS handler may have moved the focus elsewhere; then this change is over.
  if (s.focus == hwnd && Live(hwnd)) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return Ui().focus; }

HWND SetActiveWindow(HWND hwnd) {
  auto& s = Ui();
  if (hwnd != nullptr) {
    hwnd = TopLevelOf(hwnd);
    if (hwnd == nullptr) return nullptr;
  }
  HWND old = s.active;
  if (old == hwnd) {
    // The layer's word can lag the system's: a late native focus event followed, or a
    // request the manager dropped. A window the program asks for again is asked for
    // natively again when the system says it does not hold the keys.
    WindowObject* w = hwnd != nullptr ? Live(hwnd) : nullptr;
    if (w && w->nativeCreated && (w->style & WS_VISIBLE) && hwnd != I().managerActivated &&
        !CurrentBackend().NativeWindowActive(hwnd))
      CurrentBackend().ActivateNativeWindow(hwnd);
    return old;
  }
  s.active = hwnd;
  if (old && Live(old)) {
    SendMessage(old, WM_NCACTIVATE, 0, 0);
    if (Live(old)) {
      SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
    }
    if (s.focus && (InSubtree(old, s.focus) || Live(s.focus) == nullptr)) {
      HWND f = s.focus;
      s.focus = nullptr;
      if (Live(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
  }
  if (s.active != hwnd) return old;  // a handler activated another window meanwhile
  if (hwnd == nullptr) {
    if (s.appActive) {
      s.appActive = false;
      const std::vector<HWND> tops = s.topLevels;
      for (HWND t : tops) SendMessage(t, WM_ACTIVATEAPP, 0, 0);
    }
    return old;
  }
  if (!s.appActive) {
    s.appActive = true;
    const std::vector<HWND> tops = s.topLevels;
    for (HWND t : tops) SendMessage(t, WM_ACTIVATEAPP, 1, 0);
    if (s.active != hwnd || Live(hwnd) == nullptr) return old;
  }
  WindowObject* w = Live(hwnd);
  // The active window comes to the top of its band.
  auto& list = s.topLevels;
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  auto pos = list.begin();
  if (!(w->exStyle & WS_EX_TOPMOST)) {
    while (pos != list.end() && (Live(*pos)->exStyle & WS_EX_TOPMOST)) ++pos;
  }
  list.insert(pos, hwnd);
  if (w->nativeCreated && (w->style & WS_VISIBLE) && hwnd != I().managerActivated) {
    CurrentBackend().ActivateNativeWindow(hwnd);
  }
  SendMessage(hwnd, WM_NCACTIVATE, 1, 0);
  if (s.active == hwnd && Live(hwnd)) {
    const WORD how = I().clickActivating ? WA_CLICKACTIVE : WA_ACTIVE;
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND GetActiveWindow() { return Ui().active; }

BOOL MessageBeep(UINT type) {
  CurrentBackend().Beep(type);
  return 1;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (Live(hwnd) == nullptr) return 0;
  SetActiveWindow(hwnd);
  return 1;
}

HWND GetForegroundWindow() { return Ui().appActive ? Ui().active : nullptr; }

// ---------------------------------------------------------------------------------------
// Capture

HWND SetCapture(HWND hwnd) {
  auto& s = Ui();
  HWND old = s.capture;
  if (Live(hwnd) == nullptr) return old;
  s.capture = hwnd;
  if (old && old != hwnd && Live(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  auto& s = Ui();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old && Live(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return 1;
}

HWND GetCapture() { return Ui().capture; }

// ---------------------------------------------------------------------------------------
// Cursor

HCURSOR LoadCursor(HANDLE /*instance*/, int id) {
  static std::map<int, std::unique_ptr<CursorObject>> cursors;
  auto& c = cursors[id];
  if (!c) c = std::make_unique<CursorObject>(CursorObject{id});
  return c.get();
}

int CursorId(HCURSOR cursor) { return cursor ? cursor->id : 0; }

void DefineCursorImage(int id, int width, int height, const std::vector<std::uint32_t>& argb, int hotX, int hotY) {
  CurrentBackend().DefineCursorImage(id, width, height, argb, hotX, hotY);
  // A cursor already showing takes its new picture at once.
  if (CursorId(Ui().cursor) == id && Ui().cursorShowCount >= 0) CurrentBackend().SetCursorShape(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
  auto& s = Ui();
  HCURSOR old = s.cursor;
  s.cursor = cursor;
  if (old != cursor && s.cursorShowCount >= 0) CurrentBackend().SetCursorShape(CursorId(cursor));
  return old;
}

HCURSOR GetCursor() { return Ui().cursor; }

BOOL GetCursorPos(POINT* p) {
  if (p == nullptr) return 0;
  *p = Ui().cursorPos;
  return 1;
}

BOOL SetCursorPos(int x, int y) {
  Ui().cursorPos = POINT{x, y};
  return 1;
}

int ShowCursor(BOOL show) {
  auto& s = Ui();
  s.cursorShowCount += show ? 1 : -1;
  if (s.cursorShowCount == -1 && !show) CurrentBackend().SetCursorShape(0);
  if (s.cursorShowCount == 0 && show) CurrentBackend().SetCursorShape(CursorId(s.cursor));
  return s.cursorShowCount;
}

// ---------------------------------------------------------------------------------------
// Keys

namespace {
SHORT StateOf(const BYTE* keys, int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE k = keys[vk];
  // The side-specific keys follow the generic ones when only those are tracked.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) k |= keys[VK_SHIFT] & 0x80;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) k |= keys[VK_CONTROL] & 0x80;
  if (vk == VK_LMENU || vk == VK_RMENU) k |= keys[VK_MENU] & 0x80;
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}
}  // namespace

SHORT GetKeyState(int vk) { return StateOf(Ui().syncKeys, vk); }

SHORT GetAsyncKeyState(int vk) { return static_cast<SHORT>(StateOf(Ui().asyncKeys, vk) & 0x8000); }

BOOL GetKeyboardState(BYTE* states) {
  if (states == nullptr) return 0;
  std::copy(std::begin(Ui().syncKeys), std::end(Ui().syncKeys), states);
  return 1;
}

UINT GetDoubleClickTime() { return I().doubleClickTime; }

BOOL SetDoubleClickTime(UINT ms) {
  I().doubleClickTime = ms == 0 ? 500 : ms;
  return 1;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (tme == nullptr) return 0;
  auto& in = I();
  if (tme->dwFlags & TME_CANCEL) {
    if ((tme->dwFlags & TME_LEAVE) && in.trackLeave == tme->hwndTrack) in.trackLeave = nullptr;
    return 1;
  }
  if (!(tme->dwFlags & TME_LEAVE)) return 1;
  if (Live(tme->hwndTrack) == nullptr) return 0;
  const POINT p = Ui().cursorPos;
  LRESULT hit = HTNOWHERE;
  HWND over = Ui().capture ? WindowAtPoint(p, {}) : MouseTarget(p, &hit);
  if (Ui().capture) hit = over ? DefaultHitTest(over, p) : HTNOWHERE;
  if (over != tme->hwndTrack || hit != HTCLIENT) {
    PostMessage(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return 1;
  }
  in.trackLeave = tme->hwndTrack;
  return 1;
}

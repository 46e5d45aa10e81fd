// Input methods per window. The program's code page is a double-byte one, so the desktop's
// input method takes part in typing everywhere; a window's mode only says whether it may
// send that window text. Input methods are not selected by name: the desktop's frameworks
// (IBus, Fcitx) can switch to a named engine, but that choice is the whole session's, not a
// window's, and switching it would change the input method of every other program behind
// the user's back. So no input method is offered for selection, and a name does nothing.
#pragma once

#include <vector>

#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"

enum TImeMode {
  imDisable,
  imClose,
  imOpen,
  imDontCare,
  imSAlpha,
  imAlpha,
  imHira,
  imSKata,
  imKata,
  imChinese,
  imSHanguel,
  imHanguel
};
using TImeName = AnsiString;

// Whether the system has input methods: always, for a double-byte code page.
bool InputMethodsAvailable();

// Sets the mode of window (imDontCare until set). imDisable and imClose keep the desktop's
// input method from composing text for window while it has the focus; the other modes let it.
// Takes effect at once when window has the focus.
void SetImeMode(HWND window, TImeMode mode);
TImeMode GetImeMode(HWND window);
// Whether the desktop's input method may compose text for window (nullptr: no window, true).
bool InputMethodEnabled(HWND window);
// Tells the backend whether the input method is on for the window that now has the focus;
// the focus changes call it.
void UpdateInputMethodForFocus(HWND focus);

// The names of the input methods a program can select: none (see above).
const std::vector<TImeName>& InstalledImes();
// The input method a window gets when it names none: the empty name.
TImeName DefaultIme();
// Selects the installed input method named name and returns true; for a name not installed
// (every name here) nothing changes and the answer is false.
bool SetImeName(const TImeName& name);

// The message box as a window of our own: an icon, the text and a row of push buttons under
// them, run modally. While it is up every other visible window of the thread is disabled.
// Enter presses the focused button, Escape and the close button answer the box's cancel
// result (only a box that has one can be closed that way), Tab and the arrow keys move the
// focus along the buttons, and the focused button is drawn as the default one. A button
// whose caption carries a letter after "&" (是(&Y), 否(&N)) is pressed by that letter's key,
// with or without Alt.
#pragma once

#include <vector>

#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"

enum class MessageBoxIcon { None, Error, Question, Warning, Information };

struct MessageBoxButton {
  AnsiString caption;  // shown on the button
  int result = 0;      // what pressing it answers (nonzero)
};

struct MessageBoxContent {
  HWND owner = nullptr;  // the box stays above it and is centred on it
  AnsiString text;
  AnsiString caption;
  MessageBoxIcon icon = MessageBoxIcon::None;
  std::vector<MessageBoxButton> buttons;  // left to right; at least one
  int defaultIndex = 0;   // the button focused first
  int cancelResult = 0;   // answered by Escape or closing; 0: the box cannot be closed so
  POINT pos{-1, -1};      // the top-left corner (screen); -1: centred
};

// The window class name of message boxes, for tests that look for them.
inline constexpr const char* kMessageBoxClass = "VorlixMessageBox";

// Shows the box and runs its modal loop; returns the result of the button pressed (or the
// cancel result). A WM_QUIT arriving meanwhile ends the box with the cancel result (the
// last button's when it has none) and is posted again for the outer loop.
int RunMessageBox(const MessageBoxContent& content);

// The box of a MessageBox call: the buttons of the MB_* type in the system's language, the
// icon of its MB_ICON* bits and its MB_DEFBUTTONn.
int ShowMessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type);
// The content ShowMessageBox shows, exposed for tests.
MessageBoxContent MessageBoxContentOf(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type);

// The message queue of the GUI thread: sending, posting, peeking, waiting and dispatching.
//
// Retrieval order (GetMessage, PeekMessage), as classic: posted messages in posting order,
// then input messages (mouse, keys, typed text) in their order, then WM_QUIT once
// PostQuitMessage was called, then WM_PAINT for a window whose update region is not empty
// (parents before children), then WM_TIMER for a due timer. WM_PAINT and WM_TIMER are not
// queued: they are made when nothing else is waiting, so a posted message always comes
// before a paint, and a paint before a timer.
#pragma once

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Calls the window's procedure at once and returns its result; 0 for an invalid window.
// GUI thread only.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a message for hwnd (nullptr: a message for the thread itself, which
// DispatchMessage ignores) and wakes the GUI thread. Safe from any thread. FALSE when
// hwnd is not a window.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Looks for a message for hwnd (nullptr: any; HWND(-1): thread messages only) in
// [filterMin, filterMax] (both 0: all) without waiting. With PM_REMOVE the message is taken
// off the queue (for WM_PAINT nothing is taken: the update region stays until validated;
// for WM_TIMER the timer restarts its interval). Returns FALSE when none matched.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Whether a message for hwnd (nullptr: any) with this message number and wParam waits
// among the posted and input messages, wherever it stands in the queue; nothing is removed.
// Native events waiting are taken in first, as PeekMessage does.
BOOL MessageWaiting(HWND hwnd, UINT message, WPARAM wParam);
// Waits for a matching message and removes it. Returns 0 for WM_QUIT, else nonzero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Calls the procedure of msg->hwnd (or the timer's procedure for a WM_TIMER that carries
// one). Thread messages are not dispatched.
LRESULT DispatchMessage(const MSG* msg);
// For WM_KEYDOWN/WM_SYSKEYDOWN of a key that types a character, posts WM_CHAR/WM_SYSCHAR
// (Enter 13, Tab 9, Esc 27, Backspace 8, Ctrl+letter 1..26, letters, digits and
// punctuation by the US layout and the Shift and Caps Lock states). Keys the input method
// processes (VK_PROCESSKEY) type nothing here: their text comes as WM_CHAR from InputText.
BOOL TranslateMessage(const MSG* msg);
// Makes GetMessage return 0 (WM_QUIT with wParam = exitCode) once the posted and input
// messages before it are retrieved.
void PostQuitMessage(int exitCode);
// Waits until a message is queued, a timer is due or the backend has events; processes
// the backend's events.
BOOL WaitMessage();
// The time (clock ticks) and cursor position (screen, x in the low word) of the message
// last retrieved by GetMessage or PeekMessage.
LONG GetMessageTime();
DWORD GetMessagePos();

// Queue status bits for GetQueueStatus / the input check of idle loops.
constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
constexpr UINT QS_ALLINPUT = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT;
// The kinds of message waiting (low word), masked by flags.
DWORD GetQueueStatus(UINT flags);
// True when the calling thread is the GUI thread (the thread that first used the layer).
bool IsGuiThread();

// Input: the entry points the backend (and tests) feed mouse, keyboard and typed text
// through, and the state they drive: focus, activation, capture, cursor, key states,
// double-click synthesis.
//
// The entry points hit-test with WM_NCHITTEST, respect mouse capture and disabled windows,
// and queue the classic messages (MSG.time from the clock, client coordinates packed in
// lParam, MK_* flags in wParam). Activation by a click (WM_MOUSEACTIVATE) and WM_SETCURSOR
// happen while the input is taken in.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/window/window.h"

// ---- Virtual keys ----
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SELECT = 0x29;
constexpr UINT VK_PRINT = 0x2A;
constexpr UINT VK_EXECUTE = 0x2B;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD1 = 0x61;
constexpr UINT VK_NUMPAD2 = 0x62;
constexpr UINT VK_NUMPAD3 = 0x63;
constexpr UINT VK_NUMPAD4 = 0x64;
constexpr UINT VK_NUMPAD5 = 0x65;
constexpr UINT VK_NUMPAD6 = 0x66;
constexpr UINT VK_NUMPAD7 = 0x67;
constexpr UINT VK_NUMPAD8 = 0x68;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;       // ;:
constexpr UINT VK_OEM_PLUS = 0xBB;    // =+
constexpr UINT VK_OEM_COMMA = 0xBC;   // ,<
constexpr UINT VK_OEM_MINUS = 0xBD;   // -_
constexpr UINT VK_OEM_PERIOD = 0xBE;  // .>
constexpr UINT VK_OEM_2 = 0xBF;       // /?
constexpr UINT VK_OEM_3 = 0xC0;       // `~
constexpr UINT VK_OEM_4 = 0xDB;       // [{
constexpr UINT VK_OEM_5 = 0xDC;       // \|
constexpr UINT VK_OEM_6 = 0xDD;       // ]}
constexpr UINT VK_OEM_7 = 0xDE;       // '"
constexpr UINT VK_PROCESSKEY = 0xE5;  // a key the input method took

// ---- Entry points ----
enum class MouseButton { Left, Right, Middle };
// Modifier flags the backend reports with each event.
constexpr UINT MOD_SHIFT_KEY = 0x1;
constexpr UINT MOD_CONTROL_KEY = 0x2;
constexpr UINT MOD_ALT_KEY = 0x4;

// The mouse moved to the screen point. Queues WM_MOUSEMOVE / WM_NCMOUSEMOVE (consecutive
// moves to the same window are merged into the last one) after WM_SETCURSOR.
void InputMouseMove(POINT screen, UINT modifiers = 0);
// A button went down or up at the screen point. A press first activates the top-level
// window under it (WM_MOUSEACTIVATE; non-activating windows stay inactive), then queues
// WM_xBUTTONDOWN, WM_xBUTTONDBLCLK (second press within GetDoubleClickTime and
// SM_CXDOUBLECLK x SM_CYDOUBLECLK on a window whose class has CS_DBLCLKS) or the
// WM_NCxBUTTON* forms outside the client area. A press on a disabled top-level window (the
// owner of a modal window) brings the modal window up, activates it and beeps instead.
void InputMouseButton(MouseButton button, bool down, POINT screen, UINT modifiers = 0);
// The wheel turned by delta (multiples of WHEEL_DELTA, positive away from the user):
// WM_MOUSEWHEEL to the focus window.
void InputMouseWheel(int delta, POINT screen, UINT modifiers = 0);
// A key went down (autoRepeat: again while held) or up: WM_KEYDOWN/WM_KEYUP, or the
// WM_SYS* forms while Alt is held without Ctrl (and for F10), to the focus window (the
// active window when nothing has the focus).
void InputKey(UINT vk, bool down, UINT modifiers = 0, bool autoRepeat = false, bool extended = false);
// Text an input method (or a key the layout maps beyond ASCII) produced: each character
// becomes WM_CHAR messages with its GBK bytes, lead byte first, queued to the focus
// window. Characters GBK cannot hold become "?".
void InputText(std::u16string_view text);
// An input method began (starting) or ended a composition: WM_IME_STARTCOMPOSITION or
// WM_IME_ENDCOMPOSITION queued to the focus window, ahead of the text it will commit.
void InputComposition(bool starting);
// The user asked to close a top-level window: queues WM_SYSCOMMAND SC_CLOSE, whose
// default handling sends WM_CLOSE.
void InputCloseRequest(HWND topLevel);
// The backend's native window was activated or deactivated by the window manager. A
// disabled window passes the activation on to its modal window.
void InputNativeActivate(HWND topLevel, bool active);
// The window manager moved or resized a native window (window rectangle, screen): the
// same SetWindowPos as the program's own (a window without WS_THICKFRAME keeps its size,
// and the native window is put back to what the window ended up with).
void InputNativeBounds(HWND topLevel, const RECT& windowRect);
// The window manager iconified a native window (minimized) or mapped it again: the window
// follows (WS_MINIMIZE, WM_SIZE) without asking the manager back.
void InputNativeMinimized(HWND topLevel, bool minimized);
// The window manager maximised a native window (maximized) or restored it (its own keys,
// a double click in a task bar, another program's request): the window follows
// (WS_MAXIMIZE, the caption's restore or maximise glyph) without asking the manager back;
// its bounds come through InputNativeBounds.
void InputNativeMaximized(HWND topLevel, bool maximized);

// ---- Sounds ----
// The alert of a message-box type (MB_OK, MB_ICON*), through the backend.
BOOL MessageBeep(UINT type);

// ---- Focus and activation ----
// Gives the keyboard focus to hwnd (nullptr: to nobody): WM_KILLFOCUS to the old focus
// (wParam = the new one), then WM_SETFOCUS to the new (wParam = the old one). Activates
// hwnd's top-level window first when it is not active. Fails (nullptr) for a window that
// is invalid or sits in a disabled chain. Returns the previous focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Makes the top-level window the active one: WM_NCACTIVATE(FALSE) and WM_ACTIVATE
// (WA_INACTIVE) to the old one, whose focus is killed; WM_ACTIVATEAPP when the application
// becomes active; WM_NCACTIVATE(TRUE) and WM_ACTIVATE(WA_ACTIVE) to the new one, whose
// default handling gives it the focus. Returns the previously active window.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// ---- Capture ----
// Sends the mouse to hwnd wherever it is. The window losing the capture gets
// WM_CAPTURECHANGED (lParam = the new capture window). Returns the previous capture.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Cursor ----
// Cursor handles: the standard shapes (LoadCursor(nullptr, IDC_ARROW) ...) and cursors the
// class library registers by id; the backend maps the id to a native shape.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_UPARROW = 32516;
constexpr int IDC_SIZE = 32640;
constexpr int IDC_ICON = 32641;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;
constexpr int IDC_APPSTARTING = 32650;
constexpr int IDC_HELP = 32651;
// The cursor of a standard id or of an id the caller defines (the same handle each time).
HCURSOR LoadCursor(HANDLE instance, int id);
inline HCURSOR LoadCursor(HANDLE instance, const char* id) {
  return LoadCursor(instance, static_cast<int>(reinterpret_cast<std::uintptr_t>(id)));
}
// The id a cursor was made with (0 for nullptr).
int CursorId(HCURSOR cursor);
// Gives cursor id a picture drawn by the program (width x height pixels 0xAARRGGBB,
// row-major, alpha 0 transparent) with its hot spot; the backend shows it for that id.
void DefineCursorImage(int id, int width, int height, const std::vector<std::uint32_t>& argb, int hotX, int hotY);
// Sets the shape shown and returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The position of the last mouse input, in screen coordinates.
BOOL GetCursorPos(POINT* p);
BOOL SetCursorPos(int x, int y);
// Hides the cursor while the count is negative.
int ShowCursor(BOOL show);

// ---- Keys ----
// State as of the message last retrieved: bit 15 set while down, bit 0 toggled (Caps Lock).
SHORT GetKeyState(int vk);
// State now (as the entry points last reported).
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE* states);  // 256 entries

// ---- Double clicks ----
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);

// ---- Mouse leave/hover tracking ----
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = HOVER_DEFAULT;
};
// TME_LEAVE: one WM_MOUSELEAVE when the mouse leaves hwndTrack's client area (at once when
// it is not there now). TME_HOVER is accepted and not reported.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

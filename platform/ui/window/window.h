// Windows: classes, creation and destruction, the replaceable window procedure, the tree of
// parents, children and owners with its Z order, styles, window longs and properties,
// window text, geometry (window and client rectangles, SetWindowPos, ShowWindow) and the
// default window procedure.
//
// A child window (WS_CHILD) lives only in this tree; its rectangle is in the parent's
// client coordinates. A top-level window is hosted by the backend as a native window; its
// rectangle is in screen coordinates and it owns the backing image all its children draw
// into. Every function runs on the GUI thread, except PostMessage (message_loop.h) and
// IsWindow, which any thread may call.
#pragma once

#include <functional>

#include "platform/rtl/types.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"

using ATOM = WORD;
struct CursorObject;
using HCURSOR = CursorObject*;

// ---- Window procedures ----
// A window procedure; C++ objects bind themselves into it (a lambda capturing this).
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// The handle of a procedure in the procedure table: what GetWindowLongPtr(GWLP_WNDPROC)
// answers and SetWindowLongPtr(GWLP_WNDPROC) takes, so subclassing chains are written the
// classic way (save the previous value, forward with CallWindowProc). WNDPROC{} is none.
enum class WNDPROC : LONG_PTR {};

// Enters fn into the procedure table and returns its handle. The entry lives until
// FreeWindowProc, even while windows still use it (a call in progress finishes safely).
WNDPROC MakeWindowProc(WindowProc fn);
// Removes a procedure made by MakeWindowProc; windows still using it then answer 0.
void FreeWindowProc(WNDPROC proc);
// Calls the procedure proc with the message; 0 when proc is none or freed.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The default handling of every message (see the .cpp for the list).
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// DefWindowProc as a procedure handle, for classes that only need the default.
WNDPROC DefWindowProcHandle();
// What DefWindowProc asks first for WM_CONTEXTMENU (lParam: the screen point, (-1, -1) from
// the keyboard), before passing the message to the parent: the class library's popup menus
// hook in here. True when a menu was shown.
using ContextMenuHandler = bool (*)(HWND hwnd, LPARAM screenPos);
void SetContextMenuHandler(ContextMenuHandler handler);
// What DefWindowProc runs for WM_SYSCOMMAND SC_MOUSEMENU and SC_KEYMENU: the window's system
// menu shown at the screen point, answering the SC_* command chosen (0: none). The class
// library's menus hook in here; without a handler there is no system menu.
using SystemMenuHandler = WPARAM (*)(HWND hwnd, POINT screen);
void SetSystemMenuHandler(SystemMenuHandler handler);

// ---- Classes ----
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr UINT CS_DROPSHADOW = 0x00020000;

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc{};
  int cbClsExtra = 0;
  int cbWndExtra = 0;  // bytes of window longs at offsets 0.. for GetWindowLongPtr
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  // A brush, or a system colour index + 1 cast to HBRUSH (COLOR_WINDOW + 1): the
  // background WM_ERASEBKGND paints by default.
  HBRUSH hbrBackground = nullptr;
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;  // GBK; names compare without case
};
// Registers a class; returns its atom, or 0 when the name is taken or missing.
ATOM RegisterClass(const WNDCLASS* wc);
// Removes a class no window uses any more; FALSE otherwise.
BOOL UnregisterClass(const char* className);
BOOL GetClassInfo(const char* className, WNDCLASS* wc);
// Copies the window's class name (GBK, terminated) into buffer; returns its length.
int GetClassName(HWND hwnd, char* buffer, int maxCount);

constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
LONG_PTR GetClassLongPtr(HWND hwnd, int index);
LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

// ---- Styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// ---- Creation and destruction ----
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
// Creates a window of a registered class. The messages, in order: WM_GETMINMAXINFO
// (top-level), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, then WM_SIZE and WM_MOVE, then
// WM_PARENTNOTIFY to the parent, then the showing when WS_VISIBLE is set. WM_NCCREATE
// answering 0 or WM_CREATE answering -1 destroys the window and returns nullptr. For a
// child, id is its control id; for a top-level window parent is its owner.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, LONG_PTR id, void* param);
// Destroys the window, its children and the windows it owns: hides it, moves focus,
// activation and capture away, sends WM_DESTROY (parent before children) and WM_NCDESTROY
// (children before parent), kills its timers and removes its queued messages.
BOOL DestroyWindow(HWND hwnd);
// True while hwnd names a live window. Safe from any thread.
BOOL IsWindow(HWND hwnd);

// ---- Tree ----
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;
// Z order: GW_HWNDFIRST is the topmost sibling, GW_HWNDNEXT goes down.
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);  // the topmost child (hwnd nullptr: the topmost top-level)
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);
// Moves hwnd under newParent (nullptr: makes it top-level). Returns the old parent.
HWND SetParent(HWND hwnd, HWND newParent);
// True when child is a descendant of parent by WS_CHILD links.
BOOL IsChild(HWND parent, HWND child);
// Calls fn for every descendant of hwnd, depth first, top of the Z order first; stops
// when fn answers FALSE.
BOOL EnumChildWindows(HWND hwnd, const std::function<BOOL(HWND)>& fn);
// Calls fn for every top-level window, topmost first.
BOOL EnumWindows(const std::function<BOOL(HWND)>& fn);

// ---- Window longs, properties, text ----
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
// Reads a window long: the negative indexes above, or a byte offset into the class's
// cbWndExtra area. 0 for an invalid window or offset.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Sets one and returns the previous value. Setting GWL_STYLE/GWL_EXSTYLE sends
// WM_STYLECHANGING/WM_STYLECHANGED; the frame is recalculated only by
// SetWindowPos(SWP_FRAMECHANGED), as classic.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
inline LONG_PTR GetWindowLong(HWND hwnd, int index) { return GetWindowLongPtr(hwnd, index); }
inline LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtr(hwnd, index, value); }
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);

BOOL SetProp(HWND hwnd, const char* name, HANDLE value);
HANDLE GetProp(HWND hwnd, const char* name);
HANDLE RemoveProp(HWND hwnd, const char* name);

// Through WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH, so subclassed windows see them.
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
// The whole text at once (a convenience over the two calls above).
AnsiString GetWindowTextString(HWND hwnd);

// ---- Geometry ----
// The window rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* r);
// The client area: (0, 0, width, height).
BOOL GetClientRect(HWND hwnd, RECT* r);
// Grows the client rectangle r into the window rectangle the styles would give.
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle);
// The window's shape: rgn (window coordinates, relative to the window rectangle's top-left)
// becomes the part of the window that shows and that the mouse finds; outside it the
// parent or whatever lies below shows and takes the clicks. The window owns rgn from then
// on (it is deleted here; the caller must not use it again); nullptr takes the shape away.
// With redraw the window and what it uncovered are repainted. FALSE for an invalid window
// (rgn then stays the caller's).
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
// Copies the window's shape into rgn and returns its kind; ERROR_REGION (0) when the window
// has none (or hwnd or rgn is invalid).
int GetWindowRgn(HWND hwnd, HRGN rgn);
// The monitor of the window's rectangle (see MonitorFromRect).
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
// Insert-after values of SetWindowPos.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
// HWND_MESSAGE as a parent makes a message-only window (never shown, never hit).
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(-3);

// Moves, sizes, reorders, shows or hides hwnd. Sends WM_WINDOWPOSCHANGING (which may
// change the request), WM_NCCALCSIZE when the size or frame changes, then
// WM_WINDOWPOSCHANGED, whose default handling sends WM_MOVE and WM_SIZE. Uncovered parts
// of the parent and the changed parts of the window are invalidated unless SWP_NOREDRAW.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
// Shows or hides: WM_SHOWWINDOW, then the SetWindowPos change. Showing a top-level window
// activates it unless the command, WS_EX_NOACTIVATE or the window's kind says otherwise.
// Returns whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int cmd);
// WS_VISIBLE of the window and all its ancestors.
BOOL IsWindowVisible(HWND hwnd);
// Enables or disables: sends WM_ENABLE; disabling takes focus and capture away from the
// window and its children. Returns whether it was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// The program shows the top-level window hwnd modally over opener (modal true; nullptr: its
// owner) or has ended that (false). The window manager is told: the window is transient for
// its opener and in the modal state. A window made while it is up and owned by a window it
// disabled is made transient for it, so that the manager keeps it above the modal window.
void SetWindowModal(HWND hwnd, HWND opener, bool modal);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

// ---- Coordinates ----
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);
// Converts points from from's client coordinates to to's (nullptr = the screen). Returns
// the horizontal offset in the low word and the vertical in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The deepest visible, enabled window at the screen point, by geometry (child windows
// that are disabled or hidden yield their parent), as the mouse finds it: a window whose
// WM_NCHITTEST answers HTTRANSPARENT (a hint window laid over a cell, a group box) lets the
// point through to the window beneath, so that the control found for hints and drags is
// the one that takes the clicks there.
HWND WindowFromPoint(POINT screen);
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;
// The child of parent (one level) containing the point in parent's client coordinates;
// parent itself when no child does, nullptr when the point is outside parent.
HWND ChildWindowFromPoint(HWND parent, POINT client);
HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT flags);

// ---- Layered windows ----
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
// How the backend shows a top-level window with WS_EX_LAYERED: with LWA_ALPHA at a constant
// opacity of alpha / 255, with LWA_COLORKEY without its pixels of the colour key. FALSE for
// a window without the layered style; taking the style away drops the attributes.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

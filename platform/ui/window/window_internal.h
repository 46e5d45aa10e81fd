// The window layer's own state, shared by its source files and by nothing else: the window
// object behind an HWND, the class and procedure tables, the queue and the focus, capture
// and activation state. Callers outside platform/ui use the public headers.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/base/messages.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/scrollbars.h"
#include "platform/ui/window/window.h"

namespace ui_detail {

struct WindowClassData {
  ATOM atom = 0;
  AnsiString name;  // as registered
  UINT style = 0;
  WNDPROC proc{};
  int wndExtra = 0;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::vector<BYTE> classExtra;  // cbClsExtra bytes
  int windows = 0;               // live windows of the class
};

struct ProcEntry {
  WindowProc fn;
  bool freed = false;  // FreeWindowProc ran: answers 0 from now on
};

}  // namespace ui_detail

struct WindowObject {
  ui_detail::WindowClassData* cls = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;        // the parent of a child window
  HWND owner = nullptr;         // the owner of a top-level window
  std::vector<HWND> children;   // Z order, topmost first
  RECT rect;                    // parent's client coordinates (child) or screen (top-level)
  RECT client;                  // window coordinates
  AnsiString text;
  HICON iconBig = nullptr;      // WM_SETICON ICON_BIG, not owned
  HICON iconSmall = nullptr;    // WM_SETICON ICON_SMALL, not owned
  WNDPROC proc{};
  std::shared_ptr<ui_detail::ProcEntry> procEntry;  // the entry of proc
  LONG_PTR id = 0;              // GWLP_ID
  LONG_PTR userData = 0;        // GWLP_USERDATA
  std::vector<BYTE> extra;      // cbWndExtra bytes
  std::map<AnsiString, HANDLE> props;  // upper-cased names
  Region update;                // window coordinates
  bool erase = false;           // WM_ERASEBKGND pending
  bool ncPaint = false;         // WM_NCPAINT pending
  bool internalPaint = false;   // RDW_INTERNALPAINT
  ScrollBarModel hscroll;
  ScrollBarModel vscroll;
  bool destroying = false;
  bool messageOnly = false;     // parent HWND_MESSAGE: never shown or hit
  bool nativeCreated = false;
  std::unique_ptr<Surface> surface;  // the backing image (top-level windows)
  Region dirty;                 // top-level: drawn since the last present, window coordinates
  RECT restoreRect;             // rectangle before maximizing
  LRESULT ncPressed = 0;        // the caption button drawn pushed (HTCLOSE...), 0: none
  DWORD layeredFlags = 0;       // LWA_* of SetLayeredWindowAttributes, 0: none set
  COLORREF layeredKey = 0;      // the colour key
  BYTE layeredAlpha = 255;      // the opacity
  std::optional<Region> shape;  // SetWindowRgn's region, window coordinates; none: the whole rectangle
  // VisibleRegion's answers by (client only, clip children, clip siblings), each valid while
  // the window tree's layout generation is the one it was computed in.
  struct VisibleCache {
    unsigned long long generation = 0;
    Region region;
  };
  VisibleCache visible[8];
};

namespace ui_detail {

// An input message with the state of the modifier keys and mouse buttons when it happened
// (KS_* bits), which GetKeyState reports once the message is retrieved.
struct QueuedInput {
  MSG msg;
  WORD keys = 0;
  // Keys, typed text and the wheel go to the window that has the focus when they are taken
  // from the queue, not when they arrived: a click or a dialog queued before them may
  // still move the focus, and typing ahead must follow it.
  bool toFocus = false;
  bool sysKey = false;  // Alt without Ctrl, or F10: a WM_SYSKEY… message wherever it goes
};
constexpr WORD KS_SHIFT = 0x01;
constexpr WORD KS_CONTROL = 0x02;
constexpr WORD KS_MENU = 0x04;
constexpr WORD KS_CAPITAL = 0x08;  // Caps Lock toggled on
constexpr WORD KS_LBUTTON = 0x10;
constexpr WORD KS_RBUTTON = 0x20;
constexpr WORD KS_MBUTTON = 0x40;

struct UiState {
  std::mutex mutex;                      // guards live, posted, input, quit (PostMessage)
  std::unordered_set<HWND> live;         // written on the GUI thread under mutex
  std::deque<MSG> posted;
  std::deque<QueuedInput> input;
  bool quitPending = false;
  int quitCode = 0;
  std::thread::id guiThread;
  bool guiThreadSet = false;

  std::unordered_map<HWND, std::unique_ptr<WindowObject>> windows;  // owns live windows
  std::vector<std::unique_ptr<WindowObject>> zombies;  // destroyed, freed at the loop's top
  std::vector<std::shared_ptr<ProcEntry>> freedProcs;  // freed procedures, released with the zombies
  HWND lastHwnd = nullptr;               // the window Live found last (a lookup cache)
  WindowObject* lastObject = nullptr;
  std::vector<HWND> topLevels;           // Z order, topmost first
  std::vector<std::unique_ptr<WindowClassData>> classes;
  std::unordered_map<LONG_PTR, std::shared_ptr<ProcEntry>> procs;
  LONG_PTR nextProc = 1;
  ATOM nextAtom = 0xC000;
  int sendDepth = 0;                     // SendMessage calls in progress

  HWND focus = nullptr;
  HWND active = nullptr;
  std::vector<HWND> modalWindows;        // windows shown modally (SetWindowModal), innermost last
  HWND capture = nullptr;
  bool appActive = false;
  POINT cursorPos;
  HCURSOR cursor = nullptr;
  int cursorShowCount = 0;
  BYTE asyncKeys[256] = {};
  BYTE syncKeys[256] = {};
  DWORD messageTime = 0;
  POINT messagePos;
};

// The state of the window system (windows, queues, focus, capture, input); one per process.
UiState& Ui();
// The window object of a live hwnd, else nullptr. GUI thread.
WindowObject* Live(HWND hwnd);
// Records the calling thread as the GUI thread on first use.
void NoteGuiThread();
// Frees destroyed windows when no message is being handled.
void CollectZombies();

// Shows the window's icons on its native window (a top-level one made natively): the small
// and big icons set with WM_SETICON, each standing in for the other when it is missing.
void ShowNativeIcons(HWND hwnd);

// ---- Geometry (window.cpp, nonclient.cpp) ----
HWND TopLevelOf(HWND hwnd);
// Screen position of the window rectangle's and of the client area's top-left.
POINT WindowScreenOrigin(HWND hwnd);
POINT ClientScreenOrigin(HWND hwnd);
// Position of the window rectangle's top-left on its top-level's backing surface.
POINT WindowSurfaceOrigin(HWND hwnd);
// The window's width and height.
inline int RectWidth(const RECT& r) { return r.right - r.left; }
inline int RectHeight(const RECT& r) { return r.bottom - r.top; }
// The client rectangle the default WM_NCCALCSIZE gives a window rectangle r (any origin).
RECT DefaultClientRect(DWORD style, DWORD exStyle, const RECT& r);
// The frame widths: border (outer frame) and edge (WS_EX_CLIENTEDGE / STATICEDGE) insets.
int FrameInset(DWORD style, DWORD exStyle);
int EdgeInset(DWORD exStyle);
int CaptionHeight(DWORD style, DWORD exStyle);
// The default WM_NCHITTEST answer for a screen point.
LRESULT DefaultHitTest(HWND hwnd, POINT screen);
// Whether the window and its ancestors are visible / enabled.
bool ChainVisible(HWND hwnd);
bool ChainEnabled(HWND hwnd);
// Whether the point (window coordinates) lies inside the window's rectangle and its shape.
bool HoldsPoint(const WindowObject* w, POINT inWindow);
// The area window w covers when its window rectangle is at (in any coordinates): the
// rectangle, cut to the window's shape when it has one.
Region WindowArea(const WindowObject* w, const RECT& at);
// The deepest window under the screen point by geometry, skipping the windows in skip.
HWND WindowAtPoint(POINT screen, const std::vector<HWND>& skip);
// The window under the screen point whose WM_NCHITTEST does not answer HTTRANSPARENT, and
// that answer in hit; nullptr when none (or when the hit test destroyed the window).
HWND HitWindowAt(POINT screen, LRESULT* hit);
// Descendants of hwnd including itself.
bool InSubtree(HWND root, HWND hwnd);

// ---- Painting (paint.cpp) ----
// Adds rgn (window coordinates of hwnd) to the update regions of hwnd and, with
// allChildren, of the descendants it covers.
void InvalidateWindowRegion(HWND hwnd, const Region& rgn, bool erase, bool frame, bool allChildren);
// The window needing a paint first (parents before children), restricted to filter.
HWND FindWindowToPaint(HWND filter);
// The visible area of hwnd (window or client part) in its surface's coordinates.
Region VisibleRegion(HWND hwnd, bool clientOnly, bool clipChildren, bool clipSiblings);
// Whether two rectangles share a pixel; whether outer holds every pixel of inner.
bool RectsOverlap(const RECT& a, const RECT& b);
bool RectCovers(const RECT& outer, const RECT& inner);
// Every change of what the visible regions depend on (a window's rectangles, style,
// parent, Z order, existence) calls this, which retires every cached visible region.
void LayoutChanged();
// Marks a part of a top-level's backing surface (surface coordinates) as drawn.
void MarkDirty(HWND topLevel, const RECT& r);
// Called when a top-level window's size changed: resizes its backing surface.
void ResizeSurface(WindowObject* w);

// ---- Timers (timers.cpp) ----
// A due WM_TIMER for filter (nullptr: any window or thread timer), restarting it on removal.
bool TakeDueTimer(HWND filter, MSG* msg, bool remove);
// Milliseconds until the next timer (user or internal) is due; -1 when there is none.
int MillisUntilNextTimer();
void KillWindowTimers(HWND hwnd);
// Runs the procedure of a WM_TIMER that carries one; false when it has none.
bool DispatchTimerProc(const MSG& msg);
// Internal timers the layer itself uses (caret blink, scroll-bar repeat): fn runs during
// message retrieval when due, not as a WM_TIMER of any window.
UINT_PTR SetInternalTimer(UINT elapse, std::function<void()> fn);
void KillInternalTimer(UINT_PTR id);
void RunDueInternalTimers();

// ---- Input and focus (input.cpp) ----
void OnWindowDestroying(HWND hwnd);   // moves focus, activation, capture away from hwnd's subtree
void OnWindowHidden(HWND hwnd);
void NoteRetrievedInput(const QueuedInput& in);  // updates the synchronous key state
// The KS_* snapshot of the asynchronous key state.
WORD KeySnapshot();
// The window that keys go to now: the focus, else the active window (noFocus is then
// set); nullptr when that window's chain is disabled or there is none.
HWND KeyTarget(bool* noFocus);

// ---- Caret (caret.cpp) ----
void CaretHideForPaint(HWND hwnd);
void CaretShowAfterPaint(HWND hwnd);
void CaretWindowDestroyed(HWND hwnd);

// ---- Scroll bars (scrollbars.cpp) ----
ScrollBarModel& BarState(WindowObject* w, int bar);
// Runs the tracking loop of a press at screen point on hwnd's bar (HTVSCROLL/HTHSCROLL).
void TrackWindowScrollBar(HWND hwnd, LRESULT hit, POINT screen);

// ---- Non-client painting (nonclient.cpp) ----
void DefaultNcPaint(HWND hwnd, HRGN clip);
void DefaultEraseBackground(HWND hwnd, HDC dc);
// Whether the caption button hit (HTCLOSE, HTMAXBUTTON, HTMINBUTTON) acts now.
bool CaptionButtonEnabled(const WindowObject* w, LRESULT hit);
// Runs the loop of a press on a caption button: the button shows pushed while the pointer
// is over it. True when the button came up over it (the button's command is then due).
bool TrackCaptionButton(HWND hwnd, LRESULT hit);

// ---- Layered windows (layered.cpp) ----
// The window lost WS_EX_LAYERED: its attributes are forgotten and it shows plainly.
void DropLayeredAttributes(HWND hwnd);

}  // namespace ui_detail

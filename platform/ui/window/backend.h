// The interface to the native window system. Top-level windows (not WS_CHILD) are native
// windows of the backend; the window layer calls it to create, place, show and present
// them, and it feeds native input back through input.h. The layer works without one
// installed (headless): a default backend keeps no native windows and waits on a condition
// variable, so PostMessage from another thread still wakes the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

// What a native window is for, from its styles: windows that never take the activation
// (drop-downs, hints) are popups or tool tips for the window manager.
enum class NativeWindowKind { Normal, Dialog, Popup, ToolTip };

struct NativeWindowInfo {
  NativeWindowKind kind = NativeWindowKind::Normal;
  HWND owner = nullptr;     // the owner's native window, if any
  bool topmost = false;     // WS_EX_TOPMOST
  bool noActivate = false;  // WS_EX_NOACTIVATE
  bool frameless = true;    // the layer draws frames itself
  DWORD layeredFlags = 0;   // LWA_ALPHA, LWA_COLORKEY of a layered window (see SetNativeLayered)
  COLORREF colorKey = 0;
  BYTE alpha = 255;
  std::optional<Region> shape;  // the window's shape (see SetNativeShape), window coordinates
};

// An icon as the native window system shows it: width x height pixels 0xAARRGGBB,
// row-major (alpha 0 where transparent); no pixels: no icon.
struct NativeIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // A native window for the top-level window hwnd, at rect (screen), not yet shown.
  virtual void CreateNativeWindow(HWND hwnd, const NativeWindowInfo& info, const RECT& rect) = 0;
  virtual void DestroyNativeWindow(HWND hwnd) = 0;
  // Moves and sizes the native window to rect (screen).
  virtual void SetNativeBounds(HWND hwnd, const RECT& rect) = 0;
  // Shows (optionally taking the activation) or hides it.
  virtual void ShowNativeWindow(HWND hwnd, bool show, bool activate) = 0;
  // Puts it above the other native windows.
  virtual void RaiseNativeWindow(HWND hwnd) = 0;
  // Gives it the native activation (keyboard input).
  virtual void ActivateNativeWindow(HWND hwnd) = 0;
  // Whether it holds the keyboard input now, by the system's word (which the layer's own
  // can lag); a backend that cannot tell says it does.
  virtual bool NativeWindowActive(HWND /*hwnd*/) { return true; }
  virtual void SetNativeTitle(HWND hwnd, const WideString& title) = 0;
  // The icons the native window shows: small (title bars, task lists) and big (window
  // switchers); both without pixels: the window has none. Backends without icons ignore it.
  virtual void SetNativeIcon(HWND /*hwnd*/, const NativeIcon& /*small*/, const NativeIcon& /*big*/) {}
  // Shows the area r (window coordinates) of the window's backing surface.
  virtual void PresentNativeWindow(HWND hwnd, const Surface& surface, const RECT& r) = 0;
  // Shows the cursor shape of a cursor id (IDC_*, or an id the class library registered).
  virtual void SetCursorShape(int cursorId) = 0;
  // Gives a cursor id a picture of its own: width x height pixels 0xAARRGGBB, row-major,
  // and the hot spot. A backend without pictures keeps showing the id's plain shape.
  virtual void DefineCursorImage(int /*cursorId*/, int /*width*/, int /*height*/,
                                 const std::vector<std::uint32_t>& /*argb*/, int /*hotX*/, int /*hotY*/) {}
  // Processes pending native events (which call the input entry points), waiting up to
  // timeoutMs (-1: without limit) for one to arrive or for Wake. Returns when at least one
  // event was processed, when woken, or when the time is up.
  virtual void ProcessEvents(int timeoutMs) = 0;
  // Interrupts ProcessEvents from any thread.
  virtual void Wake() = 0;
  // The user pressed on the caption (move) or on a sizing edge (hit is HTLEFT ...
  // HTBOTTOMRIGHT): the window manager takes over the drag. Backends without one ignore it;
  // BeginNativeMove returns whether the window manager took the move (else the layer moves
  // the window itself).
  virtual bool BeginNativeMove(HWND /*hwnd*/) { return false; }
  virtual void BeginNativeResize(HWND /*hwnd*/, LRESULT /*hit*/) {}
  // The program minimised a shown window (minimized) or restored it from that: the window
  // manager iconifies it or maps it again. Backends without a manager ignore it.
  virtual void SetNativeMinimized(HWND /*hwnd*/, bool /*minimized*/) {}
  // The program maximised a top-level window (maximized) or restored it from that. With a
  // window manager that keeps window states, the manager is asked (it sizes the window to
  // its work area, and its panels, keys and window lists know the state) and the answer is
  // true: the layer then follows the bounds the manager reports. Without one, false: the
  // layer sizes the window itself.
  virtual bool SetNativeMaximized(HWND /*hwnd*/, bool /*maximized*/) { return false; }
  // The window is shown modally over opener (modal) or no longer (then opener is its owner):
  // it becomes transient for opener and the manager learns its modal state. Only the opener's
  // chain is blocked, never a window transient for the modal one.
  virtual void SetNativeModal(HWND /*hwnd*/, HWND /*opener*/, bool /*modal*/) {}
  // Shows the window at opacity alpha / 255 (LWA_ALPHA in flags) and without its pixels of
  // colour key (LWA_COLORKEY); flags 0 shows it plainly again. Backends without
  // translucency ignore it: the window stays opaque.
  virtual void SetNativeLayered(HWND /*hwnd*/, DWORD /*flags*/, COLORREF /*key*/, BYTE /*alpha*/) {}
  // The window shows and takes the mouse only inside shape (window coordinates); nullptr:
  // the whole rectangle again. Outside it, what lies below the window shows and is
  // clicked. Backends without shaped windows ignore it: the layer still hands the clicks
  // outside the shape to the window below.
  virtual void SetNativeShape(HWND /*hwnd*/, const Region* /*shape*/) {}
  // Sounds the alert of a message-box type (MB_ICON* bits, MB_OK for the plain one).
  virtual void Beep(UINT /*type*/) {}
  // Whether the desktop's input method may compose text for the focused window inside
  // native window hwnd. Backends without input methods ignore it.
  virtual void SetNativeInputMethod(HWND /*hwnd*/, bool /*enabled*/) {}
};

// A backend that does nothing: no native windows, nothing shown, and ProcessEvents returns
// at once. A base for backends that need only a few of the operations.
class QuietBackend : public Backend {
 public:
  void CreateNativeWindow(HWND, const NativeWindowInfo&, const RECT&) override {}
  void DestroyNativeWindow(HWND) override {}
  void SetNativeBounds(HWND, const RECT&) override {}
  void ShowNativeWindow(HWND, bool, bool) override {}
  void RaiseNativeWindow(HWND) override {}
  void ActivateNativeWindow(HWND) override {}
  void SetNativeTitle(HWND, const WideString&) override {}
  void PresentNativeWindow(HWND, const Surface&, const RECT&) override {}
  void SetCursorShape(int) override {}
  void ProcessEvents(int) override {}
  void Wake() override {}
};

// The installed backend (the headless one when none is).
Backend& CurrentBackend();
// Installs backend (nullptr: the headless one) and returns the previous one installed.
// Native windows that already exist stay with the backend that made them; install before
// creating top-level windows.
std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend);

#include "platform/ui/window/window.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/timers.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

namespace ui_detail {

UiState& Ui() {
  static UiState state;
  return state;
}

WindowObject* Live(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  auto& s = Ui();
  if (hwnd == s.lastHwnd) return s.lastObject;
  auto it = s.windows.find(hwnd);
  if (it == s.windows.end()) return nullptr;
  s.lastHwnd = hwnd;
  s.lastObject = it->second.get();
  return s.lastObject;
}

void NoteGuiThread() {
  auto& s = Ui();
  if (!s.guiThreadSet) {
    s.guiThread = std::this_thread::get_id();
    s.guiThreadSet = true;
  }
}

void CollectZombies() {
  auto& s = Ui();
  if (s.sendDepth != 0) return;
  s.zombies.clear();
  s.freedProcs.clear();
}

HWND TopLevelOf(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  while (w != nullptr && w->parent != nullptr) {
    hwnd = w->parent;
    w = Live(hwnd);
  }
  return w ? hwnd : nullptr;
}

POINT WindowScreenOrigin(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return {};
  if (w->parent == nullptr) return {w->rect.left, w->rect.top};
  POINT p = ClientScreenOrigin(w->parent);
  return {p.x + w->rect.left, p.y + w->rect.top};
}

POINT ClientScreenOrigin(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return {};
  POINT p = WindowScreenOrigin(hwnd);
  return {p.x + w->client.left, p.y + w->client.top};
}

POINT WindowSurfaceOrigin(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || w->parent == nullptr) return {};
  WindowObject* p = Live(w->parent);
  POINT o = WindowSurfaceOrigin(w->parent);
  return {o.x + p->client.left + w->rect.left, o.y + p->client.top + w->rect.top};
}

bool ChainVisible(HWND hwnd) {
  for (WindowObject* w = Live(hwnd); w != nullptr; w = Live(w->parent)) {
    if ((w->style & WS_VISIBLE) == 0) return false;
  }
  return hwnd != nullptr && Live(hwnd) != nullptr;
}

bool ChainEnabled(HWND hwnd) {
  for (WindowObject* w = Live(hwnd); w != nullptr; w = Live(w->parent)) {
    if (w->style & WS_DISABLED) return false;
  }
  return hwnd != nullptr && Live(hwnd) != nullptr;
}

bool InSubtree(HWND root, HWND hwnd) {
  for (WindowObject* w = Live(hwnd); w != nullptr; w = Live(w->parent)) {
    if (hwnd == root) return true;
    hwnd = w->parent;
  }
  return false;
}

namespace {

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Skipped(const std::vector<HWND>& skip, HWND h) {
  return std::find(skip.begin(), skip.end(), h) != skip.end();
}

// The deepest child of parent under p (parent's client coordinates); parent when none.
HWND DeepestChild(HWND parent, POINT p, const std::vector<HWND>& skip) {
  WindowObject* w = Live(parent);
  for (HWND c : w->children) {
    WindowObject* cw = Live(c);
    if (cw == nullptr || (cw->style & WS_VISIBLE) == 0 || (cw->style & WS_DISABLED)) continue;
    if (Skipped(skip, c) || !Contains(cw->rect, p)) continue;
    POINT inner{p.x - cw->rect.left, p.y - cw->rect.top};
    if (!HoldsPoint(cw, inner)) continue;
    if (!Contains(cw->client, inner)) return c;
    return DeepestChild(c, {inner.x - cw->client.left, inner.y - cw->client.top}, skip);
  }
  return parent;
}

}  // namespace

bool HoldsPoint(const WindowObject* w, POINT inWindow) {
  return Contains(RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)}, inWindow) &&
         (!w->shape || w->shape->Contains(inWindow.x, inWindow.y));
}

Region WindowArea(const WindowObject* w, const RECT& at) {
  Region area(at);
  if (w->shape) {
    Region shape = *w->shape;
    shape.Offset(at.left, at.top);
    area.Intersect(shape);
  }
  return area;
}

HWND WindowAtPoint(POINT screen, const std::vector<HWND>& skip) {
  for (HWND t : Ui().topLevels) {
    WindowObject* w = Live(t);
    if (w == nullptr || w->messageOnly || (w->style & WS_VISIBLE) == 0) continue;
    // A layered window that is also transparent only shows: the point goes through it.
    if ((w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
    if (Skipped(skip, t) || !Contains(w->rect, screen)) continue;
    POINT inner{screen.x - w->rect.left, screen.y - w->rect.top};
    if (!HoldsPoint(w, inner)) continue;
    if (!Contains(w->client, inner)) return t;
    return DeepestChild(t, {inner.x - w->client.left, inner.y - w->client.top}, skip);
  }
  return nullptr;
}

HWND HitWindowAt(POINT screen, LRESULT* hit) {
  std::vector<HWND> skip;
  for (;;) {
    HWND h = WindowAtPoint(screen, skip);
    if (h == nullptr) return nullptr;
    *hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    if (Live(h) == nullptr) return nullptr;
    if (*hit != HTTRANSPARENT) return h;
    skip.push_back(h);
  }
}

}  // namespace ui_detail

// ---------------------------------------------------------------------------------------
// Procedures

WNDPROC MakeWindowProc(WindowProc fn) {
  auto& s = Ui();
  LONG_PTR id = s.nextProc++;
  s.procs[id] = std::make_shared<ProcEntry>(ProcEntry{std::move(fn)});
  return static_cast<WNDPROC>(id);
}

void FreeWindowProc(WNDPROC proc) {
  auto& s = Ui();
  auto it = s.procs.find(static_cast<LONG_PTR>(proc));
  if (it == s.procs.end()) return;
  // Windows still pointing at it keep the entry alive but answer 0 from now on; a call in
  // progress keeps running on it until the loop frees it.
  it->second->freed = true;
  s.freedProcs.push_back(std::move(it->second));
  s.procs.erase(it);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = Ui();
  auto it = s.procs.find(static_cast<LONG_PTR>(proc));
  if (it == s.procs.end()) return 0;
  ProcEntry* entry = it->second.get();
  if (entry->freed || !entry->fn) return 0;
  ++s.sendDepth;  // keeps the entry alive through nested message loops
  struct Leave {
    ~Leave() { --Ui().sendDepth; }
  } leave;
  return entry->fn(hwnd, msg, wParam, lParam);
}

WNDPROC DefWindowProcHandle() {
  static const WNDPROC handle = MakeWindowProc(&DefWindowProc);
  return handle;
}

// ---------------------------------------------------------------------------------------
// Classes

namespace {

AnsiString Upper(const char* s) {
  AnsiString r = s ? s : "";
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

WindowClassData* FindClass(const char* name) {
  const AnsiString key = Upper(name);
  for (auto& c : Ui().classes) {
    if (Upper(c->name.c_str()) == key) return c.get();
  }
  return nullptr;
}

void SetProcedure(WindowObject* w, WNDPROC proc) {
  w->proc = proc;
  auto& procs = Ui().procs;
  auto it = procs.find(static_cast<LONG_PTR>(proc));
  w->procEntry = it == procs.end() ? nullptr : it->second;
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || *wc->lpszClassName == '\0') return 0;
  if (FindClass(wc->lpszClassName) != nullptr) return 0;
  auto& s = Ui();
  auto c = std::make_unique<WindowClassData>();
  c->atom = s.nextAtom++;
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->wndExtra = std::max(0, wc->cbWndExtra);
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->classExtra.assign(static_cast<size_t>(std::max(0, wc->cbClsExtra)), 0);
  ATOM atom = c->atom;
  s.classes.push_back(std::move(c));
  return atom;
}

BOOL UnregisterClass(const char* className) {
  WindowClassData* c = FindClass(className);
  if (c == nullptr || c->windows > 0) return 0;
  auto& v = Ui().classes;
  v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
  return 1;
}

BOOL GetClassInfo(const char* className, WNDCLASS* wc) {
  WindowClassData* c = FindClass(className);
  if (c == nullptr || wc == nullptr) return 0;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = static_cast<int>(c->classExtra.size());
  wc->cbWndExtra = c->wndExtra;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszClassName = c->name.c_str();
  return 1;
}

int GetClassName(HWND hwnd, char* buffer, int maxCount) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || buffer == nullptr || maxCount <= 0) return 0;
  const int n = std::min<int>(static_cast<int>(w->cls->name.size()), maxCount - 1);
  std::memcpy(buffer, w->cls->name.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

LONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<LONG_PTR>(w->cls->cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(w->cls->background);
    case GCLP_WNDPROC: return static_cast<LONG_PTR>(w->cls->proc);
    case GCL_STYLE: return w->cls->style;
    default: break;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->cls->classExtra.size()) {
    LONG_PTR v;
    std::memcpy(&v, w->cls->classExtra.data() + index, sizeof v);
    return v;
  }
  return 0;
}

LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  const LONG_PTR old = GetClassLongPtr(hwnd, index);
  switch (index) {
    case GCLP_HCURSOR: w->cls->cursor = reinterpret_cast<HCURSOR>(value); return old;
    case GCLP_HBRBACKGROUND: w->cls->background = reinterpret_cast<HBRUSH>(value); return old;
    case GCLP_WNDPROC: w->cls->proc = static_cast<WNDPROC>(value); return old;
    case GCL_STYLE: w->cls->style = static_cast<UINT>(value); return old;
    default: break;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->cls->classExtra.size()) {
    std::memcpy(w->cls->classExtra.data() + index, &value, sizeof value);
  }
  return old;
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

namespace {

void NotifyParents(HWND child, WORD event) {
  WindowObject* w = Live(child);
  if (w == nullptr) return;
  const WPARAM wp = MAKEWPARAM(event, static_cast<WORD>(w->id));
  // Each ancestor hears about it while the windows on the way up want it.
  HWND h = child;
  while (WindowObject* cw = Live(h)) {
    if (cw->parent == nullptr || (cw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
    HWND parent = cw->parent;
    SendMessage(parent, WM_PARENTNOTIFY, wp, reinterpret_cast<LPARAM>(child));
    h = parent;
  }
}

NativeWindowInfo NativeInfoFor(const WindowObject* w) {
  NativeWindowInfo info;
  info.owner = w->owner;
  // A window made while a modal window is up, owned by a window the modal one disabled (the
  // progress window of a task the dialog runs), belongs over the modal window: the manager
  // keeps a modal window above every other window of its opener.
  const WindowObject* owner = Live(w->owner);
  if (owner != nullptr && (owner->style & WS_DISABLED)) {
    for (auto it = Ui().modalWindows.rbegin(); it != Ui().modalWindows.rend(); ++it) {
      const WindowObject* m = Live(*it);
      if (m != nullptr && m != w && m->nativeCreated && (m->style & WS_VISIBLE)) {
        info.owner = *it;
        break;
      }
    }
  }
  info.topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
  info.noActivate = (w->exStyle & WS_EX_NOACTIVATE) != 0;
  if (w->exStyle & WS_EX_TOOLWINDOW && w->exStyle & WS_EX_NOACTIVATE) {
    info.kind = NativeWindowKind::ToolTip;
  } else if ((w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION) {
    info.kind = NativeWindowKind::Popup;
  } else if (w->owner != nullptr) {
    info.kind = NativeWindowKind::Dialog;
  }
  info.layeredFlags = w->layeredFlags;
  info.colorKey = w->layeredKey;
  info.alpha = w->layeredAlpha;
  info.shape = w->shape;
  return info;
}

void SendSizeAndMove(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return;
  const int cw = RectWidth(w->client), ch = RectHeight(w->client);
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(cw), static_cast<WORD>(ch)));
  w = Live(hwnd);
  if (w == nullptr) return;
  const int x = w->rect.left + w->client.left, y = w->rect.top + w->client.top;
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void Unlink(WindowObject* w, HWND hwnd) {
  auto& s = Ui();
  auto& list = w->parent ? Live(w->parent)->children : s.topLevels;
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  LayoutChanged();
}

// Frees hwnd's subtree: children first, each with WM_NCDESTROY.
void FreeWindow(HWND hwnd) {
  auto& s = Ui();
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return;
  const std::vector<HWND> kids = w->children;
  for (HWND c : kids) FreeWindow(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  w = Live(hwnd);
  if (w == nullptr) return;
  KillWindowTimers(hwnd);
  if (w->nativeCreated) CurrentBackend().DestroyNativeWindow(hwnd);
  Unlink(w, hwnd);
  w->cls->windows--;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.live.erase(hwnd);
    auto drop = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
    auto dropInput = [hwnd](const QueuedInput& in) { return in.msg.hwnd == hwnd; };
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), drop), s.posted.end());
    s.input.erase(std::remove_if(s.input.begin(), s.input.end(), dropInput), s.input.end());
  }
  auto it = s.windows.find(hwnd);
  s.zombies.push_back(std::move(it->second));
  s.windows.erase(it);
  s.lastHwnd = nullptr;
  s.lastObject = nullptr;
}

void SendDestroy(HWND hwnd) {
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return;
  const std::vector<HWND> kids = w->children;
  for (HWND c : kids) SendDestroy(c);
}

}  // namespace

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, LONG_PTR id, void* param) {
  NoteGuiThread();
  auto& s = Ui();
  WindowClassData* cls = FindClass(className);
  if (cls == nullptr) return nullptr;
  const bool messageOnly = parent == HWND_MESSAGE;
  if (messageOnly) parent = nullptr;
  if ((style & WS_CHILD) && Live(parent) == nullptr) return nullptr;
  if (parent != nullptr && Live(parent) == nullptr) return nullptr;

  auto owned = std::make_unique<WindowObject>();
  WindowObject* w = owned.get();
  HWND hwnd = w;
  w->cls = cls;
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->messageOnly = messageOnly;
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = id;
  } else {
    w->owner = parent ? TopLevelOf(parent) : nullptr;
    if (x == CW_USEDEFAULT) x = y = 100;
    if (width == CW_USEDEFAULT) width = 640, height = 480;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  w->client = RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  w->text = windowName ? windowName : "";
  w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  SetProcedure(w, cls->proc);
  cls->windows++;

  s.windows[hwnd] = std::move(owned);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.live.insert(hwnd);
  }
  if (w->parent) {
    Live(w->parent)->children.push_back(hwnd);  // new children go to the bottom
    LayoutChanged();
  } else {
    auto pos = s.topLevels.begin();
    if (!(exStyle & WS_EX_TOPMOST)) {
      while (pos != s.topLevels.end() && (Live(*pos)->exStyle & WS_EX_TOPMOST)) ++pos;
    }
    s.topLevels.insert(pos, hwnd);
    w->surface = std::make_unique<Surface>(RectWidth(w->rect), RectHeight(w->rect));
    if (!messageOnly) {
      CurrentBackend().CreateNativeWindow(hwnd, NativeInfoFor(w), w->rect);
      w->nativeCreated = true;
    }
  }

  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hMenu = id;
  cs.hwndParent = parent;
  cs.cx = RectWidth(w->rect);
  cs.cy = RectHeight(w->rect);
  cs.x = w->rect.left;
  cs.y = w->rect.top;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  if (w->parent == nullptr) {
    MINMAXINFO mmi;
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  if (Live(hwnd) == nullptr) return nullptr;
  if (SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if ((w = Live(hwnd)) == nullptr) return nullptr;
  if (w->nativeCreated) CurrentBackend().SetNativeTitle(hwnd, AnsiToWide(w->text));
  RECT r = w->rect;
  SendMessage(hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  if ((w = Live(hwnd)) == nullptr) return nullptr;
  w->client = RECT{r.left - w->rect.left, r.top - w->rect.top, r.right - w->rect.left, r.bottom - w->rect.top};
  if (w->client.right < w->client.left) w->client.right = w->client.left;
  if (w->client.bottom < w->client.top) w->client.bottom = w->client.top;
  LayoutChanged();
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (Live(hwnd) == nullptr) return nullptr;
  SendSizeAndMove(hwnd);
  NotifyParents(hwnd, static_cast<WORD>(WM_CREATE));
  if (Live(hwnd) == nullptr) return nullptr;
  if ((style & WS_VISIBLE) && !messageOnly) {
    ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  }
  return Live(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  auto& s = Ui();
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  if (w->destroying) return 1;
  w->destroying = true;

  // Owned windows go first.
  if (w->parent == nullptr) {
    std::vector<HWND> ownedWindows;
    for (HWND t : s.topLevels) {
      if (WindowObject* tw = Live(t); tw && tw->owner == hwnd) ownedWindows.push_back(t);
    }
    for (HWND t : ownedWindows) DestroyWindow(t);
  }
  if (Live(hwnd) == nullptr) return 1;

  if (w->parent) NotifyParents(hwnd, static_cast<WORD>(WM_DESTROY));
  if ((w = Live(hwnd)) == nullptr) return 1;
  if (w->style & WS_VISIBLE) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (Live(hwnd) == nullptr) return 1;
  OnWindowDestroying(hwnd);
  CaretWindowDestroyed(hwnd);
  ClipboardOwnerDestroying(hwnd);  // the owner renders what it promised while it still can
  if (Live(hwnd) == nullptr) return 1;
  SendDestroy(hwnd);
  FreeWindow(hwnd);
  return 1;
}

BOOL IsWindow(HWND hwnd) {
  if (hwnd == nullptr) return 0;
  auto& s = Ui();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.live.count(hwnd) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Tree

HWND GetWindow(HWND hwnd, UINT cmd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return nullptr;
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  const auto& list = w->parent ? Live(w->parent)->children : Ui().topLevels;
  auto it = std::find(list.begin(), list.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it + 1) == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (hwnd == nullptr) return Ui().topLevels.empty() ? nullptr : Ui().topLevels.front();
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetParent(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return nullptr;
  if (w->parent) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT: return TopLevelOf(hwnd);
    case GA_ROOTOWNER: {
      HWND r = TopLevelOf(hwnd);
      while (WindowObject* rw = Live(r)) {
        if (rw->owner == nullptr) break;
        r = rw->owner;
      }
      return r;
    }
    default: return nullptr;
  }
}

HWND SetParent(HWND hwnd, HWND newParent) {
  auto& s = Ui();
  WindowObject* w = Live(hwnd);
  if (w == nullptr || (newParent != nullptr && Live(newParent) == nullptr)) return nullptr;
  if (newParent != nullptr && InSubtree(hwnd, newParent)) return nullptr;
  HWND old = w->parent;
  const bool visible = (w->style & WS_VISIBLE) != 0;
  if (visible) ShowWindow(hwnd, SW_HIDE);
  if ((w = Live(hwnd)) == nullptr) return nullptr;
  // The window keeps its screen position's offset as its new position, as classic.
  Unlink(w, hwnd);
  if (newParent != nullptr) {
    if (w->parent == nullptr) {
      if (w->nativeCreated) CurrentBackend().DestroyNativeWindow(hwnd);
      w->nativeCreated = false;
      w->surface.reset();
    }
    w->parent = newParent;
    w->owner = nullptr;
    w->style = (w->style | WS_CHILD) & ~WS_POPUP;
    Live(newParent)->children.insert(Live(newParent)->children.begin(), hwnd);
    LayoutChanged();
  } else {
    w->parent = nullptr;
    w->style &= ~WS_CHILD;
    s.topLevels.insert(s.topLevels.begin(), hwnd);
    LayoutChanged();
    w->surface = std::make_unique<Surface>(RectWidth(w->rect), RectHeight(w->rect));
    CurrentBackend().CreateNativeWindow(hwnd, NativeInfoFor(w), w->rect);
    w->nativeCreated = true;
    if (w->iconBig != nullptr || w->iconSmall != nullptr) ShowNativeIcons(hwnd);
  }
  if (visible) ShowWindow(hwnd, SW_SHOWNA);
  return old;
}

BOOL IsChild(HWND parent, HWND child) {
  if (parent == child || Live(parent) == nullptr) return 0;
  return InSubtree(parent, child) ? 1 : 0;
}

namespace {
bool EnumChildren(HWND hwnd, const std::function<BOOL(HWND)>& fn) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return true;
  const std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (Live(c) == nullptr) continue;
    if (!fn(c)) return false;
    if (!EnumChildren(c, fn)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND hwnd, const std::function<BOOL(HWND)>& fn) {
  if (hwnd == nullptr) return EnumWindows(fn);
  return EnumChildren(hwnd, fn) ? 1 : 0;
}

BOOL EnumWindows(const std::function<BOOL(HWND)>& fn) {
  const std::vector<HWND> tops = Ui().topLevels;
  for (HWND t : tops) {
    if (Live(t) != nullptr && !fn(t)) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Longs, properties, text

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC: return static_cast<LONG_PTR>(w->proc);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  const LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: SetProcedure(w, static_cast<WNDPROC>(value)); return old;
    case GWLP_HWNDPARENT:
      if (w->parent == nullptr) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID: w->id = value; return old;
    case GWLP_USERDATA: w->userData = value; return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      const WPARAM which = static_cast<WPARAM>(index);
      struct {
        DWORD oldStyle, newStyle;
      } ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
      SendMessage(hwnd, WM_STYLECHANGING, which, reinterpret_cast<LPARAM>(&ss));
      if ((w = Live(hwnd)) == nullptr) return 0;
      DWORD& target = index == GWL_STYLE ? w->style : w->exStyle;
      // Visibility and the child bit are not changed through the style long.
      DWORD v = ss.newStyle;
      if (index == GWL_STYLE) v = (v & ~(WS_VISIBLE | WS_CHILD)) | (w->style & (WS_VISIBLE | WS_CHILD));
      target = v;
      if ((old & ~v) & WS_EX_LAYERED && index == GWL_EXSTYLE) DropLayeredAttributes(hwnd);
      ss.newStyle = v;
      LayoutChanged();
      SendMessage(hwnd, WM_STYLECHANGED, which, reinterpret_cast<LPARAM>(&ss));
      return old;
    }
    default: break;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    std::memcpy(w->extra.data() + index, &value, sizeof value);
  }
  return old;
}

int GetDlgCtrlID(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  WindowObject* w = Live(parent);
  if (w == nullptr) return nullptr;
  for (HWND c : w->children) {
    if (Live(c)->id == id) return c;
  }
  return nullptr;
}

BOOL SetProp(HWND hwnd, const char* name, HANDLE value) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || name == nullptr) return 0;
  w->props[Upper(name)] = value;
  return 1;
}

HANDLE GetProp(HWND hwnd, const char* name) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || name == nullptr) return nullptr;
  auto it = w->props.find(Upper(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, const char* name) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || name == nullptr) return nullptr;
  auto it = w->props.find(Upper(name));
  if (it == w->props.end()) return nullptr;
  HANDLE v = it->second;
  w->props.erase(it);
  return v;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? 1 : 0;
}

int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

AnsiString GetWindowTextString(HWND hwnd) {
  const int n = GetWindowTextLength(hwnd);
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  const int got = GetWindowText(hwnd, buf.data(), n + 1);
  buf.resize(static_cast<size_t>(std::max(0, got)));
  return buf;
}

// ---------------------------------------------------------------------------------------
// Geometry

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r{};
  if (!GetWindowRect(hwnd, &r) && flags == MONITOR_DEFAULTTONULL) return nullptr;
  return MonitorFromRect(&r, flags);
}

BOOL GetWindowRect(HWND hwnd, RECT* r) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || r == nullptr) return 0;
  POINT o = WindowScreenOrigin(hwnd);
  *r = RECT{o.x, o.y, o.x + RectWidth(w->rect), o.y + RectHeight(w->rect)};
  return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* r) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || r == nullptr) return 0;
  *r = RECT{0, 0, RectWidth(w->client), RectHeight(w->client)};
  return 1;
}

BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL /*menu*/, DWORD exStyle) {
  if (r == nullptr) return 0;
  // The frame is the same on every side but the top, which also holds the caption.
  const RECT probe{0, 0, 1000, 1000};
  const RECT c = DefaultClientRect(style, exStyle, probe);
  r->left -= c.left;
  r->top -= c.top;
  r->right += probe.right - c.right;
  r->bottom += probe.bottom - c.bottom;
  // Scroll bars are not part of the adjustment, as classic.
  if (style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
  return 1;
}

namespace {

constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

void ApplyZOrder(HWND hwnd, WindowObject* w, HWND after) {
  auto& list = w->parent ? Live(w->parent)->children : Ui().topLevels;
  if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
  if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  auto pos = list.begin();
  if (after == HWND_BOTTOM) {
    pos = list.end();
  } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    pos = list.begin();
  } else {
    auto it = std::find(list.begin(), list.end(), after);
    pos = it == list.end() ? list.begin() : it + 1;
  }
  if (w->parent == nullptr) {
    // Topmost windows stay above the others.
    const auto firstNormal = std::find_if(list.begin(), list.end(), [](HWND h) {
      return (Live(h)->exStyle & WS_EX_TOPMOST) == 0;
    });
    const auto idx = firstNormal - list.begin();
    if (w->exStyle & WS_EX_TOPMOST) {
      if (pos > list.begin() + idx) pos = list.begin() + idx;
    } else if (pos < list.begin() + idx) {
      pos = list.begin() + idx;
    }
  }
  list.insert(pos, hwnd);
}

// Invalidates the area exposed (parent's client coordinates) of a child's parent and of the
// siblings it covers, which a move, resize or hide has uncovered.
void ExposeInParent(HWND parent, Region exposed) {
  WindowObject* p = Live(parent);
  if (p == nullptr || exposed.IsEmpty()) return;
  exposed.Offset(p->client.left, p->client.top);
  InvalidateWindowRegion(parent, exposed, true, false, true);
}

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (wasVisible) flags &= ~SWP_SHOWWINDOW;
  if (!wasVisible) flags &= ~SWP_HIDEWINDOW;
  if (w->messageOnly) flags &= ~SWP_SHOWWINDOW;

  WINDOWPOS wp;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = insertAfter;
  wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
  wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
  wp.cx = (flags & SWP_NOSIZE) ? RectWidth(w->rect) : std::max(0, cx);
  wp.cy = (flags & SWP_NOSIZE) ? RectHeight(w->rect) : std::max(0, cy);
  wp.flags = flags;
  if (!(flags & SWP_NOSENDCHANGING)) {
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = Live(hwnd)) == nullptr) return 0;
  }
  flags = wp.flags;
  const RECT oldRect = w->rect;
  const RECT oldClient = w->client;
  RECT newRect = oldRect;
  if (!(flags & SWP_NOMOVE)) {
    newRect.left = wp.x;
    newRect.top = wp.y;
  }
  newRect.right = newRect.left + ((flags & SWP_NOSIZE) ? RectWidth(oldRect) : std::max(0, wp.cx));
  newRect.bottom = newRect.top + ((flags & SWP_NOSIZE) ? RectHeight(oldRect) : std::max(0, wp.cy));
  const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  const bool sized = RectWidth(newRect) != RectWidth(oldRect) || RectHeight(newRect) != RectHeight(oldRect);

  RECT newClient = oldClient;
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = RECT{oldRect.left + oldClient.left, oldRect.top + oldClient.top,
                     oldRect.left + oldClient.right, oldRect.top + oldClient.bottom};
    p.lppos = &wp;
    SendMessage(hwnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
    if ((w = Live(hwnd)) == nullptr) return 0;
    newClient = RECT{p.rgrc[0].left - newRect.left, p.rgrc[0].top - newRect.top,
                     p.rgrc[0].right - newRect.left, p.rgrc[0].bottom - newRect.top};
    if (newClient.right < newClient.left) newClient.right = newClient.left;
    if (newClient.bottom < newClient.top) newClient.bottom = newClient.top;
  }
  const bool clientMoved = moved || newClient.left != oldClient.left || newClient.top != oldClient.top;
  const bool clientSized = RectWidth(newClient) != RectWidth(oldClient) || RectHeight(newClient) != RectHeight(oldClient);

  // The old visible area of a child, for exposing what the change uncovers.
  const bool childWasShowing = w->parent && wasVisible && ChainVisible(w->parent);
  w->rect = newRect;
  w->client = newClient;
  if (!(flags & SWP_NOZORDER)) ApplyZOrder(hwnd, w, insertAfter);
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  LayoutChanged();
  const bool nowVisible = (w->style & WS_VISIBLE) != 0;

  if (w->parent == nullptr) {
    if (sized) ResizeSurface(w);
    if (w->nativeCreated) {
      if (moved || sized) CurrentBackend().SetNativeBounds(hwnd, newRect);
      if (!(flags & SWP_NOZORDER) && nowVisible) CurrentBackend().RaiseNativeWindow(hwnd);
    }
  }

  if (!(flags & SWP_NOREDRAW)) {
    if (childWasShowing && (moved || sized || !nowVisible)) {
      // A shaped window uncovers what its shape covered, inside its rectangle too.
      Region exposed = WindowArea(w, oldRect);
      if (nowVisible) exposed.Subtract(WindowArea(w, newRect));
      ExposeInParent(w->parent, std::move(exposed));
    }
    if (nowVisible) {
      const bool showing = (flags & SWP_SHOWWINDOW) != 0;
      const UINT redraw = w->cls->style;
      const bool whole = showing || (flags & SWP_FRAMECHANGED) || (w->parent && (moved || !(flags & SWP_NOZORDER))) ||
                         (clientSized && RectWidth(newClient) != RectWidth(oldClient) && (redraw & CS_HREDRAW)) ||
                         (clientSized && RectHeight(newClient) != RectHeight(oldClient) && (redraw & CS_VREDRAW)) ||
                         (clientMoved && !moved);
      if (whole) {
        Region all(RECT{0, 0, RectWidth(newRect), RectHeight(newRect)});
        InvalidateWindowRegion(hwnd, all, true, true, true);
      } else if (sized || clientSized) {
        // Only the newly uncovered strips of the client area, and the frame.
        Region strips;
        if (RectWidth(newClient) > RectWidth(oldClient)) {
          strips.Union(RECT{newClient.left + RectWidth(oldClient), newClient.top, newClient.right, newClient.bottom});
        }
        if (RectHeight(newClient) > RectHeight(oldClient)) {
          strips.Union(RECT{newClient.left, newClient.top + RectHeight(oldClient), newClient.right, newClient.bottom});
        }
        // A frame drawn for the old size is wrong everywhere along the new edges.
        Region frame(RECT{0, 0, RectWidth(newRect), RectHeight(newRect)});
        frame.Subtract(newClient);
        strips.Union(frame);
        InvalidateWindowRegion(hwnd, strips, true, true, true);
      }
    }
  }
  if (w->parent == nullptr && w->nativeCreated && (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) {
    const bool activate = nowVisible && !(flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE);
    CurrentBackend().ShowNativeWindow(hwnd, nowVisible, activate);
  }
  if (flags & SWP_HIDEWINDOW) OnWindowHidden(hwnd);
  if ((w = Live(hwnd)) == nullptr) return 1;

  if (!clientSized) wp.flags |= SWP_NOCLIENTSIZE;
  if (!clientMoved) wp.flags |= SWP_NOCLIENTMOVE;
  wp.x = newRect.left;
  wp.y = newRect.top;
  wp.cx = RectWidth(newRect);
  wp.cy = RectHeight(newRect);
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if ((w = Live(hwnd)) == nullptr) return 1;

  if (w->parent == nullptr && nowVisible && !(flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE) &&
      !w->messageOnly && ((flags & SWP_SHOWWINDOW) || !(flags & SWP_NOZORDER))) {
    SetActiveWindow(hwnd);
  }
  return 1;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND hwnd, int cmd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  const bool wasMinimized = (w->style & WS_MINIMIZE) != 0;
  if (cmd == SW_HIDE) {
    if (!wasVisible) return 0;
    SendMessage(hwnd, WM_SHOWWINDOW, 0, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
  }
  UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE;
  const bool noActivate = cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE ||
                          cmd == SW_MINIMIZE || w->parent != nullptr || (w->exStyle & WS_EX_NOACTIVATE);
  if (noActivate) flags |= SWP_NOACTIVATE;
  if (w->parent != nullptr || cmd == SW_SHOWNA) flags |= SWP_NOZORDER;
  int x = 0, y = 0, cx = 0, cy = 0;
  switch (cmd) {
    case SW_MAXIMIZE:
      if (!(w->style & WS_MAXIMIZE)) {
        w->restoreRect = w->rect;
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        // A window manager that keeps window states is asked, so that its panels, keys and
        // window lists agree with us; it sizes the window to its work area and the layer
        // follows the bounds it reports. Without one the window takes the work area itself.
        const bool byManager =
            w->parent == nullptr && w->nativeCreated && CurrentBackend().SetNativeMaximized(hwnd, true);
        if ((w = Live(hwnd)) == nullptr) return 0;
        if (byManager) {
          // The frame follows the state at once (the sizing border, the caption's glyph);
          // the size follows the manager's answer.
          flags |= SWP_FRAMECHANGED;
        } else {
          MONITORINFO info;
          if (!GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) info.rcWork = GetWorkArea();
          const RECT work = info.rcWork;
          x = work.left;
          y = work.top;
          cx = RectWidth(work);
          cy = RectHeight(work);
          flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        }
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      w->style |= WS_MINIMIZE;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (w->style & WS_MAXIMIZE) {
        w->style &= ~WS_MAXIMIZE;
        // The manager that maximised the window puts it back where it was before.
        const bool byManager =
            w->parent == nullptr && w->nativeCreated && CurrentBackend().SetNativeMaximized(hwnd, false);
        if ((w = Live(hwnd)) == nullptr) return 0;
        if (byManager) {
          // The frame follows the state at once (the sizing border, the caption's glyph);
          // the size follows the manager's answer.
          flags |= SWP_FRAMECHANGED;
        } else {
          x = w->restoreRect.left;
          y = w->restoreRect.top;
          cx = RectWidth(w->restoreRect);
          cy = RectHeight(w->restoreRect);
          flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        }
      }
      w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
      break;
    default: break;
  }
  if (!wasVisible) {
    SendMessage(hwnd, WM_SHOWWINDOW, 1, 0);
    if (Live(hwnd) == nullptr) return 0;
  }
  SetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, flags);
  if ((w = Live(hwnd)) != nullptr && w->parent == nullptr && w->nativeCreated &&
      ((w->style & WS_MINIMIZE) != 0) != wasMinimized) {
    CurrentBackend().SetNativeMinimized(hwnd, (w->style & WS_MINIMIZE) != 0);
  }
  return wasVisible ? 1 : 0;
}

BOOL IsWindowVisible(HWND hwnd) { return ChainVisible(hwnd) ? 1 : 0; }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  const BOOL wasDisabled = (w->style & WS_DISABLED) ? 1 : 0;
  if ((enable != 0) == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    auto& s = Ui();
    if (s.focus && InSubtree(hwnd, s.focus)) SetFocus(nullptr);
    if (s.capture && InSubtree(hwnd, s.capture)) ReleaseCapture();
  }
  SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  return w && !(w->style & WS_DISABLED) ? 1 : 0;
}

void SetWindowModal(HWND hwnd, HWND opener, bool modal) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || w->parent != nullptr) return;
  auto& stack = Ui().modalWindows;
  stack.erase(std::remove_if(stack.begin(), stack.end(), [hwnd](HWND h) { return h == hwnd || Live(h) == nullptr; }),
              stack.end());
  if (modal) stack.push_back(hwnd);
  if (opener == nullptr || Live(opener) == nullptr || opener == hwnd) opener = w->owner;
  if (w->nativeCreated) CurrentBackend().SetNativeModal(hwnd, modal ? opener : w->owner, modal);
}

BOOL IsIconic(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  return w && (w->style & WS_MINIMIZE) ? 1 : 0;
}

BOOL IsZoomed(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Coordinates

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  if (Live(hwnd) == nullptr || p == nullptr) return 0;
  POINT o = ClientScreenOrigin(hwnd);
  p->x += o.x;
  p->y += o.y;
  return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  if (Live(hwnd) == nullptr || p == nullptr) return 0;
  POINT o = ClientScreenOrigin(hwnd);
  p->x -= o.x;
  p->y -= o.y;
  return 1;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a = from ? ClientScreenOrigin(from) : POINT{};
  POINT b = to ? ClientScreenOrigin(to) : POINT{};
  const int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT screen) {
  LRESULT hit = HTNOWHERE;
  return HitWindowAt(screen, &hit);
}

HWND ChildWindowFromPoint(HWND parent, POINT client) { return ChildWindowFromPointEx(parent, client, CWP_ALL); }

HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT flags) {
  WindowObject* w = Live(parent);
  if (w == nullptr) return nullptr;
  RECT cr{0, 0, RectWidth(w->client), RectHeight(w->client)};
  if (!Contains(cr, client)) return nullptr;
  for (HWND c : w->children) {
    WindowObject* cw = Live(c);
    if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    if (Contains(cw->rect, client) && HoldsPoint(cw, {client.x - cw->rect.left, client.y - cw->rect.top})) return c;
  }
  return parent;
}

void ui_detail::ShowNativeIcons(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || w->parent != nullptr || !w->nativeCreated) return;
  HICON big = w->iconBig != nullptr ? w->iconBig : w->iconSmall;
  HICON small = w->iconSmall != nullptr ? w->iconSmall : w->iconBig;
  NativeIcon smallIcon, bigIcon;
  GetIconPixels(small, &smallIcon.width, &smallIcon.height, &smallIcon.argb);
  GetIconPixels(big, &bigIcon.width, &bigIcon.height, &bigIcon.argb);
  CurrentBackend().SetNativeIcon(hwnd, smallIcon, bigIcon);
}

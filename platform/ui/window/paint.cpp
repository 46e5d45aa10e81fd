#include "platform/ui/window/paint.h"

#include <algorithm>
#include <unordered_map>

#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

namespace {

enum class Children { None, Default, All };

RECT WholeWindow(const WindowObject* w) { return RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)}; }

// DCs handed out by GetDC/GetWindowDC/BeginPaint: the window and the surface area they
// may draw on, which becomes dirty when they are released.
struct IssuedDc {
  HWND hwnd = nullptr;
  RECT bounds;  // surface coordinates
};
std::unordered_map<HDC, IssuedDc>& Issued() {
  static std::unordered_map<HDC, IssuedDc> issued;
  return issued;
}

Surface& ScreenSurface() {
  static Surface screen(1, 1, 0xFFFFFFFFu);
  return screen;
}

// Makes a DC over hwnd's window (clientOnly false) or client area, clipped to its visible
// part and to extra (in the DC's own coordinates) when given.
HDC MakeWindowDc(HWND hwnd, bool clientOnly, bool clipChildren, bool clipSiblings, const Region* extra,
                 bool excludeExtra) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return nullptr;
  POINT origin{};
  Surface* surface = GetWindowSurface(hwnd, &origin);
  if (surface == nullptr) return nullptr;
  if (clientOnly) {
    origin.x += w->client.left;
    origin.y += w->client.top;
  }
  Region clip = VisibleRegion(hwnd, clientOnly, clipChildren, clipSiblings);
  if (extra != nullptr && !clip.IsEmpty()) {
    Region e = *extra;
    e.Offset(origin.x, origin.y);
    // A paint of the whole window is the common case: its one rectangle changes nothing.
    const RECT eb = e.Bounds(), cb = clip.Bounds();
    if (excludeExtra) {
      if (!e.IsEmpty() && ui_detail::RectsOverlap(cb, eb)) clip.Subtract(e);
    } else if (!(e.Rects().size() == 1 && ui_detail::RectCovers(eb, cb))) {
      clip.Intersect(e);
    }
  }
  HDC dc = CreateSurfaceDC(surface, origin, &clip, hwnd);
  if (dc != nullptr) Issued()[dc] = IssuedDc{hwnd, clip.Bounds()};
  return dc;
}

void ReleaseIssued(HDC dc) {
  auto& issued = Issued();
  auto it = issued.find(dc);
  if (it == issued.end()) return;
  const IssuedDc d = it->second;
  issued.erase(it);
  DeleteDC(dc);
  if (HWND top = TopLevelOf(d.hwnd)) MarkDirty(top, d.bounds);
}

bool ClipsChildren(const WindowObject* w) { return (w->style & WS_CLIPCHILDREN) != 0; }
bool ClipsSiblings(const WindowObject* w) { return (w->style & WS_CLIPSIBLINGS) != 0; }

void InvalidateTree(HWND hwnd, Region rgn, bool erase, bool frame, Children children) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || (w->style & WS_VISIBLE) == 0) return;
  rgn.Intersect(frame ? WholeWindow(w) : w->client);
  if (rgn.IsEmpty()) return;
  if (frame) {
    Region nc = rgn;
    nc.Subtract(w->client);
    if (!nc.IsEmpty()) w->ncPaint = true;
  }
  w->update.Union(rgn);
  if (erase) w->erase = true;
  const bool descend = children == Children::All || (children == Children::Default && !ClipsChildren(w));
  if (!descend) return;
  // A window that does not clip its children paints over all of its descendants, not only
  // its children: a child that clips its own children would not repaint theirs, so the
  // whole subtree under the area is invalidated.
  for (HWND c : w->children) {
    WindowObject* cw = Live(c);
    if (cw == nullptr || (cw->style & WS_VISIBLE) == 0) continue;
    Region part = rgn;
    part.Intersect(w->client);
    part.Offset(-(w->client.left + cw->rect.left), -(w->client.top + cw->rect.top));
    InvalidateTree(c, std::move(part), erase, true, Children::All);
  }
}

void ValidateTree(HWND hwnd, const Region* rgn, Children children) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return;
  if (rgn == nullptr) {
    w->update.SetEmpty();
  } else {
    w->update.Subtract(*rgn);
  }
  if (w->update.IsEmpty()) {
    w->erase = false;
    w->ncPaint = false;
  }
  const bool descend = children == Children::All || (children == Children::Default && !ClipsChildren(w));
  if (!descend) return;
  for (HWND c : w->children) {
    WindowObject* cw = Live(c);
    if (cw == nullptr) continue;
    if (rgn == nullptr) {
      ValidateTree(c, nullptr, children);
    } else {
      Region part = *rgn;
      part.Offset(-(w->client.left + cw->rect.left), -(w->client.top + cw->rect.top));
      ValidateTree(c, &part, children);
    }
  }
}

// A window that does not clip its children is about to draw over the area (window
// coordinates): every descendant under it loses its pixels there, also one that painted
// since the area was invalidated (a button repainted as it took the focus while its form
// was being shown), so all of them paint that part again after this window.
void InvalidateDrawnOver(WindowObject* w, const Region& area) {
  if (ClipsChildren(w) || area.IsEmpty()) return;
  for (HWND c : w->children) {
    WindowObject* cw = Live(c);
    if (cw == nullptr || (cw->style & WS_VISIBLE) == 0) continue;
    Region part = area;
    part.Offset(-(w->client.left + cw->rect.left), -(w->client.top + cw->rect.top));
    InvalidateTree(c, std::move(part), true, true, Children::All);
  }
}

bool NeedsPaint(const WindowObject* w) { return !w->update.IsEmpty() || w->internalPaint || w->ncPaint; }

HWND FirstToPaint(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || (w->style & WS_VISIBLE) == 0) return nullptr;
  if (NeedsPaint(w)) return hwnd;
  for (HWND c : w->children) {
    if (HWND h = FirstToPaint(c)) return h;
  }
  return nullptr;
}

// Sends WM_NCPAINT (when pending) and WM_ERASEBKGND (when pending) to hwnd now, through a DC
// clipped to its update region. Returns whether the background was erased.
bool EraseNow(HWND hwnd, HDC paintDc) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return false;
  if (w->ncPaint) {
    w->ncPaint = false;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    if ((w = Live(hwnd)) == nullptr) return false;
  }
  if (!w->erase) return true;
  w->erase = false;
  HDC dc = paintDc;
  if (dc == nullptr) {
    Region upd = w->update;
    upd.Intersect(w->client);
    InvalidateDrawnOver(w, upd);
    upd.Offset(-w->client.left, -w->client.top);
    dc = MakeWindowDc(hwnd, true, ClipsChildren(w), ClipsSiblings(w), &upd, false);
  }
  const bool erased = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  if (paintDc == nullptr && dc != nullptr) ReleaseIssued(dc);
  return erased;
}

Region ClientToWindowRegion(const WindowObject* w, const RECT* r, HRGN rgn, bool frame) {
  Region result;
  if (rgn != nullptr) {
    if (Region* src = RegionOf(rgn)) result = *src;
    result.Offset(w->client.left, w->client.top);
  } else if (r != nullptr) {
    result = Region(*r);
    result.Offset(w->client.left, w->client.top);
  } else {
    result = Region(frame ? WholeWindow(w) : w->client);
  }
  return result;
}

}  // namespace

namespace ui_detail {

void InvalidateWindowRegion(HWND hwnd, const Region& rgn, bool erase, bool frame, bool allChildren) {
  if (!ChainVisible(hwnd)) return;
  InvalidateTree(hwnd, rgn, erase, frame, allChildren ? Children::All : Children::Default);
}

HWND FindWindowToPaint(HWND filter) {
  if (filter != nullptr) {
    WindowObject* w = Live(filter);
    return w && NeedsPaint(w) && ChainVisible(filter) ? filter : nullptr;
  }
  for (HWND t : Ui().topLevels) {
    if (HWND h = FirstToPaint(t)) return h;
  }
  return nullptr;
}

bool RectsOverlap(const RECT& a, const RECT& b) {
  return b.left < a.right && a.left < b.right && b.top < a.bottom && a.top < b.bottom;
}

bool RectCovers(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

namespace {

unsigned long long& LayoutGeneration() {
  static unsigned long long generation = 1;
  return generation;
}

Region ComputeVisibleRegion(HWND hwnd, bool clientOnly, bool clipChildren, bool clipSiblings);

}  // namespace

void LayoutChanged() { ++LayoutGeneration(); }

// Every paint asks for the visible regions of the windows it draws in, and the tree rarely
// changes between paints: the answers are kept until the layout changes.
Region VisibleRegion(HWND hwnd, bool clientOnly, bool clipChildren, bool clipSiblings) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return Region();
  WindowObject::VisibleCache& cache = w->visible[(clientOnly ? 4 : 0) | (clipChildren ? 2 : 0) | (clipSiblings ? 1 : 0)];
  if (cache.generation != LayoutGeneration()) {
    cache.region = ComputeVisibleRegion(hwnd, clientOnly, clipChildren, clipSiblings);
    cache.generation = LayoutGeneration();
  }
  return cache.region;
}

namespace {

// Region operations cost far more than the rectangle tests that skip them: a window among
// many siblings is clipped only by those that cover some of what is still visible of it,
// and an ancestor's client area only limits it where it does not hold it already.
Region ComputeVisibleRegion(HWND hwnd, bool clientOnly, bool clipChildren, bool clipSiblings) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || !ChainVisible(hwnd)) return Region();
  const POINT o = WindowSurfaceOrigin(hwnd);
  RECT base = clientOnly ? w->client : WholeWindow(w);
  OffsetRect(&base, o.x, o.y);
  Region vis(base);
  // A shaped window shows only inside its shape, and so do its children.
  auto limitToShape = [&](const WindowObject* sw, POINT origin) {
    if (!sw->shape || vis.IsEmpty()) return;
    Region shape = *sw->shape;
    shape.Offset(origin.x, origin.y);
    vis.Intersect(shape);
  };
  limitToShape(w, o);
  RECT bounds = vis.Bounds();
  // A window above covers only its shape: outside it the window beneath shows.
  auto subtract = [&](const WindowObject* above, const RECT& r) {
    if (vis.IsEmpty() || r.right <= r.left || r.bottom <= r.top || !RectsOverlap(bounds, r)) return;
    if (above->shape) {
      vis.Subtract(WindowArea(above, r));
    } else {
      vis.Subtract(r);
    }
    bounds = vis.Bounds();
  };
  if (clipChildren) {
    const POINT co{o.x + w->client.left, o.y + w->client.top};
    for (HWND c : w->children) {
      WindowObject* cw = Live(c);
      if (cw == nullptr || (cw->style & WS_VISIBLE) == 0) continue;
      RECT r = cw->rect;
      OffsetRect(&r, co.x, co.y);
      subtract(cw, r);
    }
  }
  // Up the tree: each ancestor's client area limits, and siblings above a window that
  // clips its siblings cover it.
  HWND h = hwnd;
  bool siblings = clipSiblings;
  while (WindowObject* cw = Live(h)) {
    if (cw->parent == nullptr || vis.IsEmpty()) break;
    WindowObject* p = Live(cw->parent);
    const POINT po = WindowSurfaceOrigin(cw->parent);
    RECT pc = p->client;
    OffsetRect(&pc, po.x, po.y);
    if (!RectCovers(pc, bounds)) {
      vis.Intersect(pc);
      bounds = vis.Bounds();
    }
    if (p->shape) {
      limitToShape(p, po);
      bounds = vis.Bounds();
    }
    if (siblings) {
      for (HWND sib : p->children) {
        if (sib == h) break;
        WindowObject* sw = Live(sib);
        if (sw == nullptr || (sw->style & WS_VISIBLE) == 0) continue;
        RECT r = sw->rect;
        OffsetRect(&r, po.x + p->client.left, po.y + p->client.top);
        subtract(sw, r);
      }
    }
    h = cw->parent;
    siblings = ClipsSiblings(p);
  }
  return vis;
}

}  // namespace

void MarkDirty(HWND topLevel, const RECT& r) {
  WindowObject* w = Live(topLevel);
  if (w == nullptr || r.right <= r.left || r.bottom <= r.top) return;
  w->dirty.Union(r);
}

void ResizeSurface(WindowObject* w) {
  if (w->surface) w->surface->Resize(RectWidth(w->rect), RectHeight(w->rect));
}

}  // namespace ui_detail

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || ps == nullptr) return nullptr;
  *ps = PAINTSTRUCT{};
  CaretHideForPaint(hwnd);
  if (w->ncPaint) {
    w->ncPaint = false;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    if ((w = Live(hwnd)) == nullptr) return nullptr;
  }
  Region area = w->update;
  if (!RectCovers(w->client, area.Bounds())) area.Intersect(w->client);
  InvalidateDrawnOver(w, area);
  area.Offset(-w->client.left, -w->client.top);
  const bool erase = w->erase;
  w->update.SetEmpty();
  w->erase = false;
  w->internalPaint = false;
  HDC dc = MakeWindowDc(hwnd, true, ClipsChildren(w), ClipsSiblings(w), &area, false);
  ps->hdc = dc;
  ps->rcPaint = area.Bounds();
  ps->fErase = 1;
  if (erase && dc != nullptr) {
    ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? 0 : 1;
  } else {
    ps->fErase = 0;
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps != nullptr && ps->hdc != nullptr) ReleaseIssued(ps->hdc);
  CaretShowAfterPaint(hwnd);
  return 1;
}

HDC GetDC(HWND hwnd) {
  if (hwnd == nullptr) {
    HDC dc = CreateSurfaceDC(&ScreenSurface(), POINT{}, nullptr, nullptr);
    if (dc != nullptr) Issued()[dc] = IssuedDc{};
    return dc;
  }
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return nullptr;
  return MakeWindowDc(hwnd, true, ClipsChildren(w), ClipsSiblings(w), nullptr, false);
}

HDC GetWindowDC(HWND hwnd) {
  if (hwnd == nullptr) return GetDC(nullptr);
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return nullptr;
  return MakeWindowDc(hwnd, false, ClipsChildren(w), ClipsSiblings(w), nullptr, false);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  if (hwnd == nullptr) return GetDC(nullptr);
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return nullptr;
  // A cache DC clips only as its flags say: drag feedback is drawn through it over the
  // window's children, which its style would otherwise cut out.
  const bool styled = (flags & DCX_CACHE) == 0;
  const bool clipChildren = (styled && ClipsChildren(w)) || (flags & DCX_CLIPCHILDREN);
  const bool clipSiblings = (styled && ClipsSiblings(w)) || (flags & DCX_CLIPSIBLINGS);
  Region* extra = nullptr;
  if ((flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && clip != reinterpret_cast<HRGN>(1)) extra = RegionOf(clip);
  const bool hasExtra = (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && extra != nullptr;
  return MakeWindowDc(hwnd, !(flags & DCX_WINDOW), clipChildren, clipSiblings, hasExtra ? extra : nullptr,
                      (flags & DCX_EXCLUDERGN) != 0);
}

int ReleaseDC(HWND /*hwnd*/, HDC dc) {
  auto& issued = Issued();
  if (issued.find(dc) == issued.end()) return 0;
  ReleaseIssued(dc);
  return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  return RedrawWindow(hwnd, r, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* r) { return RedrawWindow(hwnd, r, nullptr, RDW_VALIDATE | RDW_NOCHILDREN); }

BOOL ValidateRgn(HWND hwnd, HRGN rgn) { return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN); }

BOOL GetUpdateRect(HWND hwnd, RECT* r, BOOL erase) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  Region area = w->update;
  area.Intersect(w->client);
  area.Offset(-w->client.left, -w->client.top);
  if (r != nullptr) *r = area.Bounds();
  if (erase && !area.IsEmpty() && w->erase) EraseNow(hwnd, nullptr);
  return area.IsEmpty() ? 0 : 1;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  WindowObject* w = Live(hwnd);
  Region* out = RegionOf(rgn);
  if (w == nullptr || out == nullptr) return ERROR_REGION;
  Region area = w->update;
  area.Intersect(w->client);
  area.Offset(-w->client.left, -w->client.top);
  *out = area;
  if (erase && !area.IsEmpty() && w->erase) EraseNow(hwnd, nullptr);
  return area.Kind();
}

BOOL UpdateWindow(HWND hwnd) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  if (NeedsPaint(w) && ChainVisible(hwnd)) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
    if ((w = Live(hwnd)) == nullptr) return 1;
  }
  const std::vector<HWND> kids = w->children;
  for (HWND c : kids) UpdateWindow(c);
  return 1;
}

BOOL RedrawWindow(HWND hwnd, const RECT* r, HRGN rgn, UINT flags) {
  if (hwnd == nullptr) {
    const std::vector<HWND> tops = Ui().topLevels;
    for (HWND t : tops) RedrawWindow(t, nullptr, nullptr, flags);
    return 1;
  }
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  const Children children = (flags & RDW_ALLCHILDREN)   ? Children::All
                            : (flags & RDW_NOCHILDREN) ? Children::None
                                                       : Children::Default;
  if (flags & RDW_INVALIDATE) {
    if (ChainVisible(hwnd)) {
      const Region area = ClientToWindowRegion(w, r, rgn, (flags & RDW_FRAME) != 0);
      InvalidateTree(hwnd, area, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0, children);
      if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    }
  } else if (flags & RDW_VALIDATE) {
    if (r == nullptr && rgn == nullptr) {
      ValidateTree(hwnd, nullptr, children);
    } else {
      const Region area = ClientToWindowRegion(w, r, rgn, false);
      ValidateTree(hwnd, &area, children);
    }
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    if (flags & RDW_NOERASE) w->erase = false;
    if (flags & RDW_NOFRAME) w->ncPaint = false;
  } else if (flags & RDW_INTERNALPAINT) {
    w->internalPaint = true;
  }
  if (flags & RDW_UPDATENOW) {
    if (children == Children::None) {
      if ((w = Live(hwnd)) && NeedsPaint(w)) SendMessage(hwnd, WM_PAINT, 0, 0);
    } else {
      UpdateWindow(hwnd);
    }
  } else if (flags & RDW_ERASENOW) {
    if ((w = Live(hwnd)) && (w->erase || w->ncPaint)) EraseNow(hwnd, nullptr);
  }
  return 1;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return ERROR_REGION;
  const RECT cr{0, 0, RectWidth(w->client), RectHeight(w->client)};
  RECT src = cr, clipR = cr;
  if (scroll != nullptr) IntersectRect(&src, scroll, &cr);
  if (clip != nullptr) IntersectRect(&clipR, clip, &cr);
  CaretHideForPaint(hwnd);

  POINT origin{};
  Surface* surface = GetWindowSurface(hwnd, &origin);
  origin.x += w->client.left;
  origin.y += w->client.top;
  const bool withChildren = (flags & SW_SCROLLCHILDREN) != 0;
  // Visible part of the client area in client coordinates; children moving along bring
  // their pixels, children staying keep theirs.
  Region vis = VisibleRegion(hwnd, true, !withChildren, ClipsSiblings(w));
  vis.Offset(-origin.x, -origin.y);

  // Pixels that arrive from a visible source, inside the scroll and clip rectangles.
  Region srcVisible = vis;
  srcVisible.Intersect(src);
  Region arrived = srcVisible;
  arrived.Offset(dx, dy);
  arrived.Intersect(src);
  arrived.Intersect(clipR);
  arrived.Intersect(vis);
  if (surface != nullptr && !arrived.IsEmpty()) {
    const auto rects = arrived.Rects();
    if (rects.size() == 1) {
      // One destination block: its pixels move in place (rows walked against the motion),
      // without a copy of the whole scrolled area.
      RECT d = rects.front();
      RECT area{std::min(d.left, d.left - dx), std::min(d.top, d.top - dy), std::max(d.right, d.right - dx),
                std::max(d.bottom, d.bottom - dy)};
      OffsetRect(&d, origin.x, origin.y);
      OffsetRect(&area, origin.x, origin.y);
      surface->Scroll(area, dx, dy, &d);
    } else {
      const RECT b = srcVisible.Bounds();
      Surface copy(RectWidth(b), RectHeight(b));
      copy.CopyFrom(*surface, origin.x + b.left, origin.y + b.top, 0, 0, RectWidth(b), RectHeight(b));
      for (const RECT& d : rects) {
        surface->CopyFrom(copy, d.left - dx - b.left, d.top - dy - b.top, origin.x + d.left, origin.y + d.top,
                          RectWidth(d), RectHeight(d));
      }
    }
    RECT dirty = arrived.Bounds();
    OffsetRect(&dirty, origin.x, origin.y);
    if (HWND top = TopLevelOf(hwnd)) MarkDirty(top, dirty);
  }

  // The part of the scrolled area that received nothing.
  Region uncovered(src);
  uncovered.Intersect(clipR);
  uncovered.Subtract(arrived);

  // Pending updates inside the scrolled area travel with the pixels.
  if (!w->update.IsEmpty()) {
    Region srcW(src);
    srcW.Offset(w->client.left, w->client.top);
    Region moving = w->update;
    moving.Intersect(srcW);
    if (!moving.IsEmpty()) {
      w->update.Subtract(srcW);
      moving.Offset(dx, dy);
      Region clipW(clipR);
      clipW.Offset(w->client.left, w->client.top);
      moving.Intersect(clipW);
      w->update.Union(moving);
    }
  }

  if (withChildren) {
    const std::vector<HWND> kids = w->children;
    for (HWND c : kids) {
      WindowObject* cw = Live(c);
      if (cw == nullptr) continue;
      RECT x;
      if (scroll != nullptr && !IntersectRect(&x, &cw->rect, &src)) continue;
      SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if ((w = Live(hwnd)) == nullptr) return ERROR_REGION;
  }

  if (flags & SW_INVALIDATE) {
    Region inv = uncovered;
    inv.Offset(w->client.left, w->client.top);
    InvalidateWindowRegion(hwnd, inv, (flags & SW_ERASE) != 0, false, false);
  }
  if (Region* out = RegionOf(update)) *out = uncovered;
  if (updateRect != nullptr) *updateRect = uncovered.Bounds();
  CaretShowAfterPaint(hwnd);
  return uncovered.Kind();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Without a scroll rectangle the children move too, as classic.
  const UINT flags = SW_INVALIDATE | SW_ERASE | (scroll == nullptr ? SW_SCROLLCHILDREN : 0);
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR_REGION ? 1 : 0;
}

Surface* GetWindowSurface(HWND hwnd, POINT* windowOrigin) {
  HWND top = TopLevelOf(hwnd);
  WindowObject* t = Live(top);
  if (t == nullptr || !t->surface) return nullptr;
  if (windowOrigin != nullptr) *windowOrigin = WindowSurfaceOrigin(hwnd);
  return t->surface.get();
}

void FlushWindowUpdates() {
  const std::vector<HWND> tops = Ui().topLevels;
  for (HWND t : tops) {
    WindowObject* w = Live(t);
    if (w == nullptr || w->dirty.IsEmpty()) continue;
    const RECT r = w->dirty.Bounds();
    w->dirty.SetEmpty();
    if (w->nativeCreated && (w->style & WS_VISIBLE)) CurrentBackend().PresentNativeWindow(t, *w->surface, r);
  }
}

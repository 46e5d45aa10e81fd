// The object table, stock objects, object creation and selection, device contexts, their
// saved states, mapping, modes, regions and clipping, device capabilities and metrics.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/rtl/codepage.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi_internal.h"

namespace gdi {
namespace {

std::unordered_map<GdiObject*, std::unique_ptr<GdiObject>>& Objects() {
  static auto* table = new std::unordered_map<GdiObject*, std::unique_ptr<GdiObject>>();
  return *table;
}

std::unordered_map<DeviceContext*, std::unique_ptr<DeviceContext>>& Dcs() {
  static auto* table = new std::unordered_map<DeviceContext*, std::unique_ptr<DeviceContext>>();
  return *table;
}

// The DC found last: a paint makes hundreds of calls on one DC in a row, and the table's
// hash costs more than the drawing of a short line. Cleared when that DC is deleted.
DeviceContext*& LastDC() {
  static DeviceContext* last = nullptr;
  return last;
}

void FreeObject(GdiObject* o) { Objects().erase(o); }

}  // namespace

GdiObject* Register(std::unique_ptr<GdiObject> obj) {
  GdiObject* h = obj.get();
  Objects().emplace(h, std::move(obj));
  return h;
}

GdiObject* Lookup(HGDIOBJ h, int type) {
  if (!h) return nullptr;
  auto it = Objects().find(h);
  if (it == Objects().end() || it->second->Deleted) return nullptr;
  if (type != 0 && it->second->Type != type) return nullptr;
  return it->second.get();
}

void AddUse(GdiObject* o) {
  if (o) ++o->Uses;
}

void ReleaseUse(GdiObject* o) {
  if (!o) return;
  if (--o->Uses <= 0 && o->Deleted) FreeObject(o);
}

DeviceContext* LookupDC(HDC dc) {
  if (!dc) return nullptr;
  if (dc == LastDC()) return dc;
  auto it = Dcs().find(dc);
  if (it == Dcs().end()) return nullptr;
  LastDC() = dc;
  return dc;
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------------------
// Stock objects

namespace {

// Copies the fields of one LOGFONT kind to the other, all but the face name.
template <typename To, typename From>
void CopyLogFontFields(To& to, const From& from) {
  to.lfHeight = from.lfHeight;
  to.lfWidth = from.lfWidth;
  to.lfEscapement = from.lfEscapement;
  to.lfOrientation = from.lfOrientation;
  to.lfWeight = from.lfWeight;
  to.lfItalic = from.lfItalic;
  to.lfUnderline = from.lfUnderline;
  to.lfStrikeOut = from.lfStrikeOut;
  to.lfCharSet = from.lfCharSet;
  to.lfOutPrecision = from.lfOutPrecision;
  to.lfClipPrecision = from.lfClipPrecision;
  to.lfQuality = from.lfQuality;
  to.lfPitchAndFamily = from.lfPitchAndFamily;
}

LOGFONTW MakeLogFont(const char16_t* face, int height, int weight) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = GB2312_CHARSET;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

GdiObject* MakeStock(int index) {
  std::unique_ptr<GdiObject> o;
  auto brush = [](UINT style, COLORREF c) {
    auto b = std::make_unique<Brush>();
    b->Style = style;
    b->Color = c;
    return b;
  };
  auto pen = [](int style, COLORREF c) {
    auto p = std::make_unique<Pen>();
    p->Style = style;
    p->Color = c;
    return p;
  };
  auto font = [](const char16_t* face, int height, int weight) {
    auto f = std::make_unique<Font>();
    f->Log = MakeLogFont(face, height, weight);
    return f;
  };
  switch (index) {
    case WHITE_BRUSH: o = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = brush(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: o = brush(BS_NULL, 0); break;
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: o = font(u"Courier New", -13, FW_NORMAL); break;
    case ANSI_VAR_FONT: o = font(u"MS Sans Serif", -11, FW_NORMAL); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: o = font(u"System", -16, FW_BOLD); break;
    case DEFAULT_GUI_FONT: o = font(u"宋体", -12, FW_NORMAL); break;
    case DEFAULT_PALETTE: {
      auto p = std::make_unique<Palette>();
      static const BYTE kColors[20][3] = {
          {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
          {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
          {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
          {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (const auto& c : kColors) p->Entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
      o = std::move(p);
      break;
    }
    case DC_BRUSH: {
      auto b = brush(BS_SOLID, RGB(255, 255, 255));
      b->DcBrush = true;
      o = std::move(b);
      break;
    }
    case DC_PEN: {
      auto p = pen(PS_SOLID, 0);
      p->DcPen = true;
      o = std::move(p);
      break;
    }
    default: return nullptr;
  }
  o->Stock = true;
  return Register(std::move(o));
}

GdiObject* StockMonoBitmap() {
  static GdiObject* bitmap = [] {
    auto b = std::make_unique<Bitmap>();
    b->Pixels = Surface(1, 1, 0xFF000000u);
    b->BitsPixel = 1;
    b->Stock = true;
    return Register(std::move(b));
  }();
  return bitmap;
}

int g_screenWidth = 1024;
int g_screenHeight = 768;

}  // namespace

HGDIOBJ GetStockObject(int index) {
  static GdiObject* stock[DC_PEN + 1] = {};
  if (index < 0 || index > DC_PEN || index == 9) return nullptr;
  if (!stock[index]) stock[index] = MakeStock(index);
  return stock[index];
}

namespace {
Brush* g_sysColorBrushes[COLOR_ENDCOLORS + 1] = {};
}  // namespace

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > COLOR_ENDCOLORS) return nullptr;
  if (!g_sysColorBrushes[index]) {
    auto b = std::make_unique<Brush>();
    b->Color = GetSysColor(index);
    b->Stock = true;
    g_sysColorBrushes[index] = b.get();
    Register(std::move(b));
  }
  return g_sysColorBrushes[index];
}

void gdi::SysColorChanged(int index) {
  if (index >= 0 && index <= COLOR_ENDCOLORS && g_sysColorBrushes[index]) g_sysColorBrushes[index]->Color = GetSysColor(index);
}

// ---------------------------------------------------------------------------------------
// Object creation

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
  auto p = std::make_unique<Pen>();
  p->Style = style;
  p->Width = std::max(width, 0);
  p->Color = color & 0xFFFFFF;
  return Register(std::move(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  if (!brush) return nullptr;
  auto p = std::make_unique<Pen>();
  p->Style = static_cast<int>(style & PS_STYLE_MASK);
  p->Geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  p->EndCap = static_cast<int>(style & PS_ENDCAP_MASK);
  p->Join = static_cast<int>(style & PS_JOIN_MASK);
  p->Width = p->Geometric ? static_cast<int>(width) : 1;
  p->Color = brush->lbColor & 0xFFFFFF;
  if (brush->lbStyle == BS_NULL) p->Style = PS_NULL;
  return Register(std::move(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_unique<Brush>();
  b->Color = color & 0xFFFFFF;
  return Register(std::move(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_unique<Brush>();
  b->Style = BS_HATCHED;
  b->Hatch = hatch;
  b->Color = color & 0xFFFFFF;
  return Register(std::move(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto* bm = As<Bitmap>(bitmap, OBJ_BITMAP);
  if (!bm) return nullptr;
  auto b = std::make_unique<Brush>();
  b->Style = BS_PATTERN;
  b->Pattern = Surface(std::min(bm->Pixels.Width(), 8), std::min(bm->Pixels.Height(), 8));
  b->Pattern.CopyFrom(bm->Pixels, 0, 0, 0, 0, 8, 8);
  b->MonoPattern = bm->IsMono();
  if (b->Pattern.IsEmpty()) return nullptr;
  return Register(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
  }
}

HFONT CreateFontIndirect(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  auto f = std::make_unique<Font>();
  f->Log = *lf;
  f->Log.lfFaceName[LF_FACESIZE - 1] = 0;
  return Register(std::move(f));
}

HFONT CreateFontIndirect(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  LOGFONTW w;
  CopyLogFontFields(w, *lf);
  size_t len = strnlen(lf->lfFaceName, LF_FACESIZE);
  WideString face = AnsiToWide(std::string_view(lf->lfFaceName, len));
  size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  std::copy_n(face.begin(), n, w.lfFaceName);
  w.lfFaceName[n] = 0;
  return CreateFontIndirect(&w);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
  LOGFONTA lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0) return nullptr;
  auto p = std::make_unique<Palette>();
  p->Entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return Register(std::move(p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto* p = As<Palette>(palette, OBJ_PAL);
  if (!p) return 0;
  if (!entries) return static_cast<UINT>(p->Entries.size());
  UINT n = 0;
  for (; n < count && start + n < p->Entries.size(); ++n) entries[n] = p->Entries[start + n];
  return n;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  DeviceContext* dc = LookupDC(hdc);
  auto* p = As<Palette>(palette, OBJ_PAL);
  if (!dc || !p) return nullptr;
  GdiObject* old = dc->state.Palette ? dc->state.Palette : GetStockObject(DEFAULT_PALETTE);
  AddUse(p);
  if (dc->state.Palette) ReleaseUse(dc->state.Palette);
  dc->state.Palette = p;
  return old;
}

UINT RealizePalette(HDC hdc) { return LookupDC(hdc) ? 0 : GDI_ERROR; }

DWORD GetObjectType(HGDIOBJ obj) {
  if (LookupDC(reinterpret_cast<HDC>(obj))) {
    return LookupDC(reinterpret_cast<HDC>(obj))->memory ? OBJ_MEMDC : OBJ_DC;
  }
  GdiObject* o = Lookup(obj);
  return o ? static_cast<DWORD>(o->Type) : 0;
}

int GetObject(HGDIOBJ obj, int size, void* buffer) {
  GdiObject* o = Lookup(obj);
  if (!o) return 0;
  auto copyOut = [&](const auto& value) -> int {
    int need = static_cast<int>(sizeof(value));
    if (!buffer) return need;
    if (size < need) return 0;
    std::memcpy(buffer, &value, sizeof(value));
    return need;
  };
  switch (o->Type) {
    case OBJ_PEN: {
      auto* p = static_cast<Pen*>(o);
      LOGPEN lp;
      lp.lopnStyle = static_cast<UINT>(p->Style);
      lp.lopnWidth.x = p->Width;
      lp.lopnColor = p->Color;
      return copyOut(lp);
    }
    case OBJ_BRUSH: {
      auto* b = static_cast<Brush*>(o);
      LOGBRUSH lb;
      lb.lbStyle = b->Style;
      lb.lbColor = b->Color;
      lb.lbHatch = static_cast<std::uintptr_t>(b->Hatch);
      return copyOut(lb);
    }
    case OBJ_FONT: {
      auto* f = static_cast<Font*>(o);
      if (size == static_cast<int>(sizeof(LOGFONTW))) return copyOut(f->Log);
      LOGFONTA a;
      CopyLogFontFields(a, f->Log);
      AnsiString face = WideToAnsi(f->Log.lfFaceName);
      std::strncpy(a.lfFaceName, face.c_str(), LF_FACESIZE - 1);
      return copyOut(a);
    }
    case OBJ_BITMAP: {
      auto* b = static_cast<Bitmap*>(o);
      BITMAP bm;
      bm.bmWidth = b->Pixels.Width();
      bm.bmHeight = b->Pixels.Height();
      bm.bmBitsPixel = static_cast<WORD>(b->BitsPixel);
      bm.bmWidthBytes = b->DibSection ? bm.bmWidth * 4 : ((bm.bmWidth * b->BitsPixel + 15) / 16) * 2;
      bm.bmBits = b->DibSection ? static_cast<void*>(b->DibBits.data()) : nullptr;
      return copyOut(bm);
    }
    case OBJ_PAL: {
      WORD n = static_cast<WORD>(static_cast<Palette*>(o)->Entries.size());
      return copyOut(n);
    }
    default: return 0;
  }
}

BOOL DeleteObject(HGDIOBJ obj) {
  GdiObject* o = Lookup(obj);
  if (!o) return 0;
  if (o->Stock) return 1;
  o->Deleted = true;
  if (o->Uses <= 0) Objects().erase(o);
  return 1;
}

DWORD GetGuiResources(void*, DWORD flags) {
  if (flags != GR_GDIOBJECTS) return 0;
  DWORD held = static_cast<DWORD>(Dcs().size());
  for (const auto& [handle, object] : Objects())
    if (!object->Stock && !object->Deleted) ++held;
  return held;
}

// ---------------------------------------------------------------------------------------
// Device contexts

namespace {

void InitState(DeviceContext& dc) {
  dc.state.Pen = GetStockObject(BLACK_PEN);
  dc.state.Brush = GetStockObject(WHITE_BRUSH);
  dc.state.Font = GetStockObject(SYSTEM_FONT);
  AddUse(dc.state.Pen);
  AddUse(dc.state.Brush);
  AddUse(dc.state.Font);
  if (dc.memory) {
    dc.state.Bitmap = StockMonoBitmap();
    AddUse(dc.state.Bitmap);
  }
}

void UseState(const DcState& s, bool add) {
  for (GdiObject* o : {s.Pen, s.Brush, s.Font, s.Bitmap, s.Palette}) {
    if (!o) continue;
    if (add) AddUse(o);
    else ReleaseUse(o);
  }
}

}  // namespace

Surface* DeviceContext::Surf() const {
  if (!memory) return target;
  return state.Bitmap ? &static_cast<Bitmap*>(state.Bitmap)->Pixels : nullptr;
}

bool DeviceContext::Mono() const {
  return memory && state.Bitmap && static_cast<Bitmap*>(state.Bitmap)->IsMono();
}

const Region& DeviceContext::DrawClip() {
  Surface* s = Surf();
  RECT bounds = s ? s->Bounds() : RECT{};
  if (clipValid_ && clipBounds_ == bounds) return clip_;
  // Assigned in place so that the cached region keeps its storage from one clip to the next.
  if (systemClip) {
    clip_ = *systemClip;
    clip_.Intersect(bounds);
  } else {
    clip_.SetRect(bounds);
  }
  if (state.Clip && state.Clip->Kind() == COMPLEXREGION) {
    Region c = *state.Clip;
    c.Offset(origin.x, origin.y);
    clip_.Intersect(c);
  } else if (state.Clip) {
    RECT c = state.Clip->Bounds();
    OffsetRect(&c, origin.x, origin.y);
    clip_.Intersect(c);
  }
  clipBounds_ = bounds;
  clipValid_ = true;
  return clip_;
}

bool DeviceContext::Identity() const {
  return state.MapMode == MM_TEXT || (state.WindowExt == state.ViewportExt);
}

namespace {
LONG Scale(LONG v, LONG num, LONG den) {
  if (num == den) return v;
  double r = static_cast<double>(v) * num / den;
  return static_cast<LONG>(std::floor(r + 0.5));
}
}  // namespace

POINT DeviceContext::ToDevice(int x, int y) const {
  if (Identity()) return POINT{x - state.WindowOrg.x + state.ViewportOrg.x, y - state.WindowOrg.y + state.ViewportOrg.y};
  return POINT{Scale(x - state.WindowOrg.x, state.ViewportExt.cx, state.WindowExt.cx) + state.ViewportOrg.x,
               Scale(y - state.WindowOrg.y, state.ViewportExt.cy, state.WindowExt.cy) + state.ViewportOrg.y};
}

POINT DeviceContext::ToLogical(int x, int y) const {
  if (Identity()) return POINT{x - state.ViewportOrg.x + state.WindowOrg.x, y - state.ViewportOrg.y + state.WindowOrg.y};
  return POINT{Scale(x - state.ViewportOrg.x, state.WindowExt.cx, state.ViewportExt.cx) + state.WindowOrg.x,
               Scale(y - state.ViewportOrg.y, state.WindowExt.cy, state.ViewportExt.cy) + state.WindowOrg.y};
}

RECT DeviceContext::ToDeviceRect(const RECT& r) const {
  POINT a = ToDevice(r.left, r.top), b = ToDevice(r.right, r.bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int DeviceContext::ToDeviceWidth(int w) const {
  if (Identity()) return w;
  return std::abs(Scale(w, state.ViewportExt.cx, state.WindowExt.cx));
}

HDC CreateSurfaceDC(Surface* surface, POINT origin, const Region* clip, HWND window) {
  auto dc = std::make_unique<DeviceContext>();
  dc->target = surface;
  dc->origin = origin;
  if (clip) dc->systemClip = *clip;
  dc->window = window;
  InitState(*dc);
  HDC h = dc.get();
  Dcs().emplace(h, std::move(dc));
  return h;
}

void SetSurfaceDCClip(HDC hdc, const Region* clip) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return;
  if (clip) dc->systemClip = *clip;
  else dc->systemClip.reset();
  dc->ClipChanged();
}

void SetSurfaceDCOrigin(HDC hdc, POINT origin) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return;
  dc->origin = origin;
  dc->ClipChanged();
}

HWND WindowFromDC(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  return dc ? dc->window : nullptr;
}

Surface* SurfaceOfDC(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  return dc ? dc->Surf() : nullptr;
}

bool GetSurfaceDrawClip(HDC hdc, Region* clip) {
  DeviceContext* dc = LookupDC(hdc);
  if (dc == nullptr || clip == nullptr || dc->Surf() == nullptr) return false;
  *clip = dc->DrawClip();
  return true;
}

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DeviceContext>();
  dc->memory = true;
  InitState(*dc);
  HDC h = dc.get();
  Dcs().emplace(h, std::move(dc));
  return h;
}

BOOL DeleteDC(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  for (const DcState& s : dc->saved) UseState(s, false);
  if (dc->state.Bitmap) static_cast<Bitmap*>(dc->state.Bitmap)->SelectedIn = nullptr;
  for (const DcState& s : dc->saved)
    if (s.Bitmap && static_cast<Bitmap*>(s.Bitmap)->SelectedIn == dc)
      static_cast<Bitmap*>(s.Bitmap)->SelectedIn = nullptr;
  UseState(dc->state, false);
  if (LastDC() == dc) LastDC() = nullptr;
  Dcs().erase(dc);
  return 1;
}

BOOL GetDCOrgEx(HDC hdc, POINT* origin) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !origin) return 0;
  *origin = dc->origin;
  return 1;
}

int SaveDC(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  UseState(dc->state, true);
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  int depth = static_cast<int>(dc->saved.size());
  int index = level < 0 ? depth + level : level - 1;  // Index into Saved.
  if (level == 0 || index < 0 || index >= depth) return 0;
  // The state to restore keeps the uses taken when it was saved; it replaces the current one.
  DcState restored = std::move(dc->saved[index]);
  for (int i = depth - 1; i > index; --i) UseState(dc->saved[i], false);
  dc->saved.resize(index);
  if (dc->state.Bitmap != restored.Bitmap) {
    if (dc->state.Bitmap) static_cast<Bitmap*>(dc->state.Bitmap)->SelectedIn = nullptr;
    if (restored.Bitmap && !restored.Bitmap->Stock) static_cast<Bitmap*>(restored.Bitmap)->SelectedIn = dc;
  }
  UseState(dc->state, false);
  dc->state = std::move(restored);
  dc->ClipChanged();
  return 1;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  DeviceContext* dc = LookupDC(hdc);
  GdiObject* o = Lookup(obj);
  if (!dc || !o) return nullptr;
  GdiObject** slot = nullptr;
  switch (o->Type) {
    case OBJ_PEN: slot = &dc->state.Pen; break;
    case OBJ_BRUSH: slot = &dc->state.Brush; break;
    case OBJ_FONT: slot = &dc->state.Font; break;
    case OBJ_BITMAP: {
      if (!dc->memory) return nullptr;
      auto* bm = static_cast<Bitmap*>(o);
      if (!bm->Stock && bm->SelectedIn && bm->SelectedIn != dc) return nullptr;
      if (dc->state.Bitmap && dc->state.Bitmap != o) static_cast<Bitmap*>(dc->state.Bitmap)->SelectedIn = nullptr;
      if (!bm->Stock) bm->SelectedIn = dc;
      slot = &dc->state.Bitmap;
      dc->ClipChanged();
      break;
    }
    case OBJ_REGION: {
      int kind = SelectClipRgn(hdc, obj);
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(kind));
    }
    default: return nullptr;
  }
  GdiObject* old = *slot;
  AddUse(o);
  *slot = o;
  // The previous object is handed back; if it was deleted meanwhile it is freed now and
  // its handle is no longer valid.
  ReleaseUse(old);
  return Lookup(old) ? old : nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->state.Pen;
    case OBJ_BRUSH: return dc->state.Brush;
    case OBJ_FONT: return dc->state.Font;
    case OBJ_BITMAP: return dc->state.Bitmap;
    case OBJ_PAL: return dc->state.Palette ? dc->state.Palette : GetStockObject(DEFAULT_PALETTE);
    default: return nullptr;
  }
}

int GetDeviceCaps(HDC hdc, int index) {
  DeviceContext* dc = LookupDC(hdc);
  bool mono = dc && dc->Mono();
  Surface* s = dc ? dc->Surf() : nullptr;
  switch (index) {
    case HORZRES: return s && dc->memory ? s->Width() : g_screenWidth;
    case VERTRES: return s && dc->memory ? s->Height() : g_screenHeight;
    case HORZSIZE: return g_screenWidth * 254 / 960;
    case VERTSIZE: return g_screenHeight * 254 / 960;
    case BITSPIXEL: return mono ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return mono ? 2 : -1;
    case RASTERCAPS: return 0x7E99;  // Bit blits, stretching, DIBs; no palette.
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  return Surface::ToColorRef(PixelFor(*dc, c)) & 0xFFFFFF;
}

// ---------------------------------------------------------------------------------------
// Modes and colours

namespace {
// Sets one attribute of the DC's state, answering the one it replaces; fail for an unknown DC
// or a value the attribute does not take.
template <class T>
T SwapAttribute(HDC hdc, T DcState::*attribute, T value, T fail, bool valid = true) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !valid) return fail;
  const T old = dc->state.*attribute;
  dc->state.*attribute = value;
  return old;
}
// One attribute of the DC's state; fail for an unknown DC.
template <class T>
T ReadAttribute(HDC hdc, T DcState::*attribute, T fail) {
  DeviceContext* dc = LookupDC(hdc);
  return dc ? dc->state.*attribute : fail;
}
constexpr int kNoCharExtra = static_cast<int>(0x80000000);
}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) { return SwapAttribute(hdc, &DcState::TextColor, color, CLR_INVALID); }
COLORREF GetTextColor(HDC hdc) { return ReadAttribute(hdc, &DcState::TextColor, CLR_INVALID); }

COLORREF SetBkColor(HDC hdc, COLORREF color) { return SwapAttribute(hdc, &DcState::BkColor, color, CLR_INVALID); }
COLORREF GetBkColor(HDC hdc) { return ReadAttribute(hdc, &DcState::BkColor, CLR_INVALID); }

int SetTextCharacterExtra(HDC hdc, int extra) { return SwapAttribute(hdc, &DcState::CharExtra, extra, kNoCharExtra); }
int GetTextCharacterExtra(HDC hdc) { return ReadAttribute(hdc, &DcState::CharExtra, kNoCharExtra); }

int SetBkMode(HDC hdc, int mode) {
  return SwapAttribute(hdc, &DcState::BkMode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}
int GetBkMode(HDC hdc) { return ReadAttribute(hdc, &DcState::BkMode, 0); }

int SetROP2(HDC hdc, int mode) { return SwapAttribute(hdc, &DcState::Rop2, mode, 0, mode >= R2_BLACK && mode <= R2_WHITE); }
int GetROP2(HDC hdc) { return ReadAttribute(hdc, &DcState::Rop2, 0); }

int SetStretchBltMode(HDC hdc, int mode) {
  return SwapAttribute(hdc, &DcState::StretchMode, mode, 0, mode >= BLACKONWHITE && mode <= HALFTONE);
}
int GetStretchBltMode(HDC hdc) { return ReadAttribute(hdc, &DcState::StretchMode, 0); }

int SetPolyFillMode(HDC hdc, int mode) {
  return SwapAttribute(hdc, &DcState::PolyFill, mode, 0, mode == ALTERNATE || mode == WINDING);
}
int GetPolyFillMode(HDC hdc) { return ReadAttribute(hdc, &DcState::PolyFill, 0); }

UINT SetTextAlign(HDC hdc, UINT align) { return SwapAttribute(hdc, &DcState::TextAlign, align, GDI_ERROR); }
UINT GetTextAlign(HDC hdc) { return ReadAttribute(hdc, &DcState::TextAlign, GDI_ERROR); }

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  if (previous) *previous = dc->state.BrushOrg;
  dc->state.BrushOrg = POINT{x, y};
  return 1;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* origin) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !origin) return 0;
  *origin = dc->state.BrushOrg;
  return 1;
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  return SwapAttribute(hdc, &DcState::DcBrushColor, color & 0xFFFFFF, CLR_INVALID);
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  return SwapAttribute(hdc, &DcState::DcPenColor, color & 0xFFFFFF, CLR_INVALID);
}

// ---------------------------------------------------------------------------------------
// Mapping

int SetMapMode(HDC hdc, int mode) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = dc->state.MapMode;
  dc->state.MapMode = mode;
  // Fixed modes set their own extents (96 pixels per inch; y grows upwards).
  LONG per = 0;
  switch (mode) {
    case MM_TEXT: dc->state.WindowExt = dc->state.ViewportExt = SIZE{1, 1}; break;
    case MM_LOMETRIC: per = 254; break;
    case MM_HIMETRIC: per = 2540; break;
    case MM_LOENGLISH: per = 100; break;
    case MM_HIENGLISH: per = 1000; break;
    case MM_TWIPS: per = 1440; break;
    default: break;  // ISOTROPIC / ANISOTROPIC keep the current extents.
  }
  if (per) {
    dc->state.WindowExt = SIZE{per, per};
    dc->state.ViewportExt = SIZE{96, -96};
  }
  return old;
}

int GetMapMode(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  return dc ? dc->state.MapMode : 0;
}

namespace {
BOOL SetPointField(HDC hdc, POINT DcState::*field, int x, int y, POINT* previous, bool offset) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  POINT& p = dc->state.*field;
  if (previous) *previous = p;
  p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
  return 1;
}
BOOL GetPointField(HDC hdc, POINT DcState::*field, POINT* out) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !out) return 0;
  *out = dc->state.*field;
  return 1;
}
BOOL SetExtField(HDC hdc, SIZE DcState::*field, int x, int y, SIZE* previous) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  if (previous) *previous = dc->state.*field;
  if (dc->state.MapMode != MM_ISOTROPIC && dc->state.MapMode != MM_ANISOTROPIC) return 1;
  if (x == 0 || y == 0) return 0;
  dc->state.*field = SIZE{x, y};
  return 1;
}
BOOL GetExtField(HDC hdc, SIZE DcState::*field, SIZE* out) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !out) return 0;
  *out = dc->state.*field;
  return 1;
}
}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  return SetPointField(dc, &DcState::WindowOrg, x, y, previous, false);
}
BOOL GetWindowOrgEx(HDC dc, POINT* origin) { return GetPointField(dc, &DcState::WindowOrg, origin); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous) {
  return SetPointField(dc, &DcState::WindowOrg, dx, dy, previous, true);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  return SetPointField(dc, &DcState::ViewportOrg, x, y, previous, false);
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) { return GetPointField(dc, &DcState::ViewportOrg, origin); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) {
  return SetPointField(dc, &DcState::ViewportOrg, dx, dy, previous, true);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  return SetExtField(dc, &DcState::WindowExt, x, y, previous);
}
BOOL GetWindowExtEx(HDC dc, SIZE* extent) { return GetExtField(dc, &DcState::WindowExt, extent); }
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
  return SetExtField(dc, &DcState::ViewportExt, x, y, previous);
}
BOOL GetViewportExtEx(HDC dc, SIZE* extent) { return GetExtField(dc, &DcState::ViewportExt, extent); }

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || (!points && count > 0)) return 0;
  for (int i = 0; i < count; ++i) points[i] = dc->ToDevice(points[i].x, points[i].y);
  return 1;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || (!points && count > 0)) return 0;
  for (int i = 0; i < count; ++i) points[i] = dc->ToLogical(points[i].x, points[i].y);
  return 1;
}

// ---------------------------------------------------------------------------------------
// Regions

HRGN CreateRgnFrom(const Region& r) {
  auto o = std::make_unique<RegionObj>();
  o->Rgn = r;
  return Register(std::move(o));
}

Region* RegionOf(HRGN rgn) {
  auto* o = As<RegionObj>(rgn, OBJ_REGION);
  return o ? &o->Rgn : nullptr;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return CreateRgnFrom(Region(r));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return CreateRgnFrom(Region::FromEllipse(RECT{left, top, right, bottom}));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cx, int cy) {
  return CreateRgnFrom(Region::FromRoundRect(RECT{left, top, right, bottom}, cx, cy));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 0) return nullptr;
  return CreateRgnFrom(Region::FromPolygon(points, count, fillMode));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  Region* d = RegionOf(dst);
  Region* ra = RegionOf(a);
  Region* rb = mode == RGN_COPY ? ra : RegionOf(b);
  if (!d || !ra || !rb) return ERROR_REGION;
  Region result;
  int kind = result.Combine(*ra, *rb, mode);
  if (kind == ERROR_REGION) return kind;
  *d = std::move(result);
  return kind;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  Region* r = RegionOf(rgn);
  if (!r) return ERROR_REGION;
  r->Offset(dx, dy);
  return r->Kind();
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  Region* r = RegionOf(rgn);
  if (!r) return 0;
  r->SetRect(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return 1;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  Region* r = RegionOf(rgn);
  return r && r->Contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
  Region* r = RegionOf(rgn);
  return r && rect && r->Intersects(*rect);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  Region* ra = RegionOf(a);
  Region* rb = RegionOf(b);
  return ra && rb && *ra == *rb;
}

int GetRgnBox(HRGN rgn, RECT* box) {
  Region* r = RegionOf(rgn);
  if (!r || !box) return ERROR_REGION;
  *box = r->Bounds();
  return r->Kind();
}

// ---------------------------------------------------------------------------------------
// Clipping

namespace {

int ClipKind(DeviceContext& dc) {
  const Region& c = dc.DrawClip();
  return c.Kind();
}

// The clip region to narrow: the selected one, or the whole drawing area in device units.
Region CurrentDeviceClip(DeviceContext& dc) {
  if (dc.state.Clip) return *dc.state.Clip;
  Surface* s = dc.Surf();
  RECT b = s ? s->Bounds() : RECT{};
  OffsetRect(&b, -dc.origin.x, -dc.origin.y);
  // Wide enough to hold anything drawable; the system clip bounds it in the end.
  InflateRect(&b, 1 << 20, 1 << 20);
  return Region(b);
}

// The selected clip region, narrowed in place; the whole drawing area when none is selected.
Region& SelectedDeviceClip(DeviceContext& dc) {
  if (!dc.state.Clip) dc.state.Clip = CurrentDeviceClip(dc);
  return *dc.state.Clip;
}

}  // namespace

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return ERROR_REGION;
  Region* r = rgn ? RegionOf(rgn) : nullptr;
  if (rgn && !r) return ERROR_REGION;
  if (!r) {
    if (mode != RGN_COPY) return ERROR_REGION;
    dc->state.Clip.reset();
  } else if (mode == RGN_COPY) {
    dc->state.Clip = *r;
  } else {
    Region result;
    if (result.Combine(CurrentDeviceClip(*dc), *r, mode) == ERROR_REGION) return ERROR_REGION;
    dc->state.Clip = std::move(result);
  }
  dc->ClipChanged();
  return ClipKind(*dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return ERROR_REGION;
  SelectedDeviceClip(*dc).Intersect(dc->ToDeviceRect(RECT{left, top, right, bottom}));
  dc->ClipChanged();
  return ClipKind(*dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return ERROR_REGION;
  SelectedDeviceClip(*dc).Subtract(dc->ToDeviceRect(RECT{left, top, right, bottom}));
  dc->ClipChanged();
  return ClipKind(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return ERROR_REGION;
  if (dc->state.Clip) {
    POINT a = dc->ToDevice(0, 0), b = dc->ToDevice(dx, dy);
    dc->state.Clip->Offset(b.x - a.x, b.y - a.y);
    dc->ClipChanged();
  }
  return ClipKind(*dc);
}

int GetClipBox(HDC hdc, RECT* r) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !r) return ERROR_REGION;
  const Region& c = dc->DrawClip();
  RECT b = c.Bounds();
  if (c.IsEmpty()) {
    *r = RECT{};
    return NULLREGION;
  }
  OffsetRect(&b, -dc->origin.x, -dc->origin.y);
  POINT p = dc->ToLogical(b.left, b.top), q = dc->ToLogical(b.right, b.bottom);
  *r = RECT{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
  return c.Kind();
}

int GetClipRgn(HDC hdc, HRGN rgn) {
  DeviceContext* dc = LookupDC(hdc);
  Region* r = RegionOf(rgn);
  if (!dc || !r) return -1;
  if (!dc->state.Clip) return 0;
  *r = *dc->state.Clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  POINT p = dc->ToDevice(x, y);
  return dc->DrawClip().Contains(p.x + dc->origin.x, p.y + dc->origin.y);
}

BOOL RectVisible(HDC hdc, const RECT* r) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !r) return 0;
  RECT d = dc->ToDeviceRect(*r);
  OffsetRect(&d, dc->origin.x, dc->origin.y);
  return dc->DrawClip().Intersects(d);
}

// ---------------------------------------------------------------------------------------
// System metrics

void SetScreenSize(int width, int height) {
  if (width > 0) g_screenWidth = width;
  if (height > 0) g_screenHeight = height;
}

namespace {

RECT g_workArea{};  // as the backend set it; empty: the whole screen

}  // namespace

struct MonitorObject {};

namespace {

MonitorObject g_primaryMonitor;  // the one monitor's handle

RECT ScreenRect() { return RECT{0, 0, g_screenWidth, g_screenHeight}; }

}  // namespace

void SetWorkArea(const RECT& r) { g_workArea = r; }

RECT GetWorkArea() {
  const RECT screen = ScreenRect();
  RECT r{};
  if (IsRectEmpty(&g_workArea) || !IntersectRect(&r, &g_workArea, &screen)) return screen;
  return r;
}

BOOL SystemParametersInfoA(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWORKAREA || param == nullptr) return 0;
  *static_cast<RECT*>(param) = GetWorkArea();
  return 1;
}

HMONITOR MonitorFromPoint(POINT p, DWORD flags) {
  const RECT screen = ScreenRect();
  if (flags == MONITOR_DEFAULTTONULL && !PtInRect(&screen, p)) return nullptr;
  return &g_primaryMonitor;
}

HMONITOR MonitorFromRect(const RECT* r, DWORD flags) {
  const RECT screen = ScreenRect();
  RECT common{};
  if (flags == MONITOR_DEFAULTTONULL && (r == nullptr || !IntersectRect(&common, r, &screen))) return nullptr;
  return &g_primaryMonitor;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
  if (monitor != &g_primaryMonitor || info == nullptr) return 0;
  info->rcMonitor = ScreenRect();
  info->rcWork = GetWorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return 1;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN: return g_screenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return g_screenHeight;
    case SM_CYFULLSCREEN: return g_screenHeight - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return index == SM_CXICONSPACING || index == SM_CYICONSPACING ? 75 : 32;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 12;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_SWAPBUTTON:
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_DBCSENABLED:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    default: return 0;
  }
}

#include "platform/ui/graphics/graphics.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/rtl/arith.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/window/paint.h"

namespace {

constexpr const char* SNoCanvasHandle = "Canvas does not allow drawing";

// Shared handles: one resource per distinct set of attributes, found by a key made of
// them. The cache holds weak references, so a resource dies with the last object using it.
template <class R>
class ResourceCache {
 public:
  std::shared_ptr<R> Get(const typename R::Data& data) {
    const std::string key = data.Key();
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = map_.find(key);
    if (it != map_.end()) {
      if (auto r = it->second.lock()) return r;
    }
    auto r = std::make_shared<R>(data);
    map_[key] = r;
    if (map_.size() > 64 && ++sweep_ % 64 == 0) {
      for (auto i = map_.begin(); i != map_.end();) i = i->second.expired() ? map_.erase(i) : std::next(i);
    }
    return r;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<R>> map_;
  unsigned sweep_ = 0;  // Calls since the last sweep of dead entries.
};

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// Handles are made and freed under one lock: resources are shared between threads that
// draw on locked canvases.
std::mutex& HandleMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

struct FontResource {
  struct Data {
    Integer Height = -11;
    AnsiString Name = "MS Sans Serif";
    TFontStyles Style = 0;
    TFontCharset Charset = DEFAULT_CHARSET;
    TFontPitch Pitch = fpDefault;
    Integer Orientation = 0;
    bool operator==(const Data&) const = default;
    std::string Key() const {
      std::string k;
      k.reserve(sizeof Height + sizeof Style + sizeof Charset + sizeof Pitch + sizeof Orientation + Name.size());
      auto add = [&k](const auto& v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
      add(Height), add(Style), add(Charset), add(Pitch), add(Orientation);
      return k += Name;
    }
  };
  explicit FontResource(const Data& d) : data(d) {}
  ~FontResource() {
    if (handle != nullptr) DeleteObject(handle);
  }
  HFONT Handle() {
    std::lock_guard<std::mutex> guard(HandleMutex());
    if (handle == nullptr) {
      LOGFONTA lf;
      lf.lfHeight = data.Height;
      lf.lfEscapement = data.Orientation;
      lf.lfOrientation = data.Orientation;
      lf.lfWeight = (data.Style & fsBold) ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = (data.Style & fsItalic) ? 1 : 0;
      lf.lfUnderline = (data.Style & fsUnderline) ? 1 : 0;
      lf.lfStrikeOut = (data.Style & fsStrikeOut) ? 1 : 0;
      lf.lfCharSet = data.Charset;
      lf.lfQuality = DEFAULT_QUALITY;
      lf.lfPitchAndFamily = data.Pitch == fpFixed ? FIXED_PITCH : data.Pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
      // "Default" names the platform's default face.
      const AnsiString face = SameText(data.Name, "Default") ? AnsiString("MS Sans Serif") : data.Name;
      std::memcpy(lf.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
      handle = CreateFontIndirect(&lf);
    }
    return handle;
  }
  Data data;
  HFONT handle = nullptr;  // Made on first use; freed with the resource.
};

struct PenResource {
  struct Data {
    TColor Color = clBlack;
    Integer Width = 1;
    TPenStyle Style = psSolid;
    bool operator==(const Data&) const = default;
    std::string Key() const { return Bytes(this, sizeof *this); }
  };
  explicit PenResource(const Data& d) : data(d) {}
  ~PenResource() {
    if (handle != nullptr) DeleteObject(handle);
  }
  HPEN Handle() {
    std::lock_guard<std::mutex> guard(HandleMutex());
    if (handle == nullptr) {
      static constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
      handle = CreatePen(kStyles[data.Style], data.Width, ColorToRGB(data.Color));
    }
    return handle;
  }
  Data data;
  HPEN handle = nullptr;
};

struct BrushResource {
  struct Data {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    TBitmap* Bitmap = nullptr;
    bool operator==(const Data&) const = default;
    std::string Key() const { return Bytes(this, sizeof *this); }
  };
  explicit BrushResource(const Data& d) : data(d) {}
  ~BrushResource() {
    if (handle != nullptr) DeleteObject(handle);
  }
  HBRUSH Handle() {
    // The pattern's own handle is made outside the lock (a bitmap makes GDI objects too).
    HBITMAP pattern = data.Bitmap != nullptr ? data.Bitmap->GetHandle() : nullptr;
    std::lock_guard<std::mutex> guard(HandleMutex());
    if (handle == nullptr) {
      if (pattern != nullptr) {
        handle = CreatePatternBrush(pattern);
      } else if (data.Style == bsSolid) {
        handle = CreateSolidBrush(ColorToRGB(data.Color));
      } else if (data.Style == bsClear) {
        LOGBRUSH lb;
        lb.lbStyle = BS_NULL;
        handle = CreateBrushIndirect(&lb);
      } else {
        handle = CreateHatchBrush(static_cast<int>(data.Style) - bsHorizontal, ColorToRGB(data.Color));
      }
    }
    return handle;
  }
  Data data;
  HBRUSH handle = nullptr;
};

namespace {

ResourceCache<FontResource>& FontCache() {
  static ResourceCache<FontResource> cache;
  return cache;
}
ResourceCache<PenResource>& PenCache() {
  static ResourceCache<PenResource> cache;
  return cache;
}
ResourceCache<BrushResource>& BrushCache() {
  static ResourceCache<BrushResource> cache;
  return cache;
}

}  // namespace

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------------------
// TFont

TFont::TFont() : resource_(FontCache().Get(FontResource::Data{})) {}
TFont::~TFont() = default;

template <class F>
void TFont::Modify(F change) {
  FontResource::Data d = resource_->data;
  change(d);
  if (d == resource_->data) return;  // no key strings built for a value that did not change
  resource_ = FontCache().Get(d);
  Changed();
}

HFONT TFont::GetHandle() { return resource_->Handle(); }

void TFont::SetHandle(HFONT handle) {
  LOGFONTA lf;
  if (handle == nullptr || GetObject(handle, sizeof lf, &lf) == 0) return;
  FontResource::Data d;
  d.Height = lf.lfHeight;
  d.Name = AnsiString(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  d.Style = (lf.lfWeight >= FW_BOLD ? fsBold : 0u) | (lf.lfItalic ? fsItalic : 0u) |
            (lf.lfUnderline ? fsUnderline : 0u) | (lf.lfStrikeOut ? fsStrikeOut : 0u);
  d.Charset = lf.lfCharSet;
  const BYTE pitch = lf.lfPitchAndFamily & 3;
  d.Pitch = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
  d.Orientation = lf.lfEscapement;
  // An adopted handle is this font's alone: other fonts with equal attributes keep theirs.
  auto r = std::make_shared<FontResource>(d);
  r->handle = handle;
  resource_ = std::move(r);
  Changed();
}

AnsiString TFont::GetName() const { return resource_->data.Name; }
void TFont::SetName(const AnsiString& name) {
  if (name.empty()) return;
  Modify([&](FontResource::Data& d) { d.Name = name.substr(0, LF_FACESIZE - 1); });
}
Integer TFont::GetSize() const { return -MulDiv(resource_->data.Height, 72, PixelsPerInch); }
void TFont::SetSize(Integer size) { SetHeight(-MulDiv(size, PixelsPerInch, 72)); }
Integer TFont::GetHeight() const { return resource_->data.Height; }
void TFont::SetHeight(Integer height) {
  Modify([&](FontResource::Data& d) { d.Height = height; });
}
void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}
TFontStyles TFont::GetStyle() const { return resource_->data.Style; }
void TFont::SetStyle(TFontStyles style) {
  Modify([&](FontResource::Data& d) { d.Style = style & (fsBold | fsItalic | fsUnderline | fsStrikeOut); });
}
TFontCharset TFont::GetCharset() const { return resource_->data.Charset; }
void TFont::SetCharset(TFontCharset charset) {
  Modify([&](FontResource::Data& d) { d.Charset = charset; });
}
TFontPitch TFont::GetPitch() const { return resource_->data.Pitch; }
void TFont::SetPitch(TFontPitch pitch) {
  Modify([&](FontResource::Data& d) { d.Pitch = pitch; });
}
Integer TFont::GetOrientation() const { return resource_->data.Orientation; }
void TFont::SetOrientation(Integer orientation) {
  Modify([&](FontResource::Data& d) { d.Orientation = orientation; });
}

void TFont::Assign(TPersistent* source) {
  if (auto* f = dynamic_cast<TFont*>(source)) {
    if (f == this) return;
    const bool same = f->resource_ == resource_ && f->color_ == color_ && f->PixelsPerInch == PixelsPerInch;
    resource_ = f->resource_;
    color_ = f->color_;
    if (PixelsPerInch != f->PixelsPerInch) {
      // The size in points is kept across resolutions.
      FontResource::Data d = resource_->data;
      d.Height = -MulDiv(f->GetSize(), PixelsPerInch, 72);
      resource_ = FontCache().Get(d);
    }
    if (!same) Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// ---------------------------------------------------------------------------------------
// TPen

int PenModeToROP2(TPenMode mode) {
  static constexpr int kModes[] = {R2_BLACK,       R2_WHITE,       R2_NOP,        R2_NOT,
                                   R2_COPYPEN,     R2_NOTCOPYPEN,  R2_MERGEPENNOT, R2_MASKPENNOT,
                                   R2_MERGENOTPEN, R2_MASKNOTPEN,  R2_MERGEPEN,   R2_NOTMERGEPEN,
                                   R2_MASKPEN,     R2_NOTMASKPEN,  R2_XORPEN,     R2_NOTXORPEN};
  return kModes[mode];
}

TPen::TPen() : resource_(PenCache().Get(PenResource::Data{})) {}
TPen::~TPen() = default;

template <class F>
void TPen::Modify(F change) {
  PenResource::Data d = resource_->data;
  change(d);
  if (d == resource_->data) return;  // no key strings built for a value that did not change
  resource_ = PenCache().Get(d);
  Changed();
}

HPEN TPen::GetHandle() { return resource_->Handle(); }
void TPen::SetHandle(HPEN handle) {
  LOGPEN lp;
  if (handle == nullptr || GetObject(handle, sizeof lp, &lp) == 0) return;
  PenResource::Data d;
  d.Color = static_cast<TColor>(lp.lopnColor);
  d.Width = lp.lopnWidth.x;
  const int style = static_cast<int>(lp.lopnStyle & PS_STYLE_MASK);
  d.Style = style <= PS_INSIDEFRAME ? static_cast<TPenStyle>(style) : psSolid;
  auto r = std::make_shared<PenResource>(d);
  r->handle = handle;
  resource_ = std::move(r);
  Changed();
}
TColor TPen::GetColor() const { return resource_->data.Color; }
void TPen::SetColor(TColor color) {
  Modify([&](PenResource::Data& d) { d.Color = color; });
}
Integer TPen::GetWidth() const { return resource_->data.Width; }
void TPen::SetWidth(Integer width) {
  if (width < 0) return;
  Modify([&](PenResource::Data& d) { d.Width = width; });
}
TPenStyle TPen::GetStyle() const { return resource_->data.Style; }
void TPen::SetStyle(TPenStyle style) {
  Modify([&](PenResource::Data& d) { d.Style = style; });
}
void TPen::SetMode(TPenMode mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  Changed();
}
void TPen::Assign(TPersistent* source) {
  if (auto* p = dynamic_cast<TPen*>(source)) {
    if (p == this) return;
    if (p->resource_ == resource_ && p->mode_ == mode_) return;
    resource_ = p->resource_;
    mode_ = p->mode_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// ---------------------------------------------------------------------------------------
// TBrush

TBrush::TBrush() : resource_(BrushCache().Get(BrushResource::Data{})) {}
TBrush::~TBrush() = default;

template <class F>
void TBrush::Modify(F change) {
  BrushResource::Data d = resource_->data;
  change(d);
  if (d == resource_->data) return;  // no key strings built for a value that did not change
  // A pattern brush follows its bitmap's pixels at the time its handle is made; it is
  // never shared, so a later change of the bitmap can be picked up by a new brush.
  resource_ = d.Bitmap != nullptr ? std::make_shared<BrushResource>(d) : BrushCache().Get(d);
  Changed();
}

HBRUSH TBrush::GetHandle() { return resource_->Handle(); }
void TBrush::SetHandle(HBRUSH handle) {
  LOGBRUSH lb;
  if (handle == nullptr || GetObject(handle, sizeof lb, &lb) == 0) return;
  BrushResource::Data d;
  d.Color = static_cast<TColor>(lb.lbColor);
  d.Style = lb.lbStyle == BS_NULL      ? bsClear
            : lb.lbStyle == BS_HATCHED ? static_cast<TBrushStyle>(static_cast<int>(bsHorizontal) + static_cast<int>(std::min<std::uintptr_t>(lb.lbHatch, 5)))
                                       : bsSolid;
  auto r = std::make_shared<BrushResource>(d);
  r->handle = handle;
  resource_ = std::move(r);
  Changed();
}
TColor TBrush::GetColor() const { return resource_->data.Color; }
void TBrush::SetColor(TColor color) {
  Modify([&](BrushResource::Data& d) {
    d.Color = color;
    if (d.Style == bsClear) d.Style = bsSolid;
  });
}
TBrushStyle TBrush::GetStyle() const { return resource_->data.Style; }
void TBrush::SetStyle(TBrushStyle style) {
  Modify([&](BrushResource::Data& d) { d.Style = style; });
}
TBitmap* TBrush::GetBitmap() const { return resource_->data.Bitmap; }
void TBrush::SetBitmap(TBitmap* bitmap) {
  Modify([&](BrushResource::Data& d) { d.Bitmap = bitmap; });
}
void TBrush::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TBrush*>(source)) {
    if (b == this || b->resource_ == resource_) return;
    resource_ = b->resource_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// ---------------------------------------------------------------------------------------
// TCanvas

UINT TextFormatToDrawTextFlags(TTextFormat f) {
  static constexpr std::pair<unsigned, UINT> kMap[] = {
      {tfBottom, DT_BOTTOM},           {tfCalcRect, DT_CALCRECT},
      {tfCenter, DT_CENTER},           {tfEditControl, DT_EDITCONTROL},
      {tfEndEllipsis, DT_END_ELLIPSIS}, {tfPathEllipsis, DT_PATH_ELLIPSIS},
      {tfExpandTabs, DT_EXPANDTABS},   {tfExternalLeading, DT_EXTERNALLEADING},
      {tfLeft, DT_LEFT},               {tfModifyString, DT_MODIFYSTRING},
      {tfNoClip, DT_NOCLIP},           {tfNoPrefix, DT_NOPREFIX},
      {tfRight, DT_RIGHT},             {tfRtlReading, DT_RTLREADING},
      {tfSingleLine, DT_SINGLELINE},   {tfTop, DT_TOP},
      {tfVerticalCenter, DT_VCENTER},  {tfWordBreak, DT_WORDBREAK},
      {tfWordEllipsis, DT_WORD_ELLIPSIS}, {tfNoFullWidthCharBreak, DT_NOFULLWIDTHCHARBREAK},
  };
  UINT flags = 0;
  for (const auto& [bit, dt] : kMap)
    if (f & bit) flags |= dt;
  return flags;
}

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
  font_->OnChange = [this](TObject* s) { FontChanged(s); };
  pen_->OnChange = [this](TObject* s) { PenChanged(s); };
  brush_->OnChange = [this](TObject* s) { BrushChanged(s); };
}

TCanvas::~TCanvas() {
  // The DC is not ours (derived canvases free theirs first); leave it holding none of our
  // objects.
  if (handle_ != nullptr) DeselectHandles();
}

HDC TCanvas::GetHandle() {
  // Whoever asks for the DC draws on it directly: with the canvas's pen, brush and font.
  RequiredState(csHandleValid | csFontValid | csPenValid | csBrushValid);
  return handle_;
}

void TCanvas::SetHandle(HDC dc) {
  if (handle_ == dc) return;
  if (handle_ != nullptr) DeselectHandles();
  handle_ = dc;
  state_ = dc != nullptr ? TCanvasState{csHandleValid} : TCanvasState{0};
}

void TCanvas::DeselectHandles() {
  if (handle_ == nullptr) return;
  if (state_ & csPenValid) SelectObject(handle_, GetStockObject(BLACK_PEN));
  if (state_ & csBrushValid) SelectObject(handle_, GetStockObject(HOLLOW_BRUSH));
  if (state_ & csFontValid) SelectObject(handle_, GetStockObject(SYSTEM_FONT));
  state_ &= ~(csPenValid | csBrushValid | csFontValid);
}

void TCanvas::CreateHandle() {}

void TCanvas::RequiredState(TCanvasState required) {
  const TCanvasState needed = required & ~state_;
  if (needed != 0) {
    if (needed & csHandleValid) {
      CreateHandle();
      if (handle_ == nullptr) throw EInvalidOperation(SNoCanvasHandle);
    }
    if (needed & csFontValid) {
      SelectObject(handle_, font_->GetHandle());
      SetTextColor(handle_, ColorToRGB(font_->GetColor()));
    }
    if (needed & csPenValid) {
      SelectObject(handle_, pen_->GetHandle());
      SetROP2(handle_, PenModeToROP2(pen_->GetMode()));
    }
    if (needed & csBrushValid) {
      SelectObject(handle_, brush_->GetHandle());
      // Hatches show the background between their lines only on a solid brush.
      if (brush_->GetStyle() == bsSolid) {
        SetBkColor(handle_, ColorToRGB(brush_->GetColor()));
        SetBkMode(handle_, OPAQUE);
      } else {
        SetBkColor(handle_, ~ColorToRGB(brush_->GetColor()) & 0xFFFFFFu);
        SetBkMode(handle_, TRANSPARENT);
      }
    }
    state_ |= needed;
  }
  DeviceUsed();
}

void TCanvas::FontChanged(TObject*) {
  if (state_ & csFontValid) {
    state_ &= ~csFontValid;
    SelectObject(handle_, GetStockObject(SYSTEM_FONT));
  }
}
void TCanvas::PenChanged(TObject*) {
  if (state_ & csPenValid) {
    state_ &= ~csPenValid;
    SelectObject(handle_, GetStockObject(BLACK_PEN));
  }
}
void TCanvas::BrushChanged(TObject*) {
  if (state_ & csBrushValid) {
    state_ &= ~csBrushValid;
    SelectObject(handle_, GetStockObject(HOLLOW_BRUSH));
  }
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}
void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

TPoint TCanvas::GetPenPos() {
  RequiredState(csHandleValid);
  TPoint p;
  GetCurrentPositionEx(handle_, &p);
  return p;
}

TRect TCanvas::GetClipRect() {
  RequiredState(csHandleValid);
  TRect r;
  GetClipBox(handle_, &r);
  return r;
}

TColor TCanvas::GetPixel(Integer x, Integer y) {
  RequiredState(csHandleValid);
  return static_cast<TColor>(::GetPixel(handle_, x, y));
}

void TCanvas::SetPixel(Integer x, Integer y, TColor color) {
  Changing();
  RequiredState(csHandleValid | csPenValid);
  ::SetPixel(handle_, x, y, ColorToRGB(color));
  Changed();
}

void TCanvas::MoveTo(Integer x, Integer y) {
  RequiredState(csHandleValid);
  MoveToEx(handle_, x, y, nullptr);
}

void TCanvas::LineTo(Integer x, Integer y) {
  Changing();
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::LineTo(handle_, x, y);
  Changed();
}

void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  Changing();
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Rectangle(handle_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3) {
  Changing();
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::RoundRect(handle_, x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) {
  Changing();
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Ellipse(handle_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  Changing();
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Polygon(handle_, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  Changing();
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Polyline(handle_, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::FillRect(const TRect& r) {
  Changing();
  RequiredState(csHandleValid | csBrushValid);
  ::FillRect(handle_, &r, brush_->GetHandle());
  Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  Changing();
  RequiredState(csHandleValid | csBrushValid);
  ::FrameRect(handle_, &r, brush_->GetHandle());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  Changing();
  RequiredState(csHandleValid | csBrushValid);
  ::DrawFocusRect(handle_, &r);
  Changed();
}

void TCanvas::TextOut(Integer x, Integer y, const AnsiString& text) {
  Changing();
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  ::ExtTextOut(handle_, x, y, static_cast<UINT>(TextFlags), nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  MoveTo(x + TextWidth(text), y);
  Changed();
}

void TCanvas::TextRect(const TRect& r, Integer x, Integer y, const AnsiString& text) {
  Changing();
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  UINT options = ETO_CLIPPED | static_cast<UINT>(TextFlags);
  if (brush_->GetStyle() != bsClear) options |= ETO_OPAQUE;
  ::ExtTextOut(handle_, x, y, options, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

void TCanvas::TextRect(TRect& r, AnsiString& text, TTextFormat format) {
  const UINT flags = TextFormatToDrawTextFlags(format);
  if (!(flags & DT_CALCRECT)) Changing();
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  // DrawTextEx may write a shortened text back: room for the ellipsis and the terminator.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + 5, '\0');
  ::DrawTextEx(handle_, buffer.data(), static_cast<int>(text.size()), &r, flags, nullptr);
  if (flags & DT_MODIFYSTRING) text = AnsiString(buffer.data());
  if (!(flags & DT_CALCRECT)) Changed();
}

TSize TCanvas::TextExtent(const AnsiString& text) {
  RequiredState(csHandleValid | csFontValid);
  TSize size;
  GetTextExtentPoint32(handle_, text.data(), static_cast<int>(text.size()), &size);
  return size;
}

void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  if (graphic == nullptr || graphic->GetEmpty()) return;
  StretchDraw(TRect{x, y, x + graphic->GetWidth(), y + graphic->GetHeight()}, graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (graphic == nullptr || graphic->GetEmpty()) return;
  Changing();
  RequiredState(csHandleValid);
  // A graphic copied from monochrome pixels takes the font colour for 0 bits and the brush
  // colour for 1 bits unless it sets colours itself.
  SetBkColor(handle_, ColorToRGB(brush_->GetColor()));
  SetTextColor(handle_, ColorToRGB(font_->GetColor()));
  graphic->Draw(this, r);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& src) {
  Changing();
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  canvas->RequiredState(csHandleValid | csBrushValid);
  StretchBlt(handle_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, canvas->handle_, src.left,
             src.top, src.right - src.left, src.bottom - src.top, copyMode_);
  Changed();
}

void TCanvas::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& src, TColor color) {
  const int w = src.right - src.left;
  const int h = src.bottom - src.top;
  if (bitmap == nullptr || w <= 0 || h <= 0) return;
  Changing();
  HDC srcDC = bitmap->GetCanvas()->GetHandle();
  // The mask is white where the bitmap has color: a colour-to-monochrome copy turns
  // pixels of the source DC's background colour into 1 bits.
  HDC maskDC = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  const COLORREF oldSrcBk = SetBkColor(srcDC, ColorToRGB(color));
  BitBlt(maskDC, 0, 0, w, h, srcDC, src.left, src.top, SRCCOPY);
  SetBkColor(srcDC, oldSrcBk);
  // A copy of the source with the brush wherever the mask is set (ROP DSPDxax: the
  // pattern where the source is 1, the destination where it is 0).
  HDC tmpDC = CreateCompatibleDC(nullptr);
  HBITMAP tmp = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ oldTmp = SelectObject(tmpDC, tmp);
  BitBlt(tmpDC, 0, 0, w, h, srcDC, src.left, src.top, SRCCOPY);
  HGDIOBJ oldBrush = SelectObject(tmpDC, brush_->GetHandle());
  SetBrushOrgEx(tmpDC, 0, 0, nullptr);
  SetTextColor(tmpDC, RGB(0, 0, 0));
  SetBkColor(tmpDC, RGB(255, 255, 255));
  BitBlt(tmpDC, 0, 0, w, h, maskDC, 0, 0, 0x00E20746);
  SelectObject(tmpDC, oldBrush);
  RequiredState(csHandleValid);
  StretchBlt(handle_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, tmpDC, 0, 0, w, h, SRCCOPY);
  SelectObject(tmpDC, oldTmp);
  DeleteDC(tmpDC);
  DeleteObject(tmp);
  SelectObject(maskDC, oldMask);
  DeleteDC(maskDC);
  DeleteObject(mask);
  Changed();
}

void TCanvas::Lock() {
  lock_.lock();
  ++lockCount_;
}

void TCanvas::Unlock() {
  --lockCount_;
  lock_.unlock();
}

bool TCanvas::TryLock() {
  if (!lock_.try_lock()) return false;
  ++lockCount_;
  return true;
}

// ---------------------------------------------------------------------------------------
// TControlCanvas

namespace {

// Control canvases holding a DC, for FreeDeviceContexts. GUI thread only.
std::vector<TControlCanvas*>& CanvasList() {
  static std::vector<TControlCanvas*> list;
  return list;
}

}  // namespace

TControlCanvas::TControlCanvas() = default;

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(WindowSource window, DCSource getDC) {
  FreeHandle();
  window_ = std::move(window);
  getDC_ = std::move(getDC);
}

void TControlCanvas::CreateHandle() {
  if (!HasControl()) return;
  if (dc_ == nullptr) {
    HWND window = nullptr;
    HDC dc = nullptr;
    if (getDC_) {
      dc = getDC_(window);
    } else {
      window = window_();
      if (window != nullptr) dc = GetDC(window);
    }
    if (dc == nullptr) return;
    dc_ = dc;
    dcWindow_ = window;
    CanvasList().push_back(this);
  }
  SetHandle(dc_);
}

void TControlCanvas::FreeHandle() {
  if (dc_ == nullptr) return;
  SetHandle(nullptr);
  ReleaseDC(dcWindow_, dc_);
  dc_ = nullptr;
  dcWindow_ = nullptr;
  auto& list = CanvasList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TControlCanvas::FreeDeviceContexts() {
  // FreeHandle edits the list: work on a copy.
  const std::vector<TControlCanvas*> held = CanvasList();
  for (TControlCanvas* c : held) {
    if (!c->TryLock()) continue;  // Another thread is drawing with it.
    c->FreeHandle();
    c->Unlock();
  }
}

// The objects behind GDI handles and the state of a device context, shared by the gdi_*.cpp
// files. Not for use outside the drawing layer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/gdi/gdi.h"

struct GdiObject {
  explicit GdiObject(int type) : Type(type) {}
  virtual ~GdiObject() = default;
  int Type;              // OBJ_PEN, OBJ_BRUSH, ...
  bool Stock = false;    // Stock objects are never freed.
  bool Deleted = false;  // DeleteObject ran; freed when Uses drops to 0.
  int Uses = 0;          // Selections in DCs and in their saved states.
};

namespace gdi {

// The alpha and the colour bits of a surface's 0xAARRGGBB pixel.
inline constexpr std::uint32_t kOpaque = 0xFF000000u;
inline constexpr std::uint32_t kRgb = 0x00FFFFFFu;

struct Pen : GdiObject {
  Pen() : GdiObject(OBJ_PEN) {}
  int Style = PS_SOLID;  // PS_SOLID ... PS_ALTERNATE.
  int Width = 0;         // Logical width; 0 means one pixel.
  COLORREF Color = 0;
  bool Geometric = false;
  int EndCap = PS_ENDCAP_ROUND;
  int Join = PS_JOIN_ROUND;
  bool DcPen = false;  // DC_PEN: the colour is the DC's.
};

struct Brush : GdiObject {
  Brush() : GdiObject(OBJ_BRUSH) {}
  UINT Style = BS_SOLID;
  COLORREF Color = 0;
  int Hatch = 0;
  Surface Pattern;       // BS_PATTERN: the pattern pixels.
  bool MonoPattern = false;
  bool DcBrush = false;  // DC_BRUSH: the colour is the DC's.
};

struct Font : GdiObject {
  Font() : GdiObject(OBJ_FONT) {}
  LOGFONTW Log;
  // The realized face and the engine generation it came from.
  mutable std::shared_ptr<const FontFace> Face;
  mutable unsigned Generation = 0;
  const FontFace& Realized() const;
};

struct Bitmap : GdiObject {
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  Surface Pixels;
  int BitsPixel = 32;     // 1 for monochrome bitmaps.
  bool DibSection = false;
  std::vector<std::uint32_t> DibBits;  // The pixels of a DIB section, as the caller sees them.
  bool BottomUp = false;
  DeviceContext* SelectedIn = nullptr;  // The memory DC holding it, if any.
  bool IsMono() const { return BitsPixel == 1; }
};

struct RegionObj : GdiObject {
  RegionObj() : GdiObject(OBJ_REGION) {}
  Region Rgn;
};

struct Palette : GdiObject {
  Palette() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> Entries;
};

// Registers a new object and returns its handle (owned by the object table).
GdiObject* Register(std::unique_ptr<GdiObject> obj);
// The live object of handle h of the given type (0 = any), or nullptr.
GdiObject* Lookup(HGDIOBJ h, int type = 0);
template <typename T>
T* As(HGDIOBJ h, int type) {
  return static_cast<T*>(Lookup(h, type));
}
void AddUse(GdiObject* o);
void ReleaseUse(GdiObject* o);

// The drawable state SaveDC saves.
struct DcState {
  GdiObject* Pen = nullptr;
  GdiObject* Brush = nullptr;
  GdiObject* Font = nullptr;
  GdiObject* Bitmap = nullptr;  // Memory DCs only.
  GdiObject* Palette = nullptr;
  COLORREF TextColor = RGB(0, 0, 0);
  COLORREF BkColor = RGB(255, 255, 255);
  int BkMode = OPAQUE;
  int Rop2 = R2_COPYPEN;
  UINT TextAlign = TA_LEFT | TA_TOP;
  int CharExtra = 0;
  int StretchMode = BLACKONWHITE;
  int PolyFill = ALTERNATE;
  int MapMode = MM_TEXT;
  POINT WindowOrg;
  POINT ViewportOrg;
  SIZE WindowExt{1, 1};
  SIZE ViewportExt{1, 1};
  POINT BrushOrg;
  POINT Position;
  COLORREF DcBrushColor = RGB(255, 255, 255);
  COLORREF DcPenColor = RGB(0, 0, 0);
  std::optional<Region> Clip;  // Device coordinates.
};

// The system colour brush of an index takes the index's colour anew (after SetSysColors).
void SysColorChanged(int index);

}  // namespace gdi

struct DeviceContext {
  bool memory = false;               // a memory DC (drawing goes to its selected bitmap)
  Surface* target = nullptr;         // surface DCs: the window's backing image
  POINT origin;                      // device (0, 0) on the surface
  std::optional<Region> systemClip;  // surface coordinates
  HWND window = nullptr;             // the window a window DC draws on
  gdi::DcState state;                // the selected objects, modes, colours and mapping
  std::vector<gdi::DcState> saved;   // SaveDC's stack

  // The surface drawn on (the selected bitmap's for memory DCs); nullptr when none.
  Surface* Surf() const;
  bool Mono() const;
  // Where drawing may land, in surface coordinates (cached until the clip changes).
  const Region& DrawClip();
  void ClipChanged() { clipValid_ = false; }

  // Logical to device coordinates (device = relative to origin).
  POINT ToDevice(int x, int y) const;
  POINT ToLogical(int x, int y) const;
  // A logical rectangle in device coordinates, normalized (left <= right, top <= bottom).
  RECT ToDeviceRect(const RECT& r) const;
  // Scales a logical width (pen widths) to device pixels.
  int ToDeviceWidth(int w) const;
  bool Identity() const;

 private:
  Region clip_;         // DrawClip's cached result.
  RECT clipBounds_;      // The surface bounds clip_ was computed for.
  bool clipValid_ = false;
};

namespace gdi {

// The live DC of a handle, or nullptr.
DeviceContext* LookupDC(HDC dc);

// An opaque pixel for colour c on the DC (monochrome DCs get black or white).
std::uint32_t PixelFor(const DeviceContext& dc, COLORREF c);
// Applies R2 mode to pen pixel p and destination d.
std::uint32_t Rop2(int mode, std::uint32_t p, std::uint32_t d);
// Evaluates ROP3 code (the byte, bits 16..23 of the full code) on pattern, source, destination.
std::uint32_t Rop3(unsigned code, std::uint32_t p, std::uint32_t s, std::uint32_t d);

// The pattern pixel of the DC's brush at device-surface position (x, y): false when the
// brush leaves that pixel alone (null brush, a hatch gap in transparent mode).
class BrushSampler {
 public:
  BrushSampler(const DeviceContext& dc, const Brush* brush);
  bool IsNull() const { return null_; }
  bool IsSolid() const { return solid_; }
  std::uint32_t SolidPixel() const { return solidPixel_; }
  bool At(int x, int y, std::uint32_t& out) const;

 private:
  const Brush* brush_;
  bool null_ = false;
  bool solid_ = false;
  std::uint32_t solidPixel_ = 0;
  std::uint32_t fg_ = 0, bg_ = 0;
  bool transparentGaps_ = false;
  POINT org_;  // Brush origin on the surface.
};

// Fills the device rectangle r (device coordinates) with the brush through R2 mode rop2
// (R2_COPYPEN for FillRect), within the DC's clip.
void FillDeviceRect(DeviceContext& dc, RECT r, const Brush* brush, int rop2);
// Fills the region (device coordinates) likewise.
void FillDeviceRegion(DeviceContext& dc, const Region& rgn, const Brush* brush, int rop2);
// Plots one device pixel through R2 mode within the clip.
void PlotDevice(DeviceContext& dc, int x, int y, std::uint32_t pixel, int rop2);
// Every pixel of the device rectangle r inside the clip, as PlotDevice would set them.
void PlotDeviceRect(DeviceContext& dc, RECT r, std::uint32_t pixel, int rop2);

// Block transfers that read the source at a fixed offset with a one-colour pattern run
// row loops for the common raster operations. Passing false sends every transfer through
// the per-pixel loop instead, so tests can check that both give the same pixels.
void UseBlitRowLoops(bool on);

const Brush* CurrentBrush(const DeviceContext& dc);
const Pen* CurrentPen(const DeviceContext& dc);
const Font* CurrentFont(const DeviceContext& dc);
// The colour of a pen / solid brush, honouring DC_PEN / DC_BRUSH.
COLORREF PenColor(const DeviceContext& dc, const Pen* pen);

}  // namespace gdi

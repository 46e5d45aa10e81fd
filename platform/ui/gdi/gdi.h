// The drawing layer: device contexts and the objects they draw with (pens, brushes, fonts,
// bitmaps, regions, palettes), with the classic pixel rules. Every pixel is computed here
// on a 32-bit Surface; only glyphs come from the installed FontEngine.
//
// Handles are pointers to objects of this layer. Functions check handles against the table
// of live objects: a stale or foreign handle makes them fail (FALSE, 0, nullptr) rather
// than touch freed memory. All functions run on the GUI thread.
//
// Coordinates given to drawing functions are logical; the mapping mode, window and
// viewport origins and extents of the DC turn them into device coordinates (pixels of the
// DC's drawing area, whose (0, 0) sits at the DC's origin on its surface).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/base/wintypes.h"
#include "platform/ui/gdi/font_engine.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

// ---------------------------------------------------------------------------------------
// Device contexts

// A DC drawing onto surface: its device (0, 0) is at origin on the surface, and drawing is
// limited to clip (surface coordinates; nullptr means the whole surface). The window layer
// builds window and client DCs with it (GetDC, BeginPaint); window is what WindowFromDC
// answers. The surface must outlive the DC. Free with DeleteDC.
HDC CreateSurfaceDC(Surface* surface, POINT origin, const Region* clip, HWND window = nullptr);
// Replaces the system clip of a surface DC (surface coordinates; nullptr = whole surface),
// as the window layer does when a paint's update region is known.
void SetSurfaceDCClip(HDC dc, const Region* clip);
// Moves the device origin of a surface DC on its surface.
void SetSurfaceDCOrigin(HDC dc, POINT origin);
// The window a surface DC was created for, or nullptr.
HWND WindowFromDC(HDC dc);
// The surface the DC draws on (its selected bitmap's pixels for a memory DC), or nullptr.
Surface* SurfaceOfDC(HDC dc);
// The pixels the DC may change: its system clip and its clip region on its surface, in
// surface coordinates. False, leaving clip alone, when the DC has no surface. Lets code that
// draws on the surface itself keep to what the DC would draw.
bool GetSurfaceDrawClip(HDC dc, Region* clip);

// A memory DC like dc (or like the screen when dc is nullptr), holding a 1 x 1 monochrome
// bitmap until another is selected.
HDC CreateCompatibleDC(HDC dc);
// Frees a DC made by CreateSurfaceDC or CreateCompatibleDC. Objects selected into it stay
// alive (they belong to whoever created them).
BOOL DeleteDC(HDC dc);

// The DC's device origin on its surface.
BOOL GetDCOrgEx(HDC dc, POINT* origin);

// Saves the whole state (objects, colours, modes, clip region, mapping, current position)
// on the DC's stack; returns the new depth (>= 1) or 0 on failure.
int SaveDC(HDC dc);
// Restores the state saved at depth level (> 0), or the level-th most recent one when
// level < 0 (-1 = the last). Later saves are discarded.
BOOL RestoreDC(HDC dc, int level);

// Device capabilities (screen values: 32 bits per pixel, no palette, 96 pixels per inch).
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int RC_PALETTE = 0x0100;
int GetDeviceCaps(HDC dc, int index);
// The colour the device shows for c (the same colour on 32-bit devices; black or white on
// a monochrome bitmap).
COLORREF GetNearestColor(HDC dc, COLORREF c);

// ---------------------------------------------------------------------------------------
// Objects

constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_DC = 3;
constexpr int OBJ_PAL = 5;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_REGION = 8;
constexpr int OBJ_MEMDC = 10;
constexpr int OBJ_EXTPEN = 11;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;
HGDIOBJ GetStockObject(int index);

// Selects obj (pen, brush, font, bitmap or region) into dc and returns the object of the
// same kind it replaces. Selecting a region copies it as the clip region and returns the
// region kind (cast to a handle) as the classic call does. A bitmap can be selected into
// one memory DC at a time. nullptr on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// Frees an object made by a Create function; its handle is invalid from then on. Stock
// objects are never freed. An object still selected into a DC (or saved by SaveDC) stays
// in use there and is released when the last DC lets go of it.
BOOL DeleteObject(HGDIOBJ obj);
// OBJ_PEN, OBJ_BRUSH, ... or 0 for an invalid handle.
DWORD GetObjectType(HGDIOBJ obj);
// With GR_GDIOBJECTS: the GDI objects the process holds, device contexts included (made and
// not yet deleted; stock objects do not count). process is the current process's pseudo
// handle; other flags give 0.
constexpr DWORD GR_GDIOBJECTS = 0;
DWORD GetGuiResources(void* process, DWORD flags);
// The object currently selected into dc of kind type (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP).
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Pens
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_USERSTYLE = 7;
constexpr int PS_ALTERNATE = 8;
constexpr int PS_STYLE_MASK = 0x0000000F;
constexpr int PS_ENDCAP_ROUND = 0x00000000;
constexpr int PS_ENDCAP_SQUARE = 0x00000100;
constexpr int PS_ENDCAP_FLAT = 0x00000200;
constexpr int PS_ENDCAP_MASK = 0x00000F00;
constexpr int PS_JOIN_ROUND = 0x00000000;
constexpr int PS_JOIN_BEVEL = 0x00001000;
constexpr int PS_JOIN_MITER = 0x00002000;
constexpr int PS_JOIN_MASK = 0x0000F000;
constexpr int PS_COSMETIC = 0x00000000;
constexpr int PS_GEOMETRIC = 0x00010000;
constexpr int PS_TYPE_MASK = 0x000F0000;

struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  POINT lopnWidth;  // Only x is used.
  COLORREF lopnColor = 0;
};
struct LOGBRUSH {
  UINT lbStyle = 0;  // BS_*
  COLORREF lbColor = 0;
  std::uintptr_t lbHatch = 0;  // HS_* for BS_HATCHED, an HBITMAP for BS_PATTERN.
};

// A pen of style (PS_SOLID ...), width in logical units (0 and 1 give one-pixel lines) and
// colour. Styles other than solid, null and inside-frame draw solid when width > 1.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
// A cosmetic (width 1, styles incl. PS_ALTERNATE) or geometric pen (any width, with end cap
// and join styles); only solid-brush geometric pens are drawn.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles);

// Brushes
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

HBRUSH CreateSolidBrush(COLORREF color);
// An 8 x 8 hatch in color; the gaps take the DC's background colour in OPAQUE mode and
// keep the destination in TRANSPARENT mode.
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A brush repeating bitmap (its top-left 8 x 8 pixels, or all of it when smaller), aligned
// to the DC's brush origin. A monochrome bitmap paints its 0 bits in the DC's text colour
// and its 1 bits in the background colour. The bitmap is copied: it may be freed after.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
// The brush origin, in device units, that pattern and hatch brushes align to.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC dc, POINT* origin);
// The colours of the DC_PEN and DC_BRUSH stock objects in this DC.
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);

// Fonts
constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;

// LOGFONTW lives in font_engine.h; LOGFONTA carries the face name in GBK.
struct LOGFONTA {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTA;

HFONT CreateFontIndirect(const LOGFONTA* lf);
HFONT CreateFontIndirect(const LOGFONTW* lf);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  const char* face);

// GetObject for the kinds callers read back.
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;  // Bytes per scan line, a multiple of 2 (4 for DIB sections).
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;  // The bits of a DIB section, else nullptr.
};
// Copies the object's description into buffer (LOGPEN, LOGBRUSH, LOGFONTA/LOGFONTW by size,
// BITMAP); returns the bytes written, or the size needed when buffer is nullptr; 0 on failure.
int GetObject(HGDIOBJ obj, int size, void* buffer);

// Bitmaps
constexpr UINT BI_RGB = 0;
constexpr UINT BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};
struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // Positive: bottom-up scan lines; negative: top-down.
  WORD biPlanes = 1;
  WORD biBitCount = 0;  // 1, 4, 8, 24 or 32.
  DWORD biCompression = BI_RGB;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
// The header followed by its colour table (2, 16 or 256 entries for 1, 4, 8 bits); callers
// with a larger table allocate a buffer and cast, as with the classic structure.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// A device-dependent bitmap: bitsPerPixel 1 gives a monochrome bitmap, anything else a
// 32-bit colour one. bits (may be nullptr) holds scan lines of the given depth, each padded
// to 16 bits, top-down; for 1 bit, 0 is black and 1 is white.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap the DC can select: colour for a window or colour memory DC, monochrome for a DC
// holding a monochrome bitmap. Black pixels.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A DIB section: the caller writes *bits directly (32-bit pixels, bottom-up or top-down as
// the header says), drawing through a DC shows in them at once. Only 32-bit DIB sections
// are made; other depths fail (nullptr) and go through SetDIBits/GetDIBits instead.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
// Copies scan lines [start, start + lines) of the DIB described by info from bits into the
// bitmap (scan line 0 is the bottom one for a bottom-up DIB). Depths 1, 4, 8, 24, 32.
// Returns the number of lines copied.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
// Copies scan lines out of the bitmap in the format of info (depths 1, 4, 8, 24, 32; the
// colour table of 1/4/8-bit formats is taken from info for the result and filled in).
// With bits nullptr, fills in info's header (size, depth of the bitmap) only. Returns the
// lines copied (or 1 when only the header was filled).
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
// Draws the DIB (as SetDIBits reads it) stretched onto dc with rop.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                  int ySrc, int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);

// Icons: an image with a transparency mask, as windows show them (WM_SETICON) and the
// class library's TIcon hands them out. An icon keeps copies of its bitmaps; the caller
// keeps and frees the bitmaps it passed.
struct ICONINFO {
  BOOL fIcon = 1;  // an icon (a cursor would carry a hot spot)
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask = nullptr;   // monochrome, white where transparent; nullptr: opaque
  HBITMAP hbmColor = nullptr;  // the image
};
// An icon of the colour bitmap and its mask (a mask of another size is read where the two
// overlap, opaque elsewhere); nullptr when there is no colour bitmap.
HICON CreateIconIndirect(const ICONINFO* info);
// Frees an icon; FALSE for a handle that is no live icon.
BOOL DestroyIcon(HICON icon);
// New copies of the icon's bitmaps, which the caller deletes; FALSE for no live icon.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// The icon's pixels, row-major, 0xAARRGGBB with alpha 0 where the mask is set and 255
// elsewhere: what a native window system shows. FALSE for no live icon.
BOOL GetIconPixels(HICON icon, int* width, int* height, std::vector<std::uint32_t>* argb);

// Palettes: 32-bit devices need none; a palette holds its entries for callers that ask.
struct PALETTEENTRY {
  BYTE peRed = 0;
  BYTE peGreen = 0;
  BYTE peBlue = 0;
  BYTE peFlags = 0;
};
struct LOGPALETTE {
  WORD palVersion = 0x300;
  WORD palNumEntries = 0;
  PALETTEENTRY palPalEntry[1];
};
HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// ---------------------------------------------------------------------------------------
// Regions and clipping

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cx, int cy);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// dst := a op b (RGN_AND/OR/XOR/DIFF; RGN_COPY ignores b). Returns the kind of the result
// (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR_REGION.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* r);
BOOL EqualRgn(HRGN a, HRGN b);
// The bounding box; returns the region kind.
int GetRgnBox(HRGN rgn, RECT* box);
// The region of a handle (for the window layer), or nullptr when rgn is not a region.
Region* RegionOf(HRGN rgn);
// A new region handle holding a copy of r.
HRGN CreateRgnFrom(const Region& r);

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN rgn);
BOOL PaintRgn(HDC dc, HRGN rgn);

// The clip region of a DC is in device coordinates. Selecting nullptr removes it.
int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
// Limits the clip region to the logical rectangle / takes it out of the clip region.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// The logical bounds of what can be drawn (clip region within the DC's visible area).
int GetClipBox(HDC dc, RECT* r);
// Copies the DC's clip region (device coordinates) into rgn: 1 when there is one, 0 when
// none is selected, -1 on error.
int GetClipRgn(HDC dc, HRGN rgn);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* r);

// ---------------------------------------------------------------------------------------
// Mapping

constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
// Extents are honoured in MM_ISOTROPIC and MM_ANISOTROPIC only (ignored otherwise, as the
// classic call does). A negative extent mirrors that axis.
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetWindowExtEx(HDC dc, SIZE* extent);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetViewportExtEx(HDC dc, SIZE* extent);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// ---------------------------------------------------------------------------------------
// Modes and colours of a DC

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
// The mix of pen and brush drawing with the destination (R2_*).
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);

// ---------------------------------------------------------------------------------------
// Lines and shapes

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);
// Draws from the current position to (x, y), leaving (x, y) itself undrawn, and moves the
// current position there.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, int count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
// Fills with the brush under the poly-fill mode and outlines with the pen.
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
// Outlines with the pen and fills with the brush the rectangle left <= x < right,
// top <= y < bottom (a PS_INSIDEFRAME pen of width w stays inside it).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Sets the pixel to color; returns the colour set, or CLR_INVALID outside the clip region.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
// The pixel's colour, or CLR_INVALID when it lies outside the clip region or the surface.
COLORREF GetPixel(HDC dc, int x, int y);

// Rectangle fills (brush pixels replace the destination; the ROP2 mode does not apply).
int FillRect(HDC dc, const RECT* r, HBRUSH brush);
// A one-pixel frame just inside r in brush.
int FrameRect(HDC dc, const RECT* r, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* r);
// A dotted focus rectangle drawn by XOR, so a second call removes it.
BOOL DrawFocusRect(HDC dc, const RECT* r);

// ---------------------------------------------------------------------------------------
// Raster operations
//
// A ROP3 code's bits 16..23 are the truth table of the result over pattern P, source S and
// destination D: bit (P << 2 | S << 1 | D) of that byte is the result bit. Every code is
// evaluated from those bits, bit by bit on each colour channel.

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
constexpr DWORD CAPTUREBLT = 0x40000000;
// A four-operand code for MaskBlt: fore applies where the mask bit is 1, back where it is 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000u) | fore; }

// Source pixels are converted between monochrome and colour by the classic rules: from a
// monochrome source, 0 bits become the destination DC's text colour and 1 bits its
// background colour; into a monochrome destination, source pixels equal to the source DC's
// background colour become 1 (white) and all others 0 (black).
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Stretches by nearest pixel (every stretch mode); a negative width or height mirrors.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// BitBlt with the four-operand rop chosen per pixel by the monochrome mask (nullptr mask:
// the foreground code everywhere).
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
             HBITMAP mask, int xMask, int yMask, DWORD rop);
// Copies the source, leaving the destination where the source has the colour transparent.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, UINT transparent);

constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;  // AC_SRC_ALPHA: the source holds premultiplied per-pixel alpha.
};
// dst = src * a + dst * (1 - a) with a the constant alpha; with AC_SRC_ALPHA, the source is
// premultiplied: dst = src * k + dst * (1 - srcAlpha * k), k = constant alpha / 255.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, BLENDFUNCTION blend);

// ---------------------------------------------------------------------------------------
// Text
//
// Narrow text is GBK (converted to UTF-16 for drawing, double-byte characters kept whole);
// wide text is UTF-16. A count of -1 means a zero-terminated string.

constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
// Extra pixels added after every character / spread over the breaks of a line.
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_RTLREADING = 0x0080;
constexpr UINT ETO_IGNORELANGUAGE = 0x1000;

BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int count);
// Draws text at (x, y) per the text alignment. ETO_OPAQUE fills rect with the background
// colour first; ETO_CLIPPED clips the text to rect. dx, when given, holds the advance of
// each character (of each byte for narrow text: a double-byte character advances by the
// sum of its two entries).
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int* dx);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text,
                UINT count, const int* dx);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size);
BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int count, SIZE* size);
// How many characters fit in maxExtent (fit, when given) and the extent after each
// character (dx, when given; per byte for narrow text, a double-byte character's two
// entries both holding the extent after it).
BOOL GetTextExtentExPoint(HDC dc, const char* text, int count, int maxExtent, int* fit, int* dx,
                          SIZE* size);
BOOL GetTextExtentExPoint(HDC dc, const char16_t* text, int count, int maxExtent, int* fit,
                          int* dx, SIZE* size);

constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // Set for variable pitch, as the classic bit is.
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;
struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 96;
  LONG tmDigitizedAspectY = 96;
  char16_t tmFirstChar = 0x20;
  char16_t tmLastChar = 0xFFFF;
  char16_t tmDefaultChar = 0x3F;
  char16_t tmBreakChar = 0x20;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
};
using TEXTMETRICA = TEXTMETRIC;
using TEXTMETRICW = TEXTMETRIC;
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm);

struct PANOSE {
  BYTE bytes[10] = {};
};
// The outline metrics callers read: the text metrics and the italic slope (run over rise;
// 0 and 1 for an upright face).
struct OUTLINETEXTMETRIC {
  UINT otmSize = 0;
  TEXTMETRIC otmTextMetrics;
  BYTE otmFiller = 0;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection = 0;
  UINT otmfsType = 0;
  int otmsCharSlopeRise = 1;
  int otmsCharSlopeRun = 0;
  int otmItalicAngle = 0;  // Tenths of a degree, negative for a forward slant.
  UINT otmEMSquare = 2048;
  int otmAscent = 0;
  int otmDescent = 0;
  UINT otmLineGap = 0;
  UINT otmsCapEmHeight = 0;
  UINT otmsXHeight = 0;
  RECT otmrcFontBox;
  int otmMacAscent = 0;
  int otmMacDescent = 0;
  UINT otmMacLineGap = 0;
  UINT otmusMinimumPPEM = 0;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize = 0;
  int otmsStrikeoutPosition = 0;
  int otmsUnderscoreSize = 0;
  int otmsUnderscorePosition = 0;
};
// Fills buffer (at most size bytes) with the outline metrics; returns the bytes written or,
// with buffer nullptr, the size needed; 0 on failure.
UINT GetOutlineTextMetrics(HDC dc, UINT size, OUTLINETEXTMETRIC* buffer);
// The face name of the selected font (as requested, not the substitute); returns its length.
int GetTextFace(HDC dc, int count, char* name);

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;

struct DRAWTEXTPARAMS {
  UINT cbSize = sizeof(DRAWTEXTPARAMS);
  int iTabLength = 0;  // In average character widths.
  int iLeftMargin = 0;
  int iRightMargin = 0;
  UINT uiLengthDrawn = 0;  // Out: characters processed.
};

// Formats text into r per format (DT_*); returns the height of the text, or with DT_VCENTER
// or DT_BOTTOM the offset from r->top to the bottom of the drawn text; 0 on failure.
// DT_CALCRECT measures only, setting r->right and r->bottom. With DT_MODIFYSTRING and an
// ellipsis, the shortened text is written back into text (which must have room for
// count + 4 units and is terminated).
int DrawText(HDC dc, const char* text, int count, RECT* r, UINT format);
int DrawText(HDC dc, const char16_t* text, int count, RECT* r, UINT format);
int DrawTextEx(HDC dc, char* text, int count, RECT* r, UINT format, DRAWTEXTPARAMS* params);
int DrawTextEx(HDC dc, char16_t* text, int count, RECT* r, UINT format, DRAWTEXTPARAMS* params);

// ---------------------------------------------------------------------------------------
// Frames and controls in the classic 3D look

constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = 0x0003;
constexpr UINT BDR_INNER = 0x000C;
constexpr UINT BDR_RAISED = 0x0005;
constexpr UINT BDR_SUNKEN = 0x000A;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_DIAGONAL = 0x0010;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;
// Draws the edges of r in the 3D colours; BF_ADJUST shrinks *r to the area inside them.
BOOL DrawEdge(HDC dc, RECT* r, UINT edge, UINT flags);

constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_CAPTIONHELP = 0x0004;
constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;
// Draws a standard control part of the given kind and state into r.
BOOL DrawFrameControl(HDC dc, RECT* r, UINT kind, UINT state);

// ---------------------------------------------------------------------------------------
// System metrics

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_MOUSEWHEELPRESENT = 75;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;
// The fixed classic values; the screen size is the backend's when it set one.
int GetSystemMetrics(int index);
// Sets the screen size that SM_CXSCREEN/SM_CYSCREEN and the screen DC report.
void SetScreenSize(int width, int height);

// The work area: the screen less what the desktop keeps for its panels and docks (the
// window manager's _NET_WORKAREA). Maximised windows, drop-downs and pop-ups stay inside
// it. The backend sets it and follows its changes; an empty rectangle, or one outside the
// screen, stands for the whole screen, which is also the default.
void SetWorkArea(const RECT& r);
// The work area clipped to the screen (the whole screen when none was set).
RECT GetWorkArea();

constexpr UINT SPI_GETWORKAREA = 0x0030;
// SPI_GETWORKAREA copies the work area into the RECT at param; other actions are not
// served (0).
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* param, UINT winIni);

// Monitors: the screen is the one monitor, so every query that may answer one answers it.
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor{};  // the whole screen
  RECT rcWork{};     // its work area
  DWORD dwFlags = 0;
};
// The monitor holding the point (or nearest to it, by flags; MONITOR_DEFAULTTONULL answers
// nullptr for a point off the screen).
HMONITOR MonitorFromPoint(POINT p, DWORD flags);
// The monitor the rectangle overlaps most (or nearest to it, by flags).
HMONITOR MonitorFromRect(const RECT* r, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);

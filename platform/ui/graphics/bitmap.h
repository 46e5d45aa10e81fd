// TGraphic, the base of every image kind a picture can hold, and TBitmap, the raster image:
// pixels in one of the classic formats, readable and writable a scan line at a time, drawn
// through a canvas, stored in the BMP file format.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classes/stream.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/clipboard.h"

class TGraphic : public TPersistent {
 public:
  virtual bool GetEmpty() const = 0;
  virtual Integer GetWidth() const = 0;
  virtual Integer GetHeight() const = 0;
  virtual void SetWidth(Integer width) = 0;
  virtual void SetHeight(Integer height) = 0;
  // Transparent drawing leaves the background where the image has its transparent colour
  // (or mask).
  virtual bool GetTransparent() const { return transparent_; }
  virtual void SetTransparent(bool value);
  bool GetModified() const { return modified_; }
  void SetModified(bool value);

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  // Whole files; raise EFOpenError / EFCreateError when the file cannot be opened.
  virtual void LoadFromFile(const AnsiString& fileName);
  virtual void SaveToFile(const AnsiString& fileName);
  // The graphic as clipboard data of one of the formats it knows; EInvalidGraphic for
  // others. Saving hands out data the caller owns.
  virtual void LoadFromClipboardFormat(UINT format, TClipboardData data, HPALETTE palette) = 0;
  virtual void SaveToClipboardFormat(UINT& format, TClipboardData& data, HPALETTE& palette) = 0;

  TNotifyEvent OnChange;

  // The graphic's form inside a layout's binary data (a picture's "Data"): by default the
  // stream form itself; a bitmap prefixes its byte count.
  virtual void ReadData(TStream& stream) { LoadFromStream(stream); }
  virtual void WriteData(TStream& stream) { SaveToStream(stream); }

 protected:
  friend class TCanvas;
  friend class TPicture;
  // Draws the image stretched into r of canvas. REQUIRES: the graphic is not empty.
  virtual void Draw(TCanvas* canvas, const TRect& r) = 0;
  // Reports a change: sets Modified and calls OnChange.
  virtual void Changed();
  // Onto the clipboard (a TClipboard) the graphic goes in its own format.
  void AssignTo(TPersistent* dest) override;

 private:
  bool transparent_ = false;
  bool modified_ = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TBitmapHandleType { bmDIB, bmDDB };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;

  bool GetEmpty() const override { return width_ == 0 || height_ == 0; }
  Integer GetWidth() const override { return width_; }
  Integer GetHeight() const override { return height_; }
  // Resizing keeps the top-left pixels; new pixels are white.
  void SetWidth(Integer width) override { SetSize(width, height_); }
  void SetHeight(Integer height) override { SetSize(width_, height); }
  void SetSize(Integer width, Integer height);

  // The pixel format. pfDevice is the screen's 32-bit layout; pf15bit and pf16bit are
  // stored as pf24bit. Changing the format converts the pixels (to the nearest colour of
  // the new palette when it has fewer colours).
  TPixelFormat GetPixelFormat() const { return format_; }
  void SetPixelFormat(TPixelFormat format);
  // A monochrome bitmap is drawn as a device monochrome bitmap: copying it onto a colour
  // DC paints 0 bits in the DC's text colour and 1 bits in its background colour.
  bool GetMonochrome() const { return monochrome_; }
  void SetMonochrome(bool value);
  // bmDDB for device and monochrome bitmaps, bmDIB for the others. Setting bmDDB turns a
  // colour bitmap into a device one, bmDIB a device one into pf32bit.
  TBitmapHandleType GetHandleType() const { return format_ == pfDevice || monochrome_ ? bmDDB : bmDIB; }
  void SetHandleType(TBitmapHandleType type);

  // Row y of the pixels in the bitmap's format (1, 4 or 8-bit indexes, most significant
  // bits first; BGR triples; BGRA words), rows padded to 4 bytes. Raises
  // EInvalidGraphicOperation "Scan line index out of range" outside 0..Height-1. A device
  // bitmap becomes a 32-bit one first. The pointer is valid until the size or format
  // changes; drawing through the canvas after writing here shows the written pixels.
  void* GetScanLine(Integer y);

  // The colour table of a 1, 4 or 8-bit bitmap (empty for the others). A new bitmap and a
  // format change get the format's full table; a table set here or read from a file keeps
  // its length, and a pixel whose index lies past it is black.
  std::vector<RGBQUAD> GetColorTable() const { return colors_; }
  // Replaces the colour table (cut to the format's size, never lengthened); pixels keep
  // their indexes.
  void SetColorTable(const std::vector<RGBQUAD>& colors);
  // The colour table as a palette handle owned by the bitmap; setting a palette copies
  // its entries into the colour table.
  HPALETTE GetPalette();
  void SetPalette(HPALETTE palette);

  // The bitmap handle (a DIB section, or a monochrome bitmap), made on first use and owned
  // by the bitmap. Setting a handle adopts it: the bitmap owns and frees it.
  HBITMAP GetHandle();
  void SetHandle(HBITMAP handle);
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Gives up the handle: the caller owns it; the bitmap keeps its pixels.
  HBITMAP ReleaseHandle();
  // The monochrome mask: white where the pixels have the transparent colour. Made on first
  // use from the pixels, or adopted through SetMaskHandle.
  HBITMAP GetMaskHandle();
  void SetMaskHandle(HBITMAP mask);
  HBITMAP ReleaseMaskHandle();
  // Builds the mask from the pixels of color, replacing any mask held.
  void Mask(TColor color);

  // The canvas drawing on the pixels.
  TCanvas* GetCanvas();

  // tmAuto: the transparent colour is the bottom-left pixel's; tmFixed: TransparentColor
  // as set. Reading gives the colour with bit 25 set (0x02000000) in auto mode.
  TColor GetTransparentColor();
  void SetTransparentColor(TColor color);
  TTransparentMode GetTransparentMode() const { return transparentColor_ == clDefault ? tmAuto : tmFixed; }
  void SetTransparentMode(TTransparentMode mode);

  // Frees the GDI handles (and the canvas's DC), keeping the pixels in memory.
  void Dormant();
  // Frees the in-memory copy of the pixels of a bitmap whose handle holds them.
  void FreeImage();

  // BMP files: reads formats 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, with bit
  // fields, and RLE4/RLE8; a damaged header or missing pixel data raises EInvalidGraphic
  // "Bitmap image is not valid" and never reads past the data. An empty stream gives an
  // empty bitmap. Writes an uncompressed file in the bitmap's format (pfDevice as 32 bits).
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // CF_BITMAP: a copy of the bitmap handle's pixels.
  void LoadFromClipboardFormat(UINT format, TClipboardData data, HPALETTE palette) override;
  void SaveToClipboardFormat(UINT& format, TClipboardData& data, HPALETTE& palette) override;

  void Assign(TPersistent* source) override;
  // A 32-bit byte count, then the BMP file (0 and nothing for an empty bitmap). Reading
  // takes exactly the count's bytes.
  void ReadData(TStream& stream) override;
  void WriteData(TStream& stream) override;
  // The bitmap inside a layout: "Data", as WriteData writes it.
  void DefineProperties(TFiler& filer) override;

 protected:
  void Draw(TCanvas* canvas, const TRect& r) override;
  void Changed() override;

 private:
  friend class TBitmapCanvas;

  // Where the pixels live. A colour 32-bit bitmap keeps them in its DIB section once it
  // has a handle ("shared"); the others keep them in pixels_ and copy them to and from the
  // handle when drawing and scan-line access alternate (pixelsValid_, deviceValid_).
  bool Shared() const { return StorageFormat() == pf32bit && !monochrome_ && !adopted_; }
  // Makes pixels_ current / the handle current, creating either as needed.
  void EnsurePixels();
  void EnsureDevice();
  // Makes pixels_ hold the image even when the DIB section does (before the handle goes).
  void DetachPixels();
  // The colour of one pixel as 0xAARRGGBB.
  std::uint32_t PixelAt(int x, int y);
  // The handle is about to be drawn on (through the canvas or by a holder of the handle).
  void DeviceUsed();
  // Frees the canvas's DC and the handle (the pixels must be current elsewhere first).
  void FreeDevice();
  void FreeMask();
  void FreePalette();
  // The format pixels_ holds rows in (pfDevice holds 32 bits, monochrome 1 bit).
  TPixelFormat StorageFormat() const;
  static int BitsOf(TPixelFormat storage);
  static int StrideOf(TPixelFormat storage, int width);
  // The whole image as 0xAARRGGBB pixels, row-major, top-down.
  std::vector<std::uint32_t> CurrentArgb();
  // Replaces the image: size, format, colour table (for indexed formats; computed from
  // the pixels when empty) and the pixels as 0xAARRGGBB.
  void SetImage(int width, int height, TPixelFormat format, bool monochrome, std::vector<RGBQUAD> colors,
                const std::vector<std::uint32_t>& argb);
  // Replaces the image with raw rows in the storage format (indexes into colors).
  void SetRawImage(int width, int height, TPixelFormat format, std::vector<RGBQUAD> colors,
                   std::vector<std::uint8_t> rows);
  void LoadBmp(TStream& stream);

  Integer width_ = 0;
  Integer height_ = 0;
  TPixelFormat format_ = pfDevice;
  bool monochrome_ = false;
  std::vector<RGBQUAD> colors_;           // Colour table of 1/4/8-bit formats.
  std::vector<std::uint8_t> pixels_;      // Memory pixels, top-down rows of Stride() bytes.
  bool pixelsValid_ = true;               // pixels_ holds the current image.
  HBITMAP handle_ = nullptr;              // The GDI bitmap, or nullptr.
  std::uint32_t* dibBits_ = nullptr;      // The handle's 32-bit pixels when a DIB section.
  bool deviceValid_ = false;              // handle_ holds the current image.
  HBITMAP mask_ = nullptr;                // Monochrome mask, or nullptr.
  bool maskAdopted_ = false;              // mask_ came from SetMaskHandle (kept on change).
  HPALETTE palette_ = nullptr;            // Palette handle made from colors_, or nullptr.
  std::unique_ptr<TCanvas> canvas_;       // Made on first use.
  TColor transparentColor_ = clDefault;   // clDefault in tmAuto mode.
  bool adopted_ = false;                  // handle_ came from SetHandle: pixels go through Get/SetDIBits.
};

// Copies the w x h block at (sx, sy) of src stretched into r of dest, leaving dest where
// the monochrome mask (same coordinates as src) is 1. The DCs' colours are left as found.
void DrawMasked(HDC dest, const TRect& r, HDC src, int sx, int sy, int w, int h, HBITMAP mask);

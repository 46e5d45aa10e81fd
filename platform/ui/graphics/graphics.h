// The drawing objects of the class library: fonts, pens and brushes that describe how to
// draw and create their GDI handles when first asked, and TCanvas, which draws on a device
// context with them, selecting each object into the DC only when a drawing call needs it.
//
// Handles are shared: two fonts (pens, brushes) with equal attributes hand out the same
// HFONT (HPEN, HBRUSH), as the classic resource cache does, so comparing handles compares
// attributes. A handle lives as long as some object describes it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/classes/persistent.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"

using TNotifyEvent = std::function<void(TObject* sender)>;
using TPoint = POINT;
using TRect = RECT;
using TSize = SIZE;

class TGraphic;
class TBitmap;
struct FontResource;
struct PenResource;
struct BrushResource;

// Raised for a damaged or unsupported image, and for operations a graphic cannot do.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};
class EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};
// EInvalidGraphic's message for clipboard data of a format no graphic class reads.
inline constexpr const char* SUnknownClipboardFormat = "Unsupported clipboard format";

// ---------------------------------------------------------------------------------------

// Base of fonts, pens and brushes: reports every change of an attribute through OnChange.
class TGraphicsObject : public TPersistent {
 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // a set of TFontStyle bits
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = BYTE;
using TFontName = AnsiString;

class TFont : public TGraphicsObject {
 public:
  // MS Sans Serif, 8 points (height -11 at 96 pixels per inch), clWindowText, no style.
  TFont();
  ~TFont() override;

  // The font handle, created on first use. Setting a handle adopts it: the attributes are
  // read back from it and the font frees it when no font describes it any more.
  HFONT GetHandle();
  void SetHandle(HFONT handle);

  AnsiString GetName() const;
  void SetName(const AnsiString& name);
  // Points: Size = -Height * 72 / PixelsPerInch, rounded; a positive Height gives a
  // negative Size, as the classic property does.
  Integer GetSize() const;
  void SetSize(Integer size);
  // Pixels: negative for the character height, positive for the cell height.
  Integer GetHeight() const;
  void SetHeight(Integer height);
  TColor GetColor() const { return color_; }
  void SetColor(TColor color);
  TFontStyles GetStyle() const;
  void SetStyle(TFontStyles style);
  TFontCharset GetCharset() const;
  void SetCharset(TFontCharset charset);
  TFontPitch GetPitch() const;
  void SetPitch(TFontPitch pitch);
  // Escapement in tenths of a degree (counter-clockwise).
  Integer GetOrientation() const;
  void SetOrientation(Integer orientation);

  void Assign(TPersistent* source) override;

  Integer PixelsPerInch = 96;  // The resolution Size is converted at.

 private:
  friend struct FontResource;
  template <class F>
  void Modify(F change);

  std::shared_ptr<FontResource> resource_;  // The attributes and the shared handle.
  TColor color_ = clWindowText;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
// The ROP2 code of a pen mode.
int PenModeToROP2(TPenMode mode);

class TPen : public TGraphicsObject {
 public:
  // A solid black pen one pixel wide, mode pmCopy.
  TPen();
  ~TPen() override;

  HPEN GetHandle();
  void SetHandle(HPEN handle);
  TColor GetColor() const;
  void SetColor(TColor color);
  Integer GetWidth() const;
  void SetWidth(Integer width);  // Widths below 0 are ignored.
  TPenStyle GetStyle() const;
  void SetStyle(TPenStyle style);
  TPenMode GetMode() const { return mode_; }
  void SetMode(TPenMode mode);

  void Assign(TPersistent* source) override;

 private:
  template <class F>
  void Modify(F change);

  std::shared_ptr<PenResource> resource_;
  TPenMode mode_ = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
 public:
  // A solid white brush.
  TBrush();
  ~TBrush() override;

  HBRUSH GetHandle();
  void SetHandle(HBRUSH handle);
  TColor GetColor() const;
  // Setting a colour turns a clear brush solid.
  void SetColor(TColor color);
  TBrushStyle GetStyle() const;
  void SetStyle(TBrushStyle style);
  // A pattern brush repeating bitmap (not owned: the caller keeps it alive while set);
  // nullptr returns to Color and Style.
  TBitmap* GetBitmap() const;
  void SetBitmap(TBitmap* bitmap);

  void Assign(TPersistent* source) override;

 private:
  template <class F>
  void Modify(F change);

  std::shared_ptr<BrushResource> resource_;
};

// ---------------------------------------------------------------------------------------

enum TCanvasStates : unsigned { csHandleValid = 1, csFontValid = 2, csPenValid = 4, csBrushValid = 8 };
using TCanvasState = unsigned;  // a set of TCanvasStates bits
using TCopyMode = DWORD;        // a ROP3 code

// TextRect's layout options.
enum TTextFormats : unsigned {
  tfBottom = 1 << 0, tfCalcRect = 1 << 1, tfCenter = 1 << 2, tfEditControl = 1 << 3,
  tfEndEllipsis = 1 << 4, tfPathEllipsis = 1 << 5, tfExpandTabs = 1 << 6, tfExternalLeading = 1 << 7,
  tfLeft = 1 << 8, tfModifyString = 1 << 9, tfNoClip = 1 << 10, tfNoPrefix = 1 << 11,
  tfRight = 1 << 12, tfRtlReading = 1 << 13, tfSingleLine = 1 << 14, tfTop = 1 << 15,
  tfVerticalCenter = 1 << 16, tfWordBreak = 1 << 17, tfWordEllipsis = 1 << 18,
  tfNoFullWidthCharBreak = 1 << 19
};
using TTextFormat = unsigned;  // a set of TTextFormats bits
// The DT_ flags of a text format.
UINT TextFormatToDrawTextFlags(TTextFormat format);

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  // The DC; raises EInvalidOperation "Canvas does not allow drawing" when the canvas has
  // none and cannot make one. Setting a DC gives the canvas a DC it does not own.
  HDC GetHandle();
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return handle_ != nullptr; }

  TFont* GetFont() { return font_.get(); }
  void SetFont(TFont* font) { font_->Assign(font); }
  TPen* GetPen() { return pen_.get(); }
  void SetPen(TPen* pen) { pen_->Assign(pen); }
  TBrush* GetBrush() { return brush_.get(); }
  void SetBrush(TBrush* brush) { brush_->Assign(brush); }

  TCopyMode GetCopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
  // The current position of MoveTo/LineTo.
  TPoint GetPenPos();
  void SetPenPos(TPoint p) { MoveTo(p.x, p.y); }
  // The logical bounds of what drawing can reach.
  TRect GetClipRect();
  // ETO_ flags added to TextOut and TextRect (ETO_RTLREADING for right-to-left text).
  Integer TextFlags = 0;

  // Pixels; reading outside the clip region gives CLR_INVALID cast to a TColor (-1).
  TColor GetPixel(Integer x, Integer y);
  void SetPixel(Integer x, Integer y, TColor color);

  void MoveTo(Integer x, Integer y);
  void LineTo(Integer x, Integer y);
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3);
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  void Polygon(const std::vector<TPoint>& points);
  void Polyline(const std::vector<TPoint>& points);
  // The brush fills r (the pen is not used).
  void FillRect(const TRect& r);
  // A one-pixel frame just inside r in the brush.
  void FrameRect(const TRect& r);
  // A dotted frame drawn by XOR: drawing it again removes it.
  void DrawFocusRect(const TRect& r);

  // Text at (x, y) in the font, over the brush colour unless the brush is clear; moves
  // PenPos to the end of the text.
  void TextOut(Integer x, Integer y, const AnsiString& text);
  // Text at (x, y) clipped to r; r is filled with the brush first unless it is clear.
  void TextRect(const TRect& r, Integer x, Integer y, const AnsiString& text);
  // Text laid out in r by format (DrawText); with tfCalcRect only measures, updating r.
  void TextRect(TRect& r, AnsiString& text, TTextFormat format);
  TSize TextExtent(const AnsiString& text);
  Integer TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
  Integer TextHeight(const AnsiString& text) { return TextExtent(text).cy; }

  // graphic at its size with its top-left at (x, y) / stretched into r. Empty graphics draw
  // nothing. The DC's text and background colours are the font's and the brush's while
  // the graphic draws.
  void Draw(Integer x, Integer y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  // Copies source's area src of canvas into dest of this canvas with CopyMode, stretching.
  void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& src);
  // Copies src of bitmap into dest, painting the pixels of colour color with the brush.
  void BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& src, TColor color);

  // Serialises drawing from several threads: Lock waits for other holders; the same thread
  // may lock again. LockCount counts this canvas's nested locks.
  void Lock();
  void Unlock();
  bool TryLock();
  Integer LockCount() const { return lockCount_; }

  // Reported around every drawing operation.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // Makes sure the DC exists and holds the current font, pen and brush as asked.
  void RequiredState(TCanvasState state);

 protected:
  virtual void Changed();
  virtual void Changing();
  // Makes a DC for the canvas (SetHandle); the base class has none to make.
  virtual void CreateHandle();
  // Selects stock objects in place of the canvas's font, pen and brush, so that the DC
  // holds none of them (they may be freed or changed).
  void DeselectHandles();
  // Called after RequiredState: a canvas whose DC draws into something that keeps another
  // copy of its pixels (a bitmap) learns that its DC may be drawn on.
  virtual void DeviceUsed() {}

 private:
  void FontChanged(TObject*);
  void PenChanged(TObject*);
  void BrushChanged(TObject*);

  HDC handle_ = nullptr;        // The DC drawn on, or nullptr.
  TCanvasState state_ = 0;      // Which objects are selected into handle_.
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  TCopyMode copyMode_ = SRCCOPY;
  std::recursive_mutex lock_;
  Integer lockCount_ = 0;
};

// The canvas of a control: it takes the DC of the control's window with GetDC when a
// drawing call needs one and gives it back with ReleaseDC (FreeHandle, or for every
// control canvas at once FreeDeviceContexts when the message loop goes idle).
class TControlCanvas : public TCanvas {
 public:
  TControlCanvas();
  ~TControlCanvas() override;

  // Where the DC comes from. window gives the control's window; getDC, when set, makes the
  // DC itself (a control without a window of its own draws on its parent's DC, offset and
  // clipped) and is given the window the DC must be released to.
  using WindowSource = std::function<HWND()>;
  using DCSource = std::function<HDC(HWND& releaseTo)>;
  void SetControl(WindowSource window, DCSource getDC = nullptr);
  bool HasControl() const { return static_cast<bool>(window_) || static_cast<bool>(getDC_); }
  // Gives the DC back (a later drawing call takes a new one).
  void FreeHandle();
  // Calls FreeHandle on every control canvas holding a DC.
  static void FreeDeviceContexts();

 protected:
  void CreateHandle() override;

 private:
  WindowSource window_;  // The control's window.
  DCSource getDC_;       // Optional maker of the DC.
  HWND dcWindow_ = nullptr;  // The window the held DC is released to.
  HDC dc_ = nullptr;         // The DC taken from dcWindow_.
};

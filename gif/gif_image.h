// TGIFImage: a GIF87a/GIF89a image as a graphic of the window layer. It owns the header
// (logical screen and global colour table) and the frames, reads and writes the stream
// form, draws the first frame or plays the animation through painters, and is the one
// place the codec reports notices, progress and changes through.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/gif_consts.h"
#include "gif/gif_item.h"
#include "gif/sub_image.h"
#include "platform/classes/thread_list.h"
#include "platform/ui/graphics/bitmap.h"

class TGIFPainter;

// Steps of OptimizeFrames.
enum TGIFOptimizeStep : std::uint8_t {
  osCropFrames = 1 << 0,      // crop transparent borders, delete frames that become empty
  osMergeUnchanged = 1 << 1,  // make pixels that repeat the previous frame transparent
  osTidyUp = 1 << 2,          // drop transparency, extensions and frames that do nothing
  osSortColorMaps = 1 << 3,   // sort every colour table by usage
  osReduceColors = 1 << 4,    // accepted; no reduction is done
};
using TGIFOptimizeSteps = std::uint8_t;

class TGIFImage : public TGraphic {
 public:
  TGIFImage();
  // Stops every painter first.
  ~TGIFImage() override;

  // Graphic operations.
  bool GetEmpty() const override { return images_.GetCount() == 0; }
  Integer GetWidth() const override { return header_.GetWidth(); }
  Integer GetHeight() const override { return header_.GetHeight(); }
  // "Image width (height) too small for contained frames" when a frame would stick out.
  void SetWidth(Integer value) override;
  void SetHeight(Integer value) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // Writes the whole file or, on failure, leaves what was there as it was.
  void SaveToFile(const AnsiString& fileName) override;
  void LoadFromClipboardFormat(UINT format, TClipboardData data, HPALETTE palette) override;
  void SaveToClipboardFormat(UINT& format, TClipboardData& data, HPALETTE& palette) override;
  void WriteData(TStream& stream) override;
  void Assign(TPersistent* source) override;

  // Stops the painters, frees the bitmap view, the frames and the global table.
  void Clear();
  TGIFHeader& GetHeader() { return header_; }
  TGIFImageList& GetImages() { return images_; }
  TGIFColorMap& GetGlobalColorMap() { return header_.GetColorMap(); }

  // Appends a frame made from source (a graphic), or source itself (a TGIFSubImage, taken
  // over). "Object type not supported for operation" otherwise. Returns the frame's index.
  Integer AddFrame(TPersistent* source);
  // The bitmap form of the image; nullptr when empty.
  TBitmap* BitmapView();
  // The image's palette (owned by the image; never free it); nullptr when it has none.
  HPALETTE ImagePalette();
  void SetPalette(HPALETTE palette);
  // A palette was handed in through SetPalette (not one made from the tables).
  bool GetPaletteGiven() const { return paletteGiven_; }
  TGIFVersion RequiredVersion() const;
  bool IsDithering() const;
  bool GetPaletteModified() const { return paletteModified_; }
  void SetPaletteModified(bool value) { paletteModified_ = value; }

  // Hands a notice to OnNotice.
  void ReportWarning(TObject* sender, Integer severity, const AnsiString& message);
  void Progress(TObject* sender, TProgressStage stage, std::uint8_t percent, bool redraw, const AnsiString& msg);
  // Lets the graphic report a change (frames, palette, size).
  void Changed() override;

  // Makes the animation smaller without changing what it shows in the usual cases.
  void OptimizeFrames(TGIFOptimizeSteps steps, TGIFReduction reduction = grNone, TGIFDitherKind dither = dkNearest,
                      Integer depth = 8);

  // Painters. StartPainter returns a threaded painter still suspended (the caller starts
  // it), or runs an unthreaded one to its end and returns nullptr.
  TGIFPainter* StartPainter(TGIFPainter** reference, TCanvas* canvas, TGIFPaintOptions options, const TRect& r);
  void HaltDrawPainter();
  void StopAllPainters();
  TThreadList& Painters() { return painters_; }
  TGIFPainter* GetDrawPainter() const { return drawPainter_; }

  TGIFPaintOptions PaintOptions;
  TGIFReduction ReductionMethod;
  Integer ReductionDepth;
  TGIFDitherKind DitherKind;
  TGIFCoding Coding;
  TThreadPriority PainterPriority;
  Integer PlaybackSpeed;
  TColor BackdropColor = clNone;

  TGIFWarning OnNotice;
  TProgressEvent OnProgress;
  TNotifyEvent OnPaintBegin, OnFrameShow, OnFrameShown, OnPlayLoop, OnPaintDone;

 protected:
  void Draw(TCanvas* canvas, const TRect& r) override;
  void AssignTo(TPersistent* dest) override;

 private:
  friend class TGIFPainter;
  // The bitmap view without content (palette and screen size), for animating into.
  TBitmap* NewBitmapView();
  void FreeBitmap();
  void DrawBitmapView(TCanvas* canvas, const TRect& r);
  void SetScreenSide(bool width, Integer value);

  bool drawing_ = false;                // a Draw call is running
  bool paletteQuery_ = false;           // GetPalette is running (breaks the frame/image cycle)
  bool paletteModified_ = false;        // the palette changed since the last render report
  TGIFImageList images_;                // the frames
  TGIFHeader header_;                   // logical screen and global table
  HPALETTE palette_ = nullptr;          // cached palette; owned
  bool paletteGiven_ = false;           // palette_ was handed in through SetPalette
  TThreadList painters_;                // every TGIFPainter working for the image
  std::unique_ptr<TBitmap> bitmap_;     // the bitmap view, or nullptr
  TGIFPainter* drawPainter_ = nullptr;  // the painter Draw started
};

// Registers TGIFImage as the "GIF" picture format and the "GIF Image" clipboard format and
// reads the screen's depth. Counted: the first call registers, later ones only count.
void GIFUnitStart();
// Undoes GIFUnitStart when every start has been matched.
void GIFUnitEnd();

// The shared vocabulary of the GIF codec: its exception, its enumerations, the texts of its
// errors and warnings, and the process-wide settings every new image starts from.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/thread.h"
#include "platform/ui/graphics/bitmap.h"

// Every error of the codec. Damage the reader can step over is a notice instead (see
// TGIFImage::OnNotice) and the operation goes on.
class GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

enum TGIFPaintOption : unsigned {
  poThreaded = 1 << 0,         // a painter thread plays the animation
  poTransparent = 1 << 1,      // transparent pixels are not painted
  poAnimate = 1 << 2,          // every frame in turn; otherwise only the first
  poLoop = 1 << 3,             // repeat as the looping extension says
  poLoopForever = 1 << 4,      // repeat without end
  poValidateCanvas = 1 << 5,   // stop when the destination DC goes away
  poDirect = 1 << 6,           // animate straight onto the caller's canvas
  poClearOnLoop = 1 << 7,      // restore the background before each pass
  poTile = 1 << 8,             // tile over the destination instead of stretching
  poDither = 1 << 9,           // render dithered to the web-safe palette
  poAutoDither = 1 << 10,      // with poDither: only on palette displays
};
using TGIFPaintOptions = std::uint16_t;  // a set of TGIFPaintOption bits

enum TGIFReduction : std::uint8_t {
  grNone, grWindows20, grWindows256, grWindowsGray, grMonochrome, grGrayScale, grWebSafe,
  grQuantize, grQuantizeWindows, grCustomPalette
};
enum TGIFDitherKind : std::uint8_t {
  dkNearest, dkFloydSteinberg, dkStucki, dkSierra, dkJarvisJudiceNinke, dkStevensonArce, dkBurkes
};
enum TGIFCoding : std::uint8_t { ecLZW, ecRunLength };

// Stages of a progress report.
enum TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(TObject* sender, TProgressStage stage, std::uint8_t percentDone,
                                          bool redrawNow, const TRect& r, const AnsiString& msg)>;
// A warning: severity is always 1.
using TGIFWarning = std::function<void(TObject* sender, Integer severity, const AnsiString& message)>;

// Process-wide settings; the host may change them before images are made.
extern TGIFPaintOptions GIFDefaultPaintOptions;   // poThreaded..poAutoDither = 0x060F
extern TGIFReduction GIFDefaultReductionMethod;   // grWebSafe
extern Integer GIFDefaultReductionDepth;          // 8
extern TGIFDitherKind GIFDefaultDitherKind;       // dkNearest
extern TGIFCoding GIFDefaultCoding;               // ecLZW
extern TThreadPriority GIFDefaultPainterPriority; // tpNormal
extern Integer GIFDefaultPlaybackSpeed;           // 100 percent
extern Integer GIFDelayUnitMs;                    // 12 ms per delay unit
extern Integer GIFDefaultFrameDelay;              // 10 units
extern Integer GIFMinFrameDelay;                  // 3 units
extern Integer GIFMaxFrameDelay;                  // 1000 units (unthreaded painters)
extern bool GIFRenderOnLoad;                      // render each frame as it is read
extern bool GIFOptimizeOnStream;                  // optimise before writing into a layout
extern bool GIFPaletteDisplay;                    // the screen has at most 8 bits per pixel
extern UINT GIFClipboardFormat;                   // "GIF Image", once registered
// Frames larger than this many pixels are refused before anything is allocated, so a
// hostile descriptor cannot ask for gigabytes.
extern std::int64_t GIFMaxFramePixels;
// The same bound for all frames of one image together, checked as a stream is read.
extern std::int64_t GIFMaxImagePixels;
// Pixels of an image that its data never reached (frames whose data is missing or ends
// early) are kept at the fill value while they number no more than this plus the pixels its
// data gave; past that the stream is refused with "Premature end of data", before the fill
// is written. So a damaged file costs what its data holds, not what its descriptors claim.
extern std::int64_t GIFMaxFillPixels;

// The codec's texts.
namespace gifmsg {
inline constexpr const char* SInvalidSignature = "Invalid GIF signature";
inline constexpr const char* SUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* SPrematureEnd = "Premature end of data";
inline constexpr const char* SScreenColors = "Invalid number of colors specified in Screen Descriptor";
inline constexpr const char* SImageColors = "Invalid number of colors specified in Image Descriptor";
inline constexpr const char* SUnknownBlock = "Unknown GIF block type";
inline constexpr const char* SBadIntroducer = "Invalid extension introducer";
inline constexpr const char* SBadTrailer = "Invalid Image trailer";
inline constexpr const char* SUnknownExtension = "Unknown extension type";
inline constexpr const char* SExtensionMismatch = "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* SAppBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* SInvalidData = "Invalid GIF data";
inline constexpr const char* STableOverflow = "Color table overflow";
inline constexpr const char* SBadColorIndex = "Invalid color index";
inline constexpr const char* STableEmpty = "Color table is empty";
inline constexpr const char* SNoColorTable = "No global or local color table defined";
inline constexpr const char* SBitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* SCircularTable = "Circular decoder table entry";
inline constexpr const char* SBadCodeSize = "Invalid LZW code size";
inline constexpr const char* SColorNotInTable = "Color not in color table";
inline constexpr const char* SBadStreamOperation = "Invalid stream operation";
inline constexpr const char* SBadPixel = "Invalid pixel coordinates";
inline constexpr const char* SImageEmpty = "Image is empty";
inline constexpr const char* SImageTooLarge = "Image is too large";
inline constexpr const char* SExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* SWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* SHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* SUnsupportedObject = "Object type not supported for operation";
inline constexpr const char* SUnsupportedClipboard = "Unsupported clipboard format";
inline constexpr const char* SClipboardFailed = "Failed to store GIF on clipboard";
inline constexpr const char* SUnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* SBadDimensions = "Invalid image dimensions";
inline constexpr const char* SNoDIB = "Image has no DIB";
inline constexpr const char* SDIBMemory = "Failed to allocate memory for GIF DIB";
inline constexpr const char* SBadReduction = "Invalid reduction method";
inline constexpr const char* SDescription = "GIF Image";
inline constexpr const char* SLoading = "Loading...";
inline constexpr const char* SSaving = "Saving...";
inline constexpr const char* SConverting = "Converting...";
inline constexpr const char* SRendering = "Rendering...";
inline constexpr const char* SCopying = "Copying...";
inline constexpr const char* SOptimizing = "Optimizing...";
}  // namespace gifmsg

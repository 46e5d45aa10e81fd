#include "gif/gif_consts.h"

TGIFPaintOptions GIFDefaultPaintOptions =
    poThreaded | poTransparent | poAnimate | poLoop | poDither | poAutoDither;
TGIFReduction GIFDefaultReductionMethod = grWebSafe;
Integer GIFDefaultReductionDepth = 8;
TGIFDitherKind GIFDefaultDitherKind = dkNearest;
TGIFCoding GIFDefaultCoding = ecLZW;
TThreadPriority GIFDefaultPainterPriority = tpNormal;
Integer GIFDefaultPlaybackSpeed = 100;
Integer GIFDelayUnitMs = 12;
Integer GIFDefaultFrameDelay = 10;
Integer GIFMinFrameDelay = 3;
Integer GIFMaxFrameDelay = 1000;
bool GIFRenderOnLoad = false;
bool GIFOptimizeOnStream = false;
bool GIFPaletteDisplay = false;
UINT GIFClipboardFormat = 0;
std::int64_t GIFMaxFramePixels = std::int64_t{1} << 26;
std::int64_t GIFMaxImagePixels = std::int64_t{1} << 30;
// A 1024 x 1024 frame without data.
std::int64_t GIFMaxFillPixels = std::int64_t{1} << 20;

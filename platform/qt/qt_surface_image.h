#pragma once

#include <QImage>

#include "platform/ui/gdi/surface.h"

// A QImage sharing the pixels of a top-down surface (0xAARRGGBB words are Qt's 32-bit
// layout), kept for the next call that asks for the same pixels (the same first pixel, size
// and stride; a few hundred are kept). Made afresh, each image builds a raster paint engine for its first painter
// and frees it with the image, which costs more than the text run or theme element most
// callers draw. The image never owns the pixels, so a kept image whose surface is gone is
// harmless until the same pixels are asked for again. Interface thread only.
// REQUIRES: target.Stride() > 0; no painter is active on the image of these pixels (callers
// end their painter before they return).
QImage& SurfaceImage(Surface& target);

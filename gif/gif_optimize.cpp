// TGIFImage::OptimizeFrames: smaller animations that show the same thing.
#include "gif/gif_image.h"

#include <algorithm>
#include <cstring>
#include "gif/painter.h"

namespace {
bool Covers(const TRect& outer, const TRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

// The two rectangles share at least one pixel.
bool Intersect(const TRect& a, const TRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

std::uint8_t Disposal(const TGIFSubImage* frame) {
  const TGIFGraphicControlExtension* gce = frame->GetGraphicControlExtension();
  return gce != nullptr ? gce->GetDisposal() : 0;
}

std::uint16_t Delay(const TGIFSubImage* frame) {
  const TGIFGraphicControlExtension* gce = frame->GetGraphicControlExtension();
  return gce != nullptr ? gce->GetDelay() : 0;
}

// Frame f may go when it draws nothing: the screen it shows is then the one frame f - 1
// leaves, so it must be what frame f - 1 itself showed (no clearing, no restoring), and
// frame f - 1 must be able to hold both delays. The first frame always stays: it shows
// the empty screen.
bool MayDelete(TGIFImageList& frames, Integer f) {
  return f > 0 && Disposal(frames[f - 1]) < 2 && Delay(frames[f - 1]) + Delay(frames[f]) <= 0xFFFF;
}

// Deletes frame f, which draws nothing. Its time on screen goes to the frame before it,
// transparent or not, so the animation keeps its pace.
void DeleteEmpty(TGIFImageList& frames, Integer f) {
  TGIFSubImage* previous = frames[f - 1];
  if (const std::uint16_t delay = Delay(frames[f]); delay > 0) {
    if (previous->GetGraphicControlExtension() == nullptr)
      previous->GetExtensions().Add(new TGIFGraphicControlExtension(previous));
    TGIFGraphicControlExtension* gce = previous->GetGraphicControlExtension();
    gce->SetDelay(static_cast<std::uint16_t>(gce->GetDelay() + delay));
  }
  frames.Delete(f);
}
}  // namespace

void TGIFImage::OptimizeFrames(TGIFOptimizeSteps steps, TGIFReduction reduction, TGIFDitherKind, Integer) {
  if (GetEmpty()) return;
  StopAllPainters();
  painters_.LockList();
  struct Unlock {
    TThreadList& list;
    ~Unlock() { list.UnlockList(); }
  } unlock{painters_};
  Progress(this, psStarting, 0, false, gifmsg::SOptimizing);
  const int total = 6 * images_.GetCount();
  int counter = 0;
  auto report = [&] {
    Progress(this, psRunning, static_cast<std::uint8_t>(std::min(100, counter * 100 / std::max(1, total))), false,
             gifmsg::SOptimizing);
  };
  try {
    if (steps & osSortColorMaps) {
      if (GetGlobalColorMap().GetCount() > 0) GetGlobalColorMap().Optimize();
      for (Integer i = 0; i < images_.GetCount(); ++i) {
        ++counter;
        if (images_[i]->GetColorMap().GetCount() > 0) {
          images_[i]->GetColorMap().Optimize();
          report();
        }
      }
    }
    if (steps & osTidyUp) {
      for (Integer i = 0; i < images_.GetCount(); ++i) {
        ++counter;
        TGIFSubImage* frame = images_[i];
        // An empty frame holds no pixel of its transparent colour either.
        if (frame->GetTransparent() &&
            (frame->DataSize() == 0 ||
             std::memchr(frame->Data(), frame->TransparentIndex(), frame->DataSize()) == nullptr)) {
          frame->GetGraphicControlExtension()->SetTransparent(false);
          frame->FreeBitmap();
          report();
        }
      }
      for (Integer i = 0; i + 1 < images_.GetCount(); ++i) {
        ++counter;
        TGIFGraphicControlExtension* gce = images_[i]->GetGraphicControlExtension();
        TGIFSubImage* next = images_[i + 1];
        if (gce == nullptr || (gce->GetDisposal() != 2 && gce->GetDisposal() != 3) || next->GetTransparent() ||
            !Intersect(next->GetBoundsRect(), images_[i]->GetBoundsRect()))
          continue;
        // The restore is dropped only under a next frame on this very rectangle that leaves
        // its own picture behind: a next frame that lies inside this one would leave the
        // rest of this frame standing, and one that restores in turn would bring this frame
        // back.
        const TRect here = images_[i]->GetBoundsRect(), there = next->GetBoundsRect();
        if (Covers(here, there) && Covers(there, here) && (Disposal(next) != 3 || i + 2 == images_.GetCount()))
          gce->SetDisposal(0);
        report();
      }
    } else {
      counter += 2 * images_.GetCount();
    }
    if (steps & osMergeUnchanged) {
      for (Integer f = images_.GetCount() - 1; f >= 1; --f) {
        ++counter;
        Integer b = f - 1;
        while (b >= 1 && images_[b]->GetGraphicControlExtension() != nullptr &&
               images_[b]->GetGraphicControlExtension()->GetDisposal() == 3)
          --b;
        images_[f]->MergeWithPrevious(images_[b]);
        report();
      }
    } else {
      counter += images_.GetCount();
    }
    if (steps & osCropFrames) {
      for (Integer f = images_.GetCount() - 1; f >= 0; --f) {
        ++counter;
        TGIFSubImage* frame = images_[f];
        if (frame->GetEmpty() || !frame->GetTransparent()) continue;
        // Clearing covers the whole rectangle, borders included, except after the last frame.
        if (Disposal(frame) == 2 && f + 1 < images_.GetCount()) continue;
        const TRect bounds = frame->GetBoundsRect();
        const std::uint8_t t = frame->TransparentIndex();
        if (std::any_of(frame->Data(), frame->Data() + frame->DataSize(), [t](std::uint8_t p) { return p != t; })) {
          frame->TrimTransparentBorder();
          continue;
        }
        // A frame that draws nothing is settled here rather than cropped: cropping would
        // clear it whole, and a frame that must stay keeps its delay and disposal.
        if (MayDelete(images_, f)) {
          DeleteEmpty(images_, f);
        } else {
          frame->KeepClearPixel(bounds);
        }
        report();
      }
    } else {
      counter += images_.GetCount();
    }
    counter += images_.GetCount();
    if (steps & osTidyUp) {
      const bool single = images_.GetCount() == 1;
      for (Integer f = images_.GetCount() - 1; f >= 0; --f) {
        TGIFSubImage* frame = images_[f];
        TGIFExtensionList& list = frame->GetExtensions();
        for (Integer i = list.GetCount() - 1; i >= 0; --i) {
          TGIFExtension* e = list[i];
          if (dynamic_cast<TGIFCommentExtension*>(e) || dynamic_cast<TGIFTextExtension*>(e) ||
              dynamic_cast<TGIFUnknownAppExtension*>(e) ||
              (dynamic_cast<TGIFAppExtNSLoop*>(e) && (f > 0 || single)))
            list.Delete(i);
        }
        if (TGIFGraphicControlExtension* gce = frame->GetGraphicControlExtension()) {
          if ((gce->GetDelay() == 0 || single) && !gce->GetTransparent() && !gce->GetUserInput() &&
              (gce->GetDisposal() < 2 || single))
            list.Delete(list.IndexOf(gce));
        }
        // An empty frame without extensions writes nothing into a file, so it may go from
        // anywhere; but an image needs a frame to be saved at all, so the last one stays.
        if (frame->GetEmpty() && list.GetCount() == 0 && images_.GetCount() > 1) images_.Delete(f);
      }
      report();
    } else if ((steps & osReduceColors) && reduction == grCustomPalette) {
      throw GIFException(gifmsg::SBadReduction);
    }
  } catch (...) {
    Progress(this, psEnding, 0, false, gifmsg::SOptimizing);
    throw;
  }
  FreeBitmap();
  Progress(this, psEnding, 100, false, gifmsg::SOptimizing);
  Changed();
}

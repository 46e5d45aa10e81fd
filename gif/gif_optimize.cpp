// TGIFImage::OptimizeFrames: smaller animations that show the same thing.
#include "gif/gif_image.h"

#include <cstring>
#include "gif/painter.h"

namespace {
bool Covers(const TRect& outer, const TRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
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
        if (frame->GetTransparent() && frame->DataSize() > 0 &&
            std::memchr(frame->Data(), frame->TransparentIndex(), frame->DataSize()) == nullptr) {
          frame->GetGraphicControlExtension()->SetTransparent(false);
          frame->FreeBitmap();
          report();
        }
      }
      for (Integer i = 0; i + 1 < images_.GetCount(); ++i) {
        ++counter;
        TGIFGraphicControlExtension* gce = images_[i]->GetGraphicControlExtension();
        TGIFSubImage* next = images_[i + 1];
        // A restore is needless only when the next frame paints over all of this one.
        if (gce != nullptr && (gce->GetDisposal() == 2 || gce->GetDisposal() == 3) && !next->GetTransparent() &&
            !next->GetEmpty() && Covers(next->GetBoundsRect(), images_[i]->GetBoundsRect())) {
          gce->SetDisposal(0);
          report();
        }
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
        const int delay = frame->GetGraphicControlExtension()->GetDelay();
        frame->TrimTransparentBorder();
        if (frame->GetEmpty()) {
          if (f > 0 && images_[f - 1]->GetTransparent()) {
            TGIFGraphicControlExtension* prev = images_[f - 1]->GetGraphicControlExtension();
            prev->SetDelay(static_cast<std::uint16_t>(std::min(0xFFFF, prev->GetDelay() + delay)));
          }
          // A looping extension on an emptied first frame moves to the new first frame.
          if (f == 0 && images_.GetCount() > 1) {
            TGIFExtensionList& list = frame->GetExtensions();
            for (Integer i = list.GetCount() - 1; i >= 0; --i)
              if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list[i])) {
                auto moved = std::make_unique<TGIFAppExtNSLoop>(images_[1]);
                moved->SetLoops(loop->GetLoops());
                moved->SetBufferSize(loop->GetBufferSize());
                images_[1]->GetExtensions().Insert(0, moved.release());
              }
          }
          images_.Delete(f);
          report();
        }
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
        if (frame->GetEmpty() && list.GetCount() == 0) images_.Delete(f);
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

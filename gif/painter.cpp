#include "gif/painter.h"

#include "gif/gif_image.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/clock.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/window/message_loop.h"

TGIFPainter::TGIFPainter(TGIFImage* image, TGIFPaintOptions options, const TRect& r, TCanvas* canvas,
                         TGIFPainter** reference)
    : image_(image), canvas_(canvas), rect_(r), options_(options), speed_(image->PlaybackSpeed), reference_(reference) {
  if ((options & poThreaded) && (options & poAnimate) && image->GetImages().GetCount() > 1 && speed_ >= 0)
    event_ = std::make_unique<TSimpleEvent>();
  TGIFColorMap& global = image->GetGlobalColorMap();
  const TColor color = image->BackdropColor != clNone ? image->BackdropColor
                       : global.GetCount() == 0      ? clWindow
                                                     : image->GetHeader().GetBackgroundColor();
  backgroundColor_ = ColorToRGB(color);
  bool restoreBackground = (options & poClearOnLoop) != 0, restorePrevious = false;
  TGIFImageList& frames = image->GetImages();
  for (Integer i = 0; i < frames.GetCount(); ++i)
    if (auto* gce = frames[i]->GetGraphicControlExtension()) {
      restoreBackground = restoreBackground || gce->GetDisposal() == 2;
      restorePrevious = restorePrevious || gce->GetDisposal() == 3;
    }
  const int w = r.right - r.left, h = r.bottom - r.top;
  auto snapshot = [&] {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(backgroundColor_);
    b->GetCanvas()->CopyRect(TRect{0, 0, w, h}, canvas, r);
    return b;
  };
  if (restoreBackground && (options & poTransparent)) background_ = snapshot();
  if (restoreBackground || restorePrevious) {
    backup_ = snapshot();
    frameBuffer_ = snapshot();
  }
  if (reference_ != nullptr) *reference_ = this;
}

TGIFPainter::~TGIFPainter() {
  if (!GetFreeOnTerminate() && !GetSuspended()) {
    Terminate();
    WaitFor();
  }
}

void TGIFPainter::Stop() {
  Terminate();
  if (IsThreaded()) {
    if (event_ != nullptr) event_->SetEvent();
    SetPriority(tpNormal);
    if (GetSuspended()) Resume();
  }
}

void TGIFPainter::Execute() {
  try {
    Body();
  } catch (...) {
    // An animation that fails ends quietly: its image stays usable.
    failure_ = std::current_exception();
    Terminate();
  }
}

void TGIFPainter::RunNow() {
  Execute();
  Finish();
}

void TGIFPainter::Dispatch(const std::function<void()>& step) {
  if (GetTerminated()) return;
  if (IsThreaded()) {
    Synchronize(step);
  } else {
    step();
  }
}

void TGIFPainter::Fire(TNotifyEvent& event) {
  if (!event) return;
  Dispatch([&] { event(this); });
}

bool TGIFPainter::WaitSignal(Cardinal ms) {
  // Waits on the installed clock in short slices, so a stop wakes the painter at once and
  // a test clock runs long delays in no time.
  for (;;) {
    if (event_ != nullptr && event_->WaitFor(0) == wrSignaled) return true;
    if (GetTerminated()) return true;
    if (ms == 0) return false;
    const Cardinal slice = ms == INFINITE ? 10 : std::min<Cardinal>(ms, 10);
    CurrentClock().Sleep(slice);
    if (ms != INFINITE) ms -= slice;
  }
}

void TGIFPainter::Wait(int delay, Cardinal& lastTime, int& lastWait) {
  if (delay < 1) {
    CurrentClock().Sleep(0);
    return;
  }
  // The frame's bitmap is shared with drawing in the main thread, so it is built there.
  Dispatch([this] {
    if (image_ != nullptr && ActiveImage >= 0 && ActiveImage < image_->GetImages().GetCount())
      image_->GetImages()[ActiveImage]->GetBitmap();
  });
  const Cardinal t = CurrentClock().TickCount();
  int wait;
  if (speed_ > 0) {
    const int overshoot = static_cast<int>(t - lastTime - static_cast<Cardinal>(lastWait)) / 2;
    wait = MulDiv(delay * GIFDelayUnitMs - overshoot, 100, speed_);
    lastWait = wait;
  } else if (IsThreaded()) {
    wait = -1;
  } else {
    wait = GIFMaxFrameDelay * GIFDelayUnitMs;
  }
  lastTime = t;
  if (IsThreaded()) {
    if (wait > 0 || speed_ == 0) {
      if (WaitSignal(wait < 0 ? INFINITE : static_cast<Cardinal>(wait))) {
        lastWait = 0;
        lastTime = CurrentClock().TickCount();
      }
    }
    return;
  }
  int remaining = std::max(wait, 1);
  Cardinal before = CurrentClock().TickCount();
  while (remaining > 0 && !GetTerminated() && !Restart) {
    CurrentClock().Sleep(static_cast<Cardinal>(std::min(remaining, 100)));
    const Cardinal now = CurrentClock().TickCount();
    remaining -= static_cast<int>(now - before);
    before = now;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        Terminate();
        break;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

void TGIFPainter::Body() {
  // Device contexts belong to the GUI thread: even looking one up goes through it.
  if (options_ & poValidateCanvas) Dispatch([this] { validDC_ = canvas_->GetHandle(); });
  Restart = true;
  while (Restart && !GetTerminated()) {
    ActiveImage = 0;
    Fire(OnPaintBegin);
    started_ = false;
    Restart = false;
    int loops = 1, restartFrame = 0;
    bool loopSeen = false;
    int delay = IsThreaded() ? 0 : 1;
    previousDisposal_ = 1;
    Cardinal lastTime = CurrentClock().TickCount();
    int lastWait = 0;
    while ((loops != 0 || (options_ & poLoopForever)) && !GetTerminated() && !Restart) {
      ActiveImage = restartFrame;
      if (started_) Fire(OnPlayLoop);
      do {
        // Handlers may set the index to any value: one that names no frame ends the pass as
        // the frame count does, rather than reading past the frames.
        auto outside = [this] { return image_ == nullptr || ActiveImage < 0 || ActiveImage >= image_->GetImages().GetCount(); };
        if (outside()) break;
        TGIFSubImage* frame = image_->GetImages()[ActiveImage];
        if (frame->GetEmpty()) break;
        Wait(delay, lastTime, lastWait);
        if (GetTerminated()) break;
        Fire(OnFrameShow);
        if (outside()) break;
        frame = image_->GetImages()[ActiveImage];
        disposal_ = 1;
        TGIFExtensionList& list = frame->GetExtensions();
        for (Integer i = 0; i < list.GetCount(); ++i) {
          if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list[i]); loop != nullptr && !loopSeen) {
            loopSeen = true;
            loops = loop->GetLoops();
            if (IsThreaded() && (loops == 0 || (options_ & poLoopForever))) loops = -1;
            restartFrame = ActiveImage;
          } else if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(list[i])) {
            disposal_ = gce->GetDisposal();
          }
        }
        Dispatch([this] { backup_ != nullptr ? ComposeFrame() : PaintFrame(); });
        previousDisposal_ = disposal_;
        if (!GetTerminated()) {
          delay = GIFDefaultFrameDelay;
          if (auto* gce = frame->GetGraphicControlExtension(); gce != nullptr && gce->GetDelay() > 0) {
            delay = std::max<int>(gce->GetDelay(), GIFMinFrameDelay);
            if (!IsThreaded()) delay = std::min(delay, GIFMaxFrameDelay);
          }
        }
        const Integer shown = ActiveImage;
        Fire(OnFrameShown);
        if (!GetTerminated() && ActiveImage == shown) ++ActiveImage;
      } while ((options_ & poAnimate) && !GetTerminated() && !Restart);
      if (loops > 0) --loops;
      if (!((options_ & poAnimate) && (options_ & poLoop))) break;
    }
    if (GetTerminated()) break;
  }
  ActiveImage = -1;
  Fire(OnPaintDone);
}

void TGIFPainter::PaintFrame() {
  if (image_ == nullptr) return;
  image_->GetImages()[ActiveImage]->Draw(canvas_, rect_, (options_ & poTile) != 0, (options_ & poTransparent) != 0);
  started_ = true;
}

void TGIFPainter::ClearArea(int index) {
  TGIFSubImage* frame = image_->GetImages()[index];
  const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
  const int sw = std::max(1, image_->GetWidth()), sh = std::max(1, image_->GetHeight());
  TCanvas* target = backup_->GetCanvas();
  auto clear = [&](const TRect& area) {
    if ((options_ & poTransparent) && background_ != nullptr) {
      target->CopyRect(area, background_->GetCanvas(), area);
    } else {
      target->GetBrush()->SetColor(backgroundColor_);
      target->FillRect(area);
    }
  };
  if ((options_ & poTile) == 0) {
    clear(TRect{MulDiv(frame->GetLeft(), w, sw), MulDiv(frame->GetTop(), h, sh),
                MulDiv(frame->GetLeft() + frame->GetWidth(), w, sw), MulDiv(frame->GetTop() + frame->GetHeight(), h, sh)});
    return;
  }
  // Tiled, the frame was drawn once per tile at its own size: every copy goes, also when the
  // frame spans the whole screen in one direction, or stale copies would stay on screen.
  for (int x = frame->GetLeft(); x < w; x += sw)
    for (int y = frame->GetTop(); y < h; y += sh) clear(TRect{x, y, x + frame->GetWidth(), y + frame->GetHeight()});
}

void TGIFPainter::ComposeFrame() {
  if (image_ == nullptr) return;
  if ((options_ & poValidateCanvas) && SurfaceOfDC(validDC_) == nullptr) {
    Terminate();
    return;
  }
  const TRect whole{0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top};
  TGIFSubImage* frame = image_->GetImages()[ActiveImage];
  // No palette is selected into the target: every surface here is true colour, so realizing
  // a frame's palette maps no entry (RealizePalette answers 0) and changes nothing drawn.
  const bool clearFirst = (options_ & poClearOnLoop) && ActiveImage == 0;
  if (clearFirst) ClearArea(ActiveImage);
  // Reserved disposal methods (4 to 7) compose like keeping the frame: the picture they
  // leave is the one shown, as for an unspecified method.
  TCanvas* target = backup_->GetCanvas();
  TRect targetRect = whole;
  bool show = true, clearAfter = false;
  if (disposal_ == 2) {
    clearAfter = true;
  } else if (disposal_ == 3) {
    if (previousDisposal_ <= 1 || previousDisposal_ > 3) {
      // The backup keeps the picture before this frame; the frame goes straight out. It is
      // composed over the backup rather than drawn onto the canvas, whose picture can differ
      // from the backup: after a clear on looping, transparent pixels drawn straight onto the
      // canvas would show the last pass's final picture instead of the cleared area.
      target = canvas_;
      targetRect = rect_;
      show = false;
    } else {
      frameBuffer_->GetCanvas()->CopyRect(whole, backup_->GetCanvas(), whole);
      target = frameBuffer_->GetCanvas();
    }
  }
  // What goes out is a finished picture, so it is copied plainly whatever copy mode the
  // caller's canvas holds; the caller's mode is put back so that its own drawing on the
  // canvas afterwards behaves as it set it.
  const TCopyMode mode = canvas_->GetCopyMode();
  canvas_->SetCopyMode(SRCCOPY);
  if (!show) {
    // Draws over a copy of the backup so that transparent pixels show the picture below.
    frameBuffer_->GetCanvas()->CopyRect(whole, backup_->GetCanvas(), whole);
    frame->Draw(frameBuffer_->GetCanvas(), whole, (options_ & poTile) != 0, (options_ & poTransparent) != 0);
    canvas_->CopyRect(targetRect, frameBuffer_->GetCanvas(), whole);
  } else {
    frame->Draw(target, targetRect, (options_ & poTile) != 0, (options_ & poTransparent) != 0);
    canvas_->CopyRect(rect_, target, whole);
  }
  canvas_->SetCopyMode(mode);
  if (clearAfter) ClearArea(ActiveImage);
  started_ = true;
}

void TGIFPainter::Finish() {
  if (finished_) return;
  finished_ = true;
  if (image_ != nullptr && failure_ && IsThreaded()) {
    // A thread cannot hand its failure to a caller: the image's notice handler hears it.
    try {
      std::rethrow_exception(failure_);
    } catch (const Exception& e) {
      image_->ReportWarning(this, 1, e.Message);
    } catch (...) {
    }
  }
  if (image_ != nullptr) {
    image_->Painters().LockList();
    if (reference_ != nullptr && *reference_ == this) *reference_ = nullptr;
    image_->Painters().Remove(this);
    image_->Painters().UnlockList();
  }
  image_ = nullptr;
  backup_.reset();
  frameBuffer_.reset();
  background_.reset();
}

// ---- the image's side ----

TGIFPainter* TGIFImage::StartPainter(TGIFPainter** reference, TCanvas* canvas, TGIFPaintOptions options,
                                     const TRect& r) {
  if (reference != nullptr) *reference = nullptr;
  if (GetEmpty() || r.left >= r.right || r.top >= r.bottom) return nullptr;
  if (images_.GetCount() == 1) options &= static_cast<TGIFPaintOptions>(~(poThreaded | poAnimate));
  auto painter = std::make_unique<TGIFPainter>(this, options, r, canvas, reference);
  painters_.Add(painter.get());
  painter->OnPaintBegin = OnPaintBegin;
  painter->OnFrameShow = OnFrameShow;
  painter->OnFrameShown = OnFrameShown;
  painter->OnPlayLoop = OnPlayLoop;
  painter->OnPaintDone = OnPaintDone;
  if (options & poThreaded) {
    painter->SetPriority(PainterPriority);
    painter->SetFreeOnTerminate(true);
    painter->OnTerminate = [](TThread* thread) { static_cast<TGIFPainter*>(thread)->Finish(); };
    return painter.release();
  }
  painter->RunNow();
  if (reference != nullptr) *reference = nullptr;
  if (painter->Failure()) std::rethrow_exception(painter->Failure());
  return nullptr;
}

void TGIFImage::HaltDrawPainter() {
  for (;;) {
    painters_.LockList();
    TGIFPainter* painter = drawPainter_;
    if (painter == nullptr) {
      painters_.UnlockList();
      break;
    }
    painter->Stop();
    const bool threaded = painter->IsThreaded();
    painters_.UnlockList();
    if (!threaded) break;
    if (GetCurrentThreadId() == MainThreadID) CheckSynchronize(0);
    Sleep(0);
  }
  bitmap_.reset();
}

void TGIFImage::StopAllPainters() {
  for (;;) {
    TList* list = painters_.LockList();
    if (list->Count() == 0) {
      painters_.UnlockList();
      break;
    }
    int threaded = 0;
    for (Integer i = list->Count() - 1; i >= 0; --i) {
      auto* painter = static_cast<TGIFPainter*>(list->Items(i));
      painter->Stop();
      if (painter->IsThreaded()) ++threaded;
    }
    painters_.UnlockList();
    if (threaded == 0) break;
    if (GetCurrentThreadId() == MainThreadID) CheckSynchronize(0);
    Sleep(0);
  }
  bitmap_.reset();
}

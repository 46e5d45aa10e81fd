// TGIFPainter plays an animation: it walks the frames, waits each frame's delay on the
// installed clock, composes frames by their disposal methods in off-screen bitmaps and
// shows the result on the destination canvas. Threaded painters run on their own thread
// and paint through the main thread's synchronisation; unthreaded ones run to their end in
// the caller's thread, pumping window messages while they wait.
#pragma once

#include <atomic>
#include <exception>
#include <memory>

#include "gif/gif_consts.h"
#include "platform/rtl/sync.h"
#include "platform/rtl/thread.h"
#include "platform/ui/graphics/bitmap.h"

class TGIFImage;

class TGIFPainter : public TThread, public TObject {
 public:
  // REQUIRES: the image has at least one frame. Stored in *reference when given.
  TGIFPainter(TGIFImage* image, TGIFPaintOptions options, const TRect& r, TCanvas* canvas, TGIFPainter** reference);
  ~TGIFPainter() override;

  // Ends the painter: a waiting painter wakes at once.
  void Stop();
  // Makes the painter start again at the first frame.
  bool Restart = false;
  // The frame being shown (-1 when not painting); an OnFrameShown handler may change it.
  Integer ActiveImage = -1;
  // The first frame has been painted.
  bool Shown() const { return started_.load(); }
  bool IsThreaded() const { return (options_ & poThreaded) != 0; }
  // Runs the body in the calling thread (unthreaded painters).
  void RunNow();
  // The exception that ended the body, if any.
  std::exception_ptr Failure() const { return failure_; }

  TNotifyEvent OnPaintBegin, OnFrameShow, OnFrameShown, OnPlayLoop, OnPaintDone;

 protected:
  void Execute() override;

 private:
  friend class TGIFImage;
  void Body();
  void Wait(int delay, Cardinal& lastTime, int& lastWait);
  bool WaitSignal(Cardinal ms);
  void Dispatch(const std::function<void()>& step);
  void Fire(TNotifyEvent& event);
  void PaintFrame();
  void ComposeFrame();
  void ClearArea(int frame);
  void Finish();

  TGIFImage* image_;                       // cleared when the image goes first
  TCanvas* canvas_;                        // destination
  TRect rect_;                             // destination rectangle
  TGIFPaintOptions options_;
  Integer speed_;                          // playback speed in percent
  std::uint8_t disposal_ = 1;              // of the frame being painted
  std::uint8_t previousDisposal_ = 1;      // of the frame before it
  std::unique_ptr<TBitmap> backup_;        // the picture before the current frame
  std::unique_ptr<TBitmap> frameBuffer_;   // composition target for restore-to-previous
  std::unique_ptr<TBitmap> background_;    // the destination as it was, for restore-to-background
  TColor backgroundColor_ = clWhite;       // RGB fill for restore-to-background
  std::unique_ptr<TSimpleEvent> event_;    // wakes a waiting threaded painter
  std::atomic<bool> started_{false};       // the first frame was painted
  TGIFPainter** reference_;                // cleared when the painter ends
  std::exception_ptr failure_;             // what ended the body
  HDC validDC_ = nullptr;                  // with poValidateCanvas: the DC to watch
  bool finished_ = false;                  // Finish ran
};

#include "gif/gif_image.h"

#include <cstring>

#include "platform/rtl/clock.h"

#include "gif/color_reduction.h"
#include "gif/painter.h"
#include "platform/classes/memory_stream.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/paint.h"

TGIFImage::TGIFImage()
    : PaintOptions(GIFDefaultPaintOptions),
      ReductionMethod(GIFDefaultReductionMethod),
      ReductionDepth(GIFDefaultReductionDepth),
      DitherKind(GIFDefaultDitherKind),
      Coding(GIFDefaultCoding),
      PainterPriority(GIFDefaultPainterPriority),
      PlaybackSpeed(GIFDefaultPlaybackSpeed),
      images_(this),
      header_(this) {}

TGIFImage::~TGIFImage() {
  StopAllPainters();
  {
    TList* list = painters_.LockList();
    for (Integer i = 0; i < list->Count(); ++i) static_cast<TGIFPainter*>(list->Items(i))->image_ = nullptr;
    painters_.UnlockList();
  }
  Clear();
  if (palette_ != nullptr) DeleteObject(palette_);
}

void TGIFImage::Clear() {
  StopAllPainters();
  FreeBitmap();
  images_.Clear();
  header_.GetColorMap().Clear();
  header_.SetWidth(0);
  header_.SetHeight(0);
  header_.Prepare();
  SetPalette(nullptr);
}

void TGIFImage::ReportWarning(TObject* sender, Integer severity, const AnsiString& message) {
  if (OnNotice) OnNotice(sender, severity, message);
}

void TGIFImage::Progress(TObject* sender, TProgressStage stage, std::uint8_t percent, bool redraw,
                         const AnsiString& msg) {
  if (OnProgress) OnProgress(sender, stage, percent, redraw, TRect{}, msg);
}

void TGIFImage::Changed() { TGraphic::Changed(); }

TGIFVersion TGIFImage::RequiredVersion() const {
  TGIFVersion version = gvNone;
  for (Integer i = 0; i < images_.GetCount() && version != gv89a; ++i) version = std::max(version, images_[i]->GetVersion());
  return version;
}

bool TGIFImage::IsDithering() const {
  return (PaintOptions & poDither) != 0 && ((PaintOptions & poAutoDither) == 0 || GIFPaletteDisplay);
}

// ---- size ----

void TGIFImage::SetScreenSide(bool width, Integer value) {
  for (Integer i = 0; i < images_.GetCount(); ++i) {
    const TRect r = images_[i]->GetBoundsRect();
    if ((width ? r.right : r.bottom) > value)
      throw GIFException(width ? gifmsg::SWidthTooSmall : gifmsg::SHeightTooSmall);
  }
  const Integer current = width ? header_.GetWidth() : header_.GetHeight();
  if (value == current) return;
  const auto v = static_cast<std::uint16_t>(std::clamp<Integer>(value, 0, 0xFFFF));
  width ? header_.SetWidth(v) : header_.SetHeight(v);
  FreeBitmap();
  Changed();
}

void TGIFImage::SetWidth(Integer value) { SetScreenSide(true, value); }
void TGIFImage::SetHeight(Integer value) { SetScreenSide(false, value); }

// ---- streams ----

void TGIFImage::LoadFromStream(TStream& stream) {
  Progress(this, psStarting, 0, false, gifmsg::SLoading);
  bool ok = false;
  try {
    Clear();
    const Int64 start = stream.GetPosition();
    try {
      header_.LoadFromStream(stream);
      images_.LoadFromStream(stream, this);
      TGIFTrailer trailer(this);
      trailer.LoadFromStream(stream);
    } catch (...) {
      stream.SetPosition(start);
      throw;
    }
    ok = true;
  } catch (...) {
    Progress(this, psEnding, 0, true, gifmsg::SLoading);
    throw;
  }
  Progress(this, psEnding, ok ? 100 : 0, true, gifmsg::SLoading);
  Changed();
}

void TGIFImage::SaveToStream(TStream& stream) {
  Progress(this, psStarting, 0, false, gifmsg::SSaving);
  try {
    header_.SaveToStream(stream);
    images_.SaveToStream(stream);
    TGIFTrailer trailer(this);
    trailer.SaveToStream(stream);
  } catch (...) {
    Progress(this, psEnding, 0, true, gifmsg::SSaving);
    throw;
  }
  Progress(this, psEnding, 100, true, gifmsg::SSaving);
}

void TGIFImage::SaveToFile(const AnsiString& fileName) {
  SaveWholeFile(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TGIFImage::WriteData(TStream& stream) {
  if (GIFOptimizeOnStream) OptimizeFrames(osCropFrames | osMergeUnchanged | osTidyUp | osSortColorMaps | osReduceColors);
  SaveToStream(stream);
}

// ---- frames ----

Integer TGIFImage::AddFrame(TPersistent* source) {
  std::unique_ptr<TGIFSubImage> frame;
  if (auto* sub = dynamic_cast<TGIFSubImage*>(source)) {
    frame.reset(sub);
  } else if (dynamic_cast<TGraphic*>(source) != nullptr) {
    frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(source);
  } else {
    throw GIFException(gifmsg::SUnsupportedObject);
  }
  StopAllPainters();
  const Integer index = images_.Add(frame.release());
  FreeBitmap();
  Changed();
  return index;
}

// ---- bitmap view and palette ----

TBitmap* TGIFImage::NewBitmapView() {
  if (bitmap_ == nullptr) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->OnChange = [this](TObject*) { Changed(); };
  }
  bitmap_->SetPalette(ImagePalette());
  bitmap_->SetSize(GetWidth(), GetHeight());
  return bitmap_.get();
}

TBitmap* TGIFImage::BitmapView() {
  if (GetEmpty()) return nullptr;
  if (bitmap_ != nullptr) return bitmap_.get();
  TGIFSubImage* first = images_[0];
  if (first->GetWidth() == GetWidth() && first->GetHeight() == GetHeight() && first->GetBitmap() != nullptr) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(first->GetBitmap());
    bitmap_->OnChange = [this](TObject*) { Changed(); };
    return bitmap_.get();
  }
  TBitmap* view = NewBitmapView();
  TCanvas* canvas = view->GetCanvas();
  first->Draw(canvas, canvas->GetClipRect(), false, false);
  return view;
}

void TGIFImage::FreeBitmap() {
  if (drawPainter_ != nullptr) drawPainter_->Stop();
  bitmap_.reset();
}

HPALETTE TGIFImage::ImagePalette() {
  if (paletteQuery_) throw GIFException(gifmsg::SNoColorTable);
  paletteQuery_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{paletteQuery_};
  if (bitmap_ != nullptr && bitmap_->GetPixelFormat() != pfDevice && !bitmap_->GetColorTable().empty())
    return bitmap_->GetPalette();
  if (palette_ != nullptr) return palette_;
  HPALETTE created = nullptr;
  if (IsDithering()) {
    created = CreateWebSafePalette();
  } else if (header_.GetColorMap().GetCount() > 0) {
    created = header_.GetColorMap().ExportPalette();
  } else {
    return images_.GetCount() > 0 ? images_[0]->GetPalette() : nullptr;
  }
  palette_ = created;
  return palette_;
}

void TGIFImage::SetPalette(HPALETTE palette) {
  if (palette == palette_) return;
  if (palette_ != nullptr) DeleteObject(palette_);
  palette_ = palette;
  paletteGiven_ = palette != nullptr;
  if (bitmap_ != nullptr && bitmap_->GetPalette() != palette) {
    FreeBitmap();
    paletteModified_ = true;
    Changed();
  }
}

// ---- assigning ----

void TGIFImage::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    Clear();
    return;
  }
  if (auto* gif = dynamic_cast<TGIFImage*>(source)) {
    Clear();
    // The copy reports through the source's handlers; this image keeps its own afterwards.
    const TProgressEvent ownProgress = OnProgress;
    const TGIFWarning ownNotice = OnNotice;
    OnProgress = gif->OnProgress;
    OnNotice = gif->OnNotice;
    struct Restore {
      TGIFImage* self;
      TProgressEvent progress;
      TGIFWarning notice;
      ~Restore() {
        self->OnProgress = progress;
        self->OnNotice = notice;
      }
    } restore{this, ownProgress, ownNotice};
    Progress(this, psStarting, 0, false, gifmsg::SCopying);
    try {
      header_.Assign(&gif->header_);
      PainterPriority = gif->PainterPriority;
      BackdropColor = gif->BackdropColor;
      PaintOptions = gif->PaintOptions;
      ReductionMethod = gif->ReductionMethod;
      DitherKind = gif->DitherKind;
      OnPaintBegin = gif->OnPaintBegin;
      OnFrameShow = gif->OnFrameShow;
      OnFrameShown = gif->OnFrameShown;
      OnPlayLoop = gif->OnPlayLoop;
      OnPaintDone = gif->OnPaintDone;
      const Integer count = gif->images_.GetCount();
      for (Integer i = 0; i < count; ++i) {
        auto frame = std::make_unique<TGIFSubImage>(this);
        frame->Assign(gif->images_[i]);
        images_.Add(frame.release());
        Progress(this, psRunning, static_cast<std::uint8_t>((i + 1) * 100 / count), false, gifmsg::SCopying);
      }
    } catch (...) {
      Progress(this, psEnding, 0, false, gifmsg::SCopying);
      throw;
    }
    Progress(this, psEnding, 100, false, gifmsg::SCopying);
    Changed();
    return;
  }
  Clear();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    frame->Assign(source);
  } catch (const EConvertError&) {
    frame.reset();
    TGraphic::Assign(source);
    return;
  }
  images_.Add(frame.release());
  Changed();
}

void TGIFImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(BitmapView());
    return;
  }
  TGraphic::AssignTo(dest);
}

// ---- clipboard ----

void TGIFImage::LoadFromClipboardFormat(UINT format, TClipboardData data, HPALETTE palette) {
  if (data == 0) {
    // From the clipboard: as it stands when the caller holds it open, else opened for this.
    data = reinterpret_cast<TClipboardData>(GetClipboardData(format));
    if (data == 0 && OpenClipboard(nullptr)) {
      data = reinterpret_cast<TClipboardData>(GetClipboardData(format));
      CloseClipboard();
    }
  }
  if (data != 0 && format == GIFClipboardFormat && format != 0) {
    auto block = reinterpret_cast<HGLOBAL>(data);
    TMemoryStream stream;
    stream.WriteBuffer(GlobalLock(block), static_cast<Integer>(GlobalSize(block)));
    GlobalUnlock(block);
    stream.SetPosition(0);
    LoadFromStream(stream);
  } else if (data != 0 && format == CF_BITMAP) {
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette);
    Assign(&bitmap);
  } else {
    throw GIFException(gifmsg::SUnsupportedClipboard);
  }
}

void TGIFImage::SaveToClipboardFormat(UINT& format, TClipboardData& data, HPALETTE& palette) {
  if (GetEmpty()) return;
  BitmapView()->SaveToClipboardFormat(format, data, palette);
  TMemoryStream stream;
  SaveToStream(stream);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(stream.GetSize()));
  if (block == nullptr) return;
  std::memcpy(GlobalLock(block), stream.Memory(), static_cast<std::size_t>(stream.GetSize()));
  GlobalUnlock(block);
  if (SetClipboardData(GIFClipboardFormat, reinterpret_cast<HANDLE>(block)) == nullptr) {
    GlobalFree(block);
    throw GIFException(gifmsg::SClipboardFailed);
  }
}

// ---- drawing ----

void TGIFImage::DrawBitmapView(TCanvas* canvas, const TRect& r) {
  if ((PaintOptions & poTile) == 0) {
    canvas->StretchDraw(r, bitmap_.get());
    return;
  }
  for (int x = r.left; x < r.right; x += std::max(1, GetWidth()))
    for (int y = r.top; y < r.bottom; y += std::max(1, GetHeight()))
      canvas->StretchDraw(TRect{x, y, x + GetWidth(), y + GetHeight()}, bitmap_.get());
}

void TGIFImage::Draw(TCanvas* canvas, const TRect& r) {
  if (drawing_ || GetEmpty()) return;
  drawing_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{drawing_};
  if (images_.GetCount() == 1 || (PaintOptions & poAnimate) == 0) {
    images_[0]->Draw(canvas, r, (PaintOptions & poTile) != 0, (PaintOptions & poTransparent) != 0);
    return;
  }
  if (bitmap_ != nullptr && (PaintOptions & poDirect) == 0) {
    DrawBitmapView(canvas, r);
    return;
  }
  TGIFPainter* started = nullptr;
  {
    painters_.LockList();
    const bool same = drawPainter_ != nullptr && drawPainter_->canvas_ == canvas && EqualRect(&drawPainter_->rect_, &r);
    painters_.UnlockList();
    if (!same) {
      HaltDrawPainter();
      if (PaintOptions & poDirect) {
        started = StartPainter(&drawPainter_, canvas, PaintOptions, r);
      } else {
        TBitmap* view = NewBitmapView();
        const TRect area{0, 0, GetWidth(), GetHeight()};
        view->GetCanvas()->CopyRect(area, canvas, r);
        started = StartPainter(&drawPainter_, view->GetCanvas(), PaintOptions, area);
      }
    }
  }
  if (started != nullptr) {
    started->Start();
    if (PaintOptions & poDirect) return;
    while (drawPainter_ == started && !started->Shown() && !started->GetTerminated())
      if (!CheckSynchronize(0)) Sleep(0);
  }
  // Also after an unthreaded painter, which has played the whole animation into the view:
  // the caller asked for a picture and gets the last one shown, not an untouched canvas.
  if (bitmap_ != nullptr) DrawBitmapView(canvas, r);
}

// ---- registration ----

namespace {
int startCount = 0;  // balanced GIFUnitStart / GIFUnitEnd calls
}

void GIFUnitStart() {
  if (startCount++ > 0) return;
  TPicture::RegisterFileFormat("GIF", gifmsg::SDescription, GraphicClassOf<TGIFImage>());
  GIFClipboardFormat = RegisterClipboardFormat(gifmsg::SDescription);
  TPicture::RegisterClipboardFormat(GIFClipboardFormat, GraphicClassOf<TGIFImage>());
  if (HDC screen = GetDC(nullptr)) {
    GIFPaletteDisplay = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) < 9;
    ReleaseDC(nullptr, screen);
  }
}

void GIFUnitEnd() {
  if (startCount == 0 || --startCount > 0) return;
  TPicture::UnregisterGraphicClass(GraphicClassOf<TGIFImage>());
}

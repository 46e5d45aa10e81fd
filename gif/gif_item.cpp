#include "gif/gif_item.h"

#include <cctype>
#include <cstring>

#include "gif/gif_image.h"
#include "gif/gif_stream.h"
#include "gif/sub_image.h"
#include "platform/classes/file_stream.h"
#include "platform/classes/memory_stream.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/oserror.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

void TGIFItem::Warning(const AnsiString& message) {
  if (image_ != nullptr) image_->ReportWarning(this, 1, message);
}

void SaveWholeFile(const AnsiString& fileName, const std::function<void(TStream&)>& save) {
  const std::string target = AnsiToUtf8(fileName);
  struct stat old {};
  // A file another handle holds against writing is refused, as creating it would be.
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    const THandle probe = FileOpen(fileName, fmOpenWrite | fmShareExclusive);
    if (probe == INVALID_HANDLE_VALUE) {
      const Cardinal code = GetLastError();
      throw EFCreateError(rtlmsg::SFCreateErrorEx, {ExpandFileName(fileName), SysErrorMessage(code)});
    }
    FileClose(probe);
  }
  // The whole image is encoded before the file is touched, so an error on the way leaves
  // it as it was, even where it is overwritten in place.
  TMemoryStream encoded;
  save(encoded);
  const std::string_view bytes(static_cast<const char*>(encoded.Memory()), static_cast<std::size_t>(encoded.GetSize()));
  if (!ReplaceFileContent(fileName, bytes)) {
    const Cardinal code = GetLastError();
    throw EFCreateError(rtlmsg::SFCreateErrorEx, {ExpandFileName(fileName), SysErrorMessage(code)});
  }
}

void TGIFItem::SaveToFile(const AnsiString& fileName) {
  SaveWholeFile(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TGIFItem::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

// ---- TGIFHeader ----

TGIFHeader::TGIFHeader(TGIFImage* image) : TGIFItem(image), colorMap_(image) {}

void TGIFHeader::Clear() {
  colorMap_.Clear();
  std::memset(descriptor_, 0, sizeof descriptor_);
}

void TGIFHeader::Assign(TPersistent* source) {
  if (auto* header = dynamic_cast<TGIFHeader*>(source)) {
    if (header == this) return;
    colorMap_.Assign(&header->colorMap_);
    std::memcpy(descriptor_, header->descriptor_, sizeof descriptor_);
  } else if (auto* map = dynamic_cast<TGIFColorMap*>(source)) {
    Clear();
    colorMap_.Assign(map);
  } else {
    TGIFItem::Assign(source);
  }
}

std::uint16_t TGIFHeader::GetWidth() const { return GetWord(descriptor_); }
std::uint16_t TGIFHeader::GetHeight() const { return GetWord(descriptor_ + 2); }
void TGIFHeader::SetWidth(std::uint16_t value) { PutWord(descriptor_, value); }
void TGIFHeader::SetHeight(std::uint16_t value) { PutWord(descriptor_ + 2, value); }

void TGIFHeader::Prepare() {
  int highest = colorMap_.BitsPerPixel();
  if (image_ != nullptr) {
    TGIFImageList& frames = image_->GetImages();
    for (Integer i = 0; i < frames.GetCount(); ++i) highest = std::max(highest, frames[i]->BitsPerPixel());
  }
  std::uint8_t packed = 0;
  if (colorMap_.GetCount() > 0) {
    packed |= 0x80;
    packed |= (colorMap_.BitsPerPixel() - 1) & 7;
  } else {
    packed |= (highest - 1) & 7;
  }
  packed |= static_cast<std::uint8_t>(((highest - 1) & 7) << 4);
  if (colorMap_.GetOptimized()) packed |= 0x08;
  descriptor_[4] = packed;
}

void TGIFHeader::SaveToStream(TStream& stream) {
  const TGIFVersion version = image_ != nullptr ? image_->RequiredVersion() : gvNone;
  if (version == gvNone) throw GIFException(gifmsg::SUnsupportedVersion);
  stream.WriteBuffer(version == gv87a ? "GIF87a" : "GIF89a", 6);
  Prepare();
  stream.WriteBuffer(descriptor_, sizeof descriptor_);
  if (descriptor_[4] & 0x80) colorMap_.SaveToStream(stream);
}

void TGIFHeader::LoadFromStream(TStream& stream) {
  auto isSignature = [](const char* s) {
    return std::toupper(static_cast<unsigned char>(s[0])) == 'G' && std::toupper(static_cast<unsigned char>(s[1])) == 'I' &&
           std::toupper(static_cast<unsigned char>(s[2])) == 'F';
  };
  const Int64 start = stream.GetPosition();
  char signature[6];
  ReadExact(stream, signature, 6);
  if (!isSignature(signature)) {
    // Some writers put 4 bytes before the signature.
    stream.SetPosition(start + 4);
    ReadExact(stream, signature, 6);
    if (!isSignature(signature)) throw GIFException(gifmsg::SInvalidSignature);
  }
  ReadExact(stream, descriptor_, sizeof descriptor_);
  if (descriptor_[4] & 0x80) {
    colorMap_.LoadFromStream(stream, 2 << (descriptor_[4] & 7));
  } else {
    colorMap_.Clear();
  }
}

// ---- TGIFTrailer ----

void TGIFTrailer::SaveToStream(TStream& stream) { StreamPutByte(stream, 0x3B); }

void TGIFTrailer::LoadFromStream(TStream& stream) {
  const int b = StreamGetByte(stream);
  if (b >= 0 && b != 0x3B) Warning(gifmsg::SBadTrailer);
}

// ---- TGIFImageList ----

namespace {
// The next byte that is not 0, or -1 at the end.
int NextBlockByte(TStream& stream) {
  int b;
  do b = StreamGetByte(stream);
  while (b == 0);
  return b;
}
}  // namespace

void TGIFLoadTally::ChargePixels(std::int64_t area) {
  pixels += area;
  if (pixels > GIFMaxImagePixels) throw GIFException(gifmsg::SImageTooLarge);
}

bool TGIFLoadTally::Charge(std::int64_t decodedPixels, std::int64_t fillPixels) {
  if (fill + fillPixels > GIFMaxFillPixels + decoded + decodedPixels) return false;
  decoded += decodedPixels;
  fill += fillPixels;
  return true;
}

void TGIFImageList::LoadFromStream(TStream& stream, TGIFImage* parent) {
  int b = NextBlockByte(stream);
  const Int64 size = stream.GetSize();
  TGIFLoadTally tally;
  bool droppedAny = false;  // a frame was left out
  loading_ = &tally;
  struct Done {
    TGIFLoadTally*& loading;
    ~Done() { loading = nullptr; }
  } done{loading_};
  while (b >= 0 && b != 0x3B) {
    stream.Seek(Int64{-1}, soCurrent);
    if (b != 0x21 && b != 0x2C) {
      parent->ReportWarning(this, 1, gifmsg::SUnknownBlock);
      return;
    }
    auto frame = std::make_unique<TGIFSubImage>(parent);
    tally.dropped = false;
    frame->LoadFromStream(stream);
    if (tally.dropped) {
      droppedAny = true;
    } else {
      Add(frame.release());
    }
    const Int64 pos = stream.GetPosition();
    parent->Progress(parent, psRunning, static_cast<std::uint8_t>(size > 0 ? pos * 100 / size : 0), GIFRenderOnLoad,
                     gifmsg::SLoading);
    b = NextBlockByte(stream);
  }
  // Nothing left to show: the file is refused as a whole.
  if (droppedAny && GetCount() == 0) throw GIFException(gifmsg::SPrematureEnd);
  if (b == 0x3B) stream.Seek(Int64{-1}, soCurrent);
}

void TGIFImageList::SaveToStream(TStream& stream) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    items_[i]->SaveToStream(stream);
    image_->Progress(image_, psRunning, static_cast<std::uint8_t>((i + 1) * 100 / items_.size()), false,
                     gifmsg::SSaving);
  }
}

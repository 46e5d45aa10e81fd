#include "gif/extensions.h"

#include <cstring>

#include "gif/gif_image.h"
#include "gif/sub_image.h"

namespace {

template <class T>
std::unique_ptr<TGIFExtension> Make(TGIFSubImage* frame) {
  return std::make_unique<T>(frame);
}

const TGIFExtensionClass* Self(const TGIFExtensionClass* self, TStream&) { return self; }

// Which application class reads the block after the 0xFF label.
const TGIFExtensionClass* IdentifyApplication(const TGIFExtensionClass*, TStream& stream);

struct LabelRecord {
  const TGIFExtensionClass* Class;
  std::uint8_t Label;
};
struct AppRecord {
  const TGIFExtensionClass* Class;
  TGIFApplicationId Id;
};

TGIFApplicationId MakeId(const char* name, const char* code) {
  TGIFApplicationId id{};
  std::memcpy(id.data(), name, 8);
  std::memcpy(id.data() + 8, code, 3);
  return id;
}

// The registries, searched from the last record to the first.
using TExtensionList = std::vector<LabelRecord>;
using TAppExtensionList = std::vector<AppRecord>;

const TExtensionList& LabelRegistry() {
  static const TExtensionList records = {
      {&TGIFTextExtension::Class, 0x01},
      {&TGIFGraphicControlExtension::Class, 0xF9},
      {&TGIFCommentExtension::Class, 0xFE},
      {&TGIFApplicationExtension::Class, 0xFF},
  };
  return records;
}

const TAppExtensionList& AppRegistry() {
  static const TAppExtensionList records = {
      {&TGIFAppExtNSLoop::Class, MakeId("NETSCAPE", "2.0")},
      {&TGIFAppExtNSLoop::Class, MakeId("ANIMEXTS", "1.0")},
  };
  return records;
}

const TGIFExtensionClass* IdentifyApplication(const TGIFExtensionClass*, TStream& stream) {
  const Int64 start = stream.GetPosition();
  const int size = StreamGetByte(stream);
  if (size < 0) return nullptr;
  TGIFApplicationId id{};
  if (size == 10) {
    if (stream.Read(id.data(), 10) < 10) return nullptr;
    return &TGIFUnknownAppExtension::Class;
  }
  if (size == 11 && stream.Read(id.data(), 11) == 11) {
    for (auto it = AppRegistry().rbegin(); it != AppRegistry().rend(); ++it)
      if (it->Id == id) return it->Class;
    return &TGIFUnknownAppExtension::Class;
  }
  // Other sizes have no registered reader: the block is kept as unknown data rather than read
  // by a class without a reader of its own. It comes back whole, an identifier longer than 11
  // bytes included.
  stream.SetPosition(start);
  return &TGIFUnknownAppExtension::Class;
}

}  // namespace

const TGIFExtensionClass TGIFGraphicControlExtension::Class{"TGIFGraphicControlExtension",
                                                             Make<TGIFGraphicControlExtension>, Self};
const TGIFExtensionClass TGIFTextExtension::Class{"TGIFTextExtension", Make<TGIFTextExtension>, Self};
const TGIFExtensionClass TGIFCommentExtension::Class{"TGIFCommentExtension", Make<TGIFCommentExtension>, Self};
const TGIFExtensionClass TGIFApplicationExtension::Class{"TGIFApplicationExtension", Make<TGIFUnknownAppExtension>,
                                                          IdentifyApplication};
const TGIFExtensionClass TGIFUnknownAppExtension::Class{"TGIFUnknownAppExtension", Make<TGIFUnknownAppExtension>, Self};
const TGIFExtensionClass TGIFAppExtNSLoop::Class{"TGIFAppExtNSLoop", Make<TGIFAppExtNSLoop>, Self};

// ---- TGIFExtension ----

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame != nullptr ? frame->GetImage() : nullptr), frame_(frame) {}

TGIFExtension::~TGIFExtension() {
  if (frame_ != nullptr) frame_->GetExtensions().Remove(this);
}

void TGIFExtension::SaveToStream(TStream& stream) {
  StreamPutByte(stream, 0x21);
  StreamPutByte(stream, GetExtensionType());
  SaveData(stream);
}

void TGIFExtension::LoadFromStream(TStream& stream) {
  std::uint8_t head[2];
  ReadExact(stream, head, 2);
  if (head[0] != 0x21) throw GIFException(gifmsg::SBadIntroducer);
  if (head[1] != GetExtensionType()) throw GIFException(gifmsg::SExtensionMismatch);
  LoadData(stream);
}

const TGIFExtensionClass* TGIFExtension::FindExtension(TStream& stream) {
  const Int64 start = stream.GetPosition();
  const int label = StreamGetByte(stream);
  const TGIFExtensionClass* found = nullptr;
  if (label >= 0) {
    for (auto it = LabelRegistry().rbegin(); it != LabelRegistry().rend(); ++it)
      if (it->Label == label) {
        found = it->Class;
        break;
      }
    while (found != nullptr) {
      const TGIFExtensionClass* next = found->SubIdentify(found, stream);
      if (next == found) break;
      found = next;
    }
  }
  stream.SetPosition(start);
  return found;
}

// ---- TGIFGraphicControlExtension ----

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
  if (frame != nullptr && frame->gce_ == nullptr) frame->gce_ = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  TGIFSubImage* frame = GetSubImage();
  if (frame == nullptr) return;
  if (GetTransparent()) frame->transparent_ = false;
  if (frame->gce_ == this) frame->gce_ = nullptr;
}

void TGIFGraphicControlExtension::SetTransparent(bool value) {
  data_[1] = static_cast<std::uint8_t>(value ? data_[1] | 1 : data_[1] & ~1);
  if (GetSubImage() != nullptr) GetSubImage()->transparent_ = value;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(std::uint8_t index) {
  if (GetSubImage() != nullptr) {
    const Integer count = GetSubImage()->ActiveColorMap().GetCount();
    if (count > 0 && index >= count) {
      Warning(gifmsg::SBadColorIndex);
      index = 0;
    }
  }
  data_[4] = index;
}

void TGIFGraphicControlExtension::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TGIFGraphicControlExtension*>(source)) {
    std::memcpy(data_, other->data_, sizeof data_);
    if (GetSubImage() != nullptr && GetTransparent()) GetSubImage()->transparent_ = true;
    return;
  }
  TGIFExtension::Assign(source);
}

void TGIFGraphicControlExtension::SaveData(TStream& stream) { stream.WriteBuffer(data_, sizeof data_); }

void TGIFGraphicControlExtension::LoadData(TStream& stream) {
  if (stream.Read(data_, sizeof data_) < static_cast<Integer>(sizeof data_)) {
    Warning(gifmsg::SPrematureEnd);
    return;
  }
  if (GetTransparent() && GetSubImage() != nullptr) GetSubImage()->transparent_ = true;
}

// ---- text and comment ----

void TGIFTextExtension::SaveData(TStream& stream) {
  stream.WriteBuffer(data_, sizeof data_);
  WriteTextBlocks(stream, text_);
}

void TGIFTextExtension::LoadData(TStream& stream) {
  ReadExact(stream, data_, sizeof data_);
  ReadTextBlocks(stream, text_);
}

void TGIFCommentExtension::SaveData(TStream& stream) { WriteTextBlocks(stream, text_); }

void TGIFCommentExtension::LoadData(TStream& stream) { ReadTextBlocks(stream, text_); }

// ---- application extensions ----

void TGIFApplicationExtension::SaveData(TStream& stream) {
  StreamPutByte(stream, static_cast<std::uint8_t>(11 + identTail_.size()));
  stream.WriteBuffer(ident_.data(), 11);
  if (!identTail_.empty()) stream.WriteBuffer(identTail_.data(), static_cast<Integer>(identTail_.size()));
  WriteAppData(stream);
}

void TGIFApplicationExtension::LoadData(TStream& stream) {
  const int size = StreamGetByte(stream);
  if (size < 0) throw GIFException(gifmsg::SPrematureEnd);
  ident_.fill(0);
  identTail_.clear();
  if (size == 10) {
    ReadExact(stream, ident_.data(), 10);
  } else if (size < 11) {
    throw GIFException(gifmsg::SAppBlockSize);
  } else {
    ReadExact(stream, ident_.data(), 11);
    // Bytes past the 11th are the file's data like any other: a block read is written back whole.
    identTail_.resize(static_cast<std::size_t>(size - 11));
    if (!identTail_.empty()) ReadExact(stream, identTail_.data(), size - 11);
  }
  ReadAppData(stream);
}

void TGIFUnknownAppExtension::WriteAppData(TStream& stream) {
  for (const TGIFBlock& block : blocks_) {
    StreamPutByte(stream, static_cast<std::uint8_t>(block.Data.size()));
    stream.WriteBuffer(block.Data.data(), static_cast<Integer>(block.Data.size()));
  }
  StreamPutByte(stream, 0);
}

void TGIFUnknownAppExtension::ReadAppData(TStream& stream) {
  blocks_.clear();
  for (int size = StreamGetByte(stream); size > 0; size = StreamGetByte(stream)) {
    TGIFBlock block;
    block.Data.resize(static_cast<std::size_t>(size));
    ReadExact(stream, block.Data.data(), size);
    blocks_.push_back(std::move(block));
  }
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
  SetIdentifier(MakeId("NETSCAPE", "2.0"));
}

void TGIFAppExtNSLoop::WriteAppData(TStream& stream) {
  const std::uint8_t loop[4] = {3, 1, static_cast<std::uint8_t>(loops_), static_cast<std::uint8_t>(loops_ >> 8)};
  stream.WriteBuffer(loop, 4);
  if (bufferSize_ != 0) {
    const std::uint8_t buffer[6] = {5, 2, static_cast<std::uint8_t>(bufferSize_), static_cast<std::uint8_t>(bufferSize_ >> 8),
                                    static_cast<std::uint8_t>(bufferSize_ >> 16), static_cast<std::uint8_t>(bufferSize_ >> 24)};
    stream.WriteBuffer(buffer, 6);
  }
  StreamPutByte(stream, 0);
}

void TGIFAppExtNSLoop::ReadAppData(TStream& stream) {
  for (int size = StreamGetByte(stream); size > 0; size = StreamGetByte(stream)) {
    const int id = StreamGetByte(stream);
    if (id < 0) throw GIFException(gifmsg::SPrematureEnd);
    int left = size - 1;
    std::uint8_t field[4];
    if ((id & 7) == 1) {
      if (size < 3) throw GIFException(gifmsg::SInvalidData);
      ReadExact(stream, field, 2);
      loops_ = GetWord(field);
      left = size - 3;
    } else if ((id & 7) == 2) {
      if (size < 5) throw GIFException(gifmsg::SInvalidData);
      ReadExact(stream, field, 4);
      bufferSize_ = field[0] | field[1] << 8 | field[2] << 16 | static_cast<std::uint32_t>(field[3]) << 24;
      left = size - 5;
    }
    std::uint8_t skip[255];
    ReadExact(stream, skip, left);
  }
}

// ---- TGIFExtensionList ----

void TGIFExtensionList::LoadFromStream(TStream& stream, TGIFSubImage* parent) {
  int b = StreamGetByte(stream);
  if (b < 0) return;
  while (b != 0x2C && b != 0x3B) {
    if (b != 0x21) {
      if (TGIFImage* image = parent->GetImage()) image->ReportWarning(this, 1, gifmsg::SBadIntroducer);
      break;
    }
    const TGIFExtensionClass* cls = TGIFExtension::FindExtension(stream);
    if (cls == nullptr) throw GIFException(gifmsg::SUnknownExtension);
    stream.Seek(Int64{-1}, soCurrent);
    std::unique_ptr<TGIFExtension> extension = cls->Create(parent);
    extension->LoadFromStream(stream);
    Add(extension.release());
    b = StreamGetByte(stream);
    if (b < 0) return;
  }
  stream.Seek(Int64{-1}, soCurrent);
}

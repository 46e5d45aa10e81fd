// GIF89a extension blocks. Each belongs to the frame it precedes and lives in that frame's
// extension list. Reading asks two registries which class reads the block at hand: one by
// label, one by application identifier.
//
// Blocks as stored, after 0x21 and the label:
//   0xF9 graphic control  4, packed, delay:16, transparent index, 0
//        packed: bits 4-2 disposal, bit 1 user input, bit 0 transparent index present
//   0x01 plain text       12, left:16 top:16 width:16 height:16, cell w, cell h, fg, bg; text sub-blocks; 0
//   0xFE comment          text sub-blocks; 0
//   0xFF application      11, identifier (8) + authentication code (3); data sub-blocks; 0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/gif_item.h"
#include "gif/gif_stream.h"
#include "platform/classes/string_list.h"

class TGIFExtension;

// A class of extension: how to make one and how to tell, from the bytes after the label,
// whether a more specific class reads them.
struct TGIFExtensionClass {
  const char* Name;
  std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage* frame);
  // The class that reads the block whose label was just read; the class itself by default.
  const TGIFExtensionClass* (*SubIdentify)(const TGIFExtensionClass* self, TStream& stream);
};

class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* frame);
  // Leaves the frame's extension list.
  ~TGIFExtension() override;
  TGIFSubImage* GetSubImage() const { return frame_; }
  TGIFVersion GetVersion() const override { return gv89a; }
  virtual std::uint8_t GetExtensionType() const = 0;

  // Writes 0x21, the label, then the block's own part.
  void SaveToStream(TStream& stream) override;
  // Reads 0x21 and the label back (they must match the class), then the block's own part.
  void LoadFromStream(TStream& stream) override;

  // The class for the block at the stream's position (label included), or nullptr; the
  // position is left as it was.
  static const TGIFExtensionClass* FindExtension(TStream& stream);

 protected:
  virtual void SaveData(TStream& stream) = 0;
  virtual void LoadData(TStream& stream) = 0;

 private:
  friend class TGIFSubImage;
  TGIFSubImage* frame_;  // the frame whose list holds this extension (nullptr once detached)
};

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;
  // Block size 4, all else 0; becomes the frame's graphic control extension when it has none.
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  // Clears the frame's transparency when this one announced it, and its reference.
  ~TGIFGraphicControlExtension() override;
  std::uint8_t GetExtensionType() const override { return 0xF9; }

  bool GetTransparent() const { return (data_[1] & 1) != 0; }
  void SetTransparent(bool value);
  std::uint8_t GetTransparentColorIndex() const { return data_[4]; }
  // An index not below the frame's active table count (when not empty) is a notice and
  // stores 0.
  void SetTransparentColorIndex(std::uint8_t index);
  std::uint16_t GetDelay() const { return GetWord(data_ + 2); }
  void SetDelay(std::uint16_t value) { PutWord(data_ + 2, value); }
  bool GetUserInput() const { return (data_[1] & 2) != 0; }
  void SetUserInput(bool value) { data_[1] = static_cast<std::uint8_t>(value ? data_[1] | 2 : data_[1] & ~2); }
  std::uint8_t GetDisposal() const { return (data_[1] >> 2) & 7; }
  void SetDisposal(std::uint8_t value) {
    data_[1] = static_cast<std::uint8_t>((data_[1] & ~0x1C) | ((value << 2) & 0x1C));
  }
  void Assign(TPersistent* source) override;

 protected:
  void SaveData(TStream& stream) override;
  // A short block is a notice, not an error.
  void LoadData(TStream& stream) override;

 private:
  std::uint8_t data_[6] = {4, 0, 0, 0, 0, 0};  // the stored block
};

class TGIFTextExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFTextExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  std::uint8_t GetExtensionType() const override { return 0x01; }
  TStringList& GetText() { return text_; }
  std::uint8_t GetForegroundColorIndex() const { return data_[11]; }
  void SetForegroundColorIndex(std::uint8_t v) { data_[11] = v; }
  std::uint8_t GetBackgroundColorIndex() const { return data_[12]; }
  void SetBackgroundColorIndex(std::uint8_t v) { data_[12] = v; }

 protected:
  void SaveData(TStream& stream) override;
  void LoadData(TStream& stream) override;

 private:
  std::uint8_t data_[13] = {12};  // block size, grid, cell size, colours
  TStringList text_;              // one string per sub-block read
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFCommentExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  std::uint8_t GetExtensionType() const override { return 0xFE; }
  TStringList& GetText() { return text_; }

 protected:
  void SaveData(TStream& stream) override;
  void LoadData(TStream& stream) override;

 private:
  TStringList text_;  // one string per sub-block read
};

using TGIFApplicationId = std::array<std::uint8_t, 11>;  // identifier and authentication code

class TGIFApplicationExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFApplicationExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  std::uint8_t GetExtensionType() const override { return 0xFF; }
  const TGIFApplicationId& GetIdentifier() const { return ident_; }
  // A new identifier replaces the whole identifier block, bytes past the 11th included.
  void SetIdentifier(const TGIFApplicationId& id) {
    ident_ = id;
    identTail_.clear();
  }

 protected:
  // The identifier block (size 11, or more when it was read longer), then the application's
  // sub-blocks (WriteAppData).
  void SaveData(TStream& stream) final;
  // A 10-byte identifier is accepted (its last byte 0); sizes below 10 raise "Unsupported
  // Application Extension block size"; bytes past the 11th are kept and written back.
  void LoadData(TStream& stream) final;
  virtual void WriteAppData(TStream& stream) = 0;
  virtual void ReadAppData(TStream& stream) = 0;

 private:
  TGIFApplicationId ident_{};            // the 11 identifier bytes
  std::vector<std::uint8_t> identTail_;  // bytes of a longer identifier block past the 11th
};

// A data sub-block kept as read.
struct TGIFBlock {
  std::vector<std::uint8_t> Data;  // 1..255 bytes
};

// An application extension no registered class understands: its sub-blocks are kept and
// written back unchanged.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFUnknownAppExtension(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {}
  const std::vector<TGIFBlock>& GetBlocks() const { return blocks_; }

 protected:
  void WriteAppData(TStream& stream) override;
  void ReadAppData(TStream& stream) override;

 private:
  std::vector<TGIFBlock> blocks_;  // the data sub-blocks in order
};

// The looping extension ("NETSCAPE2.0", also read as "ANIMEXTS1.0").
//   sub-block 3: 1, loop count:16     sub-block 5: 2, buffer size:32 (only when not 0)
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
  std::uint16_t GetLoops() const { return loops_; }
  void SetLoops(std::uint16_t value) { loops_ = value; }
  std::uint32_t GetBufferSize() const { return bufferSize_; }
  void SetBufferSize(std::uint32_t value) { bufferSize_ = value; }

 protected:
  void WriteAppData(TStream& stream) override;
  // Sub-blocks too short for their field raise "Invalid GIF data".
  void ReadAppData(TStream& stream) override;

 private:
  std::uint16_t loops_ = 0;       // 0: forever
  std::uint32_t bufferSize_ = 0;  // 0: not written
};

// The extensions that precede one frame's image.
class TGIFExtensionList : public TGIFList<TGIFExtension> {
 public:
  using TGIFList::TGIFList;
  // Reads extensions until the byte that ends them (0x2C, 0x3B, or a non-0x21 byte after a
  // notice), which is left unread.
  void LoadFromStream(TStream& stream, TGIFSubImage* parent);
};

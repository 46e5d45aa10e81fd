// TIcon: an image with a transparency mask, read from and written to the ICO file format.
// Drawing follows the icon rule: the destination is ANDed with the mask, then the image
// is XORed onto it, so pixels under a set mask bit keep the background.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/graphics/bitmap.h"

class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;

  bool GetEmpty() const override;
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  // An icon's size comes from its image: raises EInvalidGraphicOperation.
  void SetWidth(Integer width) override;
  void SetHeight(Integer height) override;
  // Icons always draw transparently.
  bool GetTransparent() const override { return true; }

  // The image (32-bit) and the mask (monochrome, white where transparent) of the icon, or
  // nullptr when empty.
  TBitmap* GetImage() const { return image_.get(); }
  TBitmap* GetMask() const { return mask_.get(); }
  // Makes the icon from copies of image and mask (mask nullptr: opaque; a mask of another
  // size is stretched to the image's).
  void SetImage(TBitmap* image, TBitmap* mask);
  // New handles of copies of the image and the mask; the caller frees both.
  void GetIconInfo(HBITMAP& color, HBITMAP& mask);
  // The icon's handle, what windows take with WM_SETICON: made on first use and owned by
  // the icon, which frees it when it changes or goes; nullptr while the icon is empty.
  HICON GetHandle();

  // ICO files: the entry nearest to 32 x 32 pixels with the most colours is read (1, 4,
  // 8, 24 or 32 bits; a 32-bit entry's alpha below 128 counts as transparent). Damaged
  // data raises EInvalidGraphic "Icon image is not valid". A loaded icon saves the file it
  // came from; a made one saves one 32-bit entry.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // The clipboard has no icon format: both raise EInvalidGraphic.
  void LoadFromClipboardFormat(UINT format, TClipboardData data, HPALETTE palette) override;
  void SaveToClipboardFormat(UINT& format, TClipboardData& data, HPALETTE& palette) override;

  void Assign(TPersistent* source) override;
  // Layouts keep an icon as "Data": its ICO bytes.
  void DefineProperties(TFiler& filer) override;

 protected:
  void Changed() override;
  void Draw(TCanvas* canvas, const TRect& r) override;
  // A bitmap destination gets the image, transparent with the icon's mask.
  void AssignTo(TPersistent* dest) override;

 private:
  std::unique_ptr<TBitmap> image_;   // pf32bit pixels, or nullptr when empty.
  std::unique_ptr<TBitmap> mask_;    // Monochrome, 1 (white) = transparent.
  std::vector<std::uint8_t> file_;   // The ICO bytes it was loaded from, or empty.
  HICON handle_ = nullptr;           // GetHandle's icon, or nullptr until asked for.
};

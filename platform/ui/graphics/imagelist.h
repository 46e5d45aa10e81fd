// TCustomImageList / TImageList: a list of equally sized images, each with a mask, drawn
// transparently, on a background colour, blended with a highlight, as the mask alone or
// embossed in the 3D colours for a disabled look. Controls hear of changes through
// TChangeLink objects registered with the list.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/classes/component.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/icon.h"

class TCustomImageList;

// A listener of an image list: Change calls OnChange. A link registered with a list
// unregisters itself when freed; a list that is freed first clears Sender.
class TChangeLink : public TObject {
 public:
  ~TChangeLink() override;
  virtual void Change();

  TCustomImageList* Sender = nullptr;  // The list registered with, or nullptr.
  TNotifyEvent OnChange;
};

// dsFocus blends 25 % and dsSelected 50 % of BlendColor into the image; dsTransparent
// ignores BkColor.
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
// itMask draws the mask: black where the image is opaque, white where it is transparent.
enum TImageType { itImage, itMask };

class TCustomImageList : public TComponent {
 public:
  explicit TCustomImageList(TComponent* owner);
  // A list of images of width x height (CreateSize).
  TCustomImageList(Integer width, Integer height);
  ~TCustomImageList() override;

  // The size of every image (16 x 16 by default). Changing it removes all images. Raises
  // EInvalidOperation "Invalid image size" for sizes below 1.
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer width) { SetSize(width, height_); }
  Integer GetHeight() const { return height_; }
  void SetHeight(Integer height) { SetSize(width_, height); }
  void SetSize(Integer width, Integer height);
  Integer GetCount() const { return static_cast<Integer>(images_.size()); }
  // An image list always has its handle: it exists from construction on.
  bool HandleAllocated() const { return true; }

  // Colour behind transparent pixels in dsNormal; clNone (and clDefault) draws them
  // transparently.
  TColor GetBkColor() const { return bkColor_; }
  void SetBkColor(TColor c);
  // Colour blended in by dsFocus and dsSelected; clDefault is the highlight colour,
  // clNone blends nothing.
  TColor GetBlendColor() const { return blendColor_; }
  void SetBlendColor(TColor c);
  TDrawingStyle GetDrawingStyle() const { return drawingStyle_; }
  void SetDrawingStyle(TDrawingStyle s);
  TImageType GetImageType() const { return imageType_; }
  void SetImageType(TImageType t);
  // A list that is not masked draws every pixel.
  bool GetMasked() const { return masked_; }
  void SetMasked(bool value);
  Integer AllocBy = 4;  // Growth step of the classic list; kept for layouts.

  // Adds the images of image: one per Width pixels of its width (at least one), cut or
  // padded (transparent) to the list's size. mask (may be nullptr: opaque) is white where
  // the image is transparent. Returns the index of the first image added.
  Integer Add(TBitmap* image, TBitmap* mask);
  // As Add, transparent where image has maskColor (clDefault: its bottom-left pixel);
  // those pixels are stored black.
  Integer AddMasked(TBitmap* image, TColor maskColor);
  Integer AddIcon(TIcon* icon);
  // Copies image index of list / every image of list to the end of this one.
  Integer AddImage(TCustomImageList* list, Integer index);
  void AddImages(TCustomImageList* list);
  void Insert(Integer index, TBitmap* image, TBitmap* mask);
  void InsertMasked(Integer index, TBitmap* image, TColor maskColor);
  // Replaces image index with the first image of image. Indexes outside the list raise
  // EInvalidOperation "Invalid ImageList Index".
  void Replace(Integer index, TBitmap* image, TBitmap* mask);
  void ReplaceMasked(Integer index, TBitmap* image, TColor maskColor);
  // Removes image index (-1: all). Other indexes outside the list raise.
  void Delete(Integer index);
  void Move(Integer curIndex, Integer newIndex);
  void Clear();

  // Draws image index with its top-left at (x, y), in DrawingStyle and ImageType (or the
  // ones given). A disabled image is embossed: its shape (opaque pixels that are not
  // white) in the highlight colour one pixel down and right, then in the shadow colour.
  // Indexes outside the list draw nothing.
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled = true);
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, TDrawingStyle style, TImageType type,
            bool enabled = true);
  // Sizes image to the list's size and draws image index onto it; false when index is
  // outside the list.
  bool GetBitmap(Integer index, TBitmap* image);
  // The image and its mask as an icon.
  void GetIcon(Integer index, TIcon* icon);

  // Changes are reported once at the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  void RegisterChanges(TChangeLink* link);
  void UnRegisterChanges(TChangeLink* link);

  void Assign(TPersistent* source) override;

  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  virtual void DoDraw(Integer index, TCanvas* canvas, Integer x, Integer y, TDrawingStyle style, TImageType type,
                      bool enabled);

 private:
  struct Image {
    std::vector<std::uint32_t> Pixels;  // Width x Height, 0xAARRGGBB, row-major.
    std::vector<std::uint8_t> Clear;    // 1 where transparent.
  };
  // The images of image/mask (or image/maskColor when mask is nullptr and useColor).
  std::vector<Image> Cut(TBitmap* image, TBitmap* mask, bool useColor, TColor maskColor, bool all) const;
  void CheckIndex(Integer index) const;

  Integer width_ = 16;
  Integer height_ = 16;
  std::vector<Image> images_;
  TColor bkColor_ = clNone;
  TColor blendColor_ = clNone;
  TDrawingStyle drawingStyle_ = dsNormal;
  TImageType imageType_ = itImage;
  bool masked_ = true;
  Integer updateCount_ = 0;   // Nesting of BeginUpdate.
  bool changed_ = false;      // A change happened during an update.
  std::vector<TChangeLink*> links_;  // Registered listeners (not owned).
};

class TImageList : public TCustomImageList {
 public:
  using TCustomImageList::TCustomImageList;
};

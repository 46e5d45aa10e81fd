// TEditImageEh: the picture an edit shows at its left edge: which image of which list,
// whether the area is shown, how wide it is and whether the edit's automatic height grows
// to the image. Changes other than the index reach the edit as MSG_EDIT_IMAGE_CHANGED, on
// which it lays itself out again.
#pragma once

#include "platform/classes/persistent.h"
#include "platform/ui/base/messages.h"

class TCustomImageList;
class TWinControl;

// Sent to the edit (wParam: the TEditImageEh) when the image area must be laid out again.
inline constexpr UINT MSG_EDIT_IMAGE_CHANGED = WM_USER + 101;

class TEditImageEh : public TPersistent {
 public:
  // editControl is not owned and outlives the image settings.
  explicit TEditImageEh(TWinControl* editControl) : editControl_(editControl) {}

  // From another TEditImageEh: Images, ImageIndex, Visible and Width, through the setters.
  void Assign(TPersistent* source) override;

  // Below 0 nothing is drawn. A change repaints the edit.
  Integer GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  // Not owned; the edit hears of its destruction through its free notification.
  TCustomImageList* GetImages() const { return images_; }
  void SetImages(TCustomImageList* value);
  // The edit's automatic height grows to an image taller than the font.
  bool GetUseImageHeight() const { return useImageHeight_; }
  void SetUseImageHeight(bool value);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);
  // The image area's width less 4; 0 or less: the image list's width.
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer value);

 private:
  void Changed();

  TWinControl* editControl_;           // the edit showing the image; not owned
  Integer imageIndex_ = -1;
  TCustomImageList* images_ = nullptr;  // not owned
  bool useImageHeight_ = true;
  bool visible_ = false;
  Integer width_ = 0;
};

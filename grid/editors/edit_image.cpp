#include "grid/editors/edit_image.h"

#include "platform/ui/controls/controls.h"
#include "platform/ui/graphics/imagelist.h"

void TEditImageEh::Assign(TPersistent* source) {
  auto* image = dynamic_cast<TEditImageEh*>(source);
  if (image == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  SetImages(image->GetImages());
  SetImageIndex(image->GetImageIndex());
  SetVisible(image->GetVisible());
  SetWidth(image->GetWidth());
}

void TEditImageEh::Changed() {
  if (editControl_ != nullptr) editControl_->Perform(MSG_EDIT_IMAGE_CHANGED, reinterpret_cast<WPARAM>(this), 0);
}

void TEditImageEh::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  if (editControl_ != nullptr) editControl_->Invalidate();
}

void TEditImageEh::SetImages(TCustomImageList* value) {
  if (value == images_) return;
  images_ = value;
  if (images_ != nullptr && editControl_ != nullptr) images_->FreeNotification(editControl_);
  Changed();
}

void TEditImageEh::SetUseImageHeight(bool value) {
  if (value == useImageHeight_) return;
  useImageHeight_ = value;
  Changed();
}

void TEditImageEh::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Changed();
}

void TEditImageEh::SetWidth(Integer value) {
  if (value == width_) return;
  width_ = value;
  Changed();
}

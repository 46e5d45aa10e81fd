// The drop-down windows' parts: TSizeGripEh, the triangle in a corner with which the user
// resizes a drop-down, and TPopupListboxEh, the drop-down list of the combo boxes: a
// non-activating top-level list with incremental search (characters typed within 2000 ms
// of each other extend the search text), hot tracking and a size grip.
#pragma once

#include <functional>

#include "platform/ui/controls/list_controls.h"

class TCustomImageList;

class TSizeGripEh : public TCustomControl {
 public:
  explicit TSizeGripEh(TComponent* owner);

  // 0 top left, 1 top right, 2 bottom right, 3 bottom left.
  Byte GetCorner() const { return corner_; }
  void SetCorner(Byte value);
  // A triangular grip is cut to its triangle: outside it the drop-down shows and takes the
  // mouse.
  bool GetTriangleShape() const { return triangleShape_; }
  void SetTriangleShape(bool value);
  // Cuts the window to the triangle of its corner (or gives it its whole square), then puts
  // it into its corner with the corner's cursor. Nothing without a window.
  void RebuildRegion();
  // Puts the grip into its corner of the parent's client area.
  void MoveToCorner();
  // Moves the grip to the corner of that side (0 left, 1 right, 2 top, 3 bottom) nearest
  // to it; a corner already on the side stays.
  void MoveToSide(Integer side);
  static Byte CornerOnSide(Byte corner, Integer side);
  // Shows or hides the grip's window directly: a drop-down is a window without a parent
  // control, so the control's own visibility never reaches the screen.
  void SetGripVisible(bool value);
  bool GripVisible();
  TNotifyEvent OnGripResize;

 protected:
  void CreateWnd() override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void Dispatch(TMessage& message) override;

 private:
  Byte corner_ = 2;
  bool triangleShape_ = true;
  bool internalMove_ = false;
  TPoint downAt_{};           // screen point of the press
  TPoint lastAt_{};           // last screen point handled
  Integer startClientWidth_ = 0, startClientHeight_ = 0, startWidth_ = 0, startHeight_ = 0;
};

using TGetItemImageIndexEventEh = std::function<void(TObject* owner, Integer index, Integer& imageIndex)>;

inline constexpr Cardinal kIncrementalSearchPause = 2000;

class TPopupListboxEh : public TCustomListBox {
 public:
  explicit TPopupListboxEh(TComponent* owner);

  // Height for n rows (at least one) and the frame.
  void SetRowCount(Integer n);
  Integer GetVisibleRows() const { return visibleRows_; }
  // The frame's height: the window's border, or the raised frame of BorderWidth.
  Integer BorderHeight();
  // 2 with the three-dimensional look (a raised frame like the calendar's), else 0 (a
  // plain border).
  Integer BorderWidth() const { return GetCtl3D() ? 2 : 0; }
  AnsiString GetIncrementalText() const { return incrementalText_; }
  TSizeGripEh* Grip() const { return grip_; }
  // With images each item has a picture column (image width + 4) at its start; the
  // picture is the item's index unless OnGetItemImageIndex says otherwise.
  TCustomImageList* GetImages() const { return images_; }
  void SetImages(TCustomImageList* value);
  TGetItemImageIndexEventEh OnGetItemImageIndex;
  // An outside list of texts (not owned) shown without copying: the list becomes virtual
  // (Count items, each drawn from DisplayItems); nullptr makes it keep its own Items again.
  TStrings* GetDisplayItems() const { return displayItems_; }
  void SetDisplayItems(TStrings* value);
  // Keeps whole rows: the height becomes the frame plus VisibleRows rows.
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void KeyPress(char& key) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  // One row a turn, unless the control's own wheel handling took it.
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  void Dispatch(TMessage& message) override;
  void DrawItem(Integer index, TRect rect, TOwnerDrawState state) override;
  void Notification(TComponent* component, TOperation operation) override;
  // The text of item index: from DisplayItems in virtual mode, else from Items.
  virtual AnsiString ItemText(Integer index);

 private:
  Integer RowHeight();
  // Selects the first item from the top whose text starts with prefix (case ignored).
  void SelectPrefix(const AnsiString& prefix);

  Integer visibleRows_ = 1;
  AnsiString incrementalText_;
  Cardinal lastSearchTick_ = 0;
  TPoint lastMouse_{-1, -1};
  TSizeGripEh* grip_ = nullptr;  // owned as a component
  TCustomImageList* images_ = nullptr;  // not owned
  TStrings* displayItems_ = nullptr;    // not owned
};

// TPopupDataGridEh: the lookup grid as a list that drops down under a grid cell or an edit.
// It is a top-level pop-up that never takes the focus or activation (the editor that opened
// it keeps typing), its selection follows the hovering mouse, a click on a row or on the
// special row closes it accepting, a release outside closes it without, and a size grip in
// a corner resizes it (never below a scroll bar's width and arrow height).
#pragma once

#include <functional>

#include "grid/grid/db_lookup_grids_eh.h"

class TSizeGripEh;

class TPopupDataGridEh : public TDBLookupGridEh {
 public:
  explicit TPopupDataGridEh(TComponent* owner);
  ~TPopupDataGridEh() override;

  // Never: the focus stays with the control the list dropped down from.
  bool CanFocus() override { return false; }
  TSizeGripEh* SizeGrip() const { return sizeGrip_; }
  // Set by every size change of the window; the owner clears it when it opens the list.
  bool UserResized = false;
  // A release ended a press made inside: over a row or the special row (accept), or
  // outside the window (no accept).
  std::function<void(TObject* sender, bool accept)> OnCloseUp;
  // The key changed through the user's keys or mouse.
  TNotifyEvent OnUserChange;
  // The special row changed (its texts, or their order when columns moved).
  TNotifyEvent OnSpecRowChanged;

  void KeyValueChanged() override;

 protected:
  void SpecRowChanged(TObject* sender) override;
  void CreateParams(TCreateParams& params) override;
  // The raised outer edge around the whole window (3D look).
  void PaintFlatBorder() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Dispatch(TMessage& m) override;

 private:
  TSizeGripEh* sizeGrip_ = nullptr;  // a child control; freed with the grid
  bool inUserInput_ = false;         // a key or mouse message is being handled
  bool pressedInside_ = false;       // the pending release belongs to a press made here
};

// The data grid's scroll-bar settings: when its own window bar of one kind shows, whether
// dragging the thumb scrolls at once, whether scrolling steps by pixels or whole cells, and
// an optional external TScrollBar that takes the place of the window's bar. An attached
// external bar keeps working as a control; its scroll notifications are forwarded to the
// grid as the grid's own WM_HSCROLL / WM_VSCROLL.
#pragma once

#include <functional>

#include "platform/classes/persistent.h"
#include "platform/ui/controls/scroll_bar.h"

class TCustomDBGridEh;

enum TScrollBarVisibleModeEh : Byte { sbAlwaysShowEh, sbNeverShowEh, sbAutoShowEh };

class TDBGridEhScrollBar : public TPersistent {
 public:
  TDBGridEhScrollBar(TCustomDBGridEh* grid, TScrollBarKind kind);
  // Detaches the external bar first, giving it back its own window procedure.
  ~TDBGridEhScrollBar() override;

  // Copies Visible, Tracking and ExtScrollBar from another scroll-bar object.
  void Assign(TPersistent* source) override;

  TScrollBar* GetExtScrollBar() const { return extScrollBar_; }
  // Attaching hooks the control's window procedure (not while the grid is designed).
  // Raises "Possible <Name> already attached to the other control." when the control's
  // procedure was already replaced by someone else; the old attachment then stays.
  void SetExtScrollBar(TScrollBar* value);
  bool GetTracking() const { return tracking_; }
  void SetTracking(bool value) { tracking_ = value; }
  // True unless the mode is sbNeverShowEh; writing picks sbAutoShowEh or sbNeverShowEh and
  // shows or hides the external bar.
  bool GetVisible() const { return visibleMode_ != sbNeverShowEh; }
  void SetVisible(bool value);
  TScrollBarVisibleModeEh GetVisibleMode() const { return visibleMode_; }
  void SetVisibleMode(TScrollBarVisibleModeEh value);
  bool GetSmoothStep() const { return smoothStep_; }
  void SetSmoothStep(bool value);
  TScrollBarKind Kind() const { return kind_; }

  // Whether the bar shows: the external control's visibility, or Visible and the grid's
  // window having the bar's style.
  bool IsShown() const;
  // Whether the current range needs a bar in this mode (auto: something to scroll).
  bool NeedsScrollBar() const;
  // The scroll information of the external bar (SB_CTL) or the grid's bar of this kind.
  bool QueryScrollInfo(SCROLLINFO& info) const;

  // The external bar was freed.
  void ExtScrollBarFreed();

 protected:
  virtual void SmoothStepChanged() {}
  TCustomDBGridEh* Grid() const { return grid_; }
  void StoreSmoothStep(bool value) { smoothStep_ = value; }

 private:
  bool Designing() const;
  void ShowExtScrollBar();

  TCustomDBGridEh* grid_;                        // the owning grid
  TScrollBar* extScrollBar_ = nullptr;           // not owned
  std::function<void(TMessage&)> savedProc_;     // the external bar's own window procedure
  TScrollBarKind kind_;
  bool tracking_ = true;
  TScrollBarVisibleModeEh visibleMode_ = sbAutoShowEh;
  bool smoothStep_ = false;
};

class THorzDBGridEhScrollBar : public TDBGridEhScrollBar {
 public:
  explicit THorzDBGridEhScrollBar(TCustomDBGridEh* grid);

 protected:
  // The pixel extent of the scrollable columns and the bars follow.
  void SmoothStepChanged() override;
};

class TVertDBGridEhScrollBar : public TDBGridEhScrollBar {
 public:
  explicit TVertDBGridEhScrollBar(TCustomDBGridEh* grid);

 protected:
  // The pixel extent of the rows and the bars follow; the grid relays out.
  void SmoothStepChanged() override;
};

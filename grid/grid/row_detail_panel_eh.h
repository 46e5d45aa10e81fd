// The row detail panel: TRowDetailPanelEh holds its settings (published as the grid's
// RowDetailPanel) and TRowDetailPanelControlEh is the container under the current row that
// shows a record's details (streamed as the grid's child "RowDetailData").
#pragma once

#include "platform/classes/persistent.h"
#include "platform/ui/controls/controls.h"

class TCustomDBGridEh;

class TRowDetailPanelControlEh : public TCustomControl {
 public:
  // Accepts child controls; 185 x 41 until placed.
  explicit TRowDetailPanelControlEh(TComponent* owner);
};

class TRowDetailPanelEh : public TPersistent {
 public:
  explicit TRowDetailPanelEh(TCustomDBGridEh* grid);

  bool GetActive() const { return active_; }
  void SetActive(bool value);
  // Whether the panel is open for the current record (never while inactive).
  bool GetShown() const { return shown_; }
  // 0: as wide as the visible data area.
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer value) { width_ = value; }
  Integer GetHeight() const { return height_; }
  void SetHeight(Integer value) { height_ = value; }
  // Copies Active only.
  void Assign(TPersistent* source) override;

 private:
  TCustomDBGridEh* grid_;  // not owned
  bool active_ = false;
  bool shown_ = false;
  Integer width_ = 0;
  Integer height_ = 120;
};

// The row detail panel: TRowDetailPanelEh holds its settings (published as the grid's
// RowDetailPanel) and TRowDetailPanelControlEh is the container under the current row that
// shows a record's details (streamed as the grid's child "RowDetailData").
#pragma once

#include "platform/classes/persistent.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/static_controls.h"

class TCustomDBGridEh;

enum TBevelEdgeEh : Byte { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };
using TBevelEdgesEh = Byte;
enum TBevelKindEh : Byte { bkNone, bkTile, bkSoft, bkFlat };

class TRowDetailPanelControlEh : public TCustomControl {
 public:
  // Accepts child controls; 185 x 41 until placed.
  explicit TRowDetailPanelControlEh(TComponent* owner);

  // bsSingle adds a thin border; a change recreates the window.
  TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  // The bevel the grid copies from its panel settings. With a kind other than bkNone it is
  // drawn in the non-client area on the chosen edges, BevelWidth pixels for each of the
  // inner and outer cuts that is not bvNone; a change re-frames the window.
  TBevelEdgesEh GetBevelEdges() const { return bevelEdges_; }
  TBevelCut GetBevelInner() const { return bevelInner_; }
  TBevelCut GetBevelOuter() const { return bevelOuter_; }
  TBevelKindEh GetBevelKind() const { return bevelKind_; }
  TBevelWidth GetBevelWidth() const { return bevelWidth_; }
  void SetBevel(TBevelEdgesEh edges, TBevelCut inner, TBevelCut outer, TBevelKindEh kind, TBevelWidth width);
  // The bevel's width on each framed edge (0 without a bevel).
  Integer BevelEdgeSize() const;

 protected:
  void CreateParams(TCreateParams& params) override;
  // Ctrl+Up that no child took gives the focus back to the grid; the scroll bars scroll the
  // child controls.
  void Dispatch(TMessage& m) override;
  // Every change of a child's place or of the panel's size sets the scroll ranges anew.
  void AlignControls(TControl* control, TRect& rect) override;

 private:
  void PaintBevel();
  // The panel scrolls like a scroll box: a bar shows while the child controls reach beyond
  // the client area in its direction, and scrolling moves the children.
  void UpdateScrollRanges();
  Integer ScrollRange(int bar) const;
  void ScrollTo(int bar, Integer pos);
  void ScrollMessage(int bar, WORD code);

  TFormBorderStyle borderStyle_ = bsSingle;
  TBevelEdgesEh bevelEdges_ = beLeft | beTop | beRight | beBottom;
  TBevelCut bevelInner_ = bvRaised;
  TBevelCut bevelOuter_ = bvLowered;
  TBevelKindEh bevelKind_ = bkNone;
  TBevelWidth bevelWidth_ = 1;
  TPoint scrollPos_{0, 0};  // how far the children are scrolled, in pixels
  bool scrolling_ = false;  // children are being moved by a scroll
  bool updatingRanges_ = false;
};

class TRowDetailPanelEh : public TPersistent {
 public:
  explicit TRowDetailPanelEh(TCustomDBGridEh* grid);

  bool GetActive() const { return active_; }
  void SetActive(bool value);
  // Whether the panel is open for the current record (never while inactive).
  bool GetShown() const { return shown_; }
  // Opens or closes the panel under the current record; the grid's show and hide
  // handlers may refuse (not while the grid is being destroyed).
  void SetShown(bool value);
  // 0: as wide as the visible data area.
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer value);
  Integer GetHeight() const { return height_; }
  void SetHeight(Integer value);
  // Stored only: the control to focus inside the panel.
  TWinControl* ActiveControl = nullptr;
  TBevelEdgesEh GetBevelEdges() const { return bevelEdges_; }
  void SetBevelEdges(TBevelEdgesEh value) { Replace(bevelEdges_, value); }
  TBevelCut GetBevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value) { Replace(bevelInner_, value); }
  TBevelCut GetBevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value) { Replace(bevelOuter_, value); }
  TBevelKindEh GetBevelKind() const { return bevelKind_; }
  void SetBevelKind(TBevelKindEh value) { Replace(bevelKind_, value); }
  TBevelWidth GetBevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(TBevelWidth value) { Replace(bevelWidth_, value); }
  TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value) { Replace(borderStyle_, value); }
  // The grid's Color while ParentColor is on; setting a colour turns ParentColor off.
  TColor GetColor() const;
  void SetColor(TColor value);
  bool GetParentColor() const { return parentColor_; }
  void SetParentColor(bool value) { Replace(parentColor_, value); }
  bool IsColorStored() const { return !parentColor_; }
  // Copies Active only.
  void Assign(TPersistent* source) override;

 private:
  template <typename T>
  void Replace(T& field, T value) {
    if (field == value) return;
    field = value;
    Changed();
  }
  void Changed();

  TCustomDBGridEh* grid_;  // not owned
  bool active_ = false;
  bool shown_ = false;
  Integer width_ = 0;
  Integer height_ = 120;
  TBevelEdgesEh bevelEdges_ = beLeft | beTop | beRight | beBottom;
  TBevelCut bevelInner_ = bvRaised;
  TBevelCut bevelOuter_ = bvLowered;
  TBevelKindEh bevelKind_ = bkNone;
  TBevelWidth bevelWidth_ = 1;
  TFormBorderStyle borderStyle_ = bsSingle;
  TColor color_;
  bool parentColor_ = false;
};

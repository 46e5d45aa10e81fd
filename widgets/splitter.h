// A panel holding two panes separated by a bar the user drags. The bar's position is a pixel
// offset that a percentage can drive, clamped by margins, kept for one fixed pane on
// resizing, and reset by a hot spot that collapses a pane with one click. Layouts store the
// panes' controls as children of the splitter with two name lists saying which pane holds
// each; the splitter moves them into their panes once loaded.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "widgets/panel.h"

namespace widgets {

class TRzSplitter;

enum TFixedPane { fpUpperLeft, fpLowerRight };
enum TSelectedPane { spUpperLeft, spLowerRight };
enum TSplitterStyle { ssStandard, ssGroove, ssBump, ssGroupBar };
enum THotSpotDirection { hsdMin, hsdMax, hsdBoth };

using TPositionChangingEvent = std::function<void(TObject* sender, Integer newPos, bool& allowChange)>;

class TRzSplitterPane : public TRzCustomPanel {
 public:
  explicit TRzSplitterPane(TComponent* owner);

  TRzSplitter* Splitter() const { return splitter_; }

  // A pane read from a layout beneath a splitter belongs to that splitter, as one the
  // splitter made itself does; the reader already makes the pane's children the form's.
  void SetParentComponent(TComponent* value) override;

 protected:
  // Showing or hiding a pane lays the splitter out again.
  void CMVisibleChanged(TMessage& m) override;
  // Focus entering or leaving the pane repaints it: the captions of docked clients take the
  // active colours while one of them has the focus.
  void CMEnter(TMessage& m) override;
  void CMExit(TMessage& m) override;
  void Dispatch(TMessage& m) override;
  // At design time a borderless pane is hatched so that it can be told apart from the
  // splitter around it; the first pane is also outlined.
  void Paint() override;

 private:
  TRzSplitter* splitter_ = nullptr;  // the splitter that owns the pane
};

// The published view of one pane's settings (the splitter's UpperLeft and LowerRight).
class TRzPaneData : public TPersistent {
 public:
  explicit TRzPaneData(TRzSplitterPane* pane) : pane_(pane) {}

  TColor GetBorderColor() const { return pane_->GetBorderColor(); }
  void SetBorderColor(TColor v) { pane_->SetBorderColor(v); }
  TFrameStyleEx GetBorderInner() const { return pane_->GetBorderInner(); }
  void SetBorderInner(TFrameStyleEx v) { pane_->SetBorderInner(v); }
  TFrameStyleEx GetBorderOuter() const { return pane_->GetBorderOuter(); }
  void SetBorderOuter(TFrameStyleEx v) { pane_->SetBorderOuter(v); }
  Integer GetBorderWidth() const { return pane_->GetBorderWidth(); }
  void SetBorderWidth(Integer v) { pane_->SetBorderWidth(v); }
  TColor GetColor() const { return pane_->GetColor(); }
  void SetColor(TColor v) { pane_->SetColor(v); }
  TColor GetFlatColor() const { return pane_->GetFlatColor(); }
  void SetFlatColor(TColor v) { pane_->SetFlatColor(v); }
  Integer GetFlatColorAdjustment() const { return pane_->GetFlatColorAdjustment(); }
  void SetFlatColorAdjustment(Integer v) { pane_->SetFlatColorAdjustment(v); }
  bool GetShowDockClientCaptions() const { return pane_->GetShowDockClientCaptions(); }
  void SetShowDockClientCaptions(bool v) { pane_->SetShowDockClientCaptions(v); }
  bool GetVisible() const { return pane_->GetVisible(); }
  void SetVisible(bool v) { pane_->SetVisible(v); }
  // The pane takes in controls dragged onto it with DragKind dkDock.
  bool GetDockSite() const { return pane_->GetDockSite(); }
  void SetDockSite(bool v) { pane_->SetDockSite(v); }
  TRzSplitterPane* Pane() const { return pane_; }
  // Another pane data's settings, each through this pane's setter; anything else is the
  // platform's (which refuses it). Left to the platform alone, a pane data would refuse
  // another pane data as well, and every write of UpperLeft or LowerRight would raise.
  void Assign(TPersistent* source) override;

 private:
  TRzSplitterPane* pane_;  // not owned
};

class TRzSplitter : public TRzCustomPanel {
 public:
  explicit TRzSplitter(TComponent* owner);
  ~TRzSplitter() override;

  TRzSplitterPane* Pane(int index) const { return index == 1 ? pane1_ : pane2_; }
  // The pane SelectedPane names: the lower or right one for spLowerRight, else the upper or left.
  virtual TRzSplitterPane* GetSelectedPaneControl() const { return selectedPane_ == spLowerRight ? pane2_ : pane1_; }
  // Index 1 the upper or left pane's data (UpperLeft), 2 the lower or right one's (LowerRight).
  virtual TRzPaneData* GetPaneData(int index) const { return index == 1 ? data1_.get() : data2_.get(); }
  // Copies value's settings into that pane.
  virtual void SetPaneData(int index, TRzPaneData* value) { GetPaneData(index)->Assign(value); }
  TRzPaneData* GetUpperLeft() const { return GetPaneData(1); }
  TRzPaneData* GetLowerRight() const { return GetPaneData(2); }

  TOrientation GetOrientation() const { return orientation_; }
  virtual void SetOrientation(TOrientation v);
  Integer GetPosition() const { return position_; }
  // The only way Position changes: clamped, offered to OnChanging, then laid out.
  virtual void SetPosition(Integer v);
  Integer GetPercent() const { return percent_; }
  virtual void SetPercent(Integer v);
  bool GetUsePercent() const { return usePercent_; }
  virtual void SetUsePercent(bool v);
  Integer GetPercentMin() const { return percentMin_; }
  virtual void SetPercentMin(Integer v);
  Integer GetPercentMax() const { return percentMax_; }
  virtual void SetPercentMax(Integer v);
  Integer GetMarginMin() const { return marginMin_; }
  virtual void SetMarginMin(Integer v);
  Integer GetMarginMax() const { return marginMax_; }
  virtual void SetMarginMax(Integer v);
  TFixedPane GetFixedPane() const { return fixedPane_; }
  virtual void SetFixedPane(TFixedPane v);
  bool GetRealTimeDrag() const { return realTimeDrag_; }
  void SetRealTimeDrag(bool v) { realTimeDrag_ = v; }
  bool GetLockBar() const { return lockBar_; }
  void SetLockBar(bool v) { lockBar_ = v; }
  TSplitterStyle GetSplitterStyle() const { return splitterStyle_; }
  virtual void SetSplitterStyle(TSplitterStyle v);
  Word GetSplitterWidth() const { return splitterWidth_; }
  virtual void SetSplitterWidth(Word v);
  TSelectedPane GetSelectedPane() const { return selectedPane_; }
  // At design time the chosen pane comes first among the splitter's controls (and so is
  // outlined); at run time the choice is only kept.
  virtual void SetSelectedPane(TSelectedPane v);
  bool GetHotSpotVisible() const { return hotSpotVisible_; }
  virtual void SetHotSpotVisible(bool v);
  TColor GetHotSpotColor() const { return hotSpotColor_; }
  void SetHotSpotColor(TColor v) { Update(hotSpotColor_, v); }
  TColor GetHotSpotDotColor() const { return hotSpotDotColor_; }
  void SetHotSpotDotColor(TColor v) { Update(hotSpotDotColor_, v); }
  TColor GetHotSpotFrameColor() const { return hotSpotFrameColor_; }
  void SetHotSpotFrameColor(TColor v) { Update(hotSpotFrameColor_, v); }
  TColor GetHotSpotHighlight() const { return hotSpotHighlight_; }
  virtual void SetHotSpotHighlight(TColor v) { Update(hotSpotHighlight_, v); }
  THotSpotDirection GetHotSpotDirection() const { return hotSpotDirection_; }
  virtual void SetHotSpotDirection(THotSpotDirection v) { Update(hotSpotDirection_, v); }
  bool GetHotSpotIgnoreMargins() const { return hotSpotIgnoreMargins_; }
  void SetHotSpotIgnoreMargins(bool v) { hotSpotIgnoreMargins_ = v; }
  Integer GetHotSpotSizePercent() const { return hotSpotSizePercent_; }
  virtual void SetHotSpotSizePercent(Integer v);
  Integer GetGradientColorAdjustment() const { return gradientColorAdjustment_; }
  virtual void SetGradientColorAdjustment(Integer v) { Update(gradientColorAdjustment_, v); }
  TRzGroupBarGradientPath GetGradientPath() const { return gradientPath_; }
  virtual void SetGradientPath(TRzGroupBarGradientPath v) { Update(gradientPath_, v); }
  // Both reach the panes too, which would otherwise keep their own opaque face over the
  // splitter's client area.
  virtual void SetParentColor(bool v);
  void SetTransparent(bool v) override;
  void SetBorderInner(TFrameStyleEx v) override;
  void SetBorderOuter(TFrameStyleEx v) override;
  void SetBorderSides(TSides v) override;
  // The panel's border width, then the panes laid out inside the new client area.
  void SetBorderWidth(TBorderWidth v);
  bool GetHotSpotClosed() const { return hotSpotClosed_; }

  const TRect& BarBounds() const { return barBounds_; }
  const TRect& HotSpotBounds() const { return hotSpotBounds_; }
  bool InDrag() const { return inDrag_; }
  // The size along the orientation axis (the whole control, not its client area).
  Integer Size() const { return orientation_ == orVertical ? GetHeight() : GetWidth(); }

  virtual void UpdatePanes();
  virtual void ConstrainPosition(Integer& pos);
  virtual Integer GetBorderAdjust();
  virtual void ResetHotSpot() { hotSpotClosed_ = hotSpotClosedToMin_ = hotSpotClosedToMax_ = false; }
  // A click on the hot spot at the client point p.
  void HotSpotClick(POINT p);
  TRect GetClientRect() override;
  void Loaded() override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

  TNotifyEvent OnChange;
  TPositionChangingEvent OnChanging;
  TNotifyEvent OnHotSpotClick;
  // The panes' docking events, with the splitter as sender: UL for the upper or left
  // pane, LR for the lower or right one.
  TGetSiteInfoEvent OnULGetSiteInfo;
  TDockOverEvent OnULDockOver;
  TDockDropEvent OnULDockDrop;
  TUnDockEvent OnULUnDock;
  TGetSiteInfoEvent OnLRGetSiteInfo;
  TDockOverEvent OnLRDockOver;
  TDockDropEvent OnLRDockDrop;
  TUnDockEvent OnLRUnDock;

 protected:
  void Paint() override;
  // The splitter paints around its panes, never over them.
  void CreateParams(TCreateParams& params) override;
  // WM_SHOWWINDOW repaints both panes; CM_DESIGNHITTEST gives the bar's mouse to the
  // splitter at design time.
  void Dispatch(TMessage& m) override;
  // DoubleBuffered: the window is erased and painted into an off-screen bitmap, then copied
  // in one step.
  void WMPaint(TMessage& m) override;
  virtual void DrawBar();
  virtual void DrawHotSpot(bool highlighted, POINT cursor);
  virtual void DrawDragBar(Integer pos);
  virtual void UpdateHotSpotBounds();
  virtual void UpdateKeptPaneSize();
  virtual void RecordChosenSize(Integer pos);
  virtual void MovePosition(Integer pos);
  // OnChanging's answer (true: the new position is taken).
  virtual bool DoChanging(Integer newPos);
  virtual void DoChange();
  virtual void DoHotSpotClick();
  void AlignControls(TControl* control, TRect& rect) override;
  void ShowControl(TControl* control) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void Resize() override;
  void WMSetCursor(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void DefineProperties(TFiler& filer) override;
  // Highlights the hot spot while the cursor is over it and plainly draws it once it left.
  virtual void UpdateHotSpotHover();

 private:
  Integer AxisOf(Integer x, Integer y) const { return orientation_ == orVertical ? y : x; }
  POINT CursorInClient();
  // rnd(percent / 100 * span) computed without overflow.
  static Integer PercentOf(Integer percent, Integer span);
  void BeginDragBar();
  void EndDragBar();
  // UpdatePanes' layout; with bothShown, the split as though both panes were visible (the
  // split a layout's controls were placed in).
  void LayOutPanes(bool bothShown);
  void MoveNamedControls(TRzSplitterPane* pane, const std::vector<AnsiString>& names,
                         const std::unordered_map<TWinControl*, Integer>& streamed);
  // Binds the pane's docking events to the splitter's events of that pane.
  void ForwardDockEvents(TRzSplitterPane* pane, TGetSiteInfoEvent TRzSplitter::*siteInfo,
                         TDockOverEvent TRzSplitter::*dockOver, TDockDropEvent TRzSplitter::*dockDrop,
                         TUnDockEvent TRzSplitter::*unDock);

  TOrientation orientation_ = orHorizontal;
  TRzSplitterPane* pane1_ = nullptr;  // owned through the component tree
  TRzSplitterPane* pane2_ = nullptr;  // owned through the component tree
  std::unique_ptr<TRzPaneData> data1_;
  std::unique_ptr<TRzPaneData> data2_;
  std::vector<AnsiString> names1_;  // pane 1's controls as read from a layout
  std::vector<AnsiString> names2_;  // pane 2's controls as read from a layout
  TSelectedPane selectedPane_ = spUpperLeft;
  Integer position_ = 100;
  Integer marginMin_ = 0;
  Integer marginMax_ = 0;
  bool usePercent_ = false;
  Integer percent_ = 50;
  Integer percentMin_ = 0;
  Integer percentMax_ = 100;
  TFixedPane fixedPane_ = fpUpperLeft;
  Integer keptPaneSize_ = 0;
  Integer chosenSize_ = 0;
  bool inResize_ = false;
  Word splitterWidth_ = 4;
  TSplitterStyle splitterStyle_ = ssStandard;
  bool realTimeDrag_ = false;
  bool lockBar_ = false;
  TRect barBounds_{0, 0, 0, 0};
  Integer dragStartPos_ = 0;
  Integer dragPos_ = 0;
  Integer gripOffset_ = 0;
  bool inDrag_ = false;
  HDC dragDC_ = nullptr;          // the DC the inverted bar is drawn on while dragging
  HWND dragWindow_ = nullptr;     // the window dragDC_ belongs to
  HBRUSH dragBrush_ = nullptr;    // the checker brush of the inverted bar
  HGDIOBJ previousBrush_ = nullptr;
  bool hotSpotVisible_ = false;
  TColor hotSpotHighlight_ = clWindow;
  TColor hotSpotColor_ = clBtnFace;
  TColor hotSpotDotColor_ = clHighlight;
  TColor hotSpotFrameColor_ = clBtnShadow;
  TRect hotSpotBounds_{0, 0, 0, 0};
  THotSpotDirection hotSpotDirection_ = hsdMin;
  bool hotSpotClosed_ = false;
  bool hotSpotClosedToMin_ = false;
  bool hotSpotClosedToMax_ = false;
  bool pressOnHotSpot_ = false;
  bool cursorOffHotSpot_ = true;     // the cursor was outside the hot spot at the last check
  bool hotSpotNeedsCursor_ = false;  // the next bar painting highlights by the cursor
  Integer hotSpotPosition_ = 100;
  bool hotSpotIgnoreMargins_ = true;
  Integer hotSpotSizePercent_ = 40;
  Integer gradientColorAdjustment_ = 30;
  TRzGroupBarGradientPath gradientPath_ = gpTopToBottom;
};

// point, in control's client coordinates, in those of ancestor (control's parent when
// none): the Left and Top of control and of every parent below ancestor added. Raises
// EInvalidOperation when control has no parent or ancestor is not one of its parents.
TPoint ClientPointToParent(TControl* control, TPoint point, TWinControl* ancestor = nullptr);

// The splitter's cursors: "RZSPLIT_HORZ" and "RZSPLIT_VERT" over a bar across either axis,
// "RZSPLIT_HORZHOTSPOT" and "RZSPLIT_VERTHOTSPOT" over its hot spot; nullptr for any other
// name. The same handle each time.
HCURSOR LoadSplitterCursor(const AnsiString& name);

}  // namespace widgets

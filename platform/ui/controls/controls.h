// The control classes: TControl (a rectangle in its parent with text, colour, font, hint,
// mouse events and a message handler), TWinControl (a control with a window of its own that
// holds other controls, aligns them, takes the keyboard focus and walks the tab order),
// TCustomControl (a windowed control that paints itself on a canvas) and TGraphicControl
// (a control without a window, painted and fed mouse messages by its parent).
//
// Messages reach a control through WindowProc: WndProc does the work every message needs
// (mouse capture, routing mouse messages to graphic children, focus bookkeeping) and calls
// Dispatch, the message map: one virtual handler per message the class knows (WMPaint,
// CMFontChanged, ...), DefaultHandler for the rest. A derived class overrides a handler
// and calls the base's for the inherited behaviour, or overrides Dispatch for messages
// without one. A windowed control's DefaultHandler is its window's previous procedure
// (DefWindowProc, or the procedure of the standard window class it subclasses).
//
// Everything here runs on the GUI thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/classes/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/window/ime.h"
#include "platform/ui/window/window.h"

class TControl;
class TFont;
class TBrush;
class TCanvas;
class TControlCanvas;
class TWinControl;
class TCustomForm;
class TPopupMenu;  // the menus; a control only keeps the pointer
class TBasicAction;
class TBasicActionLink;
class TControlActionLink;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TPoint = POINT;
using TRect = RECT;

// A message as handlers see it: the number, both parameters and the result to return.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Point and rectangle helpers.
inline TPoint Point(LONG x, LONG y) { return TPoint{x, y}; }
inline TRect Rect(LONG left, LONG top, LONG right, LONG bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(LONG left, LONG top, LONG width, LONG height) { return TRect{left, top, left + width, top + height}; }
inline bool PtInRect(const TRect& r, TPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// The point packed into a mouse message's lParam, and back.
inline TPoint PointFromLParam(LPARAM lp) { return TPoint{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }
inline LPARAM PointToLParam(TPoint p) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TAnchorKind : Byte { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = Byte;  // a set of TAnchorKind bits

// ControlStyle: what a control is and which standard behaviour it wants.
enum TControlStyleFlag : DWORD {
  csAcceptsControls = 1u << 0,    // other controls may be placed on it
  csCaptureMouse = 1u << 1,       // a press captures the mouse until the release
  csDesignInteractive = 1u << 2,
  csClickEvents = 1u << 3,        // press and release inside make a Click
  csFramed = 1u << 4,
  csSetCaption = 1u << 5,         // the name given at design time becomes the caption
  csOpaque = 1u << 6,             // it fills its whole rectangle; the parent skips it
  csDoubleClicks = 1u << 7,       // double clicks arrive as such (else as second presses)
  csFixedWidth = 1u << 8,
  csFixedHeight = 1u << 9,
  csNoDesignVisible = 1u << 10,
  csReplicatable = 1u << 11,      // it can paint itself into another canvas
  csNoStdEvents = 1u << 12,       // no OnMouseDown/Move/Up
  csDisplayDragImage = 1u << 13,
  csReflector = 1u << 14,
  csActionClient = 1u << 15,      // it has an action link
  csMenuEvents = 1u << 16,
};
using TControlStyle = DWORD;

// ControlState: transient states of a control.
enum TControlStateFlag : DWORD {
  csLButtonDown = 1u << 0,      // the left button went down on it and is still down
  csClicked = 1u << 1,          // a press that may become a Click
  csPalette = 1u << 2,
  csReadingState = 1u << 3,     // its layout is being read
  csAlignmentNeeded = 1u << 4,  // children must be aligned when alignment is enabled
  csFocusing = 1u << 5,         // the form is moving the focus to it
  csCreating = 1u << 6,         // its window is being created
  csPaintCopy = 1u << 7,
  csCustomPaint = 1u << 8,      // it paints itself (TCustomControl)
  csDestroyingHandle = 1u << 9, // its window is being destroyed
  csDocking = 1u << 10,
};
using TControlState = DWORD;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag : Word { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = Word;
// The shift state of mouse-message keys (MK_*), and of a key message's data (modifier keys
// as the last message found them, Alt from the context bit).
TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);

// Cursor identifiers: 0 is the control's default, negatives are the standard shapes.
using TCursor = SmallInt;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = crSizeAll;

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, Integer x, Integer y)>;
using TKeyEvent = std::function<void(TObject* sender, Word& key, TShiftState shift)>;
// A context menu is asked for: mousePos in the control's client coordinates, (-1, -1) when it
// came from the keyboard; a handler that sets handled answers it, and no popup menu shows.
using TContextPopupEvent = std::function<void(TObject* sender, TPoint mousePos, bool& handled)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, Integer wheelDelta, TPoint mousePos, bool& handled)>;

// Drag and drop of controls: a dmAutomatic control starts a drag when pressed; the target
// under the mouse is asked through OnDragOver and given OnDragDrop.
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// source is the control being dragged; x, y are in the sender's client coordinates.
using TDragOverEvent =
    std::function<void(TObject* sender, TObject* source, Integer x, Integer y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, Integer x, Integer y)>;
using TStartDragEvent = std::function<void(TObject* sender)>;
// target is the control dropped on, nullptr when the drag was cancelled or refused.
using TEndDragEvent = std::function<void(TObject* sender, TObject* target, Integer x, Integer y)>;

// Docking: a control whose DragKind is dkDock is dragged as a dock client; a windowed
// control whose DockSite is set takes it in (see dock.h).
enum TDragKind { dkDrag, dkDock };
class TDragDockObject;
class TDockTree;
// The handler may hand over a dock object of its own (it stays the handler's); left
// nullptr, the drag makes one.
using TStartDockEvent = std::function<void(TObject* sender, TDragDockObject*& dragObject)>;
// target is the dock site the control went to, nullptr when the dock was cancelled or refused.
using TEndDockEvent = std::function<void(TObject* sender, TObject* target, Integer x, Integer y)>;
// influenceRect (screen) is where the site takes the client, preset to the site's bounds;
// canDock is preset to true.
using TGetSiteInfoEvent = std::function<void(TObject* sender, TControl* dockClient, TRect& influenceRect,
                                             TPoint mousePos, bool& canDock)>;
using TDockOverEvent =
    std::function<void(TObject* sender, TDragDockObject* source, Integer x, Integer y, TDragState state, bool& accept)>;
using TDockDropEvent = std::function<void(TObject* sender, TDragDockObject* source, Integer x, Integer y)>;
// newTarget is the site the client goes to; allow false keeps it here.
using TUnDockEvent = std::function<void(TObject* sender, TControl* client, TWinControl* newTarget, bool& allow)>;

class THintWindow;

// A kind of hint window, as a value a hint can name: how to make one, and (for telling
// whether the window in use is already of this kind) its C++ class. An empty one means the
// application's kind. Copies name the same kind. Defined in hint_window.cpp.
class THintWindowClass {
 public:
  using TMaker = std::function<std::unique_ptr<THintWindow>()>;
  THintWindowClass() = default;
  THintWindowClass(std::nullptr_t) {}
  // A kind made by maker; its class is learned from the first window it makes.
  template <class F>
    requires std::is_invocable_v<F&> && (!std::is_same_v<std::decay_t<F>, THintWindowClass>)
  THintWindowClass(F maker) : THintWindowClass(nullptr, TMaker(std::move(maker))) {}
  // The kind of class T (which derives from THintWindow and is made with a null owner).
  template <class T>
  static THintWindowClass Of() {
    return THintWindowClass(&typeid(T), [] { return std::unique_ptr<THintWindow>(std::make_unique<T>(nullptr)); });
  }
  explicit operator bool() const { return kind_ != nullptr; }
  // A new window of this kind (a plain THintWindow for an empty kind, or when the maker
  // makes none).
  std::unique_ptr<THintWindow> Create() const;
  // True when window is exactly of this kind's class (never for a kind not yet known).
  bool IsClassOf(const THintWindow& window) const;

 private:
  struct TKind;
  THintWindowClass(const std::type_info* type, TMaker maker);
  std::shared_ptr<TKind> kind_;  // shared by copies; null: empty
};

// What CM_HINTSHOW carries in lParam: the hint about to be shown, which the control may
// change (text, position, the rectangle the mouse may move in without ending the hint).
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;             // screen position of the hint window
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;           // client coordinates of HintControl
  TPoint CursorPos;           // client coordinates of HintControl
  Integer ReshowTimeout = 0;  // ms; 0: no re-show while the mouse stays
  Integer HideTimeout = 0;    // ms; 0: the application's HintHidePause; < 0: until the mouse leaves
  AnsiString HintStr;
  void* HintData = nullptr;
  THintWindowClass HintWindowClass;  // the window to show in; the application's by default
};

// Size limits a control keeps to in SetBounds; 0 is no limit.
class TSizeConstraints : public TPersistent {
 public:
  Integer GetMinWidth() const { return minWidth_; }
  void SetMinWidth(Integer v);
  Integer GetMinHeight() const { return minHeight_; }
  void SetMinHeight(Integer v);
  Integer GetMaxWidth() const { return maxWidth_; }
  void SetMaxWidth(Integer v);
  Integer GetMaxHeight() const { return maxHeight_; }
  void SetMaxHeight(Integer v);
  void Assign(TPersistent* source) override;
  // Applies the limits to a proposed size.
  void Constrain(Integer& width, Integer& height) const;

  TNotifyEvent OnChange;

 private:
  void Changed();
  Integer minWidth_ = 0;
  Integer minHeight_ = 0;
  Integer maxWidth_ = 0;
  Integer maxHeight_ = 0;
};

// ---------------------------------------------------------------------------------------

class TControl : public TComponent {
 public:
  // A visible, enabled control of 0 x 0 at (0, 0) without a parent; ParentFont,
  // ParentColor, ParentShowHint and ParentBiDiMode set, style csCaptureMouse, csClickEvents, csSetCaption,
  // csDoubleClicks.
  explicit TControl(TComponent* owner);
  // Leaves the parent and drops the action link; a control that has the mouse captured
  // releases it.
  ~TControl() override;

  // ---- Tree ----
  TWinControl* GetParent() const { return parent_; }
  // Moves the control into parent's controls (nullptr: takes it out). Raises
  // EInvalidOperation "A control cannot have itself as its parent" for itself and
  // "Control '%s' can not have a child as parent" for one of its own children.
  virtual void SetParent(TWinControl* parent);
  bool HasParent() override { return true; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* value) override;

  // ---- Geometry (parent's client coordinates) ----
  Integer GetLeft() const { return left_; }
  void SetLeft(Integer v) { SetBounds(v, top_, width_, height_); }
  Integer GetTop() const { return top_; }
  void SetTop(Integer v) { SetBounds(left_, v, width_, height_); }
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer v) { SetBounds(left_, top_, v, height_); }
  Integer GetHeight() const { return height_; }
  void SetHeight(Integer v) { SetBounds(left_, top_, width_, v); }
  TRect GetBoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
  // Moves and sizes the control (kept within Constraints), invalidates the old and new
  // places, tells an aligning parent, and calls Resize when the size changed.
  virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);

  // The client area in client coordinates: (0, 0, Width, Height) for a control without a
  // window of its own.
  virtual TRect GetClientRect();
  Integer GetClientWidth() { return GetClientRect().right; }
  void SetClientWidth(Integer v) { SetClientSize(Point(v, GetClientHeight())); }
  Integer GetClientHeight() { return GetClientRect().bottom; }
  void SetClientHeight(Integer v) { SetClientSize(Point(GetClientWidth(), v)); }
  // Screen position of the client area's top-left corner.
  virtual TPoint GetClientOrigin();
  TPoint ClientToScreen(TPoint p) {
    const TPoint o = GetClientOrigin();
    return Point(p.x + o.x, p.y + o.y);
  }
  TPoint ScreenToClient(TPoint p) {
    const TPoint o = GetClientOrigin();
    return Point(p.x - o.x, p.y - o.y);
  }

  TAlign GetAlign() const { return align_; }
  void SetAlign(TAlign value);
  TAnchors GetAnchors() const { return anchors_; }
  void SetAnchors(TAnchors value);
  // AutoSize: the control's size follows its content (CanAutoSize) whenever its bounds
  // are set; setting it on fits the control at once.
  bool GetAutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool value);
  TSizeConstraints* GetConstraints() { return constraints_.get(); }
  void SetConstraints(TSizeConstraints* value) { constraints_->Assign(value); }

  // ---- State ----
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);
  void Show();
  void Hide() { SetVisible(false); }
  virtual bool GetEnabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  TControlStyle GetControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle value) { controlStyle_ = value; }
  TControlState GetControlState() const { return controlState_; }
  void SetControlState(TControlState value) { controlState_ = value; }

  // ---- Appearance ----
  // Text and Caption are one value (WM_GETTEXT/WM_SETTEXT on a windowed control).
  AnsiString GetText() { return GetTextBuf(); }
  Integer GetTextLen() { return static_cast<Integer>(Perform(WM_GETTEXTLENGTH, 0, 0)); }
  void SetText(const AnsiString& value);
  AnsiString GetCaption() { return GetText(); }
  void SetCaption(const AnsiString& value) { SetText(value); }
  TColor GetColor() const { return color_; }
  void SetColor(TColor value);
  TFont* GetFont() const { return font_.get(); }
  void SetFont(TFont* value);
  bool GetParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  bool GetParentColor() const { return parentColor_; }
  void SetParentColor(bool value);
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  bool GetParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool value);
  AnsiString GetHint() const { return hint_; }
  void SetHint(const AnsiString& value) { hint_ = value; }
  TCursor GetCursor() const { return cursor_; }
  void SetCursor(TCursor value);
  TPopupMenu* GetPopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* value);
  TBiDiMode GetBiDiMode() const { return biDiMode_; }
  // A change is announced with CM_BIDIMODECHANGED; a mode set here is the control's own
  // (ParentBiDiMode turns off).
  void SetBiDiMode(TBiDiMode value);
  // While set, the control reads in its parent's direction: it takes the parent's BiDiMode
  // when parented, after loading and whenever the parent's changes.
  bool GetParentBiDiMode() const { return parentBiDiMode_; }
  void SetParentBiDiMode(bool value);
  bool UseRightToLeftAlignment() const { return biDiMode_ == bdRightToLeft; }
  bool UseRightToLeftReading() const { return biDiMode_ != bdLeftToRight && biDiMode_ != bdRightToLeftNoAlign; }
  // DT_RTLREADING when the text reads right to left, else 0.
  UINT DrawTextBiDiModeFlagsReadingOnly() const;

  // ---- Actions ----
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* value);
  // Asks the action to update itself (the idle update of visible controls).
  virtual void InitiateAction();
  // An action without a handler of its own is offered to the control holding the focus:
  // true when this control performed (updated) it. Nothing here handles one.
  virtual bool ExecuteAction(TBasicAction*) { return false; }
  virtual bool UpdateAction(TBasicAction*) { return false; }

  // ---- Messages ----
  // Sends a message to the control's handler directly (not through the window) and
  // returns its result.
  LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);
  // The handler messages go through: WndProc unless replaced (a hook calls the saved one).
  std::function<void(TMessage&)> WindowProc;
  virtual void WndProc(TMessage& message);
  // The message map: calls the handler of the message, else DefaultHandler.
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // ---- Painting ----
  virtual void Invalidate();
  // Paints what is invalid now (the parent's window).
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  // The DC a control canvas draws with: the parent's window DC moved to the control's
  // place and clipped to it; window is set to the window to release it to.
  virtual HDC GetDeviceContext(HWND& window);

  // ---- Mouse ----
  bool GetMouseCapture();
  void SetMouseCapture(bool value);

  // ---- Order and scaling ----
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }
  virtual void SetZOrder(bool topMost);
  // Scales position and size (and the font when not ParentFont) by m / d.
  virtual void ChangeScale(Integer m, Integer d);
  void ScaleBy(Integer m, Integer d) { ChangeScale(m, d); }

  // True when the control and every parent up to the form are visible (windowed controls:
  // their windows are shown).
  virtual bool GetShowing() const;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // ---- Events ----
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;

  // Programmatic click: OnClick, or the action's Execute when OnClick is unset.
  virtual void Click();

  // ---- Drag and drop ----
  TDragMode GetDragMode() const { return dragMode_; }
  void SetDragMode(TDragMode value) { dragMode_ = value; }
  // The cursor shown while the drag is over a target that accepts it (crNoDrop elsewhere).
  TCursor GetDragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor value) { dragCursor_ = value; }
  // Starts dragging this control: the mouse is captured and OnStartDrag fires. Unless
  // immediate, the drag only shows once the mouse has moved more than threshold pixels
  // from where it is now (threshold < 0: the mouse's drag threshold); a release before
  // that ends it without a drop. Escape, WM_CANCELMODE or losing the capture cancel it.
  // Ignored while any drag is going on.
  void BeginDrag(bool immediate, Integer threshold = -1);
  // As BeginDrag, as a dock drag whatever DragKind is (a dock site's grabber does this).
  void BeginDock(bool immediate, Integer threshold = -1);
  // True while this control is being dragged.
  bool Dragging() const;
  // Ends this control's drag: with drop, the target under the mouse gets DragDrop when it
  // accepts; OnEndDrag fires either way.
  void EndDrag(bool drop);
  // Asked for the control under the mouse during a drag: accept is preset to whether
  // OnDragOver is assigned, which may change it.
  virtual void DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept);
  // The drag was released over the control and accepted: OnDragDrop.
  virtual void DragDrop(TObject* source, Integer x, Integer y);
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

  // ---- Docking ----
  // dkDock: a drag of this control docks it into a dock site instead of dropping it.
  TDragKind GetDragKind() const { return dragKind_; }
  void SetDragKind(TDragKind value) { dragKind_ = value; }
  // The dock site holding the control: its parent when that is a dock site, else nullptr.
  TWinControl* GetHostDockSite() const;
  TStartDockEvent OnStartDock;
  TEndDockEvent OnEndDock;

 protected:
  friend class TWinControl;
  friend class TControlActionLink;

  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void MouseMove(TShiftState shift, Integer x, Integer y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void Resize();
  virtual bool CanResize(Integer& newWidth, Integer& newHeight);
  // The size the content needs, for AutoSize; false keeps the size asked for.
  virtual bool CanAutoSize(Integer& newWidth, Integer& newHeight);
  // Fits the control again (SetBounds with its bounds) unless it is loading.
  virtual void AdjustSize();
  // CanResize, AutoSize and Constraints applied to a proposed size; false refuses it.
  bool CheckNewSize(Integer& newWidth, Integer& newHeight);
  // The limits of one resize, Constraints' to begin with (0: none); a control that allows
  // only certain sizes narrows them.
  virtual void ConstrainedResize(Integer& minWidth, Integer& minHeight, Integer& maxWidth, Integer& maxHeight);
  // Tells the parent that this aligned control wants its place recomputed.
  virtual void RequestAlign();
  // Text storage of a control without a window; windowed controls use their window.
  virtual AnsiString GetTextBuf();
  virtual void SetTextBuf(const AnsiString& value);
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  // The link made when an action is first assigned; a control that follows more of the
  // action (Checked, ImageIndex) answers its own kind.
  virtual std::unique_ptr<TControlActionLink> CreateActionLink();
  TControlActionLink* GetActionLink() const { return actionLink_.get(); }
  // Invalidates the control's rectangle in the parent (erasing unless opaque).
  void InvalidateControl(bool isVisible, bool isOpaque);
  void SendCancelMode();
  // Position and size without the side effects (for alignment and window messages).
  void UpdateBoundsRect(const TRect& r);
  void UpdateAnchorRules();
  bool IsAnchorMoving() const { return anchorMove_; }

  // Message handlers, called by Dispatch.
  virtual void WMLButtonDown(TMessage& m);
  virtual void WMLButtonUp(TMessage& m);
  virtual void WMLButtonDblClk(TMessage& m);
  virtual void WMRButtonDown(TMessage& m);
  virtual void WMRButtonUp(TMessage& m);
  virtual void WMRButtonDblClk(TMessage& m);
  virtual void WMMButtonDown(TMessage& m);
  virtual void WMMButtonUp(TMessage& m);
  virtual void WMMButtonDblClk(TMessage& m);
  virtual void WMMouseMove(TMessage& m);
  virtual void WMMouseWheel(TMessage& m);
  virtual void WMCancelMode(TMessage& m);
  virtual void WMWindowPosChanged(TMessage& m);
  // WM_CONTEXTMENU (lParam: the screen point, (-1, -1) from the keyboard): OnContextPopup
  // first; Result 1 when it was handled, else the default handling shows the popup menu.
  virtual void WMContextMenu(TMessage& m);
  virtual void CMVisibleChanged(TMessage& m);
  virtual void CMEnabledChanged(TMessage& m);
  virtual void CMFontChanged(TMessage& m);
  virtual void CMColorChanged(TMessage& m);
  virtual void CMParentFontChanged(TMessage& m);
  virtual void CMParentColorChanged(TMessage& m);
  virtual void CMParentShowHintChanged(TMessage& m);
  virtual void CMParentBiDiModeChanged(TMessage& m);
  virtual void CMBiDiModeChanged(TMessage& m);
  virtual void CMShowHintChanged(TMessage& m);
  virtual void CMSysColorChange(TMessage& m);
  virtual void CMTextChanged(TMessage& m);
  virtual void CMHitTest(TMessage& m);
  virtual void CMMouseEnter(TMessage& m);
  virtual void CMMouseLeave(TMessage& m);
  virtual void CMHintShow(TMessage& m);
  virtual void CMMouseWheel(TMessage& m);
  virtual void CMShowingChanged(TMessage& m);
  // The wheel turned over the control (CM_MOUSEWHEEL; mousePos in screen coordinates):
  // OnMouseWheel; true when handled, else the parent is asked.
  virtual bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos);
  // A context menu is asked for at mousePos (client coordinates, (-1, -1) from the
  // keyboard): OnContextPopup.
  virtual void DoContextPopup(TPoint mousePos, bool& handled);
  // Drag events of the source: OnStartDrag, and OnEndDrag (target nullptr when nothing
  // took the drop).
  virtual void DoStartDrag();
  virtual void DoEndDrag(TObject* target, Integer x, Integer y);
  // Dock events of the client: OnStartDock, and OnEndDock (target nullptr when it stayed).
  virtual void DoStartDock(TDragDockObject*& dragObject);
  virtual void DoEndDock(TObject* target, Integer x, Integer y);
  void StartDrag(bool dock, bool immediate, Integer threshold);

 private:
  void SetClientSize(TPoint size);
  void DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift);
  void DoMouseUp(TMessage& m, TMouseButton button);
  void FontChanged(TObject* sender);
  void DoActionChange(TObject* sender);

  TWinControl* parent_ = nullptr;       // the control it lies in, or nullptr
  Integer left_ = 0;                    // bounds in the parent's client coordinates
  Integer top_ = 0;
  Integer width_ = 0;
  Integer height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  bool autoSize_ = false;
  bool anchorMove_ = false;             // SetBounds comes from anchoring or aligning
  TRect anchorRules_{};                 // distances to the parent's edges when last placed by hand
  TPoint originalParentSize_{};         // the parent's client size anchorRules_ refer to
  std::unique_ptr<TSizeConstraints> constraints_;
  AnsiString text_;                     // the caption of a control without a window
  TColor color_ = clWindow;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  bool parentColor_ = true;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  AnsiString hint_;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;     // not owned
  TBiDiMode biDiMode_ = bdLeftToRight;
  bool parentBiDiMode_ = true;          // biDiMode_ follows the parent's
  TControlStyle controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  TControlState controlState_ = 0;
  std::unique_ptr<TControlActionLink> actionLink_;
  TDragMode dragMode_ = dmManual;       // dmAutomatic: a left press starts a drag
  TCursor dragCursor_ = crDrag;         // shown over a target that accepts the drag
  TDragKind dragKind_ = dkDrag;         // dkDock: dragging docks the control
};

// ---------------------------------------------------------------------------------------

// What CreateParams fills in for CreateWnd.
struct TCreateParams {
  AnsiString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  Integer X = 0;
  Integer Y = 0;
  Integer Width = 0;
  Integer Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASS WindowClass;     // lpszClassName points at WinClassName
  AnsiString WinClassName;  // the class registered for the control
};

namespace ctl_detail {
// Binds a new window to the control being created (the first message of its window).
LRESULT BindWindow(TWinControl* control, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}  // namespace ctl_detail

// The control of a window made by a TWinControl; nullptr for other windows.
TWinControl* FindControl(HWND handle);
// The control under a screen point: the windowed control there or the graphic control
// it holds at the point.
TControl* FindDragTarget(TPoint screenPos, bool allowDisabled);

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  // Destroys the window and frees the child controls that are still there.
  ~TWinControl() override;

  // ---- Window ----
  // The window, created (with its parents' windows) on first use.
  HWND GetHandle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  // The window of a control that sits in a window not made by a control (a hosted
  // control); nullptr normally.
  HWND GetParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND value);
  // Makes a new window with the current properties (CM_RECREATEWND), keeping the state.
  void RecreateWnd();

  // ---- Children ----
  Integer ControlCount() const { return static_cast<Integer>(controls_.size() + winControls_.size()); }
  // Graphic controls first, then windowed ones, each in insertion order.
  TControl* Controls(Integer index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // True for this control and any control inside it.
  bool ContainsControl(TControl* control) const;
  // The topmost visible child under pos (client coordinates), enabled unless
  // allowDisabled; graphic controls only unless allowWinControls.
  TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false);
  TControl* FindChildControl(const AnsiString& name) const;
  // Sends the message to every child until one answers nonzero.
  void Broadcast(TMessage& message);
  void NotifyControls(UINT msg);

  // ---- Alignment ----
  void DisableAlign() { ++alignLevel_; }
  // Re-enables alignment; realigns when a request came while it was off.
  void EnableAlign();
  void Realign();
  bool AlignDisabled() const { return alignLevel_ != 0; }

  // ---- Input method ----
  // What the window asks of the desktop's input method while it has the focus (imDontCare
  // and the default input method until set).
  TImeMode GetImeMode() const { return imeMode_; }
  void SetImeMode(TImeMode value) { imeMode_ = value; }
  const TImeName& GetImeName() const { return imeName_; }
  void SetImeName(const TImeName& value) { imeName_ = value; }
  // Puts ImeName and ImeMode into effect on the window; taking the focus does it too. (A
  // name selects nothing: the desktop's input method is the session's, see ime.h.)
  void SetIme();

  // ---- Focus and tab order ----
  Integer GetTabOrder() const;
  void SetTabOrder(Integer value);
  // The TabOrder a layout gave the control, until its parent's Loaded puts it in place;
  // -1 afterwards and for a control not read from a layout.
  Integer GetStreamedTabOrder() const { return tabOrder_; }
  bool GetTabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  virtual bool CanFocus();
  virtual bool Focused();
  // Gives the control the focus through its form. Raises EInvalidOperation "Cannot focus
  // a disabled or invisible window" when it cannot take it.
  virtual void SetFocus();
  // Controls in tab order: each windowed child by TabOrder followed by its own list.
  void GetTabOrderList(std::vector<TWinControl*>& list);
  // The next (or previous) control after current in the tab order that can take the
  // focus; with checkTabStop only tab stops, with checkParent only direct children.
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent);
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

  bool GetCtl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);
  bool GetParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool value);
  // The brush the background is erased with; its colour follows Color.
  TBrush* GetBrush() { return brush_.get(); }
  bool GetDoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }

  // ---- Overrides ----
  TRect GetClientRect() override;
  TPoint GetClientOrigin() override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  void SetZOrder(bool topMost) override;
  // Children's extents (their right and bottom edges plus the frame and the margins of
  // AdjustClientRect); aligned-client children do not count.
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  bool GetShowing() const override { return showing_; }
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void ChangeScale(Integer m, Integer d) override;
  void Loaded() override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  HDC GetDeviceContext(HWND& window) override;

  // Paints the graphic children in dc (first: from that one up in the Z order).
  void PaintControls(HDC dc, TControl* first);

  // ---- Events ----
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

  // ---- Dock site ----
  // A dock site takes in controls dragged onto it with DragKind dkDock.
  bool GetDockSite() const { return dockSite_; }
  virtual void SetDockSite(bool value);
  // With DockSite, a dock manager lays the docked clients out (see TDockTree in dock.h).
  bool GetUseDockManager() const { return useDockManager_; }
  void SetUseDockManager(bool value);
  // The site's dock manager, nullptr unless DockSite and UseDockManager.
  TDockTree* GetDockManager() const { return dockManager_.get(); }
  // Asked while a client is dragged over the site: where it takes the client (screen
  // rectangle, preset to the site's bounds) and whether it takes it at all (preset true);
  // OnGetSiteInfo may change both.
  virtual void GetSiteInfo(TControl* client, TRect& influenceRect, TPoint mousePos, bool& canDock);
  // The client is over the site (x, y in its client coordinates): accept is preset true,
  // OnDockOver may refuse.
  virtual void DockOver(TDragDockObject* source, Integer x, Integer y, TDragState state, bool& accept);
  // The client has been placed in the site: OnDockDrop.
  virtual void DockDrop(TDragDockObject* source, Integer x, Integer y);
  // The client is leaving this site for newTarget: OnUnDock decides; true lets it go.
  virtual bool DoUnDock(TWinControl* newTarget, TControl* client);
  TGetSiteInfoEvent OnGetSiteInfo;
  TDockOverEvent OnDockOver;
  TDockDropEvent OnDockDrop;
  TUnDockEvent OnUnDock;

 protected:
  friend class TControl;
  friend class TCustomForm;
  friend class TDockTree;

  // Asked for a dock manager when the control becomes a dock site with UseDockManager and
  // has none; nullptr leaves it without one. Here: the platform's TDockTree.
  virtual std::unique_ptr<TDockTree> CreateDockManager();

  // The window's styles and class: WS_CHILD | WS_CLIPSIBLINGS, WS_CLIPCHILDREN and
  // WS_EX_CONTROLPARENT for csAcceptsControls, WS_TABSTOP for TabStop, WS_DISABLED when
  // disabled; the class named after the C++ class, with CS_DBLCLKS for csDoubleClicks.
  virtual void CreateParams(TCreateParams& params);
  // Registers the class when needed and makes the window (CreateWindowHandle).
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  void DestroyHandle();
  // Makes the control's class a subclass of the standard window class className: its
  // procedure becomes DefWndProc, the class's other attributes are kept.
  void CreateSubClass(TCreateParams& params, const char* className);
  // The window procedure messages not handled by the control go to.
  WNDPROC DefWndProc{};

  // Positions the aligned and anchored children in rect (client coordinates, less
  // AdjustClientRect); control is the one that asked, placed first among equals.
  virtual void AlignControls(TControl* control, TRect& rect);
  virtual void AdjustClientRect(TRect& /*rect*/) {}
  void AlignControl(TControl* control);
  virtual void ControlsAligned() {}

  // Painting: BeginPaint (unless the message carries a DC), the window through
  // PaintWindow unless opaque children cover it, then the graphic children.
  void PaintHandler(TMessage& m);
  virtual void PaintWindow(HDC dc);

  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyUp(Word& key, TShiftState shift);
  virtual void KeyPress(char& key);
  // Key message processing with the form's KeyPreview first; true when handled.
  bool DoKeyDown(TMessage& m);
  bool DoKeyUp(TMessage& m);
  bool DoKeyPress(TMessage& m);
  virtual void DoEnter();
  virtual void DoExit();
  void UpdateShowing();
  void UpdateControlState();
  // The parent's window or the parent window a hosted control was given.
  HWND ParentHandle();
  virtual void ShowControl(TControl* control);
  // The form forgets the control as its focus (it is hidden, disabled or removed).
  void RemoveFocus(bool removing);
  // A key that is a shortcut of the form (its actions): taken before anything else.
  bool IsMenuKey(TMessage& m);

  virtual void WMPaint(TMessage& m);
  virtual void WMEraseBkgnd(TMessage& m);
  void WMWindowPosChanged(TMessage& m) override;
  virtual void WMSize(TMessage& m);
  virtual void WMMove(TMessage& m);
  virtual void WMSetFocus(TMessage& m);
  virtual void WMKillFocus(TMessage& m);
  virtual void WMKeyDown(TMessage& m);
  virtual void WMSysKeyDown(TMessage& m);
  virtual void WMKeyUp(TMessage& m);
  virtual void WMSysKeyUp(TMessage& m);
  virtual void WMChar(TMessage& m);
  virtual void WMSetCursor(TMessage& m);
  virtual void WMCommand(TMessage& m);
  virtual void WMNotify(TMessage& m);
  void WMContextMenu(TMessage& m) override;
  virtual void WMNCDestroy(TMessage& m);
  virtual void WMDestroy(TMessage& m);
  virtual void WMGetDlgCode(TMessage& m) { DefaultHandler(m); }
  virtual void CNKeyDown(TMessage& m);
  virtual void CNKeyUp(TMessage& m);
  virtual void CNChar(TMessage& m);
  virtual void CNSysKeyDown(TMessage& m);
  virtual void CNSysChar(TMessage& m);
  virtual void CMDialogKey(TMessage& m);
  virtual void CMDialogChar(TMessage& m);
  virtual void CMEnter(TMessage& m);
  virtual void CMExit(TMessage& m);
  virtual void CMFocusChanged(TMessage& m);
  // A key of a child on its way to being handled: each parent in turn may take it.
  virtual void CMChildKey(TMessage& m);
  virtual void CMWantSpecialKey(TMessage& m) { m.Result = 0; }
  virtual void CMRecreateWnd(TMessage& m);
  virtual void CMInvalidate(TMessage& m);
  void CMShowingChanged(TMessage& m) override;
  void CMVisibleChanged(TMessage& m) override;
  void CMEnabledChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  void CMColorChanged(TMessage& m) override;
  // Children whose hint setting is the parent's take the new one.
  void CMShowHintChanged(TMessage& m) override;
  // Children that read in the parent's direction take the new one.
  void CMBiDiModeChanged(TMessage& m) override;
  void CMSysColorChange(TMessage& m) override;
  void CMParentCtl3DChanged(TMessage& m);

 private:
  friend TWinControl* FindControl(HWND handle);
  friend LRESULT ctl_detail::BindWindow(TWinControl* control, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool IsControlMouseMsg(TMessage& m);
  void Insert(TControl* control);
  void Remove(TControl* control);
  void FixupTabList();
  void UpdateTabOrder(Integer value);
  void UpdateBounds();
  void DoAlign(TAlign align, TControl* control, TRect& rect);
  void DoPosition(TControl* control, TAlign align, TRect& rect);
  bool DoControlMsg(HWND control, TMessage& m);
  // Makes or frees the dock manager after DockSite or UseDockManager changed.
  void UpdateDockManager();

  HWND handle_ = nullptr;                   // the window, or nullptr before it is made
  HWND parentWindow_ = nullptr;             // host window of a control without a parent
  WNDPROC objectInstance_{};                // the procedure that calls MainWndProc
  std::vector<TControl*> controls_;         // graphic children, bottom of the Z order first
  std::vector<TWinControl*> winControls_;   // windowed children, in insertion order
  std::vector<TWinControl*> tabList_;       // windowed children in tab order
  Integer tabOrder_ = -1;                   // TabOrder read from a layout, until fixed up
  bool tabStop_ = false;
  TImeMode imeMode_ = imDontCare;  // the input-method mode asked for while focused
  TImeName imeName_;               // the input method asked for by name; empty: the default
  bool showing_ = false;                    // the window is shown
  Integer alignLevel_ = 0;                  // DisableAlign nesting
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
  bool doubleBuffered_ = false;
  bool dockSite_ = false;                   // takes in dock clients
  bool useDockManager_ = false;             // a dock manager lays the clients out
  std::unique_ptr<TDockTree> dockManager_;  // while dockSite_ and useDockManager_
  std::unique_ptr<TBrush> brush_;           // Brush, in Color
};

// ---------------------------------------------------------------------------------------

// A windowed control that paints itself: Paint draws on Canvas during WM_PAINT.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  TCanvas* GetCanvas();

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;
  void WMPaint(TMessage& m) override;

 private:
  std::unique_ptr<TControlCanvas> canvas_;  // draws on the window (or the paint DC)
};

// A control without a window: its parent paints it (Paint on Canvas, through the DC the
// parent passes in WM_PAINT's wParam) and hands it the mouse messages over its rectangle.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  TCanvas* GetCanvas();

 protected:
  virtual void Paint() {}
  void Dispatch(TMessage& message) override;

 private:
  std::unique_ptr<TControlCanvas> canvas_;  // the parent's DC moved to the control
};

// The form a control lies on (the topmost parent when it is a form); nullptr otherwise.
TCustomForm* GetParentForm(TControl* control);
// As GetParentForm, raising EInvalidOperation "Control '%s' has no parent window" when
// there is none.
TCustomForm* ValidParentForm(TControl* control);

// The control the mouse is captured for (a graphic control captures through its parent's
// window); nullptr when none.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);

// Texts of the control layer's errors.
namespace ctlmsg {
inline constexpr const char* SControlParentSetToSelf = "A control cannot have itself as its parent";
inline constexpr const char* SControlParentSetToChild = "Control '%s' can not have a child as parent";
inline constexpr const char* SParentRequired = "Control '%s' has no parent window";
inline constexpr const char* SCannotFocus = "Cannot focus a disabled or invisible window";
inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";
inline constexpr const char* SWindowClass = "Error creating window class";
inline constexpr const char* SWindowCreate = "Error creating window";
inline constexpr const char* SNoTimers = "Not enough timers available";
inline constexpr const char* SResNotFound = "Resource %s not found";
}  // namespace ctlmsg

// A hidden message-only window whose messages go to method (which calls DefWindowProc
// for those it leaves); for timers and notifications of objects without a control.
HWND AllocateHWnd(std::function<void(HWND, TMessage&)> method);
void DeallocateHWnd(HWND window);

namespace ctl_detail {
// The application forgets a control that is going (mouse, hint and capture tracking).
void ControlDestroyed(TControl* control);
// The drag going on, if any, loses a control that is going (source or target).
void DragControlDestroyed(TControl* control);
// Messages of the control being dragged (mouse, Escape, loss of the capture) drive the
// drag; true when the message was taken.
bool DragMessage(TControl* control, TMessage& m);
}  // namespace ctl_detail

// Registers the classes of the control layer (TControl ... TForm, actions, TTimer) with
// the layout registries; idempotent.
// The state of an owner-drawn item (list boxes, combo boxes, menu items).
enum TOwnerDrawStateFlag : Word {
  odSelected = 0x0001,
  odGrayed = 0x0002,
  odDisabled = 0x0004,
  odChecked = 0x0008,
  odFocused = 0x0010,
  odDefault = 0x0020,
  odHotLight = 0x0040,
  odInactive = 0x0080,
  odNoAccel = 0x0100,
  odNoFocusRect = 0x0200,
  odComboBoxEdit = 0x1000,
};
using TOwnerDrawState = Word;  // a set of TOwnerDrawStateFlag bits, the ODS_ values

// Registers the classes every layout uses (controls, forms, application, actions, timers,
// fonts) with the layout registries; idempotent.
void RegisterUiClasses();

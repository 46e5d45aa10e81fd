// The colour and frame rules the set's edit-like controls share (edit, numeric edit,
// memo, combo box, list view): the background follows the state (disabled, focused,
// read-only, normal), and unless themed framing is active the control paints its own frame
// over its non-client edge, hot while focused or under the mouse with FrameHotTrack.
// Base is the standard control the class builds on. The setters and the frame steps are
// virtual: a descendant sees the values a layout or a frame controller hands over.
#pragma once

#include <functional>

#include "platform/ui/controls/controls.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "widgets/common_types.h"
#include "widgets/frame_controller.h"
#include "widgets/frame_routines.h"
#include "widgets/glyph_routines.h"

namespace widgets {

// The wheel turned one way over the control; handled stops the control's own response.
using TMouseWheelUpDownEvent = std::function<void(TObject* sender, TShiftState shift, TPoint mousePos, bool& handled)>;

template <class Base>
class TRzFramed : public Base {
 public:
  explicit TRzFramed(TComponent* owner) : Base(owner) {
    this->SetControlStyle((this->GetControlStyle() & ~csSetCaption) | csCaptureMouse);
  }
  ~TRzFramed() override {
    if (frameController_ != nullptr) frameController_->UnlinkControl(this);
  }

  TColor GetDisabledColor() const { return disabledColor_; }
  virtual void SetDisabledColor(TColor v) {
    disabledColor_ = v;
    if (!this->GetEnabled()) ApplyStateColor();
  }
  TColor GetFocusColor() const { return focusColor_; }
  virtual void SetFocusColor(TColor v) {
    focusColor_ = v;
    if (FocusedForState()) ApplyStateColor();
  }
  TColor GetReadOnlyColor() const { return readOnlyColor_; }
  virtual void SetReadOnlyColor(TColor v) {
    readOnlyColor_ = v;
    if (IsReadOnly()) ApplyStateColor();
  }
  bool GetReadOnlyColorOnFocus() const { return readOnlyColorOnFocus_; }
  // Applied at once: a focused read-only control would otherwise keep the colour the old
  // setting chose until the focus next moves.
  void SetReadOnlyColorOnFocus(bool v) {
    readOnlyColorOnFocus_ = v;
    ApplyStateColor();
  }
  TColor GetFrameColor() const { return frameColor_; }
  virtual void SetFrameColor(TColor v) { ChangeFrame(frameColor_, v); }
  TColor GetFrameHotColor() const { return frameHotColor_; }
  virtual void SetFrameHotColor(TColor v) { ChangeFrame(frameHotColor_, v); }
  TFrameStyle GetFrameHotStyle() const { return frameHotStyle_; }
  virtual void SetFrameHotStyle(TFrameStyle v) { ChangeFrame(frameHotStyle_, v); }
  TSides GetFrameSides() const { return frameSides_; }
  virtual void SetFrameSides(TSides v) { ChangeFrame(frameSides_, v); }
  TFrameStyle GetFrameStyle() const { return frameStyle_; }
  virtual void SetFrameStyle(TFrameStyle v) { ChangeFrame(frameStyle_, v); }
  bool GetFrameHotTrack() const { return frameHotTrack_; }
  // On: the frame shows, on all four sides unless a layout is being read.
  virtual void SetFrameHotTrack(bool v) {
    if (frameHotTrack_ == v) return;
    frameHotTrack_ = v;
    if (v) {
      SetFrameVisible(true);
      if (!(this->ComponentState() & csLoading)) frameSides_ = sdAllSides;
    }
    InvalidateFrame();
    this->Invalidate();
  }
  bool GetFrameVisible() const { return frameVisible_; }
  virtual void SetFrameVisible(bool v) {
    if (frameVisible_ == v) return;
    frameVisible_ = v;
    if (v) this->SetCtl3D(true);
    if (this->HandleAllocated()) this->RecreateWnd();
  }
  TFramingPreference GetFramingPreference() const { return framingPreference_; }
  virtual void SetFramingPreference(TFramingPreference v) {
    if (framingPreference_ == v) return;
    framingPreference_ = v;
    if (v == fpCustomFraming) InvalidateFrame();
  }
  bool GetTabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
  TRzFrameController* GetFrameController() const { return frameController_; }
  virtual void SetFrameController(TRzFrameController* v) { SetControllerLink(this, frameController_, v); }
  TRzFrameControllerNotifications GetFrameControllerNotifications() const { return notifications_; }
  void SetFrameControllerNotifications(TRzFrameControllerNotifications v) { notifications_ = v; }

  // Themed framing: the theme's border stays and no frame of our own is drawn.
  virtual bool ThemedFramingActive() const {
    return framingPreference_ == fpXPThemes && ThemeServices()->ThemesEnabled();
  }
  virtual bool IsReadOnly() { return false; }
  // The background by state: disabled, focused (read-only on focus), read-only, normal.
  virtual void ApplyStateColor() {
    if (this->ComponentState() & csLoading) return;
    TColor c = normalColor_;
    if (!this->GetEnabled())
      c = disabledColor_;
    else if (FocusedForState())
      c = IsReadOnly() && readOnlyColorOnFocus_ ? readOnlyColor_ : focusColor_;
    else if (IsReadOnly())
      c = readOnlyColor_;
    // Lowered again even when the change raises: a flag left up would take every later
    // colour from outside for the control's own and the normal colour would stop following.
    struct Lower {
      bool& flag;
      ~Lower() { flag = false; }
    } lower{updatingColor_};
    updatingColor_ = true;
    this->SetColor(c);
  }
  // Records the mouse-over (mouseOver) or focus flag and repaints what depends on it.
  virtual void RefreshHotFrame(bool mouseOver, bool value) {
    StoreHotFlag(mouseOver, value);
    if (frameHotTrack_) InvalidateFrame();
    ApplyStateColor();
  }
  virtual void InvalidateFrame() {
    if (!this->HandleAllocated()) return;
    // The whole window measured from the client origin: the client rectangle alone would
    // not reach the frame, which lies around it.
    HWND h = this->GetHandle();
    RECT w;
    POINT origin{0, 0};
    GetWindowRect(h, &w);
    ClientToScreen(h, &origin);
    InvalidateFrameArea(h, TRect{w.left - origin.x, w.top - origin.y, w.right - origin.x, w.bottom - origin.y});
  }
  bool InControl() const { return inControl_; }
  // Whether the colour and the frame show the control as focused: the recorded focus flag.
  virtual bool FocusedForState() { return inControl_; }
  bool OverControl() const { return overControl_; }
  TColor NormalColor() const { return normalColor_; }

  void Loaded() override {
    Base::Loaded();
    ApplyStateColor();
    RefreshHotFrame(false, false);
  }
  void Notification(TComponent* component, TOperation operation) override {
    Base::Notification(component, operation);
    if (operation == opRemove && component == frameController_) frameController_ = nullptr;
  }

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  // The frame over the non-client edge, drawn on the window DC after the standard edge.
  virtual void PaintFrame() {
    if (!frameVisible_ || ThemedFramingActive() || !this->HandleAllocated()) return;
    HWND h = this->GetHandle();
    HDC dc = GetWindowDC(h);
    TCanvas canvas;
    canvas.SetHandle(dc);
    const bool hot = frameHotTrack_ && (FocusedForState() || overControl_);
    PaintControlFrame(&canvas, this->GetWidth(), this->GetHeight(), false, frameSides_,
                      hot ? frameHotColor_ : frameColor_, this->GetColor(), hot ? frameHotStyle_ : frameStyle_);
    canvas.SetHandle(nullptr);
    ReleaseDC(h, dc);
  }
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_NCPAINT:
        Base::Dispatch(m);
        if (frameVisible_ && !ThemedFramingActive()) {
          PaintFrame();
          m.Result = 0;
        }
        return;
      case WM_SIZE:
        Base::Dispatch(m);
        if (frameVisible_ && !ThemedFramingActive()) InvalidateFrame();
        return;
      default: Base::Dispatch(m);
    }
  }
  void KeyPress(char& key) override {
    if (tabOnEnter_ && key == '\r') {
      key = 0;
      PostMessage(this->GetHandle(), WM_KEYDOWN, VK_TAB, 0);
      return;
    }
    Base::KeyPress(key);
  }
  void CMColorChanged(TMessage& m) override {
    Base::CMColorChanged(m);
    ColorFromOutside();
  }
  void CMParentColorChanged(TMessage& m) override {
    Base::CMParentColorChanged(m);
    if (this->GetParentColor()) ColorFromOutside();
  }
  void CMEnabledChanged(TMessage& m) override {
    Base::CMEnabledChanged(m);
    ApplyStateColor();
    if (this->HandleAllocated()) SendMessage(this->GetHandle(), WM_NCPAINT, 1, 0);
  }
  void CMEnter(TMessage& m) override {
    RefreshHotFrame(false, true);
    Base::CMEnter(m);
  }
  void CMExit(TMessage& m) override {
    Base::CMExit(m);
    RefreshHotFrame(false, false);
  }
  void CMMouseEnter(TMessage& m) override {
    if (this->ComponentState() & csDesigning) return;
    Base::CMMouseEnter(m);
    if (OnMouseEnter) OnMouseEnter(this);
    RefreshHotFrame(true, true);
  }
  void CMMouseLeave(TMessage& m) override {
    Base::CMMouseLeave(m);
    if (OnMouseLeave) OnMouseLeave(this);
    RefreshHotFrame(true, false);
  }
  void DefineProperties(TFiler& filer) override {
    Base::DefineProperties(filer);
    filer.DefineProperty(
        "FrameFlat",
        [this](TReader& r) {
          const bool flat = r.ReadBoolean();
          SetFrameHotTrack(flat);
          if (flat) {
            SetFrameStyle(fsStatus);
            SetFrameHotStyle(fsLowered);
          }
        },
        nullptr, false);
    filer.DefineProperty(
        "FrameFocusStyle",
        [this](TReader& r) {
          static const char* const names[] = {"fsNone",   "fsFlat",       "fsGroove", "fsBump",
                                              "fsLowered", "fsButtonDown", "fsRaised", "fsButtonUp",
                                              "fsStatus", "fsPopup",      "fsFlatBold"};
          const AnsiString ident = r.ReadIdent();
          for (int i = 0; i < 11; ++i)
            if (ident == names[i]) SetFrameHotStyle(static_cast<TFrameStyle>(i));
        },
        nullptr, false);
    filer.DefineProperty("FrameFlatStyle", TRzOldPropReader::SkipIdent, nullptr, false);
  }

  bool updatingColor_ = false;  // the control itself is changing Color
  // For a control that shows its frame its own way: only the flag.
  void StoreFrameVisible(bool v) { frameVisible_ = v; }
  // For a control that repaints its hot state its own way: only the mouse-over or focus flag.
  void StoreHotFlag(bool mouseOver, bool value) { (mouseOver ? overControl_ : inControl_) = value; }

 private:
  template <class V>
  void ChangeFrame(V& field, V value) {
    if (field == value) return;
    field = value;
    InvalidateFrame();
  }
  // Color set from outside: a focus colour that matched the normal colour follows it.
  void ColorFromOutside() {
    if (!updatingColor_) {
      if (focusColor_ == normalColor_) focusColor_ = this->GetColor();
      normalColor_ = this->GetColor();
    }
    if (frameVisible_ && !ThemedFramingActive()) InvalidateFrame();
  }

  TColor disabledColor_ = clBtnFace;
  TColor focusColor_ = clWindow;
  TColor normalColor_ = clWindow;
  TColor frameColor_ = clBtnShadow;
  TColor frameHotColor_ = clBtnShadow;
  TRzFrameController* frameController_ = nullptr;  // not owned
  TRzFrameControllerNotifications notifications_ = fcAllNotifications;
  bool frameHotTrack_ = false;
  TFrameStyle frameHotStyle_ = fsFlatBold;
  TSides frameSides_ = sdAllSides;
  TFrameStyle frameStyle_ = fsFlat;
  TFramingPreference framingPreference_ = fpXPThemes;
  TColor readOnlyColor_ = clInfoBk;
  bool readOnlyColorOnFocus_ = false;
  bool tabOnEnter_ = false;
  bool inControl_ = false;    // the control has the focus
  bool overControl_ = false;  // the mouse is over the control
  bool frameVisible_ = false;
};

}  // namespace widgets

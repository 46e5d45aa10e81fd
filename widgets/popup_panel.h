// A panel whose children pop up below a control in a window of their own, with a local
// loop that ends when the panel is closed (accepted) or the user dismisses the popup
// (Escape, a click elsewhere, the application losing the activation).
#pragma once

#include "widgets/panel.h"

namespace widgets {

// The private message that closes a popup.
constexpr UINT CM_RZPOPUPCLOSE = 0x2423;

class TRzPopupPanel;

// The base of the popup panel and of the window that shows its children: a panel with a
// popup border two pixels wide, whose children sit inside its borders drawn twice over
// (the panel's client area less the borders once more).
class TRzCustomPopup : public TRzCustomPanel {
 public:
  explicit TRzCustomPopup(TComponent* owner);

  TRect GetClientRect() override;

 protected:
  void Paint() override;
};

// The top-level window that carries a popup panel's children while it is shown.
class TRzPopup : public TRzCustomPopup {
 public:
  TRzPopup(TComponent* owner, TRzPopupPanel* panel);

  // Shows the panel's children below control and runs the loop; true when closed through
  // the panel's Close. Offsets other than (-1, -1) place the popup that far from the
  // control's top-left corner instead, whatever the alignment.
  bool Popup(TControl* control, TAlignment alignment, Integer offsetX = -1, Integer offsetY = -1);
  bool Open() const { return open_; }
  void SetOpen(bool v) { open_ = v; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& m) override;

 private:
  void HideAndRestore();
  bool OwnsWindow(HWND h);
  bool EscapeCloses(UINT msg, LPARAM lParam);

  TRzPopupPanel* panel_;              // the panel whose children it shows
  TWinControl* keyTarget_ = nullptr;  // receives the keys typed while it shows
  bool open_ = false;
  bool heldEscape_ = false;  // Escape was down when it showed, and that press has not ended
};

// The design-time panel whose children pop up. It is 100 x 100 in clBtnFace at first and
// sizes itself to its children (AutoSize): the children are moved inside its borders and the
// panel takes their extent plus the borders, so the popup, which takes the panel's size,
// shows them whole. Alignment places the popup against the control (taRightJustify: right
// edges together).
class TRzPopupPanel : public TRzCustomPopup {
 public:
  explicit TRzPopupPanel(TComponent* owner);

  // Shows the popup below control; true when accepted, false when dismissed or when a popup
  // of this panel is showing already.
  bool Popup(TControl* control);
  // Accepts and closes a showing popup.
  void Close();

  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

 protected:
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;
  void AlignControls(TControl* control, TRect& rect) override;
  // Destroying the window accepts and closes a showing popup.
  void WndProc(TMessage& m) override;

 private:
  TRzPopup* popup_ = nullptr;  // the popup while shown; owned by this panel
};

}  // namespace widgets

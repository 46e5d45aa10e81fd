// A panel whose children pop up below a control in a window of their own, with a local
// loop that ends when the panel is closed (accepted) or the user dismisses the popup
// (Escape, a click elsewhere, the application losing the activation).
#pragma once

#include "widgets/panel.h"

namespace widgets {

// The private message that closes a popup.
constexpr UINT CM_RZPOPUPCLOSE = 0x2423;

class TRzPopupPanel;

// The top-level window that carries a popup panel's children while it is shown.
class TRzPopup : public TRzCustomPanel {
 public:
  TRzPopup(TComponent* owner, TRzPopupPanel* panel);

  // Shows the panel's children below control and runs the loop; true when closed through
  // the panel's Close.
  bool Popup(TControl* control, TAlignment alignment);
  bool Open() const { return open_; }
  void SetOpen(bool v) { open_ = v; }
  TRect GetClientRect() override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& m) override;
  void Paint() override;

 private:
  void HideAndRestore();
  bool OwnsWindow(HWND h);

  TRzPopupPanel* panel_;              // the panel whose children it shows
  TWinControl* keyTarget_ = nullptr;  // receives the keys typed while it shows
  bool open_ = false;
};

class TRzPopupPanel : public TRzCustomPanel {
 public:
  explicit TRzPopupPanel(TComponent* owner);

  // Shows the popup below control; true when accepted, false when dismissed or when a popup
  // of this panel is showing already.
  bool Popup(TControl* control);
  // Accepts and closes a showing popup.
  void Close();

  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

 private:
  TRzPopup* popup_ = nullptr;  // the popup while shown; owned by this panel
};

}  // namespace widgets

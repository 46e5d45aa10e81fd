// TMRUListboxEh: the drop-down of an edit's recently used texts. It has no scroll bar of
// the window's own; its own vertical bar sits at the right edge beside the size grip and
// shows only while the texts do not all fit.
#pragma once

#include "grid/editors/popup_list_box.h"

class TScrollBar;

class TMRUListboxEh : public TPopupListboxEh {
 public:
  explicit TMRUListboxEh(TComponent* owner);
  ~TMRUListboxEh() override;

  TScrollBar* ScrollBar() const { return bar_; }
  // Places the bar beside the grip and shows it, at the top row, while the texts do not
  // all fit; the grip is square beside a shown bar.
  void UpdateScrollBar();

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;

 private:
  TScrollBar* bar_ = nullptr;  // owned as a component
  bool movingBar_ = false;     // the list box is moving the bar itself
  std::function<void(TMessage&)> barProc_;  // the bar's own message handling
};

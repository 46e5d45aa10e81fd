// TDBNavigator: a row of ten buttons that move through a dataset and edit it (first,
// prior, next, last, insert, delete, edit, post, cancel, refresh). Buttons enable and
// disable as the dataset's position and state change; Delete asks "Delete record?" first
// while ConfirmDelete is set. Drawn themed (tool-bar buttons) or classic (speed buttons).
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "platform/data/data_link.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/static_controls.h"

class TDataSource;
class TDBNavigator;

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
// VisibleButtons: a set of 1 << TNavigateBtn.
using TButtonSet = Word;
inline constexpr TButtonSet kAllNavButtons = 0x3FF;

using TNavClick = std::function<void(TObject* sender, TNavigateBtn button)>;

// One button of the navigator; it draws its own glyph cells (enabled, disabled). Prior
// and Next repeat while held: first after kNavRepeatDelay ms, then every kNavRepeatPause.
inline constexpr Cardinal kNavRepeatDelay = 400;
inline constexpr Cardinal kNavRepeatPause = 100;

class TTimer;

class TNavButton : public TSpeedButton {
 public:
  TNavButton(TDBNavigator* navigator, TNavigateBtn index);
  TNavigateBtn Index() const { return index_; }
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

 private:
  void RepeatTick();

  TDBNavigator* navigator_;      // owns this button
  TNavigateBtn index_;
  TTimer* repeatTimer_ = nullptr;  // owned as a component; made on the first press
};

class TDBNavigator : public TCustomPanel {
 public:
  explicit TDBNavigator(TComponent* owner);
  ~TDBNavigator() override;

  TDataSource* GetDataSource() const;
  void SetDataSource(TDataSource* value);
  TButtonSet GetVisibleButtons() const { return visibleButtons_; }
  void SetVisibleButtons(TButtonSet value);
  bool GetFlat() const { return flat_; }
  void SetFlat(bool value);
  bool ConfirmDelete = true;
  // The buttons' hints in button order; empty entries keep the standard texts.
  AnsiString GetHint(TNavigateBtn button) const;
  void SetHints(const std::vector<AnsiString>& hints);

  TNavButton* Buttons(TNavigateBtn button) const { return buttons_[button]; }
  // Runs the button's action on the dataset (BeforeAction first, OnClick after).
  void BtnClick(TNavigateBtn button);

  TNavClick BeforeAction;
  // Hides the control's plain click: the navigator reports which button was clicked.
  TNavClick OnClick;

  void Notification(TComponent* component, TOperation operation) override;

 protected:
  void Resize() override;
  void CMEnabledChanged(TMessage& m) override;

 private:
  class NavDataLink;
  friend class NavDataLink;
  void LayoutButtons();
  void ActiveChanged();
  void DataChanged();
  void EditingChanged();

  std::array<TNavButton*, nbRefresh + 1> buttons_{};  // owned as components
  std::unique_ptr<NavDataLink> dataLink_;
  TButtonSet visibleButtons_ = kAllNavButtons;
  std::vector<AnsiString> hints_;  // custom hints by button; empty: standard
  bool flat_ = false;
};

// Registers TDBNavigator (and the dataset layer's window-free classes) with the layout
// registries, gives fields the masked edit's text formatting and datasets the
// application's exception handler; idempotent.
void RegisterDataControls();

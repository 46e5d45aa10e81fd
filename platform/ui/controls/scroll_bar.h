// TScrollBar, the class library's scroll bar over the native "SCROLLBAR" class.
#pragma once

#include "platform/ui/controls/controls.h"
#include "platform/ui/window/scrollbars.h"
#include "platform/ui/native/scrollbar.h"

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* sender, TScrollCode scrollCode, Integer& scrollPos)>;

class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* owner);

  TScrollBarKind GetKind() const { return kind_; }
  void SetKind(TScrollBarKind value);
  // The flat look (SBS_FLAT); changing it makes a new window.
  bool GetFlat() const { return flat_; }
  void SetFlat(bool value);
  Integer GetMin() const { return min_; }
  void SetMin(Integer value) { SetParams(position_, value, max_); }
  Integer GetMax() const { return max_; }
  void SetMax(Integer value) { SetParams(position_, min_, value); }
  Integer GetPosition() const { return position_; }
  void SetPosition(Integer value) { SetParams(value, min_, max_); }
  // The thumb's share of the range (0: a fixed thumb); the position goes up to Max - PageSize + 1.
  Integer GetPageSize() const { return pageSize_; }
  void SetPageSize(Integer value);
  Integer GetLargeChange() const { return largeChange_; }
  void SetLargeChange(Integer value) { largeChange_ = value; }
  Integer GetSmallChange() const { return smallChange_; }
  void SetSmallChange(Integer value) { smallChange_ = value; }
  // Sets all three at once. Raises EInvalidOperation "Scrollbar property out of range" when
  // max < min or max < PageSize; the position is kept within [min, max].
  void SetParams(Integer position, Integer min, Integer max);

  TScrollEvent OnScroll;
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& m) override;
  virtual void Change();
  virtual void Scroll(TScrollCode scrollCode, Integer& scrollPos);

 private:
  void DoScroll(TMessage& m);
  void PushState();

  TScrollBarKind kind_ = sbHorizontal;
  bool flat_ = false;  // drawn flat
  Integer min_ = 0;
  Integer max_ = 100;
  Integer position_ = 0;
  Integer pageSize_ = 0;
  Integer largeChange_ = 1;
  Integer smallChange_ = 1;
};

// Registers TScrollBar with the layout registries; idempotent.
void RegisterScrollBarClasses();

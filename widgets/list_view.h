// The framed list view: the shared state colours and frame, a last report column that
// stretches to the free width, a cancellable event before an item's check box changes and
// one after, and optional sorting by a clicked column.
#pragma once

#include <functional>

#include "platform/ui/controls/list_view.h"
#include "widgets/framed_control.h"

namespace widgets {

using TRzLVCheckStateChanging =
    std::function<void(TObject* sender, TListItem* item, bool toBeChecked, bool& allowChange)>;
using TLVNotifyEvent = std::function<void(TObject* sender, TListItem* item)>;

// Captions (column 0) or sub-item texts compared byte by byte with a-z folded; empty texts
// sort after all others.
Integer CompareListItemTexts(TListItem* item1, TListItem* item2, Integer column);

class TRzListView : public TRzFramed<TCustomListView> {
 public:
  explicit TRzListView(TComponent* owner);

  bool GetAlphaSortAll() const { return alphaSortAll_; }
  void SetAlphaSortAll(bool v) { alphaSortAll_ = v; }
  bool GetFillLastColumn() const { return fillLastColumn_; }
  void SetFillLastColumn(bool v);
  bool GetEditOnRowClick() const { return editOnRowClick_; }
  void SetEditOnRowClick(bool v) { editOnRowClick_ = v; }
  // Widens the last report column to the free client width (at least 5 pixels).
  virtual void ResizeLastColumn();
  // The header shows a sort triangle on column (-1: none), pointing by the direction.
  void ShowSortArrowOn(Integer column);
  void SetSortArrowDirection(bool ascending);
  Integer SortArrowColumn() const { return arrowColumn_; }
  void Loaded() override;

  TRzLVCheckStateChanging OnCheckStateChanging;
  TLVNotifyEvent OnCheckStateChange;

 protected:
  void CreateWnd() override;
  void CNNotify(TMessage& m) override;
  void ColClick(TListColumn* column) override;
  void CMColorChanged(TMessage& m) override;
  void WMSize(TMessage& m) override;
  // The view scrolls by whole image heights per wheel step and keeps the wheel to itself.
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  virtual bool CanChangeCheckState(TListItem* item, bool toBeChecked);

 private:
  bool alphaSortAll_ = false;
  bool fillLastColumn_ = true;
  bool editOnRowClick_ = false;
  void UpdateHeaderFormat();

  Integer lastSortIndex_ = -1;
  Integer arrowColumn_ = -1;     // the column showing the sort triangle
  bool arrowAscending_ = true;
  bool inLoadedStep_ = false;
};

}  // namespace widgets

// The two small windows the data grid uses for its filter row and its cell tooltips.
//
// TInplaceFilterEditEh is the filter row's cell editor: a combo box the grid places over a
// filter cell. Its list holds the column's distinct values under a few command items; each
// line of Items has a code in ItemCodes (0 for a plain value). Choosing a command item hands
// its code to OnCommandChosen instead of putting the item's text into the edit.
//
// grid_eh::TToolTipsWindow is the hint window of the grid's cell tooltips: it draws in the
// font the grid hands over as hint data, always in clWindowText. (The edits of the editors
// library have a window of the same name that keeps the font's colour.)
#pragma once

#include <functional>
#include <vector>

#include "grid/editors/db_combo_box.h"
#include "platform/ui/controls/hint_window.h"

// The codes of the filter list's command items.
enum TFilterItemCodeEh : Integer {
  fcValueEh = 0,       // a distinct value of the column
  fcNullEh = 1,        // "(空)"
  fcNotNullEh = 2,     // "(非空)"
  fcAllEh = 3,         // "(全部)"
  fcClearAllEh = 4,    // "(取消过滤)"
  fcSeparatorEh = 5,   // "-"
  fcSortAscEh = 6,     // "(升序)"
  fcSortDescEh = 7     // "(降序)"
};

// The text a command item shows (empty for fcValueEh).
AnsiString FilterItemText(Integer code);

class TInplaceFilterEditEh : public TDBComboBoxEh {
 public:
  explicit TInplaceFilterEditEh(TComponent* owner);

  // The edit's text area starts one pixel lower than a plain combo box's.
  TRect GetTextAreaRect() override;
  // Makes value the editor's value and shows text for it; the value stays value while the
  // text shown is text (a list filter shows the display text of its key).
  void ShowKeyText(const Variant& value, const AnsiString& text);
  // Empties Items and ItemCodes.
  void ClearItems();
  // Puts a command item at the top of the list.
  void InsertCommandItem(Integer code);
  // The code of Items line index (fcValueEh outside ItemCodes).
  Integer ItemCode(Integer index) const;
  std::vector<Integer> ItemCodes;
  // A command item was chosen from the list (the list is already closed, the text unchanged).
  std::function<void(TInplaceFilterEditEh* sender, Integer code)> OnCommandChosen;
  // A value line was chosen: the list closed with it accepted.
  std::function<void(TInplaceFilterEditEh* sender)> OnValueChosen;

  void CloseDropDown(bool accept) override;

 protected:
  Variant ValueFromText() override;

 private:
  Variant keyValue_ = Null();  // the value ShowKeyText gave, while its text shows
  AnsiString keyText_;         // that text
  bool keyShown_ = false;
};

namespace grid_eh {

class TToolTipsWindow : public THintWindow {
 public:
  using THintWindow::THintWindow;
  // data, when given, is the TFont to draw in; the colour is always clWindowText.
  TRect CalcHintRect(Integer maxWidth, const AnsiString& text, void* data) override;
};

}  // namespace grid_eh

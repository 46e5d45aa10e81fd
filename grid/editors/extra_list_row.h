// TSpecRowEh: the special extra row of a drop-down list (an entry standing for an empty
// value, say): its cell texts, value, colour, font and shortcut. TStringListEh is the
// string list class of the combo box's key list.
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/persistent.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/variant.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/graphics/graphics.h"

class TStringListEh : public TStringList {};

class TSpecRowEh : public TPersistent {
 public:
  // owner: the control whose font and colour the row inherits (may be nullptr).
  explicit TSpecRowEh(TPersistent* owner);
  ~TSpecRowEh() override;

  // ";"-separated cells; a cell in double quotes may hold ";" (doubled quotes for one).
  AnsiString GetCellsText() const { return cellsText_; }
  void SetCellsText(const AnsiString& value);
  // The cell text at index; empty outside the cells.
  AnsiString CellAt(Integer index) const;
  Integer CellCount() const { return cells_.Count(); }

  // The assigned colour, else the owner's.
  TColor GetColor() const;
  void SetColor(TColor value);
  bool ColorAssigned() const { return colorAssigned_; }
  // The own font once assigned; before that a copy of the owner's.
  TFont* GetFont();
  void SetFont(TFont* value) { font_->Assign(value); }
  bool FontAssigned() const { return fontAssigned_; }
  TColor InheritedColor() const;
  TFont* InheritedFont() const;

  TShortCut GetShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value);
  bool GetShowIfNotInKeyList() const { return showIfNotInKeyList_; }
  void SetShowIfNotInKeyList(bool value);
  // Changes only to a value that differs.
  const Variant& GetValue() const { return value_; }
  void SetValue(const Variant& value);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);
  // Set by the list while the special row is its current choice.
  bool Selected = false;

  // Changes made between these signal one change at the end.
  void LockChanges() { ++updateCount_; }
  void UnlockChanges();
  void Assign(TPersistent* source) override;

  TNotifyEvent OnChanged;

 protected:
  TPersistent* GetOwner() override { return owner_; }

 private:
  void Changed();
  void FontChanged(TObject*);
  void SplitCellsText();

  TPersistent* owner_;                   // the control inherited from; not owned
  AnsiString cellsText_;                 // as set
  TStringList cells_;                    // cellsText_ split into cells
  TColor color_ = clWindow;              // meaningful when colorAssigned_
  bool colorAssigned_ = false;
  std::unique_ptr<TFont> font_;          // meaningful when fontAssigned_
  bool fontAssigned_ = false;
  bool copyingFont_ = false;             // copying the inherited font: not a change
  TShortCut shortCut_ = 32814;           // Alt+Del
  bool showIfNotInKeyList_ = true;
  Variant value_ = Null();
  bool visible_ = false;
  Integer updateCount_ = 0;
};

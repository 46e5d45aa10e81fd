#include "grid/editors/extra_list_row.h"

#include "grid/editors/field_values.h"
#include "platform/classes/filer.h"
#include "platform/ui/controls/controls.h"

TSpecRowEh::TSpecRowEh(TPersistent* owner) : owner_(owner), font_(std::make_unique<TFont>()) {
  font_->OnChange = [this](TObject* sender) { FontChanged(sender); };
}

TSpecRowEh::~TSpecRowEh() = default;

void TSpecRowEh::Changed() {
  if (updateCount_ == 0 && OnChanged) OnChanged(this);
}

void TSpecRowEh::UnlockChanges() {
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TSpecRowEh::FontChanged(TObject*) {
  if (copyingFont_) return;
  fontAssigned_ = true;
  Changed();
}

void TSpecRowEh::SetCellsText(const AnsiString& value) {
  if (value == cellsText_) return;
  cellsText_ = value;
  SplitCellsText();
  Changed();
}

// Cells: a quoted text or the run up to ";" or a control character; control characters
// after a cell and one ";" with the control characters after it are skipped, so spaces
// after a ";" begin the next cell.
void TSpecRowEh::SplitCellsText() {
  cells_.Clear();
  // The text ends at a zero byte, as a zero-terminated one would.
  const AnsiString s = cellsText_.substr(0, cellsText_.find('\0'));
  auto code = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  size_t i = 0;
  while (i < s.size() && code(i) >= 1 && code(i) <= 32) ++i;
  while (i < s.size()) {
    AnsiString cell;
    if (s[i] == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += s[i++];
      }
    } else {
      while (i < s.size() && s[i] != ';' && code(i) >= 32) cell += s[i++];
    }
    cells_.Add(cell);
    auto skipControls = [&] {
      while (i < s.size() && code(i) >= 1 && code(i) <= 31) ++i;
    };
    skipControls();
    if (i < s.size() && s[i] == ';') {
      ++i;
      skipControls();
    }
  }
}

AnsiString TSpecRowEh::CellAt(Integer index) const {
  return index >= 0 && index < cells_.Count() ? cells_.Strings(index) : AnsiString();
}

// Only a control that paints its own face lends the row its colour; the font follows
// any control owner.
TColor TSpecRowEh::InheritedColor() const {
  if (auto* control = dynamic_cast<TCustomControl*>(owner_)) return control->GetColor();
  return color_;
}

TFont* TSpecRowEh::InheritedFont() const {
  if (auto* control = dynamic_cast<TControl*>(owner_)) return control->GetFont();
  return font_.get();
}

TColor TSpecRowEh::GetColor() const { return colorAssigned_ ? color_ : InheritedColor(); }

void TSpecRowEh::SetColor(TColor value) {
  // The first assignment is a change even of a value equal to the unassigned own colour:
  // the row shows it from now on instead of the owner's.
  if (colorAssigned_ && value == color_) return;
  colorAssigned_ = true;
  color_ = value;
  Changed();
}

TFont* TSpecRowEh::GetFont() {
  TFont* inherited = InheritedFont();
  if (!fontAssigned_ && inherited != font_.get()) {
    copyingFont_ = true;
    font_->Assign(inherited);
    copyingFont_ = false;
  }
  return font_.get();
}

void TSpecRowEh::SetShortCut(TShortCut value) {
  if (value == shortCut_) return;
  shortCut_ = value;
  Changed();
}

void TSpecRowEh::SetShowIfNotInKeyList(bool value) {
  if (value == showIfNotInKeyList_) return;
  showIfNotInKeyList_ = value;
  Changed();
}

void TSpecRowEh::SetValue(const Variant& value) {
  if (VariantsEqual(value, value_)) return;
  value_ = value;
  Changed();
}

void TSpecRowEh::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Changed();
}

void TSpecRowEh::Assign(TPersistent* source) {
  auto* row = dynamic_cast<TSpecRowEh*>(source);
  if (row == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  LockChanges();
  SetCellsText(row->GetCellsText());
  SetColor(row->GetColor());
  if (row->FontAssigned()) SetFont(row->GetFont());
  SetShortCut(row->GetShortCut());
  SetShowIfNotInKeyList(row->GetShowIfNotInKeyList());
  SetValue(row->GetValue());
  SetVisible(row->GetVisible());
  UnlockChanges();
}


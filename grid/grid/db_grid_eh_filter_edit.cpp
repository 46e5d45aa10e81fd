#include "grid/grid/db_grid_eh_filter_edit.h"

#include "platform/ui/graphics/graphics.h"

AnsiString FilterItemText(Integer code) {
  switch (code) {
    case fcNullEh: return "(空)";
    case fcNotNullEh: return "(非空)";
    case fcAllEh: return "(全部)";
    case fcClearAllEh: return "(取消过滤)";
    case fcSeparatorEh: return "-";
    case fcSortAscEh: return "(升序)";
    case fcSortDescEh: return "(降序)";
    default: return AnsiString();
  }
}

TInplaceFilterEditEh::TInplaceFilterEditEh(TComponent* owner) : TDBComboBoxEh(owner) {}

TRect TInplaceFilterEditEh::GetTextAreaRect() {
  TRect r = TDBComboBoxEh::GetTextAreaRect();
  r.top += 1;
  return r;
}

void TInplaceFilterEditEh::ShowKeyText(const Variant& value, const AnsiString& text) {
  SetValue(value);
  SetEditText(text);
  keyValue_ = value;
  keyText_ = text;
  keyShown_ = true;
}

Variant TInplaceFilterEditEh::ValueFromText() {
  if (keyShown_ && GetEditText() == keyText_) return keyValue_;
  keyShown_ = false;
  return TDBComboBoxEh::ValueFromText();
}

void TInplaceFilterEditEh::ClearItems() {
  GetItems()->Clear();
  ItemCodes.clear();
}

void TInplaceFilterEditEh::InsertCommandItem(Integer code) {
  // Codes follow the lines they belong to; lines added without a code count as values.
  ItemCodes.resize(static_cast<size_t>(GetItems()->Count()), fcValueEh);
  GetItems()->Insert(0, FilterItemText(code));
  ItemCodes.insert(ItemCodes.begin(), code);
}

Integer TInplaceFilterEditEh::ItemCode(Integer index) const {
  if (index < 0 || index >= static_cast<Integer>(ItemCodes.size())) return fcValueEh;
  return ItemCodes[static_cast<size_t>(index)];
}

void TInplaceFilterEditEh::CloseDropDown(bool accept) {
  if (!ListVisible()) return;
  // A choice counts only where the combo box itself would take one.
  const bool allowed = !GetReadOnly() && DataLink()->EditForUser();
  const Integer code = accept ? ItemCode(DropDownList()->GetItemIndex()) : fcValueEh;
  if (code == fcValueEh) {
    TDBComboBoxEh::CloseDropDown(accept);
    if (accept && allowed && OnValueChosen) OnValueChosen(this);
    return;
  }
  // A command is no value: the list closes as if cancelled and the grid carries it out.
  TDBComboBoxEh::CloseDropDown(false);
  if (allowed && OnCommandChosen) OnCommandChosen(this, code);
}

namespace grid_eh {

TRect TToolTipsWindow::CalcHintRect(Integer maxWidth, const AnsiString& text, void* data) {
  if (data != nullptr) GetFont()->Assign(static_cast<TFont*>(data));
  GetFont()->SetColor(clWindowText);
  return THintWindow::CalcHintRect(maxWidth, text, data);
}

}  // namespace grid_eh

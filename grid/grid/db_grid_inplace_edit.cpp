#include "grid/grid/db_grid_inplace_edit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "grid/editors/button_faces.h"
#include "grid/editors/calculator.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/mru_list.h"
#include "grid/editors/mru_list_box.h"
#include "grid/editors/popup_list_box.h"
#include "grid/editors/popup_month_calendar.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "platform/data/data_source.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/native/monthcal.h"
#include "platform/ui/window/caret.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/window.h"

namespace {

bool IsDateType(TFieldType type) { return type == ftDate || type == ftDateTime || type == ftTimeStamp; }

bool IsNumericType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

bool IsNumericField(TField* field) { return field != nullptr && IsNumericType(field->GetDataType()); }

TEditButtonStyleEh ButtonStyleOf(TCellEditorStyle style) {
  switch (style) {
    case cesEllipsis: return ebsEllipsisEh;
    case cesUpDown: return ebsUpDownEh;
    case cesAltUpDown: return ebsAltUpDownEh;
    case cesAltDropDown:
    case cesAltDateCalendar: return ebsAltDropDownEh;
    default: return ebsDropDownEh;
  }
}

Integer WidestText(TCanvas* canvas, TStrings* items) {
  Integer widest = 0;
  for (Integer i = 0; i < items->Count(); ++i) widest = std::max(widest, canvas->TextWidth(items->Strings(i)));
  return widest;
}

// The day the calendar window shows selected: it reports keyboard moves only to a parent
// window, which a drop-down does not have, so the window is asked.
TDateTime SelectedDay(TPopupMonthCalendarEh* calendar) {
  SYSTEMTIME st{};
  if (!calendar->HandleAllocated() ||
      !SendMessage(calendar->GetHandle(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st)))
    return std::floor(calendar->GetDate());
  return EncodeDate(st.wYear, st.wMonth, st.wDay);
}

}  // namespace

TCellEditorStyle ColumnEditStyle(TColumnEh* column) {
  TField* field = column->GetField();
  const bool date = field != nullptr && IsDateType(field->GetDataType());
  switch (column->GetButtonStyle()) {
    case cbsEllipsis: return cesEllipsis;
    case cbsNone: return cesSimple;
    case cbsUpDown: return cesUpDown;
    case cbsDropDown: return cesDropDown;
    case cbsAltUpDown: return cesAltUpDown;
    case cbsAltDropDown: return date ? cesAltDateCalendar : cesAltDropDown;
    case cbsAuto: break;
  }
  if (field == nullptr) return cesSimple;
  if (field->GetFieldKind() == fkLookup) {
    TCustomDBGridEh* grid = column->OwnerGrid();
    const bool designing = grid != nullptr && (grid->ComponentState() & csDesigning);
    const bool gridWritable = grid != nullptr && !grid->GetReadOnly() && grid->GetDataLink()->Active() &&
                              !grid->GetDataLink()->GetReadOnly();
    const std::vector<TField*> keys = LookupKeyFieldsOf(field);
    const bool modifiable =
        std::all_of(keys.begin(), keys.end(), [](TField* key) { return key->CanModify(); });
    return !keys.empty() && (modifiable || designing) && !column->GetReadOnly() && gridWritable ? cesDataList
                                                                                               : cesSimple;
  }
  if (column->HasPickList() && !column->GetReadOnly()) return cesPickList;
  if (date && !column->GetReadOnly()) return cesDateCalendar;
  return cesSimple;
}

Integer FindListEntry(TStrings* strings, const AnsiString& text, bool partial) {
  for (Integer i = 0; i < strings->Count(); ++i) {
    const AnsiString entry = strings->Strings(i);
    const std::string_view head = partial ? std::string_view(entry).substr(0, text.size()) : std::string_view(entry);
    if (AnsiSameText(head, text)) return i;
  }
  return -1;
}

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* owner) : TInplaceEdit(owner) {}

TEditButtonControlEh* TDBGridInplaceEdit::NewButtonControl() {
  auto* control = new TEditButtonControlEh(this);
  control->SetControlStyle(control->GetControlStyle() | csOpaque);
  control->SetBounds(0, 0, 10, 17);
  control->SetParent(this);
  return control;
}

TEditButtonControlEh* TDBGridInplaceEdit::WireButton(TEditButtonControlEh* control) {
  control->OnDown = [this](TObject* sender, bool topButton, bool& autoRepeat, bool& handled) {
    ButtonPressed(sender, topButton, autoRepeat, handled);
  };
  control->OnClick = [this](TObject* sender) { ButtonClicked(sender); };
  control->OnMouseMove = [this](TObject* sender, TShiftState shift, Integer x, Integer y) {
    ButtonMouseMoved(sender, shift, x, y);
  };
  control->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y) {
    ButtonMouseReleased(sender, button, shift, x, y);
  };
  return control;
}

Integer TDBGridInplaceEdit::ColumnButtonIndex(TObject* sender) const {
  for (size_t i = 0; i < columnButtons_.size(); ++i)
    if (columnButtons_[i] == sender) return static_cast<Integer>(i);
  return -1;
}

void TDBGridInplaceEdit::ButtonPressed(TObject* sender, bool topButton, bool& autoRepeat, bool& handled) {
  if (sender != builtInButton_ || builtInButton_ == nullptr) {
    const Integer index = ColumnButtonIndex(sender);
    if (index >= 0) ColumnButtonDown(index, topButton, autoRepeat, handled);
    return;
  }
  handled = false;
  TakeFocus();
  TColumnEh* column = CurrentColumn();
  if (column != nullptr && column->OnEditButtonDown) column->OnEditButtonDown(column, topButton, autoRepeat, handled);
  if (!handled) BuiltInButtonDown(!topButton);
}

void TDBGridInplaceEdit::ButtonClicked(TObject* sender) {
  if (sender != builtInButton_ || builtInButton_ == nullptr) {
    const Integer index = ColumnButtonIndex(sender);
    if (index >= 0) ColumnButtonClick(index);
    return;
  }
  TColumnEh* column = CurrentColumn();
  if (TCustomDBGridEh* grid = DBGrid();
      grid != nullptr && (cellStyle_ == cesEllipsis || cellStyle_ == cesDropDown || cellStyle_ == cesAltDropDown))
    grid->EditButtonClick();
  bool handled = false;
  if (column != nullptr && column->OnEditButtonClick) column->OnEditButtonClick(column, handled);
  if (!handled && listShown_ && !skipClickCloseUp_) CloseList(false);
  skipClickCloseUp_ = false;
}

void TDBGridInplaceEdit::ButtonMouseMoved(TObject* sender, TShiftState, Integer x, Integer y) {
  if (sender == builtInButton_ && builtInButton_ != nullptr) BuiltInButtonMouseMoved(x, y);
}

void TDBGridInplaceEdit::ButtonMouseReleased(TObject* sender, TMouseButton, TShiftState, Integer x, Integer y) {
  auto* control = dynamic_cast<TControl*>(sender);
  if (control != nullptr && !PtInRect(control->GetClientRect(), TPoint{x, y})) skipClickCloseUp_ = false;
}

void TDBGridInplaceEdit::TakeFocus() {
  if (Focused() || !CanFocus()) return;
  // The grid stays its form's active control while its editor has the keys: it hands the
  // focus on to the editor. Made the active control itself, the editor would leave the grid
  // unfocused in its own eyes, and the grid's next refresh (a step of an up-down value)
  // would hide the editor under the pressed button.
  TCustomDBGridEh* grid = DBGrid();
  if (grid != nullptr && grid->CanFocus()) grid->SetFocus();
  if (!Focused()) SetFocus();
}

TCustomDBGridEh* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TCustomDBGridEh*>(GetGrid()); }

TColumnEh* TDBGridInplaceEdit::CurrentColumn() const {
  TCustomDBGridEh* grid = DBGrid();
  return grid != nullptr ? grid->GetCurrentColumn() : nullptr;
}

TWinControl* TDBGridInplaceEdit::StyleList() const {
  switch (cellStyle_) {
    case cesPickList: return pickList_;
    case cesDataList: return lookupList_;
    case cesDateCalendar:
    case cesAltDateCalendar: return calendar_;
    case cesDropDown:
    case cesAltDropDown: {
      TColumnEh* column = CurrentColumn();
      return column != nullptr && IsNumericField(column->GetField()) ? calculator_ : nullptr;
    }
    default: return nullptr;
  }
}

void TDBGridInplaceEdit::MakeStyleList(TCellEditorStyle style) {
  switch (style) {
    case cesPickList:
      if (pickList_ != nullptr) return;
      pickList_ = new TPopupListboxEh(this);
      pickList_->SetVisible(false);
      pickList_->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
        if (button == mbLeft) CloseList(PtInRect(pickList_->GetClientRect(), TPoint{x, y}));
      };
      pickList_->Grip()->OnGripResize = [this](TObject*) { pickListResized_ = true; };
      return;
    case cesDateCalendar:
    case cesAltDateCalendar:
      if (calendar_ != nullptr) return;
      calendar_ = new TPopupMonthCalendarEh(this);
      calendar_->SetVisible(false);
      return;
    case cesDropDown:
    case cesAltDropDown:
      calculator_ = GetPopupCalculator();
      return;
    default:
      return;
  }
}

TPopupCalculatorEh* TDBGridInplaceEdit::GetPopupCalculator() {
  if (calculator_ == nullptr) {
    calculator_ = new TPopupCalculatorEh(this);
    calculator_->SetVisible(false);
  }
  if (HandleAllocated()) calculator_->HandleNeeded();
  return calculator_;
}

void TDBGridInplaceEdit::SetEditStyle(TCellEditorStyle style) {
  cellStyle_ = style;
  TColumnEh* column = CurrentColumn();
  AttachLookupList(style == cesDataList && column != nullptr ? column->GetLookupGrid() : nullptr);
  // The style's list exists from the moment the style is set (a number's calculator only).
  const bool number = column != nullptr && IsNumericField(column->GetField());
  if (style != cesDropDown && style != cesAltDropDown) MakeStyleList(style);
  else if (number) MakeStyleList(style);
  if (column != nullptr) SetReadOnly(column->GetReadOnly());
  LayoutButtons();
  Invalidate();
}

void TDBGridInplaceEdit::ReloadContents() {
  if (listShown_) CloseList(false);
  readOnlyFromParams_ = false;
  TColumnEh* column = CurrentColumn();
  TCustomDBGridEh* grid = DBGrid();
  std::optional<Integer> hookImage;
  std::optional<AnsiString> hookText;
  if (column != nullptr) {
    SetEditStyle(ColumnEditStyle(column));
    SetFont(column->GetFont());
    // The column's cell hook colours the cell being edited as it colours the cell drawn.
    TColCellParamsEh params;
    params.Background = column->GetColor();
    params.Font = GetFont();
    params.State = gdFocused;
    params.Text = column->FieldEditorText();
    const bool columnReadOnly = !column->CanModifyData(false);
    params.ReadOnly = columnReadOnly;
    const Integer columnImage = column->GetImageList() != nullptr ? column->GetImageIndex() : -1;
    params.ImageIndex = columnImage;
    if (grid != nullptr && !(grid->ComponentState() & csLoading)) column->GetColCellParams(true, params);
    if (params.ImageIndex != columnImage) hookImage = params.ImageIndex;
    if (grid != nullptr && !(grid->ComponentState() & csLoading)) hookText = params.Text;
    SetColor(params.Background);
    readOnlyFromParams_ = params.ReadOnly != columnReadOnly;
    if (readOnlyFromParams_) SetReadOnly(params.ReadOnly);
    // In a panel only a column spanning lines wraps; in rows only when the cell holds more
    // than a line of the column's own font, as the cell is painted.
    TRect cell;
    CurrentCellRect(cell);
    const bool lines = grid != nullptr && (grid->GetRowPanel() ? column->GetInRowLineHeight() > 1
                                                                : column->HeightExceedsLine(cell.bottom - cell.top));
    ApplyWrapText(column->GetWordWrap() && lines);
  }
  TInplaceEdit::ReloadContents();
  // The column's edit text has passed the cell hook unfocused; what the hook gives the
  // focused cell is the editor's text (and the grid's, as loaded).
  if (hookText && *hookText != GetText()) {
    SetText(*hookText);
    grid->SetEditorPendingText(*hookText);
  }
  shownImageIndex_ = -1;
  RefreshImageIndex();
  // The image the cell hook chose for the edited cell stands until the text changes.
  if (hookImage && *hookImage != shownImageIndex_) {
    shownImageIndex_ = *hookImage;
    Invalidate();
  }
}

void TDBGridInplaceEdit::Invalidate() {
  // In a row panel the editor repaints only itself; the panel under it needs no repaint.
  TCustomDBGridEh* grid = DBGrid();
  if (grid != nullptr && grid->GetRowPanel())
    TCustomMaskEdit::Invalidate();
  else
    TInplaceEdit::Invalidate();
}

void TDBGridInplaceEdit::SyncColumnButtons(TColumnEh* column, bool flat) {
  TEditButtonsEh* buttons = column != nullptr ? column->GetEditButtons() : nullptr;
  const size_t count = buttons != nullptr ? static_cast<size_t>(buttons->Count()) : 0;
  while (columnButtons_.size() > count) {
    delete columnButtons_.back();
    columnButtons_.pop_back();
  }
  while (columnButtons_.size() < count) {
    columnButtons_.push_back(WireButton(NewButtonControl()));
  }
  for (size_t i = 0; i < count; ++i) {
    TEditButtonEh* button = buttons->Items(static_cast<Integer>(i));
    TEditButtonControlEh* control = columnButtons_[i];
    control->SetVisible(button->GetVisible());
    control->SetEnabled(button->GetEnabled());
    control->SetStyle(button->GetStyle());
    control->SetGlyph(button->GetGlyph());
    control->SetNumGlyphs(button->GetNumGlyphs());
    control->SetHint(button->GetHint());
    control->SetFlat(flat);
    control->Tag = 0;
  }
}

void TDBGridInplaceEdit::LayoutButtons() {
  TCustomDBGridEh* grid = DBGrid();
  TColumnEh* column = CurrentColumn();
  const bool flat = grid != nullptr && grid->GetFlat();
  const Integer defaultWidth = flat ? DefaultFlatEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
  if (builtInButton_ == nullptr) builtInButton_ = WireButton(NewButtonControl());
  SyncColumnButtons(column, flat);
  builtInButton_->SetVisible(cellStyle_ != cesSimple);
  builtInButton_->SetStyle(ButtonStyleOf(cellStyle_));
  builtInButton_->SetFlat(flat);
  // Entry 0 is the built-in button, then the column's buttons in order.
  std::vector<std::pair<TEditButtonControlEh*, Integer>> entries{{builtInButton_, defaultWidth}};
  for (size_t i = 0; i < columnButtons_.size(); ++i) {
    const Integer own = column->GetEditButtons()->Items(static_cast<Integer>(i))->GetWidth();
    entries.emplace_back(columnButtons_[i], own > 0 ? own : defaultWidth);
  }
  const Integer clientHeight = GetClientHeight();
  Integer height = clientHeight;
  for (const auto& [control, width] : entries)
    if (control->GetVisible() && Round(width * 1.5) < clientHeight)
      height = std::min(height, EditButtonHeightForWidth(width, flat));
  // Each separator takes a pixel on the text's side of its button. A right-to-left column
  // has its buttons at the left edge, the last one outermost as on the right.
  const bool leftSide = ButtonsOnTheLeft();
  const bool separated = flat && !ThemeServices()->ThemesEnabled();
  Integer used = 0;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->first->GetVisible()) continue;
    const Integer x = leftSide ? used : GetClientWidth() - used - it->second;
    it->first->SetBounds(x, 0, it->second, height);
    used += it->second + (separated ? 1 : 0);
  }
  buttonAreaWidth_ = used;
  LayoutSeparators(entries, flat);
  // The editor only exists while its cell is being edited, so its buttons always show
  // their active face. A column button keeps the enabled state its column gave it: one the
  // column disabled must not take presses here.
  builtInButton_->SetEnabled(true);
  for (const auto& entry : entries) entry.first->SetActive(true);
}

bool TDBGridInplaceEdit::ColumnButtonShortCut(Word key, TShiftState shift) {
  TColumnEh* column = CurrentColumn();
  if (column == nullptr) return false;
  const TShortCut shortCut = ShortCut(key, shift & (ssShift | ssCtrl | ssAlt));
  TEditButtonsEh* buttons = column->GetEditButtons();
  for (Integer i = 0; i < buttons->Count() && static_cast<size_t>(i) < columnButtons_.size(); ++i) {
    if (buttons->Items(i)->GetShortCut() != shortCut) continue;
    columnButtons_[static_cast<size_t>(i)]->CallOnDown(true);
    columnButtons_[static_cast<size_t>(i)]->Click();
    return true;
  }
  return false;
}

void TDBGridInplaceEdit::ColumnButtonDown(Integer index, bool topButton, bool& autoRepeat, bool& handled) {
  handled = false;
  TakeFocus();
  TColumnEh* column = CurrentColumn();
  if (column == nullptr || index >= column->GetEditButtons()->Count()) return;
  TEditButtonEh* button = column->GetEditButtons()->Items(index);
  if (button->OnDown) button->OnDown(button, topButton, autoRepeat, handled);
  if (handled || button->DropdownMenu == nullptr || static_cast<size_t>(index) >= columnButtons_.size()) return;
  // The button's menu hangs from its bottom edge; the click that would end the press is
  // taken from the queue, and the button is let go.
  TEditButtonControlEh* control = columnButtons_[static_cast<size_t>(index)];
  TPopupMenu* menu = button->DropdownMenu;
  const TPoint at =
      control->ClientToScreen(TPoint{menu->GetAlignment() == paRight ? control->GetWidth() : 0, control->GetHeight()});
  menu->Popup(at.x, at.y);
  TakePendingClickOnControl(control);
  control->Perform(WM_LBUTTONUP, 0, 0);
}

void TDBGridInplaceEdit::ColumnButtonClick(Integer index) {
  TColumnEh* column = CurrentColumn();
  if (column == nullptr || index >= column->GetEditButtons()->Count()) return;
  bool handled = false;
  column->GetEditButtons()->Items(index)->Click(this, handled);
  skipClickCloseUp_ = false;
}

bool TDBGridInplaceEdit::ButtonsOnTheLeft() {
  TColumnEh* column = CurrentColumn();
  if (column == nullptr) return false;
  // A right-to-left grid draws a cell's buttons at the cell's left edge and takes a press
  // there for them, whatever the locale; the editor's buttons stand where those are drawn,
  // so that the press it is handed lands on them.
  TCustomDBGridEh* grid = DBGrid();
  return column->AlignsRightToLeft() || (grid != nullptr && grid->UseRightToLeftAlignment());
}

Integer TDBGridInplaceEdit::FontTextHeight() {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return tm.tmHeight;
}

void TDBGridInplaceEdit::GetTextRect(TRect& rect) {
  TCustomDBGridEh* grid = DBGrid();
  const bool flat = grid != nullptr && grid->GetFlat();
  rect = flat ? TRect{2, 1, GetWidth() - 2, GetHeight() - 1} : TRect{2, 2, GetWidth() - 2, GetHeight()};
  // A short cell gives the text the bottom line a flat editor keeps free, so that less of
  // the characters' descenders is cut off.
  if (rect.bottom - rect.top < FontTextHeight() && rect.bottom < GetHeight()) ++rect.bottom;
  const bool leftSide = ButtonsOnTheLeft();
  (leftSide ? rect.left : rect.right) += leftSide ? buttonAreaWidth_ : -buttonAreaWidth_;
  TColumnEh* column = CurrentColumn();
  if (column != nullptr && column->GetImageList() != nullptr && column->GetShowImageAndText()) {
    const Integer image = column->GetImageList()->GetWidth() + 5;
    (leftSide ? rect.right : rect.left) += leftSide ? -image : image;
  }
}

void TDBGridInplaceEdit::UpdateEditRect() {
  if (!HandleAllocated()) return;
  // This layout supersedes one still queued for the editor.
  MSG queued;
  PeekMessage(&queued, GetHandle(), WM_EDITRECT_PENDING_EH, WM_EDITRECT_PENDING_EH, PM_REMOVE);
  LayoutButtons();
  TRect rect;
  GetTextRect(rect);
  SendMessage(GetHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
  // The desktop's input method puts its composition window at the caret, which is now in
  // view: there is no composition window of our own to place.
  SendMessage(GetHandle(), EM_SCROLLCARET, 0, 0);
  builtInButtonHeight_ = Round(buttonAreaWidth_ * 1.5) < GetHeight() ? buttonAreaWidth_ : GetHeight();
}

bool TDBGridInplaceEdit::HasListStyle() const {
  switch (cellStyle_) {
    case cesPickList:
    case cesDataList:
    case cesDateCalendar:
    case cesAltDateCalendar: return true;
    case cesDropDown:
    case cesAltDropDown: {
      TColumnEh* column = CurrentColumn();
      return column != nullptr && IsNumericField(column->GetField());
    }
    default: return false;
  }
}

void TDBGridInplaceEdit::OpenList() {
  TColumnEh* column = CurrentColumn();
  if (listShown_ || column == nullptr || !HasListStyle()) return;
  textBeforeList_ = GetText();
  // One drop-down at a time: the recently used texts give way to the list.
  if (MRUDroppedDown()) CloseMRUList(false);
  switch (cellStyle_) {
    case cesPickList: OpenPickList(column); break;
    case cesDataList:
      if (!OpenDataList(column)) return;
      break;
    case cesDateCalendar:
    case cesAltDateCalendar: OpenCalendar(column); break;
    case cesDropDown:
    case cesAltDropDown: OpenCalculator(); break;
    default: return;
  }
  TWinControl* list = StyleList();
  const TPoint at = PlaceDropDownUnderControl(this, list, UseRightToLeftAlignment() ? daRight : daLeft);
  SetWindowPos(list->GetHandle(), HWND_TOPMOST, at.x, at.y, list->GetWidth(), list->GetHeight(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Made visible as a control too: its display is a window of its own, made only for a
  // showing calculator.
  if (list == calculator_) calculator_->SetVisible(true);
  shownList_ = list;
  listShown_ = true;
  if (list == lookupList_) lookupList_->UserResized = false;
  if (builtInButton_ != nullptr) builtInButton_->SetHeldDown(true);
  Invalidate();
}

void TDBGridInplaceEdit::OpenPickList(TColumnEh* column) {
  MakeStyleList(cesPickList);
  pickList_->SetColor(GetColor());
  pickList_->SetFont(GetFont());
  pickList_->SetImages(column->GetImageList());
  TStrings* items = pickList_->GetItems();
  items->Assign(column->GetPickList());
  if (column->HasKeyList())
    while (items->Count() > column->GetKeyList()->Count()) items->Delete(items->Count() - 1);
  pickList_->HandleNeeded();
  pickList_->SetItemHeight(pickList_->GetCanvas()->TextHeight("0"));
  const Integer rows = static_cast<Integer>(column->DropDownRows > 0 ? column->DropDownRows : 7);
  pickList_->SetRowCount(std::max<Integer>(std::min(rows, items->Count()), 1));
  pickList_->SetWidth(GetWidth());
  TField* field = column->GetField();
  pickList_->SetItemIndex(field == nullptr || field->IsNull()
                              ? -1
                              : FindListEntry(column->HasKeyList() ? column->GetPickList() : items, GetText(), false));
  pickList_->SetClientWidth(std::max(WidestText(pickList_->GetCanvas(), items), pickList_->GetClientWidth()) + 4);
  pickList_->Grip()->SetGripVisible(column->GetDropDownSizing());
  pickListResized_ = false;
}

void TDBGridInplaceEdit::OpenCalendar(TColumnEh* column) {
  MakeStyleList(cesDateCalendar);
  calendar_->SetColor(GetColor());
  calendar_->SetFont(GetFont());
  TDateTime date = 0;
  TField* field = column->GetField();
  if (GetText().empty())
    date = Date();
  else if (!TryStrToDateTime(GetText(), date))
    date = field != nullptr && field->GetAsDateTime() != 0 ? field->GetAsDateTime() : Date();
  calendar_->HandleNeeded();
  calendar_->SetDate(date);
  // Keys move the window's day without telling the control, which may still hold this very
  // date and then leave the window on the day browsed to before a cancel.
  SYSTEMTIME day = DateTimeToSysTime(std::floor(date));
  SendMessage(calendar_->GetHandle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
  calendar_->SetAutoSize(true);
}

void TDBGridInplaceEdit::OpenCalculator() {
  calculator_ = GetPopupCalculator();
  // A text that is no number stops the opening with the conversion's error: shown as 0,
  // accepting would write 0 over what the user typed.
  const Variant value = GetText().empty() ? Variant(0) : Variant(static_cast<double>(StrToFloat(GetText())));
  calculator_->HandleNeeded();
  calculator_->SetValue(value);
  TCustomDBGridEh* grid = DBGrid();
  calculator_->SetFlat(grid != nullptr && grid->GetFlat());
  HideCaret(GetHandle());
  SetSelLength(0);
}

void TDBGridInplaceEdit::CloseList(bool accept) {
  if (!listShown_) return;
  listTookText_ = true;
  TWinControl* list = shownList_;
  const Variant dataListValue = list == lookupList_ && lookupList_ != nullptr ? lookupList_->GetKeyValue() : Null();
  if (builtInButton_ != nullptr) builtInButton_->SetHeldDown(false);
  if (GetCapture() != nullptr) ReleaseCapture();
  HWND focus = GetFocus();
  const bool listHadFocus = focus != nullptr && (focus == list->GetHandle() || IsChild(list->GetHandle(), focus));
  ShowWindow(list->GetHandle(), SW_HIDE);
  listShown_ = false;
  shownList_ = nullptr;
  if (listHadFocus && CanFocus()) SetFocus();
  if (list == calculator_) ShowCaret(GetHandle());
  Invalidate();
  TColumnEh* column = CurrentColumn();
  if (column == nullptr) return;
  if (list == lookupList_ && lookupList_ != nullptr) DataListClosed(column);
  if (list == pickList_ && pickListResized_) {
    // The size the user gave the list is kept for its next opening.
    pickListResized_ = false;
    const Integer itemHeight = pickList_->GetItemHeight();
    if (itemHeight > 0) column->DropDownRows = static_cast<Cardinal>(pickList_->GetClientHeight() / itemHeight);
    column->SetDropDownWidth(pickList_->GetWidth());
  }
  if (!accept) {
    if (list == pickList_ || (list == lookupList_ && list != nullptr)) SetText(textBeforeList_);
    return;
  }
  try {
    if (list == lookupList_ && list != nullptr)
      AcceptDataList(column, dataListValue);
    else if (list == pickList_)
      AcceptPickList(column);
    else if (list == calendar_)
      AcceptCalendar(column);
    else if (list == calculator_)
      AcceptCalculator();
  } catch (...) {
    // A value the field refused brings back the field's own edit text; after a data list
    // with a blank behind it. The blank stays in the editor: the refusal left the data link
    // out of edit mode, so nothing of this text is posted.
    if (TField* field = column->GetField())
      SetText(list == lookupList_ ? field->GetText() + " " : field->GetText());
    throw;
  }
  RefreshImageIndex();
}

bool TDBGridInplaceEdit::TakeText(const AnsiString& text) {
  TCustomDBGridEh* grid = DBGrid();
  if (grid == nullptr || !grid->CanEditModify()) return false;
  SetText(text);
  grid->SetEditorPendingText(text);
  SelectAll();
  return true;
}

void TDBGridInplaceEdit::AcceptPickList(TColumnEh*) {
  const Integer index = pickList_->GetItemIndex();
  if (index >= 0) TakeText(pickList_->GetItems()->Strings(index));
}

void TDBGridInplaceEdit::AcceptCalendar(TColumnEh* column) {
  TCustomDBGridEh* grid = DBGrid();
  TField* field = column->GetField();
  if (grid == nullptr || field == nullptr || !column->CanModifyData(true) || !grid->CanEditModify()) return;
  // The calendar picks the day; the time of day the value had is kept.
  TDateTime old = 0;
  if (!TryStrToDateTime(field->GetText(), old)) old = 0;
  const TDateTime day = SelectedDay(calendar_);
  const TDateTime value = day + (old - std::floor(old));
  column->StoreValue(DateToStr(day), VarFromDateTime(value), false);
  SetText(field->GetText());
  grid->SetEditorPendingText(GetText());
  SelectAll();
}

void TDBGridInplaceEdit::AcceptCalculator() {
  TColumnEh* column = CurrentColumn();
  if (column == nullptr || !column->CanModifyData(true)) return;
  const Variant value = calculator_->GetValue();
  if (!VarIsNumeric(value)) return;
  TakeText(FloatToStr(value.AsDouble()));
}

void TDBGridInplaceEdit::BuiltInButtonDown(bool down) {
  if (cellStyle_ == cesUpDown || cellStyle_ == cesAltUpDown) {
    TColumnEh* column = CurrentColumn();
    TCustomDBGridEh* grid = DBGrid();
    if (column == nullptr || grid == nullptr || !column->CanModifyData(true)) return;
    // A text typed before the press is the value stepped from.
    if (column->GetEditorText() != GetText()) grid->PostEditorText();
    // The entries of a list run downwards: its top arrow goes back to the entry above.
    const long double step = (down ? -column->Increment : column->Increment) *
                             (column->GetValueKind() == cvkCommon ? 1 : -1);
    column->StepValue(step);
    ReloadContents();
    return;
  }
  if (!listShown_) {
    OpenList();
    skipClickCloseUp_ = true;
  }
}

void TDBGridInplaceEdit::ListKeyDown(Word& key, TShiftState shift) {
  const bool alt = (shift & ssAlt) != 0;
  if ((key == VK_RETURN || key == VK_ESCAPE) && listShown_ && !alt && shownList_ != calculator_) {
    // A free text typed with OnNotInList is not replaced by the list's choice.
    const bool freeText = key == VK_RETURN && shownList_ != nullptr && shownList_ == lookupList_ &&
                          !LookupTextInList();
    CloseList(key == VK_RETURN && !freeText);
    key = 0;
  } else if (key == VK_RETURN && shift == ssCtrl && !listShown_) {
    OpenList();
    key = 0;
  } else if ((key == VK_UP || key == VK_DOWN) && alt) {
    if (listShown_)
      CloseList(true);
    else
      OpenList();
    key = 0;
  }
}

void TDBGridInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  // An open or openable list takes its keys first: Ctrl+Enter drops the calculator of a
  // number down rather than clicking the button.
  if (HasListStyle()) ListKeyDown(key, shift);
  if (key == 0) return;
  if ((cellStyle_ == cesEllipsis || cellStyle_ == cesDropDown) && key == VK_RETURN && shift == ssCtrl) {
    // Its line-feed character would otherwise follow into the text.
    MSG pending;
    PeekMessage(&pending, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    if (TCustomDBGridEh* grid = DBGrid()) grid->EditButtonClick();
    key = 0;
    return;
  }
  if (MRUDroppedDown()) {
    // Only a list column reads the modifiers here: elsewhere Alt+Up and Alt+Down browse the
    // texts as Up and Down do, and Ctrl+Home and Ctrl+End stay with the edit.
    const TShiftState mods = HasListStyle() ? shift : TShiftState{};
    const bool ctrl = (mods & ssCtrl) != 0;
    if (key == VK_PRIOR || key == VK_NEXT || ((key == VK_UP || key == VK_DOWN) && !(mods & ssAlt)) ||
        ((key == VK_HOME || key == VK_END) && ctrl)) {
      SendMessage(mruListBox_->GetHandle(), WM_KEYDOWN, key, 0);
      key = 0;
      return;
    }
    if (key == VK_RETURN || key == VK_ESCAPE) {
      CloseMRUList(key == VK_RETURN);
      swallowChar_ = true;
      key = 0;
      return;
    }
  }
  if (KeyPickListKey(key, shift) && key == 0) return;
  if (listShown_) {
    const bool ctrl = (shift & ssCtrl) != 0;
    const bool calendar = shownList_ == calendar_;
    if (key == VK_PRIOR || key == VK_NEXT || ((key == VK_UP || key == VK_DOWN) && !(shift & ssShift)) ||
        ((key == VK_HOME || key == VK_END) && ctrl) || ((key == VK_LEFT || key == VK_RIGHT) && calendar)) {
      SendMessage(shownList_->GetHandle(), WM_KEYDOWN, key, 0);
      key = 0;
      if (shownList_ == pickList_) {
        const Integer index = pickList_->GetItemIndex();
        if (index >= 0 && pickList_->GetItems()->Strings(index) != GetText())
          SetText(pickList_->GetItems()->Strings(index));
      } else if (shownList_ != nullptr && shownList_ == lookupList_ && lookupList_->DisplayText() != GetText()) {
        SetText(lookupList_->DisplayText());
      }
      return;
    }
    if (shownList_ == calculator_ && key == VK_ESCAPE) {
      CloseList(false);
      swallowChar_ = true;
      key = 0;
      return;
    }
    if (shownList_ == calculator_ && key == VK_RETURN) {
      key = 0;  // its character reaches the calculator
      return;
    }
  }
  if (WrapLineKey(key)) return;  // the edit moves between its lines
  if (GridShortCutKey(key, shift)) return;
  // A column button's shortcut yields to the grid's; it works with the list open too.
  if (ColumnButtonShortCut(key, shift)) {
    key = 0;
    return;
  }
  TInplaceEdit::KeyDown(key, shift);
}

void TDBGridInplaceEdit::KeyPress(char& key) {
  if (swallowChar_ && (key == '\r' || key == '\x1b')) {
    swallowChar_ = false;
    key = 0;
    return;
  }
  swallowChar_ = false;
  // Ctrl+Enter's line feed has no place in a single-line text.
  if (key == '\n' && !GetWrapText() && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    key = 0;
    return;
  }
  TColumnEh* column = CurrentColumn();
  // A column with AutoDropDown shows its list at the first character typed, which the list
  // then follows (or, for the calculator, takes).
  if (static_cast<unsigned char>(key) >= 32 && !listShown_ && column != nullptr && column->GetAutoDropDown() &&
      HasListStyle())
    OpenList();
  // The open calculator takes Enter and the printable characters itself.
  const bool printable = static_cast<unsigned char>(key) >= 32 && key != 127;
  if (listShown_ && shownList_ == calculator_ && (key == '\r' || printable)) {
    SendMessage(calculator_->GetHandle(), WM_CHAR, static_cast<unsigned char>(key), 0);
    key = 0;
    return;
  }
  TField* field = column != nullptr ? column->GetField() : nullptr;
  if ((key == '.' || key == ',') && IsNumericField(field)) key = DecimalSeparator;
  AnsiString text(1, key);
  // A double-byte character is completed whole: its lead byte alone may begin an entry
  // that the character does not.
  MSG trail{};
  const bool pair = IsLeadByte(key) && HandleAllocated() &&
                    PeekMessage(&trail, GetHandle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) &&
                    IsTrailByte(static_cast<char>(trail.wParam));
  if (pair) text += static_cast<char>(trail.wParam);
  ProcessTypedText(text);
  if (text.empty()) {
    if (pair) PeekMessage(&trail, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    key = 0;
    return;
  }
  const bool wasEmpty = GetText().empty();
  TInplaceEdit::KeyPress(key);
  // Backspace in an empty cell offers every recently used text.
  TMRUListEh* mru = column != nullptr ? column->GetMRUList() : nullptr;
  if (key == '\b' && wasEmpty && mru != nullptr && mru->GetActive() && IsEditVisible() && !listShown_)
    OpenMRUList();
}

void TDBGridInplaceEdit::ProcessTypedText(AnsiString& text) {
  TColumnEh* column = CurrentColumn();
  const bool doubleByte = text.size() == 2 && IsLeadByte(text[0]);
  if ((text.size() != 1 && !doubleByte) || column == nullptr) return;
  const bool backspace = text[0] == '\b';
  if (!backspace && static_cast<unsigned char>(text[0]) < 32) return;
  if (cellStyle_ == cesDataList) return LookupTyped(column, text);
  const bool keyed = column->HasPickList() && column->HasKeyList();
  if (cellStyle_ != cesPickList && !keyed) return;
  const AnsiString typed = text;
  // A key-pick-list column takes only entries (or, with OnNotInList, free texts).
  if (keyed) text.clear();
  if (backspace) return;
  if (CompleteFromPickList(column, GetText().substr(0, static_cast<size_t>(GetSelStart())) + typed, keyed))
    text.clear();
}

bool TDBGridInplaceEdit::CompleteFromPickList(TColumnEh* column, const AnsiString& candidate, bool keyed) {
  TCustomDBGridEh* grid = DBGrid();
  const Integer index = FindListEntry(column->GetPickList(), candidate, true);
  const bool freeText = index < 0 && keyed && column->OnNotInList;
  if ((index < 0 && !freeText) || grid == nullptr || !grid->CanEditModify()) return false;
  const AnsiString entry = index >= 0 ? column->GetPickList()->Strings(index) : candidate;
  SetText(entry);
  grid->SetEditorPendingText(entry);
  SetSelStart(static_cast<Integer>(std::min(candidate.size(), entry.size())));
  SetSelLength(static_cast<Integer>(entry.size() - std::min(candidate.size(), entry.size())));
  if (listShown_ && shownList_ == pickList_) pickList_->SetItemIndex(index);
  return true;
}

void TDBGridInplaceEdit::Paste() {
  TColumnEh* column = CurrentColumn();
  TCustomDBGridEh* grid = DBGrid();
  // The grid answers for the column, and for the cell where the cell hook opened or closed it.
  if (column == nullptr || grid == nullptr || !grid->CanModifyInEditor()) return;
  const bool keyed = column->HasPickList() && column->HasKeyList();
  const AnsiString text = GetText();
  const size_t start = static_cast<size_t>(GetSelStart());
  const AnsiString before = text.substr(0, start);
  const AnsiString after = text.substr(std::min(text.size(), start + static_cast<size_t>(GetSelLength())));
  if (keyed || cellStyle_ == cesDataList) {
    // A list column takes a pasted text as it takes a typed one: completed to an entry of its
    // list (or as a free text with OnNotInList), never as a text without its key.
    if (!Clipboard()->HasFormat(CF_TEXT)) return;
    const AnsiString candidate = before + Clipboard()->GetAsText() + after;
    TField* field = column->GetField();
    if (cellStyle_ == cesDataList && field != nullptr && field->GetLookupDataSet() != nullptr)
      CompleteFromLookup(column, candidate);
    else
      CompleteFromPickList(column, candidate, true);
    return;
  }
  // Without a text there is nothing to paste. (Handing the paste back to the edit would
  // send WM_PASTE, which comes straight back here.)
  if (!Clipboard()->HasFormat(CF_TEXT) && !Clipboard()->HasFormat(CF_OEMTEXT) &&
      !Clipboard()->HasFormat(CF_UNICODETEXT))
    return;
  // Characters the column cannot take are left out rather than refusing the whole paste.
  AnsiString pasted = column->FilterText(Clipboard()->GetAsText());
  // As much as fits the editor's limit, in whole characters, as the edit control takes a
  // paste: a longer text would show more than the field keeps when it is posted.
  const Integer limit = GetMaxLength();
  if (limit > 0) {
    const size_t kept = before.size() + after.size();
    const size_t room = kept < static_cast<size_t>(limit) ? static_cast<size_t>(limit) - kept : 0;
    size_t end = 0;
    while (end < pasted.size() && end + CharSizeAt(pasted, end) <= room) end += CharSizeAt(pasted, end);
    pasted.resize(end);
  }
  if (!grid->CanEditModify()) return;
  SetText(before + pasted + after);
  SetSelStart(static_cast<Integer>(before.size() + pasted.size()));
  grid->SetEditorPendingText(GetText());
}

void TDBGridInplaceEdit::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_KILLFOCUS: {
      // Focus into the open list keeps it; anywhere else cancels it.
      HWND to = reinterpret_cast<HWND>(message.WParam);
      auto into = [to](TWinControl* list) {
        return list != nullptr && to != nullptr && (to == list->GetHandle() || IsChild(list->GetHandle(), to));
      };
      if (listShown_ && !into(shownList_)) CloseList(false);
      if (MRUDroppedDown() && !into(mruListBox_)) CloseMRUList(false);
      break;
    }
    case WM_MOUSEWHEEL: {
      // The wheel reaches a drop-down only through the editor, which keeps the focus: an
      // open list box scrolls when the wheel turns over it; elsewhere an open list swallows
      // the wheel, so that neither the list nor the grid moves under the user's eyes.
      if (listShown_ && shownList_ == pickList_ && pickList_ != nullptr) {
        RECT listRect{};
        ::GetWindowRect(pickList_->GetHandle(), &listRect);
        const POINT at{static_cast<SHORT>(LOWORD(message.LParam)), static_cast<SHORT>(HIWORD(message.LParam))};
        if (PtInRect(&listRect, at)) SendMessage(pickList_->GetHandle(), WM_MOUSEWHEEL, message.WParam, message.LParam);
        return;
      }
      if (listShown_) return;
      if (MRUDroppedDown()) {
        SendMessage(mruListBox_->GetHandle(), WM_MOUSEWHEEL, message.WParam, message.LParam);
        return;
      }
      break;
    }
    case WM_SETCURSOR: {
      // The edit's cursor belongs over its text; over the image beside it stands the arrow.
      if (reinterpret_cast<HWND>(message.WParam) != GetHandle() || LOWORD(message.LParam) != HTCLIENT) break;
      POINT at{};
      GetCursorPos(&at);
      ::ScreenToClient(GetHandle(), &at);
      TRect text;
      GetTextRect(text);
      if (PtInRect(text, TPoint{at.x, at.y})) break;
      ::SetCursor(Screen->GetCursors(crArrow));
      message.Result = 1;
      return;
    }
    case CM_CANCELMODE: {
      // A press elsewhere on the form, also on a control that takes no focus, closes the
      // drop-downs; a press on the editor (its buttons) or inside a list leaves it open.
      auto* sender = reinterpret_cast<TControl*>(message.LParam);
      auto inside = [sender](const TWinControl* control) {
        for (const TControl* c = sender; c != nullptr && control != nullptr; c = c->GetParent())
          if (c == control) return true;
        return false;
      };
      if (inside(this)) break;
      if (listShown_ && !inside(shownList_)) CloseList(false);
      if (MRUDroppedDown() && !inside(mruListBox_)) CloseMRUList(false);
      break;
    }
    case WM_PAINT: {
      TInplaceEdit::WndProc(message);
      if (!HandleAllocated()) return;
      HDC dc = GetDC(GetHandle());
      PaintRequiredMarker(dc);
      TColumnEh* column = CurrentColumn();
      if (column != nullptr && column->GetImageList() != nullptr && column->GetShowImageAndText() &&
          shownImageIndex_ >= 0 && IsEditVisible()) {
        TCanvas canvas;
        canvas.SetHandle(dc);
        TCustomImageList* images = column->GetImageList();
        canvas.GetBrush()->SetColor(GetColor());
        canvas.FillRect(TRect{0, 0, images->GetWidth() + 4, GetClientHeight()});
        images->Draw(&canvas, 2, (GetClientHeight() - images->GetHeight()) / 2, shownImageIndex_);
        canvas.SetHandle(nullptr);
      }
      ReleaseDC(GetHandle(), dc);
      return;
    }
    case WM_PASTE: {
      const AnsiString before = GetText();
      Paste();
      if (GetText() != before) TextEditedByUser();
      return;
    }
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO: {
      // A change of the text by the user's own hand drives the MRU list.
      const AnsiString before = GetText();
      listTookText_ = false;
      TInplaceEdit::WndProc(message);
      if (HandleAllocated() && GetText() != before && !listTookText_) TextEditedByUser();
      return;
    }
    default:
      break;
  }
  TInplaceEdit::WndProc(message);
}

void TDBGridInplaceEdit::DefaultHandler(TMessage& message) {
  // A press on the buttons' or the image's side of the text is no press on the text: the
  // edit does not move its caret for it (unless it holds the mouse, as in a drag).
  if (message.Msg >= WM_LBUTTONDOWN && message.Msg <= WM_MBUTTONDBLCLK &&
      HandleAllocated() && GetCapture() != GetHandle()) {
    TRect text;
    GetTextRect(text);
    const Integer x = static_cast<SHORT>(LOWORD(message.LParam));
    if (x < text.left || x >= text.right) return;
  }
  TInplaceEdit::DefaultHandler(message);
}

void TDBGridInplaceEdit::Dispatch(TMessage& message) {
  if (message.Msg == WM_LBUTTONDBLCLK) return TCustomMaskEdit::Dispatch(message);
  TInplaceEdit::Dispatch(message);
}

void TDBGridInplaceEdit::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TInplaceEdit::MouseDown(button, shift, x, y);
  TColumnEh* column = CurrentColumn();
  if (button != mbLeft || !(shift & ssDouble) || column == nullptr || !column->GetDblClickNextVal() ||
      !column->CanModifyData(true))
    return;
  column->StepValue((shift & ssShift) ? -1.0L : 1.0L);
  ReloadContents();
}

void TDBGridInplaceEdit::TextEditedByUser() {
  RefreshImageIndex();
  TColumnEh* column = CurrentColumn();
  TMRUListEh* mru = column != nullptr ? column->GetMRUList() : nullptr;
  if (mru == nullptr) return;
  // A masked editor is empty when it shows only the mask's literals and blanks.
  const AnsiString empty =
      MaskFormat().Empty() ? AnsiString() : MaskFormat().TextOf(MaskFormat().Format(AnsiString()));
  if (MRUDroppedDown() && GetText() == empty)
    CloseMRUList(false);
  else if (mru->GetActive() && IsEditVisible() && !listShown_ && GetText() != empty)
    OpenMRUList();
}

bool TDBGridInplaceEdit::MRUDroppedDown() const {
  TColumnEh* column = CurrentColumn();
  return mruListBox_ != nullptr && column != nullptr && column->GetMRUList()->DroppedDown;
}

void TDBGridInplaceEdit::OpenMRUList() {
  TColumnEh* column = CurrentColumn();
  if (column == nullptr) return;
  TMRUListEh* mru = column->GetMRUList();
  if (mruListBox_ == nullptr) {
    mruListBox_ = NewMRUListBox();
    mruListBox_->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
      if (button == mbLeft) CloseMRUList(PtInRect(mruListBox_->GetClientRect(), TPoint{x, y}));
    };
    mruListBox_->Grip()->OnGripResize = [this](TObject*) { MRUListBoxResized(mruListBox_); };
  }
  TStrings* items = mruListBox_->GetItems();
  const bool complete = mru->CollectMatches(items, [this](const AnsiString& item) {
    bool accept = false;
    AcceptMRUEntry(item, accept);
    return accept;
  });
  if (!complete) mru->FinishDropDown(false);
  const Integer rows = std::min(items->Count(), mru->Rows);
  if (rows == 0) {
    if (mru->DroppedDown) CloseMRUList(false);
    return;
  }
  if (!mru->DroppedDown) {
    mruListBox_->SetColor(GetColor());
    mruListBox_->SetFont(GetFont());
    mruListBox_->HandleNeeded();
    mruListBox_->SetItemHeight(mruListBox_->GetCanvas()->TextHeight("0"));
    mruListBox_->SetItemIndex(-1);
    mruListBox_->SetWidth(mru->Width > GetWidth() ? mru->Width : GetWidth());
  }
  mruListBox_->SetRowCount(rows);
  TRect screen = GetBoundsRect();
  const TPoint topLeft = GetParent()->ClientToScreen(TPoint{screen.left, screen.top});
  screen = TRect{topLeft.x, topLeft.y, topLeft.x + GetWidth(), topLeft.y + GetHeight()};
  const TPoint at = PlaceDropDownInWorkArea(screen, mruListBox_, daLeft);
  SetWindowPos(mruListBox_->GetHandle(), HWND_TOPMOST, at.x, at.y, mruListBox_->GetWidth(),
               mruListBox_->GetHeight(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  mruListBox_->Grip()->SetGripVisible(true);
  mruListBox_->UpdateScrollBar();
  mru->DroppedDown = true;
}

TMRUListboxEh* TDBGridInplaceEdit::NewMRUListBox() {
  auto* box = new TMRUListboxEh(this);
  box->SetVisible(false);
  return box;
}

void TDBGridInplaceEdit::AcceptMRUEntry(const AnsiString& text, bool& accept) {
  TColumnEh* column = CurrentColumn();
  TMRUListEh* mru = column != nullptr ? column->GetMRUList() : nullptr;
  if (mru == nullptr) return;
  accept = mru->ItemBeginsWith(text, GetText());
  // The column's filter hears the column, so that one handler can serve several columns.
  if (mru->OnFilterMatch) mru->OnFilterMatch(column, accept);
}

void TDBGridInplaceEdit::MRUListBoxResized(TObject*) {
  TColumnEh* column = CurrentColumn();
  if (column == nullptr || !MRUDroppedDown()) return;
  column->GetMRUList()->Rows = mruListBox_->GetVisibleRows();
  column->GetMRUList()->Width = mruListBox_->GetWidth();
}

void TDBGridInplaceEdit::CloseMRUList(bool accept) {
  TColumnEh* column = CurrentColumn();
  if (!MRUDroppedDown()) return;
  if (GetCapture() == mruListBox_->GetHandle()) ReleaseCapture();
  const bool hadFocus = GetFocus() == mruListBox_->GetHandle();
  ShowWindow(mruListBox_->GetHandle(), SW_HIDE);
  if (hadFocus && CanFocus()) SetFocus();
  column->GetMRUList()->DroppedDown = false;
  TCustomDBGridEh* grid = DBGrid();
  if (!accept || GetReadOnly() || grid == nullptr || !grid->CanEditModify()) return;
  const Integer index = mruListBox_->GetItemIndex();
  if (index >= 0) {
    listTookText_ = true;
    SetText(mruListBox_->GetItems()->Strings(index));
    grid->SetEditorPendingText(GetText());
  }
  if (Focused()) SelectAll();
}

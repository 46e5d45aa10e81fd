// TDBGridInplaceEdit: the data grid's cell editor. It knows the column it edits: it picks an
// edit style from the column and its field, shows the matching button at the cell's right
// edge, and opens a drop-down under the cell: the column's pick list, a month calendar for
// dates or the calculator for numbers. A chosen value goes back through the grid; Escape
// in an open list restores the text the list found.
//
// Keys while a list is open: Enter accepts, Escape cancels, Alt+Up/Down toggles, Ctrl+Enter
// opens; Page Up/Down, Up/Down (and Ctrl+Home/End) browse the list, the calendar also takes
// Left/Right. Typed characters always stay with the edit (only virtual keys reach a list).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "grid/editors/drop_down.h"
#include "grid/grid/inplace_edit.h"
#include "platform/ui/controls/menus.h"
#include "platform/rtl/variant.h"

class TColumnEh;
class TDataSource;
class TPopupDataGridEh;
class TCustomDBGridEh;
class TEditButtonControlEh;
class TMRUListboxEh;
class TPopupCalculatorEh;
class TPopupListboxEh;
class TPopupMonthCalendarEh;
class TShape;
class TStrings;
class TWinControl;

// Queued to the editor to ask for a later layout of its text and buttons; a layout made in
// the meantime takes it from the queue.
constexpr UINT WM_EDITRECT_PENDING_EH = WM_USER + 102;

enum TCellEditorStyle : Byte {
  cesSimple, cesEllipsis, cesPickList, cesDataList, cesDateCalendar, cesUpDown, cesDropDown, cesAltUpDown,
  cesAltDropDown, cesAltDateCalendar
};

// The edit style the column's editor takes (the grid's painting and layout use it too).
TCellEditorStyle ColumnEditStyle(TColumnEh* column);

// The first entry equal to text or, with partial, starting with it; any case (locale).
Integer FindListEntry(TStrings* strings, const AnsiString& text, bool partial);

class TDBGridInplaceEdit : public TInplaceEdit, public IDropDownOwnerEh {
 public:
  explicit TDBGridInplaceEdit(TComponent* owner);

  // The grid's current column, or nullptr.
  TColumnEh* CurrentColumn() const;
  TCellEditorStyle GetCellStyle() const { return cellStyle_; }
  void SetEditStyle(TCellEditorStyle style);
  // The drop-down of the current style (nullptr for none).
  TWinControl* StyleList() const;
  bool ListShown() const { return listShown_; }
  TPopupListboxEh* PickList() const { return pickList_; }
  TPopupMonthCalendarEh* Calendar() const { return calendar_; }
  TPopupCalculatorEh* Calculator() const { return calculator_; }
  // nullptr until the first layout of the buttons.
  TEditButtonControlEh* BuiltInButton() const { return builtInButton_; }
  // The controls of the column's EditButtons, in order (hidden ones included).
  const std::vector<TEditButtonControlEh*>& ColumnButtons() const { return columnButtons_; }
  Integer ButtonAreaWidth() const { return buttonAreaWidth_; }
  // The built-in button's height as of the last layout: the buttons' total width when a
  // face that wide fits the editor's height half as high again, else the editor's height.
  Integer BuiltInButtonHeight() const { return builtInButtonHeight_; }

  void OpenList();
  void CloseList(bool accept);
  // The column's recently used texts that begin with the editor's text, under the cell.
  void OpenMRUList();
  void CloseMRUList(bool accept);
  bool MRUDroppedDown() const;
  TMRUListboxEh* MRUListBox() const { return mruListBox_; }
  void CloseUp(bool accept) override { CloseList(accept); }

  void ReloadContents() override;
  void UpdateEditRect() override;
  void Invalidate() override;
  // The cell hook set the cell's read-only state apart from what the column allows: the
  // editor's own read-only state then decides whether the cell may be changed.
  bool GetReadOnlyFromParams() const { return readOnlyFromParams_; }

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  // After the grid's handling, a released Ctrl also reaches an open drop-down data grid
  // (Ctrl-clicked sort titles there apply when Ctrl goes up).
  void KeyUp(Word& key, TShiftState shift) override;
  void WndProc(TMessage& message) override;
  // A double click stays in the editor: a column with DblClickNextVal steps its value
  // (back with Shift) instead of the grid hearing a double click.
  void Dispatch(TMessage& message) override;
  // Mouse buttons off the text (over the buttons or the image) do not reach the edit.
  void DefaultHandler(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // The edit's formatting rectangle: the client area less the buttons.
  virtual void GetTextRect(TRect& rect);
  // Completes typed text against the pick list; empties text when it was taken.
  virtual void ProcessTypedText(AnsiString& text);
  // A change made by the user: the MRU list follows the text.
  virtual void TextEditedByUser();
  // The built-in button went down: steps an up-down value or opens the list.
  virtual void BuiltInButtonDown(bool down);
  // A new edit-button control (the built-in one and each column button): owned by the
  // editor, 10 x 17, visible, parented to the editor. The editor then routes its press,
  // click, mouse moves and release through the four steps below.
  virtual TEditButtonControlEh* NewButtonControl();
  // The list box of the recently used texts, made on their first drop-down (hidden, owned
  // by the editor); the editor then hears its mouse-up and its resizing.
  virtual TMRUListboxEh* NewMRUListBox();
  // The calculator of a number's drop-down: made on first use, its window made once the
  // editor has one.
  virtual TPopupCalculatorEh* GetPopupCalculator();
  // The built-in button runs the grid's and the column's click handlers and closes an open
  // list unless the press opened it; a column button runs its own click.
  virtual void ButtonClicked(TObject* sender);
  // Brings the keys to the editor; the built-in button asks the column's OnEditButtonDown
  // and else goes down (BuiltInButtonDown), a column button asks its OnDown and else drops
  // its menu.
  virtual void ButtonPressed(TObject* sender, bool topButton, bool& autoRepeat, bool& handled);
  // A drag from the built-in button into the open list hands the press to the list.
  virtual void ButtonMouseMoved(TObject* sender, TShiftState shift, Integer x, Integer y);
  // A release off the pressed button was no click: the next click on the built-in button
  // closes the list.
  virtual void ButtonMouseReleased(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  // Whether a recently used text is offered for the editor's text: it begins with it (by
  // the list's case rule), then the list's OnFilterMatch, told the column, may decide.
  virtual void AcceptMRUEntry(const AnsiString& text, bool& accept);
  // The user sized the dropped-down recently used texts: their rows and width are the
  // column's for the next drop-down.
  virtual void MRUListBoxResized(TObject* sender);

 private:
  TCustomDBGridEh* DBGrid() const;
  // Routes a new button's press, click, moves and release to the editor's button steps.
  TEditButtonControlEh* WireButton(TEditButtonControlEh* control);
  // The index of a column button's control, -1 for any other sender.
  Integer ColumnButtonIndex(TObject* sender) const;
  // A press on one of the editor's buttons brings the keys to the editor (through the grid).
  void TakeFocus();
  // The character height (tmHeight) of the editor's font.
  Integer FontTextHeight();
  // Keys of the list styles; the key is zeroed when the list took it.
  void ListKeyDown(Word& key, TShiftState shift);
  bool HasListStyle() const;
  // Makes the drop-down of style on first use (hidden; the editor owns it).
  void MakeStyleList(TCellEditorStyle style);
  void OpenPickList(TColumnEh* column);
  void OpenCalendar(TColumnEh* column);
  void OpenCalculator();
  void AcceptPickList(TColumnEh* column);
  void AcceptCalendar(TColumnEh* column);
  void AcceptCalculator();
  // The built-in button and the column's buttons at the right edge, the built-in one
  // leftmost; ButtonAreaWidth becomes their total width.
  void LayoutButtons();
  // Makes one control per column button and copies each button's look into it.
  void SyncColumnButtons(TColumnEh* column, bool flat);
  // A column button's shortcut: the button is pressed and clicked; true when one matched.
  bool ColumnButtonShortCut(Word key, TShiftState shift);
  void ColumnButtonDown(Integer index, bool topButton, bool& autoRepeat, bool& handled);
  void ColumnButtonClick(Integer index);
  // The text becomes the cell's new value (the data set enters edit mode first).
  bool TakeText(const AnsiString& text);
  // The pick-list entry that begins with candidate becomes the text with its completion
  // selected (on a key-pick-list column with OnNotInList, an unknown candidate itself);
  // false when nothing was taken.
  bool CompleteFromPickList(TColumnEh* column, const AnsiString& candidate, bool keyed);
  // Delete and Backspace on a key-pick-list column; true when the key was treated.
  bool KeyPickListKey(Word& key, TShiftState shift);
  // The clipboard's text: filtered to the characters the column takes, or completed
  // against the pick list of a key-pick-list column.
  void Paste();

  TCellEditorStyle cellStyle_ = cesSimple;
  TEditButtonControlEh* builtInButton_ = nullptr;  // made by the first layout; owned as a component
  std::vector<TEditButtonControlEh*> columnButtons_;  // owned as components
  TPopupListboxEh* pickList_ = nullptr;            // made on first use; owned as a component
  TPopupMonthCalendarEh* calendar_ = nullptr;      // made on first use; owned as a component
  TPopupCalculatorEh* calculator_ = nullptr;       // made on first use; owned as a component
  TMRUListboxEh* mruListBox_ = nullptr;            // made on first use; owned as a component
  TWinControl* shownList_ = nullptr;               // the list on screen, else nullptr
  Integer buttonAreaWidth_ = 0;                    // pixels the buttons take at the right
  Integer builtInButtonHeight_ = 0;                // see BuiltInButtonHeight
  bool listShown_ = false;
  bool skipClickCloseUp_ = false;                  // the press opened the list: its click keeps it
  AnsiString textBeforeList_;                      // restored when a list is cancelled
  bool listTookText_ = false;                      // the text changed by a list, not by typing
  bool swallowChar_ = false;                       // a key-down closed the MRU list: drop its character
  bool readOnlyFromParams_ = false;

  // Lookup and free-text typing on list columns, the grid's shortcuts, separators, the
  // required marker, word wrap and the column's image (db_grid_inplace_edit_typing.cpp).
 public:
  // Multi-line editing with wrapped text; a change recreates the window.
  bool GetWrapText() const { return wrapText_; }
  void ApplyWrapText(bool value);
  // The column image shown before the text (-1: none).
  Integer GetShownImageIndex() const { return shownImageIndex_; }
  // The one-pixel lines beside the buttons of a flat, unthemed grid (entry 0 the built-in's).
  const std::vector<TShape*>& Separators() const { return separators_; }
  AnsiString TextWithoutSelection();
  // The editor's text becomes the grid's edit text; a lookup column also finds its key.
  void ResolveListText();

 protected:
  void CreateParams(TCreateParams& params) override;
  virtual void RefreshImageIndex();
  // A red dotted line under the text while a required field of an edited record is empty.
  virtual void PaintRequiredMarker(HDC dc);

 private:
  // Enter as Tab, the copy-prior-value and the find shortcuts;
  // true when the key was taken (and zeroed).
  bool GridShortCutKey(Word& key, TShiftState shift);
  // The lookup column's special row by its shortcut: its first cell and value become the
  // cell's; true when the key was the shortcut (and zeroed).
  bool SpecRowShortCut(Word& key, TShortCut shortCut);
  // Typing on a lookup column: completions only (or, with OnNotInList, free text).
  void LookupTyped(TColumnEh* column, AnsiString& text);
  // Completes candidate from the column's lookup data set (or takes it as a free text with
  // OnNotInList), as typing does; false when nothing was taken.
  bool CompleteFromLookup(TColumnEh* column, const AnsiString& candidate);
  // Up and Down in wrapped text: true when they stay with the edit.
  bool WrapLineKey(Word key);
  bool RequiredMarkerDue();
  // The open pick list selects the grid's edit text.
  void ListFollowsText();
  void LayoutSeparators(const std::vector<std::pair<TEditButtonControlEh*, Integer>>& entries, bool flat);
  // A right-to-left column keeps its buttons at the left edge (the text on their right).
  bool ButtonsOnTheLeft();
  std::vector<TShape*> separators_;                // owned as components
  bool wrapText_ = false;
  Integer shownImageIndex_ = -1;
  bool pickListResized_ = false;                   // the user sized the open pick list

  // The drop-down data grid of a lookup column (db_grid_inplace_edit_lookup.cpp).
 public:
  ~TDBGridInplaceEdit() override;
  // The current column's drop-down grid while the style is cesDataList (owned by the
  // column); nullptr otherwise.
  TPopupDataGridEh* LookupList() const { return lookupList_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // Takes the column's drop-down grid as the style's list; nullptr lets it go.
  void AttachLookupList(TPopupDataGridEh* list);
  // Fills and sizes the drop-down grid for column; false when the column has no lookup
  // data set to show.
  bool OpenDataList(TColumnEh* column);
  // The closed list's key and display text become the cell's.
  void AcceptDataList(TColumnEh* column, const Variant& value);
  // What a closing drop-down grid leaves with the column (its size, special-row texts).
  void DataListClosed(TColumnEh* column);
  // A drag from the built-in button into the open list hands the press to the list, so
  // that the release there picks (any list; the data list counts its data area).
  void BuiltInButtonMouseMoved(Integer x, Integer y);
  // False only for a column with OnNotInList whose text is no result in its lookup data set.
  bool LookupTextInList();
  TPopupDataGridEh* lookupList_ = nullptr;         // the column's; freed by the column
  bool listColumnsChanged_ = false;                // the open list's special-row texts changed
  std::unique_ptr<TDataSource> lookupListSource_;  // the lookup data set while the list is open
};

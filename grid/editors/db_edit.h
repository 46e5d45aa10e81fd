// TCustomDBEditEh: a single-line edit with an optional mask that shows and edits one field
// of a data set through TFieldDataLinkEh, or a value of its own when it has neither a data
// source nor a field name. Typing starts the edit; leaving the control (or setting Text or
// Value) posts to the field; Escape shows the field's value again. TDBEditEh is the class
// layouts name.
#pragma once

#include <functional>
#include <memory>

#include "grid/editors/drop_down.h"
#include "grid/editors/edit_button.h"
#include "grid/editors/edit_image.h"
#include "grid/editors/field_data_link_eh.h"
#include "grid/editors/inplace_edit_holder.h"
#include "grid/editors/mru_list.h"
#include "grid/editors/mru_list_box.h"
#include "grid/editors/popup_list_box.h"
#include "platform/ui/controls/mask_edit.h"
#include "platform/ui/controls/hint_window.h"
#include "platform/ui/controls/static_controls.h"

class TDataSource;
class TEditButtonControlEh;
class TField;
class TShape;

// A value as edit text: empty for an array or a value without a text form.
AnsiString TextOfValue(const Variant& value);

using TUpdateDataEventEh = std::function<void(TObject* sender, bool& handled)>;
using TCheckDrawRequiredStateEventEh = std::function<void(TObject* sender, bool& drawState)>;
using TGetImageIndexEventEh = std::function<void(TObject* sender, Integer& imageIndex)>;

// The hint window of an edit's tooltip: it measures and draws with the font the edit hands
// it as hint data (a TFont*).
class TToolTipsWindow : public THintWindow {
 public:
  using THintWindow::THintWindow;
  TRect CalcHintRect(Integer maxWidth, const AnsiString& text, void* data) override;
};

class TCustomDBEditEh : public TCustomMaskEdit, public IDropDownOwnerEh {
 public:
  // How an edit makes the objects it owns from birth: its data link, its main button, the
  // collection of further buttons and its picture. They are made by the base constructor,
  // which C++ never lets reach a descendant's virtual override; a descendant that wants its
  // own kinds derives from these operations, overrides what it needs and passes them to the
  // protected constructor (they are used only while the edit is being built). The edit
  // wires whatever they make to its own handlers afterwards.
  class TCreationEh {
   public:
    virtual ~TCreationEh() = default;
    virtual std::unique_ptr<TFieldDataLinkEh> CreateFieldDataLink(TCustomDBEditEh* edit) const;
    // A hidden TEditButtonEh belonging to the edit.
    virtual std::unique_ptr<TEditButtonEh> CreateMainEditButton(TCustomDBEditEh* edit) const;
    // A collection of TVisibleEditButtonEh items.
    virtual std::unique_ptr<TEditButtonsEh> CreateEditButtonsCollection(TCustomDBEditEh* edit) const;
    virtual std::unique_ptr<TEditImageEh> CreateEditImage(TCustomDBEditEh* edit) const;
  };
  // The plain edit's own kinds.
  static const TCreationEh& DefaultCreation();

  explicit TCustomDBEditEh(TComponent* owner);
  ~TCustomDBEditEh() override;

  virtual TDataSource* GetDataSource() const { return dataLink_->GetDataSource(); }
  virtual void SetDataSource(TDataSource* value);
  virtual AnsiString GetDataField() const { return dataLink_->GetFieldName(); }
  virtual void SetDataField(const AnsiString& value);
  TField* Field() const { return dataLink_->Field(); }
  TFieldDataLinkEh* DataLink() const { return dataLink_.get(); }

  // Bound: puts the data set into edit mode; then applies and posts the text (not again
  // from inside OnUpdateData). A failed post shows the field's value again and raises.
  void SetText(const AnsiString& value);
  AnsiString GetText() { return TCustomMaskEdit::GetText(); }
  Variant GetValue() { return ValueFromText(); }
  void SetValue(const Variant& value);
  // An empty Text: a bound edit posts it to the field, as any text set by the program.
  void Clear() override;

  // The assigned alignment, else the field's.
  TAlignment GetAlignment() const;
  bool AlignmentAssigned() const { return alignmentAssigned_; }
  void SetAlignment(TAlignment value);
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  void SetEditMask(const TEditMask& value);
  // The mask was set on the edit itself rather than taken from the field.
  bool EditMaskAssigned() const { return editMaskAssigned_; }

  // A red dotted line under the text while a required value is missing.
  bool GetHighlightRequired() const { return highlightRequired_; }
  void SetHighlightRequired(bool value);
  TCheckDrawRequiredStateEventEh OnCheckDrawRequiredState;

  TMRUListEh* MRUList() const { return mruList_.get(); }
  // These copy the given settings into the edit's own objects, which stay the edit's.
  void SetMRUList(TMRUListEh* value) { mruList_->Assign(value); }
  void SetEditButton(TEditButtonEh* value) { editButton_->Assign(value); }
  void SetEditButtons(TEditButtonsEh* value) { editButtons_->Assign(value); }
  // The drop-down of recently used texts; nullptr until first opened.
  TMRUListboxEh* MRUListBox() const { return mruListBox_; }
  TUpdateDataEventEh OnUpdateData;

  // The main button (hidden unless a descendant shows it) and the further buttons, laid
  // out inside the right edge, the main button innermost.
  TEditButtonEh* EditButton() const { return editButton_.get(); }
  TEditButtonsEh* EditButtons() const { return editButtons_.get(); }
  bool GetFlat() const { return flat_; }
  void SetFlat(bool value);
  // Total width of the button controls and their separator lines; the text area is the
  // client area less it (and less the image area).
  Integer ButtonWidth() const { return buttonWidth_; }
  // The common height of the visible button controls (the largest Integer without one).
  Integer ButtonHeight() const { return buttonHeight_; }
  // The control of the main button (index 0) or of EditButtons item index - 1, and the
  // separator line on its inner side (shown, one pixel wide, in flat unthemed edits).
  TEditButtonControlEh* ButtonControl(Integer index) const;
  TShape* ButtonSeparator(Integer index) const;
  // Client rectangles: the buttons' group at the right (left reading right to left), the
  // picture at the left (right), and what remains for the text.
  TRect ButtonRect();
  TRect ImageRect();
  virtual TRect GetTextAreaRect();
  // Reading right to left mirrors the buttons and the picture: a change of BiDiMode, its own
  // or its parent's, makes the window again.

  // The picture at the text's start; Images also shows it. The index follows the value
  // (a number picks the image) unless the OnGetImageIndex handler says otherwise.
  TEditImageEh* EditImage() const { return editImage_.get(); }
  TCustomImageList* GetImages() const { return editImage_->GetImages(); }
  void SetImages(TCustomImageList* value);
  // The width of the picture area laid out when the window was made; 0 without one.
  Integer ImageWidth() const { return imageWidth_; }
  // Assigning the handler chooses the picture again at once.
  const TGetImageIndexEventEh& GetOnGetImageIndex() const { return onGetImageIndex_; }
  void SetOnGetImageIndex(TGetImageIndexEventEh handler);

  // The border and buttons show as active while focused, under the pointer, or always
  // with AlwaysShowBorder.
  bool GetAlwaysShowBorder() const { return alwaysShowBorder_; }
  void SetAlwaysShowBorder(bool value);
  bool BorderActive() const { return borderActive_; }
  // Tooltips: a text too long for the text area shows in full under the edit as a hint.
  bool GetTooltips() const { return tooltips_; }
  void SetTooltips(bool value);
  // Enter and Tab are typed into the text instead of going to the dialog; word-wrapped
  // text breaks into lines within the text area (the window is made again).
  bool GetWantReturns() const { return wantReturns_; }
  void SetWantReturns(bool value);
  bool GetWantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // AutoSize also follows the edit's own height rule (flat look, picture height).
  void SetAutoSize(bool value) override;
  // A password character makes the window single-line (it is made again).
  void SetPasswordChar(char value);
  // The edit's own hint setting; the control shows hints when this or Tooltips is set.
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  TButtonClickEventEh OnButtonClick;
  TButtonDownEventEh OnButtonDown;

  // In-place mode lasts while a holder is set: the holder sees every message and key
  // first, places, shows and hides the edit and decides whether it may modify. A control
  // that does not implement IInplaceEditHolderEh is refused.
  TWinControl* GetInplaceEditHolder() const { return inplaceHolder_; }
  void SetInplaceEditHolder(TWinControl* value);
  bool InplaceMode() const { return holder_ != nullptr; }
  // In place: an empty rectangle hides the edit; any other shows it there and, when the
  // holder has the focus, passes the focus on. Otherwise the bounds become rect.
  void PlaceAt(const TRect& rect);
  // In place these follow the window alone (hiding gives the focus back to the holder);
  // otherwise they are the control's own.
  void Hide();
  bool GetVisible() const;
  void SetVisible(bool value);
  void SetFocus() override;
  // Escape or undo: the field's value is shown again, all selected.
  void Reset() override;

  void CloseUp(bool accept) override { CloseDropDown(accept); }
  // The edit's part of a drop-down: the main button stays down while it is open.
  virtual void OpenDropDown();
  virtual void CloseDropDown(bool accept);

 protected:
  // A descendant's own kinds of the objects the edit makes while it is built.
  TCustomDBEditEh(TComponent* owner, const TCreationEh& creation);
  // The control of a button, made when the buttons are laid out: owned by and parented to
  // the edit, 10 x 17 pixels, replicatable, visible, not transparent.
  virtual TEditButtonControlEh* CreateButtonControl();
  // Neither a data source nor a field name: the edit works on a value of its own.
  virtual bool IsDataIndependent() const { return dataLink_->DataIndependent(); }
  // The link opened or closed.
  virtual void LinkActiveChanged();
  // The link's data set entered or left an editing state.
  virtual void LinkEditingChanged();
  // Value's step after the data set is put into edit mode: applies and posts.
  virtual void AssignValue(const Variant& value);
  virtual void ApplyText(const AnsiString& text);
  virtual void ApplyValue(const Variant& value);
  virtual Variant ValueFromText();
  virtual bool AcceptsChar(char c);
  // The alignment when none was assigned: the field's, left without one.
  virtual TAlignment AlignmentByField() const;
  virtual void StoreDataLinkText();
  // The mask a field shows its value through: the field's edit mask, none without a field.
  virtual TEditMask EditMaskByField() const;
  // Unless EditMask was set explicitly, the mask becomes EditMaskByField, or none when not
  // fromField.
  void MaskByField(bool fromField);
  virtual void RefreshFromField();
  // Read-only unless the link is editing (or OnUpdateData may post in edit state).
  virtual void ApplyReadOnlyState();
  // The colour behind the text: the edit's own, or the read-only look's while the data set
  // refuses edits and the edit keeps the default window colour.
  TColor BackgroundColor() const;
  // Repaints when the read-only look comes or goes.
  void UpdateReadOnlyLook();
  virtual void PostToLink();
  virtual void ReleaseFieldMaxLength();
  // Puts a bound data set into edit mode, applies, and posts unless OnUpdateData runs.
  void PostAndApply(const std::function<void()>& apply);
  bool HasFocusedState() const { return focused_; }
  // The read-only setting of the window, apart from the ReadOnly property.
  void SetControlReadOnly(bool value) { TCustomMaskEdit::SetReadOnly(value); }

  // In place the holder sees each key first; a key it keeps from the edit (sets to 0)
  // goes no further. The edit's own handling is HandleKeyDown and HandleKeyPress.
  void KeyDown(Word& key, TShiftState shift) final;
  void KeyUp(Word& key, TShiftState shift) override;
  virtual void HandleKeyDown(Word& key, TShiftState shift);
  virtual void HandleKeyPress(char& key);
  void KeyPress(char& key) final;
  void WndProc(TMessage& message) override;
  // Left-aligned or focused text is the window's own; other alignments are drawn here.
  void PaintWindow(HDC dc) override;
  // The text drawn by PaintWindow: a copy painted for a grid shows the field's display text.
  virtual AnsiString TextForPainting();
  // Being designed without live data, the edit shows its own name instead of a text.
  bool ShowsOwnName() const;
  virtual void DrawRequiredMark(HDC dc);
  void CMShowingChanged(TMessage& m) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  void Change() override;
  bool EditCanModify() override;
  void CMEnter(TMessage& m) override;
  void CMExit(TMessage& m) override;
  void Dispatch(TMessage& message) override;
  void CreateParams(TCreateParams& params) override;
  // Sets the window's right-to-left style bits from the settings (right-to-left locales only).
  void CorrectRightToLeftStyle(TAlignment effectiveAlignment);
  void CreateWnd() override;
  void Resize() override;
  void CMFontChanged(TMessage& m) override;
  // With AutoSize and a single border: the font's height plus the border part, which a
  // flat edit keeps two border heights thinner.
  virtual void FitHeightToFont();
  // The AutoSize rule: on window creation, font changes and AutoSize changes.
  virtual void ApplyAutoSize();
  // The window's show-hint setting is Tooltips or ShowHint.
  virtual void ApplyHintState();
  // The MRU drop-down, made on its first use (hidden, owned by the edit).
  virtual TMRUListboxEh* CreateMRUListBox();
  // The user resized the open MRU drop-down: the list keeps its rows and width.
  virtual void MRUListResized();
  // The first image index before the value's number: none for a plain edit.
  virtual Integer BaseImageIndex() { return -1; }
  virtual void RefreshImageIndex();
  // The edit is enabled and its link active.
  virtual bool AreButtonsEnabled() const;
  void DefaultHandler(TMessage& message) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void CMHintShow(TMessage& m) override;
  void CMEnabledChanged(TMessage& m) override;
  void CMColorChanged(TMessage& m) override;
  void CMSysColorChange(TMessage& m) override;
  void CMParentShowHintChanged(TMessage& m) override;
  // What a press on the main button does: opens the drop-down (not for up-down styles).
  virtual void MainButtonPressed(bool topButton);
  // The pointer moved over a button control (sender) while over it or pressing it.
  virtual void ButtonMouseMoved(TObject* sender, TShiftState shift, Integer x, Integer y);
  // A button control (sender) was pressed: the edit takes the focus, then OnButtonDown and
  // the main button's menu or MainButtonPressed, or a further button's OnDown and menu.
  virtual void ButtonPressedDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled);
  // A button control (sender) was clicked: the button's Click and OnButtonClick; an
  // unhandled click on the main button closes an open drop-down.
  virtual void ButtonClicked(TObject* sender);
  // The press on a button control (sender) ended at x, y (its client coordinates).
  virtual void ButtonMouseReleased(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  // Whether the recent text item is offered for the text typed: it begins with it, as the
  // list's OnFilterMatch may decide otherwise.
  virtual void MatchMRUItem(const AnsiString& item, bool& accept);
  // The user changed the text: the recent texts drop down or close.
  virtual void TextChangedByUser();
  // Entering (true) and leaving (false): the link shows the field's edit text or its
  // display text.
  virtual void SetFocusedState(bool value);
  virtual bool DroppedDown() const { return false; }
  // The character of the WM_CHAR being handled, with its trail byte for a double-byte
  // one; a key press that consumes it drops the trail byte's message too.
  const AnsiString& CompleteKeyPress() const { return completeKeyPress_; }
  // The last character message was consumed (by the holder, the key handling, or before
  // it reached them), not handed to the window's text.
  bool CharConsumed() const { return charConsumed_; }
  // Key with shift is the ShortCut of a button that would take it.
  bool IsEditButtonShortCut(Word key, TShiftState shift) const { return ButtonIndexOfShortCut(key, shift) >= 0; }
 private:
  void InplaceMove(const TRect& rect, bool redraw);
  // A masked edit without a selection moves its caret two places back (not below 0).
  void ReplaceCaret();
  void LayoutButtons();
  void UpdateButtonStates();
  // The button control entry whose ShortCut is key with shift (the main button only while
  // buttons are enabled); -1 for none.
  Integer ButtonIndexOfShortCut(Word key, TShiftState shift) const;
  // A button whose ShortCut is key with shift is pressed and clicked; true when one was.
  bool PressButtonByShortCut(Word key, TShiftState shift);
  void UpdateBorderState();
  // Sets the window's formatting rectangle to the text area, keeping the caret in view.
  void ApplyTextArea();
  // The text, measured in the edit's font, is wider or taller than the text area.
  bool TextOverflows();
  // The rectangle the edit paints its own text in.
  TRect PaintRect();
  bool NoOwnFrame() const;
  void DrawImage(HDC dc);
  void PopupDropdownMenu(TPopupMenu* menu, TControl* sender);
  // A child control holding the mouse capture is told to let it go.
  void CancelChildCapture();
  // The sender of a cancel-mode notification is this edit, a child, or the MRU list box.
  bool OwnsCancelSource(TControl* sender) const;
  // Runs handle as the user's input: a text change it makes runs TextChangedByUser after it.
  void AsUserInput(const std::function<void()>& handle);
  void MRUDropDown();
  void MRUCloseUp(bool accept);

  std::unique_ptr<TFieldDataLinkEh> dataLink_;
  std::unique_ptr<TMRUListEh> mruList_;
  bool readOnly_ = false;
  bool readOnlyLook_ = false;  // drawn in the read-only look (BackgroundColor)
  bool alignmentAssigned_ = false;
  TAlignment alignment_ = taLeftJustify;
  TAlignment loadedAlignment_ = taLeftJustify;  // the field's alignment at the last load
  bool editMaskAssigned_ = false;
  bool dataPosting_ = false;  // OnUpdateData is running
  bool focused_ = false;      // the edit has the focus (set on enter and exit)
  std::unique_ptr<TEditButtonEh> editButton_;
  std::unique_ptr<TEditButtonsEh> editButtons_;
  struct ButtonEntry {
    TShape* separator;               // owned as a component
    TEditButtonControlEh* control;   // owned as a component
  };
  std::vector<ButtonEntry> buttonControls_;  // 0 is the main button's
  Integer buttonWidth_ = 0;
  Integer buttonHeight_ = 0;                 // common height of the visible button controls
  std::unique_ptr<TEditImageEh> editImage_;
  Integer imageWidth_ = 0;                   // the picture area laid out at window creation
  TGetImageIndexEventEh onGetImageIndex_;
  bool alwaysShowBorder_ = false;
  bool borderActive_ = false;                // focused, under the pointer, or always
  bool mouseAbove_ = false;
  bool tooltips_ = false;
  bool showHint_ = false;
  bool applyingHint_ = false;
  bool wantReturns_ = false;
  bool wantTabs_ = false;
  bool wordWrap_ = false;                // ApplyHintState restores the parent's control
  bool flat_ = false;
  bool highlightRequired_ = false;
  bool noClickCloseUp_ = false;  // the click ending the press that opened a drop-down keeps it open
  bool userTyping_ = false;      // a message of the user's input is being handled
  bool userTextChanged_ = false; // it changed the text
  bool charConsumed_ = false;    // the character being handled went no further than KeyPress
  AnsiString completeKeyPress_;  // the character being typed, both bytes of a double-byte one
  TMRUListboxEh* mruListBox_ = nullptr;    // made on first use; owned as a component
  TWinControl* inplaceHolder_ = nullptr;    // the hosting control in in-place mode
  IInplaceEditHolderEh* holder_ = nullptr;  // inplaceHolder_'s interface
};

class TDBEditEh : public TCustomDBEditEh {
 public:
  using TCustomDBEditEh::TCustomDBEditEh;
};

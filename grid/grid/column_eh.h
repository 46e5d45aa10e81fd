// TColumnEh: one data column of a data grid: which field it shows, how it looks and how its
// values are picked, shown, edited and written back. Most properties have an own value and a
// default taken from the field, the grid or the grid's ColumnDefValues; a property reads its
// own value only once set (its member of AssignedProps), so a column follows the grid and
// the field until the user overrides it. TDBGridColumnEh is the data grid's column class.
//
// A column works without a grid too; then every default is the one for a column without
// grid (Width 64, Color clWindow, ReadOnly False ...).
#pragma once

#include <memory>

#include "grid/editors/edit_button.h"
#include "grid/editors/mru_list.h"
#include "grid/editors/extra_list_row.h"
#include "grid/grid/column_drop_down_box_owner_eh.h"
#include "grid/grid/column_footer_eh.h"
#include "grid/grid/column_title_eh.h"
#include "grid/grid/db_grid_types.h"
#include "grid/grid/st_filter_eh.h"
#include "platform/classes/collection.h"
#include "platform/classes/string_list.h"
#include "platform/ui/graphics/imagelist.h"

class TColumnDropDownBoxEh;
class TCustomImageList;
class TDataSet;
class TPopupDataGridEh;
class TField;
class TPopupMenu;

class TColumnEh : public TCollectionItem, public IColumnDropDownBoxOwnerEh {
 public:
  explicit TColumnEh(TCollection* collection);
  // Leaves the grid's sort list (unmarking itself) and frees what it owns.
  ~TColumnEh() override;

  // The grid of the collection; nullptr without one.
  TCustomDBGridEh* OwnerGrid() const;
  TColumnEhAssignedProps AssignedProps() const { return assigned_; }
  bool IsAssigned(TColumnEhAssignedProp p) const { return (assigned_ & PropBit(p)) != 0; }
  // What get(this) reads while p is not assigned: the value a layout need not store.
  template <class F>
  auto UnassignedValue(TColumnEhAssignedProp p, F get) {
    const TColumnEhAssignedProps saved = assigned_;
    assigned_ &= ~PropBit(p);
    struct Restore {
      TColumnEhAssignedProps& to;
      TColumnEhAssignedProps value;
      ~Restore() { to = value; }
    } restore{assigned_, saved};
    return get(this);
  }
  // Layouts carry the row-panel line and span as "InRowLinePos" and "InRowLineHeight".
  void DefineProperties(TFiler& filer) override;
  // Generated from a field by the grid (not Stored).
  virtual bool IsDefaultColumn() const { return !Stored; }

  // --- the field ---
  // The bound field, resolved by name on first need while the data set is open (or has
  // persistent fields); nullptr when there is none.
  TField* GetField();
  AnsiString GetFieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);
  virtual void BindField(TField* field);
  // Forgets the cached field (the data set's field objects may change).
  void DropFieldCache() { field_ = nullptr; }
  TField* CachedField() const { return field_; }

  // --- looks ---
  TAlignment GetAlignment();
  virtual void SetAlignment(TAlignment value);
  TColor GetColor() const;
  void SetColor(TColor value);
  TFont* GetFont();
  void SetFont(TFont* value);
  TTextLayout GetLayout() const;
  void SetLayout(TTextLayout value);
  bool GetWordWrap();
  virtual void SetWordWrap(bool value);
  bool GetEndEllipsis() const;
  void SetEndEllipsis(bool value);
  bool GetCheckboxes();
  void SetCheckboxes(bool value);
  bool GetHideDuplicates() const { return hideDuplicates_; }
  virtual void SetHideDuplicates(bool value);
  bool GetHighlightRequired() const;
  virtual void SetHighlightRequired(bool value);
  bool GetShowImageAndText() const { return showImageAndText_; }
  void SetShowImageAndText(bool value);
  TCustomImageList* GetImageList() const { return imageList_; }
  void SetImageList(TCustomImageList* value);
  // Forgets the image list without calling it: the list is being freed and has let go of
  // its change links itself.
  void ImageListFreed();
  TBiDiMode GetBiDiMode() const;
  void SetBiDiMode(TBiDiMode value);
  // Only in a Middle-East locale (SysLocaleMiddleEast, off for the system's own locale):
  // any BiDiMode but bdLeftToRight reads right to left, bdRightToLeft also aligns so.
  bool ReadsRightToLeft() const;
  virtual bool AlignsRightToLeft() const;
  AnsiString GetDisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& value);
  AnsiString GetEditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& value);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);

  // --- input method ---
  // The input method the grid asks for while this column is current: the column's own once
  // assigned, else the grid's (the column's own without a grid).
  TImeMode GetImeMode();
  virtual void SetImeMode(TImeMode value);
  TImeName GetImeName();
  virtual void SetImeName(const TImeName& value);
  // Whether the column's value equals the grid's (then it need not be stored).
  bool ImeModeIsGrids();
  bool ImeNameIsGrids();

  // --- behaviour ---
  bool GetReadOnly();
  virtual void SetReadOnly(bool value);
  bool GetTextEditing();
  void SetTextEditing(bool value);
  bool GetToolTips() const;
  void SetToolTips(bool value);
  bool GetAlwaysShowEditButton() const;
  void SetAlwaysShowEditButton(bool value);
  bool GetAutoDropDown() const;
  void SetAutoDropDown(bool value);
  bool GetDblClickNextVal() const;
  void SetDblClickNextVal(bool value);
  bool GetDropDownShowTitles() const;
  void SetDropDownShowTitles(bool value);
  bool GetDropDownSizing() const;
  void SetDropDownSizing(bool value);
  TColumnButtonStyleEh GetButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TColumnButtonStyleEh value);
  Integer GetDropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(Integer value);
  AnsiString GetLookupDisplayFields();
  virtual void SetLookupDisplayFields(const AnsiString& value);
  Integer GetNotInKeyListIndex() const { return notInKeyListIndex_; }
  void SetNotInKeyListIndex(Integer value);
  TPopupMenu* GetPopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* value);
  Cardinal DropDownRows = 7;
  long double Increment = 1.0L;
  Integer Tag = 0;
  // True for columns the user defined; the grid clears it for the columns it generates.
  bool Stored = true;

  // Texts offered and the keys stored for them (created on first read); setting copies,
  // nullptr frees.
  TStrings* GetPickList();
  void SetPickList(TStrings* value);
  TStrings* GetKeyList();
  void SetKeyList(TStrings* value);
  bool HasPickList() const { return pickList_ && pickList_->Count() > 0; }
  bool HasKeyList() const { return keyList_ && keyList_->Count() > 0; }

  // --- width ---
  // Own width once assigned, else DefaultWidth.
  Integer GetWidth();
  virtual void SetWidth(Integer value);
  // 64 without grid; the grid's default column width without field; else the field's
  // DisplayWidth in "0" characters of the column font.
  Integer DefaultWidth();
  Integer GetMaxWidth() const { return maxWidth_; }
  void SetMaxWidth(Integer value);
  Integer GetMinWidth() const { return minWidth_; }
  void SetMinWidth(Integer value);
  // The width limited by MinWidth and MaxWidth (0: no limit).
  Integer ClampWidth(Integer width) const;
  bool GetAutoFitColWidth() const { return autoFitColWidth_; }
  virtual void SetAutoFitColWidth(bool value);
  // The reference width that auto-fit distributes the grid's width in proportion to.
  Integer InitWidth = 0;
  // The column was put into a collection: the first time, InitWidth becomes the width it
  // reads there.
  void EnteredCollection();
  virtual void OptimizeWidth();
  // Row-panel placement.
  Integer GetInRowLinePos() const { return std::max<Integer>(inRowLinePos_, 0); }
  void SetInRowLinePos(Integer value);
  Integer GetInRowLineHeight() const { return std::max<Integer>(inRowLineHeight_, 1); }
  void SetInRowLineHeight(Integer value);
  // Row-panel mode: the column's place inside the panel, kept by the grid's panel layout.
  Integer PanelLeft = 0;
  Integer PanelTop = 0;
  Integer PanelWidth = 0;   // Width when visible, else 0
  Integer PanelHeight = 0;

  // --- owned parts ---
  TColumnTitleEh* GetTitle() const { return title_.get(); }
  void SetTitle(TColumnTitleEh* value) { title_->Assign(value); }
  TColumnFooterEh* GetFooter() const { return footer_.get(); }
  void SetFooter(TColumnFooterEh* value) { footer_->Assign(value); }
  TColumnFootersEh* GetFooters() const { return footers_.get(); }
  void SetFooters(TColumnFootersEh* value) { footers_->Assign(value); }
  TEditButtonsEh* GetEditButtons() const { return editButtons_.get(); }
  void SetEditButtons(TEditButtonsEh* value) { editButtons_->Assign(value); }
  TSpecRowEh* GetDropDownSpecRow() const { return specRow_.get(); }
  void SetDropDownSpecRow(TSpecRowEh* value) { specRow_->Assign(value); }
  TMRUListEh* GetMRUList() const { return mruList_.get(); }
  TSTColumnFilterEh* GetSTFilter() const { return stFilter_.get(); }
  void SetSTFilter(TSTColumnFilterEh* value) { stFilter_->Assign(value); }
  void SetMRUList(TMRUListEh* value) { mruList_->Assign(value); }
  // Footers[row] when the list has that row, else Footer.
  TColumnFooterEh* FooterOfRow(Integer row) const;
  void RebindFooterSums();

  // --- values (the current record of the grid's data set) ---
  TColumnValueKindEh GetValueKind();
  AnsiString GetDisplayText();
  // The same into text, whose storage is reused (for readers of many cells in a row).
  void GetDisplayText(AnsiString& text);
  // The editor's start text; also sets the grid's editor key value and start text.
  AnsiString GetEditorText();
  // The editor's start text before the cell hook has seen it; also sets the editor key value.
  AnsiString FieldEditorText();
  void SetEditorText(const AnsiString& value);
  AnsiString GetEditorMask();
  bool AcceptsChar(char c);
  AnsiString FilterText(const AnsiString& text);
  // The same into out, whose storage is reused.
  void FilterText(const AnsiString& text, AnsiString& out);
  // FilterText would give text back unchanged.
  bool AcceptsText(const AnsiString& text);
  TCheckBoxState GetCheckboxState();
  void SetCheckboxState(TCheckBoxState value);
  Integer GetImageIndex();
  void FillCellParams(TColCellParamsEh& params);
  bool CellTextEditing();
  // Whether the current cell may be changed; with tryEdit the data set is put in edit mode.
  bool CanModifyData(bool tryEdit);
  // Writes back a text (useText) or a value, through OnUpdateData first.
  void StoreValue(AnsiString text, Variant value, bool useText);
  // Moves the value one step: +1 forward; any other step counts as backward for lists.
  void StepValue(long double step);
  bool AcceptsData();
  // The data set a lookup column's list comes from: its drop-down box's list source when set,
  // else the field's lookup data set. nil without either.
  TDataSet* LookupListDataSet();
  bool LookupKeyExists();
  // Whether the current record's lookup keys show as the drop-down's special row (its value,
  // or, when it stands for keys not in the list, a key that is missing).
  bool ShowsSpecRow();
  bool LookupValueAssigned();
  Integer NeededRowHeight();
  bool HeightExceedsLine(Integer height);
  // The width the column's edit buttons take from a cell.
  Integer EditButtonsWidth();
  virtual void GetColCellParams(bool editMode, TColCellParamsEh& params);

  // --- lifecycle ---
  virtual void ResetToDefaults();
  void SyncDefaultFont();
  void Assign(TPersistent* source) override;
  AnsiString GetDisplayName() override;
  // Moves the column as the user does (the same as SetIndex).
  void SetColumnIndex(Integer value) { SetIndex(value); }
  // Moves the column within its collection; a generated column moves its field to where the
  // field now shown at the target stands, so the data set's field order follows the columns.
  // Column classes that keep settings by position override it to carry them along.
  virtual void SetIndex(Integer value);
  // Called before a property an export reads changes: the grid keeps a copy's promises.
  void ExportedPropertyChanging() const;
  // Signals an item change (allItems false) or a change of all items to the collection.
  void NotifyChanged(bool allItems) { Changed(allItems); }

  TGetColCellParamsEventEh GetOnGetCellParams() const { return onGetCellParams_; }
  void SetOnGetCellParams(const TGetColCellParamsEventEh& value);
  TColCellUpdateDataEventEh OnUpdateData;
  TNotInListEventEh OnNotInList;
  TButtonClickEventEh OnEditButtonClick;
  TButtonDownEventEh OnEditButtonDown;
  TDBGridEhAdvDrawColumnDataEvent OnAdvDrawDataCell;
  TColumnCheckDrawRequiredStateEventEh OnCheckDrawRequiredState;
  // Cell tooltips of the column's cells, asked when the grid's own events leave them.
  TDBGridEhHintShowPauseEvent OnHintShowPause;
  TDBGridEhDataHintShowEvent OnDataHintShow;

 protected:
  virtual std::unique_ptr<TColumnTitleEh> CreateTitle();
  virtual std::unique_ptr<TColumnFooterEh> CreateFooter();
  virtual std::unique_ptr<TColumnFootersEh> CreateFooterList();
  virtual std::unique_ptr<TEditButtonsEh> MakeEditButtons();
  virtual std::unique_ptr<TSTColumnFilterEh> CreateSTFilter();
  virtual void SpecRowChanged(TObject* sender);

 private:
  friend class TColumnTitleEh;
  friend class TColumnFooterEh;
  void MarkAssigned(TColumnEhAssignedProp p) { assigned_ |= PropBit(p); }
  void ClearAssigned(TColumnEhAssignedProps props) { assigned_ &= ~props; }
  // Stores value and marks p unless p is assigned and equal; signals an item change.
  template <class T>
  void SetAssigned(TColumnEhAssignedProp p, T& field, const T& value);
  TFont* DefaultFont() const;
  void FontChanged(TObject* sender);
  TDataSet* GridDataSet() const;
  bool GridLinkActive() const;
  // The field a lookup writes: the first key field; else the field itself.
  TField* ModifiedField(TField* field) const;
  bool DefaultWordWrap();
  bool DefaultTextEditing();
  // The field an edit changes when the grid, the column and the field allow one (the
  // checks before the cell parameters are asked); nullptr otherwise.
  TField* EditableField(bool stepping);
  bool GridAllowsEdit(TField* modified) const;
  void RepaintGrid();
  // While the grid is designed: the lookup grid shows the bound field's lookup list.
  void FeedDesignLookup();

  TAlignment alignment_ = taLeftJustify;
  TColumnEhAssignedProps assigned_ = 0;
  TBiDiMode biDiMode_ = bdLeftToRight;
  TColumnButtonStyleEh buttonStyle_ = cbsAuto;
  bool checkboxes_ = false;
  TColor color_ = clWindow;
  bool dblClickNextVal_ = false;
  AnsiString displayFormat_;
  bool dropDownShowTitles_ = false;
  bool dropDownSizing_ = false;
  std::unique_ptr<TSpecRowEh> specRow_;
  std::unique_ptr<TEditButtonsEh> editButtons_;
  AnsiString editMask_;
  TField* field_ = nullptr;                   // cached; not owned
  AnsiString fieldName_;
  std::unique_ptr<TFont> font_;               // own font; mirrors the default until assigned
  std::unique_ptr<TColumnTitleEh> title_;
  std::unique_ptr<TColumnFooterEh> footer_;
  std::unique_ptr<TColumnFootersEh> footers_;
  bool hideDuplicates_ = false;
  bool highlightRequired_ = false;
  TCustomImageList* imageList_ = nullptr;     // not owned
  std::unique_ptr<TChangeLink> imageChangeLink_;
  TTextLayout layout_ = tlTop;
  std::unique_ptr<TStringList> keyList_;      // created on first read
  Integer maxWidth_ = 0;
  Integer minWidth_ = 0;
  std::unique_ptr<TMRUListEh> mruList_;
  Integer notInKeyListIndex_ = -1;
  TGetColCellParamsEventEh onGetCellParams_;
  std::unique_ptr<TStringList> pickList_;     // created on first read
  TPopupMenu* popupMenu_ = nullptr;           // not owned
  bool readOnly_ = false;
  TImeMode imeMode_ = imDontCare;  // own input-method mode, used once assigned
  TImeName imeName_ = DefaultIme();  // own input method, used once assigned
  bool showImageAndText_ = false;
  bool textEditing_ = true;
  bool toolTips_ = false;
  bool visible_ = true;
  Integer width_ = 0;
  Integer inRowLinePos_ = 0;
  Integer inRowLineHeight_ = 1;
  bool alwaysShowEditButton_ = false;
  bool autoDropDown_ = false;
  bool autoFitColWidth_ = true;
  Integer dropDownWidth_ = 0;
  bool endEllipsis_ = false;
  AnsiString lookupDisplayFields_;
  bool wordWrap_ = false;
  bool initWidthTaken_ = false;  // InitWidth was taken inside a collection
  std::unique_ptr<TSTColumnFilterEh> stFilter_;

  // The lookup drop-down: its settings and the data grid it opens
  // (column_drop_down_box_eh.cpp). Both are made on first use and owned by the column.
 public:
  TColumnDropDownBoxEh* GetDropDownBox();
  void SetDropDownBox(TColumnDropDownBoxEh* value);
  // Made on first use, without owner, named "DataList".
  TPopupDataGridEh* GetLookupGrid() override;
  TPopupDataGridEh* LookupGridIfAny() const { return lookupGrid_.get(); }
  // The drop-down's own grid events: kept by the lookup grid, which reading or setting one
  // makes when needed.
  TCheckTitleEhBtnEvent GetOnDropDownBoxCheckButton();
  void SetOnDropDownBoxCheckButton(const TCheckTitleEhBtnEvent& value);
  TDrawColumnEhCellEvent GetOnDropDownBoxDrawColumnCell();
  void SetOnDropDownBoxDrawColumnCell(const TDrawColumnEhCellEvent& value);
  TGetCellEhParamsEvent GetOnDropDownBoxGetCellParams();
  void SetOnDropDownBoxGetCellParams(const TGetCellEhParamsEvent& value);
  TNotifyEvent GetOnDropDownBoxSortMarkingChanged();
  void SetOnDropDownBoxSortMarkingChanged(const TNotifyEvent& value);
  TTitleEhClickEvent GetOnDropDownBoxTitleBtnClick();
  void SetOnDropDownBoxTitleBtnClick(const TTitleEhClickEvent& value);
  bool HasDropDownBox() const { return dropDownBox_ != nullptr; }
  // The box's owner side: the grid of the column hears of freed components.
  void DropDownBoxFreeNotification(TComponent* component) override;
  TDBLookupGridEhOptions GetDropDownBoxOptions() const override;
  void SetDropDownBoxOptions(TDBLookupGridEhOptions value) override;

 private:
  struct DropDownDeleter {
    void operator()(TColumnDropDownBoxEh* box) const;
    void operator()(TPopupDataGridEh* grid) const;
  };
  std::unique_ptr<TColumnDropDownBoxEh, DropDownDeleter> dropDownBox_;
  std::unique_ptr<TPopupDataGridEh, DropDownDeleter> lookupGrid_;
};

class TDBGridColumnEh : public TColumnEh {
 public:
  using TColumnEh::TColumnEh;
};

// The text of a field's value through a format: the display text without a format; "" for
// Null; numeric and date-time fields format their value; other fields give "".
AnsiString FormatFieldText(TField* field, const AnsiString& format);
void FormatFieldText(TField* field, const AnsiString& format, AnsiString& text);
// Whether a check-box key-list entry ("Y;y;1") names value (locale, any case); an entry
// ending in ";" also matches the empty value.
bool KeyListEntryMatches(const AnsiString& entry, const AnsiString& value);
// The effective edit-button kind: 0 none, else the button style (cbsAuto resolved from a
// modifiable lookup, a pick list or a date/time field to cbsDropDown).
TColumnButtonStyleEh ColumnButtonKind(TColumnEh* column);
// The field's value as a 32-bit integer when its type and value allow it, else def.
Integer FieldValueAsInteger(TField* field, Integer def);
// The field's ReadOnly; for a lookup field with key fields whether every key field is.
bool FieldCountsAsReadOnly(TField* field);

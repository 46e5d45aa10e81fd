// TDBLookupGridEh: a read-only data grid over a list data set from which the user picks one
// record. The picked record's key (the list's KeyField values) becomes KeyValue and, when the
// grid is bound to fields of another data set (DataSource + DataField), is written into them.
// A special row (TSpecRowEh) may stand above the data, for instance for "no value"; typing
// searches the ListField incrementally, and the height always holds whole rows.
//
// Two data sets take part: the list data set, reached through the data grid's own link
// (ListSource, or in lookup mode the internal LookupSource), and the bound data set reached
// through DataLink. Lookup mode: DataField names one lookup field, which supplies the list
// data set, the key fields and the fields that receive the key.
//
// Rows: the special row, when visible, is one more fixed row under the titles (the data
// grid counts it with the filter rows), so data rows start below it.
#pragma once

#include <memory>

#include "grid/editors/extra_list_row.h"
#include "grid/editors/field_values.h"
#include "grid/grid/column_def_values_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "platform/data/data_link.h"

class TDBLookupGridEh;

// The link to the bound data set; it only reports to its grid (none after the grid goes).
class TLookupGridDataLinkEh : public TDataLink {
 public:
  explicit TLookupGridDataLinkEh(TDBLookupGridEh* grid) : grid_(grid) {}
  TDBLookupGridEh* Grid() const { return grid_; }
  void Detach() { grid_ = nullptr; }

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void FocusControl(TField** field) override;

 private:
  TDBLookupGridEh* grid_;  // the owning grid; not owned
};

// A lookup column's cell of the special row. Values never set come from the grid's special
// row (text: the row's cell at the column's index); without a lookup grid the own values.
class TGridColumnSpecCellEh : public TPersistent {
 public:
  explicit TGridColumnSpecCellEh(TColumnEh* owner);
  ~TGridColumnSpecCellEh() override;

  AnsiString GetText() const;
  void SetText(const AnsiString& value);
  TColor GetColor() const;
  void SetColor(TColor value);
  TFont* GetFont();
  void SetFont(TFont* value) { font_->Assign(value); }
  bool TextAssigned() const { return textAssigned_; }
  bool ColorAssigned() const { return colorAssigned_; }
  bool FontAssigned() const { return fontAssigned_; }
  // Text and colour through their getters; the font only when the source's is assigned.
  void Assign(TPersistent* source) override;

 protected:
  TPersistent* GetOwner() override;

 private:
  TSpecRowEh* GridSpecRow() const;
  TColumnEh* owner_;              // the column; not owned
  AnsiString text_;               // meaningful when textAssigned_
  bool textAssigned_ = false;
  TColor color_ = clWindow;       // meaningful when colorAssigned_
  bool colorAssigned_ = false;
  std::unique_ptr<TFont> font_;   // meaningful when fontAssigned_
  bool fontAssigned_ = false;
  bool copyingFont_ = false;      // re-copying the inherited font: not an assignment
};

// The lookup grid's column: a data grid column with its special-row cell.
class TDBLookupGridColumnEh : public TDBGridColumnEh {
 public:
  explicit TDBLookupGridColumnEh(TCollection* collection);
  ~TDBLookupGridColumnEh() override;
  TGridColumnSpecCellEh* GetSpecCell() const { return specCell_.get(); }
  void SetSpecCell(TGridColumnSpecCellEh* value) { specCell_->Assign(value); }
  // A generated column's width is its own here: sizing the list never reaches the list
  // field's DisplayWidth, nor turns the grid's generated columns into stored ones.
  void SetWidth(Integer value) override;
  // The special row's cell texts move with the column. A generated column also carries the
  // grid's ListFieldIndex along and rewrites ListField in the new column order, so that the
  // regenerated columns keep it.
  void SetIndex(Integer value) override;

 private:
  std::unique_ptr<TGridColumnSpecCellEh> specCell_;
};

class TDBLookupGridColumnDefValuesEh : public TDBGridEhColumnDefValuesEh {
 public:
  using TDBGridEhColumnDefValuesEh::TDBGridEhColumnDefValuesEh;
};

enum TDBLookupGridEhOption : Byte {
  dlgColumnResizeEh = 1 << 0,
  dlgColLinesEh = 1 << 1,
  dlgRowLinesEh = 1 << 2,
  dlgAutoSortMarkingEh = 1 << 3,
  dlgMultiSortMarkingEh = 1 << 4,
};
// TDBLookupGridEhOptions: column_drop_down_box_owner_eh.h.

// Incremental search texts typed more than this many ms apart start afresh.
inline constexpr Cardinal kLookupSearchPause = 2000;

class TDBLookupGridEh : public TCustomDBGridEh {
 public:
  explicit TDBLookupGridEh(TComponent* owner);
  ~TDBLookupGridEh() override;

  // The lookup grid's kinds: lookup columns and their defaults. A descendant derives its own
  // kinds from these.
  class TLookupCreationEh : public TCreationEh {
   public:
    std::unique_ptr<TColumnDefValuesEh> CreateColumnDefValues(TCustomDBGridEh* grid) const override;
    std::unique_ptr<TDBGridColumnsEh> CreateColumns(TCustomDBGridEh* grid) const override;
  };
  static const TLookupCreationEh& LookupCreation();

  // --- the bound data set (its fields receive the key) ---
  TDataSource* GetDataSource() const { return boundLink_->GetDataSource(); }
  void SetDataSource(TDataSource* value);
  const AnsiString& GetDataField() const { return dataFieldNames_; }
  void SetDataField(const AnsiString& value);
  TLookupGridDataLinkEh* BoundLink() const { return boundLink_.get(); }
  // The link's read-only flag: a read-only grid shows the key but never writes it.
  bool GetReadOnly() const { return boundLink_->GetReadOnly(); }
  void SetReadOnly(bool value) { boundLink_->SetReadOnly(value); }
  // Its rows are a list to choose from, never changed through it: a read-only list data
  // set keeps the list's own look.
  bool OffersChanges() const override { return false; }

  // --- the list ---
  // The list data set's source. Raises "Property already defined by lookup field" in
  // lookup mode.
  TDataSource* GetListSource() const { return TCustomDBGridEh::GetDataSource(); }
  void SetListSource(TDataSource* value);
  // ";"-separated key field names of the list; empty in lookup mode. Setting it raises as
  // SetListSource does.
  AnsiString GetKeyField() const { return lookupMode_ ? AnsiString() : keyFieldNames_; }
  void SetKeyField(const AnsiString& value);
  const AnsiString& GetListField() const { return listFieldNames_; }
  void SetListField(const AnsiString& value);
  Integer GetListFieldIndex() const { return listFieldIndex_; }
  void SetListFieldIndex(Integer value) { listFieldIndex_ = value; }
  TField* ListField() const { return listField_; }
  bool ListActive() const { return listActive_; }
  bool LookupMode() const { return lookupMode_; }

  // --- the selection ---
  // Null when nothing is selected. Setting a different value (VariantsEqual) selects it.
  const Variant& GetKeyValue() const { return keyValue_; }
  void SetKeyValue(const Variant& value);
  // The selection's display text: the special row's cell when it is selected, else the
  // list field's text of the key's record; empty without a list field.
  const AnsiString& DisplayText() const { return displayText_; }
  const AnsiString& SearchText() const { return searchText_; }
  // Whether the current grid row is the key's record.
  bool KeyRowShown() const { return keyRowShown_; }
  TSpecRowEh* GetSpecRow() const { return specRow_.get(); }
  void AssignSpecRow(TSpecRowEh* value) { specRow_->Assign(value); }

  // --- looks and size ---
  TDBLookupGridEhOptions GetLookupOptions() const { return lookupOptions_; }
  void SetLookupOptions(TDBLookupGridEhOptions value);
  // 1 .. 100 data rows; the height follows.
  Integer GetVisibleRows() const { return visibleRows_; }
  void SetVisibleRows(Integer value);
  bool GetShowTitles() const { return (GetOptions() & dgTitles) != 0; }
  void SetShowTitles(bool value);
  void SetUseMultiTitleEh(bool value);
  bool GetFitColumnsToWidth() const { return fitColumnsToWidth_; }
  void SetFitColumnsToWidth(bool value);
  // The visible columns' total width, with a line per column under dgColLines.
  Integer GetColumnsWidth();
  // The pixels of the data cells from the special row (or the first data row) down.
  void GetDataRect(TRect& rect);
  Integer GetSpecRowSpace() const { return specRowSpace_; }
  // Height snaps to whole rows: titles + border + rows x row height + special row.
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  // --- selection operations ---
  virtual bool CanModifyKey();
  virtual bool CanLocateKey(const AnsiString& keyFields, const Variant& value);
  virtual Integer GetBorderHeight();
  virtual Integer GetSpecRowHeight();
  virtual Integer GetDataRowHeightEh();
  virtual void KeyValueChanged();
  virtual void ListDataChanged();
  virtual void ProcessSearchKey(char ch);
  virtual void SelectKeyValue(const Variant& value);
  virtual void SpecRowChanged(TObject* sender);
  virtual void UpdateLayoutHeight();
  virtual void UpdateDataFields();
  virtual void UpdateListFields();
  virtual bool LocateKey();
  // A value of the bound data set changed (nullptr: the record).
  void DataRecordChanged(TField* field);
  // The list's current record (SelectCurrent), the special row, or the row at a point.
  void SelectCurrent();
  void SelectSpecRow();
  void SelectAt(Integer x, Integer y);
  // Raises "Property already defined by lookup field" in lookup mode.
  void CheckNotLookup();
  // Raises "Circular datalinks are not allowed" when the bound data set hangs on the list.
  void CheckNotCircular();

  void Notification(TComponent* component, TOperation operation) override;
  // The special row counts as one more row above the data.
  Integer FilterRowCount() const override;
  void LinkActiveChanged(bool active) override;
  void SyncCurrentRecord() override;
  void RecordsScrolled(Integer distance) override;
  void ReactToDataChange() override;
  void BuildFieldMap() override;
  void CollectFields(std::vector<TField*>& list) override;
  // The key's record is drawn highlighted (not the list's current one).
  bool GetDataCellSelectionColors(Integer col, Integer row, Integer dataCol, Integer areaRow, TFont* font,
                                  TColor& background, TGridDrawState& state) override;
  // The list's own bar: record numbers when the list has them, else five places.
  void UpdateVertScrollBar() override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 protected:
  TDBLookupGridEh(TComponent* owner, const TLookupCreationEh& creation);
  void CreateWnd() override;
  void ColWidthsChangedNotify() override;
  void Resize() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  void Dispatch(TMessage& m) override;
  void PaintTitleCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                      TGridDrawState state, TCellAreaTypeEh type) override;
  // The special row's cell of data column areaCol.
  void DrawSpecialRowCell(Integer col, Integer areaCol, const TRect& rect);
  // Moves the list by one record toward a mouse point above or below the client area.
  void DragAutoScrollTick();
  bool InDropDownMode() const { return dropDownMode_; }
  void SetDropDownMode(bool value) { dropDownMode_ = value; }
  // The grid row of the special row (-1 when hidden).
  Integer SpecGridRow() const;
  bool IsOverSpecRow(Integer y) const;
  bool IsOverDataCell(Integer x, Integer y);
  bool Tracking() const { return tracking_; }

 private:
  TDataSet* ListDataSet() const;
  TDataSet* BoundDataSet() const;
  // The record of the list's active buffer row has KeyValue.
  bool ActiveRecordHasKey();
  // Moves the list by distance records from the key's record (see KeyDown).
  void MoveList(Integer distance, bool toFirst, bool toLast);
  void SetLookupMode(bool value);
  void StopTracking();
  // Fits the columns into the client width once and keeps the fitted widths as their own.
  void FitColumnsOnce();
  // WM_VSCROLL: scrolls the list (the choice stays); never takes the focus.
  void ListScrollMessage(TMessage& m);

  std::unique_ptr<TLookupGridDataLinkEh> boundLink_;
  std::unique_ptr<TDataSource> lookupSource_;
  std::unique_ptr<TSpecRowEh> specRow_;
  AnsiString dataFieldNames_;          // DataField as set
  TFieldsArrEh dataFields_;            // the bound fields named by DataField
  TFieldsArrEh dataKeyFields_;         // the bound fields that receive the key
  AnsiString dataKeyFieldNames_;
  AnsiString keyFieldNames_;           // KeyField as set
  TFieldsArrEh listKeyFields_;
  AnsiString listFieldNames_;          // ListField as set
  std::vector<TField*> listFields_;    // the list fields shown (not owned)
  TField* listField_ = nullptr;        // the field whose text is DisplayText
  Integer listFieldIndex_ = 0;
  Variant keyValue_ = Null();
  bool listActive_ = false;
  bool lookupMode_ = false;
  bool gridFocused_ = false;
  bool keyRowShown_ = false;
  bool selectingFromList_ = false;
  bool dropDownMode_ = false;
  bool tracking_ = false;              // a left press follows the mouse
  Integer mouseY_ = 0;                 // the last mouse y while tracking
  Integer visibleRows_ = 7;
  Integer specRowSpace_ = 0;           // the special row's height when visible
  AnsiString searchText_;
  AnsiString displayText_;
  TDBLookupGridEhOptions lookupOptions_ = dlgColLinesEh;
  bool fitColumnsToWidth_ = false;
  Integer layoutLock_ = 0;             // UpdateLayoutHeight is running
  bool sizing_ = false;                // SetBounds is snapping the height
};

// Registers the lookup grids and the columns' drop-down settings with the layout registries.
void RegisterLookupGridClasses();

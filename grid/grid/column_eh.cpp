#include "grid/grid/column_eh.h"

#include <typeinfo>

#include "grid/editors/button_faces.h"
#include "grid/grid/column_drop_down_box_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "grid/grid/font_mirror_eh.h"
#include "grid/grid/grid_resources_eh.h"
#include "platform/classes/filer.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/rtl/settings.h"

namespace {

// Ends a collection update on every way out.
class CollectionUpdate {
 public:
  explicit CollectionUpdate(TCollection* collection) : collection_(collection) {
    if (collection_ != nullptr) collection_->BeginUpdate();
  }
  ~CollectionUpdate() {
    if (collection_ != nullptr) collection_->EndUpdate();
  }
  CollectionUpdate(const CollectionUpdate&) = delete;
  CollectionUpdate& operator=(const CollectionUpdate&) = delete;

 private:
  TCollection* collection_;
};

}  // namespace

TColumnEh::TColumnEh(TCollection* collection)
    : TCollectionItem(collection),
      specRow_(std::make_unique<TSpecRowEh>(this)),
      font_(std::make_unique<TFont>()),
      imageChangeLink_(std::make_unique<TChangeLink>()),
      mruList_(std::make_unique<TMRUListEh>(this)) {
  if (TFont* def = DefaultFont(); def != nullptr && def != font_.get()) font_->Assign(def);
  font_->OnChange = [this](TObject* sender) { FontChanged(sender); };
  title_ = CreateTitle();
  footer_ = CreateFooter();
  footers_ = CreateFooterList();
  editButtons_ = MakeEditButtons();
  stFilter_ = CreateSTFilter();
  specRow_->OnChanged = [this](TObject* sender) { SpecRowChanged(sender); };
  imageChangeLink_->OnChange = [this](TObject*) { RepaintGrid(); };
  InitWidth = GetWidth();
  initWidthTaken_ = collection != nullptr;
}

void TColumnEh::EnteredCollection() {
  // Columns are made outside their collection and put in once complete, so the width they
  // start from is known only now, when the grid's default applies.
  if (initWidthTaken_) return;
  initWidthTaken_ = true;
  InitWidth = GetWidth();
}

TColumnEh::~TColumnEh() {
  // A copy that still owes formats may list this column: it is written while it can be.
  try {
    ExportedPropertyChanging();
  } catch (...) {
  }
  if (title_ && title_->GetSortMarker() != smNoneEh) {
    // Unmark through the setter so the other indexes and the grid's list stay compact.
    title_->SetSortMarker(smNoneEh);
  }
  if (TCustomDBGridEh* grid = OwnerGrid()) {
    grid->SortMarkedColumns().Remove(this);
    grid->Selection()->Columns()->Remove(this);
  }
  if (imageList_ != nullptr) imageList_->UnRegisterChanges(imageChangeLink_.get());
  // The list's footers are detached before they are freed and would no longer find the
  // grid whose sum list holds their items.
  if (footers_)
    for (Integer i = 0; i < footers_->Count(); ++i) footers_->Items(i)->ReleaseSum();
  footers_.reset();
  footer_.reset();
}

std::unique_ptr<TColumnTitleEh> TColumnEh::CreateTitle() { return std::make_unique<TColumnTitleEh>(this); }
std::unique_ptr<TColumnFooterEh> TColumnEh::CreateFooter() { return TColumnFooterEh::CreateForColumn(this); }
std::unique_ptr<TColumnFootersEh> TColumnEh::CreateFooterList() { return std::make_unique<TColumnFootersEh>(this); }

std::unique_ptr<TSTColumnFilterEh> TColumnEh::CreateSTFilter() { return std::make_unique<TSTColumnFilterEh>(this); }

std::unique_ptr<TEditButtonsEh> TColumnEh::MakeEditButtons() {
  auto buttons = std::make_unique<TEditButtonsEh>(this, ItemClassOf<TVisibleEditButtonEh>());
  buttons->OnChanged = [this](TObject*, TCollectionItem*) { Changed(false); };
  return buttons;
}

void TColumnEh::SpecRowChanged(TObject*) {
  Changed(false);
  // An open drop-down shows the row as it is now.
  if (lookupGrid_ != nullptr) lookupGrid_->AssignSpecRow(specRow_.get());
}

TCustomDBGridEh* TColumnEh::OwnerGrid() const {
  // Asked for every cell painted, searched or exported: a column almost always lives in the
  // grid's own column collection, recognised without walking the class tree.
  TCollection* collection = GetCollection();
  if (collection == nullptr) return nullptr;
  if (typeid(*collection) == typeid(TDBGridColumnsEh)) return static_cast<TDBGridColumnsEh*>(collection)->Grid();
  auto* columns = dynamic_cast<TDBGridColumnsEh*>(collection);
  return columns != nullptr ? columns->Grid() : nullptr;
}

void TColumnEh::ExportedPropertyChanging() const {
  if (TCustomDBGridEh* grid = OwnerGrid()) grid->KeepClipboardPromises();
}

template <class T>
void TColumnEh::SetAssigned(TColumnEhAssignedProp p, T& field, const T& value) {
  if (IsAssigned(p) && field == value) return;
  ExportedPropertyChanging();
  field = value;
  MarkAssigned(p);
  Changed(false);
}

template void TColumnEh::SetAssigned<TAlignment>(TColumnEhAssignedProp, TAlignment&, const TAlignment&);
template void TColumnEh::SetAssigned<TColor>(TColumnEhAssignedProp, TColor&, const TColor&);
template void TColumnEh::SetAssigned<bool>(TColumnEhAssignedProp, bool&, const bool&);
template void TColumnEh::SetAssigned<TTextOrientationEh>(TColumnEhAssignedProp, TTextOrientationEh&,
                                                         const TTextOrientationEh&);

TDataSet* TColumnEh::GridDataSet() const {
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr ? grid->GetDataLink()->GetDataSet() : nullptr;
}

bool TColumnEh::GridLinkActive() const {
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr && grid->GetDataLink()->Active();
}

void TColumnEh::RepaintGrid() {
  if (TCustomDBGridEh* grid = OwnerGrid()) grid->Invalidate();
}

// --- the field ---

TField* TColumnEh::GetField() {
  if (field_ == nullptr && !fieldName_.empty()) {
    TDataSet* dataSet = GridDataSet();
    if (dataSet != nullptr && (dataSet->GetActive() || !dataSet->DefaultFields())) {
      TField* found = dataSet->FindField(fieldName_);
      if (found != nullptr && found != field_) {
        field_ = found;
        fieldName_ = found->GetFieldName();
        FeedDesignLookup();
        RebindFooterSums();
      }
    }
  }
  return field_;
}

void TColumnEh::SetFieldName(const AnsiString& value) {
  ExportedPropertyChanging();
  TField* field = nullptr;
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid != nullptr && !value.empty() && !(grid->ComponentState() & csLoading))
    if (TDataSet* dataSet = grid->GetDataLink()->GetDataSet()) field = dataSet->FindField(value);
  fieldName_ = value;
  BindField(field);
  InitWidth = GetWidth();
  RebindFooterSums();
  Changed(false);
}

void TColumnEh::BindField(TField* field) {
  if (field == field_) return;
  field_ = field;
  if (field != nullptr) fieldName_ = field->GetFieldName();
  if (IsDefaultColumn()) {
    if (field == nullptr) fieldName_.clear();
    ResetToDefaults();
    InitWidth = GetWidth();
  }
  FeedDesignLookup();
  RebindFooterSums();
  Changed(false);
}

void TColumnEh::FeedDesignLookup() {
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid == nullptr || !(grid->ComponentState() & csDesigning) || field_ == nullptr) return;
  // The designer sees the drop-down list of the field's own lookup data set, through a
  // source the lookup grid owns (made once, freed with it).
  TPopupDataGridEh* list = GetLookupGrid();
  TDataSource* source = list->GetListSource();
  if (source == nullptr || source->Owner() != list) source = new TDataSource(list);
  source->SetDataSet(field_->GetLookupDataSet());
  list->SetListSource(source);
  list->SetKeyField(field_->LookupKeyFields);
  list->SetListField(GetLookupDisplayFields());
}

TField* TColumnEh::ModifiedField(TField* field) const {
  if (field->GetFieldKind() != fkLookup) return field;
  if (field->KeyFields.empty() || field->GetDataSet() == nullptr) return nullptr;
  std::vector<TField*> keys = field->GetDataSet()->GetFieldList(field->KeyFields);
  return keys.empty() ? nullptr : keys.front();
}

// --- looks ---

TAlignment TColumnEh::GetAlignment() {
  if (IsAssigned(cpAlignment)) return alignment_;
  TField* field = GetField();
  return field != nullptr ? static_cast<TAlignment>(field->GetAlignment()) : taLeftJustify;
}

void TColumnEh::SetAlignment(TAlignment value) {
  ExportedPropertyChanging();
  if (IsDefaultColumn() && GridLinkActive() && GetField() != nullptr) {
    GetField()->SetAlignment(value);
    return;
  }
  SetAssigned(cpAlignment, alignment_, value);
}

TColor TColumnEh::GetColor() const {
  if (IsAssigned(cpColor)) return color_;
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr ? grid->GetColor() : clWindow;
}

void TColumnEh::SetColor(TColor value) { SetAssigned(cpColor, color_, value); }

TFont* TColumnEh::DefaultFont() const {
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr ? grid->GetFont() : font_.get();
}

TFont* TColumnEh::GetFont() {
  if (!IsAssigned(cpFont)) MirrorFont(font_.get(), DefaultFont(), false);
  return font_.get();
}

void TColumnEh::SetFont(TFont* value) {
  ExportedPropertyChanging();
  font_->Assign(value);
}

void TColumnEh::FontChanged(TObject*) {
  MarkAssigned(cpFont);
  title_->SyncDefaultFont();
  Changed(false);
}

void TColumnEh::SyncDefaultFont() {
  if (!IsAssigned(cpFont)) {
    if (TFont* def = DefaultFont(); def != font_.get()) CopyFontSilently(font_.get(), def);
  }
  title_->SyncDefaultFont();
  footer_->SyncDefaultFont();
  for (Integer i = 0; i < footers_->Count(); ++i) footers_->Items(i)->SyncDefaultFont();
}

TTextLayout TColumnEh::GetLayout() const {
  if (IsAssigned(cpLayout)) return layout_;
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr ? grid->GetColumnDefValues()->GetLayout() : tlTop;
}

void TColumnEh::SetLayout(TTextLayout value) {
  if (IsAssigned(cpLayout) && layout_ == value) return;
  layout_ = value;
  MarkAssigned(cpLayout);
  Changed(false);
}

bool TColumnEh::DefaultWordWrap() {
  if (OwnerGrid() == nullptr) return false;
  TField* field = GetField();
  if (field == nullptr) return false;
  switch (field->GetDataType()) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideString:
    case ftOraClob:
      return true;
    default:
      return false;
  }
}

bool TColumnEh::GetWordWrap() { return IsAssigned(cpWordWrap) ? wordWrap_ : DefaultWordWrap(); }

void TColumnEh::SetWordWrap(bool value) {
  TCustomDBGridEh* grid = OwnerGrid();
  const bool loading = grid != nullptr && (grid->ComponentState() & csLoading);
  if (IsAssigned(cpWordWrap) || value != DefaultWordWrap() || loading) {
    wordWrap_ = value;
    MarkAssigned(cpWordWrap);
  }
  Changed(false);
}

bool TColumnEh::GetEndEllipsis() const {
  if (IsAssigned(cpEndEllipsis)) return endEllipsis_;
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr && grid->GetColumnDefValues()->GetEndEllipsis();
}

void TColumnEh::SetEndEllipsis(bool value) { SetAssigned(cpEndEllipsis, endEllipsis_, value); }

bool TColumnEh::GetCheckboxes() {
  if (IsAssigned(cpCheckboxes)) return checkboxes_;
  TField* field = GetField();
  return field != nullptr && field->GetDataType() == ftBoolean;
}

void TColumnEh::SetCheckboxes(bool value) {
  ExportedPropertyChanging();
  SetAssigned(cpCheckboxes, checkboxes_, value);
}

void TColumnEh::SetHideDuplicates(bool value) {
  if (hideDuplicates_ == value) return;
  hideDuplicates_ = value;
  Changed(false);
}

bool TColumnEh::GetHighlightRequired() const {
  if (IsAssigned(cpHighlightRequired)) return highlightRequired_;
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr && grid->GetColumnDefValues()->GetHighlightRequired();
}

void TColumnEh::SetHighlightRequired(bool value) { SetAssigned(cpHighlightRequired, highlightRequired_, value); }

void TColumnEh::SetShowImageAndText(bool value) {
  if (showImageAndText_ == value) return;
  showImageAndText_ = value;
  Changed(false);
}

void TColumnEh::SetImageList(TCustomImageList* value) {
  // Through the link's sender, which a freed list has already cleared.
  if (imageChangeLink_->Sender != nullptr) imageChangeLink_->Sender->UnRegisterChanges(imageChangeLink_.get());
  imageList_ = value;
  if (imageList_ != nullptr) {
    imageList_->RegisterChanges(imageChangeLink_.get());
    if (TCustomDBGridEh* grid = OwnerGrid()) imageList_->FreeNotification(grid);
  }
  RepaintGrid();
}

void TColumnEh::ImageListFreed() {
  imageList_ = nullptr;
  RepaintGrid();
}

TBiDiMode TColumnEh::GetBiDiMode() const {
  if (IsAssigned(cpBiDiMode)) return biDiMode_;
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr ? grid->GetBiDiMode() : biDiMode_;
}

bool TColumnEh::ReadsRightToLeft() const { return SysLocaleMiddleEast && GetBiDiMode() != bdLeftToRight; }

bool TColumnEh::AlignsRightToLeft() const { return SysLocaleMiddleEast && GetBiDiMode() == bdRightToLeft; }

void TColumnEh::SetBiDiMode(TBiDiMode value) {
  if (IsAssigned(cpBiDiMode) && biDiMode_ == value) return;
  biDiMode_ = value;
  MarkAssigned(cpBiDiMode);
  Changed(false);
}

void TColumnEh::SetDisplayFormat(const AnsiString& value) {
  ExportedPropertyChanging();
  if (displayFormat_ == value) return;
  displayFormat_ = value;
  Changed(false);
}

void TColumnEh::SetEditMask(const AnsiString& value) {
  ExportedPropertyChanging();
  if (editMask_ == value) return;
  editMask_ = value;
  Changed(false);
}

void TColumnEh::SetVisible(bool value) {
  ExportedPropertyChanging();
  if (visible_ == value) return;
  visible_ = value;
  Changed(true);
}

// --- behaviour ---

TImeMode TColumnEh::GetImeMode() {
  TCustomDBGridEh* grid = OwnerGrid();
  return IsAssigned(cpImeMode) || grid == nullptr ? imeMode_ : grid->GetImeMode();
}

void TColumnEh::SetImeMode(TImeMode value) {
  if (IsAssigned(cpImeMode) || value != GetImeMode()) {
    imeMode_ = value;
    MarkAssigned(cpImeMode);
  }
  Changed(false);
}

TImeName TColumnEh::GetImeName() {
  TCustomDBGridEh* grid = OwnerGrid();
  return IsAssigned(cpImeName) || grid == nullptr ? imeName_ : grid->GetImeName();
}

void TColumnEh::SetImeName(const TImeName& value) {
  if (IsAssigned(cpImeName) || value != GetImeName()) {
    imeName_ = value;
    MarkAssigned(cpImeName);
  }
  Changed(false);
}

bool TColumnEh::ImeModeIsGrids() {
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr && grid->GetImeMode() == imeMode_;
}

bool TColumnEh::ImeNameIsGrids() {
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr && grid->GetImeName() == imeName_;
}

bool TColumnEh::GetReadOnly() {
  if (IsAssigned(cpReadOnly)) return readOnly_;
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid != nullptr && grid->GetReadOnly()) return true;
  return field_ != nullptr && FieldCountsAsReadOnly(field_);
}

void TColumnEh::SetReadOnly(bool value) {
  if (IsDefaultColumn() && GridLinkActive() && GetField() != nullptr) {
    GetField()->SetReadOnly(value);
    return;
  }
  SetAssigned(cpReadOnly, readOnly_, value);
}

bool TColumnEh::DefaultTextEditing() {
  const TColumnValueKindEh kind = GetValueKind();
  return kind != cvkImageList && kind != cvkCheckboxes;
}

bool TColumnEh::GetTextEditing() { return IsAssigned(cpTextEditing) ? textEditing_ : DefaultTextEditing(); }

void TColumnEh::SetTextEditing(bool value) {
  TCustomDBGridEh* grid = OwnerGrid();
  const bool loading = grid != nullptr && (grid->ComponentState() & csLoading);
  if (IsAssigned(cpTextEditing) || value != DefaultTextEditing() || loading) {
    textEditing_ = value;
    MarkAssigned(cpTextEditing);
  }
  Changed(false);
}

namespace {

// The plain-Boolean defaults of ColumnDefValues (False without grid).
bool DefValue(TCustomDBGridEh* grid, bool TColumnDefValuesEh::*member) {
  return grid != nullptr && grid->GetColumnDefValues()->*member;
}

}  // namespace

bool TColumnEh::GetToolTips() const {
  return IsAssigned(cpToolTips) ? toolTips_ : DefValue(OwnerGrid(), &TColumnDefValuesEh::ToolTips);
}

void TColumnEh::SetToolTips(bool value) {
  if (!IsAssigned(cpToolTips) || toolTips_ != value) {
    toolTips_ = value;
    MarkAssigned(cpToolTips);
  }
}

bool TColumnEh::GetAlwaysShowEditButton() const {
  if (IsAssigned(cpAlwaysShowEditButton)) return alwaysShowEditButton_;
  TCustomDBGridEh* grid = OwnerGrid();
  return grid != nullptr && grid->GetColumnDefValues()->GetAlwaysShowEditButton();
}

void TColumnEh::SetAlwaysShowEditButton(bool value) {
  SetAssigned(cpAlwaysShowEditButton, alwaysShowEditButton_, value);
}

bool TColumnEh::GetAutoDropDown() const {
  return IsAssigned(cpAutoDropDown) ? autoDropDown_ : DefValue(OwnerGrid(), &TColumnDefValuesEh::AutoDropDown);
}

void TColumnEh::SetAutoDropDown(bool value) {
  if (!IsAssigned(cpAutoDropDown) || autoDropDown_ != value) {
    autoDropDown_ = value;
    MarkAssigned(cpAutoDropDown);
  }
}

bool TColumnEh::GetDblClickNextVal() const {
  return IsAssigned(cpDblClickNextVal) ? dblClickNextVal_
                                       : DefValue(OwnerGrid(), &TColumnDefValuesEh::DblClickNextVal);
}

void TColumnEh::SetDblClickNextVal(bool value) {
  if (!IsAssigned(cpDblClickNextVal) || dblClickNextVal_ != value) {
    dblClickNextVal_ = value;
    MarkAssigned(cpDblClickNextVal);
  }
}

bool TColumnEh::GetDropDownShowTitles() const {
  return IsAssigned(cpDropDownShowTitles) ? dropDownShowTitles_
                                          : DefValue(OwnerGrid(), &TColumnDefValuesEh::DropDownShowTitles);
}

void TColumnEh::SetDropDownShowTitles(bool value) {
  if (!IsAssigned(cpDropDownShowTitles) || dropDownShowTitles_ != value) {
    dropDownShowTitles_ = value;
    MarkAssigned(cpDropDownShowTitles);
  }
}

bool TColumnEh::GetDropDownSizing() const {
  return IsAssigned(cpDropDownSizing) ? dropDownSizing_ : DefValue(OwnerGrid(), &TColumnDefValuesEh::DropDownSizing);
}

void TColumnEh::SetDropDownSizing(bool value) {
  if (!IsAssigned(cpDropDownSizing) || dropDownSizing_ != value) {
    dropDownSizing_ = value;
    MarkAssigned(cpDropDownSizing);
  }
}

void TColumnEh::SetButtonStyle(TColumnButtonStyleEh value) {
  if (buttonStyle_ == value) return;
  buttonStyle_ = value;
  Changed(false);
}

void TColumnEh::SetDropDownWidth(Integer value) {
  if (dropDownWidth_ == value) return;
  dropDownWidth_ = value;
  Changed(false);
}

AnsiString TColumnEh::GetLookupDisplayFields() {
  if (IsAssigned(cpLookupDisplayFields)) return lookupDisplayFields_;
  TField* field = GetField();
  return field != nullptr ? field->LookupResultField : AnsiString();
}

void TColumnEh::SetLookupDisplayFields(const AnsiString& value) {
  ExportedPropertyChanging();
  if (IsAssigned(cpLookupDisplayFields) || value != GetLookupDisplayFields()) {
    lookupDisplayFields_ = value;
    MarkAssigned(cpLookupDisplayFields);
    if (lookupGrid_ != nullptr) lookupGrid_->SetListField(value);
  }
  Changed(false);
}

void TColumnEh::SetNotInKeyListIndex(Integer value) {
  if (notInKeyListIndex_ == value) return;
  notInKeyListIndex_ = value;
  RepaintGrid();
}

void TColumnEh::SetPopupMenu(TPopupMenu* value) {
  popupMenu_ = value;
  if (value != nullptr)
    if (TCustomDBGridEh* grid = OwnerGrid()) value->FreeNotification(grid);
}

TStrings* TColumnEh::GetPickList() {
  if (!pickList_) pickList_ = std::make_unique<TStringList>();
  return pickList_.get();
}

void TColumnEh::SetPickList(TStrings* value) {
  ExportedPropertyChanging();
  if (value == nullptr) {
    pickList_.reset();
    return;
  }
  GetPickList()->Assign(value);
}

TStrings* TColumnEh::GetKeyList() {
  if (!keyList_) keyList_ = std::make_unique<TStringList>();
  return keyList_.get();
}

void TColumnEh::SetKeyList(TStrings* value) {
  ExportedPropertyChanging();
  if (value == nullptr)
    keyList_.reset();
  else
    GetKeyList()->Assign(value);
  RepaintGrid();
}

void TColumnEh::SetOnGetCellParams(const TGetColCellParamsEventEh& value) {
  ExportedPropertyChanging();
  onGetCellParams_ = value;
  RepaintGrid();
}

void TColumnEh::GetColCellParams(bool editMode, TColCellParamsEh& params) {
  if (onGetCellParams_) onGetCellParams_(this, editMode, &params);
}

// --- width ---

Integer TColumnEh::DefaultWidth() {
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid == nullptr) return 64;
  TField* field = GetField();
  if (field == nullptr) return grid->GetDefaultColWidth();
  const TEXTMETRIC tm = FontMetrics(GetFont());
  const Integer zero = FontTextWidth(GetFont(), "0");
  return (zero - tm.tmOverhang) * field->GetDisplayWidth() + tm.tmOverhang + 4;
}

Integer TColumnEh::GetWidth() { return IsAssigned(cpWidth) ? width_ : DefaultWidth(); }

void TColumnEh::SetWidth(Integer value) {
  ExportedPropertyChanging();
  TCustomDBGridEh* grid = OwnerGrid();
  if (IsDefaultColumn() && grid != nullptr) {
    TField* field = GetField();
    if (grid->HandleAllocated() && field != nullptr) {
      const TEXTMETRIC tm = FontMetrics(GetFont());
      const Integer zero = FontTextWidth(GetFont(), "0");
      if (zero > 0) field->SetDisplayWidth((value + tm.tmAveCharWidth / 2 - tm.tmOverhang - 3) / zero);
    }
    if (grid->InLinkLayoutChange() && !IsAssigned(cpWidth)) return;
  }
  if ((IsAssigned(cpWidth) || value != DefaultWidth()) && value != -1) {
    width_ = value;
    MarkAssigned(cpWidth);
    if (maxWidth_ > 0 && width_ > maxWidth_) width_ = maxWidth_;
    if (width_ < minWidth_) width_ = minWidth_;
  }
  Changed(grid != nullptr && grid->GetRowPanel());
}

void TColumnEh::SetMaxWidth(Integer value) {
  maxWidth_ = value;
  if (value > 0 && GetWidth() > value) SetWidth(value);
}

void TColumnEh::SetMinWidth(Integer value) {
  minWidth_ = value;
  if (value > 0 && GetWidth() < value) SetWidth(value);
}

Integer TColumnEh::ClampWidth(Integer width) const {
  if (minWidth_ > 0 && width < minWidth_) return minWidth_;
  if (maxWidth_ > 0 && width > maxWidth_) return maxWidth_;
  return width;
}

void TColumnEh::SetAutoFitColWidth(bool value) {
  if (autoFitColWidth_ == value) return;
  autoFitColWidth_ = value;
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid != nullptr && grid->GetAutoFitColWidths() && !grid->IsLoadingOrDesigning()) SetWidth(InitWidth);
  Changed(false);
}

void TColumnEh::OptimizeWidth() {
  TCustomDBGridEh* grid = OwnerGrid();
  if (grid == nullptr) return;
  // Only this column, whatever the grid has selected (a title double-click fits those).
  TColumnsEhList list;
  list.Add(this);
  grid->OptimizeColumnWidths(list);
}

void TColumnEh::SetInRowLinePos(Integer value) {
  if (inRowLinePos_ == value) return;
  inRowLinePos_ = value;
  Changed(true);
}

void TColumnEh::SetInRowLineHeight(Integer value) {
  if (inRowLineHeight_ == value) return;
  inRowLineHeight_ = value;
  Changed(true);
}

void TColumnEh::DefineProperties(TFiler& filer) {
  TCollectionItem::DefineProperties(filer);
  // Read as at least 0 and 1, so a layout holds only a line or span that moves the column.
  filer.DefineProperty(
      "InRowLinePos", [this](TReader& reader) { SetInRowLinePos(static_cast<Integer>(reader.ReadInteger())); },
      [this](TWriter& writer) { writer.WriteInteger(GetInRowLinePos()); }, GetInRowLinePos() != 0);
  filer.DefineProperty(
      "InRowLineHeight", [this](TReader& reader) { SetInRowLineHeight(static_cast<Integer>(reader.ReadInteger())); },
      [this](TWriter& writer) { writer.WriteInteger(GetInRowLineHeight()); }, GetInRowLineHeight() != 1);
}

// --- footers ---

TColumnFooterEh* TColumnEh::FooterOfRow(Integer row) const {
  return row >= 0 && row < footers_->Count() ? footers_->Items(row) : footer_.get();
}

void TColumnEh::RebindFooterSums() {
  if (footer_) footer_->RebindSum();
  if (footers_)
    for (Integer i = 0; i < footers_->Count(); ++i) footers_->Items(i)->RebindSum();
}

// --- lifecycle ---

void TColumnEh::ResetToDefaults() {
  const bool fontWasAssigned = IsAssigned(cpFont);
  title_->ResetToDefaults();
  assigned_ = 0;
  SyncDefaultFont();
  pickList_.reset();
  buttonStyle_ = cbsAuto;
  Changed(fontWasAssigned);
  keyList_.reset();
}

void TColumnEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnEh*>(source);
  if (other == nullptr) return TCollectionItem::Assign(source);
  CollectionUpdate update(GetCollection());
  ResetToDefaults();
  SetFieldName(other->fieldName_);
  if (other->IsAssigned(cpColor)) SetColor(other->color_);
  if (other->IsAssigned(cpWidth)) SetWidth(other->width_);
  if (other->IsAssigned(cpFont)) SetFont(other->font_.get());
  if (other->IsAssigned(cpImeMode)) SetImeMode(other->imeMode_);
  if (other->IsAssigned(cpImeName)) SetImeName(other->imeName_);
  if (other->IsAssigned(cpAlignment)) SetAlignment(other->alignment_);
  if (other->IsAssigned(cpReadOnly)) SetReadOnly(other->readOnly_);
  title_->Assign(other->title_.get());
  DropDownRows = other->DropDownRows;
  SetButtonStyle(other->buttonStyle_);
  SetPickList(other->pickList_.get());
  SetPopupMenu(other->popupMenu_);
  InitWidth = other->InitWidth;
  SetAutoFitColWidth(other->autoFitColWidth_);
  if (other->IsAssigned(cpWordWrap)) SetWordWrap(other->wordWrap_);
  SetEndEllipsis(other->GetEndEllipsis());
  SetDropDownWidth(other->dropDownWidth_);
  if (other->IsAssigned(cpLookupDisplayFields)) SetLookupDisplayFields(other->lookupDisplayFields_);
  SetAutoDropDown(other->GetAutoDropDown());
  SetAlwaysShowEditButton(other->GetAlwaysShowEditButton());
  SetWordWrap(other->GetWordWrap());
  footer_->Assign(other->footer_.get());
  SetKeyList(other->keyList_.get());
  if (other->IsAssigned(cpCheckboxes)) SetCheckboxes(other->checkboxes_);
  Increment = other->Increment;
  SetToolTips(other->GetToolTips());
  footers_->Assign(other->footers_.get());
  Tag = other->Tag;
  SetVisible(other->visible_);
  SetImageList(other->imageList_);
  SetNotInKeyListIndex(other->notInKeyListIndex_);
  SetMinWidth(other->minWidth_);
  SetMaxWidth(other->maxWidth_);
  SetDblClickNextVal(other->GetDblClickNextVal());
  SetDropDownSizing(other->GetDropDownSizing());
  SetDropDownShowTitles(other->GetDropDownShowTitles());
  onGetCellParams_ = other->onGetCellParams_;
  OnNotInList = other->OnNotInList;
  OnUpdateData = other->OnUpdateData;
  OnEditButtonClick = other->OnEditButtonClick;
  OnEditButtonDown = other->OnEditButtonDown;
  editButtons_->Assign(other->editButtons_.get());
  // The box is made on first use: a source without one copies as a box of default settings.
  if (other->HasDropDownBox()) {
    SetDropDownBox(other->GetDropDownBox());
  } else if (HasDropDownBox()) {
    TColumnDropDownBoxEh defaults(this);
    SetDropDownBox(&defaults);
  }
  mruList_->Assign(other->mruList_.get());
  SetDisplayFormat(other->displayFormat_);
  SetEditMask(other->editMask_);
  SetShowImageAndText(other->showImageAndText_);
  SetHideDuplicates(other->hideDuplicates_);
  SetLayout(other->GetLayout());
}

AnsiString TColumnEh::GetDisplayName() {
  return fieldName_.empty() ? TCollectionItem::GetDisplayName() : fieldName_;
}

void TColumnEh::SetIndex(Integer value) {
  ExportedPropertyChanging();
  // Generated columns are made again in field order by every layout, so the field moves
  // to where the field now shown at the target stands; else the move would be undone. The
  // layout itself places each generated column at its own field and moves no field.
  TCustomDBGridEh* grid = OwnerGrid();
  if (IsDefaultColumn() && grid != nullptr && !grid->LayoutRunning() && grid->GetDataLink()->Active()) {
    TField* own = GetField();
    TField* there = grid->GetDataLink()->FieldAt(value);
    if (own != nullptr && there != nullptr && there != own && there->GetDataSet() == own->GetDataSet())
      own->SetIndex(there->GetIndex());
  }
  TCollectionItem::SetIndex(value);
}

// --- unit routines ---

bool FieldCountsAsReadOnly(TField* field) {
  // A key field the data set lacks makes nothing writable (and is no failure to paint).
  return LookupFieldIsReadOnly(field);
}

TColumnButtonStyleEh ColumnButtonKind(TColumnEh* column) {
  const TColumnButtonStyleEh style = column->GetButtonStyle();
  if (style == cbsNone) return cbsNone;
  if (style != cbsAuto) return style;
  TField* field = column->GetField();
  if (field != nullptr && field->GetFieldKind() == fkLookup && !field->KeyFields.empty() &&
      field->GetDataSet() != nullptr) {
    bool modifiable = true;
    for (TField* key : field->GetDataSet()->GetFieldList(field->KeyFields)) modifiable = modifiable && key->CanModify();
    if (modifiable) return cbsDropDown;
  }
  if (column->HasPickList()) return cbsDropDown;
  if (field != nullptr) {
    const TFieldType type = field->GetDataType();
    if (type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp) return cbsDropDown;
  }
  return cbsNone;
}

Integer TColumnEh::EditButtonsWidth() {
  TCustomDBGridEh* grid = OwnerGrid();
  const bool flat = grid != nullptr && grid->GetFlat();
  // Flat unthemed buttons are separated by one pixel each, counted once per button.
  const Integer separator = flat && !ThemesActive() ? 1 : 0;
  const Integer button = flat ? DefaultFlatEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
  Integer width = ColumnButtonKind(this) != cbsNone ? button + separator : 0;
  for (Integer i = 0; i < editButtons_->Count(); ++i) {
    TEditButtonEh* b = editButtons_->Items(i);
    if (b->GetVisible()) width += (b->GetWidth() != 0 ? b->GetWidth() : button) + separator;
  }
  return width;
}

#include "grid/grid/db_grid_eh_find_dlg.h"

#include "grid/editors/db_check_box.h"
#include "grid/editors/db_combo_box.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/grid_registration.h"
#include "grid/grid/locate_text_eh.h"
#include "platform/classes/class_registry.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/window/input.h"

TShowFindDialogProc ShowFindDialogProc = ShowGridFindDialog;

namespace {

TDBGridEhFindDlg* findDialogInstance = nullptr;  // ShowGridFindDialog's dialog; owned by Application

// The column box's last item: the search in every visible column.
const char* const kAllColumnsItem = "<全部>";

void RegisterFindDialogClass() {
  static const bool done = [] {
    RegisterGridClasses();
    RegisterClass<TDBGridEhFindDlg>("TDBGridEhFindDlg")
        .Method("bFindClick", &TDBGridEhFindDlg::bFindClick)
        .Method("bCancelClick", &TDBGridEhFindDlg::bCancelClick)
        .Method("cbFindInChange", &TDBGridEhFindDlg::cbFindInChange)
        .Method("cbTextChange", &TDBGridEhFindDlg::cbTextChange)
        .Method("FormKeyDown", &TDBGridEhFindDlg::FormKeyDown)
        .Method("FormCreate", &TDBGridEhFindDlg::FormCreate)
        .Method("FormDestroy", &TDBGridEhFindDlg::FormDestroy);
    return true;
  }();
  (void)done;
}

// The item whose text is exactly text; -1 when none.
Integer ExactItemIndex(TStrings* items, const AnsiString& text) {
  for (Integer i = 0; i < items->Count(); ++i)
    if (items->Strings(i) == text) return i;
  return -1;
}

}  // namespace

TDBGridEhFindDlg::TDBGridEhFindDlg(TComponent* owner) : TForm(owner) { RegisterFindDialogClass(); }

TDBGridEhFindDlg::~TDBGridEhFindDlg() {
  DoDestroy();
  SetGrid(nullptr);
  if (findDialogInstance == this) findDialogInstance = nullptr;
}

template <class T>
T* TDBGridEhFindDlg::Control(const char* name) const {
  T* control = dynamic_cast<T*>(FindComponent(name));
  if (control == nullptr) throw EComponentError(AnsiString("The find dialog has no ") + name);
  return control;
}

const TColumnsEhList& TDBGridEhFindDlg::FindColumns() const {
  static const TColumnsEhList none;
  return columnList_ != nullptr ? *columnList_ : none;
}

void TDBGridEhFindDlg::SetGrid(TCustomDBGridEh* grid) {
  if (grid_ == grid) return;
  if (grid_ != nullptr) grid_->RemoveFreeNotification(this);
  grid_ = grid;
  if (grid_ != nullptr) grid_->FreeNotification(this);
}

void TDBGridEhFindDlg::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation != opRemove || component != grid_ || grid_ == nullptr) return;
  grid_ = nullptr;
  if (columnList_ != nullptr) columnList_->Clear();
  // The column box's items stand for the freed grid's columns.
  if (ComponentState() & csDestroying) return;
  auto* findIn = Control<TDBComboBoxEh>("cbFindIn");
  const TNotifyEvent change = findIn->OnChange;
  findIn->OnChange = nullptr;
  findIn->GetItems()->Clear();
  findIn->GetKeyItems()->Clear();
  findIn->OnChange = change;
}

TColumnEh* TDBGridEhFindDlg::ColumnOfItem(Integer index) const {
  TStrings* items = Control<TDBComboBoxEh>("cbFindIn")->GetItems();
  if (grid_ == nullptr || index < 0 || index >= items->Count()) return nullptr;
  // The item's column may have gone since the box was filled: it is looked for among the
  // grid's columns by address and never reached through the item.
  const TObject* object = items->Objects(index);
  TDBGridColumnsEh* columns = grid_->GetColumns();
  for (Integer i = 0; i < columns->Count(); ++i)
    if (static_cast<const TObject*>(columns->Items(i)) == object) return columns->Items(i);
  return nullptr;
}

bool TDBGridEhFindDlg::AllColumnsChosen() const {
  auto* findIn = Control<TDBComboBoxEh>("cbFindIn");
  const Integer count = findIn->GetItems()->Count();
  return count > 0 && findIn->GetItemIndex() == count - 1;
}

void TDBGridEhFindDlg::ShowForGrid(TCustomDBGridEh* grid, const AnsiString& text, bool modal) {
  // The row for searching trees serves data sets shown as trees, which none here is.
  ShowTreeRow(false);

  auto* textBox = Control<TDBComboBoxEh>("cbText");
  textBox->SetText(text);
  SetGrid(grid);

  auto* findIn = Control<TDBComboBoxEh>("cbFindIn");
  const TNotifyEvent change = findIn->OnChange;
  findIn->OnChange = nullptr;
  TStrings* items = findIn->GetItems();
  items->Clear();
  const TColumnsEhList& visible = grid->VisibleColumns();
  for (Integer i = 0; i < visible.Count(); ++i)
    items->AddObject(visible.ColumnAt(i)->GetTitle()->GetCaption(), visible.ColumnAt(i));
  items->Add(kAllColumnsItem);
  // The captions are the keys as well: the box only offers its items.
  findIn->GetKeyItems()->Assign(items);
  findIn->OnChange = change;
  TColumnEh* current = grid->GetCurrentColumn();
  findIn->SetItemIndex(current != nullptr ? ExactItemIndex(items, current->GetTitle()->GetCaption()) : -1);

  firstTry_ = true;
  if (GetVisible()) Close();
  SetActiveControl(textBox);
  cbFindInChange(this);
  if (modal) {
    SetFormStyle(fsNormal);
    ShowModal();
  } else {
    SetFormStyle(fsStayOnTop);
    Show();
    SetFocus();
  }
}

void TDBGridEhFindDlg::ShowTreeRow(bool show) {
  auto* treeRange = Control<TDBComboBoxEh>("dbcTreeFindRange");
  Control<TLabel>("Label4")->SetVisible(show);
  treeRange->SetVisible(show);
  // Without the row the form ends above it.
  if (show)
    SetHeight(createdHeight_);
  else
    SetClientHeight(treeRange->GetTop());
}

void TDBGridEhFindDlg::cbFindInChange(TObject*) {
  auto* findIn = Control<TDBComboBoxEh>("cbFindIn");
  const Integer count = findIn->GetItems()->Count();
  if (findIn->GetItemIndex() < 0 && count > 0) findIn->SetItemIndex(count - 1);
  if (columnList_ == nullptr) columnList_ = std::make_unique<TColumnsEhList>();
  columnList_->Clear();
  if (AllColumnsChosen()) {
    for (Integer i = 0; i < count - 1; ++i)
      if (TColumnEh* column = ColumnOfItem(i)) columnList_->Add(column);
  } else if (TColumnEh* column = ColumnOfItem(findIn->GetItemIndex())) {
    columnList_->Add(column);
  }
}

void TDBGridEhFindDlg::bFindClick(TObject*) {
  const bool reverse = GetKeyState(VK_CONTROL) < 0;
  auto* textBox = Control<TDBComboBoxEh>("cbText");
  const AnsiString text = textBox->GetText();
  // The history, in order of first use, from which typing is completed.
  if (ExactItemIndex(textBox->GetItems(), text) < 0) textBox->GetItems()->Add(text);
  if (grid_ == nullptr || grid_->GetDataSource() == nullptr) return;
  TDataSet* dataSet = grid_->GetDataSource()->GetDataSet();
  if (dataSet == nullptr || !dataSet->GetActive()) return;

  TFindTextOptions options = 0;
  if (!Control<TDBCheckBoxEh>("cbCharCase")->GetChecked()) options |= ftoCaseInsensitive;
  if (Control<TDBCheckBoxEh>("cbUseFormat")->GetChecked()) options |= ftoDisplayText;
  if (AllColumnsChosen()) options |= ftoAllColumns;

  const Integer directionIndex = Control<TDBComboBoxEh>("cbFindDirection")->GetItemIndex();
  TFindTextDirection direction = directionIndex == 0 ? ftdUp : directionIndex == 1 ? ftdDown : ftdAll;
  if (reverse) direction = direction == ftdUp ? ftdDown : ftdUp;
  // After a find, "全部" goes on from the found record instead of starting again.
  if (!firstTry_ && direction == ftdAll) direction = ftdDown;

  const Integer matchIndex = Control<TDBComboBoxEh>("cbMatchinType")->GetItemIndex();
  const TFindTextMatch matchKind = matchIndex == 1 ? ftmWholeField : matchIndex == 2 ? ftmFieldStart : ftmAnyPart;
  const Integer rangeIndex = Control<TDBComboBoxEh>("dbcTreeFindRange")->GetItemIndex();
  const Integer treeRange = rangeIndex >= 0 && rangeIndex <= 3 ? rangeIndex : 0;
  TColumnEh* column = ColumnOfItem(Control<TDBComboBoxEh>("cbFindIn")->GetItemIndex());
  const AnsiString fieldName = column != nullptr ? column->GetFieldName() : AnsiString();

  if (grid_->ExecuteFind(fieldName, text, options, direction, matchKind, treeRange)) firstTry_ = false;
}

void TDBGridEhFindDlg::bCancelClick(TObject*) { Close(); }

void TDBGridEhFindDlg::cbTextChange(TObject*) {}

void TDBGridEhFindDlg::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key != VK_RETURN && key != VK_ESCAPE) return;
  if (TWinControl* active = GetActiveControl(); active != nullptr && active->Perform(CM_WANTSPECIALKEY, key, 0) != 0)
    return;
  if (key == VK_ESCAPE) {
    if (!(GetFormState() & fsModal)) Close();
  } else {
    bFindClick(this);
  }
  Control<TDBComboBoxEh>("cbText")->SetModified(false);
}

void TDBGridEhFindDlg::FormCreate(TObject*) { createdHeight_ = GetHeight(); }

void TDBGridEhFindDlg::FormDestroy(TObject*) { columnList_.reset(); }

TDBGridEhFindDlg* DBGridEhFindDlg() { return findDialogInstance; }

void ShowGridFindDialog(TCustomDBGridEh* grid, const AnsiString& text, bool, const AnsiString&, bool modal) {
  if (findDialogInstance == nullptr) {
    auto dialog = std::make_unique<TDBGridEhFindDlg>(Application);
    dialog->InitForm();
    findDialogInstance = dialog.release();  // the application owns it from here
  }
  findDialogInstance->ShowForGrid(grid, text, modal);
}

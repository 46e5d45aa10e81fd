#include "app/rule_editor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "app/app_utils.h"
#include "app/progress_form.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "grid/editors/db_combo_box.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/grid_registration.h"
#include "platform/classes/class_registry.h"
#include "platform/data/data_source.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/data/navigator/db_navigator.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/application.h"

namespace {

const char* const kCreateFilterRule =
    "CREATE TABLE FilterRule (\r\nFilterKind integer Default 0,RuleKind integer Default 0,\r\nText VARCHAR(20)\r\n);";

const char* const kReadOnlyMark = " (只读)";
const char* const kReadOnlyNotice = "规则文件\"Param.Dat\"只读: 规则只能查看, 不能增加、修改或删除。";
const char* const kHeldNotice =
    "规则文件\"Param.Dat\"已被另一程序打开: 规则只能查看, 不能增加、修改或删除。请先关闭那个程序。";

// Whether this process may write the file itself. A store it may write and still opened
// read-only is held by another program: the engine opens it for reading only then.
bool MayWriteFile(const AnsiString& fileName) {
  const Integer attr = FileGetAttr(fileName);
  return attr != -1 && (attr & faReadOnly) == 0 &&
         faccessat(AT_FDCWD, AnsiToUtf8(fileName).c_str(), W_OK, AT_EACCESS) == 0;
}

// While an editor of a store it cannot change is up, the data set's refusal of an edit
// (the engine's own words, in English) is told as the program tells the user everything
// else: why, in its language, in its notice box. Every other failure goes on to the
// handler that was there before.
class ReadOnlyRefusals {
 public:
  ReadOnlyRefusals(TDataSet* dataSet, AnsiString notice) : previous_(Application->OnException) {
    Application->OnException = [this, dataSet, notice = std::move(notice)](TObject* sender, Exception& e) {
      if (dynamic_cast<EDatabaseError*>(&e) != nullptr && e.Message == dataSet->ReadOnlyText()) {
        ShowInfoBox(notice, "提示");
      } else if (previous_) {
        previous_(sender, e);
      } else {
        Application->ShowException(e);
      }
    };
  }
  ~ReadOnlyRefusals() { Application->OnException = previous_; }
  ReadOnlyRefusals(const ReadOnlyRefusals&) = delete;
  ReadOnlyRefusals& operator=(const ReadOnlyRefusals&) = delete;

 private:
  TExceptionEvent previous_;
};

void RegisterRuleEditorClass() {
  static const bool done = [] {
    RegisterAppControlClasses();
    RegisterDataControls();
    RegisterGridClasses();
    RegisterClass<TfmSetFR>("TfmSetFR");
    return true;
  }();
  (void)done;
}

}  // namespace

TfmSetFR::TfmSetFR(TComponent* owner) : TForm(owner) { RegisterRuleEditorClass(); }

TfmSetFR::~TfmSetFR() { DoDestroy(); }

template <class T>
T* TfmSetFR::Find(const char* name) {
  T* control = dynamic_cast<T*>(FindComponent(name));
  if (control == nullptr) throw EComponentError(AnsiString("The rule editor has no ") + name);
  return control;
}

void TfmSetFR::LoadRules(TFilterRules& list, Byte filterKind, bool loadOnly) {
  auto form = NewForm<TfmSetFR>(Application);
  form->SetFilterKind(filterKind);
  form->SetRules(&list);
  form->SetCaption(AnsiString("设置---") + FilterNames[filterKind]);
  if (!form->OpenRuleStore()) return;
  if (loadOnly) {
    form->CopyRules();
    return;
  }
  form->BuildRuleEditor();
  std::unique_ptr<ReadOnlyRefusals> refusals;
  if (form->database_->ReadOnly) {
    // The engine opened the file for reading only: this process may not write it (read-only,
    // immutable, another user's), or another program holds it. The rules show, but every
    // edit is refused, and the user is told why.
    form->SetCaption(form->GetCaption() + kReadOnlyMark);
    const char* notice = MayWriteFile(form->database_->GetDatabaseFileName()) ? kHeldNotice : kReadOnlyNotice;
    ShowInfoBox(notice, "提示");
    refusals = std::make_unique<ReadOnlyRefusals>(form->query_, notice);
    form->ShowRulesReadOnly();
  }
  // OK closes the window only once the commit is in the file (CloseQuery).
  if (form->ShowModal() == mrOk) {
    form->CopyRules();
  } else {
    form->database_->Rollback();
  }
}

bool TfmSetFR::OpenRuleStore() {
  try {
    OpenRuleDatabase();
    OpenRuleQuery();
    return true;
  } catch (const std::exception& e) {
    ShowInfoBox(AnsiString("初始化参数失败!\r\n") + e.what(), "提示");
    return false;
  }
}

void TfmSetFR::OpenRuleDatabase() {
  database_ = new TABSDatabase(this);
  const AnsiString fileName = AppDirectory() + "Param.Dat";
  database_->SetDatabaseFileName(fileName);
  database_->SetDatabaseName("DB" + IntToStr(Int64{GetTickCount()}));
  if (!FileExists(fileName)) database_->CreateDatabase();
  database_->Open();
  {
    TABSQuery create(nullptr);
    create.SetDatabaseName(database_->GetDatabaseName());
    create.SetRequestLive(true);
    if (!database_->TableExists("FilterRule")) {
      create.GetSQL()->SetText(kCreateFilterRule);
      create.ExecSQL();
    }
  }
  database_->StartTransaction();
}

void TfmSetFR::OpenRuleQuery() {
  query_ = new TABSQuery(this);
  query_->SetDatabaseName(database_->GetDatabaseName());
  query_->GetSQL()->SetText(Format("select * from FilterRule where FilterKind=%d", {Integer{filterKind_}}));
  query_->OnNewRecord = [this](TDataSet* dataSet) { NewRuleRecord(dataSet); };
  query_->SetRequestLive(true);
  query_->Open();
}

void TfmSetFR::NewRuleRecord(TDataSet* dataSet) { dataSet->FieldByName("FilterKind")->SetAsInteger(filterKind_); }

void TfmSetFR::CopyRules() {
  // Built aside so that a row that fails leaves the list as it was: a list resized and then
  // filled in place would keep this load's first rules mixed with the previous ones, and the
  // filter would go on with rules from neither. Counting first sizes it once.
  TFilterRules rules;
  rules.reserve(static_cast<std::size_t>(std::max<Integer>(query_->GetRecordCount(), 0)));
  query_->DisableControls();
  try {
    TField* kind = query_->FieldByName("RuleKind");
    TField* text = query_->FieldByName("Text");
    // The table's own integer column is read once, value and null together.
    const bool integral = kind->GetDataType() == ftInteger && kind->GetDataSize() == sizeof(Integer);
    auto kindOf = [kind, integral]() -> Integer {
      Integer value = 0;
      if (integral ? kind->GetData(&value) : !kind->IsNull()) return integral ? value : kind->GetAsInteger();
      // A null kind goes through the variant, whose conversion refuses it.
      return kind->GetAsVariant().AsInteger();
    };
    query_->First();
    while (!query_->Eof()) {
      const Integer value = kindOf();
      rules.push_back({text->GetAsString(), static_cast<Byte>(value)});
      query_->Next();
    }
  } catch (...) {
    query_->EnableControls();
    throw;
  }
  query_->EnableControls();
  rules_->swap(rules);
}

void TfmSetFR::BuildRuleEditor() {
  source_ = new TDataSource(this);
  source_->SetDataSet(query_);
  Find<TDBNavigator>("dbnvgr1")->SetDataSource(source_);
  auto* kindBox = Find<TDBComboBoxEh>("cbbKind");
  kindBox->SetDataSource(source_);
  kindBox->SetDataField("RuleKind");
  // A rule without a kind could never be read again: every later load of its filter would
  // fail on it. Required, the kind is not cleared by Delete in the box, and a post without
  // one is refused.
  query_->FieldByName("RuleKind")->SetRequired(true);
  auto* textEdit = Find<TDBEditEh>("edtText");
  textEdit->SetDataSource(source_);
  textEdit->SetDataField("Text");

  auto* grid = Find<TDBGridEh>("dgRules");
  grid->GetColumns()->Clear();
  TColumnEh* kindColumn = grid->GetColumns()->Add();
  kindColumn->SetFieldName("RuleKind");
  kindColumn->GetTitle()->SetCaption("条件");
  kindColumn->SetWidth(60);
  TColumnEh* textColumn = grid->GetColumns()->Add();
  textColumn->SetFieldName("Text");
  textColumn->GetTitle()->SetCaption("内容");
  textColumn->SetWidth(120);
  for (Integer kind = 0; kind < 4; ++kind) {
    kindColumn->GetPickList()->Add(RuleKindNames[kind]);
    kindColumn->GetKeyList()->Add(IntToStr(kind));
    kindBox->GetItems()->Add(RuleKindNames[kind]);
    kindBox->GetKeyItems()->Add(IntToStr(kind));
  }
  grid->SetDataSource(source_);
  // A new rule is filled in through the edit and the box beside the grid, so leaving the
  // grid for them must not cancel the row just inserted: the typing would then land in the
  // rule that was current before and overwrite it. An untouched new row is still dropped
  // when the user moves to another row or closes the window.
  grid->SetOptions((grid->GetOptions() | dgRowSelect) & ~dgCancelOnExit);
}

void TfmSetFR::ShowRulesReadOnly() {
  auto* grid = Find<TDBGridEh>("dgRules");
  // The rules' cells take the face of the read-only edit and box beside the grid, and the
  // current rule, while the grid has the focus, a muted highlight: the bright one would say
  // the row may be changed. The current row keeps that colour instead of the grid's
  // selection colours; without the focus the grid's own look of an inactive row stays.
  auto look = [grid](TObject*, bool editMode, TColCellParamsEh* params) {
    params->Background = clBtnFace;
    if (editMode || params->Row != grid->GetRow() || !grid->Focused()) return;
    params->Background = MixColors(clHighlight, clBtnShadow, 128);
    params->Font->SetColor(clHighlightText);
    params->KeepOwnColors = true;
  };
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetOnGetCellParams(look);
  grid->Invalidate();
}

bool TfmSetFR::CloseQuery() {
  const bool ok = GetModalResult() == mrOk && database_ != nullptr && query_ != nullptr && query_->GetActive();
  if (ok) {
    // What the user typed last (in the edit, the box or a cell) is still in the controls
    // or in an unposted row; committing without it would drop it silently.
    try {
      query_->CheckBrowseMode();
    } catch (...) {
      Application->HandleException(this);
      return false;
    }
  }
  if (!TForm::CloseQuery()) return false;
  return !ok || CommitRules();
}

bool TfmSetFR::CommitRules() {
  try {
    database_->Commit(true);
    return true;
  } catch (...) {
    // The engine's words say why nothing was stored; the window stays, so that OK never
    // looks as if the rules were kept.
    Application->HandleException(this);
  }
  // A commit the engine refused before writing keeps the transaction and the changes, to be
  // tried again; one that failed writing ended it and took them back: the editor then shows
  // the rules the file holds, in a transaction of its own again.
  try {
    if (!database_->InTransaction()) {
      database_->StartTransaction();
      query_->Close();
      query_->Open();
    }
  } catch (...) {
    Application->HandleException(this);
  }
  return false;
}

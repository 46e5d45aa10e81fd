#include "app/main_form.h"

#include "app/app_settings.h"
#include "app/app_utils.h"
#include "app/export_dialog.h"
#include "app/progress_form.h"
#include "platform/classes/class_registry.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/menus.h"
#include "webview/embedded_wb.h"
#include "webview/webview_registration.h"
#include "widgets/splitter.h"

const char* const MainSettingsSection = "Vorlix";
const char* const ProgramTitle = "Vorlix";

namespace {

// What a page adds to the window's height each time it holds the marker.
constexpr Integer kWebPaneGrowth = 130;

void RegisterMainFormClass() {
  static const bool done = [] {
    RegisterAppControlClasses();
    RegisterListViewClasses();
    RegisterWebViewClasses();
    RegisterClass<TfrmEmailFile>("TfrmEmailFile")
        .Method("FormCreate", &TfrmEmailFile::FormCreate)
        .Method("actAddExecute", &TfrmEmailFile::actAddExecute)
        .Method("actDelExecute", &TfrmEmailFile::actDelExecute)
        .Method("actClearExecute", &TfrmEmailFile::actClearExecute)
        .Method("actClearValuesExecute", &TfrmEmailFile::actClearValuesExecute)
        .Method("actExportExecute", &TfrmEmailFile::actExportExecute)
        .Method("wbLogDocumentComplete", &TfrmEmailFile::wbLogDocumentComplete);
    return true;
  }();
  (void)done;
}

}  // namespace

TfrmEmailFile::TfrmEmailFile(TComponent* owner) : TForm(owner) { RegisterMainFormClass(); }

TfrmEmailFile::~TfrmEmailFile() { DoDestroy(); }

template <class T>
T* TfrmEmailFile::Find(const char* name) {
  T* control = dynamic_cast<T*>(FindComponent(name));
  if (control == nullptr) throw EComponentError(AnsiString("The main window has no ") + name);
  return control;
}

void TfrmEmailFile::FormCreate(TObject*) {
  // The lower pane starts hidden, and the upper one fills the splitter meanwhile: the window
  // takes the upper pane's height in the split (the bar's position) and 30 pixels, which
  // leaves no room for the lower pane until a page shows it.
  SetHeight(Find<widgets::TRzSplitter>("sppl1")->GetPosition() + 30);
  dupCache_ = std::make_unique<TDupCache>();
  SetCaption(ProgramTitle + Format(" V%0.2f", {GetFileVersionNumber(AppProgramPath())}));
  FileList()->SetPopupMenu(Find<TPopupMenu>("pm1"));
  const AnsiString home = AppSettings().ReadString(MainSettingsSection, "Home", "");
  marker_ = AppSettings().ReadString(MainSettingsSection, "Marker", "");
  if (!home.empty()) WebPane()->Navigate(AnsiToWide(home + "top.html"));
}

std::vector<AnsiString> TfrmEmailFile::GetFiles() {
  std::vector<AnsiString> files;
  TListItems* items = FileList()->GetItems();
  for (Integer i = 0; i < items->Count(); ++i) files.push_back(items->Item(i)->GetCaption());
  return files;
}

std::vector<AnsiString> TfrmEmailFile::GetCheckedFiles() {
  std::vector<AnsiString> files;
  TListItems* items = FileList()->GetItems();
  for (Integer i = 0; i < items->Count(); ++i) {
    TListItem* item = items->Item(i);
    if (item->GetChecked()) files.push_back(item->GetCaption());
  }
  return files;
}

void TfrmEmailFile::AddFile(const AnsiString& fileName) {
  TListItem* item = FileList()->GetItems()->Add();
  item->SetCaption(fileName);
  item->SetChecked(true);
}

void TfrmEmailFile::actAddExecute(TObject*) {
  // The desktop's file dialogs have no read-only box to hide; they are resizable.
  TOpenDialog dialog(this);
  dialog.SetFilter("文本文件|*.txt");
  dialog.SetOptions(dialog.GetOptions() | ofAllowMultiSelect | ofNoChangeDir);
  if (!dialog.Execute()) return;
  TStrings* files = dialog.GetFiles();
  for (Integer i = 0; i < files->Count(); ++i) AddFile(files->Strings(i));
}

void TfrmEmailFile::actDelExecute(TObject*) {
  TListItems* items = FileList()->GetItems();
  items->BeginUpdate();
  for (Integer i = items->Count() - 1; i >= 0; --i) {
    if (items->Item(i)->GetSelected()) items->Delete(i);
  }
  items->EndUpdate();
}

void TfrmEmailFile::actClearExecute(TObject*) { FileList()->GetItems()->Clear(); }

void TfrmEmailFile::actClearValuesExecute(TObject*) { dupCache_->Clear(); }

void TfrmEmailFile::actExportExecute(TObject*) {
  auto dialog = NewForm<TfmExpEmail>(this);
  dialog->SetInputFiles(GetCheckedFiles());
  dialog->SetDupCache(dupCache_.get());
  dialog->ShowModal();
}

void TfrmEmailFile::wbLogDocumentComplete(TObject*, TObject*, Variant&) {
  if (!MatchText(marker_, WebPane()->GetDocumentSource(), rkContains, true, false)) return;
  Find<widgets::TRzSplitter>("sppl1")->GetLowerRight()->SetVisible(true);
  SetHeight(GetHeight() + kWebPaneGrowth);
}

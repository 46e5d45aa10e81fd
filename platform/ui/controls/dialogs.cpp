#include "platform/ui/controls/dialogs.h"

#include <unistd.h>

#include "platform/classes/class_registry.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/window/input.h"

namespace dlgmsg {
inline constexpr const char* SMsgDlgWarning = "Warning";
inline constexpr const char* SMsgDlgError = "Error";
inline constexpr const char* SMsgDlgInformation = "Information";
inline constexpr const char* SMsgDlgConfirm = "Confirm";
}  // namespace dlgmsg

AnsiString MessageDlgCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return dlgmsg::SMsgDlgWarning;
    case mtError: return dlgmsg::SMsgDlgError;
    case mtInformation: return dlgmsg::SMsgDlgInformation;
    case mtConfirmation: return dlgmsg::SMsgDlgConfirm;
    case mtCustom: break;
  }
  return Application != nullptr ? Application->GetTitle() : AnsiString();
}

TModalResult ModalResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: break;
  }
  return mrNone;
}

namespace {

TMessageDlgHook& MessageDlgHook() {
  static TMessageDlgHook hook;
  return hook;
}

Integer ShowMessageDialog(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx, POINT pos) {
  MessageDialogRequest request;
  request.Owner = GetActiveWindow();
  request.Text = msg;
  request.Caption = MessageDlgCaption(type);
  request.DlgType = type;
  // A dialog needs a button to close it by.
  request.Buttons = buttons != 0 ? buttons : MsgDlgButton(mbOK);
  for (int b = mbYes; b <= mbHelp; ++b) {
    if (request.Buttons & (1u << b)) {
      request.DefaultButton = b;
      break;
    }
  }
  request.Pos = pos;
  request.HelpContext = helpCtx;
  Integer result = mrNone;
  if (const TMessageDlgHook& hook = MessageDlgHook(); hook && hook(request, result)) return result;
  return CurrentDialogService().MessageDialog(request);
}

}  // namespace

void SetMessageDlgHook(TMessageDlgHook hook) { MessageDlgHook() = std::move(hook); }

Integer MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx) {
  return ShowMessageDialog(msg, type, buttons, helpCtx, POINT{-1, -1});
}

Integer MessageDlgPos(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx, Integer x,
                      Integer y) {
  return ShowMessageDialog(msg, type, buttons, helpCtx, POINT{x, y});
}

void ShowMessage(const AnsiString& msg) { ShowMessageDialog(msg, mtCustom, MsgDlgButton(mbOK), 0, POINT{-1, -1}); }

bool SelectDirectory(const AnsiString& caption, const AnsiString& root, AnsiString& directory) {
  (void)root;  // the browser is rooted at the file system's top
  const AnsiString chosen = CurrentDialogService().BrowseForFolder(caption, directory);
  if (chosen.empty()) return false;
  directory = chosen;
  return true;
}

// ---- TCommonDialog ----------------------------------------------------------------------

HWND TCommonDialog::OwnerWindow() {
  if (auto* control = dynamic_cast<TControl*>(Owner())) {
    if (TCustomForm* form = GetParentForm(control)) {
      if (form->HandleAllocated()) return form->GetHandle();
    }
  }
  return GetActiveWindow();
}

// ---- TOpenDialog ------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), files_(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

FileDialogRequest TOpenDialog::MakeRequest() {
  FileDialogRequest r;
  r.Owner = OwnerWindow();
  r.Title = title_;
  r.Filter = filter_;
  r.FilterIndex = filterIndex_;
  r.InitialDir = initialDir_;
  r.FileName = fileName_;
  // ".txt" and "txt" name the same extension; the dialog wants it without the point.
  r.DefaultExt = !defaultExt_.empty() && defaultExt_[0] == '.' ? defaultExt_.substr(1) : defaultExt_;
  r.MultiSelect = (options_ & ofAllowMultiSelect) != 0;
  r.FileMustExist = (options_ & ofFileMustExist) != 0;
  r.OverwritePrompt = (options_ & ofOverwritePrompt) != 0;
  return r;
}

void TOpenDialog::TakeResult(const std::vector<AnsiString>& files) {
  files_->Clear();
  for (const AnsiString& f : files) files_->Add(f);
  fileName_ = files.empty() ? AnsiString() : files.front();
  if (!(options_ & ofNoChangeDir) && !fileName_.empty()) {
    const AnsiString dir = ExtractFileDir(fileName_);
    if (!dir.empty() && ::chdir(AnsiToUtf8(dir).c_str()) != 0) {
      // A folder that cannot be entered leaves the current directory as it was.
    }
  }
}

bool TOpenDialog::Execute() {
  const FileDialogRequest request = MakeRequest();
  std::vector<AnsiString> files;
  if (OnShow) OnShow(this);
  bool ok = CurrentDialogService().OpenFileDialog(request, files);
  if (ok && OnCanClose) OnCanClose(this, ok);
  if (OnClose) OnClose(this);
  if (!ok) return false;
  TakeResult(files);
  return true;
}

bool TSaveDialog::Execute() {
  const FileDialogRequest request = MakeRequest();
  AnsiString name;
  if (OnShow) OnShow(this);
  bool ok = CurrentDialogService().SaveFileDialog(request, name);
  if (ok && OnCanClose) OnCanClose(this, ok);
  if (OnClose) OnClose(this);
  if (!ok) return false;
  TakeResult({name});
  return true;
}

// ---- Registration -----------------------------------------------------------------------

namespace {

const TEnumInfo& OpenOptionNames() {
  static const TEnumInfo info = TEnumInfo::Flags(
      {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
       "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt",
       "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
       "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing", "ofDontAddToRecent",
       "ofForceShowHidden"});
  return info;
}

}  // namespace

void RegisterDialogClasses() {
  if (ClassInfoOfType(typeid(TOpenDialog)) != nullptr) return;
  RegisterClass<TCommonDialog>("TCommonDialog")
      .Property("HelpContext", &TCommonDialog::GetHelpContext, &TCommonDialog::SetHelpContext, 0)
      .Event("OnShow", &TCommonDialog::OnShow)
      .Event("OnClose", &TCommonDialog::OnClose);
  RegisterClass<TOpenDialog>("TOpenDialog")
      .Property("DefaultExt", &TOpenDialog::GetDefaultExt, &TOpenDialog::SetDefaultExt)
      .Property("FileName", &TOpenDialog::GetFileName, &TOpenDialog::SetFileName)
      .Property("Filter", &TOpenDialog::GetFilter, &TOpenDialog::SetFilter)
      .Property("FilterIndex", &TOpenDialog::GetFilterIndex, &TOpenDialog::SetFilterIndex, 1)
      .Property("InitialDir", &TOpenDialog::GetInitialDir, &TOpenDialog::SetInitialDir)
      .Set("Options", &TOpenDialog::GetOptions, &TOpenDialog::SetOptions, OpenOptionNames(),
           ofHideReadOnly | ofEnableSizing)
      .Property("Title", &TOpenDialog::GetTitle, &TOpenDialog::SetTitle)
      .Event("OnCanClose", &TOpenDialog::OnCanClose);
  RegisterClass<TSaveDialog>("TSaveDialog");
}

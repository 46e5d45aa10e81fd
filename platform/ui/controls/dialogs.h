// Dialogs of the class library, all shown through the dialog service
// (platform/ui/window/dialog_service.h): message dialogs (MessageDlg with its types, button sets
// and modal results), the open and save dialogs as components (TOpenDialog, TSaveDialog)
// and the folder browser (SelectDirectory).
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/string_list.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/dialog_service.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = UINT;  // a set: bit 1 << TMsgDlgBtn per button
constexpr TMsgDlgButtons MsgDlgButton(TMsgDlgBtn b) { return 1u << b; }
constexpr TMsgDlgButtons mbYesNoCancel = (1u << mbYes) | (1u << mbNo) | (1u << mbCancel);
constexpr TMsgDlgButtons mbYesAllNoAllCancel =
    (1u << mbYes) | (1u << mbYesToAll) | (1u << mbNo) | (1u << mbNoToAll) | (1u << mbCancel);
constexpr TMsgDlgButtons mbOKCancel = (1u << mbOK) | (1u << mbCancel);
constexpr TMsgDlgButtons mbAbortRetryIgnore = (1u << mbAbort) | (1u << mbRetry) | (1u << mbIgnore);
constexpr TMsgDlgButtons mbAbortIgnore = (1u << mbAbort) | (1u << mbIgnore);

// The caption a dialog type shows: "Warning", "Error", "Information", "Confirm"; a custom
// one shows the application's title.
AnsiString MessageDlgCaption(TMsgDlgType type);
// The modal result of a button (mbYes: mrYes ... mbHelp: mrNone).
TModalResult ModalResultOf(TMsgDlgBtn button);

// Shows a modal message dialog and returns the modal result of the button pressed (mrCancel
// when it was closed otherwise). Raises EDialogUnavailable when no service can show it.
Integer MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx);
// As MessageDlg, with the dialog's top-left corner at the screen point (x, y).
Integer MessageDlgPos(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx, Integer x,
                      Integer y);
// An information dialog with an OK button, captioned with the application's title.
void ShowMessage(const AnsiString& msg);

// An application that speaks to its user in its own language shows the message dialogs of
// the libraries it is built on as its own boxes: the hook receives every dialog that
// MessageDlg, MessageDlgPos and ShowMessage would show and answers true, with the modal
// result, when it showed it; false leaves the dialog to the standard one. nullptr (the
// default): every dialog is the standard one.
using TMessageDlgHook = std::function<bool(const MessageDialogRequest& request, Integer& result)>;
void SetMessageDlgHook(TMessageDlgHook hook);

// The folder browser: with caption as its instruction and directory as the folder chosen
// first; true (and directory set) when the user chose one.
bool SelectDirectory(const AnsiString& caption, const AnsiString& root, AnsiString& directory);

enum TOpenOption : DWORD {
  ofReadOnly = 1u << 0, ofOverwritePrompt = 1u << 1, ofHideReadOnly = 1u << 2, ofNoChangeDir = 1u << 3,
  ofShowHelp = 1u << 4, ofNoValidate = 1u << 5, ofAllowMultiSelect = 1u << 6, ofExtensionDifferent = 1u << 7,
  ofPathMustExist = 1u << 8, ofFileMustExist = 1u << 9, ofCreatePrompt = 1u << 10, ofShareAware = 1u << 11,
  ofNoReadOnlyReturn = 1u << 12, ofNoTestFileCreate = 1u << 13, ofNoNetworkButton = 1u << 14,
  ofNoLongNames = 1u << 15, ofOldStyleDialog = 1u << 16, ofNoDereferenceLinks = 1u << 17,
  ofEnableIncludeNotify = 1u << 18, ofEnableSizing = 1u << 19, ofDontAddToRecent = 1u << 20,
  ofForceShowHidden = 1u << 21
};
using TOpenOptions = DWORD;

using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
  // Shows the dialog modally; true when the user confirmed.
  virtual bool Execute() = 0;
  Integer GetHelpContext() const { return helpContext_; }
  void SetHelpContext(Integer value) { helpContext_ = value; }

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  // The owner window: the owner's form when the dialog belongs to a control, else the active
  // window.
  HWND OwnerWindow();

 private:
  Integer helpContext_ = 0;
};

class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;

  // Shows the open dialog; on confirmation FileName is the first file chosen and Files all
  // of them (in the order the dialog returns them), and unless ofNoChangeDir the current
  // directory becomes the chosen file's folder.
  bool Execute() override;

  AnsiString GetDefaultExt() const { return defaultExt_; }
  // The extension added to a name typed without one; a leading "." is ignored.
  void SetDefaultExt(const AnsiString& value) { defaultExt_ = value; }
  AnsiString GetFileName() const { return fileName_; }
  void SetFileName(const AnsiString& value) { fileName_ = value; }
  TStrings* GetFiles() const { return files_.get(); }
  // Pairs of description and masks separated by "|": "文本文件|*.txt|All|*.*".
  AnsiString GetFilter() const { return filter_; }
  void SetFilter(const AnsiString& value) { filter_ = value; }
  Integer GetFilterIndex() const { return filterIndex_; }
  void SetFilterIndex(Integer value) { filterIndex_ = value; }
  AnsiString GetInitialDir() const { return initialDir_; }
  void SetInitialDir(const AnsiString& value) { initialDir_ = value; }
  TOpenOptions GetOptions() const { return options_; }
  void SetOptions(TOpenOptions value) { options_ = value; }
  AnsiString GetTitle() const { return title_; }
  void SetTitle(const AnsiString& value) { title_ = value; }

  // Runs before the dialog closes with a choice; canClose false keeps the previous result.
  TCloseQueryEvent OnCanClose;

 protected:
  FileDialogRequest MakeRequest();
  // Takes the chosen files into FileName and Files and changes directory as Options say.
  void TakeResult(const std::vector<AnsiString>& files);

 private:
  AnsiString defaultExt_;
  AnsiString fileName_;
  std::unique_ptr<TStringList> files_;
  AnsiString filter_;
  Integer filterIndex_ = 1;
  AnsiString initialDir_;
  TOpenOptions options_ = ofHideReadOnly | ofEnableSizing;
  AnsiString title_;
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  // Shows the save dialog (asking before an existing file is replaced with
  // ofOverwritePrompt); on confirmation FileName is the chosen name.
  bool Execute() override;
};

// Registers the dialog components with the layout registries; idempotent.
void RegisterDialogClasses();

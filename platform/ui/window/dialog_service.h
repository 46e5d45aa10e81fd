// The dialog service: the one way through which code shows message boxes and the folder,
// open and save dialogs. The window system installs the service that shows real dialogs;
// tests install a scripted answerer (ScriptedDialogService) that replies from a script and
// records what was asked. Until a service is installed every request raises
// EDialogUnavailable, so a headless program never blocks on a dialog nobody can answer.
//
// Calls are made from the GUI thread; the installed service is not guarded against
// replacement while a call runs.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"

// Message box styles: one button set or-ed with one icon.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;

// The button that closed a message box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// No dialog service can show the dialog asked for.
class EDialogUnavailable : public Exception {
 public:
  using Exception::Exception;
};

// What an open or save dialog is asked to show.
struct FileDialogRequest {
  HWND Owner = nullptr;
  AnsiString Title;       // caption; empty for the dialog's own
  AnsiString Filter;      // "Text files (*.txt)|*.txt|All files|*", pairs of name and masks
  Integer FilterIndex = 1;  // 1-based pair shown first
  AnsiString InitialDir;
  AnsiString FileName;    // preselected name
  AnsiString DefaultExt;  // without point; added to a typed name that has no extension
  bool MultiSelect = false;       // open: more than one file may be chosen
  bool FileMustExist = false;     // open: only existing files are accepted
  bool OverwritePrompt = false;   // save: ask before an existing file is replaced
};

// What a message dialog (MessageDlg) is asked to show: more button sets than a message box
// has. The constants are those of platform/ui/controls/dialogs.h (mt*, mb* bits, mr* results).
struct MessageDialogRequest {
  HWND Owner = nullptr;
  AnsiString Text;
  AnsiString Caption;
  Integer DlgType = 0;   // TMsgDlgType
  UINT Buttons = 0;      // TMsgDlgButtons: bit 1 << TMsgDlgBtn per button
  Integer DefaultButton = -1;  // the TMsgDlgBtn focused first; -1: the first of the set
  POINT Pos{-1, -1};     // screen position of the top-left corner; -1: centred
  Integer HelpContext = 0;
};

class DialogService {
 public:
  virtual ~DialogService() = default;

  // A modal message dialog; returns the modal result of the button pressed (mrYes...), or
  // mrCancel when it was closed. The default shows it as the closest message box.
  virtual int MessageDialog(const MessageDialogRequest& request);

  // A modal message box; type is a button set or-ed with an icon (MB_*). Returns the
  // button pressed (ID*); closing the box counts as IDCANCEL, or IDOK for MB_OK alone.
  virtual int MessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) = 0;
  // The folder browser with title as its instruction, selecting initialFolder when it is
  // not empty. The chosen folder's path, or an empty text when the user cancels.
  virtual AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder) = 0;
  // The open dialog. True when the user chose; files then holds the chosen full names (one
  // unless MultiSelect).
  virtual bool OpenFileDialog(const FileDialogRequest& request, std::vector<AnsiString>& files) = 0;
  // The save dialog. True when the user chose; fileName then holds the full name.
  virtual bool SaveFileDialog(const FileDialogRequest& request, AnsiString& fileName) = 0;
};

// Installs service (nullptr restores the default, which raises EDialogUnavailable) and
// returns the one installed before (nullptr for the default).
std::unique_ptr<DialogService> InstallDialogService(std::unique_ptr<DialogService> service);
// The installed service; the default when none is installed.
DialogService& CurrentDialogService();

// A dialog service for tests: answers from a script in order and records every request.
// A request for which the script has no answer raises EDialogUnavailable, so a test sees
// an unexpected dialog as a failure instead of a hang.
class ScriptedDialogService : public DialogService {
 public:
  // One request as it was asked.
  struct Request {
    enum Kind { kMessageBox, kBrowseForFolder, kOpenFile, kSaveFile, kMessageDialog } What = kMessageBox;
    AnsiString Text;     // message text, or the browser's title
    AnsiString Caption;  // message caption, or the browser's initial folder
    UINT Type = 0;       // MB_* of a message box
    FileDialogRequest File;  // an open or save request
    MessageDialogRequest Dialog;  // a message dialog
  };

  // Queued answers, consumed in order by the next request of their kind. Message boxes
  // and message dialogs share this queue (IDYES == mrYes ...).
  void AnswerMessage(int button) { buttons_.push_back(button); }
  // An empty folder answers as a cancel.
  void AnswerFolder(AnsiString folder) { folders_.push_back(std::move(folder)); }
  // No files answer as a cancel.
  void AnswerFiles(std::vector<AnsiString> files) { files_.push_back(std::move(files)); }

  // Every request so far, in order.
  const std::vector<Request>& Requests() const { return requests_; }

  int MessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) override;
  int MessageDialog(const MessageDialogRequest& request) override;
  AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder) override;
  bool OpenFileDialog(const FileDialogRequest& request, std::vector<AnsiString>& files) override;
  bool SaveFileDialog(const FileDialogRequest& request, AnsiString& fileName) override;

 private:
  std::vector<Request> requests_;               // what was asked
  std::deque<int> buttons_;                     // answers for message boxes
  std::deque<AnsiString> folders_;              // answers for the folder browser
  std::deque<std::vector<AnsiString>> files_;   // answers for open and save dialogs
};

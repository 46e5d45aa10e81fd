// The application's shared utilities: message boxes, the program directory and settings,
// rule matching, the line splitter of every list file, case-insensitive text helpers, the
// recursive file enumerator, the program's version number and file sizes.
//
// All text is 8-bit GBK. Where a routine walks a text character by character a
// double-byte character counts as one, so its second byte is never taken for a separator,
// quote or backslash. The scanning routines (MatchText, MatchTextAt, TextBefore,
// ExtractFields and so SplitFields) treat a NUL byte as the end of the text.
#pragma once

struct MessageDialogRequest;

#include <functional>
#include <memory>
#include <string_view>

#include "platform/rtl/files.h"
#include "platform/rtl/types.h"

class TAppSettings;
class TStringList;
class TStrings;

// ---- Start-up and end ----------------------------------------------------------------------

// The start-up step, run before the log, the filters and the main window: sets the date
// separator to "-" and the time separator to ":" and opens AppSettings. Running it again
// reopens AppSettings (over the settings file of the current AppProgramPath).
void AppUtilsStartup();
// The end step: closes AppSettings.
void AppUtilsShutdown();

// The settings object over the program's INI file (AppProgramPath with its extension
// replaced by ".INI"). Booleans are stored as "1" and "0"; every write reaches the file at
// once. REQUIRES: AppUtilsStartup has run; raises EInvalidOperation otherwise.
TAppSettings& AppSettings();
// Runs writes, a user action's writes of AppSettings. When one fails (a full disk, a
// read-only medium, no permission), the writes after it are skipped and one error box
// ("错误") says so; the file keeps what the writes before had made of it. True when all
// were written.
bool SaveAppSettings(const std::function<void()>& writes);

// ---- The program and its directory ---------------------------------------------------------

// The program file's full path: the running executable unless SetAppProgramPath chose
// another, which tests do so that nothing is written beside the test program.
AnsiString AppProgramPath();
// Overrides AppProgramPath; an empty text restores the running executable.
void SetAppProgramPath(const AnsiString& path);
// The directory of AppProgramPath, ending in "/".
AnsiString AppDirectory();

// ---- Message boxes and the folder browser (through the dialog service) ---------------------

// A modal box with the information icon and an OK button.
void ShowInfoBox(const AnsiString& text, const AnsiString& caption);
// A modal box with the error icon and an OK button.
void ShowErrorBox(const AnsiString& text, const AnsiString& caption);
// A modal box with Yes and No and the question icon; true when the user answers Yes.
bool AskYesNo(const AnsiString& text, const AnsiString& caption);

// The message dialogs of the libraries under the program (the grid's "已取消粘贴..." after a
// cancelled paste, its questions) as the program's own boxes: captioned "提示", "错误" or
// "确认" by their kind, with the buttons "确定", "取消", "是" and "否". True (and the modal
// result) when the dialog was so shown: a set of buttons those boxes do not have is left to
// the standard dialog. The program installs it as the message dialog hook.
bool ShowAsProgramBox(const MessageDialogRequest& request, Integer& result);
// A failure no handler of its own caught, told under "错误" with the error icon, as a
// failed task is (the platform's default box is captioned with the program's title).
void ShowProgramFailure(const AnsiString& message);
// Makes the libraries' message dialogs (ShowAsProgramBox) and the application's report of
// an uncaught failure (ShowProgramFailure) the program's boxes; Remove undoes it.
void InstallProgramBoxes();
void RemoveProgramBoxes();
// While one lives, message dialogs are the standard ones: the database engine's windows
// speak English, its questions and notices too.
class StandardBoxes {
 public:
  StandardBoxes();
  ~StandardBoxes();
  StandardBoxes(const StandardBoxes&) = delete;
  StandardBoxes& operator=(const StandardBoxes&) = delete;
};
// The folder browser; the chosen folder's path, or an empty text on cancel.
AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder);

// ---- The application's life ----------------------------------------------------------------

// Lets the message loop process the pending messages. The window system installs it; until
// then it is empty and nothing happens.
extern std::function<void()> ProcessMessagesHook;
// Asks the application to end: calls TerminateApplicationHook when one is installed (the
// window system's Terminate) and marks the request, which main() reads.
void RequestTerminate();
bool TerminateRequested();
extern std::function<void()> TerminateApplicationHook;

// ---- Rule matching and text helpers --------------------------------------------------------

// Rule kinds of MatchText; any other value behaves as rkContains.
enum TRuleKind : Byte { rkContains = 0, rkBeginsWith = 1, rkEndsWith = 2 };

// Whether text satisfies rule. An empty rule yields emptyRuleResult; a non-empty rule
// against an empty text yields false. Unless caseSensitive, the Latin letters A-Z are
// compared without regard to case. A match starts on a character boundary of text.
// Kind 0: rule occurs in text; 1: text begins with rule; 2: text ends with rule.
bool MatchText(std::string_view rule, std::string_view text, Byte kind, bool emptyRuleResult, bool caseSensitive);
// As MatchText; also sets position to the 1-based position of the rule's first occurrence
// in text (0 when absent). position is left alone when rule or text is empty.
bool MatchTextAt(std::string_view rule, std::string_view text, Byte kind, bool emptyRuleResult, bool caseSensitive,
                 Integer& position);

// The first count characters of text (a double-byte character is one), or the whole text
// when it has no more. An empty text for count <= 0.
AnsiString CopyLeft(std::string_view text, Integer count);
// The text before the first occurrence of separator, the case of Latin letters ignored;
// the whole text when separator does not occur (or is empty).
AnsiString TextBefore(std::string_view text, std::string_view separator);
// text with every occurrence of oldText replaced by newText, left to right, without regard
// to letter case; replaced text is not scanned again. An empty oldText replaces nothing.
AnsiString ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText);

// ---- The line splitter ---------------------------------------------------------------------

// A set of single-byte characters.
class TCharSet {
 public:
  TCharSet() = default;
  // The set of every byte of chars.
  explicit TCharSet(std::string_view chars) {
    for (char c : chars) Include(c);
  }
  void Include(char c) { bits_[static_cast<unsigned char>(c) >> 6] |= UInt64{1} << (static_cast<unsigned char>(c) & 63); }
  bool Contains(char c) const {
    return (bits_[static_cast<unsigned char>(c) >> 6] >> (static_cast<unsigned char>(c) & 63)) & 1;
  }
  friend TCharSet operator|(const TCharSet& a, const TCharSet& b) {
    TCharSet u;
    for (int i = 0; i < 4; ++i) u.bits_[i] = a.bits_[i] | b.bits_[i];
    return u;
  }

 private:
  UInt64 bits_[4] = {0, 0, 0, 0};  // one bit per byte value
};

// Appends the raw fields of text to list and returns their number. A field starts after
// the blanks, CR and LF that begin it and ends at a separator outside quotes or at the end
// of text; the separator is not part of it. An apostrophe or double quotation mark opens a
// quoted run that only the same character (or the end of text) closes; separators inside it
// are ordinary. A backslash keeps the character after it from being seen, and both stay in
// the field. Quotes stay in the raw field. An empty text yields no field; every separator
// adds a field after it, so "a," gives "a" and "".
Integer ExtractFields(const TCharSet& separators, const TCharSet& blanks, std::string_view text, TStrings* list);
// Trims text (every leading and trailing byte at or below the space) and then removes one
// pair of equal outer characters that are in quotes; a lone quote character gives "".
AnsiString TrimUnquote(std::string_view text, std::string_view quotes);
// The fields of a list line: ExtractFields at separators with the blank set {space}, each
// field then TrimUnquote'd with the apostrophe and the double quotation mark.
std::unique_ptr<TStringList> SplitFields(std::string_view text, std::string_view separators);

// ---- Files ---------------------------------------------------------------------------------

// Called for every file EnumerateFiles finds: its full name (the directory, "/" and the
// entry's name), its search record, and the abort and recurse flags, which it may change.
using TEnumFileCallback = std::function<void(const AnsiString& fileName, const TSearchRec& rec, bool& abort,
                                             bool& recurse)>;

// Calls callback for every file (not directory) in directory whose name matches mask (see
// MatchesFileMask), then, when recurse (as the callbacks left it) is set, does the same in
// every sub-directory. Files of a directory come before those of its sub-directories, in
// the order the file system returns them. After each file but the first of a directory the
// pending messages are processed (when pumpMessages) and then a set abort flag ends the
// whole enumeration. Symbolic links to directories are not followed, so a link cycle cannot
// recurse without end.
void EnumerateFiles(bool& abort, const AnsiString& directory, const AnsiString& mask,
                    const TEnumFileCallback& callback, bool recurse, bool pumpMessages);

// The size of a file in bytes; -1 when it is missing, is a directory, or the name ends in
// ":" or ":\". Wildcards in the name are ordinary characters.
Int64 QueryFileSize(const AnsiString& fileName);
// The size of a list file: QueryFileSize.
Int64 GetListFileSize(const AnsiString& fileName);

// ---- Version number ------------------------------------------------------------------------

// Reads the version record of an executable file (the ELF section ".vxversion", see
// app/version_section.h): true and the four parts when the file exists and carries one;
// false for a missing, truncated or damaged file or one without the record.
bool GetVersionParts(const AnsiString& fileName, Word& major, Word& minor, Word& release, Word& build);
// The version as a number: major, a point, then minor, release and build as decimals
// without separators (1.0.0.0 gives 1.000, 2.1.3.4 gives 2.134); 0 when there is none.
Double GetFileVersionNumber(const AnsiString& fileName);

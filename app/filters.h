// The filters of the export: rule filters on the name and the address of an entry (a white
// list and a black list each, switched on and off), and the history, the addresses of the
// list files of a history directory, loaded on request. One TFilters object serves the
// whole run; the export asks it about every entry.
//
// Settings (AppSettings), section named by the kind word ("邮址"):
//   "名称白名单", "名称黑名单", "邮址白名单", "邮址黑名单"   Boolean, default false: the four filters
//   "HistoryPath"    text, default AppDirectory() + "History/"
//   "EnableHistory"  Boolean, default true
//   "EnableSubPath"  Boolean, default true
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "app/dup_cache.h"
#include "app/play_progress.h"
#include "app/rule_store.h"
#include "platform/classes/object.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/types.h"

// The words of the filter kinds 0 to 2; the application uses kind 0 only.
extern const char* const KindWords[3];

// ---- List lines ----------------------------------------------------------------------------

// The first three fields of a list line, exactly as SplitFields(line, ",|;") gives them
// (missing fields empty), as views into line, without building a list. The splitter of
// every line of every export and history load. With wanted below 3, only the first wanted
// fields are found (the others empty, and Count at most wanted), and the rest of the line
// is not read.
struct TLineFields {
  std::string_view Field[3];
  Integer Count = 0;  // the number of fields SplitFields finds, counted up to 3
};
TLineFields SplitLineFields(std::string_view line, Integer wanted = 3);

// ---- The filters ---------------------------------------------------------------------------

class TFilters : public TObject {
 public:
  // Kind 0, rules empty, every filter off, history on with sub-directories, the default
  // history path (no settings are read).
  TFilters();
  ~TFilters() override;

  // Chooses the kind (0 to 2): its value filter indexes (2 and 3, 4 and 5, 6 and 7) and its
  // kind word; then LoadSettings.
  void SetKind(Byte kind);
  // Loads the four rule lists (load-only) and then the switches and the history options
  // from the kind word's section of AppSettings.
  void LoadSettings();
  // Writes the switches and the history options to the kind word's section (the filter
  // dialog's OK). A write that fails is reported in one error box (SaveAppSettings) and
  // answers false; the options held here stay as set.
  bool SaveSettings();

  // Whether the entry is rejected: by the history (when on), then the name white and black
  // lists, then the address white and black lists (each when on). An enabled white list
  // without rules rejects every entry.
  bool IsRejected(std::string_view address, std::string_view name) const;

  // Clears the history and loads it again from the history directory as a task
  // (TLoadHistory "载入历史文件") whose completion box shows when showMessages. Returns at
  // once while a load runs. Failures end in the task's error box, never here.
  void LoadHistory(bool showMessages);
  // Lists the "*.txt" files of the history directory (and its sub-directories when on) in
  // HistoryFiles and sums their sizes in 128-byte blocks, rounded up, into the block total.
  // An empty (or blank) history path lists nothing.
  void CountHistoryFiles();
  // Processes the pending messages, then adds the line's first field to the history when
  // it is longer than 5 bytes (an address already held, letter case ignored, is not added
  // again); true then.
  bool AddHistoryLine(std::string_view line);

  Byte GetKind() const { return kind_; }
  const AnsiString& GetKindWord() const { return kindWord_; }
  Byte GetValueOKIndex() const { return valueOK_; }
  Byte GetValueNoIndex() const { return valueNo_; }

  // The rules of filter index (0 to 7).
  TFilterRules& Rules(Byte index) { return rules_[index]; }
  // Whether filter index (0 to 7) is on.
  bool GetEnabled(Byte index) const { return enabled_[index & 7]; }
  void SetEnabled(Byte index, bool value) { enabled_[index & 7] = value; }
  bool GetHistoryEnabled() const { return historyEnabled_; }
  void SetHistoryEnabled(bool value) { historyEnabled_ = value; }
  bool GetHistorySubPath() const { return historySubPath_; }
  void SetHistorySubPath(bool value) { historySubPath_ = value; }
  const AnsiString& GetHistoryPath() const { return historyPath_; }
  void SetHistoryPath(const AnsiString& value) { historyPath_ = value; }

  // The history: the addresses to reject.
  TDupCache& History() { return history_; }
  // The history files of the last count, sorted without regard to case.
  TStringList& HistoryFiles() { return *historyFiles_; }
  Integer GetHistoryBlockTotal() const { return historyBlockTotal_; }
  bool GetLoading() const { return loading_; }

 private:
  Byte kind_ = 0;                          // the filter kind, 0 to 2
  AnsiString kindWord_;                    // KindWords[kind_]
  Byte valueOK_ = 2;                       // the address white list's filter index
  Byte valueNo_ = 3;                       // the address black list's filter index
  TDupCache history_;                      // the history's addresses
  std::unique_ptr<TStringList> historyFiles_;  // HistoryFiles
  Integer historyBlockTotal_ = 0;          // blocks of the listed history files
  bool loading_ = false;                   // a history load runs
  TFilterRules rules_[8];                  // per filter index
  bool enabled_[8] = {};                   // per filter index
  bool historyEnabled_ = true;             // reject addresses of the history
  bool historySubPath_ = true;             // the history includes sub-directories
  AnsiString historyPath_;                 // the history directory
};

// The program's filters object: created by FiltersStartup, freed by FiltersShutdown.
TFilters& Filters();
void FiltersStartup();
void FiltersShutdown();

// The history load: reads every history file's lines into the history of its filters.
class TLoadHistory : public TPlayProgress {
 public:
  TLoadHistory(const AnsiString& title, TFilters* filters);
  ~TLoadHistory() override;

 protected:
  // Counts the history files; runs when they hold any block. Otherwise, with PopOnOver,
  // says "没有找到有效的历史%s文件!".
  bool Prepare() override;
  void Execute() override;

 private:
  TFilters* filters_;  // the filters whose history is loaded
};

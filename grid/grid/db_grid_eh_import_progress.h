// The progress of a long write through a data grid (a paste, a file read back, a selection
// deleted or cleared): a small window with the count of records written, a bar and a Cancel
// button, shown once the write has run for a moment; and the batch that runs such a write in
// one transaction of the data set's database. While it shows, the import lets the message loop run between records, so the
// application's windows keep painting and answering; every other window of the application
// is disabled meanwhile, so nothing can reach the grid or its data set in the middle of a
// record, and a request to close the grid's form cancels the import instead.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/controls/forms.h"

class TCustomDBGridEh;
class TDataSet;

// A source of this many characters takes most of a second or more to import: its progress
// shows at once, before the first expensive steps, rather than once ShowDelay has passed.
inline constexpr std::size_t kGridImportLargeSource = std::size_t{8} << 20;

// Timing of every import's progress (process-wide). Tests shorten it.
struct TDBGridEhImportProgressSettings {
  TDBGridEhImportProgressSettings() = default;
  TDBGridEhImportProgressSettings(Cardinal showDelay, Cardinal pumpInterval)
      : ShowDelay(showDelay), PumpInterval(pumpInterval) {}

  Cardinal ShowDelay = 400;   // ms from the start of an import before the window appears
  Cardinal PumpInterval = 40;  // ms between two turns of the message loop while it shows
  // Called once a window has shown (benchmarks time it; tests look at what was done by then).
  std::function<void()> OnShown;
};
TDBGridEhImportProgressSettings& GridImportProgressSettings();

class TDBGridEhImportProgress {
 public:
  // Starts the clock of a long run through grid (a write, or a copy's walk); nothing shows
  // yet. The window says "正在" + action + "：已" + verb + " N 条记录" (action "导入", verb
  // "保存"), and note on a line of its own when given (what a Cancel leaves behind).
  TDBGridEhImportProgress(TCustomDBGridEh* grid, const AnsiString& action, const AnsiString& verb,
                          const AnsiString& note = AnsiString());
  // Removes the window and enables again the windows it disabled.
  ~TDBGridEhImportProgress();
  TDBGridEhImportProgress(const TDBGridEhImportProgress&) = delete;
  TDBGridEhImportProgress& operator=(const TDBGridEhImportProgress&) = delete;

  // Called after each stored record with the count stored so far and the part of the source
  // read (0..1; negative when unknown). Shows the window once ShowDelay has passed; while it
  // shows, at most once per PumpInterval, updates it and lets pending messages run (where
  // Cancel takes effect); the clock is looked at every few steps. Returns true once the
  // user asked to cancel.
  // REQUIRES: the data set is between two records (nothing half-assigned is pending).
  bool Step(Integer stored, double done);
  // The same while the import reads more of its source: the window says "正在" + action +
  // "：已读取 N 行" (lines read so far); when the import waited for the source (waiting),
  // it shows at half ShowDelay, so that it is up when ShowDelay has passed. The clock is
  // read at every call: a piece of the source takes a while.
  bool StepReading(Integer lines, double done, bool waiting = true);
  // The same for work that counts no records (a data set opened again over many rows: done
  // is the part of it done, negative when unknown): the window says "正在" + action + "……".
  // The clock is read at every call: the work steps seldom.
  bool StepWork(double done);
  // Shows the window at once, whatever the clock says, counting lines read (reading) or
  // records stored: a source known to be large takes seconds, and the user sees the work
  // begin before its first expensive steps.
  void ShowNow(bool reading);
  // While the source is still arriving as records are stored from it, the window counts
  // the lines read (lines), not the records; -1: the source is whole, records are counted.
  void SetReadingLines(Integer lines) { readingLines_ = lines; }
  // The window begins at half ShowDelay, as while waiting for a source, so that it is up
  // once ShowDelay has passed: for a run during which nothing else on screen moves (a
  // search), where the user would otherwise see nothing happen for all that time.
  void ShowByDelay() { byDelay_ = true; }
  bool Cancelled() const { return cancelled_; }
  // Whether the window has been shown.
  bool Shown() const { return form_ != nullptr; }

 private:
  class Form;
  void Show();
  void Update(Integer stored, double done);
  // waiting: the import waits for its source (StepReading), not storing records.
  bool Advance(Integer count, double done, bool waiting);

  static constexpr Integer kStepsPerLook = 16;  // steps between two readings of the clock
  static constexpr Cardinal kGridPaintInterval = 250;  // ms between two repaints of the grid

  TCustomDBGridEh* grid_;            // the grid written through; not owned
  Integer steps_ = 0;                // Step calls so far
  bool reading_ = false;             // the last step was StepReading's
  Integer readingLines_ = -1;        // lines read of a source still arriving; -1: none
  AnsiString action_, verb_;         // what the window says is done
  AnsiString note_;                  // its line about a Cancel; empty: none
  Cardinal start_;                   // tick count at the start
  Cardinal lastPump_ = 0;            // tick count of the last turn of the message loop
  bool gridPainted_ = false;         // the grid was repainted since the window showed
  Cardinal lastGridPaint_ = 0;       // tick count of that repaint
  bool cancelled_ = false;           // Cancel pressed, or the grid's form asked to close
  bool byDelay_ = false;             // up by ShowDelay, begun at half of it
  std::unique_ptr<Form> form_;       // the window, once shown
  std::vector<HWND> disabled_;       // the windows disabled while it shows
  HWND activeWindow_ = nullptr;      // the active window before it showed
  TCustomForm* gridForm_ = nullptr;  // the grid's form, whose close requests cancel
  TCloseQueryEvent savedCloseQuery_; // that form's own OnCloseQuery, restored at the end
};

// The window of the import running now; nullptr when none shows.
TCustomForm* GridImportProgressForm();

// One user action that writes many records of a grid's data set. On a database file every
// record written outside a transaction is a journalled commit of its own, so the batch runs
// in one transaction of the data set's database: its own when none is open, committed at the
// end whatever the end; a transaction the user holds is used and left to the user. Records
// written before a Cancel or a failure stay written: the grid shows them as they came, and
// a data set without transactions could not take them back anyway.
class TDBGridEhBatchWrite {
 public:
  // Starts the transaction (unless one is open) and the progress's clock, or goes on with
  // progress when given (the one that watched the source being read).
  // REQUIRES: dataSet is grid's open data set, browsing between two records.
  TDBGridEhBatchWrite(TCustomDBGridEh* grid, TDataSet* dataSet, const AnsiString& action, const AnsiString& verb,
                      std::unique_ptr<TDBGridEhImportProgress> progress = nullptr);
  // Finishes a batch left unfinished, swallowing a failure.
  ~TDBGridEhBatchWrite();
  TDBGridEhBatchWrite(const TDBGridEhBatchWrite&) = delete;
  TDBGridEhBatchWrite& operator=(const TDBGridEhBatchWrite&) = delete;

  // Counts one record written and steps the progress (done: the part of the work done,
  // 0..1, negative when unknown). A Cancel there raises the platform's silent abort.
  // REQUIRES: nothing half-written is pending in the data set.
  void Written(double done);
  // Reads between records more of a source still arriving: steps the progress as the lines
  // read (lines) grow, showing it at once when large says the source is (and at half
  // ShowDelay when the import waited for the source). A Cancel there raises the platform's
  // silent abort.
  void Waiting(Integer lines, double done, bool large, bool waited);
  // The batch stores nothing: its transaction is rolled back at the end and the data set
  // reread (a source that did not arrive whole, or a Cancel before it had).
  // REQUIRES: CanDiscard().
  void Discard() { discard_ = true; }
  // Whether the batch can take back what it stored: it started a transaction of the data
  // set's (not one the user holds, and the data set keeps transactions).
  bool CanDiscard() const { return ownTransaction_ && transacted_; }
  TDBGridEhImportProgress* Progress() const { return progress_.get(); }
  // Removes the progress and commits the transaction the batch started. A failing commit
  // is rolled back, the data set reread (nothing of the batch stayed) and the failure raised.
  // After a Cancel, tells the user "已取消" + action + "：已" + verb + " N 条记录。".
  void Finish();
  Integer Count() const { return count_; }
  bool Cancelled() const { return cancelled_; }

 private:
  TDataSet* dataSet_;                                  // not owned
  AnsiString action_, verb_;                           // for the message after a Cancel
  bool ownTransaction_ = false;                        // the batch started the transaction
  bool finished_ = false;                              // Finish has run
  bool cancelled_ = false;                             // the user cancelled
  bool discard_ = false;                               // roll back rather than commit
  bool transacted_ = false;                            // the data set is in a transaction
  Integer count_ = 0;                                  // records written
  std::unique_ptr<TDBGridEhImportProgress> progress_;  // until Finish
};

// The progress of a long import into a data grid (a paste, a file read back): a small window
// with the count of records stored, a bar and a Cancel button, shown once the import has run
// for a moment. While it shows, the import lets the message loop run between records, so the
// application's windows keep painting and answering; every other window of the application
// is disabled meanwhile, so nothing can reach the grid or its data set in the middle of a
// record, and a request to close the grid's form cancels the import instead.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/controls/forms.h"

class TCustomDBGridEh;

// Timing of every import's progress (process-wide). Tests shorten it.
struct TDBGridEhImportProgressSettings {
  Cardinal ShowDelay = 400;   // ms from the start of an import before the window appears
  Cardinal PumpInterval = 40;  // ms between two turns of the message loop while it shows
};
TDBGridEhImportProgressSettings& GridImportProgressSettings();

class TDBGridEhImportProgress {
 public:
  // Starts the clock of an import into grid; nothing shows yet.
  explicit TDBGridEhImportProgress(TCustomDBGridEh* grid);
  // Removes the window and enables again the windows it disabled.
  ~TDBGridEhImportProgress();
  TDBGridEhImportProgress(const TDBGridEhImportProgress&) = delete;
  TDBGridEhImportProgress& operator=(const TDBGridEhImportProgress&) = delete;

  // Called after each stored record with the count stored so far and the part of the source
  // read (0..1; negative when unknown). Shows the window once ShowDelay has passed; while it
  // shows, at most once per PumpInterval, updates it and lets pending messages run (where
  // Cancel takes effect). Returns true once the user asked to cancel.
  // REQUIRES: the data set is between two records (nothing half-assigned is pending).
  bool Step(Integer stored, double done);
  bool Cancelled() const { return cancelled_; }
  // Whether the window has been shown.
  bool Shown() const { return form_ != nullptr; }

 private:
  class Form;
  void Show();
  void Update(Integer stored, double done);

  TCustomDBGridEh* grid_;            // the grid filled; not owned
  Cardinal start_;                   // tick count at the start
  Cardinal lastPump_ = 0;            // tick count of the last turn of the message loop
  bool cancelled_ = false;           // Cancel pressed, or the grid's form asked to close
  std::unique_ptr<Form> form_;       // the window, once shown
  std::vector<HWND> disabled_;       // the windows disabled while it shows
  HWND activeWindow_ = nullptr;      // the active window before it showed
  TCustomForm* gridForm_ = nullptr;  // the grid's form, whose close requests cancel
  TCloseQueryEvent savedCloseQuery_; // that form's own OnCloseQuery, restored at the end
};

// The window of the import running now; nullptr when none shows.
TCustomForm* GridImportProgressForm();

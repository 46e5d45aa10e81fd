#include "grid/grid/db_grid_eh_import_progress.h"

#include <algorithm>
#include <cmath>

#include "grid/grid/db_grid_eh.h"
#include "platform/data/data_set.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

TDBGridEhImportProgressSettings& GridImportProgressSettings() {
  static TDBGridEhImportProgressSettings settings;
  return settings;
}

namespace {
TCustomForm* currentForm = nullptr;  // the window showing now
}  // namespace

TCustomForm* GridImportProgressForm() { return currentForm; }

// The window: a caption, the count line, the bar and Cancel. Closing it (Alt+F4, the
// window manager) is a Cancel: it stays until the import ends.
class TDBGridEhImportProgress::Form : public TForm {
 public:
  Form(bool* cancelled, const AnsiString& action, const AnsiString& verb, const AnsiString& note)
      : TForm(nullptr), cancelled_(cancelled), action_(action), verb_(verb) {
    const Integer extra = note.empty() ? 0 : 22;  // room for the note's line
    SetCaption(action);
    SetBorderStyle(bsDialog);
    // Above the application's other windows, a stay-on-top one too (the find dialog left
    // open, whose search this may be): nothing may cover its Cancel while every other window
    // is disabled.
    SetFormStyle(fsStayOnTop);
    SetBounds(0, 0, 340, 130 + extra);
    SetClientWidth(320);
    SetClientHeight(96 + extra);
    label_ = new TLabel(this);
    label_->SetParent(this);
    label_->SetBounds(12, 10, 296, 16);
    if (!note.empty()) {
      auto* noteLabel = new TLabel(this);
      noteLabel->SetParent(this);
      noteLabel->SetBounds(12, 32, 296, 16);
      noteLabel->SetCaption(note);
    }
    bar_ = new TProgressBar(this);
    bar_->SetParent(this);
    bar_->SetBounds(12, 32 + extra, 296, 18);
    bar_->SetMax(100);
    button_ = new TButton(this);
    button_->SetParent(this);
    button_->SetCaption("取消");
    button_->SetBounds(122, 60 + extra, 76, 26);
    button_->SetCancel(true);
    button_->OnClick = [this](TObject*) { *cancelled_ = true; };
  }
  ~Form() override { DoDestroy(); }
  bool CloseQuery() override {
    *cancelled_ = true;
    return false;
  }
  void Show(Integer stored, double done, bool reading) {
    SetActiveControl(button_);
    Update(stored, done, reading);
    TForm::Show();
  }
  void Update(Integer stored, double done, bool reading) {
    label_->SetCaption(stored < 0 ? "正在" + action_ + "……"
                       : reading  ? "正在" + action_ + "：已读取 " + IntToStr(stored) + " 行"
                                  : "正在" + action_ + "：已" + verb_ + " " + IntToStr(stored) + " 条记录");
    if (done >= 0) bar_->SetPosition(static_cast<Integer>(std::lround(std::min(done, 1.0) * 100)));
  }

 private:
  bool* cancelled_;                 // the import's cancel flag
  AnsiString action_, verb_;        // what the count line says is done
  TLabel* label_ = nullptr;         // owned by the form
  TProgressBar* bar_ = nullptr;     // owned by the form
  TButton* button_ = nullptr;       // owned by the form
};

TDBGridEhImportProgress::TDBGridEhImportProgress(TCustomDBGridEh* grid, const AnsiString& action,
                                                 const AnsiString& verb, const AnsiString& note)
    : grid_(grid), action_(action), verb_(verb), note_(note), start_(GetTickCount()) {}

TDBGridEhImportProgress::~TDBGridEhImportProgress() {
  if (!form_) return;
  currentForm = nullptr;
  form_->Hide();
  form_.reset();
  for (HWND w : disabled_)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  if (gridForm_ != nullptr) gridForm_->OnCloseQuery = savedCloseQuery_;
  if (activeWindow_ != nullptr && IsWindow(activeWindow_)) SetActiveWindow(activeWindow_);
}

bool TDBGridEhImportProgress::Step(Integer stored, double done) {
  // A record takes microseconds: the clock is read every few of them.
  if (++steps_ % kStepsPerLook != 0) return cancelled_;
  if (readingLines_ >= 0) {
    // Records stored from a source still arriving: the window counts lines read, and shows
    // once ShowDelay has passed like any import's (the work is under way).
    reading_ = true;
    return Advance(readingLines_, done, false);
  }
  if (reading_) {
    // The first records after the reading: the line now counts records.
    reading_ = false;
    lastPump_ = 0;
  }
  return Advance(stored, done, false);
}

bool TDBGridEhImportProgress::StepWork(double done) {
  reading_ = false;
  return Advance(-1, done, false);
}

bool TDBGridEhImportProgress::StepReading(Integer lines, double done, bool waiting) {
  reading_ = true;
  return Advance(lines, done, waiting);
}

void TDBGridEhImportProgress::ShowNow(bool reading) {
  if (form_) return;
  reading_ = reading;
  Show();
  Update(0, -1);
  lastPump_ = GetTickCount();
}

bool TDBGridEhImportProgress::Advance(Integer stored, double done, bool waiting) {
  const Cardinal now = GetTickCount();
  const TDBGridEhImportProgressSettings& settings = GridImportProgressSettings();
  if (!form_) {
    // While the import waits for its source, a transfer can take long: the window is
    // begun at half the delay, so that it is up by the time the delay has passed.
    if (now - start_ < (waiting || byDelay_ ? settings.ShowDelay / 2 : settings.ShowDelay)) return false;
    Show();
  } else if (now - lastPump_ < settings.PumpInterval) {
    return cancelled_;
  }
  Update(stored, done);
  lastPump_ = GetTickCount();
  return cancelled_;
}

void TDBGridEhImportProgress::Show() {
  activeWindow_ = GetActiveWindow();
  form_ = std::make_unique<Form>(&cancelled_, action_, verb_, note_);
  // Over the middle of the grid's form (of the grid when it has none).
  gridForm_ = GetParentForm(grid_);
  const TPoint origin = grid_->ClientToScreen(Point(0, 0));
  const TRect area = gridForm_ != nullptr ? gridForm_->GetBoundsRect()
                                          : Bounds(origin.x, origin.y, grid_->GetWidth(), grid_->GetHeight());
  form_->SetBounds(area.left + (area.right - area.left - form_->GetWidth()) / 2,
                   area.top + (area.bottom - area.top - form_->GetHeight()) / 2, form_->GetWidth(), form_->GetHeight());
  if (gridForm_ != nullptr) {
    // Closing the form would free the grid under the import: it cancels the import instead.
    savedCloseQuery_ = gridForm_->OnCloseQuery;
    gridForm_->OnCloseQuery = [this](TObject*, bool& canClose) {
      canClose = false;
      cancelled_ = true;
    };
  }
  form_->Show(0, -1, reading_);
  HWND self = form_->GetHandle();
  EnumWindows([&](HWND w) -> BOOL {
    if (w != self && IsWindowEnabled(w)) disabled_.push_back(w);
    return TRUE;
  });
  for (HWND w : disabled_) EnableWindow(w, FALSE);
  currentForm = form_.get();
  if (GridImportProgressSettings().OnShown) GridImportProgressSettings().OnShown();
}

void TDBGridEhImportProgress::Update(Integer stored, double done) {
  form_->Update(stored, done, reading_);
  // The grid hears nothing of the records while the write runs: it is repainted to show the
  // record its data set stands on now, one just written, rather than whatever it last drew.
  // A whole grid takes longer to paint than the count line, so it is repainted less often.
  const Cardinal now = GetTickCount();
  if (grid_->HandleAllocated() && (!gridPainted_ || now - lastGridPaint_ >= kGridPaintInterval)) {
    InvalidateRect(grid_->GetHandle(), nullptr, FALSE);
    gridPainted_ = true;
    lastGridPaint_ = now;
  }
  Application->ProcessMessages();
  UpdateWindow(form_->GetHandle());
}

// ---- the batch ----

TDBGridEhBatchWrite::TDBGridEhBatchWrite(TCustomDBGridEh* grid, TDataSet* dataSet, const AnsiString& action,
                                         const AnsiString& verb, std::unique_ptr<TDBGridEhImportProgress> progress)
    : dataSet_(dataSet), action_(action), verb_(verb), progress_(std::move(progress)) {
  ownTransaction_ = !dataSet_->PSInTransaction();
  if (ownTransaction_) dataSet_->PSStartTransaction();
  transacted_ = dataSet_->PSInTransaction();
  if (!progress_) progress_ = std::make_unique<TDBGridEhImportProgress>(grid, action, verb);
}

TDBGridEhBatchWrite::~TDBGridEhBatchWrite() {
  if (finished_) return;
  try {
    Finish();
  } catch (...) {
  }
}

void TDBGridEhBatchWrite::Written(double done) {
  ++count_;
  if (progress_ && progress_->Step(count_, done)) {
    cancelled_ = true;
    Abort();
  }
}

void TDBGridEhBatchWrite::Waiting(Integer lines, double done, bool large, bool waited) {
  if (!progress_) return;
  if (large && !progress_->Shown()) progress_->ShowNow(true);
  if (progress_->StepReading(lines, done, waited)) {
    cancelled_ = true;
    Abort();
  }
}

void TDBGridEhBatchWrite::Finish() {
  finished_ = true;
  progress_.reset();
  if (discard_ && CanDiscard()) {
    ownTransaction_ = false;
    count_ = 0;
    try {
      dataSet_->PSEndTransaction(false);
    } catch (...) {
    }
    try {
      dataSet_->Refresh();
    } catch (...) {
    }
  }
  if (ownTransaction_) {
    ownTransaction_ = false;
    try {
      dataSet_->PSEndTransaction(true);
    } catch (...) {
      try {
        dataSet_->PSEndTransaction(false);
      } catch (...) {
      }
      try {
        dataSet_->Refresh();
      } catch (...) {
      }
      throw;
    }
  }
  if (cancelled_)
    MessageDlg("已取消" + action_ + "：已" + verb_ + " " + IntToStr(count_) + " 条记录。", mtInformation,
               MsgDlgButton(mbOK), 0);
}

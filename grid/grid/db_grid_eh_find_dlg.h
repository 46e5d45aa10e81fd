// TDBGridEhFindDlg: the find dialog of the data grids ("查找文本"). The user types or picks a
// text, chooses a column or "<全部>", the match kind, the direction, case sensitivity and
// whether the formatted cell text is compared, and presses Find; the grid searches through
// its action centre (LocateTextInGrid). One instance serves every grid of the process: it
// is made on first use, owned by the application, and each show re-targets it to the
// calling grid, keeping the search history and the other choices. Its layout is the
// resource TDBGRIDEHFINDDLG.
//
// The program's start installs ShowGridFindDialog as the grid library's find dialog
// (ShowFindDialogProc), which the grids reach through their action centre (Ctrl+F).
#pragma once

#include <memory>

#include "grid/grid/db_grid_columns_eh.h"
#include "platform/ui/controls/forms.h"

class TCustomDBGridEh;
class TDBCheckBoxEh;
class TDBComboBoxEh;

class TDBGridEhFindDlg : public TForm {
 public:
  // Build it with NewForm (or InitForm after construction): the layout fills it.
  explicit TDBGridEhFindDlg(TComponent* owner);
  ~TDBGridEhFindDlg() override;

  // Re-targets the dialog to grid and shows it with text to find: the column box lists the
  // grid's visible columns by title, then "<全部>", with the current column chosen (else
  // "<全部>"); the next "全部" search starts again at the first record. Modal: shown
  // modally (returns when it closes); otherwise it stays on top, shown and focused.
  void ShowForGrid(TCustomDBGridEh* grid, const AnsiString& text, bool modal);

  // The grid searched; nullptr before the first show and once that grid is freed.
  TCustomDBGridEh* Grid() const { return grid_; }
  // Set by each show, cleared by a successful Find: a "全部" search then goes on downwards.
  bool FirstTry() const { return firstTry_; }
  // The columns the choice in the column box stands for (every visible one for "<全部>").
  const TColumnsEhList& FindColumns() const;

  // ---- Handlers named by the layout ----
  // Adds the text to the history and searches; Ctrl held reverses the direction.
  void bFindClick(TObject* sender);
  void bCancelClick(TObject* sender);
  // Rebuilds the column choice; no choice becomes "<全部>".
  void cbFindInChange(TObject* sender);
  void cbTextChange(TObject* sender);
  // Enter finds and Escape closes a modeless dialog, unless the focused control wants them.
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void FormCreate(TObject* sender);
  void FormDestroy(TObject* sender);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  template <class T>
  T* Control(const char* name) const;
  void SetGrid(TCustomDBGridEh* grid);
  // The column item index of the column box stands for, when it is still one of the grid's
  // columns; nullptr otherwise.
  TColumnEh* ColumnOfItem(Integer index) const;
  bool AllColumnsChosen() const;
  // The tree-search row (its label and box) shown with the form at its created height, or
  // hidden with the form ending above it.
  void ShowTreeRow(bool show);

  TCustomDBGridEh* grid_ = nullptr;            // the grid searched; not owned (free notification)
  bool firstTry_ = true;                       // no Find has succeeded since the last show
  Integer createdHeight_ = 0;                  // the form's height as its layout made it
  std::unique_ptr<TColumnsEhList> columnList_;  // made on first use; freed with the form
};

// The process-wide dialog; nullptr until first shown (and after it is freed).
TDBGridEhFindDlg* DBGridEhFindDlg();

// The find-dialog routine (ShowFindDialogProc's type): makes the instance when missing and
// shows it for grid with text. columnFields and secondText are accepted and not used.
void ShowGridFindDialog(TCustomDBGridEh* grid, const AnsiString& text, bool columnFields,
                        const AnsiString& secondText, bool modal);

// The export dialog (TfmExpEmail): the user picks the line template, splitting, test
// addresses, filtering, duplicate removal and the order, then starts exports with "导出".
// The dialog stays open after an export, so several exports can be made from one showing;
// "返回" closes it, and every close saves the options to section "Export" of AppSettings.
//
// The main window gives the dialog the checked list files and its duplicate cache before
// showing it modally; the dialog keeps neither beyond its life.
#pragma once

#include <vector>

#include "app/export_task.h"
#include "platform/ui/controls/forms.h"

class TfmExpEmail : public TForm {
 public:
  explicit TfmExpEmail(TComponent* owner);
  ~TfmExpEmail() override;

  // The list files to read, in list order (the main window's checked items).
  void SetInputFiles(std::vector<AnsiString> files) { inputFiles_ = std::move(files); }
  const std::vector<AnsiString>& GetInputFiles() const { return inputFiles_; }
  // The duplicate cache that exports with duplicate removal fill and consult; the main
  // window's. REQUIRES: it outlives the dialog.
  void SetDupCache(TDupCache* cache) { dupCache_ = cache; }

  // The options as the controls show them now.
  TExportOptions GetOptions();
  // Puts options into the controls.
  void SetOptions(const TExportOptions& options);

  // Every showing: captions from the kind word, the offered templates and orders, the
  // stored options, and the filters' kind (which reloads their settings).
  void PrepareDialog();
  void LoadOptions();
  // Every close: the controls to section "Export".
  void SaveOptions();

  // Whether an export started from this dialog is running.
  bool GetExporting() const { return exporting_; }

  // ---- Handlers named by the layout ----
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void btnFilterClick(TObject* sender);
  // "导出": runs one export and leaves the dialog open. Ignored while an export from this
  // dialog runs (its progress window pumps messages, so the button stays clickable).
  void btn2ClickOk(TObject* sender);

 protected:
  // The filter settings button gets its picture, as the filter dialog's rule buttons do.
  void Loaded() override;

 private:
  template <class T>
  T* Find(const char* name);

  std::vector<AnsiString> inputFiles_;  // the list files of every export of this showing
  TDupCache* dupCache_ = nullptr;       // the main window's duplicate cache
  AnsiString kindWord_;                 // the address's placeholder; "邮址"
  bool exporting_ = false;              // an export runs
};


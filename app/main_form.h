// The main window (TfrmEmailFile): the list of address list files gathered for this run,
// each with a check box that selects it for the next export, and the duplicate cache that
// the exports of the run share. Its actions add files (the open dialog), delete and clear
// list items, clear the duplicate cache and open the export dialog with the checked files.
//
// The lower pane shows the page "top.html" at the home address ([Vorlix] Home= of the settings;
// empty: nothing is shown). It stays out of view until a loaded page holds the marker text
// ([Vorlix] Marker=, compared without regard to case; empty matches every page); each
// match reveals it and makes the window 130 pixels taller.
#pragma once

#include <memory>
#include <vector>

#include "app/dup_cache.h"
#include "platform/rtl/variant.h"
#include "platform/ui/controls/forms.h"

class TCustomListView;
class TEmbeddedWB;

class TfrmEmailFile : public TForm {
 public:
  explicit TfrmEmailFile(TComponent* owner);
  ~TfrmEmailFile() override;

  // The duplicate cache of this run's exports.
  TDupCache& GetDupCache() { return *dupCache_; }
  // The list: full paths in list order, and which of them are checked.
  std::vector<AnsiString> GetFiles();
  std::vector<AnsiString> GetCheckedFiles();
  // Appends a file as a checked item (a file already listed is listed again).
  void AddFile(const AnsiString& fileName);

  // ---- Handlers named by the layout ----
  void FormCreate(TObject* sender);
  void actAddExecute(TObject* sender);
  void actDelExecute(TObject* sender);
  void actClearExecute(TObject* sender);
  void actClearValuesExecute(TObject* sender);
  void actExportExecute(TObject* sender);
  // A document finished loading in the web pane: its source (the root element's inner
  // HTML) is tested for the marker.
  void wbLogDocumentComplete(TObject* sender, TObject* pDisp, Variant& URL);

 private:
  template <class T>
  T* Find(const char* name);
  TCustomListView* FileList() { return Find<TCustomListView>("lvFile"); }
  TEmbeddedWB* WebPane() { return Find<TEmbeddedWB>("wbLog"); }

  std::unique_ptr<TDupCache> dupCache_;  // the addresses the exports of this run accepted
  AnsiString marker_;                    // the text a page must hold to reveal the pane
};

// The settings of the main window's web pane: section "Vorlix" of AppSettings.
extern const char* const MainSettingsSection;  // "Vorlix"
// The program's title: the application's title and the start of the main window's caption.
extern const char* const ProgramTitle;  // "Vorlix"

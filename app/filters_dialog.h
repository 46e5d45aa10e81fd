// The filter settings dialog (TfrmFilters): the switches of the four rule filters, the
// history options and the history load, and the buttons that open the rule editor of each
// filter. OK takes the switches and the history path into the filters object and writes
// them to the kind word's section of AppSettings; Cancel stores nothing.
#pragma once

#include "platform/ui/controls/forms.h"

class TBitmap;
class TFilters;

// Its three group boxes (layout TfrmFilters.vxl) are no tab stops: a group box shows no focus
// and takes no keys, so Tab would seem to lose the focus on each of them.
// Every check box is a tab stop, the four rule lists' switches too: their captions carry no
// accelerator, so without a stop a keyboard user could never reach or switch a rule list.
class TfrmFilters : public TForm {
 public:
  explicit TfrmFilters(TComponent* owner);
  ~TfrmFilters() override;

  // The filters object the dialog edits. REQUIRES: set before the dialog is shown.
  void SetFilters(TFilters* filters) { filters_ = filters; }

  // Fills the controls from the filters object (captions from its kind word).
  void ReadFilters();
  // Takes the controls into the filters object and saves its settings.
  void WriteFilters();

  // The picture of the rule buttons, 24 x 12: two cells side by side, the button's own
  // picture (a sheet of rules with a pencil) and the disabled one (its lines in the shadow
  // colour); the bottom-left pixel is the transparent colour.
  static void MakeRuleGlyph(TBitmap* glyph);

  // ---- Handlers named by the layout ----
  void btnNameOKClick(TObject* sender);
  void btnNameNoClick(TObject* sender);
  void btnValueOKClick(TObject* sender);
  void btnValueNoClick(TObject* sender);
  // Loads the history with the path and sub-directory flag the filters object holds (not
  // the dialog's unsaved edits).
  void bnLoadHistoryClick(TObject* sender);
  // Browses for the history directory; a chosen folder replaces the edit's text.
  void edtHistoryButtonClick(TObject* sender);

 protected:
  // The rule buttons get their picture once the layout is read.
  void Loaded() override;

 private:
  template <class T>
  T* Find(const char* name);
  // Opens the rule editor of filter index (LoadRules, not load-only); its OK refreshes the
  // filter's rules in memory at once.
  void EditRules(Byte index);

  TFilters* filters_ = nullptr;  // the object edited; not owned
};

// The filters' settings dialog (TFilters.EditSettings): shows TfrmFilters modally over
// filters; on OK its switches and history options are stored.
void EditFilterSettings(TFilters& filters);

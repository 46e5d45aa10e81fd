// Typing into the grid: characters that step check-box values, the incremental search that
// finds the first record whose current-column text starts with what was typed (ended by a
// 1500 ms pause), and the base grid's editor opening for the rest.
#include "grid/editors/grid_platform.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/locate_text_eh.h"
#include "platform/data/data_set.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/timers.h"

namespace {

constexpr UINT_PTR kSearchTimer = 2;

}  // namespace

void TCustomDBGridEh::HandleGridChar(TMessage& m) {
  const char ch = static_cast<char>(m.WParam);
  AnsiString typed(1, ch);
  // A double-byte character arrives as two messages: the trail byte is taken with the lead.
  if (IsLeadByte(ch) && HandleAllocated()) {
    MSG next;
    if (PeekMessage(&next, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE)) typed += static_cast<char>(next.wParam);
  }
  TColumnEh* column = GetCurrentColumn();
  if (column != nullptr && ch == ' ' && !(options_ & dgRowSelect)) {
    const TColumnValueKindEh kind = column->GetValueKind();
    if (kind == cvkImageList || kind == cvkCheckboxes) {
      char key = ch;
      if (OnKeyPress) OnKeyPress(this, key);
      if (key == ' ') column->StepValue((GetKeyState(VK_SHIFT) < 0) ? -1.0L : 1.0L);
      return;
    }
  }
  const bool prefer = (optionsEh_ & dghPreferIncSearch) && !(options_ & dgAlwaysShowEditor) && !GetEditorMode();
  // With dghIncSearch a character typed at a cell that cannot be edited starts a search as
  // well: it has nothing else to do, and the option promises that typing searches.
  const bool searchTyping = incSearchActive_ || prefer ||
                            ((optionsEh_ & dghIncSearch) && !ColumnEditable(GetCurrentColumnIndex()));
  const bool printable = static_cast<unsigned char>(ch) >= 32;
  if (searchTyping && (printable || ch == '\b') && dataLink_->Active()) {
    const TDataSetState state = dataLink_->GetDataSet()->State();
    if (state != dsEdit && state != dsInsert && state != dsSetKey) {
      // The key press hears a search character first; one it swallows is not searched for.
      // A Backspace shortened the search when its key went down: here it is only heard.
      TMessage one = m;
      if (!DoKeyPress(one) && printable)
        IncSearchStep(typed, incSearchActive_ ? incSearchTimeout_ : IncSearchTimeOut, 2);
      return;
    }
  }
  if (rowDetailPanel_->GetActive()) {
    // Records with detail panels are browsed, not typed into: the key press hears the
    // character, and the cell editor opens only on request (F2, Enter, a click).
    for (char c : typed) {
      TMessage one = m;
      one.WParam = static_cast<unsigned char>(c);
      DoKeyPress(one);
    }
    return;
  }
  // Row selection types into no cell; a character typed into rows that could be changed
  // but whose data set refuses it is still a change tried.
  if (!(options_ & dgEditing) && (static_cast<unsigned char>(ch) >= 32 || ch == '\b') && OffersChanges())
    TellDataSetReadOnly();
  for (char c : typed) {
    TMessage one = m;
    one.WParam = static_cast<unsigned char>(c);
    TCustomGridEh::Dispatch(one);
  }
}

void TCustomDBGridEh::IncSearchStep(const AnsiString& text, Integer timeout, Integer mode) {
  if (!dataLink_->Active()) return;
  AnsiString candidate = incSearchText_ + text;
  bool found = false;
  if (!candidate.empty()) {
    TColumnEh* column = (options_ & dgRowSelect) ? nullptr : GetCurrentColumn();
    if (column == nullptr) {
      const Integer index = DataColumnOf(GetLeftCol());
      if (index >= 0 && index < columns_->Count()) column = columns_->Items(index);
    }
    if (column != nullptr) {
      searching_ = true;
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{searching_};
      found = ExecuteFind(AnsiString(), candidate, ftoCaseInsensitive | ftoDisplayText | ftoStopOnEscape, mode,
                          ftmFieldStart, 0);
      if (found) candidate = column->GetDisplayText().substr(0, candidate.size());
    }
  }
  HideEditor();
  incSearchActive_ = true;
  if (found) incSearchText_ = candidate;
  InvalidateRowOf(GetRow());
  incSearchTimeout_ = timeout;
  RestartSearchTimer();
}

void TCustomDBGridEh::IncSearchBackspace() {
  if (!incSearchText_.empty()) {
    const Integer length = static_cast<Integer>(incSearchText_.size());
    const bool trail = length >= 2 && ByteType(incSearchText_, length) == mbTrailByte;
    incSearchText_.resize(incSearchText_.size() - (trail ? 2 : 1));
  }
  InvalidateRowOf(GetRow());
  RestartSearchTimer();
}

void TCustomDBGridEh::RestartSearchTimer() {
  if (!HandleAllocated()) return;
  if (incSearchTimeout_ >= 0)
    SetTimer(GetHandle(), kSearchTimer, static_cast<UINT>(incSearchTimeout_), nullptr);
  else
    KillTimer(GetHandle(), kSearchTimer);
}

void TCustomDBGridEh::EndIncSearch() {
  if (!incSearchActive_) return;
  if (HandleAllocated()) KillTimer(GetHandle(), kSearchTimer);
  incSearchActive_ = false;
  incSearchText_.clear();
  InvalidateRowOf(GetRow());
  if ((options_ & dgAlwaysShowEditor) && EditorAlwaysShown()) SetEditorMode(true);
}

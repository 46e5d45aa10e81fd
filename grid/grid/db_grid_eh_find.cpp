#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/locate_text_eh.h"
#include "platform/ui/controls/forms.h"

namespace {

Integer executeFindDepth = 0;               // ExecuteFind calls under way (one GUI thread)
TCursor cursorBeforeExecuteFind = crDefault;  // the screen's cursor the outermost call found

}  // namespace

bool TCustomDBGridEh::ExecuteFind(const AnsiString& fieldName, const AnsiString& text, Integer options,
                                  Integer direction, Integer matchKind, Integer treeRange) {
  if (executeFindDepth++ == 0 && Screen != nullptr) {
    cursorBeforeExecuteFind = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
  }
  struct Restore {
    ~Restore() {
      if (--executeFindDepth == 0 && Screen != nullptr) Screen->SetCursor(cursorBeforeExecuteFind);
    }
  } restore;
  if (center_ != nullptr) return center_->LocateText(this, fieldName, text, options, direction, matchKind, treeRange);
  return LocateTextInGrid(this, fieldName, text, static_cast<TFindTextOptions>(options),
                          static_cast<TFindTextDirection>(direction), static_cast<TFindTextMatch>(matchKind), treeRange);
}

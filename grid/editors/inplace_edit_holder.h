// What a control that hosts an editor in place (a grid) offers the editor: it decides
// whether the editor may change its value, sees the editor's messages and keys first, and
// lends its own last press so that a press on the grid and one on the editor that follows
// it make a double click.
#pragma once

#include "platform/rtl/types.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/controls/controls.h"

class IInplaceEditHolderEh {
 public:
  virtual ~IInplaceEditHolderEh() = default;
  virtual bool EditorMayModify(TWinControl* control) = 0;
  // The screen point and message time of the holder's own last left-button press.
  virtual void GetLastMouseDown(TPoint& screenPos, LONG& messageTime) = 0;
  // Seen before the editor handles message; a non-zero message.Result ends its handling.
  virtual void FilterEditorMessage(TWinControl* control, TMessage& message) = 0;
  // A key the holder clears (sets to 0) is not handled by the editor.
  virtual void EditorKeyDown(TWinControl* control, Word& key, TShiftState shift) = 0;
  virtual void EditorKeyPress(TWinControl* control, char& key) = 0;
  virtual void EditorKeyUp(TWinControl* control, Word& key, TShiftState shift) = 0;
};

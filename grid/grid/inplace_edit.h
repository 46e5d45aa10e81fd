// The edit the grid places over the current cell while a cell is edited: borderless, not a
// Tab stop, shown and placed only by window positioning. Navigation keys, the wheel and
// double clicks go to the grid, which also decides what may be typed.
#pragma once

#include "platform/ui/controls/mask_edit.h"

class TCustomGridEh;

class TInplaceEdit : public TCustomMaskEdit {
 public:
  explicit TInplaceEdit(TComponent* owner);

  TCustomGridEh* GetGrid() const { return grid_; }
  void SetGrid(TCustomGridEh* grid) { grid_ = grid; }
  // The message time of the last button press on the grid; a press into the editor soon
  // after it becomes a double click.
  LONG ClickTime = 0;

  // The caret at the end, nothing selected.
  void CaretToEnd();
  void Invalidate() override;
  void HideEditWindow();
  // Places and shows the window over rect (an empty one hides it).
  void MoveEditWindow(const TRect& rect, bool repaint);
  void MoveNoRepaint(const TRect& rect) { MoveEditWindow(rect, false); }
  void MoveAndRepaint(const TRect& rect) { MoveEditWindow(rect, true); }
  bool IsEditVisible();
  void FocusEdit();
  virtual void UpdateEditRect();
  // Mask, text and maximum length from the grid for its current cell.
  virtual void ReloadContents();
  // While ReloadContents runs: the edit's changes are not the cell's.
  bool Reloading() const { return reloading_; }

 protected:
  // The rectangle the grid places the editor over for its current cell (the editor itself
  // is moved there only after its contents are loaded).
  void CurrentCellRect(TRect& rect);
  void CreateParams(TCreateParams& params) override;
  bool EditCanModify() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;

 private:
  // The grid handles the key (its own key-down handling and event); the editor drops it.
  void SendToGrid(Word& key, TShiftState shift);
  // The key is a change the grid refuses: dropped, and the grid told.
  void Refuse(Word& key);
  // The character index at the caret.
  Integer CaretPosition();
  bool CaretAtLeft();
  bool CaretAtRight();

  TCustomGridEh* grid_ = nullptr;  // the grid it edits for
  bool reloading_ = false;
};

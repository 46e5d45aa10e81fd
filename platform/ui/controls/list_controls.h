// The list box and combo box classes of the class library: TCustomListBox/TListBox over the
// native "LISTBOX" window and TCustomComboBox/TComboBox over "COMBOBOX". Properties are
// forwarded to the window by message; the window's notifications come back reflected
// (CN_COMMAND, CN_DRAWITEM, CN_MEASUREITEM) and become events.
//
// Items is a TStrings bound to the window: while the window exists every access is a
// message (LB_ADDSTRING, LB_GETTEXT ... / CB_ADDSTRING ...); without a window the items are
// kept by the control and handed to the next window it makes, so that items set before
// the control has a parent (or while it is recreated) are not lost. Objects are the items'
// data.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/strings_base.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/edits.h"  // TEditCharCase
#include "platform/ui/controls/forms.h"
#include "platform/ui/native/combobox.h"
#include "platform/ui/native/listbox.h"

class TCanvas;
class TControlCanvas;

using TDrawItemEvent = std::function<void(TWinControl* control, Integer index, TRect rect, TOwnerDrawState state)>;
using TMeasureItemEvent = std::function<void(TWinControl* control, Integer index, Integer& height)>;

using TBorderStyle = TFormBorderStyle;  // bsNone, or bsSingle: the client edge

// The items of a list control. The messages differ between list boxes and combo boxes;
// the rest is shared.
class TListControlStrings : public TStrings {
 public:
  struct Messages {
    UINT add, insert, remove, reset, getText, getTextLen, getCount, getData, setData, findExact;
  };
  TListControlStrings(TWinControl* control, const Messages& messages, std::function<bool()> sorted);

  Integer Count() const override;
  AnsiString Strings(Integer index) const override;
  TObject* Objects(Integer index) const override;
  void SetObjects(Integer index, TObject* object) override;
  void Insert(Integer index, const AnsiString& s) override;
  Integer Add(const AnsiString& s) override;
  void Delete(Integer index) override;
  void Clear() override;
  Integer IndexOf(const AnsiString& s) const override;

  // The window was made: the kept items move into it. The window is going: its items are
  // kept until the next one.
  void WindowCreated();
  void WindowDestroying();

 protected:
  void SetUpdateState(bool updating) override;

 private:
  bool Live() const { return control_->HandleAllocated(); }
  HWND Window() const { return const_cast<TWinControl*>(control_)->GetHandle(); }
  void CheckIndex(Integer index) const;

  TWinControl* control_;                                // the list control (not owned)
  Messages msg_;                                        // its message numbers
  std::function<bool()> sorted_;                        // whether the kept items stay sorted
  std::vector<std::pair<AnsiString, TObject*>> kept_;   // items while there is no window
};

// ---------------------------------------------------------------------------------------

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;

  TStrings* GetItems() { return items_.get(); }
  void SetItems(TStrings* value) { items_->Assign(value); }
  // The selected item (single selection) or the focused one (multi-select); -1 for none.
  Integer GetItemIndex();
  void SetItemIndex(Integer value);
  bool GetSelected(Integer index);
  // Raises EListError "List index out of bounds (%d)" for an index outside the items.
  void SetSelected(Integer index, bool value);
  Integer GetSelCount();
  bool GetMultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  bool GetExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool value);
  bool GetSorted() const { return sorted_; }
  void SetSorted(bool value);
  TListBoxStyle GetStyle() const { return style_; }
  void SetStyle(TListBoxStyle value);
  // The number of items: Items' count, or for lbVirtualOwnerDraw (a list without texts,
  // each item drawn by the program from its index) the number set here.
  Integer GetCount();
  void SetCount(Integer value);
  // The item height: the font's for lbStandard, the property's for the owner-draw styles.
  Integer GetItemHeight();
  void SetItemHeight(Integer value);
  Integer GetTopIndex();
  void SetTopIndex(Integer value);
  bool GetIntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool value);
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TCanvas* GetCanvas();

  // The item at a client point; with existing false a point below the last item gives
  // Items.Count, with existing true it gives -1.
  Integer ItemAtPos(TPoint pos, bool existing);
  TRect ItemRect(Integer index);
  void Clear() { items_->Clear(); }
  void ClearSelection();
  void SelectAll();

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Loaded() override;
  void Dispatch(TMessage& message) override;
  // Draws item index in rect: OnDrawItem, or the item's text on the canvas.
  virtual void DrawItem(Integer index, TRect rect, TOwnerDrawState state);
  virtual void MeasureItem(Integer index, Integer& height);
  virtual void CNCommand(TMessage& m);
  virtual void CNDrawItem(TMessage& m);
  virtual void CNMeasureItem(TMessage& m);

 private:
  std::unique_ptr<TListControlStrings> items_;
  std::unique_ptr<TControlCanvas> canvas_;  // draws on the item DC during CN_DRAWITEM
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  bool sorted_ = false;
  bool integralHeight_ = false;
  TListBoxStyle style_ = lbStandard;
  TBorderStyle borderStyle_ = bsSingle;
  Integer itemHeight_ = 16;       // owner-draw item height
  Integer count_ = 0;             // lbVirtualOwnerDraw: the number of items
  Integer savedItemIndex_ = -1;   // ItemIndex kept while the window is recreated
  Integer savedTopIndex_ = 0;
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};

// ---------------------------------------------------------------------------------------

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;

  TStrings* GetItems() { return items_.get(); }
  void SetItems(TStrings* value) { items_->Assign(value); }
  Integer GetItemIndex();
  void SetItemIndex(Integer value);
  TComboBoxStyle GetStyle() const { return style_; }
  void SetStyle(TComboBoxStyle value);
  bool GetSorted() const { return sorted_; }
  void SetSorted(bool value);
  Integer GetDropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(Integer value);
  bool GetDroppedDown();
  void SetDroppedDown(bool value);
  Integer GetMaxLength() const { return maxLength_; }
  void SetMaxLength(Integer value);
  TEditCharCase GetCharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase value);
  Integer GetItemHeight();
  void SetItemHeight(Integer value);
  // Incremental search by typed prefix: in a drop-down list the typed letters accumulate
  // into a prefix that restarts after kAutoCompleteDelay ms without typing; in an edit the
  // text is completed with the first matching item, the completed tail selected.
  bool GetAutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool value) { autoComplete_ = value; }
  bool GetAutoDropDown() const { return autoDropDown_; }
  void SetAutoDropDown(bool value) { autoDropDown_ = value; }
  bool GetAutoCloseUp() const { return autoCloseUp_; }
  void SetAutoCloseUp(bool value) { autoCloseUp_ = value; }
  // The selection in the edit part (bytes).
  Integer GetSelStart();
  void SetSelStart(Integer value);
  Integer GetSelLength();
  void SetSelLength(Integer value);
  AnsiString GetSelText();
  void SetSelText(const AnsiString& value);
  void SelectAll();
  void Clear();
  // The edit child (nullptr for the list styles) and the list window, once the window exists.
  HWND GetEditHandle() const { return editHandle_; }
  HWND GetListHandle() const { return listHandle_; }
  TCanvas* GetCanvas();
  bool Focused() override;

  static constexpr Cardinal kAutoCompleteDelay = 1500;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Loaded() override;
  void Dispatch(TMessage& message) override;
  void KeyPress(char& key) override;

  // The messages of the edit child pass here first (key events, then the saved procedure);
  // derived classes override it to hook the edit.
  virtual void EditWndProc(TMessage& m);
  // Calls the edit's procedure from before the control subclassed it.
  void DefaultEditHandler(TMessage& m);
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(Integer index, TRect rect, TOwnerDrawState state);
  virtual void MeasureItem(Integer index, Integer& height);
  // Selects the first item starting with prefix (the auto-complete step); false when none.
  bool SelectItem(const AnsiString& prefix);
  virtual void CNCommand(TMessage& m);
  virtual void CNDrawItem(TMessage& m);
  virtual void CNMeasureItem(TMessage& m);

 private:
  void HookEdit();
  void UnhookEdit();

  std::unique_ptr<TListControlStrings> items_;
  std::unique_ptr<TControlCanvas> canvas_;
  TComboBoxStyle style_ = csDropDown;
  bool sorted_ = false;
  Integer dropDownCount_ = 8;
  Integer maxLength_ = 0;
  TEditCharCase charCase_ = ecNormal;
  Integer itemHeight_ = 16;
  bool autoComplete_ = true;
  bool autoDropDown_ = false;
  bool autoCloseUp_ = false;
  AnsiString filter_;              // the typed prefix of the incremental search
  Cardinal lastKeyTime_ = 0;       // tick count of the last typed letter
  HWND editHandle_ = nullptr;
  HWND listHandle_ = nullptr;
  WNDPROC editPrevious_{};         // the edit's procedure before HookEdit
  WNDPROC editInstance_{};         // the procedure that calls EditWndProc
  Integer savedItemIndex_ = -1;
  AnsiString savedText_;
};

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

// Registers the list box and combo box classes with the layout registries; idempotent.
void RegisterListControlClasses();

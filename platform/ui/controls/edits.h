// The edit and memo controls of the class library: TCustomEdit and TCustomMemo subclass the
// native "EDIT" window class (native/edit.h) and forward their properties to it by message;
// the text changes the window reports (EN_CHANGE, reflected as CN_COMMAND) become OnChange.
// TEdit and TMemo are the published forms.
#pragma once

#include <memory>

#include "platform/classes/strings_base.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/native/edit.h"

using TBorderStyle = TFormBorderStyle;  // bsNone or bsSingle for controls
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
 public:
  // A 121 x 25 tab stop in clWindow, AutoSize and AutoSelect on, single border.
  explicit TCustomEdit(TComponent* owner);
  ~TCustomEdit() override;

  // Empties the text (OnChange fires).
  virtual void Clear();
  void ClearSelection();
  // The selected text to the clipboard (nothing for a password edit).
  void CopyToClipboard();
  void CutToClipboard();
  // Replaces the selection with the clipboard's text, within MaxLength.
  void PasteFromClipboard();
  void Undo();
  void ClearUndo();
  void SelectAll();
  bool GetCanUndo();

  // Modified: set by every change of the text through the window, cleared by setting Text.
  bool GetModified();
  void SetModified(bool value);
  // Byte offsets; SelStart moves the caret and empties the selection, SelLength selects
  // from SelStart.
  Integer GetSelStart();
  void SetSelStart(Integer value);
  Integer GetSelLength();
  void SetSelLength(Integer value);
  AnsiString GetSelText();
  void SetSelText(const AnsiString& value);
  // The selected text up to bufSize - 1 bytes, terminated; returns the bytes copied.
  Integer GetSelTextBuf(char* buffer, Integer bufSize);
  void SetSelTextBuf(const char* buffer);

  bool GetAutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool value) { autoSelect_ = value; }
  bool GetAutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TEditCharCase GetCharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase value);
  bool GetHideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  // The most bytes the text may hold; 0 is no limit.
  Integer GetMaxLength() const { return maxLength_; }
  void SetMaxLength(Integer value);
  bool GetOEMConvert() const { return oemConvert_; }
  void SetOEMConvert(bool value);
  char GetPasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char value);
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& message) override;
  // The text changed (by the user or by the program): OnChange.
  virtual void Change();
  // Sends the limit to the window.
  virtual void DoSetMaxLength(Integer value);
  void CMEnter(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  void CMRecreateWnd(TMessage& m) override;
  virtual void CNCommand(TMessage& m);
  // Fits the height to the font (AutoSize).
  void AdjustHeight();
  bool Creating() const { return creating_; }

 private:
  Integer maxLength_ = 0;
  TBorderStyle borderStyle_ = bsSingle;
  char passwordChar_ = 0;
  bool readOnly_ = false;
  bool autoSize_ = true;
  bool autoSelect_ = true;
  bool hideSelection_ = true;
  bool oemConvert_ = false;
  TEditCharCase charCase_ = ecNormal;
  bool creating_ = false;   // inside CreateWnd: the window's first EN_CHANGE is not a change
  bool recreating_ = false; // the window is being remade: the focus it gets back is no entry
  bool modified_ = false;   // kept while the window is recreated
  Integer selStart_ = 0;    // kept while the window is recreated
  Integer selLength_ = 0;
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
};

class TCustomMemo;

// The lines of a memo: each is a line of the window's layout (EM_GETLINECOUNT, EM_LINEINDEX,
// EM_GETLINE), so a wrapped line counts as several; a last empty line after a line break
// is not counted. Changes go through the selection (EM_SETSEL, EM_REPLACESEL).
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}
  Integer Count() const override;
  AnsiString Strings(Integer index) const override;
  void SetStrings(Integer index, const AnsiString& s) override;
  void Insert(Integer index, const AnsiString& s) override;
  void Delete(Integer index) override;
  void Clear() override;
  // The memo's text as it is (no line break is added at its end).
  AnsiString GetText() const override;
  void SetText(const AnsiString& text) override;

 protected:
  void SetUpdateState(bool updating) override;

 private:
  HWND Handle() const;
  TCustomMemo* memo_;  // the memo the lines belong to
};

class TCustomMemo : public TCustomEdit {
 public:
  // A 185 x 89 memo: no scroll bars, word wrap, WantReturns on, WantTabs off.
  explicit TCustomMemo(TComponent* owner);
  ~TCustomMemo() override;

  TStrings* GetLines() { return lines_.get(); }
  void SetLines(TStrings* value) { lines_->Assign(value); }
  TScrollStyle GetScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool GetWantReturns() const { return wantReturns_; }
  void SetWantReturns(bool value) { wantReturns_ = value; }
  bool GetWantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }
  // The caret as (column, line), both from 0.
  TPoint GetCaretPos();
  void SetCaretPos(const TPoint& value);

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyPress(char& key) override;
  void WMGetDlgCode(TMessage& m) override;

 private:
  std::unique_ptr<TMemoStrings> lines_;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
};

class TMemo : public TCustomMemo {
 public:
  using TCustomMemo::TCustomMemo;
};

// Registers TEdit and TMemo and their published properties with the layout registries;
// idempotent.
void RegisterEditClasses();

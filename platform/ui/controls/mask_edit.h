// The masked edit: an edit whose text follows an edit mask, position by position.
//
// Mask syntax: "mask;save;blank". In the mask,
//   L letter (required)       l letter (optional)
//   A letter or digit (req.)  a letter or digit (optional)
//   C any character (req.)    c any character (optional)
//   0 digit (required)        9 digit (optional)       # digit, + or - (optional)
//   : the time separator      / the date separator
//   > upper case from here    < lower case from here   <> neither
//   ! optional positions are filled from the right (leading blanks)
//   \ the next character is a literal;  every other character is a literal.
// save is '0' when Text leaves the literals out (any other value, or none, keeps them);
// blank is the character shown in empty positions ('_' by default).
//
// EditText is what the window shows: one byte per mask position, literals included and
// empty positions in the blank character; Text is EditText with blanks as spaces and, when
// the mask does not save literals, without them. A double-byte character takes two
// consecutive positions that accept any character or letters.
//
// Typing overwrites the position at the caret (skipping literals) and is refused, with a
// beep, when the position does not accept the character; Backspace and Delete blank
// positions; Escape restores the text the edit had when it got the focus (Reset).
#pragma once

#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/ui/controls/edits.h"

class EDBEditError : public Exception {
 public:
  using Exception::Exception;
};

namespace maskmsg {
inline constexpr const char* SMaskEditErr = "Invalid input value.  Use escape key to abandon changes";
}

using TEditMask = AnsiString;

// One position of a parsed mask.
struct TMaskPosition {
  bool Literal = false;
  char Char = 0;     // the literal, or the mask character (L l A a C c 0 9 #)
  int Case = 0;      // 1: upper, -1: lower, 0: as typed
};

// A parsed edit mask.
class TMaskFormat {
 public:
  explicit TMaskFormat(const AnsiString& editMask);
  bool Empty() const { return positions_.empty(); }
  const std::vector<TMaskPosition>& Positions() const { return positions_; }
  char Blank() const { return blank_; }
  bool SaveLiterals() const { return saveLiterals_; }
  // The edit text of value (Text in this mask's form).
  AnsiString Format(const AnsiString& value) const;
  // Text of an edit text: blanks as spaces, literals only when saved.
  AnsiString TextOf(const AnsiString& editText) const;
  // Whether position accepts the character (one byte, or both bytes of a double-byte one),
  // after case conversion (returned in c).
  bool Accepts(size_t position, AnsiString& c) const;
  // The first position that a complete text must fill and does not; -1 when valid.
  int FirstInvalid(const AnsiString& editText) const;

 private:
  std::vector<TMaskPosition> positions_;
  char blank_ = '_';
  bool saveLiterals_ = true;
  bool leadingBlanks_ = false;  // '!'
};

class TCustomMaskEdit : public TCustomEdit {
 public:
  explicit TCustomMaskEdit(TComponent* owner);
  ~TCustomMaskEdit() override;

  TEditMask GetEditMask() const { return editMask_; }
  // Reformats the present text for the new mask; the limit becomes the mask's length.
  void SetEditMask(const TEditMask& value);
  bool IsMasked() const { return !format_.Empty(); }
  // The window's text, literals and blanks included.
  AnsiString GetEditText();
  void SetEditText(const AnsiString& value);
  // Raises EDBEditError "Invalid input value.  Use escape key to abandon changes" (through
  // ValidateError) when a modified masked text leaves a required position empty; the caret
  // goes to that position first.
  virtual void ValidateEdit();
  // Restores the text the edit had when it got the focus, when it was modified.
  virtual void Reset();
  // Empties the text: the mask's blank positions remain.
  void Clear() override;

 protected:
  // Whether the text may change now (asked before every masked change).
  virtual bool EditCanModify();
  // Beeps and raises EDBEditError.
  virtual void ValidateError();
  // Moves the caret to the input position at or after pos.
  void SetCursor(Integer pos);
  // Puts the caret on an input position when it sits on a literal.
  void CheckCursor();
  const TMaskFormat& MaskFormat() const { return format_; }

  AnsiString GetTextBuf() override;
  void SetTextBuf(const AnsiString& value) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void CMEnter(TMessage& m) override;
  void CMExit(TMessage& m) override;
  void Dispatch(TMessage& message) override;
  void DoSetMaxLength(Integer value) override;

 private:
  // Blanks the input positions of [start, end) and leaves the caret at start.
  void BlankRange(int start, int end);
  // Places c (one character) at the input position at or after pos; the new caret, or -1.
  int InputChar(AnsiString c, int pos);
  // Writes replacement over the same length at start, as an undoable change.
  void Overwrite(int start, const AnsiString& replacement);
  std::pair<int, int> Selection();
  void Paste();

  TEditMask editMask_;
  TMaskFormat format_{AnsiString()};
  AnsiString oldValue_;     // the edit text when the edit got the focus
  char pendingLead_ = 0;    // a lead byte waiting for its trail byte
};

class TMaskEdit : public TCustomMaskEdit {
 public:
  using TCustomMaskEdit::TCustomMaskEdit;
};

// Registers TMaskEdit with the layout registries; idempotent.
void RegisterMaskEditClasses();

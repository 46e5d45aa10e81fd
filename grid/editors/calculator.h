// TCalculatorEh: a pocket calculator whose keys and display come from its layout
// resource. Arithmetic runs left to right with one pending operation on extended-precision
// values; the display shows at most 15 significant digits. TPopupCalculatorEh is the
// drop-down of numeric editors: it never takes the focus, Escape cancels and Enter (or the
// equal key showing "Ok") accepts.
#pragma once

#include "grid/editors/drop_down.h"
#include "platform/classes/read_state.h"
#include "platform/rtl/variant.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"

class TLabel;
class TPanel;
class TSpeedButtonEh;

// What an editor asks of a value editor it drops down. Editors find it with dynamic_cast:
// there is no interface identifier to query for it on this platform.
class IPopupValueEditorEh {
 public:
  virtual ~IPopupValueEditorEh() = default;
  virtual bool CanCloseOnEnter() = 0;
  virtual bool GetFlat() = 0;
  virtual Variant GetValue() = 0;
  virtual void SetFlat(bool value) = 0;
  virtual void SetValue(const Variant& value) = 0;
};

enum TCalculatorEntryState : Byte { cesResult = 0, cesTyping = 1, cesError = 2 };

class TCalculatorEh : public TCustomControl, public IReadStateListener {
 public:
  // What a layout read into the calculator still needs scaled: all of it when the reading
  // starts, as a form marks it; each part is cleared once scaled.
  enum TScalingFlag : Byte { sfLeft = 1, sfTop = 2, sfWidth = 4, sfHeight = 8, sfFont = 16 };
  static constexpr Byte kAllScalingFlags = sfLeft | sfTop | sfWidth | sfHeight | sfFont;

  explicit TCalculatorEh(TComponent* owner);

  // bsNone or bsSingle (any other style counts as single). A change recreates the window,
  // which keeps its client area: the frame grows the window by FrameHeight.
  TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  // Accepted and ignored (kept for layouts).
  bool OldCreateOrder = false;
  // Only 0 or values above 35; while a layout is read, only over a resolution already set.
  Integer GetPixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(Integer value);
  // The height of "0" in the font the layout was made with. Stored beside the published
  // properties, and only in the calculator's own layout (see DefineProperties).
  Integer TextHeight = 13;
  // Fits the layout to the current font: the font, while still marked for scaling (sfFont),
  // follows the screen's pixels per inch when the layout was made at another; and when "0"
  // is not TextHeight high any more the keys, the display and the client size grow or
  // shrink by the ratio (TextHeight then holds the current height).
  void ScaleToFont();
  Byte ScalingFlags() const { return scalingFlags_; }
  // Makes every key whole in the current font and the client area hold them: a key that
  // runs into the key below it in its column ends above that one, a column whose captions
  // do not fit its keys grows (what lies right of it moves over), and the client area
  // takes the extent of the children with the layout's left and top margins repeated on the
  // right and at the bottom.
  void FitKeys();

  // The published handler of every key: the key's tag picks its character.
  void SpeedButtonClick(TObject* sender);
  virtual void HandleKeyChar(char key);
  // The frame the border takes across the window, the same in both directions.
  virtual Integer FrameHeight();

  TCalculatorEntryState EntryState() const { return entryState_; }
  AnsiString DisplayText() const;
  // 0 in the error state, else the display read as a number.
  Extended DisplayValue() const;
  // Shows x in the general format with 15 significant digits.
  void ShowValue(Extended x);
  // The equal key's caption: "=" while a number is typed for a pending operator, "Ok"
  // otherwise.
  AnsiString EqualCaption() const;
  TSpeedButtonEh* Key(const AnsiString& name) const;

  // The key characters by tag (tag 0: none).
  static char KeyCharOfTag(Integer tag);

 protected:
  // A single border: WS_BORDER, or the client edge with the three-dimensional look.
  void CreateParams(TCreateParams& params) override;
  // A layout about to be read into the calculator as its root marks everything for scaling;
  // once read (Loaded) it is fitted to the screen and the font.
  void ReadStateStarting() override;
  void Loaded() override;
  // TextHeight, read and written only when the calculator is the layout's root: a layout
  // that holds the calculator as a child describes its own font, not the calculator's.
  void DefineProperties(TFiler& filer) override;
  void KeyPress(char& key) override;
  void KeyDown(Word& key, TShiftState shift) override;
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  void Clear();
  void Error();
  void Copy();
  void Paste();
  void UpdateEqualCaption();

 private:
  void StartNumber();

  TCalculatorEntryState entryState_ = cesResult;
  Extended leftOperand_ = 0;
  char pendingOperator_ = '=';
  Integer pixelsPerInch_ = 96;
  TFormBorderStyle borderStyle_ = bsNone;
  Byte scalingFlags_ = 0;  // TScalingFlag values still to scale of the layout read last
  bool readingOwnLayout_ = false;  // a layout is being read into the calculator as its root
};

class TPopupCalculatorEh : public TCalculatorEh, public IPopupValueEditorEh {
 public:
  explicit TPopupCalculatorEh(TComponent* owner);

  void HandleKeyChar(char key) override;
  bool CanCloseOnEnter() override;
  bool GetFlat() override { return flat_; }
  Variant GetValue() override;
  void SetFlat(bool value) override;
  void SetValue(const Variant& value) override;
  // Its own frame of BorderWidth on every side, whatever the border style.
  Integer FrameHeight() override { return 2 * BorderWidth(); }

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void KeyDown(Word& key, TShiftState shift) override;
  // A frame in the dark-shadow colour with a raised edge inside, BorderWidth wide.
  virtual void PaintBorder();

 public:
  // 2 with the three-dimensional look, else 0: the non-client frame on every side.
  Integer BorderWidth() const { return GetCtl3D() ? 2 : 0; }

 private:
  IDropDownOwnerEh* DropDownOwner() const;

  bool flat_ = true;
};

// One place that holds frame and colour settings and pushes them to every control linked to
// it, so that a form's edits, panels and panes can be restyled together. A control that
// implements IFrameControllerClient reads what it needs itself; any other control gets each
// setting through its published property of the same name.
#pragma once

#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/filer.h"
#include "platform/ui/controls/controls.h"
#include "widgets/common_types.h"

namespace widgets {

class TRzRegIniFile;

enum TRzFrameControllerPropertyConnection {
  fcpColor, fcpFocusColor, fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpParentColor,
  fcpFlatButtonColor, fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle,
  fcpFrameSides, fcpFrameStyle, fcpFrameVisible, fcpFramingPreference, fcpAll
};
// Bit n stands for connection n (fcpColor .. fcpFramingPreference).
using TRzFrameControllerNotifications = unsigned;
constexpr TRzFrameControllerNotifications fcAllNotifications = 0xFFFF;
constexpr bool HasNotification(TRzFrameControllerNotifications set, TRzFrameControllerPropertyConnection c) {
  return (set >> c) & 1;
}

class TRzFrameController;

class IFrameControllerClient {
 public:
  virtual ~IFrameControllerClient() = default;
  // Reads the settings the control cares about from its controller.
  virtual void ApplyFrameController() = 0;
};

class TRzFrameController : public TComponent {
 public:
  explicit TRzFrameController(TComponent* owner);
  ~TRzFrameController() override;

  // Appends control (once) and pushes every setting to it.
  void LinkControl(TControl* control);
  void UnlinkControl(TControl* control);
  // Changes made between these reach the controls once, when the outermost pair ends.
  void BeginChanges();
  void EndChanges();
  void PushAll() { PushToAll(fcpAll); }
  // The control's published FrameControllerNotifications, or all when it has none.
  static TRzFrameControllerNotifications NotificationsOf(TControl* control);
  virtual void PushToControl(TControl* control, TRzFrameControllerPropertyConnection which);
  virtual void PushToAll(TRzFrameControllerPropertyConnection which);
  Integer LinkedCount() const { return static_cast<Integer>(linked_.size()); }

  TColor GetColor() const { return color_; }
  virtual void SetColor(TColor value);
  bool GetParentColor() const { return parentColor_; }
  virtual void SetParentColor(bool value);
  TColor GetFlatButtonColor() const { return flatButtonColor_; }
  virtual void SetFlatButtonColor(TColor value);
  bool GetFlatButtons() const { return flatButtons_; }
  virtual void SetFlatButtons(bool value);
  TColor GetDisabledColor() const { return disabledColor_; }
  virtual void SetDisabledColor(TColor value);
  TColor GetReadOnlyColor() const { return readOnlyColor_; }
  virtual void SetReadOnlyColor(TColor value);
  bool GetReadOnlyColorOnFocus() const { return readOnlyColorOnFocus_; }
  virtual void SetReadOnlyColorOnFocus(bool value);
  TColor GetFocusColor() const { return focusColor_; }
  virtual void SetFocusColor(TColor value);
  TColor GetFrameColor() const { return frameColor_; }
  virtual void SetFrameColor(TColor value);
  TColor GetFrameHotColor() const { return frameHotColor_; }
  virtual void SetFrameHotColor(TColor value);
  bool GetFrameHotTrack() const { return frameHotTrack_; }
  virtual void SetFrameHotTrack(bool value);
  TFrameStyle GetFrameHotStyle() const { return frameHotStyle_; }
  virtual void SetFrameHotStyle(TFrameStyle value);
  TSides GetFrameSides() const { return frameSides_; }
  virtual void SetFrameSides(TSides value);
  TFrameStyle GetFrameStyle() const { return frameStyle_; }
  virtual void SetFrameStyle(TFrameStyle value);
  bool GetFrameVisible() const { return frameVisible_; }
  virtual void SetFrameVisible(bool value);
  TFramingPreference GetFramingPreference() const { return framingPreference_; }
  virtual void SetFramingPreference(TFramingPreference value);
  TRzRegIniFile* GetRegIniFile() const { return regIniFile_; }
  virtual void SetRegIniFile(TRzRegIniFile* value);

  // From another controller: every setting, pushed once at the end.
  void Assign(TPersistent* source) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // Older layouts' FrameFlat, FrameFocusStyle and FrameFlatStyle are read and mapped.
  void DefineProperties(TFiler& filer) override;

 private:
  template <class V>
  void Change(V& field, V value, TRzFrameControllerPropertyConnection which);

  int updateCount_ = 0;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  TColor flatButtonColor_ = clBtnFace;
  bool flatButtons_ = true;
  TColor disabledColor_ = clBtnFace;
  TColor readOnlyColor_ = clInfoBk;
  bool readOnlyColorOnFocus_ = false;
  TColor focusColor_ = clWindow;
  TColor frameColor_ = clBtnShadow;
  TColor frameHotColor_ = clBtnShadow;
  bool frameHotTrack_ = false;
  TFrameStyle frameHotStyle_ = fsFlatBold;
  TSides frameSides_ = sdAllSides;
  TFrameStyle frameStyle_ = fsFlat;
  bool frameVisible_ = false;
  TFramingPreference framingPreference_ = fpXPThemes;
  std::vector<TControl*> linked_;     // linked controls, not owned, in link order
  TRzRegIniFile* regIniFile_ = nullptr;  // not owned; cleared when it goes
};

// The frame-controller link every client control keeps: unlinks from the old controller,
// links to the new one and asks to hear of its removal.
void SetControllerLink(TControl* control, TRzFrameController*& field, TRzFrameController* value);

// Readers that drop a property older layouts may still hold.
struct TRzOldPropReader {
  static void SkipBoolean(TReader& reader) { reader.ReadBoolean(); }
  static void SkipIdent(TReader& reader) { reader.ReadIdent(); }
  static void SkipInteger(TReader& reader) { reader.ReadInteger(); }
  // The reader drops a value its handler leaves unread.
  static void SkipSet(TReader&) {}
};

}  // namespace widgets

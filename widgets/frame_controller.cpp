#include "widgets/frame_controller.h"

#include <algorithm>

#include "platform/classes/class_registry.h"
#include "widgets/reg_ini_file.h"

namespace widgets {

namespace {

const char* const kPropertyNames[] = {
    "Color",        "FocusColor",    "DisabledColor", "ReadOnlyColor",  "ReadOnlyColorOnFocus", "ParentColor",
    "FlatButtonColor", "FlatButtons", "FrameColor",   "FrameHotColor",  "FrameHotTrack",        "FrameHotStyle",
    "FrameSides",   "FrameStyle",    "FrameVisible",  "FramingPreference"};

// The published ordinal property name of control's class, or nullptr.
const TPropInfo* OrdinalProperty(TControl* control, const char* name) {
  const TClassInfo* info = ClassInfoOf(control);
  const TPropInfo* p = info != nullptr ? info->FindProperty(name) : nullptr;
  return p != nullptr && p->SetOrd ? p : nullptr;
}

}  // namespace

TRzFrameController::TRzFrameController(TComponent* owner) : TComponent(owner) {}

TRzFrameController::~TRzFrameController() = default;

void TRzFrameController::LinkControl(TControl* control) {
  if (std::find(linked_.begin(), linked_.end(), control) != linked_.end()) return;
  linked_.push_back(control);
  PushToControl(control, fcpAll);
}

void TRzFrameController::UnlinkControl(TControl* control) {
  linked_.erase(std::remove(linked_.begin(), linked_.end(), control), linked_.end());
}

void TRzFrameController::BeginChanges() { ++updateCount_; }

void TRzFrameController::EndChanges() {
  if (--updateCount_ > 0) return;
  updateCount_ = 0;
  PushToAll(fcpAll);
}

TRzFrameControllerNotifications TRzFrameController::NotificationsOf(TControl* control) {
  const TPropInfo* p = OrdinalProperty(control, "FrameControllerNotifications");
  return p != nullptr && p->GetOrd ? static_cast<TRzFrameControllerNotifications>(p->GetOrd(control) & 0xFFFF)
                                   : fcAllNotifications;
}

void TRzFrameController::PushToControl(TControl* control, TRzFrameControllerPropertyConnection which) {
  if (auto* client = dynamic_cast<IFrameControllerClient*>(control)) {
    client->ApplyFrameController();
    return;
  }
  const TRzFrameControllerNotifications n = NotificationsOf(control);
  const Int64 values[] = {color_,         focusColor_,    disabledColor_, readOnlyColor_, readOnlyColorOnFocus_,
                          parentColor_,   flatButtonColor_, flatButtons_, frameColor_,    frameHotColor_,
                          frameHotTrack_, frameHotStyle_, frameSides_,    frameStyle_,    frameVisible_,
                          framingPreference_};
  auto push = [&](TRzFrameControllerPropertyConnection c) {
    if (!HasNotification(n, c)) return;
    if (const TPropInfo* p = OrdinalProperty(control, kPropertyNames[c])) p->SetOrd(control, values[c]);
  };
  if (which != fcpAll) {
    push(which);
    return;
  }
  push(fcpParentColor);
  if (!parentColor_) push(fcpColor);
  for (auto c : {fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpFocusColor, fcpFlatButtonColor,
                 fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle, fcpFrameSides,
                 fcpFrameStyle, fcpFrameVisible, fcpFramingPreference})
    push(c);
}

void TRzFrameController::PushToAll(TRzFrameControllerPropertyConnection which) {
  if (updateCount_ > 0) return;
  const std::vector<TControl*> controls = linked_;  // a push may relink
  for (TControl* c : controls) PushToControl(c, which);
}

template <class V>
void TRzFrameController::Change(V& field, V value, TRzFrameControllerPropertyConnection which) {
  if (field == value) return;
  field = value;
  PushToAll(which);
}

void TRzFrameController::SetColor(TColor value) {
  if (color_ == value) return;
  if (color_ == focusColor_) focusColor_ = value;
  color_ = value;
  parentColor_ = false;
  PushToAll(fcpColor);
}

void TRzFrameController::SetParentColor(bool value) {
  if (parentColor_ == value) return;
  parentColor_ = value;
  PushToAll(fcpParentColor);
  if (!value) PushToAll(fcpColor);
}

void TRzFrameController::SetFlatButtonColor(TColor v) { Change(flatButtonColor_, v, fcpFlatButtonColor); }
void TRzFrameController::SetFlatButtons(bool v) { Change(flatButtons_, v, fcpFlatButtons); }
void TRzFrameController::SetDisabledColor(TColor v) { Change(disabledColor_, v, fcpDisabledColor); }
void TRzFrameController::SetReadOnlyColor(TColor v) { Change(readOnlyColor_, v, fcpReadOnlyColor); }
void TRzFrameController::SetReadOnlyColorOnFocus(bool v) { Change(readOnlyColorOnFocus_, v, fcpReadOnlyColorOnFocus); }
void TRzFrameController::SetFocusColor(TColor v) { Change(focusColor_, v, fcpFocusColor); }
void TRzFrameController::SetFrameColor(TColor v) { Change(frameColor_, v, fcpFrameColor); }
void TRzFrameController::SetFrameHotColor(TColor v) { Change(frameHotColor_, v, fcpFrameHotColor); }
void TRzFrameController::SetFrameHotStyle(TFrameStyle v) { Change(frameHotStyle_, v, fcpFrameHotStyle); }
void TRzFrameController::SetFrameSides(TSides v) { Change(frameSides_, v, fcpFrameSides); }
void TRzFrameController::SetFrameStyle(TFrameStyle v) { Change(frameStyle_, v, fcpFrameStyle); }
void TRzFrameController::SetFrameVisible(bool v) { Change(frameVisible_, v, fcpFrameVisible); }
void TRzFrameController::SetFramingPreference(TFramingPreference v) {
  Change(framingPreference_, v, fcpFramingPreference);
}

void TRzFrameController::SetFrameHotTrack(bool value) {
  if (frameHotTrack_ == value) return;
  frameHotTrack_ = value;
  if (value) {
    SetFrameVisible(true);
    if (!(ComponentState() & csLoading)) frameSides_ = sdAllSides;
  }
  PushToAll(fcpFrameHotTrack);
}

void TRzFrameController::SetRegIniFile(TRzRegIniFile* value) {
  if (regIniFile_ == value) return;
  regIniFile_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TRzFrameController::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TRzFrameController*>(source);
  if (other == nullptr) {
    TComponent::Assign(source);
    return;
  }
  BeginChanges();
  color_ = other->color_;
  disabledColor_ = other->disabledColor_;
  readOnlyColor_ = other->readOnlyColor_;
  readOnlyColorOnFocus_ = other->readOnlyColorOnFocus_;
  flatButtonColor_ = other->flatButtonColor_;
  flatButtons_ = other->flatButtons_;
  focusColor_ = other->focusColor_;
  frameColor_ = other->frameColor_;
  frameHotColor_ = other->frameHotColor_;
  frameHotStyle_ = other->frameHotStyle_;
  frameHotTrack_ = other->frameHotTrack_;
  frameSides_ = other->frameSides_;
  frameStyle_ = other->frameStyle_;
  frameVisible_ = other->frameVisible_;
  framingPreference_ = other->framingPreference_;
  parentColor_ = other->parentColor_;
  EndChanges();
}

void TRzFrameController::Loaded() {
  TComponent::Loaded();
  PushAll();
}

void TRzFrameController::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == regIniFile_) regIniFile_ = nullptr;
  if (auto* control = dynamic_cast<TControl*>(component)) UnlinkControl(control);
}

void TRzFrameController::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  filer.DefineProperty(
      "FrameFlat",
      [this](TReader& r) {
        const bool flat = r.ReadBoolean();
        SetFrameHotTrack(flat);
        if (flat) {
          SetFrameStyle(fsStatus);
          SetFrameHotStyle(fsLowered);
        }
      },
      nullptr, false);
  filer.DefineProperty(
      "FrameFocusStyle",
      [this](TReader& r) {
        static const char* const names[] = {"fsNone",       "fsFlat",     "fsGroove",   "fsBump",
                                            "fsLowered",    "fsButtonDown", "fsRaised", "fsButtonUp",
                                            "fsStatus",     "fsPopup",    "fsFlatBold"};
        const AnsiString ident = r.ReadIdent();
        for (int i = 0; i < 11; ++i)
          if (ident == names[i]) SetFrameHotStyle(static_cast<TFrameStyle>(i));
      },
      nullptr, false);
  filer.DefineProperty("FrameFlatStyle", TRzOldPropReader::SkipIdent, nullptr, false);
}

void SetControllerLink(TControl* control, TRzFrameController*& field, TRzFrameController* value) {
  if (field == value) return;
  if (field != nullptr) field->UnlinkControl(control);
  field = value;
  if (value != nullptr) {
    value->LinkControl(control);
    value->FreeNotification(control);
  }
}

}  // namespace widgets

#include "platform/ui/controls/enum_names.h"

const TEnumInfo& AlignmentNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"taLeftJustify", "taRightJustify", "taCenter"});
  return info;
}

const TEnumInfo& ControlBorderNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"bsNone", "bsSingle"});
  return info;
}

const TEnumInfo& ImeModeNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira",
                             "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"});
  return info;
}

const TEnumInfo& CharCaseNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"ecNormal", "ecUpperCase", "ecLowerCase"});
  return info;
}

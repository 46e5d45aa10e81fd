// Names of enumerations that several control classes publish, for the layout registries.
// One table each, so every control reads and writes them alike.
#pragma once

#include "platform/classes/properties.h"

// taLeftJustify, taRightJustify, taCenter (TAlignment).
const TEnumInfo& AlignmentNames();
// bsNone, bsSingle: the border a control takes of the form border styles.
const TEnumInfo& ControlBorderNames();
// ecNormal, ecUpperCase, ecLowerCase (TEditCharCase).
const TEnumInfo& CharCaseNames();
// imDisable ... imHanguel (TImeMode).
const TEnumInfo& ImeModeNames();

// Registers the component set's classes with the layout registries; idempotent.
#pragma once

#include "platform/classes/properties.h"

namespace widgets {

void RegisterWidgetClasses();

// The names layouts store for the set's enumerations.
const TEnumInfo& FrameStyleNames();
const TEnumInfo& ControlFrameStyleNames();
const TEnumInfo& SideNames();
const TEnumInfo& VisualStyleNames();
const TEnumInfo& GradientColorStyleNames();
const TEnumInfo& GradientDirectionNames();
const TEnumInfo& TextStyleNames();
const TEnumInfo& AlignmentVerticalNames();
const TEnumInfo& FramingPreferenceNames();
const TEnumInfo& HotTrackColorTypeNames();
const TEnumInfo& OrientationNames();

}  // namespace widgets

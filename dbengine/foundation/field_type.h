// TFieldType: the platform dataset's field kinds; the engine's type table stores their
// ordinals and its error messages show them.
#pragma once

#include "platform/data/db_types.h"

// Registers the grid library's editor classes with the layout registries (the window
// classes first, so these inherit their properties) and installs what the library sets up
// at start-up: the form property interceptor; idempotent.
#pragma once

void RegisterGridEditorsClasses();

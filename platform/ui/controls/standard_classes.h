// Registers every control and component class of the window layer with the layout
// registries, so that any layout can name them. Safe to call more than once.
#pragma once

void RegisterStandardClasses();

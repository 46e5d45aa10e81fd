// The theme renderer of the Qt backend: elements are drawn by Qt's Fusion style (pinned in
// code, never taken from the environment, so every machine draws the same look) onto the
// pixels of the target surface, with the style's standard palette for theme colours.
#pragma once

#include <memory>

#include "platform/ui/window/themes.h"

// A renderer drawing with the Fusion style. REQUIRES: a QApplication exists.
std::unique_ptr<ThemeRenderer> CreateQtThemeRenderer();

// Installs the Fusion renderer for the theme API, creating the QApplication first when
// none exists yet (the backend's initialisation normally has made it). Calling it again
// installs a fresh renderer.
void InstallQtThemes();

// The process's one Qt application object, made on first need by whichever part of the
// backend (fonts, themes, windows) starts first.
#pragma once

// Creates the application object when there is none. Without a display (no DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM) Qt runs on its offscreen platform, so tests and
// headless runs need no server. Without XDG_RUNTIME_DIR Qt gets the private folder
// /tmp/runtime-<uid>, quietly.
void EnsureQtApplication();

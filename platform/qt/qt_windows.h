// The Qt host of top-level windows: one frameless QRasterWindow per top-level window of the
// window layer, showing that window's backing surface and turning Qt's mouse, key, wheel,
// input-method, close, move, resize and focus events into the layer's input entry points.
// The layer draws frames and captions itself, so every native window is frameless; the
// window manager only places, stacks and activates them.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/window/backend.h"

// The property of each native window that holds its HWND (as a quintptr).
inline constexpr const char* kHwndProperty = "vorlixHwnd";

// A backend hosting windows in Qt. REQUIRES: a QGuiApplication exists on the calling
// (GUI) thread for as long as the backend is installed.
std::unique_ptr<Backend> CreateQtBackend();

// Creates the application object when there is none (on the offscreen platform when no
// display is set), installs the Qt font engine and the Qt backend, and tells the drawing
// layer the primary screen's size.
void InstallQtBackend();

// Saves the backing image of hwnd's window (its frame included) as a PNG file (path in
// GBK); false when the window has no image or the file cannot be written. Lets tests and
// reviews look at exactly what the layer drew.
bool SaveWindowImage(HWND hwnd, const std::string& path);

// The virtual-key code (VK_*) of a Qt key (Qt::Key, on the keypad or not), or 0 when the key has
// none; exposed for tests.
unsigned VirtualKeyOfQtKey(int qtKey, bool keypad);

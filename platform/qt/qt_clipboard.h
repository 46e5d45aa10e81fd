// The bridge between the clipboard store (platform/ui/window/clipboard.h) and the system clipboard
// through QClipboard. Text crosses as Unicode (CF_TEXT is converted from GBK when no
// CF_UNICODETEXT is set), CF_BITMAP as an image, and registered formats as custom MIME types
// "application/x-vorlix-<name>" (the name in UTF-8), so two runs of the program exchange
// them while other programs see the text and the image.
#pragma once

#include <memory>

#include "platform/ui/window/clipboard.h"

// A clipboard backend on QClipboard. REQUIRES: a QGuiApplication exists while it is used.
std::unique_ptr<ClipboardBackend> CreateQtClipboardBackend();

// Creates the application object when needed and installs the Qt clipboard backend.
void InstallQtClipboard();

// The MIME type a registered format crosses as.
std::string ClipboardMimeType(const AnsiString& formatName);

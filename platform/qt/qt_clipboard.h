// The bridge between the clipboard store (platform/ui/window/clipboard.h) and the system clipboard
// through QClipboard. Text crosses as Unicode (CF_TEXT is converted from GBK when no
// CF_UNICODETEXT is set), CF_BITMAP as an image, and registered formats as custom MIME types
// "application/x-vorlix-<name>" (the name in UTF-8, the bytes as they are), so two runs of
// the program exchange them while other programs see the text and the image. "Rich Text
// Format" and "Csv" also cross as text/rtf, application/rtf and text/csv, which other
// programs read and write: CSV as UTF-8 there, rich text as it is (7-bit, its writers
// escape the rest). Text goes out as UTF-8 under text/plain (UTF8_STRING) and
// text/plain;charset=utf-8; text coming in has its line ends made CR LF, the platform's.
#pragma once

#include <memory>

#include "platform/ui/window/clipboard.h"

// A clipboard backend on QClipboard. REQUIRES: a QGuiApplication exists while it is used.
std::unique_ptr<ClipboardBackend> CreateQtClipboardBackend();

// Creates the application object when needed and installs the Qt clipboard backend.
void InstallQtClipboard();

// The MIME type a registered format crosses as.
std::string ClipboardMimeType(const AnsiString& formatName);

// The bytes the system clipboard holds under a MIME type (empty when it holds none): what
// another program pasting that type would get.
std::string SystemClipboardData(const std::string& mimeType);

// Places bytes on the system clipboard under one MIME type, as another program would.
void SetSystemClipboardData(const std::string& mimeType, const std::string& bytes);

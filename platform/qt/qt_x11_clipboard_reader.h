// Another program's text on the X clipboard, read in pieces on a connection and a thread of
// its own: Qt's clipboard reads a selection whole and answers nothing meanwhile, which for a
// copy of many megabytes froze the program for seconds before anything could show progress.
#pragma once

#include <memory>

#include "platform/ui/window/clipboard.h"

// Asks the CLIPBOARD selection's owner for UTF8_STRING on a new connection to the display of
// $DISPLAY (the one the program runs on), in increments when the owner sends them so. The
// text comes as UTF-16 with CR LF line ends. nullptr when the display cannot be reached or
// the build has no X support.
std::unique_ptr<ClipboardTextReader> OpenX11ClipboardTextReader();

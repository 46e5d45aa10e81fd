// The process-wide start-up of the set's shell support: it registers the "Shell IDList
// Array" clipboard format. The object-linking initialisation of the main thread has no
// counterpart on this platform (nothing here hosts such objects: the web view runs through
// its own backend), so start-up and shut-down leave it out; the hover time and size are
// read by nothing, and the shell browsing controls themselves are not part of the set.
#pragma once

#include "platform/ui/base/wintypes.h"

namespace widgets {

// Registers the clipboard format once; later calls do nothing. Returns its id.
UINT ShellSupportStartup();
// The id registered at start-up (0 before).
UINT ShellIdListFormat();
void ShellSupportShutdown();

}  // namespace widgets

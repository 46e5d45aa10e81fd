// The process-wide start-up of the set's shell support: it registers the "Shell IDList
// Array" clipboard format. The object-linking initialisation of the main thread that the
// original start-up also made has no counterpart on this platform (nothing here hosts such
// objects), so it is a documented no-op; the shell browsing controls themselves are not
// part of the set.
#pragma once

#include "platform/ui/base/wintypes.h"

namespace widgets {

// Registers the clipboard format once; later calls do nothing. Returns its id.
UINT ShellSupportStartup();
// The id registered at start-up (0 before).
UINT ShellIdListFormat();
void ShellSupportShutdown();

}  // namespace widgets

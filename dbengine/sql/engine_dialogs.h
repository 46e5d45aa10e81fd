// The questions and notices the database components show (repair, conversion, the repair
// log). The window layer installs a handler; without one (headless programs) a question is
// answered "no" and a notice is dropped.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

enum class TABSDialogKind { Confirmation, Information, Warning, Error };

// Returns true for "Yes" (or "OK" of a notice).
using TABSDialogHandler = std::function<bool(TABSDialogKind kind, const AnsiString& text)>;

// Installs handler (an empty one restores the headless answers); returns the previous one.
TABSDialogHandler SetEngineDialogHandler(TABSDialogHandler handler);
bool ShowEngineDialog(TABSDialogKind kind, const AnsiString& text);

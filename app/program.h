// The program's life: its modules start in their order (the utilities with the settings,
// the window system with the real dialogs, the log, the filters, the engine, the grid
// library, the rule store), the main window is created and the message loop runs until it
// closes; then the modules end in reverse.
#pragma once

#include <functional>

// Runs the program with installWindowSystem putting the window system (and its dialog
// service) in place first, so that every box, the log's failure at start included, is a
// real dialog. When the log cannot be opened its error box is shown, the main window is
// still created and the message loop ends at once. Returns the process's exit code: 1
// when the program was asked to end by a failure, else 0.
int RunProgram(const std::function<void()>& installWindowSystem);

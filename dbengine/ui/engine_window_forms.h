// Puts the engine's windows on screen: installs TfrmWait and TABSPassDialog behind the
// engine's window interface (dbengine/foundation/engine_windows.h). A program with windows
// calls it once at start.
#pragma once

void InstallEngineWindowForms();

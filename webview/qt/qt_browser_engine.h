// The browser engine on Qt WebEngine: each web view control gets a QWebEngineView laid over
// its window (see platform/qt/qt_native_child.h).
#pragma once

// Makes the web view controls made from now on use Qt WebEngine. REQUIRES: called before
// the Qt application object exists (before InstallQtBackend), so that the engine can share
// graphics contexts with it. As root, Chromium's sandbox cannot start: it is turned off
// then, and only then.
void InstallQtBrowserEngine();

// Ends a program that may have started the engine, with status. Once the engine has run,
// its threads go on running until the process ends, and they use objects that the
// process's static teardown frees (a heap check failing at exit after a clean run showed
// it): such a process flushes its output and ends at once, without that teardown. A
// program that never started the engine gets status back and leaves as usual. The program
// must have closed its files and windows before.
int LeaveWithBrowserEngine(int status);

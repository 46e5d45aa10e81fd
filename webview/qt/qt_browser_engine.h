// The browser engine on Qt WebEngine: each web view control gets a QWebEngineView laid over
// its window (see platform/qt/qt_native_child.h).
#pragma once

// Makes the web view controls made from now on use Qt WebEngine. REQUIRES: called before
// the Qt application object exists (before InstallQtBackend), so that the engine can share
// graphics contexts with it. As root, Chromium's sandbox cannot start: it is turned off
// then, and only then.
void InstallQtBrowserEngine();

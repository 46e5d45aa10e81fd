// The engine's own windows, reached through this interface so that the engine runs without
// a window layer: a wait window with an abort button for long operations, and the prompt for
// a database password. The window library installs the real ones; until then (and in every
// headless program) the wait window shows nothing and is never aborted, and the password
// prompt answers as if cancelled. Tests install scripted ones.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

// One long operation's wait window. The operation calls StartWaiting once, then
// SetProgress at each step and stops when GetAborted turns true, and StopWaiting at the end.
class TABSWaitWindow {
 public:
  virtual ~TABSWaitWindow() = default;
  // Begins waiting with message ("Copy Table..."); the window appears only if the operation
  // is still at most half-way after a moment.
  virtual void StartWaiting(const AnsiString& message) = 0;
  // The progress, 0..100; lets the window's messages run (so Abort can be pressed).
  virtual void SetProgress(Integer position) = 0;
  // True once the user asked to abort.
  virtual bool GetAborted() const = 0;
  // Ends waiting and removes the window.
  virtual void StopWaiting() = 0;
};

class TABSEngineWindows {
 public:
  virtual ~TABSEngineWindows() = default;
  // A new wait window, not yet waiting.
  virtual std::unique_ptr<TABSWaitWindow> CreateWaitWindow() = 0;
  // Asks for the password of the database named databaseName (may be empty). True when
  // the user confirmed, password then holding the text typed (possibly empty); false leaves
  // password as it was.
  virtual bool ShowPassDialog(const AnsiString& databaseName, AnsiString& password) = 0;
};

// The windows in use.
TABSEngineWindows& EngineWindows();
// Installs windows (nullptr: the headless ones again); returns the ones installed before
// (nullptr for the headless ones). Not for use while another thread shows an engine window.
std::unique_ptr<TABSEngineWindows> InstallEngineWindows(std::unique_ptr<TABSEngineWindows> windows);

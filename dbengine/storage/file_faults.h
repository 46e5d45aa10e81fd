// TABSFileFaults: a test's hand on the file system calls of the storage engine. Every
// write, size change, flush, creation, rename and removal of a database file or of its
// journal, and every sync of their folder, asks the installed hook first. A test can so
// stop the process at an exact point of a commit or of a creation (a kill), or let writes
// fail as on a full disk, the same way in every run. Nothing is installed outside tests.
#pragma once

#include "platform/rtl/types.h"

enum class TABSFileOperation : Byte { Write, Resize, Flush, Create, Rename, Remove, SyncFolder };

struct TABSFileCall {
  TABSFileOperation Operation = TABSFileOperation::Write;
  const AnsiString* FileName = nullptr;  // the file; for Rename the old name, for SyncFolder the folder
  const AnsiString* NewName = nullptr;   // Rename: the new name
  Int64 Position = 0;                    // Write: where; Resize: the new size
  Integer Count = 0;                     // Write: the bytes; lowered by the hook, the rest fails
  const void* Data = nullptr;            // Write: the bytes to be written
};

class TABSFileFaults {
 public:
  virtual ~TABSFileFaults() = default;
  // Called before the operation. False refuses it, as a full disk would (ERROR_DISK_FULL);
  // a write whose Count the hook lowered writes that many bytes and then fails so.
  virtual bool Allow(TABSFileCall& call) = 0;
};

// The installed hook, nullptr when none (always, outside tests).
extern TABSFileFaults* InstalledFileFaults;
// Installs a hook for the whole process (nullptr removes it). REQUIRES: no file operation
// of the engine runs meanwhile.
inline void InstallFileFaults(TABSFileFaults* faults) { InstalledFileFaults = faults; }

// Asks the installed hook; sets ERROR_DISK_FULL as the last error on a refusal or a cut.
bool AskFileFaults(TABSFileOperation operation, const AnsiString& fileName, Int64 position, Integer* count,
                   const AnsiString* newName, const void* data);
// True at once when no hook is installed.
inline bool FileCallAllowed(TABSFileOperation operation, const AnsiString& fileName, Int64 position = 0,
                            Integer* count = nullptr, const AnsiString* newName = nullptr,
                            const void* data = nullptr) {
  return !InstalledFileFaults || AskFileFaults(operation, fileName, position, count, newName, data);
}

#include "dbengine/storage/file_faults.h"

#include "platform/rtl/oserror.h"

TABSFileFaults* InstalledFileFaults = nullptr;

bool AskFileFaults(TABSFileOperation operation, const AnsiString& fileName, Int64 position, Integer* count,
                   const AnsiString* newName, const void* data) {
  TABSFileCall call;
  call.Operation = operation;
  call.FileName = &fileName;
  call.NewName = newName;
  call.Position = position;
  call.Count = count ? *count : 0;
  call.Data = data;
  const bool allowed = InstalledFileFaults->Allow(call);
  if (count && call.Count < *count) {
    *count = call.Count > 0 ? call.Count : 0;
    SetLastError(ERROR_DISK_FULL);
  }
  if (!allowed) SetLastError(ERROR_DISK_FULL);
  return allowed;
}

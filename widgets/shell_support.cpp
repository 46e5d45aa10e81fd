#include "widgets/shell_support.h"

#include "platform/ui/window/clipboard.h"

namespace widgets {

namespace {
UINT& Format() {
  static UINT format = 0;
  return format;
}
}  // namespace

UINT ShellSupportStartup() {
  if (Format() == 0) Format() = RegisterClipboardFormat("Shell IDList Array");
  return Format();
}

UINT ShellIdListFormat() { return Format(); }

void ShellSupportShutdown() {}

}  // namespace widgets

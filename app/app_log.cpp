#include "app/app_log.h"

#include <cstdio>
#include <mutex>

#include "app/app_utils.h"
#include "app/text_file.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/oserror.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/thread.h"
#include "platform/ui/window/dialog_service.h"

namespace {

std::mutex instanceMutex;            // guards creating and freeing the instance
std::unique_ptr<TAppLog> instance;   // the process's log

// An error box; without a window system the text goes to the standard error instead, so
// that the reason an application ends is never lost.
void ReportError(const AnsiString& text, const AnsiString& caption) {
  try {
    ShowErrorBox(text, caption);
  } catch (const EDialogUnavailable&) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
}

}  // namespace

TAppLog::TAppLog() {
  const AnsiString dir = AppDirectory() + "Log/";
  if (!DirectoryExists(dir) && !ForceDirectories(dir)) throw InOutError(GetLastError());
  const AnsiString program = ChangeFileExt(ExtractFileName(AppProgramPath()), "");
  fileName_ = dir + program + FormatDateTime(ShortDateFormat, Date()) + ".Log";
  file_ = std::make_unique<TTextFileWriter>(fileName_, true);
}

TAppLog::~TAppLog() = default;

TAppLog* TAppLog::Create() {
  std::lock_guard<std::mutex> lock(instanceMutex);
  if (!instance) instance.reset(new TAppLog());
  return instance.get();
}

void TAppLog::Destroy() {
  std::unique_ptr<TAppLog> log;
  {
    std::lock_guard<std::mutex> lock(instanceMutex);
    log = std::move(instance);
  }
}

TAppLog* TAppLog::Instance() {
  std::lock_guard<std::mutex> lock(instanceMutex);
  return instance.get();
}

void TAppLog::Post(const AnsiString& text, bool writeToFile, bool showBox) {
  if (GetCurrentThreadId() == MainThreadID) {
    Write(text, writeToFile, showBox);
    return;
  }
  TThread::Synchronize(nullptr, [this, &text, writeToFile, showBox] { WritePending(text, writeToFile, showBox); });
}

void TAppLog::Write(const AnsiString& text, bool writeToFile, bool showBox) {
  TimeSeparator = ':';
  const AnsiString line = FormatDateTime("hh:nn:ss", Now()) + " " + text;
  if (writeToFile) {
    file_->WriteLine(line);
    file_->Flush();
  }
  if (showBox) ShowInfoBox(line, "提示");
}

void TAppLog::WritePending(const AnsiString& text, bool writeToFile, bool showBox) {
  try {
    Write(text, writeToFile, showBox);
  } catch (const Exception& e) {
    ReportError(e.Message, "错误");
    RequestTerminate();
  }
}

void AppLogWrite(const AnsiString& text, bool writeToFile, bool showBox) {
  TAppLog::Create()->Post(text, writeToFile, showBox);
}

bool AppLogStartup() {
  try {
    TAppLog::Create();
    return true;
  } catch (const Exception& e) {
    ReportError(e.Message, "G_AppLog");
    RequestTerminate();
    return false;
  }
}

void AppLogShutdown() { TAppLog::Destroy(); }

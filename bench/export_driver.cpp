// Runs the real export task headless over list files, as the export dialog would start it,
// with duplicate removal on, ascending order and the template "邮址,名称". The dialog is not
// built yet, so the task is driven directly: a dialog service answers the save dialog with
// OUT and takes the completion box. Prints the entries written and the time.
//
//   export_driver OUT FILES...
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_utils.h"
#include "app/dup_cache.h"
#include "app/export_task.h"
#include "app/filters.h"
#include "platform/ui/dialog_service.h"

namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Answers the save dialog with the output path; every message box is printed and taken.
class DriverDialogs : public DialogService {
 public:
  explicit DriverDialogs(std::string output) : output_(std::move(output)) {}
  int MessageBox(HWND, const AnsiString& text, const AnsiString&, UINT) override {
    messages.push_back(text);
    return IDOK;
  }
  AnsiString BrowseForFolder(const AnsiString&, const AnsiString&) override { return {}; }
  bool OpenFileDialog(const FileDialogRequest&, std::vector<AnsiString>&) override { return false; }
  bool SaveFileDialog(const FileDialogRequest&, AnsiString& fileName) override {
    fileName = output_;
    return true;
  }
  std::vector<AnsiString> messages;  // texts of the boxes shown

 private:
  std::string output_;  // the answer to the save dialog
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: export_driver OUT FILES...\n");
    return 2;
  }
  // Settings of a throw-away program directory, so nothing is written beside the driver.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/vorlix-export-XXXXXX";
  const std::string home = mkdtemp(pattern.data());
  SetAppProgramPath(home + "/vorlix");
  AppUtilsStartup();
  auto dialogs = std::make_unique<DriverDialogs>(argv[1]);
  DriverDialogs* answers = dialogs.get();
  InstallDialogService(std::move(dialogs));

  std::vector<AnsiString> files(argv + 2, argv + argc);
  TExportOptions options;
  options.Format = "邮址,名称";
  options.DelDouble = true;
  options.ValueSort = true;
  options.ValueSortKind = eoAscending;
  TDupCache cache;
  TFilters filters;

  const double start = Now();
  ExportEmails(options, files, &cache, &filters, "邮址");
  const double seconds = Now() - start;

  std::printf("export: %d entries written in %.3f s\n", cache.Count(), seconds);
  int status = 0;
  for (const AnsiString& m : answers->messages) {
    if (m.find("完成") == std::string::npos) {
      std::fprintf(stderr, "export failed\n");
      status = 1;
    }
  }
  InstallDialogService(nullptr);
  AppUtilsShutdown();
  std::filesystem::remove_all(home);
  return status;
}

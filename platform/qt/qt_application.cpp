#include "platform/qt/qt_application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Qt wants a private runtime folder and complains on every start without one (a root
// session started from a console has none): give it the one it would fall back on,
// made private to the user.
void EnsureRuntimeDir() {
  if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
  const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return;
  if ((st.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0) return;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
}

}  // namespace

void EnsureQtApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureRuntimeDir();
  static int argc = 1;
  static char name[] = "vorlix";
  static char* argv[] = {name, nullptr};
  // Deliberately never destroyed: static objects that still hold fonts, images or windows
  // are destroyed after any static owner would have torn Qt down, and Qt's input devices
  // crash when the application goes first. The process's end reclaims it.
  static QApplication* const app = std::make_unique<QApplication>(argc, argv).release();
  // Qt's own texts (the file dialogs' buttons, labels and columns) in the program's
  // language, Chinese, whatever the environment's locale says; without the translations
  // installed they stay English.
  static QTranslator* const chinese = new QTranslator(app);
  if (chinese->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app->installTranslator(chinese);
}

#include "platform/qt/qt_application.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

void EnsureQtApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "vorlix";
  static char* argv[] = {name, nullptr};
  // Deliberately never destroyed: static objects that still hold fonts, images or windows
  // are destroyed after any static owner would have torn Qt down, and Qt's input devices
  // crash when the application goes first. The process's end reclaims it.
  static QApplication* const app = std::make_unique<QApplication>(argc, argv).release();
  (void)app;
}

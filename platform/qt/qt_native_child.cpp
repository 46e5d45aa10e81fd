#include "platform/qt/qt_native_child.h"

#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <unordered_map>

#include "platform/qt/qt_windows.h"
#include "platform/ui/window/window.h"

namespace {

std::unordered_map<HWND, QPointer<QWidget>>& Embedded() {
  static std::unordered_map<HWND, QPointer<QWidget>> embedded;
  return embedded;
}

void Detach(QWidget* widget) {
  widget->hide();
  if (QWindow* w = widget->windowHandle()) w->setParent(nullptr);
}

// Lays widget over child, inside the native window of child's top-level window.
void Place(HWND child, QWidget* widget) {
  HWND top = GetAncestor(child, GA_ROOT);
  QWindow* host = top != nullptr && top != child ? NativeWindowOf(top) : nullptr;
  if (host == nullptr || !IsWindowVisible(child)) {
    widget->hide();
    return;
  }
  if (widget->windowHandle() == nullptr || widget->windowHandle()->parent() != host) {
    widget->setAttribute(Qt::WA_NativeWindow);
    widget->winId();  // makes the widget's native window
    widget->windowHandle()->setParent(host);
  }
  RECT cr{}, tr{};
  GetWindowRect(child, &cr);
  GetWindowRect(top, &tr);
  const QRect g(cr.left - tr.left, cr.top - tr.top, cr.right - cr.left, cr.bottom - cr.top);
  if (widget->geometry() != g) widget->setGeometry(g);
  if (!widget->isVisible()) widget->show();
}

}  // namespace

QWindow* NativeWindowOf(HWND top) {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (w->property(kHwndProperty).value<quintptr>() == reinterpret_cast<quintptr>(top)) return w;
  }
  return nullptr;
}

void EmbedNativeWidget(HWND child, QWidget* widget) {
  Embedded()[child] = widget;
  Place(child, widget);
}

void ReleaseNativeWidget(HWND child) {
  auto it = Embedded().find(child);
  if (it == Embedded().end()) return;
  if (QWidget* w = it->second) Detach(w);
  Embedded().erase(it);
}

void PlaceNativeWidgets(HWND top, bool detach) {
  auto& embedded = Embedded();
  for (auto it = embedded.begin(); it != embedded.end();) {
    QWidget* w = it->second;
    const bool gone = w == nullptr || !IsWindow(it->first);
    if (gone || GetAncestor(it->first, GA_ROOT) == top) {
      if (w != nullptr && (gone || detach)) Detach(w);
      else if (w != nullptr) Place(it->first, w);
    }
    it = gone ? embedded.erase(it) : std::next(it);
  }
}

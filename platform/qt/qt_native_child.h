// Native widgets of another library (a browser view) shown inside our windows. A child
// window of ours is only a rectangle of its top-level window's backing image; an embedded
// widget becomes a native child of that top-level window's native window, laid over the
// child window's rectangle, and follows it: its place and size, its visibility (and its
// parents'), the top-level window being shown, hidden or destroyed. The backend places the
// widgets again whenever it presents a top-level window, which every move, size or
// visibility change of a child window causes.
#pragma once

#include "platform/ui/base/wintypes.h"

class QWidget;
class QWindow;

// The native window of the top-level window top, or nullptr.
QWindow* NativeWindowOf(HWND top);

// Shows widget over the child window child from now on. REQUIRES: the Qt backend is
// installed; widget has no parent widget and outlives the embedding (ReleaseNativeWidget).
void EmbedNativeWidget(HWND child, QWidget* widget);
// Takes the widget of child out of our windows again (hidden, no native parent).
void ReleaseNativeWidget(HWND child);

// Backend side: places the widgets shown in top-level window top again, and takes them out
// before its native window goes (detach true).
void PlaceNativeWidgets(HWND top, bool detach = false);
